// Programs of the language run end to end through the command-line compiler zqc, in-process and
// as a standalone program (-x), for tests that check what compiled code computes.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../zqc_run.h"

namespace forms {

// What one run of a module and its query gave.
struct Run {
  int exitCode = -1;
  std::string out;  // the results console
  std::string err;  // the build messages
  bool has(const std::string& what) const { return out.find(what) != std::string::npos; }
  bool said(const std::string& what) const { return err.find(what) != std::string::npos; }
  // The number after "Number of solutions: " (-1 when the summary has none).
  int solutions() const {
    std::smatch m;
    static const std::regex re("Number of solutions: ([0-9]+)");
    return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
  }
  // The solutions as sets of "name = value" lines: one entry per "___ Solution:" banner, the
  // lines printed before it.
  std::vector<std::vector<std::string>> rows() const {
    std::vector<std::vector<std::string>> all;
    std::vector<std::string> row;
    size_t at = 0;
    while (at < out.size()) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("___ Solution:", 0) == 0) {
        all.push_back(row);
        row.clear();
      } else if (line.find(" = ") != std::string::npos) {
        row.push_back(line);
      }
      at = end + 1;
    }
    return all;
  }
  // The "name = value" lines of the whole output (for a query of one solution).
  std::vector<std::string> values() const {
    std::vector<std::string> v;
    for (auto& r : rows()) v.insert(v.end(), r.begin(), r.end());
    size_t at = 0;
    if (rows().empty())
      while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        if (line.find(" = ") != std::string::npos && line.rfind("Number of", 0) != 0) v.push_back(line);
        at = end + 1;
      }
    return v;
  }
};

// Writes the module and the query into the folder and runs zqc on them (standalone with
// standalone = true).  The module is compiled again only when its text changed.
inline Run run(const zqtest::TempFolder& dir, const std::string& module, const std::string& query,
               bool standalone = false) {
  if (dir.read("m.zq") != module) dir.write("m.zq", module);
  dir.write("q.zqq", query);
  zqtest::Outcome o = zqtest::zqc(dir, std::string(standalone ? "-x " : "") + "m.zq q.zqq");
  Run r;
  r.exitCode = o.exitCode;
  r.out = o.out;
  r.err = o.err;
  return r;
}

// The text of a run for a failure message.
inline std::string show(const Run& r) { return "exit " + std::to_string(r.exitCode) + "\n--- out\n" + r.out + "--- err\n" + r.err; }

}  // namespace forms
