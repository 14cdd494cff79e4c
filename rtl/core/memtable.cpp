// Memory-resident tables: records in a word encoding in process-heap pools (see collect.h).
//
// Encoding, field after field by kind: I and L32 the value; L the signed size and the limbs; R
// the two halves, low word first; S length + 1 and the bytes with the NUL, padded to words; a
// union its alternative and the payload fields; a list the word 1 and the element's fields per
// cell, then 0; a tuple its fields; an array its count and the elements.  Records are ordered on
// their encodings directly, with the order that decoding and comparing the values would give.
#include <cstring>

#include "bigint.h"
#include "collect.h"
#include "heap.h"
#include "rtl_errors.h"

namespace {

const int kFirstSlots = 16384;
const int kSlotGrowth = 16384;
const DWORD kPoolWords = 65536;

void* tableAlloc(DWORD bytes) {
  void* p = HeapAlloc(GetProcessHeap(), 0, bytes);
  if (!p) rtlRaise(RTL_ERR_TABLE_MEMORY);
  return p;
}
void tableFree(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

struct PoolBlock {
  PoolBlock* next;
  DWORD size;  // words
  DWORD words[1];
};

inline const void* fieldType(const RtlFieldListHead* list, int i) { return rtlFieldType(rtlFieldAt(list, i)); }
inline const DWORD* ptr(DWORD w) { return (const DWORD*)(ULONG_PTR)w; }

// ---- counting and writing an encoding ----------------------------------------------------------

// One pass over a value: with out == NULL only counts the words.
struct Encoder {
  DWORD* out;
  DWORD n = 0;
  void put(DWORD w) {
    if (out) out[n] = w;
    ++n;
  }
  void fields(const RtlFieldListHead* list, const DWORD* base) {
    DWORD offset = 0;
    for (int i = 0; i < list->count; i++) {
      const void* t = fieldType(list, i);
      value(t, (const DWORD*)((const BYTE*)base + offset));
      offset += rtlValueWidth(t);
    }
  }
  void value(const void* t, const DWORD* slot) {
    switch (rtlTypeKindOf(t)) {
      case RtlKindI: case RtlKindL32:
        put(*slot);
        return;
      case RtlKindL: {
        const RtlBig* b = (const RtlBig*)ptr(*slot);
        if (!b) rtlRaise(RTL_ERR_TYPE_CHECK);
        int used = b->size < 0 ? -b->size : b->size;
        put((DWORD)b->size);
        for (int i = 0; i < used; i++) put(b->limbs[i]);
        return;
      }
      case RtlKindR:
        put(slot[0]);
        put(slot[1]);
        return;
      case RtlKindS: {
        const char* s = (const char*)ptr(*slot);
        if (!s) rtlRaise(RTL_ERR_TYPE_CHECK);
        DWORD len = (DWORD)strlen(s) + 1;
        put(len);
        DWORD words = (len + 3) / 4;
        if (out) {
          out[n + words - 1] = 0;  // the padding
          memcpy(out + n, s, len);
        }
        n += words;
        return;
      }
      case RtlKindUnion: {
        const RtlUnionValue* u = (const RtlUnionValue*)ptr(*slot);
        if (!u || u->alternative < 0 || u->alternative >= rtlUnionCount(t)) rtlRaise(RTL_ERR_TYPE_CHECK);
        put((DWORD)u->alternative);
        const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, u->alternative)->payload;
        if (payload) fields(payload, (const DWORD*)(u + 1));
        return;
      }
      case RtlKindList: {
        const RtlFieldListHead* element = rtlTypeFields(t);
        for (const RtlListCell* c = (const RtlListCell*)ptr(*slot); c; c = c->next) {
          put(1);
          fields(element, (const DWORD*)(c + 1));
        }
        put(0);
        return;
      }
      case RtlKindTuple: {
        const DWORD* v = ptr(*slot);
        if (!v) rtlRaise(RTL_ERR_TYPE_CHECK);
        fields(rtlTypeFields(t), v);
        return;
      }
      case RtlKindArray: case RtlKindInjArray: {
        const RtlArrayValue* a = (const RtlArrayValue*)ptr(*slot);
        if (!a) rtlRaise(RTL_ERR_TYPE_CHECK);
        const void* e = rtlArrayElemType(t);
        DWORD width = rtlValueWidth(e);
        put((DWORD)a->count);
        for (int i = 0; i < a->count; i++) value(e, (const DWORD*)((const BYTE*)(a + 1) + i * width));
        return;
      }
      default:
        rtlRaise(RTL_ERR_FILE_UNIMPLEMENTED);
    }
  }
};

// ---- reading an encoding: skipping, comparing, hashing, decoding -------------------------------

const DWORD* skipFields(const RtlFieldListHead* list, const DWORD* p);

const DWORD* skipValue(const void* t, const DWORD* p) {
  switch (rtlTypeKindOf(t)) {
    case RtlKindI: case RtlKindL32: return p + 1;
    case RtlKindL: {
      int size = (int)p[0];
      return p + 1 + (size < 0 ? -size : size);
    }
    case RtlKindR: return p + 2;
    case RtlKindS: return p + 1 + (p[0] + 3) / 4;
    case RtlKindUnion: {
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, (int)p[0])->payload;
      return payload ? skipFields(payload, p + 1) : p + 1;
    }
    case RtlKindList: {
      const RtlFieldListHead* element = rtlTypeFields(t);
      while (*p++) p = skipFields(element, p);
      return p;
    }
    case RtlKindTuple: return skipFields(rtlTypeFields(t), p);
    default: {  // arrays
      const void* e = rtlArrayElemType(t);
      int count = (int)*p++;
      for (int i = 0; i < count; i++) p = skipValue(e, p);
      return p;
    }
  }
}

