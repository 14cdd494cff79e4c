// The results console windows run through a real query: the frame, its text area over the grid
// and its status bar; Pause and Abort by clicks injected on the buttons; titles, counters and
// the close box as the run state changes; selection and copying; the menu's check marks; the
// settings, font and crash report dialogs.
#include <gtest/gtest.h>
#include <windows.h>
#include <w32/testhooks.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "consolewnd.h"
#include "ideinfo.h"
#include "rtl_test_code.h"
#include "runner.h"

namespace {

const DWORD kWait = 60000;
HANDLE queryDone, entered;
std::atomic<bool> release{false};
std::atomic<int> solutionsToGive{0};

void WINAPI onQueryDone() { SetEvent(queryDone); }

// The query prints a line, then spins at its first step until released; its alternatives succeed.
int entryStep(RtlStep* s, void*) {
  if (s->alt < 0) {
    rtlConsolePrint("query says hello\n");
    SetEvent(entered);
    while (!release) {
    }
    s->choices = solutionsToGive.load() - 1;
    return s->choices >= 0 ? RTL_STEP_CHOICE : RTL_STEP_FAIL;
  }
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

std::string title() {
  char buf[128];
  GetWindowTextA(rtlConsoleFrame(), buf, sizeof buf);
  return buf;
}

std::string item(int id) {
  char buf[64];
  GetDlgItemTextA(rtlConsoleStatusBar(), id, buf, sizeof buf);
  return buf;
}

// A timer tick of the frame, and everything it causes painted.
void tick() {
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
}

void clickOn(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  w32InjectMouse(WM_MOUSEMOVE, x, y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, x, y, 0);
  w32InjectMouse(WM_LBUTTONUP, x, y, 0);
  w32RunUntilIdle();
}

// The first row of the grid that begins with text, -1 when none does.
int gridRowStarting(const char* text) {
  int w, h;
  rtlConsoleGetSize(&w, &h);
  char row[1100];
  for (int r = 0; r < h; r++)
    if (rtlConsoleReadRow(r, row, sizeof row) && std::string(row).find(text) == 0) return r;
  return -1;
}

// The text area as the screen shows it, with the cell size of its font: the grid's rows are
// painted white on black.
struct TextPixels {
  int cx = 0, cy = 0, lh = 0, cw = 0;
  std::vector<DWORD> px;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  TextPixels() {
    HWND t = rtlConsoleTextWindow();
    w32CaptureWindow(t, TRUE, nullptr, &cx, &cy);
    px.resize(static_cast<size_t>(cx) * cy);
    w32CaptureWindow(t, TRUE, px.data(), &cx, &cy);
    GetScrollInfo(t, SB_VERT, &si);
    HDC dc = GetDC(t);
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfCharSet = OEM_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    strcpy(lf.lfFaceName, "Courier New");
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(t, dc);
    lh = tm.tmHeight + tm.tmExternalLeading;
    cw = tm.tmAveCharWidth;
  }
  bool inView(int r) const { return r * lh - si.nPos >= 0 && r * lh - si.nPos < cy; }
  // White pixels of grid row r between x0 and x1.
  int whiteIn(int r, int x0, int x1) const {
    int top = r * lh - si.nPos, n = 0;
    for (int y = std::max(top, 0); y < std::min(top + lh, cy); y++)
      for (int x = x0; x < std::min(x1, cx); x++) {
        DWORD p = px[static_cast<size_t>(y) * cx + x];
        n += (p & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p >> 16) > 0xA0;
      }
    return n;
  }
};

class ConsoleWindow : public ::testing::Test {
 protected:
  rtltest::Code code;
  void* entry = nullptr;
  void SetUp() override {
    queryDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RegisterQueryDoneCallback(&onQueryDone);
    release = false;
    solutionsToGive = 0;
    rtlSetConsoleFlags(0);
    entry = code.nondet(&entryStep, 0, 0);
    ASSERT_EQ(rtlConsoleOpen(), 1);
    w32RunUntilIdle();
  }
  void TearDown() override {
    release = true;
    if (rtlQueryThread()) {
      rtlAbortQuery();
      WaitForSingleObject(queryDone, kWait);
    }
    while (rtlQueryThread()) Sleep(5);
    if (rtlConsoleFrame()) SendMessageA(rtlConsoleFrame(), WM_CLOSE, 0, 0);
    w32RunUntilIdle();
    RegisterQueryDoneCallback(nullptr);
    CloseHandle(queryDone);
    CloseHandle(entered);
  }
  void startQuery(DWORD flags = 0) {
    ResetEvent(queryDone);
    ResetEvent(entered);
    ASSERT_EQ(Init(flags, entry), 0u);
    ASSERT_EQ(WaitForSingleObject(entered, kWait), WAIT_OBJECT_0);
    tick();
  }
  void waitDone() {
    ASSERT_EQ(WaitForSingleObject(queryDone, kWait), WAIT_OBJECT_0);
    while (rtlQueryThread()) Sleep(1);
    tick();
  }
};

TEST_F(ConsoleWindow, FrameTextAreaAndStatusBar) {
  HWND f = rtlConsoleFrame(), t = rtlConsoleTextWindow(), s = rtlConsoleStatusBar();
  ASSERT_TRUE(f && t && s);
  char cls[64];
  GetClassNameA(f, cls, sizeof cls);
  EXPECT_STREQ(cls, "FrameTextOutClass");
  GetClassNameA(t, cls, sizeof cls);
  EXPECT_STREQ(cls, "TextOutClass");
  EXPECT_TRUE(IsWindowVisible(f));
  EXPECT_NE(GetMenu(f), nullptr);
  EXPECT_EQ(GetParent(s), f);
  for (int id : {101, 102, 1141, 1143, 1145}) EXPECT_NE(GetDlgItem(s, id), nullptr) << id;
  // The status bar keeps its height at the bottom, the text area fills the rest, also after sizing.
  for (int width : {720, 500}) {
    SetWindowPos(f, nullptr, 0, 0, width, 400, SWP_NOMOVE | SWP_NOZORDER);
    w32RunUntilIdle();
    RECT fc, tr, sr;
    GetClientRect(f, &fc);
    GetWindowRect(t, &tr);
    GetWindowRect(s, &sr);
    MapWindowPoints(nullptr, f, reinterpret_cast<POINT*>(&tr), 2);
    MapWindowPoints(nullptr, f, reinterpret_cast<POINT*>(&sr), 2);
    EXPECT_EQ(sr.bottom, fc.bottom);
    EXPECT_EQ(sr.right - sr.left, fc.right);
    EXPECT_EQ(tr.top, 0);
    EXPECT_EQ(tr.bottom, sr.top);
    EXPECT_EQ(tr.right, fc.right);
  }
  // Without a query the buttons are off and the frame may close.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, 101)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, 102)));
  EXPECT_FALSE(GetClassLongA(f, GCL_STYLE) & CS_NOCLOSE);
  // Opening again gives the existing console.
  EXPECT_EQ(rtlConsoleOpen(), 1);
  EXPECT_EQ(rtlConsoleFrame(), f);
}

TEST_F(ConsoleWindow, PauseAndAbortByClicksWithTitlesAndCounters) {
  HWND s = rtlConsoleStatusBar();
  startQuery();
  char want[128];
  rtlRunTitle(want, sizeof want);
  EXPECT_EQ(title(), "Running...");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(s, 101)));
  EXPECT_TRUE(GetClassLongA(rtlConsoleFrame(), GCL_STYLE) & CS_NOCLOSE);  // no closing while it runs
  SendMessageA(rtlConsoleFrame(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(rtlConsoleFrame()));
  EXPECT_EQ(item(101), "Pause");

  clickOn(GetDlgItem(s, 101));
  EXPECT_EQ(rtlRunShown(), RTL_SHOWN_PAUSED);
  EXPECT_EQ(title(), "Paused");
  EXPECT_EQ(item(101), "Resume");
  EXPECT_NE(GetFocus(), GetDlgItem(s, 101));  // the focus leaves the button

  clickOn(GetDlgItem(s, 101));
  EXPECT_EQ(rtlRunShown(), RTL_SHOWN_RUNNING);
  EXPECT_EQ(title(), "Running...");

  clickOn(GetDlgItem(s, 102));
  release = true;
  waitDone();
  EXPECT_EQ(title(), "Stopped");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, 101)));
  EXPECT_FALSE(GetClassLongA(rtlConsoleFrame(), GCL_STYLE) & CS_NOCLOSE);
}

