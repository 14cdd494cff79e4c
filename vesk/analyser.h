// The analyser's internal services between its parts: diagnostics, symbols and lookup, the
// data image with its references, relocations and pools, type descriptors, constants and the
// comparison of values and types.  Everything here runs on the compiling thread inside an entry
// point that armed the analyser's jump buffer (veskint.h).
#pragma once
#include <windows.h>
#include <rtl_exports.h>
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
// Prints the reason (the text, or without one the code's own), then "Fatal error, compilation
// aborted.", stores the node in sm and returns through the jump buffer with the code.
__attribute__((noreturn)) void veskFatal(DWORD code, const void* node, const char* text = nullptr);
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
// A symbol of the own module without a name node (no clash check): position 0, 0.
VeskSymbNode* veskDefineHidden(const char* name, BYTE kind, DWORD value, DWORD payloadBytes);
// The module records of the compile: sm.usedModules[index].
static inline ModuleTableEntry* veskModule(DWORD index) { return ((ModuleTableEntry**)sm.usedModules)[index]; }
static inline ModuleTableEntry* veskOwnModule(void) { return (ModuleTableEntry*)sm.module; }

// ---- data image, references, relocations, pools (data.cpp) ------------------------------------
// (module index, ordinal, offset) of a pointer: own data (own index, 0, offset); an exported
// descriptor of the run-time library (0, ordinal, 0); an entry row of a used module (index, row
// ordinal, 0); elsewhere in a used module's data (index, 0, offset from its data start).  FALSE
// with (0, 0, 0) when it lies nowhere reachable (reported as error 459 when report is set).
BOOL veskResolvePointer(const void* p, DWORD* module, DWORD* ordinal, DWORD* offset, BOOL report);
// The kind-5 operand of an address (own data: ordinal -1); 0 (or an unreachable pointer, after
// its 459) gives an empty operand (kind 6, link 0).
VeskCtree* veskAddressOperand(const void* p);
// Stores a pointer into a data word and relocates it (0x21 for own data).  Result 1 only when the
// target is a type descriptor exported by another module (relocation 0x05: the word will hold the
// address of an import slot, so the caller sets the indirect marks).  Any other pointer into
// another module is a value that cannot be reached through an import slot: error 459 and the
// word is left 0 (copy values with veskStoreValue instead).  A slot outside the data image only
// receives the pointer.
int veskStorePointer(void* slot, const void* target);
// As veskStorePointer for a type descriptor; a foreign descriptor that is not an export row is
// copied into the own image first (veskCopyTypeDesc; a kind it cannot copy gives 459).  1 when
// the reference goes through another module's export (the caller sets the indirect marks).
int veskStoreTypeRef(void* slot, const void* desc);
// Stores one value of the type into a slot of the data image (4 bytes, 8 for R): value is the
// address of the source slot.  Integers and doubles are copied; pointers into the own image are
// relocated; a value that lies in another module's data (a used module's typed constant) is
// copied into the own image with everything it points to.
void veskStoreValue(void* slot, const RtlTypeDesc* type, const void* value);
// The same for consecutive fields laid out by a field list.
void veskStoreFields(void* dest, const RtlFieldListHead* fields, const void* src);
// A data relocation record pushed on sm's list: site = the slot's offset in the image.
VeskReloc* veskDataReloc(DWORD target, void* slot, DWORD flags);
VeskReloc* veskExportReloc(void* slot, DWORD flags, DWORD module, DWORD ordinal);
// The text's copy in the image (one copy per text when veskflags bit 2 pools them); 0 stays 0.
const char* veskPoolString(const char* text);
VeskCtree* veskStringOperand(const char* text);
// A string constant tree as a reference to its pooled data; any other tree as it is.
VeskCtree* veskStringData(VeskCtree* tree);
// Big integers as the run-time library stores them: signed size (sign times limbs in use) and
// limbs, least significant first.  The record is {limb count, signed size, limb pointer, limbs}
// with at least one limb (0 has limb count 1, size 0); pooled with veskflags bit 1.
void* veskPoolBig(LONG signedSize, const DWORD* limbs);
VeskCtree* veskBigOperand(LONG signedSize, const DWORD* limbs);
// The same record in the heap table, for compile-time use (absolute limb pointer, no relocation).
void* veskHeapBig(LONG signedSize, const DWORD* limbs);
// For an 'r' symbol: an 8-byte record {descriptor, file name} filled by two assignments pushed on
// the statement list; the result is the record's address operand.
VeskCtree* veskFileRecord(VeskSymbNode* symbol);
// For the symbol-table and entry-table exports, which the IDE calls outside the compile entry
// points: runs body(arg) with the analyser's jump buffer armed (a diagnostic at the error limit
// or a fatal one returns 0) under an access-violation guard (a fault returns 0); the caller's
// jump buffer is restored afterwards.  (symtab.cpp)
int veskRunArmed(int (*body)(void*), void* arg);

