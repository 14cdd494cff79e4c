// List logical variables, and the nondeterministic field-list routines that lists, unions and
// relations share.
//
// A list variable is open (no record, or only pending disequalities 'A' naming another list's
// cell), Nil ('G', no payload), a cell ('K': one cell per element field, then the tail cell) or
// an alias of another list variable ('E', naming its cell).  'E' is always the head; 'A' records
// are pushed as the head of an open variable and inserted below a 'G' or 'K' head.
#pragma once

// The state of each nondeterministic routine of lists.S (checked in lists.cpp).
#define RTL_LIST_STEP_STATE_BYTES 48

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_types.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// The cells of a 'K' record: the element fields, then (at the field count) the tail.
static inline DWORD* rtlListCells(RtlConstraintRecord* r) { return (DWORD*)&r->datum; }

// ---- the dispatch layer's entries ---------------------------------------------------------
ZQRTL_API void rtlListEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlListNotEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlListEqualValue(const void* type, DWORD* x, DWORD value);
// x != the list value (0: Nil): decided at once between Nil and a cell, else a pending
// disequality with a variable that holds the value.
ZQRTL_API void rtlListNotEqualValue(const void* type, DWORD* x, DWORD value);
// 1 equal, 0 different, -1 undecided, -2 not decidable (a variable without a record).
ZQRTL_API int rtlListStatus(const void* type, DWORD* x, DWORD* y);
// Makes the list Nil (a 'K' fails).
ZQRTL_API void rtlListMakeNil(DWORD* cell);
// The 'K' record of the list's representative, made when the list is open ('G' fails).
ZQRTL_API RtlConstraintRecord* rtlListMakeCell(const void* type, DWORD* cell);
// The variable at the end of the list's aliases.
ZQRTL_API DWORD* rtlListRepresentative(DWORD* cell);

// ---- exports --------------------------------------------------------------------------------
ZQRTL_API int WINAPI linitv(const void* type, DWORD* out);                          // 118
ZQRTL_API int WINAPI ltestl(const void* type, DWORD* cell, DWORD* out);             // 116
ZQRTL_API int WINAPI ltestl_ex(DWORD a, DWORD b, DWORD c, DWORD d);                 // 249
ZQRTL_API int WINAPI lkwakes(const void* type, DWORD* cell);                        // 109
// Nondeterministic (lists.S).
ZQRTL_API int WINAPI Zqpred_memberl(const void* type, DWORD* list, DWORD** element);   // 123
ZQRTL_API int WINAPI Zqpred_nmemberl(const void* type, DWORD* list, DWORD** element);  // 124
ZQRTL_API int WINAPI Zqpred_llenl(const void* type, DWORD* list, DWORD* n);            // 131
ZQRTL_API int WINAPI Zqpred_appendl(const void* type, DWORD* a, DWORD* b, DWORD* c);   // 136
ZQRTL_API int WINAPI Zqpred_lforce(const void* type, DWORD* cell);                     // 108
ZQRTL_API int WINAPI Zqpred_lelim(const void* type, DWORD* cell);                      // 107
// Value of a list variable (through Zqpred_tltov): a fresh list, every element enumerated.
ZQRTL_API int WINAPI rtlListLtov(const void* type, DWORD* cell, DWORD* out);

// ---- field-list routines that may leave choice points (lists.S) ---------------------------
// Labelling / elimination of every cell of a field list, the last field first.
ZQRTL_API int WINAPI rtlFieldsForce(const RtlFieldListHead* fields, DWORD* cells);
ZQRTL_API int WINAPI rtlFieldsElim(const RtlFieldListHead* fields, DWORD* cells);
// a and b differ: one alternative per field position, the first position first, each posting
// only that position's disequality.  b is a list of cell addresses.
ZQRTL_API int WINAPI rtlFieldsDiffer(const RtlFieldListHead* fields, DWORD* a, DWORD** b);
// A list of cell addresses of the cells, on the run-time heap.
ZQRTL_API DWORD** rtlCellAddresses(DWORD* cells, int n);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
struct RtlStep;
struct RtlStepCall;

// Calls run one after another by a step: `next` is trailed (it changes after the choice points
// the calls before it left).
struct RtlCallList {
  int next;
  int count;
  RtlStepCall* calls;
};
// Room for n calls (at least one) on the run-time heap.
RtlStepCall* rtlNewCalls(int n);
// The step that runs the list: the next call, success after the last, failure when one fails.
int rtlRunCalls(RtlStep* s, RtlCallList* list);
#endif

#endif  // __ASSEMBLER__
