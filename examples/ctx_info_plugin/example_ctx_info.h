// CExampleCtxInfo: a context-information plug-in for a product class. It reports, as the data
// file of the device it serves, a name made of the product class and the instance ID
// ("Scanner-usb1_1-2.ini"), and offers IExampleCtxInfo, an interface of its own, through the
// descriptions of that product class's devices.
//
// It keeps no counted reference to the description it is given: the description owns the
// plug-in, and a reference back would keep both alive for ever.
#pragma once

#include <span>
#include <string>

#include "examples/example_ctx_info_interfaces.h"
#include "platform/object/com_object.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::example {

// The module serves the plug-in as CLSID_ExampleCtxInfo, from the example's type source.

// The data file name the plug-in reports for a context ID; empty for one without an instance.
std::u16string DataFileNameFor(std::u16string_view context_id);

class CExampleCtxInfo : public object::ObjectRoot,
                        public object::DispatchImpl<IQXKVOCtxInfoPlugIn>,
                        public IExampleCtxInfo {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap();

  // DIQXKVOCtxInfo and IQXKVOCtxInfoPlugIn.
  HRESULT get_ContextID(BSTR* pbstrContextID) override;
  HRESULT put_ContextID(BSTR bstrContextID) override;
  HRESULT get_BaselineDataFileName(BSTR* pbstrBaselineDataFileName) override;
  HRESULT put_BaselineDataFileName(BSTR bstrBaselineDataFileName) override;
  HRESULT get_DataFileName(BSTR* pbstrDataFileName) override;
  HRESULT put_DataFileName(BSTR bstrDataFileName) override;
  HRESULT Initialize(BSTR bstrContextID, BSTR bstrBaselineDataFileName,
                     BSTR bstrDataFileName) override;
  HRESULT put_Derivative(BSTR bstrDerivative) override;
  HRESULT SetContextDescription(LONG lReserved, IUnknown* punkCtxDesc) override;

  // IExampleCtxInfo.
  HRESULT GetServedContextID(BSTR* pbstrContextID) override;
  HRESULT GetDerivative(BSTR* pbstrDerivative) override;
  HRESULT WasGivenDescription(LONG* pbGiven) override;

 protected:
  CExampleCtxInfo() = default;
  virtual ~CExampleCtxInfo() = default;

 private:
  std::u16string context_id_;
  std::u16string baseline_;
  std::u16string data_file_;  // set explicitly; else derived from the context ID
  std::u16string derivative_;
  bool given_description_ = false;
};

}  // namespace ctxmgr::example
