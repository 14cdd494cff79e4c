// The user interface: message boxes, windows and their classes, message queues, timers, hooks,
// input (focus, activation, capture, keyboard, mouse, caret, cursors, clipboard), painting and
// the window-side drawing helpers, system colours and metrics.  Declared as on 32-bit Windows
// (ANSI entry points).  The drawing services themselves are in gdi.h.
#pragma once
#include "types.h"
#include "resource.h"

// ---- handles and records ------------------------------------------------------------------
typedef struct HDC__* HDC;
// Each handle type points to its own tag structure that is only named here, so a C++ compiler
// rejects an HMENU passed where an HBRUSH is wanted. The pointer is an opaque value: compare it or
// hand it back, but do not dereference it.
typedef struct HMENU__* HMENU;
typedef struct HICON__* HICON;
// The same type as HICON, so the compiler cannot tell an icon from a cursor. Where the difference
// matters it is carried as data, as in ICONINFO.fIcon.
typedef HICON HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HBITMAP__* HBITMAP;
typedef struct HRGN__* HRGN;
typedef struct HHOOK__* HHOOK;
typedef struct HMONITOR__* HMONITOR;
typedef struct HDROP__* HDROP;
typedef struct HWINSTA__* HWINSTA;

// Pointer to a pointer-sized result, as SendMessageTimeoutA takes it. On these 32-bit widths it
// points to four bytes.
typedef DWORD_PTR* PDWORD_PTR;

// Error codes of the window manager.
#define ERROR_INVALID_THREAD_ID     1444
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_CLASS_DOES_NOT_EXIST  1411
#define ERROR_CLASS_HAS_WINDOWS     1412
#define ERROR_INVALID_INDEX         1413
#define ERROR_CONTROL_ID_NOT_FOUND  1421
#define ERROR_CLIPBOARD_NOT_OPEN    1418
#define ERROR_TLW_WITH_WSCHILD      1406
#define ERROR_INVALID_MENU_HANDLE   1401
#define ERROR_MENU_ITEM_NOT_FOUND   1456
#define ERROR_POPUP_ALREADY_ACTIVE  1446

