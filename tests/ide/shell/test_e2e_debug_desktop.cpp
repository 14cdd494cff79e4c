// The debugger on a desktop: Xvfb with a 1600 x 1000 screen and a window manager (openbox), the
// eight queens project debugged as a person debugs it: the stopped line and its marks in the
// source, the debug windows where they open and what they show, the debugged program's console
// among the other windows.  Pictures for people go to build/screenshots/.  Skipped where Xvfb or
// openbox is not installed.
#include "shelltest.h"

#include "e2e_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "../../win32/xvfb_server.h"

namespace {

zqtest::XServer* const kServer = static_cast<zqtest::XServer*>(
    testing::AddGlobalTestEnvironment(new zqtest::XServer(700, "1600x1000x24", true)));
using zqtest::XServer;
using e2e::selfPath;

const int kCeilingMs = 120000;

const char kQueensQuery[] = "all l Queens(8, l)\n";
using e2e::kBreakColumn;
using e2e::kBreakLine;
using e2e::kQueensModule;
const int IDC_BUILD_ALL = 40064;

// A window of the desktop as the window manager lists it (wmctrl -l -p -x -G).
struct Listed {
  DWORD id = 0;
  long pid = 0;
  RECT rect{};
  std::string cls, title;
};

std::vector<Listed> listed() {
  std::vector<Listed> out;
  std::istringstream in(XServer::tool("wmctrl -l -p -x -G"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string id, desk, host;
    Listed l;
    long x, y, w, h;
    if (!(f >> id >> desk >> l.pid >> x >> y >> w >> h >> l.cls >> host)) continue;
    std::getline(f, l.title);
    l.id = static_cast<DWORD>(std::strtoul(id.c_str(), nullptr, 16));
    l.rect = RECT{x, y, x + w, y + h};
    if (!l.title.empty() && l.title[0] == ' ') l.title.erase(0, 1);
    out.push_back(l);
  }
  return out;
}

// The console of the debugged program: a text window of another process.
bool programConsole(Listed* found) {
  for (const Listed& l : listed()) {
    const std::string tail = "FrameTextOutClass";
    if (l.pid != static_cast<long>(GetCurrentProcessId()) && l.cls.size() >= tail.size() &&
        l.cls.compare(l.cls.size() - tail.size(), tail.size(), tail) == 0) {
      *found = l;
      return true;
    }
  }
  return false;
}

std::string prop(DWORD id, const char* name) { return XServer::tool("xprop -id " + std::to_string(id) + " " + name); }

// Whether the window manager stacks one X window above another (_NET_CLIENT_LIST_STACKING).
bool isAbove(DWORD upper, DWORD lower) {
  std::string list = XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");
  long u = -1, l = -1, n = 0;
  for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2), n++) {
    DWORD id = static_cast<DWORD>(std::strtoul(list.c_str() + at, nullptr, 16));
    if (id == upper) u = n;
    if (id == lower) l = n;
  }
  return u >= 0 && l >= 0 && u > l;
}

// The window activated from the task bar (as a pager asks the window manager: granted).
void activate(DWORD id) { XServer::tool("xdotool windowactivate " + std::to_string(id)); }

std::string hex(DWORD id) {
  char b[16];
  snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(id));
  return b;
}

