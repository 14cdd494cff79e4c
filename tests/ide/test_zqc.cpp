// The main road end to end through the command-line compiler zqc: module sources compile into
// module files, which are loaded with the modules they use; the query compiles into the query
// slot and runs on its query thread, its results on standard output and the Build pane's
// messages on standard error.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "../support/zqtest.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs zqc in the folder with the arguments (file names relative to the folder).
Outcome zqc(const zqtest::TempFolder& dir, const std::string& args) {
  std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::string cmd = "cd '" + dir.path().string() + "' && '" ZQ_ZQC "' -t 120 " + args + " >'" + out + "' 2>'" + err + "'";
  Outcome r;
  int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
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

}  // namespace
