// Create Installable Executable end to end: a standalone program of two modules built by the
// compiler, its project opened in the IDE, the command chosen from the Project menu; the real
// installer compiler (the build's MAKENSIS.EXE, copied into a tools folder with a blank in its
// name) makes the setup program, the Run Setup dialog offers it, and the archive lister finds in
// it the run-time library, its GMP library and licence, both modules and the program.
#include "shelltest.h"

#include "e2e_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using e2e::gBoxes;
using e2e::selfPath;

// Every wait of a case: far above what a loaded, emulated machine needs, far below the limit.
const int kCeilingMs = 120000;

std::vector<std::string> gShell;
HINSTANCE WINAPI shellHook(LPCSTR verb, LPCSTR file, LPCSTR, LPCSTR, INT) {
  std::string f = file ? file : "";
  for (char& c : f)
    if (c == '\\') c = '/';
  gShell.push_back(std::string(verb ? verb : "") + " " + f);
  return (HINSTANCE)42;
}

std::string corpus(const std::string& name) { return shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/" + name); }

// A shell command's exit code and output.
int run(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  output->clear();
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class E2eInstall : public e2e::Fixture {
 protected:
  E2eInstall() : e2e::Fixture("ide_e2e_install") {}
  void SetUp() override {
    e2e::Fixture::SetUp();
    gShell.clear();
    w32SetShellExecuteHook(&shellHook);
  }
  void TearDown() override {
    e2e::runUntil([] { return !ideIsInstallerBusy(); }, kCeilingMs);
    e2e::Fixture::TearDown();
    w32SetShellExecuteHook(nullptr);
  }
  void start(const std::string& file) {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    std::string line = "\"" + selfPath() + "\" \"" + file + "\"";
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
  }
};

TEST_F(E2eInstall, ASetupProgramOfATwoModuleProgramHoldsItsFilesAndIsOffered) {
  if (!ZQ_HAVE_MAKENSIS) GTEST_SKIP() << "no makensis or 7z: the installer compiler and the archive lister are needed";
  // The program uses twice.dll, which uses bigfact.dll.
  dir.write("bigfact.zq", corpus("bigfact.zq"));
  dir.write("twice.zq", "use 'bigfact'\n\nproc Twice(n:<I, f:>L) iff Factorial(n, g) & f = g * 2\n");
  dir.write("run.zqq", "Twice(5, f)\n");
  std::string out;
  ASSERT_EQ(run("cd '" + dir.path().string() + "' && '" ZQ_ZQC "' -t 120 -x bigfact.zq twice.zq run.zqq", &out), 0)
      << out;
  ASSERT_TRUE(fs::exists(dir / "Release/run.exe")) << out;

  // The installer compiler in a tools folder with a blank in its name.
  fs::create_directories(dir.path() / "nsis tools");
  fs::copy_file(std::string(ZQ_NSIS_DIR) + "/MAKENSIS.EXE", dir / "nsis tools/MAKENSIS.EXE");
  std::string text = e2e::projectText({{"bigfact.zq", INFO_KIND_MODULE, "", ""},
                                       {"twice.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""},
                                       {"run.zqq", INFO_KIND_QUERY, "", "", 266 | PROJECT_BLD_STANDALONE}});
  iniWriteString(text, "toolsdir", (dir / "nsis tools").c_str());
  e2e::writeBytes(dir / "app.zqp", text);
  start(dir / "app.zqp");
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();

  std::string name;
  bool shield = false;
  bool offered = e2e::inModalDialog(
      "Run Setup",
      [&] {
        std::string problem = e2e::chooseMenu(40441);
        EXPECT_EQ(problem, "");
      },
      [&](HWND dialog) {
        char buf[MAX_PATH] = "";
        GetDlgItemTextA(dialog, 1439, buf, sizeof buf);
        name = buf;
        shield = w32ButtonHasShield(GetDlgItem(dialog, 1438));
        w32PressDialogButton(dialog, 3);
        w32PressDialogButton(dialog, IDCANCEL);
      });
  std::string pane = e2e::paneText();
  ASSERT_TRUE(offered) << pane << (gBoxes.empty() ? "" : gBoxes[0]);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes[0];
  EXPECT_EQ(name, "runSetup.exe");
  EXPECT_TRUE(shield);
  EXPECT_EQ(gShell, std::vector<std::string>{"open " + (dir / "Release/")}) << "Open Containing Folder";
  EXPECT_NE(pane.find("Output:"), std::string::npos) << pane;
  EXPECT_TRUE(fs::exists(dir / "Release/run.nsi"));

  // The setup program holds the six files.
  std::string listing;
  ASSERT_EQ(run(std::string("'") + ZQ_7Z + "' l -ba '" + (dir / "Release/runSetup.exe") + "'", &listing), 0) << listing;
  std::set<std::string> names;
  for (size_t at = 0, end; at < listing.size(); at = end + 1) {
    end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string l = listing.substr(at, end - at);
    if (l.size() < 54) continue;
    std::string n = l.substr(53);
    size_t cut = n.find_last_of("/\\");
    names.insert(cut == std::string::npos ? n : n.substr(cut + 1));
  }
  for (const char* f : {"ZqRTL.DLL", "libgmp-10.dll", "lgpl-3.0.txt", "bigfact.dll", "twice.dll", "run.exe"})
    EXPECT_TRUE(names.count(f)) << f << " is not in the setup program:\n" << listing;
  EXPECT_TRUE(e2e::runUntil([] { return !ideIsInstallerBusy(); }, kCeilingMs));
  EXPECT_NE(ideGetCommandState(40441), 0) << "the command is enabled again";
}

}  // namespace
