// The IDE started in the test's own process (once per test: each test runs as a process of its
// own): the start-up sequence up to the idle loop, the main window, its menu and panes, closing,
// the command line, the private messages and the dispatcher.
#include "shelltest.h"

#include "modtable.h"

#include <w32/testhooks.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

using shelltest::paneLines;

namespace {

// The PATH the test program was started with, before any IDE of it prefixed its folder.
const std::string gPathAtStart = std::getenv("PATH") ? std::getenv("PATH") : "";

std::string selfPath() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  return std::string(self, n);
}

std::string menuText(HMENU menu, UINT item, UINT by) {
  char text[128] = "";
  GetMenuStringA(menu, item, text, sizeof text, by);
  return text;
}

struct ShellCall {
  std::string verb, file;
};
std::vector<ShellCall> gShellCalls;
INT_PTR gShellResult = 42;
HINSTANCE WINAPI shellHook(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  gShellCalls.push_back({verb ? verb : "", file ? file : ""});
  return (HINSTANCE)gShellResult;
}

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    useAppData("cfg");  // never the user's own
  }
  void useAppData(const std::string& appData) {
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / appData).c_str());
    setenv("XDG_CONFIG_HOME", (dir / appData).c_str(), 1);
  }
  void TearDown() override {
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
    w32SetShellExecuteHook(nullptr);
  }
  // Starts the IDE with the application-data folder given (relative to the test's folder).
  void start(const std::string& appData = "cfg", const std::string& commandLine = "") {
    useAppData(appData);
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    std::string line = commandLine.empty() ? "\"" + selfPath() + "\"" : commandLine;
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
  }
  // The main window alone with the message panes' documents, without the rest of the start-up
  // (for the window procedure and the dispatcher).
  void window() {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 600, 400,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(main);
    gIdeMainWindow = main;
    ASSERT_TRUE(HelpInit(main));
    ASSERT_TRUE(EdiInitEditor(main));
    ASSERT_TRUE(IDEMsgInitPanes(&ideOnPaneDoubleClick, 0));
    ideCreateFilesTab(main);
    moduleSetMainWindow(main);
    ShowWindow(main, SW_SHOW);
    w32RunUntilIdle();
  }
  std::string lastLine(int pane) {
    std::vector<std::string> lines = paneLines(pane);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines.empty() ? std::string() : lines.back();
  }
  zqtest::TempFolder dir{"ide_startup"};
};

}  // namespace

