// Modules with L32 and L constraints and with tail self-calls, analysed, generated, linked in
// memory against the real run-time library and run: SEND + MORE = MONEY in both integer
// families, L32 arithmetic, and loops that restart instead of calling themselves.
#include "../vesk/vesk_test.h"
#include "bigint.h"
#include "analysed_test.h"

#include <cstring>
#include <set>

using namespace ct;

namespace {

class AnalysedLinear : public AnalysedUnitTest {
 protected:
  void build(const std::string& text, DWORD veskflags = 0) {
    compile.veskflags = veskflags;
    AnalysedUnitTest::build(text);
  }
};

// Every letter is read on its own: the value of one letter labels at most its ten values.  (The
// value of the whole number as one eight-term sum is enumerated over its derived range, as the
// value of a solved variable of six or more terms is: 90000200..99991198, ten million values.)
// The outputs are of the letters' own family.
std::string moneyModule(const char* digit) {
  // O: the family's own value type (an L value is a big integer, read at the solution).
  std::string s = std::string("Digit = ") + digit + "[0..9]\nO = " + (strcmp(digit, "L") ? "I" : "L") + "\n";
  s +=
      "pred Send(s::Digit, e::Digit, n::Digit, d::Digit, m::Digit, o::Digit, r::Digit, y::Digit) iff\n"
      "  _AllDifferent(s, e, n, d, m, o, r, y) & s <> 0 & m <> 0 &\n"
      "  1000 * s + 100 * e + 10 * n + d + 1000 * m + 100 * o + 10 * r + e =\n"
      "    10000 * m + 1000 * o + 100 * n + 10 * e + y\n"
      "pred Solve(vs:>O, ve:>O, vn:>O, vd:>O, vm:>O, vo:>O, vr:>O, vy:>O) iff\n"
      "  Send(s, e, n, d, m, o, r, y) &\n"
      "  vs = s & ve = e & vn = n & vd = d & vm = m & vo = o & vr = r & vy = y\n";
  return s;
}

// Eight output words read at each solution: ints, or big integers (which live on the run-time
// heap only while the solution stands).
struct Values {
  bool big = false;
  DWORD out[8] = {0};
  std::vector<std::vector<int>> rows;
  static int take(void* ctx, DWORD) {
    Values* v = (Values*)ctx;
    std::vector<int> row;
    for (DWORD w : v->out) {
      int i = (int)w;
      if (v->big && !rtlBigToInt32((const RtlBig*)(ULONG_PTR)w, &i)) i = -1;
      row.push_back(i);
    }
    v->rows.push_back(row);
    return 1;
  }
};
// The exception that ended the search, 0 when it ran.
DWORD runReading(const void* routine, std::vector<DWORD>& args, Values& v) {
  struct Box {
    RtlSearch s;
    static DWORD go(void* p) { return (DWORD)rtlRunSearch(&((Box*)p)->s); }
  } box{{routine, (int)args.size(), args.data(), 0, &Values::take, &v}};
  setX87();
  EXCEPTION_RECORD rec;
  DWORD result = 0;
  if (!ZqGuardedCall(&Box::go, &box, NULL, NULL, &result, &rec)) return 0;
  rtlChoiceReset();
  return rec.ExceptionCode;
}

TEST_F(AnalysedLinear, SendMoreMoneyHasOneSolutionInBothFamilies) {
  for (const char* digit : {"L32", "L"}) {
    SCOPED_TRACE(digit);
    startModule();
    Linked fresh;
    at.clear();
    unit = compile.module(moneyModule(digit));
    ASSERT_EQ(unit.messages, "");
    generateUnit(unit, fresh, at);
    if (HasFatalFailure()) return;
    fresh.link();
    Values v;
    v.big = strcmp(digit, "L") == 0;
    std::vector<DWORD> args;
    for (DWORD& w : v.out) args.push_back(W(&w));
    ASSERT_EQ(runReading(fresh.at(at["Solve"]), args, v), 0u);
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0], (std::vector<int>{9, 5, 6, 7, 1, 0, 8, 2}));  // 9567 + 1085 = 10652
  }
}

