// Threads: creation (suspended, stack sizes), exit codes, waiting, thread-local storage,
// suspension of running and blocked threads, thread contexts and redirection, priorities.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A loop without calls: counts in s->counter until s->stop is set, returns the count.
struct Spin {
  volatile LONG counter = 0;
  volatile LONG stop = 0;
};
extern "C" DWORD WINAPI zqSpin(void* spin);
extern "C" char zqSpinLoop[], zqSpinEnd[];
asm(R"(
        .text
        .globl  zqSpin, zqSpinLoop, zqSpinEnd
        .type   zqSpin, @function
zqSpin:
        movl    4(%esp), %eax
zqSpinLoop:
        incl    (%eax)
        cmpl    $0, 4(%eax)
        je      zqSpinLoop
zqSpinEnd:
        movl    (%eax), %eax
        ret     $4
        .size   zqSpin, .-zqSpin
)");

// Waits until the spinner's counter moves (it runs), up to a generous bound.
bool advances(const Spin& s) {
  LONG start = s.counter;
  for (int i = 0; i < 5000; i++) {
    if (s.counter != start) return true;
    Sleep(1);
  }
  return false;
}

// Whether the counter stays put for a while (the thread is stopped).
bool staysStill(const Spin& s) {
  LONG c = s.counter;
  Sleep(100);
  return s.counter == c;
}

DWORD exitCodeOf(HANDLE h) {
  DWORD code = 0xDEADBEEF;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  return code;
}

// A spinner that checks afterwards that its thread-local state survived being stopped (a signal
// returning the wrong way under qemu-i386 gives a thread another thread's TLS).
thread_local DWORD tMark;
DWORD WINAPI spinKeepingTls(void* p) {
  tMark = GetCurrentThreadId() ^ 0x5A5A5A5A;
  zqSpin(p);
  return tMark == (GetCurrentThreadId() ^ 0x5A5A5A5A) ? 0 : 1;
}

TEST(Threads, CreateSuspendedRunsOnlyAfterResume) {
  static std::atomic<int> ran;
  ran = 0;
  DWORD id = 0;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD { ran = 1; return 7; }, NULL, CREATE_SUSPENDED, &id);
  ASSERT_NE(h, (HANDLE)NULL);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(h), id);
  Sleep(100);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(exitCodeOf(h), (DWORD)STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(exitCodeOf(h), 7u);
  EXPECT_EQ(ResumeThread(h), 0u);  // an ended thread has nothing to resume
  EXPECT_EQ(SuspendThread(h), (DWORD)-1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// Ends the thread from `depth` calls down (through a pointer: the compiler sees no way out).
int exitDeep(int depth);
int (*volatile gExitDeeper)(int) = exitDeep;
int exitDeep(int depth) {
  if (depth == 0) ExitThread(1234);
  return gExitDeeper(depth - 1) + 1;
}

TEST(Threads, ExitCodes) {
  struct Case {
    const char* name;
    LPTHREAD_START_ROUTINE fn;
    DWORD code;
  } cases[] = {
      {"returned", [](void*) WINAPI -> DWORD { return 0xC0FFEE; }, 0xC0FFEE},
      {"ExitThread below nested calls", [](void*) WINAPI -> DWORD { exitDeep(20); return 1; }, 1234},
      {"ExitThread at once", [](void*) WINAPI -> DWORD { ExitThread(0); }, 0},
  };
  for (const Case& c : cases) {
    HANDLE h = CreateThread(NULL, 0, c.fn, NULL, 0, NULL);
    ASSERT_NE(h, (HANDLE)NULL) << c.name;
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0) << c.name;
    EXPECT_EQ(exitCodeOf(h), c.code) << c.name;
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << c.name;  // stays signaled
    CloseHandle(h);
  }
}

// Uses `bytes` of stack in 4 KB frames.
__attribute__((noinline)) DWORD useStack(SIZE_T bytes) {
  volatile char frame[4000];
  frame[0] = 1;
  frame[sizeof frame - 1] = 2;
  DWORD below = bytes > sizeof frame ? useStack(bytes - sizeof frame) : 0;
  asm volatile("" ::: "memory");
  return below + frame[0] + frame[sizeof frame - 1];
}

TEST(Threads, StackSizeIsHonoured) {
  struct Case {
    SIZE_T size;
    DWORD flags;
    SIZE_T use;
  } cases[] = {
      {16 << 20, STACK_SIZE_PARAM_IS_A_RESERVATION, 15 << 20},
      {16 << 20, 0, 15 << 20},     // a first commit larger than the default reservation
      {0, 0, 900 << 10},           // the default: 1 MB
      {64 << 10, 0, 900 << 10},    // a small commit keeps the default reservation
  };
  for (const Case& c : cases) {
    static SIZE_T use;
    use = c.use;
    HANDLE h = CreateThread(NULL, c.size, [](void*) WINAPI -> DWORD { return useStack(use); }, NULL, c.flags, NULL);
    ASSERT_NE(h, (HANDLE)NULL);
    EXPECT_EQ(WaitForSingleObject(h, 60000), WAIT_OBJECT_0) << c.size;
    EXPECT_EQ(exitCodeOf(h), 3 * ((c.use + 3999) / 4000)) << c.size;
    CloseHandle(h);
  }
}

TEST(Threads, HandlesAndThreadsOutliveEachOther) {
  // The thread runs on after its only handle is closed...
  static HANDLE go;
  static std::atomic<int> done;
  go = CreateEventA(NULL, TRUE, FALSE, NULL);
  done = 0;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD { WaitForSingleObject(go, INFINITE); done = 1; return 0; }, NULL,
                          0, NULL);
  ASSERT_NE(h, (HANDLE)NULL);
  HANDLE dup = NULL;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(WaitForSingleObject(dup, 50), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(dup, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(done.load(), 1);
  // ...and a handle stays good after the thread has ended.
  Sleep(50);
  EXPECT_EQ(exitCodeOf(dup), 0u);
  EXPECT_TRUE(CloseHandle(dup));
  CloseHandle(go);

  // Waiting for several threads at once.
  HANDLE hs[3];
  for (HANDLE& t : hs) t = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD { Sleep(20); return 0; }, NULL, 0, NULL);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 30000), WAIT_OBJECT_0);
  for (HANDLE t : hs) CloseHandle(t);
}

