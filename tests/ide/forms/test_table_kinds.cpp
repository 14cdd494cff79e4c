// Numbers of two kinds in one operation: arithmetic and comparisons of values of I, L32, L and R
// with a value of another kind (the narrower side widened), folded constants of two kinds, a
// logical variable related to a value of another kind (a value is widened to the logical side's
// kind; a logical side is never converted), and an enumeration counted on with a number (the
// count stays among the enumeration's values).  Expected answers are computed here with decimal
// integers of any size and doubles.
#include "big.h"
#include "table.h"

namespace {

using table::Cell;
using table::Row;

std::string num(long long i) { return std::to_string(i); }


// One numeric kind with two values, as written and as numbers (R values are powers of two, so that
// a quotient by them is exact).
struct Kind {
  std::string id;
  int order;  // I 0, L32 1, L 2, R 3
  std::vector<std::string> src;
  std::vector<table::Big> ints;
  std::vector<double> reals;
  std::string domain;  // the type of its logical variables ("" for R)
  bool real() const { return order == 3; }
  double asReal(int i) const { return real() ? reals[i] : std::stod(table::text(ints[i])); }
  std::string vx() const {
    return "proc V" + id + "(i :< [0..1], v :> " + id + ") iff case i of 0 => v = " + src[0] + "; 1 => v = " + src[1] + " end\n";
  }
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"I", 0, {"-7", "3"}, {-7, 3}, {}, "[-2..2]"},
      {"L32", 1, {"-7", "3"}, {-7, 3}, {}, "L32[-2..2]"},
      {"L", 2, {"100000000000000000000", "-3"}, {table::parse("100000000000000000000"), -3}, {}, "L[-2..2]"},
      {"R", 3, {"0.5", "-2.0"}, {}, {0.5, -2.0}, ""},
  };
  return all;
}
const Kind& kind(const std::string& id) {
  for (const Kind& k : kinds())
    if (k.id == id) return k;
  return kinds()[0];
}

std::string head() {
  std::string s;
  for (const Kind& k : kinds()) s += k.vx();
  return s + "KI :< I = -7\nKL32 :< L32 = 3\nKL :< L = 100000000000000000000\nKR :< R = 0.5\nCol = Red | Green | Blue\n";
}

const char* const kOps[] = {"+", "-", "*", "/", "mod"};
const char* const kOpWords[] = {"add", "sub", "mul", "div", "mod"};

// x op y as the results console prints it: an integer kind's value, or an R.
std::string apply(const Kind& a, int i, const Kind& b, int j, int op) {
  if (a.real() || b.real()) {
    double x = a.asReal(i), y = b.asReal(j);
    return table::real(op == 0 ? x + y : op == 1 ? x - y : op == 2 ? x * y : x / y);
  }
  const table::Big &x = a.ints[i], &y = b.ints[j];
  table::Big q, m;
  if (op >= 3) table::divmod(x, y, q, m);
  return table::text(op == 0 ? x + y : op == 1 ? x - y : op == 2 ? x * y : op == 3 ? q : m);
}

struct Rel {
  const char* word;
  const char* text;
  bool (*holds)(double, double);
};
const Rel kRels[] = {
    {"lt", "<", [](double a, double b) { return a < b; }},   {"gt", ">", [](double a, double b) { return a > b; }},
    {"le", "<=", [](double a, double b) { return a <= b; }}, {"ge", ">=", [](double a, double b) { return a >= b; }},
    {"ne", "<>", [](double a, double b) { return a != b; }}, {"eq", "=", [](double a, double b) { return a == b; }},
};

