#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <string>

namespace ctxmgr::resources {
namespace {

TEST(StringTableTest, EveryTextOfTheTableInBothForms) {
  const struct {
    UINT id;
    const char* text;
  } cases[] = {
      {1001, "ContextManager"},
      {1002, "Name"},
      {1003, "PCFriendlyName"},
      {1004, "ContextDescriptions"},
      {1005, "ContextDescription"},
      {1006, "ContextStrings"},
      {1007, "ContextString"},
      {1008, "ContextID"},
      {1009, "DataFileName"},
      {1010, "OSDeviceString"},
      {1011, "ID"},
      {1012, "RegRoot"},
      {1013, "IsDynamic"},
      {1014, "RegPath"},
      {1015, "RegKeyName"},
      {1016, "Value"},
      {1017, "qxdevmgmt"},
      {1018, "qxctxsvc"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FindStringUtf8(c.id).has_value()) << c.id;
    EXPECT_EQ(*FindStringUtf8(c.id), c.text) << c.id;
    const std::string narrow(c.text);
    ASSERT_TRUE(FindString(c.id).has_value()) << c.id;
    EXPECT_EQ(*FindString(c.id), std::u16string(narrow.begin(), narrow.end())) << c.id;
  }
}

TEST(StringTableTest, IdsOutsideTheTableHaveNoText) {
  for (UINT id : {0u, 1000u, 1019u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(FindString(id).has_value()) << id;
    char buffer[8] = "x";
    EXPECT_EQ(LoadStringA(id, buffer, 8), 0) << id;
  }
}

TEST(StringTableTest, LoadStringCopiesAndCutsToTheBuffer) {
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
  char untouched[4] = "abc";
  EXPECT_EQ(LoadStringA(kIdsContextManager, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(LoadStringA(kIdsContextManager, nullptr, 10), 0);
}

}  // namespace
}  // namespace ctxmgr::resources
