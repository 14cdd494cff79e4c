// The X11 display under Xvfb: what the server shows of a window is, pixel for pixel, what the
// headless capture of the same window shows.  Skipped where Xvfb is not installed.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

// One Xvfb server for the whole program, started before the first test and ended after the last.
class XServer : public testing::Environment {
 public:
  void SetUp() override {
    const char* xvfb = "/usr/bin/Xvfb";
    if (GetFileAttributesA(xvfb) == INVALID_FILE_ATTRIBUTES) return;
    int n = 60 + static_cast<int>(GetCurrentProcessId() % 300);
    std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
    std::string cmd = std::string(xvfb) + " :" + std::to_string(n) + " -screen 0 1024x768x24 -nolisten tcp";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return;
    for (int i = 0; i < 500 && GetFileAttributesA(sock.c_str()) == INVALID_FILE_ATTRIBUTES; i++) Sleep(20);
    Sleep(500);  // the socket comes a little before the server answers
    SetEnvironmentVariableA("DISPLAY", (":" + std::to_string(n)).c_str());
    running = true;
  }
  void TearDown() override {
    if (!running) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  static bool running;
  PROCESS_INFORMATION pi{};
};
bool XServer::running = false;
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new XServer);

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

}  // namespace
