// The store is its owner's alone: another user cannot open it or lock its files, and a store
// directory that others could change is not used.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/internal/database.h"
#include "platform/registry/reader_process_for_test.h"
#include "platform/registry/registry.h"
#include "platform/registry/store_files_for_test.h"
#include "platform/registry/store_location.h"
#include "platform/registry/store_problem.h"
#include "platform/registry/test_store.h"
#include "platform/registry/unique_key.h"

namespace ctxmgr::registry {
namespace {

using StoreOwnerTest = TemporaryStore;
using Kind = StoreProblem::Kind;

constexpr uid_t kNobody = 65534;

LSTATUS CreateMachineKey(const char16_t* path) {
  UniqueKey key;
  return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                         key.put(), nullptr);
}

LSTATUS SetNumber(HKEY key, const char16_t* name, DWORD number) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                        sizeof number);
}

// In the child, as nobody: what it may do to root's store, as an exit code (0: nothing).
int TryTheStore(const std::string& database, int stop_fd) {
  // Repeats the same checks while the parent writes, so a moment in which a file is open to others
  // has many chances to be caught. Each kind of failure returns its own code, 1 to 4.
  for (int round = 0;; ++round) {
    ClearStoreProblem();
    UniqueKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, key.put()) !=
        ERROR_ACCESS_DENIED) {
      return 1;
    }
    const StoreProblem problem = LastStoreProblem();
    // The refusal must name root, uid 0, as the owner, and the database path the parent uses.
    if (problem.kind != Kind::kNotOwner || problem.file != database || problem.owner != 0) return 2;
    // No descriptor, no lock: not one of the files opens, and none can be added beside them.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      for (const int mode : {O_RDONLY, O_RDWR}) {
        const int fd = ::open((database + suffix).c_str(), mode | O_CLOEXEC);
        // errno is looked at only when open failed. A code other than EACCES counts as a failure
        // too: ENOENT, for one, would mean the file was not there to be refused.
        if (fd >= 0 || errno != EACCES) return 3;
      }
    }
    // Creating a file needs write permission on the directory, so this tests the directory's mode
    // and not that of the database files.
    const int planted = ::open((database + "-journal").c_str(), O_CREAT | O_WRONLY, 0666);
    if (planted >= 0 || errno != EACCES) return 4;
    char ignored = 0;
    // The pipe does not block: while the parent holds the write end, read gives -1 and the loop
    // goes on; once it is closed, read gives 0. Round 0 skips the question, so at least two full
    // rounds run even if the parent is already done.
    if (round > 0 && ::read(stop_fd, &ignored, 1) == 0) return 0;
  }
}

TEST_F(StoreOwnerTest, AnotherUserCannotOpenTheStoreOrLockItsFilesAndTheOwnerWritesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching a child to another user needs root";
  UniqueKey key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetNumber(key.get(), u"before", 1), ERROR_SUCCESS);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat info {};
    ASSERT_EQ(::stat((MachineDatabase() + suffix).c_str(), &info), 0) << suffix;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
  }
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child closes its own copy of the write end first; as long as it held one, its read would
  // never report the end of the pipe and the loop would not stop.
  if (child == 0) {
    ::close(stop[1]);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
    ::_exit(TryTheStore(MachineDatabase(), stop[0]));
  }
  ::close(stop[0]);
  // Failures are collected, not asserted in the loop: leaving the test there would skip closing
  // `stop[1]`, and the child would keep looping.
  std::vector<LSTATUS> failures;
  for (DWORD index = 0; index < 500; ++index) {
    // Only 26 names are used, `va` to `vz`, so index 26 overwrites `va` and most of the 500 writes
    // replace a value.
    const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'a' + index % 26));
    if (const LSTATUS status = SetNumber(key.get(), name.c_str(), index); status != ERROR_SUCCESS) {
      failures.push_back(status);
    }
  }
  ::close(stop[1]);
  // Must come after the write end is closed, which is what lets the child finish; waiting before
  // that would hang.
  EXPECT_EQ(ExitCodeOf(child), 0);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(failures.empty()) << failures.size() << " writes failed, the first with "
                                << failures.front();
}

struct UntrustedCase {
  const char* name;
  Kind kind;
  // Makes the situation under `base` and gives the store directory to use.
  std::function<std::string(const std::string& base)> make;
  bool needs_root = false;
};

// mkdir's mode is cut by the umask, so chmod sets the exact one: with umask 0022, a 0777 directory
// would otherwise come out as 0755 and the case would test nothing.
std::string MakeDirectory(const std::string& path, mode_t mode) {
  ::mkdir(path.c_str(), 0700);
  ::chmod(path.c_str(), mode);
  return path;
}

// A store with data in it, to plant things beside.
std::string MakeStore(const std::string& directory) {
  MakeDirectory(directory, 0755);
  // Moves the whole process to this store. The caller has to choose its location again afterwards,
  // as the tests here do.
  UseStateDirectory(directory);
  EXPECT_EQ(CreateMachineKey(u"Software\\Existing"), ERROR_SUCCESS);
  Database::Forget(directory + "/machine.db");  // closed: the store is its database file alone
  return directory;
}

