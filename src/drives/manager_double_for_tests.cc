/*
 * Puts a fake context manager class behind the real class ID. Constructing a ManagerDouble
 * publishes it through the file-wide pointer `current` and registers a class factory; a client
 * that creates the class then gets a ManagerObject. That object looks the requested ID up in the
 * double's `contexts` and hands back a DescriptionDouble loaded with the matching StorageData,
 * which later answers GetFunctionData. Both object types reach the test's settings and counters
 * through `current`, so the double must outlive every object a client obtained from it.
 */
#include "drives/manager_double_for_tests.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "platform/base/hresult.h"
#include "platform/object/bstr.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/object/dispatch_impl.h"
#include "platform/object/interface_map.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::drives::testing {
namespace {

// The live double, null outside its lifetime. The objects below dereference it unchecked, a
// manager even while it is being released.
ManagerDouble* current = nullptr;

// On S_OK the caller owns the string: release() gives up the wrapper's hold, so nothing here frees
// it. A null string after the copy is reported as lack of memory.
HRESULT CopyOut(std::u16string_view text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = object::UniqueBstr::From(text).release();
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Holds its own StorageData, so it still answers after the manager that made it is gone.
class DescriptionDouble : public object::ObjectRoot, public object::DispatchImpl<DIQXKVOCtxDesc> {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap() {
    using Dispatch = object::DispatchImpl<DIQXKVOCtxDesc>;
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<DescriptionDouble, DIQXKVOCtxDesc, Dispatch>(),
        object::InterfaceOf<DescriptionDouble, IDispatch, Dispatch>(),
    };
    return kMap;
  }
  void SetData(StorageData data) { data_ = std::move(data); }

  // The count is recorded before any argument is checked, so a refused read updates it too. With
  // one manager made, 0 means it was released before the read and 1 means it was still held.
  HRESULT GetFunctionData(BSTR function, BSTR keyword, BSTR* data) override {
    current->managers_alive_at_read = current->managers_alive;
    if (object::BstrView(function) != u"Storage") return E_INVALIDARG;
    const std::u16string_view key = object::BstrView(keyword);
    // Keys match exactly, case included. The nullopt arm makes the whole expression a temporary
    // copy, which the reference keeps alive to the end of the function.
    const auto& value = key == u"DeviceInstanceId" ? data_.device_instance_id
                        : key == u"UNCPath"        ? data_.unc_path
                                                   : std::nullopt;
    // An unknown key and a value the test left unset both end here. A value set to an empty string
    // is present and succeeds.
    if (!value) return E_FAIL;
    return CopyOut(*value, data);
  }

  // These members leave their output arguments unwritten; a caller has only the result to go by.
  HRESULT get_ContextID(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ContextID(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Manufacturer(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_ProductClass(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_InstanceID(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_InstallIndex(LONG*) override { return E_NOTIMPL; }
  HRESULT put_InstallIndex(LONG) override { return E_NOTIMPL; }
  HRESULT get_OSDeviceString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_OSDeviceString(BSTR) override { return E_NOTIMPL; }
  HRESULT get_BaselineDataFileName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BaselineDataFileName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataFileName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_DataFileName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ConnectionType(QXKVO_ConnectionTypeEnum*) override { return E_NOTIMPL; }
  HRESULT put_ConnectionType(QXKVO_ConnectionTypeEnum) override { return E_NOTIMPL; }
  HRESULT get_ServiceID(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ServiceID(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SerialNumber(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SerialNumber(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Derivative(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Derivative(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DefaultLocaleID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_DefaultLocaleID(LONG) override { return E_NOTIMPL; }
  HRESULT get_AvailableFunctions(LONG*) override { return E_NOTIMPL; }
  HRESULT put_AvailableFunctions(LONG) override { return E_NOTIMPL; }
  HRESULT get_IsAutoStarted(LONG*) override { return E_NOTIMPL; }
  HRESULT put_IsAutoStarted(LONG) override { return E_NOTIMPL; }
  HRESULT get_ContextStrings(IDispatch**) override { return E_NOTIMPL; }
  HRESULT put_ContextStrings(IDispatch*) override { return E_NOTIMPL; }
  HRESULT get_ContextManager(IDispatch**) override { return E_NOTIMPL; }
  HRESULT ExpandString(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetRegistryPath(QXKVO_RegPathEnum, LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT SetFunctionData(BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }

 protected:
  DescriptionDouble() = default;
  ~DescriptionDouble() override = default;

 private:
  StorageData data_;
};

class ManagerObject : public object::ObjectRoot, public object::DispatchImpl<DIQXKVOCtxMgr> {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap() {
    using Dispatch = object::DispatchImpl<DIQXKVOCtxMgr>;
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<ManagerObject, DIQXKVOCtxMgr, Dispatch>(),
        object::InterfaceOf<ManagerObject, IDispatch, Dispatch>(),
    };
    return kMap;
  }
  // Paired with FinalRelease: two requests that each release their manager leave
  // `managers_created` at 2 and `managers_alive` at 0.
  HRESULT FinalConstruct() {
    ++current->managers_created;
    ++current->managers_alive;
    return S_OK;
  }
  void FinalRelease() { --current->managers_alive; }

  // The output is cleared first, so an unknown ID leaves null there. On success the caller owns
  // one reference.
  HRESULT GetContextDescription(BSTR id, IDispatch** description) override {
    if (description == nullptr) return E_POINTER;
    *description = nullptr;
    const std::u16string key(object::BstrView(id));
    // Tested before `contexts`, so it wins when an ID is in both; left empty, it matches nothing.
    // The reference handed out is to the manager, which therefore stays counted as alive until the
    // caller drops it.
    if (!current->not_a_description.empty() && key == current->not_a_description) {
      // Itself: a dispatch object, but no description.
      return QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(description));
    }
    const auto found = current->contexts.find(key);
    if (found == current->contexts.end()) return ManagerDouble::kUnknownContext;
    ComPtr<object::ComObject<DescriptionDouble>> created;
    const HRESULT hr = object::CreateObject<DescriptionDouble>(&created);
    if (FAILED(hr)) return hr;
    // Stores a copy, so later changes to `contexts` don't reach descriptions already handed out.
    created->SetData(found->second);
    return created->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(description));
  }

  HRESULT get_ManufacturerName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ManufacturerName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_PCFriendlyName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_PCFriendlyName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DefaultLocaleID(LONG*) override { return E_NOTIMPL; }
  HRESULT put_DefaultLocaleID(LONG) override { return E_NOTIMPL; }
  HRESULT get_ContextDescriptions(IDispatch**) override { return E_NOTIMPL; }
  HRESULT BuildContextID(BSTR, BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT BeginNewContext(BSTR, BSTR, BSTR, IDispatch**) override { return E_NOTIMPL; }
  HRESULT RemoveContext(BSTR) override { return E_NOTIMPL; }
  HRESULT GetNextInstallIndex(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT ExpandString(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetRegistryPath(BSTR, QXKVO_RegPathEnum, LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDeviceInstances(BSTR, IDispatch**) override { return E_NOTIMPL; }
  HRESULT GetProductClasses(IDispatch**) override { return E_NOTIMPL; }
  HRESULT EndNewContext(IDispatch*) override { return E_NOTIMPL; }

 protected:
  ManagerObject() = default;
  ~ManagerObject() override = default;
};

}  // namespace

ManagerDouble::ManagerDouble() {
  assert(current == nullptr && "one manager double at a time");
  // Set before registration, since a manager created through the factory uses it at once in
  // FinalConstruct.
  current = this;
  ComPtr<IClassFactory> factory;
  HRESULT hr =
      object::CreateClassFactory(&object::CreateInstance<ManagerObject>, factory.GetAddressOf());
  if (SUCCEEDED(hr)) {
    // Multiple use lets one registration serve repeated creations, each yielding a new manager.
    hr = CoRegisterClassObject(CLSID_QXKVOCtxMgr, factory.Get(), CLSCTX_LOCAL_SERVER,
                               REGCLS_MULTIPLEUSE, &cookie_);
  }
  // A constructor has no result to return, so failure ends the process before a test can run
  // without its manager.
  if (FAILED(hr)) {
    std::fprintf(stderr, "the manager double could not be registered: 0x%08X\n",
                 static_cast<unsigned>(hr));
    std::abort();
  }
}

ManagerDouble::~ManagerDouble() {
  // Revoked before the pointer is cleared, so no new manager can be requested through this
  // registration while `current` is null.
  CoRevokeClassObject(cookie_);
  current = nullptr;
}

}  // namespace ctxmgr::drives::testing