// ---- type descriptors (types.cpp) -------------------------------------------------------------
// The type most recently built (statements and expressions read it).
extern RtlTypeDesc* veskCurrentType;
RtlTypeDesc* veskBuildType(const SyntNode* typeNode, BOOL listForward);
void veskDefineType(VeskSymbNode* typeSymbol, const SyntNode* typeNode);
RtlTypeDesc* veskNewTypeDesc(BYTE kind, DWORD bodyBytes);
RtlTypeDesc* veskCopyTypeDesc(const RtlTypeDesc* desc);
DWORD veskTypeCompat(const RtlTypeDesc* target, const RtlTypeDesc* source);
// A definition's `|` chain (or a single Name(fields)): an enumeration or a union; its names are
// defined as 'R' constants or union tags (public like the type).
RtlTypeDesc* veskUnionType(const SyntNode* alternatives, BOOL isPublic);
// Reading type references: an indirect reference whose word is not itself a known descriptor
// (own data, a used module's data, a descriptor of the run-time library) is read through.
const RtlTypeDesc* veskFieldType(const RtlField* field);
const RtlTypeDesc* veskArrayElemType(const RtlTypeDesc* array);
const RtlTypeDesc* veskArrayIndexType(const RtlTypeDesc* array);
BOOL veskKnownDescriptor(const void* p);
// The byte offset of a named field among the first count fields (-1 when missing); the field's
// type becomes current.
LONG veskFieldOffset(const RtlFieldListHead* list, int count, const char* name);
// Fields inside a tuple type, counted depth first (0 for other types).
int veskNestedFieldCount(const RtlTypeDesc* type);
// The type of collected results: one variable of a tuple type gives that tuple (a list or
// relation over its fields for those kinds); otherwise a descriptor of the kind with one field
// per variable, named after it (a variable without a type yet: error 416 at its node, taken as I).
RtlTypeDesc* veskResultType(BYTE kind, int count, const char* const* names, const RtlTypeDesc* const* types,
                            const SyntNode* const* nodes);
// An array over the index range 0..length-1 (open when length is negative).
RtlTypeDesc* veskOpenArrayType(BYTE kind, LONG length, const RtlTypeDesc* elem);
// Forgets the forward references of the last run of definitions (VeskDecl does it first).
void veskTypesReset(void);
int veskForwardsPending(void);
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
int veskConstFields(const RtlFieldListHead* fields, const SyntNode* valueNode, void* dest);
// Constant terms of declarations (bounds, constants): the value of the expression as the kind,
// folded at compile time with the conversions of numeric constants; 0 (and the value 0 or the
// empty text) after an error.  The L and string forms return the pooled record and text.
int veskConstI(const SyntNode* node, LONG* out);
int veskConstL32(const SyntNode* node, LONG* out);
int veskConstR(const SyntNode* node, double* out);
const void* veskConstL(const SyntNode* node);
const char* veskConstString(const SyntNode* node);
// Two string constants joined into one (a text of the heap table).
const char* veskJoinStrings(const char* a, const char* b);
// The sign of a - b for two big-integer records {limb count, signed size, limbs pointer, limbs}.
int veskCompareBigRecords(const void* a, const void* b);

// ---- comparison of values and types (compare.cpp) ---------------------------------------------
// Compile-time equality of two stored values of a type: a and b are the addresses of the two
// value slots (the integer, the double, or the pointer to the value's record).
BOOL veskSameValue(const RtlTypeDesc* type, const void* a, const void* b);
// The same for consecutive fields laid out by a field list (a and b: the first field's storage).
BOOL veskSameFields(const RtlFieldListHead* fields, const void* a, const void* b);
// Structural equality of two descriptors, possibly of different modules (the interface check).
// typeSymbol: compare a recursive type by its structure, not by its flags alone (the top level of
// a 'p' symbol).  A kind that is no type is fatal 454.
BOOL veskSameType(const RtlTypeDesc* a, const RtlTypeDesc* b, BOOL typeSymbol);


