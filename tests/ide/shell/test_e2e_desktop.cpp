// The IDE on a desktop: Xvfb with a 1600 x 1000 screen and a window manager (openbox).  Other X
// clients (wmctrl, xprop) see the IDE's main window, its results console and its dialogs as
// windows of the desktop, and what the window manager does with them (maximise, move, close,
// activate) is what the IDE's own controls would do.  Pictures of the desktop for people go to
// build/screenshots/.  Skipped where Xvfb or openbox is not installed.
#include "shelltest.h"

#include "e2e_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "../../win32/xvfb_server.h"
#include "../../../rtl/query/consolewnd.h"
#include "../../../rtl/query/runner.h"

namespace {

zqtest::XServer* const kServer = static_cast<zqtest::XServer*>(
    testing::AddGlobalTestEnvironment(new zqtest::XServer(640, "1600x1000x24", true)));
using zqtest::XServer;
using e2e::gBoxes;
using e2e::selfPath;

const int kCeilingMs = 120000;

std::string hex(DWORD id) {
  char b[16];
  snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(id));
  return b;
}

// The line wmctrl -l -p -x gives for an X window ("": not listed).
std::string listedLine(DWORD id) {
  std::istringstream in(XServer::tool("wmctrl -l -p -x"));
  std::string line;
  while (std::getline(in, line))
    if (std::strtoul(line.c_str(), nullptr, 16) == id) return line;
  return "";
}

DWORD xid(HWND h) {
  DWORD id = 0;
  e2e::runUntil([&] { return (id = w32X11WindowId(h)) != 0; }, kCeilingMs);
  return id;
}

bool listedAs(HWND h, const std::string& title) {
  DWORD id = xid(h);
  return id && e2e::runUntil([&] {
           std::string l = listedLine(id);
           return l.size() >= title.size() && l.compare(l.size() - title.size(), title.size(), title) == 0;
         }, kCeilingMs);
}

std::string activeOnServer() { return XServer::tool("xprop -root _NET_ACTIVE_WINDOW"); }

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

// A click of the left button at a point of the screen, through the server (XTest): it goes to
// whatever window the server shows there.
void serverClick(POINT p) {
  w32X11FakeMouse(WM_MOUSEMOVE, p.x, p.y, 0);
  w32X11FakeMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  w32X11FakeMouse(WM_LBUTTONUP, p.x, p.y, 0);
}

POINT centreOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string rectText(const RECT& r) {
  char b[80];
  snprintf(b, sizeof b, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return b;
}

class Desktop : public e2e::Fixture {
 protected:
  Desktop() : e2e::Fixture("ide_desktop") {}
  void SetUp() override {
    e2e::Fixture::SetUp();
    if (IsSkipped()) return;
    if (!XServer::windowManager) GTEST_SKIP() << "openbox is not installed";
  }
  void start(const std::string& file = "") {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;
    std::string line = "\"" + selfPath() + "\"" + (file.empty() ? "" : " \"" + file + "\"");
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
  }
  std::string settings() { return shelltest::readFile(dir / "cfg/Zoquel IDE/Zq.ini"); }
  // A project whose query prints the colourings of a small map and ends.
  std::string coloursProject() {
    dir.write("colour.zq", shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/colour.zq"));
    dir.write("colours.zqq", shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/colours.zqq"));
    return e2e::writeProject(dir.path().string(), "colours",
                             {{"colour.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""},
                              {"colours.zqq", INFO_KIND_QUERY, "", ""}});
  }
  // Compile the Active Project File and Run Query, from the menu; until the query has ended.
  void runColours() {
    ASSERT_EQ(e2e::chooseMenu(40061), "");
    ASSERT_TRUE(e2e::runUntil(
        [] { return rtlRunShown() == RTL_SHOWN_STOPPED && !ideIsQueryRunning() && !buildIsRunning() &&
                    e2e::consoleText().find("a = ") != std::string::npos; },
        kCeilingMs))
        << e2e::paneText() << e2e::consoleText();
  }
  // The results console that earlier cases showed is closed: the IDE starts as in a new process.
  void closeConsole() {
    if (HWND c = rtlConsoleFrame()) SendMessageA(c, WM_CLOSE, 0, 0);
    w32RunUntilIdle();
  }
};

// The main window, the results console and a dialog are windows of the desktop: listed by their
// captions with the program's class, the dialog naming the main window as its owner.  The
// console (shown by a query) comes back over the IDE when the desktop activates it.
TEST_F(Desktop, TheIdeItsConsoleAndItsDialogsAreWindowsOfTheDesktop) {
  start(coloursProject());
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  runColours();
  HWND main = gIdeMainWindow, console = rtlConsoleFrame();
  ASSERT_TRUE(console);
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler")) << XServer::tool("wmctrl -l -p -x");
  ASSERT_TRUE(listedAs(console, "Stopped")) << XServer::tool("wmctrl -l -p -x");
  std::string mainLine = listedLine(xid(main));
  EXPECT_NE(mainLine.find(" " + std::to_string(GetCurrentProcessId()) + " "), std::string::npos) << mainLine;
  EXPECT_NE(mainLine.find(".Zoquel "), std::string::npos) << mainLine;
  EXPECT_NE(listedLine(xid(console)).find(".FrameTextOutClass "), std::string::npos);

  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  bool shown = e2e::inModalDialog(
      "Customize", [] { ASSERT_EQ(e2e::chooseMenu(105), ""); },
      [&](HWND dialog) {
        EXPECT_TRUE(listedAs(dialog, "Customize"));
        std::string owner = XServer::tool("xprop -id " + hex(xid(dialog)) + " WM_TRANSIENT_FOR");
        EXPECT_NE(owner.find(hex(xid(main))), std::string::npos) << owner;
        EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_ide_dialog.png"));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      });
  EXPECT_TRUE(shown);

  // The IDE is active; the desktop brings the console back over it.
  SetForegroundWindow(main);
  ASSERT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == main; }, kCeilingMs));
  XServer::tool("wmctrl -i -a " + hex(xid(console)));
  EXPECT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == console; }, kCeilingMs));
  EXPECT_TRUE(e2e::runUntil(
      [&] { return XServer::tool("xprop -root _NET_ACTIVE_WINDOW").find(hex(xid(console))) != std::string::npos; },
      kCeilingMs));
  w32RunUntilIdle();
  EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_ide_console.png"));
}

