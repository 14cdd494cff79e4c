// List logical variables and the shared nondeterministic field-list routines.  See lists.h.
//
// Every walk along a list is a loop, never a recursion of C++ frames: lists of many thousands of
// cells are labelled, compared and enumerated without growing the machine stack per cell, except
// in the predicates (length, append, not-member) whose every level is a frame of its own.
#include "lists.h"

#include <cstring>

#include "choice.h"
#include "compound.h"
#include "dispatch.h"
#include "heap.h"
#include "ifamily.h"
#include "rtl_errors.h"
#include "runner.h"
#include "skeleton.h"

namespace {

inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }
inline RtlConstraintRecord* recordAt(DWORD w) { return (RtlConstraintRecord*)(ULONG_PTR)w; }
inline RtlConstraintRecord* headOf(const DWORD* cell) { return recordAt(*cell); }
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }
inline DWORD* cellAt(DWORD w) { return (DWORD*)(ULONG_PTR)w; }
inline const RtlFieldListHead* fieldsOf(const void* type) { return rtlTypeFields(type); }
inline int countOf(const void* type) { return fieldsOf(type)->count; }
inline const void* fieldType(const RtlFieldListHead* f, int i) { return rtlFieldType(rtlFieldAt(f, i)); }

// A record of `words` payload cells (zero: open), the cell's newest record, on the record trail.
inline RtlConstraintRecord* pushRecord(DWORD* cell, unsigned tag, unsigned words) {
  return rtlPushCellRecord(cell, tag, words);
}

inline bool isOpen(const RtlConstraintRecord* r) { return !r || tagOf(r) == RtlTagListNe; }
inline DWORD* tailOf(const void* type, RtlConstraintRecord* k) { return &rtlListCells(k)[countOf(type)]; }

// A pending disequality naming y among the records from r down.
bool namesFrom(DWORD w, DWORD* y) {
  for (; w; w = recordAt(w)->older)
    if (tagOf(recordAt(w)) == RtlTagListNe && recordAt(w)->datum == A(y)) return true;
  return false;
}

}  // namespace

