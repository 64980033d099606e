#include "persistence/ini_value.h"

#include <gtest/gtest.h>

#include <thread>

#include "persistence/ini_thread_context.h"
#include "persistence/numbered_strings.h"
#include "platform/profile/temporary_folder_for_tests.h"

namespace ctxmgr::persistence {
namespace {

TEST(CutIniComment, CutsAtTheFirstCommentOutsideQuotes) {
  struct Case {
    std::string_view text, cut;
  } cases[] = {
      {"a ; b", "a "},
      {"\"a;b\" ; c", "\"a;b\" "},
      {"\"a\"\";b\"", "\"a\"\";b\""},  // "" inside a quoted part does not close it
      {"x\"\";y", "x\"\""},            // "" outside one opens none
      {"\"open;", "\"open;"},
      {"'a;b'", "'a"},  // single quotes are not quotes here
      {";all", ""},
      {"none", "none"},
  };
  for (const Case& c : cases) {
    std::string text(c.text);
    CutIniComment(text, ';');
    EXPECT_EQ(text, c.cut) << c.text;
  }
  std::string hash = "a#b";
  CutIniComment(hash, '#');
  EXPECT_EQ(hash, "a");
}

// A file with numbered strings in its own neutral section and in a strings file beside it.
class IniValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("strings.ini", "[(enu)::Strings]\n1=Erste\n2=Zweite ; kept\n4=Vierte\n");
    folder_.Write("data.ini", "[::Strings]\nFileName=.\\strings.ini\n3=Neutral\n6=Sixth\n");
    folder_.Write("own.ini", "[::Strings]\n1=Own one\n3=Own three\n");
    data_ = folder_.File("data.ini");
    own_ = folder_.File("own.ini");
  }
  void TearDown() override { SetIniThreadContext(nullptr, nullptr); }

  std::u16string Resolve(const std::string& text, const std::string& file) {
    std::string in_place = text;
    std::u16string output = u"previous";
    EXPECT_EQ(ResolveIniValue(in_place, output, file), S_OK);
    return output;
  }

  profile::TemporaryFolder folder_;
  std::string data_, own_;
};

TEST_F(IniValueTest, ResolvesReferencesAndLeavesTheUnresolvedAsTheyWere) {
  SetIniThreadContext(ThisModule(), nullptr);
  struct Case {
    std::string text;
    std::u16string value;
  } cases[] = {
      {"  a ; b", u"a"},
      {"\t\"a ; b\" ; c", u"\"a ; b\""},
      {"#1002", u"Name"},
      {" #1016 ; comment", u"Value"},
      {"#0", u"#0"},
      {"#Name", u"#Name"},
      {"#99999", u"#99999"},
      {"#-1002", u"#-1002"},
      // A strings file beside the INI file first, the INI file's neutral section after it.
      {"@1", u"Erste"},
      {"@2", u"Zweite ; kept"},
      {"@3", u"Neutral"},
      {"@4", u"Vierte"},
      // Reading stops at the first number that neither file has: 6 is out of reach.
      {"@5", u"@5"},
      {"@6", u"@6"},
      {"@0", u"@0"},
      {"@x", u"@x"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.text, data_), c.value) << c.text;
  EXPECT_EQ(Resolve("@1", ""), u"@1");
}

TEST_F(IniValueTest, HashReferencesNeedTheThreadsModule) {
  EXPECT_EQ(Resolve("#1002", data_), u"#1002");
  SetIniThreadContext(ThisModule(), nullptr);
  EXPECT_EQ(Resolve("#1002", data_), u"Name");
  std::thread([this] { EXPECT_EQ(Resolve("#1002", data_), u"#1002"); }).join();
  SetIniThreadContext(nullptr, nullptr);
  EXPECT_EQ(Resolve("#1002", data_), u"#1002");
}

TEST_F(IniValueTest, TheCacheFollowsTheFileAskedAbout) {
  EXPECT_EQ(Resolve("@1", data_), u"Erste");
  EXPECT_EQ(Resolve("@1", own_), u"Own one");
  EXPECT_EQ(Resolve("@3", own_), u"@3");  // 2 is missing
  // A change on disk is seen only after another file was asked about in between.
  folder_.Write("own.ini", "[::Strings]\n1=Changed\n");
  EXPECT_EQ(Resolve("@1", own_), u"Own one");
  EXPECT_EQ(Resolve("@1", data_), u"Erste");
  EXPECT_EQ(Resolve("@1", own_), u"Changed");
  // File names tell case apart: another spelling is another file.
  EXPECT_EQ(Resolve("@1", folder_.File("OWN.ini")), u"@1");
}

TEST_F(IniValueTest, ALanguageNamesTheStringsSection) {
  folder_.Write("lang.ini", "[(deu)::Strings]\n1=Eins\n[(enu)::Strings]\n1=One\n");
  const std::string file = folder_.File("lang.ini");
  SetIniThreadContext(nullptr, "deu");
  EXPECT_EQ(LanguageStringsSection(), "(deu)::Strings");
  EXPECT_EQ(NeutralStringsSection(), "::Strings");
  EXPECT_EQ(Resolve("@1", file), u"Eins");
  SetIniThreadContext(nullptr, "");
  EXPECT_EQ(LanguageStringsSection(), "(enu)::Strings");
  EXPECT_EQ(Resolve("@1", data_), u"Erste");
  EXPECT_EQ(Resolve("@1", file), u"One");
}

TEST_F(IniValueTest, StringsFileNamesAreFoundOrRefusedWhole) {
  struct Case {
    std::string file_name_value;
    std::u16string first;
  } cases[] = {
      {"", u"Own"},                                     // the INI file itself
      {folder_.File("strings.ini"), u"Erste"},          // a path as it is
      {"./strings.ini", u"Erste"},                      // beside the INI file
      {".\\" + std::string(260, 's') + ".ini", u"@1"},  // too long to name a file: no strings
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "refs" + std::to_string(n++) + ".ini";
    folder_.Write(name, "[::Strings]\nFileName=" + c.file_name_value + "\n1=Own\n");
    EXPECT_EQ(Resolve("@1", folder_.File(name)).substr(0, c.first.size()), c.first)
        << c.file_name_value;
  }
  EXPECT_EQ(Resolve("@1", "/" + std::string(300, 'n')), u"@1");
}

TEST_F(IniValueTest, LookupNumberedStringCutsToTheBuffer) {
  char buffer[4];
  EXPECT_EQ(LookupNumberedString(1, buffer, sizeof buffer, data_.c_str()), 3);
  EXPECT_STREQ(buffer, "Ers");
  EXPECT_EQ(LookupNumberedString(9, buffer, sizeof buffer, data_.c_str()), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(IniValueTest, ThreadsShareTheCacheSafely) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) {
        const bool data = (i + t) % 2 == 0;
        EXPECT_EQ(NumberedString(1, data ? data_ : own_), data ? "Erste" : "Own one");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace ctxmgr::persistence
