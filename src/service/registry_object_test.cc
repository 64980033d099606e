// The service's registry interface in-process, with the callers the bridge would set for a call:
// who may read and write, HKEY_CURRENT_USER kept out, malformed arguments refused with nothing
// changed, and every value type carried by the .reg text as the store holds it.
#include "service/registry_object.h"

#include <grp.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/error_record_for_tests.h"
#include "platform/files/caller_identity.h"
#include "platform/object/bstr.h"
#include "platform/object/com_object.h"
#include "platform/object/com_ptr.h"
#include "platform/reg_file/reg_file_parser.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/test_store.h"
#include "platform/text/utf.h"
#include "service/registry_rights.h"

namespace ctxmgr {
namespace {

using object::UniqueBstr;

// The interface takes the root as a signed LONG, so the unsigned root values are cast once here.
constexpr LONG kHklm = static_cast<LONG>(kRootValueLocalMachine);
constexpr LONG kHkcu = static_cast<LONG>(kRootValueCurrentUser);

// Gives each test a store with Software\Ctx, its value "Text" and the sub key "Sub", and an object
// created in-process. With no CallerScope set, the rights checks let everything through.
class RegistryObjectTest : public registry::TemporaryStore {
 protected:
  void SetUp() override {
    TemporaryStore::SetUp();
    ASSERT_EQ(object::CreateInstance<CQXKVORegistry>(
                  nullptr, IID_IQXKVORegistry, reinterpret_cast<void**>(registry_.GetAddressOf())),
              S_OK);
    registry::UniqueKey key = Create(u"Software\\Ctx");
    SetString(key.get(), u"Text", u"hello");
    Create(u"Software\\Ctx\\Sub");
  }
  // The group's name is one static string for the whole process, so a test that changes it would
  // otherwise affect the tests after it.
  void TearDown() override {
    service::SetAdministratorsGroup(service::kDefaultAdministratorsGroup);
  }

  // The branch as the interface hands it out; "" when the read fails.
  std::string Branch(const char16_t* sub_key = u"Software\\Ctx") {
    // Reads with level -1, the whole branch, so that comparing two results shows a change at any
    // depth. Since a failure gives an empty text, a test has to rule that out before it relies on
    // two texts being equal.
    UniqueBstr text;
    if (FAILED(registry_->ReadBranch(kHklm, UniqueBstr::From(sub_key).get(), -1, text.put()))) {
      return "";
    }
    return text::Utf16ToUtf8(text.view());
  }

  // A missing record and a record without a description both give an empty text, so a search in
  // the result simply fails.
  static std::u16string Description() {
    const std::optional<test_support::RecordFields> record = test_support::TakeRecord();
    return record && record->description ? *record->description : u"";
  }

