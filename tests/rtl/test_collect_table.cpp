// Memory-resident tables: the record order over every field kind, encoding and decoding, the
// sorted small table and the arrival-order table past its first slot array, and the sort.
#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include "bigint.h"
#include "collect.h"
#include "rtl_test_solver.h"

using namespace rtltest;

namespace {

// Builds records by hand, as arrays of 32-bit words whose pointers lead to values on the run-time
// heap, and runs them through the record comparison, the memory table and the quicksort. Small
// builders make the type descriptors and the values; a field list then tells the table how to read
// a record's words. Most table tests follow one path: open on a field list, insert, rewind, read
// back and close. A record must be laid out exactly as its field list says, since the words carry
// no type of their own. The quicksort test uses plain word arrays and its own comparer instead.
RtlTypeDescI tInt = {{RtlKindI, 0, 0, 0}, INT_MIN, INT_MAX, nullptr};

// The fields must follow the head directly: callers pass only `&f.head`, and the fields are
// reached from that address.
template <int N>
struct FieldList {
  RtlFieldListHead head;
  RtlField fields[N];
};
template <int N>
FieldList<N> fieldList(std::vector<const void*> types) {
  FieldList<N> f;
  memset(&f, 0, sizeof f);
  f.head.count = N;
  for (int i = 0; i < N; i++) {
    f.fields[i].type = types[i];
    f.head.size += rtlValueWidth(types[i]);
  }
  return f;
}

// Compound types of one or two fields.
template <int N>
struct Compound {
  RtlTypeDesc head;
  FieldList<N> list;
};
template <int N>
Compound<N> compound(unsigned char kind, std::vector<const void*> types) {
  Compound<N> c;
  memset(&c, 0, sizeof c);
  c.head.kind = kind;
  c.list = fieldList<N>(types);
  return c;
}

Compound<1> listOfInt = compound<1>(RtlKindList, {&tInt});
Compound<2> pairType = compound<2>(RtlKindTuple, {&tInt, &T_R});
// Length -1 leaves the length open, so arrays of one and of two elements can be compared under the
// same type.
RtlTypeDescArray arrayOfInt = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &tInt};
RtlTypeDescArray arrayOfReal = {{RtlKindArray, 0, 0, 0}, -1, &rtlTypeIndex, &T_R};
FieldList<1> payloadInt = fieldList<1>({&tInt});
// Alternative 0 has no payload and alternative 1 carries one integer; `uni` writes values of this
// type.
struct UnionType {
  RtlTypeDesc head;
  int count;
  RtlUnionAlternative alternatives[2];
} unionType = {{RtlKindUnion, 0, 0, 0}, 2, {{"A", nullptr}, {"B", &payloadInt.head}}};

