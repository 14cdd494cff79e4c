// The Project Settings dialog driven as a user would, one step per settled screen: each page's
// controls stored into the selected file's settings (and the build's copy), the recompile box
// once per changed file, the Linker page following the file's kind, the pages' refusals keeping
// the dialog open, the command lists, the installer settings stored only when changed, copy and
// paste of settings, and the next build compiling with the settings the dialog saved.
#include "shelltest.h"

#include "modtable.h"

#include <w32/testhooks.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using shelltest::joined;
using shelltest::paneLines;

namespace {

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

constexpr int kTree = 1048, kTab = 1049;
constexpr DWORD kModified = 0x40000000u;

const char* kRecompile =
    "Settings for the file\n\n\"%s\"\n\nhave changed. In order for the new settings to take effect\nyou will need "
    "to recompile the file.";

bool isSettings(HWND d) { return d && GetDlgItem(d, kTree) && GetDlgItem(d, kTab); }

// The page of the dialog that holds the control.
HWND pageWith(HWND dialog, int control) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (!std::strcmp(cls, "#32770") && GetDlgItem(c, control)) return c;
  }
  return nullptr;
}
HWND control(HWND dialog, int id) {
  HWND page = pageWith(dialog, id);
  return page ? GetDlgItem(page, id) : nullptr;
}
bool isChecked(HWND dialog, int id) { return SendMessageA(control(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void setText(HWND dialog, int id, const std::string& text) { SetWindowTextA(control(dialog, id), text.c_str()); }
std::string text(HWND dialog, int id) {
  char buffer[MAX_PATH] = "";
  GetWindowTextA(control(dialog, id), buffer, sizeof buffer);
  return buffer;
}

int selectedTab(HWND dialog) { return TabCtrl_GetCurSel(GetDlgItem(dialog, kTab)); }

void selectTab(HWND dialog, int index) { shelltest::selectDialogTab(dialog, kTab, index); }

// The tab whose page holds the control, chosen first when its page is hidden; then the button.
void press(HWND dialog, int id) {
  HWND page = isSettings(dialog) && id > IDCANCEL ? pageWith(dialog, id) : nullptr;
  for (int i = 0; page && !IsWindowVisible(page) && i < 4; i++) selectTab(dialog, i);
  EXPECT_TRUE(w32PressDialogButton(dialog, id)) << id;
}

// A click on a page's button, posted: the dialog it opens runs after the step has returned.
void postPress(HWND dialog, int id) {
  HWND page = pageWith(dialog, id);
  ASSERT_TRUE(page) << id;
  for (int i = 0; !IsWindowVisible(page) && i < 4; i++) selectTab(dialog, i);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
}

HTREEITEM treeItem(HWND dialog, const std::string& label) {
  HWND tree = GetDlgItem(dialog, kTree);
  for (HTREEITEM it = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); it;
       it = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)it)) {
    char buffer[MAX_PATH] = "";
    TVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = it;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
    if (label == buffer) return it;
  }
  return nullptr;
}
// Selects a file as a click would; false when the dialog kept the selection.
bool selectFile(HWND dialog, const std::string& label) {
  HTREEITEM item = treeItem(dialog, label);
  EXPECT_TRUE(item) << label;
  HWND tree = GetDlgItem(dialog, kTree);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
  return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) == item;
}
std::string selectedFile(HWND dialog) {
  HWND tree = GetDlgItem(dialog, kTree);
  char buffer[MAX_PATH] = "";
  TVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
  return buffer;
}

bool cancelEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE; }

// A list box's lines.
std::vector<std::string> lines(HWND list) {
  std::vector<std::string> out;
  for (int i = 0, n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; i++) {
    char buffer[1100] = "";
    SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)buffer);
    out.push_back(buffer);
  }
  return out;
}
// Selects a line of a page's list as a click would.
void selectLine(HWND dialog, int listId, int index) {
  HWND list = control(dialog, listId);
  SendMessageA(list, LB_SETCURSEL, (WPARAM)index, 0);
  SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), (LPARAM)list);
}