  ComPtr<IQXKVORegistry> registry_;
};

// Adds the value "New", which the fixture does not create, so its presence later tells whether
// Apply went through.
const char16_t kAddText[] =
    u"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Ctx]\n\"New\"=\"x\"\n";

// Keeps the description beside the result, because it has to be fetched before the next call can
// replace the record.
struct WriteResult {
  const char* what;
  HRESULT hr;
  std::u16string description;  // of the record the call left
};

// The writes, each as the interface takes it, for a table of callers.
std::vector<WriteResult> Writes(IQXKVORegistry* registry) {
  const UniqueBstr ctx = UniqueBstr::From(u"Software\\Ctx");
  std::vector<WriteResult> results;
  // The registry call is an argument and so has finished before this body runs; the record taken
  // is therefore the one of that call.
  const auto record = [&](const char* what, HRESULT hr) {
    const std::optional<test_support::RecordFields> taken = test_support::TakeRecord();
    results.push_back({what, hr, taken && taken->description ? *taken->description : u""});
  };
  record("Apply", registry->Apply(UniqueBstr::From(kAddText).get()));
  // Succeeds only while "Text" exists, so the fixture's state has to be restored between two
  // callers.
  record("DeleteValue", registry->DeleteValue(kHklm, ctx.get(), UniqueBstr::From(u"Text").get()));
  record("DeleteTree", registry->DeleteTree(kHklm, UniqueBstr::From(u"Software\\Ctx\\Sub").get()));
  return results;
}

// Runs the same three writes for each kind of caller and puts the store back after each, so that
// every round starts from the same branch.
TEST_F(RegistryObjectTest, WritesNeedRootOrTheGroupAndReadsAreOpenToAll) {
  // Using the existing group with number 0 as the administrators' group makes membership testable
  // without creating a group on the machine.
  const group* root_group = ::getgrgid(0);
  if (root_group == nullptr) GTEST_SKIP() << "no group 0 on this machine";
  service::SetAdministratorsGroup(root_group->gr_name);
  // The identities with user 1234 isolate the group rule, as they are not root: {77, 0} has group
  // 0 among its further groups, {1234, 0, {}} has it as primary group, and {77} has it nowhere.
  const struct {
    const char* who;
    std::optional<files::FileIdentity> caller;
    bool writes;
  } cases[] = {
      {"in-process", std::nullopt, true},
      {"root", files::FileIdentity{0, 0, {}}, true},
      {"a member of the group", files::FileIdentity{1234, 1234, {77, 0}}, true},
      {"primary group is the group", files::FileIdentity{1234, 0, {}}, true},
      {"anyone else", files::FileIdentity{1234, 1234, {77}}, false},
  };
  const std::string before = Branch();
  ASSERT_NE(before, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    // Left empty for the in-process case, which must run with no caller set at all rather than
    // with a caller of some default identity.
    std::optional<files::CallerScope> scope;
    if (c.caller) scope.emplace(*c.caller);
    EXPECT_NE(Branch(), "");  // every caller reads
    for (const WriteResult& write : Writes(registry_.Get())) {
      if (c.writes) {
        EXPECT_EQ(write.hr, S_OK) << write.what;
        continue;
      }
      EXPECT_EQ(write.hr, E_ACCESSDENIED) << write.what;
      // The refusal has to name the group that is configured now, not the default one.
      EXPECT_NE(write.description.find(text::Utf8ToUtf16(root_group->gr_name)),
                std::u16string::npos)
          << write.what;
    }
    if (!c.writes) {
      // The file does not exist, which would give E_INVALIDARG if it were opened; E_ACCESSDENIED
      // shows that the right is checked first.
      EXPECT_EQ(registry_->ImportFile(UniqueBstr::From(u"/nonexistent.reg").get()), E_ACCESSDENIED);
      EXPECT_EQ(Branch(), before);  // the refused writes changed nothing
    }
    scope.reset();
    // What the writes removed comes back for the next caller.
    registry::UniqueKey key = Create(u"Software\\Ctx");
    SetString(key.get(), u"Text", u"hello");
    // Removes what Apply added and checks it at once: the value is there after permitted writes,
    // and ERROR_FILE_NOT_FOUND proves that a refused Apply left nothing.
    ASSERT_EQ(RegDeleteValueW(key.get(), u"New"), c.writes ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    Create(u"Software\\Ctx\\Sub");
    ASSERT_EQ(Branch(), before);
  }
}

TEST_F(RegistryObjectTest, TheServiceDoesNotReachTheCallersOwnStore) {
  const UniqueBstr software = UniqueBstr::From(u"Software");
  const UniqueBstr hkcu_text = UniqueBstr::From(
      u"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ctx]\n");
  {
    // The caller is root, who passes the write check, so the refusals below can come only from the
    // check of the root key.
    const files::CallerScope root({0, 0, {}});
    UniqueBstr text;
    EXPECT_EQ(registry_->ReadBranch(kHkcu, software.get(), 0, text.put()), E_ACCESSDENIED);
    EXPECT_NE(Description().find(u"HKEY_CURRENT_USER runs in the tool's own process"),
              std::u16string::npos);
    // The null value name has to be accepted as an argument, since ReadValue checks the name
    // before the root and would otherwise answer with another error.
    EXPECT_EQ(registry_->ReadValue(kHkcu, software.get(), nullptr, text.put()), E_ACCESSDENIED);
    EXPECT_EQ(registry_->DeleteTree(kHkcu, software.get()), E_ACCESSDENIED);
    EXPECT_EQ(registry_->Apply(hkcu_text.get()), E_ACCESSDENIED);
  }
  // In-process the user's own store is the process's to use.
  EXPECT_EQ(registry_->Apply(hkcu_text.get()), S_OK);
  // Opened directly in the store, not through the interface, to confirm that Apply really created
  // the key.
  registry::UniqueKey key;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Ctx", 0, KEY_READ, key.put()),
            ERROR_SUCCESS);
}

TEST_F(RegistryObjectTest, MalformedArgumentsAreRefusedNamingTheParameter) {
  const std::string before = Branch();
  // One character more than the 16383 a registry value name may have.
  const std::u16string long_name(16384, u'n');
  const UniqueBstr ctx = UniqueBstr::From(u"Software\\Ctx");
  // Takes a view, so a length can be given where a NUL would end the text: the 10 units of the NUL
  // case are "Software" (8), the NUL and "x".
  const auto bstr = [](std::u16string_view text) { return UniqueBstr::From(text); };
  UniqueBstr out;
  // The calls run while this table is being initialized, in the order listed; the loop below only
  // compares their results.
  const struct {
    const char* what;
    HRESULT hr;
    const char16_t* named;
  } cases[] = {
      {"a root that is none", registry_->ReadBranch(0x80000004, ctx.get(), 0, out.put()),
       u"hRegRoot"},
      {"a small number for a root", registry_->DeleteTree(7, ctx.get()), u"hRegRoot"},
      {"an empty key name", registry_->ReadBranch(kHklm, bstr(u"a\\\\b").get(), 0, out.put()),
       u"bstrSubKey"},
      {"a leading backslash", registry_->DeleteTree(kHklm, bstr(u"\\Software").get()),
       u"bstrSubKey"},
      {"a NUL in a key name",
       registry_->DeleteTree(kHklm, bstr(std::u16string_view(u"Software\0x", 10)).get()),
       u"bstrSubKey"},
      {"levels below -1", registry_->ReadBranch(kHklm, ctx.get(), -2, out.put()), u"lLevels"},
      {"a value name too long", registry_->DeleteValue(kHklm, ctx.get(), bstr(long_name).get()),
       u"bstrValueName"},
      {"text that is no .reg file", registry_->Apply(bstr(u"[HKLM\\x]\n").get()),
       u"bstrRegText line 1"},
      {"the root itself", registry_->DeleteTree(kHklm, bstr(u"").get()), u"bstrSubKey"},
      {"no file name", registry_->ExportFile(kHklm, ctx.get(), nullptr, 0), u"bstrFileName"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.hr, E_INVALIDARG);
  }
  EXPECT_EQ(Branch(), before);
  // One at a time, for the record's text.
  EXPECT_EQ(registry_->ReadBranch(kHklm, bstr(u"a\\\\b").get(), 0, out.put()), E_INVALIDARG);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(Description().rfind(u"bstrSubKey: ", 0), 0u);
  EXPECT_EQ(registry_->Apply(bstr(u"[HKLM\\x]\n").get()), E_INVALIDARG);
  EXPECT_EQ(Description().rfind(u"bstrRegText line 1: ", 0), 0u);
  // A null output pointer is answered before any argument is looked at, so valid arguments make no
  // difference here.
  EXPECT_EQ(registry_->ReadBranch(kHklm, ctx.get(), 0, nullptr), E_POINTER);
}

TEST_F(RegistryObjectTest, EveryValueTypeCrossesAsTheStoreHoldsIt) {
  registry::UniqueKey key = Create(u"Software\\Types");
  // Writes raw bytes, so that data which is not well formed for its type can be stored too.
  // Numbers and text are little-endian: {0xff, 0xff, 0xff, 0x7f} is the DWORD 0x7fffffff.
  const auto set = [&](const char16_t* name, DWORD type, std::vector<BYTE> data) {
    ASSERT_EQ(
        RegSetValueExW(key.get(), name, 0, type, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
  };
  set(u"", REG_SZ, {'d', 0, 0, 0});
  set(u"Sz", REG_SZ, {'h', 0, 'i', 0, 0, 0});
  set(u"Expand", REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0});
  set(u"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
  set(u"Dword", REG_DWORD, {0xff, 0xff, 0xff, 0x7f});
  set(u"Qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x88});
  set(u"Binary", REG_BINARY, {0, 0xff, 0x10});
  set(u"None", REG_NONE, {});
  set(u"OddText", REG_SZ, {'o', 0, 'd'});  // no terminator, odd length
  set(u"Other", 0x1234, {9, 8});
  // Read straight from the store layer as the expected content; the text from the interface,
  // parsed back, has to equal it.
  const Result<registry::RegFile> stored =
      registry::ReadRegFileBranch(kRootValueLocalMachine, u"Software\\Types");
  ASSERT_TRUE(stored.ok()) << stored.message();
  UniqueBstr text;
  ASSERT_EQ(
      registry_->ReadBranch(kHklm, UniqueBstr::From(u"Software\\Types").get(), -1, text.put()),
      S_OK);
  const Result<registry::RegFile> carried = registry::ParseRegFile(text::Utf16ToUtf8(text.view()));
  ASSERT_TRUE(carried.ok()) << carried.message();
  EXPECT_EQ(*carried, *stored);

  // The value was stored as "Qword"; registry names ignore case, so this spelling finds it.
  ASSERT_EQ(registry_->ReadValue(kHklm, UniqueBstr::From(u"Software\\Types").get(),
                                 UniqueBstr::From(u"qWORD").get(), text.put()),
            S_OK);
  const Result<registry::RegFile> one = registry::ParseRegFile(text::Utf16ToUtf8(text.view()));
  ASSERT_TRUE(one.ok());
  ASSERT_EQ(one->keys.size(), 1u);
  ASSERT_EQ(one->keys[0].values.size(), 1u);
  EXPECT_EQ(one->keys[0].values[0].name, u"qWORD");  // named as asked
  EXPECT_EQ(one->keys[0].values[0].data, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 0x88}));
}

TEST_F(RegistryObjectTest, ABranchLargerThanOneAnswerIsToBeExported) {
  registry::UniqueKey key = Create(u"Software\\Big");
  // 600 * 1024 is 614400 bytes, and each takes three characters in .reg text, two digits and a
  // comma.
  const std::vector<BYTE> data(600 * 1024, 0xAB);  // some 1.8 MB as hex text
  ASSERT_EQ(RegSetValueExW(key.get(), u"Blob", 0, REG_BINARY, data.data(),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  UniqueBstr text;
  EXPECT_EQ(registry_->ReadBranch(kHklm, UniqueBstr::From(u"Software\\Big").get(), -1, text.put()),
            HRESULT_FROM_WIN32(ERROR_MORE_DATA));
  // ReadBranch cleared the output at its start and the refusal leaves it so: no shortened text is
  // handed out.
  EXPECT_TRUE(text.is_null());
  EXPECT_NE(Description().find(u"export the key to a file"), std::u16string::npos);
}

}  // namespace
}  // namespace ctxmgr
