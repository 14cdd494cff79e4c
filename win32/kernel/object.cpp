// The handle table, waiting, events, mutexes, semaphores, critical sections and the thread's
// last error.
#include "object.h"
#include "process_internal.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace w32 {

namespace {

// Tables that threads may still use while the process exits are never destroyed.
template <class T>
union Immortal {
  T value;
  constexpr Immortal() : value() {}
  ~Immortal() {}
};

std::mutex gTableLock;
Immortal<std::vector<Object*>> gTableStore;
Immortal<std::vector<size_t>> gFreeSlotsStore;
std::vector<Object*>& gTable = gTableStore.value;  // slot i is handle value (i + 1) * 4
std::vector<size_t>& gFreeSlots = gFreeSlotsStore.value;

std::mutex gWaitLock;
// Bumped by every change a waiter may be waiting for.  Waiters sleep on it without holding any
// lock, so a waiting thread can always be suspended.
std::atomic<int> gWaitGeneration{0};

thread_local DWORD tLastError = 0;

}  // namespace

std::mutex& waitLock() { return gWaitLock; }

void signalChanged() {
  gWaitGeneration.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<int*>(&gWaitGeneration), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

HANDLE newHandle(Object* obj) {
  obj->ref();
  obj->handles.fetch_add(1);
  LayerLock g(gTableLock);
  size_t slot;
  if (!gFreeSlots.empty()) {
    slot = gFreeSlots.back();
    gFreeSlots.pop_back();
    gTable[slot] = obj;
  } else {
    slot = gTable.size();
    gTable.push_back(obj);
  }
  return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

namespace {

bool slotOf(HANDLE h, size_t* slot) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || (v & 3) != 0) return false;
  *slot = v / 4 - 1;
  return true;
}

}  // namespace

Object* fromHandle(HANDLE h, Kind want) {
  Object* o = nullptr;
  if (h == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2))) {
    o = currentThreadObject();
  } else if (h == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1))) {
    o = currentProcessObject();
  } else {
    size_t slot;
    LayerLock g(gTableLock);
    if (slotOf(h, &slot) && slot < gTable.size() && gTable[slot]) {
      o = gTable[slot];
      o->ref();
    }
  }
  if (o && want != Kind::Other && o->kind != want) {
    o->unref();
    o = nullptr;
  }
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

std::vector<HANDLE> inheritableFileHandles() {
  std::vector<HANDLE> out;
  LayerLock g(gTableLock);
  for (size_t i = 0; i < gTable.size(); i++) {
    Object* o = gTable[i];
    if (o && (o->kind == Kind::File || o->kind == Kind::Pipe) && (o->handleFlags & HANDLE_FLAG_INHERIT))
      out.push_back(reinterpret_cast<HANDLE>((i + 1) * 4));
  }
  return out;
}

__attribute__((weak)) Object* currentThreadObject() { return nullptr; }
__attribute__((weak)) Object* currentProcessObject() { return nullptr; }

DWORD waitFor(Object* const* objs, DWORD n, bool all, DWORD ms) {
  DWORD tid = GetCurrentThreadId();
  auto ready = [&](DWORD* which) -> bool {
    if (all) {
      for (DWORD i = 0; i < n; i++)
        if (!objs[i]->isSignaled(tid)) return false;
      for (DWORD i = 0; i < n; i++) objs[i]->acquire(tid);
      *which = 0;
      return true;
    }
    for (DWORD i = 0; i < n; i++) {
      if (objs[i]->isSignaled(tid)) {
        objs[i]->acquire(tid);
        *which = i;
        return true;
      }
    }
    return false;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    int generation = gWaitGeneration.load(std::memory_order_seq_cst);
    DWORD which = 0;
    {
      LayerLock g(gWaitLock);
      if (ready(&which)) return WAIT_OBJECT_0 + which;
    }
    // Sleep until something changes (the generation moves on) or the time is up.  A change made
    // after the look above has already moved the generation, and the futex returns at once.
    timespec ts;
    timespec* timeout = nullptr;
    if (ms != INFINITE) {
      auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) {
        LayerLock g(gWaitLock);
        return ready(&which) ? WAIT_OBJECT_0 + which : WAIT_TIMEOUT;
      }
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &ts;
    }
    syscall(SYS_futex, reinterpret_cast<int*>(&gWaitGeneration), FUTEX_WAIT_PRIVATE, generation, timeout, nullptr, 0);
  }
}

// ---- events, mutexes, semaphores ----------------------------------------------------------

namespace {

struct Event : Object {
  Event(bool manual, bool state) : Object(Kind::Event), manual(manual), state(state) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override { return state; }
  void acquire(DWORD) override { if (!manual) state = false; }
  void lastHandleClosed() override;
  const bool manual;
  bool state;
  std::string name;
};

struct Mutex : Object {
  Mutex() : Object(Kind::Mutex) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD tid) const override { return owner == 0 || owner == tid; }
  void acquire(DWORD tid) override { owner = tid; count++; }
  DWORD owner = 0;
  LONG count = 0;
};

struct Semaphore : Object {
  Semaphore(LONG initial, LONG max) : Object(Kind::Semaphore), count(initial), max(max) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override { return count > 0; }
  void acquire(DWORD) override { count--; }
  LONG count;
  const LONG max;
};

// Named events are shared by every handle created or opened under the same name in this process.
std::mutex gNameLock;
Immortal<std::map<std::string, Event*>> gNamedEventsStore;
std::map<std::string, Event*>& gNamedEvents = gNamedEventsStore.value;

