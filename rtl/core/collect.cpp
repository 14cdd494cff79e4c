// Solution collection and optimisation: Zqpred_allsols's step, the storing exports, the
// objective bound that Fail re-posts, and the ends of a collection (see collect.h).
#include "collect.h"

#include <climits>
#include <cstring>
#include <vector>

#include "bigint.h"
#include "choice.h"
#include "fileio.h"
#include "heap.h"
#include "ifamily.h"
#include "lfamily.h"
#include "rtl_errors.h"
#include "runner.h"
#include "skeleton.h"

void rtlMemTableCloseAll(void);
int rtlMemTableOpenCount(void);

static_assert(sizeof(RtlSolutionContext) == 30, "RtlSolutionContext is packed");
static_assert(offsetof(RtlSolutionContext, cut) == 6 && offsetof(RtlSolutionContext, bound) == 18 &&
                  offsetof(RtlSolutionContext, savedObjective) == 26,
              "RtlSolutionContext offsets");

extern "C" {
ZQRTL_API void* rtlCollectionContext = NULL;
}

namespace {

// Zqpred_allsols's frame state.  The context comes first: a context pointer is the state's.
struct AllsolsState {
  RtlSolutionContext ctx;
  BYTE pad[2];
  RtlMemTable* table;  // the collection's own table; 0 for a file collection
  DWORD savedL;
  DWORD savedL32;
  DWORD savedFirstL;    // the lists' oldest parameter records
  DWORD savedFirstL32;
  DWORD savedFlags;
  const void* type;
  DWORD* result;       // a file collection: the file variable (it gives no list)
};
static_assert(sizeof(AllsolsState) <= RTL_COLLECT_STEP_STATE_BYTES, "the state collect.S gives the step");

// Bound copies of L objectives live in process memory: one block, header then limbs.  Every live
// copy is listed so that a reset frees what an abort left.
std::vector<RtlBig*> liveBounds;

RtlBig* copyBound(const RtlBig* v, bool negate) {
  int used = v->size < 0 ? -v->size : v->size;
  int alloc = used ? used : 1;
  RtlBig* b = (RtlBig*)HeapAlloc(GetProcessHeap(), 0, sizeof(RtlBig) + (DWORD)alloc * 4);
  if (!b) rtlRaise(RTL_ERR_TABLE_MEMORY);
  b->alloc = alloc;
  b->size = negate ? -v->size : v->size;
  b->limbs = (unsigned int*)(b + 1);
  memcpy(b->limbs, v->limbs, (size_t)used * 4);
  liveBounds.push_back(b);
  return b;
}

void freeBound(RtlBig* b) {
  if (!b) return;
  for (size_t i = 0; i < liveBounds.size(); i++) {
    if (liveBounds[i] == b) {
      liveBounds[i] = liveBounds.back();
      liveBounds.pop_back();
      break;
    }
  }
  HeapFree(GetProcessHeap(), 0, b);
}

void releaseBound(RtlSolutionContext* c) {
  if (c->kind == RtlKindL && !(c->flags & RTL_OBJECTIVE_NO_BOUND) && c->bound) freeBound((RtlBig*)(ULONG_PTR)c->bound);
  c->bound = 0;
  c->flags |= RTL_OBJECTIVE_NO_BOUND;
}

// The end of a collection: the table read into the result list (when asked), closed, the bound
// freed, and what the collection changed put back.
void endCollection(AllsolsState* st, bool readResult) {
  if (!st->type && readResult && rtlFileIsHandle((const void*)(ULONG_PTR)*st->result))
    rtlDbRewindAlways((RtlFileHandle*)(ULONG_PTR)*st->result);  // the filled file, read from its start
  if (st->table) {
    if (readResult && st->type) {
      RtlMemTable* t = st->table;
      const RtlFieldListHead* fields = rtlTypeFields(st->type);
      rtlMemTableRewind(t);
      DWORD* link = st->result;
      for (;;) {
        DWORD mark = rtlHeapGetTop();
        RtlListCell* c = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlListCell) + fields->size);
        if (!rtlMemTableRead(t, (DWORD*)(c + 1))) {
          rtlHeapSetTop(mark);
          break;
        }
        *link = (DWORD)(ULONG_PTR)c;
        link = (DWORD*)&c->next;
      }
      *link = 0;
    }
    rtlMemTableClose(st->table);
    st->table = NULL;
  }
  releaseBound(&st->ctx);
  rtlLListHead = st->savedL;
  rtlL32ListHead = st->savedL32;
  // A parameter made inside became the first record of the emptied list.  Its trail entry puts
  // the enclosing list's first record back when the collection ends by backtracking; an end by
  // a cut (rtlCollectCut) leaves the entry for later, so the word is put back here too.
  *rtlLFirstParameter(0) = st->savedFirstL;
  *rtlLFirstParameter(1) = st->savedFirstL32;
  InitFlags = st->savedFlags;
  rtlCollectionContext = st->ctx.savedCollection;
  rtlObjectiveContext = st->ctx.savedObjective;
}