const DWORD* skipFields(const RtlFieldListHead* list, const DWORD* p) {
  for (int i = 0; i < list->count; i++) p = skipValue(fieldType(list, i), p);
  return p;
}

int sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int compareFields(const RtlFieldListHead* list, const DWORD*& a, const DWORD*& b);

double asDouble(const DWORD* p) {
  double d;
  memcpy(&d, p, 8);
  return d;
}

// The value order; both pointers advance over the value when it is equal.
int compareValue(const void* t, const DWORD*& a, const DWORD*& b) {
  switch (rtlTypeKindOf(t)) {
    case RtlKindI: case RtlKindL32: {
      int r = sign((long long)(int)*a - (long long)(int)*b);
      ++a, ++b;
      return r;
    }
    case RtlKindL: {
      int sa = (int)a[0], sb = (int)b[0];
      if (sa != sb) return sa < sb ? -1 : 1;
      int used = sa < 0 ? -sa : sa;
      for (int i = used; i-- > 0;) {
        if (a[1 + i] != b[1 + i]) {
          int r = a[1 + i] < b[1 + i] ? -1 : 1;
          return sa < 0 ? -r : r;
        }
      }
      a += 1 + used, b += 1 + used;
      return 0;
    }
    case RtlKindS: {
      DWORD la = a[0], lb = b[0];
      DWORD n = la < lb ? la : lb;  // includes the shorter one's NUL
      int r = memcmp(a + 1, b + 1, n);
      if (r) return r < 0 ? -1 : 1;
      a += 1 + (la + 3) / 4, b += 1 + (lb + 3) / 4;
      return 0;
    }
    case RtlKindUnion: {
      int xa = (int)a[0], xb = (int)b[0];
      if (xa != xb) return xa < xb ? -1 : 1;
      ++a, ++b;
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, xa)->payload;
      return payload ? compareFields(payload, a, b) : 0;
    }
    case RtlKindList: {
      const RtlFieldListHead* element = rtlTypeFields(t);
      // The shorter list is smaller whatever its elements.
      int na = 0, nb = 0;
      for (const DWORD* p = a; *p++;) p = skipFields(element, p), ++na;
      for (const DWORD* p = b; *p++;) p = skipFields(element, p), ++nb;
      if (na != nb) return na < nb ? -1 : 1;
      for (int i = 0; i < na; i++) {
        ++a, ++b;
        int r = compareFields(element, a, b);
        if (r) return r;
      }
      ++a, ++b;
      return 0;
    }
    case RtlKindTuple:
      return compareFields(rtlTypeFields(t), a, b);
    case RtlKindArray: case RtlKindInjArray: {
      int na = (int)a[0], nb = (int)b[0];
      if (na != nb) return na < nb ? -1 : 1;
      ++a, ++b;
      const void* e = rtlArrayElemType(t);
      for (int i = 0; i < na; i++) {
        int r = compareValue(e, a, b);
        if (r) return r;
      }
      return 0;
    }
    default:  // R outside a field list: values of this kind have no order
      rtlRaise(RTL_ERR_UNIMPLEMENTED);
  }
}

