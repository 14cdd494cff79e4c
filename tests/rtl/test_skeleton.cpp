// The skeleton of nondeterministic run-time routines: C++ steps, resumption with only EBP,
// state that survives backtracking unless trailed, and failing from inside a step.
#include "rtl_test_code.h"

using namespace rtltest;

namespace {

// member(x, lo, hi): x takes lo, lo+1, ..., hi (trailed), one solution each.
int memberStep(RtlStep* s, void* state) {
  DWORD* args = rtlStepArgs(s);
  DWORD* x = (DWORD*)(ULONG_PTR)args[0];
  int lo = (int)args[1], hi = (int)args[2];
  int* calls = (int*)state;
  ++*calls;  // not trailed: counts every call of the step across backtracking
  if (s->alt < 0) {
    if (lo > hi) return RTL_STEP_FAIL;
    s->choices = hi - lo;
    return RTL_STEP_CHOICE;
  }
  htrailio(x, (DWORD)(hi - s->alt));
  s->result = (DWORD)*calls;
  return RTL_STEP_SUCCEED;
}

class SkeletonTest : public RtlTest {
 protected:
  Code code;
  Seen seen;
};

TEST_F(SkeletonTest, MemberEnumeratesAndUndoes) {
  void* member = code.nondet(&memberStep, 12, 4);
  struct Case {
    int lo, hi;
  } cases[] = {{1, 3}, {4, 4}, {3, 2}};
  static DWORD x;
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.lo << ".." << t.hi);
    x = 77;
    seen.rows.clear();
    seen.watch = {&x};
    DWORD top = MNEXT;
    EXPECT_EQ(search(member, {(DWORD)(ULONG_PTR)&x, (DWORD)t.lo, (DWORD)t.hi}, seen), 0);
    int n = t.hi >= t.lo ? t.hi - t.lo + 1 : 0;
    ASSERT_EQ((int)seen.rows.size(), n);
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(seen.rows[i][3], (DWORD)(t.lo + i));
      EXPECT_EQ(seen.rows[i][0], (DWORD)(i + 2));  // the untrailed call counter kept counting
    }
    EXPECT_EQ(x, 77u);
    EXPECT_EQ(MNEXT, top);
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  }
}

// Two members in a conjunction, as a generated pred would call them: pair(x, y) calls
// member(x, 1, 2) then member(y, 1, 3) through a generated-code-shaped body.
TEST_F(SkeletonTest, NestedNondeterministicCallsFromGeneratedCode) {
  static DWORD memberSlot;
  memberSlot = (DWORD)(ULONG_PTR)code.nondet(&memberStep, 12, 4);
  static DWORD x, y;
  x = y = 0;
  void* pair = code.here();
  // push ebp; sub esp, 0 (none); mov ebp, esp; member(x,1,2); member(y,1,3); pred return.
  code.b({0x55, 0x8B, 0xEC});
  code.pushImm(2).pushImm(1).pushImm((DWORD)(ULONG_PTR)&x).callSlot(&memberSlot);
  code.pushImm(3).pushImm(1).pushImm((DWORD)(ULONG_PTR)&y).callSlot(&memberSlot);
  // The generated return for 0 frame bytes and 0 parameter bytes.
  code.b({0x3B, 0xE5, 0x73, 0x08, 0x8D, 0x5D, 0x00, 0x8B, 0x2B, 0xFF, 0x63, 0x04, 0x5D, 0xC3});
  seen.watch = {&x, &y};
  EXPECT_EQ(search(pair, {}, seen), 0);
  ASSERT_EQ(seen.rows.size(), 6u);
  const DWORD expect[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(seen.rows[i][3], expect[i][0]);
    EXPECT_EQ(seen.rows[i][4], expect[i][1]);
  }
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 0u);
}

// A step that fails from inside (as a constraint operation does) abandons its C++ frame; the
// failure resumes the routine's own choice point with the next alternative.
TEST_F(SkeletonTest, FailFromInsideAStep) {
  struct Step {
    static int run(RtlStep* s, void*) {
      if (s->alt < 0) {
        s->choices = 2;
        return RTL_STEP_CHOICE;
      }
      if (s->alt == 1) Fail();
      s->result = 10 + s->alt;
      return RTL_STEP_SUCCEED;
    }
  };
  void* r = code.nondet(&Step::run, 0, 0);
  EXPECT_EQ(search(r, {}, seen), 0);
  ASSERT_EQ(seen.rows.size(), 2u);
  EXPECT_EQ(seen.rows[0][0], 12u);
  EXPECT_EQ(seen.rows[1][0], 10u);
}

// Deterministic success pops the arguments (an ordinary stdcall return) and leaves no choice
// point; a result of 0 with failOnZero backtracks.
TEST_F(SkeletonTest, DeterministicResultAndFailOnZero) {
  struct Step {
    static int run(RtlStep* s, void*) {
      s->result = rtlStepArgs(s)[0];
      return RTL_STEP_SUCCEED;
    }
  };
  void* r = code.nondet(&Step::run, 4, 0);
  EXPECT_EQ(search(r, {5}, seen, 1), 0);
  ASSERT_EQ(seen.rows.size(), 1u);
  EXPECT_EQ(seen.rows[0][0], 5u);
  seen.rows.clear();
  EXPECT_EQ(search(r, {0}, seen, 1), 0);
  EXPECT_EQ(seen.rows.size(), 0u);
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
}

// rtlLeaveRoutine from a routine with a standard frame: with no choice point of its own it
// returns and the routine's epilogue runs; with one it returns to the routine's caller at once.
TEST_F(SkeletonTest, LeaveRoutine) {
  static DWORD leaveSlot, resultSlot;
  leaveSlot = (DWORD)(ULONG_PTR)&rtlLeaveRoutine;
  resultSlot = (DWORD)(ULONG_PTR)&rtlLeaveRoutineResult;
  static int k;
  for (bool withResult : {true, false}) {
    for (int n : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " withResult=" << withResult);
      Code c;
      void* r = c.here();
      // push ebp; mov ebp, esp; Setchoice(n, &k); eax := 40 + k; rtlLeaveRoutine(Result);
      // the ordinary epilogue: mov esp, ebp; pop ebp; ret 4.
      c.b({0x55, 0x8B, 0xEC});
      c.pushImm((DWORD)(ULONG_PTR)&k).b({0x6A, (BYTE)n}).callSlot(&slots().setchoice);
      c.b({0xA1}).d((DWORD)(ULONG_PTR)&k).b({0x83, 0xC0, 0x28});
      if (withResult) c.b({0x50}).callSlot(&resultSlot);
      else c.callSlot(&leaveSlot);
      c.b({0x8B, 0xE5, 0x5D, 0xC2, 0x04, 0x00});
      seen.rows.clear();
      EXPECT_EQ(search(r, {0}, seen), 0);
      ASSERT_EQ(seen.rows.size(), (size_t)n + 1);
      for (int i = 0; i <= n; i++) EXPECT_EQ(seen.rows[i][0], (DWORD)(40 + n - i));
      EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
    }
  }
}

}  // namespace
