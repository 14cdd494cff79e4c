// The run-time library's binding, the query callbacks and the IDE's folders.
#include "ide.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstring>

#include "../../rtl/query/runner.h"
#include "driver.h"
#include "modtable.h"
#include "services.h"

namespace {

RtlCommInfo gCommInfo;
volatile LONG gQueryRunning;

void WINAPI onQueryDone(void) { ideOnQueryDone(); }

}  // namespace

// ---- the run-time library ---------------------------------------------------------------------
int ideBindRuntime(void) {
  // The analyser is bound to entry 0 (VeskInit) as part of loading the library.
  ModuleTableEntry* runtime = nullptr;
  if (!moduleLoadRuntime(&runtime)) return 0;
  moduleSetMainWindow(gIdeMainWindow);
  std::memset(&gCommInfo, 0, sizeof gCommInfo);
  gCommInfo.size = RTL_COMM_INFO_SIZE;
  gCommInfo.ideWindow = gIdeMainWindow;
  SetCommInfo(&gCommInfo);
  RegisterQueryDoneCallback(&onQueryDone);
  RtlModuleStateRecord state;
  settingsModuleState(&state);
  SetModuleState(&state);
  return 1;
}

void ideReleaseRtlBlock(void* block) {
  if (block && gCommInfo.release) gCommInfo.release(block);
}

void ideOnQueryStartIde(void) {
  InterlockedExchange(&gQueryRunning, 1);
  ideUpdateBuildCommands(0);
}

// On the query thread, inside the library's Terminate: the query's code still runs until the
// thread ends, so its module is unmapped on the main thread once the thread has ended
// (WM_IDE_QUERYENDED with a handle of the thread).
void ideOnQueryDone(void) {
  InterlockedExchange(&gQueryRunning, 0);
  HANDLE self = NULL;
  if (gIdeMainWindow && GetCurrentThreadId() != gIdeMainThreadId)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0);
  if (!self || !PostMessageA(gIdeMainWindow, WM_IDE_QUERYENDED, 0, (LPARAM)self)) {
    if (self) CloseHandle(self);
    ideUnmapQuery(NULL);
  }
  ideUpdateBuildCommands(1);
}

int ideUnmapQuery(HANDLE thread) {
  if (thread && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) return 0;
  if (thread) CloseHandle(thread);
  moduleTableLock();
  if (moduleQuerySlot.handle) moduleUnmap(&moduleQuerySlot);
  moduleTableUnlock();
  return 1;
}

int ideIsQueryRunning(void) { return gQueryRunning != 0; }

int projectIsBusy(void) { return ideIsQueryRunning() || buildIsRunning(); }

// ---- folders ------------------------------------------------------------------------------------
namespace {

// The text up to and including its last separator.
void cutAfterLastSeparator(LPSTR path) {
  LPSTR cut = nullptr;
  for (LPSTR p = path; *p; p++)
    if (*p == '\\' || *p == '/') cut = p;
  if (cut)
    cut[1] = 0;
  else
    *path = 0;
}

void appendSeparator(LPSTR path, DWORD size) {
  DWORD n = (DWORD)lstrlenA(path);
  if (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/' && n + 1 < size) {
    path[n] = ideWithSeparator(path).back();
    path[n + 1] = 0;
  }
}

}  // namespace

void ideGetExeDir(LPSTR buffer, DWORD size) {
  if (!size) return;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    *buffer = 0;
    return;
  }
  cutAfterLastSeparator(path);
  lstrcpynA(buffer, path, (int)size);
}

void ideGetInstallDir(LPSTR buffer, DWORD size) {
  if (!size) return;
  *buffer = 0;
  HKEY key = NULL;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[MAX_PATH];
    DWORD type = 0, bytes = sizeof value - 1;
    LONG r = RegQueryValueExA(key, NULL, NULL, &type, (LPBYTE)value, &bytes);
    RegCloseKey(key);
    if (r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
      value[bytes < sizeof value ? bytes : sizeof value - 1] = 0;
      if (value[0]) {
        lstrcpynA(buffer, value, (int)size);
        appendSeparator(buffer, size);
        return;
      }
    }
  }
  // The parent of the program's own folder (that folder itself when it is a root): the folders
  // derived from it do not depend on where the program was started from.
  char current[MAX_PATH], parent[MAX_PATH];
  ideGetExeDir(current, MAX_PATH);
  DWORD n = (DWORD)lstrlenA(current);
  if (n == 0 || n + 4 >= MAX_PATH) return;
  appendSeparator(current, MAX_PATH);
  lstrcatA(current, "..");
  n = GetFullPathNameA(current, MAX_PATH, parent, NULL);
  if (n == 0 || n + 1 >= MAX_PATH) return;
  appendSeparator(parent, MAX_PATH);
  lstrcpynA(buffer, parent, (int)size);
}

void ideGetUserDir(LPSTR buffer) {
  *buffer = 0;
  char base[MAX_PATH];
  if (FAILED(SHGetFolderPathA(NULL, CSIDL_APPDATA | CSIDL_FLAG_CREATE, NULL, 0, base)) || !base[0]) return;
  if (lstrlenA(base) + 16 >= MAX_PATH) return;
  appendSeparator(base, MAX_PATH);
  lstrcatA(base, "Zoquel IDE");
  if (GetFileAttributesA(base) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(base, NULL) &&
      GetLastError() != ERROR_ALREADY_EXISTS)
    return;
  appendSeparator(base, MAX_PATH);
  lstrcpyA(buffer, base);
}

void ideGetTempDir(LPSTR buffer) {
  char user[MAX_PATH];
  ideGetUserDir(user);
  // Without a user folder there is no temp folder: a relative "temp" would be a folder of
  // whatever the current folder is, and start-up empties it.
  if (!user[0] || lstrlenA(user) + 5 >= MAX_PATH) {
    *buffer = 0;
    return;
  }
  lstrcpyA(buffer, user);
  lstrcatA(buffer, "temp");
}

void ideNotApplicable(void) {
  if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nCommand not applicable within the current context.");
}
