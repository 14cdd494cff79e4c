// Figures for find in files: a tree of F files (default 2 000) of about S bytes each (default
// 25 000, so 50 MB in all) in 20 folders, searched for a word by the IDE (its worker thread
// printing into Find Results 1, the main thread running its loop until the pane says "Done"),
// with and without matching case and for a text found nowhere (the scan alone), and by "grep -rn"
// / "grep -rni" on the same tree in the same run (its output into a file).  Prints the matches, the time, matches and megabytes per second,
// and the IDE's time over grep's.
//   findfiles_bench [files [bytes]]
#include <ide.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_process.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "query", "module", "solve", "label", "proc",
                              "pred", "list", "value", "trail", "choice", "domain", "bound", "Needle", "vector"};

// A file of lines of words; about one line in 40 holds "needle" (lower case) and the word list
// holds "Needle", so that matching case finds fewer lines.
std::string fileText(unsigned& seed, int bytes) {
  std::string s;
  s.reserve(bytes + 80);
  while ((int)s.size() < bytes) {
    int words = 6 + (seed >> 7) % 6;
    for (int w = 0; w < words; w++) {
      seed = seed * 1103515245u + 12345u;
      if (w) s += ' ';
      s += (seed >> 8) % 40 == 0 ? "needle" : kWords[(seed >> 12) % (sizeof kWords / sizeof *kWords)];
    }
    s += '\n';
  }
  return s;
}

void removeTree(const std::string& folder) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        removeTree(folder + "\\" + name);
      else
        DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

// The IDE's search: the number of result lines and the time until the pane says "Done".
long ideSearch(const std::string& root, const char* text, DWORD flags, double* ms) {
  IDEMsgClearWindow(MSG_PANE_FIND1);
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_FIND1);
  gIdeSearchFlags = flags | IDE_SEARCH_SUBFOLDERS;
  Clock::time_point t0 = Clock::now();
  findStartFolderSearch(text, root.c_str(), "*.*");
  MSG msg;
  for (;;) {
    EdiLine* last = nullptr;
    for (EdiLine* n = pane->head.next; n; n = n->next)
      if (n->length) last = n;
    if (last && last->length == 4 && !std::string(last->text, 4).compare("Done")) break;
    if (GetMessageA(&msg, NULL, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  *ms = msSince(t0);
  findStop();
  long results = 0;
  for (EdiLine* n = pane->head.next; n; n = n->next)
    if (n->length > 0 && std::string(n->text, n->length).find(": ") != std::string::npos) results++;
  return results;  // the header and "Done" hold no ": "
}

// grep's search: its output lines, -1 when it could not be started.
long grepSearch(const std::string& root, const char* text, const char* options, const std::string& out, double* ms) {
  std::string command = std::string("grep ") + options + " " + text + " " + root;
  double s = benchRunProcess(command, out, NULL, false);
  if (s < 0) return -1;
  *ms = s * 1000;
  DWORD size = 0;
  LPSTR output = ideReadWholeFile(out.c_str(), &size);
  long lines = 0;
  for (DWORD i = 0; output && i < size; i++) lines += output[i] == '\n';
  BasFree(output);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  int bytes = argc > 2 ? std::atoi(argv[2]) : 25000;
  if (files < 20) files = 20;
  if (bytes < 100) bytes = 100;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string base = std::string(temp) + "zq_findfiles_bench_" + std::to_string(GetCurrentProcessId());
  std::string root = base + "/tree";  // grep gets it as it is
  CreateDirectoryA(base.c_str(), NULL);
  CreateDirectoryA(root.c_str(), NULL);
  SetEnvironmentVariableA("XDG_CONFIG_HOME", (base + "/cfg").c_str());

  unsigned seed = 20261216u;
  double total = 0;
  for (int d = 0; d < 20; d++) {
    std::string folder = root + "/d" + std::to_string(d);
    CreateDirectoryA(folder.c_str(), NULL);
    for (int f = d; f < files; f += 20) {
      std::string text = fileText(seed, bytes);
      total += text.size();
      if (!benchWriteFile(folder + "/f" + std::to_string(f) + ".txt", text)) {
        std::printf("cannot write the tree under %s\n", root.c_str());
        return 1;
      }
    }
  }

  if (!ideInitialize(GetModuleHandleA(NULL))) {
    std::printf("start-up failed\n");
    return 1;
  }
  gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // no question about updates at start-up
  if (!ideStartup(GetCommandLineA(), SW_SHOW) || !IDEMsgGetEditor(MSG_PANE_FIND1)) {
    std::printf("start-up failed\n");
    return 1;
  }
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  std::printf("tree: %d files, %.1f MB\n", files, total / 1e6);
  struct Run {
    const char* name;
    const char* text;
    DWORD flags;
    const char* grepOptions;
  } runs[] = {{"matching case", "needle", IDE_SEARCH_MATCHCASE, "-rn"},
              {"ignoring case", "needle", 0, "-rni"},
              {"a text found nowhere", "absent", IDE_SEARCH_MATCHCASE, "-rn"}};
  for (const Run& r : runs) {
    double ideMs = 0, grepMs = 0;
    long found = ideSearch(root, r.text, r.flags, &ideMs);
    long grepped = grepSearch(root, r.text, r.grepOptions, base + "/grep.out", &grepMs);
    std::printf("%s: find in files %ld matches in %.0f ms (%.0f matches/s, %.1f MB/s)\n", r.name, found, ideMs,
                found * 1000.0 / (ideMs > 1 ? ideMs : 1), total / 1e3 / (ideMs > 1 ? ideMs : 1));
    if (grepped < 0) {
      std::printf("%s: grep could not be started\n", r.name);
      continue;
    }
    std::printf("%s: grep %s %ld matches in %.0f ms (%.0f matches/s); find in files / grep time: %.1f\n", r.name,
                r.grepOptions, grepped, grepMs, grepped * 1000.0 / (grepMs > 1 ? grepMs : 1),
                ideMs / (grepMs > 1 ? grepMs : 1));
  }
  DestroyWindow(gIdeMainWindow);
  removeTree(base);
  return 0;
}
