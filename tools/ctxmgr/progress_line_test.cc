// The progress line on a pseudo-terminal, with a clock the test moves: nothing in the first
// second, then the count redrawn in place at most every 100 ms, and the line cleared at the end;
// nothing at all on a pipe or with --quiet.
#include "progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace {

using ctxmgr::cli::Invocation;
using ctxmgr::cli::ProgressLine;
using namespace std::chrono_literals;

// A pseudo-terminal: the line is written to its terminal side and read back from the other.
class Terminal {
 public:
  Terminal() {
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    stream_ = ::fdopen(slave_, "w");
  }
  ~Terminal() {
    if (stream_ != nullptr) std::fclose(stream_);
    ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::FILE* stream() const { return stream_; }
  int slave() const { return slave_; }

  // What was written since the last call.
  std::string Written() {
    std::fflush(stream_);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(master_, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* stream_ = nullptr;
};

class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine::Clock Clock() {
    return [this] { return std::chrono::steady_clock::time_point(now_); };
  }
  std::chrono::steady_clock::duration now_{10s};
  Terminal terminal_;
};

TEST_F(ProgressLineTest, ShowsTheCountAfterASecondAndClearsItAtTheEnd) {
  ProgressLine line("importing tree.reg", "keys", terminal_.stream(), true, Clock());
  const auto update = line.Callback();
  now_ += 500ms;
  update(3, 10);
  EXPECT_EQ(terminal_.Written(), "");
  now_ += 600ms;
  update(5, 10);
  EXPECT_EQ(terminal_.Written(), "\rimporting tree.reg: 5 of 10 keys");
  now_ += 50ms;
  update(6, 10);  // too soon to redraw
  EXPECT_EQ(terminal_.Written(), "");
  now_ += 100ms;
  update(7, 10);
  EXPECT_EQ(terminal_.Written(), "\rimporting tree.reg: 7 of 10 keys");
  now_ += 1ms;
  update(10, 10);  // the last count is always drawn
  EXPECT_EQ(terminal_.Written(), "\rimporting tree.reg: 10 of 10 keys");
  line.Finish();
  EXPECT_EQ(terminal_.Written(), "\r\x1b[K");
  now_ += 1s;
  update(11, 10);
  line.Finish();
  EXPECT_EQ(terminal_.Written(), "");
}

TEST_F(ProgressLineTest, AnUnknownTotalCountsAloneAndAShorterLineBlanksTheRest) {
  ProgressLine line("exporting HKLM", "keys read", terminal_.stream(), true, Clock());
  now_ += 2s;
  line.Update(1000, 0);
  EXPECT_EQ(terminal_.Written(), "\rexporting HKLM: 1000 keys read");
  now_ += 1s;
  line.Update(10, 20);
  EXPECT_EQ(terminal_.Written(), "\rexporting HKLM: 10 of 20 keys read");
  now_ += 1s;
  line.Update(9, 0);
  EXPECT_EQ(terminal_.Written(),
            std::string("\rexporting HKLM: 9 keys read") + std::string(7, ' '));
}

TEST_F(ProgressLineTest, AWorkThatEndsWithinASecondLeavesNothing) {
  {
    ProgressLine line("importing", "keys", terminal_.stream(), true, Clock());
    now_ += 900ms;
    line.Update(1, 2);
  }
  EXPECT_EQ(terminal_.Written(), "");
}

// The invocation's line goes to stderr: on a terminal it shows, with --quiet or on a pipe not.
TEST_F(ProgressLineTest, ShowsOnlyOnATerminalAndNeverWithQuiet) {
  const int saved = ::dup(2);
  ASSERT_GE(saved, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  Invocation quiet;
  quiet.options["quiet"] = "";
  const auto run = [&](const Invocation& invocation) {
    std::fflush(stderr);
    ProgressLine line("importing", "keys", invocation, Clock());
    now_ += 2s;
    line.Update(1, 2);
  };

  ASSERT_EQ(::dup2(terminal_.slave(), 2), 2);
  run(Invocation{});
  std::fflush(stderr);
  const std::string on_terminal = terminal_.Written();
  run(quiet);
  std::fflush(stderr);
  const std::string quiet_terminal = terminal_.Written();
  ASSERT_EQ(::dup2(pipe_ends[1], 2), 2);
  run(Invocation{});
  std::fflush(stderr);
  char buffer[64];
  const ssize_t on_pipe = ::read(pipe_ends[0], buffer, sizeof buffer);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  EXPECT_EQ(on_terminal, "\rimporting: 1 of 2 keys\r\x1b[K");
  EXPECT_EQ(quiet_terminal, "");
  EXPECT_EQ(on_pipe, -1);
}

}  // namespace
