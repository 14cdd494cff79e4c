// The build's external commands: which lines go through the command processor, command lists and
// their output in the Build pane, the processor's built-ins on this system, typed input, and
// ending a command's whole process tree.
//
// The command processor is the layer's zqcmd (no COMSPEC is set).  Commands that wait are run on
// a thread of their own; the test learns what they do from their output (the output hook) and
// from pipes, never by waiting for time to pass.
#include <commands.h>
#include <services.h>

#include <gtest/gtest.h>
#include <w32/testhooks.h>
#include <zqtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "../build_pane.h"

namespace {

using zqtest::takePane;

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    HelpInit(NULL);  // this thread prints; the commands' threads queue for it
    ASSERT_TRUE(IDEMsgInitPanes(zqtest::ignoreDoubleClick, 0));
    SetEnvironmentVariableA("COMSPEC", NULL);
    takePane();
    flags_ = gIDEFlags;
    gIDEFlags |= IdeFlagVerbose;
  }
  void TearDown() override {
    cmdSetOutputHook(NULL);
    gIDEFlags = flags_;
  }
  DWORD flags_ = 0;
};

// Output as the command's thread copies it, and an event per awaited text.
struct OutputWatch {
  static OutputWatch* current;
  std::mutex lock;
  std::string text;
  std::string want;
  HANDLE seen = CreateEventA(NULL, TRUE, FALSE, NULL);
  OutputWatch() {
    current = this;
    cmdSetOutputHook([](LPCSTR t) { current->add(t); });
  }
  ~OutputWatch() {
    cmdSetOutputHook(NULL);
    current = nullptr;
    CloseHandle(seen);
  }
  void add(LPCSTR t) {
    std::lock_guard<std::mutex> g(lock);
    text += t;
    if (!want.empty() && text.find(want) != std::string::npos) SetEvent(seen);
  }
  // Waits until the output holds the text (a generous bound, so a fault fails instead of hanging).
  bool waitFor(const std::string& w) {
    {
      std::lock_guard<std::mutex> g(lock);
      want = w;
      ResetEvent(seen);
      if (text.find(w) != std::string::npos) return true;
    }
    return WaitForSingleObject(seen, 60000) == WAIT_OBJECT_0;
  }
};
OutputWatch* OutputWatch::current = nullptr;

// cmdRunList on a thread of its own.
struct ListThread {
  std::string list;
  int result = -1;
  HANDLE thread;
  explicit ListThread(std::string l) : list(std::move(l)) {
    thread = CreateThread(NULL, 0, body, this, 0, NULL);
  }
  static DWORD WINAPI body(LPVOID p) {
    auto* self = static_cast<ListThread*>(p);
    self->result = cmdRunList(self->list.c_str());
    return 0;
  }
  bool finished() { return WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0; }
  ~ListThread() {
    if (WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0) CloseHandle(thread);
  }
};

TEST(CommandKinds, WhichLinesGoThroughTheCommandProcessor) {
  struct Case {
    const char* line;
    int shell;      // the command processor's own: a built-in or a batch file
    int processor;  // run through it on this system
  } cases[] = {
      {"dir", 1, 1},
      {"DIR /w", 1, 1},
      {"Copy a b", 1, 1},
      {"cls", 1, 1},
      {"echo\thello", 1, 1},
      {"build.bat x", 1, 1},
      {"MAKE.CMD", 1, 1},
      {"a.bat", 1, 1},
      {".bat", 0, 1},
      {"copyx a b", 0, 1},
      {"cp a b", 0, 1},
      {"sleep 30", 0, 1},
      {"./post.sh", 0, 1},
      {"tool.exe -x", 0, 0},
      {"TOOL.EXE", 0, 0},
      {"\"/opt/my tools/sign.exe\" -q out.dll", 0, 0},
      {"\"/opt/my tools/sign\" -q out.dll", 0, 1},
      {"echo.exe", 0, 0},
      {".exe", 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmdIsShellCommand(c.line), c.shell) << c.line;
    EXPECT_EQ(cmdUsesCommandProcessor(c.line), c.processor) << c.line;
  }
}

TEST_F(Commands, NothingToRunSucceedsAndPrintsNothing) {
  for (LPCSTR list : {(LPCSTR)NULL, "", "\n", "  \n\t\n", "echo not ended by a newline"}) {
    EXPECT_EQ(cmdRunList(list), 1) << (list ? list : "NULL");
    EXPECT_EQ(takePane(), "\n") << (list ? list : "NULL");  // the one empty line of an empty pane
  }
}

