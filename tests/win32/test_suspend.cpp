// Suspending and resuming threads many times in quick succession: whatever the thread is doing
// (a loop without calls, short waits, zero-time polls of the layer's objects, yields), each
// SuspendThread must stop it in its own code on its own stack, with its registers as they are
// there, and the next cycle must be able to follow at once.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Target {
  volatile LONG counter = 0;  // offsets 0 and 4: the loop below relies on them
  volatile LONG stop = 0;
  volatile uintptr_t stackTop = 0;  // an address near the top of the thread's stack
  HANDLE ev[2] = {NULL, NULL};
};

// Known values in every register the loop does not need, and the direction flag set.
constexpr DWORD kEbx = 0x11111111, kEcx = 0x22222222, kEdx = 0x33333333;
constexpr DWORD kEsi = 0x44444444, kEdi = 0x55555555, kEbp = 0x66666666;
constexpr DWORD kDirectionFlag = 0x400;

// DWORD WINAPI suspRegsSpin(Target*): loads the known values, counts in counter until stop is
// set (eax holds the Target), and returns 0 when every register and the direction flag came
// through unchanged, kDirectionFlag when the flag was lost, 1 when a register changed.
extern "C" DWORD WINAPI suspRegsSpin(void* target);
extern "C" char suspRegsLoop[], suspRegsLoopEnd[];
asm(R"(
        .pushsection .text
        .globl  suspRegsSpin, suspRegsLoop, suspRegsLoopEnd
        .type   suspRegsSpin, @function
suspRegsSpin:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movl    20(%esp), %eax
        movl    $0x11111111, %ebx
        movl    $0x22222222, %ecx
        movl    $0x33333333, %edx
        movl    $0x44444444, %esi
        movl    $0x55555555, %edi
        movl    $0x66666666, %ebp
        std
suspRegsLoop:
        incl    (%eax)
        cmpl    $0, 4(%eax)
        je      suspRegsLoop
suspRegsLoopEnd:
        pushfl
        popl    %eax
        cld
        andl    $0x400, %eax
        xorl    $0x400, %eax
        jnz     2f
        cmpl    $0x11111111, %ebx
        jne     1f
        cmpl    $0x22222222, %ecx
        jne     1f
        cmpl    $0x33333333, %edx
        jne     1f
        cmpl    $0x44444444, %esi
        jne     1f
        cmpl    $0x55555555, %edi
        jne     1f
        cmpl    $0x66666666, %ebp
        je      2f
1:      movl    $1, %eax
2:      popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        ret     $4
        .size   suspRegsSpin, .-suspRegsSpin
        .popsection
)");

void markStack(Target* t) {
  volatile int here = 0;
  t->stackTop = reinterpret_cast<uintptr_t>(&here);
}

DWORD WINAPI spinWithKnownRegisters(void* p) {
  Target* t = static_cast<Target*>(p);
  markStack(t);
  return suspRegsSpin(t);
}

DWORD WINAPI loopOnShortWaits(void* p) {
  Target* t = static_cast<Target*>(p);
  markStack(t);
  while (!t->stop) {
    WaitForSingleObject(t->ev[0], 1);
    t->counter = t->counter + 1;
  }
  return 0;
}

// Every call here takes and lets go of the layer's locks; with a rival doing the same, many
// suspensions arrive while the thread holds one or waits for one, and are put off until it lets go.
DWORD WINAPI loopOnPollsAndSets(void* p) {
  Target* t = static_cast<Target*>(p);
  markStack(t);
  while (!t->stop) {
    WaitForMultipleObjects(2, t->ev, FALSE, 0);
    SetEvent(t->ev[1]);
    ResetEvent(t->ev[1]);
    t->counter = t->counter + 1;
  }
  return 0;
}

DWORD WINAPI loopOnYields(void* p) {
  Target* t = static_cast<Target*>(p);
  markStack(t);
  while (!t->stop) {
    SwitchToThread();
    t->counter = t->counter + 1;
  }
  return 0;
}

bool runs(const Target& t) {
  LONG start = t.counter;
  for (int i = 0; i < 5000; i++) {
    if (t.counter != start) return true;
    Sleep(1);
  }
  return false;
}

// The checks on a stopped thread's registers: on its own stack (the default 1 MB reservation
// below stackTop) and, for the spinner, in its loop with its values.
void expectOwnState(const Target& t, const CONTEXT& c, bool spinner, int round) {
  uintptr_t top = t.stackTop;
  EXPECT_LE(c.Esp, top + 4096) << "round " << round;
  EXPECT_GT(c.Esp, top - 1024 * 1024) << "round " << round;
  if (!spinner) return;
  EXPECT_GE(c.Eip, (DWORD)(uintptr_t)suspRegsLoop) << "round " << round;
  EXPECT_LT(c.Eip, (DWORD)(uintptr_t)suspRegsLoopEnd) << "round " << round;
  EXPECT_EQ(c.Eax, (DWORD)(uintptr_t)&t) << "round " << round;
  EXPECT_EQ(c.Ebx, kEbx) << "round " << round;
  EXPECT_EQ(c.Ecx, kEcx) << "round " << round;
  EXPECT_EQ(c.Edx, kEdx) << "round " << round;
  EXPECT_EQ(c.Esi, kEsi) << "round " << round;
  EXPECT_EQ(c.Edi, kEdi) << "round " << round;
  EXPECT_EQ(c.Ebp, kEbp) << "round " << round;
  EXPECT_EQ(c.EFlags & kDirectionFlag, kDirectionFlag) << "round " << round;
}

