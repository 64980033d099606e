// Where a command that can run over the bus (CommandSpec::over_bus) runs: in this process on the
// store, or against the service on a bus. The one place that decides it, in this order:
//
//   --bus [WHERE]   the service on that bus (the system bus when WHERE is left out);
//   --store DIR     this process, on that store;
//   the machine store belongs to another user, who alone may open it
//                   the service on the system bus, which serves the machine store; when it
//                   cannot be reached the command runs here as it would have, and fails as it
//                   always did, with why the service was not reached added to its error;
//   otherwise       this process.
//
// Every other command runs in this process. --verbose prints the choice and its reason.
#pragma once

#include <optional>
#include <string>

#include "command.h"

namespace ctxmgr::cli {

struct BusChoice {
  std::optional<std::string> bus;  // the service's bus ("system", "session" or an address)
  std::string reason;              // the line --verbose prints
  std::string unreachable;         // why the service chosen by itself was not reached, or ""
};

// Decides, and for the automatic choice connects to the service (see context_session.h).
BusChoice ChooseBus(const Invocation& invocation);

}  // namespace ctxmgr::cli
