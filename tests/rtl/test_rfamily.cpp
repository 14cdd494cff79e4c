// The R family: difference constraints over doubles, strict and non-strict orders, bounds
// through the records' other sides, forcing, and a brute-force oracle that fixes every variable.
#include <math.h>
#include <random>
#include "rfamily.h"
#include "rtl_test_solver.h"
#include "runner.h"

using namespace rtltest;

namespace {

// The cells are static so that captureless lambdas can name them. Their order matters too: x, at
// the lower address, counts as younger than y, and RecordLayoutAndPlacement expects the record of
// a relation between them on x.
DWORD cell[6];
DWORD* const x = &cell[0];
DWORD* const y = &cell[1];
DWORD* const z = &cell[2];
std::vector<DWORD*> allCells() { return {&cell[0], &cell[1], &cell[2], &cell[3], &cell[4], &cell[5]}; }

// What rtlRealBounds stores, with the matching sign, for a side that has no bound. It is slightly
// below the largest double and is compared exactly, so it has to be this very literal and not the
// numeric limit.
const double kNone = 1.797693e308;

struct RBounds {
  // Bit 1 says that lo is a real bound, bit 2 that hi is one: 3 is both, 0 neither.
  int have;
  double lo, hi;
  // No tolerance is applied: the tests tell 0.1 + 0.2 from 0.3, which differ in the last bits.
  bool operator==(const RBounds& o) const { return have == o.have && lo == o.lo && hi == o.hi; }
};
std::ostream& operator<<(std::ostream& o, const RBounds& b) {
  return o << "{" << b.have << ", " << b.lo << ", " << b.hi << "}";
}
RBounds bounds(DWORD* v) {
  RBounds b;
  b.have = rtlRealBounds(v, &b.lo, &b.hi);
  return b;
}

class RFamilyTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    memset(cell, 0, sizeof cell);
  }
};