const UntrustedCase kUntrustedCases[] = {
    {"StoreDirectoryWritableByOthers", Kind::kUntrusted,
     [](const std::string& base) { return MakeDirectory(base + "/store", 0777); }},
    {"StoreDirectoryWritableByItsGroup", Kind::kUntrusted,
     [](const std::string& base) { return MakeDirectory(base + "/store", 0775); }},
    {"ParentWritableByOthersAndNotSticky", Kind::kUntrusted,
     [](const std::string& base) {
       // The store directory itself is 0755, but whoever can write to a parent without the sticky
       // bit can rename the store away and put another in its place.
       MakeDirectory(base + "/open", 0777);
       return MakeDirectory(base + "/open/store", 0755);
     }},
    {"PlantedSymlinkAsTheDatabase", Kind::kUntrusted,
     [](const std::string& base) {
       const std::string store = MakeDirectory(base + "/store", 0755);
       // The target lies under the test's directory, so a write that followed the link would show
       // when the files are compared.
       std::ofstream(base + "/target") << "planted";
       ::symlink((base + "/target").c_str(), (store + "/machine.db").c_str());
       return store;
     }},
    {"PlantedSymlinkAsTheLogOfAStore", Kind::kUntrusted,
     [](const std::string& base) {
       // MakeStore closes the database, which leaves no log behind, so the name `machine.db-wal`
       // is free for the link.
       const std::string store = MakeStore(base + "/store");
       std::ofstream(base + "/target") << "planted";
       ::symlink((base + "/target").c_str(), (store + "/machine.db-wal").c_str());
       return store;
     }},
    {"FifoAsTheDatabase", Kind::kUntrusted,
     [](const std::string& base) {
       // Simply opening a FIFO for reading waits for a writer, so a store that did so would hang
       // here instead of failing.
       const std::string store = MakeDirectory(base + "/store", 0755);
       ::mkfifo((store + "/machine.db").c_str(), 0600);
       return store;
     }},
    {"StoreDirectoryOfAnotherUser", Kind::kNotOwner,
     [](const std::string& base) {
       // The owner of the store directory decides whose store it is, hence kNotOwner here. Where
       // only the parent or the database file belongs to someone else, the cases below expect
       // kUntrusted.
       const std::string store = MakeDirectory(base + "/store", 0755);
       ::chown(store.c_str(), kNobody, kNobody);
       return store;
     },
     true},
    {"ParentOfAnotherUser", Kind::kUntrusted,
     [](const std::string& base) {
       const std::string parent = MakeDirectory(base + "/theirs", 0755);
       const std::string store = MakeDirectory(parent + "/store", 0755);
       ::chown(parent.c_str(), kNobody, kNobody);
       return store;
     },
     true},
    {"DatabaseFileOfAnotherUser", Kind::kUntrusted,
     [](const std::string& base) {
       const std::string store = MakeStore(base + "/store");
       ::chown((store + "/machine.db").c_str(), kNobody, kNobody);
       return store;
     },
     true},
};

class UntrustedStoreTest : public TemporaryStore,
                           public ::testing::WithParamInterface<UntrustedCase> {};

TEST_P(UntrustedStoreTest, IsRefusedNamingThePathAndNothingIsWrittenThroughIt) {
  const UntrustedCase& untrusted = GetParam();
  if (untrusted.needs_root && ::geteuid() != 0)
    GTEST_SKIP() << "making another user's file needs root";
  const std::string store = untrusted.make(directory());
  // Taken after `make`, which may write a store of its own, so that only what the refused calls do
  // can make a difference.
  const auto before = FilesUnder(directory());
  // Needed for the cases that only build directories; those that use MakeStore have already set
  // this location.
  UseStateDirectory(store);
  // Cleared so that the problem read below can only come from the call that follows.
  ClearStoreProblem();
  EXPECT_EQ(CreateMachineKey(u"Software\\Mfg"), ERROR_ACCESS_DENIED);
  const StoreProblem problem = LastStoreProblem();
  EXPECT_EQ(problem.kind, untrusted.kind);
  EXPECT_EQ(problem.file, store + "/machine.db");
  EXPECT_NE(problem.detail.find(directory()), std::string::npos) << problem.detail;
  UniqueKey key;
  // Reading has to be refused as well: data from a store that others could have changed must not
  // be returned.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, key.put()),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(FilesUnder(directory()), before);
  UseStateDirectory(directory());
}

// The case name becomes part of the test's name, where gtest takes only letters, digits and
// underscores, so keep spaces and dashes out of the table.
INSTANTIATE_TEST_SUITE_P(Cases, UntrustedStoreTest, ::testing::ValuesIn(kUntrustedCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The counterpart of ParentWritableByOthersAndNotSticky: under the sticky bit of 01777, other
// users cannot rename or remove an entry they do not own, so a parent open to all is accepted.
TEST_F(StoreOwnerTest, AStickyParentHoldsTheCallersOwnStore) {
  const std::string shared = MakeDirectory(directory() + "/shared", 01777);
  UseStateDirectory(MakeDirectory(shared + "/mine", 0700));
  EXPECT_EQ(CreateMachineKey(u"Software\\Mfg"), ERROR_SUCCESS);
  UseStateDirectory(directory());
}

TEST_F(StoreOwnerTest, AStoreOpenToOthersIsNarrowedToItsOwnerWhenTheOwnerOpensIt) {
  UniqueKey key = Create(u"Software\\Mfg");
  key.reset();
  // Closes the connection, so that the next call has to open the file again; the mode is put right
  // on opening.
  Database::Forget(MachineDatabase());
  ::chmod(MachineDatabase().c_str(), 0644);
  // Being readable by others (0644) is mended and the call succeeds, whereas a store directory
  // that others can write to is refused.
  EXPECT_EQ(CreateMachineKey(u"Software\\Mfg"), ERROR_SUCCESS);
  struct stat info {};
  ASSERT_EQ(::stat(MachineDatabase().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace ctxmgr::registry
