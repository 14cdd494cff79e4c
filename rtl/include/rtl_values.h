// Run-time values, logical cells and constraint records: the layouts that generated code, the
// analyser and every constraint family share.  Everything lives on the run-time heap (or in
// module data) and disappears when backtracking resets the heap top; nothing is freed one by one.
#pragma once
#include <stddef.h>

#include "rtl_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A big integer: GMP's integer header.  An L value slot holds a pointer to one.
typedef struct RtlBig {
  int alloc;           // allocated limbs
  int size;            // sign = sign of the value, magnitude = limbs in use; 0 for zero
  unsigned int* limbs; // 32-bit limbs, least significant first
} RtlBig;

// A union value: the alternative index, then the alternative's payload fields.
typedef struct RtlUnionValue {
  int alternative;
  // payload follows
} RtlUnionValue;

// A list cell: the next cell (0 ends the list), then one element.
typedef struct RtlListCell {
  struct RtlListCell* next;
  // element follows
} RtlListCell;

// An array value: the element count, then the elements, each of the element type's width.
typedef struct RtlArrayValue {
  int count;
  // elements follow
} RtlArrayValue;

// A 32-bit word of the run-time layouts (the Windows DWORD).
typedef unsigned long RtlWord;

// A logical variable: 0 while unconstrained, else the address of its newest record.
typedef RtlWord RtlLogicalCell;

// The record layout of every constraint family.  Undoing a record stores `older` into the word
// that `link` names; records are never unlinked any other way.  The tag byte is odd, and no word
// between the tag word and a sub-variable cell of the same record has its lowest bit set, so the
// owner of a sub-cell is found by walking back to the tag word (see rtlCellAgeOrder).
typedef struct RtlConstraintRecord {
  RtlWord trail;   // next record on the record trail of the current choice point
  RtlWord older;   // the next older record of the chain (the linking word's old value)
  RtlWord* link;   // the word that points to this record (a cell, or word 1 of a record)
  RtlWord family;  // the I family's dependents list head; 0 elsewhere
  RtlWord tag;     // byte 0 the tag (odd), byte 1 the family's, bytes 2-3 zero
  RtlWord datum;   // payload from here on
} RtlConstraintRecord;

// Record tags: one code space for all families.
enum RtlRecordTag {
  RtlTagArrayIndex = 1,
  RtlTagArrayElements = 3,
  RtlTagAlias = 5,    // I: x = other + offset (other 0: fixed)
  RtlTagDiffNe = 7,   // I: x != other + offset
  RtlTagDiffLe = 9,   // I: x <= other + offset
  RtlTagDiffGe = 11,  // I: x >= other + offset
  RtlTagWatch = 13,   // I: dependents-list watcher, active
  RtlTagWatchInert = 15,
  RtlTagArrayNe = 17,
  RtlTagRelIn = 19,
  RtlTagRelNotIn = 21,
  RtlTagParameter = 23,
  RtlTagStrLt = 25,
  RtlTagStrGt = 27,
  RtlTagStrLe = 29,
  RtlTagStrGe = 31,
  RtlTagStrNe = 33,
  RtlTagStrAlias = 35,
  RtlTagStrLtConst = 37,
  RtlTagStrGtConst = 39,
  RtlTagStrLeConst = 41,
  RtlTagStrGeConst = 43,
  RtlTagStrNeConst = 45,
  RtlTagStrBound = 47,
  RtlTagLinear51 = 51,
  RtlTagLinear53 = 53,
  RtlTagLinear55 = 55,
  RtlTagLinear57 = 57,
  RtlTagLinear59 = 59,
  RtlTagTupleNe = 63,
  RtlTagListNe = 65,
  RtlTagUnionNe = 67,
  RtlTagListAlias = 69,
  RtlTagListNil = 71,
  RtlTagListCell = 75,
  RtlTagUnionBound = 77,
  RtlTagTupleFields = 79,
  RtlTagUnionAlias = 81,
  RtlTagStrContains = 83,
  RtlTagStrNotContains = 85,
  RtlTagRealAlias = 87,  // R: x = other + offset (other 0: fixed)   "W"
  RtlTagRealNe = 89,     // "Y"
  RtlTagRealLt = 91,     // "["
  RtlTagRealGt = 93,     // "]"
  RtlTagRealLe = 95,     // "_"
  RtlTagRealGe = 97      // "a"
};