TEST_F(Commands, OutputGoesToTheBuildPane) {
  // An exit code fails nothing; the line reaches /bin/sh as written.
  EXPECT_EQ(cmdRunList("echo hello\n  echo second; exit 1\necho 'a   b' \"it's\" | tr a A\n"), 1);
  std::string pane = takePane();
  EXPECT_NE(pane.find("\necho hello\nhello\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("\nA   b it's\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("echo second; exit 1\nsecond\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Process \"echo second; exit 1\" has exited with code 1 (0x1)."), std::string::npos) << pane;
}

TEST_F(Commands, BuiltInsOfTheCommandProcessor) {
  zqtest::TempFolder dir("cmdbuiltins");
  dir.write("a file.txt", "the contents\n");
  std::string a = "\"" + dir / "a file.txt" + "\"", b = "\"" + dir / "b.txt" + "\"", c = "\"" + dir / "c.txt" + "\"";
  std::string list = "COPY /Y " + a + " " + b + "\n" + "type " + b + "\n" + "ren " + b + " " + c + "\n" + "dir \"" +
                     dir.path().string() + "\"\n" + "ver\ncls\nchcp 1252\n";
  EXPECT_EQ(cmdRunList(list.c_str()), 1);
  std::string pane = takePane();
  EXPECT_NE(pane.find("\nthe contents\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("c.txt"), std::string::npos) << pane;
  EXPECT_EQ(dir.read("c.txt"), "the contents\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
  EXPECT_EQ(pane.find("not found"), std::string::npos) << pane;
  EXPECT_EQ(cmdRunList(("del /Q " + c + "\nerase " + a + "\n").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "a file.txt"));
  takePane();
}

TEST_F(Commands, ACommandThatCannotStartStopsTheList) {
  EXPECT_EQ(cmdRunList("no-such-program-here.exe\necho never\n"), 0);
  std::string pane = takePane();
  EXPECT_NE(pane.find("ERROR: CreateProcess: "), std::string::npos) << pane;
  EXPECT_EQ(pane.find("never"), std::string::npos) << pane;
  std::string tooLong = "echo " + std::string(1100, 'x') + "\necho never\n";
  EXPECT_EQ(cmdRunList(tooLong.c_str()), 0);
  pane = takePane();
  EXPECT_NE(pane.find("longer than 1023"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("never"), std::string::npos) << pane;
}

TEST_F(Commands, AProgramNamedWithExeIsStarted) {
  EXPECT_EQ(cmdRunList("true.exe\n"), 1);
  std::string pane = takePane();
  EXPECT_NE(pane.find("\ntrue.exe\n"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("ERROR"), std::string::npos) << pane;
  EXPECT_EQ(cmdKillJob(), 1);  // nothing runs
}

// A process the command leaves behind in the background keeps the output pipe open: the copy
// ends with the command all the same.  The cat ends once the command's input is closed.
TEST_F(Commands, ABackgroundProcessHoldingTheOutputDoesNotHoldTheBuild) {
  OutputWatch watch;
  ListThread run("exec 3<&0; cat <&3 & echo left behind\n");
  ASSERT_TRUE(run.finished()) << "the output copy waits for the background process";
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(watch.waitFor("left behind"));
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_BUILD)->typeHandle, (HANDLE)NULL);
  takePane();
}

TEST_F(Commands, TypedCharactersGoToTheCommand) {
  OutputWatch watch;
  ListThread run("echo ready; read x; echo got:$x\n");
  ASSERT_TRUE(watch.waitFor("ready"));
  HANDLE input = IDEMsgGetEditor(MSG_PANE_BUILD)->typeHandle;
  ASSERT_NE(input, (HANDLE)NULL);
  DWORD n;
  EXPECT_TRUE(WriteFile(input, "abc\n", 4, &n, NULL));
  EXPECT_TRUE(watch.waitFor("got:abc"));
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_BUILD)->typeHandle, (HANDLE)NULL);
  takePane();
}

// Abort during a post-build "sleep": the command and everything it started end at once.  The
// test's own pipe is inherited by the shell and the sleep, so it breaks when both are gone.
TEST_F(Commands, KillJobEndsTheWholeTree) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE alive, holders;
  ASSERT_TRUE(CreatePipe(&alive, &holders, &sa, 0));
  SetHandleInformation(alive, HANDLE_FLAG_INHERIT, 0);
  OutputWatch watch;
  ListThread run("sleep 300 & echo started; wait\n");
  ASSERT_TRUE(watch.waitFor("started"));
  CloseHandle(holders);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(cmdKillJob(), 1);
  char c;
  DWORD n;
  EXPECT_FALSE(ReadFile(alive, &c, 1, &n, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("[ kill ] command tree gone %.3f s after cmdKillJob\n", s);
  EXPECT_LT(s, 20.0) << "the sleep outlived the kill";
  ASSERT_TRUE(run.finished());
  EXPECT_EQ(run.result, 1);  // the command ran; its end is no failure
  CloseHandle(alive);
  std::string pane = takePane();
  EXPECT_NE(pane.find("(0xBEDEAD)"), std::string::npos) << pane;
  EXPECT_EQ(cmdKillJob(), 1);  // ended: nothing left to kill
}

// A built setup program starts with the verb "runas" (the shell's hook answers instead of
// starting anything).
std::string gShellSeen;
HINSTANCE gShellAnswer;
HINSTANCE WINAPI recordShellExecute(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR, INT show) {
  gShellSeen = std::string(verb ? verb : "-") + "|" + (file ? file : "-") + "|" + (params ? params : "-") + "|" +
               std::to_string(show);
  return gShellAnswer;
}

TEST(ElevatedCommands, StartWithRunas) {
  W32ShellExecuteHook old = w32SetShellExecuteHook(recordShellExecute);
  gShellAnswer = reinterpret_cast<HINSTANCE>(42);
  EXPECT_EQ(cmdRunElevated("/S /D=here", "/tmp/Release/setup.exe"), 1);
  EXPECT_EQ(gShellSeen, "runas|/tmp/Release/setup.exe|/S /D=here|" + std::to_string(SW_SHOWNORMAL));
  gShellAnswer = reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
  EXPECT_EQ(cmdRunElevated(NULL, "/tmp/none.exe"), 0);
  w32SetShellExecuteHook(old);
}

}  // namespace
