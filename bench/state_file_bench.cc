// Saving and loading the state file of a manager with 1,000 and with 10,000 descriptions of 5
// strings each: IniSave of the whole tree into a fresh file, and IniLoad of that file into a
// manager, which replaces its descriptions with new ones read from the file. Both must grow
// linearly with the number of descriptions (each runs in one profile batch: one parse and one
// write of the file). Two kinds of strings: static ones (the INI work alone), and strings with a
// registry location, each of which writes its value to the registry as it loads (50,000 writes
// at 10,000 descriptions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "context/manager/ctx_mgr.h"
#include "descriptions/ctx_desc.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_location.h"
#include "platform/registry/unique_key.h"
#include "platform/test_support/temporary_directory.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"

namespace ctxmgr {
namespace {

constexpr int kStrings = 5;

std::u16string Widen(const std::string& text) { return text::Utf8ToUtf16(text); }

object::UniqueBstr Bstr(std::u16string_view text) { return object::UniqueBstr::From(text); }

// A store whose manager class names no manufacturer, so that a new manager loads nothing and
// holds only the descriptions the benchmark gives it.
const test_support::TemporaryDirectory& Store() {
  static const auto* store = [] {
    auto* directory = new test_support::TemporaryDirectory("ctxmgr-state-bench");
    registry::UseStateDirectory(directory->path());
    if (FAILED(resources::RegisterServedClasses(u"/usr/lib/ctxmgr/qxctxsvc"))) {
      throw std::runtime_error("class registration");
    }
    registry::UniqueKey key;
    const std::u16string path =
        u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr) + u"\\ClassData";
    RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    key.put(), nullptr);
    const char16_t empty[] = u"";
    RegSetValueExW(key.get(), u"DefMfg", 0, REG_SZ, reinterpret_cast<const BYTE*>(empty),
                   sizeof empty);
    return directory;
  }();
  return *store;
}

ComPtr<object::ComObject<CQXKVOCtxMgr>> NewManager() {
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  if (FAILED(object::CreateObject<CQXKVOCtxMgr>(&manager))) throw std::runtime_error("manager");
  return manager;
}

// A manager holding `descriptions` descriptions of kStrings strings each, saved once to its own
// file; kept for the program's run.
struct Saved {
  ComPtr<object::ComObject<CQXKVOCtxMgr>> manager;
  std::u16string file;
};

const Saved& SavedManager(int descriptions, bool registry_strings) {
  static auto* saved = new std::map<std::pair<int, bool>, Saved>;
  const auto key = std::make_pair(descriptions, registry_strings);
  if (auto found = saved->find(key); found != saved->end()) return found->second;
  Saved& entry = (*saved)[key];
  entry.manager = NewManager();
  entry.file = Widen(Store().Path("state-" + std::to_string(descriptions) +
                                  (registry_strings ? "-registry" : "-static") + ".ini"));
  ComPtr<IDispatch> list;
  ComPtr<DIQXKVOCtxDescs> collection;
  entry.manager->get_ContextDescriptions(list.GetAddressOf());
  list.As(&collection);
  for (int d = 0; d < descriptions; ++d) {
    ComPtr<DIQXKVOCtxDesc> desc;
    if (FAILED(object::CreateInstance<CQXKVOCtxDesc>(
            nullptr, DIQXKVOCtxDesc::kIid, reinterpret_cast<void**>(desc.GetAddressOf())))) {
      throw std::runtime_error("description");
    }
    const std::u16string device = Widen("Device" + std::to_string(d));
    desc->put_ContextID(
        Bstr(u"#Bench#Class" + Widen(std::to_string(d % 10)) + u"#" + device).get());
    ComPtr<IDispatch> strings_dispatch;
    ComPtr<DIQXKVOCtxStrings> strings;
    desc->get_ContextStrings(strings_dispatch.GetAddressOf());
    strings_dispatch.As(&strings);
    const std::u16string path = u"Software\\Bench\\" + device;
    for (int s = 0; s < kStrings; ++s) {
      const std::u16string name = Widen("String" + std::to_string(s));
      const std::u16string value = device + u"-" + Widen(std::to_string(s));
      strings->Add(Bstr(name).get(), s + 1, registry_strings ? 1 : 0,
                   registry_strings ? static_cast<LONG>(kRootValueCurrentUser) : 0,
                   Bstr(registry_strings ? path : u"").get(), Bstr(name).get(), Bstr(value).get(),
                   TRUE, nullptr);
    }
    collection->Add(desc.Get());
  }
  if (entry.manager->IniSave(Bstr(entry.file).get(), Bstr(u"").get(), -1) != S_OK) {
    throw std::runtime_error("save");
  }
  return entry;
}

void BM_IniSave(benchmark::State& state) {
  const Saved& saved = SavedManager(static_cast<int>(state.range(0)), state.range(1) != 0);
  const std::u16string file = saved.file + u".new";
  const object::UniqueBstr name = Bstr(file);
  const object::UniqueBstr top = Bstr(u"");
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(text::Utf16ToUtf8(file).c_str());
    state.ResumeTiming();
    if (saved.manager->IniSave(name.get(), top.get(), -1) != S_OK) state.SkipWithError("save");
  }
  state.counters["descriptions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_IniSave)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"descriptions", "registry"})
    ->Unit(benchmark::kMillisecond);

void BM_IniLoad(benchmark::State& state) {
  const int descriptions = static_cast<int>(state.range(0));
  const Saved& saved = SavedManager(descriptions, state.range(1) != 0);
  const auto manager = NewManager();
  const object::UniqueBstr name = Bstr(saved.file);
  const object::UniqueBstr top = Bstr(u"");
  for (auto _ : state) {
    if (manager->IniLoad(name.get(), top.get(), -1) != S_OK) state.SkipWithError("load");
  }
  ComPtr<IDispatch> list;
  ComPtr<DIQXKVOCtxDescs> collection;
  LONG count = 0;
  manager->get_ContextDescriptions(list.GetAddressOf());
  if (SUCCEEDED(list.As(&collection))) collection->get_Count(&count);
  if (count != descriptions) state.SkipWithError("not every description was loaded");
}
BENCHMARK(BM_IniLoad)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"descriptions", "registry"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ctxmgr