void Event::lastHandleClosed() {
  if (name.empty()) return;
  LayerLock g(gNameLock);
  auto it = gNamedEvents.find(name);
  if (it != gNamedEvents.end() && it->second == this) gNamedEvents.erase(it);
}

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

DWORD WINAPI GetLastError(void) { return tLastError; }
void WINAPI SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

BOOL WINAPI CloseHandle(HANDLE h) {
  Object* o = nullptr;
  {
    size_t slot;
    LayerLock g(gTableLock);
    if (slotOf(h, &slot) && slot < gTable.size() && gTable[slot]) {
      o = gTable[slot];
      gTable[slot] = nullptr;
      gFreeSlots.push_back(slot);
    }
  }
  if (!o) {
    // Closing a pseudo-handle is allowed and does nothing.
    if (h == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)) ||
        h == reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)))
      return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->handles.fetch_sub(1) == 1) o->lastHandleClosed();
  o->unref();
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions) {
  Object* o = fromHandle(hSourceHandle);
  if (!o || !lpTargetHandle) {
    if (o) o->unref();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpTargetHandle = newHandle(o);
  o->unref();
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

DWORD WINAPI WaitForMultipleObjects(DWORD n, const HANDLE* handles, BOOL all, DWORD ms) {
  if (n == 0 || n > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  Object* objs[MAXIMUM_WAIT_OBJECTS];
  DWORD got = 0;
  DWORD rc;
  for (; got < n; got++) {
    objs[got] = fromHandle(handles[got]);
    if (!objs[got]) break;
    if (!objs[got]->waitable()) {
      objs[got]->unref();
      SetLastError(ERROR_INVALID_HANDLE);
      break;
    }
  }
  if (got < n) {
    rc = WAIT_FAILED;
  } else {
    rc = waitFor(objs, n, all, ms);
  }
  for (DWORD i = 0; i < got; i++) objs[i]->unref();
  return rc;
}

void WINAPI Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
  } else if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

BOOL WINAPI SwitchToThread(void) {
  std::this_thread::yield();
  return TRUE;
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manual, BOOL initial, LPCSTR name) {
  Event* e;
  if (name && *name) {
    LayerLock g(gNameLock);
    auto it = gNamedEvents.find(name);
    if (it != gNamedEvents.end()) {
      HANDLE h = newHandle(it->second);
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
    e = new Event(manual != FALSE, initial != FALSE);
    e->name = name;
    gNamedEvents[name] = e;
  } else {
    e = new Event(manual != FALSE, initial != FALSE);
  }
  if (sa && sa->bInheritHandle) e->handleFlags = HANDLE_FLAG_INHERIT;
  HANDLE h = newHandle(e);
  e->unref();
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE WINAPI OpenEventA(DWORD access, BOOL inherit, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  LayerLock g(gNameLock);
  auto it = gNamedEvents.find(name);
  if (it == gNamedEvents.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return NULL;
  }
  return newHandle(it->second);
}

static BOOL setEventState(HANDLE h, bool state) {
  Ref<Event> e(fromHandle(h, Kind::Event));
  if (!e) return FALSE;
  {
    LayerLock g(gWaitLock);
    e->state = state;
  }
  if (state) signalChanged();
  return TRUE;
}

BOOL WINAPI SetEvent(HANDLE h) { return setEventState(h, true); }
BOOL WINAPI ResetEvent(HANDLE h) { return setEventState(h, false); }

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) {
  Mutex* m = new Mutex;
  if (initialOwner) {
    m->owner = GetCurrentThreadId();
    m->count = 1;
  }
  HANDLE h = newHandle(m);
  m->unref();
  return h;
}

BOOL WINAPI ReleaseMutex(HANDLE h) {
  Ref<Mutex> m(fromHandle(h, Kind::Mutex));
  if (!m) return FALSE;
  {
    LayerLock g(gWaitLock);
    if (m->owner != GetCurrentThreadId() || m->count == 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--m->count == 0) m->owner = 0;
  }
  signalChanged();
  return TRUE;
}

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG initial, LONG max, LPCSTR name) {
  if (max <= 0 || initial < 0 || initial > max) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  Semaphore* s = new Semaphore(initial, max);
  HANDLE h = newHandle(s);
  s->unref();
  return h;
}

BOOL WINAPI ReleaseSemaphore(HANDLE h, LONG n, LPLONG prev) {
  Ref<Semaphore> s(fromHandle(h, Kind::Semaphore));
  if (!s) return FALSE;
  {
    LayerLock g(gWaitLock);
    if (n <= 0 || s->count > s->max - n) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (prev) *prev = s->count;
    s->count += n;
  }
  signalChanged();
  return TRUE;
}

// ---- critical sections: recursive locks --------------------------------------------------

namespace {
struct CsLock {
  std::recursive_mutex m;
};
CsLock* csLock(LPCRITICAL_SECTION cs) { return static_cast<CsLock*>(cs->DebugInfo); }
}  // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  cs->DebugInfo = new CsLock;
  cs->LockCount = -1;
  cs->RecursionCount = 0;
  cs->OwningThread = NULL;
  cs->LockSemaphore = NULL;
  cs->SpinCount = 0;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
  InitializeCriticalSection(cs);
  cs->SpinCount = spin;
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  csLock(cs)->m.lock();
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  cs->RecursionCount++;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!csLock(cs)->m.try_lock()) return FALSE;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  cs->RecursionCount++;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (--cs->RecursionCount == 0) cs->OwningThread = NULL;
  csLock(cs)->m.unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete csLock(cs);
  cs->DebugInfo = NULL;
}

}  // extern "C"
