// Control forms (if, elsif, case, disjunction, negation) at every place of a program (a routine
// body, the start, middle and end of a query, the bodies of all, one, min and max), with the
// variable they give a value first assigned in their different arms, of several types; each run
// in-process and standalone.  The answers are worked out here from the arm each selector takes.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "forms.h"

namespace {

// What a case expects: the solutions (each its "name = value" lines; a query without solution
// banners has one), in any order when anyOrder is set; or the build message that refuses it; or
// that the query fails.
struct Case {
  std::string name, module, query;
  std::vector<std::vector<std::string>> want;
  std::string refused;
  bool fails = false;
  bool anyOrder = false;
};

std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

std::string replaced(std::string text, const std::string& what, const std::string& by) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += by.size())
    text.replace(at, what.size(), by);
  return text;
}

// The type of the variable the arms assign: three values as written, as printed on their own and
// as printed inside a tuple.
struct Kind {
  const char* type;
  const char* text[3];
  const char* shown[3];
  const char* inner[3];
};
const Kind kKinds[] = {
    {"I", {"10", "20", "30"}, {"10", "20", "30"}, {"10", "20", "30"}},
    {"R", {"1.5", "2.5", "3.5"}, {"1.5", "2.5", "3.5"}, {"1.5", "2.5", "3.5"}},
    {"S", {"'a'", "'b'", "'c'"}, {"a", "b", "c"}, {"'a'", "'b'", "'c'"}},
    {"L",
     {"100000000000000000001", "100000000000000000002", "100000000000000000003"},
     {"100000000000000000001", "100000000000000000002", "100000000000000000003"},
     {"100000000000000000001", "100000000000000000002", "100000000000000000003"}},
    {"LI", {"(1, Nil)", "(2, 3, Nil)", "Nil"}, {"1,Nil", "2,3,Nil", "Nil"}, {"(1,Nil)", "(2,3,Nil)", "Nil"}},
    {"Pt", {"(1, 2)", "(3, 4)", "(5, 6)"}, {"1,2", "3,4", "5,6"}, {"(1,2)", "(3,4)", "(5,6)"}},
};
const char kTypes[] = "Pt = (x : I, y : I)\nLI = list I\nN3 = [1..3]\n";

// A form over the selector $n (1 to 3) whose arms give $c the values $A, $B, $C; arm(n) is the
// arm the selector n takes (0 for $A).
struct Form {
  const char* name;
  const char* text;
  int (*arm)(int n);
};
const Form kForms[] = {
    {"If", "if $n = 1 then $c = $A else $c = $B end", [](int n) { return n == 1 ? 0 : 1; }},
    {"Elsif", "if $n = 1 then $c = $A elsif $n = 2 then $c = $B else $c = $C end", [](int n) { return n - 1; }},
    {"Case", "case $n of 1 => $c = $A; 2 => $c = $B; else $c = $C end", [](int n) { return n - 1; }},
    {"CaseDense", "case $n : N3 of 1 => $c = $A; 2 => $c = $B; 3 => $c = $C end", [](int n) { return n - 1; }},
    {"CaseLabels", "case $n of 1 | 2 => $c = $A; else $c = $B end", [](int n) { return n <= 2 ? 0 : 1; }},
    {"NegatedCondition", "if ~($n = 1) then $c = $A else $c = $B end", [](int n) { return n == 1 ? 1 : 0; }},
    {"OrCondition", "if $n = 2 | $n = 3 then $c = $B else $c = $A end", [](int n) { return n == 1 ? 0 : 1; }},
    {"CaseInIf", "if $n = 1 then $c = $A else (case $n of 2 => $c = $B; else $c = $C end) end",
     [](int n) { return n - 1; }},
    {"IfInCase", "case $n of 1 => $c = $A; else (if $n = 2 then $c = $B else $c = $C end) end",
     [](int n) { return n - 1; }},
};

std::string formText(const Form& f, const Kind& k, const std::string& n, const std::string& c) {
  std::string t = replaced(replaced(f.text, "$n", n), "$c", c);
  return replaced(replaced(replaced(t, "$A", k.text[0]), "$B", k.text[1]), "$C", k.text[2]);
}

// A query variable of a structured type is declared: its first value gives no type of its own.
std::string declared(const Kind& k, const std::string& c) {
  std::string t = k.type;
  return t == "LI" || t == "Pt" ? c + " :> " + t + " & " : "";
}

std::string line(const std::string& name, const std::string& value) { return name + " = " + value; }

std::string cell(const std::string& s) {
  std::string r;
  for (char ch : s) r += std::isalnum((unsigned char)ch) ? ch : '_';
  return r;
}

