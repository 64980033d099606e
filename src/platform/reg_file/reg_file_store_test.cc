/*
 * Checks that .reg text applied to a registry store and read back as a branch gives the same keys,
 * values and types. Text goes through ParseRegFile into a RegFile, ApplyRegFile writes that to the
 * temporary store, and ReadRegFileBranch builds a RegFile from the store to compare with;
 * RegOpenKeyExW serves as a second witness of which keys exist. The cases of a failing or refused
 * import compare the branch before and after, since an import has to take effect as a whole or not
 * at all.
 */
#include "platform/registry/reg_file_store.h"

#include <gtest/gtest.h>

#include "platform/reg_file/reg_file_bytes.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/reg_file/reg_file_writer.h"
#include "platform/registry/reader_process_for_test.h"
#include "platform/registry/test_store.h"

namespace ctxmgr::registry {
namespace {

class RegFileStoreTest : public TemporaryStore {
 protected:
  // A parse failure is recorded with its line and message, and an empty model is returned, so the
  // calling test goes on to its own checks.
  static RegFile Parse(std::string_view text) {
    Result<RegFile> file = ParseRegFile(text);
    EXPECT_TRUE(file.ok()) << file.line() << ": " << file.message();
    return file.ok() ? std::move(file).value() : RegFile{};
  }
  // On failure this records the message and gives a model without keys. Callers that index into
  // the keys therefore assert their number first.
  static RegFile Branch(std::uint32_t root, std::u16string_view sub_key) {
    const Result<RegFile> file = ReadRegFileBranch(root, sub_key);
    EXPECT_TRUE(file.ok()) << file.message();
    return file.value_or({});
  }
  static bool Exists(HKEY root, const char16_t* path) {
    UniqueKey key;
    return RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  }
};

// Photoweave has no line of its own and b is written before A, so the export must show the implied
// parent and its own key order. Odd is a REG_SZ of one byte, half a UTF-16 unit, which has to
// survive as raw data.
constexpr std::string_view kSample =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Mfg]\n"
    "@=\"default\"\n"
    "\"Text\"=\"a \\\"b\\\" \\\\c \xE2\x82\xAC\"\n"
    "\"Number\"=dword:ffffffff\n"
    "\"Bin\"=hex:00,01,02\n"
    "\"Expand\"=hex(2):25,00,00,00\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\n"
    "\"Q\"=hex(b):01,02,03,04,05,06,07,08\n"
    "\"Odd\"=hex(1):41\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Mfg\\Photoweave\\b]\n"
    "\"x\"=\"1\"\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Mfg\\Photoweave\\A]\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Mfg\\Photoweave\\A\\Deep]\n"
    "\"y\"=\"2\"\n";

// Key lines that share the beginning of their paths, in and out of the store's order, with a
// deletion and another spelling between them: each value lands in its own key.
TEST_F(RegFileStoreTest, KeyLinesSharingTheirPathsReachTheirOwnKeys) {
  ASSERT_TRUE(ApplyRegFile(Parse("Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\P\\A\\B]\n\"v\"=\"1\"\n"
                                 "[-HKEY_LOCAL_MACHINE\\Software\\P\\A\\B]\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\P\\A\\B\\C]\n\"v\"=\"3\"\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\P\\A]\n\"v\"=\"2\"\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\p\\a\\D]\n\"v\"=\"4\"\n"
                                 "[HKEY_USERS\\Software\\P\\A]\n\"v\"=\"5\"\n"))
                  .ok());
  const RegFile branch = Branch(kRootValueLocalMachine, u"Software\\P");
  // P, A, B, C and D: the line spelled SOFTWARE\p\a joined the existing keys instead of making new
  // ones, and the key under HKEY_USERS stays out of this branch.
  ASSERT_EQ(branch.keys.size(), 5u);
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"Software\\P", u""},           {u"Software\\P\\A", u"2"},
      {u"Software\\P\\A\\B", u""},  // made again, without its old value
      {u"Software\\P\\A\\B\\C", u"3"}, {u"Software\\P\\A\\D", u"4"},
  };
  for (std::size_t k = 0; k < branch.keys.size(); ++k) {
    EXPECT_EQ(branch.keys[k].sub_key, expected[k].first);
    const auto& values = branch.keys[k].values;
    // The stored strings are one digit long, so their first UTF-16 unit is enough to tell them
    // apart; a key without values is compared as the empty string.
    EXPECT_EQ(values.empty()
                  ? u""
                  : std::u16string(reinterpret_cast<const char16_t*>(values[0].data.data()), 1),
              expected[k].second)
        << k;
  }
  EXPECT_TRUE(Exists(HKEY_USERS, u"Software\\P\\A"));
}

