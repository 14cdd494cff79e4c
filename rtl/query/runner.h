// The query runner: Init starts a compiled query on a thread of its own, Success counts and prints
// each solution, Terminate prints the summary and ends the query; pause, abort and priorities.
//
// Init opens the results console on its thread (a standalone program's Init then runs the
// console's messages until the program ends).  What the console's window procedure calls (pause
// toggle, abort) is here as plain functions, and what the console shows (run state, title,
// whether closing is allowed) is kept here; the console's timer reads it, so the query thread
// never waits for the console's thread.
#pragma once
#include <windows.h>
#include "rtl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

// InitFlags bits.
#define RTL_INIT_RESULT 0x00100000u      // the entry returns a success value, 0 fails
#define RTL_INIT_ALL 0x00200000u         // all solutions
#define RTL_INIT_SOLVER 0x00400000u      // solver mode
#define RTL_INIT_HIDE_VARS 0x00800000u   // logical variables print as nothing
#define RTL_INIT_STANDALONE 0x01000000u  // standalone program

// Console flags the runner reads.
#define RTL_CON_STAMP_TIME 0x0001u
#define RTL_CON_STAMP_BACKTRACKS 0x0002u
#define RTL_CON_PAUSE_EACH 0x0004u
#define RTL_CON_BEEP 0x0008u
#define RTL_CON_PRIORITY_MASK 0x0F00u
#define RTL_CON_PRIORITY_BELOW 0x0200u
#define RTL_CON_PRIORITY_ABOVE 0x0400u
#define RTL_CON_PRIORITY_IDLE 0x0800u
#define RTL_CON_HIDE_IN_TRAY 0x1000u
#define RTL_CON_START_PAUSED 0x2000u

// Run state bits.
#define RTL_RUN_SUSPENDED 0x1u

// What the status bar shows.
enum RtlRunShown { RTL_SHOWN_STOPPED = 0, RTL_SHOWN_PAUSED = 1, RTL_SHOWN_RUNNING = 2 };

typedef void (WINAPI* RtlQueryDoneCallback)(void);

// ---- exports ------------------------------------------------------------------------------
ZQRTL_API DWORD WINAPI Init(DWORD flags, const void* entry);  // 22
ZQRTL_API void WINAPI Success(void);                          // 23
ZQRTL_API void WINAPI Terminate(void);                        // 24
ZQRTL_API int WINAPI Pause(int seconds);                      // 14
ZQRTL_API HWND WINAPI ZqRtlInit(void);                        // 460
ZQRTL_API RtlQueryDoneCallback WINAPI RegisterQueryDoneCallback(RtlQueryDoneCallback callback);  // 168
// ZqRtlInit begins a host session and returns the console frame: the console runs on a thread of
// its own (unless it is open already) and may not be closed during the session; the heap it
// creates and its thread's routing of big-integer memory to that heap last as long as the process.  A query that the host starts later runs on
// the same heap above the host's top and gives back only its own part when it ends.
// rtlEndHostSession (on the host's thread; for tests) ends the session: the thread's GMP memory
// goes to the process heap again, the heap is released unless a query runs, the session's console
// thread closes the console, and ZqRtlInit may run again.
ZQRTL_API void WINAPI rtlEndHostSession(void);

// ---- query state --------------------------------------------------------------------------
ZQRTL_API extern DWORD InitFlags;
ZQRTL_API extern unsigned long long rtlSolutionCount;
// 0 = no limit; the search ends when this many solutions were found.
ZQRTL_API extern int rtlSolutionLimit;

// The console flags: those of the settings record (rtlModuleState), written under the console lock.
ZQRTL_API DWORD WINAPI rtlGetConsoleFlags(void);
ZQRTL_API void WINAPI rtlSetConsoleFlags(DWORD flags);

// The query thread (NULL when no query runs) and the run state bits.
ZQRTL_API HANDLE WINAPI rtlQueryThread(void);
ZQRTL_API DWORD WINAPI rtlRunState(void);
// Whether the last query ended in a run-time error or an abort (known from its query-done
// callback on; Init clears it).
ZQRTL_API BOOL WINAPI rtlQueryFailed(void);

// ---- the console window's commands ---------------------------------------------------------
// Pause / resume the query thread: 1 when done, 0 without a query or when it failed.
ZQRTL_API int WINAPI rtlTogglePause(void);
// Makes the query thread raise run-time error 1009; 0 without a query.  The error is raised
// only where the thread holds no lock of the system's or of the console: at the next safe point
// of the run-time library's own code (rtlAbortPoint), or, when it is in a loop of generated code,
// at the instruction where a courier thread finds it.  Returns at once; the query ends soon after.
ZQRTL_API int WINAPI rtlAbortQuery(void);

// ---- safe points of the query thread -------------------------------------------------------
// Non-zero while an abort waits for the query thread.  Read without a lock: the run-time
// library's code calls rtlAbortPoint where it holds no lock (after a print, in Fail and
// Setchoice, while waiting for a key, in Pause), and that raises 1009 on the query thread when
// the query can be aborted there; elsewhere it returns.
extern volatile LONG rtlAbortPending;
void rtlAbortPoint(void);
#define RTL_ABORT_POINT()                \
  do {                                   \
    if (rtlAbortPending) rtlAbortPoint(); \
  } while (0)

// ---- what the window would show --------------------------------------------------------------
ZQRTL_API int WINAPI rtlRunShown(void);          // an RtlRunShown
ZQRTL_API LPCSTR WINAPI rtlPauseButtonText(void);  // "Pause" or "Resume"
ZQRTL_API BOOL WINAPI rtlCloseAllowed(void);
// The frame window's title: the fixed title (SetTitleBarText) when one is set, else the run state's.
ZQRTL_API void WINAPI rtlRunTitle(LPSTR buf, int size);
// The elapsed time text, "hh:mm:ss": refreshed by every call while the query runs; from the
// query's summary on it stays at the time the summary printed.
ZQRTL_API LPCSTR WINAPI rtlElapsedText(void);

// The calendar clock in seconds; tests replace it (NULL: the system's).
typedef LONGLONG (*RtlClockFn)(void);
ZQRTL_API void WINAPI rtlSetClock(RtlClockFn clock);

#ifdef __cplusplus
}
#endif
