// A temporary home and store for a fuzz target, made once per run and removed at its end, so
// that a run by hand never reaches the user's folders or the machine's store.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/store_location.h"

namespace ctxmgr::fuzzing {

inline void UseTemporaryHomeAndStore(const char* name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  static const std::string temporary = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
  });
  setenv("HOME", temporary.c_str(), 1);
  for (const char* variable :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    unsetenv(variable);
  }
  setenv("CTXMGR_STATE_DIR", (temporary + "/state").c_str(), 1);
  registry::UseStateDirectory(temporary + "/state");
}

}  // namespace ctxmgr::fuzzing
