/*
 * Decides whether a database path may be used, throwing when it may not, and strips group and
 * other permissions from the store's files. TrustStore resolves the directory part, opens that
 * directory once and checks it, then its ancestors up to the root, then the store files relative
 * to the open descriptor. A failed ownership, type or mode check records a StoreProblem before it
 * throws. NarrowStoreModes expects the resolved path TrustStore returns and repeats the file
 * checks on each descriptor it opens.
 */
#include "platform/registry/internal/store_trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/registry/internal/store_error.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::registry {

// Loops that climb with this function rely on "/" and "." mapping to themselves: "/var/lib" gives
// "/var", then "/", then "/" again.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// realpath allocates its result, so free releases it. On failure nothing is released, and errno
// still holds the reason that TrustStore branches on.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

namespace {

constexpr const char* kStoreFileSuffixes[] = {"", "-wal", "-shm", "-journal"};

// Closes on every way out of a scope, including the throw from Untrusted; a negative descriptor
// from a failed open is left alone.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void Untrusted(const std::string& database, const std::string& path,
                            const std::string& rule) {
  StoreProblem problem{StoreProblem::Kind::kUntrusted, database};
  problem.detail = path + ": " + rule;
  NoteStoreProblem(std::move(problem));
  Fail(ERROR_ACCESS_DENIED);
}

bool WritableByOthers(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Every directory from `real` (a path without symbolic links) up to the root: owned by the
// caller or root, and not writable by others unless sticky.
void CheckDirectoriesAbove(const std::string& database, const std::string& real) {
  const uid_t caller = ::geteuid();
  // The path must be absolute: a relative one would climb to "." and never meet "/", the only exit
  // besides a failed check.
  for (std::string directory = real;; directory = DirectoryOf(directory)) {
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0) {
      Untrusted(database, directory, "cannot be looked at");
    }
    if (!S_ISDIR(info.st_mode)) Untrusted(database, directory, "is not a directory");
    if (info.st_uid != caller && info.st_uid != 0) {
      Untrusted(database, directory,
                "belongs to user " + std::to_string(info.st_uid) +
                    ", neither the caller nor root, who could replace what lies below it");
    }
    // Mode 01777 passes and 0775 fails: the sticky bit lets only an entry's owner, the directory's
    // owner or root rename or remove it.
    if (WritableByOthers(info) && (info.st_mode & S_ISVTX) == 0) {
      Untrusted(database, directory,
                "is writable by group or others (and not sticky), who could replace what lies "
                "below it");
    }
    if (directory == "/") return;
  }
}

// A store file where it exists: a regular file of the caller's.
void CheckFile(const std::string& database, int directory_fd, const std::string& directory,
               const std::string& name) {
  const std::string path = directory + "/" + name;
  struct stat info {};
  // The lookup starts from the open directory, so it sees the one that passed the checks even if
  // the path now leads elsewhere; the joined path serves only the messages.
  if (::fstatat(directory_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;
    Untrusted(database, path, "cannot be looked at");
  }
  if (S_ISLNK(info.st_mode)) {
    Untrusted(database, path, "is a symbolic link; a store file is never followed through one");
  }
  if (!S_ISREG(info.st_mode)) Untrusted(database, path, "is not a regular file");
  if (info.st_uid != ::geteuid()) {
    Untrusted(database, path,
              "belongs to user " + std::to_string(info.st_uid) + ", not the caller");
  }
}

}  // namespace

TrustedStore TrustStore(const std::string& database_path) {
  TrustedStore trusted;
  const std::string directory = DirectoryOf(database_path);
  // Without a slash, npos + 1 wraps to 0 and the whole string is the name.
  const std::string name = database_path.substr(database_path.find_last_of('/') + 1);
  const std::string real = RealPath(directory);
  if (real.empty()) {
    // A path through a file can never hold a store: missing. Not knowing whether the store is
    // there (a directory on the way that may not be searched) is not the same as its absence.
    if (errno == ENOTDIR) return trusted;
    if (errno != ENOENT) Fail(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
    // Not there yet: whatever exists above it is where a writer will make it.
    std::string above = DirectoryOf(directory);
    while (RealPath(above).empty() && above != DirectoryOf(above)) above = DirectoryOf(above);
    // For "/home/u/a/b/store.db" with only "/home/u" present, the climb tries "/home/u/a" and
    // stops at "/home/u".
    if (const std::string existing = RealPath(above); !existing.empty()) {
      CheckDirectoriesAbove(database_path, existing);
    }
    return trusted;
  }
  const FileDescriptor directory_fd(
      ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (directory_fd.get() < 0 || ::fstat(directory_fd.get(), &info) != 0) {
    Untrusted(database_path, real, "cannot be opened");
  }
  if (info.st_uid != ::geteuid()) {
    StoreProblem problem{StoreProblem::Kind::kNotOwner, database_path};
    problem.owner = info.st_uid;
    problem.detail = real + " belongs to user " + std::to_string(info.st_uid);
    NoteStoreProblem(std::move(problem));
    Fail(ERROR_ACCESS_DENIED);
  }
  // Stricter than for the directories above: the sticky bit excuses nothing here, since others
  // could still create files beside the database.
  if (WritableByOthers(info)) {
    Untrusted(database_path, real,
              "is writable by group or others; a store's directory is its owner's alone");
  }
  CheckDirectoriesAbove(database_path, DirectoryOf(real));
  for (const char* suffix : kStoreFileSuffixes) {
    CheckFile(database_path, directory_fd.get(), real, name + suffix);
  }
  trusted.database = real + "/" + name;
  trusted.directory_exists = true;
  return trusted;
}

void NarrowStoreModes(const std::string& database) {
  for (const char* suffix : kStoreFileSuffixes) {
    const std::string path = database + suffix;
    // Opened without following a link, and checked again on the descriptor: what is narrowed is
    // a file of the caller's.
    const FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0 && errno == ENOENT) continue;
    struct stat opened {};
    // O_NONBLOCK lets the open of a FIFO return at once, so that S_ISREG can turn it away here.
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid()) {
      Untrusted(database, path, "cannot be checked again");
    }
    // Mode 0644 shares 044 with 077 and becomes 0600; a file already at 0600 is left alone.
    if ((opened.st_mode & 077) != 0 && ::fchmod(file.get(), opened.st_mode & 0700) != 0) {
      Untrusted(database, path, "is open to others and its mode cannot be narrowed");
    }
  }
}

}  // namespace ctxmgr::registry
