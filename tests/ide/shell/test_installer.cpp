// Create Installable Executable in the test's own process, over an open project: the files a
// setup program carries found through the program's imports (modules that import each other,
// the system's DLLs left out, a DLL beside the project carried), the command's refusals before
// anything is written, the user's own script saved and handed to the installer compiler (a
// stand-in that records its arguments), and the Run Setup dialog's buttons.
#include "shelltest.h"

#include <install.h>
#include <w32/testhooks.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

struct ShellCall {
  std::string verb, file, params;
};
std::vector<ShellCall> gShell;
HINSTANCE WINAPI shellHook(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR, INT) {
  gShell.push_back({verb ? verb : "", file ? file : "", params ? params : ""});
  return (HINSTANCE)42;
}

// A PE file whose import directory names the DLLs (nothing else of it is used).
std::string peImporting(const std::vector<std::string>& dlls) {
  const DWORD kRva = 0x1000, kRaw = 0x200;
  std::string data(20 * (dlls.size() + 1), '\0');
  auto put32 = [](std::string& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); };
  for (size_t i = 0; i < dlls.size(); i++) {
    DWORD name = kRva + (DWORD)data.size();
    data += dlls[i] + '\0';
    DWORD thunk = kRva + (DWORD)data.size();
    data += std::string(8, '\0');
    put32(data, 20 * i + 12, name);
    put32(data, 20 * i + 16, thunk);
  }
  data.resize((data.size() + 0x1FF) & ~0x1FFu, '\0');
  std::string f(kRaw, '\0');
  f[0] = 'M';
  f[1] = 'Z';
  put32(f, 0x3C, 0x40);
  std::memcpy(&f[0x40], "PE\0\0", 4);
  auto put16 = [&](size_t at, WORD v) { std::memcpy(&f[at], &v, 2); };
  put16(0x44, 0x14C);   // i386
  put16(0x46, 1);       // one section
  put16(0x54, 0xE0);    // the optional header's size
  put16(0x56, 0x2102);  // a DLL
  put16(0x58, 0x10B);   // PE32
  put32(f, 0x58 + 56, kRva + (DWORD)data.size());  // SizeOfImage
  put32(f, 0x58 + 92, 16);                         // data directories
  put32(f, 0x58 + 104, kRva);                      // the import directory
  put32(f, 0x58 + 108, (DWORD)(20 * (dlls.size() + 1)));
  size_t s = 0x58 + 0xE0;
  std::memcpy(&f[s], ".idata\0\0", 8);
  put32(f, s + 8, (DWORD)data.size());
  put32(f, s + 12, kRva);
  put32(f, s + 16, (DWORD)data.size());
  put32(f, s + 20, kRaw);
  return f + data;
}

