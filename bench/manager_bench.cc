// Constructing a context manager over a store of 1,000 and of 10,000 device instances (10 product
// classes, 5 strings in every context): wall time per construction, and the peak of the heap
// while it runs above what was held before (every allocation of the program is counted). The
// store is built once per size through a .reg model applied in one transaction, and loaded once
// before measuring, so that the runs measured find every key and value in place (loading then
// writes nothing). Also: Find in the loaded collection of 10,000, which the collection's index
// answers without walking the list; and adding a device instance while two other managers
// listen and reload.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "context/manager/ctx_mgr.h"
#include "platform/messaging/messaging.h"
#include "platform/object/com_object.h"
#include "platform/registry/reg_file_model.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/store_location.h"
#include "platform/test_support/temporary_directory.h"
#include "resources/class_registration.h"

namespace {

std::atomic<std::size_t> heap_now{0};
std::atomic<std::size_t> heap_peak{0};

void Counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = heap_now.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

void Uncounted(void* p) {
  if (p != nullptr) heap_now.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  Counted(p);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace ctxmgr {
namespace {

constexpr int kProductClasses = 10;
constexpr int kStrings = 5;

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

registry::RegFileValue Text(const std::u16string& name, const std::u16string& text) {
  registry::RegFileValue value;
  value.name = name;
  value.type = REG_SZ;
  const std::u16string terminated = text + u'\0';
  const auto* bytes = reinterpret_cast<const BYTE*>(terminated.data());
  value.data.assign(bytes, bytes + terminated.size() * sizeof(char16_t));
  return value;
}

void AddKey(registry::RegFile* file, const std::u16string& root, const std::u16string& path,
            std::vector<registry::RegFileValue> values) {
  registry::RegFileKey key;
  key.root = root;
  key.sub_key = path;
  key.values = std::move(values);
  file->keys.push_back(std::move(key));
}

// A context key with its two values and its Strings key of kStrings values.
void AddContext(registry::RegFile* file, const std::u16string& path,
                const std::u16string& data_file_name, const std::u16string& tag) {
  AddKey(file, u"HKEY_LOCAL_MACHINE", path,
         {Text(u"InstallIndex", u"1"), Text(data_file_name, tag + u".ini")});
  std::vector<registry::RegFileValue> strings;
  for (int s = 0; s < kStrings; ++s) {
    // Built by appending: gcc 12 misreports `text + temporary` under -Wrestrict at -O3.
    std::u16string name = u"String";
    name += Widen(std::to_string(s));
    std::u16string value = tag;
    value += u'-';
    value += Widen(std::to_string(s));
    strings.push_back(Text(name, value));
  }
  AddKey(file, u"HKEY_LOCAL_MACHINE", path + u"\\Strings", std::move(strings));
}

// One store per size, built on first use and kept, with its directory, for the program's run.
void UseStoreOf(int instances) {
  static auto* stores = new std::map<int, std::unique_ptr<test_support::TemporaryDirectory>>;
  static const bool cleanup = [] {
    std::atexit([] { stores->clear(); });
    return true;
  }();
  static_cast<void>(cleanup);
  auto found = stores->find(instances);
  if (found != stores->end()) {
    registry::UseStateDirectory(found->second->path());
    return;
  }
  auto& directory = (*stores)[instances];
  directory = std::make_unique<test_support::TemporaryDirectory>("ctxmgr-bench");
  registry::UseStateDirectory(directory->path());
  if (FAILED(resources::RegisterServedClasses(u"/usr/lib/ctxmgr/qxctxsvc"))) {
    throw std::runtime_error("class registration");
  }
  registry::RegFile file;
  AddKey(&file, u"HKEY_CLASSES_ROOT",
         u"CLSID\\" + object::GuidToString(CLSID_QXKVOCtxMgr) + u"\\ClassData",
         {Text(u"DefMfg", u"Bench")});
  const std::u16string base = u"Software\\Bench\\Photoweave";
  AddContext(&file, base + u"\\CtxMgr", u"MfgCtxInfoFile", u"bench");
  std::vector<registry::RegFileValue> classes;
  for (int c = 0; c < kProductClasses; ++c) {
    classes.push_back(Text(Widen("Class" + std::to_string(c)), u"Installed"));
  }
  AddKey(&file, u"HKEY_LOCAL_MACHINE", base + u"\\CtxMgr\\ProductClasses", std::move(classes));
  for (int c = 0; c < kProductClasses; ++c) {
    const std::u16string product_class = base + Widen("\\Class" + std::to_string(c));
    AddContext(&file, product_class, u"ProductClassCtxInfoFile",
               Widen("class" + std::to_string(c)));
    for (int d = 0; d < instances / kProductClasses; ++d) {
      AddContext(&file, product_class + Widen("\\DeviceInstances\\Device" + std::to_string(d)),
                 u"InstanceIDCtxInfoFile", Widen("device" + std::to_string(d)));
    }
  }
  if (!registry::ApplyRegFile(file).ok()) throw std::runtime_error("store");
  // The first load copies the manufacturer's values into its own key; later loads write nothing.
  ComPtr<DIQXKVOCtxMgr> warm;
  if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(nullptr, DIQXKVOCtxMgr::kIid,
                                                  reinterpret_cast<void**>(warm.GetAddressOf())))) {
    throw std::runtime_error("manager");
  }
}

LONG LoadedCount(DIQXKVOCtxMgr* manager) {
  ComPtr<IDispatch> all;
  ComPtr<DIQXKVOCtxDescs> descs;
  LONG count = -1;
  if (SUCCEEDED(manager->get_ContextDescriptions(all.GetAddressOf())) &&
      SUCCEEDED(all.As(&descs))) {
    descs->get_Count(&count);
  }
  return count;
}

void BM_ConstructManager(benchmark::State& state) {
  const int instances = static_cast<int>(state.range(0));
  UseStoreOf(instances);
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = heap_now.load();
    heap_peak.store(before);
    ComPtr<DIQXKVOCtxMgr> manager;
    if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(
            nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager.GetAddressOf())))) {
      state.SkipWithError("manager");
      break;
    }
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    if (LoadedCount(manager.Get()) != 1 + kProductClasses + instances) {
      state.SkipWithError("not every context was loaded");
    }
    manager.Reset();
    state.ResumeTiming();
  }
  state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["peak_heap_bytes_per_instance"] = static_cast<double>(peak) / instances;
}
BENCHMARK(BM_ConstructManager)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FindAmongTenThousand(benchmark::State& state) {
  UseStoreOf(10000);
  ComPtr<DIQXKVOCtxMgr> manager;
  if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(
          nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager.GetAddressOf())))) {
    state.SkipWithError("manager");
    return;
  }
  ComPtr<IDispatch> all;
  ComPtr<DIQXKVOCtxDescs> descs;
  manager->get_ContextDescriptions(all.GetAddressOf());
  all.As(&descs);
  object::UniqueBstr id = object::UniqueBstr::From(u"#Bench#Class9#Device999");
  for (auto _ : state) {
    IDispatch* found = nullptr;
    if (descs->Find(id.get(), &found) != S_OK) state.SkipWithError("not found");
    found->Release();
  }
}
BENCHMARK(BM_FindAmongTenThousand);

