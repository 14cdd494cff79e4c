// The I family: difference constraints with alias chains, bounds carried along dependents,
// 64-bit offset arithmetic, labelling, elimination, and a brute-force oracle for small systems.
#include <algorithm>
#include <random>
#include <set>
#include "ifamily.h"
#include "rtl_test_solver.h"
#include "runner.h"

using namespace rtltest;

namespace {

const int kMin = -2147483647 - 1;
const int kMax = 2147483647;

// Cells in static data: the lower address is the younger variable.
DWORD cell[8];
DWORD* const x = &cell[0];
DWORD* const y = &cell[1];
DWORD* const z = &cell[2];
DWORD* const w = &cell[3];
std::vector<DWORD*> allCells() { return {&cell[0], &cell[1], &cell[2], &cell[3], &cell[4], &cell[5], &cell[6], &cell[7]}; }

struct Bounds {
  int lo, hi;
  bool operator==(const Bounds& o) const { return lo == o.lo && hi == o.hi; }
};
Bounds bounds(DWORD* v) {
  Bounds b;
  rtlBoundsI(v, &b.lo, &b.hi);
  return b;
}
std::ostream& operator<<(std::ostream& o, const Bounds& b) { return o << "[" << b.lo << ", " << b.hi << "]"; }

class IFamilyTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    memset(cell, 0, sizeof cell);
  }
};

// Each case posts a few relations inside a choice point: whether they hold, what the bounds are
// then, and that failing back restores every cell and chain.
TEST_F(IFamilyTest, PostingTable) {
  struct Expect {
    DWORD* v;
    Bounds b;
  };
  struct Case {
    const char* name;
    std::function<void()> body;
    bool holds;
    std::vector<Expect> expect;
  } cases[] = {
      {"alias and its inverse", [] { heql(x, y, 3); heql(y, x, -3); }, true, {}},
      {"alias against its inverse", [] { heql(x, y, 3); heql(y, x, -2); }, false, {}},
      {"two strict orders", [] { hltel(x, y, -1); hltel(y, x, -1); }, false, {}},
      {"same variable", [] { heql(x, x, 0); hltel(x, x, 0); }, true, {}},
      {"same variable, strict", [] { hltel(x, x, -1); }, false, {}},
      {"same variable, different", [] { hnel(x, x, 0); }, false, {}},
      {"same root through aliases", [] { heql(x, y, 2); heql(z, y, 5); hnel(z, x, 3); }, false, {}},
      {"different constant lowers the bound", [] { hltelabs(x, 5); hnelabs(x, 5); }, true, {{x, {kMin, 4}}}},
      {"different constant raises the bound", [] { hltel(0, x, -5); hnelabs(x, 5); }, true, {{x, {6, kMax}}}},
      {"bounds meet: fixed", [] { hltelabs(x, 3); hltel(0, x, -3); }, true, {{x, {3, 3}}}},
      {"fixed, then a bound below", [] { heqlabs(x, 3); hltelabs(x, 2); }, false, {}},
      {"fixed, then different", [] { heqlabs(x, 3); hnelabs(x, 3); }, false, {}},
      {"upper bounds flow to the younger",
       [] { hltel(x, y, 0); hltel(y, z, 0); hltelabs(z, 5); }, true, {{x, {kMin, 5}}, {y, {kMin, 5}}}},
      {"lower bounds flow to the younger",
       [] { hltel(y, x, -2); hltel(0, y, -1); }, true, {{x, {3, kMax}}, {y, {1, kMax}}}},
      {"bounds go to the older through records",
       [] { hltel(y, x, 0); hltelabs(x, 7); }, true, {{y, {kMin, 7}}}},
      {"alias carries the older's bounds",
       [] { hltelabs(y, 4); hltel(0, y, 0); heql(x, y, 10); }, true, {{x, {10, 14}}}},
      {"bound on an alias goes to its root",
       [] { heql(x, y, 10); hltelabs(x, 12); hltel(0, x, -11); }, true, {{y, {1, 2}}, {x, {11, 12}}}},
      {"fixing re-posts the older records",
       [] { hltel(x, y, -2); heqlabs(x, 5); }, true, {{y, {7, kMax}}}},
      {"fixing an alias root fixes the younger",
       [] { heql(x, y, -1); hltel(z, x, 0); heqlabs(y, 9); }, true, {{x, {8, 8}}, {z, {kMin, 8}}}},
      {"aliasing re-posts the younger's records",
       [] { hltelabs(x, 3); hltel(x, z, 1); heql(x, y, 0); hltelabs(y, 10); }, true, {{y, {kMin, 3}}}},
      {"a relation against an equal one's bounds",
       [] { hltel(x, y, 0); hltel(0, x, -5); hltelabs(y, 4); }, false, {}},
      {"chain of differences with a disequality",
       [] { hltel(0, x, 0); hltelabs(x, 1); hnelabs(x, 0); hnelabs(x, 1); }, false, {}},
      // 64-bit arithmetic: relations that fit no 32-bit offset are kept, decided or failed, never
      // dropped or wrapped.
      {"fixing re-posts an offset beyond 32 bits: cannot hold",
       [] { hltel(x, z, kMin); heqlabs(x, 0); }, false, {}},
      {"fixing re-posts an offset beyond 32 bits: holds at the end of the range",
       [] { hltel(x, z, kMin); heqlabs(x, kMin); }, true, {{z, {0, kMax}}}},
      {"aliasing re-posts an offset beyond 32 bits: cannot hold",
       [] { hltel(x, z, kMin); heql(x, y, 1); heqlabs(y, -2); heqlabs(z, kMax - 1); }, false, {}},
      {"aliasing re-posts an offset beyond 32 bits: holds",
       [] { hltel(x, z, kMin); heql(x, y, 1); heqlabs(y, -2); heqlabs(z, kMax); }, true, {{x, {-1, -1}}}},
      {"aliases whose offsets sum beyond 32 bits keep the relation",
       [] { heql(x, y, kMax); hltel(x, z, kMin); heqlabs(y, kMin); }, true, {{x, {-1, -1}}, {z, {kMax, kMax}}}},
      {"aliases whose offsets sum beyond 32 bits: cannot hold",
       [] { heql(x, y, kMax); hltel(x, z, kMin); hltelabs(y, kMin + 1); hltel(0, y, -(kMin + 1)); }, false, {}},
      {"a bound carried beyond 32 bits fails",
       [] { hltel(0, y, -(kMax - 5)); hltel(y, x, -10); }, false, {}},
      {"a bound notified beyond 32 bits fails",
       [] { hltel(y, x, -10); hltel(0, y, -(kMax - 5)); }, false, {}},
      {"a bound notified beyond 32 bits holds",
       [] { hltel(x, y, kMax); hltelabs(y, 5); heqlabs(x, kMax); }, true, {{x, {kMax, kMax}}}},
      {"two alias offsets of the whole range",
       [] { heql(z, y, kMax); heql(x, z, kMax); heqlabs(y, kMin); }, true, {{x, {kMax - 1, kMax - 1}}}},
      {"an alias offset beyond the whole range fails",
       [] { heql(z, y, kMax); heql(x, z, kMax); heqlabs(x, 0); }, false, {}},
      // An alias takes its root's changes: a bound or value of the root that puts the alias
      // outside 32 bits cannot hold, although nothing is recorded on the alias itself.
      {"a root's bound that puts its alias beyond 32 bits fails",
       [] { heql(x, y, kMax); hltel(0, y, -1); }, false, {}},
      {"a root's value that puts its alias beyond 32 bits fails",
       [] { heql(x, y, kMin); heqlabs(y, -1); }, false, {}},
      {"an alias of a root already bounded beyond 32 bits fails",
       [] { hltel(0, y, -1); heql(x, y, kMax); }, false, {}},
      {"a root's bound that keeps its alias within 32 bits holds",
       [] { heql(x, y, kMin); hltelabs(y, kMax); hltel(0, y, 0); heqlabs(y, 0); }, true, {{x, {kMin, kMin}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellState before = snapshot(allCells());
    std::vector<Bounds> got;
    bool ok = trial(c.body, [&] {
      for (const Expect& e : c.expect) got.push_back(bounds(e.v));
    });
    EXPECT_EQ(ok, c.holds);
    if (ok && c.holds) {
      ASSERT_EQ(got.size(), c.expect.size());
      for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], c.expect[i].b) << "variable " << i;
    }
    EXPECT_TRUE(snapshot(allCells()) == before) << "not restored";
    EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  }
}

// Record placement: relative records hang on the younger root, aliases point from the younger to
// the older, and the younger is entered once in the older's dependents list.
TEST_F(IFamilyTest, RecordsLieOnTheYoungerRoot) {
  CellState before = snapshot(allCells());
  EXPECT_TRUE(trial([] {
    hltel(y, x, 4);  // y <= x + 4 goes on x as x >= y - 4
    hltel(y, x, 6);
    heql(z, w, 1);
  }, [] {
    const RtlIRecord* r = (const RtlIRecord*)(ULONG_PTR)*x;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->head.tag & 0xFF, (unsigned)RtlTagDiffGe);
    EXPECT_EQ(r->head.datum, A(y));
    EXPECT_EQ(r->offset, -4);
    EXPECT_EQ(r->head.link, (RtlWord*)x);
    // The first record of y carries the list: an upper bound of 2147483647 with x as dependent,
    // entered only once although two records of x refer to y.
    const RtlIRecord* ry = (const RtlIRecord*)(ULONG_PTR)*y;
    EXPECT_EQ(ry->head.tag & 0xFF, (unsigned)RtlTagDiffLe);
    EXPECT_EQ(ry->head.datum, 0u);
    EXPECT_EQ(ry->offset, kMax);
    const RtlDependent* d = (const RtlDependent*)(ULONG_PTR)ry->head.family;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->cell, (RtlWord*)x);
    EXPECT_EQ(d->tag, (unsigned)RtlTagWatch);
    EXPECT_EQ(d->previous, 0u);
    EXPECT_EQ(d->head, &((RtlIRecord*)ry)->head.family);
    const RtlIRecord* rz = (const RtlIRecord*)(ULONG_PTR)*z;
    EXPECT_EQ(rz->head.tag & 0xFF, (unsigned)RtlTagAlias);
    EXPECT_EQ(rz->head.datum, A(w));
    EXPECT_EQ(rz->offset, 1);
  }));
  EXPECT_TRUE(snapshot(allCells()) == before);
}

