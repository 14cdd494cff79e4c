// Threads: creation and exit, suspension and thread contexts, priorities, thread-local storage.
//
// A thread record (the object behind a thread handle) exists for every thread CreateThread
// started and, made on first need, for any other thread that uses the thread services (the
// thread that loads the library - the main thread - gets one at once).  It lives while handles to
// it are open or the thread runs.
//
// SuspendThread stops a thread wherever it is, even in a loop without calls: it sends the thread
// the suspend signal, whose handler saves the interrupted registers (the signal's ucontext) in
// the record and waits on a futex until ResumeThread lets it go.  On its way out the handler
// writes what SetThreadContext changed back into the ucontext, so that a suspended thread can
// be sent elsewhere.  SuspendThread returns once the thread has stopped.  The thread says it
// runs again only from a landing on its own stack, once it has left the handler (see
// leaveThroughLanding): the next suspension can follow at once without stacking handler frames.
//
// ExitThread leaves a thread CreateThread started without unwinding anything: the start routine
// is called through w32_call_start, and ExitThread resumes a context that returns from that call.
// Other threads end through pthread_exit.
//
// A debugger's agent (debug_agent.cpp) stops every thread with a record as SuspendThread does,
// and reads and writes their saved registers; a thread resumed with the trap flag set steps the
// first instruction of its state (see undoStep).
//
// Priorities are remembered, not given to the host's scheduler.
#include "object.h"
#include "debug_internal.h"
#include "process_internal.h"
#include "thread_state.h"
#include "foreign.h"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace w32 {
namespace {

constexpr DWORD kMaxSuspendCount = 127;  // MAXIMUM_SUSPEND_COUNT
constexpr SIZE_T kDefaultStack = 1024 * 1024;
constexpr SIZE_T kStackGranularity = 64 * 1024;
constexpr SIZE_T kStackGuard = 64 * 1024;

// Where a thread is in being stopped.  Running -> Signalled (by who stops it) -> Parked (by its
// signal handler, registers saved) -> Released (by who resumes it) -> Running (by the handler,
// registers written back).  Released may also follow Signalled directly, when the thread is
// resumed before it stopped.
enum ParkState : int { kRunning = 0, kSignalled = 1, kParked = 2, kReleased = 3 };

struct Thread : Object {
  Thread() : Object(Kind::Thread) { memset(&ctx, 0, sizeof ctx); }
  bool waitable() const override { return true; }
  bool isSignaled(DWORD) const override { return finished; }

  pid_t tid = 0;
  bool ours = false;  // started by CreateThread
  bool startSuspended = false;
  LPTHREAD_START_ROUTINE start = nullptr;
  void* param = nullptr;
  Landing landing{};
  DWORD foreignExitCode = 0;  // what ExitThread gave a thread the layer did not start
  std::atomic<int> ready{0};  // the new thread has set itself up

  std::mutex lock;            // the suspend count and liveness
  DWORD suspendCount = 0;
  DWORD holds = 0;  // stops for reading or setting registers, not counted as suspensions
  bool alive = true;          // can still be stopped
  std::atomic<int> park{kRunning};
  CONTEXT ctx;                // the registers while stopped
  DWORD dirty = 0;            // the groups of ctx SetThreadContext changed
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

  bool finished = false;      // under the wait lock
  DWORD exitCode = STILL_ACTIVE;

  SehStacks stacks;
  void* stackMap = nullptr;   // the stack CreateThread made: guard area, then the stack
  size_t stackMapSize = 0;

  Thread* prevLive = nullptr;  // the list of live threads (under gLiveLock)
  Thread* nextLive = nullptr;
  bool listed = false;
};

// The threads that have a record and have not ended, oldest first: what a debugger stops.  The
// lock is taken inside a NoSuspendScope only.
std::mutex gLiveLock;
Thread* gLiveFirst = nullptr;
Thread* gLiveLast = nullptr;

void listLive(Thread* t) {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gLiveLock);
  t->prevLive = gLiveLast;
  t->nextLive = nullptr;
  (gLiveLast ? gLiveLast->nextLive : gLiveFirst) = t;
  gLiveLast = t;
  t->listed = true;
}

