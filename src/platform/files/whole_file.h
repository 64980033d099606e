// Whole-file reads and atomic whole-file writes: the one place where the system's own code reaches
// files by name. A write either replaces the file completely or leaves the old one as it was: the
// text goes to a temporary file in the same folder, is flushed to disk and then renamed over.
// These take the path as it is; a file that a caller names goes through named_file.h, which adds
// the rules for links and for files that are not regular files.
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

ReadResult ReadWholeFile(const std::string& path, std::size_t max_bytes = kDefaultMaxFileBytes);

// The rest of an open descriptor, from its current offset, under the same bound; `fd` stays open.
ReadResult ReadWholeDescriptor(int fd, std::size_t max_bytes = kDefaultMaxFileBytes);

// Replaces `path` with `content`; a new file gets `mode` (less the umask), an existing one keeps
// its mode. Returns 0 or the errno of what failed; on failure `path` is untouched.
int WriteWholeFileAtomically(const std::string& path, std::string_view content,
                             unsigned mode = 0644);

// Writes all of `content` to an open descriptor; 0 or the errno of what failed.
int WriteDescriptor(int fd, std::string_view content);

// A short English text for an errno value returned above.
std::string ErrorText(int error);

}  // namespace ctxmgr::files
