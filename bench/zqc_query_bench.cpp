// zqc's fixed cost on a one-solution query, each run a whole process: `zqc lower.zq run.zqq`
// over a one-line module (compiled by a first run that is not counted), beside `zqc` without
// arguments, which only starts, prints its usage and stops.  Prints the mean wall time of each
// and their difference, the cost of a query that does next to nothing; with --count, the
// instructions each takes under callgrind instead (valgrind on the PATH), which the machine's
// load does not change.  The module does no arithmetic: valgrind cannot run the overflow trap
// (`into`) that follows each, and the query would end in a run-time error there.  Not a test.
//
//   zqc_query_bench [runs] [--count]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_process.h"

namespace {

std::string gFolder, gBin;

// Runs the command line in the work folder, its output into `out`; the wall time from the start
// to the end of the process in seconds and its exit code, a negative time when it did not run.
double run(const std::string& commandLine, const std::string& out, DWORD* code) {
  return benchRunProcess(commandLine, gFolder + out, gFolder.c_str(), true, code);
}

// The mean wall time of `runs` runs, negative when one did not run or did not end as expected
// (in success, or, for the usage, in failure).
double mean(const std::string& commandLine, int runs, bool succeeds) {
  double total = 0;
  for (int i = 0; i < runs; i++) {
    DWORD code = 0;
    double s = run(commandLine, "out.txt", &code);
    if (s < 0 || (code == 0) != succeeds) return -1;
    total += s;
  }
  return total / runs;
}

// The instructions of `runs` runs under callgrind (the mean, the least and the most), or a
// negative mean when one did not run, did not end as expected (the query in success, having
// printed "Success"; the usage in failure) or callgrind counted nothing.
struct Count {
  double mean = -1, least = 0, most = 0;
};

Count counted(const std::string& commandLine, int runs, bool succeeds) {
  Count c;
  double total = 0;
  for (int i = 0; i < runs; i++) {
    DWORD code = 0;
    std::string line = "valgrind --tool=callgrind --callgrind-out-file=/dev/null " + commandLine;
    if (run(line, "out.txt", &code) < 0 || (code == 0) != succeeds) return Count();
    std::string out = benchReadFile(gFolder + "out.txt");
    if (succeeds && out.find("Success") == std::string::npos) return Count();
    size_t at = out.find("Collected :");
    if (at == std::string::npos) return Count();
    double n = std::strtod(out.c_str() + at + 11, NULL);
    if (n <= 0) return Count();
    total += n;
    c.least = i ? std::min(c.least, n) : n;
    c.most = i ? std::max(c.most, n) : n;
  }
  c.mean = total / runs;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 0;
  bool count = false;
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) == "--count") count = true;
    else runs = std::max(1, std::atoi(argv[i]));
  }
  if (!runs) runs = count ? 3 : 5;
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  gBin.assign(self, n);
  gBin = gBin.substr(0, gBin.find_last_of("\\/") + 1);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  gFolder = std::string(temp) + "zqc_query_bench_" + std::to_string(GetCurrentProcessId()) + "/";
  CreateDirectoryA(gFolder.c_str(), NULL);
  if (!benchWriteFile(gFolder + "lower.zq", "proc Same(x:<I, y:>I) iff y = x\n") ||
      !benchWriteFile(gFolder + "run.zqq", "Same(5, y)\n")) {
    std::printf("cannot write the sources into %s\n", gFolder.c_str());
    return 1;
  }
  std::string zqc = "\"" + gBin + "zqc\"", query = zqc + " lower.zq run.zqq";
  DWORD code = 0;
  if (run(query, "out.txt", &code) < 0 || code != 0) {
    std::printf("the query did not run (see %sout.txt)\n", gFolder.c_str());
    return 1;
  }
  if (count) {
    Count bare = counted(zqc, runs, false), full = counted(query, runs, true);
    std::printf("folder %s, %d runs each under callgrind\n", gFolder.c_str(), runs);
    std::printf("%-28s %14s %14s %14s\n", "", "mean Ir", "least", "most");
    std::printf("%-28s %14.0f %14.0f %14.0f\n", "zqc (start and usage)", bare.mean, bare.least, bare.most);
    std::printf("%-28s %14.0f %14.0f %14.0f\n", "zqc lower.zq run.zqq", full.mean, full.least, full.most);
    std::printf("%-28s %14.0f\n", "the query's fixed cost",
                bare.mean >= 0 && full.mean >= 0 ? full.mean - bare.mean : -1.0);
    return bare.mean >= 0 && full.mean >= 0 ? 0 : 1;
  }
  double bare = mean(zqc, runs, false);
  double full = mean(query, runs, true);
  std::printf("folder %s, %d runs each\n", gFolder.c_str(), runs);
  std::printf("%-28s %10s\n", "", "mean s");
  std::printf("%-28s %10.3f\n", "zqc (start and usage)", bare);
  std::printf("%-28s %10.3f\n", "zqc lower.zq run.zqq", full);
  std::printf("%-28s %10.3f\n", "the query's fixed cost", bare >= 0 && full >= 0 ? full - bare : -1.0);
  return 0;
}
