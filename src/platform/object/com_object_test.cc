/*
 * Checks the life of objects built by CreateInstance and CreateObject: construction, queries,
 * counting, aggregation and destruction. The test classes write each final step to a shared
 * journal, and the tests compare it with the expected order. Inner also takes references to itself
 * during its final steps, and Outer aggregates an Inner, so that the count guards and the
 * delegation between the two unknowns are exercised together. The fixture clears the journal
 * before each of its tests and checks afterwards that the module lock count is back where it
 * began.
 */
#include "platform/object/com_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctxmgr::object {
namespace {

struct ITestValue : IUnknown {
  static constexpr GUID kIid = {0x7E570001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  virtual HRESULT GetValue(LONG* value) = 0;
};
struct ITestExtra : IUnknown {
  static constexpr GUID kIid = {0x7E570002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
  virtual HRESULT Twice(LONG* value) = 0;
};
struct ITestOuter : IUnknown {
  static constexpr GUID kIid = {0x7E570003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
  virtual HRESULT OuterValue(LONG* value) = 0;
};
// No class here lists this interface, so asking for it exercises the refusal path.
struct ITestNobody : IUnknown {
  static constexpr GUID kIid = {0x7E570004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};
};

// What the objects of a test did, in order.
std::vector<std::string> journal;

// Hands itself out during FinalConstruct and FinalRelease: the guards keep it alive.
class Inner : public ObjectRoot, public ITestValue, public ITestExtra {
 public:
  // The defaults give a working object whose Twice() is 42; a failing `construct_result` makes
  // FinalConstruct fail after it has already handed the object out.
  explicit Inner(LONG value = 21, HRESULT construct_result = S_OK)
      : value_(value), construct_result_(construct_result) {}
  ~Inner() override { journal.push_back("inner deleted"); }

  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {
        InterfaceOf<Inner, ITestValue>(),
        InterfaceOf<Inner, ITestExtra>(),
    };
    return kMap;
  }

  HRESULT FinalConstruct() {
    journal.push_back("inner constructed");
    HandItselfOut();
    return construct_result_;
  }
  // Also runs after a failed FinalConstruct, so it cannot assume that construction succeeded.
  void FinalRelease() {
    journal.push_back("inner released");
    HandItselfOut();
  }

  HRESULT GetValue(LONG* value) override {
    *value = value_;
    return S_OK;
  }
  HRESULT Twice(LONG* value) override {
    *value = 2 * value_;
    return S_OK;
  }

 private:
  // Takes a reference and drops it on return. Standalone, the count goes 1, 2, 1 in
  // FinalConstruct; starting from 0 it would come back to 0 and destroy the object midway. In
  // FinalRelease it moves from kReleaseGuard up by one and back. Inside an Outer the query goes to
  // the outer, whose `inner_` is empty in both phases, so it is refused and `self` stays null; the
  // result is therefore ignored.
  void HandItselfOut() {
    ComPtr<ITestExtra> self;
    GetControllingUnknown()->QueryInterface(ITestExtra::kIid,
                                            reinterpret_cast<void**>(self.GetAddressOf()));
  }

  LONG value_;
  HRESULT construct_result_;
};

class NotAggregatable : public ObjectRoot, public ITestValue {
 public:
  static constexpr bool kAggregatable = false;
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<NotAggregatable, ITestValue>()};
    return kMap;
  }
  HRESULT GetValue(LONG* value) override {
    *value = 0;
    return S_OK;
  }
};

// Aggregates an Inner and answers what it does not know itself with the inner's interfaces.
class Outer : public ObjectRoot, public ITestOuter {
 public:
  ~Outer() override { journal.push_back("outer deleted"); }

  // The own interface must stay first: ComObject takes the object's identity from the front entry.
  // The delegate entry then passes on what the entry before it did not answer.
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {
        InterfaceOf<Outer, ITestOuter>(),
        DelegateTo<Outer, &Outer::AskInner>(),
    };
    return kMap;
  }

  // An aggregated object must be asked for IUnknown, which yields the inner's non-delegating
  // unknown. The inner's value is 4, and a failure here becomes the failure of the outer's own
  // creation.
  HRESULT FinalConstruct() {
    return CreateInstance<Inner>(GetControllingUnknown(), IUnknown::kIid,
                                 reinterpret_cast<void**>(inner_.GetAddressOf()), 4);
  }
  // The inner is let go here rather than in the destructor, because its FinalRelease still queries
  // the outer. At this point the outer is whole and its count is guarded.
  void FinalRelease() {
    journal.push_back("outer released");
    inner_.Reset();
  }

