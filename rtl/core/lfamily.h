// The L and L32 families: logical variables of type L (big integers, kind 3) and L32 (32-bit
// integers, kind 1) constrained by linear relations  constant + sum of coefficient * variable
// = 0, != 0 or <= 0.
//
// Both families are one solver (lfamily.cpp, a template over the family's number): a record
// hangs on the youngest variable of its form (the leading term); an equality solves its leading
// variable in terms of older ones and re-posts that variable's other records without it; bounds
// follow from one-term records and one pass over each new multi-term inequality; congruences keep
// what integrality needs.  L32 computes every sum and product in 64 bits (128 bits for the sums of
// products of a bound), and a number that does not fit a record raises the processor's integer
// overflow exception; nothing wraps.  Where every number fits 32 bits, L32 makes the
// eliminations, bounds and choices of L.  A congruence whose numbers do not fit a record is kept
// reduced (coefficients below the modulus, no factor common to all), and two on one variable
// whose combined modulus would leave 32 bits stay apart, the newer one said as an equation over a
// parameter.  L works on immutable big integers: every operation makes a new one on the run-time
// heap, so a value carried across a choice point is never changed.
#pragma once

// The state each nondeterministic export of lfamily.S gets (lfamily.cpp checks that it fits).
#define RTL_L_STEP_STATE_BYTES 132

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// The linear forms generated code hands over: constant, count (0..200), count pairs.
typedef struct RtlLinearTerm32 {
  int coefficient;
  DWORD* variable;
} RtlLinearTerm32;
typedef struct RtlLinear32Form {
  int constant;
  int count;
  RtlLinearTerm32 terms[1];  // count of them
} RtlLinear32Form;

typedef struct RtlLinearTerm {
  const RtlBig* coefficient;
  DWORD* variable;
} RtlLinearTerm;
typedef struct RtlLinearForm {
  const RtlBig* constant;
  int count;
  RtlLinearTerm terms[1];
} RtlLinearForm;

#define RTL_L_MAX_TERMS 200

// ---- exports (stdcall; each returns 1, or calls Fail when the relation cannot hold) -----------
ZQRTL_API int WINAPI ieqll32(const RtlLinear32Form* f);   // 340: form = 0
ZQRTL_API int WINAPI inell32(const RtlLinear32Form* f);   // 341: form != 0
ZQRTL_API int WINAPI iltell32(const RtlLinear32Form* f);  // 342: form <= 0
ZQRTL_API int WINAPI l32alldifferent(int count, DWORD** cells);   // 188
ZQRTL_API int WINAPI l32allascending(int count, DWORD** cells);   // 189
ZQRTL_API int WINAPI l32alldescending(int count, DWORD** cells);  // 190
ZQRTL_API int WINAPI l32ascending(int count, DWORD** cells);      // 191
ZQRTL_API int WINAPI l32descending(int count, DWORD** cells);     // 192
ZQRTL_API int WINAPI l32kwakes(DWORD* cell);                      // 346: nothing to do

ZQRTL_API int WINAPI ieqll(const RtlLinearForm* f);   // 175
ZQRTL_API int WINAPI inell(const RtlLinearForm* f);   // 176
ZQRTL_API int WINAPI iltell(const RtlLinearForm* f);  // 177
ZQRTL_API int WINAPI ialldifferent(int count, DWORD** cells);   // 158
ZQRTL_API int WINAPI iallascending(int count, DWORD** cells);   // 161
ZQRTL_API int WINAPI ialldescending(int count, DWORD** cells);  // 164
ZQRTL_API int WINAPI iascending(int count, DWORD** cells);      // 167
ZQRTL_API int WINAPI idescending(int count, DWORD** cells);     // 170
ZQRTL_API int WINAPI bigkwakes(DWORD* cell);                    // 71: nothing to do