// CALLBACK makes the procedure pop its own 16 bytes of arguments. A function defined without it
// and forced in by a cast leaves the stack unbalanced after each call, so correct the definition
// and do not add a cast.
typedef LRESULT (CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// A hook procedure that gets a negative code must do no work of its own and return what
// CallNextHookEx returns; wParam and lParam have a meaning only for the codes of its hook type.
typedef LRESULT (CALLBACK *HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Receives the dwData given to SendMessageCallbackA and the result of the message. It runs in the
// sending thread, and only once that thread looks at its messages again.
typedef void (CALLBACK *SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);
// Returning FALSE ends the enumeration early, so a procedure that falls through without TRUE sees
// just one window.
typedef BOOL (CALLBACK *WNDENUMPROC)(HWND, LPARAM);

typedef struct tagMSG {
  // Null for a message posted to a thread and not to a window. DispatchMessage has no window
  // procedure to call for such a message, so the loop itself must handle it.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Milliseconds in 32 bits, wrapping after about 49.7 days. Compare two times by unsigned
  // subtraction (later - earlier), not with a less-than test.
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

// What a control's WM_NOTIFY carries (lParam): the sender, its identifier and the notification.
typedef struct tagNMHDR {
  // Notifications with more data put this record first in a larger structure. A receiver therefore
  // reads lParam as NMHDR, looks at code and sender, and only then casts to the larger type.
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

// The older class record of ten 4-byte members, 40 bytes, with neither a size field nor a small
// icon. RegisterClassA takes this one and RegisterClassExA the next; the two are not
// interchangeable, since their members start at different offsets.
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  // Extra bytes kept once for the class, while cbWndExtra is kept separately for each window. Both
  // start as zero and are reached by non-negative byte offsets in the Get/SetClassLong and
  // Get/SetWindowLong functions.
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Either a brush or a system colour number plus one cast to HBRUSH. The one is added because
  // COLOR_SCROLLBAR is 0 and would look like no brush: COLOR_WINDOW (5) is written (HBRUSH)6. With
  // null, the window has to erase its own background.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  // A string, or a class atom in the low word with a zero high word. Code that reads this member
  // must test the high word before treating it as text.
  LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;
typedef struct tagWNDCLASSEXA {
  // Set to sizeof(WNDCLASSEXA) before the call: twelve 4-byte members, 48 bytes. It tells the
  // callee which layout it was given, so an unset value makes the registration fail.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA, *LPWNDCLASSEXA;
// Member for member the layout of WNDCLASSEXA, also 48 bytes; only the type of the two name
// pointers differs. Because the size is the same, cbSize cannot reveal a record passed to the
// wrong function.
typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *LPWNDCLASSEXW;
// The unsuffixed names in this header stand for the A forms whether or not UNICODE is defined.
// Code that holds wide text, including TEXT() literals under UNICODE, must name the W types and
// functions itself.
typedef WNDCLASSA WNDCLASS;
typedef WNDCLASSEXA WNDCLASSEX;

// The arguments of CreateWindowEx in reverse order, which is why cy comes before cx and y before
// x. WM_NCCREATE and WM_CREATE carry a pointer to it in lParam, valid while the message is
// handled.
typedef struct tagCREATESTRUCTA {
  // The last argument of CreateWindowEx, passed through untouched. It is the usual way to hand a
  // window its object: read it in WM_NCCREATE and store it under GWL_USERDATA for the later
  // messages.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef LPCREATESTRUCTA LPCREATESTRUCT;

// During WM_WINDOWPOSCHANGING the receiver may edit this record to alter the move before it
// happens. In WM_WINDOWPOSCHANGED it only reports what was done.
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  // SWP_* bits that say which of the other members count. With SWP_NOMOVE set x and y mean
  // nothing, and with SWP_NOSIZE the same holds for cx and cy.
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

// Carried by WM_STYLECHANGING, where styleNew may still be changed, and by WM_STYLECHANGED, where
// it is final. wParam is GWL_STYLE or GWL_EXSTYLE and tells which set of styles is meant.
typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

typedef struct tagNCCALCSIZE_PARAMS {
  // On entry: the proposed window rectangle, the old window rectangle and the old client
  // rectangle. On return the first one holds the new client rectangle. This record comes only when
  // wParam is TRUE; otherwise lParam points to a single RECT.
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagMINMAXINFO {
  // WM_GETMINMAXINFO arrives with the record already filled with defaults, so a handler writes
  // just the limits it wants to change and leaves this reserved member alone.
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPLACEMENT {
  // Set to sizeof(WINDOWPLACEMENT) before reading or writing a placement: three UINTs, two POINTs
  // and a RECT, 12 + 16 + 16 = 44 bytes.
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  // Where the window goes when it is restored, kept even while it is minimized or maximized. This
  // is the rectangle to save between runs, since GetWindowRect reports the current state instead.
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

typedef struct {
  // Set to sizeof(FLASHWINFO), five 4-byte members or 20 bytes, before FlashWindowEx is called.
  UINT cbSize;
  HWND hwnd;
  DWORD dwFlags;
  UINT uCount;
  DWORD dwTimeout;
} FLASHWINFO, *PFLASHWINFO;

// Filled by BeginPaint and given back unchanged to EndPaint. The hdc belongs to that pair and must
// not be used after EndPaint or released with ReleaseDC.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  // Nonzero when the background still has to be erased, because WM_ERASEBKGND returned zero. The
  // painting code then has to fill the area itself.
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// What lParam points to for HCBT_CREATEWND. The hook sees the window before WM_NCCREATE, and may
// change the position and size through lpcs or the place in the stacking order through
// hwndInsertAfter.
typedef struct tagCBT_CREATEWNDA {
  LPCREATESTRUCTA lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWNDA, *LPCBT_CREATEWNDA;
typedef CBT_CREATEWNDA CBT_CREATEWND;
typedef struct tagCBTACTIVATESTRUCT {
  BOOL fMouse;
  HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;

typedef struct tagSCROLLINFO {
  // Set to sizeof(SCROLLINFO), 28 bytes. fMask then selects the members that are read or filled; a
  // member whose SIF_* bit is clear is ignored on setting and left as it was on getting.
  UINT cbSize;
  UINT fMask;
  int nMin;
  // Inclusive, and the page takes part of the range: the highest position is nMax - nPage + 1. For
  // 100 lines with 10 visible, nMin 0, nMax 99 and nPage 10 let nPos run from 0 to 90.
  int nMax;
  UINT nPage;
  int nPos;
  // The position of the thumb while it is being dragged, in full 32 bits. The SB_THUMBTRACK
  // message has room for only 16 bits, so long documents read the position here through
  // GetScrollInfo.
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

typedef struct tagMONITORINFO {
  // Set to sizeof(MONITORINFO), 4 + 16 + 16 + 4 = 40 bytes, before GetMonitorInfo is called.
  // rcWork is rcMonitor less the task bar and similar docked bars, so it is the one to place
  // windows in.
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

// ---- window styles ------------------------------------------------------------------------
#define WS_OVERLAPPED   0x00000000L
#define WS_POPUP        0x80000000L
// A child window needs a parent, is positioned in the parent's client coordinates and takes the
// hMenu argument of CreateWindowEx as its identifier. It is not combined with WS_POPUP.
#define WS_CHILD        0x40000000L
#define WS_MINIMIZE     0x20000000L
#define WS_VISIBLE      0x10000000L
#define WS_DISABLED     0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE     0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000). Testing for a caption
// therefore needs (style & WS_CAPTION) == WS_CAPTION; a nonzero test also matches a plain border.
#define WS_CAPTION      0x00C00000L
#define WS_BORDER       0x00800000L
#define WS_DLGFRAME     0x00400000L
#define WS_VSCROLL      0x00200000L
#define WS_HSCROLL      0x00100000L
#define WS_SYSMENU      0x00080000L
#define WS_THICKFRAME   0x00040000L
// This bit and the next are used twice: on a control they are WS_GROUP and WS_TABSTOP, and on a
// window with a caption WS_MINIMIZEBOX and WS_MAXIMIZEBOX. Check which kind of window it is before
// reading them.
#define WS_GROUP        0x00020000L
#define WS_TABSTOP      0x00010000L
#define WS_MINIMIZEBOX  0x00020000L
#define WS_MAXIMIZEBOX  0x00010000L
#define WS_TILED        WS_OVERLAPPED
#define WS_ICONIC       WS_MINIMIZE
#define WS_SIZEBOX      WS_THICKFRAME
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes nothing, being zero, so a window is recognised
// as overlapped by having neither WS_POPUP nor WS_CHILD.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW  WS_OVERLAPPEDWINDOW
// Gives 0x80880000, which has WS_SYSMENU but only half of WS_CAPTION. Add WS_CAPTION for the
// system menu to be visible.
#define WS_POPUPWINDOW  (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW  WS_CHILD

#define WS_EX_DLGMODALFRAME  0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
// Read this bit to learn whether a window is topmost, but change it through SetWindowPos with
// HWND_TOPMOST or HWND_NOTOPMOST; writing the style alone does not restack the window.
#define WS_EX_TOPMOST        0x00000008L
#define WS_EX_ACCEPTFILES    0x00000010L
#define WS_EX_TRANSPARENT    0x00000020L
#define WS_EX_MDICHILD       0x00000040L
#define WS_EX_TOOLWINDOW     0x00000080L
#define WS_EX_WINDOWEDGE     0x00000100L
#define WS_EX_CLIENTEDGE     0x00000200L
#define WS_EX_CONTEXTHELP    0x00000400L
#define WS_EX_RIGHT          0x00001000L
#define WS_EX_LEFT           0x00000000L
#define WS_EX_RTLREADING     0x00002000L
#define WS_EX_LEFTSCROLLBAR  0x00004000L
// Lets Tab and arrow navigation of a dialog go into this window's own children. Without it a
// nested page of controls is treated as one item.
#define WS_EX_CONTROLPARENT  0x00010000L
#define WS_EX_STATICEDGE     0x00020000L
#define WS_EX_APPWINDOW      0x00040000L
#define WS_EX_LAYERED        0x00080000L
#define WS_EX_NOACTIVATE     0x08000000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW  (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

// The whole client area is invalidated when the height changes, and CS_HREDRAW does the same for
// the width. Without them only newly uncovered parts are repainted, which leaves centred or
// stretched content stale.
#define CS_VREDRAW         0x0001
#define CS_HREDRAW         0x0002
// Without this style a quick second press arrives as another WM_LBUTTONDOWN and WM_LBUTTONDBLCLK
// is not produced. With it the second press is the double-click message in place of the down
// message.
#define CS_DBLCLKS         0x0008
// Each window keeps one device context for itself, so selected objects and modes last from one
// GetDC to the next. Drawing code for such a class cannot count on finding default settings.
#define CS_OWNDC           0x0020
#define CS_CLASSDC         0x0040
#define CS_PARENTDC        0x0080
#define CS_NOCLOSE         0x0200
#define CS_SAVEBITS        0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS     0x4000

// The smallest int, chosen so that it is not a real coordinate. Given as X or nWidth of an
// overlapped window it leaves the position or the size to the system; it is not meant for child or
// pop-up windows.
#define CW_USEDEFAULT ((int)0x80000000)
#define HWND_DESKTOP   ((HWND)0)
#define HWND_BROADCAST ((HWND)0xffff)
// Used as the parent in CreateWindowEx to make a window that only receives messages. It is not
// shown, is not listed by EnumWindows and gets no broadcasts.
#define HWND_MESSAGE   ((HWND)-3)
// Equal to null, so a null hWndInsertAfter in SetWindowPos means raising to the top, not leaving
// the order alone. Pass SWP_NOZORDER to keep the order.
#define HWND_TOP       ((HWND)0)
#define HWND_BOTTOM    ((HWND)1)
#define HWND_TOPMOST   ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// GetWindowLong / GetClassLong indices
#define GWL_WNDPROC    (-4)
// Negative indices name fields kept by the system. Indices from 0 up are byte offsets into the
// window's cbWndExtra bytes, so private data and system fields do not collide.
#define GWL_HINSTANCE  (-6)
#define GWL_HWNDPARENT (-8)
// Frame measurements are cached, so after writing a style that affects the border or caption call
// SetWindowPos with SWP_FRAMECHANGED to have the new frame computed.
#define GWL_STYLE      (-16)
#define GWL_EXSTYLE    (-20)
#define GWL_USERDATA   (-21)
#define GWL_ID         (-12)
// The pointer-sized names equal the older ones because a LONG and a pointer are both 32 bits here.
// Using the GWLP_ and Ptr names changes nothing in this build.
#define GWLP_WNDPROC    GWL_WNDPROC
#define GWLP_HINSTANCE  GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_USERDATA   GWL_USERDATA
#define GWLP_ID         GWL_ID
#define GCL_MENUNAME      (-8)
// Writing a GCL_* value changes the class and so touches every window of it, including those
// created earlier. To alter one window use the GWL_* fields instead.
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR       (-12)
#define GCL_HICON         (-14)
#define GCL_HMODULE       (-16)
#define GCL_CBWNDEXTRA    (-18)
#define GCL_CBCLSEXTRA    (-20)
#define GCL_WNDPROC       (-24)
#define GCL_STYLE         (-26)
#define GCW_ATOM          (-32)
#define GCL_HICONSM       (-34)
#define GCLP_HBRBACKGROUND GCL_HBRBACKGROUND
#define GCLP_HCURSOR       GCL_HCURSOR
#define GCLP_HICON         GCL_HICON
#define GCLP_HICONSM       GCL_HICONSM
#define GCLP_WNDPROC       GCL_WNDPROC
// Extra window bytes that a private dialog class must reserve in cbWndExtra. The DWL_* slots at 0,
// 4 and 8 lie inside them, so the class's own data starts at offset 30.
#define DLGWINDOWEXTRA 30

// GetWindow, GetAncestor
#define GW_HWNDFIRST 0
#define GW_HWNDLAST  1
#define GW_HWNDNEXT  2
#define GW_HWNDPREV  3
// An owner is not a parent: an owned window stays above its owner and is hidden when the owner is
// minimized, yet it is not clipped to it or placed in its coordinates.
#define GW_OWNER     4
#define GW_CHILD     5
#define GW_ENABLEDPOPUP 6
// The true parent only, whereas GetParent may return the owner of a pop-up. GA_ROOT climbs the
// chain of parents, and GA_ROOTOWNER follows owners as well.
#define GA_PARENT    1
#define GA_ROOT      2
#define GA_ROOTOWNER 3

// ShowWindow
#define SW_HIDE            0
// The SW_* commands are single values and must not be ORed together. For example 1 | 2 would be 3,
// SW_SHOWMAXIMIZED.
#define SW_SHOWNORMAL      1
#define SW_NORMAL          1
#define SW_SHOWMINIMIZED   2
#define SW_SHOWMAXIMIZED   3
#define SW_MAXIMIZE        3
// Shows a window in its last size and position without activating it, for pop-ups that must not
// take the keyboard away from the user. SW_SHOWNA does the same but keeps the current minimized or
// maximized state.
#define SW_SHOWNOACTIVATE  4
#define SW_SHOW            5
#define SW_MINIMIZE        6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA          8
#define SW_RESTORE         9
#define SW_SHOWDEFAULT     10
#define SW_FORCEMINIMIZE   11

// SetWindowPos
#define SWP_NOSIZE         0x0001
// Most flags switch something off: with uFlags 0, SetWindowPos moves, resizes, restacks and
// activates. To refresh only the frame, combine SWP_NOSIZE, SWP_NOMOVE, SWP_NOZORDER,
// SWP_NOACTIVATE and SWP_FRAMECHANGED: 0x0001 + 0x0002 + 0x0004 + 0x0010 + 0x0020 = 0x0037.
#define SWP_NOMOVE         0x0002
#define SWP_NOZORDER       0x0004
#define SWP_NOREDRAW       0x0008
#define SWP_NOACTIVATE     0x0010
#define SWP_FRAMECHANGED   0x0020
#define SWP_SHOWWINDOW     0x0040
#define SWP_HIDEWINDOW     0x0080
#define SWP_NOCOPYBITS     0x0100
#define SWP_NOOWNERZORDER  0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME      SWP_FRAMECHANGED
#define SWP_NOREPOSITION   SWP_NOOWNERZORDER
#define SWP_DEFERERASE     0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define WPF_SETMINPOSITION 0x0001
// Set for a minimized window that was maximized before. Restoring then goes back to maximized and
// not to rcNormalPosition.
#define WPF_RESTORETOMAXIMIZED 0x0002

// ---- messages -----------------------------------------------------------------------------
#define WM_NULL              0x0000
// Arrives after WM_NCCREATE and before CreateWindowEx returns. Returning -1 destroys the window
// again and makes the creation return null.
#define WM_CREATE            0x0001
// The children still exist at this point and are destroyed afterwards. WM_NCDESTROY comes last of
// all, so the object bound to a window is best freed there and not here.
#define WM_DESTROY           0x0002
#define WM_MOVE              0x0003
// lParam packs the new client width in the low word and the height in the high word. DefWindowProc
// sends it while handling WM_WINDOWPOSCHANGED, so a procedure that swallows that message gets
// neither WM_SIZE nor WM_MOVE.
#define WM_SIZE              0x0005
#define WM_ACTIVATE          0x0006
#define WM_SETFOCUS          0x0007
#define WM_KILLFOCUS         0x0008
#define WM_ENABLE            0x000A
// Turning redraw back on does not repaint what changed meanwhile. Follow the TRUE message with
// InvalidateRect or RedrawWindow.
#define WM_SETREDRAW         0x000B
#define WM_SETTEXT           0x000C
// wParam is the buffer size including the terminator, while WM_GETTEXTLENGTH reports the length
// without it. Allocate the reported length plus one.
#define WM_GETTEXT           0x000D
#define WM_GETTEXTLENGTH     0x000E
// Made on demand while the window has an update region, after other messages have been served. A
// handler must clear the region with BeginPaint or ValidateRect; otherwise the message comes back
// at once and the thread spins.
#define WM_PAINT             0x000F
// A request, not a fact: DefWindowProc answers it with DestroyWindow, so a handler that returns
// without passing it on keeps the window open. This is the place to ask about unsaved work.
#define WM_CLOSE             0x0010
#define WM_QUERYENDSESSION   0x0011
// Makes GetMessage return zero and so ends the loop. It does not reach a window procedure; end a
// loop with PostQuitMessage rather than by posting this value.
#define WM_QUIT              0x0012
// wParam is the device context to draw on. Return nonzero once the background is drawn, or nonzero
// without drawing when WM_PAINT covers the whole area and flicker is to be avoided.
#define WM_ERASEBKGND        0x0014
#define WM_SYSCOLORCHANGE    0x0015
#define WM_ENDSESSION        0x0016
#define WM_SHOWWINDOW        0x0018
#define WM_WININICHANGE      0x001A
#define WM_SETTINGCHANGE     WM_WININICHANGE
#define WM_ACTIVATEAPP       0x001C
#define WM_CANCELMODE        0x001F
#define WM_SETCURSOR         0x0020
#define WM_MOUSEACTIVATE     0x0021
#define WM_CHILDACTIVATE     0x0022
#define WM_GETMINMAXINFO     0x0024
#define WM_DRAWITEM          0x002B
#define WM_VKEYTOITEM        0x002E
#define WM_CHARTOITEM        0x002F
#define WM_QUERYDRAGICON     0x0037
#define WM_COMPAREITEM       0x0039
// Sent once for each owner-drawn item of varying height, or once for a whole fixed-height control.
// For a control it can come before WM_INITDIALOG, so a handler cannot rely on what that message
// sets up.
#define WM_MEASUREITEM       0x002C
#define WM_DELETEITEM        0x002D
#define WM_SETFONT           0x0030
#define WM_GETFONT           0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED  0x0047
#define WM_NOTIFY            0x004E
#define WM_CONTEXTMENU       0x007B
#define WM_STYLECHANGING     0x007C
#define WM_STYLECHANGED      0x007D
#define WM_GETICON           0x007F
// Returns the icon that was set before. The window does not take ownership, so the sender keeps
// the new icon alive while it is in use and destroys it afterwards.
#define WM_SETICON           0x0080
#define ICON_SMALL 0
#define ICON_BIG   1
// The first point at which GWL_USERDATA can be bound to an object. Return nonzero to go on; zero
// makes CreateWindowEx fail. WM_GETMINMAXINFO may arrive even earlier, so the procedure must bear
// an unbound window.
#define WM_NCCREATE          0x0081
#define WM_NCDESTROY         0x0082
#define WM_NCCALCSIZE        0x0083
// lParam holds screen coordinates, unlike the client coordinates of WM_MOUSEMOVE. They are
// negative on a monitor left of or above the primary one, so unpack them with GET_X_LPARAM and
// GET_Y_LPARAM.
#define WM_NCHITTEST         0x0084
#define WM_NCPAINT           0x0085
#define WM_NCACTIVATE        0x0086
#define WM_GETDLGCODE        0x0087
#define WM_NCMOUSEMOVE       0x00A0
#define WM_NCLBUTTONDOWN     0x00A1
#define WM_NCLBUTTONUP       0x00A2
#define WM_NCLBUTTONDBLCLK   0x00A3
#define WM_NCRBUTTONDOWN     0x00A4
#define WM_NCRBUTTONUP       0x00A5
#define WM_NCRBUTTONDBLCLK   0x00A6
#define WM_NCMBUTTONDOWN     0x00A7
#define WM_NCMBUTTONUP       0x00A8
#define WM_NCMBUTTONDBLCLK   0x00A9
// WM_KEYFIRST and WM_KEYLAST bound the range to pass to GetMessage or PeekMessage when only
// keyboard messages are wanted; they are not messages of their own.
#define WM_KEYFIRST          0x0100
#define WM_KEYDOWN           0x0100
#define WM_KEYUP             0x0101
// Posted by TranslateMessage from a WM_KEYDOWN. A loop that leaves that call out still delivers
// key presses but no text input.
#define WM_CHAR              0x0102
#define WM_DEADCHAR          0x0103
#define WM_SYSKEYDOWN        0x0104
#define WM_SYSKEYUP          0x0105
#define WM_SYSCHAR           0x0106
#define WM_SYSDEADCHAR       0x0107
#define WM_KEYLAST           0x0109
// Return TRUE to let the focus go to the control named in wParam, or FALSE after setting the focus
// to another one. Controls exist by now, but the dialog is normally not yet shown.
#define WM_INITDIALOG        0x0110
// LOWORD(wParam) is the identifier and HIWORD(wParam) the notification code. lParam is the
// control's window, or zero for menus and accelerators, where the high word is 0 for a menu and 1
// for an accelerator.
#define WM_COMMAND           0x0111
#define WM_SYSCOMMAND        0x0112
// Low in priority and not queued up: several periods that pass while the thread is busy yield one
// message. Measure elapsed time with a clock and do not count timer messages.
#define WM_TIMER             0x0113
// lParam is the scroll bar control, or zero when the bar belongs to the window itself. Check it
// before using the SB_HORZ or SB_VERT settings of the window.
#define WM_HSCROLL           0x0114
#define WM_VSCROLL           0x0115
#define WM_INITMENU          0x0116
#define WM_INITMENUPOPUP     0x0117
#define WM_MENUSELECT        0x011F
#define WM_MENUCHAR          0x0120
#define WM_ENTERIDLE         0x0121
#define MN_GETHMENU          0x01E1  // a pop-up menu window's menu
#define WM_CTLCOLORMSGBOX    0x0132
// The control asks its parent for colours: set them on the device context in wParam and return a
// brush. The receiver still owns that brush, so keep one and do not create a new brush for every
// message.
#define WM_CTLCOLOREDIT      0x0133
#define WM_CTLCOLORLISTBOX   0x0134
#define WM_CTLCOLORBTN       0x0135
#define WM_CTLCOLORDLG       0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC    0x0138
#define WM_MOUSEFIRST        0x0200
// lParam is in client coordinates. While the mouse is captured the pointer may be left of or above
// the window, which gives negative values, so the words must be read as signed.
#define WM_MOUSEMOVE         0x0200
#define WM_LBUTTONDOWN       0x0201
#define WM_LBUTTONUP         0x0202
#define WM_LBUTTONDBLCLK     0x0203
#define WM_RBUTTONDOWN       0x0204
#define WM_RBUTTONUP         0x0205
#define WM_RBUTTONDBLCLK     0x0206
#define WM_MBUTTONDOWN       0x0207
#define WM_MBUTTONUP         0x0208
#define WM_MBUTTONDBLCLK     0x0209
// lParam is in screen coordinates, unlike the button messages, and the message goes to the window
// with the focus. Convert with ScreenToClient before testing positions.
#define WM_MOUSEWHEEL        0x020A
#define WM_MOUSEHWHEEL       0x020E
#define WM_MOUSELAST         0x020E
#define WM_PARENTNOTIFY      0x0210
#define WM_UNINITMENUPOPUP   0x0125
#define WM_ENTERMENULOOP     0x0211
#define WM_EXITMENULOOP      0x0212
// Sent to the window that loses the capture, also when it calls ReleaseCapture itself. End a drag
// here, so that it also ends when another window takes the mouse.
#define WM_CAPTURECHANGED    0x0215
// lParam points to the window's screen rectangle during a drag, and the handler may edit it to
// snap or limit the movement. WM_SIZING works alike and names the dragged edge in wParam with a
// WMSZ_* value.
#define WM_MOVING            0x0216
#define WM_SIZING            0x0214
#define WM_ENTERSIZEMOVE     0x0231
#define WM_EXITSIZEMOVE      0x0232
#define WM_DROPFILES         0x0233
#define WM_MOUSEHOVER        0x02A1
#define WM_MOUSELEAVE        0x02A3
#define WM_CUT               0x0300
#define WM_COPY              0x0301
#define WM_PASTE             0x0302
#define WM_CLEAR             0x0303
#define WM_UNDO              0x0304
#define WM_PRINT             0x0317
#define WM_PRINTCLIENT       0x0318
// From here up to WM_APP a number belongs to the window class that defines it. DM_GETDEFID is
// WM_USER + 0, for instance, so a private message to someone else's control or dialog must not use
// this range.
#define WM_USER              0x0400
// Start of the range for an application's own messages, free of the meanings that control classes
// give to WM_USER numbers. It ends below 0xC000, where the numbers from RegisterWindowMessage
// begin.
#define WM_APP               0x8000

// WM_ACTIVATE, WM_SIZE, WM_MOUSEACTIVATE, WM_SETCURSOR/WM_NCHITTEST values
#define WA_INACTIVE    0
#define WA_ACTIVE      1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED  0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// The answers say whether to activate the window and, apart from that, whether to discard the
// click: values 2 and 4 discard the mouse message.
#define MA_ACTIVATE         1
#define MA_ACTIVATEANDEAT   2
#define MA_NOACTIVATE       3
#define MA_NOACTIVATEANDEAT 4
#define HTERROR       (-2)
// Returned from WM_NCHITTEST to pass the mouse to a window lying beneath, but only among windows
// of the same thread.
#define HTTRANSPARENT (-1)
#define HTNOWHERE     0
#define HTCLIENT      1
// A window without a caption can return this from WM_NCHITTEST for part of its client area; the
// system then moves the window when the user drags there.
#define HTCAPTION     2
#define HTSYSMENU     3
#define HTGROWBOX     4
#define HTSIZE        HTGROWBOX
#define HTMENU        5
#define HTHSCROLL     6
#define HTVSCROLL     7
#define HTMINBUTTON   8
#define HTMAXBUTTON   9
#define HTLEFT        10
#define HTRIGHT       11
#define HTTOP         12
#define HTTOPLEFT     13
#define HTTOPRIGHT    14
#define HTBOTTOM      15
#define HTBOTTOMLEFT  16
#define HTBOTTOMRIGHT 17
#define HTBORDER      18
#define HTCLOSE       20
#define HTHELP        21
// The system uses the low four bits of wParam in WM_SYSCOMMAND for itself, so mask before
// comparing: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
#define SC_SIZE       0xF000
#define SC_MOVE       0xF010
#define SC_MINIMIZE   0xF020
#define SC_MAXIMIZE   0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_CLOSE      0xF060
#define SC_KEYMENU    0xF100
#define SC_RESTORE    0xF120
// In the same order as the hit-test values of the edges, nine lower: HTLEFT 10 becomes WMSZ_LEFT
// 1, and HTBOTTOMRIGHT 17 becomes WMSZ_BOTTOMRIGHT 8. Keep both lists in step.
#define WMSZ_LEFT        1
#define WMSZ_RIGHT       2
#define WMSZ_TOP         3
#define WMSZ_TOPLEFT     4
#define WMSZ_TOPRIGHT    5
#define WMSZ_BOTTOM      6
#define WMSZ_BOTTOMLEFT  7
#define WMSZ_BOTTOMRIGHT 8

// mouse and key state in wParam
#define MK_LBUTTON  0x0001
#define MK_RBUTTON  0x0002
#define MK_SHIFT    0x0004
#define MK_CONTROL  0x0008
#define MK_MBUTTON  0x0010
// One notch of the wheel. Fine-grained wheels send smaller amounts, so add them up and act for
// each full 120; dividing every message separately would lose them.
#define WHEEL_DELTA 120
// The cast to short restores the sign: a wParam of 0xFF880000 has the high word 0xFF88, which
// becomes -120, one notch towards the user. HIWORD alone would give 65416.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))
// Sign-extends each half. For lp 0x0010FFFB this gives x = -5 and the next macro y = 16, while
// plain LOWORD would give x = 65531.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// Each argument is cut to its low 16 bits before packing: MAKELPARAM(-5, 16) is 0x0010FFFB, which
// GET_X_LPARAM turns back into -5. Values outside -32768 to 32767 do not survive the round trip.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

// PeekMessage, SendMessageTimeout, MsgWaitForMultipleObjects, GetQueueStatus
#define PM_NOREMOVE 0x0000
// Takes the message out of the queue. WM_PAINT is the exception: it stays for as long as the
// window has an update region, so a loop that only peeks and discards does not end.
#define PM_REMOVE   0x0001
#define PM_NOYIELD  0x0002
#define SMTO_NORMAL             0x0000
#define SMTO_BLOCK              0x0001
// Gives up at once on a window whose thread counts as hung by the rule of IsHungAppWindow, instead
// of using up the full time-out.
#define SMTO_ABORTIFHUNG        0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define QS_KEY            0x0001
#define QS_MOUSEMOVE      0x0002
#define QS_MOUSEBUTTON    0x0004
#define QS_POSTMESSAGE    0x0008
#define QS_TIMER          0x0010
#define QS_PAINT          0x0020
#define QS_SENDMESSAGE    0x0040
#define QS_HOTKEY         0x0080
// Not part of QS_ALLEVENTS or QS_ALLINPUT below; those use QS_POSTMESSAGE for posted messages.
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT       0x0400
#define QS_MOUSE          (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT          (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS      (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
// QS_ALLEVENTS with QS_SENDMESSAGE added: 0x04BF | 0x0040 = 0x04FF. Use it where the wait should
// also return when another thread sends a message.
#define QS_ALLINPUT       (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define MWMO_WAITALL        0x0001
#define MWMO_ALERTABLE      0x0002
// Returns also for input that is already in the queue but was seen by an earlier peek. Without it
// the wait counts only new input, and a message left behind by PeekMessage can sit unnoticed.
#define MWMO_INPUTAVAILABLE 0x0004
#define ISMEX_NOSEND   0x00000000
// These are bits, not single values. ISMEX_REPLIED may come with ISMEX_SEND, so the sender is
// still blocked only if ISMEX_SEND is set and ISMEX_REPLIED is not.
#define ISMEX_SEND     0x00000001
#define ISMEX_NOTIFY   0x00000002
#define ISMEX_CALLBACK 0x00000004
#define ISMEX_REPLIED  0x00000008

// ---- hooks --------------------------------------------------------------------------------
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD  2
// Called as GetMessage or PeekMessage is about to return a message, and the procedure may alter
// it. wParam tells whether the message is being removed; a hook that ignores this can act twice on
// a peeked one.
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
// For most HCBT_* codes a nonzero return forbids the action, so a hook that only watches must
// return the value of CallNextHookEx.
#define WH_CBT       5
#define WH_MOUSE     7
#define HC_ACTION    0
#define HCBT_MOVESIZE     0
#define HCBT_MINMAX       1
#define HCBT_QS           2
#define HCBT_CREATEWND    3
#define HCBT_DESTROYWND   4
#define HCBT_ACTIVATE     5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED   7
#define HCBT_SYSCOMMAND   8
#define HCBT_SETFOCUS     9
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU      2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
// First code free for an application's own loops. Passing MSGF_USER or above to CallMsgFilter lets
// a WH_MSGFILTER procedure tell such a loop from the system's dialog and menu loops.
#define MSGF_USER      4096

// ---- keys ---------------------------------------------------------------------------------
#define VK_LBUTTON  0x01
#define VK_RBUTTON  0x02
#define VK_CANCEL   0x03
#define VK_MBUTTON  0x04
#define VK_BACK     0x08
#define VK_TAB      0x09
#define VK_CLEAR    0x0C
#define VK_RETURN   0x0D
#define VK_SHIFT    0x10
#define VK_CONTROL  0x11
#define VK_MENU     0x12
#define VK_PAUSE    0x13
#define VK_CAPITAL  0x14
#define VK_ESCAPE   0x1B
#define VK_SPACE    0x20
#define VK_PRIOR    0x21
#define VK_NEXT     0x22
#define VK_END      0x23
#define VK_HOME     0x24
#define VK_LEFT     0x25
#define VK_UP       0x26
#define VK_RIGHT    0x27
#define VK_DOWN     0x28
#define VK_SELECT   0x29
#define VK_PRINT    0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT   0x2D
#define VK_DELETE   0x2E
#define VK_HELP     0x2F
#define VK_LWIN     0x5B
#define VK_RWIN     0x5C
#define VK_APPS     0x5D
#define VK_NUMPAD0  0x60
// The digit keys of the number pad run on from VK_NUMPAD0, so the digit is the code minus 0x60:
// 0x67 is 7. The digits and letters of the main keyboard have no names here; their codes are the
// ASCII values of '0' to '9' and 'A' to 'Z'.
#define VK_NUMPAD1  0x61
#define VK_NUMPAD2  0x62
#define VK_NUMPAD3  0x63
#define VK_NUMPAD4  0x64
#define VK_NUMPAD5  0x65
#define VK_NUMPAD6  0x66
#define VK_NUMPAD7  0x67
#define VK_NUMPAD8  0x68
#define VK_NUMPAD9  0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD      0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL  0x6E
#define VK_DIVIDE   0x6F
#define VK_F1  0x70
#define VK_F2  0x71
#define VK_F3  0x72
#define VK_F4  0x73
#define VK_F5  0x74
#define VK_F6  0x75
#define VK_F7  0x76
#define VK_F8  0x77
#define VK_F9  0x78
#define VK_F10 0x79
#define VK_F11 0x7A
// The function keys are consecutive, Fn being 0x70 + n - 1, so range tests from VK_F1 to VK_F12
// are valid: 0x70 + 11 = 0x7B.
#define VK_F12 0x7B
#define VK_NUMLOCK  0x90
#define VK_SCROLL   0x91
// The separate left and right codes are for GetKeyState and GetAsyncKeyState. Key messages carry
// the common VK_SHIFT, VK_CONTROL and VK_MENU in wParam.
#define VK_LSHIFT   0xA0
#define VK_RSHIFT   0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU    0xA4
#define VK_RMENU    0xA5
// The character on an OEM key depends on the keyboard layout, so handle text through WM_CHAR and
// use these codes only for shortcuts.
#define VK_OEM_1      0xBA
#define VK_OEM_PLUS   0xBB
#define VK_OEM_COMMA  0xBC
#define VK_OEM_MINUS  0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2      0xBF
#define VK_OEM_3      0xC0
#define VK_OEM_4      0xDB
#define VK_OEM_5      0xDC
#define VK_OEM_6      0xDD
#define VK_OEM_7      0xDE
#define MAPVK_VK_TO_VSC   0
#define MAPVK_VSC_TO_VK   1
#define MAPVK_VK_TO_CHAR  2
#define MAPVK_VSC_TO_VK_EX 3
// These test HIWORD(lParam) of a key message and not lParam itself: KF_UP, 0x8000, is bit 31 of
// lParam and KF_REPEAT, 0x4000, is bit 30.
#define KF_EXTENDED 0x0100
#define KF_ALTDOWN  0x2000
#define KF_REPEAT   0x4000
#define KF_UP       0x8000

// ---- system metrics, colours, parameters --------------------------------------------------
#define SM_CXSCREEN     0
#define SM_CYSCREEN     1
#define SM_CXVSCROLL    2
#define SM_CYHSCROLL    3
#define SM_CYCAPTION    4
#define SM_CXBORDER     5
#define SM_CYBORDER     6
#define SM_CXDLGFRAME   7
#define SM_CYDLGFRAME   8
#define SM_CYVTHUMB     9
#define SM_CXHTHUMB     10
#define SM_CXICON       11
#define SM_CYICON       12
#define SM_CXCURSOR     13
#define SM_CYCURSOR     14
#define SM_CYMENU       15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL    20
#define SM_CXHSCROLL    21
#define SM_SWAPBUTTON   23
#define SM_CXMIN        28
#define SM_CYMIN        29
#define SM_CXSIZE       30
#define SM_CYSIZE       31
#define SM_CXFRAME      32
#define SM_CYFRAME      33
#define SM_CXMINTRACK   34
#define SM_CYMINTRACK   35
#define SM_CXDOUBLECLK  36
#define SM_CYDOUBLECLK  37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME  SM_CXFRAME
#define SM_CYSIZEFRAME  SM_CYFRAME
#define SM_CXEDGE       45
#define SM_CYEDGE       46
#define SM_CXSMICON     49
#define SM_CYSMICON     50
#define SM_CYSMCAPTION  51
#define SM_CXSMSIZE     52
#define SM_CYSMSIZE     53
#define SM_CXMENUSIZE   54
#define SM_CYMENUSIZE   55
#define SM_CXMAXTRACK   59
#define SM_CYMAXTRACK   60
#define SM_CXMAXIMIZED  61
#define SM_CYMAXIMIZED  62
#define SM_CXMENUCHECK  71
#define SM_CYMENUCHECK  72
#define SM_MOUSEWHEELPRESENT 75
// The origin of the rectangle around all monitors. It is negative when a monitor lies left of or
// above the primary one, so 0,0 is not always the top left corner, and the far edge is the origin
// plus SM_CXVIRTUALSCREEN.
#define SM_XVIRTUALSCREEN  76
#define SM_YVIRTUALSCREEN  77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS       80
#define SM_SERVERR2        89

#define COLOR_SCROLLBAR          0
// Numbers for GetSysColor and GetSysColorBrush. As a class background or a FillRect brush the
// number plus one is used, as explained at hbrBackground.
#define COLOR_BACKGROUND         1
#define COLOR_DESKTOP            COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION      2
#define COLOR_INACTIVECAPTION    3
#define COLOR_MENU               4
#define COLOR_WINDOW             5
#define COLOR_WINDOWFRAME        6
#define COLOR_MENUTEXT           7
#define COLOR_WINDOWTEXT         8
#define COLOR_CAPTIONTEXT        9
#define COLOR_ACTIVEBORDER       10
#define COLOR_INACTIVEBORDER     11
#define COLOR_APPWORKSPACE       12
#define COLOR_HIGHLIGHT          13
#define COLOR_HIGHLIGHTTEXT      14
#define COLOR_BTNFACE            15
#define COLOR_3DFACE             COLOR_BTNFACE
#define COLOR_BTNSHADOW          16
#define COLOR_3DSHADOW           COLOR_BTNSHADOW
#define COLOR_GRAYTEXT           17
#define COLOR_BTNTEXT            18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT       20
#define COLOR_3DHILIGHT          COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT        COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT         COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW         21
#define COLOR_3DLIGHT            22
#define COLOR_INFOTEXT           23
#define COLOR_INFOBK             24
#define COLOR_HOTLIGHT           26
#define COLOR_GRADIENTACTIVECAPTION   27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT        29
#define COLOR_MENUBAR            30

#define SPI_GETBORDER              0x0005
// What pvParam must point to depends on the action: a RECT for this one, a UINT for the wheel
// settings. The parameter is a bare PVOID, so the compiler does not catch a wrong type.
#define SPI_GETWORKAREA            0x0030
#define SPI_GETNONCLIENTMETRICS    0x0029
// The number may be 0xFFFFFFFF, which means one page per notch, and it may be 0, which means no
// scrolling. Check both before multiplying by a line height.
#define SPI_GETWHEELSCROLLLINES    0x0068
#define SPI_GETWHEELSCROLLCHARS    0x006C
#define SPI_GETKEYBOARDDELAY       0x0016
#define SPI_GETKEYBOARDSPEED       0x000A
#define SPI_GETFLATMENU            0x1022
#define SPI_GETHIGHCONTRAST        0x0042

// The choice for a place that lies on no monitor: null, the primary monitor or the nearest one.
// Only with this value does the caller have to expect a null handle.
#define MONITOR_DEFAULTTONULL    0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY     0x00000001

// ---- scroll bars --------------------------------------------------------------------------
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL  2
#define SB_BOTH 3
#define SB_LINEUP        0
// The up and left codes share values, as do down and right, so one handler can serve both
// directions and tell them apart by WM_VSCROLL or WM_HSCROLL.
#define SB_LINELEFT      0
#define SB_LINEDOWN      1
#define SB_LINERIGHT     1
#define SB_PAGEUP        2
#define SB_PAGELEFT      2
#define SB_PAGEDOWN      3
#define SB_PAGERIGHT     3
#define SB_THUMBPOSITION 4
// Sent repeatedly during the drag, while SB_THUMBPOSITION comes once when the button is let go.
// The position in the high word has 16 bits only; ask GetScrollInfo with SIF_TRACKPOS for the full
// value.
#define SB_THUMBTRACK    5
#define SB_TOP           6
#define SB_LEFT          6
#define SB_BOTTOM        7
#define SB_RIGHT         7
#define SB_ENDSCROLL     8
#define SIF_RANGE           0x0001
#define SIF_PAGE            0x0002
#define SIF_POS             0x0004
// Keeps a bar visible but disabled when everything fits on one page; otherwise the bar is hidden
// and the client area grows. It is a request on setting and is therefore not in SIF_ALL (0x0017).
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS        0x0010
#define SIF_ALL             (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define ESB_ENABLE_BOTH   0x0000
#define ESB_DISABLE_BOTH  0x0003
#define ESB_DISABLE_LEFT  0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP    0x0001
#define ESB_DISABLE_DOWN  0x0002

// ---- painting -----------------------------------------------------------------------------
#define RDW_INVALIDATE      0x0001
#define RDW_INTERNALPAINT   0x0002
#define RDW_ERASE           0x0004
#define RDW_VALIDATE        0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE         0x0020
#define RDW_NOCHILDREN      0x0040
#define RDW_ALLCHILDREN     0x0080
// Paints before RedrawWindow returns. Without this flag, or RDW_ERASENOW, the area is only marked
// and is painted when the queue gets to WM_PAINT.
#define RDW_UPDATENOW       0x0100
#define RDW_ERASENOW        0x0200
#define RDW_FRAME           0x0400
#define RDW_NOFRAME         0x0800
// Flags for ScrollWindowEx, unrelated to the ShowWindow commands that share the prefix. The values
// overlap: SW_INVALIDATE and SW_SHOWMINIMIZED are both 2.
#define SW_SCROLLCHILDREN   0x0001
#define SW_INVALIDATE       0x0002
#define SW_ERASE            0x0004
#define DCX_WINDOW          0x00000001L
#define DCX_CACHE           0x00000002L
#define DCX_PARENTCLIP      0x00000020L
#define DCX_CLIPSIBLINGS    0x00000010L
#define DCX_CLIPCHILDREN    0x00000008L
#define DCX_EXCLUDERGN      0x00000040L
#define DCX_INTERSECTRGN    0x00000080L

// DrawText
#define DT_TOP             0x00000000
#define DT_LEFT            0x00000000
#define DT_CENTER          0x00000001
#define DT_RIGHT           0x00000002
// Works only together with DT_SINGLELINE, as does DT_BOTTOM. Text centred both ways takes
// DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0x0025.
#define DT_VCENTER         0x00000004
#define DT_BOTTOM          0x00000008
#define DT_WORDBREAK       0x00000010
#define DT_SINGLELINE      0x00000020
#define DT_EXPANDTABS      0x00000040
#define DT_TABSTOP         0x00000080
#define DT_NOCLIP          0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Draws nothing and changes the rectangle to the size the text needs. With DT_WORDBREAK the width
// is the limit and the bottom moves; for a single line the right edge moves. Pass the same other
// flags as for the real drawing.
#define DT_CALCRECT        0x00000400
// Without it an ampersand is taken as the mark of a shortcut: it vanishes and underlines the next
// character, and only a doubled one prints. Set it for file names and other text that is not a
// label.
#define DT_NOPREFIX        0x00000800
#define DT_INTERNAL        0x00001000
#define DT_EDITCONTROL     0x00002000
#define DT_PATH_ELLIPSIS   0x00004000
#define DT_END_ELLIPSIS    0x00008000
// With an ellipsis flag the shortened text is written back into the caller's buffer, although the
// parameter is declared const. Do not combine it with a literal, and leave room for the added
// dots.
#define DT_MODIFYSTRING    0x00010000
#define DT_RTLREADING      0x00020000
#define DT_WORD_ELLIPSIS   0x00040000
#define DT_HIDEPREFIX      0x00100000
#define DT_PREFIXONLY      0x00200000

// DrawEdge
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER  (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER  (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// An edge is one outer line plus one inner line. Raised is 1 | 4 = 5 and sunken 2 | 8 = 10; mixing
// them gives the groove 2 | 4 = 6 here and the ridge 1 | 8 = 9 below.
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP   (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT   0x0001
#define BF_TOP    0x0002
#define BF_RIGHT  0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT     (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT    (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT  (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT        (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_MIDDLE   0x0800
#define BF_SOFT     0x1000
// Shrinks the caller's rectangle to the space inside the edge, which is why DrawEdge takes a
// writable LPRECT. Without this flag the rectangle stays as given.
#define BF_ADJUST   0x2000
#define BF_FLAT     0x4000
#define BF_MONO     0x8000

// DrawFrameControl
#define DFC_CAPTION   1
#define DFC_MENU      2
#define DFC_SCROLL    3
#define DFC_BUTTON    4
// The low bits are numbered anew for each DFC_* type, so zero means a close button, a menu arrow,
// an up arrow or a check box depending on uType. The flags from DFCS_INACTIVE upwards can be added
// to them.
#define DFCS_CAPTIONCLOSE   0x0000
#define DFCS_CAPTIONMIN     0x0001
#define DFCS_CAPTIONMAX     0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP    0x0004
#define DFCS_MENUARROW      0x0000
#define DFCS_MENUCHECK      0x0001
#define DFCS_MENUBULLET     0x0002
#define DFCS_SCROLLUP       0x0000
#define DFCS_SCROLLDOWN     0x0001
#define DFCS_SCROLLLEFT     0x0002
#define DFCS_SCROLLRIGHT    0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_BUTTONCHECK    0x0000
#define DFCS_BUTTONRADIO    0x0004
#define DFCS_BUTTON3STATE   0x0008
#define DFCS_BUTTONPUSH     0x0010
#define DFCS_INACTIVE       0x0100
#define DFCS_PUSHED         0x0200
#define DFCS_CHECKED        0x0400
#define DFCS_FLAT           0x4000
#define DFCS_MONO           0x8000

// ---- cursors and icons --------------------------------------------------------------------
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// The predefined cursors are loaded with a null instance. Icon numbers start at the same value,
// IDI_APPLICATION being 32512 too, so the loading function decides which of the two it is.
#define IDC_ARROW    MAKEINTRESOURCE(32512)
#define IDC_IBEAM    MAKEINTRESOURCE(32513)
#define IDC_WAIT     MAKEINTRESOURCE(32514)
#define IDC_CROSS    MAKEINTRESOURCE(32515)
#define IDC_UPARROW  MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE   MAKEINTRESOURCE(32644)
#define IDC_SIZENS   MAKEINTRESOURCE(32645)
#define IDC_SIZEALL  MAKEINTRESOURCE(32646)
#define IDC_NO       MAKEINTRESOURCE(32648)
#define IDC_HAND     MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP     MAKEINTRESOURCE(32651)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND        MAKEINTRESOURCE(32513)
#define IDI_QUESTION    MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK    MAKEINTRESOURCE(32516)
#define IDI_WARNING     IDI_EXCLAMATION
#define IDI_ERROR       IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// ---- clipboard ----------------------------------------------------------------------------
#define CF_TEXT        1
#define CF_BITMAP      2
#define CF_OEMTEXT     7
// UTF-16 text ending in a zero character, held in global memory; CF_TEXT is its single-byte
// counterpart. The terminator marks the end, since the memory block may be larger than the text.
#define CF_UNICODETEXT 13
#define CF_HDROP       15
#define CF_LOCALE      16

// ---- message boxes ------------------------------------------------------------------------
#define MB_OK                0x00000000L
#define MB_OKCANCEL          0x00000001L
#define MB_ABORTRETRYIGNORE  0x00000002L
#define MB_YESNOCANCEL       0x00000003L
#define MB_YESNO             0x00000004L
#define MB_RETRYCANCEL       0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
// The type of a message box is a number from 0 to 6 in the low four bits, the icon a number in the
// next four and the default button one above that. Mask before comparing: MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124.
#define MB_TYPEMASK          0x0000000FL
#define MB_ICONHAND          0x00000010L
#define MB_ICONQUESTION      0x00000020L
#define MB_ICONEXCLAMATION   0x00000030L
#define MB_ICONASTERISK      0x00000040L
#define MB_ICONMASK          0x000000F0L
#define MB_ICONERROR         MB_ICONHAND
#define MB_ICONSTOP          MB_ICONHAND
#define MB_ICONWARNING       MB_ICONEXCLAMATION
#define MB_ICONINFORMATION   MB_ICONASTERISK
#define MB_DEFBUTTON1        0x00000000L
#define MB_DEFBUTTON2        0x00000100L
#define MB_DEFBUTTON3        0x00000200L
#define MB_DEFBUTTON4        0x00000300L
#define MB_DEFMASK           0x00000F00L
#define MB_APPLMODAL         0x00000000L
#define MB_SYSTEMMODAL       0x00001000L
#define MB_TASKMODAL         0x00002000L
#define MB_SETFOREGROUND     0x00010000L
#define MB_TOPMOST           0x00040000L
#define IDOK       1
// Also the result when the user presses Escape or closes a box that has a Cancel button. In a
// dialog the same number arrives as WM_COMMAND for Escape, even if no such button exists.
#define IDCANCEL   2
#define IDABORT    3
#define IDRETRY    4
#define IDIGNORE   5
#define IDYES      6
#define IDNO       7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Runs its own message loop until a button is pressed, so the caller's window procedures go on
// receiving messages and may be entered again meanwhile. Give the owner window to have it disabled
// for that time. Zero means failure.
W32_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
W32_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---- wide-character (W) windows ----------------------------------------------------------
// Thin conversions over the A functions: wide text is handed on as UTF-8, which the layer keeps
// (window texts, list view and status bar texts), so every character survives.  Windows made
// through the W functions are windows like any other: their procedures get every message in its
// A form (a text is UTF-8 when a W function sent it, else code page 1252; WM_CHAR carries code
// page 1252 characters; notifications are the A ones).  SendMessageW converts the texts of
// WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, the list view's LVM_*W item and column messages, the
// status bar's SB_*TEXTW and the folder browser's BFFM_SETSELECTIONW; every other message goes
// on as it is.
W32_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass);
W32_API BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
W32_API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                    int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                    LPVOID lpParam);
W32_API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// nMaxCount counts 16-bit units including the terminator, not bytes: for WCHAR buf[64] pass 64,
// not sizeof(buf), which is 128.
W32_API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
W32_API int WINAPI GetWindowTextLengthW(HWND hWnd);
W32_API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
W32_API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
W32_API HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
W32_API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
W32_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// BOOL in name only: positive for a message, 0 for WM_QUIT and -1 for an error such as a bad
// window. A loop that tests for nonzero runs on after an error with a stale message.
W32_API BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
W32_API BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
W32_API LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
W32_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
W32_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
W32_API HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
// The string as the resource holds it (UTF-16, every character kept).  With cchBufferMax 0,
// *lpBuffer receives a pointer to the resource's string (not terminated) and the result is its
// length.
W32_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// wsprintf of wide text: %s and %c are wide, %S and %C narrow (code page 1252); at most 1024
// characters.
W32_API int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);
// WINAPIV is __cdecl, because only the caller knows how many variable arguments it pushed and can
// remove them. The function is not told the size of lpOut, so the buffer must be large enough for
// the whole result.
W32_API int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
// This macro and the ones like it replace every use of the name, including a C++ method called
// MessageBox. That works as long as the declaration and all callers include this header.
#define MessageBox MessageBoxA
W32_API BOOL WINAPI MessageBeep(UINT uType);

// wsprintf: no floating point, output limited to 1024 characters.
W32_API int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
W32_API int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA

// A string's letters changed in place (the string returned); a pointer whose high word is zero
// is one character, returned changed in the low word.  ASCII letters only.
W32_API LPSTR WINAPI CharUpperA(LPSTR lpsz);
// For a single character the argument is a number and not an address: CharLowerA((LPSTR)0x41)
// returns (LPSTR)0x61, 'A' to 'a'. A real string has to be writable, so do not pass a literal.
W32_API LPSTR WINAPI CharLowerA(LPSTR lpsz);
#define CharUpper CharUpperA
#define CharLower CharLowerA

// ---- classes and windows ------------------------------------------------------------------
W32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
// Returns the class atom, or 0 on failure, for example when the name is already registered for the
// module. The atom can stand in for the class name when windows are created.
W32_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpWndClass);
// Fails with ERROR_CLASS_HAS_WINDOWS while a window of the class exists. Destroy the windows
// first, above all before unloading the module that holds their procedure.
W32_API BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
W32_API BOOL WINAPI GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
W32_API DWORD WINAPI GetClassLongA(HWND hWnd, int nIndex);
W32_API DWORD WINAPI SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong);
W32_API int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
// Calls the window procedure several times before returning, so a variable meant to receive the
// result is still unset in those calls; use the hWnd passed to the procedure. For a child window
// hMenu is the control identifier, not a menu.
W32_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                                    int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                    HINSTANCE hInstance, LPVOID lpParam);
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
  CreateWindowExA(0L, cls, name, style, x, y, w, h, parent, menu, inst, param)
// Works only from the thread that created the window. It destroys children and owned windows too,
// and the handle is invalid once it returns.
W32_API BOOL WINAPI DestroyWindow(HWND hWnd);
// True only at the moment of the call. A handle value can be reused after its window is gone, and
// a window of another thread may vanish right after the test.
W32_API BOOL WINAPI IsWindow(HWND hWnd);
// Also requires the parents to be visible, so a child with WS_VISIBLE inside a hidden parent gives
// FALSE. To read just the window's own setting, test the style bit.
W32_API BOOL WINAPI IsWindowVisible(HWND hWnd);
W32_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
// Returns whether the window was disabled before, not whether the call succeeded. A modal loop
// should enable its owner before destroying its own window, or the activation goes to some other
// window.
W32_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
// Returns whether the window was visible before. Zero is therefore normal for the first showing
// and is no error.
W32_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
W32_API BOOL WINAPI IsIconic(HWND hWnd);
W32_API BOOL WINAPI IsZoomed(HWND hWnd);
W32_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
W32_API HWND WINAPI GetParent(HWND hWnd);
// Does not touch WS_CHILD or WS_POPUP. Clear WS_POPUP and set WS_CHILD before giving a top-level
// window a parent, and do the reverse after passing null.
W32_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
W32_API HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
W32_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
W32_API HWND WINAPI GetTopWindow(HWND hWnd);
W32_API HWND WINAPI GetDesktopWindow(void);
// Looks only at direct children, so a control inside a nested dialog or page is not found from the
// outer one. With duplicate identifiers the first match is returned.
W32_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
W32_API int WINAPI GetDlgCtrlID(HWND hWnd);
W32_API DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
W32_API LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
// Returns the previous value, and 0 may be either that value or a failure; clear the last error
// beforehand to tell them apart. When replacing GWL_WNDPROC keep the result, since messages not
// handled must go on to it.
W32_API LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
#define GetClassLongPtrA GetClassLongA
#define SetClassLongPtrA SetClassLongA
W32_API BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
W32_API int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
W32_API int WINAPI GetWindowTextLengthA(HWND hWnd);
// The property holds the handle value only and does not own what it refers to. Remove each
// property before the window is gone, at the latest in WM_NCDESTROY, and free the data separately.
W32_API BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
W32_API HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString);
W32_API HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString);
// Use this to pass a message to a procedure obtained from GetWindowLong or SetWindowLong. The
// value need not be a plain function address, so do not call it directly.
W32_API LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
W32_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
W32_API BOOL WINAPI BringWindowToTop(HWND hWnd);
W32_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// Left and top are always zero, so right and bottom are the width and height. GetWindowRect gives
// screen coordinates including the frame; in both, the right and bottom edges lie just outside.
W32_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
W32_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
W32_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// Null stands for the screen on either side. A RECT can be converted as two points by casting it
// and passing 2. The result packs the offsets and may rightly be 0, so it is no sure sign of
// failure.
W32_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
W32_API BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
W32_API BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
// Turns a wanted client rectangle into the window rectangle around it, so left and top usually
// become negative. Scroll bars are not included, and a menu is counted as one line even if it
// wraps.
W32_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
W32_API BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
W32_API HWND WINAPI WindowFromPoint(POINT Point);
W32_API HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
// Goes through children of children as well. EnumWindows lists top-level windows only; in both,
// the procedure stops the walk by returning FALSE.
W32_API BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
W32_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
W32_API BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
W32_API HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
// Pass the previous result as hWndChildAfter to get the next match, starting with null. Only
// direct children of hWndParent are searched, and a null class or title matches any.
W32_API HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
W32_API HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
W32_API HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
W32_API HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
W32_API BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);
// Programs that register the same string get the same number, which makes it fit for messages
// between programs. The value is known only at run time, so it cannot be a case label.
W32_API UINT WINAPI RegisterWindowMessageA(LPCSTR lpString);
// The process's window station: its windows are seen on the display (WSF_VISIBLE) or on none
// (the headless display).  Only UOI_FLAGS is answered.
typedef struct tagUSEROBJECTFLAGS {
  BOOL fInherit;
  BOOL fReserved;
  DWORD dwFlags;
} USEROBJECTFLAGS, *PUSEROBJECTFLAGS;
#define UOI_FLAGS   1
#define WSF_VISIBLE 0x0001L
W32_API HWINSTA WINAPI GetProcessWindowStation(void);
// lpnLengthNeeded receives the size required, which for UOI_FLAGS is the 12 bytes of
// USEROBJECTFLAGS. Test dwFlags & WSF_VISIBLE in the result before counting on a user seeing a
// dialog.
W32_API BOOL WINAPI GetUserObjectInformationA(HANDLE hObj, int nIndex, PVOID pvInfo, DWORD nLength,
                                              LPDWORD lpnLengthNeeded);
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfoEx GetClassInfoExA
#define GetClassLong GetClassLongA
#define SetClassLong SetClassLongA
#define GetClassLongPtr GetClassLongA
#define SetClassLongPtr SetClassLongA
#define GetClassName GetClassNameA
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongA
#define SetWindowLongPtr SetWindowLongA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA
#define CallWindowProc CallWindowProcA
#define DefWindowProc DefWindowProcA
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define GetMonitorInfo GetMonitorInfoA
#define GetUserObjectInformation GetUserObjectInformationA
#define RegisterWindowMessage RegisterWindowMessageA

// ---- messages, queues, timers, hooks ------------------------------------------------------
W32_API BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
W32_API BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Returns before the message is handled, so lParam must not point to the caller's local variables.
// Hand over allocated memory that the receiver frees, and free it here if the call fails.
W32_API BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The message has a null window, so DispatchMessage drops it, and it is lost if a message box or
// menu loop happens to be running. Post to a window when that can occur.
W32_API BOOL WINAPI PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API void WINAPI PostQuitMessage(int nExitCode);
// For a window of the calling thread this is a plain call of its procedure. For another thread it
// waits until that thread looks at its queue, so two threads that send to each other while holding
// a lock can block for good.
W32_API LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value tells only whether the message was answered in time, and the answer itself goes
// to lpdwResult. With HWND_BROADCAST the time-out applies to each window in turn, so the total can
// be much longer.
W32_API LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                           UINT uTimeout, PDWORD_PTR lpdwResult);
// Whether the window's thread is hung: it has not looked at its queue (GetMessage, PeekMessage, a
// wait for messages) for 5 s and is not waiting for it now.  SMTO_ABORTIFHUNG skips such windows.
W32_API BOOL WINAPI IsHungAppWindow(HWND hwnd);
W32_API BOOL WINAPI SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI SendMessageCallbackA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                         SENDASYNCPROC lpResultCallBack, ULONG_PTR dwData);
// Lets the waiting sender go on with this result while the receiver is still working. Call it
// before showing a dialog from a sent message, and use nothing that lParam points to afterwards.
W32_API BOOL WINAPI ReplyMessage(LRESULT lResult);
W32_API BOOL WINAPI InSendMessage(void);
W32_API DWORD WINAPI InSendMessageEx(LPVOID lpReserved);
// Leaves the message itself unchanged and posts a separate WM_CHAR where the key yields one. Call
// it after the accelerator and dialog checks, or keys they have used up would also arrive as text.
W32_API BOOL WINAPI TranslateMessage(const MSG* lpMsg);
W32_API LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
W32_API BOOL WINAPI WaitMessage(void);
W32_API DWORD WINAPI GetQueueStatus(UINT flags);
// The result WAIT_OBJECT_0 + nCount means input, lower ones name a handle. Only new input wakes
// the wait, so empty the queue with PeekMessage before waiting again. fWaitAll wants all handles
// and input at the same time, which is seldom intended.
W32_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                               DWORD dwMilliseconds, DWORD dwWakeMask);
W32_API DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                                 DWORD dwWakeMask, DWORD dwFlags);
W32_API LONG WINAPI GetMessageTime(void);
// Packs signed 16-bit screen coordinates; unpack them with GET_X_LPARAM and GET_Y_LPARAM, as
// LOWORD breaks on monitors left of the primary one.
W32_API DWORD WINAPI GetMessagePos(void);
// With a window, nIDEvent names the timer and setting it again replaces the old one. With a null
// window a new identifier is returned, and that value must be kept for KillTimer.
W32_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// A WM_TIMER already in the queue is not taken back, so a handler must put up with one late
// message after this call.
W32_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// A thread identifier of 0 means all threads of the desktop, for which the procedure has to live
// in a library named by hmod. For one thread of this process hmod is null. Every hook needs its
// UnhookWindowsHookEx before the code goes away.
W32_API HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
W32_API BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
W32_API LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI CallMsgFilterA(LPMSG lpMsg, int nCode);
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define SendNotifyMessage SendNotifyMessageA
#define SendMessageCallback SendMessageCallbackA
#define DispatchMessage DispatchMessageA
#define SetWindowsHookEx SetWindowsHookExA
#define CallMsgFilter CallMsgFilterA

// ---- input --------------------------------------------------------------------------------
W32_API HWND WINAPI SetFocus(HWND hWnd);
W32_API HWND WINAPI GetFocus(void);
W32_API HWND WINAPI SetActiveWindow(HWND hWnd);
W32_API HWND WINAPI GetActiveWindow(void);
W32_API BOOL WINAPI SetForegroundWindow(HWND hWnd);
W32_API HWND WINAPI GetForegroundWindow(void);
// The desktop is asked to draw the user's attention to a window that is not active (its task bar
// entry, as the window manager shows it) until it is activated; FLASHW_STOP, or FALSE, ends that.
W32_API BOOL WINAPI FlashWindow(HWND hWnd, BOOL bInvert);
W32_API BOOL WINAPI FlashWindowEx(PFLASHWINFO pfwi);
#define FLASHW_STOP 0
#define FLASHW_CAPTION 0x00000001
#define FLASHW_TRAY 0x00000002
#define FLASHW_ALL (FLASHW_CAPTION | FLASHW_TRAY)
#define FLASHW_TIMER 0x00000004
// 0x0C contains the bit of FLASHW_TIMER (0x04) as well as 0x08. To tell the two modes apart
// compare the whole masked value, not a single bit.
#define FLASHW_TIMERNOFG 0x0000000C
// Sends mouse messages to this window until ReleaseCapture, even when the pointer is outside it.
// Only one window has the capture, and it can be taken away at any time, so pair this with
// WM_CAPTURECHANGED.
W32_API HWND WINAPI SetCapture(HWND hWnd);
W32_API BOOL WINAPI ReleaseCapture(void);
W32_API HWND WINAPI GetCapture(void);
// The sign bit means the key is down, so test for < 0; the lowest bit is the toggle state of keys
// such as Caps Lock. The state belongs to the last message taken from the queue, while
// GetAsyncKeyState reports the present one.
W32_API SHORT WINAPI GetKeyState(int nVirtKey);
W32_API SHORT WINAPI GetAsyncKeyState(int vKey);
W32_API UINT WINAPI MapVirtualKeyA(UINT uCode, UINT uMapType);
W32_API int WINAPI GetKeyNameTextA(LONG lParam, LPSTR lpString, int cchSize);
// The low byte is the virtual key and the high byte the modifiers, 1 being Shift: 'A' gives
// 0x0141. Both bytes are -1 when no key produces the character.
W32_API SHORT WINAPI VkKeyScanA(CHAR ch);
W32_API UINT WINAPI GetDoubleClickTime(void);
W32_API BOOL WINAPI SetDoubleClickTime(UINT ms);
// There is one caret for each message queue, so create it in WM_SETFOCUS and destroy it in
// WM_KILLFOCUS. It starts hidden and needs ShowCaret; hide calls add up and each needs its own
// show.
W32_API BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
W32_API BOOL WINAPI DestroyCaret(void);
W32_API BOOL WINAPI ShowCaret(HWND hWnd);
W32_API BOOL WINAPI HideCaret(HWND hWnd);
W32_API BOOL WINAPI SetCaretPos(int X, int Y);
W32_API BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
W32_API UINT WINAPI GetCaretBlinkTime(void);
W32_API BOOL WINAPI SetCaretBlinkTime(UINT uMSeconds);
W32_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
W32_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
W32_API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
W32_API HCURSOR WINAPI GetCursor(void);
W32_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
W32_API BOOL WINAPI SetCursorPos(int X, int Y);
// Changes a counter and returns its new value; the cursor shows while that is 0 or more. Calls
// must balance, since a second hide needs a second show.
W32_API int WINAPI ShowCursor(BOOL bShow);
// The order is open, empty, set data, close. The clipboard stays locked to every other program
// until CloseClipboard, so close it on error paths as well and do not wait for the user in
// between.
W32_API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
W32_API BOOL WINAPI CloseClipboard(void);
W32_API BOOL WINAPI EmptyClipboard(void);
// On success the memory belongs to the system and the caller must not free or change it. If the
// call fails the caller still owns it and has to free it.
W32_API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The handle belongs to the clipboard: do not free it, and copy the contents before
// CloseClipboard, after which it may no longer be valid.
W32_API HANDLE WINAPI GetClipboardData(UINT uFormat);
W32_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);
#define MapVirtualKey MapVirtualKeyA
#define GetKeyNameText GetKeyNameTextA
#define VkKeyScan VkKeyScanA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA

// ---- painting and metrics -----------------------------------------------------------------
W32_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// Needed after every BeginPaint, including early returns from the handler. It releases the device
// context and shows a caret that BeginPaint hid.
W32_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// Adds to the update region and returns without painting. A null rectangle means the whole client
// area. bErase sticks: once any part asks for erasing, the whole region is erased at the next
// BeginPaint.
W32_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
W32_API BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
W32_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
// Sends WM_PAINT straight to the window procedure without going through the queue, and does
// nothing when the update region is empty. Invalidate first to force a repaint.
W32_API BOOL WINAPI UpdateWindow(HWND hWnd);
W32_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
W32_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
W32_API BOOL WINAPI LockWindowUpdate(HWND hWndLock);
W32_API int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                                  HRGN hrgnUpdate, LPRECT prcUpdate, UINT flags);
W32_API HDC WINAPI GetDC(HWND hWnd);
W32_API HDC WINAPI GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
W32_API HDC WINAPI GetWindowDC(HWND hWnd);
// Each GetDC, GetDCEx or GetWindowDC needs one release, from the same thread and with the same
// window. Do not call DeleteDC on such a context.
W32_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
W32_API HWND WINAPI WindowFromDC(HDC hDC);
// Fills the left and top edges but not the right and bottom ones, so adjoining rectangles do not
// overlap. hbr may also be a system colour number plus one.
W32_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
W32_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Calling it again with the same rectangle restores the picture, and DrawFocusRect works likewise.
// Erase by drawing a second time, and keep count, since an extra call shows it again.
W32_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
// A cchText of -1 means a terminated string. The return value is the height of the text, useful
// for stacking paragraphs; 0 means failure.
W32_API int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
W32_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
W32_API BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);
W32_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
// DrawStateA: an image or text (DST_*) drawn in a state (DSS_*): DSS_DISABLED embossed in the
// 3-D highlight and shadow colours, DSS_MONO in the brush's colour.  cx, cy 0: the image's size.
typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);
#define DST_COMPLEX    0x0000
// For text, lData is the string and wData its length, 0 meaning that it is terminated. For
// DST_ICON and DST_BITMAP lData is the handle. One DST_* value is combined with any DSS_* flags in
// uFlags.
#define DST_TEXT       0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON       0x0003
#define DST_BITMAP     0x0004
#define DSS_NORMAL     0x0000
#define DSS_UNION      0x0010
#define DSS_DISABLED   0x0020
#define DSS_MONO       0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT      0x8000
W32_API BOOL WINAPI DrawStateA(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x,
                               int y, int cx, int cy, UINT uFlags);
