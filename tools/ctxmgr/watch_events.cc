#include "watch_events.h"

#include <iostream>
#include <string>

#include "context/manager/context_event_sink.h"
#include "context_session.h"
#include "platform/messaging/messaging.h"
#include "platform/object/connection_point.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
Outcome WatchContextChanges(long count, const std::function<void()>& ready) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  long printed = 0;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  const HRESULT connected = ConnectContextEvents(
      manager.Get(),
      [&printed](DISPID event, const std::u16string& id) {
        std::cout << (event == kContextAddedDispid ? "added " : "removed ") << text::Utf16ToUtf8(id)
                  << std::endl;
        ++printed;
      },
      &point, &cookie);
  if (FAILED(connected)) return {connected, "cannot listen to the context manager's events"};
  if (ready) ready();
  MSG message;
  while ((count == 0 || printed < count) && GetMessageW(&message, nullptr, 0, 0) == TRUE) {
    DispatchMessageW(&message);
  }
  point->Unadvise(cookie);
  return {};
}

}  // namespace ctxmgr::cli
