/*
 * Runs registration and unregistration on a fixture derived from registry::TemporaryStore, with a
 * temporary directory as install root, and checks the keys, values and files that result. Read and
 * Write handle raw data with its terminators, so list values can be compared unit by unit, while
 * Text gives plain strings. MachineStore takes snapshots, which show whether a second registration
 * changes anything and whether unregistration restores what was there. Setups with a root write
 * the deployment files below it; the package's setup has an empty root and writes the store alone.
 */
#include "service/module_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files/installed_file.h"
#include "platform/files/whole_file.h"
#include "platform/object/guid.h"
#include "platform/object/thread_locale.h"
#include "platform/registry/reg_file_store.h"
#include "platform/registry/test_store.h"
#include "platform/test_support/temporary_directory.h"
#include "platform/text/ascii_case.h"
#include "platform/text/utf.h"
#include "resources/class_registration.h"
#include "resources/ctxmgr_interfaces.h"
#include "service/deployment_files.h"
#include "service/module_names.h"

namespace ctxmgr::service {
namespace {

constexpr char16_t kModule[] = u"/usr/libexec/ctxmgr/qxctxsvc";
constexpr char16_t kGroup[] = u"qxdevmgmt";

struct Value {
  DWORD type = 0;
  std::u16string text;  // the data as UTF-16 units, terminators included
};

// Gives nothing when the key or the value cannot be read, so an absent value fails a test's
// comparison instead of looking like an empty one.
std::optional<Value> Read(HKEY root, const std::u16string& path, const char16_t* name) {
  registry::UniqueKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD bytes = 0;
  // With no data buffer, this call reports only the type and the size; the second call below
  // fetches the data into a buffer of that size.
  if (RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size is in bytes, the string in 2-byte units: a list of 20 bytes, such as "qxctxsvc" with
  // its two NULs, makes 10 units.
  Value value{type, std::u16string(bytes / 2, u'\0')};
  RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.text.data()),
                   &bytes);
  return value;
}

std::optional<std::u16string> Text(HKEY root, const std::u16string& path, const char16_t* name) {
  std::optional<Value> value = Read(root, path, name);
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  // Cuts at the first NUL. Data without one is kept whole, since find then returns npos and substr
  // takes everything.
  return value->text.substr(0, value->text.find(u'\0'));
}

bool KeyExists(HKEY root, const std::u16string& path) {
  registry::UniqueKey key;
  // Any failure to open counts as absent, not just a missing key.
  return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// Stores the units exactly as given, so the caller must include the terminators. A failed ASSERT
// leaves only this helper; the calling test records the failure and goes on.
void Write(HKEY root, const std::u16string& path, const char16_t* name, DWORD type,
           const std::u16string& units) {
  registry::UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(units.data()),
                           static_cast<DWORD>(units.size() * 2)),
            ERROR_SUCCESS);
}

// Takes a view so that NULs inside a list survive; a plain pointer would end at the first one.
std::u16string Units(std::u16string_view text) { return std::u16string(text); }

// The whole machine store, keys and values, for comparing before and after.
registry::RegFile MachineStore() {
  // 0x80000002 is HKEY_LOCAL_MACHINE, and the empty path takes all of it. Keys written through
  // HKEY_CLASSES_ROOT appear here too, which the search for CLSID keys after unregistration relies
  // on. A function that returns a value cannot use ASSERT, so a failed read is recorded and yields
  // an empty model.
  const Result<registry::RegFile> file = registry::ReadRegFileBranch(0x80000002u, u"");
  EXPECT_TRUE(file.ok()) << file.message();
  return file.value_or({});
}

class ModuleRegistrationTest : public registry::TemporaryStore {
 protected:
  void ExpectUnregisteringRemovesWhatRegistrationWrote(bool other_services,
                                                       const InstallSetup& setup);

  // The root is the fixture's temporary directory, so the deployment files are looked for there
  // and not in the system's folders.
  InstallSetup TheSetup() const { return {kModule, root_.path()}; }
  // As the package registers: its files are its own, the store alone is written.
  static InstallSetup ThePackagesSetup() { return {kModule, ""}; }
  std::string Installed(std::string_view path) const { return InstalledPath(root_.path(), path); }

  // GoogleTest makes a new fixture for each test, so no test finds another's files here.
  test_support::TemporaryDirectory root_{"ctxmgr-root"};
};

