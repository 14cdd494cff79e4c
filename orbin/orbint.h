// Internal state of the orbin library shared by its source files.
#pragma once
#include <orbin.h>

#include <atomic>
#include <string>

// The main window and the main thread, from HelpInit (0 before it).
extern std::atomic<HWND> orbMainWindow;
extern std::atomic<DWORD> orbMainThread;
bool orbOnMainThread(void);
// The module whose resources (dialog 101, bitmaps 203 and 204) and window classes are ours.
HMODULE orbModule(void);

// ---- the pane documents (print.cpp) ----------------------------------------------------------
// Made once per process, without windows (IDEMsgInitPanes) or as windows (IDEMsgInit); only the
// main thread touches them.
extern EdiDoc* orbPanes[MSG_PANE_MAX];
extern int orbPaneCount;
EdiDoc* orbPane(int index);  // null outside 0..count-1
// How long one turn of MsgPrintPosted goes on taking the texts that wait behind its own, in ms
// (20; a test that counts what one turn prints makes it long, so a busy machine cuts none short).
extern DWORD orbPrintTurnMs;

// ---- the pane frame (panes.cpp) --------------------------------------------------------------
struct PaneFrame;

// One folder tab of the strip; the caption is kept in the same allocation.
struct PaneTab {
  PaneTab* next;
  RECT rect;  // in the strip's client area
  PaneFrame* owner;
  char caption[1];
};

// One activity of the progress indicator.  A slot is free when it holds no text and no time.
struct PaneActivity {
  LPSTR text;        // BasAllocAsciiString copy
  LONGLONG started;  // seconds since 1970
  bool busy;         // taken (the copy of the text may have failed, and the clock may say 0)
};

#define ORB_ACTIVITIES 8

// The record kept in the user data of the frame, the tab strip and the progress bar.
struct PaneFrame {
  DWORD flags;  // bit 0: a border along the tab strip's client area
  HFONT fontNormal, fontBold;
  HPEN pen;
  int stripWidth;  // right edge of the last tab
  int selected;
  HWND hwndTabs, hwndFrame, hwndScroll, hwndStatus, hwndProgress;
  // The progress indicator; the slots, running and barState under orbProgressLock().
  PaneActivity slots[ORB_ACTIVITIES];
  int running;
  int offset;          // horizontal offset of the picture, 0..31
  HDC pictures[2];     // memory DCs holding bitmaps 203 (odd count) and 204 (even count)
  HBITMAP bitmaps[2];
  int barState;        // 1 animating, 2 idle
  HANDLE thread;       // the animation thread
  HANDLE animate;      // manual-reset event, set while activities run: the thread waits on it
  std::atomic<long> frames;  // pictures the animation thread painted
  std::string statusText;    // the status text the newest start or stop asked for (under the lock)
  int hot;             // tab under the mouse, -1 for none
  PaneTab* tabs;
};

// The frame made by IDEMsgInit, null before (and in programs without windows).
extern PaneFrame* orbFrame;
extern COLORREF orbHotColour;
#define ORB_TAB_TIMER 116

// ---- progress indicator (progress.cpp) -------------------------------------------------------
CRITICAL_SECTION* orbProgressLock(void);
// Loads the pictures and starts the animation thread (idle); false when that cannot be done.
bool orbProgressInit(PaneFrame* f);
// The bar as the state says; the caller holds no lock.
void orbPaintProgress(PaneFrame* f, HDC dc);
LRESULT CALLBACK orbProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- layout (layout.cpp) ---------------------------------------------------------------------
CRITICAL_SECTION* orbLayoutLock(void);

// ---- seams for tests --------------------------------------------------------------------------
// The clock of the progress indicator: seconds since 1970.
extern LONGLONG (*orbNow)(void);
// The post that ManAuxPostMessage retries (PostMessageA).
extern BOOL (WINAPI* orbPost)(HWND, UINT, WPARAM, LPARAM);
// The copies of texts that other threads print (BasAllocAsciiString, BasFree).
extern LPSTR (WINAPI* orbCopyText)(LPCSTR);
extern void (WINAPI* orbFreeText)(LPVOID);
