// A tooltip on the X server: the tip over its tool, a wrapped text at a maximum width, shows
// there as the headless capture has it; a picture of the screen is kept for people to look at.
// Skipped where Xvfb is not installed.
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include "xvfb_server.h"

#include <vector>

namespace {

// Brings up a button's tooltip with an injected mouse move and fired timers, then reads the tip's
// pixels by the headless capture and from the X server and requires the two to be equal. The
// server is registered as a global environment during static initialisation, so gtest sets it up
// before the test reads XServer::running. The frame supplies the tip's text on request.
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(160));
using zqtest::XServer;

LRESULT CALLBACK frameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TTN_GETDISPINFOA) {
    // The string literal outlives this call, so the pointer stays valid after the handler returns.
    reinterpret_cast<NMTTDISPINFOA*>(lp)->lpszText =
        const_cast<LPSTR>("Compile the currently edited file and run the query it holds.\nShift+F5 runs it again.");
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

TEST(TooltipX11, TheTipShowsOnTheServerAsCaptured) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = frameProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "ZqTipX11";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "ZqTipX11", "Tooltip", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 220, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND button = CreateWindowExA(0, "Button", "Run", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 26, frame,
                                nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, frame, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  // A maximum width makes the tip multi-line; without one the newline in the text would not break
  // it.
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 240);
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(30000, 0));  // only fired timers count
  TTTOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // uId holds a window handle, and subclassing the button lets the tip see its mouse messages
  // without TTM_RELAYEVENT.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = frame;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  w32RunUntilIdle();
  // Inside the button, which covers 20..100 by 20..46 in the frame's client area.
  POINT p = {50, 30};
  ClientToScreen(frame, &p);
  w32InjectMouseAt(WM_MOUSEMOVE, p.x, p.y, 0, 1000);
  w32RunUntilIdle();
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  ASSERT_TRUE(IsWindowVisible(tip));
  ASSERT_TRUE(w32DisplayFlush());
  int w = 0, h = 0;
  // The null buffer asks for the size alone, which the two pixel vectors need.
  ASSERT_TRUE(w32CaptureWindow(tip, FALSE, nullptr, &w, &h));
  std::vector<DWORD> headless(static_cast<size_t>(w) * h), server(headless.size());
  ASSERT_TRUE(w32CaptureWindow(tip, FALSE, headless.data(), &w, &h));
  int xw = w, xh = h;
  ASSERT_TRUE(w32CaptureX11Window(tip, server.data(), &xw, &xh));
  ASSERT_EQ(xw, w);
  ASSERT_EQ(xh, h);
  EXPECT_EQ(headless, server);
#ifdef ZQ_SCREENSHOTS
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  EXPECT_TRUE(w32CaptureScreenPng(ZQ_SCREENSHOTS "/tooltip.png"));
#endif
  DestroyWindow(tip);
  DestroyWindow(frame);
}

}  // namespace
