// The notification area on an X server (Xvfb): with no tray the icon lives in the table only;
// when a tray takes the selection the icon docks in it, a click on it comes back to the owner
// as the callback message, and it leaves the tray when hidden, deleted or when the tray goes.
// Skipped where Xvfb is not installed.
#include <windows.h>
#include <shellapi.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include "xvfb_server.h"

#include <functional>
#include <string>
#include <vector>

namespace {

testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(400));
using zqtest::XServer;

constexpr UINT kCallback = WM_APP + 3;
std::vector<std::pair<WPARAM, LPARAM>> gSeen;

LRESULT CALLBACK ownerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kCallback) {
    gSeen.push_back({wp, lp});
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Runs the thread's messages until done() holds or 5 s have gone.
bool until(const std::function<bool()>& done) {
  for (int i = 0; i < 250; i++) {
    w32RunUntilIdle();
    if (done()) return true;
    Sleep(20);
  }
  return false;
}

bool docked(HWND h, UINT id) {
  W32TrayIcon t;
  return w32GetTrayIcon(h, id, &t) && t.docked;
}

TEST(X11Tray, TheIconDocksWithATrayAndItsClicksComeBack) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_STREQ(w32DisplayKind(), "x11");
  WNDCLASSA wc{};
  wc.lpfnWndProc = ownerProc;
  wc.lpszClassName = "ZqTrayX11";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqTrayX11", "owner", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(h);

  // No tray yet: the call succeeds and the icon waits in the table.
  NOTIFYICONDATAA n{};
  n.cbSize = sizeof n;
  n.hWnd = h;
  n.uID = 4;
  n.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  n.uCallbackMessage = kCallback;
  n.hIcon = LoadIconA(NULL, IDI_APPLICATION);
  strcpy(n.szTip, "Results");
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &n));
  Sleep(200);
  EXPECT_FALSE(docked(h, 4));

  // A tray appears: the icon docks in it.
  ASSERT_TRUE(w32X11StartFakeTray());
  ASSERT_TRUE(until([&] { return docked(h, 4); })) << "the icon never docked";
  RECT r;
  ASSERT_TRUE(w32X11GetTrayIconRect(h, 4, &r));
  EXPECT_GT(r.right - r.left, 0);
  EXPECT_GT(r.bottom - r.top, 0);

  // A click made by the server on the icon comes back as callbacks, wParam the icon.
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  gSeen.clear();
  if (!w32X11FakeMouse(WM_LBUTTONDOWN, x, y, 0)) {
    w32X11StopFakeTray();
    DestroyWindow(h);
    GTEST_SKIP() << "no XTest extension";
  }
  ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, x, y, 0));
  auto has = [&](LPARAM m) {
    for (auto& [wp, lp] : gSeen)
      if (lp == m) return true;
    return false;
  };
  ASSERT_TRUE(until([&] { return has(WM_LBUTTONUP); }));
  EXPECT_TRUE(has(WM_LBUTTONDOWN));
  for (auto& [wp, lp] : gSeen) EXPECT_EQ(wp, 4u);
  // The press came before the release.
  size_t down = 0, up = 0;
  for (size_t i = 0; i < gSeen.size(); i++) {
    if (gSeen[i].second == WM_LBUTTONDOWN) down = i;
    if (gSeen[i].second == WM_LBUTTONUP) up = i;
  }
  EXPECT_LT(down, up);
  gSeen.clear();
  ASSERT_TRUE(w32X11FakeMouse(WM_RBUTTONDOWN, x, y, 0));
  ASSERT_TRUE(w32X11FakeMouse(WM_RBUTTONUP, x, y, 0));
  ASSERT_TRUE(until([&] { return has(WM_RBUTTONUP); }));

  // Two quick clicks: the second press is a double click, as on Windows.
  gSeen.clear();
  for (int k = 0; k < 2; k++) {
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONDOWN, x, y, 0));
    ASSERT_TRUE(w32X11FakeMouse(WM_LBUTTONUP, x, y, 0));
  }
  auto buttons = [&] {
    std::vector<LPARAM> b;
    for (auto& [wp, lp] : gSeen)
      if (lp != WM_MOUSEMOVE) b.push_back(lp);
    return b;
  };
  ASSERT_TRUE(until([&] { return buttons().size() >= 4; }));
  EXPECT_EQ(buttons(), (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

  // Hidden, it leaves the tray; shown again, it comes back.
  n.uFlags = NIF_STATE;
  n.dwState = n.dwStateMask = NIS_HIDDEN;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &n));
  EXPECT_TRUE(until([&] { return !docked(h, 4); }));
  n.dwState = 0;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &n));
  EXPECT_TRUE(until([&] { return docked(h, 4); }));

  // The tray goes: the icon stays, undocked; a new tray takes it again.
  w32X11StopFakeTray();
  EXPECT_TRUE(until([&] { return !docked(h, 4); }));
  EXPECT_TRUE(w32GetTrayIcon(h, 4, NULL));
  ASSERT_TRUE(w32X11StartFakeTray());
  EXPECT_TRUE(until([&] { return docked(h, 4); }));

  // The owner destroyed: its icon leaves the table and the tray.
  DestroyWindow(h);
  EXPECT_TRUE(until([&] { return w32GetTrayIcons(NULL, 0) == 0; }));
  w32X11StopFakeTray();
}

}  // namespace
