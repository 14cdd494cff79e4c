// The results console windows run through a real query: the frame, its text area over the grid
// and its status bar; Pause and Abort by clicks injected on the buttons; titles, counters and
// the close box as the run state changes; selection and copying; the menu's check marks; the
// settings, font and crash report dialogs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <zqtest.h>

#include "console.h"
#include "consolewnd.h"
#include "ideinfo.h"
#include "rtl_test_code.h"
#include "runner.h"
#include "sysservices.h"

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

bool driveCrash(HWND d) {
  char buf[2100];
  switch (gCrashStep++) {
    case 0:
      GetWindowTextA(d, buf, sizeof buf);
      gCrashCaption = buf;
      GetDlgItemTextA(d, 1005, buf, sizeof buf);
      gCrashShown = buf;
      gOwnerDisabled = !IsWindowEnabled(rtlConsoleFrame());
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(1200, BN_CLICKED), 0);  // copy to clipboard
      return false;
    default:
      w32InjectKey(VK_ESCAPE, TRUE);  // Esc ends it
      w32InjectKey(VK_ESCAPE, FALSE);
      return true;
  }
}

TEST_F(ConsoleWindow, CrashDialogShowsCopiesAndCloses) {
  const char* text = "C0000005\r\nSTATUS_ACCESS_VIOLATION\r\n\r\nThe instruction at 0x00401000 failed";
  gCrashStep = 0;
  zqtest::ModalDriver driver(&driveCrash);
  EXPECT_EQ(rtlCrashDialog(nullptr, text), 1);
  EXPECT_TRUE(driver.done());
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

bool answerSettings(HWND d) {
  char caption[64] = "";
  GetWindowTextA(d, caption, sizeof caption);
  if (std::string(caption) != "Zq TTY Settings") return false;
  SetDlgItemTextA(d, 1142, gAnswer.width);
  SetDlgItemTextA(d, 1147, gAnswer.height);
  SetDlgItemTextA(d, 1116, gAnswer.tabs);
  CheckDlgButton(d, 1002, gAnswer.wrap ? BST_CHECKED : BST_UNCHECKED);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(gAnswer.button, BN_CLICKED), 0);
  if (IsWindowVisible(d)) SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // refused: leave
  return true;
}

TEST_F(ConsoleWindow, SettingsDialogSizesTheGrid) {
  struct KeepRecord {
    RtlModuleStateRecord saved = *rtlModuleState();
    BOOL given = rtlModuleStateFromHost();
    ~KeepRecord() { rtlModuleStateSet(&saved, given); }
  } keep;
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
    {
      zqtest::ModalDriver driver(&answerSettings);
      SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40008, 0);
      EXPECT_TRUE(driver.done());
    }
    int w, h, tabs;
    BOOL noWrap;
    rtlConsoleGetSize(&w, &h);
    rtlConsoleGetLayout(&tabs, &noWrap);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(noWrap, c.noWrap);
    // The record keeps what the console has.
    EXPECT_EQ(rtlModuleState()->width, c.width);
    EXPECT_EQ(rtlModuleState()->height, c.height);
    EXPECT_EQ(rtlModuleState()->tabSize, c.tabs);
    EXPECT_EQ(rtlModuleState()->noWrap, c.noWrap ? 1u : 0u);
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

// The font chooser, answered from its own modal loop by a timer of the thread: what it offered
// and started from, then a face, a size and a colour chosen (as clicks on the lists would) and a
// button pressed.
struct FontAnswer {
  const char* face;
  const char* points;
  const char* colour;
  int button;
} gFontAnswer;
std::vector<std::string> gFacesOffered;
std::string gStartFace, gStartPoints;

std::string listText(HWND list, LRESULT i) {
  char buf[64] = "";
  if (i != LB_ERR) SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
  return buf;
}

void choose(HWND d, int id, UINT find, UINT select, WORD notify, const char* text) {
  HWND c = GetDlgItem(d, id);
  LRESULT i = SendMessageA(c, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  SendMessageA(c, select, static_cast<WPARAM>(i), 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, notify), reinterpret_cast<LPARAM>(c));
}

bool answerFont(HWND d) {
  char caption[64] = "";
  GetWindowTextA(d, caption, sizeof caption);
  if (std::string(caption) != "Font") return false;
  HWND faces = GetDlgItem(d, 1136), sizes = GetDlgItem(d, 1138);
  gFacesOffered.clear();
  for (LRESULT i = 0, n = SendMessageA(faces, LB_GETCOUNT, 0, 0); i < n; i++) gFacesOffered.push_back(listText(faces, i));
  gStartFace = listText(faces, SendMessageA(faces, LB_GETCURSEL, 0, 0));
  gStartPoints = listText(sizes, SendMessageA(sizes, LB_GETCURSEL, 0, 0));
  choose(d, 1136, LB_FINDSTRINGEXACT, LB_SETCURSEL, LBN_SELCHANGE, gFontAnswer.face);
  choose(d, 1138, LB_FINDSTRINGEXACT, LB_SETCURSEL, LBN_SELCHANGE, gFontAnswer.points);
  choose(d, 1139, CB_FINDSTRINGEXACT, CB_SETCURSEL, CBN_SELCHANGE, gFontAnswer.colour);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(gFontAnswer.button, BN_CLICKED), 0);
  return true;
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

// The font chooser offers fixed-pitch faces only, starts from the console's font and text
// colour, and on OK keeps the chosen font and colour in the settings record and lays the text
// area out in the font's cells.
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
    const char* face;  // the console's font and text colour afterwards
    int points;
    COLORREF text;
  } cases[] = {
      {{"Liberation Mono", "14", "Yellow", IDOK}, "Courier New", "10", "Liberation Mono", 14, RGB(255, 255, 0)},
      {{"Liberation Mono", "24", "Red", IDCANCEL}, "Liberation Mono", "14", "Liberation Mono", 14, RGB(255, 255, 0)},
      {{"Liberation Mono", "8", "White", IDOK}, "Liberation Mono", "14", "Liberation Mono", 8, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer.face) + " " + c.answer.points);
    gFontAnswer = c.answer;
    gStartFace.clear();
    {
      zqtest::ModalDriver driver(&answerFont);
      SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40009, 0);
      EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(gStartFace, c.startFace);
    EXPECT_EQ(gStartPoints, c.startPoints);
    EXPECT_NE(std::find(gFacesOffered.begin(), gFacesOffered.end(), "Liberation Mono"), gFacesOffered.end());
    EXPECT_EQ(std::find(gFacesOffered.begin(), gFacesOffered.end(), "Liberation Sans"), gFacesOffered.end())
        << "a variable-pitch face";
    const LOGFONTA& f = rtlModuleState()->font;
    EXPECT_STREQ(f.lfFaceName, c.face);
    EXPECT_EQ(f.lfHeight, -MulDiv(c.points, dpi, 72));
    EXPECT_EQ(rtlModuleState()->text, c.text);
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