TEST_F(ConsoleWindow, CountersAfterSolutionsAndTheTextAreaShowsTheGrid) {
  solutionsToGive = 3;
  startQuery(RTL_INIT_ALL);
  release = true;
  waitDone();
  EXPECT_EQ(item(1141), "3");
  EXPECT_EQ(item(1145), rtlElapsedText());
  // The grid's rows are painted white on black: the row that holds the query's line has white
  // where its text is; a blank row has none.
  const int helloRow = gridRowStarting("query says hello");
  ASSERT_GE(helloRow, 0);
  TextPixels px;
  const int cw = px.cw;
  ASSERT_TRUE(px.inView(helloRow)) << "the query's line is in view";
  EXPECT_GT(px.whiteIn(helloRow, 0, 16 * cw), 20);
  EXPECT_EQ(px.whiteIn(helloRow, 17 * cw, px.cx), 0);
  EXPECT_EQ(px.whiteIn(helloRow - 1, 0, px.cx), 0);
  // A picture of the console after the run, for people to look at: screenshots/ beside bin/.
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string dir = exe;
  dir = dir.substr(0, dir.rfind('/'));
  dir = dir.substr(0, dir.rfind('/')) + "/screenshots";
  CreateDirectoryA(dir.c_str(), nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(rtlConsoleFrame(), FALSE, (dir + "/console.png").c_str()));
}

