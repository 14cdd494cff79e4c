// Windows-style paths made into host paths, names looked up without regard to case, and the
// path functions of the API (full path, current and temporary directory).
#define _FILE_OFFSET_BITS 64
#include "paths.h"
#include "object.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace w32 {

size_t lastSeparator(std::string_view s) {
  size_t p = s.find_last_of("/\\");
  return p;
}

std::string currentDirectory() {
  std::vector<char> buf(PATH_MAX + 1);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
}

DWORD copyOut(const std::string& ansi, LPSTR buf, DWORD size) {
  if (buf && size > ansi.size()) {
    std::memcpy(buf, ansi.c_str(), ansi.size() + 1);
    return static_cast<DWORD>(ansi.size());
  }
  return static_cast<DWORD>(ansi.size() + 1);
}

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "NUL", "nul.txt", ...: the null device, as in every directory on Windows.
bool isNulDevice(std::string_view name) {
  if (name.size() < 3) return false;
  if (!equalNoCase(name.substr(0, 3), "nul")) return false;
  return name.size() == 3 || name[3] == '.';
}

}  // namespace

bool translatePath(const char* ansi, HostPath* out) {
  if (!ansi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string_view s(ansi);
  if (s.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (s.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::string p = ansiToUtf8(s);
  for (char& c : p)
    if (c == '\\') c = '/';
  bool rooted = false;
  if (p.compare(0, 8, "//?/UNC/") == 0 || p.compare(0, 8, "//?/unc/") == 0) {
    p.erase(0, 7);
    rooted = true;
  } else if (p.compare(0, 4, "//?/") == 0 || p.compare(0, 4, "//./") == 0) {
    p.erase(0, 4);
  }
  if (p.size() >= 2 && isDriveLetter(p[0]) && p[1] == ':') {
    p.erase(0, 2);
    if (!p.empty() && p[0] == '/') rooted = true;
  } else if (!p.empty() && p[0] == '/') {
    rooted = true;
  }
  out->trailingSep = !p.empty() && p.back() == '/';
  std::vector<std::string> parts;
  if (!rooted) {
    std::string cwd = currentDirectory();
    size_t i = 0;
    while (i < cwd.size()) {
      size_t j = cwd.find('/', i);
      if (j == std::string::npos) j = cwd.size();
      if (j > i) parts.emplace_back(cwd.substr(i, j - i));
      i = j + 1;
    }
  }
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string_view comp(p.data() + i, j - i);
    if (comp.empty() || comp == ".") {
    } else if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.emplace_back(comp);
    }
    i = j + 1;
  }
  if (!parts.empty() && isNulDevice(parts.back())) {
    out->path = "/dev/null";
    out->trailingSep = false;
    out->missing = 0;
    out->badParent = false;
    return true;
  }
  std::string r;
  for (auto& c : parts) {
    r += '/';
    r += c;
  }
  if (r.empty()) r = "/";
  out->path = std::move(r);
  out->missing = 0;
  out->badParent = false;
  return true;
}

void resolveHostPath(HostPath* hp) {
  hp->missing = 0;
  hp->badParent = false;
  struct stat st;
  if (stat(hp->path.c_str(), &st) == 0 || lstat(hp->path.c_str(), &st) == 0) return;
  // Walk from the root: keep what exists as it is, look the rest up without regard to case.
  std::vector<std::string> parts;
  const std::string& p = hp->path;
  size_t i = 1;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) parts.emplace_back(p.substr(i, j - i));
    i = j + 1;
  }
  std::string cur;  // resolved prefix ("" stands for the root)
  size_t k = 0;
  for (; k < parts.size(); k++) {
    std::string dir = cur.empty() ? "/" : cur;
    std::string exact = cur + "/" + parts[k];
    if (stat(exact.c_str(), &st) == 0 || lstat(exact.c_str(), &st) == 0) {
      cur = std::move(exact);
      continue;
    }
    int err = errno;
    if (err == ENOTDIR) {
      hp->badParent = true;
      break;
    }
    // Look the component up in its directory without regard to case; the first name in byte
    // order wins when several match.
    DIR* d = opendir(dir.c_str());
    if (!d) {
      if (errno == ENOTDIR) hp->badParent = true;
      break;
    }
    std::string found;
    while (struct dirent* e = readdir(d)) {
      if (equalNoCase(e->d_name, parts[k]) && (found.empty() || found > e->d_name)) found = e->d_name;
    }
    closedir(d);
    if (found.empty()) break;
    cur += "/" + found;
  }
  hp->missing = static_cast<int>(parts.size() - k);
  for (; k < parts.size(); k++) cur += "/" + parts[k];
  hp->path = cur.empty() ? "/" : cur;
}

bool resolvePath(const char* ansi, HostPath* out) {
  if (!translatePath(ansi, out)) return false;
  resolveHostPath(out);
  if (utf8ToAnsi(out->path).size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

}  // namespace w32

using namespace w32;

extern "C" {

// Full paths are the host's (see paths.h), with the case of the names that exist as they are on
// disk, and a trailing separator kept.
DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* filePart) {
  HostPath hp;
  if (!translatePath(name, &hp)) return 0;
  resolveHostPath(&hp);
  std::string full = utf8ToAnsi(hp.path);
  if (hp.trailingSep && full != "/") full += '/';
  DWORD n = copyOut(full, buf, size);
  if (n < size && filePart) {
    size_t sep = lastSeparator(full);
    *filePart = (sep + 1 < full.size()) ? buf + sep + 1 : NULL;
  }
  return n;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buf) {
  return copyOut(utf8ToAnsi(currentDirectory()), buf, size);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR name) {
  HostPath hp;
  if (!resolvePath(name, &hp)) return FALSE;
  if (!hp.exists()) {
    SetLastError(hp.missingError());
    return FALSE;
  }
  struct stat st;
  if (stat(hp.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (chdir(hp.path.c_str()) != 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

// TMP, else TEMP, else /tmp; as a full path with a trailing separator.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buf) {
  char val[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("TMP", val, sizeof val);
  if (n == 0 || n >= sizeof val) n = GetEnvironmentVariableA("TEMP", val, sizeof val);
  std::string dir = (n == 0 || n >= sizeof val) ? std::string("/tmp") : std::string(val);
  char full[MAX_PATH];
  DWORD m = GetFullPathNameA(dir.c_str(), sizeof full, full, NULL);
  std::string r = (m == 0 || m >= sizeof full) ? std::string("/tmp") : std::string(full);
  if (r.back() != '/' && r.back() != '\\') r += '/';
  return copyOut(r, buf, size);
}

}  // extern "C"
