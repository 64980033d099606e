// The checks of `ctxmgr doctor`: each looks at one thing the installation needs (the store, its
// files and their rights, the class registration, the manager's key, the plug-in directory, the
// service) and says what it found and, when it failed, what to do. They only read.
#pragma once

#include <string>
#include <vector>

namespace ctxmgr::cli {

struct DoctorCheck {
  enum class Status {
    kOk,
    kFailed,
    kUnavailable,  // this build cannot check it; not counted as a failure
  };
  std::string name;
  Status status = Status::kOk;
  std::string detail;
  std::string advice;  // what to do; set for every failed check
};

// Every check on the store of this process (--store, CTXMGR_STATE_DIR or the machine's), with
// the plug-in directory `plugin_directory`.
std::vector<DoctorCheck> RunDoctorChecks(const std::string& plugin_directory);

}  // namespace ctxmgr::cli
