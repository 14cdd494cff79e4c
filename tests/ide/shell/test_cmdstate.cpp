// Command states: the toolbar bands' initial states, the enabling rules while idle, building,
// running a query and debugging; rule writes from a build thread that never send; the main
// menu's states and captions; toolbar tips; the recent lists, their menus and the settings file
// across a restart; the Window menu.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <cstring>

#include "driver.h"

namespace {

#ifndef TB_SETSTATE
#define TB_SETSTATE (WM_USER + 17)
#endif

// What the recording window was posted: TB_SETSTATE (command, state) and WM_IDE_CHECKFILES.
std::vector<std::pair<int, int>> gPostedStates;
int gCheckFiles;
LRESULT CALLBACK recordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TB_SETSTATE) {
    gPostedStates.push_back({(int)wParam, (int)lParam});
    return 1;
  }
  if (message == WM_IDE_CHECKFILES) {
    gCheckFiles++;
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

struct Menu {
  HMENU popup;
  // "40056* Compile..." style: command, "*" when grayed.
  bool grayed(UINT command) const { return (GetMenuState(popup, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  std::string text(UINT item, UINT by = MF_BYCOMMAND) const {
    char t[600] = "";
    GetMenuStringA(popup, item, t, sizeof t, by);
    return t;
  }
  // The items as "text" lines, grayed ones marked with a leading '*'.
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(popup); i++) {
      bool g = (GetMenuState(popup, (UINT)i, MF_BYPOSITION) & MF_GRAYED) != 0;
      out.push_back((g ? "*" : "") + text((UINT)i, MF_BYPOSITION));
    }
    return out;
  }
};

class CmdState : public ::testing::Test {
 protected:
  void SetUp() override {
    w32SetMessageBoxHook(&boxHook);
    gBoxes.clear();
    gIdeInstance = GetModuleHandleA(nullptr);
    gIdeMainThreadId = GetCurrentThreadId();
    IdeBuildHooks hooks = {&ideUpdateBuildCommandsIde, &ideOnQueryStartIde, &infoRefreshModulesIde, &ideOnFileLockedIde, nullptr};
    ideSetBuildHooks(&hooks);
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordProc;
    wc.hInstance = gIdeInstance;
    wc.lpszClassName = "ZqCmdStateTest";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, "ZqCmdStateTest", IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 600,
                           400, nullptr, nullptr, gIdeInstance, nullptr);
    ASSERT_NE(main, nullptr);
    gIdeMainWindow = main;
    ASSERT_NE(EdiInitEditor(main), 0);
    gIdeMenu = LoadMenuA(gIdeInstance, MAKEINTRESOURCEA(101));
    ASSERT_NE(gIdeMenu, nullptr);
    lstrcpyA(gIdeSettingsPath, (dir / "Zq.ini").c_str());
    settingsRead();
    settingsApplyDefaults();
    idle();
  }
  void TearDown() override {
    projectClose();
    ideCloseAllEditors(0);
    for (int b = 0; b < 6; b++) cmdStateSetToolbar(b, nullptr);
    if (gIdeMenu) DestroyMenu(gIdeMenu);
    gIdeMenu = nullptr;
    DestroyWindow(main);
    gIdeMainWindow = nullptr;
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
    ideSetBuildHooks(nullptr);
  }
  // Nothing runs; the states as the IDE starts.
  void idle() {
    buildBuilding = 0;
    buildCompiling = 0;
    if (ideIsQueryRunning()) ideOnQueryDone();
    gIdeDebuggerBound = 0;
    ideSetInstallerBusy(0);
    cmdStateInit();
    w32RunUntilIdle();
    gPostedStates.clear();
    gCheckFiles = 0;
  }
  Menu popup(int position) { return Menu{GetSubMenu(gIdeMenu, position)}; }
  EdiDoc* openTab(const std::string& name, const std::string& text = "x\n") {
    return ideOpenFile(dir.write(name, text).c_str(), 0, 0);
  }
  std::vector<std::string> recent(int list) {
    std::vector<std::string> out;
    DWORD flags;
    for (int i = 0; LPCSTR p = recentListEntry(list, i, &flags); i++)
      out.push_back(std::string(p) + (flags ? " " + std::to_string(flags) : ""));
    return out;
  }
  HWND main = nullptr;
  zqtest::TempFolder dir{"ide_cmdstate"};
};

using States = std::vector<std::pair<int, int>>;

std::string statesOf(const States& want) {
  std::string s;
  for (auto& w : want) s += std::to_string(w.first) + "=" + std::to_string(ideGetCommandState(w.first)) + " ";
  return s;
}
std::string expected(const States& want) {
  std::string s;
  for (auto& w : want) s += std::to_string(w.first) + "=" + std::to_string(w.second) + " ";
  return s;
}

}  // namespace