// Values on the run-time heap.
DWORD str(const char* s) {
  char* p = (char*)(ULONG_PTR)rtlHeapAlloc((DWORD)strlen(s) + 1);
  strcpy(p, s);
  return A(p);
}
// Each cell is two words, the next cell's address and then the value, and address 0 ends the list.
// Building from the last value forwards means the next cell already exists when it is linked. An
// empty vector gives 0, the empty list.
DWORD list(std::vector<int> v) {
  DWORD head = 0;
  // The test comes before the decrement, so the unsigned index reaches 0 in the body and an empty
  // vector never enters it.
  for (size_t i = v.size(); i-- > 0;) {
    DWORD* c = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8);
    c[0] = head;
    c[1] = (DWORD)v[i];
    head = A(c);
  }
  return head;
}
// The count comes first and the elements follow it; an empty vector still gets a block, holding
// just the count 0.
DWORD arr(std::vector<int> v) {
  DWORD* a = (DWORD*)(ULONG_PTR)rtlHeapAlloc(4 + 4 * (DWORD)v.size());
  a[0] = (DWORD)v.size();
  for (size_t i = 0; i < v.size(); i++) a[1 + i] = (DWORD)v[i];
  return A(a);
}
DWORD uni(int alt, int payload) {
  DWORD* u = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8);
  u[0] = (DWORD)alt;
  u[1] = (DWORD)payload;
  return A(u);
}
// Works on the magnitude and restores the sign at the end, so v must be greater than LLONG_MIN,
// whose negation overflows. For 4000000000 the pieces are hi = 0, mid = 61035 and lo = 10240, and
// 61035 * 65536 + 10240 gives the value back.
DWORD big(long long v) {
  RtlBig* b;
  BigIntToBig(&b, 0);
  // v = hi * 2^32 + lo, built with the exports.
  unsigned long long m = v < 0 ? (unsigned long long)-v : (unsigned long long)v;
  RtlBig* hi;
  BigIntToBig(&hi, (int)(m >> 32));
  RtlBig* shift;
  // 2^32 doesn't fit in an int, so the high part is multiplied by 65536 twice.
  BigIntToBig(&shift, 65536);
  BigMulBB(&hi, hi, shift);
  BigMulBB(&hi, hi, shift);
  RtlBig* lo;
  // The low 32 bits go in as two 16-bit halves, because a half of 32 bits with its top bit set
  // would turn negative as an int.
  BigIntToBig(&lo, (int)(m & 0xFFFF));
  RtlBig* mid;
  BigIntToBig(&mid, (int)((m >> 16) & 0xFFFF));
  BigMulBB(&mid, mid, shift);
  BigAddBB(&b, hi, mid);
  BigAddBB(&b, b, lo);
  if (v < 0) BigNegB(&b, b);
  return A(b);
}
// Matches `pairType`: the integer is word 0 and the double fills words 1 and 2 without padding. It
// is copied bytewise because it sits at offset 4.
DWORD tuple(int i, double r) {
  DWORD* t = (DWORD*)(ULONG_PTR)rtlHeapAlloc(12);
  t[0] = (DWORD)i;
  memcpy(t + 1, &r, 8);
  return A(t);
}

class TableTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    rtlBigInitConstants();
  }
  void TearDown() override {
    // A test that leaves a table open fails here, before the base fixture is torn down.
    EXPECT_EQ(rtlCollectOpenTables(), 0);
    RtlTest::TearDown();
  }
};