// A record handed over while the console is open places it and shows nothing (a project that is
// opened brings its record): a hidden console stays hidden, and a shown one neither comes up
// over the host's active window nor takes the activation from it.
TEST_F(ConsoleWindow, ARecordForAnOpenConsoleShowsNothing) {
  RecordRestorer restore;
  HWND f = rtlConsoleFrame();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqConsoleHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "ZqConsoleHost", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, NULL,
                              NULL, NULL, NULL);
  ASSERT_TRUE(host);
  struct Case {
    const char* what;
    bool shown;
  } cases[] = {{"hidden", false}, {"shown behind the host", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(f, c.shown ? SW_SHOWNOACTIVATE : SW_HIDE);
    SetActiveWindow(host);
    w32RunUntilIdle();
    ASSERT_EQ(GetActiveWindow(), host);
    RtlModuleStateRecord rec = hostRecord(RECT{120, 80, 620, 380}, 0, SW_SHOWNORMAL, RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xFF));
    ASSERT_EQ(SetModuleState(&rec), 1);
    w32RunUntilIdle();
    EXPECT_EQ(IsWindowVisible(f) != FALSE, c.shown);
    EXPECT_EQ(GetActiveWindow(), host);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(f, &wp);
    EXPECT_TRUE(sameRect(wp.rcNormalPosition, RECT{120, 80, 620, 380}));
  }
  DestroyWindow(host);
  ShowWindow(f, SW_SHOWNORMAL);
}

// ---- flags, log and shell ------------------------------------------------------------------

