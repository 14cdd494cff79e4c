// The console screen buffer, its log file, the results redirection file and the keyboard ring.
#include "console.h"

#include <cstring>

#include "fileio.h"
#include "rtl_errors.h"
#include "runner.h"

namespace {

// The output lock, taken for every print: a count of the threads that hold it or wait for it,
// and a semaphore that those who find it taken wait on, so that taking a free lock is one
// interlocked addition.  A thread that holds it may take it again (the window thread paints
// under it and reads the grid's rows, which take it too).  The semaphore is made by the first
// thread that has to wait.
class OutputGate {
 public:
  void enter() {
    DWORD me = GetCurrentThreadId();
    if (__atomic_load_n(&owner_, __ATOMIC_RELAXED) == me) {
      ++depth_;
      return;
    }
    if (InterlockedIncrement(&users_) > 1) WaitForSingleObject(semaphore(), INFINITE);
    __atomic_store_n(&owner_, me, __ATOMIC_RELAXED);
    depth_ = 1;
  }
  // The thread that holds it (0 when none); right for the caller only while it holds it.
  DWORD holder() const { return __atomic_load_n(&owner_, __ATOMIC_RELAXED); }
  void leave() {
    if (--depth_ > 0) return;
    __atomic_store_n(&owner_, 0, __ATOMIC_RELAXED);
    if (InterlockedDecrement(&users_) > 0) ReleaseSemaphore(semaphore(), 1, NULL);
  }

