// The windowing services the system relies on, in the platform's own names: an apartment (a
// message queue and its loop) for each thread that asks for one, hidden message windows with a
// handler, registered window messages, global atoms, posting (to one window, to a thread, or to
// every window with HWND_BROADCAST), the computer's network name and message boxes.
//
// Everything here is in-process. A broadcast reaches every window of every apartment of this
// process, each in its own thread's queue, and is then handed to the broadcast hook, through
// which the bus publishes it to other processes. Each apartment offers a file descriptor that is
// readable while its queue holds messages, so that a loop built on sd-event can wait on it
// instead of GetMessageW.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

struct HWND__;

namespace ctxmgr {

using HWND = ::HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ATOM = WORD;

// NOLINTBEGIN(readability-identifier-naming): the platform's field names
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // A text that travels with the message itself (messaging::PostMessageWithText), so that a
  // receiver needs no atom that its sender may have deleted meanwhile. Empty for most messages.
  std::u16string text;
};
// NOLINTEND(readability-identifier-naming)

inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(std::uintptr_t{0xFFFF});

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Registered messages and string atoms are numbered in this range.
inline constexpr UINT kFirstRegisteredNumber = 0xC000;
inline constexpr UINT kLastRegisteredNumber = 0xFFFF;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr int IDOK = 1;

// Names of atoms and registered messages are at most this long, in UTF-16 units.
inline constexpr std::size_t kMaxAtomNameChars = 255;

// What a window does with the messages dispatched to it. The handler belongs to whoever created
// the window and must outlive it: destroy the window before the handler goes.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// A hidden window of the calling thread's apartment (created on first use), which gets every
// message posted to it or broadcast. Null for a null handler.
HWND CreateMessageWindow(WindowHandler* handler);
// FALSE when `window` is not a live window of the calling thread. Its pending messages are
// dropped unhandled.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// A window's one extra word (index 0), 0 until set; any other index gives 0 and sets nothing.
// Set answers the word's previous value (0 also for a window that is not live).
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// The default processing of a message no handler takes: nothing, 0, as hidden windows need.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// One number in 0xC000..0xFFFF per name for the life of the process (ASCII letters compare
// without regard to case); 0 for a null or empty name, a name longer than kMaxAtomNameChars or
// when the range is used up.
UINT RegisterWindowMessageW(const char16_t* name);
// The name registered for `message`, or empty.
std::u16string RegisteredMessageName(UINT message);

// Global atoms: a name with a reference count, numbered in 0xC000..0xFFFF. Adding an existing
// name (ASCII case ignored) counts it once more; deleting counts down and frees the number at 0.
// 0 for a null or empty name or one longer than kMaxAtomNameChars.
ATOM GlobalAddAtomW(const char16_t* name);
ATOM GlobalFindAtomW(const char16_t* name);
// 0 when a reference was given back (the platform's answer for success); the atom itself when
// it was not held.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies the name (cut to size - 1 units and a NUL) and returns the units copied; 0 for an atom
// that is not held or no room.
UINT GlobalGetAtomNameW(ATOM atom, char16_t* buffer, int size);

// Posts to `window`'s queue (FALSE for a window that is not live), or with HWND_BROADCAST to
// every live window of the process and then to the broadcast hook.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a message without a window to the apartment of `thread` (FALSE when it has none).
BOOL PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with `exit_code` to the calling thread's apartment.
void PostQuitMessage(int exit_code);

// Waits for the next message of the calling thread: FALSE (0) for WM_QUIT, TRUE otherwise.
// Filters are not supported: `window`, `first` and `last` must be 0 (else -1).
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
// The next message without waiting; FALSE when the queue is empty.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Calls the handler of the message's window, when it is a live window of the calling thread;
// 0 otherwise.
LRESULT DispatchMessageW(const MSG* message);

// The calling thread's number, as PostThreadMessageW takes it.
DWORD GetCurrentThreadId();

namespace messaging {

// PostMessageW with a text carried in the message (MSG::text); with HWND_BROADCAST the text
// reaches every window and the broadcast hook.
BOOL PostMessageWithText(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         std::u16string_view text);

// The text of the message whose handler is running on the calling thread (empty when it
// carries none); null outside a handler called by DispatchMessageW.
const std::u16string* DispatchedMessageText();

// Dispatches everything the calling thread's queue holds now, without waiting, and returns how
// many messages were taken; a WM_QUIT among them is taken and counted but not acted on. For
// tests and for a loop that is woken through ApartmentEventFd.
int DeliverPendingMessages();

// A descriptor of the calling thread's apartment that is readable while its queue is not empty.
// Owned by the apartment; valid for the life of the thread.
int ApartmentEventFd();

// Called on the posting thread for every broadcast, after the local windows got it. One hook for
// the process; an empty function removes it. The hook may post; it must not set a hook.
// NOLINTBEGIN(readability-identifier-naming): a message's parameters as the platform names them
struct Broadcast {
  UINT message;
  std::u16string message_name;  // the registered name, empty for an unregistered number
  WPARAM wParam;
  LPARAM lParam;
  std::u16string text;  // what the message carries (MSG::text)
};
// NOLINTEND(readability-identifier-naming)
using BroadcastHook = std::function<void(const Broadcast&)>;
void SetBroadcastHook(BroadcastHook hook);

// Posts to every live window of the process, as a broadcast does, but without the hook: for a
// broadcast that came from another process, which must not be sent back out.
void PostToProcessWindows(UINT message, WPARAM wParam, LPARAM lParam, std::u16string_view text);

}  // namespace messaging

// The computer's network name: the host name up to its first dot, at most
// MAX_COMPUTERNAME_LENGTH units. `size` holds the buffer's size in units and gets the name's
// length without the NUL; a buffer too small gets FALSE and the size needed with the NUL.
BOOL GetComputerNameW(char16_t* buffer, DWORD* size);

// Writes "caption: text" as one line to stderr (there is no desktop to show it on) and returns
// IDOK.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

}  // namespace ctxmgr
