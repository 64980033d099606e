/*
 * Reads and writes files by names from outside, taking on the caller's identity before the first
 * look at the path. Writing resolves links to a final name, checks what is there and hands over to
 * ReplaceWhole. Reading checks the file by name, opens it, and checks the open descriptor against
 * the first look before taking its content. Standard input and output go straight to the
 * descriptor functions, without a change of identity.
 */
#include "platform/files/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/system_error.h"
#include "platform/files/caller_identity.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_error.h"
#include "platform/files/internal/file_calls.h"
#include "platform/files/whole_file.h"

namespace ctxmgr::files {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinksFollowed = 40;

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a plain file";
}

// Uses E_INVALIDARG directly instead of an errno, so this refusal can be told apart from a failed
// file call.
Result<> NotRegular(const std::string& path, mode_t mode) {
  std::string message = path;
  message += ": is ";
  message += KindOf(mode);
  message += ", not a regular file; it is left as it is";
  return {E_INVALIDARG, std::move(message)};
}

// `path` with its last component's links followed: the name the file itself has. The target
// of a link need not exist (it is then created there). 0 or the errno of what failed.
int FollowLinks(std::string path, std::string* target) {
  for (int followed = 0;; ++followed) {
    struct stat info {};
    // A name that cannot be examined also ends the walk with success, which lets a link to a
    // missing file name the file to create. Other lstat errors come up again when WriteNamedFile
    // examines the target.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = std::move(path);
      return 0;
    }
    // Forty links are followed; if the name reached then is still a link, the chain is refused,
    // which also ends a cycle.
    if (followed == kMaxLinksFollowed) return ELOOP;
    // The spare byte shows whether the link grew after lstat, since a full buffer may hold a
    // cut-off target. Some links report size 0, hence the fallback of 255.
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == buffer.size()) continue;  // grew meanwhile: again
    std::string link(buffer.data(), static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: "/a/link" leading to "../b" becomes
    // "/a/../b".
    if (link.front() != '/') {
      const auto slash = path.rfind('/');
      link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    path = std::move(link);
  }
}

}  // namespace

Result<> WriteNamedFile(const std::string& path, std::string_view content, unsigned mode) {
  constexpr FileAccess kWrite = FileAccess::kWrite;
  if (path.empty()) return FileFailure(path, ENOENT, kWrite);
  // Must come before FollowLinks and live to the end, so that the link walk, the check and the
  // replacement all run under the same rights.
  const ActingAsCaller caller;
  // Whatever errno stopped the switch, the answer is access denied and the path is not touched.
  if (caller.error() != 0) return FileFailure(path, EACCES, kWrite);
  std::string target;
  if (const int error = FollowLinks(path, &target); error != 0) {
    return FileFailure(path, error, kWrite);
  }
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) {
    // Messages carry path, the name the caller gave, rather than the resolved target.
    if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode);
  } else if (errno != ENOENT) {
    return FileFailure(path, errno, kWrite);
  }
  if (const int error = internal::ReplaceWhole(target, content, mode); error != 0) {
    return FileFailure(path, error, kWrite);
  }
  return {};
}

Result<std::string> ReadNamedFile(const std::string& path, std::size_t max_bytes) {
  constexpr FileAccess kRead = FileAccess::kRead;
  const ActingAsCaller caller;
  if (caller.error() != 0) return FileFailure(path, EACCES, kRead);
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return FileFailure(path, errno, kRead);
  if (!S_ISREG(before.st_mode)) return NotRegular(path, before.st_mode);
  // O_NOCTTY keeps a terminal swapped in after the check from becoming the process's controlling
  // terminal.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return FileFailure(path, errno, kRead);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return FileFailure(path, errno, kRead);
  if (!S_ISREG(opened.st_mode)) return NotRegular(path, opened.st_mode);
  // Device and inode together identify a file, so a different regular file put under the same name
  // is noticed as well.
  if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
    return FileFailure(path, EBUSY, kRead, "was replaced while it was being opened");
  }
  return ReadWholeDescriptor(fd.get(), path, max_bytes);
}

Result<std::string> ReadStandardInput(std::string_view name, std::size_t max_bytes) {
  Result<std::string> read = ReadWholeDescriptor(STDIN_FILENO, name, max_bytes);
  // Only the size failure gets a new text, with its code unchanged; content and other failures
  // pass through as they are.
  if (SystemErrorOf(read) == ERROR_FILE_TOO_LARGE) {
    // A stream has no size of its own to be larger than.
    return FileFailure(name, EFBIG, FileAccess::kRead,
                       internal::SizeLimitText("holds more than", max_bytes));
  }
  return read;
}

Result<> WriteStandardOutput(std::string_view name, std::string_view content) {
  return WriteDescriptor(STDOUT_FILENO, name, content);
}

}  // namespace ctxmgr::files
