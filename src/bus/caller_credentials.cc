/*
 * Finds the user behind a bus message by asking the bus daemon who owns the sender's connection,
 * then turns that user id into a file identity. A failure at either step yields no identity, never
 * a default one.
 */
#include "bus/caller_credentials.h"

#include "bus/bus_handles.h"

namespace ctxmgr::bus {
namespace {

// The daemon's own answer for the connection, taken from the socket when the peer connected.
bool UserOfConnection(sd_bus* bus, const char* sender, uid_t* uid) {
  sd_bus_message* raw = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixUser", nullptr, &raw, "s",
                         sender) < 0) {
    return false;
  }
  // Owns the reply before it is parsed, so a malformed answer is released too.
  const MessageHandle reply(raw);
  std::uint32_t user = 0;
  if (sd_bus_message_read(reply.get(), "u", &user) < 0) return false;
  *uid = static_cast<uid_t>(user);
  return true;
}

}  // namespace

std::optional<files::FileIdentity> AskCallerIdentity(sd_bus_message* call) {
  const char* sender = sd_bus_message_get_sender(call);
  // A message without a sender name leaves nothing to ask the daemon about.
  if (sender == nullptr) return std::nullopt;
  uid_t uid = 0;
  if (!UserOfConnection(sd_bus_message_get_bus(call), sender, &uid)) return std::nullopt;
  return files::IdentityOfUser(uid);
}

}  // namespace ctxmgr::bus
