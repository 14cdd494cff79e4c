// Benchmark of the run-time library's backtracking: choice-point push + fail cycles per second,
// and trail entries undone per second.  Prints its figures; not a test.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include "choice.h"
#include "heap.h"
#include "skeleton.h"

namespace {

DWORD slotSetchoice = (DWORD)(ULONG_PTR)&Setchoice;
DWORD slotFail = (DWORD)(ULONG_PTR)&Fail;

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int once(void*, DWORD) { return 0; }

int run(const void* routine, DWORD arg) {
  RtlSearch s = {routine, 1, &arg, 0, &once, NULL};
  return rtlRunSearch(&s);
}

// A routine in the shape of generated code: n times { Setchoice(1, &k); k = 1: jmp Fail }.
void* emitCycles(BYTE* p) {
  BYTE* start = p;
  auto b = [&](std::initializer_list<int> bytes) {
    for (int x : bytes) *p++ = (BYTE)x;
  };
  auto d = [&](DWORD v) {
    memcpy(p, &v, 4);
    p += 4;
  };
  b({0x55, 0x83, 0xEC, 0x08, 0x8B, 0xEC});  // push ebp; sub esp, 8; mov ebp, esp
  b({0x8B, 0x45, 0x10, 0x89, 0x45, 0x04});  // [ebp+4] := n (the argument)
  BYTE* loop = p;
  b({0x8D, 0x45, 0x00, 0x50, 0x6A, 0x01, 0xFF, 0x15});  // Setchoice(1, &k)
  d((DWORD)(ULONG_PTR)&slotSetchoice);
  b({0x83, 0x7D, 0x00, 0x00, 0x74, 0x06, 0xFF, 0x25});  // k = 0: over the jmp [Fail]
  d((DWORD)(ULONG_PTR)&slotFail);
  b({0xFF, 0x4D, 0x04});                                 // dec [ebp+4]
  b({0x0F, 0x85});                                       // jnz loop
  d((DWORD)(loop - (p + 4)));
  b({0xB8, 0x01, 0x00, 0x00, 0x00, 0x83, 0xC4, 0x08, 0x5D, 0xC2, 0x04, 0x00});
  return start;
}

// Trail work: n rounds of { choice point; record `entries` word entries; Fail }.  With `keep`
// clear the entries are dropped before failing, which measures recording alone.
struct TrailState {
  int rounds;
};
DWORD cells[64];
int entries = 1000;
bool undo = true;
std::chrono::steady_clock::time_point failStart;
double failSeconds = 0;  // time from the Fail call to the resumption, summed

int trailStep(RtlStep* s, void* state) {
  TrailState* t = (TrailState*)state;
  if (s->alt < 0) t->rounds = (int)rtlStepArgs(s)[0];
  if (s->alt == 1) {
    for (int i = 0; i < entries; i++) htrailio(&cells[i & 63], (DWORD)i);
    if (!undo) ((RtlChoicePoint*)(ULONG_PTR)CP)->wordTrail = 0;
    failStart = std::chrono::steady_clock::now();
    Fail();
  }
  if (s->alt == 0) failSeconds += seconds(failStart);
  if (s->alt == 0 && --t->rounds <= 0) return RTL_STEP_SUCCEED;
  s->choices = 1;
  return RTL_STEP_CHOICE;
}

}  // namespace

int main() {
  if (!rtlHeapInit(4096)) return 1;
  BYTE* code = (BYTE*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  if (!code) return 1;
  void* cycles = emitCycles(code);
  BYTE* stub = code + 256;
  DWORD next = (DWORD)(ULONG_PTR)stub + 5;
  stub[0] = 0xE8;
  DWORD rel = (DWORD)(ULONG_PTR)&rtlNondetEnter - next;
  memcpy(stub + 1, &rel, 4);
  RtlNondetDesc desc = {(LONG)((DWORD)(ULONG_PTR)&trailStep - next), 4, sizeof(TrailState)};
  memcpy(stub + 5, &desc, sizeof desc);

  const DWORD n = 2000000;
  run(cycles, 1000);  // warm up
  auto t0 = std::chrono::steady_clock::now();
  run(cycles, n);
  double t = seconds(t0);
  std::printf("choice point push + fail: %u cycles in %.3f s = %.0f cycles/s\n", (unsigned)n, t, n / t);

  const int rounds = 2000;
  undo = false;
  failSeconds = 0;
  t0 = std::chrono::steady_clock::now();
  run(stub, rounds);
  double tRecord = seconds(t0);
  double failEmpty = failSeconds;
  rtlHeapInit(4096);
  undo = true;
  failSeconds = 0;
  t0 = std::chrono::steady_clock::now();
  run(stub, rounds);
  double tBoth = seconds(t0);
  double total = (double)rounds * entries;
  std::printf("trail entries recorded (htrailio): %.0f in %.3f s = %.0f entries/s\n", total, tRecord,
              total / tRecord);
  std::printf("trail entries recorded and undone: %.0f in %.3f s = %.0f entries/s\n", total, tBoth,
              total / tBoth);
  std::printf("Fail with %d entries to undo: %.3f s in Fail for %.0f entries = %.0f entries/s undone"
              " (Fail with empty trails: %.3f s)\n",
              entries, failSeconds, total, total / (failSeconds - failEmpty), failEmpty);
  std::printf("backtracks counted: %llu\n", (unsigned long long)rtlBacktrackCount);
  VirtualFree(code, 0, MEM_RELEASE);
  rtlHeapRelease();
  return 0;
}
