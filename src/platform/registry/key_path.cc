/*
 * Splits a backslash-separated key path into views of the caller's characters, which must outlive
 * them; a refusal leaves no names.
 */
#include "platform/registry/key_path.h"

namespace ctxmgr::registry {

LSTATUS SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>& names) {
  names.clear();
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == u'\\') return ERROR_BAD_PATHNAME;
  if (path.back() == u'\\') path.remove_suffix(1);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view name = path.substr(start, end - start);
    if (name.empty()) {
      names.clear();
      return ERROR_BAD_PATHNAME;
    }
    if (name.size() > kMaxKeyNameChars) {
      names.clear();
      return ERROR_INVALID_PARAMETER;
    }
    names.push_back(name);
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

}  // namespace ctxmgr::registry
