// The calling thread's locale: a number per thread, LOCALE_USER_DEFAULT until set.
// Registration sets the system default for its duration and puts the thread's own back after.
#pragma once

#include "platform/base/types.h"
#include "platform/object/dispatch.h"

namespace ctxmgr {

LCID GetThreadLocale();
// Always succeeds here: any number is accepted, as nothing below depends on its meaning.
BOOL SetThreadLocale(LCID locale);

}  // namespace ctxmgr
