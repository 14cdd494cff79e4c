// The X11 display under Xvfb: what the server shows of a window is, pixel for pixel, what the
// headless capture of the same window shows; input the server makes is the input injected
// input is; the clipboard is shared with other X clients.  Skipped where Xvfb is not installed.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

LRESULT CALLBACK drawingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HFONT f = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier New");
    HGDIOBJ old = SelectObject(dc, f);
    RECT r = {10, 10, 200, 30};
    SetBkColor(dc, RGB(255, 255, 0));
    ExtTextOutA(dc, 12, 12, ETO_OPAQUE, &r, "Xvfb and headless agree", 23, NULL);
    SelectObject(dc, old);
    DeleteObject(f);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 0, 0));
    old = SelectObject(dc, pen);
    MoveToEx(dc, 10, 40, NULL);
    LineTo(dc, 250, 120);
    SelectObject(dc, old);
    DeleteObject(pen);
    RECT e = {20, 60, 120, 110};
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

zqtest::XServer* const kServer = static_cast<zqtest::XServer*>(testing::AddGlobalTestEnvironment(new zqtest::XServer(60)));
using zqtest::XServer;

TEST(X11Display, TheServerShowsWhatTheHeadlessCaptureShows) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  EXPECT_STREQ(w32DisplayKind(), "x11");

  WNDCLASSA wc{};
  wc.lpfnWndProc = drawingProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqX11";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqX11", "On the X server", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, 40, 40,
                           320, 200, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(h);
  w32RunUntilIdle();
  int w = 0, ht = 0;
  ASSERT_TRUE(w32CaptureWindow(h, FALSE, NULL, &w, &ht));
  std::vector<DWORD> headless(static_cast<size_t>(w) * ht), server(headless.size());
  ASSERT_TRUE(w32CaptureWindow(h, FALSE, headless.data(), &w, &ht));
  int xw = w, xh = ht;
  ASSERT_TRUE(w32CaptureX11Window(h, server.data(), &xw, &xh));
  ASSERT_EQ(xw, w);
  ASSERT_EQ(xh, ht);
  int differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < ht; y++)
    for (int x = 0; x < w; x++)
      if (headless[y * w + x] != server[y * w + x]) {
        if (!differ++) {
          firstX = x;
          firstY = y;
        }
      }
  EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
  // A change reaches the server too.
  HDC dc = GetDC(h);
  RECT r = {0, 0, 50, 50};
  FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  ASSERT_TRUE(w32CaptureX11Window(h, server.data(), &xw, &xh));
  POINT o = {10, 10};
  ClientToScreen(h, &o);
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(server[(o.y - wr.top) * w + (o.x - wr.left)], 0u);

  // The caret shows on the server as in the capture, inverted, and goes where it is moved.
  ASSERT_TRUE(CreateCaret(h, NULL, 2, 14));
  SetCaretPos(150, 100);
  ShowCaret(h);
  for (POINT at : {POINT{150, 100}, POINT{60, 120}}) {
    SetCaretPos(at.x, at.y);
    ASSERT_TRUE(w32CaptureWindow(h, FALSE, headless.data(), &w, &ht));
    ASSERT_TRUE(w32CaptureX11Window(h, server.data(), &xw, &xh));
    differ = 0;
    for (size_t i = 0; i < server.size(); i++) differ += server[i] != headless[i];
    EXPECT_EQ(differ, 0) << at.x;
    POINT c = at;
    ClientToScreen(h, &c);
    EXPECT_EQ(server[(c.y - wr.top) * w + (c.x - wr.left)], 0x000000u) << at.x;  // white inverted
  }
  DestroyCaret();
  DestroyWindow(h);
}

// Scrolling on the server: a window that paints columns of colour from its offset is scrolled
// sideways (and up and down) with ScrollWindowEx and paints what it uncovered; what the server
// shows then is, pixel for pixel, what it shows after everything was painted again at the same
// offset.  Also with a sibling above it that covers one of its edges: what lay under the sibling
// is no source of pixels, so the part it would have filled is painted too.
int gScrollX = 0, gScrollY = 0;
LRESULT CALLBACK columnsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcA(h, m, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  for (int y = ps.rcPaint.top & ~7; y < ps.rcPaint.bottom; y += 8)
    for (int x = ps.rcPaint.left & ~3; x < ps.rcPaint.right; x += 4) {
      int cx = (x + gScrollX) / 4, cy = (y + gScrollY) / 8;
      HBRUSH b = CreateSolidBrush(RGB((cx * 37) & 0xFF, (cy * 53) & 0xFF, ((cx + cy) * 91) & 0xFF));
      RECT r = {x, y, x + 4, y + 8};
      FillRect(dc, &r, b);
      DeleteObject(b);
    }
  EndPaint(h, &ps);
  return 0;
}

