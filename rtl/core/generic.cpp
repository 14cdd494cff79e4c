// Operations on plain values of any type.  See generic.h.
#include "generic.h"

#include <gmp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bigint.h"
#include "choice.h"
#include "compound.h"
#include "heap.h"
#include "rtl_errors.h"
#include "skeleton.h"

namespace {

// Compares, orders, joins, searches, sorts and splits plain values, with the type descriptor
// steering each walk. A value travels as one word, either a number or an address; an R needs eight
// bytes, so the field and element loops handle it themselves before calling the word-based
// functions. Equality recurses between teqvv and rtlFieldValuesEqual, and order between
// rtlCompareValues and rtlCompareTuple. Sorting passes its type and direction to the qsort
// callbacks through shared variables that must be set before each sort. The last function is a
// resumable step that hands out list elements one alternative at a time.
inline unsigned kindOf(const void* t) { return rtlTypeKindOf(t); }
inline DWORD A(const void* p) { return (DWORD)(ULONG_PTR)p; }
template <typename T> inline T* P(DWORD w) { return (T*)(ULONG_PTR)w; }

inline DWORD wordAt(const void* p) {
  DWORD w;
  std::memcpy(&w, p, 4);
  return w;
}
inline double doubleAt(const void* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}
inline int sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Raises the type-check error for an alternative the type does not have; a null result means the
// alternative carries no fields.
const RtlFieldListHead* payloadOf(const void* unionType, int alternative) {
  if (alternative < 0 || alternative >= rtlUnionCount(unionType)) rtlRaise(RTL_ERR_TYPE_CHECK);
  return rtlUnionAlternativeAt(unionType, alternative)->payload;
}

inline const BYTE* elementOf(const RtlListCell* c) { return (const BYTE*)(c + 1); }
inline const BYTE* arrayElements(const RtlArrayValue* a) { return (const BYTE*)(a + 1); }

int listLength(const RtlListCell* c) {
  int n = 0;
  for (; c; c = c->next) n++;
  return n;
}

// A new list cell with room for one element of the field list.
RtlListCell* newCell(const RtlFieldListHead* f) {
  RtlListCell* c = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(4 + f->size);
  c->next = nullptr;
  return c;
}

// n leaves out the terminator: there is room for it, but the caller must write it.
char* newString(size_t n) { return (char*)(ULONG_PTR)rtlHeapAlloc((DWORD)(n + 1)); }

// The comparator of the sort in progress (sorting is not re-entrant).
const void* sortType = nullptr;
// Used by compareCells for lists, whereas arrays go through sortType and compareElements.
const RtlFieldListHead* sortFields = nullptr;
bool sortDescending = false;

int compareElements(const void* a, const void* b) {
  // Swapping the operands reverses the order and still gives 0 for equal elements.
  if (sortDescending) std::swap(a, b);
  if (kindOf(sortType) == RtlKindR) {
    double x = doubleAt(a), y = doubleAt(b);
    // With a NaN both tests are false, so it ties with every number.
    return x > y ? 1 : x < y ? -1 : 0;
  }
  return rtlCompareValues(sortType, wordAt(a), wordAt(b));
}

int compareCells(const void* a, const void* b) {
  if (sortDescending) std::swap(a, b);
  // Only the element fields count; the next links are not looked at, and during a sort they are
  // not set yet.
  return rtlCompareTuple(sortFields, elementOf((const RtlListCell*)a), elementOf((const RtlListCell*)b));
}

int compareBytes(const void* a, const void* b) {
  // Bytes compare as signed: 0xE9 is -23 and sorts before 'a', which is 97. The difference stays
  // within 255 either way, so it cannot overflow.
  int x = *(const signed char*)a, y = *(const signed char*)b;
  return sortDescending ? y - x : x - y;
}

// Copies the element fields at src to dst as iovarass copies values.
void copyFields(const RtlFieldListHead* f, BYTE* dst, const BYTE* src) {
  for (int i = 0; i < f->count; i++) {
    const void* ft = rtlFieldType(rtlFieldAt(f, i));
    unsigned off = rtlFieldOffset(f, i);
    // An R is copied as its eight bytes; other kinds go through iovarass by their type.
    if (kindOf(ft) == RtlKindR) std::memcpy(dst + off, src + off, 8);
    else iovarass(0, ft, (DWORD*)(dst + off), (const DWORD*)(src + off));
  }
}

RtlArrayValue* newArray(const void* type, int n) {
  DWORD out;
  ainitv(type, n, &out);
  return P<RtlArrayValue>(out);
}

// The result is a new value and the input is left as it was, except that an empty list simply
// gives the null list. Kinds other than arrays, lists and strings raise the unimplemented error.
int sortOrReverse(const void* type, DWORD value, DWORD* out, int mode) {  // 0 up, 1 down, 2 reverse
  switch (kindOf(type)) {
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlArrayValue* a = P<const RtlArrayValue>(value);
      const void* et = rtlArrayElemType(type);
      unsigned w = rtlValueWidth(et);
      RtlArrayValue* b = newArray(type, a->count);
      BYTE* dst = (BYTE*)(b + 1);
      if (mode == 2) {
        for (int i = 0; i < a->count; i++) {
          // With three elements, position 0 takes element 2, position 1 element 1 and position 2
          // element 0.
          const BYTE* src = arrayElements(a) + (a->count - 1 - i) * w;
          unsigned k = kindOf(et);
          if (k == RtlKindI || k == RtlKindR) std::memcpy(dst + i * w, src, w);
          else iovarass(0, et, (DWORD*)(dst + i * w), (const DWORD*)src);
        }
      } else {
        // Sorting works in place on this copy. Only the slots are copied, so elements that are
        // addresses still refer to the same data as in the source.
        std::memcpy(dst, arrayElements(a), (size_t)a->count * w);
        sortType = et;
        sortDescending = mode == 1;
        // qsort promises no order among elements that compare equal, so callers cannot rely on
        // their original sequence.
        std::qsort(dst, (size_t)a->count, w, &compareElements);
      }
      *out = A(b);
      return 1;
    }
    case RtlKindList: {
      const RtlFieldListHead* f = rtlTypeFields(type);
      const RtlListCell* list = P<const RtlListCell>(value);
      int n = listLength(list);
      if (n == 0) {
        *out = 0;
        return 1;
      }
      if (mode == 2) {  // new cells in reverse order, elements copied word by word
        RtlListCell* head = nullptr;
        for (const RtlListCell* c = list; c; c = c->next) {
          RtlListCell* d = newCell(f);
          std::memcpy((BYTE*)(d + 1), elementOf(c), f->size);
          // Putting each copy in front of the previous ones does the reversal: 1, 2, 3 ends with 3
          // at the head.
          d->next = head;
          head = d;
        }
        *out = A(head);
        return 1;
      }
      // Rounded up to a multiple of four so that each cell in the block stays aligned: a field
      // size of 5 gives 9 bytes, rounded to 12.
      unsigned cellBytes = (4 + f->size + 3) & ~3u;
      // One block for all the cells lets qsort treat them as an array of fixed-size records.
      BYTE* block = (BYTE*)(ULONG_PTR)rtlHeapAlloc(cellBytes * (DWORD)n);
      int i = 0;
      for (const RtlListCell* c = list; c; c = c->next, i++) copyFields(f, block + i * cellBytes + 4, elementOf(c));
      sortFields = f;
      sortDescending = mode == 1;
      std::qsort(block, (size_t)n, cellBytes, &compareCells);
      // The links can be set only now: qsort moves whole cells, so a link stored earlier would
      // point at the wrong neighbour.
      for (i = 0; i < n; i++)
        ((RtlListCell*)(block + i * cellBytes))->next = i + 1 < n ? (RtlListCell*)(block + (i + 1) * cellBytes) : nullptr;
      *out = A(block);
      return 1;
    }
    case RtlKindS: {
      const char* s = P<const char>(value);
      size_t n = std::strlen(s);
      char* t = newString(n);
      if (mode == 2) {
        for (size_t i = 0; i < n; i++) t[i] = s[n - 1 - i];
      } else {
        // The terminator stays out of the sorted range, as a 0 byte would otherwise be moved in
        // among the characters; it is written afterwards for both branches.
        std::memcpy(t, s, n);
        sortDescending = mode == 1;
        std::qsort(t, n, 1, &compareBytes);
      }
      t[n] = 0;
      *out = A(t);
      return 1;
    }
    default: rtlRaise(RTL_ERR_UNIMPLEMENTED);
  }
}

}  // namespace

