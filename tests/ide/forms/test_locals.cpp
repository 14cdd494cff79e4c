// Local variables end to end: i/o variables and := in every routine kind and in queries, the
// forms that give an i/o variable its first value, the places where a variable may not be
// assigned, and files read to their end inside conditions.  Every case runs in-process and as a
// standalone program.
#include <algorithm>
#include <string>
#include <vector>

#include "forms.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

const bool kBothWays[] = {false, true};

std::string way(bool standalone) { return standalone ? "standalone" : "in-process"; }

std::string is(const std::string& name, long long value) { return name + " = " + std::to_string(value); }
std::string is(const std::string& name, const std::string& value) { return name + " = " + value; }

// A query of one solution: its "name = value" lines and its success.
void expectValues(const forms::Run& r, const std::vector<std::string>& values) {
  EXPECT_EQ(r.exitCode, 0) << forms::show(r);
  EXPECT_EQ(r.err.find(": error"), std::string::npos) << forms::show(r);
  EXPECT_EQ(r.values(), values) << forms::show(r);
  EXPECT_TRUE(r.has("Success")) << forms::show(r);
}

// A query of all solutions: its rows in order and their count.
void expectRows(const forms::Run& r, const Rows& rows) {
  EXPECT_EQ(r.exitCode, 0) << forms::show(r);
  EXPECT_EQ(r.err.find(": error"), std::string::npos) << forms::show(r);
  EXPECT_EQ(r.rows(), rows) << forms::show(r);
  EXPECT_EQ(r.solutions(), (int)rows.size()) << forms::show(r);
}

// := on I values in a proc, a subr, a pred and a query, with the old value restored on
// backtracking in a pred; and the forms that give an unassigned i/o variable its first value: an
// output argument, either side of `=` against a value or a logical variable, a built-in's output.
const char* kIoModule =
    "Nums = list I\n"
    "proc Sq(a :< I, b :> I) iff b = a * a\n"
    "proc Steps(n :< I, r :> I) iff y := n & y := y * 10 + 3 & y := y * y & r = y\n"
    "subr StepsS(n :< I, r :> I) iff y := n & y := y * 10 + 3 & y := y * y & r = y\n"
    "pred StepsP(n :< I, r :> I) iff y := n & y := y * 10 + 3 & y := y * y & r = y\n"
    "pred Tries(n :< I, x :> I) iff y := n & (z = 1 | z = 2 | z = 5) & y := y * 10 + z & x = y\n"
    "proc ByCall(n :< I, r :> I) iff y :. I & Sq(n, y) & y := y + 1 & r = y\n"
    "proc ByValue(n :< I, r :> I) iff y :. I & n = y & y := y * 2 & r = y\n"
    "proc ByLen(l :< Nums, r :> I) iff y :. I & Len(l, y) & y := y * 3 & r = y\n"
    "pred ByLogical(x :: [1..3], r :> I) iff y :. I & y = x & y := y + 10 & r = y\n"
    "pred FromLogical(x :: [1..3], r :> I) iff y :. I & x = y & y := y * 100 & r = y\n"
    "proc Arms(c :< I, r :> I) iff y :. I & (case c of 1 => y := 10; 2 => y = 20 else Sq(c, y) end) & r = y\n"
    "proc Inc(x :. I) iff x := x + 1\n"
    "proc Push(l :. Nums, v :< I) iff l := v, l\n"
    "proc Twice(r :> I, s :> Nums) iff y := 1 & Inc(y) & Inc(y) & l := Nil : Nums & Push(l, 4) & Push(l, y) &\n"
    "  r = y & s = l\n";

long long steps(long long n) { return (n * 10 + 3) * (n * 10 + 3); }

TEST(Locals, IoVariablesOfIInEveryRoutineKind) {
  for (bool standalone : kBothWays) {
    SCOPED_TRACE(way(standalone));
    zqtest::TempFolder dir("forms_locals");
    Rows all;
    for (int n = 0; n <= 4; n++) all.push_back({is("n", n), is("r", steps(n)), is("t", steps(n))});
    expectRows(forms::run(dir, kIoModule, "all n, r, t n :< [0..4] & Steps(n, r) & StepsP(n, t) end", standalone), all);
    expectValues(forms::run(dir, kIoModule, "StepsS(4, r)", standalone), {is("r", steps(4))});
    // In a query: its i/o variable is printed with its last value.
    expectValues(forms::run(dir, kIoModule, "y := 4 & y := y * 10 + 3 & y := y * y", standalone), {is("y", steps(4))});
    Rows tries;
    for (int z : {1, 2, 5}) tries.push_back({is("x", 4 * 10 + z)});
    expectRows(forms::run(dir, kIoModule, "all x Tries(4, x)", standalone), tries);
    expectValues(forms::run(dir, kIoModule,
                            "ByCall(5, a) & ByValue(6, b) & ByLen((4, 5, 6, Nil), c) & Twice(d, e) & Arms(1, f) & "
                            "Arms(2, g) & Arms(3, h)",
                            standalone),
                 {is("a", 5 * 5 + 1), is("b", 6 * 2), is("c", 3 * 3), is("d", 3), is("e", "3,4,Nil"), is("f", 10),
                  is("g", 20), is("h", 3 * 3)});
    Rows logical;
    for (int x = 1; x <= 3; x++) logical.push_back({is("x", x), is("r", x + 10), is("s", x * 100)});
    expectRows(forms::run(dir, kIoModule, "all x, r, s ByLogical(x, r) & FromLogical(x, s)", standalone), logical);
  }
}