// ---- routine translation (routine.cpp, stmt.cpp, local.cpp, expr.cpp, call.cpp, rel.cpp,
// arith.cpp, case.cpp, convert.cpp, builtin.cpp) ------------------------------------------------
// Run-time library ordinals by export name: RtlOrd_heql and so on (rtl_exports.h).

// Modes of a term besides the parameter modes 50 to 53: 54 an i/o variable not yet assigned,
// 55 the destination of an assignment to an i/o variable.
enum { VeskModeIoUnset = 54, VeskModeIoDest = 55 };

// A translated term: its tree, type and mode.  Logical (50): the tree is the address of the
// variable's cell, or an I linear term {cell, constant} (kind 47).  Value (51, 53): the tree
// computes the value.  Unbound output (52) and unassigned i/o (54): the address to store into.
typedef struct VeskTerm {
  VeskCtree* tree;
  const RtlTypeDesc* type;
  int mode;
} VeskTerm;

// One scope of the routine being translated (kept on the C stack of the construct that opened
// it).  Lists are newest first.
typedef struct VeskScope {
  struct VeskScope* outer;
  int depth;
  const SyntNode* node;  // the parse node that opened it (0 for a scope of no node)
  VeskCtree* before;     // statements before the current arm
  VeskCtree* saved;      // the enclosing statement list
  VeskCtree* init;       // run when the arm is entered (oldest last)
  VeskCtree* end;        // run at its end, newest first
  VeskCtree* wake;       // run after the end list
} VeskScope;

// The translation state of the routine being analysed (reset by veskRoutineBegin).
typedef struct VeskRoutineState {
  VeskScope* scope;         // the current scope
  VeskCtree* afterCall;     // statements to splice behind the call being built, newest first
  DWORD total;              // frame bytes in use: parameters, 8, then every local slot
  DWORD kind;               // 11 pred, 12 proc, 13 subr
  const SyntNode* head;     // the routine head or the query node
  VeskCtree* mark2;         // the heap mark of tail self-calls (0 until one needs it)
  const VeskSymbNode* self; // the routine's symbol
  int conditionDepth;       // depth of the scope of the condition being translated, or -1
  int collectorDepth;       // depth + 1 of the innermost collector body's scope, 0 outside one
  BOOL caseSubject;         // translating the subject of a case outside a condition: logical
                            // variables are read there (the subject is labelled)
  DWORD tableRelocs;        // relocation records the code generator takes for the tables built
  // The named files opened for the calls being built (innermost last): handle slot, the label
  // of the statements that close it on failure, and the failure label before it was opened.
  VeskCtree* openFiles[8];
  LONG openCloseLabel[8];
  LONG openFailLabel[8];
  int openFileCount;
  // Above 0 while the arguments of a call (or the fields of a membership) are matched: a value
  // that an unbound output takes from a logical variable is stored after the call.
  int matching;
} VeskRoutineState;
extern VeskRoutineState veskRoutine;

// routine.cpp
void veskRoutineBegin(DWORD kind, DWORD flags, VeskScope* outermost);
void veskRoutineEnd(VeskCtree* mark);
int veskHeapRecalc(VeskCtree* mark);
VeskCtree* veskListAppend(VeskCtree* list, VeskCtree* tail);
VeskCtree* veskListReverse(VeskCtree* list, VeskCtree* tail);
BOOL veskCarriesHeapOut(int mode, const RtlTypeDesc* type);

