// The context string's line of the state file.
#include "persistence/ini_field.h"
#include "persistence/ini_line_form.h"
#include "platform/object/bstr.h"
#include "platform/object/guard_memory.h"
#include "resources/string_table.h"
#include "strings/ctx_string.h"

namespace ctxmgr {
namespace {

// The stored fields, in line order. The name lives in the base object as a counted string, so
// the line is read into and written from this record.
struct StringLine {
  std::u16string name;
  LONG id = 0;
  LONG is_dynamic = 0;
  LONG reg_root = 0;
  std::u16string reg_path;
  std::u16string reg_key_name;
  std::u16string value;
};

constexpr persistence::IniFieldDesc kStringLine[] = {
    persistence::IniStringField<&StringLine::name>(resources::kIdsName),
    persistence::IniNumberField<&StringLine::id>(resources::kIdsID),
    persistence::IniNumberField<&StringLine::is_dynamic>(resources::kIdsIsDynamic),
    persistence::IniNumberField<&StringLine::reg_root>(resources::kIdsRegRoot),
    persistence::IniStringField<&StringLine::reg_path>(resources::kIdsRegPath),
    persistence::IniStringField<&StringLine::reg_key_name>(resources::kIdsRegKeyName),
    persistence::IniStringField<&StringLine::value>(resources::kIdsValue),
};

}  // namespace

HRESULT CQXKVOCtxString::IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
  return object::GuardMemory([&] {
    const StringLine line{std::u16string(object::BstrView(name())),
                          id_,
                          is_dynamic_,
                          reg_root_,
                          reg_path_,
                          reg_key_name_,
                          value_};
    return persistence::SaveIniLine(&line, kStringLine, object::BstrView(bstrSectionPrefix), lIndex,
                                    object::BstrView(bstrFileName));
  });
}

HRESULT CQXKVOCtxString::IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
  return object::GuardMemory([&] {
    // Fields that a short line does not reach keep their values.
    StringLine line{std::u16string(object::BstrView(name())),
                    id_,
                    is_dynamic_,
                    reg_root_,
                    reg_path_,
                    reg_key_name_,
                    value_};
    const HRESULT read =
        persistence::LoadIniLine(&line, kStringLine, object::BstrView(bstrSectionPrefix), lIndex,
                                 object::BstrView(bstrFileName));
    if (SUCCEEDED(read)) {
      const object::UniqueBstr loaded_name = object::UniqueBstr::From(line.name);
      if (loaded_name.is_null()) return E_OUTOFMEMORY;
      SetObjectName(loaded_name.get());
      id_ = line.id;
      is_dynamic_ = line.is_dynamic;
      // The line sets the location and the value together, so the value read stays.
      reg_root_ = line.reg_root;
      reg_path_ = std::move(line.reg_path);
      reg_key_name_ = std::move(line.reg_key_name);
      value_ = std::move(line.value);
    }
    // Whatever the line gave, the value is assigned again: a string with a location writes it
    // there. Its result is not the load's.
    const std::u16string value = value_;
    (void)WriteValue(value);
    return read;
  });
}

}  // namespace ctxmgr