// Every place for one form and type.
void places(std::vector<Case>& out, const Form& f, const Kind& k) {
  std::string tag = std::string(f.name) + "_" + k.type + "_";
  auto shown = [&](int n) { return std::string(k.shown[f.arm(n)]); };
  std::string body = formText(f, k, "n", "c");
  // A routine body, called for the three selectors.
  for (const char* kind : {"proc", "subr", "pred"}) {
    Case c;
    c.name = tag + kind;
    c.module = std::string(kTypes) + kind + " Rr(n :< I, c :> " + k.type + ") iff " + body + "\n";
    c.query = std::string(std::strcmp(kind, "pred") == 0 ? "all a, b, d " : "") + "Rr(1, a) & Rr(2, b) & Rr(3, d)";
    c.want = {{line("a", shown(1)), line("b", shown(2)), line("d", shown(3))}};
    out.push_back(c);
  }
  // The middle of a query: the three selectors one after the other.
  {
    Case c;
    c.name = tag + "QueryMiddle";
    c.module = kTypes;
    std::vector<std::string> row;
    for (int n = 1; n <= 3; n++) {
      std::string s = std::to_string(n), v = "c" + s;
      c.query += "n" + s + " = " + s + " & " + declared(k, v) + "(" + formText(f, k, "n" + s, v) + ") & ";
      row.push_back(line("n" + s, s));
      row.push_back(line(v, shown(n)));
    }
    c.query += "d = 1";
    row.push_back("d = 1");
    c.want = {row};
    out.push_back(c);
  }
  // The start and the end of a query, for each selector.
  for (int n = 1; n <= 3; n++) {
    std::string s = std::to_string(n);
    Case start;
    start.name = tag + "QueryStart" + s;
    start.module = std::string(kTypes) + "K :< I = " + s + "\n";
    start.query = declared(k, "c") + "(" + formText(f, k, "K", "c") + ") & d = 1";
    start.want = {{line("c", shown(n)), "d = 1"}};
    out.push_back(start);
    Case end;
    end.name = tag + "QueryEnd" + s;
    end.module = kTypes;
    end.query = "n = " + s + " & " + declared(k, "c") + "(" + body + ")";
    end.want = {{line("n", s), line("c", shown(n))}};
    out.push_back(end);
  }
  // The end of a query of all solutions.
  {
    Case c;
    c.name = tag + "QueryAll";
    c.module = kTypes;
    c.query = "all n, c n :< N3 & " + declared(k, "c") + "(" + body + ")";
    for (int n = 1; n <= 3; n++) c.want.push_back({line("n", std::to_string(n)), line("c", shown(n))});
    out.push_back(c);
  }
  // The body of all: the list of (n, c), in the order of n.
  {
    Case c;
    c.name = tag + "All";
    c.module = std::string(kTypes) + "proc Rr(l :> list (I, " + k.type + ")) iff all n, c in l n :< N3 & (" + body +
               ") end\n";
    c.query = "Rr(l)";
    std::string l;
    for (int n = 1; n <= 3; n++) l += "(" + std::to_string(n) + "," + k.inner[f.arm(n)] + "),";
    c.want = {{line("l", l + "Nil")}};
    out.push_back(c);
  }
  // The body of one: the first n from k on.
  {
    Case c;
    c.name = tag + "One";
    c.module = std::string(kTypes) + "proc Rr(k :< I, m :> I, d :> " + k.type + ") iff one n, c n :< N3 & n >= k & (" +
               body + ") end & m = n & d = c\n";
    c.query = "Rr(1, m1, d1) & Rr(2, m2, d2) & Rr(3, m3, d3)";
    c.want = {{}};
    for (int n = 1; n <= 3; n++) {
      std::string s = std::to_string(n);
      c.want[0].push_back(line("m" + s, s));
      c.want[0].push_back(line("d" + s, shown(n)));
    }
    out.push_back(c);
  }
  // The bodies of min and max, over the n from k on.
  if (std::string(k.type) == "I")
    for (const char* which : {"min", "max"}) {
      Case c;
      c.name = tag + (which[1] == 'i' ? "Min" : "Max");
      c.module = std::string(kTypes) + "proc Rr(k :< I, d :> I) iff " + which + " c n :< N3 & n >= k & (" + body +
                 ") end & d = c\n";
      c.query = "Rr(1, d1) & Rr(2, d2) & Rr(3, d3)";
      c.want = {{}};
      for (int from = 1; from <= 3; from++) {
        std::vector<int> values;
        for (int n = from; n <= 3; n++) values.push_back(std::stoi(k.text[f.arm(n)]));
        int best = which[1] == 'i' ? *std::min_element(values.begin(), values.end())
                                   : *std::max_element(values.begin(), values.end());
        c.want[0].push_back(line("d" + std::to_string(from), std::to_string(best)));
      }
      out.push_back(c);
    }
}