int compareFields(const RtlFieldListHead* list, const DWORD*& a, const DWORD*& b) {
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    if (rtlTypeKindOf(t) == RtlKindR) {
      double x = asDouble(a), y = asDouble(b);
      if (x > y) return 1;
      if (x < y) return -1;
      a += 2, b += 2;
      continue;
    }
    int r = compareValue(t, a, b);
    if (r) return r;
  }
  return 0;
}

int compareEncoded(const RtlFieldListHead* list, const DWORD* a, const DWORD* b) {
  return compareFields(list, a, b);
}

// A hash that equal records share: R values are left out (two doubles that compare equal need
// not have equal bits), everything else is canonical.  Words are mixed whole; the last step
// spreads every bit over the low ones, which pick the bucket.
struct Hasher {
  DWORD h = 2166136261u;
  void mix(DWORD w) {
    h = (h ^ w) * 16777619u;
    h ^= h >> 15;
  }
  DWORD done() const {
    DWORD x = h;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
  }
  const DWORD* fields(const RtlFieldListHead* list, const DWORD* p) {
    for (int i = 0; i < list->count; i++) p = value(fieldType(list, i), p);
    return p;
  }
  const DWORD* value(const void* t, const DWORD* p) {
    switch (rtlTypeKindOf(t)) {
      case RtlKindI: case RtlKindL32:
        mix(*p);
        return p + 1;
      case RtlKindR: return p + 2;
      case RtlKindUnion: {
        mix(p[0]);
        const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, (int)p[0])->payload;
        return payload ? fields(payload, p + 1) : p + 1;
      }
      case RtlKindList: {
        const RtlFieldListHead* element = rtlTypeFields(t);
        while (*p) {
          mix(1);
          p = fields(element, p + 1);
        }
        mix(0);
        return p + 1;
      }
      case RtlKindTuple: return fields(rtlTypeFields(t), p);
      case RtlKindArray: case RtlKindInjArray: {
        const void* e = rtlArrayElemType(t);
        int count = (int)*p++;
        mix((DWORD)count);
        for (int i = 0; i < count; i++) p = value(e, p);
        return p;
      }
      default: {
        const DWORD* end = skipValue(t, p);
        for (; p < end; ++p) mix(*p);
        return end;
      }
    }
  }
};

// ---- a record's layout, made once per table --------------------------------------------------

// The record's fields as steps: a run of I and L32 fields is one step of signed words, an R
// field a double, any other field a value of its type.
enum StepOp : unsigned char { StepWords, StepReal, StepValue };
struct Step {
  StepOp op;
  int words;         // StepWords: the run's length
  DWORD offset;      // the first field's byte offset in the record
  const void* type;  // StepValue
};

struct Layout {
  int steps;
  Step* step;
  // Every field I, L32 or R: the encoding is the record's own words, `words` of them.
  bool fixed;
  // Every field I or L32: a record orders, hashes and equals as `words` signed words.
  bool flat;
  int words;
};

// The signed words' order, first word first.
inline int compareWords(const DWORD* a, const DWORD* b, int n) {
  for (int i = 0; i < n; i++)
    if (a[i] != b[i]) return (int)a[i] < (int)b[i] ? -1 : 1;
  return 0;
}

