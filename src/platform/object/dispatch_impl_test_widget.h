// The class the dispatch tests and the Invoke benchmark serve: it implements the test library's
// ITestWidget (dual, through DispatchImpl) and ITestHidden (no dispatch), so that each member
// can be called through its vtable and through IDispatch::Invoke and the two compared.
#pragma once

#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/dispatch_test_dispatch.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"

namespace ctxmgr::dispatch_test {

class CTestWidget : public object::ObjectRoot,
                    public object::DispatchImpl<ITestWidget>,
                    public ITestHidden {
 public:
  // A new widget served through the runtime's class creation, asked for ITestWidget.
  [[nodiscard]] static HRESULT Create(ITestWidget** widget);

  static std::span<const object::InterfaceEntry> InterfaceMap();

  HRESULT get_Item(LONG lIndex, VARIANT* pVariant) override;
  HRESULT get_Name(BSTR* pbstrName) override;
  HRESULT put_Name(BSTR bstrName) override;
  HRESULT get_Count(LONG* plCount) override;
  HRESULT put_Count(LONG lCount) override;
  HRESULT Join(BSTR bstrFirst, BSTR bstrSecond, BSTR* pbstrJoined) override;
  HRESULT Divide(LONG lDividend, LONG lDivisor, LONG* plRemainder, LONG* plQuotient) override;
  HRESULT Describe(BSTR bstrText, const VARIANT& varExtra, BSTR bstrSuffix,
                   BSTR* pbstrDescription) override;
  HRESULT Toggle(VARIANT_BOOL bOn, VARIANT_BOOL* pbWasOn) override;
  HRESULT get_Color(TestColorEnum* peColor) override;
  HRESULT put_Color(TestColorEnum eColor) override;
  HRESULT get_Partner(IDispatch** ppdispPartner) override;
  HRESULT put_Partner(IDispatch* pdispPartner) override;
  HRESULT Reset() override;

  HRESULT GetSecret(LONG* plSecret) override;

 protected:
  CTestWidget() = default;
  ~CTestWidget() override = default;

 private:
  object::UniqueBstr name_;
  LONG count_ = 0;
  VARIANT_BOOL on_ = VARIANT_FALSE;
  TestColorEnum color_ = TestColorRed;
  ComPtr<IDispatch> partner_;
};

}  // namespace ctxmgr::dispatch_test