TEST_F(CmdState, StatesBeginAsTheBandsAndFollowBuildsQueriesAndTheDebugger) {
  // The bands' initial states; a command without a button reads -1 and cannot be set.
  EXPECT_EQ(statesOf({{40000, 4}, {40108, 0}, {40124, 4}, {40115, 4}, {40056, 0}, {40064, 0}, {40047, 5},
                      {40048, 5}, {40030, 0}, {40227, 4}, {40214, 4}, {40213, 4}, {40206, 0}, {40419, 4},
                      {40438, -1}, {40111, -1}}),
            expected({{40000, 4}, {40108, 0}, {40124, 4}, {40115, 4}, {40056, 0}, {40064, 0}, {40047, 5},
                      {40048, 5}, {40030, 0}, {40227, 4}, {40214, 4}, {40213, 4}, {40206, 0}, {40419, 4},
                      {40438, -1}, {40111, -1}}));
  ideSetCommandState(40438, 4);
  EXPECT_EQ(ideGetCommandState(40438), -1);
  EXPECT_EQ(ideCanCompileActiveFile(), 0);

  const States build = {{40064, 0}, {40441, 0}, {40056, 0}, {40060, 0}, {40062, 0},
                        {40063, 0}, {40061, 0}, {40067, 0}, {40206, 0}, {40208, 0}};
  struct Case {
    const char* what;
    bool debugger, session, stopped;  // bound; Stop Debug enabled; Go enabled
    int steps;                        // 0 idle, 1 a build starts, 2 a query starts, 3 the query ends
    States want;
  } cases[] = {
      {"idle after a build, no project file active", false, false, false, 0,
       {{40064, 4}, {40441, 4}, {40056, 0}, {40060, 0}, {40062, 0}, {40063, 0}, {40061, 0}, {40067, 0}}},
      {"building", false, false, false, 1,
       {{40064, 0}, {40441, 0}, {40056, 0}, {40060, 0}, {40062, 4}, {40063, 0}, {40061, 0}, {40067, 0}}},
      {"query running: no abort", false, false, false, 2,
       {{40064, 0}, {40441, 0}, {40062, 0}, {40063, 0}}},
      {"query ended", false, false, false, 3, {{40064, 4}, {40441, 4}, {40062, 0}}},
      {"debugger bound, building outside a session: no Break", true, false, false, 1,
       {{40206, 0}, {40208, 0}, {40062, 4}}},
      {"debugger bound, idle", true, false, false, 0, {{40206, 0}, {40208, 0}, {40064, 4}}},
      {"debug session running its query: Break", true, true, false, 2, {{40206, 0}, {40208, 4}, {40062, 0}}},
      {"debug session stopped: Go, no Break", true, true, true, 2, {{40206, 0}, {40208, 0}}},
      {"without the debugger Start Debug and Break stay", false, true, false, 2, {{40206, 0}, {40208, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    idle();
    gIdeDebuggerBound = c.debugger;
    ideSetCommandState(40207, c.session ? 4 : 0);
    ideSetCommandState(40205, c.stopped ? 4 : 0);
    if (c.steps == 0) {
      ideUpdateBuildCommands(1);
    } else if (c.steps == 1) {
      buildBuilding = 1;
      ideUpdateBuildCommands(0);
    } else {
      ideOnQueryStart();
      ASSERT_TRUE(ideIsQueryRunning());
      if (c.steps == 3) ideOnQueryDone();
    }
    EXPECT_EQ(statesOf(c.want), expected(c.want));
    w32RunUntilIdle();
    EXPECT_EQ(gCheckFiles, c.steps == 0 || c.steps == 3 ? 1 : 0) << "idle checks the files for outside changes";
  }

  // The installer: everything that builds is off while it runs, back when it ends.
  idle();
  ideUpdateBuildCommands(1);
  ideSetInstallerBusy(1);
  EXPECT_TRUE(ideIsInstallerBusy());
  EXPECT_EQ(statesOf(build), expected(build));
  ideUpdateCompileCurrentCommands(1);
  ideUpdateProjectFileCommands(1);
  EXPECT_EQ(statesOf(build), expected(build)) << "the rules keep them off while the installer runs";
  ideSetInstallerBusy(0);
  EXPECT_EQ(statesOf({{40064, 4}, {40441, 4}}), expected({{40064, 4}, {40441, 4}}));
  // Rules 2 and 3 when nothing runs.
  ideUpdateCompileCurrentCommands(1);
  ideUpdateProjectFileCommands(1);
  States on = {{40056, 4}, {40060, 4}, {40063, 4}, {40061, 4}, {40067, 4}, {40064, 4}, {40441, 4}};
  EXPECT_EQ(statesOf(on), expected(on));
  EXPECT_EQ(ideCanCompileEditorFile(), 1);
  EXPECT_EQ(ideCanCompileActiveFile(), 1);
}

TEST_F(CmdState, TheOptionsReadAtStartSetThePaneAndWhiteSpaceButtons) {
  gIDEFlags |= IdeFlagInfoHidden | IdeFlagShowWhiteSpace;
  gIDEFlags &= ~(DWORD)IdeFlagPanesHidden;
  cmdStateInit();
  EXPECT_EQ(statesOf({{40047, 4}, {40048, 5}, {40124, 5}}), expected({{40047, 4}, {40048, 5}, {40124, 5}}));
}

TEST_F(CmdState, FileTabsBookmarksAndDebugLibraryRules) {
  const int edit[] = {40102, 40107, 40108, 40109, 40110, 40101, 40120, 40121, 40122, 40123, 40030, 40003, 40104};
  ideUpdateCompileCurrentCommands(1);
  ideOnFileTabsChanged(1);
  for (int c : edit) EXPECT_EQ(ideGetCommandState(c), 4) << c;
  EXPECT_EQ(ideGetCommandState(40056), 4) << "stays enabled when it was";
  ideUpdateCompileCurrentCommands(0);
  ideOnFileTabsChanged(1);
  EXPECT_EQ(ideGetCommandState(40060), 0) << "stays disabled when it was";
  ideOnFileTabsChanged(0);
  for (int c : edit) EXPECT_EQ(ideGetCommandState(c), 0) << c;
  EXPECT_EQ(ideGetCommandState(40056), 0);

  EdiDoc* doc = EdiOpenWindow("a.zq", main, nullptr);
  ASSERT_NE(doc, nullptr);

  ideUpdateBookmarkCommands(doc);
  EXPECT_EQ(ideGetCommandState(40121), 0);
  EdiMarkLine(doc, 0, 16);
  ideUpdateBookmarkCommands(doc);
  for (int c : {40121, 40122, 40123}) EXPECT_EQ(ideGetCommandState(c), 4) << c;
  EdiMarkClearAllLines(doc, 16);
  ideUpdateBookmarkCommands(doc);
  EXPECT_EQ(ideGetCommandState(40123), 0);
  EdiFileClose(doc);

  // Without a debugger library the Debug pop-up is gray, its items and buttons disabled.
  ideDisableDebugCommands();
  EXPECT_NE(GetMenuState(gIdeMenu, 5, MF_BYPOSITION) & MF_GRAYED, 0u);
  for (int c : {40206, 40207, 40208, 40201, 40202, 40203, 40204, 40205, 40227, 40214, 40213, 40209, 40210, 40211,
                40212, 40447})
    EXPECT_EQ(ideGetCommandState(c), 0) << c;
  menuUpdateMainMenu();
  for (const std::string& item : popup(5).items()) {
    if (item.empty()) continue;
    EXPECT_EQ(item[0], '*') << item;
  }
}

// A build thread runs the rules while the main thread takes no messages at all: nothing is sent,
// so the thread ends; the toolbar then hears the states in the order the table took them.
TEST_F(CmdState, ABuildThreadSetsStatesWithoutSendingToTheMainThread) {
  HWND toolbar = CreateWindowExA(0, "ZqCmdStateTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                 gIdeInstance, nullptr);
  ASSERT_NE(toolbar, nullptr);
  cmdStateSetToolbar(3, toolbar);  // the Build band
  struct Work {
    static DWORD WINAPI run(void*) {
      for (int i = 0; i < 50; i++) {
        buildBuilding = 1;
        ideUpdateBuildCommands(0);
        buildBuilding = 0;
        ideUpdateBuildCommands(1);
        ideUpdateCompileCurrentCommands(1);
      }
      return ideGetCommandState(40062) == 0 && ideGetCommandState(40064) == 4 ? 0 : 1;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, &Work::run, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // A generous limit only so that a fault fails instead of hanging; no message is taken meanwhile.
  ASSERT_EQ(WaitForSingleObject(thread, 120000), WAIT_OBJECT_0) << "the build thread waits for the main thread";
  DWORD code = 2;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(gPostedStates.empty()) << "posted, not sent";
  w32RunUntilIdle();
  EXPECT_EQ(gCheckFiles, 50);
  // The last state posted for each Build band command is the table's.
  for (int c : {40056, 40060, 40063, 40061, 40067, 40064, 40062, 40441}) {
    int last = -2;
    for (auto& p : gPostedStates)
      if (p.first == c) last = p.second;
    EXPECT_EQ(last, ideGetCommandState(c)) << c;
  }
  for (auto& p : gPostedStates)
    EXPECT_TRUE(p.first == 40056 || p.first == 40060 || p.first == 40063 || p.first == 40061 || p.first == 40067 ||
                p.first == 40064 || p.first == 40062 || p.first == 40441)
        << "only the band's own commands: " << p.first;
  DestroyWindow(toolbar);
}

TEST_F(CmdState, TheMainMenuGraysAndNamesWhatDoesNotApply) {
  // No project: every build item gray, whatever the states say; captions as they were.
  ideUpdateCompileCurrentCommands(1);
  ideUpdateProjectFileCommands(1);
  menuUpdateMainMenu();
  Menu project = popup(2);
  for (UINT c : {40064, 40066, 40065, 40054, 40053, 40067, 40438, 40068, 40056, 40060, 40063, 40061, 40062, 40441})
    EXPECT_TRUE(project.grayed(c)) << c;
  EXPECT_EQ(project.text(40056), "Compile the Currently Edited File");
  Menu file = popup(0);
  Menu edit = popup(1);
  for (UINT c : {40002, 40005, 40003, 40009}) EXPECT_TRUE(file.grayed(c)) << c;
  for (UINT c : {40010, 40007, 40000, 40001}) EXPECT_FALSE(file.grayed(c)) << c;
  for (const std::string& item : edit.items()) EXPECT_EQ(item.substr(0, 1), "*") << item;

  // A file tab: File and Edit follow it.
  EdiDoc* doc = openTab("a.zq");
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char* what;
    bool locked, listing, building;
    std::vector<UINT> grayed, enabled;
  } cases[] = {
      {"a file", false, false, false, {40009}, {40002, 40005, 40003, 40010, 40007}},
      {"locked for compiling while building", true, false, true, {40005, 40003, 40010, 40007, 40009}, {40002}},
      {"a read-only listing", false, true, false, {40003}, {40002, 40005}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EdiLockFile(doc, c.locked);
    EdiSetFlags(doc, (EdiGetFlags(doc) & ~IDE_EDITOR_LISTING) | (c.listing ? IDE_EDITOR_LISTING : 0));
    buildBuilding = c.building;
    menuUpdateMainMenu();
    for (UINT g : c.grayed) EXPECT_TRUE(file.grayed(g)) << g;
    for (UINT e : c.enabled) EXPECT_FALSE(file.grayed(e)) << e;
  }
  EdiLockFile(doc, 0);
  buildBuilding = 0;
  // Edit: every item enabled with a tab open, the bookmark items as their states say.
  ideSetCommandState(40121, 0);
  ideSetCommandState(40122, 4);
  menuUpdateMainMenu();
  EXPECT_FALSE(edit.grayed(40108));
  EXPECT_FALSE(edit.grayed(40111));
  EXPECT_TRUE(edit.grayed(40121));
  EXPECT_FALSE(edit.grayed(40122));
  // Debug items follow their states.
  ideSetCommandState(40213, 4);
  ideSetCommandState(40209, 0);
  menuUpdateMainMenu();
  EXPECT_FALSE(popup(5).grayed(40213));
  EXPECT_TRUE(popup(5).grayed(40209));
}

TEST_F(CmdState, ToolbarTipsNameTheEditedFile) {
  char buffer[80];
  EXPECT_EQ(ideCommandTipText(40064, buffer, sizeof buffer), nullptr);
  struct Tip {
    int command;
    const char* without;
    const char* with;
  } tips[] = {{40056, "Compile the currently edited file", "Compile \"b c.zq\""},
              {40060, "Compile the currently edited file and run query", "Compile \"b c.zq\" and run query"},
              {40061, "Compile the active project file and run query", nullptr},
              {40063, "Compile the active project file", nullptr},
              {40067, "Build the active project", nullptr}};
  for (const Tip& t : tips) EXPECT_STREQ(ideCommandTipText(t.command, buffer, sizeof buffer), t.without);
  ASSERT_NE(openTab("b c.zq"), nullptr);
  for (const Tip& t : tips) EXPECT_STREQ(ideCommandTipText(t.command, buffer, sizeof buffer), t.with ? t.with : t.without);
  // A small buffer is not overrun.
  char small[8];
  EXPECT_STREQ(ideCommandTipText(40060, small, sizeof small), "Compile");
}

TEST_F(CmdState, RecentListsKeepSixNewestFirstAndDropWhatNoLongerOpens) {
  std::vector<std::string> files;
  for (int i = 0; i < 7; i++) files.push_back(dir.write("f" + std::to_string(i) + ".zq", "x\n"));
  for (int i = 0; i < 7; i++) ideRecentListPush(IDE_RECENT_FILES, files[i].c_str(), i == 2 ? 0x200 | 0x1 : 0);
  EXPECT_EQ(recent(IDE_RECENT_FILES),
            (std::vector<std::string>{files[6], files[5], files[4], files[3], files[2] + " 512", files[1]}))
      << "the seventh pushes the oldest out; only the open flags 0x700 are kept";
  // Pushed again (in other case): to the top, once.
  std::string upper = files[3];
  for (char& ch : upper) ch = (char)toupper((unsigned char)ch);
  ideRecentListPush(IDE_RECENT_FILES, upper.c_str(), 0);
  EXPECT_EQ(recent(IDE_RECENT_FILES),
            (std::vector<std::string>{upper, files[6], files[5], files[4], files[2] + " 512", files[1]}));
  // A path too long for an entry is not cut to another name.
  ideRecentListPush(IDE_RECENT_FILES, std::string(300, 'a').c_str(), 0);
  EXPECT_EQ(recent(IDE_RECENT_FILES).size(), 6u);
  EXPECT_EQ(recent(IDE_RECENT_FILES)[0], upper);

  // The menu: one pop-up per list in place of its item, "&N path" from 1.
  menuUpdateMainMenu();
  Menu file = popup(0);
  int at = -1;
  for (int i = 0; i < GetMenuItemCount(file.popup); i++)
    if (file.text((UINT)i, MF_BYPOSITION) == "Recent Files") at = i;
  ASSERT_EQ(at, 13);
  Menu files2{GetSubMenu(file.popup, at)};
  ASSERT_NE(files2.popup, nullptr);
  EXPECT_EQ(files2.text(50000), "&1 " + upper);
  EXPECT_EQ(files2.text(50004), "&5 " + files[2]);
  EXPECT_EQ(file.text(14, MF_BYPOSITION), "Recent Projects");
  EXPECT_NE(GetMenuState(file.popup, 14, MF_BYPOSITION) & MF_GRAYED, 0u) << "an empty list is gray";
  menuUpdateMainMenu();
  EXPECT_EQ(GetMenuItemCount(file.popup), 17) << "rebuilt in place, not added again";

  // Reopened from the menu: to the top with its flags; a file gone is dropped.
  EXPECT_EQ(ideDispatchCommand(main, 50004, 0, nullptr), 1);
  ASSERT_NE(ideGetActiveEditor(), nullptr);
  EXPECT_STRCASEEQ(ideGetActiveEditor()->fileName, files[2].c_str());
  EXPECT_EQ(recent(IDE_RECENT_FILES)[0], files[2] + " 512");
  DeleteFileA(files[1].c_str());
  EXPECT_EQ(ideDispatchCommand(main, 50005, 0, nullptr), 1);
  EXPECT_EQ(recent(IDE_RECENT_FILES),
            (std::vector<std::string>{files[2] + " 512", upper, files[6], files[5], files[4]}));
  EXPECT_EQ(ideDispatchCommand(main, 50005, 0, nullptr), 1) << "past the last entry: nothing";
  EXPECT_EQ(recent(IDE_RECENT_FILES).size(), 5u);
  recentListRemove(IDE_RECENT_FILES, files[6].c_str());
  EXPECT_EQ(recent(IDE_RECENT_FILES), (std::vector<std::string>{files[2] + " 512", upper, files[5], files[4]}));

  // A project that does not open is dropped from its list.
  std::string missing = dir / "gone.zqp";
  ideRecentListPush(IDE_RECENT_PROJECTS, missing.c_str(), 7);
  EXPECT_EQ(recent(IDE_RECENT_PROJECTS), (std::vector<std::string>{missing})) << "projects keep no flags";
  menuUpdateMainMenu();
  EXPECT_EQ(GetMenuState(file.popup, 14, MF_BYPOSITION) & MF_GRAYED, 0u);
  buildBuilding = 1;
  menuUpdateMainMenu();
  EXPECT_NE(GetMenuState(file.popup, 14, MF_BYPOSITION) & MF_GRAYED, 0u) << "no project opens while building";
  buildBuilding = 0;
  EXPECT_EQ(ideDispatchCommand(main, 50006, 0, nullptr), 1);
  EXPECT_TRUE(recent(IDE_RECENT_PROJECTS).empty());
}

TEST_F(CmdState, RecentListsSurviveARestart) {
  std::string amp = dir.write("R&D notes.zq", "x\n");
  ideRecentListPush(IDE_RECENT_PROJECTS, "C:\\p\\one.zqp", 0);
  ideRecentListPush(IDE_RECENT_FILES, "C:\\x\\caf\xE9.zq", 0);
  ideRecentListPush(IDE_RECENT_FILES, amp.c_str(), 0x200);
  settingsSave();
  std::string saved = shelltest::readFile(dir / "Zq.ini");
  EXPECT_EQ(saved.find("\r\n[Recent Projects]\r\nfile0=C:\\p\\one.zqp\r\nflags0=0\r\n[Recent Files]\r\nfile0=" + amp +
                       "\r\nflags0=512\r\nfile1=C:\\x\\caf\xC3\xA9.zq\r\nflags1=0\r\n"),
            0u)
      << saved;
  // The next start.
  recentListRead(IDE_RECENT_FILES, "");
  recentListRead(IDE_RECENT_PROJECTS, "");
  settingsRead();
  settingsApplyDefaults();
  cmdStateInit();
  EXPECT_EQ(recent(IDE_RECENT_FILES), (std::vector<std::string>{amp + " 512", "C:\\x\\caf\xE9.zq"}));
  EXPECT_EQ(recent(IDE_RECENT_PROJECTS), (std::vector<std::string>{"C:\\p\\one.zqp"}));
  // A path with "&" shows as written and reopens.
  menuUpdateMainMenu();
  Menu list{GetSubMenu(popup(0).popup, 13)};
  std::string shown = list.text(50000);
  EXPECT_NE(shown.find("R&&D notes.zq"), std::string::npos) << shown;
  EXPECT_EQ(ideDispatchCommand(main, 50000, 0, nullptr), 1);
  ASSERT_NE(ideGetActiveEditor(), nullptr);
  EXPECT_STRCASEEQ(ideGetActiveEditor()->fileName, amp.c_str());

  // Damaged sections: reading stops at the first missing or empty path; a path too long for an
  // entry is left out; counts and lengths stay bounded.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"a gap ends the list", "[Recent Files]\r\nfile0=a.zq\r\nfile1=b.zq\r\nflags1=512\r\nfile3=d.zq\r\n",
       {"a.zq", "b.zq 512"}},
      {"an empty path ends the list", "[Recent Files]\r\nfile0=\r\nfile1=b.zq\r\n", {}},
      {"more than six", "[Recent Files]\r\nfile0=0\r\nfile1=1\r\nfile2=2\r\nfile3=3\r\nfile4=4\r\nfile5=5\r\nfile6=6\r\n",
       {"0", "1", "2", "3", "4", "5"}},
      {"an over-long path", "[Recent Files]\r\nfile0=" + std::string(400, 'p') + "\r\nfile1=b.zq\r\nflags1=-1\r\n",
       {"b.zq 1792"}},
      {"other sections' keys", "[Recent Projects]\r\nfile0=p.zqp\r\n[Recent Files]\r\nflags0=3\r\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recentListRead(IDE_RECENT_FILES, c.text.c_str()), (int)c.want.size()) << c.what;
    EXPECT_EQ(recent(IDE_RECENT_FILES), c.want) << c.what;
  }
}

TEST_F(CmdState, TheWindowMenuListsTheOpenFilesAndActivatesTheChosenOne) {
  Menu window = popup(4);
  menuUpdateMainMenu();
  EXPECT_EQ(window.items(), (std::vector<std::string>{"Toggle &Info Window", "Toggle &Message Window", ""}));
  EdiDoc* a = openTab("a.zq");
  ASSERT_NE(a, nullptr);
  menuUpdateMainMenu();
  EXPECT_EQ(window.items().size(), 4u) << "one file: no \"&Windows...\"";
  EdiDoc* b = openTab("b & c.zq");
  ASSERT_NE(b, nullptr);
  EdiSelectAll(b);
  EdiClear(b);
  ASSERT_TRUE(EdiIsFileChanged(b));
  menuUpdateMainMenu();
  std::vector<std::string> items = window.items();
  ASSERT_EQ(items.size(), 6u);
  std::string escaped;
  for (const char* p = b->fileName; *p; p++) escaped += *p == '&' ? std::string("&&") : std::string(1, *p);
  // Numbered from 0 in the order of the main window's children.
  int first = items[3] == std::string("&0   ") + a->fileName ? 0 : 1;
  EXPECT_EQ(items[3 + first], "&" + std::to_string(first) + "   " + a->fileName);
  EXPECT_EQ(items[4 - first], "&" + std::to_string(1 - first) + " * " + escaped);
  EXPECT_EQ(items[5], "&Windows...");
  EXPECT_EQ(window.text(40030), "&Windows...");
  // Chosen: a name with blanks and "&" is found.
  ideActivateEditor(first == 0 ? b : a);
  EXPECT_EQ(ideDispatchCommand(main, 40020, 0, nullptr), 1);
  EXPECT_EQ(ideGetActiveEditor(), first == 0 ? a : b);
  EXPECT_EQ(ideDispatchCommand(main, 40021, 0, nullptr), 1);
  EXPECT_EQ(ideGetActiveEditor(), first == 0 ? b : a);
  // Ten at most.
  for (int i = 0; i < 9; i++) ASSERT_NE(openTab("m" + std::to_string(i) + ".zq"), nullptr);
  menuUpdateMainMenu();
  items = window.items();
  ASSERT_EQ(items.size(), 3u + 10u + 1u);
  EXPECT_EQ(items[12].substr(0, 3), "&9 ");
  EXPECT_EQ(window.text(40029).substr(0, 3), "&9 ");
}

// With a project: the Project items name the edited file and the project's active file; the rules
// read the project's facts on the main thread, and a build thread uses them as last seen there.
TEST_F(CmdState, TheProjectItemsNameTheFilesTheyActOn) {
  dir.write("main.zq", "module\n");
  dir.write("other.zq", "module\n");
  dir.write("Query.zqq", "query.\n");
  dir.write("P.zqp", "\r\n[file0]\r\nname=main.zq\r\n0tppt=" + std::to_string((int)(8u | INFO_KIND_ACTIVE)) +
                         "\r\n[file1]\r\nname=Query.zqq\r\n0tppt=16\r\n");
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  ideUpdateBuildCommands(1);
  States active = {{40063, 4}, {40061, 4}, {40067, 4}, {40064, 4}, {40056, 0}, {40062, 0}};
  EXPECT_EQ(statesOf(active), expected(active));
  menuUpdateMainMenu();
  Menu project = popup(2);
  EXPECT_EQ(project.text(40063), "Compile \"main.zq\"");
  EXPECT_EQ(project.text(40061), "Compile \"main.zq\" and Run Query");
  EXPECT_EQ(project.text(40067), "Build \"main.zq\"");
  EXPECT_EQ(project.text(40438), "Rebuild \"main.zq\"");
  for (UINT c : {40063, 40061, 40067, 40438, 40064, 40065, 40066, 40054, 40053, 40068, 40441})
    EXPECT_FALSE(project.grayed(c)) << c;
  EXPECT_TRUE(project.grayed(40062));
  EXPECT_TRUE(project.grayed(40056));
  EXPECT_EQ(project.text(40056), "Compile the Currently Edited File");
  char tip[80];
  EXPECT_STREQ(ideCommandTipText(40067, tip, sizeof tip), "Build \"main.zq\"");
  EXPECT_STREQ(ideCommandTipText(40061, tip, sizeof tip), "Compile \"main.zq\" and run query");

  // The edited file: a project file can be compiled, another file cannot whatever its state.
  ASSERT_NE(openTab("main.zq"), nullptr);
  ideUpdateBuildCommands(1);
  EXPECT_EQ(ideGetCommandState(40056), 4);
  menuUpdateMainMenu();
  EXPECT_FALSE(project.grayed(40056));
  EXPECT_EQ(project.text(40060), "Compile \"main.zq\" and Run Query");
  ASSERT_NE(openTab("other.zq"), nullptr);
  ideSetCommandState(40056, 4);
  menuUpdateMainMenu();
  EXPECT_TRUE(project.grayed(40056));
  EXPECT_EQ(project.text(40056), "Compile \"other.zq\"");

  // Building, then a query: Abort only while building; the rest gray while either runs.
  buildBuilding = 1;
  ideUpdateBuildCommands(0);
  menuUpdateMainMenu();
  for (UINT c : {40063, 40064, 40065, 40066, 40054, 40053, 40068, 40441}) EXPECT_TRUE(project.grayed(c)) << c;
  EXPECT_FALSE(project.grayed(40062));
  buildBuilding = 0;
  ideOnQueryStart();
  menuUpdateMainMenu();
  EXPECT_TRUE(project.grayed(40062));
  EXPECT_TRUE(project.grayed(40064));
  EXPECT_FALSE(project.grayed(40068));
  ideOnQueryDone();

  // A build thread ends the build: the active file's commands come back from the facts the main
  // thread saw; the edited file (other.zq) is not the project's.
  struct Work {
    static DWORD WINAPI run(void*) {
      buildBuilding = 1;
      ideUpdateBuildCommands(0);
      buildBuilding = 0;
      ideUpdateBuildCommands(1);
      return 0;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, &Work::run, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 120000), WAIT_OBJECT_0);
  CloseHandle(thread);
  States after = {{40063, 4}, {40067, 4}, {40064, 4}, {40056, 0}, {40062, 0}};
  EXPECT_EQ(statesOf(after), expected(after));
  projectClose();
}