namespace {

// A scratch folder that is the current folder while it lives.
struct ScratchFolder {
  std::string path, before;
  ScratchFolder() {
    char buf[MAX_PATH];
    GetCurrentDirectoryA(sizeof buf, buf);
    before = buf;
    GetTempPathA(sizeof buf, buf);
    static int serial = 0;
    path = std::string(buf) + "zqconsole_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
    CreateDirectoryA(path.c_str(), nullptr);
    SetCurrentDirectoryA(path.c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
  ~ScratchFolder() {
    HANDLE log = rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
    if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
    SetCurrentDirectoryA(before.c_str());
    for (const char* n : {"RESULTS.LOG", "other.log", "chosen.log"}) DeleteFileA(file(n).c_str());
    RemoveDirectoryA(path.c_str());
  }
};

bool fileHolds(const std::string& path, const char* text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buf[4096];
  DWORD n = 0;
  ReadFile(f, buf, sizeof buf - 1, &n, nullptr);
  CloseHandle(f);
  buf[n] = 0;
  return std::strstr(buf, text) != nullptr;
}

std::vector<std::string> gBoxes;
int recordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  gBoxes.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

bool checked(HMENU m, UINT id) { return (GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

std::string itemText(HMENU m, UINT id) {
  char buf[MAX_PATH + 16] = "";
  GetMenuStringA(m, id, buf, sizeof buf, MF_BYCOMMAND);
  return buf;
}

// The console flags are the record's: a record handed over shows in the menus' check marks and
// the query's banners, and the menus' toggles are what GetModuleState reports.
TEST_F(ConsoleWindow, FlagsAreTheRecords) {
  RecordRestorer restore;
  RtlModuleStateRecord rec;
  rtlModuleStateDefaults(&rec);
  rec.flags = RTL_CON_STAMP_BACKTRACKS | RTL_CON_BEEP | 0x10 | RTL_CON_HIDE_IN_TRAY | RTL_CON_PRIORITY_ABOVE;
  ASSERT_EQ(SetModuleState(&rec), 1);
  HWND f = rtlConsoleFrame();
  HMENU options = GetSubMenu(GetMenu(f), 2), priority = GetSubMenu(options, 0);
  SendMessageA(f, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), 2);
  SendMessageA(f, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(priority), 0);
  struct Check {
    HMENU menu;
    UINT id;
    bool on;
  } checks[] = {{options, 40002, false}, {options, 40003, true}, {options, 40004, false}, {options, 40015, true},
                {options, 40005, true},  {options, 40016, true}, {priority, 40013, true}, {priority, 40011, false}};
  for (const Check& c : checks) EXPECT_EQ(checked(c.menu, c.id), c.on) << c.id;
  EXPECT_TRUE(GetWindowLongA(f, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The toggles land in the record.
  for (UINT cmd : {40002u, 40003u, 40005u, 40012u}) SendMessageA(f, WM_COMMAND, cmd, 0);
  RtlModuleStateRecord got;
  got.size = RTL_MODULE_STATE_SIZE;
  ASSERT_EQ(GetModuleState(&got), 1);
  EXPECT_EQ(got.flags, static_cast<DWORD>(RTL_CON_STAMP_TIME | RTL_CON_BEEP | RTL_CON_HIDE_IN_TRAY |
                                          RTL_CON_PRIORITY_BELOW));
  EXPECT_FALSE(GetWindowLongA(f, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // A query's banners follow the record's stamps.
  rec.flags = RTL_CON_STAMP_BACKTRACKS;
  ASSERT_EQ(SetModuleState(&rec), 1);
  solutionsToGive = 1;
  startQuery(RTL_INIT_ALL);
  release = true;
  waitDone();
  EXPECT_GE(gridRowStarting("___ Solution: 1 _________________ [Backtracks: "), 0);
}

// Logging as the record says: an empty path logs to RESULTS.LOG in the current folder, a path of
// its own is used once logging is switched on, and a file that cannot be opened is reported and
// switches logging off.
TEST_F(ConsoleWindow, LogFollowsTheRecord) {
  RecordRestorer restore;
  ScratchFolder scratch;
  gBoxes.clear();
  w32SetMessageBoxHook(&recordBox);
  struct Case {
    const char* what;
    const char* path;
    DWORD flags;
    bool toggle;           // then "&Log Output"
    const char* file;      // where the line goes, NULL: nowhere
    bool loggingAfter;
    const char* itemText;  // the log item's text
    size_t boxes;
  } cases[] = {
      {"empty path", "", 0x20, false, "RESULTS.LOG", true, "Log to RESULTS.LOG", 0},
      {"own path, off", "other.log", 0, false, nullptr, false, "Log to other.log", 0},
      {"own path switched on", "other.log", 0, true, "other.log", true, "Log to other.log", 0},
      {"missing folder", "no/such/folder/x.log", 0x20, false, nullptr, false, "Log to no/such/folder/x.log", 1},
      {"missing folder switched on", "no/such/folder/x.log", 0, true, nullptr, false, "Log to no/such/folder/x.log",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gBoxes.clear();
    RtlModuleStateRecord rec;
    rtlModuleStateDefaults(&rec);
    rec.flags = c.flags;
    std::strcpy(rec.logPath, c.path);
    ASSERT_EQ(SetModuleState(&rec), 1);
    HWND f = rtlConsoleFrame();
    if (c.toggle) SendMessageA(f, WM_COMMAND, 40001, 0);
    std::string line = std::string("logged: ") + c.what;
    rtlConsolePrint((line + "\n").c_str());
    EXPECT_EQ(rtlConsoleGetLogFile() != INVALID_HANDLE_VALUE, c.loggingAfter);
    EXPECT_EQ((rtlModuleState()->flags & 0x20) != 0, c.loggingAfter);
    HMENU file = GetSubMenu(GetMenu(f), 0);
    SendMessageA(f, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(checked(file, 40001), c.loggingAfter);
    EXPECT_EQ(itemText(file, 40001), c.itemText);
    ASSERT_EQ(gBoxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(gBoxes[0], std::string("Zq Runtime Message: Error opening log file \"") + c.path + "\"");
    }
    rtlConsoleFlushLog();  // the log is written a page at a time: a reader flushes it first
    if (c.file) {
      EXPECT_TRUE(fileHolds(scratch.file(c.file), line.c_str()));
    }
    CloseHandle(rtlConsoleSetLogFile(INVALID_HANDLE_VALUE));
  }
  w32SetMessageBoxHook(nullptr);
}

// A window of the console that cannot be made is reported through the support box, and the
// console stays closed.
const char* gRefusedClass = nullptr;
LRESULT CALLBACK refuseClass(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    const char* cls = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs->lpszClass;
    if (HIWORD(reinterpret_cast<ULONG_PTR>(cls)) && std::strcmp(cls, gRefusedClass) == 0) return 1;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(ConsoleWindow, WindowsThatCannotBeMadeAreReportedThroughTheSupportBox) {
  struct Case {
    const char* refused;
    std::vector<std::string> boxes;
  } cases[] = {
      {"FrameTextOutClass", {"Support Debug Message: Cannot create TTY window"}},
      {"TextOutClass",
       {"Support Debug Message: \nCan't Create TTY Child Window\n", "Support Debug Message: Cannot create TTY window"}},
  };
  w32SetMessageBoxHook(&recordBox);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    SendMessageA(rtlConsoleFrame(), WM_CLOSE, 0, 0);
    ASSERT_EQ(rtlConsoleFrame(), nullptr);
    gBoxes.clear();
    gRefusedClass = c.refused;
    HHOOK hook = SetWindowsHookExA(WH_CBT, &refuseClass, nullptr, GetCurrentThreadId());
    EXPECT_EQ(rtlConsoleOpen(), 0);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(rtlConsoleFrame(), nullptr);
    EXPECT_EQ(gBoxes, c.boxes);
    ASSERT_EQ(rtlConsoleOpen(), 1);
  }
  w32SetMessageBoxHook(nullptr);
}

std::vector<std::string> gShellCalls;
HINSTANCE WINAPI recordShell(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  gShellCalls.push_back(std::string(verb ? verb : "(null)") + " " + (file ? file : "(null)"));
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

// "View Log File" opens the log with the shell, "Open Log File Containing Folder" its folder: the
// drive and directory of the path, a bare name's being the current folder.
TEST_F(ConsoleWindow, ViewLogAndItsFolderThroughTheShell) {
  RecordRestorer restore;
  ScratchFolder scratch;
  w32SetShellExecuteHook(reinterpret_cast<W32ShellExecuteHook>(&recordShell));
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string here = cwd;
  struct Case {
    std::string path, view, folder;
  } cases[] = {
      {"", "open RESULTS.LOG", "open " + here + "/"},
      {scratch.file("other.log"), "open " + scratch.file("other.log"), "open " + scratch.path + "/"},
      {"C:\\logs\\run.log", "open C:\\logs\\run.log", "open C:\\logs\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RtlModuleStateRecord rec;
    rtlModuleStateDefaults(&rec);
    rec.flags = 0;
    std::strcpy(rec.logPath, c.path.c_str());
    ASSERT_EQ(SetModuleState(&rec), 1);
    gShellCalls.clear();
    SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40020, 0);
    SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40019, 0);
    ASSERT_EQ(gShellCalls.size(), 2u);
    EXPECT_EQ(gShellCalls[0], c.view);
    EXPECT_EQ(gShellCalls[1], c.folder);
  }
  w32SetShellExecuteHook(nullptr);
}

// "New Log File...": the open dialog as the console asks for it, answered from its own modal
// loop; the file chosen (the default extension added) becomes the log path and the log is
// opened again there.  Cancel keeps the path.
struct FileAnswer {
  std::string name;
  int button;
} gFileAnswer;
std::string gFileCaption, gFileFilters;
bool gReadOnlyShown = true;

bool answerFile(HWND d) {
  char caption[64] = "";
  GetWindowTextA(d, caption, sizeof caption);
  if (!GetDlgItem(d, 1152)) return false;
  gFileCaption = caption;
  gFileFilters.clear();
  HWND types = GetDlgItem(d, 1136);
  for (LRESULT i = 0, n = SendMessageA(types, CB_GETCOUNT, 0, 0); i < n; i++) {
    char t[64] = "";
    SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
    gFileFilters += std::string(t) + ";";
  }
  HWND readOnly = GetDlgItem(d, 1040);
  gReadOnlyShown = readOnly && IsWindowVisible(readOnly);
  SetDlgItemTextA(d, 1152, gFileAnswer.name.c_str());
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(gFileAnswer.button, BN_CLICKED), 0);
  return true;
}

TEST_F(ConsoleWindow, NewLogFileChoosesTheLog) {
  RecordRestorer restore;
  ScratchFolder scratch;
  RtlModuleStateRecord rec;
  rtlModuleStateDefaults(&rec);
  rec.flags = 0x20;
  std::strcpy(rec.logPath, scratch.file("other.log").c_str());
  ASSERT_EQ(SetModuleState(&rec), 1);
  struct Case {
    FileAnswer answer;
    std::string path;  // the log path afterwards
  } cases[] = {
      {{scratch.file("chosen"), IDCANCEL}, scratch.file("other.log")},
      {{scratch.file("chosen"), IDOK}, scratch.file("chosen.log")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.button == IDOK ? "OK" : "Cancel");
    gFileAnswer = c.answer;
    gFileCaption.clear();
    {
      zqtest::ModalDriver driver(&answerFile);
      SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40006, 0);
      EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(gFileCaption, "Open File");
    EXPECT_EQ(gFileFilters, "Log Files;All Files (*.*);");
    EXPECT_FALSE(gReadOnlyShown);
    EXPECT_EQ(std::string(rtlModuleState()->logPath), c.path);
    rtlConsolePrint("after the choice\n");
    rtlConsoleFlushLog();
    EXPECT_TRUE(fileHolds(c.path, "after the choice"));
  }
}

}  // namespace

namespace {

// The settings dialog driven step by step from its own modal loop (one step a tick): the spins'
// ranges and positions read, the fields stepped with the arrow keys, the colour chooser opened
// from "..." and answered, the swatch read back, OK.
struct SpinSeen {
  int lo = 0, hi = 0, pos = 0;
};
std::map<int, SpinSeen> gSpins;
std::map<int, std::string> gFieldsAfterKeys;
COLORREF gChooserStart = CLR_INVALID;
bool gSwatchShowsChoice = false, gCustomKept = false;
int gSettingsStep = 0;
HWND gSettingsDialog = nullptr;

bool swatchIs(HWND d, int id, COLORREF c) {
  int cx = 0, cy = 0;
  HWND s = GetDlgItem(d, id);
  w32CaptureWindow(s, TRUE, nullptr, &cx, &cy);
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  if (!cx || !cy || !w32CaptureWindow(s, TRUE, px.data(), &cx, &cy)) return false;
  return near(px[static_cast<size_t>(cy / 2) * cx + cx / 2], c);
}

void key(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}

// One step a tick, each waiting for its dialog; true when done.
bool driveSettings(HWND d) {
  char caption[64] = "";
  GetWindowTextA(d, caption, sizeof caption);
  const std::string cap = caption;
  switch (gSettingsStep) {
    case 0:  // the settings dialog: spins, then arrow keys in the width, height and tab fields
      if (cap != "Zq TTY Settings") return false;
      gSettingsDialog = d;
      for (int spin : {1144, 1146, 1113}) {
        SpinSeen s;
        SendDlgItemMessageA(d, spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&s.lo), reinterpret_cast<LPARAM>(&s.hi));
        s.pos = static_cast<int>(SendDlgItemMessageA(d, spin, UDM_GETPOS32, 0, 0));
        gSpins[spin] = s;
      }
      SetDlgItemTextA(d, 1116, "32");
      SetFocus(GetDlgItem(d, 1142));
      key(VK_UP);
      gSettingsStep++;
      return false;
    case 1:
      SetFocus(GetDlgItem(d, 1147));
      key(VK_DOWN);
      gSettingsStep++;
      return false;
    case 2:
      SetFocus(GetDlgItem(d, 1116));
      key(VK_UP);  // at the top of its range
      gSettingsStep++;
      return false;
    case 3: {
      char buf[16];
      for (int f : {1142, 1147, 1116}) {
        GetDlgItemTextA(d, f, buf, sizeof buf);
        gFieldsAfterKeys[f] = buf;
      }
      gSettingsStep++;
      PostMessageA(d, WM_COMMAND, MAKEWPARAM(1148, BN_CLICKED), 0);  // "..." of the text colour
      return false;
    }
    case 4: {  // the colour chooser: where it starts, then 10, 20, 30, added to the custom colours
      if (cap != "Color") return false;
      char r[8], g[8], b[8];
      GetDlgItemTextA(d, 706, r, sizeof r);
      GetDlgItemTextA(d, 707, g, sizeof g);
      GetDlgItemTextA(d, 708, b, sizeof b);
      gChooserStart = RGB(std::atoi(r), std::atoi(g), std::atoi(b));
      SetDlgItemTextA(d, 706, "10");
      SetDlgItemTextA(d, 707, "20");
      SetDlgItemTextA(d, 708, "30");
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(712, BN_CLICKED), 0);  // "Add to Custom Colors"
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      gSettingsStep++;
      return false;
    }
    case 5:  // back in the settings dialog, its swatch repainted; the chooser once more
      if (d != gSettingsDialog) return false;
      w32RunUntilIdle();
      gSwatchShowsChoice = swatchIs(d, 1150, RGB(10, 20, 30));
      gSettingsStep++;
      PostMessageA(d, WM_COMMAND, MAKEWPARAM(1148, BN_CLICKED), 0);
      return false;
    case 6:  // it starts at the custom colour kept from the last time (the swatch it focuses)
      if (cap != "Color") return false;
      w32RunUntilIdle();
      gCustomKept = GetFocus() && swatchIs(d, GetDlgCtrlID(GetFocus()), RGB(10, 20, 30));
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      gSettingsStep++;
      return false;
    case 7:
      if (d != gSettingsDialog) return false;
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return true;
    default: return true;
  }
}

TEST_F(ConsoleWindow, SettingsSpinsAndColourChooser) {
  RecordRestorer restore;
  RtlModuleStateRecord rec;
  rtlModuleStateDefaults(&rec);
  rec.flags = 0;
  rec.text = RGB(0xFF, 0xFF, 0);
  ASSERT_EQ(SetModuleState(&rec), 1);
  gSettingsStep = 0;
  gCustomKept = false;
  gSpins.clear();
  gFieldsAfterKeys.clear();
  {
    zqtest::ModalDriver driver(&driveSettings);
    SendMessageA(rtlConsoleFrame(), WM_COMMAND, 40008, 0);
    ASSERT_TRUE(driver.done()) << "the dialogs were not driven to the end, step " << gSettingsStep;
  }
  ASSERT_EQ(gSettingsStep, 7);
  EXPECT_TRUE(gCustomKept) << "the custom colours are kept between choosers";
  struct Spin {
    int id, lo, hi, pos;
  } spins[] = {{1144, 20, 1024, 132}, {1146, 4, 32767, 512}, {1113, 1, 32, 8}};
  for (const Spin& s : spins) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(gSpins[s.id].lo, s.lo);
    EXPECT_EQ(gSpins[s.id].hi, s.hi);
    EXPECT_EQ(gSpins[s.id].pos, s.pos);
  }
  EXPECT_EQ(gFieldsAfterKeys[1142], "133");
  EXPECT_EQ(gFieldsAfterKeys[1147], "511");
  EXPECT_EQ(gFieldsAfterKeys[1116], "32");
  EXPECT_EQ(gChooserStart, RGB(0xFF, 0xFF, 0)) << "the chooser starts at the text colour";
  EXPECT_TRUE(gSwatchShowsChoice);
  int w, h;
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 133);
  EXPECT_EQ(h, 511);
  EXPECT_EQ(rtlModuleState()->text, RGB(10, 20, 30));
  EXPECT_EQ(rtlModuleState()->background, rec.background);
  EXPECT_EQ(rtlModuleState()->tabSize, 32);
}

}  // namespace

namespace {

// The colour of the run-state sign's disc in the frame's big icon (drawn on white): it lies low in
// the picture, below the sign.
COLORREF iconBadge() {
  HICON icon = reinterpret_cast<HICON>(SendMessageA(rtlConsoleFrame(), WM_GETICON, ICON_BIG, 0));
  if (!icon) return CLR_INVALID;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all = {0, 0, 32, 32};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  COLORREF c = GetPixel(dc, 22, 29);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return c;
}

enum Hue { Other, Red, Green, Amber };
Hue hueOf(COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (r > 0xA0 && g < 0x60 && b < 0x60) return Red;
  if (g > 0x80 && r < 0x60 && b < 0x60) return Green;
  if (r > 0xA0 && g > 0x80 && b < 0x60) return Amber;
  return Other;
}

// The frame's icons follow the run state: stopped (106, red), running (107, green), paused (104,
// amber), both sizes.
TEST_F(ConsoleWindow, IconFollowsTheRunState) {
  HMODULE lib = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&rtlConsoleOpen), &lib);
  auto icons = [&](int id) {
    HICON big = LoadIconA(lib, MAKEINTRESOURCEA(id));
    HICON small = static_cast<HICON>(LoadImageA(lib, MAKEINTRESOURCEA(id), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    HWND f = rtlConsoleFrame();
    return big && small && reinterpret_cast<HICON>(SendMessageA(f, WM_GETICON, ICON_BIG, 0)) == big &&
           reinterpret_cast<HICON>(SendMessageA(f, WM_GETICON, ICON_SMALL, 0)) == small;
  };
  tick();
  EXPECT_TRUE(icons(106));
  EXPECT_EQ(hueOf(iconBadge()), Red);
  startQuery();
  EXPECT_TRUE(icons(107));
  EXPECT_EQ(hueOf(iconBadge()), Green);
  clickOn(GetDlgItem(rtlConsoleStatusBar(), 101));
  tick();
  EXPECT_TRUE(icons(104));
  EXPECT_EQ(hueOf(iconBadge()), Amber);
  clickOn(GetDlgItem(rtlConsoleStatusBar(), 102));
  release = true;
  waitDone();
  EXPECT_TRUE(icons(106));
}

// ---- the notification area ----------------------------------------------------------------

W32TrayIcon trayIcon(bool* there) {
  W32TrayIcon t{};
  *there = w32GetTrayIcon(rtlConsoleFrame(), 1, &t) != FALSE;
  return t;
}

// The tray menu as it opened, read through a subclass of the frame, then closed.
std::vector<std::string> gTrayItems;
WNDPROC gFrameProc = nullptr;
LRESULT CALLBACK watchTrayMenu(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITMENUPOPUP && gTrayItems.empty()) {
    HMENU m = reinterpret_cast<HMENU>(wp);
    for (int i = 0, n = GetMenuItemCount(m); i < n; i++) {
      char text[64] = "";
      GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      UINT id = GetMenuItemID(m, i);
      gTrayItems.push_back(GetSubMenu(m, i) ? std::string(text) + " >"
                           : (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)
                               ? std::string("-")
                               : std::string(text) + " " + std::to_string(id));
    }
  }
  return CallWindowProcA(gFrameProc, h, msg, wp, lp);
}
void CALLBACK closeMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EndMenu();
}

std::vector<std::string> trayMenuNow() {
  gTrayItems.clear();
  HWND f = rtlConsoleFrame();
  gFrameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(f, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watchTrayMenu)));
  SetTimer(nullptr, 0, 20, &closeMenu);
  w32InjectTrayMouse(f, 1, WM_RBUTTONUP);
  w32RunUntilIdle();
  SetWindowLongPtrA(f, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gFrameProc));
  return gTrayItems;
}