// An offset outside 32 bits is held in a wide record; it reads back exactly.
TEST_F(IFamilyTest, WideRecords) {
  EXPECT_TRUE(trial([] { heql(x, y, kMax); heql(x, z, kMin); }, [] {
    // y = z + kMin - kMax: z is the older root, y an alias of it with a 33-bit offset.
    long long sum;
    EXPECT_EQ(rtlResolveI(y, &sum), z);
    EXPECT_EQ(sum, (long long)kMin - kMax);
    const RtlIRecord* r = (const RtlIRecord*)(ULONG_PTR)*y;
    EXPECT_EQ(r->head.tag, (unsigned)RtlTagAlias | RTL_I_WIDE);
  }));
}

TEST_F(IFamilyTest, InitialisingFromRangeTypes) {
  static RtlTypeDescI small = {{RtlKindI, 0, 0, 0}, -3, 9, nullptr};
  static RtlTypeDescI upperOnly = {{RtlKindI, 0, 0, 0}, kMin, 9, nullptr};
  struct Case {
    const RtlTypeDescI* type;
    int records;
    Bounds b;
  } cases[] = {{&T_H, 0, {kMin, kMax}}, {&small, 2, {-3, 9}}, {&upperOnly, 1, {kMin, 9}}, {&T_HBIN, 2, {0, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->high);
    *x = 0;
    EXPECT_TRUE(trial([&] { hinitl(c.type, x); }, [&] {
      int n = 0;
      for (DWORD r = *x; r; r = ((const RtlConstraintRecord*)(ULONG_PTR)r)->older) ++n;
      EXPECT_EQ(n, c.records);
      EXPECT_EQ(bounds(x), c.b);
    }));
    EXPECT_EQ(*x, 0u);
  }
}

TEST_F(IFamilyTest, BoundsThatCannotBeRepresentedRaise1002) {
  struct Case {
    const char* name;
    std::function<void()> setup;
  } cases[] = {
      {"no upper bound, positive sum", [] { hltel(0, y, 0); heql(x, y, 5); }},
      {"no lower bound, negative sum", [] { hltelabs(y, 0); heql(x, y, -5); }},
      {"explicit bound plus the sum", [] { hltelabs(y, kMax - 1); hltel(0, y, 0); heql(x, y, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD code = 0;
    EXPECT_TRUE(trial(c.setup, [&] { code = raisedBy([] { bounds(x); }); }));
    EXPECT_EQ(code, errorCode(RTL_ERR_INTEGER_OVERFLOW));
  }
}

// ---------------------------------------------------------------------------------------------
// Labelling and elimination, called as generated code calls them.

struct Solutions {
  std::vector<std::vector<int>> rows;
  std::vector<int*> outs;
  std::function<void()> each;
  int limit = -1;
};

int collect(void* ctx, DWORD) {
  Solutions* s = (Solutions*)ctx;
  std::vector<int> row;
  for (int* o : s->outs) row.push_back(*o);
  s->rows.push_back(row);
  if (s->each) s->each();
  return s->limit < 0 || (int)s->rows.size() < s->limit;
}

int runPred(void* routine, Solutions& s) {
  RtlSearch search{routine, 0, nullptr, 0, &collect, &s};
  return rtlRunSearch(&search);
}

int outs[8];

TEST_F(IFamilyTest, LabellingAnAliasGivesItsValuesInAscendingOrder) {
  Code c;
  Pred p(c);
  p.call((void*)&hltel, {0, A(x), 0}).call((void*)&hltelabs, {A(x), 4}).call((void*)&heql, {A(y), A(x), 10});
  p.call((void*)&Zqpred_hltov, {A(y), A(&outs[0])});
  void* r = p.end();
  Solutions s;
  s.outs = {&outs[0]};
  CellState before = snapshot(allCells());
  EXPECT_EQ(runPred(r, s), 0);
  std::vector<std::vector<int>> expect{{10}, {11}, {12}, {13}, {14}};
  EXPECT_EQ(s.rows, expect);
  EXPECT_TRUE(snapshot(allCells()) == before);
}

TEST_F(IFamilyTest, LabellingSkipsExcludedValues) {
  Code c;
  Pred p(c);
  p.call((void*)&hltel, {0, A(x), 0}).call((void*)&hltelabs, {A(x), 5});
  p.call((void*)&hnelabs, {A(x), 2}).call((void*)&hnel, {A(x), A(y), 0}).call((void*)&heqlabs, {A(y), 4});
  p.call((void*)&Zqpred_hltov, {A(x), A(&outs[0])});
  void* r = p.end();
  Solutions s;
  s.outs = {&outs[0]};
  unsigned long long backtracks = rtlBacktrackCount;
  runPred(r, s);
  std::vector<std::vector<int>> expect{{0}, {1}, {3}, {5}};
  EXPECT_EQ(s.rows, expect);
  // Six values tried: one backtrack into each of the five later values, and the last one into
  // the search's bottom choice point.
  EXPECT_EQ(rtlBacktrackCount - backtracks, 6u);
}

// Runs of excluded values between the bounds, alone or next to each other: every value between
// the bounds is tried, each one after the first reached by a backtrack (and the last followed
// by one into the search's bottom choice point), whether the values excluded fail one by one or
// together.  (Values excluded at the top of the range move the bound down instead.)
TEST_F(IFamilyTest, LabellingCountsEveryExcludedValueTried) {
  struct Case {
    int lo, hi;
    std::vector<int> excluded;
    std::vector<int> values;
    unsigned long long backtracks;
  };
  const Case cases[] = {
      {0, 6, {2, 3}, {0, 1, 4, 5, 6}, 7},
      {0, 6, {1, 2, 3, 4, 5}, {0, 6}, 7},
      {0, 6, {4, 5, 6}, {0, 1, 2, 3}, 4},
      {0, 6, {1, 3, 2}, {0, 4, 5, 6}, 7},
      {-3, 3, {-2, 0, 2}, {-3, -1, 1, 3}, 7},
      {10, 13, {11, 12}, {10, 13}, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "[" << k.lo << ", " << k.hi << "]");
    memset(cell, 0, sizeof cell);
    static int lo, hi;
    static std::vector<int> excluded;
    lo = -k.lo;
    hi = k.hi;
    excluded = k.excluded;
    Code c;
    Pred p(c);
    p.call((void*)&hltel, {0, A(x), (DWORD)lo}).call((void*)&hltelabs, {A(x), (DWORD)hi});
    for (int v : excluded) p.call((void*)&hnelabs, {A(x), (DWORD)v});
    p.call((void*)&Zqpred_hltov, {A(x), A(&outs[0])});
    void* r = p.end();
    Solutions s;
    s.outs = {&outs[0]};
    unsigned long long backtracks = rtlBacktrackCount;
    runPred(r, s);
    std::vector<std::vector<int>> expect;
    for (int v : k.values) expect.push_back({v});
    EXPECT_EQ(s.rows, expect);
    EXPECT_EQ(rtlBacktrackCount - backtracks, k.backtracks);
  }
}

// Values excluded one by one, in an order that moves the bounds past some of them, scattered far
// wider than a few dozen values apart, in the middle of the 32-bit range and at either end: the
// bounds after each exclusion and the values labelling gives are those that remain, and a value
// excluded twice, or beyond a bound, changes nothing.
TEST_F(IFamilyTest, ExcludedValuesNearAndFarApart) {
  static RtlTypeDescI domain;
  // (Each domain's ends are records: a range type ending at the end of the 32-bit range has
  // no record there, and excluding that end then leaves the bound where it is.)
  const long long lows[] = {-300, (long long)kMin + 1, (long long)kMax - 601};
  std::mt19937 rng(1217);
  for (long long low : lows) {
    for (int round = 0; round < 30; round++) {
      SCOPED_TRACE(testing::Message() << "from " << low << ", round " << round);
      domain = {{RtlKindI, 0, 0, 0}, (int)low, (int)(low + 600), nullptr};
      // Near values cluster around one point, far ones anywhere in the range or past its ends.
      long long centre = low + (long long)(rng() % 601);
      static std::vector<int> values;
      values.clear();
      std::set<long long> left;
      for (long long v = low; v <= low + 600; v++) left.insert(v);
      std::vector<Bounds> expect;
      for (int k = 0; k < 80; k++) {
        long long v = rng() % 3 ? centre + (long long)(rng() % 41) - 20 : low + (long long)(rng() % 661) - 30;
        // Every fifth exclusion is the lowest or highest value left, so that the bound moves.
        if (k % 5 == 4) v = k % 10 == 4 ? *left.begin() : *left.rbegin();
        if (v < kMin || v > kMax) continue;
        values.push_back((int)v);
        left.erase(v);
        expect.push_back({(int)*left.begin(), (int)*left.rbegin()});
      }
      static std::vector<Bounds> got;
      got.clear();
      EXPECT_TRUE(trial([] {
        hinitl(&domain, x);
        for (int v : values) {
          hnelabs(x, v);
          got.push_back(bounds(x));
        }
      }));
      EXPECT_EQ(got, expect);
      Code c;
      Pred p(c);
      p.call((void*)&hinitl, {A(&domain), A(x)});
      for (int v : values) p.call((void*)&hnelabs, {A(x), (DWORD)v});
      p.call((void*)&Zqpred_hltov, {A(x), A(&outs[0])});
      Solutions s;
      s.outs = {&outs[0]};
      runPred(p.end(), s);
      std::vector<std::vector<int>> rows;
      for (long long v : left) rows.push_back({(int)v});
      EXPECT_EQ(s.rows, rows);
    }
  }
}

// A bound that moves past excluded values stops at the end of the 32-bit range: every value
// up to it excluded fails, one left fixes the variable there.
TEST_F(IFamilyTest, BoundsPassExcludedValuesToTheEndsOfTheRange) {
  struct Case {
    const char* name;
    std::function<void()> post;
    bool holds;
    Bounds after;
  } cases[] = {
      {"down to the lowest value", [] { hltelabs(x, kMin + 3); for (int v : {kMin, kMin + 1, kMin + 2, kMin + 3}) hnelabs(x, v); }, false, {}},
      {"down to one value left", [] { hltelabs(x, kMin + 3); for (int v : {kMin + 1, kMin + 2, kMin + 3}) hnelabs(x, v); }, true, {kMin, kMin}},
      {"up to the highest value", [] { hltel(0, x, -(kMax - 3)); for (int v : {kMax, kMax - 1, kMax - 2, kMax - 3}) hnelabs(x, v); }, false, {}},
      {"up to one value left", [] { hltel(0, x, -(kMax - 3)); for (int v : {kMax - 1, kMax - 2, kMax - 3}) hnelabs(x, v); }, true, {kMax, kMax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bounds b{};
    EXPECT_EQ(trial(c.post, [&] { b = bounds(x); }), c.holds);
    if (c.holds) {
      EXPECT_EQ(b, c.after);
    }
  }
}

// N-queens on plain variables, labelled the last first: the solutions, and how many choice points
// and backtracks the search takes, which the propagation of the disequalities decides.
TEST_F(IFamilyTest, QueensSearchesAsItAlwaysHas) {
  struct Case {
    int n;
    size_t solutions;
    unsigned long long choicePoints, backtracks;
  } cases[] = {{4, 2, 4, 6}, {6, 4, 28, 74}, {8, 92, 258, 1006}, {9, 352, 1017, 4363}};
  static DWORD q[9];
  static DWORD* qs[9];
  static RtlTypeDescI col;
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.n << " queens");
    col = {{RtlKindI, 0, 0, 0}, 0, t.n - 1, nullptr};
    Code c;
    Pred p(c);
    for (int i = 0; i < t.n; i++) {
      q[i] = 0;
      qs[i] = &q[i];
      p.call((void*)&hinitl, {A(&col), A(&q[i])});
    }
    p.call((void*)&halldifferent, {(DWORD)t.n, A(qs)});
    for (int i = 0; i < t.n; i++)
      for (int j = i + 1; j < t.n; j++)
        p.call((void*)&hnel, {A(&q[i]), A(&q[j]), (DWORD)(i - j)}).call((void*)&hnel, {A(&q[i]), A(&q[j]), (DWORD)(j - i)});
    for (int i = t.n; i-- > 0;) p.call((void*)&Zqpred_hltov, {A(&q[i]), A(&outs[i])});
    Solutions s;
    for (int i = 0; i < t.n; i++) s.outs.push_back(&outs[i]);
    unsigned long long choicePoints = rtlChoicePointCount, backtracks = rtlBacktrackCount;
    runPred(p.end(), s);
    EXPECT_EQ(s.rows.size(), t.solutions);
    EXPECT_EQ(std::set<std::vector<int>>(s.rows.begin(), s.rows.end()).size(), t.solutions);
    for (const std::vector<int>& row : s.rows)
      for (int i = 0; i < t.n; i++)
        for (int j = i + 1; j < t.n; j++) {
          EXPECT_NE(row[i], row[j]);
          EXPECT_NE(std::abs(row[i] - row[j]), j - i);
        }
    EXPECT_EQ(rtlChoicePointCount - choicePoints, t.choicePoints);
    EXPECT_EQ(rtlBacktrackCount - backtracks, t.backtracks);
    for (int i = 0; i < t.n; i++) EXPECT_EQ(q[i], 0u);
  }
}

// A one-value range from hinitl has bounds that meet without fixing the variable: labelling it
// still fixes it, so that its disequality with another one-value variable is checked.
TEST_F(IFamilyTest, LabellingAOneValueRangeChecksItsRecords) {
  static RtlTypeDescI one = {{RtlKindI, 0, 0, 0}, 1, 1, nullptr};
  static RtlTypeDescI three = {{RtlKindI, 0, 0, 0}, 3, 3, nullptr};
  struct Case {
    const RtlTypeDescI* other;
    size_t solutions;
  } cases[] = {{&one, 0}, {&three, 1}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.other->low);
    Code c;
    Pred p(c);
    p.call((void*)&hinitl, {A(&one), A(x)}).call((void*)&hinitl, {A(t.other), A(y)});
    p.call((void*)&hnel, {A(x), A(y), 0}).call((void*)&Zqpred_hltov, {A(x), A(&outs[0])});
    Solutions s;
    s.outs = {&outs[0]};
    runPred(p.end(), s);
    EXPECT_EQ(s.rows.size(), t.solutions);
  }
}

TEST_F(IFamilyTest, LabellingWidthLimitAndUnconstrained) {
  struct Case {
    int lo, hi;
    DWORD code;  // 0: labels
  } cases[] = {
      {0, 0x40000000, 0},
      {-5, 0x40000000 - 5, 0},
      {0, 0x40000001, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)},
      {kMin, 0, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)},
      {0x3FFFFFFF, kMax, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.lo << ".." << t.hi);
    *x = 0;
    Code c;
    Pred p(c);
    if (t.lo != kMin) p.call((void*)&hltel, {0, A(x), (DWORD)-t.lo});
    p.call((void*)&hltelabs, {A(x), (DWORD)t.hi});
    p.call((void*)&Zqpred_hltov, {A(x), A(&outs[0])});
    void* r = p.end();
    Solutions s;
    s.outs = {&outs[0]};
    s.limit = 2;
    DWORD code = raisedBy([&] { runPred(r, s); });
    EXPECT_EQ(code, t.code);
    if (!t.code) {
      std::vector<std::vector<int>> expect{{t.lo}, {t.lo + 1}};
      EXPECT_EQ(s.rows, expect);
    }
    rtlChoiceReset();
  }
  Code c;
  void* r = Pred(c).call((void*)&Zqpred_hltov, {A(z), A(&outs[0])}).end();
  Solutions s;
  EXPECT_EQ(raisedBy([&] { runPred(r, s); }), errorCode(RTL_ERR_UNCONSTRAINED));
  rtlChoiceReset();
}

TEST_F(IFamilyTest, EveryValueOfARangeType) {
  static RtlTypeDescI range = {{RtlKindI, 0, 0, 0}, -2, 1, nullptr};
  static RtlTypeDescI wide = {{RtlKindI, 0, 0, 0}, -1, 0x40000000, nullptr};
  Code c;
  void* r = Pred(c).call((void*)&Zqpred_hvtov, {A(&range), A(&outs[0])}).end();
  Solutions s;
  s.outs = {&outs[0]};
  runPred(r, s);
  std::vector<std::vector<int>> expect{{-2}, {-1}, {0}, {1}};
  EXPECT_EQ(s.rows, expect);
  Code c2;
  void* r2 = Pred(c2).call((void*)&Zqpred_hvtov, {A(&wide), A(&outs[0])}).end();
  EXPECT_EQ(raisedBy([&] { runPred(r2, s); }), errorCode(RTL_ERR_TOO_MANY_BACKTRACKS));
  rtlChoiceReset();
}

// x != y + 2 with y constrained splits into x <= y + 1, then x >= y + 3.
TEST_F(IFamilyTest, EliminationSplitsDisequalities) {
  Code c;
  Pred p(c);
  p.call((void*)&hltel, {0, A(y), 0}).call((void*)&hltelabs, {A(y), 10}).call((void*)&hnel, {A(x), A(y), 2});
  p.call((void*)&Zqpred_helim, {A(x)});
  void* r = p.end();
  Solutions s;
  std::vector<Bounds> seenBounds;
  s.each = [&] { seenBounds.push_back(bounds(x)); };
  CellState before = snapshot(allCells());
  runPred(r, s);
  std::vector<Bounds> expect{{kMin, 11}, {3, kMax}};
  EXPECT_EQ(seenBounds, expect);
  EXPECT_TRUE(snapshot(allCells()) == before);
  // Two disequalities give four combinations; one whose other side is unconstrained is skipped.
  Code c2;
  Pred p2(c2);
  p2.call((void*)&hltel, {0, A(x), 0}).call((void*)&hltelabs, {A(x), 10});
  p2.call((void*)&hnelabs, {A(x), 4}).call((void*)&hnelabs, {A(x), 6}).call((void*)&hnel, {A(x), A(w), 0});
  p2.call((void*)&Zqpred_helim, {A(x)});
  s = Solutions();
  seenBounds.clear();
  s.each = [&] { seenBounds.push_back(bounds(x)); };
  // w is older: x != w sits on x, but w has a record (the list carrier), so it is split too.
  runPred(p2.end(), s);
  EXPECT_EQ(seenBounds.size(), 6u);
  EXPECT_EQ(seenBounds[0], (Bounds{0, 3}));
  // No disequality, an alias, or no records: one solution, nothing posted.
  Code c3;
  Pred p3(c3);
  p3.call((void*)&heql, {A(z), A(y), 1}).call((void*)&Zqpred_helim, {A(z)}).call((void*)&Zqpred_helim, {A(&cell[6])});
  s = Solutions();
  runPred(p3.end(), s);
  EXPECT_EQ(s.rows.size(), 1u);
}

TEST_F(IFamilyTest, ForceLabelsInSolverModeAndEliminatesOtherwise) {
  for (DWORD flags : {RTL_INIT_SOLVER, 0u}) {
    SCOPED_TRACE(flags);
    InitFlags = flags;
    Code c;
    Pred p(c);
    p.call((void*)&hltel, {0, A(x), 0}).call((void*)&hltelabs, {A(x), 2}).call((void*)&hnelabs, {A(x), 1});
    p.call((void*)&Zqpred_hforce, {A(x)});
    Solutions s;
    std::vector<Bounds> seenBounds;
    s.each = [&] { seenBounds.push_back(bounds(x)); };
    runPred(p.end(), s);
    if (flags) {
      std::vector<Bounds> expect{{0, 0}, {2, 2}};
      EXPECT_EQ(seenBounds, expect);
    } else {
      std::vector<Bounds> expect{{0, 0}, {2, 2}};  // the split meets the bounds each time
      EXPECT_EQ(seenBounds, expect);
    }
  }
}

// hkwakes withdraws x from the lists of the variables it refers to: their changes no longer
// reach it.  The trailed form is undone by backtracking.
TEST_F(IFamilyTest, KillingWakes) {
  EXPECT_TRUE(trial([] {
    hltel(x, y, 0);
    hkwakes(x);
    hltelabs(y, 3);
  }, [] { EXPECT_EQ(bounds(x).hi, kMax); }));
  EXPECT_TRUE(trial([] {
    hltel(x, y, 0);
    EXPECT_TRUE(trial([] { rtlKwakesTrailedI(x); }));
    hltelabs(y, 3);
  }, [] { EXPECT_EQ(bounds(x).hi, 3); }));
}

TEST_F(IFamilyTest, PairwiseExports) {
  struct Case {
    const char* name;
    int (WINAPI* fn)(int, DWORD**);
    std::vector<std::vector<int>> solutions;  // of three variables over 0..2
  } cases[] = {
      {"alldifferent", &halldifferent, {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}},
      {"allascending", &hallascending, {{0, 1, 2}}},
      {"alldescending", &halldescending, {{2, 1, 0}}},
      {"ascending", &hascending, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 1}, {0, 1, 2}, {0, 2, 2}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}}},
      {"descending", &hdescending, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}, {2, 2, 1}, {2, 2, 2}}},
  };
  static RtlTypeDescI range = {{RtlKindI, 0, 0, 0}, 0, 2, nullptr};
  static DWORD* list[3] = {&cell[4], &cell[5], &cell[6]};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Code c;
    Pred p(c);
    for (DWORD* v : list) p.call((void*)&hinitl, {A(&range), A(v)});
    p.call((void*)t.fn, {3, A(list)});
    for (int i = 0; i < 3; i++) p.call((void*)&Zqpred_hltov, {A(list[i]), A(&outs[i])});
    Solutions s;
    s.outs = {&outs[0], &outs[1], &outs[2]};
    runPred(p.end(), s);
    EXPECT_EQ(s.rows, t.solutions);
  }
  // None or one variable posts nothing.
  EXPECT_TRUE(trial([] {
    halldifferent(0, nullptr);
    hallascending(1, list);
  }, [] { EXPECT_EQ(*list[0], 0u); }));
}

