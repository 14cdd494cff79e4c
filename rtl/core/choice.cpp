// Choice points and trails: the parts that are ordinary deterministic code.  Setchoice, Fail,
// SetCP and the routine epilogues are in choice.S.
#include "choice.h"

#include <vector>
#include "collect.h"
#include "rtl_errors.h"
#include "rtl_values.h"

// Generated code and choice.S hard-wire these offsets.
static_assert(offsetof(RtlChoicePoint, previous) == RTL_CP_PREVIOUS &&
                  offsetof(RtlChoicePoint, recordTrail) == RTL_CP_RECORD_TRAIL &&
                  offsetof(RtlChoicePoint, byteTrail) == RTL_CP_BYTE_TRAIL &&
                  offsetof(RtlChoicePoint, wordTrail) == RTL_CP_WORD_TRAIL &&
                  offsetof(RtlChoicePoint, doubleTrail) == RTL_CP_DOUBLE_TRAIL &&
                  offsetof(RtlChoicePoint, savedTop) == RTL_CP_SAVED_TOP &&
                  offsetof(RtlChoicePoint, savedFrame) == RTL_CP_SAVED_FRAME &&
                  offsetof(RtlChoicePoint, continuation) == RTL_CP_CONTINUATION &&
                  offsetof(RtlChoicePoint, continuation) == RTL_CP_FRAME_BYTES &&
                  offsetof(RtlChoicePoint, remaining) == RTL_CP_REMAINING &&
                  offsetof(RtlChoicePoint, alternative) == RTL_CP_ALTERNATIVE &&
                  sizeof(RtlChoicePoint) == RTL_CP_BYTES && RTL_CP_FRAME_BYTES == 28,
              "RtlChoicePoint");
static_assert(offsetof(RtlTrailEntry, next) == RTL_TRAIL_NEXT && offsetof(RtlTrailEntry, address) == RTL_TRAIL_ADDRESS &&
                  offsetof(RtlTrailEntry, old) == RTL_TRAIL_OLD && sizeof(RtlTrailEntry) == 12,
              "RtlTrailEntry");
static_assert(offsetof(RtlTrailDouble, next) == RTL_TRAIL_NEXT &&
                  offsetof(RtlTrailDouble, address) == RTL_TRAIL_ADDRESS &&
                  offsetof(RtlTrailDouble, old) == RTL_TRAIL_OLD &&
                  offsetof(RtlTrailDouble, old) + 4 == RTL_TRAIL_OLD_HIGH && sizeof(RtlTrailDouble) == 16,
              "RtlTrailDouble");
static_assert(offsetof(RtlConstraintRecord, trail) == RTL_TRAIL_NEXT &&
                  offsetof(RtlConstraintRecord, older) == RTL_RECORD_OLDER &&
                  offsetof(RtlConstraintRecord, link) == RTL_RECORD_LINK,
              "RtlConstraintRecord on the record trail");

extern "C" {

ZQRTL_API DWORD CP = RTL_NO_CHOICE_POINT;
ZQRTL_API alignas(8) DWORD STW[2] = {0, 0};
ZQRTL_API unsigned long long rtlBacktrackCount = 0;
ZQRTL_API unsigned long long rtlChoicePointCount = 0;
__attribute__((visibility("hidden"))) DWORD rtlBacktrackFloor = 0;
ZQRTL_API void* rtlObjectiveContext = NULL;
ZQRTL_API DWORD rtlLListHead = 0;
ZQRTL_API DWORD rtlL32ListHead = 0;
ZQRTL_API DWORD rtlValueRoot = 0;

ZQRTL_API void rtlChoiceReset(void) {
  CP = RTL_NO_CHOICE_POINT;
  rtlBacktrackCount = 0;
  rtlChoicePointCount = 0;
  rtlBacktrackFloor = 0;  // nothing on the heap is known to have stayed
  rtlObjectiveContext = NULL;
  rtlCollectForget();
}

ZQRTL_API int WINAPI GetCP(DWORD* where) {
  *where = CP;
  return 1;
}

ZQRTL_API void WINAPI htrailio(DWORD* address, DWORD value) {
  if (CP != RTL_NO_CHOICE_POINT) {
    RtlTrailEntry* e = (RtlTrailEntry*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlTrailEntry));
    RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)CP;
    e->next = f->wordTrail;
    e->address = address;
    e->old = *address;
    f->wordTrail = (DWORD)(ULONG_PTR)e;
  }
  *address = value;
}

// A chain whose newest record is younger than the choice point comes back by the record trail
// (the oldest of its records there puts back what the cell held before), which a backtrack undoes
// before the word trail: an entry there would then put back a record given up.  Only an older
// chain goes on the word trail.
ZQRTL_API void rtlFreshChain(DWORD* cell) {
  DWORD r = *cell;
  if (!r) return;
  if (CP != RTL_NO_CHOICE_POINT && (r < ((const RtlChoicePoint*)(ULONG_PTR)CP)->savedTop || r >= MNEXT)) htrailio(cell, 0);
  else *cell = 0;
}

