// The string family: the signed-byte order and its comparison exports, pattern matching, the
// posting rules on records, and random systems of relations against a brute-force model over a
// small set of strings.
#include <functional>
#include <random>
#include <set>
#include <string>
#include "collect.h"
#include "rtl_test_solver.h"
#include "sfamily.h"

using namespace rtltest;

namespace {

DWORD cells[4];
DWORD* const x = &cells[0];
DWORD* const y = &cells[1];
DWORD* const z = &cells[2];

class StringsTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    memset(cells, 0, sizeof cells);
  }
};

int chain(DWORD* c) {
  int n = 0;
  for (DWORD r = *c; r; r = ((RtlConstraintRecord*)(ULONG_PTR)r)->older) n++;
  return n;
}
unsigned newestTag(DWORD* c) { return *c ? ((RtlConstraintRecord*)(ULONG_PTR)*c)->tag & 0xFF : 0; }
const char* newestText(DWORD* c) { return (const char*)(ULONG_PTR)((RtlConstraintRecord*)(ULONG_PTR)*c)->datum; }

TEST_F(StringsTest, PatternMatching) {
  struct Case {
    const char* text;
    const char* pattern;
    int want;
  } cases[] = {
      {"abcdef", "abc", 1}, {"abcdef", "bcd", 0}, {"abcdef", "*cd", 1}, {"abc", "a*c", 1},
      {"abc", "", 1},       {"", "", 1},          {"", "*", 1},         {"", "a", 0},
      {"ab", "a*c", 0},     {"aXbYc", "a*b*c", 1}, {"abab", "**b", 1},  {"aab", "*ab", 1},
      {"aaa", "*aaaa", 0},  {"ac", "a**c", 1},    {"abc", "abcd", 0},   {"\xE9t\xE9", "*t\xE9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    EXPECT_EQ(scontv(c.text, c.pattern), c.want);
  }
}

// The three orders of strings: the string family's signed bytes, the tuple order of records and
// tables (unsigned bytes), and the family's comparison exports built on the first.
TEST_F(StringsTest, TheStringOrders) {
  struct Case {
    const char* a;
    const char* b;
    int family;   // rtlStrCompare: 0 a < b, 1 a > b, 2 equal
    int records;  // rtlCompareRecords on one S field
  } cases[] = {
      {"a", "\xE9", 1, -1},     {"\x80", "\x7F", 0, 1}, {"ab", "abc", 0, -1}, {"", "a", 0, -1},
      {"abc", "abc", 2, 0},     {"b", "ab", 1, 1},      {"a\xE9", "aa", 0, 1},
      // The terminating NUL is compared as a byte: after a common prefix a byte above 0x7F is
      // below the other string's end in the signed order, above it in the unsigned one.
      {"\xFF", "", 0, 1},      {"a\xE9", "a", 0, 1},
  };
  struct {
    RtlFieldListHead head;
    RtlField field;
  } oneString = {{4, 1}, {nullptr, &T_S, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(rtlStrCompare(c.a, c.b), c.family);
    DWORD ra = A(c.a), rb = A(c.b);
    EXPECT_EQ(rtlCompareRecords(&oneString.head, &ra, &rb), c.records);
    EXPECT_EQ(sltvv(c.a, c.b), c.family == 0);
    EXPECT_EQ(sgtvv(c.a, c.b), c.family == 1);
    EXPECT_EQ(seqvv(c.a, c.b), c.family == 2);
    EXPECT_EQ(snevv(c.a, c.b), c.family != 2);
    EXPECT_EQ(sltevv(c.a, c.b), c.family != 1);
    EXPECT_EQ(sgtevv(c.a, c.b), c.family != 0);
  }
  int n = -1;
  slenv("h\xE9llo", &n);
  EXPECT_EQ(n, 5);
}

TEST_F(StringsTest, PostingRules) {
  struct Case {
    const char* name;
    std::function<void()> post;
    bool holds;
    std::function<void()> inspect;
  } cases[] = {
      {"x < m then x = z fails", [] { rtlStrLessConst(x, "m"); seqlv(x, "z"); }, false, nullptr},
      {"x < m then x < z adds nothing",
       [] { rtlStrLessConst(x, "m"); rtlStrLessConst(x, "z"); }, true, [] { EXPECT_EQ(chain(x), 1); }},
      {"x <= y then y <= x aliases", [] { sltell(x, y); sltell(y, x); }, true,
       [] {
         EXPECT_TRUE(newestTag(x) == RtlTagStrAlias || newestTag(y) == RtlTagStrAlias);
         seqlv(x, "q");
         EXPECT_STREQ(rtlStrBoundValue(y), "q");
       }},
      {"x <= k then x != k is x < k", [] { rtlStrAtMostConst(x, "k"); rtlStrNotConst(x, "k"); }, true,
       [] {
         EXPECT_EQ(newestTag(x), (unsigned)RtlTagStrLtConst);
         EXPECT_STREQ(newestText(x), "k");
       }},
      {"x < y, y = b, then x = c fails", [] { sltll(x, y); seqlv(y, "b"); seqlv(x, "c"); }, false, nullptr},
      {"x < y, y = b, then x = a holds", [] { sltll(x, y); seqlv(y, "b"); seqlv(x, "a"); }, true, nullptr},
      {"x <= k and x >= k binds x", [] { rtlStrAtMostConst(x, "k"); rtlStrAtLeastConst(x, "k"); }, true,
       [] { EXPECT_STREQ(rtlStrBoundValue(x), "k"); }},
      {"x < x fails", [] { sltll(x, x); }, false, nullptr},
      {"x != x fails", [] { snell(x, x); }, false, nullptr},
      {"x = y then x != y fails", [] { seqll(x, y); snell(x, y); }, false, nullptr},
      {"x <= y and x != y is x < y, then y <= x fails", [] { sltell(x, y); snell(x, y); sltell(y, x); }, false, nullptr},
      {"x < y < z, z = b, x = b fails", [] { sltll(x, y); sltll(y, z); seqlv(z, "b"); seqlv(x, "b"); }, false, nullptr},
      {"transitivity to a constant", [] { sltll(x, y); rtlStrLessConst(y, "c"); seqlv(x, "d"); }, false, nullptr},
      {"bytes above 0x7F order first", [] { rtlStrLessConst(x, "a"); seqlv(x, "\xE9"); }, true, nullptr},
      {"pattern then a binding that misses", [] { sconttl(x, "a*"); seqlv(x, "ba"); }, false, nullptr},
      {"pattern twice adds nothing", [] { sconttl(x, "a*"); sconttl(x, "a*"); }, true,
       [] { EXPECT_EQ(chain(x), 1); }},
      {"pattern and its negation fail", [] { sconttl(x, "a*"); scontfl(x, "a*"); }, false, nullptr},
      {"aliases carry patterns", [] { scontfl(y, "*z"); seqll(x, y); seqlv(x, "az"); }, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(cells, 0, sizeof cells);
    CellState before = snapshot({x, y, z});
    EXPECT_EQ(trial(c.post, c.inspect), c.holds);
    EXPECT_TRUE(snapshot({x, y, z}) == before);  // undone by backtracking
  }
}

TEST_F(StringsTest, LabellingAndElimination) {
  InitFlags |= RTL_INIT_SOLVER;
  struct Case {
    const char* name;
    std::function<void()> post;
    DWORD forceCode, elimCode;
  } cases[] = {
      {"free", [] {}, errorCode(RTL_ERR_UNCONSTRAINED), 0},
      {"bound", [] { seqlv(x, "v"); }, 0, 0},
      {"aliased", [] { seqll(x, y); }, 0, 0},
      {"relation only", [] { rtlStrLessConst(x, "v"); }, errorCode(RTL_ERR_UNCONSTRAINED), 0},
      {"does not match", [] { scontfl(x, "v"); }, errorCode(RTL_ERR_UNCONSTRAINED), errorCode(RTL_ERR_UNCONSTRAINED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int which = 0; which < 2; which++) {
      memset(cells, 0, sizeof cells);
      rtlChoiceReset();
      DWORD code = raisedBy([&] {
        c.post();
        which == 0 ? sforce(x) : selim(x);
      });
      EXPECT_EQ(code, which == 0 ? c.forceCode : c.elimCode);
    }
  }
  // Without the solver bit labelling does nothing.
  InitFlags &= ~RTL_INIT_SOLVER;
  memset(cells, 0, sizeof cells);
  EXPECT_EQ(raisedBy([] { sforce(x); }), 0u);
}

// ---- random systems against brute force -------------------------------------------------------

const char* const kValues[] = {"", "a", "b", "aa", "ab", "ba", "\xE9", "a\xE9"};
const int kCount = 8;
const char* const kPatterns[] = {"a", "*b", "a*", "*", "b*a", "\xE9"};

// An independent model of pattern matching: a prefix of the text, '*' any run.
bool modelMatch(const char* t, const char* p) {
  if (!*p) return true;
  if (*p == '*') {
    for (const char* u = t;; ++u) {
      if (modelMatch(u, p + 1)) return true;
      if (!*u) return false;
    }
  }
  return *t && *t == *p && modelMatch(t + 1, p + 1);
}
int modelOrder(const std::string& a, const std::string& b) {
  for (size_t i = 0;; i++) {
    int ca = i < a.size() ? (signed char)a[i] : 0;
    int cb = i < b.size() ? (signed char)b[i] : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

struct Rel {
  int kind;  // 0 <, 1 <=, 2 =, 3 !=, 4 >, 5 >= between variables; 6..10 <, >, <=, >=, != a constant;
             // 11 matches, 12 does not match
  int a, b;  // variables (b: the constant or pattern for 6..12)
  int bindBefore;  // a variable bound before this relation is posted, -1 none
};

bool modelHolds(const Rel& r, const std::vector<int>& v) {
  std::string s = kValues[v[r.a]];
  if (r.kind <= 5) {
    int c = modelOrder(s, kValues[v[r.b]]);
    switch (r.kind) {
      case 0: return c < 0;
      case 1: return c <= 0;
      case 2: return c == 0;
      case 3: return c != 0;
      case 4: return c > 0;
      default: return c >= 0;
    }
  }
  if (r.kind <= 10) {
    int c = modelOrder(s, kValues[r.b]);
    switch (r.kind) {
      case 6: return c < 0;
      case 7: return c > 0;
      case 8: return c <= 0;
      case 9: return c >= 0;
      default: return c != 0;
    }
  }
  bool m = modelMatch(s.c_str(), kPatterns[r.b]);
  return r.kind == 11 ? m : !m;
}

struct Problem {
  int n;
  std::vector<Rel> rels;
  std::vector<int> preset;  // value index per variable bound during posting, -1 none
};
const Problem* problem;
std::set<std::vector<int>> found;

void post(const Rel& r) {
  DWORD* a = &cells[r.a];
  DWORD* b = &cells[r.b];
  switch (r.kind) {
    case 0: sltll(a, b); break;
    case 1: sltell(a, b); break;
    case 2: seqll(a, b); break;
    case 3: snell(a, b); break;
    case 4: sgtll(a, b); break;
    case 5: sgtell(a, b); break;
    case 6: rtlStrLessConst(a, kValues[r.b]); break;
    case 7: rtlStrGreaterConst(a, kValues[r.b]); break;
    case 8: rtlStrAtMostConst(a, kValues[r.b]); break;
    case 9: rtlStrAtLeastConst(a, kValues[r.b]); break;
    case 10: rtlStrNotConst(a, kValues[r.b]); break;
    case 11: sconttl(a, kPatterns[r.b]); break;
    default: scontfl(a, kPatterns[r.b]); break;
  }
}

// Posts the problem (binding preset variables between the relations), then binds every
// variable to each value in turn.
int solveStep(RtlStep* s, void* state) {
  int* next = (int*)state;
  const Problem& p = *problem;
  if (s->alt == -1) {
    for (const Rel& r : p.rels) {
      if (r.bindBefore >= 0) seqlv(&cells[r.bindBefore], kValues[p.preset[r.bindBefore]]);
      post(r);
    }
    s->choices = kCount - 1;
    return RTL_STEP_CHOICE;
  }
  seqlv(&cells[*next], kValues[kCount - 1 - s->alt]);
  htrailio((DWORD*)next, (DWORD)(*next + 1));
  if (*next < p.n) {
    s->choices = kCount - 1;
    return RTL_STEP_CHOICE;
  }
  return RTL_STEP_SUCCEED;
}
int record(void*, DWORD) {
  std::vector<int> row;
  for (int i = 0; i < problem->n; i++) {
    const char* v = rtlStrBoundValue(&cells[i]);
    int k = 0;
    while (k < kCount && !(v && std::string(v) == kValues[k])) k++;
    row.push_back(k);
  }
  found.insert(row);
  return 1;
}

TEST_F(StringsTest, RandomSystemsAgainstBruteForce) {
  static Code code;
  static void* routine = code.nondet(&solveStep, 0, 4);
  std::mt19937 rng(17);
  int nonEmpty = 0;
  for (int trial = 0; trial < 300; trial++) {
    Problem p;
    p.n = 3;
    p.preset = {(int)(rng() % kCount), (int)(rng() % kCount), (int)(rng() % kCount)};
    int m = 1 + (int)(rng() % 4);
    for (int k = 0; k < m; k++) {
      Rel r;
      r.kind = (int)(rng() % 13);
      r.a = (int)(rng() % 3);
      r.b = r.kind <= 5 ? (int)(rng() % 3) : r.kind <= 10 ? (int)(rng() % kCount) : (int)(rng() % 6);
      r.bindBefore = rng() % 5 == 0 ? (int)(rng() % 3) : -1;
      p.rels.push_back(r);
    }
    std::set<std::vector<int>> want;
    std::vector<int> v(3);
    for (v[0] = 0; v[0] < kCount; v[0]++)
      for (v[1] = 0; v[1] < kCount; v[1]++)
        for (v[2] = 0; v[2] < kCount; v[2]++) {
          bool ok = true;
          for (const Rel& r : p.rels) {
            if (r.bindBefore >= 0 && v[r.bindBefore] != p.preset[r.bindBefore]) ok = false;
            if (!modelHolds(r, v)) ok = false;
          }
          if (ok) want.insert(v);
        }
    memset(cells, 0, sizeof cells);
    problem = &p;
    found.clear();
    RtlSearch s{routine, 0, nullptr, 0, &record, nullptr};
    rtlRunSearch(&s);
    ASSERT_EQ(found, want) << "trial " << trial;
    nonEmpty += !want.empty();
    for (DWORD c : cells) ASSERT_EQ(c, 0u);
  }
  EXPECT_GT(nonEmpty, 100);
}

}  // namespace