// Each pair is compared both ways round, so the result must be exactly -1, 0 or 1 and change sign
// with the operands. In the byte-order case 'a' is 0x61 and the other byte 0xE9; read as signed
// chars, 0xE9 would be -23 and the order would flip.
TEST_F(TableTest, RecordOrderOverEveryKind) {
  FieldList<1> fI = fieldList<1>({&tInt});
  FieldList<1> fL = fieldList<1>({&T_L});
  FieldList<1> fS = fieldList<1>({&T_S});
  FieldList<1> fR = fieldList<1>({&T_R});
  FieldList<1> fList = fieldList<1>({&listOfInt});
  FieldList<1> fArr = fieldList<1>({&arrayOfInt});
  FieldList<1> fUnion = fieldList<1>({&unionType});
  FieldList<1> fTuple = fieldList<1>({&pairType});
  FieldList<2> fIS = fieldList<2>({&tInt, &T_S});
  auto one = [](DWORD w) { return std::vector<DWORD>{w}; };
  // A real takes two words of the record, so its bits are spread over a two-word vector.
  auto real = [](double d) {
    std::vector<DWORD> v(2);
    memcpy(v.data(), &d, 8);
    return v;
  };
  struct Case {
    const char* name;
    const RtlFieldListHead* fields;
    std::vector<DWORD> a, b;
    int want;
  } cases[] = {
      {"I signed", &fI.head, one((DWORD)-5), one(3), -1},
      {"I equal", &fI.head, one(7), one(7), 0},
      {"L by value across signs", &fL.head, one(big(-1)), one(big(0)), -1},
      {"L more limbs", &fL.head, one(big(1LL << 40)), one(big(4000000000LL)), 1},
      {"L negative magnitudes", &fL.head, one(big(-(1LL << 40))), one(big(-5)), -1},
      {"L equal", &fL.head, one(big(1LL << 35)), one(big(1LL << 35)), 0},
      {"S unsigned bytes", &fS.head, one(str("a")), one(str("\xE9")), -1},
      {"S prefix first", &fS.head, one(str("ab")), one(str("abc")), -1},
      {"S equal", &fS.head, one(str("abcde")), one(str("abcde")), 0},
      {"R as doubles", &fR.head, real(-1.5), real(0.25), -1},
      {"R zero signs equal", &fR.head, real(-0.0), real(0.0), 0},
      {"list shorter first", &fList.head, one(list({9})), one(list({1, 1})), -1},
      {"list first difference", &fList.head, one(list({1, 2, 3})), one(list({1, 3, 0})), -1},
      {"list empty first", &fList.head, one(list({})), one(list({0})), -1},
      {"array count first", &fArr.head, one(arr({9})), one(arr({1, 1})), -1},
      {"array elements", &fArr.head, one(arr({1, 5})), one(arr({1, 4})), 1},
      {"union alternative first", &fUnion.head, one(uni(1, -9)), one(uni(0, 0)), 1},
      {"union payload", &fUnion.head, one(uni(1, 2)), one(uni(1, 3)), -1},
      {"tuple with R", &fTuple.head, one(tuple(1, 2.5)), one(tuple(1, 2.0)), 1},
      {"first field decides", &fIS.head, {1, str("z")}, {2, str("a")}, -1},
      {"second field next", &fIS.head, {2, str("b")}, {2, str("a")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rtlCompareRecords(c.fields, c.a.data(), c.b.data()), c.want);
    EXPECT_EQ(rtlCompareRecords(c.fields, c.b.data(), c.a.data()), -c.want);
    // A table holds both once, in this order, and refuses an equal record.
    RtlMemTable* t = rtlMemTableOpen(c.fields);
    EXPECT_EQ(rtlMemTableInsert(t, c.a.data()), 1);
    // Equality here is that of the comparison, not of the bits: -0.0 and 0.0 have want 0, so the
    // second insert returns 0 and the count stays 1.
    EXPECT_EQ(rtlMemTableInsert(t, c.b.data()), c.want != 0 ? 1 : 0);
    EXPECT_EQ(rtlMemTableInsert(t, c.a.data()), 0);
    EXPECT_EQ(rtlMemTableCount(t), c.want != 0 ? 2 : 1);
    rtlMemTableClose(t);
  }
}

TEST_F(TableTest, ReadingDecodesFreshEqualValues) {
  Compound<2> rec = compound<2>(RtlKindTuple, {&T_S, &T_L});
  // Four words per record: the address of the inner tuple, the address of the array, and two words
  // for the real.
  FieldList<3> wide = fieldList<3>({&rec, &arrayOfInt, &T_R});
  RtlMemTable* t = rtlMemTableOpen(&wide.head);
  DWORD* inner = (DWORD*)(ULONG_PTR)rtlHeapAlloc(8);
  inner[0] = str("h\xE9llo, world");
  // The magnitude 2^50 + 3 has bits in both its high and low 32-bit parts, so losing either one in
  // the encoding would show.
  inner[1] = big(-(1LL << 50) - 3);
  double r = -2.75;
  DWORD in[4] = {A(inner), arr({4, -1, 7}), 0, 0};
  memcpy(in + 2, &r, 8);
  ASSERT_EQ(rtlMemTableInsert(t, in), 1);
  rtlMemTableRewind(t);
  DWORD out[4] = {0, 0, 0, 0};
  ASSERT_EQ(rtlMemTableRead(t, out), 1);
  EXPECT_EQ(rtlCompareRecords(&wide.head, in, out), 0);
  EXPECT_NE(out[0], in[0]);  // fresh storage
  const DWORD* o = (const DWORD*)(ULONG_PTR)out[0];
  EXPECT_STREQ((const char*)(ULONG_PTR)o[0], "h\xE9llo, world");
  // The only record has been read, so this read returns 0, and the end is reported after it.
  EXPECT_EQ(rtlMemTableRead(t, out), 0);
  EXPECT_EQ(rtlMemTableEof(t), 1);
  rtlMemTableClose(t);
}

TEST_F(TableTest, KindsWithoutAnEncodingRaise2001) {
  RtlTypeDesc reserved = {RtlKindReserved6, 0, 0, 0};
  RtlTypeDesc relation = {RtlKindRelation, 0, 0, 0};
  for (const void* type : {(const void*)&reserved, (const void*)&relation, (const void*)&T_FILEBIN}) {
    FieldList<1> f = fieldList<1>({type});
    RtlMemTable* t = rtlMemTableOpen(&f.head);
    DWORD rec[2] = {0, 0};
    // Opening a table on such a field succeeds; the error comes from the insert. The table stays
    // open after it and must still be closed, or TearDown would count it.
    EXPECT_EQ(raisedBy([&] { rtlMemTableInsert(t, rec); }), errorCode(RTL_ERR_FILE_UNIMPLEMENTED));
    rtlMemTableClose(t);
  }
}

// Both arrays have count 1 on purpose: the count is compared first, and different counts would
// settle the order before an element is looked at.
TEST_F(TableTest, ArraysOfRealsHaveNoOrder) {
  FieldList<1> f = fieldList<1>({&arrayOfReal});
  DWORD* a = (DWORD*)(ULONG_PTR)rtlHeapAlloc(12);
  a[0] = 1;
  double d = 1.0;
  memcpy(a + 1, &d, 8);
  DWORD* b = (DWORD*)(ULONG_PTR)rtlHeapAlloc(12);
  b[0] = 1;
  d = 2.0;
  memcpy(b + 1, &d, 8);
  DWORD ra = A(a), rb = A(b);
  EXPECT_EQ(raisedBy([&] { rtlCompareRecords(&f.head, &ra, &rb); }), errorCode(RTL_ERR_UNIMPLEMENTED));
}

TEST_F(TableTest, PastTheFirstSlotsEveryRecordIsStillKeptOnce) {
  // 20 000 distinct records in a shuffled order, then each again: the table leaves sorted mode
  // after 16 383 records, and still refuses every duplicate at once.
  FieldList<2> f = fieldList<2>({&tInt, &T_S});
  RtlMemTable* t = rtlMemTableOpen(&f.head);
  std::vector<int> keys(20000);
  for (int i = 0; i < 20000; i++) keys[i] = i * 7 - 50000;
  std::mt19937 rng(3);
  std::shuffle(keys.begin(), keys.end(), rng);
  DWORD mark = rtlHeapGetTop();
  // Puts the heap top back first, so each record's string reuses the storage of the one before.
  // The test thus relies on the table keeping its own copy of what it is given.
  auto record = [&](int k, DWORD* rec) {
    rtlHeapSetTop(mark);
    // Quotient and remainder together identify k, also below zero, where division truncates:
    // -50000 gives (-16666, "-2"). Distinct keys therefore make distinct records.
    rec[0] = (DWORD)(k / 3);
    rec[1] = str(std::to_string(k % 3).c_str());
  };
  int stored = 0;
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0; i < 20000; i++) {
      DWORD rec[2];
      record(keys[i], rec);
      int r = rtlMemTableInsert(t, rec);
      stored += r;
      // Index 16382 is the 16 383rd insert, the last one after which the table must still be
      // sorted.
      if (pass == 0 && i == 16382) {
        EXPECT_EQ(rtlMemTableSorted(t), 1);
      }
      if (pass == 1) {
        ASSERT_EQ(r, 0) << "duplicate " << i;
      }
    }
  }
  EXPECT_EQ(stored, 20000);
  EXPECT_EQ(rtlMemTableSorted(t), 0);
  std::set<std::pair<int, std::string>> want;
  for (int k : keys) want.insert({k / 3, std::to_string(k % 3)});
  std::vector<std::pair<int, std::string>> got;
  rtlMemTableRewind(t);
  rtlHeapSetTop(mark);
  DWORD out[2];
  while (rtlMemTableRead(t, out)) {
    // The text is copied into a std::string before the next line gives up the heap storage it was
    // decoded into.
    got.push_back({(int)out[0], (const char*)(ULONG_PTR)out[1]});
    rtlHeapSetTop(mark);
  }
  rtlMemTableClose(t);
  // Distinct and in the record order (strings compare as unsigned bytes, like std::string).
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
}

