/*
 * Manages what a VARIANT owns and converts it between types. VariantChangeType takes a borrowed
 * view of the source through Dereference, lets Convert build a separate result that owns its
 * string or reference, and only then clears and overwrites the destination. That order keeps the
 * destination intact on failure and lets it be the source. Convert picks a helper by target type;
 * the integer types share one 64-bit path with a range check at the end. UniqueVariant wraps the
 * same functions so that a value is released once.
 */
#include "platform/object/variant.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/object/dispatch.h"
#include "platform/text/ascii_case.h"

namespace ctxmgr {
namespace {

using text::EqualsIgnoringAsciiCase;

// The types allowed both as a plain value and behind VT_BYREF. EMPTY, NULL and VARIANT are left to
// IsValidType, because each is allowed in one form only.
bool IsValueType(VARTYPE base) {
  switch (base) {
    case VT_I2:
    case VT_I4:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// Any bit outside VT_BYREF and the type mask is refused, so 0x2003 fails on 0x2000. 0x4003 (a
// reference to VT_I4) and 0x400C (a reference to a VARIANT) pass, while a plain 0x000C and a bare
// 0x4000 do not.
bool IsValidType(VARTYPE type) {
  if ((type & ~(VT_BYREF | VT_TYPEMASK)) != 0) return false;
  const VARTYPE base = type & VT_TYPEMASK;
  if ((type & VT_BYREF) != 0) return IsValueType(base) || base == VT_VARIANT;
  return IsValueType(base) || base == VT_EMPTY || base == VT_NULL;
}

// Returns a borrowed pointer. The whole tag is compared, so a by-reference variant gives null and
// what it points at is never counted or released through it.
IUnknown* InterfaceOf(const VARIANT& variant) {
  if (variant.vt == VT_UNKNOWN) return variant.punkVal;
  if (variant.vt == VT_DISPATCH) return variant.pdispVal;
  return nullptr;
}

// A non-owning view of the value a by-reference variant points at.
[[nodiscard]] HRESULT Dereference(const VARIANT& source, VARIANT* view, int depth = 0) {
  if ((source.vt & VT_BYREF) == 0) {
    *view = source;
    return S_OK;
  }
  // Each step into an inner VARIANT adds one to the depth. References at depth 0 and 1 are
  // followed and one at depth 2 is refused, so a variant that points at itself ends in an error
  // instead of endless recursion.
  if (source.byref == nullptr || depth > 1) return E_INVALIDARG;
  VariantInit(view);
  // Masking drops VT_BYREF: 0x4003 becomes 3, VT_I4. The cases below copy strings and interface
  // pointers without taking ownership, so the view must not be cleared.
  view->vt = source.vt & VT_TYPEMASK;
  switch (view->vt) {
    case VT_I2:
      view->iVal = *source.piVal;
      break;
    case VT_I4:
      view->lVal = *source.plVal;
      break;
    case VT_UI4:
      view->ulVal = *source.pulVal;
      break;
    case VT_INT:
      view->intVal = *source.pintVal;
      break;
    case VT_UINT:
      view->uintVal = *source.puintVal;
      break;
    case VT_BOOL:
      view->boolVal = *source.pboolVal;
      break;
    case VT_ERROR:
      view->scode = *source.pscode;
      break;
    case VT_BSTR:
      view->bstrVal = *source.pbstrVal;
      break;
    case VT_UNKNOWN:
      view->punkVal = *source.ppunkVal;
      break;
    case VT_DISPATCH:
      view->pdispVal = *source.ppdispVal;
      break;
    case VT_VARIANT:
      return Dereference(*source.pvarVal, view, depth + 1);
    default:
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// Space and tab only; a line break makes the text no number.
bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// `nonzero` describes the number before rounding: "0.4" has `rounded` 0 but `nonzero` true, so it
// converts to integer 0 and to VARIANT_TRUE.
struct ParsedNumber {
  std::int64_t rounded = 0;  // valid unless `overflow`
  bool nonzero = false;
  bool overflow = false;
};

// Blanks, sign, digits, an optional fraction rounded half to even. False when the text is not
// such a number.
bool ParseNumber(std::u16string_view text, ParsedNumber* number) {
  text = Trim(text);
  bool negative = false;
  // One sign at most, directly before the number: "- 5" fails because the digit loop stops at the
  // blank.
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  // Past this bound every target type overflows, so the digits need not be kept.
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  bool any_digit = false;
  bool overflow = false;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    any_digit = true;
    // The magnitude is at most 2^40 before this step, so ten times that plus a digit stays far
    // inside 64 bits. Once capped, a further digit exceeds the cap again and is capped again.
    magnitude = magnitude * 10 + (text[at] - u'0');
    if (magnitude > kCap) {
      overflow = true;
      magnitude = kCap;
    }
  }
  int first_fraction = 0;
  bool rest_nonzero = false;
  if (at < text.size() && text[at] == u'.') {
    ++at;
    for (std::size_t i = 0; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++i) {
      any_digit = true;
      // Rounding needs just the first fraction digit and whether a later one is nonzero, so a
      // fraction of any length is handled without being stored.
      if (i == 0) {
        first_fraction = text[at] - u'0';
      } else if (text[at] != u'0') {
        rest_nonzero = true;
      }
    }
  }
  // "5." and ".5" are accepted, a lone "." has no digit, and "1e3" leaves characters unread.
  if (!any_digit || at != text.size()) return false;
  number->nonzero = magnitude != 0 || first_fraction != 0 || rest_nonzero;
  // Works on the magnitude before the sign is applied, so both signs round alike: "2.5" gives 2,
  // "3.5" gives 4, "2.51" gives 3 and "-2.5" gives -2.
  if (first_fraction > 5 || (first_fraction == 5 && (rest_nonzero || magnitude % 2 == 1))) {
    ++magnitude;
  }
  number->overflow = overflow;
  number->rounded = negative ? -magnitude : magnitude;
  return true;
}

// Widens the value to 64 bits, which holds the signed and unsigned 32-bit types alike, and leaves
// the range check to Convert. NULL, ERROR and interface values are a type mismatch.
[[nodiscard]] HRESULT ToInteger(const VARIANT& value, std::int64_t* out) {
  switch (value.vt) {
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_I2:
      *out = value.iVal;
      return S_OK;
    case VT_I4:
      *out = value.lVal;
      return S_OK;
    case VT_INT:
      *out = value.intVal;
      return S_OK;
    case VT_UI4:
      *out = value.ulVal;
      return S_OK;
    case VT_UINT:
      *out = value.uintVal;
      return S_OK;
    // VARIANT_TRUE is -1, so it becomes -1 as VT_I4 but DISP_E_OVERFLOW as VT_UI4.
    case VT_BOOL:
      *out = value.boolVal;
      return S_OK;
    case VT_BSTR: {
      ParsedNumber number;
      if (!ParseNumber(object::BstrView(value.bstrVal), &number)) return DISP_E_TYPEMISMATCH;
      // Must come before `rounded` is used, which holds no more than the cap after an overflow.
      if (number.overflow) return DISP_E_OVERFLOW;
      *out = number.rounded;
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Text does not go through ToInteger, because that would round "0.4" to false and reject numbers
// that are too large. Here both count as true.
[[nodiscard]] HRESULT ToBool(const VARIANT& value, VARIANT_BOOL* out) {
  if (value.vt == VT_BSTR) {
    const std::u16string_view text = Trim(object::BstrView(value.bstrVal));
    if (EqualsIgnoringAsciiCase(text, u"true") || EqualsIgnoringAsciiCase(text, u"#true#")) {
      *out = VARIANT_TRUE;
      return S_OK;
    }
    if (EqualsIgnoringAsciiCase(text, u"false") || EqualsIgnoringAsciiCase(text, u"#false#")) {
      *out = VARIANT_FALSE;
      return S_OK;
    }
    ParsedNumber number;
    if (!ParseNumber(text, &number)) return DISP_E_TYPEMISMATCH;
    *out = number.nonzero ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  std::int64_t integer = 0;
  const HRESULT hr = ToInteger(value, &integer);
  if (FAILED(hr)) return hr;
  *out = integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

[[nodiscard]] HRESULT ToText(const VARIANT& value, BSTR* out) {
  std::u16string text;
  switch (value.vt) {
    // Copies by stored length, so a null character inside the text survives.
    case VT_BSTR:
      *out = SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal));
      break;
    case VT_BOOL:
      *out = SysAllocString(value.boolVal != VARIANT_FALSE ? u"True" : u"False");
      break;
    case VT_EMPTY:
      *out = SysAllocString(u"");
      break;
    default: {
      std::int64_t integer = 0;
      const HRESULT hr = ToInteger(value, &integer);
      if (FAILED(hr)) return hr;
      const std::string digits = std::to_string(integer);
      // The digits and the minus sign are ASCII, so widening each char gives correct UTF-16.
      text.assign(digits.begin(), digits.end());
      *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
  }
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

[[nodiscard]] HRESULT ToInterface(const VARIANT& value, VARTYPE type, VARIANT* out) {
  // Tag and null pointer are set before any query, so the caller can clear `out` after a failure.
  out->vt = type;
  out->punkVal = nullptr;
  if (value.vt == VT_EMPTY) return S_OK;
  if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
  IUnknown* unknown = InterfaceOf(value);
  // A null reference stays null in the target type; there is no object to query.
  if (unknown == nullptr) return S_OK;
  if (type == VT_DISPATCH) {
    IDispatch* dispatch = nullptr;
    // The query returns a counted reference, which `out` takes over without another AddRef.
    const HRESULT hr =
        unknown->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) return hr;
    out->pdispVal = dispatch;
    return S_OK;
  }
  return unknown->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(&out->punkVal));
}

// Declared early because Convert and ConvertDefaultValue call each other.
[[nodiscard]] HRESULT Convert(const VARIANT& value, USHORT flags, VARTYPE type, VARIANT* out);

// The default value of a dispatch object, converted.
[[nodiscard]] HRESULT ConvertDefaultValue(IDispatch* dispatch, USHORT flags, VARTYPE type,
                                          VARIANT* out) {
  if (dispatch == nullptr || (flags & VARIANT_NOVALUEPROP) != 0) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Owns what the object returns and releases it on leaving; the converted result has its own
  // copy.
  object::UniqueVariant value;
  const HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT,
                                      DISPATCH_PROPERTYGET, &none, value.put(), nullptr, nullptr);
  if (FAILED(hr)) return hr;
  // One level only: a default value that is an object again is not followed.
  return Convert(*value.get(), flags | VARIANT_NOVALUEPROP, type, out);
}

[[nodiscard]] HRESULT Convert(const VARIANT& value, USHORT flags, VARTYPE type, VARIANT* out) {
  // Makes `out` clearable on each path below, including the failing ones.
  VariantInit(out);
  if (type == VT_EMPTY) return S_OK;
  // Must precede the test for a dispatch source. Otherwise an object converted to an interface
  // type would be asked for its default value instead of being queried.
  if (type == VT_DISPATCH || type == VT_UNKNOWN) return ToInterface(value, type, out);
  if (value.vt == VT_DISPATCH) return ConvertDefaultValue(value.pdispVal, flags, type, out);
  if (type == VT_NULL) {
    if (value.vt != VT_EMPTY && value.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
    out->vt = VT_NULL;
    return S_OK;
  }
  if (type == VT_ERROR) {
    if (value.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
    out->vt = VT_ERROR;
    out->scode = value.scode;
    return S_OK;
  }
  if (type == VT_BOOL) {
    VARIANT_BOOL result = VARIANT_FALSE;
    const HRESULT hr = ToBool(value, &result);
    if (FAILED(hr)) return hr;
    out->vt = VT_BOOL;
    out->boolVal = result;
    return S_OK;
  }
  if (type == VT_BSTR) {
    BSTR text = nullptr;
    // The tag is set only after the text exists, so `out` never claims a string it does not hold.
    const HRESULT hr = ToText(value, &text);
    if (FAILED(hr)) return hr;
    out->vt = VT_BSTR;
    out->bstrVal = text;
    return S_OK;
  }
  std::int64_t integer = 0;
  const HRESULT hr = ToInteger(value, &integer);
  if (FAILED(hr)) return hr;
  // The argument matters only for its type. Its limits are widened to 64 bits to keep the
  // comparison signed: for SHORT 32767 fits and 32768 does not, and for ULONG -1 does not.
  auto fits = [integer](auto sample) {
    using Limits = std::numeric_limits<decltype(sample)>;
    return integer >= static_cast<std::int64_t>(Limits::min()) &&
           integer <= static_cast<std::int64_t>(Limits::max());
  };
  // Set before the range check, which does no harm: integer types own nothing, and the caller
  // discards the result on failure.
  out->vt = type;
  switch (type) {
    case VT_I2:
      if (!fits(SHORT{})) return DISP_E_OVERFLOW;
      out->iVal = static_cast<SHORT>(integer);
      return S_OK;
    case VT_I4:
    // LONG and INT are the same 32-bit type, so writing lVal serves both tags.
    case VT_INT:
      if (!fits(LONG{})) return DISP_E_OVERFLOW;
      out->lVal = static_cast<LONG>(integer);
      return S_OK;
    case VT_UI4:
    case VT_UINT:
      if (!fits(ULONG{})) return DISP_E_OVERFLOW;
      out->ulVal = static_cast<ULONG>(integer);
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

// Overwrites without releasing, so it is meant for new storage or a value whose ownership has
// moved elsewhere. VariantClear is the one that lets go.
void VariantInit(VARIANTARG* variant) {
  if (variant == nullptr) return;
  variant->vt = VT_EMPTY;
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
  variant->byref = nullptr;
}

HRESULT VariantClear(VARIANTARG* variant) {
  if (variant == nullptr) return E_INVALIDARG;
  if (!IsValidType(variant->vt)) return DISP_E_BADVARTYPE;
  const VARIANT held = *variant;
  VariantInit(variant);
  // Released after the variant is empty, so that a destructor reached from here sees no
  // dangling value.
  if (held.vt == VT_BSTR) SysFreeString(held.bstrVal);
  // By-reference variants reach neither release, since they do not own their target.
  if (IUnknown* unknown = InterfaceOf(held)) unknown->Release();
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  // Without this, clearing `dest` would also release the source.
  if (dest == source) return S_OK;
  if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *source;
  if (copy.vt == VT_BSTR && copy.bstrVal != nullptr) {
    // Allocated before `dest` is cleared, so running out of memory leaves `dest` as it was.
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  }
  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    // The new string is all there is to undo; no reference has been added yet.
    if (copy.vt == VT_BSTR) SysFreeString(copy.bstrVal);
    return hr;
  }
  if (IUnknown* unknown = InterfaceOf(copy)) unknown->AddRef();
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
  VARIANT view;
  const HRESULT hr = Dereference(*source, &view);
  if (FAILED(hr)) return hr;
  // The view is a separate variable, so VariantCopy could not notice that both sides are one. It
  // would release an object reference held here before adding the new one.
  if (dest == source) {
    if ((source->vt & VT_BYREF) == 0) return S_OK;
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT copied = VariantCopy(&copy, &view);
    if (FAILED(copied)) return copied;
    *dest = copy;  // the by-reference value owned nothing
    return S_OK;
  }
  // Turns the borrowed view into an owned copy and also checks the type tag of an inner VARIANT,
  // which the test above did not see.
  return VariantCopy(dest, &view);
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE type) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
  // The target must be a plain type; after this check the integer switch at the end of Convert
  // covers each type that reaches it.
  if ((type & VT_BYREF) != 0 || !(IsValidType(type) || type == VT_EMPTY)) return DISP_E_BADVARTYPE;
  VARIANT view;
  HRESULT hr = Dereference(*source, &view);
  if (FAILED(hr)) return hr;
  VARIANT result;
  hr = Convert(view, flags, type, &result);
  if (FAILED(hr)) {
    // Only the result is cleared; the view borrows from the source.
    VariantClear(&result);
    return hr;
  }
  // If `dest` is the source, this frees what the view borrowed, so the view must not be used from
  // here on.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // `dest` had an unsupported tag and was left untouched, so the finished result has no owner
    // and is released here.
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

}  // namespace ctxmgr

namespace ctxmgr::object {

// Takes the bits over and empties the other object, so one destructor releases the value and not
// two.
UniqueVariant::UniqueVariant(UniqueVariant&& other) noexcept : variant_(other.variant_) {
  VariantInit(&other.variant_);
}

UniqueVariant& UniqueVariant::operator=(UniqueVariant&& other) noexcept {
  // A self-move would otherwise clear the value it is about to take.
  if (this != &other) {
    VariantClear(&variant_);
    variant_ = other.variant_;
    VariantInit(&other.variant_);
  }
  return *this;
}

UniqueVariant UniqueVariant::FromI4(LONG value) {
  UniqueVariant variant;
  variant.variant_.vt = VT_I4;
  variant.variant_.lVal = value;
  return variant;
}

UniqueVariant UniqueVariant::FromBool(bool value) {
  UniqueVariant variant;
  variant.variant_.vt = VT_BOOL;
  variant.variant_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return variant;
}

UniqueVariant UniqueVariant::FromText(std::u16string_view text) {
  UniqueBstr copy = UniqueBstr::From(text);
  if (copy.is_null()) return UniqueVariant();
  UniqueVariant variant;
  variant.variant_.vt = VT_BSTR;
  // Ownership passes from `copy` to the variant, whose destructor now frees the string.
  variant.variant_.bstrVal = copy.release();
  return variant;
}

UniqueVariant UniqueVariant::FromDispatch(IDispatch* dispatch) {
  UniqueVariant variant;
  variant.variant_.vt = VT_DISPATCH;
  variant.variant_.pdispVal = dispatch;
  // A null pointer is kept as a VT_DISPATCH value holding no object.
  if (dispatch != nullptr) dispatch->AddRef();
  return variant;
}

UniqueVariant UniqueVariant::Missing() {
  UniqueVariant variant;
  variant.variant_.vt = VT_ERROR;
  variant.variant_.scode = DISP_E_PARAMNOTFOUND;
  return variant;
}

VARIANT* UniqueVariant::put() {
  // The callee overwrites the variant without releasing it, so an old value would leak if it were
  // still there.
  VariantClear(&variant_);
  return &variant_;
}

VARIANT UniqueVariant::release() {
  VARIANT value = variant_;
  // Leaves the destructor nothing to release, as the caller now owns the value.
  VariantInit(&variant_);
  return value;
}

}  // namespace ctxmgr::object
