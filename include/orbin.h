// orbin: message panes and IDE utilities.  Printing to the message panes from any thread, the pane
// documents, and the IDE's globals that every library shares (among them the jump buffer through
// which an aborted or restarted compilation returns to the build driver).
//
// Functions use the Windows calling convention (WINAPI) and C linkage, except the variadic
// printers, which use the caller-cleans convention (WINAPIV).
#ifndef ORBIN_H
#define ORBIN_H
#include <windows.h>
#include <setjmp.h>

#include <durel.h>
#include <editor.h>

#if defined(_WIN32)
#if defined(ORBIN_BUILD)
#define ORBIN_API __declspec(dllexport)
#else
#define ORBIN_API __declspec(dllimport)
#endif
#else
#define ORBIN_API __attribute__((visibility("default")))
#endif

// Message panes.
#define MSG_PANE_BUILD 0
#define MSG_PANE_FIND1 1
#define MSG_PANE_FIND2 2
#define MSG_PANE_FIND3 3
#define MSG_PANE_DEBUG 4  // only when the panes were made with the debug pane
#define MSG_PANE_MAX   5

// Print text, posted to the IDE's main window: wParam the pane, lParam a copy of the text made
// with BasAllocAsciiString, printed on the main thread and freed there with BasFree.
#define WM_IDE_PRINTPANE 0x800D

// What a longjmp to CompileRestartBuf returns.
enum CompileJumpCode {
  CompileAborted = 201,    // the user aborted: the build ends
  SymbolTableGrown = 414,  // vesk enlarged a full table: the same unit is compiled again
  DataTableGrown = 431,
  HeapTableGrown = 453,
};

// The option bits of gIDEFlags, kept in the settings file ([IDE] flags); the one list of them.
// IDE_FLAG(name, bit, meaning)
#define IDE_FLAGS(IDE_FLAG) \
  IDE_FLAG(IdeFlagInfoHidden, 0x1, "the info pane is hidden") \
  IDE_FLAG(IdeFlagPanesHidden, 0x2, "the message panes are hidden") \
  IDE_FLAG(IdeFlagLineNumbers, 0x8, "the editor shows line numbers") \
  IDE_FLAG(IdeFlagKeepTabs, 0x10, "typed tabs are kept, not replaced by spaces") \
  IDE_FLAG(IdeFlagShowWhiteSpace, 0x20, "the editor shows white space") \
  IDE_FLAG(IdeFlagReopenProject, 0x40, "the last project is reopened at start-up") \
  IDE_FLAG(IdeFlagBriefKeys, 0x80, "the Brief key scheme is applied") \
  IDE_FLAG(IdeFlagStandardHeaders, 0x400, "list headers are drawn by the system") \
  IDE_FLAG(IdeFlagStandardTabs, 0x800, "tabs are drawn by the system") \
  IDE_FLAG(IdeFlagFlatButtons, 0x1000, "standard (flat) toolbar buttons, plain drawing") \
  IDE_FLAG(IdeFlagStandardMenu, 0x2000, "the standard menu bar instead of the menu band") \
  IDE_FLAG(IdeFlagVerbose, 0x4000, "verbose messages (table growth, restarts, deleted files)") \
  IDE_FLAG(IdeFlagSolidHotTrack, 0x10000, "hot items are filled with the hot-track colour instead of marked") \
  IDE_FLAG(IdeFlagTransparentDebug, 0x20000, "the debugger's windows are transparent") \
  IDE_FLAG(IdeFlagNoSyntaxTips, 0x40000, "the editor shows no syntax tooltips") \
  IDE_FLAG(IdeFlagCheckUpdates, 0x80000, "check for updates at start-up") \
  IDE_FLAG(IdeFlagAskBeforeUpdate, 0x100000, "ask before that check") \
  IDE_FLAG(IdeFlagSortModules, 0x200000, "the modules tree is sorted alphabetically, not by symbols")

enum IdeFlag {
#define IDE_FLAG_ENUM_(name, bit, meaning) name = bit,
  IDE_FLAGS(IDE_FLAG_ENUM_)
#undef IDE_FLAG_ENUM_
};

