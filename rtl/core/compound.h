// Tuple and array logical variables: their head records, the field-list routines shared with
// the list and union families, and the array-wide constraints.
//
// Tuple record (tag 79): the five common words, then one cell per field in field-list order.
// Array record (tag 3): the five common words, then the array type in force, one cell per
// element (none while the length is open) and the index-chain head.  Both are the head record
// of their variable from its creation on; pending disequalities (tags 63 and 17) are inserted
// below the head and name the other variable's cell.
#pragma once

// The state of each nondeterministic routine of compound.S (checked in compound.cpp).
#define RTL_COMPOUND_STEP_STATE_BYTES 48

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_types.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

// The cells of a tuple record, the type, cells and length of an array record.
static inline RtlWord* rtlTupleCells(RtlConstraintRecord* r) { return &r->datum; }
static inline const void* rtlArrayRecordType(RtlConstraintRecord* r) { return (const void*)(ULONG_PTR)r->datum; }
static inline RtlWord* rtlArrayRecordCells(RtlConstraintRecord* r) { return &r->datum + 1; }
static inline int rtlArrayRecordLength(RtlConstraintRecord* r) {
  return ((const RtlTypeDescArray*)rtlArrayRecordType(r))->length;
}
// The head record of a tuple or array variable (0 when it has none).
static inline RtlConstraintRecord* rtlHeadRecord(const RtlWord* cell) {
  return (RtlConstraintRecord*)(ULONG_PTR)*cell;
}

// A new record with `words` zeroed payload words, linked as the cell's newest record and pushed
// on the record trail (the records of tuples, arrays, lists, unions and relations).
ZQRTL_API RtlConstraintRecord* rtlPushCellRecord(DWORD* cell, unsigned tag, unsigned words);

