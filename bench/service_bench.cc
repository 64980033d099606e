// The service itself (qxctxsvc --run on a private bus) against the bare bus: the manager's
// BuildContextID through the client library beside org.freedesktop.DBus.Peer.Ping to the same
// service, and the calls per second of four clients at once, each on its own connection and
// thread. Unlike bus_bench's test server, every call here also names its caller (asked of the bus
// daemon once per connection) for the files the call may open.
#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "bus/private_bus_for_test.h"
#include "platform/object/bstr.h"
#include "resources/ctxmgr_dispatch.h"
#include "resources/ctxmgr_proxies.h"

namespace {

using namespace ctxmgr;  // NOLINT: the platform's names

const std::string& Address() {
  static bus_test::PrivateBus* bus = [] {
    auto* started = new bus_test::PrivateBus();
    if (!started->Start(CTXMGR_QXCTXSVC, {"--run", "--bus"})) std::abort();
    return started;
  }();
  return bus->address();
}

std::shared_ptr<bus::BusClient> Client() {
  auto types = std::make_shared<bus::TypeRegistry>();
  types->AddLibrary(resources::DispatchTables(), resources::ProxyFactories());
  std::shared_ptr<bus::BusClient> client;
  if (FAILED(bus::BusClient::Connect(Address().c_str(), types, &client))) std::abort();
  return client;
}

void BM_PeerPing(benchmark::State& state) {
  std::shared_ptr<bus::BusClient> client = Client();
  for (auto _ : state) {
    if (sd_bus_call_method(client->bus(), bus::kServiceName, bus::kRootPath,
                           "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, "") < 0) {
      state.SkipWithError("Ping failed");
    }
  }
}
BENCHMARK(BM_PeerPing)->UseRealTime();
BENCHMARK(BM_PeerPing)->Threads(4)->UseRealTime();

void BM_BuildContextIDThroughProxy(benchmark::State& state) {
  std::shared_ptr<bus::BusClient> client = Client();
  ComPtr<DIQXKVOCtxMgr> manager;
  if (FAILED(client->CreateInstance(u"QXKVO.CtxMgr", IID_DIQXKVOCtxMgr,
                                    reinterpret_cast<void**>(manager.GetAddressOf())))) {
    state.SkipWithError("no manager");
    return;
  }
  object::UniqueBstr manufacturer = object::UniqueBstr::From(u"Corvanteq");
  object::UniqueBstr product_class = object::UniqueBstr::From(u"ProductClass");
  object::UniqueBstr instance = object::UniqueBstr::From(u"0001");
  for (auto _ : state) {
    BSTR id = nullptr;
    if (FAILED(manager->BuildContextID(manufacturer.get(), product_class.get(), instance.get(),
                                       &id))) {
      state.SkipWithError("BuildContextID failed");
    }
    SysFreeString(id);
  }
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildContextIDThroughProxy)->UseRealTime();
BENCHMARK(BM_BuildContextIDThroughProxy)->Threads(4)->UseRealTime();

}  // namespace
