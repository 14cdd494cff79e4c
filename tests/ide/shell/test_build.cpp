// The build commands and their threads: Build All walks each module's use list so that used
// modules are built first and current ones are left alone, Rebuild All and Clean All, a module's
// own build and rebuild, projects whose modules cannot be built, and a build thread that meets
// the main thread over the module table (the main thread's commands, its lock and its unloads at
// the moments the build thread unloads through it).
#include "shelltest.h"

#include "modtable.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Longer than any build of these projects takes, even under emulation: reached only when a
// thread is stuck.
const DWORD kStuckMs = 120000;

HANDLE gBuildEnded;      // set when a build thread re-enables the build commands
DWORD gMainThreadId;

void onUpdateBuildCommands(int enable) {
  ideUpdateBuildCommandsIde(enable);
  if (enable && GetCurrentThreadId() != gMainThreadId) SetEvent(gBuildEnded);
}

// The sync hook: holds the build thread at its n-th unload sent to the main window.
struct Pause {
  int at = 0;  // 0: never
  int seen = 0;
  HANDLE paused = NULL, resume = NULL;
};
Pause gPause;

void syncHook(int point) {
  if (point != ModuleSyncUnloadSend || GetCurrentThreadId() == gMainThreadId || gPause.at == 0) return;
  if (++gPause.seen != gPause.at) return;
  SetEvent(gPause.paused);
  WaitForSingleObject(gPause.resume, kStuckMs);
}

// Takes this thread's messages (the build thread's prints and sends) until the event is set; false
// when it was not set in time.
bool pumpUntil(HANDLE event) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
    if (GetTickCount() - start > kStuckMs) return false;
  }
}

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

// The modules of the test projects.
const char* kDep = "proc One(x:>I) iff x = 1\n";
const char* kUser = "use 'dep'\nproc Two(x:>I) iff One(y) & x = y + y\n";
const char* kTop = "use 'user'\nproc Four(x:>I) iff Two(y) & x = y + y\n";

class Build : public ::testing::Test {
 public:  // the rows of the interleaving table act through the fixture
  void SetUp() override {
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 600, 400,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(main);
    gIdeMainWindow = main;
    ASSERT_TRUE(HelpInit(main));
    ASSERT_TRUE(EdiInitEditor(main));
    ASSERT_TRUE(IDEMsgInitPanes(&ideOnPaneDoubleClick, 0));
    ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
    moduleSetMainWindow(main);
    gMainThreadId = GetCurrentThreadId();
    gBuildEnded = CreateEventA(NULL, FALSE, FALSE, NULL);
    static const IdeBuildHooks hooks = {&onUpdateBuildCommands, nullptr, nullptr};
    ideSetBuildHooks(&hooks);
    ideUpdateBuildCommandsIde(1);  // idle: the build commands enabled
    gPause = Pause{};
    gPause.paused = CreateEventA(NULL, FALSE, FALSE, NULL);
    gPause.resume = CreateEventA(NULL, FALSE, FALSE, NULL);
    moduleSetSyncHook(&syncHook);
    projectSetFolder(dir.path().string().c_str());
    gIDEFlags |= IdeFlagVerbose;
    take();
  }
  void TearDown() override {
    moduleSetSyncHook(nullptr);
    SetEvent(gPause.resume);
    moduleUnloadAll();
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }

  // A project file (a module source), written and added with an error limit of 20.
  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir.write(name + ".zq", text);
    ProjectFileSettings s;
    std::memset(&s, 0, sizeof s);
    s.bldflags = 20;
    projectSetFileSettings(path.c_str(), &s);
    return path;
  }
  // The module file's path as the build names it.
  std::string dll(const std::string& name) {
    char out[MAX_PATH];
    projectModuleDllPath(name.c_str(), out);
    return out;
  }
  bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // A command of the main window, as a click sends it.
  void command(int id) { SendMessageA(gIdeMainWindow, WM_COMMAND, id, 0); }
  // Waits for the build thread's end with the main thread taking its messages; the Build pane's
  // text since the last take.
  std::string waitBuild() {
    EXPECT_TRUE(pumpUntil(gBuildEnded)) << "the build thread is stuck";
    w32RunUntilIdle();
    return take();
  }
  std::string take() {
    w32RunUntilIdle();
    std::string s = shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD));
    IDEMsgClearWindow(MSG_PANE_BUILD);
    return s;
  }
  std::string buildAll() {
    command(40064);
    return waitBuild();
  }
  // The modules compiled, by name, in the order of their "Compiling module" lines.
  static std::vector<std::string> compiled(const std::string& pane) {
    std::vector<std::string> out;
    const std::string mark = "Compiling module ";
    for (size_t at = pane.find(mark); at != std::string::npos; at = pane.find(mark, at + 1)) {
      size_t end = pane.find('\n', at);
      std::string path = pane.substr(at + mark.size(), end - at - mark.size());
      std::string name = path.substr(path.find_last_of("\\/") + 1);
      out.push_back(name.substr(0, name.rfind('.')));
    }
    return out;
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  }
  std::vector<std::string> loaded() {
    std::vector<std::string> out;
    for (int i = 1; i < moduleTableCount(); i++) {
      std::string p = moduleTable[i].path;
      p = p.substr(p.find_last_of("\\/") + 1);
      out.push_back(p.substr(0, p.rfind('.')));
    }
    return out;
  }
  ULONGLONG timeOf(const std::string& path) { return moduleFileTime(path.c_str()); }

  zqtest::TempFolder dir{"ide_build"};
};

// A main thread of its own for the test of the lock: its window unloads as the IDE's does, and
// on WM_APP it asks for the module-table lock.
struct LockTest {
  HWND window = NULL;
  HANDLE ready = NULL, wantsLock = NULL, gotLock = NULL;
  DWORD thread = 0;
  std::string depDll;
};
LockTest gLockTest;

LRESULT CALLBACK lockTestWindow(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_IDE_UNLOADMODULE) return moduleOnUnloadMessage(wp, lp);
  if (m == WM_APP) {
    moduleTableLock();
    moduleTableUnlock();
    SetEvent(gLockTest.gotLock);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

DWORD WINAPI lockTestMainThread(LPVOID) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &lockTestWindow;
  wc.lpszClassName = "BuildTestMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "BuildTestMain", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  gLockTest.thread = GetCurrentThreadId();
  moduleSetMainWindow(main);
  gLockTest.window = main;
  SetEvent(gLockTest.ready);
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0) > 0) DispatchMessageA(&m);
  DestroyWindow(main);
  return 0;
}

void lockTestHook(int point) {
  if (point == ModuleSyncLockWanted && GetCurrentThreadId() == gLockTest.thread) SetEvent(gLockTest.wantsLock);
}

DWORD WINAPI lockTestBuildThread(LPVOID) {
  moduleTableLock();
  PostMessageA(gLockTest.window, WM_APP, 0, 0);
  DWORD asked = WaitForSingleObject(gLockTest.wantsLock, kStuckMs);
  int unloaded = moduleUnload(moduleFindByName(gLockTest.depDll.c_str()));
  moduleTableUnlock();
  return asked == WAIT_OBJECT_0 && unloaded == 1 ? 0 : 1;
}

}  // namespace