extern "C" {

// ---- equality and order ----------------------------------------------------------------------

int rtlFieldValuesEqual(const RtlFieldListHead* f, const void* a, const void* b) {
  // Stops at the first field that differs; a run without fields is equal.
  const BYTE* x = (const BYTE*)a;
  const BYTE* y = (const BYTE*)b;
  for (int i = 0; i < f->count; i++) {
    const void* ft = rtlFieldType(rtlFieldAt(f, i));
    unsigned off = rtlFieldOffset(f, i);
    if (kindOf(ft) == RtlKindR) {
      // By this test a NaN equals nothing, not even itself, so a value holding one is not equal to
      // its own copy.
      if (!(doubleAt(x + off) == doubleAt(y + off))) return 0;
    } else if (!teqvv(ft, wordAt(x + off), wordAt(y + off))) {
      return 0;
    }
  }
  return 1;
}

int WINAPI teqvv(const void* type, DWORD a, DWORD b) {
  switch (kindOf(type)) {
    case RtlKindI:
    case RtlKindL32: return a == b;
    case RtlKindL: return rtlBigCompare(P<const RtlBig>(a), P<const RtlBig>(b)) == 0;
    case RtlKindS: return std::strcmp(P<const char>(a), P<const char>(b)) == 0;
    case RtlKindUnion: {
      const RtlUnionValue* u = P<const RtlUnionValue>(a);
      const RtlUnionValue* v = P<const RtlUnionValue>(b);
      // The alternatives must match before the payloads are compared, since both payloads are read
      // by the layout of the first one's alternative.
      if (u->alternative != v->alternative) return 0;
      const RtlFieldListHead* p = payloadOf(type, u->alternative);
      return p ? rtlFieldValuesEqual(p, u + 1, v + 1) : 1;
    }
    case RtlKindList:
    case RtlKindRelation: {
      // Cells are compared pairwise in order, for relations too: the same tuples in another order
      // count as different.
      const RtlFieldListHead* f = rtlTypeFields(type);
      const RtlListCell* x = P<const RtlListCell>(a);
      const RtlListCell* y = P<const RtlListCell>(b);
      for (; x && y; x = x->next, y = y->next)
        if (!rtlFieldValuesEqual(f, elementOf(x), elementOf(y))) return 0;
      // The loop ends when either list runs out, so the two are equal only if both are null here;
      // a longer list leaves one pointer set.
      return x == y;
    }
    case RtlKindTuple: return rtlFieldValuesEqual(rtlTypeFields(type), P<const void>(a), P<const void>(b));
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlArrayValue* x = P<const RtlArrayValue>(a);
      const RtlArrayValue* y = P<const RtlArrayValue>(b);
      if (x->count != y->count) return 0;
      const void* et = rtlArrayElemType(type);
      unsigned w = rtlValueWidth(et);
      for (int i = 0; i < x->count; i++) {
        const BYTE* p = arrayElements(x) + i * w;
        const BYTE* q = arrayElements(y) + i * w;
        if (kindOf(et) == RtlKindR ? !(doubleAt(p) == doubleAt(q)) : !teqvv(et, wordAt(p), wordAt(q))) return 0;
      }
      return 1;
    }
    // An R does not fit the word arguments, so callers must compare it where it is stored, as the
    // loops here do.
    case RtlKindR: rtlRaise(RTL_ERR_UNIMPLEMENTED);
    default: return 0;
  }
}