TEST_F(RFamilyTest, PostingTable) {
  struct Expect {
    DWORD* v;
    RBounds b;
  };
  // In the bodies f(a, c, b) relates a to b + c, and a null variable stands for the constant 0.
  // Thus rltel(nullptr, -2, x) is 0 <= x - 2, a lower bound of 2. With x <= y + 1 and y <= 3 it
  // gives x the range 2 to 4 and y the range 1 to 3.
  struct Case {
    const char* name;
    std::function<void()> body;
    bool holds;
    std::vector<Expect> expect;
  } cases[] = {
      {"different after at most is strict", [] { rltel(x, 0, y); rnel(x, 0, y); }, true, {}},
      {"then the reverse order fails", [] { rltel(x, 0, y); rnel(x, 0, y); rltel(y, 0, x); }, false, {}},
      {"at most both ways makes an alias", [] { rltel(x, 1.5, y); rltel(y, -1.5, x); reql(y, 2.0, nullptr); },
       true, {{x, {3, 3.5, 3.5}}}},
      {"fixed, then strictly below zero", [] { reql(x, 2.5, nullptr); rltl(x, 0, nullptr); }, false, {}},
      {"fixed, then strictly below itself", [] { reql(x, 2.5, nullptr); rltl(x, 2.5, nullptr); }, false, {}},
      {"fixed, then strictly below more", [] { reql(x, 2.5, nullptr); rltl(x, 2.6, nullptr); }, true, {{x, {3, 2.5, 2.5}}}},
      {"offsets compare exactly", [] { reql(x, 0.1, y); reql(y, 0.2, nullptr); reql(x, 0.3, nullptr); }, false, {}},
      {"same variable", [] { reql(x, 0, x); rltel(x, 0, x); rltl(x, 1, x); rnel(x, 1, x); }, true, {}},
      {"same variable, strict", [] { rltl(x, 0, x); }, false, {}},
      {"same variable, different", [] { rnel(x, 0, x); }, false, {}},
      {"bounds through the other side", [] { rltel(x, 1, y); rltel(y, 3, nullptr); rltel(nullptr, -2, x); },
       true, {{x, {3, 2, 4}}, {y, {3, 1, 3}}}},
      {"no bounds", [] { rltl(x, 1, y); rnel(x, 0, nullptr); }, true, {{x, {0, -kNone, kNone}}}},
      {"strict bounds are not bounds", [] { rltl(x, 1, nullptr); rltl(nullptr, 1, x); }, true, {{x, {0, -kNone, kNone}}}},
      // y <= z is derived and recorded on y; z itself receives nothing.
      {"a transitive relation reaches the older", [] { rltel(nullptr, -1, y); rltel(y, 0, x); rltel(x, 0, z); },
       true, {{x, {1, 1, kNone}}, {z, {0, -kNone, kNone}}}},
      {"strict against non-strict", [] { rltl(x, 0, y); rltel(y, 0, x); }, false, {}},
      {"greater and at most", [] { rltl(y, 0, x); rltel(x, 0, y); }, false, {}},
      {"at most and at least meet: alias", [] { rltel(x, 2, y); rltel(y, -2, x); rnel(x, 2, y); }, false, {}},
      {"different with equal bounds turns strict", [] { rltel(x, 0, nullptr); rnel(x, 0, nullptr); rltel(nullptr, 0, x); },
       false, {}},
      {"an alias re-posts the younger's records", [] { rltel(x, 1, nullptr); reql(x, 0, y); rltl(nullptr, -1, y); },
       false, {}},
      {"NaN offsets: only different holds", [] { rnel(x, NAN, y); }, true, {}},
      {"NaN offsets: at most cannot hold", [] { rltel(x, NAN, y); }, false, {}},
      {"NaN offsets: equal cannot hold", [] { reql(x, NAN, nullptr); }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All six cells are compared, including those a case does not use, so that a stray write shows
    // up as well.
    CellState before = snapshot(allCells());
    std::vector<RBounds> got;
    // Bounds are collected inside the trial because its postings are undone by the time it
    // returns.
    bool ok = trial(c.body, [&] {
      for (const Expect& e : c.expect) got.push_back(bounds(e.v));
    });
    EXPECT_EQ(ok, c.holds);
    // When the outcome itself is wrong, `got` may be empty; the failure is already reported and
    // the bounds are not compared.
    if (ok && c.holds) {
      ASSERT_EQ(got.size(), c.expect.size());
      for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], c.expect[i].b) << "variable " << i;
    }
    EXPECT_TRUE(snapshot(allCells()) == before) << "not restored";
  }
}

TEST_F(RFamilyTest, RecordLayoutAndPlacement) {
  EXPECT_TRUE(trial([] { rltl(y, 2.25, x); }, [] {
    // y < x + 2.25 goes on the younger x as x > y - 2.25.
    EXPECT_EQ(*y, 0u);
    // A constrained variable's cell holds the address of its record as a 32-bit word, while y
    // stays 0 because the relation is stored on one side only.
    const RtlRRecord* r = (const RtlRRecord*)(ULONG_PTR)*x;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag, (unsigned)RtlTagRealGt);
    EXPECT_EQ((char)r->tag, ']');
    EXPECT_EQ(r->other, (RtlWord*)y);
    EXPECT_EQ(r->offset, -2.25);
    // With a single record the link leads back to the variable's own cell, which closes the chain.
    EXPECT_EQ(r->link, (RtlWord*)x);
    EXPECT_EQ(r->family, 0u);
  }));
  // The two arrays run in parallel: tags[i] is the character whose code must equal codes[i].
  const char tags[] = {'W', 'Y', '[', ']', '_', 'a'};
  const unsigned codes[] = {RtlTagRealAlias, RtlTagRealNe, RtlTagRealLt, RtlTagRealGt, RtlTagRealLe, RtlTagRealGe};
  for (int i = 0; i < 6; i++) EXPECT_EQ((unsigned)tags[i], codes[i]);
}