TEST_F(RegFileStoreTest, ExportedFilesImportToTheSameKeysValuesAndTypes) {
  ASSERT_TRUE(ApplyRegFile(Parse(kSample)).ok());
  const RegFile exported = Branch(kRootValueLocalMachine, u"software\\MFG");
  ASSERT_EQ(exported.keys.size(), 5u);
  EXPECT_EQ(exported.keys[0].sub_key, u"Software\\Mfg");  // the store's spelling
  EXPECT_EQ(exported.keys[1].sub_key, u"Software\\Mfg\\Photoweave");
  EXPECT_EQ(exported.keys[2].sub_key, u"Software\\Mfg\\Photoweave\\A");  // name order
  EXPECT_EQ(exported.keys[3].sub_key, u"Software\\Mfg\\Photoweave\\A\\Deep");
  EXPECT_EQ(exported.keys[4].sub_key, u"Software\\Mfg\\Photoweave\\b");
  EXPECT_EQ(exported.keys[0].values, Parse(kSample).keys[0].values);

  for (auto encoding : {RegFileEncoding::kUtf8, RegFileEncoding::kUtf16}) {
    const Result<std::string> bytes = WriteRegFile(exported, encoding);
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    // The branch is removed first so that the import has to rebuild it; with the old keys still
    // there the comparison below would pass even if nothing were written.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Mfg"), ERROR_SUCCESS);
    ASSERT_TRUE(ApplyRegFile(Parse(*bytes)).ok());
    EXPECT_EQ(Branch(kRootValueLocalMachine, u"Software\\Mfg"), exported);
  }
}

TEST_F(RegFileStoreTest, AppliesDeletionsAndPlacesEveryRoot) {
  ASSERT_TRUE(ApplyRegFile(Parse(kSample)).ok());
  // Removing a key or a value that is not there is no error: the whole import still has to succeed
  // with Software\Never\There and Missing in it.
  ASSERT_TRUE(ApplyRegFile(Parse("REGEDIT4\n"
                                 "[-HKEY_LOCAL_MACHINE\\Software\\Mfg\\Photoweave\\A]\n"
                                 "[-HKEY_LOCAL_MACHINE\\Software\\Never\\There]\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Mfg]\n"
                                 "\"Text\"=-\n"
                                 "\"Missing\"=-\n"
                                 "\"Number\"=dword:00000001\n"
                                 "[HKCU\\Software\\Mine]\n"
                                 "\"u\"=\"user\"\n"
                                 "[HKCR\\.ext]\n"
                                 "@=\"handler\"\n"))
                  .ok());
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Mfg\\Photoweave\\A"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Mfg\\Photoweave\\b"));
  const RegFile mfg = Branch(kRootValueLocalMachine, u"Software\\Mfg");
  ASSERT_FALSE(mfg.keys.empty());
  std::vector<std::u16string> names;
  for (const auto& value : mfg.keys[0].values) names.push_back(value.name);
  // Text is gone, and Number keeps its place although it was written again: replacing a value does
  // not move it to the end.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"Number", u"Bin", u"Expand", u"Multi", u"Q",
                                                u"Odd"}));
  // With Text removed, index 1 is Number; dword:00000001 is held with its low byte first and has
  // replaced ffffffff.
  EXPECT_EQ(mfg.keys[0].values[1].data, (std::vector<BYTE>{1, 0, 0, 0}));

  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Mine"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Mine"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.ext"));
  EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, u".ext"));
  const RegFile classes = Branch(kRootValueClassesRoot, u".ext");
  ASSERT_EQ(classes.keys.size(), 1u);
  // The export names the root it was asked for, not the Software\Classes place where the key can
  // also be opened.
  EXPECT_EQ(classes.keys[0].Path(), u"HKEY_CLASSES_ROOT\\.ext");
}

