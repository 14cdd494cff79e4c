// The main road end to end through the command-line compiler zqc: module sources compile into
// module files, which are loaded with the modules they use; the query compiles into the query
// slot and runs on its query thread, its results on standard output and the Build pane's
// messages on standard error.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "zqc_run.h"

namespace {

using zqtest::Outcome;
using zqtest::zqc;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string corpus(const std::string& name) { return slurp(std::string(ZQ_CORPUS_DIR) + "/" + name); }

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

// Placements of n queens, one per row, counted by plain backtracking.
int queensCount(int n, int row = 0, unsigned cols = 0, unsigned d1 = 0, unsigned d2 = 0) {
  if (row == n) return 1;
  int total = 0;
  for (int c = 0; c < n; c++) {
    if ((cols >> c & 1) || (d1 >> (row + c) & 1) || (d2 >> (row - c + n) & 1)) continue;
    total += queensCount(n, row + 1, cols | 1u << c, d1 | 1u << (row + c), d2 | 1u << (row - c + n));
  }
  return total;
}

// n! in decimal by schoolbook multiplication in base 10^9.
std::string factorialText(int n) {
  std::vector<unsigned long long> d{1};
  for (int k = 2; k <= n; k++) {
    unsigned long long carry = 0;
    for (auto& x : d) {
      unsigned long long v = x * (unsigned long long)k + carry;
      x = v % 1000000000ull;
      carry = v / 1000000000ull;
    }
    while (carry) d.push_back(carry % 1000000000ull), carry /= 1000000000ull;
  }
  std::string s = std::to_string(d.back());
  for (size_t i = d.size() - 1; i-- > 0;) {
    std::string part = std::to_string(d[i]);
    s += std::string(9 - part.size(), '0') + part;
  }
  return s;
}

// Where a section of a module file's bytes lies: its file offset and raw size (0, 0 when none).
std::pair<unsigned, unsigned> sectionOf(const std::string& b, const char* name) {
  if (b.size() < 0x200) return {0, 0};
  unsigned pe = *(const unsigned*)&b[0x3C];
  unsigned sections = *(const unsigned short*)&b[pe + 6];
  unsigned table = pe + 24 + *(const unsigned short*)&b[pe + 20];
  for (unsigned i = 0; i < sections; i++) {
    const char* s = &b[table + 40 * i];
    if (std::strncmp(s, name, 8) == 0) return {*(const unsigned*)(s + 20), *(const unsigned*)(s + 16)};
  }
  return {0, 0};
}

// The interface stamp in a module file's .symtab header (0 when the file has none).
unsigned symtabStamp(const std::string& path) {
  std::string b = slurp(path);
  unsigned raw = sectionOf(b, ".symtab").first;
  return raw ? *(const unsigned*)&b[raw + 2] : 0;
}

// Runs the host zqrun in the folder with the arguments: its exit code; its standard error goes to
// *err.
int zqrun(const zqtest::TempFolder& dir, const std::string& args, std::string* err) {
  std::string path = dir / "host.txt";
  std::string cmd = "cd '" + dir.path().string() + "' && '" ZQ_ZQRUN "' " + args + " >/dev/null 2>'" + path + "'";
  int status = std::system(cmd.c_str());
  *err = slurp(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The CheckSum field of a module file's optional header.
unsigned checkSumField(const std::string& b) { return b.size() >= 0xDC ? *(const unsigned*)&b[0xD8] : 0; }

// The modules a build compiled, from its "Compiling module" lines.
std::vector<std::string> compiled(const std::string& err) {
  std::vector<std::string> out;
  std::regex line("Compiling module (?:[^\n]*[\\\\/])?([A-Za-z0-9_]+)\\.zq");
  for (std::sregex_iterator i(err.begin(), err.end(), line), end; i != end; ++i) out.push_back((*i)[1]);
  return out;
}

// The placements printed before each solution's banner: "c1 = 3" ... "c8 = 6".
std::vector<std::vector<int>> placements(const std::string& results, int n) {
  std::vector<std::vector<int>> out;
  std::vector<int> row;
  std::regex value("c([0-9]+) = ([0-9]+)");
  std::string::size_type at = 0;
  while (at < results.size()) {
    std::string::size_type end = results.find('\n', at);
    if (end == std::string::npos) end = results.size();
    std::string line = results.substr(at, end - at);
    std::smatch m;
    if (std::regex_match(line, m, value) && std::stoi(m[1]) == (int)row.size() + 1) row.push_back(std::stoi(m[2]));
    if (line.rfind("___ Solution:", 0) == 0) {
      if ((int)row.size() == n) out.push_back(row);
      row.clear();
    }
    at = end + 1;
  }
  return out;
}

bool valid(const std::vector<int>& c) {
  int n = (int)c.size();
  for (int i = 0; i < n; i++) {
    if (c[i] < 1 || c[i] > n) return false;
    for (int j = i + 1; j < n; j++)
      if (c[i] == c[j] || std::abs(c[i] - c[j]) == j - i) return false;
  }
  return true;
}

TEST(Zqc, EightQueensFindsEveryPlacement) {
  zqtest::TempFolder dir("zqc");
  dir.write("nqueens.zq", corpus("nqueens.zq"));
  dir.write("queens.zqq", corpus("queens.zqq"));
  Outcome r = zqc(dir, "nqueens.zq queens.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  int expected = queensCount(8);
  ASSERT_EQ(expected, 92);
  EXPECT_TRUE(std::filesystem::exists(dir / "Release/nqueens.dll"));
  // The query sends its results, summary included, to its results file.
  std::string results = dir.read("queens.txt");
  EXPECT_NE(results.find("Number of solutions: " + std::to_string(expected)), std::string::npos) << results;
  std::vector<std::vector<int>> found = placements(results, 8);
  EXPECT_EQ((int)found.size(), expected);
  std::set<std::vector<int>> distinct(found.begin(), found.end());
  EXPECT_EQ(distinct.size(), found.size());
  for (const auto& p : found) EXPECT_TRUE(valid(p));
}

// The paths zqc joins and prints are joined with the host's separator: the module and program
// files it says it created lie where it says, in the project folder's Release folder.
TEST(Zqc, CreatedFilesAreNamedWithTheHostsSeparator) {
  zqtest::TempFolder dir("zqc");
  dir.write("nqueens.zq", corpus("nqueens.zq"));
  dir.write("queens.zqq", corpus("queens.zqq"));
  Outcome r = zqc(dir, "-x nqueens.zq queens.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  std::vector<std::string> created;
  std::regex line("\nCreated ([^\n]*)");
  for (std::sregex_iterator i(r.err.begin(), r.err.end(), line), end; i != end; ++i) created.push_back((*i)[1]);
  std::string release = (dir.path() / "Release").string() + "/";
  EXPECT_EQ(created, (std::vector<std::string>{release + "nqueens.dll", release + "queens.exe"})) << r.err;
}

// With -g each module's information file lies beside its module file, a standalone query's beside
// its program; the source record names the source by its full path (the records are read later,
// from elsewhere); a module that is current but lacks its information file is compiled again.
TEST(Zqc, DebugInformationFiles) {
  zqtest::TempFolder dir("zqc");
  dir.write("nqueens.zq", corpus("nqueens.zq"));
  dir.write("queens.zqq", corpus("queens.zqq"));
  Outcome r = zqc(dir, "-g -x nqueens.zq queens.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "Release/queens.exe.zqdbg"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Release/queens.dll.zqdbg")) << "the program is the EXE";
  struct Case {
    const char* file;
    const char* source;
  } cases[] = {{"Release/nqueens.dll.zqdbg", "nqueens.zq"}, {"Release/queens.exe.zqdbg", "queens.zqq"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string b = dir.read(c.file);
    ASSERT_GT(b.size(), 13u);
    EXPECT_EQ(b[0], 4) << "the source record first";
    EXPECT_EQ(std::string(b.c_str() + 12), dir / c.source);
  }
  r = zqc(dir, "-g -x nqueens.zq queens.zqq");
  EXPECT_TRUE(compiled(r.err).empty()) << r.err;
  std::filesystem::remove(dir / "Release/nqueens.dll.zqdbg");
  r = zqc(dir, "-g -x nqueens.zq queens.zqq");
  EXPECT_EQ(compiled(r.err), std::vector<std::string>{"nqueens"}) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "Release/nqueens.dll.zqdbg"));
  r = zqc(dir, "-x nqueens.zq queens.zqq");
  EXPECT_TRUE(compiled(r.err).empty()) << "without -g the file is not wanted";
}

TEST(Zqc, FactorialInBigIntegers) {
  zqtest::TempFolder dir("zqc");
  dir.write("bigfact.zq", corpus("bigfact.zq"));
  dir.write("fact.zqq", corpus("fact.zqq"));
  Outcome r = zqc(dir, "bigfact.zq fact.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  std::string f = factorialText(30);
  EXPECT_NE(r.out.find(f), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::to_string(f.size())), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Success"), std::string::npos) << r.out;
}

// A module used by another: an edit of the used module's body rebuilds only it and keeps its
// interface stamp; an edit of its interface rebuilds both.  Each edit follows the build at
// once: within the same second, only the full file times tell the source is newer.
TEST(Zqc, UsedModuleRebuildsItsDependantsOnlyWhenItsInterfaceChanges) {
  zqtest::TempFolder dir("zqc");
  const std::string base =
      "proc Twice(x:<I, y:>I) iff y = x + x\n";
  dir.write("lower.zq", base);
  dir.write("upper.zq", "use 'lower'\nproc Four(x:<I, y:>I) iff Twice(x, z) & Twice(z, y)\n");
  dir.write("run.zqq", "Four(5, y)\n");
  Outcome r = zqc(dir, "lower.zq upper.zq run.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(compiled(r.err), (std::vector<std::string>{"lower", "upper"})) << r.err;
  EXPECT_NE(r.out.find("20"), std::string::npos) << r.out;
  unsigned stamp = symtabStamp(dir / "Release/lower.dll");
  ASSERT_NE(stamp, 0u);

  // Nothing changed: nothing compiles.
  r = zqc(dir, "lower.zq upper.zq run.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(compiled(r.err), std::vector<std::string>{}) << r.err;

  // The body changes, the interface does not.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  dir.write("lower.zq", "proc Twice(x:<I, y:>I) iff y = 2 * x\n");
  r = zqc(dir, "lower.zq upper.zq run.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(compiled(r.err), std::vector<std::string>{"lower"}) << r.err;
  EXPECT_EQ(symtabStamp(dir / "Release/lower.dll"), stamp);
  EXPECT_NE(r.out.find("20"), std::string::npos) << r.out;

  // The interface changes: the dependant is stale and compiles again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  dir.write("lower.zq", "proc Twice(x:<I, y:>I) iff y = x + x\nproc Thrice(x:<I, y:>I) iff y = 3 * x\n");
  r = zqc(dir, "lower.zq upper.zq run.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(compiled(r.err), (std::vector<std::string>{"lower", "upper"})) << r.err;
  EXPECT_NE(symtabStamp(dir / "Release/lower.dll"), stamp);
}

// A source written later than its module file within the same second is newer: the full file
// times decide, not whole seconds.
TEST(Zqc, EditWithinTheSecondOfTheBuildRebuilds) {
  zqtest::TempFolder dir("zqc");
  std::string source = dir.write("one.zq", "proc Id(x:<I, y:>I) iff y = x\n");
  Outcome r = zqc(dir, "one.zq");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  namespace fs = std::filesystem;
  auto second = std::chrono::time_point_cast<std::chrono::seconds>(fs::last_write_time(dir / "Release/one.dll"));
  fs::last_write_time(dir / "Release/one.dll", second + std::chrono::milliseconds(200));
  fs::last_write_time(source, second + std::chrono::milliseconds(100));
  r = zqc(dir, "one.zq");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(compiled(r.err), std::vector<std::string>{}) << "the module file is newer: " << r.err;
  fs::last_write_time(source, second + std::chrono::milliseconds(700));
  r = zqc(dir, "one.zq");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(compiled(r.err), std::vector<std::string>{"one"}) << "the source is newer: " << r.err;
}

// A compile that fails leaves no module file, also when an earlier build had written one.
TEST(Zqc, FailedCompileLeavesNoModuleFile) {
  zqtest::TempFolder dir("zqc");
  dir.write("m.zq", "proc Id(x:<I, y:>I) iff y = x\n");
  Outcome r = zqc(dir, "m.zq");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(dir / "Release/m.dll"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dir.write("m.zq", "proc Id(x:<I, y:>I) iff y = x & y = Missing\n");
  r = zqc(dir, "m.zq");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("m.zq:1:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("error"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Compiler errors:   1"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "Release/m.dll"));
}

// An internal error of the code generator (an R expression nested deeper than the x87 stack
// holds) is printed on standard error with the summary, and the compile ends with exit code 1 and
// no module file: the command line has no error dialog to wait on.
TEST(Zqc, InternalErrorIsPrintedAndEndsTheCompile) {
  zqtest::TempFolder dir("zqc");
  dir.write("m.zq", "proc Rr(a:<R, x:>R) iff x = a * (a + (a * (a + (a * (a + (a * (a + (a * a))))))))\n");
  Outcome r = zqc(dir, "m.zq");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Internal compiler error 708, compilation aborted."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Compiler errors:   1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("----"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "Release/m.dll"));
}

// The summary the results console ends with, for each kind of query; a query that finds nothing
// still ran (exit code 0); a query that does not compile prints its diagnostic in the Build
// pane's form on standard error and exits with 1.
TEST(Zqc, QueryEndsWithItsSummary) {
  struct Case {
    const char* query;
    int exitCode;
    const char* out;  // on standard output ("" none)
    const char* err;  // on standard error ("" none)
  } cases[] = {
      {"one x Small(x)\n", 0, "\nx = 1\nSuccess\nElapsed time: ", ""},
      {"one x Small(x) & x > 5\n", 0, "\nFailure\nElapsed time: ", ""},
      {"all x Small(x)\n", 0, "___ Solution: 2 ___", ""},
      {"all x Small(x)\n", 0, "\nNumber of solutions: 2   Number of backtracks: 0\nElapsed time: ", ""},
      {"all x Small(x) & x > 5\n", 0, "\nNumber of solutions: 0   Number of backtracks: 2\n", ""},
      {"Small(x)\n", 1, "", "ask.zqq:1:1: error 01B8: a \"pred\" can only be called from a \"pred\""},
  };
  zqtest::TempFolder dir("zqc");
  dir.write("small.zq", "pred Small(x:>I) iff x = 1 | x = 2\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    dir.write("ask.zqq", c.query);
    Outcome r = zqc(dir, "small.zq ask.zqq");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(r.err.find(": error"), std::string::npos) << r.err;
    }
  }
}

// R arithmetic with a zero or constants on one side: what the compiler works out in advance is
// what the program would have computed (a negation, a zero, a quotient of constants).
TEST(Zqc, RealZeroRulesAndFoldingComputeWhatTheyStandFor) {
  zqtest::TempFolder dir("zqc");
  dir.write("z.zq", "proc Z(x:<R, i:<I, a:>R, b:>R, c:>R, d:>R, e:>R) iff\n"
                    "  a = 0.0 - x & b = 0.0 - i & c = x * 0 & d = 3 / 2.0 & e = (x + 0.0) * 2\n");
  dir.write("ask.zqq", "one a, b, c, d, e Z(2.5, 4, a, b, c, d, e)\n");
  Outcome r = zqc(dir, "z.zq ask.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("\na = -2.5\nb = -4.\nc = 0.\nd = 1.5\ne = 5.\nSuccess"), std::string::npos) << r.out;
}

// Three columns of a digit sum with carries: 100 solutions in L32 as in L.  Labelling the
// carries combines the divisibility conditions the equations leave into numbers of the solver's
// own (a combined modulus and its coefficients) that leave 32 bits unless they are kept reduced;
// every value of the problem fits.
TEST(Zqc, CarryEquationsCountTheSameInL32AndL) {
  for (const char* type : {"L32", "L"}) {
    SCOPED_TRACE(type);
    zqtest::TempFolder dir("zqc");
    std::string t = type;
    dir.write("chain.zq", "Digit = " + t + "[0..9]\nCarry = " + t + "[0..1]\n"
              "pred Chain(s::Digit, r::Digit, d::Digit, e::Digit, n::Digit) iff\n"
              "  k1 :: Carry & k2 :: Carry & k3 :: Carry &\n"
              "  s + s = r + 10 * k1 & s + d + k1 = e + 10 * k2 & r + d + k2 = n + 10 * k3\n"
              "proc Count(c:>I) iff\n"
              "  all s, r, d, e, n in l Chain(s, r, d, e, n) end & c = Len(l)\n");
    dir.write("ask.zqq", "Count(c)\n");
    Outcome r = zqc(dir, "chain.zq ask.zqq");
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("\nc = 100\nSuccess"), std::string::npos) << r.out;
  }
}

// Tuples built by compiled code, with fields of every kind: built from comma lists, from the
// fields of other tuples, inside list literals (by fields or whole) and as untyped comma lists
// given to a tuple parameter, passed in and out, written to and read from a file, printed by
// Print inside a routine and as the query's results. What is printed is what the fields were
// given.
TEST(Zqc, TuplesPrintWhatTheirFieldsWereGiven) {
  zqtest::TempFolder dir("zqc");
  dir.write("tuples.zq",
            "Colour = Red | Green | Blue\n"
            "Small = [1..9]\n"
            "Point = (x : I, y : I)\n"
            "Shape = Dot | Square(I) | Box(Point, Point)\n"
            "Entry = (id : I, name : S, score : I)\n"
            "Rec = (i : I, l : L, m : L32, r : R, s : S, u : U, c : Colour, n : Small, h : Shape)\n"
            "Real = (r : R, i : I, s : S)\n"
            "Seg = (a : Point, b : Point, name : S)\n"
            "Poly = (name : S, pts : list Point)\n"
            "Row = (n : I, v : [0..2] -> I)\n"
            "Bit = [0..1]\n"
            "Bits = (a : Bit, b : Bit)\n"
            "Pts = [0..1] -> Point\n"
            "Origin :< Point = 4, 5\n"
            "proc Mk(a:<I, b:<I, r:>Point) iff r = a, b\n"
            "proc Show(p:<Point) iff Print(p)\n"
            "proc ShowMk(a:<I, b:<I) iff Mk(a, b, p) & Print(p)\n"
            "proc Make(e:>Entry) iff e = 7, 'seven', 77\n"
            "proc Cell(p:<Point, l:>list Point) iff l = (p.x, p.y), Nil\n"
            "proc Cells(p:<Point, l:>list Point) iff l = (p.x, p.y), (p.y, p.x), Nil\n"
            "proc Untyped() iff Show(1, 2) & p = 3, 4 & Show(p)\n"

            "proc Kinds(r:>Rec) iff r = 1, 12345678901234567890, 3, 2.5, 'txt', S('u'), Green, 7, Box((1, 2), (3, 4))\n"
            "proc Swap(r:<Rec, q:>Rec) iff q = r.n, r.l, r.m, r.r, r.s, r.u, r.c, r.i, r.h\n"
            "proc ShowKinds() iff Kinds(r) & Print(r)\n"
            "proc Reals(x:<R, t:>Real) iff t = x, 5, 'five'\n"
            "proc Twice(t:<Real, u:>Real) iff u = t.r * 2, t.i + 1, t.s\n"
            "proc Segment(x1:<I, y1:<I, x2:<I, y2:<I, s:>Seg) iff s = (x1, y1), (x2, y2), 'seg'\n"
            "proc Flip(s:<Seg, t:>Seg) iff t = s.b, s.a, s.name\n"
            "proc Corner(s:<Seg, p:>Point) iff p = s.b.x, s.a.y\n"
            "proc Triangle(p:>Poly) iff p = 'tri', ((0, 0), (1, 0), (0, 1), Nil)\n"
            "proc Second(p:<Poly, q:>Point) iff p.pts = (_, _), (a, b), _ & q = b, a\n"
            "proc Rows(r:>Row, e:>I) iff r = 2, [7, 8, 9] & e = r.v(1)\n"
            "proc Apart(p:<Point, a:>I, b:>I) iff p = a, b\n"
            "pred Gen(p:>Point) iff p = 1, 2 | p = 3, 4\n"
            "proc First(p:>Point) iff one q Gen(q) end & p = q\n"
            "proc Every(l:>list Point) iff all q in l Gen(q) end\n"
            "pred Differ(p::Bits) iff p.a <> p.b\n"
            "proc Array(a:>Pts) iff a = [(1, 2), (3, 4)]\n"
            "proc Element(a:<Pts, p:>Point, y:>I) iff p = a(1) & y = a(0).y\n"
            "proc Constant(p:>Point, x:>I) iff p = Origin & x = Origin.y\n"
            "proc Order(p:<Point, q:<Point, r:>I) iff if p = q then r = 1 elsif p < q then r = 2 else r = 3 end\n");
  // A whole tuple as the head of a list cell, and `_` for the whole head.
  dir.write("heads.zq",
            "Point = (x : I, y : I)\n"
            "proc Whole(p:<Point, l:>list Point) iff l = p, (p.y, p.x), Nil\n"
            "proc Head(l:<list Point, q:>Point) iff l = _, r & r = q, _\n");
  // Whole records of a file written from a tuple and read into tuples.
  dir.write("records.zq",
            "Rec = (a : I, b : S)\n"
            "Rows = file Rec\n"
            "subr Fill(f:.Rows, p:<Rec) iff DbPut(f, p) & DbPut(f, 4, 'four')\n"
            "subr Read(f:.Rows, p:>Rec, q:>Rec) iff DbRewind(f) & DbGet(f, p) & DbGet(f, q)\n"
            "subr Both(p:>Rec, q:>Rec) iff Fill('rows.db' : Rows, (3, 'three')) & Read('rows.db' : Rows, p, q)\n");
  struct Case {
    const char* query;
    const char* out;  // standard output from the first line the query prints to its summary
    const char* module = "tuples.zq";
  } cases[] = {
      {"Mk(2, 10, m) & ShowMk(3, 40) & Make(e)", "3,40\nm = 2,10\ne = 7,'seven',77\nSuccess\n"},
      {"Mk(2, 10, p) & Cell(p, a) & Cells(p, b) & Untyped()",
       "1,23,4\np = 2,10\na = (2,10),Nil\nb = (2,10),(10,2),Nil\nSuccess\n"},
      {"Whole((5, 6), l) & Head(l, q)", "\nl = (5,6),(6,5),Nil\nq = 6,5\nSuccess\n", "heads.zq"},
      {"Kinds(r) & Swap(r, q) & ShowKinds()",
       "1,12345678901234567890,3,2.5,'txt',S('u'),Green,7,Box((1,2),(3,4))\n"
       "r = 1,12345678901234567890,3,2.5,'txt',S('u'),Green,7,Box((1,2),(3,4))\n"
       "q = 7,12345678901234567890,3,2.5,'txt',S('u'),Green,1,Box((1,2),(3,4))\nSuccess\n"},
      {"Reals(1.5, t) & Twice(t, u)", "\nt = 1.5,5,'five'\nu = 3.,6,'five'\nSuccess\n"},
      {"Segment(1, 2, 3, 4, s) & Flip(s, t) & Corner(s, c) & Triangle(p) & Second(p, q)",
       "\ns = (1,2),(3,4),'seg'\nt = (3,4),(1,2),'seg'\nc = 3,2\np = 'tri',((0,0),(1,0),(0,1),Nil)\nq = 0,1\nSuccess\n"},
      {"Rows(r, e) & Apart((8, 9), a, b) & First(f) & Every(l)",
       "\nr = 2,[7,8,9]\ne = 8\na = 8\nb = 9\nf = 1,2\nl = (1,2),(3,4),Nil\nSuccess\n"},
      {"Array(a) & Element(a, p, y) & Constant(o, x) & Order((1, 2), (1, 2), e) & Order((1, 2), (1, 3), l) & "
       "Order((2, 0), (1, 3), g)",
       "\na = [(1,2),(3,4)]\np = 3,4\ny = 2\no = 4,5\nx = 5\ne = 1\nl = 2\ng = 3\nSuccess\n"},
      {"Both(p, q)", "\np = 3,'three'\nq = 4,'four'\nSuccess\n", "records.zq"},
      {"all p Differ(p)", "\np = 1,0\n___ Solution: 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    dir.write("ask.zqq", std::string(c.query) + "\n");
    Outcome r = zqc(dir, std::string(c.module) + " ask.zqq");
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.err.find(": error"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

// A run-time error in the query prints its text and ends the run with exit code 2.
TEST(Zqc, RunTimeErrorPrintsItsText) {
  zqtest::TempFolder dir("zqc");
  dir.write("div.zq", "proc Div(a:<I, b:<I, c:>I) iff c = a / b\n");
  dir.write("divide.zqq", "Div(1, 0, c)\n");
  Outcome r = zqc(dir, "div.zq divide.zqq");
  EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
  EXPECT_NE((r.err + r.out).find("Divide by zero"), std::string::npos) << r.err << r.out;
  EXPECT_NE(r.out.find("Task aborted."), std::string::npos) << r.out;
}

// An access violation in a query (a system routine given a bad address, called from compiled
// code) opens the crash report; nobody answers it without a display and it is cancelled: the
// query ends with "Task aborted." and exit code 2, inside zqc and as a standalone program, also
// when the results go to a file.
TEST(Zqc, CrashInAQueryEndsTheQuery) {
  struct Case {
    const char* options;
    const char* query;
    const char* results;  // where "Task aborted." shows: the results file, or "" standard output
  } cases[] = {
      {"", "Clock(16)\n", ""},
      {"-x ", "Clock(16)\n", ""},
      {"", "all x in 'r.txt' Pick(x) & Clock(16)\n", "r.txt"},
      {"-x ", "all x in 'r.txt' Pick(x) & Clock(16)\n", "r.txt"},
  };
  zqtest::TempFolder dir("zqc");
  dir.write("crash.zq",
            "proc Clock(p:<I) iff external _stdcall 'kernel32':'GetSystemTimeAsFileTime'\n"
            "pred Pick(x:>I) iff x = 1 | x = 2\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + c.query);
    std::filesystem::remove(dir / "r.txt");
    dir.write("ask.zqq", c.query);
    Outcome r = zqc(dir, std::string(c.options) + "crash.zq ask.zqq");
    EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
    EXPECT_NE(r.err.find("STATUS_ACCESS_VIOLATION"), std::string::npos) << r.err;
    std::string shown = *c.results ? dir.read(c.results) : r.out;
    EXPECT_NE(shown.find("\nTask aborted."), std::string::npos) << shown;
  }
}

// A query that has not ended when the time is up is aborted, and ends; one that cannot take the
// abort (it waits inside a system routine) ends with the process; the exit code is 3.
TEST(Zqc, QueryOutOfTimeEndsWithExitCode3) {
  struct Case {
    const char* options;
    const char* query;
    const char* out;  // on standard output
  } cases[] = {
      {"", "all x Never(x)\n", "Task aborted by user request."},
      {"", "Rest(100000000)\n", ""},
      {"-x ", "all x Never(x)\n", ""},
      {"-x ", "Rest(100000000)\n", ""},
  };
  zqtest::TempFolder dir("zqc");
  dir.write("slow.zq",
            "pred Count(x:>I) iff x = 1 | Count(y) & x = y + 1\n"
            "pred Never(x:>I) iff Count(x) & x < 0\n"
            "subr Rest(ms:<I) iff external _stdcall 'kernel32':'Sleep'\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + c.query);
    dir.write("ask.zqq", c.query);
    zqtest::RunningZqc run(dir, std::string("-t 2 ") + c.options + "slow.zq ask.zqq");
    EXPECT_EQ(run.wait(120000), 3) << "still running" << dir.read("stderr.txt");
    EXPECT_NE(dir.read("stderr.txt").find("ERROR: The query did not end in time."), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  }
}

// What the results console shows reaches standard output while the query runs, not only at its
// end: the query never ends, and its first solutions come through all the same.
TEST(Zqc, ResultsReachStandardOutputWhileTheQueryRuns) {
  zqtest::TempFolder dir("zqc");
  dir.write("count.zq", "pred Count(x:>I) iff x = 1 | Count(y) & x = y + 1\n");
  dir.write("ask.zqq", "all x Count(x)\n");
  for (const char* options : {"", "-x "}) {
    SCOPED_TRACE(options);
    zqtest::RunningZqc run(dir, std::string("-t 600 ") + options + "count.zq ask.zqq");
    EXPECT_TRUE(run.readUntil("\nx = 2\n___ Solution: 2 ", 120000)) << run.out << dir.read("stderr.txt");
    EXPECT_EQ(run.out.find("Number of solutions"), std::string::npos) << "the query had ended";
  }
}

// Routines of the system's own DLLs: a DLL's name in any case, with or without ".dll", stands for
// the window layer's functions, in a query run by zqc and in a standalone program; a routine the
// DLL lacks, or a DLL that does not exist, fails the module's build with the linker's message.
TEST(Zqc, ExternalRoutinesOfSystemDlls) {
  const char* sys =
      "subr Rest(ms:<I) iff external _stdcall 'KERNEL32':'Sleep'\n"
      "subr Ding(kind:<I) iff external 'User32.DLL':'MessageBeep'\n"
      "subr Tone(f:<I, d:<I) iff external 'kernel32.dll':'Beep'\n"
      "subr Signal(ms:<I) iff Tone(440, ms) & Ding(0) & Rest(ms)\n";
  struct Case {
    const char* what;
    const char* module;
    const char* options;
    int exitCode;
    const char* says;  // in the Build pane's messages or the results
  } cases[] = {
      {"called from a query", sys, "", 0, "\nSuccess\n"},
      {"called from a standalone program", sys, "-x ", 0, "\nSuccess\n"},
      {"routine the DLL lacks", "subr A(ms:<I) iff external 'kernel32.dll':'NoSuchRoutine'\n", "", 1,
       "ERROR: Failed to find \"NoSuchRoutine\" in \"kernel32.dll\""},
      {"routine of another system DLL", "subr A(ms:<I) iff external 'gdi32':'Sleep'\n", "", 1,
       "ERROR: Failed to find \"Sleep\" in \"gdi32\""},
      {"DLL that does not exist", "subr A(ms:<I) iff external 'nosuch.dll':'Sleep'\n", "", 1,
       "Error processing DLL \"nosuch.dll\"\nERROR: No entry found for symbol \"Sleep\" in \"nosuch.dll\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zqtest::TempFolder dir("zqc");
    dir.write("sys.zq", c.module);
    dir.write("q.zqq", "Signal(20) & Rest(1)\n");
    Outcome r = zqc(dir, std::string(c.options) + "sys.zq q.zqq");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err << r.out;
    EXPECT_NE((r.err + r.out).find(c.says), std::string::npos) << r.err << r.out;
  }
}

// ---- damaged module files ----------------------------------------------------------------------------
// A module file that is not as it was written is never run: with its source there it is compiled
// again (and the query gives the right answer), without its source it is refused with a message
// that names the file, and nothing crashes.  A file without a checksum, as earlier builds wrote
// them, still loads, and is compiled again when its source is there.
struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
  bool summed;  // the file still holds its checksum, which tells the damage
  enum { Refused, Runs, Untold } without;  // without its source; Untold: nothing tells the damage
};

std::ostream& operator<<(std::ostream& o, const Damage& d) { return o << d.name; }

void flip(std::string& b, size_t at, unsigned char bits) { b[at] = (char)(b[at] ^ bits); }
void zero(std::string& b, size_t at, size_t n) { std::memset(&b[at], 0, std::min(n, b.size() - at)); }
void zeroSection(std::string& b, const char* name) { zero(b, sectionOf(b, name).first, sectionOf(b, name).second); }
size_t inside(const std::string& b, const char* section, size_t at) {
  auto [raw, size] = sectionOf(b, section);
  EXPECT_NE(raw, 0u) << section;
  EXPECT_LT(at, size) << section;
  return raw + at;
}

const Damage kDamages[] = {
    {"OneBitOfData", [](std::string& b) { flip(b, inside(b, ".data", 40), 0x04); }, true, Damage::Refused},
    {"OneBitOfCode", [](std::string& b) { flip(b, inside(b, ".text", 0x30), 0x10); }, true, Damage::Refused},
    {"TwoBitsOfData", [](std::string& b) { flip(b, inside(b, ".data", 40), 0x41); }, true, Damage::Refused},
    {"TwoBitsInTwoSections",
     [](std::string& b) { flip(b, inside(b, ".text", 3), 1), flip(b, inside(b, ".rdata", 8), 1); }, true,
     Damage::Refused},
    {"KilobyteZeroedAtTheStart", [](std::string& b) { zero(b, 0, 1024); }, true, Damage::Refused},
    {"KilobyteZeroedOverTheChecksum", [](std::string& b) { zero(b, 0xD0, 1024); }, false, Damage::Refused},
    {"KilobyteZeroedInTheCode", [](std::string& b) { zero(b, 0x400, 1024); }, true, Damage::Refused},
    {"KilobyteZeroedInTheMiddle", [](std::string& b) { zero(b, b.size() / 2 & ~0x1FFu, 1024); }, true,
     Damage::Refused},
    {"KilobyteZeroedAtTheEnd", [](std::string& b) { zero(b, b.size() - 1024, 1024); }, true, Damage::Refused},
    {"Truncated", [](std::string& b) { b.resize(b.size() / 2); }, true, Damage::Refused},
    {"CodeSectionZeroed", [](std::string& b) { zeroSection(b, ".text"); }, true, Damage::Refused},
    // As an earlier build wrote it: no checksum, nothing damaged.
    {"NoChecksum", [](std::string& b) { std::memset(&b[0xD8], 0, 4); }, false, Damage::Runs},
    // An earlier build's file that was damaged too: with its source there it is compiled again
    // without any of its code running; without its source nothing can tell it from a good one.
    {"NoChecksumCodeSectionZeroed",
     [](std::string& b) {
       std::memset(&b[0xD8], 0, 4);
       zeroSection(b, ".text");
     },
     false, Damage::Untold},
};

class DamagedModule : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedModule, IsCompiledAgainOrRefused) {
  const Damage& d = GetParam();
  // The queens module, and one that uses it (the query reaches the queens through it when the
  // queens' source is gone).
  zqtest::TempFolder with("zqc");
  with.write("nqueens.zq", corpus("nqueens.zq"));
  with.write("wrap.zq", "use 'nqueens'\nproc Id(x:<I, y:>I) iff y = x\n");
  with.write("queens.zqq", corpus("queens.zqq"));
  Outcome r = zqc(with, "nqueens.zq wrap.zq");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string good = with.read("Release/nqueens.dll");
  ASSERT_NE(checkSumField(good), 0u) << "the writer fills the checksum";
  std::string bad = good;
  d.apply(bad);
  ASSERT_NE(bad, good);
  with.write("Release/nqueens.dll", bad);
  zqtest::TempFolder without("zqc_nosource");
  std::filesystem::copy(with.path(), without.path(), std::filesystem::copy_options::recursive |
                                                         std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(without / "nqueens.zq");

  // The source is there: compiled again, the right answer.
  r = zqc(with, "nqueens.zq queens.zqq");
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(compiled(r.err), std::vector<std::string>{"nqueens"}) << r.err;
  EXPECT_NE(with.read("queens.txt").find("Number of solutions: 92 "), std::string::npos) << r.err;
  EXPECT_NE(checkSumField(with.read("Release/nqueens.dll")), 0u);
  if (d.summed) {
    EXPECT_NE(r.err.find("nqueens.dll is damaged"), std::string::npos) << r.err;
  }

  // The source is gone: refused, with the file named.
  if (d.without == Damage::Untold) return;
  r = zqc(without, "wrap.zq queens.zqq");
  if (d.without == Damage::Refused) {
    EXPECT_EQ(r.exitCode, 1) << r.err << r.out;
    EXPECT_NE(r.err.find("Release/nqueens.dll"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Module must be recompiled"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unhandled exception"), std::string::npos) << r.err;
    EXPECT_EQ(without.read("queens.txt"), "");
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(without.read("queens.txt").find("Number of solutions: 92 "), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedModule, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

// ---- what the driver says when it cannot go on ---------------------------------------------------
// Every case names the file and the cause (exit code 1), never exits without a word.
struct RefusalCase {
  const char* what;
  std::function<std::string(const zqtest::TempFolder&)> setUp;  // makes the files, gives the arguments
  std::vector<std::string> says;                                 // on standard error
};

void expectRefusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    zqtest::TempFolder dir("zqc");
    Outcome r = zqc(dir, c.setUp(dir));
    chmod((dir / "Release").c_str(), 0755);  // the folder can be removed again
    chmod((dir / "ro").c_str(), 0755);
    EXPECT_EQ(r.exitCode, 1) << r.err << r.out;
    for (const std::string& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
  }
}

const char kIdModule[] = "proc Id(x:<I, y:>I) iff y = x\n";

TEST(Zqc, SaysWhyAFileCannotBeUsed) {
  namespace fs = std::filesystem;
  const std::string module = kIdModule;
  expectRefusals({
      {"Release is a file",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         d.write("Release", "");
         return std::string("m.zq");
       },
       {"Failed to create the folder \"", "Release\". (A file of that name is in the way)"}},
      {"the module source is a folder",
       [&](const zqtest::TempFolder& d) {
         fs::create_directory(d / "m.zq");
         return std::string("m.zq");
       },
       {"\"m.zq\" is a folder, not a file."}},
      {"the module file's path is a folder",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         fs::create_directories(d / "Release/m.dll");
         return std::string("m.zq");
       },
       {"Failed to create \"", "m.dll\". (Access denied"}},
      {"the source cannot be read (a socket)",
       [&](const zqtest::TempFolder& d) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", (d / "m.zq").c_str());
         EXPECT_EQ(bind(fd, (sockaddr*)&a, sizeof a), 0);
         close(fd);
         return std::string("m.zq");
       },
       {"The file \"m.zq\" cannot be read. ("}},
      {"the query cannot be read (a folder)",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         fs::create_directory(d / "q.zqq");
         return std::string("m.zq q.zqq");
       },
       {"\"q.zqq\" is a folder, not a file."}},
      {"-p names a missing folder",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         return std::string("-p nosuch m.zq");
       },
       {"The project folder \"nosuch\" does not exist."}},
      {"-p names a file",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         return std::string("-p m.zq m.zq");
       },
       {"The project folder \"m.zq\" is a file, not a folder."}},
      {"the disk is full",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         fs::create_directory(d / "Release");
         fs::create_symlink("/dev/full", d / "Release/m.dll");
         return std::string("m.zq");
       },
       {"Failed to write \"", "m.dll\". (There is not enough space on the disk.)"}},
      {"the source's path is too long",
       [&](const zqtest::TempFolder& d) {
         std::string rel = std::string(130, 'd') + "/" + std::string(130, 'e');
         fs::create_directories(d / rel);
         d.write(rel + "/m.zq", module);
         return rel + "/m.zq";
       },
       {"/m.zq\" is too long (266 characters, at most 259)."}},
      {"the module file's path would be too long",
       [&](const zqtest::TempFolder& d) {
         size_t r = 249 - d.path().string().size();  // the source's full path: 255 characters
         std::string rel = std::string(r / 2, 'd') + "/" + std::string(r - r / 2 - 1, 'e');
         fs::create_directories(d / rel);
         d.write(rel + "/m.zq", module);
         return rel + "/m.zq";
       },
       {"/m.zq\" would have a path longer than 259 characters."}},
      {"a used module's file is no module (not a PE file)",
       [&](const zqtest::TempFolder& d) {
         d.write("a.zq", "use 'junk'\n" + module);
         fs::create_directories(d / "Release");
         d.write("Release/junk.dll", "junk, not a module\n");
         return std::string("a.zq");
       },
       {"junk.dll [1392]: the file is damaged, or it is no module file of this system (it has no PE headers).",
        "a.zq:1:5:  Module \"junk\" cannot be used"}},
      {"a used module named by a file beside the source",
       [&](const zqtest::TempFolder& d) {
         d.write("a.zq", "use 'junk.dll'\n" + module);
         d.write("junk.dll", "junk, not a module\n");
         return std::string("a.zq");
       },
       {"a.zq:1:5:  Module not found \"junk.dll\" (no module file ", "Release/junk.dll)"}},
      {"modules that use each other",
       [&](const zqtest::TempFolder& d) {
         d.write("a.zq", "use 'b'\nproc A(x:<I, y:>I) iff B(x, y)\n");
         d.write("b.zq", "use 'a'\nproc B(x:<I, y:>I) iff y = x\n");
         return std::string("a.zq b.zq");
       },
       {"b.zq:1:5:  Modules use each other: \"a\" uses \"b\" uses \"a\""}},
  });
}

// Read-only files and folders (root writes to them anyway: skipped when the tests run as root;
// a folder in the module file's place above gives the same refusal).
TEST(Zqc, SaysWhyAReadOnlyFileCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to read-only files and folders";
  namespace fs = std::filesystem;
  const std::string module = kIdModule;
  expectRefusals({
      {"a read-only module file",
       [&](const zqtest::TempFolder& d) {
         d.write("m.zq", module);
         fs::create_directory(d / "Release");
         d.write("Release/m.dll", "");
         chmod((d / "Release/m.dll").c_str(), 0444);
         chmod((d / "Release").c_str(), 0555);
         return std::string("m.zq");
       },
       {"Failed to create \"", "m.dll\". (Access denied"}},
      {"a read-only project folder",
       [&](const zqtest::TempFolder& d) {
         fs::create_directory(d / "ro");
         d.write("ro/m.zq", module);
         chmod((d / "ro").c_str(), 0555);
         return std::string("ro/m.zq");
       },
       {"Failed to create the folder \"", "Release\". (Access is denied.)"}},
  });
}

// A short name in a folder whose path is too long: the message names the whole path and its length.
TEST(Zqc, ATooLongPathIsNamedWhole) {
  zqtest::TempFolder dir("zqc");
  std::string rel = std::string(130, 'd') + "/" + std::string(130, 'e');
  std::filesystem::create_directories(dir / rel);
  dir.write(rel + "/m.zq", kIdModule);
  std::string cmd = "cd '" + (dir / rel) + "' && '" ZQ_ZQC "' m.zq >../../out.txt 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  std::string full = (dir / rel) + "/m.zq";
  std::string said = dir.read("out.txt");
  std::replace(said.begin(), said.end(), '\\', '/');
  EXPECT_NE(said.find("The path \"" + full + "\" is too long (" + std::to_string(full.size()) + " characters, at most 259)."),
            std::string::npos)
      << said;
}

// A file name with a letter outside ASCII is the same file on disk, and its module file too;
// blanks and quotes in names come through the command line as they are.
TEST(Zqc, NonAsciiFileNamesWork) {
  zqtest::TempFolder dir("zqc");
  dir.write("mod\xC3\xA4 1.zq", "proc Id(x:<I, y:>I) iff y = x\n");
  dir.write("q\"\xC3\xA9.zqq", "Id(4, y)\n");
  Outcome r = zqc(dir, "'mod\xC3\xA4 1.zq' 'q\"\xC3\xA9.zqq'");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "Release/mod\xC3\xA4 1.dll")) << r.err;
  EXPECT_NE(r.out.find("y = 4"), std::string::npos) << r.out;
}

// A wrong command line names the argument and what is wrong with it, then gives the usage:
// option values that would stop the run at once or set no error limit, unknown options, names
// that are neither a module nor a query, a second query.
TEST(Zqc, RefusesAWrongCommandLineSayingWhy) {
  zqtest::TempFolder dir("zqc");
  dir.write("m.zq", "proc Id(x:<I, y:>I) iff y = x\n");
  const std::string time = "the time limit is a number of seconds, more than 0 and less than 4294967.295";
  const std::string errors = "the error limit is a whole number from 1 to 255";
  struct Case {
    const char* args;
    std::string says;
  } cases[] = {
      {"-t 0 m.zq", "zqc: \"-t 0\": " + time},
      {"-t -5 m.zq", "zqc: \"-t -5\": " + time},
      {"-t 4294968 m.zq", "zqc: \"-t 4294968\": " + time},
      {"-t abc m.zq", "zqc: \"-t abc\": " + time},
      {"-t 2x m.zq", "zqc: \"-t 2x\": " + time},
      {"-e -1 m.zq", "zqc: \"-e -1\": " + errors},
      {"-e abc m.zq", "zqc: \"-e abc\": " + errors},
      {"-e 0 m.zq", "zqc: \"-e 0\": " + errors},
      {"-e 256 m.zq", "zqc: \"-e 256\": " + errors},
      {"-e 2.5 m.zq", "zqc: \"-e 2.5\": " + errors},
      {"m.zq -t", "zqc: \"-t\": its value is missing behind it"},
      {"m.zq -p", "zqc: \"-p\": the project folder is missing behind it"},
      {"-q m.zq", "zqc: \"-q\": no such option"},
      {"m q.zqq", "zqc: \"m\": no extension: a module's name ends in \".zq\", a query file's in \".zqq\""},
      {"m.zq sub.d/q", "zqc: \"sub.d/q\": no extension"},
      {"m.txt", "zqc: \"m.txt\": the extension \".txt\" is neither a module's (\".zq\") nor a query file's (\".zqq\")"},
      {"m.zq a.zqq b.zqq", "zqc: \"b.zqq\": a second query file (\"a.zqq\" is the query): one query is compiled and run"},
      {"-v", "zqc: no module (\".zq\") or query file (\".zqq\") is named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = zqc(dir, c.args);
    EXPECT_EQ(r.exitCode, 64) << r.err;
    size_t said = r.err.find(c.says), usage = r.err.find("usage: zqc");
    EXPECT_NE(said, std::string::npos) << r.err;
    EXPECT_NE(usage, std::string::npos) << r.err;
    EXPECT_LT(said, usage) << r.err;
  }
  for (const char* good : {"-t 0.5", "-t 4294967", "-e 1", "-e 255"}) {
    SCOPED_TRACE(good);
    Outcome r = zqc(dir, std::string(good) + " m.zq");
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

// The compiler's limits are diagnostics with a line and a column: the alternatives of a pred's
// disjunction (one table of at most 1023 arms), nesting (256 levels), the routines of a module
// and the code image and work arena of the code generator; below them it compiles.  Chains are
// no nesting: a sum, a product or a conjunction of any length compiles as far as its code fits.
TEST(Zqc, CompilerLimitsAreDiagnostics) {
  auto alternatives = [](int n) {
    std::string s = "pred Alt(x:>I) iff x = 0\n";
    for (int i = 1; i < n; i++) s += "  | x = " + std::to_string(i) + "\n";
    return s;
  };
  auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += open + "\n";
    s += inner;
    for (int i = 0; i < n; i++) s += close + "\n";
    return s;
  };
  auto labels = [](int n) {  // one arm with labels 1 to n, 40 to a line
    std::string s = "proc C(n:<I, r:>I) iff case n of 1";
    for (int i = 2; i <= n; i++) s += (i % 40 == 1 ? "\n  | " : " | ") + std::to_string(i);
    return s + " => r = 1; else r = 0 end\n";
  };
  auto chain = [](const std::string& head, const std::string& operand, const std::string& op, int n) {
    std::string s = head + operand + "\n";  // one operand a line: the operand n is on line n
    for (int i = 2; i <= n; i++) s += "  " + op + " " + operand + "\n";
    return s;
  };
  auto routines = [](int n) {
    std::string s;
    for (int i = 1; i <= n; i++) s += "proc R" + std::to_string(i) + "(x:>I) iff x = " + std::to_string(i) + "\n";
    return s;
  };
  const char* tooDeep = ": error 80000159: nesting too deep (more than 256 levels)";
  struct Case {
    const char* what;
    std::string module;
    std::string query;  // "" none
    int exitCode;
    std::string says;  // on standard output (exit 0) or standard error
  } cases[] = {
      {"257 alternatives", alternatives(257), "all x Alt(x)\n", 0, "Number of solutions: 257 "},
      {"1023 alternatives", alternatives(1023), "all x Alt(x)\n", 0, "Number of solutions: 1023 "},
      {"1024 alternatives", alternatives(1024), "", 1, "m.zq:1024:7: error 0195: too many alternatives in OR (at most 1023)"},
      {"256 labels of a case arm", labels(256), "one a, b, c C(256, a) & C(200, b) & C(257, c)\n", 0, "a = 1\nb = 1\nc = 0\n"},
      {"257 labels of a case arm", labels(257), "", 1, "m.zq:7:101: error 0195: too many case alternatives"},
      {"255 parentheses", "proc N(x:>I) iff x = " + nested("(", "7", ")", 255), "N(x)\n", 0, "x = 7"},
      {"100 000 parentheses", "proc N(x:>I) iff x = " + nested("(", "7", ")", 100000), "", 1, std::string("m.zq:257:1") + tooDeep},
      {"100 000 negations", "proc N(x:>I) iff " + nested("~", "x = 1", "", 100000), "", 1, std::string("m.zq:257:1") + tooDeep},
      {"100 000 list types", "T = " + nested("list", "I", "", 100000), "", 1, std::string("m.zq:257:1") + tooDeep},
      {"a sum of 100 000 terms", chain("proc Sum(x:>I) iff x = ", "1", "+", 100000), "Sum(x)\n", 0, "x = 100000"},
      {"a product of 100 000 factors", chain("proc Prod(x:>I) iff x = ", "1", "*", 100000), "Prod(x)\n", 0, "x = 1"},
      {"a conjunction of 40 000 constraints", chain("pred C(x::[-1..1]) iff ", "x <> 0", "&", 40000), "all x C(x)\n", 0,
       "Number of solutions: 2 "},
      // Every constraint is a call of the run-time library: each takes a code relocation.
      {"a conjunction of 100 000 constraints", chain("pred C(x::[-1..1]) iff ", "x <> 0", "&", 100000), "", 1,
       "m.zq:1:1: error 02C5: the module's labels and code relocations are more than the code generator's work arena "
       "holds, whose size is fixed at 1024 KB. Split the module."},
      {"a conjunction of 100 000 tests", chain("proc C(x:<I) iff ", "x = x", "&", 100000), "", 1,
       "m.zq:1:1: error 02C5: the module's code is larger than the code image, whose size is fixed at 1024 KB. Split "
       "the module."},
      {"255 routines", routines(255), "R255(x)\n", 0, "x = 255"},
      {"256 routines", routines(256), "", 1,
       "m.zq:256:1:  Too many routines for one module (more than 255: a module file's entry table has at most 256 "
       "rows, one of them the start of its data). Split the module."},
      // A type's descriptor takes a row too.
      {"254 routines and a type", "T = [1..9]\n" + routines(254), "R254(x)\n", 0, "x = 254"},
      {"255 routines and a type", "T = [1..9]\n" + routines(255), "", 1,
       "m.zq:256:1:  Too many routines for one module (more than 254 beside the 1 rows of its types and typed "
       "constants: a module file's entry table has at most 256 rows, one of them the start of its data). Split the "
       "module."},
      {"100 000 brackets in a query", "proc N(x:>I) iff x = 1\n", "one l l = " + nested("[", "1", "]", 100000), 1,
       std::string("q.zqq:257:1") + tooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zqtest::TempFolder dir("zqc");
    dir.write("m.zq", c.module);
    if (!c.query.empty()) dir.write("q.zqq", c.query);
    Outcome r = zqc(dir, c.query.empty() ? "m.zq" : "m.zq q.zqq");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.substr(0, 2000);
    EXPECT_NE((c.exitCode ? r.err : r.out).find(c.says), std::string::npos) << r.err.substr(0, 2000) << r.out.substr(0, 2000);
    EXPECT_EQ(r.err.find("Internal compiler error"), std::string::npos);
    EXPECT_EQ(r.err.find("C00000FD"), std::string::npos);
  }
}

// ---- every corpus program, end to end ------------------------------------------------------------
// Each program's expected results are computed here independently.

// Every assignment of 1..colours to the regions, counted where no border joins equal colours.
int colourings(int regions, int colours, const std::vector<std::pair<int, int>>& borders) {
  int total = 0, all = 1;
  for (int i = 0; i < regions; i++) all *= colours;
  for (int code = 0; code < all; code++) {
    std::vector<int> c(regions);
    for (int i = 0, v = code; i < regions; i++, v /= colours) c[i] = v % colours;
    bool ok = true;
    for (auto& b : borders) ok = ok && c[b.first] != c[b.second];
    total += ok;
  }
  return total;
}

// SEND + MORE = MONEY over distinct digits without leading zeros, by trying every assignment:
// the solutions as "s e n d m o r y" digit strings.
std::vector<std::string> sendMoreMoney() {
  std::vector<std::string> out;
  int d[8];
  std::function<void(int, unsigned)> place = [&](int k, unsigned used) {
    if (k == 8) {
      int s = d[0], e = d[1], n = d[2], dd = d[3], m = d[4], o = d[5], r = d[6], y = d[7];
      if (s == 0 || m == 0) return;
      int send = 1000 * s + 100 * e + 10 * n + dd, more = 1000 * m + 100 * o + 10 * r + e;
      int money = 10000 * m + 1000 * o + 100 * n + 10 * e + y;
      if (send + more != money) return;
      std::string t;
      for (int v : d) t += char('0' + v);
      out.push_back(t);
      return;
    }
    for (int v = 0; v < 10; v++)
      if (!(used >> v & 1)) d[k] = v, place(k + 1, used | 1u << v);
  };
  place(0, 0);
  return out;
}

// The value printed for a name: "name = value" on a line of its own.
std::string printed(const std::string& text, const std::string& name) {
  std::smatch m;
  std::regex line("(?:^|\n)" + name + " = ([^\n]*)");
  return std::regex_search(text, m, line) ? m[1].str() : std::string();
}

struct CorpusCase {
  const char* name;
  std::vector<std::string> sources;  // modules in build order, then the query
  const char* resultsFile;           // the query's destination; nullptr: the results console
  std::function<void(const std::string& results)> check;
};

std::ostream& operator<<(std::ostream& o, const CorpusCase& c) { return o << c.name; }

const CorpusCase kCorpus[] = {
    {"queens", {"nqueens.zq", "queens.zqq"}, "queens.txt",
     [](const std::string& r) {
       EXPECT_NE(r.find("Number of solutions: " + std::to_string(queensCount(8)) + " "), std::string::npos) << r;
       for (const auto& p : placements(r, 8)) EXPECT_TRUE(valid(p));
     }},
    {"factorial", {"bigfact.zq", "fact.zqq"}, nullptr,
     [](const std::string& r) {
       std::string f = factorialText(30);
       EXPECT_EQ(printed(r, "f"), f) << r;
       EXPECT_EQ(printed(r, "n"), std::to_string(f.size())) << r;
       EXPECT_NE(r.find("\nSuccess\n"), std::string::npos) << r;
     }},
    {"colouring", {"colour.zq", "colours.zqq"}, nullptr,
     [](const std::string& r) {
       int n = colourings(6, 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 5}, {3, 5}});
       EXPECT_NE(r.find("Number of solutions: " + std::to_string(n) + " "), std::string::npos) << r;
       EXPECT_EQ(count(r, "___ Solution:"), n);
     }},
    {"money", {"puzzle.zq", "money.zqq"}, nullptr,
     [](const std::string& r) {
       std::vector<std::string> all = sendMoreMoney();
       ASSERT_EQ(all.size(), 1u);
       const char* names[] = {"s", "e", "n", "d", "m", "o", "r", "y"};
       for (int i = 0; i < 8; i++) EXPECT_EQ(printed(r, names[i]), std::string(1, all[0][i])) << names[i] << r;
       EXPECT_NE(r.find("\nSuccess\n"), std::string::npos) << r;
     }},
    {"report", {"bigfact.zq", "puzzle.zq", "report.zq", "reports.zqq"}, nullptr,
     [](const std::string& r) {
       EXPECT_NE(r.find(factorialText(12)), std::string::npos) << r;
       EXPECT_NE(r.find("\nSuccess\n"), std::string::npos) << r;
     }},
};

class Corpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(Corpus, RunsEndToEnd) {
  const CorpusCase& c = GetParam();
  zqtest::TempFolder dir("zqc");
  std::string args;
  for (const std::string& s : c.sources) {
    dir.write(s, corpus(s));
    args += " " + s;
  }
  Outcome r = zqc(dir, args);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(r.err.find(": error"), std::string::npos) << r.err;
  c.check(c.resultsFile ? dir.read(c.resultsFile) : r.out);
}

INSTANTIATE_TEST_SUITE_P(Programs, Corpus, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusCase>& i) { return std::string(i.param.name); });

// Every program of the corpus is in the table above.
TEST(Corpus, TableNamesEveryProgram) {
  std::set<std::string> listed;
  for (const CorpusCase& c : kCorpus) listed.insert(c.sources.begin(), c.sources.end());
  for (const auto& f : std::filesystem::directory_iterator(ZQ_CORPUS_DIR))
    EXPECT_TRUE(listed.count(f.path().filename().string())) << f.path().filename() << " is not run";
}

// A standalone program: the query is written as Release\QUERY.exe, started with CreateProcess
// (which runs a PE program through the host zqrun) and writes its results file on its own.
TEST(Zqc, StandaloneProgramRunsThroughTheHost) {
  zqtest::TempFolder dir("zqc");
  dir.write("nqueens.zq", corpus("nqueens.zq"));
  dir.write("queens.zqq", corpus("queens.zqq"));
  Outcome r = zqc(dir, "-x nqueens.zq queens.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "Release/queens.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Release/queens.dll"));
  std::string results = dir.read("queens.txt");
  EXPECT_NE(results.find("Number of solutions: " + std::to_string(queensCount(8)) + " "), std::string::npos)
      << results;
  EXPECT_EQ((int)placements(results, 8).size(), queensCount(8));

  // The program runs again on its own, through the host, without the compiler.
  std::filesystem::remove(dir / "queens.txt");
  std::string err;
  EXPECT_EQ(zqrun(dir, "Release/queens.exe", &err), 0) << err;
  EXPECT_NE(dir.read("queens.txt").find("Number of solutions: 92 "), std::string::npos);

  // A damaged program is refused by the host, which names the file; without a checksum (as
  // earlier builds wrote programs) it still runs.
  const std::string good = dir.read("Release/queens.exe");
  ASSERT_NE(checkSumField(good), 0u);
  struct Damaged {
    const char* what;
    std::function<void(std::string&)> apply;
    int exitCode;
  } damages[] = {
      {"one bit of data", [](std::string& b) { flip(b, inside(b, ".data", 8), 0x20); }, 1},
      {"code zeroed", [](std::string& b) { zeroSection(b, ".text"); }, 1},
      {"no checksum", [](std::string& b) { std::memset(&b[0xD8], 0, 4); }, 0},
  };
  for (const Damaged& d : damages) {
    SCOPED_TRACE(d.what);
    std::string b = good;
    d.apply(b);
    dir.write("Release/queens.exe", b);
    std::filesystem::remove(dir / "queens.txt");
    EXPECT_EQ(zqrun(dir, "Release/queens.exe", &err), d.exitCode) << err;
    if (d.exitCode)
      EXPECT_NE(err.find("cannot load Release/queens.exe [1392]: the file is damaged"), std::string::npos) << err;
    else
      EXPECT_NE(dir.read("queens.txt").find("Number of solutions: 92 "), std::string::npos) << err;
  }

  // A run-time error in a standalone program gives the same exit code as inside the IDE.
  dir.write("div.zq", "proc Div(a:<I, b:<I, c:>I) iff c = a / b\n");
  dir.write("divide.zqq", "Div(1, 0, c)\n");
  r = zqc(dir, "-x div.zq divide.zqq");
  EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
  EXPECT_NE(r.out.find("Task aborted."), std::string::npos) << r.out;
}

// A query run from the command line without a display, by zqc or as a standalone program under
// the host, loads none of the display libraries (the dynamic loader's record of what it loads):
// nothing is shown, so nothing is drawn.  The host loads no library of the system either: it
// carries them.
TEST(Zqc, CommandLineQueriesLoadNoDisplayLibrary) {
  zqtest::TempFolder dir("zqc");
  dir.write("nqueens.zq", corpus("nqueens.zq"));
  dir.write("one.zqq", "one c1, c2, c3, c4, c5, c6, c7, c8 Queens(c1, c2, c3, c4, c5, c6, c7, c8)\n");
  Outcome r = zqc(dir, "-x nqueens.zq one.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const struct {
    const char* what;
    const char* command;
    bool carriesLibraries;  // the layer, the run-time library and the C++ library linked into it
  } runs[] = {
      {"zqc", "'" ZQ_ZQC "' nqueens.zq one.zqq", false},
      {"zqrun", "'" ZQ_ZQRUN "' Release/one.exe", true},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    std::string cmd = "cd '" + dir.path().string() + "' && env -u DISPLAY LD_DEBUG=files " + run.command +
                      " >out.txt 2>loaded.txt";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string out = dir.read("out.txt"), loaded = dir.read("loaded.txt");
    EXPECT_NE(out.find("c8 = 1"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSuccess"), std::string::npos) << out;
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "no record of the loaded libraries";
    for (const char* lib : {"libX11", "libcairo", "libfontconfig", "libfreetype", "libpixman", "libpng"})
      EXPECT_EQ(loaded.find(lib), std::string::npos) << lib << " was loaded";
    // The host's copy of the run-time library is the one the program binds to: a second one
    // loaded from libZqRTL.so would have its own heap and handle tables.
    for (const char* lib : {"libZqRTL", "libzqw32", "libstdc++"})
      EXPECT_EQ(loaded.find(lib) == std::string::npos, run.carriesLibraries) << lib;
  }
}

// The host refuses what is not a program: the usage, a missing file, a module (a DLL).
TEST(Zqc, HostRefusesWhatIsNotAProgram) {
  zqtest::TempFolder dir("zqc");
  dir.write("one.zq", "proc Id(x:<I, y:>I) iff y = x\n");
  ASSERT_EQ(zqc(dir, "one.zq").exitCode, 0);
  struct Case {
    const char* args;
    int exitCode;
    const char* says;
  } cases[] = {
      {"", 64, "usage: zqrun PROGRAM.exe"},
      {"Release/none.exe", 1, "cannot load"},
      {"Release/one.dll", 1, "is not a program [193]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string err;
    EXPECT_EQ(zqrun(dir, c.args, &err), c.exitCode);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

// The head of a list whose element has several fields is the head record, a tuple of those
// fields: read from a value list (its fields and the record whole) and from a logical one.
TEST(Zqc, HeadOfAListOfSeveralFieldsIsItsRecord) {
  zqtest::TempFolder dir("zqc");
  dir.write("heads.zq",
            "Pairs = list (a : I, b : S)\n"
            "proc First(l:<Pairs, a:>I, b:>S) iff p = l.h & a = p.a & b = p.b\n"
            "proc Second(l:<Pairs, b:>S, n:>I) iff b = l.t.h.b & q = l.t.h & n = q.a\n"
            "pred Head(a:>I, s:>S) iff l :: Pairs & l = (4, 'four'), Nil & p = l.h & a = p.a & s = p.b\n"
            "pred Every(a:>I, b:>S, c:>S, n:>I, d:>I, e:>S) iff\n"
            "  First(((1, 'one'), (2, 'two'), Nil), a, b) & Second(((1, 'one'), (2, 'two'), Nil), c, n) & Head(d, e)\n");
  dir.write("ask.zqq", "one a, b, c, n, d, e Every(a, b, c, n, d, e)\n");
  Outcome r = zqc(dir, "heads.zq ask.zqq");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("\na = 1\nb = one\nc = two\nn = 2\nd = 4\ne = four\nSuccess"), std::string::npos) << r.out;
}

}  // namespace