TEST_F(RFamilyTest, ForcingAndValues) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    DWORD code;
    double value;
  } cases[] = {
      {"bounds meet", [] { rltel(x, 1, nullptr); rltel(nullptr, -1, x); }, 0, 1.0},
      {"bounds differ", [] { rltel(x, 2, nullptr); rltel(nullptr, -1, x); }, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS), 0},
      {"no lower bound", [] { rltel(x, 2, nullptr); }, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS), 0},
      {"through an alias", [] { reql(x, 0.5, y); reql(y, -4, nullptr); }, 0, -3.5},
      // The bound is 0.1 + 0.2; posting it back through the chain would not resolve exactly.
      {"fixed through an inexact chain", [] { reql(x, 0.1, y); reql(y, 0.2, nullptr); }, 0, 0.1 + 0.2},
      {"an alias of a root whose bounds meet", [] { reql(x, 0.1, y); rltel(y, 0.2, nullptr); rltel(nullptr, -0.2, y); },
       0, 0.1 + 0.2},
  };
  // Forcing acts only with this bit set. Assigning, not or-ing, clears every other flag for these
  // cases.
  InitFlags = RTL_INIT_SOLVER;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    double v = 0;
    DWORD code = 0;
    EXPECT_TRUE(trial(t.setup, [&] {
      code = raisedBy([&] { rtlRealValue(x, &v); });
      // raisedBy gives 0 when nothing was raised. Only then is there a value, and the variable's
      // bounds must have met at exactly that value: x = y + 0.5 with y = -4 gives -3.5 on both
      // sides.
      if (!code) {
        EXPECT_EQ(bounds(x), (RBounds{3, t.value, t.value}));
      }
    }));
    EXPECT_EQ(code, t.code);
    if (!t.code) {
      EXPECT_EQ(v, t.value);
    }
    // A case may have ended in a raise, so the choice state is cleared before the next one starts.
    rtlChoiceReset();
  }
  // Without the solver bit forcing does nothing, even where the bounds differ.
  InitFlags = 0;
  EXPECT_TRUE(trial([] { rltel(x, 2, nullptr); }, [] { EXPECT_EQ(raisedBy([] { rtlRealForce(x); }), 0u); }));
}

TEST_F(RFamilyTest, PairwiseExports) {
  // Static, so the lambdas below can use it without capturing it.
  static DWORD* list[3] = {&cell[3], &cell[4], &cell[5]};
  auto fix = [](double a, double b, double c) {
    reql(list[0], a, nullptr);
    reql(list[1], b, nullptr);
    reql(list[2], c, nullptr);
  };
  // The triples separate the variants: 1, 2, 1 fails alldifferent through the first and third
  // values, which are not neighbours, and 1, 2, 2 fails the strict allascending but holds for
  // ascending.
  struct Case {
    const char* name;
    int (WINAPI* fn)(int, DWORD**);
    double a, b, c;
    bool holds;
  } cases[] = {
      {"alldifferent", &ralldifferent, 1, 2, 1, false}, {"alldifferent", &ralldifferent, 1, 2, 3, true},
      {"allascending", &rallascending, 1, 2, 2, false}, {"allascending", &rallascending, 1, 2, 3, true},
      {"alldescending", &ralldescending, 3, 2, 2, false}, {"alldescending", &ralldescending, 3, 2, 1, true},
      {"ascending", &rascending, 1, 2, 2, true}, {"ascending", &rascending, 2, 1, 2, false},
      {"descending", &rdescending, 2, 2, 1, true}, {"descending", &rdescending, 1, 2, 1, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.name << " " << t.a << " " << t.b << " " << t.c);
    // Posting first leaves relations between open variables that must react to the later fixing;
    // the next line fixes first, so the relations meet known values. Both orders must agree.
    EXPECT_EQ(trial([&] { t.fn(3, list); fix(t.a, t.b, t.c); }), t.holds);
    EXPECT_EQ(trial([&] { fix(t.a, t.b, t.c); t.fn(3, list); }), t.holds);
  }
}

