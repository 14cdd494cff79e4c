// Union logical variables.  A union variable is open (no record, or only pending disequalities
// 'C' naming another union's cell), bound to an alternative ('M', the alternative's index in
// byte 1 of the tag word, then one cell per payload field) or an alias of another union variable
// ('Q', always the head).  Pending disequalities below an 'M' head are inserted under it.
#pragma once

// The state of each nondeterministic routine of unions.S (checked in unions.cpp).
#define RTL_UNION_STEP_STATE_BYTES 48

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_types.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

static inline int rtlUnionRecordAlternative(const RtlConstraintRecord* r) { return (int)((r->tag >> 8) & 0xFF); }
static inline DWORD* rtlUnionPayload(RtlConstraintRecord* r) { return (DWORD*)&r->datum; }

// Binds the variable to alternative i with fresh payload variables; returns its 'M' record.
ZQRTL_API RtlConstraintRecord* rtlUnionBind(const void* type, int i, DWORD* cell);
ZQRTL_API DWORD* rtlUnionRepresentative(DWORD* cell);
// The dispatch layer's entries.
ZQRTL_API void rtlUnionEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlUnionNotEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlUnionEqualValue(const void* type, DWORD* x, DWORD value);
// x != the union value: decided at once when x is bound, else a pending disequality with a
// variable that holds the value.
ZQRTL_API void rtlUnionNotEqualValue(const void* type, DWORD* x, DWORD value);
ZQRTL_API int rtlUnionStatus(const void* type, DWORD* x, DWORD* y);

ZQRTL_API int WINAPI uinitv(const void* type, int i, DWORD* out);                 // 114
ZQRTL_API int WINAPI utestl(const void* type, int i, DWORD* cell, DWORD* out);    // 115
ZQRTL_API int WINAPI ukwakes(const void* type, DWORD* cell);                      // 152
// Nondeterministic (unions.S).
ZQRTL_API int WINAPI Zqpred_uforce(const void* type, DWORD* cell);                // 151
ZQRTL_API int WINAPI Zqpred_uelim(const void* type, DWORD* cell);                 // 150
// Through Zqpred_tltov and Zqpred_tvtov: the value of a variable, every value of the type.
ZQRTL_API int WINAPI rtlUnionLtov(const void* type, DWORD* cell, DWORD* out);
ZQRTL_API int WINAPI rtlUnionVtov(const void* type, DWORD* out);

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__
