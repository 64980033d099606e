// The process's table of apartments and windows, behind the windowing calls.
//
// Lifetimes and locks:
//
//   thread's first windowing call ──► its Apartment is made and entered in the table
//        │                            (the thread's own thread_local holds it)
//   CreateMessageWindow ──► window record {apartment, handler} under a new handle; handles are
//        │                  never reused, so a stale handle names no window rather than another
//   PostMessageW from any thread ──► record looked up under the table lock; the apartment is
//        │                            held by a shared reference while the message is queued
//   DispatchMessageW on the owner ──► handler looked up under the table lock, called without it
//        │                            (a handler may post, create or destroy windows)
//   DestroyWindow on the owner ──► record removed; queued messages for it are dropped unhandled
//   thread ends ──► its windows are removed, the apartment is closed (posts to it fail) and left
//                   to the last shared reference
//
// One mutex guards the table; each apartment has its own for its queue. The table's is never
// taken while an apartment's is held, and no lock is held while a handler or the broadcast hook
// runs. The table itself is never destroyed, so threads that end during process exit still find
// it.
#pragma once

#include <memory>
#include <vector>

#include "platform/messaging/internal/apartment.h"
#include "platform/messaging/messaging.h"

namespace ctxmgr::messaging {

// The calling thread's apartment, made on first use.
Apartment& CurrentApartment();

struct WindowTarget {
  HWND window;
  std::shared_ptr<Apartment> apartment;
};

// The apartment of a live window; null when the handle names none.
std::shared_ptr<Apartment> ApartmentOfWindow(HWND window);
// The apartment of a thread that has one, or null.
std::shared_ptr<Apartment> ApartmentOfThread(DWORD thread);
// Every live window, in the order they were created.
std::vector<WindowTarget> AllWindows();
// The handler of a live window of `apartment`, or null.
WindowHandler* HandlerOf(HWND window, const Apartment& apartment);

}  // namespace ctxmgr::messaging
