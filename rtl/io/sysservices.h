// System services and math exports of the run-time library (declarations for the library's own
// callers and its tests; generated code reaches them by ordinal).
#pragma once
#include <windows.h>
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs the command with a hidden window and blocks until its output ends and it exits. Output and
// errors share one pipe and are printed as they arrive; its input is at end of file from the
// start. 1 only for exit code 0.
ZQRTL_API int WINAPI System(const char* command);                 // 350
// Waits for a key; the byte is sign-extended, so 0xE9 arrives as -23.
ZQRTL_API int WINAPI KeyGet(int* out);                            // 351
ZQRTL_API int WINAPI KeyWait(void);                               // 352
ZQRTL_API int WINAPI KeyHit(void);                                // 353
ZQRTL_API int WINAPI SetTitleBarText(const char* text);           // 354
ZQRTL_API int WINAPI LtoS(const RtlBig* b, char** out);           // 355
ZQRTL_API int WINAPI StoL(const char* text, RtlBig** out);        // 356
ZQRTL_API int WINAPI LtoSx(const RtlBig* b, int radix, char** out);     // 357
// Returns 0 for a radix outside 2 to 36, or for text that is null or refused by GMP; out is then
// untouched.
ZQRTL_API int WINAPI StoLx(const char* text, int radix, RtlBig** out);  // 358
ZQRTL_API int WINAPI StoUpper(const char* text, char** out);      // 359
ZQRTL_API int WINAPI StoLower(const char* text, char** out);      // 360
ZQRTL_API int WINAPI TTYHide(void);                               // 363
ZQRTL_API int WINAPI TTYShow(void);                               // 364
ZQRTL_API int WINAPI GetCmdLine(char** out);                      // 365
// Splits at blanks and tabs; a token that opens with a quote runs to the closing one and keeps
// both, so "a b" c gives two strings.
ZQRTL_API int WINAPI GetCmdArgs(RtlArrayValue** out);             // 366
// Reads into a 1024-byte block, then lowers the heap top to the text's rounded size: 5 characters
// keep 8 bytes.
ZQRTL_API int WINAPI GetString(char** out);                       // 367
ZQRTL_API int WINAPI KeysFlush(void);                             // 370
// 1 when b is a perfect square: 9 gives 1, 8 gives 0.
ZQRTL_API int WINAPI IsPowerOf2(const RtlBig* b);                 // 372
ZQRTL_API int WINAPI GetPerfectSquareRoot(const RtlBig* b, RtlBig** out);  // 373
ZQRTL_API int WINAPI RtlGetRtlBuildNumber(int* out);              // 374
ZQRTL_API int WINAPI RtlIsRtlUnicode(void);                       // 375

// The fixed console title that SetTitleBarText keeps (NULL when none), and its release (Init).
ZQRTL_API const char* WINAPI rtlFixedTitle(void);
// Clears the pointer under the console lock and frees the text after leaving it.
ZQRTL_API void WINAPI rtlFreeFixedTitle(void);

// Math: one or two doubles, then the address of the result.
ZQRTL_API int WINAPI Sin(double x, double* out);    // 204
ZQRTL_API int WINAPI Cos(double x, double* out);    // 48
ZQRTL_API int WINAPI Tan(double x, double* out);    // 207
ZQRTL_API int WINAPI Sinh(double x, double* out);   // 205
ZQRTL_API int WINAPI Cosh(double x, double* out);   // 49
ZQRTL_API int WINAPI Tanh(double x, double* out);   // 208
ZQRTL_API int WINAPI Asin(double x, double* out);   // 13
ZQRTL_API int WINAPI Acos(double x, double* out);   // 12
ZQRTL_API int WINAPI Atan(double x, double* out);   // 35
ZQRTL_API int WINAPI Atan2(double a, double b, double* out);  // 32
ZQRTL_API int WINAPI Floor(double x, double* out);  // 87
ZQRTL_API int WINAPI Ceil(double x, double* out);   // 47
ZQRTL_API int WINAPI Abs(double x, double* out);    // 11
// The result takes the sign of a: -7 and 3 give -1.
ZQRTL_API int WINAPI Mod(double a, double b, double* out);    // 162
ZQRTL_API int WINAPI Exp(double x, double* out);    // 50
ZQRTL_API int WINAPI Pow(double a, double b, double* out);    // 165
ZQRTL_API int WINAPI Sqrt(double x, double* out);   // 206
ZQRTL_API int WINAPI Log(double x, double* out);    // 159
ZQRTL_API int WINAPI Log10(double x, double* out);  // 106
// Halves go up: 2.5 gives 3, -2.5 gives -2.
ZQRTL_API int WINAPI Round(double x, RtlBig** out); // 194
ZQRTL_API int WINAPI Trunc(double x, RtlBig** out); // 209

// 302, 303: register interface (EBX: address of the row's word, EAX: selector; flags out).
ZQRTL_API void casestrcompare(void);
ZQRTL_API void casebigcompare(void);

#ifdef __cplusplus
}
#endif