extern "C" {

DWORD* rtlListRepresentative(DWORD* cell) {
  for (;;) {
    RtlConstraintRecord* r = headOf(cell);
    if (!r || tagOf(r) != RtlTagListAlias) return cell;
    cell = cellAt(r->datum);
  }
}

void rtlListMakeNil(DWORD* cell) {
  DWORD* c = rtlListRepresentative(cell);
  RtlConstraintRecord* r = headOf(c);
  if (r && tagOf(r) == RtlTagListNil) return;
  if (r && tagOf(r) == RtlTagListCell) Fail();
  pushRecord(c, RtlTagListNil, 0);
}

RtlConstraintRecord* rtlListMakeCell(const void* type, DWORD* cell) {
  DWORD* c = rtlListRepresentative(cell);
  RtlConstraintRecord* r = headOf(c);
  if (r && tagOf(r) == RtlTagListCell) return r;
  if (r && tagOf(r) == RtlTagListNil) Fail();
  if (r && tagOf(r) != RtlTagListNe) rtlRaise(RTL_ERR_TYPE_CHECK);
  const RtlFieldListHead* f = fieldsOf(type);
  RtlConstraintRecord* k = pushRecord(c, RtlTagListCell, (unsigned)f->count + 1);
  rtlFieldsInit(f, rtlListCells(k));
  return k;
}

void rtlListEqual(const void* type, DWORD* x, DWORD* y) {
  const RtlFieldListHead* f = fieldsOf(type);
  // The pair is ordered by age through its representatives: a list whose alias is a list that
  // contains it is caught as containment (else the alias would close a cycle).  The order is
  // carried from one level to the next while neither side went through an alias: a tail's
  // containers are its list's cell and that cell's containers, so two tails are ordered as the
  // cells whose records hold them.
  int known = -1;
  for (;;) {
    DWORD* rx = rtlListRepresentative(x);
    DWORD* ry0 = rtlListRepresentative(y);
    if (rx != x || ry0 != y) known = -1;
    x = rx;
    y = ry0;
    if (x == y) return;
    int o = known >= 0 ? known : rtlCellAgeOrder(A(x), A(y));
    if (o < 0) Fail();  // one list contains the other
    if (o == 0) {
      DWORD* t = x;
      x = y;
      y = t;
    }
    DWORD* cx = x;
    DWORD w = *cx;
    for (;;) {
      if (!w) {
        rtlRecordPush(cx, RtlTagListAlias, A(y));
        return;
      }
      RtlConstraintRecord* r = recordAt(w);
      switch (tagOf(r)) {
        case RtlTagListAlias:
          cx = cellAt(r->datum);
          if (cx == y) return;
          w = *cx;
          continue;
        case RtlTagListNil: rtlListMakeNil(y); return;
        case RtlTagListCell: {
          DWORD* ry = rtlListRepresentative(y);
          if (ry == cx) return;
          RtlConstraintRecord* ky = rtlListMakeCell(type, ry);
          rtlFieldsEqual(f, rtlListCells(r), rtlListCells(ky));
          known = (cx == x && ry == y) ? 1 : -1;
          x = &rtlListCells(r)[f->count];
          y = &rtlListCells(ky)[f->count];
          break;
        }
        case RtlTagListNe:
          rtlListNotEqual(type, cellAt(r->datum), y);
          w = r->older;
          continue;
        default: rtlRaise(RTL_ERR_TYPE_CHECK);
      }
      break;
    }
  }
}

int rtlListStatus(const void* type, DWORD* x, DWORD* y) {
  const RtlFieldListHead* f = fieldsOf(type);
  bool undecided = false;
  for (;;) {
    if (x == y) return undecided ? -1 : 1;
    if (!*x || !*y) return -2;
    x = rtlListRepresentative(x);
    y = rtlListRepresentative(y);
    if (x == y) return undecided ? -1 : 1;
    RtlConstraintRecord* a = headOf(x);
    RtlConstraintRecord* b = headOf(y);
    if (isOpen(a) || isOpen(b)) return -2;
    bool nilA = tagOf(a) == RtlTagListNil, nilB = tagOf(b) == RtlTagListNil;
    if (nilA && nilB) return undecided ? -1 : 1;
    if (nilA || nilB) return 0;
    int s = rtlFieldsStatus(f, rtlListCells(a), rtlListCells(b));
    if (s == 0) return 0;
    if (s < 0) undecided = true;
    x = tailOf(type, a);
    y = tailOf(type, b);
  }
}

void rtlListNotEqual(const void* type, DWORD* x, DWORD* y) {
  x = rtlListRepresentative(x);
  y = rtlListRepresentative(y);
  if (x == y) Fail();
  int o = rtlCellAgeOrder(A(x), A(y));
  if (o < 0) return;  // one contains the other: they always differ
  if (o == 0) {
    DWORD* t = x;
    x = y;
    y = t;
  }
  DWORD* cx = x;
  RtlConstraintRecord* r = headOf(cx);
  if (isOpen(r)) {
    if (!namesFrom(*cx, y)) rtlRecordPush(cx, RtlTagListNe, A(y));
    return;
  }
  RtlConstraintRecord* b = headOf(rtlListRepresentative(y));
  bool yCell = b && tagOf(b) == RtlTagListCell, yNil = b && tagOf(b) == RtlTagListNil;
  if (tagOf(r) == RtlTagListNil) {
    if (yCell) return;
    if (yNil) Fail();
  } else if (tagOf(r) == RtlTagListCell) {
    if (yNil) return;
    if (yCell) {
      int s = rtlListStatus(type, cx, y);
      if (s == 1) Fail();
      if (s == 0) return;
    }
  } else {
    rtlRaise(RTL_ERR_TYPE_CHECK);
  }
  if (!namesFrom(r->older, y)) rtlRecordInsert(cx, RtlTagListNe, A(y));
}

void rtlListEqualValue(const void* type, DWORD* x, DWORD value) {
  const RtlFieldListHead* f = fieldsOf(type);
  for (const RtlListCell* v = (const RtlListCell*)(ULONG_PTR)value;; v = v->next) {
    if (!v) {
      rtlListMakeNil(x);
      return;
    }
    RtlConstraintRecord* k = rtlListMakeCell(type, x);
    rtlFieldsEqualValue(f, rtlListCells(k), v + 1);
    x = tailOf(type, k);
  }
}

void rtlListNotEqualValue(const void* type, DWORD* x, DWORD value) {
  RtlConstraintRecord* r = headOf(rtlListRepresentative(x));
  bool nil = r && tagOf(r) == RtlTagListNil, cell = r && tagOf(r) == RtlTagListCell;
  if (!value) {
    if (nil) Fail();
    if (cell) return;
  } else if (nil) {
    return;
  }
  if (DWORD* y = rtlValueVariable(type, value)) rtlListNotEqual(type, x, y);
}

int WINAPI linitv(const void* type, DWORD* out) {
  *out = rtlHeapAlloc(fieldsOf(type)->size + 4);
  ((RtlListCell*)(ULONG_PTR)*out)->next = nullptr;
  return 1;
}

int WINAPI ltestl(const void* type, DWORD* cell, DWORD* out) {
  RtlConstraintRecord* k = rtlListMakeCell(type, cell);
  if (out) *out = A(k);
  return 1;
}

int WINAPI ltestl_ex(DWORD, DWORD, DWORD, DWORD) { return 1; }

int WINAPI lkwakes(const void* type, DWORD* cell) {
  const RtlFieldListHead* f = fieldsOf(type);
  for (;;) {
    RtlConstraintRecord* r = headOf(rtlListRepresentative(cell));
    if (!r || tagOf(r) != RtlTagListCell) return 1;
    rtlFieldsWake(f, rtlListCells(r));
    cell = tailOf(type, r);
  }
}

DWORD** rtlCellAddresses(DWORD* cells, int n) {
  DWORD** list = (DWORD**)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (n ? n : 1)));
  for (int i = 0; i < n; i++) list[i] = &cells[i];
  return list;
}

