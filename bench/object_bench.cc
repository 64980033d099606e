// The costs of the object runtime that every call pays: creating and releasing an object,
// asking it for an interface, copying a BSTR-holding VARIANT (what Item and the enumerator do
// for every entry), converting a text argument to a number (what Invoke does for a string passed
// where a long is expected), and enumerating a collection's entries.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <span>

#include "platform/object/com_object.h"
#include "platform/object/enum_variant.h"
#include "platform/object/variant.h"

namespace {

using namespace ctxmgr;

// BenchObject implements two separate interfaces so that BM_QueryInterface can hold one and ask
// for the other.
struct IBenchValue : IUnknown {
  static constexpr GUID kIid = {0xBE7C0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  virtual LONG Value() = 0;
};
struct IBenchOther : IUnknown {
  static constexpr GUID kIid = {0xBE7C0002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
  virtual LONG Other() = 0;
};

class BenchObject : public object::ObjectRoot, public IBenchValue, public IBenchOther {
 public:
  // The map is static because the returned span only points at it, so the entries must outlive the
  // call.
  static std::span<const object::InterfaceEntry> InterfaceMap() {
    static constexpr object::InterfaceEntry kMap[] = {
        object::InterfaceOf<BenchObject, IBenchValue>(),
        object::InterfaceOf<BenchObject, IBenchOther>(),
    };
    return kMap;
  }
  LONG Value() override { return 1; }
  LONG Other() override { return 2; }

  // Public, so that BM_EnumerateEntries can fill it directly; neither interface reaches it.
  object::VariantList entries;
};

void BM_CreateAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    IBenchValue* value = nullptr;
    if (FAILED(object::CreateInstance<BenchObject>(nullptr, IBenchValue::kIid,
                                                   reinterpret_cast<void**>(&value)))) {
      std::abort();
    }
    benchmark::DoNotOptimize(value);
    // Gives back the reference that CreateInstance handed out; without it every iteration would
    // leave an object behind.
    value->Release();
  }
}
BENCHMARK(BM_CreateAndRelease);

void BM_QueryInterface(benchmark::State& state) {
  ComPtr<IBenchValue> value;
  if (FAILED(object::CreateInstance<BenchObject>(nullptr, IBenchValue::kIid,
                                                 reinterpret_cast<void**>(value.GetAddressOf())))) {
    state.SkipWithError("CreateInstance");
    return;
  }
  // `value` holds its own reference throughout, so the Release below never destroys the object and
  // the loop times only the lookup and the reference counting.
  for (auto _ : state) {
    IBenchOther* other = nullptr;
    value->QueryInterface(IBenchOther::kIid, reinterpret_cast<void**>(&other));
    benchmark::DoNotOptimize(other);
    other->Release();
  }
}
BENCHMARK(BM_QueryInterface);

void BM_VariantCopyText(benchmark::State& state) {
  object::UniqueVariant source = object::UniqueVariant::FromText(u"#Corvanteq#Scanner#0001");
  object::UniqueVariant copy;
  for (auto _ : state) {
    // `copy` lives across iterations, so from the second one on VariantCopy also has the previous
    // text to free before it stores the new one.
    VariantCopy(copy.get(), source.get());
    benchmark::DoNotOptimize(copy.get()->bstrVal);
  }
}
BENCHMARK(BM_VariantCopyText);

void BM_VariantChangeTypeTextToI4(benchmark::State& state) {
  // The blanks and the sign make the conversion handle more than digits; the result is -123456.
  object::UniqueVariant source = object::UniqueVariant::FromText(u" -123456 ");
  object::UniqueVariant number;
  for (auto _ : state) {
    VariantChangeType(number.get(), source.get(), 0, VT_I4);
    benchmark::DoNotOptimize(number.get()->lVal);
  }
}
BENCHMARK(BM_VariantChangeTypeTextToI4);

// One _NewEnum walk over `range(0)` text entries, ten at a time.
void BM_EnumerateEntries(benchmark::State& state) {
  // Holds the concrete class, not an interface, because the loop below needs the `entries` member.
  ComPtr<object::ComObject<BenchObject>> collection;
  if (FAILED(object::CreateObject<BenchObject>(&collection))) {
    state.SkipWithError("CreateObject");
    return;
  }
  for (int64_t i = 0; i < state.range(0); ++i) {
    collection->entries.push_back(object::UniqueVariant::FromText(u"#Corvanteq#Scanner"));
  }
  // BenchObject inherits IUnknown twice, once through each interface, so a direct conversion would
  // be ambiguous; going through IBenchValue picks one.
  IUnknown* owner = static_cast<IBenchValue*>(collection.Get());
  for (auto _ : state) {
    ComPtr<IEnumVARIANT> enumerator;
    if (FAILED(object::CreateVariantEnumerator(owner, &collection->entries,
                                               enumerator.GetAddressOf()))) {
      state.SkipWithError("CreateVariantEnumerator");
      break;
    }
    VARIANT items[10];
    ULONG fetched = 0;
    // The comma drops Next's result and lets `fetched` decide, so a short last batch is still
    // cleared. With 100 entries, ten calls bring ten each and the eleventh brings none, ending the
    // walk.
    while (enumerator->Next(10, items, &fetched), fetched > 0) {
      // The caller owns the returned variants, and only the first `fetched` elements of the
      // uninitialised array have been filled.
      for (ULONG i = 0; i < fetched; ++i) VariantClear(&items[i]);
    }
  }
  // Counts entries, not walks, so the rates for 100 and 10000 entries can be compared.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnumerateEntries)->Arg(100)->Arg(10000);

}  // namespace