TEST_F(Startup, WithoutSettingsReachesTheIdleLoopAndClosingWritesThem) {
  std::string settings = shelltest::settingsPathFor(dir.path().string());
  ASSERT_EQ(GetFileAttributesA(settings.c_str()), INVALID_FILE_ATTRIBUTES);
  start();
  HWND main = gIdeMainWindow;
  ASSERT_TRUE(IsWindow(main));
  char name[64];
  GetClassNameA(main, name, sizeof name);
  EXPECT_STREQ(name, "Zoquel");
  GetWindowTextA(main, name, sizeof name);
  EXPECT_STREQ(name, "Zoquel Compiler");
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & (WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION),
            WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION);
  // The menu as the resource holds it, kept while the menu band stands for the menu bar; the
  // debugger library lies beside the program, so its Debug pop-up is enabled.
  HMENU menu = gIdeMenu;
  ASSERT_TRUE(menu);
  EXPECT_EQ(GetMenu(main), nullptr);
  const char* popups[] = {"&File", "&Edit", "&Project", "&Customize", "&Window", "&Debug", "&Help"};
  ASSERT_EQ(GetMenuItemCount(menu), 7);
  for (UINT i = 0; i < 7; i++) EXPECT_EQ(menuText(menu, i, MF_BYPOSITION), popups[i]);
  EXPECT_EQ(menuText(menu, 40122, MF_BYCOMMAND), "Show Pre&vioust Bookmark");
  EXPECT_EQ(menuText(menu, 40061, MF_BYCOMMAND), "Compile the Active Project FIle and Run Query");
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 17);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 4)), 14);
  EXPECT_FALSE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, 6, MF_BYPOSITION) & MF_GRAYED);
  // The panes, the Debug pane with the debugger bound; the run-time library bound.
  for (int p = 0; p <= MSG_PANE_DEBUG; p++) EXPECT_NE(IDEMsgGetEditor(p), nullptr) << p;
  // The info pane with its three tabs, the project tree shown on the first.
  ASSERT_NE(ghwndInfo, nullptr);
  EXPECT_EQ(GetParent(ghwndInfo), main);
  ASSERT_NE(ghwndInfoTab, nullptr);
  EXPECT_EQ(TabCtrl_GetItemCount(ghwndInfoTab), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(ghwndInfoTab), 0);
  EXPECT_EQ(gIdeDebuggerBound, 1);
  EXPECT_GE(moduleTableCount(), 1);
  char value[16] = "";
  EXPECT_GT(GetEnvironmentVariableA("ZqIDE", value, sizeof value), 0u);
  EXPECT_STREQ(value, "1");
  std::vector<char> path(32768);
  GetEnvironmentVariableA("PATH", path.data(), (DWORD)path.size());
  char exe[MAX_PATH];
  ideGetExeDir(exe, MAX_PATH);
  std::string folder = exe;
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // The IDE's folder in front of the PATH it was started with, joined as the host joins them.
  EXPECT_EQ(std::string(path.data()), folder + ":" + gPathAtStart) << path.data();
  EXPECT_TRUE(gBoxes.empty());
  // The first window as a person sees it.
  CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
  EXPECT_TRUE(w32CaptureWindowPng(main, FALSE, ZQ_SCREENSHOTS "/zoquel.png"));
  // Closing writes the settings and ends the loop.
  SendMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(gIdeMainWindow, nullptr);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_TRUE(ideSamePath(gIdeSettingsPath, settings.c_str())) << gIdeSettingsPath << " " << settings;
  std::string written = shelltest::readFile(settings);
  // The recent lists first, empty, the find options, the key table (the first scheme), the
  // toolbar bands in table order, then the table.
  EXPECT_EQ(written.rfind("\r\n[Recent Projects]\r\n[Recent Files]\r\n[EDITOR]\r\nflags=0\r\n", 0), 0u)
      << written.substr(0, 300);
  size_t keys = written.find("\r\n[Keys]\r\nFile: Open File=852039\r\n");
  size_t bands = written.find("[Menu]\r\nord=0\r\n"), table = written.find("[Default]\r\nbuildname=Release\r\n");
  EXPECT_NE(keys, std::string::npos) << written;
  EXPECT_NE(bands, std::string::npos) << written;
  EXPECT_LT(keys, bands);
  EXPECT_LT(bands, table);
  EXPECT_LT(written.find("[Debug]\r\nord=5\r\n"), table);
  EXPECT_NE(written.find("[Zq]\r\nw2l=55\r\nw2t=60\r\nw2r=806\r\nw2b=596\r\nshow=3\r\n"), std::string::npos)
      << written;
}

TEST_F(Startup, WithoutAUserFolderNoRelativeTempFolderIsEmptied) {
  // The application-data folder lies under a file: the per-user folder cannot be made.
  dir.write("file", "x");
  CreateDirectoryA((dir / "temp").c_str(), NULL);
  dir.write("temp/keep.txt", "kept");
  start("file/below");
  EXPECT_STREQ(gIdeUserDir, "");
  char temp[MAX_PATH] = "x";
  ideGetTempDir(temp);
  EXPECT_STREQ(temp, "");
  EXPECT_EQ(dir.read("temp/keep.txt"), "kept");
}

TEST_F(Startup, PrintsFromAnotherThreadArriveInOrder) {
  window();
  const int kTexts = 300;
  std::thread t([] {
    for (int i = 0; i < kTexts; i++) {
      char text[32];
      wsprintfA(text, "text %d\n", i);
      if (i % 2)
        PostMessageA(gIdeMainWindow, WM_IDE_PRINTPANE, MSG_PANE_FIND1, (LPARAM)BasAllocAsciiString(text));
      else
        MsgPrintfPane(MSG_PANE_FIND1, "%s", text);
    }
    PostMessageA(gIdeMainWindow, WM_IDE_PRINTPANE, MSG_PANE_FIND1, (LPARAM)BasAllocAsciiString("end\n"));
  });
  t.join();
  for (int spins = 0; spins < 1000 && paneLines(MSG_PANE_FIND1).size() < kTexts + 1; spins++) w32RunUntilIdle();
  std::vector<std::string> lines = paneLines(MSG_PANE_FIND1);
  ASSERT_GE(lines.size(), (size_t)kTexts + 1);
  for (int i = 0; i < kTexts; i++) EXPECT_EQ(lines[i], "text " + std::to_string(i));
  EXPECT_EQ(lines[kTexts], "end");
}