  HRESULT OuterValue(LONG* value) override {
    *value = -1;
    return S_OK;
  }
  // `inner_` is null while the inner is being created and while it is being released, and the
  // inner's queries arrive here in both phases.
  HRESULT AskInner(REFIID iid, void** object) {
    return inner_ ? inner_->QueryInterface(iid, object) : E_NOINTERFACE;
  }

 private:
  ComPtr<IUnknown> inner_;
};

// The reference is given back before returning, so the result serves for comparing addresses and
// is valid just as long as the caller keeps the object alive.
IUnknown* Identity(IUnknown* object) {
  IUnknown* identity = nullptr;
  EXPECT_EQ(object->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(&identity)), S_OK);
  identity->Release();
  return identity;
}

// Pointers local to a test body are gone before TearDown runs, so a lock count that differs there
// means an object outlived its test or was unlocked too often.
class ComObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    locks_before_ = ModuleLockCount();
  }
  void TearDown() override { EXPECT_EQ(ModuleLockCount(), locks_before_); }
  LONG locks_before_ = 0;
};

TEST_F(ComObjectTest, StandaloneLifetimeRunsFinalStepsOnceAndSurvivesSelfHandOut) {
  ComPtr<ITestExtra> extra;
  ASSERT_EQ(CreateInstance<Inner>(nullptr, ITestExtra::kIid,
                                  reinterpret_cast<void**>(extra.GetAddressOf())),
            S_OK);
  EXPECT_EQ(journal, (std::vector<std::string>{"inner constructed"}));
  EXPECT_EQ(ModuleLockCount(), locks_before_ + 1);
  LONG value = 0;
  ASSERT_EQ(extra->Twice(&value), S_OK);
  EXPECT_EQ(value, 42);

  ComPtr<ITestValue> as_value;
  ASSERT_EQ(extra.As(&as_value), S_OK);
  // IUnknown is the first entry of the map, whichever interface it is asked through.
  EXPECT_EQ(Identity(extra.Get()), static_cast<IUnknown*>(as_value.Get()));
  // `extra` and `as_value` hold one reference each and this call adds the third; Identity() has
  // already returned its own.
  EXPECT_EQ(extra->AddRef(), 3u);
  EXPECT_EQ(extra->Release(), 2u);

  as_value.Reset();
  extra.Reset();
  EXPECT_EQ(journal,
            (std::vector<std::string>{"inner constructed", "inner released", "inner deleted"}));
}

TEST_F(ComObjectTest, QueryRefusesWithNullAndChecksItsOutput) {
  ComPtr<ITestValue> value;
  ASSERT_EQ(CreateInstance<Inner>(nullptr, ITestValue::kIid,
                                  reinterpret_cast<void**>(value.GetAddressOf())),
            S_OK);
  void* nobody = &value;
  EXPECT_EQ(value->QueryInterface(ITestNobody::kIid, &nobody), E_NOINTERFACE);
  EXPECT_EQ(nobody, nullptr);
  EXPECT_EQ(value->QueryInterface(ITestValue::kIid, nullptr), E_POINTER);

  // A creation whose query is refused destroys the new object.
  journal.clear();
  // The object is built before the query is refused, and dropping the creation's temporary
  // reference then takes its count from 1 to 0. `value` is a separate object and stays alive, so
  // the journal shows just the new one.
  void* refused = &value;
  EXPECT_EQ(CreateInstance<Inner>(nullptr, ITestNobody::kIid, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"inner constructed", "inner released", "inner deleted"}));
  EXPECT_EQ(CreateInstance<Inner>(nullptr, ITestValue::kIid, nullptr), E_POINTER);
}

TEST_F(ComObjectTest, FailedFinalConstructDestroysTheObjectAndReturnsTheFailure) {
  void* out = &journal;
  // The trailing arguments reach Inner's constructor: value 1, and E_FAIL as the result of
  // FinalConstruct.
  EXPECT_EQ(CreateInstance<Inner>(nullptr, ITestValue::kIid, &out, 1, E_FAIL), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"inner constructed", "inner released", "inner deleted"}));
}

