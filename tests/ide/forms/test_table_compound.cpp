// Lists, tuples, unions and arrays (fixed and open): = and <> between values and between logical
// variables, an unbound output meeting a logical side, field and index selection, case on
// unions and lists, and membership in lists, arrays and strings with the element in each mode.
// The expected answers come from the values' own models here.
#include "table.h"

namespace {

using table::Cell;
using table::Row;

std::string num(int i) { return std::to_string(i); }

struct Comp {
  std::string id, type, decl;
  std::vector<std::string> src, shown;
  std::vector<std::vector<int>> elems;  // list and array values: their elements
  int n() const { return (int)src.size(); }
  std::string range() const { return "[0.." + num(n() - 1) + "]"; }
  std::string vx() const {
    std::string s = "proc Vx(i :< " + range() + ", v :> " + type + ") iff case i of ";
    for (int i = 0; i < n(); i++) s += num(i) + " => v = (" + src[i] + ")" + (i + 1 < n() ? "; " : " end\n");
    return s;
  }
};

const std::vector<Comp>& comps() {
  static const std::vector<Comp> all = {
      {"list", "LI", "LI = list [0..9]\n", {"Nil", "1, Nil", "1, 2, Nil", "2, 1, Nil", "3, 3, Nil"},
       {"Nil", "1,Nil", "1,2,Nil", "2,1,Nil", "3,3,Nil"}, {{}, {1}, {1, 2}, {2, 1}, {3, 3}}},
      {"tuple", "Pt", "Pt = (x : I, y : I)\n", {"1, 2", "2, 1", "3, 3"}, {"1,2", "2,1", "3,3"}, {{1, 2}, {2, 1}, {3, 3}}},
      {"union", "Sh", "Sh = Sq(I) | Rc(w : I, h : I) | No\n", {"No", "Sq(3)", "Rc(1, 2)", "Sq(4)"},
       {"No", "Sq(3)", "Rc(1,2)", "Sq(4)"}, {{}, {3}, {1, 2}, {4}}},
      {"array", "Ar", "Ar = [0..2] -> I\n", {"[1, 2, 3]", "[3, 2, 1]", "[0, 0, 0]"}, {"[1,2,3]", "[3,2,1]", "[0,0,0]"},
       {{1, 2, 3}, {3, 2, 1}, {0, 0, 0}}},
      {"open_array", "Ao", "Ao = [0..] -> I\n", {"[1, 2]", "[1, 2, 3]", "[3]"}, {"[1,2]", "[1,2,3]", "[3]"},
       {{1, 2}, {1, 2, 3}, {3}}},
  };
  return all;
}

std::vector<Cell> cells() {
  std::vector<Cell> all;
  for (const Comp& t : comps()) {
    std::string N = t.range(), T = t.type;
    auto cell = [&](const std::string& form, const std::string& part, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = table::nameFrom({t.id, form});
      c.group = t.id;
      c.head = t.decl + t.vx();
      c.part = part;
      c.query = query;
      c.want = want;
      all.push_back(c);
      return &all.back();
    };
    std::string ij = "all i, j i :< " + N + " & j :< " + N + " & @(i, j)";
    for (bool eq : {true, false}) {
      std::string o = eq ? " = " : " <> ", w = eq ? "eq" : "ne";
      std::vector<Row> want;
      table::each2(t.n(), t.n(), [&](int i, int j) {
        if ((i == j) == eq) want.push_back({table::line("i", num(i)), table::line("j", num(j))});
      });
      cell(w + "_values", "proc @(i :< " + N + ", j :< " + N + ") iff Vx(i, x) & Vx(j, y) & x" + o + "y\n", ij, want);
      cell(w + "_logical",
           "pred @(i :< " + N + ", j :< " + N + ") iff Vx(i, a) & Vx(j, b) & x :: " + T + " & y :: " + T +
               " & x = a & y = b & x" + o + "y\n",
           ij, want);
      cell(w + "_io",
           "proc @(i :< " + N + ", j :< " + N + ") iff Vx(i, a) & x :. " + T + " & x := a & Vx(j, y) & x" + o + "y\n", ij, want);
      cell(w + "_logical_value",
           "pred @(i :< " + N + ", j :< " + N + ") iff Vx(i, a) & Vx(j, y) & x :: " + T + " & x = a & x" + o + "y\n", ij, want);
    }
    Cell* lt = cell("lt_logical", "pred @(i :< " + N + ", j :< " + N + ") iff Vx(i, a) & x :: " + T + " & y :: " + T +
                                      " & x = a & y = a & x < y\n", ij, {});
    lt->error = 435, lt->text = "operation not supported";
    // An unbound output meeting a logical variable takes its value, on either side.
    std::vector<Row> same;
    for (int i = 0; i < t.n(); i++) same.push_back({table::line("i", num(i)), table::line("r", t.shown[i])});
    std::string ir = "all i, r i :< " + N + " & @(i, r)";
    cell("output_eq_logical", "pred @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & x :: " + T + " & x = a & x = r\n", ir, same);
    cell("logical_eq_output", "pred @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & x :: " + T + " & x = a & r = x\n", ir, same);
    cell("output_eq_value", "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & r = a\n", ir, same);
    cell("io_eq_output", "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & z :. " + T + " & z := a & z = r\n", ir, same);
    cell("io_eq_io_unset",
         "proc @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & z :. " + T + " & z := a & w :. " + T + " & z = w & r = w\n", ir,
         same);
    cell("query_copy", "", "all i, r i :< " + N + " & Vx(i, a) & r = a", same);
    // Collectors of the family's values: all into an output list (its length, and every value
    // found in it again), one into outputs of the enclosing scope.
    cell("all_count", "proc @(n :> I) iff all x in l i :< " + N + " & Vx(i, x) end & Len(l, n)\n", "all n @(n)",
         {{table::line("n", num(t.n()))}});
    std::vector<Row> each;
    for (int i = 0; i < t.n(); i++) each.push_back({table::line("i", num(i))});
    cell("all_member", "proc @(i :< " + N + ") iff all x in l j :< " + N + " & Vx(j, x) end & Vx(i, y) & y in l\n",
         "all i i :< " + N + " & @(i)", each);
    cell("one", "proc @(r :> " + T + ") iff one x i :< " + N + " & i > 0 & Vx(i, x) end & r = x\n", "all r @(r)",
         {{table::line("r", t.shown[1])}});
    cell("one_pair", "proc @(r :> I, s :> " + T + ") iff one i, x i :< " + N + " & i > 0 & Vx(i, x) end & r = i & s = x\n",
         "all r, s @(r, s)", {{table::line("r", "1"), table::line("s", t.shown[1])}});
    // Passed on to a logical parameter and back.
    cell("logical_param", "pred Lg(x :: " + T + ", r :> " + T + ") iff r = x\npred @(i :< " + N + ", r :> " + T + ") iff Vx(i, a) & Lg(a, r)\n",
         ir, same);
  }
  // An output of each compound family given by if, case and disjunction: the value of index 1
  // for n = 1, of index 2 for n = 2, of index 0 otherwise (a pred's disjunction gives the last
  // alternative's too).
  for (const Comp& t : comps()) {
    const std::string& T = t.type;
    auto pick = [&](int n) { return n == 1 ? 1 : n == 2 ? 2 : 0; };
    // (typed: a query's and a collector's c have no type of their own)
    std::string v0 = "(" + t.src[0] + ") : " + T, v1 = "(" + t.src[1] + ") : " + T, v2 = "(" + t.src[2] + ") : " + T;
    const std::pair<const char*, std::string> outForms[] = {
        {"if", "if n = 1 then c = " + v1 + " elsif n = 2 then c = " + v2 + " else c = " + v0 + " end"},
        {"case", "case n of 1 => c = " + v1 + "; 2 => c = " + v2 + "; else c = " + v0 + " end"},
        {"or", "n = 1 & c = " + v1 + " | n = 2 & c = " + v2 + " | c = " + v0},
    };
    for (auto& [word, text] : outForms) {
      bool ordered = std::string(word) == "or";
      std::vector<Row> det, pred;
      for (int n = 0; n <= 3; n++) {
        det.push_back({table::line("n", num(n)), table::line("c", t.shown[pick(n)])});
        pred.push_back(det.back());
        if (ordered && pick(n)) pred.push_back({table::line("n", num(n)), table::line("c", t.shown[0])});
      }
      auto out = [&](const char* place, const std::string& part, const std::string& query, std::vector<Row> want) {
        Cell c;
        c.name = table::nameFrom({"output", t.id, word, place});
        c.group = "outputs_" + t.id;
        c.head = t.decl;
        c.part = part;
        c.query = query;
        c.want = want;
        all.push_back(c);
      };
      std::string body = "(" + text + ")", q = "all n, c n :< [0..3] & @(n, c)";
      if (!ordered) {
        out("proc", "proc @(n :< [0..3], c :> " + T + ") iff " + body + "\n", q, det);
        Row subr;
        for (int n = 0; n <= 3; n++) subr.push_back(table::line("c" + num(n), t.shown[pick(n)]));
        out("subr", "subr @(n :< [0..3], c :> " + T + ") iff " + body + "\n", "@(0, c0) & @(1, c1) & @(2, c2) & @(3, c3)", {subr});
      }
      out("pred", "pred @(n :< [0..3], c :> " + T + ") iff " + body + "\n", q, pred);
      out("query_end", "", "all n, c n :< [0..3] & " + body, pred);
      out("one_body", "proc @(m :> I, d :> " + T + ") iff one n, c n :< [0..3] & n > 1 & " + body + " end & m = n & d = c\n",
          "all m, d @(m, d)", {{table::line("m", "2"), table::line("d", t.shown[2])}});
      // Collected and counted: the distinct records of n 1 and 2.
      std::set<std::pair<int, int>> recs;
      for (int n = 1; n <= 2; n++) {
        recs.insert({n, pick(n)});
        if (ordered) recs.insert({n, 0});
      }
      out("all_body", "proc @(k :> I) iff all n, c in l n :< [1..2] & " + body + " end & Len(l, k)\n", "all k @(k)",
          {{table::line("k", num((int)recs.size()))}});
    }
  }
  const Comp &list = comps()[0], &tuple = comps()[1], &uni = comps()[2];
  auto cell = [&](const Comp& t, const std::string& form, const std::string& part, const std::string& query, std::vector<Row> want) {
    Cell c;
    c.name = table::nameFrom({t.id, form});
    c.group = t.id;
    c.head = t.decl + t.vx();
    c.part = part;
    c.query = query;
    c.want = want;
    all.push_back(c);
    return &all.back();
  };
  // Fields of values: a list's head and tail (failing on Nil), a tuple's fields, a union's field
  // (failing on another alternative), an array's elements (an open array fails past its end).
  {
    std::vector<Row> h, tl;
    for (int i = 0; i < list.n(); i++)
      if (!list.elems[i].empty()) {
        h.push_back({table::line("i", num(i)), table::line("h", num(list.elems[i][0]))});
        std::string rest;
        for (size_t k = 1; k < list.elems[i].size(); k++) rest += num(list.elems[i][k]) + ",";
        tl.push_back({table::line("i", num(i)), table::line("t", rest + "Nil")});
      }
    cell(list, "head", "proc @(i :< " + list.range() + ", h :> I) iff Vx(i, l) & h = l.h\n", "all i, h i :< " + list.range() + " & @(i, h)", h);
    cell(list, "tail", "proc @(i :< " + list.range() + ", t :> LI) iff Vx(i, l) & t = l.t\n", "all i, t i :< " + list.range() + " & @(i, t)", tl);
    cell(list, "head_pattern", "proc @(i :< " + list.range() + ", h :> I) iff Vx(i, l) & l = h, _\n",
         "all i, h i :< " + list.range() + " & @(i, h)", h);
    std::vector<Row> xy;
    for (int i = 0; i < tuple.n(); i++)
      xy.push_back({table::line("i", num(i)), table::line("x", num(tuple.elems[i][0])), table::line("y", num(tuple.elems[i][1]))});
    cell(tuple, "fields", "proc @(i :< " + tuple.range() + ", x :> I, y :> I) iff Vx(i, p) & x = p.x & y = p.y\n",
         "all i, x, y i :< " + tuple.range() + " & @(i, x, y)", xy);
    cell(tuple, "pattern", "proc @(i :< " + tuple.range() + ", x :> I, y :> I) iff Vx(i, p) & p = x, y\n",
         "all i, x, y i :< " + tuple.range() + " & @(i, x, y)", xy);
    cell(tuple, "logical_fields", "pred @(p :: Pt) iff p.x = 1 & p.y = p.x + 1\n", "all p @(p)", {{"p = 1,2"}});
    // A logical tuple different from a value: a choice over the field positions, the last first,
    // each differing in that field (a tuple that differs in both is found twice).
    {
      std::vector<Row> want;
      const int kp[2] = {1, 0};
      for (int k = 1; k >= 0; k--)
        for (int x = 0; x <= 1; x++)
          for (int y = 0; y <= 1; y++)
            if ((k == 0 ? x : y) != kp[k]) want.push_back({"p = " + num(x) + "," + num(y)});
      Cell* c = cell(tuple, "logical_ne_value", "P01 = (x : [0..1], y : [0..1])\npred @(p :: P01) iff p <> (1, 0)\n", "all p @(p)", want);
      c->alone = true;
    }
    cell(list, "logical_cells", "pred @(l :: LI) iff l = h, t & h = 3 & t = Nil\n", "all l @(l)", {{"l = 3,Nil"}});
    cell(uni, "field", "proc @(i :< " + uni.range() + ", w :> I) iff Vx(i, u) & w = u.w\n", "all i, w i :< " + uni.range() + " & @(i, w)",
         {{"i = 2", "w = 1"}});
    std::vector<Row> cs;
    for (int i = 0; i < uni.n(); i++) {
      const std::vector<int>& e = uni.elems[i];
      cs.push_back({table::line("i", num(i)), table::line("c", num(e.empty() ? 0 : e.size() == 1 ? e[0] : e[0] * e[1]))});
    }
    cell(uni, "case", "proc @(i :< " + uni.range() + ", c :> I) iff Vx(i, u) & (case u of Sq(s) => c = s; Rc(w, h) => c = w * h; No => c = 0 end)\n",
         "all i, c i :< " + uni.range() + " & @(i, c)", cs);
    cell(uni, "case_logical", "pred @(i :< " + uni.range() + ", c :> I) iff Vx(i, a) & u :: Sh & u = a & (case u of Sq(s) => c = s; Rc(w, h) => c = w * h; No => c = 0 end)\n",
         "all i, c i :< " + uni.range() + " & @(i, c)", cs);
    std::vector<Row> lc;
    for (int i = 0; i < list.n(); i++) lc.push_back({table::line("i", num(i)), table::line("c", num(list.elems[i].empty() ? 0 : list.elems[i][0]))});
    cell(list, "case", "proc @(i :< " + list.range() + ", c :> I) iff Vx(i, l) & (case l of Nil => c = 0; h, t => c = h end)\n",
         "all i, c i :< " + list.range() + " & @(i, c)", lc);
    cell(list, "case_logical", "pred @(i :< " + list.range() + ", c :> I) iff Vx(i, a) & l :: LI & l = a & (case l of Nil => c = 0; h, t => c = h end)\n",
         "all i, c i :< " + list.range() + " & @(i, c)", lc);
    cell(list, "case_pair_first", "proc @(i :< " + list.range() + ", c :> I) iff Vx(i, l) & (case l of h, t => c = h; Nil => c = 0 end)\n",
         "all i, c i :< " + list.range() + " & @(i, c)", lc);
    for (int a = 3; a <= 4; a++) {
      const Comp& t = comps()[a];
      std::vector<Row> el;
      for (int i = 0; i < t.n(); i++)
        for (int k = 0; k <= 3; k++)
          if (k < (int)t.elems[i].size()) el.push_back({table::line("i", num(i)), table::line("k", num(k)), table::line("e", num(t.elems[i][k]))});
      std::string K = a == 3 ? "[0..2]" : "[0..3]";
      cell(t, "index", "proc @(i :< " + t.range() + ", k :< " + K + ", e :> I) iff Vx(i, v) & e = v(k)\n",
           "all i, k, e i :< " + t.range() + " & k :< " + K + " & @(i, k, e)", el);
      if (a == 3) {
        cell(t, "logical_elements", "pred @(v :: Ar) iff v(0) = 1 & v(1) = v(0) + 1 & v(2) = 3\n", "all v @(v)", {{"v = [1,2,3]"}});
        cell(t, "len", "proc @(i :< " + t.range() + ", n :> I) iff Vx(i, v) & Len(v, n)\n", "all i, n i :< " + t.range() + " & @(i, n)",
             {{"i = 0", "n = 3"}, {"i = 1", "n = 3"}, {"i = 2", "n = 3"}});
      }
    }
  }
  // The logical index of a logical array: the element it selects, and the index found.
  Cell ix;
  ix.name = "array_logical_index";
  ix.group = "ad";
  ix.head = "Ad = [0..2] -> [0..3]\n";
  ix.part = "pred @(a :: Ad, i :: [0..2]) iff a(0) = 1 & a(1) = 2 & a(2) = 3 & a(i) = 2\n";
  ix.query = "all a, i @(a, i)";
  ix.want = {{"a = [1,2,3]", "i = 1"}};
  all.push_back(ix);
  Cell ix2 = ix;
  ix2.name = "array_undeclared_index";
  ix2.part = "pred @(a :: Ad, r :> I) iff a(0) = 1 & a(1) = 2 & a(2) = 3 & a(k) = 3 & r = k\n";
  ix2.query = "all a, r @(a, r)";
  ix2.want = {{"a = [1,2,3]", "r = 2"}};
  all.push_back(ix2);

  // An unbound output meeting a logical side inside a structure.
  auto outlog = [&](const char* name, const std::string& head, const std::string& part) {
    Cell c;
    c.name = name;
    c.group = "outlog";
    c.head = head;
    c.part = part;
    c.query = "all k @(k)";
    c.want = {{"k = 3"}};
    all.push_back(c);
  };
  std::string types = "Pt = (x : I, y : I)\nLI = list [0..9]\nSh = Sq(I) | No\npred Pq(p :: Pt) iff p = 3, 2\n";
  outlog("outlog_I", types, "pred @(k :> I) iff x :: [1..5] & x = 3 & x = k\n");
  outlog("outlog_tuple", types, "pred @(k :> I) iff p :: Pt & p = (3, 2) & p = (k, 2)\n");
  outlog("outlog_list", types, "pred @(k :> I) iff l :: LI & l = 3, Nil & l = k, Nil\n");
  outlog("outlog_list_head", types, "pred @(k :> I) iff l :: LI & l = 3, Nil & l.h = k\n");
  outlog("outlog_union", types, "pred @(k :> I) iff u :: Sh & u = Sq(3) & u = Sq(k)\n");
  outlog("outlog_structure_argument", types, "pred @(k :> I) iff Pq((k, 2))\n");
  outlog("outlog_tuple_field", types, "pred @(k :> I) iff p :: Pt & p = (3, 2) & k = p.x\n");

  // The same over each scalar type: the output k meets a logical structure's part holding a value.
  for (const table::Scalar& t : table::scalars()) {
    std::string T = t.type, v = t.src[2];
    std::string head = t.decl + "Pt = (a : " + T + ", b : I)\nLx = list " + T + "\nSh = Sq(" + T + ") | No\nAx = [0..1] -> " + T +
                       "\npred Pq(p :: Pt) iff p = " + v + ", 2\n";
    auto ol = [&](const char* form, const std::string& part) {
      Cell c;
      c.name = table::nameFrom({"outlog", t.id, form});
      c.group = "outlog_" + t.id;
      c.head = head;
      c.part = part;
      c.query = "all k @(k)";
      c.want = {{table::line("k", t.shown[2])}};
      all.push_back(c);
    };
    std::string k = "pred @(k :> " + T + ") iff ";
    ol("logical", k + "x :: " + T + " & x = " + v + " & x = k\n");
    ol("tuple", k + "p :: Pt & p = (" + v + ", 2) & p = (k, 2)\n");
    ol("tuple_field", k + "p :: Pt & p = (" + v + ", 2) & k = p.a\n");
    ol("list", k + "l :: Lx & l = " + v + ", Nil & l = k, Nil\n");
    ol("list_head", k + "l :: Lx & l = " + v + ", Nil & l.h = k\n");
    ol("union", k + "u :: Sh & u = Sq(" + v + ") & u = Sq(k)\n");
    ol("array_element", k + "a :: Ax & a = [" + t.src[0] + ", " + v + "] & a(1) = k\n");
    ol("structure_argument", k + "Pq((k, 2))\n");
    ol("io", k + "x :: " + T + " & x = " + v + " & z :. " + T + " & z := x & k = z\n");
  }
  // Membership.  Each container i of the list or the array, each element x of [0..3].
  for (int a : {0, 3}) {
    const Comp& t = comps()[a];
    std::string N = t.range();
    std::vector<Row> in, out, every, everyLogical;
    table::each2(4, t.n(), [&](int x, int i) {
      const std::vector<int>& e = t.elems[i];
      int count = (int)std::count(e.begin(), e.end(), x);
      Row row = {table::line("x", num(x)), table::line("i", num(i))};
      (count ? in : out).push_back(row);
      for (int k = 0; k < count; k++) every.push_back(row);
    });
    for (int i = 0; i < t.n(); i++)
      for (int v : t.elems[i]) everyLogical.push_back({table::line("x", num(v)), table::line("i", num(i))});
    std::string q = "all x, i x :< [0..3] & i :< " + N + " & @(x, i)";
    std::string qo = "all x, i i :< " + N + " & @(x, i)";
    cell(t, "in_value", "proc @(x :< I, i :< " + N + ") iff Vx(i, l) & x in l\n", q, in);
    // A named constant container.
    {
      // (named after the cell, so that the group's module holds each once)
      std::string K = a == 0 ? "K@ :< LI = 1, 2, 1, Nil\n" : "K@ :< Ar = [1, 2, 1]\n";
      std::vector<Row> inK, outK, eachK = {{"x = 1"}, {"x = 2"}, {"x = 1"}};
      for (int x = 0; x <= 3; x++) (x == 1 || x == 2 ? inK : outK).push_back({table::line("x", num(x))});
      cell(t, "in_constant", K + "proc @(x :< I) iff x in K@\n", "all x x :< [0..3] & @(x)", inK);
      cell(t, "not_in_constant", K + "proc @(x :< I) iff ~ x in K@\n", "all x x :< [0..3] & @(x)", outK);
      cell(t, "in_constant_output", K + "pred @(x :> I) iff x in K@\n", "all x @(x)", eachK);
      cell(t, "in_constant_logical", K + "pred @(x :: [0..3]) iff x in K@\n", "all x @(x)", eachK);
      cell(t, "not_in_constant_logical", K + "pred @(x :: [0..3]) iff ~ x in K@\n", "all x @(x)", outK);
    }
    cell(t, "not_in_value", "proc @(x :< I, i :< " + N + ") iff Vx(i, l) & ~ x in l\n", q, out);
    // In a pred (and a query) a list's membership enumerates its cells, so that an element held
    // twice is found twice; an array's is a test.
    std::vector<Row>& inPred = a == 0 ? every : in;
    cell(t, "in_value_pred", "pred @(x :< I, i :< " + N + ") iff Vx(i, l) & x in l\n", q, inPred);
    // An unbound output or a logical element enumerates the elements.
    cell(t, "in_output", "pred @(x :> I, i :< " + N + ") iff Vx(i, l) & x in l\n", qo, everyLogical);
    // (the value container's elements are enumerated: an element held twice gives x twice)
    cell(t, "in_logical", "pred @(x :: [0..3], i :< " + N + ") iff Vx(i, l) & x in l\n", qo, every);
    cell(t, "not_in_logical", "pred @(x :: [0..3], i :< " + N + ") iff Vx(i, l) & ~ x in l\n", qo, out);
    cell(t, "in_query", "", "all x, i x :< [0..3] & i :< " + N + " & Vx(i, l) & x in l", inPred);
    Cell* ll = cell(t, "in_logical_container",
                    "pred @(x :: [0..3], i :< " + N + ") iff Vx(i, a) & l :: " + t.type + " & l = a & x in l\n", qo, every);
    if (a == 3)
      ll->error = 421, ll->text = "Currently unsupported syntax. (Use \"x = array(_)\" instead of \"x in array\")";
    cell(t, "not_in_logical_container",
         "pred @(x :: [0..3], i :< " + N + ") iff Vx(i, a) & l :: " + t.type + " & l = a & ~ x in l\n", qo, out);
    Cell* det = cell(t, "in_logical_container_proc",
                     "proc @(x :< I, i :< " + N + ") iff Vx(i, a) & l :: " + t.type + " & l = a & x in l\n", q, in);
    det->error = 458, det->text = "illegal use of logical variables (allowed in \"pred\" only)";
  }
  // Records in a list: a comma list, a tuple value, enumerated into outputs.
  {
    std::string head = "Pt = (x : I, y : I)\nproc Kl(l :> list Pt) iff l = (1, 2), (2, 3), (3, 1), Nil\n";
    std::vector<std::pair<int, int>> pts = {{1, 2}, {2, 3}, {3, 1}};
    std::vector<Row> in, out, every;
    table::each2(4, 4, [&](int a, int b) {
      bool found = std::count(pts.begin(), pts.end(), std::make_pair(a, b)) > 0;
      (found ? in : out).push_back({table::line("a", num(a)), table::line("b", num(b))});
    });
    for (auto& p : pts) every.push_back({table::line("a", num(p.first)), table::line("b", num(p.second))});
    auto rec = [&](const char* name, const std::string& part, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = name;
      c.group = "records";
      c.head = head;
      c.part = part;
      c.query = query;
      c.want = want;
      all.push_back(c);
    };
    std::string ab = "all a, b a :< [0..3] & b :< [0..3] & @(a, b)";
    rec("record_in_list", "proc @(a :< I, b :< I) iff Kl(l) & (a, b) in l\n", ab, in);
    rec("record_not_in_list", "proc @(a :< I, b :< I) iff Kl(l) & ~ (a, b) in l\n", ab, out);
    rec("record_value_in_list", "proc @(a :< I, b :< I) iff Kl(l) & p = (a, b) : Pt & p in l\n", ab, in);
    rec("record_parameter_in_list", "proc Has(p :< Pt) iff Kl(l) & p in l\nproc @(a :< I, b :< I) iff Has((a, b))\n", ab, in);
    rec("record_enumerated", "pred @(a :> I, b :> I) iff Kl(l) & (a, b) in l\n", "all a, b @(a, b)", every);
    rec("record_io_in_list", "proc @(a :< I, b :< I) iff Kl(l) & z :. Pt & z := (a, b) & z in l\n", ab, in);
    rec("record_enumerated_into_io", "pred @(a :> I, b :> I) iff Kl(l) & z :. Pt & z in l & a = z.x & b = z.y\n",
        "all a, b @(a, b)", every);
    // One variable collected for the list's whole record: its own fields, converted to the
    // record's (an R field into an I one).
    rec("record_collected_of_other_layout",
        "Pq = (u : R, v : I)\nproc @(l :> list Pt) iff all p in l i :< [1..2] & p = (i * 2.0, i) : Pq end\n", "all l @(l)",
        {{"l = (2,1),(4,2),Nil"}});
    rec("record_collected_logical", "pred Lp(p :: Pt, i :< I) iff p = (i, i + 1)\n"
        "proc @(l :> list Pt) iff all p in l i :< [1..2] & p :: Pt & Lp(p, i) end\n", "all l @(l)", {{"l = (1,2),(2,3),Nil"}});
    rec("record_logical_list", "pred @(a :: [0..3], b :: [0..3]) iff Kl(k) & l :: list Pt & l = k & (a, b) in l\n",
        "all a, b @(a, b)", in);
  }
  // Membership in a list and in an open array of each scalar type: a value element as a test
  // (negated too), an unbound output of a pred enumerating the elements (one held twice is found
  // twice), and a logical element of the enumerable types.
  for (const table::Scalar& t : table::scalars()) {
    int last = t.n() - 1;
    std::vector<int> held = {1, last, 1};
    std::string items;
    for (int e : held) items += (items.empty() ? "" : ", ") + t.src[e];
    std::string head = t.decl + t.vx() + "Lx = list " + t.type + "\nAx = [0..] -> " + t.type + "\nproc Kl(l :> Lx) iff l = (" + items +
                       ", Nil)\nproc Ka(a :> Ax) iff a = [" + items + "]\n";
    auto mem = [&](const std::string& form, const std::string& part, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = table::nameFrom({"member", t.id, form});
      c.group = "member_" + t.id;
      c.head = head;
      c.part = part;
      c.query = query;
      c.want = want;
      all.push_back(c);
    };
    std::vector<Row> in, out, each, eachShown, absentShown;
    for (int i = 0; i < t.n(); i++) {
      bool has = std::count(held.begin(), held.end(), i) > 0;
      (has ? in : out).push_back({table::line("i", num(i))});
      if (!has) absentShown.push_back({table::line("x", t.shown[i])});
    }
    for (int e : held) eachShown.push_back({table::line("x", t.shown[e])});
    std::string qi = "all i i :< " + t.range() + " & @(i)";
    for (const char* shape : {"list", "array"}) {
      std::string get = std::string(shape) == "list" ? "Kl(l)" : "Ka(l)";
      mem(std::string(shape) + "_value", "proc @(i :< " + t.range() + ") iff Vx(i, x) & " + get + " & x in l\n", qi, in);
      mem(std::string(shape) + "_not_value", "proc @(i :< " + t.range() + ") iff Vx(i, x) & " + get + " & ~ x in l\n", qi, out);
      mem(std::string(shape) + "_output", "pred @(x :> " + t.type + ") iff " + get + " & x in l\n", "all x @(x)", eachShown);
      // The element a literal (held, and not held) and a named constant.
      std::vector<Row> yes = {{table::line("r", "1")}};
      std::string r = "proc @(r :> I) iff " + get + " & ";
      mem(std::string(shape) + "_literal", r + t.src[1] + " in l & r = 1\n", "all r @(r)", yes);
      mem(std::string(shape) + "_literal_absent", r + t.src[0] + " in l & r = 1\n", "all r @(r)", {});
      mem(std::string(shape) + "_not_literal", r + "~ " + t.src[0] + " in l & r = 1\n", "all r @(r)", yes);
      mem(std::string(shape) + "_constant", "K@ :< " + t.type + " = " + t.src[1] + "\n" + r + "K@ in l & r = 1\n", "all r @(r)", yes);
      // The container a logical list or array holding the values (an array's positive membership
      // is refused).
      std::string lg = "pred @(r :> I) iff " + get + " & c :: " + (std::string(shape) == "list" ? "Lx" : "Ax") + " & c = l & ";
      // (a logical list's membership finds each cell that holds the element: the value held twice
      // is found twice; a logical list of R made equal to a value is refused at run time, 1007)
      if (std::string(shape) == "list" && t.id != "R") {
        mem("logical_list_literal", lg + t.src[1] + " in c & r = 1\n", "all r @(r)", {yes[0], yes[0]});
        mem("logical_list_literal_absent", lg + t.src[0] + " in c & r = 1\n", "all r @(r)", {});
      }
      if (std::string(shape) == "list" && t.id == "R") continue;
      mem("logical_" + std::string(shape) + "_not_literal", lg + "~ " + t.src[0] + " in c & r = 1\n", "all r @(r)", yes);
      mem("logical_" + std::string(shape) + "_not_literal_held", lg + "~ " + t.src[1] + " in c & r = 1\n", "all r @(r)", {});
      if (!t.dom.empty()) {
        mem(std::string(shape) + "_logical", "pred @(x :: " + t.dom + ") iff " + get + " & x in l\n", "all x @(x)", eachShown);
        mem(std::string(shape) + "_not_logical", "pred @(x :: " + t.dom + ") iff " + get + " & ~ x in l\n", "all x @(x)", absentShown);
      }
    }
  }
  // Records of a list enumerated in a pred with one field given: a literal, an input, a
  // logical variable holding it, an i/o value, a named constant; over each scalar type.
  for (const table::Scalar& t : table::scalars()) {
    std::string T = t.type, v = t.src[1];
    std::string head = t.decl + "Rx = (a : I, b : " + T + ")\nproc Kr(l :> list Rx) iff l = (1, " + v + "), (2, " + t.src[2] +
                       "), (3, " + v + "), Nil\n";
    std::vector<Row> want = {{"x = 1"}, {"x = 3"}};
    auto rec = [&](const char* form, const std::string& part, const std::string& query) {
      Cell c;
      c.name = table::nameFrom({"record_field", t.id, form});
      c.group = "record_field_" + t.id;
      c.head = head;
      c.part = part;
      c.query = query;
      c.want = want;
      all.push_back(c);
    };
    std::string p = "pred @(x :> I) iff Kr(l) & ";
    rec("literal", p + "(x, " + v + ") in l\n", "all x @(x)");
    rec("input", "pred @(s :< " + T + ", x :> I) iff Kr(l) & (x, s) in l\n", "all x @(" + v + ", x)");
    rec("logical", p + "s :: " + T + " & s = " + v + " & (x, s) in l\n", "all x @(x)");
    rec("io", p + "z :. " + T + " & z := " + v + " & (x, z) in l\n", "all x @(x)");
    rec("constant", "K@ :< " + T + " = " + v + "\n" + p + "(x, K@) in l\n", "all x @(x)");
    rec("test", "proc @(x :< I) iff Kr(l) & (x, " + v + ") in l\n", "all x x :< [0..4] & @(x)");
  }
  // Collectors of logical variables of each family: the variables are labelled at the end of the
  // body, and all gathers the distinct values in order; one, min and max the first, least and
  // greatest.
  {
    auto coll = [&](const char* name, const std::string& head, const std::string& part, std::vector<Row> want) {
      Cell c;
      c.name = name;
      c.group = "collect_logical";
      c.head = head;
      c.alone = true;
      c.part = part;
      c.query = "all r @(r)";
      c.want = want;
      all.push_back(c);
    };
    std::string pairs, arrays, lines, ints;
    for (int a = 0; a <= 1; a++)
      for (int b = 0; b <= 1; b++)
        if (a != b) pairs += "(" + num(a) + "," + num(b) + "),", arrays += "[" + num(a) + "," + num(b) + "],";
    for (int v = 0; v <= 2; v++)
      if (v != 1) ints += num(v) + ",";
    coll("collect_logical_tuples", "P2 = (a : [0..1], b : [0..1])\n", "proc @(r :> list P2) iff all p in r p :: P2 & p.a <> p.b end\n",
         {{"r = " + pairs + "Nil"}});
    coll("collect_logical_arrays", "A2 = [0..1] -> [0..1]\n", "proc @(r :> list A2) iff all a in r a :: A2 & a(0) <> a(1) end\n",
         {{"r = " + arrays + "Nil"}});
    coll("collect_logical_lists", "", "proc @(r :> list (list [0..1])) iff all m in r m :: list [0..1] & Len(m, 1) end\n",
         {{"r = (0,Nil),(1,Nil),Nil"}});
    coll("collect_logical_unions", "U2 = Sq([0..1]) | No\n", "proc @(r :> list U2) iff all u in r u :: U2 end\n", {{"r = Sq(0),Sq(1),No,Nil"}});
    coll("collect_logical_enumeration", "Col = Red | Green | Blue\n", "proc @(r :> list Col) iff all c in r c :: Col & c <> Green end\n",
         {{"r = Red,Blue,Nil"}});
    for (const char* b : {"L", "L32"})
      coll((std::string("collect_logical_") + b).c_str(), "",
           std::string("proc @(r :> list ") + b + ") iff all c in r c :: " + b + "[0..2] & c <> 1 end\n", {{"r = " + ints + "Nil"}});
    // The least pair of [0..2] summing to 2; the greatest q with 2q <= 7; the least q of -5..5
    // with q * q >= 4; the greatest q of 0..9 with q * q < 30.
    std::pair<int, int> least = {9, 9};
    int most = -1, lowest = 99, highest = -1;
    for (int a = 0; a <= 2; a++)
      for (int b = 0; b <= 2; b++)
        if (a + b == 2) least = std::min(least, std::make_pair(a, b));
    for (int q = 0; q <= 5; q++)
      if (2 * q <= 7) most = std::max(most, q);
    for (int q = -5; q <= 5; q++)
      if (q * q >= 4) lowest = std::min(lowest, q);
    for (int q = 0; q <= 9; q++)
      if (q * q < 30) highest = std::max(highest, q);
    coll("min_logical_tuple", "P3 = (a : [0..2], b : [0..2])\n", "proc @(r :> P3) iff min q q :: P3 & q.a + q.b = 2 end & r = q\n",
         {{"r = " + num(least.first) + "," + num(least.second)}});
    coll("one_logical_tuple", "P2 = (a : [0..1], b : [0..1])\n", "proc @(r :> P2) iff one q q :: P2 & q.a > q.b end & r = q\n", {{"r = 1,0"}});
    coll("max_logical_L32", "", "proc @(r :> L32) iff max q q :: L32[0..5] & q * 2 <= 7 end & r = q\n", {{"r = " + num(most)}});
    coll("min_logical_L_product", "", "proc @(r :> L) iff min q q :: L[-5..5] & q * q >= 4 end & r = q\n", {{"r = " + num(lowest)}});
    coll("max_logical_I_product", "", "proc @(r :> I) iff max q q :: [0..9] & q * q < 30 end & r = q\n", {{"r = " + num(highest)}});
  }
  // A string in a string: the element is a pattern that the container's beginning matches.
  {
    const table::Scalar& s = table::scalars()[4];
    std::vector<Row> in;
    table::each2(s.n(), s.n(), [&](int i, int j) {
      if (s.shown[j].rfind(s.shown[i], 0) == 0) in.push_back({table::line("i", num(i)), table::line("j", num(j))});
    });
    auto str = [&](const char* name, const std::string& part, std::vector<Row> want) {
      Cell c;
      c.name = name;
      c.group = "strings";
      c.head = s.vx();
      c.part = part;
      c.query = "all i, j i :< " + s.range() + " & j :< " + s.range() + " & @(i, j)";
      c.want = want;
      all.push_back(c);
    };
    str("string_in_string", "proc @(i :< [0..3], j :< [0..3]) iff Vx(i, a) & Vx(j, b) & a in b\n", in);
    // The container a string literal or a named string constant; the element a logical string.
    std::vector<Row> inAb;
    for (int i = 0; i < s.n(); i++)
      if (std::string("ab").rfind(s.shown[i], 0) == 0) inAb.push_back({table::line("i", num(i))});
    for (auto [name, part] : {std::pair<const char*, const char*>{"string_in_literal", "proc @(i :< [0..3]) iff Vx(i, a) & a in 'ab'\n"},
                              {"string_not_in_literal", "proc @(i :< [0..3]) iff Vx(i, a) & ~ a in 'ab'\n"},
                              {"string_in_literal_pred", "pred @(i :< [0..3]) iff Vx(i, a) & a in 'ab'\n"},
                              {"string_in_constant", "KAb :< S = 'ab'\nproc @(i :< [0..3]) iff Vx(i, a) & a in KAb\n"},
                              {"string_logical_in_literal", "pred @(i :< [0..3]) iff Vx(i, a) & t :: S & t = a & t in 'ab'\n"}}) {
      std::vector<Row> want = inAb;
      if (std::string(name) == "string_not_in_literal") {
        want.clear();
        for (int i = 0; i < s.n(); i++)
          if (std::string("ab").rfind(s.shown[i], 0) != 0) want.push_back({table::line("i", num(i))});
      }
      str(name, part, want);
      all.back().query = "all i i :< [0..3] & @(i)";
    }
    str("string_in_string_logical", "pred @(i :< [0..3], j :< [0..3]) iff Vx(i, a) & Vx(j, b) & t :: S & t = b & a in t\n", in);
    // The element is a string value: an unbound output would have to be generated over all of S.
    const std::pair<const char*, const char*> outputs[] = {
        {"string_output_in_string", "pred @(k :> S) iff k in 'abc'\n"},
        {"string_output_in_logical_string", "pred @(k :> S) iff t :: S & t = 'abc' & k in t\n"}};
    for (auto& o : outputs) {
      str(o.first, o.second, {});
      all.back().query = "all k @(k)";
      all.back().error = 452, all.back().text = "variable type does not allow backtracking";
    }
  }
  return table::finish(all, {
                            });
}

class Compound : public ::testing::TestWithParam<Cell> {};
TEST_P(Compound, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Compound, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
