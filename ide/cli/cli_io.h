// What the command-line programs share: writing to a standard handle and reading the results
// console's log back.
#pragma once
#include <windows.h>

#include <string>

namespace zqcli {

// All of s to the standard handle which (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE).
inline void writeTo(DWORD which, const std::string& s) {
  HANDLE h = GetStdHandle(which);
  DWORD done = 0;
  for (size_t at = 0; at < s.size(); at += done)
    if (!WriteFile(h, s.data() + at, (DWORD)(s.size() - at), &done, NULL) || done == 0) return;
}

// The results console's text: its log file read back from the start, lines ending in "\n".
inline std::string readLog(HANDLE log) {
  std::string out;
  SetFilePointer(log, 0, NULL, FILE_BEGIN);
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(log, buf, sizeof buf, &n, NULL) && n > 0) out.append(buf, n);
  std::string text;
  for (size_t i = 0; i < out.size(); i++)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) text += out[i];
  return text;
}

}  // namespace zqcli