int compareSteps(const Layout& l, const DWORD* a, const DWORD* b) {
  for (int s = 0; s < l.steps; s++) {
    const Step& st = l.step[s];
    switch (st.op) {
      case StepWords: {
        int r = compareWords(a, b, st.words);
        if (r) return r;
        a += st.words, b += st.words;
        break;
      }
      case StepReal: {
        double x = asDouble(a), y = asDouble(b);
        if (x > y) return 1;
        if (x < y) return -1;
        a += 2, b += 2;
        break;
      }
      default: {
        int r = compareValue(st.type, a, b);
        if (r) return r;
      }
    }
  }
  return 0;
}

inline int compareRecords(const Layout& l, const DWORD* a, const DWORD* b) {
  return l.flat ? compareWords(a, b, l.words) : compareSteps(l, a, b);
}

DWORD hashRecord(const Layout& l, const DWORD* p) {
  Hasher h;
  if (l.flat) {
    for (int i = 0; i < l.words; i++) h.mix(p[i]);
    return h.done();
  }
  for (int s = 0; s < l.steps; s++) {
    const Step& st = l.step[s];
    switch (st.op) {
      case StepWords:
        for (int i = 0; i < st.words; i++) h.mix(p[i]);
        p += st.words;
        break;
      case StepReal: p += 2; break;
      default: p = h.value(st.type, p);
    }
  }
  return h.done();
}

// The quicksort itself, over any compare; rtlQuickSort and the table's own sort share it.
void swapWords(DWORD* a, DWORD* b, int width) {
  for (int i = 0; i < width; i++) {
    DWORD w = a[i];
    a[i] = b[i];
    b[i] = w;
  }
}

template <class Compare>
void quickSort(DWORD* base, int count, int width, Compare compare) {
  if (count < 2 || width == 0) return;
  struct Range {
    int lo, hi;  // inclusive
  } stack[30];
  int depth = 0;
  int lo = 0, hi = count - 1;
  auto at = [&](int i) { return base + (size_t)i * (size_t)width; };
  for (;;) {
    if (hi - lo + 1 <= 8) {
      // Selection: the largest to the end, repeatedly.
      for (int end = hi; end > lo; --end) {
        int best = lo;
        for (int i = lo + 1; i <= end; i++)
          if (compare(at(i), at(best)) > 0) best = i;
        if (best != end) swapWords(at(best), at(end), width);
      }
      if (depth == 0) return;
      --depth;
      lo = stack[depth].lo;
      hi = stack[depth].hi;
      continue;
    }
    int mid = lo + (hi - lo) / 2;
    swapWords(at(lo), at(mid), width);
    int i = lo + 1, j = hi;
    for (;;) {
      while (i <= j && compare(at(i), at(lo)) < 0) i++;
      while (i <= j && compare(at(j), at(lo)) > 0) j--;
      if (i >= j) break;
      swapWords(at(i), at(j), width);
      i++;
      j--;
    }
    swapWords(at(lo), at(j), width);
    // [lo, j-1] and [j+1, hi]: the larger waits on the stack, the smaller goes on.  The smaller
    // part is at most half, so 30 ranges are never exceeded.
    int leftLo = lo, leftHi = j - 1, rightLo = j + 1, rightHi = hi;
    bool leftLarger = leftHi - leftLo > rightHi - rightLo;
    Range larger = leftLarger ? Range{leftLo, leftHi} : Range{rightLo, rightHi};
    Range smaller = leftLarger ? Range{rightLo, rightHi} : Range{leftLo, leftHi};
    if (larger.hi > larger.lo) stack[depth++] = larger;
    if (smaller.hi > smaller.lo) {
      lo = smaller.lo;
      hi = smaller.hi;
    } else {
      if (depth == 0) return;
      --depth;
      lo = stack[depth].lo;
      hi = stack[depth].hi;
    }
  }
}