// ---- nondeterministic routines (lists.S) -----------------------------------------------------

int WINAPI rtlListSettle(const void* type, DWORD* cell, DWORD from);
int WINAPI rtlListDiffer(const void* type, DWORD* x, DWORD* y);

}  // extern "C"

namespace {

// A list of nondeterministic calls made one after the other, each resumed after its returns.
using CallList = RtlCallList;


int fieldsCalls(RtlStep* s, void* state, const void* routine) {
  CallList* st = (CallList*)state;
  if (s->alt != -1) return rtlRunCalls(s, st);
  const RtlFieldListHead* f = (const RtlFieldListHead*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cells = cellAt(rtlStepArgs(s)[1]);
  st->calls = rtlNewCalls(f->count);
  for (int k = 0; k < f->count; k++) {
    int i = f->count - 1 - k;
    st->calls[k] = RtlStepCall{routine, 2, {A(fieldType(f, i)), A(&cells[i])}};
  }
  st->count = f->count;
  return rtlRunCalls(s, st);
}

// The 'K' records of a list from its representative on, and the cell where they end (its
// representative: Nil or open).
struct Spine {
  int length;
  RtlConstraintRecord** records;
  DWORD** owners;
  DWORD* end;
};

Spine spineOf(const void* type, DWORD* cell) {
  Spine sp{0, nullptr, nullptr, nullptr};
  int n = 0;
  for (DWORD* c = rtlListRepresentative(cell);;) {
    RtlConstraintRecord* r = headOf(c);
    if (!r || tagOf(r) != RtlTagListCell) break;
    n++;
    c = rtlListRepresentative(tailOf(type, r));
  }
  sp.length = n;
  sp.records = (RtlConstraintRecord**)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (n ? n : 1)));
  sp.owners = (DWORD**)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (n ? n : 1)));
  DWORD* c = rtlListRepresentative(cell);
  for (int i = 0; i < n; i++) {
    sp.owners[i] = c;
    sp.records[i] = headOf(c);
    c = rtlListRepresentative(tailOf(type, sp.records[i]));
  }
  sp.end = c;
  return sp;
}

