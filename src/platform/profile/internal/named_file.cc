#include "platform/profile/internal/named_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ctxmgr::profile {
namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

NamedFileTarget ResolveNamedFileTarget(const std::string& path) {
  NamedFileTarget target{0, path};
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info {};
    if (::lstat(target.path.c_str(), &info) != 0) {
      // A name that does not exist (or a dangling link's target) is the file to create.
      if (errno != ENOENT) target.error = errno;
      return target;
    }
    if (S_ISREG(info.st_mode)) return target;
    if (!S_ISLNK(info.st_mode)) {
      target.error = EACCES;
      return target;
    }
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(target.path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) == link.size()) {
      target.error = length < 0 ? errno : ENAMETOOLONG;  // the link grew since it was measured
      return target;
    }
    link.resize(static_cast<std::size_t>(length));
    target.path = !link.empty() && link.front() == '/' ? link : FolderOf(target.path) + link;
  }
  target.error = ELOOP;
  return target;
}

std::string NormalizeProfilePath(std::string_view name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace ctxmgr::profile