TEST(Threads, BadArguments) {
  HANDLE ev = CreateEventA(NULL, FALSE, FALSE, NULL);
  HANDLE bogus = (HANDLE)(intptr_t)0x7FFC;
  for (HANDLE h : {ev, bogus}) {
    DWORD code;
    CONTEXT c;
    c.ContextFlags = CONTEXT_FULL;
    EXPECT_EQ(SuspendThread(h), (DWORD)-1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(ResumeThread(h), (DWORD)-1);
    EXPECT_FALSE(GetExitCodeThread(h, &code));
    EXPECT_FALSE(GetThreadContext(h, &c));
    EXPECT_FALSE(SetThreadContext(h, &c));
    EXPECT_EQ(GetThreadId(h), 0u);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
  }
  CloseHandle(ev);
  EXPECT_EQ(CreateThread(NULL, 0, NULL, NULL, 0, NULL), (HANDLE)NULL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Threads, IdsAndThePseudoHandle) {
  EXPECT_EQ(GetCurrentThread(), (HANDLE)(intptr_t)-2);
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));  // allowed, does nothing
  DWORD code;
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);

  static DWORD seen;
  DWORD id = 0;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD { seen = GetCurrentThreadId(); return 0; }, NULL, 0, &id);
  WaitForSingleObject(h, 30000);
  EXPECT_EQ(seen, id);
  EXPECT_NE(id, GetCurrentThreadId());
  CloseHandle(h);
}

TEST(Threads, Priorities) {
  HANDLE self = GetCurrentThread();
  for (int p : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_NORMAL}) {
    EXPECT_TRUE(SetThreadPriority(self, p)) << p;
    EXPECT_EQ(GetThreadPriority(self), p);
  }
  for (int p : {3, -3, 100}) {
    EXPECT_FALSE(SetThreadPriority(self, p)) << p;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
}

