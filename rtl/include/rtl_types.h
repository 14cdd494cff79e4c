// Run-time type descriptors: the byte layout shared by the run-time library, the analyser (which
// writes descriptors of user types into module data in the same layout) and every module file.
// Little-endian, 32-bit words; offsets from the start of the descriptor.
#pragma once
#include <stddef.h>

#include "rtl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

enum RtlTypeKind {
  RtlKindI = 0,         // +4 low, +8 high, +12 names array or 0
  RtlKindL32 = 1,       // +4 low, +8 high
  RtlKindWide = 2,      // reserved 8-byte scalar: never built, 8 bytes wide, rejected everywhere
  RtlKindL = 3,         // +4 low bound (RtlBig*) or 0, +8 high bound or 0
  RtlKindR = 4,         // no body
  RtlKindS = 5,         // no body
  RtlKindReserved6 = 6, // rejected everywhere
  RtlKindUnion = 7,     // +4 count n, +8 n alternatives {name, field list or 0}
  RtlKindList = 8,      // +4 inline field list of one element
  RtlKindTuple = 9,     // +4 inline field list
  RtlKindArray = 10,    // +4 length (-1 open), +8 index type reference, +12 element type reference
  RtlKindInjArray = 11, // as 10
  RtlKindRelation = 12, // +4 inline field list
  RtlKindFile = 13,     // +4 key count k, +8 inline field list, then k key words
  RtlKindLast = 13
};

enum RtlTypeFlags {
  RtlTypeIndirectElem = 0x01,
  RtlTypeRecursive = 0x02,
  RtlTypeVarSize = 0x04,
  RtlTypeIndirectIndex = 0x08,
  RtlTypeUniversal = 0x10,
  RtlTypeNoWake = 0x20,
  RtlTypeNoCompare = 0x40,
  RtlTypeNotEnumerable = 0x80
};

// The common head of every descriptor.
typedef struct RtlTypeDesc {
  unsigned char kind;
  unsigned char flags;
  unsigned char mark;  // zero in static data; written at run time (arrays)
  unsigned char reserved;
} RtlTypeDesc;

// One field of a field list: name (0 when unnamed), type reference, indirect word (nonzero: the
// type reference is the address of a word that holds the descriptor's address).
typedef struct RtlField {
  const char* name;
  const void* type;
  unsigned int indirect;
} RtlField;

// A field list: total size in bytes, count, then count RtlField entries.
typedef struct RtlFieldListHead {
  unsigned int size;
  int count;
} RtlFieldListHead;

// Field lists of a fixed number of fields, for static descriptors.
typedef struct RtlFieldList1 {
  RtlFieldListHead head;
  RtlField fields[1];
} RtlFieldList1;
typedef struct RtlFieldList2 {
  RtlFieldListHead head;
  RtlField fields[2];
} RtlFieldList2;

typedef struct RtlTypeDescI {
  RtlTypeDesc head;
  int low, high;
  const char* const* names;
} RtlTypeDescI;

typedef struct RtlTypeDescL32 {
  RtlTypeDesc head;
  int low, high;
} RtlTypeDescL32;

typedef struct RtlTypeDescL {
  RtlTypeDesc head;
  const void* low;   // RtlBig* or 0
  const void* high;  // RtlBig* or 0
} RtlTypeDescL;

typedef struct RtlUnionAlternative {
  const char* name;
  const RtlFieldListHead* payload;  // 0: no payload
} RtlUnionAlternative;

typedef struct RtlTypeDescUnion3 {
  RtlTypeDesc head;
  int count;
  RtlUnionAlternative alternatives[3];
} RtlTypeDescUnion3;

typedef struct RtlTypeDescArray {
  RtlTypeDesc head;
  int length;  // -1: open
  const void* indexType;
  const void* elemType;
} RtlTypeDescArray;

// A file whose record is one field and that has no keys.
typedef struct RtlTypeDescFile1 {
  RtlTypeDesc head;
  int keys;
  RtlFieldList1 record;
} RtlTypeDescFile1;

// Reading descriptors.  A type reference is the descriptor's address, or (when marked indirect)
// the address of a word that holds it.
static inline unsigned rtlTypeKindOf(const void* t) { return ((const unsigned char*)t)[0]; }
static inline unsigned rtlTypeFlagsOf(const void* t) { return ((const unsigned char*)t)[1]; }
// The width of a value stored inside a record, array, payload or argument block.
static inline unsigned rtlValueWidth(const void* t) {
  unsigned k = rtlTypeKindOf(t);
  return (k == RtlKindWide || k == RtlKindR) ? 8u : 4u;
}
// The inline field list of a list, tuple or relation descriptor (+4) or of a file (+8).
static inline const RtlFieldListHead* rtlTypeFields(const void* t) {
  return (const RtlFieldListHead*)((const char*)t + (rtlTypeKindOf(t) == RtlKindFile ? 8 : 4));
}
static inline const RtlField* rtlFieldAt(const RtlFieldListHead* list, int i) {
  return (const RtlField*)(list + 1) + i;
}
static inline const void* rtlFieldType(const RtlField* f) {
  return f->indirect ? *(const void* const*)f->type : f->type;
}
// The storage offset of field i: the widths of the fields before it, without gaps.
static inline unsigned rtlFieldOffset(const RtlFieldListHead* list, int i) {
  unsigned off = 0;
  for (int k = 0; k < i; k++) off += rtlValueWidth(rtlFieldType(rtlFieldAt(list, k)));
  return off;
}
static inline const void* rtlArrayElemType(const void* t) {
  const RtlTypeDescArray* a = (const RtlTypeDescArray*)t;
  return (a->head.flags & RtlTypeIndirectElem) ? *(const void* const*)a->elemType : a->elemType;
}
static inline const void* rtlArrayIndexType(const void* t) {
  const RtlTypeDescArray* a = (const RtlTypeDescArray*)t;
  return (a->head.flags & RtlTypeIndirectIndex) ? *(const void* const*)a->indexType : a->indexType;
}
static inline int rtlUnionCount(const void* t) { return ((const int*)t)[1]; }
static inline const RtlUnionAlternative* rtlUnionAlternativeAt(const void* t, int a) {
  return (const RtlUnionAlternative*)((const char*)t + 8) + a;
}
// The key words of a file descriptor, directly behind its record's last field entry.
static inline const int* rtlFileKeys(const void* t) {
  const RtlFieldListHead* rec = rtlTypeFields(t);
  return (const int*)rtlFieldAt(rec, rec->count);
}

