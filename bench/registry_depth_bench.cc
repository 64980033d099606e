// The walks of the key tree against its size: tree delete of a chain 1,000, 10,000 and 100,000
// levels deep (written straight into the store file, as a damaged or older store holds it), the
// refusal of such a chain by export, and export (read and write as .reg text) and import of
// branches of as many keys kept within the depth limit (chains of 500 levels side by side).
// Linear walks show the time per key constant from one size to the next.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/deep_branch_for_test.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"
#include "platform/test_support/temporary_directory.h"

namespace ctxmgr::registry {
namespace {

constexpr std::int64_t kCombLevels = 500;

class FreshStore {
 public:
  FreshStore() : directory_("ctxmgr-depth") {
    UseStateDirectory(directory_.path());
    UniqueKey deep;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, deep.put(), nullptr) != ERROR_SUCCESS) {
      throw std::runtime_error("create Software\\Deep");
    }
  }
  FreshStore(const FreshStore&) = delete;
  FreshStore& operator=(const FreshStore&) = delete;

  std::string Database() const { return directory_.Path("machine.db"); }
  void AddChain(std::int64_t levels) const {
    AddDeepBranch(Database(), {u"Software", u"Deep"}, u"k", levels);
  }
  // `keys` keys below Software\Deep in chains of kCombLevels levels.
  void AddComb(std::int64_t keys) const {
    for (std::int64_t chain = 0; chain * kCombLevels < keys; ++chain) {
      const std::string digits = std::to_string(chain);
      const std::u16string name = u"c" + std::u16string(digits.begin(), digits.end());
      AddDeepBranch(Database(), {u"Software", u"Deep"}, name, kCombLevels);
    }
  }

 private:
  test_support::TemporaryDirectory directory_;
};

void BM_DeleteTreeOfAChain(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshStore store;
    store.AddChain(state.range(0));
    state.ResumeTiming();
    if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Deep") != ERROR_SUCCESS) {
      state.SkipWithError("delete tree");
    }
  }
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteTreeOfAChain)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ExportRefusesAChain(benchmark::State& state) {
  FreshStore store;
  store.AddChain(state.range(0));
  for (auto _ : state) {
    if (SystemErrorOf(ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Deep")) !=
        ERROR_INVALID_PARAMETER) {
      state.SkipWithError("a chain past the limit was not refused");
    }
  }
}
BENCHMARK(BM_ExportRefusesAChain)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_ExportWithinTheLimit(benchmark::State& state) {
  FreshStore store;
  store.AddComb(state.range(0));
  for (auto _ : state) {
    const Result<RegFile> file = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Deep");
    if (!file.ok()) {
      state.SkipWithError("export");
      break;
    }
    Result<std::string> bytes = WriteRegFile(*file, RegFileEncoding::kUtf8);
    if (!bytes.ok()) {
      state.SkipWithError("export");
      break;
    }
    benchmark::DoNotOptimize(bytes->data());
  }
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportWithinTheLimit)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_ImportWithinTheLimit(benchmark::State& state) {
  FreshStore store;
  store.AddComb(state.range(0));
  const Result<RegFile> file = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Deep");
  if (!file.ok()) {
    state.SkipWithError("read");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Deep");
    state.ResumeTiming();
    if (!ApplyRegFile(*file).ok()) state.SkipWithError("import");
  }
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportWithinTheLimit)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace ctxmgr::registry
