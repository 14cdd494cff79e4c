// The IDE's debugger front end: the bound debugger library, the debug session and its commands
// (session.cpp), the source and disassembly view with the memory read cache (view.cpp), and the
// debug windows: Breakpoints (breakpoints.cpp), Memory (memory.cpp), Registers, Call Stack and
// Variables (regstack.cpp).  Everything runs on the main thread; the library's events arrive as
// window messages that the main window hands to debugHandleEvent.
#pragma once
#include <windows.h>

#include <editor.h>
#include <zqdebugger.h>

#include <cstdio>

// ---- the bound library ------------------------------------------------------------------------
struct DebugLibrary {
  HMODULE module;
  ZqDbgInitFn Init;
  ZqDbgDebugStartFn DebugStart;
  ZqDbgVoidFn DebugStop, DebugStepOver, DebugGo, BreakExecution;
  ZqDbgBreakpointModifyFn BreakpointModify;
  ZqDbgBreakpointByAddressFn BreakpointByAddress;
  ZqDbgBreakpointByFileLineColFn BreakpointByFileLineCol;
  ZqDbgBreakpointByDllOffsetFn BreakpointByDllOffset;
  ZqDbgGetBreakpointsListFn GetBreakpointsList;
  ZqDbgDebugStepInFn DebugStepIn;
  ZqDbgDebugGoToFn DebugGoTo;
  ZqDbgVoidFn DebugGoToReturn;
  ZqDbgMemoryFn ReadMemory, WriteMemory;
  ZqDbgRegistersFn ReadRegisters, WriteRegisters;
  ZqDbgStackWalkFn StackWalk;
  ZqDbgQueryAddressFn SymbolsQueryAddressByFileLineCol;
  ZqDbgQueryVarFn SymbolsQueryVarByFileLineCol;
};

// debugFlags: the library is bound; the windows wanted and kept up to date.
#define DBG_FLAG_BOUND       0x01u
#define DBG_FLAG_REGISTERS   0x02u
#define DBG_FLAG_MEMORY      0x04u
#define DBG_FLAG_BREAKPOINTS 0x08u
#define DBG_FLAG_CALLSTACK   0x10u
#define DBG_FLAG_VARIABLES   0x80u
// viewBits: the windows to reopen at the next session ("[View]" "windows").
#define DBG_VIEW_REGISTERS   0x02u
#define DBG_VIEW_MEMORY      0x04u
#define DBG_VIEW_BREAKPOINTS 0x08u
#define DBG_VIEW_CALLSTACK   0x10u
#define DBG_VIEW_NOINFO      0x20u  // the info pane was hidden
#define DBG_VIEW_NOMESSAGES  0x40u  // the message panes were hidden

// The memory read cache of the disassembly listings: five entries of 4096 bytes.
#define DBG_CACHE_ENTRIES 5
#define DBG_CACHE_BYTES 4096
struct DebugCacheEntry {
  DWORD base;
  BYTE* buffer;
  DWORD valid;  // bytes read
  DWORD age;
};

struct DebugSession {
  DebugLibrary lib;
  DWORD debugFlags;
  DWORD viewBits;
  HANDLE startingActivity;  // "Starting debug session..." (IDEMsgBarberPoleStart), or NULL
  HANDLE runningActivity;   // "Running...", or NULL
  int infoToggleState;      // the states of 40047 and 40048 when the session started
  int messagesToggleState;
  // The stop position: file (NULL when none), 0-based line and column, address.
  char stopFile[MAX_PATH];
  int stopHasFile;
  int stopLine, stopColumn;
  DWORD stopAddress;
  DebugCacheEntry cache[DBG_CACHE_ENTRIES];
  DWORD cacheAge;
};
extern DebugSession gDebug;

// Command ids of the Debug menu.
#define IDC_DBG_STEPINTO     40201
#define IDC_DBG_STEPOVER     40202
#define IDC_DBG_STEPOUT      40203
#define IDC_DBG_RUNTOCURSOR  40204
#define IDC_DBG_GO           40205
#define IDC_DBG_START        40206
#define IDC_DBG_STOP         40207
#define IDC_DBG_BREAK        40208
#define IDC_DBG_REGISTERS    40209
#define IDC_DBG_MEMORY       40210
#define IDC_DBG_CALLSTACK    40211
#define IDC_DBG_VARIABLES    40212
#define IDC_DBG_BREAKPOINTS  40213
#define IDC_DBG_BPENABLE     40214
#define IDC_DBG_BPTOGGLE     40227
#define IDC_DBG_DISASSEMBLY  40447

