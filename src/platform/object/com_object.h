// The wrappers that make a served class concrete, and its creation.
//
// A class T derives from ObjectRoot and from its interfaces, and lists them in a static
// InterfaceMap() (interface_map.h). It never implements QueryInterface, AddRef or Release:
//   ComObject<T>       a standalone object; it owns the count.
//   ComAggObject<T>    an object created as the inner part of an outer object: it is the inner's
//                      own (non-delegating) unknown and owns the count, while the T inside it
//                      (a ContainedObject<T>) hands every IUnknown call to the outer unknown.
//
// Reference-count lifetime of one object (the count of ComObject, or of ComAggObject):
//
//   new            count 0
//    │
//   FinalConstruct count held at 1, so that the object may hand itself out and take the
//    │             references back without being destroyed; then dropped to 0 without a delete
//    │             (a failure of FinalConstruct ends here: FinalRelease, delete)
//   QueryInterface count 1 for the creator
//    │
//   live           AddRef/Release
//    │
//   last Release   count 0 → set to kReleaseGuard, so that references taken and given back
//    │             during FinalRelease never reach 0 again
//   FinalRelease   must leave the count as it found it (checked in debug builds)
//    │
//   delete
//
// The module lock count (module_lock.h) counts every live object (see CountsModuleLock).
#pragma once

#include <cassert>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/object/com_ptr.h"
#include "platform/object/interface_map.h"
#include "platform/object/module_lock.h"
#include "platform/object/object_root.h"

namespace ctxmgr::object {

inline constexpr ULONG kReleaseGuard = 0x40000000;

// Objects count on the module lock unless their class sets kCountsModuleLock false: class
// objects (the service keeps them registered while it waits for its last object) and the
// runtime's own error records (a record may stay with a thread for good).
template <class T>
constexpr bool CountsModuleLock() {
  if constexpr (requires { T::kCountsModuleLock; }) {
    return T::kCountsModuleLock;
  } else {
    return true;
  }
}

template <class T>
class ComObject final : public T {
 public:
  template <class... Args>
  explicit ComObject(Args&&... args) : T(std::forward<Args>(args)...) {
    ObjectRoot& root = *this;
    void* unused = nullptr;
    root.controlling_ = T::InterfaceMap().front().cast(static_cast<T*>(this), &unused);
    if constexpr (CountsModuleLock<T>()) ModuleLock();
  }
  ~ComObject() override {
    if constexpr (CountsModuleLock<T>()) ModuleUnlock();
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QueryInterfaceMap(static_cast<T*>(this), T::InterfaceMap(), iid, object);
  }
  ULONG AddRef() override { return ++Root().count_; }
  ULONG Release() override {
    const ULONG left = --Root().count_;
    if (left == 0) Destroy();
    return left;
  }

  // Constructs the object and runs FinalConstruct; the object is returned with the count at 0,
  // for the caller to query. Null when FinalConstruct failed (its result in *hr) or there was
  // no memory (E_OUTOFMEMORY).
  template <class... Args>
  static ComObject* Construct(HRESULT* hr, Args&&... args) {
    ComObject* object = nullptr;
    try {
      object = new ComObject(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      // Out of memory in the object or in a member's constructor: nothing escapes the creation.
    }
    if (object == nullptr) {
      *hr = E_OUTOFMEMORY;
      return nullptr;
    }
    object->Root().count_ = 1;
    *hr = object->T::FinalConstruct();
    object->Root().count_ = 0;
    if (FAILED(*hr)) {
      object->Destroy();
      return nullptr;
    }
    return object;
  }

 private:
  ObjectRoot& Root() { return *this; }

  void Destroy() {
    Root().count_ = kReleaseGuard;
    this->T::FinalRelease();
    assert(Root().count_ == kReleaseGuard && "FinalRelease kept or dropped a reference");
    delete this;
  }
};

// The T inside an aggregated object: every IUnknown call goes to the outer unknown.
template <class T>
class ContainedObject final : public T {
 public:
  template <class... Args>
  explicit ContainedObject(IUnknown* outer, Args&&... args) : T(std::forward<Args>(args)...) {
    ObjectRoot& root = *this;
    root.controlling_ = outer;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return this->GetControllingUnknown()->QueryInterface(iid, object);
  }
  ULONG AddRef() override { return this->GetControllingUnknown()->AddRef(); }
  ULONG Release() override { return this->GetControllingUnknown()->Release(); }

