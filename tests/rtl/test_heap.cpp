// The run-time heap: allocation at the committed and reserved ends, marks, the process-heap
// wrappers and compaction of hand-built values.
#include <cstring>
#include "rtl_test_code.h"

using namespace rtltest;

namespace {

class HeapTest : public RtlTest {};

TEST_F(HeapTest, RoundingAndExactAllocation) {
  DWORD top = MNEXT;
  EXPECT_EQ(rtlHeapAlloc(0), top);
  EXPECT_EQ(MNEXT, top);
  EXPECT_EQ(rtlHeapAlloc(1), top);
  EXPECT_EQ(MNEXT, top + 4);
  EXPECT_EQ(rtlHeapAllocExact(1), top + 4);
  EXPECT_EQ(MNEXT, top + 5);
  EXPECT_EQ(ZqRtlHeapAllocate(5), top + 5);
  EXPECT_EQ(MNEXT, top + 13);
  EXPECT_EQ(ZqRtlAllocHeap(4), top + 13);
  EXPECT_EQ(MNEXT, top + 17);
}

TEST_F(HeapTest, InitAgainKeepsBaseAndResetsTop) {
  DWORD base = rtlHeapBase();
  ASSERT_NE(base, 0u);
  EXPECT_EQ(rtlHeapCommittedEnd() - base >= 256u * 4096u, true);
  rtlHeapAlloc(100);
  ASSERT_EQ(rtlHeapInit(4096), 1);
  EXPECT_EQ(rtlHeapBase(), base);
  EXPECT_EQ(MNEXT, base);
}

TEST_F(HeapTest, SaveAndRestore) {
  DWORD mark = ZqRtlHeapSave();
  DWORD a = rtlHeapAlloc(64);
  EXPECT_EQ(ZqRtlHeapRestore(mark), mark);
  EXPECT_EQ(MNEXT, mark);
  EXPECT_EQ(rtlHeapAlloc(64), a);
}

TEST_F(HeapTest, CommitsWholePagesOnlyPastTheCommittedEnd) {
  DWORD end = rtlHeapCommittedEnd();
  rtlHeapSetTop(end - 16);
  rtlHeapAlloc(16);
  EXPECT_EQ(rtlHeapCommittedEnd(), end);
  EXPECT_EQ(MNEXT, end);
  DWORD p = rtlHeapAllocExact(1);
  EXPECT_EQ(rtlHeapCommittedEnd(), end + 4096);
  *(volatile BYTE*)(ULONG_PTR)p = 1;  // the new page is writable
}

TEST_F(HeapTest, ReservationEndAndOversizedRequestsRaise1004WithoutMovingTop) {
  DWORD reserved = rtlHeapReservedEnd();
  ASSERT_GT(reserved, rtlHeapBase());  // compare unsigned: the range may lie above 2 GB
  rtlHeapSetTop(reserved - 8);
  EXPECT_EQ(rtlHeapAlloc(8), reserved - 8);
  EXPECT_EQ(MNEXT, reserved);
  EXPECT_EQ(raisedBy([] { rtlHeapAllocExact(1); }), errorCode(RTL_ERR_NO_HEAP_MEMORY));
  EXPECT_EQ(MNEXT, reserved);
  rtlHeapSetTop(rtlHeapBase());
  for (DWORD n : {0xFFFFFFFFu, 0xFFFFFFFDu, 0x80000000u}) {
    EXPECT_EQ(raisedBy([n] { rtlHeapAlloc(n); }), errorCode(RTL_ERR_NO_HEAP_MEMORY)) << n;
    EXPECT_EQ(raisedBy([n] { rtlHeapAllocExact(n); }), errorCode(RTL_ERR_NO_HEAP_MEMORY)) << n;
    EXPECT_EQ(MNEXT, rtlHeapBase());
  }
  // Give the committed gigabyte back for the other tests.
  rtlHeapRelease();
  EXPECT_EQ(MNEXT, 0u);
  EXPECT_EQ(rtlHeapBase(), 0u);
  EXPECT_EQ(raisedBy([] { rtlHeapAlloc(4); }), errorCode(RTL_ERR_NO_HEAP_MEMORY));
}

TEST_F(HeapTest, ProcessHeapWrappers) {
  void* p = rtlMalloc(16);
  ASSERT_NE(p, nullptr);
  p = rtlRealloc(p, 4096);
  ASSERT_NE(p, nullptr);
  rtlFree(p);
  rtlFree(NULL);
  DWORD* z = (DWORD*)rtlCalloc(4, 4);
  EXPECT_EQ(z[0] | z[1] | z[2] | z[3], 0u);
  rtlFree(z);
  EXPECT_EQ(raisedBy([] { rtlMalloc(0xFFFFFF00u); }), errorCode(RTL_ERR_PROCESS_HEAP));
  EXPECT_EQ(raisedBy([] { rtlCalloc(0x10000, 0x10000); }), errorCode(RTL_ERR_PROCESS_HEAP));
}

TEST_F(HeapTest, CopyWordsDownAcrossAnOverlap) {
  DWORD w[6] = {0, 0, 1, 2, 3, 4};
  rtlCopyWords(16, w, w + 2);
  EXPECT_EQ(w[0], 1u);
  EXPECT_EQ(w[3], 4u);
  rtlCopyWordsStd(0, w, w + 1);
  EXPECT_EQ(w[0], 1u);
  double d[3] = {0, 1.5, 2.5};
  rtlCopyDoublesStd(16, d, d + 1);
  EXPECT_EQ(d[0], 1.5);
  EXPECT_EQ(d[1], 2.5);
}

// ---------------------------------------------------------------------------------------------
// Descriptors in the layout of the type descriptors (kind byte first, field lists inline).

#define A(p) ((DWORD)(ULONG_PTR)(p))
DWORD tI[4] = {0, 0x80000000u, 0x7FFFFFFF, 0};
DWORD tR[1] = {4 | (0xA0 << 8)};
DWORD tS[1] = {5 | (0xA4 << 8)};
DWORD tL[3] = {3 | (0x24 << 8), 0, 0};
DWORD* tSRef = tS;  // for an indirect field
DWORD tListS[6] = {8, 4, 1, 0, A(tS), 0};
DWORD tTupleIRS[12] = {9, 16, 3, 0, A(tI), 0, 0, A(tR), 0, 0, A(&tSRef), 1};
DWORD tArrayS[4] = {10, 0xFFFFFFFFu, A(tI), A(tS)};
DWORD payloadS[5] = {4, 1, 0, A(tS), 0};
DWORD tUnion[6] = {7, 2, 0, 0, 0, A(payloadS)};  // alternative 0 empty, alternative 1 (S)
DWORD tBad[1] = {6};

DWORD heapString(const char* s) {
  DWORD p = rtlHeapAlloc((DWORD)strlen(s) + 1);
  strcpy((char*)(ULONG_PTR)p, s);
  return p;
}
const char* str(DWORD p) { return (const char*)(ULONG_PTR)p; }
DWORD* words(DWORD p) { return (DWORD*)(ULONG_PTR)p; }

TEST_F(HeapTest, CompactionWithNothingInRangeChangesNothing) {
  static char text[] = "static";
  DWORD var = A(text);
  DWORD mark = MNEXT;
  rtlHeapAlloc(40);
  DWORD top = MNEXT;
  HeapRecalc(mark, 2, tS, &var, 0, tI, &var, 0);
  EXPECT_EQ(MNEXT, top);
  EXPECT_EQ(var, A(text));
  HeapRecalcSimple(mark, 1, tS, &var, 0);
  EXPECT_EQ(MNEXT, top);
}

TEST_F(HeapTest, CompactionSlidesStringsAndSharesOneCopy) {
  DWORD mark = MNEXT;
  rtlHeapAlloc(20);
  DWORD a = heapString("hello"), b = a;
  rtlHeapAlloc(12);
  DWORD c = heapString("x");
  HeapRecalc(mark, 3, tS, &a, 0, tS, &c, 0, tS, &b, 0);
  EXPECT_EQ(a, mark);
  EXPECT_EQ(b, mark);
  EXPECT_STREQ(str(a), "hello");
  EXPECT_EQ(c, mark + 8);
  EXPECT_STREQ(str(c), "x");
  EXPECT_EQ(MNEXT, mark + 12);
}

TEST_F(HeapTest, CompactionOfAListPartlyBelowTheMark) {
  DWORD c1 = rtlHeapAlloc(8);
  DWORD mark = MNEXT;
  rtlHeapAlloc(12);
  DWORD s1 = heapString("ab");
  rtlHeapAlloc(8);
  DWORD c2 = rtlHeapAlloc(8);
  DWORD s2 = heapString("xyz");
  words(c1)[0] = c2, words(c1)[1] = s1;
  words(c2)[0] = 0, words(c2)[1] = s2;
  DWORD var = c1;
  HeapRecalc(mark, 1, tListS, &var, 0);
  EXPECT_EQ(var, c1);  // below the mark: stays
  EXPECT_EQ(words(c1)[1], mark);
  EXPECT_STREQ(str(words(c1)[1]), "ab");
  DWORD moved = words(c1)[0];
  EXPECT_EQ(moved, mark + 4);
  EXPECT_EQ(words(moved)[0], 0u);
  EXPECT_EQ(words(moved)[1], mark + 12);
  EXPECT_STREQ(str(words(moved)[1]), "xyz");
  EXPECT_EQ(MNEXT, mark + 16);
}

TEST_F(HeapTest, CompactionOfABigIntegerWhoseHeaderLiesBelowTheMark) {
  DWORD h = rtlHeapAlloc(12);
  DWORD mark = MNEXT;
  rtlHeapAlloc(32);
  DWORD limbs = rtlHeapAlloc(8);
  words(limbs)[0] = 0x12345678, words(limbs)[1] = 0x9ABCDEF0;
  words(h)[0] = 2, words(h)[1] = 2, words(h)[2] = limbs;
  DWORD var = h;
  HeapRecalc(mark, 1, tL, &var, 0);
  EXPECT_EQ(var, h);
  EXPECT_EQ(words(h)[2], mark);
  EXPECT_EQ(words(mark)[1], 0x9ABCDEF0u);
  EXPECT_EQ(MNEXT, mark + 8);
  // The simple form: a string and a big integer whose header and limbs both move.
  DWORD mark2 = MNEXT;
  rtlHeapAlloc(16);
  DWORD s = heapString("bigs");
  DWORD h2 = rtlHeapAlloc(12);
  DWORD l2 = rtlHeapAlloc(4);
  words(l2)[0] = 7;
  words(h2)[0] = 1, words(h2)[1] = -1, words(h2)[2] = l2;
  DWORD vb = h2;
  HeapRecalcSimple(mark2, 2, tL, &vb, 0, tS, &s, 0);
  EXPECT_EQ(s, mark2);
  EXPECT_STREQ(str(s), "bigs");
  EXPECT_EQ(vb, mark2 + 8);
  EXPECT_EQ(words(vb)[1], (DWORD)-1);
  EXPECT_EQ(words(vb)[2], mark2 + 20);
  EXPECT_EQ(words(words(vb)[2])[0], 7u);
  EXPECT_EQ(MNEXT, mark2 + 24);
}

TEST_F(HeapTest, CompactionWalksTuplesArraysAndUnions) {
  DWORD mark = MNEXT;
  rtlHeapAlloc(8);
  // Tuple {I 9, R 2.5, S "t"} with the S field typed indirectly.
  DWORD t = rtlHeapAlloc(16);
  words(t)[0] = 9;
  double r = 2.5;
  memcpy(words(t) + 1, &r, 8);
  rtlHeapAlloc(4);
  words(t)[3] = heapString("t");
  // Array of two strings; union alternative 1 (S).
  DWORD arr = rtlHeapAlloc(12);
  words(arr)[0] = 2;
  words(arr)[1] = heapString("e0");
  rtlHeapAlloc(4);
  words(arr)[2] = heapString("e1");
  DWORD u = rtlHeapAlloc(8);
  words(u)[0] = 1;
  words(u)[1] = heapString("u");
  DWORD empty = rtlHeapAlloc(4);
  words(empty)[0] = 0;
  DWORD vt = t, va = arr, vu = u, ve = empty;
  HeapRecalc(mark, 4, tTupleIRS, &vt, 0, tArrayS, &va, 0, tUnion, &vu, 0, tUnion, &ve, 0);
  EXPECT_EQ(vt, mark);
  EXPECT_EQ(words(vt)[0], 9u);
  memcpy(&r, words(vt) + 1, 8);
  EXPECT_EQ(r, 2.5);
  EXPECT_STREQ(str(words(vt)[3]), "t");
  EXPECT_EQ(words(va)[0], 2u);
  EXPECT_STREQ(str(words(va)[1]), "e0");
  EXPECT_STREQ(str(words(va)[2]), "e1");
  EXPECT_EQ(words(vu)[0], 1u);
  EXPECT_STREQ(str(words(vu)[1]), "u");
  EXPECT_EQ(words(ve)[0], 0u);
  // 16 + 4 ("t") + 12 + 4 + 4 + 8 + 4 + 4 bytes, with the garbage gone.
  EXPECT_EQ(MNEXT, mark + 56);
}

TEST_F(HeapTest, CompactionAbandonedAboveItsLimit) {
  DWORD mark = MNEXT;
  DWORD arr = rtlHeapAlloc(4 + 4 * 1100);
  words(arr)[0] = 1100;
  for (int i = 0; i < 1100; i++) words(arr)[1 + i] = heapString("s");
  rtlHeapAlloc(64);
  DWORD top = MNEXT, var = arr, first = words(arr)[1];
  HeapRecalc(mark, 1, tArrayS, &var, 0);
  EXPECT_EQ(MNEXT, top);
  EXPECT_EQ(var, arr);
  EXPECT_EQ(words(arr)[1], first);
}

TEST_F(HeapTest, CompactionRejectsKindsWithoutHeapLayout) {
  DWORD var = 0, mark = MNEXT;
  EXPECT_EQ(raisedBy([&] { HeapRecalc(mark, 1, tBad, &var, 0); }), errorCode(RTL_ERR_TYPE_CHECK));
}

// iovarass and dupl make fresh deep copies on the heap.
TEST_F(HeapTest, IovarassAndDupl) {
  DWORD c2 = rtlHeapAlloc(8), c1 = rtlHeapAlloc(8);
  words(c1)[0] = c2, words(c1)[1] = heapString("a");
  words(c2)[0] = 0, words(c2)[1] = heapString("b");
  DWORD src = c1, dst = 0;
  iovarass(0, tListS, &dst, &src);
  ASSERT_NE(dst, src);
  EXPECT_STREQ(str(words(dst)[1]), "a");
  DWORD second = words(dst)[0];
  ASSERT_NE(second, c2);
  EXPECT_STREQ(str(words(second)[1]), "b");
  EXPECT_EQ(words(second)[0], 0u);
  // Reuse keeps the destination's cells.
  DWORD kept = dst;
  iovarass(1, tListS, &dst, &src);
  EXPECT_EQ(dst, kept);
  EXPECT_EQ(words(dst)[0], second);
  DWORD i1 = 5, i2 = 0;
  iovarass(0, tI, &i2, &i1);
  EXPECT_EQ(i2, 5u);
  EXPECT_EQ(raisedBy([&] { iovarass(0, tR, &i2, &i1); }), errorCode(RTL_ERR_TYPE_CHECK));
  DWORD arr = 0, value = heapString("v");
  EXPECT_EQ(dupl(tArrayS, 3, &arr, &value), 1);
  EXPECT_EQ(words(arr)[0], 3u);
  EXPECT_EQ(words(arr)[3], value);
  EXPECT_EQ(dupl(tArrayS, -1, &arr, &value), 0);
}

}  // namespace
