// Tuple and array logical variables.  See compound.h.
#include "compound.h"

#include <cstring>

#include "bigint.h"
#include "choice.h"
#include "dispatch.h"
#include "generic.h"
#include "heap.h"
#include "ifamily.h"
#include "lfamily.h"
#include "rfamily.h"
#include "rtl_errors.h"
#include "sfamily.h"
#include "skeleton.h"

namespace {

inline unsigned tagOf(const RtlConstraintRecord* r) { return r->tag & 0xFF; }
inline unsigned kindOf(const void* t) { return rtlTypeKindOf(t); }
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }

inline RtlConstraintRecord* pushHead(DWORD* cell, unsigned tag, unsigned words) {
  return rtlPushCellRecord(cell, tag, words);
}

// The head record of a tuple variable, made when the variable has none yet.
RtlConstraintRecord* tupleHead(const void* type, DWORD* cell) {
  RtlConstraintRecord* r = rtlHeadRecord(cell);
  if (!r) {
    rtlTupleInit(type, cell);
    r = rtlHeadRecord(cell);
  }
  if (tagOf(r) != RtlTagTupleFields) rtlRaise(RTL_ERR_TYPE_CHECK);
  return r;
}

RtlConstraintRecord* arrayHead(DWORD* cell) {
  RtlConstraintRecord* r = rtlHeadRecord(cell);
  if (!r || tagOf(r) != RtlTagArrayElements) rtlRaise(RTL_ERR_TYPE_CHECK);
  return r;
}

// The head of an array variable whose elements are needed: 1006 while the length is open.
RtlConstraintRecord* knownArray(DWORD* cell) {
  RtlConstraintRecord* r = arrayHead(cell);
  if (rtlArrayRecordLength(r) < 0) rtlRaise(RTL_ERR_EMPTY_ARRAY);
  return r;
}

// A pending disequality of `tag` below head naming other.
bool pendingNames(RtlConstraintRecord* head, unsigned tag, DWORD* other) {
  for (DWORD w = head->older; w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) {
    RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)w;
    if (tagOf(r) == tag && r->datum == A(other)) return true;
  }
  return false;
}

// x and y in age order: the younger first.
void byAge(DWORD*& x, DWORD*& y) {
  if (rtlCellAgeOrder(A(x), A(y)) == 0) {
    DWORD* t = x;
    x = y;
    y = t;
  }
}

void fillArray(RtlConstraintRecord* r, const void* type, int n) {
  r->datum = A(type);
  DWORD* cells = rtlArrayRecordCells(r);
  const void* et = rtlArrayElemType(type);
  for (int i = 0; i < n; i++) tinitl(et, &cells[i]);
  if (kindOf(type) == RtlKindInjArray)
    for (int i = 0; i < n; i++)
      for (int j = i + 1; j < n; j++) tnell(et, &cells[i], &cells[j]);
}

// A copy of an open array type with length n, on the run-time heap.
const void* typeWithLength(const void* open, int n) {
  RtlTypeDescArray* t = (RtlTypeDescArray*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlTypeDescArray));
  std::memcpy(t, open, sizeof *t);
  t->head.mark = 0;
  t->length = n;
  return t;
}

// The cells of an array variable as a list of cell addresses on the run-time heap.
DWORD** cellList(RtlConstraintRecord* r, int n) {
  DWORD** list = (DWORD**)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (n ? n : 1)));
  DWORD* cells = rtlArrayRecordCells(r);
  for (int i = 0; i < n; i++) list[i] = &cells[i];
  return list;
}

enum Order { Strict, Loose };
void postOrder(DWORD* cell, Order order, bool descending) {
  RtlConstraintRecord* r = knownArray(cell);
  int n = rtlArrayRecordLength(r);
  if (n == 0) rtlRaise(RTL_ERR_EMPTY_ARRAY);
  const void* et = rtlArrayElemType(rtlArrayRecordType(r));
  DWORD* c = rtlArrayRecordCells(r);
  for (int i = 0; i + 1 < n; i++) {
    DWORD* a = descending ? &c[i + 1] : &c[i];
    DWORD* b = descending ? &c[i] : &c[i + 1];
    switch (kindOf(et)) {
      case RtlKindI: hltel(a, b, order == Strict ? -1 : 0); break;
      case RtlKindR:
        if (order == Strict) rltl(a, 0.0, b);
        else rltel(a, 0.0, b);
        break;
      case RtlKindL32:
      case RtlKindL: {
        // The families post the same forms over a list of cells: x_i - x_(i+1) (+ 1) <= 0.
        DWORD* pair[2] = {a, b};
        bool l32 = kindOf(et) == RtlKindL32;
        if (order == Strict) l32 ? l32allascending(2, pair) : iallascending(2, pair);
        else l32 ? l32ascending(2, pair) : iascending(2, pair);
        break;
      }
      case RtlKindS:
        if (order == Strict) sltll(a, b);
        else sltell(a, b);
        break;
      default: rtlRaise(RTL_ERR_TYPE_CHECK);
    }
  }
}

}  // namespace

extern "C" {

RtlConstraintRecord* rtlPushCellRecord(DWORD* cell, unsigned tag, unsigned words) {
  DWORD bytes = (DWORD)(sizeof(RtlConstraintRecord) - sizeof(RtlWord) + 4 * words);
  RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)rtlHeapAllocExact(bytes);
  std::memset(r, 0, bytes);
  r->older = *cell;
  r->link = cell;
  r->tag = tag;
  *cell = (DWORD)(ULONG_PTR)r;
  rtlTrailRecord((DWORD*)r);
  return r;
}

// ---- field lists -----------------------------------------------------------------------------

void rtlFieldsInit(const RtlFieldListHead* f, DWORD* cells) {
  for (int i = 0; i < f->count; i++) tinitl(rtlFieldType(rtlFieldAt(f, i)), &cells[i]);
}

void rtlFieldsEqual(const RtlFieldListHead* f, DWORD* a, DWORD* b) {
  for (int i = 0; i < f->count; i++) teqll(rtlFieldType(rtlFieldAt(f, i)), &a[i], &b[i]);
}

