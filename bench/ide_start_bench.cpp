// Figures for the IDE program: the time from the start of its start-up sequence to its idle
// message loop (with a fresh per-user folder, so no settings file), and N lines (default
// 100 000) printed into the Build pane by a worker thread: lines per second until the last is on
// the pane, and how long a message posted to the main window meanwhile waits before it is
// handled (every 20 ms a probe thread posts one stamped with the time of posting).
#include <ide.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

const UINT kProbe = WM_APP + 77;
Clock::time_point gEpoch;
std::vector<double> gWaits;
std::atomic<bool> gPrinting{false};
int gLines;

double nowMs() { return msSince(gEpoch); }

// Dispatches what the thread's queue holds until it is empty; how many messages that was.
int runUntilIdle() {
  int n = 0;
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    n++;
  }
  return n;
}

LRESULT CALLBACK probeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kProbe) {
    double posted = 0;
    static_assert(sizeof(double) == 8, "");
    posted = static_cast<double>(wp) + static_cast<double>(lp) / 1000.0;
    gWaits.push_back(nowMs() - posted);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

DWORD WINAPI worker(LPVOID) {
  for (int i = 0; i < gLines; i++) MsgPrintf("line %d of the worker's output\n", i);
  return 0;
}

DWORD WINAPI prober(LPVOID window) {
  while (gPrinting.load()) {
    double t = nowMs();
    WPARAM whole = static_cast<WPARAM>(t);
    LPARAM frac = static_cast<LPARAM>((t - static_cast<double>(whole)) * 1000.0);
    PostMessageA(static_cast<HWND>(window), kProbe, whole, frac);
    Sleep(20);  // a benchmark, not a test: the pace of the probes
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gLines = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (gLines < 1) gLines = 1;
  char dir[MAX_PATH], home[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::snprintf(home, sizeof home, "%szq_ide_bench_%lu", dir, GetCurrentProcessId());
  CreateDirectoryA(home, NULL);
  SetEnvironmentVariableA("XDG_CONFIG_HOME", home);
  gEpoch = Clock::now();

  // Start-up: the sequence, then every message it left until the loop would wait.
  Clock::time_point t0 = Clock::now();
  if (!ideInitialize(GetModuleHandleA(NULL))) {
    std::printf("start-up failed\n");
    return 1;
  }
  gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // no question about updates at start-up
  if (!ideStartup(GetCommandLineA(), SW_SHOW)) {
    std::printf("start-up failed\n");
    return 1;
  }
  while (runUntilIdle() > 0) {
  }
  double startup = msSince(t0);
  EdiDoc* build = IDEMsgGetEditor(MSG_PANE_BUILD);
  if (!build) {
    std::printf("no Build pane\n");
    return 1;
  }

  WNDCLASSA wc = {};
  wc.lpfnWndProc = probeProc;
  wc.hInstance = GetModuleHandleA(NULL);
  wc.lpszClassName = "ZqIdeBenchProbe";
  RegisterClassA(&wc);
  HWND probe = CreateWindowA("ZqIdeBenchProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);

  // Printing: the main thread runs its loop until the pane holds every line.
  LONG before = build->lineCount;
  gPrinting.store(true);
  t0 = Clock::now();
  HANDLE threads[2];
  threads[0] = CreateThread(NULL, 0, worker, NULL, 0, NULL);
  threads[1] = CreateThread(NULL, 0, prober, probe, 0, NULL);
  MSG msg;
  while (build->lineCount - before < gLines && GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  double printing = msSince(t0);
  gPrinting.store(false);
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  runUntilIdle();

  std::sort(gWaits.begin(), gWaits.end());
  double median = gWaits.empty() ? 0 : gWaits[gWaits.size() / 2];
  double worst = gWaits.empty() ? 0 : gWaits.back();
  size_t late = static_cast<size_t>(std::count_if(gWaits.begin(), gWaits.end(), [](double w) { return w > 50.0; }));
  std::printf("start-up to the idle loop: %.0f ms\n", startup);
  std::printf("%d lines printed from a worker thread: %.0f ms, %.0f lines/s\n", gLines, printing,
              gLines * 1000.0 / std::max(printing, 1.0));
  std::printf("posted probes while printing: %zu, wait median %.1f ms, worst %.1f ms, over 50 ms: %zu\n",
              gWaits.size(), median, worst, late);
  DestroyWindow(gIdeMainWindow);
  return 0;
}