TEST_F(ConsoleWindow, SelectingThreeRowsAndCopying) {
  rtlConsoleClear();
  rtlConsolePrint("alpha   \nbeta gamma  \ndelta epsilon\n");
  int column, cursorRow;
  rtlConsoleGetCursor(&column, &cursorRow);
  int first = cursorRow - 3;
  HWND t = rtlConsoleTextWindow();
  // A drag from column 2 of the first row to column 3 of the third, injected on the text area.
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(t, SB_VERT, &si);
  RtlConsoleSelection none{};
  rtlConsoleSetSelection(&none);
  HMENU edit = GetSubMenu(GetMenu(rtlConsoleFrame()), 1);
  SendMessageA(rtlConsoleFrame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 1);
  EXPECT_TRUE(GetMenuState(edit, 40018, MF_BYCOMMAND) & MF_GRAYED);  // Copy needs a selection

  // The cell size from the scroll ranges (the grid's width and height in pixels).
  SIZE cell;
  SCROLLINFO sh{sizeof sh, SIF_RANGE, 0, 0, 0, 0, 0};
  GetScrollInfo(t, SB_HORZ, &sh);
  int w, h;
  rtlConsoleGetSize(&w, &h);
  cell.cx = (sh.nMax + 1) / w;
  SCROLLINFO sv{sizeof sv, SIF_RANGE, 0, 0, 0, 0, 0};
  GetScrollInfo(t, SB_VERT, &sv);
  cell.cy = (sv.nMax + 1) / h;
  auto at = [&](int row, int col) {
    POINT p = {col * cell.cx + cell.cx / 2, row * cell.cy - si.nPos + cell.cy / 2};
    ClientToScreen(t, &p);
    return p;
  };
  POINT a = at(first, 2), b = at(first + 2, 3);
  w32InjectMouse(WM_MOUSEMOVE, a.x, a.y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, a.x, a.y, 0);
  w32RunUntilIdle();
  w32InjectMouse(WM_MOUSEMOVE, b.x, b.y, 0);
  w32InjectMouse(WM_LBUTTONUP, b.x, b.y, 0);
  w32RunUntilIdle();
  RtlConsoleSelection sel;
  rtlConsoleGetSelection(&sel);
  ASSERT_TRUE(sel.active);
  EXPECT_EQ(sel.startRow, first);
  EXPECT_EQ(sel.startColumn, 2);
  EXPECT_EQ(sel.endRow, first + 2);
  EXPECT_EQ(sel.endColumn, 3);
  SendMessageA(rtlConsoleFrame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 1);
  EXPECT_FALSE(GetMenuState(edit, 40018, MF_BYCOMMAND) & MF_GRAYED);

  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40018, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE mem = GetClipboardData(CF_TEXT);
  ASSERT_NE(mem, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(mem)), "pha\r\nbeta gamma\r\ndelt\r\n");
  GlobalUnlock(mem);
  CloseClipboard();
  rtlConsoleGetSelection(&sel);
  EXPECT_FALSE(sel.active);  // copying clears it

  // One row alone is copied as it stands, blanks and all.
  RtlConsoleSelection one{TRUE, first, 3, first, 7};
  rtlConsoleSetSelection(&one);
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40018, 0);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "ha   ");
  GlobalUnlock(GetClipboardData(CF_TEXT));
  CloseClipboard();
}

