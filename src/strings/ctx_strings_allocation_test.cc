// Running out of memory inside the string collection's Add: every allocation that one Add makes
// is failed in turn, and each failed Add must answer E_OUTOFMEMORY, hand out nothing and leave
// the collection as it was, with no exception crossing the interface.
//
// The program replaces the global allocation functions, so it is a test program of its own: a
// countdown of the calling thread makes the n-th allocation throw std::bad_alloc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "platform/object/bstr.h"
#include "platform/object/com_ptr.h"
#include "platform/text/utf.h"
#include "strings/ctx_strings.h"
#include "strings/strings_fixture.h"

namespace {

thread_local long allocations_before_failure = 0;  // 0: no failure armed
thread_local bool failure_injected = false;

void* Allocate(std::size_t size) {
  if (allocations_before_failure > 0 && --allocations_before_failure == 0) {
    failure_injected = true;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace ctxmgr {
namespace {

// Fails the `ordinal`-th allocation of this thread (from 1) while it lives.
class FailingAllocation {
 public:
  explicit FailingAllocation(long ordinal) {
    failure_injected = false;
    allocations_before_failure = ordinal;
  }
  ~FailingAllocation() { allocations_before_failure = 0; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  static bool Injected() { return failure_injected; }
};

struct ItemState {
  IDispatch* identity;
  std::u16string name;
  LONG id;
  std::u16string value;
  bool operator==(const ItemState&) const = default;
};

void PrintTo(const ItemState& item, std::ostream* out) {
  *out << "{" << text::Utf16ToUtf8(item.name) << ", " << item.id << ", "
       << text::Utf16ToUtf8(item.value) << "}";
}

std::vector<ItemState> StateOf(DIQXKVOCtxStrings* collection) {
  std::vector<ItemState> items;
  const LONG count = CountOf(collection);
  for (LONG index = 1; index <= count; ++index) {
    ComPtr<DIQXKVOCtxString> string = ItemOf(collection, index);
    if (!string) {
      ADD_FAILURE() << "item " << index << " is not a string";
      continue;
    }
    ComPtr<IDispatch> identity;
    EXPECT_EQ(string.As(&identity), S_OK);
    items.push_back(
        {identity.Get(), NameOf(string.Get()), IdOf(string.Get()), ValueOf(string.Get())});
  }
  return items;
}

struct AddCase {
  const char* label;
  bool with_existing_items;
  LONG root;  // 0: a static string
  const char16_t* name;
  LONG id;
  const char16_t* value;  // kAbsent: read from the registry
};

// A case shows as its label in test output (its pointers would differ from build to build).
void PrintTo(const AddCase& k, std::ostream* out) { *out << k.label; }

class CtxStringsAllocationTest : public RegistryTest,
                                 public ::testing::WithParamInterface<AddCase> {};

constexpr std::u16string_view kPath = u"Software\\Allocation\\Strings";

ComPtr<DIQXKVOCtxStrings> NewCollectionFor(const AddCase& k) {
  ComPtr<DIQXKVOCtxStrings> c = NewCollection();
  if (k.with_existing_items) {
    AddStatic(c.Get(), u"Existing", 1, u"an existing value longer than a short text");
    AddStatic(c.Get(), u"Other", 2, u"o");
  }
  return c;
}

TEST_P(CtxStringsAllocationTest, EachFailedAllocationLeavesTheCollectionAsItWas) {
  const AddCase& k = GetParam();
  if (k.root != 0 && k.value == kAbsent) {
    SetText(k.root, std::u16string(kPath), k.name, u"7,0,stored value read on add");
  }
  const object::UniqueBstr name = Bstr(k.name);
  const object::UniqueBstr path = Bstr(k.root != 0 ? kPath : std::u16string_view());
  const object::UniqueBstr value = Bstr(k.value);
  const LONG expected_id = k.value == kAbsent ? 7 : k.id;
  const std::u16string expected_value =
      k.value == kAbsent ? u"stored value read on add" : std::u16string(k.value);

  constexpr long kMostAllocations = 10000;
  long failed_adds = 0;
  bool completed = false;
  for (long ordinal = 1; ordinal <= kMostAllocations && !completed; ++ordinal) {
    const std::string at = std::string(k.label) + ": allocation " + std::to_string(ordinal);
    // A collection of its own for every round, so that an Add that absorbed the failure and
    // succeeded does not change what the next round starts from.
    ComPtr<DIQXKVOCtxStrings> c = NewCollectionFor(k);
    const std::vector<ItemState> before = StateOf(c.Get());
    ComPtr<IDispatch> added;
    HRESULT hr = E_UNEXPECTED;
    bool injected = false;
    bool escaped = false;
    {
      FailingAllocation failing(ordinal);
      try {
        hr = c->Add(name.get(), k.id, 0, k.root, k.root != 0 ? path.get() : nullptr,
                    k.root != 0 ? name.get() : nullptr, value.get(), TRUE, added.GetAddressOf());
      } catch (...) {
        escaped = true;
      }
      injected = FailingAllocation::Injected();
    }
    ASSERT_FALSE(escaped) << at << ": an exception left Add";
    completed = !injected;  // every allocation of the Add has been failed once
    if (FAILED(hr)) {
      ++failed_adds;
      EXPECT_TRUE(injected) << at;
      EXPECT_EQ(hr, E_OUTOFMEMORY) << at;
      EXPECT_FALSE(added) << at;
      EXPECT_EQ(StateOf(c.Get()), before) << at;
    } else {
      // Success, with or without a failure the Add could do without: the whole string.
      EXPECT_EQ(hr, S_OK) << at;
      EXPECT_TRUE(added) << at;
      std::vector<ItemState> after = StateOf(c.Get());
      ASSERT_EQ(after.size(), before.size() + 1) << at;
      const ItemState last = after.back();
      after.pop_back();
      EXPECT_EQ(after, before) << at;
      EXPECT_EQ(last.identity, added.Get()) << at;
      EXPECT_EQ(last.name, k.name) << at;
      EXPECT_EQ(last.id, expected_id) << at;
      EXPECT_EQ(last.value, expected_value) << at;
    }
    if (HasFailure()) break;  // the first faulty allocation tells enough
  }
  EXPECT_TRUE(completed) << k.label << ": Add never ran without a failure";
  // The Add allocates at least the string object and the collection's new entry.
  EXPECT_GE(failed_adds, 2) << k.label;
}

INSTANTIATE_TEST_SUITE_P(
    Adds, CtxStringsAllocationTest,
    ::testing::Values(AddCase{"static into an empty collection", false, 0, u"Short", 3, u"v"},
                      AddCase{"static, long texts, after other items", true, 0,
                              u"A name longer than a short text", 4,
                              u"a value longer than a short text"},
                      AddCase{"stored in the registry", true, kHkcu, u"Stored", 5,
                              u"a stored value longer than a short text"},
                      AddCase{"read from the registry", true, kHkcu, u"ReadBack", 0, kAbsent}),
    [](const ::testing::TestParamInfo<AddCase>& param_info) {
      std::string name;
      for (const char* c = param_info.param.label; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

}  // namespace
}  // namespace ctxmgr