std::vector<DWORD> serverPixels(HWND h) {
  RECT wr;
  GetWindowRect(h, &wr);
  int w = wr.right - wr.left, ht = wr.bottom - wr.top;
  std::vector<DWORD> px(static_cast<size_t>(w) * ht);
  if (!w32CaptureX11Window(h, px.data(), &w, &ht)) px.clear();
  return px;
}

TEST(X11Display, AScrolledWindowShowsWhatAFullRepaintShows) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  WNDCLASSA wc{};
  wc.lpfnWndProc = columnsProc;
  wc.lpszClassName = "ZqX11Columns";
  RegisterClassA(&wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszClassName = "ZqX11Cover";
  RegisterClassA(&wc);
  struct Case {
    const char* what;
    int dx, dy;
    RECT cover;  // the sibling above, in the parent's client area (empty: none)
  } cases[] = {
      {"right", -24, 0, {}},
      {"left", 24, 0, {}},
      {"down", 0, -16, {}},
      {"right, the right edge covered", -24, 0, {250, 0, 300, 200}},
      {"left, the left edge covered", 24, 0, {0, 20, 40, 120}},
      {"right, a covered middle", -24, 0, {120, 40, 160, 80}},
      {"up, the top covered", 0, 16, {0, 0, 300, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gScrollX = gScrollY = 0;
    HWND top = CreateWindowExA(0, "ZqX11Cover", "Scrolling", WS_POPUP | WS_VISIBLE, 60, 60, 300, 200, NULL, NULL, NULL,
                               NULL);
    ASSERT_TRUE(top);
    HWND pane = CreateWindowExA(0, "ZqX11Columns", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 300, 200, top,
                                NULL, NULL, NULL);
    ASSERT_TRUE(pane);
    if (!IsRectEmpty(&c.cover)) {
      HWND cover = CreateWindowExA(0, "ZqX11Cover", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, c.cover.left,
                                   c.cover.top, c.cover.right - c.cover.left, c.cover.bottom - c.cover.top, top, NULL,
                                   NULL, NULL);
      ASSERT_TRUE(cover);
      SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    w32RunUntilIdle();
    for (int step = 0; step < 3; step++) {
      gScrollX -= c.dx;
      gScrollY -= c.dy;
      ScrollWindowEx(pane, c.dx, c.dy, NULL, NULL, NULL, NULL, SW_INVALIDATE);
      UpdateWindow(pane);
    }
    w32RunUntilIdle();
    std::vector<DWORD> scrolled = serverPixels(top);
    RedrawWindow(top, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    w32RunUntilIdle();
    std::vector<DWORD> repainted = serverPixels(top);
    ASSERT_FALSE(scrolled.empty());
    ASSERT_EQ(scrolled.size(), repainted.size());
    int differ = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i < scrolled.size(); i++)
      if (scrolled[i] != repainted[i] && !differ++) {
        firstX = static_cast<int>(i % 300);
        firstY = static_cast<int>(i / 300);
      }
    EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
    DestroyWindow(top);
    w32RunUntilIdle();
  }
}

// A paint in two halves, each filled with the colour of the moment; halfway through it, what the
// server shows of the middle of each half.
COLORREF gHalvesColour = RGB(200, 0, 0);
bool gLookHalfway = false;
DWORD gHalfwayTop = 1, gHalfwayBottom = 1;

DWORD serverPixelAt(HWND h, POINT client) {
  RECT wr;
  GetWindowRect(h, &wr);
  int w = wr.right - wr.left, ht = wr.bottom - wr.top;
  std::vector<DWORD> px(static_cast<size_t>(w) * ht);
  if (!w32CaptureX11Window(h, px.data(), &w, &ht)) return 1;
  ClientToScreen(h, &client);
  return px[static_cast<size_t>(client.y - wr.top) * w + (client.x - wr.left)];
}

LRESULT CALLBACK halvesProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_PAINT) return DefWindowProcA(h, m, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  RECT top = {0, 0, c.right, c.bottom / 2}, bottom = {0, c.bottom / 2, c.right, c.bottom};
  HBRUSH b = CreateSolidBrush(gHalvesColour);
  FillRect(dc, &top, b);
  if (gLookHalfway) {
    gHalfwayTop = serverPixelAt(h, POINT{c.right / 2, c.bottom / 4});
    gHalfwayBottom = serverPixelAt(h, POINT{c.right / 2, c.bottom * 3 / 4});
  }
  FillRect(dc, &bottom, b);
  DeleteObject(b);
  EndPaint(h, &ps);
  return 0;
}

// The server gets a window's pixels as paints leave them, never half way through a paint.
// On an X server the process's window station is one whose windows are seen.
TEST(X11Display, ItsWindowStationIsVisible) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  USEROBJECTFLAGS f = {};
  DWORD need = 0;
  ASSERT_TRUE(GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &f, sizeof f, &need));
  EXPECT_EQ(f.dwFlags & WSF_VISIBLE, (DWORD)WSF_VISIBLE);
}

