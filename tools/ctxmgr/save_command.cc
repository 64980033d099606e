// ctxmgr save FILE [--prefix P]: the manager's whole tree into a state file.
#include "commands.h"
#include "context_session.h"
#include "state_file_session.h"

namespace ctxmgr::cli {
namespace {

// Only opens the manager and hands it on; PersistManager reads the file name and prefix from the
// invocation and its outcome becomes the command's. It gets a bare pointer, so `manager` has to
// hold its reference until that call returns. When opening fails, PersistManager is not reached.
Outcome Save(const Invocation& invocation) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  return PersistManager(manager.Get(), invocation, true);
}

constexpr ArgumentSpec kArguments[] = {
    {"FILE",
     "the state file (INI); created when missing, else updated in place: other sections "
     "and lines stay, nothing is deleted"},
};

constexpr OptionSpec kOptions[] = {kPrefixOption};

}  // namespace

const CommandSpec kSaveCommand = {
    .name = "save",
    .summary =
        "Save every context the manager loaded, with its strings, into a state file: the "
        "manager's section, the descriptions' Count, one section per context and one line per "
        "string.",
    .arguments = kArguments,
    .options = kOptions,
    .json = {},
    .run = &Save,
    .over_bus = true,
};

}  // namespace ctxmgr::cli