// Roots found for the members of an alias chain are remembered while the store stays as it was:
// each step below changes the chains (a backtrack, a new alias, a fixed root) and the roots read
// afterwards must follow.
TEST_F(IFamilyTest, ResolvedRootsFollowEveryChangeOfTheChains) {
  auto root = [](DWORD* v, long long expectSum) {
    long long sum = -1;
    DWORD* r = rtlResolveI(v, &sum);
    EXPECT_EQ(sum, expectSum);
    return r;
  };
  EXPECT_TRUE(trial([] { heql(x, y, 1); heql(y, z, 2); }, [&] {
    EXPECT_EQ(root(x, 3), z);
    EXPECT_EQ(root(y, 2), z);
    // Failing back out of the inner trial takes y's alias away: x reaches y again.
    EXPECT_TRUE(trial([] { heql(z, w, 4); }, [&] { EXPECT_EQ(root(x, 7), w); }));
    EXPECT_EQ(root(x, 3), z);
    EXPECT_TRUE(trial([] { heqlabs(z, 10); }, [&] {
      EXPECT_EQ(root(x, 13), nullptr);
      EXPECT_EQ(bounds(x), (Bounds{13, 13}));
    }));
    EXPECT_EQ(root(x, 3), z);
  }));
  EXPECT_EQ(root(x, 0), x);
}

