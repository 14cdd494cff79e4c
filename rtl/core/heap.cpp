// The run-time heap, the process-heap wrappers and heap compaction.
#include "heap.h"
#include "rtl_errors.h"
#include "rtl_values.h"
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
// Reserves one address range, commits its pages on demand and serves requests by moving MNEXT up
// through it. Calls go through heapTake, which checks the reserved end and has heapCommitTo add
// pages before the top moves. Compaction runs in two passes over values described by type
// descriptors: Gatherer records blocks at or above a mark together with the words that point to
// them, then heapSlide packs the sorted blocks down from the mark and patches those words. The
// process-heap wrappers are independent of MNEXT and turn a refused request into a run-time error.
ZQRTL_API DWORD MNEXT = 0;
__attribute__((visibility("hidden"))) DWORD rtlHeapLow = 0;
__attribute__((visibility("hidden"))) DWORD rtlHeapCommitted = 0;
__attribute__((visibility("hidden"))) DWORD rtlHeapLowered = 0;
}

namespace {

// References to the hidden globals, so the inline fast path in heap.h and the code here work on
// the same base and committed end.
DWORD& heapBase = rtlHeapLow;
DWORD& heapCommitted = rtlHeapCommitted;  // first address above the committed part
DWORD heapReserved = 0;   // first address above the reserved range

void heapFatalBox() {
  MessageBoxA(NULL, "FATAL ERROR:\nFailed to allocate memory.", "Runtime error", MB_OK);
}

// Commits the pages that [heapCommitted, top) needs; raises 1004 when the system refuses.
__attribute__((noinline)) void heapCommitTo(DWORD top) {
  // Rounds the shortfall up to whole pages: a top 5000 bytes above the committed end commits 8192.
  // The next line trims this to what is left of the reserved range.
  DWORD need = (top - heapCommitted + (RTL_HEAP_PAGE - 1)) & ~(DWORD)(RTL_HEAP_PAGE - 1);
  if (heapCommitted + need > heapReserved) need = heapReserved - heapCommitted;
  if (!VirtualAlloc((LPVOID)(ULONG_PTR)heapCommitted, need, MEM_COMMIT, PAGE_READWRITE))
    rtlRaise(RTL_ERR_NO_HEAP_MEMORY);
  heapCommitted += need;
}

inline DWORD heapTake(DWORD n) {
  DWORD old = MNEXT;
  // Compared as a distance, so neither a huge n nor a missing heap (all zero) can wrap.
  if (n > heapReserved - old || old < heapBase) rtlRaise(RTL_ERR_NO_HEAP_MEMORY);
  DWORD top = old + n;
  // Pages are committed before MNEXT is stored, so a refused commit leaves the top at its old
  // value.
  if (top > heapCommitted) heapCommitTo(top);
  MNEXT = top;
  return old;
}

}  // namespace

