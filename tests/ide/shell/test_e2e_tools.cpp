// The toolbars, the menu band, the key mapping, find in files and the find dialogs end to end,
// used as a person uses them: the bands looked at, a toolbar button clicked while a build runs,
// Alt+F typed, a key bound on the Customize dialog's Keys page and pressed (at once and in a
// second run of the IDE), a folder searched and a result double-clicked, a running search
// cancelled, and the Find, Replace and Go to Line dialogs filled in and pressed.  Built twice:
// headless, and on an X server of its own (ZQ_E2E_X11; those cases skip themselves where Xvfb is
// not installed).
#include "shelltest.h"

#include "e2e_fixture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>

#ifdef ZQ_E2E_X11
#include "../../win32/xvfb_server.h"
#endif

extern char** environ;

namespace {

#ifdef ZQ_E2E_X11
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(460));
#endif

namespace fs = std::filesystem;
using e2e::gBoxes;
using e2e::selfPath;

// Every wait of a case: far above what a loaded, emulated machine needs, far below the limit.
const int kCeilingMs = 120000;

const char* kEndOfBuildAll[] = {"Building of all modules finished successfully.", "Building of all modules aborted."};

// ---- what the windows show --------------------------------------------------------------------------
std::string windowText(HWND w) {
  char buf[1024] = "";
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

std::string className(HWND w) {
  char buf[64] = "";
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

// The children of a window (all levels) of a class.
void addChildrenOfClass(HWND parent, const std::string& cls, std::vector<HWND>* out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (className(c) == cls) out->push_back(c);
    addChildrenOfClass(c, cls, out);
  }
}
std::vector<HWND> childrenOfClass(HWND parent, const std::string& cls) {
  std::vector<HWND> out;
  addChildrenOfClass(parent, cls, &out);
  return out;
}

// Whether the window or one of its children (all levels) shows the text.
bool showsText(HWND w, const std::string& text) {
  if (windowText(w).find(text) != std::string::npos) return true;
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (showsText(c, text)) return true;
  return false;
}

// The commands of a toolbar's buttons, the separators left out.
std::vector<int> buttonCommands(HWND toolbar) {
  std::vector<int> out = shelltest::toolbarCommands(toolbar);
  out.erase(std::remove(out.begin(), out.end(), -1), out.end());
  return out;
}

bool buttonEnabled(int bandId, int command) {
  LRESULT state = SendMessageA(e2e::bandToolbar(bandId), TB_GETSTATE, (WPARAM)command, 0);
  return state != -1 && (state & TBSTATE_ENABLED);
}

int tabCount() { return ghwndFilesTab ? (int)SendMessageA(ghwndFilesTab, TCM_GETITEMCOUNT, 0, 0) : -1; }

// The pop-up menu that is open (the newest); NULL when none.
HMENU openPopup() {
  std::vector<HWND> popups = e2e::topWindowsOfClass("#32768");
  return popups.empty() ? NULL : (HMENU)SendMessageA(popups.front(), MN_GETHMENU, 0, 0);
}

// Keys pressed together (modifiers first) and let go in the opposite order, to the focus.
void pressKeys(const std::vector<UINT>& keys) {
  for (UINT k : keys) w32InjectKey(k, TRUE);
  for (size_t i = keys.size(); i-- > 0;) w32InjectKey(keys[i], FALSE);
  e2e::runAsTheIdeLoop();
}

// ---- dialogs ------------------------------------------------------------------------------------------
// The dialog shown with exactly this caption (tooltips and other windows may show the text too).
HWND dialogByCaption(const std::string& caption) {
  for (HWND w : e2e::topWindowsOfClass("#32770"))
    if (windowText(w) == caption) return w;
  return NULL;
}

// A check box or radio button set as asked, with a click when it is not.
void setCheck(HWND dialog, const std::string& text, bool on) {
  HWND b = e2e::buttonByText(dialog, text);
  ASSERT_NE(b, nullptr) << "no \"" << text << "\" in " << windowText(dialog);
  if ((SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED) != on) ASSERT_TRUE(w32PressDialogButton(dialog, GetDlgCtrlID(b))) << text;
}

// A combo box's item chosen as a click in its list would (the owner hears CBN_SELCHANGE).
bool chooseComboItem(HWND combo, const std::string& item) {
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)item.c_str());
  if (at == CB_ERR) return false;
  SendMessageA(combo, CB_SETCURSEL, (WPARAM)at, 0);
  SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), (LPARAM)combo);
  return true;
}