// An I record: the general head and {other cell or 0, offset}.  When byte 1 of the tag word is
// RTL_I_WIDE the offset does not fit 32 bits and its high word follows (offsetHigh).
typedef struct RtlIRecord {
  RtlConstraintRecord head;  // head.datum is `other`
  int offset;
  int offsetHigh;            // present only in wide records
} RtlIRecord;
#define RTL_I_WIDE 0x100u
#define RTL_I_RECORD_BYTES 28u
#define RTL_I_WIDE_RECORD_BYTES 32u

// A watcher of the I family's dependents lists, pushed on the record trail like a record: undoing
// it puts the list head back.
typedef struct RtlDependent {
  RtlWord trail;
  RtlWord previous;  // the list head before this watcher (the next older watcher)
  RtlWord* head;     // the list head word it was linked into (word 3 of a record)
  RtlWord* cell;     // the dependent variable
  RtlWord tag;       // RtlTagWatch or RtlTagWatchInert
} RtlDependent;

// An R record: the general head, other, then the offset as a double at byte 24.
typedef struct RtlRRecord {
  RtlWord trail, older;
  RtlWord* link;
  RtlWord family;
  RtlWord tag;
  RtlWord* other;
  double offset;
} RtlRRecord;

// The order of S values: bytewise with the bytes compared as signed values (bytes 0x80 to 0xFF
// before plain ASCII), a string that ends first being smaller; negative, 0 or positive.  The
// string relations of the run time and the compiler's folding of constant comparisons both use
// it.
static inline int rtlStrOrder(const char* a, const char* b) {
  const signed char* x = (const signed char*)a;
  const signed char* y = (const signed char*)b;
  while (*x && *x == *y) ++x, ++y;
  return (int)*x - (int)*y;
}

// A record with one word of payload, as rtlRecordPush and rtlRecordInsert build it.
ZQRTL_API RtlConstraintRecord* rtlRecordPush(RtlWord* cell, RtlWord tag, RtlWord datum);
ZQRTL_API RtlConstraintRecord* rtlRecordInsert(RtlWord* cell, RtlWord tag, RtlWord datum);

#ifdef __cplusplus
}
#endif

#if defined(__i386__) || defined(_M_IX86)
#define RTL_VALUES_ASSERT(c, m) static_assert(c, m)
#else
#define RTL_VALUES_ASSERT(c, m)
#endif
RTL_VALUES_ASSERT(sizeof(RtlBig) == 12 && offsetof(RtlBig, size) == 4 && offsetof(RtlBig, limbs) == 8, "RtlBig");
RTL_VALUES_ASSERT(sizeof(RtlUnionValue) == 4 && sizeof(RtlListCell) == 4 && sizeof(RtlArrayValue) == 4,
                  "value heads");
RTL_VALUES_ASSERT(sizeof(RtlLogicalCell) == 4 && sizeof(RtlWord) == 4, "logical cell");
RTL_VALUES_ASSERT(offsetof(RtlConstraintRecord, older) == 4 && offsetof(RtlConstraintRecord, link) == 8 &&
                      offsetof(RtlConstraintRecord, family) == 12 && offsetof(RtlConstraintRecord, tag) == 16 &&
                      offsetof(RtlConstraintRecord, datum) == 20 && sizeof(RtlConstraintRecord) == 24,
                  "RtlConstraintRecord");
RTL_VALUES_ASSERT(offsetof(RtlIRecord, offset) == 24 && offsetof(RtlIRecord, offsetHigh) == 28 &&
                      sizeof(RtlIRecord) == RTL_I_WIDE_RECORD_BYTES,
                  "RtlIRecord");
RTL_VALUES_ASSERT(sizeof(RtlDependent) == 20 && offsetof(RtlDependent, head) == 8 &&
                      offsetof(RtlDependent, cell) == 12 && offsetof(RtlDependent, tag) == 16,
                  "RtlDependent");
RTL_VALUES_ASSERT(offsetof(RtlRRecord, other) == 20 && offsetof(RtlRRecord, offset) == 24 &&
                      sizeof(RtlRRecord) == 32,
                  "RtlRRecord");
#undef RTL_VALUES_ASSERT
