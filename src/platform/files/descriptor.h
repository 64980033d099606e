// The owner of an open file descriptor: it is closed on every path out of a scope.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace ctxmgr::files {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  int get() const { return fd_; }
  // Closes now; 0 or the errno of a failed close (which can report a lost write).
  int Close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace ctxmgr::files