TEST_F(TableTest, EveryRecordShapeKeepsItsOrderAndUniquenessPastTheFirstSlots) {
  // Records of integers only, integers with reals, and fields of every sort mixed: 30 000 of
  // them in no order, a third of them repeating an earlier one, and reals -0.0 beside 0.0
  // (equal, with other bits).  Read back they are the distinct records in the order of rtlCompareRecords.
  FieldList<3> ints = fieldList<3>({&tInt, &T_L32, &tInt});
  FieldList<2> intReal = fieldList<2>({&tInt, &T_R});
  FieldList<3> realInts = fieldList<3>({&T_R, &tInt, &T_L32});
  FieldList<3> mixed = fieldList<3>({&tInt, &T_S, &T_R});
  const RtlFieldListHead* shapes[] = {&ints.head, &intReal.head, &realInts.head, &mixed.head};
  const double reals[] = {-0.0, 0.0, 1.5, -2.25};
  const char* strings[] = {"", "b", "ab"};
  for (const RtlFieldListHead* fields : shapes) {
    SCOPED_TRACE(fields == &ints.head ? "ints" : fields == &intReal.head ? "int, real" : fields == &realInts.head ? "real, ints" : "mixed");
    std::mt19937 rng(11);
    DWORD mark = rtlHeapGetTop();
    std::vector<std::vector<DWORD>> records;
    for (int i = 0; i < 30000; i++) {
      // The first repeat comes at i = 2, when two records exist, so the remainder is never taken
      // by zero.
      if (i % 3 == 2) {  // a record seen before
        records.push_back(records[rng() % records.size()]);
        continue;
      }
      std::vector<DWORD> rec;
      for (int f = 0; f < fields->count; f++) {
        const void* type = rtlFieldType(rtlFieldAt(fields, f));
        if (rtlTypeKindOf(type) == RtlKindR) {
          double d = reals[rng() % 4];
          DWORD w[2];
          memcpy(w, &d, 8);
          rec.push_back(w[0]);
          rec.push_back(w[1]);
        } else if (rtlTypeKindOf(type) == RtlKindS) {
          rec.push_back(str(strings[rng() % 3]));
        } else {
          // The multiplier copies the low byte of the draw into the top byte as well: 200 becomes
          // 0xC80000C8, negative as an int. It is odd, so different draws stay different modulo
          // 2^32.
          rec.push_back((DWORD)((int)(rng() % 20001) - 10000) * 0x01000001u);  // signs and high bits
        }
      }
      records.push_back(rec);
    }
    auto less = [&](const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
      return rtlCompareRecords(fields, a.data(), b.data()) < 0;
    };
    std::vector<std::vector<DWORD>> want = records;
    std::stable_sort(want.begin(), want.end(), less);
    // `unique` only drops neighbours, hence the sort before it. Records count as equal when
    // neither is less, which merges -0.0 with 0.0 although their bits differ.
    want.erase(std::unique(want.begin(), want.end(),
                           [&](const std::vector<DWORD>& a, const std::vector<DWORD>& b) { return !less(a, b) && !less(b, a); }),
               want.end());
    RtlMemTable* t = rtlMemTableOpen(fields);
    int stored = 0;
    for (const std::vector<DWORD>& r : records) stored += rtlMemTableInsert(t, r.data());
    // Holds only if more than 16 383 distinct records were stored. The integer and real shape
    // comes closest: half of its reals are zeros, so its 20 000 fresh draws leave only about 16
    // 700 distinct records. Narrower ranges or fewer records could keep it in sorted mode.
    EXPECT_EQ(rtlMemTableSorted(t), 0);
    EXPECT_EQ(stored, (int)want.size());
    // Every record again: each is refused.
    int again = 0;
    for (const std::vector<DWORD>& r : records) again += rtlMemTableInsert(t, r.data());
    EXPECT_EQ(again, 0);
    rtlMemTableRewind(t);
    DWORD readMark = rtlHeapGetTop();
    size_t n = 0;
    std::vector<DWORD> out(want.empty() ? 1 : want[0].size());
    while (rtlMemTableRead(t, out.data())) {
      ASSERT_LT(n, want.size());
      ASSERT_EQ(rtlCompareRecords(fields, out.data(), want[n].data()), 0) << n;
      n++;
      // Frees only what the read decoded; the strings that `want` points to lie below this mark
      // and are needed for the next comparison.
      rtlHeapSetTop(readMark);
    }
    EXPECT_EQ(n, want.size());
    rtlMemTableClose(t);
    rtlHeapSetTop(mark);
  }
}

