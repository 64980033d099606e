/*
 * Exercises the status word through the interfaces of a test object. The first test runs a table
 * of changes against one object and compares the raw word with both flag getters after each. The
 * second sets the stale flag and checks that naming is refused while the status methods keep
 * working, so that the flag can be cleared and naming resumes.
 */
#include "descriptions/framework/obj_status_impl.h"

#include <gtest/gtest.h>

#include "descriptions/framework/framework_test_object.h"
#include "resources/string_table.h"

namespace ctxmgr {
namespace {

using test_support::CreateFrameworkTestObject;

// The flags are expected as 0 or 1, not as masks: a set stale bit is 2 in the word but reads as 1.
struct Word {
  LONG status;
  LONG dirty;
  LONG stale;
};

Word Read(IQXKVOObjStatus* status) {
  Word word{};
  EXPECT_EQ(status->GetStatus(&word.status), S_OK);
  EXPECT_EQ(status->IsDirty(&word.dirty), S_OK);
  EXPECT_EQ(status->IsStale(&word.stale), S_OK);
  return word;
}

TEST(ObjStatusImplTest, BitsAreSetClearedAndKept) {
  struct Step {
    const char* name;
    HRESULT (*apply)(IQXKVOObjStatus*);
    Word after;
  };
  // The order matters, as each step starts from the word the previous one left. From -1, clearing
  // bit 0 gives 0xFFFFFFFE, clearing bit 1 then gives 0xFFFFFFFC, and setting bit 1 again returns
  // to 0xFFFFFFFE, with the upper bits untouched throughout.
  const Step steps[] = {
      {"new object", [](IQXKVOObjStatus*) { return S_OK; }, {0, 0, 0}},
      {"SetDirty 5 sets only bit 0", [](IQXKVOObjStatus* s) { return s->SetDirty(5); }, {1, 1, 0}},
      {"SetStatus all bits", [](IQXKVOObjStatus* s) { return s->SetStatus(-1); }, {-1, 1, 1}},
      {"SetDirty 0 clears bit 0",
       [](IQXKVOObjStatus* s) { return s->SetDirty(0); },
       {static_cast<LONG>(0xFFFFFFFEu), 0, 1}},
      {"SetStale 0 clears bit 1",
       [](IQXKVOObjStatus* s) { return s->SetStale(0); },
       {static_cast<LONG>(0xFFFFFFFCu), 0, 0}},
      {"SetStale -1 sets bit 1",
       [](IQXKVOObjStatus* s) { return s->SetStale(-1); },
       {static_cast<LONG>(0xFFFFFFFEu), 0, 1}},
      {"SetStatus without bit 1",
       [](IQXKVOObjStatus* s) { return s->SetStatus(0x100); },
       {0x100, 0, 0}},
  };
  auto object = CreateFrameworkTestObject(resources::kIdsContextDescription);
  ASSERT_TRUE(object.status);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.apply(object.status.Get()), S_OK);
    const Word word = Read(object.status.Get());
    EXPECT_EQ(word.status, step.after.status);
    EXPECT_EQ(word.dirty, step.after.dirty);
    EXPECT_EQ(word.stale, step.after.stale);
  }
  EXPECT_EQ(object.status->GetStatus(nullptr), E_POINTER);
  EXPECT_EQ(object.status->IsDirty(nullptr), E_POINTER);
  EXPECT_EQ(object.status->IsStale(nullptr), E_POINTER);
}

TEST(ObjStatusImplTest, StaleObjectRefusesItsOperationsButStillAnswersItsStatus) {
  auto object = CreateFrameworkTestObject(resources::kIdsContextDescription);
  ASSERT_EQ(object.status->SetStale(1), S_OK);
  object::UniqueBstr name;
  EXPECT_EQ(object.named->GetName(name.put()), kStaleResult);
  // The refusal is decided before the name argument is passed on, so even a null name gets the
  // stale result.
  EXPECT_EQ(object.named->SetName(nullptr), kStaleResult);
  EXPECT_EQ(static_cast<DWORD>(kStaleResult), 0xFFFFFFFEu);
  EXPECT_TRUE(FAILED(kStaleResult));
  LONG stale = 0;
  EXPECT_EQ(object.status->IsStale(&stale), S_OK);
  EXPECT_EQ(stale, 1);

  // SetStale does not consult the stale flag itself, which is what makes this way back possible.
  ASSERT_EQ(object.status->SetStale(0), S_OK);
  ASSERT_EQ(object.named->GetName(name.put()), S_OK);
  EXPECT_EQ(name.view(), u"ContextDescription");  // the refused SetName changed nothing
}

}  // namespace
}  // namespace ctxmgr
