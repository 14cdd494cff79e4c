// The handle table, waiting, events, mutexes, semaphores, critical sections and the thread's
// last error.
#include "object.h"
#include "process_internal.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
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
  // A union does not destroy its members on its own, and its empty destructor leaves value alone
  // too, so the containers stay usable during static destruction. With a plain struct the member
  // would be destroyed at exit.
  T value;
  constexpr Immortal() : value() {}
  ~Immortal() {}
};

// Guards gTable and gFreeSlots. When it is needed together with the named-event lock, that one is
// taken first, as CreateEventA does when it calls newHandle.
std::mutex gTableLock;
Immortal<std::vector<Object*>> gTableStore;
Immortal<std::vector<size_t>> gFreeSlotsStore;
// A non-null entry owns one reference to its object. A null entry is a closed handle, and its
// index is in gFreeSlots.
std::vector<Object*>& gTable = gTableStore.value;  // slot i is handle value (i + 1) * 4
std::vector<size_t>& gFreeSlots = gFreeSlotsStore.value;

// Guards the state that isSignaled and acquire work on, so that testing an object and taking it is
// one step for the threads of this process.
std::mutex gWaitLock;
// Bumped by every change a waiter may be waiting for.  Waiters sleep on it without holding any
// lock, so a waiting thread can always be suspended.
std::atomic<int> gWaitGeneration{0};

thread_local DWORD tLastError = 0;

}  // namespace

std::mutex& waitLock() { return gWaitLock; }

// The generation moves before the wake: a waiter that read the old number but is not yet asleep
// then fails the futex's value check instead of missing the change. All waiters share this one
// word whatever they wait for, so all are woken and each looks at its own objects again.
void signalChanged() {
  gWaitGeneration.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<int*>(&gWaitGeneration), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// The table gets a reference of its own and the caller keeps the one it had, which is why the
// create functions call unref() right after this. The slot closed last is reused first, so a
// handle value can soon stand for another object. Slot 0 gives handle 4, slot 2 gives 12.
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

// Reverses the numbering of newHandle: 12 gives slot 2. Zero is refused because 0 / 4 - 1 would
// wrap around, and the pseudo-handles -1 and -2 fail the multiple-of-4 test. On false *slot is
// left unset, and on true the caller must still compare it with the table size under gTableLock.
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
      // The reference is taken while the table is locked; otherwise a CloseHandle on another
      // thread could delete the object between the lookup and the ref().
      o->ref();
    }
  }
  // Kind::Other as the wanted kind accepts every object. The check can run outside the lock
  // because kind is const and the reference keeps the object alive.
  if (o && want != Kind::Other && o->kind != want) {
    o->unref();
    o = nullptr;
  }
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

// The inherit flag belongs to the object, not to the handle, so every open handle of a flagged
// file or pipe is listed. The result holds bare handle values without references.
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

// Weak fallbacks: a normal definition elsewhere in the program replaces them at link time. With
// the fallback in place, fromHandle fails on the pseudo-handle with ERROR_INVALID_HANDLE.
__attribute__((weak)) Object* currentThreadObject() { return nullptr; }
__attribute__((weak)) Object* currentProcessObject() { return nullptr; }