extern "C" {

ZQRTL_API int rtlHeapInit(DWORD unit) {
  if (!heapBase) {
    // Held while the search below runs, so the range cannot swallow the last 128 MB of address
    // space; its release leaves that much for other allocations in the process.
    LPVOID probe = VirtualAlloc(NULL, RTL_HEAP_PROBE, MEM_RESERVE, PAGE_NOACCESS);
    if (!probe) {
      heapFatalBox();
      return 0;
    }
    LPVOID base = NULL;
    DWORD size = RTL_HEAP_LARGEST;
    // Tries 1 GB first, then 16 MB less each time, 64 sizes at most; the first that fits is kept.
    for (; size >= RTL_HEAP_STEP; size -= RTL_HEAP_STEP) {
      base = VirtualAlloc(NULL, size, MEM_RESERVE, PAGE_NOACCESS);
      if (base) break;
    }
    VirtualFree(probe, 0, MEM_RELEASE);
    if (!base) {
      heapFatalBox();
      return 0;
    }
    // A unit of 5000 rounds to 8192, and 256 of those commit 2 MB at once.
    DWORD commit = ((unit + (RTL_HEAP_PAGE - 1)) & ~(DWORD)(RTL_HEAP_PAGE - 1)) * 256;
    if (commit > size) commit = size;
    if (!VirtualAlloc(base, commit, MEM_COMMIT, PAGE_READWRITE)) {
      // The globals are still zero here, so a later call starts over from the reservation.
      VirtualFree(base, 0, MEM_RELEASE);
      return 0;
    }
    heapBase = (DWORD)(ULONG_PTR)base;
    heapCommitted = heapBase + commit;
    heapReserved = heapBase + size;
  }
  // Reached for a new heap and for a kept one alike: every earlier heap value is dropped, while
  // committed pages keep their old contents.
  MNEXT = heapBase;
  ++rtlHeapLowered;
  return 1;
}

ZQRTL_API void rtlHeapRelease(void) {
  if (heapBase) VirtualFree((LPVOID)(ULONG_PTR)heapBase, 0, MEM_RELEASE);
  heapBase = heapCommitted = heapReserved = 0;
  MNEXT = 0;
  ++rtlHeapLowered;
}

ZQRTL_API DWORD RTL_REGCALL rtlHeapAlloc(DWORD n) {
  // Above this limit the rounding would wrap: 0xFFFFFFFD + 3 is 0, and the request would pass as
  // zero bytes.
  if (n > 0xFFFFFFFCu) rtlRaise(RTL_ERR_NO_HEAP_MEMORY);
  return heapTake((n + 3) & ~3u);
}

ZQRTL_API DWORD RTL_REGCALL rtlHeapAllocExact(DWORD n) { return heapTake(n); }

ZQRTL_API DWORD rtlHeapGetTop(void) { return MNEXT; }
ZQRTL_API DWORD rtlHeapSetTop(DWORD top) {
  // Only a move down counts; raising the top, or setting it to the same place, hands no used
  // memory out again.
  if (top < MNEXT) ++rtlHeapLowered;
  return MNEXT = top;
}
ZQRTL_API DWORD rtlHeapBase(void) { return heapBase; }
ZQRTL_API DWORD rtlHeapCommittedEnd(void) { return heapCommitted; }
ZQRTL_API DWORD rtlHeapReservedEnd(void) { return heapReserved; }

ZQRTL_API void* rtlMalloc(DWORD n) {
  void* p = HeapAlloc(GetProcessHeap(), 0, n);
  if (!p) rtlRaise(RTL_ERR_PROCESS_HEAP);
  return p;
}

ZQRTL_API void* rtlCalloc(DWORD count, DWORD size) {
  // Checked by division because the product could wrap: count 0x20000000 with size 8 would give 0
  // bytes. Testing size first keeps a zero size from dividing by zero.
  if (size && count > 0xFFFFFFFFu / size) rtlRaise(RTL_ERR_PROCESS_HEAP);
  void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * size);
  if (!p) rtlRaise(RTL_ERR_PROCESS_HEAP);
  return p;
}

ZQRTL_API void* rtlRealloc(void* block, DWORD n) {
  if (!block) return rtlMalloc(n);
  // The block may move, so the caller must use the returned pointer. Added bytes are not zeroed,
  // and on failure the old block still exists.
  void* p = HeapReAlloc(GetProcessHeap(), 0, block, n);
  if (!p) rtlRaise(RTL_ERR_PROCESS_HEAP);
  return p;
}

ZQRTL_API void rtlFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

ZQRTL_API void RTL_REGCALL rtlCopyWords(DWORD n, void* dst, const void* src) {
  DWORD* d = (DWORD*)dst;
  const DWORD* s = (const DWORD*)src;
  // A remainder below four bytes is not copied: n = 10 moves 8 bytes. Callers round up first, as
  // heapSlide does.
  for (DWORD i = 0; i < n / 4; i++) d[i] = s[i];
}

