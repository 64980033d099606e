/*
 * Holds one error code per thread, so calls on other threads leave it alone.
 */
#include "platform/profile/profile_error.h"

namespace ctxmgr::profile {
namespace {

thread_local DWORD last_error = kErrorSuccess;

}  // namespace

DWORD LastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

}  // namespace ctxmgr::profile
