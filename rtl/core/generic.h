// Operations on plain values of any type: structural equality and ordering, list membership and
// length, appending, sorting and reversing, numeric conversions that may fail, parity and square
// roots, splitting a string into tokens; and the structural conversion between compatible types
// (convert.cpp).  New values are allocated on the run-time heap.
#pragma once
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_types.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

ZQRTL_API int WINAPI teqvv(const void* type, DWORD a, DWORD b);    // 60
ZQRTL_API int WINAPI tltvv(const void* type, DWORD a, DWORD b);    // 146
ZQRTL_API int WINAPI tltevv(const void* type, DWORD a, DWORD b);   // 147
ZQRTL_API int WINAPI tgtvv(const void* type, DWORD a, DWORD b);    // 148
ZQRTL_API int WINAPI tgtevv(const void* type, DWORD a, DWORD b);   // 149
ZQRTL_API int WINAPI membvi(const void* listType, const RtlListCell* list, const void* element);  // 121
ZQRTL_API int WINAPI llenv(const RtlListCell* list, int* out);     // 130
ZQRTL_API int WINAPI appendv(const void* listType, RtlListCell* a, RtlListCell* b, DWORD* out);  // 135
ZQRTL_API int WINAPI sappendv(const char* s1, const char* s2, DWORD* out);  // 134
ZQRTL_API int WINAPI sindexv(const char* s, int i, int* out);     // 111
ZQRTL_API int WINAPI RtoH(double x, int* out);                     // 120
ZQRTL_API int WINAPI L32toH(int v, int* out);                      // 347
ZQRTL_API int WINAPI SortAscending(const void* type, DWORD value, DWORD* out);   // 17
ZQRTL_API int WINAPI SortDescending(const void* type, DWORD value, DWORD* out);  // 18
ZQRTL_API int WINAPI RTLReverseT(const void* type, DWORD value, DWORD* out);     // 19
ZQRTL_API int WINAPI heven(int v);                                 // 196
ZQRTL_API int WINAPI hodd(int v);                                  // 198
ZQRTL_API int WINAPI bigeven(const RtlBig* b);                     // 197
ZQRTL_API int WINAPI bigodd(const RtlBig* b);                      // 199
ZQRTL_API int WINAPI isqrt(int v, int* out);                       // 201
ZQRTL_API int WINAPI bigsqrt(const RtlBig* b, DWORD* out);         // 202
ZQRTL_API int WINAPI rsqrt(double x, double* out);                 // 203
ZQRTL_API int WINAPI ParseString(const char* text, const char* separators, DWORD* out);  // 368
// Nondeterministic: each cell of the list in turn, its element fields copied to the outputs.
ZQRTL_API int WINAPI Zqpred_membvo(const void* listType, const RtlListCell* list, DWORD** outs);  // 122
// 1 and the destination filled when the source value converts, 0 when it does not.
ZQRTL_API int WINAPI cnvtype(const void* fromType, const DWORD* from, const void* toType, DWORD* to);  // 137

// Internal.  Negative, 0 or positive; error 1007 for kinds without an order (R at top level).
ZQRTL_API int rtlCompareValues(const void* type, DWORD a, DWORD b);
// -1, 0 or 1 over the fields laid out at a and b.
ZQRTL_API int rtlCompareTuple(const RtlFieldListHead* fields, const void* a, const void* b);
// 1 when every field laid out at a equals the one at b (R fields as doubles).
ZQRTL_API int rtlFieldValuesEqual(const RtlFieldListHead* fields, const void* a, const void* b);
// The tokens of text between separator characters, as a new T_STARR array; with quotes, a token
// that starts with a double quote runs to the next one inclusive.
ZQRTL_API void rtlSplitString(const char* text, const char* separators, DWORD* out, int quotes);

#ifdef __cplusplus
}
#endif
