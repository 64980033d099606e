/*
 * Gives simple, predictable results for a range of argument shapes: indexed and plain properties,
 * texts, paired outputs, an optional VARIANT, a flag, an enum and an interface pointer. Create
 * makes the object, and its other interfaces are found through the map. The properties and Toggle
 * keep state between calls, while Join, Divide and Describe depend on their arguments alone.
 * Interface methods refuse a null output pointer with E_POINTER before they change anything, and
 * texts are handed out as new BSTRs that the caller frees.
 */
#include "platform/object/dispatch_impl_test_widget.h"

#include <algorithm>
#include <limits>
#include <string>

namespace ctxmgr::dispatch_test {
namespace {

// Allocates by explicit length, so null characters inside the text survive. An empty text still
// gives a non-null BSTR, which leaves null to mean a failed allocation.
[[nodiscard]] HRESULT CopyOut(std::u16string_view text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

HRESULT CTestWidget::Create(ITestWidget** widget) {
  return object::CreateInstance<CTestWidget>(nullptr, ITestWidget::kIid,
                                             reinterpret_cast<void**>(widget));
}

std::span<const object::InterfaceEntry> CTestWidget::InterfaceMap() {
  // Static storage keeps the returned span valid after the call.
  static constexpr object::InterfaceEntry kMap[] = {
      object::InterfaceOf<CTestWidget, ITestWidget>(),
      object::InterfaceOf<CTestWidget, IDispatch, ITestWidget>(),
      object::InterfaceOf<CTestWidget, ITestHidden>(),
  };
  return kMap;
}

HRESULT CTestWidget::get_Item(LONG lIndex, VARIANT* pVariant) {
  if (pVariant == nullptr) return E_POINTER;
  // Items count from 1: index 7 gives "item7", while 0 and negative indexes are refused.
  if (lIndex <= 0) return E_INVALIDARG;
  std::u16string text = u"item";
  for (char c : std::to_string(lIndex)) text += static_cast<char16_t>(c);
  pVariant->vt = VT_BSTR;
  return CopyOut(text, &pVariant->bstrVal);
}

HRESULT CTestWidget::get_Name(BSTR* pbstrName) {
  if (pbstrName == nullptr) return E_POINTER;
  return CopyOut(object::BstrView(name_.get()), pbstrName);
}

HRESULT CTestWidget::put_Name(BSTR bstrName) {
  name_ = object::UniqueBstr::From(object::BstrView(bstrName));
  return S_OK;
}

HRESULT CTestWidget::get_Count(LONG* plCount) {
  if (plCount == nullptr) return E_POINTER;
  *plCount = count_;
  return S_OK;
}

HRESULT CTestWidget::put_Count(LONG lCount) {
  count_ = lCount;
  return S_OK;
}

// Shaped like BuildContextID: two texts in, one newly allocated text out.
HRESULT CTestWidget::Join(BSTR bstrFirst, BSTR bstrSecond, BSTR* pbstrJoined) {
  if (pbstrJoined == nullptr) return E_POINTER;
  const std::u16string_view first = object::BstrView(bstrFirst);
  const std::u16string_view second = object::BstrView(bstrSecond);
  // The 2 counts the two '#' marks: "ab" and "cde" need 7 units for "#ab#cde".
  const UINT length = static_cast<UINT>(first.size() + second.size() + 2);
  // A null source reserves the characters without filling them, so the writes below must cover
  // exactly `length` units.
  BSTR joined = SysAllocStringLen(nullptr, length);
  if (joined == nullptr) return E_OUTOFMEMORY;
  OLECHAR* p = joined;
  *p++ = u'#';
  p = std::copy(first.begin(), first.end(), p);
  *p++ = u'#';
  std::copy(second.begin(), second.end(), p);
  *pbstrJoined = joined;
  return S_OK;
}

HRESULT CTestWidget::Divide(LONG lDividend, LONG lDivisor, LONG* plRemainder, LONG* plQuotient) {
  if (plRemainder == nullptr || plQuotient == nullptr) return E_POINTER;
  // Besides zero, the smallest LONG divided by -1 is refused, because its quotient is one more
  // than the largest LONG. Otherwise division truncates toward zero: -7 by 2 gives quotient -3 and
  // remainder -1.
  if (lDivisor == 0 || (lDividend == std::numeric_limits<LONG>::min() && lDivisor == -1))
    return E_INVALIDARG;
  *plRemainder = lDividend % lDivisor;
  *plQuotient = lDividend / lDivisor;
  return S_OK;
}

HRESULT CTestWidget::Describe(BSTR bstrText, const VARIANT& varExtra, BSTR bstrSuffix,
                              BSTR* pbstrDescription) {
  if (pbstrDescription == nullptr) return E_POINTER;
  std::u16string text(object::BstrView(bstrText));
  text += u'|';
  // Automation passes an omitted optional argument as VT_ERROR holding this code; a VT_ERROR with
  // another code falls through to the "vt" form.
  if (varExtra.vt == VT_ERROR && varExtra.scode == DISP_E_PARAMNOTFOUND) {
    text += u"missing";
  } else if (varExtra.vt == VT_BSTR) {
    text += object::BstrView(varExtra.bstrVal);
  } else {
    text += u"vt";
    for (char c : std::to_string(varExtra.vt)) text += static_cast<char16_t>(c);
  }
  text += u'|';
  // The brackets keep an empty suffix, "[]", apart from a null one, "absent". Text "a", a VT_I4
  // extra and suffix "b" give "a|vt3|[b]".
  if (bstrSuffix == nullptr) {
    text += u"absent";
  } else {
    text += u'[';
    text += object::BstrView(bstrSuffix);
    text += u']';
  }
  return CopyOut(text, pbstrDescription);
}

HRESULT CTestWidget::Toggle(VARIANT_BOOL bOn, VARIANT_BOOL* pbWasOn) {
  if (pbWasOn == nullptr) return E_POINTER;
  *pbWasOn = on_;
  // VARIANT_TRUE is -1, so a nonzero input such as 1 is normalised and on_ holds just the two
  // standard values.
  on_ = bOn != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTestWidget::get_Color(TestColorEnum* peColor) {
  if (peColor == nullptr) return E_POINTER;
  *peColor = color_;
  return S_OK;
}

HRESULT CTestWidget::put_Color(TestColorEnum eColor) {
  // An enum parameter can carry other integers, so they are refused here and the stored colour
  // stays as it was.
  if (eColor != TestColorRed && eColor != TestColorBlue) return E_INVALIDARG;
  color_ = eColor;
  return S_OK;
}

HRESULT CTestWidget::get_Partner(IDispatch** ppdispPartner) {
  if (ppdispPartner == nullptr) return E_POINTER;
  *ppdispPartner = nullptr;
  // With no partner set, the caller gets E_FAIL and a null output.
  if (!partner_) return E_FAIL;
  return partner_.CopyTo(ppdispPartner);
}

HRESULT CTestWidget::put_Partner(IDispatch* pdispPartner) {
  partner_ = pdispPartner;
  return S_OK;
}

// Clears the name and count only; the toggle, colour and partner keep their values.
HRESULT CTestWidget::Reset() {
  name_.reset();
  count_ = 0;
  return S_OK;
}

HRESULT CTestWidget::GetSecret(LONG* plSecret) {
  if (plSecret == nullptr) return E_POINTER;
  *plSecret = 42;
  return S_OK;
}

}  // namespace ctxmgr::dispatch_test
