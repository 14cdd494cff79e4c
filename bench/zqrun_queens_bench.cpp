// Benchmark of a compiled program against the library's own search, each as a whole process:
// every solution of N-queens (N = 11 and 12 by default) built as a standalone program from a
// module and a query that writes each solution to a text file (`all ... in`), run by `zqrun`,
// beside `rtl_queens_bench N N I`, the same search on I variables called from C++.  Prints the
// solutions and backtracks of both sides, their wall times and the ratio.  Not a test.
//
//   zqrun_queens_bench [lowN [highN]]
#include <windows.h>
#include <orbin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_process.h"
#include "../ide/build/driver.h"
#include "../ide/build/modtable.h"
#include "../ide/build/project.h"
#include "queens_source.h"

namespace {

int WINAPI onDblClk(EdiDoc*) { return 0; }

std::string gFolder, gBin;

std::string write(const std::string& name, const std::string& text, DWORD bldflags) {
  std::string path = gFolder + name;
  benchWriteFile(path, text);
  ProjectFileSettings s = {};
  s.bldflags = 20 | bldflags;
  projectSetFileSettings(path.c_str(), &s);
  return path;
}

void dropPane() {
  MsgPrintQueued();
  IDEMsgClearWindow(MSG_PANE_BUILD);
}

// Runs the command line in the work folder, its standard output into the file `out`; the wall
// time from the start to the end of the process in seconds, negative when it did not run.
double run(const std::string& commandLine, const std::string& out) {
  return benchRunProcess(commandLine, out, gFolder.c_str(), false);
}

// The number after `key` in text (0 when it is not there).
unsigned long long after(const std::string& text, const char* key) {
  size_t at = text.rfind(key);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + std::strlen(key), NULL, 10);
}

}  // namespace

int main(int argc, char** argv) {
  int lowN = argc > 1 ? std::atoi(argv[1]) : 11;
  int highN = argc > 2 ? std::atoi(argv[2]) : 12;
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  gBin.assign(self, n);
  gBin = gBin.substr(0, gBin.find_last_of("\\/") + 1);
  HelpInit(NULL);
  IDEMsgInitPanes(onDblClk, 0);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  gFolder = std::string(temp) + "zqrun_queens_bench_" + std::to_string(GetCurrentProcessId()) + "/";
  CreateDirectoryA(gFolder.c_str(), NULL);
  projectSetFolder(gFolder.c_str());
  if (!moduleLoadRuntime(nullptr)) {
    std::printf("the run-time library cannot be loaded\n");
    return 1;
  }
  buildRunAfter = 0;
  std::printf("%-3s %10s %10s %12s %12s %10s %10s %7s\n", "N", "solutions", "(library)", "backtracks", "(library)",
              "zqrun s", "library s", "ratio");
  for (int q = lowN; q <= highN; q++) {
    std::string m = "q" + std::to_string(q), results = m + ".txt";
    EdiDoc* copy = ideOpenCompileCopy(write(m + "mod.zq", queensModule(q), 0).c_str());
    bool built = copy && buildModuleFile(copy);
    dropPane();
    projectSetExePath(NULL);
    built = built && buildCompileQuery(write(m + ".zqq", queensQuery(q, results), PROJECT_BLD_STANDALONE).c_str(), 0);
    dropPane();
    LPCSTR exe = projectExePath();
    if (!built || !exe) {
      std::printf("%d: the program did not build\n", q);
      continue;
    }
    std::string program = exe;
    moduleUnloadAll();
    moduleLoadRuntime(nullptr);
    double compiled = run("\"" + gBin + "zqrun\" \"" + program + "\"", gFolder + m + ".out");
    std::string summary = benchReadFile(gFolder + results);
    std::string qs = std::to_string(q);
    double library = run("\"" + gBin + "rtl_queens_bench\" " + qs + " " + qs + " I", gFolder + m + ".lib");
    // rtl_queens_bench's row: N, model, solutions, choice points, backtracks, ...
    std::string rows = benchReadFile(gFolder + m + ".lib");
    unsigned long long libSolutions = 0, libBacktracks = 0;
    for (size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1) {
      int rowN = 0;
      char model[8] = "";
      unsigned long long solutions = 0, choices = 0, backtracks = 0;
      if (std::sscanf(rows.c_str() + at, "%d %7s %llu %llu %llu", &rowN, model, &solutions, &choices, &backtracks) == 5 &&
          rowN == q && std::strcmp(model, "I") == 0)
        libSolutions = solutions, libBacktracks = backtracks;
      if (rows.find('\n', at) == std::string::npos) break;
    }
    std::printf("%-3d %10llu %10llu %12llu %12llu %10.3f %10.3f %7.2f%s\n", q, after(summary, "Number of solutions: "),
                libSolutions, after(summary, "Number of backtracks: "), libBacktracks, compiled, library,
                library > 0 ? compiled / library : 0.0, compiled < 0 || library < 0 ? "  (a side did not run)" : "");
  }
  return 0;
}
