// The work of `get` and `set`: one property of a context, named as the description names it.
#pragma once

#include "command.h"

namespace ctxmgr::cli {

Outcome RunPropertyCommand(const Invocation& invocation, bool write);

}  // namespace ctxmgr::cli