void rtlFieldsEqualValue(const RtlFieldListHead* f, DWORD* cells, const void* value) {
  const BYTE* v = (const BYTE*)value;
  for (int i = 0; i < f->count; i++) {
    const void* ft = rtlFieldType(rtlFieldAt(f, i));
    if (kindOf(ft) == RtlKindR) rtlRaise(RTL_ERR_UNIMPLEMENTED);
    DWORD w;
    std::memcpy(&w, v, 4);
    teqlv(ft, &cells[i], w);
    v += rtlValueWidth(ft);
  }
}

int rtlFieldsStatus(const RtlFieldListHead* f, DWORD* a, DWORD* b) {
  int status = 1;
  for (int i = 0; i < f->count; i++) {
    int s = rtlEqualityStatus(rtlFieldType(rtlFieldAt(f, i)), &a[i], &b[i]);
    if (s == 0) return 0;
    if (s < 0) status = -1;
  }
  return status;
}

void rtlFieldsWake(const RtlFieldListHead* f, DWORD* cells) {
  for (int i = 0; i < f->count; i++) tkwakes(rtlFieldType(rtlFieldAt(f, i)), &cells[i]);
}

// ---- tuples ----------------------------------------------------------------------------------

void rtlTupleInit(const void* type, DWORD* cell) {
  const RtlFieldListHead* f = rtlTypeFields(type);
  rtlFreshChain(cell);  // a fresh variable; the old state comes back on backtracking
  RtlConstraintRecord* r = pushHead(cell, RtlTagTupleFields, (unsigned)f->count);
  rtlFieldsInit(f, rtlTupleCells(r));
}

void rtlTupleEqual(const void* type, DWORD* x, DWORD* y) {
  if (x == y) return;
  byAge(x, y);
  RtlConstraintRecord* a = tupleHead(type, x);
  RtlConstraintRecord* b = tupleHead(type, y);
  if (pendingNames(a, RtlTagTupleNe, y)) Fail();
  rtlFieldsEqual(rtlTypeFields(type), rtlTupleCells(a), rtlTupleCells(b));
}

int rtlTupleStatus(const void* type, DWORD* x, DWORD* y) {
  if (x == y) return 1;
  return rtlFieldsStatus(rtlTypeFields(type), rtlTupleCells(tupleHead(type, x)), rtlTupleCells(tupleHead(type, y)));
}

void rtlTupleNotEqual(const void* type, DWORD* x, DWORD* y) {
  byAge(x, y);
  switch (rtlTupleStatus(type, x, y)) {
    case 1: Fail();
    case 0: return;
    default: rtlRecordInsert(x, RtlTagTupleNe, A(y));
  }
}

void rtlTupleEqualValue(const void* type, DWORD* x, DWORD value) {
  rtlFieldsEqualValue(rtlTypeFields(type), rtlTupleCells(tupleHead(type, x)), (const void*)(ULONG_PTR)value);
}

void rtlTupleNotEqualValue(const void* type, DWORD* x, DWORD value) {
  if (DWORD* y = rtlValueVariable(type, value)) rtlTupleNotEqual(type, x, y);
}

int WINAPI cinitv(const void* type, DWORD* out) {
  *out = rtlHeapAlloc(rtlTypeFields(type)->size);
  return 1;
}

int WINAPI ckwakes(const void* type, DWORD* cell) {
  RtlConstraintRecord* r = rtlHeadRecord(cell);
  if (r) rtlFieldsWake(rtlTypeFields(type), rtlTupleCells(r));
  return 1;
}

// ---- arrays ----------------------------------------------------------------------------------

void rtlArrayInit(const void* type, DWORD* cell) {
  int n = ((const RtlTypeDescArray*)type)->length;
  rtlFreshChain(cell);  // a fresh variable; the old state comes back on backtracking
  RtlConstraintRecord* r = pushHead(cell, RtlTagArrayElements, (unsigned)(1 + (n > 0 ? n : 0) + 1));
  fillArray(r, type, n > 0 ? n : 0);
}

int WINAPI flen(DWORD* cell, int n) {
  RtlConstraintRecord* r = arrayHead(cell);
  int have = rtlArrayRecordLength(r);
  if (have >= 0) {
    if (have != n) Fail();
    return 1;
  }
  if (n < 0) Fail();
  const void* t = typeWithLength(rtlArrayRecordType(r), n);
  RtlConstraintRecord* nr = pushHead(cell, RtlTagArrayElements, (unsigned)(1 + n + 1));
  fillArray(nr, t, n);
  return 1;
}

int rtlArrayStatus(const void*, DWORD* x, DWORD* y) {
  if (x == y) return 1;
  RtlConstraintRecord* a = arrayHead(x);
  RtlConstraintRecord* b = arrayHead(y);
  int n = rtlArrayRecordLength(a);
  if (n < 0 || rtlArrayRecordLength(b) < 0) return -1;
  if (n != rtlArrayRecordLength(b)) return 0;
  const void* et = rtlArrayElemType(rtlArrayRecordType(a));
  int status = 1;
  for (int i = 0; i < n; i++) {
    int s = rtlEqualityStatus(et, &rtlArrayRecordCells(a)[i], &rtlArrayRecordCells(b)[i]);
    if (s == 0) return 0;
    if (s < 0) status = -1;
  }
  return status;
}

void rtlArrayEqual(const void*, DWORD* x, DWORD* y) {
  if (x == y) return;
  byAge(x, y);
  RtlConstraintRecord* a = knownArray(x);
  RtlConstraintRecord* b = knownArray(y);
  int n = rtlArrayRecordLength(a);
  if (n != rtlArrayRecordLength(b)) Fail();
  if (pendingNames(a, RtlTagArrayNe, y)) Fail();
  const void* et = rtlArrayElemType(rtlArrayRecordType(a));
  for (int i = 0; i < n; i++) teqll(et, &rtlArrayRecordCells(a)[i], &rtlArrayRecordCells(b)[i]);
}

void rtlArrayNotEqual(const void* type, DWORD* x, DWORD* y) {
  byAge(x, y);
  knownArray(x);
  knownArray(y);
  switch (rtlArrayStatus(type, x, y)) {
    case 1: Fail();
    case 0: return;
    default: rtlRecordInsert(x, RtlTagArrayNe, A(y));
  }
}

