// The console screen buffer: the character grid that the results console paints, the log file
// that mirrors it, the results redirection file, and the keyboard ring.
//
// Everything a query prints goes through rtlConsolePrint.  The grid, cursor and log are guarded by
// the output lock for the span of one print (or one character), so the console window's settings,
// "New Log File" and closing may replace or free them from another thread at any time between
// two prints.  Every 512th character a print lets the lock go for its millisecond's pause, so
// that the window thread, which paints from the grid under the same lock, is not kept waiting
// by a long print.  A print that fails on the log or the redirection file leaves the lock before
// it raises its run-time error.
#pragma once
#include <windows.h>
#include "rtl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- output (query thread) ----------------------------------------------------------------
ZQRTL_API void WINAPI rtlConsolePrint(LPCSTR text);
// As rtlConsolePrint, except that a text equal to "\n" goes to a redirection file as "\r\n".
ZQRTL_API void WINAPI rtlConsolePrintCrlf(LPCSTR text);
// As rtlConsolePrint with the text's length known (n characters, the zero after them); inside
// the library.
void rtlConsoleWrite(LPCSTR text, DWORD n);
// As rtlConsoleWrite for a result line, which is held back while the results go to a
// redirection file: the calling thread's held lines go out, in one print, the next time it takes
// the output lock (its next print, a solution's banner, the query's end, any other call of the
// console), before whatever it takes it for.  A query prints a solution's lines one after the
// other, then its banner: one print for them all.
void rtlConsoleHold(LPCSTR text, DWORD n);
ZQRTL_API void WINAPI rtlConsolePutChar(HWND window, int c);
// One character of line input, with the caret handled.
ZQRTL_API void WINAPI rtlConsoleEcho(int c);
ZQRTL_API void WINAPI rtlConsoleNewLine(void);
ZQRTL_API void WINAPI rtlConsolePutSingle(int c);
// Blanks the grid; the cursor goes to column 0 of the last row.
ZQRTL_API void WINAPI rtlConsoleClear(void);

// ---- keyboard ring ------------------------------------------------------------------------
// 1 when stored, 0 (with a beep) when 255 keys already wait.
ZQRTL_API int WINAPI rtlKeyPut(int c);
// The next key; waits (15 ms steps) while none is there.
ZQRTL_API int WINAPI rtlKeyGet(void);
ZQRTL_API int WINAPI rtlKeyRingEmpty(void);
ZQRTL_API void WINAPI rtlKeyFlush(void);

// ---- the console lock (keyboard ring, console flags, counter display) ----------------------
ZQRTL_API void WINAPI rtlConsoleLock(void);
ZQRTL_API void WINAPI rtlConsoleUnlock(void);

// ---- the grid, for the console window ------------------------------------------------------
// (Re)creates the grid with width x height cells (clamped to 1..1024 and 1..32767), the tab size
// (1..32) and the no-wrap flag, blank, cursor at column 0 of the last row.  FALSE when the memory
// cannot be had (the old grid is then gone too).
ZQRTL_API BOOL WINAPI rtlConsoleSetup(int width, int height, int tabSize, BOOL noWrap);
// Frees the grid; output is then dropped (only the log and redirection files still see it).
ZQRTL_API void WINAPI rtlConsoleRelease(void);
ZQRTL_API void WINAPI rtlConsoleSetNoWrap(BOOL noWrap);
// The tab size (1..32; others are ignored) without a new grid; the tab size and no-wrap flag now.
ZQRTL_API void WINAPI rtlConsoleSetTabSize(int tabSize);
ZQRTL_API void WINAPI rtlConsoleGetLayout(int* tabSize, BOOL* noWrap);
ZQRTL_API void WINAPI rtlConsoleSetMinimised(BOOL minimised);
// Width and height of the grid (0 when there is none); the cursor.
ZQRTL_API void WINAPI rtlConsoleGetSize(int* width, int* height);
ZQRTL_API void WINAPI rtlConsoleGetCursor(int* column, int* row);
// Copies row `row` of the grid (width bytes) and a NUL into buf; FALSE when the row does not exist
// or buf is shorter than width + 1.
ZQRTL_API BOOL WINAPI rtlConsoleReadRow(int row, LPSTR buf, int size);

