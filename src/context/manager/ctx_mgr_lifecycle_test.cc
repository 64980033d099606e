// Beginning, ending and removing contexts with two managers in one process, the events their
// sinks receive once the loop has delivered the broadcast, and what the descriptions do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/manager/context_event_sink.h"
#include "context/manager/ctx_mgr.h"
#include "context/manager/manager_fixture.h"
#include "descriptions/ctx_desc.h"
#include "platform/messaging/messaging.h"
#include "platform/object/com_object.h"
#include "platform/object/connection_point.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace ctxmgr {
namespace {

class CtxMgrLifecycleTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    BuildAcmeTree();
    SetDefaultManufacturer(u"Acme");
    messaging::DeliverPendingMessages();
    a_ = NewManager();
    b_ = NewManager();
    Connect(a_.Get(), "A");
    Connect(b_.Get(), "B");
  }
  void TearDown() override {
    a_ = nullptr;
    b_ = nullptr;
    messaging::DeliverPendingMessages();
    ManagerTest::TearDown();
  }

  // Each event as "A added #A#B" / "A removed #A#B", in one log shared by the sinks, to see
  // their order.
  void Connect(DIQXKVOCtxMgr* manager, const std::string& name) {
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    ASSERT_EQ(ConnectContextEvents(
                  manager,
                  [this, name](DISPID event, const std::u16string& id) {
                    log_.push_back(name + (event == kContextAddedDispid ? " added " : " removed ") +
                                   text::Utf16ToUtf8(id));
                  },
                  &point, &cookie),
              S_OK);
  }

  static bool Finds(DIQXKVOCtxMgr* manager, const char16_t* id) {
    ComPtr<IDispatch> desc;
    return manager->GetContextDescription(Bstr(id).get(), desc.GetAddressOf()) == S_OK;
  }

  ComPtr<DIQXKVOCtxMgr> a_, b_;
  std::vector<std::string> log_;
};

TEST_F(CtxMgrLifecycleTest, EndNewContextIsHeardByBothManagersAfterTheCallReturned) {
  ComPtr<IDispatch> desc;
  ASSERT_EQ(
      a_->BeginNewContext(Bstr(u"#Acme#Scanner#I9").get(), nullptr, nullptr, desc.GetAddressOf()),
      S_OK);
  EXPECT_TRUE(Finds(a_.Get(), u"#Acme#Scanner#I9"));
  EXPECT_FALSE(Finds(b_.Get(), u"#Acme#Scanner#I9"));
  EXPECT_EQ(messaging::DeliverPendingMessages(), 0);  // beginning announces nothing

  ASSERT_EQ(a_->EndNewContext(desc.Get()), S_OK);
  EXPECT_TRUE(log_.empty());  // posted, not yet delivered
  EXPECT_FALSE(Finds(b_.Get(), u"#Acme#Scanner#I9"));
  messaging::DeliverPendingMessages();
  EXPECT_EQ(log_,
            (std::vector<std::string>{"A added #Acme#Scanner#I9", "B added #Acme#Scanner#I9"}));
  EXPECT_TRUE(Finds(b_.Get(), u"#Acme#Scanner#I9"));  // B reloaded before it fired
  EXPECT_TRUE(static_cast<object::ComObject<CQXKVOCtxMgr>*>(a_.Get())->changed());
}

// Strings written to the new instance's Strings key before it is ended are in its collection
// after EndNewContext, and a product class's end reads no strings from anywhere else.
TEST_F(CtxMgrLifecycleTest, EndNewContextReloadsTheNewInstancesStrings) {
  ComPtr<IDispatch> desc;
  ASSERT_EQ(
      a_->BeginNewContext(Bstr(u"#Acme#Scanner#S9").get(), nullptr, nullptr, desc.GetAddressOf()),
      S_OK);
  SetText(kHklm, u"Software\\Acme\\Photoweave\\Scanner\\DeviceInstances\\S9\\Strings", u"Tray",
          u"upper");
  object::UniqueBstr before;
  ASSERT_EQ(a_->ExpandString(Bstr(u"#Acme#Scanner#S9").get(), Bstr(u"$Tray$").get(), before.put()),
            S_FALSE);
  ASSERT_EQ(a_->EndNewContext(desc.Get()), S_OK);
  object::UniqueBstr after;
  EXPECT_EQ(a_->ExpandString(Bstr(u"#Acme#Scanner#S9").get(), Bstr(u"$Tray$").get(), after.put()),
            S_OK);
  EXPECT_EQ(after.view(), u"upper");
  ComPtr<IDispatch> product_class;
  ASSERT_EQ(a_->BeginNewContext(Bstr(u"#Acme#Lamp").get(), nullptr, nullptr,
                                product_class.GetAddressOf()),
            S_OK);
  const std::string store = StoreDump();
  ASSERT_EQ(a_->EndNewContext(product_class.Get()), S_OK);
  EXPECT_EQ(StoreDump(), store);
}

