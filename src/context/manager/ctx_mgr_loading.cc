// CQXKVOCtxMgr's loading: every context of its manufacturer becomes a description in its
// collection, in this order: the manufacturer context, then each product class listed under
// CtxMgr\ProductClasses (in value order) followed at once by its device instances (in key
// order). Each context's strings are chained to its parent's. Registry failures end the
// enumeration they occur in and are otherwise swallowed; writes refused to a caller without
// rights are swallowed too, so a reader of the store loads what it can read.
#include <array>

#include "context/context_id.h"
#include "context/context_reg_value.h"
#include "context/manager/ctx_mgr.h"
#include "context/manager/registry_text.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "foundation/decimal_text.h"
#include "foundation/error_report.h"
#include "foundation/registry_access.h"
#include "platform/object/guard_memory.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr {
namespace {

// Opens HKLM\<path> for reading, creating it when it does not exist.
bool OpenCreating(const std::u16string& path, registry::UniqueKey* key) {
  return CreateRegKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                      key->put(), nullptr) == ERROR_SUCCESS;
}

std::u16string JoinId(std::u16string_view mfg, std::u16string_view product_class,
                      std::u16string_view instance = {}) {
  std::u16string id(1, kContextIdSeparator);
  id.append(mfg).append(1, kContextIdSeparator).append(product_class);
  if (!instance.empty()) id.append(1, kContextIdSeparator).append(instance);
  return id;
}

// What the description's own key holds now: loading leaves a value alone that already says the
// same, so that it rewrites nothing (and a reader of the store attempts no write).
bool HoldsInstallIndex(const object::UniqueBstr& id, const std::u16string& text) {
  context::ContextIdParts parts;
  if (FAILED(context::SplitContextID(id.view(), &parts)) || parts.count == 0) return false;
  object::UniqueBstr stored;
  return SUCCEEDED(GetContextRegValue(id.get(), static_cast<QXKVO_RegPathEnum>(parts.count),
                                      nullptr, u"InstallIndex", stored.put())) &&
         stored.view() == text;
}

bool HoldsDataFileName(DIQXKVOCtxDesc* desc, const std::u16string& text) {
  object::UniqueBstr current;
  return SUCCEEDED(desc->get_DataFileName(current.put())) && !current.is_null() &&
         current.view() == text;
}

}  // namespace

void CQXKVOCtxMgr::InitializeIfNeeded() {
  // Initialize reports its failure through its own scope; the caller goes on with what loaded.
  if (!initialized_) (void)Initialize();
}

