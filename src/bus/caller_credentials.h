// Who sent a call, as the file-system identity the service takes on for the files the caller
// names (platform/files/caller_identity.h). The user is the one the bus daemon reports for the
// sender's connection (from the socket's credentials, never from /proc, which a process can race),
// with its primary group and groups from the user and group databases. Connections do not change
// their user, so the object table asks once per client and keeps the answer with the client's
// record (object_table.h), which goes when the client releases everything or leaves the bus.
#pragma once

#include <systemd/sd-bus.h>

#include <optional>

#include "platform/files/caller_identity.h"

namespace ctxmgr::bus {

// The sender's identity, or nothing when the bus does not say who it is (or the user is not in
// the databases): such a caller gets E_ACCESSDENIED. A round trip to the bus daemon.
std::optional<files::FileIdentity> AskCallerIdentity(sd_bus_message* call);

}  // namespace ctxmgr::bus
