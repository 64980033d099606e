// CQXKVOCtxMgr's questions about contexts, answered through its description collection. An
// empty ID stands for the manager's own manufacturer context where the method says so.
#include "context/context_id.h"
#include "context/manager/ctx_mgr.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "platform/object/guard_memory.h"

namespace ctxmgr {

// Hands out the collection as it stands, without starting a load. QueryInterface adds the
// reference that the caller must release. As in the other methods here, the result is stored in
// the scope, so that the scope carries it when it ends.
HRESULT CQXKVOCtxMgr::get_ContextDescriptions(IDispatch** ppdispCtxDescs) {
  CAPITrace scope(scope_names::kCtxMgrGetContextDescriptions, CLSID_QXKVOCtxMgr,
                  DIQXKVOCtxMgr::kIid);
  if (ppdispCtxDescs == nullptr) {
    scope.result = E_POINTER;
  } else if (!descriptions_) {
    scope.result = E_FAIL;
  } else {
    scope.result =
        descriptions_->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ppdispCtxDescs));
  }
  return scope.result;
}

HRESULT CQXKVOCtxMgr::GetContextDescription(BSTR bstrContextID, IDispatch** ppdispContextDesc) {
  CAPITrace scope(scope_names::kCtxMgrGetContextDescription, CLSID_QXKVOCtxMgr,
                  DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  if (!descriptions_) {
    scope.result = E_FAIL;
    return scope.result;
  }
  // Declared outside the block because bstrContextID points into it until Find has returned.
  object::UniqueBstr own;
  if (object::BstrView(bstrContextID).empty()) {
    own = object::UniqueBstr::From(std::u16string(1, kContextIdSeparator) + manufacturer_);
    bstrContextID = own.get();
  }
  scope.result = descriptions_->Find(bstrContextID, ppdispContextDesc);
  return scope.result;
}

// Passes the ID on as given, without putting the manufacturer context in place of an empty one.
// The output pointer is left to the collection to check; a null one comes back as E_POINTER.
HRESULT CQXKVOCtxMgr::GetNextInstallIndex(BSTR bstrContextID, LONG* plNextInstallIndex) {
  CAPITrace scope(scope_names::kCtxMgrGetNextInstallIndex, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  scope.result = descriptions_
                     ? descriptions_->GetNextInstallIndex(bstrContextID, plNextInstallIndex)
                     : E_FAIL;
  return scope.result;
}

HRESULT CQXKVOCtxMgr::ExpandString(BSTR bstrContextID, BSTR bstrSource, BSTR* pbstrTarget) {
  CAPITrace scope(scope_names::kCtxMgrExpandString, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  InitializeIfNeeded();
  ComPtr<IDispatch> found;
  // Goes through the public lookup, so an empty ID expands with the manufacturer's strings, and a
  // failed lookup is returned unchanged before pbstrTarget is touched.
  scope.result = GetContextDescription(bstrContextID, found.GetAddressOf());
  if (FAILED(scope.result)) return scope.result;
  ComPtr<DIQXKVOCtxDesc> desc;
  if (FAILED(found.As(&desc))) {
    scope.result = E_FAIL;
    return scope.result;
  }
  scope.result = desc->ExpandString(bstrSource, pbstrTarget);
  return scope.result;
}

// The number of parts picks the filter: "#Acme" has one and lists the instances of all its
// classes, while "#Acme#Printer" has two and lists those of Printer. A full instance ID has three
// and lists the instances of its class, itself included if loaded.
HRESULT CQXKVOCtxMgr::GetDeviceInstances(BSTR bstrContextID, IDispatch** ppdispCtxDescs) {
  CAPITrace scope(scope_names::kCtxMgrGetDeviceInstances, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  LONG parts = 0;
  (void)ParseContextID(bstrContextID, nullptr, nullptr, nullptr, &parts);  // refused: 0 parts
  if (parts == 0 || !descriptions_) {
    scope.result = E_FAIL;
  } else {
    scope.result = descriptions_->CreateFilteredList(
        bstrContextID, parts == 1 ? kFilterDeviceInstances : kFilterInstancesOfProductClass,
        ppdispCtxDescs);
  }
  return scope.result;
}

HRESULT CQXKVOCtxMgr::GetProductClasses(IDispatch** ppdispCtxDescs) {
  CAPITrace scope(scope_names::kCtxMgrGetProductClasses, CLSID_QXKVOCtxMgr, DIQXKVOCtxMgr::kIid);
  // This filter needs no context to compare with, hence the null ID.
  scope.result = descriptions_ ? descriptions_->CreateFilteredList(nullptr, kFilterProductClasses,
                                                                   ppdispCtxDescs)
                               : E_FAIL;
  return scope.result;
}

}  // namespace ctxmgr
