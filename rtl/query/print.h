// Printing of values and logical variables in the language's notation, the query result
// printers and the results redirection file.  Everything goes through the console output
// (rtlConsolePrint), so it reaches the redirection file when one is open.
#pragma once
#include <windows.h>
#include "rtl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

ZQRTL_API int WINAPI tprintl(const void* type, DWORD* cell);                   // 26
ZQRTL_API int WINAPI TprintV(const void* type, DWORD value);                   // 27
ZQRTL_API int WINAPI TpriresL(const void* type, LPCSTR name, DWORD* cell);     // 28
ZQRTL_API int WINAPI TpriresV(const void* type, LPCSTR name, DWORD value);     // 29
ZQRTL_API int WINAPI printrv(double x);                                        // 31
ZQRTL_API int WINAPI priresrv(LPCSTR name, double x);                          // 33
ZQRTL_API int WINAPI resredir(LPCSTR fileName);                                // 37
ZQRTL_API int WINAPI printl64v(long long v);                                   // 39

// The decimal text of v, as "%lld" prints it, ending at end (which gets the terminating zero;
// 20 characters before it are room enough); returns its first character.  The digits of a value
// that fits in 32 bits are made without 64-bit divisions.
char* rtlDecimalText(long long v, char* end);

// The text of a real as the printers show it (buf of at least 40 characters): 16 significant
// digits without trailing zeros, from GMP's floats.
ZQRTL_API void rtlFormatReal(double x, char* buf, int size);

#ifdef __cplusplus
}
#endif
