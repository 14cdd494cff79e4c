// The type-dispatching layer.  See dispatch.h.  The nondeterministic operations are assembly
// entries (dispatch.S) that ask a resolver here for the family's routine and jump to it with the
// caller's arguments, the type argument removed where the family's routine does not take it.
#include "dispatch.h"

#include <cstring>

#include "bigint.h"
#include "choice.h"
#include "compound.h"
#include "ifamily.h"
#include "lfamily.h"
#include "lists.h"
#include "relations.h"
#include "rfamily.h"
#include "sfamily.h"
#include "unions.h"
#include "rtl_errors.h"
#include "skeleton.h"

namespace {

typedef long long i64;

__attribute__((noreturn)) void badKind() { rtlRaise(RTL_ERR_TYPE_CHECK); }
__attribute__((noreturn)) void unsupported() { rtlRaise(RTL_ERR_UNIMPLEMENTED); }

inline unsigned kindOf(const void* type) { return rtlTypeKindOf(type); }

int WINAPI nothing2(const void*, DWORD*) { return 1; }
int WINAPI realForce(DWORD* x) {
  rtlRealForce(x);
  return 1;
}
int WINAPI realValue(DWORD* x, DWORD* out) {
  rtlRealValue(x, (double*)out);
  return 1;
}

// Whether a value slot's content is a value of the type: numbers within the type's bounds, union
// alternatives, list elements, tuple fields and array elements (of the type's length when it has
// one) in theirs.  R and string values always are.
bool fits(const void* type, DWORD value);
bool fieldsFit(const RtlFieldListHead* f, const BYTE* v) {
  for (int i = 0; i < f->count; i++) {
    const void* ft = rtlFieldType(rtlFieldAt(f, i));
    DWORD w;
    std::memcpy(&w, v, 4);
    if (kindOf(ft) != RtlKindR && !fits(ft, w)) return false;
    v += rtlValueWidth(ft);
  }
  return true;
}
bool fits(const void* type, DWORD value) {
  switch (kindOf(type)) {
    case RtlKindI: {
      const RtlTypeDescI* t = (const RtlTypeDescI*)type;
      return (int)value >= t->low && (int)value <= t->high;
    }
    case RtlKindL32: {
      const RtlTypeDescL32* t = (const RtlTypeDescL32*)type;
      return (int)value >= t->low && (int)value <= t->high;
    }
    case RtlKindL: {
      const RtlTypeDescL* t = (const RtlTypeDescL*)type;
      const RtlBig* v = (const RtlBig*)(ULONG_PTR)value;
      return !(t->low && rtlBigCompare(v, (const RtlBig*)t->low) < 0) &&
             !(t->high && rtlBigCompare(v, (const RtlBig*)t->high) > 0);
    }
    case RtlKindUnion: {
      const RtlUnionValue* v = (const RtlUnionValue*)(ULONG_PTR)value;
      if (v->alternative < 0 || v->alternative >= rtlUnionCount(type)) return false;
      const RtlFieldListHead* p = rtlUnionAlternativeAt(type, v->alternative)->payload;
      return !p || fieldsFit(p, (const BYTE*)(v + 1));
    }
    case RtlKindList:
      for (const RtlListCell* c = (const RtlListCell*)(ULONG_PTR)value; c; c = c->next)
        if (!fieldsFit(rtlTypeFields(type), (const BYTE*)(c + 1))) return false;
      return true;
    case RtlKindTuple: return fieldsFit(rtlTypeFields(type), (const BYTE*)(ULONG_PTR)value);
    case RtlKindArray: case RtlKindInjArray: {
      const RtlArrayValue* v = (const RtlArrayValue*)(ULONG_PTR)value;
      int n = ((const RtlTypeDescArray*)type)->length;
      if (n >= 0 && n != v->count) return false;
      const void* et = rtlArrayElemType(type);
      if (kindOf(et) == RtlKindR) return true;
      const BYTE* e = (const BYTE*)(v + 1);
      for (int i = 0; i < v->count; i++, e += rtlValueWidth(et)) {
        DWORD w;
        std::memcpy(&w, e, 4);
        if (!fits(et, w)) return false;
      }
      return true;
    }
    default: return true;
  }
}

// The resolvers' answer: the routine (EAX) and 1 in EDX when the type argument is dropped.
typedef unsigned long long Target;
inline Target keep(const void* fn) { return (DWORD)(ULONG_PTR)fn; }
inline Target drop(const void* fn) { return (DWORD)(ULONG_PTR)fn | (1ULL << 32); }

}  // namespace

