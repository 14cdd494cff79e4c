// Create New Project in the test's own process: the dialog's checks on OK (each refusal keeps it
// open), its preset fields and the suggested name, and the project it makes with and without the
// first source files.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <cstring>
#include <filesystem>

using shelltest::joined;
using shelltest::paneLines;

namespace {

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

enum { kName = 1111, kDirectory = 1101, kCreateFiles = 1464 };

class NewProject : public ::testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    std::filesystem::create_directories(dir.path() / "docs");
    SetEnvironmentVariableA("XDG_DOCUMENTS_DIR", (dir / "docs").c_str());
    setenv("XDG_DOCUMENTS_DIR", (dir / "docs").c_str(), 1);
    shelltest::makeMainWindow(dir / "cfg", 640, 480, true);
    ASSERT_TRUE(infoCreatePane(gIdeMainWindow));
    settingsApplyDefaults();
    w32RunUntilIdle();
  }
  void TearDown() override {
    projectClose();
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  // Runs the dialog: sets the fields (the check box unless files is false) and presses OK.
  int create(const std::string& directory, const std::string& name, bool files) {
    zqtest::ModalDriver driver([&](HWND dlg) {
      if (!dlg || !GetDlgItem(dlg, kCreateFiles)) return false;
      SetDlgItemTextA(dlg, kDirectory, directory.c_str());
      SetDlgItemTextA(dlg, kName, name.c_str());
      CheckDlgButton(dlg, kCreateFiles, files ? BST_CHECKED : BST_UNCHECKED);
      w32PressDialogButton(dlg, IDOK);
      return true;
    });
    int r = projectNewDialog(gIdeMainWindow);
    EXPECT_FALSE(driver.timedOut());
    return r;
  }
  static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static bool same(LPCSTR a, const std::string& b) { return a && ideSamePath(a, b.c_str()); }
  zqtest::TempFolder dir{"ide_newproject"};
};

// Each failing check of OK shows its box and keeps the dialog open, and makes no folder.
TEST_F(NewProject, RefusalsOnOkKeepTheDialogOpen) {
  std::string base = dir.path().string();
  std::filesystem::create_directory(dir.path() / "Existing");
  dir.write("plain", "a file, not a folder\n");
  std::string longName(250 - base.size(), 'n');      // the folder itself too long
  std::string longFileName(200 - base.size(), 'f');  // the folder fits, its query file would not
  const char* const kTooLong = "Resulting file name exceeding MAX_PATH.\nRemedy: Use shorter names.\n";
  struct Case {
    std::string directory, name, box;
  };
  const Case cases[] = {
      {"", "P", "No directory specified!   "},
      {base, "", "No project name specified!    "},
      {"relative\\sub", "P", "Invalid directory name!\nAbsolute path expected.     "},
      {"relative", "", "No project name specified!    "},  // the name is checked first
      // The directory as typed, joined to the name with the host's separator.
      {base, "Existing", "Project of the same name already exists!\n\"" + base + "/Existing\""},
      {base + "/plain", "P", "Error creating directory \n\"" + base + "/plain/P\""},
      {base + "\\", "Existing", "Project of the same name already exists!\n\"" + base + "\\Existing\""},
      {base, longName, kTooLong},
      {base, longFileName, kTooLong},
  };
  std::vector<std::string> seen;
  std::vector<bool> stayed;
  size_t next = 0;
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, kCreateFiles)) return false;
    if (next > 0) {  // the last press has been handled
      stayed.push_back(IsWindow(dlg) && IsWindowVisible(dlg));
      seen.push_back(gBoxes.size() == 1 ? gBoxes[0] : "(" + std::to_string(gBoxes.size()) + " boxes)");
    }
    gBoxes.clear();
    if (next == sizeof cases / sizeof cases[0]) {
      w32PressDialogButton(dlg, IDCANCEL);
      return true;
    }
    SetDlgItemTextA(dlg, kDirectory, cases[next].directory.c_str());
    SetDlgItemTextA(dlg, kName, cases[next].name.c_str());
    next++;
    w32PressDialogButton(dlg, IDOK);
    return false;
  });
  EXPECT_EQ(projectNewDialog(gIdeMainWindow), 0);
  EXPECT_FALSE(driver.timedOut());
  ASSERT_EQ(seen.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(seen[i], cases[i].box) << i;
    EXPECT_TRUE(stayed[i]) << i;
  }
  EXPECT_FALSE(exists(base + "\\" + longName));
  EXPECT_FALSE(exists(base + "\\" + longFileName));
  EXPECT_FALSE(exists(base + "/relative"));
  EXPECT_FALSE(projectIsOpen());
}

