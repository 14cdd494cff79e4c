// What the results console shows, for the run-time library's tests.
#pragma once
#include <string>
#include <vector>

#include "console.h"

namespace rtltest {

// The console's rows that are not blank, each without its trailing blanks and followed by
// rowEnd (by default nothing, so that a text the console wrapped is found whole).
inline std::string consoleText(const std::string& rowEnd = "") {
  int w = 0, h = 0;
  rtlConsoleGetSize(&w, &h);
  std::string all;
  std::vector<char> row(w + 1);
  for (int r = 0; r < h; r++) {
    rtlConsoleReadRow(r, row.data(), w + 1);
    std::string s(row.data());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty()) all += s + rowEnd;
  }
  return all;
}

}  // namespace rtltest
