// VARIANT, the tagged value that dispatch calls and enumerators carry: the types the system's
// interfaces use (empty, null, 16- and 32-bit integers, BOOL, BSTR, dispatch and unknown
// references, ERROR for a missing optional argument) and their by-reference forms for out
// arguments. A VARIANT owns what it holds (the BSTR, one reference); VariantClear lets go of it.
// UniqueVariant owns one VARIANT.
//
// VariantChangeType converts as follows (anything else is DISP_E_TYPEMISMATCH, and an unknown
// type is DISP_E_BADVARTYPE):
//   to an integer  from EMPTY → 0; from an integer or BOOL (VARIANT_TRUE is -1) with a range
//                  check (DISP_E_OVERFLOW); from BSTR: optional blanks, an optional sign, decimal
//                  digits, an optional fraction rounded half to even, optional blanks; anything
//                  else in the text is DISP_E_TYPEMISMATCH, a number out of range DISP_E_OVERFLOW.
//   to BOOL        from EMPTY → VARIANT_FALSE; from an integer: nonzero → VARIANT_TRUE; from
//                  BSTR: "True"/"False" or "#TRUE#"/"#FALSE#" in any case, or a number as above.
//   to BSTR        from EMPTY → ""; from an integer → its decimal text; from BOOL → "True" or
//                  "False".
//   to DISPATCH or UNKNOWN  from either, by interface query (E_NOINTERFACE when refused); from
//                  EMPTY → a null reference.
//   from DISPATCH to a value  the object's default value (DISPID_VALUE get), then converted.
//   to EMPTY       always; to NULL from EMPTY or NULL; to ERROR from ERROR.
// A by-reference source converts what it points at; a by-reference target is DISP_E_BADVARTYPE.
// On failure the destination is left as it was.
#pragma once

#include <string_view>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/bstr.h"
#include "platform/object/unknown.h"

namespace ctxmgr {

struct IDispatch;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

// NOLINTBEGIN(readability-identifier-naming): the platform's field names
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    SHORT iVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SHORT* piVal;
    LONG* plVal;
    ULONG* pulVal;
    INT* pintVal;
    UINT* puintVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
// NOLINTEND(readability-identifier-naming)

using VARIANTARG = VARIANT;

// VariantChangeType flags; accepted and otherwise ignored (conversions do not depend on a locale).
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;

void VariantInit(VARIANTARG* variant);
// Releases what the variant holds and makes it VT_EMPTY; DISP_E_BADVARTYPE leaves it untouched.
HRESULT VariantClear(VARIANTARG* variant);
// Clears `dest`, then makes it a deep copy of `source` (a new BSTR, an added reference); a
// by-reference source is copied as the reference.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// As VariantCopy, but a by-reference source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source);
// `dest` may be `source`.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE type);

}  // namespace ctxmgr

namespace ctxmgr::object {

class UniqueVariant {
 public:
  UniqueVariant() { VariantInit(&variant_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;
  UniqueVariant(UniqueVariant&& other) noexcept;
  UniqueVariant& operator=(UniqueVariant&& other) noexcept;
  ~UniqueVariant() { VariantClear(&variant_); }

  static UniqueVariant FromI4(LONG value);
  static UniqueVariant FromBool(bool value);
  // A copy of `text`; VT_EMPTY when it cannot be allocated.
  static UniqueVariant FromText(std::u16string_view text);
  // Adds a reference of its own.
  static UniqueVariant FromDispatch(IDispatch* dispatch);
  // The value a caller passes for an optional argument it leaves out.
  static UniqueVariant Missing();

  const VARIANT* get() const { return &variant_; }
  VARIANT* get() { return &variant_; }
  // Clears the value and hands out the VARIANT for an out argument.
  VARIANT* put();
  // Hands the value to the caller, who must clear it; this one becomes VT_EMPTY.
  VARIANT release();
  VARTYPE type() const { return variant_.vt; }
  // Deep copy (VariantCopy), so that the failure can be reported.
  [[nodiscard]] HRESULT CopyTo(VARIANT* dest) const { return VariantCopy(dest, &variant_); }

 private:
  VARIANT variant_;
};

}  // namespace ctxmgr::object