// Maximised by the window manager the IDE fills the work area; moved and sized by it, the window
// follows; closed by it, the IDE closes as by its close box and the settings keep the place.
TEST_F(Desktop, MaximisedMovedAndClosedByTheWindowManager) {
  start();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  std::string id = hex(xid(main));
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right - work.left, 1600);
  XServer::tool("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz");
  EXPECT_TRUE(e2e::runUntil(
      [&] {
        RECT r;
        GetWindowRect(main, &r);
        return IsZoomed(main) && EqualRect(&r, &work);
      },
      kCeilingMs));
  XServer::tool("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz");
  EXPECT_TRUE(e2e::runUntil([&] { return !IsZoomed(main); }, kCeilingMs))
      << XServer::tool("xprop -id " + id + " _NET_WM_STATE WM_STATE");
  XServer::tool("wmctrl -i -r " + id + " -e 0,120,80,900,640");
  RECT r{};
  EXPECT_TRUE(e2e::runUntil(
      [&] {
        GetWindowRect(main, &r);
        return rectText(r) == "(120,80)-(1020,720)";
      },
      kCeilingMs))
      << rectText(r);
  XServer::tool("wmctrl -i -c " + id);
  EXPECT_TRUE(e2e::runUntil([&] { return !IsWindow(main); }, kCeilingMs));
  gIdeMainWindow = NULL;
  std::string ini = settings();
  size_t zq = ini.find("[Zq]");
  ASSERT_NE(zq, std::string::npos) << ini;
  std::string section = ini.substr(zq, ini.find('[', zq + 1) - zq);
  for (const char* key : {"w2l=120", "w2t=80", "w2r=1020", "w2b=720"})
    EXPECT_NE(section.find(key), std::string::npos) << key << " in\n" << section;
}

// A close from the desktop during a build asks as the close box does: the IDE stays, nothing lost.
TEST_F(Desktop, ACloseFromTheDesktopDuringABuildIsRefused) {
  // The build waits for its post-build command, which says that it runs.
  dir.write("nqueens.zq", shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/nqueens.zq"));
  dir.write("post.sh", "echo post-build running\nsleep 30\n");
  std::string project = e2e::writeProject(dir.path().string(), "busy",
                                          {{"nqueens.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", "sh post.sh\n"}});
  start(project);
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  if (!e2e::pressAccelerator(40064)) ASSERT_EQ(e2e::chooseMenu(40064), "");
  ASSERT_TRUE(e2e::runUntil(
      [] { return buildIsRunning() && e2e::paneText().find("post-build running") != std::string::npos; }, kCeilingMs))
      << e2e::paneText();
  XServer::tool("wmctrl -i -c " + hex(xid(main)));
  EXPECT_TRUE(e2e::runUntil(
      [] {
        for (const std::string& b : gBoxes)
          if (b.find("Cannot proceed. Compilation in progress.") != std::string::npos) return true;
        return false;
      },
      kCeilingMs));
  EXPECT_TRUE(IsWindow(main));
  ASSERT_EQ(e2e::chooseMenu(40062), "");
  EXPECT_TRUE(e2e::runUntil([] { return !buildIsRunning(); }, kCeilingMs));
}

// A long query runs (it waits for a key typed into its console).  A click on the IDE brings the
// IDE over the console; the desktop brings the console back (_NET_ACTIVE_WINDOW), and a click on
// its Pause button, where the server shows it, pauses the query; Resume and Abort, clicked the
// same way, end it.
TEST_F(Desktop, TheConsoleBroughtBackOverTheIdePausesALongQuery) {
  dir.write("colour.zq", shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/colour.zq"));
  dir.write("wait.zqq", "TTYKeyGet(k)\n");
  std::string project = e2e::writeProject(dir.path().string(), "wait",
                                          {{"colour.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""},
                                           {"wait.zqq", INFO_KIND_QUERY, "", ""}});
  start(project);
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  ASSERT_EQ(e2e::chooseMenu(40061), "");
  HWND console = NULL;
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        console = rtlConsoleFrame();
        return ideIsQueryRunning() && rtlRunShown() == RTL_SHOWN_RUNNING && console && IsWindowVisible(console);
      },
      kCeilingMs))
      << e2e::paneText();
  ASSERT_TRUE(listedAs(console, "Running..."));
  DWORD mainX = xid(main), consoleX = xid(console);
  HWND status = rtlConsoleStatusBar(), pause = GetDlgItem(status, 101), abort = GetDlgItem(status, 102);
  RECT mr, cr;
  GetWindowRect(main, &mr);
  GetWindowRect(console, &cr);
  POINT pausePoint = centreOf(pause);
  ASSERT_TRUE(PtInRect(&mr, pausePoint)) << "the console's buttons lie over the IDE: " << rectText(mr) << " "
                                         << rectText(cr);

  // A click on the IDE beside the console.
  POINT onIde = {mr.right - 40, mr.bottom - 40};
  ASSERT_FALSE(PtInRect(&cr, onIde));
  HWND under = WindowFromPoint(onIde);
  ASSERT_TRUE(under == main || IsChild(main, under));
  serverClick(onIde);
  EXPECT_TRUE(e2e::runUntil(
      [&] {
        return GetActiveWindow() == main && activeOnServer().find(hex(mainX)) != std::string::npos &&
               isAbove(mainX, consoleX);
      },
      kCeilingMs))
      << activeOnServer();

  // The desktop brings the console back, and its Pause button is clicked where it shows.
  XServer::tool("wmctrl -i -a " + hex(consoleX));
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        return GetActiveWindow() == console && activeOnServer().find(hex(consoleX)) != std::string::npos &&
               isAbove(consoleX, mainX);
      },
      kCeilingMs))
      << activeOnServer();
  serverClick(pausePoint);
  EXPECT_TRUE(e2e::runUntil([] { return rtlRunShown() == RTL_SHOWN_PAUSED; }, kCeilingMs));
  char text[64] = "";
  GetWindowTextA(pause, text, sizeof text);
  EXPECT_STREQ(text, "Resume");
  EXPECT_TRUE(ideIsQueryRunning());
  serverClick(pausePoint);
  EXPECT_TRUE(e2e::runUntil([] { return rtlRunShown() == RTL_SHOWN_RUNNING; }, kCeilingMs));
  serverClick(centreOf(abort));
  EXPECT_TRUE(e2e::runUntil([] { return !ideIsQueryRunning() && rtlRunShown() == RTL_SHOWN_STOPPED; }, kCeilingMs));
  EXPECT_NE(e2e::consoleText().find("Task aborted by user request."), std::string::npos) << e2e::consoleText();
  EXPECT_TRUE(IsWindow(main));
}

