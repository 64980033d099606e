// The lock of one database's connection. It is recursive for the thread that holds it, so that
// a read snapshot (read_snapshot.h) can keep the connection between calls while each call still
// locks it as usual; and it knows its holder by process as well as thread, so that in a child
// made by fork a hold taken in the parent counts as free (the holder does not exist there).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ctxmgr::registry {

class ConnectionMutex {
 public:
  ConnectionMutex() = default;
  ConnectionMutex(const ConnectionMutex&) = delete;
  ConnectionMutex& operator=(const ConnectionMutex&) = delete;

  // BasicLockable, for std::unique_lock.
  void lock();
  void unlock();
  // Takes the lock when it is free or already this thread's; false otherwise.
  bool try_lock();

 private:
  std::mutex mutex_;  // guards the fields below, held only for their update
  std::condition_variable released_;
  std::thread::id thread_;
  pid_t process_ = 0;
  unsigned depth_ = 0;
};

}  // namespace ctxmgr::registry