// The step that answers the Edit Command dialog with a text (OK) or Cancel.
std::function<void(HWND)> answerCommand(const std::string& text, bool ok = true) {
  return [text, ok](HWND d) {
    ASSERT_FALSE(isSettings(d));
    ASSERT_TRUE(GetDlgItem(d, 1250));
    SetDlgItemTextA(d, 1250, text.c_str());
    press(d, ok ? IDOK : IDCANCEL);
  };
}

// A right click on a file of the dialog's tree: the cursor over the item, then the notification
// as the tree sends it on the button's release (posted: the menu it opens runs after the step).
void postRightClick(HWND dialog, const std::string& label) {
  HWND tree = GetDlgItem(dialog, kTree);
  HTREEITEM item = treeItem(dialog, label);
  ASSERT_TRUE(item) << label;
  RECT rc;
  *(HTREEITEM*)&rc = item;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rc));
  POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(tree, &pt);
  SetCursorPos(pt.x, pt.y);
  static NMHDR nm;
  nm.hwndFrom = tree;
  nm.idFrom = kTree;
  nm.code = NM_RCLICK;
  PostMessageA(dialog, WM_NOTIFY, kTree, (LPARAM)&nm);
}

BOOL CALLBACK findPopup(HWND w, LPARAM lp) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::strcmp(cls, "#32768") || !IsWindowVisible(w)) return TRUE;
  *(HWND*)lp = w;
  return FALSE;
}
// The pop-up menu open on this thread; NULL when none is.
HMENU openPopup() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findPopup, (LPARAM)&found);
  return found ? (HMENU)SendMessageA(found, MN_GETHMENU, 0, 0) : nullptr;
}
bool grayed(HMENU menu, int command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// The build thread's end: set when it enables the build commands again.
HANDLE gBuildEnded;
DWORD gMainThreadId;
void onUpdateBuildCommands(int enable) {
  ideUpdateBuildCommandsIde(enable);
  if (enable && GetCurrentThreadId() != gMainThreadId) SetEvent(gBuildEnded);
}

// Takes this thread's messages until the event is set; false when a thread is stuck.
bool pumpUntil(HANDLE event) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 120000) {
    if (MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
  }
  return false;
}

class ProjectSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, true));
    ASSERT_TRUE(infoCreatePane(gIdeMainWindow));
    settingsApplyDefaults();
    folder = (dir / "P") + "\\";
    std::filesystem::create_directories(dir / "P");
    ASSERT_TRUE(projectCreate("P", folder.c_str(), 0));
    modulePath = dir.write("P/mod.zq", "proc One(x:>I) iff x = 1\n");
    otherPath = dir.write("P/other.zq", "proc Two(x:>I) iff x = 2\n");
    ASSERT_TRUE(projectAddFileItem(modulePath.c_str(), INFO_KIND_MODULE, nullptr));
    ASSERT_TRUE(projectAddFileItem(otherPath.c_str(), INFO_KIND_MODULE, nullptr));
    queryPath = projectGetQueryFile();
    w32RunUntilIdle();
    IDEMsgClearWindow(MSG_PANE_BUILD);
    gBoxes.clear();
  }
  void TearDown() override {
    projectClose();
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  // Runs the dialog with a file selected, one step per settled screen; its result.
  INT_PTR run(const std::string& label, std::vector<std::function<void(HWND)>> steps) {
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND d) {
      if (!d) return false;
      if (next < steps.size()) steps[next++](d);
      return false;
    });
    INT_PTR r = projectSettingsDialog(gIdeMainWindow, label.c_str());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
    return r;
  }
  InfoTreeItem* record(const std::string& path) { return projectFindFile(path.c_str()); }
  std::string recompileBox(const std::string& path) {
    char box[1024];
    std::snprintf(box, sizeof box, kRecompile, path.c_str());
    return box;
  }
  std::string pane() { return joined(paneLines(MSG_PANE_BUILD)); }

  zqtest::TempFolder dir{"ide_projsettings"};
  std::string folder, modulePath, otherPath, queryPath;
};