TEST_F(ConsoleWindow, MenuTogglesFlagsAndShowsThem) {
  HMENU options = GetSubMenu(GetMenu(rtlConsoleFrame()), 2);
  struct Case {
    UINT cmd;
    DWORD flag;
  } cases[] = {{40002, RTL_CON_STAMP_TIME}, {40003, RTL_CON_STAMP_BACKTRACKS}, {40004, RTL_CON_PAUSE_EACH},
               {40015, RTL_CON_BEEP},       {40016, RTL_CON_HIDE_IN_TRAY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    for (bool on : {true, false}) {
      SendMessageA(rtlConsoleFrame(), WM_COMMAND, c.cmd, 0);
      EXPECT_EQ((rtlGetConsoleFlags() & c.flag) != 0, on);
      SendMessageA(rtlConsoleFrame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), 2);
      EXPECT_EQ((GetMenuState(options, c.cmd, MF_BYCOMMAND) & MF_CHECKED) != 0, on);
    }
  }
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40013, 0);
  EXPECT_EQ(rtlGetConsoleFlags() & RTL_CON_PRIORITY_MASK, static_cast<DWORD>(RTL_CON_PRIORITY_ABOVE));
  HMENU priority = GetSubMenu(options, 0);
  SendMessageA(rtlConsoleFrame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(priority), 0);
  EXPECT_TRUE(GetMenuState(priority, 40013, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(priority, 40011, MF_BYCOMMAND) & MF_CHECKED);
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40011, 0);
  // Always on top.
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40005, 0);
  EXPECT_TRUE(GetWindowLongA(rtlConsoleFrame(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40005, 0);
  EXPECT_FALSE(GetWindowLongA(rtlConsoleFrame(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Clear screen.
  rtlConsolePrint("something\n");
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40010, 0);
  int w, h;
  rtlConsoleGetSize(&w, &h);
  char row[1100];
  for (int r = 0; r < h; r++) {
    ASSERT_TRUE(rtlConsoleReadRow(r, row, sizeof row));
    ASSERT_EQ(std::string(row).find_first_not_of(' '), std::string::npos) << r;
  }
}

// Init opens the console itself when it is closed: the query's output is in the text area; the
// frame may not close while the query runs, and may again once it ended.
TEST_F(ConsoleWindow, InitOpensTheConsoleWithTheQuerysOutput) {
  SendMessageA(rtlConsoleFrame(), WM_CLOSE, 0, 0);
  ASSERT_EQ(rtlConsoleFrame(), nullptr);
  solutionsToGive = 1;
  startQuery(RTL_INIT_ALL);
  HWND f = rtlConsoleFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(IsWindowVisible(f));
  EXPECT_EQ(title(), "Running...");
  EXPECT_NE(GetClassLongA(f, GCL_STYLE) & CS_NOCLOSE, 0u);
  SendMessageA(f, WM_CLOSE, 0, 0);
  EXPECT_EQ(rtlConsoleFrame(), f) << "closed while the query runs";
  release = true;
  waitDone();
  EXPECT_EQ(title(), "Stopped");
  EXPECT_EQ(GetClassLongA(f, GCL_STYLE) & CS_NOCLOSE, 0u);
  const int helloRow = gridRowStarting("query says hello"), summaryRow = gridRowStarting("Number of solutions: 1 ");
  ASSERT_GE(helloRow, 0);
  ASSERT_GT(summaryRow, helloRow);
  TextPixels px;
  for (int r : {helloRow, summaryRow}) {
    ASSERT_TRUE(px.inView(r)) << r;
    EXPECT_GT(px.whiteIn(r, 0, 16 * px.cw), 20) << r;
  }
  EXPECT_EQ(px.whiteIn(helloRow, 17 * px.cw, px.cx), 0);
}

TEST_F(ConsoleWindow, ClosingFreesTheConsoleAndReopens) {
  SendMessageA(rtlConsoleFrame(), WM_CLOSE, 0, 0);
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
  int w = -1, h = -1;
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 0);  // the grid went with it
  ASSERT_EQ(rtlConsoleOpen(), 1);
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 132);
  EXPECT_EQ(h, 512);
}

}  // namespace

