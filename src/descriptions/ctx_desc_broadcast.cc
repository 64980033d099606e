// The description's side of the change broadcast.
#include "descriptions/changed_context_id.h"
#include "descriptions/ctx_desc.h"
#include "platform/text/ascii_case.h"

namespace ctxmgr {

// Handled in every case. The stale flag is not consulted: a stale description still drops its
// plug-in when its context is announced as added.
LRESULT CQXKVOCtxDesc::HandleWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == 0 || message != change_message_) return 0;
  const std::u16string named = descriptions::ChangedContextID(wParam);
  const std::u16string_view own = context_id_.view();
  if (own.empty() || named.empty() || !text::EqualsIgnoringAsciiCase(own, named)) return 0;
  if (descriptions::ChangeKindOf(wParam) != descriptions::kContextAdded) {
    SetStale(TRUE);
  } else {
    plugin_ = nullptr;
  }
  return 0;
}

}  // namespace ctxmgr