// The Compiler page sets the three option words to exactly its boxes and the low nine bits of
// bldflags; OK names the file once in the pane and a box, and saves the project with them.
TEST_F(ProjectSettings, CompilerPageStoresItsBitsAndOkSavesTheProject) {
  InfoTreeItem* r = record(modulePath);
  ASSERT_TRUE(r);
  r->codeflags = 0x80;  // bits no control stands for are dropped
  r->veskflags = 0x40;
  r->bldflags = 0x2000 | 266;
  INT_PTR result = run("mod.zq", {[](HWND d) {
    ASSERT_TRUE(isSettings(d));
    EXPECT_EQ(selectedFile(d), "mod.zq");
    EXPECT_EQ(selectedTab(d), 0);
    EXPECT_EQ(text(d, 1081), "10");
    EXPECT_TRUE(isChecked(d, 1076));
    for (int id : {1082, 1102, 1105, 1107, 1076}) press(d, id);
    setText(d, 1081, "7");
    press(d, IDOK);
  }});
  EXPECT_EQ(result, IDOK);
  r = record(modulePath);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->codeflags, 0x1u);
  EXPECT_EQ(r->veskflags, 0x19u);
  EXPECT_EQ(r->syntflags, 0x1u);
  EXPECT_EQ(r->bldflags, 0x2000u | 7u | kModified);
  ProjectFileSettings stored;
  ASSERT_TRUE(projectGetFileSettings(modulePath.c_str(), &stored));
  EXPECT_EQ(stored.veskflags, 0x19u);
  EXPECT_EQ(stored.bldflags & 0xFFFFu, 0x2000u | 7u);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], recompileBox(modulePath));
  EXPECT_NE(pane().find("Modified project settings \"" + modulePath + "\" "), std::string::npos) << pane();
  std::string file = shelltest::readFile(folder + "P.ZqP");
  EXPECT_NE(file.find("0veskflags=25"), std::string::npos) << file;
}

// The garbage-collection boxes go together, and Cancel stores nothing; OK without a change shows
// no box.  Changing the error limit alone marks that file, and only it, modified.
TEST_F(ProjectSettings, GarbageCollectionBoxesCancelAndTheErrorLimitAlone) {
  INT_PTR result = run("mod.zq", {[](HWND d) {
    EXPECT_FALSE(isChecked(d, 1105));
    EXPECT_FALSE(IsWindowEnabled(control(d, 1107)));
    press(d, 1105);  // Enable: Max may be chosen
    EXPECT_TRUE(IsWindowEnabled(control(d, 1107)));
    press(d, 1107);
    press(d, 1105);  // Enable off: Max off and disabled
    EXPECT_FALSE(isChecked(d, 1107));
    EXPECT_FALSE(IsWindowEnabled(control(d, 1107)));
    SendMessageA(control(d, 1107), BM_SETCHECK, BST_UNCHECKED, 0);
    EnableWindow(control(d, 1107), TRUE);
    press(d, 1107);  // Max checks Enable
    EXPECT_TRUE(isChecked(d, 1105));
    EXPECT_TRUE(cancelEnabled(d));
    press(d, IDCANCEL);
  }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(record(modulePath)->veskflags, 0u);
  EXPECT_TRUE(gBoxes.empty());

  EXPECT_EQ(run("mod.zq", {[](HWND d) { press(d, IDOK); }}), IDOK);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(pane().find("Modified"), std::string::npos);

  run("other.zq", {[](HWND d) {
    setText(d, 1081, "300");  // beyond the range: the largest
    press(d, IDOK);
  }});
  EXPECT_EQ(record(otherPath)->bldflags, 0x100u | 255u | kModified);
  EXPECT_EQ(record(modulePath)->bldflags & kModified, 0u);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], recompileBox(otherPath));
}