// Each round notes the generation, looks at the objects under the wait lock and, if they are not
// ready, sleeps until the generation differs from the one noted or the timeout ends.
DWORD waitFor(Object* const* objs, DWORD n, bool all, DWORD ms) {
  DWORD tid = GetCurrentThreadId();
  // Must run with gWaitLock held, since it both tests and takes the objects.
  auto ready = [&](DWORD* which) -> bool {
    if (all) {
      for (DWORD i = 0; i < n; i++) {
        if (!objs[i]->isSignaled(tid)) {
          // Nothing may stay taken when a wait for all fails. A shared auto-reset event is already
          // taken by isSignaled, so the objects before i are given back; object i reported false
          // and took nothing.
          for (DWORD j = 0; j < i; j++) objs[j]->giveBack();
          return false;
        }
      }
      // Only reached when every object is signaled, so no object is acquired while another is
      // still missing.
      for (DWORD i = 0; i < n; i++) objs[i]->acquire(tid);
      *which = 0;
      return true;
    }
    // The lowest signaled index wins, and later objects are not even tested, so a shared event
    // among them is not taken by accident.
    for (DWORD i = 0; i < n; i++) {
      if (objs[i]->isSignaled(tid)) {
        objs[i]->acquire(tid);
        *which = i;
        return true;
      }
    }
    return false;
  };
  // A fixed end time keeps repeated wake-ups from lengthening the wait. For INFINITE the value is
  // a placeholder that is not read.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  bool polled = false;
  for (DWORD i = 0; i < n; i++) polled = polled || objs[i]->polled();
  // The generation counter is private to this process, so a change made by another one wakes
  // nobody here; such objects have to be looked at every 20 ms.
  constexpr long kPollNs = 20 * 1000000L;  // how often a wait looks at another process's objects
  for (;;) {
    // Must be read before the objects are looked at. Read afterwards, it could already include a
    // change that the look missed, and the thread would sleep through it.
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
        // One last look after the time is up, so a change that came just before the deadline still
        // counts. A wait of 0 ms ends here in its first round.
        LayerLock g(gWaitLock);
        return ready(&which) ? WAIT_OBJECT_0 + which : WAIT_TIMEOUT;
      }
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      // With 50 ms left and a polled object, the sleeps are about 20, 20 and 10 ms.
      if (polled && ns > kPollNs) ns = kPollNs;
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &ts;
    } else if (polled) {
      ts.tv_sec = 0;
      ts.tv_nsec = kPollNs;
      timeout = &ts;
    }
    // The result is not needed: a wake, a changed generation, a signal and a timeout all lead back
    // to the top, where the objects and the deadline are checked again. The timeout is relative,
    // so it is worked out anew each round.
    syscall(SYS_futex, reinterpret_cast<int*>(&gWaitGeneration), FUTEX_WAIT_PRIVATE, generation, timeout, nullptr, 0);
  }
}

// ---- events, mutexes, semaphores ----------------------------------------------------------

