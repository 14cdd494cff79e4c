// ZqDebugger: the debugger library the IDE loads by name ("ZqDebugger") and binds entry by entry.
// It starts a standalone program under the system's debugging interface, keeps the breakpoints,
// steps by instruction and by source line (from the ".zqdbg" records written beside each compiled
// module), reads and writes the program's memory and registers, walks its stack and answers
// symbol queries.  Its events reach the window given to ZqDebuggerInit as posted or sent messages
// whose lParam is a record that stays the library's.
//
// Records: a Breakpoint stays valid from the event that first names it until the IDE has handled
// WM_DBG_BPREMOVED for it (a removal asked for on the main thread is sent, so the record is freed
// after the IDE's handler returns); breakpoints outlive debug sessions.  A DebugStopInfo stays
// valid until the program runs again; a DebugStackFrame list until the next StackWalk or the end
// of the session.  Texts in records are the library's and live as long as their record.
//
// Every entry point but the event thread's work runs on the thread that called ZqDebuggerInit.
// Exported names carry the stdcall decoration ("_ZqDebuggerInit@8"); where the system's loader
// has no decorated names (ELF), GetProcAddress of the decorated name finds the plain one.
#ifndef ZQDEBUGGER_H
#define ZQDEBUGGER_H
#include <windows.h>

#if defined(_WIN32)
#if defined(ZQDEBUGGER_BUILD)
#define ZQDBG_API __declspec(dllexport)
#else
#define ZQDBG_API __declspec(dllimport)
#endif
#else
#define ZQDBG_API __attribute__((visibility("default")))
#endif

// ---- events (WM_APP + 500 ... + 510) ----------------------------------------------------------
#define WM_DBG_STARTED      0x81F4  // the program runs (its process and first module are known)
#define WM_DBG_ENDED        0x81F5  // the session is over; nothing follows
#define WM_DBG_STOPPED      0x81F6  // wParam the reason (ZQDBG_STOP_*), lParam a DebugStopInfo
#define WM_DBG_BPINSERTED   0x81F7  // lParam a Breakpoint: new, enabled
#define WM_DBG_BPDISABLED   0x81F8  // lParam a Breakpoint: new, disabled
#define WM_DBG_BPINSERTED2  0x81F9  // lParam a Breakpoint: an existing one now enabled
#define WM_DBG_BPDISABLED2  0x81FA  // lParam a Breakpoint: an existing one now disabled
#define WM_DBG_BPREMOVED    0x81FB  // lParam a Breakpoint, freed once the handler returned
#define WM_DBG_BPADJUSTED   0x81FC  // wParam the old DebugSourcePos, lParam the moved Breakpoint
#define WM_DBG_STACKFRAME   0x81FD  // lParam the first DebugStackFrame (innermost first)
#define WM_DBG_RUNNING      0x81FE  // the program runs again

// Stop reasons (wParam of WM_DBG_STOPPED).
#define ZQDBG_STOP_BREAKPOINT 0  // a breakpoint of the list was hit
#define ZQDBG_STOP_STEP       1  // a step, Go To or Go To Return ended
#define ZQDBG_STOP_INT3       2  // an int3 in the program's own code
#define ZQDBG_STOP_EXCEPTION  3  // an exception the program does not handle (first chance shown)
#define ZQDBG_STOP_BREAK      4  // BreakExecution

// Breakpoint flags.
#define ZQDBG_BP_ENABLED  0x0001u
#define ZQDBG_BP_UNLISTED 0x4000u  // the library's own (steps); not shown
#define ZQDBG_BP_CURRENT  0x8000u  // the current stop; the only bit the IDE changes

// DebugStopInfo flags.
#define ZQDBG_STOP_NOCALLER 0x2000u  // the stop lies in the outermost routine: no Step Out

// Operations of BreakpointByFileLineCol and BreakpointByAddress.
#define ZQDBG_OP_RESTORE_DISABLED 1
#define ZQDBG_OP_RESTORE_ENABLED  2
#define ZQDBG_OP_TOGGLE           3  // insert, or remove the one there
#define ZQDBG_OP_TOGGLE_ENABLED   4  // enable or disable the one there
// Operations of BreakpointModify.
#define ZQDBG_MOD_REMOVE  0
#define ZQDBG_MOD_DISABLE 1
#define ZQDBG_MOD_ENABLE  2
#define ZQDBG_MOD_TOGGLE  4