// Another file chosen: the page validates, every page applies to the file left (Cancel then
// disabled), and a file of the other kind gets the other Linker page in the same tab.
TEST_F(ProjectSettings, SelectingAQueryAfterAModuleSwitchesTheLinkerPage) {
  std::string queryLabel = ideBaseName(queryPath.c_str());
  run("mod.zq", {[&](HWND d) {
    selectTab(d, 1);
    ASSERT_TRUE(control(d, 1301));
    EXPECT_FALSE(control(d, 1200));
    press(d, 1301);
    EXPECT_TRUE(cancelEnabled(d));
    ASSERT_TRUE(selectFile(d, queryLabel));
    EXPECT_FALSE(cancelEnabled(d)) << "the module's change was applied";
    EXPECT_EQ(selectedTab(d), 1);
    EXPECT_TRUE(control(d, 1200));
    EXPECT_FALSE(control(d, 1301));
    EXPECT_TRUE(IsWindowVisible(pageWith(d, 1200)));
    ASSERT_TRUE(selectFile(d, "other.zq"));
    EXPECT_TRUE(control(d, 1301));
    EXPECT_FALSE(isChecked(d, 1301)) << "the page shows the file chosen";
    press(d, IDOK);
  }});
  EXPECT_EQ(record(modulePath)->bldflags & PROJECT_BLD_WRITE_DEF, PROJECT_BLD_WRITE_DEF);
  EXPECT_EQ(record(otherPath)->bldflags & PROJECT_BLD_WRITE_DEF, 0u);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], recompileBox(modulePath));
}

// The query's Linker page: its controls follow "Create Standalone Executable" and "No TTY ", each
// box is its bit (the bits beside them kept), an invalid name keeps the dialog and the file
// chosen, and the name given becomes the program's path.
TEST_F(ProjectSettings, QueryLinkerPageBitsNameAndRefusals) {
  InfoTreeItem* r = record(queryPath);
  ASSERT_TRUE(r);
  r->bldflags = 266 | 0x40000;  // Normal priority
  std::string queryLabel = ideBaseName(queryPath.c_str());
  struct Box {
    int control;
    DWORD bit;
  };
  const Box boxes[] = {{1200, 0x2000}, {1300, 0x1000},   {1338, 0x4000},    {1340, 0x8000},    {1339, 0x10000},
                       {1337, 0x20000}, {1324, 0x200000}, {1341, 0x400000},  {1343, 0x800000},  {1326, 0x1000000},
                       {1342, 0x2000000}};
  run(queryLabel, {[&](HWND d) {
    selectTab(d, 1);
    EXPECT_TRUE(isChecked(d, 1322));
    EXPECT_TRUE(isChecked(d, 1327));
    EXPECT_FALSE(IsWindowEnabled(control(d, 1303)));
    EXPECT_FALSE(IsWindowEnabled(control(d, 1338)));
    EXPECT_TRUE(IsWindowEnabled(control(d, 1300)));
    for (const Box& b : boxes) press(d, b.control);
    EXPECT_TRUE(IsWindowEnabled(control(d, 1303)));
    EXPECT_FALSE(IsWindowVisible(control(d, 1343))) << "No TTY hides the window's options";
    EXPECT_FALSE(IsWindowVisible(control(d, 1341)));
    setText(d, 1303, "bad<name>.exe");
    press(d, IDOK);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0], "Invalid file name!");
    EXPECT_FALSE(selectFile(d, "mod.zq")) << "an invalid page keeps the file";
    EXPECT_EQ(gBoxes.size(), 2u);
    gBoxes.clear();
    setText(d, 1303, "prog.exe");
    press(d, IDOK);
  }});
  DWORD want = 266 | kModified;
  for (const Box& b : boxes) want |= b.bit;
  EXPECT_EQ(record(queryPath)->bldflags, want);
  char exe[MAX_PATH];
  projectGetExePath(exe);
  EXPECT_TRUE(ideSamePath(exe, (folder + "Release\\prog.exe").c_str())) << exe;
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], recompileBox(queryPath));
}

