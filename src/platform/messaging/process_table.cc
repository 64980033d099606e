/*
 * Keeps one process-wide table that leads from window handles and thread numbers to apartments,
 * with a single mutex over it. A thread's first call that needs an apartment builds a thread_local
 * one and enters it in the table, and the end of the thread takes its windows and that entry out
 * again. Lookups copy a shared_ptr while the mutex is held, so a caller can go on using an
 * apartment after the lock is gone, even when its thread ends meanwhile.
 */
#include "platform/messaging/internal/process_table.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace ctxmgr {

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

namespace messaging {
namespace {

// Above HWND_BROADCAST and every small number, so no handle is mistaken for either.
constexpr std::uintptr_t kFirstHandle = 0x10000;

// Each window shares ownership of its apartment, while the handler is a plain pointer that the
// table does not own.
struct WindowRecord {
  std::shared_ptr<Apartment> apartment;
  WindowHandler* handler;
  LONG_PTR extra_word = 0;  // the window's one extra word, index 0
};

struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, WindowRecord> windows;  // ordered by handle: creation order
  // Weak, so an entry here does not keep the apartment of an ended thread alive.
  std::map<DWORD, std::weak_ptr<Apartment>> apartments;
  // Only counts up, so a stale handle cannot come to mean a later window: the first is 0x10000,
  // the next 0x10001.
  std::uintptr_t next_handle = kFirstHandle;
};

Table& TheTable() {
  static Table* const table = new Table;  // never destroyed: see the header
  return *table;
}

std::uintptr_t Key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// Held by each thread that used the windowing calls; its end is the apartment's end.
class ThreadApartment {
 public:
  ThreadApartment() : apartment_(std::make_shared<Apartment>(GetCurrentThreadId())) {
    Table& table = TheTable();
    const std::lock_guard lock(table.mutex);
    // Assignment replaces whatever stood under this number, since the system may give an ended
    // thread's number to a new one.
    table.apartments[apartment_->thread()] = apartment_;
  }
  ThreadApartment(const ThreadApartment&) = delete;
  ThreadApartment& operator=(const ThreadApartment&) = delete;
  ~ThreadApartment() {
    Table& table = TheTable();
    {
      const std::lock_guard lock(table.mutex);
      std::erase_if(table.windows,
                    [&](const auto& entry) { return entry.second.apartment == apartment_; });
      const auto found = table.apartments.find(apartment_->thread());
      // The entry goes only while it still names this apartment; another one entered under the
      // same number stays.
      if (found != table.apartments.end() && found->second.lock() == apartment_) {
        table.apartments.erase(found);
      }
    }
    // Closed after the lock is released and the entries are gone: new lookups no longer find it,
    // but a holder of an earlier shared_ptr may still meet it closed.
    apartment_->Close();
  }

  Apartment& get() { return *apartment_; }
  const std::shared_ptr<Apartment>& shared() const { return apartment_; }

 private:
  std::shared_ptr<Apartment> apartment_;
};

ThreadApartment& CurrentThreadApartment() {
  thread_local ThreadApartment apartment;
  return apartment;
}

}  // namespace

Apartment& CurrentApartment() { return CurrentThreadApartment().get(); }

std::shared_ptr<Apartment> ApartmentOfWindow(HWND window) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.windows.find(Key(window));
  return found == table.windows.end() ? nullptr : found->second.apartment;
}

std::shared_ptr<Apartment> ApartmentOfThread(DWORD thread) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.apartments.find(thread);
  // Null also when the entry is there but its apartment has already gone.
  return found == table.apartments.end() ? nullptr : found->second.lock();
}

// A snapshot in creation order. Windows may be destroyed or created once the lock is released, so
// a target need not be live when it is used.
std::vector<WindowTarget> AllWindows() {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  std::vector<WindowTarget> targets;
  targets.reserve(table.windows.size());
  for (const auto& [handle, record] : table.windows) {
    targets.push_back({reinterpret_cast<HWND>(handle), record.apartment});
  }
  return targets;
}

// The handler is returned without any hold on it. It stays usable on the window's own thread,
// because DestroyWindow refuses every other thread.
WindowHandler* HandlerOf(HWND window, const Apartment& apartment) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.windows.find(Key(window));
  if (found == table.windows.end() || found->second.apartment.get() != &apartment) return nullptr;
  return found->second.handler;
}

}  // namespace messaging

HWND CreateMessageWindow(WindowHandler* handler) {
  if (handler == nullptr) return nullptr;
  // Must come before the lock: a thread's first call runs the ThreadApartment constructor, which
  // takes the same non-recursive mutex.
  const std::shared_ptr<messaging::Apartment>& apartment =
      messaging::CurrentThreadApartment().shared();
  messaging::Table& table = messaging::TheTable();
  const std::lock_guard lock(table.mutex);
  const std::uintptr_t handle = table.next_handle++;
  table.windows.emplace(handle, messaging::WindowRecord{apartment, handler});
  return reinterpret_cast<HWND>(handle);
}

BOOL DestroyWindow(HWND window) {
  // Fetched before locking, as in CreateMessageWindow. A thread without an apartment gets one
  // here, even if the call then fails.
  const messaging::Apartment& own = messaging::CurrentApartment();
  messaging::Table& table = messaging::TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.windows.find(messaging::Key(window));
  if (found == table.windows.end() || found->second.apartment.get() != &own) return FALSE;
  table.windows.erase(found);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  return messaging::ApartmentOfWindow(window) != nullptr ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  if (index != 0) return 0;
  messaging::Table& table = messaging::TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.windows.find(messaging::Key(window));
  return found == table.windows.end() ? 0 : found->second.extra_word;
}

// Works from any thread, unlike DestroyWindow; the old value is read and replaced under one lock,
// so no other call comes between.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  if (index != 0) return 0;
  messaging::Table& table = messaging::TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.windows.find(messaging::Key(window));
  if (found == table.windows.end()) return 0;
  const LONG_PTR previous = found->second.extra_word;
  found->second.extra_word = value;
  return previous;
}

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace ctxmgr
