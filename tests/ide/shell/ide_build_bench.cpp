// Figures for builds in the IDE: Build All of a project of M modules (default 20) of L lines each
// (default 5 000), each module using the one before it, in the IDE program against the same
// files through the command-line compiler zqc; and the time from a click on Abort, while a
// post-build command runs a shell with a child, to the last of them gone.
//   ide_build_bench [modules [lines]]
// It drives the IDE through the layer's test hooks and watches processes of the host, as the
// end-to-end tests do, so it lives beside them and is built for the layer only.
#ifndef _WIN32
#include "e2e_ide.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace {

// A module of about `lines` lines: routines of twenty lines (a chain of sixteen local values),
// not more of them than a module's tables hold; the first routine calls the first of the module
// before it, so every module but the first uses another.
std::string moduleText(int index, int lines) {
  std::string s = "{ Module " + std::to_string(index) + " of the build benchmark. }\n";
  if (index > 1) s += "use 'm" + std::to_string(index - 1) + "'\n";
  s += "\n";
  int routines = lines / 20 > 1 ? lines / 20 : 1;
  for (int r = 1; r <= routines; r++) {
    s += "// routine " + std::to_string(r) + "\n";
    s += "proc P" + std::to_string(index) + "_" + std::to_string(r) + "(x:<I, y:>I) iff\n";
    if (r == 1 && index > 1)
      s += "  P" + std::to_string(index - 1) + "_1(x, v0) &\n";
    else
      s += "  v0 = x + " + std::to_string(r) + " &\n";
    for (int k = 1; k <= 16; k++)
      s += "  v" + std::to_string(k) + " = v" + std::to_string(k - 1) + " * 3 + " + std::to_string(k) + " &\n";
    s += "  y = v16\n\n";
  }
  return s;
}

bool buildEnded() {
  std::string pane = e2e::paneText();
  return !buildIsRunning() && (pane.find("Building of all modules finished successfully.") != std::string::npos ||
                               pane.find("Building of all modules aborted.") != std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  int modules = argc > 1 ? std::atoi(argv[1]) : 20;
  int lines = argc > 2 ? std::atoi(argv[2]) : 5000;
  if (modules < 1) modules = 1;
  if (lines < 20) lines = 20;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "zq_ide_build_bench_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), NULL);
  CreateDirectoryA((folder + "/cfg").c_str(), NULL);
  SetEnvironmentVariableA("XDG_CONFIG_HOME", (folder + "/cfg").c_str());
  setenv("XDG_CONFIG_HOME", (folder + "/cfg").c_str(), 1);
  SetCurrentDirectoryA(folder.c_str());

  std::vector<e2e::ProjectFile> files;
  std::string names;
  for (int m = 1; m <= modules; m++) {
    std::string name = "m" + std::to_string(m) + ".zq";
    e2e::writeBytes(folder + "/" + name, moduleText(m, lines));
    files.push_back({name, INFO_KIND_MODULE, "", "", 10});
    names += " " + name;
  }
  std::string project = e2e::writeProject(folder, "bench", files);
  e2e::writeBytes(folder + "/small.zq", "proc Id(x:<I, y:>I) iff y = x\n");
  e2e::writeBytes(folder + "/post.sh", "sleep 30 &\necho \"post-build running $$ $!\"\nwait\n");
  std::string abortProject = e2e::writeProject(folder, "abort", {{"small.zq", INFO_KIND_MODULE, "", "sh post.sh\n", 10}});

  if (!ideInitialize(GetModuleHandleA(NULL))) return 1;
  gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
  char self[MAX_PATH];
  GetModuleFileNameA(NULL, self, MAX_PATH);
  std::string line = "\"" + std::string(self) + "\" \"" + project + "\"";
  if (ideStartup(line.c_str(), SW_SHOWNORMAL) != 1 || !projectIsOpen()) {
    std::fprintf(stderr, "the project did not open:\n%s\n", e2e::paneText().c_str());
    return 1;
  }
  w32RunUntilIdle();

  // Build All in the IDE.
  long long t0 = e2e::nowMs();
  SendMessageA(gIdeMainWindow, WM_COMMAND, MAKEWPARAM(40064, 1), 0);
  bool built = e2e::runUntil(&buildEnded, 3600000);
  long long ideMs = e2e::nowMs() - t0;
  std::string pane = e2e::paneText();
  bool ideOk = built && pane.find("Building of all modules finished successfully.") != std::string::npos;

  // The same files through zqc, from nothing.
  SendMessageA(gIdeMainWindow, WM_COMMAND, MAKEWPARAM(40066, 0), 0);
  e2e::runUntil([] { return !buildIsRunning(); }, 600000);
  std::string cmd = "cd '" + folder + "' && '" ZQ_ZQC "'" + names + " >zqc_out.txt 2>zqc_err.txt";
  t0 = e2e::nowMs();
  int status = std::system(cmd.c_str());
  long long zqcMs = e2e::nowMs() - t0;
  bool zqcOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;

  // Abort while a post-build command runs a shell and its child.
  projectOpen(abortProject.c_str(), 0);
  SendMessageA(gIdeMainWindow, WM_COMMAND, MAKEWPARAM(40064, 1), 0);
  std::regex said("post-build running (\\d+) (\\d+)");
  std::smatch m;
  bool running = e2e::runUntil(
      [&] {
        pane = e2e::paneText();
        return std::regex_search(pane, m, said);
      },
      600000);
  long long abortMs = -1;
  if (running) {
    int shellPid = std::stoi(m[1]), sleepPid = std::stoi(m[2]);
    t0 = e2e::nowMs();
    SendMessageA(gIdeMainWindow, WM_COMMAND, MAKEWPARAM(40062, 0), 0);
    bool gone = e2e::waitProcessGone(shellPid, 60000) && e2e::waitProcessGone(sleepPid, 60000);
    abortMs = gone ? e2e::nowMs() - t0 : -1;
    e2e::runUntil(&buildEnded, 120000);
  }

  std::printf("modules: %d of %d lines\n", modules, lines);
  std::printf("Build All in the IDE: %lld ms%s\n", ideMs, ideOk ? "" : " (FAILED)");
  std::printf("the same files through zqc: %lld ms%s\n", zqcMs, zqcOk ? "" : " (FAILED)");
  if (abortMs >= 0)
    std::printf("click on Abort to the last child of the post-build command gone: %lld ms\n", abortMs);
  else
    std::printf("click on Abort to the last child gone: not measured (%s)\n",
                running ? "the command's processes did not end" : "the post-build command did not start");
  if (!ideOk) std::fprintf(stderr, "%s\n", pane.c_str());
  DestroyWindow(gIdeMainWindow);
  w32RunUntilIdle();
  std::string clean = "rm -rf '" + folder + "'";
  std::system(clean.c_str());
  return ideOk && zqcOk ? 0 : 1;
}
#else
int main() { return 0; }
#endif
