// The bridge as its clients meet it: a private bus with the test server, driven through the
// client library's proxies (the same interfaces as in-process) and through plain sd-bus calls.
#include "bus/bus_client.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_contract.h"
#include "bus/private_bus_for_test.h"
#include "platform/object/com_object.h"
#include "platform/object/dispatch_test_dispatch.h"
#include "platform/object/dispatch_test_proxies.h"
#include "platform/object/error_info.h"
#include "platform/object/object_root.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"

namespace ctxmgr::bus_test {
namespace {

using dispatch_test::ITestWidget;
using object::UniqueBstr;

// Set by SetUpTestSuite and null again after TearDownTestSuite; the tests share this one bus and
// server process.
PrivateBus* g_bus = nullptr;

// Builds a new registry on each call. The test server fills its own from the same two libraries,
// so both ends describe the interfaces with the same tables; an interface used by a test here has
// to be in one of them.
std::shared_ptr<bus::TypeRegistry> Types() {
  auto types = std::make_shared<bus::TypeRegistry>();
  types->AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  types->AddLibrary(dispatch_test::DispatchTables(), dispatch_test::ProxyFactories());
  return types;
}

// Records the events it gets, as (DISPID, context ID).
class RecordingSink : public object::ObjectRoot, public _DIQXKVOCtxMgrEvents {
 public:
  static std::span<const object::InterfaceEntry> InterfaceMap() {
    // The second entry answers IDispatch through the event interface, so a caller asking for
    // either one reaches the same Invoke.
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<RecordingSink, _DIQXKVOCtxMgrEvents>(),
        object::InterfaceOf<RecordingSink, IDispatch, _DIQXKVOCtxMgrEvents>(),
    };
    return kMap;
  }
  HRESULT GetTypeInfoCount(UINT* count) override { return object::DispatchGetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Keeps an event of an unexpected shape as "?" instead of dropping it, so that it breaks the
  // comparison with the expected list rather than going unnoticed.
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    // The argument count is tested first, because rgvarg may be null when there are no arguments.
    const bool one_text = params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR;
    // The text is copied, since the caller owns the arguments and may free them once Invoke
    // returns.
    events.emplace_back(
        dispid, one_text ? std::u16string(object::BstrView(params->rgvarg[0].bstrVal)) : u"?");
    return S_OK;
  }
  std::vector<std::pair<DISPID, std::u16string>> events;
};

// One server serves the whole suite, while each test gets a client connection of its own. State
// kept in the server, such as the shared event widget, therefore carries over from one test to the
// next.
class BusClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_bus = new PrivateBus();
    ASSERT_TRUE(g_bus->Start(CTXMGR_BUS_TEST_SERVER));
  }
  static void TearDownTestSuite() {
    delete g_bus;
    g_bus = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(g_bus, nullptr);
    ASSERT_EQ(bus::BusClient::Connect(g_bus->address().c_str(), Types(), &client_), S_OK);
  }
  // Makes an object of a served class, named by ProgID or by a CLSID in braces, on `client` or
  // else on the fixture's own connection. A failure is recorded but does not stop the test, so
  // callers assert on the returned pointer before using it.
  template <class T>
  ComPtr<T> Create(const char16_t* class_id, bus::BusClient* client = nullptr) {
    ComPtr<T> object;
    EXPECT_EQ(
        (client ? client : client_.get())
            ->CreateInstance(class_id, T::kIid, reinterpret_cast<void**>(object.GetAddressOf())),
        S_OK);
    return object;
  }

  // Outlives the proxies that a test body holds as locals, since the fixture is destroyed after
  // the body has returned.
  std::shared_ptr<bus::BusClient> client_;
};

