// The message panes' documents and printing to them from any thread.
//
// Only the main thread touches pane documents.  Another thread's text is copied
// (BasAllocAsciiString) and handed to the main thread: posted to the main window as
// WM_IDE_PRINTPANE when HelpInit was given one (the window prints and frees it), else put in a
// queue, which the program's loop empties with MsgPrintQueued.  Either way a thread's texts
// arrive complete and in the order it printed them: the post is retried until it succeeds, and
// the queue never refuses a text.
#include "orbint.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

EdiDoc* orbPanes[MSG_PANE_MAX];
int orbPaneCount;

LPSTR(WINAPI* orbCopyText)(LPCSTR) = BasAllocAsciiString;
void(WINAPI* orbFreeText)(LPVOID) = BasFree;

EdiDoc* orbPane(int index) { return index >= 0 && index < orbPaneCount ? orbPanes[index] : nullptr; }

namespace {

struct Posted {
  int pane;
  LPSTR text;  // from BasAllocAsciiString, freed with BasFree once printed
};

// The queue of texts from other threads.  Made on first use (a thread may print before the
// panes exist), and never destroyed: build threads may still print while the process ends.
struct PrintQueue {
  CRITICAL_SECTION lock;
  std::deque<Posted> texts;
  PrintQueue() { InitializeCriticalSection(&lock); }
};

PrintQueue& queue() {
  static PrintQueue* q = new PrintQueue;
  return *q;
}

// The main thread's printing: a CR prints as a blank; each line feed ends a piece, which goes
// onto the pane's last line, and starts a new line; the rest stays on the last line.
void printOnMainThread(int index, LPCSTR text) {
  EdiDoc* doc = orbPane(index);
  if (!doc || !text) return;
  std::string piece;
  for (const char* p = text; *p; p++) {
    if (*p == '\n') {
      EdiMsgLine(doc, piece.c_str());
      EdiMsgNewLine(doc);
      piece.clear();
    } else {
      piece += *p == '\r' ? ' ' : *p;
    }
  }
  if (!piece.empty()) EdiMsgLine(doc, piece.c_str());
}

void vprint(int index, LPCSTR format, va_list args) {
  char text[2048];
  wvsprintfA(text, format ? format : "", args);
  MsgPrintString(index, text);
}

}  // namespace

DWORD orbPrintTurnMs = 20;

