// Create: a new context with the descriptions of its missing ancestors, and for a new product
// class its registry marks, its plug-in registration, its strings and its registry defaults
// from the data file.
#include <string>

#include "context/context_id.h"
#include "descriptions/ctx_descs.h"
#include "foundation/registry_access.h"
#include "persistence/registry_default.h"
#include "platform/object/bstr.h"
#include "platform/object/guard_memory.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

using object::BstrView;
using object::UniqueBstr;

// The section of a data file with a product class's strings, and the one with its registry
// defaults.
constexpr char16_t kProductClassSection[] = u".ProductClass";
constexpr char16_t kRegistryDefaultsSection[] = u".ProductClass.RegistryDefaults";

// Creates or opens `path` under HKEY_LOCAL_MACHINE and writes the REG_SZ value `name` = `data`.
void WriteMark(const UniqueBstr& path, const std::u16string& name, std::u16string_view data) {
  // Opens or creates the key and sets one value. Both failures end quietly, so a caller cannot
  // tell whether the mark was written.
  registry::UniqueKey key;
  if (CreateRegKey(HKEY_LOCAL_MACHINE, path.get(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                   key.put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The view need not end in a null, but REG_SZ data should, so the text is copied and its
  // terminator counted in the size. "Installed" has 9 characters and is stored as (9 + 1) * 2 = 20
  // bytes.
  const std::u16string text(data);
  // A mark that cannot be written is left out, as a key that cannot be created is above.
  (void)SetRegValue(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>((text.size() + 1) * 2));
}

}  // namespace

// Step 6: failures are not reported; every step is tried.
void CQXKVOCtxDescs::InstallProductClass(BSTR bstrContextID, const std::u16string& product_class,
                                         BSTR bstrCLSID, BSTR bstrDataFileName,
                                         DIQXKVOCtxDesc* desc) {
  // The registry paths below come from the manager, so without one nothing is installed, the
  // strings and defaults included.
  DIQXKVOCtxMgr* manager = ManagerOf(manager_);
  if (manager == nullptr) return;
  UniqueBstr marks_append = UniqueBstr::From(u"\\CtxMgr\\ProductClasses");
  UniqueBstr path;
  if (SUCCEEDED(manager->GetRegistryPath(bstrContextID, QXKVO_RegPathBase, TRUE, marks_append.get(),
                                         path.put()))) {
    WriteMark(path, product_class, u"Installed");
  }
  // An empty CLSID ends the install here: the "Installed" mark has been tried, while the plug-in
  // value, the strings and the registry defaults are left alone.
  if (BstrView(bstrCLSID).empty()) return;
  UniqueBstr plugins_append = UniqueBstr::From(u"\\CtxInfo\\PlugIns");
  UniqueBstr plugins_path;
  if (SUCCEEDED(manager->GetRegistryPath(bstrContextID, QXKVO_RegPathBase, TRUE,
                                         plugins_append.get(), plugins_path.put()))) {
    // The value is named after the product class and holds the plug-in's CLSID as text.
    WriteMark(plugins_path, product_class, BstrView(bstrCLSID));
  }
  ComPtr<IDispatch> strings;
  ComPtr<IQXKVOPropStorage> storage;
  if (SUCCEEDED(desc->get_ContextStrings(strings.GetAddressOf())) && strings &&
      SUCCEEDED(strings.As(&storage))) {
    UniqueBstr section = UniqueBstr::From(kProductClassSection);
    storage->IniLoad(bstrDataFileName, section.get(), -1);
  }
  // Runs whether or not the strings above could be loaded.
  ApplyRegistryDefaults(BstrView(bstrDataFileName), kRegistryDefaultsSection);
}

// Works from the top of the ID down by calling itself for a missing parent. For "#A#B#C" with
// nothing listed it makes "#A", then "#A#B", then the context itself. An ID that is already listed
// gives S_FALSE and the listed description, and nothing is installed again.
HRESULT CQXKVOCtxDescs::Create(BSTR bstrContextID, BSTR bstrCLSIDProductClassCtxInfoPlugIn,
                               BSTR bstrDataFileName, IDispatch** ppdispCtxDesc) {
  return object::GuardMemory([&]() -> HRESULT {
    // Checked before anything is created, so a named file that cannot be read leaves the
    // collection and the registry as they were. An empty name means no data file and passes.
    if (!BstrView(bstrDataFileName).empty() &&
        !profile::CanOpenProfileFileForReading(text::Utf16ToUtf8(BstrView(bstrDataFileName)))) {
      return E_FAIL;
    }
    context::ContextIdParts parts;
    (void)context::SplitContextID(BstrView(bstrContextID), &parts);  // malformed: parts empty
    if (parts.mfg.empty()) return E_FAIL;
    if (SUCCEEDED(Find(bstrContextID, ppdispCtxDesc))) return S_FALSE;

    ComPtr<IDispatch> parent_strings;
    if (!parts.product_class.empty()) {
      UniqueBstr mfg = UniqueBstr::From(parts.mfg);
      UniqueBstr product_class = UniqueBstr::From(parts.product_class);
      UniqueBstr parent_id;
      // The parent is the ID without its last part: "#A#B#C" has an instance part and gives
      // "#A#B", while "#A#B" has none and gives "#A". An ID with one part skips this block, which
      // ends the recursion.
      const HRESULT composed =
          ComposeContextID(mfg.get(), parts.instance_id.empty() ? nullptr : product_class.get(),
                           nullptr, parent_id.put());
      if (FAILED(composed)) return composed;
      ComPtr<IDispatch> parent;
      if (FAILED(Find(parent_id.get(), parent.GetAddressOf()))) {
        // The CLSID and the data file go along unchanged, because a product class made on the way
        // to an instance is installed from them.
        const HRESULT made = Create(parent_id.get(), bstrCLSIDProductClassCtxInfoPlugIn,
                                    bstrDataFileName, parent.ReleaseAndGetAddressOf());
        if (FAILED(made)) return made;
      }
      ComPtr<DIQXKVOCtxDesc> parent_desc;
      HRESULT read = parent ? parent.As(&parent_desc) : E_FAIL;
      // The parent's strings are fetched before this context is loaded, so a failure here adds no
      // entry for it.
      if (SUCCEEDED(read)) read = parent_desc->get_ContextStrings(parent_strings.GetAddressOf());
      if (FAILED(read)) return read;
    }

    ComPtr<IDispatch> made;
    const HRESULT loaded = LoadFromRegistry(bstrContextID, made.GetAddressOf());
    if (loaded != S_OK) return loaded;
    ComPtr<DIQXKVOCtxDesc> desc;
    if (FAILED(made.As(&desc))) return E_FAIL;

    // Two parts make the context a product class, so "#A#B" is installed while "#A" and "#A#B#C"
    // are not.
    if (parts.count == 2) {
      InstallProductClass(bstrContextID, std::u16string(parts.product_class),
                          bstrCLSIDProductClassCtxInfoPlugIn, bstrDataFileName, desc.Get());
    }

    // Starts at 0 because GetNextInstallIndex leaves its output untouched for an ID without a
    // product class: "#A" is stored with index 0.
    LONG next_index = 0;
    GetNextInstallIndex(bstrContextID, &next_index);
    desc->put_InstallIndex(next_index);
    desc->put_BaselineDataFileName(bstrDataFileName);
    ComPtr<IDispatch> strings;
    HRESULT result = desc->get_ContextStrings(strings.GetAddressOf());
    if (SUCCEEDED(result)) {
      ComPtr<DIQXKVOCtxStrings> own_strings;
      result = strings.As(&own_strings);
      // Links the new strings to those of the parent context. For a one-part ID the parent is
      // null.
      if (SUCCEEDED(result)) result = own_strings->put_Parent(parent_strings.Get());
    }
    if (ppdispCtxDesc != nullptr) {
      result = desc->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispCtxDesc));
    }
    return result;
  });
}

}  // namespace ctxmgr
