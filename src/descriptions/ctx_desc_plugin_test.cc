// The description's plug-in, with the example module from a trusted directory of the test's own.
#include <gtest/gtest.h>

#include "context/change_broadcast.h"
#include "descriptions/ctx_desc.h"
#include "descriptions/descriptions_fixture.h"
#include "platform/messaging/messaging.h"
#include "platform/object/com_object.h"
#include "platform/object/guid.h"
#include "platform/plugins/plugin_directory_for_tests.h"

namespace ctxmgr {
namespace {

// The example module's class (examples/ctx_info_plugin).
constexpr char16_t kExampleClass[] = u"{6F813EDA-D49F-457F-87E5-4CF85CCC207C}";
// Each value here is named for a product class and holds a class ID, so the "B" written in SetUp
// serves IDs that begin with "#A#B#".
const std::u16string kPlugIns = u"Software\\A\\Photoweave\\CtxInfo\\PlugIns";
const std::u16string kInstanceKey = u"Software\\A\\Photoweave\\B\\DeviceInstances\\usb1/1-2";

class CtxDescPlugInTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The registration has to exist before a description is given its ID, because the plug-in
    // class ID is derived along with the other parts of the ID and kept.
    SetText(kPlugIns, u"B", kExampleClass);
    SetText(kInstanceKey, u"Derivative", u"Mk II");
  }
  static void SetText(const std::u16string& path, const std::u16string& name,
                      const std::u16string& text) {
    RegistryTest::SetText(kHklm, path, name, text);
  }
  // Posts the change broadcast as a manager does and lets the loop deliver it.
  static void Announce(const char16_t* id, WORD kind) {
    // Registering the same name again yields the same message number, so this matches the number
    // the description compares with. The kind goes into the high word of wParam: 1 becomes
    // 0x10000.
    const UINT message = RegisterWindowMessageW(kCtxChangedMessageName);
    messaging::PostMessageWithText(HWND_BROADCAST, message, static_cast<WPARAM>(kind) << 16, 0, id);
    // Posting only queues the message; without this the expectations would see the state from
    // before the broadcast.
    messaging::DeliverPendingMessages();
  }

  // As a member it exists before SetUp runs and lasts until the test body has ended.
  plugins::PlugInDirectoryForTests plugins_;
};

TEST_F(CtxDescPlugInTest, AForeignQueryCreatesThePlugInForTheDescriptionsContext) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#usb1/1-2");
  ComPtr<DIQXKVOCtxInfo> info;
  ASSERT_EQ(desc.As(&info), S_OK);
  object::UniqueBstr served;
  ASSERT_EQ(info->get_ContextID(served.put()), S_OK);
  EXPECT_EQ(served.view(), u"#A#B#usb1/1-2");  // told before the query returned
  // What the plug-in reported is in the description's key.
  EXPECT_EQ(Text(kHklm, kInstanceKey, u"InstanceIDCtxInfoFile"), u"B-usb1_1-2.ini");
  // The description still answers its own interfaces itself.
  ComPtr<IQXKVOObjStatus> status;
  EXPECT_EQ(desc.As(&status), S_OK);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(desc.As(&dispatch), S_OK);
  ComPtr<DIQXKVOCtxDesc> same;
  EXPECT_EQ(dispatch.As(&same), S_OK);
  EXPECT_EQ(same.Get(), desc.Get());
  ComPtr<IDispatch> plugin_dispatch;
  // The plug-in made by the first query is reused here. A plain query for IDispatch is answered by
  // the description itself, so the plug-in's own is reached through GetContextInfo.
  EXPECT_EQ(static_cast<CQXKVOCtxDesc*>(desc.Get())->GetContextInfo(plugin_dispatch.GetAddressOf()),
            S_OK);
  EXPECT_NE(plugin_dispatch.Get(), dispatch.Get());
}

TEST_F(CtxDescPlugInTest, AnEndedContextsBroadcastDropsThePlugInAndTheNextQueryMakesANewOne) {
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#B#usb1/1-2");
  ComPtr<DIQXKVOCtxInfo> first;
  ASSERT_EQ(desc.As(&first), S_OK);
  auto* object = static_cast<CQXKVOCtxDesc*>(desc.Get());
  // Manufacturer and product class match but the instance differs; the whole ID has to match
  // before anything is dropped.
  Announce(u"#A#B#other", 0);
  EXPECT_TRUE(object->has_plugin());
  Announce(u"#a#b#USB1/1-2", 0);  // ASCII case ignored
  EXPECT_FALSE(object->has_plugin());
  // Removes what the first plug-in reported, so that finding the value again below proves that the
  // second one wrote it.
  RegistryTest::DeleteValue(kHklm, kInstanceKey, u"InstanceIDCtxInfoFile");
  ComPtr<DIQXKVOCtxInfo> second;
  ASSERT_EQ(desc.As(&second), S_OK);
  EXPECT_NE(second.Get(), first.Get());  // the first is still held, so this is a new object
  EXPECT_EQ(Text(kHklm, kInstanceKey, u"InstanceIDCtxInfoFile"), u"B-usb1_1-2.ini");
  // Kind 1 is a removal: the description turns stale, and the next foreign query is refused before
  // a plug-in is looked for.
  Announce(u"#A#B#usb1/1-2", 1);
  ComPtr<DIQXKVOCtxInfo> after_removal;
  EXPECT_EQ(desc.As(&after_removal), kStaleResult);
}

TEST_F(CtxDescPlugInTest, WithoutARegistrationForeignQueriesFail) {
  // "C" has no registration. "#A#B" fails although "B" is registered, since it names no device
  // instance.
  for (const char16_t* id : {u"#A#C#I1", u"#A#B", u"#A"}) {
    const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(id);
    ComPtr<DIQXKVOCtxInfo> info;
    EXPECT_EQ(desc.As(&info), E_FAIL);
    EXPECT_FALSE(info);
    ComPtr<IQXKVONamedObject> named;
    EXPECT_EQ(desc.As(&named), S_OK);
  }
  // A registered text that does not parse as a class ID returns the conversion's own error, while
  // the well-formed but unknown ID further down gets as far as creating the object.
  SetText(kPlugIns, u"C", u"not a class id");
  const ComPtr<DIQXKVOCtxDesc> desc = NewDescription(u"#A#C#I1");
  ComPtr<DIQXKVOCtxInfo> info;
  EXPECT_EQ(desc.As(&info), CO_E_CLASSSTRING);
  SetText(kPlugIns, u"D", u"{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(NewDescription(u"#A#D#I1").As(&info), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace ctxmgr
