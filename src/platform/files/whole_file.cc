/*
 * Reads and replaces whole files, turning the errno values of system calls and internal helpers
 * into failures that carry the file's name. A read by path opens the file, turns a directory away
 * and passes the descriptor to the read by descriptor, which applies the size limit. The writes
 * leave the work to one internal call each and only translate its error.
 */
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/files/descriptor.h"
#include "platform/files/file_error.h"
#include "platform/files/internal/file_calls.h"

namespace ctxmgr::files {

Result<std::string> ReadWholeFile(const std::string& path, std::size_t max_bytes) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return FileFailure(path, errno, FileAccess::kRead);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return FileFailure(path, errno, FileAccess::kRead);
  // Opening a directory read-only succeeds, so it has to be recognised here, before any reading.
  if (S_ISDIR(info.st_mode)) return FileFailure(path, EISDIR, FileAccess::kRead);
  return ReadWholeDescriptor(fd.get(), path, max_bytes);
}

Result<std::string> ReadWholeDescriptor(int fd, std::string_view name, std::size_t max_bytes) {
  std::string content;
  // Only EFBIG gets its own text, because the message then states the limit that was exceeded.
  if (const int error = internal::ReadRest(fd, max_bytes, &content); error == EFBIG) {
    return FileFailure(name, EFBIG, FileAccess::kRead,
                       internal::SizeLimitText("is larger than", max_bytes));
  } else if (error != 0) {
    return FileFailure(name, error, FileAccess::kRead);
  }
  return content;
}

Result<> WriteWholeFileAtomically(const std::string& path, std::string_view content,
                                  unsigned mode) {
  if (const int error = internal::ReplaceWhole(path, content, mode); error != 0) {
    return FileFailure(path, error, FileAccess::kWrite);
  }
  return {};
}

Result<> WriteDescriptor(int fd, std::string_view name, std::string_view content) {
  if (const int error = internal::WriteAll(fd, content); error != 0) {
    return FileFailure(name, error, FileAccess::kWrite);
  }
  return {};
}

}  // namespace ctxmgr::files
