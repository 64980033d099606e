// The two round trips that bus_bench and service_bench both measure, on a client each
// benchmark connects its own way: org.freedesktop.DBus.Peer.Ping to the service, and the
// manager's BuildContextID through the client library's proxy.
#pragma once

#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::bench {

inline void PingLoop(benchmark::State& state, bus::BusClient& client) {
  for (auto _ : state) {
    if (sd_bus_call_method(client.bus(), bus::kServiceName, bus::kRootPath,
                           "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, "") < 0) {
      state.SkipWithError("Ping failed");
    }
  }
}

inline void BuildContextIDLoop(benchmark::State& state, bus::BusClient& client) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (FAILED(client.CreateInstance(u"QXKVO.CtxMgr", IID_DIQXKVOCtxMgr,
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

}  // namespace ctxmgr::bench
