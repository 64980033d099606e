// The manager's side of the state file: its own section, the remembered file and prefix, and the
// description collection below it.
#include "context/manager/ctx_mgr.h"
#include "foundation/call_scope_names.h"
#include "persistence/ini_field.h"
#include "persistence/ini_section_form.h"
#include "platform/object/guard_memory.h"
#include "platform/text/utf.h"
#include "resources/string_table.h"

namespace ctxmgr {
namespace {

// Holds the values of the manager's own section while they pass between the object and the file;
// kManagerSection ties the member to its key.
struct ManagerSection {
  std::u16string name;
};

constexpr persistence::IniFieldDesc kManagerSection[] = {
    persistence::IniStringField<&ManagerSection::name>(resources::kIdsName),
};

}  // namespace

HRESULT CQXKVOCtxMgr::IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
  CAPITrace scope(scope_names::kCtxMgrIniSave, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  return PersistState(scope, true, bstrFileName, bstrSectionPrefix, lIndex);
}

HRESULT CQXKVOCtxMgr::IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) {
  CAPITrace scope(scope_names::kCtxMgrIniLoad, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  return PersistState(scope, false, bstrFileName, bstrSectionPrefix, lIndex);
}

// Save and load share this body so that the fallbacks, the section below and the remembered state
// follow the same rules both ways. The result also goes into scope.result.
HRESULT CQXKVOCtxMgr::PersistState(CAPITrace& scope, bool saving, BSTR bstrFileName,
                                   BSTR bstrSectionPrefix, LONG lIndex) {
  scope.result = object::GuardMemory([&] {
    // File and prefix fall back separately. After a save to state.ini with prefix "P", a call with
    // an empty file and prefix "Q" still uses state.ini, but under [Q.ContextManager].
    const std::u16string file = object::BstrView(bstrFileName).empty()
                                    ? state_file_
                                    : std::u16string(object::BstrView(bstrFileName));
    const std::u16string prefix = object::BstrView(bstrSectionPrefix).empty()
                                      ? state_section_
                                      : std::u16string(object::BstrView(bstrSectionPrefix));
    if (file.empty()) {
      scope.SetInvalidArg("bstrFileName");
      return E_INVALIDARG;
    }
    const object::UniqueBstr file_bstr = object::UniqueBstr::From(file);
    if (file_bstr.is_null()) return E_OUTOFMEMORY;
    const std::u16string_view own =
        resources::FindString(static_cast<UINT>(kNameResourceID)).value_or(std::u16string_view());
    // The collection goes below the manager's own section, with no index.
    const auto child_step = [&](LONG, const std::string& section, std::u16string_view) {
      if (!descriptions_) return S_OK;
      // The section just handled becomes the prefix of the collection: .ContextManager leads to
      // .ContextManager.ContextDescriptions. file_bstr is captured by reference and outlives the
      // calls made here.
      const object::UniqueBstr child_prefix = object::UniqueBstr::From(text::Utf8ToUtf16(section));
      if (child_prefix.is_null()) return E_OUTOFMEMORY;
      return saving ? descriptions_->IniSave(file_bstr.get(), child_prefix.get(), -1)
                    : descriptions_->IniLoad(file_bstr.get(), child_prefix.get(), -1);
    };
    ManagerSection fields{std::u16string(object::BstrView(name()))};
    HRESULT hr = S_OK;
    if (saving) {
      hr = persistence::SaveIniSection(&fields, kManagerSection, own, prefix, lIndex, file,
                                       child_step);
    } else {
      hr = persistence::LoadIniSection(
          &fields, kManagerSection, own, prefix, lIndex, file,
          [&](LONG index, const std::string& section, std::u16string_view name) {
            const object::UniqueBstr loaded = object::UniqueBstr::From(fields.name);
            if (loaded.is_null()) return E_OUTOFMEMORY;
            // The name is applied before the descriptions are loaded, so a load that fails among
            // them has already renamed the manager.
            SetObjectName(loaded.get());
            return child_step(index, section, name);
          });
    }
    // Only a successful call is remembered. After a failure the earlier file and prefix still
    // serve calls with empty arguments, and changed_ keeps its value.
    if (SUCCEEDED(hr)) {
      state_file_ = file;
      state_section_ = prefix;
      changed_ = false;
    }
    return hr;
  });
  return scope.result;
}

}  // namespace ctxmgr
