// A table of small programs, each one statement form in one argument mode over one type, run
// through zqc in-process and standalone; each cell's expected solutions are computed by the test
// itself (brute force over the small domains), or the cell names the error the compiler must give.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "forms.h"

namespace table {

// One solution: its "name = value" lines in the order the query prints them.
using Row = std::vector<std::string>;

struct Cell {
  std::string name;    // the test's name (letters, digits and '_')
  // The module's text (made by grouped() from head and part), shared by the cells of a group: the
  // test framework copies each cell, and a group's module is long.
  std::shared_ptr<const std::string> module;
  std::string query;   // one goal
  // Cells of one group share a module: its head (types and helpers) and every cell's part (its
  // routines), '@' in a part and in the query standing for the cell's own routine name.  A cell
  // the compiler refuses, or one marked alone, has a module of the head and its part only.
  std::string group, head, part;
  bool alone = false;
  std::string own;  // head and part: the module run when the group's module does not compile
  std::vector<Row> want;  // the solutions, in any order (a query without solutions: none)
  int error = 0;       // a cell the compiler refuses: the error's number ...
  std::string text;    // ... and its text
  std::string notSaid;  // words the build messages must not hold (a wrong warning, a reason left out)
  std::string known;   // a fault the cell shows today ("A1", "N3"): the cell is skipped, naming it
  std::string printed;  // text the results console must show (what Print wrote)
  int raised = 0;  // a run-time error the run must end with (its number, or the processor's exception code)
  bool runOnly = false;
  // Files of the cell's folder made before each run: each written with its text (an empty text
  // removes the file), then the setup query run (it fills data files the cell reads).
  std::vector<std::pair<std::string, std::string>> files;
  std::string setup;  // the query's solutions are not compared (only that it runs and ends)
  // The module n that the cell's module uses (its head then starts with "use 'n'"), compiled first.
  std::string used;
};

inline void PrintTo(const Cell& c, std::ostream* os) { *os << c.name; }

// Gives each cell its module and its routine's name.
inline std::vector<Cell> grouped(std::vector<Cell> cells) {
  std::map<std::string, std::string> text;
  std::map<std::string, int> count;
  auto own = [](std::string s, const std::string& name) {
    for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at)) s.replace(at, 1, name);
    return s;
  };
  for (Cell& c : cells) {
    std::string name = "Rt" + std::to_string(++count[c.group]);
    c.part = own(c.part, name);
    c.query = own(c.query, name);
    if (!c.error && !c.alone && c.known.empty()) text[c.group] += c.part;
  }
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const std::string>> shared;
  for (Cell& c : cells) {
    c.own = c.head + c.part;
    if (c.error || c.alone || !c.known.empty()) {
      c.module = std::make_shared<const std::string>(c.own);
      continue;
    }
    auto& m = shared[{c.group, c.head}];
    if (!m) m = std::make_shared<const std::string>(c.head + text[c.group]);
    c.module = m;
  }
  return cells;
}

// The faults cells show today, by a pattern of their names (the whole name matches): each cell
// matched keeps its expected answer and is skipped naming the fault.  A cell of a known fault runs
// in a module of its own, so that the fault does not keep the group's module from compiling.
struct Known {
  const char* pattern;
  const char* fault;
};
inline std::vector<Cell> finish(std::vector<Cell> cells, std::initializer_list<Known> faults) {
  for (Cell& c : cells)
    for (const Known& k : faults)
      if (std::regex_match(c.name, std::regex(k.pattern))) {
        c.known = k.fault;
        break;
      }
  return grouped(cells);
}

// The cell with its fault named: it stays in the table and is skipped until the fault is mended.
inline Cell known(Cell c, const std::string& fault) {
  c.known = fault;
  return c;
}

inline std::string line(const std::string& name, const std::string& value) { return name + " = " + value; }

