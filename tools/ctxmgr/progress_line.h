// The progress line of a long command: "importing tree.reg: 1200 of 5000 keys" on stderr,
// redrawn in place, shown only once the work has run past about a second, only on a terminal
// and never with --quiet, and cleared when the work ends. The operation reports through a
// ProgressCallback; this is the one place that prints it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "command.h"
#include "platform/base/progress.h"

namespace ctxmgr::cli {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kRedraw{100};

  // A line about `what`, counting `unit`s, on `stream` when `shown`; `clock` for tests.
  ProgressLine(std::string what, std::string unit, std::FILE* stream, bool shown,
               Clock clock = &std::chrono::steady_clock::now);
  // The line of the command's invocation: on stderr, when it is a terminal and --quiet is not
  // given.
  ProgressLine(std::string what, std::string unit, const Invocation& invocation,
               Clock clock = &std::chrono::steady_clock::now);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` items of `total` (0: not known).
  void Update(std::uint64_t done, std::uint64_t total);
  // Clears the line if it was drawn; later updates draw nothing.
  void Finish();
  // A callback that updates this line; it must not outlive it.
  ProgressCallback Callback();

 private:
  std::string what_;
  std::string unit_;
  std::FILE* stream_;
  bool shown_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_{};
  bool drawn_ = false;
  std::size_t width_ = 0;
};

}  // namespace ctxmgr::cli