ZQRTL_API void RTL_REGCALL rtlCopyDoubles(DWORD n, void* dst, const void* src) {
  // Two words at a time: the bits are moved, never loaded as floating point.
  DWORD* d = (DWORD*)dst;
  const DWORD* s = (const DWORD*)src;
  for (DWORD i = 0; i < n / 8; i++) {
    d[2 * i] = s[2 * i];
    d[2 * i + 1] = s[2 * i + 1];
  }
}

ZQRTL_API void WINAPI rtlCopyWordsStd(DWORD n, void* dst, const void* src) { rtlCopyWords(n, dst, src); }
ZQRTL_API void WINAPI rtlCopyDoublesStd(DWORD n, void* dst, const void* src) { rtlCopyDoubles(n, dst, src); }

ZQRTL_API DWORD WINAPI ZqRtlHeapAllocate(DWORD n) { return rtlHeapAlloc(n); }
ZQRTL_API DWORD __cdecl ZqRtlAllocHeap(DWORD n) { return rtlHeapAlloc(n); }
ZQRTL_API DWORD WINAPI ZqRtlHeapSave(void) { return MNEXT; }
ZQRTL_API DWORD WINAPI ZqRtlHeapRestore(DWORD mark) {
  if (mark < MNEXT) ++rtlHeapLowered;
  return MNEXT = mark;
}

}  // extern "C"

// ---------------------------------------------------------------------------------------------
// Compaction.  Values are walked by their type descriptors (kind byte at +0; field lists
// {size, count, {name, type reference, indirect word} x count}); see the value layouts of the
// run-time values (union {index, payload}, list cell {link, element}, array {count, elements},
// tuple {fields}, big integer header {allocated limbs, signed size, limb pointer}).

namespace {

// One reference to one block, not one block: a block reached through two variables has two
// entries.
struct HeapBlockEntry {
  DWORD block;  // address of the block
  DWORD* ref;   // the word that refers to it
  DWORD size;   // byte size
};

inline BYTE descKind(const BYTE* t) { return (BYTE)rtlTypeKindOf(t); }
inline const BYTE* fieldType(const RtlField* field) { return (const BYTE*)rtlFieldType(field); }
inline DWORD valueWidth(const BYTE* t) { return rtlValueWidth(t); }
inline const BYTE* arrayElemType(const BYTE* t) { return (const BYTE*)rtlArrayElemType(t); }

// Walks values without changing them, so a walk given up halfway leaves the heap intact. Blocks
// outside [lo, hi) are not recorded but are still walked, since an older block may hold a pointer
// to a newer one that has to be corrected.
struct Gatherer {
  HeapBlockEntry* table;
  int limit;
  int count = 0;
  bool overflow = false;
  DWORD lo, hi;  // [mark, MNEXT)

  bool inRange(DWORD p) const { return p >= lo && p < hi; }

  void add(DWORD block, DWORD* ref, DWORD size) {
    // A full table sets the flag that stops the walks; with an incomplete list of references no
    // block may be moved.
    if (count >= limit) {
      overflow = true;
      return;
    }
    table[count].block = block;
    table[count].ref = ref;
    table[count].size = size;
    count++;
  }

  // Header and limb array are separate blocks, so up to two entries are made; the second one's
  // reference lies inside the header.
  void bigInteger(DWORD* slot) {
    DWORD h = *slot;
    if (!h) return;
    if (inRange(h)) add(h, slot, 12);
    RtlBig* big = (RtlBig*)(ULONG_PTR)h;
    DWORD limbs = (DWORD)(ULONG_PTR)big->limbs;
    if (inRange(limbs)) add(limbs, (DWORD*)&big->limbs, 4 * (DWORD)big->alloc);
  }

  // Fields lie back to back from base, each taking the width of its type. The address of the field
  // itself is passed on, so that it can serve as the reference to patch.
  void fields(const RtlFieldListHead* list, DWORD base) {
    int n = list->count;
    DWORD offset = 0;
    for (int i = 0; i < n && !overflow; i++) {
      const BYTE* t = fieldType(rtlFieldAt(list, i));
      value(t, (DWORD*)(ULONG_PTR)(base + offset));
      offset += valueWidth(t);
    }
  }

