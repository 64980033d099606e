// A look at one store database file for a diagnosis: whether it opens, the schema version it
// holds against the one this build reads, and what the database's own integrity check finds.
// The file is opened read-only and never created, migrated or changed.
#pragma once

#include <string>
#include <vector>

namespace ctxmgr::registry {

struct StoreFileCheck {
  enum class State {
    kMissing,     // no such file
    kUnopenable,  // there, but it does not open as a database (problem says why)
    kOpened,
  };
  State state = State::kMissing;
  std::string problem;
  int schema_version = 0;
  int supported_version = 0;
  // "ok", or the problems the integrity check lists (the first few).
  std::vector<std::string> integrity;
};

StoreFileCheck CheckStoreFile(const std::string& path);

}  // namespace ctxmgr::registry
