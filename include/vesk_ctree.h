// Code trees: the form in which the analyser hands each routine to the code generator.
//
// A routine is a list of statement nodes (kinds 200 to 213) whose operands are trees of operand
// (1 to 6), constant and expression nodes.  Every node starts with an 8-byte header {kind,
// attribute, link}; the kind-specific fields follow packed, so 32-bit fields may sit at odd
// offsets.  A node occupies exactly its fields' bytes in the analyser's heap table.
//
// The attribute of operand and expression nodes is the evaluation weight: the registers the
// subtree needs, 4 when it contains a call (the generator then keeps the left value on the stack
// while it evaluates the right operand).  For statements it is given per kind below.
#pragma once
#include <windows.h>
#include <vesk_api.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

typedef struct VeskCtree {
  WORD kind;
  WORD attr;
  DWORD link;  // next statement, first operand, or the value of a constant
} VeskCtree;

// ---- operands (an operand denotes an address) ---------------------------------------------
typedef struct VeskCtOffset {  // 1: address of the link operand + displacement (12 bytes)
  VeskCtree h;
  LONG displacement;
} VeskCtOffset;

typedef struct VeskCtDeref {  // 2: the address held in memory at the link operand (8 bytes)
  VeskCtree h;
} VeskCtDeref;

typedef struct VeskCtIndex {  // 3: link (the array) + index * size (18 bytes)
  VeskCtree h;
  VeskCtree* index;
  BYTE size;   // 1, 2, 4 or 8
  BYTE check;  // 1: check the index against the array's count
  LONG label;  // failure label of the check (byte 14)
} VeskCtIndex;

typedef struct VeskCtSlot {  // 4: frame slot; link = offset in the scope's block (12 bytes)
  VeskCtree h;
  DWORD scope;  // the scope's depth
} VeskCtSlot;

typedef struct VeskCtData {  // 5: data address; link = module index (12 bytes)
  VeskCtree h;
  LONG ordinal;  // -1: the module's own data, otherwise the data export's ordinal
} VeskCtData;

// 6: as a call argument, the stack address link bytes above the stack top (header only).

// ---- constants (the value lives in or from the link field) ----------------------------------
// 46 I, 666 L32: signed value in link (8 bytes); 32 L: pointer to a big-integer record (8);
// 199 string: pointer to the NUL-ended text (8).
typedef struct VeskCtReal {  // 66: the double from the link field on (12 bytes)
  WORD kind;
  WORD attr;
  double value;
} VeskCtReal;

typedef struct VeskCtEntry {  // 214: address of a routine entry (20 bytes)
  VeskCtree h;  // link: own-module flag
  DWORD module;
  LONG entry;
  DWORD target;
} VeskCtEntry;

// ---- expressions ----------------------------------------------------------------------------
typedef struct VeskCtBinary {  // binary kinds: left in link, right here (12 bytes)
  VeskCtree h;
  VeskCtree* right;
} VeskCtBinary;

// Unary kinds (53, 55, 71, 72, 73, 116, 673, 685, 686): operand in link, header only (8 bytes).

typedef struct VeskCtRange {  // 52, 674 (I/L32 range check) and 36 (L): 20 bytes
  VeskCtree h;  // link: the checked expression (36: its operand)
  DWORD high;   // 52/674: 0x7FFFFFFF for none; 36: pointer to a big-integer record or 0
  DWORD low;    // 52/674: 0x80000000 for none; 36: pointer or 0
  LONG label;   // failure label
} VeskCtRange;

// ---- statements (link = next statement) ------------------------------------------------------
typedef struct VeskCtAssign {  // 200 (16 bytes)
  VeskCtree h;
  VeskCtree* destination;
  VeskCtree* source;
} VeskCtAssign;

typedef struct VeskCtCall {  // 201: attr = argument count n (18 + 4n bytes)
  VeskCtree h;
  BYTE module;
  BYTE form;       // 0: direct when the target is in the own module; else through the import slot
  LONG ordinal;    // entry ordinal (byte 10)
  LONG adjust;     // byte 14: > 0 bytes popped after the call; < 0 popped only when no choice
                   // point is left; 0 none
  VeskCtree* args[1];  // from byte 18
} VeskCtCall;

typedef struct VeskCtTable {  // 202: attr = arm count n (12 + 4n bytes)
  VeskCtree h;
  VeskCtree* selector;
  VeskCtree* arms[1];
} VeskCtTable;

// 203: return of a pred (header only, 8 bytes).