std::string rectText(const RECT& r) {
  char b[80];
  snprintf(b, sizeof b, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return b;
}

class DebugDesktop : public e2e::Fixture {
 protected:
  DebugDesktop() : e2e::Fixture("ide_debug_desktop") {}
  void SetUp() override {
    e2e::Fixture::SetUp();
    if (IsSkipped()) return;
    if (!XServer::windowManager) GTEST_SKIP() << "openbox is not installed";
    CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  }
  // A session a failed case left is ended before the IDE goes.
  void TearDown() override {
    if (debugIsSessionActive()) {
      SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_STOP, 0);
      e2e::runUntil([] { return !debugIsSessionActive(); }, kCeilingMs);
    }
    e2e::Fixture::TearDown();
  }
  void start(const std::string& file) {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;
    std::string line = "\"" + selfPath() + "\" \"" + file + "\"";
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
  }
  std::string queensProject() {
    dir.write("nqueens.zq", kQueensModule);
    dir.write("queens.zqq", kQueensQuery);
    return e2e::writeProject(dir.path().string(), "queens",
                             {{"nqueens.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""},
                              {"queens.zqq", INFO_KIND_QUERY, "", ""}});
  }
  void command(int id) {
    if (!e2e::pressAccelerator(id)) {
      ASSERT_EQ(e2e::chooseMenu(id), "") << id;
    }
  }
  // Builds every module and sets a breakpoint at the line and column of the module's source,
  // with F9 where the caret is.
  EdiDoc* buildWithBreakpoint() {
    command(IDC_BUILD_ALL);
    EXPECT_TRUE(e2e::runUntil(
        [] { return !buildIsRunning() && e2e::paneText().find("Building of all modules") != std::string::npos; },
        kCeilingMs));
    EdiDoc* doc = ideOpenFile((dir / "nqueens.zq").c_str(), 0, 0);
    if (!doc) return nullptr;
    EdiSetLineCol(doc, kBreakLine, kBreakColumn);
    command(IDC_DBG_BPTOGGLE);
    w32RunUntilIdle();
    return doc;
  }
  bool waitStopped() {
    e2e::runUntil(
        [] {
          return debugIsStopped() ||
                 (!debugIsSessionActive() && std::strcmp(debugStatusText(), "Starting debug session...") != 0);
        },
        kCeilingMs);
    return debugIsStopped() != 0;
  }
  void shot(const char* name) {
    w32RunUntilIdle();
    w32DisplayFlush();
    EXPECT_TRUE(w32CaptureX11ScreenPng((std::string(ZQ_SCREENSHOTS) + "/" + name).c_str()));
  }
};



// The window's list of columns (the debug windows hold one list each).
HWND listOf(HWND w) { return FindWindowExA(w, NULL, WC_LISTVIEWA, NULL); }

std::string columnsText(HWND list) {
  std::string out;
  HWND header = ListView_GetHeader(list);
  for (int c = 0; c < Header_GetItemCount(header); c++) {
    char title[64] = "";
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    ListView_GetColumn(list, c, &col);
    out += std::string(title) + " " + std::to_string(ListView_GetColumnWidth(list, c)) + " (title " +
           std::to_string(ListView_GetStringWidth(list, title)) + "); ";
  }
  RECT c;
  GetClientRect(list, &c);
  return out + "client " + std::to_string(c.right);
}

// Every column whole in the list's client area, none narrower than its title.
bool columnsWhole(HWND list) {
  HWND header = ListView_GetHeader(list);
  int sum = 0;
  for (int c = 0; c < Header_GetItemCount(header); c++) {
    char title[64] = "";
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT;
    col.pszText = title;
    col.cchTextMax = sizeof title;
    ListView_GetColumn(list, c, &col);
    int width = ListView_GetColumnWidth(list, c);
    if (width < ListView_GetStringWidth(list, title) + 8) return false;
    sum += width;
  }
  RECT c;
  GetClientRect(list, &c);
  return sum <= c.right;
}

// At a stop at a breakpoint the source shows the stopped line as a band of the mark-line colour
// across the text, with the glyphs in the gutter beside it and not over its text; the debug
// windows open beside the source, below the menu band and clear of one another, each showing
// its columns whole (Registers every register), and a window the user moved opens there again.
TEST_F(DebugDesktop, AStopShowsItsLineAndTheDebugWindowsOpenBesideTheSource) {
  start(queensProject());
  ASSERT_TRUE(projectIsOpen());
  ASSERT_EQ(gIdeDebuggerBound, 1);
  EdiDoc* source = buildWithBreakpoint();
  ASSERT_NE(source, nullptr);
  command(IDC_DBG_START);
  ASSERT_TRUE(waitStopped()) << e2e::paneText(MSG_PANE_DEBUG);
  ASSERT_EQ(ideGetActiveEditor(), source);
  const int stopLine = source->curLine;
  // The program's console came up over the IDE when the program started: the user brings the
  // IDE back in front.
  Listed console;
  ASSERT_TRUE(e2e::runUntil([&] { return programConsole(&console); }, kCeilingMs));
  DWORD main = w32X11WindowId(gIdeMainWindow);
  activate(main);
  ASSERT_TRUE(e2e::runUntil([&] { return isAbove(main, console.id); }, kCeilingMs))
      << XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");

  // The source: the band of the stopped line, the glyphs in the gutter, once the stop's flash of
  // its line is over.  The server shows the raised window once its exposed parts are painted,
  // which can come after the program is idle: the picture is taken again until the band shows.
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        for (EdiLine* n = source->head.next; n; n = n->next)
          if (n->flags & (EDI_LINE_FLASH | EDI_LINE_HILITE)) return false;
        return true;
      },
      kCeilingMs));
  int cx = 0, cy = 0;
  HWND text = source->hwndText;
  std::vector<DWORD> px;
  RECT tr, root, client;
  auto at = [&](int x, int y) {  // a pixel of the text window's client area
    POINT p = {x, y};
    ClientToScreen(text, &p);
    return px[static_cast<size_t>(p.y - root.top) * cx + (p.x - root.left)] & 0xFFFFFF;
  };
  const COLORREF mark = EdiGetColorMarkLine();
  const DWORD markPixel = (GetRValue(mark) << 16) | (GetGValue(mark) << 8) | GetBValue(mark);
  int bandTop = -1, bandBottom = -1;
  e2e::runUntil(
      [&] {
        w32RunUntilIdle();
        if (!w32DisplayFlush() || !w32CaptureX11Window(GetAncestor(text, GA_ROOT), nullptr, &cx, &cy)) return false;
        px.assign(static_cast<size_t>(cx) * cy, 0);
        if (!w32CaptureX11Window(GetAncestor(text, GA_ROOT), px.data(), &cx, &cy)) return false;
        GetWindowRect(text, &tr);
        GetWindowRect(GetAncestor(text, GA_ROOT), &root);
        GetClientRect(text, &client);
        bandTop = bandBottom = -1;
        for (int y = 0; y < client.bottom; y++) {
          int marked = 0;
          for (int x = 0; x < client.right; x++) marked += at(x, y) == markPixel;
          if (marked > client.right / 2) {
            if (bandTop < 0) bandTop = y;
            bandBottom = y + 1;
          }
        }
        return bandTop >= 0;
      },
      kCeilingMs);
  ASSERT_GE(bandTop, 0) << "no line is shown";
  const int lineHeight = bandBottom - bandTop;
  ASSERT_GT(lineHeight, 8);
  EXPECT_EQ(bandTop, (stopLine - source->firstLine) * lineHeight) << "the band is the stopped line's";
  int gutterInk = 0;
  for (int y = bandTop; y < bandBottom; y++)
    for (int x = 0; x < 16; x++)
      if (at(x, y) != at(x, y - lineHeight)) gutterInk++;
  EXPECT_GT(gutterInk, 20) << "no glyph beside the stopped line";
  shot("debug_stop_source.png");

  // The debug windows.
  const struct {
    const char* name;
    int command;
    HWND (*window)();
    int rows;  // shown whole, at least
  } windows[] = {{"Breakpoints", IDC_DBG_BREAKPOINTS, &bpWindow, 1},
                 {"Registers", IDC_DBG_REGISTERS, &regWindow, 16},
                 {"Call Stack", IDC_DBG_CALLSTACK, &stackWindow, 4},
                 {"Memory", IDC_DBG_MEMORY, &memWindow, 8}};
  RECT work, band;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(ghwndRebar, &band);
  std::vector<RECT> placed;
  for (const auto& w : windows) {
    command(w.command);
    w32RunUntilIdle();
    HWND h = w.window();
    ASSERT_TRUE(h && IsWindowVisible(h)) << w.name;
    RECT r;
    GetWindowRect(h, &r);
    RECT inside;
    EXPECT_TRUE(IntersectRect(&inside, &r, &work) && EqualRect(&inside, &r)) << w.name << " " << rectText(r);
    EXPECT_GE(r.top, band.bottom) << w.name << " over the menu band " << rectText(r);
    for (const RECT& o : placed) {
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &r, &o)) << w.name << " " << rectText(r) << " over " << rectText(o);
    }
    placed.push_back(r);
    HWND list = listOf(h);
    ASSERT_TRUE(list) << w.name;
    EXPECT_TRUE(columnsWhole(list)) << w.name << ": " << columnsText(list);
    EXPECT_GE(ListView_GetCountPerPage(list), w.rows) << w.name;
  }
  shot("debug_stop_windows.png");

  // Moved by the user, closed, opened again: where the user left it.
  HWND regs = regWindow();
  SetWindowPos(regs, NULL, 300, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT moved;
  GetWindowRect(regs, &moved);
  SendMessageA(regs, WM_CLOSE, 0, 0);
  w32RunUntilIdle();
  ASSERT_FALSE(IsWindow(regs));
  command(IDC_DBG_REGISTERS);
  w32RunUntilIdle();
  ASSERT_TRUE(regWindow());
  RECT again;
  GetWindowRect(regWindow(), &again);
  EXPECT_EQ(rectText(again), rectText(moved));
  EXPECT_TRUE(columnsWhole(listOf(regWindow()))) << columnsText(listOf(regWindow()));

  // A step on: the execution mark beside a line without a breakpoint, the breakpoint's beside its own.
  command(IDC_DBG_STEPOVER);
  EXPECT_TRUE(waitStopped()) << e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_NE(source->curLine, stopLine);
  // The picture once the stop's flash of its line is over.
  EXPECT_TRUE(e2e::runUntil(
      [&] {
        for (EdiLine* n = source->head.next; n; n = n->next)
          if (n->flags & (EDI_LINE_FLASH | EDI_LINE_HILITE)) return false;
        return true;
      },
      kCeilingMs));
  shot("debug_session_stopped.png");
  command(IDC_DBG_STOP);
  EXPECT_TRUE(e2e::runUntil([] { return !debugIsSessionActive(); }, kCeilingMs));
}