// The command lists: a command goes in before the selected line (at the top without one), the
// list always ends with the empty line, a command edited down to blanks goes, Edit and Delete need
// a selection; two commands are stored as two lines each ended by a newline, an empty list as
// an empty text.
TEST_F(ProjectSettings, CommandListsAreStoredLineByLine) {
  InfoTreeItem* r = record(modulePath);
  infoSetTreeItemText(&r->postBuild, "  first\nsecond\n");
  run("mod.zq",
      {[](HWND d) {
         selectTab(d, 2);
         EXPECT_EQ(lines(control(d, 1204)), (std::vector<std::string>{""}));
         EXPECT_EQ(lines(control(d, 1062)), (std::vector<std::string>{"first", "second", ""}));
         EXPECT_FALSE(IsWindowEnabled(control(d, 1071)));
         EXPECT_FALSE(IsWindowEnabled(control(d, 1080)));
         postPress(d, 1058);
       },
       answerCommand("echo two"),
       [](HWND d) {
         EXPECT_EQ(lines(control(d, 1204)), (std::vector<std::string>{"echo two", ""}));
         selectLine(d, 1204, 0);
         EXPECT_TRUE(IsWindowEnabled(control(d, 1071)));
         postPress(d, 1058);
       },
       answerCommand("   echo one"),
       [](HWND d) {
         EXPECT_EQ(lines(control(d, 1204)), (std::vector<std::string>{"echo one", "echo two", ""}));
         selectLine(d, 1204, 2);
         postPress(d, 1058);
       },
       answerCommand("", true),  // an empty text inserts nothing
       [](HWND d) {
         EXPECT_EQ(lines(control(d, 1204)).size(), 3u);
         selectLine(d, 1062, 1);
         postPress(d, 1089);
       },
       answerCommand("    "),  // only blanks: the command goes
       [](HWND d) {
         EXPECT_EQ(lines(control(d, 1062)), (std::vector<std::string>{"first", ""}));
         selectLine(d, 1062, 0);
         press(d, 1083);
         EXPECT_EQ(lines(control(d, 1062)), (std::vector<std::string>{""}));
         selectLine(d, 1062, 0);
         press(d, 1083);  // the empty line deleted comes back
         EXPECT_EQ(lines(control(d, 1062)), (std::vector<std::string>{""}));
         selectLine(d, 1204, 1);
         postPress(d, 1071);
       },
       answerCommand("echo 2", false),  // Cancel changes nothing
       [](HWND d) {
         EXPECT_EQ(lines(control(d, 1204))[1], "echo two");
         press(d, IDOK);
       }});
  r = record(modulePath);
  EXPECT_STREQ(r->preBuild, "echo one\necho two\n");
  EXPECT_STREQ(r->postBuild, "");
  ProjectFileSettings stored;
  ASSERT_TRUE(projectGetFileSettings(modulePath.c_str(), &stored));
  EXPECT_STREQ(stored.preBuild, "echo one\necho two\n");
}

// A command list longer than the project file can give back is refused.
TEST_F(ProjectSettings, CommandsTooLongForTheProjectFileAreRefused) {
  std::string longCommand(600, 'x');
  run("mod.zq", {[](HWND d) {
                   selectTab(d, 2);
                   postPress(d, 1058);
                 },
                 answerCommand(longCommand),
                 [](HWND d) { postPress(d, 1058); }, answerCommand(longCommand),
                 [](HWND d) {
                   press(d, IDOK);
                   ASSERT_EQ(gBoxes.size(), 1u);
                   EXPECT_NE(gBoxes[0].find("too long"), std::string::npos) << gBoxes[0];
                   selectLine(d, 1204, 0);
                   press(d, 1080);
                   press(d, IDOK);
                 }});
  EXPECT_EQ(std::string(record(modulePath)->preBuild), longCommand + "\n");
}

