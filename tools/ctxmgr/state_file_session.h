// What the state-file commands share: the manager of the store saved to or loaded from a named
// INI file under an optional section prefix (--prefix).
#pragma once

#include "command.h"
#include "outcome.h"
#include "platform/object/com_ptr.h"
#include "resources/ctxmgr_interfaces.h"

namespace ctxmgr::cli {

// The manager's IniSave or IniLoad of the whole tree with FILE (the first argument) and
// --prefix; the file is checked first (ini_file_argument.h).
Outcome PersistManager(DIQXKVOCtxMgr* manager, const Invocation& invocation, bool saving);

inline constexpr OptionSpec kPrefixOption = {
    "prefix", "P",
    "the section prefix: empty (default) for .ContextManager, ^ for ContextManager, P for "
    "P.ContextManager"};

}  // namespace ctxmgr::cli