void makeExecutable(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Runs the thread's messages until done() holds; false after a ceiling far above what the
// emulated machine needs.
bool waitFor(const std::function<bool()>& done) {
  DWORD start = GetTickCount();
  for (;;) {
    w32RunUntilIdle();
    if (done()) return true;
    if (GetTickCount() - start > 60000) return false;
    MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
  }
}

std::string dialogText(HWND dialog, int id) {
  char text[512] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

enum { kSetupName = 1439, kSetupText = 1440, kRunSetup = 1438, kOpenFolder = 3 };

const char* const kNoTools =
    "NSIS installer tools not found.\nPlease verify the tools location in\n\nProject -> Settings -> Installer\n";
std::string missingFileBox(const std::string& path) {
  return "Failed to find a file required for creating a redistributable installable program.  \n\n\"" + path +
         "\"\n\nRemedy: Rebuild the standalone executable for this project";
}

// A project of two modules and a query in the test's folder, opened; its Release folder made.
class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    gShell.clear();
    w32SetMessageBoxHook(&boxHook);
    w32SetShellExecuteHook(&shellHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    shelltest::makeMainWindow(dir / "cfg", 640, 480, true);
    ASSERT_TRUE(infoCreatePane(gIdeMainWindow));
    settingsApplyDefaults();
    dir.write("a.zq", "proc A(x:>I) iff x = 1\n");
    dir.write("b.zq", "proc B(x:>I) iff x = 2\n");
    dir.write("q.zqq", "A(x)\n");
    std::string project = dir.write("p.zqp",
                                    "\r\n[file0]\r\nname=a.zq\r\n0tppt=8\r\n[file1]\r\nname=b.zq\r\n0tppt=8\r\n"
                                    "[file2]\r\nname=q.zqq\r\n0tppt=16\r\n[Installer]\r\nflags=14\r\n");
    ASSERT_EQ(projectOpen(project.c_str(), 0), 1);
    fs::create_directories(dir.path() / "Release");
    w32RunUntilIdle();
  }
  void TearDown() override {
    waitFor([] { return !ideIsInstallerBusy(); });
    projectClose();
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
    w32SetShellExecuteHook(nullptr);
    w32SetAdministrator(-1);
  }
  std::string release(const std::string& name) { return dir / ("Release/" + name); }
  // The project's files as the layer names them: the Release folder's modules and program.
  std::string exe() {
    char path[MAX_PATH];
    projectGetExePath(path);
    return path;
  }
  std::string moduleDll(const char* source) {
    char path[MAX_PATH];
    projectModuleDllPath((dir / source).c_str(), path);
    return path;
  }
  // A tools folder (with a blank in its name) holding a stand-in compiler that records its
  // arguments and succeeds.
  void standInCompiler() {
    fs::create_directories(dir.path() / "my tools");
    makeExecutable(dir / "my tools/MAKENSIS.EXE",
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\necho compiled\n");
    projectSetInstaller(PROJECT_INSTALLER_TOOLSDIR, (dir / "my tools").c_str());
  }
  std::vector<std::string> scripts() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path() / "Release"))
      if (e.path().extension() == ".nsi") out.push_back(e.path().filename().string());
    return out;
  }
  zqtest::TempFolder dir{"ide_installer"};
};

// The program's imports lead to both modules, which import each other (one of them in another
// case) and themselves; the run-time library and the system's DLLs stay out, a DLL beside the
// project is carried.  The script installs the IDE's three files first.
TEST_F(Installer, CollectingFollowsTheImportsOnceAndLeavesTheSystemsDllsOut) {
  dir.write("Release/q.exe", peImporting({"ZqRTL.dll", "a.dll", "KERNEL32.dll", "helper.dll"}));
  dir.write("Release/a.dll", peImporting({"ZqRTL.dll", "b.dll", "user32.dll"}));
  dir.write("Release/b.dll", peImporting({"A.DLL", "B.dll", "zqrtl.dll"}));
  dir.write("helper.dll", "not read: a DLL beside the project is carried as it is");
  std::vector<std::string> list;
  ASSERT_EQ(installCollectFiles(&list, exe().c_str()), 1) << (gBoxes.empty() ? "" : gBoxes[0]);
  char folder[MAX_PATH];
  projectGetDir(folder);
  EXPECT_EQ(list, (std::vector<std::string>{std::string(folder) + "helper.dll", moduleDll("b.zq"), moduleDll("a.zq"),
                                            exe()}));
  EXPECT_TRUE(gBoxes.empty());

  std::string script = release("q.nsi");
  ASSERT_EQ(installWriteScript(script.c_str()), 1) << (gBoxes.empty() ? "" : gBoxes[0]);
  char ide[MAX_PATH];
  ideGetExeDir(ide, MAX_PATH);
  std::string base = ide;  // ends in a separator
  std::vector<std::string> files;
  std::string text = dir.read("Release/q.nsi");
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.compare(0, 10, "    File \"") == 0) files.push_back(l.substr(10, l.size() - 11));
  }
  ASSERT_FALSE(base.empty());
  std::vector<std::string> expected = {base + "lgpl-3.0.txt", base + "libgmp-10.dll", base + "ZqRTL.DLL"};
  expected.insert(expected.end(), list.begin(), list.end());
  EXPECT_EQ(files, expected);
}