#define DrawState DrawStateA
W32_API int WINAPI GetSystemMetrics(int nIndex);
// Returns 0 for an unknown index, which is also the value of black, so the result cannot show an
// error.
W32_API DWORD WINAPI GetSysColor(int nIndex);
// The brush is shared and owned by the system; do not pass it to DeleteObject.
W32_API HBRUSH WINAPI GetSysColorBrush(int nIndex);
W32_API BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
#define DrawText DrawTextA
#define SystemParametersInfo SystemParametersInfoA

// ---- window scroll bars (SB_HORZ, SB_VERT) ---------------------------------------------------
W32_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
// Set cbSize and fMask before the call; only the members asked for are written. Returned positions
// still have to be kept in range by the window when it scrolls.
W32_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
W32_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
W32_API int WINAPI GetScrollPos(HWND hWnd, int nBar);
W32_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
W32_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);
W32_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
W32_API BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// ---- resources of the user interface --------------------------------------------------------
typedef struct HACCEL__* HACCEL;
typedef struct tagACCEL {
  // One byte of padding follows, so key is at offset 2 and the whole entry takes 6 bytes.
  BYTE fVirt;
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;
// Equal to 1. With it key is a virtual-key code and the shift flags count: Ctrl+S is FVIRTKEY |
// FCONTROL (0x09) with 'S'. Without it key is a character code, and 's' and 'S' differ.
#define FVIRTKEY  TRUE
#define FNOINVERT 0x02
#define FSHIFT    0x04
#define FCONTROL  0x08
#define FALT      0x10

#define LR_MONOCHROME 0x00000001
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008

W32_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
W32_API HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
W32_API HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
W32_API BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel);
// With a null destination it returns the number of entries, so call it once to size the array and
// again to fill it.
W32_API int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// Call it before TranslateMessage and DispatchMessage and skip both when it returns nonzero: the
// key has then already been turned into WM_COMMAND or WM_SYSCOMMAND, and going on would handle it
// twice.
W32_API int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
W32_API HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
W32_API HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
// For icons the program made, as with CreateIconIndirect or CopyIcon. Those from LoadIcon are
// shared and must be left alone.
W32_API BOOL WINAPI DestroyIcon(HICON hIcon);
W32_API BOOL WINAPI DestroyCursor(HCURSOR hCursor);