// The solutions a run printed: one row per "___ Solution:" banner; a query without a collector
// prints its values then "Success" (one solution) or "Failure" (none).
inline std::vector<Row> solutionsOf(const forms::Run& r) {
  std::vector<Row> rows = r.rows();
  if (!rows.empty() || r.solutions() >= 0) return rows;
  if (r.has("\nSuccess") || r.out.rfind("Success", 0) == 0) return {r.values()};
  return {};
}

inline std::string show(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& row : rows) {
    s += "  {";
    for (size_t i = 0; i < row.size(); i++) s += (i ? "; " : "") + row[i];
    s += "}\n";
  }
  return s.empty() ? "  (none)\n" : s;
}

inline std::vector<Row> sorted(std::vector<Row> rows) {
  for (Row& row : rows) std::sort(row.begin(), row.end());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The hexadecimal form in which the build messages print an error number.
inline std::string errorCode(int n) {
  char b[16];
  snprintf(b, sizeof b, "%04X", n);
  return b;
}

// Module files compiled once for every cell that shares the module, kept in a folder of the
// temporary folder named after the compiler's build and the module's text, and copied into a
// cell's folder with their times, so that zqc finds the module current.  (A module whose interface
// changed is written at the end of a second of the clock: compiled per cell, the table would wait
// half a second a cell.)
inline unsigned long long fnv(const std::string& s, unsigned long long h = 1469598103934665603ull) {
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}
inline std::string hex(unsigned long long v) {
  char b[24];
  snprintf(b, sizeof b, "%016llx", v);
  return b;
}
inline const std::filesystem::path& cacheRoot() {
  static const std::filesystem::path root = [] {
    namespace fs = std::filesystem;
    fs::path bin = fs::path(ZQ_ZQC).parent_path();
    std::string key;
    std::error_code ec;
    for (const char* f : {"zqc", "libcode.so", "libvesk.so", "libsyntax.so", "liborbin.so", "libZqRTL.so", "ZqRTL.DLL"}) {
      fs::path p = bin / f;
      key += std::string(f) + ":" + std::to_string(fs::file_size(p, ec)) + ":" +
             std::to_string((long long)fs::last_write_time(p, ec).time_since_epoch().count()) + ";";
    }
    return fs::temp_directory_path() / ("zqtable_" + hex(fnv(bin.string() + key)));
  }();
  return root;
}
// Puts the module's compiled file into the folder; false when the module does not compile (the
// cell's own run then compiles it and reports).
inline bool cachedModule(const zqtest::TempFolder& dir, const std::string& module, const std::string& used = "") {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(cacheRoot(), ec);
  std::string key = hex(fnv(module, fnv(used)));
  fs::path at = cacheRoot() / key;
  int fd = open((cacheRoot() / (key + ".lock")).c_str(), O_CREAT | O_RDWR, 0666);
  if (fd < 0) return false;
  flock(fd, LOCK_EX);
  if (!fs::exists(at / "ok") && !fs::exists(at / "failed")) {
    fs::remove_all(at, ec);
    fs::create_directories(at, ec);
    std::ofstream(at / "m.zq", std::ios::binary) << module;
    if (!used.empty()) std::ofstream(at / "n.zq", std::ios::binary) << used;
    std::string cmd = "cd '" + at.string() + "' && '" ZQ_ZQC "' " + (used.empty() ? "" : "n.zq ") + "m.zq >out.txt 2>err.txt";
    int status = std::system(cmd.c_str());
    std::ifstream in(at / "err.txt");
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(at / "Release/m.dll") &&
              (used.empty() || fs::exists(at / "Release/n.dll")) &&
              err.find(": error") == std::string::npos;
    std::ofstream(at / (ok ? "ok" : "failed")) << err;
  }
  bool ok = fs::exists(at / "ok");
  flock(fd, LOCK_UN);
  close(fd);
  if (!ok) return false;
  fs::create_directories(dir.path() / "Release", ec);
  for (const char* name : {"m", "n"}) {
    if (*name == 'n' && used.empty()) break;
    std::string source = std::string(name) + ".zq", file = std::string("Release/") + name + ".dll";
    fs::copy_file(at / source, dir.path() / source, fs::copy_options::overwrite_existing, ec);
    fs::copy_file(at / file, dir.path() / file, fs::copy_options::overwrite_existing, ec);
    fs::last_write_time(dir.path() / source, fs::last_write_time(at / source, ec), ec);
    fs::last_write_time(dir.path() / file, fs::last_write_time(at / file, ec), ec);
  }
  return !ec;
}

// Runs the cell in-process and standalone and checks each run.
inline void check(const Cell& c) {
  // TABLE_KNOWN=1 in the environment runs the cells of known faults too (to see which still fail).
  if (!c.known.empty() && !getenv("TABLE_KNOWN")) GTEST_SKIP() << "known fault " << c.known;
  std::filesystem::path parent;
  {
    zqtest::TempFolder dir("table");
    parent = dir.path().parent_path();
    // A group's module that some other cell keeps from compiling: this cell runs alone.
    // A cell that reads the module's build messages compiles the module itself.
    bool messages = c.error || !c.notSaid.empty();
    if (messages && !c.used.empty()) {
      dir.write("n.zq", c.used);
      zqtest::Outcome o = zqtest::zqc(dir, "n.zq");
      EXPECT_EQ(o.exitCode, 0) << "the used module\n" << c.used << o.err;
    }
    const std::string& module = messages || cachedModule(dir, *c.module, c.used) ? *c.module : c.own;
    if (&module != c.module.get()) cachedModule(dir, module, c.used);
    if (!std::filesystem::exists(dir.path() / "m.zq")) dir.write("m.zq", module);  // also an empty module
    for (bool standalone : {false, true}) {
      SCOPED_TRACE(standalone ? "standalone (-x)" : "in-process");
      for (auto& f : c.files) {
        std::error_code ec;
        if (f.second.empty()) std::filesystem::remove(dir.path() / f.first, ec);
        else dir.write(f.first, f.second);
      }
      if (!c.setup.empty()) {
        forms::Run s = forms::run(dir, module, c.setup + "\n");
        EXPECT_EQ(s.exitCode, 0) << "the setup query " << c.setup << "\n" << forms::show(s);
      }
      forms::Run r = forms::run(dir, module, c.query + "\n", standalone);
      if (!c.notSaid.empty()) {
        EXPECT_FALSE(r.said(c.notSaid)) << "the messages must not say \"" << c.notSaid << "\"\n" << r.err;
      }
      std::string context = "--- module (the cell's part)\n" + c.own + "--- query\n" + c.query + "\n" + forms::show(r);
      if (c.error) {
        std::string said = "error " + errorCode(c.error) + ": " + c.text;
        EXPECT_TRUE(r.said(said)) << "expected \"" << said << "\"\n" << context;
        continue;
      }
      if (c.raised) {
        std::string said = "[" + std::to_string(c.raised) + "]";
        EXPECT_TRUE(r.said(said) || r.has(said)) << "expected the run-time error " << said << "\n" << context;
        continue;
      }
      EXPECT_EQ(r.exitCode, 0) << context;
      EXPECT_EQ(r.err.find(": error"), std::string::npos) << context;
      if (!c.printed.empty()) {
        EXPECT_TRUE(r.has(c.printed)) << "expected the output to show \"" << c.printed << "\"\n" << context;
      }
      if (c.runOnly) continue;
      std::vector<Row> got = sorted(solutionsOf(r)), want = sorted(c.want);
      EXPECT_EQ(got, want) << "expected\n" << show(want) << "got\n" << show(got) << context;
    }
  }
  // A parametrised test's folder is named after it, "Suite/cell": the suite's folder goes too when
  // it is left empty.
  std::error_code ec;
  if (parent != std::filesystem::temp_directory_path()) std::filesystem::remove(parent, ec);
}

inline std::string nameOf(const ::testing::TestParamInfo<Cell>& info) { return info.param.name; }

// Every row of a product of small domains: calls f with each combination of indices.
inline void each2(int n, int m, const std::function<void(int, int)>& f) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) f(i, j);
}