// Decoding into fresh run-time heap values.
const DWORD* decodeFields(const RtlFieldListHead* list, const DWORD* p, BYTE* out);

const DWORD* decodeValue(const void* t, const DWORD* p, DWORD* slot) {
  switch (rtlTypeKindOf(t)) {
    case RtlKindI: case RtlKindL32:
      *slot = *p;
      return p + 1;
    case RtlKindL: {
      int size = (int)p[0];
      int used = size < 0 ? -size : size;
      RtlBig* b = rtlBigNewSized(used);
      b->size = size;
      for (int i = 0; i < used; i++) b->limbs[i] = p[1 + i];
      *slot = (DWORD)(ULONG_PTR)b;
      return p + 1 + used;
    }
    case RtlKindR:
      slot[0] = p[0];
      slot[1] = p[1];
      return p + 2;
    case RtlKindS: {
      DWORD len = p[0];
      char* s = (char*)(ULONG_PTR)rtlHeapAlloc(len);
      memcpy(s, p + 1, len);
      *slot = (DWORD)(ULONG_PTR)s;
      return p + 1 + (len + 3) / 4;
    }
    case RtlKindUnion: {
      int alt = (int)p[0];
      const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, alt)->payload;
      RtlUnionValue* u = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlUnionValue) + (payload ? payload->size : 0));
      u->alternative = alt;
      *slot = (DWORD)(ULONG_PTR)u;
      return payload ? decodeFields(payload, p + 1, (BYTE*)(u + 1)) : p + 1;
    }
    case RtlKindList: {
      const RtlFieldListHead* element = rtlTypeFields(t);
      DWORD* link = slot;
      while (*p++) {
        RtlListCell* c = (RtlListCell*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlListCell) + element->size);
        *link = (DWORD)(ULONG_PTR)c;
        p = decodeFields(element, p, (BYTE*)(c + 1));
        link = (DWORD*)&c->next;
      }
      *link = 0;
      return p;
    }
    case RtlKindTuple: {
      const RtlFieldListHead* list = rtlTypeFields(t);
      BYTE* v = (BYTE*)(ULONG_PTR)rtlHeapAlloc(list->size);
      *slot = (DWORD)(ULONG_PTR)v;
      return decodeFields(list, p, v);
    }
    default: {  // arrays
      const void* e = rtlArrayElemType(t);
      DWORD width = rtlValueWidth(e);
      int count = (int)p[0];
      RtlArrayValue* a = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(sizeof(RtlArrayValue) + (DWORD)count * width);
      a->count = count;
      *slot = (DWORD)(ULONG_PTR)a;
      ++p;
      for (int i = 0; i < count; i++) p = decodeValue(e, p, (DWORD*)((BYTE*)(a + 1) + i * width));
      return p;
    }
  }
}

const DWORD* decodeFields(const RtlFieldListHead* list, const DWORD* p, BYTE* out) {
  DWORD offset = 0;
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    p = decodeValue(t, p, (DWORD*)(out + offset));
    offset += rtlValueWidth(t);
  }
  return p;
}

}  // namespace

struct RtlMemTable {
  int capacity;
  DWORD** slots;
  int cursor;
  int count;
  int found;     // insertion index of the last search
  int unsorted;  // 0: sorted and unique; 1: arrival order
  PoolBlock* pool;  // newest block first; pool->size words, `used` of them taken
  DWORD used;
  const RtlFieldListHead* fields;
  Layout layout;  // its steps in the same block as the table
  // Unsorted mode: open addressing over slot indexes + 1 (0 = empty), a power of two in size.
  DWORD* hash;
  DWORD hashSize;
  RtlMemTable* nextOpen;
};