RtlSolutionContext* current() { return (RtlSolutionContext*)rtlCollectionContext; }

// Counting toward the limit: at the limit the collection's choice point becomes current, so the
// next Fail ends the collection.
void countStored() {
  RtlSolutionContext* c = current();
  if (!c || c->limit < 0) return;
  c->count++;
  if (c->count >= c->limit) rtlCutTo(c->cut);
}

RtlMemTable* tableOf(DWORD handle) {
  if (!rtlMemTableIsOpen((const void*)(ULONG_PTR)handle)) rtlRaiseMissingFamily("file");
  return (RtlMemTable*)(ULONG_PTR)handle;
}

// The bound of the objective context from the first field of the record just stored.
void setBound(const DWORD* record, bool maximise) {
  RtlSolutionContext* c = (RtlSolutionContext*)rtlObjectiveContext;
  if (!c) return;
  DWORD v = record[0];
  switch (c->kind) {
    case RtlKindI: case RtlKindL32:
      // The bound is -v for I maximising and L32 minimising.  -INT_MIN has no int: the bound
      // that was there stays (looser but sound; the table still keeps only the best record).
      if (maximise == (c->kind == RtlKindI)) {
        if ((int)v == INT_MIN) return;
        v = (DWORD)(-(int)v);
      }
      c->bound = v;
      break;
    default: {
      RtlBig* copy = copyBound((const RtlBig*)(ULONG_PTR)v, !maximise);
      releaseBound(c);
      c->bound = (DWORD)(ULONG_PTR)copy;
      break;
    }
  }
  c->flags &= (unsigned char)~RTL_OBJECTIVE_NO_BOUND;
}

__attribute__((noreturn)) void keepBest(DWORD handle, const DWORD* record, bool maximise) {
  RtlMemTable* t = tableOf(handle);
  int stored = maximise ? rtlMemTableKeepMax(t, record) : rtlMemTableKeepMin(t, record);
  countStored();
  // The bound follows the best record: a record that was not kept never loosens it.
  if (stored) setBound(record, maximise);
  Fail();
}

}  // namespace