// The console of the program being debugged is an ordinary window of the desktop: the IDE comes
// above it when activated, and while the program is stopped at a breakpoint its caption drags it.
TEST_F(DebugDesktop, TheStoppedProgramsConsoleIsAnOrdinaryWindowThatMoves) {
  start(queensProject());
  ASSERT_TRUE(buildWithBreakpoint());
  command(IDC_DBG_START);
  ASSERT_TRUE(waitStopped()) << e2e::paneText(MSG_PANE_DEBUG);
  Listed console;
  ASSERT_TRUE(e2e::runUntil([&] { return programConsole(&console); }, kCeilingMs)) << XServer::tool("wmctrl -l -p -x");
  EXPECT_EQ(prop(console.id, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos)
      << prop(console.id, "_NET_WM_STATE");
  DWORD main = w32X11WindowId(gIdeMainWindow);
  activate(main);
  EXPECT_TRUE(e2e::runUntil([&] { return isAbove(main, console.id); }, kCeilingMs))
      << XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");

  // In front, dragged by its caption while its program is stopped, and dragged again from where
  // it went (the program, stopped, has not heard of the first move).
  activate(console.id);
  ASSERT_TRUE(e2e::runUntil([&] { return isAbove(console.id, main); }, kCeilingMs))
      << hex(console.id) << " " << XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW")
      << XServer::tool("wmctrl -l -p -x -G");
  ASSERT_TRUE(debugIsStopped());
  for (int drag = 0; drag < 2; drag++) {
    SCOPED_TRACE(drag);
    ASSERT_TRUE(programConsole(&console));
    const RECT r = console.rect;
    const POINT from = {(r.left + r.right) / 2, r.top + 10};
    const int dx = 150, dy = 120;
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, from.x, from.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, from.x, from.y, 0));
    // The pointer goes on moving until the window manager has the window where it points: it
    // takes the drag over once it has heard of it.
    int step = 0;
    Listed now = console;
    EXPECT_TRUE(e2e::runUntil(
        [&] {
          w32X11FakeMouse(WM_MOUSEMOVE, from.x + dx - (step++ % 2), from.y + dy, 0);
          w32X11FakeMouse(WM_MOUSEMOVE, from.x + dx, from.y + dy, 0);
          return programConsole(&now) && now.rect.left == r.left + dx && now.rect.top == r.top + dy;
        },
        kCeilingMs))
        << rectText(now.rect) << " from " << rectText(r);
    w32X11FakeMouse(WM_LBUTTONUP, from.x + dx, from.y + dy, 0);
    EXPECT_TRUE(debugIsStopped());
  }
  shot("debug_console_moved.png");
  // Back in the IDE, the session is stopped with its key.
  activate(main);
  ASSERT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == gIdeMainWindow; }, kCeilingMs));
  command(IDC_DBG_STOP);
  EXPECT_TRUE(e2e::runUntil([] { return !debugIsSessionActive(); }, kCeilingMs));
}