TEST_F(Startup, DisabledDebugCommandsAreNotApplicable) {
  window();
  const char* kText = "Command not applicable within the current context.";
  for (int id : {40201, 40206, 40227, 40447}) {
    gIDEFlags &= ~(DWORD)IdeFlagVerbose;
    IDEMsgClearWindow(MSG_PANE_BUILD);
    SendMessageA(gIdeMainWindow, WM_COMMAND, id, 0);
    EXPECT_EQ(lastLine(MSG_PANE_BUILD), "") << id << ": silent without the verbose option";
    gIDEFlags |= IdeFlagVerbose;
    SendMessageA(gIdeMainWindow, WM_COMMAND, id, 0);
    EXPECT_EQ(lastLine(MSG_PANE_BUILD), kText) << id;
  }
  EXPECT_EQ(ideDispatchCommand(gIdeMainWindow, 12345, 0, NULL), 0);
}

TEST_F(Startup, PaneTogglesAndHelpCommands) {
  window();
  DWORD flags = gIDEFlags;
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40047, 0);
  EXPECT_EQ(gIDEFlags ^ flags, (DWORD)IdeFlagInfoHidden);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40048, 0);
  EXPECT_EQ(gIDEFlags ^ flags, (DWORD)(IdeFlagInfoHidden | IdeFlagPanesHidden));
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40047, 0);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40048, 0);
  EXPECT_EQ(gIDEFlags, flags);

  w32SetShellExecuteHook(&shellHook);
  gIDEFlags |= IdeFlagVerbose;
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40430, 0);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40435, 0);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40456, 0);
  ASSERT_EQ(gShellCalls.size(), 3u);
  EXPECT_EQ(gShellCalls[0].verb, "open");
  EXPECT_EQ(gShellCalls[0].file, gIdeHelpPath);
  EXPECT_NE(gShellCalls[0].file.find("ZqHelp/Zoquel_Help.chm"), std::string::npos);
  EXPECT_EQ(gShellCalls[1].file, "https://zoquel.invalid/tutorial");
  EXPECT_EQ(gShellCalls[2].file, "https://zoquel.invalid/rtl");
  std::vector<std::string> lines = paneLines(MSG_PANE_BUILD);
  EXPECT_NE(shelltest::joined(lines).find("Open \"" + std::string(gIdeHelpPath) + "\""), std::string::npos);
  gShellResult = 2;
  gBoxes.clear();
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40430, 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "Failed to open\n    " + std::string(gIdeHelpPath) + "\n");
}