void unlistLive(Thread* t) {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gLiveLock);
  if (!t->listed) return;
  (t->prevLive ? t->prevLive->nextLive : gLiveFirst) = t->nextLive;
  (t->nextLive ? t->nextLive->prevLive : gLiveLast) = t->prevLive;
  t->listed = false;
}

// The stacks of threads CreateThread started are freed once the threads are gone for good:
// each ending thread leaves its own here, and the next CreateThread joins it and unmaps it.
struct DeadStack {
  pthread_t thread;
  void* map;
  size_t size;
};
struct DeadStacks {
  std::mutex lock;
  std::vector<DeadStack> list;
};
// Never destroyed: threads may still be ending while the process exits.
DeadStacks& deadStacks() {
  static DeadStacks* d = new DeadStacks;
  return *d;
}

void reapStacks() {
  std::vector<DeadStack> dead;
  {
    DeadStacks& d = deadStacks();
    std::lock_guard<std::mutex> g(d.lock);
    dead.swap(d.list);
  }
  for (const DeadStack& d : dead) {
    pthread_join(d.thread, nullptr);
    munmap(d.map, d.size);
  }
}

__thread Thread* tSelf __attribute__((tls_model("initial-exec"))) = nullptr;
__thread DWORD tTid __attribute__((tls_model("initial-exec"))) = 0;
__thread volatile int tNoSuspend __attribute__((tls_model("initial-exec"))) = 0;
__thread volatile int tSuspendDeferred __attribute__((tls_model("initial-exec"))) = 0;
__thread bool tEnded __attribute__((tls_model("initial-exec"))) = false;

long futex(std::atomic<int>* w, int op, int val, const timespec* ts) {
  return syscall(SYS_futex, reinterpret_cast<int*>(w), op, val, ts, nullptr, 0);
}

void futexWait(std::atomic<int>* w, int val, long ms) {
  if (ms < 0) {
    futex(w, FUTEX_WAIT_PRIVATE, val, nullptr);
    return;
  }
  timespec ts = {static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000L};
  futex(w, FUTEX_WAIT_PRIVATE, val, &ts);
}

void futexWakeAll(std::atomic<int>* w) { futex(w, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr); }

void sendSuspend(pid_t tid) { syscall(SYS_tgkill, getpid(), tid, suspendSignal()); }

// ---- the way out of a suspension ----------------------------------------------------------
// Whoever waits for a stopped thread to run again (the next SuspendThread) signals it again as
// soon as park says kRunning.  Were that said from inside the handler, the next signal would be
// taken while the handler is still leaving - on the alternate signal stack, below the frame of
// the handler it interrupts - and every quick suspend/resume cycle would leave one more frame
// there until the stack ran out (qemu-i386 then cannot build the frame and leaves the signal
// blocked for good: the next SuspendThread waits forever; a kernel would kill the process).
//
// So the handler first returns to the interrupted state through a landing, a few instructions
// that run on the thread's own stack, and only the landing stores kRunning.  The handler puts
// the landing's block just below the interrupted stack pointer (free in any state it can resume:
// i386 code keeps nothing below its stack pointer):
//   +0 &park   +4 Eax   +8 Ebx   +12 Ecx   +16 Edx   +20 EFlags   +24 Eip   (+28: the Esp)
// The landing stores kRunning, wakes park's waiters, reloads the four registers and EFlags and
// returns to Eip.  The other registers already hold the interrupted state when it starts.
// A suspend signal taken in the landing finds the interrupted state in the block (undoLanding):
// the thread stops as if the landing had finished, and its next landing takes the same place.
struct LandingBlock {
  uint32_t park, eax, ebx, ecx, edx, eflags, eip;
};
static_assert(sizeof(LandingBlock) == 28, "the landing reads its block at fixed offsets");
static_assert(offsetof(LandingBlock, eflags) == 20 && offsetof(LandingBlock, eip) == 24,
              "the landing pops EFlags and Eip from the block's end");
