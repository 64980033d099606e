// The round trips that bus_bench and service_bench both measure, on a client each benchmark
// connects its own way: org.freedesktop.DBus.Peer.Ping to the service, the manager's
// BuildContextID through the client library's proxy, and the two taken in turns.
//
// The machine these run on is shared, and a round trip of a few tens of microseconds is mostly
// the wake-ups of three processes, so two benchmarks run one after the other can see different
// loads. The paired loop times a Ping and a BuildContextID back to back in every iteration and
// reports the median of each and their ratio: both halves see the same load.
#pragma once

#include <benchmark/benchmark.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::bench {

inline bool Ping(bus::BusClient& client) {
  return sd_bus_call_method(client.bus(), bus::kServiceName, bus::kRootPath,
                            "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, "") >= 0;
}

// A manager in the service and the arguments of its BuildContextID.
class ContextIDCall {
 public:
  explicit ContextIDCall(bus::BusClient& client)
      : created_(client.CreateInstance(u"QXKVO.CtxMgr", IID_DIQXKVOCtxMgr,
                                       reinterpret_cast<void**>(manager_.GetAddressOf()))) {}

  bool ready() const { return SUCCEEDED(created_) && manager_; }

  bool Run() {
    BSTR id = nullptr;
    const HRESULT hr =
        manager_->BuildContextID(manufacturer_.get(), product_class_.get(), instance_.get(), &id);
    SysFreeString(id);
    return SUCCEEDED(hr);
  }

 private:
  ComPtr<DIQXKVOCtxMgr> manager_;
  HRESULT created_;
  object::UniqueBstr manufacturer_ = object::UniqueBstr::From(u"Corvanteq");
  object::UniqueBstr product_class_ = object::UniqueBstr::From(u"ProductClass");
  object::UniqueBstr instance_ = object::UniqueBstr::From(u"0001");
};

inline void PingLoop(benchmark::State& state, bus::BusClient& client) {
  for (auto _ : state) {
    if (!Ping(client)) state.SkipWithError("Ping failed");
  }
}

inline void BuildContextIDLoop(benchmark::State& state, bus::BusClient& client) {
  ContextIDCall call(client);
  if (!call.ready()) {
    state.SkipWithError("no manager");
    return;
  }
  for (auto _ : state) {
    if (!call.Run()) state.SkipWithError("BuildContextID failed");
  }
  state.counters["calls_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The middle of `samples` (reordered), in microseconds.
inline double MedianMicroseconds(std::vector<std::int64_t>& samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return static_cast<double>(*middle) / 1000.0;
}

inline void BuildContextIDBesidePingLoop(benchmark::State& state, bus::BusClient& client) {
  using Clock = std::chrono::steady_clock;
  ContextIDCall call(client);
  if (!call.ready()) {
    state.SkipWithError("no manager");
    return;
  }
  std::vector<std::int64_t> ping_ns;
  std::vector<std::int64_t> call_ns;
  ping_ns.reserve(static_cast<std::size_t>(state.max_iterations));
  call_ns.reserve(static_cast<std::size_t>(state.max_iterations));
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!Ping(client)) state.SkipWithError("Ping failed");
    const Clock::time_point pinged = Clock::now();
    if (!call.Run()) state.SkipWithError("BuildContextID failed");
    const Clock::time_point called = Clock::now();
    ping_ns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(pinged - start).count());
    call_ns.push_back(
        std::chrono::duration_cast<std::chrono::nanoseconds>(called - pinged).count());
  }
  const double ping = MedianMicroseconds(ping_ns);
  const double built = MedianMicroseconds(call_ns);
  state.counters["ping_us"] = ping;
  state.counters["call_us"] = built;
  state.counters["ratio"] = ping > 0 ? built / ping : 0;
}

}  // namespace ctxmgr::bench
