// What one read of a drive prefix costs in the discovery: reading this machine's devices and
// mount table (every read does, so that plugged and pulled devices show), and the search itself
// on a table already read (the card reader's empty slot, which restarts at the hub, and a share).
#include <benchmark/benchmark.h>

#include "drives/drive_discovery.h"
#include "drives/fixture_trees_for_tests.h"
#include "platform/devices/fixture_device_source.h"
#include "platform/devices/system_device_source.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

namespace {

using namespace ctxmgr;

void ReadSystemDevices(benchmark::State& state) {
  std::size_t devices = 0;
  for (auto _ : state) {
    const devices::DeviceTable table = devices::SystemDevices().Read();
    devices = table.devices.size();
    benchmark::DoNotOptimize(devices);
  }
  state.counters["devices"] = static_cast<double>(devices);
}
BENCHMARK(ReadSystemDevices)->Unit(benchmark::kMillisecond);

void SearchFixture(benchmark::State& state, const std::u16string& id, const std::u16string& unc) {
  const devices::DeviceTable table = drives::testing::CardReader();
  for (auto _ : state) {
    const drives::DeviceSnapshot snapshot(table);
    std::string drive;
    const HRESULT hr = id.empty()
                           ? drives::FindNetworkDrive(snapshot, text::Utf16ToUtf8(unc), &drive)
                           : drives::FindDeviceDrive(snapshot, text::Utf16ToUtf8(id), &drive);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(drive);
  }
}

void FindCardFromEmptySlot(benchmark::State& state) {
  SearchFixture(state, text::Utf8ToUtf16(drives::testing::card_reader::kCfSlot), u"");
}
BENCHMARK(FindCardFromEmptySlot)->Unit(benchmark::kMicrosecond);

void FindShare(benchmark::State& state) { SearchFixture(state, u"", u"\\\\NAS\\Photos"); }
BENCHMARK(FindShare)->Unit(benchmark::kMicrosecond);

void FindStorageDriveOnThisMachine(benchmark::State& state) {
  for (auto _ : state) {
    BSTR output = nullptr;
    benchmark::DoNotOptimize(
        drives::FindStorageDrive(devices::SystemDevices(), u"/devices/not/here", u"", &output));
    SysFreeString(output);
  }
}
BENCHMARK(FindStorageDriveOnThisMachine)->Unit(benchmark::kMillisecond);

}  // namespace