// The project lists the modules before the modules they use: each is compiled after what it
// uses, each once.  Then only what changed is compiled again: a body edited (saved in the same
// second the module file was written) compiles that module alone; a changed interface also
// compiles the modules that use it directly.
TEST_F(Build, BuildAllCompilesUsedModulesFirstThenOnlyWhatChanged) {
  file("top", kTop);
  std::string user = file("user", kUser);
  std::string dep = file("dep", kDep);
  std::string pane = buildAll();
  EXPECT_EQ(compiled(pane), (std::vector<std::string>{"dep", "user", "top"})) << pane;
  EXPECT_NE(pane.find("Started building of all modules."), std::string::npos) << pane;
  EXPECT_NE(pane.find("Building of all modules finished successfully."), std::string::npos) << pane;
  EXPECT_EQ(count(pane, "*** Building module \""), 3) << pane;
  for (const char* m : {"dep", "user", "top"}) EXPECT_TRUE(exists(dll(m))) << m;
  EXPECT_FALSE(buildIsRunning());

  pane = buildAll();
  EXPECT_EQ(compiled(pane), std::vector<std::string>{}) << pane;
  EXPECT_EQ(count(pane, "does not need to be recompiled."), 3) << pane;

  file("user", "use 'dep'\nproc Two(x:>I) iff One(y) & x = y * 2\n");
  pane = buildAll();
  EXPECT_EQ(compiled(pane), std::vector<std::string>{"user"}) << pane;

  file("dep", std::string(kDep) + "proc Five(x:>I) iff x = 5\n");
  pane = buildAll();
  EXPECT_EQ(compiled(pane), (std::vector<std::string>{"dep", "user"})) << pane;
  EXPECT_NE(pane.find("finished successfully"), std::string::npos) << pane;
  (void)user, (void)dep;
}

// An internal error of the code generator (an R expression nested deeper than the x87 stack
// holds) stops the module's build with the error dialog, shown by the build thread with the
// error's code, as well as the text in the Build pane. Without a display nobody answers it: it
// is printed and cancelled, and the build goes on to its end.
TEST_F(Build, AnInternalErrorIsShownInTheErrorDialog) {
  if (std::string(w32DisplayKind()) != "headless") GTEST_SKIP() << "a display: a user answers";
  file("deep", "proc Rr(a:<R, x:>R) iff x = a * (a + (a * (a + (a * (a + (a * (a + (a * a))))))))\n");
  testing::internal::CaptureStderr();
  command(40064);
  std::string pane = waitBuild();
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("---- Error ----\n708\n  -> Cancel\n"), std::string::npos) << printed;
  EXPECT_NE(pane.find("Internal compiler error 708, compilation aborted."), std::string::npos) << pane;
  EXPECT_FALSE(exists(dll("deep")));
  EXPECT_FALSE(buildIsRunning());
}

// Projects that cannot be built end the build with a message, and nothing is left half done.
TEST_F(Build, ProjectsThatCannotBeBuiltStopWithAMessage) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // in project order
    std::vector<std::string> messages;
    std::vector<std::string> noModuleFile;
  };
  const Case cases[] = {
      {"a used module that is not in the project",
       {{"top", "use 'nowhere'\nproc Four(x:>I) iff x = 4\n"}},
       {"Error: Don't know how to build \"" + dll("nowhere") + "\"", "Building of all modules aborted."},
       {"top"}},
      {"modules that use each other",
       {{"a", "use 'b'\nproc A(x:>I) iff x = 1\n"}, {"b", "use 'a'\nproc B(x:>I) iff x = 2\n"}},
       {"Error: Modules use each other: \"a\" uses \"b\" uses \"a\"", "Building of all modules aborted."},
       {"a", "b"}},
      {"three modules in a circle",
       {{"c", "use 'a'\nproc C(x:>I) iff x = 3\n"}, {"a", "use 'b'\nproc A(x:>I) iff x = 1\n"},
        {"b", "use 'c'\nproc B(x:>I) iff x = 2\n"}},
       {"Error: Modules use each other: \"c\" uses \"a\" uses \"b\" uses \"c\"", "Building of all modules aborted."},
       {"a", "b", "c"}},
      {"a used module with an error",
       {{"top", kTop}, {"user", "use 'dep'\nproc Two(x:>I) iff One(y) & x = \n"}, {"dep", kDep}},
       {"errors:   1", "Building of all modules aborted."},
       {"user", "top"}},
  };
  for (const Case& c : cases) {
    projectSetFolder(dir.path().string().c_str());
    moduleUnloadAll();
    for (const auto& f : c.files) {
      DeleteFileA(dll(f.first).c_str());
      file(f.first, f.second);
    }
    std::string pane = buildAll();
    for (const std::string& m : c.messages) EXPECT_NE(pane.find(m), std::string::npos) << c.name << ": " << m << "\n" << pane;
    EXPECT_EQ(pane.find("finished successfully"), std::string::npos) << c.name;
    for (const std::string& m : c.noModuleFile) EXPECT_FALSE(exists(dll(m))) << c.name << ": " << m;
    EXPECT_FALSE(buildIsRunning()) << c.name;
  }
}