// A modal dialog's course, step by step inside the loops it runs: each step is asked every 10 ms
// until it says it is done, then the next; the problem of the step that gave up ("" when all ran).
class Steps {
 public:
  using Step = std::function<bool(std::string* problem)>;
  explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {}
  // Runs open() (which starts the first loop) and waits until the last step is done.
  // A step that gives up, or that is not done within the ceiling, closes every dialog still up
  // (Cancel), so that the loops end.
  std::string run(const std::function<void()>& open) {
    long long end = e2e::nowMs() + kCeilingMs;
    e2e::InLoop loop([&] {
      if (next_ >= steps_.size()) return true;
      std::string problem;
      bool done = steps_[next_](&problem);
      if (problem.empty() && !done && e2e::nowMs() > end) problem = "not done in time";
      if (!problem.empty()) {
        problem_ = "step " + std::to_string(next_) + ": " + problem;
        next_ = steps_.size();
        for (HWND d : e2e::topWindowsOfClass("#32770")) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      if (done) next_++;
      return next_ >= steps_.size();
    });
    open();
    loop.wait(kCeilingMs);
    w32RunUntilIdle();
    if (!loop.done() && problem_.empty()) problem_ = "step " + std::to_string(next_) + " never ended";
    return problem_;
  }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::string problem_;
};

// ---- the fixture --------------------------------------------------------------------------------------
class E2eTools : public e2e::Fixture {
 protected:
  E2eTools() : e2e::Fixture("ide_e2e_tools") {}
  void start(const std::string& file = "") {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    std::string line = "\"" + selfPath() + "\"" + (file.empty() ? "" : " \"" + file + "\"");
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
    if (!file.empty() && !ideGetActiveEditor() && !projectIsOpen()) {
      std::string boxes;
      for (const std::string& b : gBoxes) boxes += "[" + b + "] ";
      ADD_FAILURE() << "nothing opened from the command line: " << line << "\n" << e2e::paneText() << boxes;
    }
  }
  // A file of the test's folder, its folders made first; its path.
  std::string put(const std::string& name, const std::string& bytes) {
    fs::create_directories((dir.path() / name).parent_path());
    return dir.write(name, bytes);
  }
  void choose(int command) { ASSERT_EQ(e2e::chooseMenu(command), "") << "choosing " << command << " from the menu"; }
  // The IDE closed as the user closes it (the settings are written).
  void closeIde() {
    HWND main = gIdeMainWindow;
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(e2e::runUntil([&] { return !IsWindow(main); }, kCeilingMs)) << "the IDE did not close";
    e2e::takeQuit();
  }
};

// ---- the bands ------------------------------------------------------------------------------------------
struct BandRow {
  int id;
  std::vector<int> commands;  // default order
};
const BandRow kBands[] = {
    {0, {40419, 40420, 40421, 40422, 40423, 40424, 40425}},
    {1, {40000, 40001, 40003, 40004}},
    {2, {40108, 40109, 40110, 40104, 40124, 40101, 40102, 40107, 40115, 40120, 40121, 40122, 40123, 40049}},
    {3, {40056, 40060, 40063, 40061, 40067, 40064, 40062, 40441}},
    {4, {40047, 40048, 40030}},
    {5, {40206, 40207, 40201, 40202, 40203, 40204, 40227, 40214, 40205, 40208, 40213, 40209, 40210, 40211, 40212, 40447}},
};

TEST_F(E2eTools, TheSixBandsShowTheirButtonsAndTheMenuBandStandsForTheMenuBar) {
  start();
  ASSERT_NE(ghwndRebar, nullptr) << "no rebar";
  ASSERT_EQ(SendMessageA(ghwndRebar, RB_GETBANDCOUNT, 0, 0), 6);
  RECT rebar;
  GetWindowRect(ghwndRebar, &rebar);
  EXPECT_GT(rebar.bottom - rebar.top, 20);
  for (int i = 0; i < 6; i++) {
    const BandRow& row = kBands[i];
    REBARBANDINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD | RBBIM_ID | RBBIM_STYLE;
    ASSERT_TRUE(SendMessageA(ghwndRebar, RB_GETBANDINFOA, (WPARAM)i, (LPARAM)&info)) << i;
    // A settings file of nothing: the table's order.
    EXPECT_EQ((int)info.wID, row.id) << "band " << i;
    ASSERT_EQ(info.hwndChild, e2e::bandToolbar(row.id)) << "band " << i;
    EXPECT_EQ(className(info.hwndChild), "ToolbarWindow32");
    EXPECT_EQ(buttonCommands(info.hwndChild), row.commands) << "band " << i;
    // The debugger band is hidden without a debugger library; the others show on the rebar.
    bool hidden = (info.fStyle & RBBS_HIDDEN) != 0;
    EXPECT_EQ(hidden, row.id == 5 && !gIdeDebuggerBound) << "band " << i;
    if (hidden) continue;
    EXPECT_TRUE(IsWindowVisible(info.hwndChild)) << "band " << i;
    RECT r;
    GetWindowRect(info.hwndChild, &r);
    EXPECT_TRUE(r.left >= rebar.left && r.right <= rebar.right && r.top >= rebar.top && r.bottom <= rebar.bottom)
        << "band " << i << " lies outside the rebar";
  }
  // The menu band's buttons read as the menu's titles; the window has no menu bar of its own.
  EXPECT_EQ(GetMenu(gIdeMainWindow), nullptr);
  const char* titles[] = {"&File", "&Edit", "&Project", "&Customize", "&Window", "&Debug", "&Help"};
  for (int i = 0; i < 7; i++) {
    char text[64] = "";
    SendMessageA(e2e::bandToolbar(0), TB_GETBUTTONTEXTA, (WPARAM)(40419 + i), (LPARAM)text);
    EXPECT_STREQ(text, titles[i]);
  }
  // Nothing to build without a project; the file commands are there.
  for (int command : kBands[3].commands) EXPECT_FALSE(buttonEnabled(3, command)) << command;
  for (int command : kBands[1].commands) EXPECT_TRUE(buttonEnabled(1, command)) << command;
}

TEST_F(E2eTools, BuildAllOnTheToolbarGraysTheBuildButtonsWhileItRuns) {
  // The post-build command waits until the test lets it go (a line written into a pipe).
  std::string fifo = (dir / "go.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dir.write("post.sh", "echo post-build waiting\nread line < go.fifo\necho post-build done\n");
  dir.write("one.zq", "proc One(x:>I) iff x = 1\n");
  std::string project = e2e::writeProject(dir.path().string(), "one", {{"one.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", "sh post.sh\n"}});
  start(project);
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  ASSERT_TRUE(e2e::runUntil([] { return buttonEnabled(3, 40064); }, kCeilingMs)) << "Build All is gray with a project";
  EXPECT_FALSE(buttonEnabled(3, 40062)) << "Abort is offered without a build";

  POINT p;
  ASSERT_TRUE(e2e::buttonPoint(e2e::bandToolbar(3), 40064, &p));
  e2e::click(p.x, p.y);
  ASSERT_TRUE(e2e::runUntil([] { return e2e::paneText().find("post-build waiting") != std::string::npos; }, kCeilingMs))
      << "the build did not reach its post-build command:\n" << e2e::paneText();
  ASSERT_TRUE(buildIsRunning());
  // The states come as posted messages: waited for, not assumed.
  EXPECT_TRUE(e2e::runUntil([] { return !buttonEnabled(3, 40064) && !buttonEnabled(3, 40056) && buttonEnabled(3, 40062); },
                            kCeilingMs))
      << "Build All " << buttonEnabled(3, 40064) << ", Compile " << buttonEnabled(3, 40056) << ", Abort "
      << buttonEnabled(3, 40062) << " while the build runs";

  // The post-build command let go: a writer opens the pipe once its reader is there.
  int fd = -1;
  ASSERT_TRUE(e2e::runUntil([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, kCeilingMs));
  ASSERT_EQ(write(fd, "\n", 1), 1);
  close(fd);
  ASSERT_TRUE(e2e::runUntil(
      [] {
        std::string pane = e2e::paneText();
        return !buildIsRunning() && pane.find(kEndOfBuildAll[0]) != std::string::npos;
      },
      kCeilingMs))
      << e2e::paneText();
  EXPECT_TRUE(e2e::runUntil([] { return buttonEnabled(3, 40064) && !buttonEnabled(3, 40062); }, kCeilingMs))
      << "Build All " << buttonEnabled(3, 40064) << ", Abort " << buttonEnabled(3, 40062) << " after the build";
}

// ---- the menu band ----------------------------------------------------------------------------------
TEST_F(E2eTools, AltFDropsTheFileMenuDownAndTheMouseMovesItToEnabledTitlesOnly) {
  // The IDE without a debugger, whatever lies beside it: a library named ZqDebugger that lacks an
  // entry point is in the process first, so the loader takes it and the IDE refuses it.
  void* noDebugger = dlopen(ZQ_FAKE_DEBUGGER, RTLD_NOW);
  ASSERT_NE(noDebugger, nullptr) << dlerror();
  struct Close {
    void* h;
    ~Close() { dlclose(h); }
  } closeIt{noDebugger};
  start();
  HWND band = e2e::bandToolbar(0);
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(GetMenu(gIdeMainWindow), nullptr) << "the menu band does not stand for the menu bar";
  HMENU file = GetSubMenu(gIdeMenu, 0), edit = GetSubMenu(gIdeMenu, 1);
  POINT debugButton, editButton;
  ASSERT_TRUE(e2e::buttonPoint(band, 40424, &debugButton));
  ASSERT_TRUE(e2e::buttonPoint(band, 40420, &editButton));
  ASSERT_FALSE(gIdeDebuggerBound);
  ASSERT_FALSE(SendMessageA(band, TB_ISBUTTONENABLED, 40424, 0)) << "Debug is offered without a debugger";
  std::vector<std::string> seen;
  Steps steps({
      [&](std::string*) {  // the File pop-up opens
        if (openPopup() != file) return false;
        seen.push_back("File");
        // Over the disabled Debug title: the File pop-up stays.
        w32InjectMouseAt(WM_MOUSEMOVE, debugButton.x, debugButton.y, 0, GetTickCount());
        return true;
      },
      [&](std::string* problem) {  // (a timer comes after the move was handled)
        if (openPopup() != file) *problem = "the pop-up went over a disabled title";
        w32InjectMouseAt(WM_MOUSEMOVE, editButton.x, editButton.y, 0, GetTickCount());
        return true;
      },
      [&](std::string*) {  // over Edit: its pop-up replaces File's
        if (openPopup() != edit) return false;
        seen.push_back("Edit");
        e2e::MenuChoice::escape(1);
        return true;
      },
  });
  std::string problem = steps.run([&] {
    SetForegroundWindow(gIdeMainWindow);
    SetFocus(gIdeMainWindow);
    pressKeys({VK_MENU, 'F'});
  });
  EXPECT_EQ(problem, "");
  EXPECT_EQ(seen, (std::vector<std::string>{"File", "Edit"}));
  EXPECT_TRUE(e2e::runUntil([] { return openPopup() == NULL; }, kCeilingMs)) << "a pop-up stays open";
  EXPECT_EQ(SendMessageA(band, TB_GETHOTITEM, 0, 0), -1) << "a menu-band button stays hot";
}

// ---- keys ---------------------------------------------------------------------------------------------
// On the Keys page of the Customize dialog (open), the row of the action is double-clicked and
// its key dialog set to Ctrl+Shift+key and OK pressed; the step that ends when the key dialog is
// gone.  keyDialog gets the key dialog.
std::vector<Steps::Step> bindSteps(const std::string& action, const std::string& key, HWND* keyDialog,
                                   bool expectClosed) {
  auto page = [] {
    HWND customize = dialogByCaption("Customize");
    for (HWND c = customize ? GetWindow(customize, GW_CHILD) : NULL; c; c = GetWindow(c, GW_HWNDNEXT)) {
      HWND list = GetDlgItem(c, 1136);
      if (list && IsWindowVisible(list)) return list;
    }
    return (HWND)NULL;
  };
  return {
      [=](std::string* problem) {
        HWND list = page();
        if (!list) return false;
        int row = e2e::listFind(list, action);
        if (row < 0) {
          *problem = "no row \"" + action + "\"";
          return true;
        }
        POINT p = e2e::listRowPoint(list, row);
        e2e::doubleClick(p.x, p.y);
        return true;
      },
      [=](std::string* problem) {
        HWND d = dialogByCaption(action);
        if (!d || d == dialogByCaption("Customize")) return false;
        *keyDialog = d;
        for (const char* mod : {"Ctrl", "Shift"}) setCheck(d, mod, true);
        setCheck(d, "Alt", false);
        std::vector<HWND> combos = childrenOfClass(d, "ComboBox");
        if (combos.size() != 1 || !chooseComboItem(combos[0], key)) {
          *problem = "no key box offering " + key;
          return true;
        }
        w32PressDialogButton(d, IDOK);
        return true;
      },
      [=](std::string* problem) {
        if (expectClosed && IsWindow(*keyDialog)) *problem = "the key dialog stayed open";
        return true;
      },
  };
}

TEST_F(E2eTools, AKeyBoundOnTheKeysPageWorksAtOnceAndAConflictIsRefused) {
  start();
  int tabs = tabCount();
  HWND keyDialog = NULL;
  std::string conflictShown;
  bool keyDialogStayed = false;
  std::vector<Steps::Step> all = {
      [&](std::string* problem) {  // the Keys tab clicked
        HWND customize = dialogByCaption("Customize");
        if (!customize) return false;
        std::vector<HWND> tabsCtl = childrenOfClass(customize, "SysTabControl32");
        if (tabsCtl.empty()) {
          *problem = "no tab control";
          return true;
        }
        RECT r;
        if (!SendMessageA(tabsCtl[0], TCM_GETITEMRECT, 1, (LPARAM)&r)) {
          *problem = "no second tab";
          return true;
        }
        POINT p = e2e::toScreen(tabsCtl[0], e2e::centre(r));
        e2e::click(p.x, p.y);
        return true;
      },
  };
  for (auto& s : bindSteps("File: New File", "J", &keyDialog, true)) all.push_back(s);
  all.push_back([&](std::string* problem) {  // the row shows its keys
    HWND customize = dialogByCaption("Customize");
    for (HWND list : childrenOfClass(customize, "SysListView32")) {
      int row = e2e::listFind(list, "File: New File");
      if (row >= 0 && e2e::listText(list, row, 1) != "CTRL+SHIFT+J") *problem = "the row shows " + e2e::listText(list, row, 1);
    }
    return true;
  });
  // The same keys for another action: refused, the dialog stays open and names the holder.
  for (auto& s : bindSteps("Editor: Select All", "J", &keyDialog, false)) all.push_back(s);
  all.push_back([&](std::string*) {
    keyDialogStayed = IsWindow(keyDialog) != 0;
    for (const std::string& b : gBoxes)
      if (b.find("Conflict with: ") != std::string::npos) conflictShown = b;
    if (conflictShown.empty() && IsWindow(keyDialog) && showsText(keyDialog, "Conflict with: File: New File"))
      conflictShown = "Conflict with: File: New File";
    if (IsWindow(keyDialog)) w32PressDialogButton(keyDialog, IDCANCEL);
    return true;
  });
  all.push_back([&](std::string* problem) {  // OK on the Customize dialog
    if (IsWindow(keyDialog)) return false;
    HWND customize = dialogByCaption("Customize");
    if (!customize || !w32PressDialogButton(customize, IDOK)) *problem = "no OK on the Customize dialog";
    return true;
  });
  Steps steps(all);
  EXPECT_EQ(steps.run([&] { choose(105); }), "");
  EXPECT_TRUE(keyDialogStayed) << "the conflicting binding closed the key dialog";
  EXPECT_NE(conflictShown.find("Conflict with: File: New File"), std::string::npos) << conflictShown;
  EXPECT_EQ(dialogByCaption("Customize"), nullptr);

  // At once: the keys make a new file.
  SetFocus(gIdeMainWindow);
  pressKeys({VK_CONTROL, VK_SHIFT, 'J'});
  EXPECT_TRUE(e2e::runUntil([&] { return tabCount() == tabs + 1; }, kCeilingMs)) << tabCount() << " tabs";
  // Select All keeps its own keys.
  for (const IdeKeyBinding& k : gIdeKeys)
    if (k.command == 40111) EXPECT_EQ(k.key, (DWORD)'A') << k.action;

  // A second run of the IDE reading the same settings file: the keys still make a new file.
  closeIde();
  std::string log = (dir / "restart.txt");
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) env.push_back(*e);
  env.push_back("ZQ_E2E_TOOLS_CONFIG=" + (dir / "cfg"));
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::string self = selfPath(), filter = "--gtest_filter=E2eToolsRestart.TheKeyBoundBeforeMakesANewFile";
  std::string cmd = "exec '" + self + "' '" + filter + "' >'" + log + "' 2>&1";
  char* argv[] = {(char*)"sh", (char*)"-c", &cmd[0], nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()), 0);
  ASSERT_TRUE(e2e::waitProcessGone(pid, 5 * kCeilingMs / 4)) << "the second run did not end";
  int status = 0;
  waitpid(pid, &status, 0);
  std::string out = shelltest::readFile(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// The second run of the case above (skipped when run on its own): the IDE started with the
// settings folder of the first run.
class E2eToolsRestart : public E2eTools {
 protected:
  void SetUp() override {
    const char* config = getenv("ZQ_E2E_TOOLS_CONFIG");
    if (!config) GTEST_SKIP() << "the second run of E2eTools.AKeyBoundOnTheKeysPageWorksAtOnceAndAConflictIsRefused";
    E2eTools::SetUp();
    SetEnvironmentVariableA("XDG_CONFIG_HOME", config);
    setenv("XDG_CONFIG_HOME", config, 1);
  }
};

TEST_F(E2eToolsRestart, TheKeyBoundBeforeMakesANewFile) {
  start();
  int tabs = tabCount();
  SetFocus(gIdeMainWindow);
  pressKeys({VK_CONTROL, VK_SHIFT, 'J'});
  EXPECT_TRUE(e2e::runUntil([&] { return tabCount() == tabs + 1; }, kCeilingMs)) << tabCount() << " tabs";
}

// ---- find in files ----------------------------------------------------------------------------------
// Controls of the Find in Files dialog.
enum { kFifText = 1000, kFifMatchCase = 1001, kFifWholeWord = 1002, kFifFolderPlace = 1005, kFifSubfolders = 1006,
       kFifFolder = 1007, kFifTypes = 1010, kFifPane1 = 1011 };

// Find in Files is on no menu: its button on the Edit band is clicked.
void openFindInFiles() {
  POINT p;
  ASSERT_TRUE(e2e::buttonPoint(e2e::bandToolbar(2), 40115, &p));
  e2e::click(p.x, p.y);
}

// The Find in Files dialog filled in for a folder search of the text (subfolders included) and
// Find pressed; "" when it went so.
std::string findInFolder(const std::string& text, const std::string& folder, const std::string& types) {
  Steps steps({[&](std::string* problem) {
    HWND d = dialogByCaption("Find in Files");
    if (!d) return false;
    SetDlgItemTextA(d, kFifText, text.c_str());
    for (int id : {kFifFolderPlace, kFifPane1})
      if (!w32PressDialogButton(d, id)) *problem = "cannot press " + std::to_string(id);
    if (IsDlgButtonChecked(d, kFifSubfolders) != BST_CHECKED) w32PressDialogButton(d, kFifSubfolders);
    for (int id : {kFifMatchCase, kFifWholeWord})
      if (IsDlgButtonChecked(d, id) == BST_CHECKED) w32PressDialogButton(d, id);
    SetDlgItemTextA(d, kFifFolder, folder.c_str());
    SetDlgItemTextA(d, kFifTypes, types.c_str());
    if (problem->empty() && !w32PressDialogButton(d, IDOK)) *problem = "no Find button";
    return true;
  }});
  return steps.run(openFindInFiles);
}

bool paneHas(int pane, const std::string& line) {
  for (const std::string& l : shelltest::paneLines(pane))
    if (l == line) return true;
  return false;
}

TEST_F(E2eTools, FindInFilesOverAFolderWithALinkLoopEndsWithEachMatchOnceAndOpensIt) {
  put("tree/a.zq", "{ alpha }\nproc Needle(x:>I) iff x = 1\n");
  put("tree/notes.txt", "one\n\ntwo needle needle\n");
  put("tree/other.c", "needle in a type not asked for\n");
  put("tree/bin.txt", std::string("needle\0binary\n", 14));
  put("tree/sub/deep.log", "Needle at the start\n");
  fs::create_directory_symlink("..", dir / "tree/sub/loop");
  // A named pipe nobody writes to: it is no file to search, and the search does not wait at it.
  std::string fifo = (dir / "tree/pipe.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct LetGo {
    std::string path;
    ~LetGo() {
      int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // a reader still waiting reads an empty file
      if (fd >= 0) close(fd);
    }
  } letGo{fifo};
  // Too big to be searched: a file of holes, no disk taken.
  {
    std::string huge = (dir / "tree/sub/huge.log");
    int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t)65 << 20), 0);
    close(fd);
  }
  start();
  std::string tree = (dir / "tree");
  // Three patterns apart by a semicolon, a comma and a blank.
  ASSERT_EQ(findInFolder("needle", tree, "*.zq;*.txt, *.log"), "");
  ASSERT_TRUE(e2e::runUntil([] { return paneHas(MSG_PANE_FIND1, "Done"); }, kCeilingMs)) << e2e::paneText(MSG_PANE_FIND1);
  std::vector<std::string> lines = shelltest::paneLines(MSG_PANE_FIND1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "Searching \"needle\" in folder \"" + tree + "/\"...(recursively)");
  EXPECT_EQ(lines.back(), "Done");
  std::string f = tree + "/";
  std::vector<std::string> results(lines.begin() + 1, lines.end() - 1), expected = {
      f + "a.zq:2:6: proc Needle(x:>I) iff x = 1",
      f + "notes.txt:3:5: two needle needle",
      f + "sub/deep.log:1:1: Needle at the start",
      "Skipped (larger than 64 MB): " + f + "sub/huge.log",
  };
  std::sort(results.begin(), results.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(results, expected);

  // A double click on a result opens the file at the match.
  IDEMsgShowWindow(MSG_PANE_FIND1);
  w32RunUntilIdle();
  lines = shelltest::paneLines(MSG_PANE_FIND1);
  int at = (int)(std::find(lines.begin(), lines.end(), f + "notes.txt:3:5: two needle needle") - lines.begin());
  ASSERT_LT(at, (int)lines.size());
  POINT p;
  ASSERT_TRUE(e2e::pointOfLine(IDEMsgGetEditor(MSG_PANE_FIND1), at, &p));
  e2e::click(p.x, p.y, GetTickCount() - 5000);
  w32RunUntilIdle();
  e2e::doubleClick(p.x, p.y);
  w32RunUntilIdle();
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_NE(doc, nullptr) << "no file was opened";
  EXPECT_TRUE(ideSamePath(EdiGetFileName(doc), (dir / "tree/notes.txt").c_str())) << EdiGetFileName(doc);
  int l = -1, c = -1;
  EdiGetLineCol(doc, &l, &c);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(c, 4);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// The worker held at the first file it reaches until the main thread asks it to stop (the stop
// then waits for it, so the wait below cannot end sooner).
HANDLE gWorkerHeld;
void holdUntilStopped(LPCSTR) {
  SetEvent(gWorkerHeld);
  while (!findAbortRequested()) Sleep(1);
}

TEST_F(E2eTools, CancelInTheDialogWhileAFolderSearchRunsStopsTheWorker) {
  for (int i = 0; i < 20; i++) put("big/f" + std::to_string(i) + ".txt", "needle " + std::to_string(i) + "\n");
  start();
  gWorkerHeld = CreateEventA(NULL, TRUE, FALSE, NULL);
  ASSERT_NE(gWorkerHeld, nullptr);
  struct Release {
    ~Release() {
      gFindBeforeFile = nullptr;
      findStop();
      CloseHandle(gWorkerHeld);
    }
  } release;
  gFindBeforeFile = &holdUntilStopped;
  std::string big = (dir / "big");
  ASSERT_EQ(findInFolder("needle", big, "*.*"), "");
  ASSERT_EQ(WaitForSingleObject(gWorkerHeld, kCeilingMs), WAIT_OBJECT_0) << "the worker reached no file";
  EXPECT_FALSE(paneHas(MSG_PANE_FIND1, "Done"));
  // Cancel in the dialog opened again: the worker is stopped, and waited for.
  Steps steps({[&](std::string* problem) {
    HWND d = dialogByCaption("Find in Files");
    if (!d) return false;
    if (!w32PressDialogButton(d, IDCANCEL)) *problem = "no Cancel";
    return true;
  }});
  EXPECT_EQ(steps.run(openFindInFiles), "");
  EXPECT_EQ(dialogByCaption("Find in Files"), nullptr);
  w32RunUntilIdle();
  std::vector<std::string> lines = shelltest::paneLines(MSG_PANE_FIND1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Searching \"needle\" in folder \"" + big + "/\"...(recursively)");
  EXPECT_EQ(lines.back(), "Search Aborted") << e2e::paneText(MSG_PANE_FIND1);
  EXPECT_FALSE(paneHas(MSG_PANE_FIND1, "Done")) << e2e::paneText(MSG_PANE_FIND1);
}

// ---- Find, Replace and Go to Line ---------------------------------------------------------------------
enum { kFindText = 1150, kReplaceText = 1151, kFindCase = 1152, kFindWord = 1153, kFindWrap = 1154, kFindUp = 1155,
       kFindDown = 1156, kFindStatus = 1157, kFindNext = 1160, kFindReplace = 1161, kFindReplaceAll = 1162,
       kFindBookmarkAll = 1163, kReplaceInSelection = 1164, kReplaceWholeFile = 1165, kGoToLine = 1170 };

std::string lineOf(EdiDoc* doc, int line) {
  EdiLine* n = doc->head.next;
  for (int i = 0; n && i < line; i++) n = n->next;
  return n ? std::string(n->text, n->length) : "<none>";
}

void checkBox(HWND dialog, int id, bool on) {
  if ((IsDlgButtonChecked(dialog, id) == BST_CHECKED) != on) ASSERT_TRUE(w32PressDialogButton(dialog, id)) << id;
}

std::string statusOf(HWND dialog) {
  char buf[128] = "";
  GetDlgItemTextA(dialog, kFindStatus, buf, sizeof buf);
  return buf;
}

const char* kFindDoc = "alpha Beta gamma\nbeta betamax BETA\nend alpha\n";

TEST_F(E2eTools, FindAndReplaceDialogsOverATableOfOptions) {
  std::string file = dir.write("text.txt", kFindDoc);
  start(file);
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_NE(doc, nullptr);
  SetFocus(doc->hwndText);
  w32RunUntilIdle();
  choose(40102);
  HWND find = gIdeFindDialog;
  ASSERT_TRUE(find && IsWindowVisible(find)) << "no Find dialog";
  EXPECT_EQ(windowText(find), " Find");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(find, kFindReplace))) << "Replace is offered before anything was found";
  struct Case {
    const char* name;
    int line, column;  // the caret before Find Next
    const char* text;
    bool matchCase, word, up, wrap;
    int foundLine, foundColumn;  // -1: "Find failed."
  } cases[] = {
      {"any case", 0, 1, "beta", false, false, false, false, 0, 6},
      {"match case", 0, 1, "beta", true, false, false, false, 1, 0},
      {"whole word passes betamax by", 1, 1, "beta", false, true, false, false, 1, 13},
      {"case and whole word", 0, 1, "BETA", true, true, false, false, 1, 13},
      {"up", 2, 0, "beta", false, false, true, false, 1, 13},
      {"up, match case", 2, 0, "beta", true, false, true, false, 1, 5},
      {"the end without wrapping", 2, 6, "alpha", false, false, false, false, -1, -1},
      {"wrapping around", 2, 6, "alpha", false, false, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EdiSelectionOff(doc);
    EdiSetLineCol(doc, c.line, c.column);
    SetDlgItemTextA(find, kFindText, c.text);
    checkBox(find, kFindCase, c.matchCase);
    checkBox(find, kFindWord, c.word);
    checkBox(find, kFindWrap, c.wrap);
    ASSERT_TRUE(w32PressDialogButton(find, c.up ? kFindUp : kFindDown));
    ASSERT_TRUE(w32PressDialogButton(find, kFindNext));
    w32RunUntilIdle();
    if (c.foundLine < 0) {
      EXPECT_EQ(statusOf(find), "Find failed.");
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(find, kFindReplace)));
      continue;
    }
    EXPECT_EQ(statusOf(find), "");
    ASSERT_TRUE(EdiIsSelection(doc));
    EXPECT_EQ(doc->selStartLine, c.foundLine);
    EXPECT_EQ(doc->selStartCol, c.foundColumn);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(find, kFindReplace)));
  }
  // Bookmark All marks every line with the text.
  SetDlgItemTextA(find, kFindText, "a");
  for (int id : {kFindCase, kFindWord, kFindWrap}) checkBox(find, id, false);
  ASSERT_TRUE(w32PressDialogButton(find, kFindBookmarkAll));
  EXPECT_EQ(statusOf(find), "Found 3 occurences");

  // The Replace dialog takes the Find dialog's place.
  choose(40107);
  HWND replace = gIdeReplaceDialog;
  ASSERT_TRUE(replace && IsWindowVisible(replace)) << "no Replace dialog";
  EXPECT_FALSE(IsWindow(find)) << "the Find dialog stayed open";
  EXPECT_EQ(windowText(replace), " Replace");
  struct ReplaceCase {
    const char* name;
    bool selectLine1, inSelection, word;
    const char* text;
    const char* with;
    const char* status;
    const char* lines[3];
  } replaces[] = {
      {"selection chosen, none made", false, true, false, "beta", "X", "No selection",
       {"alpha Beta gamma", "beta betamax BETA", "end alpha"}},
      {"in the selection", true, true, false, "beta", "X", "Replaced 3 occurences",
       {"alpha Beta gamma", "X Xmax X", "end alpha"}},
      {"whole file, whole word", false, false, true, "alpha", "omega", "Replaced 2 occurences",
       {"omega Beta gamma", "X Xmax X", "end omega"}},
  };
  for (const ReplaceCase& c : replaces) {
    SCOPED_TRACE(c.name);
    EdiSelectionOff(doc);
    EdiSetLineCol(doc, 1, 0);
    if (c.selectLine1) EdiHiliteLine(doc);
    SetDlgItemTextA(replace, kFindText, c.text);
    SetDlgItemTextA(replace, kReplaceText, c.with);
    checkBox(replace, kFindCase, false);
    checkBox(replace, kFindWord, c.word);
    ASSERT_TRUE(w32PressDialogButton(replace, c.inSelection ? kReplaceInSelection : kReplaceWholeFile));
    // Selection leaves only Replace All.
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(replace, kFindNext)) != 0, !c.inSelection);
    ASSERT_TRUE(w32PressDialogButton(replace, kFindReplaceAll));
    w32RunUntilIdle();
    EXPECT_EQ(statusOf(replace), c.status);
    for (int l = 0; l < 3; l++) EXPECT_EQ(lineOf(doc, l), c.lines[l]) << l;
  }
  // One replacement after Find Next; Replace waits for the next find.
  EdiSelectionOff(doc);
  EdiSetLineCol(doc, 0, 1);
  SetDlgItemTextA(replace, kFindText, "Beta");
  SetDlgItemTextA(replace, kReplaceText, "Gamma");
  checkBox(replace, kFindCase, true);
  ASSERT_TRUE(w32PressDialogButton(replace, kReplaceWholeFile));
  ASSERT_TRUE(w32PressDialogButton(replace, kFindNext));
  ASSERT_TRUE(w32PressDialogButton(replace, kFindReplace));
  EXPECT_EQ(lineOf(doc, 0), "omega Gamma gamma");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(replace, kFindReplace)));
  ASSERT_TRUE(w32PressDialogButton(replace, IDCANCEL));
  w32RunUntilIdle();
  EXPECT_FALSE(IsWindow(replace));
}

TEST_F(E2eTools, GoToLineTakesDecimalAndHexadecimalNumbersAndRefusesOthers) {
  std::string file = dir.write("lines.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n");
  start(file);
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_NE(doc, nullptr);
  struct Case {
    const char* typed;
    int line;  // the caret's line afterwards (from 0); -1: where it was
  } cases[] = {{"5", 4}, {"0x10", 15}, {"18", 17}, {"abc", -1}, {"0", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EdiSetLineCol(doc, 7, 1);
    Steps steps({[&](std::string* problem) {
      HWND d = dialogByCaption("Go to Line");
      if (!d) return false;
      SetDlgItemTextA(d, kGoToLine, c.typed);
      if (!w32PressDialogButton(d, IDOK)) *problem = "no OK";
      return true;
    }});
    EXPECT_EQ(steps.run([&] { choose(40112); }), "");
    EXPECT_EQ(dialogByCaption("Go to Line"), nullptr);
    int l = -1, col = -1;
    EdiGetLineCol(doc, &l, &col);
    EXPECT_EQ(l, c.line < 0 ? 7 : c.line);
    EXPECT_EQ(col, c.line < 0 ? 1 : 0);
  }
}

}  // namespace
