// Binding the debugger library by name: a library with every entry point is bound (the cache
// made, Insert/Remove Breakpoint enabled); one that lacks an entry point is unloaded again and the
// debug commands stay as start-up left them without a debugger.
#include "debugtest.h"

namespace {

using debugtest::state;

class Binding : public debugtest::Fixture {};

typedef int(WINAPI* CountFn)(void);

TEST_F(Binding, ByNameEveryEntryPointOrNone) {
  struct Case {
    const char* name;
    const char* path;
    int bound;
  };
  const Case cases[] = {
      {"without StackWalk", ZQ_FAKE_NOSTACKWALK, 0},
      {"whole", ZQ_FAKE_FULL, 1},
  };
  for (const Case& c : cases) {
    // As start-up leaves things without a debugger.
    debugUnloadLibrary();
    ideDisableDebugCommands();
    ASSERT_EQ(state(IDC_DBG_BPTOGGLE), 0);
    EXPECT_EQ(debugLoadLibraryNamed(c.path), c.bound) << c.name;
    EXPECT_EQ(debugIsAvailable(), c.bound) << c.name;
    EXPECT_EQ(state(IDC_DBG_BPTOGGLE), c.bound ? 4 : 0) << c.name;
    EXPECT_EQ(gDebug.lib.module != NULL, c.bound != 0) << c.name;
    for (const DebugCacheEntry& e : gDebug.cache) EXPECT_EQ(e.buffer != nullptr, c.bound != 0) << c.name;
    if (c.bound) {
      // Bound by the decorated names; Init was told about the main window once.
      CountFn count = (CountFn)(void*)GetProcAddress(gDebug.lib.module, "_ZqDebuggerFakeInitCount@0");
      ASSERT_NE(count, nullptr);
      EXPECT_EQ(count(), 1);
      // Its DebugStart refuses: no session.
      EXPECT_EQ(debugSessionStart("\"q.exe\"", "Release"), 0);
      EXPECT_EQ(debugIsSessionActive(), 0);
    } else {
      // Every debug command stays without effect.
      EXPECT_EQ(debugCommand(IDC_DBG_BPTOGGLE), 0);
      EXPECT_EQ(debugCommand(IDC_DBG_REGISTERS), 0);
      EXPECT_EQ(debugSaveWorkspace(stdout), 0);
      EXPECT_EQ(debugLoadWorkspace("[View]\r\nwindows=2\r\n"), 0);
    }
  }
  // A library that cannot be found binds nothing.
  debugUnloadLibrary();
  EXPECT_EQ(debugLoadLibraryNamed("ZqDbgFakeMissing"), 0);
  EXPECT_EQ(debugIsAvailable(), 0);
}

}  // namespace
