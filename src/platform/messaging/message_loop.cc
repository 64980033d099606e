// Posting, the thread's message loop, and the broadcast hook.
#include <mutex>
#include <utility>

#include "platform/messaging/internal/process_table.h"
#include "platform/messaging/messaging.h"

namespace ctxmgr {
namespace messaging {
namespace {

// The mutex guards the hook, which one thread may replace while another is broadcasting.
struct HookSlot {
  std::mutex mutex;
  BroadcastHook hook;
};

HookSlot& TheHookSlot() {
  static HookSlot* const slot = new HookSlot;  // lives as long as the process table
  return *slot;
}

// The message a handler is running for, per thread; handlers may dispatch again (nested).
thread_local const MSG* dispatched_message = nullptr;

// Queues the message for the process's windows first, then runs the hook on the posting thread.
// The windows' handlers run later, when their own threads dispatch.
void PostBroadcast(UINT message, WPARAM wParam, LPARAM lParam, std::u16string_view text) {
  PostToProcessWindows(message, wParam, lParam, text);
  BroadcastHook hook;
  {
    HookSlot& slot = TheHookSlot();
    const std::lock_guard lock(slot.mutex);
    // Copied so that the call below runs without the lock: a hook may broadcast or set another
    // hook without deadlock. It also means that a hook just replaced can still be running on
    // another thread.
    hook = slot.hook;
  }
  if (hook) hook({message, RegisteredMessageName(message), wParam, lParam, std::u16string(text)});
}

}  // namespace

BOOL PostMessageWithText(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         std::u16string_view text) {
  if (window == HWND_BROADCAST) {
    // A broadcast reports success even when there is no window or hook to receive it.
    PostBroadcast(message, wParam, lParam, text);
    return TRUE;
  }
  // The shared reference keeps the apartment alive through the post. If its thread ends in
  // between, the queue is closed and Post returns false.
  const std::shared_ptr<Apartment> apartment = ApartmentOfWindow(window);
  if (apartment == nullptr) return FALSE;
  return apartment->Post({window, message, wParam, lParam, std::u16string(text)}) ? TRUE : FALSE;
}

// The pointer leads into the message being dispatched, so it is good only while the handler runs.
// A message posted without text gives an empty string; null means that no handler is running on
// this thread.
const std::u16string* DispatchedMessageText() {
  return dispatched_message == nullptr ? nullptr : &dispatched_message->text;
}

namespace {

LRESULT DispatchTo(WindowHandler* handler, const MSG* message) {
  // The outer message is put back afterwards, so a handler that dispatches another one finds its
  // own text again.
  const MSG* outer = dispatched_message;
  dispatched_message = message;
  const LRESULT result = handler->HandleWindowMessage(message->hwnd, message->message,
                                                      message->wParam, message->lParam);
  dispatched_message = outer;
  return result;
}

}  // namespace

void PostToProcessWindows(UINT message, WPARAM wParam, LPARAM lParam, std::u16string_view text) {
  for (const WindowTarget& target : AllWindows()) {
    // The result is ignored: a window whose thread has ended since the list was made simply misses
    // the broadcast.
    target.apartment->Post({target.window, message, wParam, lParam, std::u16string(text)});
  }
}

// Runs until the queue is empty, including messages that handlers post to this thread meanwhile.
// The count is of messages taken, so WM_QUIT and messages for destroyed windows are in it, though
// no handler sees them.
int DeliverPendingMessages() {
  Apartment& apartment = CurrentApartment();
  int delivered = 0;
  MSG message;
  while (apartment.Take(&message, false)) {
    ++delivered;
    if (message.message != WM_QUIT) DispatchMessageW(&message);
  }
  return delivered;
}

int ApartmentEventFd() { return CurrentApartment().event_fd(); }

void SetBroadcastHook(BroadcastHook hook) {
  HookSlot& slot = TheHookSlot();
  const std::lock_guard lock(slot.mutex);
  slot.hook = std::move(hook);
}

}  // namespace messaging

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return messaging::PostMessageWithText(window, message, wParam, lParam, {});
}

BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<messaging::Apartment> apartment = messaging::ApartmentOfThread(thread);
  if (apartment == nullptr) return FALSE;
  // With no window in it, DispatchMessageW ignores such a message; the thread's own loop has to
  // act on it.
  return apartment->Post({nullptr, message, wParam, lParam, {}}) ? TRUE : FALSE;
}

void PostQuitMessage(int exit_code) {
  // Joins the end of the queue, so messages already waiting are taken before the loop sees the
  // quit.
  messaging::CurrentApartment().Post(
      {nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<std::intptr_t>(exit_code)), 0, {}});
}

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr || window != nullptr || first != 0 || last != 0) return -1;
  // Take fails here only when the apartment is closed. As -1 is not zero, callers compare with
  // TRUE rather than test for non-zero.
  if (!messaging::CurrentApartment().Take(message, true)) return -1;
  return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr || window != nullptr || first != 0 || last != 0) return FALSE;
  messaging::Apartment& apartment = messaging::CurrentApartment();
  const bool found =
      (remove & PM_REMOVE) != 0 ? apartment.Take(message, false) : apartment.Peek(message);
  return found ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  // Looked up at dispatch, not at posting, because the window may have been destroyed in between.
  // A window of another thread is not found either, so handlers run on their owner's thread.
  WindowHandler* handler = messaging::HandlerOf(message->hwnd, messaging::CurrentApartment());
  if (handler == nullptr) return 0;
  return messaging::DispatchTo(handler, message);
}

}  // namespace ctxmgr
