// The pane frame: its tab strip, shared scroll bar, status text and progress bar, and the pane
// documents as editor windows beside it.
//
// The documents are children of the parent window (the IDE's main window), laid over the frame's
// client area above the strip row; the frame lies below them in the Z order and clips them out.
// The tab strip, the scroll bar, the status text and the progress bar are the frame's children.
#include "orbint.h"

#include <windowsx.h>

#include <cstring>
#include <initializer_list>
#include <new>

// Builds one frame with a strip of folder tabs, a scroll bar, a status text and a progress bar,
// and opens the pane documents that go with the tabs. A single PaneFrame record, reached through
// the windows' user data or orbFrame, holds the shared state. A click goes from tabProc through
// selectTab to the frame as WM_APP, where raisePane brings the document to the top;
// IDEMsgShowWindow takes the same path. Tab index and pane index must agree throughout. IDEMsgInit
// has to run first, and it builds the frame only once.
PaneFrame* orbFrame;
COLORREF orbHotColour;

namespace {

const char kTabClass[] = "QrFolderTab";
const char kFrameClass[] = "QrFolderTabFrame";
const char kProgressClass[] = "QrFolderProgressBar";

// Null until IDEMsgInit stores the record, so messages that arrive while the windows are being
// created go to the default procedure.
PaneFrame* frameOf(HWND hwnd) { return reinterpret_cast<PaneFrame*>(GetWindowLongA(hwnd, GWL_USERDATA)); }

PaneTab* tabAt(PaneFrame* f, int index) {
  PaneTab* t = f->tabs;
  for (int i = 0; t && i < index; i++) t = t->next;
  // A negative index skips the loop and would leave the first tab in t; answering null lets
  // callers pass -1 for no tab.
  return index >= 0 ? t : nullptr;
}

int hitTab(PaneFrame* f, POINT p) {
  int i = 0;
  // PtInRect leaves out the right and bottom edges, so a point on the border of two neighbours
  // belongs to the right one.
  for (PaneTab* t = f->tabs; t; t = t->next, i++)
    if (PtInRect(&t->rect, p)) return i;
  return -1;
}

void repaintTab(PaneFrame* f, int index) {
  // Nothing is drawn here: the tab is only marked, and the later WM_PAINT uses whatever selected
  // and hot hold by then.
  if (PaneTab* t = tabAt(f, index)) InvalidateRect(f->hwndTabs, &t->rect, FALSE);
}

// Every tab as wide as its caption in the normal font and 8 pixels, laid left to right.
void measureTabs(PaneFrame* f) {
  // A fresh DC has the system font, so the strip's own font must be selected before measuring. A
  // caption 40 pixels wide makes a tab of 48, and the next one starts at x = 48.
  HDC dc = GetDC(f->hwndTabs);
  HGDIOBJ old = SelectObject(dc, f->fontNormal);
  int x = 0, height = GetSystemMetrics(SM_CYHSCROLL);
  for (PaneTab* t = f->tabs; t; t = t->next) {
    RECT text = {0, 0, 0, 0};
    DrawTextA(dc, t->caption, -1, &text, DT_CALCRECT | DT_SINGLELINE);
    int width = text.right - text.left + 8;
    SetRect(&t->rect, x, 0, x + width, height);
    x += width;
  }
  SelectObject(dc, old);
  ReleaseDC(f->hwndTabs, dc);
  // IDEMsgSizeWindows takes this as the width wanted for the strip.
  f->stripWidth = x;
}

// Tabs are pushed on the front: the last added is the first tab.
bool addTab(PaneFrame* f, LPCSTR caption) {
  size_t n = std::strlen(caption);
  // PaneTab already counts one caption character, which leaves room for the terminator: n more
  // bytes hold the n + 1 copied below.
  PaneTab* t = static_cast<PaneTab*>(BasClearAlloc(static_cast<DWORD>(sizeof(PaneTab) + n), TRUE));
  if (!t) return false;
  std::memcpy(t->caption, caption, n + 1);
  t->owner = f;
  t->next = f->tabs;
  f->tabs = t;
  // A new first tab shifts the others to the right, so the whole strip is measured again.
  measureTabs(f);
  return true;
}

void paintTab(PaneFrame* f, HDC dc, PaneTab* t, int index) {
  bool selected = index == f->selected, hot = index == f->hot;
  bool solid = (gIDEFlags & IdeFlagSolidHotTrack) != 0;
  COLORREF back = hot && solid ? orbHotColour : GetSysColor(selected ? COLOR_WINDOW : COLOR_BTNFACE);
  // A tab filled with the hot-track colour has its caption in the highlight text colour.
  COLORREF fore = hot && solid ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                  : hot        ? GetSysColor(COLOR_HOTLIGHT)
                               : GetSysColor(selected ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
  RECT r = t->rect;
  ManAuxFillGradientRect(dc, &r, back);
  DrawEdge(dc, &r, selected ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  if (!solid && !selected) {
    // A hot tab gets a pen of its own, deleted below once the old one is selected back; f->pen
    // belongs to the record and must survive.
    HPEN pen = hot ? CreatePen(PS_SOLID, 1, orbHotColour) : f->pen;
    HGDIOBJ old = SelectObject(dc, pen);
    // Each pass draws one pixel lower: three lines for the hot tab, two for the others.
    for (int i = 0; i < (hot ? 3 : 2); i++) {
      RECT line = r;
      line.top += i;
      ManAuxDrawHottrack(dc, &line);
    }
    SelectObject(dc, old);
    if (hot) DeleteObject(pen);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fore);
  HGDIOBJ oldFont = SelectObject(dc, selected ? f->fontBold : f->fontNormal);
  RECT text = {r.left + 4, r.top + 1, r.right - 4, r.bottom - 3};
  DrawTextA(dc, t->caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
}

void paintStrip(PaneFrame* f, HDC dc) {
  RECT client;
  GetClientRect(f->hwndTabs, &client);
  ManAuxFillRect(dc, &client, GetSysColor(COLOR_BTNFACE));
  int i = 0;
  for (PaneTab* t = f->tabs; t; t = t->next, i++) {
    // Right edges grow along the list, so after the first tab that does not fit no later one can.
    // The layout may make the strip narrower than its tabs.
    if (t->rect.right > client.right) break;
    if (i != f->selected) paintTab(f, dc, t, i);
  }
  // Drawn after the loop, so the selected tab appears even when the loop broke off before reaching
  // it.
  PaneTab* sel = tabAt(f, f->selected);
  if (sel) paintTab(f, dc, sel, f->selected);
  HGDIOBJ old = SelectObject(dc, f->pen);
  if (f->flags & 1) {
    MoveToEx(dc, client.right - 1, 0, nullptr);
    LineTo(dc, client.right - 1, client.bottom - 1);
    LineTo(dc, 0, client.bottom - 1);
    // LineTo stops short of its end point; going to -1 is what draws the pixel at 0.
    LineTo(dc, 0, -1);
  } else if (sel) {
    // The line along the top edge leaves a gap over the selected tab, which so looks joined to the
    // pane above.
    MoveToEx(dc, sel->rect.right, 0, nullptr);
    LineTo(dc, client.right, 0);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, sel->rect.left, 0);
  }
  SelectObject(dc, old);
}

void setHot(PaneFrame* f, int index) {
  if (index == f->hot) return;
  int old = f->hot;
  f->hot = index;
  repaintTab(f, old);
  repaintTab(f, index);
  // The timer runs just while some tab is hot. Going from tab 1 to tab 2 takes neither branch and
  // leaves it running.
  if (old == -1) SetTimer(f->hwndTabs, ORB_TAB_TIMER, 200, nullptr);
  else if (index == -1) KillTimer(f->hwndTabs, ORB_TAB_TIMER);
}

void selectTab(PaneFrame* f, int index) {
  // Must come before selected changes, or the tab losing the selection would not be repainted. The
  // index is not checked here; callers pass one that exists.
  repaintTab(f, f->selected);
  repaintTab(f, index);
  f->selected = index;
  // Sent, not posted: the pane is already on top when this returns.
  SendMessageA(f->hwndFrame, WM_APP, static_cast<WPARAM>(index), 0);
}

void raisePane(int index) {
  EdiDoc* doc = orbPane(index);
  if (!doc || !doc->hwndFrame) return;
  SetWindowPos(doc->hwndFrame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EdiHscroll(doc->hwndFrame, -1, 0);  // the shared scroll bar shows this pane's position
}

LRESULT CALLBACK tabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PaneFrame* f = frameOf(hwnd);
  if (!f) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paintStrip(f, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Claims the background as erased, since paintStrip fills the whole client area itself;
    // erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEMOVE: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      setHot(f, hitTab(f, p));
      return 0;
    }
    case WM_TIMER:
      if (wParam == ORB_TAB_TIMER) {
        POINT p;
        GetCursorPos(&p);
        // Once the mouse has left the strip no WM_MOUSEMOVE arrives here, so the timer looks where
        // the cursor is and clears the hot tab.
        if (WindowFromPoint(p) != hwnd) setHot(f, -1);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int index = hitTab(f, p);
      if (index >= 0 && index != f->selected) selectTab(f, index);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PaneFrame* f = frameOf(hwnd);
  if (!f) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_APP:
      raisePane(static_cast<int>(wParam));
      return 0;
    case WM_HSCROLL:
      // The panes share this one scroll bar, so its messages are passed on to the selected
      // document.
      if (reinterpret_cast<HWND>(lParam) == f->hwndScroll) {
        if (EdiDoc* doc = orbPane(f->selected)) EdiHscroll(doc->hwndFrame, LOWORD(wParam), HIWORD(wParam));
        return 0;
      }
      break;
    case WM_SIZE:
      // The user dragged the frame's border (the layout's own moves come back here too, and
      // the layout then returns at once).
      if (wParam != SIZE_MINIMIZED) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        // For a child window this rectangle is in the parent's client coordinates, the same that
        // gRectMsg is kept in.
        if (GetWindowPlacement(hwnd, &wp)) gRectMsg = wp.rcNormalPosition;
        // The info pane ends where the message panes begin, so it is worked out from the new
        // gRectMsg before ManUserResizeAll places both.
        ManUserCalcInfoPos();
        ManUserResizeAll(1);
      }
      return 0;
    case WM_ENTERSIZEMOVE:
      // Holds back drawing in the frame while its border is dragged. The system allows one locked
      // window at a time, so WM_EXITSIZEMOVE has to release it.
      LockWindowUpdate(hwnd);
      return 0;
    case WM_EXITSIZEMOVE:
      LockWindowUpdate(nullptr);
      raisePane(f->selected);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateWindow(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool registerClasses(void) {
  // Runs once and keeps its answer: after a failure later calls return false without trying again.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.hInstance = orbModule();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpfnWndProc = tabProc;
    wc.lpszClassName = kTabClass;
    if (!RegisterClassA(&wc)) return false;
    wc.lpfnWndProc = orbProgressProc;
    wc.lpszClassName = kProgressClass;
    if (!RegisterClassA(&wc)) return false;
    wc.lpfnWndProc = frameProc;
    wc.lpszClassName = kFrameClass;
    // Set last, so that only the frame class has a background brush; the two classes registered
    // before it have none.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    return RegisterClassA(&wc) != 0;
  }();
  return registered;
}

HWND child(LPCSTR className, DWORD style, HWND parent) {
  return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent, nullptr, orbModule(),
                         nullptr);
}

// For a record whose animation thread was never started, and after its windows are destroyed, as
// the status text uses fontBold. A font or pen that could not be made is null and is skipped.
void freeFrame(PaneFrame* f) {
  for (PaneTab* t = f->tabs; t;) {
    PaneTab* next = t->next;
    BasFree(t);
    t = next;
  }
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(f->fontNormal), static_cast<HGDIOBJ>(f->fontBold), static_cast<HGDIOBJ>(f->pen)})
    if (o) DeleteObject(o);
  delete f;
}

HFONT paneFont(int weight) {
  // A positive height asks for the character cell: with a scroll bar 17 pixels high the font is
  // 14.
  return CreateFontA(GetSystemMetrics(SM_CYHSCROLL) - 3, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
}

}  // namespace

extern "C" {

HWND WINAPI IDEMsgInit(HWND parent, EdiDblClkCallback onDblClk, int withDebug) {
  // Called for their effect, not their results: the first call to orbLayoutLock makes its critical
  // section, here before the animation thread can exist.
  orbProgressLock();
  orbLayoutLock();
  // A second call gets the existing frame, and its arguments are ignored.
  if (orbFrame) return orbFrame->hwndFrame;  // once per process
  if (orbPaneCount || !registerClasses()) return nullptr;  // the panes exist without windows
  HWND frame = CreateWindowExA(0, kFrameClass, "", WS_CHILD | WS_VISIBLE | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                               0, 0, 0, 0, parent, nullptr, orbModule(), nullptr);
  if (!frame) return nullptr;
  HWND tabs = child(kTabClass, 0, frame);
  HWND scroll = child("SCROLLBAR", SBS_HORZ, frame);
  HWND status = child("STATIC", SS_SUNKEN | SS_LEFTNOWORDWRAP, frame);
  HWND progress = child(kProgressClass, 0, frame);
  // The parentheses after PaneFrame zero the record first; freeFrame and the test of f->thread
  // below rely on null for whatever was not made.
  PaneFrame* f = tabs && scroll && status && progress ? new (std::nothrow) PaneFrame() : nullptr;
  if (!f) {
    DestroyWindow(frame);
    return nullptr;
  }
  f->hwndFrame = frame;
  f->hwndTabs = tabs;
  f->hwndScroll = scroll;
  f->hwndStatus = status;
  f->hwndProgress = progress;
  f->fontNormal = paneFont(FW_NORMAL);
  f->fontBold = paneFont(FW_BOLD);
  f->pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  f->hot = -1;
  f->barState = 2;
  SendMessageA(status, WM_SETFONT, reinterpret_cast<WPARAM>(f->fontBold), FALSE);
  // From here on the window procedures use the record, so its handles, fonts and hot index are
  // filled in before.
  for (HWND h : {frame, tabs, progress}) SetWindowLongA(h, GWL_USERDATA, reinterpret_cast<LONG>(f));
  int count = withDebug ? 5 : 4;
  static const char* const kCaptions[MSG_PANE_MAX] = {" Build ", "  Find Results 1 ", "  Find Results 2 ",
                                                      "  Find Results 3 ", " Debug "};
  bool made = f->fontNormal && f->fontBold && f->pen && orbProgressInit(f);
  // addTab pushes on the front, so going from the last caption to the first leaves " Build " at
  // index 0, in step with orbPanes.
  for (int i = count - 1; made && i >= 0; i--) made = addTab(f, kCaptions[i]);
  // Detaching the record first sends the messages of the destruction to the default procedure,
  // away from a half-built record. Destroying the frame takes its children along.
  if (!made) {
    // The animation thread, when it was started, waits for ever on its event: the record stays.
    for (HWND h : {frame, tabs, progress}) SetWindowLongA(h, GWL_USERDATA, 0);
    DestroyWindow(frame);
    if (!f->thread) freeFrame(f);
    return nullptr;
  }
  orbFrame = f;
  for (int i = 0; i < count; i++) {
    // A document that fails to open leaves a null entry but still counts, so the later panes keep
    // their tab's index; users of orbPanes must test for null.
    orbPanes[i] = EdiOpenWindow("MSGS", parent, scroll);
    if (orbPanes[i]) EdiRegisterDbclkCallback(orbPanes[i], onDblClk);
  }
  // Set last: until now IDEMsgShowWindow refuses every pane.
  orbPaneCount = count;
  return frame;
}

EdiDoc* WINAPI IDEMsgGetSelectedEditor(void) { return orbFrame ? orbPane(orbFrame->selected) : nullptr; }

int WINAPI IDEMsgShowWindow(int pane) {
  if (pane < 0 || pane >= orbPaneCount) return -1;
  // Without windows there is nothing to raise, and a valid pane number is simply given back.
  if (!orbFrame) return pane;
  selectTab(orbFrame, pane);
  return orbFrame->selected;
}

void WINAPI IDEMsgRefreshWindows(void) {
  for (int i = 0; i < orbPaneCount; i++)
    if (orbPanes[i]) EdiRefreshWindow(orbPanes[i]);
}

COLORREF WINAPI IDEMsgSetColorHottrack(COLORREF colour) {
  // Nothing is invalidated here; the colour shows when a tab is next painted.
  orbHotColour = colour;
  return colour;
}

}  // extern "C"
