// Figures for the info pane: the time to fill the exports list (and with it the modules tree)
// from a module of N exported routines (default 10 000), each with its symbol; the module is the
// run-time library's entry with its rows and symbols replaced by generated ones.
#include <ide.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A symbol node with room for a routine's payload behind it (left zero).
struct SymbolSlot {
  VeskSymbNode node;
  unsigned char payload[34];
};

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (count <= 0) count = 10000;
  if (!ideInitialize(GetModuleHandleA(NULL))) return 1;
  HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 800, 600,
                              NULL, NULL, GetModuleHandleA(NULL), NULL);
  if (!main) return 1;
  gIdeMainWindow = main;
  if (!HelpInit(main) || !EdiInitEditor(main) || !IDEMsgInitPanes(&ideOnPaneDoubleClick, 0)) return 1;
  if (!infoCreatePane(main)) return 1;
  if (moduleLoadRuntime(nullptr) != 1) {
    std::fprintf(stderr, "the run-time library did not load\n");
    return 1;
  }
  infoShowTab(2);

  std::vector<std::string> names(count), decorated(count);
  std::vector<SymbolSlot> symbols(count);
  std::vector<VeskEntry> rows(count + 1);
  for (int i = 0; i < count; i++) {
    names[i] = "Routine" + std::to_string(i);
    decorated[i] = "_" + names[i] + "@4";
    std::memset(&symbols[i], 0, sizeof symbols[i]);
    symbols[i].node.next = i + 1 < count ? &symbols[i + 1].node : nullptr;
    symbols[i].node.name = names[i].c_str();
    symbols[i].node.kind = VeskSymbProc;
    symbols[i].node.flags = VeskSymbPublic;
    std::memset(&rows[i], 0, sizeof rows[i]);
    rows[i].name = rows[i].exportName = (char*)decorated[i].c_str();
    rows[i].flags = VeskEntryPublic;
    rows[i].ordinal = (DWORD)i + 1;
  }
  std::memset(&rows[count], 0, sizeof rows[count]);
  ModuleTableEntry saved = moduleTable[0];
  moduleTable[0].symbols = &symbols[0].node;
  moduleTable[0].entries = rows.data();
  moduleTable[0].entryCount = count;

  const int kRounds = 3;
  double best = 0, total = 0;
  for (int r = 0; r < kRounds; r++) {
    Clock::time_point t0 = Clock::now();
    infoRefreshModulesIde();
    double ms = msSince(t0);
    total += ms;
    if (r == 0 || ms < best) best = ms;
  }
  int listed = (int)SendMessageA(ghwndList, LVM_GETITEMCOUNT, 0, 0);
  std::printf("info pane: %d exports listed (of %d), refresh (exports list and modules tree) best %.1f ms, mean %.1f ms\n",
              listed, count, best, total / kRounds);
  moduleTable[0] = saved;
  infoRefreshModulesIde();
  DestroyWindow(main);
  return listed == count ? 0 : 1;
}
