// The IDE end to end, used as a person uses it: a project opened from the command line (as a
// double click on its file does), commands chosen from the menu with the mouse or by their keys,
// message boxes and dialogs answered, and what the Build pane, the results console, the editor
// tabs and the disk show afterwards.  Built twice: headless, and on an X server of its own
// (ZQ_E2E_X11; those cases skip themselves where Xvfb is not installed).
#include "shelltest.h"

#include "e2e_fixture.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <regex>

#ifdef ZQ_E2E_X11
#include "../../win32/xvfb_server.h"
#endif

extern char** environ;

namespace {

#ifdef ZQ_E2E_X11
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(420));
#endif

namespace fs = std::filesystem;
using e2e::boxHook;
using e2e::gBoxes;
using e2e::selfPath;

// Every wait of a case: far above what a loaded, emulated machine needs, far below the limit.
const int kCeilingMs = 120000;

std::string corpus(const std::string& name) { return shelltest::readFile(std::string(ZQ_CORPUS_DIR) + "/" + name); }

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}



// The eight queens: two modules and a query whose results go to the results console.
const char* kQueensQuery = "all c1, c2, c3, c4, c5, c6, c7, c8 Queens(c1, c2, c3, c4, c5, c6, c7, c8)\n";
const char* kEndOfBuildAll[] = {"Building of all modules finished successfully.", "Building of all modules aborted."};

class E2e : public e2e::Fixture {
 protected:
  E2e() : e2e::Fixture("ide_e2e") {}
  // The IDE started with the file on its command line ("": none).
  void start(const std::string& file = "") {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    std::string line = "\"" + selfPath() + "\"" + (file.empty() ? "" : " \"" + file + "\"");
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
  }
  // The queens project in the test's folder; its file.
  std::string queensProject(const std::string& postBuild = "") {
    dir.write("nqueens.zq", corpus("nqueens.zq"));
    dir.write("colour.zq", corpus("colour.zq"));
    dir.write("queens.zqq", kQueensQuery);
    return e2e::writeProject(dir.path().string(), "queens",
                             {{"nqueens.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", postBuild},
                              {"colour.zq", INFO_KIND_MODULE, "", ""},
                              {"queens.zqq", INFO_KIND_QUERY, "", ""}});
  }
  void choose(int command, int barPos = -1) {
    std::string problem = e2e::chooseMenu(command, barPos);
    ASSERT_EQ(problem, "") << "choosing " << command << " from the menu";
  }
  // Build All by its key; from the menu when no key is bound to it.
  void buildAll() {
    if (!e2e::pressAccelerator(40064)) choose(40064);
  }
  // Waits for the end of Build All (or Rebuild All); the Build pane's text.
  std::string waitBuildAll() {
    bool ended = e2e::runUntil(
        [] {
          std::string pane = e2e::paneText();
          return !buildIsRunning() && (pane.find(kEndOfBuildAll[0]) != std::string::npos ||
                                       pane.find(kEndOfBuildAll[1]) != std::string::npos);
        },
        kCeilingMs);
    std::string pane = e2e::paneText();
    EXPECT_TRUE(ended) << "the build did not end:\n" << pane;
    return pane;
  }
  std::string dll(const std::string& module) { return dir / ("Release/" + module + ".dll"); }
};

// ---- open, build, run ------------------------------------------------------------------------------