// With "Hide in tray when minimized" a minimised frame leaves the screen for an icon of the
// notification area (its callback message, the run state's small icon); the icon's callbacks
// show the counters balloon, open the tray menu and bring the frame back.
// The library leaving the process sends the console frame WM_DESTROY: the icon of the
// notification area, the grid and the font are let go and the windows forgotten.
TEST_F(ConsoleWindow, LeavingTheProcessLetsTheConsoleGo) {
  RecordRestorer restore;
  HWND f = rtlConsoleFrame();
  SendMessageA(f, WM_COMMAND, 40016, 0);  // hide in the tray when minimised
  ShowWindow(f, SW_MINIMIZE);
  w32RunUntilIdle();
  bool there = false;
  trayIcon(&there);
  ASSERT_TRUE(there);
  int w = 0, h = 0;
  rtlConsoleGetSize(&w, &h);
  ASSERT_GT(w, 0);
  int objects = w32GdiObjectCount();
  rtlConsoleDetach();
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
  EXPECT_EQ(rtlConsoleTextWindow(), nullptr);
  W32TrayIcon t{};
  EXPECT_FALSE(w32GetTrayIcon(f, 1, &t));
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_LT(w32GdiObjectCount(), objects);  // the font
  DestroyWindow(f);  // the window itself goes with the process
  w32RunUntilIdle();
}

