// A temporary home and store for a fuzz target, made once per run and removed at its end, so
// that a run by hand never reaches the user's folders or the machine's store.
#pragma once

#include <string>

#include "platform/registry/store_location.h"
#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr::fuzzing {

inline void UseTemporaryHomeAndStore(const char* name) {
  static shell::TemporaryHome home(name);
  const std::string state = home.path() + "/state";
  home.Set("CTXMGR_STATE_DIR", state);
  registry::UseStateDirectory(state);
}

}  // namespace ctxmgr::fuzzing
