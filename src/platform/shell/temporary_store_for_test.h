// A fresh, empty registry store for one test: the process's databases move into a temporary
// folder, so nothing a test does reaches the machine's or the user's store.
#pragma once

#include <string>

namespace ctxmgr::shell {

class TemporaryStore {
 public:
  TemporaryStore();
  ~TemporaryStore();
  TemporaryStore(const TemporaryStore&) = delete;
  TemporaryStore& operator=(const TemporaryStore&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ctxmgr::shell