TEST(X11Display, APaintShowsOnTheServerOnceItIsDone) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  WNDCLASSA wc{};
  wc.lpfnWndProc = halvesProc;
  wc.lpszClassName = "ZqX11Halves";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqX11Halves", "Halves", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200, NULL, NULL,
                           NULL, NULL);
  ASSERT_TRUE(h);
  w32RunUntilIdle();
  RECT c;
  GetClientRect(h, &c);
  const POINT upper = {c.right / 2, c.bottom / 4}, lower = {c.right / 2, c.bottom * 3 / 4};
  EXPECT_EQ(serverPixelAt(h, upper), 0xC80000u);
  for (COLORREF next : {RGB(0, 0, 200), RGB(0, 200, 0)}) {
    const DWORD before = serverPixelAt(h, lower);
    gHalvesColour = next;
    gLookHalfway = true;
    InvalidateRect(h, NULL, FALSE);
    UpdateWindow(h);
    gLookHalfway = false;
    EXPECT_EQ(gHalfwayTop, before) << "half a paint reached the server";
    EXPECT_EQ(gHalfwayBottom, before);
    const DWORD want = (GetRValue(next) << 16) | (GetGValue(next) << 8) | GetBValue(next);
    EXPECT_EQ(serverPixelAt(h, upper), want);
    EXPECT_EQ(serverPixelAt(h, lower), want);
  }
  DestroyWindow(h);
}

INT_PTR CALLBACK quietDialog(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// Dialog 191 of the tests' resources as the server shows it, kept as a picture for people to
// look at (the screenshots folder of the build).
TEST(X11Display, DialogScreenshot) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  HWND d = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(191), NULL, quietDialog, 0);
  ASSERT_TRUE(d);
  ShowWindow(d, SW_SHOW);
  HideCaret(NULL);  // the caret lies over the pictures, not in them
  w32RunUntilIdle();
  w32DisplayFlush();
  int w = 0, h = 0;
  ASSERT_TRUE(w32CaptureWindow(d, FALSE, NULL, &w, &h));
  std::vector<DWORD> server(static_cast<size_t>(w) * h), headless(server.size());
  ASSERT_TRUE(w32CaptureX11Window(d, server.data(), &w, &h));
  ASSERT_TRUE(w32CaptureWindow(d, FALSE, headless.data(), &w, &h));
  int differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (headless[static_cast<size_t>(y) * w + x] != server[static_cast<size_t>(y) * w + x] && !differ++) {
        firstX = x;
        firstY = y;
      }
  EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
#ifdef ZQ_SCREENSHOTS
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  EXPECT_TRUE(w32CaptureWindowPng(d, FALSE, ZQ_SCREENSHOTS "/dialog191.png"));
#endif
  DestroyWindow(d);
}

std::vector<std::string> gLabels;
int gDefaultId = 0;

void CALLBACK answerBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(NULL, id);
    HWND box = GetActiveWindow();
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16], text[32];
      GetClassNameA(c, cls, sizeof cls);
      GetWindowTextA(c, text, sizeof text);
      if (strcmp(cls, "Button") == 0) gLabels.push_back(text);
    }
    gDefaultId = LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0));
#ifdef ZQ_SCREENSHOTS
    CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
    w32CaptureWindowPng(box, FALSE, ZQ_SCREENSHOTS "/messagebox.png");
#endif
    w32InjectKey(VK_RETURN, TRUE);
    w32InjectKey(VK_RETURN, FALSE);
}

// On a real display a message box is a dialog: its buttons, the default one taken by Enter.
TEST(X11Display, MessageBoxIsADialog) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  gLabels.clear();
  // The box's own loop runs the thread's timers: the first tick looks at the box and answers it.
  SetTimer(NULL, 0, 10, &answerBox);
  int r = MessageBoxA(NULL, "Save the changes to the module?", "Zoquel", MB_YESNOCANCEL | MB_DEFBUTTON2);
  EXPECT_EQ(r, IDNO);
  EXPECT_EQ(gDefaultId, IDNO);
  EXPECT_EQ(gLabels, (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

// What a box shows beside its text: the icon static's icon, the icon's pixel at (5, 16) in the
// box's capture, and whether the text lies right of the icon.
struct BoxIcon {
  HICON icon = NULL;
  DWORD pixel = 0;
  bool textRight = false;
};
BoxIcon gBoxIcon;

void CALLBACK lookAtBoxIcon(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(NULL, id);
  HWND box = GetActiveWindow();
  gBoxIcon = BoxIcon{};
  RECT iconAt{}, textAt{};
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16];
    GetClassNameA(c, cls, sizeof cls);
    if (strcmp(cls, "Static") != 0) continue;
    RECT r;
    GetWindowRect(c, &r);
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      gBoxIcon.icon = reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0));
      iconAt = r;
    } else {
      textAt = r;
    }
  }
  gBoxIcon.textRight = gBoxIcon.icon && textAt.left >= iconAt.right;
  if (gBoxIcon.icon) {
    UpdateWindow(box);
    RECT wr;
    GetWindowRect(box, &wr);
    int w = 0, h = 0;
    w32CaptureWindow(box, FALSE, NULL, &w, &h);
    std::vector<DWORD> px(static_cast<size_t>(w) * h);
    w32CaptureWindow(box, FALSE, px.data(), &w, &h);
    gBoxIcon.pixel = px[static_cast<size_t>(iconAt.top - wr.top + 16) * w + (iconAt.left - wr.left + 5)];
  }
  w32InjectKey(VK_RETURN, TRUE);
  w32InjectKey(VK_RETURN, FALSE);
}