struct Start {
  HANDLE h;
  Target* t;
};

Start startTarget(Target* t, LPTHREAD_START_ROUTINE fn) {
  t->ev[0] = CreateEventA(NULL, TRUE, FALSE, NULL);
  t->ev[1] = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE h = CreateThread(NULL, 0, fn, t, 0, NULL);
  EXPECT_NE(h, (HANDLE)NULL);
  EXPECT_TRUE(runs(*t));
  return {h, t};
}

// Stops the target, waits for it and returns its exit code.
DWORD finish(Start s) {
  s.t->stop = 1;
  EXPECT_EQ(WaitForSingleObject(s.h, 30000), WAIT_OBJECT_0);
  DWORD code = 0xDEADBEEF;
  EXPECT_TRUE(GetExitCodeThread(s.h, &code));
  CloseHandle(s.h);
  CloseHandle(s.t->ev[0]);
  CloseHandle(s.t->ev[1]);
  return code;
}

const struct {
  const char* what;
  LPTHREAD_START_ROUTINE fn;
  bool spinner;
  bool contended;  // another thread polls and sets the same objects meanwhile
} kTargets[] = {
    {"a loop without calls", spinWithKnownRegisters, true, false},
    {"short waits", loopOnShortWaits, false, false},
    {"zero-time polls and sets", loopOnPollsAndSets, false, false},
    {"zero-time polls and sets, contended", loopOnPollsAndSets, false, true},
    {"yields", loopOnYields, false, false},
};

// Polls and sets the target's objects until it is told to stop: the target then often waits for
// a lock of the layer, and a suspension arriving meanwhile is put off.
struct Rival {
  Target rivalState;
  std::thread th;
  explicit Rival(const Target& t, bool on) {
    if (!on) return;
    rivalState.ev[0] = t.ev[0];
    rivalState.ev[1] = t.ev[1];
    th = std::thread([this] { loopOnPollsAndSets(&rivalState); });
  }
  void stop() {
    rivalState.stop = 1;
    if (th.joinable()) th.join();
  }
  ~Rival() { stop(); }
};

TEST(SuspendCycles, BackToBackCyclesStopTheThreadInItsOwnCode) {
  for (const auto& k : kTargets) {
    SCOPED_TRACE(k.what);
    Target t;
    Start s = startTarget(&t, k.fn);
    ASSERT_NE(s.h, (HANDLE)NULL);
    Rival rival(t, k.contended);
    HANDLE mine = CreateEventA(NULL, FALSE, FALSE, NULL);
    for (int round = 0; round < 300 && !HasFailure(); round++) {
      ASSERT_EQ(SuspendThread(s.h), 0u) << "round " << round;
      CONTEXT c;
      memset(&c, 0, sizeof c);
      c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
      EXPECT_TRUE(GetThreadContext(s.h, &c));
      expectOwnState(t, c, k.spinner, round);
      // It holds none of the layer's locks while stopped: objects stay usable.
      EXPECT_TRUE(SetEvent(mine));
      EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
      ASSERT_EQ(ResumeThread(s.h), 1u) << "round " << round;
    }
    EXPECT_TRUE(runs(t));
    CloseHandle(mine);
    rival.stop();
    EXPECT_EQ(finish(s), 0u);  // the spinner's registers all came through
  }
}

TEST(SuspendCycles, SeveralSuspendersOfOneThread) {
  for (const auto& k : kTargets) {
    SCOPED_TRACE(k.what);
    Target t;
    Start s = startTarget(&t, k.fn);
    ASSERT_NE(s.h, (HANDLE)NULL);
    Rival rival(t, k.contended);
    constexpr int kSuspenders = 3;
    std::vector<std::thread> suspenders;
    for (int i = 0; i < kSuspenders; i++)
      suspenders.emplace_back([&] {
        for (int round = 0; round < 100; round++) {
          DWORD prev = SuspendThread(s.h);
          EXPECT_LT(prev, (DWORD)kSuspenders) << "round " << round;
          CONTEXT c;
          memset(&c, 0, sizeof c);
          c.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
          EXPECT_TRUE(GetThreadContext(s.h, &c));
          expectOwnState(t, c, k.spinner, round);
          DWORD before = ResumeThread(s.h);
          EXPECT_GE(before, 1u) << "round " << round;
          EXPECT_LE(before, (DWORD)kSuspenders) << "round " << round;
        }
      });
    for (auto& th : suspenders) th.join();
    EXPECT_TRUE(runs(t));  // every suspension was undone
    rival.stop();
    EXPECT_EQ(finish(s), 0u);
  }
}