TEST_F(ConsoleWindow, HidesInTheTrayWhenMinimised) {
  RecordRestorer restore;
  HWND f = rtlConsoleFrame();
  bool there = false;
  // Without the flag the frame just minimises.
  ShowWindow(f, SW_MINIMIZE);
  w32RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(f));
  trayIcon(&there);
  EXPECT_FALSE(there);
  ShowWindow(f, SW_RESTORE);
  SendMessageA(f, WM_COMMAND, 40016, 0);
  ShowWindow(f, SW_MINIMIZE);
  w32RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(f));
  W32TrayIcon t = trayIcon(&there);
  ASSERT_TRUE(there);
  EXPECT_EQ(t.uCallbackMessage, static_cast<UINT>(WM_APP + 2));
  EXPECT_EQ(t.hIcon, reinterpret_cast<HICON>(SendMessageA(f, WM_GETICON, ICON_SMALL, 0)));
  EXPECT_STREQ(t.szTip, "Stopped");

  // The balloon: shown while the mouse rests on the icon, until a tick finds it has not rested
  // there since the last one.
  rtlSolutionCount = 2;
  rtlBacktrackCount = 7;
  w32InjectTrayMouse(f, 1, WM_MOUSEMOVE);
  w32RunUntilIdle();
  t = trayIcon(&there);
  EXPECT_STREQ(t.szInfoTitle, "Stopped");
  EXPECT_EQ(std::string(t.szInfo).rfind("\nSolutions: 2\nBacktracks: 5\nTime: ", 0), 0u) << t.szInfo;
  EXPECT_EQ(t.dwInfoFlags & NIIF_ICON_MASK, static_cast<DWORD>(NIIF_INFO));
  tick();
  EXPECT_NE(trayIcon(&there).szInfo[0], 0) << "the mouse rested since the last tick";
  tick();
  EXPECT_STREQ(trayIcon(&there).szInfo, "");
  rtlBacktrackCount = 0;  // nothing has run: an empty balloon
  rtlSolutionCount = 0;
  w32InjectTrayMouse(f, 1, WM_MOUSEMOVE);
  w32RunUntilIdle();
  EXPECT_STREQ(trayIcon(&there).szInfo, "");

  // An icon that went away comes back within sixteen ticks.
  NOTIFYICONDATAA nd{};
  nd.cbSize = sizeof nd;
  nd.hWnd = f;
  nd.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nd));
  for (int i = 0; i < 16; i++) tick();
  trayIcon(&there);
  EXPECT_TRUE(there);

  // The tray menu without a query: the Options menu's sub-menus, Restore and Exit.
  std::vector<std::string> want = {"Priority >", "-", "Restore 105", "-", "Exit 103"};
  EXPECT_EQ(trayMenuNow(), want);

  // A left click brings the frame back and takes the icon away.
  w32InjectTrayMouse(f, 1, WM_LBUTTONDOWN);
  w32RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(f));
  EXPECT_FALSE(IsIconic(f));
  trayIcon(&there);
  EXPECT_FALSE(there);
}

