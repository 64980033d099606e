/*
 * Pins down how IniText reads, lists and changes INI text, and which writes CheckWrite refuses.
 * Most tests are tables: each row is parsed or checked by itself, and a label or the row's own
 * arguments identify it on failure. The tests of Set compare the whole rendered text, so a byte
 * changed elsewhere fails them as well. The views that Find, SectionNames and KeyNames return
 * point into the parsed object, so each test keeps that object in a local variable while it
 * compares.
 */
#include "platform/profile/internal/ini_text.h"

#include <gtest/gtest.h>

namespace ctxmgr::profile {
namespace {

// A row with std::nullopt expects the key not to be found, which differs from "": "k=" holds an
// empty value, while a line "k" holds no key at all.
TEST(IniTextFind, ReadsAsThePlatformDoes) {
  struct Case {
    const char* what;
    std::string_view file, section, key;
    std::optional<std::string_view> value;
  } cases[] = {
      {"names ignore ASCII case", "[Sect]\nKey=v\n", "sECT", "kEY", "v"},
      {"only ASCII folds", "[S\xC3\xA9]\nk=v\n", "S\xC3\x89", "k", std::nullopt},
      {"blanks around names in the file", "  [  S  ]  \n  k  =  v  \n", "S", "k", "v"},
      {"blanks around names passed in", "[S]\nk=v\n", " S\t", " k ", "v"},
      {"all blanks around values", "[S]\nk=\t v \v\f\n", "S", "k", "v"},
      {"an empty value is a value", "[S]\nk=\n", "S", "k", ""},
      {"the key ends at the first =", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"the section ends at the last ]", "[x]y]\nk=v\n", "x]y", "k", "v"},
      {"text after the header", "[S] ; c\nk=v\n", "S", "k", "v"},
      {"a header without ] is none", "[A]\n[B\nk=v\n", "A", "k", "v"},
      {"keys above the first header", "k=v\n[S]\n", "", "k", "v"},
      {"[] names the empty section", "[]\nk=v\n", "", "k", "v"},
      {"; or # inside a value stays", "[S]\nk=a ; b # c\n", "S", "k", "a ; b # c"},
      {"; first is a comment", "[S]\n;k=v\n", "S", ";k", std::nullopt},
      {"# first is a key", "[S]\n#k=v\n", "S", "#k", "v"},
      {"quotes are kept", "[S]\nk=\"a;b\"\n", "S", "k", "\"a;b\""},
      {"single quotes are kept", "[S]\nk='v'\n", "S", "k", "'v'"},
      {"a line without = is no key", "[S]\nk\nk2=v\n", "S", "k", std::nullopt},
      {"the first duplicate key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
      {"only the first duplicate section", "[S]\na=1\n[s]\nb=2\n", "S", "b", std::nullopt},
      {"CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"CR line ends", "[S]\rk=v\r", "S", "k", "v"},
      {"mixed line ends", "[S]\r\na=1\nk=v\r", "S", "k", "v"},
      {"no final line end", "[S]\nk=v", "S", "k", "v"},
      {"a byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
      {"a missing section", "[S]\nk=v\n", "T", "k", std::nullopt},
      {"an empty file", "", "S", "k", std::nullopt},
  };
  for (const Case& c : cases) {
    // Parsed afresh for every row, so no row depends on the one before.
    const IniText ini = IniText::Parse(c.file);
    EXPECT_EQ(ini.Find(c.section, c.key), c.value) << c.what;
  }
}

// A value of 100000 bytes must come back uncut, so neither the parser nor Find may work with a
// fixed line length.
TEST(IniTextFind, ReadsALongLineWhole) {
  const std::string value(100000, 'x');
  const IniText ini = IniText::Parse("[S]\nk=" + value + "\n");
  EXPECT_EQ(ini.Find("S", "k"), value);
}

TEST(IniTextNames, ListsSectionsWithDuplicatesAndKeysOfTheFirstSection) {
  // "top=1" stands above every header, ";c=2" and "noeq" are no keys, and "[a]" repeats "[A]" in
  // another case, so its "z" must not show up among the keys of "a".
  const IniText ini = IniText::Parse("top=1\n[A]\nx=1\n;c=2\nnoeq\nY=2\nx=3\n[B]\n[a]\nz=1\n");
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string_view>{"A", "B", "a"}));
  // "x" is listed twice because KeyNames walks the lines; the key index holds only the first "x".
  EXPECT_EQ(ini.KeyNames("a"), (std::vector<std::string_view>{"x", "Y", "x"}));
  // The empty name reaches the keys above the first header, although SectionNames does not list
  // that section.
  EXPECT_EQ(ini.KeyNames(""), (std::vector<std::string_view>{"top"}));
  EXPECT_TRUE(ini.KeyNames("C").empty());
}

// Each row makes one change. In the row with mixed line ends the first one is CRLF, so the added
// blank line, header and key all end in CRLF, while "a=1" keeps its LF.
TEST(IniTextSet, ChangesOnlyWhatItMust) {
  struct Case {
    const char* what;
    std::string_view before, section, key, value, after;
  } cases[] = {
      {"a new file", "", "S", "k", "v", "[S]\nk=v\n"},
      {"in place, keeping the key's spelling", "; c\n[S]\n Key = old \nz=1\n", "s", "KEY", "new",
       "; c\n[S]\nKey=new\nz=1\n"},
      {"a new key after the section's last line", "[S]\na=1\n; tail\n\n[T]\nb=2\n", "S", "k", "v",
       "[S]\na=1\n; tail\nk=v\n\n[T]\nb=2\n"},
      {"a new key in an empty section", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
      {"a new section after a blank line", "[S]\na=1\n", "T", "k", "v", "[S]\na=1\n\n[T]\nk=v\n"},
      {"no second blank line", "[S]\na=1\n\n", "T", "k", "v", "[S]\na=1\n\n[T]\nk=v\n"},
      {"a final line end first", "[S]\na=1", "T", "k", "v", "[S]\na=1\n\n[T]\nk=v\n"},
      {"a final line end before a new key", "[S]\na=1", "S", "k", "v", "[S]\na=1\nk=v\n"},
      {"CRLF kept", "[S]\r\na=1\r\n", "S", "k", "v", "[S]\r\na=1\r\nk=v\r\n"},
      {"the first line end is the file's", "[S]\r\na=1\n", "T", "k", "v",
       "[S]\r\na=1\n\r\n[T]\r\nk=v\r\n"},
      {"unknown lines and the mark kept", "\xEF\xBB\xBFjunk\n[S]\nnoeq\n", "S", "k", "v",
       "\xEF\xBB\xBFjunk\n[S]\nnoeq\nk=v\n"},
      {"the first of duplicates", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "3", "[S]\nk=3\n[S]\nk=2\n"},
      {"keys above the first header", "k=1\n[S]\n", "", "k", "2", "k=2\n[S]\n"},
      {"names passed in are trimmed", "", " S ", " k ", "v", "[S]\nk=v\n"},
  };
  for (const Case& c : cases) {
    IniText ini = IniText::Parse(c.before);
    // Every row alters the text, so Set must report true throughout; the false case has its own
    // test below.
    EXPECT_TRUE(ini.Set(c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(ini.Render(), c.after) << c.what;
  }
}

TEST(IniTextSet, TheSameValueChangesNothing) {
  IniText ini = IniText::Parse("[S]\nk = v\n");
  EXPECT_FALSE(ini.Set("S", "K", "v"));
  // The blanks around "=" survive, which shows that the line was left alone: a rewrite would have
  // produced "k=v".
  EXPECT_EQ(ini.Render(), "[S]\nk = v\n");
}

// Starts from an empty object rather than a parsed one, so all index entries come from Set itself.
TEST(IniTextSet, KeysAddedLaterAreFoundAndReplaced) {
  IniText ini;
  // From the second round on, a key for "A" goes into the middle of the text, before the blank
  // line and "[B]". If Set did not move the insertion point, "k2" would land between "k0" and
  // "k1".
  for (int i = 0; i < 3; ++i) {
    ini.Set("A", std::string("k").append(std::to_string(i)), "1");
    ini.Set("B", std::string("k").append(std::to_string(i)), "2");
  }
  // Finds the added "k1" under another case and replaces its value, keeping the spelling it was
  // added with.
  ini.Set("A", "K1", "x");
  EXPECT_EQ(ini.Render(), "[A]\nk0=1\nk1=x\nk2=1\n\n[B]\nk0=2\nk1=2\nk2=2\n");
  EXPECT_EQ(ini.Find("b", "K2"), "2");
}

// An empty value and an empty section name are allowed, and so is "#k", because the reader takes
// "#" as part of a key. A key of one blank is refused, since nothing is left of it after trimming.
TEST(CheckWrite, RefusesWhatCouldNotBeReadBack) {
  struct Case {
    const char *section, *key, *value;
    bool allowed;
  } cases[] = {
      {"S", "k", "v", true},      {"S", "k", "", true},
      {"", "k", "v", true},       {"S", "#k", "a;b=c", true},
      {nullptr, "k", "v", false}, {"S", nullptr, "v", false},  // the platform deletes the section
      {"S", "k", nullptr, false},                              // the platform deletes the key
      {"S", "k", "a\nb", false},  {"S", "k", "a\rb", false},
      {"S\n", "k", "v", false},   {"S", "k\n", "v", false},
      {"S", " ", "v", false},     {"S", "a=b", "v", false},
      {"S", "[k", "v", false},    {"S", ";k", "v", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckWrite(c.section, c.key, c.value), c.allowed)
        << (c.section ? c.section : "null") << "/" << (c.key ? c.key : "null") << "/"
        << (c.value ? c.value : "null");
  }
}

}  // namespace
}  // namespace ctxmgr::profile