// Long chains: a posting that runs down 20000 records and a bound that depends on 20000
// others stay off the machine stack.
TEST_F(RFamilyTest, LongChains) {
  const int n = 20000;
  // Sized once and never grown: the constraints keep the addresses of the elements, which a
  // reallocation would invalidate.
  std::vector<DWORD> chain(n + 1, 0);
  DWORD* w = &chain[n];
  EXPECT_TRUE(trial([&] {
    // Stops at chain[n - 1], which leaves w unconnected until the posting that has to run down the
    // whole chain. Every c[i] is at most c[0], so w's upper bound of 5 then holds for all of them.
    for (int i = 0; i + 1 < n; i++) rltel(&chain[i + 1], 0, &chain[i]);  // c[i] >= c[i+1]
    rltel(w, 5, nullptr);
    rltel(&chain[0], 0, w);  // reaches every c[i] <= w
  }, [&] {
    EXPECT_EQ(bounds(&chain[n / 2]).hi, 5.0);
    EXPECT_EQ(bounds(&chain[n - 1]).hi, 5.0);
  }));
  EXPECT_TRUE(trial([&] {
    // Here w belongs to the chain. Each link adds 1 to the upper bound, so w <= 0 gives c[0] <=
    // 20000, a sum that doubles hold exactly.
    for (int i = 0; i < n; i++) rltel(&chain[i], 1, &chain[i + 1]);  // c[i] <= c[i+1] + 1
    rltel(w, 0, nullptr);
  }, [&] { EXPECT_EQ(bounds(&chain[0]).hi, (double)n); }));
  for (DWORD c : chain) EXPECT_EQ(c, 0u);
}

// Oracle: random systems over three variables with small integral offsets; fixing every
// variable to a point of a grid succeeds exactly when the point satisfies every relation.
TEST_F(RFamilyTest, RandomSystemsAgainstFixedPoints) {
  // The seed is fixed and the numbers are reduced with %, not with a library distribution, so
  // every run tests the same systems.
  std::mt19937 rng(97);
  struct Rel {
    int kind;  // 0 =, 1 !=, 2 <=, 3 <
    int a, b;  // -1: the constant 0
    double c;
    // The expected result, worked out without the solver: a op b + c, with -1 read as 0 just as
    // the postings pass a null variable. Values and offsets are small integers, so the sums are
    // exact and == is meaningful.
    bool holds(const double* v) const {
      double l = a < 0 ? 0 : v[a], r = (b < 0 ? 0 : v[b]) + c;
      return kind == 0 ? l == r : kind == 1 ? l != r : kind == 2 ? l <= r : l < r;
    }
  };
  int satisfiable = 0;
  for (int round = 0; round < 60; round++) {
    std::vector<Rel> rels;
    int m = 1 + (int)(rng() % 4);
    for (int k = 0; k < m; k++) {
      // The remainders are cast to int before the subtraction, since unsigned arithmetic would
      // wrap below zero. Variables run from -1 to 2 and offsets from -2 to 2.
      Rel r{(int)(rng() % 4), (int)(rng() % 4) - 1, (int)(rng() % 4) - 1, (double)((int)(rng() % 5) - 2)};
      rels.push_back(r);
    }
    for (int p = 0; p < 27; p++) {
      // p is read as three base-3 digits, lowest first: p = 14 is the point (2, 1, 1).
      double v[3] = {(double)(p % 3), (double)(p / 3 % 3), (double)(p / 9)};
      bool expect = true;
      for (const Rel& r : rels) expect = expect && r.holds(v);
      // Adding the round flips the order for a given point from one round to the next, so each
      // point is tried both ways.
      bool fixFirst = (p + round) % 2 == 0;
      auto post = [&] {
        for (const Rel& r : rels) {
          DWORD* a = r.a < 0 ? nullptr : &cell[r.a];
          DWORD* b = r.b < 0 ? nullptr : &cell[r.b];
          int (WINAPI* fn)(DWORD*, double, DWORD*) = r.kind == 0 ? &reql : r.kind == 1 ? &rnel : r.kind == 2 ? &rltel : &rltl;
          fn(a, r.c, b);
        }
      };
      auto fixAll = [&] {
        for (int i = 0; i < 3; i++) reql(&cell[i], v[i], nullptr);
      };
      bool got = trial([&] {
        if (fixFirst) {
          fixAll();
          post();
        } else {
          post();
          fixAll();
        }
      });
      EXPECT_EQ(got, expect) << "round " << round << " point " << p << " fixFirst " << fixFirst;
      satisfiable += expect;
    }
  }
  // Guards against an empty test: if nearly all of the 1620 combinations were unsatisfiable, a
  // solver that always failed would almost pass.
  EXPECT_GT(satisfiable, 100);
  for (DWORD c : cell) EXPECT_EQ(c, 0u);
}


