#include "platform/registry/internal/current_process.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace ctxmgr::registry {
namespace {

std::atomic<pid_t> current_process{0};

void Refresh() { current_process.store(::getpid(), std::memory_order_relaxed); }

}  // namespace

pid_t CurrentProcess() {
  const pid_t known = current_process.load(std::memory_order_relaxed);
  if (known != 0) return known;
  // The handler is in place before the first id is taken, so no fork can slip between them.
  static const bool registered = ::pthread_atfork(nullptr, nullptr, &Refresh) == 0;
  if (!registered) return ::getpid();
  Refresh();
  return current_process.load(std::memory_order_relaxed);
}

}  // namespace ctxmgr::registry