TEST(X11Display, MessageBoxShowsItsIcon) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    UINT type;
    LPCSTR icon;     // NULL: none
    DWORD disc;      // the icon's colour left of its middle
  } cases[] = {
      {MB_OK, NULL, 0},
      {MB_OK | MB_ICONERROR, IDI_ERROR, 0xE00000},
      {MB_OK | MB_ICONINFORMATION, IDI_INFORMATION, 0x0048E0},
      {MB_YESNO | MB_ICONQUESTION, IDI_QUESTION, 0x0048E0},
      {MB_OK | MB_ICONWARNING, IDI_WARNING, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetTimer(NULL, 0, 10, &lookAtBoxIcon);
    MessageBoxA(NULL, "Short.", "Zoquel", c.type);
    EXPECT_EQ(gBoxIcon.icon, c.icon ? LoadIconA(NULL, c.icon) : NULL);
    if (!c.icon) continue;
    EXPECT_TRUE(gBoxIcon.textRight);
    if (c.disc) {
      EXPECT_EQ(gBoxIcon.pixel, c.disc);
    }
  }
}

// ---- input the server makes -----------------------------------------------------------------

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  bool operator==(const Seen& o) const { return msg == o.msg && wp == o.wp && lp == o.lp; }
};
std::vector<Seen> gSeen;

LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_MOUSEACTIVATE ||
      m == WM_SETFOCUS || m == WM_KILLFOCUS)
    gSeen.push_back({m, m == WM_SETFOCUS || m == WM_KILLFOCUS ? 0 : wp, m == WM_SETFOCUS || m == WM_KILLFOCUS ? 0 : lp});
  return DefWindowProcA(h, m, wp, lp);
}

std::string describe(const std::vector<Seen>& s) {
  std::string out;
  char line[64];
  for (const Seen& e : s) {
    snprintf(line, sizeof line, "%04x %08lx %08lx\n", e.msg, static_cast<unsigned long>(e.wp),
             static_cast<unsigned long>(e.lp));
    out += line;
  }
  return out;
}

struct Step {
  bool key;
  UINT what;  // a virtual key, or a mouse message
  BOOL down;  // keys
  int x = 0, y = 0, wheel = 0;  // mouse, client coordinates of the window
};

