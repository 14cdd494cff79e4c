// syntax: the lexer and parser library.  Scans the lines of an editor document into tokens and
// parses a module's declarations, one routine body at a time, or a query into parse trees held in
// the library's arena, with diagnostics by line and column and error recovery.
//
// The library keeps its state in the exported record `sy`, which the build driver fills before
// each call and the semantic analyser and the IDE read.  The record, the parse-tree nodes and the
// `use` list have fixed 32-bit layouts (see the static_asserts below): other libraries read them
// directly.
//
// Exports use plain names and the caller-cleans convention.  One parse runs at a time.
#ifndef SYNTAX_H
#define SYNTAX_H
#include <windows.h>
#include <stddef.h>
#include <string.h>

#include <durel.h>
#include <editor.h>

#if defined(_WIN32)
#if defined(SYNTAX_BUILD)
#define SYNT_API __declspec(dllexport)
#else
#define SYNT_API __declspec(dllimport)
#endif
#else
#define SYNT_API __attribute__((visibility("default")))
#endif

// ---- SyntKind: the one code set of tokens and parse-tree nodes ------------------------------
// An unsigned 8-bit code.  Where a token and a node share a code the node is built from that
// token (or, for the few node-only meanings, described beside the code).
enum SyntKind {
  SYNT_CASE = 0,        // `case`; node: case statement {subject, arms}
  SYNT_FILE = 1,        // `file`; node: file type {inner}
  SYNT_END = 2,         // `end`
  SYNT_FALSE = 3,       // `false`; node: false
  SYNT_ALL = 4,         // `all`; node: collector
  SYNT_IN = 5,          // `in`; node: relation `in` {left, right}
  SYNT_LOCAL = 6,       // `local`
  SYNT_IF = 7,          // `if`; node: one arm of `if` or `case` {guard, rest, first arm}
  SYNT_IFF = 8,         // `iff`
  SYNT_OF = 10,         // `of`
  SYNT_PRED = 11,       // `pred`; node: routine head
  SYNT_PROC = 12,       // `proc`; node: routine head
  SYNT_SUBR = 13,       // `subr`; node: routine head, or the root of a plain query (a collector)
  SYNT_REL = 14,        // `rel`; node: rel type {inner}
  SYNT_LIST = 15,       // `list`; node: list type {inner}
  SYNT_EXTERNAL = 16,   // `external`; node: where an external routine lives {DLL name, routine name}
  SYNT_THEN = 17,       // `then`
  SYNT_ELSE = 18,       // `else`; node: the `else` label of a `case` arm
  SYNT_ELSIF = 19,      // `elsif`
  SYNT_TRUE = 20,       // `true`; node: true, also the end of a list
  SYNT_ONE = 21,        // `one`; node: collector
  SYNT_MIN = 22,        // `min`; node: collector
  SYNT_USE = 23,        // `use`
  SYNT_MAX = 24,        // `max`; node: collector
  SYNT_CDECL = 25,      // `_cdecl`
  SYNT_STDCALL = 26,    // `_stdcall`
  SYNT_NOT = 30,        // `~`; node: negation {operand, alternative, chain top}
  SYNT_OR = 31,         // `|`; node: disjunction {left, right, chain top}
  SYNT_AND = 32,        // `&`; node: conjunction {left, right}
  SYNT_LT = 35,         // `<`
  SYNT_GT = 36,         // `>`
  SYNT_LE = 37,         // `<=`
  SYNT_GE = 38,         // `>=`
  SYNT_NE = 39,         // `<>`
  SYNT_EQ = 40,         // `=`
  SYNT_ASSIGN = 41,     // `:=`
  SYNT_MODE_LOGICAL = 50,  // `::`; node: parameter or mode relation {variable or left, type}
  SYNT_MODE_IN = 51,       // `:<`
  SYNT_MODE_OUT = 52,      // `:>`
  SYNT_MODE_IO = 53,       // `:.`
  SYNT_COLON = 54,      // `:`; node: type annotation {term, type}
  SYNT_APPLY = 60,      // node: application Name(...) {name, arguments}
  SYNT_COMMA = 61,      // `,`; node: comma cell {head, tail}
  SYNT_PLUS = 62,       // `+`; node {left, right}
  SYNT_MINUS = 63,      // `-`; node {left, right}
  SYNT_SLASH = 64,      // `/`; node {left, right}
  SYNT_STAR = 65,       // `*`; node {left, right}
  SYNT_MOD = 66,        // `mod`; node {left, right}
  SYNT_NEGATE = 69,     // node: arithmetic negation {operand}
  SYNT_ANON = 80,       // `_` alone
  SYNT_NAME = 81,       // name; node: text
  SYNT_INTEGER = 82,    // integer or character constant; node: 32-bit value
  SYNT_BIGINT = 83,     // big integer; node: limbs
  SYNT_STRING = 84,     // string; node: text
  SYNT_REAL = 85,       // real; node: double
  SYNT_LISTVAL = 86,    // node: list [...] {first cell}
  SYNT_VARIABLE = 87,   // variable; node: occurrence
  SYNT_INDEX = 88,      // node: index {base, index}, or field declaration {name, type}
  SYNT_DOT = 90,        // `.`; node: field access {base, field name}
  SYNT_DOTDOT = 91,     // `..`; node: range type {base name, lower, upper}
  SYNT_ARROW = 92,      // `->`; node {left, right}
  SYNT_ARROW2 = 93,     // `->>`; node {left, right}
  SYNT_KEYS = 94,       // node: an indexed type Name[keys] {base name, keys}
  SYNT_LBRACKET = 100,  // `[`
  SYNT_RBRACKET = 101,  // `]`
  SYNT_LPAREN = 102,    // `(`
  SYNT_RPAREN = 103,    // `)`
  SYNT_SEMICOLON = 104, // `;`
  SYNT_IMPLIES = 105,   // `=>`
  SYNT_EOD = 111,       // end of the document
  SYNT_NOARGS = 115,    // node: empty argument list ()
  SYNT_ADDRESSOF = 116, // `_addressof`; node {name}
  SYNT_PREDCONST = 117, // `_pred`
  SYNT_FILECONST = 118, // `_file`
  SYNT_LINECONST = 119, // `_line`
  // Built-in routine names: the lexer delivers them as SYNT_NAME tokens.
  SYNT_ALLDIFFERENT = 121,
  SYNT_ALLASCENDING = 122,
  SYNT_ALLDESCENDING = 123,
  SYNT_ASCENDING = 124,
  SYNT_DESCENDING = 125,
  SYNT_ISEVEN = 126,
  SYNT_ISODD = 127,
  SYNT_SQRT = 128,
  // Codes reserved for the scoping pass's transient marks; never in a tree (the pass keeps its
  // marks in the header's first pad byte and clears them).
  SYNT_MARK_PLAIN = 250,
  SYNT_MARK_BRANCH = 251,
};

