#include "platform/test_support/temporary_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ctxmgr::test_support {
namespace {

namespace fs = std::filesystem;

// Gives the owner back every right on `directory` and the directories below it (never through
// a symlink), so that the tree can be removed.
void MakeRemovable(const fs::path& directory) {
  std::error_code ignored;
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::directory_iterator entry(directory, ignored);
  for (; entry != fs::directory_iterator(); entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) MakeRemovable(entry->path());
  }
}

}  // namespace

TemporaryDirectory::TemporaryDirectory(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = std::move(pattern);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code failed;
  fs::remove_all(path_, failed);
  if (!failed) return;
  MakeRemovable(path_);
  fs::remove_all(path_, failed);
}

std::string TemporaryDirectory::Path(std::string_view name) const {
  std::string path = path_;
  path += '/';
  path += name;
  return path;
}

}  // namespace ctxmgr::test_support
