// The R family: logical variables of type R (doubles, kind 4) constrained by differences with a
// real offset: x = y + c, x != y + c, x <= y + c and x < y + c, each also against a constant.
// Alias chains run from the younger root to the older; every other record hangs on the younger
// root of its relation, and consistency is checked against the records of the root that receives
// a new relation (no dependents lists, no propagation of bounds along edges).  Real variables are
// never enumerated: forcing one succeeds only when its bounds meet.  Offsets compare exactly as
// doubles.  Postings run on an explicit task stack, as in the I family.
#pragma once
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// Exports (stdcall): cell, offset, cell; either cell may be 0, the constant 0.
ZQRTL_API int WINAPI reql(DWORD* x, double c, DWORD* y);   // 80: x = y + c
ZQRTL_API int WINAPI rnel(DWORD* x, double c, DWORD* y);   // 81: x != y + c
ZQRTL_API int WINAPI rltel(DWORD* x, double c, DWORD* y);  // 82: x <= y + c
ZQRTL_API int WINAPI rltl(DWORD* x, double c, DWORD* y);   // 83: x < y + c
ZQRTL_API int WINAPI ralldifferent(int count, DWORD** cells);   // 178
ZQRTL_API int WINAPI rallascending(int count, DWORD** cells);   // 179
ZQRTL_API int WINAPI ralldescending(int count, DWORD** cells);  // 180
ZQRTL_API int WINAPI rascending(int count, DWORD** cells);      // 181
ZQRTL_API int WINAPI rdescending(int count, DWORD** cells);     // 182

// The bounds of x: bit 0 of the result set when *lower is a bound, bit 1 when *upper is.  The
// upper bound is the least over x's <= and alias records of the offset plus the other side's
// upper bound (records whose other side has none are skipped); the lower bound likewise.  The
// search starts from +-1.797693e308 and a bound of exactly that size counts as none.
ZQRTL_API int rtlRealBounds(DWORD* x, double* lower, double* upper);
// With InitFlags' solver bit: rtlRealValue without keeping the value; otherwise nothing.
ZQRTL_API void rtlRealForce(DWORD* x);
// Both bounds must be present and equal (else run-time error 1000): x is fixed to that value,
// which is written to *out.
ZQRTL_API void rtlRealValue(DWORD* x, double* out);

#ifdef __cplusplus
}
#endif
