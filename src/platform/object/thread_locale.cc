/*
 * Keeps one locale number per thread, so a change in one thread leaves the others alone.
 */
#include "platform/object/thread_locale.h"

namespace ctxmgr {
namespace {

thread_local LCID thread_locale = LOCALE_USER_DEFAULT;

}  // namespace

LCID GetThreadLocale() { return thread_locale; }

BOOL SetThreadLocale(LCID locale) {
  thread_locale = locale;
  return TRUE;
}

}  // namespace ctxmgr