// The broadcast names the context in the message: the atom the sender holds may be gone by the
// time a receiver handles it, and the receiver still fires with the right ID.
TEST_F(CtxMgrLifecycleTest, ReceiversNeverDependOnTheSendersAtom) {
  ComPtr<IDispatch> first, second;
  ASSERT_EQ(
      a_->BeginNewContext(Bstr(u"#Acme#Scanner#N1").get(), nullptr, nullptr, first.GetAddressOf()),
      S_OK);
  ASSERT_EQ(
      a_->BeginNewContext(Bstr(u"#Acme#Scanner#N2").get(), nullptr, nullptr, second.GetAddressOf()),
      S_OK);
  ASSERT_EQ(a_->EndNewContext(first.Get()), S_OK);
  EXPECT_NE(GlobalFindAtomW(u"#Acme#Scanner#N1"), 0);
  ASSERT_EQ(a_->EndNewContext(second.Get()), S_OK);
  // Deleted by the second notice; its number may now name the second ID.
  EXPECT_EQ(GlobalFindAtomW(u"#Acme#Scanner#N1"), 0);
  a_ = nullptr;  // the sender is gone, and its last atom with it
  messaging::DeliverPendingMessages();
  EXPECT_EQ(log_,
            (std::vector<std::string>{"B added #Acme#Scanner#N1", "B added #Acme#Scanner#N2"}));
}

TEST_F(CtxMgrLifecycleTest, RemoveContextDeletesAnnouncesAndMakesHeldDescriptionsStale) {
  ComPtr<IDispatch> held_by_b;
  ASSERT_EQ(b_->GetContextDescription(Bstr(u"#Acme#Scanner#I1").get(), held_by_b.GetAddressOf()),
            S_OK);
  ASSERT_EQ(a_->RemoveContext(Bstr(u"#Acme#Scanner#I1").get()), S_OK);
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\Acme\\Photoweave\\Scanner\\DeviceInstances\\I1"));
  EXPECT_TRUE(log_.empty());
  messaging::DeliverPendingMessages();
  EXPECT_EQ(log_,
            (std::vector<std::string>{"A removed #Acme#Scanner#I1", "B removed #Acme#Scanner#I1"}));
  ComPtr<DIQXKVOCtxDesc> desc;
  ASSERT_EQ(held_by_b.As(&desc), S_OK);
  object::UniqueBstr id;
  EXPECT_EQ(desc->get_ContextID(id.put()), kStaleResult);
  EXPECT_FALSE(Finds(b_.Get(), u"#Acme#Scanner#I1"));
}

// Refusals announce nothing and leave the changed flag and the store alone.
TEST_F(CtxMgrLifecycleTest, RefusedRemovalsAnnounceNothing) {
  const std::string before = StoreDump();
  for (const char16_t* id : {u"#Acme#Scanner", u"#Acme", u"Acme#Scanner#I1", u"", u"#Acme#Nope#X",
                             u"#Acme#Scanner#I1#extra"}) {
    SCOPED_TRACE(text::Utf16ToUtf8(id));
    EXPECT_EQ(a_->RemoveContext(Bstr(id).get()), E_FAIL);
  }
  EXPECT_EQ(a_->EndNewContext(nullptr), E_FAIL);
  EXPECT_EQ(a_->EndNewContext(b_.Get()), E_FAIL);  // not a description
  EXPECT_EQ(messaging::DeliverPendingMessages(), 0);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(StoreDump(), before);
  EXPECT_FALSE(static_cast<object::ComObject<CQXKVOCtxMgr>*>(a_.Get())->changed());
}

// A removed product class stays removed: its mark under CtxMgr\ProductClasses goes with it, so
// the next manager does not list it again with a fresh empty key.
TEST_F(CtxMgrLifecycleTest, ARemovedProductClassDoesNotComeBack) {
  for (const char16_t* id : {u"#Acme#Camera#C1", u"#Acme#Camera"}) {
    SCOPED_TRACE(text::Utf16ToUtf8(id));
    EXPECT_EQ(a_->RemoveContext(Bstr(id).get()), S_OK);
    messaging::DeliverPendingMessages();
  }
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\Acme\\Photoweave\\Camera"));
  EXPECT_EQ(Text(kHklm, u"Software\\Acme\\Photoweave\\CtxMgr\\ProductClasses", u"Camera"),
            std::nullopt);
  EXPECT_FALSE(Finds(b_.Get(), u"#Acme#Camera"));
  const ComPtr<DIQXKVOCtxMgr> next = NewManager();
  EXPECT_FALSE(Finds(next.Get(), u"#Acme#Camera"));
  EXPECT_FALSE(KeyExists(kHklm, u"Software\\Acme\\Photoweave\\Camera"));
  EXPECT_TRUE(Finds(next.Get(), u"#Acme#Scanner"));
}

// Every manager and every description of the process sees every broadcast, in the order sent.
TEST_F(CtxMgrLifecycleTest, BroadcastsArriveInTheOrderSent) {
  ComPtr<IDispatch> desc;
  ASSERT_EQ(
      a_->BeginNewContext(Bstr(u"#Acme#Printer#P9").get(), nullptr, nullptr, desc.GetAddressOf()),
      S_OK);
  ASSERT_EQ(a_->EndNewContext(desc.Get()), S_OK);
  ASSERT_EQ(b_->RemoveContext(Bstr(u"#Acme#Printer#P1").get()), S_OK);
  ASSERT_EQ(a_->RemoveContext(Bstr(u"#Acme#Printer#P9").get()), S_OK);
  messaging::DeliverPendingMessages();
  EXPECT_EQ(log_,
            (std::vector<std::string>{"A added #Acme#Printer#P9", "B added #Acme#Printer#P9",
                                      "A removed #Acme#Printer#P1", "B removed #Acme#Printer#P1",
                                      "A removed #Acme#Printer#P9", "B removed #Acme#Printer#P9"}));
  EXPECT_FALSE(Finds(a_.Get(), u"#Acme#Printer#P1"));
  EXPECT_TRUE(Finds(a_.Get(), u"#Acme#Printer#P2"));
}

}  // namespace
}  // namespace ctxmgr