// The ways from cells to the ends of their chains stay remembered across backtracks while their
// records stay.  A backtrack gives back the records of x's way, and x's next alias takes the
// same address: each way that follows it must be walked afresh.
TEST_F(IFamilyTest, RememberedWaysFollowTheRecordsABacktrackGivesBack) {
  struct Case {
    const char* what;
    void (*then)();  // after x = y + 1 again
    DWORD* end;
    long long sum;
  };
  static const Case cases[] = {
      {"y aliased elsewhere", [] { heql(y, w, 5); }, w, 6},
      {"y fixed", [] { heqlabs(y, 7); }, nullptr, 8},
      {"y a root with a bound", [] { hltelabs(y, 3); }, y, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static DWORD first;
    static const Case* now;
    now = &c;
    EXPECT_TRUE(trial([] { heql(x, y, 1); heql(y, z, 2); }, [] {
      first = *x;
      long long sum = -1;
      EXPECT_EQ(rtlResolveI(x, &sum), z);
      EXPECT_EQ(sum, 3);
    }));
    EXPECT_TRUE(trial([] { heql(x, y, 1); now->then(); }, [] {
      ASSERT_EQ(*x, first) << "x's alias takes the address the backtrack gave back";
      long long sum = -1;
      EXPECT_EQ(rtlResolveI(x, &sum), now->end);
      EXPECT_EQ(sum, now->sum);
    }));
  }
}

// Walks over a variable's records skip its relative disequalities through words kept beside each
// record.  A backtrack gives those addresses to new records, here an upper bound under a new
// disequality: the bound must still be found below it.
TEST_F(IFamilyTest, RecordsAtReusedAddressesAreWalkedAfresh) {
  static DWORD first = 0;
  EXPECT_TRUE(trial([] {
    hnel(x, y, 100);  // y's watcher for x exists before the trials below
    hltelabs(x, 50);
  }, [] {
    EXPECT_TRUE(trial([] {
      hnel(x, y, 0);
      first = *x;
      hnel(x, y, 1);
    }, [] { EXPECT_EQ(bounds(x).hi, 50); }));
    EXPECT_TRUE(trial([] {
      hltelabs(x, 5);
      EXPECT_EQ(*x, first) << "the bound takes the first disequality's address";
      hnel(x, y, 2);
    }, [] { EXPECT_EQ(bounds(x).hi, 5); }));
  }));
}

// A value posted against x is settled by x's newest bounds and its disequalities, found through
// words kept beside each record.  After a backtrack a bound takes the address of a disequality
// the backtrack gave back: the words beside it must be the bound's own, and a disequality under
// a newer bound must still be found (posting it again records nothing).
TEST_F(IFamilyTest, ValuesAreSettledByTheRecordsAtReusedAddresses) {
  static DWORD first = 0;
  EXPECT_TRUE(trial([] {
    hltel(0, x, 0);
    hltelabs(x, 10);
  }, [] {
    EXPECT_TRUE(trial([] {
      hnelabs(x, 9);
      first = *x;
    }));
    EXPECT_TRUE(trial([] {
      hltelabs(x, 8);
      EXPECT_EQ(*x, first) << "the bound takes the disequality's address";
      hnelabs(x, 5);
      hltelabs(x, 7);
      DWORD top = *x;
      hnelabs(x, 5);
      EXPECT_EQ(*x, top) << "x <> 5 is recorded already";
      hnelabs(x, 7);
      hltel(0, x, -1);
      hnelabs(x, 1);
    }, [] { EXPECT_EQ(bounds(x), (Bounds{2, 6})); }));
  }));
}

// When y changes, x's records towards y are found through heads kept beside y's watcher for x.
// A backtrack takes back a head that named a record it gave back, and a record of the other kind
// takes that address: fixing y must still reach x's first disequality.
TEST_F(IFamilyTest, WatcherHeadsFollowBacktracks) {
  EXPECT_TRUE(trial([] {
    hltel(0, x, -1);
    hltelabs(x, 10);
    hnel(x, y, 1);
  }, [] {
    EXPECT_TRUE(trial([] { hnel(x, y, 2); }));
    EXPECT_TRUE(trial([] {
      hltel(x, y, 5);
      heqlabs(y, 0);
    }, [] { EXPECT_EQ(bounds(x), (Bounds{2, 5})); }));
  }));
}

// A cell made fresh by hinitl inside a choice point gets back on backtracking what it held before
// the choice point: nothing, a chain made before it, or one made before it and lengthened inside.
TEST_F(IFamilyTest, ACellMadeFreshIsRestoredByBacktracking) {
  static RtlTypeDescI range = {{RtlKindI, 0, 0, 0}, 1, 10, nullptr};
  struct Case {
    const char* name;
    void (*before)();
    void (*inside)();
  } cases[] = {
      {"made inside", [] {}, [] { hinitl(&range, x); hltelabs(x, 5); hinitl(&range, x); }},
      {"made before", [] { hinitl(&range, x); hltelabs(x, 5); }, [] { hinitl(&range, x); hltelabs(x, 7); }},
      {"made before, lengthened inside", [] { hinitl(&range, x); },
       [] { hltelabs(x, 5); hnel(x, y, 0); hinitl(&range, x); heqlabs(x, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* current;
    current = &c;
    memset(cell, 0, sizeof cell);
    c.before();
    CellState before = snapshot(allCells());
    EXPECT_TRUE(trial([] { current->inside(); }));
    EXPECT_TRUE(snapshot(allCells()) == before) << "not restored";
  }
}

// The heads describe x's chain as it was when they were made.  Made fresh by hinitl, x no longer
// has its old records towards y; a watcher made after hkwakes withdrew the old one still covers
// the records x had before.  Fixing y passes on what x's chain says now.
TEST_F(IFamilyTest, WatcherHeadsCoverTheChainTheCellHolds) {
  static RtlTypeDescI range = {{RtlKindI, 0, 0, 0}, 1, 10, nullptr};
  struct Case {
    const char* name;
    void (*body)();
    Bounds x;
  } cases[] = {
      {"made fresh", [] { hnel(x, y, 5); hnel(x, y, 1); hinitl(&range, x); }, {1, 10}},
      {"made fresh, then new records",
       [] { hnel(x, y, 5); hnel(x, y, 1); hinitl(&range, x); hnel(x, y, 1); hltel(x, y, 5); }, {2, 5}},
      {"a new watcher after hkwakes", [] { hnel(x, y, 1); hkwakes(x); hnel(x, y, 2); }, {3, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* current;
    current = &c;
    EXPECT_TRUE(trial([] {
      hinitl(&range, x);
      current->body();
      heqlabs(y, 0);
    }, [] { EXPECT_EQ(bounds(x), current->x); }));
  }
}

// Fixing x decides its records towards variables fixed before it.  Those whose notification went
// over x's records while x was open left absolute records on x that the value is checked against;
// the others (x withdrawn from their lists, made fresh since, or fixed by a notification that had
// not reached x yet) are decided against their values as they are.  (Cells: x younger than y, y
// than z, z than w.)
TEST_F(IFamilyTest, FixingDecidesTheRecordsTowardsFixedVariables) {
  static RtlTypeDescI range = {{RtlKindI, 0, 0, 0}, 1, 10, nullptr};
  static RtlTypeDescI pair = {{RtlKindI, 0, 0, 0}, 1, 2, nullptr};
  struct Case {
    const char* name;
    void (*body)();
    bool holds;
  } cases[] = {
      {"notified, then fixed at the excluded value", [] { hnel(x, y, 1); heqlabs(y, 3); heqlabs(x, 4); }, false},
      {"notified, then fixed at another value", [] { hnel(x, y, 1); heqlabs(y, 3); heqlabs(x, 5); }, true},
      {"notified bounds, then fixed beyond them",
       [] { hltel(x, y, 2); hltel(y, x, -1); heqlabs(y, 3); heqlabs(x, 6); }, false},
      {"notified bounds, then fixed between them",
       [] { hltel(x, y, 2); hltel(y, x, -1); heqlabs(y, 3); heqlabs(x, 5); }, true},
      {"the other made fresh, then fixed at the excluded value",
       [] { hnel(x, y, 1); hinitl(&range, y); heqlabs(y, 3); heqlabs(x, 4); }, false},
      {"the other made fresh, then fixed at another value",
       [] { hnel(x, y, 1); hinitl(&range, y); heqlabs(y, 3); heqlabs(x, 5); }, true},
      {"fixed through an alias of the other", [] { hnel(x, y, 1); heql(y, w, 0); heqlabs(w, 3); heqlabs(x, 4); }, false},
      // y's notification goes over x's records towards y, which x's list of watchers to visit
      // holds below z's: x's fixing still reaches z.
      {"the other notified, a third one open",
       [] { hnel(x, y, 1); hnel(x, z, 1); heqlabs(y, 3); heqlabs(x, 5); heqlabs(z, 4); }, false},
      {"the other notified, a third one open, holding",
       [] { hnel(x, y, 1); hnel(x, z, 1); heqlabs(y, 3); heqlabs(x, 5); heqlabs(z, 3); }, true},
      {"withdrawn from the list, then fixed at the excluded value",
       [] { hnel(x, y, 1); hkwakes(x); heqlabs(y, 3); heqlabs(x, 4); }, false},
      {"withdrawn from the list, then fixed at another value",
       [] { hnel(x, y, 1); hkwakes(x); heqlabs(y, 3); heqlabs(x, 5); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* current;
    current = &c;
    memset(cell, 0, sizeof cell);
    EXPECT_EQ(trial([] {
      hinitl(&range, x);
      hinitl(&range, y);
      current->body();
    }), c.holds);
  }
  // Fixed in the middle of a notification: z = 1 leaves x only 2, which leaves y only 1, and y's
  // fixing meets y <> z before z's notification has reached y; x = 1 leaves y only 2, which
  // leaves z only 1, fixed after x and its notification over before x's records are decided.
  // With 3 nothing is fixed.
  struct Cascade {
    const char* name;
    void (*body)(int);
  } cascades[] = {
      {"before the notification reached it", [](int v) {
         hinitl(&pair, x);
         hinitl(&pair, y);
         hnel(y, z, 0);
         hnel(x, z, 0);
         hnel(x, y, 0);
         heqlabs(z, v);
       }},
      {"the other fixed after it", [](int v) {
         hinitl(&pair, x);
         hinitl(&pair, z);
         hnel(y, z, 0);
         hnel(x, y, 0);
         hnel(x, z, 0);
         heqlabs(y, v);
       }},
  };
  for (const Cascade& c : cascades) {
    for (int v : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(v));
      static const Cascade* current;
      static int value;
      current = &c;
      value = v;
      memset(cell, 0, sizeof cell);
      CellState before = snapshot(allCells());
      EXPECT_EQ(trial([] { current->body(value); }), v == 3);
      EXPECT_TRUE(snapshot(allCells()) == before) << "not restored";
    }
  }
}

// A variable fixed directly decides its records towards the others itself, and the changes of a
// variable it watches, its watcher first in their list, look past it from then on.  A watcher
// that joins the list after that, or one whose cell was made fresh and names the variable again,
// hears the changes once more.  (Cells: x younger than y, y than z.)
TEST_F(IFamilyTest, ChangesLookPastTheWatchersOfVariablesFixedDirectly) {
  static RtlTypeDescI range = {{RtlKindI, 0, 0, 0}, 1, 10, nullptr};
  struct Case {
    const char* name;
    void (*body)();
    bool holds;
  } cases[] = {
      {"fixed, then the other fixed", [] { hnel(x, z, 1); heqlabs(x, 5); heqlabs(z, 4); }, false},
      {"fixed, then the other fixed, holding", [] { hnel(x, z, 1); heqlabs(x, 5); heqlabs(z, 3); }, true},
      {"a watcher joining after, fixed at the excluded value",
       [] { hnel(x, z, 1); heqlabs(x, 5); hnel(y, z, 1); heqlabs(z, 3); heqlabs(y, 4); }, false},
      {"a watcher joining after, fixed at another value",
       [] { hnel(x, z, 1); heqlabs(x, 5); hnel(y, z, 1); heqlabs(z, 3); heqlabs(y, 5); }, true},
      {"made fresh, naming the other again, fixed at the excluded value",
       [] { hnel(x, z, 1); heqlabs(x, 5); hinitl(&range, x); hnel(x, z, 1); heqlabs(z, 3); heqlabs(x, 4); }, false},
      {"made fresh, naming the other again, fixed at another value",
       [] { hnel(x, z, 1); heqlabs(x, 5); hinitl(&range, x); hnel(x, z, 1); heqlabs(z, 3); heqlabs(x, 5); }, true},
      {"made fresh, an alias of the other",
       [] { hnel(x, z, 1); heqlabs(x, 5); hinitl(&range, x); heql(x, z, 1); heqlabs(z, 3); heqlabs(x, 5); }, false},
      {"fixed behind a watcher still open",
       [] { hnel(x, z, 1); hnel(y, z, 1); heqlabs(x, 5); heqlabs(z, 3); heqlabs(y, 4); }, false},
      {"fixed behind a watcher still open, holding",
       [] { hnel(x, z, 1); hnel(y, z, 1); heqlabs(x, 5); heqlabs(z, 3); heqlabs(y, 5); }, true},
      {"both fixed, the newer first",
       [] { hnel(x, z, 1); hnel(y, z, 2); heqlabs(y, 7); heqlabs(x, 6); heqlabs(z, 5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const Case* current;
    current = &c;
    memset(cell, 0, sizeof cell);
    CellState before = snapshot(allCells());
    EXPECT_EQ(trial([] {
      hinitl(&range, x);
      hinitl(&range, y);
      hinitl(&range, z);
      current->body();
    }), c.holds);
    EXPECT_TRUE(snapshot(allCells()) == before) << "not restored";
  }
}

// A chain of 50000 differences: a bound at one end reaches the other without deepening the
// machine stack.
TEST_F(IFamilyTest, LongChainsPropagateOnTheTaskStack) {
  const int n = 50000;
  std::vector<DWORD> chain(n, 0);
  std::vector<DWORD*> cells;
  for (DWORD& c : chain) cells.push_back(&c);
  EXPECT_TRUE(trial([&] {
    // c[i] <= c[i+1] - 1, posted from the older end so that each new link finds no dependents.
    for (int i = n - 2; i >= 0; i--) hltel(cells[i], cells[i + 1], -1);
    hltelabs(cells[n - 1], 0);
  }, [&] {
    EXPECT_EQ(bounds(cells[0]).hi, -(n - 1));
    EXPECT_EQ(bounds(cells[n / 2]).hi, -(n - 1 - n / 2));
  }));
  EXPECT_GE(rtlIStackHighWater(), n / 2);
  for (DWORD c : chain) EXPECT_EQ(c, 0u);
}

// ---------------------------------------------------------------------------------------------
// Oracle: random small systems labelled in order give exactly the brute-force solutions, in
// ascending (lexicographic) order.

struct Rel {
  int kind;  // 0 x = y + c, 1 x != y + c, 2 x <= y + c
  int a, b;  // variable indexes, -1 for the constant 0
  int c;
  bool holds(const std::vector<int>& v) const {
    long long l = a < 0 ? 0 : v[a], r = (b < 0 ? 0 : v[b]) + (long long)c;
    return kind == 0 ? l == r : kind == 1 ? l != r : l <= r;
  }
};

TEST_F(IFamilyTest, RandomSystemsAgainstBruteForce) {
  std::mt19937 rng(20261215);
  static DWORD vars[5];
  static RtlTypeDescI domain[5];
  int withSolutions = 0;
  for (int round = 0; round < 300; round++) {
    int n = 2 + (int)(rng() % 4);
    // Every third round eliminates each variable first: the splits are disjoint, so the same
    // solutions come, grouped by the splits (compared as a sorted list).
    bool eliminate = round % 3 == 2;
    // The variables are labelled in a shuffled order; solutions ascend in that order.
    std::vector<int> order(n);
    for (int i = 0; i < n; i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int> lo(n), hi(n);
    for (int i = 0; i < n; i++) {
      lo[i] = (int)(rng() % 3) - 1;
      hi[i] = lo[i] + (int)(rng() % 4);
      domain[i] = {{RtlKindI, 0, 0, 0}, lo[i], hi[i], nullptr};
      vars[i] = 0;
    }
    std::vector<Rel> rels;
    int m = 1 + (int)(rng() % 7);
    for (int k = 0; k < m; k++) {
      Rel r;
      r.kind = (int)(rng() % 3);
      r.a = (int)(rng() % (n + 1)) - 1;
      r.b = (int)(rng() % (n + 1)) - 1;
      if (r.a < 0 && r.b < 0) r.a = 0;
      if (r.kind != 2 && r.a < 0) std::swap(r.a, r.b);  // = and != take the constant on the right
      r.c = (int)(rng() % 9) - 4;
      rels.push_back(r);
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    Code c;
    Pred p(c);
    for (int i = 0; i < n; i++) p.call((void*)&hinitl, {A(&domain[i]), A(&vars[i])});
    for (const Rel& r : rels) {
      DWORD va = r.a < 0 ? 0 : A(&vars[r.a]), vb = r.b < 0 ? 0 : A(&vars[r.b]);
      const void* fn = r.kind == 0 ? (void*)&heql : r.kind == 1 ? (void*)&hnel : (void*)&hltel;
      if (r.kind != 2 && r.b < 0) fn = r.kind == 0 ? (void*)&heqlabs : (void*)&hnelabs;
      if (r.kind != 2 && r.b < 0) p.call(fn, {va, (DWORD)r.c});
      else p.call(fn, {va, vb, (DWORD)r.c});
    }
    if (eliminate)
      for (int i = 0; i < n; i++) p.call((void*)&Zqpred_helim, {A(&vars[i])});
    for (int i : order) p.call((void*)&Zqpred_hltov, {A(&vars[i]), A(&outs[i])});
    Solutions s;
    for (int i : order) s.outs.push_back(&outs[i]);
    runPred(p.end(), s);

    // Every assignment in ascending order of the labelling order, filtered.
    std::vector<std::vector<int>> expect;
    std::vector<int> v(lo);
    for (;;) {
      bool ok = true;
      for (const Rel& r : rels) ok = ok && r.holds(v);
      if (ok) {
        std::vector<int> row;
        for (int i : order) row.push_back(v[i]);
        expect.push_back(row);
      }
      int k = n - 1;
      while (k >= 0 && v[order[k]] == hi[order[k]]) v[order[k]] = lo[order[k]], k--;
      if (k < 0) break;
      v[order[k]]++;
    }
    if (eliminate) std::sort(s.rows.begin(), s.rows.end());
    EXPECT_EQ(s.rows, expect);

    if (!expect.empty()) withSolutions++;
    for (int i = 0; i < n; i++) EXPECT_EQ(vars[i], 0u);
  }
  EXPECT_GT(withSolutions, 30);  // the generator makes both kinds of system
}


// Oracle: postings interleaved with labelling and elimination, on domains that sometimes sit at
// either end of the 32-bit range (so that offsets and sums pass 32 bits): the solutions are the
// brute-force ones as a set (splits may repeat a solution), and after the postings alone every
// variable's bounds contain every solution.
TEST_F(IFamilyTest, InterleavedSystemsAtTheEndsOfTheRange) {
  std::mt19937 rng(7031);
  static DWORD vars[6];
  static RtlTypeDescI domain[6];
  for (int round = 0; round < 400; round++) {
    int n = 2 + (int)(rng() % 4);
    // Each variable's domain sits near 0 or at one end of the range; a relation's constant is
    // chosen near the difference of its sides' domains, which takes it past 32 bits.
    std::vector<int> lo(n), hi(n);
    std::vector<long long> base(n);
    for (int i = 0; i < n; i++) {
      int where = (int)(rng() % 3);
      base[i] = where == 0 ? 0 : where == 1 ? kMax - 6LL : (long long)kMin;
      lo[i] = (int)(base[i] + rng() % 3);
      hi[i] = lo[i] + (int)(rng() % 4);
      domain[i] = {{RtlKindI, 0, 0, 0}, lo[i], hi[i], nullptr};
      vars[i] = 0;
    }
    // Steps: a relation, or -1 - i to label variable i, or -100 - i to eliminate it.
    std::vector<Rel> rels;
    std::vector<int> steps;
    int m = 1 + (int)(rng() % 8);
    for (int k = 0; k < m; k++) {
      int what = (int)(rng() % 5);
      if (what < 2) {
        steps.push_back((what ? -100 : -1) - (int)(rng() % n));
        continue;
      }
      Rel r;
      r.kind = (int)(rng() % 3);
      r.a = (int)(rng() % (n + 1)) - 1;
      r.b = (int)(rng() % (n + 1)) - 1;
      if (r.a < 0 && r.b < 0) r.a = 0;
      if (r.kind != 2 && r.a < 0) std::swap(r.a, r.b);
      long long cc = (long long)(rng() % 9) - 4 + (r.a < 0 ? 0 : base[r.a]) - (r.b < 0 ? 0 : base[r.b]);
      r.c = cc < kMin || cc > kMax ? (int)(cc < 0 ? kMin : kMax) : (int)cc;
      steps.push_back((int)rels.size());
      rels.push_back(r);
    }
    SCOPED_TRACE(testing::Message() << "round " << round);
    auto postRel = [&](Pred* p, const Rel& r) {
      DWORD* va = r.a < 0 ? nullptr : &vars[r.a];
      DWORD* vb = r.b < 0 ? nullptr : &vars[r.b];
      if (!p) {
        if (r.kind == 0) heql(va, vb, r.c);
        else if (r.kind == 1) hnel(va, vb, r.c);
        else hltel(va, vb, r.c);
        return;
      }
      const void* fn = r.kind == 0 ? (void*)&heql : r.kind == 1 ? (void*)&hnel : (void*)&hltel;
      p->call(fn, {A(va), A(vb), (DWORD)r.c});
    };

    std::set<std::vector<int>> expect;
    std::vector<int> v(lo);
    for (;;) {
      bool ok = true;
      for (const Rel& r : rels) ok = ok && r.holds(v);
      if (ok) expect.insert(v);
      int k = n - 1;
      while (k >= 0 && v[k] == hi[k]) v[k] = lo[k], k--;
      if (k < 0) break;
      v[k]++;
    }

    std::vector<int> blo(n), bhi(n);
    bool posted = trial([&] {
      for (int i = 0; i < n; i++) hinitl(&domain[i], &vars[i]);
      for (const Rel& r : rels) postRel(nullptr, r);
    }, [&] { for (int i = 0; i < n; i++) rtlBoundsI(&vars[i], &blo[i], &bhi[i]); });
    if (!expect.empty()) {
      ASSERT_TRUE(posted);
    }
    if (posted) {
      for (const std::vector<int>& e : expect) {
        for (int i = 0; i < n; i++) {
          EXPECT_GE(e[i], blo[i]) << "variable " << i;
          EXPECT_LE(e[i], bhi[i]) << "variable " << i;
        }
      }
    }

    Code c;
    Pred p(c);
    for (int i = 0; i < n; i++) p.call((void*)&hinitl, {A(&domain[i]), A(&vars[i])});
    for (int st : steps) {
      if (st >= 0) postRel(&p, rels[st]);
      else if (st > -100) p.call((void*)&Zqpred_hltov, {A(&vars[-1 - st]), A(&outs[-1 - st])});
      else p.call((void*)&Zqpred_helim, {A(&vars[-100 - st])});
    }
    for (int i = 0; i < n; i++) p.call((void*)&Zqpred_hltov, {A(&vars[i]), A(&outs[i])});
    Solutions s;
    for (int i = 0; i < n; i++) s.outs.push_back(&outs[i]);
    runPred(p.end(), s);
    EXPECT_EQ(std::set<std::vector<int>>(s.rows.begin(), s.rows.end()), expect);
    for (int i = 0; i < n; i++) EXPECT_EQ(vars[i], 0u);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A change of a root passes over the aliases below it that pass it on to nothing, a chain of
// them or a run in the root's list at once.  What the aliases pass on must still arrive: a
// watcher of an alias made while it was a root, and a value or bound that does not fit 32 bits
// for an alias far below.

TEST_F(IFamilyTest, ChangesReachEverythingBelowTheAliases) {
  // cell[0] is the youngest; a, b, c form the chain a -> b -> c, p and the q's a run in p's list.
  static DWORD* const v = &cell[0];
  static DWORD* const a = &cell[1];
  static DWORD* const b = &cell[2];
  static DWORD* const c = &cell[3];
  static DWORD* const q1 = &cell[4];
  static DWORD* const q2 = &cell[5];
  static DWORD* const q3 = &cell[6];
  static DWORD* const p = &cell[7];
  struct Case {
    const char* name;
    void (*post)();
    void (*change)();
    bool holds;
    DWORD* watched;
    Bounds expect;
  } cases[] = {
      {"a bound through a chain to a watcher of its far end",
       [] { hltel(v, a, 0); heql(a, b, 1); heql(b, c, 1); }, [] { hltelabs(c, 5); }, true, v, {kMin, 7}},
      {"a value through a chain to a disequality",
       [] { hltel(0, v, 0); hltelabs(v, 9); hnel(v, a, 0); heql(a, b, 1); heql(b, c, 1); },
       [] { heqlabs(c, 3); hltelabs(v, 5); }, true, v, {0, 4}},
      {"a run broken by an alias with a watcher",
       [] { hltel(v, q2, -1); heql(q1, p, 1); heql(q2, p, 2); heql(q3, p, 3); }, [] { hltelabs(p, 10); }, true, v,
       {kMin, 11}},
      {"an inert alias in a run", [] { heql(q1, p, 1); heql(q2, p, 2); hkwakes(q1); heql(q3, p, 3); },
       [] { heqlabs(p, 4); }, true, q3, {7, 7}},
      {"a value that does not fit at the end of a chain", [] { heql(a, b, kMax); heql(b, c, kMax); },
       [] { heqlabs(c, 0); }, false, nullptr, {}},
      {"a value that fits at the end of a chain", [] { heql(a, b, kMax); heql(b, c, kMax); },
       [] { heqlabs(c, -kMax); }, true, a, {kMax, kMax}},
      {"a value that does not fit below offsets beyond 32 bits",
       [] { heql(v, a, kMax); heql(a, b, kMax); heql(b, c, kMax); }, [] { heqlabs(c, kMin); }, false, nullptr, {}},
      {"a lower bound that does not fit at the end of a chain", [] { heql(a, b, kMax); heql(b, c, kMax); },
       [] { hltel(0, c, 0); }, false, nullptr, {}},
      {"an upper bound beyond 32 bits at the end of a chain",
       [] { hltel(0, c, kMax); heql(a, b, kMax); heql(b, c, kMax); }, [] { hltelabs(c, 0); }, true, b, {0, kMax}},
      {"a value that does not fit at the end of a run", [] { heql(q1, p, 1); heql(q2, p, kMax); heql(q3, p, 2); },
       [] { heqlabs(p, 1); }, false, nullptr, {}},
      {"a lower bound that fits in a run", [] { heql(q1, p, kMin); heql(q2, p, kMax); heql(q3, p, 2); },
       [] { hltel(0, p, 0); }, true, q1, {kMin, kMin + kMax}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    static const Case* now;
    now = &t;
    CellState before = snapshot(allCells());
    EXPECT_EQ(trial([] { now->post(); now->change(); }, [] { EXPECT_EQ(bounds(now->watched), now->expect); }),
              t.holds);
    EXPECT_TRUE(snapshot(allCells()) == before);
  }
}

// Labelling a variable that its chain fixes already: the shapes Zqpred_hltov settles without a
// call and those it leaves to the general path.  x is labelled twice after each value of w, the
// chain's root (the second time through the way the first one remembered, and after a backtrack
// through the way remembered before it).
TEST_F(IFamilyTest, LabellingVariablesFixedThroughTheirChains) {
  struct Eq {
    DWORD* a;
    DWORD* b;
    int c;
  };
  struct Case {
    const char* name;
    std::vector<Eq> chain;  // posted in this order
    int lo, hi;             // w's range
    long long sum;          // x = w + sum
  } cases[] = {
      {"x an alias of w", {{x, w, 2}}, 0, 2, 2},
      {"x at the end of a chain", {{x, y, 1}, {y, z, 1}, {z, w, 1}}, 0, 2, 3},
      {"a chain whose sum passes 32 bits on the way", {{x, y, kMax}, {y, z, kMax}, {z, w, 0}}, kMin, kMin + 1,
       2LL * kMax},
      {"a chain whose sum is beyond 32 bits", {{x, y, kMax}, {y, z, kMax}, {z, w, 1}}, kMin, kMin + 2,
       2LL * kMax + 1},
      {"a wide alias on the way", {{y, z, kMax}, {x, y, kMax}, {z, w, 0}}, kMin, kMin + 2, 2LL * kMax},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    static RtlTypeDescI range;
    range = {{RtlKindI, 0, 0, 0}, t.lo, t.hi, nullptr};
    Code c;
    Pred p(c);
    p.call((void*)&hinitl, {A(&range), A(w)});
    for (const Eq& e : t.chain) p.call((void*)&heql, {A(e.a), A(e.b), (DWORD)e.c});
    p.call((void*)&Zqpred_hltov, {A(w), A(&outs[0])});
    p.call((void*)&Zqpred_hltov, {A(x), A(&outs[1])});
    p.call((void*)&Zqpred_hltov, {A(x), A(&outs[2])});
    Solutions s;
    s.outs = {&outs[0], &outs[1], &outs[2]};
    CellState before = snapshot(allCells());
    runPred(p.end(), s);
    std::vector<std::vector<int>> expect;
    for (long long v = t.lo; v <= t.hi; v++)
      if (v + t.sum >= kMin && v + t.sum <= kMax) expect.push_back({(int)v, (int)(v + t.sum), (int)(v + t.sum)});
    EXPECT_EQ(s.rows, expect);
    EXPECT_TRUE(snapshot(allCells()) == before);
  }
}