TEST(Tls, SlotsArePerThread) {
  DWORD i = TlsAlloc();
  ASSERT_NE(i, TLS_OUT_OF_INDEXES);
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_EQ(TlsGetValue(i), (LPVOID)NULL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);  // NULL stored, not a failure
  int mine, theirs;
  EXPECT_TRUE(TlsSetValue(i, &mine));
  static DWORD slot;
  static void* value;
  slot = i;
  value = &theirs;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD {
    if (TlsGetValue(slot) != NULL) return 1;
    TlsSetValue(slot, value);
    return TlsGetValue(slot) == value ? 0 : 2;
  }, NULL, 0, NULL);
  WaitForSingleObject(h, 30000);
  EXPECT_EQ(exitCodeOf(h), 0u);
  CloseHandle(h);
  EXPECT_EQ(TlsGetValue(i), &mine);

  // A freed slot handed out again starts out NULL in every thread.
  EXPECT_TRUE(TlsFree(i));
  EXPECT_FALSE(TlsFree(i));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsSetValue(i, &mine));
  DWORD j = TlsAlloc();
  ASSERT_NE(j, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(TlsGetValue(j), (LPVOID)NULL);
  EXPECT_TRUE(TlsFree(j));

  EXPECT_EQ(TlsGetValue(TLS_OUT_OF_INDEXES), (LPVOID)NULL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsSetValue(100000, &mine));
}

TEST(Suspend, StopsATightLoopAndCountsNestedSuspensions) {
  Spin s;
  HANDLE h = CreateThread(NULL, 0, spinKeepingTls, &s, 0, NULL);
  ASSERT_NE(h, (HANDLE)NULL);
  ASSERT_TRUE(advances(s));
  for (int round = 0; round < 3; round++) {
    EXPECT_EQ(SuspendThread(h), 0u);
    EXPECT_TRUE(staysStill(s));
    EXPECT_EQ(SuspendThread(h), 1u);
    EXPECT_EQ(ResumeThread(h), 2u);
    EXPECT_TRUE(staysStill(s));  // still suspended once
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_TRUE(advances(s));
    EXPECT_EQ(ResumeThread(h), 0u);
  }
  s.stop = 1;
  EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(exitCodeOf(h), 0u);  // its thread-local data came through
  CloseHandle(h);
}

TEST(Suspend, ContextOfARunningThreadIsInItsLoop) {
  Spin s;
  HANDLE h = CreateThread(NULL, 0, spinKeepingTls, &s, 0, NULL);
  ASSERT_TRUE(advances(s));
  for (int i = 0; i < 5; i++) {
    ASSERT_EQ(SuspendThread(h), 0u);
    CONTEXT c;
    memset(&c, 0, sizeof c);
    c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT;
    ASSERT_TRUE(GetThreadContext(h, &c));
    EXPECT_EQ(c.FloatSave.ControlWord & 0xFFFF, 0x037Fu);  // the default, which the thread has
    EXPECT_GE(c.Eip, (DWORD)(uintptr_t)zqSpinLoop);
    EXPECT_LT(c.Eip, (DWORD)(uintptr_t)zqSpinEnd);
    EXPECT_EQ(c.Eax, (DWORD)(uintptr_t)&s);  // the loop's pointer register
    EXPECT_NE(c.Esp, 0u);
    EXPECT_EQ(ResumeThread(h), 1u);
    Sleep(5);
  }
  // A running thread can be looked at too: it is stopped for the moment.
  CONTEXT c;
  c.ContextFlags = CONTEXT_CONTROL;
  EXPECT_TRUE(GetThreadContext(h, &c));
  EXPECT_GE(c.Eip, (DWORD)(uintptr_t)zqSpinLoop);
  EXPECT_LT(c.Eip, (DWORD)(uintptr_t)zqSpinEnd);
  EXPECT_TRUE(advances(s));
  s.stop = 1;
  WaitForSingleObject(h, 30000);
  EXPECT_EQ(exitCodeOf(h), 0u);
  CloseHandle(h);
}

std::atomic<int> gRedirected;
void WINAPI redirectedHere() {
  gRedirected = 1;
  ExitThread(42);
}

