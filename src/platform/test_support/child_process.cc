/*
 * Starts a program with posix_spawn and collects what it prints. RunProgram builds the argument
 * and environment arrays, gives the child the write ends of two pipes, closes its own copies of
 * them, and then drains both pipes before it waits for the exit status. That order matters: the
 * reading loop ends only once no process holds a write end, and a child with a full pipe could not
 * exit if it were waited for first.
 */
#include "platform/test_support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace ctxmgr::test_support {
namespace {

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change it.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The two ends of a pipe, closed when they go.
class Pipe {
 public:
  // O_CLOEXEC keeps the original descriptors out of the started program; only the copies made by
  // dup2 stay open there.
  Pipe() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) ThrowErrno("pipe2");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  // Takes the descriptor by reference and marks it -1, so the destructor skips an end that was
  // already closed instead of closing a reused number.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

// This process's environment with `changes` applied: a changed variable's old entry is left out.
std::vector<std::string> ChildEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    bool changed = false;
    for (const auto& [name, value] : changes) {
      // The '=' must follow the name directly: a change to HOME drops "HOME=/root" but keeps
      // "HOMEDIR=/x". The size test comes first so that the index is within the text.
      if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
          text[name.size()] == '=') {
        changed = true;
      }
    }
    if (!changed) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// closing null marks the end of the array for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes to their ends at once, so that a child filling one never waits on the other.
void ReadBoth(Pipe& out, Pipe& err, ProgramRun& run) {
  struct Source {
    Pipe& pipe;
    std::string& text;
    bool open;
  } sources[] = {{out, run.out, true}, {err, run.err, true}};
  while (sources[0].open || sources[1].open) {
    pollfd watched[2];
    nfds_t count = 0;
    Source* polled[2];
    for (auto& source : sources) {
      if (!source.open) continue;
      watched[count] = {source.pipe.read_end(), POLLIN, 0};
      // Once one pipe is closed, positions in `watched` no longer match those in `sources`: with
      // `out` finished, watched[0] is `err`. `polled` keeps the link.
      polled[count++] = &source;
    }
    if (::poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Any event leads to a read, including a hang-up without data, which then returns 0 and
      // closes the source.
      if (watched[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ThrowErrno("read");
      if (got == 0) {
        polled[i]->open = false;
        polled[i]->pipe.CloseRead();
      } else {
        polled[i]->text.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by signal 15 gives 128 + 15 = 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& environment) {
  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end-of-file at once instead of taking the test's own input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);

  std::vector<std::string> argv_texts = {program};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment_texts = ChildEnvironment(environment);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(environment_texts);

  ProgramRun run;
  pid_t child = -1;
  const int spawned =
      ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted. The exit code keeps
  // its initial -1.
  if (spawned != 0) {
    run.err = std::string("cannot start ") + program + ": " + std::strerror(spawned);
    return run;
  }
  out.CloseWrite();
  err.CloseWrite();
  try {
    ReadBoth(out, err, run);
  } catch (...) {
    ::kill(child, SIGKILL);
    // Collects the killed child, so that it does not remain as a zombie after the exception.
    WaitFor(child);
    throw;
  }
  run.exit_code = WaitFor(child);
  return run;
}

}  // namespace ctxmgr::test_support
