// The type-dispatching layer: generic operations on logical variables of any type, handed to the
// family that owns the descriptor's kind.  Kinds 2, 6 and above the tables raise run-time error
// 1001; the value of a relation variable raises 1007.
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
// A fresh variable of the type equal to value, for the compound families' disequality with a
// value (their pending disequalities name a variable).  It is owned by rtlValueRoot, so the age
// order puts every record that relates it to another variable on that other variable, the one
// that gets labelled.  An injective array type gives a plain array: the value's elements need not
// differ.  0 when the value is none of the type's (a number out of its bounds, an array of another
// length): every variable of the type differs from it.
ZQRTL_API DWORD* rtlValueVariable(const void* type, DWORD value);

#ifdef __cplusplus
}
#endif