// The first field that differs decides: (1, 9) comes before (2, 0). The result is negative, zero
// or positive.
int rtlCompareTuple(const RtlFieldListHead* f, const void* a, const void* b) {
  const BYTE* x = (const BYTE*)a;
  const BYTE* y = (const BYTE*)b;
  for (int i = 0; i < f->count; i++) {
    const void* ft = rtlFieldType(rtlFieldAt(f, i));
    unsigned off = rtlFieldOffset(f, i);
    int c;
    if (kindOf(ft) == RtlKindR) {
      double p = doubleAt(x + off), q = doubleAt(y + off);
      // A NaN ties with any number here, although rtlFieldValuesEqual calls the two different.
      c = p > q ? 1 : p < q ? -1 : 0;
    } else {
      c = rtlCompareValues(ft, wordAt(x + off), wordAt(y + off));
    }
    if (c) return c;
  }
  return 0;
}

int rtlCompareValues(const void* type, DWORD a, DWORD b) {
  switch (kindOf(type)) {
    case RtlKindI:
    // Widened before subtracting, because 2147483647 - (-1) would overflow an int.
    case RtlKindL32: return sign((long long)(int)a - (int)b);
    case RtlKindL: return rtlBigCompare(P<const RtlBig>(a), P<const RtlBig>(b));
    case RtlKindS: {
      const unsigned char* x = P<const unsigned char>(a);
      const unsigned char* y = P<const unsigned char>(b);
      // Bytes compare unsigned here, unlike in compareBytes. A prefix comes first: "ab" precedes
      // "abc" because its terminator 0 is less than 'c'.
      for (;; x++, y++) {
        if (*x != *y) return *x < *y ? -1 : 1;
        if (!*x) return 0;
      }
    }
    case RtlKindUnion: {
      const RtlUnionValue* u = P<const RtlUnionValue>(a);
      const RtlUnionValue* v = P<const RtlUnionValue>(b);
      if (u->alternative != v->alternative) return u->alternative < v->alternative ? -1 : 1;
      const RtlFieldListHead* p = payloadOf(type, u->alternative);
      return p ? rtlCompareTuple(p, u + 1, v + 1) : 0;
    }
    case RtlKindList: {
      const RtlListCell* x = P<const RtlListCell>(a);
      const RtlListCell* y = P<const RtlListCell>(b);
      int n = listLength(x), m = listLength(y);
      // Length outranks content, so [9] comes before [1, 2]. It also lets the loop below follow y
      // without testing it, as both lists end together.
      if (n != m) return n < m ? -1 : 1;
      const RtlFieldListHead* f = rtlTypeFields(type);
      for (; x; x = x->next, y = y->next) {
        int c = rtlCompareTuple(f, elementOf(x), elementOf(y));
        if (c) return c;
      }
      return 0;
    }
    case RtlKindTuple: return rtlCompareTuple(rtlTypeFields(type), P<const void>(a), P<const void>(b));
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlArrayValue* x = P<const RtlArrayValue>(a);
      const RtlArrayValue* y = P<const RtlArrayValue>(b);
      // As with lists, the shorter array comes first whatever its elements are.
      if (x->count != y->count) return x->count < y->count ? -1 : 1;
      const void* et = rtlArrayElemType(type);
      unsigned w = rtlValueWidth(et);
      for (int i = 0; i < x->count; i++) {
        int c = rtlCompareValues(et, wordAt(arrayElements(x) + i * w), wordAt(arrayElements(y) + i * w));
        if (c) return c;
      }
      return 0;
    }
    default: rtlRaise(RTL_ERR_UNIMPLEMENTED);  // R, the reserved kinds, relations and files
  }
}

