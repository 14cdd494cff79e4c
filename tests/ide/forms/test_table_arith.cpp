// The arithmetic operators over I, L32, L and R with their operands in each mode (inputs,
// query variables, logical locals bound to values, i/o variables, constants), linear and
// labelled constraints over logical I, L32 and L variables, and the assignment := with its
// rules.  Expected values are computed here with 128-bit integers and doubles.
#include "big.h"
#include "table.h"

namespace {

using table::Cell;
using table::Row;

using table::Big;
using table::parse;
using table::text;
using table::divmod;

// An operand type with its sample values held twice: src[i] is the value as the source writes it,
// and ints[i] or reals[i] is the same value for computing the expected result. The lists must stay
// parallel. Only one of ints and reals is filled, and isReal() tells the kind by reals being
// non-empty, so an R entry without reals would be read as integral.
struct Num {
  std::string id, type;
  std::vector<std::string> src;
  std::vector<Big> ints;       // the values of an integral type
  std::vector<double> reals;   // the values of R
  bool isReal() const { return !reals.empty(); }
  int n() const { return (int)src.size(); }
  std::string vx() const {
    std::string s = "proc Vx(i :< [0.." + std::to_string(n() - 1) + "], v :> " + type + ") iff case i of ";
    for (int i = 0; i < n(); i++) s += std::to_string(i) + " => v = " + src[i] + (i + 1 < n() ? "; " : " end\n");
    return s;
  }
};

// No value is zero, so each i, j pair is defined for / and mod. Index 2 also serves as the
// constant right operand and index 0 as the constant left one, so reordering the values changes
// those cells too. The outer L values lie one step beyond each end of the signed 64-bit range, and
// the R values are exact binary fractions.
const std::vector<Num>& nums() {
  static const std::vector<Num> all = {
      {"I", "I", {"-7", "-2", "3", "5"}, {-7, -2, 3, 5}, {}},
      {"L32", "L32", {"-7", "-2", "3", "5"}, {-7, -2, 3, 5}, {}},
      {"L", "L",
       {"-9223372036854775809", "-2", "3", "9223372036854775808"},
       {parse("-9223372036854775809"), -2, 3, parse("9223372036854775808")},
       {}},
      {"R", "R", {"-1.5", "0.5", "2.0", "4.25"}, {}, {-1.5, 0.5, 2.0, 4.25}},
  };
  return all;
}

// word goes into the test name, where an operator sign could not stand; text goes into the source.
struct Arith {
  const char* word;
  const char* text;
};
// The position is the op number that apply() and arithmetic() test, with 3 for / and 4 for mod, so
// the order must not change.
const Arith ariths[] = {{"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"}, {"mod", "mod"}};

// x op y as the results console prints it.
std::string apply(const Num& t, int op, int i, int j) {
  // For R, op 4 also falls through to a / b; arithmetic() gives those cells error 421.
  if (t.isReal()) {
    double a = t.reals[i], b = t.reals[j];
    double r = op == 0 ? a + b : op == 1 ? a - b : op == 2 ? a * b : a / b;
    return table::real(r);
  }
  const Big &a = t.ints[i], &b = t.ints[j];
  Big r, q, m;
  // One division yields both results: q serves op 3 and m serves op 4.
  if (op >= 3) divmod(a, b, q, m);
  r = op == 0 ? a + b : op == 1 ? a - b : op == 2 ? a * b : op == 3 ? q : m;
  return text(r);  // the I and L32 values stay far from 32-bit wrap-around
}

std::string num(int i) { return std::to_string(i); }

// Makes six cells for each type and operator, one per way of supplying the operands. The first
// four modes share the same 16 expected rows, since the mode must not alter the result.
std::vector<Cell> arithmetic() {
  std::vector<Cell> all;
  for (const Num& t : nums()) {
    std::string N = "[0.." + num(t.n() - 1) + "]", T = t.type;
    std::string ij = "all i, j, z i :< " + N + " & j :< " + N + " & ";
    for (int op = 0; op < 5; op++) {
      std::string o = std::string(" ") + ariths[op].text + " ";
      std::vector<Row> want;
      table::each2(t.n(), t.n(), [&](int i, int j) {
        want.push_back({table::line("i", num(i)), table::line("j", num(j)), table::line("z", apply(t, op, i, j))});
      });
      std::vector<Row> byConst;
      for (int i = 0; i < t.n(); i++) byConst.push_back({table::line("i", num(i)), table::line("z", apply(t, op, i, 2))});
      auto cell = [&](const char* mode, const std::string& module, const std::string& query, const std::vector<Row>& w) {
        Cell c;
        c.name = table::nameFrom({t.id, ariths[op].word, mode});
        c.group = t.id;
        // K1 and K2 take values 0 and 2, so the fold cell expects apply(t, op, 0, 2): for I, -7 +
        // 3 gives -4.
        c.head = t.vx() + "K1 :< " + T + " = " + t.src[0] + "\nK2 :< " + T + " = " + t.src[2] + "\n";
        c.part = module;
        c.query = query;
        c.want = w;
        // R has no mod in any mode. Only logc has logical operands, and it expects a message of
        // its own; the other five modes share the general one.
        if (t.isReal() && op == 4) {
          c.error = 421;
          c.text = std::string(mode) == "logc" ? "floating point modulus unsupported for logical variables"
                                                : "\"mod\" operation not supported";
        }
        all.push_back(c);
      };
      cell("in", "proc @(x :< " + T + ", y :< " + T + ", z :> " + T + ") iff z = x" + o + "y\n",
           ij + "Vx(i, x) & Vx(j, y) & @(x, y, z)", want);
      // No routine here: the operator stands in the query itself, on variables that Vx has bound
      // there.
      cell("query", "", ij + "Vx(i, x) & Vx(j, y) & z = x" + o + "y", want);
      // x and y are logical locals already bound through a and b when the operator is reached, so
      // one row per i, j pair is expected.
      cell("logc",
           "pred @(i :< " + N + ", j :< " + N + ", z :> " + T + ") iff Vx(i, a) & Vx(j, b) & x :: " + T + " & y :: " + T +
               " & x = a & y = b & z = x" + o + "y\n",
           ij + "@(i, j, z)", want);
      // x is both the left operand and the target, so the right side must read the old x before
      // the store replaces it.
      cell("io",
           "proc @(i :< " + N + ", j :< " + N + ", z :> " + T + ") iff Vx(i, a) & Vx(j, b) & x :. " + T +
               " & x := a & x := x" + o + "b & z = x\n",
           ij + "@(i, j, z)", want);
      cell("literal", "proc @(x :< " + T + ", z :> " + T + ") iff z = x" + o + t.src[2] + "\n",
           "all i, z i :< " + N + " & Vx(i, x) & @(x, z)", byConst);
      // Two constants fold at compile time.
      std::vector<Row> folded = {{table::line("z", apply(t, op, 0, 2))}};
      cell("fold", "proc @(z :> " + T + ") iff z = K1" + o + "K2\n",
           "all z @(z)", folded);
    }
  }
  return table::grouped(all);
}

// Constraints between two logical variables over [-2..2]: linear ones are posted as they are,
// the others label a side and compute.
struct Constraint {
  // text and holds state the same relation, once for the module and once for C++; change them
  // together.
  const char* word;
  const char* text;
  bool (*holds)(int, int);
};
// Expected div and mod follow C++, which truncates toward zero: x = -1 gives -1 / 2 = 0 and -1 % 2
// = -1, so the mod cell expects the row x = -1, y = -1.
const Constraint constraints[] = {
    {"plus_eq", "x + 1 = y", [](int x, int y) { return x + 1 == y; }},
    {"minus_eq", "x - 1 = y", [](int x, int y) { return x - 1 == y; }},
    {"plus_lt", "x + 1 < y", [](int x, int y) { return x + 1 < y; }},
    {"eq_plus", "x = y + 1", [](int x, int y) { return x == y + 1; }},
    {"plus_ne", "x + 1 <> y", [](int x, int y) { return x + 1 != y; }},
    {"const_left", "3 = x + y", [](int x, int y) { return 3 == x + y; }},
    {"sum_le", "x * 2 + y <= 1", [](int x, int y) { return x * 2 + y <= 1; }},
    {"diff_ge", "x - y >= 1", [](int x, int y) { return x - y >= 1; }},
    {"times_eq", "2 * x = y", [](int x, int y) { return 2 * x == y; }},
    {"neg_eq", "-x = y", [](int x, int y) { return -x == y; }},
    {"product", "x * y = 2", [](int x, int y) { return x * y == 2; }},
    {"div", "x / 2 = y", [](int x, int y) { return x / 2 == y; }},
    {"mod", "x mod 2 = y", [](int x, int y) { return x % 2 == y; }},
    {"gt_sum", "x > y + y", [](int x, int y) { return x > y + y; }},
};

std::vector<Cell> logical() {
  std::vector<Cell> all;
  for (const char* base : {"I", "L32", "L"}) {
    std::string dom = std::string(base) == "I" ? "[-2..2]" : std::string(base) + "[-2..2]";
    for (const Constraint& k : constraints) {
      Cell c;
      c.name = table::nameFrom({base, "constraint", k.word});
      c.group = base;
      c.head = "D = " + dom + "\n";
      c.part = std::string("pred @(x :: D, y :: D) iff ") + k.text + "\n";
      c.query = "all x, y @(x, y)";
      // Indices 0..4 shift to the values -2..2, and each pair that holds is a row. For x + 1 = y
      // that leaves (-2, -1), (-1, 0), (0, 1) and (1, 2); x = 2 would need y = 3, outside the
      // domain.
      table::each2(5, 5, [&](int i, int j) {
        if (k.holds(i - 2, j - 2)) c.want.push_back({table::line("x", num(i - 2)), table::line("y", num(j - 2))});
      });
      all.push_back(c);
    }
  }
  return table::grouped(all);
}

// The assignment := : a first value, a value read back and replaced, the trail in a pred, the
// query's i/o variables, and the places the assignment is refused.
std::vector<Cell> assignment() {
  std::vector<Cell> all;
  for (const table::Scalar& t : table::scalars()) {
    std::string N = t.range(), T = t.type, head = t.decl + t.vx();
    auto cell = [&](const char* form, const std::string& module, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = table::nameFrom({t.id, "assign", form});
      c.group = t.id;
      c.head = head;
      c.part = module;
      c.query = query;
      c.want = want;
      all.push_back(c);
    };
    std::vector<Row> same, twice, both;
    // The rows of each form that ends with x holding the value of index i, whatever was stored
    // before.
    for (int i = 0; i < t.n(); i++) same.push_back({table::line("i", num(i)), table::line("r", t.shown[i])});
    cell("set", "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & x :. " + T + " & x := a & r = x\n",
         "all i, r i :< " + N + " & @(i, r)", same);
    // x has no :. declaration here; the assignment alone introduces it.
    cell("undeclared", "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & x := a & r = x\n",
         "all i, r i :< " + N + " & @(i, r)", same);
    // The value of index 0 is stored first, so a second store that failed to replace it would show
    // in the rows with another value.
    cell("twice", "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & Vx(0, b) & x :. " + T + " & x := b & x := a & r = x\n",
         "all i, r i :< " + N + " & @(i, r)", same);
    cell("query", "", "all i, r i :< " + N + " & Vx(i, a) & y := a & r = y", same);
    if (t.numeric || t.id == "S") {
      // x := x + x: the old value read on the right.
      for (int i = 0; i < t.n(); i++) {
        // Doubling a string concatenates it with itself. L goes through Big because its doubled
        // values may not fit an int.
        std::string d;
        if (t.id == "S") d = t.shown[i] + t.shown[i];
        else if (t.id == "R") d = table::real(2 * std::stod(t.src[i]));
        else if (t.id == "L") d = text(Big(2) * parse(t.src[i]));
        else d = num(2 * std::stoi(t.src[i]));
        twice.push_back({table::line("i", num(i)), table::line("r", d)});
        // The trail cell has two solutions for each i, one per branch of its disjunction: the
        // doubled value, then the value stored before it.
        both.push_back({table::line("i", num(i)), table::line("r", d)});
        both.push_back({table::line("i", num(i)), table::line("r", t.shown[i])});
      }
      if (t.id == "Rg") twice.clear(), both.clear();  // 5..8 doubled leaves the range
      if (!twice.empty()) {
        cell("read", "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & x :. " + T + " & x := a & x := x + x & r = x\n",
             "all i, r i :< " + N + " & @(i, r)", twice);
        // In a pred the store is trailed: backtracking into the disjunction restores the old value.
        cell("trail",
             "pred @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & x :. " + T + " & x := a & (x := a + a | true) & r = x\n",
             "all i, r i :< " + N + " & @(i, r)", both);
        cell("query_read", "", "all i, r i :< " + N + " & Vx(i, a) & y := a & y := y + y & r = y", twice);
      }
    }
  }
  // These cells expect an error instead of rows. The query is fixed, so each module must define Pp
  // with a single output.
  auto refused = [&](const char* name, const std::string& module, int error, const std::string& text) {
    Cell c;
    c.name = name;
    c.part = module;
    c.query = "all r Pp(r)";
    c.error = error;
    c.text = text;
    all.push_back(c);
  };
  refused("read_unassigned", "proc Pp(r :> I) iff y :. I & r = y\n", 426, "input/output variable has not been initialized");
  refused("assign_from_unassigned", "proc Pp(r :> I) iff y :. I & y := y + 1 & r = y\n", 426,
          "attempt to initialize a variable with an uninitialized variable");
  // z is declared outside the if, so the store inside its condition reaches a variable that is not
  // local to it.
  refused("assign_in_condition",
          "proc Pp(r :> I) iff z :. I & z := 0 & (if z := 5 & 1 = 1 then r = z else r = 0 end)\n", 425,
          "assignment to a non-local variable.");
  refused("assign_in_all",
          "proc Pp(r :> I) iff z :. I & z := 0 & all n in l n :< [0..2] & z := n end & r = z\n", 424,
          "assignment outside of \"all\" statement");
  // x = 1 makes x a plain value, not an i/o variable, so := has nothing to store into.
  refused("assign_value", "proc Pp(r :> I) iff x = 1 & x := 2 & r = x\n", 434, "input/output variable expected");
  refused("assign_to_term", "proc Pp(r :> I) iff r = 1 & 1 + 1 := 2\n", 434, "variable expected");
  // A query's own i/o variables, printed at its end.
  Cell q;
  // y goes 1, 3, 9: each step reads the value left by the one before, and only the last is
  // printed. The cell is also the template for the family cells below.
  q.name = "query_assignments";
  q.part = "proc Pp(r :> I) iff r = 1\n";
  q.query = "y := 1 & y := y + 2 & y := y * y";
  q.want = {{table::line("y", "9")}};
  all.push_back(q);
  // ... of each family, read back and replaced.
  const std::tuple<const char*, const char*, const char*, const char*> families[] = {
      {"list", "", "y := Nil : list I & y := 1, y & y := 2, y", "2,1,Nil"},
      {"S", "", "y := 'a' & y := y + 'b' & y := y + y", "abab"},
      {"R", "", "y := 1.5 & y := y * 2", "3."},
      {"L", "", "y := 100000000000000000000 : L & y := y + 1", "100000000000000000001"},
      {"tuple", "Pt = (a : I, b : I)\n", "y := (1, 2) : Pt & y := (y.b, y.a)", "2,1"},
      {"enumeration", "Col = Red | Green | Blue\n", "y := Red & y := y + 2", "Blue"},
  };
  // Several of these read y on the right while replacing it. In the tuple case (y.b, y.a) must be
  // complete before the store, or (1, 2) would not become (2, 1).
  for (auto [id, head, query, shown] : families) {
    Cell f = q;
    f.name = std::string("query_assignments_") + id;
    // Each family gets a group of its own, since its head declares types the others do not have.
    f.group = f.name;
    f.head = head;
    f.part = "";
    f.alone = true;
    f.query = query;
    f.want = {{table::line("y", shown)}};
    all.push_back(f);
  }
  return table::finish(all, {
                            });
}

class Arithmetic : public ::testing::TestWithParam<Cell> {};
TEST_P(Arithmetic, Cell) { table::check(GetParam()); }
// The cells are generated when googletest registers the suite, before any test runs. Names from
// nameOf must be unique within the suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Arithmetic, ::testing::ValuesIn(arithmetic()), table::nameOf);

class Constraints : public ::testing::TestWithParam<Cell> {};
TEST_P(Constraints, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Constraints, ::testing::ValuesIn(logical()), table::nameOf);

class Assignment : public ::testing::TestWithParam<Cell> {};
TEST_P(Assignment, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Assignment, ::testing::ValuesIn(assignment()), table::nameOf);

}  // namespace
