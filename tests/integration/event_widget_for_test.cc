/*
 * Adds events to a plain test widget, so that clients on a bus have something to listen to.
 * Setting or resetting the name runs the base class's method and then fires a dispatch event that
 * carries the name through the single connection point registered in the constructor. Division by
 * zero also leaves an error record beside the failure code. Clients that go through the shared
 * creation function reach one and the same object, so a change made by one is announced to the
 * others.
 */
#include "event_widget_for_test.h"

#include "platform/object/com_object.h"
#include "platform/object/error_info.h"
#include "platform/object/variant.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::bus_test {

// The container is given the address of the member events_, so the two live and die together with
// the widget.
CEventWidget::CEventWidget() : events_(this, IID__DIQXKVOCtxMgrEvents) {
  SetConnectionPoints({&events_});
}

std::span<const object::InterfaceEntry> CEventWidget::InterfaceMap() {
  using dispatch_test::ITestHidden;
  using dispatch_test::ITestWidget;
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<CEventWidget, ITestWidget>(),
      object::InterfaceOf<CEventWidget, IDispatch, ITestWidget>(),
      object::InterfaceOf<CEventWidget, ITestHidden>(),
      object::InterfaceOf<CEventWidget, IConnectionPointContainer>(),
  };
  return kMap;
}

HRESULT CEventWidget::CreateShared(IUnknown* outer, REFIID iid, void** object) {
  // This reference keeps the widget alive after its clients let go. A failed creation leaves it
  // null, so the next call tries again; once it is set, `outer` is no longer used.
  static ComPtr<IUnknown> shared;
  if (!shared) {
    const HRESULT hr = object::CreateInstance<CEventWidget>(
        outer, IID_IUnknown, reinterpret_cast<void**>(shared.GetAddressOf()));
    if (FAILED(hr)) return hr;
  }
  return shared->QueryInterface(iid, object);
}

HRESULT CEventWidget::Divide(LONG lDividend, LONG lDivisor, LONG* plRemainder, LONG* plQuotient) {
  const HRESULT hr = CTestWidget::Divide(lDividend, lDivisor, plRemainder, plQuotient);
  // The base class decides the result; the record only adds to it, and failing to build one leaves
  // that result unchanged.
  if (lDivisor != 0) return hr;
  ComPtr<ICreateErrorInfo> record;
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(CreateErrorInfo(record.GetAddressOf())) && SUCCEEDED(record.As(&info))) {
    record->SetGUID(dispatch_test::IID_ITestWidget);
    record->SetSource(const_cast<LPOLESTR>(u"CEventWidget"));
    record->SetDescription(const_cast<LPOLESTR>(u"division by zero"));
    SetErrorInfo(0, info.Get());
  }
  return hr;
}

HRESULT CEventWidget::put_Name(BSTR bstrName) {
  const HRESULT hr = CTestWidget::put_Name(bstrName);
  // A name the base class refused is not announced.
  if (FAILED(hr)) return hr;
  object::UniqueVariant name = object::UniqueVariant::FromText(object::BstrView(bstrName));
  events_.FireDispatchEvent(_DIQXKVOCtxMgrEvents::kDispidContextAdded, name.get(), 1);
  return S_OK;
}

HRESULT CEventWidget::Reset() {
  // Read before the base class resets, since the event must carry the name the widget had. Unlike
  // put_Name, the event is fired whatever Reset returned.
  object::UniqueBstr old;
  get_Name(old.put());
  const HRESULT hr = CTestWidget::Reset();
  object::UniqueVariant name = object::UniqueVariant::FromText(old.view());
  events_.FireDispatchEvent(_DIQXKVOCtxMgrEvents::kDispidContextRemoved, name.get(), 1);
  return hr;
}

}  // namespace ctxmgr::bus_test