namespace {

// The crash report dialog, driven from its own modal loop by a timer of the thread.
std::string gCrashShown, gCrashCaption;
bool gOwnerDisabled = false;
int gCrashStep = 0;

void CALLBACK driveCrash(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = GetActiveWindow();
  char buf[2100];
  switch (gCrashStep++) {
    case 0:
      GetWindowTextA(d, buf, sizeof buf);
      gCrashCaption = buf;
      GetDlgItemTextA(d, 1005, buf, sizeof buf);
      gCrashShown = buf;
      gOwnerDisabled = !IsWindowEnabled(rtlConsoleFrame());
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(1200, BN_CLICKED), 0);  // copy to clipboard
      break;
    default:
      KillTimer(nullptr, id);
      w32InjectKey(VK_ESCAPE, TRUE);  // Esc ends it
      w32InjectKey(VK_ESCAPE, FALSE);
      break;
  }
}

TEST_F(ConsoleWindow, CrashDialogShowsCopiesAndCloses) {
  const char* text = "C0000005\r\nSTATUS_ACCESS_VIOLATION\r\n\r\nThe instruction at 0x00401000 failed";
  gCrashStep = 0;
  SetTimer(nullptr, 0, 5, &driveCrash);
  EXPECT_EQ(rtlCrashDialog(nullptr, text), 1);
  EXPECT_EQ(gCrashCaption, "Runtime Error");
  EXPECT_EQ(gCrashShown, text);
  EXPECT_TRUE(gOwnerDisabled);  // owned by the console frame, which waits
  EXPECT_TRUE(IsWindowEnabled(rtlConsoleFrame()));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), text);
  GlobalUnlock(GetClipboardData(CF_TEXT));
  CloseClipboard();
}

}  // namespace

namespace {

// The settings dialog, answered from its own modal loop by a timer of the thread.
struct SettingsAnswer {
  const char* width;
  const char* height;
  const char* tabs;
  bool wrap;
  int button;
} gAnswer;
int gSettingsTicks = 0;

void CALLBACK answerSettings(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = GetActiveWindow();
  char caption[64];
  GetWindowTextA(d, caption, sizeof caption);
  if (std::string(caption) != "Zq TTY Settings") {
    if (++gSettingsTicks > 200) KillTimer(nullptr, id);
    return;
  }
  KillTimer(nullptr, id);
  SetDlgItemTextA(d, 1142, gAnswer.width);
  SetDlgItemTextA(d, 1147, gAnswer.height);
  SetDlgItemTextA(d, 1116, gAnswer.tabs);
  CheckDlgButton(d, 1002, gAnswer.wrap ? BST_CHECKED : BST_UNCHECKED);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(gAnswer.button, BN_CLICKED), 0);
  if (IsWindowVisible(d)) SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // refused: leave
}

TEST_F(ConsoleWindow, SettingsDialogSizesTheGrid) {
  struct Case {
    SettingsAnswer answer;
    int width, height, tabs;
    BOOL noWrap;
  } cases[] = {
      {{"200", "100", "4", false, IDOK}, 200, 100, 4, TRUE},
      {{"200", "100", "8", true, IDOK}, 200, 100, 8, FALSE},       // same size: the grid stays
      {{"300", "50", "2", true, IDCANCEL}, 200, 100, 8, FALSE},    // Cancel changes nothing
      {{"10", "50", "2", true, IDOK}, 200, 100, 8, FALSE},         // width below 20: refused
      {{"1024", "32768", "2", true, IDOK}, 200, 100, 8, FALSE},    // height above 32767: refused
      {{"1024", "32767", "33", true, IDOK}, 200, 100, 8, FALSE},   // tab size above 32: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer.width) + "x" + c.answer.height + " tab " + c.answer.tabs);
    rtlConsolePrint("kept?\n");
    gAnswer = c.answer;
    gSettingsTicks = 0;
    SetTimer(nullptr, 0, 5, &answerSettings);
    SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40008, 0);
    int w, h, tabs;
    BOOL noWrap;
    rtlConsoleGetSize(&w, &h);
    rtlConsoleGetLayout(&tabs, &noWrap);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(noWrap, c.noWrap);
    // The scroll range follows the grid.
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(rtlConsoleTextWindow(), SB_HORZ, &si);
    EXPECT_EQ((si.nMax + 1) % w, 0);
  }
}

}  // namespace

