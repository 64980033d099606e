/*
 * Checks the string table from both sides: the lookups that return views, and the LoadString
 * functions that copy into a buffer. The cases cover each text under its number, IDs beside the
 * table, and buffers that are ample, exact, short, empty or absent.
 */
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <string>

namespace ctxmgr::resources {
namespace {

// The numbers are the resources' own: callers see them (GetNameResourceID), so they are pinned
// here once and used everywhere else through their names.
TEST(StringTableTest, EveryTextOfTheTableInBothForms) {
  // The number is written out beside the constant, so that renumbering a constant fails even
  // though lookups through its name would still work.
  const struct {
    UINT id;
    UINT number;
    const char* text;
  } cases[] = {
      {kIdsContextManager, 1001, "ContextManager"},
      {kIdsName, 1002, "Name"},
      {kIdsPCFriendlyName, 1003, "PCFriendlyName"},
      {kIdsContextDescriptions, 1004, "ContextDescriptions"},
      {kIdsContextDescription, 1005, "ContextDescription"},
      {kIdsContextStrings, 1006, "ContextStrings"},
      {kIdsContextString, 1007, "ContextString"},
      {kIdsContextID, 1008, "ContextID"},
      {kIdsDataFileName, 1009, "DataFileName"},
      {kIdsOSDeviceString, 1010, "OSDeviceString"},
      {kIdsID, 1011, "ID"},
      {kIdsRegRoot, 1012, "RegRoot"},
      {kIdsIsDynamic, 1013, "IsDynamic"},
      {kIdsRegPath, 1014, "RegPath"},
      {kIdsRegKeyName, 1015, "RegKeyName"},
      {kIdsValue, 1016, "Value"},
      {kIdsGroupName, 1017, "qxdevmgmt"},
      {kIdsServiceName, 1018, "qxctxsvc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.number) << c.text;
    ASSERT_TRUE(FindStringUtf8(c.id).has_value()) << c.id;
    EXPECT_EQ(*FindStringUtf8(c.id), c.text) << c.id;
    // The texts are plain ASCII, so widening them byte by byte gives the expected UTF-16.
    const std::string narrow(c.text);
    ASSERT_TRUE(FindString(c.id).has_value()) << c.id;
    EXPECT_EQ(*FindString(c.id), std::u16string(narrow.begin(), narrow.end())) << c.id;
  }
}

TEST(StringTableTest, IdsOutsideTheTableHaveNoText) {
  // The table runs from 1001 to 1018, so 1000 and 1019 are its direct neighbours; 0 and the
  // largest ID are the ends of the type.
  for (UINT id : {0u, kIdsContextManager - 1, kIdsServiceName + 1, 0xFFFFFFFFu}) {
    EXPECT_FALSE(FindString(id).has_value()) << id;
    char buffer[8] = "x";
    EXPECT_EQ(LoadStringA(id, buffer, 8), 0) << id;
  }
}

TEST(StringTableTest, LoadStringCopiesAndCutsToTheBuffer) {
  // The text has 14 characters: capacity 15 just holds it with its NUL, 14 loses the last
  // character, and 1 leaves room for the NUL alone.
  const struct {
    int capacity;
    int copied;
    const char* text;
  } cases[] = {{64, 14, "ContextManager"},
               {15, 14, "ContextManager"},
               {14, 13, "ContextManage"},
               {1, 0, ""}};
  for (const auto& c : cases) {
    char narrow[64];
    WCHAR wide[64];
    EXPECT_EQ(LoadStringA(kIdsContextManager, narrow, c.capacity), c.copied) << c.capacity;
    EXPECT_STREQ(narrow, c.text) << c.capacity;
    EXPECT_EQ(LoadStringW(kIdsContextManager, wide, c.capacity), c.copied) << c.capacity;
    const std::string want(c.text);
    EXPECT_EQ(std::u16string(wide), std::u16string(want.begin(), want.end())) << c.capacity;
  }
  // With no capacity, not even a NUL may be written.
  char untouched[4] = "abc";
  EXPECT_EQ(LoadStringA(kIdsContextManager, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(LoadStringA(kIdsContextManager, nullptr, 10), 0);
}

}  // namespace
}  // namespace ctxmgr::resources
