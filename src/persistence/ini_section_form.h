// The section form of a field table: the object owns the section composed from the section
// prefix, its own section name and its index (section_name.h), and each field is one key of it,
// named by the string-table text of the field's string ID, written in table order. Numbers are
// written in decimal, separated by commas; strings as UTF-8 with their line breaks coded
// (ini_text_helpers.h). Reading follows the section's "SameAs" and resolves each string
// (ini_value.h); a missing key reads as empty: numbers 0, strings "".
//
// A child step saves or loads what lies below the object (a collection) under the object's own
// section, the one composed here and never the one "SameAs" names. Each call runs in a profile
// batch (profile_batch.h), so a whole tree saved below one call reads and writes its file once.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "persistence/ini_field.h"
#include "platform/base/hresult.h"

namespace ctxmgr::persistence {

// (index, the object's section, file name) → its result becomes the operation's.
using IniChildStep =
    std::function<HRESULT(LONG index, const std::string& section, std::u16string_view file_name)>;

// S_OK, or the child step's result. E_INVALIDARG for a file name that is empty or longer than
// kMaxIniFileNameBytes; E_FAIL when a key cannot be written (the first one stops the save), or
// when the file cannot be written when the batch ends.
[[nodiscard]] HRESULT SaveIniSection(const void* object, std::span<const IniFieldDesc> table,
                                     std::u16string_view own_section_name,
                                     std::u16string_view section_prefix, LONG index,
                                     std::u16string_view file_name,
                                     const IniChildStep& child_step = nullptr);

// S_OK, or the child step's result; E_INVALIDARG as above.
[[nodiscard]] HRESULT LoadIniSection(void* object, std::span<const IniFieldDesc> table,
                                     std::u16string_view own_section_name,
                                     std::u16string_view section_prefix, LONG index,
                                     std::u16string_view file_name,
                                     const IniChildStep& child_step = nullptr);

// The field's text as both forms write it: numbers in decimal, a string coded for one line.
std::string IniFieldText(const IniFieldDesc& field, const void* object);

}  // namespace ctxmgr::persistence