// stmt.cpp
void veskStatement(const SyntNode* node);
void veskScopeOpen(VeskScope* record, const SyntNode* node);
void veskArmOpen(VeskCtree* before);
VeskCtree* veskArmClose(int chained);
void veskScopeClose(VeskCtree* list);
void veskScopedStatement(const SyntNode* node);
void veskLabelStatement(int kind, LONG value);
LONG veskNewLabel(void);
VeskCtree* veskPush(VeskCtree* statement);            // onto the statement list
void veskPushAfterCall(VeskCtree* statement);
// Moves the statements collected since the list was set aside (`saved`) onto the after-call
// list in the order they were made, and puts the set-aside list back.
void veskAfterCallFrom(VeskCtree* saved);
// Pushes the after-call list (the statements the arguments of the call just pushed left) behind
// it in the order they were made, and puts back the list that was pending before (`saved`).
void veskSpliceAfterCall(VeskCtree* saved);
// Whether the routine runs deterministic code here (a proc or subr outside collector bodies).
static inline BOOL veskDeterministic(void) { return (sm.routineFlags & 0x01) != 0; }
static inline BOOL veskInCondition(void) { return (sm.routineFlags & 0x20) != 0; }

// local.cpp
VeskCtree* veskNewSlot(DWORD bytes);                  // a frame slot operand of the routine
DWORD veskSlotBytes(int mode, const RtlTypeDesc* type);
VeskTerm veskNewTemp(int mode, const RtlTypeDesc* type);
VeskTerm veskNewLogicalTemp(const RtlTypeDesc* type);
void veskDeclareParameter(SyntVarNode* occurrence, int mode, const RtlTypeDesc* type);
void veskDeclareLocal(SyntVarNode* occurrence, int mode, const RtlTypeDesc* type);
void veskImplicitDeclare(const RtlTypeDesc* type, int mode, SyntVarNode* occurrence);
// receives: the occurrence is where a value is stored (an unassigned i/o variable may stand
// there); anywhere else reading an unassigned i/o variable is error 426.
VeskTerm veskVariableUse(const SyntNode* node, BOOL receives = FALSE);
// The assignment-place rules for an occurrence that is assigned (mode 50, 52 or 54; an i/o value
// being assigned counts as 54): errors 424, 425, 469 and 458 inside collector bodies and
// conditions.
void veskAssignCheck(const SyntVarNode* occurrence, int mode);
void veskDeclarationStatement(const SyntNode* node);
void veskQueryResult(SyntVarNode* occurrence);
VeskCtree* veskLoadValue(VeskCtree* address, const RtlTypeDesc* type);
// The variable fields of an occurrence: mode in flagA, type at +24, address operand at +32.
static inline const RtlTypeDesc* veskVarType(const SyntVarNode* v) { return (const RtlTypeDesc*)(ULONG_PTR)v->zero1; }
static inline VeskCtree* veskVarAddress(const SyntVarNode* v) { return (VeskCtree*)(ULONG_PTR)v->zero2; }
BOOL veskIsPlainVariable(const SyntNode* node);
BOOL veskIsVariableForm(const SyntNode* node);

// expr.cpp
VeskTerm veskTerm(const SyntNode* node);
VeskTerm veskTermAs(const RtlTypeDesc* type, int mode, const VeskTerm* destination, const SyntNode* node);
VeskTerm veskTermValue(VeskTerm term, const RtlTypeDesc* type, const SyntNode* node);
VeskTerm veskTermLogical(VeskTerm term, const RtlTypeDesc* type, const SyntNode* node);
void veskTermStore(VeskTerm term, int mode, const VeskTerm* destination, const SyntNode* node);
VeskTerm veskNumericOperand(const SyntNode* node, BOOL unary);
VeskTerm veskNamedConstant(const VeskSymbNode* symbol);
static inline int veskMirror(int mode) { return mode == 51 ? 52 : mode == 52 ? 51 : mode; }
static inline int veskKind(const RtlTypeDesc* t) { return t ? (int)t->kind : (int)RtlKindI; }
// Pieces of the arithmetic and linear-term builders: an input term, the register need of a
// tree (its weight, at most 4 counted), and a binary node of a known weight.
static inline VeskTerm veskValueTerm(VeskCtree* tree, const RtlTypeDesc* type) {
  VeskTerm t = {tree, type, VeskModeIn};
  return t;
}
// Folds a 32-bit operation in 64 bits: 455 on a zero divisor, 436 with the range message when
// the result does not fit or the machine would trap (INT_MIN / -1, INT_MIN mod -1).
BOOL veskFold32(int op, LONG a, LONG b, LONG* out, const SyntNode* node, const char* range);
static inline VeskTerm veskNoTerm(void) { return veskValueTerm(nullptr, veskTypeI); }
static inline int veskWeight(const VeskCtree* t) { return t ? t->attr : 0; }
static inline int veskCap4(int w) { return w > 4 ? 4 : w; }
static inline VeskCtree* veskBinaryNode(int kind, VeskCtree* l, VeskCtree* r, int w) {
  VeskCtBinary* b = (VeskCtBinary*)veskNewCtree(kind, (int)sizeof(VeskCtBinary) - 4);
  b->h.link = (DWORD)(ULONG_PTR)l;
  b->right = r;
  b->h.attr = (WORD)w;
  return &b->h;
}

