// What the build driver calls of the IDE's other parts (see services.h).
#include "services.h"
#include "project.h"

#include <code.h>
#include <durel.h>
#include <orbin.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Connects the build driver to the editor, the debugger and the IDE's windows, and supplies path,
// error-text and memory-checking helpers. Calls to the IDE go through hooks; with a hook unset the
// call does nothing or gives null or 0, so the same driver runs in a program without windows. The
// hooks and the debug switch are plain globals without a lock, so they have to be set before build
// threads start. Module information files share the one c.debug record, which debugOpenInfoFileOf
// fills and debugCloseInfoFile clears.
bool endsWithNoCase(LPCSTR s, size_t n, LPCSTR tail) {
  size_t m = std::strlen(tail);
  return n >= m && lstrcmpiA(s + n - m, tail) == 0;
}

// Set once at start-up, before any build thread runs.
IdeFindDocumentHook gFindDocument;

}  // namespace

DWORD ideGetOpenFlagsByName(LPCSTR path) {
  if (!path) return 0;
  LPCSTR name = path;
  for (LPCSTR p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  LPCSTR dot = std::strrchr(name, '.');
  size_t stem = dot ? (size_t)(dot - name) : std::strlen(name);
  std::string base(name, stem);
  // Tested before the extension and with case respected, so "Machine_Code_a.c" is a listing, not a
  // C file.
  if (base.find("Machine_Code") != std::string::npos || base.find("Memory_Dump_") != std::string::npos)
    return EDI_OPEN_LISTING;
  if (!dot) return 0;
  static const struct {
    const char* extension;
    DWORD flags;
  } kinds[] = {{".zqq", EDI_OPEN_QUERY}, {".zq", EDI_OPEN_MODULE}, {".c", EDI_OPEN_C},    {".cpp", EDI_OPEN_CPP},
               {".cc", EDI_OPEN_CPP},    {".cxx", EDI_OPEN_CPP},    {".c++", EDI_OPEN_CPP}, {".cp", EDI_OPEN_CPP},
               {".h", EDI_OPEN_CPP},     {".hpp", EDI_OPEN_CPP},    {".s", EDI_OPEN_ASM},   {".nsi", EDI_OPEN_NSIS}};
  for (const auto& k : kinds)
    if (lstrcmpiA(dot, k.extension) == 0) return k.flags;
  return 0;
}

void ideSetFindDocumentHook(IdeFindDocumentHook hook) { gFindDocument = hook; }

EdiDoc* ideFindOpenDocument(LPCSTR path) { return gFindDocument && path ? gFindDocument(path) : nullptr; }

EdiDoc* ideOpenHiddenEditor(LPCSTR path, DWORD ideFlags) {
  if (!path) return nullptr;
  // No window: the copy may be made on a build thread, which has no message loop.
  HANDLE pole = IDEMsgBarberPoleStart("Loading file...");
  EdiDoc* doc = EdiReadFileIn(path, NULL, ideGetOpenFlagsByName(path));
  // Saved at once, since the calls that follow may change the thread's last error; it is put back
  // before returning so the caller can report why loading failed.
  DWORD error = GetLastError();
  IDEMsgBarberPoleStop(pole, "");
  if (doc) {
    size_t n = std::strlen(path);
    DWORD kind = endsWithNoCase(path, n, ".zqq") ? IDE_EDITOR_QUERY : endsWithNoCase(path, n, ".zq") ? IDE_EDITOR_MODULE : 0;
    EdiSetFlags(doc, ideFlags | kind | IDE_EDITOR_HIDDEN);
  }
  SetLastError(error);
  return doc;
}

void ideCloseHiddenEditor(EdiDoc* doc) {
  // The flag test keeps a document the user has open from being freed through this path.
  if (doc && (EdiGetFlags(doc) & IDE_EDITOR_HIDDEN)) EdiFileClose(doc);
}

namespace {
IdeBuildHooks gHooks;
// Set before any build thread runs (the IDE when its debugger library is bound, zqc -g).
int gDebugInfoFiles;
}  // namespace

void debugSetInfoFiles(int on) { gDebugInfoFiles = on ? 1 : 0; }

int debugInfoFilesWanted(void) { return gDebugInfoFiles; }

int debugOpenInfoFile(ModuleTableEntry* entry) { return entry ? debugOpenInfoFileOf(entry->path) : 0; }

int debugOpenInfoFileOf(LPCSTR modulePath) {
  if (!gDebugInfoFiles || !modulePath) return 0;
  // The module's folder (the project's "Release") is made when it is missing.
  if (!projectEnsureReleaseDir(modulePath)) return 0;
  // Appended to the whole name: "a.dll" gives "a.dll.zqdbg".
  std::string path = std::string(modulePath) + ".zqdbg";
  std::memset(&c.debug, 0, sizeof c.debug);
  if (BasOpenf(&c.debug, path.c_str(), c.debugBuffer, BAS_OPEN_WRITE) != 0) {
    // Clears whatever the failed open left, so debugCloseInfoFile finds no file to close.
    std::memset(&c.debug, 0, sizeof c.debug);
    MsgPrintf("\n\nERROR: Failed to open %s", path.c_str());
    return 0;
  }
  return 1;
}

int debugCloseInfoFile(void) {
  if (c.debug.file) {
    BasClosef(&c.debug);
    // With the record zeroed, a second close does nothing.
    std::memset(&c.debug, 0, sizeof c.debug);
  }
  return 0;
}

int debugStartSession(LPCSTR commandLine, LPCSTR folder) {
  if (gHooks.startDebugSession) return gHooks.startDebugSession(commandLine, folder);
  MsgPrintf("\nERROR: No debugger is available.");
  return 0;
}

// The struct is copied, so the caller's need not outlive the call.
void ideSetBuildHooks(const IdeBuildHooks* hooks) { gHooks = hooks ? *hooks : IdeBuildHooks{}; }

void ideUpdateBuildCommands(int enable) {
  if (gHooks.updateBuildCommands) gHooks.updateBuildCommands(enable);
}

void ideOnQueryStart(void) {
  if (gHooks.onQueryStart) gHooks.onQueryStart();
}

void ideOnFileLocked(EdiDoc* doc, int locked) {
  if (gHooks.fileLocked) gHooks.fileLocked(doc, locked);
}

void infoRefreshModules(void) {
  if (gHooks.refreshModules) gHooks.refreshModules();
}

char ideHostSeparator(void) {
  static char separator = 0;
  if (!separator) {
    // A name at the root: its full path does not depend on the current folder.
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA("\\x", MAX_PATH, full, NULL);
    // The separator stands just before the final "x": "C:\x" has n = 4 and full[2] is '\', "/x"
    // has n = 2 and full[0] is '/'. A failed call falls back to '\'.
    separator = n >= 2 && n < MAX_PATH && full[n - 2] == '/' ? '/' : '\\';
  }
  return separator;
}

char ideHostListSeparator(void) { return ideHostSeparator() == '/' ? ':' : ';'; }

std::string ideWithSeparator(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
  size_t last = path.find_last_of("\\/");
  // "src/lib" becomes "src/lib/" on either host; "lib" has no separator to copy and gets the
  // host's.
  return path + (last == std::string::npos ? ideHostSeparator() : path[last]);
}

void ideModuleUnloading(ModuleTableEntry* entry) {
  if (gHooks.removeModuleNode) gHooks.removeModuleNode(entry);
}

LPCSTR ideErrorText(DWORD error) {
  static thread_local char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, NULL);
  // Keeps the text[n] = 0 below inside the buffer.
  if (n >= sizeof text) n = sizeof text - 1;
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) n--;
  // Also reached when the system's text was nothing but line ends and spaces.
  if (n == 0)
    std::snprintf(text, sizeof text, "System error %lu.", (unsigned long)error);
  else
    text[n] = 0;
  return text;
}