// An import found nowhere stops the collection with a box that names it; nothing is written.
TEST_F(Installer, AnImportFoundNowhereStopsWithABox) {
  dir.write("Release/q.exe", peImporting({"a.dll"}));
  dir.write("Release/a.dll", peImporting({"nowhere.dll"}));
  std::vector<std::string> list;
  EXPECT_EQ(installCollectFiles(&list, exe().c_str()), 0);
  EXPECT_EQ(gBoxes, std::vector<std::string>{missingFileBox("nowhere.dll")});
  gBoxes.clear();
  EXPECT_EQ(installWriteScript(release("q.nsi").c_str()), 0);
  EXPECT_TRUE(scripts().empty());
}

// Each refusal of the command shows its box before anything is written, and starts nothing.
TEST_F(Installer, RefusalsShowTheirBoxAndWriteNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<std::string()> box;
  } cases[] = {
      {"no installer compiler in the tools folder",
       [&] { projectSetInstaller(PROJECT_INSTALLER_TOOLSDIR, (dir / "no tools").c_str()); },
       [] { return std::string(kNoTools); }},
      // A query that builds no standalone program: the box says where to ask for one.
      {"the program not built, the query builds none", [&] { fs::remove(release("q.exe")); },
       [&] {
         return missingFileBox(exe()) +
                ":\nthe query builds none. Switch on \"Create Standalone Executable\" on the Linker page of the query "
                "file's Project > Settings..., then build the query.";
       }},
      {"the program not built",
       [&] {
         fs::remove(release("q.exe"));
         projectFindFile(projectGetQueryFile())->bldflags |= PROJECT_BLD_STANDALONE;
       },
       [&] { return missingFileBox(exe()); }},
      {"a double quote in the application name",
       [&] { projectSetInstaller(PROJECT_INSTALLER_APPNAME, "The \"Best\""); },
       [] { return installRefusalText("The \"Best\"", "a double quote"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standInCompiler();
    projectSetInstaller(PROJECT_INSTALLER_APPNAME, "");
    dir.write("Release/q.exe", peImporting({"ZqRTL.dll"}));
    gBoxes.clear();
    c.arrange();
    EXPECT_EQ(installCreate(), 0);
    EXPECT_EQ(gBoxes, std::vector<std::string>{c.box()});
    EXPECT_TRUE(scripts().empty());
    EXPECT_FALSE(ideIsInstallerBusy());
    EXPECT_FALSE(fs::exists(dir / "my tools/args.txt"));
  }
}

// With the custom script option the generated script is not written: the open editor on the
// user's script is saved, the compiler (in a folder with a blank) is handed that script, and the
// setup program it names is offered in the Run Setup dialog.
TEST_F(Installer, TheCustomScriptIsSavedAndCompiledAndItsSetupOffered) {
  standInCompiler();
  dir.write("Release/q.exe", peImporting({"ZqRTL.dll"}));
  std::string custom = dir.write("own script.nsi", "Name \"Own\"\nOutFile \"OwnSetup.exe\"\n");
  projectSetInstaller(PROJECT_INSTALLER_SCRIPT, custom.c_str());
  projectSetInstallerFlags(projectGetInstallerFlags() | 0x1);
  EdiDoc* doc = ideOpenFile(custom.c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  ASSERT_GT(EdiReplaceAll(doc, "OwnSetup", "MineSetup", EDI_FIND_MATCHCASE | EDI_FIND_FORWARD | EDI_FIND_WRAP), 0);

  std::string shown;
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, kRunSetup)) return false;
    shown = dialogText(dlg, kSetupName);
    w32PressDialogButton(dlg, IDCANCEL);
    return true;
  });
  ASSERT_EQ(installCreate(), 1) << (gBoxes.empty() ? "" : gBoxes[0]);
  EXPECT_TRUE(ideIsInstallerBusy());
  EXPECT_EQ(ideGetCommandState(40441), 0);
  ASSERT_TRUE(waitFor([&] { return driver.done() && !ideIsInstallerBusy(); }));
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(shown, "MineSetup.exe");
  EXPECT_NE(dir.read("own script.nsi").find("OutFile \"MineSetup.exe\""), std::string::npos);
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(dir.read("my tools/args.txt"), custom + "\n");
  EXPECT_NE(shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD)).find("compiled"), std::string::npos);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes[0];
}

