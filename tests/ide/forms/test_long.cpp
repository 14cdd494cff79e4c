// Long chains of operators end to end: sums, differences, products, quotients and conjunctions of
// up to 100 000 operands, in procs (values of I, L32, L and R), in preds (linear constraints of
// logical L and L32 variables, conjunctions of constraints), in queries and in constant
// declarations, written to the left, in parentheses and to the right.  Each compiles with the
// compiler on a stack of a build thread's size and gives the value the chain has, computed here;
// in-process and standalone.
#include <sys/resource.h>

#include <syntax.h>

#include "forms.h"

namespace {

// The tokens joined by blanks, twenty a line.
std::string lines(const std::vector<std::string>& tokens) {
  std::string s;
  for (size_t i = 0; i < tokens.size(); i++) s += (i == 0 ? "" : i % 20 == 0 ? "\n  " : " ") + tokens[i];
  return s;
}

// The operands joined by the operators in turn.
std::string chain(const std::vector<std::string>& operands, const std::vector<std::string>& ops) {
  std::vector<std::string> tokens{operands[0]};
  for (size_t i = 1; i < operands.size(); i++) tokens.push_back(ops[(i - 1) % ops.size()] + " " + operands[i]);
  return lines(tokens);
}

std::vector<std::string> repeated(const std::string& operand, int n) { return std::vector<std::string>(n, operand); }

// The value of n operands x joined by the operators in turn, from the left, as the chain reads.
long long fold(int n, const std::vector<std::string>& ops, long long x) {
  long long v = x;
  for (int i = 1; i < n; i++) {
    const std::string& op = ops[(i - 1) % ops.size()];
    v = op == "+" ? v + x : op == "-" ? v - x : op == "*" ? v * x : v / x;
  }
  return v;
}

// zqc runs with the stack of a build thread, where the IDE compiles: its compile has no more room
// than there.
class BuildThreadStack {
 public:
  BuildThreadStack() {
    getrlimit(RLIMIT_STACK, &saved_);
    struct rlimit small = saved_;
    small.rlim_cur = SYNT_THREAD_STACK_SIZE;
    setrlimit(RLIMIT_STACK, &small);
  }
  ~BuildThreadStack() { setrlimit(RLIMIT_STACK, &saved_); }

 private:
  struct rlimit saved_;
};

struct Case {
  const char* what;
  std::string module;
  std::string query;
  std::vector<std::string> expected;  // "name = value" lines, in order
  size_t mostModuleBytes = 0;         // the module file at most (0: not checked)
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zqtest::TempFolder dir("long");
    for (bool standalone : {false, true}) {
      SCOPED_TRACE(standalone ? "standalone" : "in-process");
      forms::Run r;
      {
        BuildThreadStack stack;
        r = forms::run(dir, k.module, k.query, standalone);
      }
      ASSERT_EQ(r.exitCode, 0) << forms::show(r).substr(0, 3000);
      EXPECT_EQ(r.values(), k.expected) << forms::show(r).substr(0, 3000);
      EXPECT_FALSE(r.said(": error ")) << r.err.substr(0, 3000);
    }
    if (k.mostModuleBytes) {
      size_t bytes = dir.read("Release/m.dll").size();
      EXPECT_GT(bytes, 0u);
      EXPECT_LE(bytes, k.mostModuleBytes);
    }
  }
}

const int kN = 100000;

// Values: sums and products of constants and of parameters, left-leaning, grouped in
// parentheses and nested to the right, of each numeric type.
TEST(LongChains, ValuesOfProcs) {
  std::vector<std::string> numbers;
  long long alternating = 0;
  for (int i = 1; i <= kN; i++) {
    numbers.push_back(std::to_string(i));
    alternating += i % 2 ? i : -i;
  }
  std::vector<std::string> groups;
  for (int i = 0; i < 100; i++) groups.push_back("(" + chain(repeated("a", 1000), {"+", "-", "+"}) + ")");
  long long groupsValue = 100 * fold(1000, {"+", "-", "+"}, 7);
  // a - a + ... - (a - a + ... - ( ... )): 400 operands at each of 250 levels.
  const int depth = 250;
  std::string right = "a";
  long long rightValue = 7;
  for (int i = 0; i < depth; i++) {
    right = chain(repeated("a", 400), {"-", "+"}) + " - (" + right + ")";
    rightValue = fold(400, {"-", "+"}, 7) - rightValue;
  }
  const std::string big = "100000000000000000000";  // 10^20
  std::vector<Case> cases = {
      {"1 - 2 + 3 - ... - 100000, folded", "proc Sm(x:>I) iff x = " + chain(numbers, {"-", "+"}), "Sm(x)",
       {"x = " + std::to_string(alternating)}},
      {"a + a - a + ...", "proc Sm(a:<I, x:>I) iff x = " + chain(repeated("a", kN), {"+", "-", "+"}), "Sm(7, x)",
       {"x = " + std::to_string(fold(kN, {"+", "-", "+"}, 7))}},
      {"a * a / a * ...", "proc Sm(a:<I, x:>I) iff x = " + chain(repeated("a", kN), {"*", "/"}), "Sm(7, x)",
       {"x = " + std::to_string(fold(kN, {"*", "/"}, 7))}},
      {"100 groups of 1000 terms in parentheses", "proc Sm(a:<I, x:>I) iff x = " + chain(groups, {"+"}), "Sm(7, x)",
       {"x = " + std::to_string(groupsValue)}},
      {"a chain at each of 250 levels of parentheses", "proc Sm(a:<I, x:>I) iff x = " + right, "Sm(7, x)",
       {"x = " + std::to_string(rightValue)}},
      {"L32", "proc Sm(a:<L32, x:>L32) iff x = " + chain(repeated("a", kN), {"+", "+", "-"}), "Sm(7, x)",
       {"x = " + std::to_string(fold(kN, {"+", "+", "-"}, 7))}},
      // 0.5 added 100 000 times is 50 000 exactly.
      {"R", "proc Sm(a:<R, x:>I) iff if " + chain(repeated("a", kN), {"+"}) + " = 50000.0 then x = 1 else x = 0 end",
       "Sm(0.5, x)", {"x = 1"}},
      // Each L operation is a call of the run-time library: 20 000 of them fill half the code image.
      {"L", "proc Sm(a:<L, x:>L) iff x = " + chain(repeated("a", 20000), {"+"}), "Sm(" + big + ", x)",
       {"x = 20000" + big.substr(1)}},
  };
  runCases(cases);
}

