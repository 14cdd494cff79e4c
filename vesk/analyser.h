// The analyser's internal services between its parts: diagnostics, symbols and lookup, the
// data image with its references, relocations and pools, type descriptors, constants and the
// comparison of values and types.  Everything here runs on the compiling thread inside an entry
// point that armed the analyser's jump buffer (veskint.h).
#pragma once
#include <windows.h>
#include <rtl_types.h>
#include <syntax.h>
#include <vesk_module.h>
#include <vesk_shared.h>
#include <vesk_symbols.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- diagnostics (diag.cpp) ---------------------------------------------------------------------
// Errors count in sy's error count; the error limit and codes with bit 31 return through the
// jump buffer.  The node gives the position (0: none).  Texts are complete (see veskFormat).
void veskError(DWORD code, const void* node, const char* text);
void veskWarning(DWORD code, const void* node, const char* text);
// Prints "Fatal error.", stores the node in sm and returns through the jump buffer with the code.
__attribute__((noreturn)) void veskFatal(DWORD code, const void* node);
// printf-style formatting of a diagnostic's text into a buffer of the analyser (valid until the
// next call).
const char* veskFormat(const char* format, ...);

// ---- symbols (symbols.cpp) ----------------------------------------------------------------------
// The payload of a node starts at byte 30.
static inline BYTE* veskPayload(VeskSymbNode* s) { return (BYTE*)s + 30; }
// Symbol-table allocation (rounded up to 4 bytes; a full table restarts with 414).
void* veskAllocSymbol(DWORD bytes);
VeskSymbNode* veskDefine(const SyntNode* nameNode, BYTE kind, DWORD value, BOOL isPublic, DWORD payloadBytes);
VeskSymbNode* veskLookup(const SyntNode* nameNode);
VeskSymbNode* veskTypeLookup(const SyntNode* nameNode);
// The module records of the compile: sm.usedModules[index].
static inline ModuleTableEntry* veskModule(DWORD index) { return ((ModuleTableEntry**)sm.usedModules)[index]; }
static inline ModuleTableEntry* veskOwnModule(void) { return (ModuleTableEntry*)sm.module; }

// ---- data image, references, relocations, pools (data.cpp) ------------------------------------
// (module index, ordinal, offset) of a pointer; 0 with (0, 0, 0) when it lies nowhere reachable
// (reported as error 459 when report is set).
BOOL veskResolvePointer(const void* p, DWORD* module, DWORD* ordinal, DWORD* offset, BOOL report);
VeskCtree* veskAddressOperand(const void* p);
// Store a pointer into a data word and relocate it: 0 for own data (or no relocation needed),
// 1 when it goes through another module's export.
int veskStorePointer(void* slot, const void* target);
// As veskStorePointer for a type descriptor; a foreign descriptor that is not an export row is
// copied into the own image first.  1 when the reference goes through another module's export
// (the caller sets the indirect marks).
int veskStoreTypeRef(void* slot, const void* desc);
VeskReloc* veskDataReloc(DWORD target, void* slot, DWORD flags);
VeskReloc* veskExportReloc(void* slot, DWORD flags, DWORD module, DWORD ordinal);
const char* veskPoolString(const char* text);
VeskCtree* veskStringOperand(const char* text);
// Big integers as the run-time library stores them: signed size (sign times limbs in use) and
// limbs, least significant first.  The record is {limb count, signed size, limb pointer, limbs}.
void* veskPoolBig(LONG signedSize, const DWORD* limbs);
VeskCtree* veskBigOperand(LONG signedSize, const DWORD* limbs);
void* veskHeapBig(LONG signedSize, const DWORD* limbs);
VeskCtree* veskFileRecord(VeskSymbNode* symbol);

// ---- type descriptors (types.cpp) -------------------------------------------------------------
// The type most recently built (statements and expressions read it).
extern RtlTypeDesc* veskCurrentType;
RtlTypeDesc* veskBuildType(const SyntNode* typeNode, BOOL listForward);
void veskDefineType(VeskSymbNode* typeSymbol, const SyntNode* typeNode);
RtlTypeDesc* veskNewTypeDesc(BYTE kind, DWORD bodyBytes);
RtlTypeDesc* veskCopyTypeDesc(const RtlTypeDesc* desc);
DWORD veskTypeCompat(const RtlTypeDesc* target, const RtlTypeDesc* source);
// The basic types that VeskInit looked up: Nil, U, R, S, L, I, L32.
extern RtlTypeDesc* veskTypeNil;
extern RtlTypeDesc* veskTypeU;
extern RtlTypeDesc* veskTypeR;
extern RtlTypeDesc* veskTypeS;
extern RtlTypeDesc* veskTypeL;
extern RtlTypeDesc* veskTypeI;
extern RtlTypeDesc* veskTypeL32;

// ---- constants (consts.cpp) -------------------------------------------------------------------
void veskDefineConstant(const SyntNode* nameNode, BOOL isPublic, const SyntNode* typeNode, const SyntNode* valueNode);
int veskConstValue(const RtlTypeDesc* type, const SyntNode* valueNode, void* slot);

// ---- comparison of values and types (compare.cpp) ---------------------------------------------
// Compile-time equality of two stored values of a type.
BOOL veskSameValue(const RtlTypeDesc* type, const void* a, const void* b);
// Structural equality of two descriptors, possibly of different modules (the interface check).
BOOL veskSameType(const RtlTypeDesc* a, const RtlTypeDesc* b, BOOL typeSymbol);

#ifdef __cplusplus
}
#endif
