// Opening documents and folders, and starting programs, as the desktop's shell does.
//
// The verb "open" (or none) on a document or a folder hands it to the desktop's opener,
// `xdg-open`, found on PATH (absolute directories only).  The opener runs as a program of its own,
// started with CreateProcess (no shell): its one argument is the item's absolute host path, so a
// name is never taken for an option or split at its blanks.  On a program (a file named .exe or
// .com) the verb starts that program with the parameters as its command line, in the directory
// given.  Nothing waits for what was started, and its end is collected by the process object (no
// zombie is left).
//
// Other verbs: "explore" opens a folder as "open" does.  "runas" asks for a program to run with
// an administrator's rights; this system has no such rights to give, so the program runs with the
// caller's own (a setup program or an updater still runs and finds out for itself what it may
// change).  Any other verb, and "runas" on anything but a program, has no program to run
// (SE_ERR_NOASSOC).
#include "shell_internal.h"
#include "paths.h"

#include <w32/testhooks.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace w32;

static_assert(sizeof(SHELLEXECUTEINFOA) == 60 && offsetof(SHELLEXECUTEINFOA, hProcess) == 56);

namespace {

std::atomic<W32ShellExecuteHook> gHook{nullptr};

HINSTANCE result(uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

bool sameNoCase(const char* a, const char* b) { return equalNoCase(a, b); }

// The opener's host path (UTF-8) from PATH; empty when there is none.
std::string findOpener() {
  std::string path(256, '\0');
  for (;;) {
    DWORD n = GetEnvironmentVariableA("PATH", path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n);  // the size it needs, with the terminator
  }
  for (size_t i = 0; i <= path.size();) {
    size_t j = path.find(':', i);
    if (j == std::string::npos) j = path.size();
    std::string dir = path.substr(i, j - i);
    i = j + 1;
    if (dir.empty() || dir[0] != '/') continue;  // only absolute directories: never the current one
    std::string p = ansiToUtf8(dir) + "/xdg-open";
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0) return p;
  }
  return std::string();
}

// A program by its name, as the shell tells programs from documents.
bool isProgramName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  return equalNoCase(ext, ".exe") || equalNoCase(ext, ".com");
}

// ShellExecute's work: the result (over 32 on success) and the last error; *process (when not
// NULL) gets the handle of the process started.
uintptr_t execute(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show, HANDLE* process) {
  if (process) *process = nullptr;
  if (W32ShellExecuteHook hook = gHook.load()) {
    uintptr_t r = reinterpret_cast<uintptr_t>(hook(verb, file, params, dir, show));
    if (r <= 32) SetLastError(r == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : r ? static_cast<DWORD>(r) : ERROR_NOT_ENOUGH_MEMORY);
    return r;
  }
  bool open = !verb || !*verb || sameNoCase(verb, "open");
  bool explore = verb && sameNoCase(verb, "explore");
  if (!file || !*file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return SE_ERR_FNF;
  }
  // The item: relative names are taken from the directory given, else the current one.
  std::string name = file;
  HostPath hp;
  bool rooted = name[0] == '\\' || name[0] == '/' || (name.size() >= 2 && name[1] == ':');
  if (!rooted && dir && *dir) {
    std::string d = dir;
    if (d.back() != '\\' && d.back() != '/') d += '\\';
    name = d + name;
  }
  if (!resolvePath(name.c_str(), &hp)) return GetLastError() == ERROR_PATH_NOT_FOUND ? SE_ERR_PNF : SE_ERR_FNF;
  if (!hp.exists()) {
    DWORD e = hp.missingError();
    SetLastError(e);
    return e == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF : SE_ERR_PNF;
  }
  struct stat st;
  bool folder = stat(hp.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bool program = !folder && isProgramName(hp.path);
  bool runas = verb && sameNoCase(verb, "runas");
  std::string app, cl;
  LPCSTR cwd = nullptr;
  if (program && (open || runas)) {
    app = utf8ToAnsi(hp.path);
    cl = quoteArg(app, true);
    if (params && *params) cl += std::string(" ") + params;
    if (dir && *dir) cwd = dir;
  } else if (open || (explore && folder)) {
    std::string opener = findOpener();
    if (opener.empty()) {
      SetLastError(ERROR_NO_ASSOCIATION);
      return SE_ERR_NOASSOC;
    }
    // The path resolved is absolute: it starts with '/', never with '-'.
    app = utf8ToAnsi(opener);
    cl = quoteArg("xdg-open", true) + " " + quoteArg(utf8ToAnsi(hp.path), false);
  } else {
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  (void)show;  // the programs started here have no window of this system to show
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(app.c_str(), cl.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd, &si, &pi)) {
    // Every failure comes back as a value of 32 or less.
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
      case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
      case ERROR_DIRECTORY: SetLastError(ERROR_PATH_NOT_FOUND); return SE_ERR_PNF;
      case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
      case ERROR_BAD_EXE_FORMAT: return ERROR_BAD_FORMAT;
      case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
      default: return program ? SE_ERR_ACCESSDENIED : (SetLastError(ERROR_NO_ASSOCIATION), SE_ERR_NOASSOC);
    }
  }
  CloseHandle(pi.hThread);
  if (process) *process = pi.hProcess;
  else CloseHandle(pi.hProcess);
  return 42;
}

}  // namespace

extern "C" {

HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  (void)hwnd;
  return result(execute(verb, file, params, dir, show, nullptr));
}

BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE process = nullptr;
  bool wantProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
  uintptr_t r = execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, info->nShow,
                        wantProcess ? &process : nullptr);
  info->hInstApp = result(r);
  if (wantProcess) info->hProcess = process;
  return r > 32;
}

W32ShellExecuteHook w32SetShellExecuteHook(W32ShellExecuteHook hook) { return gHook.exchange(hook); }

}  // extern "C"
