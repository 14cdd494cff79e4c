// The L32 and L families: posting and propagation, labelling and elimination, parameters, and
// oracles: SEND+MORE=MONEY, random bounded systems against brute force (also after elimination),
// L32 at the ends of the 32-bit range, L beyond 64 bits against the big-integer exports.
#include <gmp.h>
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include "bigint.h"
#include "dispatch.h"
#include "lfamily.h"
#include "rtl_errors.h"
#include "rtl_test_solver.h"
#include "runner.h"

using namespace rtltest;

namespace {

const int kMin = -2147483647 - 1;
const int kMax = 2147483647;

// Cells in static data: the lower address is the younger variable.
DWORD cell[10];
DWORD* const x = &cell[0];
DWORD* const y = &cell[1];
DWORD* const z = &cell[2];
std::vector<DWORD*> allCells() {
  std::vector<DWORD*> v;
  for (DWORD& c : cell) v.push_back(&c);
  return v;
}

// ---- forms ----------------------------------------------------------------------------------

struct Term {
  long long a;
  DWORD* v;
};

// An L32 form in storage that lives as long as the test (generated code keeps its forms in
// frames or data).
RtlLinear32Form* f32(int c, std::vector<Term> terms) {
  static std::deque<std::vector<DWORD>> store;
  store.emplace_back(2 + 2 * terms.size() + 2);
  DWORD* w = store.back().data();
  w[0] = (DWORD)c;
  w[1] = (DWORD)terms.size();
  for (size_t i = 0; i < terms.size(); i++) {
    w[2 + 2 * i] = (DWORD)(int)terms[i].a;
    w[3 + 2 * i] = A(terms[i].v);
  }
  return (RtlLinear32Form*)w;
}

// Big integers made once for the process (the run-time heap is reset between tests).
const RtlBig* big(const std::string& decimal) {
  static std::map<std::string, RtlBig*> made;
  auto it = made.find(decimal);
  if (it != made.end()) return it->second;
  // decimal = sign? digits, built with the Big exports on a scratch heap and copied out
  RtlBig* r = (RtlBig*)rtlMalloc(sizeof(RtlBig) + 64);
  bool neg = decimal[0] == '-';
  unsigned long long limbs[8] = {0};
  int n = 0;
  for (size_t i = neg ? 1 : 0; i < decimal.size(); i++) {
    unsigned long long carry = (unsigned long long)(decimal[i] - '0');
    for (int k = 0; k < 16; k++) {
      unsigned long long v = (limbs[k / 2] >> (32 * (k % 2))) & 0xFFFFFFFFu;
      v = v * 10 + carry;
      carry = v >> 32;
      limbs[k / 2] = (limbs[k / 2] & ~(0xFFFFFFFFull << (32 * (k % 2)))) | ((v & 0xFFFFFFFFu) << (32 * (k % 2)));
    }
  }
  unsigned int* l = (unsigned int*)(r + 1);
  for (int k = 0; k < 16; k++) {
    l[k] = (unsigned int)(limbs[k / 2] >> (32 * (k % 2)));
    if (l[k]) n = k + 1;
  }
  r->alloc = 16;
  r->size = neg ? -n : n;
  r->limbs = l;
  made[decimal] = r;
  return r;
}
const RtlBig* big(long long v) { return big(std::to_string(v)); }

struct BigTerm {
  const RtlBig* a;
  DWORD* v;
};
RtlLinearForm* fl(const RtlBig* c, std::vector<BigTerm> terms) {
  static std::deque<std::vector<DWORD>> store;
  store.emplace_back(2 + 2 * terms.size() + 2);
  DWORD* w = store.back().data();
  w[0] = A(c);
  w[1] = (DWORD)terms.size();
  for (size_t i = 0; i < terms.size(); i++) {
    w[2 + 2 * i] = A(terms[i].a);
    w[3 + 2 * i] = A(terms[i].v);
  }
  return (RtlLinearForm*)w;
}
RtlLinearForm* fl(long long c, std::vector<Term> terms) {
  std::vector<BigTerm> b;
  for (const Term& t : terms) b.push_back({big(t.a), t.v});
  return fl(big(c), b);
}

std::string dec(const RtlBig* b) {
  char* t = rtlBigToDecimal(b);
  std::string s = t;
  rtlFree(t);
  return s;
}

// The records of a cell's chain: tag and, for linear records, constant and term count.
int chainLength(DWORD* c) {
  int n = 0;
  for (DWORD r = *c; r; r = ((const RtlConstraintRecord*)(ULONG_PTR)r)->older) n++;
  return n;
}

class LFamilyTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    memset(cell, 0, sizeof cell);
    rtlBigInitConstants();
  }
};

// ---- solutions of a pred ----------------------------------------------------------------------

// The labelled values: L32 outs are ints, L outs big integers (read while the heap holds them).
struct Solutions {
  std::vector<DWORD*> outs;
  bool big = false;
  std::vector<std::vector<std::string>> rows;
};
int collect(void* ctx, DWORD) {
  Solutions* s = (Solutions*)ctx;
  std::vector<std::string> row;
  for (DWORD* o : s->outs)
    row.push_back(s->big ? dec((const RtlBig*)(ULONG_PTR)*o) : std::to_string((int)*o));
  s->rows.push_back(row);
  return 1;
}
// A search ended by an exception leaves its cells and lists as they were at the raise: the
// tests start the next case afresh.
void forgetRaisedSearch() {
  memset(cell, 0, sizeof cell);
  rtlLListHead = rtlL32ListHead = 0;
  rtlChoiceReset();
}
// Runs the pred; the raised exception code, 0 when the search ended normally.
DWORD runPred(void* routine, Solutions& s) {
  DWORD code = raisedBy([&] {
    RtlSearch search{routine, 0, nullptr, 0, &collect, &s};
    rtlRunSearch(&search);
  });
  if (code) forgetRaisedSearch();
  return code;
}
std::set<std::vector<std::string>> asSet(const Solutions& s) { return {s.rows.begin(), s.rows.end()}; }

DWORD outs[10];

// ---- posting --------------------------------------------------------------------------------

TEST_F(LFamilyTest, PostingEdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> post;
    bool holds;
    int lo, hi;  // x's derived bounds (kMin/kMax when missing)
    int xRecords;
  } cases[] = {
      {"3x - 7 = 0 fails", [] { ieqll32(f32(-7, {{3, x}})); }, false, 0, 0, 0},
      {"3x - 9 = 0 records x = 3", [] { ieqll32(f32(-9, {{3, x}})); }, true, 3, 3, 1},
      {"2x + 3 <= 0 is x <= -2", [] { iltell32(f32(3, {{2, x}})); }, true, kMin, -2, 1},
      {"-2x - 3 <= 0 is x >= -1", [] { iltell32(f32(-3, {{-2, x}})); }, true, -1, kMax, 1},
      {"x <= 5 twice pushes one record", [] { iltell32(f32(-5, {{1, x}})); iltell32(f32(-5, {{1, x}})); }, true, kMin, 5, 1},
      {"a weaker bound is ignored", [] { iltell32(f32(-5, {{1, x}})); iltell32(f32(-7, {{1, x}})); }, true, kMin, 5, 1},
      {"2x + 3 != 0 records nothing", [] { inell32(f32(3, {{2, x}})); }, true, kMin, kMax, 0},
      {"x != 5 at the upper bound 5 moves it to 4",
       [] { iltell32(f32(-5, {{1, x}})); inell32(f32(-5, {{1, x}})); }, true, kMin, 4, 2},
      {"x <= 5 and x >= 5 solve x", [] { iltell32(f32(-5, {{1, x}})); iltell32(f32(5, {{-1, x}})); }, true, 5, 5, 2},
      {"x >= 3, x != 5, x != 4, then x <= 5 moves past both and solves x = 3",
       [] {
         iltell32(f32(3, {{-1, x}}));
         inell32(f32(-5, {{1, x}}));
         inell32(f32(-4, {{1, x}}));
         iltell32(f32(-5, {{1, x}}));
       },
       true, 3, 3, 4},
      {"x >= 4 and x != 4 make x >= 5; then x <= 4 fails",
       [] { iltell32(f32(4, {{-1, x}})); inell32(f32(-4, {{1, x}})); iltell32(f32(-4, {{1, x}})); }, false, 0, 0, 0},
      {"x <= 9, x >= 1, x <= 7, x >= 2: the newest bounds decide x <= 8 and x >= 1",
       [] {
         iltell32(f32(-9, {{1, x}}));
         iltell32(f32(1, {{-1, x}}));
         iltell32(f32(-7, {{1, x}}));
         iltell32(f32(2, {{-1, x}}));
         iltell32(f32(-8, {{1, x}}));
         iltell32(f32(1, {{-1, x}}));
       },
       true, 2, 7, 4},
      {"x = y + 1, y in 2..4 gives x in 3..5",
       [] { iltell32(f32(-4, {{1, y}})); iltell32(f32(2, {{-1, y}})); ieqll32(f32(-1, {{1, x}, {-1, y}})); },
       true, 3, 5, 1},
      {"x + y <= 3 with x, y >= 0 bounds both",
       [] { iltell32(f32(0, {{-1, x}})); iltell32(f32(0, {{-1, y}})); iltell32(f32(-3, {{1, x}, {1, y}})); },
       true, 0, 3, 3},
      {"x + y <= -1 with x, y >= 0 fails",
       [] { iltell32(f32(0, {{-1, x}})); iltell32(f32(0, {{-1, y}})); iltell32(f32(1, {{1, x}, {1, y}})); },
       false, 0, 0, 0},
      {"x = 2, x != 2 fails", [] { ieqll32(f32(-2, {{1, x}})); inell32(f32(-2, {{1, x}})); }, false, 0, 0, 0},
      {"2x + 2y = 3 has no integer solution", [] { ieqll32(f32(-3, {{2, x}, {2, y}})); }, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellState before = snapshot(allCells());
    bool ok = trial(c.post, [&] {
      int lo = kMin, hi = kMax;
      rtlLowerBound32(x, &lo);
      rtlUpperBound32(x, &hi);
      EXPECT_EQ(lo, c.lo);
      EXPECT_EQ(hi, c.hi);
      EXPECT_EQ(chainLength(x), c.xRecords);
    });
    EXPECT_EQ(ok, c.holds);
    EXPECT_TRUE(snapshot(allCells()) == before);
  }
}

