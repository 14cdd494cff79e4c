// A debugger library that debugs nothing: every entry point answers, Init counts its calls.  Built
// once whole and once without _ZqDebuggerStackWalk@4.
#define ZQDEBUGGER_BUILD 1
#include <zqdebugger.h>

namespace {
// Belongs to the loaded module, so a library loaded afresh counts from zero.
int gInits;
}

extern "C" {
// Not a debugger entry point: the binding test finds it by its decorated name,
// "_ZqDebuggerFakeInitCount@0", so a new name or parameter would break that lookup.
ZQDBG_API int WINAPI ZqDebuggerFakeInitCount(void) { return gInits; }
// Returns the new count, which is nonzero and so reads as success from the first call on.
ZQDBG_API int WINAPI ZqDebuggerInit(HWND, HINSTANCE) { return ++gInits; }
// Refuses, so the binding test can check that a failed start leaves no session active.
ZQDBG_API int WINAPI ZqDebuggerDebugStart(LPCSTR, LPCSTR, void*) { return 0; }
ZQDBG_API int WINAPI ZqDebuggerDebugStop(void) { return 1; }
ZQDBG_API int WINAPI ZqDebuggerDebugStepOver(void) { return 1; }
ZQDBG_API int WINAPI ZqDebuggerDebugGo(void) { return 1; }
ZQDBG_API int WINAPI ZqDebuggerBreakExecution(void) { return 1; }
ZQDBG_API int WINAPI ZqDebuggerBreakpointModify(int, Breakpoint*) { return 0; }
ZQDBG_API int WINAPI ZqDebuggerBreakpointByAddress(int, DWORD) { return 0; }
ZQDBG_API int WINAPI ZqDebuggerBreakpointByFileLineCol(int, LPCSTR, int, int) { return 0; }
ZQDBG_API int WINAPI ZqDebuggerBreakpointByDllOffset(DWORD, DWORD, DWORD) { return 0; }
ZQDBG_API Breakpoint* WINAPI ZqDebuggerGetBreakpointsList(void) { return nullptr; }
ZQDBG_API int WINAPI ZqDebuggerDebugStepIn(int) { return 1; }
ZQDBG_API int WINAPI ZqDebuggerDebugGoTo(DWORD) { return 1; }
ZQDBG_API int WINAPI ZqDebuggerDebugGoToReturn(void) { return 0; }
// Sets the count as well as failing, so a caller that looks at the count alone sees no bytes.
ZQDBG_API int WINAPI ZqDebuggerReadMemory(DWORD, void*, DWORD, DWORD* count) {
  *count = 0;
  return 0;
}
ZQDBG_API int WINAPI ZqDebuggerWriteMemory(DWORD, const void*, DWORD, DWORD* count) {
  *count = 0;
  return 0;
}
ZQDBG_API int WINAPI ZqDebuggerReadRegisters(CONTEXT*) { return 0; }
ZQDBG_API int WINAPI ZqDebuggerWriteRegisters(CONTEXT*) { return 0; }
#ifndef ZQDBG_FAKE_NO_STACKWALK
// Left out of the second build, where the binding test expects the whole library to be rejected
// for this one missing name.
ZQDBG_API int WINAPI ZqDebuggerStackWalk(int) { return 1; }
#endif
ZQDBG_API int WINAPI ZqDebuggerSymbolsQueryAddressByFileLineCol(LPCSTR, int, int, DWORD*) { return 0; }
// Answers "not found" without touching the text buffer.
ZQDBG_API int WINAPI ZqDebuggerSymbolsQueryVarByFileLineCol(LPCSTR, LPCSTR, int, int, LPSTR, int) { return 0; }
}
