/*
 * Checks the fields of an error record and the per-thread slot that carries it to a caller.
 * MakeRecord builds a record through the writing interface and returns the reading one, and Take
 * turns a returned BSTR into a text while freeing it. The slot outlasts a single test on the same
 * thread, so the tests take or clear what they set there.
 */
#include "platform/object/error_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/object/com_ptr.h"
#include "platform/object/module_lock.h"

namespace ctxmgr {
namespace {

constexpr GUID kSomeInterface = {0xABCDEF01, 0x2345, 0x6789, {1, 2, 3, 4, 5, 6, 7, 8}};

// Takes ownership of `text`: the result is copied out before `owned` frees the BSTR.
std::u16string Take(BSTR text) {
  object::UniqueBstr owned(text);
  return std::u16string(owned.view());
}

// The cast only satisfies the non-const parameter type, as the record copies the text. `create`
// releases its reference on return, leaving the record held by the result.
ComPtr<IErrorInfo> MakeRecord(const char16_t* description) {
  ComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(description));
  ComPtr<IErrorInfo> record;
  EXPECT_EQ(create.As(&record), S_OK);
  return record;
}

TEST(ErrorInfoTest, RecordKeepsItsFiveFieldsAndUnsetTextsAreNull) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
  ComPtr<IErrorInfo> record;
  ASSERT_EQ(create.As(&record), S_OK);

  GUID guid = kSomeInterface;
  // A non-null start value that is never followed as a string; it shows that GetSource really
  // writes null for an unset text. `guid` starts non-null for the same reason.
  BSTR text = reinterpret_cast<BSTR>(&guid);
  EXPECT_EQ(record->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, GUID_NULL);
  EXPECT_EQ(record->GetSource(&text), S_OK);
  EXPECT_EQ(text, nullptr);

  ASSERT_EQ(create->SetGUID(kSomeInterface), S_OK);
  ASSERT_EQ(create->SetSource(const_cast<LPOLESTR>(u"QXKVO.CtxMgr.1")), S_OK);
  ASSERT_EQ(create->SetDescription(const_cast<LPOLESTR>(u"what went wrong")), S_OK);
  ASSERT_EQ(create->SetHelpFile(const_cast<LPOLESTR>(u"help")), S_OK);
  ASSERT_EQ(create->SetHelpContext(7), S_OK);

  EXPECT_EQ(record->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, kSomeInterface);
  ASSERT_EQ(record->GetSource(&text), S_OK);
  EXPECT_EQ(Take(text), u"QXKVO.CtxMgr.1");
  ASSERT_EQ(record->GetDescription(&text), S_OK);
  EXPECT_EQ(Take(text), u"what went wrong");
  ASSERT_EQ(record->GetHelpFile(&text), S_OK);
  EXPECT_EQ(Take(text), u"help");
  DWORD context = 0;
  ASSERT_EQ(record->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, 7u);

  // A null text returns a filled field to the unset state.
  ASSERT_EQ(create->SetHelpFile(nullptr), S_OK);
  ASSERT_EQ(record->GetHelpFile(&text), S_OK);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(record->GetSource(nullptr), E_INVALIDARG);
  EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
}

TEST(ErrorInfoTest, CurrentRecordIsTakenOnceAndReplacedBySetting) {
  // The temporary pointer is gone at the end of the statement, so the slot's own reference alone
  // keeps the record.
  ASSERT_EQ(SetErrorInfo(0, MakeRecord(u"first").Get()), S_OK);
  ASSERT_EQ(SetErrorInfo(0, MakeRecord(u"second").Get()), S_OK);
  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.GetAddressOf()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(taken->GetDescription(&text), S_OK);
  EXPECT_EQ(Take(text), u"second");
  // The held record is released first, then the emptied slot answers S_FALSE and null.
  EXPECT_EQ(GetErrorInfo(0, taken.ReleaseAndGetAddressOf()), S_FALSE);
  EXPECT_FALSE(taken);

  ASSERT_EQ(SetErrorInfo(0, MakeRecord(u"cleared").Get()), S_OK);
  ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(GetErrorInfo(0, taken.ReleaseAndGetAddressOf()), S_FALSE);

  // `reserved` is checked first, so 1 is refused even when the call would only clear the slot.
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ErrorInfoTest, RecordsDoNotHoldTheModule) {
  // Compared with a starting count, not with zero, so locks held elsewhere do not matter.
  const LONG before = object::ModuleLockCount();
  ASSERT_EQ(SetErrorInfo(0, MakeRecord(u"kept").Get()), S_OK);
  EXPECT_EQ(object::ModuleLockCount(), before);
  // Empties the slot so that no record is left for a later test on this thread.
  ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
}

TEST(ErrorInfoTest, EachThreadHasItsOwnRecord) {
  ASSERT_EQ(SetErrorInfo(0, MakeRecord(u"main").Get()), S_OK);
  HRESULT other_thread = E_FAIL;
  // The new thread finds no record although the main thread has set one, and its own record does
  // not replace "main". Joining first makes it correct to read other_thread afterwards.
  std::thread([&other_thread] {
    ComPtr<IErrorInfo> none;
    other_thread = GetErrorInfo(0, none.GetAddressOf());
    SetErrorInfo(0, MakeRecord(u"other").Get());  // released when that thread ends
  }).join();
  EXPECT_EQ(other_thread, S_FALSE);
  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.GetAddressOf()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(taken->GetDescription(&text), S_OK);
  EXPECT_EQ(Take(text), u"main");
}

}  // namespace
}  // namespace ctxmgr