// ---- diagnostic codes of the parser ---------------------------------------------------------
#define SYNT_FATAL_BIT 0x80000000UL

// Flags of a routine head.
#define SYNT_HEAD_LOCAL    0x1
#define SYNT_HEAD_EXTERNAL 0x2
#define SYNT_HEAD_CDECL    0x4
#define SYNT_HEAD_STDCALL  0x8

// Flag byte B of a variable occurrence.
#define SYNT_VAR_TESTED     0x01  // the occurrence that must assign the variable
#define SYNT_VAR_UNASSIGNED 0x08  // the variable may stay unassigned on some path

// Most parameters of one routine.
#define SYNT_MAX_PARAMS 39
// Entries of the variable name table.
#define SYNT_MAX_NAMES 512

#pragma pack(push, 4)

// ---- parse-tree nodes -----------------------------------------------------------------------
// Every node starts with this header; kind-specific 32-bit fields follow (pointers or integers).
// A node is allocated with exactly the bytes its kind needs, zero-filled.  Nodes start on 8-byte
// boundaries in the arena, so the fields (and the double of a real) are naturally aligned; the
// accessors below copy through memcpy all the same, for readers that cannot rely on it.
typedef struct SyntNode {
  BYTE kind;  // SyntKind
  BYTE pad[3];
  LONG column;  // 0-based byte index into the line
  LONG line;    // 0-based
  struct SyntNode* parent;  // 0 at a root
} SyntNode;

// Routine head (kinds 11, 12, 13).
typedef struct SyntRoutineNode {
  SyntNode h;
  SyntNode* next;   // next definition of the module
  SyntNode* name;   // 81 node
  DWORD zero;
  DWORD flags;      // SYNT_HEAD_*
  SyntNode* body;   // formula; the DLL and routine names of an `external` in the declaration pass
  LONG paramCount;
  SyntNode* params[1];  // paramCount mode nodes (50 to 53)
} SyntRoutineNode;