// Clean All deletes the module files of the project's files, a missing one silently, and leaves
// the debug files and the program; Rebuild All writes every module file again.
TEST_F(Build, CleanAllDeletesModuleFilesAndRebuildAllWritesThemAgain) {
  file("top", kTop);
  file("user", kUser);
  file("dep", kDep);
  file("alone", "proc Alone(x:>I) iff x = 7\n");
  buildAll();
  DeleteFileA(dll("alone").c_str());
  dir.write("Release/top.zqdbg", "debug");
  dir.write("Release/Query.exe", "program");
  command(40066);
  std::string pane = take();
  EXPECT_NE(pane.find("Deleting all project rebuildable files..."), std::string::npos) << pane;
  for (const char* m : {"top", "user", "dep"}) {
    EXPECT_NE(pane.find("   deleted: " + dll(m) + "\n"), std::string::npos) << pane;
    EXPECT_FALSE(exists(dll(m))) << m;
  }
  EXPECT_EQ(pane.find("alone.dll"), std::string::npos) << "a missing file is no error\n" << pane;
  EXPECT_NE(pane.find("Done cleaning the project."), std::string::npos) << pane;
  EXPECT_TRUE(exists(dir / "Release/top.zqdbg"));
  EXPECT_TRUE(exists(dir / "Release/Query.exe"));
  EXPECT_EQ(moduleTableCount(), 1) << "only the run-time library stays loaded";

  buildAll();
  ULONGLONG before = timeOf(dll("dep"));
  ASSERT_NE(before, 0u);
  command(40065);
  pane = waitBuild();
  EXPECT_EQ(pane.find("Deleting all project"), std::string::npos) << "the pane is cleared before the build";
  EXPECT_EQ(compiled(pane), (std::vector<std::string>{"dep", "user", "top", "alone"})) << pane;
  EXPECT_GT(timeOf(dll("dep")), before);
}

// A module's own build compiles what it needs; its rebuild compiles it and everything it uses.
TEST_F(Build, ModuleBuildAndRebuild) {
  std::string top = file("top", kTop);
  file("user", kUser);
  file("dep", kDep);
  file("other", "proc Other(x:>I) iff x = 9\n");
  ASSERT_EQ(buildStartModuleBuild(top.c_str(), 0), 1);
  std::string pane = waitBuild();
  EXPECT_EQ(compiled(pane), (std::vector<std::string>{"dep", "user", "top"})) << pane;
  EXPECT_NE(pane.find("Started build of \"" + top + "\""), std::string::npos) << pane;
  EXPECT_NE(pane.find("Module \"" + top + "\" built with no errors."), std::string::npos) << pane;
  EXPECT_FALSE(exists(dll("other")));

  ASSERT_EQ(buildStartModuleBuild(top.c_str(), 0), 1);
  pane = waitBuild();
  EXPECT_EQ(compiled(pane), std::vector<std::string>{}) << pane;

  ASSERT_EQ(buildStartModuleBuild(top.c_str(), 1), 1);
  pane = waitBuild();
  EXPECT_EQ(compiled(pane), (std::vector<std::string>{"dep", "user", "top"})) << pane;
  EXPECT_NE(pane.find("Rebuild: Forced compilation of \"" + top + "\"."), std::string::npos) << pane;
  EXPECT_NE(pane.find("Module \"" + top + "\" rebuilt with no errors."), std::string::npos) << pane;

  // Only module sources have a build of their own.
  EXPECT_EQ(buildStartModuleBuild((dir / "q.zqq").c_str(), 0), 0);
  EXPECT_NE(take().find("Error: Cannot compile"), std::string::npos);
}