// := on values of the other kinds in a pred: each alternative starts again from the value the
// earlier statements left.
const char* kKindsModule =
    "Nums = list I\n"
    "Pt = (a : I, b : I)\n"
    "pred Strings(r :> S) iff y := 'a' & (z = 'b' | z = 'c') & y := y + z & y := y + y & r = y\n"
    "pred Bigs(r :> L) iff y := 10000000000 & (z = 1 | z = 3) & y := y * z + 1 & r = y\n"
    "pred Reals(r :> R) iff y := 1.5 & (z = 2.0 | z = 4.0) & y := y * z & r = y\n"
    "pred Lists(r :> Nums) iff y :. Nums & y := Nil & (z = 1 | z = 2) & y := z, y & y := 9, y & r = y\n"
    "pred Pairs(r :> Pt) iff y :. Pt & y := (1, 2) & (z = 1 | z = 2) & y := (y.a + z, y.b * z) & r = y\n";

TEST(Locals, IoVariablesOfEveryKindRestoredOnBacktracking) {
  for (bool standalone : kBothWays) {
    SCOPED_TRACE(way(standalone));
    zqtest::TempFolder dir("forms_locals");
    Rows strings, bigs, lists, pairs;
    for (std::string z : {"b", "c"}) strings.push_back({is("r", "a" + z + "a" + z)});
    for (long long z : {1, 3}) bigs.push_back({is("r", 10000000000LL * z + 1)});
    for (int z : {1, 2}) lists.push_back({is("r", "9," + std::to_string(z) + ",Nil")});
    for (int z : {1, 2}) pairs.push_back({is("r", std::to_string(1 + z) + "," + std::to_string(2 * z))});
    expectRows(forms::run(dir, kKindsModule, "all r Strings(r)", standalone), strings);
    expectRows(forms::run(dir, kKindsModule, "all r Bigs(r)", standalone), bigs);
    expectRows(forms::run(dir, kKindsModule, "all r Reals(r)", standalone), Rows{{"r = 3."}, {"r = 6."}});
    expectRows(forms::run(dir, kKindsModule, "all r Lists(r)", standalone), lists);
    expectRows(forms::run(dir, kKindsModule, "all r Pairs(r)", standalone), pairs);
  }
}

// What is refused, with the error the build prints: reading an i/o variable before its first
// value, and assigning a variable of the enclosing scope inside a condition (which would keep a
// failed condition's assignment) or inside a collector body (where it would be lost).
struct Refused {
  const char* what;
  const char* module;
  const char* query;
  const char* error;  // the line of the build messages
};

const Refused kRefused[] = {
    {"read before its first value", "proc Pp(r :> I) iff y :. I & r = y", "Pp(r)",
     "m.zq:1:34: error 01AA: input/output variable has not been initialized"},
    {"read by its first :=", "proc Pp(r :> I) iff y :. I & y := y + 1 & r = y", "Pp(r)",
     "m.zq:1:35: error 01AA: attempt to initialize a variable with an uninitialized variable"},
    {"read before its first value in a query", "proc Pp(r :> I) iff r = 1", "y :. I & x = y + 1 & y := 2",
     "q.zqq:1:14: error 01AA: input/output variable has not been initialized"},
    {":= in a condition",
     "proc Pp(y :> I) iff z :. I & z := 0 & (if z := 5 & z > 9 then y = 1 else y = z end)", "Pp(y)",
     "m.zq:1:43: error 01A9: assignment to a non-local variable."},
    {":= in a negation", "proc Pp(y :> I) iff z := 0 & ~ (z := 5 & z > 9) & y = z", "Pp(y)",
     "m.zq:1:33: error 01A9: assignment to a non-local variable."},
    {":= in a collector body",
     "proc Pp(y :> I) iff z := 0 & all x in l x :< [1..3] & z := z + x end & y = z", "Pp(y)",
     "m.zq:1:55: error 01A8: assignment outside of \"all\" statement"},
    {":= in a query's collector body", "proc Pp(r :> I) iff r = 1",
     "z := 0 & all x in l x :< [1..3] & z := z + x end",
     "q.zqq:1:35: error 01A8: assignment outside of \"all\" statement"},
    {"an i/o argument in a condition",
     "proc Inc(x :. I) iff x := x + 1\nproc Pp(y :> I) iff z := 0 & (if Inc(z) & z > 9 then y = 1 else y = z end)",
     "Pp(y)", "m.zq:2:38: error 01A9: assignment to a non-local variable."},
    {"an output argument in a condition",
     "proc Qq(x :> I) iff x = 1\nproc Pp(y :> I) iff if Qq(y) then true else y = 0 end", "Pp(y)",
     "m.zq:2:27: error 01A9: assignment to a non-local variable."},
    {"an output argument in a collector body",
     "proc Qq(x :> I) iff x = 1\nproc Pp(y :> I) iff all x in l x :< [1..3] & Qq(y) end", "Pp(y)",
     "m.zq:2:49: error 01A8: assignment outside of \"all\" statement"},
    {"a collector's destination in a condition",
     "proc Pp(r :> list I) iff if all x in r x :< [1..3] end then true else r = Nil end", "Pp(r)",
     "m.zq:1:38: error 01A9: assignment to a non-local variable."},
};

