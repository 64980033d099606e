// The manual pages ctxmgr(1) and qxctxsvc(8) in the man macros, made from the command table (and
// the service's option table), so that a command or option that help prints is in the page too.
// The build writes them with ctxmgr_docs; nothing is written by hand.
#pragma once

#include <string>
#include <string_view>

namespace ctxmgr::cli {

// `text` made safe for a roff line: backslashes, dashes and a leading dot or quote escaped.
std::string RoffText(std::string_view text);

// ctxmgr(1): every command with its arguments, options and --json shape, the global options, the
// exit statuses, the environment, the files and examples.
std::string ToolManualPage(std::string_view version);

// qxctxsvc(8): the service's options, how it is started, its files and environment.
std::string ServiceManualPage(std::string_view version);

}  // namespace ctxmgr::cli
