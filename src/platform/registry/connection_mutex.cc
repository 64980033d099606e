/*
 * Keeps the holder's process, thread and depth under a briefly held mutex, so a blocked caller
 * sleeps on the condition variable until the depth is 0.
 */
#include "platform/registry/connection_mutex.h"

#include "platform/registry/internal/current_process.h"

namespace ctxmgr::registry {

void ConnectionMutex::lock() {
  const pid_t process = CurrentProcess();
  const std::thread::id thread = std::this_thread::get_id();
  std::unique_lock guard(mutex_);
  // A holder in another process is one this child inherited from its parent: it never lets go.
  const auto may_take = [&] { return depth_ == 0 || process_ != process || thread_ == thread; };
  released_.wait(guard, may_take);
  if (depth_ == 0 || process_ != process) {
    // An inherited depth of 2 would otherwise become 3, and the child's one unlock would leave the
    // lock held.
    depth_ = 0;
    process_ = process;
    thread_ = thread;
  }
  ++depth_;
}

bool ConnectionMutex::try_lock() {
  const pid_t process = CurrentProcess();
  const std::thread::id thread = std::this_thread::get_id();
  std::lock_guard guard(mutex_);
  if (depth_ != 0 && process_ == process && thread_ != thread) return false;
  if (depth_ == 0 || process_ != process) {
    depth_ = 0;
    process_ = process;
    thread_ = thread;
  }
  ++depth_;
  return true;
}

void ConnectionMutex::unlock() {
  {
    std::lock_guard guard(mutex_);
    if (--depth_ != 0) return;
  }
  // Waking one is enough, as a single thread can take the lock; mutex_ is already released here.
  released_.notify_one();
}

}  // namespace ctxmgr::registry
