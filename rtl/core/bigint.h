// Big integers (language type L) over GMP, with their storage on the run-time heap.
//
// GMP's memory functions are process-wide.  The library installs its own once, at load, and they
// route by thread and by block: allocations made on a thread that runs a query (rtlGmpUseHeap)
// come from the run-time heap, every other thread keeps the process heap; reallocating or
// freeing a block goes by where the block lies, so a process-heap integer (the work integers and
// constants, integers of the compiler or the IDE) never moves onto the run-time heap, and blocks
// on the run-time heap are never handed to the process heap's free.
//
// The Big exports always make a new integer on the run-time heap and never change their
// operands.  Division and remainder truncate toward zero; a zero divisor raises the processor's
// integer division fault (reported as "Divide by zero").  NaN and infinities never reach GMP.
#pragma once
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- memory --------------------------------------------------------------------------------
// The calling thread's GMP allocations go to the run-time heap from now on (the query thread
// at its start; ZqRtlInit for its host's thread) / to the process heap again (Terminate).
ZQRTL_API void rtlGmpUseHeap(void);
ZQRTL_API void rtlGmpResetHeap(void);
ZQRTL_API int rtlGmpUsesHeap(void);
// Once per process (the library's load): the routing memory functions, the 17 work integers and
// the constants 0, 1, -1, 144 and 16.
ZQRTL_API void rtlBigInitConstants(void);
ZQRTL_API const RtlBig* rtlBigConstant(int which);  // 0: 0, 1: 1, 2: -1, 3: 144, 4: 16
ZQRTL_API const RtlBig* rtlBigWork(int i);          // the work integers, 0..16 (tests)

// ---- internal routines -----------------------------------------------------------------------
ZQRTL_API RtlBig* rtlBigNew(void);             // 0, one 28-byte block with room for 4 limbs
ZQRTL_API RtlBig* rtlBigOne(void);             // 1
ZQRTL_API RtlBig* rtlBigClone(const RtlBig* b); // one block: header, then b's allocated limbs
// A new big with room for `limbs` limbs (at least 4) in the same block.
ZQRTL_API RtlBig* rtlBigNewSized(int limbs);
ZQRTL_API RtlBig* rtlBigFromInt(int h);
ZQRTL_API int rtlBigToInt32(const RtlBig* b, int* out);
// x truncated toward zero; 1 when the result converts back to exactly x.  NaN and infinities
// raise run-time error 1013 (they never reach GMP).
ZQRTL_API int rtlBigFromDouble(RtlBig** out, double x);
ZQRTL_API int rtlBigToDoubleExact(const RtlBig* b, double* out);
// Decimal text in a process-heap block that the caller frees with rtlFree.
ZQRTL_API char* rtlBigToDecimal(const RtlBig* b);
// The decimal digits of |x| through GMP's floats: at most 16 significant digits (fewer when
// size - 2 is less), trailing zeros dropped, and the exponent e with |x| = 0.digits x 10^e.
// Returns the number of digits: 0 for zero (e = 0), and for NaN and infinities.
ZQRTL_API int rtlRealDigits(double x, char* digits, int size, long* exponent);
ZQRTL_API RtlBig* rtlBigMul(const RtlBig* a, const RtlBig* b);
ZQRTL_API RtlBig* rtlBigMul3(const RtlBig* a, const RtlBig* b, const RtlBig* c);
ZQRTL_API RtlBig* rtlBigDiv(const RtlBig* a, const RtlBig* b);
ZQRTL_API RtlBig* rtlBigDivExact(const RtlBig* a, const RtlBig* b);
ZQRTL_API RtlBig* rtlBigGcd(const RtlBig* a, const RtlBig* b);
ZQRTL_API void rtlBigGcdExt(const RtlBig* a, const RtlBig* b, RtlBig** g, RtlBig** s, RtlBig** t);
ZQRTL_API void rtlBigAddTo(RtlBig* r, const RtlBig* a, const RtlBig* b);
ZQRTL_API void rtlBigAddSmall(RtlBig* r, unsigned int u);
ZQRTL_API void rtlBigSubTo(RtlBig* r, const RtlBig* a, const RtlBig* b);
ZQRTL_API void rtlBigSetInt(RtlBig* r, int h);
// r := a - u for an unsigned 32-bit u, in place.
ZQRTL_API void rtlBigSubSmallTo(RtlBig* r, const RtlBig* a, unsigned int u);
ZQRTL_API int rtlBigCompare(const RtlBig* a, const RtlBig* b);
// Results in the routine's own work integer(s): valid until the same routine runs again.
ZQRTL_API const RtlBig* rtlBigMulTemp(const RtlBig* a, const RtlBig* b);
ZQRTL_API const RtlBig* rtlBigMul3Temp(const RtlBig* a, const RtlBig* b, const RtlBig* c);
ZQRTL_API const RtlBig* rtlBigGcdTemp(const RtlBig* a, const RtlBig* b);
ZQRTL_API void rtlBigGcdExtTemp(const RtlBig* a, const RtlBig* b, const RtlBig** g, const RtlBig** s,
                                const RtlBig** t);