int WINAPI tltvv(const void* type, DWORD a, DWORD b) { return rtlCompareValues(type, a, b) < 0; }
int WINAPI tltevv(const void* type, DWORD a, DWORD b) { return rtlCompareValues(type, a, b) <= 0; }
int WINAPI tgtvv(const void* type, DWORD a, DWORD b) { return rtlCompareValues(type, a, b) > 0; }
int WINAPI tgtevv(const void* type, DWORD a, DWORD b) { return rtlCompareValues(type, a, b) >= 0; }

// ---- lists and strings -----------------------------------------------------------------------

int WINAPI membvi(const void* listType, const RtlListCell* list, const void* element) {
  // element must point at fields laid out like those of a list cell, not at a cell with its link.
  const RtlFieldListHead* f = rtlTypeFields(listType);
  for (; list; list = list->next)
    if (rtlFieldValuesEqual(f, elementOf(list), element)) return 1;
  return 0;
}

int WINAPI llenv(const RtlListCell* list, int* out) {
  *out = listLength(list);
  return 1;
}

int WINAPI appendv(const void* listType, RtlListCell* a, RtlListCell* b, DWORD* out) {
  const RtlFieldListHead* f = rtlTypeFields(listType);
  // Only the cells of a are copied; b itself becomes the tail and is shared with the result. [1,
  // 2] joined to [3] makes two new cells, and an empty a returns b unchanged.
  RtlListCell* head = b;
  RtlListCell** link = &head;
  for (; a; a = a->next) {
    RtlListCell* c = newCell(f);
    std::memcpy((BYTE*)(c + 1), elementOf(a), f->size);
    *link = c;
    link = &c->next;
  }
  *link = b;
  *out = A(head);
  return 1;
}

