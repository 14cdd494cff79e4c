// Calls into another module: the used module n declares the types, constants and routines, the
// cell's module calls them with each argument mode (a value into :<, an output from :>, a
// logical variable and a value into ::, an i/o variable into :.), as functions, from a subr, and
// a pred of n that generates its outputs; over each scalar type, and with values of n's list and
// record types.  The expected answers are the values' own order.
#include "table.h"

namespace {

using table::Cell;
using table::Row;
using table::Scalar;

std::string num(int i) { return std::to_string(i); }

// How a value prints inside a compound (a list element): strings are quoted there.
std::string inner(const Scalar& t, int i) { return t.id == "S" ? "'" + t.shown[i] + "'" : t.shown[i]; }

std::vector<Cell> cells() {
  std::vector<Cell> all;
  for (const Scalar& t : table::scalars()) {
    std::string T = t.type, N = t.range(), K = t.src[1];
    std::string used = t.decl + t.vx() + "Kn :< " + T + " = " + t.src[2] + "\nLx = list " + T + "\nPx = (k : I, v : " + T + ")\n" +
                       "proc Take(v :< " + T + ") iff v <> " + K + "\npred Lg(v :: " + T + ") iff v <> " + K + "\n" +
                       "proc Give(v :> " + T + ") iff Vx(2, v)\nproc Inc(v :. " + T + ") iff Vx(2, w) & v := w\n" +
                       "subr SbGive(v :> " + T + ") iff Vx(2, v)\npred Gen(v :> " + T + ") iff i :< " + N + " & Vx(i, v)\n" +
                       "proc Both(l :> Lx, p :> Px) iff Vx(0, a) & Vx(2, b) & l = a, b, Nil & p = 7, b\n" +
                       "proc Count(l :< Lx, n :> I) iff Len(l, n)\n";
    auto cell = [&](const std::string& form, const std::string& part, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = table::nameFrom({"used", t.id, form});
      c.group = "used_" + t.id;
      c.head = "use 'n'\n";
      c.used = used;
      c.part = part;
      c.query = query;
      c.want = want;
      all.push_back(c);
      return &all.back();
    };
    std::vector<Row> notK, notKi, only2, every;
    for (int i = 0; i < t.n(); i++) {
      if (i != 1) notK.push_back({table::line("r", t.shown[i])}), notKi.push_back({table::line("i", num(i))});
      if (i == 2) only2.push_back({table::line("i", num(i))});
      every.push_back({table::line("r", t.shown[i])});
    }
    std::string qi = "all i i :< " + N + " & @(i)";
    Row two = {table::line("r", t.shown[2])};
    cell("in_from_value", "proc @(i :< " + N + ") iff Vx(i, x) & Take(x)\n", qi, notKi);
    cell("out_to_value", "proc @(i :< " + N + ") iff Vx(i, x) & Give(x)\n", qi, only2);
    cell("out_to_output", "proc @(r :> " + T + ") iff Give(r)\n", "all r @(r)", {two});
    cell("logical_from_value", "pred @(i :< " + N + ") iff Vx(i, x) & Lg(x)\n", qi, notKi);
    cell("io_argument", "proc @(r :> " + T + ") iff y :. " + T + " & Vx(0, a) & y := a & Inc(y) & r = y\n", "all r @(r)", {two});
    cell("function", "proc @(r :> " + T + ") iff r = Vx(2)\n", "all r @(r)", {two});
    cell("constant", "proc @(r :> " + T + ") iff r = Kn\n", "all r @(r)", {two});
    cell("subr", "subr @(r :> " + T + ") iff SbGive(r)\n", "@(r)", {two});
    cell("pred_generates", "pred @(r :> " + T + ") iff Gen(r)\n", "all r @(r)", every);
    cell("query_calls", "", "all r Gen(r) & Take(r)", notK);
    cell("types", "proc @(r :> Lx, s :> Px, n :> I) iff Both(r, s) & Count(r, n)\n", "all r, s, n @(r, s, n)",
         {{table::line("r", inner(t, 0) + "," + inner(t, 2) + ",Nil"), table::line("s", "7," + inner(t, 2)), table::line("n", "2")}});
    if (!t.dom.empty()) {
      cell("logical_from_logical", "pred @(r :: " + t.dom + ") iff Lg(r)\n", "all r @(r)", notK);
      cell("logical_from_output", "pred @(r :> " + t.dom + ") iff Lg(r)\n", "all r @(r)", notK);
    }
  }
  return table::finish(all, {});
}

class Modules : public ::testing::TestWithParam<Cell> {};
TEST_P(Modules, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Modules, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
