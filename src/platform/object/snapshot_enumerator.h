// SnapshotEnumerator: the enumerators of connection points and of connections. Each works on a
// copy of the items taken when it was created, and keeps the object they came from alive.
//
// Traits supplies: using Item (what the enumerator hands out) and Stored (what it keeps);
// static HRESULT Copy(const Stored&, Item*) (a counted copy) and static void Clear(Item*).
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr::object {

template <class EnumInterface, class Traits>
class SnapshotEnumerator : public ObjectRoot, public EnumInterface {
 public:
  using Item = typename Traits::Item;
  using Stored = typename Traits::Stored;
  static constexpr bool kAggregatable = false;

  SnapshotEnumerator(IUnknown* owner, std::vector<Stored> items, std::size_t position = 0)
      : owner_(owner), items_(std::move(items)), position_(position) {}

  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<SnapshotEnumerator, EnumInterface>()};
    return kMap;
  }

  // A new enumerator over `items`, which holds a reference to `owner`.
  static HRESULT Create(IUnknown* owner, std::vector<Stored> items, EnumInterface** out) {
    if (out == nullptr) return E_POINTER;
    return CreateInstance<SnapshotEnumerator>(nullptr, EnumInterface::kIid, reinterpret_cast<void**>(out),
                                              owner, std::move(items));
  }

  HRESULT Next(ULONG count, Item* items, ULONG* fetched) override {
    if (items == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG copied = 0;
    for (; copied < count && position_ < items_.size(); ++copied, ++position_) {
      const HRESULT hr = Traits::Copy(items_[position_], &items[copied]);
      if (FAILED(hr)) {
        for (ULONG i = 0; i < copied; ++i) Traits::Clear(&items[i]);
        position_ -= copied;
        if (fetched != nullptr) *fetched = 0;
        return hr;
      }
    }
    if (fetched != nullptr) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG count) override {
    if (count > items_.size() - position_) {
      position_ = items_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }

  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT Clone(EnumInterface** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = nullptr;
    std::vector<Stored> copy = items_;
    return CreateInstance<SnapshotEnumerator>(nullptr, EnumInterface::kIid, reinterpret_cast<void**>(clone),
                                              owner_.Get(), std::move(copy), position_);
  }

 private:
  ComPtr<IUnknown> owner_;
  std::vector<Stored> items_;
  std::size_t position_;
};

}  // namespace ctxmgr::object
