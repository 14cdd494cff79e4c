// The message panes as windows in a main window: texts printed by other threads reach the panes
// through WM_IDE_PRINTPANE posted to the main window (complete, in order, and freed when the
// window is gone), the folder tabs select panes with the mouse and track it, and the shared
// scroll bar follows the selected pane.
#include "orbtest.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

using namespace orbtest;

namespace {

class Panes : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = setUpPanes();
    ASSERT_TRUE(frame_);
    f_ = orbFrame;
    ASSERT_TRUE(f_);
    for (int p = 0; p < 4; p++) IDEMsgClearWindow(p);
    IDEMsgShowWindow(MSG_PANE_BUILD);
    w32RunUntilIdle();
  }
  void TearDown() override {
    orbPost = PostMessageA;
    orbCopyText = BasAllocAsciiString;
    orbFreeText = BasFree;
    HelpInit(mainWindow());
    gIDEFlags = 0;
  }
  // The middle of a tab, on the screen.
  POINT tabPoint(int index, int dx = 0) {
    PaneTab* t = f_->tabs;
    for (int i = 0; i < index; i++) t = t->next;
    POINT p = {(t->rect.left + t->rect.right) / 2 + dx, (t->rect.top + t->rect.bottom) / 2};
    ClientToScreen(f_->hwndTabs, &p);
    return p;
  }
  RECT tabRect(int index) {
    PaneTab* t = f_->tabs;
    for (int i = 0; i < index; i++) t = t->next;
    return t->rect;
  }
  void mouse(UINT msg, POINT p) {
    w32InjectMouseAt(msg, p.x, p.y, 0, clock_ += 1000);
    w32RunUntilIdle();
  }
  // The Z-order position of a window among the main window's children (0 on top).
  int zIndex(HWND h) {
    int i = 0;
    for (HWND c = GetWindow(mainWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), i++)
      if (c == h) return i;
    return -1;
  }
  HWND frame_ = nullptr;
  PaneFrame* f_ = nullptr;
  DWORD clock_ = 100000;
};

// The panes are documents without a status bar, children of the main window, sharing the frame's
// scroll bar; the frame holds the strip row.
TEST_F(Panes, WindowsOfThePanes) {
  char name[64];
  struct Child {
    HWND h;
    const char* cls;
  } children[] = {{frame_, "QrFolderTabFrame"},
                  {f_->hwndTabs, "QrFolderTab"},
                  {f_->hwndScroll, "SCROLLBAR"},
                  {f_->hwndStatus, "STATIC"},
                  {f_->hwndProgress, "QrFolderProgressBar"}};
  for (const Child& c : children) {
    ASSERT_TRUE(GetClassNameA(c.h, name, sizeof name)) << c.cls;
    EXPECT_STRCASEEQ(name, c.cls);
    EXPECT_EQ(GetParent(c.h), c.h == frame_ ? mainWindow() : frame_) << c.cls;
  }
  EXPECT_TRUE(GetWindowLongA(frame_, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongA(f_->hwndStatus, GWL_STYLE) & SS_SUNKEN);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(f_->hwndStatus, WM_GETFONT, 0, 0)), f_->fontBold);
  for (int p = 0; p < 4; p++) {
    EdiDoc* d = IDEMsgGetEditor(p);
    ASSERT_NE(d, nullptr) << p;
    EXPECT_EQ(GetParent(d->hwndFrame), mainWindow());
    EXPECT_EQ(d->hwndStatus, nullptr);
    EXPECT_EQ(d->hwndScroll, f_->hwndScroll);
    EXPECT_EQ(d->onDblClk, onDblClk);
    EXPECT_STREQ(EdiGetFileName(d), "MSGS");
  }
  // Without the debug pane.
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_DEBUG), nullptr);
  MsgPrintfPane(MSG_PANE_DEBUG, "nowhere\n");
  EXPECT_EQ(IDEMsgShowWindow(MSG_PANE_DEBUG), -1);
  EXPECT_EQ(IDEMsgShowWindow(7), -1);
  EXPECT_EQ(IDEMsgShowWindow(-1), -1);
  EXPECT_EQ(IDEMsgInit(mainWindow(), onDblClk, 1), frame_);  // once per process
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_DEBUG), nullptr);
}

