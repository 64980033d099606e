/*
 * Checks the line form with a seven-item record, both as exact file text and as values read back
 * from hand-written lines. Each test works on one INI file in its own temporary folder. Loads
 * mostly start from a record filled with marker values, so the checks can tell a field that was
 * read as 0 or empty from one that was left alone.
 */
#include "persistence/ini_line_form.h"

#include <gtest/gtest.h>

#include "platform/profile/temporary_folder_for_tests.h"
#include "resources/string_table.h"

namespace ctxmgr::persistence {
namespace {

// The items of a context string line, in their order.
struct Entry {
  std::u16string name;
  LONG id = 0;
  LONG dynamic = 0;
  DWORD root = 0;
  std::u16string path, key, value;
};

// The order here is the order of the items in the line. The string IDs play no part in this form,
// which writes no key name per field.
constexpr IniFieldDesc kEntryFields[] = {
    IniStringField<&Entry::name>(resources::kIdsName),
    IniNumberField<&Entry::id>(resources::kIdsID),
    IniNumberField<&Entry::dynamic>(resources::kIdsIsDynamic),
    IniNumberField<&Entry::root>(resources::kIdsRegRoot),
    IniStringField<&Entry::path>(resources::kIdsRegPath),
    IniStringField<&Entry::key>(resources::kIdsRegKeyName),
    IniStringField<&Entry::value>(resources::kIdsValue),
};

// No marker equals 0 or an empty string, the values that an empty item yields.
Entry Marked() { return Entry{u"n", 9, 9, 9, u"p", u"k", u"v"}; }

class LineFormTest : public ::testing::Test {
 protected:
  // Widens the path byte by byte, which is right for ASCII paths only.
  std::u16string File() const {
    const std::string path = folder_.File("f.ini");
    return std::u16string(path.begin(), path.end());
  }
  profile::TemporaryFolder folder_;
};

TEST_F(LineFormTest, WritesOneLineInTheSectionNamedByThePrefix) {
  const Entry album{u"Album", 5, 0, 0, u"", u"", u"Holiday pictures"};
  const Entry outbox{u"Outbox",    6, 1, 0x80000002u, u"Software\\Maker\\Camera", u"Outbox",
                     u"C:\\Outbox"};
  ASSERT_EQ(SaveIniLine(&album, kEntryFields, u"S.ContextStrings", 0, File()), S_OK);
  ASSERT_EQ(SaveIniLine(&outbox, kEntryFields, u"S.ContextStrings", 1, File()), S_OK);
  // Empty strings leave adjacent commas, which keep the later items in place. Numbers are written
  // as signed, so 0x80000002 appears as 2147483650 - 4294967296 = -2147483646, and the load below
  // turns it back into the same bits.
  EXPECT_EQ(folder_.Read("f.ini"),
            "[S.ContextStrings]\n0=Album,5,0,0,,,Holiday pictures\n"
            "1=Outbox,6,1,-2147483646,Software\\Maker\\Camera,Outbox,C:\\Outbox\n");
  Entry loaded = Marked();
  ASSERT_EQ(LoadIniLine(&loaded, kEntryFields, u"S.ContextStrings", 1, File()), S_OK);
  EXPECT_EQ(loaded.name, u"Outbox");
  EXPECT_EQ(loaded.root, 0x80000002u);
  EXPECT_EQ(loaded.path, u"Software\\Maker\\Camera");
  EXPECT_EQ(loaded.value, u"C:\\Outbox");
}

TEST_F(LineFormTest, ReadsLinesItemByItem) {
  // An expected 9, p, k or v marks a field the line did not reach. In "a,x,2,0x80000001,p" the x
  // reads as 0 without ending the walk, hexadecimal is accepted, and p has no comma after it, so
  // key and value keep their markers.
  struct Case {
    const char* line;
    Entry expected;
  } cases[] = {
      // Fewer items, no trailing comma: the later fields keep their values.
      {"a,1", {u"a", 1, 9, 9, u"p", u"k", u"v"}},
      // After a trailing comma the numbers read as 0 and the next string as empty; the walk
      // ends with that string.
      {"a,1,", {u"a", 1, 0, 0, u"", u"k", u"v"}},
      {"a,x,2,0x80000001,p", {u"a", 0, 2, 0x80000001u, u"p", u"k", u"v"}},
      // A comma ends an item; text after the last item's comma is ignored.
      {"a,1,0,0,,,one, two", {u"a", 1, 0, 0, u"", u"", u"one"}},
      // Only the last item is cut at a semicolon, and not inside quotes.
      {"a;b,1,0,0,,,v ; c", {u"a", 1, 0, 0, u"", u"", u"v"}},
      {"a,1,0,0,,,\"v;w\" ; c", {u"a", 1, 0, 0, u"", u"", u"\"v;w\""}},
      {" a ,1,0,0, p ,k,v", {u"a", 1, 0, 0, u"p", u"k", u"v"}},
  };
  for (const Case& c : cases) {
    folder_.Write("f.ini", std::string("[S]\n0=") + c.line + "\n");
    Entry loaded = Marked();
    ASSERT_EQ(LoadIniLine(&loaded, kEntryFields, u"S", 0, File()), S_OK) << c.line;
    EXPECT_EQ(loaded.name, c.expected.name) << c.line;
    EXPECT_EQ(loaded.id, c.expected.id) << c.line;
    EXPECT_EQ(loaded.dynamic, c.expected.dynamic) << c.line;
    EXPECT_EQ(loaded.root, c.expected.root) << c.line;
    EXPECT_EQ(loaded.path, c.expected.path) << c.line;
    EXPECT_EQ(loaded.key, c.expected.key) << c.line;
    EXPECT_EQ(loaded.value, c.expected.value) << c.line;
  }
}

TEST_F(LineFormTest, AMissingOrEmptyKeyFailsAndChangesNothing) {
  folder_.Write("f.ini", "[S]\n0=\n[T]\nSameAs=S\n[U]\nSameAs=S\n1=own\n");
  // In turn: a key that is there but empty, a key missing from an existing section, and a missing
  // section.
  for (const auto& [section, index] : {std::pair{u"S", 0}, {u"S", 1}, {u"None", 0}}) {
    Entry loaded = Marked();
    EXPECT_EQ(LoadIniLine(&loaded, kEntryFields, section, index, File()), E_FAIL);
    EXPECT_EQ(loaded.name, u"n");
    EXPECT_EQ(loaded.value, u"v");
  }
  // T has its own key 1, yet the one in S is read: "SameAs" replaces the section as a whole and
  // does not just fill its gaps.
  folder_.Write("f.ini", "[S]\n1=from S\n[T]\nSameAs=S\n1=own\n");
  Entry loaded = Marked();
  ASSERT_EQ(LoadIniLine(&loaded, kEntryFields, u"T", 1, File()), S_OK);
  EXPECT_EQ(loaded.name, u"from S");
}

TEST_F(LineFormTest, LineBreaksAndLongValuesReadBackUnchanged) {
  // The long text is the last field and holds no comma, since a comma would end it on reading. At
  // 3014 characters it also shows that a long line is not cut short.
  const Entry original{
      u"multi", 1, 0, 0, u"", u"", u"first\r\nsecond\n" + std::u16string(3000, 'x')};
  ASSERT_EQ(SaveIniLine(&original, kEntryFields, u"S", 0, File()), S_OK);
  Entry loaded;
  ASSERT_EQ(LoadIniLine(&loaded, kEntryFields, u"S", 0, File()), S_OK);
  EXPECT_EQ(loaded.value, original.value);
  EXPECT_EQ(SaveIniLine(&original, kEntryFields, u"S", 0, u""), E_INVALIDARG);
}

}  // namespace
}  // namespace ctxmgr::persistence