namespace {

// A named event's state lives in a small file of the user's runtime folder, mapped by every
// process that has it open, so that the processes of one user share it.
struct SharedEventFile {
  // Processes read this layout directly from the mapping, so its fields have fixed sizes. The name
  // is stored with its length and no terminator.
  uint32_t magic;
  uint32_t manual;
  int32_t state;
  uint32_t nameLength;
  char name[1024];
};
constexpr uint32_t kSharedEventMagic = 0x5A514556;  // "ZQEV"

// While file is null the state is the state field, guarded by gWaitLock. Once a file is mapped the
// state lives there and is touched with atomic operations, because gWaitLock does not reach other
// processes.
struct Event : Object {
  Event(bool manual, bool state) : Object(Kind::Event), manual(manual), state(state) {}
  ~Event() override {
    if (file) munmap(file, sizeof(SharedEventFile));
    // Closing the descriptor also gives up the shared lock that tells other processes the event is
    // in use.
    if (fd >= 0) close(fd);
  }
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override {
    if (!file) return state;
    if (manual) return __atomic_load_n(&file->state, __ATOMIC_SEQ_CST) != 0;
    // Auto-reset: taken as it is seen, so that only one waiter of all the processes gets it.
    int32_t one = 1;
    // Swaps 1 for 0 in one step. If two processes try at once, one sees true and the other false;
    // taken remembers a success for acquire or giveBack.
    taken = __atomic_compare_exchange_n(&file->state, &one, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return taken;
  }
  void acquire(DWORD) override {
    // A shared auto-reset event was already reset by isSignaled, so the take only becomes final
    // here: with taken cleared, giveBack no longer restores it.
    if (file) taken = false;
    else if (!manual) state = false;
  }
  bool polled() const override { return file != nullptr; }
  void giveBack() override {
    // Restores the state only when isSignaled of this object took it; a manual-reset event has
    // nothing to restore.
    if (file && taken) __atomic_store_n(&file->state, 1, __ATOMIC_SEQ_CST);
    taken = false;
  }
  void set(bool s) {
    if (file) __atomic_store_n(&file->state, s ? 1 : 0, __ATOMIC_SEQ_CST);
    else state = s;
  }
  void lastHandleClosed() override;
  // Fixed at construction, so CreateEventA and OpenEventA build a second object when the shared
  // file turns out to hold the other kind.
  const bool manual;
  bool state;
  std::string name;
  SharedEventFile* file = nullptr;
  int fd = -1;
  std::string path;
  mutable bool taken = false;
};

// Owner is 0 exactly when count is 0. The owning thread finds the mutex signaled again and raises
// count, so two successful waits need two calls of ReleaseMutex.
struct Mutex : Object {
  Mutex() : Object(Kind::Mutex) {}
  bool waitable() const override { return true; }
  bool isSignaled(DWORD tid) const override { return owner == 0 || owner == tid; }
  void acquire(DWORD tid) override { owner = tid; count++; }
  DWORD owner = 0;
  LONG count = 0;
};

// Count stays between 0 and max: acquire runs only after isSignaled saw it above 0, and
// ReleaseSemaphore checks the upper end.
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
// The map holds plain pointers without references. An entry is removed by lastHandleClosed, before
// the object can be deleted.
std::map<std::string, Event*>& gNamedEvents = gNamedEventsStore.value;

void Event::lastHandleClosed() {
  if (name.empty()) return;
  LayerLock g(gNameLock);
  auto it = gNamedEvents.find(name);
  // The entry is erased only if it still points to this object, so another event registered under
  // the same name is left alone.
  if (it != gNamedEvents.end() && it->second == this) gNamedEvents.erase(it);
  // The last process to let go removes the file: every process holds a shared lock on it.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
}

// The user's own folder for shared objects: created with mode 0700, and used only when it is a
// folder (not a link) owned by the user that nobody else may enter.
std::string runtimeFolder() {
  const char* base = getenv("XDG_RUNTIME_DIR");
  struct stat st;
  std::string b = (base && *base && stat(base, &st) == 0 && S_ISDIR(st.st_mode)) ? base : "/tmp";
  std::string dir = b + "/zqw32-" + std::to_string(getuid());
  // The result is ignored because the folder usually exists already; the lstat below decides
  // whether it is usable. Mode 0750, for example, leaves 050 after the mask and is refused.
  mkdir(dir.c_str(), 0700);
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077)) return {};
  return dir;
}

// Hashing turns a name of any length and with any characters, slashes included, into 16 hex digits
// that are valid in a file name. Two names may share a hash, so mapSharedEvent also compares the
// stored name. The result is empty when there is no usable folder.
std::string sharedEventPath(const std::string& name) {
  std::string dir = runtimeFolder();
  if (dir.empty()) return {};
  uint64_t h = 1469598103934665603ull;  // FNV-1a of the name
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  char buf[32];
  snprintf(buf, sizeof buf, "/ev-%016llx", static_cast<unsigned long long>(h));
  return dir + buf;
}

