// The command line of the service qxctxsvc as its manual page describes it: the service's own
// table (service/command_line_options.h) in the form the page's generator reads.
#pragma once

#include <span>

#include "command.h"

namespace ctxmgr::cli {

std::span<const OptionSpec> ServiceOptions();

}  // namespace ctxmgr::cli