extern "C" {

int WINAPI IDEMsgInitPanes(EdiDblClkCallback onDblClk, int withDebug) {
  if (orbPaneCount) return 1;
  int count = withDebug ? 5 : 4;
  for (int i = 0; i < count; i++) {
    orbPanes[i] = EdiOpenWindow("MSGS", orbMainWindow.load(), NULL);
    if (!orbPanes[i]) {
      while (i > 0) EdiFileClose(orbPanes[--i]);
      for (EdiDoc*& d : orbPanes) d = nullptr;
      return 0;
    }
    EdiRegisterDbclkCallback(orbPanes[i], onDblClk);
  }
  orbPaneCount = count;
  return 1;
}

EdiDoc* WINAPI IDEMsgGetEditor(int index) { return orbPane(index); }

void WINAPI IDEMsgClearWindow(int index) {
  if (EdiDoc* doc = orbPane(index)) EdiDeleteAll(doc);
}

void WINAPI IDEMsgSetHandle(int index, HANDLE handle) {
  if (EdiDoc* doc = orbPane(index)) doc->typeHandle = handle;
}

namespace {

// Texts posted to the main window and not printed yet.  A sender waits a little for the main
// window to catch up when this many are on their way, so a thread that prints fast keeps only a
// short backlog in front of the window's other messages; it never waits long, so a main thread
// that is itself waiting for the sender cannot be held up by this.
HANDLE roomEvent() {
  static HANDLE room = CreateEventA(NULL, TRUE, TRUE, NULL);
  return room;
}
// Counted only once the main window prints through MsgPrintPosted, which counts them back.
constexpr LONG kInFlightLimit = 256;
constexpr DWORD kRoomWait = 50;  // ms
LONG volatile gInFlight;
LONG volatile gCounting;
void countBack() {
  LONG n = gInFlight;
  while (n > 0 && InterlockedCompareExchange(&gInFlight, n - 1, n) != n) n = gInFlight;
  if (n - 1 < kInFlightLimit) SetEvent(roomEvent());
}

}  // namespace

int WINAPI MsgPrintString(int index, LPCSTR text) {
  if (!text) return 0;
  if (orbOnMainThread()) {
    printOnMainThread(index, text);
    return 1;
  }
  if (index < 0 || index >= MSG_PANE_MAX) return 1;  // ignored, as on the main thread
  LPSTR copy = orbCopyText(text);
  if (!copy) return 0;
  if (HWND main = orbMainWindow.load()) {
    // The main window prints the copy and frees it; a copy whose window is gone is ours to free.
    bool counted = gCounting != 0;
    if (counted) {
      if (gInFlight >= kInFlightLimit) WaitForSingleObject(roomEvent(), kRoomWait);
      if (InterlockedIncrement(&gInFlight) >= kInFlightLimit) ResetEvent(roomEvent());
    }
    BOOL posted = ManAuxPostMessage(main, WM_IDE_PRINTPANE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(copy));
    if (!posted) {
      orbFreeText(copy);
      if (counted) countBack();
    }
    return posted;
  }
  PrintQueue& q = queue();
  EnterCriticalSection(&q.lock);
  q.texts.push_back(Posted{index, copy});
  LeaveCriticalSection(&q.lock);
  return 1;
}

int WINAPI MsgPrintQueued(void) {
  if (!orbOnMainThread()) return 0;
  PrintQueue& q = queue();
  std::deque<Posted> texts;
  EnterCriticalSection(&q.lock);
  texts.swap(q.texts);
  LeaveCriticalSection(&q.lock);
  // Printed as given: a posted text is not formatted again, so none is cut at 1024 characters.
  for (const Posted& t : texts) {
    printOnMainThread(t.pane, t.text);
    orbFreeText(t.text);
  }
  return static_cast<int>(texts.size());
}

void WINAPIV MsgPrintf(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  vprint(MSG_PANE_BUILD, format, args);
  va_end(args);
}

void WINAPIV MsgPrintfPane(int index, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  vprint(index, format, args);
  va_end(args);
}

void WINAPI MsgLine(LPCSTR text) {
  if (EdiDoc* doc = orbPane(MSG_PANE_BUILD)) EdiMsgLine(doc, text);
}

void WINAPI MsgNum(int value) {
  char text[16];
  wsprintfA(text, "%d", value);
  MsgLine(text);
}

void WINAPI MsgHexNum(DWORD value) {
  char text[16];
  wsprintfA(text, "%x ", value);
  MsgLine(text);
}

void WINAPI MsgBignum(BasBignum value) {
  LPSTR text = BasBignumToAsciiString(value);
  MsgLine(text ? text : "ERROR");
  BasFree(text);
}

void WINAPI MsgRNum(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  MsgLine(text);
}

void WINAPI MsgNewLine(void) { MsgPrintf("\n"); }

int WINAPI MsgPrintPosted(WPARAM pane, LPARAM text) {
  if (!orbOnMainThread()) return 0;
  HWND main = orbMainWindow.load();
  gCounting = 1;
  // The panes' text windows do not paint while the texts go in; each is painted once afterwards.
  bool held[MSG_PANE_MAX] = {};
  DWORD start = GetTickCount();
  int printed = 0;
  for (;;) {
    if (text) {
      int index = static_cast<int>(pane);
      EdiDoc* doc = orbPane(index);
      if (doc && doc->hwndText && !held[index]) {
        SendMessageA(doc->hwndText, WM_SETREDRAW, FALSE, 0);
        held[index] = true;
      }
      printOnMainThread(index, reinterpret_cast<LPCSTR>(text));
      orbFreeText(reinterpret_cast<LPVOID>(text));
      countBack();
      printed++;
    }
    // The texts that wait behind this one, for a turn of at most orbPrintTurnMs.
    MSG m;
    if (!main || GetTickCount() - start >= orbPrintTurnMs ||
        !PeekMessageA(&m, main, WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_REMOVE))
      break;
    pane = m.wParam;
    text = m.lParam;
  }
  for (int i = 0; i < MSG_PANE_MAX; i++) {
    EdiDoc* doc = orbPane(i);
    if (!held[i] || !doc) continue;
    SendMessageA(doc->hwndText, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(doc->hwndText, NULL, FALSE);
  }
  return printed;
}

}  // extern "C"