// The selection, moved by scrolling (rows and columns of the grid).
typedef struct RtlConsoleSelection {
  BOOL active;
  int startRow, startColumn, endRow, endColumn;
} RtlConsoleSelection;

// One moment of the grid as rtlConsoleReadRows saw it: its size, the rows copied (first and
// count, clamped to the grid), how often the rows have moved under the view so far (a scroll,
// a clear, a new grid: a painter that last saw another count draws every row again), and the
// selection then.
typedef struct RtlConsoleRows {
  int width, height;
  int first, count;
  DWORD moves;
  RtlConsoleSelection selection;
} RtlConsoleRows;
// Copies rows first .. first + count - 1 of the grid (clamped to it; width bytes each, row after
// row, no NULs) into buf, all under one hold of the output lock; info (optional) describes them.
// FALSE when there is no grid or buf holds fewer than count x width bytes.
ZQRTL_API BOOL WINAPI rtlConsoleReadRows(int first, int count, LPSTR buf, int size, RtlConsoleRows* info);

// The output lock, held by every print while it changes the grid, the cursor and the log.  While
// another thread holds it, no print is half way through a change: the query thread can be
// stopped there, and the view can move without a cell being invalidated against the old one.
ZQRTL_API void WINAPI rtlConsoleLockOutput(void);
ZQRTL_API void WINAPI rtlConsoleUnlockOutput(void);

// Character metrics for the cell rectangles, and the window's hooks (all optional).
typedef struct RtlConsoleView {
  int cellWidth, lineHeight, overhang;
  int scrollX, scrollY;
  void (*invalidate)(void* ctx, const RECT* cell);  // cell NULL: the whole text window
  void (*caret)(void* ctx, BOOL show);              // hide / show the caret around a print
  void (*logClosed)(void* ctx);                     // repaint the elapsed-time text
  void* ctx;
} RtlConsoleView;
ZQRTL_API void WINAPI rtlConsoleSetView(const RtlConsoleView* view);

ZQRTL_API void WINAPI rtlConsoleSetSelection(const RtlConsoleSelection* sel);
ZQRTL_API void WINAPI rtlConsoleGetSelection(RtlConsoleSelection* sel);

// ---- log and redirection files ------------------------------------------------------------
// Both are written a page at a time: what a print wrote reaches the file when its page is full or
// the writing goes elsewhere in the file, when the file is let go (set, closed), and when flushed.
// Takes the log file (INVALID_HANDLE_VALUE: none); the current line begins at its position now.
// Returns the previous handle, written out and its file pointer where the log went on, which the
// caller closes.
ZQRTL_API HANDLE WINAPI rtlConsoleSetLogFile(HANDLE log);
ZQRTL_API HANDLE WINAPI rtlConsoleGetLogFile(void);
// Writes out what the log holds back, for a reader of the log that is about to read it.  When the
// write fails the log is closed, as after a failed print, and the failure is kept for the query's
// end.
ZQRTL_API void WINAPI rtlConsoleFlushLog(void);
// The same, and whether every byte logged since the last call reached the log (FALSE after a
// failure kept as above, or met now).  The end of a query.
ZQRTL_API BOOL WINAPI rtlConsoleLogWritten(void);
// Takes the results redirection file (INVALID_HANDLE_VALUE: none); returns the previous one,
// written out.
ZQRTL_API HANDLE WINAPI rtlConsoleSetRedirection(HANDLE file);
ZQRTL_API HANDLE WINAPI rtlConsoleGetRedirection(void);
// Writes out and closes the redirection file, if open (Terminate); FALSE when the last bytes could
// not be written.
ZQRTL_API BOOL WINAPI rtlConsoleCloseRedirection(void);

#ifdef __cplusplus
}
#endif
