// A failing HRESULT across the bus: the service answers a call that failed with the D-Bus error
// QXKVO.Error.HResult, whose body is (s message, i hresult, s interface, s source,
// s description); the last three are the error record the call published, empty when none. The
// client turns it back into the HRESULT and publishes the record as the thread's own, so that a
// caller sees the same failure as in-process.
#pragma once

#include <systemd/sd-bus.h>

#include <string_view>

#include "platform/object/error_info.h"

namespace ctxmgr::bus {

// Sends the error reply to `call`. `record` may be null; `problem` (may be empty) is the
// description when there is no record. Negative errno when it could not be sent.
int ReplyHResultError(sd_bus_message* call, HRESULT hr, IErrorInfo* record,
                      std::string_view problem);

// The HRESULT of an error reply (any error name: the bridge's own, or the bus's, which map to
// RPC_E_DISCONNECTED, E_ACCESSDENIED, E_INVALIDARG or E_FAIL), the record published.
HRESULT HResultFromErrorReply(sd_bus_message* reply);

}  // namespace ctxmgr::bus
