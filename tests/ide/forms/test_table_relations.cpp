// The six relations over each scalar type, with their sides in every mode: inputs of a proc,
// locals, query variables, logical parameters and locals, a logical side against a value, an
// unbound output (assigned by =, generated over its type by the others), i/o variables and
// constants.  The expected pairs are those the values' order gives.
#include "table.h"

namespace {

using table::Cell;
using table::Row;
using table::Scalar;

struct Op {
  const char* word;
  const char* text;
  bool (*holds)(int, int);
};
const Op ops[] = {
    {"lt", "<", [](int a, int b) { return a < b; }},  {"gt", ">", [](int a, int b) { return a > b; }},
    {"le", "<=", [](int a, int b) { return a <= b; }}, {"ge", ">=", [](int a, int b) { return a >= b; }},
    {"ne", "<>", [](int a, int b) { return a != b; }}, {"eq", "=", [](int a, int b) { return a == b; }},
};

std::string num(int i) { return std::to_string(i); }

// The pairs (i, j) of value indices the relation holds for, printed with the names and texts given.
std::vector<Row> pairs(const Scalar& t, const Op& op, const std::string& a, const std::string& b,
                       bool aShown, bool bShown) {
  std::vector<Row> rows;
  table::each2(t.n(), t.n(), [&](int i, int j) {
    if (op.holds(i, j)) rows.push_back({table::line(a, aShown ? t.shown[i] : num(i)), table::line(b, bShown ? t.shown[j] : num(j))});
  });
  return rows;
}

std::vector<Cell> cells() {
  std::vector<Cell> all;
  for (const Scalar& t : table::scalars()) {
    std::string head = t.decl + "K :< " + t.type + " = " + t.src[1] + "\n" + t.vx(), N = t.range();
    std::string ij = "all i, j i :< " + N + " & j :< " + N + " & ";
    for (const Op& op : ops) {
      std::string o = std::string(" ") + op.text + " ";
      auto cell = [&](const char* mode, std::string module, std::string query, std::vector<Row> want) {
        Cell c;
        c.name = table::nameFrom({t.id, op.word, mode});
        c.group = t.id;
        c.head = head;
        c.part = module;
        c.query = query;
        c.want = want;
        all.push_back(c);
        return &all.back();
      };
      std::vector<Row> byIndex = pairs(t, op, "i", "j", false, false);
      cell("in", "proc @(x :< " + t.type + ", y :< " + t.type + ") iff x" + o + "y\n",
           ij + "Vx(i, x) & Vx(j, y) & @(x, y)", byIndex);
      cell("local", "proc @(i :< " + N + ", j :< " + N + ") iff Vx(i, x) & Vx(j, y) & x" + o + "y\n",
           ij + "@(i, j)", byIndex);
      cell("query", "", ij + "Vx(i, x) & Vx(j, y) & x" + o + "y", byIndex);
      cell("logc",
           "pred @(i :< " + N + ", j :< " + N + ") iff Vx(i, a) & Vx(j, b) & x :: " + t.type + " & y :: " + t.type +
               " & x = a & y = b & x" + o + "y\n",
           ij + "@(i, j)", byIndex);
      cell("io",
           "proc @(i :< " + N + ", j :< " + N + ") iff Vx(i, a) & x :. " + t.type + " & x := a & Vx(j, y) & x" + o + "y\n",
           ij + "@(i, j)", byIndex);
      if (std::string(op.word) == "eq") {
        // An unbound output meeting a logical variable that holds a value: the output takes it.
        std::vector<Row> same;
        for (int i = 0; i < t.n(); i++) same.push_back({table::line("i", num(i)), table::line("r", t.shown[i])});
        cell("output_logical",
             "pred @(i :< " + N + ", r :> " + t.type + ") iff Vx(i, a) & x :: " + t.type + " & x = a & x = r\n",
             "all i, r i :< " + N + " & @(i, r)", same);
        cell("logical_output",
             "pred @(i :< " + N + ", r :> " + t.type + ") iff Vx(i, a) & x :: " + t.type + " & x = a & r = x\n",
             "all i, r i :< " + N + " & @(i, r)", same);
        cell("io_output",
             "proc @(i :< " + N + ", r :> " + t.type + ") iff Vx(i, a) & z :. " + t.type + " & z := a & z = k & r = k\n",
             "all i, r i :< " + N + " & @(i, r)", same);
        // An i/o variable not yet assigned takes its first value from an i/o value.
        cell("io_io_unset",
             "proc @(i :< " + N + ", r :> " + t.type + ") iff Vx(i, a) & z :. " + t.type + " & z := a & w :. " + t.type +
                 " & z = w & r = w\n",
             "all i, r i :< " + N + " & @(i, r)", same);
      }
      // A typed constant and a literal on the right.
      std::vector<Row> toConst;
      for (int i = 0; i < t.n(); i++)
        if (op.holds(i, 1)) toConst.push_back({table::line("i", num(i))});
      cell("const", "proc @(x :< " + t.type + ") iff x" + o + "K\n",
           "all i i :< " + N + " & Vx(i, x) & @(x)", toConst);
      cell("literal", "proc @(x :< " + t.type + ") iff x" + o + t.src[1] + "\n", "all i i :< " + N + " & Vx(i, x) & @(x)",
           toConst);
      if (!t.dom.empty()) {
        cell("log", "pred @(x :: " + t.dom + ", y :: " + t.dom + ") iff x" + o + "y\n", "all x, y @(x, y)",
             pairs(t, op, "x", "y", true, true));
        cell("logval", "pred @(x :: " + t.dom + ", j :< " + N + ") iff Vx(j, y) & x" + o + "y\n",
             "all x, j j :< " + N + " & @(x, j)", pairs(t, op, "x", "j", true, false));
        cell("out", "pred @(y :> " + t.dom + ", j :< " + N + ") iff Vx(j, x) & y" + o + "x\n",
             "all y, j j :< " + N + " & @(y, j)", pairs(t, op, "y", "j", true, false));
      } else {
        Cell* c = cell("out", "pred @(y :> " + t.type + ", j :< " + N + ") iff Vx(j, x) & y" + o + "x\n",
                       "all y, j j :< " + N + " & @(y, j)", pairs(t, op, "y", "j", true, false));
        if (std::string(op.word) != "eq") c->error = 452, c->text = "variable type does not allow backtracking";
      }
      // An unbound output of a proc: = assigns it, the other relations would have to generate it.
      Cell* c = cell("outproc", "proc @(y :> " + t.type + ", j :< " + N + ") iff Vx(j, x) & y" + o + "x\n",
                     "all y, j j :< " + N + " & @(y, j)", pairs(t, op, "y", "j", true, false));
      if (std::string(op.word) != "eq")
        c->error = 440, c->text = "undefined variable or illegal use of backtracking variables (allowed in \"pred\" only)";
    }
  }
  return table::finish(all, {});
}

class Relations : public ::testing::TestWithParam<Cell> {};
TEST_P(Relations, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Relations, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
