// What benchmarks share: whole programs run in a process of their own, their output into a file,
// waited for; and whole files written and read.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>

// Writes text as the whole of the file at path; false when it could not be written.
inline bool benchWriteFile(const std::string& path, const std::string& text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &done, NULL) && done == text.size();
  CloseHandle(h);
  return ok != FALSE;
}

// The whole of the file at path ("" when it cannot be opened); a writer may still have it open.
inline std::string benchReadFile(const std::string& path) {
  std::string text;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, NULL) && got) text.append(buf, got);
  CloseHandle(h);
  return text;
}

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