TEST_F(E2e, BuildAllThenTheQueryFindsEveryPlacement) {
  std::string project = queensProject();
  start(project);
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  EXPECT_NE(e2e::paneText().find("Loaded project \"queens\""), std::string::npos) << e2e::paneText();
  // A Find Results pane in front: the build brings its own pane forward.
  IDEMsgShowWindow(MSG_PANE_FIND2);
  buildAll();
  EXPECT_EQ(IDEMsgGetSelectedEditor(), IDEMsgGetEditor(MSG_PANE_BUILD));
  std::string pane = waitBuildAll();
  EXPECT_NE(pane.find(kEndOfBuildAll[0]), std::string::npos) << pane;
  EXPECT_EQ(count(pane, "Compiler errors:   0"), 2) << pane;
  EXPECT_TRUE(fs::exists(dll("nqueens")));
  EXPECT_TRUE(fs::exists(dll("colour")));

  // The active file compiled again and the project's query run: the console shows the count.
  IDEMsgShowWindow(MSG_PANE_FIND1);
  choose(40061);
  EXPECT_EQ(IDEMsgGetSelectedEditor(), IDEMsgGetEditor(MSG_PANE_BUILD));
  bool ran = e2e::runUntil(
      [] { return !buildIsRunning() && !ideIsQueryRunning() && e2e::consoleText().find("Number of solutions: ") != std::string::npos; },
      kCeilingMs);
  std::string console = e2e::consoleText();
  EXPECT_TRUE(ran) << e2e::paneText() << "\n---\n" << console;
  EXPECT_NE(console.find("Number of solutions: 92"), std::string::npos) << console;
  EXPECT_EQ(e2e::paneText().find(": error"), std::string::npos) << e2e::paneText();
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// Create New Project with its first source files, as a new user starts: the project builds and
// its query prints the greeting.
TEST_F(E2e, ANewProjectFromTheTemplatesBuildsAndRuns) {
  start();
  std::string parent = dir / "projects";
  fs::create_directories(parent);
  bool shown = e2e::inModalDialog(
      "Create New Project", [] { ASSERT_EQ(e2e::chooseMenu(40010), ""); },
      [&](HWND dialog) {
        SetDlgItemTextA(dialog, 1101, parent.c_str());
        SetDlgItemTextA(dialog, 1111, "Hello");
        CheckDlgButton(dialog, 1464, BST_CHECKED);
        HWND ok = GetDlgItem(dialog, IDOK);
        RECT r;
        GetWindowRect(ok, &r);
        POINT c = e2e::centre(r);
        e2e::click(c.x, c.y);
      });
  ASSERT_TRUE(shown) << "the dialog did not open";
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  EXPECT_TRUE(fs::exists(parent + "/Hello/Hello.zq"));
  EXPECT_TRUE(fs::exists(parent + "/Hello/HelloQuery.zqq"));
  buildAll();
  std::string pane = waitBuildAll();
  EXPECT_NE(pane.find(kEndOfBuildAll[0]), std::string::npos) << pane;
  choose(40061);
  bool ran = e2e::runUntil(
      [] { return !buildIsRunning() && !ideIsQueryRunning() && e2e::consoleText().find("Hello world!") != std::string::npos; },
      kCeilingMs);
  std::string console = e2e::consoleText();
  EXPECT_TRUE(ran) << e2e::paneText() << "\n---\n" << console;
  EXPECT_EQ(e2e::paneText().find(": error"), std::string::npos) << e2e::paneText();
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

TEST_F(E2e, ADoubleClickOnADiagnosticOpensTheFileAtItsLineAndColumn) {
  dir.write("broken.zq", "{ One fault, on the third line. }\n\nproc Id(x:<I, y:>I) iff y = x & y = Missing\n");
  std::string project = e2e::writeProject(dir.path().string(), "broken", {{"broken.zq", INFO_KIND_MODULE, "", ""}});
  start(project);
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  buildAll();
  std::string pane = waitBuildAll();
  EXPECT_NE(pane.find(kEndOfBuildAll[1]), std::string::npos) << pane;
  EXPECT_FALSE(fs::exists(dll("broken")));
  // The diagnostic's line in the pane.
  std::regex form("broken\\.zq:(\\d+):(\\d+): error [0-9A-F]+: ");
  std::vector<std::string> lines = shelltest::paneLines(MSG_PANE_BUILD);
  int at = -1, line = 0, column = 0;
  for (size_t i = 0; i < lines.size() && at < 0; i++) {
    std::smatch m;
    if (std::regex_search(lines[i], m, form)) {
      at = (int)i;
      line = std::stoi(m[1]);
      column = std::stoi(m[2]);
    }
  }
  ASSERT_GE(at, 0) << pane;
  EXPECT_EQ(line, 3) << lines[at];
  IDEMsgShowWindow(MSG_PANE_BUILD);
  w32RunUntilIdle();
  POINT p;
  ASSERT_TRUE(e2e::pointOfLine(IDEMsgGetEditor(MSG_PANE_BUILD), at, &p));
  // Two double clicks in a row, the first into a pane that was not clicked before (its first
  // press activates it): each opens the file at the diagnostic.  On the X server the presses are
  // made by the server (XTest), stamped by its clock.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    if (EdiDoc* open = ideGetActiveEditor()) EdiSetLineCol(open, 0, 0);
    w32RunUntilIdle();
    bool byServer = w32X11FakeMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    if (byServer) {
      for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}) w32X11FakeMouse(m, p.x, p.y, 0);
      w32DisplayFlush();
    } else {
      e2e::doubleClick(p.x, p.y);
    }
    e2e::runUntil([] { return ideGetActiveEditor() != nullptr; }, 10000);
    w32RunUntilIdle();
    EdiDoc* doc = ideGetActiveEditor();
    ASSERT_NE(doc, nullptr) << "no file was opened";
    EXPECT_TRUE(ideSamePath(EdiGetFileName(doc), (dir / "broken.zq").c_str())) << EdiGetFileName(doc);
    int l = -1, c = -1;
    EdiGetLineCol(doc, &l, &c);
    EXPECT_EQ(l, line - 1);
    EXPECT_EQ(c, column - 1);
    // Another window takes the activation before the next round.
    SetFocus(doc->hwndText);
    w32RunUntilIdle();
  }
}

