// Benchmark of solution collection (Zqpred_allsols with dbmin and dball), run by routines shaped
// like generated code:
//   min  the makespan of 12 jobs on 3 machines (release times, a chain of precedences, every pair
//        of jobs on one machine ordered by a choice, the makespan labelled last), minimised by
//        the bound that Fail re-posts after every backtrack;
//   all  the 100 000 records (a, b, c), a and b in 0..99 and c in 0..9, collected into a list.
// Prints the result, choice points, backtracks, time, the run-time heap's top once the result
// list is built, and the table's peak memory.  Not a test.
//
//   rtl_collect_bench [jobs]
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "choice.h"
#include "collect.h"
#include "heap.h"
#include "ifamily.h"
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

RtlTypeDescI tInt = {{RtlKindI, 0, 0, 0}, -1000000, 1000000, nullptr};
struct Type3 {
  RtlTypeDesc head;
  RtlFieldListHead list;
  RtlField fields[3];
};
Type3 tupleOfOne = {{RtlKindTuple, 0, 0, 0}, {4, 1}, {{nullptr, &tInt, 0}}};
Type3 listOfThree = {{RtlKindList, 0, 0, 0}, {12, 3}, {{nullptr, &tInt, 0}, {nullptr, &tInt, 0}, {nullptr, &tInt, 0}}};

// ---- the problems ---------------------------------------------------------------------------

int jobs = 12;
const int kMachines = 3;
DWORD cells[64];
DWORD* makespan = &cells[0];
DWORD* start(int j) { return &cells[1 + j]; }
int duration[64], machine[64], release[64];
int horizon = 0;

// One labelling step: either ordering of a pair on one machine, or a value of a variable.
struct Choice {
  int a, b;      // a pair (a before b, else b before a); a < 0: label `cell`
  DWORD* cell;
};
std::vector<Choice> choices;
bool minimising = true;

void postSchedule() {
  for (int j = 0; j < jobs; j++) {
    hltel(nullptr, start(j), -release[j]);  // release <= start
    hltel(start(j), makespan, -duration[j]);
    if (j % 4 != 3 && j + 1 < jobs) hltel(start(j), start(j + 1), -duration[j]);  // chains of four
  }
  hltel(makespan, nullptr, horizon);
}

// The body: post, then every choice in order.
struct BodyState {
  int next;
  RtlStepCall call;
};
int eitherStep(RtlStep* s, void*) {
  const Choice* c = (const Choice*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == -1) {
    s->choices = 1;
    return RTL_STEP_CHOICE;
  }
  if (s->alt == 1) hltel(start(c->a), start(c->b), -duration[c->a]);
  else hltel(start(c->b), start(c->a), -duration[c->b]);
  return RTL_STEP_SUCCEED;
}
void* either;
int bodyStep(RtlStep* s, void* state) {
  BodyState* st = (BodyState*)state;
  if (s->alt == -1) {
    if (minimising) postSchedule();
    else
      for (int i = 0; i < 3; i++) hltel(&cells[i], nullptr, i == 2 ? 9 : 99), hltel(nullptr, &cells[i], 0);
  } else {
    htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  }
  if (st->next == (int)choices.size()) return RTL_STEP_SUCCEED;
  const Choice& c = choices[st->next];
  if (c.a < 0) st->call = RtlStepCall{(const void*)&Zqpred_hforce, 1, {A(c.cell)}};
  else st->call = RtlStepCall{either, 1, {A(&c)}};
  return rtlStepSetCall(s, &st->call);
}
void* body;

// ---- the collector ---------------------------------------------------------------------------

