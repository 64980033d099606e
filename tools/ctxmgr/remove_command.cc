// ctxmgr remove ID: removes a context that has no children (its registry branch) and announces
// the removal.
#include <iostream>

#include "commands.h"
#include "context_session.h"
#include "platform/messaging/messaging.h"
#include "platform/object/bstr.h"

namespace ctxmgr::cli {
namespace {

// Does not look for children itself: RemoveContext refuses, and since only its HRESULT comes back,
// the message names the possible causes together while the code is passed on unchanged. The ID is
// converted before the manager is opened, so text that cannot be converted ends the command early.
Outcome Remove(const Invocation& invocation) {
  const std::string& id = invocation.arguments[0];
  std::u16string wide_id;
  if (Outcome c = WideText(id, "ID", &wide_id); !c.ok()) return c;
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  const object::UniqueBstr id_bstr = object::UniqueBstr::From(wide_id);
  if (const HRESULT hr = manager->RemoveContext(id_bstr.get()); FAILED(hr)) {
    return {hr, Concatenate({"cannot remove ", id,
                             " (it is not listed, is malformed or still has contexts below it)"})};
  }
  // Comes only after a successful removal and before the command returns, so that messages still
  // pending are delivered while the process is running.
  messaging::DeliverPendingMessages();
  std::cout << "removed " << id << "\n";
  return {};
}

constexpr ArgumentSpec kArguments[] = {
    {"ID",
     "the context to remove; a product class only without device instances, the "
     "manufacturer only without product classes"},
};

}  // namespace

const CommandSpec kRemoveCommand = {
    .name = "remove",
    .summary = "Remove a context without children from the store and announce the removal.",
    .arguments = kArguments,
    .options = {},
    .json = "",
    .run = &Remove,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
