#include "platform/messaging/internal/apartment.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace ctxmgr::messaging {

Apartment::Apartment(DWORD thread)
    : thread_(thread), event_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Apartment::~Apartment() {
  if (event_fd_ >= 0) ::close(event_fd_);
}

bool Apartment::Post(const MSG& message) {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(message);
    if (queue_.size() == 1) SignalLocked();
  }
  ready_.notify_one();
  return true;
}

bool Apartment::Take(MSG* message, bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) ready_.wait(lock, [&] { return closed_ || !queue_.empty(); });
  if (queue_.empty()) return false;
  *message = queue_.front();
  queue_.pop_front();
  if (queue_.empty()) DrainLocked();
  return true;
}

bool Apartment::Peek(MSG* message) {
  const std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  *message = queue_.front();
  return true;
}

void Apartment::Close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    DrainLocked();
  }
  ready_.notify_all();
}

// The descriptor's counter is 1 while messages wait and 0 otherwise; both changes happen under
// the queue's lock, so the counter never disagrees with the queue for an observer that holds it.
void Apartment::SignalLocked() {
  if (event_fd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(event_fd_, &one, sizeof(one));
}

void Apartment::DrainLocked() {
  if (event_fd_ < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(event_fd_, &count, sizeof(count));
}

}  // namespace ctxmgr::messaging
