/*
 * Prints context changes as they arrive, from a manager in this process or one in the service.
 * WatchContextChanges opens the manager and picks the loop: thread messages locally, the bus
 * client's processing otherwise. Both loops get the same printing callback, which raises a counter
 * that they test to know when to stop. In each, the sink is connected before ready is called, so
 * changes made after that signal are heard.
 */
#include "watch_events.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "bus/bus_client.h"
#include "bus/bus_contract.h"
#include "context/manager/context_event_sink.h"
#include "context_session.h"
#include "json_output.h"
#include "platform/messaging/messaging.h"
#include "platform/object/com_object.h"
#include "platform/object/connection_point.h"
#include "platform/text/utf.h"

namespace ctxmgr::cli {
namespace {

// Long enough that an idle watch sleeps, short enough to notice a lost service without an event.
constexpr std::uint64_t kWaitMicroseconds = 1'000'000;

// The counter belongs to the caller and must outlive the callback, which keeps only a pointer to
// it.
ContextEventSink::Callback Printer(bool json, long* printed) {
  return [json, printed](DISPID event, const std::u16string& id) {
    const char* what = event == kContextAddedDispid ? "added" : "removed";
    if (json) {
      PrintJsonLine({{"event", what}, {"id", text::Utf16ToUtf8(id)}});
    } else {
      // std::endl flushes, so a reader on a pipe sees each line at once.
      std::cout << what << ' ' << text::Utf16ToUtf8(id) << std::endl;
    }
    ++*printed;
  };
}

// The manager is this process's: its events come through the thread's message loop.
Outcome WatchHere(DIQXKVOCtxMgr* manager, long count, ContextEventSink::Callback print,
                  const long& printed, const std::function<void()>& ready) {
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  const HRESULT connected = ConnectContextEvents(manager, std::move(print), &point, &cookie);
  if (FAILED(connected)) return {connected, "cannot listen to the context manager's events"};
  if (ready) ready();
  MSG message;
  // The count is tested first: once printed reaches it, the loop ends without blocking for another
  // message. GetMessageW gives 0 for WM_QUIT and -1 on error, and comparing with TRUE ends the
  // loop for both.
  while ((count == 0 || printed < count) && GetMessageW(&message, nullptr, 0, 0) == TRUE) {
    DispatchMessageW(&message);
  }
  point->Unadvise(cookie);
  return {};
}

// The manager is the service's: its events are signals the client delivers as it processes.
Outcome WatchOverBus(bus::BusClient* client, DIQXKVOCtxMgr* manager, long count,
                     ContextEventSink::Callback print, const long& printed,
                     const std::function<void()>& ready) {
  ComPtr<object::ComObject<ContextEventSink>> sink;
  if (const HRESULT made = object::CreateObject<ContextEventSink>(&sink, std::move(print));
      FAILED(made)) {
    return {made, "cannot make the sink for the manager's events"};
  }
  DWORD cookie = 0;
  const HRESULT advised = client->Advise(manager, _DIQXKVOCtxMgrEvents::kIid,
                                         static_cast<_DIQXKVOCtxMgrEvents*>(sink.Get()), &cookie);
  if (FAILED(advised)) return {advised, "cannot listen to the service's context manager"};
  if (ready) ready();
  while (count == 0 || printed < count) {
    // A wait that times out without an event just goes round again; a negative result ends the
    // watch, even with a count of 0.
    if (client->WaitAndProcess(kWaitMicroseconds) < 0) {
      return {bus::RPC_E_DISCONNECTED, "the connection to the service was lost"};
    }
  }
  (void)client->Unadvise(manager, _DIQXKVOCtxMgrEvents::kIid, cookie);  // the exit drops it too
  return {};
}

}  // namespace

Outcome WatchContextChanges(long count, bool json, const std::function<void()>& ready) {
  ComPtr<DIQXKVOCtxMgr> manager;
  if (Outcome opened = OpenManager(&manager); !opened.ok()) return opened;
  // Lives here so that it outlasts both the callback that writes it and the loop that reads it.
  long printed = 0;
  if (bus::BusClient* client = ServiceClient()) {
    return WatchOverBus(client, manager.Get(), count, Printer(json, &printed), printed, ready);
  }
  return WatchHere(manager.Get(), count, Printer(json, &printed), printed, ready);
}

}  // namespace ctxmgr::cli