static_assert(kRunning == 0, "the landing stores 0");
static_assert(SYS_futex == 240 && FUTEX_WAKE_PRIVATE == 129, "the landing's futex call");

extern "C" {
__attribute__((visibility("hidden"))) extern char w32_park_landing[];       // the block at esp
__attribute__((visibility("hidden"))) extern char w32_park_landing_popf[];  // the block at esp - 20
__attribute__((visibility("hidden"))) extern char w32_park_landing_ret[];   // the block at esp - 24
__attribute__((visibility("hidden"))) extern char w32_park_landing_end[];
__attribute__((visibility("hidden"))) extern char w32_park_step[];  // iret: Eip, CS, EFlags at esp
}
asm(R"(
        .pushsection .text
        .globl  w32_park_landing, w32_park_landing_popf, w32_park_landing_ret, w32_park_landing_end
        .hidden w32_park_landing, w32_park_landing_popf, w32_park_landing_ret, w32_park_landing_end
        .type   w32_park_landing, @function
        .p2align 4
w32_park_landing:
        movl    0(%esp), %ebx
        xorl    %eax, %eax
        xchgl   %eax, (%ebx)
        movl    $240, %eax
        movl    $129, %ecx
        movl    $0x7FFFFFFF, %edx
        int     $0x80
        movl    4(%esp), %eax
        movl    8(%esp), %ebx
        movl    12(%esp), %ecx
        movl    16(%esp), %edx
        leal    20(%esp), %esp
w32_park_landing_popf:
        popfl
w32_park_landing_ret:
        ret
w32_park_landing_end:
        .size   w32_park_landing, .-w32_park_landing
        .globl  w32_park_step
        .hidden w32_park_step
        .type   w32_park_step, @function
w32_park_step:
        iretl
        .size   w32_park_step, .-w32_park_step
        .popsection
)");

// A state with the trap flag set is not entered through the landing's popfl (the first trap
// would follow its ret, before the first instruction of the state): the landing returns to
// w32_park_step instead, whose iret enters the state from a frame just below its stack pointer.
void undoStep(greg_t* g) {
  if (static_cast<uintptr_t>(g[REG_EIP]) != reinterpret_cast<uintptr_t>(w32_park_step)) return;
  const uint32_t* frame = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(g[REG_ESP]));
  g[REG_EIP] = static_cast<greg_t>(frame[0]);
  g[REG_EFL] = static_cast<greg_t>(frame[2]);
  g[REG_ESP] = g[REG_UESP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(frame + 3));
}

// When the signal came while the thread was in a landing, makes uc the state the landing was
// returning to.
void undoLanding(ucontext_t* uc) {
  greg_t* g = uc->uc_mcontext.gregs;
  uintptr_t eip = static_cast<uintptr_t>(g[REG_EIP]);
  if (eip < reinterpret_cast<uintptr_t>(w32_park_landing) || eip >= reinterpret_cast<uintptr_t>(w32_park_landing_end)) {
    undoStep(g);
    return;
  }
  uintptr_t block = static_cast<uintptr_t>(g[REG_ESP]);
  if (eip == reinterpret_cast<uintptr_t>(w32_park_landing_popf))
    block -= offsetof(LandingBlock, eflags);
  else if (eip == reinterpret_cast<uintptr_t>(w32_park_landing_ret))
    block -= offsetof(LandingBlock, eip);
  const LandingBlock* b = reinterpret_cast<const LandingBlock*>(block);
  g[REG_EAX] = static_cast<greg_t>(b->eax);
  g[REG_EBX] = static_cast<greg_t>(b->ebx);
  g[REG_ECX] = static_cast<greg_t>(b->ecx);
  g[REG_EDX] = static_cast<greg_t>(b->edx);
  g[REG_EFL] = static_cast<greg_t>(b->eflags);
  g[REG_EIP] = static_cast<greg_t>(b->eip);
  g[REG_ESP] = g[REG_UESP] = static_cast<greg_t>(block + sizeof(LandingBlock));
  undoStep(g);
}