RtlStepCall settleCall(const void* type, DWORD* cell, DWORD from) {
  return RtlStepCall{(const void*)&rtlListSettle, 3, {A(type), A(cell), from}};
}

int elimStart(RtlStep* s, CallList* st, const void* type, DWORD* cell) {
  Spine sp = spineOf(type, cell);
  const RtlFieldListHead* f = fieldsOf(type);
  st->calls = rtlNewCalls(2 * sp.length + 1);
  int k = 0;
  for (int i = 0; i < sp.length; i++) st->calls[k++] = settleCall(type, sp.owners[i], sp.records[i]->older);
  st->calls[k++] = settleCall(type, sp.end, *sp.end);
  for (int i = sp.length - 1; i >= 0; i--)
    st->calls[k++] = RtlStepCall{(const void*)&rtlFieldsElim, 2, {A(f), A(rtlListCells(sp.records[i]))}};
  st->count = k;
  return rtlRunCalls(s, st);
}

struct MemberState {
  RtlConstraintRecord* cell;  // the 'K' record of the current cell
};

struct TailCallState {
  int phase;  // trailed
  RtlConstraintRecord* cell;
  DWORD local;  // a logical cell of this frame (the length of the tail)
  RtlStepCall call;
};

struct DifferState {
  DWORD* x;
  DWORD* y;
  int positions;  // alternatives that post a field's disequality (0 or the field count)
  int tails;      // 1 when the last alternative is the tails' difference
  RtlStepCall call;
};

struct SettleState {
  DWORD current;  // trailed: the pending disequality being settled
  RtlStepCall call;
};

static_assert(sizeof(CallList) <= RTL_LIST_STEP_STATE_BYTES && sizeof(MemberState) <= RTL_LIST_STEP_STATE_BYTES &&
                  sizeof(TailCallState) <= RTL_LIST_STEP_STATE_BYTES &&
                  sizeof(DifferState) <= RTL_LIST_STEP_STATE_BYTES && sizeof(SettleState) <= RTL_LIST_STEP_STATE_BYTES,
              "the state lists.S gives each step");

}  // namespace