typedef struct VeskCtBranch {  // 204 (20 bytes)
  VeskCtree h;
  DWORD sense;           // 0: jump when the condition fails; else when it holds
  VeskCtree* condition;  // a call (201) or a comparison
  LONG label;            // -1: the run-time routine Fail
} VeskCtBranch;

typedef struct VeskCtReturn {  // 205 (16 bytes)
  VeskCtree h;
  VeskCtree* heapMark;  // operand of the saved heap top, or 0
  LONG label;           // failure label
} VeskCtReturn;

typedef struct VeskCtLabel {  // 206 jump, 207 definition, 208 jump back (12 bytes)
  VeskCtree h;
  LONG label;
} VeskCtLabel;

typedef struct VeskCtBlock {  // 209: statements run only without choice points left (12 bytes)
  VeskCtree h;
  VeskCtree* list;
} VeskCtBlock;

typedef struct VeskCtScope {  // 210: attr = scope depth (20 bytes)
  VeskCtree h;
  LONG adjustment;
  VeskCtree* list;
  DWORD blockBytes;
} VeskCtScope;

typedef struct VeskCtCaseArm {
  DWORD key;  // key kind 0: a 46 node; otherwise a pointer into the module's data image
  VeskCtree* list;
} VeskCtCaseArm;

typedef struct VeskCtCase {  // 211: attr = key kind (0 I, 3 L, 5 string); 24 + 8n bytes
  VeskCtree h;
  VeskCtree* selector;
  VeskCtree* defaultList;
  DWORD count;
  DWORD dataBase;  // the data image's base when the keys were made
  VeskCtCaseArm arms[1];
} VeskCtCase;

typedef struct VeskCtPosition {  // 212 (20 bytes)
  VeskCtree h;
  DWORD line;
  DWORD column;
  DWORD syntKind;
} VeskCtPosition;

// 213: no operation (header only, 8 bytes).

// ---- relocations -------------------------------------------------------------------------------
typedef struct VeskReloc {
  struct VeskReloc* next;  // newest first
  DWORD flags;             // VeskRelocFlags
  DWORD site;              // offset of the 32-bit word to fix: in the data image or in the code
  WORD module;             // target export (flag 0x04)
  WORD ordinal;
  DWORD target;            // offset in own data or code, or the addend
} VeskReloc;

#pragma pack(pop)

enum VeskRelocFlags {
  VeskRelocSiteData = 0x01,
  VeskRelocOwnExport = 0x02,
  VeskRelocExport = 0x04,
  VeskRelocSiteCode = 0x08,
  VeskRelocTargetCode = 0x10,
  VeskRelocTargetData = 0x20,
  VeskRelocRelative = 0x40  // the module writer's
};

// Node kinds the generator meets.
enum VeskCtKind {
  VeskCtOffsetKind = 1,
  VeskCtDerefKind = 2,
  VeskCtIndexKind = 3,
  VeskCtSlotKind = 4,
  VeskCtDataKind = 5,
  VeskCtStackKind = 6,
  VeskCtBigKind = 32,
  VeskCtBigRange = 36,
  VeskCtIntConst = 46,
  VeskCtIntAdd = 47,
  VeskCtIntMul = 48,
  VeskCtIntSub = 49,
  VeskCtIntDiv = 50,
  VeskCtIntMod = 51,
  VeskCtIntRange = 52,
  VeskCtIntNeg = 53,
  VeskCtIntLoad = 55,
  VeskCtRealConst = 66,
  VeskCtRealLoad = 116,
  VeskCtString = 199,
  VeskCtStmtAssign = 200,
  VeskCtStmtCall = 201,
  VeskCtStmtTable = 202,
  VeskCtStmtPredReturn = 203,
  VeskCtStmtBranch = 204,
  VeskCtStmtReturn = 205,
  VeskCtStmtJump = 206,
  VeskCtStmtLabel = 207,
  VeskCtStmtJumpBack = 208,
  VeskCtStmtNoChoice = 209,
  VeskCtStmtScope = 210,
  VeskCtStmtCase = 211,
  VeskCtStmtPosition = 212,
  VeskCtStmtNop = 213,
  VeskCtEntryKind = 214,
  VeskCtL32Const = 666,
  VeskCtL32Add = 667,
  VeskCtL32Mul = 668,
  VeskCtL32Sub = 669,
  VeskCtL32Div = 670,
  VeskCtL32Mod = 672,
  VeskCtL32Neg = 673,
  VeskCtL32Range = 674,
  VeskCtIntToL32 = 685,
  VeskCtL32Load = 686
};

