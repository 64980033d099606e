// Whole-file reads and atomic whole-file writes: the one place where the system's own code reaches
// files by name. A write either replaces the file completely or leaves the old one as it was: the
// text goes to a temporary file in the same folder, is flushed to disk and then renamed over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ctxmgr::files {

// Larger files are refused (EFBIG) rather than read into memory.
inline constexpr std::size_t kDefaultMaxFileBytes = 64u << 20;

struct ReadResult {
  int error = 0;  // 0, or the errno of what failed
  std::string content;
};

ReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes = kDefaultMaxFileBytes);

// The rest of an open descriptor, from its current offset, under the same bound; `fd` stays open.
ReadResult ReadWholeDescriptor(int fd, std::size_t maxBytes = kDefaultMaxFileBytes);

// Replaces `path` with `content`; a new file gets `mode` (less the umask), an existing one keeps
// its mode. Returns 0 or the errno of what failed; on failure `path` is untouched.
int WriteWholeFileAtomically(const std::string& path, std::string_view content,
                             unsigned mode = 0644);

// A short English text for an errno value returned above.
std::string ErrorText(int error);

}  // namespace ctxmgr::files
