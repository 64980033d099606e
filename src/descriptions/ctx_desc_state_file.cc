// The description's section of the state file, with its strings below it.
#include "descriptions/ctx_desc.h"
#include "descriptions/description_index.h"
#include "persistence/ini_field.h"
#include "persistence/ini_section_form.h"
#include "persistence/ini_text_helpers.h"
#include "persistence/section_name.h"
#include "platform/object/guard_memory.h"
#include "platform/profile/profile.h"
#include "platform/text/utf.h"
#include "resources/string_table.h"

namespace ctxmgr {
namespace {

struct DescriptionSection {
  std::u16string name;
  std::u16string context_id;
};

constexpr persistence::IniFieldDesc kDescriptionSection[] = {
    persistence::IniStringField<&DescriptionSection::name>(resources::kIdsName),
    persistence::IniStringField<&DescriptionSection::context_id>(resources::kIdsContextID),
};

std::u16string_view OwnSectionName() {
  return resources::FindString(static_cast<UINT>(CQXKVOCtxDesc::kNameResourceID))
      .value_or(std::u16string_view());
}

// The strings' collection saves or loads itself below the description's section.
HRESULT StringsStep(DIQXKVOCtxStrings* strings, bool saving, BSTR file_name,
                    const std::string& section) {
  if (strings == nullptr) return S_OK;
  ComPtr<IQXKVOPropStorage> storage;
  if (FAILED(ComPtr<DIQXKVOCtxStrings>(strings).As(&storage))) return E_FAIL;
  const object::UniqueBstr prefix = object::UniqueBstr::From(text::Utf8ToUtf16(section));
  if (prefix.is_null()) return E_OUTOFMEMORY;
  return saving ? storage->IniSave(file_name, prefix.get(), -1)
                : storage->IniLoad(file_name, prefix.get(), -1);
}

// Whether the file holds the section at all (any key, "SameAs" included). A description
// collection reads as many descriptions as its Count says, and every key of a description
// reads as empty when missing, so without this a damaged Count would make that many empty
// descriptions.
bool FileHoldsSection(const std::string& section, BSTR file_name) {
  std::string file;
  if (FAILED(persistence::IniFileNameFromWide(object::BstrView(file_name), file))) return true;
  char keys[64];
  return GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, file.c_str()) >
         0;
}

}  // namespace

HRESULT CQXKVOCtxDesc::IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  return object::GuardMemory([&] {
    const DescriptionSection fields{std::u16string(object::BstrView(name())),
                                    std::u16string(context_id_.view())};
    return persistence::SaveIniSection(
        &fields, kDescriptionSection, OwnSectionName(), object::BstrView(bstrSectionPrefix), lIndex,
        object::BstrView(bstrFileName), [&](LONG, const std::string& section, std::u16string_view) {
          return StringsStep(strings_.Get(), true, bstrFileName, section);
        });
  });
}

HRESULT CQXKVOCtxDesc::IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
  if (FAILED(RefusalWhenStale())) return kStaleResult;
  return object::GuardMemory([&] {
    const std::string section = persistence::AppendSectionIndex(
        persistence::ComposeSectionName(object::BstrView(bstrSectionPrefix), OwnSectionName()),
        lIndex);
    if (!FileHoldsSection(section, bstrFileName)) return E_FAIL;
    DescriptionSection fields;
    // The fields are taken before the strings load, as the section form reads them.
    return persistence::LoadIniSection(
        &fields, kDescriptionSection, OwnSectionName(), object::BstrView(bstrSectionPrefix), lIndex,
        object::BstrView(bstrFileName),
        [&](LONG, const std::string& own_section, std::u16string_view) {
          object::UniqueBstr loaded_name = object::UniqueBstr::From(fields.name);
          object::UniqueBstr loaded_id = object::UniqueBstr::From(fields.context_id);
          if (loaded_name.is_null() || loaded_id.is_null()) return E_OUTOFMEMORY;
          SetObjectName(loaded_name.get());
          if (loaded_id.view() != context_id_.view()) {
            context_id_ = std::move(loaded_id);
            if (indexed_) descriptions::NoteIndexedDescriptionChanged();
          }
          return StringsStep(strings_.Get(), false, bstrFileName, own_section);
        });
  });
}

}  // namespace ctxmgr