// Every form over I; the forms of two and three arms over the other types.
std::vector<Case> matrix() {
  std::vector<Case> out;
  for (const Form& f : kForms)
    for (const Kind& k : kKinds)
      if (std::string(k.type) == "I" || std::string(f.name) == "Elsif" || std::string(f.name) == "Case")
        places(out, f, k);
  return out;
}

// The selector taken from a variable given its value before the case (in a proc, a subr, a pred
// and a query, the arm reading the subject), the subject's kinds of sparse tables, the forms of
// the issue's reports, and the choice points of a disjunction in a pred and in collector bodies.
std::vector<Case> named() {
  const std::string t = kTypes;
  std::vector<Case> v = {
      {"CaseOverALocalInAProc", t + "proc D(c :> I) iff n = 2 & (case n of 1 => c = 10; 2 => c = 20; else c = 30 end)\n",
       "D(c)", {{"c = 20"}}},
      {"CaseOverALocalInASubr", t + "subr D(c :> I) iff n = 2 & (case n of 1 => c = 10; 2 => c = 20; else c = 30 end)\n",
       "D(c)", {{"c = 20"}}},
      {"CaseOverALocalInAPred",
       t + "pred D(k :< I, c :> I) iff n = k + 1 & (case n of 1 => c = 10; 2 => c = 20; else c = 30 end)\n",
       "all c D(1, c)", {{"c = 20"}}},
      {"CaseElseReadsTheSubject", t + "proc D(c :> I) iff n = 5 & (case n of 1 => c = 10; else c = n end)\n", "D(c)",
       {{"c = 5"}}},
      {"CaseOverALocalString",
       t + "proc D(c :> I) iff s = 'ab' & (case s of 'x' => c = 1; 'ab' => c = 3; else c = 2 end)\n", "D(c)", {{"c = 3"}}},
      {"CaseOverALocalL", t + "proc D(c :> I) iff s = 5 : L & (case s of 4 => c = 1; 5 => c = 3; else c = 2 end)\n",
       "D(c)", {{"c = 3"}}},
      {"CaseOverALocalKeepsWhatCameBefore",
       t + "subr D(x :< I, c :> I) iff y = x * 2 & (case x of 1 => c = y; else c = 0 end) & c < 100\n", "D(1, c)",
       {{"c = 2"}}},
      {"CaseOverAQueryVariable", t, "x = 2 & (case x of 1 => a = 1; 2 => a = 2; else a = 3 end) & b = a",
       {{"x = 2", "a = 2", "b = 2"}}},
      {"IfAtTheQueryEnd", t, "x = 0 & (if x = 1 then a = 1 else a = 2 end)", {{"x = 0", "a = 2"}}},
      {"OneArmOfAnIfAtTheQueryEndIsRefused", t, "n = 2 & (if n = 1 then c = 2 end)", {},
       "error 01A7: variable \"c\" has not been initialized"},
      {"AllOverAnIf",
       t + "proc Rr(l :> list (I, I)) iff all n, c in l n :< [0..5] & (if n = 1 then c = 10 else c = 20 end) end\n",
       "Rr(l)", {{"l = (0,20),(1,10),(2,20),(3,20),(4,20),(5,20),Nil"}}},
      {"AllOverADisjunction",
       t + "proc Rr(l :> list (I, I)) iff all n, c in l n :< [0..3] & (n = 1 & c = 10 | c = 20) end\n", "Rr(l)",
       {{"l = (0,20),(1,10),(1,20),(2,20),(3,20),Nil"}}},
      {"AllOverThreeAlternatives",
       t + "proc Rr(l :> list (I, S)) iff all n, c in l n :< [1..2] & (n = 1 & c = 'a' | n = 2 & c = 'b' | c = 'c') end\n",
       "Rr(l)", {{"l = (1,'a'),(1,'c'),(2,'b'),(2,'c'),Nil"}}},
      {"OneOverAnIf",
       t + "proc Rr(m :> I, d :> I) iff one n, c n :< [3..5] & (if n = 1 then c = 10 else c = 20 end) end & m = n & d = c\n",
       "Rr(m, d)", {{"m = 3", "d = 20"}}},
      {"OneOverADisjunction",
       t + "proc Rr(m :> I, d :> I) iff one n, c n :< [3..5] & (n = 1 & c = 10 | c = 20) end & m = n & d = c\n",
       "Rr(m, d)", {{"m = 3", "d = 20"}}},
      {"MinOverADisjunction", t + "proc Rr(d :> I) iff min c n :< N3 & (n = 1 & c = 10 | c = 5 + n) end & d = c\n",
       "Rr(d)", {{"d = 6"}}},
      {"QueryAllOverADisjunction", t, "all n, c n :< N3 & (n = 1 & c = 10 | c = 20)",
       {{"n = 1", "c = 10"}, {"n = 1", "c = 20"}, {"n = 2", "c = 20"}, {"n = 3", "c = 20"}}},
      {"PredDisjunction", t + "pred Rr(n :< I, c :> I) iff n = 1 & c = 10 | n = 2 & c = 20 | c = 30\n",
       "all n, c n :< N3 & Rr(n, c)",
       {{"n = 1", "c = 10"}, {"n = 1", "c = 30"}, {"n = 2", "c = 20"}, {"n = 2", "c = 30"}, {"n = 3", "c = 30"}}},
      {"PredDisjunctionOfTuples", t + "pred Rr(n :< I, c :> Pt) iff n = 1 & c = (1, 2) | c = (3, 4)\n", "all c Rr(1, c)",
       {{"c = 1,2"}, {"c = 3,4"}}},
      {"PredDisjunctionOfALocal", t + "pred Rr(n :< I, c :> I) iff (n = 1 & t = 10 | t = 30) & c = t + 1\n",
       "all c Rr(1, c)", {{"c = 11"}, {"c = 31"}}},
      {"UnionSetInArmsThenSelected",
       t + "Sh = Dot | Sq(I) | Bx(I, I)\nproc Rr(n :< I, c :> I) iff (if n = 1 then u = Sq(5) else u = Bx(2, 3) end) & "
           "(case u of Dot => c = 0; Sq(a) => c = a; Bx(a, b) => c = a * b end)\n",
       "Rr(1, a) & Rr(2, b)", {{"a = 5", "b = 6"}}},
      {"ListCaseInAQuery", t, "a s = (4, 5, Nil) : LI & (case s of Nil => a = 0; h, t => a = h end)", {{"a = 4"}}},
      {"NegationFails", t + "proc Rr(n :< I, c :> I) iff ~(t = n + 1 & t = 3) & c = n\n", "Rr(2, c)", {}, "", true},
      {"NegationHolds", t + "proc Rr(n :< I, c :> I) iff ~(t = n + 1 & t = 3) & c = n\n", "Rr(1, c)", {{"c = 1"}}},
      {"NegationInAll", t + "proc Rr(l :> list I) iff all n in l n :< [1..4] & ~(t = n * 2 & t = 4) end\n", "Rr(l)",
       {{"l = 1,3,4,Nil"}}},
      // A disjunction of deterministic code runs as a condition: what it assigns is its own.
      {"ProcDisjunctionAssigningAnOutputIsRefused", t + "proc Rr(n :< I, c :> I) iff n = 1 & c = 10 | c = 20\n",
       "Rr(2, c)", {}, "error 01A9: assignment to a non-local variable."},
      {"QueryDisjunctionAssigningItsVariableIsRefused", t, "n = 2 & (n = 1 & c = 10 | c = 20)", {},
       "error 01A9: assignment to a non-local variable."},
  };
  return v;
}