#ifdef __cplusplus
extern "C" {
#endif

// ---- exported globals (all zero at load; written by the IDE) --------------------------------
// Armed by the build driver around each compilation; syntax and vesk return through it with a
// CompileJumpCode.  The frames between setjmp and longjmp hold no objects with destructors.
extern ORBIN_API jmp_buf CompileRestartBuf;
extern ORBIN_API DWORD gIDEFlags;      // option bits (IdeFlag)
extern ORBIN_API DWORD gIDEDrawFlags;  // the IDE's drawing options
extern ORBIN_API DWORD ulDebugFlags;   // the IDE's debugging options
extern ORBIN_API RECT gRectInfo;       // the info pane in the main window's client area
extern ORBIN_API RECT gRectMsg;        // the message panes
extern ORBIN_API HWND ghwndFilesTab;
extern ORBIN_API HWND ghwndInfo;
extern ORBIN_API HWND ghwndInfoTab;
extern ORBIN_API HWND ghwndTreeProject;
extern ORBIN_API HWND ghwndTreeModules;
extern ORBIN_API HWND ghwndList;
extern ORBIN_API HWND ghwndRebar;

// Remembers the main window and the calling thread as the main thread; 1.
ORBIN_API int WINAPI HelpInit(HWND mainWindow);
ORBIN_API int WINAPI OrbinGetBuildNumber(void);

// ---- pane documents -------------------------------------------------------------------------
// Creates the pane documents (Build, three Find Results and, when asked, Debug) and registers the
// double-click callback on each; 1, or 0 when a document cannot be made.  Once per process: later
// calls return 1 and change nothing.  The panes work without windows.
ORBIN_API int WINAPI IDEMsgInitPanes(EdiDblClkCallback onDblClk, int withDebug);
// The pane's document; null when the index is not below the pane count.
ORBIN_API EdiDoc* WINAPI IDEMsgGetEditor(int pane);
ORBIN_API void WINAPI IDEMsgClearWindow(int pane);
// Typed characters of the pane go to the handle (0 restores normal typing).
ORBIN_API void WINAPI IDEMsgSetHandle(int pane, HANDLE handle);

// ---- printing -------------------------------------------------------------------------------
// Format (wvsprintfA, at most 1024 characters) and print to pane 0 / to the pane.
ORBIN_API void WINAPIV MsgPrintf(LPCSTR format, ...);
ORBIN_API void WINAPIV MsgPrintfPane(int pane, LPCSTR format, ...);
// Prints the text: a line feed starts a new line, a CR prints as a blank.  On the main thread
// printed at once (1).  Off it the text is copied and handed to the main thread: posted to the
// main window as WM_IDE_PRINTPANE when HelpInit was given one (the result of ManAuxPostMessage;
// a copy that could not be posted is freed), else queued (1); 0 when no copy could be made.
ORBIN_API int WINAPI MsgPrintString(int pane, LPCSTR text);
// Prints every text that other threads queued, in the order queued; the number printed.  Called
// on the main thread by the loop of a program whose HelpInit had no main window; does nothing on
// any other thread.
ORBIN_API int WINAPI MsgPrintQueued(void);
// The main window's WM_IDE_PRINTPANE: prints the posted text and frees it, then does the same
// for the further WM_IDE_PRINTPANE messages already waiting (for at most 20 ms), the panes
// painted once afterwards; the number of texts printed.  Main thread only.
ORBIN_API int WINAPI MsgPrintPosted(WPARAM pane, LPARAM text);

// Main thread only: append to the last line of pane 0, without line-break handling.
ORBIN_API void WINAPI MsgLine(LPCSTR text);
ORBIN_API void WINAPI MsgNum(int value);          // "%d"
ORBIN_API void WINAPI MsgHexNum(DWORD value);     // "%x "
ORBIN_API void WINAPI MsgBignum(BasBignum value); // decimal, "ERROR" when there is no text
ORBIN_API void WINAPI MsgRNum(double value);      // "%g"
ORBIN_API void WINAPI MsgNewLine(void);           // MsgPrintf("\n")


// ---- pane windows ---------------------------------------------------------------------------
// Creates the pane frame under the parent (tab strip, shared scroll bar, status text, progress
// bar) and the pane documents as editor windows of the parent, laid over the frame by
// IDEMsgSizeWindows; the frame, null on failure.  Once per process (a later call returns the
// frame); null when the panes were made without windows.
ORBIN_API HWND WINAPI IDEMsgInit(HWND parent, EdiDblClkCallback onDblClk, int withDebug);
// The selected pane's document; null without the pane windows.
ORBIN_API EdiDoc* WINAPI IDEMsgGetSelectedEditor(void);
// Selects the pane's tab and brings its document to the front; the selected index (the index
// itself without the pane windows), -1 when the index is out of range.
ORBIN_API int WINAPI IDEMsgShowWindow(int pane);
ORBIN_API void WINAPI IDEMsgRefreshWindows(void);
ORBIN_API COLORREF WINAPI IDEMsgSetColorHottrack(COLORREF colour);
// Lays out the pane frame, its children and the pane documents in the rectangle (the documents
// are hidden with the frame while the message panes are hidden).
ORBIN_API void WINAPI IDEMsgSizeWindows(const RECT* rect);

// ---- progress indicator ---------------------------------------------------------------------
// Starts an activity whose text the status field shows; its handle, null when all eight slots
// are busy or the panes do not exist.  Any thread.
ORBIN_API HANDLE WINAPI IDEMsgBarberPoleStart(LPCSTR text);
// Ends the activity: the status field shows the newest remaining activity's text, else the
// text given.  A handle that is no running activity (null, stopped already) only sets the text.
ORBIN_API void WINAPI IDEMsgBarberPoleStop(HANDLE activity, LPCSTR text);

// ---- pane layout ----------------------------------------------------------------------------
// The rectangles gRectMsg and gRectInfo in the main window's client area (HelpInit's window):
// set on first start (only when all zero), recomputed after the main window changed size (1, or
// 0 without a main window); windows the IDE has not made (null handles) are left out, and
// without a rebar its height is 0.  ManUserResizeAll moves every window into place; a call made
// while one runs returns at once.
ORBIN_API void WINAPI ManUserInitMsgPos(void);
ORBIN_API void WINAPI ManUserInitInfoPos(void);
ORBIN_API int WINAPI ManUserCalcMsgPos(void);
ORBIN_API int WINAPI ManUserCalcInfoPos(void);
ORBIN_API void WINAPI ManUserCalcEdiPos(RECT* rect);
ORBIN_API RECT* WINAPI ManUserAdjustEdiPos(RECT* rect);
ORBIN_API void WINAPI ManUserResizeAll(int withPanes);

// ---- error dialog, message box, utilities ---------------------------------------------------
// The error dialog (the code generator's internal errors): the code as "%d", or the debugger's
// "%s [%d] %s line:%d", shown modally on the calling thread and centred on the main window.  A
// program that named no main window to HelpInit (the command-line compiler) has no one to show it
// to: nothing is shown, and what the caller printed is the report.
ORBIN_API void WINAPI HelpShowError(int code);
ORBIN_API void WINAPI HelpDbgShowError(LPCSTR file, int number, LPCSTR text, int line);
ORBIN_API BOOL WINAPI HelpCenterWindow(HWND window, HWND reference);
// wvsprintfA into 4096 bytes, MessageBoxA captioned "Zoquel", centred on the owner.
ORBIN_API int WINAPIV ManAuxMsgBox(HWND owner, UINT type, LPCSTR format, ...);
// PostMessageA, retried every 10 ms until it succeeds or the window no longer exists.
ORBIN_API BOOL WINAPI ManAuxPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ORBIN_API LPSTR WINAPI ManAuxSkipWhiteSpaces(LPSTR text);
ORBIN_API int WINAPI ManAuxToUpperStr(LPSTR text);
ORBIN_API int WINAPI ManAuxToLowerStr(LPSTR text);
ORBIN_API int WINAPI ManAuxStrcmpi(LPCSTR a, LPCSTR b);
ORBIN_API LPSTR WINAPI ManAuxStripPath(LPSTR path);
ORBIN_API int WINAPI ManAuxGetHexNumber(HWND dialog, int control, DWORD* value);
ORBIN_API int WINAPI ManAuxGetDecNumber(HWND dialog, int control, int* value);
ORBIN_API void WINAPI ManAuxFillRect(HDC dc, const RECT* rect, COLORREF colour);
ORBIN_API void WINAPI ManAuxFillGradientRect(HDC dc, const RECT* rect, COLORREF colour);
ORBIN_API void WINAPI ManAuxDrawHottrack(HDC dc, const RECT* rect);

#ifdef __cplusplus
}
#endif

#endif  // ORBIN_H
