/*
 * Makes a temporary directory and names it as the state directory, both in the environment and to
 * the registry code in this process. The destructor deletes the tree and ignores errors.
 */
#include "platform/shell/temporary_store_for_test.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/registry/store_location.h"

namespace ctxmgr::shell {

TemporaryStore::TemporaryStore() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ctxmgr-store-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  setenv("CTXMGR_STATE_DIR", path_.c_str(), 1);
  registry::UseStateDirectory(path_);
}

TemporaryStore::~TemporaryStore() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace ctxmgr::shell
