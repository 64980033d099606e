#include "platform/object/interface_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace ctxmgr::object {
namespace {

struct ITestOwn : IUnknown {
  static constexpr GUID kIid = {0x7E571001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
};
struct ITestHandedOn : IUnknown {
  static constexpr GUID kIid = {0x7E571002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
};

// Counts its references by hand; its delegate answers anything with another object, as an
// aggregating class hands requests on to its inner object.
class Mapped : public ITestOwn {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }

  HRESULT HandOn(REFIID iid, void** object) {
    asked.push_back(iid);
    *object = static_cast<ITestHandedOn*>(&other);
    other.AddRef();
    return S_OK;
  }

  class Other : public ITestHandedOn {
   public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    ULONG count = 0;
  };

  ULONG count = 0;
  std::vector<IID> asked;
  Other other;
};

constexpr InterfaceEntry kOwnThenDelegate[] = {
    InterfaceOf<Mapped, ITestOwn>(),
    DelegateTo<Mapped, &Mapped::HandOn>(),
};

TEST(InterfaceMapTest, IUnknownIsTheFirstEntryAndOnlyOtherInterfacesAreHandedOn) {
  Mapped mapped;
  void* object = nullptr;
  ASSERT_EQ(QueryInterfaceMap(&mapped, kOwnThenDelegate, IUnknown::kIid, &object), S_OK);
  EXPECT_EQ(object, static_cast<ITestOwn*>(&mapped));
  EXPECT_EQ(mapped.count, 1u);
  EXPECT_TRUE(mapped.asked.empty());

  ASSERT_EQ(QueryInterfaceMap(&mapped, kOwnThenDelegate, ITestHandedOn::kIid, &object), S_OK);
  EXPECT_EQ(object, static_cast<ITestHandedOn*>(&mapped.other));
  EXPECT_EQ(mapped.other.count, 1u);
  ASSERT_EQ(mapped.asked.size(), 1u);
  EXPECT_EQ(mapped.asked.front(), ITestHandedOn::kIid);
}

// A map that puts its delegating entry first breaks the rule that the first entry is the
// identity: a debug build stops on it, and a build without assertions still never hands out
// the delegate's object as this object's IUnknown.
TEST(InterfaceMapDeathTest, ADelegatingEntryIsNeverAskedForIUnknown) {
  static constexpr InterfaceEntry kDelegateFirst[] = {
      DelegateTo<Mapped, &Mapped::HandOn>(),
      InterfaceOf<Mapped, ITestOwn>(),
  };
  Mapped mapped;
  void* object = &mapped;
#ifdef NDEBUG
  EXPECT_EQ(QueryInterfaceMap(&mapped, kDelegateFirst, IUnknown::kIid, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_TRUE(mapped.asked.empty());
  EXPECT_EQ(mapped.other.count, 0u);
#else
  EXPECT_DEATH((void)QueryInterfaceMap(&mapped, kDelegateFirst, IUnknown::kIid, &object),
               "identity");
#endif
}

}  // namespace
}  // namespace ctxmgr::object
