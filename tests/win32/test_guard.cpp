// ZqGuardedCall (include/zqguard.h): normal returns, exceptions caught with their record, the
// filter's three answers, nesting, exceptions inside filters, stack overflows, many calls in a
// row and on two threads at once.
#include "../../include/zqguard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

DWORD returnsSeven(void*) { return 7; }
volatile DWORD* volatile gUnmapped = (volatile DWORD*)(uintptr_t)0x10;
DWORD readsNull(void*) { return *gUnmapped; }
DWORD divides(void* p) { return 100 / *(volatile int*)p; }
DWORD raises(void* p) {
  const ULONG_PTR args[2] = {11, 22};
  RaiseException(*(DWORD*)p, 0, 2, args);
  return 5;
}
DWORD raisesNoncontinuable(void* p) {
  RaiseException(0xE0000002, EXCEPTION_NONCONTINUABLE, 0, NULL);
  return 5;
}

struct Calls {
  int n = 0;
  DWORD lastCode = 0;
};

LONG countAndExecute(EXCEPTION_POINTERS* ep, void* ctx) {
  Calls* c = static_cast<Calls*>(ctx);
  c->n++;
  c->lastCode = ep->ExceptionRecord->ExceptionCode;
  return EXCEPTION_EXECUTE_HANDLER;
}