ZQRTL_API void WINAPI rtrailio(double* address, double value) {
  if (CP != RTL_NO_CHOICE_POINT) {
    RtlTrailDouble* e = (RtlTrailDouble*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlTrailDouble));
    RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)CP;
    const DWORD* old = (const DWORD*)address;
    e->next = f->doubleTrail;
    e->address = (DWORD*)address;
    e->old[0] = old[0];
    e->old[1] = old[1];
    f->doubleTrail = (DWORD)(ULONG_PTR)e;
  }
  // The bits are stored as they came: no trip through the x87 stack.
  const DWORD* v = (const DWORD*)&value;
  ((DWORD*)address)[0] = v[0];
  ((DWORD*)address)[1] = v[1];
}

ZQRTL_API void WINAPI rtlTrailByte(BYTE* address, BYTE value) {
  if (CP != RTL_NO_CHOICE_POINT) {
    RtlTrailEntry* e = (RtlTrailEntry*)(ULONG_PTR)rtlHeapAllocExact(sizeof(RtlTrailEntry));
    RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)CP;
    e->next = f->byteTrail;
    e->address = (DWORD*)address;
    e->old = *address;
    f->byteTrail = (DWORD)(ULONG_PTR)e;
  }
  *address = value;
}

ZQRTL_API void rtlTrailRecord(DWORD* record) { rtlTrailRecordInline(record); }

ZQRTL_API void WINAPI ptrailio(const void* type, DWORD* variable, const DWORD* value) {
  htrailio(variable, *variable);
  iovarass(0, type, variable, value);
}

}  // extern "C"

namespace {

// Appends the list that starts at head (linked through word 0) in front of *into.
// tail/accHead collect the lists of several discarded choice points, newest first.
struct TrailSplice {
  DWORD head = 0;
  DWORD* tail = NULL;  // link word of the last entry gathered so far
  void append(DWORD list) {
    if (!list) return;
    if (!head) head = list;
    else *tail = list;
    DWORD e = list;
    while (((DWORD*)(ULONG_PTR)e)[0]) e = ((DWORD*)(ULONG_PTR)e)[0];
    tail = (DWORD*)(ULONG_PTR)e;
  }
  void into(DWORD* keep) {
    if (!head) return;
    *tail = *keep;
    *keep = head;
  }
};

}  // namespace

extern "C" {

// Called from SetCP (choice.S) with its argument; also the public cut.
__attribute__((visibility("hidden"))) void rtlCutChain(DWORD keep) {
  DWORD c = CP;
  while (c != keep) {
    if (c == RTL_NO_CHOICE_POINT) rtlRaise(RTL_ERR_CHOICE_POINT);
    c = (DWORD)(ULONG_PTR)((RtlChoicePoint*)(ULONG_PTR)c)->previous;
  }
  rtlCollectCut(keep);  // collections whose choice point goes end here
  if (keep == RTL_NO_CHOICE_POINT || keep == CP) {
    CP = keep;
    return;
  }
  TrailSplice rec, byt, wrd, dbl;
  for (c = CP; c != keep; c = (DWORD)(ULONG_PTR)((RtlChoicePoint*)(ULONG_PTR)c)->previous) {
    RtlChoicePoint* d = (RtlChoicePoint*)(ULONG_PTR)c;
    rec.append(d->recordTrail);
    byt.append(d->byteTrail);
    wrd.append(d->wordTrail);
    dbl.append(d->doubleTrail);
    d->recordTrail = d->byteTrail = d->wordTrail = d->doubleTrail = 0;
  }
  RtlChoicePoint* k = (RtlChoicePoint*)(ULONG_PTR)keep;
  rec.into(&k->recordTrail);
  byt.into(&k->byteTrail);
  wrd.into(&k->wordTrail);
  dbl.into(&k->doubleTrail);
  CP = keep;
}

ZQRTL_API void rtlCutTo(DWORD keep) { rtlCutChain(keep); }

ZQRTL_API void rtlUndoAllTrails(DWORD skipLow, DWORD skipHigh) {
  auto live = [&](const void* a) {
    DWORD w = (DWORD)(ULONG_PTR)a;
    return w < skipLow || w >= skipHigh;
  };
  rtlCollectCut(RTL_NO_CHOICE_POINT);
  for (DWORD c = CP; c != RTL_NO_CHOICE_POINT;) {
    RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)c;
    for (DWORD r = f->recordTrail; r; r = ((DWORD*)(ULONG_PTR)r)[0]) {
      RtlConstraintRecord* rec = (RtlConstraintRecord*)(ULONG_PTR)r;
      if (live(rec->link)) *rec->link = rec->older;
    }
    for (DWORD e = f->byteTrail; e; e = ((RtlTrailEntry*)(ULONG_PTR)e)->next) {
      RtlTrailEntry* t = (RtlTrailEntry*)(ULONG_PTR)e;
      if (live(t->address)) *(BYTE*)t->address = (BYTE)t->old;
    }
    for (DWORD e = f->wordTrail; e; e = ((RtlTrailEntry*)(ULONG_PTR)e)->next) {
      RtlTrailEntry* t = (RtlTrailEntry*)(ULONG_PTR)e;
      if (live(t->address)) *t->address = t->old;
    }
    for (DWORD e = f->doubleTrail; e; e = ((RtlTrailDouble*)(ULONG_PTR)e)->next) {
      RtlTrailDouble* t = (RtlTrailDouble*)(ULONG_PTR)e;
      if (live(t->address)) {
        t->address[0] = t->old[0];
        t->address[1] = t->old[1];
      }
    }
    f->recordTrail = f->byteTrail = f->wordTrail = f->doubleTrail = 0;
    c = (DWORD)(ULONG_PTR)f->previous;
  }
  CP = RTL_NO_CHOICE_POINT;
  rtlBacktrackFloor = 0;  // any record may have been undone
}