// A file's compile: a module goes to the compile thread, which asks the main thread for the
// project's query (here: none) only after a compile-and-run; another file is not compiled.
TEST_F(Build, CompileAndRunAsksForTheQueryAfterTheCompile) {
  std::string dep = file("dep", kDep);
  std::string user = file("user", kUser);
  ASSERT_EQ(buildCompileFile(dep.c_str(), 0), 1);
  EXPECT_EQ(compiled(waitBuild()), std::vector<std::string>{"dep"});
  struct Case {
    int runAfter;
    bool query;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    ASSERT_EQ(buildCompileFile(user.c_str(), c.runAfter), 1);
    std::string pane = waitBuild();
    EXPECT_EQ(compiled(pane), std::vector<std::string>{"user"}) << "a compile does not build what it uses\n" << pane;
    EXPECT_EQ(pane.find("Error: Query file not found") != std::string::npos, c.query) << c.runAfter << "\n" << pane;
    EXPECT_FALSE(buildIsRunning());
  }
  std::string text = dir.write("notes.txt", "text");
  EXPECT_EQ(buildCompileFile(text.c_str(), 0), 0);
  EXPECT_NE(take().find("Not compiling \"" + text + "\" : unsupported file extension."), std::string::npos);
  EXPECT_FALSE(buildIsRunning());
}

// Abort during a module's pre-build command ends that command's whole tree at once; the command
// still counts as run and the compile after it clears the abort, so the build goes on.
HANDLE gCommandRuns;
TEST_F(Build, AbortDuringAPreBuildCommandEndsItAndTheBuildGoesOn) {
  SetEnvironmentVariableA("COMSPEC", NULL);
  file("top", kTop);
  std::string user = file("user", kUser);
  file("dep", kDep);
  ProjectFileSettings s;
  projectGetFileSettings(user.c_str(), &s);
  lstrcpyA(s.preBuild, "echo started; sleep 30\n");
  projectSetFileSettings(user.c_str(), &s);
  gCommandRuns = CreateEventA(NULL, TRUE, FALSE, NULL);
  cmdSetOutputHook([](LPCSTR text) {
    if (std::strstr(text, "started")) SetEvent(gCommandRuns);
  });
  command(40064);
  ASSERT_TRUE(pumpUntil(gCommandRuns)) << take();
  command(40062);
  std::string pane = waitBuild();
  cmdSetOutputHook(NULL);
  EXPECT_NE(pane.find("has exited with code 12508845 (0xBEDEAD)."), std::string::npos) << pane;
  EXPECT_EQ(compiled(pane), (std::vector<std::string>{"dep", "user", "top"})) << pane;
  EXPECT_NE(pane.find("Building of all modules finished successfully."), std::string::npos) << pane;
}