// Icons: a colour picture and an AND mask (a monochrome icon has no colour bitmap: its mask is
// twice as high, the AND mask above the XOR mask).
typedef struct _ICONINFO {
  // TRUE for an icon, FALSE for a cursor. The hot spot members matter only for a cursor; an icon's
  // is taken as its centre.
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
#define DI_MASK        0x0001
#define DI_IMAGE       0x0002
// Mask and image together, 0x0001 | 0x0002. The mask clears the shape and the image is combined
// with what remains, so drawing only one of them does not give the normal picture.
#define DI_NORMAL      0x0003
#define DI_COMPAT      0x0004
#define DI_DEFAULTSIZE 0x0008
#define LR_COPYFROMRESOURCE 0x00004000
W32_API HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
// Creates copies of both bitmaps, and the caller must delete each after use; code that calls it
// for every drawing and forgets this runs out of handles. hbmColor is null for a monochrome icon.
W32_API BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
W32_API HICON WINAPI CopyIcon(HICON hIcon);
W32_API HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);
W32_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
W32_API BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                               UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
#define LoadString LoadStringA
#define LoadAccelerators LoadAcceleratorsA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
#define LoadBitmap LoadBitmapA
#define LoadImage LoadImageA

// ---- menus ----------------------------------------------------------------------------------
#define MF_INSERT          0x00000000L
// Several MF_* values share a bit and mean something else by context: 0x0080 is MF_CHANGE,
// MF_HILITE and MF_END, 0x0100 is MF_APPEND and MF_OWNERDRAW, and 0x1000 is MF_REMOVE and
// MF_DEFAULT. Read them only in the setting of the call they belong to.
#define MF_CHANGE          0x00000080L
#define MF_APPEND          0x00000100L
#define MF_DELETE          0x00000200L
#define MF_REMOVE          0x00001000L
#define MF_BYCOMMAND       0x00000000L
// MF_BYCOMMAND is zero and so the default: a position passed without this flag is silently taken
// as an identifier.
#define MF_BYPOSITION      0x00000400L
#define MF_SEPARATOR       0x00000800L
#define MF_ENABLED         0x00000000L
#define MF_GRAYED          0x00000001L
#define MF_DISABLED        0x00000002L
#define MF_UNCHECKED       0x00000000L
#define MF_CHECKED         0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING          0x00000000L
#define MF_BITMAP          0x00000004L
#define MF_OWNERDRAW       0x00000100L
#define MF_POPUP           0x00000010L
#define MF_MENUBARBREAK    0x00000020L
#define MF_MENUBREAK       0x00000040L
#define MF_UNHILITE        0x00000000L
#define MF_HILITE          0x00000080L
#define MF_DEFAULT         0x00001000L
#define MF_SYSMENU         0x00002000L
#define MF_HELP            0x00004000L
#define MF_RIGHTJUSTIFY    0x00004000L
#define MF_MOUSESELECT     0x00008000L
#define MF_END             0x00000080L

