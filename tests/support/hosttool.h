// Host programs (binutils) run from the tests through the Windows layer, and objdump's
// disassembly read back line by line.
#pragma once
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zqtest {

// Runs a host tool with its standard output going to a file; the exit code, or -1.
inline int runTool(const std::string& program, const std::string& args, const std::string& out) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE h = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = h;
  si.hStdError = h;
  PROCESS_INFORMATION pi;
  std::string cmd = "\"" + program + "\" " + args;
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  BOOL ok = CreateProcessA(program.c_str(), line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
  CloseHandle(h);
  if (!ok) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return (int)code;
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct ObjLine {
  DWORD offset;
  int length;
  std::string text;
};

inline std::vector<ObjLine> parseObjdump(const std::string& out) {
  std::vector<ObjLine> lines;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l)) {
    size_t colon = l.find(":\t");
    if (colon == std::string::npos) continue;
    std::string off = l.substr(0, colon);
    size_t p = off.find_first_not_of(' ');
    if (p == std::string::npos) continue;
    off = off.substr(p);
    if (off.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    std::string rest = l.substr(colon + 2);
    size_t tab = rest.find('\t');
    std::string bytes = tab == std::string::npos ? rest : rest.substr(0, tab);
    std::string text = tab == std::string::npos ? "" : rest.substr(tab + 1);
    int n = 0;
    std::istringstream bs(bytes);
    std::string b;
    while (bs >> b) n++;
    // Single-space the text.
    std::string t;
    bool space = false;
    for (char ch : text) {
      if (ch == ' ' || ch == '\t') {
        space = !t.empty();
      } else {
        if (space) t += ' ';
        space = false;
        t += ch;
      }
    }
    lines.push_back({(DWORD)strtoul(off.c_str(), NULL, 16), n, t});
  }
  return lines;
}

}  // namespace zqtest
