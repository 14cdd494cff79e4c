// Solution collection and optimisation (`all`, `one`, `min`, `max`) and the memory-resident
// tables that hold the collected solutions.
//
// Zqpred_allsols opens a collection: a table, a choice point, and the collection context that
// dball, onesol, dbmin and dbmax store into.  The sub-goal runs after its first return (1); when
// backtracking reaches the collection's choice point it returns a second time (0) with the
// table turned into the result list.  A cut that discards that choice point (SetCP, the query's
// solution limit, rtlCutTo) ends the collection the same way without a result, as does the end of
// a query by a run-time error or an abort: contexts, the solver bit and the family list heads are
// put back, the table is closed and a copied bound is freed.
//
// Tables keep their records outside the run-time heap, in a word encoding, so that they survive
// backtracking.  While small they stay sorted and free of duplicates; once they outgrow the
// first slot array they append in arrival order, keep a hash of their records so that a
// duplicate is still refused at once, and sort when they are read.
#pragma once

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_types.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// One active collection, on the stack of its Zqpred_allsols.  Packed: Fail reads the cut choice
// point at +6.
#pragma pack(push, 1)
typedef struct RtlSolutionContext {
  unsigned char kind;    // kind of the objective: 0 I, 1 L32, 3 L
  unsigned char flags;   // RTL_OBJECTIVE_NO_BOUND, RTL_OBJECTIVE_MAXIMISE
  DWORD* objective;      // the optimised logical variable
  DWORD cut;             // the collection's own choice point
  int count;             // solutions stored so far (counted while a limit is set)
  int limit;             // -1: none
  DWORD bound;           // int for I and L32, RtlBig* (process memory) for L
  void* savedCollection; // the enclosing collection's context
  void* savedObjective;  // the enclosing objective context
} RtlSolutionContext;
#pragma pack(pop)

#define RTL_OBJECTIVE_NO_BOUND 0x01
#define RTL_OBJECTIVE_MAXIMISE 0x02

// The innermost active collection, NULL when none.  (The objective context, rtlObjectiveContext,
// is in choice.h: Fail reads it.)
ZQRTL_API extern void* rtlCollectionContext;

// ---- memory-resident tables ------------------------------------------------------------------
typedef struct RtlMemTable RtlMemTable;

// A table of records laid out by `fields`.  Process-heap refusals raise run-time error 2009.
ZQRTL_API RtlMemTable* rtlMemTableOpen(const RtlFieldListHead* fields);
ZQRTL_API void rtlMemTableClose(RtlMemTable* t);
// 1 when t is a table that is open (handles of other kinds are not).
ZQRTL_API int rtlMemTableIsOpen(const void* t);
// Inserts the record (fields laid out as the field list says); 0 when an equal record is already
// in the table (nothing stored), 1 when stored.  A field kind without an encoding raises 2001.
ZQRTL_API int rtlMemTableInsert(RtlMemTable* t, const DWORD* record);
// With the cursor at 0: stores the record in slot 0 when the table is empty or the stored record
// orders below it (KeepMax) / above it (KeepMin).  1 when stored.
ZQRTL_API int rtlMemTableKeepMax(RtlMemTable* t, const DWORD* record);
ZQRTL_API int rtlMemTableKeepMin(RtlMemTable* t, const DWORD* record);
ZQRTL_API void rtlMemTableRewind(RtlMemTable* t);
ZQRTL_API int rtlMemTableEof(const RtlMemTable* t);
// Decodes the record at the cursor into out (fresh values on the run-time heap) and advances; 0
// at the end.
ZQRTL_API int rtlMemTableRead(RtlMemTable* t, DWORD* out);
// Records held (after a rewind of an unsorted table: distinct records).
ZQRTL_API int rtlMemTableCount(const RtlMemTable* t);
// The cursor (the index of the next record to read), put anywhere from 0 to the count; and the
// table cut at the cursor (the records from there on are dropped).
ZQRTL_API int rtlMemTableCursor(const RtlMemTable* t);
ZQRTL_API void rtlMemTableSetCursor(RtlMemTable* t, int at);
ZQRTL_API void rtlMemTableTruncate(RtlMemTable* t);
// 1 while the table still keeps its records sorted on every insertion.
ZQRTL_API int rtlMemTableSorted(const RtlMemTable* t);
// The process memory the table holds: pool blocks, slots and hash (measurements).
ZQRTL_API DWORD rtlMemTableBytes(const RtlMemTable* t);
// The order of two records of the field list: -1, 0 or 1 (the tuple order: fields first to last,
// R fields as doubles, strings by unsigned bytes, shorter lists and arrays first).
ZQRTL_API int rtlCompareRecords(const RtlFieldListHead* fields, const DWORD* a, const DWORD* b);

// In-place sort of count elements of `width` words: middle pivot, the larger part on an explicit
// stack of 30 ranges, ranges of 8 or fewer by selection.
typedef int (*RtlSortCompare)(void* context, const DWORD* a, const DWORD* b);
ZQRTL_API void rtlQuickSort(DWORD* base, int count, int width, void* context, RtlSortCompare compare);

// ---- the collection's ends -------------------------------------------------------------------
// Ends every active collection whose cut choice point lies on the chain from CP down to (not
// including) keep, newest first, without a result.  The cut (rtlCutTo, SetCP) calls it before
// it discards the choice points; rtlUndoAllTrails with keep = -4.
ZQRTL_API void rtlCollectCut(DWORD keep);
// Frees every table and bound copy still open and forgets the contexts without reading their
// frames (the stack they lay on may be gone): the query state is reset.
ZQRTL_API void rtlCollectForget(void);
// Tables and bound copies still open (tests).
ZQRTL_API int rtlCollectOpenTables(void);
ZQRTL_API int rtlCollectLiveBounds(void);

// ---- exports -----------------------------------------------------------------------------------
// 25: (collection type or 0, file variable, objective cell or 0, result list, maximise) -> 1 on
// the first return, 0 on the second.  Nondeterministic (built by the skeleton).
ZQRTL_API int WINAPI Zqpred_allsols(const void* type, DWORD* file, DWORD* objective, DWORD* result, int maximise);
ZQRTL_API int WINAPI dball(DWORD handle, const DWORD* record);                              // 110
ZQRTL_API __attribute__((noreturn)) void WINAPI onesol(DWORD handle, const DWORD* record);   // 34
ZQRTL_API __attribute__((noreturn)) void WINAPI dbmin(DWORD handle, const DWORD* record);    // 103
ZQRTL_API __attribute__((noreturn)) void WINAPI dbmax(DWORD handle, const DWORD* record);    // 102
ZQRTL_API int WINAPI TrimSolutions(int n);                                                   // 369

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__

// The state of Zqpred_allsols in its frame (collect.cpp checks that it fits).
#define RTL_COLLECT_STEP_STATE_BYTES 64