// Type definition (112) and typed constant (113).
#define SYNT_TYPEDEF 112
#define SYNT_CONSTDEF 113
typedef struct SyntDefNode {
  SyntNode h;
  SyntNode* next;
  SyntNode* name;  // 81 node
  DWORD localFlag;
  SyntNode* type;
  SyntNode* value;  // typed constant only
} SyntDefNode;

// Collectors (4, 21, 22, 24) and the query root (4, 21 or 13).
typedef struct SyntCollectorNode {
  SyntNode h;
  DWORD zero1;
  SyntNode* destination;
  DWORD zero2;
  DWORD flags;  // 1
  SyntNode* body;
  LONG count;
  SyntNode* vars[1];  // count variable occurrences: the first occurrence of each variable
} SyntCollectorNode;

// Variable occurrence (87).
typedef struct SyntVarNode {
  SyntNode h;
  struct SyntVarNode* prev;  // previous occurrence while parsing; after the scoping pass the
                             // next occurrence of the same group, in source order
  BYTE flagA;                // left to the analyser
  BYTE flagB;                // SYNT_VAR_*
  BYTE pad[2];
  DWORD zero1;
  LPSTR name;                // the name table's copy
  DWORD zero2;
  SyntNode* scope;           // the node that delimits the variable's scope, or 0
} SyntVarNode;

// Text (81 name, 84 string).
typedef struct SyntTextNode {
  SyntNode h;
  CHAR text[4];  // NUL-terminated
} SyntTextNode;

// Integer (82).
typedef struct SyntIntNode {
  SyntNode h;
  LONG value;
} SyntIntNode;

// Real (85).
typedef struct SyntRealNode {
  SyntNode h;
  double value;
} SyntRealNode;

// Big integer (83).
typedef struct SyntBigNode {
  SyntNode h;
  LONG limbCount;   // absolute
  LONG signedSize;  // negative for a negative value
  DWORD* limbs;     // the limbs that follow
  DWORD limb[1];    // least significant first
} SyntBigNode;

// ---- the use list ---------------------------------------------------------------------------
typedef struct SyntUse {
  struct SyntUse* next;
  LPSTR name;   // the module file name as written
  LONG line;    // of the string in the source
  LONG column;
} SyntUse;

// ---- the variable name table ----------------------------------------------------------------
typedef struct SyntNameEntry {
  LPSTR name;            // NUL-terminated copy in the arena
  SyntVarNode* occurrences;  // newest first, linked through prev
} SyntNameEntry;

// The token value.
typedef union SyntValue {
  LONG integer;     // 82
  BasBignum big;    // 83: owned by the token until a node takes its limbs
  double real;      // 85
  BYTE bytes[8];
} SyntValue;

// ---- the exported record ----------------------------------------------------------------------
typedef struct SyntShared {
  EdiDoc* document;      // the source (set by the IDE); its parameter word names the user's document
  SyntNode* result;      // root of the last parse, or 0
  LONG nameCount;        // entries in use in the name table
  LONG line;             // current token's line (0-based); input of SyntPred
  LONG column;           // current token's byte column (0-based); input of SyntPred
  LONG token;            // current token's SyntKind
  SyntValue value;       // current token's value
  LONG lookAhead;        // the character after the current token (0..255), -1 at the end
  LPSTR lineBuffer;      // copy of the current line
  LONG lineCapacity;     // 513
  LONG lineLength;
  LPSTR tokenBuffer;     // the token's text
  LONG tokenCapacity;    // 16385
  LONG tokenLength;
  SyntNameEntry* names;  // the variable name table
  SyntUse* useList;      // built by SyntDecl, newest first
  DWORD syntflags;       // the file's syntax options (set by the IDE, not read here)
  LONG errorCount;       // shared with the analyser
  LONG errorLimit;
  LONG warningCount;
  volatile LONG abortWord;  // 1: the user asked to abort
} SyntShared;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SyntNode) == 16 && offsetof(SyntNode, column) == 4 && offsetof(SyntNode, line) == 8 &&
                  offsetof(SyntNode, parent) == 12,
              "node header");
static_assert(offsetof(SyntRoutineNode, next) == 16 && offsetof(SyntRoutineNode, name) == 20 &&
                  offsetof(SyntRoutineNode, flags) == 28 && offsetof(SyntRoutineNode, body) == 32 &&
                  offsetof(SyntRoutineNode, paramCount) == 36 && offsetof(SyntRoutineNode, params) == 40,
              "routine head");
