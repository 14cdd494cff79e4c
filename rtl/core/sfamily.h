// The string family: S values (NUL-terminated bytes) and string logical variables.
//
// A string variable is never enumerated.  It is bound to a value (a record holding the string),
// an alias of another string variable, or open with recorded relations: order and difference
// against constants and other variables, and matching a pattern.  Every relation is checked when
// the variable is bound; some contradictions are found when a relation is posted, and relations
// carry over to other variables where they follow by transitivity.  A relation between two
// variables is stored once, on the younger of the two (the age order).
//
// The order of the family is bytewise with the bytes compared as signed values (bytes 0x80 to
// 0xFF order before plain ASCII); a string that ends first is smaller.
#pragma once
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// The three-way order: 0 when a < b, 1 when a > b, 2 when equal.
ZQRTL_API int rtlStrCompare(const char* a, const char* b);
// 1 when the pattern matches a prefix of the text ('*' matches any run of bytes).
ZQRTL_API int rtlStrMatches(const char* text, const char* pattern);

// Posting against a constant (each returns, or calls Fail).
ZQRTL_API void rtlStrLessConst(DWORD* x, const char* c);
ZQRTL_API void rtlStrGreaterConst(DWORD* x, const char* c);
ZQRTL_API void rtlStrAtMostConst(DWORD* x, const char* c);
ZQRTL_API void rtlStrAtLeastConst(DWORD* x, const char* c);
ZQRTL_API void rtlStrNotConst(DWORD* x, const char* c);
// The bound value of a variable (following aliases), NULL when it has none.
ZQRTL_API const char* rtlStrBoundValue(DWORD* x);
// Equality status: 1 equal, 0 different, -1 undecided (bindings at the head of each chain).
ZQRTL_API int rtlStrStatus(DWORD* x, DWORD* y);
// What the printer shows for a variable: aliases are followed to the variable they end at, which
// is returned; *text is its bound value, or NULL when it prints as that (anonymous) variable.
ZQRTL_API DWORD* rtlStrPrintTarget(DWORD* x, const char** text);
// The value of a variable (value enumeration): the bound value into *out, else error 1016.
ZQRTL_API int WINAPI rtlStrValueOf(DWORD* x, DWORD* out);

// ---- exports (stdcall) --------------------------------------------------------------------
ZQRTL_API int WINAPI slenv(const char* s, int* out);          // 132
ZQRTL_API int WINAPI scontv(const char* s, const char* p);    // 127
ZQRTL_API int WINAPI sconttl(DWORD* x, const char* p);        // 128
ZQRTL_API int WINAPI scontfl(DWORD* x, const char* p);        // 129
ZQRTL_API int WINAPI seqlv(DWORD* x, const char* s);          // 52
ZQRTL_API int WINAPI seqll(DWORD* x, DWORD* y);               // 46
ZQRTL_API int WINAPI snell(DWORD* x, DWORD* y);               // 45
ZQRTL_API int WINAPI sltll(DWORD* x, DWORD* y);               // 41
ZQRTL_API int WINAPI sgtll(DWORD* x, DWORD* y);               // 42
ZQRTL_API int WINAPI sltell(DWORD* x, DWORD* y);              // 43
ZQRTL_API int WINAPI sgtell(DWORD* x, DWORD* y);              // 44
ZQRTL_API int WINAPI seqvv(const char* s, const char* t);     // 58
ZQRTL_API int WINAPI snevv(const char* s, const char* t);     // 57
ZQRTL_API int WINAPI sltvv(const char* s, const char* t);     // 53
ZQRTL_API int WINAPI sltevv(const char* s, const char* t);    // 55
ZQRTL_API int WINAPI sgtvv(const char* s, const char* t);     // 54
ZQRTL_API int WINAPI sgtevv(const char* s, const char* t);    // 56
ZQRTL_API int WINAPI sforce(DWORD* x);                        // 154
ZQRTL_API int WINAPI selim(DWORD* x);                         // 153
ZQRTL_API int WINAPI salldifferent(int n, DWORD** cells);     // 183
ZQRTL_API int WINAPI sallascending(int n, DWORD** cells);     // 184
ZQRTL_API int WINAPI salldescending(int n, DWORD** cells);    // 185
ZQRTL_API int WINAPI sascending(int n, DWORD** cells);        // 186
ZQRTL_API int WINAPI sdescending(int n, DWORD** cells);       // 187

#ifdef __cplusplus
}
#endif
