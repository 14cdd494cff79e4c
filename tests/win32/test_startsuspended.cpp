// Threads started suspended, resumed, and suspended and resumed again, and threads that end at
// once.  The program is also run under the sampling profiler (tools/zqprof.py, a thousand
// signals a second) through qemu-i386: there every thread must keep its own thread-local state
// across the signals while new threads start (its thread id stays its own) and its registers
// and flags, and every suspension must end when the thread is resumed.  The work runs on a thread of its own, waited
// for with a generous time-out, so that a thread left stopped fails the test instead of hanging
// it.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct Spinner {
  volatile LONG count = 0;  // offsets 0 and 4: keptSpin relies on them
  volatile LONG stop = 0;
};
static_assert(offsetof(Spinner, count) == 0 && offsetof(Spinner, stop) == 4, "keptSpin's offsets");

DWORD WINAPI spin(void* arg) {
  Spinner* s = static_cast<Spinner*>(arg);
  DWORD self = GetCurrentThreadId();
  while (!s->stop) {
    InterlockedIncrement(&s->count);
    if (GetCurrentThreadId() != self) return 1;  // another thread's TLS
  }
  return 7;
}

// DWORD WINAPI keptSpin(Spinner*): known values in every register the loop does not need and
// the direction flag set while it counts in count until stop is set (eax holds the Spinner);
// 7 when all of them came through every signal unchanged, 1 when not.
extern "C" DWORD WINAPI keptSpin(void* spinner);
asm(R"(
        .pushsection .text
        .globl  keptSpin
        .type   keptSpin, @function
keptSpin:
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
1:      lock incl (%eax)
        cmpl    $0, 4(%eax)
        je      1b
        pushfl
        popl    %eax
        cld
        testl   $0x400, %eax
        jz      2f
        cmpl    $0x11111111, %ebx
        jne     2f
        cmpl    $0x22222222, %ecx
        jne     2f
        cmpl    $0x33333333, %edx
        jne     2f
        cmpl    $0x44444444, %esi
        jne     2f
        cmpl    $0x55555555, %edi
        jne     2f
        cmpl    $0x66666666, %ebp
        jne     2f
        movl    $7, %eax
        jmp     3f
2:      movl    $1, %eax
3:      popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        ret     $4
        .size   keptSpin, .-keptSpin
        .popsection
)");

DWORD WINAPI quick(void* arg) {
  InterlockedIncrement(static_cast<volatile LONG*>(arg));
  return 5;
}

struct Outcome {
  int failed = 0;  // what went wrong first; 0: nothing
  HANDLE done = NULL;
};

// Suspended starts, suspend/resume cycles of a running thread, and threads that end at once.
DWORD WINAPI work(void* arg) {
  Outcome* o = static_cast<Outcome*>(arg);
  const DWORD self = GetCurrentThreadId();
  for (int round = 0; round < 40 && !o->failed; round++) {
    Spinner s;
    // Every other round the spinner keeps known registers and the direction flag set.
    HANDLE h = CreateThread(NULL, 0, round % 2 ? keptSpin : spin, &s, CREATE_SUSPENDED, NULL);
    if (!h) {
      o->failed = 1;
      break;
    }
    if (ResumeThread(h) != 1) o->failed = 2;
    for (int i = 0; i < 25 && !o->failed; i++) {
      if (SuspendThread(h) != 0) o->failed = 3;
      LONG seen = s.count;
      if (s.count != seen) o->failed = 4;  // it runs while suspended
      if (ResumeThread(h) != 1) o->failed = 5;
    }
    s.stop = 1;
    if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) o->failed = 6;
    DWORD code = 0;
    if (!o->failed && (!GetExitCodeThread(h, &code) || code != 7)) o->failed = 10;  // its TLS or registers changed
    CloseHandle(h);

    volatile LONG ran = 0;
    HANDLE q[4];
    for (HANDLE& x : q) x = CreateThread(NULL, 0, quick, (void*)&ran, CREATE_SUSPENDED, NULL);
    for (HANDLE x : q)
      if (!x || ResumeThread(x) != 1) o->failed = 7;
    for (HANDLE x : q) {
      if (x && WaitForSingleObject(x, INFINITE) != WAIT_OBJECT_0) o->failed = 8;
      if (x) CloseHandle(x);
    }
    if (!o->failed && ran != 4) o->failed = 9;
    if (!o->failed && GetCurrentThreadId() != self) o->failed = 11;  // another thread's TLS
  }
  SetEvent(o->done);
  return 0;
}

TEST(SuspendedStarts, StartsCyclesAndQuickThreadsEnd) {
  Outcome o;
  o.done = CreateEventW(NULL, TRUE, FALSE, NULL);
  ASSERT_TRUE(o.done != NULL);
  HANDLE w = CreateThread(NULL, 0, work, &o, 0, NULL);
  ASSERT_TRUE(w != NULL);
  ASSERT_EQ(WaitForSingleObject(o.done, 120000), WAIT_OBJECT_0) << "a thread stayed stopped";
  EXPECT_EQ(o.failed, 0);
  EXPECT_EQ(WaitForSingleObject(w, INFINITE), WAIT_OBJECT_0);
  CloseHandle(w);
  CloseHandle(o.done);
}

}  // namespace
