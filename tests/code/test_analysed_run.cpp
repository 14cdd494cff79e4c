// Modules compiled from source text by the analyser, generated, linked in memory against the
// real run-time library and run the way the query thread runs a goal: L and I factorials,
// N-queens over scalar I variables, alternatives of a pred, case tables and conversions.
#include "../vesk/vesk_test.h"
#include "bigint.h"
#include "analysed_test.h"

#include <cmath>
#include <set>

using namespace ct;

namespace {

class AnalysedTest : public AnalysedUnitTest {
 protected:
  void SetUp() override {
    AnalysedUnitTest::SetUp();
    // casestrcompare is not built in the run-time library yet (test_runtime_calls.cpp).
    linked.overrides[302] = W((void*)&testCaseStrCompare);
  }
};

// 30! by schoolbook multiplication in base 10^9, as decimal text.
std::string factorialText(int n) {
  std::vector<unsigned long long> d{1};
  for (int k = 2; k <= n; k++) {
    unsigned long long carry = 0;
    for (auto& x : d) {
      unsigned long long v = x * (unsigned long long)k + carry;
      x = v % 1000000000ull;
      carry = v / 1000000000ull;
    }
    while (carry) d.push_back(carry % 1000000000ull), carry /= 1000000000ull;
  }
  std::string s = std::to_string(d.back());
  for (size_t i = d.size() - 1; i-- > 0;) {
    std::string part = std::to_string(d[i]);
    s += std::string(9 - part.size(), '0') + part;
  }
  return s;
}

struct BigCapture {
  const DWORD* slot;
  std::vector<std::string> texts;
};

int captureBig(void* ctx, DWORD) {
  BigCapture* c = (BigCapture*)ctx;
  const RtlBig* b = (const RtlBig*)(ULONG_PTR)*c->slot;
  char* text = b ? rtlBigToDecimal(b) : nullptr;
  c->texts.push_back(text ? text : "(none)");
  return 1;
}

const char kFactorials[] =
    "proc Fact(n:<I, f:>L) iff\n"
    "  if n <= 1 then f = 1 else Fact(n - 1, g) & f = g * n end\n"
    "proc FactI(n:<I, f:>I) iff\n"
    "  if n <= 1 then f = 1 else FactI(n - 1, g) & f = g * n end\n";

TEST_F(AnalysedTest, FactorialOfThirtyInBigIntegers) {
  build(kFactorials);
  DWORD slot = 0;
  BigCapture cap{&slot, {}};
  DWORD args[2] = {30, W(&slot)};
  RtlSearch s{entry("Fact"), 2, args, 1, &captureBig, &cap};
  setX87();
  EXCEPTION_RECORD rec;
  DWORD result = 0;
  struct Box {
    static DWORD go(void* p) { return (DWORD)rtlRunSearch((RtlSearch*)p); }
  };
  ASSERT_EQ(ZqGuardedCall(&Box::go, &s, NULL, NULL, &result, &rec), 0) << std::hex << rec.ExceptionCode;
  ASSERT_EQ(cap.texts.size(), 1u);
  EXPECT_EQ(cap.texts[0], factorialText(30));
  EXPECT_EQ(cap.texts[0], "265252859812191058636308480000000");
}

TEST_F(AnalysedTest, FactorialInIOverflowsAtRunTime) {
  build(kFactorials);
  DWORD out = 0;
  Outcome o = run(entry("FactI"), {12, W(&out)}, {&out});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), 1u);
  EXPECT_EQ(o.seen[0][0], 479001600u);
  // 13! does not fit 32 bits: the multiplication traps instead of wrapping.
  o = run(entry("FactI"), {13, W(&out)});
  EXPECT_NE(o.exception, 0u);
}

// N queens over scalar I variables; Show labels each column into a number c1 c2 ... cN.
std::string queensModule(int n) {
  std::string s = "Col = [1.." + std::to_string(n) + "]\n";
  s += "local pred Apart(a::Col, b::Col, d:<I) iff a <> b + d & b <> a + d\n";
  auto vars = [&](const char* sep, const char* suffix) {
    std::string v;
    for (int i = 1; i <= n; i++) v += (i > 1 ? sep : "") + std::string("c") + std::to_string(i) + suffix;
    return v;
  };
  s += "pred Queens(" + vars(", ", "::Col") + ") iff\n  _AllDifferent(" + vars(", ", "") + ")";
  for (int i = 1; i <= n; i++)
    for (int j = i + 1; j <= n; j++)
      s += " &\n  Apart(c" + std::to_string(i) + ", c" + std::to_string(j) + ", " + std::to_string(j - i) + ")";
  s += "\npred Solve(v:>I) iff Queens(" + vars(", ", "") + ") & v = ";
  for (int i = 1; i <= n; i++) s += (i > 1 ? " + " : "") + std::string("c") + std::to_string(i) + " * " + std::to_string((int)std::pow(10, n - i));
  s += "\n";
  return s;
}

