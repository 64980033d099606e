// The service's stand-in for an object that lives in a client (an event sink): an IDispatch that
// turns each call into a D-Bus signal sent to that client alone, at the object's path, under
// the event interface's name (QXKVO.<interface>) and the member's name. A signal asks for no
// answer, so a slow or vanished client never stalls the service's loop.
//
// A sink serves one event interface: the first one it is asked for (a connection point asks for
// its own); a question for another event interface is refused. When the last reference goes,
// the client gets QXKVO.ClientObject.Released at the path, so it can drop its object. Events
// carry values only: an object argument is refused with DISP_E_TYPEMISMATCH.
#pragma once

#include <systemd/sd-bus.h>

#include "bus/type_registry.h"
#include "platform/object/unknown.h"

namespace ctxmgr::bus {

HRESULT CreateSinkProxy(sd_bus* bus, const TypeRegistry& types, const char* peer, const char* path,
                        IUnknown** proxy);

}  // namespace ctxmgr::bus
