// Whether the service answers on a bus, for a diagnosis: the bus opens, some connection owns the
// service's well-known name, and it answers a ping at the bridge's own object. Nothing is
// created or held on the service.
#pragma once

#include <string>

namespace ctxmgr::bus {

struct ServiceProbe {
  enum class State {
    kNoBus,      // the bus does not open (detail says why)
    kNoService,  // the bus answers, nobody owns the service's name
    kNoAnswer,   // the name has an owner that does not answer (detail says why)
    kAnswers,
  };
  State state = State::kNoBus;
  std::string detail;
};

// `where` as OpenBus takes it: "system", "session" or an address.
ServiceProbe ProbeService(const char* where);

}  // namespace ctxmgr::bus
