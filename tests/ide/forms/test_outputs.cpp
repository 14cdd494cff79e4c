// Unbound outputs of a pred that meet logical variables, i/o values and records: an output on the
// other side of `=` from a logical variable (the variable itself, a field of a structure, a list's
// head, a union's payload, a structure argument of a `::` parameter) or from an i/o value takes
// its value; membership in files, lists and arrays gives `:>` outputs the records' fields without
// enumerating the outputs' types first; one term that is a structure stands for a whole record in
// membership.  Every case runs in-process and standalone (-x).
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

const bool kStandalone[] = {false, true};

const char* modeName(bool standalone) { return standalone ? "-x" : "in-process"; }

Rows sorted(Rows r) {
  std::sort(r.begin(), r.end());
  return r;
}

// A run that compiled without errors and printed these solutions (in any order).
void expectRows(const forms::Run& r, const Rows& want) {
  EXPECT_FALSE(r.said(": error ")) << forms::show(r);
  EXPECT_EQ(r.solutions(), (int)want.size()) << forms::show(r);
  EXPECT_EQ(sorted(r.rows()), sorted(want)) << forms::show(r);
}

// ---- an output = a logical variable (or an i/o value), in every type family ----------------------

struct Family {
  const char* name;
  const char* declarations;  // the types the family needs
  const char* type;
  const char* value;    // a value of the type as the source writes it
  const char* printed;  // the value as the query prints it
};