// Maps the shared state of a named event: an existing file (create false, or one another process
// holds), or a new one initialised from manual and initial.  *existed tells which.  false when
// there is none to open, or the file is not this event's.
bool mapSharedEvent(Event* e, bool create, bool manual, bool initial, bool* existed) {
  e->path = sharedEventPath(e->name);
  if (e->path.empty() || e->name.size() > sizeof(SharedEventFile::name)) return false;
  int fd = -1;
  bool fresh = false;
  if (create) {
    // O_EXCL lets only one process create the file; the others fail here and open the existing one
    // below.
    fd = open(e->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    fresh = fd >= 0;
    // Held while the fields are filled in, so that a process finding the file locked waits for a
    // shared lock before it reads them.
    if (fresh) flock(fd, LOCK_EX);
  }
  if (fd < 0) {
    fd = open(e->path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {  // nobody holds it: left by a process that ended
      if (!create) {
        // Opening must not bring back an event that nobody holds any more, so the leftover file is
        // removed and the event counts as not found.
        unlink(e->path.c_str());
        close(fd);
        return false;
      }
      // Creating takes the leftover file over and initialises it anew, so an old state does not
      // carry on.
      fresh = true;
    } else {
      flock(fd, LOCK_SH);  // waits while its creator initialises it
    }
  }
  // The file needs its full size before the mapping is used: touching a mapped page beyond the end
  // of a file raises SIGBUS.
  if (fresh && ftruncate(fd, sizeof(SharedEventFile)) != 0) {
    close(fd);
    return false;
  }
  void* m = mmap(nullptr, sizeof(SharedEventFile), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) {
    close(fd);
    return false;
  }
  auto* f = static_cast<SharedEventFile*>(m);
  if (fresh) {
    f->manual = manual ? 1 : 0;
    f->state = initial ? 1 : 0;
    f->nameLength = static_cast<uint32_t>(e->name.size());
    std::memcpy(f->name, e->name.data(), e->name.size());
    __atomic_store_n(&f->magic, kSharedEventMagic, __ATOMIC_SEQ_CST);
    // Turns the exclusive lock into a shared one. This lets waiting processes in, and the shared
    // lock then marks the event as in use until fd is closed.
    flock(fd, LOCK_SH);
  } else if (f->magic != kSharedEventMagic || f->nameLength != e->name.size() ||
             std::memcmp(f->name, e->name.data(), e->name.size()) != 0) {
    // The file does not describe this name, for example because two names have the same hash. The
    // event is left without a file, and CreateEventA then keeps it as one local to the process.
    munmap(m, sizeof(SharedEventFile));
    close(fd);
    return false;
  }
  // From here the event owns the mapping and the descriptor, and its destructor releases them.
  e->file = f;
  e->fd = fd;
  *existed = !fresh;
  return true;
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
      // The table's reference passes to o, and the unref() at the end gives it back.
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
  // The handle count and the reference count differ: a thread still waiting keeps the object alive
  // after its last handle is gone. This runs after gTableLock is released, because
  // lastHandleClosed takes the name lock and CreateEventA takes the two in the opposite order.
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
  // The source is closed after the new handle exists. With one handle the count goes 1, 2, 1, so
  // lastHandleClosed does not run and a named event keeps its name.
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

// Each object is referenced for the whole wait, so closing its handle on another thread does not
// delete it under the waiter.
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
      // This object is released here because got does not count it yet; the loop at the end
      // releases only the first got objects.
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
    // Held from the lookup to the insertion, so two threads creating the same name end up with one
    // event.
    LayerLock g(gNameLock);
    auto it = gNamedEvents.find(name);
    if (it != gNamedEvents.end()) {
      // The existing event keeps its kind and state; manual and initial have no effect on it.
      HANDLE h = newHandle(it->second);
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
    // Another process may have it: its kind (manual or auto-reset) is the creator's.
    e = new Event(manual != FALSE, initial != FALSE);
    e->name = name;
    bool existed = false;
    if (mapSharedEvent(e, true, manual != FALSE, initial != FALSE, &existed) && existed) {
      bool sharedManual = e->file->manual != 0;
      if (sharedManual != e->manual) {
        // The kind is const, so a second object takes over the mapping and the descriptor.
        // Clearing them in e keeps its destructor from unmapping and closing what other now uses.
        // The false state is not read while a file is mapped.
        Event* other = new Event(sharedManual, false);
        other->name = name;
        other->file = e->file;
        other->fd = e->fd;
        other->path = e->path;
        e->file = nullptr;
        e->fd = -1;
        e->unref();
        e = other;
      }
      gNamedEvents[name] = e;
      if (sa && sa->bInheritHandle) e->handleFlags = HANDLE_FLAG_INHERIT;
      HANDLE h = newHandle(e);
      e->unref();
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
    // Reached with a newly initialised file, or with none when mapping failed; in that case the
    // name is shared only within this process.
    gNamedEvents[name] = e;
  } else {
    e = new Event(manual != FALSE, initial != FALSE);
  }
  if (sa && sa->bInheritHandle) e->handleFlags = HANDLE_FLAG_INHERIT;
  HANDLE h = newHandle(e);
  e->unref();
  // Callers tell a new event from an existing one by the last error, so success has to overwrite
  // any older value.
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
    // Created by another process of this user?
    Event* e = new Event(false, false);
    e->name = name;
    bool existed = false;
    if (!mapSharedEvent(e, false, false, false, &existed)) {
      e->unref();
      SetLastError(ERROR_FILE_NOT_FOUND);
      return NULL;
    }
    // The kind is known only once the file is mapped, so e served just to carry the mapping. It is
    // moved to an object of the right kind and cleared in e before e is released.
    Event* shared = new Event(e->file->manual != 0, false);
    shared->name = name;
    shared->file = e->file;
    shared->fd = e->fd;
    shared->path = e->path;
    e->file = nullptr;
    e->fd = -1;
    e->unref();
    gNamedEvents[name] = shared;
    if (inherit) shared->handleFlags = HANDLE_FLAG_INHERIT;
    HANDLE h = newHandle(shared);
    shared->unref();
    return h;
  }
  return newHandle(it->second);
}

static BOOL setEventState(HANDLE h, bool state) {
  Ref<Event> e(fromHandle(h, Kind::Event));
  if (!e) return FALSE;
  {
    LayerLock g(gWaitLock);
    e->set(state);
  }
  // A reset cannot satisfy any waiter, so only setting wakes them. The wait lock is released
  // first, so woken threads do not run straight into it. Other processes notice a shared event
  // through their polling.
  if (state) signalChanged();
  return TRUE;
}

BOOL WINAPI SetEvent(HANDLE h) { return setEventState(h, true); }
BOOL WINAPI ResetEvent(HANDLE h) { return setEventState(h, false); }

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) {
  Mutex* m = new Mutex;
  if (initialOwner) {
    // No lock is needed yet: other threads cannot reach the mutex before it has a handle.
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
    // A nested release only lowers the count: 2 becomes 1 and the owner stays. The owner is
    // cleared with the last release.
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
    // Written as a subtraction because count + n could overflow. With max 5, count 4 and n 2, 4 >
    // 3 refuses the call, and nothing is added in part.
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
// The real lock of a critical section, kept behind its DebugInfo pointer. It is separate from the
// handle table and from waitFor.
struct CsLock {
  std::recursive_mutex m;
};
CsLock* csLock(LPCRITICAL_SECTION cs) { return static_cast<CsLock*>(cs->DebugInfo); }
}  // namespace

// Allocates the lock that DeleteCriticalSection frees, so the two calls must be paired, and a
// section must be initialised before it is entered.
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
  // Owner and recursion count are written only after the lock is held, so the lock itself protects
  // them.
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  cs->RecursionCount++;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  // The owning thread succeeds here too, because the mutex is recursive; each success needs its
  // own LeaveCriticalSection.
  if (!csLock(cs)->m.try_lock()) return FALSE;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  cs->RecursionCount++;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Done before the unlock: afterwards another thread may own the section and write these fields.
  // After two enters the first leave only lowers the count to 1 and keeps the owner.
  if (--cs->RecursionCount == 0) cs->OwningThread = NULL;
  csLock(cs)->m.unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  // No thread may hold the section or wait for it at this point, since destroying a locked mutex
  // is undefined. It must be initialised again before further use.
  delete csLock(cs);
  cs->DebugInfo = NULL;
}

}  // extern "C"
