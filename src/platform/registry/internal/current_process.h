// This process's id, without a system call each time it is asked. The layer asks on every lock
// and every call (to tell a child made by fork from its parent), and on a machine where system
// calls are dear that alone costs as much as a read.
#pragma once

#include <sys/types.h>

namespace ctxmgr::registry {

// Kept right in a child made by fork (refreshed by an at-fork handler).
pid_t CurrentProcess();

}  // namespace ctxmgr::registry
