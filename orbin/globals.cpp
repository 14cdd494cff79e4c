// The IDE's globals that every library shares, the main window and thread, and the build number.
#include "orbint.h"

#include <durel.h>

#include <cstring>

extern "C" {

// Holds the handles, flags and rectangles that the library's files share, and records in HelpInit
// which window and thread count as the main ones; until then orbOnMainThread answers false.
jmp_buf CompileRestartBuf;
DWORD gIDEFlags;
DWORD gIDEDrawFlags;
DWORD ulDebugFlags;
// All zeros means not placed yet; only then do the ManUserInit functions fill in a default.
RECT gRectInfo;
RECT gRectMsg;
HWND ghwndFilesTab;
HWND ghwndInfo;
HWND ghwndInfoTab;
HWND ghwndTreeProject;
HWND ghwndTreeModules;
HWND ghwndList;
HWND ghwndRebar;

}  // extern "C"

namespace {

const char kRevision[] = " $Revision: 30 $";

}  // namespace

std::atomic<HWND> orbMainWindow{nullptr};
std::atomic<DWORD> orbMainThread{0};

HMODULE orbModule(void) {
  static HMODULE module = [] {
    HMODULE m = nullptr;
    // The function's own address picks out the module that holds it; the reference count stays
    // untouched, so nothing has to be released.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&orbModule), &m);
    return m;
  }();
  return module;
}

bool orbOnMainThread(void) {
  DWORD main = orbMainThread.load();
  return main != 0 && main == GetCurrentThreadId();
}

extern "C" {

int WINAPI HelpInit(HWND mainWindow) {
  orbMainWindow.store(mainWindow);
  orbMainThread.store(GetCurrentThreadId());
  return 1;
}

int WINAPI OrbinGetBuildNumber(void) { return static_cast<int>(BasRevisionNumber(kRevision)); }

}  // extern "C"
