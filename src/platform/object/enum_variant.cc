/*
 * Fits the shared ItemEnumerator template to VARIANT entries and checks the arguments before
 * creating one.
 */
#include "platform/object/enum_variant.h"

#include "platform/object/internal/item_enumerator.h"

namespace ctxmgr::object {
namespace {

struct VariantTraits {
  using Item = VARIANT;
  using Stored = UniqueVariant;
  // VariantCopy clears its destination first, so the caller's possibly uninitialised storage must
  // become VT_EMPTY beforehand.
  static HRESULT Copy(const UniqueVariant& from, VARIANT* to) {
    VariantInit(to);
    return VariantCopy(to, from.get());
  }
  static void Clear(VARIANT* item) { VariantClear(item); }
};

using VariantEnumerator = ItemEnumerator<IEnumVARIANT, VariantTraits, const VariantList*>;

}  // namespace

HRESULT CreateVariantEnumerator(IUnknown* owner, const VariantList* list,
                                IEnumVARIANT** enumerator) {
  // Checked first, since the null result is written through it.
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  if (owner == nullptr || list == nullptr) return E_INVALIDARG;
  return VariantEnumerator::Create(owner, list, enumerator);
}

}  // namespace ctxmgr::object
