// Benchmark of the I family: labels every solution of a difference system of a few hundred
// variables (bench/rtl_label_problem.h) through a routine in the shape of generated code, and
// prints the solutions, choice points and backtracks, and their rates.  Not a test.
//
//   rtl_label_bench [variables [pivots [domain [orders [seed]]]]]
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "choice.h"
#include "heap.h"
#include "ifamily.h"
#include "rtl_label_problem.h"
#include "skeleton.h"

namespace {

// Code in the shape of generated code: a pred whose body is a list of stdcall calls.
class Emitter {
 public:
  Emitter() {
    base_ = (BYTE*)VirtualAlloc(NULL, kSize, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    p_ = base_;
  }
  ~Emitter() { VirtualFree(base_, 0, MEM_RELEASE); }
  bool ok() const { return base_ != NULL; }
  void bytes(std::initializer_list<int> b) {
    for (int x : b) *p_++ = (BYTE)x;
  }
  void word(DWORD v) {
    memcpy(p_, &v, 4);
    p_ += 4;
  }
  void call(DWORD* slot, std::initializer_list<DWORD> args) {
    std::vector<DWORD> a(args);
    for (size_t i = a.size(); i-- > 0;) {
      bytes({0x68});
      word(a[i]);
    }
    bytes({0xFF, 0x15});
    word((DWORD)(ULONG_PTR)slot);
  }
  BYTE* here() const { return p_; }

 private:
  static const DWORD kSize = 1 << 22;
  BYTE* base_;
  BYTE* p_;
};

DWORD slotHinitl = (DWORD)(ULONG_PTR)&hinitl;
DWORD slotHeql = (DWORD)(ULONG_PTR)&heql;
DWORD slotHnel = (DWORD)(ULONG_PTR)&hnel;
DWORD slotHltel = (DWORD)(ULONG_PTR)&hltel;
DWORD slotHltov = (DWORD)(ULONG_PTR)&Zqpred_hltov;

struct Count {
  unsigned long long solutions = 0;
  const zqbench::DiffProblem* problem;
  std::vector<int>* values;
  unsigned long long bad = 0;
  bool check;
};

int onSolution(void* ctx, DWORD) {
  Count* c = (Count*)ctx;
  c->solutions++;
  if (c->check && !zqbench::diffSatisfied(*c->problem, *c->values)) c->bad++;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 300;
  int pivots = argc > 2 ? atoi(argv[2]) : 9;
  int domain = argc > 3 ? atoi(argv[3]) : 9;
  int orders = argc > 4 ? atoi(argv[4]) : 6;
  unsigned seed = argc > 5 ? (unsigned)atoi(argv[5]) : 2026;
  zqbench::DiffProblem p = zqbench::makeDiffProblem(n, pivots, domain, orders, seed);

  if (!rtlHeapInit(4096)) return 1;
  rtlChoiceReset();
  std::vector<DWORD> cells(p.n, 0);
  // The age order follows the addresses (the lower cell is the younger variable).  By default
  // variable 0 is the youngest; "reversed" lays them out the other way round, so that the pivots
  // are the oldest and every tied variable becomes a direct alias of its pivot.
  bool reversed = getenv("ZQ_BENCH_REVERSED") != NULL;
  auto cellOf = [&](int i) { return &cells[reversed ? p.n - 1 - i : i]; };
  std::vector<int> values(p.n, 0);
  std::vector<RtlTypeDescI> types(p.n);
  for (int i = 0; i < p.n; i++) types[i] = {{RtlKindI, 0, 0, 0}, p.low[i], p.high[i], NULL};

  Emitter e;
  if (!e.ok()) return 1;
  void* entry = e.here();
  e.bytes({0x55, 0x8B, 0xEC});  // push ebp; mov ebp, esp
  for (int i = 0; i < p.n; i++) e.call(&slotHinitl, {(DWORD)(ULONG_PTR)&types[i], (DWORD)(ULONG_PTR)cellOf(i)});
  for (const zqbench::DiffRelation& r : p.relations) {
    DWORD* slot = r.kind == zqbench::DiffRelation::Eq ? &slotHeql : r.kind == zqbench::DiffRelation::Ne ? &slotHnel : &slotHltel;
    e.call(slot, {(DWORD)(ULONG_PTR)cellOf(r.x), (DWORD)(ULONG_PTR)cellOf(r.y), (DWORD)r.c});
  }
  for (int i : p.labelOrder) e.call(&slotHltov, {(DWORD)(ULONG_PTR)cellOf(i), (DWORD)(ULONG_PTR)&values[i]});
  // The pred return through its frame record.
  e.bytes({0x3B, 0xE5, 0x73, 0x08, 0x8D, 0x5D, 0x00, 0x8B, 0x2B, 0xFF, 0x63, 0x04, 0x5D, 0xC3});

  for (int pass = 0; pass < 2; pass++) {
    Count count;
    count.problem = &p;
    count.values = &values;
    count.check = pass == 0;  // the first pass checks every solution, the second is timed alone
    rtlChoiceReset();
    DWORD top = MNEXT;
    RtlSearch s = {entry, 0, NULL, 0, &onSolution, &count};
    auto t0 = std::chrono::steady_clock::now();
    rtlRunSearch(&s);
    double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (pass == 0) {
      printf("difference system: %d variables, %d pivots over 0..%d, %zu relations, seed %u%s\n", p.n, pivots,
             domain - 1, p.relations.size(), seed, reversed ? ", reversed layout" : "");
      printf("check: %llu solutions, %llu violating, heap %s, cells %s\n", count.solutions, count.bad,
             MNEXT == top ? "restored" : "NOT restored",
             std::all_of(cells.begin(), cells.end(), [](DWORD c) { return c == 0; }) ? "restored" : "NOT restored");
      continue;
    }
    printf("solutions %llu  choice points %llu  backtracks %llu  in %.3f s\n", count.solutions, rtlChoicePointCount,
           rtlBacktrackCount, sec);
    printf("%.0f choice points/s  %.0f backtracks/s  %.0f solutions/s\n", rtlChoicePointCount / sec,
           rtlBacktrackCount / sec, count.solutions / sec);
  }
  rtlHeapRelease();
  return 0;
}
