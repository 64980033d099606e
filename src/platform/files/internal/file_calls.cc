/*
 * Does the raw reading, writing and replacing of files beneath the public functions, reporting
 * errno values. ReplaceWhole is the central path: it creates a temporary file in the target's
 * directory, fills it through WriteAll, flushes and closes it, and then renames it over the
 * target. Up to the rename the old file is untouched, and a failed step removes the temporary.
 */
#include "platform/files/internal/file_calls.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/descriptor.h"

namespace ctxmgr::files::internal {
namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A fresh temporary file beside `path`, created with `mode` so the kernel applies the umask;
// the umask is never read, since reading it means setting it for every thread of the process.
int CreateTemporary(const std::string& path, unsigned mode, std::string& temporary) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // A taken name or a short or interrupted draw of random bytes leads to another attempt; other
  // errors end the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    const ssize_t got = ::getrandom(random, sizeof random, 0);
    if (got < 0 && errno != EINTR) return -1;
    if (got != static_cast<ssize_t>(sizeof random)) continue;
    temporary = path + ".";
    // The array's size counts its terminating zero, hence the minus one, leaving 62 letters. A
    // byte of 255 gives index 7, the letter h.
    for (const unsigned char byte : random) temporary += kLetters[byte % (sizeof kLetters - 1)];
    // O_EXCL makes the open fail if the name exists, even as a symbolic link, so an existing file
    // is never written through.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode & 07777));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int ReadRest(int fd, std::size_t max_bytes, std::string* content) {
  std::string read;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    // Tested before appending, so exactly max_bytes is accepted and one byte more is refused. The
    // caller's string is assigned after the end is reached, and keeps its old value on failure.
    if (read.size() + static_cast<std::size_t>(got) > max_bytes) return EFBIG;
    read.append(buffer, static_cast<std::size_t>(got));
  }
  *content = std::move(read);
  return 0;
}

std::string SizeLimitText(std::string_view verb, std::size_t max_bytes) {
  std::string text(verb);
  text += ' ';
  text += std::to_string(max_bytes);
  text += " bytes, the most that is read";
  return text;
}

int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than offered; the loop goes on with what is left.
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// The rename replaces the name itself, so a symbolic link given here would be lost; WriteNamedFile
// resolves links beforehand.
int ReplaceWhole(const std::string& path, std::string_view content, unsigned mode) {
  if (path.empty()) return ENOENT;
  if (path.back() == '/') return EISDIR;
  const std::string directory = DirectoryOf(path);
  // A replaced file keeps its own mode; until it has it, only the owner may open the new one.
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  std::string temporary;
  Descriptor fd(CreateTemporary(path, replacing ? 0600 : mode, temporary));
  if (fd.get() < 0) return errno;
  int error = 0;
  if (replacing && ::fchmod(fd.get(), old.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = WriteAll(fd.get(), content);
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  // The close happens in any case, but its error counts only if no earlier step failed.
  if (const int closed = fd.Close(); error == 0) error = closed;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename itself must reach the disk too.
  Descriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new file is already in place by now, so a failure to open or flush the folder does not
  // change the answer.
  if (folder.get() >= 0) ::fsync(folder.get());
  return 0;
}

}  // namespace ctxmgr::files::internal
