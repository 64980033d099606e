/*
 * Uses the status of a second RegCloseKey as the probe: ERROR_INVALID_HANDLE shows that UniqueKey
 * had already closed the handle.
 */
#include "platform/registry/unique_key.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/registry/test_store.h"

namespace ctxmgr::registry {
namespace {

using UniqueKeyTest = TemporaryStore;

TEST_F(UniqueKeyTest, ClosesWhatItOwnsOnEveryWayOut) {
  HKEY first = nullptr;
  HKEY second = nullptr;
  {
    UniqueKey key = Create(u"Software\\Owned");
    first = key.get();
    // put() closes the key held before handing out the slot.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Owned", 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
    second = key.get();
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
    // A predefined root is held as well, and reset() skips closing it when the scope ends.
    UniqueKey root(HKEY_LOCAL_MACHINE);
  }
  EXPECT_EQ(RegCloseKey(second), ERROR_INVALID_HANDLE);
  UniqueKey kept = Create(u"Software\\Owned");
  // After release() the destructor of kept has nothing to close, so the close below is the first.
  HKEY released = kept.release();
  EXPECT_FALSE(kept);
  EXPECT_EQ(RegCloseKey(released), ERROR_SUCCESS);
}

}  // namespace
}  // namespace ctxmgr::registry
