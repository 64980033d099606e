/*
 * Keeps one StoreProblem per thread in a function-local thread_local, so noting, reading and
 * clearing need no lock between threads.
 */
#include "platform/registry/store_problem.h"

#include <utility>

namespace ctxmgr::registry {
namespace {

StoreProblem& ThreadProblem() {
  thread_local StoreProblem problem;
  return problem;
}

}  // namespace

StoreProblem LastStoreProblem() { return ThreadProblem(); }

void ClearStoreProblem() { ThreadProblem() = {}; }

void NoteStoreProblem(StoreProblem problem) { ThreadProblem() = std::move(problem); }

}  // namespace ctxmgr::registry
