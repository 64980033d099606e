/*
 * Checks how the served classes are entered under the classes root, replaced and taken out again.
 * Each test registers through the resources functions, then reads single keys and values back from
 * the store. A class key's ClassData subkey holds settings that must outlast both a new
 * registration and an unregistration, while the class key's other contents are replaced or
 * removed.
 */
#include "resources/class_registration.h"

#include <gtest/gtest.h>

#include "context/manager/manager_fixture.h"
#include "platform/object/guid.h"
#include "platform/object/prog_id.h"
#include "platform/object/task_memory.h"

namespace ctxmgr {
namespace {

class ClassRegistrationTest : public RegistryTest {};

TEST_F(ClassRegistrationTest, WritesTheEntriesOfEveryServedClass) {
  // Shows that the store starts without the classes, so the later true result comes from the
  // registration.
  EXPECT_FALSE(resources::ServedClassesRegistered());
  ASSERT_EQ(resources::RegisterServedClasses(kModulePath), S_OK);
  EXPECT_TRUE(resources::ServedClassesRegistered());
  const std::u16string clsid = object::GuidToString(CLSID_QXKVOCtxMgr);
  const std::u16string key = u"CLSID\\" + clsid;
  EXPECT_EQ(Text(kHkcr, u"QXKVO.CtxMgr.1", u""), u"CQXKVOCtxMgr Class");
  EXPECT_EQ(Text(kHkcr, u"QXKVO.CtxMgr.1\\CLSID", u""), clsid);
  EXPECT_EQ(Text(kHkcr, u"QXKVO.CtxMgr", u""), u"CQXKVOCtxMgr Class");
  EXPECT_EQ(Text(kHkcr, u"QXKVO.CtxMgr\\CLSID", u""), clsid);
  EXPECT_EQ(Text(kHkcr, u"QXKVO.CtxMgr\\CurVer", u""), u"QXKVO.CtxMgr.1");
  EXPECT_EQ(Text(kHkcr, key, u""), u"CQXKVOCtxMgr Class");
  EXPECT_EQ(Text(kHkcr, key + u"\\ProgID", u""), u"QXKVO.CtxMgr.1");
  EXPECT_EQ(Text(kHkcr, key + u"\\VersionIndependentProgID", u""), u"QXKVO.CtxMgr");
  EXPECT_TRUE(KeyExists(kHkcr, key + u"\\Programmable"));
  EXPECT_EQ(Text(kHkcr, key + u"\\LocalServer32", u""), kModulePath);
  EXPECT_EQ(Text(kHkcr, key + u"\\LocalServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(Text(kHkcr, key + u"\\TypeLib", u""), object::GuidToString(LIBID_CTXMGRIMPLib));
  EXPECT_EQ(Text(kHkcr, key, u"AppID"), object::GuidToString(APPID_qxctxmod));
  // The other classes are checked by looking them up both ways. "QXKVO.CtxDescs" must lead to a
  // CLSID, and that CLSID back to the versioned "QXKVO.CtxDescs.1".
  for (const char16_t* prog_id :
       {u"QXKVO.CtxDescs", u"QXKVO.CtxDesc", u"QXKVO.CtxStrings", u"QXKVO.CtxString"}) {
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(prog_id, &found), S_OK);
    LPOLESTR back = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(found, &back), S_OK);
    EXPECT_EQ(std::u16string(back), std::u16string(prog_id) + u".1");
    // ProgIDFromCLSID allocates the string with the COM task allocator, and the caller has to free
    // it.
    CoTaskMemFree(back);
  }
  EXPECT_FALSE(KeyExists(kHkcr, u"QXKVO.CtxInfo"));  // declared, not served
}

TEST_F(ClassRegistrationTest, RegisteringAgainReplacesTheClassKeyButKeepsItsSettings) {
  const std::u16string key = u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr);
  // Registers another path first, so that the check of LocalServer32 below proves a replacement.
  ASSERT_EQ(resources::RegisterServedClasses(u"/old/path"), S_OK);
  SetText(kHkcr, key + u"\\ClassData", u"DefMfg", u"Acme");
  // A foreign subkey and a foreign value stand in the class key; both must go, while ClassData
  // beside them stays.
  SetText(kHkcr, key + u"\\Stray", u"", u"left by someone");
  SetText(kHkcr, key, u"Stray", u"x");
  ASSERT_EQ(resources::RegisterServedClasses(kModulePath), S_OK);
  EXPECT_EQ(Text(kHkcr, key + u"\\LocalServer32", u""), kModulePath);
  EXPECT_FALSE(KeyExists(kHkcr, key + u"\\Stray"));
  EXPECT_FALSE(Text(kHkcr, key, u"Stray"));
  EXPECT_EQ(Text(kHkcr, key + u"\\ClassData", u"DefMfg"), u"Acme");
}

// Unregistering takes the ProgIDs and the class keys' contents, keeps the CLSID keys with their
// ClassData, and a second run finds nothing to fail on.
TEST_F(ClassRegistrationTest, UnregisteringKeepsTheClassKeysAndTheirSettings) {
  const std::u16string key = u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr);
  ASSERT_EQ(resources::RegisterServedClasses(kModulePath), S_OK);
  SetText(kHkcr, key + u"\\ClassData", u"DefMfg", u"Acme");
  ASSERT_EQ(resources::UnregisterServedClasses(), S_OK);
  EXPECT_FALSE(resources::ServedClassesRegistered());
  for (const auto& state : resources::ServedClassStates()) {
    EXPECT_FALSE(state.registered) << std::string(state.progid.begin(), state.progid.end());
    EXPECT_FALSE(KeyExists(kHkcr, std::u16string(state.progid)));
  }
  EXPECT_FALSE(KeyExists(kHkcr, u"QXKVO.CtxMgr.1"));
  EXPECT_FALSE(KeyExists(kHkcr, key + u"\\LocalServer32"));
  // The CLSID key is still there to hold ClassData, but its default value, the class name, must be
  // gone.
  EXPECT_FALSE(Text(kHkcr, key, u""));
  EXPECT_EQ(Text(kHkcr, key + u"\\ClassData", u"DefMfg"), u"Acme");
  EXPECT_EQ(resources::UnregisterServedClasses(), S_OK);
  // Registers over the class keys that were kept, which must work as it does in an empty store.
  ASSERT_EQ(resources::RegisterServedClasses(kModulePath), S_OK);
  // A class added to or dropped from the served list changes this number.
  EXPECT_EQ(resources::ServedClassStates().size(), 7u);
  EXPECT_TRUE(resources::ServedClassesRegistered());
}

}  // namespace
}  // namespace ctxmgr
