// What a command gives back, and how the tool reports it: the one error line on stderr and the
// exit status (0 success, 1 the operation failed, 2 the command line was wrong, 3 S_FALSE).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace ctxmgr::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFalse = 3;

// S_OK, S_FALSE, or a failure with the text that names what failed: the result of every other
// layer, and the mark of a command line that was wrong (an unknown option, a malformed KEY or
// --type), for which nothing was read or written.
class Outcome : public Result<> {
 public:
  Outcome() = default;
  Outcome(HRESULT code, std::string what) : Result<>(code, std::move(what)) {}
  Outcome(Result<> result, bool usage = false)  // NOLINT(google-explicit-constructor)
      : Result<>(std::move(result)), usage_(usage) {}

  bool usage() const { return usage_; }

 private:
  bool usage_ = false;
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
