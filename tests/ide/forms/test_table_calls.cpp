// Calls of pred, proc and subr with each argument mode meeting each kind of argument (a value, a
// logical variable, an unbound output, an i/o variable), over each scalar type; function-style
// calls and tail self-calls; and the collectors all, one, min and max over each type.  The
// expected answers are the values' own order and the collector's reading of it.
#include "big.h"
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
    std::string head = t.decl + t.vx() + "proc Take(v :< " + T + ") iff v <> " + K + "\npred Lg(v :: " + T + ") iff v <> " + K +
                       "\nproc Give(v :> " + T + ") iff Vx(2, v)\nproc Inc(v :. " + T + ") iff Vx(2, w) & v := w\n";
    auto cell = [&](const std::string& form, const std::string& part, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = table::nameFrom({t.id, form});
      c.group = t.id;
      c.head = head;
      c.part = part;
      c.query = query;
      c.want = want;
      all.push_back(c);
      return &all.back();
    };
    std::vector<Row> notK, notKi, only2;
    for (int i = 0; i < t.n(); i++) {
      if (i != 1) notK.push_back({table::line("r", t.shown[i])}), notKi.push_back({table::line("i", num(i))});
      if (i == 2) only2.push_back({table::line("i", num(i))});
    }
    std::string qi = "all i i :< " + N + " & @(i)";
    cell("in_from_value", "proc @(i :< " + N + ") iff Vx(i, x) & Take(x)\n", qi, notKi);
    cell("out_to_value", "proc @(i :< " + N + ") iff Vx(i, x) & Give(x)\n", qi, only2);
    cell("logical_from_value", "pred @(i :< " + N + ") iff Vx(i, x) & Lg(x)\n", qi, notKi);
    cell("io_argument", "proc @(r :> " + T + ") iff y :. " + T + " & Vx(0, a) & y := a & Inc(y) & r = y\n", "all r @(r)",
         {{table::line("r", t.shown[2])}});
    cell("function", "proc @(r :> " + T + ") iff r = Vx(2)\n", "all r @(r)", {{table::line("r", t.shown[2])}});
    cell("output_to_field", "proc @(i :< " + N + ") iff Vx(i, x) & p = x, 0 & Give(p.@F)\n", qi, only2);
    all.back().part = "Pf = (f : " + T + ", g : I)\nproc @(i :< " + N + ") iff Vx(i, x) & p = (x, 0) : Pf & Give(p.f)\n";
    cell("query_call", "", "all r Give(r)", {{table::line("r", t.shown[2])}});
    // A proc's output into a logical variable: the variable is made equal to it (and the call
    // fails when the variable cannot take it).
    cell("out_to_logical", "pred @(r :> " + T + ") iff x :: " + T + " & Give(x) & r = x\n", "all r @(r)", {{table::line("r", t.shown[2])}});
    cell("out_to_logical_excluded", "pred @(r :> " + T + ") iff x :: " + T + " & x <> " + t.src[2] + " & Give(x) & r = x\n", "all r @(r)", {});
    cell("out_to_logical_bound", "pred @(r :> " + T + ") iff x :: " + T + " & x = " + t.src[2] + " & Give(x) & r = x\n", "all r @(r)",
         {{table::line("r", t.shown[2])}});
    // A proc call negated, and a pred call negated (a pred cannot run inside a condition).
    std::vector<Row> onlyK = {{table::line("i", "1")}};
    cell("not_proc_call", "proc @(i :< " + N + ") iff Vx(i, x) & ~ Take(x)\n", qi, onlyK);
    Cell* np = cell("not_pred_call", "pred @(i :< " + N + ") iff Vx(i, x) & ~ Lg(x)\n", qi, onlyK);
    np->error = 475, np->text = "logical operation not allowed";
    if (!t.dom.empty()) {
      std::string D = t.dom;
      cell("in_from_logical", "pred @(x :: " + D + ") iff Take(x)\n", "all r @(r)", notK);
      cell("in_from_output", "pred @(r :> " + D + ") iff Take(r)\n", "all r @(r)", notK);
      cell("logical_from_output", "pred @(r :> " + D + ") iff Lg(r)\n", "all r @(r)", notK);
      cell("logical_from_logical", "pred @(r :: " + D + ") iff Lg(r)\n", "all r @(r)", notK);
      // A logical variable of the whole type becoming a value of the narrower domain: labelled over
      // the domain only.
      cell("logical_to_input_of_domain", "proc @In(v :< " + D + ") iff v <> " + K + "\npred @(x :: " + T + ") iff @In(x)\n",
           "all r @(r)", notK);
      cell("logical_to_output_of_domain", "pred @(r :> " + D + ") iff x :: " + T + " & x <> " + K + " & r = x\n", "all r @(r)",
           notK);
      cell("logical_to_io_of_domain",
           "pred @(r :> " + T + ") iff x :: " + T + " & x <> " + K + " & y :. " + D + " & y := x & r = y\n", "all r @(r)", notK);
    }
    // Collectors over the type.
    std::string every;
    for (int i = 0; i < t.n(); i++) every += inner(t, i) + ",";
    cell("all", "proc @(l :> list " + T + ") iff all x in l i :< " + N + " & Vx(i, x) end\n", "all l @(l)",
         {{table::line("l", every + "Nil")}});
    std::string pairs;
    for (int i = 0; i < t.n(); i++) pairs += "(" + num(i) + "," + inner(t, i) + "),";
    cell("all_pairs", "proc @(l :> list (I, " + T + ")) iff all i, x in l i :< " + N + " & Vx(i, x) end\n", "all l @(l)",
         {{table::line("l", pairs + "Nil")}});
    cell("all_none", "proc @(l :> list " + T + ") iff all x in l i :< " + N + " & i > 5 & Vx(i, x) end\n", "all l @(l)",
         {{table::line("l", "Nil")}});
    cell("all_query", "", "all x i :< " + N + " & Vx(i, x)", [&] {
      std::vector<Row> v;
      for (int i = 0; i < t.n(); i++) v.push_back({table::line("x", t.shown[i])});
      return v;
    }());
    cell("one", "proc @(r :> " + T + ") iff one x i :< " + N + " & i > 0 & Vx(i, x) end & r = x\n", "all r @(r)",
         {{table::line("r", t.shown[1])}});
    cell("one_none", "proc @(r :> " + T + ") iff one x i :< " + N + " & i > 5 & Vx(i, x) end & r = x\n", "all r @(r)", {});
    cell("one_query", "", "one x i :< " + N + " & i > 0 & Vx(i, x)", {{table::line("x", t.shown[1])}});
    // min and max of value variables: the least and the greatest value found (the values are
    // given in ascending order, and Vx gives them here in a shuffled order); of two collected
    // variables, the least and the greatest pair (the second variable decides between equal firsts).
    {
      int n = t.n();
      std::string shuffle = "i :< " + N + " & Vx((i * " + num(n - 1) + " + 1) mod " + num(n) + ", x)";
      cell("min_value", "proc @(r :> " + T + ") iff min x " + shuffle + " end & r = x\n", "all r @(r)",
           {{table::line("r", t.shown[0])}});
      cell("max_value", "proc @(r :> " + T + ") iff max x " + shuffle + " end & r = x\n", "all r @(r)",
           {{table::line("r", t.shown[n - 1])}});
      // Pairs (x, k): x of the values 1 and 2 each found twice, with k 1 or 0.
      std::string pair = "i :< [0..3] & Vx(1 + i mod 2, x) & k = i / 2";
      cell("min_pair", "proc @(r :> " + T + ", s :> I) iff min x, k " + pair + " end & r = x & s = k\n", "all r, s @(r, s)",
           {{table::line("r", t.shown[1]), table::line("s", "0")}});
      cell("max_pair", "proc @(r :> " + T + ", s :> I) iff max x, k " + pair + " end & r = x & s = k\n", "all r, s @(r, s)",
           {{table::line("r", t.shown[2]), table::line("s", "1")}});
      cell("min_none", "proc @(r :> " + T + ") iff min x i :< " + N + " & i > 5 & Vx(i, x) end & r = x\n", "all r @(r)", {});
    }
    if (!t.dom.empty() && t.numeric) {
      // min and max of a logical variable of I, L32 or L: its least and greatest value.
      cell("min", "proc @(r :> " + T + ") iff min x x :: " + t.dom + " & Lg(x) end & r = x\n", "all r @(r)",
           {{table::line("r", t.shown[0])}});
      cell("max", "proc @(r :> " + T + ") iff max x x :: " + t.dom + " & Lg(x) end & r = x\n", "all r @(r)",
           {{table::line("r", t.shown[t.n() - 1])}});
    }
  }
  // Tail self-calls: a long recursion restarts the routine instead of growing the stack, also
  // with a string built in each call.
  auto single = [&](const char* name, const std::string& part, const std::string& query, std::vector<Row> want) {
    Cell c;
    c.name = name;
    c.group = "calls";
    c.part = part;
    c.query = query;
    c.want = want;
    all.push_back(c);
    return &all.back();
  };
  long long n = 200000;
  single("tail_call", "proc @(n :< I, a :< L, s :> L) iff if n = 0 then s = a else @(n - 1, a + n, s) end\n",
         "all s @(" + std::to_string(n) + ", 0, s)", {{"s = " + std::to_string(n * (n + 1) / 2)}});
  single("tail_call_string", "proc @(n :< I, a :< S, s :> S) iff if n = 0 then s = a else @(n - 1, a + 'x', s) end\n",
         "all s @(40, '', s)", {{"s = " + std::string(40, 'x')}});
  single("tail_call_swap", "proc @(n :< I, a :< I, b :< I, s :> I) iff if n = 0 then s = a * 10 + b else @(n - 1, b, a, s) end\n",
         "all s @(3, 1, 2, s)", {{"s = 21"}});
  single("recursion_in_pred", "pred @(n :< I, s :> I) iff n = 0 & s = 0 | n > 0 & @(n - 1, t) & s = t + n\n", "all s @(100, s)",
         {{"s = 5050"}});
  // Recursion that is not a tail call, in each routine kind and over each family: building a
  // list, summing one through case, a string grown, an R halved, an L factorial in a subr, mutual
  // recursion of preds, a logical variable offset through the calls, every list a pred makes.
  {
    std::string built = "Nil", grown;
    for (int k = 1; k <= 4; k++) built = std::to_string(k) + "," + built;
    single("recursion_building_list", "proc @(n :< I, l :> list I) iff if n = 0 then l = Nil else @(n - 1, t) & l = n, t end\n",
           "all l @(4, l)", {{"l = " + built}});
    single("recursion_summing_list", "proc @(l :< list I, s :> I) iff case l of Nil => s = 0; h, t => @(t, u) & s = u + h end\n",
           "all s @((3, 4, 5, Nil), s)", {{"s = " + std::to_string(3 + 4 + 5)}});
    for (int k = 0; k < 3; k++) grown += "xy";
    single("recursion_growing_string", "proc @(n :< I, s :> S) iff if n = 0 then s = '' else @(n - 1, t) & s = t + 'xy' end\n",
           "all s @(3, s)", {{"s = " + grown}});
    single("recursion_halving_R", "proc @(n :< I, r :> R) iff if n = 0 then r = 1.0 else @(n - 1, q) & r = q / 2.0 end\n",
           "all r @(3, r)", {{"r = 0.125"}});
    table::Big f = 1;
    for (int k = 1; k <= 25; k++) f = f * table::Big(k);
    single("recursion_factorial_L_subr", "subr @(n :< I, f :> L) iff if n = 0 then f = 1 : L else @(n - 1, g) & f = g * n end\n",
           "@(25, f)", {{"f = " + table::text(f)}});
    std::vector<Row> even;
    for (int k = 0; k <= 6; k++)
      if (k % 2 == 0) even.push_back({"n = " + std::to_string(k)});
    single("recursion_mutual_preds", "pred @(n :< I) iff n = 0 | n > 0 & @Od(n - 1)\npred @Od(n :< I) iff n > 0 & @(n - 1)\n",
           "all n n :< [0..6] & @(n)", even);
    single("recursion_logical_offset", "pred @(x :: [0..5], k :< I) iff k = 0 & x = 0 | k > 0 & y :: [0..5] & @(y, k - 1) & x = y + 1\n",
           "all x @(x, 3)", {{"x = 3"}});
    std::vector<Row> lists;
    for (int a = 0; a <= 1; a++)
      for (int b = 0; b <= 1; b++) lists.push_back({"l = " + std::to_string(a) + "," + std::to_string(b) + ",Nil"});
    single("recursion_every_list", "pred @(n :< I, l :> list I) iff n = 0 & l = Nil | n > 0 & (h = 0 | h = 1) & @(n - 1, t) & l = h, t\n",
           "all l @(2, l)", lists);
  }
  single("all_nested", "proc Cnt(x :< I, n :> I) iff all y in m y :< [0..3] & y <= x end & Len(m, n)\n"
                       "proc @(l :> list (I, I)) iff all x, n in l x :< [0..2] & Cnt(x, n) end\n",
         "all l @(l)", {{"l = (0,1),(1,2),(2,3),Nil"}});
  auto refused = [&](const char* name, const std::string& part, int error, const std::string& text) {
    Cell* c = single(name, part, "all r @(r)", {});
    c->error = error;
    c->text = text;
  };
  refused("pred_from_proc", "pred Pq(x :: I) iff x = 1\nproc @(r :> I) iff r = 1 & Pq(r)\n", 440,
          "a \"pred\" can only be called from a \"pred\"");
  refused("subr_from_proc", "subr Sb(x :< I) iff x = 1\nproc @(r :> I) iff r = 1 & Sb(r)\n", 441,
          "a \"subr\" can only be called from a \"subr\"");
  refused("aliasing", "proc Two(a :> I, b :> I) iff a = 1 & b = 2\nproc @(r :> I) iff Two(x, x) & r = x\n", 457,
          "aliasing, currently not supported");
  refused("too_many_arguments", "proc Nop() iff true\nproc @(r :> I) iff r = 1 & Nop(1)\n", 410, "too many arguments");
  refused("surplus_arguments", "proc One(x :< I) iff x = 1\nproc @(r :> I) iff r = 1 & One(1, 2)\n", 412,
          "type (or number of arguments) mismatch");
  refused("io_proc_from_pred", "proc Inc(v :. I) iff v := v + 1\npred @(r :> I) iff y :. I & y := 1 & Inc(y) & r = y\n", 433,
          "operation not supported (\"proc\" with i/o arguments called from \"pred\" )");
  refused("io_unassigned_argument", "proc Inc(v :. I) iff v := v + 1\nproc @(r :> I) iff y :. I & Inc(y) & r = 1\n", 421,
          "uninitialized i/o variable");
  refused("unknown_routine", "proc @(r :> I) iff r = 1 & Nope(r)\n", 415, "unknown identifier \"Nope\"");
  refused("all_into_value", "LI = list I\nproc @(r :> I) iff l = (1, Nil) : LI & all x in l x :< [0..1] end & r = 1\n", 439,
          "multiple definition of the variable \"l\"");
  refused("all_into_I", "proc @(r :> I) iff all x in r x :< [0..1] end\n", 412,
          "incompatible type, expected \"list\", \"rel\" or file ID");
  refused("all_too_many", "proc @(r :> list I) iff all x, y in r x :< [0..1] & y = x end\n", 412,
          "list of results/results type mismatch (collecting too many variables)");
  return table::finish(all, {});
}

class Calls : public ::testing::TestWithParam<Cell> {};
TEST_P(Calls, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Calls, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
