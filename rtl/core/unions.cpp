// Union logical variables.  See unions.h.
#include "unions.h"

#include <cstring>

#include "choice.h"
#include "compound.h"
#include "dispatch.h"
#include "heap.h"
#include "lists.h"
#include "rtl_errors.h"
#include "runner.h"
#include "skeleton.h"

namespace {

inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }
inline RtlConstraintRecord* recordAt(DWORD w) { return (RtlConstraintRecord*)(ULONG_PTR)w; }
inline RtlConstraintRecord* headOf(const DWORD* cell) { return recordAt(*cell); }
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }
inline DWORD* cellAt(DWORD w) { return (DWORD*)(ULONG_PTR)w; }
inline bool isBound(const RtlConstraintRecord* r) { return r && tagOf(r) == RtlTagUnionBound; }
inline bool isOpen(const RtlConstraintRecord* r) { return !r || tagOf(r) == RtlTagUnionNe; }

// The payload field list of alternative i (0: none), checked against the type.
const RtlFieldListHead* payloadOf(const void* type, int i) {
  if (i < 0 || i >= rtlUnionCount(type)) rtlRaise(RTL_ERR_TYPE_CHECK);
  return rtlUnionAlternativeAt(type, i)->payload;
}
inline int payloadCount(const RtlFieldListHead* p) { return p ? p->count : 0; }
inline bool enumerable(const void* type) { return !(rtlTypeFlagsOf(type) & RtlTypeNotEnumerable); }

bool namesFrom(DWORD w, DWORD* y) {
  for (; w; w = recordAt(w)->older)
    if (tagOf(recordAt(w)) == RtlTagUnionNe && recordAt(w)->datum == A(y)) return true;
  return false;
}

void byAge(DWORD*& x, DWORD*& y, bool* contains) {
  int o = rtlCellAgeOrder(A(x), A(y));
  *contains = o < 0;
  if (o == 0) {
    DWORD* t = x;
    x = y;
    y = t;
  }
}

}  // namespace

