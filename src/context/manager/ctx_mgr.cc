#include "context/manager/ctx_mgr.h"

#include <memory>

#include "context/change_broadcast.h"
#include "context/context_id.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "persistence/ini_thread_context.h"
#include "platform/object/guard_memory.h"

namespace ctxmgr {

CQXKVOCtxMgr::CQXKVOCtxMgr()
    : CQXKVOBaseObject(kNameResourceID), events_(this, _DIQXKVOCtxMgrEvents::kIid) {
  SetConnectionPoints({&events_});
}

std::span<const object::InterfaceEntry> CQXKVOCtxMgr::InterfaceMap() {
  using Self = CQXKVOCtxMgr;
  using Dispatch = object::DispatchImpl<DIQXKVOCtxMgr>;
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, DIQXKVOCtxMgr, Dispatch>(),
      object::InterfaceOf<Self, IDispatch, Dispatch>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
      object::InterfaceOf<Self, IConnectionPointContainer>(),
      object::InterfaceOf<Self, IQXKVONamedObject>(),
      object::InterfaceOf<Self, IQXKVOPropStorage>(),
  };
  return kMap;
}

// Nothing that fails here fails the construction: a manager without registration, rights or
// a readable registry still comes up, with the fallback manufacturer and perhaps no contexts.
HRESULT CQXKVOCtxMgr::FinalConstruct() {
  CAPITrace scope(scope_names::kCtxMgrFinalConstruct, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  // The comment above: nothing that fails here, memory included, fails the construction.
  (void)object::GuardMemory([&] {
    LoadNameFromResource();
    persistence::SetIniThreadContext(persistence::ThisModule(), nullptr);
    window_.reset(CreateMessageWindow(this));
    m_uCtxChangedMsg = RegisterWindowMessageW(kCtxChangedMessageName);
    link_ = std::make_shared<ManagerLink>(static_cast<DIQXKVOCtxMgr*>(this));
    if (SUCCEEDED(object::CreateObject<CQXKVOCtxDescs>(&descriptions_))) {
      descriptions_->SetManagerLink(link_);
    }
    if (FAILED(HandleRegPath(false, nullptr))) {
      manufacturer_ = kDefaultManufacturer;
      (void)HandleRegPath(true, nullptr);  // the fallback stands even when it cannot be written
    }
    ComposeOwnContextID();
    (void)Initialize();  // a failed load leaves the manager with the contexts it could read
    return S_OK;
  });
  return S_OK;
}

void CQXKVOCtxMgr::FinalRelease() {
  CAPITrace scope(scope_names::kCtxMgrFinalRelease, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  if (changed_) {
    // The state file and section last used; without one the save fails and writes nothing.
    object::UniqueBstr empty = object::UniqueBstr::From(u"");
    IniSave(empty.get(), empty.get(), -1);
  }
  // Descriptions and collections that callers still hold now see no manager.
  if (link_) link_->Clear();
  descriptions_ = nullptr;
  persistence::SetIniThreadContext(nullptr, nullptr);
  window_.reset();
  if (notification_atom_ != 0) {
    GlobalDeleteAtom(notification_atom_);
    notification_atom_ = 0;
  }
  events_.DisconnectAll();
}

void CQXKVOCtxMgr::ComposeOwnContextID() {
  own_context_id_.clear();
  if (!manufacturer_.empty())
    own_context_id_ = std::u16string(1, kContextIdSeparator) + manufacturer_;
}

HRESULT CQXKVOCtxMgr::BuildContextID(BSTR bstrManufacturer, BSTR bstrProductClass,
                                     BSTR bstrInstanceID, BSTR* pbstrContextID) {
  CAPITrace scope(scope_names::kCtxMgrBuildContextID, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  return ComposeContextID(bstrManufacturer, bstrProductClass, bstrInstanceID, pbstrContextID);
}

HRESULT CQXKVOCtxMgr::GetRegistryPath(BSTR bstrContextID, QXKVO_RegPathEnum eRegPath,
                                      LONG bAddSoftware, BSTR bstrAppend, BSTR* pbstrRegPath) {
  CAPITrace scope(scope_names::kCtxMgrGetRegistryPath, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  object::UniqueBstr own;
  if (object::BstrView(bstrContextID).empty()) {
    const object::UniqueBstr manufacturer = object::UniqueBstr::From(manufacturer_);
    // On failure `own` stays null, which reads as the empty identifier.
    (void)ComposeContextID(manufacturer.get(), nullptr, nullptr, own.put());
    bstrContextID = own.get();
  }
  scope.result =
      ComposeRegistryPath(bstrContextID, eRegPath, bAddSoftware, bstrAppend, pbstrRegPath);
  return scope.result;
}

}  // namespace ctxmgr
