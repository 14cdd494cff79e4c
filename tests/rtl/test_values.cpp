// Run-time values and constraint records: record chains under backtracking, the owner of a
// sub-cell, descriptor reading, and heap compaction of values built with the library's own
// descriptors and big integers.
#include <gmp.h>
#include <string>
#include "bigint.h"
#include "rtl_test_solver.h"

using namespace rtltest;

namespace {

class ValuesTest : public RtlTest {};

DWORD cellA;

TEST_F(ValuesTest, RecordChainsUnderBacktracking) {
  cellA = 0;
  RtlConstraintRecord* first = nullptr;
  EXPECT_TRUE(trial([&] {
    first = rtlRecordPush(&cellA, 23, 111);
    CellState withFirst = snapshot({&cellA});
    EXPECT_TRUE(trial([&] {
      RtlConstraintRecord* second = rtlRecordPush(&cellA, 23, 222);
      EXPECT_EQ(second->older, A(first));
      EXPECT_EQ(second->link, &cellA);
      RtlConstraintRecord* below = rtlRecordInsert(&cellA, 25, 333);
      EXPECT_EQ(cellA, A(second));  // the head stays the newest
      EXPECT_EQ(second->older, A(below));
      EXPECT_EQ(below->older, A(first));
      EXPECT_EQ(below->link, &second->older);
    }));
    // Constrained twice and backtracked over once: exactly the first record again.
    EXPECT_TRUE(snapshot({&cellA}) == withFirst);
    EXPECT_EQ(cellA, A(first));
    EXPECT_EQ(first->datum, 111u);
    // A record inserted below the head goes on backtracking; the head stays.
    EXPECT_TRUE(trial([&] {
      rtlRecordInsert(&cellA, 27, 444);
      EXPECT_NE(first->older, 0u);
    }));
    EXPECT_EQ(cellA, A(first));
    EXPECT_EQ(first->older, 0u);
  }));
  EXPECT_EQ(cellA, 0u);
}

// A record with three sub-cells, as the tuple family builds them: the owner of each sub-cell
// is found by walking back to the tag word, so each orders against other cells like its owner.
TEST_F(ValuesTest, OwnerOfSubCells) {
  static DWORD owner, younger[1], older[1];
  DWORD* r = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8 * 4);
  r[0] = 0;
  r[1] = 0;
  r[2] = A(&owner);
  r[3] = 0;
  r[4] = RtlTagTupleFields;
  r[5] = r[6] = r[7] = 0;  // the field cells, unconstrained
  owner = A(r);
  DWORD mine = (DWORD)(ULONG_PTR)&owner;
  for (int i = 5; i < 8; i++) {
    SCOPED_TRACE(i);
    DWORD sub = A(&r[i]);
    EXPECT_EQ(rtlCellAgeOrder(sub, A(younger)), rtlCellAgeOrder(mine, A(younger)));
    EXPECT_EQ(rtlCellAgeOrder(sub, A(older)), rtlCellAgeOrder(mine, A(older)));
    EXPECT_EQ(rtlCellAgeOrder(sub, mine), -1);  // the owner contains it
  }
  // Within the record the later cell is the younger.
  EXPECT_EQ(rtlCellAgeOrder(A(&r[7]), A(&r[5])), 1);
  EXPECT_EQ(rtlCellAgeOrder(A(&r[5]), A(&r[7])), 0);
}

