// Who sent a call, as the file-system identity the service takes on for the files the caller
// names (platform/files/caller_identity.h). The user is the one the bus daemon reports for the
// sender's connection (from the socket's credentials, never from /proc, which a process can race),
// with its primary group and groups from the user and group databases. Connections do not change
// their user, so each sender is asked once.
#pragma once

#include <systemd/sd-bus.h>

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/files/caller_identity.h"

namespace ctxmgr::bus {

class CallerCredentials {
 public:
  // The sender's identity, or nothing when the bus does not say who it is (or the user is not
  // in the databases): such a caller gets E_ACCESSDENIED.
  std::optional<files::FileIdentity> Of(sd_bus_message* call);

 private:
  static constexpr std::size_t kMaxRemembered = 4096;
  std::unordered_map<std::string, files::FileIdentity> known_;
};

}  // namespace ctxmgr::bus
