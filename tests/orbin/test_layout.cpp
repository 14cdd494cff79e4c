// The layout of the main window: a rebar 30 pixels high, an info pane with its tab control and
// three lists, the files tab strip with two editors, and the message panes.  Rectangles on first
// start, after the main window is resized and after the user drags the panes' border; hidden
// panes; the strip row of a narrow pane frame.
#include "orbtest.h"

#include <commctrl.h>

#include <algorithm>
#include <thread>

using namespace orbtest;

namespace {

const int kRebar = 30;

std::vector<EdiDoc*> gEditors;
int gItemQueries;
bool gNestLayout;

// The files tab strip as the layout reads it: its items' lParam are the editors shown.
LRESULT CALLBACK filesTabProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case TCM_GETITEMCOUNT:
      gItemQueries++;
      if (gNestLayout) ManUserResizeAll(1);
      return static_cast<LRESULT>(gEditors.size());
    case TCM_GETITEMA:
      if (wp >= gEditors.size()) return FALSE;
      reinterpret_cast<TCITEMA*>(lp)->lParam = reinterpret_cast<LPARAM>(gEditors[wp]);
      return TRUE;
  }
  return DefWindowProcA(h, m, wp, lp);
}

HWND childWindow(LPCSTR cls, HWND parent) {
  return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, NULL, NULL, NULL);
}

// A window's rectangle: never narrower or lower than nothing.
RECT sized(RECT r) {
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

class Layout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HWND main = mainWindow();
    ASSERT_TRUE(EdiInitEditor(main));
    WNDCLASSA wc{};
    wc.lpfnWndProc = filesTabProc;
    wc.lpszClassName = "ZqFakeFilesTab";
    RegisterClassA(&wc);
    ghwndRebar = childWindow("STATIC", main);
    ghwndFilesTab = childWindow("ZqFakeFilesTab", main);
    ghwndInfo = childWindow("STATIC", main);
    ghwndInfoTab = childWindow("STATIC", ghwndInfo);
    ghwndTreeProject = childWindow("STATIC", ghwndInfoTab);
    ghwndTreeModules = childWindow("STATIC", ghwndInfoTab);
    ghwndList = childWindow("STATIC", ghwndInfoTab);
    for (const char* name : {"a.zq", "b.zq"}) gEditors.push_back(EdiOpenWindow(name, main, NULL));
    SetWindowPos(ghwndRebar, NULL, 0, 0, clientRect(main).right, kRebar, SWP_NOZORDER);
    ASSERT_TRUE(setUpPanes());
  }
  void SetUp() override {
    f_ = orbFrame;
    gIDEFlags = 0;
    gNestLayout = false;
  }
  void TearDown() override { gIDEFlags = 0; }

  RECT client() { return clientRect(mainWindow()); }
  // Every window where the rectangles put it.
  void expectPlaced(const char* what) {
    SCOPED_TRACE(what);
    RECT c = client(), m = gRectMsg, info = gRectInfo;
    EXPECT_EQ(str(placeOf(f_->hwndFrame)), str(m));
    RECT edi = {info.right, kRebar, c.right, m.top};
    EXPECT_EQ(str(placeOf(ghwndFilesTab)), str(edi));
    RECT editor = {edi.left, edi.top, edi.right, edi.bottom - 28};
    for (EdiDoc* d : gEditors) EXPECT_EQ(str(placeOf(d->hwndFrame)), str(sized(editor)));
    EXPECT_EQ(str(placeOf(ghwndInfo)), str(info));
    RECT ic = clientRect(ghwndInfo);
    EXPECT_EQ(str(placeOf(ghwndInfoTab)), str(ic));
    for (HWND h : {ghwndTreeProject, ghwndTreeModules, ghwndList})
      EXPECT_EQ(str(placeOf(h)), str(sized(RECT{4, 4, 4 + ic.right - 11, 4 + ic.bottom - 33})));
    RECT pane = {m.left + 4, m.top + 3, m.left + 4 + (m.right - m.left) - 8 + 1,
                 m.top + 3 + (m.bottom - m.top) + 1 - 8 - 18};
    for (int p = 0; p < 4; p++) EXPECT_EQ(str(placeOf(IDEMsgGetEditor(p)->hwndFrame)), str(pane)) << p;
    EXPECT_EQ(placeOf(f_->hwndTabs).top, pane.bottom - pane.top);  // the strip row below the panes
  }
  PaneFrame* f_ = nullptr;
};

// First start: the panes 60 pixels high along the bottom, the info pane 150 pixels wide from the
// rebar down to them.
TEST_F(Layout, FirstStart) {
  RECT c = client();
  gRectMsg = RECT{};
  gRectInfo = RECT{};
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  EXPECT_EQ(str(gRectMsg), str(RECT{-4, c.bottom - 60, c.right + 4, c.bottom}));
  EXPECT_EQ(str(gRectInfo), str(RECT{-4, kRebar - 4, 150, c.bottom - 60 + 4}));
  // Only empty rectangles are set.
  RECT saved = {1, 2, 3, 4};
  gRectMsg = gRectInfo = saved;
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  EXPECT_EQ(str(gRectMsg), str(saved));
  EXPECT_EQ(str(gRectInfo), str(saved));
  gRectMsg = gRectInfo = RECT{};
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  ManUserResizeAll(1);
  expectPlaced("first start");
  EXPECT_EQ(str(placeOf(IDEMsgGetEditor(0)->hwndFrame)), str(RECT{0, c.bottom - 57, c.right + 1, c.bottom - 22}));
}