TEST_F(ValuesTest, ReadingDescriptors) {
  // A field list {I, R, S} is 16 bytes: offsets 0, 4 and 12.
  static const RtlTypeDesc* sRef = &T_S;
  struct {
    RtlTypeDesc head;
    RtlFieldListHead list;
    RtlField fields[3];
  } static tuple = {{RtlKindTuple, 0, 0, 0}, {16, 3}, {{"i", &T_H, 0}, {"r", &T_R, 0}, {"s", &sRef, 1}}};
  const RtlFieldListHead* list = rtlTypeFields(&tuple);
  EXPECT_EQ(list->size, 16u);
  EXPECT_EQ(rtlFieldOffset(list, 0), 0u);
  EXPECT_EQ(rtlFieldOffset(list, 1), 4u);
  EXPECT_EQ(rtlFieldOffset(list, 2), 12u);
  EXPECT_EQ(rtlFieldType(rtlFieldAt(list, 2)), (const void*)&T_S);  // through the indirect word
  EXPECT_EQ(rtlValueWidth(&T_R), 8u);
  static DWORD wide[1] = {RtlKindWide};
  EXPECT_EQ(rtlValueWidth(wide), 8u);
  EXPECT_EQ(rtlValueWidth(&T_L), 4u);
  // Array element and index types, direct and indirect.
  EXPECT_EQ(rtlArrayElemType(&T_STARR), (const void*)&T_S);
  EXPECT_EQ(rtlArrayIndexType(&T_STARR), (const void*)&rtlTypeIndex);
  static const void* elemRef = &T_R;
  static const void* indexRef = &T_HBIN;
  static RtlTypeDescArray indirect = {{RtlKindArray, RtlTypeIndirectElem | RtlTypeIndirectIndex, 0, 0}, 4,
                                      &indexRef, &elemRef};
  EXPECT_EQ(rtlArrayElemType(&indirect), (const void*)&T_R);
  EXPECT_EQ(rtlArrayIndexType(&indirect), (const void*)&T_HBIN);
  // Union payloads; the file's keys behind its record.
  EXPECT_EQ(rtlUnionCount(&T_U), 3);
  EXPECT_STREQ(rtlUnionAlternativeAt(&T_U, 2)->name, "P");
  EXPECT_EQ(rtlUnionAlternativeAt(&T_U, 2)->payload->count, 2);
  struct {
    RtlTypeDesc head;
    int keys;
    RtlFieldListHead list;
    RtlField fields[2];
    int keyWords[2];
  } static file = {{RtlKindFile, 0, 0, 0}, 2, {8, 2}, {{"a", &T_H, 0}, {"b", &T_S, 0}}, {1, -1}};
  EXPECT_EQ(rtlTypeFields(&file)->count, 2);
  EXPECT_EQ(rtlFileKeys(&file)[0], 1);
  EXPECT_EQ(rtlFileKeys(&file)[1], -1);
}

// ---- compaction of real values --------------------------------------------------------------

DWORD heapString(const char* s) {
  DWORD p = rtlHeapAlloc((DWORD)strlen(s) + 1);
  strcpy((char*)(ULONG_PTR)p, s);
  return p;
}

// T_U values: R(r) is alternative 0, S(s) 1, P(h, t) 2.
DWORD uR(double r) {
  RtlUnionValue* u = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(12);
  u->alternative = 0;
  memcpy(u + 1, &r, 8);
  return A(u);
}
DWORD uS(const char* s) {
  RtlUnionValue* u = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(8);
  u->alternative = 1;
  DWORD text = heapString(s);
  ((DWORD*)(u + 1))[0] = text;
  return A(u);
}
DWORD uP(DWORD h, DWORD t) {
  RtlUnionValue* u = (RtlUnionValue*)(ULONG_PTR)rtlHeapAlloc(12);
  u->alternative = 2;
  ((DWORD*)(u + 1))[0] = h;
  ((DWORD*)(u + 1))[1] = t;
  return A(u);
}

std::string show(DWORD v) {
  const RtlUnionValue* u = (const RtlUnionValue*)(ULONG_PTR)v;
  const DWORD* p = (const DWORD*)(u + 1);
  switch (u->alternative) {
    case 0: {
      double r;
      memcpy(&r, p, 8);
      return std::to_string(r);
    }
    case 1: return std::string("\"") + (const char*)(ULONG_PTR)p[0] + "\"";
    default: return "P(" + show(p[0]) + ", " + show(p[1]) + ")";
  }
}

std::string text(const RtlBig* b) {
  char* s = rtlBigToDecimal(b);
  std::string r(s);
  rtlFree(s);
  return r;
}

