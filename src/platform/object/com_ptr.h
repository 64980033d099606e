// ComPtr<T>: the counted reference every owner in the system holds. It adds a reference when it
// copies a pointer in and releases the one it holds when it lets go.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/base/hresult.h"
#include "platform/object/unknown.h"

namespace ctxmgr {

template <class T>
class ComPtr {
 public:
  using InterfaceType = T;

  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as a raw pointer does
  // Adds a reference of its own; the caller keeps theirs.
  ComPtr(T* pointer) noexcept : pointer_(pointer) { AddRefHeld(); }  // NOLINT
  ComPtr(const ComPtr& other) noexcept : pointer_(other.pointer_) { AddRefHeld(); }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) noexcept : pointer_(other.Get()) {  // NOLINT
    AddRefHeld();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(ComPtr<U>&& other) noexcept : pointer_(other.Detach()) {}  // NOLINT
  ~ComPtr() { ReleaseHeld(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* pointer) noexcept {
    ComPtr(pointer).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  T* Get() const noexcept { return pointer_; }
  T* operator->() const noexcept { return pointer_; }
  T& operator*() const noexcept { return *pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }

  // The slot itself, for an out argument into an empty ComPtr; whatever it held is not released.
  T** GetAddressOf() noexcept { return &pointer_; }
  T* const* GetAddressOf() const noexcept { return &pointer_; }
  // Releases what it holds, then hands out the slot.
  T** ReleaseAndGetAddressOf() noexcept {
    ReleaseHeld();
    return &pointer_;
  }

  // Gives up the reference without releasing it.
  T* Detach() noexcept { return std::exchange(pointer_, nullptr); }
  // Takes over a reference the caller owned; releases the one held before.
  void Attach(T* pointer) noexcept {
    if (pointer_ != pointer) ReleaseHeld();
    pointer_ = pointer;
  }
  // Returns the number of references left on the released object (0 when none was held).
  ULONG Reset() noexcept {
    T* held = std::exchange(pointer_, nullptr);
    return held == nullptr ? 0 : held->Release();
  }
  void Swap(ComPtr& other) noexcept { std::swap(pointer_, other.pointer_); }

  // A counted copy for an out argument.
  HRESULT CopyTo(T** out) const noexcept {
    if (out == nullptr) return E_POINTER;
    *out = pointer_;
    if (pointer_ != nullptr) pointer_->AddRef();
    return S_OK;
  }
  HRESULT CopyTo(REFIID iid, void** out) const noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (pointer_ == nullptr) return E_POINTER;
    return pointer_->QueryInterface(iid, out);
  }

  // Asks the held object for U; E_POINTER when nothing is held or `out` is null.
  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    if (out == nullptr) return E_POINTER;
    out->Reset();
    if (pointer_ == nullptr) return E_POINTER;
    return pointer_->QueryInterface(U::kIid, reinterpret_cast<void**>(out->GetAddressOf()));
  }

 private:
  void AddRefHeld() const noexcept {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  void ReleaseHeld() noexcept {
    // Cleared first so that a destructor reached through Release never sees a dangling pointer.
    T* held = std::exchange(pointer_, nullptr);
    if (held != nullptr) held->Release();
  }

  T* pointer_ = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& left, const ComPtr<U>& right) noexcept {
  return left.Get() == right.Get();
}
template <class T>
bool operator==(const ComPtr<T>& left, std::nullptr_t) noexcept {
  return left.Get() == nullptr;
}

}  // namespace ctxmgr