extern "C" {

int rtlL32VtovStep(RtlStep* s, void* state);
int rtlLVtovStep(RtlStep* s, void* state);
int WINAPI rtlL32Vtov(const void* type, DWORD* out);  // dispatch.S
int WINAPI rtlLVtov(const void* type, DWORD* out);

int WINAPI tinitl(const void* type, DWORD* x) {
  switch (kindOf(type)) {
    case RtlKindI: return hinitl(type, x);
    case RtlKindR: case RtlKindS: case RtlKindUnion: case RtlKindList: case RtlKindRelation:
      rtlFreshChain(x);  // a fresh variable: its family builds records on demand
      return 1;
    case RtlKindTuple: rtlTupleInit(type, x); return 1;
    case RtlKindArray: case RtlKindInjArray: rtlArrayInit(type, x); return 1;
    case RtlKindL32: rtlL32Init(type, x); return 1;
    case RtlKindL: rtlLInit(type, x); return 1;
    default: badKind();
  }
}

int WINAPI teqll(const void* type, DWORD* x, DWORD* y) {
  switch (kindOf(type)) {
    case RtlKindI: return heql(x, y, 0);
    case RtlKindR: return reql(x, 0.0, y);
    case RtlKindTuple: rtlTupleEqual(type, x, y); return 1;
    case RtlKindArray: case RtlKindInjArray: rtlArrayEqual(type, x, y); return 1;
    case RtlKindL32: rtlL32Relate(0, x, y, 0); return 1;
    case RtlKindL: rtlLRelate(0, x, y, nullptr); return 1;
    case RtlKindS: return seqll(x, y);
    case RtlKindUnion: rtlUnionEqual(type, x, y); return 1;
    case RtlKindList: rtlListEqual(type, x, y); return 1;
    default: badKind();
  }
}

int WINAPI tnell(const void* type, DWORD* x, DWORD* y) {
  switch (kindOf(type)) {
    case RtlKindI: return hnel(x, y, 0);
    case RtlKindR: return rnel(x, 0.0, y);
    case RtlKindTuple: rtlTupleNotEqual(type, x, y); return 1;
    case RtlKindArray: case RtlKindInjArray: rtlArrayNotEqual(type, x, y); return 1;
    case RtlKindL32: rtlL32Relate(1, x, y, 0); return 1;
    case RtlKindL: rtlLRelate(1, x, y, nullptr); return 1;
    case RtlKindS: return snell(x, y);
    case RtlKindUnion: rtlUnionNotEqual(type, x, y); return 1;
    case RtlKindList: rtlListNotEqual(type, x, y); return 1;
    default: badKind();
  }
}

int WINAPI teqlv(const void* type, DWORD* x, DWORD value) {
  switch (kindOf(type)) {
    case RtlKindI: return heqlabs(x, (int)value);
    case RtlKindTuple: rtlTupleEqualValue(type, x, value); return 1;
    case RtlKindArray: case RtlKindInjArray: rtlArrayEqualValue(type, x, value); return 1;
    case RtlKindL32: rtlL32Relate(0, nullptr, x, (int)value); return 1;  // value - x = 0
    case RtlKindL: rtlLRelate(0, nullptr, x, (const RtlBig*)(ULONG_PTR)value); return 1;
    case RtlKindS: return seqlv(x, (const char*)(ULONG_PTR)value);
    case RtlKindUnion: rtlUnionEqualValue(type, x, value); return 1;
    case RtlKindList: rtlListEqualValue(type, x, value); return 1;
    default: badKind();  // R (a value does not fit the slot), relations and the invalid kinds
  }
}

void rtlNotEqualValue(const void* type, DWORD* x, DWORD value) {
  switch (kindOf(type)) {
    case RtlKindI: hnelabs(x, (int)value); return;
    case RtlKindL32: rtlL32Relate(1, nullptr, x, (int)value); return;  // value - x != 0
    case RtlKindL: rtlLRelate(1, nullptr, x, (const RtlBig*)(ULONG_PTR)value); return;
    case RtlKindS: rtlStrNotConst(x, (const char*)(ULONG_PTR)value); return;
    case RtlKindUnion: rtlUnionNotEqualValue(type, x, value); return;
    case RtlKindList: rtlListNotEqualValue(type, x, value); return;
    case RtlKindTuple: rtlTupleNotEqualValue(type, x, value); return;
    case RtlKindArray: case RtlKindInjArray: rtlArrayNotEqualValue(type, x, value); return;
    default: badKind();  // R (a value does not fit the slot), relations and the invalid kinds
  }
}

DWORD* rtlValueVariable(const void* type, DWORD value) {
  if (!fits(type, value)) return nullptr;
  if (kindOf(type) == RtlKindInjArray) {
    RtlTypeDescArray* plain = (RtlTypeDescArray*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlTypeDescArray));
    std::memcpy(plain, type, sizeof *plain);
    plain->head.kind = RtlKindArray;
    type = plain;
  }
  // A one-cell record that no chain links: the age order finds rtlValueRoot as the cell's owner.
  RtlConstraintRecord* holder = (RtlConstraintRecord*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlConstraintRecord));
  std::memset(holder, 0, sizeof *holder);
  holder->link = &rtlValueRoot;
  holder->tag = RtlTagTupleFields;
  DWORD* cell = &holder->datum;
  tinitl(type, cell);
  teqlv(type, cell, value);
  return cell;
}

