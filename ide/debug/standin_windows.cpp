// Stand-ins for the debug windows (Breakpoints, Memory, Registers, Call Stack, Variables): each
// view is a plain hidden window that exists while it is open, the rest does nothing.
#include "debug.h"

#include "ide.h"

namespace {

HWND gWindows[5];  // breakpoints, memory, registers, call stack, variables

int open(int which) {
  if (gWindows[which] && IsWindow(gWindows[which])) return 1;
  gWindows[which] = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, gIdeMainWindow, NULL, gIdeInstance, NULL);
  return gWindows[which] != NULL;
}
HWND get(int which) { return gWindows[which] && IsWindow(gWindows[which]) ? gWindows[which] : NULL; }
void close(int which) {
  if (gWindows[which]) DestroyWindow(gWindows[which]);
  gWindows[which] = NULL;
}

}  // namespace

int debugShowBreakpoints(void) { return open(0); }
void bpWindowUpdate(Breakpoint*) {}
void bpWindowRemove(Breakpoint*) {}
int bpWindowRefresh(void) { return get(0) != NULL; }
int bpLoadWorkspace(LPCSTR) { return 1; }
void bpSaveWorkspace(FILE* stream) { std::fprintf(stream, "[BreakPoints]\r\n"); }
HWND bpWindow(void) { return get(0); }

int debugShowMemory(void) { return open(1); }
int memRefresh(void) { return get(1) != NULL; }
int memLoadWorkspace(LPCSTR) { return 1; }
void memSaveWorkspace(FILE* stream) { std::fprintf(stream, "[Addresses]\r\n"); }
HWND memWindow(void) { return get(1); }
void memDestroy(void) { close(1); }

int debugShowRegisters(void) { return open(2); }
int debugShowCallStack(void) { return open(3); }
int debugShowVariables(void) { return open(4); }
int regRefresh(void) { return get(2) != NULL; }
int regWrite(int, DWORD) { return 0; }
int stackFill(const DebugStackFrame*) { return get(3) != NULL; }
HWND regWindow(void) { return get(2); }
HWND stackWindow(void) { return get(3); }
HWND varWindow(void) { return get(4); }
void regStackDestroy(void) {
  close(2);
  close(3);
  close(4);
}