// A cell made fresh by its range type inside a choice point gets back on backtracking what it
// held before the choice point: nothing, a chain made before it, or one made before it and
// lengthened inside.
TEST_F(LFamilyTest, ACellMadeFreshIsRestoredByBacktracking) {
  static RtlTypeDescL32 range = {{RtlKindL32, 0, 0, 0}, 1, 10};
  struct Case {
    const char* name;
    void (*before)();
    void (*inside)();
  } cases[] = {
      {"made inside", [] {}, [] { rtlL32Init(&range, x); iltell32(f32(-5, {{1, x}})); rtlL32Init(&range, x); }},
      {"made before", [] { rtlL32Init(&range, x); iltell32(f32(-5, {{1, x}})); },
       [] { rtlL32Init(&range, x); iltell32(f32(-7, {{1, x}})); }},
      {"made before, lengthened inside", [] { rtlL32Init(&range, x); },
       [] { iltell32(f32(-5, {{1, x}})); rtlL32Init(&range, x); iltell32(f32(-3, {{1, x}})); }},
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

// A record equal to one deep in a long chain is not pushed again, and a bound below many records
// of several terms still decides a new one, in both families.  The chain: x <= 5, then 60
// records x - y + k != 0 and x + 2y + k <= 0 for k = 1 .. 30, then the case's posting.
TEST_F(LFamilyTest, EqualRecordsAndBoundsAreFoundBelowManyOthers) {
  struct Case {
    const char* name;
    int post;    // 0 x - y + 7 != 0, 1 x + 2y + 12 <= 0, 2 x <= 7, 3 x != 5, 4 x - y + 31 != 0
    int pushed;  // records on x beyond the chain
    int hi;      // x's upper bound afterwards
  } cases[] = {
      {"an equal disequality of two terms", 0, 0, 5},
      {"an equal inequality of two terms", 1, 0, 5},
      {"a weaker bound", 2, 0, 5},
      {"a disequality at the bound moves it", 3, 1, 4},
      {"a new disequality", 4, 1, 5},
  };
  for (int family = 0; family < 2; family++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(family ? "L: " : "L32: ") + c.name);
      auto post = [&](int rel, int k, long long b) {  // rel 0: x - y + k != 0, 1: x + b*y + k <= 0, 2: x + k <= 0, 3: x + k != 0
        std::vector<Term> t = {{1, x}};
        if (rel < 2) t.push_back({rel ? b : -1, y});
        if (family) rel == 0 || rel == 3 ? inell(fl(k, t)) : iltell(fl(k, t));
        else rel == 0 || rel == 3 ? inell32(f32(k, t)) : iltell32(f32(k, t));
      };
      int before = 0;
      EXPECT_TRUE(trial(
          [&] {
            post(2, -5, 0);
            for (int k = 1; k <= 30; k++) post(0, k, 0), post(1, k, 2);
            before = chainLength(x);
            switch (c.post) {
              case 0: post(0, 7, 0); break;
              case 1: post(1, 12, 2); break;
              case 2: post(2, -7, 0); break;
              case 3: post(3, -5, 0); break;
              case 4: post(0, 31, 0); break;
            }
          },
          [&] {
            EXPECT_EQ(before, 61);
            EXPECT_EQ(chainLength(x) - before, c.pushed);
            if (family) {
              const RtlBig* hi = nullptr;
              ASSERT_TRUE(rtlUpperBoundL(x, &hi));
              EXPECT_EQ(dec(hi), std::to_string(c.hi));
            } else {
              int hi = 0;
              ASSERT_TRUE(rtlUpperBound32(x, &hi));
              EXPECT_EQ(hi, c.hi);
            }
          }));
    }
  }
}

// A new inequality meets the records with its terms x + y newest first: a disequality with its
// constant moves it past the value and the visit starts again, a bound of its sense that implies
// it ends the visit, one of the other sense that it crosses fails, one it meets solves x.  What
// the last posting of each case pushes on x depends on which of them comes first.
TEST_F(LFamilyTest, AnInequalityMeetsTheRecordsWithItsTermsNewestFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, int>> posts;  // '<' x + y <= k, '>' x + y >= k, '#' x + y != k
    bool holds;
    int pushed;  // records on x from the last posting (-1: x solved)
  } cases[] = {
      {"a disequality newer than the bound moves the bound again", {{'<', 5}, {'#', 5}, {'<', 5}}, true, 1},
      {"a bound newer than the disequality implies it", {{'#', 5}, {'<', 5}, {'<', 5}}, true, 0},
      {"the newest bound of the sense decides", {{'<', 5}, {'<', 3}, {'<', 4}}, true, 0},
      {"a tighter bound is pushed", {{'<', 5}, {'<', 3}, {'<', 2}}, true, 1},
      {"a bound of the other sense crossed", {{'>', 2}, {'<', 1}}, false, 0},
      {"moved past a disequality onto a crossing", {{'>', 2}, {'#', 2}, {'<', 2}}, false, 0},
      {"a bound of the other sense met", {{'>', 2}, {'<', 2}}, true, -1},
      {"a lower bound moved past a disequality", {{'<', 5}, {'>', 3}, {'#', 3}, {'>', 3}}, true, 1},
  };
  for (int family = 0; family < 2; family++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(family ? "L: " : "L32: ") + c.name);
      auto post = [&](char rel, int k) {
        std::vector<Term> t = {{1, x}, {1, y}};
        if (rel == '>') t = {{-1, x}, {-1, y}}, k = -k;
        if (family) rel == '#' ? inell(fl(-k, t)) : iltell(fl(-k, t));
        else rel == '#' ? inell32(f32(-k, t)) : iltell32(f32(-k, t));
      };
      int before = 0;
      bool solved = false;
      const bool held = trial(
          [&] {
            for (size_t i = 0; i + 1 < c.posts.size(); i++) post(c.posts[i].first, c.posts[i].second);
            before = chainLength(x);
            post(c.posts.back().first, c.posts.back().second);
          },
          [&] {
            solved = ((const RtlConstraintRecord*)(ULONG_PTR)*x)->tag == RtlTagLinear51;  // solved
            if (!solved) EXPECT_EQ(chainLength(x) - before, c.pushed);
          });
      EXPECT_EQ(held, c.holds);
      if (held) EXPECT_EQ(solved, c.pushed < 0);
    }
  }
}

// Disequalities of one term whose constants lie 32 apart (5, 37, 69) among others: a repeated
// one is found below the newer ones, and bounds landing on excluded values move past each of them.
TEST_F(LFamilyTest, OneTermDisequalitiesWithConstantsAlike) {
  for (int family = 0; family < 2; family++) {
    SCOPED_TRACE(family ? "L" : "L32");
    auto notEqual = [&](int v) { family ? inell(fl(-v, {{1, x}})) : inell32(f32(-v, {{1, x}})); };
    auto atMost = [&](int v) { family ? iltell(fl(-v, {{1, x}})) : iltell32(f32(-v, {{1, x}})); };
    auto atLeast = [&](int v) { family ? iltell(fl(v, {{-1, x}})) : iltell32(f32(v, {{-1, x}})); };
    int before = 0, repeated = 0;
    EXPECT_TRUE(trial(
        [&] {
          atLeast(0), atMost(100);
          for (int v : {5, 37, 69, 36}) notEqual(v);
          before = chainLength(x);
          notEqual(37), notEqual(5);
          repeated = chainLength(x) - before;
          atLeast(5);  // 5 excluded: x >= 6
          atMost(69);  // 69 excluded: x <= 68
          atMost(37);  // 37 and 36 excluded: x <= 35
        },
        [&] {
          EXPECT_EQ(repeated, 0);
          if (family) {
            const RtlBig *lo = nullptr, *hi = nullptr;
            ASSERT_TRUE(rtlLowerBoundL(x, &lo));
            ASSERT_TRUE(rtlUpperBoundL(x, &hi));
            EXPECT_EQ(dec(lo), "6");
            EXPECT_EQ(dec(hi), "35");
          } else {
            int lo = 0, hi = 0;
            ASSERT_TRUE(rtlLowerBound32(x, &lo));
            ASSERT_TRUE(rtlUpperBound32(x, &hi));
            EXPECT_EQ(lo, 6);
            EXPECT_EQ(hi, 35);
          }
        }));
  }
}

// 2x + 2y - 3 <= 0 is divided by the gcd with the ceiling: x + y - 1 <= 0.
TEST_F(LFamilyTest, InequalityDividedByItsGcd) {
  for (int family = 0; family < 2; family++) {
    SCOPED_TRACE(family ? "L" : "L32");
    EXPECT_TRUE(trial([&] { family ? iltell(fl(-3, {{2, x}, {2, y}})) : iltell32(f32(-3, {{2, x}, {2, y}})); }, [&] {
      const RtlConstraintRecord* r = (const RtlConstraintRecord*)(ULONG_PTR)*x;
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->tag & 0xFF, 55u);
      const DWORD* w = &r->datum;
      if (family) {
        EXPECT_EQ(dec((const RtlBig*)(ULONG_PTR)w[0]), "-1");
        EXPECT_EQ(dec((const RtlBig*)(ULONG_PTR)w[2]), "1");
      } else {
        EXPECT_EQ((int)w[0], -1);
        EXPECT_EQ((int)w[2], 1);
      }
      EXPECT_EQ(w[1], 2u);
    }));
  }
}

TEST_F(LFamilyTest, PairwiseExportsAndTheTermLimit) {
  DWORD* cs[3] = {x, y, z};
  EXPECT_TRUE(trial([&] { l32allascending(3, cs); }, [&] {
    EXPECT_EQ(chainLength(x), 1);  // x0 - x1 + 1 <= 0 on x0
    EXPECT_EQ(chainLength(y), 1);  // x1 - x2 + 1 <= 0 on x1
  }));
  EXPECT_TRUE(trial([&] { ialldifferent(3, cs); }, [&] {
    EXPECT_EQ(chainLength(x), 2);
    EXPECT_EQ(chainLength(y), 1);
  }));
  EXPECT_FALSE(trial([&] { l32alldescending(3, cs); l32ascending(2, cs); }));
  // 200 distinct variables are accepted, 201 raise 1008.
  static DWORD many[201];
  for (int n : {200, 201}) {
    std::vector<Term> t;
    for (int i = 0; i < n; i++) t.push_back({1, &many[i]});
    RtlLinear32Form* f = f32(0, t);
    DWORD code = 0;
    trial([&] { code = raisedBy([&] { inell32(f); }); });
    EXPECT_EQ(code, n == 200 ? 0u : errorCode(RTL_ERR_TOO_MANY_L_VARIABLES)) << n;
  }
}

// ---- overflow --------------------------------------------------------------------------------

// Substitution scales a form; a coefficient that leaves 32 bits raises the overflow exception and
// never wraps into a record.
TEST_F(LFamilyTest, ScalingOverflowRaises) {
  DWORD code = 0;
  CellState before = snapshot(allCells());
  trial([&] {
    ieqll32(f32(0, {{3, x}, {1, y}}));  // x solved with coefficient 3
    code = raisedBy([&] { iltell32(f32(0, {{(1 << 30) + 1, x}, {1 << 30, z}})); });
  });
  EXPECT_EQ(code, (DWORD)EXCEPTION_INT_OVERFLOW);
  EXPECT_TRUE(snapshot(allCells()) == before);
}

// ---- labelling --------------------------------------------------------------------------------

