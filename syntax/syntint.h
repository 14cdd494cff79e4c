// Internal interface of the syntax library, shared by its source files (and by its unit tests,
// which link the library's objects directly).
//
// Non-local exits: the parse driver arms a top-level jump buffer around every parse and the
// body checker a recovery buffer around every body.  No function between a buffer and its
// longjmp owns an object with a destructor: the parser is plain procedural code.
#pragma once
#include <syntax.h>

#include <orbin.h>
#include <setjmp.h>

// The reader's end-of-document character (any byte, NUL included, is a character).
#define SYNT_CHAR_EOD (-1)

// Codes that leave the top-level jump buffer besides the diagnostic codes.
#define SYNT_LEAVE_ABORT 201

// Diagnostic codes with the fatal bit, printed through syntError.
#define SYNT_F301 0x8000012DUL
#define SYNT_F304 0x80000130UL
#define SYNT_F306 0x80000132UL
#define SYNT_F309 0x80000135UL
#define SYNT_F322 0x80000142UL
#define SYNT_F345 0x80000159UL

// Length limits.
#define SYNT_LINE_CAPACITY 513
#define SYNT_TOKEN_CAPACITY 16385
#define SYNT_TOKEN_MAX 16383  // characters kept of an identifier or a digit run
#define SYNT_STRING_MAX 512


// ---- lexer (lexer.cpp) ------------------------------------------------------------------------
int syntReadChar(void);
void syntNextToken(void);
void syntSetPosition(int line, int column);
void syntSkipToLineEnd(void);
int syntLookupKeyword(const char* text);
// Prepares the reader for a new parse (no pending token state, diagnostics on).
void syntLexReset(void);
// Frees a big-integer value that no node took.
void syntLexRelease(void);
// Takes the big integer of the current token 83 (the caller frees it).
BasBignum syntTakeBig(void);

// ---- frame (frame.cpp) ------------------------------------------------------------------------
void* syntArenaAlloc(DWORD bytes);
SyntNode* syntNewNode(int kind, DWORD bytes);
SyntNode* syntNewText(int kind);
void syntError(DWORD code, const char* text);
void syntWarning(DWORD code, const char* text);
// A fatal diagnostic with its reason (code -1: the parse restarts silently).
void syntFatal(DWORD code, const char* text);
// One level deeper / back out; syntParse starts every parse at level 0.
extern int syntNestDepth;
void syntNestIn(void);
inline void syntNestOut(void) { syntNestDepth--; }
// Conditions, negations and collectors hold formulas: each opens one level of nesting.
inline bool syntOpensNesting(int kind) {
  switch (kind) {
    case SYNT_NOT:
    case SYNT_IF:
    case SYNT_CASE:
    case SYNT_ALL:
    case SYNT_ONE:
    case SYNT_MIN:
    case SYNT_MAX:
      return true;
    default:
      return false;
  }
}
// The parse driver: 1 when routine ran to its end without printing an error, else 0.
int syntParse(int line, int column, SyntNode* (*routine)(int*), int* argument);
// Leaves the current parse through the top-level jump buffer.
[[noreturn]] void syntLeave(int code);
// Sets the position fields of sy (diagnostics are reported there).
inline void syntSetPos(LONG line, LONG column) {
  sy.line = line;
  sy.column = column;
}
// Puts child into field i of node and makes node its parent (child may be 0).
inline void syntAttach(SyntNode* node, int i, SyntNode* child) {
  SyntNodeSetField(node, i, child);
  if (child) child->parent = node;
}
// Bytes of every arena chunk after the first request; tests make it small to force growth.
extern DWORD syntArenaChunkSize;
// Number of arena chunks in use by the current or last parse.
int syntArenaChunksUsed(void);

// ---- declarations and queries (decl.cpp) ----------------------------------------------------
SyntNode* syntParseDeclarations(void);
SyntNode* syntParseRoutineHead(void);
SyntNode* syntParseDefinition(int local);
SyntNode* syntParseType(void);
SyntNode* syntParseBaseType(void);
SyntNode* syntParseAlternatives(void);
void syntParseExternal(SyntNode* head);
void syntParseUse(void);
SyntNode* syntParseQuery(void);

// ---- routine bodies and scopes (body.cpp) ------------------------------------------------------
extern SyntNameEntry syntNameTable[SYNT_MAX_NAMES];
SyntNode* syntParseRoutine(int* external);
SyntNode* syntParseFormula(void);
SyntNode* syntParseExprList(void);
SyntNode* syntParseExpr(void);
int syntNameFind(const char* text);
int syntNameAdd(const char* text);
SyntNode* syntNewOccurrence(int index);
SyntNode* syntVariable(void);
int syntDeclareVariables(int from);
void syntCloseScope(int from);
// The use of the n variables of a collector or query from name entry `from` on by the collector
// node itself, after its body: the scoping pass makes each one variable of the collector's level,
// whichever arms of the body assign it.
void syntCollectedUse(SyntNode* collector, int from, int n);
// Position of the variable that added name entry i (for diagnostics on declaration lists).
void syntNamePosition(int index, LONG* line, LONG* column);

// ---- declaration-pass body checker (check.cpp) -----------------------------------------------
void syntCheckBody(void);

inline bool syntIsRelation(LONG t) {
  return (t >= SYNT_LT && t <= SYNT_ASSIGN) || t == SYNT_IN;
}
inline bool syntIsMode(LONG t) { return t >= SYNT_MODE_LOGICAL && t <= SYNT_MODE_IO; }