// Structural equality of two statement lists or trees (1 equal, 0 not); used to share case arms.
VESK_API int __cdecl VeskSameCtree(const VeskCtree* a, const VeskCtree* b);

// ---- builders (allocate from the heap table; the new node becomes the current term) ----------
// The analyser's building state: the current term, the statement list being built (newest
// first) and the current failure label.
typedef struct VeskBuildState {
  VeskCtree* term;
  VeskCtree* statements;
  LONG failLabel;
} VeskBuildState;
VESK_API extern VeskBuildState veskBuild;

VESK_API VeskCtree* veskNewCtree(int kind, int bytes);  // a node of 4 + bytes bytes, attribute 0
VESK_API VeskCtree* veskCallNode(int module, int ordinal, int n);
VESK_API VeskCtree* veskEntryAddress(int module, int entry, DWORD target);
VESK_API VeskCtree* veskCallStatement3(int module, int ordinal, VeskCtree* data, VeskCtree* arg2, VeskCtree* arg3);
VESK_API VeskCtree* veskCallStatement2(int module, int ordinal, VeskCtree* arg1, VeskCtree* arg2);
VESK_API VeskCtree* veskAssignNode(VeskCtree* destination, VeskCtree* source);
VESK_API VeskCtree* veskBranch(VeskCtree* condition, int sense, int label);
VESK_API VeskCtree* veskPosition(const void* syntNode, int kind);
VESK_API VeskCtree* veskDataOperand(int module, int ordinal, LONG offset);
VESK_API VeskCtree* veskOffset(VeskCtree* operand, LONG displacement);
VESK_API VeskCtree* veskDeref(VeskCtree* operand);
VESK_API VeskCtree* veskIndex(VeskCtree* array, VeskCtree* index, int size, int check);

// Links the statement list into source order (it is built newest first); returns the first.
VESK_API VeskCtree* veskReverseStatements(VeskCtree* newestFirst);

#ifdef __cplusplus
}
#endif

#if defined(__i386__) || defined(_M_IX86)
#ifdef __cplusplus
#define VESK_CT_ASSERT static_assert
#else
#define VESK_CT_ASSERT _Static_assert
#endif
VESK_CT_ASSERT(sizeof(VeskCtree) == 8, "node header");
VESK_CT_ASSERT(sizeof(VeskCtOffset) == 12 && sizeof(VeskCtDeref) == 8 && sizeof(VeskCtSlot) == 12 &&
                   sizeof(VeskCtData) == 12,
               "operand nodes");
VESK_CT_ASSERT(sizeof(VeskCtIndex) == 18 && __builtin_offsetof(VeskCtIndex, size) == 12 &&
                   __builtin_offsetof(VeskCtIndex, check) == 13 && __builtin_offsetof(VeskCtIndex, label) == 14,
               "indexed operand");
VESK_CT_ASSERT(sizeof(VeskCtReal) == 12 && __builtin_offsetof(VeskCtReal, value) == 4, "R constant");
VESK_CT_ASSERT(sizeof(VeskCtEntry) == 20, "entry address");
VESK_CT_ASSERT(sizeof(VeskCtBinary) == 12 && sizeof(VeskCtRange) == 20, "expressions");
VESK_CT_ASSERT(sizeof(VeskCtAssign) == 16 && sizeof(VeskCtBranch) == 20 && sizeof(VeskCtReturn) == 16 &&
                   sizeof(VeskCtLabel) == 12 && sizeof(VeskCtBlock) == 12 && sizeof(VeskCtScope) == 20 &&
                   sizeof(VeskCtPosition) == 20,
               "statements");
VESK_CT_ASSERT(__builtin_offsetof(VeskCtCall, module) == 8 && __builtin_offsetof(VeskCtCall, form) == 9 &&
                   __builtin_offsetof(VeskCtCall, ordinal) == 10 && __builtin_offsetof(VeskCtCall, adjust) == 14 &&
                   __builtin_offsetof(VeskCtCall, args) == 18,
               "call statement");
VESK_CT_ASSERT(__builtin_offsetof(VeskCtTable, arms) == 12, "dense table");
VESK_CT_ASSERT(__builtin_offsetof(VeskCtCase, arms) == 24 && sizeof(VeskCtCaseArm) == 8, "sparse case table");
VESK_CT_ASSERT(sizeof(VeskReloc) == 20 && __builtin_offsetof(VeskReloc, module) == 12 &&
                   __builtin_offsetof(VeskReloc, ordinal) == 14 && __builtin_offsetof(VeskReloc, target) == 16,
               "VeskReloc");
#undef VESK_CT_ASSERT
#endif