// `stored` lists the expected return for each record: 1 when it becomes the best, 0 when it loses
// or equals it. For the minimum, (5,0), (3,9) and (3,1) each take over, the second (3,1) is a tie
// and (7,0) loses. The second field decides between equal first ones.
TEST_F(TableTest, KeepMinAndKeepMaxHoldTheBestRecord) {
  FieldList<2> f = fieldList<2>({&tInt, &tInt});
  struct Case {
    bool max;
    std::vector<std::pair<int, int>> in;
    std::vector<int> stored;
    std::pair<int, int> best;
  } cases[] = {
      {false, {{5, 0}, {3, 9}, {3, 1}, {3, 1}, {7, 0}}, {1, 1, 1, 0, 0}, {3, 1}},
      {true, {{5, 0}, {3, 9}, {5, 2}, {5, 2}, {7, -1}}, {1, 0, 1, 0, 1}, {7, -1}},
  };
  for (const Case& c : cases) {
    RtlMemTable* t = rtlMemTableOpen(&f.head);
    for (size_t i = 0; i < c.in.size(); i++) {
      DWORD rec[2] = {(DWORD)c.in[i].first, (DWORD)c.in[i].second};
      EXPECT_EQ(c.max ? rtlMemTableKeepMax(t, rec) : rtlMemTableKeepMin(t, rec), c.stored[i]) << i;
    }
    EXPECT_EQ(rtlMemTableCount(t), 1);
    rtlMemTableRewind(t);
    DWORD out[2];
    ASSERT_EQ(rtlMemTableRead(t, out), 1);
    EXPECT_EQ((int)out[0], c.best.first);
    EXPECT_EQ((int)out[1], c.best.second);
    rtlMemTableClose(t);
  }
}