// What the window gets from XTest input equals what it gets from the same input injected:
// keys with their scan code and previous-state bits, characters, clicks and double clicks, the
// wheel, and no move where the pointer did not move.  Each step is taken in before the next.
TEST(X11Display, ServerInputGivesTheMessagesInjectedInputGives) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  if (!w32X11FakeMouse(WM_MOUSEMOVE, 1000, 740, 0)) GTEST_SKIP() << "the server has no XTest";
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = recordingProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqX11Input";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqX11Input", "Input", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200, NULL, NULL,
                           NULL, NULL);
  ASSERT_TRUE(h);
  SetFocus(h);
  w32RunUntilIdle();
  w32DisplayFlush();
  const Step steps[] = {
      {false, WM_MOUSEMOVE, 0, 30, 40, 0},     {false, WM_MOUSEMOVE, 0, 35, 44, 0},
      {false, WM_LBUTTONDOWN, 0, 35, 44, 0},   {false, WM_LBUTTONUP, 0, 35, 44, 0},
      {false, WM_LBUTTONDOWN, 0, 35, 44, 0},   {false, WM_LBUTTONUP, 0, 35, 44, 0},
      {false, WM_RBUTTONDOWN, 0, 35, 44, 0},   {false, WM_RBUTTONUP, 0, 35, 44, 0},
      {false, WM_MOUSEWHEEL, 0, 35, 44, -WHEEL_DELTA},
      {false, WM_MOUSEMOVE, 0, 120, 90, 0},    {false, WM_MBUTTONDOWN, 0, 120, 90, 0},
      {false, WM_MBUTTONUP, 0, 120, 90, 0},
      {false, WM_MOUSEMOVE, 0, 800, 600, 0},  // away from the window: the keys still come to it
      {true, 'A', TRUE},  {true, 'A', FALSE},
      {true, VK_SHIFT, TRUE}, {true, '1', TRUE}, {true, '1', FALSE}, {true, VK_SHIFT, FALSE},
      {true, VK_CONTROL, TRUE}, {true, 'C', TRUE}, {true, 'C', FALSE}, {true, VK_CONTROL, FALSE},
      {true, VK_RETURN, TRUE}, {true, VK_RETURN, FALSE}, {true, VK_LEFT, TRUE}, {true, VK_LEFT, FALSE},
      {true, VK_OEM_PERIOD, TRUE}, {true, VK_OEM_PERIOD, FALSE}, {true, VK_F5, TRUE}, {true, VK_F5, FALSE},
  };
  std::vector<Seen> byServer, injected;
  for (int pass = 0; pass < 2; pass++) {
    gSeen.clear();
    for (const Step& s : steps) {
      POINT p = {s.x, s.y};
      ClientToScreen(h, &p);
      if (pass == 0) {
        ASSERT_TRUE(s.key ? w32X11FakeKey(s.what, s.down) : w32X11FakeMouse(s.what, p.x, p.y, s.wheel));
        w32DisplayFlush();
      } else if (s.key) {
        w32InjectKey(s.what, s.down);
      } else {
        w32InjectMouse(s.what, p.x, p.y, s.wheel);
      }
      w32RunUntilIdle();
    }
    (pass == 0 ? byServer : injected) = gSeen;
    Sleep(600);  // the second pass's first click is no double click of the first's
  }
  EXPECT_EQ(describe(byServer), describe(injected));
  EXPECT_GE(byServer.size(), 30u);
  EXPECT_NE(std::find(byServer.begin(), byServer.end(), Seen{WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(35, 44)}),
            byServer.end());

  // A key held down repeats as key-downs whose key was down already, with one key-up at the end.
  gSeen.clear();
  ASSERT_TRUE(w32X11FakeKey('B', TRUE));
  Sleep(1200);
  ASSERT_TRUE(w32X11FakeKey('B', FALSE));
  w32DisplayFlush();
  w32RunUntilIdle();
  std::vector<Seen> keys;
  for (const Seen& s : gSeen)
    if (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP) keys.push_back(s);
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys.front().lp & (1 << 30), 0);
  for (size_t i = 1; i + 1 < keys.size(); i++) {
    EXPECT_EQ(keys[i].msg, static_cast<UINT>(WM_KEYDOWN)) << i;
    EXPECT_NE(keys[i].lp & (1 << 30), 0) << i;
  }
  EXPECT_EQ(keys.back().msg, static_cast<UINT>(WM_KEYUP));
  DestroyWindow(h);
}

// ---- the clipboard ----------------------------------------------------------------------------

bool putText(const char* text) {
  if (!OpenClipboard(NULL)) return false;
  EmptyClipboard();
  if (text) {
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(GlobalLock(m), text, strlen(text) + 1);
    GlobalUnlock(m);
    SetClipboardData(CF_TEXT, m);
  }
  CloseClipboard();
  return w32DisplayFlush();
}

// The CF_TEXT the layer reads, "<none>" when there is none.
std::string layerText() {
  if (!OpenClipboard(NULL)) return "<not opened>";
  std::string out = "<none>";
  if (HANDLE m = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(m));
    GlobalUnlock(m);
  }
  CloseClipboard();
  return out;
}

std::string otherReads(const char* target) {
  char buf[256];
  int n = w32X11ReadClipboard(target, buf, sizeof buf);
  return n < 0 ? "<none>" : std::string(buf, n);
}

// Text goes both ways between the layer's clipboard and another X client's, each in its own
// conventions (code page 1252 and CR LF here; UTF-8 or Latin-1 and LF there); whoever put
// something there last is the one that is read.
// Double clicks are timed by the server's stamps: two presses it stamped within the double-click
// time are one double click however late the display reads them (a repaint may hold its thread),
// and two it stamped further apart are two clicks however quickly they are read.
TEST(X11Display, DoubleClicksAreTimedByTheServersStamps) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  if (!w32X11FakeMouse(WM_MOUSEMOVE, 990, 700, 0)) GTEST_SKIP() << "the server has no XTest";
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = recordingProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqX11Stamps";
  RegisterClassA(&wc);
  const DWORD limit = GetDoubleClickTime();
  struct Case {
    DWORD first, second;  // how long before the server's clock each press was stamped
    bool dbl;
  } cases[] = {
      {limit + 900, limit + 700, true},  // 200 ms apart, read long after
      {limit + 900, 100, false},         // further apart than the double-click time, read at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
    HWND h = CreateWindowExA(0, "ZqX11Stamps", "Stamps", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, NULL, NULL, NULL,
                             NULL);
    ASSERT_TRUE(h);
    SetActiveWindow(h);
    w32RunUntilIdle();
    w32DisplayFlush();
    // A move the server stamps as it happens: the display learns the server's clock from it.
    ASSERT_TRUE(w32X11FakeMouse(WM_MOUSEMOVE, 150, 140, 0));
    w32DisplayFlush();
    w32RunUntilIdle();
    gSeen.clear();
    for (DWORD before : {c.first, c.second}) {
      ASSERT_TRUE(w32X11SendButton(WM_LBUTTONDOWN, 150, 140, before));
      ASSERT_TRUE(w32X11SendButton(WM_LBUTTONUP, 150, 140, before > 10 ? before - 10 : 0));
    }
    w32DisplayFlush();
    w32RunUntilIdle();
    int downs = 0, dbls = 0;
    for (const Seen& e : gSeen) {
      downs += e.msg == WM_LBUTTONDOWN;
      dbls += e.msg == WM_LBUTTONDBLCLK;
    }
    EXPECT_EQ(downs, c.dbl ? 1 : 2) << describe(gSeen);
    EXPECT_EQ(dbls, c.dbl ? 1 : 0) << describe(gSeen);
    DestroyWindow(h);
    w32RunUntilIdle();
  }
}