extern "C" {

DWORD* rtlUnionRepresentative(DWORD* cell) {
  for (;;) {
    RtlConstraintRecord* r = headOf(cell);
    if (!r || tagOf(r) != RtlTagUnionAlias) return cell;
    cell = cellAt(r->datum);
  }
}

RtlConstraintRecord* rtlUnionBind(const void* type, int i, DWORD* cell) {
  const RtlFieldListHead* p = payloadOf(type, i);
  unsigned words = (unsigned)payloadCount(p);
  RtlConstraintRecord* r = rtlPushCellRecord(cell, RtlTagUnionBound | ((DWORD)i << 8), words);
  if (p) rtlFieldsInit(p, rtlUnionPayload(r));
  return r;
}

int rtlUnionStatus(const void* type, DWORD* x, DWORD* y) {
  if (x == y) return 1;
  x = rtlUnionRepresentative(x);
  y = rtlUnionRepresentative(y);
  if (x == y) return 1;
  RtlConstraintRecord* a = headOf(x);
  RtlConstraintRecord* b = headOf(y);
  if (!isBound(a) || !isBound(b)) return -1;
  int i = rtlUnionRecordAlternative(a);
  if (i != rtlUnionRecordAlternative(b)) return 0;
  const RtlFieldListHead* p = payloadOf(type, i);
  if (!payloadCount(p)) return 1;
  return rtlFieldsStatus(p, rtlUnionPayload(a), rtlUnionPayload(b));
}

void rtlUnionEqual(const void* type, DWORD* x, DWORD* y) {
  // Ordered through the representatives: an alias that would make a variable part of its own
  // payload is containment, and fails.
  x = rtlUnionRepresentative(x);
  y = rtlUnionRepresentative(y);
  if (x == y) return;
  bool contains;
  byAge(x, y, &contains);
  if (contains) Fail();
  DWORD* cx = x;
  DWORD w = *cx;
  while (w) {
    RtlConstraintRecord* r = recordAt(w);
    switch (tagOf(r)) {
      case RtlTagUnionAlias:
        cx = cellAt(r->datum);
        if (cx == y) return;
        w = *cx;
        continue;
      case RtlTagUnionBound: {
        DWORD* ry = rtlUnionRepresentative(y);
        if (ry == cx) return;
        RtlConstraintRecord* b = headOf(ry);
        int i = rtlUnionRecordAlternative(r);
        if (isBound(b)) {
          if (rtlUnionRecordAlternative(b) != i) Fail();
        } else {
          b = rtlUnionBind(type, i, ry);
        }
        const RtlFieldListHead* p = payloadOf(type, i);
        if (p) rtlFieldsEqual(p, rtlUnionPayload(r), rtlUnionPayload(b));
        return;
      }
      case RtlTagUnionNe:
        rtlUnionNotEqual(type, cellAt(r->datum), y);
        w = r->older;
        continue;
      default: rtlRaise(RTL_ERR_TYPE_CHECK);
    }
  }
  rtlRecordPush(cx, RtlTagUnionAlias, A(y));
}

void rtlUnionNotEqual(const void* type, DWORD* x, DWORD* y) {
  x = rtlUnionRepresentative(x);
  y = rtlUnionRepresentative(y);
  if (x == y) Fail();
  bool contains;
  byAge(x, y, &contains);
  if (contains) return;
  DWORD* cx = x;
  RtlConstraintRecord* r = headOf(cx);
  if (isOpen(r)) {
    if (!namesFrom(*cx, y)) rtlRecordPush(cx, RtlTagUnionNe, A(y));
    return;
  }
  if (!isBound(r)) rtlRaise(RTL_ERR_TYPE_CHECK);
  if (isBound(headOf(rtlUnionRepresentative(y)))) {
    int s = rtlUnionStatus(type, cx, y);
    if (s == 1) Fail();
    if (s == 0) return;
  }
  if (!namesFrom(r->older, y)) rtlRecordInsert(cx, RtlTagUnionNe, A(y));
}

void rtlUnionEqualValue(const void* type, DWORD* x, DWORD value) {
  const RtlUnionValue* v = (const RtlUnionValue*)(ULONG_PTR)value;
  DWORD* c = rtlUnionRepresentative(x);
  RtlConstraintRecord* r = headOf(c);
  const RtlFieldListHead* p = payloadOf(type, v->alternative);
  if (isBound(r)) {
    if (rtlUnionRecordAlternative(r) != v->alternative) Fail();
  } else {
    r = rtlUnionBind(type, v->alternative, c);
  }
  if (p) rtlFieldsEqualValue(p, rtlUnionPayload(r), v + 1);
}

void rtlUnionNotEqualValue(const void* type, DWORD* x, DWORD value) {
  const RtlUnionValue* v = (const RtlUnionValue*)(ULONG_PTR)value;
  const RtlFieldListHead* p = payloadOf(type, v->alternative);
  RtlConstraintRecord* r = headOf(rtlUnionRepresentative(x));
  if (isBound(r)) {
    if (rtlUnionRecordAlternative(r) != v->alternative) return;
    if (!payloadCount(p)) Fail();
  }
  if (DWORD* y = rtlValueVariable(type, value)) rtlUnionNotEqual(type, x, y);
}

int WINAPI uinitv(const void* type, int i, DWORD* out) {
  const RtlFieldListHead* p = payloadOf(type, i);
  *out = rtlHeapAlloc((p ? p->size : 0) + 4);
  ((RtlUnionValue*)(ULONG_PTR)*out)->alternative = i;
  return 1;
}

int WINAPI utestl(const void* type, int i, DWORD* cell, DWORD* out) {
  DWORD* c = rtlUnionRepresentative(cell);
  RtlConstraintRecord* r = headOf(c);
  if (isBound(r)) {
    if (rtlUnionRecordAlternative(r) != i) Fail();
  } else {
    r = rtlUnionBind(type, i, c);
  }
  if (out) *out = A(r);
  return 1;
}

int WINAPI ukwakes(const void* type, DWORD* cell) {
  RtlConstraintRecord* r = headOf(rtlUnionRepresentative(cell));
  if (!isBound(r)) return 1;
  const RtlFieldListHead* p = payloadOf(type, rtlUnionRecordAlternative(r));
  if (payloadCount(p)) rtlFieldsWake(p, rtlUnionPayload(r));
  return 1;
}

int WINAPI rtlUnionSettle(const void* type, DWORD* cell, DWORD from);

}  // extern "C"

