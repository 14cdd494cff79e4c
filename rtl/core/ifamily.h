// The I family: logical variables of type I (32-bit integers, kind 0) constrained by differences
// x = y + c, x != y + c, x <= y + c and the same against constants.
//
// Equal variables form alias chains (the younger root points to the older with an offset); all
// other records hang on roots, a relative record on the younger of its two variables.  A
// variable that holds relative records towards y is entered in y's dependents list (watchers
// hung on y's newest record) and receives y's bound changes.  Offsets and bounds are computed in
// 64 bits: a relation that always holds between 32-bit values is entailed and not recorded, one
// that never can fails, and an offset that does not fit 32 bits is kept in a wide record.
// Propagation runs on an explicit stack of its own, depth first, so long chains never deepen the
// machine stack.
#pragma once

// The state of each nondeterministic export (ifamily.S): one LabelState of ifamily.cpp, which
// checks that it fits.
#define RTL_I_STEP_STATE_BYTES 16

// An I record's tag word, other cell and offset, and the tag of an alias (rtl_values.h).
#define RTL_I_RECORD_TAG 16
#define RTL_I_RECORD_OTHER 20
#define RTL_I_RECORD_OFFSET 24
#define RTL_I_TAG_ALIAS 5
// CP when there is no choice point (RTL_NO_CHOICE_POINT of choice.h).
#define RTL_I_NO_CHOICE_POINT 0xFFFFFFFC

// The remembered ways of alias chains (ifamily.cpp), as Zqpred_hltov's fast path reads them: a
// table of entries {cell, its record, end of the way, generation, sum of the offsets (64 bits),
// youngest record on the way, unused} found by the cell's address, and the state that says
// whether the table holds.
#define RTL_I_MEMO_SLOTS 4096
#define RTL_I_MEMO_ENTRY_BYTES 32
#define RTL_I_MEMO_CELL 0
#define RTL_I_MEMO_NEWEST 4
#define RTL_I_MEMO_END 8
#define RTL_I_MEMO_GEN 12
#define RTL_I_MEMO_SUM 16
#define RTL_I_MEMO_STATE_GEN 0
#define RTL_I_MEMO_STATE_EPOCH 4
#define RTL_I_MEMO_STATE_STORE_EPOCH 8
#define RTL_I_MEMO_STATE_LOWERED 12
#define RTL_I_MEMO_STATE_IN_SEARCH 16
#define RTL_I_MEMO_STATE_TOP 20

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- exports (stdcall; each returns 1, or calls Fail when the relation cannot hold) -----------
ZQRTL_API int WINAPI heql(DWORD* x, DWORD* y, int c);      // 270: x = y + c
ZQRTL_API int WINAPI hnel(DWORD* x, DWORD* y, int c);      // 271: x != y + c
ZQRTL_API int WINAPI hltel(DWORD* x, DWORD* y, int c);     // 272: x <= y + c (either may be 0)
ZQRTL_API int WINAPI heqlabs(DWORD* x, int c);             // 279
ZQRTL_API int WINAPI hnelabs(DWORD* x, int c);             // 280
ZQRTL_API int WINAPI hltelabs(DWORD* x, int c);            // 281
ZQRTL_API int WINAPI hinitl(const void* type, DWORD* cell); // 273
ZQRTL_API int WINAPI hkwakes(DWORD* cell);                 // 276
ZQRTL_API int WINAPI halldifferent(int count, DWORD** cells);   // 157
ZQRTL_API int WINAPI hallascending(int count, DWORD** cells);   // 160
ZQRTL_API int WINAPI halldescending(int count, DWORD** cells);  // 163
ZQRTL_API int WINAPI hascending(int count, DWORD** cells);      // 166
ZQRTL_API int WINAPI hdescending(int count, DWORD** cells);     // 169
// Nondeterministic (choice points stay alive on return; call them as generated code does).
ZQRTL_API int WINAPI Zqpred_helim(DWORD* cell);               // 274
ZQRTL_API int WINAPI Zqpred_hforce(DWORD* cell);              // 275
ZQRTL_API int WINAPI Zqpred_hltov(DWORD* cell, int* out);     // 277
ZQRTL_API int WINAPI Zqpred_hvtov(const void* type, int* out); // 278

// ---- internal ------------------------------------------------------------------------------
// The bounds of x (through its alias chain).  A missing bound is the end of the 32-bit range;
// run-time error 1002 when a bound cannot be represented in 32 bits.
ZQRTL_API void rtlBoundsI(DWORD* x, int* lower, int* upper);
// 1 when x and y are certainly equal, 0 when certainly different, -1 when undecided.
ZQRTL_API int rtlEqualityEntailedI(DWORD* x, DWORD* y);
// hkwakes recording each watcher's old tag on the byte trail (backtracking reactivates it).
ZQRTL_API void rtlKwakesTrailedI(DWORD* cell);
// The root of x's alias chain and the sum of the offsets on the way (root 0: x is fixed).
ZQRTL_API DWORD* rtlResolveI(DWORD* x, long long* sum);
// The deepest the propagation stack has been since the library was loaded (benchmarks, tests).
ZQRTL_API int rtlIStackHighWater(void);

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__
