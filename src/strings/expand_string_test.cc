#include "strings/expand_string.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"
#include "strings/ctx_string.h"
#include "strings/ctx_strings.h"
#include "strings/strings_fixture.h"

namespace ctxmgr {
namespace {

class ExpandStringTest : public RegistryTest {
 protected:
  // The chain of a device instance: instance → product class → manufacturer "#Mfg".
  void SetUp() override {
    RegistryTest::SetUp();
    manufacturer_ = NewCollection();
    product_class_ = NewCollection();
    instance_ = NewCollection();
    ASSERT_EQ(manufacturer_->put_ContextID(Bstr(u"#Mfg").get()), S_OK);  // adds ImagesDir
    ASSERT_EQ(product_class_->put_ContextID(Bstr(u"#Mfg#Class").get()), S_OK);
    ASSERT_EQ(instance_->put_ContextID(Bstr(u"#Mfg#Class#Inst").get()), S_OK);
    ASSERT_EQ(product_class_->put_Parent(manufacturer_.Get()), S_OK);
    ASSERT_EQ(instance_->put_Parent(product_class_.Get()), S_OK);
  }

  std::u16string Pictures() const { return text::Utf8ToUtf16(home_.path() + "/Pictures"); }

  ComPtr<DIQXKVOCtxStrings> manufacturer_;
  ComPtr<DIQXKVOCtxStrings> product_class_;
  ComPtr<DIQXKVOCtxStrings> instance_;
};

TEST_F(ExpandStringTest, TextsWithoutPlaceholdersComeBackAsTheyAre) {
  struct Case {
    const char16_t* source;
    std::u16string text;
    HRESULT hr;
  } cases[] = {
      {u"C:/no/signs", u"C:/no/signs", S_OK},
      {u"a$$b", u"a$$b", S_OK},
      {u"abc$def", u"abc$def", S_OK},
      {u"", u"", S_OK},
      {kAbsent, u"", S_OK},
  };
  for (const auto& c : cases) {
    const Expanded e = Expand(instance_.Get(), c.source);
    EXPECT_EQ(e.hr, c.hr);
    EXPECT_EQ(e.text, c.text);
    EXPECT_FALSE(e.is_null);
  }
}

TEST_F(ExpandStringTest, OwnStringsComeBeforeBuiltInNamesAndThoseBeforeTheParents) {
  // The instance has no ImagesDir: the built-in folder, not the manufacturer's string.
  EXPECT_EQ(Expand(instance_.Get(), u"$ImagesDir$").text, Pictures());
  // Through the manufacturer: its string "$My Pictures$", which the next pass resolves.
  const Expanded m = Expand(manufacturer_.Get(), u"$ImagesDir$/x");
  EXPECT_EQ(m.hr, S_OK);
  EXPECT_EQ(m.text, Pictures() + u"/x");
  // An own string of a built-in name wins over the built-in.
  AddStatic(instance_.Get(), u"WindowsRootDir", 0, u"mine");
  EXPECT_EQ(Expand(instance_.Get(), u"$WindowsRootDir$").text, u"mine");
  EXPECT_EQ(Expand(product_class_.Get(), u"$WindowsRootDir$").text, u"/usr");
  // A name the instance lacks is tried by each parent in turn.
  AddStatic(manufacturer_.Get(), u"Top", 0, u"top");
  AddStatic(product_class_.Get(), u"Middle", 0, u"middle");
  const Expanded chain = Expand(instance_.Get(), u"$Top$-$Middle$-$WindowsRootDir$");
  EXPECT_EQ(chain.hr, S_OK);
  EXPECT_EQ(chain.text, u"top-middle-mine");
}

TEST_F(ExpandStringTest, ValuesAreExpandedPassAfterPassUpToFivePasses) {
  AddStatic(instance_.Get(), u"X", 0, u"$Y$");
  AddStatic(instance_.Get(), u"Y", 0, u"abc");
  AddStatic(instance_.Get(), u"Z", 0, u"$Z$");
  AddStatic(instance_.Get(), u"Empty", 0, u"");
  AddStatic(instance_.Get(), u"N", 5, u"five");  // IDs play no part: the first N wins
  AddStatic(instance_.Get(), u"N", 3, u"three");
  struct Case {
    const char16_t* source;
    std::u16string text;
    HRESULT hr;
  } cases[] = {
      {u"$X$", u"abc", S_OK},
      {u"$Z$", u"$Z$", S_FALSE},  // stops after five passes
      {u"$Nothing$", u"$Nothing$", S_FALSE},
      {u"$Empty$", u"$Empty$", S_FALSE},  // an empty value resolves nothing
      {u"$N$", u"five", S_OK},
      {u"$windowsrootdir$", u"$windowsrootdir$", S_FALSE},
      {u"$0$", u"$0$", S_FALSE},
      {u"$39$", Pictures(), S_OK},
      {u"$0x27$", Pictures(), S_OK},
      {u"$X$ $$ $Nothing$", u"abc $$ $Nothing$", S_FALSE},
  };
  for (const auto& c : cases) {
    const Expanded e = Expand(instance_.Get(), c.source);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.hr, c.hr);
  }
  AddStatic(instance_.Get(), u"0", 0, u"zero");
  EXPECT_EQ(Expand(instance_.Get(), u"$0$").text, u"zero");
}

TEST_F(ExpandStringTest, AFolderWithADollarSignComesBackDoubledAndStaysSo) {
  home_.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/a$b\"\n");
  const Expanded e = Expand(manufacturer_.Get(), u"$ImagesDir$");
  EXPECT_EQ(e.text, text::Utf8ToUtf16(home_.path()) + u"/a$$b");
  EXPECT_EQ(e.hr, S_OK);
}