// The thread's messages taken as the IDE's own loop takes them (its accelerators first) until
// done() holds or ceilingMs have passed; whether it holds.
bool runAsTheIdeUntil(const std::function<bool()>& done, int ceilingMs) {
  long long end = e2e::nowMs() + ceilingMs;
  for (;;) {
    e2e::runAsTheIdeLoop();
    if (done()) return true;
    long long left = end - e2e::nowMs();
    if (left <= 0) return false;
    MsgWaitForMultipleObjects(0, NULL, FALSE, (DWORD)(left < 50 ? left : 50), QS_ALLINPUT);
  }
}

// At a stop the IDE comes in front of the program's console, with the keys: the user clicked into
// the console while the program was stopped, the program went on (a step) and stopped again, and
// F10 typed then, without a click on the IDE first, steps once more.
TEST_F(DebugDesktop, AtAStopTheIdeComesInFrontOfTheConsoleWithTheKeys) {
  start(queensProject());
  ASSERT_TRUE(buildWithBreakpoint());
  command(IDC_DBG_START);
  ASSERT_TRUE(waitStopped()) << e2e::paneText(MSG_PANE_DEBUG);
  Listed console;
  ASSERT_TRUE(e2e::runUntil([&] { return programConsole(&console); }, kCeilingMs)) << XServer::tool("wmctrl -l -p -x");
  const DWORD main = w32X11WindowId(gIdeMainWindow);
  // The user goes to the console (from the task bar: the IDE came in front at the stop) and
  // clicks into its text.
  w32RunUntilIdle();
  ASSERT_TRUE(w32DisplayFlush());  // what the IDE asked of the desktop at the stop comes first
  activate(console.id);
  ASSERT_TRUE(e2e::runUntil([&] { return isAbove(console.id, main) && programConsole(&console); }, kCeilingMs))
      << XServer::tool("xprop -root _NET_CLIENT_LIST_STACKING");
  const POINT in = {(console.rect.left + console.rect.right) / 2, (console.rect.top + console.rect.bottom) / 2};
  ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, in.x, in.y, 0));
  ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, in.x, in.y, 0));
  ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, in.x, in.y, 0));
  ASSERT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == NULL && w32X11InputFocus() == console.id; }, kCeilingMs))
      << hex(w32X11InputFocus()) << " " << hex(console.id);
  // And clicks there again, the console active: the window manager has seen the user work in it
  // since it last told of an activation.
  ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, in.x, in.y, 0));
  ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, in.x, in.y, 0));
  ASSERT_TRUE(w32DisplayFlush());

  // The step, asked for while the console is in front: at its stop the IDE is active on the
  // desktop, above the console, and has the keyboard.
  DWORD at = gDebug.stopAddress;
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_STEPOVER, 0);
  ASSERT_TRUE(e2e::runUntil([&] { return debugIsStopped() && gDebug.stopAddress != at; }, kCeilingMs))
      << e2e::paneText(MSG_PANE_DEBUG);
  ASSERT_TRUE(e2e::runUntil(
      [&] { return GetActiveWindow() == gIdeMainWindow && w32X11InputFocus() == main && isAbove(main, console.id); },
      kCeilingMs))
      << "focus " << hex(w32X11InputFocus()) << ", main " << hex(main) << ", console " << hex(console.id) << " "
      << XServer::tool("xprop -root _NET_ACTIVE_WINDOW _NET_CLIENT_LIST_STACKING");

  // F10 typed where the desktop has the keyboard.
  at = gDebug.stopAddress;
  XServer::tool("xdotool key F10");
  EXPECT_TRUE(runAsTheIdeUntil([&] { return debugIsStopped() && gDebug.stopAddress != at; }, kCeilingMs))
      << "F10 did not step: " << debugStatusText() << "; focus " << hex(w32X11InputFocus());
  w32RunUntilIdle();
  shot("debug_stop_ide_in_front.png");
  command(IDC_DBG_STOP);
  EXPECT_TRUE(e2e::runUntil([] { return !debugIsSessionActive(); }, kCeilingMs));
}