extern "C" {

int rtlFieldsForceStep(RtlStep* s, void* state) { return fieldsCalls(s, state, (const void*)&Zqpred_tforce); }
int rtlFieldsElimStep(RtlStep* s, void* state) { return fieldsCalls(s, state, (const void*)&Zqpred_telim); }

int rtlFieldsDifferStep(RtlStep* s, void*) {
  const RtlFieldListHead* f = (const RtlFieldListHead*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* a = cellAt(rtlStepArgs(s)[1]);
  DWORD** b = (DWORD**)(ULONG_PTR)rtlStepArgs(s)[2];
  int n = f->count;
  if (s->alt == -1) {
    if (n <= 0) return RTL_STEP_FAIL;
    s->choices = n - 1;
    return RTL_STEP_CHOICE;
  }
  int p = n - 1 - s->alt;
  tnell(fieldType(f, p), &a[p], b[p]);
  return RTL_STEP_SUCCEED;
}

// x != y settled by choice: a head field differs (one alternative per field, while the heads
// are undecided) or, last, the tails differ (while they are undecided).
int rtlListDifferStep(RtlStep* s, void* state) {
  DifferState* st = (DifferState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  const RtlFieldListHead* f = fieldsOf(type);
  if (s->alt == RTL_STEP_RETURNED) return RTL_STEP_SUCCEED;
  if (s->alt == -1) {
    DWORD* x = cellAt(rtlStepArgs(s)[1]);
    DWORD* y = cellAt(rtlStepArgs(s)[2]);
    int status = rtlListStatus(type, x, y);
    if (status == 1) return RTL_STEP_FAIL;
    if (status == 0) return RTL_STEP_SUCCEED;
    st->x = rtlListRepresentative(x);
    st->y = rtlListRepresentative(y);
    RtlConstraintRecord* a = headOf(st->x);
    RtlConstraintRecord* b = headOf(st->y);
    if (isOpen(a) || isOpen(b) || tagOf(a) != RtlTagListCell || tagOf(b) != RtlTagListCell) {
      rtlListNotEqual(type, x, y);
      return RTL_STEP_SUCCEED;
    }
    st->positions = rtlFieldsStatus(f, rtlListCells(a), rtlListCells(b)) < 0 ? f->count : 0;
    st->tails = rtlListStatus(type, tailOf(type, a), tailOf(type, b)) != 1;
    int total = st->positions + st->tails;
    if (total == 0) return RTL_STEP_FAIL;
    s->choices = total - 1;
    return RTL_STEP_CHOICE;
  }
  int item = st->positions + st->tails - 1 - s->alt;
  RtlConstraintRecord* a = headOf(st->x);
  RtlConstraintRecord* b = headOf(st->y);
  if (item < st->positions) {
    tnell(fieldType(f, item), &rtlListCells(a)[item], &rtlListCells(b)[item]);
    return RTL_STEP_SUCCEED;
  }
  st->call = RtlStepCall{(const void*)&rtlListDiffer, 3, {A(type), A(tailOf(type, a)), A(tailOf(type, b))}};
  return rtlStepSetCall(s, &st->call);
}

// The pending disequalities of cell from the record `from` on, up to an alias: each one whose
// other list is Nil or a cell is decided (equal: Fail) or settled by rtlListDiffer.
int rtlListSettleStep(RtlStep* s, void* state) {
  SettleState* st = (SettleState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = cellAt(rtlStepArgs(s)[1]);
  DWORD w = s->alt == -1 ? rtlStepArgs(s)[2] : recordAt(st->current)->older;
  for (; w; w = recordAt(w)->older) {
    RtlConstraintRecord* r = recordAt(w);
    if (tagOf(r) == RtlTagListAlias) break;
    if (tagOf(r) != RtlTagListNe) continue;
    DWORD* z = cellAt(r->datum);
    RtlConstraintRecord* h = headOf(rtlListRepresentative(z));
    if (isOpen(h)) continue;
    int status = rtlListStatus(type, cell, z);
    if (status == 1) Fail();
    if (status == 0 || status == -2) continue;  // -2: an open list somewhere settles nothing
    htrailio(&st->current, w);
    st->call = RtlStepCall{(const void*)&rtlListDiffer, 3, {A(type), A(cell), A(z)}};
    return rtlStepSetCall(s, &st->call);
  }
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

int rtlLforceStep(RtlStep* s, void* state) {
  CallList* st = (CallList*)state;
  if (s->alt != -1) return rtlRunCalls(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = rtlListRepresentative(cellAt(rtlStepArgs(s)[1]));
  RtlConstraintRecord* h = headOf(cell);
  if (!(InitFlags & RTL_INIT_SOLVER)) {
    if (isOpen(h) || tagOf(h) == RtlTagListCell) return elimStart(s, st, type, cell);
    st->calls = rtlNewCalls(1);
    st->calls[0] = settleCall(type, cell, *cell);
    st->count = 1;
    return rtlRunCalls(s, st);
  }
  if (isOpen(h)) rtlRaise(RTL_ERR_UNCONSTRAINED);
  // The tail first: the cells from the last to the first, each its fields and then its
  // pending disequalities.  A Nil list (and the Nil at the end) settles its own: a list made
  // Nil after it was declared different from another one that became Nil too must fail.
  Spine sp = spineOf(type, cell);
  if (isOpen(headOf(sp.end))) rtlRaise(RTL_ERR_UNCONSTRAINED);
  const RtlFieldListHead* f = fieldsOf(type);
  st->calls = rtlNewCalls(2 * sp.length + 1);
  int k = 0;
  st->calls[k++] = settleCall(type, sp.end, *sp.end);
  for (int i = sp.length - 1; i >= 0; i--) {
    st->calls[k++] = RtlStepCall{(const void*)&rtlFieldsForce, 2, {A(f), A(rtlListCells(sp.records[i]))}};
    st->calls[k++] = settleCall(type, sp.owners[i], sp.records[i]->older);
  }
  st->count = k;
  return rtlRunCalls(s, st);
}

int rtlLelimStep(RtlStep* s, void* state) {
  CallList* st = (CallList*)state;
  if (s->alt != -1) return rtlRunCalls(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  return elimStart(s, st, type, cellAt(rtlStepArgs(s)[1]));
}

// The value of a list variable: a fresh list with a cell per 'K', every element's fields
// enumerated, the last cell and the last field first.
int rtlListLtovStep(RtlStep* s, void* state) {
  CallList* st = (CallList*)state;
  if (s->alt != -1) return rtlRunCalls(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = cellAt(rtlStepArgs(s)[1]);
  DWORD* out = cellAt(rtlStepArgs(s)[2]);
  Spine sp = spineOf(type, cell);
  if (isOpen(headOf(sp.end))) rtlRaise(RTL_ERR_UNCONSTRAINED);
  const RtlFieldListHead* f = fieldsOf(type);
  st->calls = rtlNewCalls(sp.length * f->count);
  DWORD* link = out;
  BYTE** values = (BYTE**)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (sp.length ? sp.length : 1)));
  for (int i = 0; i < sp.length; i++) {
    linitv(type, link);
    values[i] = (BYTE*)(ULONG_PTR)*link;
    link = (DWORD*)values[i];
  }
  *link = 0;
  int k = 0;
  for (int i = sp.length - 1; i >= 0; i--)
    for (int j = f->count - 1; j >= 0; j--)
      st->calls[k++] = RtlStepCall{(const void*)&Zqpred_tltov, 3,
                                   {A(fieldType(f, j)), A(&rtlListCells(sp.records[i])[j]),
                                    A(values[i] + 4 + rtlFieldOffset(f, j))}};
  st->count = k;
  return rtlRunCalls(s, st);
}

// member: the head's element equals the given one, or member of the tail.
int rtlMemberlStep(RtlStep* s, void* state) {
  MemberState* st = (MemberState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  const RtlFieldListHead* f = fieldsOf(type);
  if (s->alt == 1) {
    DWORD** element = (DWORD**)(ULONG_PTR)rtlStepArgs(s)[2];
    for (int i = 0; i < f->count; i++) teqll(fieldType(f, i), &rtlListCells(st->cell)[i], element[i]);
    return RTL_STEP_SUCCEED;
  }
  // First call or the second alternative: the next cell, with a choice point of its own.  The
  // state changes only while no choice point of this routine is alive.
  DWORD* list = s->alt == -1 ? cellAt(rtlStepArgs(s)[1]) : tailOf(type, st->cell);
  st->cell = rtlListMakeCell(type, list);
  s->choices = 1;
  return RTL_STEP_CHOICE;
}

// not-member: the list is Nil, or its head differs from the element and the tail does not
// hold it.
int rtlNmemberlStep(RtlStep* s, void* state) {
  TailCallState* st = (TailCallState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* list = cellAt(rtlStepArgs(s)[1]);
  DWORD** element = (DWORD**)(ULONG_PTR)rtlStepArgs(s)[2];
  const RtlFieldListHead* f = fieldsOf(type);
  switch (s->alt) {
    case -1: s->choices = 1; return RTL_STEP_CHOICE;
    case 1: rtlListMakeNil(list); return RTL_STEP_SUCCEED;
    case 0: {
      st->cell = rtlListMakeCell(type, list);
      int status = 1;
      for (int i = 0; i < f->count && status != 0; i++) {
        int e = rtlEqualityStatus(fieldType(f, i), &rtlListCells(st->cell)[i], element[i]);
        if (e == 0) status = 0;
        else if (e < 0) status = -1;
      }
      if (status == 1) return RTL_STEP_FAIL;
      if (status < 0) {
        st->call = RtlStepCall{(const void*)&rtlFieldsDiffer, 3, {A(f), A(rtlListCells(st->cell)), A(element)}};
        return rtlStepSetCall(s, &st->call);
      }
      st->phase = 1;
      break;
    }
    default:  // RTL_STEP_RETURNED
      if (st->phase == 1) return RTL_STEP_SUCCEED;
      htrailio((DWORD*)&st->phase, 1);
      break;
  }
  st->call = RtlStepCall{(const void*)&Zqpred_nmemberl, 3, {A(type), A(tailOf(type, st->cell)), A(element)}};
  return rtlStepSetCall(s, &st->call);
}

// length: Nil with n = 0, or a cell with n >= 1 and the tail's length m = n - 1, m a variable of
// this routine's frame (kept alive by the return that keeps choice points).
int rtlLlenlStep(RtlStep* s, void* state) {
  TailCallState* st = (TailCallState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* list = cellAt(rtlStepArgs(s)[1]);
  DWORD* n = cellAt(rtlStepArgs(s)[2]);
  switch (s->alt) {
    case -1: s->choices = 1; return RTL_STEP_CHOICE;
    case 1:
      rtlListMakeNil(list);
      heql(n, nullptr, 0);
      hkwakes(n);
      return RTL_STEP_SUCCEED;
    case 0: {
      RtlConstraintRecord* k = rtlListMakeCell(type, list);
      hltel(nullptr, n, -1);
      heql(&st->local, n, -1);
      hkwakes(&st->local);
      st->call = RtlStepCall{(const void*)&Zqpred_llenl, 3, {A(type), A(tailOf(type, k)), A(&st->local)}};
      return rtlStepSetCall(s, &st->call);
    }
    default: return RTL_STEP_SUCCEED;
  }
}

// append: a is Nil and b = c, or a and c are cells with equal heads and append(a.tail, b,
// c.tail).
int rtlAppendlStep(RtlStep* s, void* state) {
  TailCallState* st = (TailCallState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* a = cellAt(rtlStepArgs(s)[1]);
  DWORD* b = cellAt(rtlStepArgs(s)[2]);
  DWORD* c = cellAt(rtlStepArgs(s)[3]);
  switch (s->alt) {
    case -1: s->choices = 1; return RTL_STEP_CHOICE;
    case 1:
      rtlListMakeNil(a);
      rtlListEqual(type, b, c);
      return RTL_STEP_SUCCEED;
    case 0: {
      RtlConstraintRecord* ka = rtlListMakeCell(type, a);
      RtlConstraintRecord* kc = rtlListMakeCell(type, c);
      rtlFieldsEqual(fieldsOf(type), rtlListCells(ka), rtlListCells(kc));
      st->call = RtlStepCall{(const void*)&Zqpred_appendl, 4, {A(type), A(tailOf(type, ka)), A(b), A(tailOf(type, kc))}};
      return rtlStepSetCall(s, &st->call);
    }
    default: return RTL_STEP_SUCCEED;
  }
}

}  // extern "C"

RtlStepCall* rtlNewCalls(int n) {
  return (RtlStepCall*)(ULONG_PTR)rtlHeapAllocExact((DWORD)(sizeof(RtlStepCall) * (n ? n : 1)));
}

int rtlRunCalls(RtlStep* s, RtlCallList* st) {
  if (s->alt == RTL_STEP_RETURNED) {
    if (s->result == 0) return RTL_STEP_FAIL;
    htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  }
  if (st->next >= st->count) {
    s->result = 1;
    return RTL_STEP_SUCCEED;
  }
  return rtlStepSetCall(s, &st->calls[st->next]);
}