bool validPlacement(DWORD v, int n) {
  std::vector<int> c(n);
  for (int i = n - 1; i >= 0; i--, v /= 10) c[i] = (int)(v % 10);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (c[i] == c[j] || c[i] - c[j] == j - i || c[j] - c[i] == j - i || c[i] < 1 || c[i] > n) return false;
  return true;
}

TEST_F(AnalysedTest, QueensOverScalarIVariables) {
  const int expected[] = {2, 10, 4, 40, 92};
  for (int n = 4; n <= 8; n++) {
    SCOPED_TRACE(n);
    startModule();
    Linked fresh;
    at.clear();
    unit = compile.module(queensModule(n));
    ASSERT_EQ(unit.messages, "");
    generateUnit(unit, fresh, at);
    fresh.link();
    DWORD v = 0;
    Outcome o = run(fresh.at(at["Solve"]), {W(&v)}, {&v});
    ASSERT_EQ(o.exception, 0u) << std::hex << o.exception;
    ASSERT_EQ(o.seen.size(), (size_t)expected[n - 4]);
    std::set<DWORD> distinct;
    for (auto& row : o.seen) {
      EXPECT_TRUE(validPlacement(row[0], n)) << row[0];
      distinct.insert(row[0]);
    }
    EXPECT_EQ(distinct.size(), o.seen.size());
  }
}

TEST_F(AnalysedTest, AlternativesOfAPredRunOnceEachAndMayCallPreds) {
  build(
      "pred One(x:>I) iff x = 1\n"
      "pred Two(x:>I) iff x = 1 | x = 2\n"
      "pred Mixed(x:>I) iff One(x) | x = 3\n"
      "pred Three(x:>I) iff x = 1 | x = 2 | x = 3\n"
      "pred Nested(x:>I) iff (x = 1 | x = 2) & (y = 10 | y = 20) & x <> 2 | x = 5\n");
  struct Case {
    const char* name;
    std::vector<DWORD> values;
  } cases[] = {{"Two", {1, 2}}, {"Mixed", {1, 3}}, {"Three", {1, 2, 3}}, {"Nested", {1, 1, 5}}};
  for (const Case& c : cases) {
    DWORD x = 0;
    Outcome o = run(entry(c.name), {W(&x)}, {&x});
    ASSERT_EQ(o.exception, 0u) << c.name;
    std::vector<DWORD> got;
    for (auto& row : o.seen) got.push_back(row[0]);
    EXPECT_EQ(got, c.values) << c.name;
  }
}

TEST_F(AnalysedTest, CaseOverIntegersAndStrings) {
  build(
      "Small = [0..5]\n"
      "proc Dense(n:<Small, r:>I) iff case n of 1 => r = 10; 2 | 3 | 4 => r = 20; else r = 0 end\n"
      "proc Sparse(n:<I, r:>I) iff case n of 1000 => r = 1; -7 => r = 2; else r = 3 end\n"
      "proc Word(s:<S, r:>I) iff case s of 'a' => r = 1; 'x' | 'bc' | 'y' => r = 2; else r = 3 end\n"
      "proc Nested(n:<I, r:>I) iff case n of 100 => r = 1; "
      "200 => case n of 7 => r = 5; 9 => r = 6; else r = 2 end; else r = 3 end\n");
  struct Case {
    const char* name;
    DWORD arg;
    DWORD expected;
  };
  static const char a[] = "a", bc[] = "bc", b[] = "b";
  const Case cases[] = {{"Dense", 0, 0},      {"Dense", 1, 10},        {"Dense", 3, 20},     {"Dense", 4, 20},     {"Dense", 5, 0},
                        {"Sparse", 1000, 1},  {"Sparse", (DWORD)-7, 2}, {"Sparse", 0, 3},     {"Word", W(a), 1},
                        {"Word", W(bc), 2},   {"Word", W(b), 3},         {"Nested", 100, 1},   {"Nested", 200, 2},
                        {"Nested", 0, 3}};
  for (const Case& c : cases) {
    DWORD r = 0;
    Outcome o = run(entry(c.name), {c.arg, W(&r)}, {&r});
    ASSERT_EQ(o.exception, 0u) << c.name << " " << c.arg;
    ASSERT_EQ(o.seen.size(), 1u) << c.name << " " << c.arg;
    EXPECT_EQ(o.seen[0][0], c.expected) << c.name << " " << c.arg;
  }
}

