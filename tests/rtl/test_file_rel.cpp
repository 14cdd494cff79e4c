// Files as relations: membership of a record (filevi) and the nondeterministic enumeration of a
// file's records (Zqpred_filelo), run the way generated code runs them; no file stays open
// between solutions or after a cut.
#include <math.h>

#include "test_db_support.h"
#include "ifamily.h"

using namespace rtltest;
using namespace dbtest;

namespace {

// Stores small record files through dbopen and dbput, then queries them through their file value
// with no handle held by the test. pairs() creates the file, enumerate() runs Zqpred_filelo as a
// search, and onSolution() reads the two outputs while the search is suspended at a solution. The
// head of each descriptor's field list gives record size and field count, here 8 bytes in two
// fields.
FileDesc<2, 0> pairType = {{RtlKindFile, 0, 0, 0}, 0, {8, 2}, {{"a", &T_H, 0}, {"b", &T_H, 0}}, {0}};
FileDesc<1, 0> realType = {{RtlKindFile, 0, 0, 0}, 0, {8, 1}, {{"r", &T_R, 0}}, {0}};

class FileRelTest : public FileTest {
 protected:
  // Uses the same path on each call, so tests remove the file before building another. The handle
  // is closed before returning, or the checks for zero open handles would count it.
  const DWORD* pairs(const std::vector<std::pair<int, int>>& rows) {
    const DWORD* fv = fileValue(&pairType, (dir_ / "pairs").string());
    RtlFileHandle* h = nullptr;
    dbopen(fv, 0, 0, &h);
    for (auto& r : rows) {
      int rec[2] = {r.first, r.second};
      dbput(h, rec);
    }
    dbclose(h);
    return fv;
  }
};

struct Solutions {
  DWORD* a;
  DWORD* b;
  std::vector<std::pair<int, int>> got;
  std::vector<int> handlesOpen;
  int stopAfter = -1;
};

// Equal bounds show that an output is fixed to one value. Returning 0 ends the search: with
// stopAfter 1, the first solution makes the size 1, 1 < 1 is false, and the rest is cut.
int onSolution(void* ctx, DWORD result) {
  Solutions* s = (Solutions*)ctx;
  int alo, ahi, blo, bhi;
  rtlBoundsI(s->a, &alo, &ahi);
  rtlBoundsI(s->b, &blo, &bhi);
  EXPECT_EQ(alo, ahi);
  EXPECT_EQ(blo, bhi);
  s->got.push_back({alo, blo});
  s->handlesOpen.push_back(rtlOpenHandleCount());
  return s->stopAfter < 0 || (int)s->got.size() < s->stopAfter;
}

int enumerate(const DWORD* fv, Solutions& s) {
  static DWORD a, b;
  // The outputs are static, so the previous run's values are cleared first.
  a = b = 0;
  static DWORD* outs[2];
  // The routine takes one output address for each field, passed as an array.
  outs[0] = &a;
  outs[1] = &b;
  s.a = &a;
  s.b = &b;
  DWORD argv[2] = {(DWORD)(ULONG_PTR)fv, (DWORD)(ULONG_PTR)outs};
  RtlSearch search{(const void*)&Zqpred_filelo, 2, argv, 1, &onSolution, &s};
  return rtlRunSearch(&search);
}

TEST_F(FileRelTest, EachRecordIsOneSolutionAndNoFileStaysOpen) {
  struct Case {
    std::vector<std::pair<int, int>> rows;
    int stopAfter;
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {{{1, 10}, {2, 20}, {3, 30}}, -1, {{1, 10}, {2, 20}, {3, 30}}},
      {{}, -1, {}},
      {{{5, 6}, {7, 8}, {9, 10}}, 1, {{5, 6}}},  // a cut after the first solution
  };
  for (auto& c : cases) {
    const DWORD* fv = pairs(c.rows);
    Solutions s;
    s.stopAfter = c.stopAfter;
    enumerate(fv, s);
    EXPECT_EQ(s.got, c.want);
    for (int n : s.handlesOpen) EXPECT_EQ(n, 0);
    EXPECT_EQ(rtlOpenHandleCount(), 0);
    // Must hold after a cut as well as after running out of records.
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
    fs::remove(dir_ / "pairs");
  }
}

TEST_F(FileRelTest, MembershipComparesEveryField) {
  const DWORD* fv = pairs({{1, 10}, {2, 20}});
  struct Case {
    // The pair 1, 20 has both values in the file but in different records, so it must not match.
    int a, b, want;
  } cases[] = {{1, 10, 1}, {2, 20, 1}, {1, 20, 0}, {3, 30, 0}};
  for (auto& c : cases) {
    int rec[2] = {c.a, c.b};
    EXPECT_EQ(filevi(fv, rec), c.want) << c.a << " " << c.b;
  }
  EXPECT_EQ(rtlOpenHandleCount(), 0);
  fs::remove(dir_ / "pairs");
  const DWORD* empty = pairs({});
  int rec[2] = {1, 10};
  EXPECT_EQ(filevi(empty, rec), 0);
  // R fields compare as doubles: NaN is never equal.
  const DWORD* reals = fileValue(&realType, (dir_ / "reals").string());
  RtlFileHandle* h = nullptr;
  dbopen(reals, 0, 0, &h);
  double vals[] = {NAN, 1.5};
  for (double v : vals) dbput(h, &v);
  dbclose(h);
  double x = 1.5, nan = NAN;
  EXPECT_EQ(filevi(reals, &x), 1);
  EXPECT_EQ(filevi(reals, &nan), 0);
}

TEST_F(FileRelTest, RecordsOver320BytesAreRefused) {
  static FileDesc<81, 0> wide;
  wide.head = {RtlKindFile, 0, 0, 0};
  wide.keys = 0;
  // 81 fields of 4 bytes make 324, one field over the limit of 320.
  wide.list = {324, 81};
  for (auto& f : wide.fields) f = {nullptr, &T_H, 0};
  const DWORD* fv = fileValue(&wide, (dir_ / "wide").string());
  std::vector<int> rec(81, 0);
  EXPECT_EQ(raisedBy([&] { filevi(fv, rec.data()); }), errorCode(2001));
  Solutions s;
  EXPECT_EQ(raisedBy([&] { enumerate(fv, s); }), errorCode(2001));
}

}  // namespace