TEST_F(ModuleRegistrationTest, WritesTheModulesEntriesAndTheDeploymentFiles) {
  ASSERT_EQ(RegisterModule(TheSetup()), S_OK);
  // Taken from the type library's constant and not from Names(), so that the expectation does not
  // depend on the code under test.
  const std::u16string appid = object::GuidToString(APPID_qxctxmod);
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u"AppID\\" + appid, nullptr), u"qxctxmod");
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u"AppID\\" + appid, u"LocalService"), u"qxctxsvc");
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, u"AppID\\qxctxmod.DLL", u"AppID"), appid);
  const std::optional<Value> group = Read(HKEY_LOCAL_MACHINE, kSvcHostKey, kGroup);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->type, REG_MULTI_SZ);
  // The length is given because the view would otherwise end at the first NUL: 8 letters, the NUL
  // that ends the name and the NUL that ends the list make 10.
  EXPECT_EQ(group->text, Units(std::u16string_view(u"qxctxsvc\0\0", 10)));
  const std::u16string parameters = u"SYSTEM\\CurrentControlSet\\Services\\qxctxsvc\\Parameters";
  const std::optional<Value> dll = Read(HKEY_LOCAL_MACHINE, parameters, u"ServiceDll");
  ASSERT_TRUE(dll);
  // Checked apart from the text, since Text accepts REG_SZ as well as REG_EXPAND_SZ.
  EXPECT_EQ(dll->type, REG_EXPAND_SZ);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, parameters, u"ServiceDll"), kModule);
  EXPECT_TRUE(resources::ServedClassesRegistered());
  const std::u16string typelib = u"TypeLib\\" + object::GuidToString(LIBID_CTXMGRIMPLib);
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, typelib + u"\\1.0", nullptr), u"CTXMGRIMPLib");
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, typelib + u"\\1.0\\409\\linux", nullptr), kModule);

  const Result<std::string> unit =
      files::ReadWholeFile(Installed("etc/systemd/system/qxctxsvc.service"));
  ASSERT_TRUE(unit.ok()) << unit.message();
  // Each pattern includes the line's end, so a line with something more after the expected value
  // does not match.
  for (const char* line : {"Type=dbus\n", "BusName=QXKVO.CtxSvc\n",
                           "ExecStart=/usr/libexec/ctxmgr/qxctxsvc --run --bus system\n"}) {
    EXPECT_NE(unit->find(line), std::string::npos) << line;
  }
  const Result<std::string> activation =
      files::ReadWholeFile(Installed("usr/share/dbus-1/system-services/QXKVO.CtxSvc.service"));
  ASSERT_TRUE(activation.ok()) << activation.message();
  // One pattern over two lines also checks that Exec follows Name directly. The space at its end
  // shows that the program's path stops there.
  EXPECT_NE(activation->find("Name=QXKVO.CtxSvc\nExec=/usr/libexec/ctxmgr/qxctxsvc "),
            std::string::npos);
  const Result<std::string> policy =
      files::ReadWholeFile(Installed("usr/share/dbus-1/system.d/QXKVO.CtxSvc.conf"));
  ASSERT_TRUE(policy.ok()) << policy.message();
  EXPECT_NE(policy->find("<policy user=\"root\">\n    <allow own=\"QXKVO.CtxSvc\"/>"),
            std::string::npos);
}

TEST_F(ModuleRegistrationTest, RegisteringTwiceChangesNothing) {
  for (const InstallSetup& setup : {ThePackagesSetup(), TheSetup()}) {
    SCOPED_TRACE(setup.root);
    ASSERT_EQ(RegisterModule(setup), S_OK);
    const registry::RegFile first = MachineStore();
    ASSERT_EQ(RegisterModule(setup), S_OK);
    EXPECT_EQ(MachineStore(), first);
    // Ends each round without the module's entries, so that the second setup's first registration
    // does not build on the first setup's.
    ASSERT_EQ(UnregisterModule(setup), S_OK);
  }
}