// Orders by the first word alone, as a signed integer. It compares instead of subtracting, since a
// difference could overflow.
int compareInts(void*, const DWORD* a, const DWORD* b) {
  return (int)a[0] < (int)b[0] ? -1 : (int)a[0] > (int)b[0] ? 1 : 0;
}

TEST_F(TableTest, QuickSortSortsElementsOfAnyWidth) {
  std::mt19937 rng(5);
  for (int n : {0, 1, 2, 7, 8, 9, 31, 1000, 5000}) {
    for (int width : {1, 3}) {
      // A spread of 4 makes nearly all keys ties in the longer inputs, while the large one makes
      // ties rare.
      for (int spread : {4, 1000000}) {
        SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(width) + " spread " + std::to_string(spread));
        std::vector<DWORD> v((size_t)n * width);
        // Word 0 is the key and the further words hold the element's original index, so a swap
        // that moved only part of an element would change the multiset compared below.
        for (int i = 0; i < n; i++)
          for (int w = 0; w < width; w++) v[(size_t)i * width + w] = w == 0 ? (DWORD)(int)(rng() % spread) : (DWORD)i;
        std::vector<DWORD> before = v;
        rtlQuickSort(v.data(), n, width, nullptr, &compareInts);
        // Only the keys are checked, as elements with equal keys may come out in either order.
        for (int i = 1; i < n; i++) ASSERT_LE((int)v[(size_t)(i - 1) * width], (int)v[(size_t)i * width]);
        // Whole elements move together: the same multiset of elements.
        std::multiset<std::vector<DWORD>> a, b;
        for (int i = 0; i < n; i++) {
          a.insert(std::vector<DWORD>(before.begin() + i * width, before.begin() + (i + 1) * width));
          b.insert(std::vector<DWORD>(v.begin() + i * width, v.begin() + (i + 1) * width));
        }
        EXPECT_EQ(a, b);
      }
    }
  }
  // Already sorted and reversed input of many equal runs stays within the range stack.
  std::vector<DWORD> sorted(100000);
  // Runs of ten equal keys, 0 to 9999. Being non-negative, they order the same as DWORDs in
  // `is_sorted` as they do as ints in the comparer.
  for (int i = 0; i < 100000; i++) sorted[i] = (DWORD)(i / 10);
  rtlQuickSort(sorted.data(), 100000, 1, nullptr, &compareInts);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
  std::reverse(sorted.begin(), sorted.end());
  rtlQuickSort(sorted.data(), 100000, 1, nullptr, &compareInts);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

}  // namespace
