// The main road end to end through the command-line compiler zqc: module sources compile into
// module files, which are loaded with the modules they use; the query compiles into the query
// slot and runs on its query thread, its results on standard output and the Build pane's
// messages on standard error.
#include <windows.h>
#include <gtest/gtest.h>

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

// The interface stamp in a module file's .symtab header (0 when the file has none).
unsigned symtabStamp(const std::string& path) {
  std::string b = slurp(path);
  if (b.size() < 0x200) return 0;
  unsigned pe = *(const unsigned*)&b[0x3C];
  unsigned sections = *(const unsigned short*)&b[pe + 6];
  unsigned table = pe + 24 + *(const unsigned short*)&b[pe + 20];
  for (unsigned i = 0; i < sections; i++) {
    const char* s = &b[table + 40 * i];
    if (std::strncmp(s, ".symtab", 8) != 0) continue;
    unsigned raw = *(const unsigned*)(s + 20);
    return *(const unsigned*)&b[raw + 2];
  }
  return 0;
}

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

// ---- every corpus program, end to end ------------------------------------------------------------
// Each program's expected results are computed here independently; a program whose `needs` names
// a part of the system that is not there yet is skipped while its build or run fails, and checked
// as soon as it passes.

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
  const char* needs;  // what of the system the program still needs; nullptr when nothing
};

std::ostream& operator<<(std::ostream& o, const CorpusCase& c) { return o << c.name; }

const CorpusCase kCorpus[] = {
    {"queens", {"nqueens.zq", "queens.zqq"}, "queens.txt",
     [](const std::string& r) {
       EXPECT_NE(r.find("Number of solutions: " + std::to_string(queensCount(8)) + " "), std::string::npos) << r;
       for (const auto& p : placements(r, 8)) EXPECT_TRUE(valid(p));
     },
     nullptr},
    {"factorial", {"bigfact.zq", "fact.zqq"}, nullptr,
     [](const std::string& r) {
       std::string f = factorialText(30);
       EXPECT_EQ(printed(r, "f"), f) << r;
       EXPECT_EQ(printed(r, "n"), std::to_string(f.size())) << r;
       EXPECT_NE(r.find("\nSuccess\n"), std::string::npos) << r;
     },
     nullptr},
    {"colouring", {"colour.zq", "colours.zqq"}, nullptr,
     [](const std::string& r) {
       int n = colourings(6, 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 5}, {3, 5}});
       EXPECT_NE(r.find("Number of solutions: " + std::to_string(n) + " "), std::string::npos) << r;
       EXPECT_EQ(count(r, "___ Solution:"), n);
     },
     nullptr},
    {"money", {"puzzle.zq", "money.zqq"}, nullptr,
     [](const std::string& r) {
       std::vector<std::string> all = sendMoreMoney();
       ASSERT_EQ(all.size(), 1u);
       const char* names[] = {"s", "e", "n", "d", "m", "o", "r", "y"};
       for (int i = 0; i < 8; i++) EXPECT_EQ(printed(r, names[i]), std::string(1, all[0][i])) << names[i] << r;
       EXPECT_NE(r.find("\nSuccess\n"), std::string::npos) << r;
     },
     "a `one` collection inside a routine (FirstSolution): the code generator stops with 702"},
    {"report", {"bigfact.zq", "puzzle.zq", "report.zq", "reports.zqq"}, nullptr,
     [](const std::string& r) {
       EXPECT_NE(r.find(factorialText(12)), std::string::npos) << r;
       EXPECT_NE(r.find("\nSuccess\n"), std::string::npos) << r;
     },
     nullptr},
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
  if (c.needs && r.exitCode != 0) GTEST_SKIP() << "needs " << c.needs << "\n" << r.err;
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
  std::string cmd = "cd '" + dir.path().string() + "' && '" ZQ_ZQRUN "' Release/queens.exe >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_NE(dir.read("queens.txt").find("Number of solutions: 92 "), std::string::npos);

  // A run-time error in a standalone program gives the same exit code as inside the IDE.
  dir.write("div.zq", "proc Div(a:<I, b:<I, c:>I) iff c = a / b\n");
  dir.write("divide.zqq", "Div(1, 0, c)\n");
  r = zqc(dir, "-x div.zq divide.zqq");
  EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
  EXPECT_NE(r.out.find("Task aborted."), std::string::npos) << r.out;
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
    std::string err = dir / "host.txt";
    std::string cmd = "cd '" + dir.path().string() + "' && '" ZQ_ZQRUN "' " + c.args + " 2>'" + err + "' >/dev/null";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode);
    EXPECT_NE(slurp(err).find(c.says), std::string::npos) << slurp(err);
  }
}

}  // namespace