// Leaves the suspend signal's handler for the state in uc through a landing, which then says
// that t runs again.
[[noreturn]] void leaveThroughLanding(Thread* t, ucontext_t* uc) {
  CONTEXT c;
  contextFromUcontext(uc, &c);
  c.ContextFlags &= CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT | CONTEXT_EXTENDED_REGISTERS;
  // When the interrupted state was itself on the alternate stack, the block may cover the end of
  // this signal's frame: take what is still needed from the frame first.
  sigset_t mask;
  sigemptyset(&mask);
  memcpy(&mask, &uc->uc_sigmask, (_NSIG - 1 + 7) / 8);  // the part the kernel fills in
  uintptr_t below = static_cast<uintptr_t>(c.Esp);
  DWORD eflags = c.EFlags, eip = c.Eip;
  if (eflags & 0x100) {
    uint32_t* frame = reinterpret_cast<uint32_t*>(below - 12);
    frame[0] = c.Eip;
    frame[1] = c.SegCs;
    frame[2] = c.EFlags;
    below -= 12;
    eflags &= ~0x100u;
    eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(w32_park_step));
  }
  LandingBlock* b = reinterpret_cast<LandingBlock*>(below - sizeof(LandingBlock));
  b->park = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&t->park));
  b->eax = c.Eax;
  b->ebx = c.Ebx;
  b->ecx = c.Ecx;
  b->edx = c.Edx;
  b->eflags = eflags;
  b->eip = eip;
  c.Esp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(b));
  c.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(w32_park_landing));
  c.EFlags &= ~0x40500u;  // no single steps, alignment checks or a downward direction inside it
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  w32_continue(&c);
}

// The suspend signal's handler: stop here while the thread is suspended.
void onSuspendSignal(int, siginfo_t*, void* ucv) {
  int savedErrno = errno;
  ucontext_t* uc = static_cast<ucontext_t*>(ucv);
  Thread* t = tSelf;
  int s = t ? t->park.load() : kRunning;
  if (s == kSignalled && tNoSuspend > 0) {
    tSuspendDeferred = 1;  // NoSuspendScope's end signals again
  } else if (s == kSignalled) {
    undoLanding(uc);
    contextFromUcontext(uc, &t->ctx);
    t->dirty = 0;
    if (t->park.compare_exchange_strong(s, kParked)) futexWakeAll(&t->park);
    while ((s = t->park.load()) != kReleased) futexWait(&t->park, s, -1);
    if (t->dirty) contextToUcontext(&t->ctx, t->dirty, uc);
    errno = savedErrno;
    leaveThroughLanding(t, uc);
  } else if (s == kReleased) {
    // Resumed before it got here.
    undoLanding(uc);
    errno = savedErrno;
    leaveThroughLanding(t, uc);
  }
  errno = savedErrno;
  leaveSignal(uc);
}

void waitWhile(Thread* t, int state) {
  int s;
  while ((s = t->park.load()) == state) futexWait(&t->park, s, 100);
}

// With t->lock held and t's count just raised from 0: ask t, which is not the calling thread, to
// stop.  The caller waits for the stop (waitWhile(t, kSignalled)) only once it has let go of the
// lock: a thread that takes its own record's lock in a scope that puts its stops off (as it does
// on its way out) stops only after it has had the lock.  The count keeps t from being let go
// meanwhile.
void askStopLocked(Thread* t) {
  int s;
  while ((s = t->park.load()) != kRunning) futexWait(&t->park, s, 100);  // an earlier stop still ending
  t->park.store(kSignalled);
  sendSuspend(t->tid);
}

// With t->lock held and t's count just dropped to 0.
void releaseLocked(Thread* t) {
  t->park.store(kReleased);
  futexWakeAll(&t->park);
}

