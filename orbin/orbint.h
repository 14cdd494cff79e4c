// Internal state of the orbin library shared by its source files.
#pragma once
#include <orbin.h>

#include <atomic>

// The main window and the main thread, from HelpInit (0 before it).
extern std::atomic<HWND> orbMainWindow;
extern std::atomic<DWORD> orbMainThread;
bool orbOnMainThread(void);