#define MFT_STRING       MF_STRING
#define MFT_BITMAP       MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK    MF_MENUBREAK
#define MFT_OWNERDRAW    MF_OWNERDRAW
#define MFT_RADIOCHECK   0x00000200L
#define MFT_SEPARATOR    MF_SEPARATOR
#define MFT_RIGHTORDER   0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
// Both the grayed and the disabled bit, 1 | 2. Compare the masked value with MFS_GRAYED if the
// exact state matters, since either bit alone gives a nonzero test.
#define MFS_GRAYED       0x00000003L
#define MFS_DISABLED     MFS_GRAYED
#define MFS_CHECKED      MF_CHECKED
#define MFS_HILITE       MF_HILITE
#define MFS_ENABLED      MF_ENABLED
#define MFS_UNCHECKED    MF_UNCHECKED
#define MFS_UNHILITE     MF_UNHILITE
#define MFS_DEFAULT      MF_DEFAULT

#define MIIM_STATE      0x00000001
#define MIIM_ID         0x00000002
#define MIIM_SUBMENU    0x00000004
#define MIIM_CHECKMARKS 0x00000008
// The older way to reach type and contents together, through fType and dwTypeData. MIIM_STRING,
// MIIM_BITMAP and MIIM_FTYPE replace it one by one and must not be combined with it.
#define MIIM_TYPE       0x00000010
#define MIIM_DATA       0x00000020
#define MIIM_STRING     0x00000040
#define MIIM_BITMAP     0x00000080
#define MIIM_FTYPE      0x00000100

