// Choice points, the four trails and backtracking.
//
// A choice point is a 28-byte frame on the machine stack, built by Setchoice directly below its
// own return address and two arguments:
//
//   +0  previous      CP before this one          +20 saved heap top (MNEXT)
//   +4  record trail  newest constraint record    +24 saved frame pointer (EBP)
//   +8  byte trail    newest byte entry           +28 continuation (Setchoice's return address)
//   +12 word trail    newest word entry           +32 remaining alternatives
//   +16 double trail  newest double entry         +36 address of the alternative word
//
// Fail undoes the newest choice point's trails (records, bytes, words, doubles, each newest
// first), puts MNEXT back, and resumes the routine at its continuation with only EBP valid.  It
// undoes in registers only, so cells that lie in stack frames about to be discarded can be written
// safely.  Trail entries live on the run-time heap; all of them share word 0 as the link.
#pragma once

// The layout of the choice point and the trail entries, by byte offset, for the assembly that
// builds and undoes them (choice.S); choice.cpp checks every offset against the records below.
#define RTL_CP_PREVIOUS 0
#define RTL_CP_RECORD_TRAIL 4
#define RTL_CP_BYTE_TRAIL 8
#define RTL_CP_WORD_TRAIL 12
#define RTL_CP_DOUBLE_TRAIL 16
#define RTL_CP_SAVED_TOP 20
#define RTL_CP_SAVED_FRAME 24
#define RTL_CP_FRAME_BYTES 28     // what Setchoice pushes; the call's own words follow
#define RTL_CP_CONTINUATION 28
#define RTL_CP_REMAINING 32
#define RTL_CP_ALTERNATIVE 36
#define RTL_CP_BYTES 40           // with the call's return address and arguments
#define RTL_TRAIL_NEXT 0          // every trail entry and constraint record links through word 0
#define RTL_TRAIL_ADDRESS 4
#define RTL_TRAIL_OLD 8           // a double entry's low word; its high word follows
#define RTL_TRAIL_OLD_HIGH 12
#define RTL_RECORD_OLDER 4        // RtlConstraintRecord: the value its linking word gets back
#define RTL_RECORD_LINK 8

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <windows.h>
#include "heap.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RtlChoicePoint {
  struct RtlChoicePoint* previous;
  DWORD recordTrail;
  DWORD byteTrail;
  DWORD wordTrail;
  DWORD doubleTrail;
  DWORD savedTop;
  DWORD savedFrame;
  // Still on the stack above the frame: the Setchoice call's return address and arguments.
  DWORD continuation;
  DWORD remaining;
  int* alternative;
} RtlChoicePoint;

typedef struct RtlTrailEntry {  // word and byte entries: 12 bytes
  DWORD next;
  DWORD* address;
  DWORD old;
} RtlTrailEntry;

typedef struct RtlTrailDouble {  // 16 bytes
  DWORD next;
  DWORD* address;
  DWORD old[2];
} RtlTrailDouble;

#define RTL_NO_CHOICE_POINT 0xFFFFFFFCu

// Exported data: CP (export 7, -4 when there is none) and STW (export 8, 8 bytes, 8-aligned:
// scratch of generated code; the library never uses it).
ZQRTL_API extern DWORD CP;
ZQRTL_API extern DWORD STW[2];

// Fail calls since the query began (reset by rtlChoiceReset).
ZQRTL_API extern unsigned long long rtlBacktrackCount;
// The lowest heap top a backtrack has put back since a reader last set it to 0xFFFFFFFF (0
// after rtlChoiceReset): what lies at or above it may have been undone and handed out again.
// Memory below it stayed as it was.  For the I family's remembered roots.
extern __attribute__((visibility("hidden"))) DWORD rtlBacktrackFloor;
// Choice points pushed since the query began (reset by rtlChoiceReset); for measurements.
ZQRTL_API extern unsigned long long rtlChoicePointCount;

// The objective context of the innermost optimising collection (an RtlSolutionContext), NULL
// when none.  While it is set, Fail re-posts the objective bound before it enters the
// continuation (through rtlPostObjectiveBound), except when it has just popped the context's own
// cut choice point.  The collections of the solution-collection family set it.
ZQRTL_API extern void* rtlObjectiveContext;

// The two list heads of the L and L32 families: roots of the age order.
ZQRTL_API extern DWORD rtlLListHead;
ZQRTL_API extern DWORD rtlL32ListHead;
// The owner of the variables that hold a constant for a disequality with a value (see
// rtlValueVariable): a root of the age order, older than every other variable, so that no record
// of a later posting hangs on such a variable.
ZQRTL_API extern DWORD rtlValueRoot;

