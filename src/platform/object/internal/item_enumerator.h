// ItemEnumerator: the enumerators of the object runtime (IEnumVARIANT, IEnumConnections,
// IEnumConnectionPoints). Each keeps the object its items belong to alive, and walks either a
// snapshot of the items taken when it was created (Items = std::vector<Stored>) or the owner's
// live list (Items = const std::vector<Stored>*), which it reads afresh at every step so that
// entries added or removed meanwhile are seen and no released storage is read.
//
// Traits supplies: using Item (what the enumerator hands out) and Stored (what the list keeps);
// static HRESULT Copy(const Stored&, Item*) (a counted copy into an unset Item) and
// static void Clear(Item*).
#pragma once

#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr::object {

template <class EnumInterface, class Traits, class Items>
class ItemEnumerator : public ObjectRoot, public EnumInterface {
 public:
  using Item = typename Traits::Item;
  using Stored = typename Traits::Stored;
  static constexpr bool kAggregatable = false;

  ItemEnumerator(IUnknown* owner, Items items, std::size_t position = 0)
      : owner_(owner), items_(std::move(items)), position_(position) {}

  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<ItemEnumerator, EnumInterface>()};
    return kMap;
  }

  // A new enumerator over `items`, holding a reference to `owner`.
  static HRESULT Create(IUnknown* owner, Items items, EnumInterface** out,
                        std::size_t position = 0) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return CreateInstance<ItemEnumerator>(nullptr, EnumInterface::kIid,
                                          reinterpret_cast<void**>(out), owner, std::move(items),
                                          position);
  }

  HRESULT Next(ULONG count, Item* items, ULONG* fetched) override {
    if (items == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    if (fetched != nullptr) *fetched = 0;
    ULONG copied = 0;
    for (; copied < count && position_ < List().size(); ++copied, ++position_) {
      const HRESULT hr = Traits::Copy(List()[position_], &items[copied]);
      if (FAILED(hr)) {
        // Nothing is handed out from a failed step: undo the copies and the position.
        for (ULONG i = 0; i < copied; ++i) Traits::Clear(&items[i]);
        position_ -= copied;
        return hr;
      }
    }
    if (fetched != nullptr) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG count) override {
    const std::size_t size = List().size();
    const std::size_t left = position_ < size ? size - position_ : 0;
    if (count > left) {
      position_ = size;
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
    Items copy = items_;
    return Create(owner_.Get(), std::move(copy), clone, position_);
  }

 private:
  const std::vector<Stored>& List() const {
    if constexpr (std::is_pointer_v<Items>) {
      return *items_;
    } else {
      return items_;
    }
  }

  ComPtr<IUnknown> owner_;
  Items items_;
  std::size_t position_;
};

}  // namespace ctxmgr::object
