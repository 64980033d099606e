// Files that a caller names: an export's target now, state files and data files later. Every
// such file is read and written through here, under one set of rules:
//
// - Writing replaces the file atomically (whole_file.h). A symbolic link is followed, to the end
//   of a chain of them, and the file it names is replaced (or created); the link stays a link.
// - An existing target that is not a regular file (a device, FIFO, socket or directory) is
//   refused and left exactly as it is: it is never opened, written or renamed over.
// - Reading takes only a regular file (a link to one is followed). Anything else is refused
//   before it is opened, and the file is opened without blocking, so that a FIFO swapped in
//   meanwhile cannot hang the reader: what was opened is checked again before it is read.
// - "-" is no file name here: a command that lets "-" stand for standard input or output says
//   so, and uses the two functions at the end.
//
// The check and the rename are two steps: a file swapped in between by someone who may write
// the target's directory is replaced. That person could have replaced it themselves.
//
// A failure is the file rule's (file_error.h) and its message names the file as the caller named
// it; a file refused for its type answers E_INVALIDARG, the refusal of outside input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace ctxmgr::files {

// Replaces the file `path` names with `content`; a new file gets `mode` less the umask, an
// existing one keeps its mode.
Result<> WriteNamedFile(const std::string& path, std::string_view content, unsigned mode = 0644);

// The whole content of the regular file `path` names, at most `max_bytes` of it (a larger file is
// refused, ERROR_FILE_TOO_LARGE).
Result<std::string> ReadNamedFile(const std::string& path, std::size_t max_bytes);

// Standard input to its end (a pipe or a terminal, whatever it is), within `max_bytes`; `name` is
// what a failure's message calls it (a command line's "-").
Result<std::string> ReadStandardInput(std::string_view name, std::size_t max_bytes);
// All of `content` to standard output, which `name` names in a failure's message.
Result<> WriteStandardOutput(std::string_view name, std::string_view content);

}  // namespace ctxmgr::files