DWORD slot, result;
unsigned long long stored = 0;
DWORD heapPeak = 0;
DWORD tableBytes = 0;
struct CollectorState {
  int phase;
  RtlStepCall call;
};
int value(DWORD* c) {
  int lo, hi;
  rtlBoundsI(c, &lo, &hi);
  return lo;
}
int collectorStep(RtlStep* s, void* state) {
  CollectorState* st = (CollectorState*)state;
  if (s->alt == -1) {
    const void* type = minimising ? (const void*)&tupleOfOne : (const void*)&listOfThree;
    st->call = RtlStepCall{(const void*)&Zqpred_allsols, 5,
                           {A(type), A(&slot), minimising ? A(makespan) : 0, A(&result), 0}};
    return rtlStepSetCall(s, &st->call);
  }
  if (st->phase == 0) {
    if (s->result == 1) {
      htrailio((DWORD*)&st->phase, 1);
      st->call = RtlStepCall{body, 0, {}};
      return rtlStepSetCall(s, &st->call);
    }
    heapPeak = MNEXT - rtlHeapBase();  // with the result list
    return RTL_STEP_SUCCEED;
  }
  ++stored;
  DWORD bytes = rtlMemTableBytes((const RtlMemTable*)(ULONG_PTR)slot);
  if (bytes > tableBytes) tableBytes = bytes;
  if (minimising) {
    DWORD rec[1] = {(DWORD)value(makespan)};
    dbmin(slot, rec);
  }
  DWORD rec[3] = {(DWORD)value(&cells[0]), (DWORD)value(&cells[1]), (DWORD)value(&cells[2])};
  dball(slot, rec);
  Fail();
}

int done(void*, DWORD) { return 1; }

double run(void* collector) {
  rtlChoiceReset();
  memset(cells, 0, sizeof cells);
  stored = 0;
  heapPeak = 0;
  tableBytes = 0;
  RtlSearch s{collector, 0, nullptr, 0, &done, nullptr};
  auto t0 = std::chrono::steady_clock::now();
  rtlRunSearch(&s);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int listLength(DWORD l) {
  int n = 0;
  for (const RtlListCell* c = (const RtlListCell*)(ULONG_PTR)l; c; c = c->next) n++;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  jobs = argc > 1 ? atoi(argv[1]) : 12;
  if (jobs < 1 || jobs > 60) return 2;
  if (!rtlHeapInit(4096)) return 1;
  BYTE* code = (BYTE*)VirtualAlloc(NULL, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  void* collector = makeRoutine(code, &collectorStep, 0, sizeof(CollectorState));
  body = makeRoutine(code + 32, &bodyStep, 0, sizeof(BodyState));
  either = makeRoutine(code + 64, &eitherStep, 4, 0);

  // A fixed pseudo-random instance.
  unsigned seed = 12345;
  auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int j = 0; j < jobs; j++) {
    duration[j] = 1 + (int)(next() % 9);
    machine[j] = (int)(next() % kMachines);
    release[j] = (int)(next() % 10);
    horizon += duration[j] + release[j];
  }
  for (int a = 0; a < jobs; a++)
    for (int b = a + 1; b < jobs; b++)
      if (machine[a] == machine[b]) choices.push_back(Choice{a, b, nullptr});
  choices.push_back(Choice{-1, 0, makespan});
  minimising = true;
  double t = run(collector);
  int opt = listLength(result) ? (int)((const DWORD*)(ULONG_PTR)result)[1] : -1;
  std::printf("min  %d jobs, %d pairs: makespan %d, %llu stored, %llu choicepts, %llu backtracks, %.3f s, "
              "heap %lu bytes, table %lu KB\n",
              jobs, (int)choices.size() - 1, opt, stored, rtlChoicePointCount, rtlBacktrackCount, t,
              (unsigned long)heapPeak, (unsigned long)(tableBytes / 1024));

  choices.clear();
  for (int i = 0; i < 3; i++) choices.push_back(Choice{-1, 0, &cells[i]});
  minimising = false;
  t = run(collector);
  std::printf("all  %d records in the list, %llu stored, %llu choicepts, %llu backtracks, %.3f s (%.0f records/s), "
              "heap %lu bytes, table %lu KB\n",
              listLength(result), stored, rtlChoicePointCount, rtlBacktrackCount, t, stored / t,
              (unsigned long)heapPeak, (unsigned long)(tableBytes / 1024));
  return 0;
}
