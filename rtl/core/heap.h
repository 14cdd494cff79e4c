// The run-time heap: one reserved address range in which allocation only moves MNEXT upwards.
// Backtracking gives memory back by putting MNEXT back to the value saved in a choice point;
// nothing is freed block by block.  Only the query thread allocates.
#pragma once
#include <windows.h>

#ifndef ZQRTL_API
#ifdef _WIN32
#define ZQRTL_API
#else
#define ZQRTL_API __attribute__((visibility("default")))
#endif
#endif

// Internal calls that take their arguments in registers (EAX, EDX, ECX).
#define RTL_REGCALL __attribute__((regparm(3)))

#ifdef __cplusplus
extern "C" {
#endif

// The heap top (export 6): the first free byte.  Generated code reads and writes it directly.
ZQRTL_API extern DWORD MNEXT;

// Sizes of the heap range.
enum {
  RTL_HEAP_PROBE = 0x8000000,     // reserved first, released once the range is reserved
  RTL_HEAP_LARGEST = 0x40000000,  // first size tried for the range
  RTL_HEAP_STEP = 0x1000000,      // the request shrinks by this much, down to one step
  RTL_HEAP_PAGE = 4096,           // commit granule
  RTL_HEAP_RECALC_MAX = 1022,     // HeapRecalc abandons above this many blocks
  RTL_HEAP_RECALC_SIMPLE_MAX = 80 // HeapRecalcSimple's table
};

// Creates the heap on first use (unit rounded up to 4 KB, times 256, committed) and puts MNEXT at
// its base; a heap made earlier is kept with its committed pages.  1 on success, 0 when no range
// could be reserved (after the "Runtime error" box) or the first commit failed.
ZQRTL_API int rtlHeapInit(DWORD unit);
// Releases the range; base, committed end and MNEXT become 0.
ZQRTL_API void rtlHeapRelease(void);
// n rounded up to a multiple of 4 / exactly n bytes; returns the old MNEXT.  A request that would
// pass the end of the reserved range (or wrap), or whose pages cannot be committed, raises
// run-time error 1004 with MNEXT unchanged.
ZQRTL_API DWORD RTL_REGCALL rtlHeapAlloc(DWORD n);
ZQRTL_API DWORD RTL_REGCALL rtlHeapAllocExact(DWORD n);
// The base and the committed end (hidden: for the inline fast path below only).
extern __attribute__((visibility("hidden"))) DWORD rtlHeapLow;
extern __attribute__((visibility("hidden"))) DWORD rtlHeapCommitted;
// Counts the library's own moves of MNEXT downwards other than by backtracking (setting or
// restoring the top, compaction, creating and releasing the heap): memory above the new top may
// be handed out again, so what was remembered about it no longer holds.
extern __attribute__((visibility("hidden"))) DWORD rtlHeapLowered;
// rtlHeapAllocExact for the library's own hot paths: a request that fits the committed pages
// takes them inline; anything else goes the checked way.
static inline DWORD rtlHeapTakeFast(DWORD n) {
  DWORD old = MNEXT;
  if (old >= rtlHeapLow && old <= rtlHeapCommitted && n <= rtlHeapCommitted - old && rtlHeapLow) {
    MNEXT = old + n;
    return old;
  }
  return rtlHeapAllocExact(n);
}
ZQRTL_API DWORD rtlHeapGetTop(void);
ZQRTL_API DWORD rtlHeapSetTop(DWORD top);
// The range: base (0 without a heap), committed end and reserved end.
ZQRTL_API DWORD rtlHeapBase(void);
ZQRTL_API DWORD rtlHeapCommittedEnd(void);
ZQRTL_API DWORD rtlHeapReservedEnd(void);

// Process-heap blocks for long-lived data; a refusal raises run-time error 1005.
ZQRTL_API void* rtlMalloc(DWORD n);
ZQRTL_API void* rtlCalloc(DWORD count, DWORD size);
ZQRTL_API void* rtlRealloc(void* block, DWORD n);
ZQRTL_API void rtlFree(void* block);

// Copy n bytes (a multiple of 4, resp. 8; 0 allowed) as words, lowest address first, so a copy
// down into an overlapping range is safe.  The Std forms take all arguments on the stack.
ZQRTL_API void RTL_REGCALL rtlCopyWords(DWORD n, void* dst, const void* src);
ZQRTL_API void RTL_REGCALL rtlCopyDoubles(DWORD n, void* dst, const void* src);
ZQRTL_API void WINAPI rtlCopyWordsStd(DWORD n, void* dst, const void* src);
ZQRTL_API void WINAPI rtlCopyDoublesStd(DWORD n, void* dst, const void* src);

// Exports.
ZQRTL_API DWORD WINAPI ZqRtlHeapAllocate(DWORD n);   // 463
ZQRTL_API DWORD __cdecl ZqRtlAllocHeap(DWORD n);     // 66, caller pops
ZQRTL_API DWORD WINAPI ZqRtlHeapSave(void);          // 461
ZQRTL_API DWORD WINAPI ZqRtlHeapRestore(DWORD mark); // 462
// 300 and 301: mark, n, then n triples (type descriptor, address of a variable, unused word).
// Everything in [mark, MNEXT) that the variables do not reach is given back; reached blocks slide
// down to the mark and every gathered reference is corrected.
ZQRTL_API void __cdecl HeapRecalc(DWORD mark, int n, ...);
ZQRTL_API void __cdecl HeapRecalcSimple(DWORD mark, int n, ...);

#ifdef __cplusplus
}
#endif