// What the main window hears of its size.
WNDPROC gMainProc = NULL;
std::vector<int> gSizeKinds;
LRESULT CALLBACK sizeRecorder(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SIZE) gSizeKinds.push_back(static_cast<int>(wp));
  return CallWindowProcA(gMainProc, h, m, wp, lp);
}

// The rectangles of the main window's visible children, against its client area.
std::string childLayout(HWND main) {
  std::string out;
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(NULL, main, reinterpret_cast<POINT*>(&r), 2);
    out += rectText(r) + " ";
  }
  return out;
}

// Iconified from the desktop and restored, the IDE hears SIZE_MINIMIZED and SIZE_RESTORED, its
// panes are as they were, and its settings keep the restored place.
TEST_F(Desktop, IconifiedAndRestoredByTheWindowManager) {
  start();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  std::string id = hex(xid(main));
  // It starts maximised (the settings' default): the window manager restores it first.
  if (IsZoomed(main)) {
    XServer::tool("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz");
    ASSERT_TRUE(e2e::runUntil([&] { return !IsZoomed(main); }, kCeilingMs));
  }
  XServer::tool("wmctrl -i -r " + id + " -e 0,150,90,900,640");
  RECT r{};
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        GetWindowRect(main, &r);
        return rectText(r) == "(150,90)-(1050,730)";
      },
      kCeilingMs))
      << rectText(r);
  w32RunUntilIdle();
  std::string layout = childLayout(main);
  gSizeKinds.clear();
  gMainProc = reinterpret_cast<WNDPROC>(SetWindowLongA(main, GWL_WNDPROC, reinterpret_cast<LONG>(sizeRecorder)));
  auto heard = [](int kind) { return std::find(gSizeKinds.begin(), gSizeKinds.end(), kind) != gSizeKinds.end(); };

  XServer::tool("xdotool windowminimize " + std::to_string(xid(main)));
  EXPECT_TRUE(e2e::runUntil([&] { return IsIconic(main) && heard(SIZE_MINIMIZED); }, kCeilingMs))
      << XServer::tool("xprop -id " + id + " WM_STATE");
  EXPECT_NE(XServer::tool("xprop -id " + id + " WM_STATE").find("Iconic"), std::string::npos);
  gSizeKinds.clear();
  XServer::tool("wmctrl -i -a " + id);
  EXPECT_TRUE(e2e::runUntil([&] { return !IsIconic(main) && heard(SIZE_RESTORED); }, kCeilingMs))
      << XServer::tool("xprop -id " + id + " WM_STATE");
  EXPECT_TRUE(e2e::runUntil(
      [&] {
        GetWindowRect(main, &r);
        return rectText(r) == "(150,90)-(1050,730)" && childLayout(main) == layout;
      },
      kCeilingMs))
      << rectText(r) << "\n" << childLayout(main) << "\n" << layout;
  SetWindowLongA(main, GWL_WNDPROC, reinterpret_cast<LONG>(gMainProc));

  XServer::tool("wmctrl -i -c " + id);
  EXPECT_TRUE(e2e::runUntil([&] { return !IsWindow(main); }, kCeilingMs));
  gIdeMainWindow = NULL;
  std::string ini = settings();
  size_t zq = ini.find("[Zq]");
  ASSERT_NE(zq, std::string::npos) << ini;
  std::string section = ini.substr(zq, ini.find('[', zq + 1) - zq);
  for (const char* key : {"w2l=150", "w2t=90", "w2r=1050", "w2b=730", "show=1"})
    EXPECT_NE(section.find(key), std::string::npos) << key << " in\n" << section;
}

// What the main window hears of its menus: the items selected (WM_MENUSELECT), in order.
std::vector<std::pair<UINT, UINT>> gMenuSelects;  // (item, flags)
LRESULT CALLBACK menuSelectRecorder(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_MENUSELECT && lp) gMenuSelects.push_back({LOWORD(wp), HIWORD(wp)});
  return CallWindowProcA(gMainProc, h, m, wp, lp);
}

// The main menu's File pop-up shows (a pop-up menu window holding it).
bool fileMenuShows() {
  HMENU file = GetSubMenu(gIdeMenu ? gIdeMenu : GetMenu(gIdeMainWindow), 0);
  for (HWND p : e2e::topWindowsOfClass("#32768"))
    if ((HMENU)SendMessageA(p, MN_GETHMENU, 0, 0) == file) return true;
  return false;
}
bool firstItemSelected() {
  for (const auto& s : gMenuSelects)
    if (s.first == 40000 && (s.second & MF_HILITE)) return true;
  return false;
}