HRESULT CQXKVOCtxMgr::Initialize() {
  CAPITrace scope(scope_names::kCtxMgrInitialize, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  if (initialized_) return scope.result;
  initialized_ = true;  // before the work: a failure is never retried
  std::u16string path;
  const HRESULT resolved = HandleRegPath(false, &path);
  if (FAILED(resolved)) {
    ReportError(nullptr, resolved, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid, nullptr, 0, nullptr);
    return scope.result;
  }
  // An empty manufacturer name names no context: the collection stays empty.
  if (manufacturer_.empty()) return scope.result;
  // One read transaction for the whole load; a write inside it ends the read and starts another.
  const registry::ReadSnapshot snapshot;
  // Running out of memory part way leaves the contexts loaded so far; the scope keeps the result.
  (void)object::GuardMemory([&] { return LoadCtxDescsFromRegistry(path); });
  return scope.result;
}

HRESULT CQXKVOCtxMgr::LoadCtxDescsFromRegistry(const std::u16string& ctxmgr_key_path) {
  CAPITrace scope(scope_names::kCtxMgrLoadCtxDescsFromRegistry, CLSID_QXKVOCtxMgr,
                  DIQXKVOCtxMgr::kIid);
  ComPtr<DIQXKVOCtxDesc> desc;
  ComPtr<DIQXKVOCtxStrings> strings;
  const HRESULT created = CreateCtxDesc(std::u16string(1, kContextIdSeparator) + manufacturer_,
                                        ctxmgr_key_path, nullptr, &desc, &strings);
  HRESULT loaded = created;
  if (SUCCEEDED(created)) loaded = LoadProductClassCtxDescs(ctxmgr_key_path, strings.Get());
  if (strings) {
    const object::UniqueBstr source = object::UniqueBstr::From(mfg_ini_path_);
    object::UniqueBstr expanded;
    if (SUCCEEDED(strings->ExpandString(source.get(), expanded.put())) && !expanded.is_null()) {
      mfg_ini_path_ = expanded.view();
    }
  }
  return loaded;
}

HRESULT CQXKVOCtxMgr::LoadProductClassCtxDescs(const std::u16string& ctxmgr_key_path,
                                               DIQXKVOCtxStrings* parent_strings) {
  CAPITrace scope(scope_names::kCtxMgrLoadProductClassCtxDescs, CLSID_QXKVOCtxMgr,
                  DIQXKVOCtxMgr::kIid);
  registry::UniqueKey key;
  if (!OpenCreating(ctxmgr_key_path + u"\\ProductClasses", &key)) return S_OK;
  HRESULT result = S_OK;
  for (DWORD index = 0;; ++index) {
    std::array<char16_t, manager::kMaxEnumeratedNameChars> name{};
    std::array<BYTE, manager::kMaxStringBytes> data{};
    DWORD name_chars = name.size();
    DWORD data_bytes = data.size();
    DWORD type = REG_NONE;
    if (RegEnumValueW(key.get(), index, name.data(), &name_chars, nullptr, &type, data.data(),
                      &data_bytes) != ERROR_SUCCESS) {
      break;
    }
    if (type != REG_SZ) continue;
    const std::u16string product_class(name.data(), name_chars);
    const std::u16string id = JoinId(manufacturer_, product_class);
    std::u16string path;
    // Refused, it leaves `path` empty, which then names no key.
    (void)context::ComposeRegistryPathText(id, QXKVO_RegPathProdClass, true, {}, &path);
    ComPtr<DIQXKVOCtxDesc> desc;
    ComPtr<DIQXKVOCtxStrings> strings;
    result = CreateCtxDesc(id, path, parent_strings, &desc, &strings);
    // A class whose instances cannot be read keeps its own description.
    if (SUCCEEDED(result) && desc) (void)LoadInstanceCtxDescs(product_class, path, strings.Get());
  }
  return result;
}

HRESULT CQXKVOCtxMgr::LoadInstanceCtxDescs(const std::u16string& product_class,
                                           const std::u16string& product_class_key_path,
                                           DIQXKVOCtxStrings* parent_strings) {
  CAPITrace scope(scope_names::kCtxMgrLoadInstanceCtxDescs, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  const std::u16string instances_path = product_class_key_path + u"\\DeviceInstances";
  registry::UniqueKey key;
  if (!OpenCreating(instances_path, &key)) return S_OK;
  HRESULT result = S_OK;
  for (DWORD index = 0;; ++index) {
    std::array<char16_t, manager::kMaxEnumeratedNameChars> name{};
    DWORD name_chars = name.size();
    if (RegEnumKeyExW(key.get(), index, name.data(), &name_chars, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
      break;
    }
    const std::u16string instance(name.data(), name_chars);
    result = CreateCtxDesc(JoinId(manufacturer_, product_class, instance),
                           instances_path + u"\\" + instance, parent_strings, nullptr, nullptr);
  }
  return result;
}

HRESULT CQXKVOCtxMgr::CreateCtxDesc(const std::u16string& context_id,
                                    const std::u16string& key_path,
                                    DIQXKVOCtxStrings* parent_strings,
                                    ComPtr<DIQXKVOCtxDesc>* desc_out,
                                    ComPtr<DIQXKVOCtxStrings>* strings_out) {
  CAPITrace scope(scope_names::kCtxMgrCreateCtxDesc, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  if (!descriptions_) return E_FAIL;
  const object::UniqueBstr id = object::UniqueBstr::From(context_id);
  ComPtr<IDispatch> loaded;
  const HRESULT listed = descriptions_->LoadFromRegistry(id.get(), loaded.GetAddressOf());
  if (FAILED(listed)) return listed;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (FAILED(loaded.As(&desc))) return E_FAIL;

  registry::UniqueKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    std::u16string text;
    if (manager::ReadBoundedText(key.get(), u"InstallIndex", &text) && !text.empty()) {
      const LONG index = ParseLeadingDecimal(text);
      if (!HoldsInstallIndex(id, FormatDecimal(index))) desc->put_InstallIndex(index);
    }
    for (const char16_t* name :
         {u"InstanceIDCtxInfoFile", u"ProductClassCtxInfoFile", u"MfgCtxInfoFile"}) {
      if (!manager::ReadBoundedText(key.get(), name, &text)) continue;
      if (!HoldsDataFileName(desc.Get(), text)) {
        const object::UniqueBstr data_file = object::UniqueBstr::From(text);
        desc->put_DataFileName(data_file.get());
      }
      break;
    }
  }

  ComPtr<IDispatch> strings_dispatch;
  HRESULT result = desc->get_ContextStrings(strings_dispatch.GetAddressOf());
  ComPtr<DIQXKVOCtxStrings> strings;
  if (SUCCEEDED(result) && FAILED(strings_dispatch.As(&strings))) result = E_FAIL;
  if (strings) {
    const object::UniqueBstr path = object::UniqueBstr::From(key_path);
    strings->AddFromRegistry(static_cast<LONG>(kRootValueLocalMachine), path.get(), TRUE);
    if (parent_strings != nullptr) {
      ComPtr<IDispatch> parent;
      if (SUCCEEDED(ComPtr<DIQXKVOCtxStrings>(parent_strings).As(&parent))) {
        strings->put_Parent(parent.Get());
      }
    }
    if (strings_out != nullptr) *strings_out = strings;
  }
  if (desc_out != nullptr) *desc_out = desc;
  return result;
}

}  // namespace ctxmgr
