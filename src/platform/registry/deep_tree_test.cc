// Branches far deeper than the registry calls make, as a store file can hold them: the walks of
// the tree (tree delete, export, import) neither overflow the stack nor stall.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/deep_branch_for_test.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

constexpr std::int64_t kDeep = 100000;

class DeepTreeTest : public TemporaryStore {
 protected:
  void SetUp() override {
    TemporaryStore::SetUp();
    UniqueKey deep = Create(u"Software\\Deep");
    SetString(deep.get(), u"top", u"value");
    before_ = CountKeys(MachineDatabase());
    AddDeepBranch(MachineDatabase(), {u"Software", u"Deep"}, u"k", kDeep);
    ASSERT_EQ(CountKeys(MachineDatabase()), before_ + kDeep);
  }
  std::int64_t before_ = 0;
};

TEST_F(DeepTreeTest, DeleteTreeRemovesABranchOfAHundredThousandLevels) {
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Deep"), ERROR_SUCCESS);
  EXPECT_EQ(CountKeys(MachineDatabase()), before_ - 1);
  UniqueKey gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Deep", 0, KEY_READ, gone.put()),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(DeepTreeTest, DeleteTreeBelowAKeyKeepsTheKey) {
  UniqueKey deep;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Deep", 0, KEY_READ, deep.put()),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeW(deep.get(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(CountKeys(MachineDatabase()), before_);
  DWORD sub_keys = 9;
  ASSERT_EQ(RegQueryInfoKeyW(deep.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 0u);
}

// Every key path an export writes has a bounded length; a branch deeper than create goes is
// refused whole, and the keys above the limit are no excuse to read the rest.
TEST_F(DeepTreeTest, ExportRefusesABranchDeeperThanTheLimit) {
  const Result<RegFile> deep = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Deep");
  EXPECT_EQ(SystemErrorOf(deep), ERROR_INVALID_PARAMETER);
  // A branch that begins below the limit is refused too.
  std::u16string below = u"Software\\Deep";
  for (std::uint32_t level = 0; level < kMaxKeyDepth; ++level) below += u"\\k";
  EXPECT_EQ(SystemErrorOf(ReadRegFileBranch(kRootValueLocalMachine, below)),
            ERROR_INVALID_PARAMETER);
  // The rest of the store still exports.
  const Result<RegFile> classes = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Classes");
  ASSERT_TRUE(classes.ok()) << classes.message();
  EXPECT_EQ(classes->keys.size(), 1u);
}

// A branch at the limit exports whole, and reads back through import as it was.
TEST_F(DeepTreeTest, ABranchAtTheLimitExportsAndImportsBack) {
  UniqueKey limit = Create(u"Software\\Limit");
  AddDeepBranch(MachineDatabase(), {u"Software", u"Limit"}, u"n", kMaxKeyDepth - 2);
  const Result<RegFile> read = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Limit");
  ASSERT_TRUE(read.ok()) << read.message();
  const RegFile& file = *read;
  ASSERT_EQ(file.keys.size(), kMaxKeyDepth - 1);
  EXPECT_EQ(std::count(file.keys.back().sub_key.begin(), file.keys.back().sub_key.end(), u'\\'),
            kMaxKeyDepth - 1);
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Limit"), ERROR_SUCCESS);
  ASSERT_TRUE(ApplyRegFile(file).ok());
  const Result<RegFile> back = ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Limit");
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, file);
  // One level more is what create refuses, and so does import.
  RegFile deeper = file;
  deeper.keys.push_back({u"HKEY_LOCAL_MACHINE", file.keys.back().sub_key + u"\\n", false, {}});
  EXPECT_EQ(SystemErrorOf(ApplyRegFile(deeper)), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CountKeys(MachineDatabase()), before_ + kDeep + kMaxKeyDepth - 1);
}

}  // namespace
}  // namespace ctxmgr::registry
