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
//
// SYNT_KINDS is the one list of the codes; the enum below, the lexer's keyword table and the
// short node names of listings are all made from it.
//
// SYNT_KIND(code, name, keyword, label):
//   name     the enumerator is SYNT_<name>;
//   keyword  the keyword's spelling for the lexer's keyword table, or 0 when the code is no
//            keyword (codes 121 to 128 are keywords the lexer delivers as names, SYNT_NAME);
//   label    the node's short name in parse-tree listings, or 0 when the code is never a node.
// Code 9 is unused (`mod` is 66, among the operators).  Codes 250 and 251 are reserved: they were
// set aside as kinds for the scoping pass's transient marks, and are never a token or a node
// (the pass keeps its marks, SYNT_MARK_*, in a header pad byte instead).
#define SYNT_KINDS(SYNT_KIND) \
  SYNT_KIND(0, CASE, "case", "case")              /* node: case statement {subject, arms} */ \
  SYNT_KIND(1, FILE, "file", "file")              /* node: file type {inner} */ \
  SYNT_KIND(2, END, "end", 0) \
  SYNT_KIND(3, FALSE, "false", "false")           /* node: false */ \
  SYNT_KIND(4, ALL, "all", "all")                 /* node: collector */ \
  SYNT_KIND(5, IN, "in", "in")                    /* node: relation `in` {left, right} */ \
  SYNT_KIND(6, LOCAL, "local", 0) \
  SYNT_KIND(7, IF, "if", "if")                    /* node: one arm of `if` or `case` {guard, rest, first arm} */ \
  SYNT_KIND(8, IFF, "iff", 0) \
  SYNT_KIND(10, OF, "of", 0) \
  SYNT_KIND(11, PRED, "pred", "pred")             /* node: routine head */ \
  SYNT_KIND(12, PROC, "proc", "proc")             /* node: routine head */ \
  SYNT_KIND(13, SUBR, "subr", "subr")             /* node: routine head, or the root of a plain query (a collector) */ \
  SYNT_KIND(14, REL, "rel", "rel")                /* node: rel type {inner} */ \
  SYNT_KIND(15, LIST, "list", "listof")           /* node: list type {inner} */ \
  SYNT_KIND(16, EXTERNAL, "external", "external") /* node: where an external routine lives {DLL name, routine name} */ \
  SYNT_KIND(17, THEN, "then", 0) \
  SYNT_KIND(18, ELSE, "else", "else")             /* node: the `else` label of a `case` arm */ \
  SYNT_KIND(19, ELSIF, "elsif", 0) \
  SYNT_KIND(20, TRUE, "true", "true")             /* node: true, also the end of a list */ \
  SYNT_KIND(21, ONE, "one", "one")                /* node: collector */ \
  SYNT_KIND(22, MIN, "min", "min")                /* node: collector */ \
  SYNT_KIND(23, USE, "use", 0) \
  SYNT_KIND(24, MAX, "max", "max")                /* node: collector */ \
  SYNT_KIND(25, CDECL, "_cdecl", 0) \
  SYNT_KIND(26, STDCALL, "_stdcall", 0) \
  SYNT_KIND(30, NOT, 0, "~")                      /* `~`; node: negation {operand, alternative, chain top} */ \
  SYNT_KIND(31, OR, 0, "|")                       /* `|`; node: disjunction {left, right, chain top} */ \
  SYNT_KIND(32, AND, 0, "&")                      /* `&`; node: conjunction {left, right} */ \
  SYNT_KIND(35, LT, 0, "<")                       /* `<`; relation nodes 35 to 41: {left, right} */ \
  SYNT_KIND(36, GT, 0, ">")                       /* `>` */ \
  SYNT_KIND(37, LE, 0, "<=")                      /* `<=` */ \
  SYNT_KIND(38, GE, 0, ">=")                      /* `>=` */ \
  SYNT_KIND(39, NE, 0, "<>")                      /* `<>` */ \
  SYNT_KIND(40, EQ, 0, "=")                       /* `=` */ \
  SYNT_KIND(41, ASSIGN, 0, ":=")                  /* `:=` */ \
  SYNT_KIND(50, MODE_LOGICAL, 0, "::")            /* `::`; node: parameter or mode relation {variable or left, type} */ \
  SYNT_KIND(51, MODE_IN, 0, ":<")                 /* `:<` */ \
  SYNT_KIND(52, MODE_OUT, 0, ":>")                /* `:>` */ \
  SYNT_KIND(53, MODE_IO, 0, ":.")                 /* `:.` */ \
  SYNT_KIND(54, COLON, 0, ":")                    /* `:`; node: type annotation {term, type} */ \
  SYNT_KIND(60, APPLY, 0, "apply")                /* node: application Name(...) {name, arguments} */ \
  SYNT_KIND(61, COMMA, 0, ",")                    /* `,`; node: comma cell {head, tail} */ \
  SYNT_KIND(62, PLUS, 0, "+")                     /* `+`; node {left, right} */ \
  SYNT_KIND(63, MINUS, 0, "-")                    /* `-`; node {left, right} */ \
  SYNT_KIND(64, SLASH, 0, "/")                    /* `/`; node {left, right} */ \
  SYNT_KIND(65, STAR, 0, "*")                     /* `*`; node {left, right} */ \
  SYNT_KIND(66, MOD, "mod", "mod")                /* node {left, right} */ \
  SYNT_KIND(69, NEGATE, 0, "neg")                 /* node: arithmetic negation {operand} */ \
  SYNT_KIND(80, ANON, 0, "_")                     /* `_` alone */ \
  SYNT_KIND(81, NAME, 0, "Name")                  /* name; node: text */ \
  SYNT_KIND(82, INTEGER, 0, "int")                /* integer or character constant; node: 32-bit value */ \
  SYNT_KIND(83, BIGINT, 0, "big")                 /* big integer; node: limbs */ \
  SYNT_KIND(84, STRING, 0, "string")              /* string; node: text */ \
  SYNT_KIND(85, REAL, 0, "real")                  /* real; node: double */ \
  SYNT_KIND(86, LISTVAL, 0, "list")               /* node: list [...] {first cell} */ \
  SYNT_KIND(87, VARIABLE, 0, "var")               /* variable; node: occurrence */ \
  SYNT_KIND(88, INDEX, 0, "index")                /* node: index {base, index}, or field declaration {name, type} */ \
  SYNT_KIND(90, DOT, 0, "dot")                    /* `.`; node: field access {base, field name} */ \
  SYNT_KIND(91, DOTDOT, 0, "range")               /* `..`; node: range type {base name, lower, upper} */ \
  SYNT_KIND(92, ARROW, 0, "->")                   /* `->`; node {left, right} */ \
  SYNT_KIND(93, ARROW2, 0, "->>")                 /* `->>`; node {left, right} */ \
  SYNT_KIND(94, KEYS, 0, "keys")                  /* node: an indexed type Name[keys] {base name, keys} */ \
  SYNT_KIND(100, LBRACKET, 0, 0)                  /* `[` */ \
  SYNT_KIND(101, RBRACKET, 0, 0)                  /* `]` */ \
  SYNT_KIND(102, LPAREN, 0, 0)                    /* `(` */ \
  SYNT_KIND(103, RPAREN, 0, 0)                    /* `)` */ \
  SYNT_KIND(104, SEMICOLON, 0, 0)                 /* `;` */ \
  SYNT_KIND(105, IMPLIES, 0, 0)                   /* `=>` */ \
  SYNT_KIND(111, EOD, 0, 0)                       /* end of the document */ \
  SYNT_KIND(112, TYPEDEF, 0, "type")              /* node: type definition Name = ... {next, name, local, type} */ \
  SYNT_KIND(113, CONSTDEF, 0, "const")            /* node: typed constant Name :< T = v {next, name, local, type, value} */ \
  SYNT_KIND(115, NOARGS, 0, "()")                 /* node: empty argument list () */ \
  SYNT_KIND(116, ADDRESSOF, "_addressof", "_addressof") /* node {name} */ \
  SYNT_KIND(117, PREDCONST, "_pred", "_pred") \
  SYNT_KIND(118, FILECONST, "_file", "_file") \
  SYNT_KIND(119, LINECONST, "_line", "_line") \
  SYNT_KIND(121, ALLDIFFERENT, "_AllDifferent", 0) /* built-in routine names 121 to 128 */ \
  SYNT_KIND(122, ALLASCENDING, "_AllAscending", 0) \
  SYNT_KIND(123, ALLDESCENDING, "_AllDescending", 0) \
  SYNT_KIND(124, ASCENDING, "_Ascending", 0) \
  SYNT_KIND(125, DESCENDING, "_Descending", 0) \
  SYNT_KIND(126, ISEVEN, "_IsEven", 0) \
  SYNT_KIND(127, ISODD, "_IsOdd", 0) \
  SYNT_KIND(128, SQRT, "_Sqrt", 0)