int rtlEqualityStatus(const void* type, DWORD* x, DWORD* y) {
  switch (kindOf(type)) {
    case RtlKindI: return rtlEqualityEntailedI(x, y);
    case RtlKindR: {
      if (x == y) return 1;
      double xl, xh, yl, yh;
      if (rtlRealBounds(x, &xl, &xh) == 3 && rtlRealBounds(y, &yl, &yh) == 3 && xl == xh && yl == yh)
        return xl == yl ? 1 : 0;
      // Disjoint ranges never meet; anything else is left undecided (a pending disequality
      // then settles it by posting x != y, which the R family decides).
      if ((rtlRealBounds(x, &xl, &xh) & 2) && (rtlRealBounds(y, &yl, &yh) & 1) && xh < yl) return 0;
      if ((rtlRealBounds(y, &yl, &yh) & 2) && (rtlRealBounds(x, &xl, &xh) & 1) && yh < xl) return 0;
      return -1;
    }
    case RtlKindTuple: return rtlTupleStatus(type, x, y);
    case RtlKindArray: case RtlKindInjArray: return rtlArrayStatus(type, x, y);
    case RtlKindL: return x == y ? 1 : rtlEqualityEntailedL(x, y);
    // L32 has no equality test: one variable is equal to itself, anything else is undecided.
    case RtlKindL32: return x == y ? 1 : -1;
    case RtlKindS: return rtlStrStatus(x, y);
    case RtlKindUnion: return rtlUnionStatus(type, x, y);
    // A list's "not decidable" (a variable without a record) settles nothing either.
    case RtlKindList: {
      int s = rtlListStatus(type, x, y);
      return s == -2 ? -1 : s;
    }
    default: badKind();
  }
}

int WINAPI tkwakes(const void* type, DWORD* x) {
  if (rtlTypeFlagsOf(type) & RtlTypeNoWake) return 1;
  switch (kindOf(type)) {
    case RtlKindI: return hkwakes(x);
    case RtlKindL32: case RtlKindR: case RtlKindS: case RtlKindL: return 1;
    case RtlKindTuple: return ckwakes(type, x);
    case RtlKindArray: case RtlKindInjArray: return akwakes(x);
    case RtlKindUnion: return ukwakes(type, x);
    case RtlKindList: return lkwakes(type, x);
    case RtlKindRelation: return rtlRelationWake(type, x);
    default: badKind();
  }
}

int WINAPI talldifferent(const void* type, int n, DWORD** cells) {
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) tnell(type, cells[i], cells[j]);
  return 1;
}

// ---- resolvers of the nondeterministic operations (called from dispatch.S) -----------------

Target rtlResolveTltov(const void* type) {
  switch (kindOf(type)) {
    case RtlKindI: return drop((const void*)&Zqpred_hltov);
    case RtlKindR: return drop((const void*)&realValue);
    case RtlKindL32: return drop((const void*)&rtlL32ValueOf);
    case RtlKindL: return drop((const void*)&rtlLValueOf);
    case RtlKindTuple: return keep((const void*)&rtlTupleLtov);
    case RtlKindArray: case RtlKindInjArray: return keep((const void*)&rtlArrayLtov);
    case RtlKindS: return drop((const void*)&rtlStrValueOf);
    case RtlKindUnion: return keep((const void*)&rtlUnionLtov);
    case RtlKindList: return keep((const void*)&rtlListLtov);
    case RtlKindRelation: unsupported();
    default: badKind();
  }
}

Target rtlResolveTvtov(const void* type) {
  if (rtlTypeFlagsOf(type) & RtlTypeNotEnumerable) rtlRaise(RTL_ERR_UNCONSTRAINED);
  switch (kindOf(type)) {
    case RtlKindI: return keep((const void*)&Zqpred_hvtov);
    case RtlKindL32: return keep((const void*)&rtlL32Vtov);
    case RtlKindL: return keep((const void*)&rtlLVtov);
    case RtlKindTuple: return keep((const void*)&rtlTupleVtov);
    case RtlKindArray: case RtlKindInjArray: return keep((const void*)&rtlArrayVtov);
    case RtlKindUnion: return keep((const void*)&rtlUnionVtov);
    default: badKind();
  }
}

