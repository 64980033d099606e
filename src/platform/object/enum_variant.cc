#include "platform/object/enum_variant.h"

#include <span>

#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"

namespace ctxmgr::object {
namespace {

class VariantEnumerator : public ObjectRoot, public IEnumVARIANT {
 public:
  static constexpr bool kAggregatable = false;
  VariantEnumerator(IUnknown* owner, const VariantList* list, std::size_t position)
      : owner_(owner), list_(list), position_(position) {}

  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<VariantEnumerator, IEnumVARIANT>()};
    return kMap;
  }

  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (items == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    if (fetched != nullptr) *fetched = 0;
    ULONG copied = 0;
    for (; copied < count && position_ < list_->size(); ++copied, ++position_) {
      VariantInit(&items[copied]);
      const HRESULT hr = VariantCopy(&items[copied], (*list_)[position_].get());
      if (FAILED(hr)) {
        // Nothing is handed out from a failed step: undo the copies and the position.
        for (ULONG i = 0; i < copied; ++i) VariantClear(&items[i]);
        position_ -= copied;
        return hr;
      }
    }
    if (fetched != nullptr) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG count) override {
    const std::size_t size = list_->size();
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

  HRESULT Clone(IEnumVARIANT** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = nullptr;
    return CreateInstance<VariantEnumerator>(nullptr, IEnumVARIANT::kIid, reinterpret_cast<void**>(clone),
                                             owner_.Get(), list_, position_);
  }

 private:
  ComPtr<IUnknown> owner_;
  const VariantList* list_;
  std::size_t position_;
};

}  // namespace

HRESULT CreateVariantEnumerator(IUnknown* owner, const VariantList* list, IEnumVARIANT** enumerator) {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  if (owner == nullptr || list == nullptr) return E_INVALIDARG;
  return CreateInstance<VariantEnumerator>(nullptr, IEnumVARIANT::kIid, reinterpret_cast<void**>(enumerator),
                                           owner, list, std::size_t{0});
}

}  // namespace ctxmgr::object