namespace {

RtlMemTable* openTables = nullptr;

// The steps of a field list into `out` (room for one per field); the layout's flags and words.
void makeLayout(const RtlFieldListHead* list, Layout* l, Step* out) {
  l->steps = 0;
  l->step = out;
  l->fixed = l->flat = true;
  l->words = 0;
  DWORD offset = 0;
  for (int i = 0; i < list->count; i++) {
    const void* t = fieldType(list, i);
    unsigned k = rtlTypeKindOf(t);
    if (k == RtlKindI || k == RtlKindL32) {
      if (l->steps && out[l->steps - 1].op == StepWords) out[l->steps - 1].words++;
      else out[l->steps++] = Step{StepWords, 1, offset, nullptr};
      l->words++;
    } else if (k == RtlKindR) {
      out[l->steps++] = Step{StepReal, 2, offset, nullptr};
      l->words += 2;
      l->flat = false;
    } else {
      out[l->steps++] = Step{StepValue, 0, offset, t};
      l->fixed = l->flat = false;
    }
    offset += rtlValueWidth(t);
  }
  if (l->steps == 0) l->flat = false;  // no fields: the general path
}

DWORD* poolTake(RtlMemTable* t, DWORD words) {
  if (!t->pool || t->pool->size - t->used < words) {
    DWORD size = words > kPoolWords ? words : kPoolWords;
    PoolBlock* b = (PoolBlock*)tableAlloc(offsetof(PoolBlock, words) + size * 4);
    b->next = t->pool;
    b->size = size;
    t->pool = b;
    t->used = 0;
  }
  DWORD* p = t->pool->words + t->used;
  t->used += words;
  return p;
}

DWORD* encode(RtlMemTable* t, const DWORD* record) {
  if (t->layout.fixed && t->layout.words) {  // the record's words are its encoding
    DWORD* p = poolTake(t, (DWORD)t->layout.words);
    memcpy(p, record, (size_t)t->layout.words * 4);
    return p;
  }
  Encoder count{nullptr};
  count.fields(t->fields, record);
  DWORD* p = poolTake(t, count.n ? count.n : 1);
  Encoder write{p};
  write.fields(t->fields, record);
  return p;
}

void decode(const RtlMemTable* t, const DWORD* p, DWORD* out) {
  if (t->layout.fixed) memcpy(out, p, (size_t)t->layout.words * 4);
  else decodeFields(t->fields, p, (BYTE*)out);
}

inline int compare(const RtlMemTable* t, const DWORD* a, const DWORD* b) { return compareRecords(t->layout, a, b); }

// Room for one more record: the slot array grows by 16384 slots when full; a table that grew
// keeps arrival order from then on.
void growSlots(RtlMemTable* t) {
  DWORD** grown = (DWORD**)tableAlloc((DWORD)(t->capacity + kSlotGrowth) * sizeof(DWORD*));
  memcpy(grown, t->slots, (size_t)t->count * sizeof(DWORD*));
  tableFree(t->slots);
  t->slots = grown;
  t->capacity += kSlotGrowth;
  t->unsorted = 1;
}
inline void makeRoom(RtlMemTable* t) {
  if (t->count + 1 >= t->capacity) growSlots(t);
}

// ---- the duplicate hash of unsorted mode ----

void hashPut(RtlMemTable* t, int slot) {
  DWORD mask = t->hashSize - 1;
  DWORD i = hashRecord(t->layout, t->slots[slot]) & mask;
  while (t->hash[i]) i = (i + 1) & mask;
  t->hash[i] = (DWORD)slot + 1;
}

void hashRebuild(RtlMemTable* t, DWORD size) {
  tableFree(t->hash);
  t->hash = (DWORD*)tableAlloc(size * 4);
  memset(t->hash, 0, size * 4);
  t->hashSize = size;
  for (int i = 0; i < t->count; i++) hashPut(t, i);
}

// The slot of a stored record equal to the encoded one, or -1; `bucket` the first empty bucket
// of its probe when none is.
int hashFind(RtlMemTable* t, const DWORD* enc, DWORD* bucket) {
  DWORD mask = t->hashSize - 1;
  DWORD i = hashRecord(t->layout, enc) & mask;
  for (; t->hash[i]; i = (i + 1) & mask) {
    int slot = (int)t->hash[i] - 1;
    if (compare(t, t->slots[slot], enc) == 0) return slot;
  }
  *bucket = i;
  return -1;
}

// The slots sorted by their records.
void sortSlots(RtlMemTable* t) {
  const Layout& l = t->layout;
  DWORD* base = (DWORD*)t->slots;
  if (l.flat) {
    int n = l.words;
    quickSort(base, t->count, 1, [n](const DWORD* a, const DWORD* b) { return compareWords(ptr(*a), ptr(*b), n); });
  } else {
    quickSort(base, t->count, 1, [&l](const DWORD* a, const DWORD* b) { return compareSteps(l, ptr(*a), ptr(*b)); });
  }
}

// Stores the record at the cursor, for KeepMax and KeepMin.
void storeAtCursor(RtlMemTable* t, DWORD* enc) {
  if (t->cursor >= t->count) {
    makeRoom(t);
    t->cursor = t->count;
    t->count++;
  }
  t->slots[t->cursor] = enc;
}

int keep(RtlMemTable* t, const DWORD* record, int better) {
  t->cursor = 0;
  DWORD used = t->used;
  PoolBlock* block = t->pool;
  DWORD* enc = encode(t, record);
  if (t->count > 0 && compare(t, t->slots[0], enc) * better >= 0) {
    if (t->pool == block) t->used = used;  // the stored record stays: take the words back
    return 0;
  }
  storeAtCursor(t, enc);
  return 1;
}

}  // namespace

