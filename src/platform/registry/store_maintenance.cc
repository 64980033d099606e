#include "platform/registry/store_maintenance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/registry/internal/key_store.h"
#include "platform/registry/internal/statement.h"
#include "platform/registry/internal/store_error.h"
#include "platform/registry/internal/store_trust.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::registry {
namespace {

// `target` may be written: missing, or a regular file that is not the store's own database.
void CheckTarget(const std::string& target, const std::string& database) {
  struct stat info {};
  if (target.empty()) Fail(ERROR_INVALID_PARAMETER);
  if (::lstat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) Fail(ERROR_ACCESS_DENIED);
    return;
  }
  if (!S_ISREG(info.st_mode)) Fail(ERROR_INVALID_PARAMETER);
  struct stat store {};
  if (::stat(database.c_str(), &store) == 0 && store.st_dev == info.st_dev &&
      store.st_ino == info.st_ino) {
    Fail(ERROR_INVALID_PARAMETER);
  }
}

// The machine database, locked; a store that does not exist is not made for this.
std::pair<std::shared_ptr<Database>, std::unique_lock<ConnectionMutex>> LockExistingStore() {
  std::shared_ptr<Database> store = MachineStore();
  if (::access(store->path().c_str(), F_OK) != 0 && errno == ENOENT) {
    NoteStoreProblem({StoreProblem::Kind::kMissing, store->path()});
    Fail(ERROR_FILE_NOT_FOUND);
  }
  auto lock = store->Lock();
  if (store->standingIn()) Fail(ERROR_FILE_NOT_FOUND);
  return {std::move(store), std::move(lock)};
}

}  // namespace

LSTATUS BackupMachineStore(const std::string& target) {
  return RunGuarded([&]() -> LSTATUS {
    const auto [store, lock] = LockExistingStore();
    Database& database = *store;
    CheckTarget(target, RealPath(database.path()));
    // Written beside the target under a name of its own, then renamed over it: a reader of the
    // target sees the old copy or the new one, never part of one.
    std::string scratch = DirectoryOf(target) + "/.ctxmgr-backup-XXXXXX";
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
      Fail(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED);
    ::close(fd);
    try {
      // One read transaction: the copy is the store as one commit left it. VACUUM INTO writes
      // a compact file without a log, complete on its own.
      Statement copy = database.Prepare("VACUUM INTO CAST(?1 AS TEXT)");
      copy.BindBlob(1, scratch);
      copy.Run();
      const int written = ::open(scratch.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      const bool synced = written >= 0 && ::fsync(written) == 0;
      if (written >= 0) ::close(written);
      if (!synced || ::rename(scratch.c_str(), target.c_str()) != 0) {
        Fail(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED);
      }
    } catch (...) {
      ::unlink(scratch.c_str());
      throw;
    }
    return ERROR_SUCCESS;
  });
}

LSTATUS CheckMachineStore(std::vector<std::string>* findings) {
  findings->clear();
  return RunGuarded([&]() -> LSTATUS {
    const auto [store, lock] = LockExistingStore();
    Statement check = store->Prepare("PRAGMA integrity_check(100)");
    while (check.Step()) {
      const std::string line = check.Blob(0);
      if (line != "ok") findings->push_back(line);
    }
    return findings->empty() ? ERROR_SUCCESS : ERROR_BADDB;
  });
}

}  // namespace ctxmgr::registry
