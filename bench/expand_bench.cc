// ExpandString on a 200-character text with 10 place-holders through a three-level chain
// (device instance → product class → manufacturer), each level holding 8 strings and resolving
// some of the place-holders: once with static strings, once with strings read from the store,
// which read their stored text again at every lookup. The second reports how many store reads
// one expansion makes. The store and the home are temporary folders.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"
#include "platform/shell/temporary_home_for_tests.h"
#include "strings/ctx_string.h"
#include "strings/ctx_strings.h"

namespace ctxmgr {
namespace {

constexpr LONG kHklm = static_cast<LONG>(kRootValueLocalMachine);
constexpr int kLevels = 3;
constexpr int kStringsPerLevel = 8;
// Which level resolves each of the 10 place-holders: 4 by the instance, 3 by the product
// class, 3 by the manufacturer.
constexpr int kPlaceholderLevel[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};

std::u16string Name(int level, int index) {
  std::u16string name = u"L#String#";
  name[1] = static_cast<char16_t>(u'0' + level);
  name[8] = static_cast<char16_t>(u'A' + index);
  return name;
}
std::u16string Value(int level, int index) {
  std::u16string value = u"/value/##";
  value[7] = static_cast<char16_t>(u'0' + level);
  value[8] = static_cast<char16_t>(u'a' + index);
  return value;
}

// 200 characters: the place-holders between runs of literal text.
std::u16string SourceText() {
  std::u16string text;
  for (int i = 0; i < 10; ++i) {
    text += u"/literal-$";
    text += Name(kPlaceholderLevel[i], i % kStringsPerLevel);
    text += u'$';
  }
  if (text.size() > 200) throw std::logic_error("the place-holders take more than 200 characters");
  text.resize(200, u'x');
  return text;
}

class Environment {
 public:
  Environment() { registry::UseStateDirectory(home_.path() + "/state"); }

 private:
  shell::TemporaryHome home_{"expand-bench"};
};

ComPtr<DIQXKVOCtxStrings> NewCollection() {
  ComPtr<DIQXKVOCtxStrings> collection;
  if (FAILED(object::CreateInstance<CQXKVOCtxStrings>(
          nullptr, DIQXKVOCtxStrings::kIid, reinterpret_cast<void**>(collection.GetAddressOf())))) {
    std::abort();
  }
  return collection;
}

void StoreText(const std::u16string& path, const std::u16string& name, const std::u16string& text) {
  registry::UniqueKey key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                  nullptr);
  RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

// levels[0] is the instance, whose parent is levels[1], whose parent is levels[2].
struct Chain {
  ComPtr<DIQXKVOCtxStrings> levels[kLevels];
};

Chain MakeChain(bool from_store) {
  Chain chain;
  for (int level = 0; level < kLevels; ++level) {
    chain.levels[level] = NewCollection();
    std::u16string path = u"Bench\\Level#";
    path.back() = static_cast<char16_t>(u'0' + level);
    for (int i = 0; i < kStringsPerLevel; ++i) {
      const object::UniqueBstr name = object::UniqueBstr::From(Name(level, i));
      const object::UniqueBstr value = object::UniqueBstr::From(Value(level, i));
      if (from_store) {
        std::u16string stored = u"0,1,";
        stored += Value(level, i);
        std::u16string key = path;
        key += u"\\Strings";
        StoreText(key, Name(level, i), stored);
      } else {
        chain.levels[level]->Add(name.get(), 0, 0, 0, nullptr, nullptr, value.get(), TRUE, nullptr);
      }
    }
    if (from_store) {
      const object::UniqueBstr key = object::UniqueBstr::From(path);
      chain.levels[level]->AddFromRegistry(kHklm, key.get(), TRUE);
    }
  }
  chain.levels[0]->put_Parent(chain.levels[1].Get());
  chain.levels[1]->put_Parent(chain.levels[2].Get());
  return chain;
}

void Expand(benchmark::State& state, bool from_store) {
  Environment environment;
  const Chain chain = MakeChain(from_store);
  const object::UniqueBstr source = object::UniqueBstr::From(SourceText());
  {
    object::UniqueBstr check;
    if (chain.levels[0]->ExpandString(source.get(), check.put()) != S_OK ||
        check.view().find(u'$') != std::u16string_view::npos) {
      state.SkipWithError("the text did not expand completely");
      return;
    }
  }
  const std::uint64_t reads_before = CQXKVOCtxString::RegistryReads();
  for (auto _ : state) {
    object::UniqueBstr target;
    benchmark::DoNotOptimize(chain.levels[0]->ExpandString(source.get(), target.put()));
  }
  state.counters["store_reads_per_expansion"] =
      benchmark::Counter(static_cast<double>(CQXKVOCtxString::RegistryReads() - reads_before) /
                         static_cast<double>(state.iterations()));
}

void BM_ExpandStaticStrings(benchmark::State& state) { Expand(state, false); }
void BM_ExpandStoredStrings(benchmark::State& state) { Expand(state, true); }

BENCHMARK(BM_ExpandStaticStrings)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ExpandStoredStrings)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace ctxmgr
