// Registry defaults of a product class's data file: the section lists registry values to write
// when the class is installed, one entry line each, "root,sub-key,value name,type,data"
// ("0=0x80000002,Software\Maker\Camera,Mode,1,automatic"), and "Count" says how many. The
// entries are read and written in order until the first that cannot be read or written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "persistence/ini_field.h"
#include "platform/base/hresult.h"
#include "platform/base/types.h"

namespace ctxmgr {

// One registry default, as read from its entry line.
class CQXKVORegDefault {
 public:
  virtual ~CQXKVORegDefault() = default;

  // Line order: root key, sub-key, value name, value type, data.
  virtual std::span<const persistence::IniFieldDesc> FieldTable() const;

  // Writes the value: the key and any missing parents are created. E_FAIL for no root, an
  // empty value name or empty data, a type other than REG_SZ (1) or REG_DWORD (4), or a key or
  // value the registry refuses. REG_DWORD data is read as a decimal number ("0x2A" is 0).
  HRESULT Apply() const;

  // A class's data members, public for the field table (the check reads public as a struct's).
  // NOLINTBEGIN(readability-identifier-naming)
  DWORD root_key_ = 0;  // a predefined root's number, e.g. 0x80000002
  LONG value_type_ = 1;
  std::u16string sub_key_;
  std::u16string value_name_;
  std::u16string data_;
  // NOLINTEND(readability-identifier-naming)
};

// Applies the entries 0 … Count − 1 of `section_name` in `data_file_name` and returns how many
// were applied from the start; the first entry that cannot be read or applied ends the work.
// "Count" is read from the section itself, the entry lines from the section its "SameAs" names.
// A missing file or section, or a file name the INI layer refuses, applies nothing.
LONG ApplyRegistryDefaults(std::u16string_view data_file_name, std::u16string_view section_name);

// The "Count" of the section (0 when missing or refused), so that a caller can tell whether
// every entry was applied.
LONG RegistryDefaultsCount(std::u16string_view data_file_name, std::u16string_view section_name);

}  // namespace ctxmgr
