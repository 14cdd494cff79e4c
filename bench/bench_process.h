// Whole programs run from a benchmark: a process of its own, its output into a file, waited for.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>

// Runs commandLine in folder (NULL: this process's folder) with its standard output in the file
// out, and its standard error there too when errorsToo (else this process's), and waits for its
// end.  Returns the wall time from the start to the end in seconds, negative when it did not
// run; *code, when given, gets its exit code.
inline double benchRunProcess(const std::string& commandLine, const std::string& out, const char* folder,
                              bool errorsToo, DWORD* code = NULL) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE o = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
  if (o == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = o;
  si.hStdError = errorsToo ? o : GetStdHandle(STD_ERROR_HANDLE);
  std::string line = commandLine;
  PROCESS_INFORMATION pi = {};
  auto t0 = std::chrono::steady_clock::now();
  BOOL started = CreateProcessA(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, folder, &si, &pi);
  CloseHandle(o);
  if (!started) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (code) GetExitCodeProcess(pi.hProcess, code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return s;
}
