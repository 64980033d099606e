/*
 * Looks up, creates and removes paths for installation, with repeated runs in mind: a folder
 * already made or a file already gone counts as success.
 */
#include "platform/files/installed_file.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_error.h"

namespace ctxmgr::files {

bool PathExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

Result<> MakeDirectories(const std::string& directory, unsigned mode) {
  constexpr FileAccess kWrite = FileAccess::kWrite;
  if (directory.empty()) return FileFailure(directory, ENOENT, kWrite);
  std::string partial;
  std::size_t start = 0;
  // Creates one prefix per round. For "/a/b" the prefixes are "", "/a" and "/a/b"; then start is
  // 5, past the size of 4, and the loop ends.
  while (start <= directory.size()) {
    std::size_t end = directory.find('/', start);
    if (end == std::string::npos) end = directory.size();
    partial = directory.substr(0, end);
    start = end + 1;
    if (partial.empty()) continue;  // the leading slash
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) == 0) continue;
    if (errno != EEXIST) return FileFailure(partial, errno, kWrite);
    struct stat status {};
    // EEXIST says that the name is taken, not by what. stat follows links, so a link to a
    // directory is accepted, while a plain file fails with ENOTDIR.
    if (::stat(partial.c_str(), &status) != 0) return FileFailure(partial, errno, kWrite);
    if (!S_ISDIR(status.st_mode)) return FileFailure(partial, ENOTDIR, kWrite);
  }
  return {};
}

Result<> RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return FileFailure(path, errno, FileAccess::kWrite);
}

std::string CurrentProgramPath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a completely filled buffer is treated as a
  // failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

}  // namespace ctxmgr::files