// Sends a suspended thread to redirectedHere, with a fresh frame below its stack pointer.
void redirect(HANDLE h) {
  CONTEXT c;
  memset(&c, 0, sizeof c);
  c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  ASSERT_TRUE(GetThreadContext(h, &c));
  DWORD sp = ((c.Esp - 512) & ~15u) - 4;
  *(DWORD*)(uintptr_t)sp = 0;  // the return address it never uses
  c.Esp = sp;
  c.Ebp = 0;
  c.Eip = (DWORD)(uintptr_t)&redirectedHere;
  ASSERT_TRUE(SetThreadContext(h, &c));
}

TEST(Suspend, SetThreadContextRedirects) {
  for (bool createdSuspended : {false, true}) {
    gRedirected = 0;
    Spin s;
    HANDLE h = CreateThread(NULL, 0, zqSpin, &s, createdSuspended ? CREATE_SUSPENDED : 0, NULL);
    ASSERT_NE(h, (HANDLE)NULL);
    if (!createdSuspended) {
      ASSERT_TRUE(advances(s));
      ASSERT_EQ(SuspendThread(h), 0u);
    }
    redirect(h);
    EXPECT_EQ(gRedirected.load(), 0);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0) << createdSuspended;
    EXPECT_EQ(gRedirected.load(), 1);
    EXPECT_EQ(exitCodeOf(h), 42u);
    if (createdSuspended) {
      EXPECT_EQ(s.counter, 0);  // its start routine never ran
    }
    CloseHandle(h);
  }
}

TEST(Suspend, ThreadBlockedInAWait) {
  static HANDLE ev;
  static std::atomic<int> woke;
  ev = CreateEventA(NULL, FALSE, FALSE, NULL);
  woke = 0;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD {
    DWORD r = WaitForSingleObject(ev, INFINITE);
    woke = 1;
    return r;
  }, NULL, 0, NULL);
  Sleep(100);  // let it block
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_TRUE(SetEvent(ev));
  Sleep(200);
  EXPECT_EQ(woke.load(), 0);  // the wait is satisfied, but the thread does not run
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(woke.load(), 1);
  EXPECT_EQ(exitCodeOf(h), WAIT_OBJECT_0);
  CloseHandle(h);
  CloseHandle(ev);
}

TEST(Suspend, ThreadTheLayerDidNotStart) {
  Spin s;
  std::atomic<HANDLE> self{NULL};
  std::atomic<DWORD> result{0};
  std::thread t([&] {
    HANDLE me;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &me, 0, FALSE, DUPLICATE_SAME_ACCESS);
    self = me;
    result = spinKeepingTls(&s);
  });
  while (!self.load()) Sleep(1);
  HANDLE h = self.load();
  ASSERT_TRUE(advances(s));
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_TRUE(staysStill(s));
  CONTEXT c;
  c.ContextFlags = CONTEXT_CONTROL;
  EXPECT_TRUE(GetThreadContext(h, &c));
  EXPECT_GE(c.Eip, (DWORD)(uintptr_t)zqSpinLoop);
  EXPECT_LT(c.Eip, (DWORD)(uintptr_t)zqSpinEnd);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_TRUE(advances(s));
  s.stop = 1;
  t.join();
  EXPECT_EQ(result.load(), 0u);
  EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);  // its record ended with it
  CloseHandle(h);
}

TEST(Suspend, ThreadSuspendsItself) {
  static std::atomic<int> stage;
  stage = 0;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD {
    stage = 1;
    DWORD prev = SuspendThread(GetCurrentThread());
    stage = 2;
    return prev;
  }, NULL, 0, NULL);
  while (stage.load() == 0) Sleep(1);
  Sleep(100);
  EXPECT_EQ(stage.load(), 1);
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(stage.load(), 2);
  EXPECT_EQ(exitCodeOf(h), 0u);
  CloseHandle(h);
}

TEST(Context, OwnThread) {
  CONTEXT c;
  memset(&c, 0, sizeof c);
  c.ContextFlags = CONTEXT_FULL;
  ASSERT_TRUE(GetThreadContext(GetCurrentThread(), &c));
  int local;
  EXPECT_LT(c.Esp, (DWORD)(uintptr_t)&local + 4096);
  EXPECT_GT(c.Esp, (DWORD)(uintptr_t)&local - 65536);
  EXPECT_NE(c.Eip, 0u);
}

}  // namespace