// On opening: the Documents folder's "Zoquel Projects", the first free default name there, the
// check box checked.
TEST_F(NewProject, PresetFieldsAndTheSuggestedName) {
  std::string projects = (dir / "docs") + "/Zoquel Projects";
  char name[MAX_PATH];
  projectDefaultName(name, projects.c_str());
  EXPECT_STREQ(name, "MyNewProject");  // the folder does not exist yet
  std::filesystem::create_directories(dir.path() / "docs" / "Zoquel Projects" / "MyNewProject");
  dir.write("docs/Zoquel Projects/MyNewProject0", "");  // any entry counts, a file too
  projectDefaultName(name, projects.c_str());
  EXPECT_STREQ(name, "MyNewProject1");

  std::string shownDirectory, shownName;
  bool checked = false;
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, kCreateFiles)) return false;
    char t[MAX_PATH] = "";
    GetDlgItemTextA(dlg, kDirectory, t, sizeof t);
    shownDirectory = t;
    GetDlgItemTextA(dlg, kName, t, sizeof t);
    shownName = t;
    checked = IsDlgButtonChecked(dlg, kCreateFiles) == BST_CHECKED;
    w32PressDialogButton(dlg, IDCANCEL);
    return true;
  });
  EXPECT_EQ(projectNewDialog(gIdeMainWindow), 0);
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(shownDirectory, projects);
  EXPECT_EQ(shownName, "MyNewProject1");
  EXPECT_TRUE(checked);
  EXPECT_FALSE(projectIsOpen());
}

// "..." opens the folder picker at the directory text; the folder chosen there becomes the text.
TEST_F(NewProject, BrowseStartsAtTheDirectoryText) {
  std::filesystem::create_directories(dir.path() / "a" / "b");
  std::string start = (dir / "a"), chosen = (dir.path() / "a" / "b").string();
  int state = 0;
  std::string status, shown;
  zqtest::ModalDriver driver([&](HWND dlg) {
    W32FolderBrowser b;
    char t[MAX_PATH] = "";
    if (state == 0 && dlg && GetDlgItem(dlg, kCreateFiles)) {
      SetDlgItemTextA(dlg, kDirectory, start.c_str());
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1110, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 1110));
      state = 1;
    } else if (state == 1 && w32GetFolderBrowser(0, &b)) {
      if (b.hStatus) GetWindowTextA(b.hStatus, t, sizeof t);
      status = t;
      SendMessageA(b.hDlg, BFFM_SETSELECTIONA, TRUE, (LPARAM)chosen.c_str());
      w32PressDialogButton(b.hDlg, IDOK);
      state = 2;
    } else if (state == 2 && dlg && GetDlgItem(dlg, kCreateFiles)) {
      GetDlgItemTextA(dlg, kDirectory, t, sizeof t);
      shown = t;
      w32PressDialogButton(dlg, IDCANCEL);
      return true;
    }
    return false;
  });
  EXPECT_EQ(projectNewDialog(gIdeMainWindow), 0);
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(status, start);
  EXPECT_EQ(shown, chosen);
}

// With the first source files: the folder made with its missing parents, the query file and the
// module with their texts (CR LF line ends), both in tabs, the module the project's active file,
// Recent Projects, the line in the Build pane; the project file is not written yet.
TEST_F(NewProject, CreatedWithTheFirstSourceFiles) {
  std::string parent = dir.path().string() + "/work/projects";
  std::string folder = parent + "/Hello/";  // the directory as typed, joined with the host's separator
  IDEMsgClearWindow(MSG_PANE_BUILD);
  EXPECT_EQ(create(parent, "Hello", true), 1);
  EXPECT_TRUE(gBoxes.empty());
  ASSERT_TRUE(projectIsOpen());
  std::string query = folder + "HelloQuery.zqq", module = folder + "Hello.zq";
  EXPECT_EQ(shelltest::readFile(query), "\r\n\r\nMyProjectProc()\r\n\r\n\r\n");
  EXPECT_EQ(shelltest::readFile(module), "\r\n\r\nproc MyProjectProc() iff\r\n\tPrint('Hello world!')\r\n\r\n\r\n");
  EXPECT_EQ(ideEditorCount(), 2);
  EdiDoc* queryTab = ideFindEditor(query.c_str());
  ASSERT_TRUE(queryTab);
  EXPECT_TRUE(EdiGetFlags(queryTab) & IDE_EDITOR_QUERY_FILE);
  EXPECT_TRUE(ideFindEditor(module.c_str()));
  EXPECT_TRUE(same(projectGetQueryFile(), folder + "HelloQuery.ZqQ"));
  // The tree names the query file as it was written.
  EXPECT_STREQ(projectGetQueryFile(), query.c_str());
  std::vector<std::string> labels;
  HTREEITEM at = NULL;
  char label[MAX_PATH];
  while (projectNextItem(&at, label, sizeof label)) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Hello.zq", "HelloQuery.zqq"}));
  if (ghwndProjectTree) {
    HTREEITEM root = (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    std::vector<std::string> shown;
    for (HTREEITEM i = (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)root); i;
         i = (HTREEITEM)SendMessageA(ghwndProjectTree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i)) {
      TVITEMA item{};
      item.mask = TVIF_TEXT;
      item.hItem = i;
      item.pszText = label;
      item.cchTextMax = sizeof label;
      SendMessageA(ghwndProjectTree, TVM_GETITEMA, 0, (LPARAM)&item);
      shown.push_back(label);
    }
    EXPECT_EQ(shown, labels) << "the tree's texts";
  }
  EXPECT_TRUE(projectContainsFile(module.c_str()));
  char active[MAX_PATH];
  ASSERT_TRUE(projectGetActiveFilePath(active, sizeof active));
  EXPECT_TRUE(same(active, module));
  EXPECT_TRUE(same(recentListEntry(IDE_RECENT_PROJECTS, 0, NULL), folder + "Hello.ZqP"));
  EXPECT_TRUE(same(projectGetFilePath(), folder + "Hello.ZqP"));
  char here[MAX_PATH];
  GetCurrentDirectoryA(sizeof here, here);
  EXPECT_TRUE(same(here, parent + "/Hello")) << here;
  EXPECT_NE(joined(paneLines(MSG_PANE_BUILD)).find("Created new project \"Hello\" in the folder \"" + folder + "\"\n"),
            std::string::npos)
      << joined(paneLines(MSG_PANE_BUILD));
  EXPECT_FALSE(exists(folder + "Hello.ZqP"));
}