int WINAPI sappendv(const char* s1, const char* s2, DWORD* out) {
  size_t n = std::strlen(s1), m = std::strlen(s2);
  char* t = newString(n + m);
  std::memcpy(t, s1, n);
  // The extra byte carries over the terminator of s2, which ends the joined string.
  std::memcpy(t + n, s2, m + 1);
  *out = A(t);
  return 1;
}

int WINAPI sindexv(const char* s, int i, int* out) {
  // Indexes start at 0, and the terminator's place is already out of range. The negative test
  // comes first because the cast would turn -1 into a huge number. On failure out is not written.
  if (i < 0 || (size_t)i >= std::strlen(s)) return 0;
  *out = (signed char)s[i];
  return 1;
}

// ---- numbers ---------------------------------------------------------------------------------

int WINAPI RtoH(double x, int* out) {
  // The range and wholeness tests must both precede the cast, which is undefined for values an int
  // cannot hold. 3e9 raises overflow and 2.5 raises precision loss.
  if (x > 2147483647.0 || x < -2147483648.0) rtlRaise(RTL_ERR_INTEGER_OVERFLOW);
  if (!(x == std::trunc(x))) rtlRaise(RTL_ERR_PRECISION_LOSS);  // a NaN as well
  *out = (int)x;
  return 1;
}

int WINAPI L32toH(int v, int* out) {
  *out = v;
  return 1;
}

int WINAPI heven(int v) { return (v & 1) == 0; }
// Testing the low bit also works for negative numbers, where -3 % 2 would give -1 rather than 1.
int WINAPI hodd(int v) { return (v & 1) != 0; }
// The size test keeps the limbs of a zero from being read. The sign does not affect the lowest
// limb, so negative numbers need no special case.
int WINAPI bigeven(const RtlBig* b) { return b->size == 0 || (b->limbs[0] & 1) == 0; }
int WINAPI bigodd(const RtlBig* b) { return !bigeven(b); }

int WINAPI isqrt(int v, int* out) {
  if (v < 0) {
    *out = 0;
    return 0;
  }
  // The floating-point root is only a first guess that the two loops correct. 64 bits are needed:
  // for 2147483647 the root is 46340, and the check of 46341 squared, 2147488281, exceeds an int.
  long long r = (long long)std::sqrt((double)v);
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  *out = (int)r;
  return 1;
}

int WINAPI bigsqrt(const RtlBig* b, DWORD* out) {
  if (b->size < 0) {
    *out = A(rtlBigNew());
    return 0;
  }
  // Room for the root beforehand, so that GMP never reallocates it.
  RtlBig* r = rtlBigNewSized(b->size / 2 + 2);
  // The root is rounded down, so 10 gives 3. It needs half the limbs, rounded up: for 5 limbs that
  // is 3, and 4 were reserved.
  mpz_sqrt((mpz_ptr)r, (mpz_srcptr)b);
  *out = A(r);
  return 1;
}

int WINAPI rsqrt(double x, double* out) {
  // A NaN is not below 0, so it passes this test and the call succeeds with a NaN result.
  if (x < 0) {
    *out = 0.0;
    return 0;
  }
  *out = std::sqrt(x);
  return 1;
}