// call.cpp
void veskCall(const SyntNode* arguments, const VeskSymbNode* symbol, const VeskTerm* destination, const SyntNode* node);
void veskCallStatement(const SyntNode* node);
// A `::` argument of the type: the cell to pass.  A new variable is declared logical; an unbound
// output that occurs in none of the later arguments is passed as a new logical variable whose
// value an after-call statement stores into it; any other term is made logical (a new variable
// constrained equal to it when its tree is no cell).
VeskCtree* veskLogicalArgument(const RtlTypeDesc* type, const SyntNode* argument, const SyntNode* later);
VeskTerm veskLabel(VeskTerm logical, const SyntNode* node);
// A logical operand of a call: a variable's cell as it is, any other logical term (a linear sum)
// through a new variable constrained equal to it.
VeskCtree* veskLogicalOperand(VeskTerm logical, const SyntNode* node);
VeskTerm veskGenerate(VeskTerm unbound, const SyntNode* node);
VeskCtree* veskRtlCall(int ordinal, int n, VeskCtree* const* args);
VeskCtree* veskTypeOperand(const RtlTypeDesc* type);
const VeskSymbParam* veskRoutineParams(const VeskSymbNode* s, DWORD* convention, LONG* count);
// One argument matched to a parameter of the mode and type (later: the arguments after it);
// returns its byte count.
DWORD veskMatchArgument(int mode, const RtlTypeDesc* type, const SyntNode* argument, const SyntNode* later,
                        BOOL calleeDeterministic, VeskCtree** operand);
// The fields of a record matched to an element (membership): a comma list, one item a field, or
// a structure of the same fields; modeSpec is a mode for every field or VeskModeByKind.  Returns
// the field count (the operands) and the bytes of the values, or -1 after an error.
enum { VeskModeByKind = -1 };
int veskMatchFields(const RtlFieldListHead* fields, int modeSpec, const SyntNode* element, VeskCtree** operands,
                    LONG* bytes, const SyntNode* node);
// The fields of a record taken from a structure term (a value or a logical variable) of the same
// fields, each at its offset in the structure's own type and matched with its mode; the bytes of
// the values are added to *bytes.  Returns the field count, or -1 after an error (412 when the
// term is no structure of those fields).
int veskMatchStructure(const RtlFieldListHead* fields, int modeSpec, VeskTerm structure, VeskCtree** operands,
                       LONG* bytes, const SyntNode* element);
// An unbound output takes the value of a logical variable: the variable is labelled into it, after
// the call while a call's arguments are matched.
void veskOutputTakes(VeskTerm output, VeskTerm logical, const SyntNode* node);

// rel.cpp
void veskRelation(const SyntNode* node);
void veskAssign(const SyntNode* node);
void veskIoStore(const RtlTypeDesc* type, int destinationMode, VeskCtree* destination, VeskTerm source, const SyntNode* node);
void veskRelate(int relation, VeskTerm left, VeskTerm right, const SyntNode* node);
int veskMirrorRelation(int relation);

