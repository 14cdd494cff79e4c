// The user's folders: the Windows folders a program asks the shell for, found where the desktop
// standards put their counterparts here.
//
//   CSIDL_APPDATA         XDG_CONFIG_HOME, else ~/.config (settings that go with the user)
//   CSIDL_LOCAL_APPDATA   XDG_DATA_HOME, else ~/.local/share
//   CSIDL_PERSONAL        XDG_DOCUMENTS_DIR when the environment has it, else the home folder
//   CSIDL_COMMON_APPDATA  the first folder of XDG_DATA_DIRS, else /usr/local/share (data of
//                         every user, written by administrators)
//   CSIDL_PROGRAM_FILES   /opt (where programs outside the system's own packages are installed)
//
// Paths are given as every path of the layer (see paths.h): the host's absolute path with forward
// slashes, in code page 1252, without a trailing separator.
#define _FILE_OFFSET_BITS 64
#include "shell_internal.h"
#include "paths.h"

#include <shlobj.h>

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace w32;

namespace w32::shell {
namespace {

// An environment variable as a host path; "" when unset, empty or not absolute (the XDG rules
// say a relative one is to be ignored).
std::string absoluteVariable(const char* name) {
  char buf[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf || buf[0] != '/') return std::string();
  return ansiToUtf8(std::string(buf, n));
}

std::string withoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string homeFolder() {
  std::string home = absoluteVariable("HOME");
  if (home.empty()) {
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  return withoutTrailingSlash(home);
}

namespace {

// An XDG base folder: the variable's folder, else the one under the home folder.
std::string baseFolder(const char* variable, const char* underHome) {
  std::string p = absoluteVariable(variable);
  if (!p.empty()) return withoutTrailingSlash(p);
  std::string home = homeFolder();
  return home.empty() ? home : home + underHome;
}

}  // namespace

std::string configHome() { return baseFolder("XDG_CONFIG_HOME", "/.config"); }
std::string dataHome() { return baseFolder("XDG_DATA_HOME", "/.local/share"); }
std::string cacheHome() { return baseFolder("XDG_CACHE_HOME", "/.cache"); }

bool makeFolders(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return false;
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  for (size_t i = 1; i <= hostPath.size(); i++) {
    if (i < hostPath.size() && hostPath[i] != '/') continue;
    std::string part = hostPath.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace w32::shell

namespace {

// The documents folder as the desktop's user-dirs settings give it in the environment:
// absolute, or "$HOME/..." as those settings write it.
std::string documentsFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableA("XDG_DOCUMENTS_DIR", buf, sizeof buf);
  std::string v = (n && n < sizeof buf) ? ansiToUtf8(std::string(buf, n)) : std::string();
  std::string home = shell::homeFolder();
  if (v.compare(0, 5, "$HOME") == 0 && (v.size() == 5 || v[5] == '/') && !home.empty())
    v = home + v.substr(5);
  if (!v.empty() && v[0] == '/') return v;
  return home;
}

std::string commonAppData() {
  char buf[MAX_PATH * 4];
  DWORD n = GetEnvironmentVariableA("XDG_DATA_DIRS", buf, sizeof buf);
  std::string dirs = (n && n < sizeof buf) ? ansiToUtf8(std::string(buf, n)) : std::string();
  std::string first = dirs.substr(0, dirs.find(':'));
  return !first.empty() && first[0] == '/' ? first : std::string("/usr/local/share");
}

// The host path of a folder; "" for a folder that is not known here.
std::string folderOf(int csidl, bool* known) {
  *known = true;
  switch (csidl) {
    case CSIDL_APPDATA: return shell::configHome();
    case CSIDL_LOCAL_APPDATA: return shell::dataHome();
    case CSIDL_PERSONAL: return documentsFolder();
    case CSIDL_COMMON_APPDATA: return commonAppData();
    case CSIDL_PROGRAM_FILES: return "/opt";
    default: *known = false; return std::string();
  }
}

}  // namespace

extern "C" {

// S_OK with the path; S_FALSE (the ANSI function's answer) when the folder does not exist and
// CSIDL_FLAG_CREATE was not given - the path is filled in all the same; E_INVALIDARG for a
// folder not known here or no buffer; E_FAIL (the path empty) when the folder cannot be found
// or made, or its path would not fit into MAX_PATH characters.  The token and the type of path
// (current or default) make no difference: there is one user, and folders do not move.
HRESULT WINAPI SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_INVALIDARG;
  *path = 0;
  bool known;
  std::string host = folderOf(csidl & ~CSIDL_FLAG_MASK, &known);
  if (!known) return E_INVALIDARG;
  if (host.empty()) return E_FAIL;
  bool exists;
  if (csidl & CSIDL_FLAG_CREATE) {
    if (!shell::makeFolders(host)) return E_FAIL;
    exists = true;
  } else {
    struct stat st;
    exists = stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(utf8ToAnsi(host).c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return E_FAIL;
  while (n > 1 && full[n - 1] == '/') full[--n] = 0;
  std::memcpy(path, full, n + 1);
  return exists ? S_OK : S_FALSE;
}

}  // extern "C"
