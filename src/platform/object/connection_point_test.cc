/*
 * Exercises connection points through a small event source and sinks that log each call to a
 * shared list. The fixture creates the source, finds its one point, and makes sinks that are held
 * by both the fixture and the point. Tests connect sinks by name, fire an event through the
 * source, and compare the log text, so order, arguments and flags are checked together. Others
 * check cookies, enumeration, lifetime and the connection limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/object/com_object.h"
#include "platform/object/connection_point_impl.h"

namespace ctxmgr::object {
namespace {

struct ITestEvents : IDispatch {
  static constexpr GUID kIid = {0xC0EE0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
};
struct IOtherEvents : IDispatch {
  static constexpr GUID kIid = {0xC0EE0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
};

// Shared by every sink so that the order of calls across sinks shows; SetUp empties it before each
// test.
std::vector<std::string> calls;

class TestSource : public ObjectRoot, public ConnectionPointContainerImpl {
 public:
  explicit TestSource(bool* destroyed) : destroyed_(destroyed) { SetConnectionPoints({&events_}); }
  ~TestSource() override { *destroyed_ = true; }
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<TestSource, IConnectionPointContainer>()};
    return kMap;
  }
  void FinalRelease() { events_.DisconnectAll(); }

  void Fire(const char16_t* text) {
    UniqueVariant argument = UniqueVariant::FromText(text);
    // The point copies the argument for each sink, so this variant keeps its text and frees it on
    // return. The 7 is the member number that shows up in the log.
    events_.FireDispatchEvent(7, argument.get(), 1);
  }
  ConnectionPoint& events() { return events_; }

 private:
  bool* destroyed_;
  ConnectionPoint events_{this, ITestEvents::kIid};
};

class Sink : public ObjectRoot, public ITestEvents {
 public:
  Sink(std::string name, HRESULT answer) : name_(std::move(name)), answer_(answer) {}
  static std::span<const InterfaceEntry> InterfaceMap() {
    // Both entries are needed: Advise asks a sink for ITestEvents, and FireDispatchEvent asks it
    // for IDispatch, which is reached here through ITestEvents.
    static constexpr InterfaceEntry kMap[] = {
        InterfaceOf<Sink, ITestEvents>(),
        InterfaceOf<Sink, IDispatch, ITestEvents>(),
    };
    return kMap;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT*,
                 EXCEPINFO*, UINT*) override {
    // Logs name:member:locale:flags:argument count, then the text. "c:7:1024:1:1x" is member 7,
    // LOCALE_USER_DEFAULT (0x0400 = 1024), DISPATCH_METHOD, one argument, "x".
    std::string call = name_ + ":" + std::to_string(member) + ":" + std::to_string(locale) + ":" +
                       std::to_string(flags) + ":" + std::to_string(params->cArgs);
    if (params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
      // Narrowing each unit to a char keeps only ASCII text intact, which is all the tests send.
      for (char16_t unit : std::u16string_view(params->rgvarg[0].bstrVal))
        call += static_cast<char>(unit);
    }
    calls.push_back(call);
    // Runs after the call is logged, so a callback that disconnects sinks cannot hide the call it
    // came from.
    if (on_call) on_call();
    return answer_;
  }
  std::function<void()> on_call;

 private:
  std::string name_;
  HRESULT answer_;
};

class ConnectionPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    ASSERT_EQ(CreateObject<TestSource>(&source_, &destroyed_), S_OK);
    ASSERT_EQ(source_->FindConnectionPoint(ITestEvents::kIid, point_.GetAddressOf()), S_OK);
  }
  ComPtr<IUnknown> MakeSink(const std::string& name, HRESULT answer = S_OK) {
    ComPtr<ComObject<Sink>> sink;
    EXPECT_EQ(CreateObject<Sink>(&sink, name, answer), S_OK);
    // Kept so that a test can reach a sink by its order of creation (sinks_[1] is the second) and
    // so that it survives a disconnect.
    sinks_.push_back(sink);
    ComPtr<IUnknown> unknown;
    sink->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(unknown.GetAddressOf()));
    return unknown;
  }
  DWORD Advise(const std::string& name, HRESULT answer = S_OK) {
    DWORD cookie = 0;
    EXPECT_EQ(point_->Advise(MakeSink(name, answer).Get(), &cookie), S_OK);
    return cookie;
  }

  // Declared before source_ and point_, and so destroyed after them: the source's destructor
  // writes to this flag.
  bool destroyed_ = false;
  ComPtr<ComObject<TestSource>> source_;
  ComPtr<IConnectionPoint> point_;
  std::vector<ComPtr<ComObject<Sink>>> sinks_;
};

TEST_F(ConnectionPointTest, AdviseTakesTheFirstFreeSlotElseANewOne) {
  EXPECT_EQ(Advise("a"), 1u);
  EXPECT_EQ(Advise("b"), 2u);
  EXPECT_EQ(Advise("c"), 3u);
  EXPECT_EQ(point_->Unadvise(2), S_OK);
  EXPECT_EQ(Advise("d"), 2u);
  // Slots 1 and 3 are now free and 2 is taken, so "e" gets the lowest, "f" the other, and "g" a
  // fourth.
  EXPECT_EQ(point_->Unadvise(1), S_OK);
  EXPECT_EQ(point_->Unadvise(3), S_OK);
  EXPECT_EQ(Advise("e"), 1u);
  EXPECT_EQ(Advise("f"), 3u);
  EXPECT_EQ(Advise("g"), 4u);

  // No cookie is 0, and 5 and 99 lie beyond the four slots.
  for (DWORD bad : {0u, 5u, 99u}) EXPECT_EQ(point_->Unadvise(bad), CONNECT_E_NOCONNECTION) << bad;
  EXPECT_EQ(point_->Unadvise(4), S_OK);
  EXPECT_EQ(point_->Unadvise(4), CONNECT_E_NOCONNECTION);

  // Starts as a value no call here returns, so the final check for 0 proves that a failed Advise
  // still writes the cookie.
  DWORD cookie = 77;
  EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(point_->Advise(MakeSink("x").Get(), nullptr), E_POINTER);
  // A sink that does not answer the point's interface cannot connect.
  EXPECT_EQ(point_->Advise(source_.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
}

TEST_F(ConnectionPointTest, EventReachesEverySinkInSlotOrderDespiteFailures) {
  Advise("first");
  // This sink returns E_FAIL from Invoke; "third" must still be called.
  Advise("failing", E_FAIL);
  Advise("third");
  ASSERT_EQ(point_->Unadvise(1), S_OK);
  Advise("refilled");  // takes slot 1 again, so it is called first
  source_->Fire(u"#Mfg#Class");
  EXPECT_EQ(calls, (std::vector<std::string>{"refilled:7:1024:1:1#Mfg#Class",
                                             "failing:7:1024:1:1#Mfg#Class",
                                             "third:7:1024:1:1#Mfg#Class"}));
}

TEST_F(ConnectionPointTest, SinksMayDisconnectDuringTheEvent) {
  Advise("a");
  const DWORD second = Advise("b");
  Advise("c");
  // "b" disconnects itself and then "a" while being called; the walk goes on with "c".
  sinks_[1]->on_call = [this, second] {
    // "b" empties its own slot while its Invoke is running; the reference FireDispatchEvent holds
    // covers that. "c" keeps its slot index, so the walk neither skips nor repeats it.
    point_->Unadvise(second);
    point_->Unadvise(1);
  };
  source_->Fire(u"x");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:7:1024:1:1x", "b:7:1024:1:1x", "c:7:1024:1:1x"}));
  calls.clear();
  source_->Fire(u"y");
  EXPECT_EQ(calls, (std::vector<std::string>{"c:7:1024:1:1y"}));
}

TEST_F(ConnectionPointTest, ContainerFindsAndEnumeratesItsPointAndThePointItsConnections) {
  ComPtr<IConnectionPoint> none;
  EXPECT_EQ(source_->FindConnectionPoint(IOtherEvents::kIid, none.GetAddressOf()),
            CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(none);
  IID iid = GUID_NULL;
  ASSERT_EQ(point_->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, ITestEvents::kIid);

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(source_->EnumConnectionPoints(points.GetAddressOf()), S_OK);
  IConnectionPoint* found[2] = {nullptr, nullptr};
  ULONG fetched = 0;
  // S_FALSE because two points were asked for and the source has one.
  EXPECT_EQ(points->Next(2, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(found[0], point_.Get());
  found[0]->Release();

  Advise("a");
  Advise("b");
  // Frees slot 1 for "c", so the slots end up as c, b, d with cookies 1, 2, 3. Skipping one leaves
  // cookies 2 and 3, which is fewer than the three asked for.
  ASSERT_EQ(point_->Unadvise(1), S_OK);
  Advise("c");
  Advise("d");
  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point_->EnumConnections(connections.GetAddressOf()), S_OK);
  EXPECT_EQ(connections->Skip(1), S_OK);
  CONNECTDATA data[3];
  ASSERT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, 2u);
  EXPECT_EQ(data[1].dwCookie, 3u);
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
}

TEST_F(ConnectionPointTest, PointKeepsItsContainerAlive) {
  Advise("a");
  // point_ alone now keeps the source alive, since a point's count is its container's count.
  source_.Reset();
  EXPECT_FALSE(destroyed_);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(point_->GetConnectionPointContainer(container.GetAddressOf()), S_OK);
  container.Reset();
  ComPtr<IConnectionPoint> same;
  ASSERT_EQ(point_.As(&same), S_OK);
  same.Reset();
  // The last reference goes here, and only now may the source be destroyed.
  point_.Reset();
  EXPECT_TRUE(destroyed_);
}

TEST_F(ConnectionPointTest, AdviseHasALimit) {
  ComPtr<IUnknown> sink = MakeSink("many");
  DWORD cookie = 0;
  // The same sink is connected each time: duplicates are not merged, and each one takes a slot and
  // a cookie of its own.
  for (std::size_t i = 0; i < kMaxConnections; ++i)
    ASSERT_EQ(point_->Advise(sink.Get(), &cookie), S_OK);
  EXPECT_EQ(point_->Advise(sink.Get(), &cookie), CONNECT_E_ADVISELIMIT);
  // Empties one slot of the full list, so the next Advise reuses it and returns 10 again.
  ASSERT_EQ(point_->Unadvise(10), S_OK);
  EXPECT_EQ(point_->Advise(sink.Get(), &cookie), S_OK);
  EXPECT_EQ(cookie, 10u);
}

}  // namespace
}  // namespace ctxmgr::object