// What SetThreadContext changes in a stopped spinner is what it finds when it runs on.
TEST(SuspendCycles, ChangedRegistersReachTheThread) {
  const struct {
    const char* what;
    DWORD groups;
    void (*change)(CONTEXT*);
    DWORD exitCode;
  } cases[] = {
      {"nothing changed", CONTEXT_INTEGER, [](CONTEXT*) {}, 0},
      {"an integer register", CONTEXT_INTEGER, [](CONTEXT* c) { c->Edx = 0x77777777; }, 1},
      {"the direction flag", CONTEXT_CONTROL, [](CONTEXT* c) { c->EFlags &= ~kDirectionFlag; }, kDirectionFlag},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Target t;
    Start s = startTarget(&t, spinWithKnownRegisters);
    ASSERT_NE(s.h, (HANDLE)NULL);
    // Quick cycles first, so that the change may meet the thread on its way out of a suspension.
    for (int round = 0; round < 20; round++) {
      ASSERT_EQ(SuspendThread(s.h), 0u);
      ASSERT_EQ(ResumeThread(s.h), 1u);
    }
    ASSERT_EQ(SuspendThread(s.h), 0u);
    CONTEXT c;
    memset(&c, 0, sizeof c);
    c.ContextFlags = k.groups;
    ASSERT_TRUE(GetThreadContext(s.h, &c));
    k.change(&c);
    ASSERT_TRUE(SetThreadContext(s.h, &c));
    ASSERT_EQ(ResumeThread(s.h), 1u);
    EXPECT_TRUE(runs(t));
    // The change stays through later suspensions.
    ASSERT_EQ(SuspendThread(s.h), 0u);
    CONTEXT again;
    memset(&again, 0, sizeof again);
    again.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    ASSERT_TRUE(GetThreadContext(s.h, &again));
    EXPECT_EQ(again.Edx, c.ContextFlags == CONTEXT_INTEGER ? c.Edx : kEdx);
    EXPECT_GE(again.Eip, (DWORD)(uintptr_t)suspRegsLoop);
    EXPECT_LT(again.Eip, (DWORD)(uintptr_t)suspRegsLoopEnd);
    ASSERT_EQ(ResumeThread(s.h), 1u);
    EXPECT_EQ(finish(s), k.exitCode);
  }
}

}  // namespace

namespace {

DWORD WINAPI endAtOnce(LPVOID) { return 7; }

struct Peer {
  HANDLE h, go;
  int use;
};

// Suspends h and reads its registers (or only reads them) until it has ended.
DWORD WINAPI pokeUntilEnded(LPVOID v) {
  Peer* q = static_cast<Peer*>(v);
  SetEvent(q->go);
  while (WaitForSingleObject(q->h, 0) == WAIT_TIMEOUT) {
    CONTEXT c;
    memset(&c, 0, sizeof c);
    c.ContextFlags = CONTEXT_CONTROL;
    if (q->use) {
      GetThreadContext(q->h, &c);
    } else if (SuspendThread(q->h) != (DWORD)-1) {
      GetThreadContext(q->h, &c);
      ResumeThread(q->h);
    }
  }
  return 0;
}

}  // namespace

// Threads that end while another thread suspends them or reads their registers over and over:
// the ending thread takes its own record's lock with its stops put off, and a suspender that
// waited for the stop while holding that lock waited for good.  Each call may find the thread
// ended (and fail); none may hang, and every thread ends with its own code.
TEST(SuspendCycles, ThreadsEndingUnderSuspendersAndRegisterReads) {
  for (int use = 0; use < 2; use++) {
    SCOPED_TRACE(use ? "GetThreadContext alone" : "SuspendThread, GetThreadContext, ResumeThread");
    for (int round = 0; round < 150; round++) {
      HANDLE h = CreateThread(NULL, 0, endAtOnce, NULL, CREATE_SUSPENDED, NULL);
      ASSERT_NE(h, (HANDLE)NULL);
      HANDLE go = CreateEventA(NULL, TRUE, FALSE, NULL);
      Peer peer{h, go, use};
      HANDLE p = CreateThread(NULL, 0, pokeUntilEnded, &peer, 0, NULL);
      ASSERT_NE(p, (HANDLE)NULL);
      ASSERT_EQ(WaitForSingleObject(go, 30000), WAIT_OBJECT_0);
      ResumeThread(h);
      ASSERT_EQ(WaitForSingleObject(p, 60000), WAIT_OBJECT_0) << "round " << round << ": the peer hangs";
      DWORD code = 0;
      EXPECT_TRUE(GetExitCodeThread(h, &code));
      EXPECT_EQ(code, 7u) << "round " << round;
      CloseHandle(p);
      CloseHandle(go);
      CloseHandle(h);
    }
  }
}
