// The results console windows: the frame (menu 101), the text area over the console grid and
// the status bar (dialog 191).  They live on the thread that opens them, whose message loop runs
// them.
#pragma once
#include <windows.h>
#include "rtl_exports.h"

#ifdef __cplusplus
extern "C" {
#endif

// Creates the console (or gives it the focus when it exists): 1 when it is there, 0 when it could
// not be made (the user has been told).
ZQRTL_API int WINAPI rtlConsoleOpen(void);
// For a host that shows the console nowhere (a command-line driver that passes what the console
// shows on through its log): from now on the console opens as its screen grid and log alone,
// without windows, fonts or painting.  Output, the log, the counters and the query's run are as
// with windows; nothing can be typed into it.  A console whose windows are open keeps them.
ZQRTL_API void WINAPI rtlConsoleSetWindowless(BOOL windowless);
// The windows, NULL while the console is closed (and always for a windowless console).
ZQRTL_API HWND WINAPI rtlConsoleFrame(void);
ZQRTL_API HWND WINAPI rtlConsoleTextWindow(void);
ZQRTL_API HWND WINAPI rtlConsoleStatusBar(void);
// The library leaving the process: a console frame of this thread is sent WM_DESTROY, which frees
// the icon of the notification area, the grid, the font and the title.  A frame of another
// thread is left to it: at the end of a process that thread's windows are gone with it, and one
// that still runs need not answer.
ZQRTL_API void WINAPI rtlConsoleDetach(void);
// Brings the title, the close box, the buttons, the elapsed time and the counters up to date
// (the frame's timer does it every second).
ZQRTL_API void WINAPI rtlConsoleRefreshCounters(void);
// Takes over the settings record (rtlModuleState): the frame's rectangle fitted to the work area
// of its monitor, the show command, the colours, always on top and "create hidden"; when the
// console is open the frame follows at once.
ZQRTL_API void WINAPI rtlConsoleApplyState(void);
// Writes the frame's normal rectangle and, while it is shown, its show command into the record.
ZQRTL_API void WINAPI rtlConsoleSavePlacement(void);
// SetModuleState's work: the record s copied in and applied to the open console (a new blank
// grid, font, colours, placement, always on top, the log), or the console created from it on
// this thread when none is open.  From another thread than the console's, the console's own
// thread does it (the call waits).
struct RtlModuleStateRecord;
ZQRTL_API void WINAPI rtlConsoleTakeState(const struct RtlModuleStateRecord* s);
// GetModuleState's: the record brought up to date from the open console (placement, grid size,
// tab size, wrap, colours); on the console's own thread.
ZQRTL_API void WINAPI rtlConsoleSaveState(void);
// What a program asks of its console (TTYHide, TTYShow, GetString), from any thread; the
// console's own thread does it (posted from another).  Nothing while the console is closed.
enum RtlConsoleShow { RTL_CONSOLE_HIDE = 0, RTL_CONSOLE_SHOW = 1, RTL_CONSOLE_INPUT = 2 };
// RTL_CONSOLE_INPUT restores the frame (from the taskbar or the notification area, or hidden),
// brings it to the front and gives its text area the focus.
ZQRTL_API void WINAPI rtlConsoleShow(int how);
// The fixed title changed (SetTitleBarText): the frame's title follows.
ZQRTL_API void WINAPI rtlConsoleTitleChanged(void);
// The end of a query, from the query thread: the balloon of a console hidden in the
// notification area shows the final counters (posted to the console's thread).
ZQRTL_API void WINAPI rtlConsoleQueryEnded(void);
// rect moved, keeping its size, into the work area of the monitor nearest to it.
ZQRTL_API void WINAPI rtlConsoleFitToWorkArea(RECT* rect);

// The crash report dialog (resource 108), modal on the calling thread and owned by owner (the
// console frame when NULL): the crash text in the fixed-pitch font, "Copy to clipboard",
// "Report error by e-mail" (writes the mail form and opens it; the dialog stays) and Cancel.  Returns when the
// dialog is closed: 1, or 0 when it could not be shown.
ZQRTL_API int WINAPI rtlCrashDialog(HWND owner, LPCSTR crashText);
// Opens a file or folder with the shell verb "open" (the log, its folder, the crash report's mail
// form); a beep when the shell cannot.
ZQRTL_API void WINAPI rtlOpenWithShell(HWND owner, LPCSTR file);

#ifdef __cplusplus
}
#endif