extern "C" {

// The step of Zqpred_allsols (collect.S).
__attribute__((visibility("hidden"))) int rtlAllsolsStep(RtlStep* s, void* state) {
  AllsolsState* st = (AllsolsState*)state;
  DWORD* args = rtlStepArgs(s);
  if (s->alt == -1) {
    const void* type = (const void*)(ULONG_PTR)args[0];
    DWORD* file = (DWORD*)(ULONG_PTR)args[1];
    DWORD* objective = (DWORD*)(ULONG_PTR)args[2];
    st->type = type;
    st->result = type ? (DWORD*)(ULONG_PTR)args[3] : file;
    if (type) {
      unsigned k = rtlTypeKindOf(type);
      if (k != RtlKindList && k != RtlKindTuple) rtlRaise(RTL_ERR_TYPE_CHECK);
    } else {
      // Collecting into a file the program opened: its handle is in the file variable, and the
      // file is emptied first.  min and max keep their best record in a table of their own type.
      RtlFileHandle* h = (RtlFileHandle*)(ULONG_PTR)*file;
      if (!rtlFileIsHandle(h) || objective) rtlRaise(RTL_ERR_TYPE_CHECK);
      rtlDbClear(h);
    }
    st->savedL = rtlLListHead;
    st->savedL32 = rtlL32ListHead;
    st->savedFirstL = *rtlLFirstParameter(0);
    st->savedFirstL32 = *rtlLFirstParameter(1);
    rtlLListHead = rtlL32ListHead = 0;
    st->savedFlags = InitFlags;
    InitFlags |= RTL_INIT_SOLVER;
    RtlSolutionContext* c = &st->ctx;
    c->savedCollection = rtlCollectionContext;
    c->savedObjective = rtlObjectiveContext;
    c->count = 0;
    c->limit = -1;
    c->bound = 0;
    c->flags = RTL_OBJECTIVE_NO_BOUND;
    rtlCollectionContext = c;
    if (objective) {
      const RtlFieldListHead* fields = rtlTypeFields(type);
      if (fields->count < 1) rtlRaise(RTL_ERR_TYPE_CHECK);
      unsigned k = rtlTypeKindOf(rtlFieldType(rtlFieldAt(fields, 0)));
      if (k != RtlKindI && k != RtlKindL32 && k != RtlKindL) rtlRaise(RTL_ERR_TYPE_CHECK);
      c->kind = (unsigned char)k;
      c->flags = (unsigned char)(args[4] ? RTL_OBJECTIVE_NO_BOUND | RTL_OBJECTIVE_MAXIMISE : RTL_OBJECTIVE_NO_BOUND);
      c->objective = objective;
      rtlObjectiveContext = c;
    } else {
      rtlObjectiveContext = NULL;
    }
    st->table = NULL;
    if (type) {
      st->table = rtlMemTableOpen(rtlTypeFields(type));
      *file = (DWORD)(ULONG_PTR)st->table;
    }
    s->choices = 1;
    return RTL_STEP_CHOICE;
  }
  if (s->alt == 1) {
    st->ctx.cut = CP;  // the choice point just pushed
    s->result = 1;
    return RTL_STEP_SUCCEED;
  }
  // The sub-goal is exhausted (or was cut back to the collection's choice point).
  endCollection(st, true);
  s->result = 0;
  return RTL_STEP_SUCCEED;
}

// Called by Fail (choice.S) before it enters a continuation while an objective context is set.
__attribute__((visibility("hidden"))) void rtlPostObjectiveBound(void* context) {
  RtlSolutionContext* c = (RtlSolutionContext*)context;
  if (c->flags & RTL_OBJECTIVE_NO_BOUND) return;
  bool maximise = (c->flags & RTL_OBJECTIVE_MAXIMISE) != 0;
  switch (c->kind) {
    case RtlKindI:
      if (maximise) hltel(NULL, c->objective, (int)c->bound);  // 0 <= c + b: c >= -b
      else hltel(c->objective, NULL, (int)c->bound);           // c <= b
      return;
    case RtlKindL32: {
      RtlLinear32Form f = {(int)c->bound, 1, {{maximise ? -1 : 1, c->objective}}};
      iltell32(&f);
      return;
    }
    default: {
      RtlLinearForm f = {(const RtlBig*)(ULONG_PTR)c->bound, 1, {{rtlBigConstant(maximise ? 2 : 1), c->objective}}};
      iltell(&f);
      return;
    }
  }
}

ZQRTL_API int WINAPI dball(DWORD handle, const DWORD* record) {
  if (rtlFileIsHandle((const void*)(ULONG_PTR)handle)) {
    if (rtlFileCollect((RtlFileHandle*)(ULONG_PTR)handle, record)) countStored();
    return 1;
  }
  if (rtlMemTableInsert(tableOf(handle), record)) countStored();
  return 1;
}

ZQRTL_API void WINAPI onesol(DWORD handle, const DWORD* record) {
  dball(handle, record);
  RtlSolutionContext* c = current();
  if (c) rtlCutTo(c->cut);
  Fail();
}

ZQRTL_API void WINAPI dbmin(DWORD handle, const DWORD* record) { keepBest(handle, record, false); }
ZQRTL_API void WINAPI dbmax(DWORD handle, const DWORD* record) { keepBest(handle, record, true); }

ZQRTL_API int WINAPI TrimSolutions(int n) {
  RtlSolutionContext* c = current();
  if (c) c->limit = n < 0 ? -1 : n;
  else rtlSolutionLimit = n;
  return 1;
}

ZQRTL_API void rtlCollectCut(DWORD keep) {
  while (RtlSolutionContext* c = current()) {
    bool discarded = false;
    for (DWORD p = CP; p != keep && p != RTL_NO_CHOICE_POINT; p = (DWORD)(ULONG_PTR)((RtlChoicePoint*)(ULONG_PTR)p)->previous) {
      if (p == c->cut) {
        discarded = true;
        break;
      }
    }
    if (!discarded) return;
    endCollection((AllsolsState*)c, false);
  }
}

ZQRTL_API void rtlCollectForget(void) {
  rtlMemTableCloseAll();
  while (!liveBounds.empty()) freeBound(liveBounds.back());
  rtlCollectionContext = NULL;
  rtlObjectiveContext = NULL;
}

ZQRTL_API int rtlCollectOpenTables(void) { return rtlMemTableOpenCount(); }
ZQRTL_API int rtlCollectLiveBounds(void) { return (int)liveBounds.size(); }

}  // extern "C"
