/*
 * Turns a stored context ID into the drive or share path where that context's storage is reached.
 * Putting the ID only remembers it; the work happens when the prefix is read, in FindDrivePrefix,
 * which asks a manager for the context's description, reads two stored values from it and hands
 * them with source_ to the drive search. The ID must therefore be put first, or the read fails
 * with E_FAIL. Each property member opens a MapperScope and leaves its outcome in scope.result
 * before returning it.
 */
#include "drives/drive_mapper.h"

#include "drives/drive_discovery.h"
#include "foundation/call_scope.h"
#include "foundation/call_scope_names.h"
#include "platform/devices/system_device_source.h"
#include "platform/object/bstr.h"
#include "platform/object/class_factory.h"
#include "platform/object/com_ptr.h"
#include "platform/object/guard_memory.h"

namespace ctxmgr {
namespace {

using object::UniqueBstr;

// The call scope of every member: the mapper's class and dispatch interface, a bare name.
class MapperScope : public CAPITrace {
 public:
  explicit MapperScope(const char* name)
      : CAPITrace(name, CLSID_QXKVODriveMapper, IID_DIQXKVODriveMapper) {}
};

// The copy is made in a local first, so *out is written only on success and an allocation failure
// leaves the caller's value alone. On success the caller owns the string.
[[nodiscard]] HRESULT CopyOut(std::u16string_view text, BSTR* out) {
  UniqueBstr copy = UniqueBstr::From(text);
  if (copy.is_null()) return E_OUTOFMEMORY;
  *out = copy.release();
  return S_OK;
}

// A value that cannot be read counts as empty.
std::u16string FunctionData(DIQXKVOCtxDesc* description, const char16_t* keyword) {
  UniqueBstr function = UniqueBstr::From(u"Storage");
  UniqueBstr key = UniqueBstr::From(keyword);
  UniqueBstr data;
  // Running out of memory for either name also gives an empty text, so callers cannot tell it from
  // a value that is not stored.
  if (function.is_null() || key.is_null()) return {};
  if (FAILED(description->GetFunctionData(function.get(), key.get(), data.put()))) return {};
  // Copied out because `data` frees its string when the function returns.
  return std::u16string(data.view());
}

}  // namespace

CQXKVODriveMapper::CQXKVODriveMapper() : source_(&devices::SystemDevices()) {}

std::span<const object::InterfaceEntry> CQXKVODriveMapper::InterfaceMap() {
  using Self = CQXKVODriveMapper;
  using Dispatch = object::DispatchImpl<DIQXKVODriveMapper>;
  // The order matters: the first entry serves as the object's identity. The table is static
  // because the returned span only points at it.
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<Self, DIQXKVODriveMapper, Dispatch>(),
      object::InterfaceOf<Self, IDispatch, Dispatch>(),
      object::InterfaceOf<Self, ISupportErrorInfo>(),
      object::InterfaceOf<Self, IConnectionPointContainer, object::ConnectionPointContainerImpl>(),
  };
  return kMap;
}

HRESULT CQXKVODriveMapper::FinalConstruct() {
  MapperScope scope(scope_names::kDriveMapperFinalConstruct);
  return scope.result;
}

void CQXKVODriveMapper::SetDeviceSource(const devices::DeviceSource* source) {
  // Null returns to the machine's own devices. With the constructor's default this keeps source_
  // non-null, and FindDrivePrefix dereferences it unchecked.
  source_ = source != nullptr ? source : &devices::SystemDevices();
}

HRESULT CQXKVODriveMapper::get_ContextID(BSTR* pbstrContextID) {
  MapperScope scope(scope_names::kDriveMapperGetContextID);
  scope.result = pbstrContextID == nullptr ? E_POINTER : CopyOut(context_id_, pbstrContextID);
  return scope.result;
}

HRESULT CQXKVODriveMapper::put_ContextID(BSTR bstrContextID) {
  MapperScope scope(scope_names::kDriveMapperPutContextID);
  scope.result = object::GuardMemory([&] {
    // Copies the text, so the caller may free its string afterwards. A null BSTR reads as empty
    // and clears the ID.
    context_id_.assign(object::BstrView(bstrContextID));
    return S_OK;
  });
  return scope.result;
}

HRESULT CQXKVODriveMapper::get_DrivePrefix(BSTR* pbstrDrivePrefix) {
  MapperScope scope(scope_names::kDriveMapperGetDrivePrefix);
  scope.result = pbstrDrivePrefix == nullptr ? E_POINTER : FindDrivePrefix(pbstrDrivePrefix);
  return scope.result;
}

HRESULT CQXKVODriveMapper::put_DrivePrefix(BSTR) {
  MapperScope scope(scope_names::kDriveMapperPutDrivePrefix);
  scope.result = E_NOTIMPL;
  return scope.result;
}

HRESULT CQXKVODriveMapper::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == IID_DIQXKVODriveMapper ? S_OK : S_FALSE;
}

// A fresh manager per request, so the answer reflects the registry and the devices as they are
// now; it is released as soon as it has handed out the description.
HRESULT CQXKVODriveMapper::FindDrivePrefix(BSTR* output) const {
  // A failure hands out no string.
  *output = nullptr;
  return object::GuardMemory([&]() -> HRESULT {
    ComPtr<DIQXKVOCtxMgr> manager;
    // Created before the ID is checked, so a creation failure is reported even when the context ID
    // is empty.
    HRESULT hr = CoCreateInstance(CLSID_QXKVOCtxMgr, nullptr, CLSCTX_ALL, IID_DIQXKVOCtxMgr,
                                  reinterpret_cast<void**>(manager.GetAddressOf()));
    if (FAILED(hr)) return hr;
    if (context_id_.empty()) return E_FAIL;
    UniqueBstr context_id = UniqueBstr::From(context_id_);
    if (context_id.is_null()) return E_OUTOFMEMORY;
    ComPtr<IDispatch> found;
    hr = manager->GetContextDescription(context_id.get(), found.GetAddressOf());
    if (FAILED(hr)) return hr;
    ComPtr<DIQXKVOCtxDesc> description;
    // The manager hands out a plain IDispatch; an object that is no context description ends here.
    if (FAILED(found.As(&description))) return E_NOINTERFACE;
    manager.Reset();

    const std::u16string device_instance_id = FunctionData(description.Get(), u"DeviceInstanceId");
    const std::u16string unc_path = FunctionData(description.Get(), u"UNCPath");
    UniqueBstr prefix;
    // Both values are passed, but a non-empty device ID is searched alone, so the share may still
    // be unexamined when the result is empty.
    hr = drives::FindStorageDrive(*source_, device_instance_id, unc_path, prefix.put());
    if (FAILED(hr)) return hr;
    // A search that finds nothing succeeds with empty text, so the length decides. For an absent
    // device stored with \\nas\fallback, the answer is \\nas\fallback itself.
    if (prefix.size() == 0 && !unc_path.empty()) {
      prefix = UniqueBstr::From(unc_path);
      if (prefix.is_null()) return E_OUTOFMEMORY;
    }
    *output = prefix.release();
    // With neither a drive nor a UNC path this is still a success, and the output is an empty
    // string rather than null.
    return hr;
  });
}

}  // namespace ctxmgr