// While a query runs the tray menu offers Pause (by its button's text) and Abort; the icon
// follows the run state; at the end of the query the balloon shows the final counters.
TEST_F(ConsoleWindow, TrayDuringAQuery) {
  RecordRestorer restore;
  HWND f = rtlConsoleFrame();
  SendMessageA(f, WM_COMMAND, 40016, 0);
  solutionsToGive = 2;
  startQuery(RTL_INIT_ALL);
  ShowWindow(f, SW_MINIMIZE);
  w32RunUntilIdle();
  bool there = false;
  W32TrayIcon t = trayIcon(&there);
  ASSERT_TRUE(there);
  EXPECT_STREQ(t.szTip, "Running...");
  std::vector<std::string> want = {"Priority >", "-", "Restore 105", "Pause 101", "Abort 102", "-", "Exit 103"};
  EXPECT_EQ(trayMenuNow(), want);
  SendMessageA(f, WM_COMMAND, 101, 0);  // Pause from the tray menu
  tick();
  EXPECT_EQ(rtlRunShown(), RTL_SHOWN_PAUSED);
  t = trayIcon(&there);
  EXPECT_STREQ(t.szTip, "Paused");
  EXPECT_EQ(t.hIcon, reinterpret_cast<HICON>(SendMessageA(f, WM_GETICON, ICON_SMALL, 0)));
  want[3] = "Resume 101";
  EXPECT_EQ(trayMenuNow(), want);
  // The query ends: the balloon shows the final counters (the frame's timer, which would clear
  // it a second later, held meanwhile).
  SendMessageA(f, WM_COMMAND, 101, 0);
  tick();
  EXPECT_STREQ(trayIcon(&there).szInfo, "");
  KillTimer(f, 1);
  release = true;
  ASSERT_EQ(WaitForSingleObject(queryDone, kWait), WAIT_OBJECT_0);
  while (rtlQueryThread()) Sleep(1);
  w32RunUntilIdle();
  SetTimer(f, 1, 1000, nullptr);
  t = trayIcon(&there);
  EXPECT_STREQ(t.szInfoTitle, "Stopped");
  EXPECT_EQ(std::string(t.szInfo).rfind("\nSolutions: 2\n", 0), 0u) << t.szInfo;
  // Exit from the tray menu closes the console.
  SendMessageA(f, WM_COMMAND, 103, 0);
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
  trayIcon(&there);
  EXPECT_FALSE(there);
}

// SetModuleState with the frame minimised: hidden in the tray with the flag, shown (without the
// icon) without it.
TEST_F(ConsoleWindow, RecordHandedOverWhileMinimised) {
  RecordRestorer restore;
  RtlModuleStateRecord rec;
  rtlModuleStateDefaults(&rec);
  rec.showCommand = SW_SHOWMINIMIZED;
  bool there = false;
  for (DWORD flags : {static_cast<DWORD>(RTL_CON_HIDE_IN_TRAY), 0ul, static_cast<DWORD>(RTL_CON_HIDE_IN_TRAY)}) {
    SCOPED_TRACE(flags);
    rec.flags = flags;
    ASSERT_EQ(SetModuleState(&rec), 1);
    w32RunUntilIdle();
    HWND f = rtlConsoleFrame();
    EXPECT_TRUE(IsIconic(f));
    EXPECT_EQ(IsWindowVisible(f) != FALSE, flags == 0);
    trayIcon(&there);
    EXPECT_EQ(there, flags != 0);
  }
}

}  // namespace

// ---- a query that prints faster than the console paints -------------------------------------

namespace {

// How many messages the console's thread may take before what is due must show.
const int kMessages = 400;

// The test's calendar clock (seconds), which the elapsed time is read from.
std::atomic<LONGLONG> gClock{1000000};
LONGLONG testClock() { return gClock.load(); }

// The text area's window procedure with a check after every paint.
WNDPROC gTextProc = nullptr;
void (*gAfterPaint)() = nullptr;
LRESULT CALLBACK textAfterPaint(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = CallWindowProcA(gTextProc, h, msg, wp, lp);
  if (msg == WM_PAINT && gAfterPaint) gAfterPaint();
  return r;
}

struct AfterEachPaint {
  explicit AfterEachPaint(void (*check)()) {
    gAfterPaint = check;
    gTextProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(rtlConsoleTextWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&textAfterPaint)));
  }
  ~AfterEachPaint() {
    gAfterPaint = nullptr;
    if (rtlConsoleTextWindow())
      SetWindowLongPtrA(rtlConsoleTextWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gTextProc));
  }
};

// The console's thread takes its messages one at a time, as its message loop would, until done()
// holds; false when it did not within kMessages messages.
template <class F>
bool messagesUntil(F done) {
  for (int i = 0; i < kMessages && !done(); i++) {
    MSG m;
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) return false;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return done();
}

unsigned long long itemNumber(int id) { return std::strtoull(item(id).c_str(), nullptr, 10); }