// The texts that wait behind a posted one are printed in the same turn, in their order, and freed.
TEST_F(Panes, TextsWaitingBehindAPostedOneArePrintedWithIt) {
  // However slow the machine, the turn is not cut short (it was after one text under load).
  DWORD turn = orbPrintTurnMs;
  orbPrintTurnMs = 600000;
  std::thread([] {
    for (const char* t : {"one\n", "two\n", "three"}) MsgPrintString(MSG_PANE_FIND1, t);
  }).join();
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, mainWindow(), WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_REMOVE));
  EXPECT_EQ(MsgPrintPosted(m.wParam, m.lParam), 3);
  EXPECT_FALSE(PeekMessageA(&m, mainWindow(), WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_NOREMOVE));
  EXPECT_EQ(paneLines(MSG_PANE_FIND1), (Lines{"one", "two", "three"}));
  EXPECT_EQ(MsgPrintPosted(0, 0), 0);  // nothing posted, nothing printed
  orbPrintTurnMs = turn;
}

// "a\nb" from a build thread: one WM_IDE_PRINTPANE for pane 0 with a copy of the text, printed
// when the main thread handles it.
TEST_F(Panes, ThreadTextIsPostedToTheMainWindow) {
  int result = -1;
  std::thread([] { MsgPrintf("a\nb"); }).join();
  std::thread([&] { result = MsgPrintString(MSG_PANE_FIND2, "x\r\ny"); }).join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), Lines{""});  // nothing until the main window handles it
  std::vector<std::pair<WPARAM, std::string>> posted;
  MSG m;
  while (PeekMessageA(&m, mainWindow(), WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_REMOVE)) {
    posted.emplace_back(m.wParam, reinterpret_cast<LPCSTR>(m.lParam));
    DispatchMessageA(&m);
  }
  EXPECT_EQ(posted, (std::vector<std::pair<WPARAM, std::string>>{{0, "a\nb"}, {2, "x\r\ny"}}));
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), (Lines{"a", "b"}));
  EXPECT_EQ(paneLines(MSG_PANE_FIND2), (Lines{"x ", "y"}));
  // On the main thread nothing is posted.
  MsgPrintf("c\n");
  EXPECT_FALSE(PeekMessageA(&m, mainWindow(), WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_NOREMOVE));
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), (Lines{"a", "bc", ""}));
}

// Eight threads print at once while the main thread handles what arrives; a quarter of the
// posts fail at first and are retried.  Every text arrives, each thread's in its order.
std::atomic<int> gPostCalls{0}, gRefusals{0};

// Refuses every fourth post, as a full queue would.
BOOL WINAPI refuseEveryFourth(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (++gPostCalls % 4 == 0) return FALSE;
  return PostMessageA(h, m, w, l);
}

// Refuses the next gRefusals posts.
BOOL WINAPI refuseSome(HWND h, UINT m, WPARAM w, LPARAM l) {
  gPostCalls++;
  if (gRefusals > 0) {
    gRefusals--;
    return FALSE;
  }
  return PostMessageA(h, m, w, l);
}

std::mutex gCopyLock;
std::set<LPVOID> gLiveCopies;
int gCopies, gFrees;

LPSTR WINAPI countedCopy(LPCSTR t) {
  LPSTR c = BasAllocAsciiString(t);
  std::lock_guard<std::mutex> g(gCopyLock);
  gLiveCopies.insert(c);
  gCopies++;
  return c;
}

void WINAPI countedFree(LPVOID p) {
  {
    std::lock_guard<std::mutex> g(gCopyLock);
    gLiveCopies.erase(p);
    gFrees++;
  }
  BasFree(p);
}