// arith.cpp
// An enumeration counted on with a number (a term's + or -) stays among the enumeration's values:
// a constant out of them is refused, a value out of them fails.
VeskTerm veskEnumerationCount(VeskTerm term, const SyntNode* node);
VeskTerm veskArith(int op, VeskTerm left, VeskTerm right, const SyntNode* node);
// Enumerations in arithmetic and comparisons: an enumeration with a number only in + and - (and
// comparisons), two enumerations only compared and only when they are the same one; else error
// 420 and FALSE.  op is an operator (62-66) or a relation's syntax kind (35-40).
BOOL veskEnumerationsAgree(int op, const RtlTypeDesc* left, const RtlTypeDesc* right, const SyntNode* node);
void veskConstraintI(int relation, VeskTerm left, VeskTerm right, const SyntNode* node);
void veskFixedOutcome(int relation, const SyntNode* node, int sign);
VeskCtree* veskCtConstI(LONG value);
VeskCtree* veskCtConstL32(LONG value);
VeskCtree* veskCtConstR(double value);
VeskCtree* veskCtConstLFromInt(LONG value);           // an L constant (pooled record operand)
VeskCtree* veskCtConstLFromReal(double value);        // the same of an R constant; 0 when none (linear.cpp)
VeskCtree* veskCtConstString(const char* text);
BOOL veskIsConstI(const VeskCtree* t, LONG* value);
VeskCtree* veskCompareNode(int relation, VeskTerm left, VeskTerm right, const SyntNode* node);

// tail.cpp: a proc's or subr's call of itself in tail position (candidate: before its arguments
// are matched) becomes assignments to the parameters and a restart.
BOOL veskTailCandidate(const VeskSymbNode* callee, const SyntNode* callNode);
void veskTailRestart(const SyntNode* arguments, VeskCtCall* call, LONG count);

// linear.cpp: L32 values, L constant folding, linear terms of logical L32, L and R variables
// (a node 47 at the top; never handed to the code generator) and their constraints.
VeskTerm veskArithL32(int op, VeskTerm left, VeskTerm right, const SyntNode* node);
// Folds an operation on two constants of kinds I, L32 or L into an L constant: TRUE when both
// were constants (out then holds the result, or no tree after an error).
BOOL veskFoldBig(int op, VeskTerm left, VeskTerm right, VeskTerm* out, const SyntNode* node);
// The sign of a - b for two constants of kinds I, L32 or L: 0 when either is no constant.
int veskCompareBigConstants(const VeskCtree* a, const VeskCtree* b, int* sign);
// An L constant as a signed 32-bit value: 0 when t is no L constant, 1 when it fits (out set),
// 2 when it does not.
int veskBigConstantToInt(const VeskCtree* t, LONG* out);
// An L constant as a double: 0 when t is not one, 1 when the double holds it exactly, 2 when not.
int veskBigConstantToDouble(const VeskCtree* t, double* out);
BOOL veskIsLinearTerm(VeskTerm t);
VeskTerm veskLinearLabel(VeskTerm linear, const SyntNode* node);
VeskTerm veskLinearArith(int op, VeskTerm left, VeskTerm right, int kind, const SyntNode* node);
VeskTerm veskLinearArithR(int op, VeskTerm left, VeskTerm right, const SyntNode* node);
void veskConstraintLinear(int relation, VeskTerm left, VeskTerm right, int kind, const SyntNode* node);
void veskConstraintR(int relation, VeskTerm left, VeskTerm right, const SyntNode* node);

// case.cpp
void veskCase(const SyntNode* node);
void veskChoiceOr(const SyntNode* node);
VeskCtree* veskArmList(const SyntNode* formula);
// The alternatives of a case label (`a | b | c`) in source order; at most `most`, more are
// error 405 at the first one over.
int veskCaseLabels(const SyntNode* label, const SyntNode** out, int most);
// A case table of n arms indexed by the selector's value.
VeskCtTable* veskDenseTable(VeskCtree* selector, int n);
// A case table of `rows` rows of keys of the kind (VeskCaseKey*) and their arms, for the caller
// to fill, with the else list.
VeskCtCase* veskSparseTable(int keyKind, VeskCtree* selector, VeskCtree* elseList, int rows);
// The mark of a case table's arm that no label has filled yet.
static VeskCtree* const veskUnfilledArm = (VeskCtree*)1;
// Ends a case table: an arm no label filled is empty (447 once when the case has no else), the
// table goes on the statement list.
void veskCaseTableEnd(VeskCtTable* t, BOOL hadElse, const SyntNode* node);