TEST_F(AnalysedTest, ConversionsWithRangeChecks) {
  build(
      "Digit = [0..9]\n"
      "proc ToDigit(n:<I, d:>Digit) iff d = n\n"
      "proc Shift(d:<Digit, r:>[3..7]) iff r = d\n"
      "proc Wide(n:<I, l:>L) iff l = n\n"
      "proc Half(n:<I, r:>R) iff r = n / 2.0\n");
  struct Case {
    const char* name;
    DWORD arg;
    bool succeeds;
    DWORD expected;
  } cases[] = {{"ToDigit", 7, true, 7}, {"ToDigit", 10, false, 0}, {"ToDigit", (DWORD)-1, false, 0},
               {"Shift", 3, true, 3},   {"Shift", 7, true, 7},     {"Shift", 2, false, 0},
               {"Shift", 8, false, 0}};
  for (const Case& c : cases) {
    DWORD r = 0;
    Outcome o = run(entry(c.name), {c.arg, W(&r)}, {&r});
    ASSERT_EQ(o.exception, 0u) << c.name;
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0], c.succeeds ? 1u : 0u) << c.name << " " << (LONG)c.arg;
    if (c.succeeds) {
      EXPECT_EQ(o.seen[0][0], c.expected);
    }
  }
  DWORD slot = 0;
  BigCapture cap{&slot, {}};
  DWORD args[2] = {(DWORD)-123456789, W(&slot)};
  RtlSearch s{entry("Wide"), 2, args, 1, &captureBig, &cap};
  struct Box {
    static DWORD go(void* p) { return (DWORD)rtlRunSearch((RtlSearch*)p); }
  };
  EXCEPTION_RECORD rec;
  DWORD result = 0;
  ASSERT_EQ(ZqGuardedCall(&Box::go, &s, NULL, NULL, &result, &rec), 0);
  ASSERT_EQ(cap.texts.size(), 1u);
  EXPECT_EQ(cap.texts[0], "-123456789");
  double half = 0;
  Outcome o = run(entry("Half"), {7, W(&half)});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(half, 3.5);
}

// Range checks of L32 and L values, numbers and strings through U, and a logical variable
// passed where a range is expected (constrained to it, so labelling stays inside the range).
// A string converted to U is its structure (pairs of character codes), not the S alternative:
// reading it as a number fails on the tag.
TEST_F(AnalysedTest, RangesOfL32AndLAndConversionsThroughU) {
  build(
      "Small32 = L32[0..9]\n"
      "SmallL = L[-5..5]\n"
      "proc To32(n:<L32, d:>Small32) iff d = n\n"
      "proc InL(x:<SmallL) iff x <> 100\n"
      "proc ToL(n:<I, r:>I) iff InL(n) & r = 1\n"
      "proc Pass(a:<U, b:>U) iff b = a\n"
      "proc ViaU(n:<I, r:>I) iff Pass(n, u) & r = u\n"
      "proc TextViaU(s:<S, r:>I) iff Pass(s, u) & r = u\n"
      "pred Dom(d::[1..3]) iff d <> 2\n"
      "pred Inside(v:>I) iff x :: I & Dom(x) & v = x\n",
      // A number in U is an R: reading it as I may lose precision.
      "\nm.zq:7:44: warning 0229: operation may result in loss of precision"
      "\nm.zq:8:48: warning 0229: operation may result in loss of precision");
  static const char abc[] = "abc";
  struct Case {
    const char* name;
    DWORD arg;
    bool succeeds;
    DWORD expected;
  } cases[] = {{"To32", 9, true, 9},        {"To32", 10, false, 0},      {"To32", (DWORD)-1, false, 0},
               {"ToL", 5, true, 1},         {"ToL", (DWORD)-5, true, 1}, {"ToL", 6, false, 0},
               {"ToL", (DWORD)-6, false, 0}, {"ViaU", 42, true, 42},      {"ViaU", (DWORD)-7, true, (DWORD)-7},
               {"TextViaU", W(abc), false, 0}};
  for (const Case& c : cases) {
    DWORD r = 0;
    Outcome o = run(entry(c.name), {c.arg, W(&r)}, {&r});
    ASSERT_EQ(o.exception, 0u) << c.name << std::hex << " " << o.exception;
    ASSERT_EQ(o.results.size(), 1u) << c.name;
    EXPECT_EQ(o.results[0], c.succeeds ? 1u : 0u) << c.name << " " << (LONG)c.arg;
    if (c.succeeds && o.results[0]) {
      EXPECT_EQ(o.seen[0][0], c.expected) << c.name;
    }
  }
  DWORD v = 0;
  Outcome o = run(entry("Inside"), {W(&v)}, {&v});
  ASSERT_EQ(o.exception, 0u);
  std::set<DWORD> got;
  for (auto& row : o.seen) got.insert(row[0]);
  EXPECT_EQ(got, (std::set<DWORD>{1, 3}));
}