// Context flags the IDE reads and writes registers with (CONTEXT_FULL of x86).
#define ZQDBG_CONTEXT_FLAGS 0x10007u

#pragma pack(push, 4)
typedef struct Breakpoint {
  struct Breakpoint* next;
  DWORD reserved;   // the library's
  LPSTR location;   // "routine+offset" text, or NULL
  LPSTR dll;        // the module's file name, or NULL
  LPSTR file;       // the source file's path, or NULL for an address breakpoint
  int line;         // 0-based
  int column;       // 0-based
  DWORD address;    // 0 while no loaded module holds the position
  DWORD flags;      // ZQDBG_BP_*
  DWORD hits;
} Breakpoint;

typedef struct DebugStopInfo {
  DWORD threadId;
  DWORD exceptionCode;  // 0x80000003 for breakpoints, int3 and breaks, 0x80000004 for steps, else the exception's
  DWORD reserved[2];
  LPSTR file;           // the source file of the stop, or NULL
  int line;             // 0-based
  int column;           // 0-based
  DWORD address;
  DWORD flags;          // ZQDBG_STOP_NOCALLER
} DebugStopInfo;

typedef struct DebugSourcePos {
  LPSTR file;
  int line;    // 0-based
  int column;  // 0-based
} DebugSourcePos;

typedef struct DebugStackFrame {
  struct DebugStackFrame* next;
  DWORD address;     // the code address of the frame (the stop, then each return address)
  DWORD frame;       // the frame's EBP
  DWORD reserved[3];
  LPSTR routine;     // the routine's name, or NULL
  DWORD offset;      // address - routine start
  LPSTR module;      // the module's file name, or NULL
  LPSTR file;        // the source file, or NULL
  int line;          // 0-based
  int column;        // 0-based
} DebugStackFrame;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(Breakpoint) == 40 && __builtin_offsetof(Breakpoint, address) == 28 &&
                  __builtin_offsetof(Breakpoint, flags) == 32 && __builtin_offsetof(Breakpoint, hits) == 36,
              "Breakpoint layout");
static_assert(sizeof(DebugStopInfo) == 36 && __builtin_offsetof(DebugStopInfo, file) == 16 &&
                  __builtin_offsetof(DebugStopInfo, flags) == 32,
              "DebugStopInfo layout");
static_assert(sizeof(DebugSourcePos) == 12, "DebugSourcePos layout");
static_assert(sizeof(DebugStackFrame) == 48 && __builtin_offsetof(DebugStackFrame, routine) == 24 &&
                  __builtin_offsetof(DebugStackFrame, file) == 36 && __builtin_offsetof(DebugStackFrame, column) == 44,
              "DebugStackFrame layout");
#endif

// ---- entry points -------------------------------------------------------------------------------
// The types the IDE binds them with; the names it looks up are the decorated ones in the comments.
typedef int(WINAPI* ZqDbgInitFn)(HWND window, HINSTANCE instance);                     // _ZqDebuggerInit@8
typedef int(WINAPI* ZqDbgDebugStartFn)(LPCSTR commandLine, LPCSTR folder, void* moduleNextFree);  // @12
typedef int(WINAPI* ZqDbgVoidFn)(void);  // DebugStop@0, DebugStepOver@0, DebugGo@0, BreakExecution@0, GoToReturn@0
typedef int(WINAPI* ZqDbgBreakpointModifyFn)(int operation, Breakpoint* bp);                 // @8
typedef int(WINAPI* ZqDbgBreakpointByAddressFn)(int operation, DWORD address);               // @8
typedef int(WINAPI* ZqDbgBreakpointByFileLineColFn)(int operation, LPCSTR file, int line, int column);  // @16
typedef int(WINAPI* ZqDbgBreakpointByDllOffsetFn)(DWORD a, DWORD b, DWORD c);                // @12
typedef Breakpoint*(WINAPI* ZqDbgGetBreakpointsListFn)(void);                                // @0
typedef int(WINAPI* ZqDbgDebugStepInFn)(int oneInstruction);                                 // @4
typedef int(WINAPI* ZqDbgDebugGoToFn)(DWORD address);                                        // @4
typedef int(WINAPI* ZqDbgMemoryFn)(DWORD address, void* buffer, DWORD size, DWORD* count);   // @16
typedef int(WINAPI* ZqDbgRegistersFn)(CONTEXT* context);                                     // @4
typedef int(WINAPI* ZqDbgStackWalkFn)(int send);                                             // @4
typedef int(WINAPI* ZqDbgQueryAddressFn)(LPCSTR file, int line, int column, DWORD* address); // @16
typedef int(WINAPI* ZqDbgQueryVarFn)(LPCSTR word, LPCSTR file, int line, int column, LPSTR text, int size);  // @24