TEST(Locals, AssignmentsRefusedWithTheirErrors) {
  zqtest::TempFolder dir("forms_locals");
  for (const Refused& c : kRefused) {
    for (bool standalone : kBothWays) {
      SCOPED_TRACE(std::string(c.what) + ", " + way(standalone));
      forms::Run r = forms::run(dir, c.module, c.query, standalone);
      EXPECT_NE(r.exitCode, 0) << forms::show(r);
      EXPECT_TRUE(r.said(c.error)) << forms::show(r);
      EXPECT_FALSE(r.has("Success")) << forms::show(r);
    }
  }
}

// Files read until a file routine fails or the end is reached, inside conditions: a text file the
// test writes, and databases that an earlier query wrote.
const char* kFilesModule =
    "Rec = (k : I, s : S, v : I)\n"
    "Db = file Rec\n"
    "Pair = (k : I, v : I)\n"
    "Keyed = file Pair[k]\n"
    "subr Lines(f :. Ascii, c :< I, s :< I, n :> I, t :> I) iff\n"
    "  if DbGet(f, line) then Len(line, k) & Lines(f, c + 1, s + k, n, t) else n = c & t = s end\n"
    "subr Count(f :. Ascii, c :< I, n :> I) iff if DbEof(f) then n = c else DbGet(f, l) & Count(f, c + 1, n) end\n"
    "subr Fill(f :. Db, n :< I) iff if n > 0 then DbPut(f, n, 'r', n * n) & Fill(f, n - 1) else true end\n"
    "subr Walk(f :. Db, c :< I, n :> I) iff if DbEof(f) then n = c else DbGet(f, k, s, v) & Walk(f, c + 1, n) end\n"
    "subr Sum(f :. Db, a :< I, t :> I) iff if DbGet(f, k, s, v) then Sum(f, a + v, t) else t = a end\n"
    "subr FillK(f :. Keyed, n :< I) iff if n > 0 then DbPut(f, (n * 7) mod 10, n) & FillK(f, n - 1) else true end\n"
    "subr ByKey(f :. Keyed, a :< I, t :> I) iff\n"
    "  if DbGet(f, k, v) then (if DbSeekNext(f) then ByKey(f, a * 10 + k, t) else t = a * 10 + k end) else t = a end\n"
    "subr Scan(f :. Keyed, t :> I) iff DbSeekFirst(f) & ByKey(f, 0, t)\n"
    "subr Find(f :. Keyed, k :< I, v :> I) iff if DbSeek(f, k) & DbGet(f, _, w) then v = w else v = 0 end\n";

TEST(Locals, FilesReadToTheirEndInsideConditions) {
  const std::vector<std::string> lines = {"alpha", "be", "", "gamma delta", "x"};
  std::string text;
  long long chars = 0;
  for (const std::string& l : lines) {
    text += l + "\r\n";
    chars += (long long)l.size();
  }
  const int n = 6;
  long long squares = 0;
  for (int i = 1; i <= n; i++) squares += (long long)i * i;
  // The keyed file holds (i * 7 mod 10, i): its keys in order, digit by digit.
  std::vector<std::pair<int, int>> keyed;
  for (int i = 1; i <= 4; i++) keyed.push_back({i * 7 % 10, i});
  std::sort(keyed.begin(), keyed.end());
  long long order = 0;
  for (auto& p : keyed) order = order * 10 + p.first;
  int at4 = 0;
  for (auto& p : keyed)
    if (p.first == 4) at4 = p.second;
  for (bool standalone : kBothWays) {
    SCOPED_TRACE(way(standalone));
    zqtest::TempFolder dir("forms_locals");
    dir.write("text.txt", text);
    expectValues(forms::run(dir, kFilesModule, "Lines('text.txt', 0, 0, n, t) & Count('text.txt', 0, c)", standalone),
                 {is("n", (long long)lines.size()), is("t", chars), is("c", (long long)lines.size())});
    expectValues(forms::run(dir, kFilesModule, "Fill('w.db' : Db, " + std::to_string(n) + ") & FillK('k.db' : Keyed, 4)",
                            standalone),
                 {});
    expectValues(forms::run(dir, kFilesModule,
                            "Walk('w.db' : Db, 0, c) & Sum('w.db' : Db, 0, t) & Scan('k.db' : Keyed, o) & "
                            "Find('k.db' : Keyed, 4, a) & Find('k.db' : Keyed, 5, b)",
                            standalone),
                 {is("c", n), is("t", squares), is("o", order), is("a", at4), is("b", 0)});
  }
}

}  // namespace