// ---- sorting and reversing -------------------------------------------------------------------

int WINAPI SortAscending(const void* type, DWORD value, DWORD* out) { return sortOrReverse(type, value, out, 0); }
int WINAPI SortDescending(const void* type, DWORD value, DWORD* out) { return sortOrReverse(type, value, out, 1); }
int WINAPI RTLReverseT(const void* type, DWORD value, DWORD* out) { return sortOrReverse(type, value, out, 2); }

// ---- tokens ----------------------------------------------------------------------------------

void rtlSplitString(const char* text, const char* separators, DWORD* out, int quotes) {
  // The test of c is needed because strchr also finds the terminator of separators; without it the
  // end of the text would count as a separator and the scan would run past it.
  auto isSep = [&](char c) { return c && std::strchr(separators, c) != nullptr; };
  // The token that starts at or after p: its start and end (end == start: none).
  auto scan = [&](const char* p, const char** start) -> const char* {
    while (isSep(*p)) p++;
    *start = p;
    if (!*p) return p;
    // A quoted token keeps its quotes and may contain separators; without a closing quote it runs
    // to the end of the text. A quote inside a token is an ordinary character, so a"b c" splits at
    // the space.
    if (quotes && *p == '"') {
      const char* q = std::strchr(p + 1, '"');
      return q ? q + 1 : p + std::strlen(p);
    }
    while (*p && !isSep(*p)) p++;
    return p;
  };
  // The first pass only counts, since the array is made with its final length; the second uses the
  // same scan and so finds the same tokens. Runs of separators give no empty tokens: "a,,b" split
  // at commas gives two.
  int count = 0;
  const char* start;
  for (const char* p = text;; count++) {
    const char* end = scan(p, &start);
    if (end == start) break;
    p = end;
  }
  RtlArrayValue* a = newArray(&T_STARR, count);
  DWORD* slots = (DWORD*)(a + 1);
  const char* p = text;
  for (int i = 0; i < count; i++) {
    const char* end = scan(p, &start);
    char* t = newString((size_t)(end - start));
    std::memcpy(t, start, (size_t)(end - start));
    t[end - start] = 0;
    slots[i] = A(t);
    p = end;
  }
  *out = A(a);
}

int WINAPI ParseString(const char* text, const char* separators, DWORD* out) {
  rtlSplitString(text, separators, out, 0);
  return 1;
}

// ---- membership with output (generic.S) ------------------------------------------------------

// Each cell in list order: a choice point with n - 1 further alternatives, each copying the
// current cell's fields and moving on (the cell is not trailed: it must keep moving).
int rtlMembvoStep(RtlStep* s, void* state) {
  const void* type = P<const void>(rtlStepArgs(s)[0]);
  const RtlListCell** cur = (const RtlListCell**)state;
  DWORD** outs = P<DWORD*>(rtlStepArgs(s)[2]);
  // The first call counts the cells and stores the starting one in state; later calls find the
  // current cell there. A single-element list skips the choice point and goes straight on to the
  // copy.
  if (s->alt == -1) {
    const RtlListCell* list = P<const RtlListCell>(rtlStepArgs(s)[1]);
    int n = listLength(list);
    if (n == 0) return RTL_STEP_FAIL;
    *cur = list;
    if (n > 1) {
      // Three cells give choices = 2, which makes alternatives 0, 1 and 2, one for each cell.
      s->choices = n - 1;
      return RTL_STEP_CHOICE;
    }
  }
  const RtlFieldListHead* f = rtlTypeFields(type);
  const BYTE* e = elementOf(*cur);
  for (int i = 0; i < f->count; i++) {
    unsigned w = rtlValueWidth(rtlFieldType(rtlFieldAt(f, i)));
    // Each field goes to its own output pointer, so outs must hold at least f->count of them, in
    // field order.
    std::memcpy(outs[i], e, w);
    e += w;
  }
  *cur = (*cur)->next;
  return RTL_STEP_SUCCEED;
}

}  // extern "C"