// A case over a logical subject labels it: each of its values runs its arm, with a choice point.
std::vector<Case> logicalSubjects() {
  const std::string t = std::string(kTypes) + "Colour = Red | Green | Blue\nLR = L[1..3]\n";
  std::vector<Case> v = {
      {"Parameter", t + "pred Cs(x :: N3, c :> I) iff case x of 1 => c = 10; 2 => c = 20; else c = 30 end\n",
       "all x, c Cs(x, c)", {{"x = 1", "c = 10"}, {"x = 2", "c = 20"}, {"x = 3", "c = 30"}}},
      {"Enumeration", t + "pred Cs(x :: Colour, c :> I) iff case x of Red => c = 1; Green => c = 2; Blue => c = 3 end\n",
       "all x, c Cs(x, c)", {{"x = Red", "c = 1"}, {"x = Green", "c = 2"}, {"x = Blue", "c = 3"}}},
      {"LRange", t + "pred Cs(x :: LR, c :> I) iff case x of 1 => c = 10; else c = 30 end\n", "all x, c Cs(x, c)",
       {{"x = 1", "c = 10"}, {"x = 2", "c = 30"}, {"x = 3", "c = 30"}}, "", false, true},
      {"Local", t + "pred Cs(c :> I) iff y :: N3 & y <> 2 & (case y of 1 => c = 10; else c = y end)\n", "all c Cs(c)",
       {{"c = 10"}, {"c = 3"}}},
      {"Sum", t + "pred Cs(x :: N3, c :> I) iff case x + 1 of 2 => c = 10; else c = 30 end\n", "all x, c Cs(x, c)",
       {{"x = 1", "c = 10"}, {"x = 2", "c = 30"}, {"x = 3", "c = 30"}}},
      {"ImplicitLocal", t + "pred Cs(k :: N3, c :> I) iff n = k + 1 & (case n of 2 => c = 10; else c = 30 end)\n",
       "all k, c Cs(k, c)", {{"k = 1", "c = 10"}, {"k = 2", "c = 30"}, {"k = 3", "c = 30"}}},
      {"String", t + "pred Cs(s :: S, c :> I) iff (s = 'a' | s = 'b') & (case s of 'a' => c = 1; else c = 2 end)\n",
       "all s, c Cs(s, c)", {{"s = a", "c = 1"}, {"s = b", "c = 2"}}},
      {"Nested",
       t + "pred Cs(x :: N3, y :: N3, c :> I) iff case x of 1 => (case y of 1 => c = 11; else c = 10 + y end); else c = "
           "x end\n",
       "all x, y, c x = 1 & Cs(x, y, c)", {{"x = 1", "y = 1", "c = 11"}, {"x = 1", "y = 2", "c = 12"}, {"x = 1", "y = 3", "c = 13"}}},
      {"InAll", t + "proc Cs(l :> list (I, I)) iff all x, c in l x :: N3 & (case x of 1 => c = 10; else c = 20 end) end\n",
       "Cs(l)", {{"l = (1,10),(2,20),(3,20),Nil"}}},
      {"InAQuery", t, "all x, c x :: N3 & (case x of 1 => c = 10; else c = 20 end)",
       {{"x = 1", "c = 10"}, {"x = 2", "c = 20"}, {"x = 3", "c = 20"}}},
      // Inside a condition the labelling would leave choice points behind.
      {"InAConditionIsRefused",
       t + "pred Cs(x :: N3, c :> I) iff if (case x of 1 => true; else false end) then c = 1 else c = 2 end\n",
       "all x, c Cs(x, c)", {}, "error 01CA: logical variables not allowed within \"if\" statement"},
  };
  return v;
}