TEST_F(Panes, TextsOfThreadsArriveCompleteAndInOrder) {
  gPostCalls = 0;
  orbPost = refuseEveryFourth;
  const int kThreads = 8, kTexts = 60;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([t, &finished] {
      for (int i = 0; i < kTexts; i++) MsgPrintfPane(t % 2 ? MSG_PANE_FIND1 : MSG_PANE_BUILD, "T%d %d\n", t, i);
      finished++;
    });
  ASSERT_TRUE(pumpUntil([&] { return finished == kThreads; }));
  for (std::thread& th : threads) th.join();
  w32RunUntilIdle();
  EXPECT_GT(gPostCalls.load(), kThreads * kTexts);
  int seen[kThreads] = {};
  for (int pane : {MSG_PANE_BUILD, MSG_PANE_FIND1}) {
    Lines lines = paneLines(pane);
    ASSERT_EQ(lines.back(), "");
    for (size_t k = 0; k + 1 < lines.size(); k++) {
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(lines[k].c_str(), "T%d %d", &t, &i), 2) << lines[k];
      ASSERT_TRUE(t >= 0 && t < kThreads && t % 2 == pane) << lines[k];
      EXPECT_EQ(i, seen[t]++) << lines[k];
    }
  }
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(seen[t], kTexts) << t;
}

// A text whose main window is gone cannot be posted: its copy is freed, and the caller learns it.
TEST_F(Panes, TextForAGoneWindowIsFreed) {
  gCopies = gFrees = 0;
  gLiveCopies.clear();
  orbCopyText = countedCopy;
  orbFreeText = countedFree;
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(gone);
  ASSERT_TRUE(DestroyWindow(gone));
  HelpInit(gone);
  int posted = -1;
  std::thread([&] { posted = MsgPrintString(MSG_PANE_BUILD, "lost\n"); }).join();
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(gCopies, 1);
  EXPECT_EQ(gFrees, 1);
  EXPECT_TRUE(gLiveCopies.empty());
}

// The post is retried every 10 ms while the window exists and refuses it.
TEST_F(Panes, PostIsRetriedWhileTheWindowLives) {
  struct Case {
    const char* what;
    int refuse;  // posts refused before one succeeds
    bool windowGone;
    BOOL result;
    int calls;
  } cases[] = {
      {"at once", 0, false, TRUE, 1},
      {"after three refusals", 3, false, TRUE, 4},
      {"window gone", 1000, true, FALSE, 1},
  };
  for (const Case& c : cases) {
    gPostCalls = 0;
    gRefusals = c.refuse;
    orbPost = refuseSome;
    HWND target = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    if (c.windowGone) DestroyWindow(target);
    EXPECT_EQ(ManAuxPostMessage(target, WM_APP + 5, 1, 2), c.result) << c.what;
    EXPECT_EQ(gPostCalls.load(), c.calls) << c.what;
    MSG m;
    EXPECT_EQ(PeekMessageA(&m, target, WM_APP + 5, WM_APP + 5, PM_REMOVE), c.result) << c.what;
    if (!c.windowGone) DestroyWindow(target);
  }
}

// Tabs are laid left to right from x 0 in pane order, as wide as their captions and 8 pixels.
TEST_F(Panes, TabsOfTheStrip) {
  static const char* const kCaptions[] = {" Build ", "  Find Results 1 ", "  Find Results 2 ", "  Find Results 3 "};
  int i = 0, x = 0;
  HDC dc = GetDC(f_->hwndTabs);
  SelectObject(dc, f_->fontNormal);
  for (PaneTab* t = f_->tabs; t; t = t->next, i++) {
    ASSERT_LT(i, 4);
    EXPECT_STREQ(t->caption, kCaptions[i]);
    SIZE s;
    GetTextExtentPoint32A(dc, t->caption, lstrlenA(t->caption), &s);
    EXPECT_EQ(str(t->rect), str(RECT{x, 0, x + s.cx + 8, GetSystemMetrics(SM_CYHSCROLL)})) << t->caption;
    x = t->rect.right;
  }
  ReleaseDC(f_->hwndTabs, dc);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(f_->stripWidth, x);
  EXPECT_EQ(placeOf(f_->hwndTabs).right - placeOf(f_->hwndTabs).left, x);
}

