// The IDE on a desktop: Xvfb with a 1600 x 1000 screen and a window manager (openbox).  Other X
// clients (wmctrl, xprop) see the IDE's main window, its results console and its dialogs as
// windows of the desktop, and what the window manager does with them (maximise, move, close,
// activate) is what the IDE's own controls would do.  Pictures of the desktop for people go to
// build/screenshots/.  Skipped where Xvfb or openbox is not installed.
#include "shelltest.h"

#include "e2e_fixture.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "../../win32/xvfb_server.h"
#include "../../../rtl/query/consolewnd.h"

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
};

// The main window, the results console and a dialog are windows of the desktop: listed by their
// captions with the program's class, the dialog naming the main window as its owner.  The
// console comes back over the IDE when the desktop activates it.
TEST_F(Desktop, TheIdeItsConsoleAndItsDialogsAreWindowsOfTheDesktop) {
  start();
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

}  // namespace