// Alt+F typed where the desktop has the keyboard: the IDE's File pop-up opens on its first item
// (the console's menu does not open).  Inside the menu's loop, `then` decides what comes next
// (the keys it types); whether the pop-up opened on its first item.
bool altF(const std::function<void()>& then) {
  gMenuSelects.clear();
  bool opened = false;
  e2e::InLoop loop([&] {
    if (!fileMenuShows() || !firstItemSelected()) return false;
    opened = true;
    then();
    return true;
  });
  w32X11FakeKey(VK_MENU, TRUE);
  w32X11FakeKey('F', TRUE);
  w32X11FakeKey('F', FALSE);
  w32X11FakeKey(VK_MENU, FALSE);
  loop.wait(kCeilingMs);
  e2e::runUntil([] { return !fileMenuShows(); }, kCeilingMs);
  return opened;
}
void press(UINT vk) {
  w32X11FakeKey(vk, TRUE);
  w32X11FakeKey(vk, FALSE);
}

// The IDE's menus as a person uses them after start: the first click on File opens it; Alt+F
// opens it on its first item (Enter chooses it); and that holds after projects are opened, the
// IDE is iconified from the desktop and restored (the console's window took the focus on the
// way, and kept it once the IDE was active again: Alt+F opened the console's own File menu).
TEST_F(Desktop, TheMenusTakeTheKeysAfterProjectsAreSwitchedAndTheIdeIsIconified) {
  std::string a = e2e::writeProject(dir.path().string(), "first", {{"first.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""}});
  dir.write("first.zq", shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/nqueens.zq"));
  CreateDirectoryA((dir / "other").c_str(), NULL);
  dir.write("other/second.zq", shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/colour.zq"));
  std::string b = e2e::writeProject(dir / "other", "second", {{"second.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""}});
  start(a);
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  std::string id = hex(xid(main));
  XServer::tool("wmctrl -i -a " + id);
  ASSERT_TRUE(e2e::runUntil([&] { return activeOnServer().find(id) != std::string::npos && GetActiveWindow() == main; },
                            kCeilingMs));
  gMainProc = reinterpret_cast<WNDPROC>(SetWindowLongA(main, GWL_WNDPROC, reinterpret_cast<LONG>(menuSelectRecorder)));

  // The first click on File, where the server shows it.
  POINT file;
  ASSERT_TRUE(e2e::menuTitlePoint(0, &file));
  bool clicked = false;
  {
    e2e::InLoop loop([&] {
      if (!fileMenuShows()) return false;
      clicked = true;
      press(VK_ESCAPE);
      return true;
    });
    serverClick(file);
    loop.wait(kCeilingMs);
  }
  EXPECT_TRUE(clicked) << "the first click on File did not open it";
  e2e::runUntil([] { return !fileMenuShows(); }, kCeilingMs);
  EXPECT_FALSE(firstItemSelected()) << "a pop-up opened by the mouse starts on no item";

  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(projectOpen((round % 2 ? a : b).c_str(), 1)) << e2e::paneText();
    XServer::tool("xdotool windowminimize " + std::to_string(xid(main)));
    ASSERT_TRUE(e2e::runUntil([&] { return IsIconic(main) != FALSE; }, kCeilingMs));
    XServer::tool("wmctrl -i -a " + id);
    ASSERT_TRUE(e2e::runUntil(
        [&] { return !IsIconic(main) && GetActiveWindow() == main && activeOnServer().find(id) != std::string::npos; },
        kCeilingMs));
    w32RunUntilIdle();
    HWND focus = GetFocus();
    EXPECT_TRUE(focus == main || IsChild(main, focus)) << "the focus is outside the IDE";
    ASSERT_TRUE(altF([] { press(VK_ESCAPE); }));
  }
  // Enter chooses the first item: File > New opens an editor.
  EdiDoc* before = ideGetActiveEditor();
  EXPECT_TRUE(altF([] { press(VK_RETURN); }));
  EXPECT_TRUE(e2e::runUntil([&] { return ideGetActiveEditor() && ideGetActiveEditor() != before; }, kCeilingMs));
  SetWindowLongA(main, GWL_WNDPROC, reinterpret_cast<LONG>(gMainProc));
}

// The key that ends a menu opened with Alt and a letter is the menu's: Enter choosing its first
// item (Edit > Cut, with nothing selected) and Escape closing it type nothing into the editor
// that has the focus (Enter split its line there).
TEST_F(Desktop, TheKeyThatEndsAMenuIsNotTypedIntoTheEditor) {
  dir.write("two.zq", "first line\r\nsecond line\r\n");
  start();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  std::string id = hex(xid(main));
  XServer::tool("wmctrl -i -a " + id);
  ASSERT_TRUE(e2e::runUntil([&] { return activeOnServer().find(id) != std::string::npos && GetActiveWindow() == main; },
                            kCeilingMs));
  EdiDoc* doc = ideOpenFile((dir / "two.zq").c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  const LONG lines = doc->lineCount;
  HMENU edit = GetSubMenu(gIdeMenu ? gIdeMenu : GetMenu(main), 1);
  struct Case {
    const char* what;
    UINT key;
  } cases[] = {{"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EdiSetFocus(doc);
    EdiSetLineCol(doc, 0, 5);
    w32RunUntilIdle();
    bool opened = false;
    {
      e2e::InLoop loop([&] {
        bool shows = false;
        for (HWND p : e2e::topWindowsOfClass("#32768"))
          if ((HMENU)SendMessageA(p, MN_GETHMENU, 0, 0) == edit) shows = true;
        if (!shows) return false;
        opened = true;
        press(c.key);
        return true;
      });
      w32X11FakeKey(VK_MENU, TRUE);
      press('E');
      w32X11FakeKey(VK_MENU, FALSE);
      e2e::runUntil([&] { return loop.done(); }, kCeilingMs);
    }
    ASSERT_TRUE(opened) << "Alt+E did not open the Edit menu";
    // The key's own release comes after the character would have: the editor has had its turn.
    ASSERT_TRUE(e2e::runUntil([&] { return (GetKeyState(c.key) & 0x8000) == 0 && !e2e::topWindowsOfClass("#32768").size(); },
                              kCeilingMs));
    w32RunUntilIdle();
    EXPECT_EQ(doc->lineCount, lines);
    EXPECT_EQ(doc->curLine, 0);
    EXPECT_FALSE(doc->state & EDI_STATE_MODIFIED) << "the key was typed into the editor";
  }
}

// The wheel over an editor's text scrolls it after Ctrl (as of Ctrl+F5) or Shift was let go while
// another program had the keyboard (the program just started took it): the IDE never heard the
// key go up, and took every wheel notch for a Ctrl or Shift one, which the editor leaves alone.
TEST_F(Desktop, TheWheelScrollsTheEditorAfterAKeyWasLetGoInAnotherProgram) {
  std::string text;
  for (int i = 0; i < 300; i++) text += "// line " + std::to_string(i) + "\n";
  dir.write("long.zq", text);
  start();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  DWORD id = xid(main);
  EdiDoc* doc = ideOpenFile((dir / "long.zq").c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  for (UINT vk : {(UINT)VK_CONTROL, (UINT)VK_SHIFT}) {
    SCOPED_TRACE(vk);
    XServer::tool("xdotool windowactivate " + std::to_string(id));
    ASSERT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == main && w32X11InputFocus() == id; }, kCeilingMs));
    EdiSetFocus(doc);
    EdiSetLineCol(doc, 0, 0);
    w32RunUntilIdle();
    ASSERT_EQ(doc->firstLine, 0);
    ASSERT_TRUE(w32X11FakeKey(vk, TRUE));
    ASSERT_TRUE(e2e::runUntil([&] { return (GetKeyState(vk) & 0x8000) != 0; }, kCeilingMs));
    DWORD other = w32X11OtherTakesFocus(TRUE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(e2e::runUntil([&] { return w32X11InputFocus() == other; }, kCeilingMs));
    w32X11FakeKey(vk, FALSE);
    w32X11OtherTakesFocus(FALSE);
    XServer::tool("xdotool windowactivate " + std::to_string(id));
    ASSERT_TRUE(e2e::runUntil([&] { return GetActiveWindow() == main && w32X11InputFocus() == id; }, kCeilingMs));
    POINT over = centreOf(doc->hwndText);
    int notches = 0;
    EXPECT_TRUE(e2e::runUntil(
        [&] {
          if (doc->firstLine > 0) return true;
          if (notches < 10) w32X11FakeMouse(WM_MOUSEWHEEL, over.x, over.y, -WHEEL_DELTA), notches++;
          return false;
        },
        kCeilingMs))
        << notches << " notches did not scroll the editor";
  }
}

// A double click on the IDE's caption maximises it, the next one restores it.
TEST_F(Desktop, ADoubleClickOnTheCaptionMaximisesAndRestoresTheIde) {
  start();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  std::string id = hex(xid(main));
  if (IsZoomed(main)) {
    XServer::tool("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz");
    ASSERT_TRUE(e2e::runUntil([&] { return !IsZoomed(main); }, kCeilingMs));
  }
  XServer::tool("wmctrl -i -r " + id + " -e 0,150,90,900,640");
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        RECT r;
        GetWindowRect(main, &r);
        return rectText(r) == "(150,90)-(1050,730)";
      },
      kCeilingMs));
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The two clicks of a double click come as the server stamps them, the second once the server
  // has taken the first (the window manager holds the pointer while it takes a press first): on a
  // busy machine more than the usual half second apart.
  SetDoubleClickTime(60000);
  struct Restore {
    ~Restore() { SetDoubleClickTime(0); }
  } restore;
  for (bool maximised : {true, false}) {
    SCOPED_TRACE(maximised ? "maximised" : "restored");
    RECT r;
    GetWindowRect(main, &r);
    POINT caption = {(r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    ASSERT_EQ(SendMessageA(main, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
    serverClick(caption);
    serverClick(caption);
    EXPECT_TRUE(e2e::runUntil(
        [&] {
          RECT now;
          GetWindowRect(main, &now);
          return maximised ? IsZoomed(main) && EqualRect(&now, &work) : !IsZoomed(main) && rectText(now) == "(150,90)-(1050,730)";
        },
        kCeilingMs))
        << XServer::tool("xprop -id " + id + " _NET_WM_STATE");
  }
}

}  // namespace

namespace {

// The results console the IDE makes at start is off the desktop (not shown, no task-bar entry)
// while no query has run: a project opened from Recent Projects leaves the IDE in front and the
// next click lands in the IDE.  A query shows the console, listed with its run state.
TEST_F(Desktop, TheResultsConsoleStaysOffTheDesktopUntilAQueryRuns) {
  std::string project = coloursProject();
  closeConsole();
  start();
  HWND main = gIdeMainWindow, console = rtlConsoleFrame();
  ASSERT_TRUE(console);
  ASSERT_TRUE(listedAs(main, "Zoquel Compiler"));
  EXPECT_FALSE(IsWindowVisible(console));
  DWORD mainX = xid(main);
  auto consoleListed = [&] {
    DWORD id = w32X11WindowId(console);
    return id && !listedLine(id).empty();
  };
  EXPECT_FALSE(consoleListed()) << XServer::tool("wmctrl -l -p -x");

  // The project from File > Recent Projects: the console stays away, the IDE active in front.
  ideRecentListPush(IDE_RECENT_PROJECTS, project.c_str(), 0);
  ASSERT_EQ(e2e::chooseMenu(50006, 0), "");
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  w32RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(console));
  EXPECT_FALSE(consoleListed()) << XServer::tool("wmctrl -l -p -x");
  EXPECT_TRUE(e2e::runUntil(
      [&] { return GetActiveWindow() == main && activeOnServer().find(hex(mainX)) != std::string::npos; },
      kCeilingMs))
      << activeOnServer();
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_console_hidden_at_start.png"));
  RECT mr;
  GetWindowRect(main, &mr);
  POINT onIde = {(mr.left + mr.right) / 2, (mr.top + mr.bottom) / 2};
  HWND under = WindowFromPoint(onIde);
  EXPECT_TRUE(under == main || IsChild(main, under));

  // A query shows the console, listed by its run state.
  runColours();
  ASSERT_TRUE(e2e::runUntil([&] { return rtlConsoleFrame() && IsWindowVisible(rtlConsoleFrame()); }, kCeilingMs));
  EXPECT_TRUE(listedAs(rtlConsoleFrame(), "Stopped")) << XServer::tool("wmctrl -l -p -x");
  w32RunUntilIdle();
  EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_console_after_query.png"));
}

}  // namespace

namespace {

// What of the console's status bar does not show whole: a control that reaches under the size
// grip or over its neighbour, a label or counter narrower than its text ("" when all fit).
std::string statusCut(HWND status) {
  const int row[] = {101, 102, 1145, 1140, 1141, 1142, 1143};
  RECT grip;
  GetWindowRect(GetDlgItem(status, 1146), &grip);
  std::string out;
  LONG previousRight = -100000;
  for (int id : row) {
    HWND c = GetDlgItem(status, id);
    RECT r;
    GetWindowRect(c, &r);
    char text[64] = "";
    GetWindowTextA(c, text, sizeof text);
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(c, WM_GETFONT, 0, 0));
    SIZE sz{};
    // A counter has room for ten digits.
    std::string measured = (id == 1141 || id == 1143) ? "0000000000" : text;
    GetTextExtentPoint32A(dc, measured.c_str(), (int)measured.size(), &sz);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    if (r.right > grip.left) out += std::string(text) + " reaches under the grip; ";
    if (r.left < previousRight) out += std::string(text) + " overlaps its neighbour; ";
    if (r.right - r.left < sz.cx) out += std::string(text) + " is cut (" + std::to_string(r.right - r.left) + " < " +
                                         std::to_string(sz.cx) + "); ";
    previousRight = r.right;
  }
  return out;
}

// The results console after Create New Project (the project's own small console) shows every
// counter of its status bar whole; a console the user made larger keeps its size when the next
// project is created.
TEST_F(Desktop, TheConsoleOfANewProjectShowsEveryCounter) {
  closeConsole();
  start();
  std::string parent = dir / "projects";
  std::filesystem::create_directories(parent);
  auto create = [&](const char* name) {
    bool shown = e2e::inModalDialog(
        "Create New Project", [] { ASSERT_EQ(e2e::chooseMenu(40010), ""); },
        [&](HWND dialog) {
          SetDlgItemTextA(dialog, 1101, parent.c_str());
          SetDlgItemTextA(dialog, 1111, name);
          CheckDlgButton(dialog, 1464, BST_CHECKED);
          PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    ASSERT_TRUE(shown);
    ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  };
  create("First");
  ASSERT_EQ(e2e::chooseMenu(40061), "");
  ASSERT_TRUE(e2e::runUntil(
      [] { return !buildIsRunning() && !ideIsQueryRunning() && e2e::consoleText().find("Hello world!") != std::string::npos; },
      kCeilingMs))
      << e2e::paneText() << e2e::consoleText();
  HWND console = rtlConsoleFrame();
  ASSERT_TRUE(console && IsWindowVisible(console));
  ASSERT_TRUE(listedAs(console, "Stopped"));
  w32RunUntilIdle();
  EXPECT_EQ(statusCut(rtlConsoleStatusBar()), "");
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_console_new_project.png"));

  // Narrower than its counters it cannot be made; made larger by the user, it stays so.
  std::string id = hex(xid(console));
  XServer::tool("wmctrl -i -r " + id + " -e 0,200,150,200,300");
  w32RunUntilIdle();
  e2e::runUntil([] { return false; }, 300);  // the window manager's answer, if any
  EXPECT_EQ(statusCut(rtlConsoleStatusBar()), "");
  XServer::tool("wmctrl -i -r " + id + " -e 0,200,150,720,430");
  RECT r{};
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        GetWindowRect(console, &r);
        return r.right - r.left == 720 && r.bottom - r.top == 430;
      },
      kCeilingMs))
      << rectText(r);
  create("Second");
  w32RunUntilIdle();
  ASSERT_EQ(rtlConsoleFrame(), console);
  GetWindowRect(console, &r);
  EXPECT_GE(r.right - r.left, 720) << rectText(r);
  EXPECT_GE(r.bottom - r.top, 430) << rectText(r);
  EXPECT_EQ(statusCut(rtlConsoleStatusBar()), "");
  XServer::tool("wmctrl -i -a " + id);
  e2e::runUntil([&] { return GetActiveWindow() == console; }, kCeilingMs);
  w32RunUntilIdle();
  EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_console_user_sized.png"));
}

}  // namespace

namespace {

// The X window of the desktop's window whose title is `title` and that another process shows
// (0: none listed).
DWORD otherProcessWindow(const std::string& title) {
  std::istringstream in(XServer::tool("wmctrl -l -p"));
  std::string line;
  std::string self = " " + std::to_string(GetCurrentProcessId()) + " ";
  while (std::getline(in, line))
    if (line.size() >= title.size() && line.compare(line.size() - title.size(), title.size(), title) == 0 &&
        line.find(self) == std::string::npos)
      return static_cast<DWORD>(std::strtoul(line.c_str(), nullptr, 16));
  return 0;
}

// Help > Update Check with no server to be reached: the updater's box names the address it asked
// and why it failed; answered, the IDE reports a failure, not a cancel.
TEST_F(Desktop, AnUpdateCheckWithoutAServerReportsAFailure) {
  // A port on this machine that nothing listens on: the connection is refused.
  SetEnvironmentVariableA("ZQUPDATE_SERVER", "https://127.0.0.1:9");
  setenv("ZQUPDATE_SERVER", "https://127.0.0.1:9", 1);
  start();
  ASSERT_EQ(e2e::chooseMenu(40429), "");
  DWORD box = 0;
  ASSERT_TRUE(e2e::runUntil([&] { return (box = otherProcessWindow("Zoquel Software Update")) != 0; }, kCeilingMs))
      << XServer::tool("wmctrl -l -p");
  e2e::runUntil([] { return false; }, 300);  // painted
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  EXPECT_TRUE(w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_update_check_refused.png"));
  XServer::tool("wmctrl -i -a " + hex(box));
  EXPECT_TRUE(e2e::runUntil([&] { return activeOnServer().find(hex(box)) != std::string::npos; }, kCeilingMs));
  w32X11FakeKey(VK_RETURN, TRUE);
  w32X11FakeKey(VK_RETURN, FALSE);
  EXPECT_TRUE(e2e::runUntil([] { return !updateIsRunning(); }, kCeilingMs));
  EXPECT_EQ(gBoxes, std::vector<std::string>{"Update failed.\n"});
  SetEnvironmentVariableA("ZQUPDATE_SERVER", NULL);
  unsetenv("ZQUPDATE_SERVER");
}

}  // namespace

namespace {

bool isCustomizeDialog(HWND d) { return d && GetDlgItem(d, 1300); }  // its page tab

// Customize > Appearance > "Customize Buttons...": the toolbar's own dialog opens over the
// Customize dialog, not in a corner of the screen.  Closed, it leaves Cancel gray (toolbar changes
// are not undone) for that dialog only: the next Customize dialog offers Cancel again.
TEST_F(Desktop, CustomizeToolbarOpensOverTheCustomizeDialog) {
  start();
  int phase = 0;
  RECT customize{}, toolbarDialog{};
  bool cancelAfter = true;
  e2e::InLoop loop([&] {
    HWND active = GetActiveWindow();
    W32ToolbarCustomize tc;
    if (phase == 0 && isCustomizeDialog(active)) {
      GetWindowRect(active, &customize);
      HWND tab = GetDlgItem(active, 1300);
      RECT item;
      TabCtrl_GetItemRect(tab, 2, &item);  // Appearance
      POINT p = e2e::toScreen(tab, e2e::centre(item));
      e2e::click(p.x, p.y);
      phase = 1;
    } else if (phase == 1 && isCustomizeDialog(active)) {
      HWND button = NULL;
      for (HWND c = GetWindow(active, GW_CHILD); c && !button; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && GetDlgItem(c, 1173)) button = GetDlgItem(c, 1173);
      if (!button) return false;
      RECT r;
      GetWindowRect(button, &r);
      POINT p = e2e::centre(r);
      e2e::click(p.x, p.y);
      phase = 2;
    } else if (phase == 2 && w32GetToolbarCustomize(0, &tc) && IsWindowVisible(tc.hDlg)) {
      GetWindowRect(tc.hDlg, &toolbarDialog);
      w32RunUntilIdle();
      CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
      w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_customize_toolbar.png");
      RECT r;
      GetWindowRect(GetDlgItem(tc.hDlg, IDCANCEL), &r);  // "Close"
      POINT p = e2e::centre(r);
      e2e::click(p.x, p.y);
      phase = 3;
    } else if (phase == 3 && !w32GetToolbarCustomize(0, &tc) && isCustomizeDialog(active)) {
      // Closed (not merely behind the Customize dialog, which the desktop may activate meanwhile).
      cancelAfter = IsWindowEnabled(GetDlgItem(active, IDCANCEL)) != 0;
      PostMessageA(active, WM_COMMAND, IDOK, 0);
      phase = 4;
      return true;
    }
    return false;
  });
  ASSERT_EQ(e2e::chooseMenu(105), "");
  loop.wait(kCeilingMs);
  ASSERT_EQ(phase, 4);
  RECT both;
  EXPECT_TRUE(IntersectRect(&both, &customize, &toolbarDialog))
      << "Customize " << rectText(customize) << ", Customize Toolbar " << rectText(toolbarDialog);
  EXPECT_FALSE(cancelAfter);
  bool cancelNext = false;
  EXPECT_TRUE(e2e::inModalDialog(
      "Customize", [] { ASSERT_EQ(e2e::chooseMenu(105), ""); },
      [&](HWND d) {
        cancelNext = IsWindowEnabled(GetDlgItem(d, IDCANCEL)) != 0;
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      }));
  EXPECT_TRUE(cancelNext);
}


// Pixels of a control, as the server shows its dialog, darker than the dialog's gray: its text.
int darkPixels(const std::vector<DWORD>& pixels, int width, HWND dialog, HWND control) {
  RECT d, c;
  GetWindowRect(dialog, &d);
  GetWindowRect(control, &c);
  int n = 0;
  for (LONG y = c.top; y < c.bottom; y++)
    for (LONG x = c.left; x < c.right; x++) {
      DWORD p = pixels[static_cast<size_t>((y - d.top) * width + (x - d.left))];
      if ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60) n++;
    }
  return n;
}

// Project Settings, opened twice: the Installer tab chosen and a click into the field of the
// tools' folder leave every label of the page drawn (the tab control, losing the focus, painted
// its whole rectangle over the page: only the field stayed).
TEST_F(Desktop, TheInstallerPageKeepsItsLabelsWhenItsFieldIsClicked) {
  start(coloursProject());
  for (int opening = 1; opening <= 2; opening++) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    int phase = 0;
    std::string blank;
    e2e::InLoop loop([&] {
      HWND d = e2e::windowByCaption("Project Settings");
      if (!d || GetActiveWindow() != d) return false;
      HWND tab = GetDlgItem(d, 1049), field = NULL;
      for (HWND c = GetWindow(d, GW_CHILD); c && !field; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && GetDlgItem(c, 1432)) field = GetDlgItem(c, 1432);
      if (phase == 0) {
        RECT item;
        TabCtrl_GetItemRect(tab, 3, &item);  // Installer
        serverClick(e2e::toScreen(tab, e2e::centre(item)));
        phase = 1;
      } else if (phase == 1 && field) {
        serverClick(centreOf(field));
        phase = 2;
      } else if (phase == 2 && field && GetFocus() == field) {
        w32RunUntilIdle();
        int w = 0, h = 0;
        if (!w32CaptureX11Window(d, nullptr, &w, &h)) return false;
        std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
        if (!w32CaptureX11Window(d, pixels.data(), &w, &h)) return false;
        HWND page = GetParent(field);
        for (int id : {1424, 1436, 1433, 1434, 1425, 1426, 1429, 1435})
          if (darkPixels(pixels, w, d, GetDlgItem(page, id)) == 0) blank += " " + std::to_string(id);
        CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
        w32CaptureX11ScreenPng(
            (std::string(ZQ_SCREENSHOTS "/desktop_installer_page_") + std::to_string(opening) + ".png").c_str());
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        phase = 3;
        return true;
      }
      return false;
    });
    ASSERT_EQ(e2e::chooseMenu(40054), "");
    loop.wait(kCeilingMs);
    ASSERT_EQ(phase, 3);
    EXPECT_EQ(blank, "") << "controls of the Installer page not drawn";
  }
}


// Project DLLs after a query of a project ran: every line of the module list, the selected one and
// those after it, shows its text (the lines after the selected one were white on the list's
// light colour).
TEST_F(Desktop, EveryLineOfTheModuleListIsReadable) {
  start(coloursProject());
  runColours();
  std::vector<std::string> lines;
  std::string unreadable;
  bool shown = e2e::inModalDialog(
      "Loaded DLLs", [] { ASSERT_EQ(e2e::chooseMenu(40068), ""); },
      [&](HWND d) {
        HWND list = GetDlgItem(d, 1006);
        // The server shows the dialog once the window manager has mapped it and its parts are
        // painted, which can come after the program is idle: the picture is taken again until
        // every line shows ink (or the ceiling passes; then the lines without are named).
        e2e::runUntil(
            [&] {
              w32RunUntilIdle();
              lines.clear();
              unreadable.clear();
              int w = 0, h = 0;
              std::vector<DWORD> pixels;
              if (w32DisplayFlush() && w32CaptureX11Window(d, nullptr, &w, &h)) {
                pixels.resize(static_cast<size_t>(w) * h);
                if (!w32CaptureX11Window(d, pixels.data(), &w, &h)) pixels.clear();
              }
              RECT dr;
              GetWindowRect(d, &dr);
              int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
              for (int i = 0; i < n; i++) {
                char text[512] = "";
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                lines.push_back(text);
                RECT row;
                SendMessageA(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&row));
                POINT a = e2e::toScreen(list, POINT{row.left, row.top}), b = e2e::toScreen(list, POINT{row.right, row.bottom});
                // The text's pixels: those far from the row's own background (its left-most pixel).
                int ink = 0;
                if (!pixels.empty() && a.x >= dr.left && b.y <= dr.bottom) {
                  DWORD ground = pixels[static_cast<size_t>((a.y + 1 - dr.top) * w + (a.x - dr.left))];
                  for (LONG y = a.y; y < b.y; y++)
                    for (LONG x = a.x; x < std::min<LONG>(b.x, dr.right); x++) {
                      DWORD p = pixels[static_cast<size_t>((y - dr.top) * w + (x - dr.left))];
                      int dist = 0;
                      for (int k = 0; k < 24; k += 8)
                        dist += std::abs(static_cast<int>((p >> k) & 0xFF) - static_cast<int>((ground >> k) & 0xFF));
                      if (dist > 300) ink++;
                    }
                }
                if (ink == 0) unreadable += std::string(" \"") + text + "\"";
              }
              return n > 0 && unreadable.empty();
            },
            kCeilingMs / 6);
        CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
        w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_project_dlls.png");
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      });
  ASSERT_TRUE(shown);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(unreadable, "") << "lines without legible text";
}


// The labels of a page that their text does not fit (in the font the label draws with).
std::string cutLabels(HWND page) {
  std::string cut;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32] = "", text[256] = "";
    GetClassNameA(c, cls, sizeof cls);
    GetWindowTextA(c, text, sizeof text);
    if (lstrcmpiA(cls, "Static") != 0 || !text[0] || !IsWindowVisible(c)) continue;
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) > SS_RIGHT) continue;
    RECT r;
    GetClientRect(c, &r);
    HDC dc = GetDC(c);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)));
    SIZE size;
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    SelectObject(dc, old);
    ReleaseDC(c, dc);
    if (size.cx > r.right) cut += std::string(" \"") + text + "\" (" + std::to_string(size.cx) + " > " + std::to_string(r.right) + ")";
  }
  return cut;
}