// While the build thread waits to send an unload to the main thread, the main thread does what a
// user's click or its own work makes it do; the build then finishes, as each row expects.  The
// top module's new source uses another module: its compile sends two unloads (its old module
// file, then the entry loaded from it).
TEST_F(Build, BuildThreadUnloadingMeetsTheMainThread) {
  struct Case {
    const char* name;
    int pauseAt;
    void (*action)(Build* t);
    bool built;
    const char* message;
  };
  const Case cases[] = {
      {"Abort clicked", 2, [](Build* t) { t->command(40062); }, false, "Compilation aborted."},
      {"Clean All clicked", 1, [](Build* t) { t->command(40066); }, true, "Command not applicable within the current context."},
      {"Build All clicked", 2, [](Build* t) { t->command(40064); }, true, "Command not applicable within the current context."},
      {"the main thread asks for the lock", 1, [](Build* t) { EXPECT_TRUE(moduleIsLoaded(t->dll("spare").c_str())); },
       true, nullptr},
      {"the main thread unloads a module below it", 2, [](Build* t) { moduleUnloadFile(t->dll("spare").c_str()); }, true,
       nullptr},
      {"the main thread unloads the module first", 2, [](Build* t) { moduleUnloadFile(t->dll("top").c_str()); }, true,
       nullptr},
  };
  for (const Case& c : cases) {
    projectSetFolder(dir.path().string().c_str());
    moduleUnloadAll();
    file("spare", "proc Spare(x:>I) iff x = 8\n");
    file("other", "proc Other(x:>I) iff x = 9\n");
    file("dep", kDep);
    file("user", kUser);
    file("top", kTop);
    buildAll();
    ASSERT_EQ(loaded(), (std::vector<std::string>{"spare", "other", "dep", "user", "top"})) << c.name;
    file("top", "use 'other'\nproc Four(x:>I) iff Other(y) & x = y + 4\n");
    gPause.seen = 0;
    gPause.at = c.pauseAt;
    command(40064);
    ASSERT_TRUE(pumpUntil(gPause.paused)) << c.name << ": no unload was sent";
    take();
    c.action(this);
    std::string during = take();
    SetEvent(gPause.resume);
    std::string pane = during + waitBuild();
    gPause.at = 0;
    if (c.message) EXPECT_NE(pane.find(c.message), std::string::npos) << c.name << "\n" << pane;
    EXPECT_EQ(pane.find("finished successfully") != std::string::npos, c.built) << c.name << "\n" << pane;
    EXPECT_EQ(exists(dll("top")), c.built) << c.name;
    EXPECT_FALSE(buildIsRunning()) << c.name;
    std::vector<std::string> names = loaded();
    EXPECT_EQ(std::count(names.begin(), names.end(), "top"), c.built ? 1 : 0) << c.name;
    if (c.built) {
      ModuleTableEntry* top = moduleFindByName(dll("top").c_str());
      ASSERT_NE(top, nullptr) << c.name;
      ASSERT_EQ(top->moduleCount, 2) << c.name;
      EXPECT_EQ(top->modules[1], moduleFindByName(dll("other").c_str())) << c.name;
      EXPECT_EQ(top->state, (LONG)ModuleLoaded) << c.name;
    }
  }
}

// A thread that holds the module-table lock and unloads does not send to the main thread, which
// may be waiting for that lock: both go on.  The main thread here is a thread of its own, so that
// a deadlock fails the test rather than hanging it.
TEST_F(Build, AThreadHoldingTheLockUnloadsWithoutSending) {
  file("dep", kDep);
  file("user", kUser);
  buildAll();
  ASSERT_EQ(loaded(), (std::vector<std::string>{"dep", "user"}));
  moduleSetSyncHook(nullptr);
  gLockTest = LockTest{};
  LockTest& s = gLockTest;
  s.ready = CreateEventA(NULL, TRUE, FALSE, NULL);
  s.wantsLock = CreateEventA(NULL, TRUE, FALSE, NULL);
  s.gotLock = CreateEventA(NULL, TRUE, FALSE, NULL);
  s.depDll = dll("dep");
  HANDLE ui = CreateThread(NULL, 0, &lockTestMainThread, NULL, 0, NULL);
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(WaitForSingleObject(s.ready, kStuckMs), WAIT_OBJECT_0);
  moduleSetSyncHook(&lockTestHook);
  // The build thread holds the lock while the main thread asks for it, and unloads.
  HANDLE worker = CreateThread(NULL, 0, &lockTestBuildThread, NULL, 0, NULL);
  ASSERT_NE(worker, nullptr);
  if (WaitForSingleObject(worker, kStuckMs) != WAIT_OBJECT_0 || WaitForSingleObject(s.gotLock, kStuckMs) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "FAILED: the build thread and the main thread wait for each other\n");
    std::fflush(nullptr);
    ExitProcess(1);  // both hold what the other waits for: nothing can be cleaned up
  }
  DWORD code = 1;
  GetExitCodeThread(worker, &code);
  CloseHandle(worker);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(loaded(), std::vector<std::string>{}) << "dep and, with it, user";
  moduleSetSyncHook(nullptr);
  PostMessageA(s.window, WM_QUIT, 0, 0);
  WaitForSingleObject(ui, kStuckMs);
  CloseHandle(ui);
  moduleSetMainWindow(gIdeMainWindow);
}
