// Running the service: the calling thread becomes the service thread, the apartment in which
// every served object lives. It registers the served classes' class objects, serves them on the
// bus through the bridge under the name QXKVO.CtxSvc, and runs one sd-event loop that handles
// both the bus and the apartment's messages (the change broadcasts to the managers' windows among
// them) until a stop: SIGTERM or SIGINT, or RequestServiceStop, which post the quit message to
// the service thread. Then the class objects are revoked and the run ends with 0.
//
// Events to syslog: "Service started", "Service stopped", "Handler not installed" (the stop
// signals could not be set up), "Bad service request" (SIGHUP, the one other control it is sent).
#pragma once

#include <string>

#include "platform/base/hresult.h"
#include "service/registry_rights.h"

namespace ctxmgr::service {

struct ServiceOptions {
  std::string bus = "system";  // "system", "session" or a D-Bus address
  // The group whose members may write the registry through the service (registry_rights.h).
  std::string administrators_group = kDefaultAdministratorsGroup;
};

// What ServiceMain runs with; qxctxsvc --run sets it from its options.
ServiceOptions& DefaultServiceOptions();

// The served classes' class objects and the service's own, CQXKVORegistry, are registered while
// it runs.
// Runs the service on the calling thread; answers the run's result (S_OK after a stop).
HRESULT RunService(const ServiceOptions& options);

// The result the last run reported stopped with (S_OK before any run).
HRESULT LastRunResult();
void SetLastRunResult(HRESULT result);

// The service control handler's stop, from any thread: posts the quit message to the service
// thread. FALSE when no service is running.
bool RequestServiceStop();

}  // namespace ctxmgr::service