// Puts the choice-point state back to "no query": CP = -4, backtracks 0, no objective context.
ZQRTL_API void rtlChoiceReset(void);

// Exports (stdcall).
ZQRTL_API void WINAPI Setchoice(int n, int* alternative);                // 20
ZQRTL_API __attribute__((noreturn)) void WINAPI Fail(void);             // 21
ZQRTL_API int WINAPI GetCP(DWORD* where);                                // 361
ZQRTL_API __attribute__((noreturn)) void WINAPI SetCP(DWORD saved);     // 362
ZQRTL_API void WINAPI htrailio(DWORD* address, DWORD value);             // 290
ZQRTL_API void WINAPI rtrailio(double* address, double value);           // 292
ZQRTL_API void WINAPI ptrailio(const void* type, DWORD* variable, const DWORD* value); // 293
ZQRTL_API void WINAPI iovarass(int reuse, const void* type, DWORD* destination, const DWORD* source); // 40
ZQRTL_API int WINAPI dupl(const void* arrayType, int count, DWORD* variable, const DWORD* value); // 10

// Internal: records the old byte at address on the byte trail and stores value.
ZQRTL_API void WINAPI rtlTrailByte(BYTE* address, BYTE value);
// Internal: pushes a constraint record (its first words {trail link, older, linking word}) on
// the current choice point's record trail.
ZQRTL_API void rtlTrailRecord(DWORD* record);
// rtlTrailRecord inline, for the library's own hot paths.
static inline void rtlTrailRecordInline(DWORD* record) {
  if (CP == RTL_NO_CHOICE_POINT) {
    record[0] = 0;
    return;
  }
  RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)CP;
  record[0] = f->recordTrail;
  f->recordTrail = (DWORD)(ULONG_PTR)record;
}

// Fail into the newest choice point when nothing has been done since it resumed its alternative
// *alternative (no trail, no heap taken): the backtrack counted and the next alternative taken
// in place, as Fail would take it, and 1.  0 when Fail has more to do (the last alternative,
// whose choice point goes, or an objective bound to post again): the caller fails then.
static inline int rtlFailInPlace(int* alternative) {
  if (CP == RTL_NO_CHOICE_POINT || rtlObjectiveContext) return 0;
  RtlChoicePoint* f = (RtlChoicePoint*)(ULONG_PTR)CP;
  if (f->alternative != alternative || f->remaining <= 1) return 0;
  ++rtlBacktrackCount;
  *alternative = (int)--f->remaining;
  return 1;
}

// A cut that keeps the computation going: makes the choice point `keep` current, moving the
// trails of every discarded newer choice point onto it, so that failing into `keep` later still
// restores every cell.  `keep` must be CP or an older choice point of the current chain, else
// run-time error RTL_ERR_CHOICE_POINT.  A solution collection whose choice point is discarded
// ends first (rtlCollectCut).  (SetCP is this followed by Fail.)
ZQRTL_API void rtlCutTo(DWORD keep);

// Undoes the trails of every choice point from CP down to the oldest, newest first, as failing
// into each of them would, and leaves CP = -4.  Words in [skipLow, skipHigh) are not written:
// the caller passes the part of a stack that is no longer live (frames popped before a run-time
// error was raised).  For the end of a query that did not fail back to its bottom choice point;
// every solution collection still active ends first.
ZQRTL_API void rtlUndoAllTrails(DWORD skipLow, DWORD skipHigh);

// The epilogue of a run-time routine with a standard frame (EBP -> {caller's EBP, return}) that
// may have pushed choice points: called as the last thing before the routine's own epilogue.
// Returns normally when CP lies at or above EBP; otherwise returns from the routine to its caller
// at once, leaving its frame and arguments on the stack.  EAX is kept (rtlLeaveRoutine) or set
// to v (rtlLeaveRoutineResult, stdcall).  Clobbers ECX and EDX.  Assembly only.
ZQRTL_API void rtlLeaveRoutine(void);
ZQRTL_API DWORD WINAPI rtlLeaveRoutineResult(DWORD v);

// Age order of two logical cells: 1 or 0 order the pair, -1 when their container chains
// coincide.  Paths have no depth limit (a long list's tail is as deep as the list is long).
ZQRTL_API int rtlCellAgeOrder(DWORD a, DWORD b);

// Makes fresh a cell whose constraint records hang on it (each on the record trail, its link the
// cell): the chain comes back on backtracking.
ZQRTL_API void rtlFreshChain(DWORD* cell);

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__
