/*
 * Checks how an object gets its name, from a string resource at creation and later through
 * SetName, and that the resource number is kept apart from it. Objects are made by a test class
 * that takes the resource number as an argument. Null and empty names are told apart throughout.
 */
#include "descriptions/framework/base_object.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "descriptions/framework/framework_test_object.h"
#include "resources/string_table.h"

namespace ctxmgr {
namespace {

using test_support::CreateFrameworkTestObject;

// GetName as a value: nullopt for a null string.
std::optional<std::u16string> NameOf(IQXKVONamedObject* named) {
  object::UniqueBstr name;
  EXPECT_EQ(named->GetName(name.put()), S_OK);
  // Checked before the view is taken, because a null name and an empty one would otherwise look
  // the same.
  if (name.is_null()) return std::nullopt;
  return std::u16string(name.view());
}

TEST(BaseObjectTest, NewObjectsAreNamedFromTheirResource) {
  struct Case {
    LONG resource;
    std::optional<std::u16string> name;
  };
  const Case cases[] = {
      {resources::kIdsContextManager, u"ContextManager"},
      {resources::kIdsContextDescriptions, u"ContextDescriptions"},
      {resources::kIdsContextDescription, u"ContextDescription"},
      {resources::kIdsContextStrings, u"ContextStrings"},
      {resources::kIdsContextString, u"ContextString"},
      {4711, std::nullopt},  // no such resource: no name, and construction still succeeds
  };
  for (const Case& c : cases) {
    // Adds the resource number to a failure message, which would otherwise not say which case
    // failed.
    SCOPED_TRACE(c.resource);
    auto object = CreateFrameworkTestObject(c.resource);
    ASSERT_TRUE(object.named);
    EXPECT_EQ(NameOf(object.named.Get()), c.name);
  }
}

TEST(BaseObjectTest, SetNameCopiesAndNullClearsTheName) {
  auto object = CreateFrameworkTestObject(resources::kIdsContextDescription);
  // The length 8 is given explicitly: 3 characters, a null and 4 more. Without it the text would
  // end at the null, and the test could not show that SetName copies by length.
  object::UniqueBstr given = object::UniqueBstr::From(std::u16string_view(u"new\0name", 8));
  ASSERT_EQ(object.named->SetName(given.get()), S_OK);
  given.reset();  // the object kept its own copy
  EXPECT_EQ(NameOf(object.named.Get()), std::u16string(u"new\0name", 8));

  object::UniqueBstr empty = object::UniqueBstr::From(u"");
  ASSERT_EQ(object.named->SetName(empty.get()), S_OK);
  // An empty name stays a name; only the null below removes it.
  EXPECT_EQ(NameOf(object.named.Get()), u"");

  ASSERT_EQ(object.named->SetName(nullptr), S_OK);
  EXPECT_EQ(NameOf(object.named.Get()), std::nullopt);
  EXPECT_EQ(object.named->GetName(nullptr), E_POINTER);
}

TEST(BaseObjectTest, NameResourceIdIsKeptWithoutReloadingTheName) {
  ComPtr<object::ComObject<test_support::FrameworkTestObject>> object;
  ASSERT_EQ(object::CreateObject<test_support::FrameworkTestObject>(&object,
                                                                    resources::kIdsContextStrings),
            S_OK);
  LONG id = 0;
  ASSERT_EQ(object->GetNameResourceID(&id), S_OK);
  EXPECT_EQ(id, static_cast<LONG>(resources::kIdsContextStrings));
  ASSERT_EQ(object->SetNameResourceID(resources::kIdsContextString), S_OK);
  ASSERT_EQ(object->GetNameResourceID(&id), S_OK);
  EXPECT_EQ(id, static_cast<LONG>(resources::kIdsContextString));
  // The number now belongs to another resource, yet the name is still the one loaded at creation.
  EXPECT_EQ(std::u16string_view(object->name()), u"ContextStrings");
  EXPECT_EQ(object->GetNameResourceID(nullptr), E_POINTER);
  EXPECT_EQ(object->GetObjectName(nullptr), E_POINTER);
}

}  // namespace
}  // namespace ctxmgr
