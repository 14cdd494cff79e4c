// Benchmark of the linear families: every solution of SEND+MORE=MONEY and of the magic squares of
// order 3 and 4, once over L32 variables and once over L variables, labelled one variable after
// the other (oldest first) in solver mode.  Prints solutions, choice points, backtracks and the
// time.  The I family cannot state these problems (its constraints are differences of two
// variables; each problem needs sums of three or more), so it has no column here.  Not a test.
//
//   rtl_linear_bench [maxOrder [limit]]   (3 by default; 4 adds the order-4 square; limit stops
//                                          each search after that many solutions: a fixed piece
//                                          of work for an instruction-counting profiler)
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "bigint.h"
#include "choice.h"
#include "heap.h"
#include "lfamily.h"
#include "runner.h"
#include "skeleton.h"

namespace {

inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

void* makeRoutine(BYTE* at, RtlStepFn step, DWORD argBytes, DWORD stateBytes) {
  at[0] = 0xE8;
  DWORD rel = A((const void*)&rtlNondetEnter) - (A(at) + 5);
  memcpy(at + 1, &rel, 4);
  DWORD desc[3] = {A((const void*)step) - (A(at) + 5), argBytes, stateBytes};
  memcpy(at + 5, desc, 12);
  return at;
}

// A problem: n variables in [lo, hi], all different, and equations sum a_i x_i + c = 0.
struct Equation {
  int c;
  std::vector<std::pair<int, int>> terms;  // coefficient, variable
};
struct Problem {
  const char* name;
  int n, lo, hi;
  std::vector<std::pair<int, int>> atLeast;  // variable >= value
  std::vector<Equation> equations;
};

Problem sendMore() {
  Problem p{"SEND+MORE", 8, 0, 9, {{0, 1}, {4, 1}}, {}};
  const int a[8] = {1000, 91, -90, 1, -9000, -900, 10, -1};  // S E N D M O R Y
  Equation e{0, {}};
  for (int i = 0; i < 8; i++) e.terms.push_back({a[i], i});
  p.equations.push_back(e);
  return p;
}

Problem magic(int order) {
  int n = order * order, sum = order * (n + 1) / 2;
  Problem p{order == 3 ? "magic 3" : "magic 4", n, 1, n, {}, {}};
  for (int r = 0; r < order; r++) {
    Equation row{-sum, {}}, col{-sum, {}};
    for (int k = 0; k < order; k++) {
      row.terms.push_back({1, r * order + k});
      col.terms.push_back({1, k * order + r});
    }
    p.equations.push_back(row);
    p.equations.push_back(col);
  }
  Equation d1{-sum, {}}, d2{-sum, {}};
  for (int k = 0; k < order; k++) {
    d1.terms.push_back({1, k * order + k});
    d2.terms.push_back({1, k * order + order - 1 - k});
  }
  p.equations.push_back(d1);
  p.equations.push_back(d2);
  return p;
}

const Problem* problem;
bool bigFamily;
DWORD cells[16];
DWORD* cellPtrs[16];
DWORD forms[64][2 + 2 * 16];
const RtlBig* bigs[64][1 + 16];

// Variable i is cells[n - 1 - i]: the first variable is the oldest.
DWORD* var(int i) { return &cells[problem->n - 1 - i]; }

void post(int kind, int c, const std::vector<std::pair<int, int>>& terms, int slot) {
  DWORD* w = forms[slot];
  w[1] = (DWORD)terms.size();
  if (bigFamily) {
    bigs[slot][0] = rtlBigFromInt(c);
    w[0] = A(bigs[slot][0]);
  } else {
    w[0] = (DWORD)c;
  }
  for (size_t i = 0; i < terms.size(); i++) {
    w[2 + 2 * i] = bigFamily ? A(rtlBigFromInt(terms[i].first)) : (DWORD)terms[i].first;
    w[3 + 2 * i] = A(var(terms[i].second));
  }
  if (bigFamily) {
    const RtlLinearForm* f = (const RtlLinearForm*)w;
    kind == 0 ? ieqll(f) : iltell(f);
  } else {
    const RtlLinear32Form* f = (const RtlLinear32Form*)w;
    kind == 0 ? ieqll32(f) : iltell32(f);
  }
}

struct State {
  int next;
  RtlStepCall call;
};

int step(RtlStep* s, void* state) {
  State* st = (State*)state;
  const Problem& p = *problem;
  if (s->alt == -1) {
    int slot = 0;
    memset(cells, 0, sizeof cells);
    for (int i = 0; i < p.n; i++) {
      post(1, -p.hi, {{1, i}}, slot++);  // x <= hi
      post(1, p.lo, {{-1, i}}, slot++);  // x >= lo
    }
    for (auto& b : p.atLeast) post(1, b.second, {{-1, b.first}}, slot++);
    for (int i = 0; i < p.n; i++) cellPtrs[i] = var(i);
    bigFamily ? ialldifferent(p.n, cellPtrs) : l32alldifferent(p.n, cellPtrs);
    for (const Equation& e : p.equations) post(0, e.c, e.terms, slot++);
  } else {
    htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  }
  if (st->next == p.n) return RTL_STEP_SUCCEED;
  st->call = RtlStepCall{bigFamily ? (const void*)&Zqpred_iforce : (const void*)&Zqpred_l32force, 1, {A(var(st->next))}};
  return rtlStepSetCall(s, &st->call);
}

unsigned long long solutions = 0, limit = 0;
int count(void*, DWORD) {
  ++solutions;
  return limit == 0 || solutions < limit;
}

}  // namespace

int main(int argc, char** argv) {
  int maxOrder = argc > 1 ? atoi(argv[1]) : 3;
  limit = argc > 2 ? strtoull(argv[2], nullptr, 10) : 0;
  if (!rtlHeapInit(4096)) return 1;
  rtlBigInitConstants();
  InitFlags = RTL_INIT_SOLVER;
  BYTE* code = (BYTE*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  void* routine = makeRoutine(code, &step, 0, sizeof(State));
  std::vector<Problem> problems{sendMore(), magic(3)};
  if (maxOrder >= 4) problems.push_back(magic(4));
  std::printf("%-10s %-6s %10s %12s %12s %9s %14s\n", "problem", "family", "solutions", "choicepts", "backtracks",
              "seconds", "choicepts/s");
  for (const Problem& p : problems) {
    for (int family = 0; family < 2; family++) {
      problem = &p;
      bigFamily = family == 1;
      rtlChoiceReset();
      solutions = 0;
      RtlSearch s{routine, 0, nullptr, 0, &count, nullptr};
      auto t0 = std::chrono::steady_clock::now();
      rtlRunSearch(&s);
      double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%-10s %-6s %10llu %12llu %12llu %9.3f %14.0f\n", p.name, bigFamily ? "L" : "L32", solutions,
                  rtlChoicePointCount, rtlBacktrackCount, sec, rtlChoicePointCount / sec);
      std::fflush(stdout);
    }
  }
  return 0;
}