// Fail found no choice point (choice.S).
__attribute__((visibility("hidden"), noreturn)) void rtlNoChoicePoint(void) {
  rtlRaise(RTL_ERR_CHOICE_POINT);
}

}  // extern "C"

// ---------------------------------------------------------------------------------------------
// Copying values (iovarass, dupl).  Layouts as in the heap compaction (heap.cpp).

namespace {

inline BYTE kindOf(const void* t) { return (BYTE)rtlTypeKindOf(t); }
inline DWORD widthOf(const void* t) { return rtlValueWidth(t); }
inline const void* elementTypeOf(const void* arrayType) { return rtlArrayElemType(arrayType); }

void copyValue(int reuse, const void* type, DWORD* dst, const DWORD* src);

// One element of a compound: R by value, I by word, anything else by a nested copy.
void copyElement(int reuse, const void* t, DWORD* dst, const DWORD* src) {
  BYTE k = kindOf(t);
  if (k == RtlKindR) {
    dst[0] = src[0];
    dst[1] = src[1];
  } else if (k == RtlKindI) {
    dst[0] = src[0];
  } else {
    copyValue(reuse, t, dst, src);
  }
}

void copyFields(int reuse, const RtlFieldListHead* list, DWORD dstBase, DWORD srcBase) {
  int n = list->count;
  DWORD offset = 0;
  for (int i = 0; i < n; i++) {
    const void* t = rtlFieldType(rtlFieldAt(list, i));
    copyElement(reuse, t, (DWORD*)(ULONG_PTR)(dstBase + offset), (const DWORD*)(ULONG_PTR)(srcBase + offset));
    offset += widthOf(t);
  }
}

void copyValue(int reuse, const void* type, DWORD* dst, const DWORD* src) {
  switch (kindOf(type)) {
    case RtlKindI: case RtlKindL32: case RtlKindL: case RtlKindS:
      *dst = *src;
      return;
    case RtlKindUnion: {
      const RtlUnionValue* s = (const RtlUnionValue*)(ULONG_PTR)*src;
      int alt = s->alternative;
      if (alt < 0 || alt >= rtlUnionCount(type)) rtlRaise(RTL_ERR_TYPE_CHECK);
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(type, alt)->payload;
      RtlUnionValue* d = (RtlUnionValue*)(ULONG_PTR)*dst;
      if (!(reuse && d && d->alternative == alt)) {
        d = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlUnionValue) + (payload ? payload->size : 0));
        d->alternative = alt;
        *dst = (DWORD)(ULONG_PTR)d;
      }
      if (payload) copyFields(reuse, payload, (DWORD)(ULONG_PTR)(d + 1), (DWORD)(ULONG_PTR)(s + 1));
      return;
    }
    case RtlKindList: case RtlKindRelation: {
      const RtlFieldListHead* element = rtlTypeFields(type);
      DWORD* link = dst;
      DWORD existing = reuse ? *dst : 0;
      for (DWORD cell = *src; cell; cell = (DWORD)(ULONG_PTR)((const RtlListCell*)(ULONG_PTR)cell)->next) {
        RtlListCell* d;
        if (reuse && existing) {
          d = (RtlListCell*)(ULONG_PTR)existing;
          existing = (DWORD)(ULONG_PTR)d->next;
        } else {
          reuse = 0;
          d = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(element->size + sizeof(RtlListCell));
        }
        *link = (DWORD)(ULONG_PTR)d;
        copyFields(reuse, element, (DWORD)(ULONG_PTR)(d + 1), cell + sizeof(RtlListCell));
        link = (DWORD*)&d->next;
      }
      *link = 0;
      return;
    }
    case RtlKindTuple: {
      const RtlFieldListHead* list = rtlTypeFields(type);
      if (!(reuse && *dst)) *dst = rtlHeapAlloc(list->size);
      copyFields(reuse, list, *dst, *src);
      return;
    }
    case RtlKindArray: case RtlKindInjArray: {
      const RtlArrayValue* s = (const RtlArrayValue*)(ULONG_PTR)*src;
      const void* e = elementTypeOf(type);
      DWORD width = widthOf(e);
      DWORD n = (DWORD)s->count;
      RtlArrayValue* d = (RtlArrayValue*)(ULONG_PTR)*dst;
      if (!(reuse && d && (DWORD)d->count == n)) {
        if (n > (0xFFFFFFF0u / width)) rtlRaise(RTL_ERR_NO_HEAP_MEMORY);
        d = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlArrayValue) + n * width);
        d->count = (int)n;
        *dst = (DWORD)(ULONG_PTR)d;
      }
      for (DWORD i = 0; i < n; i++)
        copyElement(reuse, e, (DWORD*)((BYTE*)(d + 1) + i * width), (const DWORD*)((const BYTE*)(s + 1) + i * width));
      return;
    }
    default:
      rtlRaise(RTL_ERR_TYPE_CHECK);
  }
}

}  // namespace

