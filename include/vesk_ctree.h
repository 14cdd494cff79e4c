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

// How a call reaches its routine (VeskCtCall.form).
enum VeskCallForm {
  VeskCallDirect = 0,     // direct in the own module, else through the import slot
  VeskCallImport = 1,     // through the import slot always (a routine of an outside DLL)
  VeskCallPastEntry = 2   // a compiled proc or subr that outside callers enter through its
                          // register-keeping entry: called at the body behind that entry
};

// A public proc or subr begins with an entry of this many bytes for callers outside the
// compiled modules (C callers of the module's header): it keeps EBX, ESI and EDI, which
// generated code does not, and calls the body behind it.  Compiled callers call the body.
#define VESK_OUTSIDE_ENTRY_BYTES 34
// The hidden constant of a module whose public procs and subrs have that entry (its value is
// the entry's size).
#define VESK_OUTSIDE_ENTRY_SYMBOL "___OUTSIDEENTRY"

typedef struct VeskCtCall {  // 201: attr = argument count n (18 + 4n bytes)
  VeskCtree h;
  BYTE module;
  BYTE form;       // VeskCallForm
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

// Key kinds of a sparse case table (its attribute).
enum VeskCtCaseKey { VeskCaseKeyInt = 0, VeskCaseKeyBig = 3, VeskCaseKeyString = 5 };

typedef struct VeskCtCase {  // 211: attr = key kind (VeskCtCaseKey); 24 + 8n bytes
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

// The one list of relocation flags, shared by the analyser, the generator and the module writer:
// where the word sits (data image or code), what it points at (own code, own data, or an export
// given by module and ordinal) and how.
enum VeskRelocFlags {
  VeskRelocSiteData = 0x01,
  VeskRelocOwnExport = 0x02,   // an entry of the own module, plus the target as addend
  VeskRelocExport = 0x04,      // the target is given by module and ordinal
  VeskRelocSiteCode = 0x08,
  VeskRelocTargetCode = 0x10,
  VeskRelocTargetData = 0x20,
  VeskRelocRelative = 0x40,  // the module writer's
  // The combinations in use.
  VeskRelocCodeToCode = VeskRelocSiteCode | VeskRelocTargetCode,               // 0x18
  VeskRelocCodeToData = VeskRelocSiteCode | VeskRelocTargetData,               // 0x28
  VeskRelocCodeToExport = VeskRelocCodeToCode | VeskRelocExport,               // 0x1C: a call, jump or slot
  VeskRelocCodeToDataExport = VeskRelocCodeToData | VeskRelocExport,           // 0x2C
  VeskRelocCodeToOwnEntry = VeskRelocSiteCode | VeskRelocOwnExport | VeskRelocExport,  // 0x0E
  VeskRelocDataToCode = VeskRelocSiteData | VeskRelocTargetCode,               // 0x11
  VeskRelocDataToData = VeskRelocSiteData | VeskRelocTargetData,               // 0x21
  VeskRelocDataToExport = VeskRelocSiteData | VeskRelocExport                  // 0x05
};

// ---- node kinds ----------------------------------------------------------------------------------
// The one list of code-tree kinds: the analyser builds only these and the generator consumes
// them (a kind it cannot translate is its internal error CodeErrTree; see code.h).  The numbers
// are the interface between the two libraries: never renumber.
//
// VESK_CT_KIND(name, kind, form), form being the node's layout (a bare word: paste it):
//   OPERAND  an address (1 to 5 are the leaves; 6 only as a call argument)
//   CONSTANT a constant: the value in or from the link field
//   UNARY    one operand in the link field (header only)
//   BINARY   left operand in the link field, right operand after it (VeskCtBinary)
//   RANGE    a range check (VeskCtRange)
//   STMT     a statement (link = next statement)
// Comparisons come in families of six in the order <, >, <=, >=, <>, = (VeskCtRelation); the
// mixed arithmetic families of four in the order *, +, -, /.
#define VESK_CT_KINDS(VESK_CT_KIND) \
  VESK_CT_KIND(VeskCtOffsetKind, 1, OPERAND)   /* link operand + displacement */ \
  VESK_CT_KIND(VeskCtDerefKind, 2, OPERAND)    /* the address held at the link operand */ \
  VESK_CT_KIND(VeskCtIndexKind, 3, OPERAND)    /* array element */ \
  VESK_CT_KIND(VeskCtSlotKind, 4, OPERAND)     /* frame slot */ \
  VESK_CT_KIND(VeskCtDataKind, 5, OPERAND)     /* data address */ \
  VESK_CT_KIND(VeskCtStackKind, 6, OPERAND)    /* call argument: a stack address */ \
  VESK_CT_KIND(VeskCtBigCmpLt, 10, BINARY)     /* L compared with L */ \
  VESK_CT_KIND(VeskCtBigCmpGt, 11, BINARY) \
  VESK_CT_KIND(VeskCtBigCmpLe, 12, BINARY) \
  VESK_CT_KIND(VeskCtBigCmpGe, 13, BINARY) \
  VESK_CT_KIND(VeskCtBigCmpNe, 14, BINARY) \
  VESK_CT_KIND(VeskCtBigCmpEq, 15, BINARY) \
  VESK_CT_KIND(VeskCtBigIntCmpLt, 16, BINARY)  /* L compared with I */ \
  VESK_CT_KIND(VeskCtBigIntCmpGt, 17, BINARY) \
  VESK_CT_KIND(VeskCtBigIntCmpLe, 18, BINARY) \
  VESK_CT_KIND(VeskCtBigIntCmpGe, 19, BINARY) \
  VESK_CT_KIND(VeskCtBigIntCmpNe, 20, BINARY) \
  VESK_CT_KIND(VeskCtBigIntCmpEq, 21, BINARY) \
  VESK_CT_KIND(VeskCtIntBigCmpLt, 22, BINARY)  /* I compared with L */ \
  VESK_CT_KIND(VeskCtIntBigCmpGt, 23, BINARY) \
  VESK_CT_KIND(VeskCtIntBigCmpLe, 24, BINARY) \
  VESK_CT_KIND(VeskCtIntBigCmpGe, 25, BINARY) \
  VESK_CT_KIND(VeskCtIntBigCmpNe, 26, BINARY) \
  VESK_CT_KIND(VeskCtIntBigCmpEq, 27, BINARY) \
  VESK_CT_KIND(VeskCtBigKind, 32, CONSTANT)       /* L: pointer to a big-integer record */ \
  VESK_CT_KIND(VeskCtBigRange, 36, RANGE)      /* L range check */ \
  VESK_CT_KIND(VeskCtBigUnary, 37, UNARY)      /* known to the equality test only; no translation builds it */ \
  VESK_CT_KIND(VeskCtIntCmpLt, 40, BINARY)     /* I comparisons */ \
  VESK_CT_KIND(VeskCtIntCmpGt, 41, BINARY) \
  VESK_CT_KIND(VeskCtIntCmpLe, 42, BINARY) \
  VESK_CT_KIND(VeskCtIntCmpGe, 43, BINARY) \
  VESK_CT_KIND(VeskCtIntCmpNe, 44, BINARY) \
  VESK_CT_KIND(VeskCtIntCmpEq, 45, BINARY) \
  VESK_CT_KIND(VeskCtIntConst, 46, CONSTANT) \
  VESK_CT_KIND(VeskCtIntAdd, 47, BINARY)       /* I arithmetic, overflow checked */ \
  VESK_CT_KIND(VeskCtIntMul, 48, BINARY) \
  VESK_CT_KIND(VeskCtIntSub, 49, BINARY) \
  VESK_CT_KIND(VeskCtIntDiv, 50, BINARY) \
  VESK_CT_KIND(VeskCtIntMod, 51, BINARY) \
  VESK_CT_KIND(VeskCtIntRange, 52, RANGE) \
  VESK_CT_KIND(VeskCtIntNeg, 53, UNARY) \
  VESK_CT_KIND(VeskCtIntLoad, 55, UNARY) \
  VESK_CT_KIND(VeskCtRealCmpLt, 60, BINARY)    /* R comparisons */ \
  VESK_CT_KIND(VeskCtRealCmpGt, 61, BINARY) \
  VESK_CT_KIND(VeskCtRealCmpLe, 62, BINARY) \
  VESK_CT_KIND(VeskCtRealCmpGe, 63, BINARY) \
  VESK_CT_KIND(VeskCtRealCmpNe, 64, BINARY) \
  VESK_CT_KIND(VeskCtRealCmpEq, 65, BINARY) \
  VESK_CT_KIND(VeskCtRealConst, 66, CONSTANT) \
  VESK_CT_KIND(VeskCtRealAdd, 67, BINARY) \
  VESK_CT_KIND(VeskCtRealMul, 68, BINARY) \
  VESK_CT_KIND(VeskCtRealSub, 69, BINARY) \
  VESK_CT_KIND(VeskCtRealDiv, 70, BINARY) \
  VESK_CT_KIND(VeskCtRealNeg, 71, UNARY) \
  VESK_CT_KIND(VeskCtIntToReal, 72, UNARY) \
  VESK_CT_KIND(VeskCtBigToReal, 73, UNARY) \
  VESK_CT_KIND(VeskCtIntRealMul, 74, BINARY)   /* I op R */ \
  VESK_CT_KIND(VeskCtIntRealAdd, 75, BINARY) \
  VESK_CT_KIND(VeskCtIntRealSub, 76, BINARY) \
  VESK_CT_KIND(VeskCtIntRealDiv, 77, BINARY) \
  VESK_CT_KIND(VeskCtIntRealCmpLt, 78, BINARY) /* I compared with R */ \
  VESK_CT_KIND(VeskCtIntRealCmpGt, 79, BINARY) \
  VESK_CT_KIND(VeskCtIntRealCmpLe, 80, BINARY) \
  VESK_CT_KIND(VeskCtIntRealCmpGe, 81, BINARY) \
  VESK_CT_KIND(VeskCtIntRealCmpNe, 82, BINARY) \
  VESK_CT_KIND(VeskCtIntRealCmpEq, 83, BINARY) \
  VESK_CT_KIND(VeskCtRealIntMul, 84, BINARY)   /* R op I */ \
  VESK_CT_KIND(VeskCtRealIntAdd, 85, BINARY) \
  VESK_CT_KIND(VeskCtRealIntSub, 86, BINARY) \
  VESK_CT_KIND(VeskCtRealIntDiv, 87, BINARY) \
  VESK_CT_KIND(VeskCtRealIntCmpLt, 88, BINARY) /* R compared with I */ \
  VESK_CT_KIND(VeskCtRealIntCmpGt, 89, BINARY) \
  VESK_CT_KIND(VeskCtRealIntCmpLe, 90, BINARY) \
  VESK_CT_KIND(VeskCtRealIntCmpGe, 91, BINARY) \
  VESK_CT_KIND(VeskCtRealIntCmpNe, 92, BINARY) \
  VESK_CT_KIND(VeskCtRealIntCmpEq, 93, BINARY) \
  VESK_CT_KIND(VeskCtBigRealMul, 94, BINARY)   /* L op R */ \
  VESK_CT_KIND(VeskCtBigRealAdd, 95, BINARY) \
  VESK_CT_KIND(VeskCtBigRealSub, 96, BINARY) \
  VESK_CT_KIND(VeskCtBigRealDiv, 97, BINARY) \
  VESK_CT_KIND(VeskCtBigRealCmpLt, 98, BINARY) /* L compared with R */ \
  VESK_CT_KIND(VeskCtBigRealCmpGt, 99, BINARY) \
  VESK_CT_KIND(VeskCtBigRealCmpLe, 100, BINARY) \
  VESK_CT_KIND(VeskCtBigRealCmpGe, 101, BINARY) \
  VESK_CT_KIND(VeskCtBigRealCmpNe, 102, BINARY) \
  VESK_CT_KIND(VeskCtBigRealCmpEq, 103, BINARY) \
  VESK_CT_KIND(VeskCtRealBigMul, 105, BINARY)  /* R op L */ \
  VESK_CT_KIND(VeskCtRealBigAdd, 106, BINARY) \
  VESK_CT_KIND(VeskCtRealBigSub, 107, BINARY) \
  VESK_CT_KIND(VeskCtRealBigDiv, 108, BINARY) \
  VESK_CT_KIND(VeskCtRealBigCmpLt, 109, BINARY) /* R compared with L */ \
  VESK_CT_KIND(VeskCtRealBigCmpGt, 110, BINARY) \
  VESK_CT_KIND(VeskCtRealBigCmpLe, 111, BINARY) \
  VESK_CT_KIND(VeskCtRealBigCmpGe, 112, BINARY) \
  VESK_CT_KIND(VeskCtRealBigCmpNe, 113, BINARY) \
  VESK_CT_KIND(VeskCtRealBigCmpEq, 114, BINARY) \
  VESK_CT_KIND(VeskCtRealLoad, 116, UNARY) \
  VESK_CT_KIND(VeskCtString, 199, CONSTANT)       /* pointer to the NUL-ended text */ \
  VESK_CT_KIND(VeskCtStmtAssign, 200, STMT) \
  VESK_CT_KIND(VeskCtStmtCall, 201, STMT) \
  VESK_CT_KIND(VeskCtStmtTable, 202, STMT) \
  VESK_CT_KIND(VeskCtStmtPredReturn, 203, STMT) \
  VESK_CT_KIND(VeskCtStmtBranch, 204, STMT) \
  VESK_CT_KIND(VeskCtStmtReturn, 205, STMT) \
  VESK_CT_KIND(VeskCtStmtJump, 206, STMT) \
  VESK_CT_KIND(VeskCtStmtLabel, 207, STMT) \
  VESK_CT_KIND(VeskCtStmtJumpBack, 208, STMT) \
  VESK_CT_KIND(VeskCtStmtNoChoice, 209, STMT) \
  VESK_CT_KIND(VeskCtStmtScope, 210, STMT) \
  VESK_CT_KIND(VeskCtStmtCase, 211, STMT) \
  VESK_CT_KIND(VeskCtStmtPosition, 212, STMT) \
  VESK_CT_KIND(VeskCtStmtNop, 213, STMT) \
  VESK_CT_KIND(VeskCtEntryKind, 214, CONSTANT)    /* address of a routine entry */ \
  VESK_CT_KIND(VeskCtL32CmpLt, 660, BINARY)    /* L32 comparisons */ \
  VESK_CT_KIND(VeskCtL32CmpGt, 661, BINARY) \
  VESK_CT_KIND(VeskCtL32CmpLe, 662, BINARY) \
  VESK_CT_KIND(VeskCtL32CmpGe, 663, BINARY) \
  VESK_CT_KIND(VeskCtL32CmpNe, 664, BINARY) \
  VESK_CT_KIND(VeskCtL32CmpEq, 665, BINARY) \
  VESK_CT_KIND(VeskCtL32Const, 666, CONSTANT) \
  VESK_CT_KIND(VeskCtL32Add, 667, BINARY) \
  VESK_CT_KIND(VeskCtL32Mul, 668, BINARY) \
  VESK_CT_KIND(VeskCtL32Sub, 669, BINARY) \
  VESK_CT_KIND(VeskCtL32Div, 670, BINARY) \
  VESK_CT_KIND(VeskCtL32Mod, 672, BINARY) \
  VESK_CT_KIND(VeskCtL32Neg, 673, UNARY) \
  VESK_CT_KIND(VeskCtL32Range, 674, RANGE) \
  VESK_CT_KIND(VeskCtIntToL32, 685, UNARY) \
  VESK_CT_KIND(VeskCtL32Load, 686, UNARY)

enum VeskCtKind {
#define VESK_CT_ENUM_(name, kind, form) name = kind,
  VESK_CT_KINDS(VESK_CT_ENUM_)
#undef VESK_CT_ENUM_
};

// Relations of the comparison families, in their order.
enum VeskCtRelation { VeskRelLt, VeskRelGt, VeskRelLe, VeskRelGe, VeskRelNe, VeskRelEq };

// ---- kind predicates ---------------------------------------------------------------------------
static inline int veskCtIn(int k, int first, int last) { return k >= first && k <= last; }
// 1 to 5: operands the generator addresses directly.
static inline int veskCtIsLeaf(int k) { return veskCtIn(k, VeskCtOffsetKind, VeskCtDataKind); }
static inline int veskCtIsIntCompare(int k) { return veskCtIn(k, VeskCtIntCmpLt, VeskCtIntCmpEq); }
static inline int veskCtIsL32Compare(int k) { return veskCtIn(k, VeskCtL32CmpLt, VeskCtL32CmpEq); }
// L with L, L with I and I with L: compared through the run-time library.
static inline int veskCtIsBigCompare(int k) { return veskCtIn(k, VeskCtBigCmpLt, VeskCtIntBigCmpEq); }
// Every kind from the R comparisons to the R load: evaluated on the x87 stack or, with an L
// operand, by the run-time library.
static inline int veskCtIsRealKind(int k) { return veskCtIn(k, VeskCtRealCmpLt, VeskCtRealLoad); }
static inline int veskCtIsRealCompare(int k) { return veskCtIn(k, VeskCtRealCmpLt, VeskCtRealCmpEq); }
static inline int veskCtIsIntRealCompare(int k) { return veskCtIn(k, VeskCtIntRealCmpLt, VeskCtIntRealCmpEq); }
static inline int veskCtIsRealIntCompare(int k) { return veskCtIn(k, VeskCtRealIntCmpLt, VeskCtRealIntCmpEq); }
static inline int veskCtIsBigRealCompare(int k) { return veskCtIn(k, VeskCtBigRealCmpLt, VeskCtBigRealCmpEq); }
static inline int veskCtIsRealBigCompare(int k) { return veskCtIn(k, VeskCtRealBigCmpLt, VeskCtRealBigCmpEq); }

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
// The kind predicates test ranges: every family must be contiguous and in its documented order.
VESK_CT_ASSERT(VeskCtIntCmpEq - VeskCtIntCmpLt == VeskRelEq && VeskCtL32CmpEq - VeskCtL32CmpLt == VeskRelEq &&
                   VeskCtRealCmpEq - VeskCtRealCmpLt == VeskRelEq && VeskCtBigCmpEq - VeskCtBigCmpLt == VeskRelEq &&
                   VeskCtBigIntCmpLt == VeskCtBigCmpEq + 1 && VeskCtIntBigCmpLt == VeskCtBigIntCmpEq + 1 &&
                   VeskCtIntBigCmpEq - VeskCtIntBigCmpLt == VeskRelEq &&
                   VeskCtIntRealCmpEq - VeskCtIntRealCmpLt == VeskRelEq &&
                   VeskCtRealIntCmpEq - VeskCtRealIntCmpLt == VeskRelEq &&
                   VeskCtBigRealCmpEq - VeskCtBigRealCmpLt == VeskRelEq &&
                   VeskCtRealBigCmpEq - VeskCtRealBigCmpLt == VeskRelEq,
               "comparison families");
VESK_CT_ASSERT(VeskCtIntRealDiv - VeskCtIntRealMul == 3 && VeskCtRealIntDiv - VeskCtRealIntMul == 3 &&
                   VeskCtBigRealDiv - VeskCtBigRealMul == 3 && VeskCtRealBigDiv - VeskCtRealBigMul == 3,
               "mixed arithmetic families");
#undef VESK_CT_ASSERT
#endif