 private:
  HANDLE semaphore() {
    HANDLE s = (HANDLE)InterlockedCompareExchangePointer(&semaphore_, NULL, NULL);
    if (s) return s;
    HANDLE made = CreateSemaphoreA(NULL, 0, 0x7FFFFFFF, NULL);
    s = (HANDLE)InterlockedCompareExchangePointer(&semaphore_, made, NULL);
    if (!s) return made;
    CloseHandle(made);  // another thread made it first
    return s;
  }
  LONG volatile users_ = 0;
  DWORD owner_ = 0;  // the thread that holds it, 0 when none
  int depth_ = 0;
  PVOID volatile semaphore_ = NULL;
};
OutputGate outputGate;

struct Locks {
  CRITICAL_SECTION console;  // keyboard ring, console flags, counter display
  Locks() { InitializeCriticalSection(&console); }
};
Locks& locks() {
  static Locks l;
  return l;
}

// Screen state.  Everything below is guarded by the output lock.
char* grid = nullptr;
int width = 0, height = 0;
// The grid is a ring of rows: row 0 (the top of the screen) is stored at row gridTop, so that a
// scroll moves no characters.
int gridTop = 0;
char* gridRow(int r) {
  int at = gridTop + r;
  if (at >= height) at -= height;
  return grid + (size_t)at * width;
}
int tabSize = 8;
bool noWrap = false;
bool minimised = false;
int column = 0, row = 0;
DWORD outputCounter = 0;
// Counts the times the grid's rows moved under the view (a scroll, a clear, a new grid): a
// painter that saw another count must draw every row again.
DWORD gridMoves = 0;
RtlConsoleView view = {};
RtlConsoleSelection selection = {};

// The log and the redirection file are written a page at a time (see RtlPageWriter); what they
// hold back reaches the file at the end of every query, when they are let go, and when the log is
// flushed for a reader.
RtlPageWriter logFile = {INVALID_HANDLE_VALUE, 0, 0, 0, 0, {}};
unsigned long long logLineStart = 0;
RtlPageWriter redirection = {INVALID_HANDLE_VALUE, 0, 0, 0, 0, {}};

bool logOpen() { return logFile.handle != INVALID_HANDLE_VALUE; }

// Keyboard ring: filled by the window thread under the console lock, read by the query thread.
volatile unsigned char keyRing[256];
volatile unsigned char keyWrite = 0, keyRead = 0;

// Result lines bound for the redirection file, held back by the thread that printed them (see
// rtlConsoleHold): they go out, in one print, the next time that thread takes the output lock,
// before whatever it takes it for.
// Only their thread touches the text; the owner word says whose they are (0: nobody's).
struct HeldLines {
  DWORD owner;
  DWORD length;  // the characters held, a zero after them
  char text[1024];
};
HeldLines held = {0, 0, {}};
// A failure met putting out held lines where no print was there to raise it: that thread's next
// print raises it.
int heldError = 0;
DWORD heldErrorThread = 0;

void putHeld();

// Takes the output lock; the lines the thread held back go out first.
__attribute__((always_inline)) inline void enterOutput() {
  outputGate.enter();
  if (__atomic_load_n(&held.owner, __ATOMIC_RELAXED) == outputGate.holder() && held.length) putHeld();
}

struct OutputLock {
  OutputLock() { enterOutput(); }
  ~OutputLock() { outputGate.leave(); }
};

// A print lets the lock go for its periodic pause, so that the window can paint meanwhile.
void pauseOutput() {
  outputGate.leave();
  Sleep(1);
  outputGate.enter();
}

// Failures met while the output lock is held; raised after it is left.
int pendingError = 0;
// A write of the log that failed where no print was there to raise it (a flush for a reader of the
// log): the query raises it at its end.
bool logFailureKept = false;

// After a failed write: what the log held back is given up with it.
void closeLog() {
  logFile.low = logFile.high = 0;
  bool ok;
  CloseHandle(rtlWriterDetach(&logFile, &ok));
  if (view.logClosed) view.logClosed(view.ctx);
  if (!pendingError) pendingError = RTL_ERR_LOG_WRITE;
}

void logBytes(const char* bytes, DWORD n) {
  if (logOpen() && !rtlWriterPut(&logFile, bytes, n)) closeLog();
}

void invalidateCell(int r, int c) {
  if (minimised || !view.invalidate) return;
  RECT rc;
  rc.left = c * view.cellWidth - view.scrollX;
  rc.right = rc.left + view.cellWidth + view.overhang;
  rc.top = r * view.lineHeight - view.scrollY;
  rc.bottom = rc.top + view.lineHeight;
  view.invalidate(view.ctx, &rc);
}

void lineFeed() {
  column = 0;
  if (logOpen()) {
    logBytes("\r\n", 2);
    if (logOpen()) logLineStart = logFile.pos;
  }
  if (!grid || pendingError) return;
  if (row < height - 1) {
    ++row;
    return;
  }
  std::memset(gridRow(0), ' ', width);  // the top row comes in again as the bottom row
  if (++gridTop == height) gridTop = 0;
  ++gridMoves;
  if (selection.active) {
    selection.startRow = selection.startRow > 0 ? selection.startRow - 1 : 0;
    if (--selection.endRow < 0) selection = RtlConsoleSelection{};
  }
  if (!minimised && view.invalidate) view.invalidate(view.ctx, nullptr);
}

void printable(unsigned char c) {
  logBytes((const char*)&c, 1);
  if (!grid || pendingError) return;  // a failed log write raises before the character shows
  gridRow(row)[column] = (char)c;
  invalidateCell(row, column);
  if (column < width - 1)
    ++column;
  else if (!noWrap)
    lineFeed();
}

// Counts a character put while not minimised; true every 512th (before counting), when the
// printer pauses for a millisecond with the lock let go.
bool countChar() {
  if (minimised) return false;
  return outputCounter++ % 512 == 0;
}

void putChar(unsigned char c) {
  switch (c) {
    case 7:
      MessageBeep(MB_OK);
      break;
    case 8:
      if (!grid) break;
      if (column > 0) {
        --column;
        printable(' ');
        --column;
      } else if (row > 0) {
        --row;
        column = width - 1;
        logBytes(" ", 1);
        if (pendingError) break;
        gridRow(row)[column] = ' ';
        invalidateCell(row, column);
      }
      break;
    case 9: {
      int n = tabSize - (grid ? column % tabSize : 0);
      for (int i = 0; i < n; ++i) {
        if (grid && !noWrap && column == width - 1) break;
        printable(' ');
      }
      break;
    }
    case 10:
      lineFeed();
      break;
    case 13:
      column = 0;
      if (logOpen()) logFile.pos = logLineStart;
      break;
    default:
      printable(c);
  }
}

// Raises the failure recorded while the lock was held (the lock is left by now); the end of a
// print is also where a pending abort of the query is taken.
void raisePending(int error) {
  if (error) rtlRaise(error);
  RTL_ABORT_POINT();
}

int takePending() {
  int e = pendingError;
  pendingError = 0;
  return e;
}

// Under the output lock: puts out the n characters of text (n its length, the zero after them)
// to the redirection file or the screen; the failure to raise, or 0.
__attribute__((always_inline)) inline int putText(LPCSTR text, DWORD n, bool crlf) {
  if (redirection.handle != INVALID_HANDLE_VALUE) {
    const char* bytes = text;
    if (crlf && n == 1 && text[0] == '\n') bytes = "\r\n", n = 2;
    if (rtlWriterPut(&redirection, bytes, n)) return 0;
    redirection.low = redirection.high = 0;
    bool ok;
    CloseHandle(rtlWriterDetach(&redirection, &ok));
    return RTL_ERR_REDIRECTION_WRITE;
  }
  bool caret = !minimised && view.caret;
  if (caret) view.caret(view.ctx, FALSE);
  for (const char* p = text; *p && !pendingError; ++p) {
    if (countChar()) pauseOutput();
    putChar((unsigned char)*p);
  }
  if (caret) view.caret(view.ctx, TRUE);
  return takePending();
}

// Under the output lock, by the thread whose lines are held.
__attribute__((noinline)) void putHeld() {
  DWORD n = held.length;
  held.length = 0;  // a print from inside this one (a view's callback) finds none
  if (int error = putText(held.text, n, false); error && !heldError) {
    heldError = error;
    heldErrorThread = held.owner;
  }
  __atomic_store_n(&held.owner, 0, __ATOMIC_RELEASE);
}

void print(LPCSTR text, DWORD n, bool crlf) {
  int error;
  {
    OutputLock lock;
    error = putText(text, n, crlf);
    if (heldError && heldErrorThread == outputGate.holder()) {
      if (!error) error = heldError;
      heldError = 0;
    }
  }
  raisePending(error);
}

}  // namespace

