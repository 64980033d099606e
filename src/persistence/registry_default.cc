#include "persistence/registry_default.h"

#include <string>

#include "foundation/decimal_text.h"
#include "foundation/registry_access.h"
#include "persistence/ini_line_form.h"
#include "persistence/ini_text_helpers.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

using persistence::IniNumberField;
using persistence::IniStringField;

// The line form names no keys, so the entries carry no string IDs.
constexpr persistence::IniFieldDesc kRegistryDefaultLine[] = {
    IniNumberField<&CQXKVORegDefault::root_key_>(0),
    IniStringField<&CQXKVORegDefault::sub_key_>(0),
    IniStringField<&CQXKVORegDefault::value_name_>(0),
    IniNumberField<&CQXKVORegDefault::value_type_>(0),
    IniStringField<&CQXKVORegDefault::data_>(0),
};

HRESULT SetValue(HKEY key, const std::u16string& name, DWORD type, const void* data,
                 std::size_t bytes) {
  return SetRegValue(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                     static_cast<DWORD>(bytes)) == ERROR_SUCCESS
             ? S_OK
             : E_FAIL;
}

}  // namespace

std::span<const persistence::IniFieldDesc> CQXKVORegDefault::FieldTable() const {
  return kRegistryDefaultLine;
}

HRESULT CQXKVORegDefault::Apply() const {
  if (root_key_ == 0 || data_.empty() || value_name_.empty()) return E_FAIL;
  registry::UniqueKey key;
  if (CreateRegKey(RegRootFromValue(root_key_), sub_key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                   key.put(), nullptr) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  switch (value_type_) {
    case static_cast<LONG>(REG_SZ):
      return SetValue(key.get(), value_name_, REG_SZ, data_.c_str(),
                      (data_.size() + 1) * sizeof(char16_t));
    case static_cast<LONG>(REG_DWORD): {
      const DWORD number =
          static_cast<DWORD>(ParseLeadingDecimal(std::string_view(text::Utf16ToUtf8(data_))));
      return SetValue(key.get(), value_name_, REG_DWORD, &number, sizeof number);
    }
    default:
      return E_FAIL;
  }
}

LONG RegistryDefaultsCount(std::u16string_view data_file_name, std::u16string_view section_name) {
  std::string file;
  if (FAILED(persistence::IniFileNameFromWide(data_file_name, file))) return 0;
  const std::string section = text::Utf16ToUtf8(section_name);
  return static_cast<LONG>(GetPrivateProfileIntA(section.c_str(), "Count", 0, file.c_str()));
}

LONG ApplyRegistryDefaults(std::u16string_view data_file_name, std::u16string_view section_name) {
  // One parse of the data file for the count and every line.
  profile::ProfileBatch batch;
  const LONG count = RegistryDefaultsCount(data_file_name, section_name);
  LONG applied = 0;
  for (LONG i = 0; i < count; ++i) {
    CQXKVORegDefault entry;
    if (FAILED(persistence::LoadIniLine(&entry, entry.FieldTable(), section_name, i,
                                        data_file_name)) ||
        FAILED(entry.Apply())) {
      break;
    }
    ++applied;
  }
  return applied;
}

}  // namespace ctxmgr