TEST_F(Startup, EditorCommandsActOnTheOpenFile) {
  window();
  std::string file = dir.write("a.zq", "one  \ntwo\nthree\n");
  EdiDoc* doc = ideOpenFile(file.c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  w32RunUntilIdle();
  EXPECT_EQ(ideGetActiveEditor(), doc);
  EXPECT_EQ(ideOpenFile(file.c_str(), 0, 0), doc);  // opened once
  EXPECT_EQ(ideEditorCount(), 1);
  if (ghwndFilesTab) {
    EXPECT_EQ(TabCtrl_GetItemCount(ghwndFilesTab), 1);
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(TabCtrl_GetItem(ghwndFilesTab, 0, &item));
    EXPECT_EQ((EdiDoc*)item.lParam, doc);
  }
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40130, 0);  // end of file
  EXPECT_EQ(doc->curLine, doc->lineCount - 1);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40129, 0);  // start of file
  EXPECT_EQ(doc->curLine, 0);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40132, 0);  // strip trailing white space
  EXPECT_EQ(std::string(doc->head.next->text, doc->head.next->length), "one");
  if (EdiGetLastEditorWithCaret() == doc) {
    SendMessageA(gIdeMainWindow, WM_COMMAND, 40120, 0);
    EXPECT_EQ(EdiMarkCount(doc, 16), 1);
    SendMessageA(gIdeMainWindow, WM_COMMAND, 40123, 0);
    EXPECT_EQ(EdiMarkCount(doc, 16), 0);
  }
  DWORD flags = gIDEFlags;
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40124, 0);
  EXPECT_EQ(gIDEFlags ^ flags, (DWORD)IdeFlagShowWhiteSpace);
  // Closing asks about the unsaved change; Cancel keeps the window and the file.
  ASSERT_TRUE(EdiIsFileChanged(doc));
  w32SetMessageBoxHook([](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; });
  SendMessageA(gIdeMainWindow, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(gIdeMainWindow));
  EXPECT_EQ(ideEditorCount(), 1);
  EXPECT_EQ(dir.read("a.zq"), "one  \ntwo\nthree\n");
}

TEST_F(Startup, CommandLineRules) {
  window();
  std::string self = selfPath();
  std::string folder = self.substr(0, self.find_last_of("/\\"));
  std::string selfName = self.substr(folder.size() + 1);
  std::string query = dir.write("Xquery.zqq", "query.\n");
  std::string module = dir.write("a b.zq", "module\n");
  std::string text = dir.write("notes.txt", "n\n");
  std::string upper = self;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  struct Case {
    const char* name;
    std::string line;
    int opened;
    std::string recent;              // pushed onto Recent Files: "path flags"
    std::string file;                // opened in a tab
    DWORD flags;                     // its IdeEditorFlags: the query file's bit and the tab's
  } cases[] = {
      {"only the program", "\"" + self + "\"", 0, "", "", 0},
      {"three words", "\"" + self + "\" \"" + module + "\" x", 0, "", "", 0},
      {"the first word another program", "\"" + folder + "/zqc\" \"" + module + "\"", 0, "", "", 0},
      {"the first word a prefix of the program", "\"" + self.substr(0, self.size() - 1) + "\" \"" + module + "\"",
       0, "", "", 0},
      {"a module with a blank in quotes", "\"" + self + "\" \"" + module + "\"", 1, module + " 0", module,
       IDE_EDITOR_TAB},
      {"the program named another way", "\"" + folder + "/../" + folder.substr(folder.find_last_of("/\\") + 1) + "/" +
                                            selfName + "\" " + text, 1, text + " 512", text, IDE_EDITOR_TAB},
      {"the program in other case", "\"" + upper + "\" " + text, 1, text + " 512", text, IDE_EDITOR_TAB},
      // The query file's bit joins the others of its tab.
      {"a query file opens its project first", "\"" + self + "\" " + query, 1, "", query,
       IDE_EDITOR_QUERY_FILE | IDE_EDITOR_TAB},
      {"a project", "\"" + self + "\" " + (dir / "P.zqp"), 0, "", "", 0},
      // Started through PATH by its bare name.
      {"the program by its name found in PATH", selfName + " " + text, 1, text + " 512", text, IDE_EDITOR_TAB},
      {"a name PATH finds as another program", "zqc " + text, 0, "", "", 0},
      {"a name PATH does not find", "NoSuchProgram " + text, 0, "", "", 0},
  };
  std::vector<char> oldPath(32768);
  GetEnvironmentVariableA("PATH", oldPath.data(), (DWORD)oldPath.size());
  SetEnvironmentVariableA("PATH", ("/nonexistent:" + folder + ":/usr/bin").c_str());
  for (const Case& c : cases) {
    ideCloseAllEditors(0);
    recentListRead(IDE_RECENT_FILES, "");
    EXPECT_EQ(ideHandleCommandLine(c.line.c_str()), c.opened) << c.name;
    DWORD flags = 0;
    LPCSTR top = recentListEntry(IDE_RECENT_FILES, 0, &flags);
    EXPECT_EQ(top ? std::string(top) + " " + std::to_string(flags) : std::string(), c.recent) << c.name;
    if (c.file.empty()) {
      EXPECT_EQ(ideEditorCount(), 0) << c.name;
    } else {
      ASSERT_EQ(ideEditorCount(), 1) << c.name;
      EXPECT_STRCASEEQ(ideEditorAt(0)->fileName, c.file.c_str()) << c.name;
      EXPECT_EQ(EdiGetFlags(ideEditorAt(0)) & (IDE_EDITOR_QUERY_FILE | IDE_EDITOR_TAB), c.flags) << c.name;
    }
  }
  SetEnvironmentVariableA("PATH", oldPath.data());
  // A case asked for the project, which is not there.
  EXPECT_NE(shelltest::joined(paneLines(MSG_PANE_BUILD)).find("Project file \"" + (dir / "P.zqp") + "\" not found."),
            std::string::npos);
  EXPECT_EQ(ideSplitCommandLine("  a \"b c\"d  e f g"), (std::vector<std::string>{"a", "b cd", "e"}));
}