extern "C" {

void WINAPI rtlConsolePrint(LPCSTR text) { print(text, (DWORD)std::strlen(text), false); }

void WINAPI rtlConsolePrintCrlf(LPCSTR text) { print(text, (DWORD)std::strlen(text), true); }

void rtlConsoleWrite(LPCSTR text, DWORD n) { print(text, n, false); }

void rtlConsoleHold(LPCSTR text, DWORD n) {
  // Only lines bound for the redirection file are held (its writer holds a page back anyway):
  // those on the screen show at once.
  if (__atomic_load_n(&redirection.handle, __ATOMIC_RELAXED) == INVALID_HANDLE_VALUE) {
    print(text, n, false);
    return;
  }
  DWORD me = GetCurrentThreadId();
  DWORD owner = __atomic_load_n(&held.owner, __ATOMIC_ACQUIRE);
  if (owner != me &&
      (owner || !__atomic_compare_exchange_n(&held.owner, &owner, me, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))) {
    print(text, n, false);  // another thread's lines are held
    return;
  }
  if (held.length + n >= sizeof held.text) {
    print(text, n, false);  // the held lines go out first
    return;
  }
  std::memcpy(held.text + held.length, text, n);
  held.length += n;
  held.text[held.length] = 0;
}

void WINAPI rtlConsolePutChar(HWND, int c) {
  int error;
  {
    OutputLock lock;
    if (countChar()) pauseOutput();
    putChar((unsigned char)c);
    error = takePending();
  }
  raisePending(error);
}

void WINAPI rtlConsoleEcho(int c) {
  int error;
  {
    OutputLock lock;
    if (countChar()) pauseOutput();
    bool caret = !minimised && view.caret;
    if (caret) view.caret(view.ctx, FALSE);
    putChar((unsigned char)c);
    if (caret) view.caret(view.ctx, TRUE);
    error = takePending();
  }
  raisePending(error);
}

void WINAPI rtlConsoleNewLine(void) { rtlConsolePrint("\n"); }

void WINAPI rtlConsolePutSingle(int c) {
  char text[2] = {(char)c, 0};
  if (c == 0) return;
  rtlConsolePrint(text);
}

void WINAPI rtlConsoleClear(void) {
  OutputLock lock;
  if (!grid) return;
  std::memset(grid, ' ', (size_t)width * height);
  gridTop = 0;
  column = 0;
  row = height - 1;
  ++gridMoves;
  selection = RtlConsoleSelection{};
  if (!minimised && view.invalidate) view.invalidate(view.ctx, nullptr);
}

int WINAPI rtlKeyPut(int c) {
  rtlConsoleLock();
  int stored = 0;
  if ((unsigned char)(keyWrite - keyRead) == 255) {
    MessageBeep(MB_OK);
  } else {
    keyRing[keyWrite] = (unsigned char)c;
    __atomic_store_n(&keyWrite, (unsigned char)(keyWrite + 1), __ATOMIC_RELEASE);
    stored = 1;
  }
  rtlConsoleUnlock();
  return stored;
}

int WINAPI rtlKeyGet(void) {
  while (rtlKeyRingEmpty()) {
    RTL_ABORT_POINT();
    Sleep(15);
  }
  unsigned char r = keyRead;
  int c = keyRing[r];
  __atomic_store_n(&keyRead, (unsigned char)(r + 1), __ATOMIC_RELEASE);
  return c;
}

int WINAPI rtlKeyRingEmpty(void) {
  return __atomic_load_n(&keyWrite, __ATOMIC_ACQUIRE) == __atomic_load_n(&keyRead, __ATOMIC_ACQUIRE);
}

void WINAPI rtlKeyFlush(void) {
  rtlConsoleLock();
  keyWrite = 0;
  keyRead = 0;
  rtlConsoleUnlock();
}

void WINAPI rtlConsoleLock(void) { EnterCriticalSection(&locks().console); }
void WINAPI rtlConsoleUnlock(void) { LeaveCriticalSection(&locks().console); }

BOOL WINAPI rtlConsoleSetup(int w, int h, int tabs, BOOL nowrap) {
  w = w < 1 ? 1 : w > 1024 ? 1024 : w;
  h = h < 1 ? 1 : h > 32767 ? 32767 : h;
  OutputLock lock;
  if (grid) HeapFree(GetProcessHeap(), 0, grid);
  grid = (char*)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)w * h);
  gridTop = 0;
  tabSize = tabs < 1 ? 1 : tabs > 32 ? 32 : tabs;
  noWrap = nowrap != FALSE;
  ++gridMoves;
  selection = RtlConsoleSelection{};
  if (!grid) {
    width = height = column = row = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  width = w;
  height = h;
  std::memset(grid, ' ', (size_t)w * h);
  column = 0;
  row = h - 1;
  return TRUE;
}

