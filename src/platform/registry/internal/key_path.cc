#include "platform/registry/internal/key_path.h"

namespace ctxmgr::registry {
namespace {

constexpr std::size_t kUsualPathNames = 8;  // a context's deepest key is 7 names down

}  // namespace

LSTATUS SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>& names) {
  names.clear();
  if (path.empty()) return ERROR_SUCCESS;
  if (path.front() == u'\\') return ERROR_BAD_PATHNAME;
  // The platform takes "Software\\" as "Software\" (and that as "Software"); a third is refused.
  for (int trailing = 0; trailing < 2 && !path.empty() && path.back() == u'\\'; ++trailing) {
    path.remove_suffix(1);
  }
  // One allocation for the list of a usual path instead of one per doubling.
  names.reserve(kUsualPathNames);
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