void expectCase(const Case& c) {
  zqtest::TempFolder dir("forms_control");
  for (bool standalone : {false, true}) {
    SCOPED_TRACE(standalone ? "standalone" : "in-process");
    forms::Run r = forms::run(dir, c.module, c.query, standalone);
    if (!c.refused.empty()) {
      EXPECT_TRUE(r.said(c.refused)) << forms::show(r);
      continue;
    }
    EXPECT_EQ(r.err.find(" error "), std::string::npos) << forms::show(r);
    if (c.fails) {
      EXPECT_TRUE(r.has("Failure")) << forms::show(r);
      EXPECT_TRUE(r.values().empty()) << forms::show(r);
      continue;
    }
    std::vector<std::vector<std::string>> got = r.rows();
    if (got.empty() && !r.values().empty()) got = {r.values()};
    std::vector<std::vector<std::string>> want = c.want;
    for (auto* s : {&got, &want}) {
      for (auto& row : *s) std::sort(row.begin(), row.end());
      if (c.anyOrder) std::sort(s->begin(), s->end());
    }
    EXPECT_EQ(got, want) << forms::show(r);
  }
}

class ControlForms : public ::testing::TestWithParam<Case> {};
TEST_P(ControlForms, GiveTheValueOfTheArmTaken) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Places, ControlForms, ::testing::ValuesIn(matrix()),
                         [](const ::testing::TestParamInfo<Case>& i) { return cell(i.param.name); });

class ControlCases : public ::testing::TestWithParam<Case> {};
TEST_P(ControlCases, RunAsWritten) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Named, ControlCases, ::testing::ValuesIn(named()),
                         [](const ::testing::TestParamInfo<Case>& i) { return cell(i.param.name); });

class LogicalCaseSubject : public ::testing::TestWithParam<Case> {};
TEST_P(LogicalCaseSubject, IsLabelled) { expectCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Subjects, LogicalCaseSubject, ::testing::ValuesIn(logicalSubjects()),
                         [](const ::testing::TestParamInfo<Case>& i) { return cell(i.param.name); });

}  // namespace