TEST_F(ModuleRegistrationTest, TheUnitFileIsNotWrittenAgain) {
  ASSERT_EQ(RegisterModule(TheSetup()), S_OK);
  const registry::RegFile first = MachineStore();
  const std::string unit = Installed("etc/systemd/system/qxctxsvc.service");
  struct stat before {};
  // The text alone could not show a rewrite with equal content. A file replaced by renaming a new
  // one over it has another inode number.
  ASSERT_EQ(::stat(unit.c_str(), &before), 0);
  ASSERT_EQ(RegisterModule(TheSetup()), S_OK);
  EXPECT_EQ(MachineStore(), first);
  struct stat after {};
  ASSERT_EQ(::stat(unit.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not written again
}

TEST_F(ModuleRegistrationTest, TheGroupListIsAddedToOnlyWhereItLacksTheService) {
  struct Case {
    const char* what;
    DWORD type;
    std::u16string before;
    std::u16string after;
  };
  using namespace std::string_view_literals;
  // The sv literals keep their inner NULs but leave out the implicit last one, so both terminators
  // of a list are written out. A name that differs only in case counts as present and keeps its
  // spelling; "other" alone gets "qxctxsvc" added after it. Data of another type, or a single NUL,
  // is replaced by a new list holding just the service.
  const Case cases[] = {
      {"names it already, in other case", REG_MULTI_SZ, Units(u"other\0QxCtxSvc\0\0"sv),
       Units(u"other\0QxCtxSvc\0\0"sv)},
      {"names others", REG_MULTI_SZ, Units(u"other\0\0"sv), Units(u"other\0qxctxsvc\0\0"sv)},
      {"holds another type", REG_SZ, Units(u"other\0"sv), Units(u"qxctxsvc\0\0"sv)},
      {"is shorter than 2 characters", REG_MULTI_SZ, Units(u"\0"sv), Units(u"qxctxsvc\0\0"sv)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case, so that the deployment files of the case before are not found.
    test_support::TemporaryDirectory root("ctxmgr-root");
    Write(HKEY_LOCAL_MACHINE, kSvcHostKey, kGroup, c.type, c.before);
    ASSERT_EQ(RegisterModule({kModule, root.path()}), S_OK);
    const std::optional<Value> group = Read(HKEY_LOCAL_MACHINE, kSvcHostKey, kGroup);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->type, REG_MULTI_SZ);
    EXPECT_EQ(group->text, c.after);
    ASSERT_EQ(UnregisterModule({kModule, root.path()}), S_OK);
  }
}

// What was there before registration is all that is left after unregistration: the parents that
// are never removed, another group's list and the other services in this group's.
void ModuleRegistrationTest::ExpectUnregisteringRemovesWhatRegistrationWrote(
    bool other_services, const InstallSetup& setup) {
  using namespace std::string_view_literals;
  // Besides being neighbours that must survive, these keys bring their parents into being before
  // the snapshot. Unregistration leaves the parents in place, so without them the final comparison
  // would find parents that were not there before.
  Write(HKEY_CLASSES_ROOT, u"AppID\\{00000000-0000-0000-0000-000000000001}", nullptr, REG_SZ,
        Units(u"x\0"sv));
  Write(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr, REG_SZ,
        Units(u"x\0"sv));
  Write(HKEY_CLASSES_ROOT, u"TypeLib\\{00000000-0000-0000-0000-000000000001}", nullptr, REG_SZ,
        Units(u"x\0"sv));
  Write(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\other", u"Start", REG_SZ,
        Units(u"3\0"sv));
  Write(HKEY_LOCAL_MACHINE, kSvcHostKey, u"netsvcs", REG_MULTI_SZ, Units(u"a\0b\0\0"sv));
  // With another name in the list, unregistration must shorten it to that name again; without one,
  // the value itself must be gone.
  if (other_services) {
    Write(HKEY_LOCAL_MACHINE, kSvcHostKey, kGroup, REG_MULTI_SZ, Units(u"other\0\0"sv));
  }
  const registry::RegFile before = MachineStore();
  ASSERT_EQ(RegisterModule(setup), S_OK);
  // Guards the comparison at the end, which would also pass if registration had written nothing.
  ASSERT_NE(MachineStore(), before);
  ASSERT_EQ(UnregisterModule(setup), S_OK);
  // The served classes' CLSID keys stay, emptied (they would keep their ClassData settings).
  registry::RegFile after = MachineStore();
  std::size_t emptied = 0;
  // Takes the emptied CLSID keys out of the snapshot so that the rest can equal the earlier one.
  // Only keys that end in the class's GUID match; a subkey left below one stays in the snapshot
  // and fails the comparison.
  std::erase_if(after.keys, [&](const registry::RegFileKey& key) {
    for (const object::CoclassInfo& info : resources::kCoclasses) {
      const std::u16string tail = u"\\CLSID\\" + object::GuidToString(info.clsid);
      // The size test comes first because the subtraction below would wrap around for a shorter
      // key. A braced GUID has 38 characters, so the tail has 7 + 38 = 45, and a key of 61 is
      // compared from position 16.
      if (info.served && key.sub_key.size() > tail.size() &&
          text::EqualsIgnoringAsciiCase(
              std::u16string_view(key.sub_key).substr(key.sub_key.size() - tail.size()), tail)) {
        EXPECT_TRUE(key.values.empty()) << text::Utf16ToUtf8(key.sub_key);
        ++emptied;
        return true;
      }
    }
    return false;
  });
  // Counts the served classes whose keys were found. Without it, a class whose key had vanished
  // altogether would go unnoticed.
  EXPECT_EQ(emptied, 7u);
  EXPECT_EQ(after, before);
  for (const DeploymentFile& file : DeploymentFiles()) {
    EXPECT_FALSE(files::PathExists(Installed(file.path))) << file.path;
  }
}

TEST_F(ModuleRegistrationTest, UnregisteringRemovesWhatRegistrationWrote) {
  ExpectUnregisteringRemovesWhatRegistrationWrote(true, TheSetup());
}

TEST_F(ModuleRegistrationTest, UnregisteringRemovesWhatThePackagesRegistrationWrote) {
  ExpectUnregisteringRemovesWhatRegistrationWrote(true, ThePackagesSetup());
}

// Removing the last name of the group's list deletes the value.
TEST_F(ModuleRegistrationTest, UnregisteringTheGroupsOnlyServiceRemovesTheList) {
  ExpectUnregisteringRemovesWhatRegistrationWrote(false, TheSetup());
}

// Without a root, the service's key is its record: one deleted by other means is no service.
TEST_F(ModuleRegistrationTest, UnregisteringWithoutTheServicesKeyStillRemovesTheAppId) {
  ASSERT_EQ(RegisterModule(ThePackagesSetup()), S_OK);
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\qxctxsvc"),
            ERROR_SUCCESS);
  // The missing service must count as uninstalled: a failure at that step would end
  // UnregisterModule before it reached the AppID.
  ASSERT_EQ(UnregisterModule(ThePackagesSetup()), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\qxctxmod.DLL"));
  EXPECT_FALSE(resources::ServedClassesRegistered());
  // Registering again finds no service and installs it anew.
  ASSERT_EQ(RegisterModule(ThePackagesSetup()), S_OK);
  EXPECT_TRUE(
      KeyExists(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\qxctxsvc\\Parameters"));
}

TEST_F(ModuleRegistrationTest, UnregisteringWithoutTheServiceStillRemovesTheAppId) {
  ASSERT_EQ(RegisterModule(TheSetup()), S_OK);
  // Takes away the unit file alone, leaving the registry entries, to stand for a service removed
  // by other means under a root.
  ASSERT_TRUE(files::RemoveFile(Installed("etc/systemd/system/qxctxsvc.service")).ok());
  ASSERT_EQ(UnregisterModule(TheSetup()), S_OK);
  const std::u16string appid = object::GuidToString(APPID_qxctxmod);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\" + appid));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\qxctxmod.DLL"));
  // The shared parent stays even when the module's keys below it are gone.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"AppID"));
  EXPECT_FALSE(resources::ServedClassesRegistered());
  // Unregistering a module never registered succeeds too.
  EXPECT_EQ(UnregisterModule(TheSetup()), S_OK);
}

TEST_F(ModuleRegistrationTest, AFailedInstallEndsRegistrationWithOneLineOnStderr) {
  // A regular file given as root makes the installation fail, since nothing can be created below
  // it.
  const std::string not_a_folder = root_.Path("file");
  ASSERT_TRUE(files::WriteWholeFileAtomically(not_a_folder, "x").ok());
  testing::internal::CaptureStderr();
  EXPECT_EQ(RegisterModule({kModule, not_a_folder}), E_FAIL);
  // Comparing the whole output also proves that no second message was printed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "qxctxsvc: Could not open Service Manager\n");
  // The AppID came before the install and stays; the classes come after and were not written.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, u"AppID\\qxctxmod.DLL"));
  EXPECT_FALSE(resources::ServedClassesRegistered());
}

// A deployment file that cannot be written names the platform's error number: a directory where
// the bus policy goes cannot be replaced by a file (ERROR_ACCESS_DENIED, 5).
TEST_F(ModuleRegistrationTest, AFileThatCannotBeWrittenIsReportedWithTheSystemsErrorCode) {
  const std::string policy = Installed(DeploymentFiles().front().path);
  ASSERT_TRUE(files::MakeDirectories(policy).ok());
  testing::internal::CaptureStderr();
  EXPECT_EQ(RegisterModule(TheSetup()), E_FAIL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "qxctxsvc: Could not create service (5)\n");
  // A file that could not be written must not leave the service counted as installed.
  EXPECT_FALSE(ServiceInstalled(root_.path()));
}

TEST_F(ModuleRegistrationTest, TheThreadsLocaleIsPutBack) {
  // A locale other than the system default 0x0800, so that a missing restore would show. It is
  // checked after each call, since each has its own scope.
  ASSERT_EQ(SetThreadLocale(0x0407), TRUE);
  EXPECT_EQ(RegisterModule(TheSetup()), S_OK);
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  EXPECT_EQ(UnregisterModule(TheSetup()), S_OK);
  EXPECT_EQ(GetThreadLocale(), 0x0407u);
  // The locale belongs to the thread, and later tests may run on the same one.
  SetThreadLocale(LOCALE_USER_DEFAULT);
}

}  // namespace
}  // namespace ctxmgr::service