// Calls use(t) with t, which is not the calling thread, stopped and its registers in t->ctx: a
// running thread is stopped for the call and let go after it; a suspended one is held suspended
// through it.  FALSE (ERROR_ACCESS_DENIED) when t has ended.
template <class Use>
BOOL whileStopped(Thread* t, Use use) {
  NoSuspendScope ns;
  {
    std::lock_guard<std::mutex> g(t->lock);
    if (!t->alive) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (t->suspendCount + t->holds++ == 0) askStopLocked(t);
  }
  waitWhile(t, kSignalled);  // stopped by us, or suspended and perhaps not stopped yet
  std::lock_guard<std::mutex> g(t->lock);
  use(t);
  if (--t->holds == 0 && t->suspendCount == 0) releaseLocked(t);
  return TRUE;
}

void threadEnded(Thread* t, DWORD code) {
  tNoSuspend = 0;
  tSuspendDeferred = 0;
  if (t->ours) debugThreadExiting(code);
  threadEnding();
  sehTeardownThread(&t->stacks);
  {
    NoSuspendScope ns;
    std::lock_guard<std::mutex> g(t->lock);
    t->alive = false;
  }
  unlistLive(t);
  // The stack is handed over before the thread says it has finished: whoever waits for that may
  // go on to end the process at once.  (The next CreateThread joins this thread before it
  // unmaps the stack.)
  if (t->stackMap) {
    DeadStacks& d = deadStacks();
    std::lock_guard<std::mutex> g(d.lock);
    d.list.push_back(DeadStack{pthread_self(), t->stackMap, t->stackMapSize});
  }
  {
    LayerLock g(waitLock());
    t->exitCode = code;
    t->finished = true;
  }
  signalChanged();
  tSelf = nullptr;
  tEnded = true;
  t->unref();
}

// Ends the record of a thread the layer did not start, when that thread ends.
struct ForeignThreadEnd {
  Thread* t = nullptr;
  ~ForeignThreadEnd() {
    if (t && tSelf == t) threadEnded(t, t->foreignExitCode);
  }
};
thread_local ForeignThreadEnd tForeignEnd;

// The calling thread's record, made for a thread the layer did not start.  NULL once the thread
// is ending.
Thread* currentThread() {
  if (Thread* t = tSelf) return t;
  if (tEnded) return nullptr;
  Thread* t = new (std::nothrow) Thread;
  if (!t) return nullptr;
  t->tid = static_cast<pid_t>(GetCurrentThreadId());
  sehSetupThread(&t->stacks);
  tSelf = t;
  tForeignEnd.t = t;
  listLive(t);
  return t;
}

// Runs inside w32_call_start, so that a thread created suspended and sent elsewhere before it
// ever ran can still end with ExitThread.
DWORD WINAPI runStart(void* arg) {
  Thread* t = static_cast<Thread*>(arg);
  if (t->startSuspended) sendSuspend(t->tid);  // stops here until ResumeThread
  debugThreadStarted(t->start);
  return callForeign(t->start, t->param);
}

void* threadMain(void* arg) {
  Thread* t = static_cast<Thread*>(arg);
  t->tid = static_cast<pid_t>(syscall(SYS_gettid));
  tTid = static_cast<DWORD>(t->tid);
  tSelf = t;
  sehSetupThread(&t->stacks, kStackGuard);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {suspendSignal(), SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  listLive(t);
  t->ready.store(1);
  futexWakeAll(&t->ready);
  DWORD code = w32_call_start(runStart, t, &t->landing);
  threadEnded(t, code);
  return nullptr;
}

void afterForkChild() {
  tTid = 0;
  if (tSelf) tSelf->tid = static_cast<pid_t>(syscall(SYS_gettid));
}

bool validPriority(int p) { return p == THREAD_PRIORITY_IDLE || p == THREAD_PRIORITY_TIME_CRITICAL || (p >= -2 && p <= 2); }

// ---- thread-local storage -----------------------------------------------------------------
// A slot's generation changes when it is allocated, so values a thread left in a freed slot read
// as NULL after the slot is handed out again.

constexpr DWORD kTlsSlots = 1088;  // TLS_MINIMUM_AVAILABLE and the expansion slots
std::mutex gTlsLock;
bool gTlsUsed[kTlsSlots];
std::atomic<uint32_t> gTlsGen[kTlsSlots];

struct TlsCell {
  uint32_t gen;
  void* value;
};
thread_local std::vector<TlsCell> tTls;

// Installs the signal handlers and gives the thread that loads the library its record.
struct Init {
  Init() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onSuspendSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(suspendSignal(), &sa, nullptr);
    sehInstallHandlers();
    pthread_atfork(nullptr, nullptr, afterForkChild);
    currentThread();
    debugAgentStart();
  }
};

}  // namespace

