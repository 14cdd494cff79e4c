// The results console of a query that the build driver runs, on an X display (Xvfb): while the
// driver waits for the query's end it takes the messages of the console's windows, which belong
// to its thread, so the console's counters and text follow the query on the server's screen and
// its Abort button ends the query.  Skipped where Xvfb is not installed.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <orbin.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "../../rtl/query/console.h"
#include "../../rtl/query/consolewnd.h"
#include "../../rtl/query/runner.h"
#include "../support/zqtest.h"
#include "build_pane.h"
#include "../win32/xvfb_server.h"
#include "driver.h"
#include "modtable.h"
#include "project.h"

namespace {

testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(170));
using zqtest::XServer;

using zqtest::takePane;
const auto onDblClk = zqtest::ignoreDoubleClick;

// What the console showed at the driver's wake-ups while the query ran.
struct Watch {
  std::set<std::string> solutions, times;
  std::set<size_t> texts;  // the text area's pixels on the server, hashed
  bool clicked = false;
  int ticks = 0;
};

std::string itemText(HWND dialog, int id) {
  char buf[64] = "";
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

// The text area's pixels as the server shows them, hashed (0 when they cannot be read).
size_t textPixels() {
  HWND frame = rtlConsoleFrame(), text = rtlConsoleTextWindow();
  int cx = 0, cy = 0;
  if (!w32CaptureX11Window(frame, nullptr, &cx, &cy) || cx <= 0 || cy <= 0) return 0;
  std::vector<DWORD> pixels((size_t)cx * cy);
  if (!w32CaptureX11Window(frame, pixels.data(), &cx, &cy)) return 0;
  RECT f, t;
  GetWindowRect(frame, &f);
  GetWindowRect(text, &t);
  size_t h = 0;
  for (int y = t.top - f.top; y < t.bottom - f.top && y < cy; y++)
    for (int x = t.left - f.left; x < t.right - f.left && x < cx; x++)
      h = h * 1000003u + pixels[(size_t)y * cx + x];
  return h;
}

void onWake(void* p) {
  Watch* w = static_cast<Watch*>(p);
  ++w->ticks;
  HWND status = rtlConsoleStatusBar();
  w->solutions.insert(itemText(status, 1141));
  w->times.insert(itemText(status, 1145));
  if (size_t h = textPixels()) w->texts.insert(h);
  // Three counts and two pictures of the text seen: the user clicks Abort.
  if (!w->clicked && w->solutions.size() >= 3 && w->texts.size() >= 2) {
    RECT r;
    GetWindowRect(GetDlgItem(status, 102), &r);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    w32InjectMouse(WM_LBUTTONDOWN, x, y, 0);
    w32InjectMouse(WM_LBUTTONUP, x, y, 0);
    w->clicked = true;
  }
}

TEST(QueryConsoleX11, FollowsTheQueryWhileTheDriverWaitsAndItsAbortEndsIt) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_STREQ(w32DisplayKind(), "x11");
  zqtest::TempFolder dir("consolex11");
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
  projectSetFolder(dir.path().string().c_str());
  std::string module = dir.write("count.zq", "pred Count(x:>I) iff x = 1 | Count(y) & x = y + 1\n");
  ProjectFileSettings s;
  std::memset(&s, 0, sizeof s);
  s.bldflags = 20;
  projectSetFileSettings(module.c_str(), &s);
  EdiDoc* copy = ideOpenCompileCopy(module.c_str());
  ASSERT_TRUE(copy);
  ASSERT_EQ(buildModuleFile(copy), 1) << takePane();
  buildRegisterQueryDone();
  buildRunAfter = 1;
  // A search that prints its solutions and never ends.
  std::string query = dir.write("ask.zqq", "all x Count(x)\n");
  ASSERT_EQ(buildCompileQuery(query.c_str(), 0), 1) << takePane();
  HWND frame = rtlConsoleFrame();
  ASSERT_TRUE(frame);
  if (!IsWindowVisible(frame)) ShowWindow(frame, SW_SHOWNORMAL);
  Watch w;
  int ended = buildWaitQuery(120000, &onWake, &w);
  if (!ended) rtlAbortQuery();
  EXPECT_EQ(ended, 1) << "the query went on: Abort was " << (w.clicked ? "" : "not ") << "clicked; "
                      << w.solutions.size() << " counts, " << w.texts.size() << " pictures of the text";
  if (!ended) buildWaitQuery(60000);
  buildRunAfter = 0;
  EXPECT_GE(w.solutions.size(), 3u);
  EXPECT_GE(w.times.size(), 2u) << "the elapsed time followed the query";
  EXPECT_GE(w.texts.size(), 2u) << "the text area was painted while the query ran";
  EXPECT_TRUE(w.clicked);
  EXPECT_TRUE(rtlQueryFailed()) << "ended by the abort";
  std::string last;
  int cx = 0, cy = 0;
  rtlConsoleGetCursor(&cx, &cy);
  for (int row = cy - 5; row <= cy; row++) {
    char buf[256] = "";
    if (row >= 0 && rtlConsoleReadRow(row, buf, sizeof buf)) last += std::string(buf) + "\n";
  }
  EXPECT_NE(last.find("Task aborted by user request."), std::string::npos) << last;
  takePane();
  moduleUnloadAll();
}

