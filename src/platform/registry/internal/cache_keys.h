// The keys of the read cache's entries (read_cache.h): a byte saying what the entry is, the id
// it hangs from, and folded names, built into a buffer the caller keeps so that a lookup that
// finds its entry allocates nothing once the buffer has grown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/internal/name_fold.h"

namespace ctxmgr::registry {

inline void StartCacheKey(char kind, std::int64_t id, std::string& key) {
  key.assign(1, kind);
  key.append(reinterpret_cast<const char*>(&id), sizeof id);
}

// The bytes before the folded name in a value's key (its kind and the key id).
inline constexpr std::size_t kValueCacheKeyPrefix = 1 + sizeof(std::int64_t);

// A value of key `id`.
inline std::string_view ValueCacheKey(std::int64_t id, std::u16string_view name, std::string& key) {
  StartCacheKey('v', id, key);
  AppendFoldedKey(name, key);
  return key;
}

// The child of `parent` named `name`.
inline std::string_view ChildCacheKey(std::int64_t parent, std::u16string_view name,
                                      std::string& key) {
  StartCacheKey('c', parent, key);
  AppendFoldedKey(name, key);
  return key;
}

// The key a path of several names leads to from `from`; each folded name after its byte count.
inline std::string_view PathCacheKey(std::int64_t from,
                                     const std::vector<std::u16string_view>& names,
                                     std::string& key) {
  StartCacheKey('p', from, key);
  for (const auto name : names) {
    const std::size_t count = key.size();
    key.append(sizeof(std::uint32_t), '\0');
    AppendFoldedKey(name, key);
    const auto bytes = static_cast<std::uint32_t>(key.size() - count - sizeof(std::uint32_t));
    key.replace(count, sizeof bytes, reinterpret_cast<const char*>(&bytes), sizeof bytes);
  }
  return key;
}

// Whether key `id` exists.
inline std::string_view KeyCacheKey(std::int64_t id, std::string& key) {
  StartCacheKey('k', id, key);
  return key;
}

}  // namespace ctxmgr::registry
