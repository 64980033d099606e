// The bash completion of ctxmgr, made from the command table: the commands and their words, each
// command's options, and for each argument what may stand there (context IDs from `ctxmgr list`
// of the store the line names, property and setting names, registry roots, files, commands).
// The build writes it with ctxmgr_docs.
#pragma once

#include <string>

namespace ctxmgr::cli {

// A script for /usr/share/bash-completion/completions/ctxmgr that defines the function _ctxmgr
// and binds it to ctxmgr.
std::string BashCompletionScript();

}  // namespace ctxmgr::cli