// While the installer compiler runs the installer and build commands are disabled, and Abort
// (by its key as much as by its button) leaves the compiler running.
TEST_F(Installer, AbortLeavesTheInstallerCompilerRunning) {
  fs::create_directories(dir.path() / "slow tools");
  std::string go = dir / "go";
  makeExecutable(dir / "slow tools/MAKENSIS.EXE",
                 "#!/bin/sh\necho started > \"$(dirname \"$0\")/args.txt\"\nwhile [ ! -e '" + go +
                     "' ]; do sleep 0.05; done\necho compiled\n");
  projectSetInstaller(PROJECT_INSTALLER_TOOLSDIR, (dir / "slow tools").c_str());
  dir.write("Release/q.exe", peImporting({"ZqRTL.dll"}));
  zqtest::ModalDriver dismiss([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, kRunSetup)) return false;
    w32PressDialogButton(dlg, IDCANCEL);
    return true;
  });
  ASSERT_EQ(installCreate(), 1) << (gBoxes.empty() ? "" : gBoxes[0]);
  ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "slow tools/args.txt"); }));
  for (int c : {40441, 40064, 40063, 40062}) EXPECT_EQ(ideGetCommandState(c), 0) << c;
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40062, 0);
  EXPECT_TRUE(ideIsInstallerBusy());
  dir.write("go", "");
  ASSERT_TRUE(waitFor([&] { return !ideIsInstallerBusy() && dismiss.done(); }));
  EXPECT_NE(shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD)).find("compiled"), std::string::npos)
      << shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD));
}

// An installer compiler that fails, or is no program at all, leaves its words in the Build
// pane, and the Build pane is brought to the front (the message panes shown when hidden), with
// no Run Setup dialog.
TEST_F(Installer, AFailingCompilerShowsTheBuildPane) {
  struct Case {
    const char* what;
    const char* compiler;  // the stand-in's text
    const char* said;      // in the Build pane
  };
  const Case cases[] = {
      {"the compiler fails", "#!/bin/sh\necho 'Error in script'\nexit 1\n", "Error in script"},
      {"the compiler cannot start", "no program", ""},
  };
  dir.write("Release/q.exe", peImporting({"ZqRTL.dll"}));
  for (const Case& c : cases) {
    fs::create_directories(dir.path() / "bad tools");
    makeExecutable(dir / "bad tools/MAKENSIS.EXE", c.compiler);
    projectSetInstaller(PROJECT_INSTALLER_TOOLSDIR, (dir / "bad tools").c_str());
    IDEMsgShowWindow(MSG_PANE_FIND1);
    if (!(gIDEFlags & IdeFlagPanesHidden)) SendMessageA(gIdeMainWindow, WM_COMMAND, 40048, 0);
    ASSERT_TRUE(gIDEFlags & IdeFlagPanesHidden);
    bool offered = false;
    zqtest::ModalDriver driver([&](HWND dlg) {
      if (!dlg || !GetDlgItem(dlg, kRunSetup)) return false;
      offered = true;
      w32PressDialogButton(dlg, IDCANCEL);
      return true;
    });
    ASSERT_EQ(installCreate(), 1) << c.what << (gBoxes.empty() ? "" : gBoxes[0]);
    ASSERT_TRUE(waitFor([&] { return !ideIsInstallerBusy() && IDEMsgGetSelectedEditor() == IDEMsgGetEditor(MSG_PANE_BUILD); }))
        << c.what;
    EXPECT_FALSE(gIDEFlags & IdeFlagPanesHidden) << c.what;
    EXPECT_FALSE(offered) << c.what;
    EXPECT_NE(shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD)).find(c.said), std::string::npos) << c.what;
  }
}

