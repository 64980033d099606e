// Handing results to a caller's buffers as the platform does: a size query with no buffer
// succeeds and reports the size; a buffer too small gets ERROR_MORE_DATA, the size it needs, and
// no partial copy, so a caller that grows its buffer to the reported size then succeeds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/registry/registry.h"

namespace ctxmgr::registry {

// Data bytes: `data_bytes` in/out. A buffer without a size is refused.
[[nodiscard]] inline LSTATUS CopyData(std::string_view bytes, BYTE* data, DWORD* data_bytes) {
  if (data_bytes == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  const auto needed = static_cast<DWORD>(bytes.size());
  if (data == nullptr) {
    *data_bytes = needed;
    return ERROR_SUCCESS;
  }
  if (*data_bytes < needed) {
    *data_bytes = needed;
    return ERROR_MORE_DATA;
  }
  std::copy(bytes.begin(), bytes.end(), data);
  *data_bytes = needed;
  return ERROR_SUCCESS;
}

// A name with its terminating NUL: `chars` in holds the buffer's size in characters, out the
// name's length without the NUL; when the buffer is too small, out is the size it needs (with
// the NUL). Both pointers are required.
template <typename Char>
[[nodiscard]] LSTATUS CopyName(std::basic_string_view<Char> name, Char* buffer, DWORD* chars) {
  if (buffer == nullptr || chars == nullptr) return ERROR_INVALID_PARAMETER;
  const auto length = static_cast<DWORD>(name.size());
  if (*chars < length + 1) {
    *chars = length + 1;
    return ERROR_MORE_DATA;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[length] = Char{};
  *chars = length;
  return ERROR_SUCCESS;
}

// An optional out-name (a key's class): absent pointers are skipped, an absent class copies as
// an empty one.
template <typename Char>
[[nodiscard]] LSTATUS CopyOptionalName(std::basic_string_view<Char> name, Char* buffer,
                                       DWORD* chars) {
  if (buffer == nullptr && chars == nullptr) return ERROR_SUCCESS;
  if (buffer == nullptr) {
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
  }
  return CopyName(name, buffer, chars);
}

inline void CopyFileTime(std::int64_t file_time, void* last_write_time) {
  if (last_write_time == nullptr) return;
  // FILETIME: the low DWORD first, then the high one.
  const DWORD parts[2] = {static_cast<DWORD>(static_cast<std::uint64_t>(file_time) & 0xFFFFFFFFu),
                          static_cast<DWORD>(static_cast<std::uint64_t>(file_time) >> 32)};
  std::memcpy(last_write_time, parts, sizeof parts);
}

inline bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace ctxmgr::registry
