// The invariant check of the fuzz targets: a broken one stops the run with its name on stderr,
// so that the crash report says which promise the input broke.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace ctxmgr::fuzzing {

inline void Expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace ctxmgr::fuzzing
