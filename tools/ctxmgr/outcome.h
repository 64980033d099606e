// What a command gives back, and how the tool reports it: the one error line on stderr and the
// exit status (0 success, 1 the operation failed, 2 the command line was wrong, 3 S_FALSE).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/object/hresult.h"

namespace ctxmgr::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFalse = 3;

// S_OK, S_FALSE, or a failure with the text that names what failed. `usage` marks a command line
// that was wrong (an unknown option, a malformed KEY or --type): nothing was read or written.
struct Outcome {
  HRESULT result = S_OK;
  std::string what;
  bool usage = false;
};

// The parts one after the other: the messages are built with it rather than with `"text" + a
// temporary string`, which gcc 12 misreports under -Wrestrict in optimized builds.
std::string Concatenate(std::initializer_list<std::string_view> parts);

// A wrong command line: E_INVALIDARG naming the argument, exit status 2.
Outcome UsageError(std::string what);
// Outside input that the operation refused (a malformed file): E_INVALIDARG, exit status 1.
Outcome InvalidInput(std::string what);
// A registry status as an outcome: ERROR_SUCCESS → S_OK, else HRESULT_FROM_WIN32.
Outcome FromStatus(std::int32_t status, std::string what);

int ExitStatus(const Outcome& outcome);

// The error line for a failed outcome, with what the user can do about a problem of the store
// (registry::LastStoreProblem) where there is one.
std::string ErrorText(const Outcome& outcome);

}  // namespace ctxmgr::cli