// Covers the kinds of value a call can carry: numbers, texts, an enum, a boolean, a VARIANT and an
// absent string, first through the typed proxy and then through its IDispatch.
TEST_F(BusClientTest, CallsAnswerWithTheirOutputsAndHResults) {
  ComPtr<ITestWidget> widget = Create<ITestWidget>(u"Test.Widget");
  ASSERT_TRUE(widget);
  LONG remainder = 0;
  LONG quotient = 0;
  EXPECT_EQ(widget->Divide(17, 5, &remainder, &quotient), S_OK);
  // 17 divided by 5 is 3 with 2 left over, and the pair puts the remainder first. Two different
  // numbers would also reveal outputs delivered in the wrong order.
  EXPECT_EQ(std::make_pair(remainder, quotient), std::make_pair(LONG{2}, LONG{3}));
  UniqueBstr joined;
  EXPECT_EQ(
      widget->Join(UniqueBstr::From(u"Mfg").get(), UniqueBstr::From(u"Class").get(), joined.put()),
      S_OK);
  EXPECT_EQ(joined.view(), u"#Mfg#Class");
  EXPECT_EQ(widget->put_Color(dispatch_test::TestColorBlue), S_OK);
  dispatch_test::TestColorEnum color = dispatch_test::TestColorRed;
  EXPECT_EQ(widget->get_Color(&color), S_OK);
  EXPECT_EQ(color, dispatch_test::TestColorBlue);
  // Starts as the opposite of the expected answer, so a call that wrote nothing would fail the
  // check below; `color` above is preset to red for the same reason.
  VARIANT_BOOL was_on = VARIANT_TRUE;
  EXPECT_EQ(widget->Toggle(VARIANT_TRUE, &was_on), S_OK);
  EXPECT_EQ(was_on, VARIANT_FALSE);
  // A VARIANT in and a nullable string left absent.
  object::UniqueVariant extra = object::UniqueVariant::FromText(u"x");
  UniqueBstr described;
  EXPECT_EQ(widget->Describe(UniqueBstr::From(u"t").get(), *extra.get(), nullptr, described.put()),
            S_OK);
  // Just the first four characters are compared: the text "t", the variant "x" and their
  // separators. What follows for the absent argument is left open.
  EXPECT_EQ(described.view().substr(0, 4), u"t|x|");
  // Late binding through the proxy's own IDispatch reaches the same member.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(widget.As(&dispatch), S_OK);
  DISPID dispid = 0;
  // The cast is there because GetIDsOfNames takes names as non-const pointers.
  LPOLESTR name = const_cast<LPOLESTR>(u"Count");
  ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  object::UniqueVariant count;
  EXPECT_EQ(dispatch->Invoke(dispid, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, count.put(), nullptr,
                             nullptr),
            S_OK);
  EXPECT_EQ(count.type(), VT_I4);
}

TEST_F(BusClientTest, TheManagerAnswersThroughItsProxy) {
  ComPtr<DIQXKVOCtxMgr> manager = Create<DIQXKVOCtxMgr>(u"QXKVO.CtxMgr");
  ASSERT_TRUE(manager);
  UniqueBstr id;
  EXPECT_EQ(
      manager->BuildContextID(UniqueBstr::From(u"Mfg").get(), UniqueBstr::From(u"Class").get(),
                              UniqueBstr::From(u"Inst").get(), id.put()),
      S_OK);
  EXPECT_EQ(id.view(), u"#Mfg#Class#Inst");
  // An enum in and a text out, and an object (the description collection) out.
  UniqueBstr path;
  EXPECT_EQ(manager->GetRegistryPath(UniqueBstr::From(u"#Mfg").get(), QXKVO_RegPathBase, 1, nullptr,
                                     path.put()),
            S_OK);
  EXPECT_FALSE(path.view().empty());
  ComPtr<IDispatch> descriptions;
  ASSERT_EQ(manager->get_ContextDescriptions(descriptions.GetAddressOf()), S_OK);
  ComPtr<DIQXKVOCtxDescs> collection;
  EXPECT_EQ(descriptions.As(&collection), S_OK);
}

TEST_F(BusClientTest, AFailureBringsItsHResultAndErrorRecord) {
  ComPtr<ITestWidget> widget = Create<ITestWidget>(u"Test.EventWidget");
  ASSERT_TRUE(widget);
  LONG remainder = 0;
  LONG quotient = 0;
  EXPECT_EQ(widget->Divide(1, 0, &remainder, &quotient), E_INVALIDARG);
  ComPtr<IErrorInfo> record;
  // GetErrorInfo hands over the calling thread's record and clears it, so it has to be read right
  // after the failing call; with no record it answers S_FALSE and the test stops here.
  ASSERT_EQ(GetErrorInfo(0, record.GetAddressOf()), S_OK);
  UniqueBstr description;
  UniqueBstr source;
  GUID iid{};
  record->GetDescription(description.put());
  record->GetSource(source.put());
  record->GetGUID(&iid);
  EXPECT_EQ(description.view(), u"division by zero");
  // The source names the class in the server process, which shows that the record crossed the bus
  // with the failure and was not made up from the HRESULT on the client side.
  EXPECT_EQ(source.view(), u"CEventWidget");
  EXPECT_EQ(iid, dispatch_test::IID_ITestWidget);
  // A class nobody serves.
  ComPtr<IUnknown> none;
  EXPECT_EQ(client_->CreateInstance(u"No.Such.Class", IID_IUnknown,
                                    reinterpret_cast<void**>(none.GetAddressOf())),
            CO_E_CLASSSTRING);
}