// The Installer page: the custom script or the generated script's settings enabled, each refusal
// with its box (the dialog stays), and only what changed stored.
TEST_F(ProjectSettings, InstallerPageValidatesAndStoresWhatChanged) {
  char toolsBefore[MAX_PATH];
  projectGetInstaller(PROJECT_INSTALLER_TOOLSDIR, toolsBefore);
  struct Case {
    bool custom;
    int control;
    std::string value, box;
  };
  const Case cases[] = {
      {false, 1427, "", "Invalid Installer application name!"},
      {false, 1428, "a<b", "Invalid Installer install folder name!"},
      {false, 1432, std::string(260, 't'), "Invalid Installer tools folder name!"},
      {true, 1422, "", "Invalid Installer Custom Script file name!"},
  };
  projectSetInstallerText(PROJECT_INSTALLER_TOOLSDIR, "");
  run("mod.zq", {[&](HWND d) {
    selectTab(d, 3);
    press(d, 1426);  // the desktop shortcut off
    EXPECT_EQ(text(d, 1427), "PQuery");
    EXPECT_FALSE(isChecked(d, 1424));
    EXPECT_FALSE(IsWindowEnabled(control(d, 1422)));
    EXPECT_TRUE(IsWindowEnabled(control(d, 1427)));
    for (const Case& c : cases) {
      std::string keep = text(d, c.control);
      if (c.custom != isChecked(d, 1424)) press(d, 1424);
      setText(d, c.control, c.value);
      gBoxes.clear();
      press(d, IDOK);
      ASSERT_EQ(gBoxes.size(), 1u) << c.box;
      EXPECT_EQ(gBoxes[0], c.box);
      EXPECT_TRUE(IsWindowVisible(d));
      setText(d, c.control, keep);
    }
    EXPECT_TRUE(IsWindowEnabled(control(d, 1422)));
    EXPECT_FALSE(IsWindowEnabled(control(d, 1427)));
    setText(d, 1422, "custom.nsi");
    gBoxes.clear();
    press(d, IDOK);
  }});
  EXPECT_TRUE(gBoxes.empty()) << "the installer settings belong to no file";
  EXPECT_EQ(projectGetInstallerFlags(), 14u - 4u + 1u);
  char value[MAX_PATH];
  projectGetInstallerText(PROJECT_INSTALLER_SCRIPT, value);
  EXPECT_STREQ(value, "custom.nsi");
  projectGetInstallerText(PROJECT_INSTALLER_APPNAME, value);
  EXPECT_STREQ(value, "PQuery");
  projectGetInstallerText(PROJECT_INSTALLER_TOOLSDIR, value);
  EXPECT_STREQ(value, "") << "unchanged: still the default";
  projectGetInstaller(PROJECT_INSTALLER_TOOLSDIR, value);
  EXPECT_STREQ(value, toolsBefore);
  std::string file = shelltest::readFile(folder + "P.ZqP");
  EXPECT_NE(file.find("script=custom.nsi"), std::string::npos) << file;
}