enum SyntKind {
#define SYNT_KIND_ENUM(code, name, keyword, label) SYNT_##name = code,
  SYNT_KINDS(SYNT_KIND_ENUM)
#undef SYNT_KIND_ENUM
};

// Marks of the scoping pass: while it works on one variable, every ancestor of an occurrence
// carries one of these in its header's first pad byte; the pass clears them again, so a finished
// tree has only zero pad bytes.
#define SYNT_MARK_PLAIN  1  // an ancestor that is no branching node
#define SYNT_MARK_BRANCH 2  // an ancestor of kind 7, 30 or 31 (if arm, negation, disjunction)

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
#define SYNT_VAR_COLLECTED  0x10  // the scoping pass's own use of a collected variable (no tree node)

// Most parameters of one routine.
#define SYNT_MAX_PARAMS 39
// Entries of the variable name table.
#define SYNT_MAX_NAMES 512

// The parsers recurse once per level of nesting (parentheses, arguments, lists, types within
// types, negations, if and case arms, collectors), and so do the analyser and the code generator
// after them.  SYNT_NESTING_DEPTH is the deepest nesting the parsers take: deeper input is the
// fatal error 345 "nesting too deep" at the token that opens the level too many.  Long chains
// (sums, products, comma lists, conjunctions, disjunctions, elsif arms) are no nesting: the
// parsers build them in loops, and the analyser and the code generator walk sums, products and
// conjunctions in loops too, so that these take no stack whatever their length.
#define SYNT_NESTING_DEPTH 256
// Stack reservation, in bytes, for a thread that runs the compiler (the build threads): a
// parenthesised formula takes about 470 bytes per level in the parser and the analyser and the
// code generator take about as much again, so the deepest nesting needs well under a quarter of
// it.  Pass it to CreateThread with STACK_SIZE_PARAM_IS_A_RESERVATION.
#define SYNT_THREAD_STACK_SIZE 0x100000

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
