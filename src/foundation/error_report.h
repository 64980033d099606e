// Error information as the system leaves it for its callers: PublishErrorInfo fills one
// per-thread error record and makes it current; ReportError composes a description from a
// message, the result code and an optional source position and publishes it under the class's
// registered ProgID. Which failures publish is decided by the callers (call_scope.h).
#pragma once

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/object/guid.h"

namespace ctxmgr {

// Sets, in this order, the interface ID, the source, the description and the help file (each
// only when given) and the help context, then makes the record current. Returns the result of
// the first step that fails, else S_OK.
[[nodiscard]] HRESULT PublishErrorInfo(REFIID iid, const OLECHAR* source,
                                       const OLECHAR* description, const OLECHAR* help_file,
                                       DWORD help_context);

// `message` null: the standard text of `code` (nothing for an interface-specific code or a code
// without text). An empty message publishes nothing. The description is the message, then
// " [0x%08X] ", then the source unit, ":%d " for a non-zero line and the time stamp, each only
// when what comes before it was written. The source is the ProgID registered for `clsid`, left
// out when there is none.
void ReportError(const char* message, HRESULT code, REFCLSID clsid, REFIID iid,
                 const char* source_unit, LONG line, const char* time_stamp);

}  // namespace ctxmgr
