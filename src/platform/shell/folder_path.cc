/*
 * Turns a special-folder number, with optional flags, into an absolute path. SpecialFolderPath
 * strips the flags, finds the number's row in kFolders and has Locate resolve that row against its
 * base. The flags then decide whether the directory is created, returned unchecked or required to
 * exist. Each failure, from an unknown number to a directory that cannot be made, comes back as
 * nullopt.
 */
#include "platform/shell/folder_path.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "platform/shell/csidl.h"
#include "platform/shell/internal/base_directories.h"
#include "platform/shell/internal/home_directory.h"
#include "platform/shell/internal/path_join.h"
#include "platform/shell/system_directories.h"
#include "platform/shell/user_dirs.h"

namespace ctxmgr::shell {
namespace {

// Selects the lookup Locate makes, and in SpecialFolderPath also the mode of directories it
// creates. kHome, kWindows and kSystem ignore the row's detail.
enum class Base {
  kUserDirectory,
  kConfigHome,
  kDataHome,
  kCacheHome,
  kHome,
  kMachine,
  kWindows,
  kSystem
};

struct Folder {
  int number;
  Base base;
  // kUserDirectory: the user-dirs name; base directories: a path below them; kMachine: the path.
  std::string_view detail;
};

// The array size is written out, so a new row needs the count raised as well. A number without a
// row has no path.
constexpr std::array<Folder, 25> kFolders = {{
    {CSIDL_DESKTOP, Base::kUserDirectory, "DESKTOP"},
    {CSIDL_PROGRAMS, Base::kDataHome, "applications"},
    {CSIDL_PERSONAL, Base::kUserDirectory, "DOCUMENTS"},
    {CSIDL_STARTUP, Base::kConfigHome, "autostart"},
    {CSIDL_MYDOCUMENTS, Base::kUserDirectory, "DOCUMENTS"},
    {CSIDL_MYMUSIC, Base::kUserDirectory, "MUSIC"},
    {CSIDL_MYVIDEO, Base::kUserDirectory, "VIDEOS"},
    {CSIDL_DESKTOPDIRECTORY, Base::kUserDirectory, "DESKTOP"},
    {CSIDL_FONTS, Base::kMachine, "/usr/share/fonts"},
    {CSIDL_TEMPLATES, Base::kUserDirectory, "TEMPLATES"},
    {CSIDL_COMMON_PROGRAMS, Base::kMachine, "/usr/share/applications"},
    {CSIDL_COMMON_STARTUP, Base::kMachine, "/etc/xdg/autostart"},
    {CSIDL_APPDATA, Base::kConfigHome, ""},
    {CSIDL_LOCAL_APPDATA, Base::kDataHome, ""},
    {CSIDL_INTERNET_CACHE, Base::kCacheHome, ""},
    {CSIDL_COMMON_APPDATA, Base::kMachine, "/var/lib"},
    {CSIDL_WINDOWS, Base::kWindows, ""},
    {CSIDL_SYSTEM, Base::kSystem, ""},
    {CSIDL_PROGRAM_FILES, Base::kMachine, "/opt"},
    {CSIDL_MYPICTURES, Base::kUserDirectory, "PICTURES"},
    {CSIDL_PROFILE, Base::kHome, ""},
    {CSIDL_SYSTEMX86, Base::kSystem, ""},
    {CSIDL_PROGRAM_FILESX86, Base::kMachine, "/opt"},
    {CSIDL_PROGRAM_FILES_COMMON, Base::kMachine, "/usr/lib"},
    {CSIDL_COMMON_MUSIC, Base::kMachine, "/usr/share/sounds"},
}};

// An empty base stays empty, so that SpecialFolderPath refuses it instead of getting a path built
// from `below` alone. An empty `below` means the base itself, as for CSIDL_APPDATA.
std::string BelowOrSelf(const std::string& base, std::string_view below) {
  if (base.empty() || below.empty()) return base;
  return JoinPath(base, below);
}

std::string Locate(const Folder& folder) {
  switch (folder.base) {
    case Base::kUserDirectory:
      return UserDirectory(folder.detail);
    case Base::kConfigHome:
      return BelowOrSelf(ConfigHome(), folder.detail);
    case Base::kDataHome:
      return BelowOrSelf(DataHome(), folder.detail);
    case Base::kCacheHome:
      return BelowOrSelf(CacheHome(), folder.detail);
    case Base::kHome:
      return HomeDirectory();
    case Base::kMachine:
      return std::string(folder.detail);
    case Base::kWindows:
      return WindowsDirectory();
    case Base::kSystem:
      return SystemDirectory();
  }
  return {};
}

// stat follows symbolic links, so a link to a directory counts as one.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `path` and its missing parents. Per-user base directories are private to the user
// (0700), as the base-directory rules ask; the others get the usual 0755 under the umask.
bool CreateDirectories(const std::string& path, mode_t mode) {
  if (IsDirectory(path)) return true;
  // Starting at 1 skips the root slash: "/a/b" makes "/a", then, once no slash is left, the whole
  // "/a/b".
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    // EEXIST covers parents already there and a directory another process made in the meantime.
    if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also what mkdir gives when the last component is a regular file, so the result is
  // checked once more.
  return IsDirectory(path);
}

}  // namespace

std::optional<std::string> SpecialFolderPath(int folder) {
  // For example, 0x801A (CSIDL_FLAG_CREATE with CSIDL_APPDATA) becomes 0x001A.
  const int number = folder & ~CSIDL_FLAG_MASK;
  for (const Folder& entry : kFolders) {
    if (entry.number != number) continue;
    const std::string path = Locate(entry);
    // An empty or relative result is refused here, before anything could be created relative to
    // the current directory.
    if (path.empty() || path.front() != '/') return std::nullopt;
    if ((folder & CSIDL_FLAG_CREATE) != 0) {
      // The mode applies to each missing parent as well as to the last directory; those that
      // already exist keep theirs.
      const bool user_owned = entry.base == Base::kConfigHome || entry.base == Base::kDataHome ||
                              entry.base == Base::kCacheHome || entry.base == Base::kHome;
      if (!CreateDirectories(path, user_owned ? 0700 : 0755)) return std::nullopt;
      return path;
    }
    if ((folder & CSIDL_FLAG_DONT_VERIFY) != 0 || IsDirectory(path)) return path;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ctxmgr::shell