void rtlArrayEqualValue(const void*, DWORD* x, DWORD value) {
  const RtlArrayValue* v = (const RtlArrayValue*)(ULONG_PTR)value;
  RtlConstraintRecord* r = arrayHead(x);
  if (rtlArrayRecordLength(r) < 0) {
    flen(x, v->count);
    r = arrayHead(x);
  }
  int n = rtlArrayRecordLength(r);
  if (n != v->count) Fail();
  const void* et = rtlArrayElemType(rtlArrayRecordType(r));
  const BYTE* e = (const BYTE*)(v + 1);
  for (int i = 0; i < n; i++) {
    DWORD* c = &rtlArrayRecordCells(r)[i];
    if (kindOf(et) == RtlKindR) {
      double d;
      std::memcpy(&d, e, 8);
      reql(c, d, 0);
    } else {
      DWORD w;
      std::memcpy(&w, e, 4);
      teqlv(et, c, w);
    }
    e += rtlValueWidth(et);
  }
}

// A known length other than the value's count differs at once; an open length raises as the
// disequality of two arrays does.
void rtlArrayNotEqualValue(const void* type, DWORD* x, DWORD value) {
  int n = rtlArrayRecordLength(knownArray(x));
  if (n != ((const RtlArrayValue*)(ULONG_PTR)value)->count) return;
  if (DWORD* y = rtlValueVariable(type, value)) rtlArrayNotEqual(type, x, y);
}

int WINAPI ainitv(const void* type, int n, DWORD* out) {
  DWORD bytes = 4 + (DWORD)n * rtlValueWidth(rtlArrayElemType(type));
  RtlArrayValue* a = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(bytes);
  a->count = n;
  *out = A(a);
  return 1;
}

int WINAPI akwakes(DWORD* cell) {
  RtlConstraintRecord* r = arrayHead(cell);
  int n = rtlArrayRecordLength(r);
  const void* et = rtlArrayElemType(rtlArrayRecordType(r));
  if (n >= 0) {
    // Index constraints first: the index (an I variable), then the element variable.
    for (DWORD w = rtlArrayRecordCells(r)[n]; w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) {
      RtlConstraintRecord* ix = (RtlConstraintRecord*)(ULONG_PTR)w;
      hkwakes(&ix->datum);
      tkwakes(et, &ix->datum + 1);
    }
  }
  for (int i = n - 1; i >= 0; i--) tkwakes(et, &rtlArrayRecordCells(r)[i]);
  return 1;
}

int WINAPI aallascending(DWORD* cell) {
  postOrder(cell, Strict, false);
  RtlTypeDesc* t = (RtlTypeDesc*)(ULONG_PTR)rtlArrayRecordType(arrayHead(cell));
  rtlTrailByte(&t->mark, (BYTE)(t->mark | 0x02));
  return 1;
}
int WINAPI aalldescending(DWORD* cell) {
  postOrder(cell, Strict, true);
  return 1;
}
int WINAPI aascending(DWORD* cell) {
  postOrder(cell, Loose, false);
  return 1;
}
int WINAPI adescending(DWORD* cell) {
  postOrder(cell, Loose, true);
  return 1;
}

int WINAPI aalldifferent(DWORD* cell) {
  RtlConstraintRecord* r = knownArray(cell);
  int n = rtlArrayRecordLength(r);
  if (n == 0) rtlRaise(RTL_ERR_EMPTY_ARRAY);
  const void* et = rtlArrayElemType(rtlArrayRecordType(r));
  DWORD** cells = cellList(r, n);  // on the run-time heap: nothing to free when a posting fails
  switch (kindOf(et)) {
    case RtlKindI: halldifferent(n, cells); break;
    case RtlKindR: ralldifferent(n, cells); break;
    case RtlKindL32: l32alldifferent(n, cells); break;
    case RtlKindL: ialldifferent(n, cells); break;
    case RtlKindS: salldifferent(n, cells); break;
    default: talldifferent(et, n, cells); break;
  }
  return 1;
}

int WINAPI ancontll(DWORD* cell, DWORD* y) {
  RtlConstraintRecord* r = knownArray(cell);
  const void* et = rtlArrayElemType(rtlArrayRecordType(r));
  for (int i = 0; i < rtlArrayRecordLength(r); i++) tnell(et, &rtlArrayRecordCells(r)[i], y);
  return 1;
}

int WINAPI ancontlv(DWORD* cell, DWORD v) {
  RtlConstraintRecord* r = knownArray(cell);
  const void* et = rtlArrayElemType(rtlArrayRecordType(r));
  for (int i = 0; i < rtlArrayRecordLength(r); i++) rtlNotEqualValue(et, &rtlArrayRecordCells(r)[i], v);
  return 1;
}

int WINAPI acontvh(const RtlArrayValue* a, int v) {
  const int* e = (const int*)(a + 1);
  for (int i = 0; i < a->count; i++)
    if (e[i] == v) return 1;
  return 0;
}

int WINAPI acontv(const void* type, const RtlArrayValue* a, DWORD v) {
  const void* et = rtlArrayElemType(type);
  const BYTE* e = (const BYTE*)(a + 1);
  unsigned w = rtlValueWidth(et);
  for (int i = 0; i < a->count; i++, e += w) {
    DWORD x;
    std::memcpy(&x, e, 4);
    if (teqvv(et, x, v)) return 1;
  }
  return 0;
}

int WINAPI acontvr(const RtlArrayValue* a, double x) {
  const BYTE* e = (const BYTE*)(a + 1);
  for (int i = 0; i < a->count; i++) {
    double d;
    std::memcpy(&d, e + 8 * i, 8);
    if (d == x) return 1;
  }
  return 0;
}

int WINAPI acontll(DWORD*, DWORD*) { rtlRaise(RTL_ERR_UNIMPLEMENTED); }

int WINAPI ancontlvr(DWORD* cell, double x) {
  RtlConstraintRecord* r = knownArray(cell);
  for (int i = 0; i < rtlArrayRecordLength(r); i++) rnel(&rtlArrayRecordCells(r)[i], x, nullptr);
  return 1;
}

int WINAPI lnotinav(const void* type, const RtlArrayValue* a, DWORD* x) {
  const void* et = rtlArrayElemType(type);
  const BYTE* e = (const BYTE*)(a + 1);
  unsigned w = rtlValueWidth(et);
  for (int i = 0; i < a->count; i++, e += w) {
    if (kindOf(et) == RtlKindR) {
      double d;
      std::memcpy(&d, e, 8);
      rnel(x, d, nullptr);
    } else {
      DWORD v;
      std::memcpy(&v, e, 4);
      rtlNotEqualValue(et, x, v);
    }
  }
  return 1;
}