void WINAPI rtlConsoleRelease(void) {
  OutputLock lock;
  if (grid) HeapFree(GetProcessHeap(), 0, grid);
  grid = nullptr;
  width = height = column = row = gridTop = 0;
  ++gridMoves;
  selection = RtlConsoleSelection{};
}

void WINAPI rtlConsoleSetNoWrap(BOOL nowrap) {
  OutputLock lock;
  noWrap = nowrap != FALSE;
}

void WINAPI rtlConsoleSetTabSize(int tabs) {
  OutputLock lock;
  if (tabs >= 1 && tabs <= 32) tabSize = tabs;
}

void WINAPI rtlConsoleGetLayout(int* tabs, BOOL* nowrap) {
  OutputLock lock;
  if (tabs) *tabs = tabSize;
  if (nowrap) *nowrap = noWrap;
}

void WINAPI rtlConsoleSetMinimised(BOOL m) {
  OutputLock lock;
  minimised = m != FALSE;
}

void WINAPI rtlConsoleGetSize(int* w, int* h) {
  OutputLock lock;
  if (w) *w = width;
  if (h) *h = height;
}

void WINAPI rtlConsoleGetCursor(int* c, int* r) {
  OutputLock lock;
  if (c) *c = column;
  if (r) *r = row;
}

