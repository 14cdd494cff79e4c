// Hooks for tests of code that talks to the user.  Not part of the Windows API: only tests
// include this header.
#pragma once
#include "types.h"
#include "user.h"

// Called instead of showing a message box; returns the button pressed.  NULL restores the default
// (headless: the box is printed to standard error and its default button is returned).
typedef int (*W32MessageBoxHook)(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
W32_API W32MessageBoxHook w32SetMessageBoxHook(W32MessageBoxHook hook);

// MessageBeep calls so far, by every thread of the process (with the X11 display each also rang
// the display's bell).
W32_API DWORD w32GetBeepCount(void);

// ---- files --------------------------------------------------------------------------------
// The calls so far, by every thread of the process: ReadFile and WriteFile on disk files, and
// moves of a file pointer (SetFilePointer, SetFilePointerEx).
typedef struct W32FileCalls {
  DWORD reads, writes, seeks;
} W32FileCalls;
W32_API void w32GetFileCalls(W32FileCalls* calls);
// Called on the calling thread before each call that changes a disk file or a folder's names:
// WriteFile on a disk file, FlushFileBuffers on a disk file or a folder, SetEndOfFile, DeleteFile
// and MoveFile(Ex) (the source's name), with the call's kind and the host path; the call itself
// follows when the hook returns.  NULL: none.  Returns the hook set before.  A test counts the
// calls with it, or stops the process at one of them.
#define W32_FILE_CHANGE_WRITE 1
#define W32_FILE_CHANGE_FLUSH 2
#define W32_FILE_CHANGE_CUT 3
#define W32_FILE_CHANGE_DELETE 4
#define W32_FILE_CHANGE_MOVE 5
typedef void (*W32FileChangeHook)(DWORD call, LPCSTR path);
W32_API W32FileChangeHook w32SetFileChangeHook(W32FileChangeHook hook);

// ---- fonts --------------------------------------------------------------------------------
// The file in which the layer keeps what font requests came to, for later processes: path, NULL
// for the one under the user's cache folder, "" for none.  The requests answered so far are
// forgotten (fonts already measured keep what they have), so the next one reads the file again.
W32_API void w32UseFontCacheFile(LPCSTR path);
// Requests answered from the file, requests matched through fontconfig, files written; from the
// start of the process.
typedef struct W32FontCacheCounts {
  DWORD hits, misses, writes;
} W32FontCacheCounts;
W32_API void w32GetFontCacheCounts(W32FontCacheCounts* counts);

// ---- drawing --------------------------------------------------------------------------------
// The GDI objects (pens, brushes, fonts, bitmaps, regions) and DCs that exist: what a program
// made and did not delete, or the layer made for it and kept.
W32_API int w32GdiObjectCount(void);

// ---- windows ------------------------------------------------------------------------------
// The pixels of a window as the screen shows it (0x00RRGGBB, rows top down): its window area,
// or with client its client area.  With pixels NULL only the size is returned.  FALSE when the
// window does not exist or the buffer (*cx x *cy on entry) is too small.
W32_API BOOL w32CaptureWindow(HWND hWnd, BOOL client, DWORD* pixels, int* cx, int* cy);
// The same as a PNG file; and the whole screen (every visible top-level window, bottom up).
W32_API BOOL w32CaptureWindowPng(HWND hWnd, BOOL client, LPCSTR path);
W32_API BOOL w32CaptureScreenPng(LPCSTR path);
// Input as the display delivers it: to the focus (keys) or the window under the point or the
// capture (mouse, screen coordinates; msg is WM_MOUSEMOVE, WM_xBUTTONDOWN/UP or WM_MOUSEWHEEL).
W32_API void w32InjectKey(UINT vk, BOOL down);
W32_API void w32InjectChar(HWND hWnd, UINT ch);
W32_API void w32InjectMouse(UINT msg, int x, int y, int wheel);
// The same, the message stamped with the time given (as GetTickCount counts) instead of the
// clock's at the call: a double click is one however long the caller took between the presses.
W32_API void w32InjectKeyAt(UINT vk, BOOL down, DWORD time);
W32_API void w32InjectMouseAt(UINT msg, int x, int y, int wheel, DWORD time);
// Runs the calling thread's messages until none is left; returns how many it dispatched.
W32_API int w32RunUntilIdle(void);
// Waits until thread tid waits for messages with nothing left in its queue; FALSE on time-out.
W32_API BOOL w32WaitThreadIdle(DWORD tid, DWORD ms);
// Makes every timer of thread tid (0: of every thread) due now.
W32_API void w32FireTimers(DWORD tid);
// Makes thread tid seem to have looked at its queue last ms milliseconds earlier than it did
// (IsHungAppWindow, SMTO_ABORTIFHUNG).
W32_API void w32AgeThreadQueue(DWORD tid, DWORD ms);
// The window tree as text, one window a line (see the implementation for the fields); returns
// the length, writing at most n - 1 characters.
W32_API int w32DumpWindows(LPSTR buf, int n);
// The caret: its window, rectangle (client coordinates) and whether it shows.
W32_API BOOL w32GetCaret(HWND* hWnd, LPRECT rect, BOOL* shown);
// Caret blinking: 1 on, 0 off, -1 as by default (on with the X11 display only, so that headless
// captures never depend on timing).  A blinking caret toggles when its timer fires.
W32_API void w32SetCaretBlink(int mode);
// "headless" or "x11".
W32_API LPCSTR w32DisplayKind(void);
// With the X11 display: waits until the server has everything drawn so far (and the display has
// read what the server told it before the call), and reads a top-level window's pixels back from
// the server's screen.  FALSE without an X11 display.
W32_API BOOL w32DisplayFlush(void);
W32_API BOOL w32CaptureX11Window(HWND hWnd, DWORD* pixels, int* cx, int* cy);
// With the X11 display: the whole screen as the server shows it (other programs and the window
// manager's windows too), written as a PNG file.
W32_API BOOL w32CaptureX11ScreenPng(LPCSTR path);
// With the X11 display, another X client speaking over a connection of its own.  Input the
// server makes as a keyboard and a mouse would (the XTest extension): a key by its virtual key,
// the mouse as w32InjectMouse (the pointer moves to the point first: a move when it was
// elsewhere); FALSE without the extension.  The client offers UTF-8 text on the CLIPBOARD (NULL:
// it stops offering), and reads the CLIPBOARD as target ("UTF8_STRING", "STRING"; "TARGETS"
// gives the names with a space between): the length, writing at most n - 1 bytes, or -1 when
// nothing came.
W32_API BOOL w32X11FakeKey(UINT vk, BOOL down);
// With the X11 display: the other client sends the window under the point (screen coordinates)
// a button event (msg as for w32InjectMouse) stamped `before` ms earlier than the server's clock
// says now, as input the server stamped that long before the display read it.
W32_API BOOL w32X11SendButton(UINT msg, int x, int y, DWORD before);
// With the X11 display: the other client shows a small window of its own (in the screen's lower
// right corner) and gives it the keyboard focus, as another program does when the user goes to
// it, or hides it again (take FALSE): its X window, 0 when it could not.  The X window that has
// the keyboard focus (0: none, 1: the window under the pointer).  The other client sends a
// top-level window the FocusIn event the server gives a window that got the focus, as the
// display reads one that comes late.
W32_API DWORD w32X11OtherTakesFocus(BOOL take);
W32_API DWORD w32X11InputFocus(void);
W32_API BOOL w32X11SendFocusIn(HWND hWnd);
// With the X11 display: the bells the server reported to the other client (any client's XBell,
// through the XKB extension); -1 without the extension or a display.
W32_API int w32X11BellsHeard(void);
W32_API BOOL w32X11FakeMouse(UINT msg, int x, int y, int wheel);
W32_API BOOL w32X11OfferClipboard(LPCSTR utf8);
W32_API int w32X11ReadClipboard(LPCSTR target, LPSTR buf, int n);
// With the X11 display: the X window of a top-level window (0: none yet); whether the display
// sees a window manager (one that names itself through _NET_SUPPORTING_WM_CHECK).  The other
// client can play a window manager that never answers: it takes the root's substructure
// redirection (waiting a little for a window manager that was ended to let go of it; FALSE
// when it could not) and names itself, and drops every request; stopping it lets the root go.
W32_API DWORD w32X11WindowId(HWND hWnd);
W32_API BOOL w32X11WindowManagerSeen(void);
W32_API BOOL w32X11StartDeafWindowManager(void);
W32_API void w32X11StopDeafWindowManager(void);
// The deaf window manager takes a window of ours in as a reparenting window manager does, and
// tells the window nothing of what it does: on first use a frame at the screen's corner the
// window's size, the window mapped at the frame's corner.  Then the frame is moved and sized to
// (x, y, cx, cy), or the window is sized in its frame to cx by cy.  FALSE while the deaf window
// manager is not running.
W32_API BOOL w32X11DeafWindowManagerMoveFrame(HWND hWnd, int x, int y, int cx, int cy);
W32_API BOOL w32X11DeafWindowManagerSizeWindow(HWND hWnd, int cx, int cy);

// ---- the common dialogs -------------------------------------------------------------------
// An open or save dialog that is up: the dialog, its file view ("SHELLDLL_DefView", NULL in the
// older layout without OFN_EXPLORER), the list of its files (the view's "SysListView32", or the
// older layout's list box) and the child dialog of its hook or template (NULL without one).
typedef struct W32FileDialog {
  HWND hDlg;
  HWND hView;
  HWND hList;
  HWND hHook;
} W32FileDialog;
// The file dialog thread tid shows (0: any thread), the one opened last when there are several;
// FALSE when none is up.
W32_API BOOL w32GetFileDialog(DWORD tid, W32FileDialog* dialog);
// Presses the button id of a dialog (or of a child dialog inside it) as a click would: FALSE,
// and nothing pressed, when there is no such button or it is hidden or disabled.
W32_API BOOL w32PressDialogButton(HWND hDlg, int id);
// Whether a button shows the administrator shield (BCM_SETSHIELD); FALSE for any other window.
W32_API BOOL w32ButtonHasShield(HWND hWnd);

// ---- the toolbar's customise dialog ---------------------------------------------------------
// The "Customize Toolbar" dialog thread tid shows (0: any thread), the one opened last: the
// dialog, its toolbar, and its two list boxes ("Available toolbar buttons:" and "Current toolbar
// buttons:", whose last line is the empty place after the last button).  FALSE when none is up.
// Select a line with LB_SETCURSEL and press a button with w32PressDialogButton (Close: IDCANCEL).
typedef struct W32ToolbarCustomize {
  HWND hDlg;
  HWND hToolbar;
  HWND hAvailable;
  HWND hCurrent;
} W32ToolbarCustomize;
W32_API BOOL w32GetToolbarCustomize(DWORD tid, W32ToolbarCustomize* dialog);
#define W32_TBCUSTOMIZE_AVAILABLE 201
#define W32_TBCUSTOMIZE_CURRENT   202
#define W32_TBCUSTOMIZE_ADD       203
#define W32_TBCUSTOMIZE_REMOVE    204
#define W32_TBCUSTOMIZE_RESET     205
#define W32_TBCUSTOMIZE_HELP      206
#define W32_TBCUSTOMIZE_MOVEUP    207
#define W32_TBCUSTOMIZE_MOVEDOWN  208

// The folder browser thread tid shows (0: any thread), the one opened last when there are
// several: the dialog, its tree of folders, its edit box and status line (NULL without
// BIF_EDITBOX, BIF_STATUSTEXT).  FALSE when none is up.  A test selects a folder with
// BFFM_SETSELECTIONA and ends the dialog with w32PressDialogButton (IDOK, IDCANCEL).
typedef struct W32FolderBrowser {
  HWND hDlg;
  HWND hTree;
  HWND hEdit;
  HWND hStatus;
} W32FolderBrowser;
W32_API BOOL w32GetFolderBrowser(DWORD tid, W32FolderBrowser* browser);

// ---- the shell ----------------------------------------------------------------------------
// One icon of the notification area as Shell_NotifyIcon left it: the last balloon asked for
// stays (title, text, NIIF_ flags) until another replaces it.  docked: shown by a tray of the X11
// display (FALSE headless or while no tray runs).
typedef struct W32TrayIcon {
  HWND hWnd;
  UINT uID;
  UINT uCallbackMessage;
  HICON hIcon;
  DWORD dwState;
  UINT uVersion;
  DWORD dwInfoFlags;
  BOOL docked;
  CHAR szTip[128];
  CHAR szInfoTitle[64];
  CHAR szInfo[256];
} W32TrayIcon;
// The icons in the order they were added: returns how many there are, writing at most n.
W32_API int w32GetTrayIcons(W32TrayIcon* icons, int n);
// One icon; FALSE when (hWnd, uID) has none.
W32_API BOOL w32GetTrayIcon(HWND hWnd, UINT uID, W32TrayIcon* icon);
// The mouse message msg on the icon, as the tray reports it: posted to the owner's thread as
// the icon's callback message.  FALSE when the icon does not exist or has no callback message.
W32_API BOOL w32InjectTrayMouse(HWND hWnd, UINT uID, UINT msg);
// Called instead of starting anything by ShellExecute(Ex): returns the result (over 32:
// success).  The strings are the caller's (NULL where the caller gave none).  NULL restores.  The
// hook has the standard convention, as the function it stands for.
typedef HINSTANCE (WINAPI *W32ShellExecuteHook)(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show);
W32_API W32ShellExecuteHook w32SetShellExecuteHook(W32ShellExecuteHook hook);
// The changes told to the shell (SHChangeNotify), oldest first: the event and the flags, and the
// two items when they are paths (SHCNF_PATHA; empty otherwise).  Returns how many there were,
// writing at most n.
typedef struct W32ShellChange {
  LONG wEventId;
  UINT uFlags;
  CHAR szItem1[260];
  CHAR szItem2[260];
} W32ShellChange;
W32_API int w32GetShellChanges(W32ShellChange* changes, int n);
// With the X11 display: another X client that acts as the desktop's tray (it owns the tray
// selection of the screen and embeds the icons docked with it, in a row of its own window).
// FALSE without an X11 display.  Stopping it leaves the icons in the table, undocked.
W32_API BOOL w32X11StartFakeTray(void);
W32_API void w32X11StopFakeTray(void);
// Where a docked icon shows on the screen; FALSE when it is not docked.
W32_API BOOL w32X11GetTrayIconRect(HWND hWnd, UINT uID, LPRECT rect);

// ---- the registry, security and dropped files ----------------------------------------------
// Whether the process counts as an administrator (a member of the built-in Administrators group,
// allowed to write HKEY_LOCAL_MACHINE): 1 yes, 0 no, -1 as the effective user says (root).
W32_API void w32SetAdministrator(int mode);
// Files dropped at a point of the screen, as the desktop drops them: the window under the point
// that accepts files (DragAcceptFiles), or its nearest ancestor that does, gets WM_DROPFILES
// posted; the paths are host paths (UTF-8).  FALSE when no such window is there.
W32_API BOOL w32InjectDropFiles(int x, int y, const char* const* paths, int count);
// With the X11 display: the other X client drags files onto the point of the screen and drops
// them there as a file manager does (XDND, the URIs of a text/uri-list such as
// "file:///tmp/a%20b.txt"); TRUE when the window there took the drop.  FALSE without X11.
W32_API BOOL w32X11DragFiles(int x, int y, const char* const* uris, int count);

// ---- debugging ------------------------------------------------------------------------------
// What IsDebuggerPresent answers: 1 or 0 whatever the process is, -1 (the default) whether a
// debugger debugs the process.  A breakpoint trap with no debugger there is then an exception of
// the process (EXCEPTION_BREAKPOINT), which a guard can catch.
W32_API void w32SetDebuggerPresent(int present);
// DebugActiveProcessStop asks the debuggee to hold on, once the detach is answered, until one of
// its threads has reported its next event (or found that there is no debugger to report it to)
// before it lets go: the order in which a thread that the detach let run reports again at once.
W32_API void w32HoldDebugDetach(BOOL hold);
