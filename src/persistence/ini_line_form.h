// The line form of a field table: the object is one key of its parent's section, named by its
// index in decimal, and its fields are the comma-separated items of the key's value, in table
// order ("0=Album,5,0,0,,,Holiday pictures"). The section is the section prefix itself, nothing
// composed. A comma always ends an item, so a string read back ends at its first comma; its line
// breaks are coded as in the section form and read back unchanged.
#pragma once

#include <span>
#include <string_view>

#include "persistence/ini_field.h"
#include "platform/base/hresult.h"

namespace ctxmgr::persistence {

// S_OK; E_FAIL when the line cannot be written; E_INVALIDARG for a file name that is empty or
// longer than kMaxIniFileNameBytes.
[[nodiscard]] HRESULT SaveIniLine(const void* object, std::span<const IniFieldDesc> table,
                                  std::u16string_view section_prefix, LONG index,
                                  std::u16string_view file_name);

// S_OK; E_FAIL, and the object untouched, when the key is missing or empty (after the section's
// "SameAs"). A line with fewer items than the table leaves the later fields as they were.
[[nodiscard]] HRESULT LoadIniLine(void* object, std::span<const IniFieldDesc> table,
                                  std::u16string_view section_prefix, LONG index,
                                  std::u16string_view file_name);

}  // namespace ctxmgr::persistence