// Customize, every page chosen by a click on its tab: each label shows its whole text
// ("Highlighted (Debug) Line" on the Editor page was cut).
TEST_F(Desktop, EveryLabelOfTheCustomizeDialogShowsWhole) {
  start();
  int tab = 0, tabs = 0;
  std::string cut;
  e2e::InLoop loop([&] {
    HWND d = GetActiveWindow();
    if (!isCustomizeDialog(d)) return false;
    HWND control = GetDlgItem(d, 1300);
    tabs = TabCtrl_GetItemCount(control);
    if (TabCtrl_GetCurSel(control) != tab) return false;
    w32RunUntilIdle();
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (IsWindowVisible(c) && lstrcmpiA(cls, "#32770") == 0) {
        std::string page = cutLabels(c);
        if (!page.empty()) cut += "\n page " + std::to_string(tab) + ":" + page;
      }
    }
    if (tab == 0) {
      CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
      w32CaptureX11ScreenPng(ZQ_SCREENSHOTS "/desktop_customize_editor.png");
    }
    if (++tab >= tabs) {
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      return true;
    }
    RECT item;
    TabCtrl_GetItemRect(control, tab, &item);
    serverClick(e2e::toScreen(control, e2e::centre(item)));
    return false;
  });
  ASSERT_EQ(e2e::chooseMenu(105), "");
  loop.wait(kCeilingMs);
  ASSERT_GT(tabs, 0);
  EXPECT_EQ(tab, tabs);
  EXPECT_EQ(cut, "");
}

}  // namespace