// MessageBeep rings the X bell: the other client hears each one.
TEST(X11Display, MessageBeepRingsTheBell) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  int before = w32X11BellsHeard();
  if (before < 0) GTEST_SKIP() << "the server has no XKB";
  DWORD counted = w32GetBeepCount();
  for (UINT type : {MB_OK, MB_ICONWARNING, MB_ICONERROR}) MessageBeep(type);
  EXPECT_EQ(w32GetBeepCount() - counted, 3u);
  // The display's thread rings them as it goes round; the server reports each.
  for (int i = 0; i < 100 && w32X11BellsHeard() < before + 3; i++) w32DisplayFlush();
  EXPECT_EQ(w32X11BellsHeard(), before + 3);
}

TEST(X11Display, ClipboardTextIsSharedWithOtherClients) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqX11Clipboard";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqX11Clipboard", "Clipboard", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(h);  // starts the display

  ASSERT_TRUE(putText("Line one\r\nCaf\xE9 \x80 5\r\n"));
  EXPECT_EQ(otherReads("UTF8_STRING"), "Line one\nCaf\xC3\xA9 \xE2\x82\xAC 5\n");
  EXPECT_EQ(otherReads("STRING"), "Line one\nCaf\xE9 ? 5\n");
  EXPECT_EQ(otherReads("TARGETS"), "TARGETS UTF8_STRING TEXT STRING");
  EXPECT_EQ(layerText(), "Line one\r\nCaf\xE9 \x80 5\r\n");  // its own, as it was put

  // Another client takes the clipboard: the layer reads its text, not what it had itself.
  ASSERT_TRUE(w32X11OfferClipboard("First\nna\xC3\xAFve \xE2\x82\xAC \xE2\x98\x83"));
  w32DisplayFlush();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(layerText(), "First\r\nna\xEFve \x80 ?");

  // The layer takes it back; emptied, it offers no text at all.
  ASSERT_TRUE(putText("again"));
  EXPECT_EQ(otherReads("UTF8_STRING"), "again");
  ASSERT_TRUE(putText(NULL));
  EXPECT_EQ(otherReads("UTF8_STRING"), "<none>");
  EXPECT_EQ(otherReads("TARGETS"), "TARGETS");
  EXPECT_EQ(layerText(), "<none>");

  // Nobody's: nothing to read.
  ASSERT_TRUE(w32X11OfferClipboard("theirs"));
  w32DisplayFlush();
  EXPECT_EQ(layerText(), "theirs");
  ASSERT_TRUE(w32X11OfferClipboard(NULL));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(layerText(), "<none>");
  DestroyWindow(h);
}

// Without a window manager the same windows map where they are asked to: a window with a caption
// is no override-redirect window (a window manager started later manages it), takes the focus
// itself when it is activated, and is unmapped while minimised; a popup stays override-redirect.
// The work area is the whole screen.
TEST(X11Display, OnABareServerWindowsMapWhereAskedAndTakeTheFocus) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqX11Bare";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqX11Bare", "Bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 70, 60, 300, 200, NULL, NULL,
                           NULL, NULL);
  HWND pop = CreateWindowExA(WS_EX_TOOLWINDOW, "ZqX11Bare", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 400, 300, 50, 40, h,
                             NULL, NULL, NULL);
  ASSERT_TRUE(h && pop);
  SetForegroundWindow(h);
  w32RunUntilIdle();
  ASSERT_TRUE(w32DisplayFlush());
  auto info = [](HWND w) {
    char id[16];
    snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w32X11WindowId(w)));
    return XServer::tool(std::string("xwininfo -id ") + id);
  };
  std::string main = info(h), popup = info(pop);
  EXPECT_NE(main.find("Override Redirect State: no"), std::string::npos) << main;
  EXPECT_NE(main.find("-geometry 300x200+70+60"), std::string::npos) << main;
  EXPECT_NE(main.find("IsViewable"), std::string::npos) << main;
  EXPECT_NE(popup.find("Override Redirect State: yes"), std::string::npos) << popup;
  std::string focus = XServer::tool("xdotool getwindowfocus");
  EXPECT_EQ(std::strtoul(focus.c_str(), nullptr, 10), w32X11WindowId(h)) << focus;
  ShowWindow(h, SW_MINIMIZE);
  w32RunUntilIdle();
  ASSERT_TRUE(w32DisplayFlush());
  EXPECT_NE(info(h).find("IsUnMapped"), std::string::npos);
  ShowWindow(h, SW_RESTORE);
  w32RunUntilIdle();
  ASSERT_TRUE(w32DisplayFlush());
  main = info(h);
  EXPECT_NE(main.find("IsViewable"), std::string::npos);
  EXPECT_NE(main.find("-geometry 300x200+70+60"), std::string::npos) << main;
  DestroyWindow(pop);
  DestroyWindow(h);
}