int suspendSignal() { return SIGRTMIN + 4; }

__attribute__((weak)) void threadEnding() {}

NoSuspendScope::NoSuspendScope() {
  tNoSuspend = tNoSuspend + 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

NoSuspendScope::~NoSuspendScope() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tNoSuspend = tNoSuspend - 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (tNoSuspend == 0 && tSuspendDeferred) {
    tSuspendDeferred = 0;
    sendSuspend(static_cast<pid_t>(GetCurrentThreadId()));
  }
}

void ensureThreadRecord() { currentThread(); }

// ---- for the debugger's agent (debug_agent.cpp), which has no record and is never stopped ----

void stopThreadsFor(DWORD except, StoppedThreads* s) {
  s->count = 0;
  {
    NoSuspendScope ns;
    std::lock_guard<std::mutex> g(gLiveLock);
    for (Thread* t = gLiveFirst; t && s->count < StoppedThreads::kMax; t = t->nextLive) {
      if (static_cast<DWORD>(t->tid) == except) continue;
      t->ref();
      s->threads[s->count] = t;
      s->tids[s->count++] = static_cast<DWORD>(t->tid);
    }
  }
  int kept = 0;
  for (int i = 0; i < s->count; i++) {
    Thread* t = static_cast<Thread*>(s->threads[i]);
    bool stopped = false;
    {
      NoSuspendScope ns;
      std::lock_guard<std::mutex> g(t->lock);
      if (t->alive && t->suspendCount < kMaxSuspendCount) {
        if (t->suspendCount++ == 0 && t->holds == 0) askStopLocked(t);
        stopped = true;
      }
    }
    if (stopped) waitWhile(t, kSignalled);  // without the record's lock (see askStopLocked)
    if (stopped) {
      s->threads[kept] = t;
      s->tids[kept++] = s->tids[i];
    } else {
      t->unref();
    }
  }
  s->count = kept;
}

void resumeThreadsFor(StoppedThreads* s) {
  for (int i = 0; i < s->count; i++) {
    Thread* t = static_cast<Thread*>(s->threads[i]);
    {
      NoSuspendScope ns;
      std::lock_guard<std::mutex> g(t->lock);
      if (t->suspendCount > 0 && --t->suspendCount == 0 && t->holds == 0) releaseLocked(t);
    }
    t->unref();
  }
  s->count = 0;
}

bool stoppedThreadContext(StoppedThreads* s, DWORD tid, CONTEXT* c, bool set) {
  for (int i = 0; i < s->count; i++) {
    if (s->tids[i] != tid) continue;
    Thread* t = static_cast<Thread*>(s->threads[i]);
    NoSuspendScope ns;
    std::lock_guard<std::mutex> g(t->lock);
    if (set) {
      DWORD groups = c->ContextFlags & ~(CONTEXT_SEGMENTS | CONTEXT_DEBUG_REGISTERS) & 0xFFFF;
      copyContextGroups(&t->ctx, c, groups);
      t->dirty |= groups;
    } else {
      DWORD groups = c->ContextFlags;
      copyContextGroups(c, &t->ctx, groups);
    }
    return true;
  }
  return false;
}

bool threadIsSuspended(DWORD tid) {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gLiveLock);
  for (Thread* t = gLiveFirst; t; t = t->nextLive) {
    if (static_cast<DWORD>(t->tid) != tid) continue;
    std::lock_guard<std::mutex> l(t->lock);
    return t->suspendCount > 0;
  }
  return false;
}

DWORD firstThreadId() {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gLiveLock);
  return gLiveFirst ? static_cast<DWORD>(gLiveFirst->tid) : 0;
}