#ifdef __cplusplus
extern "C" {
#endif

// Remembers the window that receives the events; non-zero when the library can debug here.
ZQDBG_API int WINAPI ZqDebuggerInit(HWND window, HINSTANCE instance);
// Starts commandLine (a standalone program) in folder under the debugger; moduleNextFree is the
// address of the IDE's module table's next-free pointer (not needed: the program's own modules
// are known from its events).  Non-zero when the program started; 0 while a session runs.
// WM_DBG_STARTED follows, then WM_DBG_STOPPED or WM_DBG_ENDED.
ZQDBG_API int WINAPI ZqDebuggerDebugStart(LPCSTR commandLine, LPCSTR folder, void* moduleNextFree);
// Ends the session: the program is ended; when it returns, WM_DBG_ENDED has been posted.
ZQDBG_API int WINAPI ZqDebuggerDebugStop(void);
ZQDBG_API int WINAPI ZqDebuggerDebugStepOver(void);
ZQDBG_API int WINAPI ZqDebuggerDebugGo(void);
ZQDBG_API int WINAPI ZqDebuggerBreakExecution(void);
// Breakpoints (with or without a session).  A file breakpoint takes the first line record at or
// after its position once its module is mapped (WM_DBG_BPADJUSTED when that is another line or
// column); operation 3 and 4 find the one on the same file and line, or at the same code.  0 for
// an operation that finds nothing to work on or a record not of the list.
ZQDBG_API int WINAPI ZqDebuggerBreakpointModify(int operation, Breakpoint* bp);
ZQDBG_API int WINAPI ZqDebuggerBreakpointByAddress(int operation, DWORD address);
ZQDBG_API int WINAPI ZqDebuggerBreakpointByFileLineCol(int operation, LPCSTR file, int line, int column);
ZQDBG_API int WINAPI ZqDebuggerBreakpointByDllOffset(DWORD a, DWORD b, DWORD c);
ZQDBG_API Breakpoint* WINAPI ZqDebuggerGetBreakpointsList(void);
// Runs and steps of a stopped program: non-zero when accepted (WM_DBG_RUNNING, then a stop or the
// end); 0 when the program is not stopped.  A source step goes to the next line record of
// another line or frame (StepIn into routines that have records, StepOver over calls); it ends
// early at a listed breakpoint, and after some thousands of instructions where it is.
// GoToReturn refuses (0) in the outermost routine and outside the program's routines.
ZQDBG_API int WINAPI ZqDebuggerDebugStepIn(int oneInstruction);
ZQDBG_API int WINAPI ZqDebuggerDebugGoTo(DWORD address);
ZQDBG_API int WINAPI ZqDebuggerDebugGoToReturn(void);
// Memory of the stopped program; the bytes under inserted breakpoints read as the program's own.
// A read is whole or nothing (*count 0).
ZQDBG_API int WINAPI ZqDebuggerReadMemory(DWORD address, void* buffer, DWORD size, DWORD* count);
ZQDBG_API int WINAPI ZqDebuggerWriteMemory(DWORD address, const void* buffer, DWORD size, DWORD* count);
// The registers of the thread of the stop, while stopped.
ZQDBG_API int WINAPI ZqDebuggerReadRegisters(CONTEXT* context);
ZQDBG_API int WINAPI ZqDebuggerWriteRegisters(CONTEXT* context);
// 1: a walk now when stopped and one at every stop; 0: no more walks.
ZQDBG_API int WINAPI ZqDebuggerStackWalk(int send);
// The code of a line (line 0, column 0: the file's first routine) in the modules mapped now.
ZQDBG_API int WINAPI ZqDebuggerSymbolsQueryAddressByFileLineCol(LPCSTR file, int line, int column, DWORD* address);
// The records describe no variables: always 0 (an empty text).
ZQDBG_API int WINAPI ZqDebuggerSymbolsQueryVarByFileLineCol(LPCSTR word, LPCSTR file, int line, int column, LPSTR text,
                                                           int size);

#ifdef __cplusplus
}
#endif
#endif