LONG countAndSearch(EXCEPTION_POINTERS* ep, void* ctx) {
  static_cast<Calls*>(ctx)->n++;
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(Guard, NormalReturn) {
  Calls calls;
  DWORD result = 0;
  EXCEPTION_RECORD rec;
  memset(&rec, 0xAB, sizeof rec);
  EXPECT_EQ(ZqGuardedCall(returnsSeven, NULL, countAndExecute, &calls, &result, &rec), 0);
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(calls.n, 0);
  EXPECT_EQ(rec.ExceptionCode, 0xABABABABu);  // untouched
  EXPECT_EQ(ZqGuardedCall(returnsSeven, NULL, countAndExecute, &calls, NULL, NULL), 0);
  EXPECT_EQ(zq_guard_detail::innermost(), (zq_guard_detail::Frame*)NULL);
}

TEST(Guard, ExceptionsCaughtWithTheirRecord) {
  int zero = 0;
  DWORD code = 0xE0000001;
  struct Case {
    const char* name;
    DWORD (*fn)(void*);
    void* arg;
    DWORD code;
    DWORD nparams;
    ULONG_PTR p0, p1;
  } cases[] = {
      {"access violation", readsNull, NULL, EXCEPTION_ACCESS_VIOLATION, 2, 0, 0x10},
      {"divide by zero", divides, &zero, EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, 0},
      {"RaiseException", raises, &code, 0xE0000001, 2, 11, 22},
      {"noncontinuable", raisesNoncontinuable, NULL, 0xE0000002, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Calls calls;
    DWORD result = 99;
    EXCEPTION_RECORD rec;
    memset(&rec, 0, sizeof rec);
    EXPECT_EQ(ZqGuardedCall(c.fn, c.arg, countAndExecute, &calls, &result, &rec), 1) << c.name;
    EXPECT_EQ(result, 99u) << c.name;  // not written
    EXPECT_EQ(calls.n, 1) << c.name;
    EXPECT_EQ(calls.lastCode, c.code) << c.name;
    EXPECT_EQ(rec.ExceptionCode, c.code) << c.name;
    EXPECT_EQ(rec.NumberParameters, c.nparams) << c.name;
    EXPECT_EQ(rec.ExceptionRecord, (EXCEPTION_RECORD*)NULL) << c.name;
    if (c.nparams == 2) {
      EXPECT_EQ(rec.ExceptionInformation[0], c.p0) << c.name;
      EXPECT_EQ(rec.ExceptionInformation[1], c.p1) << c.name;
    }
  }
  // No filter: every exception is caught.
  EXCEPTION_RECORD rec;
  EXPECT_EQ(ZqGuardedCall(readsNull, NULL, NULL, NULL, NULL, &rec), 1);
  EXPECT_EQ(rec.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
}

TEST(Guard, FilterContinuesExecution) {
  DWORD code = 0xE0000003;
  Calls calls;
  DWORD result = 0;
  auto resume = [](EXCEPTION_POINTERS* ep, void* ctx) -> LONG {
    static_cast<Calls*>(ctx)->n++;
    return EXCEPTION_CONTINUE_EXECUTION;
  };
  EXPECT_EQ(ZqGuardedCall(raises, &code, resume, &calls, &result, NULL), 0);
  EXPECT_EQ(calls.n, 1);
  EXPECT_EQ(result, 5u);  // RaiseException returned, raises went on
}

// ---- nesting ---------------------------------------------------------------------------------

struct Nest {
  ZqGuardFilter innerFilter;
  Calls inner;
  int innerResult = -1;
  bool outerFnFinished = false;
};

DWORD outerBody(void* p) {
  Nest* n = static_cast<Nest*>(p);
  n->innerResult = ZqGuardedCall(readsNull, NULL, n->innerFilter, &n->inner, NULL, NULL);
  n->outerFnFinished = true;
  return 3;
}

TEST(Guard, InnerGuardSeesTheExceptionFirst) {
  struct Case {
    ZqGuardFilter inner;
    int innerResult, outerResult, outerCalls;
    bool outerFnFinished;
  } cases[] = {
      {countAndExecute, 1, 0, 0, true},   // caught inside: the outer function goes on
      {countAndSearch, -1, 1, 1, false},  // passed on: the outer guard leaves both
  };
  for (const Case& c : cases) {
    Nest n;
    n.innerFilter = c.inner;
    Calls outer;
    DWORD result = 0;
    EXCEPTION_RECORD rec;
    EXPECT_EQ(ZqGuardedCall(outerBody, &n, countAndExecute, &outer, &result, &rec), c.outerResult);
    EXPECT_EQ(n.inner.n, 1);
    EXPECT_EQ(n.innerResult, c.innerResult);
    EXPECT_EQ(outer.n, c.outerCalls);
    EXPECT_EQ(n.outerFnFinished, c.outerFnFinished);
    if (c.outerResult == 0) {
      EXPECT_EQ(result, 3u);
    } else {
      EXPECT_EQ(rec.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
    }
    EXPECT_EQ(zq_guard_detail::innermost(), (zq_guard_detail::Frame*)NULL);
  }
}

// An exception raised by a filter goes to the guards outside it, not to the filter again.
TEST(Guard, ExceptionInsideAFilterGoesOutward) {
  Nest n;
  n.innerFilter = [](EXCEPTION_POINTERS*, void* ctx) -> LONG {
    static_cast<Calls*>(ctx)->n++;
    RaiseException(0xE00000F1, 0, 0, NULL);
    return EXCEPTION_EXECUTE_HANDLER;  // not reached: the outer guard leaves this filter too
  };
  Calls outer;
  EXCEPTION_RECORD rec;
  EXPECT_EQ(ZqGuardedCall(outerBody, &n, countAndExecute, &outer, NULL, &rec), 1);
  EXPECT_EQ(n.inner.n, 1);
  EXPECT_EQ(outer.n, 1);
  EXPECT_EQ(outer.lastCode, 0xE00000F1u);
  EXPECT_EQ(rec.ExceptionCode, 0xE00000F1u);
  EXPECT_FALSE(n.outerFnFinished);
  EXPECT_EQ(zq_guard_detail::innermost(), (zq_guard_detail::Frame*)NULL);
}

// A filter may itself run code under a guard.
TEST(Guard, GuardInsideAFilter) {
  static int innerCaught;
  innerCaught = -1;
  auto filter = [](EXCEPTION_POINTERS*, void*) -> LONG {
    innerCaught = ZqGuardedCall(readsNull, NULL, NULL, NULL, NULL, NULL);
    return EXCEPTION_EXECUTE_HANDLER;
  };
  EXPECT_EQ(ZqGuardedCall(readsNull, NULL, filter, NULL, NULL, NULL), 1);
  EXPECT_EQ(innerCaught, 1);
}

TEST(Guard, InformationalExceptionsPassBy) {
  static int continued;
  continued = 0;
  PVOID h = AddVectoredExceptionHandler(0, [](EXCEPTION_POINTERS* ep) WINAPI -> LONG {
    if (ep->ExceptionRecord->ExceptionCode != 0x40010006) return EXCEPTION_CONTINUE_SEARCH;
    continued++;
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  DWORD code = 0x40010006;  // what OutputDebugString raises on Windows
  Calls calls;
  DWORD result = 0;
  EXPECT_EQ(ZqGuardedCall(raises, &code, countAndExecute, &calls, &result, NULL), 0);
  EXPECT_EQ(calls.n, 0);
  EXPECT_EQ(continued, 1);
  EXPECT_EQ(result, 5u);
  RemoveVectoredExceptionHandler(h);
}

// Generated code may wreck its stack pointer before it faults: the exception is still
// dispatched (on the thread's emergency stack) and the guard left as usual.
extern "C" DWORD zqWildStack(void*);
asm(R"(
        .text
        .globl  zqWildStack
        .type   zqWildStack, @function
zqWildStack:
        movl    $0x1000, %esp
        pushl   %eax
        ud2
)");

TEST(Guard, FaultWithAWildStackPointer) {
  EXCEPTION_RECORD rec;
  EXPECT_EQ(ZqGuardedCall(zqWildStack, NULL, NULL, NULL, NULL, &rec), 1);
  EXPECT_EQ(rec.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(rec.ExceptionInformation[0], 1u);  // the push wrote
  EXPECT_EQ(rec.ExceptionInformation[1], 0xFFCu);
}

// ---- many calls, two threads ------------------------------------------------------------------

DWORD stackPointer() {
  DWORD sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

TEST(Guard, TenThousandCallsLeaveNothingBehind) {
  int zero = 0;
  DWORD code = 0xE0000004;
  DWORD before = stackPointer();
  int caught = 0;
  for (int i = 0; i < 10000; i++) {
    switch (i % 4) {
      case 0: caught += ZqGuardedCall(readsNull, NULL, NULL, NULL, NULL, NULL); break;
      case 1: caught += ZqGuardedCall(raises, &code, NULL, NULL, NULL, NULL); break;
      case 2: caught += ZqGuardedCall(divides, &zero, NULL, NULL, NULL, NULL); break;
      default: caught += ZqGuardedCall(returnsSeven, NULL, NULL, NULL, NULL, NULL); break;
    }
  }
  EXPECT_EQ(stackPointer(), before);
  EXPECT_EQ(caught, 7500);
  EXPECT_EQ(zq_guard_detail::innermost(), (zq_guard_detail::Frame*)NULL);
}

TEST(Guard, TwoThreadsAtOnce) {
  struct Work {
    Calls calls;
    int caught = 0;
    DWORD code;
  } work[2];
  work[0].code = 0xE0000010;
  work[1].code = 0xE0000020;
  auto body = [](void* p) WINAPI -> DWORD {
    Work* w = static_cast<Work*>(p);
    for (int i = 0; i < 1000; i++) {
      EXCEPTION_RECORD rec;
      rec.ExceptionCode = 0;
      DWORD (*fn)(void*) = i % 2 ? readsNull : raises;
      w->caught += ZqGuardedCall(fn, &w->code, countAndExecute, &w->calls, NULL, &rec);
      DWORD want = i % 2 ? EXCEPTION_ACCESS_VIOLATION : w->code;
      if (rec.ExceptionCode != want) return 1;
    }
    return 0;
  };
  HANDLE t[2];
  for (int i = 0; i < 2; i++) t[i] = CreateThread(NULL, 0, body, &work[i], 0, NULL);
  ASSERT_EQ(WaitForMultipleObjects(2, t, TRUE, 120000), WAIT_OBJECT_0);
  for (int i = 0; i < 2; i++) {
    DWORD code = 99;
    GetExitCodeThread(t[i], &code);
    EXPECT_EQ(code, 0u) << i;
    EXPECT_EQ(work[i].caught, 1000) << i;
    EXPECT_EQ(work[i].calls.n, 1000) << i;
    CloseHandle(t[i]);
  }
}

// ---- stack overflow -----------------------------------------------------------------------------

// Recurses in 1 KB frames until the stack runs out; the deepest frame seen is kept.
volatile uintptr_t gDeepest;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) DWORD recurse(DWORD n) {
  volatile char frame[1000];
  frame[0] = (char)n;
  gDeepest = (uintptr_t)frame;
  DWORD r = recurse(n + 1);
  asm volatile("" ::: "memory");
  return r + frame[0];
}
#pragma GCC diagnostic pop

// Overflows twice; returns the stack it used (from here to the deepest frame), 0 on failure.
SIZE_T overflowTwice() {
  volatile char here = 0;
  SIZE_T used = 0;
  for (int i = 0; i < 2; i++) {
    EXCEPTION_RECORD rec;
    Calls calls;
    if (ZqGuardedCall([](void*) -> DWORD { return recurse(0); }, NULL, countAndExecute, &calls, NULL, &rec) != 1)
      return 0;
    if (rec.ExceptionCode != EXCEPTION_STACK_OVERFLOW || calls.n != 1) return 0;
    if (rec.NumberParameters != 2 || rec.ExceptionInformation[1] >= gDeepest) return 0;  // below the deepest frame
    used = (uintptr_t)&here - gDeepest;
  }
  return used;
}

TEST(GuardStackOverflow, OnTheMainThread) {
  EXPECT_GT(overflowTwice(), (SIZE_T)(1 << 20));
  EXPECT_EQ(ZqGuardedCall(returnsSeven, NULL, NULL, NULL, NULL, NULL), 0);  // and goes on as before
}

// A thread overflows where its stack ends: the size CreateThread was given is the size it got.
TEST(GuardStackOverflow, OnThreadsOfGivenSizes) {
  for (SIZE_T size : {(SIZE_T)256 << 10, (SIZE_T)16 << 20}) {
    static SIZE_T used;
    used = 0;
    HANDLE t = CreateThread(NULL, size, [](void*) WINAPI -> DWORD {
      used = overflowTwice();
      return 0;
    }, NULL, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    ASSERT_EQ(WaitForSingleObject(t, 120000), WAIT_OBJECT_0);
    CloseHandle(t);
    EXPECT_GT(used, size - size / 8) << size;
    EXPECT_LE(used, size) << size;
  }
}

}  // namespace
