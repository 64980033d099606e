#include "platform/registry/internal/sqlite_mutexes.h"

#include <pthread.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>

namespace ctxmgr::registry {
namespace {

// SQLite's own mutexes sleep at once when taken; the ones that threads' readers meet (the WAL
// index's, for a read transaction's start and end) are held for a moment, so a thread first
// tries for about a microsecond before it sleeps.
constexpr int kTries = 100;

struct Mutex {
  pthread_mutex_t mutex;
};

// SQLite's static mutexes, by type (SQLITE_MUTEX_STATIC_MAIN and the ones after it).
constexpr int kFirstStatic = SQLITE_MUTEX_STATIC_MAIN;
constexpr int kStatics = 16;
std::array<Mutex, kStatics> statics;

void Init(Mutex& mutex, bool recursive) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  if (recursive) pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex.mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

int Initialize() {
  for (Mutex& mutex : statics) Init(mutex, false);
  return SQLITE_OK;
}

int End() { return SQLITE_OK; }

sqlite3_mutex* Allocate(int type) {
  if (type == SQLITE_MUTEX_FAST || type == SQLITE_MUTEX_RECURSIVE) {
    // malloc and free, never operator new: a program may replace operator new and delete (the
    // allocation tests do), and SQLite's mutexes must not meet a replaced pair half-way.
    auto* mutex = static_cast<Mutex*>(std::malloc(sizeof(Mutex)));
    if (mutex == nullptr) return nullptr;
    Init(*mutex, type == SQLITE_MUTEX_RECURSIVE);
    return reinterpret_cast<sqlite3_mutex*>(mutex);
  }
  const int index = type - kFirstStatic;
  if (index < 0 || index >= kStatics) return nullptr;
  return reinterpret_cast<sqlite3_mutex*>(&statics[static_cast<std::size_t>(index)]);
}

Mutex& Of(sqlite3_mutex* mutex) { return *reinterpret_cast<Mutex*>(mutex); }

void Free(sqlite3_mutex* mutex) {
  pthread_mutex_destroy(&Of(mutex).mutex);
  std::free(&Of(mutex));
}

void Enter(sqlite3_mutex* mutex) {
  for (int i = 0; i < kTries; ++i) {
    if (pthread_mutex_trylock(&Of(mutex).mutex) == 0) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  pthread_mutex_lock(&Of(mutex).mutex);
}

int Try(sqlite3_mutex* mutex) {
  return pthread_mutex_trylock(&Of(mutex).mutex) == 0 ? SQLITE_OK : SQLITE_BUSY;
}

void Leave(sqlite3_mutex* mutex) { pthread_mutex_unlock(&Of(mutex).mutex); }

// Only SQLite's debugging builds ask.
int Held(sqlite3_mutex*) { return 1; }
int NotHeld(sqlite3_mutex*) { return 1; }

}  // namespace

bool UseSpinningSqliteMutexes() {
  static const sqlite3_mutex_methods methods = {&Initialize, &End,   &Allocate, &Free,   &Enter,
                                                &Try,        &Leave, &Held,     &NotHeld};
  return sqlite3_config(SQLITE_CONFIG_MUTEX, &methods) == SQLITE_OK;
}

}  // namespace ctxmgr::registry
