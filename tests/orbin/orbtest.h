// Helpers of the orbin tests of the pane windows: a main window that does what the IDE's does
// for the panes (prints WM_IDE_PRINTPANE texts, lays the panes out when it is resized), the
// panes made in it once per program, and windows read back.
#pragma once
#include <orbin.h>
#include <windows.h>
#include <w32/testhooks.h>

#include "orbint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orbtest {

using Lines = std::vector<std::string>;

inline Lines paneLines(int pane) {
  Lines out;
  EdiDoc* doc = IDEMsgGetEditor(pane);
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

// Set once the panes exist: the main window's WM_SIZE then lays them out, as the IDE's does.
inline bool& layoutOnSize() {
  static bool on = false;
  return on;
}

inline LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_IDE_PRINTPANE:
      MsgPrintfPane(static_cast<int>(wp), "%s", reinterpret_cast<LPCSTR>(lp));
      BasFree(reinterpret_cast<LPVOID>(lp));
      return 0;
    case WM_SIZE:
      if (layoutOnSize()) {
        ManUserCalcMsgPos();
        ManUserCalcInfoPos();
        ManUserResizeAll(1);
      }
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

inline int WINAPI onDblClk(EdiDoc*) { return 0; }

// The main window (outer size 800 x 600 at 10,10) and the panes in it, made once per program.
inline HWND mainWindow() {
  static HWND main = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = mainProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "ZqOrbinTestMain";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, wc.lpszClassName, "panes", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10,
                             800, 600, NULL, NULL, NULL, NULL);
    return h;
  }();
  return main;
}

// Main window, HelpInit, the editor classes and the panes without the debug pane; first-start
// layout.  The frame.
inline HWND setUpPanes() {
  static HWND frame = [] {
    HWND main = mainWindow();
    if (!main || !HelpInit(main) || !EdiInitEditor(main)) return HWND(nullptr);
    LOGFONTA font{};  // the editors' default font, as the IDE sets it from its settings
    EdiSetFont(&font);
    HWND f = IDEMsgInit(main, onDblClk, 0);
    if (!f) return f;
    ManUserInitMsgPos();
    ManUserInitInfoPos();
    ManUserResizeAll(1);
    layoutOnSize() = true;
    w32RunUntilIdle();
    return f;
  }();
  return frame;
}

inline RECT clientRect(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r;
}

// A window's rectangle in its parent's client area.
inline RECT placeOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  MapWindowPoints(NULL, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline std::string str(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}

// The client pixels of a window (0x00RRGGBB, rows top down).
struct Pixels {
  int cx = 0, cy = 0;
  std::vector<DWORD> p;
  DWORD at(int x, int y) const { return p[static_cast<size_t>(y) * cx + x]; }
};
inline Pixels capture(HWND h) {
  Pixels px;
  w32CaptureWindow(h, TRUE, nullptr, &px.cx, &px.cy);
  px.p.resize(static_cast<size_t>(px.cx) * px.cy);
  if (!w32CaptureWindow(h, TRUE, px.p.data(), &px.cx, &px.cy)) px.p.clear();
  return px;
}
inline DWORD rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Runs the thread's messages until done() holds, waiting for messages in between (no sleeps);
// false when a generous time passed first.
inline bool pumpUntil(const std::function<bool()>& done) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > 60000) return false;
    if (w32RunUntilIdle() == 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

}  // namespace orbtest