typedef struct tagMENUITEMINFOA {
  // Set to sizeof(MENUITEMINFOA): twelve 4-byte members, 48 bytes. fMask then selects the members
  // that are used.
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  // On reading, set it to the size of the buffer at dwTypeData before each call; it comes back as
  // the length of the text. Reusing the record without resetting it cuts the next text to the
  // length of the last one.
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef MENUITEMINFOA MENUITEMINFO;

typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

#define TPM_LEFTBUTTON   0x0000L
#define TPM_RIGHTBUTTON  0x0002L
#define TPM_LEFTALIGN    0x0000L
#define TPM_CENTERALIGN  0x0004L
#define TPM_RIGHTALIGN   0x0008L
#define TPM_TOPALIGN     0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN  0x0020L
#define TPM_HORIZONTAL   0x0000L
#define TPM_VERTICAL     0x0040L
#define TPM_NONOTIFY     0x0080L
// Makes TrackPopupMenu return the chosen identifier, 0 for none, although it is declared BOOL. Add
// TPM_NONOTIFY to suppress the menu's notification messages as well.
#define TPM_RETURNCMD    0x0100L

#define MNC_IGNORE  0
#define MNC_CLOSE   1
// The answer to WM_MENUCHAR has the action in the high word and the item position in the low word:
// MAKELRESULT(3, MNC_EXECUTE) is 0x00020003 and carries out the fourth item.
#define MNC_EXECUTE 2
#define MNC_SELECT  3

#define ODT_MENU     1
#define ODT_LISTBOX  2
#define ODT_COMBOBOX 3
#define ODT_BUTTON   4
#define ODT_STATIC   5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT     0x0002
#define ODA_FOCUS      0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED   0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED  0x0008
#define ODS_FOCUS    0x0010
#define ODS_DEFAULT  0x0020
#define ODS_COMBOBOXEDIT 0x1000

typedef struct tagMEASUREITEMSTRUCT {
  // CtlType says who is asking, and CtlID is unused for menus. The handler fills itemHeight, and
  // for menus itemWidth too; the other members are input.
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  // For a list or combo box this is the item's index, and (UINT)-1 when the box is empty. Draw
  // only the focus rectangle then and do not look up an item.
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  // Belongs to the control. Select the old objects back in before returning, or later items are
  // drawn with changed settings.
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
// What an owner-drawn list box or combo box asks its parent: which of two items comes first
// (sorted lists without strings) and that an item with data goes.
typedef struct tagCOMPAREITEMSTRUCT {
  // The reply to WM_COMPAREITEM is -1, 0 or 1 as item 1 sorts before, with or after item 2. An
  // identifier of -1 marks an item that is not yet in the list, so use the itemData members.
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;
typedef struct tagDELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
} DELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

W32_API HMENU WINAPI CreateMenu(void);
W32_API HMENU WINAPI CreatePopupMenu(void);
// Destroys the submenus as well. A menu attached to a window is destroyed along with it, so call
// this only for detached menus and pop-ups.
W32_API BOOL WINAPI DestroyMenu(HMENU hMenu);
W32_API BOOL WINAPI IsMenu(HMENU hMenu);
// With MF_POPUP, uIDNewItem is the submenu's handle and not an identifier. The submenu then
// belongs to this menu and goes with it.
W32_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
W32_API BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
W32_API BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
W32_API BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi);
W32_API BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii);
W32_API BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii);
// Only detaches a submenu, whose handle stays valid and must be destroyed or attached elsewhere.
// DeleteMenu destroys the submenu with the item. In a loop by position go from the last item to
// the first, since later items move up.
W32_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
W32_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
W32_API int WINAPI GetMenuItemCount(HMENU hMenu);
// Gives (UINT)-1 for an item that opens a submenu as well as for a bad position; GetSubMenu tells
// the two apart.
W32_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
W32_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
W32_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
W32_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
W32_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
W32_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
W32_API BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
W32_API BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
W32_API HMENU WINAPI GetMenu(HWND hWnd);
// The old menu is neither returned nor destroyed. Fetch it with GetMenu beforehand and destroy it
// if nothing else uses it.
W32_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
W32_API BOOL WINAPI DrawMenuBar(HWND hWnd);
W32_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert);
W32_API HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
W32_API HMENU WINAPI LoadMenuIndirectA(const void* lpMenuTemplate);
// Runs its own loop until the menu closes. The coordinates are in screen units. For a menu opened
// from a background window, call SetForegroundWindow first, or a click elsewhere may not close it.
W32_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                   const RECT* prcRect);
W32_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
W32_API BOOL WINAPI EndMenu(void);
W32_API BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define InsertMenuItem InsertMenuItemA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define GetMenuString GetMenuStringA
#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA

// ---- dialogs --------------------------------------------------------------------------------
typedef INT_PTR (CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#pragma pack(push, 2)
// Packing to 2 bytes makes this 18 bytes, as in the resource; normal alignment would pad it to 20
// and shift what follows. Menu, class and title, each of variable length, come right after it, and
// each item starts on a 4-byte boundary.
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  // Position and size are in dialog units, which depend on the dialog's font, and not in pixels.
  // MapDialogRect converts them.
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE;
typedef DLGTEMPLATE* LPDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)

#define DS_ABSALIGN      0x01L
#define DS_SYSMODAL      0x02L
#define DS_LOCALEDIT     0x20L
#define DS_SETFONT       0x40L
#define DS_MODALFRAME    0x80L
#define DS_NOIDLEMSG     0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK        0x0004L
#define DS_FIXEDSYS      0x0008L
#define DS_NOFAILCREATE  0x0010L
#define DS_CONTROL       0x0400L
#define DS_CENTER        0x0800L
#define DS_CENTERMOUSE   0x1000L
#define DS_CONTEXTHELP   0x2000L
#define DS_SHELLFONT     (DS_SETFONT | DS_FIXEDSYS)

// A dialog procedure returns only whether it handled the message. The value for the sender goes
// into this slot with SetWindowLong, followed by a return of TRUE; a few messages such as
// WM_INITDIALOG and WM_CTLCOLOR* use the direct return value.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC   4
#define DWL_USER      8
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC   4
#define DWLP_USER      8
#define DLGWINDOWEXTRA 30

#define DM_GETDEFID    (WM_USER + 0)
#define DM_SETDEFID    (WM_USER + 1)
#define DM_REPOSITION  (WM_USER + 2)
// Found in the high word of the reply to DM_GETDEFID when there is a default button, whose
// identifier is then the low word. A reply of 0 means there is none.
#define DC_HASDEFID    0x534B

#define WM_NEXTDLGCTL  0x0028
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE  0x0129

#define DLGC_WANTARROWS      0x0001
#define DLGC_WANTTAB         0x0002
#define DLGC_WANTALLKEYS     0x0004
// The same bit as DLGC_WANTALLKEYS. A control that returns it for a key message keeps that key,
// even Enter or Escape, from the dialog's handling.
#define DLGC_WANTMESSAGE     0x0004
#define DLGC_HASSETSEL       0x0008
#define DLGC_DEFPUSHBUTTON   0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON     0x0040
#define DLGC_WANTCHARS       0x0080
#define DLGC_STATIC          0x0100
#define DLGC_BUTTON          0x2000

// Makes a dialog that does not block. The program's loop has to pass messages to IsDialogMessage
// for the keyboard to work, and the dialog ends with DestroyWindow, not EndDialog.
W32_API HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
W32_API HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Does not return until the dialog ends, and disables the owner meanwhile. The result is the value
// given to EndDialog, or -1 when the dialog could not be made, so avoid -1 as a result of your
// own.
W32_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
W32_API INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Only marks the dialog as finished: the procedure runs on to its return and the dialog is
// destroyed afterwards. Use it for modal dialogs only.
W32_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
// For window procedures of private dialog classes. A dialog procedure must return FALSE instead of
// calling it, because it calls the dialog procedure and would recurse.
W32_API LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// When it returns nonzero the message has been fully processed, dispatch included, and must not go
// to TranslateMessage or DispatchMessage.
W32_API BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
// The W dialogs: the template's texts are taken in full (not cut to code page 1252).
W32_API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
W32_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
W32_API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
W32_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
W32_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
// Horizontal units are a quarter and vertical ones an eighth of the font's average character size.
// With a font of 6 by 13 pixels, 40 by 16 units become 40 * 6 / 4 = 60 by 16 * 13 / 8 = 26 pixels.
W32_API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
W32_API LONG WINAPI GetDialogBaseUnits(void);
W32_API HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
W32_API HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
W32_API LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
W32_API BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
W32_API UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
W32_API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// Returns 0 for bad text as well as for a real zero; only lpTranslated tells them apart. With
// bSigned, cast the result to int.
W32_API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
W32_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
W32_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks one button and clears all the others with identifiers from first to last, so the
// identifiers of a group must be consecutive with nothing else in between.
W32_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
#define CreateDialogParam CreateDialogParamA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define DialogBoxParam DialogBoxParamA
#define DialogBoxIndirectParam DialogBoxIndirectParamA
#define DefDlgProc DefDlgProcA
#define IsDialogMessage IsDialogMessageA
#define SendDlgItemMessage SendDlgItemMessageA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define CreateDialogA(i, t, p, f) CreateDialogParamA(i, t, p, f, 0)
#define CreateDialog CreateDialogA
#define DialogBoxA(i, t, p, f) DialogBoxParamA(i, t, p, f, 0)
#define DialogBox DialogBoxA