// A logical array indexed by a logical variable: the element at the index is constrained, and
// labelling the index finds the positions that hold the value.  (`_` is some index: the values
// found, each once per index the search tries.)
TEST_F(AnalysedTest, LogicalArraysIndexedByLogicalVariables) {
  build(
      "Row = [0..3] -> [1..4]\n"
      "pred Find(v:>I) iff a :: Row & a(0) = 2 & a(1) = 4 & a(2) = 1 & a(3) = 4 & a(i) = 4 & v = i\n"
      "pred Any(v:>I) iff a :: Row & a(0) = 3 & a(1) = 3 & a(2) = 3 & a(3) = 3 & a(_) = x & v = x\n");
  struct Case {
    const char* name;
    std::set<DWORD> solutions;
  } cases[] = {{"Find", {1, 3}}, {"Any", {3}}};
  for (const Case& c : cases) {
    DWORD v = 0;
    Outcome o = run(entry(c.name), {W(&v)}, {&v});
    ASSERT_EQ(o.exception, 0u) << c.name << std::hex << " " << o.exception;
    std::set<DWORD> got;
    for (auto& row : o.seen) got.insert(row[0]);
    EXPECT_EQ(got, c.solutions) << c.name;
  }
}

}  // namespace

namespace {

// The example module of big integers: IsHuge compares with a typed L constant and its negation.
TEST_F(AnalysedTest, CorpusBigIntegersCompareWithTypedConstants) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / ".." / "corpus" / "bigfact.zq", std::ios::binary);
  build(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  static unsigned int huge[3] = {1, 0, 1}, small[1] = {5};
  RtlBig big{3, 3, huge}, negBig{3, -3, huge}, five{1, 1, small}, minusFive{1, -1, small};
  struct Case {
    const RtlBig* x;
    DWORD expected;
  } cases[] = {{&big, 1}, {&negBig, 1}, {&five, 0}, {&minusFive, 0}};
  for (const Case& c : cases) {
    Outcome o = run(entry("IsHuge"), {W(c.x)});
    ASSERT_EQ(o.exception, 0u);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0], c.expected) << c.x->size;
  }
  DWORD n = 0;
  Outcome o = run(entry("Digits"), {W(&big), W(&n)}, {&n});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), 1u);
  EXPECT_EQ(o.seen[0][0], 20u);  // 2^64 + 1 = 18446744073709551617
}

}  // namespace

