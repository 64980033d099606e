// The file calls beneath whole_file.h and named_file.h, in the C library's terms: each answers 0
// or the errno of what failed, so that the public functions turn it into a failure that names
// the file the caller knows (a link's name, not the name of the file it leads to).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ctxmgr::files::internal {

// The rest of `fd` from its offset into `content`; EFBIG beyond `max_bytes`, and then nothing.
int ReadRest(int fd, std::size_t max_bytes, std::string* content);

// "VERB N bytes, the most that is read": why a read past its bound was refused.
std::string SizeLimitText(std::string_view verb, std::size_t max_bytes);

// All of `content` to `fd`.
int WriteAll(int fd, std::string_view content);

// Replaces `path` with `content` through a temporary file beside it; see
// WriteWholeFileAtomically.
int ReplaceWhole(const std::string& path, std::string_view content, unsigned mode);

}  // namespace ctxmgr::files::internal