const Family kFamilies[] = {
    {"I", "", "I", "3", "3"},
    {"L32", "", "L32", "3", "3"},
    {"L", "", "L", "12345678901234567890", "12345678901234567890"},
    {"R", "", "R", "2.5", "2.5"},
    {"S", "", "S", "'ab'", "ab"},
    {"Enumeration", "Colour = Red | Green | Blue\n", "Colour", "Green", "Green"},
    {"Range", "Small = [1..9]\n", "Small", "7", "7"},
    {"List", "LI = list [0..9]\n", "LI", "(3, 4, Nil)", "3,4,Nil"},
    {"Tuple", "Pt = (a : I, b : I)\n", "Pt", "(3, 4)", "3,4"},
    {"Union", "Un = Sq(v : I) | Ci(w : I)\n", "Un", "Sq(3)", "Sq(3)"},
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// The forms in which the output k meets the value V of type T held by something else.
struct Meeting {
  const char* name;
  const char* body;  // $T the type, $V the value
};

const Meeting kMeetings[] = {
    {"logical variable", "x :: $T & x = $V & x = k"},
    {"logical variable, the output on the left", "x :: $T & x = $V & k = x"},
    {"field of a logical structure", "p :: W & p = ($V, 2) & p = (k, 2)"},
    {"head of a logical list", "l :: LW & l = $V, Nil & l = k, Nil"},
    {"head of a logical list by .h", "l :: LW & l = $V, Nil & l.h = k"},
    {"payload of a logical union", "u :: UW & u = Wr($V) & u = Wr(k)"},
    {"structure argument of a :: parameter", "Pq((k, 2))"},
    {"i/o value", "z :. $T & z := $V & z = k"},
};

std::string substitute(std::string text, const Family& f) {
  for (size_t at; (at = text.find("$T")) != std::string::npos;) text.replace(at, 2, f.type);
  for (size_t at; (at = text.find("$V")) != std::string::npos;) text.replace(at, 2, f.value);
  return text;
}

class OutputMeetsLogical : public ::testing::TestWithParam<Family> {};

TEST_P(OutputMeetsLogical, TakesItsValue) {
  const Family& f = GetParam();
  zqtest::TempFolder dir("outputs");
  for (const Meeting& m : kMeetings) {
    std::string module = std::string(f.declarations) +
                         substitute("W = (f : $T, g : I)\n"
                                    "LW = list $T\n"
                                    "UW = Wr(p : $T) | No\n"
                                    "pred Pq(p :: W) iff p = ($V, 2)\n"
                                    "pred Pk(k :> $T) iff " +
                                        std::string(m.body) + "\n",
                                    f);
    for (bool standalone : kStandalone) {
      SCOPED_TRACE(std::string(m.name) + ", " + modeName(standalone) + "\n" + module);
      expectRows(forms::run(dir, module, "all k Pk(k)\n", standalone), {{std::string("k = ") + f.printed}});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, OutputMeetsLogical, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// ---- an output = a logical variable of a small domain: the variable's values in turn ------------

struct Labelled {
  const char* name;
  std::string module;
  const char* query;
  // The rows of one value v of the domain 0..9, or none when v is no solution.
  std::function<std::vector<std::string>(int)> row;
};

std::vector<std::string> none() { return {}; }

std::vector<Labelled> labelledCases() {
  auto xk = [](bool (*keep)(int)) {
    return [keep](int v) {
      return v >= 1 && v <= 5 && keep(v) ? std::vector<std::string>{"x = " + std::to_string(v), "k = " + std::to_string(v)}
                                         : none();
    };
  };
  auto k = [](bool (*keep)(int)) {
    return [keep](int v) { return keep(v) ? std::vector<std::string>{"k = " + std::to_string(v)} : none(); };
  };
  return {
      {"fixed", "pred S1(x :: [1..5], k :> I) iff x = 3 & x = k\n", "all x, k S1(x, k)\n", xk([](int v) { return v == 3; })},
      {"above", "pred S1(x :: [1..5], k :> I) iff x > 2 & x = k\n", "all x, k S1(x, k)\n", xk([](int v) { return v > 2; })},
      {"all but one", "pred S1(x :: [1..5], k :> I) iff x <> 3 & k = x\n", "all x, k S1(x, k)\n",
       xk([](int v) { return v != 3; })},
      // The output's range is narrower than the variable's: it takes only its own values.
      {"narrower output", "pred S1(x :: [1..5], k :> [2..3]) iff x = k\n", "all x, k S1(x, k)\n",
       xk([](int v) { return v >= 2 && v <= 3; })},
      {"narrower output of a field", "Pr = (a : [0..9], b : I)\npred S2(k :> [1..4]) iff p :: Pr & p.a > 2 & p = (k, _)\n",
       "all k S2(k)\n", k([](int v) { return v > 2 && v <= 4; })},
      {"field", "Pr = (a : [0..4], b : I)\npred S2(k :> [0..9]) iff p :: Pr & p.a > 1 & p = (k, _)\n", "all k S2(k)\n",
       k([](int v) { return v > 1 && v <= 4; })},
      {"list head", "pred S3(k :> [0..9]) iff l :: list [0..4] & l = _, Nil & l.h > 1 & l = k, Nil\n", "all k S3(k)\n",
       k([](int v) { return v > 1 && v <= 4; })},
      {"union payload", "Un = Sq(v : [0..4]) | No\npred S4(k :> [0..9]) iff u :: Un & u = Sq(_) & u.v > 1 & u = Sq(k)\n",
       "all k S4(k)\n", k([](int v) { return v > 1 && v <= 4; })},
      // Stored after the call, so the callee's constraints decide.
      {"structure argument", "Pr = (a : [0..4], b : I)\npred Pq(p :: Pr) iff p.a <> 2\npred S5(k :> [0..9]) iff Pq((k, 5))\n",
       "all k S5(k)\n", k([](int v) { return v != 2 && v <= 4; })},
      {"structure argument of I fields", "Pr = (a : I, b : I)\npred Pq(p :: Pr) iff p.a = p.b\npred S5(k :> I) iff Pq((k, 5))\n",
       "all k S5(k)\n", k([](int v) { return v == 5; })},
  };
}

TEST(OutputMeetsLogicalOfSmallDomain, TakesEachValueOfTheVariable) {
  zqtest::TempFolder dir("outputs");
  for (const Labelled& c : labelledCases()) {
    Rows want;
    for (int v = 0; v <= 9; v++)
      if (!c.row(v).empty()) want.push_back(c.row(v));
    for (bool standalone : kStandalone) {
      SCOPED_TRACE(std::string(c.name) + ", " + modeName(standalone) + "\n" + c.module);
      expectRows(forms::run(dir, c.module, c.query, standalone), want);
    }
  }
}

// ---- membership in files: the fields go to :> outputs -------------------------------------------

const std::vector<std::pair<int, int>> kPairs = {{1, 3}, {2, 2}, {3, 1}};
const std::vector<std::string> kLines = {"ab", "cd"};

// The declarations of the file relations and of the routines that fill them.
std::string fileDeclarations() {
  std::string two;
  for (auto& p : kPairs)
    two += std::string(two.empty() ? "" : " | ") + "x = " + std::to_string(p.first) + " & y = " + std::to_string(p.second);
  return "Colour = Red | Green | Blue\n"
         "Small = [1..9]\n"
         "Pt = (a : I, b : I)\n"
         "Un = Sq(v : I) | Ci(w : S)\n"
         "Pair = (a : I, b : I)\n"
         "Pairs = file Pair\n"
         "F :< Pairs = 'pairs.db' : Pairs\n"
         "Rec = (i : I, l : L, r : R, s : S, c : Colour, n : Small, t : Pt, q : list I, u : Un)\n"
         "Recs = file Rec\n"
         "G :< Recs = 'recs.db' : Recs\n"
         "Txt :< Ascii = 'lines.txt' : Ascii\n"
         "Pr = (a : [1..3], b : [1..3])\n"
         "pred Two(x :> I, y :> I) iff " +
         two +
         "\n"
         "pred Gen(i :> I, l :> L, r :> R, s :> S, c :> Colour, n :> Small, t :> Pt, q :> list I, u :> Un) iff "
         "i = 1 & l = 12345678901234567890 & r = 2.5 & s = 'ab' & c = Green & n = 7 & t = (3, 4) & q = 5, 6, Nil & "
         "u = Sq(8) | "
         "i = -4 & l = 6 & r = -0.25 & s = 'xyz' & c = Blue & n = 1 & t = (0, -1) & q = Nil & u = Ci('w')\n"
         "pred GenWhole(p :> Rec) iff Gen(i, l, r, s, c, n, t, q, u) & p = (i, l, r, s, c, n, t, q, u)\n";
}

// The files filled (the database files by collectors, the text file written here).
void fillFiles(const zqtest::TempFolder& dir) {
  std::string text;
  for (auto& l : kLines) text += l + "\r\n";
  dir.write("lines.txt", text);
  for (const char* fill : {"all x, y in F Two(x, y)\n", "all i, l, r, s, c, n, t, q, u in G Gen(i, l, r, s, c, n, t, q, u)\n"}) {
    forms::Run r = forms::run(dir, fileDeclarations(), fill);
    ASSERT_EQ(r.exitCode, 0) << forms::show(r);
    ASSERT_FALSE(r.said(": error ")) << forms::show(r);
  }
}

struct Case {
  std::string routines;  // lines of the module
  std::string query;
  Rows want;
};

// Each case's routines in a module of their own beside the declarations.
void runCases(const zqtest::TempFolder& dir, const std::string& declarations, const std::vector<Case>& cases) {
  for (const Case& c : cases)
    for (bool standalone : kStandalone) {
      SCOPED_TRACE(c.routines + modeName(standalone));
      expectRows(forms::run(dir, declarations + c.routines, c.query, standalone), c.want);
    }
}

Rows pairRows(const char* x, const char* y) {
  Rows r;
  for (auto& p : kPairs) r.push_back({std::string(x) + " = " + std::to_string(p.first), std::string(y) + " = " + std::to_string(p.second)});
  return r;
}

TEST(OutputsFromFiles, TakeTheRecordsFields) {
  zqtest::TempFolder dir("outputs");
  fillFiles(dir);
  Rows second2, lines;
  for (auto& p : kPairs)
    if (p.second == 2) second2.push_back({"x = " + std::to_string(p.first)});
  for (auto& l : kLines) lines.push_back({"s = " + l});
  // What the records were made of, read back from the routine that made them.
  Rows gen = forms::run(dir, fileDeclarations(), "all i, l, r, s, c, n, t, q, u Gen(i, l, r, s, c, n, t, q, u)\n").rows();
  ASSERT_EQ(gen.size(), 2u);
  runCases(dir, fileDeclarations(), {
                        {"pred InF(x :> I, y :> I) iff (x, y) in F\n", "all x, y InF(x, y)\n", pairRows("x", "y")},
                        {"pred CallF(x :> I, y :> I) iff F(x, y)\n", "all x, y CallF(x, y)\n", pairRows("x", "y")},
                        {"pred SecondIs2(x :> I) iff (x, 2) in F\n", "all x SecondIs2(x)\n", second2},
                        {"pred Line(s :> S) iff s in Txt\n", "all s Line(s)\n", lines},
                        {"pred InG(i :> I, l :> L, r :> R, s :> S, c :> Colour, n :> Small, t :> Pt, q :> list I, u :> Un) "
                         "iff (i, l, r, s, c, n, t, q, u) in G\n",
                         "all i, l, r, s, c, n, t, q, u InG(i, l, r, s, c, n, t, q, u)\n", gen},
                    });
}

// ---- membership in lists and arrays: the elements go to :> outputs --------------------------------

TEST(OutputsFromLists, TakeTheElements) {
  zqtest::TempFolder dir("outputs");
  const std::vector<int> elements = {3, 5, 4};
  std::string list, array;
  for (int e : elements) {
    list += std::to_string(e) + ", ";
    array += std::string(array.empty() ? "" : ", ") + std::to_string(e);
  }
  Rows all, small;
  for (int e : elements) {
    all.push_back({"x = " + std::to_string(e)});
    if (e <= 4) small.push_back({"x = " + std::to_string(e)});
  }
  runCases(dir, "LI = list I\nLS = list S\nA3 = [0..2] -> I\nPrl = rel (a : [0..3], b : [0..3])\n",
           {
               {"pred InLogical(x :> I) iff l :: LI & l = " + list + "Nil & x in l\n", "all x InLogical(x)\n", all},
               {"pred InLogicalS(s :> S) iff l :: LS & l = 'a', 'b', Nil & s in l\n", "all s InLogicalS(s)\n",
                {{"s = a"}, {"s = b"}}},
               {"pred InValue(x :> I) iff l :> LI & l = " + list + "Nil & x in l\n", "all x InValue(x)\n", all},
               {"pred InArray(a :< A3, x :> I) iff x in a\n", "all x InArray([" + array + "], x)\n", all},
               {"pred InArrayRange(a :< A3, x :> [0..4]) iff x in a\n", "all x InArrayRange([" + array + "], x)\n", small},
               // A logical relation that holds (1, 2) may hold (x, 2) for every x of the field's type.
               {"pred InRelation(x :> [0..3]) iff r :: Prl & (1, 2) in r & (x, 2) in r\n", "all x InRelation(x)\n",
                {{"x = 0"}, {"x = 1"}, {"x = 2"}, {"x = 3"}}},
           });
}

// ---- a structure for a whole record in membership ----------------------------------------------

const std::vector<std::pair<int, int>> kInK = {{1, 2}, {3, 1}, {2, 2}};

bool inK(int a, int b) {
  return std::find(kInK.begin(), kInK.end(), std::make_pair(a, b)) != kInK.end();
}

TEST(StructureInMembership, StandsForTheWholeRecord) {
  zqtest::TempFolder dir("outputs");
  std::string k;
  for (auto& p : kInK) k += "(" + std::to_string(p.first) + ", " + std::to_string(p.second) + "), ";
  Rows has, in, notIn, inAB, inP;
  for (int a = 1; a <= 3; a++)
    for (int b = 1; b <= 3; b++) {
      std::string sa = std::to_string(a), sb = std::to_string(b);
      has.push_back({"a = " + sa, "b = " + sb, std::string("r = ") + (inK(a, b) ? "1" : "0")});
      (inK(a, b) ? in : notIn).push_back({"q = " + sa + "," + sb});
      if (inK(a, b)) inAB.push_back({"a = " + sa, "b = " + sb});
      if (inK(a, b)) inP.push_back({"p = " + sa + "," + sb});
    }
  runCases(dir, "Pr = (a : [1..3], b : [1..3])\nLP = list Pr\nK :< LP = " + k + "Nil\n",
           {
               {"proc Has(p :< Pr, r :> I) iff if p in K then r = 1 else r = 0 end\n"
                "pred HasEach(a :> [1..3], b :> [1..3], r :> I) iff Has((a, b), r)\n",
                "all a, b, r HasEach(a, b, r)\n", has},
               {"pred ValueIn(q :> Pr) iff p :< Pr & p in K & q = p\n", "all q ValueIn(q)\n", in},
               {"pred ValueNotIn(q :> Pr) iff p :< Pr & ~ p in K & q = p\n", "all q ValueNotIn(q)\n", notIn},
               {"pred ValueInLogical(q :> Pr) iff p :< Pr & l :: LP & l = K & p in l & q = p\n",
                "all q ValueInLogical(q)\n", in},
               {"pred LogicalIn(a :> I, b :> I) iff p :: Pr & p in K & p = (a, b)\n", "all a, b LogicalIn(a, b)\n", inAB},
               {"pred OutputIn(p :> Pr) iff p in K\n", "all p OutputIn(p)\n", inP},
               {"pred NewIn(q :> Pr) iff p in K & q = p\n", "all q NewIn(q)\n", in},
               {"pred OutputInLogical(p :> Pr) iff l :: LP & l = K & p in l\n", "all p OutputInLogical(p)\n", inP},
           });
}

TEST(StructureInMembership, StandsForAWholeFileRecord) {
  zqtest::TempFolder dir("outputs");
  fillFiles(dir);
  Rows whole, inPr;
  for (auto& p : kPairs) {
    std::string x = std::to_string(p.first), y = std::to_string(p.second);
    whole.push_back({"p = " + x + "," + y});
    if (p.first >= 1 && p.first <= 3 && p.second >= 1 && p.second <= 3) inPr.push_back({"q = " + x + "," + y});
  }
  Rows has;
  for (int a = 1; a <= 3; a++)
    for (int b = 1; b <= 3; b++) {
      bool in = std::find(kPairs.begin(), kPairs.end(), std::make_pair(a, b)) != kPairs.end();
      has.push_back({"a = " + std::to_string(a), "b = " + std::to_string(b), std::string("r = ") + (in ? "1" : "0")});
    }
  Rows genWhole = forms::run(dir, fileDeclarations(), "all p GenWhole(p)\n").rows();
  ASSERT_EQ(genWhole.size(), 2u);
  runCases(dir, fileDeclarations(), {
                        {"proc Has(p :< Pair, r :> I) iff if p in F then r = 1 else r = 0 end\n"
                         "pred HasEach(a :> [1..3], b :> [1..3], r :> I) iff Has((a, b), r)\n",
                         "all a, b, r HasEach(a, b, r)\n", has},
                        {"pred WholeF(p :> Pair) iff p in F\n", "all p WholeF(p)\n", whole},
                        {"pred WholeG(p :> Rec) iff p in G\n", "all p WholeG(p)\n", genWhole},
                        {"pred ValueInF(q :> Pr) iff p :< Pr & p in F & q = p\n", "all q ValueInF(q)\n", inPr},
                    });
}

TEST(StructureInMembership, OfOtherFieldsIsRefused) {
  zqtest::TempFolder dir("outputs");
  forms::Run r = forms::run(dir,
                            "Pr = (a : I, b : I)\n"
                            "Q3 = (a : I, b : I, c : I)\n"
                            "proc Has(p :< Q3, l :< list Pr) iff p in l\n",
                            "Has((1, 2, 3), Nil)\n");
  EXPECT_TRUE(r.said("m.zq:3:37: error 019C: incompatible type, structure expected")) << forms::show(r);
}

}  // namespace
