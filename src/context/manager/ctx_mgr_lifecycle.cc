// CQXKVOCtxMgr's lifecycle of contexts: BeginNewContext, EndNewContext and RemoveContext, the
// change broadcast they post, and the manager's reaction when the loop delivers a broadcast.
//
//   EndNewContext / RemoveContext ── ContextChangeNotify: post "QX KVO Ctx Changed" to every
//        │                            window, carrying the context ID (and, for listeners that
//        │                            know only atoms, a global atom of it)
//        └─ returns; nothing is fired yet
//   loop delivers the broadcast to each manager and description, in the order sent
//        ├─ manager that sent it ── fires ContextAdded / ContextRemoved
//        ├─ any other manager ── reloads its collection from the registry, then fires
//        └─ description of that context ── drops its plug-in (added) or turns stale (removed)
#include "context/context_id.h"
#include "context/manager/ctx_mgr.h"
#include "descriptions/changed_context_id.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "foundation/registry_access.h"
#include "platform/object/guard_memory.h"
#include "platform/object/variant.h"
#include "platform/registry/read_snapshot.h"
#include "platform/registry/registry.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr {

using object::BstrView;
using object::UniqueBstr;

HRESULT CQXKVOCtxMgr::BeginNewContext(BSTR bstrContextID, BSTR bstrCLSIDProductClassCtxInfoPlugIn,
                                      BSTR bstrDataFileName, IDispatch** ppdispCtxDesc) {
  CAPITrace scope(scope_names::kCtxMgrBeginNewContext, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  if (!descriptions_) {
    scope.result = E_FAIL;
    return scope.result;
  }
  scope.result = descriptions_->Create(bstrContextID, bstrCLSIDProductClassCtxInfoPlugIn,
                                       bstrDataFileName, ppdispCtxDesc);
  return scope.result;
}

HRESULT CQXKVOCtxMgr::EndNewContext(IDispatch* pdispCtxDesc) {
  CAPITrace scope(scope_names::kCtxMgrEndNewContext, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  ComPtr<DIQXKVOCtxDesc> desc;
  if (pdispCtxDesc == nullptr ||
      FAILED(pdispCtxDesc->QueryInterface(DIQXKVOCtxDesc::kIid,
                                          reinterpret_cast<void**>(desc.GetAddressOf())))) {
    scope.result = E_FAIL;
    return scope.result;
  }
  UniqueBstr id;
  scope.result = desc->get_ContextID(id.put());
  if (FAILED(scope.result)) return scope.result;
  ContextChangeNotify(id.view(), descriptions::kContextAdded);
  ReloadCtxStrings(id.get(), desc.Get());
  MarkChanged();
  return scope.result;
}

// NOLINTNEXTLINE(readability-identifier-naming): the type library's name
HRESULT CQXKVOCtxMgr::RemoveContext(BSTR ContextID) {
  CAPITrace scope(scope_names::kCtxMgrRemoveContext, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  scope.result = E_FAIL;
  InitializeIfNeeded();
  if (!descriptions_) return scope.result;
  scope.result = object::GuardMemory([&]() -> HRESULT {
    UniqueBstr mfg, product_class;
    LONG parts = 0;
    (void)ParseContextID(ContextID, mfg.put(), product_class.put(), nullptr, &parts);  // refused: 0
    HRESULT result = E_FAIL;
    ComPtr<IDispatch> children;
    if (parts == 1) {
      result = GetProductClasses(children.GetAddressOf());
    } else if (parts == 2) {
      UniqueBstr product_class_id;
      result = ComposeContextID(mfg.get(), product_class.get(), nullptr, product_class_id.put());
      if (SUCCEEDED(result))
        result = GetDeviceInstances(product_class_id.get(), children.GetAddressOf());
    } else if (parts == 3) {
      result = S_OK;
    }
    if (parts == 1 || parts == 2) {
      ComPtr<DIQXKVOCtxDescs> list;
      LONG count = -1;
      result = children && SUCCEEDED(children.As(&list)) && SUCCEEDED(list->get_Count(&count)) &&
                       count == 0
                   ? S_OK
                   : E_FAIL;
    }
    if (SUCCEEDED(result)) result = descriptions_->Delete(ContextID);
    if (SUCCEEDED(result) && parts == 2) ForgetProductClass(ContextID, product_class.view());
    if (SUCCEEDED(result)) {
      ContextChangeNotify(BstrView(ContextID), descriptions::kContextRemoved);
      MarkChanged();
    }
    return result;
  });
  return scope.result;
}

// A removed product class leaves its mark under CtxMgr\ProductClasses too: the mark is what
// lists a product class, and a mark left behind would bring the class back, with an empty key,
// in the next manager that loads, after RemoveContext reported it removed.
void CQXKVOCtxMgr::ForgetProductClass(BSTR context_id, std::u16string_view product_class) {
  UniqueBstr append = UniqueBstr::From(u"\\CtxMgr\\ProductClasses");
  UniqueBstr path;
  if (FAILED(GetRegistryPath(context_id, QXKVO_RegPathBase, TRUE, append.get(), path.put())))
    return;
  registry::UniqueKey key;
  if (OpenRegKey(HKEY_LOCAL_MACHINE, path.get(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
    return;
  const std::u16string name(product_class);
  RegDeleteValueW(key.get(), name.c_str());
}

void CQXKVOCtxMgr::ContextChangeNotify(std::u16string_view context_id, WORD change_kind) {
  CAPITrace scope(scope_names::kCtxMgrContextChangeNotify, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  if (m_uCtxChangedMsg == 0) return;
  if (notification_atom_ != 0) GlobalDeleteAtom(notification_atom_);
  const std::u16string name(context_id);
  notification_atom_ = GlobalAddAtomW(name.c_str());
  const WPARAM w_param = (static_cast<WPARAM>(change_kind) << 16) | notification_atom_;
  messaging::PostMessageWithText(HWND_BROADCAST, m_uCtxChangedMsg, w_param,
                                 reinterpret_cast<LPARAM>(window_.get()), name);
}

LRESULT CQXKVOCtxMgr::HandleWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 0 || message != m_uCtxChangedMsg) return 0;
  CAPITrace scope(scope_names::kCtxMgrCtxChangedMsg, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  // A notification that runs out of memory is dropped; the window procedure answers 0 either way.
  (void)object::GuardMemory([&] {
    const std::u16string id = descriptions::ChangedContextID(wParam);
    if (lParam != reinterpret_cast<LPARAM>(window_.get())) ReloadFromRegistry();
    FireContextEvent(descriptions::ChangeKindOf(wParam) != descriptions::kContextAdded ? 2 : 1, id);
    return S_OK;
  });
  return 0;
}

// Another manager changed the registry: a fresh collection, loaded as FinalConstruct loads it.
// When the registry base cannot be resolved the old collection stays.
void CQXKVOCtxMgr::ReloadFromRegistry() {
  std::u16string path;
  if (FAILED(HandleRegPath(false, &path))) return;
  descriptions_ = nullptr;
  if (FAILED(object::CreateObject<CQXKVOCtxDescs>(&descriptions_))) return;
  descriptions_->SetManagerLink(link_);
  if (manufacturer_.empty()) return;
  const registry::ReadSnapshot snapshot;
  (void)LoadCtxDescsFromRegistry(path);  // what cannot be read is left out, as at the first load
}

void CQXKVOCtxMgr::FireContextEvent(DISPID dispid, const std::u16string& context_id) {
  const object::UniqueVariant argument = object::UniqueVariant::FromText(context_id);
  events_.FireDispatchEvent(dispid, argument.get(), 1);
}

HRESULT CQXKVOCtxMgr::ReloadCtxStrings(BSTR context_id, DIQXKVOCtxDesc* desc) {
  CAPITrace scope(scope_names::kReloadCtxStrings, GUID_NULL, GUID_NULL);
  UniqueBstr path;
  // Refused, it leaves `path` null, which then names no key.
  (void)ComposeRegistryPath(context_id, QXKVO_RegPathInstanceID, TRUE, nullptr, path.put());
  ComPtr<IDispatch> strings;
  scope.result = desc->get_ContextStrings(strings.GetAddressOf());
  if (FAILED(scope.result)) return scope.result;
  ComPtr<DIQXKVOCtxStrings> collection;
  if (!strings || FAILED(strings.As(&collection))) {
    scope.result = E_FAIL;
    return scope.result;
  }
  collection->AddFromRegistry(static_cast<LONG>(0x80000002u), path.get(), TRUE);
  return scope.result;
}

}  // namespace ctxmgr