  void value(const BYTE* t, DWORD* slot) {
    if (overflow) return;
    switch (descKind(t)) {
      case RtlKindI: case RtlKindL32: case RtlKindR:
        return;
      case RtlKindS: {
        DWORD s = *slot;
        if (inRange(s)) add(s, slot, (DWORD)strlen((const char*)(ULONG_PTR)s) + 1);
        return;
      }
      case RtlKindL:
        bigInteger(slot);
        return;
      case RtlKindUnion: {
        DWORD u = *slot;
        if (!u) return;
        int alt = ((const RtlUnionValue*)(ULONG_PTR)u)->alternative;
        // An index outside the type's alternatives means value and descriptor disagree; going on
        // would read an unrelated payload layout.
        if (alt < 0 || alt >= rtlUnionCount(t)) rtlRaise(RTL_ERR_TYPE_CHECK);
        const RtlFieldListHead* payload = rtlUnionAlternativeAt(t, alt)->payload;
        if (inRange(u)) add(u, slot, sizeof(RtlUnionValue) + (payload ? payload->size : 0));
        if (payload) fields(payload, u + sizeof(RtlUnionValue));
        return;
      }
      case RtlKindList: {
        const RtlFieldListHead* element = rtlTypeFields(t);
        DWORD* ref = slot;
        // The chain is followed in a loop, so a long list costs no stack depth; only nested
        // element values recurse.
        for (DWORD cell = *slot; cell && !overflow; cell = (DWORD)(ULONG_PTR)((RtlListCell*)(ULONG_PTR)cell)->next) {
          if (inRange(cell)) add(cell, ref, element->size + sizeof(RtlListCell));
          fields(element, cell + sizeof(RtlListCell));
          // The link is the first word of a cell, so the address of this cell is also the address
          // of the reference to the next one.
          ref = (DWORD*)(ULONG_PTR)cell;
        }
        return;
      }
      case RtlKindTuple: {
        DWORD v = *slot;
        if (!v) return;
        const RtlFieldListHead* list = rtlTypeFields(t);
        if (inRange(v)) add(v, slot, list->size);
        fields(list, v);
        return;
      }
      case RtlKindArray: case RtlKindInjArray: {
        DWORD a = *slot;
        if (!a) return;
        const BYTE* e = arrayElemType(t);
        DWORD width = valueWidth(e);
        DWORD n = (DWORD)((const RtlArrayValue*)(ULONG_PTR)a)->count;
        if (inRange(a)) add(a, slot, sizeof(RtlArrayValue) + n * width);
        for (DWORD i = 0; i < n && !overflow; i++) value(e, (DWORD*)(ULONG_PTR)(a + sizeof(RtlArrayValue) + i * width));
        return;
      }
      default:
        rtlRaise(RTL_ERR_TYPE_CHECK);
    }
  }
};

// Compares rather than subtracts, because the difference of two unsigned addresses may not fit an
// int. The order among equal blocks does not matter, as they share one copy.
int compareBlocks(const void* a, const void* b) {
  DWORD x = ((const HeapBlockEntry*)a)->block, y = ((const HeapBlockEntry*)b)->block;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Slides the sorted blocks down to the mark.  Several entries for one block (two variables that
// hold the same string) share the one moved copy.
void heapSlide(HeapBlockEntry* e, int n, DWORD mark, bool copyWhenNotAtTop) {
  // MNEXT doubles as the destination: it starts at the mark, rises past each distinct block and
  // ends as the new heap top.
  MNEXT = mark;
  ++rtlHeapLowered;  // blocks move even when the top ends where it was
  DWORD lastOld = 0, lastNew = 0;
  bool haveLast = false;
  for (int i = 0; i < n; i++) {
    // Sorting has put entries for one block next to each other, so remembering the last one is
    // enough to find duplicates.
    if (haveLast && e[i].block == lastOld) {
      *e[i].ref = lastNew;
      continue;
    }
    // Recorded sizes are exact, such as 6 for a five-letter string; rounding to 8 lets the word
    // copy take the tail and keeps the next block aligned.
    DWORD size = (e[i].size + 3) & ~3u;
    DWORD block = e[i].block;
    DWORD top = MNEXT;
    if (copyWhenNotAtTop ? block != top : block > top) {
      rtlCopyWords(size, (void*)(ULONG_PTR)top, (const void*)(ULONG_PTR)block);
      DWORD distance = block - top;
      // References stored inside the moved block moved with it. With block 0x1020 and top 0x1000,
      // a reference at 0x1024 becomes 0x1004. Without this, a later patch would write to the old
      // place and the copy would keep a stale pointer.
      for (int j = 0; j < n; j++) {
        DWORD r = (DWORD)(ULONG_PTR)e[j].ref;
        if (r >= block && r < block + size) e[j].ref = (DWORD*)(ULONG_PTR)(r - distance);
      }
      *e[i].ref = top;
    }
    lastOld = block;
    lastNew = top;
    haveLast = true;
    MNEXT = top + size;
  }
}

}  // namespace

extern "C" {

// The arguments after n are read as triples, and the third word is skipped. All variables are
// gathered before anything moves, since the walk needs the old addresses.
ZQRTL_API void __cdecl HeapRecalc(DWORD mark, int n, ...) {
  HeapBlockEntry table[1024];
  Gatherer g;
  g.table = table;
  g.limit = RTL_HEAP_RECALC_MAX;
  g.lo = mark;
  g.hi = MNEXT;
  va_list ap;
  va_start(ap, n);
  for (int i = 0; i < n && !g.overflow; i++) {
    const BYTE* type = va_arg(ap, const BYTE*);
    DWORD* var = va_arg(ap, DWORD*);
    (void)va_arg(ap, DWORD);
    g.value(type, var);
  }
  va_end(ap);
  // Both cases return with MNEXT and all variables as they were.
  if (g.overflow || g.count == 0) return;
  qsort(table, g.count, sizeof table[0], compareBlocks);
  heapSlide(table, g.count, mark, false);
}

// Handles flat values only: a type other than S is taken as a big integer, so lists, tuples,
// unions and arrays must go to HeapRecalc. A big integer can use two entries, so 40 of them may
// fill the table.
ZQRTL_API void __cdecl HeapRecalcSimple(DWORD mark, int n, ...) {
  HeapBlockEntry table[RTL_HEAP_RECALC_SIMPLE_MAX];
  Gatherer g;
  g.table = table;
  g.limit = RTL_HEAP_RECALC_SIMPLE_MAX;
  g.lo = mark;
  g.hi = MNEXT;
  va_list ap;
  va_start(ap, n);
  for (int i = 0; i < n && !g.overflow; i++) {
    const BYTE* type = va_arg(ap, const BYTE*);
    DWORD* var = va_arg(ap, DWORD*);
    (void)va_arg(ap, DWORD);
    if (descKind(type) == RtlKindS) {
      DWORD s = *var;
      if (g.inRange(s)) g.add(s, var, (DWORD)strlen((const char*)(ULONG_PTR)s) + 1);
    } else {
      g.bigInteger(var);
    }
  }
  va_end(ap);
  // More blocks than the table holds: abandon, as HeapRecalc does at its limit.
  if (g.overflow || g.count == 0) return;
  // Exchange sort by address; with at most 80 entries the quadratic cost stays small. heapSlide
  // needs ascending order so that a copy down never overwrites a block still waiting to move.
  for (int i = 0; i < g.count; i++)
    for (int j = i + 1; j < g.count; j++)
      if (table[j].block < table[i].block) {
        HeapBlockEntry t = table[i];
        table[i] = table[j];
        table[j] = t;
      }
  heapSlide(table, g.count, mark, true);
}

}  // extern "C"