extern "C" {

ZQRTL_API RtlMemTable* rtlMemTableOpen(const RtlFieldListHead* fields) {
  int n = fields->count > 0 ? fields->count : 0;
  RtlMemTable* t = (RtlMemTable*)tableAlloc((DWORD)(sizeof(RtlMemTable) + (size_t)n * sizeof(Step)));
  memset(t, 0, sizeof *t);
  makeLayout(fields, &t->layout, (Step*)(t + 1));
  t->capacity = kFirstSlots;
  t->slots = (DWORD**)tableAlloc(kFirstSlots * sizeof(DWORD*));
  t->fields = fields;
  poolTake(t, 0);
  t->nextOpen = openTables;
  openTables = t;
  return t;
}

ZQRTL_API void rtlMemTableClose(RtlMemTable* t) {
  for (RtlMemTable** p = &openTables; *p; p = &(*p)->nextOpen) {
    if (*p == t) {
      *p = t->nextOpen;
      break;
    }
  }
  for (PoolBlock* b = t->pool; b;) {
    PoolBlock* next = b->next;
    tableFree(b);
    b = next;
  }
  tableFree(t->slots);
  tableFree(t->hash);
  tableFree(t);
}

ZQRTL_API int rtlMemTableIsOpen(const void* t) {
  for (RtlMemTable* p = openTables; p; p = p->nextOpen)
    if (p == t) return 1;
  return 0;
}

ZQRTL_API int rtlMemTableInsert(RtlMemTable* t, const DWORD* record) {
  if (t->unsorted) {
    // Encode first so the hash can look for an equal record; a refused encoding stays in the
    // pool unreferenced (the pool is given back as a whole at close).
    DWORD used = t->used;
    PoolBlock* block = t->pool;
    DWORD* enc = encode(t, record);
    DWORD bucket = 0;
    if (hashFind(t, enc, &bucket) >= 0) {
      if (t->pool == block) t->used = used;  // take the words back
      return 0;
    }
    makeRoom(t);
    t->found = t->count;
    t->slots[t->count++] = enc;
    if ((DWORD)t->count * 2 > t->hashSize) hashRebuild(t, t->hashSize * 2);
    else t->hash[bucket] = (DWORD)t->count;  // where the search ended: the slot index + 1
    return 1;
  }
  // Sorted: binary search for the first record not below the new one, on the new record's
  // encoding (made now; given back when the record is refused).
  DWORD used = t->used;
  PoolBlock* block = t->pool;
  DWORD* enc = encode(t, record);
  int lo = 0, hi = t->count;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (compare(t, t->slots[mid], enc) < 0) lo = mid + 1;
    else hi = mid;
  }
  t->found = lo;
  if (lo < t->count && compare(t, t->slots[lo], enc) == 0) {
    if (t->pool == block) t->used = used;
    return 0;
  }
  makeRoom(t);
  memmove(t->slots + lo + 1, t->slots + lo, (size_t)(t->count - lo) * sizeof(DWORD*));
  t->slots[lo] = enc;
  t->count++;
  if (t->unsorted) hashRebuild(t, 65536);  // just grown: from now on duplicates go by the hash
  return 1;
}