// ---- creation and the dispatch layer's entries ---------------------------------------------
ZQRTL_API void rtlTupleInit(const void* type, DWORD* cell);
ZQRTL_API void rtlTupleEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlTupleNotEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlTupleEqualValue(const void* type, DWORD* x, DWORD value);
// x != the value: a disequality with a variable that holds the value (as the array's below).
ZQRTL_API void rtlTupleNotEqualValue(const void* type, DWORD* x, DWORD value);
ZQRTL_API int rtlTupleStatus(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlArrayInit(const void* type, DWORD* cell);
ZQRTL_API void rtlArrayEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlArrayNotEqual(const void* type, DWORD* x, DWORD* y);
ZQRTL_API void rtlArrayEqualValue(const void* type, DWORD* x, DWORD value);
ZQRTL_API void rtlArrayNotEqualValue(const void* type, DWORD* x, DWORD value);
ZQRTL_API int rtlArrayStatus(const void* type, DWORD* x, DWORD* y);

// ---- field-list routines ---------------------------------------------------------------------
ZQRTL_API void rtlFieldsInit(const RtlFieldListHead* fields, DWORD* cells);
ZQRTL_API void rtlFieldsEqual(const RtlFieldListHead* fields, DWORD* a, DWORD* b);
ZQRTL_API void rtlFieldsEqualValue(const RtlFieldListHead* fields, DWORD* cells, const void* value);
ZQRTL_API int rtlFieldsStatus(const RtlFieldListHead* fields, DWORD* a, DWORD* b);
ZQRTL_API void rtlFieldsWake(const RtlFieldListHead* fields, DWORD* cells);

// ---- exports ---------------------------------------------------------------------------------
ZQRTL_API int WINAPI cinitv(const void* type, DWORD* out);                 // 113
ZQRTL_API int WINAPI ckwakes(const void* type, DWORD* cell);               // 79
ZQRTL_API int WINAPI ainitv(const void* type, int n, DWORD* out);          // 117
ZQRTL_API int WINAPI flen(DWORD* cell, int n);                             // 133
ZQRTL_API int WINAPI akwakes(DWORD* cell);                                 // 76
ZQRTL_API int WINAPI aallascending(DWORD* cell);                           // 171
ZQRTL_API int WINAPI aalldescending(DWORD* cell);                          // 172
ZQRTL_API int WINAPI aascending(DWORD* cell);                              // 173
ZQRTL_API int WINAPI adescending(DWORD* cell);                             // 174
ZQRTL_API int WINAPI aalldifferent(DWORD* cell);                           // 193
ZQRTL_API int WINAPI ancontll(DWORD* cell, DWORD* y);                      // 142
ZQRTL_API int WINAPI ancontlv(DWORD* cell, DWORD v);                       // 144
ZQRTL_API int WINAPI acontvh(const RtlArrayValue* a, int v);               // 250
ZQRTL_API int WINAPI acontv(const void* type, const RtlArrayValue* a, DWORD v);  // 140
ZQRTL_API int WINAPI acontvr(const RtlArrayValue* a, double x);            // 143
ZQRTL_API int WINAPI acontll(DWORD* cell, DWORD* y);                       // 141: 1007
ZQRTL_API int WINAPI ancontlvr(DWORD* cell, double x);                     // 145
ZQRTL_API int WINAPI lnotinav(const void* type, const RtlArrayValue* a, DWORD* x);  // 155
ZQRTL_API int WINAPI atestinject(const void* type, const RtlArrayValue* a);  // 119
// Index constraints.  The index record (tag 1): the five common words, then the index cell (an I
// variable), the element cell and the array record; it is linked into the index chain that ends
// the array record.  out receives the record.
ZQRTL_API int WINAPI newindex(DWORD* cell, DWORD* out);                     // 112
ZQRTL_API int WINAPI Zqpred_newindeces(DWORD a, DWORD b);                   // 138: nothing
static inline DWORD* rtlIndexCell(RtlConstraintRecord* r) { return &r->datum; }
static inline DWORD* rtlIndexElement(RtlConstraintRecord* r) { return &r->datum + 1; }
// The array records that have index constraints: a trailed chain of heap nodes {next, record};
// 0 while there are none (the I family then never calls the wake).
ZQRTL_API extern DWORD rtlArrayIndexList;
// The I family added the absolute record `kind` (5 =, 7 !=, 9 <=, 11 >= value; 0: the variable
// became an alias, its whole domain may have changed) to cell; propagates it through the index
// constraints whose index, element or array element cell is.
ZQRTL_API void rtlArrayIndexWake(DWORD* cell, int kind, int value);
// Nondeterministic (compound.S).
ZQRTL_API int WINAPI Zqpred_cforce(const void* type, DWORD* cell);         // 78
ZQRTL_API int WINAPI Zqpred_celim(const void* type, DWORD* cell);          // 77
ZQRTL_API int WINAPI Zqpred_aforce(DWORD* cell);                           // 75
ZQRTL_API int WINAPI Zqpred_aforce_h(DWORD* cell);                         // 89
ZQRTL_API int WINAPI Zqpred_aelim(DWORD* cell);                            // 74
ZQRTL_API int WINAPI Zqpred_aelim_h(DWORD* cell);                          // 88
ZQRTL_API int WINAPI Zqpred_aixvtov(const RtlArrayValue* a, int* out);     // 139
// Value enumeration of tuple and array variables and of their types, reached through
// Zqpred_tltov and Zqpred_tvtov.
ZQRTL_API int WINAPI rtlTupleLtov(const void* type, DWORD* cell, DWORD* out);
ZQRTL_API int WINAPI rtlArrayLtov(const void* type, DWORD* cell, DWORD* out);
ZQRTL_API int WINAPI rtlTupleVtov(const void* type, DWORD* out);
ZQRTL_API int WINAPI rtlArrayVtov(const void* type, DWORD* out);
// Every value of an I variable's domain posted on it, ascending (index variables).
ZQRTL_API int WINAPI rtlIndexLabel(DWORD* cell);

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__
