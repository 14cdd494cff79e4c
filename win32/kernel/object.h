// Kernel objects behind handles, and the one wait mechanism they share.
#pragma once
#include <windows.h>
#include "thread_state.h"
#include <atomic>
#include <chrono>
#include <mutex>

namespace w32 {

enum class Kind { Event, Mutex, Semaphore, Thread, Process, File, Find, Pipe, Job, Other };

// A kernel object.  Reference counted: each handle holds one reference, and so does every
// caller between ref() and unref().  Waitable objects answer isSignaled/acquire with the wait
// lock held; whoever changes what they answer does so under the wait lock and then calls
// signalChanged().
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual bool waitable() const { return false; }
  virtual bool isSignaled(DWORD tid) const { return false; }
  virtual void acquire(DWORD tid) {}
  // Called when the last handle to the object is closed (before the last reference goes).
  virtual void lastHandleClosed() {}
  // Objects whose state another process changes: a wait on them looks again now and then, and
  // isSignaled may already take them (giveBack undoes that when a wait for all is not met).
  virtual bool polled() const { return false; }
  virtual void giveBack() {}

  void ref() { refs.fetch_add(1, std::memory_order_relaxed); }
  void unref() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  const Kind kind;
  std::atomic<int> refs{1};
  std::atomic<int> handles{0};
  DWORD handleFlags = 0;  // HANDLE_FLAG_INHERIT of the (first) handle
};

std::mutex& waitLock();
// Wakes every waiter to look again.  May be called with or without the wait lock held.
void signalChanged();

// Holds a lock of the layer that other threads need in order to suspend, resume or wake this
// one (the wait lock, the handle table): while it is held a suspension of this thread is put off,
// so a thread is never stopped by SuspendThread with such a lock in its hands.
struct LayerLock {
  explicit LayerLock(std::mutex& m) : g_(m) {}
 private:
  NoSuspendScope ns_;               // first in, last out: the lock is let go inside the scope
  std::lock_guard<std::mutex> g_;
};

// A new handle that holds a reference of its own to obj.
HANDLE newHandle(Object* obj);
// The object behind a handle, with a reference the caller must give back with unref().  NULL
// (and ERROR_INVALID_HANDLE) when the handle is not open or, with want != Other, not of that kind.
// The pseudo-handles of GetCurrentThread and GetCurrentProcess resolve to the calling thread and
// the process.
Object* fromHandle(HANDLE h, Kind want = Kind::Other);

// Holds a reference for the lifetime of a scope.
template <class T>
struct Ref {
  T* p;
  explicit Ref(Object* o) : p(static_cast<T*>(o)) {}
  ~Ref() { if (p) p->unref(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// The objects behind the pseudo-handles, each with a new reference; defined by the thread and
// process services.
Object* currentThreadObject();
Object* currentProcessObject();

// Whether the thread with this id is suspended (SuspendThread, or stopped for a debugger's
// event); defined by the thread services.
bool threadIsSuspended(DWORD tid);

// Wait for the given objects (references held by the caller).  Returns a WAIT_* code.
DWORD waitFor(Object* const* objs, DWORD n, bool all, DWORD ms);

// SIGPIPE ignored (unless the program set its own handling): a write to a closed pipe or to a
// display server that went away fails with an error instead of ending the process.
void ignoreSigpipe();

}  // namespace w32