// Copy remembers a file's settings; Paste gives them to a file of the same kind in a new record
// marked modified and pasted (Cancel then disabled), and does nothing across kinds.
TEST_F(ProjectSettings, CopyAndPasteBetweenFilesOfOneKind) {
  InfoTreeItem* source = record(modulePath);
  source->codeflags = 3;
  source->veskflags = 0x24;
  source->bldflags = 0x100 | 5 | PROJECT_BLD_WRITE_HEADER;
  infoSetTreeItemText(&source->preBuild, "echo pre\n");
  projectUpdateItem(source);
  std::string queryLabel = ideBaseName(queryPath.c_str());
  DWORD queryBefore = record(queryPath)->bldflags;
  run("mod.zq", {[&](HWND d) {
    SendMessageA(d, WM_COMMAND, 40402, 0);
    ASSERT_TRUE(selectFile(d, queryLabel));
    SendMessageA(d, WM_COMMAND, 40403, 0);
    EXPECT_TRUE(cancelEnabled(d)) << "nothing pasted onto a query";
    ASSERT_TRUE(selectFile(d, "other.zq"));
    SendMessageA(d, WM_COMMAND, 40403, 0);
    EXPECT_FALSE(cancelEnabled(d));
    EXPECT_EQ(text(d, 1081), "5") << "the pages show the pasted settings";
    EXPECT_TRUE(isChecked(d, 1102));
    press(d, IDOK);
  }});
  InfoTreeItem* pasted = record(otherPath);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->kind & INFO_KIND_PASTED, INFO_KIND_PASTED);
  EXPECT_EQ(pasted->codeflags, 3u);
  EXPECT_EQ(pasted->veskflags, 0x24u);
  EXPECT_EQ(pasted->bldflags, 0x100u | 5u | PROJECT_BLD_WRITE_HEADER | kModified);
  EXPECT_STREQ(pasted->preBuild, "echo pre\n");
  EXPECT_EQ(record(queryPath)->bldflags, queryBefore);
  ProjectFileSettings stored;
  ASSERT_TRUE(projectGetFileSettings(otherPath.c_str(), &stored));
  EXPECT_STREQ(stored.preBuild, "echo pre\n");
  // The project tree's item holds the new record.
  HTREEITEM it = NULL;
  bool found = false;
  while (InfoTreeItem* r = projectNextItem(&it, nullptr, 0)) found |= r == pasted;
  EXPECT_TRUE(found);
}

// The tree's right click selects the file under the mouse and offers Paste only after a Copy
// from a file of the same kind.
TEST_F(ProjectSettings, TheRightClickMenuOffersPasteForTheSameKind) {
  std::string queryLabel = ideBaseName(queryPath.c_str());
  std::vector<std::string> seen;
  run("mod.zq", {[&](HWND d) { postRightClick(d, "other.zq"); },
                 [&](HWND d) {
                   HMENU m = openPopup();
                   ASSERT_TRUE(m) << "the menu did not open";
                   EXPECT_FALSE(grayed(m, 40402));
                   EXPECT_TRUE(grayed(m, 40403)) << "nothing copied yet";
                   EndMenu();
                   EXPECT_EQ(selectedFile(d), "other.zq");
                   SendMessageA(d, WM_COMMAND, 40402, 0);
                   postRightClick(d, queryLabel);
                 },
                 [&](HWND d) {
                   HMENU m = openPopup();
                   ASSERT_TRUE(m) << "the menu did not open";
                   EXPECT_TRUE(grayed(m, 40403)) << "a module's settings are not offered to a query";
                   EndMenu();
                   EXPECT_EQ(selectedFile(d), queryLabel);
                   postRightClick(d, "mod.zq");
                 },
                 [&](HWND d) {
                   HMENU m = openPopup();
                   ASSERT_TRUE(m) << "the menu did not open";
                   EXPECT_FALSE(grayed(m, 40403));
                   EndMenu();
                   press(d, IDCANCEL);
                 }});
}