int WINAPI atestinject(const void* type, const RtlArrayValue* a) {
  const void* et = rtlArrayElemType(type);
  if (kindOf(et) == RtlKindR) rtlRaise(RTL_ERR_UNIMPLEMENTED);
  const DWORD* e = (const DWORD*)(a + 1);
  for (int i = 0; i < a->count; i++)
    for (int j = i + 1; j < a->count; j++)
      if (teqvv(et, e[i], e[j])) return 0;
  return 1;
}

// ---- index constraints -----------------------------------------------------------------------

DWORD rtlArrayIndexList = 0;

}  // extern "C"

namespace {

struct IndexedArray {
  DWORD next;
  RtlConstraintRecord* array;
};

inline DWORD* indexChain(RtlConstraintRecord* array) {
  return &rtlArrayRecordCells(array)[rtlArrayRecordLength(array)];
}
inline RtlConstraintRecord* indexArray(RtlConstraintRecord* ix) {
  return (RtlConstraintRecord*)(ULONG_PTR)(&ix->datum)[2];
}
inline bool injective(RtlConstraintRecord* array) { return kindOf(rtlArrayRecordType(array)) == RtlKindInjArray; }

// The element type of an index record: the array's element type, or, for an open array element
// type, the type in force of the elements when all of them have the same known length.
const void* indexElementType(RtlConstraintRecord* array) {
  const void* et = rtlArrayElemType(rtlArrayRecordType(array));
  int k = kindOf(et);
  if ((k != RtlKindArray && k != RtlKindInjArray) || ((const RtlTypeDescArray*)et)->length >= 0) return et;
  int n = rtlArrayRecordLength(array);
  const void* inForce = nullptr;
  for (int i = 0; i < n; i++) {
    RtlConstraintRecord* e = rtlHeadRecord(&rtlArrayRecordCells(array)[i]);
    if (!e || tagOf(e) != RtlTagArrayElements || rtlArrayRecordLength(e) < 0) return et;
    if (inForce && rtlArrayRecordLength(e) != ((const RtlTypeDescArray*)inForce)->length) return et;
    inForce = rtlArrayRecordType(e);
  }
  return inForce ? inForce : et;
}

// A variable that carries no constraint: no record, or (I) nothing but bounds of its own that
// no other variable watches.
bool unconstrained(DWORD* cell) {
  for (RtlConstraintRecord* r = rtlHeadRecord(cell); r; r = (RtlConstraintRecord*)(ULONG_PTR)r->older) {
    unsigned t = tagOf(r);
    if ((t != RtlTagDiffLe && t != RtlTagDiffGe) || r->datum || r->family) return false;
  }
  return true;
}

// A fresh I variable with bounds low..high.
void initRange(DWORD* cell, int low, int high) {
  RtlTypeDescI* t = (RtlTypeDescI*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlTypeDescI));
  t->head = RtlTypeDesc{RtlKindI, 0, 0, 0};
  t->low = low;
  t->high = high;
  t->names = nullptr;
  hinitl(t, cell);
}

// What the new record (kind, v) on one I variable says about its equality with another of
// domain [lo, hi]: -1 impossible, 1 certain, 0 undecided.
int compareBound(int kind, int v, int lo, int hi) {
  switch (kind) {
    case RtlTagAlias:
      if (v < lo || v > hi) return -1;
      return lo == hi && lo == v ? 1 : 0;
    case RtlTagDiffNe: return lo == hi && lo == v ? -1 : 0;
    case RtlTagDiffLe: return lo > v ? -1 : 0;
    case RtlTagDiffGe: return hi < v ? -1 : 0;
    default: return 0;
  }
}

// A variable whose whole domain [lo, hi] changed, against another of domain [l, h].
int compareDomain(int lo, int hi, int l, int h) {
  if (hi < l || h < lo) return -1;
  return lo == hi && l == h && lo == l ? 1 : 0;
}

int compareWith(DWORD* changed, int kind, int v, DWORD* other) {
  int l, h;
  rtlBoundsI(other, &l, &h);
  if (kind) return compareBound(kind, v, l, h);
  int lo, hi;
  rtlBoundsI(changed, &lo, &hi);
  return compareDomain(lo, hi, l, h);
}

// The index of ix changed.
void indexChanged(RtlConstraintRecord* ix, int kind, int v) {
  RtlConstraintRecord* array = indexArray(ix);
  int n = rtlArrayRecordLength(array);
  DWORD* cells = rtlArrayRecordCells(array);
  DWORD* element = rtlIndexElement(ix);
  const void* et = indexElementType(array);
  if (kind == 0) {  // the index became an alias: its bounds say what records would
    int lo, hi;
    rtlBoundsI(rtlIndexCell(ix), &lo, &hi);
    if (lo == hi) return indexChanged(ix, RtlTagAlias, lo);
    if (!injective(array)) return;
    indexChanged(ix, RtlTagDiffLe, hi);
    indexChanged(ix, RtlTagDiffGe, lo);
    return;
  }
  if (kind == RtlTagAlias) {
    if (v < 0 || v >= n) Fail();
    teqll(et, element, &cells[v]);
    return;
  }
  if (!injective(array)) return;
  if (kind == RtlTagDiffNe) {
    if (v >= 0 && v < n) tnell(et, element, &cells[v]);
  } else if (kind == RtlTagDiffLe) {
    for (int j = (v < -1 ? 0 : v + 1); j < n; j++) tnell(et, element, &cells[j]);
  } else if (kind == RtlTagDiffGe) {
    for (int j = 0; j < (v < n ? v : n); j++) tnell(et, element, &cells[j]);
  }
}

// The element variable of ix changed: positions whose element it cannot equal are excluded
// from the index (and for injective arrays, the one it certainly equals is taken).
void elementChanged(RtlConstraintRecord* ix, int kind, int v) {
  RtlConstraintRecord* array = indexArray(ix);
  if (kindOf(indexElementType(array)) != RtlKindI) return;
  int n = rtlArrayRecordLength(array);
  DWORD* cells = rtlArrayRecordCells(array);
  for (int c = 0; c < n; c++) {
    int r = compareWith(rtlIndexElement(ix), kind, v, &cells[c]);
    if (r < 0) hnelabs(rtlIndexCell(ix), c);
    else if (r > 0 && injective(array)) heqlabs(rtlIndexCell(ix), c);
  }
}

