/*
 * Checks the GUID text conversions in both directions, the refusal of malformed text, and
 * comparison and hashing. One sample value runs through the tests, with all its bytes distinct in
 * position so that a swapped field or byte shows up in the text. The writing and reading tests
 * mirror each other, and both also use the IID of IUnknown.
 */
#include "platform/object/guid.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "platform/base/hresult.h"
#include "platform/object/task_memory.h"
#include "platform/object/unknown.h"

namespace ctxmgr::object {
namespace {

constexpr GUID kSample = {
    0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(GuidTest, WritesBracedUpperCaseText) {
  EXPECT_EQ(GuidToString(kSample), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(GuidToString(IUnknown::kIid), u"{00000000-0000-0000-C000-000000000046}");

  // Room for the 38 characters of the braced text plus its NUL. A capacity of 38 below would hold
  // the text but not the NUL, so that call must return 0.
  OLECHAR buffer[39];
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 39), 39);
  EXPECT_EQ(std::u16string_view(buffer), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
  EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);

  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  EXPECT_EQ(std::u16string_view(text), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  // Freed only after the comparison, because the view above reads this task memory directly.
  CoTaskMemFree(text);
  EXPECT_EQ(StringFromCLSID(kSample, nullptr), E_INVALIDARG);
}

TEST(GuidTest, ReadsBracedTextOfEitherCase) {
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromString(u"{12345678-9abc-def0-0123-456789abcdef}", &clsid), S_OK);
  EXPECT_EQ(clsid, kSample);
  IID iid = GUID_NULL;
  EXPECT_EQ(IIDFromString(u"{00000000-0000-0000-C000-000000000046}", &iid), S_OK);
  EXPECT_EQ(iid, IUnknown::kIid);
}

TEST(GuidTest, RefusesTextThatIsNotABracedGuid) {
  const char16_t* bad[] = {
      u"",
      u"12345678-9ABC-DEF0-0123-456789ABCDEF",     // no braces
      u"{12345678-9ABC-DEF0-0123-456789ABCDE}",    // short
      u"{12345678-9ABC-DEF0-0123-456789ABCDEF0}",  // long
      u"{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // not hex
      u"{12345678+9ABC-DEF0-0123-456789ABCDEF}",   // wrong separator
      u"{1234567-89ABC-DEF0-0123-456789ABCDEF}",   // separator misplaced
      u"{ 2345678-9ABC-DEF0-0123-456789ABCDEF}",
      u"QXKVO.CtxMgr",
  };
  for (const char16_t* text : bad) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    // Starts from a value other than GUID_NULL, so the check after the call proves that a refusal
    // overwrites the output.
    CLSID clsid = kSample;
    EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);
  }
  CLSID clsid;
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(u"{12345678-9ABC-DEF0-0123-456789ABCDEF}", nullptr), E_INVALIDARG);
}

TEST(GuidTest, OrdersAndHashesByValue) {
  GUID other = kSample;
  // Only the last byte differs, 0xEE against 0xEF, so the ordering has to reach the end of the
  // GUID to put `other` first.
  other.Data4[7] = 0xEE;
  EXPECT_NE(other, kSample);
  EXPECT_LT(other, kSample);
  // kSample is listed twice: equal GUIDs must hash alike and collapse, which leaves two elements
  // out of three.
  std::unordered_set<GUID, GuidHash> set = {kSample, other, kSample};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace ctxmgr::object
