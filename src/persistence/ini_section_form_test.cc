/*
 * Tests that a table of field descriptors carries a plain struct into an INI section and back,
 * through files in a temporary folder. Each test saves or loads a Record with kRecordFields and
 * compares the file's text, the fields or the result code. The thread's module, which "#"
 * references need, is set by the lenient test and cleared at its end, because it belongs to the
 * thread and would outlive the test.
 */
#include "persistence/ini_section_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "persistence/ini_thread_context.h"
#include "platform/profile/temporary_folder_for_tests.h"
#include "resources/string_table.h"

namespace ctxmgr::persistence {
namespace {

struct Record {
  LONG number = 0;
  DWORD root = 0;
  LONG pair[2] = {0, 0};
  std::u16string name;
};

// The order here is the order of the keys in the file. Key names come from the string table, so
// kIdsRegRoot is written as "RegRoot".
constexpr IniFieldDesc kRecordFields[] = {
    IniNumberField<&Record::number>(resources::kIdsID),
    IniNumberField<&Record::root>(resources::kIdsRegRoot),
    IniNumberField<&Record::pair>(resources::kIdsIsDynamic),
    IniStringField<&Record::name>(resources::kIdsName),
};

class SectionFormTest : public ::testing::Test {
 protected:
  std::u16string File(const std::string& name) const {
    // Each char becomes one UTF-16 unit, which keeps the path intact as long as it is ASCII.
    const std::string path = folder_.File(name);
    return std::u16string(path.begin(), path.end());
  }
  profile::TemporaryFolder folder_;
};

TEST_F(SectionFormTest, WritesEveryFieldAsAKeyInTableOrder) {
  // The root is above the range of LONG and is written as signed decimal: 0x80000002 less 2^32 is
  // -2147483646.
  Record record{7, 0x80000002u, {-1, 3}, u"two\r\nlines"};
  ASSERT_EQ(SaveIniSection(&record, kRecordFields, u"Thing", u"P", 2, File("f.ini")), S_OK);
  EXPECT_EQ(folder_.Read("f.ini"),
            "[P.Thing:2]\nID=7\nRegRoot=-2147483646\nIsDynamic=-1,3\nName=two\xA4\xA6lines\n");
  // These values differ from the saved ones, so a field that loading skipped would show.
  Record loaded{1, 1, {1, 1}, u"old"};
  ASSERT_EQ(LoadIniSection(&loaded, kRecordFields, u"Thing", u"P", 2, File("f.ini")), S_OK);
  EXPECT_EQ(loaded.number, 7);
  EXPECT_EQ(loaded.root, 0x80000002u);
  EXPECT_EQ(loaded.pair[0], -1);
  EXPECT_EQ(loaded.pair[1], 3);
  EXPECT_EQ(loaded.name, u"two\r\nlines");
}

TEST_F(SectionFormTest, ReadsHandWrittenTextLeniently) {
  SetIniThreadContext(ThisModule(), nullptr);
  folder_.Write("f.ini",
                "[.Thing]\nid = 0x10\nRegRoot=junk\nIsDynamic=5\nName= #1016 ; comment\n"
                "[.Other]\nSameAs=.Thing\nID=99\n");
  // Nonzero starting values tell a field that was set to 0 (root, from "junk") from one that was
  // left alone (pair[1]).
  Record loaded{1, 1, {1, 1}, u"old"};
  ASSERT_EQ(LoadIniSection(&loaded, kRecordFields, u"Thing", u"", -1, File("f.ini")), S_OK);
  EXPECT_EQ(loaded.number, 16);
  EXPECT_EQ(loaded.root, 0u);
  EXPECT_EQ(loaded.pair[0], 5);
  EXPECT_EQ(loaded.pair[1], 1);  // no comma after the 5: the rest stay as they were
  EXPECT_EQ(loaded.name, u"Value");
  // "SameAs" is read instead of the section's own keys; the child gets the section's own name.
  Record other;
  std::string child_section;
  const HRESULT hr =
      LoadIniSection(&other, kRecordFields, u"Other", u"", -1, File("f.ini"),
                     [&](LONG index, const std::string& section, std::u16string_view) {
                       EXPECT_EQ(index, -1);
                       child_section = section;
                       // S_FALSE is a success code too, so this shows that the child's exact
                       // result comes back, not a plain S_OK.
                       return S_FALSE;
                     });
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(other.number, 16);
  EXPECT_EQ(child_section, ".Other");
  // A missing section empties every field.
  ASSERT_EQ(LoadIniSection(&loaded, kRecordFields, u"None", u"", -1, File("f.ini")), S_OK);
  EXPECT_EQ(loaded.number, 0);
  EXPECT_EQ(loaded.name, u"");
  SetIniThreadContext(nullptr, nullptr);
}

TEST_F(SectionFormTest, ReportsWhatCouldNotBeWritten) {
  Record record{1, 2, {3, 4}, u"x"};
  bool child_called = false;
  const IniChildStep child = [&](LONG, const std::string&, std::u16string_view) {
    child_called = true;
    return S_OK;
  };
  // The path runs through a folder this test does not create, so the write fails and the child
  // step must not run.
  EXPECT_EQ(SaveIniSection(&record, kRecordFields, u"T", u"", -1, File("none/f.ini"), child),
            E_FAIL);
  EXPECT_FALSE(child_called);
  EXPECT_EQ(SaveIniSection(&record, kRecordFields, u"T", u"", -1, u""), E_INVALIDARG);
  // The 260 letters alone exceed the limit of 259 bytes, whatever the folder's path adds.
  const std::u16string too_long = File(std::string(260, 'n'));
  EXPECT_EQ(SaveIniSection(&record, kRecordFields, u"T", u"", -1, too_long), E_INVALIDARG);
  EXPECT_EQ(LoadIniSection(&record, kRecordFields, u"T", u"", -1, too_long), E_INVALIDARG);
  // A refused load leaves the record as it was, unlike a missing section, which would have made
  // this 0.
  EXPECT_EQ(record.number, 1);
  // The child's failure is the result.
  const IniChildStep failing = [](LONG, const std::string&, std::u16string_view) {
    return E_NOTIMPL;
  };
  EXPECT_EQ(SaveIniSection(&record, kRecordFields, u"T", u"", -1, File("f.ini"), failing),
            E_NOTIMPL);
}

}  // namespace
}  // namespace ctxmgr::persistence
