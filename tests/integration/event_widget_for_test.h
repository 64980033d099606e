// A test widget that is also an event source: setting its Name announces ContextAdded with the
// name, and Reset announces ContextRemoved with the name it had, through its connection point
// for the manager's event interface; a division by zero fails with an error record. The bus
// tests use it while no manager is served. CreateShared hands every caller the same widget, so
// that several clients can listen to one source.
#pragma once

#include "platform/object/connection_point_impl.h"
#include "platform/object/dispatch_impl_test_widget.h"

namespace ctxmgr::bus_test {

class CEventWidget : public dispatch_test::CTestWidget,
                     public object::ConnectionPointContainerImpl {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap();

  static HRESULT CreateShared(IUnknown* outer, REFIID iid, void** object);

  HRESULT put_Name(BSTR bstrName) override;
  HRESULT Reset() override;
  HRESULT Divide(LONG lDividend, LONG lDivisor, LONG* plRemainder, LONG* plQuotient) override;

 protected:
  CEventWidget();
  ~CEventWidget() override = default;

 private:
  object::ConnectionPoint events_;
};

}  // namespace ctxmgr::bus_test
