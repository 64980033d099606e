// The service's events ("Service started", "Service stopped", ...), written to syslog with the
// service name as identity, as information, each one string of at most 255 characters.
#pragma once

#include <string_view>

namespace ctxmgr::service {

inline constexpr std::size_t kMaxEventChars = 255;

void LogEvent(std::string_view text);

}  // namespace ctxmgr::service
