// Benchmark of the build driver end to end, in one process as the IDE runs it: (1) a generated
// module of about 100 000 lines compiled, written and loaded, then built again unchanged (wall
// and processor time); (2) every solution of N-queens (N = 8, 10, 11) compiled as a module and
// a query and run on the query thread, side by side with the same count by a plain C++
// backtracking loop, as a ratio.  Prints the figures.  Not a test.
//
//   ide_driver_bench [lines [highN]]
#include <windows.h>
#include <orbin.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>

#include "../ide/build/driver.h"
#include "../ide/build/modtable.h"
#include "../ide/build/project.h"
#include "../rtl/query/console.h"
#include "bench_process.h"
#include "queens_source.h"

namespace {

int WINAPI onDblClk(EdiDoc*) { return 0; }

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of the process since `since` (std::clock), in seconds.
double cpuSeconds(std::clock_t since) { return double(std::clock() - since) / CLOCKS_PER_SEC; }

std::string gFolder;

std::string write(const std::string& name, const std::string& text) {
  std::string path = gFolder + name;
  benchWriteFile(path, text);
  ProjectFileSettings s = {};
  s.bldflags = 20;
  projectSetFileSettings(path.c_str(), &s);
  return path;
}

bool buildModule(const std::string& path) {
  EdiDoc* copy = ideOpenCompileCopy(path.c_str());
  bool ok = copy && buildModuleFile(copy);
  MsgPrintQueued();
  IDEMsgClearWindow(MSG_PANE_BUILD);
  return ok;
}

// About `lines` lines: constants, then routines of one conjunct a line.
std::string bigModule(int lines) {
  std::string t;
  int routines = 200, body = lines / 2 / routines;
  for (int i = 0; i < lines / 2; i++) t += "C" + std::to_string(i) + " :< I = " + std::to_string(i) + "\n";
  for (int r = 0; r < routines; r++) {
    t += "proc P" + std::to_string(r) + "(a:<I, b:>I) iff\n  x0 = a &\n";
    for (int k = 1; k < body; k++) t += "  x" + std::to_string(k) + " = x" + std::to_string(k - 1) + " + " + std::to_string(k % 7) + " &\n";
    t += "  b = x" + std::to_string(body - 1) + "\n";
  }
  return t;
}

int plainQueens(int n, int row = 0, unsigned cols = 0, unsigned d1 = 0, unsigned d2 = 0) {
  if (row == n) return 1;
  int total = 0;
  for (int c = 0; c < n; c++) {
    unsigned a = 1u << c, b = 1u << (row + c), e = 1u << (row - c + n);
    if ((cols & a) || (d1 & b) || (d2 & e)) continue;
    total += plainQueens(n, row + 1, cols | a, d1 | b, d2 | e);
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  int highN = argc > 2 ? std::atoi(argv[2]) : 11;
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  gFolder = std::string(temp) + "ide_driver_bench_" + std::to_string(GetCurrentProcessId()) + "/";
  CreateDirectoryA(gFolder.c_str(), NULL);
  projectSetFolder(gFolder.c_str());
  if (!moduleLoadRuntime(nullptr)) {
    std::printf("the run-time library cannot be loaded\n");
    return 1;
  }

  std::string text = bigModule(lines);
  int counted = 0;
  for (char ch : text) counted += ch == '\n';
  std::string big = write("big.zq", text);
  auto t0 = std::chrono::steady_clock::now();
  std::clock_t p0 = std::clock();
  bool ok = buildModule(big);
  double s = seconds(t0), cpu = cpuSeconds(p0);
  std::printf("module of %d lines: %s in %.3f s (%.0f lines/s; processor %.3f s)\n", counted, ok ? "built" : "FAILED", s,
              counted / s, cpu);
  // The first build grows the analyser's tables from their first sizes (each growth compiles the
  // unit again) and changes the module's interface, after which the driver waits for the end of
  // the current second (whole-second stamps: up to 1 s of the figure above).  Building the same
  // text again does neither: the compilation alone.
  t0 = std::chrono::steady_clock::now();
  p0 = std::clock();
  ok = buildModule(big);
  s = seconds(t0), cpu = cpuSeconds(p0);
  std::printf("rebuilt, interface unchanged: %s in %.3f s (%.0f lines/s; processor %.3f s)\n", ok ? "built" : "FAILED", s,
              counted / s, cpu);
  moduleUnloadAll();

  buildRegisterQueryDone();
  buildRunAfter = 1;
  std::printf("%-4s %10s %12s %12s %8s\n", "N", "solutions", "driver s", "C++ s", "ratio");
  for (int n = 8; n <= highN; n++) {
    if (n == 9) continue;
    std::string m = "q" + std::to_string(n);
    if (!buildModule(write(m + "mod.zq", queensModule(n)))) {
      std::printf("%d: the module did not build\n", n);
      continue;
    }
    std::string query = write(m + ".zqq", queensQuery(n, gFolder + m + ".txt"));
    auto q0 = std::chrono::steady_clock::now();
    bool ran = buildCompileQuery(query.c_str(), 0) && buildWaitQuery(INFINITE);
    double qs = seconds(q0);
    MsgPrintQueued();
    IDEMsgClearWindow(MSG_PANE_BUILD);
    auto c0 = std::chrono::steady_clock::now();
    int solutions = plainQueens(n);
    double cs = seconds(c0);
    std::printf("%-4d %10d %12.3f %12.6f %8.0f%s\n", n, solutions, qs, cs, cs > 0 ? qs / cs : 0.0, ran ? "" : "  (query FAILED)");
    moduleUnloadAll();
  }
  return 0;
}