// ---- standard controls ----------------------------------------------------------------------
#define BS_PUSHBUTTON      0x00000000L
#define BS_DEFPUSHBUTTON   0x00000001L
#define BS_CHECKBOX        0x00000002L
#define BS_AUTOCHECKBOX    0x00000003L
#define BS_RADIOBUTTON     0x00000004L
#define BS_3STATE          0x00000005L
#define BS_AUTO3STATE      0x00000006L
#define BS_GROUPBOX        0x00000007L
#define BS_USERBUTTON      0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX         0x0000000AL
#define BS_OWNERDRAW       0x0000000BL
// The lowest four bits are a number, not flags: BS_AUTOCHECKBOX is 3, which contains the bits of
// BS_DEFPUSHBUTTON and BS_CHECKBOX. Mask with this before comparing.
#define BS_TYPEMASK        0x0000000FL
#define BS_LEFTTEXT        0x00000020L
#define BS_TEXT            0x00000000L
#define BS_ICON            0x00000040L
#define BS_BITMAP          0x00000080L
#define BS_LEFT            0x00000100L
#define BS_RIGHT           0x00000200L
// Both alignment bits, BS_LEFT | BS_RIGHT, and BS_VCENTER is likewise BS_TOP | BS_BOTTOM. Test for
// the centred cases before the single bits.
#define BS_CENTER          0x00000300L
#define BS_TOP             0x00000400L
#define BS_BOTTOM          0x00000800L
#define BS_VCENTER         0x00000C00L
#define BS_PUSHLIKE        0x00001000L
#define BS_MULTILINE       0x00002000L
#define BS_NOTIFY          0x00004000L
#define BS_FLAT            0x00008000L
// Zero, like the high word of a menu command, so a button and a menu item with the same identifier
// can share a handler. lParam tells them apart when needed.
#define BN_CLICKED       0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS      6
#define BN_KILLFOCUS     7
#define BM_GETCHECK     0x00F0
#define BM_SETCHECK     0x00F1
#define BM_GETSTATE     0x00F2
#define BM_SETSTATE     0x00F3
#define BM_SETSTYLE     0x00F4
#define BM_CLICK        0x00F5
#define BM_GETIMAGE     0x00F6
#define BM_SETIMAGE     0x00F7
#define BST_UNCHECKED     0x0000
#define BST_CHECKED       0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED        0x0004
#define BST_FOCUS         0x0008

#define SS_LEFT           0x00000000L
#define SS_CENTER         0x00000001L
#define SS_RIGHT          0x00000002L
#define SS_ICON           0x00000003L
#define SS_BLACKRECT      0x00000004L
#define SS_GRAYRECT       0x00000005L
#define SS_WHITERECT      0x00000006L
#define SS_BLACKFRAME     0x00000007L
#define SS_GRAYFRAME      0x00000008L
#define SS_WHITEFRAME     0x00000009L
#define SS_SIMPLE         0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW      0x0000000DL
#define SS_BITMAP         0x0000000EL
#define SS_ETCHEDHORZ     0x00000010L
#define SS_ETCHEDVERT     0x00000011L
#define SS_ETCHEDFRAME    0x00000012L
// Five bits, because the etched types start at 0x10. With a four-bit mask SS_ETCHEDHORZ would look
// like SS_LEFT.
#define SS_TYPEMASK       0x0000001FL
#define SS_NOPREFIX       0x00000080L
#define SS_NOTIFY         0x00000100L
#define SS_REALSIZECONTROL 0x00000040L
#define SS_CENTERIMAGE    0x00000200L
#define SS_REALSIZEIMAGE  0x00000800L
#define SS_SUNKEN         0x00001000L
#define STM_SETICON  0x0170
#define STM_GETICON  0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
// Sent only by a static control with SS_NOTIFY. Without that style the control lets the mouse
// through to its parent.
#define STN_CLICKED  0
#define STN_DBLCLK   1

#define ES_LEFT        0x0000L
#define ES_CENTER      0x0001L
#define ES_RIGHT       0x0002L
#define ES_MULTILINE   0x0004L
#define ES_UPPERCASE   0x0008L
#define ES_LOWERCASE   0x0010L
#define ES_PASSWORD    0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL   0x0100L
#define ES_OEMCONVERT  0x0400L
#define ES_READONLY    0x0800L
#define ES_WANTRETURN  0x1000L
#define ES_NUMBER      0x2000L
#define EN_SETFOCUS  0x0100
#define EN_KILLFOCUS 0x0200
// Sent after the new text is shown, EN_UPDATE just before that. Setting the text from code can
// send it as well, so a handler that changes its own control needs a guard against endless
// recursion.
#define EN_CHANGE    0x0300
#define EN_UPDATE    0x0400
#define EN_MAXTEXT   0x0501
#define EM_GETSEL        0x00B0
// 0 and -1 select the whole text. A start of -1 removes the selection.
#define EM_SETSEL        0x00B1
#define EM_SCROLLCARET   0x00B7
#define EM_GETMODIFY     0x00B8
#define EM_SETMODIFY     0x00B9
#define EM_GETLINECOUNT  0x00BA
#define EM_LINEINDEX     0x00BB
#define EM_LINELENGTH    0x00C1
#define EM_REPLACESEL    0x00C2
// The first WORD of the buffer must hold its size in characters before the call. The copied line
// is not terminated, so add a zero at the returned length.
#define EM_GETLINE       0x00C4
// Limits typing and pasting only. Text set with WM_SETTEXT may be longer and is not cut.
#define EM_LIMITTEXT     0x00C5
#define EM_CANUNDO       0x00C6
#define EM_LINEFROMCHAR  0x00C9
#define EM_SETREADONLY   0x00CF
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETLIMITTEXT  EM_LIMITTEXT
#define EM_GETLIMITTEXT  0x00D5

#define LBS_NOTIFY            0x0001L
#define LBS_SORT              0x0002L
#define LBS_NOREDRAW          0x0004L
#define LBS_MULTIPLESEL       0x0008L
#define LBS_OWNERDRAWFIXED    0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// An owner-drawn list without this style stores the lParam of LB_ADDSTRING as item data and not as
// text; LB_GETTEXT then yields that value.
#define LBS_HASSTRINGS        0x0040L
#define LBS_USETABSTOPS       0x0080L
#define LBS_NOINTEGRALHEIGHT  0x0100L
#define LBS_EXTENDEDSEL       0x0800L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_DISABLENOSCROLL   0x1000L
// Mixes list styles with general window styles: 0x0001 | 0x0002 | 0x00200000 | 0x00800000 =
// 0x00A00003. It sorts, so leave it out where items must stay in the order they were added.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_OKAY      0
// The general failure value, also returned by LB_GETCURSEL when nothing is selected. Check for it
// before using a result as an index.
#define LB_ERR       (-1)
#define LB_ERRSPACE  (-2)
#define LBN_ERRSPACE  (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK    2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS  4
#define LBN_KILLFOCUS 5
#define LB_ADDSTRING      0x0180
#define LB_INSERTSTRING   0x0181
#define LB_DELETESTRING   0x0182
#define LB_RESETCONTENT   0x0184
// For multiple-selection lists, with the flag in wParam and the index in lParam, -1 meaning all
// items. LB_SETCURSEL is its counterpart for single selection.
#define LB_SETSEL         0x0185
#define LB_SETCURSEL      0x0186
#define LB_GETSEL         0x0187
#define LB_GETCURSEL      0x0188
// The message does not carry a buffer size, so ask LB_GETTEXTLEN first and add one for the
// terminator.
#define LB_GETTEXT        0x0189
#define LB_GETTEXTLEN     0x018A
#define LB_GETCOUNT       0x018B
#define LB_SELECTSTRING   0x018C
#define LB_GETTOPINDEX    0x018E
#define LB_FINDSTRING     0x018F
#define LB_GETSELCOUNT    0x0190
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETTOPINDEX    0x0197
#define LB_GETITEMRECT    0x0198
#define LB_GETITEMDATA    0x0199
#define LB_SETITEMDATA    0x019A
#define LB_SETITEMHEIGHT  0x01A0
#define LB_GETITEMHEIGHT  0x01A1
#define LB_FINDSTRINGEXACT 0x01A2

#define CBS_SIMPLE            0x0001L
#define CBS_DROPDOWN          0x0002L
// The type is a number in the two lowest bits, and 3 contains both CBS_SIMPLE and CBS_DROPDOWN.
// Compare (style & 3) with each value instead of testing bits.
#define CBS_DROPDOWNLIST      0x0003L
#define CBS_OWNERDRAWFIXED    0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL       0x0040L
#define CBS_SORT              0x0100L
#define CBS_HASSTRINGS        0x0200L
#define CBS_NOINTEGRALHEIGHT  0x0400L
#define CB_OKAY     0
#define CB_ERR      (-1)
#define CB_ERRSPACE (-2)
// Not sent when the selection is changed with CB_SETCURSEL, so code that does this updates
// dependent controls itself. At this moment the text of the edit field may still be the old one;
// read the item with CB_GETLBTEXT.
#define CBN_SELCHANGE    1
#define CBN_DBLCLK       2
#define CBN_SETFOCUS     3
#define CBN_KILLFOCUS    4
#define CBN_EDITCHANGE   5
#define CBN_EDITUPDATE   6
#define CBN_DROPDOWN     7
#define CBN_CLOSEUP      8
#define CBN_SELENDOK     9
#define CBN_SELENDCANCEL 10
#define CB_GETEDITSEL       0x0140
#define CB_LIMITTEXT        0x0141
#define CB_SETEDITSEL       0x0142
#define CB_ADDSTRING        0x0143
#define CB_DELETESTRING     0x0144
#define CB_GETCOUNT         0x0146
#define CB_GETCURSEL        0x0147
#define CB_GETLBTEXT        0x0148
#define CB_GETLBTEXTLEN     0x0149
#define CB_INSERTSTRING     0x014A
#define CB_RESETCONTENT     0x014B
#define CB_FINDSTRING       0x014C
#define CB_SELECTSTRING     0x014D
#define CB_SETCURSEL        0x014E
#define CB_SHOWDROPDOWN     0x014F
#define CB_GETITEMDATA      0x0150
#define CB_SETITEMDATA      0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_GETDROPPEDSTATE  0x0157
// wParam is the item, or -1 for the selection field, whose height is set separately from that of
// the list.
#define CB_SETITEMHEIGHT    0x0153
#define CB_GETITEMHEIGHT    0x0154
#define CB_FINDSTRINGEXACT  0x0158
#define CB_GETDROPPEDWIDTH  0x015F
#define CB_SETDROPPEDWIDTH  0x0160

#define SBS_HORZ                    0x0000L
#define SBS_VERT                    0x0001L
#define SBS_TOPALIGN                0x0002L
// Shares its value with SBS_TOPALIGN, as SBS_RIGHTALIGN does with SBS_BOTTOMALIGN. SBS_VERT
// decides which meaning applies.
#define SBS_LEFTALIGN               0x0002L
#define SBS_BOTTOMALIGN             0x0004L
#define SBS_RIGHTALIGN              0x0004L
#define SBS_SIZEBOXTOPLEFTALIGN     0x0002L
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004L
#define SBS_SIZEBOX                 0x0008L
#define SBS_SIZEGRIP                0x0010L
#define SBM_SETPOS         0x00E0
#define SBM_GETPOS         0x00E1
#define SBM_SETRANGE       0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE       0x00E3
#define SBM_ENABLE_ARROWS  0x00E4
#define SBM_SETSCROLLINFO  0x00E9
#define SBM_GETSCROLLINFO  0x00EA

// ---- rectangles ---------------------------------------------------------------------------
W32_API BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
W32_API BOOL WINAPI SetRectEmpty(LPRECT lprc);
W32_API BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
// Moves every side outwards, so width and height grow by twice the amount: (10,10,20,20) by 2, 2
// becomes (8,8,22,22). Negative amounts shrink it and can turn a small rectangle inside out.
W32_API BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
W32_API BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
// A rectangle counts as empty when right <= left or bottom <= top, so zero width is enough and the
// coordinates need not be zero.
W32_API BOOL WINAPI IsRectEmpty(const RECT* lprc);
// Left and top belong to the rectangle, right and bottom do not: in (0,0,10,10) the point 0,0 is
// inside and 10,10 is not. A rectangle with swapped sides contains no point.
W32_API BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
// Returns FALSE and sets the result to all zeros when the two do not overlap. (0,0,10,10) and
// (5,5,20,20) give (5,5,10,10); rectangles that only touch at an edge do not overlap.
W32_API BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The smallest rectangle around both, which may cover area that is in neither. An empty source is
// ignored, so a running union can start from SetRectEmpty.
W32_API BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
W32_API BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