  // The inner's own answers, for the non-delegating unknown.
  [[nodiscard]] HRESULT InnerQueryInterface(REFIID iid, void** object) {
    return QueryInterfaceMap(static_cast<T*>(this), T::InterfaceMap(), iid, object);
  }
};

template <class T>
class ComAggObject final : public IUnknown {
 public:
  template <class... Args>
  explicit ComAggObject(IUnknown* outer, Args&&... args)
      : contained_(outer, std::forward<Args>(args)...) {
    if constexpr (CountsModuleLock<T>()) ModuleLock();
  }
  ~ComAggObject() override {
    if constexpr (CountsModuleLock<T>()) ModuleUnlock();
  }

  // IUnknown answers with this non-delegating unknown; every other interface is the inner
  // object's, counted on the outer.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IUnknown::kIid) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return contained_.InnerQueryInterface(iid, object);
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) Destroy();
    return left;
  }

  template <class... Args>
  static ComAggObject* Construct(HRESULT* hr, IUnknown* outer, Args&&... args) {
    ComAggObject* object = nullptr;
    try {
      object = new ComAggObject(outer, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
    }
    if (object == nullptr) {
      *hr = E_OUTOFMEMORY;
      return nullptr;
    }
    object->count_ = 1;
    *hr = object->contained_.T::FinalConstruct();
    object->count_ = 0;
    if (FAILED(*hr)) {
      object->Destroy();
      return nullptr;
    }
    return object;
  }

  T& Inner() { return contained_; }

 private:
  void Destroy() {
    count_ = kReleaseGuard;
    contained_.T::FinalRelease();
    assert(count_ == kReleaseGuard && "FinalRelease kept or dropped a reference");
    delete this;
  }

  ULONG count_ = 0;
  ContainedObject<T> contained_;
};

template <class T>
constexpr bool IsAggregatable() {
  if constexpr (requires { T::kAggregatable; }) {
    return T::kAggregatable;
  } else {
    return true;
  }
}

// The class factory's creation: a new T, standalone or as the inner object of `outer`, asked for
// `iid`. An aggregated object must be asked for IUnknown (CLASS_E_NOAGGREGATION otherwise, and
// for a class that sets kAggregatable false).
template <class T, class... Args>
[[nodiscard]] HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object, Args&&... args) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  HRESULT hr = S_OK;
  IUnknown* created = nullptr;
  if (outer != nullptr) {
    if (!IsAggregatable<T>() || iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
    created = ComAggObject<T>::Construct(&hr, outer, std::forward<Args>(args)...);
  } else {
    ComObject<T>* standalone = ComObject<T>::Construct(&hr, std::forward<Args>(args)...);
    if (standalone != nullptr) created = standalone->GetControllingUnknown();
  }
  if (created == nullptr) return hr;
  // The query takes the first reference; a refused query therefore destroys the object.
  created->AddRef();
  hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

// A new standalone T for the system's own use, as the concrete object with one reference.
template <class T, class... Args>
[[nodiscard]] HRESULT CreateObject(ComPtr<ComObject<T>>* out, Args&&... args) {
  if (out == nullptr) return E_POINTER;
  out->Reset();
  HRESULT hr = S_OK;
  ComObject<T>* object = ComObject<T>::Construct(&hr, std::forward<Args>(args)...);
  if (object == nullptr) return hr;
  *out = object;
  return S_OK;
}

}  // namespace ctxmgr::object