// Logical variables: linear sums of L and L32 variables (a constraint of each sum), conjunctions
// of constraints.
TEST(LongChains, ConstraintsOfPreds) {
  // x + y + x + y + ... = 250000 with x = 1: 50 000 of each, y = 4.
  std::vector<std::string> xy;
  for (int i = 0; i < kN / 2; i++) xy.push_back("x"), xy.push_back("y");
  // x + x - x + x + x - ...: the coefficient of x, and x = 7.
  long long coefficient = fold(kN, {"+", "+", "-"}, 1);
  std::vector<Case> cases = {
      // The terms leave no constants of their own in the module's data: its file stays small.
      {"L: a sum of 100 000 variables", "pred Pp(x::L, y::L) iff x = 1 & " + chain(xy, {"+"}) + " = 250000",
       "all x, y Pp(x, y)", {"x = 1", "y = 4"}, 64 * 1024},
      {"L32: + and -", "pred Pp(x::L32) iff " + chain(repeated("x", kN), {"+", "+", "-"}) + " = " + std::to_string(7 * coefficient),
       "all x Pp(x)", {"x = 7"}},
      // (x + ... + x) - 1 = (x - x - ... - x) + k, with k making x = 1 its solution.
      {"L: sums in parentheses on both sides",
       "pred Pp(x::L) iff (" + chain(repeated("x", kN / 2), {"+"}) + ") - 1 = (" + chain(repeated("x", kN / 2), {"-"}) +
           ") + " + std::to_string(kN / 2 - 1 - fold(kN / 2, {"-"}, 1)),
       "all x Pp(x)", {"x = 1"}},
      // One constraint call each; 40 000 of them and their relocations fit the generator's tables.
      {"a conjunction of 40 000 constraints", "pred Pp(x::[1..5]) iff " + chain(repeated("x <= 3", 40000), {"&"}),
       "all x Pp(x)", {"x = 1", "x = 2", "x = 3"}},
      {"a conjunction of 100 000 conjuncts",
       "pred Pp(x::[1..5]) iff " + chain(repeated("true", kN - 1), {"&"}) + " & x >= 4", "all x Pp(x)", {"x = 4", "x = 5"}},
  };
  runCases(cases);
}

// Queries and declarations: a query's sum, a constant declared by a sum, a call with a long
// argument, and conditions of 40 000 terms compared for the warning about repeated parts.
TEST(LongChains, QueriesDeclarationsAndCalls) {
  std::string sum = chain(repeated("a", 40000), {"+"});
  std::vector<Case> cases = {
      {"a query's sum", "proc Sm(x:>I) iff x = 3", "Sm(y) & x = " + chain(repeated("y", kN), {"+", "-", "+"}),
       {"y = 3", "x = " + std::to_string(fold(kN, {"+", "-", "+"}, 3))}},
      {"a constant declared by a sum", "K :< I = " + chain(repeated("1", kN), {"+"}) + "\nproc Sm(x:>I) iff x = K", "Sm(x)",
       {"x = 100000"}},
      {"an argument of 100 000 terms", "proc T(b:<I, x:>I) iff x = b\nproc Sm(a:<I, x:>I) iff T(" +
                                           chain(repeated("a", kN), {"+"}) + ", x)",
       "Sm(2, x)", {"x = 200000"}},
      {"repeated conditions of 40 000 terms",
       "proc Sm(a:<I, x:>I) iff if a = " + sum + " then x = 1 elsif a = " + sum + " then x = 2 else x = 3 end", "Sm(0, x)",
       {"x = 1"}},
  };
  runCases(cases);
  // The repeated condition is found: its structural comparison walks both trees to their ends.
  zqtest::TempFolder dir("long");
  forms::Run r = forms::run(dir, cases.back().module, cases.back().query);
  EXPECT_TRUE(r.said("warning 0227: identical if/elsif part(s) exists")) << r.err.substr(0, 2000);
}

}  // namespace
