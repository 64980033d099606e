// The service itself (qxctxsvc --run on a private bus) against the bare bus: the manager's
// BuildContextID through the client library beside org.freedesktop.DBus.Peer.Ping to the same
// service, the two in turns for their ratio, and the calls per second of four clients at once,
// each on its own connection and thread. Beside bus_bench's test server, which serves through the
// same bridge, this adds what the service's run brings: its apartment's queue and signals on the
// loop, the broadcast receiver, the served class objects.
#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "bus/private_bus_for_test.h"
#include "bus_round_trips.h"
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

void BM_PeerPing(benchmark::State& state) { bench::PingLoop(state, *Client()); }
BENCHMARK(BM_PeerPing)->UseRealTime();
BENCHMARK(BM_PeerPing)->Threads(4)->UseRealTime();

void BM_BuildContextIDThroughProxy(benchmark::State& state) {
  bench::BuildContextIDLoop(state, *Client());
}
BENCHMARK(BM_BuildContextIDThroughProxy)->UseRealTime();
BENCHMARK(BM_BuildContextIDThroughProxy)->Threads(4)->UseRealTime();

void BM_BuildContextIDBesidePing(benchmark::State& state) {
  bench::BuildContextIDBesidePingLoop(state, *Client());
}
BENCHMARK(BM_BuildContextIDBesidePing)->UseRealTime();

}  // namespace
