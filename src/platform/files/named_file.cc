#include "platform/files/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/caller_identity.h"
#include "platform/files/descriptor.h"
#include "platform/files/whole_file.h"

namespace ctxmgr::files {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinksFollowed = 40;

FileProblem FromError(int error) { return {error, false, ErrorText(error)}; }

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a plain file";
}

FileProblem NotRegular(mode_t mode) {
  return {0, true, "is " + KindOf(mode) + ", not a regular file; it is left as it is"};
}

// `path` with its last component's links followed: the name the file itself has. The target
// of a link need not exist (it is then created there).
bool FollowLinks(std::string path, std::string* target, int* error) {
  for (int followed = 0;; ++followed) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = std::move(path);
      return true;
    }
    if (followed == kMaxLinksFollowed) {
      *error = ELOOP;
      return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
      *error = errno;
      return false;
    }
    if (static_cast<std::size_t>(length) == buffer.size()) continue;  // grew meanwhile: again
    std::string link(buffer.data(), static_cast<std::size_t>(length));
    if (link.front() != '/') {
      const auto slash = path.rfind('/');
      link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    path = std::move(link);
  }
}

}  // namespace

FileProblem WriteNamedFile(const std::string& path, std::string_view content, unsigned mode) {
  if (path.empty()) return FromError(ENOENT);
  const ActingAsCaller caller;
  if (caller.error() != 0) return FromError(EACCES);
  std::string target;
  int error = 0;
  if (!FollowLinks(path, &target, &error)) return FromError(error);
  struct stat info {};
  if (::lstat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return NotRegular(info.st_mode);
  } else if (errno != ENOENT) {
    return FromError(errno);
  }
  if (const int failed = WriteWholeFileAtomically(target, content, mode); failed != 0) {
    return FromError(failed);
  }
  return {};
}

FileProblem ReadNamedFile(const std::string& path, std::size_t max_bytes, std::string* content) {
  const ActingAsCaller caller;
  if (caller.error() != 0) return FromError(EACCES);
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) return FromError(errno);
  if (!S_ISREG(before.st_mode)) return NotRegular(before.st_mode);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return FromError(errno);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return FromError(errno);
  if (!S_ISREG(opened.st_mode)) return NotRegular(opened.st_mode);
  if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
    return {0, false, "was replaced while it was being opened"};
  }
  ReadResult read = ReadWholeDescriptor(fd.get(), max_bytes);
  if (read.error == EFBIG) {
    return {EFBIG, false,
            "is larger than " + std::to_string(max_bytes) + " bytes, the most that is read"};
  }
  if (read.error != 0) return FromError(read.error);
  *content = std::move(read.content);
  return {};
}

FileProblem ReadStandardInput(std::size_t max_bytes, std::string* content) {
  ReadResult read = ReadWholeDescriptor(STDIN_FILENO, max_bytes);
  if (read.error == EFBIG) {
    return {EFBIG, false,
            "holds more than " + std::to_string(max_bytes) + " bytes, the most that is read"};
  }
  if (read.error != 0) return FromError(read.error);
  *content = std::move(read.content);
  return {};
}

FileProblem WriteStandardOutput(std::string_view content) {
  if (const int error = WriteDescriptor(STDOUT_FILENO, content); error != 0) {
    return FromError(error);
  }
  return {};
}

}  // namespace ctxmgr::files