// Chains of 100 000 operands (sums and differences, products and quotients, conjunctions), in
// the deepest nesting and in a chain at every level of it, are parsed, analysed and generated on
// a thread with a build thread's stack, and compute what the chain computes.  (A conjunction of
// 100 000 tests is more code than the code image holds: 60 000 of them.)
TEST_F(AnalysedTest, LongChainsInTheDeepestNestingFitABuildThreadsStack) {
  const int depth = SYNT_NESTING_DEPTH - 6;
  // operands x joined by the operators in turn, 20 a line.
  auto chain = [](int operands, const std::vector<std::string>& ops, const std::string& x) {
    std::string s = x;
    for (int i = 1; i < operands; i++) s += (i % 20 == 0 ? "\n" : "") + ops[(i - 1) % ops.size()] + x;
    return s;
  };
  auto nest = [&](const std::string& inner) { return std::string(depth, '(') + inner + std::string(depth, ')'); };
  // A chain at every level: x - x + ... - (x - x + ... - ( ... )), each level 400 operands.
  std::string levels = "x";
  for (int i = 0; i < depth; i++) levels = chain(400, {" - ", " + "}, "x") + " - (" + levels + ")";
  // The values of the chains, computed here in the order they are written (x = 3).
  auto fold = [](int operands, const std::vector<char>& ops, long long x) {
    long long v = x;
    for (int i = 1; i < operands; i++) {
      char op = ops[(i - 1) % ops.size()];
      v = op == '+' ? v + x : op == '-' ? v - x : op == '*' ? v * x : v / x;
    }
    return v;
  };
  long long levelsValue = 3;
  for (int i = 0; i < depth; i++) levelsValue = fold(400, {'-', '+'}, 3) - levelsValue;
  const int n = 100000;
  struct Case {
    const char* what;
    std::string text;
    long long y;  // for x = 3
  } cases[] = {
      {"a sum and difference of 100 000 terms", "proc F(x:<I, y:>I) iff y = " + nest(chain(n, {" + ", " - ", " + "}, "x")),
       fold(n, {'+', '-', '+'}, 3)},
      {"a product and quotient of 100 000 factors", "proc F(x:<I, y:>I) iff y = " + nest(chain(n, {" * ", " / "}, "x")),
       fold(n, {'*', '/'}, 3)},
      {"a chain of 400 terms at each of 250 levels", "proc F(x:<I, y:>I) iff y = " + levels, levelsValue},
      {"a conjunction of 60 000 tests", "proc F(x:<I, y:>I) iff " + nest(chain(60000, {" & "}, "x = x")) + " & y = x", 3},
      {"a conjunction of 100 000 conjuncts", "proc F(x:<I, y:>I) iff " + nest(chain(n, {" & "}, "true")) + " & y = x", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    startModule();
    Linked fresh;
    using Self = std::remove_pointer_t<decltype(this)>;
    struct Job {
      Self* test;
      const std::string* text;
      Linked* into;
    } job{this, &k.text, &fresh};
    HANDLE t = CreateThread(
        NULL, SYNT_THREAD_STACK_SIZE,
        [](LPVOID p) WINAPI -> DWORD {
          Job* j = (Job*)p;
          j->test->buildInto(*j->text, *j->into, nullptr);
          return 0;
        },
        &job, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    ASSERT_NE(t, (HANDLE)NULL);
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    if (HasFatalFailure()) return;
    DWORD x = 3, y = 0;
    Outcome o = run(fresh.at(at.at("F")), {x, W(&y)}, {&y});
    ASSERT_EQ(o.exception, 0u);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ((LONG)y, (LONG)k.y);
  }
}

// Nesting up to the parser's limit (256 levels) is parsed, analysed and generated on a thread
// with a build thread's stack (SYNT_THREAD_STACK_SIZE): arithmetic in parentheses, disjunctions within
// disjunctions, conditions within conditions.
TEST_F(AnalysedTest, DeepestNestingFitsABuildThreadsStack) {
  const int n = 250;
  std::string sum = "proc Sum(x:<I, y:>I) iff y = ", alts = "pred Alts(x:>I) iff ", ifs = "proc Ifs(x:<I, y:>I) iff ";
  for (int i = 1; i <= n; i++) {
    sum += "(x +\n";
    alts += "(x = " + std::to_string(i) + " |\n";
    ifs += "if x = " + std::to_string(i) + " then y = " + std::to_string(i) + " else\n";
  }
  sum += "1";
  alts += "x = 0";
  ifs += "y = 0";
  for (int i = 1; i <= n; i++) sum += ")\n", alts += ")\n", ifs += " end\n";
  using Self = std::remove_pointer_t<decltype(this)>;
  struct Job {
    Self* test;
    std::string text;
  } job{this, sum + alts + ifs};
  HANDLE t = CreateThread(
      NULL, SYNT_THREAD_STACK_SIZE,
      [](LPVOID p) WINAPI -> DWORD {
        Job* j = (Job*)p;
        j->test->build(j->text, nullptr);
        return 0;
      },
      &job, 0, NULL);
  ASSERT_NE(t, (HANDLE)NULL);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  CloseHandle(t);
  if (HasFatalFailure()) return;
  DWORD x = 3, y = 0;
  Outcome o = run(entry("Sum"), {x, W(&y)}, {&y});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(y, (DWORD)(n * 3 + 1));
  o = run(entry("Ifs"), {x, W(&y)}, {&y});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(y, 3u);
  DWORD a = 0;
  o = run(entry("Alts"), {W(&a)}, {&a});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), (size_t)n + 1);
  EXPECT_EQ(o.seen.front()[0], 1u);
  EXPECT_EQ(o.seen.back()[0], 0u);
}
