// What the context commands share: the context manager of the store the tool runs on (embedded:
// the objects live in this process), made after the served classes are registered in a store
// that lacks them, so that a fresh store works at first use; the lookup of one context by ID;
// and the reads that several commands print.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "context_output.h"
#include "outcome.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::bus {
class BusClient;
}  // namespace ctxmgr::bus

namespace ctxmgr::cli {

// Writes the served classes' entries into a store that lacks them, so that a fresh store works
// at first use (the manager's default manufacturer and the ProgIDs live there).
Outcome RegisterServedClassesIfMissing();

// With --bus, the manager is the service's, reached through the client library on that bus
// ("system", "session" or an address); the connection lasts as long as the program. Without it,
// the manager lives in this process.
void UseBus(const std::string& where);
bool UsingBus();

// Connects the program's one client to the service on `where` and checks that the service answers
// (a ping, which also starts a service that D-Bus activates). OpenManager connects by itself; this
// is for a caller that must know first whether the service is there.
Outcome ConnectService(const std::string& where);
// The program's client while it runs over the bus (for the events of watch), else null.
bus::BusClient* ServiceClient();

Outcome OpenManager(ComPtr<DIQXKVOCtxMgr>* manager);

// Over the bus: an object of the service's class `class_id` (a ProgID or CLSID text) answering
// `iid`, on the program's one connection; `what` names it in the failure ("a context manager").
Outcome CreateServiceObject(std::u16string_view class_id, REFIID iid, void** object,
                            std::string_view what);

// A file the manager opens, as it must be named to it: over the bus the service resolves names
// from its own folder, so a relative name is made absolute from this program's.
std::u16string FileForManager(const std::u16string& file);

// An empty ID is the manager's manufacturer context.
Outcome FindContext(DIQXKVOCtxMgr* manager, const std::string& id, ComPtr<DIQXKVOCtxDesc>* desc);

// OpenManager, then FindContext: the manager is kept alive beside the description.
Outcome OpenContext(const std::string& id, ComPtr<DIQXKVOCtxMgr>* manager,
                    ComPtr<DIQXKVOCtxDesc>* desc);

// Only the digits with an optional minus, in the 32-bit range; else a usage error naming `what`.
Outcome ParseNumber(const std::string& text, const std::string& what, LONG* number);
// The argument as UTF-16; a usage error naming `what` when it is not UTF-8.
Outcome WideText(const std::string& text, const std::string& what, std::u16string* wide);

// The ID of a description ("?" when it cannot be read) and the level of an ID (its part count).
std::string IdOf(DIQXKVOCtxDesc* desc);
long LevelOf(const std::string& id);
// Prints every context the manager holds, in list order, with its level (ctxmgr list).
Outcome ListContexts(DIQXKVOCtxMgr* manager, bool json);
// The descriptions of a collection, in list order.
std::vector<ComPtr<DIQXKVOCtxDesc>> DescriptionsOf(IDispatch* collection);
// The context's own strings, in their order.
std::vector<StringRow> StringsOf(DIQXKVOCtxDesc* desc);

}  // namespace ctxmgr::cli
