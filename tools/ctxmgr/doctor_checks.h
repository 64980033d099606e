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

struct DoctorPlaces {
  std::string plugin_directory;  // the trusted plug-in directory
  std::string bus;               // where the service is looked for: "system" or an address
};

// Every check on the store of this process (--store, CTXMGR_STATE_DIR or the machine's), the
// plug-in directory and the service at `places`.
std::vector<DoctorCheck> RunDoctorChecks(const DoctorPlaces& places);

}  // namespace ctxmgr::cli