// The name made of parts: each part's characters outside [A-Za-z0-9] become '_'.
inline std::string nameFrom(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) {
    if (!s.empty()) s += '_';
    for (char ch : p) s += std::isalnum((unsigned char)ch) ? ch : '_';
  }
  return s;
}

// How the results console prints an R: 16 significant digits without trailing zeros, read as
// 0.digits x 10^e, laid out by e.
inline std::string real(double v) {
  if (v == 0) return "0.";
  char b[64];
  snprintf(b, sizeof b, "%.15e", v);
  std::string s = b, sign;
  if (s[0] == '-') sign = "-", s = s.substr(1);
  size_t ex = s.find('e');
  int e = std::stoi(s.substr(ex + 1)) + 1;
  std::string digits = s.substr(0, 1) + s.substr(2, ex - 2);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  int n = (int)digits.size();
  if (e < 0) return sign + "0." + digits + "e" + std::to_string(e);
  if (e == 0) return sign + "0." + digits;
  if (e < n) return sign + digits.substr(0, e) + "." + digits.substr(e);
  int r = e - n;
  if (r > 3) return sign + digits + "e" + std::to_string(r);
  return sign + digits + std::string(r, '0') + ".";
}

// A scalar type of the table: the type values are written in, the declarations it needs, the
// enumerable domain of its logical variables (its values are vals as well) and a few values in
// ascending order, as written in source and as printed.
struct Scalar {
  std::string id;    // the family's name in test names
  std::string type;  // the type of value variables
  std::string decl;  // module lines declaring the types
  std::string dom;   // the type of logical variables ("": the type cannot be enumerated)
  std::vector<std::string> src, shown;
  bool numeric = true;
  int n() const { return (int)src.size(); }
  // The routine that gives value i of the list: Vx(i, v).
  std::string vx() const {
    std::string s = "proc Vx(i :< [0.." + std::to_string(n() - 1) + "], v :> " + type + ") iff case i of ";
    for (int i = 0; i < n(); i++) s += std::to_string(i) + " => v = " + src[i] + (i + 1 < n() ? "; " : " end\n");
    return s;
  }
  std::string range() const { return "[0.." + std::to_string(n() - 1) + "]"; }
};