// A click on a tab selects its pane: the pane's document comes to the top; a click on the
// selected tab changes nothing.
TEST_F(Panes, ClickSelectsATab) {
  for (int index : {2, 2, 1, 0, 3}) {
    mouse(WM_LBUTTONDOWN, tabPoint(index));
    mouse(WM_LBUTTONUP, tabPoint(index));
    EXPECT_EQ(f_->selected, index);
    EXPECT_EQ(IDEMsgGetSelectedEditor(), IDEMsgGetEditor(index));
    for (int p = 0; p < 4; p++) {
      if (p == index) continue;
      EXPECT_LT(zIndex(IDEMsgGetEditor(index)->hwndFrame), zIndex(IDEMsgGetEditor(p)->hwndFrame)) << index << " " << p;
    }
  }
  EXPECT_EQ(IDEMsgShowWindow(1), 1);
  EXPECT_EQ(IDEMsgGetSelectedEditor(), IDEMsgGetEditor(1));
  EXPECT_LT(zIndex(IDEMsgGetEditor(1)->hwndFrame), zIndex(IDEMsgGetEditor(3)->hwndFrame));
}

// The tab under the mouse is hot (a line of 3 pixels in the hot-track colour along its top,
// instead of 2 black ones); it stays hot until the mouse leaves the strip and the timer sees it.
TEST_F(Panes, HotTrackingFollowsTheMouse) {
  const COLORREF hot = RGB(255, 0, 0);
  IDEMsgSetColorHottrack(hot);
  EXPECT_EQ(f_->hot, -1);
  mouse(WM_MOUSEMOVE, tabPoint(1));
  EXPECT_EQ(f_->hot, 1);
  // The cursor is still over the strip: the timer leaves it hot.
  w32FireTimers(0);
  w32RunUntilIdle();
  EXPECT_EQ(f_->hot, 1);
  UpdateWindow(f_->hwndTabs);
  Pixels px = capture(f_->hwndTabs);
  ASSERT_FALSE(px.p.empty());
  struct Probe {
    int tab, row;
    DWORD colour;
    bool equal;
  } probes[] = {
      {1, 1, rgb(hot), true}, {1, 2, rgb(hot), true},  // hot: 3 pixels (row 0 is the strip's black line)
      {3, 1, 0, true},        {3, 2, 0, false},         // not hot: 2 black pixels
      {2, 1, 0, true},        {2, 2, 0, false},
  };
  for (const Probe& p : probes) {
    int x = tabRect(p.tab).left + 3;
    if (p.equal)
      EXPECT_EQ(px.at(x, p.row), p.colour) << "tab " << p.tab << " row " << p.row;
    else
      EXPECT_NE(px.at(x, p.row), p.colour) << "tab " << p.tab << " row " << p.row;
  }

  mouse(WM_MOUSEMOVE, tabPoint(2));
  EXPECT_EQ(f_->hot, 2);
  // Off the strip (over the main window's client area): the strip hears nothing until its timer.
  POINT away = {300, 40};
  ClientToScreen(mainWindow(), &away);
  mouse(WM_MOUSEMOVE, away);
  EXPECT_EQ(f_->hot, 2);
  w32FireTimers(0);
  w32RunUntilIdle();
  EXPECT_EQ(f_->hot, -1);

  // Filled with the hot-track colour instead of marked.
  gIDEFlags = IdeFlagSolidHotTrack;
  mouse(WM_MOUSEMOVE, tabPoint(3));
  EXPECT_EQ(f_->hot, 3);
  UpdateWindow(f_->hwndTabs);
  px = capture(f_->hwndTabs);
  int x = tabRect(3).left + 3;
  for (int row : {1, 2, static_cast<int>(tabRect(3).bottom) - 3}) {  // the red gradient, no line
    DWORD c = px.at(x, row);
    EXPECT_EQ(c & 0xFFFF, 0u) << row;
    EXPECT_GE(c >> 16, 191u) << row;
  }
  EXPECT_GT(px.at(x, 1), px.at(x, tabRect(3).bottom - 3));  // lighter at the top
  EXPECT_NE(px.at(tabRect(2).left + 3, 2), 0u);  // no black line on the others either
  mouse(WM_MOUSEMOVE, away);
  w32FireTimers(0);
  w32RunUntilIdle();
  EXPECT_EQ(f_->hot, -1);
}