void range32(DWORD* v, int lo, int hi) {
  iltell32(f32(-hi, {{1, v}}));
  iltell32(f32(lo, {{-1, v}}));
}
void rangeL(DWORD* v, long long lo, long long hi) {
  iltell(fl(-hi, {{1, v}}));
  iltell(fl(lo, {{-1, v}}));
}
void WINAPI setupExcluded32(DWORD* v) {
  range32(v, 0, 5);
  inell32(f32(-3, {{1, v}}));
}
void WINAPI setupExcludedL(DWORD* v) {
  rangeL(v, 0, 5);
  inell(fl(-3, {{1, v}}));
}

TEST_F(LFamilyTest, LabellingOrderBySegments) {
  InitFlags |= RTL_INIT_SOLVER;
  struct Case {
    const char* name;
    bool big;
    const void* setup;
    const void* force;
    const void* value;
    std::vector<std::string> expect;
  } cases[] = {
      {"L32 descending", false, (void*)&setupExcluded32, (void*)&Zqpred_l32force, (void*)&rtlL32ValueOf, {"5", "4", "2", "1", "0"}},
      {"L32 ascending", false, (void*)&setupExcluded32, (void*)&Zqpred_l32force_asc, (void*)&rtlL32ValueOf, {"4", "5", "0", "1", "2"}},
      {"L descending", true, (void*)&setupExcludedL, (void*)&Zqpred_iforce, (void*)&rtlLValueOf, {"5", "4", "2", "1", "0"}},
      {"L ascending", true, (void*)&setupExcludedL, (void*)&Zqpred_iforce_asc, (void*)&rtlLValueOf, {"4", "5", "0", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code code;
    Pred p(code);
    p.call(c.setup, {A(x)}).call(c.force, {A(x)}).call(c.value, {A(x), A(&outs[0])});
    Solutions s;
    s.big = c.big;
    s.outs = {&outs[0]};
    CellState before = snapshot(allCells());
    EXPECT_EQ(runPred(p.end(), s), 0u);
    std::vector<std::vector<std::string>> want;
    for (const std::string& v : c.expect) want.push_back({v});
    EXPECT_EQ(s.rows, want);
    EXPECT_TRUE(snapshot(allCells()) == before);
  }
}

// x and y in 0..3 with x + 2y != 4 and then x + y <= 3 (x the younger, so both records hang on
// x, the inequality newer): x = 3 fixes y = 0 through the inequality before the disequality
// is looked at, x = 2 only bounds y.  What x's values find of the disequality must not be kept
// from the first alternative, where y had a value, for the next ones, where it has none.
void WINAPI setupValueFixesAnother32(DWORD* v, DWORD* w) {
  range32(v, 0, 3);
  range32(w, 0, 3);
  inell32(f32(-4, {{1, v}, {2, w}}));
  iltell32(f32(-3, {{1, v}, {1, w}}));
}
void WINAPI setupValueFixesAnotherL(DWORD* v, DWORD* w) {
  rangeL(v, 0, 3);
  rangeL(w, 0, 3);
  inell(fl(-4, {{1, v}, {2, w}}));
  iltell(fl(-3, {{1, v}, {1, w}}));
}

TEST_F(LFamilyTest, ValuesOfOneVariableAfterAnAlternativeThatFixedAnother) {
  InitFlags |= RTL_INIT_SOLVER;
  struct Case {
    const char* name;
    bool big;
    const void* setup;
    const void* force;
    const void* value;
  } cases[] = {
      {"L32", false, (void*)&setupValueFixesAnother32, (void*)&Zqpred_l32force, (void*)&rtlL32ValueOf},
      {"L", true, (void*)&setupValueFixesAnotherL, (void*)&Zqpred_iforce, (void*)&rtlLValueOf},
  };
  const std::vector<std::vector<std::string>> want = {{"3", "0"}, {"2", "0"}, {"1", "2"}, {"1", "1"},
                                                      {"1", "0"}, {"0", "3"}, {"0", "1"}, {"0", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code code;
    Pred p(code);
    p.call(c.setup, {A(x), A(y)}).call(c.force, {A(x)}).call(c.force, {A(y)});
    p.call(c.value, {A(x), A(&outs[0])}).call(c.value, {A(y), A(&outs[1])});
    Solutions s;
    s.big = c.big;
    s.outs = {&outs[0], &outs[1]};
    EXPECT_EQ(runPred(p.end(), s), 0u);
    EXPECT_EQ(s.rows, want);
  }
}

void WINAPI onlyUpperAtTheLimit(DWORD* v) { iltell32(f32(-kMax, {{1, v}})); }
void WINAPI lowerOnly(DWORD* v) { iltell32(f32(0, {{-1, v}})); }

TEST_F(LFamilyTest, LabellingErrors) {
  struct Case {
    const char* name;
    unsigned flags;
    const void* setup;  // 0: unconstrained
    DWORD code;
  } cases[] = {
      {"unconstrained in solver mode", RTL_INIT_SOLVER, nullptr, errorCode(RTL_ERR_UNCONSTRAINED)},
      {"unconstrained eliminated", 0, nullptr, 0},
      {"x <= 2147483647 counts as unbounded", RTL_INIT_SOLVER, (void*)&onlyUpperAtTheLimit, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)},
      {"no upper bound", RTL_INIT_SOLVER, (void*)&lowerOnly, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitFlags = (InitFlags & ~RTL_INIT_SOLVER) | c.flags;
    Code code;
    Pred p(code);
    if (c.setup) p.call(c.setup, {A(x)});
    p.call((void*)&Zqpred_l32force, {A(x)});
    Solutions s;
    EXPECT_EQ(runPred(p.end(), s), c.code);
  }
  // The value of an unconstrained variable.
  Code code;
  Pred p(code);
  p.call((void*)&rtlL32ValueOf, {A(x), A(&outs[0])});
  Solutions s;
  EXPECT_EQ(runPred(p.end(), s), errorCode(RTL_ERR_UNCONSTRAINED));
}

// A solved variable with a coefficient of 2 splits into two parameters; the parameters are
// labelled by ForceParams.  2x = y + 1 with y in 0..9: x in 1..5.
void WINAPI setupSplit(DWORD*) {
  range32(y, 0, 9);
  ieqll32(f32(-1, {{2, x}, {-1, y}}));
}
TEST_F(LFamilyTest, SplittingASolvedVariableOverParameters) {
  InitFlags |= RTL_INIT_SOLVER;
  Code code;
  Pred p(code);
  p.call((void*)&setupSplit, {0}).call((void*)&Zqpred_l32force, {A(x)}).call((void*)&Zqpred_ForceParams, {0});
  p.call((void*)&rtlL32ValueOf, {A(x), A(&outs[0])}).call((void*)&rtlL32ValueOf, {A(y), A(&outs[1])});
  Solutions s;
  s.outs = {&outs[0], &outs[1]};
  EXPECT_EQ(runPred(p.end(), s), 0u);
  std::set<std::vector<std::string>> want{{"1", "1"}, {"2", "3"}, {"3", "5"}, {"4", "7"}, {"5", "9"}};
  EXPECT_EQ(asSet(s), want);
  EXPECT_EQ(rtlL32ListHead, 0u);  // every parameter popped again
}

// Eliminating a solved x with coefficient 2 posts 2 | y + 1 (y odd); labelling y turns the
// congruence into an equation over a parameter, which prints as the parameter's multiple.
void WINAPI setupCongruence(DWORD*) {
  range32(y, 0, 5);
  ieqll32(f32(1, {{2, x}, {-1, y}}));  // 2x = y - 1
}
char* printed = nullptr;
void WINAPI printY(DWORD*) {
  if (printed) rtlFree(printed);
  printed = rtlLinearText(0, y);
}
TEST_F(LFamilyTest, CongruenceParametersAndTheirPrintedForm) {
  InitFlags |= RTL_INIT_SOLVER;
  Code code;
  Pred p(code);
  p.call((void*)&setupCongruence, {0}).call((void*)&Zqpred_l32elim, {A(x)}).call((void*)&Zqpred_l32force, {A(y)});
  p.call((void*)&printY, {0}).call((void*)&Zqpred_ForceParams, {0}).call((void*)&rtlL32ValueOf, {A(y), A(&outs[0])});
  Solutions s;
  s.outs = {&outs[0]};
  EXPECT_EQ(runPred(p.end(), s), 0u);
  std::set<std::vector<std::string>> want{{"1"}, {"3"}, {"5"}};
  EXPECT_EQ(asSet(s), want);
  ASSERT_NE(printed, nullptr);
  // 2 | y - 1 becomes y - 1 + 2t = 0, printed as -2*t + 1 over the parameter's cell.
  std::string text = printed;
  EXPECT_EQ(text.substr(0, 4), "-2*_");
  EXPECT_EQ(text.substr(text.size() - 2), "+1");
  EXPECT_EQ(text.size(), 4u + 8u + 2u);
}

// 3x = y with y = -2t + 1 over a parameter t: 3x = -2t + 1 is not x's value, so x prints as
// anonymous (y itself prints as the sum).
void WINAPI setupThirdOfOdd(DWORD*) {
  range32(z, 0, 5);
  ieqll32(f32(1, {{2, y}, {-1, z}}));  // 2y = z - 1: eliminating y makes z odd
  ieqll32(f32(0, {{3, x}, {-1, z}}));  // 3x = z
}
char* printedX = nullptr;
void WINAPI printXZ(DWORD*) {
  if (printed) rtlFree(printed);
  if (printedX) rtlFree(printedX);
  printed = rtlLinearText(0, z);
  printedX = rtlLinearText(0, x);
}
TEST_F(LFamilyTest, ASolvedVariableWithACoefficientOverParametersPrintsAsAnonymous) {
  Code code;
  Pred p(code);
  p.call((void*)&setupThirdOfOdd, {0}).call((void*)&Zqpred_l32elim, {A(y)}).call((void*)&Zqpred_l32force, {A(z)});
  p.call((void*)&printXZ, {0});
  Solutions s;
  EXPECT_EQ(runPred(p.end(), s), 0u);
  ASSERT_EQ(s.rows.size(), 1u);
  ASSERT_NE(printed, nullptr);
  EXPECT_EQ(std::string(printed).substr(0, 4), "-2*_");
  EXPECT_EQ(printedX, nullptr);
}

// Two congruences on one variable are combined into one (x odd and 3 | x: 6 | x + 3), kept as
// a congruence record rather than an equation; labelling then gives exactly the values both
// allow.  In L32 two whose combined modulus leaves 32 bits stay apart.  Cells: w, u (eliminated) younger than x, y.
DWORD* const cw = &cell[0];
DWORD* const cu = &cell[1];
DWORD* const cx = &cell[2];
DWORD* const cy = &cell[3];
DWORD* const cz = &cell[4];
bool congruenceBig;
void post2(long long c, std::vector<Term> t) { congruenceBig ? (void)ieqll(fl(c, t)) : (void)ieqll32(f32((int)c, t)); }
void range2(DWORD* v, int lo, int hi) { congruenceBig ? rangeL(v, lo, hi) : range32(v, lo, hi); }
void WINAPI setupOddTriple(DWORD*) {
  range2(cx, 0, 20);
  post2(-1, {{2, cw}, {-1, cx}});  // 2w = x - 1
  post2(0, {{3, cu}, {-1, cx}});   // 3u = x
}
void WINAPI setupTwoSums(DWORD*) {
  range2(cx, 0, 5);
  range2(cy, 0, 5);
  post2(0, {{2, cw}, {-1, cx}, {-1, cy}});  // 2 | x + y
  post2(0, {{3, cu}, {-1, cx}, {-2, cy}});  // 3 | x + 2y
}
void WINAPI setupWideModuli(DWORD*) {
  range2(cx, 0, 2000000000);
  post2(1000, {{65537, cw}, {-1, cx}});  // 65537 | x - 1000
  post2(1000, {{65539, cu}, {-1, cx}});  // 65539 | x - 1000: together 4295229443 | x - 1000
}
DWORD newestTag, newestModulus;
void WINAPI readX(DWORD*) {
  const RtlConstraintRecord* r = (const RtlConstraintRecord*)(ULONG_PTR)*cx;
  newestTag = r ? r->tag & 0xFF : 0;
  newestModulus = r ? (&r->datum)[0] : 0;
}
TEST_F(LFamilyTest, CongruencesOnOneVariableCombine) {
  InitFlags |= RTL_INIT_SOLVER;
  std::set<std::vector<std::string>> triple, sums;
  for (int v = 0; v <= 20; v++)
    if (v % 6 == 3) triple.insert({std::to_string(v)});
  for (int a = 0; a <= 5; a++)
    for (int b = 0; b <= 5; b++)
      if ((a + b) % 2 == 0 && (a + 2 * b) % 3 == 0) sums.insert({std::to_string(a), std::to_string(b)});
  struct Case {
    const char* name;
    bool big;
    const void* setup;
    std::vector<DWORD*> labelled;
    std::set<std::vector<std::string>> want;
    const char* modulus;  // of x's newest record after the eliminations, when it is a congruence
  } cases[] = {
      {"L32 x odd, 3 | x", false, (void*)&setupOddTriple, {cx}, triple, "6"},
      {"L x odd, 3 | x", true, (void*)&setupOddTriple, {cx}, triple, "6"},
      {"L32 2 | x + y, 3 | x + 2y", false, (void*)&setupTwoSums, {cx, cy}, sums, nullptr},
      {"L 2 | x + y, 3 | x + 2y", true, (void*)&setupTwoSums, {cx, cy}, sums, nullptr},
      // L32 cannot record the combined modulus: the newer congruence becomes an equation
      {"L32 moduli whose product leaves 32 bits", false, (void*)&setupWideModuli, {cx}, {{"1000"}}, nullptr},
      {"L moduli whose product leaves 32 bits", true, (void*)&setupWideModuli, {cx}, {{"1000"}}, "4295229443"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    congruenceBig = c.big;
    const void* elim = c.big ? (void*)&Zqpred_ielim : (void*)&Zqpred_l32elim;
    const void* force = c.big ? (void*)&Zqpred_iforce : (void*)&Zqpred_l32force;
    const void* value = c.big ? (void*)&rtlLValueOf : (void*)&rtlL32ValueOf;
    Code code;
    Pred p(code);
    p.call(c.setup, {0}).call(elim, {A(cw)}).call(elim, {A(cu)}).call((void*)&readX, {0});
    for (DWORD* v : c.labelled) p.call(force, {A(v)});
    p.call((void*)&Zqpred_ForceParams, {0});
    Solutions s;
    s.big = c.big;
    for (size_t i = 0; i < c.labelled.size(); i++) {
      p.call(value, {A(c.labelled[i]), A(&outs[i])});
      s.outs.push_back(&outs[i]);
    }
    EXPECT_EQ(runPred(p.end(), s), 0u);
    EXPECT_EQ(asSet(s), c.want);
    EXPECT_EQ(s.rows.size(), c.want.size());
    if (c.modulus) {
      // one congruence record on x (not an equation over a new parameter)
      EXPECT_EQ(newestTag, 59u);
      EXPECT_EQ(c.big ? dec((const RtlBig*)(ULONG_PTR)newestModulus) : std::to_string(newestModulus), c.modulus);
    }
  }
}

// While its numbers fit 32 bits an L32 congruence says what the L one says, term for term: the
// integrality of an eliminated variable keeps a term whose coefficient the modulus divides, and
// two congruences on one variable are combined with the numbers L combines them with (x's record
// after the eliminations of w and u).
std::string congruenceText;
void WINAPI readCongruence(DWORD*) {
  congruenceText.clear();
  for (DWORD a = *cx; a; a = ((const RtlConstraintRecord*)(ULONG_PTR)a)->older) {
    const RtlConstraintRecord* r = (const RtlConstraintRecord*)(ULONG_PTR)a;
    if ((r->tag & 0xFF) != 59) continue;
    const DWORD* w = &r->datum;
    auto num = [](DWORD d) { return congruenceBig ? dec((const RtlBig*)(ULONG_PTR)d) : std::to_string((int)d); };
    congruenceText = num(w[0]) + " | " + num(w[1]);
    for (DWORD i = 0; i < w[2]; i++)
      congruenceText += " + " + num(w[3 + 2 * i]) + "*c" + std::to_string((DWORD*)(ULONG_PTR)w[4 + 2 * i] - cell);
    return;
  }
}
void WINAPI setupMultipleOfModulus(DWORD*) {
  post2(0, {{10, cw}, {-1, cx}, {-10, cy}, {-2, cz}});  // 10w = x + 10y + 2z
}
void WINAPI setupOddSum(DWORD*) {
  post2(-1, {{2, cw}, {-1, cx}, {-3, cy}});  // 2w = x + 3y - 1
  post2(0, {{5, cu}, {-3, cx}, {-1, cy}});   // 5u = 3x + y
}
void WINAPI setupTwoSumsAgain(DWORD*) {
  post2(0, {{4, cw}, {-3, cx}, {-1, cy}, {-6, cz}});  // 4w = 3x + y + 6z
  post2(0, {{6, cu}, {-5, cx}, {-2, cy}});            // 6u = 5x + 2y
}
TEST_F(LFamilyTest, CongruencesInL32AsInL) {
  struct Case {
    const char* name;
    const void* setup;
  } cases[] = {
      {"a term the modulus divides", (void*)&setupMultipleOfModulus},
      {"x odd over y, 5 | 3x + y", (void*)&setupOddSum},
      {"4 | 3x + y + 6z, 6 | 5x + 2y", (void*)&setupTwoSumsAgain},
      {"x odd, 3 | x", (void*)&setupOddTriple},
      {"2 | x + y, 3 | x + 2y", (void*)&setupTwoSums},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text[2];
    for (bool b : {true, false}) {
      congruenceBig = b;
      memset(cell, 0, sizeof cell);
      const void* elim = b ? (void*)&Zqpred_ielim : (void*)&Zqpred_l32elim;
      Code code;
      Pred p(code);
      p.call(c.setup, {0}).call(elim, {A(cw)}).call(elim, {A(cu)}).call((void*)&readCongruence, {0});
      Solutions s;
      EXPECT_EQ(runPred(p.end(), s), 0u);
      EXPECT_EQ(s.rows.size(), 1u);
      text[b ? 0 : 1] = congruenceText;
    }
    EXPECT_NE(text[0], "");
    EXPECT_EQ(text[1], text[0]);
  }
}

TEST_F(LFamilyTest, PrintedValuesAndAliases) {
  EXPECT_TRUE(trial([&] { ieqll32(f32(-9, {{3, x}})); }, [&] {
    char* t = rtlLinearText(0, x);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "3");
    rtlFree(t);
  }));
  EXPECT_TRUE(trial([&] { ieqll(fl(big("-100000000000000000000000"), {{big(1), x}})); }, [&] {
    char* t = rtlLinearText(1, x);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "100000000000000000000000");
    rtlFree(t);
  }));
  EXPECT_TRUE(trial([&] { ieqll32(f32(0, {{1, x}, {-1, y}})); }, [&] {
    char* t = rtlLinearText(0, x);
    ASSERT_NE(t, nullptr);
    char want[16];
    snprintf(want, sizeof want, "_%08x", (unsigned)A(y));
    EXPECT_STREQ(t, want);
    rtlFree(t);
    EXPECT_EQ(rtlLinearText(0, y), nullptr);  // free: anonymous
  }));
}

TEST_F(LFamilyTest, LNumbersAcrossTheOneLimbBoundary) {
  // y = a, then x - k*y - b = 0: substituting y works out k*a + b, whose operands, sums and
  // products lie on either side of 2^32 (one limb, or the general arithmetic).
  struct Case {
    long long a, k, b;
  } cases[] = {
      {4294967295LL, 1, 1},           {-4294967295LL, 1, -1},       {4294967295LL, 1, -4294967295LL},
      {2147483648LL, 2, 0},           {-2147483648LL, 3, 5},        {65536, 65536, -1},
      {4294967295LL, -1, 0},          {3000000000LL, 3, 0},         {-3000000000LL, -3, 7},
      {4294967296LL, 1, -1},          {0, 5, -4294967295LL},        {-1, 4294967295LL, 0},
  };
  for (const Case& c : cases) {
    std::string want = std::to_string(c.k * c.a + c.b);
    EXPECT_TRUE(trial(
        [&] {
          ieqll(fl(big(-c.a), {{big(1), y}}));
          ieqll(fl(big(-c.b), {{big(1), x}, {big(-c.k), y}}));
        },
        [&] {
          char* t = rtlLinearText(1, x);
          ASSERT_NE(t, nullptr);
          EXPECT_EQ(std::string(t), want) << c.a << " " << c.k << " " << c.b;
          rtlFree(t);
        }));
  }
}

// ---- elimination -----------------------------------------------------------------------------

void WINAPI setupShadow(DWORD*) {
  iltell32(f32(0, {{1, x}, {-1, y}}));  // x <= y
  iltell32(f32(0, {{-1, x}, {1, z}}));  // x >= z
}
void WINAPI setupNonUnit(DWORD*) {
  iltell32(f32(0, {{-2, x}, {1, y}}));  // 2x - y >= 0
  iltell32(f32(0, {{1, x}, {-1, z}}));  // x - z <= 0
}
void WINAPI setupRange143(DWORD*) { range32(x, 0, 143); }
void WINAPI setupRange144(DWORD*) { range32(x, 0, 144); }
// y = 0, z = 1 contradicts only the shadow z <= y (x's own records are not woken by y and z).
void WINAPI contradictShadow(DWORD*) {
  ieqll32(f32(0, {{1, y}}));
  ieqll32(f32(-1, {{1, z}}));
}
void WINAPI nothing(DWORD*) {}

int countSolution(void* ctx, DWORD) {
  ++*(int*)ctx;
  return 1;
}

TEST_F(LFamilyTest, Elimination) {
  struct Case {
    const char* name;
    const void* setup;
    bool eliminate;
    const void* after;
    DWORD code;
    int solutions;
    unsigned long long choicePoints;  // besides the search's own
  } cases[] = {
      {"x <= y, x >= z: the shadow z <= y, no choice point", (void*)&setupShadow, true, (void*)&nothing, 0, 1, 0},
      {"the shadow then fails y = 0, z = 1", (void*)&setupShadow, true, (void*)&contradictShadow, 0, 0, 0},
      {"without elimination y = 0, z = 1 is not refuted", (void*)&setupShadow, false, (void*)&contradictShadow, 0, 1, 0},
      {"non-unit coefficients raise 1007", (void*)&setupNonUnit, true, (void*)&nothing, errorCode(RTL_ERR_UNIMPLEMENTED), 0, 0},
      {"0..143 enumerates", (void*)&setupRange143, true, (void*)&nothing, 0, 144, 1},
      {"0..144 does not", (void*)&setupRange144, true, (void*)&nothing, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code code;
    Pred p(code);
    p.call(c.setup, {0});
    if (c.eliminate) p.call((void*)&Zqpred_l32elim, {A(x)});
    p.call(c.after, {0});
    void* routine = p.end();
    int n = 0;
    unsigned long long cps = rtlChoicePointCount;
    DWORD got = raisedBy([&] {
      RtlSearch search{routine, 0, nullptr, 0, &countSolution, &n};
      rtlRunSearch(&search);
    });
    if (got) forgetRaisedSearch();
    EXPECT_EQ(got, c.code);
    EXPECT_EQ(n, c.solutions);
    if (!got) {
      EXPECT_EQ(rtlChoicePointCount - cps - 1, c.choicePoints);
    }
  }
}

// Elimination of a solved x = y / 17 (y in 0..17*(count-1)): below 32 values x is enumerated,
// from 32 on the integrality congruence 17 | y is posted instead, in L32 as in L.
const void* elimFamily;
int elimCount;
void WINAPI setupSeventeen(DWORD*) {
  if (elimFamily == (void*)&Zqpred_ielim) {
    rangeL(y, 0, 17 * (elimCount - 1));
    ieqll(fl(0, {{17, x}, {-1, y}}));
  } else {
    range32(y, 0, 17 * (elimCount - 1));
    ieqll32(f32(0, {{17, x}, {-1, y}}));
  }
}
TEST_F(LFamilyTest, EliminatingASolvedVariableWithALargeCoefficient) {
  struct Case {
    const char* name;
    const void* elim;
    int count;
    int solutions;  // of the elimination alone
  } cases[] = {
      {"L, 31 values: enumerated", (void*)&Zqpred_ielim, 31, 31},
      {"L, 32 values: congruence", (void*)&Zqpred_ielim, 32, 1},
      {"L32, 31 values: enumerated", (void*)&Zqpred_l32elim, 31, 31},
      {"L32, 32 values: congruence", (void*)&Zqpred_l32elim, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    elimFamily = c.elim;
    elimCount = c.count;
    Code code;
    Pred p(code);
    p.call((void*)&setupSeventeen, {0}).call(c.elim, {A(x)});
    void* routine = p.end();
    int n = 0;
    RtlSearch search{routine, 0, nullptr, 0, &countSolution, &n};
    EXPECT_EQ(raisedBy([&] { rtlRunSearch(&search); }), 0u);
    EXPECT_EQ(n, c.solutions);
  }
}

// The non-unit eliminations that L32 refuses are exact in L.  2x >= lo, x <= hi: some x with
// lo <= 2x <= 2hi.  With a congruence: 2w = v + 1 makes v odd once w is eliminated; then v with
// 2v >= lo and v <= hi is eliminated over the congruence's residues too.  Checked after fixing lo
// and hi at each point of a grid: a solution exactly when such an x (v) exists.
long long shadowY, shadowZ;
DWORD* const shadowLo = &cell[2];
DWORD* const shadowHi = &cell[3];
void WINAPI setupNonUnitL(DWORD*) {
  iltell(fl(0, {{-2, x}, {1, shadowLo}}));  // 2x - lo >= 0
  iltell(fl(0, {{1, x}, {-1, shadowHi}}));  // x - hi <= 0
}
void WINAPI setupOddL(DWORD*) {
  ieqll(fl(-1, {{2, x}, {-1, y}}));         // 2w = v + 1, w in x, v in y
  iltell(fl(0, {{-2, y}, {1, shadowLo}}));  // 2v >= lo
  iltell(fl(0, {{1, y}, {-1, shadowHi}}));  // v <= hi
}
void WINAPI fixShadow(DWORD*) {
  ieqll(fl(-shadowY, {{1, shadowLo}}));
  ieqll(fl(-shadowZ, {{1, shadowHi}}));
}
TEST_F(LFamilyTest, NonUnitEliminationInL) {
  struct Case {
    const char* name;
    const void* setup;
    std::vector<DWORD*> eliminated;  // in this order
    bool odd;                        // the x sought must be odd
  } cases[] = {
      {"2x >= y, x <= z", (void*)&setupNonUnitL, {x}, false},
      {"v odd, 2v >= y, v <= z", (void*)&setupOddL, {x, y}, true},
  };
  for (const Case& c : cases)
    for (long long yv = -3; yv <= 3; yv++)
      for (long long zv = -2; zv <= 2; zv++) {
        SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(yv) + " " + std::to_string(zv));
        shadowY = yv;
        shadowZ = zv;
        Code code;
        Pred p(code);
        p.call(c.setup, {0});
        for (DWORD* v : c.eliminated) p.call((void*)&Zqpred_ielim, {A(v)});
        p.call((void*)&fixShadow, {0});
        void* routine = p.end();
        int n = 0;
        RtlSearch search{routine, 0, nullptr, 0, &countSolution, &n};
        EXPECT_EQ(raisedBy([&] { rtlRunSearch(&search); }), 0u);
        bool exists = false;
        for (long long xv = -5; xv <= 5; xv++) exists |= yv <= 2 * xv && xv <= zv && (!c.odd || xv % 2 != 0);
        EXPECT_EQ(n, exists ? 1 : 0);
      }
}

// The value of a solved variable of few terms comes from its other variables:
// x = 1000000 a + b with a, b in 0..9, a != b, has a range of ten million but only 90 values,
// read with about a hundred choice points instead of an enumeration of the range.
void WINAPI setupWideSum32(DWORD*) {
  range32(y, 0, 9);
  range32(z, 0, 9);
  inell32(f32(0, {{1, y}, {-1, z}}));
  ieqll32(f32(0, {{1, x}, {-1000000, y}, {-1, z}}));
}
void WINAPI setupWideSumL(DWORD*) {
  rangeL(y, 0, 9);
  rangeL(z, 0, 9);
  inell(fl(0, {{1, y}, {-1, z}}));
  ieqll(fl(0, {{1, x}, {-1000000, y}, {-1, z}}));
}
// 3x = y + z: x's value needs 3 | y + z, posted before y and z are labelled.
void WINAPI setupThirds32(DWORD*) {
  range32(y, 0, 5);
  range32(z, 0, 2);
  ieqll32(f32(0, {{3, x}, {-1, y}, {-1, z}}));
}
TEST_F(LFamilyTest, ValueOfASolvedVariableLabelsItsOtherVariables) {
  InitFlags |= RTL_INIT_SOLVER;
  std::set<std::vector<std::string>> sums, thirds;
  for (int a = 0; a < 10; a++)
    for (int b = 0; b < 10; b++)
      if (a != b) sums.insert({std::to_string(1000000 * a + b)});
  for (int a = 0; a <= 5; a++)
    for (int b = 0; b <= 2; b++)
      if ((a + b) % 3 == 0) thirds.insert({std::to_string((a + b) / 3)});
  struct Case {
    const char* name;
    bool big;
    const void* setup;
    std::set<std::vector<std::string>> want;
    size_t rows;
  } cases[] = {
      {"L32 wide sum", false, (void*)&setupWideSum32, sums, 90},
      {"L wide sum", true, (void*)&setupWideSumL, sums, 90},
      {"L32 3x = y + z", false, (void*)&setupThirds32, thirds, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code code;
    Pred p(code);
    p.call(c.setup, {0}).call(c.big ? (void*)&rtlLValueOf : (void*)&rtlL32ValueOf, {A(x), A(&outs[0])});
    Solutions s;
    s.big = c.big;
    s.outs = {&outs[0]};
    unsigned long long cps = rtlChoicePointCount;
    EXPECT_EQ(runPred(p.end(), s), 0u);
    EXPECT_EQ(asSet(s), c.want);
    EXPECT_EQ(s.rows.size(), c.rows);  // each (y, z) once
    EXPECT_LT(rtlChoicePointCount - cps, 200u);
  }
}

// Zqpred_tforce of an L32 or L variable: a range type with both ends inside the 32-bit range and
// fewer than 512 values more than one enumerates the type's domain ascending; any other type
// labels through the solver (values descending).
TEST_F(LFamilyTest, TypeForceEnumeratesNarrowRangesAndOtherwiseLabels) {
  InitFlags |= RTL_INIT_SOLVER;
  static mpz_t lo, hi511, hi512;
  mpz_init_set_si(lo, 0);
  mpz_init_set_si(hi511, 511);
  mpz_init_set_si(hi512, 512);
  static RtlTypeDescL32 t511 = {{RtlKindL32, 0, 0, 0}, 0, 511};
  static RtlTypeDescL32 t512 = {{RtlKindL32, 0, 0, 0}, 0, 512};
  static RtlTypeDescL32 tLowest = {{RtlKindL32, 0, 0, 0}, kMin, kMin + 3};
  static RtlTypeDescL l511 = {{RtlKindL, 0, 0, 0}, lo, hi511};
  static RtlTypeDescL l512 = {{RtlKindL, 0, 0, 0}, lo, hi512};
  struct Case {
    const char* name;
    const void* type;
    bool big;
    std::string first;
    size_t values;
    DWORD code;
  } cases[] = {
      {"L32 0..511: the domain", &t511, false, "0", 512, 0},
      {"L32 0..512: the solver", &t512, false, "512", 513, 0},
      // -2147483648 is the "none" lower bound: the solver finds no lower bound to label from
      {"L32 from -2147483648: the solver", &tLowest, false, "", 0, errorCode(RTL_ERR_TOO_MANY_BACKTRACKS)},
      {"L 0..511: the domain", &l511, true, "0", 512, 0},
      {"L 0..512: the solver", &l512, true, "512", 513, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code code;
    Pred p(code);
    p.call((void*)&tinitl, {A(c.type), A(x)}).call((void*)&Zqpred_tforce, {A(c.type), A(x)});
    p.call(c.big ? (void*)&rtlLValueOf : (void*)&rtlL32ValueOf, {A(x), A(&outs[0])});
    Solutions s;
    s.big = c.big;
    s.outs = {&outs[0]};
    EXPECT_EQ(runPred(p.end(), s), c.code);
    ASSERT_EQ(s.rows.size(), c.values);
    if (c.values) {
      EXPECT_EQ(s.rows[0][0], c.first);
    }
    EXPECT_EQ(asSet(s).size(), c.values);
  }
}

// Forcing a solved variable through the type dispatch: 2x = y + z with y, z in 0..3 forces y and
// z (after 2 | y + z), so every (y, z) with an even sum comes once and x follows.
void WINAPI setupHalves(DWORD*) {
  range32(y, 0, 3);
  range32(z, 0, 3);
  ieqll32(f32(0, {{2, x}, {-1, y}, {-1, z}}));
}
TEST_F(LFamilyTest, TypeForceOfASolvedVariable) {
  InitFlags |= RTL_INIT_SOLVER;
  Code code;
  Pred p(code);
  p.call((void*)&setupHalves, {0}).call((void*)&Zqpred_tforce, {A(&T_L32), A(x)});
  p.call((void*)&rtlL32ValueOf, {A(x), A(&outs[0])}).call((void*)&rtlL32ValueOf, {A(y), A(&outs[1])});
  p.call((void*)&rtlL32ValueOf, {A(z), A(&outs[2])});
  Solutions s;
  s.outs = {&outs[0], &outs[1], &outs[2]};
  EXPECT_EQ(runPred(p.end(), s), 0u);
  std::set<std::vector<std::string>> want;
  for (int a = 0; a <= 3; a++)
    for (int b = 0; b <= 3; b++)
      if ((a + b) % 2 == 0) want.insert({std::to_string((a + b) / 2), std::to_string(a), std::to_string(b)});
  EXPECT_EQ(asSet(s), want);
  EXPECT_EQ(s.rows.size(), want.size());
}

// ---- SEND + MORE = MONEY ------------------------------------------------------------------------

// The letters S E N D M O R Y in cells 7..0 (S the oldest); all different, 0..9, S, M >= 1.
DWORD* letter(int i) { return &cell[7 - i]; }
const int kCoeff[8] = {1000, 91, -90, 1, -9000, -900, 10, -1};  // S E N D M O R Y

void WINAPI sendMore32(DWORD*) {
  DWORD* cs[8];
  for (int i = 0; i < 8; i++) {
    cs[i] = letter(i);
    range32(cs[i], 0, 9);
  }
  iltell32(f32(1, {{-1, letter(0)}}));
  iltell32(f32(1, {{-1, letter(4)}}));
  l32alldifferent(8, cs);
  std::vector<Term> t;
  for (int i = 0; i < 8; i++) t.push_back({kCoeff[i], letter(i)});
  ieqll32(f32(0, t));
}
void WINAPI sendMoreL(DWORD*) {
  DWORD* cs[8];
  for (int i = 0; i < 8; i++) {
    cs[i] = letter(i);
    rangeL(cs[i], 0, 9);
  }
  iltell(fl(1, {{-1, letter(0)}}));
  iltell(fl(1, {{-1, letter(4)}}));
  ialldifferent(8, cs);
  std::vector<Term> t;
  for (int i = 0; i < 8; i++) t.push_back({kCoeff[i], letter(i)});
  ieqll(fl(0, t));
}

TEST_F(LFamilyTest, SendMoreMoneyHasOneSolution) {
  InitFlags |= RTL_INIT_SOLVER;
  for (int family = 0; family < 2; family++) {
    SCOPED_TRACE(family ? "L" : "L32");
    Code code;
    Pred p(code);
    p.call(family ? (void*)&sendMoreL : (void*)&sendMore32, {0});
    for (int i = 0; i < 8; i++) p.call(family ? (void*)&Zqpred_iforce : (void*)&Zqpred_l32force, {A(letter(i))});
    p.call((void*)&Zqpred_ForceParams, {0});
    Solutions s;
    s.big = family == 1;
    for (int i = 0; i < 8; i++) {
      p.call(family ? (void*)&rtlLValueOf : (void*)&rtlL32ValueOf, {A(letter(i)), A(&outs[i])});
      s.outs.push_back(&outs[i]);
    }
    CellState before = snapshot(allCells());
    EXPECT_EQ(runPred(p.end(), s), 0u);
    std::vector<std::vector<std::string>> want{{"9", "5", "6", "7", "1", "0", "8", "2"}};
    EXPECT_EQ(s.rows, want);
    EXPECT_TRUE(snapshot(allCells()) == before);
  }
}

// Systems labelled youngest first, as compiled queries label their variables: each value of the
// variable labelled moves the records that hang on it to the next variable (disequalities with a
// negative leading coefficient once it is gone, disequalities and bounds with the same terms,
// bounds that propagation finds known).  L32 makes the choices of L there: the same solutions
// and the same number of backtracks.
struct Equation {
  int c;
  std::vector<std::pair<int, int>> terms;  // coefficient, cell index
};
struct YoungestFirst {
  const char* name;
  int n, lo, hi;
  std::vector<Equation> equal, atMost;
};
const YoungestFirst* youngestFirst;
template <bool Big>
void WINAPI postYoungestFirst(DWORD*) {
  const YoungestFirst& c = *youngestFirst;
  DWORD* cs[10];
  for (int i = 0; i < c.n; i++) {
    cs[i] = &cell[i];
    if (Big) rangeL(cs[i], c.lo, c.hi);
    else range32(cs[i], c.lo, c.hi);
  }
  if (Big) ialldifferent(c.n, cs);
  else l32alldifferent(c.n, cs);
  for (int k = 0; k < 2; k++)
    for (const Equation& e : k ? c.atMost : c.equal) {
      std::vector<Term> t;
      for (auto [a, i] : e.terms) t.push_back({a, cs[i]});
      if (Big) (k ? iltell : ieqll)(fl(e.c, t));
      else (k ? iltell32 : ieqll32)(f32(e.c, t));
    }
}
TEST_F(LFamilyTest, YoungestFirstLabellingChoosesInL32AsInL) {
  const YoungestFirst cases[] = {
      {"the magic square of order 3",
       9,
       1,
       9,
       {{-15, {{1, 0}, {1, 1}, {1, 2}}},
        {-15, {{1, 3}, {1, 4}, {1, 5}}},
        {-15, {{1, 6}, {1, 7}, {1, 8}}},
        {-15, {{1, 0}, {1, 3}, {1, 6}}},
        {-15, {{1, 1}, {1, 4}, {1, 7}}},
        {-15, {{1, 2}, {1, 5}, {1, 8}}},
        {-15, {{1, 0}, {1, 4}, {1, 8}}},
        {-15, {{1, 2}, {1, 4}, {1, 6}}}},
       {}},
      {"differences and sums with signs",
       7,
       0,
       9,
       {{-4, {{1, 0}, {-1, 1}, {1, 5}}}, {3, {{1, 1}, {1, 2}, {-1, 3}, {-1, 6}}}},
       {{-12, {{1, 2}, {1, 4}, {1, 6}}}, {2, {{-1, 3}, {1, 5}, {-1, 6}}}, {-9, {{1, 4}, {1, 5}}}}},
  };
  InitFlags |= RTL_INIT_SOLVER;
  for (const YoungestFirst& c : cases) {
    SCOPED_TRACE(c.name);
    youngestFirst = &c;
    Solutions got[2];
    unsigned long long backtracks[2];
    for (int family = 0; family < 2; family++) {
      Code code;
      Pred p(code);
      p.call(family ? (void*)&postYoungestFirst<true> : (void*)&postYoungestFirst<false>, {0});
      for (int i = 0; i < c.n; i++) p.call(family ? (void*)&Zqpred_iforce : (void*)&Zqpred_l32force, {A(&cell[i])});
      got[family].big = family == 1;
      for (int i = 0; i < c.n; i++) {
        p.call(family ? (void*)&rtlLValueOf : (void*)&rtlL32ValueOf, {A(&cell[i]), A(&outs[i])});
        got[family].outs.push_back(&outs[i]);
      }
      const unsigned long long before = rtlBacktrackCount;
      EXPECT_EQ(runPred(p.end(), got[family]), 0u);
      backtracks[family] = rtlBacktrackCount - before;
    }
    EXPECT_FALSE(got[0].rows.empty());
    EXPECT_EQ(got[0].rows, got[1].rows);
    EXPECT_EQ(backtracks[0], backtracks[1]);
  }
}

// ---- values that equations already fix --------------------------------------------------------

// A variable whose solved equation comes down to a number stands for that number in later
// substitutions and wakes, but never past the 200-term limit: the replacement one equation after
// the other would have raised 1008 on the way, and still does.  s = w_1 + ... + w_199 is solved
// first, the w then fixed: s + u1 != 0 is accepted (199 + 1 terms on the way), s + u1 + u2 != 0
// raises; so does the wake of x = 0 with the record x + s + u1 + u2 != 0 once u1, u2 have values.
TEST_F(LFamilyTest, TheTermLimitOnTheWayThroughVariablesWithValues) {
  static DWORD m[4 + 199];
  DWORD *const X = &m[0], *const S = &m[1], *const U1 = &m[2], *const U2 = &m[3];
  struct Case {
    const char* name;
    bool wake;
    int us;  // u terms beside s
    bool raises;
  } cases[] = {
      {"substitution, s + u1", false, 1, false},
      {"substitution, s + u1 + u2", false, 2, true},
      {"wake, x + s + u1", true, 1, false},
      {"wake, x + s + u1 + u2", true, 2, true},
  };
  for (int family = 0; family < 2; family++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(family ? "L, " : "L32, ") + c.name);
      memset(m, 0, sizeof m);
      auto post = [&](int kind, long long k, std::vector<Term> t) {
        if (family) kind == 0 ? ieqll(fl(k, t)) : inell(fl(k, t));
        else kind == 0 ? ieqll32(f32((int)k, t)) : inell32(f32((int)k, t));
      };
      std::vector<Term> others{{1, S}, {1, U1}};
      if (c.us == 2) others.push_back({1, U2});
      std::vector<Term> sum{{1, S}};
      for (int j = 0; j < 199; j++) sum.push_back({-1, &m[4 + j]});
      DWORD code = 0;
      bool ok = trial([&] {
        code = raisedBy([&] {
          if (c.wake) {
            others.insert(others.begin(), {1, X});
            post(1, 0, others);  // x + s + u.. != 0 on x, s not yet solved
          }
          post(0, 0, sum);  // s = w_1 + ... + w_199
          for (int j = 0; j < 199; j++) post(0, -(j + 1), {{1, &m[4 + j]}});
          if (c.wake) {
            post(0, 0, {{1, U1}});
            post(0, 0, {{1, U2}});
            post(0, 0, {{1, X}});  // x = 0: s + u.. != 0 is decided by the wake
          } else {
            post(1, 0, others);
          }
        });
      });
      if (code) forgetRaisedSearch();
      EXPECT_EQ(code, c.raises ? errorCode(RTL_ERR_TOO_MANY_L_VARIABLES) : 0u);
      if (!c.raises) {
        EXPECT_TRUE(ok);
      }
    }
  }
}

// The wake of a value decides a congruence on the variable like any other record, also when its
// modulus needs more than one limb: 2^40 w - x + y = 0 eliminated leaves 2^40 | x - y on x.
long long wideValue;
void WINAPI setupWideCongruence(DWORD*) { ieqll(fl(big(0), {{big(1LL << 40), x}, {big(-1), y}, {big(1), z}})); }
void WINAPI fixWideCongruence(DWORD*) {
  ieqll(fl(-3, {{1, z}}));
  ieqll(fl(-wideValue, {{1, y}}));
}
TEST_F(LFamilyTest, AValueMeetsACongruenceWithAWideModulus) {
  const long long values[][2] = {{3, 1}, {4, 0}, {3 + (1LL << 40), 1}, {3 - (1LL << 40), 1}, {2 + (1LL << 40), 0}};
  for (const auto& v : values) {
    SCOPED_TRACE(v[0]);
    wideValue = v[0];
    Code code;
    Pred p(code);
    p.call((void*)&setupWideCongruence, {0}).call((void*)&Zqpred_ielim, {A(x)}).call((void*)&fixWideCongruence, {0});
    void* routine = p.end();
    int n = 0;
    RtlSearch search{routine, 0, nullptr, 0, &countSolution, &n};
    EXPECT_EQ(raisedBy([&] { rtlRunSearch(&search); }), 0u);
    EXPECT_EQ(n, (int)v[1]);
  }
}

// ---- random bounded systems against brute force -------------------------------------------------

struct Rel {
  int kind;  // 0 =, 1 !=, 2 <=
  long long c;
  std::vector<long long> a;  // one per variable
};

struct System {
  int n;
  std::vector<long long> lo, hi;
  std::vector<Rel> rels;
  int unbounded = 0;  // the first variables get no range (lo..hi is only the brute force's)
};

bool holds(const System& s, const std::vector<long long>& v) {
  for (const Rel& r : s.rels) {
    long long sum = r.c;
    for (int i = 0; i < s.n; i++) sum += r.a[i] * v[i];
    if (r.kind == 0 ? sum != 0 : r.kind == 1 ? sum == 0 : sum > 0) return false;
  }
  return true;
}

// The brute-force solutions projected on the variables from `from` on.
std::set<std::vector<std::string>> bruteForce(const System& s, int from) {
  std::set<std::vector<std::string>> out;
  std::vector<long long> v(s.n);
  std::function<void(int)> walk = [&](int i) {
    if (i == s.n) {
      if (!holds(s, v)) return;
      std::vector<std::string> row;
      for (int k = from; k < s.n; k++) row.push_back(std::to_string(v[k]));
      out.insert(row);
      return;
    }
    for (long long x = s.lo[i]; x <= s.hi[i]; x++) v[i] = x, walk(i + 1);
  };
  walk(0);
  return out;
}

// Cells: variable i is cell[i] (variable 0 the youngest).  The system is posted by a routine that
// reads it from here; `offset` moves every value (L32 near its limits, L beyond 64 bits).
const System* posted;
bool postBig;
std::string bigOffset;  // L: the values are offset + v
long long smallOffset;  // L32

void WINAPI postSystem(DWORD*) {
  const System& s = *posted;
  for (int i = s.unbounded; i < s.n; i++) {
    if (postBig) {
      // offset + lo <= x <= offset + hi
      RtlBig* lo = BigAddBB(nullptr, big(bigOffset), big(s.lo[i]));
      RtlBig* hi = BigAddBB(nullptr, big(bigOffset), big(s.hi[i]));
      iltell(fl(BigNegB(nullptr, hi), {{big(1), &cell[i]}}));
      iltell(fl(lo, {{big(-1), &cell[i]}}));
    } else {
      range32(&cell[i], (int)(s.lo[i] + smallOffset), (int)(s.hi[i] + smallOffset));
    }
  }
  for (const Rel& r : s.rels) {
    // sum a_i (x_i - offset) + c  =  sum a_i x_i + (c - offset * sum a_i)
    long long asum = 0;
    for (long long a : r.a) asum += a;
    if (postBig) {
      std::vector<BigTerm> t;
      for (int i = 0; i < s.n; i++) t.push_back({big(r.a[i]), &cell[i]});
      RtlBig* c = BigSubBB(nullptr, big(r.c), BigMulBB(nullptr, big(bigOffset), big(asum)));
      RtlLinearForm* f = fl(c, t);
      r.kind == 0 ? ieqll(f) : r.kind == 1 ? inell(f) : iltell(f);
    } else {
      std::vector<Term> t;
      for (int i = 0; i < s.n; i++) t.push_back({r.a[i], &cell[i]});
      long long c = r.c - smallOffset * asum;
      if (c < kMin || c > kMax) RaiseException(EXCEPTION_INT_OVERFLOW, 0, 0, nullptr);  // not a form
      RtlLinear32Form* f = f32((int)c, t);
      r.kind == 0 ? ieqll32(f) : r.kind == 1 ? inell32(f) : iltell32(f);
    }
  }
}

System randomSystem(std::mt19937& rng, int n, int span, int coeff) {
  System s;
  s.n = n;
  for (int i = 0; i < n; i++) {
    int lo = (int)(rng() % (2 * span + 1)) - span;
    s.lo.push_back(lo);
    s.hi.push_back(lo + (int)(rng() % (span + 1)));
  }
  int m = 1 + (int)(rng() % 4);
  for (int k = 0; k < m; k++) {
    Rel r;
    r.kind = (int)(rng() % 3);
    r.c = (int)(rng() % 11) - 5;
    for (int i = 0; i < n; i++) r.a.push_back(rng() % 3 == 0 ? 0 : (int)(rng() % (2 * coeff + 1)) - coeff);
    s.rels.push_back(r);
  }
  return s;
}

// The solutions the solver finds: eliminate the first `elim` variables (the youngest), then label
// the rest oldest first and read their values.
struct Outcome {
  DWORD code;
  std::set<std::vector<std::string>> rows;
};
Outcome solve(const System& s, int elim, bool isBig) {
  posted = &s;
  postBig = isBig;
  Code code;
  Pred p(code);
  p.call((void*)&postSystem, {0});
  for (int i = 0; i < elim; i++) p.call(isBig ? (void*)&Zqpred_ielim : (void*)&Zqpred_l32elim, {A(&cell[i])});
  for (int i = s.n - 1; i >= elim; i--) p.call(isBig ? (void*)&Zqpred_iforce : (void*)&Zqpred_l32force, {A(&cell[i])});
  p.call((void*)&Zqpred_ForceParams, {0});
  Solutions sol;
  sol.big = isBig;
  for (int i = elim; i < s.n; i++) {
    p.call(isBig ? (void*)&rtlLValueOf : (void*)&rtlL32ValueOf, {A(&cell[i]), A(&outs[i])});
    sol.outs.push_back(&outs[i]);
  }
  Outcome o;
  o.code = runPred(p.end(), sol);
  o.rows = asSet(sol);
  return o;
}

std::set<std::vector<std::string>> shifted(const std::set<std::vector<std::string>>& rows, bool isBig) {
  std::set<std::vector<std::string>> out;
  for (const auto& r : rows) {
    std::vector<std::string> row;
    for (const std::string& v : r) {
      if (isBig) row.push_back(dec(BigAddBB(nullptr, big(bigOffset), big(std::stoll(v)))));
      else row.push_back(std::to_string(std::stoll(v) + smallOffset));
    }
    out.insert(row);
  }
  return out;
}

// Every system either gives exactly the brute-force set or raises one of the errors a sound
// refusal may give (1000 and 1016 for a missing bound of a parameter, 1007 for an elimination
// that needs non-unit coefficients, the overflow exception); the counts show both happen.
void checkRandom(bool isBig, int elim, int n, int equations, int trials, unsigned seed, int* exact, int* refused) {
  std::mt19937 rng(seed);
  InitFlags |= RTL_INIT_SOLVER;
  for (int t = 0; t < trials; t++) {
    System s = randomSystem(rng, n, 3, 3);
    // Equation k solves variable k (coefficient 2 or 3) over older ones and holds at a point of
    // the ranges: eliminating the solved variables leaves congruences, often two on one variable.
    std::vector<long long> point;
    for (int i = 0; i < n; i++) point.push_back(s.lo[i] + (long long)(rng() % (s.hi[i] - s.lo[i] + 1)));
    if (equations) {
      // besides them one inequality, which the point satisfies
      s.rels.resize(1);
      Rel& r = s.rels[0];
      r.kind = 2;
      r.c = -(long long)(rng() % 3);
      for (int i = 0; i < n; i++) r.c -= r.a[i] * point[i];
    }
    for (int k = 0; k < equations; k++) {
      Rel r;
      r.kind = 0;
      r.c = 0;
      for (int i = 0; i < n; i++) {
        r.a.push_back(i == k ? 2 + (int)(rng() % 2) : i < k ? 0 : (int)(rng() % 7) - 3);
        r.c -= r.a[i] * point[i];
      }
      s.rels.push_back(r);
    }
    std::set<std::vector<std::string>> want = shifted(bruteForce(s, elim), isBig);
    memset(cell, 0, sizeof cell);
    Outcome o = solve(s, elim, isBig);
    if (o.code == 0) {
      EXPECT_EQ(o.rows, want) << "trial " << t;
      ++*exact;
    } else {
      // L eliminates over any coefficients; only L32 refuses non-unit ones (1007).
      EXPECT_TRUE(o.code == errorCode(RTL_ERR_TOO_MANY_BACKTRACKS) || o.code == errorCode(RTL_ERR_UNCONSTRAINED) ||
                  (!isBig && o.code == errorCode(RTL_ERR_UNIMPLEMENTED)) || o.code == (DWORD)EXCEPTION_INT_OVERFLOW)
          << "trial " << t << " code " << std::hex << o.code;
      // A refusal is never a wrong answer, and refusing is only allowed where the solver needs
      // what it lacks: with no solutions at all a refusal still must not hide them.
      ++*refused;
    }
  }
}

TEST_F(LFamilyTest, RandomSystemsAgainstBruteForce) {
  struct Case {
    const char* name;
    bool big;
    int elim;
    long long offset;
    const char* bigOffset;
    int n = 3, equations = 0;
  } cases[] = {
      {"L32", false, 0, 0, "0"},
      {"L32 after eliminating the youngest", false, 1, 0, "0"},
      {"L", true, 0, 0, "0"},
      {"L after eliminating the youngest", true, 1, 0, "0"},
      {"L beyond 64 bits", true, 0, 0, "1267650600228229401496703205376"},  // 2^100
      {"L beyond 64 bits after elimination", true, 1, 0, "-1267650600228229401496703205376"},
      // two solved variables with coefficients 2 or 3 eliminated: congruences on the others
      {"L32 after eliminating two solved variables", false, 2, 0, "0", 4, 2},
      {"L after eliminating two solved variables", true, 2, 0, "0", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    smallOffset = c.offset;
    bigOffset = c.bigOffset;
    int exact = 0, refused = 0;
    checkRandom(c.big, c.elim, c.n, c.equations, 150, 7u + (unsigned)c.elim, &exact, &refused);
    EXPECT_GT(exact, 100) << "refused " << refused;
  }
}

// Elimination of an unbounded variable against brute force: x, y, z have no ranges, so x is
// eliminated by its shadow (not enumerated); then y and z are fixed at every point of a grid,
// and the rest holds when some integer x satisfies the system, else never.  (A disequality is
// split into x's two sides, and both may hold for one (y, z): such a point comes twice.)
long long gridY, gridZ;
void WINAPI fixGrid(DWORD*) {
  if (postBig) {
    ieqll(fl(BigNegB(nullptr, BigAddBB(nullptr, big(bigOffset), big(gridY))), {{big(1), y}}));
    ieqll(fl(BigNegB(nullptr, BigAddBB(nullptr, big(bigOffset), big(gridZ))), {{big(1), z}}));
  } else {
    ieqll32(f32((int)-gridY, {{1, y}}));
    ieqll32(f32((int)-gridZ, {{1, z}}));
  }
}
TEST_F(LFamilyTest, EliminatedShadowsAgainstBruteForce) {
  struct Case {
    const char* name;
    bool big;
    const char* bigOffset;
    int minExact;  // systems answered (L32 refuses non-unit shadows with 1007)
  } cases[] = {
      {"L32", false, "0", 15},
      {"L", true, "0", 40},
      {"L beyond 64 bits", true, "1267650600228229401496703205376", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    postBig = c.big;
    bigOffset = c.bigOffset;
    smallOffset = 0;
    std::mt19937 rng(23);
    int exact = 0;
    for (int t = 0; t < 40; t++) {
      System s = randomSystem(rng, 3, 3, 3);
      s.unbounded = 3;
      posted = &s;
      bool refused = false;
      for (gridY = -3; gridY <= 3 && !refused; gridY++)
        for (gridZ = -3; gridZ <= 3 && !refused; gridZ++) {
          // An x that satisfies the relations lies within 60 of 0 when there is one (constants
          // up to 5, coefficients up to 3, y and z within 3 of 0).
          bool exists = false;
          for (long long xv = -60; xv <= 60 && !exists; xv++) exists = holds(s, {xv, gridY, gridZ});
          memset(cell, 0, sizeof cell);
          Code code;
          Pred p(code);
          p.call((void*)&postSystem, {0}).call(c.big ? (void*)&Zqpred_ielim : (void*)&Zqpred_l32elim, {A(x)});
          p.call((void*)&fixGrid, {0});
          void* routine = p.end();
          int n = 0;
          DWORD got = raisedBy([&] {
            RtlSearch search{routine, 0, nullptr, 0, &countSolution, &n};
            rtlRunSearch(&search);
          });
          if (got) {
            forgetRaisedSearch();
            EXPECT_TRUE(!c.big && got == errorCode(RTL_ERR_UNIMPLEMENTED)) << "trial " << t << std::hex << " " << got;
            refused = true;
            break;
          }
          EXPECT_EQ(n > 0, exists) << "trial " << t << " y " << gridY << " z " << gridZ;
        }
      if (!refused) exact++;
    }
    EXPECT_GE(exact, c.minExact);
  }
}

// Systems of 2 to 6 equations with coefficients up to 1000 over domains up to 0..99, each holding
// at a random point: labelling every variable gives in L32 the set that L and brute force give.
// Eliminating such equations leaves congruences whose combinations need moduli and coefficients
// beyond 32 bits unless they are kept reduced: labelling never ends in an overflow.  Posting the
// equations may raise it, where substituting solved variables scales a form beyond 32 bits (three
// dense equations in four variables already need 3 x 3 minors of up to 6e9); 9 of these 60
// systems do.
System wideCoefficientSystem(std::mt19937& rng) {
  System s;
  s.n = 3 + (int)(rng() % 4);
  long long space = 1;
  const int widths[] = {1, 9, 99};
  for (int i = 0; i < s.n; i++) {
    int w = widths[rng() % 3];
    while (w > 1 && space * (w + 1) > 100000) w = w == 99 ? 9 : 1;
    space *= w + 1;
    s.lo.push_back(0);
    s.hi.push_back(w);
  }
  std::vector<long long> point;
  for (int i = 0; i < s.n; i++) point.push_back((long long)(rng() % (s.hi[i] + 1)));
  int equations = 2 + (int)(rng() % 5);
  for (int k = 0; k < equations; k++) {
    Rel r;
    r.kind = 0;
    r.c = 0;
    for (int i = 0; i < s.n; i++) {
      r.a.push_back(rng() % 3 == 0 ? 0 : (long long)(rng() % 2001) - 1000);
      r.c -= r.a[i] * point[i];
    }
    s.rels.push_back(r);
  }
  return s;
}
TEST_F(LFamilyTest, L32WithWideCoefficientsAnswersAsLAndBruteForce) {
  InitFlags |= RTL_INIT_SOLVER;
  smallOffset = 0;
  bigOffset = "0";
  int answered = 0;
  for (unsigned seed : {11u, 12u, 13u}) {
    std::mt19937 rng(seed);
    for (int t = 0; t < 20; t++) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " trial " + std::to_string(t));
      System s = wideCoefficientSystem(rng);
      posted = &s;
      memset(cell, 0, sizeof cell);
      postBig = false;
      DWORD postingCode = raisedBy([&] { trial([] { postSystem(nullptr); }); });
      if (postingCode) {
        forgetRaisedSearch();
        EXPECT_EQ(postingCode, (DWORD)EXCEPTION_INT_OVERFLOW) << std::hex << postingCode;
        continue;
      }
      std::set<std::vector<std::string>> want = bruteForce(s, 0);
      for (bool isBig : {false, true}) {
        memset(cell, 0, sizeof cell);
        Outcome o = solve(s, 0, isBig);
        EXPECT_EQ(o.code, 0u) << (isBig ? "L" : "L32") << std::hex << " code " << o.code;
        EXPECT_EQ(o.rows, want) << (isBig ? "L" : "L32");
      }
      answered++;
    }
  }
  EXPECT_GE(answered, 45);
}

// L32 near the ends of the range: values within a few units of -2^31 and 2^31 - 1, coefficients
// up to 3, forms whose sums leave 32 bits.  Never a wrong answer: either the brute-force set or
// a refusal.
TEST_F(LFamilyTest, L32NearTheLimitsNeverAnswersWrongly) {
  int exact = 0, refused = 0;
  for (long long offset : {(long long)kMax - 8, (long long)kMin + 5}) {
    SCOPED_TRACE(offset);
    smallOffset = offset;
    std::mt19937 rng(99);
    InitFlags |= RTL_INIT_SOLVER;
    for (int t = 0; t < 150; t++) {
      System s = randomSystem(rng, 3, 2, 3);
      std::set<std::vector<std::string>> want = shifted(bruteForce(s, 0), false);
      memset(cell, 0, sizeof cell);
      Outcome o = solve(s, 0, false);
      if (o.code == 0) {
        EXPECT_EQ(o.rows, want) << "trial " << t;
        exact++;
      } else {
        EXPECT_TRUE(o.code == (DWORD)EXCEPTION_INT_OVERFLOW || o.code == errorCode(RTL_ERR_TOO_MANY_BACKTRACKS) ||
                    o.code == errorCode(RTL_ERR_UNCONSTRAINED))
            << "trial " << t << " code " << std::hex << o.code;
        refused++;
      }
    }
  }
  EXPECT_GT(exact, 50);
  EXPECT_GT(refused, 0);
}

// Bounds of forms whose sums of products leave 64 bits: eight terms of about 2^31 * 2^31 add up
// to about 2^65.
TEST_F(LFamilyTest, L32SumsOfProductsBeyond64Bits) {
  const int a = kMax, m = kMax;
  struct Case {
    const char* name;
    int positive;  // terms with +a; the others have -a
    bool holds;
  } cases[] = {
      {"eight positive terms: the least sum is above 0", 8, false},
      {"four against four: the least sum is negative", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trial([&] {
      std::vector<Term> t;
      for (int i = 0; i < 8; i++) {
        range32(&cell[i], m - 2, m - 1);
        long long k = i % 2 ? a : a - 1;  // coprime coefficients: no gcd to divide by
        t.push_back({i < c.positive ? k : -k, &cell[i]});
      }
      iltell32(f32(0, t));
    }, [&] {
      for (int i = 0; i < 8; i++) {
        int lo = 0, hi = 0;
        EXPECT_TRUE(rtlLowerBound32(&cell[i], &lo) && rtlUpperBound32(&cell[i], &hi));
        EXPECT_EQ(lo, m - 2);
        EXPECT_EQ(hi, m - 1);
      }
    }), c.holds);
  }
}

// L values beyond 64 bits with big coefficients: x*2^70 + y = c, checked with the big-integer
// exports.
TEST_F(LFamilyTest, LBeyond64BitsAgainstTheBigExports) {
  InitFlags |= RTL_INIT_SOLVER;
  // y in 0..9, x in 0..3, x*2^70 + y - (2*2^70 + 7) = 0 → x = 2, y = 7
  struct Setup {
    static void WINAPI run(DWORD*) {
      const RtlBig* t70 = big("1180591620717411303424");
      rangeL(x, 0, 3);
      rangeL(y, 0, 9);
      RtlBig* c = BigNegB(nullptr, BigAddBB(nullptr, BigMulBB(nullptr, t70, big(2)), big(7)));
      ieqll(fl(c, {{t70, x}, {big(1), y}}));
    }
  };
  Code code;
  Pred p(code);
  p.call((void*)&Setup::run, {0}).call((void*)&Zqpred_iforce, {A(y)}).call((void*)&Zqpred_iforce, {A(x)});
  p.call((void*)&rtlLValueOf, {A(x), A(&outs[0])}).call((void*)&rtlLValueOf, {A(y), A(&outs[1])});
  Solutions s;
  s.big = true;
  s.outs = {&outs[0], &outs[1]};
  EXPECT_EQ(runPred(p.end(), s), 0u);
  std::vector<std::vector<std::string>> want{{"2", "7"}};
  EXPECT_EQ(s.rows, want);
}

TEST_F(LFamilyTest, Gcd32) {
  struct Case {
    int a, b, g;
  } cases[] = {{0, 0, 0}, {0, 7, 7}, {-4, 6, 2}, {9, 6, 3}, {1, 123456, 1}, {1 << 20, 3 << 18, 1 << 18},
               {kMax, kMax - 1, 1}, {-27, -36, 9}, {7, 0, 7}};
  for (const Case& c : cases) EXPECT_EQ(rtlGcd32(c.a, c.b), c.g) << c.a << " " << c.b;
}

}  // namespace
