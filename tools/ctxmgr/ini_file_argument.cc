/*
 * Turns the FILE argument into a UTF-16 name through a chain of checks, from the text itself to
 * the file system. The first check that fails decides the outcome, and `wide` is written only
 * after the last has passed.
 */
#include "ini_file_argument.h"

#include "command_line.h"
#include "persistence/ini_text_helpers.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_error.h"

namespace ctxmgr::cli {
namespace {

std::string ProblemText(DWORD problem) {
  switch (problem) {
    case profile::kErrorFileNotFound:
      return "no such file";
    case profile::kErrorPathNotFound:
      return "no such folder";
    case profile::kErrorAccessDenied:
      return "not a regular file, or not permitted";
    case profile::kErrorCantResolveFilename:
      return "too many levels of symbolic links";
    default:
      return "cannot be used (error " + std::to_string(problem) + ")";
  }
}

}  // namespace

Outcome IniFileArgument(const std::string& file, bool writing, std::u16string* wide) {
  if (file == "-") {
    return UsageError(
        "FILE: - is not accepted; the INI file is read and updated in place, so "
        "name a file");
  }
  // Comes before the messages that quote FILE, so these hold valid UTF-8.
  const auto converted = WideArgument(file);
  if (!converted) return UsageError("FILE is not valid UTF-8 text");
  // The limit counts UTF-8 bytes, not characters: "é.ini" is 6 bytes long.
  if (file.empty() || file.size() > persistence::kMaxIniFileNameBytes) {
    return InvalidInput(Concatenate({"FILE ", file, ": the name must have 1 to ",
                                     std::to_string(persistence::kMaxIniFileNameBytes), " bytes"}));
  }
  // `writing` is passed on because a file can be readable and still refuse an update.
  if (const DWORD problem = profile::ProfileFileProblem(file, writing);
      problem != profile::kErrorSuccess) {
    return InvalidInput(Concatenate({"FILE ", file, ": ", ProblemText(problem)}));
  }
  *wide = *converted;
  return {};
}

}  // namespace ctxmgr::cli
