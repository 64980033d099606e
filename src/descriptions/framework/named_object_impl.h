// IQXKVONamedObjectImpl: IQXKVONamedObject served from the object's CQXKVOBaseObject name. A class
// that refuses its operations while stale gives itself `HRESULT RefusalWhenStale()` (S_OK when
// usable), and both methods answer with its refusal first.
#pragma once

#include "descriptions/framework/base_object.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr {

template <class T>
class IQXKVONamedObjectImpl : public IQXKVONamedObject {
 public:
  HRESULT GetName(BSTR* pbstrName) override {
    const HRESULT refusal = Refusal();
    if (FAILED(refusal)) return refusal;
    return Self()->GetObjectName(pbstrName);
  }
  HRESULT SetName(BSTR bstrName) override {
    const HRESULT refusal = Refusal();
    if (FAILED(refusal)) return refusal;
    return Self()->SetObjectName(bstrName);
  }

 private:
  T* Self() { return static_cast<T*>(this); }
  [[nodiscard]] HRESULT Refusal() {
    if constexpr (requires(T & object) { object.RefusalWhenStale(); }) {
      return Self()->RefusalWhenStale();
    } else {
      return S_OK;
    }
  }
};

}  // namespace ctxmgr
