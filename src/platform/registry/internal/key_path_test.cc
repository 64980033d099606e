/*
 * Runs SplitKeyPath over a table of paths and checks the status and the number of names for each,
 * covering empty paths, stray backslashes and the name length limit at 255 and 256 units.
 */
#include "platform/registry/internal/key_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctxmgr::registry {
namespace {

TEST(KeyPath, SplitsAndRefusesMalformedPaths) {
  struct Case {
    std::u16string path;
    LSTATUS status;
    // Zero for a refused path also shows that names found before the fault are dropped, as with
    // "a" before the 256-unit name.
    std::size_t names;
  } cases[] = {
      {u"", ERROR_SUCCESS, 0},
      {u"Software", ERROR_SUCCESS, 1},
      {u"Software\\Mfg\\Photoweave", ERROR_SUCCESS, 3},
      {u"Software\\", ERROR_SUCCESS, 1},
      {u"\\Software", ERROR_BAD_PATHNAME, 0},
      {u"\\", ERROR_BAD_PATHNAME, 0},
      {u"a\\\\b", ERROR_BAD_PATHNAME, 0},
      {u"a\\\\", ERROR_SUCCESS, 1},  // two trailing backslashes are taken as one
      {u"a\\b\\\\", ERROR_SUCCESS, 2},
      {u"a\\\\\\", ERROR_BAD_PATHNAME, 0},  // a third is not
      {std::u16string(255, u'x'), ERROR_SUCCESS, 1},
      {u"a\\" + std::u16string(256, u'x'), ERROR_INVALID_PARAMETER, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string_view> names;
    EXPECT_EQ(SplitKeyPath(c.path, names), c.status);
    EXPECT_EQ(names.size(), c.names);
  }
}

}  // namespace
}  // namespace ctxmgr::registry
