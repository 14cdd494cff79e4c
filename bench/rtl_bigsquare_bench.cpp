// Benchmark of big integers on the run-time heap: squares 3 with BigMulBB, each square the
// operand of the next (as a recursive proc over L does), until the heap runs out and the
// multiplication raises "No Heap Memory".  Prints, per square, its limbs, the heap in use after
// it, what it added and its processor time; then the failing square's time, the total and the
// committed heap.  Not a test.
//
// Two ways of treating the blocks GMP releases: "routed", the library's own (a release does
// nothing, so every temporary of a multiplication stays on the heap until a backtrack), and
// "reclaim", for comparison only, where a released block that ends at the heap top is given back.
//
//   rtl_bigsquare_bench [routed|reclaim|both]   (both by default, routed first)
#include <windows.h>
#include <zqguard.h>
#include <gmp.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include "bigint.h"
#include "heap.h"
#include "rtl_errors.h"

namespace {

double cpuSince(std::clock_t t0) { return double(std::clock() - t0) / CLOCKS_PER_SEC; }

// The comparison's memory routines: as the library's, but a released block at the top is given
// back (GMP releases its temporaries last allocated first).
void* reclaimAlloc(size_t n) { return (void*)(ULONG_PTR)rtlHeapAlloc((DWORD)n); }
void* reclaimRealloc(void* p, size_t oldSize, size_t newSize) {
  if (newSize <= oldSize) return p;
  void* q = (void*)(ULONG_PTR)rtlHeapAllocExact((DWORD)((newSize + 3) & ~(size_t)3));
  memcpy(q, p, oldSize);
  return q;
}
void reclaimFree(void* p, size_t n) {
  DWORD at = (DWORD)(ULONG_PTR)p;
  if (at + ((n + 3) & ~(size_t)3) == MNEXT) rtlHeapSetTop(at);
}

struct Run {
  RtlBig* x = nullptr;
  int steps = 0;
  std::clock_t stepStart = 0;
};

DWORD squareUntilFull(void* p) {
  Run* run = (Run*)p;
  for (;;) {
    DWORD before = MNEXT;
    run->stepStart = std::clock();
    RtlBig* r = nullptr;
    BigMulBB(&r, run->x, run->x);
    std::printf("  %3d %12d %12.1f %12.1f %9.2f\n", run->steps, r->size, (MNEXT - rtlHeapBase()) / 1048576.0,
                (MNEXT - before) / 1048576.0, cpuSince(run->stepStart));
    std::fflush(stdout);
    run->x = r;
    run->steps++;
  }
}

double runOnce(bool reclaim) {
  void* (*alloc)(size_t);
  void* (*realloc)(void*, size_t, size_t);
  void (*release)(void*, size_t);
  mp_get_memory_functions(&alloc, &realloc, &release);
  if (reclaim) mp_set_memory_functions(&reclaimAlloc, &reclaimRealloc, &reclaimFree);
  rtlHeapInit(4096);
  rtlGmpUseHeap();
  std::printf("%s: heap of %u MB\n  %3s %12s %12s %12s %9s\n", reclaim ? "reclaim" : "routed",
              (unsigned)((rtlHeapReservedEnd() - rtlHeapBase()) >> 20), "sq", "limbs", "heap MB", "added MB", "cpu s");
  Run run;
  std::clock_t t0 = std::clock();
  BigIntToBig(&run.x, 3);
  DWORD result = 0;
  EXCEPTION_RECORD rec = {};
  int raised = ZqGuardedCall(&squareUntilFull, &run, NULL, NULL, &result, &rec);
  double total = cpuSince(t0);
  std::printf("  square %d raised %u (%s) after %.2f s; total %.2f s; committed %.1f MB\n", run.steps,
              raised ? (unsigned)(rec.ExceptionCode & 0xFFFFu) : 0u,
              raised && rec.ExceptionCode == (RTL_EXCEPTION_BASE | RTL_ERR_NO_HEAP_MEMORY) ? "No Heap Memory" : "?",
              cpuSince(run.stepStart), total, (rtlHeapCommittedEnd() - rtlHeapBase()) / 1048576.0);
  rtlGmpResetHeap();
  rtlHeapRelease();
  mp_set_memory_functions(alloc, realloc, release);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "both";
  bool routed = std::strcmp(mode, "reclaim") != 0, reclaim = std::strcmp(mode, "routed") != 0;
  if (!routed && !reclaim) return 1;
  double a = routed ? runOnce(false) : 0, b = reclaim ? runOnce(true) : 0;
  if (routed && reclaim) std::printf("processor time to the error: routed %.2f s, reclaim %.2f s\n", a, b);
  return 0;
}