// Runs this thread's messages until done() holds or a minute has passed; whether it holds.
bool pumpUntil(const std::function<bool()>& done) {
  DWORD start = GetTickCount();
  for (;;) {
    w32RunUntilIdle();
    if (done()) return true;
    if (GetTickCount() - start > 60000) return false;
    MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
  }
}

// The display has read every event the server sent it so far: a round that began after the
// call asked the server for an answer (events come before it), and the round after it read them.
void displayReadAll() {
  w32DisplayFlush();
  w32DisplayFlush();
  w32RunUntilIdle();
}

// Without a window manager the layer gives its windows the focus itself, and does not fight for
// it: when another program takes the focus, the active window is active no more and the focus
// stays where the other program put it, until a click brings the window back.  The server's late
// report of the focus the layer gave a window activates nothing once the program activated
// another window.
TEST(X11Display, OnABareServerTheFocusIsTakenNotFoughtFor) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqX11Focus";
  RegisterClassA(&wc);
  HWND a = CreateWindowExA(0, "ZqX11Focus", "Focus A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 70, 60, 300, 200, NULL, NULL,
                           NULL, NULL);
  ASSERT_TRUE(a);
  SetForegroundWindow(a);
  ASSERT_TRUE(pumpUntil([&] { return w32X11WindowId(a) && w32X11InputFocus() == w32X11WindowId(a); }));
  DWORD ax = w32X11WindowId(a);

  // Another program takes the focus.
  DWORD other = w32X11OtherTakesFocus(TRUE);
  ASSERT_TRUE(other);
  EXPECT_TRUE(pumpUntil([&] { return !GetActiveWindow() || w32X11InputFocus() != other; }));
  EXPECT_EQ(GetActiveWindow(), (HWND)NULL) << "the window stays active";
  displayReadAll();
  EXPECT_EQ(w32X11InputFocus(), other) << "the layer took the focus back";
  // A click brings the window back, with the focus.
  w32InjectMouse(WM_LBUTTONDOWN, 200, 150, 0);
  w32InjectMouse(WM_LBUTTONUP, 200, 150, 0);
  EXPECT_TRUE(pumpUntil([&] { return GetActiveWindow() == a && w32X11InputFocus() == ax; }))
      << GetActiveWindow() << " " << w32X11InputFocus();
  w32X11OtherTakesFocus(FALSE);

  // The program activates a window that is not shown yet: the X focus stays with the first one
  // until it shows, and the server's report of the first one's focus, read late, is no news.
  displayReadAll();
  HWND b = CreateWindowExA(0, "ZqX11Focus", "Focus B", WS_OVERLAPPEDWINDOW, 120, 90, 300, 200, NULL, NULL, NULL, NULL);
  ASSERT_TRUE(b);
  SetActiveWindow(b);
  ASSERT_EQ(GetActiveWindow(), b);
  ASSERT_TRUE(w32X11SendFocusIn(a));
  displayReadAll();
  EXPECT_EQ(GetActiveWindow(), b) << "the late report activated the first window again";
  ShowWindow(b, SW_SHOW);
  EXPECT_TRUE(pumpUntil([&] { return w32X11WindowId(b) && w32X11InputFocus() == w32X11WindowId(b); }));
  EXPECT_EQ(GetActiveWindow(), b);
  DestroyWindow(b);
  DestroyWindow(a);
}

