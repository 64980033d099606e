// CQXKVOCtxMgr::HandleRegPath: which manufacturer the manager manages ("DefMfg" under the
// class's ClassData key) and where its contexts live (its CtxMgr key, with "MfgCtxInfoFile").
// In create mode the missing keys and values are made; in read mode nothing is written.
#include "context/context_id.h"
#include "context/manager/ctx_mgr.h"
#include "context/manager/registry_text.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "foundation/registry_access.h"
#include "platform/object/guid.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr {
namespace {

[[nodiscard]] LSTATUS WriteText(HKEY key, const char16_t* value_name, const std::u16string& text) {
  return SetRegValue(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// Opens `sub_key` with `access`; in create mode a key that cannot be opened is created.
bool OpenOrCreate(HKEY parent, const char16_t* sub_key, REGSAM access, bool create,
                  registry::UniqueKey* key) {
  if (OpenRegKey(parent, sub_key, 0, access, key->put()) == ERROR_SUCCESS) return true;
  if (!create) return false;
  return CreateRegKey(parent, sub_key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key->put(),
                      nullptr) == ERROR_SUCCESS;
}

}  // namespace

HRESULT CQXKVOCtxMgr::HandleRegPath(bool create, std::u16string* ctxmgr_key_path) {
  CAPITrace scope(scope_names::kCtxMgrHandleRegPath, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  registry::UniqueKey classes;
  registry::UniqueKey class_key;
  // Create mode makes ClassData below the class key, so it is opened for writing then.
  const REGSAM access = create ? KEY_READ | KEY_WRITE : KEY_READ;
  if (OpenRegKey(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, classes.put()) != ERROR_SUCCESS ||
      OpenRegKey(classes.get(), object::GuidToString(CLSID_QXKVOCtxMgr).c_str(), 0, access,
                 class_key.put()) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  registry::UniqueKey class_data;
  if (!OpenOrCreate(class_key.get(), u"ClassData", create ? KEY_READ | KEY_WRITE : KEY_READ, create,
                    &class_data)) {
    return E_FAIL;
  }
  std::u16string manufacturer;
  if (manager::ReadBoundedText(class_data.get(), u"DefMfg", &manufacturer)) {
    manufacturer_ = std::move(manufacturer);
  } else if (!create || WriteText(class_data.get(), u"DefMfg", manufacturer_) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  if (manufacturer_.empty()) return S_OK;

  std::u16string path;
  // Refused, it leaves `path` empty, which then names no key.
  (void)context::ComposeRegistryPathText(std::u16string(1, kContextIdSeparator) + manufacturer_,
                                         QXKVO_RegPathBase, true, u"\\CtxMgr", &path);
  if (ctxmgr_key_path != nullptr) *ctxmgr_key_path = path;
  registry::UniqueKey ctxmgr_key;
  if (!OpenOrCreate(HKEY_LOCAL_MACHINE, path.c_str(), create ? KEY_ALL_ACCESS : KEY_READ, create,
                    &ctxmgr_key)) {
    return E_FAIL;
  }
  std::u16string ini_path;
  if (manager::ReadBoundedText(ctxmgr_key.get(), u"MfgCtxInfoFile", &ini_path)) {
    mfg_ini_path_ = std::move(ini_path);
    return S_OK;
  }
  if (mfg_ini_path_.empty()) mfg_ini_path_ = kDefaultMfgIniPath;
  if (create && WriteText(ctxmgr_key.get(), u"MfgCtxInfoFile", mfg_ini_path_) != ERROR_SUCCESS) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace ctxmgr
