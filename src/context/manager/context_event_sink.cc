/*
 * Receives a manager's events in process and hands them to a callback. ConnectContextEvents finds
 * the manager's connection point, creates the sink and advises it; events then arrive at Invoke.
 * Type information and name lookup are refused, so callers must use the dispatch IDs directly.
 */
#include "context/manager/context_event_sink.h"

#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/connection_point.h"

namespace ctxmgr {

std::span<const object::InterfaceEntry> ContextEventSink::InterfaceMap() {
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<ContextEventSink, _DIQXKVOCtxMgrEvents>(),
      object::InterfaceOf<ContextEventSink, IDispatch, _DIQXKVOCtxMgrEvents>(),
  };
  return kMap;
}

HRESULT ContextEventSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT ContextEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT ContextEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT ContextEventSink::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                 EXCEPINFO*, UINT*) {
  if (member != kContextAddedDispid && member != kContextRemovedDispid) {
    return DISP_E_MEMBERNOTFOUND;
  }
  // A wrong argument count or type is not an error: the callback still runs, with an empty ID.
  std::u16string id;
  if (params != nullptr && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR)
    id = object::BstrView(params->rgvarg[0].bstrVal);
  if (callback_) callback_(member, id);
  return S_OK;
}

HRESULT ConnectContextEvents(DIQXKVOCtxMgr* manager, ContextEventSink::Callback callback,
                             ComPtr<IConnectionPoint>* point, DWORD* cookie) {
  ComPtr<IConnectionPointContainer> container;
  HRESULT hr = ComPtr<DIQXKVOCtxMgr>(manager).As(&container);
  if (SUCCEEDED(hr))
    hr = container->FindConnectionPoint(_DIQXKVOCtxMgrEvents::kIid, point->GetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<object::ComObject<ContextEventSink>> sink;
  hr = object::CreateObject<ContextEventSink>(&sink, std::move(callback));
  if (FAILED(hr)) return hr;
  // The local reference ends on return; from then on the connection's own reference keeps the sink
  // alive.
  return (*point)->Advise(static_cast<_DIQXKVOCtxMgrEvents*>(sink.Get()), cookie);
}

}  // namespace ctxmgr
