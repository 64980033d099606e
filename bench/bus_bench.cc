// A round trip through the bus bridge against the bare bus: the manager's BuildContextID and the
// test widget's Join (two texts in, a new text out) through the client library's proxies, and
// Join as a plain sd-bus call, beside org.freedesktop.DBus.Peer.Ping to the same service on the
// same private bus. The figures that matter are the ratio of the round trips (target: within 1.5x
// of Ping; BM_BuildContextIDBesidePing takes both in turns) and the calls per second of four
// clients at once, each on its own connection and thread.
#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "bus/private_bus_for_test.h"
#include "bus_round_trips.h"
#include "platform/object/bstr.h"
#include "platform/object/dispatch_test_dispatch.h"
#include "platform/object/dispatch_test_proxies.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"

namespace {

using namespace ctxmgr;  // NOLINT: the platform's names

const std::string& Address() {
  static bus_test::PrivateBus* bus = [] {
    auto* started = new bus_test::PrivateBus();
    if (!started->Start(CTXMGR_BUS_TEST_SERVER)) std::abort();
    return started;
  }();
  return bus->address();
}

std::shared_ptr<bus::BusClient> Client() {
  auto types = std::make_shared<bus::TypeRegistry>();
  types->AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  types->AddLibrary(dispatch_test::DispatchTables(), dispatch_test::ProxyFactories());
  std::shared_ptr<bus::BusClient> client;
  if (FAILED(bus::BusClient::Connect(Address().c_str(), types, &client))) std::abort();
  return client;
}

void BM_PeerPing(benchmark::State& state) { bench::PingLoop(state, *Client()); }
BENCHMARK(BM_PeerPing)->UseRealTime();

void BM_JoinThroughProxy(benchmark::State& state) {
  std::shared_ptr<bus::BusClient> client = Client();
  ComPtr<dispatch_test::ITestWidget> widget;
  if (FAILED(client->CreateInstance(u"Test.Widget", dispatch_test::IID_ITestWidget,
                                    reinterpret_cast<void**>(widget.GetAddressOf())))) {
    state.SkipWithError("no widget");
    return;
  }
  object::UniqueBstr manufacturer = object::UniqueBstr::From(u"Corvanteq");
  object::UniqueBstr product_class = object::UniqueBstr::From(u"ProductClass");
  for (auto _ : state) {
    BSTR joined = nullptr;
    if (FAILED(widget->Join(manufacturer.get(), product_class.get(), &joined))) {
      state.SkipWithError("Join failed");
    }
    SysFreeString(joined);
  }
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JoinThroughProxy)->UseRealTime();
BENCHMARK(BM_JoinThroughProxy)->Threads(4)->UseRealTime();

void BM_BuildContextIDThroughProxy(benchmark::State& state) {
  bench::BuildContextIDLoop(state, *Client());
}
BENCHMARK(BM_BuildContextIDThroughProxy)->UseRealTime();
BENCHMARK(BM_BuildContextIDThroughProxy)->Threads(4)->UseRealTime();

void BM_BuildContextIDBesidePing(benchmark::State& state) {
  bench::BuildContextIDBesidePingLoop(state, *Client());
}
BENCHMARK(BM_BuildContextIDBesidePing)->UseRealTime();

void BM_JoinPlainCall(benchmark::State& state) {
  std::shared_ptr<bus::BusClient> client = Client();
  sd_bus_message* created = nullptr;
  const char* path = nullptr;
  int32_t hr = 0;
  if (sd_bus_call_method(client->bus(), bus::kServiceName, bus::kRootPath,
                         bus::kClassFactoryInterface, "CreateInstance", nullptr, &created, "s",
                         "Test.Widget") < 0 ||
      sd_bus_message_read(created, "io", &hr, &path) < 0) {
    state.SkipWithError("no widget");
    return;
  }
  for (auto _ : state) {
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(client->bus(), bus::kServiceName, path, "QXKVO.ITestWidget", "Join",
                           nullptr, &reply, "ss", "Corvanteq", "ProductClass") < 0) {
      state.SkipWithError("Join failed");
    }
    sd_bus_message_unref(reply);
  }
  sd_bus_message_unref(created);
}
BENCHMARK(BM_JoinPlainCall)->UseRealTime();

}  // namespace