TEST_F(Startup, UnloadAndUnknownPrivateMessages) {
  window();
  EXPECT_EQ(SendMessageA(gIdeMainWindow, WM_IDE_IGNORED, 1, 2), 0);
  EXPECT_EQ(SendMessageA(gIdeMainWindow, WM_ERASEBKGND, 0, 0), 1);
  // A thread that unloads sends the entry to the main window, which answers with the result.
  std::atomic<int> result{-1};
  std::thread t([&] { result = moduleUnload(&moduleQuerySlot); });
  while (result == -1) {
    w32RunUntilIdle();
    Sleep(1);
  }
  t.join();
  EXPECT_EQ(result, 1);
}

TEST_F(Startup, InstallFolderWithoutTheRegistryKey) {
  char install[MAX_PATH];
  ideGetInstallDir(install, MAX_PATH);
  // The program's folder, not the current one (which is another here).
  char current[MAX_PATH];
  ideGetExeDir(current, MAX_PATH);
  std::string exeFolder = current;
  while (exeFolder.size() > 1 && exeFolder.back() == '/') exeFolder.pop_back();
  lstrcpyA(current, exeFolder.c_str());
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  EXPECT_STRNE(cwd, current);
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    GTEST_SKIP() << "the key exists here";
  }
  // The parent folder itself, joined with the host's separator.
  std::string parent = std::filesystem::path(current).parent_path().string();
  EXPECT_EQ(std::string(install), parent == "/" ? parent : parent + "/");
}

TEST_F(Startup, TheQueryThreadsEndIsTakenOnTheMainThread) {
  window();
  ideOnQueryStartIde();
  EXPECT_TRUE(ideIsQueryRunning());
  std::thread query([] { ideOnQueryDone(); });
  query.join();
  EXPECT_FALSE(ideIsQueryRunning());
  // The callback posted the query's end (the module is unmapped once its thread has gone) and the
  // check of the open files; both are taken by the main thread's loop.
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, gIdeMainWindow, WM_IDE_QUERYENDED, WM_IDE_QUERYENDED, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageA(&m, gIdeMainWindow, WM_IDE_CHECKFILES, WM_IDE_CHECKFILES, PM_NOREMOVE));
  w32RunUntilIdle();
  EXPECT_FALSE(PeekMessageA(&m, gIdeMainWindow, WM_IDE_QUERYENDED, WM_IDE_QUERYENDED, PM_NOREMOVE));
}

// The registry lives under the application-data folder: the test's own.
TEST_F(Startup, InstallFolderFromTheRegistryKey) {
  struct Case {
    const char* value;
    const char* want;
  } cases[] = {{"C:\\Zq", "C:\\Zq\\"}, {"D:\\Tools\\Zq\\", "D:\\Tools\\Zq\\"}};
  for (const Case& c : cases) {
    HKEY key = NULL;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zq Compiler IDE", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                              NULL),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, NULL, 0, REG_SZ, (const BYTE*)c.value, lstrlenA(c.value) + 1), ERROR_SUCCESS);
    RegCloseKey(key);
    char install[MAX_PATH];
    ideGetInstallDir(install, MAX_PATH);
    EXPECT_STREQ(install, c.want);
  }
}
