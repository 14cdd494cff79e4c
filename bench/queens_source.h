// The N-queens problem as a module source and a query, for the benchmarks that compile it: the
// queen of row i stands in column ci; no two share a column (_AllDifferent) or a diagonal (Apart).
#pragma once
#include <string>

inline std::string queensModule(int n) {
  std::string t = "Col = [1.." + std::to_string(n) + "]\n";
  t += "local pred Apart(a::Col, b::Col, d:<I) iff a <> b + d & b <> a + d\n";
  t += "pred Queens(";
  for (int i = 1; i <= n; i++) t += (i > 1 ? ", c" : "c") + std::to_string(i) + "::Col";
  t += ") iff\n  _AllDifferent(";
  for (int i = 1; i <= n; i++) t += (i > 1 ? ", c" : "c") + std::to_string(i);
  t += ")";
  for (int i = 1; i <= n; i++)
    for (int j = i + 1; j <= n; j++)
      t += " &\n  Apart(c" + std::to_string(i) + ", c" + std::to_string(j) + ", " + std::to_string(j - i) + ")";
  return t + "\n";
}

// Every solution written to the text file `results` by `all ... in`.
inline std::string queensQuery(int n, const std::string& results) {
  std::string vars;
  for (int i = 1; i <= n; i++) vars += (i > 1 ? ", c" : "c") + std::to_string(i);
  return "all " + vars + " in '" + results + "' Queens(" + vars + ")\n";
}
