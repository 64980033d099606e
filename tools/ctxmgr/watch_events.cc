#include "watch_events.h"

#include <iostream>
#include <string>

#include "context_session.h"
#include "platform/messaging/messaging.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/connection_point.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "platform/text/utf.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {
namespace {

// The client's sink for _DIQXKVOCtxMgrEvents.
class PrintingSink : public object::ObjectRoot, public _DIQXKVOCtxMgrEvents {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap() {
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<PrintingSink, _DIQXKVOCtxMgrEvents>(),
        object::InterfaceOf<PrintingSink, IDispatch, _DIQXKVOCtxMgrEvents>(),
    };
    return kMap;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    if (member != 1 && member != 2) return DISP_E_MEMBERNOTFOUND;
    std::string id;
    if (params != nullptr && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR)
      id = text::Utf16ToUtf8(object::BstrView(params->rgvarg[0].bstrVal));
    std::cout << (member == 1 ? "added " : "removed ") << id << std::endl;
    ++printed;
    return S_OK;
  }
  long printed = 0;
};

}  // namespace

Outcome WatchContextChanges(long count, const std::function<void()>& ready) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); FAILED(opened.result)) return opened;
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  if (FAILED(manager.As(&container)) ||
      FAILED(container->FindConnectionPoint(_DIQXKVOCtxMgrEvents::kIid, point.GetAddressOf()))) {
    return {E_FAIL, "the context manager offers no events"};
  }
  ComPtr<object::ComObject<PrintingSink>> sink;
  if (const HRESULT hr = object::CreateObject<PrintingSink>(&sink); FAILED(hr)) {
    return {hr, "cannot make the event sink"};
  }
  DWORD cookie = 0;
  if (const HRESULT hr = point->Advise(static_cast<_DIQXKVOCtxMgrEvents*>(sink.Get()), &cookie);
      FAILED(hr)) {
    return {hr, "cannot listen to the context manager's events"};
  }
  if (ready) ready();
  MSG message;
  while ((count == 0 || sink->printed < count) && GetMessageW(&message, nullptr, 0, 0) == TRUE) {
    DispatchMessageW(&message);
  }
  point->Unadvise(cookie);
  return {};
}

}  // namespace ctxmgr::cli
