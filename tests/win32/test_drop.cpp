// Dropped files (headless, through the test hook): WM_DROPFILES goes to the window under the
// point when it accepts files, else to its nearest ancestor that does, else nowhere; the drop
// handle gives the files and the point in the client coordinates of the window it went to.
#include <windows.h>
#include <shellapi.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Drop {
  HWND h;
  HDROP drop;
};
std::vector<Drop> gDrops;

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DROPFILES) {
    gDrops.push_back({h, reinterpret_cast<HDROP>(wp)});
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class DropFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ZqDropTest";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    frame_ = CreateWindowExA(0, "ZqDropTest", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    plain_ = child(frame_, 10, 10, 100, 100);         // accepts nothing itself
    inner_ = child(plain_, 10, 10, 40, 40);           // inside it, neither
    accepting_ = child(frame_, 200, 10, 100, 100);    // accepts files itself
    DragAcceptFiles(frame_, TRUE);
    DragAcceptFiles(accepting_, TRUE);
    other_ = CreateWindowExA(0, "ZqDropTest", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 100, 200, 200, nullptr,
                             nullptr, nullptr, nullptr);
    w32RunUntilIdle();
    gDrops.clear();
  }
  void TearDown() override {
    for (const Drop& d : gDrops) DragFinish(d.drop);
    gDrops.clear();
    DestroyWindow(frame_);
    DestroyWindow(other_);
  }
  static HWND child(HWND parent, int x, int y, int w, int h) {
    return CreateWindowExA(0, "ZqDropTest", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
  }
  static POINT screenOf(HWND h, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(h, &p);
    return p;
  }
  HWND frame_, plain_, inner_, accepting_, other_;
};

std::vector<std::string> filesOf(HDROP d) {
  std::vector<std::string> out;
  UINT n = DragQueryFileA(d, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < n; i++) {
    char buf[MAX_PATH];
    UINT len = DragQueryFileA(d, i, buf, sizeof buf);
    EXPECT_EQ(len, DragQueryFileA(d, i, nullptr, 0));
    out.emplace_back(buf, len);
  }
  return out;
}

TEST_F(DropFiles, TheWindowThatAcceptsGetsTheFilesAndThePoint) {
  struct Case {
    const char* what;
    HWND over;        // the window the point lies in (client coordinates 5, 7)
    HWND target;      // the window that gets the drop
  } cases[] = {
      {"on the window that accepts", frame_, frame_},
      {"on a child that does not: its parent", plain_, frame_},
      {"two levels down: the nearest that accepts", inner_, frame_},
      {"on a child that accepts: the child", accepting_, accepting_},
  };
  const char* paths[] = {"/tmp/one.zq", "/tmp/with space/caf\xc3\xa9.zqp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDrops.clear();
    POINT at = screenOf(c.over, 5, 7);
    ASSERT_TRUE(w32InjectDropFiles(at.x, at.y, paths, 2));
    w32RunUntilIdle();
    ASSERT_EQ(gDrops.size(), 1u);
    EXPECT_EQ(gDrops[0].h, c.target);
    EXPECT_EQ(filesOf(gDrops[0].drop), (std::vector<std::string>{"/tmp/one.zq", "/tmp/with space/caf\xe9.zqp"}));
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(gDrops[0].drop, &pt)) << "in the client area";
    POINT expect = at;
    ScreenToClient(c.target, &expect);
    EXPECT_EQ(pt.x, expect.x);
    EXPECT_EQ(pt.y, expect.y);
    DragFinish(gDrops[0].drop);
    EXPECT_EQ(DragQueryFileA(gDrops[0].drop, 0xFFFFFFFF, nullptr, 0), 0u) << "finished";
    gDrops.clear();
  }
}

TEST_F(DropFiles, NoWindowThatAcceptsGetsNothing) {
  const char* paths[] = {"/tmp/one.zq"};
  POINT at = screenOf(other_, 20, 20);
  EXPECT_FALSE(w32InjectDropFiles(at.x, at.y, paths, 1)) << "a window that does not accept, without ancestors";
  DragAcceptFiles(frame_, FALSE);
  at = screenOf(plain_, 5, 5);
  EXPECT_FALSE(w32InjectDropFiles(at.x, at.y, paths, 1)) << "its parent stopped accepting";
  EXPECT_EQ(GetWindowLongA(frame_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  EXPECT_FALSE(w32InjectDropFiles(2000, 2000, paths, 1)) << "off the screen";
  w32RunUntilIdle();
  EXPECT_TRUE(gDrops.empty());
}

// A drop on the frame outside its client area still goes to it; the point is outside.
TEST_F(DropFiles, ADropOnTheFrameIsOutsideTheClientArea) {
  RECT wr;
  GetWindowRect(frame_, &wr);
  const char* paths[] = {"/tmp/one.zq"};
  ASSERT_TRUE(w32InjectDropFiles(wr.left + 50, wr.top + 5, paths, 1));
  w32RunUntilIdle();
  ASSERT_EQ(gDrops.size(), 1u);
  EXPECT_EQ(gDrops[0].h, frame_);
  POINT pt{};
  EXPECT_FALSE(DragQueryPoint(gDrops[0].drop, &pt));
  EXPECT_LT(pt.y, 0);
}

// The names as DragQueryFile gives them: cut to the buffer, nothing past the last one.
TEST_F(DropFiles, QueryingTheNames) {
  const char* paths[] = {"/tmp/a-long-name.zq", "/b"};
  POINT at = screenOf(frame_, 50, 50);
  ASSERT_TRUE(w32InjectDropFiles(at.x, at.y, paths, 2));
  w32RunUntilIdle();
  ASSERT_EQ(gDrops.size(), 1u);
  HDROP d = gDrops[0].drop;
  EXPECT_EQ(DragQueryFileA(d, 0xFFFFFFFF, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFileA(d, 0, nullptr, 0), 19u);
  char small[6] = "xxxxx";
  EXPECT_EQ(DragQueryFileA(d, 0, small, sizeof small), 5u);
  EXPECT_STREQ(small, "/tmp/");
  EXPECT_EQ(DragQueryFileA(d, 2, small, sizeof small), 0u);
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  POINT pt;
  EXPECT_FALSE(DragQueryPoint(nullptr, &pt));
}

}  // namespace