TEST_F(E2e, RebuildWritesTheModulesAgainAndCleanRemovesThem) {
  start(queensProject());
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  buildAll();
  std::string pane = waitBuildAll();
  ASSERT_NE(pane.find(kEndOfBuildAll[0]), std::string::npos) << pane;
  // The module files dated back (a time given, not waited for): a new write is told apart.
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const char* m : {"nqueens", "colour"}) {
    ASSERT_TRUE(fs::exists(dll(m))) << m;
    fs::last_write_time(dll(m), old);
  }
  choose(40065);
  pane = waitBuildAll();
  EXPECT_NE(pane.find(kEndOfBuildAll[0]), std::string::npos) << pane;
  EXPECT_EQ(count(pane, "Compiler errors:   0"), 2) << pane;
  for (const char* m : {"nqueens", "colour"}) {
    ASSERT_TRUE(fs::exists(dll(m))) << m;
    EXPECT_GT(fs::last_write_time(dll(m)), old + std::chrono::hours(24)) << m << " was not written again";
  }
  // Clean All: the module files go, the folder and what else it holds stay.
  dir.write("Release/keep.txt", "kept");
  choose(40066);
  e2e::runUntil([] { return e2e::paneText().find("Done cleaning the project.") != std::string::npos; }, kCeilingMs);
  pane = e2e::paneText();
  EXPECT_NE(pane.find("Done cleaning the project."), std::string::npos) << pane;
  EXPECT_FALSE(fs::exists(dll("nqueens")));
  EXPECT_FALSE(fs::exists(dll("colour")));
  EXPECT_EQ(dir.read("Release/keep.txt"), "kept");
}

// ---- abort -----------------------------------------------------------------------------------------

TEST_F(E2e, AbortEndsAPostBuildCommandAndItsChildrenAtOnce) {
  // The post-build command: a shell that starts a child, says who they are and waits.
  dir.write("post.sh", "sleep 30 &\necho \"post-build running $$ $!\"\nwait\n");
  start(queensProject("sh post.sh\n"));
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  buildAll();
  std::regex said("post-build running (\\d+) (\\d+)");
  std::smatch m;
  std::string pane;
  bool running = e2e::runUntil(
      [&] {
        pane = e2e::paneText();
        return std::regex_search(pane, m, said);
      },
      kCeilingMs);
  ASSERT_TRUE(running) << "the post-build command did not say it runs:\n" << pane;
  int shellPid = std::stoi(m[1]), sleepPid = std::stoi(m[2]);
  ASSERT_TRUE(buildIsRunning()) << "the build did not wait for its post-build command";
  long long clicked = e2e::nowMs();
  choose(40062);
  bool shellGone = e2e::waitProcessGone(shellPid, 40000);
  bool sleepGone = e2e::waitProcessGone(sleepPid, 40000);
  long long took = e2e::nowMs() - clicked;
  EXPECT_TRUE(shellGone);
  EXPECT_TRUE(sleepGone);
  // At once, not when the sleep is over (a limit far above any machine's, far below 30 s).
  EXPECT_LT(took, 10000) << "the post-build command ended " << took << " ms after the click on Abort";
  pane = waitBuildAll();
  EXPECT_FALSE(buildIsRunning());
}

