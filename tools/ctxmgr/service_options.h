// The command line of the service qxctxsvc as its manual page describes it: one table, read by
// the page's generator (and by the service's own parser once it reads its options from here).
#pragma once

#include <span>

#include "command.h"

namespace ctxmgr::cli {

std::span<const OptionSpec> ServiceOptions();

}  // namespace ctxmgr::cli