Target rtlResolveTelim(const void* type) {
  switch (kindOf(type)) {
    case RtlKindI: return drop((const void*)&Zqpred_helim);
    case RtlKindR: return keep((const void*)&nothing2);
    case RtlKindTuple: return keep((const void*)&Zqpred_celim);
    case RtlKindArray: case RtlKindInjArray: return drop((const void*)&Zqpred_aelim);
    case RtlKindL32: return drop((const void*)&Zqpred_l32elim);
    case RtlKindL: return drop((const void*)&Zqpred_ielim);
    case RtlKindS: return drop((const void*)&selim);
    case RtlKindUnion: return keep((const void*)&Zqpred_uelim);
    case RtlKindList: return keep((const void*)&Zqpred_lelim);
    case RtlKindRelation: return keep((const void*)&rtlRelationElim);
    default: badKind();
  }
}

Target rtlResolveTforce(const void* type) {
  switch (kindOf(type)) {
    case RtlKindI: return drop((const void*)&Zqpred_hforce);
    case RtlKindR: return drop((const void*)&realForce);
    // L32 and L enumerate a narrow range type's domain (fewer than 512 more values than one)
    // and otherwise label through their solver.
    case RtlKindL32: {
      const RtlTypeDescL32* t = (const RtlTypeDescL32*)type;
      if (t->low != (-2147483647 - 1) && t->high != 2147483647 && (i64)t->high - t->low < 512)
        return keep((const void*)&rtlL32DomainForce);
      return drop((const void*)&rtlL32ForceSolved);
    }
    case RtlKindL: {
      const RtlTypeDescL* t = (const RtlTypeDescL*)type;
      int width;
      if (t->low && t->high &&
          rtlBigToInt32(rtlBigSubTemp((const RtlBig*)t->high, (const RtlBig*)t->low), &width) && width < 512)
        return keep((const void*)&rtlLDomainForce);
      return drop((const void*)&rtlLForceSolved);
    }
    case RtlKindTuple: return keep((const void*)&Zqpred_cforce);
    case RtlKindArray: case RtlKindInjArray: return drop((const void*)&Zqpred_aforce);
    case RtlKindS: return drop((const void*)&sforce);
    case RtlKindUnion: return keep((const void*)&Zqpred_uforce);
    case RtlKindList: return keep((const void*)&Zqpred_lforce);
    case RtlKindRelation: return keep((const void*)&rtlRelationForce);
    default: badKind();
  }
}

// ---- every value of an L32 or L range type ---------------------------------------------------

struct VtovState {
  int high;  // L32: the high bound; L: the limbs a value needs
};

// low, low + 1, ..., high: one choice point, alternative k gives high - k.
int rtlL32VtovStep(RtlStep* s, void* state) {
  const RtlTypeDescL32* t = (const RtlTypeDescL32*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  VtovState* st = (VtovState*)state;
  if (s->alt < 0) {
    i64 width = (i64)t->high - t->low;
    if (width > 1073741824) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    if (width < 0) return RTL_STEP_FAIL;
    st->high = t->high;
    s->choices = (int)width;
    return RTL_STEP_CHOICE;
  }
  *out = (DWORD)(st->high - s->alt);
  return RTL_STEP_SUCCEED;
}

// high - k in alternative k, each a big integer of its own made in that alternative: a value
// already handed out (stored into an element of an array or tuple being enumerated) is never
// changed by a later alternative.  Its size is known before the choice point.
int rtlLVtovStep(RtlStep* s, void* state) {
  const RtlTypeDescL* t = (const RtlTypeDescL*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  VtovState* st = (VtovState*)state;
  const RtlBig* low = (const RtlBig*)t->low;
  const RtlBig* high = (const RtlBig*)t->high;
  if (s->alt < 0) {
    if (!low || !high) rtlRaise(RTL_ERR_UNCONSTRAINED);
    int width;
    if (!rtlBigToInt32(rtlBigSubTemp(high, low), &width) || width > 1073741823)
      rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    if (width < 0) return RTL_STEP_FAIL;
    int limbs = low->size < 0 ? -low->size : low->size;
    int hl = high->size < 0 ? -high->size : high->size;
    st->high = (limbs > hl ? limbs : hl) + 1;  // limbs of every value
    s->choices = width;
    return RTL_STEP_CHOICE;
  }
  RtlBig* big = rtlBigNewSized(st->high);
  rtlBigSubSmallTo(big, high, (unsigned)s->alt);
  *out = (DWORD)(ULONG_PTR)big;
  return RTL_STEP_SUCCEED;
}

}  // extern "C"