// ---- restart, outside changes ----------------------------------------------------------------------

// Zoquel as a program of its own in the folder, told to close once started; its exit code.
int runZoquel(const zqtest::TempFolder& dir, const std::string& file) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "ZQIDE_CLOSE_AT_IDLE=", 20) != 0) env.push_back(*e);
  env.push_back("ZQIDE_CLOSE_AT_IDLE=1");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::string cmd = "cd '" + dir.path().string() + "' && exec '" ZQ_ZOQUEL "' '" + file + "' >stdout.txt 2>stderr.txt";
  char* argv[] = {(char*)"sh", (char*)"-c", &cmd[0], nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) return -2;
  long long end = e2e::nowMs() + kCeilingMs;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (e2e::nowMs() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    poll(nullptr, 0, 20);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// Every item text of a menu and its pop-ups.
void menuTexts(HMENU menu, std::vector<std::string>* out) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); i++) {
    char text[512] = "";
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    out->push_back(text);
    menuTexts(GetSubMenu(menu, i), out);
  }
}

TEST_F(E2e, RecentFilesAndProjectsSurviveARestart) {
  std::string project = queensProject();
  std::string notes = dir.write("notes.zq", "{ notes }\n");
  // Two runs of the program: one opens the project, one a file; each closes and writes its settings.
  ASSERT_EQ(runZoquel(dir, project), 0) << dir.read("stderr.txt");
  ASSERT_EQ(runZoquel(dir, notes), 0) << dir.read("stderr.txt");
  // A third start reads them back.
  start();
  DWORD flags = 0;
  LPCSTR p = recentListEntry(IDE_RECENT_PROJECTS, 0, &flags);
  ASSERT_NE(p, nullptr) << "no recent project";
  EXPECT_TRUE(ideSamePath(p, project.c_str())) << p;
  p = recentListEntry(IDE_RECENT_FILES, 0, &flags);
  ASSERT_NE(p, nullptr) << "no recent file";
  EXPECT_TRUE(ideSamePath(p, notes.c_str())) << p;
  // The File menu offers both; the project reopens from there.
  if (projectIsOpen()) {
    ASSERT_TRUE(projectClose());
  }
  choose(50006, 0);  // File > Recent Projects > the first
  EXPECT_TRUE(projectIsOpen());
  EXPECT_TRUE(ideSamePath(projectGetFilePath(), project.c_str())) << projectGetFilePath();
  std::vector<std::string> texts;
  // The menu bar's, or the menu kept while the menu band stands for it.
  HMENU bar = GetMenu(gIdeMainWindow) ? GetMenu(gIdeMainWindow) : gIdeMenu;
  menuTexts(GetSubMenu(bar, 0), &texts);
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  EXPECT_NE(all.find("queens.zqp"), std::string::npos) << all;
  EXPECT_NE(all.find("notes.zq"), std::string::npos) << all;
}

TEST_F(E2e, AFileChangedOutsideIsOfferedForReload) {
  std::string notes = dir.write("notes.zq", "{ first }\n");
  start(notes);
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_NE(doc, nullptr) << e2e::paneText();
  ASSERT_TRUE(ideSamePath(EdiGetFileName(doc), notes.c_str()));
  // Another program writes the file; it is dated later than the IDE read it (a time given).
  dir.write("notes.zq", "{ second, written elsewhere }\n");
  fs::last_write_time(notes, fs::last_write_time(notes) + std::chrono::seconds(5));
  e2e::DialogAnswer answer("Modified File Detected", "Reload");
  // The IDE looks again when it is activated.
  PostMessageA(gIdeMainWindow, WM_IDE_CHECKFILES, 0, 0);
  auto firstLine = [&] { return doc->head.next ? std::string(doc->head.next->text, doc->head.next->length) : ""; };
  e2e::runUntil([&] { return answer.seen > 0 && firstLine() == "{ second, written elsewhere }"; }, kCeilingMs);
  EXPECT_EQ(answer.seen, 1) << "the IDE did not ask";
  EXPECT_EQ(firstLine(), "{ second, written elsewhere }");
  EXPECT_EQ(ideGetActiveEditor(), doc);
}

}  // namespace
