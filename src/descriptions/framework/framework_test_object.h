// A description-like object for the framework's tests: named from a resource at FinalConstruct,
// with a status word whose stale flag refuses the naming interface, and the shared answer to the
// error-information query.
#pragma once

#include <span>

#include "descriptions/framework/base_object.h"
#include "descriptions/framework/error_info_support.h"
#include "descriptions/framework/named_object_impl.h"
#include "descriptions/framework/obj_status_impl.h"
#include "platform/object/com_object.h"

namespace ctxmgr::test_support {

class FrameworkTestObject : public object::ObjectRoot,
                            public CQXKVOBaseObject,
                            public IQXKVONamedObjectImpl<FrameworkTestObject>,
                            public IQXKVOObjStatusImpl<FrameworkTestObject>,
                            public ErrorInfoSupport<DIQXKVOCtxDesc> {
 public:
  explicit FrameworkTestObject(LONG name_resource_id) : CQXKVOBaseObject(name_resource_id) {}

  static std::span<const object::InterfaceEntry> InterfaceMap() {
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<FrameworkTestObject, ISupportErrorInfo>(),
        object::InterfaceOf<FrameworkTestObject, IQXKVONamedObject>(),
        object::InterfaceOf<FrameworkTestObject, IQXKVOObjStatus>(),
    };
    return kMap;
  }

  [[nodiscard]] HRESULT FinalConstruct() {
    LoadNameFromResource();
    return S_OK;
  }
  [[nodiscard]] HRESULT RefusalWhenStale() const { return IsStaleObject() ? kStaleResult : S_OK; }
};

// A new object as its three interfaces.
struct FrameworkTestInterfaces {
  ComPtr<IQXKVONamedObject> named;
  ComPtr<IQXKVOObjStatus> status;
  ComPtr<ISupportErrorInfo> errors;
};

inline FrameworkTestInterfaces CreateFrameworkTestObject(LONG name_resource_id) {
  FrameworkTestInterfaces interfaces;
  // A failure leaves `named` empty, which is looked at next.
  (void)object::CreateInstance<FrameworkTestObject>(
      nullptr, IQXKVONamedObject::kIid, reinterpret_cast<void**>(interfaces.named.GetAddressOf()),
      name_resource_id);
  if (interfaces.named) {
    interfaces.named.As(&interfaces.status);
    interfaces.named.As(&interfaces.errors);
  }
  return interfaces;
}

}  // namespace ctxmgr::test_support
