// How long a registry call waits for a store that another process holds, and how a program
// hears that a call is waiting: the layer prints nothing itself, a program that talks to a user
// (the CLI) installs a notice.
//
// Reads do not wait for writers (the store is in WAL mode); what may wait is a write, for the
// write lock another connection holds, and, rarely, a read while another process recovers the
// store's log. Every such wait of one call counts against one limit; past it the call gives
// ERROR_BUSY (170).
#pragma once

#include <chrono>
#include <string>

namespace ctxmgr::registry {

// The longest a call waits in all for locks held by other connections.
inline constexpr std::chrono::milliseconds kStoreWaitLimit{5000};
// A call that has waited this long gives the notice, once.
inline constexpr std::chrono::milliseconds kStoreWaitNoticeDelay{1000};

// Called on the waiting thread with the database file's path while the call holds that
// database: it must return soon and must not call the registry. Null (the default): no notice.
using StoreWaitNotice = void (*)(const std::string& database_path);
void SetStoreWaitNotice(StoreWaitNotice notice);

}  // namespace ctxmgr::registry