inline const std::vector<Scalar>& scalars() {
  static const std::vector<Scalar> all = {
      {"I", "I", "D = [-1..2]\n", "D", {"-1", "0", "1", "2"}, {"-1", "0", "1", "2"}},
      {"L32", "L32", "D = L32[-1..2]\n", "D", {"-1", "0", "1", "2"}, {"-1", "0", "1", "2"}},
      {"L", "L", "D = L[99999999999999999999..100000000000000000002]\n", "D",
       {"99999999999999999999", "100000000000000000000", "100000000000000000001", "100000000000000000002"},
       {"99999999999999999999", "100000000000000000000", "100000000000000000001", "100000000000000000002"}},
      {"R", "R", "", "", {"-1.5", "0.0", "0.5", "2.25"}, {"-1.5", "0.", "0.5", "2.25"}},
      {"S", "S", "", "", {"'a'", "'ab'", "'b'", "'ba'"}, {"a", "ab", "b", "ba"}, false},
      {"En", "Col", "Col = Red | Green | Blue\n", "Col", {"Red", "Green", "Blue"}, {"Red", "Green", "Blue"}, false},
      {"Rg", "Rg", "Rg = [5..8]\n", "Rg", {"5", "6", "7", "8"}, {"5", "6", "7", "8"}},
  };
  return all;
}

}  // namespace table
