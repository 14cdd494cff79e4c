// The query runner.
#include "runner.h"

#include <commctrl.h>
#include <zqguard.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bigint.h"
#include "choice.h"
#include "console.h"
#include "consolewnd.h"
#include "fileio.h"
#include "heap.h"
#include "ideinfo.h"
#include "print.h"
#include "rtl_errors.h"
#include "skeleton.h"
#include "sysservices.h"

ZQRTL_API DWORD InitFlags = 0;
ZQRTL_API unsigned long long rtlSolutionCount = 0;
ZQRTL_API int rtlSolutionLimit = 0;
volatile LONG rtlAbortPending = 0;

namespace {

const DWORD kQueryStack = 16777216;
const DWORD kHeapUnit = 4096;
const DWORD kSuspendTries = 0x100000;

HANDLE queryThread = NULL;    // guarded by the console lock
DWORD runState = 0;           // guarded by the console lock
HANDLE callingThread = NULL;  // a real handle of the thread that called Init
LONGLONG startTime = 0;
volatile LONG shown = RTL_SHOWN_STOPPED;
volatile LONG closeAllowed = TRUE;
RtlQueryDoneCallback queryDone = NULL;
RtlClockFn clockFn = NULL;
bool selfPausing = false;
// Guarded by the console lock: the query thread runs under the query's filter (only then can an
// abort redirect it), and an abort that came before.
bool inGuard = false;
// Guarded by the console lock: the user asked for an abort of this query, and the query thread
// has taken it (1009 is raised, or is about to be raised where the thread was found).
bool abortRequested = false;
bool abortTaken = false;
DWORD queryThreadId = 0;      // guarded by the console lock
// Guarded by the console lock: the number of the query that Init started last, and of the query
// whose courier runs (0: none).
DWORD querySerial = 0;
DWORD courierFor = 0;
bool zqRtlInitRan = false;
// The console thread of a host session (ZqRtlInit), which owns the console windows then.
HANDLE hostConsoleThread = NULL;
DWORD hostConsoleThreadId = 0;
// A query started while a host session (ZqRtlInit) holds the heap runs above the host's heap top,
// kept here, and gives back only its own part at the end: the host's values, and its thread's
// big integers, stay where they are.  0 when the query owns the whole heap.
DWORD hostHeapTop = 0;
char elapsed[32] = "00:00:00";
// The elapsed time counts from Init (or ZqRtlInit) until the query's summary, and then shows
// the time of the summary.
bool timeRuns = false;
// Backtracks when the search was ended by a solution (the cut that ends it is no backtrack).
unsigned long long backtracksAtStop = 0;
// The last query ended in a run-time error or an abort (its filter took an exception).
volatile LONG queryFailed = 0;
// Where the query thread stood when it was aborted.
ULONG_PTR abortedAt = 0;
// The entry routine of the query that runs (set by Init before the thread starts).
const void* volatile queryEntry = NULL;

LONGLONG now() {
  if (clockFn) return clockFn();
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  ULONGLONG t = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  return (LONGLONG)(t / 10000000ULL);
}

void refreshElapsed() {
  if (!timeRuns) return;
  LONGLONG d = now() - startTime;
  if (d < 0) return;
  std::snprintf(elapsed, sizeof elapsed, "%02d:%02d:%02d", (int)(d / 3600), (int)(d / 60 % 60), (int)(d % 60));
}

void print(const std::string& s) { rtlConsolePrint(s.c_str()); }

int mappedPriority() {
  switch (rtlGetConsoleFlags() & RTL_CON_PRIORITY_MASK) {
    case RTL_CON_PRIORITY_BELOW: return THREAD_PRIORITY_BELOW_NORMAL;
    case RTL_CON_PRIORITY_ABOVE: return THREAD_PRIORITY_ABOVE_NORMAL;
    case RTL_CON_PRIORITY_IDLE: return THREAD_PRIORITY_IDLE;
    default: return THREAD_PRIORITY_NORMAL;
  }
}

void show(LONG state) { InterlockedExchange(&shown, state); }

// Under the console lock: the query thread raises 1009 now; nobody else tries to make it.
void takeAbort() {
  abortTaken = true;
  InterlockedExchange(&rtlAbortPending, 0);
}

void leaveGuard() {
  rtlConsoleLock();
  inGuard = false;
  rtlConsoleUnlock();
}

// The highest address of the query thread's stack that the search uses (set by runEntry).
DWORD queryStackTop = 0;

// The query's filter; an abort that comes while it reports finds nothing to abort.  A run-time
// error or an abort leaves the search where it stands: its trails are undone here, while the
// choice points still lie on the stack, so that module data and type marks are as before the
// query.  Stack words below the newest choice point belong to frames that are gone, or to the
// frames of this filter, and are skipped.
LONG queryFilter(EXCEPTION_POINTERS* ep, void*) {
  leaveGuard();
  if (!rtlReportException(ep->ExceptionRecord->ExceptionCode, ep)) return EXCEPTION_CONTINUE_SEARCH;
  if (queryStackTop) {
    DWORD low = queryStackTop > kQueryStack + 65536 ? queryStackTop - kQueryStack - 65536 : 0;
    if (CP != RTL_NO_CHOICE_POINT) rtlUndoAllTrails(low, CP > low ? CP : low);
    queryStackTop = 0;
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

// Terminate's filter: the search is over, nothing to undo.
LONG terminateFilter(EXCEPTION_POINTERS* ep, void*) {
  leaveGuard();
  if (!rtlReportException(ep->ExceptionRecord->ExceptionCode, ep)) return EXCEPTION_CONTINUE_SEARCH;
  InterlockedExchange(&queryFailed, 1);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Counts a solution and prints its banner; 1 when the search goes on (Fail), 0 when it ends.
int successStep() {
  ++rtlSolutionCount;
  const DWORD consoleFlags = rtlGetConsoleFlags();
  if (!(InitFlags & RTL_INIT_ALL)) {
    backtracksAtStop = rtlBacktrackCount;
    return 0;
  }
  // Put together in place: a program that writes many solutions prints a banner for each.
  char banner[128], digits[24];
  char* at = banner;
  auto put = [&at](const char* text) {
    size_t n = std::strlen(text);
    std::memcpy(at, text, n + 1);
    at += n;
  };
  put("\n___ Solution: ");
  put(rtlDecimalText((long long)rtlSolutionCount, digits + sizeof digits - 1));
  if (consoleFlags & RTL_CON_STAMP_TIME) {
    refreshElapsed();
    put(" ___ [");
    put(elapsed);
    put("] __");
  } else {
    put(" _________________");
  }
  if (consoleFlags & RTL_CON_STAMP_BACKTRACKS) {
    put(" [Backtracks: ");
    put(rtlDecimalText((long long)(rtlBacktrackCount - (rtlSolutionCount - 1)), digits + sizeof digits - 1));
    put("] ____\n");
  } else {
    put("_________________\n");
  }
  rtlConsoleWrite(banner, (DWORD)(at - banner));
  if (consoleFlags & RTL_CON_BEEP) MessageBeep(MB_OK);
  if ((consoleFlags & RTL_CON_PAUSE_EACH) && rtlConsoleGetRedirection() == INVALID_HANDLE_VALUE) rtlTogglePause();
  if (rtlSolutionLimit > 0 && rtlSolutionCount >= (unsigned long long)rtlSolutionLimit) {
    backtracksAtStop = rtlBacktrackCount;
    return 0;
  }
  return 1;
}

int onSolution(void*, DWORD) { return successStep(); }

struct QueryRun {
  const void* entry;
  int failOnZero;
};

DWORD runEntry(void* p) {
  QueryRun* q = (QueryRun*)p;
  rtlConsoleLock();
  inGuard = true;
  bool aborted = abortRequested && !abortTaken;
  if (aborted) takeAbort();
  rtlConsoleUnlock();
  if (aborted) rtlRaise(RTL_ERR_USER_ABORT);
  RtlSearch s = {q->entry, 0, NULL, q->failOnZero, &onSolution, NULL};
  queryStackTop = (DWORD)(ULONG_PTR)&s;
  // Both ends of the search, a solution that stops it and exhaustion, fail back into the bottom
  // choice point, which undoes every trail.
  if (rtlRunSearch(&s)) rtlBacktrackCount = backtracksAtStop;
  queryStackTop = 0;
  leaveGuard();
  return 0;
}

void setQueryFpu() {
  unsigned short cw = 0x027F;
  __asm__ __volatile__("fninit\n\tfldcw %0" : : "m"(cw));
}

// The thread routine: the entry inside the bottom choice point, under the run-time error
// filter, then Terminate.
DWORD runQuery(const void* entry, int failOnZero) {
  setQueryFpu();
  rtlGmpUseHeap();  // this thread's big integers live on the run-time heap
  QueryRun q = {entry, failOnZero};
  if (ZqGuardedCall(&runEntry, &q, &queryFilter, NULL, NULL, NULL)) {
    InterlockedExchange(&queryFailed, 1);
    OutputDebugStringA("Exception in query thread\n");
  }
  Terminate();
  return 0;
}

DWORD WINAPI queryThreadWithResult(LPVOID entry) { return runQuery(entry, 1); }
DWORD WINAPI queryThreadPlain(LPVOID entry) { return runQuery(entry, 0); }

DWORD terminateSummary(void*) {
  rtlConsoleNewLine();
  if (InitFlags & RTL_INIT_ALL) {
    unsigned long long b = rtlBacktrackCount > rtlSolutionCount ? rtlBacktrackCount - rtlSolutionCount : 0;
    print("Number of solutions: " + std::to_string(rtlSolutionCount) + "   Number of backtracks: " +
          std::to_string(b));
  } else {
    rtlConsolePrint(rtlSolutionCount == 0 ? "Failure" : "Success");
  }
  rtlConsoleNewLine();
  refreshElapsed();
  timeRuns = false;
  print(std::string("Elapsed time: ") + elapsed);
  rtlConsoleNewLine();
  return 0;
}

// Every file the query wrote is written out, also when one of them fails (the first failure is
// raised).
DWORD terminateFiles(void*) {
  BOOL redirected = rtlConsoleCloseRedirection();
  rtlCloseAllFiles();  // every open file written out and closed, the page cache emptied
  if (!redirected) rtlRaise(RTL_ERR_REDIRECTION_WRITE);
  return 0;
}

// The log last: it holds what the query's end printed, a failure above reported included.
DWORD terminateLog(void*) {
  if (!rtlConsoleLogWritten()) rtlRaise(RTL_ERR_LOG_WRITE);
  return 0;
}

// The heap of a query that begins: the host's heap when a host session holds one, else a fresh
// heap.  0 when there is none.
int beginQueryHeap() {
  hostHeapTop = 0;
  if (zqRtlInitRan && rtlHeapBase()) {
    hostHeapTop = rtlHeapGetTop();
    return 1;
  }
  return rtlHeapInit(kHeapUnit);
}

// The end of the query's heap: back to the host's top, or released when the query owned it.
void endQueryHeap() {
  if (hostHeapTop && zqRtlInitRan)
    rtlHeapSetTop(hostHeapTop);
  else
    rtlHeapRelease();
  hostHeapTop = 0;
}

// The console's settings dialog uses up-down controls.
void initCommonControls() {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
}

// The query state of Init and ZqRtlInit.
void resetQueryState(DWORD flags) {
  rtlChoiceReset();
  rtlLListHead = 0;
  rtlL32ListHead = 0;
  rtlSolutionCount = 0;
  rtlSolutionLimit = 0;
  InitFlags = flags;
  rtlFreeFixedTitle();
  rtlConsoleCloseRedirection();
  rtlConsoleLogWritten();  // a failure of the log before this query is not this query's
  if (callingThread) CloseHandle(callingThread);
  callingThread = NULL;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &callingThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
}

// Stops the query thread from another thread.  It is stopped while this thread holds the output
// lock, so never in the middle of a print: the console window, which paints from the grid under
// that lock, goes on painting, and no change of the grid waits for its invalidation.
DWORD suspendQuery(HANDLE t) {
  DWORD done = 0;
  rtlConsoleLockOutput();
  for (DWORD i = 0; i < kSuspendTries && !done; ++i)
    if (SuspendThread(t) != (DWORD)-1) done = 1;
  rtlConsoleUnlockOutput();
  return done;
}

// Where the courier sends a query thread that it found in generated code.
__attribute__((noreturn)) void abortHere() {
  ULONG_PTR where = abortedAt;
  RaiseException(RTL_EXCEPTION_BASE | RTL_ERR_USER_ABORT, EXCEPTION_NONCONTINUABLE, 1, &where);
  __builtin_trap();
}

// The courier carries an abort to a query thread that runs generated code without reaching a
// safe point (a loop that neither prints nor backtracks).  It stops the thread again and again;
// only when the thread stands in generated code, where it holds no lock, is the thread sent to
// abortHere.  Anywhere else (in the system's code, in a C library routine, in this library's
// own code) a lock may be held, so the thread is let go and the next safe point, or the next
// try, takes the abort.
//
// Whether an address is generated code is learnt with VirtualQuery while the thread runs (a
// stopped thread may hold the locks VirtualQuery takes), and kept.  Generated code is committed,
// executable memory of the allocation that holds the query's entry routine, or of a module image
// that the loader mapped into private memory.  Other executable memory is not: the system's
// libraries, this one, and pages such as the one the system enters its calls through.
struct CodeRange {
  DWORD low, high;
  bool generated;
};

// Whether a readable module image (DOS header, then the PE signature) begins at base.
bool peImageAt(LPCVOID base) {
  MEMORY_BASIC_INFORMATION m;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if (!base || !VirtualQuery(base, &m, sizeof m) || m.State != MEM_COMMIT || !(m.Protect & readable) ||
      (m.Protect & PAGE_GUARD) || m.RegionSize < 0x40)
    return false;
  const BYTE* p = (const BYTE*)base;
  if (p[0] != 'M' || p[1] != 'Z') return false;
  DWORD at;
  std::memcpy(&at, p + 0x3C, 4);
  if (at < 0x40 || at > m.RegionSize - 4) return false;
  return p[at] == 'P' && p[at + 1] == 'E' && p[at + 2] == 0 && p[at + 3] == 0;
}

struct CodeMap {
  static const int kRanges = 32;
  CodeRange ranges[kRanges];
  int count = 0, next = 0;
  LPCVOID entryAllocation = NULL;  // the allocation that holds the query's entry

  const CodeRange* find(DWORD a) const {
    for (int i = 0; i < count; ++i)
      if (a >= ranges[i].low && a < ranges[i].high) return &ranges[i];
    return NULL;
  }
  void learn(DWORD a) {
    if (find(a)) return;
    MEMORY_BASIC_INFORMATION m;
    if (!VirtualQuery((LPCVOID)(ULONG_PTR)a, &m, sizeof m)) return;
    const DWORD exec = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    CodeRange r;
    r.low = (DWORD)(ULONG_PTR)m.BaseAddress;
    ULONGLONG high = (ULONGLONG)r.low + m.RegionSize;
    r.high = high > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)high;
    if (a < r.low || a >= r.high) return;
    r.generated = m.State == MEM_COMMIT && (m.Protect & exec) && !(m.Protect & PAGE_GUARD) &&
                  ((entryAllocation && m.AllocationBase == entryAllocation) ||
                   (m.Type == MEM_PRIVATE && peImageAt(m.AllocationBase)));
    ranges[next] = r;
    next = (next + 1) % kRanges;
    if (count < kRanges) ++count;
  }
};

// One try: sends the query thread to abortHere when it stands in generated code.  Sets done when
// nothing is left to do (the abort was taken, or the query is over); returns the address where
// the thread stood when that is not known yet (0 otherwise).
DWORD courierTry(const CodeMap& map, DWORD serial, bool& done) {
  rtlConsoleLock();
  HANDLE t = queryThread;
  if (!t || serial != querySerial || !abortRequested || abortTaken) {
    if (courierFor == serial) courierFor = 0;
    done = true;
    rtlConsoleUnlock();
    return 0;
  }
  DWORD unknown = 0;
  // Outside the guard the query has not begun (it takes the abort as it enters) or is ending.
  if (inGuard && SuspendThread(t) != (DWORD)-1) {
    CONTEXT c;
    std::memset(&c, 0, sizeof c);
    c.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(t, &c)) {
      const CodeRange* r = map.find(c.Eip);
      if (r && r->generated) {
        abortedAt = c.Eip;
        c.Eip = (DWORD)(ULONG_PTR)&abortHere;
        if (SetThreadContext(t, &c)) takeAbort();
      } else if (!r) {
        unknown = c.Eip;
      }
    }
    ResumeThread(t);
  }
  rtlConsoleUnlock();
  return unknown;
}

DWORD WINAPI courier(LPVOID param) {
  const DWORD serial = (DWORD)(ULONG_PTR)param;
  CodeMap map;
  MEMORY_BASIC_INFORMATION m;
  const void* entry = queryEntry;
  if (entry && VirtualQuery(entry, &m, sizeof m) && m.State == MEM_COMMIT) map.entryAllocation = m.AllocationBase;
  bool done = false;
  for (int i = 0;; ++i) {
    DWORD unknown = courierTry(map, serial, done);
    if (done) return 0;
    if (unknown) map.learn(unknown);
    Sleep(i < 1000 ? 1 : 10);
  }
}

// Whether the process's windows are seen by anyone: a window station without a display (a
// service's, the headless display) shows none.
bool windowsSeen() {
  USEROBJECTFLAGS f;
  DWORD need = 0;
  if (!GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &f, sizeof f, &need)) return true;
  return (f.dwFlags & WSF_VISIBLE) != 0;
}

// The host session's console thread: opens the console, signals, then runs its messages until
// told to quit, and closes the console.
DWORD WINAPI hostConsole(LPVOID ready) {
  int opened = rtlConsoleOpen();
  HWND frame = rtlConsoleFrame();
  if (opened && frame) {
    if (HWND status = rtlConsoleStatusBar()) EnableWindow(GetDlgItem(status, 101), FALSE);  // Pause
    SetClassLongA(frame, GCL_STYLE, (LONG)(GetClassLongA(frame, GCL_STYLE) | CS_NOCLOSE));
    SetWindowPos(frame, NULL, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  SetEvent((HANDLE)ready);
  if (!opened) return 1;
  MSG m;
  BOOL got;
  while ((got = GetMessageA(&m, NULL, 0, 0)) != 0 && got != -1) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (HWND f = rtlConsoleFrame()) DestroyWindow(f);
  return 0;
}

bool startHostConsole() {
  HANDLE ready = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (!ready) return false;
  DWORD id = 0;
  HANDLE t = CreateThread(NULL, 0, &hostConsole, ready, 0, &id);
  if (!t) {
    CloseHandle(ready);
    return false;
  }
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  if (!rtlConsoleFrame()) {
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return false;
  }
  hostConsoleThread = t;
  hostConsoleThreadId = id;
  return true;
}

void endHostConsole() {
  if (!hostConsoleThread) return;
  PostThreadMessageA(hostConsoleThreadId, WM_QUIT, 0, 0);
  // Bounded: a box that the user has not answered yet may hold that thread.
  WaitForSingleObject(hostConsoleThread, 10000);
  CloseHandle(hostConsoleThread);
  hostConsoleThread = NULL;
  hostConsoleThreadId = 0;
}

}  // namespace

extern "C" {

DWORD WINAPI Init(DWORD flags, const void* entry) {
  rtlConsoleLock();
  bool running = queryThread != NULL;
  rtlConsoleUnlock();
  if (running) {
    OutputDebugStringA("ZqRTL: a query is already running\n");
    return 0;
  }
  if (!beginQueryHeap()) return 0;  // the heap's own box has told the user
  resetQueryState(flags);
  const bool standalone = (flags & RTL_INIT_STANDALONE) != 0;
  if (standalone) {
    initCommonControls();
    // A standalone program's console: the library's defaults with the whole flags word, which is
    // the program's own choice ("create hidden" included).
    RtlModuleStateRecord rec;
    rtlModuleStateDefaults(&rec);
    rec.flags = flags;
    rtlModuleStateSet(&rec, TRUE);
    // Its console's windows are made only when they will be shown: not for a console asked for
    // hidden (nothing shows it, and the program ends with its query), nor where no display
    // shows windows.  Without them the console is its grid and log, and no display, window or
    // font is set up for it.
    if ((flags & RtlConsoleHidden) || !windowsSeen()) rtlConsoleSetWindowless(TRUE);
  }
  show(RTL_SHOWN_STOPPED);
  InterlockedExchange(&closeAllowed, FALSE);
  // The query prints into the console: without it there is nowhere to show the results (the
  // console has told the user why).
  if (!rtlConsoleOpen()) {
    endQueryHeap();
    InterlockedExchange(&closeAllowed, TRUE);
    return 0;
  }
  HWND frame = rtlConsoleFrame();  // none for a windowless console
  if (frame) SendMessageA(frame, WM_APP, 0, 0);  // closing forbidden while the query runs
  startTime = now();
  std::strcpy(elapsed, "00:00:00");
  timeRuns = true;
  rtlConsoleNewLine();
  rtlConsoleLock();
  runState = RTL_RUN_SUSPENDED;
  inGuard = false;
  abortRequested = false;
  abortTaken = false;
  InterlockedExchange(&rtlAbortPending, 0);
  InterlockedExchange(&queryFailed, 0);
  selfPausing = false;
  HANDLE t = CreateThread(NULL, kQueryStack, (flags & RTL_INIT_RESULT) ? &queryThreadWithResult : &queryThreadPlain,
                          (LPVOID)entry, CREATE_SUSPENDED, NULL);
  if (!t) {
    runState = 0;
    rtlConsoleUnlock();
    endQueryHeap();
    InterlockedExchange(&closeAllowed, TRUE);
    if (frame) SendMessageA(frame, WM_APP, 1, 0);
    return 0;
  }
  queryThread = t;
  ++querySerial;
  queryThreadId = GetThreadId(t);
  queryEntry = entry;
  int p = mappedPriority();
  SetThreadPriority(t, p);
  SetThreadPriority(GetCurrentThread(), p == THREAD_PRIORITY_ABOVE_NORMAL ? THREAD_PRIORITY_ABOVE_NORMAL
                                                                         : THREAD_PRIORITY_NORMAL);
  show(RTL_SHOWN_PAUSED);
  rtlConsoleUnlock();
  // The console of a host session refreshes itself on its own thread within a second.
  if (GetWindowThreadProcessId(frame, NULL) == GetCurrentThreadId()) rtlConsoleRefreshCounters();
  const DWORD consoleFlags = rtlGetConsoleFlags();
  if (!standalone) {
    if (!(consoleFlags & RTL_CON_START_PAUSED)) rtlTogglePause();
    return 0;
  }
  // A program of its own: this thread runs the console until its window is gone (or the host
  // ends the program), and the program ends with it.
  if (!(consoleFlags & RTL_CON_START_PAUSED)) {
    if (frame)
      PostMessageA(frame, WM_APP + 1, 0, 0);
    else
      rtlTogglePause();
  }
  MSG m;
  BOOL got;
  while ((got = GetMessageA(&m, NULL, 0, 0)) != 0 && got != -1) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // A program whose query ended in a run-time error or an abort says so in its exit code, also
  // when its console was closed by the user.
  UINT code = got == 0 ? (UINT)m.wParam : 1u;
  if (code == 0 && queryFailed) code = 2;
  ExitProcess(code);
  return 0;
}

void WINAPI Success(void) {
  if (successStep()) Fail();
}

void WINAPI Terminate(void) {
  leaveGuard();  // from here on an abort finds nothing to abort
  ZqGuardedCall(&terminateSummary, NULL, &terminateFilter, NULL, NULL, NULL);
  InterlockedExchange(&closeAllowed, TRUE);
  ZqGuardedCall(&terminateFiles, NULL, &terminateFilter, NULL, NULL, NULL);
  ZqGuardedCall(&terminateLog, NULL, &terminateFilter, NULL, NULL, NULL);
  rtlGmpResetHeap();  // this (the query) thread's; a host thread keeps its own
  endQueryHeap();
  CP = RTL_NO_CHOICE_POINT;  // the query's frames are gone
  if (callingThread) SetThreadPriority(callingThread, THREAD_PRIORITY_NORMAL);
  rtlConsoleLock();
  HANDLE t = queryThread;
  queryThread = NULL;
  queryThreadId = 0;
  InterlockedExchange(&rtlAbortPending, 0);
  runState = 0;
  show(RTL_SHOWN_STOPPED);
  rtlConsoleUnlock();
  if (t) CloseHandle(t);
  // The console's thread lets the window be closed again and shows the end; posted, as that
  // thread need not be taking messages while the query ends.
  HWND frame = rtlConsoleFrame();
  if (frame) PostMessageA(frame, WM_APP, 1, 0);
  // A console hidden in the notification area shows the final counters in its balloon (before
  // the host hears of the end, so the console is done with the query when it does).
  rtlConsoleQueryEnded();
  RtlQueryDoneCallback done = queryDone;
  if (done) done();
  // A program of its own whose console is not on the screen ends with its query.
  if ((InitFlags & RTL_INIT_STANDALONE) && frame && !IsWindowVisible(frame) && !IsIconic(frame))
    PostMessageA(frame, WM_CLOSE, 0, 0);
  else if ((InitFlags & RTL_INIT_STANDALONE) && !frame && callingThread)
    PostThreadMessageA(GetThreadId(callingThread), WM_QUIT, 0, 0);
}

int WINAPI Pause(int seconds) {
  if (seconds < 0) {
    rtlTogglePause();
  } else if (seconds == 0) {
    Sleep(0);
  } else {
    // In slices, so that an abort does not wait for the end of the sleep.
    for (ULONGLONG left = (ULONGLONG)seconds * 1000; left > 0;) {
      DWORD n = left < 50 ? (DWORD)left : 50;
      Sleep(n);
      left -= n;
      RTL_ABORT_POINT();
    }
  }
  return 1;
}

HWND WINAPI ZqRtlInit(void) {
  if (zqRtlInitRan) return rtlConsoleFrame();
  if (!rtlHeapInit(kHeapUnit)) return NULL;
  initCommonControls();
  rtlGmpUseHeap();  // the host calls the exports from this thread
  resetQueryState(0);
  // The console's settings start from the library's defaults; a console that is open already
  // (a query's) keeps its own and writes them into the record.
  rtlModuleStateSet(NULL, FALSE);
  if (rtlConsoleFrame()) rtlConsoleSaveState();
  // The console runs on a thread of its own, as the host need not take messages.
  if (!rtlConsoleFrame() && !startHostConsole()) {
    rtlGmpResetHeap();
    rtlHeapRelease();
    return NULL;
  }
  startTime = now();
  timeRuns = true;
  rtlConsoleNewLine();
  zqRtlInitRan = true;
  return rtlConsoleFrame();
}

void WINAPI rtlEndHostSession(void) {
  if (!zqRtlInitRan) return;
  zqRtlInitRan = false;
  rtlConsoleFlushLog();
  rtlGmpResetHeap();
  if (!rtlQueryThread()) rtlHeapRelease();
  endHostConsole();
}

RtlQueryDoneCallback WINAPI RegisterQueryDoneCallback(RtlQueryDoneCallback callback) {
  queryDone = callback;
  return callback;
}

DWORD WINAPI rtlGetConsoleFlags(void) { return rtlModuleState()->flags; }
void WINAPI rtlSetConsoleFlags(DWORD flags) {
  rtlConsoleLock();
  rtlModuleStateEdit()->flags = flags;
  rtlConsoleUnlock();
}

BOOL WINAPI rtlQueryFailed(void) { return queryFailed != 0; }

HANDLE WINAPI rtlQueryThread(void) {
  rtlConsoleLock();
  HANDLE t = queryThread;
  rtlConsoleUnlock();
  return t;
}

DWORD WINAPI rtlRunState(void) {
  rtlConsoleLock();
  DWORD s = runState;
  rtlConsoleUnlock();
  return s;
}

int WINAPI rtlTogglePause(void) {
  // Under the console lock, so the query thread is never stopped while it holds the lock.
  rtlConsoleLock();
  HANDLE t = queryThread;
  if (!t) {
    rtlConsoleUnlock();
    return 0;
  }
  int done = 0;
  if (runState & RTL_RUN_SUSPENDED) {
    // A query that pauses itself may not have stopped yet: wait for it, or it would stop after
    // this resume and never run again.
    DWORD r = ResumeThread(t);
    for (int i = 0; r == 0 && selfPausing && i < 10000; ++i) {
      Sleep(1);
      r = ResumeThread(t);
    }
    if (r != (DWORD)-1) {
      runState &= ~RTL_RUN_SUSPENDED;
      show(RTL_SHOWN_RUNNING);
      done = 1;
    }
  } else if (GetThreadId(t) == GetCurrentThreadId()) {
    if (abortRequested && !abortTaken && inGuard) {
      // An abort came before the pause: the query would wait for a resume that nobody gives.
      rtlConsoleUnlock();
      rtlAbortPoint();
      return 1;
    }
    // The query pauses itself: it stops inside SuspendThread, after the lock is let go.
    runState |= RTL_RUN_SUSPENDED;
    selfPausing = true;
    show(RTL_SHOWN_PAUSED);
    rtlConsoleUnlock();
    DWORD r = SuspendThread(t);
    rtlConsoleLock();
    selfPausing = false;
    if (r != (DWORD)-1) {
      rtlConsoleUnlock();
      RTL_ABORT_POINT();  // an abort that came while paused
      return 1;
    }
    runState &= ~RTL_RUN_SUSPENDED;
    show(RTL_SHOWN_RUNNING);
  } else if (suspendQuery(t)) {
    runState |= RTL_RUN_SUSPENDED;
    show(RTL_SHOWN_PAUSED);
    done = 1;
  }
  rtlConsoleUnlock();
  return done;
}

int WINAPI rtlAbortQuery(void) {
  rtlConsoleLock();
  HANDLE t = queryThread;
  if (!t || GetThreadId(t) == GetCurrentThreadId()) {
    // The query aborts itself: here is a safe point.
    bool raise = t && inGuard && !abortTaken;
    if (raise) {
      abortRequested = true;
      takeAbort();
    }
    rtlConsoleUnlock();
    if (raise) rtlRaise(RTL_ERR_USER_ABORT);
    return 0;
  }
  if (!abortRequested) {
    abortRequested = true;
    if (!abortTaken) InterlockedExchange(&rtlAbortPending, 1);
  }
  const DWORD serial = querySerial;
  bool send = !abortTaken && courierFor != serial;
  if (send) courierFor = serial;
  bool paused = (runState & RTL_RUN_SUSPENDED) != 0;
  rtlConsoleUnlock();
  if (send) {
    HANDLE c = CreateThread(NULL, 0, &courier, (LPVOID)(ULONG_PTR)serial, 0, NULL);
    if (c) {
      CloseHandle(c);
    } else {
      // No courier: the safe points still take the abort.
      rtlConsoleLock();
      if (courierFor == serial) courierFor = 0;
      rtlConsoleUnlock();
    }
  }
  // A paused query runs again to take the abort.
  if (paused) rtlTogglePause();
  return 1;
}

void rtlAbortPoint(void) {
  rtlConsoleLock();
  bool take = abortRequested && !abortTaken && inGuard && queryThread && GetCurrentThreadId() == queryThreadId;
  if (take) takeAbort();
  rtlConsoleUnlock();
  if (take) rtlRaise(RTL_ERR_USER_ABORT);
}

int WINAPI rtlRunShown(void) { return (int)shown; }
LPCSTR WINAPI rtlPauseButtonText(void) { return shown == RTL_SHOWN_PAUSED ? "Resume" : "Pause"; }
BOOL WINAPI rtlCloseAllowed(void) { return closeAllowed && !zqRtlInitRan; }

void WINAPI rtlRunTitle(LPSTR buf, int size) {
  if (!buf || size <= 0) return;
  const char* title;
  rtlConsoleLock();
  if (const char* fixed = rtlFixedTitle())
    title = fixed;  // copied below while the lock keeps it
  else if (!queryThread)
    title = "Stopped";
  else if (runState & RTL_RUN_SUSPENDED)
    title = "Paused";
  else {
    switch (mappedPriority()) {
      case THREAD_PRIORITY_IDLE: title = "Running [priority idle]..."; break;
      case THREAD_PRIORITY_BELOW_NORMAL: title = "Running [priority below normal]..."; break;
      case THREAD_PRIORITY_ABOVE_NORMAL: title = "Running [priority above normal]..."; break;
      default: title = "Running..."; break;
    }
  }
  std::snprintf(buf, (size_t)size, "%s", title);
  rtlConsoleUnlock();
}

LPCSTR WINAPI rtlElapsedText(void) {
  refreshElapsed();
  return elapsed;
}

void WINAPI rtlSetClock(RtlClockFn clock) { clockFn = clock; }

}  // extern "C"
