// The set-up both end-to-end test suites share, over the driving helpers of e2e_ide.h.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../support/zqtest.h"
#include "../../win32/xvfb_server.h"
#include "e2e_ide.h"

namespace e2e {

// Every message box the IDE raised (answered OK), the program's own full path, and the set-up
// both end-to-end suites share: no display for the headless build (the X11 build skips without
// Xvfb), the boxes recorded, the test's own folder and settings.
inline std::vector<std::string> gBoxes;
inline int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

inline std::string selfPath() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  return std::string(self, n);
}

class Fixture : public ::testing::Test {
 protected:
  explicit Fixture(const char* folder) : dir(folder) {}
  void SetUp() override {
#ifdef ZQ_E2E_X11
    if (!zqtest::XServer::running) GTEST_SKIP() << "no Xvfb";
#else
    SetEnvironmentVariableA("DISPLAY", NULL);
    unsetenv("DISPLAY");
#endif
    gBoxes.clear();
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  }
  // The IDE ends here, not the process: the open project is closed first (its modules unloaded,
  // its trees emptied), then every editor, as closing the IDE closes them, and the message panes
  // (which live as long as the process) are emptied, so that the next case starts an IDE with no
  // project, no file and nothing printed, as a new process would.
  void TearDown() override {
    std::string expired = InLoop::takeExpiries();
    if (!expired.empty()) ADD_FAILURE() << expired;
    if (gIdeMainWindow && projectIsOpen()) projectClose();
    if (gIdeMainWindow) ideCloseAllEditors(0);
    for (int pane = 0; pane < MSG_PANE_MAX; pane++)
      if (IDEMsgGetEditor(pane)) IDEMsgClearWindow(pane);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    takeQuit();
    w32SetMessageBoxHook(nullptr);
  }
  zqtest::TempFolder dir;
};

// The eight queens placed row by row, each conjunct on a line of its own (a line holds code of its
// own only where a relation stands: calls have no line of their own).
inline const char kQueensModule[] =
    "{ Eight queens placed row by row: each row's queen is safe from those above it. }\n"
    "Col = [1..8]\n"
    "Cols = list I\n"
    "\n"
    "// The queen in column q is safe from the queens of l, the nearest d rows away.\n"
    "local pred Safe(q:<I, l:<Cols, d:<I) iff\n"
    "  l = Nil |\n"
    "  l = h, t &\n"
    "  d > 0 &\n"
    "  q <> h &\n"
    "  q <> h + d &\n"
    "  h <> q + d &\n"
    "  Safe(q, t, d + 1)\n"
    "\n"
    "// The queens of n rows.\n"
    "pred Queens(n:<I, l:>Cols) iff\n"
    "  n = 0 & l = Nil |\n"
    "  n > 0 &\n"
    "  Queens(n - 1, t) &\n"
    "  q :< Col &\n"
    "  Safe(q, t, 1) &\n"
    "  l = q, t\n";
// The breakpoint goes on "  l = h, t &" of the recursive Safe (0-based).  A relation's code is
// told at the position of its parent conjunction, the '&' after the conjunct before it: this
// line's code is that of "l = h, t" and "d > 0", which hold whenever the line is reached, so that
// the line after it always runs next.
inline const int kBreakLine = 7, kBreakColumn = 2;

}  // namespace e2e