extern "C" {

ZQRTL_API void WINAPI iovarass(int reuse, const void* type, DWORD* destination, const DWORD* source) {
  copyValue(reuse, type, destination, source);
}

ZQRTL_API int WINAPI dupl(const void* arrayType, int count, DWORD* variable, const DWORD* value) {
  if (count < 0) return 0;
  const void* e = elementTypeOf(arrayType);
  DWORD width = widthOf(e);
  if ((DWORD)count > 0xFFFFFFF0u / width) rtlRaise(RTL_ERR_NO_HEAP_MEMORY);
  RtlArrayValue* a = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlArrayValue) + (DWORD)count * width);
  a->count = count;
  *variable = (DWORD)(ULONG_PTR)a;
  for (int i = 0; i < count; i++) copyElement(0, e, (DWORD*)((BYTE*)(a + 1) + i * width), value);
  return 1;
}

// ---------------------------------------------------------------------------------------------

namespace {
// The containers of cell a, innermost first, into path; returns the root (the first address
// outside the heap).  The search for a record's tag word stops at the heap base.  A record lies
// above its owner's cell on the heap, so the walk ends; its length has no bound of its own (the
// tail of a long list is as deep as the list is long), so the path grows as needed and keeps its
// room for the next call.
DWORD agePath(DWORD a, std::vector<DWORD>& path) {
  DWORD base = rtlHeapBase(), top = MNEXT;
  path.clear();
  while (a >= base && a < top && base) {
    path.push_back(a);
    DWORD w = (a - 4) & ~3u;
    while (w >= base + 8 && !(*(const DWORD*)(ULONG_PTR)w & 1)) w -= 4;
    if (w < base + 8 || !(*(const DWORD*)(ULONG_PTR)w & 1)) return 0;
    // The tag word is word 4 of the record; word 2 is the linking word, the owner's cell.
    a = *(const DWORD*)(ULONG_PTR)(w - (offsetof(RtlConstraintRecord, tag) - offsetof(RtlConstraintRecord, link)));
  }
  return a;
}
}  // namespace

ZQRTL_API int rtlCellAgeOrder(DWORD a, DWORD b) {
  static std::vector<DWORD> pa, pb;  // the query thread's only
  DWORD ra = agePath(a, pa);
  DWORD rb = agePath(b, pb);
  int na = (int)pa.size(), nb = (int)pb.size();
  DWORD ta = na ? pa[na - 1] : a, tb = nb ? pb[nb - 1] : b;
  const DWORD roots[3] = {(DWORD)(ULONG_PTR)&rtlLListHead, (DWORD)(ULONG_PTR)&rtlL32ListHead,
                          (DWORD)(ULONG_PTR)&rtlValueRoot};
  for (DWORD r : roots) {
    if (ra == r) return rb == r ? (ta < tb ? 1 : 0) : 0;
    if (rb == r) return 1;
  }
  if (ra != rb) return ra < rb ? 1 : 0;
  for (int i = na - 1, j = nb - 1; i >= 0 && j >= 0; i--, j--)
    if (pa[i] != pb[j]) return pb[j] < pa[i] ? 1 : 0;
  return -1;
}

}  // extern "C"
