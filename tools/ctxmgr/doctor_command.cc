// ctxmgr doctor: every check of the installation and the store, one line each, and an exit
// status that says whether any failed.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "doctor_checks.h"
#include "json_output.h"
#include "platform/plugins/trusted_directory.h"
#include "platform/registry/store_problem.h"

namespace ctxmgr::cli {
namespace {

using Json = nlohmann::ordered_json;

// Runs the installation checks once and turns their list into a report and an exit status. Doctor
// settles the plug-in directory and the bus, collects the checks, counts the failed ones, and
// prints the list through PrintText or as JSON. The environment variable has to be set before the
// directory is asked for, and the checks have all returned before anything is printed. StatusWord
// supplies the status words of the JSON, so changing one changes what scripts read.
const char* StatusWord(DoctorCheck::Status status) {
  switch (status) {
    case DoctorCheck::Status::kOk:
      return "ok";
    case DoctorCheck::Status::kFailed:
      return "failed";
    case DoctorCheck::Status::kUnavailable:
      return "unavailable";
  }
  return "?";
}

void PrintText(const std::vector<DoctorCheck>& checks) {
  for (const DoctorCheck& check : checks) {
    // The marks are all four characters wide, so the check names line up: a passed check prints as
    // "ok   integrity: ok".
    const char* mark = check.status == DoctorCheck::Status::kOk       ? "ok  "
                       : check.status == DoctorCheck::Status::kFailed ? "FAIL"
                                                                      : "--  ";
    std::printf("%s %s: %s\n", mark, check.name.c_str(), check.detail.c_str());
    // Five spaces are the width of the mark and its blank, which puts the advice under the check's
    // name.
    if (!check.advice.empty()) std::printf("     to do: %s\n", check.advice.c_str());
  }
}

Outcome Doctor(const Invocation& invocation) {
  // --plugin-dir names the directory for the loader too, so that the modules checked are the
  // ones the plug-ins would be loaded from.
  if (const std::optional<std::string> chosen = invocation.Value("plugin-dir")) {
    ::setenv(plugins::kPlugInDirectoryVariable, chosen->c_str(), 1);
  }
  const std::vector<DoctorCheck> checks = RunDoctorChecks(
      {plugins::TrustedPlugInDirectory(), invocation.Value("bus").value_or("system")});
  // What the checks met is in their lines; the error line only counts the failures.
  registry::ClearStoreProblem();
  // Unavailable checks stay out of this count but not out of the total: of 9 checks with 1 failed
  // and 2 unavailable, the message is "1 of 9 checks failed".
  std::size_t failed = 0;
  for (const DoctorCheck& check : checks) {
    if (check.status == DoctorCheck::Status::kFailed) ++failed;
  }
  if (invocation.Json()) {
    Json list = Json::array();
    for (const DoctorCheck& check : checks) {
      Json entry = {
          {"check", check.name}, {"status", StatusWord(check.status)}, {"detail", check.detail}};
      // The key is absent, not empty, when there is no advice, so a reader of the JSON must test
      // for it.
      if (!check.advice.empty()) entry["advice"] = check.advice;
      list.push_back(std::move(entry));
    }
    PrintJson({{"healthy", failed == 0}, {"checks", list}});
  } else {
    PrintText(checks);
  }
  // The report is already printed in either form, so a failing run still gives all its lines.
  if (failed == 0) return {};
  return {E_FAIL, Concatenate({std::to_string(failed), " of ", std::to_string(checks.size()),
                               " checks failed"})};
}

constexpr OptionSpec kOptions[] = {
    {"plugin-dir", "DIR",
     "the plug-in directory to check (default: CTXMGR_PLUGIN_DIR, else /usr/lib/ctxmgr/plugins)"},
    {"bus", "WHERE",
     "look for the service on the bus WHERE: system (the default, also for a bare --bus), "
     "session or a D-Bus address",
     false, kBusOption.implied, kBusOption.takes},
};

}  // namespace

const CommandSpec kDoctorCommand = {
    .name = "doctor",
    .summary =
        "Check the store (it opens, its schema version, its integrity, the modes and owners of "
        "its directories and files), the class registration, the manager's key, the plug-in "
        "directory and the module of every registered plug-in class, and the service; one line per "
        "check, with what to do for each that fails. "
        "Only reads. Exit status 1 when a check failed.",
    .arguments = {},
    .options = kOptions,
    .json = R"(  {"healthy": false, "checks": [{"check": "integrity", "status": "failed",
              "detail": "...", "advice": "..."}, ...]}   (status: ok, failed, unavailable))",
    .run = &Doctor,
};

}  // namespace ctxmgr::cli
