// CQXKVOCtxDesc: the served object that stands for one context (manufacturer, product class or
// device instance). It is a thin view on the registry: apart from the context ID and what is
// parsed from it, every property is read from or written to the context's key when it is asked
// for. It owns the context's strings, knows its manager through a ManagerLink (no manager when
// created on its own, or once the manager is gone), and listens for the change broadcast
// through a hidden window.
//
// While the status word's stale flag is set, every operation that checks it answers
// kStaleResult; ContextManager and the status methods still answer.
#pragma once

#include <span>
#include <string>

#include "descriptions/framework/base_object.h"
#include "descriptions/framework/error_info_support.h"
#include "descriptions/framework/named_object_impl.h"
#include "descriptions/framework/obj_status_impl.h"
#include "descriptions/manager_link.h"
#include "platform/messaging/messaging.h"
#include "platform/messaging/unique_window.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

class CQXKVOCtxDesc : public object::ObjectRoot,
                      public WindowHandler,
                      public CQXKVOBaseObject,
                      public IQXKVOPropStorage,
                      public IQXKVONamedObjectImpl<CQXKVOCtxDesc>,
                      public IQXKVOObjStatusImpl<CQXKVOCtxDesc>,
                      public ErrorInfoSupport<DIQXKVOCtxDesc>,
                      public object::DispatchImpl<DIQXKVOCtxDesc> {
 public:
  static constexpr LONG kNameResourceID = 1005;

  static std::span<const object::InterfaceEntry> InterfaceMap();

  [[nodiscard]] HRESULT FinalConstruct();
  void FinalRelease();

  // Identity.
  HRESULT get_ContextID(BSTR* pbstrContextID) override;
  // A different ID re-derives the parts, the path kind, the data-file value name and the
  // plug-in class ID; the same ID (compared exactly) changes nothing.
  HRESULT put_ContextID(BSTR bstrContextID) override;
  HRESULT get_Manufacturer(BSTR* pbstrManufacturer) override;
  HRESULT get_ProductClass(BSTR* pbstrProductClass) override;
  HRESULT get_InstanceID(BSTR* pbstrInstanceID) override;

  // Registry-backed properties (ctx_desc_properties.cc). String gets leave the output as the
  // caller passed it when there is no value; number gets fail with E_FAIL.
  HRESULT get_InstallIndex(LONG* plInstallIndex) override;
  HRESULT put_InstallIndex(LONG lInstallIndex) override;
  HRESULT get_OSDeviceString(BSTR* pbstrOSDeviceString) override;
  HRESULT put_OSDeviceString(BSTR bstrOSDeviceString) override;
  HRESULT get_BaselineDataFileName(BSTR* pbstrBaselineDataFileName) override;
  HRESULT put_BaselineDataFileName(BSTR bstrBaselineDataFileName) override;
  HRESULT get_DataFileName(BSTR* pbstrDataFileName) override;
  HRESULT put_DataFileName(BSTR bstrDataFileName) override;
  HRESULT get_ConnectionType(QXKVO_ConnectionTypeEnum* peConnectionType) override;
  HRESULT put_ConnectionType(QXKVO_ConnectionTypeEnum eConnectionType) override;
  HRESULT get_ServiceID(BSTR* pbstrServiceID) override;
  HRESULT put_ServiceID(BSTR bstrServiceID) override;
  HRESULT get_SerialNumber(BSTR* pbstrSerialNumber) override;
  HRESULT put_SerialNumber(BSTR bstrSerialNumber) override;
  HRESULT get_Derivative(BSTR* pbstrDerivative) override;
  HRESULT put_Derivative(BSTR bstrDerivative) override;
  HRESULT get_AvailableFunctions(LONG* plAvailableFunctions) override;
  HRESULT put_AvailableFunctions(LONG lAvailableFunctions) override;
  HRESULT get_IsAutoStarted(LONG* pbIsAutoStarted) override;
  HRESULT put_IsAutoStarted(LONG bIsAutoStarted) override;
  HRESULT GetFunctionData(BSTR bstrFunctionName, BSTR bstrDataKeyword, BSTR* pbstrData) override;
  HRESULT SetFunctionData(BSTR bstrFunctionName, BSTR bstrDataKeyword, BSTR bstrData) override;

  // Forwarded to the manager; E_FAIL without one.
  HRESULT get_DefaultLocaleID(LONG* plDefaultLocaleID) override;
  HRESULT put_DefaultLocaleID(LONG lDefaultLocaleID) override;

  HRESULT get_ContextStrings(IDispatch** ppdispCtxStrings) override;
  HRESULT put_ContextStrings(IDispatch* pdispCtxStrings) override;
  HRESULT get_ContextManager(IDispatch** ppdispCtxMgr) override;
  HRESULT ExpandString(BSTR bstrSource, BSTR* bstrTarget) override;
  HRESULT GetRegistryPath(QXKVO_RegPathEnum eRegPath, LONG bAddSoftware,
                          BSTR* pbstrRegPath) override;
  // Deletes the context's key with everything below it; the description is stale afterwards.
  HRESULT Delete() override;

  // IQXKVOPropStorage (ctx_desc_state_file.cc): the section "ContextDescription" (with the
  // index) below the prefix holds "Name" and "ContextID", and the strings' collection below it.
  // Loading takes the context ID text as it stands, deriving nothing from it; a section that the
  // file does not hold fails the load with E_FAIL. A stale description does nothing and answers
  // kStaleResult.
  HRESULT IniSave(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override;
  HRESULT IniLoad(BSTR bstrFileName, BSTR bstrSectionPrefix, LONG lIndex) override;

  // The change broadcast: a removal naming this context makes the description stale; the end
  // of a new context naming it drops the plug-in (ctx_desc_broadcast.cc).
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // The context-information plug-in (ctx_desc_plugin.cc). CreateContextInfo creates and
  // initialises it when there is none; E_FAIL without a registered class ID.
  HRESULT CreateContextInfo();
  // The last entry of the interface map: any interface the description lacks, from the plug-in.
  HRESULT QueryContextInfo(REFIID iid, void** object);
  // The plug-in's IDispatch, creating the plug-in first.
  virtual HRESULT GetContextInfo(IDispatch** ppdispContextInfo);

  // Set by the collection that loads the description; never counted.
  void SetManagerLink(SharedManagerLink link) { manager_ = std::move(link); }

  [[nodiscard]] HRESULT RefusalWhenStale() const { return IsStaleObject() ? kStaleResult : S_OK; }

  // IQXKVOObjStatus, with the stale flag watched by the collections' indexes.
  HRESULT SetStatus(LONG fStatus) override;
  HRESULT SetStale(LONG bStale) override;

  // What a collection's index reads (description_index.h). Reading marks the description, so
  // that from then on every change of its ID or status word tells the indexes.
  std::u16string_view ContextIdForIndex() {
    indexed_ = true;
    return context_id_.view();
  }
  bool IsStaleForIndex() {
    indexed_ = true;
    return IsStaleObject();
  }

  // What the tests and the manager look at without going through the interface.
  UINT change_message() const { return change_message_; }
  HWND window() const { return window_.get(); }
  const std::u16string& plugin_clsid() const { return plugin_clsid_; }
  bool has_plugin() const { return static_cast<bool>(plugin_); }

 protected:
  CQXKVOCtxDesc();
  ~CQXKVOCtxDesc() override = default;

 private:
  // The registry-backed property `value_name` in the context's own key.
  [[nodiscard]] HRESULT ReadText(const char16_t* value_name, BSTR* out);
  [[nodiscard]] HRESULT WriteText(const char16_t* value_name, BSTR text);
  [[nodiscard]] HRESULT ReadNumber(const char16_t* value_name, LONG* out);
  [[nodiscard]] HRESULT WriteNumber(const char16_t* value_name, LONG value);
  void DeriveFromContextID();

  object::UniqueBstr context_id_;
  std::u16string manufacturer_;
  std::u16string product_class_;
  std::u16string instance_id_;
  LONG part_count_ = 0;
  QXKVO_RegPathEnum path_kind_ = QXKVO_RegPathUndefined;
  const char16_t* data_file_value_name_ = nullptr;
  std::u16string plugin_clsid_;
  ComPtr<IQXKVOCtxInfoPlugIn> plugin_;
  ComPtr<DIQXKVOCtxStrings> strings_;
  SharedManagerLink manager_;
  UINT change_message_ = 0;
  messaging::UniqueWindow window_;
  bool indexed_ = false;
};

}  // namespace ctxmgr