TEST_F(ExpandStringTest, RegistryStringsAreReadAgainAtEveryLookup) {
  SetText(kHklm, u"Mfg\\Strings", u"Live", u"0,1,first");
  ASSERT_EQ(manufacturer_->AddFromRegistry(kHklm, Bstr(u"Mfg").get(), TRUE), S_OK);
  EXPECT_EQ(Expand(instance_.Get(), u"$Live$").text, u"first");
  SetText(kHklm, u"Mfg\\Strings", u"Live", u"0,1,second");
  const std::uint64_t before = CQXKVOCtxString::RegistryReads();
  EXPECT_EQ(Expand(instance_.Get(), u"$Live$ $Live$").text, u"second second");
  EXPECT_EQ(CQXKVOCtxString::RegistryReads() - before, 2U);
}

TEST_F(ExpandStringTest, AParentChainThatLoopsBackEnds) {
  // The manufacturer's parent is the instance: a loop through all three.
  ASSERT_EQ(manufacturer_->put_Parent(instance_.Get()), S_OK);
  AddStatic(manufacturer_.Get(), u"Top", 0, u"top");
  const Expanded e = Expand(instance_.Get(), u"$Top$ $Nothing$");
  EXPECT_EQ(e.text, u"top $Nothing$");
  EXPECT_EQ(e.hr, S_FALSE);
  // A collection that is its own parent.
  ASSERT_EQ(product_class_->put_Parent(product_class_.Get()), S_OK);
  EXPECT_EQ(Expand(product_class_.Get(), u"$Nothing$").hr, S_FALSE);
  // The counted references of a loop keep each other alive; undo them.
  manufacturer_->put_Parent(nullptr);
  product_class_->put_Parent(nullptr);
}

TEST_F(ExpandStringTest, AParentThatIsNotAStringCollectionEndsTheChain) {
  ComPtr<DIQXKVOCtxString> not_a_collection = NewString();
  ASSERT_EQ(product_class_->put_Parent(not_a_collection.Get()), S_OK);
  AddStatic(manufacturer_.Get(), u"Top", 0, u"top");
  EXPECT_EQ(Expand(instance_.Get(), u"$Top$").text, u"$Top$");
}

TEST_F(ExpandStringTest, TextThatWouldOutgrowTheLimitGivesOutOfMemoryAndNoText) {
  std::u16string many;
  for (int i = 0; i < 50; ++i) many += u"$M$";
  AddStatic(instance_.Get(), u"M", 0, many);
  const Expanded e = Expand(instance_.Get(), u"$M$");
  EXPECT_EQ(e.hr, E_OUTOFMEMORY);
  EXPECT_TRUE(e.is_null);
  // A source already over the limit, with nothing to shrink it.
  const std::u16string huge(kMaxExpandedLength + 1, u'h');
  EXPECT_EQ(Expand(instance_.Get(), huge.c_str()).hr, E_OUTOFMEMORY);
  const std::u16string largest(kMaxExpandedLength, u'h');
  EXPECT_EQ(Expand(instance_.Get(), largest.c_str()).text.size(), kMaxExpandedLength);
}

}  // namespace
}  // namespace ctxmgr
