/*
 * Checks both lookups against entries that the fixture writes before each test: one complete
 * registration, one with unusable CLSID text and one without a value. The entries go under
 * Software\Classes, while the code under test reads HKEY_CLASSES_ROOT, so the tests rely on both
 * naming the same place.
 */
#include "platform/object/prog_id.h"

#include <gtest/gtest.h>

#include "platform/object/task_memory.h"
#include "platform/registry/test_store.h"

namespace ctxmgr {
namespace {

constexpr CLSID kRegistered = {
    0x5A1E0001, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};
// Differs from kRegistered in the first field only, and the fixture writes no entry for it.
constexpr CLSID kUnregistered = {
    0x5A1E0002, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};

class ProgIdTest : public registry::TemporaryStore {
 protected:
  void SetUp() override {
    // The base must be set up first, as the lines below already create keys.
    TemporaryStore::SetUp();
    const std::u16string clsid_text = object::GuidToString(kRegistered);
    SetString(Create((u"Software\\Classes\\CLSID\\" + clsid_text + u"\\ProgID").c_str()).get(),
              nullptr, u"QXKVO.CtxMgr.1");
    SetString(Create(u"Software\\Classes\\QXKVO.CtxMgr.1\\CLSID").get(), nullptr, clsid_text);
    SetString(Create(u"Software\\Classes\\QXKVO.Broken\\CLSID").get(), nullptr, u"not a class id");
    // Creates the key but sets no default value, so opening it succeeds and reading it fails.
    Create(u"Software\\Classes\\QXKVO.Empty\\CLSID");
  }
};

TEST_F(ProgIdTest, ClassIdToProgIdReadsTheRegistration) {
  LPOLESTR prog_id = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kRegistered, &prog_id), S_OK);
  EXPECT_EQ(std::u16string_view(prog_id), u"QXKVO.CtxMgr.1");
  CoTaskMemFree(prog_id);

  // Any non-null pointer will do here; it is never followed. It lets the check below prove that
  // the failing call reset the output.
  prog_id = reinterpret_cast<LPOLESTR>(&prog_id);
  EXPECT_EQ(ProgIDFromCLSID(kUnregistered, &prog_id), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(prog_id, nullptr);
  EXPECT_EQ(ProgIDFromCLSID(kRegistered, nullptr), E_INVALIDARG);
}

TEST_F(ProgIdTest, ProgIdToClassIdReadsTheRegistrationAndRefusesTheRest) {
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(u"QXKVO.CtxMgr.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kRegistered);
  ASSERT_EQ(CLSIDFromProgID(u"qxkvo.ctxmgr.1", &clsid), S_OK);  // key names ignore case
  EXPECT_EQ(clsid, kRegistered);

  const char16_t* refused[] = {
      u"QXKVO.Unknown",
      u"QXKVO.Broken",  // CLSID entry is no class ID
      u"QXKVO.Empty",   // CLSID entry without a value
      u"",
      u"CLSID\\{5A1E0001-1111-2222-3333-444444444444}",  // a path, not one key name
      u"QXKVO.ANameFarLongerThanAnyProgIdMayBe",         // 40 characters
  };
  for (const char16_t* prog_id : refused) {
    SCOPED_TRACE(testing::Message() << std::u16string_view(prog_id).size() << " units");
    // A non-null ID before each call, so GUID_NULL afterwards can only come from the call itself.
    clsid = kUnregistered;
    EXPECT_EQ(CLSIDFromProgID(prog_id, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);
  }
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID(u"QXKVO.CtxMgr.1", nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace ctxmgr
