// What the tests of the tab control, status bar and header control share: a parent window that
// records the notifications it gets (one word each, as the test describes them) and answers them
// as the test says, the owner-draw requests it gets, and mouse input stamped with a clock of the
// test's own, so that no two clicks make a double click however slow the machine is.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace comctl_test {

struct Parent {
  static inline std::vector<std::string> trace;
  static inline std::vector<DRAWITEMSTRUCT> drawn;
  // The word a notification adds to the trace ("" adds none) and the parent's answer to it.
  static inline std::function<std::string(const NMHDR*)> describe;
  static inline std::function<LRESULT(const NMHDR*)> answer;
  // A last say on every message the parent gets (true: handled, *result answers).
  static inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;

  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (hook && hook(h, m, wp, lp, &r)) return r;
    if (m == WM_NOTIFY) {
      auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (describe) {
        std::string w = describe(nm);
        if (!w.empty()) trace.push_back(w);
      }
      return answer ? answer(nm) : 0;
    }
    if (m == WM_DRAWITEM) {
      drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    }
    return DefWindowProcA(h, m, wp, lp);
  }
};

class ComctlTest : public testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    Parent::trace.clear();
    Parent::drawn.clear();
    Parent::describe = nullptr;
    Parent::answer = nullptr;
    Parent::hook = nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Parent::proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ZqComctlParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "ZqComctlParent", "common controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 640,
                             420, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    SetFocus(parent);
    w32RunUntilIdle();
    clock = GetTickCount();
  }
  void TearDown() override {
    DestroyWindow(parent);
    w32RunUntilIdle();
    Parent::describe = nullptr;
    Parent::answer = nullptr;
    Parent::hook = nullptr;
  }
  HWND make(const char* cls, DWORD style, RECT r, int id = 100, const char* text = "") {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(c, nullptr) << cls;
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    w32RunUntilIdle();
    return c;
  }
  // One mouse message at a client point of window c, 10 ms after the one before.
  void mouse(UINT msg, HWND c, POINT p) {
    ClientToScreen(c, &p);
    clock += 10;
    w32InjectMouseAt(msg, p.x, p.y, 0, clock);
    w32RunUntilIdle();
  }
  // A click, a second after anything before it (never part of a double click).  The button
  // comes up in the queue before the press is handled, so that no timer a press starts (an
  // up-down's repeat) can come between them however long the press takes.
  void click(HWND c, POINT p, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    clock += 1000;
    mouse(WM_MOUSEMOVE, c, p);
    ClientToScreen(c, &p);
    w32InjectMouseAt(down, p.x, p.y, 0, clock += 10);
    w32InjectMouseAt(up, p.x, p.y, 0, clock += 10);
    w32RunUntilIdle();
  }
  // Button down at from, moves in steps to to, button up there.
  void drag(HWND c, POINT from, POINT to, int steps = 4) {
    clock += 1000;
    mouse(WM_MOUSEMOVE, c, from);
    mouse(WM_LBUTTONDOWN, c, from);
    for (int i = 1; i <= steps; i++)
      mouse(WM_MOUSEMOVE, c, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    mouse(WM_LBUTTONUP, c, to);
  }
  // Paints c now, with everything invalid.
  void repaint(HWND c) {
    InvalidateRect(c, nullptr, TRUE);
    UpdateWindow(c);
    w32RunUntilIdle();
  }
  static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  HWND parent = nullptr;
  DWORD clock = 0;
};

}  // namespace comctl_test
