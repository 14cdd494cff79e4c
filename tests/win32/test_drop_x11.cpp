// Files dragged from another program on an X server (Xvfb): the other client of the test hooks
// drags as a file manager does (XDND), and the files arrive as WM_DROPFILES on the window that
// accepts them; where no window accepts them the drag is refused.  Skipped where Xvfb is not
// installed.
#include <windows.h>
#include <shellapi.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include "xvfb_server.h"

#include <string>
#include <vector>

namespace {

testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(700));
using zqtest::XServer;

struct Drop {
  HWND h;
  std::vector<std::string> files;
  POINT pt;
};
std::vector<Drop> gDrops;

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DROPFILES) {
    HDROP d = reinterpret_cast<HDROP>(wp);
    Drop drop{h, {}, {}};
    for (UINT i = 0, n = DragQueryFileA(d, 0xFFFFFFFF, nullptr, 0); i < n; i++) {
      char buf[MAX_PATH];
      drop.files.emplace_back(buf, DragQueryFileA(d, i, buf, sizeof buf));
    }
    DragQueryPoint(d, &drop.pt);
    DragFinish(d);
    gDrops.push_back(drop);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

HWND window(HWND parent, int x, int y, int w, int h) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ZqDropX11";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    return RegisterClassA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  DWORD style = (parent ? WS_CHILD : WS_POPUP | WS_BORDER) | WS_VISIBLE;
  return CreateWindowExA(0, "ZqDropX11", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

TEST(X11Drop, FilesDraggedFromAnotherProgramArriveAsDroppedFiles) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_STREQ(w32DisplayKind(), "x11");
  HWND frame = window(nullptr, 100, 100, 300, 200);
  HWND plain = window(frame, 150, 10, 100, 100);
  DragAcceptFiles(frame, TRUE);
  HWND refusing = window(nullptr, 500, 100, 200, 200);  // accepts nothing
  HWND mixed = window(nullptr, 100, 400, 300, 200);     // only a child of it accepts
  HWND taker = window(mixed, 150, 20, 100, 100);
  DragAcceptFiles(taker, TRUE);
  w32RunUntilIdle();
  ASSERT_TRUE(w32DisplayFlush());

  const char* uris[] = {"file:///tmp/zq%20drop/one.zq", "file://localhost/tmp/two.zqp"};
  const std::vector<std::string> files = {"/tmp/zq drop/one.zq", "/tmp/two.zqp"};
  struct Case {
    const char* what;
    HWND over;    // the point: client coordinates (20, 30) of this window
    HWND target;  // NULL: the drag is refused
  } cases[] = {
      {"onto a child of the window that accepts", plain, frame},
      {"onto the window itself", frame, frame},
      {"onto a window that accepts nothing", refusing, nullptr},
      {"onto a part of a window that does not accept", mixed, nullptr},
      {"onto the child of it that does", taker, taker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrops.clear();
    POINT at = {20, 30};
    ClientToScreen(c.over, &at);
    BOOL taken = w32X11DragFiles(at.x, at.y, uris, 2);
    w32RunUntilIdle();
    if (!c.target) {
      EXPECT_FALSE(taken);
      EXPECT_TRUE(gDrops.empty());
      continue;
    }
    ASSERT_TRUE(taken);
    ASSERT_EQ(gDrops.size(), 1u);
    EXPECT_EQ(gDrops[0].h, c.target);
    EXPECT_EQ(gDrops[0].files, files);
    POINT expect = at;
    ScreenToClient(c.target, &expect);
    EXPECT_EQ(gDrops[0].pt.x, expect.x);
    EXPECT_EQ(gDrops[0].pt.y, expect.y);
  }
  DestroyWindow(frame);
  DestroyWindow(refusing);
  DestroyWindow(mixed);
}

}  // namespace