// Element c of an array with index constraints changed.
void arrayElementChanged(RtlConstraintRecord* array, int c, int kind, int v) {
  if (kindOf(indexElementType(array)) != RtlKindI) return;
  DWORD* cell = &rtlArrayRecordCells(array)[c];
  for (DWORD w = *indexChain(array); w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) {
    RtlConstraintRecord* ix = (RtlConstraintRecord*)(ULONG_PTR)w;
    int r = compareWith(cell, kind, v, rtlIndexElement(ix));
    if (r < 0) hnelabs(rtlIndexCell(ix), c);
    else if (r > 0 && injective(array)) heqlabs(rtlIndexCell(ix), c);
  }
}

}  // namespace

extern "C" {

int WINAPI newindex(DWORD* cell, DWORD* out) {
  RtlConstraintRecord* array = knownArray(cell);
  int n = rtlArrayRecordLength(array);
  DWORD* chain = indexChain(array);
  if (!*chain) {  // the array's first index constraint: the wake now looks at it
    IndexedArray* node = (IndexedArray*)(ULONG_PTR)rtlHeapAllocExact(sizeof(IndexedArray));
    node->next = rtlArrayIndexList;
    node->array = array;
    htrailio(&rtlArrayIndexList, A(node));
  }
  RtlConstraintRecord* ix = pushHead(chain, RtlTagArrayIndex, 3);
  (&ix->datum)[2] = A(array);
  *out = A(ix);
  if (n == 0) Fail();  // no index can hold
  initRange(rtlIndexCell(ix), 0, n - 1);
  const void* et = indexElementType(array);
  DWORD* element = rtlIndexElement(ix);
  if (kindOf(et) != RtlKindI) {
    tinitl(et, element);
    return 1;
  }
  DWORD* cells = rtlArrayRecordCells(array);
  bool fixed = ((const RtlTypeDescI*)et)->names == nullptr;
  int low = 0, high = 0;
  for (int i = 0; fixed && i < n; i++) {
    int lo, hi;
    rtlBoundsI(&cells[i], &lo, &hi);
    if (lo != hi) fixed = false;
    if (i == 0 || lo < low) low = lo;
    if (i == 0 || hi > high) high = hi;
  }
  if (fixed) initRange(element, low, high);
  else hinitl(et, element);
  return 1;
}

int WINAPI Zqpred_newindeces(DWORD, DWORD) { return 1; }

void rtlArrayIndexWake(DWORD* cell, int kind, int value) {
  for (DWORD w = rtlArrayIndexList; w; w = ((IndexedArray*)(ULONG_PTR)w)->next) {
    RtlConstraintRecord* array = ((IndexedArray*)(ULONG_PTR)w)->array;
    DWORD* cells = rtlArrayRecordCells(array);
    int n = rtlArrayRecordLength(array);
    if (cell >= cells && cell < cells + n) arrayElementChanged(array, (int)(cell - cells), kind, value);
    for (DWORD x = *indexChain(array); x; x = ((RtlConstraintRecord*)(ULONG_PTR)x)->older) {
      RtlConstraintRecord* ix = (RtlConstraintRecord*)(ULONG_PTR)x;
      if (cell == rtlIndexCell(ix)) indexChanged(ix, kind, value);
      else if (cell == rtlIndexElement(ix)) elementChanged(ix, kind, value);
    }
  }
}

// ---- the nondeterministic routines (compound.S) -----------------------------------------------
//
// Each runs a list of nondeterministic calls one after the other (labelling or elimination of
// every element or field), resumed after each return, and then settles the pending
// disequalities of the variable by choosing the position where the two differ.

struct SequenceState {
  int next;             // the next call of the list; trailed, as it changes after choice points
  int count;            // calls in the list
  DWORD* cells;         // the element or field cells
  const void* arrayType;  // the array type in force, or the tuple type
  DWORD pending;        // the pending disequality being settled (trailed)
  int* order;           // call i labels cells[order[i]]
  DWORD routine;        // 0: Zqpred_tforce (type, cell), 1: Zqpred_telim, 2: Zqpred_hforce (cell), 3: Zqpred_helim
  RtlStepCall* call;
  int indexCount;       // the first calls label these index variables
  DWORD** index;
};
static_assert(sizeof(SequenceState) <= RTL_COMPOUND_STEP_STATE_BYTES, "SequenceState");

enum { kForce, kElim, kForceI, kElimI };
// In a work list's order: the element is labelled by enumerating its values in ascending order.
const int kAscending = (int)0x80000000;

const void* cellType(const SequenceState* st, int i) {
  if (kindOf(st->arrayType) == RtlKindTuple) return rtlFieldType(rtlFieldAt(rtlTypeFields(st->arrayType), i));
  return rtlArrayElemType(st->arrayType);
}

int pendingTag(const SequenceState* st) {
  return kindOf(st->arrayType) == RtlKindTuple ? RtlTagTupleNe : RtlTagArrayNe;
}

int cellCount(const SequenceState* st, DWORD* other) {
  RtlConstraintRecord* r = rtlHeadRecord(other);
  if (kindOf(st->arrayType) == RtlKindTuple) return rtlTypeFields(st->arrayType)->count;
  return rtlArrayRecordLength(r);
}

DWORD* otherCells(const SequenceState* st, DWORD* other) {
  RtlConstraintRecord* r = rtlHeadRecord(other);
  return kindOf(st->arrayType) == RtlKindTuple ? rtlTupleCells(r) : rtlArrayRecordCells(r);
}

int status(const SequenceState* st, DWORD* a, DWORD* b) {
  if (kindOf(st->arrayType) == RtlKindTuple) return rtlTupleStatus(st->arrayType, a, b);
  return rtlArrayStatus(st->arrayType, a, b);
}

// The first pending disequality at or older than w that is still undecided; decided ones are
// settled here (equal: Fail).
DWORD undecidedFrom(SequenceState* st, DWORD* self, DWORD w) {
  for (; w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) {
    RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)w;
    if ((int)tagOf(r) != pendingTag(st)) continue;
    int s = status(st, self, (DWORD*)(ULONG_PTR)r->datum);
    if (s == 1) Fail();
    if (s < 0) return w;
  }
  return 0;
}

