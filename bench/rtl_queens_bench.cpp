// Benchmark of labelling: every solution of N-queens (N = 8..12) in four models, each with the
// diagonal disequalities posted pairwise: on an array of I variables (aalldifferent,
// Zqpred_aforce_h), and on plain I variables labelled one after the other by a routine that
// calls Zqpred_hforce for each, their columns kept apart by halldifferent ("I") or by pairwise
// `<>` ("I<>").  The plain variables' cells lie in an array, the variable labelled first at its
// end, the oldest; "Iq" is "I" with the cells in the order of a compiled query's frame, where
// the variable labelled first is the youngest (the same search, the same counts, its records
// hung the other way round).  Prints solutions, choice points, backtracks, the time and the time
// per backtrack.  Not a test.
//
//   rtl_queens_bench [lowN [highN [model]]]      model: array, I, I<> or Iq (default: all four)
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "choice.h"
#include "compound.h"
#include "dispatch.h"
#include "heap.h"
#include "ifamily.h"
#include "runner.h"
#include "skeleton.h"

namespace {

inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

// A routine built by the skeleton at run time: the call of rtlNondetEnter and its descriptor.
void* makeRoutine(BYTE* at, RtlStepFn step, DWORD argBytes, DWORD stateBytes) {
  at[0] = 0xE8;
  DWORD rel = A((const void*)&rtlNondetEnter) - (A(at) + 5);
  memcpy(at + 1, &rel, 4);
  DWORD desc[3] = {A((const void*)step) - (A(at) + 5), argBytes, stateBytes};
  memcpy(at + 5, desc, 12);
  return at;
}

int n = 8;
bool onArray = true;
bool pairwise = false;  // plain variables: columns by pairwise hnel instead of halldifferent
bool frameOrder = false;  // plain variables: the cell of variable i at q[n - 1 - i]
DWORD arrayCell;
DWORD q[16];
DWORD* qs[16];
RtlTypeDescI elem = {{RtlKindI, 0, 0, 0}, 0, 0, nullptr};
RtlTypeDescArray arrayType = {{RtlKindArray, 0, 0, 0}, 0, &rtlTypeIndex, &elem};

struct State {
  int next;
  RtlStepCall call;
};

DWORD* cellOf(int i) {
  if (onArray) return &rtlArrayRecordCells((RtlConstraintRecord*)(ULONG_PTR)arrayCell)[i];
  return frameOrder ? &q[n - 1 - i] : &q[i];
}

int queensStep(RtlStep* s, void* state) {
  State* st = (State*)state;
  if (s->alt == -1) {
    if (onArray) {
      tinitl(&arrayType, &arrayCell);
      aalldifferent(&arrayCell);
    } else {
      for (int i = 0; i < n; i++) q[i] = 0;
      for (int i = 0; i < n; i++) {
        qs[i] = cellOf(i);
        hinitl(&elem, qs[i]);
      }
      if (pairwise) {
        for (int i = 0; i < n; i++)
          for (int j = i + 1; j < n; j++) hnel(qs[i], qs[j], 0);
      } else {
        halldifferent(n, qs);
      }
    }
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++) {
        hnel(cellOf(i), cellOf(j), i - j);
        hnel(cellOf(i), cellOf(j), j - i);
      }
    if (onArray) {
      st->call = RtlStepCall{(const void*)&Zqpred_aforce_h, 1, {A(&arrayCell)}};
      return rtlStepSetCall(s, &st->call);
    }
  } else if (onArray) {
    return RTL_STEP_SUCCEED;
  } else {
    htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  }
  if (st->next == n) return RTL_STEP_SUCCEED;
  // The plain variables in the order the array family takes them: the last first.
  st->call = RtlStepCall{(const void*)&Zqpred_hforce, 1, {A(qs[n - 1 - st->next])}};
  return rtlStepSetCall(s, &st->call);
}

unsigned long long solutions = 0;
int count(void*, DWORD) {
  ++solutions;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int lo = argc > 1 ? atoi(argv[1]) : 8, hi = argc > 2 ? atoi(argv[2]) : 12;
  const char* only = argc > 3 ? argv[3] : nullptr;
  static const char* const names[4] = {"array", "I", "I<>", "Iq"};
  if (!rtlHeapInit(4096)) return 1;
  InitFlags = RTL_INIT_SOLVER;
  BYTE* code = (BYTE*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  void* routine = makeRoutine(code, &queensStep, 0, sizeof(State));
  std::printf("%3s %-6s %10s %12s %12s %9s %14s %14s %14s\n", "N", "model", "solutions", "choicepts", "backtracks",
              "seconds", "choicepts/s", "backtracks/s", "us/backtrack");
  for (n = lo; n <= hi && n <= 16; n++) {
    for (int model = 0; model < 4; model++) {
      if (only && std::strcmp(only, names[model]) != 0) continue;
      onArray = model == 0;
      pairwise = model == 2;
      frameOrder = model == 3;
      elem.high = n - 1;
      arrayType.length = n;
      rtlChoiceReset();
      solutions = 0;
      RtlSearch s{routine, 0, nullptr, 0, &count, nullptr};
      auto t0 = std::chrono::steady_clock::now();
      rtlRunSearch(&s);
      double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%3d %-6s %10llu %12llu %12llu %9.3f %14.0f %14.0f %14.2f\n", n, names[model], solutions,
                  rtlChoicePointCount, rtlBacktrackCount, sec, rtlChoicePointCount / sec, rtlBacktrackCount / sec,
                  rtlBacktrackCount ? 1e6 * sec / rtlBacktrackCount : 0.0);
    }
  }
  return 0;
}