// Open Containing Folder opens the setup program's folder and keeps the dialog; Run Setup starts
// the program, elevated when the user is no administrator, and closes it; Dismiss closes it.
TEST_F(Installer, TheRunSetupDialogOpensTheFolderAndStartsTheSetupProgram) {
  std::string marker = dir / "ran.txt";
  std::string setup = release("RunSetup.exe");
  makeExecutable(setup, "#!/bin/sh\necho ran > '" + marker + "'\n");
  struct Case {
    const char* what;
    int admin;
    std::vector<int> presses;
    INT_PTR result;
    std::vector<std::string> verbs;  // what the shell was asked
    bool started;                    // the program started directly
  } cases[] = {
      {"Dismiss", 0, {kOpenFolder, IDCANCEL}, IDCANCEL, {"open"}, false},
      {"Run Setup, no administrator", 0, {kRunSetup}, kRunSetup, {"runas"}, false},
      {"Run Setup as administrator", 1, {kRunSetup}, kRunSetup, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gShell.clear();
    fs::remove(marker);
    w32SetAdministrator(c.admin);
    std::string text, name;
    bool shield = false, open = false;
    size_t step = 0;
    zqtest::ModalDriver driver([&](HWND dlg) {
      if (!dlg || !GetDlgItem(dlg, kRunSetup)) return false;
      if (step == 0) {
        text = dialogText(dlg, kSetupText);
        name = dialogText(dlg, kSetupName);
        shield = w32ButtonHasShield(GetDlgItem(dlg, kRunSetup));
      } else {
        open = IsWindowVisible(dlg);  // still up after the previous press
      }
      w32PressDialogButton(dlg, c.presses[step]);
      return ++step == c.presses.size();
    });
    INT_PTR r = installRunSetupDialog(gIdeMainWindow, setup.c_str());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(text,
              "The setup program has been successfully created.\n You can verify the correct behaviour by running "
              "the created setup program.");
    EXPECT_EQ(name, "RunSetup.exe");
    EXPECT_TRUE(shield);
    if (c.presses.size() > 1) EXPECT_TRUE(open);
    std::vector<std::string> verbs;
    for (const ShellCall& s : gShell) verbs.push_back(s.verb);
    EXPECT_EQ(verbs, c.verbs);
    if (!gShell.empty() && gShell[0].verb == "open") EXPECT_EQ(gShell[0].file, release(""));
    if (!gShell.empty() && gShell[0].verb == "runas") EXPECT_EQ(gShell[0].file, setup);
    if (c.started) EXPECT_TRUE(waitFor([&] { return fs::exists(marker); }));
    else EXPECT_FALSE(fs::exists(marker));
  }
}

// A setup program this system cannot start (a Windows program importing a library the system
// does not have): Run Setup says so in a box and starts nothing.  The system's sentence of the
// cause ends the box's first line once (not "...found.).").
TEST_F(Installer, RunSetupSaysWhenTheSystemCannotStartTheProgram) {
  std::string setup = release("WinSetup.exe");
  dir.write("Release/WinSetup.exe", peImporting({"KERNEL32.dll", "NOSUCHLIB.dll"}));
  w32SetAdministrator(0);
  gShell.clear();
  gBoxes.clear();
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, kRunSetup)) return false;
    w32PressDialogButton(dlg, kRunSetup);
    return true;
  });
  INT_PTR r = installRunSetupDialog(gIdeMainWindow, setup.c_str());
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_TRUE(gShell.empty());
  ASSERT_EQ(gBoxes.size(), 1u);
  const std::string head = "The setup program \"" + setup + "\" cannot run on this system: ";
  const std::string tail = "\nCopy it to a Windows machine to try it.";
  const std::string& box = gBoxes[0];
  ASSERT_EQ(box.rfind(head, 0), 0u) << box;
  ASSERT_GT(box.size(), head.size() + tail.size()) << box;
  EXPECT_EQ(box.substr(box.size() - tail.size()), tail) << box;
  std::string cause = box.substr(head.size(), box.size() - head.size() - tail.size());
  EXPECT_EQ(cause.back(), '.') << box;
  EXPECT_EQ(cause.find_first_of("()"), std::string::npos) << box;
  EXPECT_EQ(cause.find(".."), std::string::npos) << box;
}

}  // namespace