// Oracle: after random postings over three variables, every point of a half-step grid that
// satisfies all relations lies within each variable's bounds, and the postings fail only when
// no grid point satisfies them.
TEST_F(RFamilyTest, BoundsContainEverySolutionOfAGrid) {
  std::mt19937 rng(4242);
  struct Rel {
    int kind;  // 0 =, 1 !=, 2 <=, 3 <
    int a, b;  // -1: the constant 0
    double c;
  };
  int bounded = 0;
  for (int round = 0; round < 400; round++) {
    std::vector<Rel> rels;
    int m = 1 + (int)(rng() % 6);
    for (int k = 0; k < m; k++)
      rels.push_back({(int)(rng() % 4), (int)(rng() % 4) - 1, (int)(rng() % 4) - 1, ((int)(rng() % 7) - 3) * 0.5});
    double lo[3], hi[3];
    int have[3];
    // The second function fills have, lo and hi while the postings are in force. After a failed
    // trial they may be unset and must not be read.
    bool ok = trial([&] {
      for (const Rel& r : rels) {
        DWORD* a = r.a < 0 ? nullptr : &cell[r.a];
        DWORD* b = r.b < 0 ? nullptr : &cell[r.b];
        int (WINAPI* fn)(DWORD*, double, DWORD*) = r.kind == 0 ? &reql : r.kind == 1 ? &rnel : r.kind == 2 ? &rltel : &rltl;
        fn(a, r.c, b);
      }
    }, [&] { for (int i = 0; i < 3; i++) have[i] = rtlRealBounds(&cell[i], &lo[i], &hi[i]); });
    SCOPED_TRACE(testing::Message() << "round " << round);
    bool any = false;
    for (int p = 0; p < 13 * 13 * 13; p++) {
      // p is read as three base-13 digits, each mapped to -3 through 3 in half steps: p = 200 has
      // the digits 5, 2, 1 and gives (-0.5, -2, -2.5).
      double v[3] = {(p % 13) * 0.5 - 3, (p / 13 % 13) * 0.5 - 3, (p / 169) * 0.5 - 3};
      bool holds = true;
      for (const Rel& r : rels) {
        double l = r.a < 0 ? 0 : v[r.a], rr = (r.b < 0 ? 0 : v[r.b]) + r.c;
        holds = holds && (r.kind == 0 ? l == rr : r.kind == 1 ? l != rr : r.kind == 2 ? l <= rr : l < rr);
      }
      if (!holds) continue;
      any = true;
      // One solution is enough to show that the failure was wrong, and leaving here also keeps the
      // unset bounds from being read.
      if (!ok) break;
      for (int i = 0; i < 3; i++) {
        // Only a side that rtlRealBounds reports is checked. Bounds may be wider than the
        // solutions, but may not cut one off.
        if (have[i] & 1) {
          EXPECT_GE(v[i], lo[i]) << "variable " << i;
        }
        if (have[i] & 2) {
          EXPECT_LE(v[i], hi[i]) << "variable " << i;
        }
      }
    }
    // The check goes one way only: a system without a solution on the grid may still have one
    // elsewhere, so success there is accepted too.
    if (any) {
      EXPECT_TRUE(ok);
    }
    if (ok) bounded += (have[0] | have[1] | have[2]) != 0;
  }
  // Makes sure that the containment checks had bounds to work on: more than 50 of the 400 rounds
  // must have bounded some variable.
  EXPECT_GT(bounded, 50);
  for (DWORD c : cell) EXPECT_EQ(c, 0u);
}

}  // namespace
