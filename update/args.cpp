// The command lines of the updater's stages.
#include "update.h"

namespace {

// Turns a stage's command line into an UpdateArgs and builds the lines that start the next stage,
// the caller again or the removal of a file. The parser walks the line once, from the end of the
// program's name, and the builders lean on its rules: paths stand in quotes, numbers are
// hexadecimal, and _cmd= swallows all that follows it, so it has to come last. The last function
// deletes a file, trying again for some seconds.
bool isBlank(WCHAR c) { return c == ' ' || c == '\t'; }

bool startsWith(const WString& s, size_t at, const WCHAR* p) {
  size_t n = lstrlenW(p);
  // compare cuts the range off at the end of s, so a remainder shorter than p is simply unequal;
  // at itself must not exceed s.size().
  return s.compare(at, n, p) == 0;
}

// A hexadecimal number as "%x" reads one; 0 when there is none.
DWORD hexValue(const WString& s) {
  DWORD v = 0;
  size_t i = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) i = 2;
  for (; i < s.size(); i++) {
    WCHAR c = s[i];
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) break;
    // "1F4" goes through 1 and 31 to 500. Beyond eight digits the DWORD wraps and only the low 32
    // bits stay.
    v = v * 16 + d;
  }
  return v;
}

// The end of the program's name at the start of a command line.
size_t afterProgram(const WString& line) {
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) i++;
  if (i < line.size() && line[i] == '"') {
    size_t q = line.find('"', i + 1);
    // With no closing quote the whole line counts as the name, so no options are left to parse.
    return q == WString::npos ? line.size() : q + 1;
  }
  while (i < line.size() && !isBlank(line[i])) i++;
  return i;
}

WString hex(DWORD v) {
  WString s = updateHex(v);
  return s;
}

}  // namespace

UpdateArgs updateParseArgs(const WString& line) {
  UpdateArgs a;
  size_t i = afterProgram(line);
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) i++;
    if (i >= line.size()) break;
    if (startsWith(line, i, TEXT("_cmd="))) {
      // The rest of the line is taken as it is, blanks and quotes included, and parsing ends. An
      // option placed behind _cmd= would become part of the command.
      a.cmd = line.substr(i + 5);
      a.hasCmd = true;
      break;
    }
    // Quoted values.
    struct Quoted { const WCHAR* key; WString* value; bool* has; } quoted[] = {
        {TEXT("_updatedir=\""), &a.updateDir, &a.hasUpdateDir},
        {TEXT("_webdir=\""), &a.webDir, &a.hasWebDir},
        {TEXT("_restart=\""), &a.restart, &a.hasRestart},
        {TEXT("--_remove=\""), &a.removePath, &a.hasRemove},
    };
    bool done = false;
    for (const Quoted& q : quoted) {
      if (!startsWith(line, i, q.key)) continue;
      size_t start = i + lstrlenW(q.key);
      size_t end = line.find('"', start);
      // Only --_remove has an error code of its own: -1 for a missing closing quote, -2 for a path
      // too long. For the other keys malformed is the only sign.
      bool remove = q.value == &a.removePath;
      *q.has = true;
      if (end == WString::npos) {
        a.malformed = true;
        if (remove) a.removeError = -1;
        i = line.size();
      } else {
        // MAX_PATH is 260, so 259 characters still fit. For a longer value the has flag stays set,
        // the value is not stored and parsing goes on behind the quote.
        if (end - start >= MAX_PATH) {
          a.malformed = true;
          if (remove) a.removeError = -2;
        } else {
          *q.value = line.substr(start, end - start);
        }
        i = end + 1;
      }
      done = true;
      break;
    }
    if (done) continue;
    size_t end = i;
    while (end < line.size() && !isBlank(line[end])) end++;
    WString word = line.substr(i, end - i);
    i = end;
    size_t eq = word.find('=');
    // The key keeps its "=", so a bare "_pid" does not match "_pid=". Words that match nothing are
    // ignored.
    WString key = eq == WString::npos ? word : word.substr(0, eq + 1);
    WString value = eq == WString::npos ? WString() : word.substr(eq + 1);
    if (word == TEXT("--_silent")) a.silent = true;
    else if (word == TEXT("--_localhost")) a.local = true;
    else if (word == TEXT("--_debug")) a.debug = true;
    else if (word == TEXT("--_generate")) a.generate = true;
    else if (word == TEXT("--_update")) a.elevated = true;
    else if (word == TEXT("--_userupdate")) a.userCopy = true;
    else if (key == TEXT("_pid=")) { a.pid = hexValue(value); a.hasPid = true; }
    else if (key == TEXT("_updatepid=")) { a.updatePid = hexValue(value); a.hasUpdatePid = true; }
    else if (key == TEXT("_UX=")) a.ux = static_cast<LONG>(hexValue(value));
    else if (key == TEXT("_UY=")) a.uy = static_cast<LONG>(hexValue(value));
    else if (key == TEXT("_UW=")) a.uw = static_cast<LONG>(hexValue(value));
    else if (key == TEXT("_UH=")) a.uh = static_cast<LONG>(hexValue(value));
  }
  return a;
}

bool updateArgsComplete(const UpdateArgs& a) {
  if (a.generate) return true;
  if (a.malformed || !a.hasPid || !a.hasUpdateDir || !a.hasWebDir || !a.hasRestart) return false;
  // The elevated stage needs the id of the user copy instead of _cmd=, which the other stages must
  // have.
  if (a.elevated) return a.hasUpdatePid;
  return a.hasCmd;
}

WString updateUserCopyLine(const WString& copyPath, const WString& firstStageLine) {
  // The new flag goes in front, because a _cmd= in the first stage's line would swallow it.
  return TEXT("\"") + copyPath + TEXT("\" --_userupdate ") + firstStageLine;
}

WString updateElevatedLine(const WString& userCopyLine, LONG x, LONG y, LONG w, LONG h, DWORD userCopyPid) {
  // The options are inserted right behind the program's name, ahead of any _cmd=. Coordinates
  // travel as DWORDs: an x of -10 is written as FFFFFFF6, and the parser's cast to LONG makes it
  // -10 again.
  size_t p = afterProgram(userCopyLine);
  return userCopyLine.substr(0, p) + TEXT(" --_update _UX=") + hex(static_cast<DWORD>(x)) + TEXT(" _UY=") +
         hex(static_cast<DWORD>(y)) + TEXT(" _UW=") + hex(static_cast<DWORD>(w)) + TEXT(" _UH=") + hex(static_cast<DWORD>(h)) +
         TEXT(" _updatepid=") + hex(userCopyPid) + userCopyLine.substr(p);
}

WString updateRestartLine(const UpdateArgs& a) { return TEXT("\"") + a.restart + TEXT("\" ") + a.cmd; }

WString updateRemoveLine(const WString& installedFolder, const WString& ownFile) {
  return TEXT("\"") + installedFolder + TEXT("\\ZqUpdate.exe\" --_remove=\"") + ownFile + TEXT("\"");
}

int updateRemoveFile(const WString& path, void (*wait)(DWORD)) {
  auto pause = [wait](DWORD ms) {
    if (wait) wait(ms);
    else Sleep(ms);
  };
  pause(1000);
  // One second, then 19 pauses of half a second between 20 attempts: the function gives up after
  // about 10.5 seconds.
  for (int attempt = 0; attempt < 20; attempt++) {
    if (attempt > 0) pause(500);
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return 0;
    SetFileAttributesW(path.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (DeleteFileW(path.c_str())) return 0;
  }
  // The file may have gone after the last attempt, so its absence decides; -3 continues the
  // parser's -1 and -2.
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : -3;
}