Object* currentThreadObject() {
  Thread* t = currentThread();
  if (t) t->ref();
  return t;
}

namespace {
Init gInit;
}

}  // namespace w32

using namespace w32;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                           DWORD flags, LPDWORD id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  // As Windows: the size is the stack's reservation, or its first commit, which makes the
  // reservation larger than the default only when it is larger (in whole megabytes).
  SIZE_T reserve;
  if (flags & STACK_SIZE_PARAM_IS_A_RESERVATION)
    reserve = stackSize ? stackSize : kDefaultStack;
  else
    reserve = stackSize > kDefaultStack ? (stackSize + kDefaultStack - 1) / kDefaultStack * kDefaultStack : kDefaultStack;
  if (reserve > (SIZE_T)0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  reserve = (reserve + kStackGranularity - 1) / kStackGranularity * kStackGranularity;

  Thread* t = new (std::nothrow) Thread;
  if (!t) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  t->ours = true;
  t->start = start;
  t->param = param;
  bool suspended = (flags & CREATE_SUSPENDED) != 0;
  if (suspended) {
    t->startSuspended = true;
    t->suspendCount = 1;
    t->park.store(kSignalled);
  }
  if (sa && sa->bInheritHandle) t->handleFlags = HANDLE_FLAG_INHERIT;

  reapStacks();
  // The stack is exactly the reservation, with a guard area below it that stays in place.
  size_t mapSize = kStackGuard + reserve;
  void* map = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
  if (map == MAP_FAILED) {
    t->unref();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  mprotect(map, kStackGuard, PROT_NONE);
  t->stackMap = map;
  t->stackMapSize = mapSize;
  pthread_attr_t a;
  pthread_attr_init(&a);
  int rc = pthread_attr_setstack(&a, static_cast<char*>(map) + kStackGuard, reserve);
  t->ref();  // the new thread's
  pthread_t pt;
  if (rc == 0) rc = pthread_create(&pt, &a, threadMain, t);
  pthread_attr_destroy(&a);
  if (rc != 0) {
    munmap(map, mapSize);
    t->stackMap = nullptr;
    t->unref();
    t->unref();
    SetLastError(rc == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return NULL;
  }
  int r;
  while ((r = t->ready.load()) == 0) futexWait(&t->ready, r, -1);
  if (suspended) waitWhile(t, kSignalled);
  HANDLE h = newHandle(t);
  if (id) *id = static_cast<DWORD>(t->tid);
  t->unref();
  return h;
}

DWORD WINAPI SuspendThread(HANDLE h) {
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return static_cast<DWORD>(-1);
  bool self = t.p == tSelf;
  DWORD prev;
  {
    NoSuspendScope ns;
    std::lock_guard<std::mutex> g(t->lock);
    if (!t->alive) {
      SetLastError(ERROR_ACCESS_DENIED);
      return static_cast<DWORD>(-1);
    }
    prev = t->suspendCount;
    if (prev >= kMaxSuspendCount) {
      SetLastError(ERROR_SIGNAL_REFCOUNT_EXCEEDED);
      return static_cast<DWORD>(-1);
    }
    t->suspendCount = prev + 1;
    if (prev == 0 && t->holds == 0) {
      if (self)
        t->park.store(kSignalled);
      else
        askStopLocked(t.p);
    }
  }
  if (prev == 0) {
    if (self)
      sendSuspend(t->tid);  // stops here, once the lock is let go
    else
      waitWhile(t.p, kSignalled);
  }
  return prev;
}

DWORD WINAPI ResumeThread(HANDLE h) {
  Ref<Object> any(fromHandle(h));
  if (!any) return static_cast<DWORD>(-1);
  if (any->kind != Kind::Thread) return resumeChildThread(any.p);  // a child's primary thread
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return static_cast<DWORD>(-1);
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(t->lock);
  DWORD prev = t->suspendCount;
  if (prev > 0 && --t->suspendCount == 0 && t->holds == 0) releaseLocked(t.p);
  return prev;
}

BOOL WINAPI GetThreadContext(HANDLE h, LPCONTEXT c) {
  if (!c) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  {
    Ref<Object> any(fromHandle(h));
    if (!any) return FALSE;
    if (any->kind != Kind::Thread) return debuggeeThreadContext(any.p, c, false);  // another process's
  }
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return FALSE;
  DWORD groups = c->ContextFlags;
  if (t.p == tSelf) {
    CONTEXT now;
    memset(&now, 0, sizeof now);
    w32_capture_context(&now);
    copyContextGroups(c, &now, groups);
    return TRUE;
  }
  return whileStopped(t.p, [&](Thread* s) { copyContextGroups(c, &s->ctx, groups); });
}

BOOL WINAPI SetThreadContext(HANDLE h, const CONTEXT* c) {
  if (!c) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  {
    Ref<Object> any(fromHandle(h));
    if (!any) return FALSE;
    if (any->kind != Kind::Thread) return debuggeeThreadContext(any.p, const_cast<CONTEXT*>(c), true);
  }
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return FALSE;
  // Segment registers stay as they are (the thread's TLS depends on them).
  DWORD groups = c->ContextFlags & ~(CONTEXT_SEGMENTS | CONTEXT_DEBUG_REGISTERS) & 0xFFFF;
  if (t.p == tSelf) {
    volatile bool resumed = false;
    CONTEXT now;
    memset(&now, 0, sizeof now);
    w32_capture_context(&now);
    if (resumed) return TRUE;
    resumed = true;
    copyContextGroups(&now, c, groups);
    now.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | (groups & (CONTEXT_FLOATING_POINT | CONTEXT_EXTENDED_REGISTERS));
    w32_continue(&now);
  }
  return whileStopped(t.p, [&](Thread* s) {
    copyContextGroups(&s->ctx, c, groups);
    s->dirty |= groups;
  });
}

void WINAPI ExitThread(DWORD code) {
  Thread* t = tSelf;
  if (t && t->ours) {
    CONTEXT c;
    memset(&c, 0, sizeof c);
    c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    c.Esp = t->landing.esp;
    c.Ebp = t->landing.ebp;
    c.Ebx = t->landing.ebx;
    c.Esi = t->landing.esi;
    c.Edi = t->landing.edi;
    c.Eip = t->landing.eip;
    c.Eax = code;
    c.EFlags = 0x202;
    w32_continue(&c);
  }
  if (t) t->foreignExitCode = code;
  pthread_exit(nullptr);
}

BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code) {
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return FALSE;
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LayerLock g(waitLock());
  *code = t->finished ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

DWORD WINAPI GetCurrentThreadId(void) {
  DWORD id = tTid;
  if (!id) tTid = id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

DWORD WINAPI GetThreadId(HANDLE h) {
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  return t ? static_cast<DWORD>(t->tid) : 0;
}

BOOL WINAPI SetThreadPriority(HANDLE h, int priority) {
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return FALSE;
  if (!validPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t->priority.store(priority);
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE h) {
  Ref<Thread> t(fromHandle(h, Kind::Thread));
  if (!t) return THREAD_PRIORITY_ERROR_RETURN;
  return t->priority.load();
}

DWORD WINAPI TlsAlloc(void) {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gTlsLock);
  for (DWORD i = 0; i < kTlsSlots; i++) {
    if (!gTlsUsed[i]) {
      gTlsUsed[i] = true;
      gTlsGen[i].fetch_add(1);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gTlsLock);
  if (index >= kTlsSlots || !gTlsUsed[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gTlsUsed[index] = false;
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
  if (index >= kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  SetLastError(ERROR_SUCCESS);
  if (index >= tTls.size() || tTls[index].gen != gTlsGen[index].load(std::memory_order_relaxed)) return NULL;
  return tTls[index].value;
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  if (index >= kTlsSlots || !gTlsUsed[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= tTls.size()) tTls.resize(index + 1, TlsCell{0, nullptr});
  tTls[index] = TlsCell{gTlsGen[index].load(std::memory_order_relaxed), value};
  return TRUE;
}

}  // extern "C"