// ---- reads of module images and symbol tables ---------------------------------------------------
bool IdeMemCache::learn(ULONG_PTR at) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery((LPCVOID)at, &mbi, sizeof mbi) != sizeof mbi || mbi.State != MEM_COMMIT) return false;
  // The low byte holds the basic protection, with modifiers such as PAGE_GUARD above it. Guard
  // pages are refused because touching one raises an exception.
  DWORD protect = mbi.Protect & 0xFF;
  if (protect == 0 || protect == PAGE_NOACCESS || (mbi.Protect & PAGE_GUARD)) return false;
  ULONG_PTR low = (ULONG_PTR)mbi.BaseAddress, high = low + mbi.RegionSize;
  if (high <= at) return false;
  // Stored only after every test has passed, so a refused address leaves the remembered region as
  // it was.
  low_ = low;
  high_ = high;
  return true;
}

bool IdeMemCache::readable(const void* p, DWORD bytes) {
  // Zero bytes are checked as one, so the address itself must still be readable.
  ULONG_PTR at = (ULONG_PTR)p, end = at + (bytes ? bytes : 1);
  if (!p || end < at) return false;
  while (at < end) {
    if (!(at >= low_ && at < high_) && !learn(at)) return false;
    // Goes on at the region's end, as a range may span several. For 0x20 bytes at 0x1FF0 with a
    // region ending at 0x2000, the second round checks from 0x2000 up to 0x2010.
    at = high_;
  }
  return true;
}

int IdeMemCache::strLen(const char* s, int max) {
  if (!s || max < 0) return -1;
  for (int n = 0; n < max;) {
    if (!readable(s + n, 1)) return -1;  // the region holding s + n is now the one remembered
    // Scans to the region's end without asking again. The NUL must lie among the first max bytes:
    // "abc" gives 3 with max 4, but -1 with max 3.
    for (ULONG_PTR left = high_ - (ULONG_PTR)(s + n); left > 0 && n < max; left--, n++)
      if (s[n] == 0) return n;
  }
  return -1;
}

int ideMemReadable(const void* p, DWORD bytes) {
  // A fresh cache makes each call query the memory anew, whatever was mapped at the last one.
  IdeMemCache cache;
  return cache.readable(p, bytes) ? 1 : 0;
}

int ideMemStrLen(const char* s, int max) {
  IdeMemCache cache;
  return cache.strLen(s, max);
}