// Import counts every key of the file, the machine's first and then the user's; export counts
// the keys it has read, with no total.
TEST_F(RegFileStoreTest, ImportAndExportReportTheirProgress) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> heard;
  const auto hear = [&](std::uint64_t done, std::uint64_t total) {
    heard.emplace_back(done, total);
  };
  const RegFile file = Parse(
      "REGEDIT4\n[HKCU\\Software\\Mine]\n[HKLM\\Software\\A]\n[-HKLM\\Software\\Gone]\n"
      "[HKLM\\Software\\A\\B]\n");
  ASSERT_TRUE(ApplyRegFile(file, hear).ok());
  // The deletion of Software\Gone counts although that key was never there, and the total of 4
  // spans machine and user keys from the first call.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> applied = {
      {1, 4}, {2, 4}, {3, 4}, {4, 4}};
  EXPECT_EQ(heard, applied);
  heard.clear();
  ASSERT_TRUE(ReadRegFileBranch(kRootValueLocalMachine, u"Software\\A", kWholeBranch, hear).ok());
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> read = {{1, 0}, {2, 0}};
  EXPECT_EQ(heard, read);
}

TEST_F(RegFileStoreTest, ReadingAMissingBranchOrRootFails) {
  // Three failures with codes of their own: a well-formed path to no key, a number that is no
  // usable root, and a path with an empty name.
  const Result<RegFile> missing = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Nothing");
  EXPECT_EQ(SystemErrorOf(missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.message(), "HKEY_LOCAL_MACHINE\\Software\\Nothing could not be read");
  EXPECT_EQ(SystemErrorOf(ReadRegFileBranch(0x80000004u, u"")), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SystemErrorOf(ReadRegFileBranch(kRootValueLocalMachine, u"A\\\\B")),
            ERROR_BAD_PATHNAME);
}

TEST_F(RegFileStoreTest, AFailurePartWayLeavesTheDatabaseAsItWas) {
  ASSERT_TRUE(ApplyRegFile(Parse(kSample)).ok());
  // Taken over all of Software so that the comparison also covers the key that the import adds
  // outside Mfg.
  const RegFile before = Branch(kRootValueLocalMachine, u"Software");
  // A model that the parser would never give: its last key path is malformed, so the failure
  // comes after the earlier keys were already written inside the transaction.
  RegFile file =
      Parse("REGEDIT4\n[-HKLM\\Software\\Mfg\\Photoweave]\n[HKLM\\Software\\New]\n\"v\"=\"1\"\n");
  file.keys.push_back({u"HKEY_LOCAL_MACHINE", u"Software\\\\Bad", false, {}});
  const Result<> applied = ApplyRegFile(file);
  EXPECT_EQ(SystemErrorOf(applied), ERROR_BAD_PATHNAME);
  EXPECT_EQ(applied.message(), "[HKEY_LOCAL_MACHINE\\Software\\\\Bad] could not be applied");
  EXPECT_EQ(Branch(kRootValueLocalMachine, u"Software"), before);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, u"Software\\New"));
}

// In a child that may not write the machine store: 0 when the import is refused as it should be.
int ImportIsRefused() {
  const Result<RegFile> file =
      ParseRegFile("REGEDIT4\n[HKLM\\Software\\New]\n[-HKLM\\Software\\Mfg]\n");
  // 1 means that the text did not parse, 2 that the import succeeded or failed with some other
  // error.
  if (!file.ok()) return 1;
  return SystemErrorOf(ApplyRegFile(*file)) == ERROR_ACCESS_DENIED ? 0 : 2;
}

TEST_F(RegFileStoreTest, AStoreThatCannotBeWrittenIsLeftAsItWas) {
  ASSERT_TRUE(ApplyRegFile(Parse(kSample)).ok());
  const RegFile before = Branch(kRootValueLocalMachine, u"Software");
  EXPECT_EQ(RunAsReader(MachineDatabase(), ImportIsRefused), 0);
  // The child's result only tells that the import was refused, so the store is read again here to
  // show that nothing was written.
  EXPECT_EQ(Branch(kRootValueLocalMachine, u"Software"), before);
}

}  // namespace
}  // namespace ctxmgr::registry
