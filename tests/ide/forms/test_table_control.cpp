// if / elsif / else, case, disjunction and negation, each over a subject n of [0..3] that is an
// input, a local set in the same body, a logical variable or a query variable, in a proc, a subr,
// a pred, a query (at its end and in its middle) and the body of a collector.  Each form gives c
// from n; the expected values are the form's own reading in C++ (an ordered disjunction takes its
// first alternative that holds, a pred's disjunction every one in turn).
#include "table.h"

namespace {

using table::Cell;
using table::Row;

struct Form {
  const char* word;
  const char* text;                    // over n, assigning c
  std::vector<int> (*det)(int);        // c for n in deterministic code
  std::vector<int> (*all)(int);        // every c for n in a pred ("" : as det)
  bool condition = false;              // reads n in a condition (refused for a logical n)
};

std::vector<int> if3(int n) { return {n == 1 ? 10 : n == 2 ? 20 : 30}; }
std::vector<int> if2(int n) { return {n == 1 ? 10 : 20}; }
std::vector<int> caseLab(int n) { return {n <= 1 ? 10 : n == 2 ? 20 : 30}; }
std::vector<int> caseElse(int n) { return {n == 1 ? 10 : n + 100}; }
std::vector<int> orDet(int n) { return {n == 1 ? 10 : n == 2 ? 20 : 30}; }
std::vector<int> orAll(int n) {
  std::vector<int> v;
  if (n == 1) v.push_back(10);
  if (n == 2) v.push_back(20);
  v.push_back(30);
  return v;
}
std::vector<int> notIf(int n) { return {n != 1 ? 1 : 0}; }
std::vector<int> notStmt(int n) { return n == 2 ? std::vector<int>{} : std::vector<int>{n}; }
std::vector<int> ifFilter(int n) { return n == 2 ? std::vector<int>{} : std::vector<int>{n}; }
std::vector<int> nested(int n) { return {n < 2 ? (n == 0 ? 1 : 2) : (n == 2 ? 3 : 4)}; }

const Form forms[] = {
    {"if_elsif", "if n = 1 then c = 10 elsif n = 2 then c = 20 else c = 30 end", if3, nullptr, true},
    {"if_else", "if n = 1 then c = 10 else c = 20 end", if2, nullptr, true},
    {"if_no_else", "(if n = 2 then false end) & c = n", ifFilter, nullptr, true},
    {"if_nested", "if n < 2 then (if n = 0 then c = 1 else c = 2 end) else (if n = 2 then c = 3 else c = 4 end) end",
     nested, nullptr, true},
    {"case_else", "case n of 1 => c = 10; 2 => c = 20; else c = 30 end", if3, nullptr},
    {"case_labels", "case n of 0 | 1 => c = 10; 2 => c = 20; 3 => c = 30 end", caseLab, nullptr},
    {"case_reads_subject", "case n of 1 => c = 10; else c = n + 100 end", caseElse, nullptr},
    {"or", "(n = 1 & c = 10 | n = 2 & c = 20 | c = 30)", orDet, orAll},
    {"not_condition", "if ~ n = 1 then c = 1 else c = 0 end", notIf, nullptr, true},
    {"not", "~ n = 2 & c = n", notStmt, nullptr, true},
};

std::string num(int i) { return std::to_string(i); }

std::vector<Row> rowsOf(const Form& f, bool pred, int lo = 0, int hi = 3) {
  std::vector<Row> rows;
  for (int n = lo; n <= hi; n++)
    for (int c : (pred && f.all ? f.all : f.det)(n)) rows.push_back({table::line("n", num(n)), table::line("c", num(c))});
  return rows;
}

// The list an all collects, as printed: (n,c) records in the order of the solutions.
std::string collected(const Form& f) {
  std::string s;
  for (int n = 0; n <= 3; n++)
    for (int c : (f.all ? f.all : f.det)(n)) s += "(" + num(n) + "," + num(c) + "),";
  return s + "Nil";
}

std::vector<Cell> cells() {
  std::vector<Cell> all;
  const std::string N = "[0..3]";
  for (const Form& f : forms) {
    std::string body = std::string("(") + f.text + ")";
    auto cell = [&](const char* place, const std::string& module, const std::string& query, std::vector<Row> want) {
      Cell c;
      c.name = table::nameFrom({f.word, place});
      c.group = "control";
      c.part = module;
      c.query = query;
      c.want = want;
      all.push_back(c);
      return &all.back();
    };
    std::string q = "all n, c n :< " + N + " & @(n, c)";
    // An ordered disjunction runs as a condition: its alternatives cannot assign c.
    bool ordered = std::string(f.word) == "or";
    auto deterministic = [&](Cell* c) {
      if (ordered) c->error = 425, c->text = "assignment to a non-local variable.";
    };
    deterministic(cell("proc_param", "proc @(n :< " + N + ", c :> I) iff " + body + "\n", q, rowsOf(f, false)));
    deterministic(cell("proc_local", "proc @(k :< " + N + ", c :> I) iff n = k & " + body + "\n", q, rowsOf(f, false)));
    cell("pred_param", "pred @(n :< " + N + ", c :> I) iff " + body + "\n", q, rowsOf(f, true));
    cell("pred_local", "pred @(k :< " + N + ", c :> I) iff n = k & " + body + "\n", q, rowsOf(f, true));
    Cell* lg = cell("pred_logical", "pred @(n :: " + N + ", c :> I) iff " + body + "\n", "all n, c @(n, c)", rowsOf(f, true));
    if (f.condition) lg->error = 458, lg->text = "logical variables not allowed within \"if\" statement";
    // A subr is called from a query of one solution: each n in turn.
    Row subr;
    bool fails = false;
    for (int n = 0; n <= 3; n++) {
      std::vector<int> v = f.det(n);
      if (v.empty()) fails = true;
      else subr.push_back(table::line("c" + num(n), num(v[0])));
    }
    std::string calls = "@(0, c0) & @(1, c1) & @(2, c2) & @(3, c3)";
    if (fails) calls = "@(0, c0) & @(1, c1) & @(3, c3)";
    deterministic(cell("subr_param", "subr @(n :< " + N + ", c :> I) iff " + body + "\n", calls, {subr}));
    deterministic(cell("subr_local", "subr @(k :< " + N + ", c :> I) iff n = k & " + body + "\n", calls, {subr}));
    // In a query: at its end (the last statement), and in its middle.
    cell("query_end", "", "all n, c n :< " + N + " & " + body, rowsOf(f, true));
    std::vector<Row> positive;
    for (const Row& r : rowsOf(f, true))
      if (std::stoi(r[1].substr(4)) > 0) positive.push_back(r);
    cell("query_middle", "", "all n, c n :< " + N + " & " + body + " & c > 0", positive);
    std::vector<Row> three = rowsOf(f, true, 3, 3);
    if (three.size() > 1) three.resize(1);  // a query of one solution prints the first
    // A query that is neither all nor one is a subr: its disjunction is a condition there too.
    Cell* one = cell("query_one_end", "", "n = 3 & " + body, three);
    deterministic(one);
    // n = 3 makes n an I: a case without else over it is incomplete.
    if (std::string(f.word) == "case_labels") one->error = 447, one->text = "Not all case values are specified, \"else\" missing";
    // The body of a collector in a proc: everything the body gives, n after n.
    cell("all_body", "proc @(l :> list (I, I)) iff all n, c in l n :< " + N + " & " + body + " end\n", "all l @(l)",
         {{table::line("l", collected(f))}});
    std::vector<Row> first;
    for (int n = 2; n <= 3 && first.empty(); n++) {  // n > 1
      std::vector<int> v = (f.all ? f.all : f.det)(n);
      if (!v.empty()) first.push_back({table::line("m", num(n)), table::line("d", num(v[0]))});
    }
    cell("one_body", "proc @(m :> I, d :> I) iff one n, c n :< [0..3] & n > 1 & " + body + " end & m = n & d = c\n",
         "all m, d @(m, d)", first);
  }
  // An output of each scalar type given by each form: the value of index 1 for n = 1, of index 2
  // for n = 2, of index 0 otherwise (a pred's disjunction gives the last alternative's too).
  for (const table::Scalar& t : table::scalars()) {
    const std::string& T = t.type;
    auto pick = [&](int n) { return n == 1 ? 1 : n == 2 ? 2 : 0; };
    std::string v0 = t.src[0], v1 = t.src[1], v2 = t.src[2];
    const std::pair<const char*, std::string> outForms[] = {
        {"if", "if n = 1 then c = " + v1 + " elsif n = 2 then c = " + v2 + " else c = " + v0 + " end"},
        {"case", "case n of 1 => c = " + v1 + "; 2 => c = " + v2 + "; else c = " + v0 + " end"},
        {"or", "n = 1 & c = " + v1 + " | n = 2 & c = " + v2 + " | c = " + v0},
    };
    for (auto& [word, text] : outForms) {
      bool ordered = std::string(word) == "or";
      std::vector<Row> det, pred;
      std::string list;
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
        return &all.back();
      };
      std::string body = "(" + text + ")", q = "all n, c n :< " + N + " & @(n, c)";
      if (!ordered) {
        out("proc", "proc @(n :< " + N + ", c :> " + T + ") iff " + body + "\n", q, det);
        out("proc_local", "proc @(k :< " + N + ", c :> " + T + ") iff n = k & " + body + "\n", q, det);
        Row subr;
        for (int n = 0; n <= 3; n++) subr.push_back(table::line("c" + num(n), t.shown[pick(n)]));
        out("subr", "subr @(n :< " + N + ", c :> " + T + ") iff " + body + "\n", "@(0, c0) & @(1, c1) & @(2, c2) & @(3, c3)", {subr});
      }
      out("pred", "pred @(n :< " + N + ", c :> " + T + ") iff " + body + "\n", q, pred);
      out("pred_local", "pred @(k :< " + N + ", c :> " + T + ") iff n = k & " + body + "\n", q, pred);
      out("query_end", "", "all n, c n :< " + N + " & " + body, pred);
      // Collected: the records in the collection's order (by n, then by c); n of 1 and 2 only, so
      // that the list fits in a line of the results console.
      std::vector<std::pair<int, int>> recs;
      for (int n = 1; n <= 2; n++) {
        recs.push_back({n, pick(n)});
        if (ordered && pick(n)) recs.push_back({n, 0});
      }
      std::sort(recs.begin(), recs.end());
      for (auto& r : recs) list += "(" + num(r.first) + "," + (t.id == "S" ? "'" + t.shown[r.second] + "'" : t.shown[r.second]) + "),";
      out("all_body", "proc @(l :> list (I, " + T + ")) iff all n, c in l n :< [1..2] & " + body + " end\n", "all l @(l)",
          {{table::line("l", list + "Nil")}});
      out("one_body", "proc @(m :> I, d :> " + T + ") iff one n, c n :< [0..3] & n > 1 & " + body + " end & m = n & d = c\n",
          "all m, d @(m, d)", {{table::line("m", "2"), table::line("d", t.shown[2])}});
    }
  }
  // A case on a subject of a range of 256 values or more takes a sparse table; on L and S labels.
  Cell sparse;
  sparse.name = "case_sparse";
  sparse.group = "control";
  sparse.part = "proc @(n :< [0..999], c :> I) iff case n of 1 => c = 10; 500 => c = 20; 999 => c = 30; else c = n end\n";
  sparse.query = "@(1, c1) & @(500, c2) & @(999, c3) & @(7, c4)";
  sparse.want = {{"c1 = 10", "c2 = 20", "c3 = 30", "c4 = 7"}};
  all.push_back(sparse);
  Cell big = sparse;
  big.name = "case_L";
  big.part = "proc @(n :< L, c :> I) iff case n of 1 => c = 10; 100000000000000000000 => c = 20; else c = 30 end\n";
  big.query = "@(1, c1) & @(100000000000000000000, c2) & @(7, c3)";
  big.want = {{"c1 = 10", "c2 = 20", "c3 = 30"}};
  all.push_back(big);
  Cell str = sparse;
  str.name = "case_S";
  str.part = "proc @(n :< S, c :> I) iff case n of 'a' => c = 10; 'bc' => c = 20; else c = 30 end\n";
  str.query = "@('a', c1) & @('bc', c2) & @('b', c3)";
  str.want = {{"c1 = 10", "c2 = 20", "c3 = 30"}};
  all.push_back(str);
  Cell en = sparse;
  en.name = "case_enumeration";
  en.alone = true;
  en.head = "Col = Red | Green | Blue\n";
  en.part = "proc @(n :< Col, c :> I) iff case n of Red => c = 10; Green => c = 20; Blue => c = 30 end\n";
  en.query = "@(Red, c1) & @(Green, c2) & @(Blue, c3)";
  en.want = {{"c1 = 10", "c2 = 20", "c3 = 30"}};
  all.push_back(en);
  // A disjunction of calls in a query, each assigning the same query variable.
  Cell calls = sparse;
  calls.name = "or_of_calls_query";
  calls.part = "proc @(n :< I, c :> I) iff c = n\n";
  calls.query = "all c (@(7, c) | @(1, c) | @(2, c))";
  calls.want = {{"c = 7"}, {"c = 1"}, {"c = 2"}};
  all.push_back(calls);
  // A case over a local set from a constant (or an expression) in the same body.
  auto local = [&](const char* name, const std::string& part, const std::string& query, std::vector<Row> want) {
    Cell c;
    c.name = name;
    c.group = "control";
    c.part = part;
    c.query = query;
    c.want = want;
    all.push_back(c);
  };
  const std::string arms = "(case n of 1 => c = 10; 2 => c = 20; else c = 30 end)";
  local("case_constant_local_proc", "proc @(c :> I) iff n = 2 & " + arms + "\n", "all c @(c)", {{"c = 20"}});
  local("case_constant_local_subr", "subr @(c :> I) iff n = 2 & " + arms + "\n", "@(c)", {{"c = 20"}});
  local("case_constant_local_else_reads", "proc @(c :> I) iff n = 3 & (case n of 1 => c = 10; else c = n + 100 end)\n",
        "all c @(c)", {{"c = 103"}});
  local("case_expression_local_pred", "pred @(k :< [0..2], c :> I) iff n = k + 1 & " + arms + "\n", "all k, c k :< [0..2] & @(k, c)",
        {{"k = 0", "c = 10"}, {"k = 1", "c = 20"}, {"k = 2", "c = 30"}});
  local("case_expression_local_proc", "proc @(k :< [0..2], c :> I) iff n = k + 1 & " + arms + "\n", "all k, c k :< [0..2] & @(k, c)",
        {{"k = 0", "c = 10"}, {"k = 1", "c = 20"}, {"k = 2", "c = 30"}});
  // Forms nested in one another: case and a pred's disjunction inside if, if inside case, a
  // disjunction of a call and a relation as a condition, case inside all inside case.
  {
    std::vector<Row> a, b, c;
    for (int n = 0; n <= 3; n++) {
      if (n < 2) a.push_back({table::line("n", num(n)), table::line("c", num(n == 0 ? 1 : 2))});
      else a.push_back({table::line("n", num(n)), table::line("c", "3")}), a.push_back({table::line("n", num(n)), table::line("c", "4")});
      b.push_back({table::line("n", num(n)), table::line("c", num(n == 0 ? 1 : n == 1 ? 2 : n == 2 ? 3 : 4))});
      c.push_back({table::line("n", num(n)), table::line("c", num(n > 1 || n == 0 ? 1 : 0))});
    }
    std::string q = "all n, c n :< [0..3] & @(n, c)";
    local("nested_case_and_or_in_if_pred",
          "pred @(n :< [0..3], c :> I) iff (if n < 2 then (case n of 0 => c = 1; else c = 2 end) else (c = 3 | c = 4) end)\n", q, a);
    local("nested_if_in_case_proc",
          "proc @(n :< [0..3], c :> I) iff case n of 0 => (if n = 0 then c = 1 else c = 9 end); 1 => c = 2; else (if n = 2 then c = 3 else c = 4 end) end\n",
          q, b);
    local("nested_or_of_call_as_condition",
          "proc @Tk(x :< I) iff x > 1\nproc @(n :< [0..3], c :> I) iff if (@Tk(n) | n = 0) then c = 1 else c = 0 end\n", q, c);
    // (the collection's order: 0, 2, 10)
    local("nested_case_in_all_in_case",
          "proc @(n :< [0..1], l :> list I) iff case n of 0 => l = Nil; else all x in l i :< [0..2] & (case i of 1 => x = 10; else x = i end) end end\n",
          "all n, l n :< [0..1] & @(n, l)", {{"n = 0", "l = Nil"}, {"n = 1", "l = 0,2,10,Nil"}});
  }
  // Refusals of case.
  auto refused = [&](const char* name, const std::string& module, int error, const std::string& text) {
    Cell c;
    c.name = name;
    c.part = module;
    c.query = "all c @(1, c)";
    c.error = error;
    c.text = text;
    all.push_back(c);
  };
  refused("case_incomplete", "proc @(n :< [1..3], c :> I) iff case n of 1 => c = 1; 2 => c = 2 end\n", 447,
          "Not all case values are specified");
  refused("case_out_of_range", "proc @(n :< [1..3], c :> I) iff case n of 1 => c = 1; 5 => c = 2; else c = 3 end\n", 436,
          "Case out of range");
  refused("case_twice", "proc @(n :< [1..3], c :> I) iff case n of 1 => c = 1; 1 => c = 2; else c = 3 end\n", 446,
          "Case already defined");
  refused("case_sparse_twice", "proc @(n :< [0..1000], c :> I) iff case n of 1 => c = 1; 1 => c = 2; else c = 3 end\n", 465,
          "case alternative already exists");
  refused("case_S_no_else", "proc @(n :< I, c :> I) iff F2('a', c) & c = n\nproc F2(s :< S, c :> I) iff case s of 'a' => c = 1 end\n",
          447, "\"else\" missing");
  refused("case_R", "proc @(n :< I, c :> I) iff x = 1.5 & (case x of 1 => c = 1; else c = 2 end) & c = n\n", 412,
          "Unsupported variable type for \"case\"");
  refused("case_L32", "proc @(n :< L32, c :> I) iff case n of 1 => c = 1; else c = 2 end\n", 412,
          "Unsupported variable type for \"case\"");
  refused("case_logical_L32", "pred @(n :< I, c :> I) iff x :: L32[0..3] & (case x of 1 => c = 1; else c = 2 end) & c = n\n", 412,
          "Unsupported variable type for \"case\"");
  // A collector's body is translated as a pred's: a collector directly inside it is refused (one
  // inside a routine called from the body is not, see Calls).
  refused("collector_in_collector", "proc @(n :< I, c :> list (list I)) iff all m in c i :< [0..2] & all y in m y :< [0..3] & y <= i end end\n",
          442, "\"min\", \"max\", \"all\", \"one\" constructs cannot be used in \"pred\"");
  refused("one_in_collector", "proc @(n :< I, c :> list I) iff all m in c i :< [0..2] & one k k :< [0..3] & k > i end & m = k end\n",
          442, "\"min\", \"max\", \"all\", \"one\" constructs cannot be used in \"pred\"");
  refused("collector_in_pred", "pred @(n :< I, c :> I) iff all x in l x :< [0..1] end & c = n\n", 442,
          "\"min\", \"max\", \"all\", \"one\" constructs cannot be used in \"pred\"");
  return table::finish(all, {});
}

class Control : public ::testing::TestWithParam<Cell> {};
TEST_P(Control, Cell) { table::check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Table, Control, ::testing::ValuesIn(cells()), table::nameOf);

}  // namespace