// The paths the IDE makes for a project, and shows, are joined with the host's separator: the
// module and program files, project.ini's folder, the tools folder under the install folder
// (the parent of the folder the IDE started in, as a folder of its own, not "bin/..").
TEST_F(NewProject, PathsAreJoinedWithTheHostsSeparator) {
  std::string base = dir.path().string();
  ASSERT_EQ(projectCreate("Joined", (base + "/Joined").c_str(), 0), 1);
  char text[MAX_PATH];
  std::string folder = base + "/Joined/";
  struct Case {
    const char* what;
    std::string shown, wanted;
  };
  projectModuleDllPath((folder + "mod.zq").c_str(), text);
  std::string dll = text;
  projectGetExePath(text);
  std::string exe = text;
  char install[MAX_PATH];
  ideGetInstallDir(install, MAX_PATH);
  char current[MAX_PATH];
  ideGetExeDir(current, MAX_PATH);  // the install folder is the parent of the program's own
  std::string own = current;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  std::string parent = std::filesystem::path(own).parent_path().string();
  projectGetInstaller(PROJECT_INSTALLER_TOOLSDIR, text);
  const Case cases[] = {
      {"a module's file", dll, folder + "Release/mod.dll"},
      {"the program", exe, folder + "Release/JoinedQuery.exe"},
      {"the install folder", install, parent + (parent == "/" ? "" : "/")},
      {"the tools folder", text, std::string(gIdeInstallDir) + "NSIS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown, c.wanted) << c.what;
    EXPECT_EQ(c.shown.find('\\'), std::string::npos) << c.what;
  }
}

// Without them: the query file is in the tree but not on disk, no tab opens.  The project made
// over an open one has the EXE and installer fields back at their defaults.
TEST_F(NewProject, CreatedWithoutSourceFiles) {
  std::string base = dir.path().string();
  ASSERT_EQ(projectCreate("First", (base + "/First/").c_str(), 0), 1);
  projectSetExePath("other.exe");
  projectSetInstallerFlags(1);
  projectSetInstallerText(PROJECT_INSTALLER_APPNAME, "Other");
  projectSetInstallerText(PROJECT_INSTALLER_SCRIPT, "custom.nsi");

  EXPECT_EQ(create(base, "Bare", false), 1);
  std::string folder = base + "\\Bare\\";
  ASSERT_TRUE(projectIsOpen());
  EXPECT_TRUE(same(projectGetQueryFile(), folder + "BareQuery.ZqQ"));
  EXPECT_FALSE(exists(folder + "BareQuery.ZqQ"));
  EXPECT_FALSE(exists(folder + "Bare.zq"));
  EXPECT_EQ(ideEditorCount(), 0);
  EXPECT_FALSE(exists(folder + "Bare.ZqP"));
  char text[MAX_PATH];
  projectGetExePathSet(text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(projectGetInstallerFlags(), 14u);
  projectGetInstaller(PROJECT_INSTALLER_APPNAME, text);
  EXPECT_STREQ(text, "BareQuery");
  projectGetInstallerText(PROJECT_INSTALLER_SCRIPT, text);
  EXPECT_STREQ(text, "");
}

}  // namespace
