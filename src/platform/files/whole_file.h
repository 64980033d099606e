// Whole-file reads and atomic whole-file writes: the one place where the system's own code reaches
// files by name. A write either replaces the file completely or leaves the old one as it was: the
// text goes to a temporary file in the same folder, is flushed to disk and then renamed over.
// These take the path as it is; a file that a caller names goes through named_file.h, which adds
// the rules for links and for files that are not regular files. A failure is the file rule's
// (file_error.h): the system's error code, and a message that names the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace ctxmgr::files {

// Larger files are refused (ERROR_FILE_TOO_LARGE) rather than read into memory.
inline constexpr std::size_t kDefaultMaxFileBytes = 64u << 20;

// The whole content of `path`. A directory is refused as the platform refuses it
// (ERROR_ACCESS_DENIED).
Result<std::string> ReadWholeFile(const std::string& path,
                                  std::size_t max_bytes = kDefaultMaxFileBytes);

// The rest of an open descriptor, from its current offset, under the same bound; `fd` stays open.
// `name` names it in a failure's message.
Result<std::string> ReadWholeDescriptor(int fd, std::string_view name,
                                        std::size_t max_bytes = kDefaultMaxFileBytes);

// Replaces `path` with `content`; a new file gets `mode` (less the umask), an existing one keeps
// its mode. On failure `path` is untouched.
Result<> WriteWholeFileAtomically(const std::string& path, std::string_view content,
                                  unsigned mode = 0644);

// Writes all of `content` to an open descriptor, which `name` names in a failure's message.
Result<> WriteDescriptor(int fd, std::string_view name, std::string_view content);

}  // namespace ctxmgr::files