TEST_F(BusClientTest, StringCollectionsWorkThroughTheirProxies) {
  ComPtr<DIQXKVOCtxStrings> strings = Create<DIQXKVOCtxStrings>(u"QXKVO.CtxStrings");
  ASSERT_TRUE(strings);
  ComPtr<IDispatch> added;
  ASSERT_EQ(strings->Add(UniqueBstr::From(u"Color").get(), 1, 0, 0, nullptr, nullptr,
                         UniqueBstr::From(u"blue").get(), TRUE, added.GetAddressOf()),
            S_OK);
  LONG count = 0;
  EXPECT_EQ(strings->get_Count(&count), S_OK);
  // Asks for at least one string, not exactly one, so the test does not depend on a new collection
  // being empty. Item numbers start at 1, which makes `count` a valid index below.
  EXPECT_GE(count, 1);
  // Item hands out the object inside a VARIANT; Find the same object, so the same proxy.
  object::UniqueVariant item;
  ASSERT_EQ(strings->get_Item(count, item.put()), S_OK);
  ASSERT_EQ(item.type(), VT_DISPATCH);
  ComPtr<IDispatch> found;
  ASSERT_EQ(strings->Find(UniqueBstr::From(u"Color").get(), 1, found.GetAddressOf()), S_OK);
  ComPtr<IUnknown> a;
  ComPtr<IUnknown> b;
  // COM identity is defined on IUnknown alone: pointers to other interfaces of one object may
  // differ, so both sides are asked for IUnknown before they are compared.
  found->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.GetAddressOf()));
  added->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf()));
  EXPECT_EQ(a.Get(), b.Get());
  ComPtr<DIQXKVOCtxString> string;
  ASSERT_EQ(found.As(&string), S_OK);
  UniqueBstr value;
  EXPECT_EQ(string->get_Value(value.put()), S_OK);
  EXPECT_EQ(value.view(), u"blue");
  UniqueBstr expanded;
  EXPECT_EQ(strings->ExpandString(UniqueBstr::From(u"[$Color$]").get(), expanded.put()), S_OK);
  // $Color$ gives way to the value of the string with that name, while the brackets around it are
  // ordinary text and stay.
  EXPECT_EQ(expanded.view(), u"[blue]");
}

// A D-Bus string cannot be null, so the bridge has to carry absence in some other way, in the call
// and in the reply. Setting null must read back as null, and setting "" must read back as an empty
// string that is not null.
TEST_F(BusClientTest, AbsentAndEmptyStringsStayApart) {
  ComPtr<IQXKVONamedObject> named = Create<IQXKVONamedObject>(u"QXKVO.CtxStrings");
  ASSERT_TRUE(named);
  const struct {
    const char16_t* set;
    bool null_after;
  } cases[] = {{nullptr, true}, {u"", false}, {u"x", false}};
  for (const auto& c : cases) {
    UniqueBstr set = c.set == nullptr ? UniqueBstr() : UniqueBstr::From(c.set);
    ASSERT_EQ(named->SetName(set.get()), S_OK);
    UniqueBstr name = UniqueBstr::From(u"stale");
    ASSERT_EQ(named->GetName(name.put()), S_OK);
    EXPECT_EQ(name.is_null(), c.null_after) << (c.set ? "set" : "null");
    if (c.set != nullptr) {
      // Skipped for the null case, where there is no text to compare with.
      EXPECT_EQ(name.view(), c.set);
    }
  }
}