static_assert(offsetof(SyntDefNode, localFlag) == 24 && offsetof(SyntDefNode, type) == 28 &&
                  offsetof(SyntDefNode, value) == 32,
              "type and constant definitions");
static_assert(offsetof(SyntCollectorNode, destination) == 20 && offsetof(SyntCollectorNode, flags) == 28 &&
                  offsetof(SyntCollectorNode, body) == 32 && offsetof(SyntCollectorNode, count) == 36 &&
                  offsetof(SyntCollectorNode, vars) == 40,
              "collector");
static_assert(offsetof(SyntVarNode, prev) == 16 && offsetof(SyntVarNode, flagA) == 20 &&
                  offsetof(SyntVarNode, flagB) == 21 && offsetof(SyntVarNode, name) == 28 &&
                  offsetof(SyntVarNode, scope) == 36 && sizeof(SyntVarNode) == 40,
              "variable occurrence: 24 bytes of fields");
static_assert(offsetof(SyntTextNode, text) == 16 && offsetof(SyntIntNode, value) == 16 &&
                  offsetof(SyntRealNode, value) == 16 && sizeof(SyntRealNode) == 24,
              "literal nodes");
static_assert(offsetof(SyntBigNode, limbCount) == 16 && offsetof(SyntBigNode, signedSize) == 20 &&
                  offsetof(SyntBigNode, limbs) == 24 && offsetof(SyntBigNode, limb) == 28,
              "big integer node");
static_assert(sizeof(SyntUse) == 16 && sizeof(SyntNameEntry) == 8, "use list and name table");
static_assert(offsetof(SyntShared, token) == 20 && offsetof(SyntShared, value) == 24 &&
                  offsetof(SyntShared, lookAhead) == 32 && offsetof(SyntShared, lineBuffer) == 36 &&
                  offsetof(SyntShared, tokenBuffer) == 48 && offsetof(SyntShared, names) == 60 &&
                  offsetof(SyntShared, useList) == 64 && offsetof(SyntShared, syntflags) == 68 &&
                  offsetof(SyntShared, errorCount) == 72 && offsetof(SyntShared, errorLimit) == 76 &&
                  offsetof(SyntShared, warningCount) == 80 && offsetof(SyntShared, abortWord) == 84 &&
                  sizeof(SyntShared) == 88,
              "the exported record sy");
#endif

// ---- field accessors ------------------------------------------------------------------------
// Field i (0-based) of the kind-specific part of a node, read or written without assuming any
// alignment of the node.
static inline SyntNode* SyntNodeField(const SyntNode* node, int i) {
  SyntNode* p;
  memcpy(&p, (const BYTE*)node + sizeof(SyntNode) + 4 * i, sizeof p);
  return p;
}
static inline LONG SyntNodeWord(const SyntNode* node, int i) {
  LONG v;
  memcpy(&v, (const BYTE*)node + sizeof(SyntNode) + 4 * i, sizeof v);
  return v;
}
static inline void SyntNodeSetField(SyntNode* node, int i, SyntNode* value) {
  memcpy((BYTE*)node + sizeof(SyntNode) + 4 * i, &value, sizeof value);
}
static inline double SyntNodeReal(const SyntNode* node) {
  double v;
  memcpy(&v, (const BYTE*)node + sizeof(SyntNode), sizeof v);
  return v;
}
static inline const char* SyntNodeText(const SyntNode* node) {
  return (const char*)node + sizeof(SyntNode);
}

#ifdef __cplusplus
extern "C" {
#endif

extern SYNT_API SyntShared sy;

// Parses the module's declarations from line 0, column 0: the declaration list goes to
// sy.result, the use list to sy.useList.  1 when no error was printed during this call, else 0.
SYNT_API int __cdecl SyntDecl(void);
// Parses the routine whose head starts at sy.line, sy.column; the head goes to sy.result.
// *external is set to 1 for an external routine (no body), else 0.  1 or 0 as SyntDecl.
SYNT_API int __cdecl SyntPred(int* external);
// Parses the query text from line 0, column 0; the query node goes to sy.result.
SYNT_API int __cdecl SyntQuery(void);
// Frees the arena (nodes of the last parse are gone afterwards).
SYNT_API void __cdecl SyntTerminate(void);
SYNT_API int __cdecl SyntaxGetBuildNumber(void);

#ifdef __cplusplus
}
#endif

#endif  // SYNTAX_H