// Nondeterministic (choice points stay alive on return; call them as generated code does).
ZQRTL_API int WINAPI Zqpred_l32force(DWORD* cell);      // 343: values descending
ZQRTL_API int WINAPI Zqpred_l32elim(DWORD* cell);       // 344
ZQRTL_API int WINAPI Zqpred_l32force_asc(DWORD* cell);  // 345: ascending within each segment
ZQRTL_API int WINAPI Zqpred_iforce(DWORD* cell);        // 73
ZQRTL_API int WINAPI Zqpred_ielim(DWORD* cell);         // 72
ZQRTL_API int WINAPI Zqpred_iforce_asc(DWORD* cell);    // 84
ZQRTL_API int WINAPI Zqpred_ForceParams(DWORD unused);  // 36: every parameter, L list then L32
// The word that holds the oldest parameter record of the L (0) or L32 (1) list: a solution
// collection keeps its own lists and puts the enclosing ones back when it ends.
ZQRTL_API DWORD* rtlLFirstParameter(int list);
// The value of a variable (labelling it when it is not determined): an int for L32, an RtlBig*
// for L (a fresh one in every alternative), stored into *out.  A solved variable of fewer than
// six terms takes the values of its equation's other variables, the fewest values first; any
// other variable is enumerated.  Error 1016 for an unconstrained variable.
ZQRTL_API int WINAPI rtlL32ValueOf(DWORD* cell, DWORD* out);
ZQRTL_API int WINAPI rtlLValueOf(DWORD* cell, DWORD* out);
// Forcing for the type dispatch (Zqpred_tforce of a wide or unbounded type): as Zqpred_l32force
// and Zqpred_iforce, except that a solved variable whose coefficient exceeds 1 gets its
// integrality condition and then the other variables of its equation forced the same way, the
// fewest values first (six or more terms: the variable itself is enumerated).
ZQRTL_API int WINAPI rtlL32ForceSolved(DWORD* cell);
ZQRTL_API int WINAPI rtlLForceSolved(DWORD* cell);
// Every value of the type's range posted on the variable, ascending (Zqpred_tforce of a narrow
// range type).
ZQRTL_API int WINAPI rtlL32DomainForce(const void* type, DWORD* cell);
// As Zqpred_l32force_asc and Zqpred_iforce_asc, but the segments too are taken in ascending
// order, so the values come in ascending order throughout.
ZQRTL_API int WINAPI rtlL32Enumerate(DWORD* cell);
ZQRTL_API int WINAPI rtlLEnumerate(DWORD* cell);
ZQRTL_API int WINAPI rtlLDomainForce(const void* type, DWORD* cell);

// ---- internal ------------------------------------------------------------------------------
// x - y + c = 0, != 0 (c an int for L32; for L, c is 0 and value an RtlBig* or 0).
ZQRTL_API void rtlL32Relate(int rel, DWORD* x, DWORD* y, int c);  // rel: 0 =, 1 !=, 2 <=
ZQRTL_API void rtlLRelate(int rel, DWORD* x, DWORD* y, const RtlBig* c);
// Initialising a variable of a range type (tinitl).
ZQRTL_API void rtlL32Init(const void* type, DWORD* cell);
ZQRTL_API void rtlLInit(const void* type, DWORD* cell);
// The bounds derived over the constraint graph: 1 when there is one, the value in *out (an int
// for L32, an RtlBig* for L).
ZQRTL_API int rtlUpperBound32(DWORD* x, int* out);
ZQRTL_API int rtlLowerBound32(DWORD* x, int* out);
ZQRTL_API int rtlUpperBoundL(DWORD* x, const RtlBig** out);
ZQRTL_API int rtlLowerBoundL(DWORD* x, const RtlBig** out);
// The measures of the array family's labelling order.  The number of values of x over its value
// segments (the values between its bounds without those its one-term disequalities remove) into
// *count, its upper bound into *high and (L32) the number of segments into *segmentCount: 1; 0
// when a bound is missing, the count being unbounded then (*high is 2147483647, or NULL for L,
// when the upper one is missing); Fail when x has no value left.
ZQRTL_API int rtlValueCount32(DWORD* x, long long* count, int* high, int* segmentCount);
ZQRTL_API int rtlValueCount(DWORD* x, const RtlBig** count, const RtlBig** high);
// The number of terms of x's resolved equation when x is solved, 0 when it is not; a variable
// without records prints "???" and a new line on the console and gives -1.
ZQRTL_API int rtlSolvedTermCount32(DWORD* x);
ZQRTL_API int rtlSolvedTermCount(DWORD* x);
// 1 when the two L variables are certainly equal, 0 when certainly different, -1 otherwise.
ZQRTL_API int rtlEqualityEntailedL(DWORD* x, DWORD* y);
// The printed form of a variable whose newest record is a solved equation: its value, a sum
// over parameters, or the other variable it equals; a process-heap text (rtlFree), or NULL when
// the variable prints as anonymous.
ZQRTL_API char* rtlLinearText(int big, DWORD* cell);
// The value of a solved L32 variable whose form has no parameter left: 1 and *out, else 0 (its
// printed form is then rtlLinearText's).
ZQRTL_API int rtlLinearValue32(DWORD* cell, int* out);
// gcd with signs dropped, from the 10 x 10 table for small operands.
ZQRTL_API int rtlGcd32(int a, int b);

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__