TEST_F(BusClientTest, ObjectsTravelAsPathsBothWays) {
  ComPtr<ITestWidget> first = Create<ITestWidget>(u"Test.Widget");
  // The class is named by its CLSID in braces here, where the other tests use a ProgID.
  ComPtr<DIQXKVOCtxStrings> strings =
      Create<DIQXKVOCtxStrings>(u"{65A5E48D-2BF7-4B4D-9E2F-C99EE7759429}");
  ASSERT_TRUE(first && strings);
  ComPtr<IDispatch> partner;
  ASSERT_EQ(strings.As(&partner), S_OK);
  // Passes a proxy as an argument. The server has to resolve it to the object it already exports,
  // and the client has to resolve the returned path to the proxy it already holds; otherwise the
  // identity check below would see two different objects.
  ASSERT_EQ(first->put_Partner(partner.Get()), S_OK);
  ComPtr<IDispatch> back;
  ASSERT_EQ(first->get_Partner(back.GetAddressOf()), S_OK);
  ComPtr<IUnknown> a;
  ComPtr<IUnknown> b;
  back->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.GetAddressOf()));
  strings->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf()));
  EXPECT_EQ(a.Get(), b.Get());
  // An interface the object does not answer is refused by the proxy.
  ComPtr<DIQXKVOCtxMgr> manager;
  EXPECT_EQ(back.As(&manager), E_NOINTERFACE);
}

TEST_F(BusClientTest, EventsReachTwoClientsInOrder) {
  std::shared_ptr<bus::BusClient> other;
  ASSERT_EQ(bus::BusClient::Connect(g_bus->address().c_str(), Types(), &other), S_OK);
  ComPtr<ITestWidget> source = Create<ITestWidget>(u"Test.EventWidget");
  // Both clients ask for the class whose object is shared, so the two proxies stand for one object
  // in the server, and a change made through `source` also raises events for the sink of `other`.
  ComPtr<ITestWidget> same = Create<ITestWidget>(u"Test.EventWidget", other.get());
  ASSERT_TRUE(source && same);
  ComPtr<object::ComObject<RecordingSink>> sinks[2];
  DWORD cookies[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(object::CreateObject(&sinks[i]), S_OK);
    bus::BusClient& client = i == 0 ? *client_ : *other;
    ITestWidget* widget = i == 0 ? source.Get() : same.Get();
    // Each sink is advised through the client that made the proxy, because a cookie and the
    // exported sink belong to that connection.
    ASSERT_EQ(client.Advise(widget, IID__DIQXKVOCtxMgrEvents, sinks[i].Get(), &cookies[i]), S_OK);
  }
  for (const char16_t* id : {u"#1", u"#2"})
    ASSERT_EQ(source->put_Name(UniqueBstr::From(id).get()), S_OK);
  ASSERT_EQ(source->Reset(), S_OK);
  // Each put_Name raises event 1 with the new name, and Reset raises event 2 with the name then in
  // force: after "#1" and "#2" that is (1, #1), (1, #2), (2, #2).
  const std::vector<std::pair<DISPID, std::u16string>> expected = {
      {1, u"#1"}, {1, u"#2"}, {2, u"#2"}};
  // Both connections are served in turn on this one thread. The round limit ends the loop when an
  // event is lost, and the comparisons below then report what is missing.
  for (int round = 0; round < 500; ++round) {
    if (sinks[0]->events.size() >= 3 && sinks[1]->events.size() >= 3) break;
    client_->WaitAndProcess(10'000);
    other->WaitAndProcess(10'000);
  }
  EXPECT_EQ(sinks[0]->events, expected);
  EXPECT_EQ(sinks[1]->events, expected);
  // Unadvise lets the service go of the sink, and the client drops its export.
  for (int i = 0; i < 2; ++i) {
    bus::BusClient& client = i == 0 ? *client_ : *other;
    ASSERT_EQ(
        client.Unadvise(i == 0 ? source.Get() : same.Get(), IID__DIQXKVOCtxMgrEvents, cookies[i]),
        S_OK);
  }
  // Unadvise may return before the service has let go of the sink, so both connections are
  // processed until neither exports anything, again with a limit of 500 rounds.
  for (int round = 0; round < 500 && client_->exported_count() + other->exported_count() != 0;
       ++round) {
    client_->WaitAndProcess(10'000);
    other->WaitAndProcess(10'000);
  }
  EXPECT_EQ(client_->exported_count() + other->exported_count(), 0u);
}

}  // namespace
}  // namespace ctxmgr::bus_test
