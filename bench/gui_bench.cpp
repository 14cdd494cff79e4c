// Figures for the window layer: SendMessage within a thread and across threads (messages per
// second), and full repaints of a 1000 x 700 window of fixed-pitch text (frames per second).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

HFONT gFont;
// Zero until main measures gFont. WM_PAINT divides by gCharWidth and steps by gLineHeight, so the
// first UpdateWindow must come after the measuring.
int gLineHeight, gCharWidth;

LRESULT CALLBACK benchProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Does next to no work, so the time measured is that of the sending itself.
  if (m == WM_USER) return wp + 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    SelectObject(dc, gFont);
    RECT c;
    GetClientRect(h, &c);
    char line[256];
    // The extra column covers the one cut off at the right edge: 1000 pixels at 8 a character give
    // 126. Filling and drawing both stop at 255.
    int cols = c.right / gCharWidth + 1;
    for (int y = 0, row = 0; y < c.bottom; y += gLineHeight, row++) {
      for (int i = 0; i < cols && i < 255; i++) line[i] = static_cast<char>('!' + (row + i) % 90);
      RECT r = {0, y, c.right, y + gLineHeight};
      SetBkColor(dc, row % 2 ? RGB(255, 255, 255) : RGB(240, 240, 255));
      SetTextColor(dc, RGB(0, 0, row % 7 * 30));
      // ETO_OPAQUE fills the row's rectangle with the background colour, so old text is covered
      // although main invalidates without erasing.
      ExtTextOutA(dc, 0, y, ETO_OPAQUE | ETO_CLIPPED, &r, line, static_cast<UINT>(cols < 255 ? cols : 255), NULL);
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

HWND gRemote;
HANDLE gRemoteReady;
DWORD WINAPI remoteThread(void*) {
  gRemote = CreateWindowExA(0, "ZqBench", "remote", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  // Set only after gRemote is assigned, so main, which waits for the event, reads the finished
  // handle.
  SetEvent(gRemoteReady);
  // Messages sent by main are handled inside GetMessageA, so this thread must keep calling it for
  // those sends to return.
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0)) DispatchMessageA(&m);
  return 0;
}

}  // namespace

int main() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = benchProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqBench";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, NULL, NULL, NULL, NULL);

  const int local = 200000;
  auto t0 = std::chrono::steady_clock::now();
  LRESULT sum = 0;
  // For a window of the same thread SendMessageA calls benchProc directly, without the queue.
  for (int i = 0; i < local; i++) sum += SendMessageA(h, WM_USER, i, 0);
  double s = seconds(t0);
  printf("SendMessage within a thread: %.0f messages/s\n", local / s);

  gRemoteReady = CreateEventA(NULL, TRUE, FALSE, NULL);
  HANDLE t = CreateThread(NULL, 0, remoteThread, NULL, 0, NULL);
  WaitForSingleObject(gRemoteReady, INFINITE);
  const int across = 20000;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < across; i++) sum += SendMessageA(gRemote, WM_USER, i, 0);
  s = seconds(t0);
  printf("SendMessage across threads: %.0f messages/s\n", across / s);
  // A WM_QUIT makes GetMessageA return 0 and ends the remote loop; the wait below keeps that
  // thread out of the repaint timing.
  PostMessageA(gRemote, WM_QUIT, 0, 0);
  PostThreadMessageA(GetThreadId(t), WM_QUIT, 0, 0);
  WaitForSingleObject(t, INFINITE);

  LOGFONTA lf{};
  lf.lfHeight = -13;
  lf.lfCharSet = OEM_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  strcpy(lf.lfFaceName, "Courier New");
  gFont = CreateFontIndirectA(&lf);
  HDC dc = GetDC(h);
  SelectObject(dc, gFont);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  ReleaseDC(h, dc);
  gLineHeight = tm.tmHeight;
  gCharWidth = tm.tmAveCharWidth;
  const int frames = 30;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; i++) {
    // Without an invalid region UpdateWindow would send no WM_PAINT; with one it paints before
    // returning, so the clock covers each frame.
    InvalidateRect(h, NULL, FALSE);
    UpdateWindow(h);
  }
  s = seconds(t0);
  printf("Full repaint of 1000x700 fixed-pitch text (%d lines of %d columns): %.1f frames/s\n", 700 / gLineHeight + 1,
         1000 / gCharWidth + 1, frames / s);
  // The exit code is 0 when the replies add up to anything but zero.
  return sum == 0;
}
