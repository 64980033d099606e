#include "platform/registry/internal/store_creation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/registry/internal/database.h"
#include "platform/registry/internal/store_error.h"

namespace ctxmgr::registry {
namespace {

// Each directory made gets exactly `mode`: the umask could leave a store directory writable by
// its group (and then refused), or a private one readable by all.
bool MakeDirectories(const std::string& path, unsigned mode) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), static_cast<mode_t>(mode)) == 0) {
      if (::chmod(directory.c_str(), static_cast<mode_t>(mode)) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

void RemoveScratch(const std::string& scratch) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((scratch + suffix).c_str());
}

}  // namespace

bool CreateStore(const std::string& path, unsigned mode, unsigned directory_mode) {
  if (path.empty() || !MakeDirectories(path, directory_mode)) return false;
  const std::size_t slash = path.find_last_of('/');
  std::string scratch = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                        ".new-" + path.substr(slash + 1) + "-XXXXXX";
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool moded = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  ::close(fd);
  try {
    if (!moded) Fail(ERROR_ACCESS_DENIED);
    {
      // Set up as any empty database is; closing the only connection checkpoints the log into
      // the file and removes it.
      Database set_up(scratch, mode, directory_mode);
      const auto lock = set_up.Lock();
    }
    struct stat log {};
    if (::lstat((scratch + "-wal").c_str(), &log) == 0) Fail(ERROR_REGISTRY_IO_FAILED);
    // link() never replaces: a store another process linked first is the store.
    if (::link(scratch.c_str(), path.c_str()) != 0 && errno != EEXIST) {
      Fail(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED);
    }
  } catch (...) {
    RemoveScratch(scratch);
    throw;
  }
  RemoveScratch(scratch);
  return true;
}

}  // namespace ctxmgr::registry
