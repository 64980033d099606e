// A look at one store database file for a diagnosis: whether it opens as a store at all and the
// schema version it holds against the one this build reads (CheckMachineStore in
// store_maintenance.h runs the integrity check). The file is opened read-only and never created,
// migrated or changed, so it also reports on a file that the store itself refuses to open.
#pragma once

#include <string>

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
};

StoreFileCheck CheckStoreFile(const std::string& path);

}  // namespace ctxmgr::registry