// convert.cpp
VeskTerm veskConvert(VeskTerm term, const RtlTypeDesc* target, DWORD ignore, const SyntNode* node);
// A logical variable that becomes a value of the target type (labelled into it): a target range of
// the variable's own kind narrows its domain first, so that only the target's values are
// enumerated.  Any other term is left as it is (it is converted once it is a value).
VeskTerm veskNarrowBeforeLabel(VeskTerm term, const RtlTypeDesc* target, const SyntNode* node);
// The run-time conversion of a value to the target type (cnvtype, as a test on the failure
// label); the term becomes the converted value.
VeskTerm veskConvertCall(VeskTerm value, const RtlTypeDesc* target);
// The element count of an array term (a value or a logical variable) as an I value tree.
VeskCtree* veskArrayCount(VeskTerm array);
VeskTerm veskWiden(VeskTerm term, int targetKind, const SyntNode* node);
VeskTerm veskNarrow(VeskTerm term, int targetKind, const SyntNode* node);

// collect.cpp: all, one, min, max.
void veskCollector(const SyntNode* node);
// An `all` collecting into a file the caller opened (handle: the slot of its handle), of the
// file's record type.
void veskCollectorIntoFile(const SyntNode* node, const RtlTypeDesc* fileType, VeskCtree* handle);

// member.cpp: `e in k`, and Name(args) of a relation or file constant (FALSE when the name is
// none).
void veskIn(const SyntNode* node, BOOL positive);
void veskMembership(const SyntNode* element, VeskTerm container, BOOL positive, const SyntNode* node);
BOOL veskRelationMember(const SyntNode* callNode, BOOL positive);

// compound.cpp: structures, lists, union values and array literals against a type, indexing,
// fields and casts.
// A comma list against a tuple, list or U type, a single term against a tuple type, or a bracket
// literal against an array type; into the destination, or a new value or logical variable.
VeskTerm veskCompoundAs(const RtlTypeDesc* type, int mode, const VeskTerm* destination, const SyntNode* node);
// A union value of a tag symbol (or R / S as tags of U); args 0 for a bare tag.  Into the
// destination when the tag belongs to the expected type, else built on its own.
VeskTerm veskUnionAs(const VeskSymbNode* tag, const RtlTypeDesc* expected, int mode, const VeskTerm* destination,
                     const SyntNode* args, const SyntNode* node);
VeskTerm veskIndexUse(const SyntNode* node);
VeskTerm veskIndexTerm(VeskTerm base, const SyntNode* baseNode, const SyntNode* indexNode, const SyntNode* node);
VeskTerm veskFieldUse(const SyntNode* node);
VeskTerm veskCast(const SyntNode* node);
// A test on the failure label that a list value is Nil (sense 0) or not (1).
void veskNilTest(VeskCtree* list, int sense, const SyntNode* node);
// Whether a tuple type's fields are those of a record (a list element, a collection's record):
// as many, each of a compatible type.
BOOL veskTupleOfFields(const RtlTypeDesc* t, const RtlFieldListHead* fields);
// A tuple type of a record's fields (their names and types), for a variable declared by it.
const RtlTypeDesc* veskTupleType(const RtlFieldListHead* fields, const SyntNode* node);
// The fields of a record from `record` + first matched with a comma list's items in the mode.
void veskMatchRecord(const RtlFieldListHead* fields, VeskCtree* record, LONG first, int mode, const SyntNode* items,
                     const SyntNode* node);
// case.cpp's forms over L, unions and lists (casecomp.cpp).
void veskCaseL(const SyntNode* node, VeskTerm subject, const SyntNode* arms);
void veskCaseUnion(const SyntNode* node, VeskTerm subject, const SyntNode* arms);
void veskCaseList(const SyntNode* node, VeskTerm subject, const SyntNode* arms);
// Structural equality of two parse trees (variables by name and scope).
BOOL veskSameSynt(const SyntNode* a, const SyntNode* b);

// builtin.cpp
void veskBuiltinStatement(const VeskSymbNode* symbol, const SyntNode* arguments, const SyntNode* node);
VeskTerm veskBuiltinFunction(const VeskSymbNode* symbol, const RtlTypeDesc* type, const SyntNode* arguments,
                             const SyntNode* node);
// A file argument for a file parameter of the type: the address of its handle (a :. file
// variable, or a named file opened for the call); 0 after an error.  While a named file is open
// the failure label is one that closes it first.
VeskCtree* veskFileArgument(const RtlTypeDesc* type, const SyntNode* node);
// After a call (and its copies): closes the named files opened since `firstOpen` was the count,
// on success and on every failure path, and restores the failure label.
void veskCloseFiles(int firstOpen);

#ifdef __cplusplus
}
#endif
