// The layout of the main window: the rebar at the top, the info pane on the left, the editor
// area with its files tab strip, the message panes at the bottom.  Windows the IDE has not made
// (their handles null) are left out; without a rebar its height is 0, and the two rectangles
// that are computed after a size change need it (they stay as they are without one).
#include "orbint.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

namespace {

// The guard against a layout started from inside another (the panes' frame is sized by it).
std::atomic<int> gResizing{0};

int rebarHeight(void) {
  RECT r;
  return ghwndRebar && GetWindowRect(ghwndRebar, &r) ? r.bottom - r.top : 0;
}

bool mainClient(RECT* client) {
  HWND main = orbMainWindow.load();
  return main && GetClientRect(main, client);
}

bool infoHidden(void) { return (gIDEFlags & IdeFlagInfoHidden) != 0; }
bool panesHidden(void) { return (gIDEFlags & IdeFlagPanesHidden) != 0; }

bool isEmpty(const RECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

void place(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (h) SetWindowPos(h, after, x, y, std::max(cx, 0), std::max(cy, 0), flags | SWP_NOACTIVATE);
}

// An editor's frame onto the area; a visible text window with a vertical scroll bar loses the
// bar's style during the move.
void moveEditor(EdiDoc* doc, const RECT& r) {
  HWND text = doc->hwndText;
  LONG style = text ? GetWindowLongA(text, GWL_STYLE) : 0;
  bool strip = text && IsWindowVisible(text) && (style & WS_VSCROLL);
  if (strip) SetWindowLongA(text, GWL_STYLE, style & ~WS_VSCROLL);
  place(doc->hwndFrame, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_DEFERERASE);
  if (strip) SetWindowLongA(text, GWL_STYLE, style);
}

}  // namespace

CRITICAL_SECTION* orbLayoutLock(void) {
  static CRITICAL_SECTION* lock = [] {
    CRITICAL_SECTION* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return lock;
}

extern "C" {

void WINAPI ManUserInitMsgPos(void) {
  RECT client;
  if (!isEmpty(gRectMsg) || !mainClient(&client)) return;
  int fx = GetSystemMetrics(SM_CXFRAME);
  SetRect(&gRectMsg, -fx, client.bottom - 60, client.right + fx, client.bottom);
}

void WINAPI ManUserInitInfoPos(void) {
  RECT client;
  if (!isEmpty(gRectInfo) || !mainClient(&client)) return;
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  SetRect(&gRectInfo, -fx, rebarHeight() - fy, 150, gRectMsg.top + client.bottom + fy - gRectMsg.bottom);
}

int WINAPI ManUserCalcMsgPos(void) {
  RECT client;
  if (!mainClient(&client) || !ghwndRebar) return 0;
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  int height = gRectMsg.bottom - gRectMsg.top;
  gRectMsg.left = -fx;
  gRectMsg.right = client.right + fx;
  gRectMsg.bottom = client.bottom + fy;
  gRectMsg.top = std::max(gRectMsg.bottom - height, static_cast<LONG>(rebarHeight()));
  return 1;
}

int WINAPI ManUserCalcInfoPos(void) {
  RECT client;
  if (!mainClient(&client) || !ghwndRebar) return 0;
  gRectInfo.left = 0;
  gRectInfo.top = rebarHeight();
  gRectInfo.bottom = panesHidden() ? client.bottom : gRectMsg.top;
  return 1;
}

void WINAPI ManUserCalcEdiPos(RECT* rect) {
  if (!rect) return;
  RECT client;
  if (!mainClient(&client)) {
    SetRectEmpty(rect);
    return;
  }
  rect->left = infoHidden() ? gRectInfo.left : gRectInfo.right;
  rect->top = rebarHeight();
  rect->right = client.right;
  rect->bottom = panesHidden() ? client.bottom : gRectMsg.top;
}

RECT* WINAPI ManUserAdjustEdiPos(RECT* rect) {
  if (rect) rect->bottom -= 28;  // room for the files tab strip
  return rect;
}

void WINAPI ManUserResizeAll(int withPanes) {
  if (gResizing.load() != 0) return;
  EnterCriticalSection(orbLayoutLock());
  gResizing++;
  RECT edi;
  ManUserCalcEdiPos(&edi);
  place(ghwndFilesTab, HWND_BOTTOM, edi.left, edi.top, edi.right - edi.left, edi.bottom - edi.top, SWP_SHOWWINDOW);
  if (ghwndInfo) {
    if (infoHidden())
      ShowWindow(ghwndInfo, SW_HIDE);
    else
      place(ghwndInfo, nullptr, gRectInfo.left, gRectInfo.top, gRectInfo.right - gRectInfo.left,
            gRectInfo.bottom - gRectInfo.top, SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  ManUserAdjustEdiPos(&edi);
  if (ghwndFilesTab) {
    int count = static_cast<int>(SendMessageA(ghwndFilesTab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
      TCITEMA item{};
      item.mask = TCIF_PARAM;
      if (!SendMessageA(ghwndFilesTab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
      if (EdiDoc* doc = reinterpret_cast<EdiDoc*>(item.lParam)) moveEditor(doc, edi);
    }
  }
  if (ghwndInfo) {
    RECT c;
    GetClientRect(ghwndInfo, &c);
    place(ghwndInfoTab, nullptr, 0, 0, c.right, c.bottom, SWP_NOZORDER);
    for (HWND h : {ghwndTreeProject, ghwndTreeModules, ghwndList}) {
      if (!h) continue;
      if (infoHidden())
        ShowWindow(h, SW_HIDE);
      else
        place(h, nullptr, 4, 4, c.right - 11, c.bottom - 33, SWP_NOZORDER);
    }
  }
  if (withPanes) IDEMsgSizeWindows(&gRectMsg);
  place(ghwndRebar, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  gResizing--;
  LeaveCriticalSection(orbLayoutLock());
}

void WINAPI IDEMsgSizeWindows(const RECT* r) {
  PaneFrame* f = orbFrame;
  if (!f || !r) return;
  bool hidden = panesHidden();
  const HWND row[4] = {f->hwndTabs, f->hwndScroll, f->hwndStatus, f->hwndProgress};
  for (HWND h : row) ShowWindow(h, SW_HIDE);
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  int h = GetSystemMetrics(SM_CXHSCROLL) + 2;
  int rw = r->right - r->left, rh = r->bottom - r->top;
  place(f->hwndFrame, HWND_BOTTOM, r->left, r->top, rw, rh, hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW);

  // The documents over the frame's client area, the selected one last, on top.  They are the
  // parent's children, not the frame's: hiding the panes hides them too.
  int w = rw - 2 * fx + 1, panesHeight = std::max((rh + 1 - 2 * fy) - h, 0);
  UINT show = hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
  for (int i = 0; i < orbPaneCount; i++)
    if (i != f->selected && orbPanes[i])
      place(orbPanes[i]->hwndFrame, nullptr, r->left + fx, r->top + fy - 1, w, panesHeight, SWP_NOZORDER | show);
  if (EdiDoc* sel = orbPane(f->selected))
    place(sel->hwndFrame, HWND_TOP, r->left + fx, r->top + fy - 1, w, panesHeight, show);

  // The strip row inside the frame: tabs, scroll bar, status text, progress bar.
  int y = panesHeight;
  int tabs = f->stripWidth;
  if (w < tabs + 30) tabs = std::max(0, w - 30);
  int scroll = std::max(w - tabs - 300, 30);
  int progressX = tabs + scroll + std::max(0, w - scroll - tabs - 120);
  int statusX = tabs + scroll + 2;
  place(f->hwndTabs, nullptr, 0, y, tabs, h, SWP_NOZORDER);
  place(f->hwndScroll, nullptr, tabs, y, scroll, h, SWP_NOZORDER);
  place(f->hwndStatus, nullptr, statusX, y, progressX - statusX, h, SWP_NOZORDER);
  place(f->hwndProgress, nullptr, progressX, y, std::min(120, w - progressX), h, SWP_NOZORDER);
  if (!hidden)
    for (HWND hw : row) ShowWindow(hw, SW_SHOWNA);
}

}  // extern "C"