TEST_F(AnalysedLinear, L32ValuesComputeAndTrapOnOverflow) {
  build(
      "proc Poly(a:<L32, b:<I, y:>L32) iff if a < b then y = a * b - 1 else y = -a + b mod 4 end\n"
      "proc Square(a:<L32, y:>L32) iff y = a * a\n");
  struct Case {
    DWORD a, b, expected;
  };
  const Case cases[] = {{3, 5, 14}, {7, 5, 0xFFFFFFFAu}, {(DWORD)-4, (DWORD)-3, 11}, {10, 10, (DWORD)-8}};
  for (const Case& c : cases) {
    DWORD y = 0;
    Outcome o = run(entry("Poly"), {c.a, c.b, W(&y)}, {&y});
    ASSERT_EQ(o.exception, 0u) << c.a << " " << c.b;
    ASSERT_EQ(o.seen.size(), 1u);
    EXPECT_EQ(o.seen[0][0], c.expected) << (LONG)c.a << " " << (LONG)c.b;
  }
  DWORD y = 0;
  Outcome o = run(entry("Square"), {46340, W(&y)}, {&y});
  ASSERT_EQ(o.exception, 0u);
  EXPECT_EQ(o.seen.at(0)[0], 46340u * 46340u);
  o = run(entry("Square"), {46341, W(&y)}, {&y});
  EXPECT_NE(o.exception, 0u);  // beyond 32 bits: trapped, never wrapped
}

TEST_F(AnalysedLinear, LinearConstraintsOfLogicalL32Variables) {
  build(
      "Small = L32[0..20]\n"
      "pred Pairs(v:>I) iff x :: Small & y :: Small & 2 * x + 3 * y = 20 & x > y & v = x * 100 + y\n"
      "pred Strict(v:>I) iff x :: Small & x * 3 <> 9 & x < 5 & x >= 2 & v = x\n");
  struct Case {
    const char* routine;
    std::set<DWORD> solutions;
  };
  const Case cases[] = {{"Pairs", {702, 1000}}, {"Strict", {2, 4}}};
  for (const Case& c : cases) {
    DWORD v = 0;
    Outcome o = run(entry(c.routine), {W(&v)}, {&v});
    ASSERT_EQ(o.exception, 0u) << c.routine << std::hex << " " << o.exception;
    std::set<DWORD> got;
    for (auto& row : o.seen) got.insert(row[0]);
    EXPECT_EQ(got, c.solutions) << c.routine;
    EXPECT_EQ(o.seen.size(), c.solutions.size()) << c.routine;
  }
}

TEST_F(AnalysedLinear, TailSelfCallsRestartWithTheirArguments) {
  build(
      "proc Count(n:<I, acc:<I, y:>I) iff if n = 0 then y = acc else Count(n - 1, (acc + n) mod 1000, y) end\n"
      "proc Swap(a:<I, b:<I, n:<I, y:>I) iff if n = 0 then y = a * 10 + b else Swap(b, a, n - 1, y) end\n"
      "proc Keep(s:<S, n:<I, y:>S) iff if n = 0 then y = s else Keep(s, n - 1, y) end\n");
  struct Case {
    const char* routine;
    std::vector<DWORD> args;  // the output's address is added
    DWORD expected;
  };
  // A million iterations: as calls they would need tens of megabytes of stack.
  long long sum = 0;
  for (long long k = 1000000; k >= 1; k--) sum = (sum + k) % 1000;
  const Case cases[] = {
      {"Count", {1000000, 0}, (DWORD)sum},
      {"Count", {0, 7}, 7},
      // b receives the old a: the new a must not be read.
      {"Swap", {1, 2, 3}, 21},
      {"Swap", {1, 2, 2}, 12},
      {"Swap", {1, 2, 0}, 12},
  };
  for (const Case& c : cases) {
    DWORD y = 0;
    std::vector<DWORD> args = c.args;
    args.push_back(W(&y));
    Outcome o = run(entry(c.routine), args, {&y});
    ASSERT_EQ(o.exception, 0u) << c.routine << std::hex << " " << o.exception;
    ASSERT_EQ(o.seen.size(), 1u) << c.routine;
    EXPECT_EQ(o.seen[0][0], c.expected) << c.routine << " " << c.args[0];
  }
  static const char text[] = "kept";
  DWORD y = 0;
  Outcome o = run(entry("Keep"), {W(text), 100000, W(&y)}, {&y});
  ASSERT_EQ(o.exception, 0u);
  ASSERT_EQ(o.seen.size(), 1u);
  EXPECT_STREQ((const char*)(ULONG_PTR)o.seen[0][0], "kept");
}

}  // namespace