// A debug window stays above the IDE it belongs to, as the desktop shows it: once the user went
// back to the source (a click in it activates the IDE), a click on the Breakpoints window, which
// lies over the source, goes to that window and activates it, not to the source beneath (the
// IDE came over its own windows where the clicks are placed).
TEST_F(DebugDesktop, AClickOnADebugWindowOverTheSourceGoesToThatWindow) {
  start(queensProject());
  EdiDoc* source = ideOpenFile((dir / "nqueens.zq").c_str(), 0, 0);
  ASSERT_NE(source, nullptr);
  command(IDC_DBG_BREAKPOINTS);
  w32RunUntilIdle();
  HWND bps = bpWindow();
  ASSERT_TRUE(bps && IsWindowVisible(bps));
  // The window is on the desktop, active there as it opened.
  DWORD bpsX = 0;
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        bpsX = w32X11WindowId(bps);
        return bpsX && XServer::tool("xprop -root _NET_ACTIVE_WINDOW").find(hex(bpsX)) != std::string::npos;
      },
      kCeilingMs))
      << XServer::tool("xprop -root _NET_ACTIVE_WINDOW");
  RECT br, tr;
  GetWindowRect(bps, &br);
  GetWindowRect(source->hwndText, &tr);
  RECT over;
  ASSERT_TRUE(IntersectRect(&over, &br, &tr)) << rectText(br) << " " << rectText(tr);
  const POINT onList = {(over.left + over.right) / 2, (over.top + over.bottom) / 2};
  POINT onSource = {tr.left + 40, tr.bottom - 20};
  ASSERT_FALSE(PtInRect(&br, onSource));
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, onSource.x, onSource.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, onSource.x, onSource.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, onSource.x, onSource.y, 0));
    ASSERT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == gIdeMainWindow && GetFocus() == source->hwndText; },
                              kCeilingMs));
    w32RunUntilIdle();
    HWND under = WindowFromPoint(onList);
    EXPECT_TRUE(under == bps || IsChild(bps, under)) << "the IDE lies over its Breakpoints window";
    const LONG line = source->curLine;
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, onList.x, onList.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, onList.x, onList.y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, onList.x, onList.y, 0));
    EXPECT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == bps; }, kCeilingMs));
    w32RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), bps);
    EXPECT_EQ(source->curLine, line) << "the click went to the source";
  }
}

}  // namespace
