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
#include <string>
#include <vector>
#include "bench_process.h"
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
// The routine calls Zqpred_hltov through slotLabel: straight, or through a thunk that counts the
// calls and jumps on (the stack and the return address stay those of the call).
DWORD slotLabel = slotHltov;
DWORD labelCalls = 0;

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

struct Options {
  int n = 300, pivots = 9, domain = 9, orders = 6;
  unsigned seed = 2026;
  bool reversed = false;
};

struct Outcome {
  bool ok = false;
  unsigned long long solutions = 0, choicePoints = 0, backtracks = 0, labelCalls = 0;
  double seconds = 0;
};

// The timed pass, a function of its own for each size so that an instruction-counting profiler
// gives each its inclusive cost (`valgrind --tool=callgrind --toggle-collect='*timedSearch*'`).
volatile int lastTimed = -1;
template <int Which>
__attribute__((noinline)) double timedSearch(RtlSearch* s) {
  lastTimed = Which;  // and the two are not folded into one
  auto t0 = std::chrono::steady_clock::now();
  rtlRunSearch(s);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds the system and its routine, runs a checked pass (every solution against the system,
// the calls of Zqpred_hltov counted) and then a timed one.
Outcome measure(const Options& o, int which, bool verbose) {
  Outcome out;
  zqbench::DiffProblem p = zqbench::makeDiffProblem(o.n, o.pivots, o.domain, o.orders, o.seed);
  if (!rtlHeapInit(4096)) return out;
  rtlChoiceReset();
  std::vector<DWORD> cells(p.n, 0);
  // The age order follows the addresses (the lower cell is the younger variable).  By default
  // variable 0 is the youngest; "reversed" lays them out the other way round, so that the pivots
  // are the oldest and every tied variable becomes a direct alias of its pivot.
  auto cellOf = [&](int i) { return &cells[o.reversed ? p.n - 1 - i : i]; };
  std::vector<int> values(p.n, 0);
  std::vector<RtlTypeDescI> types(p.n);
  for (int i = 0; i < p.n; i++) types[i] = {{RtlKindI, 0, 0, 0}, p.low[i], p.high[i], NULL};

  Emitter e;
  if (!e.ok()) return out;
  DWORD* thunk = (DWORD*)e.here();
  e.bytes({0xFF, 0x05});  // inc dword [labelCalls]
  e.word((DWORD)(ULONG_PTR)&labelCalls);
  e.bytes({0xFF, 0x25});  // jmp [slotHltov]
  e.word((DWORD)(ULONG_PTR)&slotHltov);
  void* entry = e.here();
  e.bytes({0x55, 0x8B, 0xEC});  // push ebp; mov ebp, esp
  for (int i = 0; i < p.n; i++) e.call(&slotHinitl, {(DWORD)(ULONG_PTR)&types[i], (DWORD)(ULONG_PTR)cellOf(i)});
  for (const zqbench::DiffRelation& r : p.relations) {
    DWORD* slot = r.kind == zqbench::DiffRelation::Eq ? &slotHeql : r.kind == zqbench::DiffRelation::Ne ? &slotHnel : &slotHltel;
    e.call(slot, {(DWORD)(ULONG_PTR)cellOf(r.x), (DWORD)(ULONG_PTR)cellOf(r.y), (DWORD)r.c});
  }
  for (int i : p.labelOrder) e.call(&slotLabel, {(DWORD)(ULONG_PTR)cellOf(i), (DWORD)(ULONG_PTR)&values[i]});
  // The pred return through its frame record.
  e.bytes({0x3B, 0xE5, 0x73, 0x08, 0x8D, 0x5D, 0x00, 0x8B, 0x2B, 0xFF, 0x63, 0x04, 0x5D, 0xC3});

  bool ok = true;
  for (int pass = 0; pass < 2; pass++) {
    Count count;
    count.problem = &p;
    count.values = &values;
    count.check = pass == 0;  // the first pass checks every solution, the second is timed alone
    slotLabel = pass == 0 ? (DWORD)(ULONG_PTR)thunk : slotHltov;
    labelCalls = 0;
    rtlChoiceReset();
    DWORD top = MNEXT;
    RtlSearch s = {entry, 0, NULL, 0, &onSolution, &count};
    if (pass == 0) {
      unsigned long long backtracks = rtlBacktrackCount;
      rtlRunSearch(&s);
      bool heap = MNEXT == top, restored = std::all_of(cells.begin(), cells.end(), [](DWORD c) { return c == 0; });
      ok = heap && restored && count.bad == 0;
      out.labelCalls = labelCalls;
      if (verbose) {
        printf("difference system: %d variables, %d pivots over 0..%d, %zu relations, seed %u%s\n", p.n, o.pivots,
               o.domain - 1, p.relations.size(), o.seed, o.reversed ? ", reversed layout" : "");
        printf("check: %llu solutions, %llu violating, heap %s, cells %s, %.1f Zqpred_hltov calls/backtrack\n",
               count.solutions, count.bad, heap ? "restored" : "NOT restored", restored ? "restored" : "NOT restored",
               (double)labelCalls / (double)(rtlBacktrackCount - backtracks + 1));
      }
      continue;
    }
    out.seconds = which == 0 ? timedSearch<0>(&s) : timedSearch<1>(&s);
    out.solutions = count.solutions;
    out.choicePoints = rtlChoicePointCount;
    out.backtracks = rtlBacktrackCount;
    if (verbose) {
      printf("solutions %llu  choice points %llu  backtracks %llu  in %.3f s\n", count.solutions, rtlChoicePointCount,
             rtlBacktrackCount, out.seconds);
      printf("%.0f choice points/s  %.0f backtracks/s  %.0f solutions/s\n", rtlChoicePointCount / out.seconds,
             rtlBacktrackCount / out.seconds, count.solutions / out.seconds);
    }
  }
  rtlHeapRelease();
  out.ok = ok;
  return out;
}

// The first number on the line of `path` that begins with `key`, or -1.
double numberAfter(const std::string& path, const char* key) {
  std::string text = benchReadFile(path);
  size_t at = text.find(std::string("\n") + key);
  return at == std::string::npos ? -1 : atof(text.c_str() + at + 1 + strlen(key));
}

// This benchmark again in flat mode under callgrind, counting the instructions of each timed
// pass: the counter's profile is written once the first timed pass has ended (FILE.1) and at the
// end (FILE).  False when valgrind cannot be run.
bool countInstructions(int argc, char** argv, double counts[2]) {
  char self[MAX_PATH], temp[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  if (!n || n >= MAX_PATH || !GetTempPathA(MAX_PATH, temp)) return false;
  std::string out = std::string(temp) + "rtl_label_bench_" + std::to_string(GetCurrentProcessId()) + ".callgrind";
  std::string line = "valgrind --tool=callgrind --dump-instr=no --dump-line=no --toggle-collect=*timedSearch* "
                     "--dump-after=*timedSearch<0>* --callgrind-out-file=\"" + out + "\" \"" + std::string(self, n) + "\" flat";
  for (int i = 2; i < argc; i++) line += std::string(" ") + argv[i];
  SetEnvironmentVariableA("ZQ_LABEL_BENCH_COUNTED", "1");  // the child only measures
  DWORD code = 1;
  if (benchRunProcess(line, out + ".log", NULL, true, &code) < 0) return false;
  counts[0] = numberAfter(out + ".1", "totals:");
  counts[1] = numberAfter(out, "totals:");
  for (const std::string& f : {out, out + ".1", out + ".log"}) DeleteFileA(f.c_str());
  return code == 0 && counts[0] > 0 && counts[1] > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.reversed = getenv("ZQ_BENCH_REVERSED") != NULL;
  if (argc > 1 && strcmp(argv[1], "flat") == 0) {
    // The cost of a backtrack at two sizes of the same system, and their ratio.
    int sizes[2] = {argc > 2 ? atoi(argv[2]) : 150, argc > 3 ? atoi(argv[3]) : 1200};
    if (argc > 4) o.pivots = atoi(argv[4]);
    if (argc > 5) o.domain = atoi(argv[5]);
    if (argc > 6) o.orders = atoi(argv[6]);
    if (argc > 7) o.seed = (unsigned)atoi(argv[7]);
    Outcome r[2];
    for (int k = 0; k < 2; k++) {
      o.n = sizes[k];
      r[k] = measure(o, k, false);
      if (!r[k].ok) {
        printf("%d variables: a solution violates the system, or the heap or cells were not restored\n", sizes[k]);
        return 1;
      }
    }
    printf("difference systems: %d pivots over 0..%d, %d orders, seed %u%s\n", o.pivots, o.domain - 1, o.orders, o.seed,
           o.reversed ? ", reversed layout" : "");
    printf("%10s %10s %13s %10s %14s %12s\n", "variables", "solutions", "choice points", "backtracks", "hltov calls/bt",
           "us/backtrack");
    double per[2];
    for (int k = 0; k < 2; k++) {
      per[k] = r[k].seconds * 1e6 / (double)r[k].backtracks;
      printf("%10d %10llu %13llu %10llu %14.1f %12.3f\n", sizes[k], r[k].solutions, r[k].choicePoints, r[k].backtracks,
             (double)r[k].labelCalls / (double)r[k].backtracks, per[k]);
    }
    printf("time per backtrack, %d against %d variables: %.2fx\n", sizes[1], sizes[0], per[1] / per[0]);
    if (getenv("ZQ_LABEL_BENCH_COUNTED")) return 0;
    fflush(stdout);  // the times stand whatever becomes of the count
    double counts[2];
    if (!countInstructions(argc, argv, counts)) {
      printf("instructions: not counted (valgrind is not on the path, or its callgrind could not run this program)\n");
      return 0;
    }
    double ir[2] = {counts[0] / (double)r[0].backtracks, counts[1] / (double)r[1].backtracks};
    printf("instructions per backtrack (callgrind): %.0f at %d variables, %.0f at %d: %.2fx\n", ir[0], sizes[0], ir[1],
           sizes[1], ir[1] / ir[0]);
    return 0;
  }
  if (argc > 1) o.n = atoi(argv[1]);
  if (argc > 2) o.pivots = atoi(argv[2]);
  if (argc > 3) o.domain = atoi(argv[3]);
  if (argc > 4) o.orders = atoi(argv[4]);
  if (argc > 5) o.seed = (unsigned)atoi(argv[5]);
  return measure(o, 0, true).ok ? 0 : 1;
}