TEST_F(ValuesTest, CompactionOfUniversalUnionsStringArraysAndBigIntegers) {
  DWORD mark = MNEXT;
  rtlHeapAlloc(36);  // garbage
  DWORD u = uP(uR(2.5), uP(uS("ab"), uS("cde")));
  rtlHeapAlloc(20);
  RtlArrayValue* arr = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(4 + 3 * 4);
  arr->count = 3;
  for (int i = 0; i < 3; i++) {
    rtlHeapAlloc(4);
    ((DWORD*)(arr + 1))[i] = heapString(i == 1 ? "middle" : "e");
  }
  // A product too large for the four limbs of its block: GMP gives it limbs of their own.
  RtlBig* big = BigMulBB(nullptr, BigMulBB(nullptr, rtlBigFromInt(2147483647), rtlBigFromInt(2147483647)),
                         BigMulBB(nullptr, rtlBigFromInt(-2147483647), BigMulBB(nullptr, rtlBigFromInt(65537),
                                                                                  rtlBigFromInt(1234567891))));
  std::string bigText = text(big);
  ASSERT_NE((BYTE*)big->limbs, (BYTE*)(big + 1));
  rtlHeapAlloc(64);
  DWORD vu = u, va = A(arr), vb = A(big);
  std::string before = show(vu);
  HeapRecalc(mark, 3, &T_U, &vu, 0, &T_STARR, &va, 0, &T_L, &vb, 0);
  EXPECT_EQ(show(vu), before);
  EXPECT_GE(vu, mark);
  const RtlArrayValue* a2 = (const RtlArrayValue*)(ULONG_PTR)va;
  EXPECT_EQ(a2->count, 3);
  EXPECT_STREQ((const char*)(ULONG_PTR)((const DWORD*)(a2 + 1))[1], "middle");
  EXPECT_EQ(text((const RtlBig*)(ULONG_PTR)vb), bigText);
  // Union blocks 12 (P) + 12 (R) + 12 (P) + 8 + 8 (S), their strings 4 + 4, the array 16 and its
  // strings 4 + 8 + 4, the big integer's 12-byte header (its unused inline limbs are garbage)
  // and its limbs.
  DWORD limbs = 4 * (DWORD)((const RtlBig*)(ULONG_PTR)vb)->alloc;
  EXPECT_EQ(MNEXT - mark, 12u * 3 + 8 * 2 + 8 + 16 + 16 + 12 + limbs);
  // Everything reached lies below the new top.
  EXPECT_LT((DWORD)(ULONG_PTR)((const RtlBig*)(ULONG_PTR)vb)->limbs, MNEXT);
}

TEST_F(ValuesTest, SimpleCompactionOfAStringAndABigInteger) {
  DWORD mark = MNEXT;
  rtlHeapAlloc(40);
  DWORD s = heapString("kept");
  rtlHeapAlloc(12);
  RtlBig* b = BigSubBH(nullptr, rtlBigFromInt(-5), 2147483647 - 0);
  DWORD vs = s, vb = A(b);
  HeapRecalcSimple(mark, 2, &T_S, &vs, 0, &T_L, &vb, 0);
  EXPECT_EQ(vs, mark);
  EXPECT_STREQ((const char*)(ULONG_PTR)vs, "kept");
  EXPECT_EQ(text((const RtlBig*)(ULONG_PTR)vb), "-2147483652");
  EXPECT_EQ(MNEXT, mark + 8 + 28);
}

// Deep copies of a recursive union: a fresh block for every node.
TEST_F(ValuesTest, CopyingUniversalUnions) {
  DWORD src = uP(uS("x"), uP(uR(-1.0), uS("yz")));
  DWORD dst = 0;
  iovarass(0, &T_U, &dst, &src);
  EXPECT_EQ(show(dst), show(src));
  EXPECT_NE(dst, src);
  const DWORD* p = (const DWORD*)(ULONG_PTR)(dst + 4);
  EXPECT_NE(p[1], ((const DWORD*)(ULONG_PTR)(src + 4))[1]);
  // With reuse the same alternative keeps its block.
  DWORD kept = dst;
  iovarass(1, &T_U, &dst, &src);
  EXPECT_EQ(dst, kept);
}

}  // namespace