namespace {

// The wheel scrolls by whole notches (deltas add up), each the system's wheel lines, at most a
// page; line and page steps and "bottom" from the scroll bar.
TEST_F(ConsoleWindow, WheelAndScrollBarSteps) {
  HWND t = rtlConsoleTextWindow();
  auto pos = [&] {
    SCROLLINFO si{sizeof si, SIF_POS | SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    GetScrollInfo(t, SB_VERT, &si);
    return si;
  };
  int w, h;
  rtlConsoleGetSize(&w, &h);
  SCROLLINFO s0 = pos();
  int line = (s0.nMax + 1) / h;
  UINT lines = 0;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_GT(lines, 0u);
  int bottom = s0.nMax + 1 - static_cast<int>(s0.nPage);
  EXPECT_EQ(s0.nPos, bottom);  // the view starts where the cursor is
  struct Step {
    const char* what;
    UINT msg;
    WPARAM wp;
    int moved;  // lines, up negative
  } steps[] = {
      {"one notch up", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), -static_cast<int>(lines)},
      {"half a notch", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), 0},
      {"the other half", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), -static_cast<int>(lines)},
      {"one notch down", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), static_cast<int>(lines)},
      {"line up", WM_VSCROLL, SB_LINEUP, -1},
      {"line down", WM_VSCROLL, SB_LINEDOWN, 1},
  };
  int at = s0.nPos;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    SendMessageA(t, s.msg, s.wp, 0);
    at += s.moved * line;
    EXPECT_EQ(pos().nPos, at);
  }
  SendMessageA(t, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(pos().nPos, at - static_cast<int>(pos().nPage));
  SendMessageA(t, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(pos().nPos, 0);
  SendMessageA(t, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(pos().nPos, 0);  // not above the top
  SendMessageA(t, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(pos().nPos, bottom);
  SendMessageA(t, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(pos().nPos, bottom);  // nor below the bottom
  SendMessageA(t, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);
  EXPECT_EQ(pos().nPos, 100);
}

}  // namespace

namespace {

// The font dialog, answered from its own modal loop by a timer of the thread: what it offered
// and started from, then a face and a size chosen and a button pressed.
struct FontAnswer {
  const char* face;
  const char* points;
  int button;
} gFontAnswer;
std::vector<std::string> gFacesOffered;
std::string gStartFace, gStartPoints;
int gFontTicks = 0;

std::string listText(HWND list, LRESULT i) {
  char buf[64] = "";
  if (i != LB_ERR) SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
  return buf;
}

void CALLBACK answerFont(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = GetActiveWindow();
  char caption[64];
  GetWindowTextA(d, caption, sizeof caption);
  if (std::string(caption) != "Font") {
    if (++gFontTicks > 200) KillTimer(nullptr, id);
    return;
  }
  KillTimer(nullptr, id);
  HWND faces = GetDlgItem(d, 1136), sizes = GetDlgItem(d, 1138);
  gFacesOffered.clear();
  for (LRESULT i = 0, n = SendMessageA(faces, LB_GETCOUNT, 0, 0); i < n; i++) gFacesOffered.push_back(listText(faces, i));
  gStartFace = listText(faces, SendMessageA(faces, LB_GETCURSEL, 0, 0));
  gStartPoints = listText(sizes, SendMessageA(sizes, LB_GETCURSEL, 0, 0));
  SendMessageA(faces, LB_SETCURSEL,
               static_cast<WPARAM>(SendMessageA(faces, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(gFontAnswer.face))),
               0);
  SendMessageA(sizes, LB_SETCURSEL,
               static_cast<WPARAM>(SendMessageA(sizes, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(gFontAnswer.points))),
               0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(gFontAnswer.button, BN_CLICKED), 0);
}

// The line height of a font as the console measures it.
int lineHeightOf(const char* face, int points) {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  strcpy(lf.lfFaceName, face);
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight + tm.tmExternalLeading;
}

// The font dialog offers fixed-pitch faces, starts from the console's font, and on OK keeps the
// chosen one in the settings record and lays the text area out in its cells.
TEST_F(ConsoleWindow, FontDialogSetsTheConsoleFont) {
  RtlModuleStateRecord saved = *rtlModuleState();
  struct Restore {
    RtlModuleStateRecord* r;
    ~Restore() { SetModuleState(r); }
  } restore{&saved};
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  struct Case {
    FontAnswer answer;
    const char* startFace;
    const char* startPoints;
    const char* face;  // the console's font afterwards
    int points;
  } cases[] = {
      {{"Lucida Console", "14", IDOK}, "Courier New", "10", "Lucida Console", 14},
      {{"Courier New", "24", IDCANCEL}, "Lucida Console", "14", "Lucida Console", 14},  // Cancel keeps it
      {{"Courier New", "8", IDOK}, "Lucida Console", "14", "Courier New", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer.face) + " " + c.answer.points);
    gFontAnswer = c.answer;
    gFontTicks = 0;
    gStartFace.clear();
    SetTimer(nullptr, 0, 5, &answerFont);
    SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40009, 0);
    EXPECT_EQ(gStartFace, c.startFace);
    EXPECT_EQ(gStartPoints, c.startPoints);
    EXPECT_NE(std::find(gFacesOffered.begin(), gFacesOffered.end(), "Courier New"), gFacesOffered.end());
    const LOGFONTA& f = rtlModuleState()->font;
    EXPECT_STREQ(f.lfFaceName, c.face);
    EXPECT_EQ(f.lfHeight, -MulDiv(c.points, dpi, 72));
    // The text area's rows are the font's lines.
    int w, h;
    rtlConsoleGetSize(&w, &h);
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(rtlConsoleTextWindow(), SB_VERT, &si);
    EXPECT_EQ(si.nMax + 1, h * lineHeightOf(c.face, c.points));
  }
}

}  // namespace

// ---- the settings record ------------------------------------------------------------------

// The record as the host would hand it over: the library's defaults, shown, with the given
// rectangle, flags, show command and colours.
RtlModuleStateRecord hostRecord(RECT r, DWORD flags, DWORD show, COLORREF bg, COLORREF fg) {
  RtlModuleStateRecord rec;
  rtlModuleStateDefaults(&rec);
  rec.left = r.left;
  rec.top = r.top;
  rec.right = r.right;
  rec.bottom = r.bottom;
  rec.flags = flags;
  rec.showCommand = show;
  rec.background = bg;
  rec.text = fg;
  return rec;
}

// A screen pixel (0x00RRGGBB) near a colour value (0x00BBGGRR): every channel within 0x30.
bool near(DWORD px, COLORREF c) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 0x30; };
  return close((px >> 16) & 0xFF, GetRValue(c)) && close((px >> 8) & 0xFF, GetGValue(c)) && close(px & 0xFF, GetBValue(c));
}