TEST_F(ComObjectTest, AggregatedInnerAnswersThroughTheOuterAndCountsOnIt) {
  ComPtr<ITestOuter> outer;
  ASSERT_EQ(CreateInstance<Outer>(nullptr, ITestOuter::kIid,
                                  reinterpret_cast<void**>(outer.GetAddressOf())),
            S_OK);
  IUnknown* outer_identity = Identity(outer.Get());

  ComPtr<ITestValue> value;
  // The outer does not list ITestValue, so the query goes through AskInner to the inner's
  // non-delegating unknown, which consults the inner's map. The reference lands on the outer's
  // count.
  ASSERT_EQ(outer.As(&value), S_OK);
  LONG number = 0;
  ASSERT_EQ(value->GetValue(&number), S_OK);
  EXPECT_EQ(number, 4);

  // The inner's interfaces speak for the outer: identity, the outer's own interfaces, counts.
  EXPECT_EQ(Identity(value.Get()), outer_identity);
  ComPtr<ITestOuter> back;
  ASSERT_EQ(value.As(&back), S_OK);
  EXPECT_EQ(back.Get(), outer.Get());
  ComPtr<ITestExtra> extra;
  ASSERT_EQ(value.As(&extra), S_OK);
  EXPECT_EQ(outer->AddRef(), 5u);  // outer, value, back, extra, and this one
  // Released through the inner's interface although it was added through the outer's: both reach
  // the same count, which goes from 5 to 4.
  EXPECT_EQ(value->Release(), 4u);
  ComPtr<ITestNobody> nobody;
  // The query travels from the inner to the outer and back to the inner. It ends there because
  // `inner_` is the non-delegating unknown; the delegating one would send it round again.
  EXPECT_EQ(value.As(&nobody), E_NOINTERFACE);

  outer.Reset();
  back.Reset();
  extra.Reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"inner constructed"}));  // value keeps both alive
  // The last reference is dropped through an inner interface but takes the outer's count to 0. The
  // outer's FinalRelease then resets `inner_`, so the inner is gone before the outer's destructor
  // runs.
  value.Reset();
  EXPECT_EQ(journal,
            (std::vector<std::string>{"inner constructed", "outer released", "inner released",
                                      "inner deleted", "outer deleted"}));
}

TEST_F(ComObjectTest, AggregationMustAskForIUnknownOfAnAggregatableClass) {
  ComPtr<ITestOuter> outer;
  ASSERT_EQ(CreateInstance<Outer>(nullptr, ITestOuter::kIid,
                                  reinterpret_cast<void**>(outer.GetAddressOf())),
            S_OK);
  void* out = &outer;
  EXPECT_EQ(CreateInstance<Inner>(outer.Get(), ITestValue::kIid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CreateInstance<NotAggregatable>(outer.Get(), IUnknown::kIid, &out),
            CLASS_E_NOAGGREGATION);
  // Without an outer the same class can be created. `out` is a raw pointer that owns a reference,
  // so the next line must release it by hand, through the interface type that was asked for.
  EXPECT_EQ(CreateInstance<NotAggregatable>(nullptr, ITestValue::kIid, &out), S_OK);
  static_cast<ITestValue*>(out)->Release();
}

TEST_F(ComObjectTest, CreateObjectGivesTheConcreteObjectWithOneReference) {
  ComPtr<ComObject<Inner>> object;
  ASSERT_EQ(CreateObject<Inner>(&object, 8), S_OK);
  LONG value = 0;
  ASSERT_EQ(object->GetValue(&value), S_OK);
  EXPECT_EQ(value, 8);
  ComPtr<ITestValue> as_interface(object.Get());
  // This gives up the reference `object` itself owns; the 1 left belongs to `as_interface`. Detach
  // must follow, or the smart pointer would release the same reference again.
  EXPECT_EQ(object->Release(), 1u);
  object.Detach();
  as_interface.Reset();
  EXPECT_EQ(journal.back(), "inner deleted");
  EXPECT_EQ(CreateObject<Inner>(&object, 1, E_FAIL), E_FAIL);
  EXPECT_FALSE(object);
}

// Keeps a reference to itself from its FinalRelease: the object would be freed under it.
class Keeper : public ObjectRoot, public ITestValue {
 public:
  static std::span<const InterfaceEntry> InterfaceMap() {
    static constexpr InterfaceEntry kMap[] = {InterfaceOf<Keeper, ITestValue>()};
    return kMap;
  }
  // Leaves the count at kReleaseGuard + 1, which the assertion after FinalRelease reports before
  // the delete.
  void FinalRelease() { GetControllingUnknown()->AddRef(); }
  HRESULT GetValue(LONG* value) override {
    *value = 0;
    return S_OK;
  }
};

#ifndef NDEBUG
// Compiled just where assert is active. The statement runs in a child process, so the abort does
// not end the test run, and the expected text is matched against what the child prints.
TEST(ComObjectDeathTest, FinalReleaseThatKeepsAReferenceIsCaughtInDebugBuilds) {
  EXPECT_DEATH(
      {
        ITestValue* value = nullptr;
        if (SUCCEEDED(CreateInstance<Keeper>(nullptr, ITestValue::kIid,
                                             reinterpret_cast<void**>(&value)))) {
          value->Release();
        }
      },
      "FinalRelease kept or dropped a reference");
}
#endif

}  // namespace
}  // namespace ctxmgr::object
