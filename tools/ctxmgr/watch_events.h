// The work of `watch`: a context manager whose events are printed as they arrive, "added ID" or
// "removed ID" (or one JSON object a line), each flushed at once. In this process the manager
// hears every change made through a manager of this process. Over the bus it is a manager of the
// service, advised through the bus: it hears the changes of the service's managers and of every
// program that publishes the change broadcast on that bus (an embedded ctxmgr on the machine
// store does), so `watch --bus` prints every program's changes.
#pragma once

#include <functional>

#include "outcome.h"

namespace ctxmgr::cli {

// Runs until `count` events were printed (0: until the loop is told to quit, or the service
// goes). `ready` is called once the manager listens, before the first wait.
Outcome WatchContextChanges(long count, bool json, const std::function<void()>& ready);

}  // namespace ctxmgr::cli
