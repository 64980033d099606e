/*
 * Exercises clearing, copying and converting of VARIANTs, and the owning wrapper UniqueVariant,
 * mostly by asking who owns what after each call. CountedTestObject makes ownership visible: its
 * count tells how many holders there are, and its flag tells when the last one let go. Inner
 * blocks destroy the wrappers before a test reads the final count. Value conversions run from a
 * table through one loop, while in-place, by-reference and object conversions have tests of their
 * own.
 */
#include "platform/object/variant.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/object/com_ptr.h"
#include "platform/object/dispatch.h"
#include "platform/object/internal/counted_test_object.h"

namespace ctxmgr::object {
namespace {

using test_support::CountedTestObject;

// Takes the length from the BSTR itself, not from a terminator. The variant must already hold a
// BSTR, as its type is not checked.
std::u16string TextOf(const VARIANT& variant) {
  return std::u16string(variant.bstrVal, SysStringLen(variant.bstrVal));
}

TEST(VariantTest, ClearReleasesWhatItHolds) {
  bool destroyed = false;
  auto* object = new CountedTestObject(&destroyed);
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_DISPATCH;
  variant.pdispVal = object;  // takes the creation reference
  EXPECT_EQ(VariantClear(&variant), S_OK);
  EXPECT_EQ(variant.vt, VT_EMPTY);
  EXPECT_TRUE(destroyed);

  variant.vt = VT_BSTR;
  variant.bstrVal = SysAllocString(u"freed by clear");  // LeakSanitizer checks this one
  EXPECT_EQ(VariantClear(&variant), S_OK);

  // An unknown type is refused and left in place. The BSTR was freed just above, so this failed
  // clear leaves nothing behind.
  variant.vt = 0x0FFF;
  EXPECT_EQ(VariantClear(&variant), DISP_E_BADVARTYPE);
  EXPECT_EQ(variant.vt, 0x0FFF);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantTest, CopyIsDeepAndCopyIndFollowsReferences) {
  bool destroyed = false;
  ComPtr<IDispatch> object;
  // Attach adopts the creation reference, so the count starts at 1 and the later figures are 1
  // plus the variants holding the object.
  object.Attach(new CountedTestObject(&destroyed));
  auto* counted = static_cast<CountedTestObject*>(object.Get());
  {
    UniqueVariant text = UniqueVariant::FromText(u"abc");
    UniqueVariant copy;
    ASSERT_EQ(VariantCopy(copy.get(), text.get()), S_OK);
    // Each variant frees its own BSTR, so a shared pointer here would be freed twice.
    EXPECT_NE(copy.get()->bstrVal, text.get()->bstrVal);
    EXPECT_EQ(TextOf(*copy.get()), u"abc");

    UniqueVariant dispatch = UniqueVariant::FromDispatch(object.Get());
    EXPECT_EQ(counted->count(), 2u);
    ASSERT_EQ(VariantCopy(copy.get(), dispatch.get()), S_OK);  // frees the copied text
    EXPECT_EQ(counted->count(), 3u);
    // Copying a variant onto itself must neither drop its reference nor add one: the holders are
    // still object, dispatch and copy.
    EXPECT_EQ(VariantCopy(copy.get(), copy.get()), S_OK);
    EXPECT_EQ(counted->count(), 3u);

    LONG number = 42;
    VARIANT by_reference;
    VariantInit(&by_reference);
    by_reference.vt = VT_I4 | VT_BYREF;
    by_reference.plVal = &number;
    // The copy holds the value 42 itself, without the VT_BYREF bit. It replaces the object that
    // copy held, which takes the count from 3 to 2.
    ASSERT_EQ(VariantCopyInd(copy.get(), &by_reference), S_OK);
    EXPECT_EQ(copy.type(), VT_I4);
    EXPECT_EQ(copy.get()->lVal, 42);
    EXPECT_EQ(counted->count(), 2u);

    // A bitwise copy that borrows the BSTR owned by text, so inner must not be cleared.
    // VariantCopyInd follows the pointer to it and duplicates the string.
    VARIANT inner = *text.get();
    VARIANT to_variant;
    to_variant.vt = VT_VARIANT | VT_BYREF;
    to_variant.pvarVal = &inner;
    ASSERT_EQ(VariantCopyInd(copy.get(), &to_variant), S_OK);
    EXPECT_EQ(TextOf(*copy.get()), u"abc");

    to_variant.pvarVal = nullptr;
    EXPECT_EQ(VariantCopyInd(copy.get(), &to_variant), E_INVALIDARG);
    EXPECT_EQ(TextOf(*copy.get()), u"abc");  // left as it was
  }
  EXPECT_EQ(counted->count(), 1u);
  object.Reset();
  EXPECT_TRUE(destroyed);
}

struct ChangeCase {
  const char* name;
  // A function rather than a stored variant, so each row builds its source when the loop reaches
  // it.
  UniqueVariant (*source)();
  VARTYPE target;
  HRESULT hr;
  LONG number;           // for integer and BOOL targets
  const char16_t* text;  // for BSTR targets
};

// Fractions round to the nearest integer with halves going to even: 2.5 gives 2, 2.51 gives 3 and
// -3.5 gives -4. The range is that of the target: 40000 is past the I2 maximum of 32767. BOOL true
// becomes -1, the value of VARIANT_TRUE, yet the text "True" converts only to BOOL and not to I4.
// A BSTR row that succeeds needs a non-null text, because the loop compares against it.
const ChangeCase kChangeCases[] = {
    {"text to I4", [] { return UniqueVariant::FromText(u"123"); }, VT_I4, S_OK, 123, nullptr},
    {"blanks and sign", [] { return UniqueVariant::FromText(u"  -45 "); }, VT_I4, S_OK, -45,
     nullptr},
    {"fraction rounds half to even", [] { return UniqueVariant::FromText(u"2.5"); }, VT_I4, S_OK, 2,
     nullptr},
    {"fraction rounds up", [] { return UniqueVariant::FromText(u"2.51"); }, VT_I4, S_OK, 3,
     nullptr},
    {"odd half rounds up", [] { return UniqueVariant::FromText(u"-3.5"); }, VT_I4, S_OK, -4,
     nullptr},
    {"word to I4", [] { return UniqueVariant::FromText(u"abc"); }, VT_I4, DISP_E_TYPEMISMATCH, 0,
     nullptr},
    {"trailing junk", [] { return UniqueVariant::FromText(u"12ab"); }, VT_I4, DISP_E_TYPEMISMATCH,
     0, nullptr},
    {"empty text", [] { return UniqueVariant::FromText(u""); }, VT_I4, DISP_E_TYPEMISMATCH, 0,
     nullptr},
    {"sign only", [] { return UniqueVariant::FromText(u"-"); }, VT_I4, DISP_E_TYPEMISMATCH, 0,
     nullptr},
    {"True to I4", [] { return UniqueVariant::FromText(u"True"); }, VT_I4, DISP_E_TYPEMISMATCH, 0,
     nullptr},
    {"I4 max", [] { return UniqueVariant::FromText(u"2147483647"); }, VT_I4, S_OK, 2147483647,
     nullptr},
    {"past I4", [] { return UniqueVariant::FromText(u"2147483648"); }, VT_I4, DISP_E_OVERFLOW, 0,
     nullptr},
    {"far past I4", [] { return UniqueVariant::FromText(u"99999999999999999999999"); }, VT_I4,
     DISP_E_OVERFLOW, 0, nullptr},
    {"past I2", [] { return UniqueVariant::FromI4(40000); }, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
    {"negative to UI4", [] { return UniqueVariant::FromI4(-1); }, VT_UI4, DISP_E_OVERFLOW, 0,
     nullptr},
    {"BOOL to I4", [] { return UniqueVariant::FromBool(true); }, VT_I4, S_OK, -1, nullptr},
    {"EMPTY to I4", [] { return UniqueVariant(); }, VT_I4, S_OK, 0, nullptr},
    {"missing to I4", [] { return UniqueVariant::Missing(); }, VT_I4, DISP_E_TYPEMISMATCH, 0,
     nullptr},
    {"I4 nonzero to BOOL", [] { return UniqueVariant::FromI4(7); }, VT_BOOL, S_OK, VARIANT_TRUE,
     nullptr},
    {"I4 zero to BOOL", [] { return UniqueVariant::FromI4(0); }, VT_BOOL, S_OK, VARIANT_FALSE,
     nullptr},
    {"True to BOOL", [] { return UniqueVariant::FromText(u" tRUE "); }, VT_BOOL, S_OK, VARIANT_TRUE,
     nullptr},
    {"#FALSE# to BOOL", [] { return UniqueVariant::FromText(u"#FALSE#"); }, VT_BOOL, S_OK,
     VARIANT_FALSE, nullptr},
    {"fraction to BOOL", [] { return UniqueVariant::FromText(u"0.25"); }, VT_BOOL, S_OK,
     VARIANT_TRUE, nullptr},
    {"word to BOOL", [] { return UniqueVariant::FromText(u"yes"); }, VT_BOOL, DISP_E_TYPEMISMATCH,
     0, nullptr},
    {"BOOL to text", [] { return UniqueVariant::FromBool(true); }, VT_BSTR, S_OK, 0, u"True"},
    {"false to text", [] { return UniqueVariant::FromBool(false); }, VT_BSTR, S_OK, 0, u"False"},
    {"I4 to text", [] { return UniqueVariant::FromI4(-2147483647 - 1); }, VT_BSTR, S_OK, 0,
     u"-2147483648"},
    {"EMPTY to text", [] { return UniqueVariant(); }, VT_BSTR, S_OK, 0, u""},
    {"missing to text", [] { return UniqueVariant::Missing(); }, VT_BSTR, DISP_E_TYPEMISMATCH, 0,
     nullptr},
};

TEST(VariantTest, ChangeTypeCoerces) {
  for (const ChangeCase& c : kChangeCases) {
    SCOPED_TRACE(c.name);
    UniqueVariant source = c.source();
    // No row expects 999, so an untouched destination can be told from a converted one.
    UniqueVariant dest = UniqueVariant::FromI4(999);
    ASSERT_EQ(VariantChangeType(dest.get(), source.get(), 0, c.target), c.hr);
    if (FAILED(c.hr)) {
      EXPECT_EQ(dest.type(), VT_I4);  // left as it was
      EXPECT_EQ(dest.get()->lVal, 999);
      continue;
    }
    ASSERT_EQ(dest.type(), c.target);
    if (c.target == VT_BSTR) {
      EXPECT_EQ(TextOf(*dest.get()), c.text);
    } else if (c.target == VT_BOOL) {
      EXPECT_EQ(dest.get()->boolVal, c.number);
    } else if (c.target == VT_I2) {
      EXPECT_EQ(dest.get()->iVal, c.number);
    } else {
      EXPECT_EQ(dest.get()->lVal, c.number);
    }
  }
}

TEST(VariantTest, ChangeTypeInPlaceAndThroughReferences) {
  UniqueVariant value = UniqueVariant::FromText(u"77");
  // Source and destination are the same variant, so the text has to be read before the number
  // replaces it.
  ASSERT_EQ(VariantChangeType(value.get(), value.get(), 0, VT_I4), S_OK);
  EXPECT_EQ(value.type(), VT_I4);
  EXPECT_EQ(value.get()->lVal, 77);

  BSTR text = SysAllocString(u"12");
  VARIANT by_reference;
  by_reference.vt = VT_BSTR | VT_BYREF;
  // The variant only points at text, so the string stays with the test, which frees it below.
  by_reference.pbstrVal = &text;
  UniqueVariant dest;
  ASSERT_EQ(VariantChangeType(dest.get(), &by_reference, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.get()->lVal, 12);
  SysFreeString(text);

  EXPECT_EQ(VariantChangeType(dest.get(), value.get(), 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(dest.get(), value.get(), 0, 0x0FFF), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantChangeType(nullptr, value.get(), 0, VT_I4), E_INVALIDARG);
}

TEST(VariantTest, ChangeTypeOfObjects) {
  bool destroyed = false;
  ComPtr<IDispatch> object;
  object.Attach(new CountedTestObject(&destroyed, 5));
  auto* counted = static_cast<CountedTestObject*>(object.Get());
  {
    UniqueVariant dispatch = UniqueVariant::FromDispatch(object.Get());
    UniqueVariant dest;
    // A value target reads the object's default value.
    ASSERT_EQ(VariantChangeType(dest.get(), dispatch.get(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(TextOf(*dest.get()), u"5");
    // With this flag the default value is not read, and the object by itself has no I4 form.
    EXPECT_EQ(VariantChangeType(dest.get(), dispatch.get(), VARIANT_NOVALUEPROP, VT_I4),
              DISP_E_TYPEMISMATCH);

    ASSERT_EQ(VariantChangeType(dest.get(), dispatch.get(), 0, VT_UNKNOWN), S_OK);
    EXPECT_EQ(dest.get()->punkVal, static_cast<IUnknown*>(object.Get()));
    // The holders are object, dispatch and dest, so reading the default value earlier left no
    // reference behind.
    EXPECT_EQ(counted->count(), 3u);
    // In place, the IUnknown reference is exchanged for an IDispatch one, so the total stays at 3.
    ASSERT_EQ(VariantChangeType(dest.get(), dest.get(), 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(counted->count(), 3u);

    UniqueVariant empty;
    // EMPTY converts to a null object pointer, and storing it releases the reference dest held: 3
    // becomes 2.
    ASSERT_EQ(VariantChangeType(dest.get(), empty.get(), 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(dest.get()->pdispVal, nullptr);
    EXPECT_EQ(counted->count(), 2u);
    EXPECT_EQ(VariantChangeType(dest.get(), UniqueVariant::FromI4(1).get(), 0, VT_DISPATCH),
              DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(counted->count(), 1u);
}

TEST(VariantTest, UniqueVariantHandsOver) {
  UniqueVariant text = UniqueVariant::FromText(u"kept");
  UniqueVariant moved = std::move(text);
  EXPECT_EQ(text.type(), VT_EMPTY);  // NOLINT: the moved-from state is defined
  // Ownership passes to raw, a plain struct with no destructor to free the BSTR, hence the
  // explicit clear below.
  VARIANT raw = moved.release();
  EXPECT_EQ(moved.type(), VT_EMPTY);
  EXPECT_EQ(TextOf(raw), u"kept");
  EXPECT_EQ(VariantClear(&raw), S_OK);

  // A missing argument is an error variant with this code, which is why the table expects it to be
  // refused where EMPTY converts to 0 or to empty text.
  UniqueVariant missing = UniqueVariant::Missing();
  EXPECT_EQ(missing.type(), VT_ERROR);
  EXPECT_EQ(missing.get()->scode, DISP_E_PARAMNOTFOUND);
}

}  // namespace
}  // namespace ctxmgr::object