// The record in force before a test, handed back without "create hidden" so that later consoles
// of this process show.
struct RecordRestorer {
  RtlModuleStateRecord saved = *rtlModuleState();
  ~RecordRestorer() {
    saved.flags &= ~0x80u;
    SetModuleState(&saved);
  }
};

RECT workArea() {
  RECT a;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &a, 0);
  return a;
}

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each record opens the console: the frame at its rectangle moved into the work area (size kept),
// on top, hidden or maximised as it says, and the text area in its colours (equal ones: white on
// black).
TEST_F(ConsoleWindow, OpensAsTheRecordSays) {
  RecordRestorer restore;
  const RECT a = workArea();
  struct Case {
    const char* what;
    RECT rect;
    DWORD flags, show;
    COLORREF bg, fg;
    RECT want;
    bool topmost, visible, zoomed;
    COLORREF wantBg, wantFg;
  } cases[] = {
      {"inside", {60, 50, 660, 450}, 0, 0, RGB(0, 0x40, 0x40), RGB(0xFF, 0xFF, 0), {60, 50, 660, 450}, false, true,
       false, RGB(0, 0x40, 0x40), RGB(0xFF, 0xFF, 0)},
      {"past the right and bottom edges",
       {a.right - 100, a.bottom - 50, a.right + 500, a.bottom + 350}, 0, 1, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF),
       {a.right - 600, a.bottom - 400, a.right, a.bottom}, false, true, false, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF)},
      {"on a monitor that is gone", {-3000, -2000, -2400, -1600}, 0, 0, RGB(0x80, 0, 0), RGB(0, 0xFF, 0),
       {a.left, a.top, a.left + 600, a.top + 400}, false, true, false, RGB(0x80, 0, 0), RGB(0, 0xFF, 0)},
      {"always on top", {10, 20, 510, 320}, 0x10, 0, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF), {10, 20, 510, 320}, true,
       true, false, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF)},
      {"equal colours", {10, 20, 510, 320}, 0, 0, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56), {10, 20, 510, 320},
       false, true, false, RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF)},
      {"maximised", {10, 20, 510, 320}, 0, SW_SHOWMAXIMIZED, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF), {}, false, true,
       true, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF)},
      {"created hidden", {10, 20, 510, 320}, 0x80, 0, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF), {10, 20, 510, 320},
       false, false, false, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageA(rtlConsoleFrame(), WM_CLOSE, 0, 0);
    ASSERT_EQ(rtlConsoleFrame(), nullptr);
    RtlModuleStateRecord rec = hostRecord(c.rect, c.flags, c.show, c.bg, c.fg);
    ASSERT_EQ(SetModuleState(&rec), 1);
    ASSERT_EQ(rtlConsoleOpen(), 1);
    rtlConsolePrint("##########\n");
    w32RunUntilIdle();
    HWND f = rtlConsoleFrame();
    RECT r;
    GetWindowRect(f, &r);
    if (c.zoomed) {
      EXPECT_TRUE(IsZoomed(f));
    } else {
      EXPECT_TRUE(sameRect(r, c.want)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
    EXPECT_EQ((GetWindowLongA(f, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmost);
    EXPECT_EQ(IsWindowVisible(f) != FALSE, c.visible);
    // The placement it opened at is the record's from now on.
    EXPECT_EQ(rtlModuleState()->left, c.zoomed ? c.rect.left : c.want.left);
    EXPECT_EQ(rtlModuleState()->bottom, c.zoomed ? c.rect.bottom : c.want.bottom);
    if (!c.visible) continue;
    // The printed row at the top of the view.
    const int row = gridRowStarting("##########");
    ASSERT_GE(row, 0);
    SendMessageA(rtlConsoleTextWindow(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row * TextPixels().lh), 0);
    w32RunUntilIdle();
    int cx = 0, cy = 0;
    w32CaptureWindow(rtlConsoleTextWindow(), TRUE, nullptr, &cx, &cy);
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
    ASSERT_TRUE(w32CaptureWindow(rtlConsoleTextWindow(), TRUE, px.data(), &cx, &cy));
    int bg = 0, fg = 0;
    for (DWORD p : px) {
      bg += near(p, c.wantBg);
      fg += near(p, c.wantFg);
    }
    EXPECT_GT(bg, cx * cy / 2) << "background";
    EXPECT_GT(fg, 20) << "text";
  }
}

// Moving and sizing the frame writes its rectangle into the record; closing keeps it, and the
// next console opens there.  A record handed over while the console is open moves it at once.
TEST_F(ConsoleWindow, PlacementIsSavedAndFollowsTheRecord) {
  RecordRestorer restore;
  HWND f = rtlConsoleFrame();
  SetWindowPos(f, nullptr, 130, 90, 610, 380, SWP_NOZORDER);
  w32RunUntilIdle();
  RtlModuleStateRecord got;
  got.size = RTL_MODULE_STATE_SIZE;
  ASSERT_EQ(GetModuleState(&got), 1);
  EXPECT_TRUE(sameRect(RECT{got.left, got.top, got.right, got.bottom}, RECT{130, 90, 740, 470}));
  EXPECT_EQ(got.showCommand, static_cast<DWORD>(SW_SHOWNORMAL));
  ShowWindow(f, SW_MAXIMIZE);
  w32RunUntilIdle();
  ASSERT_EQ(GetModuleState(&got), 1);
  EXPECT_EQ(got.left, 130) << "the normal rectangle is kept while maximised";
  EXPECT_EQ(got.showCommand, static_cast<DWORD>(SW_SHOWMAXIMIZED));
  ShowWindow(f, SW_RESTORE);
  SendMessageA(f, WM_CLOSE, 0, 0);
  ASSERT_EQ(rtlConsoleOpen(), 1);
  RECT r;
  GetWindowRect(rtlConsoleFrame(), &r);
  EXPECT_TRUE(sameRect(r, RECT{130, 90, 740, 470}));

  rtlConsolePrint("before the new record\n");
  RtlModuleStateRecord rec = hostRecord(RECT{-500, 40, 100, 440}, 0x10, 0, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF));
  rec.width = 80;
  rec.height = 100;
  ASSERT_EQ(SetModuleState(&rec), 1);
  w32RunUntilIdle();
  int w = 0, h = 0;
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(gridRowStarting("before the new record"), -1) << "a new blank grid";
  const RECT a = workArea();
  GetWindowRect(rtlConsoleFrame(), &r);
  EXPECT_TRUE(sameRect(r, RECT{a.left, 40, a.left + 600, 440}));
  EXPECT_NE(GetWindowLongA(rtlConsoleFrame(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // Closing through a null record saves the placement and closes the console.
  ASSERT_EQ(SetModuleState(nullptr), 1);
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
  EXPECT_EQ(rtlModuleState()->left, a.left);
}