BOOL WINAPI rtlConsoleReadRow(int r, LPSTR buf, int size) {
  OutputLock lock;
  if (!grid || r < 0 || r >= height || !buf || size < width + 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memcpy(buf, gridRow(r), width);
  buf[width] = 0;
  return TRUE;
}

BOOL WINAPI rtlConsoleReadRows(int first, int count, LPSTR buf, int size, RtlConsoleRows* info) {
  OutputLock lock;
  if (info) {
    info->width = width;
    info->height = height;
    info->moves = gridMoves;
    info->selection = selection;
  }
  if (first < 0) count += first, first = 0;
  if (count > height - first) count = height - first;
  if (count < 0) count = 0;
  if (info) {
    info->first = first;
    info->count = count;
  }
  if (!grid || !buf || size < 0 || (long long)count * width > size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (int i = 0; i < count; i++) std::memcpy(buf + (size_t)i * width, gridRow(first + i), width);
  return TRUE;
}

void WINAPI rtlConsoleLockOutput(void) { enterOutput(); }
void WINAPI rtlConsoleUnlockOutput(void) { outputGate.leave(); }

void WINAPI rtlConsoleSetView(const RtlConsoleView* v) {
  OutputLock lock;
  view = v ? *v : RtlConsoleView{};
}

void WINAPI rtlConsoleSetSelection(const RtlConsoleSelection* sel) {
  OutputLock lock;
  selection = sel ? *sel : RtlConsoleSelection{};
}

void WINAPI rtlConsoleGetSelection(RtlConsoleSelection* sel) {
  OutputLock lock;
  if (sel) *sel = selection;
}

HANDLE WINAPI rtlConsoleSetLogFile(HANDLE log) {
  OutputLock lock;
  bool ok;
  HANDLE old = rtlWriterDetach(&logFile, &ok);
  rtlWriterAttach(&logFile, log);
  logLineStart = logFile.pos;
  return old;
}

HANDLE WINAPI rtlConsoleGetLogFile(void) {
  OutputLock lock;
  return logFile.handle;
}

void WINAPI rtlConsoleFlushLog(void) {
  OutputLock lock;
  if (logOpen() && !rtlWriterFlush(&logFile)) closeLog();
  if (takePending()) logFailureKept = true;
}

BOOL WINAPI rtlConsoleLogWritten(void) {
  rtlConsoleFlushLog();
  OutputLock lock;
  bool ok = !logFailureKept;
  logFailureKept = false;
  return ok;
}

HANDLE WINAPI rtlConsoleSetRedirection(HANDLE file) {
  OutputLock lock;
  bool ok;
  HANDLE old = rtlWriterDetach(&redirection, &ok);
  rtlWriterAttach(&redirection, file);
  return old;
}

HANDLE WINAPI rtlConsoleGetRedirection(void) {
  OutputLock lock;
  return redirection.handle;
}

BOOL WINAPI rtlConsoleCloseRedirection(void) {
  OutputLock lock;
  bool ok;
  HANDLE h = rtlWriterDetach(&redirection, &ok);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return ok;
}

}  // extern "C"