namespace {

struct CallList : RtlCallList {
  DWORD* cell;  // the variable (its representative)
  DWORD* out;   // the value being made (value enumeration)
};

struct SettleState {
  DWORD current;  // trailed: the pending disequality being looked at
  DWORD* other;   // trailed: the open variable whose alternatives are being tried
  RtlStepCall call;
};

static_assert(sizeof(CallList) <= RTL_UNION_STEP_STATE_BYTES && sizeof(SettleState) <= RTL_UNION_STEP_STATE_BYTES,
              "the state unions.S gives each step");

enum Mode { kForce, kElim, kValue };

// The calls that follow a bound head r: labelling (payload, then the pending disequalities),
// elimination (the pending disequalities, then the payload) or the value (each payload field
// into a fresh union value, the last field first).
int boundCalls(RtlStep* s, CallList* st, const void* type, RtlConstraintRecord* r, Mode mode) {
  int i = rtlUnionRecordAlternative(r);
  const RtlFieldListHead* p = payloadOf(type, i);
  int n = payloadCount(p);
  st->calls = rtlNewCalls(n + 2);
  int k = 0;
  RtlStepCall settle{(const void*)&rtlUnionSettle, 3, {A(type), A(st->cell), r->older}};
  switch (mode) {
    case kForce:
      if (n) st->calls[k++] = RtlStepCall{(const void*)&rtlFieldsForce, 2, {A(p), A(rtlUnionPayload(r))}};
      st->calls[k++] = settle;
      break;
    case kElim:
      st->calls[k++] = settle;
      if (n) st->calls[k++] = RtlStepCall{(const void*)&rtlFieldsElim, 2, {A(p), A(rtlUnionPayload(r))}};
      break;
    case kValue: {
      uinitv(type, i, st->out);
      BYTE* value = (BYTE*)(ULONG_PTR)*st->out + 4;
      for (int j = n - 1; j >= 0; j--)
        st->calls[k++] = RtlStepCall{(const void*)&Zqpred_tltov, 3,
                                     {A(rtlFieldType(rtlFieldAt(p, j))), A(&rtlUnionPayload(r)[j]),
                                      A(value + rtlFieldOffset(p, j))}};
      break;
    }
  }
  st->next = 0;
  st->count = k;
  return rtlRunCalls(s, st);
}

// The alternatives of an open variable, 0 first: one choice point, then the calls of `mode`.
int enumerate(RtlStep* s, CallList*, const void* type) {
  int n = rtlUnionCount(type);
  if (n <= 0) return RTL_STEP_FAIL;
  s->choices = n - 1;
  return RTL_STEP_CHOICE;
}

int unionStep(RtlStep* s, void* state, Mode mode) {
  CallList* st = (CallList*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == RTL_STEP_RETURNED) return rtlRunCalls(s, st);
  Mode after = mode == kElim ? kForce : mode;  // an enumerated alternative is labelled
  if (s->alt >= 0) {
    int i = rtlUnionCount(type) - 1 - s->alt;
    return boundCalls(s, st, type, rtlUnionBind(type, i, st->cell), after);
  }
  if (mode == kForce && !(InitFlags & RTL_INIT_SOLVER)) mode = kElim;
  st->cell = rtlUnionRepresentative(cellAt(rtlStepArgs(s)[1]));
  if (mode == kValue) st->out = cellAt(rtlStepArgs(s)[2]);
  RtlConstraintRecord* r = headOf(st->cell);
  if (isBound(r)) return boundCalls(s, st, type, r, mode);
  if (mode == kElim) {
    // Two or more disequalities on an open variable are settled by trying its alternatives.
    if (r && r->older && enumerable(type)) return enumerate(s, st, type);
    return RTL_STEP_SUCCEED;
  }
  if (!enumerable(type)) rtlRaise(RTL_ERR_UNCONSTRAINED);
  return enumerate(s, st, type);
}

}  // namespace

