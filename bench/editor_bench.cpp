// Figures for the editor windows on a generated source of N lines (default 100 000): opening it,
// repaints per second while it is scrolled page by page to its end, milliseconds per keystroke
// typed at its top while a comment stays open below (every keystroke there recolours the
// document), and a find-all of a word.
#include <editor.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int gPaints;
EdiScreenUpdatedCallback gNext;
int WINAPI countPaints(EdiDoc*, int, int) {
  gPaints++;
  return 0;
}

// A language source: routines with comments, strings and numbers, and one brace comment left
// open near the end so that everything after it is comment.
std::string source(int lines) {
  std::string s;
  char buf[160];
  for (int i = 0; i < lines; i++) {
    switch (i % 8) {
      case 0: std::snprintf(buf, sizeof buf, "// routine %d of the generated module\r\n", i / 8); break;
      case 1: std::snprintf(buf, sizeof buf, "pred Rule%d(x::I, y::I) iff\r\n", i / 8); break;
      case 2: std::snprintf(buf, sizeof buf, "  x = %d & y = x + 0x1F & { a note } y < 1.5e3 &\r\n", i); break;
      case 3: std::snprintf(buf, sizeof buf, "  Print('text of rule %d') &\r\n", i / 8); break;
      case 4: std::snprintf(buf, sizeof buf, "\tif x > y then true else false end &\r\n"); break;
      case 5: std::snprintf(buf, sizeof buf, "  all z in 'out%d.txt' Target(z)\r\n", i % 100); break;
      case 6: std::snprintf(buf, sizeof buf, "\r\n"); break;
      default: std::snprintf(buf, sizeof buf, "local pred Target(z::I) iff z = %d\r\n", i); break;
    }
    s += buf;
  }
  s += "{ an open comment to the end of the file\r\n";
  for (int i = 0; i < 20; i++) s += "  inside the comment\r\n";
  return s;
}

LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (lines < 100) lines = 100;
  char dir[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::snprintf(path, sizeof path, "%s\\zq_editor_bench_%lu.zq", dir, GetCurrentProcessId());
  std::string text = source(lines);
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD wrote = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, NULL);
  CloseHandle(f);

  WNDCLASSA wc{};
  wc.lpfnWndProc = mainProc;
  wc.lpszClassName = "ZqEditorBench";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "ZqEditorBench", "editor bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 760,
                              NULL, NULL, NULL, NULL);
  if (!EdiInitEditor(main)) {
    std::printf("EdiInitEditor failed\n");
    return 1;
  }
  LOGFONTA lf{};
  EdiSetFont(&lf);

  Clock::time_point t0 = Clock::now();
  EdiDoc* doc = EdiReadFileIn(path, main, EDI_OPEN_MODULE);
  double openMs = ms(t0);
  if (!doc) {
    std::printf("cannot open %s\n", path);
    return 1;
  }
  SetWindowPos(EdiGetWindow(doc), NULL, 0, 0, 960, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
  EdiSetFocus(doc);
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EdiRegisterScreenUpdatedCallback(doc, countPaints);
  std::printf("editor on %ld lines (%u bytes): opened in %.1f ms\n", static_cast<long>(doc->lineCount),
              static_cast<unsigned>(text.size()), openMs);

  // Page by page to the end, each page painted at once.
  gPaints = 0;
  int pages = 0;
  t0 = Clock::now();
  while (doc->lastLine < doc->lineCount && pages < 1000000) {
    LONG before = doc->firstLine;
    SendMessageA(doc->hwndText, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(doc->hwndText);
    pages++;
    if (doc->firstLine == before) break;
  }
  double scrollMs = ms(t0);
  std::printf("scrolled %d pages to line %d in %.1f ms: %.0f repaints per second (%d painted)\n", pages,
              static_cast<int>(doc->firstLine), scrollMs, gPaints * 1000.0 / std::max(scrollMs, 0.001), gPaints);

  // Keystrokes at the top: a quote typed and taken back again, each a recolouring of the whole
  // document (the open comment below stays open).
  EdiSetLineCol(doc, 0, 0);
  const int keys = 200;
  std::vector<double> each;
  for (int i = 0; i < keys; i++) {
    Clock::time_point k = Clock::now();
    SendMessageA(doc->hwndText, WM_CHAR, (i % 2) ? VK_BACK : '\'', 0);
    UpdateWindow(doc->hwndText);
    each.push_back(ms(k));
  }
  std::sort(each.begin(), each.end());
  double sum = 0;
  for (double v : each) sum += v;
  std::printf("keystroke at the top with a comment open below: mean %.2f ms, median %.2f ms, worst %.2f ms\n",
              sum / keys, each[keys / 2], each.back());

  t0 = Clock::now();
  int marked = EdiFindAndMarkAll(doc, "Target", EDI_FIND_MATCHCASE | EDI_FIND_FORWARD, EDI_MARK_FOUND);
  std::printf("find-all of a word: %d lines marked in %.1f ms\n", marked, ms(t0));

  EdiFileClose(doc);
  DestroyWindow(main);
  DeleteFileA(path);
  return 0;
}