// Resizing the main window keeps the panes' height, but never above the rebar.
TEST_F(Layout, ResizingTheMainWindow) {
  gRectMsg = gRectInfo = RECT{};
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  ManUserResizeAll(1);
  struct Case {
    const char* what;
    int cx, cy;      // outer size of the main window
    int paneHeight;  // set before the resize
    bool toRebar;    // the panes would reach above the rebar
  } cases[] = {
      {"smaller", 700, 500, 60, false},
      {"larger", 900, 650, 60, false},
      {"taller panes", 880, 640, 200, false},
      {"too short for the panes", 600, 200, 300, true},
  };
  for (const Case& k : cases) {
    gRectMsg.top = gRectMsg.bottom - k.paneHeight;
    SetWindowPos(mainWindow(), NULL, 0, 0, k.cx, k.cy, SWP_NOMOVE | SWP_NOZORDER);
    w32RunUntilIdle();
    RECT c = client();
    LONG top = k.toRebar ? kRebar : c.bottom + 4 - k.paneHeight;
    EXPECT_EQ(str(gRectMsg), str(RECT{-4, top, c.right + 4, c.bottom + 4})) << k.what;
    EXPECT_EQ(str(gRectInfo), str(RECT{0, kRebar, 150, top})) << k.what;
    expectPlaced(k.what);
  }
  SetWindowPos(mainWindow(), NULL, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
  w32RunUntilIdle();
}

// The user drags the panes' top border up by 40 pixels: the frame's size becomes the panes'
// rectangle and everything follows.
TEST_F(Layout, DraggingThePanesBorder) {
  gRectMsg = gRectInfo = RECT{};
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  ManUserResizeAll(1);
  RECT before = gRectMsg;
  RECT w;
  GetWindowRect(f_->hwndFrame, &w);
  POINT p = {w.left + 300, w.top + 1};
  ASSERT_EQ(SendMessageA(f_->hwndFrame, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTTOP);
  // The press starts the sizing loop; the rest comes while the loop waits for it.
  DWORD t = 500000, self = GetCurrentThreadId();
  bool idle = true;
  w32InjectMouseAt(WM_LBUTTONDOWN, p.x, p.y, 0, t);
  std::thread hand([&] {
    for (int dy : {20, 40}) {
      idle = idle && w32WaitThreadIdle(self, 60000);
      w32InjectMouseAt(WM_MOUSEMOVE, p.x, p.y - dy, 0, t += 100);
    }
    idle = idle && w32WaitThreadIdle(self, 60000);
    w32InjectMouseAt(WM_LBUTTONUP, p.x, p.y - 40, 0, t += 100);
  });
  w32RunUntilIdle();
  hand.join();
  w32RunUntilIdle();
  EXPECT_TRUE(idle);
  EXPECT_EQ(GetCapture(), (HWND)NULL);
  EXPECT_EQ(str(gRectMsg), str(RECT{before.left, before.top - 40, before.right, before.bottom}));
  EXPECT_EQ(gRectInfo.bottom, gRectMsg.top);
  expectPlaced("after the drag");
}

// Hidden info pane and hidden message panes.
TEST_F(Layout, HiddenPanes) {
  gRectMsg = gRectInfo = RECT{};
  ManUserInitMsgPos();
  ManUserInitInfoPos();
  gRectInfo.right = 180;
  struct Case {
    DWORD flags;
    bool infoShown, panesShown;
  } cases[] = {{0, true, true}, {IdeFlagInfoHidden, false, true}, {IdeFlagPanesHidden, true, false},
               {IdeFlagInfoHidden | IdeFlagPanesHidden, false, false}, {0, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    gIDEFlags = k.flags;
    RECT c = client();
    RECT msg = gRectMsg;
    ASSERT_EQ(ManUserCalcInfoPos(), 1);
    EXPECT_EQ(gRectInfo.bottom, k.panesShown ? msg.top : c.bottom);
    ManUserResizeAll(1);
    RECT edi;
    ManUserCalcEdiPos(&edi);
    EXPECT_EQ(str(edi), str(RECT{k.infoShown ? gRectInfo.right : gRectInfo.left, kRebar, c.right,
                                 k.panesShown ? gRectMsg.top : c.bottom}));
    EXPECT_EQ(str(placeOf(ghwndFilesTab)), str(edi));
    EXPECT_EQ(placeOf(gEditors[0]->hwndFrame).bottom, edi.bottom - 28);
    EXPECT_EQ(IsWindowVisible(ghwndInfo) != 0, k.infoShown);
    if (!k.infoShown) {  // shown again by the IDE with the info pane's tab that shows it
      for (HWND h : {ghwndTreeProject, ghwndTreeModules, ghwndList}) EXPECT_FALSE(IsWindowVisible(h));
    }
    EXPECT_EQ(IsWindowVisible(f_->hwndFrame) != 0, k.panesShown);
    for (HWND h : {f_->hwndTabs, f_->hwndScroll, f_->hwndStatus, f_->hwndProgress})
      EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0, k.panesShown);
    for (int p = 0; p < 4; p++) EXPECT_EQ(IsWindowVisible(IDEMsgGetEditor(p)->hwndFrame) != 0, k.panesShown) << p;
    gIDEFlags = 0;
    ManUserCalcInfoPos();
  }
  for (HWND h : {ghwndTreeProject, ghwndTreeModules, ghwndList}) ShowWindow(h, SW_SHOWNA);
  RECT r = {1, 2, 3, 4};
  EXPECT_EQ(ManUserAdjustEdiPos(&r), &r);
  EXPECT_EQ(str(r), str(RECT{1, 2, 3, -24}));
}

// The strip row of frames of various widths (w the panes' width, S the tabs' width): a narrow
// frame shrinks the scroll bar to 30 pixels and the tab strip to fit.
TEST_F(Layout, StripRowOfNarrowFrames) {
  const int S = f_->stripWidth;
  ASSERT_GT(S, 100);
  struct Case {
    const char* what;
    int w;
    int tabs, scroll, statusX, statusW, progressX, progressW;
  } cases[] = {
      {"wide", S + 600, S, 300, S + 302, 178, S + 480, 120},
      {"medium", S + 200, S, 30, S + 32, 48, S + 80, 120},
      {"tight", S + 100, S, 30, S + 32, 0, S + 30, 70},
      {"narrower than the tabs", S / 2, S / 2 - 30, 30, S / 2 + 2, 0, S / 2, 0},
      {"tiny", 20, 0, 30, 32, 0, 30, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RECT r = {-4, 200, -4 + k.w + 7, 300};
    IDEMsgSizeWindows(&r);
    EXPECT_EQ(str(placeOf(f_->hwndFrame)), str(r));
    const int y = 100 + 1 - 8 - 18, h = 18;
    EXPECT_EQ(str(placeOf(f_->hwndTabs)), str(RECT{0, y, k.tabs, y + h}));
    EXPECT_EQ(str(placeOf(f_->hwndScroll)), str(RECT{k.tabs, y, k.tabs + k.scroll, y + h}));
    EXPECT_EQ(str(placeOf(f_->hwndStatus)), str(RECT{k.statusX, y, k.statusX + k.statusW, y + h}));
    EXPECT_EQ(str(placeOf(f_->hwndProgress)), str(RECT{k.progressX, y, k.progressX + k.progressW, y + h}));
    EXPECT_EQ(str(placeOf(IDEMsgGetEditor(0)->hwndFrame)), str(RECT{0, 203, k.w, 203 + y}));
  }
  ManUserResizeAll(1);
}

// A layout started while one runs (here from a window the layout moves) returns at once.
TEST_F(Layout, NestedLayoutReturnsAtOnce) {
  gItemQueries = 0;
  gNestLayout = true;
  ManUserResizeAll(1);
  EXPECT_EQ(gItemQueries, 1);
  gNestLayout = false;
  ManUserResizeAll(0);
  EXPECT_EQ(gItemQueries, 2);
}

// The rectangles computed after a size change need the rebar: without it they stay as they are.
TEST_F(Layout, CalcNeedsTheRebar) {
  HWND rebar = ghwndRebar;
  RECT msg = gRectMsg, info = gRectInfo;
  ghwndRebar = NULL;
  gRectMsg = RECT{1, 2, 3, 4};
  gRectInfo = RECT{5, 6, 7, 8};
  EXPECT_EQ(ManUserCalcMsgPos(), 0);
  EXPECT_EQ(ManUserCalcInfoPos(), 0);
  EXPECT_EQ(str(gRectMsg), str(RECT{1, 2, 3, 4}));
  EXPECT_EQ(str(gRectInfo), str(RECT{5, 6, 7, 8}));
  ghwndRebar = rebar;
  EXPECT_EQ(ManUserCalcMsgPos(), 1);
  EXPECT_EQ(ManUserCalcInfoPos(), 1);
  EXPECT_EQ(gRectInfo.top, kRebar);
  gRectMsg = msg;
  gRectInfo = info;
  ManUserResizeAll(1);
}

// Without a main window nothing is computed.
TEST_F(Layout, WithoutAMainWindow) {
  HelpInit(NULL);
  RECT r = {1, 2, 3, 4};
  EXPECT_EQ(ManUserCalcMsgPos(), 0);
  EXPECT_EQ(ManUserCalcInfoPos(), 0);
  ManUserCalcEdiPos(&r);
  EXPECT_EQ(str(r), str(RECT{}));
  HelpInit(mainWindow());
}

}  // namespace