ZQRTL_API int rtlMemTableKeepMax(RtlMemTable* t, const DWORD* record) { return keep(t, record, 1); }
ZQRTL_API int rtlMemTableKeepMin(RtlMemTable* t, const DWORD* record) { return keep(t, record, -1); }

ZQRTL_API void rtlMemTableRewind(RtlMemTable* t) {
  if (t->unsorted) sortSlots(t);
  t->cursor = 0;
}

ZQRTL_API int rtlMemTableEof(const RtlMemTable* t) { return t->cursor >= t->count; }

ZQRTL_API int rtlMemTableRead(RtlMemTable* t, DWORD* out) {
  if (t->unsorted) {
    // Of a run of equal records only the last is read.
    while (t->cursor + 1 < t->count && compare(t, t->slots[t->cursor], t->slots[t->cursor + 1]) == 0)
      t->cursor++;
  }
  if (t->cursor >= t->count) return 0;
  decode(t, t->slots[t->cursor], out);
  t->cursor++;
  return 1;
}

ZQRTL_API int rtlMemTableCount(const RtlMemTable* t) { return t->count; }
ZQRTL_API int rtlMemTableCursor(const RtlMemTable* t) { return t->cursor; }
ZQRTL_API void rtlMemTableSetCursor(RtlMemTable* t, int at) { t->cursor = at < 0 ? 0 : at > t->count ? t->count : at; }

ZQRTL_API void rtlMemTableTruncate(RtlMemTable* t) {
  if (t->cursor >= t->count) return;
  t->count = t->cursor;  // the encodings behind stay in the pool until the table is closed
  if (t->unsorted) hashRebuild(t, t->hashSize);
}
ZQRTL_API int rtlMemTableSorted(const RtlMemTable* t) { return !t->unsorted; }

ZQRTL_API DWORD rtlMemTableBytes(const RtlMemTable* t) {
  DWORD n = (DWORD)(sizeof *t + (size_t)t->layout.steps * sizeof(Step)) + (DWORD)t->capacity * 4 + t->hashSize * 4;
  for (const PoolBlock* b = t->pool; b; b = b->next) n += (DWORD)offsetof(PoolBlock, words) + b->size * 4;
  return n;
}

ZQRTL_API int rtlCompareRecords(const RtlFieldListHead* fields, const DWORD* a, const DWORD* b) {
  Encoder ca{nullptr}, cb{nullptr};
  ca.fields(fields, a);
  cb.fields(fields, b);
  DWORD* ea = (DWORD*)tableAlloc((ca.n + cb.n + 1) * 4);
  Encoder wa{ea}, wb{ea + ca.n};
  wa.fields(fields, a);
  wb.fields(fields, b);
  int r = compareEncoded(fields, ea, ea + ca.n);
  tableFree(ea);
  return r;
}

ZQRTL_API void rtlQuickSort(DWORD* base, int count, int width, void* context, RtlSortCompare compare) {
  quickSort(base, count, width, [context, compare](const DWORD* a, const DWORD* b) { return compare(context, a, b); });
}

}  // extern "C"

// The registry of open tables, for the collections' forgetting at a reset.
void rtlMemTableCloseAll(void) {
  while (openTables) rtlMemTableClose(openTables);
}
int rtlMemTableOpenCount(void) {
  int n = 0;
  for (RtlMemTable* p = openTables; p; p = p->nextOpen) n++;
  return n;
}