// A query paced by the console's paints: after each paint the test lets it print one line and
// count one solution and two backtracks, and waits for that, so that the text area needs painting
// again whenever the console's thread looks for its next message.  Stop makes the next solution
// the last.
HANDLE gGo, gCounted, gStop;
int pacedStep(RtlStep* s, void*) {
  if (s->alt < 0) {
    s->choices = 0x3FFFFFFF;
    return RTL_STEP_CHOICE;
  }
  if (s->alt % 2) return RTL_STEP_FAIL;  // a backtrack
  SetEvent(gCounted);                    // the solution and backtracks before this are counted
  HANDLE both[2] = {gGo, gStop};
  if (WaitForMultipleObjects(2, both, FALSE, kWait) != WAIT_OBJECT_0)
    rtlSolutionLimit = static_cast<int>(rtlSolutionCount) + 1;
  rtlConsolePrint("a line of the query\n");
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

void paceTheQuery() {
  ReleaseSemaphore(gGo, 1, nullptr);
  WaitForSingleObject(gCounted, kWait);
}

// The paced query's handles and the test's clock, for one test; the query is stopped and has
// ended before they go.
struct Pacing {
  Pacing() {
    gGo = CreateSemaphoreA(nullptr, 0, 1 << 20, nullptr);
    gCounted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    gStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    rtlSetClock(&testClock);
  }
  ~Pacing() {
    SetEvent(gStop);
    if (rtlQueryThread()) WaitForSingleObject(queryDone, kWait);
    rtlSetClock(nullptr);
    for (HANDLE h : {gGo, gCounted, gStop}) CloseHandle(h);
  }
};

// The status bar's time and counters follow a query that keeps the text area needing paint (so
// that the frame's timer never comes), second by second of the elapsed time; when the query has
// ended the time stays at the end.
TEST_F(ConsoleWindow, CountersFollowAQueryThatKeepsTheConsolePainting) {
  Pacing pacing;
  void* paced = code.nondet(&pacedStep, 0, 0);
  ResetEvent(queryDone);
  ASSERT_EQ(Init(RTL_INIT_ALL, paced), 0u);
  ASSERT_EQ(WaitForSingleObject(gCounted, kWait), WAIT_OBJECT_0);  // at the first solution's wait
  {
    AfterEachPaint pace(&paceTheQuery);
    InvalidateRect(rtlConsoleTextWindow(), nullptr, FALSE);
    ASSERT_TRUE(messagesUntil([] { return rtlSolutionCount > 0; }));
    unsigned long long solutions = itemNumber(1141), backtracks = itemNumber(1143);
    for (int second = 1; second <= 4; second++) {
      SCOPED_TRACE(second);
      gClock += 1;
      const std::string want = "00:00:0" + std::to_string(second);
      ASSERT_TRUE(messagesUntil([&] { return item(1145) == want; }))
          << "the time shows " << item(1145) << " after " << kMessages << " messages";
      EXPECT_GT(itemNumber(1141), solutions);
      EXPECT_GT(itemNumber(1143), backtracks);
      solutions = itemNumber(1141);
      backtracks = itemNumber(1143);
      EXPECT_EQ(title(), "Running...");
    }
    SetEvent(gStop);
  }
  waitDone();
  EXPECT_EQ(itemNumber(1141), rtlSolutionCount);
  const std::string end = item(1145);
  EXPECT_GE(gridRowStarting(("Elapsed time: " + end).c_str()), 0) << end;
  gClock += 7;
  tick();
  EXPECT_EQ(item(1145), end) << "the time goes on after the query";
}

// A query that prints as fast as it can, line k with a mark in column k % 40, until stopped.
const int kMarkColumns = 40;
std::atomic<bool> gFloodStop{false};
int floodStep(RtlStep* s, void*) {
  char line[kMarkColumns + 2];
  for (int k = 0; !gFloodStop && k < 5000000; k++) {
    int c = k % kMarkColumns;
    std::memset(line, ' ', c);
    line[c] = '#';
    line[c + 1] = '\n';
    line[c + 2] = 0;
    rtlConsolePrint(line);
  }
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

// The rows wholly in view, and the column of each one's mark (-1: none), as the text area's
// pixels show them.
struct MarksShown {
  int first = 0;
  std::vector<int> marks;
  std::vector<DWORD> px;
};
MarksShown marksShown() {
  TextPixels p;
  MarksShown m;
  m.px = p.px;
  m.first = (p.si.nPos + p.lh - 1) / p.lh;
  for (int r = m.first; (r + 1) * p.lh - p.si.nPos <= p.cy; r++) {
    int mark = -1;
    for (int c = 0; c < kMarkColumns && mark < 0; c++)
      if (p.whiteIn(r, c * p.cw, (c + 1) * p.cw) > 0) mark = c;
    m.marks.push_back(mark);
  }
  return m;
}

// The same rows of the grid as they stand.
std::vector<int> marksInGrid(int first, size_t n) {
  std::vector<int> marks;
  char row[1100];
  for (size_t i = 0; i < n; i++) {
    const char* hash = rtlConsoleReadRow(first + static_cast<int>(i), row, sizeof row) ? std::strchr(row, '#') : nullptr;
    marks.push_back(hash ? static_cast<int>(hash - row) : -1);
  }
  return marks;
}

// One moment of the flood: the marks run on from row to row; blank rows only above them (the
// grid was not full yet) and in the grid's last row (the line being printed).
bool oneMoment(const MarksShown& m) {
  int w, h;
  rtlConsoleGetSize(&w, &h);
  int prev = -1;
  for (size_t i = 0; i < m.marks.size(); i++) {
    const int row = m.first + static_cast<int>(i), mark = m.marks[i];
    if (mark < 0) {
      if (prev >= 0 && row != h - 1) return false;
      continue;
    }
    if (prev >= 0 && mark != (prev + 1) % kMarkColumns) return false;
    prev = mark;
  }
  return true;
}

int gPaintsChecked = 0, gPaintsMixed = 0;
std::string gFirstMixed;
void checkThePaint() {
  MarksShown m = marksShown();
  int marked = 0;
  for (int x : m.marks) marked += x >= 0;
  if (marked < 3) return;  // the flood has not reached the view yet
  gPaintsChecked++;
  if (oneMoment(m)) return;
  if (gPaintsMixed++ == 0)
    for (int x : m.marks) gFirstMixed += std::to_string(x) + " ";
}

DWORD WINAPI readTheCursor(LPVOID) {
  int column, row;
  rtlConsoleGetCursor(&column, &row);
  return 0;
}

// Every paint of the text area during a flood of output shows the rows of one moment of the
// grid, with the view at the end and while it moves; after Pause the pixels are those of a fresh
// paint of the grid's rows as they stand, and the console goes on painting.
TEST_F(ConsoleWindow, EveryPaintShowsOneMomentOfTheGrid) {
  gFloodStop = false;
  gPaintsChecked = gPaintsMixed = 0;
  gFirstMixed.clear();
  void* flood = code.nondet(&floodStep, 0, 0);
  HWND t = rtlConsoleTextWindow();
  ResetEvent(queryDone);
  {
    AfterEachPaint check(&checkThePaint);
    ASSERT_EQ(Init(0, flood), 0u);
    // At the end of the grid, then three lines and a page up from it, then back at the end.
    const struct {
      WORD scroll;
      int paints;
    } steps[] = {{SB_BOTTOM, 30}, {SB_LINEUP, 5}, {SB_LINEUP, 5}, {SB_LINEUP, 10}, {SB_PAGEUP, 10}, {SB_BOTTOM, 10}};
    for (const auto& step : steps) {
      SendMessageA(t, WM_VSCROLL, step.scroll, 0);
      const int until = gPaintsChecked + step.paints;
      ASSERT_TRUE(messagesUntil([&] { return gPaintsChecked >= until; })) << "the console paints no more";
    }
    EXPECT_EQ(gPaintsMixed, 0) << "of " << gPaintsChecked << " paints; marks of the first: " << gFirstMixed;

    SendMessageA(rtlConsoleFrame(), WM_COMMAND, 101, 0);  // Pause
    ASSERT_EQ(rtlRunShown(), RTL_SHOWN_PAUSED);
  }
  // The query stands between two prints: the grid can be read, so the console can paint.
  HANDLE reader = CreateThread(nullptr, 0, &readTheCursor, nullptr, 0, nullptr);
  const bool readable = WaitForSingleObject(reader, 20000) == WAIT_OBJECT_0;
  EXPECT_TRUE(readable) << "the query was paused in the middle of a print";
  if (readable) {
    w32RunUntilIdle();
    MarksShown before = marksShown();
    EXPECT_TRUE(oneMoment(before));
    EXPECT_EQ(before.marks, marksInGrid(before.first, before.marks.size()));
    InvalidateRect(t, nullptr, FALSE);
    UpdateWindow(t);
    EXPECT_TRUE(before.px == marksShown().px) << "a fresh paint differs from what the screen showed";
  }
  SendMessageA(rtlConsoleFrame(), WM_COMMAND, 101, 0);  // Resume
  gFloodStop = true;
  WaitForSingleObject(reader, kWait);
  CloseHandle(reader);
  waitDone();
}


// What a program asks of its console from the query thread (here another thread than the
// console's): to hide and show the frame, and a fixed title, which the run state's titles do not
// replace until the next query begins or the console closes.
TEST_F(ConsoleWindow, ProgramHidesShowsAndTitlesTheConsole) {
  HWND f = rtlConsoleFrame();
  startQuery();
  auto fromAnotherThread = [](int (*fn)()) {
    int result = -1;
    std::thread t([&] { result = fn(); });
    t.join();
    w32RunUntilIdle();
    return result;
  };
  EXPECT_EQ(fromAnotherThread([] { return TTYHide(); }), 1);
  EXPECT_FALSE(IsWindowVisible(f));
  EXPECT_EQ(fromAnotherThread([] { return TTYShow(); }), 1);
  EXPECT_TRUE(IsWindowVisible(f));

  EXPECT_EQ(fromAnotherThread([] { return SetTitleBarText("Fixed"); }), 1);
  EXPECT_EQ(title(), "Fixed");
  clickOn(GetDlgItem(rtlConsoleStatusBar(), 101));  // paused
  tick();
  EXPECT_EQ(title(), "Fixed");
  clickOn(GetDlgItem(rtlConsoleStatusBar(), 101));
  release = true;
  waitDone();
  EXPECT_EQ(title(), "Fixed");
  // The next query starts without it.
  release = false;
  startQuery();
  EXPECT_EQ(title(), "Running...");
  EXPECT_EQ(fromAnotherThread([] { return SetTitleBarText("Again"); }), 1);
  EXPECT_EQ(title(), "Again");
  release = true;
  waitDone();
  // Closing the console lets it go.
  SendMessageA(f, WM_CLOSE, 0, 0);
  w32RunUntilIdle();
  EXPECT_EQ(rtlFixedTitle(), nullptr);
  EXPECT_EQ(rtlConsoleOpen(), 1);
  w32RunUntilIdle();
  EXPECT_EQ(title(), "Stopped");
}

std::string gTyped;
int readLineStep(RtlStep* s, void*) {
  SetEvent(entered);
  char* line = nullptr;
  gTyped = GetString(&line) == 1 && line ? line : "(none)";
  s->result = 1;
  return RTL_STEP_SUCCEED;
}

// A program that waits for a line while the console is minimised into the notification area, or
// hidden: the console comes back to the front with its text area taking the keys.
TEST_F(ConsoleWindow, GetStringBringsTheConsoleBackForTheLine) {
  RecordRestorer restore;
  HWND f = rtlConsoleFrame();
  void* reader = code.nondet(&readLineStep, 0, 0);
  SendMessageA(f, WM_COMMAND, 40016, 0);  // hide in tray when minimised
  for (bool minimised : {true, false}) {
    SCOPED_TRACE(minimised ? "in the tray" : "hidden");
    if (minimised) {
      ShowWindow(f, SW_MINIMIZE);
    } else {
      ShowWindow(f, SW_RESTORE);
      ShowWindow(f, SW_HIDE);
    }
    w32RunUntilIdle();
    ASSERT_FALSE(IsWindowVisible(f));
    ResetEvent(queryDone);
    ResetEvent(entered);
    gTyped.clear();
    ASSERT_EQ(Init(0, reader), 0u);
    ASSERT_EQ(WaitForSingleObject(entered, kWait), WAIT_OBJECT_0);
    // The request is posted from the query thread before it waits for keys.
    for (DWORD waited = 0; !(IsWindowVisible(f) && !IsIconic(f)) && waited < kWait; waited += 5) {
      w32RunUntilIdle();
      if (!(IsWindowVisible(f) && !IsIconic(f))) Sleep(5);
    }
    EXPECT_TRUE(IsWindowVisible(f));
    EXPECT_FALSE(IsIconic(f));
    EXPECT_EQ(GetFocus(), rtlConsoleTextWindow());
    bool there = true;
    trayIcon(&there);
    EXPECT_FALSE(there);
    for (const char* p = "hi\r"; *p; p++) rtlKeyPut(*p);
    waitDone();
    EXPECT_EQ(gTyped, "hi");
  }
}

}  // namespace