// The shared scroll bar shows the selected pane's horizontal position and scrolls that pane.
TEST_F(Panes, SharedScrollBarFollowsTheSelectedPane) {
  EdiDoc* build = IDEMsgGetEditor(MSG_PANE_BUILD);
  EdiDoc* find1 = IDEMsgGetEditor(MSG_PANE_FIND1);
  ASSERT_GT(find1->clientWidth, 0);
  IDEMsgShowWindow(MSG_PANE_FIND1);
  EdiHscroll(find1->hwndFrame, SB_THUMBTRACK, 5);
  EXPECT_EQ(find1->firstCol, 5);
  EXPECT_EQ(GetScrollPos(f_->hwndScroll, SB_CTL), 5);
  IDEMsgShowWindow(MSG_PANE_BUILD);
  EXPECT_EQ(GetScrollPos(f_->hwndScroll, SB_CTL), 0);
  // A click on the bar's right arrow scrolls the selected pane only.
  RECT bar = clientRect(f_->hwndScroll);
  POINT arrow = {bar.right - 4, bar.bottom / 2};
  ClientToScreen(f_->hwndScroll, &arrow);
  mouse(WM_LBUTTONDOWN, arrow);
  mouse(WM_LBUTTONUP, arrow);
  EXPECT_EQ(build->firstCol, 1);
  EXPECT_EQ(find1->firstCol, 5);
  EXPECT_EQ(GetScrollPos(f_->hwndScroll, SB_CTL), 1);
  mouse(WM_LBUTTONDOWN, tabPoint(MSG_PANE_FIND1));
  mouse(WM_LBUTTONUP, tabPoint(MSG_PANE_FIND1));
  EXPECT_EQ(GetScrollPos(f_->hwndScroll, SB_CTL), 5);
  EdiHscroll(find1->hwndFrame, SB_THUMBTRACK, 0);
  EdiHscroll(build->hwndFrame, SB_THUMBTRACK, 0);
}

// The panes with some build output, for people to look at.
TEST_F(Panes, Screenshot) {
  std::string dir = ZQ_SCREENSHOTS;
  CreateDirectoryA(dir.c_str(), NULL);
  IDEMsgSetColorHottrack(RGB(255, 140, 0));
  gRectMsg.top -= 100;
  ManUserCalcInfoPos();
  ManUserResizeAll(1);
  MsgPrintf("Compiling nqueens.zq\nnqueens.zq:12:5: error 307: unexpected character '$' (0x24)\n");
  MsgPrintf("1 error(s), 0 warning(s)\n");
  HANDLE busy = IDEMsgBarberPoleStart("Building nqueens ...");
  mouse(WM_MOUSEMOVE, tabPoint(2));
  RedrawWindow(mainWindow(), NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  w32RunUntilIdle();
  EXPECT_TRUE(w32CaptureWindowPng(mainWindow(), TRUE, (dir + "/panes.png").c_str()));
  // What the picture shows: the tab under the mouse in the hot-track colour, and the busy text.
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(f_->hwndTabs, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  ASSERT_TRUE(w32CaptureWindow(f_->hwndTabs, TRUE, px.data(), &cx, &cy));
  PaneTab* third = f_->tabs && f_->tabs->next ? f_->tabs->next->next : nullptr;
  ASSERT_TRUE(third);
  int orange = 0, elsewhere = 0;
  for (int y = 0; y < cy; y++)
    for (int x = 0; x < cx; x++) {
      bool isOrange = (px[static_cast<size_t>(y) * cx + x] & 0xFFFFFF) == 0xFF8C00u;
      POINT p = {x, y};
      (PtInRect(&third->rect, p) ? orange : elsewhere) += isOrange;
    }
  EXPECT_GT(orange, 0) << "no hot-track colour on the hot tab";
  EXPECT_EQ(elsewhere, 0) << "hot-track colour beside the hot tab";
  char status[64] = "";
  GetWindowTextA(f_->hwndStatus, status, sizeof status);
  EXPECT_STREQ(status, "Building nqueens ...");
  IDEMsgBarberPoleStop(busy, "Done");
}

}  // namespace
