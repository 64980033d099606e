// The work of `watch`: a context manager of the store whose events are printed as the loop
// delivers them, "added ID" or "removed ID", one line each, flushed at once. The manager hears
// every change made through any manager of this process; with the bus it will hear other
// programs' too.
#pragma once

#include <functional>

#include "outcome.h"

namespace ctxmgr::cli {

// Runs the calling thread's message loop until `count` events were printed (0: until the loop
// is told to quit). `ready` is called once the manager listens, before the loop starts.
Outcome WatchContextChanges(long count, const std::function<void()>& ready);

}  // namespace ctxmgr::cli