std::vector<Cell> cells() {
  std::vector<Cell> all;
  auto cell = [&](const std::string& name, const std::string& group, const std::string& part, const std::string& query,
                  std::vector<Row> want) {
    Cell c;
    c.name = name;
    c.group = group;
    c.head = head();
    c.part = part;
    c.query = query;
    c.want = want;
    all.push_back(c);
    return &all.back();
  };
  // The pairs of kinds that arithmetic takes (L32 meets only I), with the kind of their result.
  const std::pair<const char*, const char*> pairs[] = {{"I", "R"}, {"R", "I"}, {"L", "I"},   {"I", "L"},
                                                       {"L", "R"}, {"R", "L"}, {"L32", "I"}, {"I", "L32"}};
  for (auto [an, bn] : pairs) {
    const Kind &a = kind(an), &b = kind(bn);
    const Kind& result = a.order > b.order ? a : b;
    std::string group = std::string("mixed_") + an + "_" + bn;
    std::string ij = "all i, j, z i :< [0..1] & j :< [0..1] & V" + a.id + "(i, x) & V" + b.id + "(j, y) & ";
    for (int op = 0; op < 5; op++) {
      std::string o = std::string(" ") + kOps[op] + " ";
      std::vector<Row> want;
      table::each2(2, 2, [&](int i, int j) {
        want.push_back({table::line("i", num(i)), table::line("j", num(j)), table::line("z", apply(a, i, b, j, op))});
      });
      Cell* in = cell(table::nameFrom({an, bn, kOpWords[op], "in"}), group,
                      "proc @(x :< " + a.id + ", y :< " + b.id + ", z :> " + result.id + ") iff z = x" + o + "y\n", ij + "@(x, y, z)", want);
      Cell* q = cell(table::nameFrom({an, bn, kOpWords[op], "query"}), group, "", ij + "z = x" + o + "y", want);
      Cell* fold = cell(table::nameFrom({an, bn, kOpWords[op], "fold"}), group,
                        "proc @(z :> " + result.id + ") iff z = K" + a.id + o + "K" + b.id + "\n", "all z @(z)",
                        {{table::line("z", apply(a, a.id == "L32" ? 1 : 0, b, b.id == "L32" ? 1 : 0, op))}});
      if (op == 4 && result.real()) {
        // (the text names the pair: R with I, or R with L)
        std::string t = a.id == "L" || b.id == "L" ? "unsupported operation" : "\"mod\" operation not supported";
        for (Cell* c : {in, q, fold}) c->error = 421, c->text = t;
      }
    }
    for (const Rel& r : kRels) {
      std::string o = std::string(" ") + r.text + " ";
      std::vector<Row> want;
      table::each2(2, 2, [&](int i, int j) {
        if (r.holds(a.asReal(i), b.asReal(j))) want.push_back({table::line("i", num(i)), table::line("j", num(j))});
      });
      cell(table::nameFrom({an, bn, r.word}), group, "proc @(x :< " + a.id + ", y :< " + b.id + ") iff x" + o + "y\n",
           "all i, j i :< [0..1] & j :< [0..1] & V" + a.id + "(i, x) & V" + b.id + "(j, y) & @(x, y)", want);
    }
  }
  // A logical variable against a value of another kind.  The value is widened to the variable's
  // kind; where the variable's kind is the narrower one the relation is refused (a logical
  // variable cannot be converted), and L32 meets R nowhere.
  for (const Kind& a : kinds())
    for (const Kind& b : kinds()) {
      if (a.id == b.id) continue;
      bool mix = a.order + b.order == 1;  // I with L32
      int error = 0;
      std::string why;
      if (a.order + b.order == 4 && (a.id == "L32" || b.id == "L32")) error = 421, why = "unsupported type for arithmetic operations";
      else if (!mix && a.order < b.order) error = 432, why = "type conversion of logical variables not allowed";
      std::string group = "logical_" + a.id;
      for (const Rel& r : kRels) {
        if (error && std::string(r.word) != "lt") continue;
        std::string o = std::string(" ") + r.text + " ";
        std::vector<Row> want;
        Cell* c;
        if (!a.real()) {
          for (int x = -2; x <= 2; x++)
            for (int j = 0; j < 2; j++)
              if (r.holds(x, b.asReal(j))) want.push_back({table::line("x", num(x)), table::line("j", num(j))});
          c = cell(table::nameFrom({"logical", a.id, "value", b.id, r.word}), group,
                   "pred @(x :: " + a.domain + ", j :< [0..1]) iff V" + b.id + "(j, y) & x" + o + "y\n",
                   "all x, j j :< [0..1] & @(x, j)", want);
        } else {
          for (int i = -2; i <= 2; i++)
            for (int j = 0; j < 2; j++)
              if (r.holds(i, b.asReal(j))) want.push_back({table::line("i", num(i)), table::line("j", num(j))});
          c = cell(table::nameFrom({"logical", a.id, "value", b.id, r.word}), group,
                   "pred @(a :< R, j :< [0..1]) iff x :: R & x = a & V" + b.id + "(j, y) & x" + o + "y\n",
                   "all i, j i :< [-2..2] & j :< [0..1] & @(i : R, j)", want);
        }
        if (error) c->error = error, c->text = why;
      }
    }
  // An enumeration counted on: the values past either end are not the enumeration's.
  const char* names[] = {"Red", "Green", "Blue"};
  auto counted = [&](const char* form, const std::string& term, int by) {
    std::vector<Row> want;
    for (int x = 0; x < 3; x++)
      if (x + by >= 0 && x + by < 3) want.push_back({table::line("x", names[x]), table::line("r", names[x + by])});
    cell(std::string("enumeration_") + form, "enumeration", "proc @(x :< Col, r :> Col) iff r = " + term + "\n",
         "all x, r x :< Col & @(x, r)", want);
  };
  counted("plus", "x + 1", 1);
  counted("minus", "x - 1", -1);
  counted("plus_on_the_left", "1 + x", 1);
  counted("plus_two", "x + 2", 2);
  {
    std::vector<Row> want;
    for (int x = 0; x < 3; x++)
      if (x + 1 < 3 && x + 1 > 1) want.push_back({table::line("x", names[x])});
    cell("enumeration_counted_compared", "enumeration", "proc @(x :< Col) iff x + 1 > Green\n", "all x x :< Col & @(x)", want);
  }
  cell("enumeration_constant", "enumeration", "proc @(r :> Col) iff r = Red + 1\n", "all r @(r)", {{"r = Green"}});
  Cell* past = cell("enumeration_constant_past_the_end", "enumeration", "proc @(r :> Col) iff r = Blue + 1\n", "all r @(r)", {});
  past->error = 436, past->text = "Index or value out of range";
  // Range checks: a value of I, L32 or L put where a range [2..3] of its kind is expected fails
  // outside the range, in each place a value goes; a logical variable passed to a narrower
  // logical parameter is constrained to it instead.
  for (const char* base : {"I", "L32", "L"}) {
    std::string b = base, R = b == "I" ? "[2..3]" : b + "[2..3]", D = b == "I" ? "[0..5]" : b + "[0..5]";
    std::string arg = b == "I" ? "x" : "x : " + b;
    std::vector<Row> in, inR, logical;
    for (int x = 0; x <= 5; x++)
      if (x >= 2 && x <= 3) in.push_back({table::line("x", num(x))}), logical.push_back({table::line("x", num(x))});
    auto range = [&](const char* form, const std::string& part) {
      Cell c;
      c.name = table::nameFrom({"range", base, form});
      c.group = std::string("range_") + base;
      c.head = "Rx = " + R + "\nPx = (a : Rx, b : I)\nUx = Sq(Rx) | No\nAx = [0..1] -> Rx\nLx = list Rx\n";
      c.part = part;
      c.query = "all x x :< [0..5] & @(" + arg + ")";
      c.want = in;
      all.push_back(c);
    };
    std::string P = "proc @(x :< " + b + ") iff ";
    range("output", "proc @Put(x :< " + b + ", r :> Rx) iff r = x\n" + P + "@Put(x, r)\n");
    range("input", "proc @Take(r :< Rx) iff r = r\n" + P + "@Take(x)\n");
    range("io", P + "z :. Rx & z := 2 & z := x\n");
    range("tuple_field", P + "p = (x, 1) : Px\n");
    range("union_payload", P + "u = Sq(x) : Ux\n");
    range("array_element", P + "a = [x, 2] : Ax\n");
    range("list_element", P + "l = (x, Nil) : Lx\n");
    range("conversion", P + "y = x : Rx\n");
    Cell c;
    c.name = table::nameFrom({"range", base, "logical_parameter"});
    c.group = std::string("range_") + base;
    c.head = "Rx = " + R + "\n";
    c.part = "pred @Narrow(y :: Rx) iff true\npred @(x :: " + D + ") iff @Narrow(x)\n";
    c.query = "all x @(x)";
    c.want = logical;
    all.push_back(c);
  }
  // A logical sum (x + 1 over a logical x, not a variable's cell) as the element of a membership
  // in each container: it is passed through a variable equal to it.
  for (const char* base : {"I", "L32", "L"}) {
    std::string b = base, D = b == "I" ? "[0..3]" : b + "[0..3]";
    std::vector<Row> in, out;
    for (int x = 0; x <= 3; x++) (x + 1 == 1 || x + 1 == 2 ? in : out).push_back({table::line("x", num(x))});
    auto sum = [&](const char* form, const std::string& part, bool positive) {
      Cell c;
      c.name = table::nameFrom({"sum_element", base, form});
      c.group = std::string("sum_element_") + base;
      // (the containers' elements range wider than x + 1: a logical list's element is matched to
      // its element type, which would exclude x + 1 = 4 from a list of [0..3])
      std::string E = b == "I" ? "[0..9]" : b + "[0..9]";
      c.head = "Ax = [0..1] -> " + E + "\nLx = list " + E + "\nAv = [0..] -> " + b + "\nLv = list " + b + "\n";
      c.part = "pred @(x :: " + D + ") iff " + part + "\n";
      c.query = "all x @(x)";
      c.want = positive ? in : out;
      all.push_back(c);
    };
    sum("in_value_list", "l = (1, 2, Nil) : Lv & x + 1 in l", true);
    sum("not_in_value_list", "l = (1, 2, Nil) : Lv & ~ x + 1 in l", false);
    sum("in_value_array", "l = [1, 2] : Av & x + 1 in l", true);
    sum("not_in_value_array", "l = [1, 2] : Av & ~ x + 1 in l", false);
    sum("in_logical_list", "l :: Lx & l = 1, 2, Nil & x + 1 in l", true);
    sum("not_in_logical_list", "l :: Lx & l = 1, 2, Nil & ~ x + 1 in l", false);
    sum("not_in_logical_array", "a :: Ax & a(0) = 1 & a(1) = 2 & ~ x + 1 in a", false);
  }
  // Logical sums as arguments of `::` parameters, each passed through a variable equal to it: the
  // value labelled reaches every one of them (a notification once read a watcher's cell where
  // the dependent was no watcher).
  for (const char* base : {"I", "L32", "L"}) {
    std::string b = base, D = b == "I" ? "[0..9]" : b + "[0..9]", Y = b == "I" ? "[0..20]" : b + "[0..20]";
    Cell c;
    c.name = table::nameFrom({"sum_arguments", base});
    c.group = "sum_arguments";
    c.part = "pred @Q(y :: " + Y + ") iff y < 6\npred @(x :: " + D + ") iff @Q(x + 1) & @Q(x + 2) & @Q(x + 3)\n";
    c.query = "all x @(x)";
    for (int x = 0; x <= 9; x++)
      if (x + 3 < 6) c.want.push_back({table::line("x", num(x))});
    all.push_back(c);
  }
  // Arguments of one numeric kind for parameters of another: a value is converted (a logical
  // parameter gets a variable equal to it, an input is labelled first), a logical variable for a
  // logical parameter of another kind is refused.
  {
    auto arg = [&](const char* name, const std::string& part, const std::string& query, std::vector<Row> want, int error = 0) {
      Cell c;
      c.name = name;
      c.group = "arguments";
      c.head = "";
      c.part = part;
      c.query = query;
      c.want = want;
      if (error) c.error = error, c.text = "type conversion of logical variables not allowed";
      all.push_back(c);
    };
    for (auto [from, to] : {std::pair<const char*, const char*>{"[0..3]", "L[0..3]"}, {"L32[0..3]", "[0..3]"}, {"[0..3]", "L32[0..3]"}})
      arg(("logical_" + table::nameFrom({from}) + "_for_" + table::nameFrom({to})).c_str(),
          std::string("pred @Q(y :: ") + to + ") iff y > 1\npred @(x :: " + from + ") iff @Q(x)\n", "all x @(x)", {}, 432);
    std::vector<Row> twice, two = {{"r = 2"}};
    for (int x = 0; x <= 2; x++) twice.push_back({table::line("x", num(x)), table::line("r", num(2 * x))});
    std::vector<Row> twiceR;
    for (int x = 0; x <= 2; x++) twiceR.push_back({table::line("x", num(x)), table::line("r", table::real(2.0 * x))});
    arg("value_I_for_logical_L", "pred @Q(y :: L[0..3], r :> L) iff r = y\npred @(r :> L) iff @Q(2, r)\n", "all r @(r)", two);
    arg("value_L_for_logical_I", "pred @Q(y :: [0..3], r :> I) iff r = y\npred @(r :> I) iff x = 2 : L & @Q(x, r)\n", "all r @(r)", two);
    arg("value_R_for_logical_I", "pred @Q(y :: [0..3], r :> I) iff r = y\npred @(r :> I) iff @Q(2.0, r)\n", "all r @(r)", two);
    arg("value_I_for_logical_R", "pred @Q(y :: R, r :> R) iff r = y\npred @(r :> R) iff @Q(2, r)\n", "all r @(r)", {{"r = " + table::real(2)}});
    arg("logical_I_for_input_L", "proc @Q(y :< L, r :> L) iff r = y * 2\npred @(x :: [0..2], r :> L) iff @Q(x, r)\n", "all x, r @(x, r)", twice);
    arg("logical_I_for_input_R", "proc @Q(y :< R, r :> R) iff r = y * 2\npred @(x :: [0..2], r :> R) iff @Q(x, r)\n", "all x, r @(x, r)", twiceR);
    arg("logical_L_for_input_I", "proc @Q(y :< I, r :> I) iff r = y * 2\npred @(x :: L[0..2], r :> I) iff @Q(x, r)\n", "all x, r @(x, r)", twice);
    arg("output_I_into_logical_L", "proc @Q(r :> I) iff r = 2\npred @(x :: L[0..3]) iff @Q(x)\n", "all x @(x)", {{"x = 2"}});
  }
  // I arithmetic of inputs at the edges of 32 bits: a result outside them ends the run
  // with the processor's integer overflow (0xC0000095), a zero divisor with its division by zero
  // (0xC0000094); otherwise '/' truncates and 'mod' has the dividend's sign.  The least value
  // divided by -1 is left out (which of the two the processor raises is not the language's).
  {
    const long long values[] = {2147483647LL, -2147483648LL, 65536, -3, 0};
    const int overflow = (int)0xC0000095u, byZero = (int)0xC0000094u;
    const std::pair<const char*, const char*> ops[] = {{"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"}, {"mod", "mod"}};
    for (auto [id, op] : ops) {
      std::string part = std::string("proc @(x :< I, y :< I, r :> I) iff r = x ") + op + " y\n";
      for (long long x : values) {
        for (long long y : values) {
          std::string o = id;
          if ((o == "div" || o == "mod") && x == -2147483648LL && y == -1) continue;
          std::string name = "edge_I_" + o + "_" + (x < 0 ? "m" : "") + num(x < 0 ? -x : x) + "_" + (y < 0 ? "m" : "") + num(y < 0 ? -y : y);
          Cell* c = cell(name, "edge_I", part, "all r @(" + num(x) + ", " + num(y) + ", r)", {});
          if ((o == "div" || o == "mod") && y == 0) {
            c->raised = byZero;
            continue;
          }
          long long r = o == "add" ? x + y : o == "sub" ? x - y : o == "mul" ? x * y : o == "div" ? x / y : x % y;
          if (r < -2147483648LL || r > 2147483647LL) c->raised = overflow;
          else c->want = {{"r = " + num(r)}};
        }
      }
    }
    for (long long x : values) {
      Cell* c = cell(std::string("edge_I_negate_") + (x < 0 ? "m" : "") + num(x < 0 ? -x : x), "edge_I",
                     "proc @(x :< I, r :> I) iff r = -x\n", "all r @(" + num(x) + ", r)", {});
      if (x == -2147483648LL) c->raised = overflow;
      else c->want = {{"r = " + num(-x)}};
    }
  }
  // The same operations on constants, folded by the compiler: a result outside 32 bits is refused
  // (436; the Part's folding wraps around, which would give a number the generated code traps on
  // for the same values), a zero divisor is 455.
  {
    const long long values[] = {2147483647LL, -2147483647LL, 65536, -7, 2, 0};
    const std::pair<const char*, const char*> ops[] = {{"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"}, {"mod", "mod"}};
    for (auto [id, op] : ops) {
      for (long long x : values) {
        for (long long y : values) {
          std::string o = id;
          if (x == 0) continue;  // the zero rules give the other operand without folding
          std::string name = "fold_I_" + o + "_" + (x < 0 ? "m" : "") + num(x < 0 ? -x : x) + "_" + (y < 0 ? "m" : "") + num(y < 0 ? -y : y);
          std::string part = "proc @(r :> I) iff r = " + num(x) + " " + op + " " + (y < 0 ? "(" + num(y) + ")" : num(y)) + "\n";
          Cell* c = cell(name, "fold_I", part, "all r @(r)", {});
          if ((o == "div" || o == "mod") && y == 0) {
            c->error = 455;
            c->text = "divide by zero";
            continue;
          }
          long long r = o == "add" ? x + y : o == "sub" ? x - y : o == "mul" ? x * y : o == "div" ? x / y : x % y;
          if (r < -2147483648LL || r > 2147483647LL) {
            c->error = 436;
            c->text = "numerical value exceeds I (32 bit) range";
          } else {
            c->want = {{"r = " + num(r)}};
          }
        }
      }
    }
  }
  // An L32 logical variable labelled next to the 32-bit edge (a bound of 2147483647, or of
  // -2147483647 or less, counts as none; labelling without a bound is error 1000), and one bound
  // inside the edge labelled, highest first.
  {
    const std::tuple<const char*, long long, long long, bool> ranges[] = {
        {"top", 2147483645LL, 2147483647LL, false}, {"bottom", -2147483647LL, -2147483645LL, false},
        {"below_top", 2147483644LL, 2147483646LL, true}, {"above_bottom", -2147483646LL, -2147483644LL, true}};
    for (auto [id, lo, hi, labelled] : ranges) {
      Cell* c = cell(std::string("edge_L32_labelled_") + id, "edge_L32",
                     "pred @(y :> L32) iff x :: L32[" + num(lo) + ".." + num(hi) + "] & y = x\n", "all y @(y)", {});
      if (!labelled) c->raised = 1000;
      else for (long long v = hi; v >= lo; v--) c->want.push_back({"y = " + num(v)});
    }
  }
  return table::finish(all, {});
}

class Kinds : public ::testing::TestWithParam<Cell> {};
TEST_P(Kinds, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Kinds, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