int nextCall(RtlStep* s, SequenceState* st) {
  RtlStepCall* c = st->call;
  if (st->next < st->indexCount) {
    *c = RtlStepCall{(const void*)&rtlIndexLabel, 1, {A(st->index[st->next])}};
    return rtlStepSetCall(s, c);
  }
  int i = st->order[st->next - st->indexCount];
  bool ascending = (i & kAscending) != 0;
  i &= ~kAscending;
  DWORD* cell = &st->cells[i];
  switch (st->routine) {
    case kForce:
      if (ascending) {
        bool big = kindOf(cellType(st, i)) == RtlKindL;
        *c = RtlStepCall{big ? (const void*)&rtlLEnumerate : (const void*)&rtlL32Enumerate, 1, {A(cell)}};
      } else {
        *c = RtlStepCall{(const void*)&Zqpred_tforce, 2, {A(cellType(st, i)), A(cell)}};
      }
      break;
    case kElim: *c = RtlStepCall{(const void*)&Zqpred_telim, 2, {A(cellType(st, i)), A(cell)}}; break;
    case kForceI: *c = RtlStepCall{(const void*)&Zqpred_hforce, 1, {A(cell)}}; break;
    default: *c = RtlStepCall{(const void*)&Zqpred_helim, 1, {A(cell)}}; break;
  }
  return rtlStepSetCall(s, c);
}

// After the calls: settle the pending disequalities, newest first.
int settle(RtlStep* s, SequenceState* st, DWORD* self, DWORD from) {
  DWORD w = undecidedFrom(st, self, from);
  if (!w) return RTL_STEP_SUCCEED;
  htrailio(&st->pending, w);
  int n = cellCount(st, self);
  if (n <= 0) Fail();
  s->choices = n - 1;
  return RTL_STEP_CHOICE;
}

int sequenceStep(RtlStep* s, SequenceState* st, DWORD* self) {
  if (s->alt == RTL_STEP_RETURNED) {
    if (s->result == 0) return RTL_STEP_FAIL;
    htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
    if (st->next < st->count) return nextCall(s, st);
    return settle(s, st, self, rtlHeadRecord(self)->older);
  }
  // Alternative k of a pending disequality: position k differs.
  RtlConstraintRecord* r = (RtlConstraintRecord*)(ULONG_PTR)st->pending;
  DWORD* other = (DWORD*)(ULONG_PTR)r->datum;
  int k = s->alt;
  tnell(cellType(st, k), &st->cells[k], &otherCells(st, other)[k]);
  return settle(s, st, self, r->older);
}

// The first step: the list of calls over the n cells in `order` (0: last cell first).
int sequenceStart(RtlStep* s, SequenceState* st, DWORD* self, const void* type, DWORD* cells, int n, DWORD routine,
                  int* order) {
  st->cells = cells;
  st->arrayType = type;
  st->count = n;
  st->routine = routine;
  st->call = (RtlStepCall*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlStepCall));
  if (!order) {
    order = (int*)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (n ? n : 1)));
    for (int i = 0; i < n; i++) order[i] = n - 1 - i;
  }
  st->order = order;
  st->next = 0;
  st->count = n + st->indexCount;
  if (st->count == 0) return settle(s, st, self, rtlHeadRecord(self)->older);
  return nextCall(s, st);
}

// The index variables of an array's index chain, newest first; for elimination only those that
// need it: an index whose element variable carries no constraint and that still ranges over
// exactly 0..n - 1 stays open.
void indexCalls(SequenceState* st, RtlConstraintRecord* array, bool all) {
  int n = rtlArrayRecordLength(array);
  int count = 0;
  for (DWORD w = *indexChain(array); w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) count++;
  DWORD** list = (DWORD**)(ULONG_PTR)rtlHeapAllocExact((DWORD)(4 * (count ? count : 1)));
  int k = 0;
  for (DWORD w = *indexChain(array); w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) {
    RtlConstraintRecord* ix = (RtlConstraintRecord*)(ULONG_PTR)w;
    if (!all) {
      int lo, hi;
      rtlBoundsI(rtlIndexCell(ix), &lo, &hi);
      if (lo == 0 && hi == n - 1 && unconstrained(rtlIndexElement(ix))) continue;
    }
    list[k++] = rtlIndexCell(ix);
  }
  st->index = list;
  st->indexCount = k;
}

// The labelling order of an array of I, L32 or L elements: a work list with one item per element,
// sorted, and labelled from its end to its start, so that the narrowest domain comes first.  An
// item's width is the number of values of an L32 or L element (without the holes its
// disequalities leave; unbounded when a bound is missing) and the upper minus the lower bound of
// an I one; its secondary measure the number of terms of an L32 or L element's solved equation
// (0 unsolved, -1 unconstrained) and 1 for I; its last field the number of value segments of an
// L32 element and 1 for I.  Sorted, I and L32 items: the larger width first, then the larger
// secondary measure, the smaller upper bound, the larger last field, the smaller position; L
// items: the larger width first, then the smaller upper bound, the larger secondary measure, the
// smaller position.
struct WorkItem {
  int position;
  bool bounded;             // the width is known
  long long width;          // I and L32
  const RtlBig* bigWidth;   // L
  int secondary;
  long long high;           // I and L32 (2147483647: no upper bound)
  const RtlBig* bigHigh;    // L (NULL: no upper bound)
  int last;
};

// <0, 0, >0 as item a sorts before, with or after b in the work list.
int compareItems(const WorkItem& a, const WorkItem& b, unsigned kind) {
  auto larger = [](long long x, long long y) { return x > y ? -1 : x < y ? 1 : 0; };
  if (a.bounded != b.bounded) return a.bounded ? 1 : -1;  // unbounded: the widest
  int c = 0;
  if (a.bounded) c = kind == RtlKindL ? -rtlBigCompare(a.bigWidth, b.bigWidth) : larger(a.width, b.width);
  if (c) return c;
  if (kind == RtlKindL) {
    if (!a.bigHigh != !b.bigHigh) return a.bigHigh ? -1 : 1;  // no upper bound: the greatest
    if (a.bigHigh && (c = rtlBigCompare(a.bigHigh, b.bigHigh)) != 0) return c;
    if ((c = larger(a.secondary, b.secondary)) != 0) return c;
  } else {
    if ((c = larger(a.secondary, b.secondary)) != 0) return c;
    if ((c = -larger(a.high, b.high)) != 0) return c;
    if ((c = larger(a.last, b.last)) != 0) return c;
  }
  return a.position - b.position;
}