// The controls' tips, also on a Linker page made again for a query, and the tabs' tips.
TEST_F(ProjectSettings, ControlsAndTabsHaveTheirTips) {
  struct Case {
    int control;
    std::string tip;
  };
  const Case moduleCases[] = {
      {IDOK, "Apply current project settings."},
      {kTree, "Select the project for which you want to view/modify settings.\nUse right-click for settings "
              "copy/paste operations."},
      {1079, "Abort compilation when this error count reached."},
      {1300, "Store the Zq source code in DLL."},
      {1204, "List of pre-compile commands\nExecuted in the order of appearance."},
      {1435, "Location of NSIS installer.\n"},
  };
  const Case queryCases[] = {{1303, "Enter the desired name for the executable."}, {1342, "No TTY console window."}};
  std::vector<std::string> tabTips;
  run("mod.zq", {[&](HWND d) {
    HWND tip = shelltest::ownedTooltip(d);
    ASSERT_TRUE(tip);
    auto check = [&](const Case& c) {
      HWND w = c.control <= IDCANCEL || c.control == kTree ? GetDlgItem(d, c.control) : control(d, c.control);
      ASSERT_TRUE(w) << c.control;
      EXPECT_EQ(shelltest::toolText(tip, d, (UINT_PTR)w), c.tip) << c.control;
    };
    for (const Case& c : moduleCases) check(c);
    ASSERT_TRUE(selectFile(d, ideBaseName(queryPath.c_str())));
    for (const Case& c : queryCases) check(c);
    HWND tab = GetDlgItem(d, kTab);
    for (int i = 0; i < TabCtrl_GetItemCount(tab); i++) tabTips.push_back(shelltest::toolText(TabCtrl_GetToolTips(tab), tab, i));
    press(d, IDCANCEL);
  }});
  EXPECT_EQ(tabTips, (std::vector<std::string>{"Compiler settings.", "Linker settings.",
                                               "Additional Pre-build/Post-build commands.", "Installer settings."}));
}

// The next compile takes what the dialog stored: a module asked for its module definition file
// gets one, and a module whose warnings count as errors fails on a warning it is now asked for.
TEST_F(ProjectSettings, TheNextCompileTakesTheSavedSettings) {
  ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
  moduleSetMainWindow(gIdeMainWindow);
  gMainThreadId = GetCurrentThreadId();
  gBuildEnded = CreateEventA(NULL, FALSE, FALSE, NULL);
  static const IdeBuildHooks hooks = {&onUpdateBuildCommands, nullptr, nullptr, nullptr};
  ideSetBuildHooks(&hooks);
  ideUpdateBuildCommandsIde(1);
  std::string implicit = dir.write("P/implicit.zq", "pred Qq(x::I) iff x = 1\npred Pp(y:>I) iff Qq(z) & y = 1\n");
  ASSERT_TRUE(projectAddFileItem(implicit.c_str(), INFO_KIND_MODULE, nullptr));
  auto compile = [&](const std::string& path) {
    EXPECT_TRUE(buildCompileFile(path.c_str(), 0));
    EXPECT_TRUE(pumpUntil(gBuildEnded)) << "the build thread is stuck";
    w32RunUntilIdle();
    return pane();
  };
  std::string def = folder + "Release\\mod.def";
  std::string first = compile(modulePath);
  EXPECT_EQ(GetFileAttributesA(def.c_str()), INVALID_FILE_ATTRIBUTES) << first;
  std::string before = compile(implicit);
  EXPECT_EQ(before.find(": warning "), std::string::npos) << before;
  EXPECT_NE(GetFileAttributesA((folder + "Release\\implicit.dll").c_str()), INVALID_FILE_ATTRIBUTES) << before;

  run("mod.zq", {[](HWND d) {
    press(d, 1301);
    ASSERT_TRUE(selectFile(d, "implicit.zq"));
    press(d, 1077);
    press(d, IDOK);
  }});
  EXPECT_EQ(gBoxes.size(), 2u);
  std::string second = compile(modulePath);
  EXPECT_NE(GetFileAttributesA(def.c_str()), INVALID_FILE_ATTRIBUTES) << second;
  std::string after = compile(implicit);
  EXPECT_NE(after.find("warning 0231"), std::string::npos) << after;
  EXPECT_NE(after.find("implicit declaration of a logical variable \"z\""), std::string::npos) << after;
  EXPECT_EQ(GetFileAttributesA((folder + "Release\\implicit.dll").c_str()), INVALID_FILE_ATTRIBUTES)
      << "warnings count as errors: the module is not kept";
  ideSetBuildHooks(nullptr);
  moduleUnloadAll();
  CloseHandle(gBuildEnded);
}

}  // namespace