// The server goes away while a window shows: the program goes on without a display (its next
// writes to the connection are no signal that ends it).  It ends the server of the program, so
// it comes last.
// A display of its own in front of the test's server that hangs up on its first client at once,
// as a server does while it starts or resets (an X server resets when its last client leaves);
// every later connection is passed through to the server.
class TurnsTheFirstAway {
 public:
  // Takes the first free display number from 950 on; false when none could be had.
  bool open(const std::string& serverSocket) {
    server_ = serverSocket;
    for (int n = 950; n < 1000 && fd_ < 0; n++) {
      std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      int l = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
      if (l < 0) continue;
      char pid[16];
      int len = snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
      if (write(l, pid, len) != len) {}
      ::close(l);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 8) == 0) {
        fd_ = fd;
        lock_ = lock;
        path_ = path;
        display = ":" + std::to_string(n);
      } else {
        if (fd >= 0) ::close(fd);
        unlink(lock.c_str());
      }
    }
    if (fd_ < 0) return false;
    accepting_ = std::thread([this] { acceptAll(); });
    return true;
  }
  ~TurnsTheFirstAway() {
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    accepting_.join();
    for (std::thread& t : relays_) t.join();
    ::close(fd_);
    unlink(path_.c_str());
    unlink(lock_.c_str());
  }
  std::string display;
  std::atomic<int> accepted{0};

 private:
  void acceptAll() {
    for (;;) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      if (accepted++ == 0) {
        ::close(c);
        continue;
      }
      relays_.emplace_back([this, c] { relay(c); });
    }
  }
  void relay(int c) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", server_.c_str());
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      char buf[65536];
      for (bool open = true; open;) {
        pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) break;
        for (int i = 0; i < 2 && open; i++) {
          if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          ssize_t n = read(p[i].fd, buf, sizeof buf);
          open = n > 0 && write(p[1 - i].fd, buf, static_cast<size_t>(n)) == n;
        }
      }
    }
    if (s >= 0) ::close(s);
    ::close(c);
  }
  int fd_ = -1;
  std::string server_, path_, lock_;
  std::thread accepting_;
  std::vector<std::thread> relays_;
};

// A program that starts while its server hangs up on new clients for a moment (it resets: its
// last client just left) waits for it and shows its windows there, not headless.
TEST(X11Display, AServerThatTurnsTheFirstConnectionAwayIsTriedAgain) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  char name[64] = "";
  GetEnvironmentVariableA("DISPLAY", name, sizeof name);
  ASSERT_EQ(name[0], ':');
  TurnsTheFirstAway front;
  ASSERT_TRUE(front.open("/tmp/.X11-unix/X" + std::string(name + 1)));
  char self[MAX_PATH];
  GetModuleFileNameA(NULL, self, sizeof self);
  std::string line = "\"" + std::string(self) + "\" --child display";
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, &sa, 0));
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  SetEnvironmentVariableA("DISPLAY", front.display.c_str());
  BOOL started = CreateProcessA(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
  SetEnvironmentVariableA("DISPLAY", name);
  CloseHandle(w);
  ASSERT_TRUE(started);
  std::string out;
  char buf[256];
  DWORD got;
  while (ReadFile(r, buf, sizeof buf, &got, NULL) && got) out.append(buf, got);
  CloseHandle(r);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(out, "x11 shown");
  EXPECT_EQ(code, 0u);
  EXPECT_GE(front.accepted.load(), 2);
}

TEST(X11Display, ZzTheProgramOutlivesItsServer) {
  if (!XServer::running) GTEST_SKIP() << "Xvfb is not installed";
  WNDCLASSA wc{};
  wc.lpfnWndProc = drawingProc;
  wc.lpszClassName = "ZqX11Outlives";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqX11Outlives", "Outlives", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120, NULL,
                           NULL, NULL, NULL);
  ASSERT_TRUE(h);
  w32RunUntilIdle();
  ASSERT_TRUE(w32DisplayFlush());
  kServer->end();
  // Drawing, moving and new windows after it: each sends the display more to write.
  for (int i = 0; i < 20; i++) {
    InvalidateRect(h, NULL, TRUE);
    MoveWindow(h, 10 + i, 10 + i, 200 + i, 120, TRUE);
    HWND other = CreateWindowExA(0, "ZqX11Outlives", "More", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 100, 80, NULL,
                                 NULL, NULL, NULL);
    w32RunUntilIdle();
    w32DisplayFlush();
    DestroyWindow(other);
  }
  w32RunUntilIdle();
  int w = 0, ht = 0;
  EXPECT_TRUE(w32CaptureWindow(h, FALSE, NULL, &w, &ht));
  EXPECT_EQ(w, 200 + 19);
  DestroyWindow(h);
}

}  // namespace

// Started with "--child display": the display the layer found ("x11" or "headless"), and
// "shown" once a window of its own is on the server.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "display") == 0) {
    std::string said = w32DisplayKind();
    HWND h = CreateWindowExA(0, "STATIC", "Child", WS_POPUP | WS_VISIBLE, 10, 10, 50, 40, NULL, NULL, NULL, NULL);
    w32RunUntilIdle();
    if (h && w32DisplayFlush() && w32X11WindowId(h)) said += " shown";
    DWORD n;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), said.data(), static_cast<DWORD>(said.size()), &n, NULL);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
