// The message queue of one thread's apartment. Any thread may post to it; only the owning thread
// takes messages out. The queue's event descriptor is readable exactly while the queue is not
// empty, so that an event loop can wait on it in place of Take.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/messaging/messaging.h"

namespace ctxmgr::messaging {

class Apartment {
 public:
  explicit Apartment(DWORD thread);
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  ~Apartment();

  DWORD thread() const { return thread_; }
  int event_fd() const { return event_fd_; }

  // False once the apartment is closed (its thread has ended).
  bool Post(const MSG& message);
  // The oldest message; with `wait`, blocks until there is one. False when there is none (or,
  // waiting, when the apartment was closed).
  bool Take(MSG* message, bool wait);
  bool Peek(MSG* message);
  // Refuses further posts and drops what is pending.
  void Close();

 private:
  void SignalLocked();
  void DrainLocked();

  const DWORD thread_;
  int event_fd_ = -1;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<MSG> queue_;
  bool closed_ = false;
};

}  // namespace ctxmgr::messaging