// A device instance added (BeginNewContext, EndNewContext) on the store of 1,000 device
// instances while two other managers listen: the time runs until the loop has delivered the
// broadcast, so it holds the two listeners' reloads of every context and the three managers'
// events. The instance is removed again outside the time, so every run finds the same store.
void BM_AddDeviceInstanceWithTwoListeners(benchmark::State& state) {
  UseStoreOf(1000);
  ComPtr<DIQXKVOCtxMgr> sender, first, second;
  for (ComPtr<DIQXKVOCtxMgr>* manager : {&sender, &first, &second}) {
    if (FAILED(object::CreateInstance<CQXKVOCtxMgr>(
            nullptr, DIQXKVOCtxMgr::kIid, reinterpret_cast<void**>(manager->GetAddressOf())))) {
      state.SkipWithError("manager");
      return;
    }
  }
  messaging::DeliverPendingMessages();
  object::UniqueBstr id = object::UniqueBstr::From(u"#Bench#Class3#Added");
  for (auto _ : state) {
    ComPtr<IDispatch> desc;
    if (sender->BeginNewContext(id.get(), nullptr, nullptr, desc.GetAddressOf()) != S_OK ||
        sender->EndNewContext(desc.Get()) != S_OK) {
      state.SkipWithError("the context was not added");
      break;
    }
    messaging::DeliverPendingMessages();
    state.PauseTiming();
    if (LoadedCount(first.Get()) != 2 + kProductClasses + 1000) {
      state.SkipWithError("a listener did not reload");
    }
    desc.Reset();
    sender->RemoveContext(id.get());
    messaging::DeliverPendingMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddDeviceInstanceWithTwoListeners)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ctxmgr