// A standalone program on the X server, run by the host: its console is a window there (and the
// program loads the display libraries) unless its settings make it hidden ("No TTY"), when the
// program shows nothing and loads none of them; both print their results.
TEST(QueryConsoleX11, AStandaloneProgramOpensTheDisplayOnlyWhenItsConsoleShows) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  zqtest::TempFolder dir("standalonex11");
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
  projectSetFolder(dir.path().string().c_str());
  ProjectFileSettings s;
  std::memset(&s, 0, sizeof s);
  s.bldflags = 20;
  std::string module = dir.write("pick.zq", "pred Pick(x:>I) iff x = 7 | x = 8\n");
  projectSetFileSettings(module.c_str(), &s);
  EdiDoc* copy = ideOpenCompileCopy(module.c_str());
  ASSERT_TRUE(copy);
  ASSERT_EQ(buildModuleFile(copy), 1) << takePane();
  buildRunAfter = 0;
  const struct {
    const char* name;
    DWORD bldflags;
    bool display;
  } programs[] = {
      {"shown", 0, true},
      {"notty", 0x2000000, false},  // "No TTY": the console is made hidden
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    std::string query = dir.write(std::string(p.name) + ".zqq", "one x Pick(x)\n");
    s.bldflags = 20 | PROJECT_BLD_STANDALONE | p.bldflags;
    projectSetFileSettings(query.c_str(), &s);
    projectSetExePath(NULL);
    ASSERT_EQ(buildCompileQuery(query.c_str(), 0), 1) << takePane();
    ASSERT_TRUE(projectExePath());
    std::string exe = projectExePath();
    // In the background: a console on the screen stays for the user to read after the query,
    // and the program ends when the user closes it (Alt+F4 in it).
    std::remove((dir.path() / "status.txt").c_str());
    std::string cmd = "cd '" + dir.path().string() + "' && (LD_DEBUG=files '" ZQ_ZQRUN "' '" + exe +
                      "' >out.txt 2>loaded.txt; echo $? >status.txt) & echo $! >pid.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto ended = [&] { return dir.read("status.txt").find('\n') != std::string::npos; };
    auto waitFor = [](const std::function<bool()>& done) {
      for (int i = 0; i < 60000 && !done(); i++) usleep(2000);
      return done();
    };
    ASSERT_TRUE(waitFor([&] { return ended() || dir.read("out.txt").find("\nSuccess") != std::string::npos; }));
    if (p.display) {
      EXPECT_FALSE(ended()) << "the program ended with its console on the screen";
      // The program's console: a text window of another process.
      std::string console;
      ASSERT_TRUE(waitFor([&] {
        std::string windows = XServer::tool("xdotool search --onlyvisible --class FrameTextOutClass");
        for (size_t at = 0, end; at < windows.size(); at = end + 1) {
          end = windows.find('\n', at);
          if (end == std::string::npos) end = windows.size();
          std::string w = windows.substr(at, end - at);
          if (!w.empty() && std::atoi(XServer::tool("xdotool getwindowpid " + w).c_str()) != (int)getpid()) console = w;
        }
        return !console.empty();
      }));
      XServer::tool("xdotool windowfocus " + console + " key alt+F4");
    }
    ASSERT_TRUE(waitFor(ended));
    EXPECT_EQ(dir.read("status.txt"), "0\n");
    std::string out = dir.read("out.txt"), loaded = dir.read("loaded.txt");
    EXPECT_NE(out.find("x = 7"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSuccess"), std::string::npos) << out;
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "no record of the loaded libraries";
    for (const char* lib : {"libX11", "libcairo", "libfontconfig"})
      EXPECT_EQ(loaded.find(lib) != std::string::npos, p.display) << lib;
  }
  takePane();
  moduleUnloadAll();
}

}  // namespace