// With `enumerable`, an unsolved L32 or L element of at most 511 values is marked kAscending:
// it is labelled by enumerating its values in ascending order, a wider one through its solver.
int* narrowestFirst(DWORD* cells, int n, unsigned kind, bool enumerable = false) {
  DWORD words = (DWORD)(n ? n : 1);
  int* order = (int*)(ULONG_PTR)rtlHeapAllocExact(4 * words);
  WorkItem* items = (WorkItem*)(ULONG_PTR)rtlHeapAllocExact((DWORD)sizeof(WorkItem) * words);
  for (int i = 0; i < n; i++) {
    WorkItem& w = items[i];
    w = WorkItem{i, true, 0, nullptr, 1, 0, nullptr, 1};
    if (kind == RtlKindL) {
      w.secondary = rtlSolvedTermCount(&cells[i]);
      w.bounded = rtlValueCount(&cells[i], &w.bigWidth, &w.bigHigh) != 0;
    } else if (kind == RtlKindL32) {
      w.secondary = rtlSolvedTermCount32(&cells[i]);
      int high;
      w.bounded = rtlValueCount32(&cells[i], &w.width, &high, &w.last) != 0;
      w.high = high;
    } else {
      int lo, hi;
      rtlBoundsI(&cells[i], &lo, &hi);
      w.width = (long long)hi - lo;
      w.high = hi;
    }
  }
  for (int i = 1; i < n; i++) {  // insertion sort: no allocation
    WorkItem v = items[i];
    int j = i;
    for (; j > 0 && compareItems(v, items[j - 1], kind) < 0; j--) items[j] = items[j - 1];
    items[j] = v;
  }
  for (int i = 0; i < n; i++) {
    const WorkItem& w = items[n - 1 - i];
    order[i] = w.position;
    if (!enumerable || kind == RtlKindI || !w.bounded || w.secondary != 0) continue;
    int width = 512;
    if (kind == RtlKindL32 && w.width <= 511) width = (int)w.width;
    if (kind == RtlKindL && !rtlBigToInt32(w.bigWidth, &width)) width = 512;
    if (width <= 511) order[i] |= kAscending;
  }
  return order;
}

int arrayStep(RtlStep* s, void* state, bool force, bool iOnly) {
  SequenceState* st = (SequenceState*)state;
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];
  if (s->alt != -1) return sequenceStep(s, st, cell);
  RtlConstraintRecord* r = arrayHead(cell);
  int n = rtlArrayRecordLength(r);
  const void* type = rtlArrayRecordType(r);
  if (force && n <= 0) rtlRaise(RTL_ERR_EMPTY_ARRAY);
  if (n < 0) n = 0;
  const void* et = rtlArrayElemType(type);
  bool isI = kindOf(et) == RtlKindI;
  if (iOnly && !isI) rtlRaise(RTL_ERR_TYPE_CHECK);
  DWORD* cells = rtlArrayRecordCells(r);
  if (rtlArrayRecordLength(r) >= 0) indexCalls(st, r, force);
  if (!force) return sequenceStart(s, st, cell, type, cells, n, isI ? kElimI : kElim, nullptr);
  bool plain = (((const RtlTypeDesc*)type)->mark & 0x02) != 0;
  unsigned ek = kindOf(et);
  bool numeric = ek == RtlKindI || ek == RtlKindL32 || ek == RtlKindL;
  int* order = (numeric && !plain) ? narrowestFirst(cells, n, ek, true) : nullptr;
  return sequenceStart(s, st, cell, type, cells, n, isI ? kForceI : kForce, order);
}

int rtlAForceStep(RtlStep* s, void* state) { return arrayStep(s, state, true, false); }
int rtlAForceHStep(RtlStep* s, void* state) { return arrayStep(s, state, true, true); }
int rtlAElimStep(RtlStep* s, void* state) { return arrayStep(s, state, false, false); }
int rtlAElimHStep(RtlStep* s, void* state) { return arrayStep(s, state, false, true); }

int tupleStep(RtlStep* s, void* state, bool force) {
  SequenceState* st = (SequenceState*)state;
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  if (s->alt != -1) return sequenceStep(s, st, cell);
  RtlConstraintRecord* r = rtlHeadRecord(cell);
  if (!r) {
    if (force) rtlRaise(RTL_ERR_UNCONSTRAINED);
    return RTL_STEP_SUCCEED;
  }
  return sequenceStart(s, st, cell, type, rtlTupleCells(r), rtlTypeFields(type)->count, force ? kForce : kElim,
                       nullptr);
}

int rtlCForceStep(RtlStep* s, void* state) { return tupleStep(s, state, true); }
int rtlCElimStep(RtlStep* s, void* state) { return tupleStep(s, state, false); }

// ---- value enumeration: a list of nondeterministic calls, one after the other ----------------

struct CallListState {
  int next;             // trailed
  int count;
  RtlStepCall* calls;
  const void* distinct;  // the element type whose values must all differ (injective arrays), or 0
  BYTE* slots;           // the elements being filled, in call order
};
static_assert(sizeof(CallListState) <= RTL_COMPOUND_STEP_STATE_BYTES, "CallListState");

// Whether the value just made (slot `last`) equals one made before it.
bool repeats(const void* et, const BYTE* slots, int last) {
  DWORD v;
  std::memcpy(&v, slots + 4 * last, 4);
  for (int i = 0; i < last; i++) {
    DWORD u;
    std::memcpy(&u, slots + 4 * i, 4);
    if (kindOf(et) == RtlKindL ? rtlBigCompare((const RtlBig*)(ULONG_PTR)u, (const RtlBig*)(ULONG_PTR)v) == 0
                               : teqvv(et, u, v) != 0)
      return true;
  }
  return false;
}

int callListStep(RtlStep* s, CallListState* st) {
  if (s->alt == RTL_STEP_RETURNED) {
    if (s->result == 0) return RTL_STEP_FAIL;
    if (st->distinct && repeats(st->distinct, st->slots, st->next)) return RTL_STEP_FAIL;
    htrailio((DWORD*)&st->next, (DWORD)(st->next + 1));
  }
  if (st->next >= st->count) return RTL_STEP_SUCCEED;
  return rtlStepSetCall(s, &st->calls[st->next]);
}

