// A plain counted object for the object runtime's own tests: it answers IUnknown and IDispatch,
// counts its references and records its destruction, so tests can see leaks and early frees.
#pragma once

#include "platform/object/dispatch.h"

namespace ctxmgr::object::test_support {

class CountedTestObject final : public IDispatch {
 public:
  // `destroyed` is set when the object goes away; `default_value` is what a DISPID_VALUE get
  // answers.
  explicit CountedTestObject(bool* destroyed, LONG default_value = 0)
      : destroyed_(destroyed), default_value_(default_value) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IUnknown::kIid || iid == IDispatch::kIid) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (member != DISPID_VALUE || flags != DISPATCH_PROPERTYGET) return DISP_E_MEMBERNOTFOUND;
    if (result == nullptr) return E_POINTER;
    result->vt = VT_I4;
    result->lVal = default_value_;
    return S_OK;
  }

  ULONG count() const { return count_; }

 private:
  ~CountedTestObject() override { *destroyed_ = true; }

  bool* destroyed_;
  LONG default_value_;
  ULONG count_ = 1;
};

}  // namespace ctxmgr::object::test_support
