// The type-dispatching layer: generic operations on logical variables of any type, handed to the
// family that owns the descriptor's kind.  Kinds 2, 6 and above the tables raise run-time error
// 1001; a kind whose family is not part of the library yet raises 1007 naming the family.
#pragma once
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

ZQRTL_API int WINAPI tinitl(const void* type, DWORD* x);                        // 67
ZQRTL_API int WINAPI teqll(const void* type, DWORD* x, DWORD* y);               // 61
ZQRTL_API int WINAPI tnell(const void* type, DWORD* x, DWORD* y);               // 62
ZQRTL_API int WINAPI teqlv(const void* type, DWORD* x, DWORD value);            // 65
ZQRTL_API int WINAPI tkwakes(const void* type, DWORD* x);                       // 70
ZQRTL_API int WINAPI talldifferent(const void* type, int n, DWORD** cells);     // 156
// Nondeterministic: they jump to the family's routine, whose choice points stay alive on return.
ZQRTL_API int WINAPI Zqpred_tltov(const void* type, DWORD* x, DWORD* out);      // 63
ZQRTL_API int WINAPI Zqpred_tvtov(const void* type, DWORD* out);                // 64
ZQRTL_API int WINAPI Zqpred_telim(const void* type, DWORD* x);                  // 68
ZQRTL_API int WINAPI Zqpred_tforce(const void* type, DWORD* x);                 // 69

// For the compound families: 1 certainly equal, 0 certainly different, -1 undecided; and x != value.
ZQRTL_API int rtlEqualityStatus(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlNotEqualValue(const void* type, DWORD* x, DWORD value);

#ifdef __cplusplus
}
#endif