extern "C" {

int rtlUforceStep(RtlStep* s, void* state) { return unionStep(s, state, kForce); }
int rtlUelimStep(RtlStep* s, void* state) { return unionStep(s, state, kElim); }
int rtlUnionLtovStep(RtlStep* s, void* state) { return unionStep(s, state, kValue); }

// Every value of the type: the alternatives 0 first, each with every value of its payload
// fields (the last field varying fastest).
int rtlUnionVtovStep(RtlStep* s, void* state) {
  CallList* st = (CallList*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt == RTL_STEP_RETURNED) return rtlRunCalls(s, st);
  if (s->alt == -1) {
    st->out = cellAt(rtlStepArgs(s)[1]);
    return enumerate(s, st, type);
  }
  int i = rtlUnionCount(type) - 1 - s->alt;
  const RtlFieldListHead* p = payloadOf(type, i);
  int n = payloadCount(p);
  uinitv(type, i, st->out);
  BYTE* value = (BYTE*)(ULONG_PTR)*st->out + 4;
  st->calls = rtlNewCalls(n);
  for (int j = 0; j < n; j++)
    st->calls[j] = RtlStepCall{(const void*)&Zqpred_tvtov, 2, {A(rtlFieldType(rtlFieldAt(p, j))), A(value + rtlFieldOffset(p, j))}};
  st->next = 0;
  st->count = n;
  return rtlRunCalls(s, st);
}

// The pending disequalities of a bound variable from `from` on, up to an alias: against a bound
// variable they are decided (equal: Fail) or settled by a differing payload field; an open
// other variable of an enumerable type is bound to each of its alternatives in turn and the same
// disequality looked at again.
int rtlUnionSettleStep(RtlStep* s, void* state) {
  SettleState* st = (SettleState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = cellAt(rtlStepArgs(s)[1]);
  DWORD w;
  if (s->alt == -1) {
    w = rtlStepArgs(s)[2];
  } else if (s->alt == RTL_STEP_RETURNED) {
    w = recordAt(st->current)->older;
  } else {
    rtlUnionBind(type, rtlUnionCount(type) - 1 - s->alt, st->other);
    w = st->current;
  }
  RtlConstraintRecord* self = headOf(cell);
  for (; w; w = recordAt(w)->older) {
    RtlConstraintRecord* r = recordAt(w);
    if (tagOf(r) == RtlTagUnionAlias) break;
    if (tagOf(r) != RtlTagUnionNe || !isBound(self)) continue;
    DWORD* z = rtlUnionRepresentative(cellAt(r->datum));
    RtlConstraintRecord* h = headOf(z);
    if (isBound(h)) {
      int status = rtlUnionStatus(type, cell, z);
      if (status == 1) Fail();
      if (status == 0) continue;
      const RtlFieldListHead* p = payloadOf(type, rtlUnionRecordAlternative(self));
      htrailio(&st->current, w);
      st->call = RtlStepCall{(const void*)&rtlFieldsDiffer, 3,
                             {A(p), A(rtlUnionPayload(self)), A(rtlCellAddresses(rtlUnionPayload(h), p->count))}};
      return rtlStepSetCall(s, &st->call);
    }
    if (!enumerable(type) || rtlUnionCount(type) <= 0) continue;
    htrailio(&st->current, w);
    htrailio((DWORD*)&st->other, A(z));
    s->choices = rtlUnionCount(type) - 1;
    return RTL_STEP_CHOICE;
  }
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

}  // extern "C"
