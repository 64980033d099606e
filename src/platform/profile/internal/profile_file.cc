#include "platform/profile/internal/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files/caller_identity.h"
#include "platform/files/file_error.h"
#include "platform/files/whole_file.h"
#include "platform/profile/internal/named_file.h"

namespace ctxmgr::profile {
namespace {

// A file renamed over the one just locked makes the lock worthless: lock again, at most this
// often before giving up.
constexpr int kMaxLockAttempts = 1000;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// 0 for a regular file within the size bound (EFBIG beyond it, known before a byte is read),
// EACCES for anything else.
int CheckRegular(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EACCES;
  return static_cast<std::uint64_t>(info.st_size) > files::kDefaultMaxFileBytes ? EFBIG : 0;
}

int LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

DWORD ReadError(int error) {
  return static_cast<DWORD>(files::SystemErrorFromErrno(error, files::FileAccess::kRead));
}
DWORD WriteError(int error) {
  return static_cast<DWORD>(files::SystemErrorFromErrno(error, files::FileAccess::kWrite));
}

}  // namespace

LoadedFile LoadProfileFile(const std::string& path) {
  LoadedFile loaded;
  // The caller's file, with the caller's rights (a service's caller, when there is one).
  const files::ActingAsCaller caller;
  if (caller.error() != 0) {
    loaded.error = ReadError(EACCES);
    return loaded;
  }
  // O_NONBLOCK: opening a FIFO must not wait for a writer before it can be refused.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    loaded.error = ReadError(errno);
    return loaded;
  }
  struct stat info {};
  if ((loaded.error = ReadError(CheckRegular(fd.get(), info))) != 0) return loaded;
  const Result<std::string> read = files::ReadWholeDescriptor(fd.get(), path);
  if ((loaded.error = static_cast<DWORD>(SystemErrorOf(read))) != 0) return loaded;
  loaded.text = IniText::Parse(*read);
  return loaded;
}

DWORD UpdateProfileFile(const std::string& path, const std::function<bool(IniText&)>& change) {
  const files::ActingAsCaller caller;
  if (caller.error() != 0) return WriteError(EACCES);
  const NamedFileTarget target = ResolveNamedFileTarget(path);
  if (target.error != 0) return WriteError(target.error);
  for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
    // Opened for writing, so that a file the caller may not write is refused as the platform
    // refuses it, although the rename below needs only the folder's permission.
    bool created = false;
    int opened = ::open(target.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0 && errno == ENOENT) {
      opened =
          ::open(target.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
      if (opened < 0 && errno == EEXIST) continue;
      created = opened >= 0;
    }
    if (opened < 0) return WriteError(errno);
    Descriptor fd(opened);
    struct stat locked {};
    if (const int error = CheckRegular(fd.get(), locked); error != 0) return WriteError(error);
    if (const int error = LockExclusive(fd.get()); error != 0) return WriteError(error);
    struct stat current {};
    if (::stat(target.path.c_str(), &current) != 0 || !SameFile(locked, current)) continue;

    // An empty file that this call created is taken away again when nothing comes of it.
    const auto fail = [&](DWORD error) {
      if (created) ::unlink(target.path.c_str());
      return error;
    };
    try {
      const Result<std::string> read = files::ReadWholeDescriptor(fd.get(), target.path);
      if (!read.ok()) return fail(static_cast<DWORD>(SystemErrorOf(read)));
      IniText text = IniText::Parse(*read);
      if (!change(text)) return created ? fail(0) : 0;
      const Result<> written = files::WriteWholeFileAtomically(target.path, text.Render());
      return written.ok() ? 0 : fail(static_cast<DWORD>(SystemErrorOf(written)));
    } catch (...) {
      fail(0);
      throw;
    }
  }
  return WriteError(EBUSY);
}

}  // namespace ctxmgr::profile