ZQRTL_API const RtlBig* rtlBigDivExactTemp(int instance, const RtlBig* a, const RtlBig* b);  // 0..2
ZQRTL_API const RtlBig* rtlBigSubTemp(const RtlBig* a, const RtlBig* b);

// ---- exports ---------------------------------------------------------------------------------
// Each stores the new integer into *out and returns it as well.
ZQRTL_API RtlBig* WINAPI BigIntToBig(RtlBig** out, int h);              // 400
ZQRTL_API RtlBig* WINAPI BigCopy(RtlBig** out, const RtlBig* b);        // 401
ZQRTL_API int WINAPI BigBigToInt(const RtlBig* b, int* out);        // 402
ZQRTL_API double WINAPI BigToR(const RtlBig* b);                    // 403
ZQRTL_API RtlBig* WINAPI RtoBig(double x, RtlBig** out);                // 404
ZQRTL_API RtlBig* WINAPI BigNegB(RtlBig** out, const RtlBig* b);        // 405
#define RTL_BIG_OPS(X) X(Add) X(Sub) X(Mul) X(Div)
#define RTL_BIG_DECLARE(op)                                                          \
  ZQRTL_API RtlBig* WINAPI Big##op##BB(RtlBig** out, const RtlBig* a, const RtlBig* b); \
  ZQRTL_API RtlBig* WINAPI Big##op##BH(RtlBig** out, const RtlBig* a, int h);           \
  ZQRTL_API RtlBig* WINAPI Big##op##HB(RtlBig** out, int h, const RtlBig* b);           \
  ZQRTL_API double WINAPI Big##op##BR(const RtlBig* a, double x);                   \
  ZQRTL_API double WINAPI Big##op##RB(double x, const RtlBig* a);
RTL_BIG_OPS(RTL_BIG_DECLARE)
#undef RTL_BIG_DECLARE
ZQRTL_API RtlBig* WINAPI BigModBB(RtlBig** out, const RtlBig* a, const RtlBig* b);  // 414
ZQRTL_API RtlBig* WINAPI BigModBH(RtlBig** out, const RtlBig* a, int h);            // 424
ZQRTL_API RtlBig* WINAPI BigModHB(RtlBig** out, int h, const RtlBig* b);            // 434
ZQRTL_API int WINAPI BigCompareBB(const RtlBig* a, const RtlBig* b);             // 415
ZQRTL_API int WINAPI BigCompareBH(const RtlBig* a, int h);                       // 425
ZQRTL_API int WINAPI BigCompareHB(int h, const RtlBig* b);                       // 435
ZQRTL_API int WINAPI BigCompareBR(const RtlBig* a, double x);                    // 445
ZQRTL_API int WINAPI BigCompareRB(double x, const RtlBig* a);                    // 455

#ifdef __cplusplus
}
#endif