// The predefined descriptors (data exports; ordinals in the export list).
ZQRTL_API extern RtlTypeDescI T_H;                // 1
ZQRTL_API extern RtlTypeDescL T_L;                // 2
ZQRTL_API extern RtlTypeDesc T_S;                 // 3
ZQRTL_API extern RtlTypeDesc T_R;                 // 4
ZQRTL_API extern RtlTypeDescUnion3 T_U;           // 5: R(r) | S(s) | P(h, t)
ZQRTL_API extern RtlTypeDescArray T_STARR;        // 9
ZQRTL_API extern RtlTypeDescFile1 T_FILEBIN;      // 15
ZQRTL_API extern RtlTypeDescFile1 T_FILEASCII;    // 16
ZQRTL_API extern RtlTypeDescI T_HBIN;             // 30
ZQRTL_API extern RtlTypeDescFile1 T_FILEUTF8;     // 38
ZQRTL_API extern RtlTypeDescL32 T_L32;            // 330

// The ranges that serve as parameter and index types of the built-in routines (not exported).
ZQRTL_API extern RtlTypeDescI rtlTypeRadix;       // 2..36
ZQRTL_API extern RtlTypeDescI rtlTypeIndex;       // 0..2147483647, the index type of T_STARR
ZQRTL_API extern RtlTypeDescI rtlTypePositive;    // 1..2147483647

// ZqRTLSymbols (data export 59): the built-in symbol list, a chain of VeskSymbNode records
// (include/vesk_symbols.h); readers use only `first`.
struct VeskSymbNode;
typedef struct RtlSymbolList {
  struct VeskSymbNode* first;
  unsigned int words[3];  // 12, 0, 1
} RtlSymbolList;
ZQRTL_API extern RtlSymbolList ZqRTLSymbols;

#ifdef __cplusplus
}
#endif

// The layout is fixed to the byte: descriptors live in module files.
#if defined(__i386__) || defined(_M_IX86)
#define RTL_TYPES_ASSERT(c, m) static_assert(c, m)
#else
#define RTL_TYPES_ASSERT(c, m)
#endif
RTL_TYPES_ASSERT(sizeof(RtlTypeDesc) == 4, "descriptor head");
RTL_TYPES_ASSERT(sizeof(RtlField) == 12, "RtlField");
RTL_TYPES_ASSERT(sizeof(RtlFieldListHead) == 8 && offsetof(RtlFieldList1, fields) == 8, "RtlFieldList");
RTL_TYPES_ASSERT(offsetof(RtlTypeDescI, low) == 4 && offsetof(RtlTypeDescI, high) == 8 &&
                     offsetof(RtlTypeDescI, names) == 12 && sizeof(RtlTypeDescI) == 16,
                 "kind 0");
RTL_TYPES_ASSERT(offsetof(RtlTypeDescL32, low) == 4 && sizeof(RtlTypeDescL32) == 12, "kind 1");
RTL_TYPES_ASSERT(offsetof(RtlTypeDescL, low) == 4 && offsetof(RtlTypeDescL, high) == 8, "kind 3");
RTL_TYPES_ASSERT(offsetof(RtlTypeDescUnion3, count) == 4 && offsetof(RtlTypeDescUnion3, alternatives) == 8 &&
                     sizeof(RtlUnionAlternative) == 8 && sizeof(RtlTypeDescUnion3) == 32,
                 "kind 7");
RTL_TYPES_ASSERT(offsetof(RtlTypeDescArray, length) == 4 && offsetof(RtlTypeDescArray, indexType) == 8 &&
                     offsetof(RtlTypeDescArray, elemType) == 12 && sizeof(RtlTypeDescArray) == 16,
                 "kind 10");
RTL_TYPES_ASSERT(offsetof(RtlTypeDescFile1, keys) == 4 && offsetof(RtlTypeDescFile1, record) == 8 &&
                     sizeof(RtlTypeDescFile1) == 28,
                 "kind 13");
RTL_TYPES_ASSERT(sizeof(RtlSymbolList) == 16, "ZqRTLSymbols head");
#undef RTL_TYPES_ASSERT