RtlStepCall* newCalls(int n) {
  return (RtlStepCall*)(ULONG_PTR)rtlHeapAllocExact((DWORD)(sizeof(RtlStepCall) * (n ? n : 1)));
}

// A tuple variable's value: every field's value, the last field first.
int rtlTupleLtovStep(RtlStep* s, void* state) {
  CallListState* st = (CallListState*)state;
  if (s->alt != -1) return callListStep(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  DWORD* out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[2];
  RtlConstraintRecord* r = tupleHead(type, cell);
  const RtlFieldListHead* f = rtlTypeFields(type);
  cinitv(type, out);
  BYTE* value = (BYTE*)(ULONG_PTR)*out;
  st->calls = newCalls(f->count);
  for (int k = 0; k < f->count; k++) {
    int i = f->count - 1 - k;
    st->calls[k] = RtlStepCall{(const void*)&Zqpred_tltov, 3,
                               {A(rtlFieldType(rtlFieldAt(f, i))), A(&rtlTupleCells(r)[i]),
                                A(value + rtlFieldOffset(f, i))}};
  }
  st->count = f->count;
  return callListStep(s, st);
}

// An array variable's value: the index variables labelled, then every element's value (L32 and L
// elements narrowest first, others the last element first).
int rtlArrayLtovStep(RtlStep* s, void* state) {
  CallListState* st = (CallListState*)state;
  if (s->alt != -1) return callListStep(s, st);
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  DWORD* out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[2];
  RtlConstraintRecord* r = knownArray(cell);
  int n = rtlArrayRecordLength(r);
  const void* type = rtlArrayRecordType(r);
  const void* et = rtlArrayElemType(type);
  ainitv(type, n, out);
  BYTE* value = (BYTE*)(ULONG_PTR)*out + 4;
  int ix = 0;
  for (DWORD w = *indexChain(r); w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older) ix++;
  st->calls = newCalls(ix + n);
  int k = 0;
  for (DWORD w = *indexChain(r); w; w = ((RtlConstraintRecord*)(ULONG_PTR)w)->older)
    st->calls[k++] = RtlStepCall{(const void*)&rtlIndexLabel, 1, {A(rtlIndexCell((RtlConstraintRecord*)(ULONG_PTR)w))}};
  // L32 and L elements in the labelling order of the work list, others last first.
  unsigned ek = kindOf(et);
  int* order = ek == RtlKindL32 || ek == RtlKindL ? narrowestFirst(rtlArrayRecordCells(r), n, ek) : nullptr;
  for (int j = 0; j < n; j++) {
    int i = order ? order[j] : n - 1 - j;
    st->calls[k++] = RtlStepCall{(const void*)&Zqpred_tltov, 3,
                                 {A(et), A(&rtlArrayRecordCells(r)[i]), A(value + i * rtlValueWidth(et))}};
  }
  st->count = k;
  return callListStep(s, st);
}

// Every value of a tuple type: a new tuple whose fields are generated in turn, the last field
// varying fastest.
int rtlTupleVtovStep(RtlStep* s, void* state) {
  CallListState* st = (CallListState*)state;
  if (s->alt != -1) return callListStep(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  const RtlFieldListHead* f = rtlTypeFields(type);
  cinitv(type, out);
  BYTE* value = (BYTE*)(ULONG_PTR)*out;
  st->calls = newCalls(f->count);
  for (int i = 0; i < f->count; i++)
    st->calls[i] = RtlStepCall{(const void*)&Zqpred_tvtov, 2,
                               {A(rtlFieldType(rtlFieldAt(f, i))), A(value + rtlFieldOffset(f, i))}};
  st->count = f->count;
  return callListStep(s, st);
}

// Every array of an array type (of known length), the last element varying fastest; for
// injective arrays only those whose elements all differ.
int rtlArrayVtovStep(RtlStep* s, void* state) {
  CallListState* st = (CallListState*)state;
  if (s->alt != -1) return callListStep(s, st);
  const void* type = (const void*)(ULONG_PTR)rtlStepArgs(s)[0];
  DWORD* out = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[1];
  int n = ((const RtlTypeDescArray*)type)->length;
  if (n < 0) rtlRaise(RTL_ERR_EMPTY_ARRAY);
  const void* et = rtlArrayElemType(type);
  bool inj = kindOf(type) == RtlKindInjArray;
  if (inj && kindOf(et) == RtlKindR) rtlRaise(RTL_ERR_UNCONSTRAINED);
  ainitv(type, n, out);
  BYTE* value = (BYTE*)(ULONG_PTR)*out + 4;
  st->calls = newCalls(n);
  for (int i = 0; i < n; i++)
    st->calls[i] = RtlStepCall{(const void*)&Zqpred_tvtov, 2, {A(et), A(value + i * rtlValueWidth(et))}};
  st->count = n;
  st->distinct = inj ? et : nullptr;
  st->slots = value;
  return callListStep(s, st);
}

// lo, lo + 1, ..., hi of an I variable, each posted on it.
int rtlIndexLabelStep(RtlStep* s, void* state) {
  DWORD* cell = (DWORD*)(ULONG_PTR)rtlStepArgs(s)[0];
  int* high = (int*)state;
  if (s->alt == -1) {
    int lo, hi;
    rtlBoundsI(cell, &lo, &hi);
    if (lo == hi) return RTL_STEP_SUCCEED;
    long long width = (long long)hi - lo;
    if (width > 0x40000000) rtlRaise(RTL_ERR_TOO_MANY_BACKTRACKS);
    *high = hi;
    s->choices = (int)width;
    return RTL_STEP_CHOICE;
  }
  heqlabs(cell, *high - s->alt);
  return RTL_STEP_SUCCEED;
}

// 0, 1, ..., count - 1.
int rtlAixvtovStep(RtlStep* s, void*) {
  const RtlArrayValue* a = (const RtlArrayValue*)(ULONG_PTR)rtlStepArgs(s)[0];
  int* out = (int*)(ULONG_PTR)rtlStepArgs(s)[1];
  if (s->alt == -1) {
    if (a->count <= 0) return RTL_STEP_FAIL;
    s->choices = a->count - 1;
    return RTL_STEP_CHOICE;
  }
  *out = a->count - 1 - s->alt;
  return RTL_STEP_SUCCEED;
}

}  // extern "C"
