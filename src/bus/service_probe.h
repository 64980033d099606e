// Whether the service answers on a bus, for a diagnosis: the bus opens, some connection owns the
// service's well-known name (or the bus would start it on a call), and it answers its version at
// the bridge's own object. Nothing is created or held on the service, and a service that is not
// running is not started.
#pragma once

#include <string>

namespace ctxmgr::bus {

struct ServiceProbe {
  enum class State {
    kNoBus,        // the bus does not open (detail says why)
    kNoService,    // the bus answers, nobody owns the service's name and it cannot start it
    kActivatable,  // nobody owns the name; the bus starts the service on the first call
    kNoAnswer,     // the name has an owner that does not answer (detail says why)
    kAnswers,      // version holds what it answered; empty when it has no version call
  };
  State state = State::kNoBus;
  std::string detail;
  std::string version;
};

// `where` as OpenBus takes it: "system", "session" or an address.
ServiceProbe ProbeService(const char* where);

}  // namespace ctxmgr::bus
