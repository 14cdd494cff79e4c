// Relation logical variables: a set of tuples, each known to be in the relation (record tag 19)
// or known not to be (tag 21), pushed on the relation's cell with one logical cell per field.
// Every element of one truth value is kept different from every element of the other.
#pragma once

#define RTL_RELATION_STEP_STATE_BYTES 16

#ifndef __ASSEMBLER__
#include <windows.h>
#include "rtl_exports.h"
#include "rtl_types.h"
#include "rtl_values.h"

#ifdef __cplusplus
extern "C" {
#endif

ZQRTL_API int WINAPI newrelt(const void* type, DWORD* cell, DWORD* out);   // 125
ZQRTL_API int WINAPI newrelf(const void* type, DWORD* cell, DWORD* out);   // 126
ZQRTL_API int WINAPI rtlRelationWake(const void* type, DWORD* cell);
// Nondeterministic (relations.S), for Zqpred_telim and Zqpred_tforce.
ZQRTL_API int WINAPI rtlRelationElim(const void* type, DWORD* cell);
ZQRTL_API int WINAPI rtlRelationForce(const void* type, DWORD* cell);

#ifdef __cplusplus
}
#endif

#endif  // __ASSEMBLER__