// ---- session and commands (session.cpp) -----------------------------------------------------
// Binds the library named "ZqDebugger" (every entry point, the cache); 1 when bound.
int debugLoadLibrary(void);
// Binds a library whose entry points are already known (tests bind stand-ins); same effects.
int debugBindLibrary(const DebugLibrary* lib);
// The same for a library of another name or path (tests bind small libraries by name).
int debugLoadLibraryNamed(LPCSTR name);
void debugUnloadLibrary(void);
int debugIsAvailable(void);
int debugIsSessionActive(void);
// Stopped: a session is active and Go (40205) is enabled.
int debugIsStopped(void);
// The session start the build driver reaches through debugStartSession (services.h) and its hook.
int debugSessionStart(LPCSTR commandLine, LPCSTR folder);
// The main window's handler of the messages 0x81F4-0x81FE; 1 when it was one of them.
int debugHandleEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A Debug menu command (40201-40214, 40227, 40447); 1 when carried out.
int debugCommand(int id);
int debugToggleBreakpoint(int operation);
int debugSaveWorkspace(FILE* stream);
int debugLoadWorkspace(LPCSTR text);
LPCSTR debugTipText(void);
// The text the progress field was last given by the session ("Breakpoint Hit", "Exception", ...).
LPCSTR debugStatusText(void);

// ---- source and disassembly view (view.cpp) -----------------------------------------------
void debugHookEditor(EdiDoc* editor);
int debugListingAddress(EdiDoc* listing, DWORD* address, DWORD* length);
int debugListingLine(EdiDoc* listing, DWORD address);
// The address and instruction length of one line of the listing, as debugListingAddress reads
// the caret line.
int debugListingLineAddress(EdiDoc* listing, int line, DWORD* address, DWORD* length);
// The state of Enable/Disable Breakpoint (40214) for the caret at line and column of the editor.
void debugUpdateEnableCommand(EdiDoc* editor, int line, int column);
// Draws a source glyph (EdiDrawSrcBreakpoint unless a test replaced it).
extern int(WINAPI* gDebugDrawGlyph)(EdiDoc* editor, int line, int column, int type);
EdiDoc* debugShowAddress(DWORD address);
DWORD debugCaretAddress(void);
DWORD debugNextInstruction(void);
void debugShowStop(const DebugStopInfo* stop);
void debugEraseStop(void);
int debugOpenPosition(LPCSTR text);
int debugGetDataTip(EdiDoc* editor, int x, int y, LPSTR text, int size);
void debugCacheEmpty(void);
// Marks and glyphs of one breakpoint after an event: inserted or enabled, disabled, removed;
// a moved one has its old position repainted too (old may be NULL).
void debugMarkBreakpoint(const Breakpoint* bp, const DebugSourcePos* old, int removed);
// The "Machine_Code" listing's editor, or NULL.
EdiDoc* debugListingEditor(void);

// ---- Breakpoints window (breakpoints.cpp) ---------------------------------------------------
int debugShowBreakpoints(void);
void bpWindowUpdate(Breakpoint* bp);
void bpWindowRemove(Breakpoint* bp);
int bpWindowRefresh(void);
int bpLoadWorkspace(LPCSTR text);
// Writes the whole section: "[BreakPoints]" and a line for every listed breakpoint with a file.
void bpSaveWorkspace(FILE* stream);
HWND bpWindow(void);
// The context menu (205) with its items enabled as the selection and the library's list allow;
// the caller destroys it.
HMENU bpContextMenu(void);

// ---- Memory window (memory.cpp) ---------------------------------------------------------------
int debugShowMemory(void);
int memRefresh(void);
int memLoadWorkspace(LPCSTR text);
// Writes the whole section: "[Addresses]" and the history.
void memSaveWorkspace(FILE* stream);
HWND memWindow(void);
void memDestroy(void);
// The context menu (206) with the current unit and format checked; the caller destroys it.
HMENU memContextMenu(void);
// The formats of the view and of the value dialog.
#define MEM_FORMAT_HEX      0
#define MEM_FORMAT_SIGNED   1
#define MEM_FORMAT_UNSIGNED 2
// A value typed for a unit of 1, 2 or 4 bytes: hexadecimal (with or without "0x") and unsigned
// decimal must fit the unit, signed decimal the signed range of a byte or word (any 32-bit value
// for a doubleword); 1 with the value masked to the unit.
int memParseValue(LPCSTR text, int format, int unit, DWORD* value);

// ---- Registers, Call Stack, Variables (regstack.cpp) ----------------------------------------
int debugShowRegisters(void);
int debugShowCallStack(void);
int debugShowVariables(void);
int regRefresh(void);
// 1 when the register holds the value afterwards (0 also when the system kept the old one).
int regWrite(int row, DWORD value);
int stackFill(const DebugStackFrame* first);
HWND regWindow(void);
HWND stackWindow(void);
HWND varWindow(void);
// Destroys the Call Stack, Registers and Variables windows (the session ended).
void regStackDestroy(void);
