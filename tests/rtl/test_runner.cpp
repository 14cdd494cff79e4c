// The query runner end to end: Init starts a hand-made entry routine on the query thread, and the
// console buffer's text is compared with what Success and Terminate print.
#include <gmp.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <w32/testhooks.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bigint.h"
#include "console.h"
#include "fileio.h"
#include "print.h"
#include "consolewnd.h"
#include "ideinfo.h"
#include "rtl_test_code.h"
#include "runner.h"
#include "ifamily.h"

namespace {

const int W = 100, H = 40;
const DWORD kWait = 60000;

// The text of a print stream as the grid shows it: lines without trailing blanks, leading and
// trailing empty lines dropped.
std::string normalised(const std::string& stream) {
  std::vector<std::string> lines;
  std::stringstream in(stream);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  size_t b = 0, e = lines.size();
  while (b < e && lines[b].empty()) ++b;
  while (e > b && lines[e - 1].empty()) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) out += lines[i] + "\n";
  return out;
}

std::string screen() {
  std::string all;
  char buf[W + 1];
  for (int r = 0; r < H; ++r) {
    buf[0] = 0;  // a row that cannot be read shows as empty
    EXPECT_TRUE(rtlConsoleReadRow(r, buf, sizeof buf));
    all += std::string(buf) + "\n";
  }
  return normalised(all);
}

std::atomic<LONGLONG> fakeNow{0};
LONGLONG fakeClock() { return fakeNow.load(); }

HANDLE queryDone;
void WINAPI onQueryDone() { SetEvent(queryDone); }

std::vector<std::string> boxes;
int recordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  boxes.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

// The entry routine's behaviour, set by each test.
struct Plan {
  int choices = 2;          // alternatives after the first
  unsigned failMask = 0;    // alternatives (bit alt) that fail
  bool resultIsAlt = false; // the result is the alternative number (0 fails with RTL_INIT_RESULT)
  int limit = 0;            // solution limit set by the first step
  LONGLONG clockAtEnd = -1; // the clock when the last alternative runs
  int raise = 0;            // run-time error raised at the first step
  bool spin = false;        // spin in generated code at the first step until aborted
  bool printLoop = false;   // print lines at the first step until aborted
  bool waitKey = false;     // wait for a key at the first step
  int sleepSeconds = -1;    // Pause(n) at the first step
  bool failAll = false;     // every alternative fails
  bool pauseOnAbort = false;  // Pause(-1) at the first step once an abort waits
  bool pause = false;       // Pause(-1) at the first step
  HANDLE redirect = INVALID_HANDLE_VALUE;  // results redirection taken at the first step
  bool bigs = false;        // the first step makes a big integer and notes where GMP put it
  bool touchModuleData = false;  // the first step trails module-data cells before anything else
  // The first step (before raising) redirects its results to this file when it is not empty
  // (resredir), and writes `lines` lines into the text file `textFile` (left open) and prints them.
  std::string redirectTo;
  std::string textFile;
  int lines = 0;
};
// Module data that a query changes through the trails: a word and an I variable.
DWORD moduleWord = 0;
DWORD moduleVar = 0;
// What the query thread saw of GMP (plan.bigs).
int queryUsedHeap = -1;
bool queryLimbsOnHeap = false;
Plan plan;
std::vector<int> tried;
HANDLE entered;
volatile bool release = false;
// A loop of generated code: spins until `release` is set.
void (*spinInGeneratedCode)() = nullptr;

int entryStep(RtlStep* s, void*) {
  if (s->alt < 0) {
    if (plan.touchModuleData) {
      htrailio(&moduleWord, 77);
      heqlabs(&moduleVar, 5);
    }
    if (plan.limit) rtlSolutionLimit = plan.limit;
    if (!plan.redirectTo.empty()) resredir(plan.redirectTo.c_str());
    if (plan.lines) {
      static DWORD file[2];
      file[0] = (DWORD)(ULONG_PTR)&T_FILEASCII;
      file[1] = (DWORD)(ULONG_PTR)plan.textFile.c_str();
      RtlFileHandle* h = nullptr;
      dbopen(file, 1, 0, &h);
      for (int i = 0; i < plan.lines; ++i) {
        std::string line = "line " + std::to_string(i);
        const char* text = line.c_str();
        dbput(h, &text);
        rtlConsolePrint((line + "\n").c_str());
      }
    }
    if (plan.raise) rtlRaise(plan.raise);
    if (plan.redirect != INVALID_HANDLE_VALUE) rtlConsoleSetRedirection(plan.redirect);
    if (plan.bigs) {
      queryUsedHeap = rtlGmpUsesHeap();
      RtlBig* b = BigMulBB(nullptr, rtlBigFromInt(2147483647), rtlBigFromInt(-2147483647));
      b = BigMulBB(nullptr, b, BigMulBB(nullptr, b, b));
      DWORD limbs = (DWORD)(ULONG_PTR)b->limbs;
      queryLimbsOnHeap = limbs >= rtlHeapBase() && limbs < rtlHeapReservedEnd();
    }
    SetEvent(entered);
    if (plan.spin) spinInGeneratedCode();
    while (plan.printLoop && !release) rtlConsolePrint("0123456789 abcdefghijklmnopqrstuvwxyz\n");
    if (plan.waitKey) rtlKeyGet();
    if (plan.sleepSeconds >= 0) Pause(plan.sleepSeconds);
    if (plan.pause) Pause(-1);
    if (plan.pauseOnAbort) {
      while (!rtlAbortPending) Sleep(1);
      Pause(-1);
    }
    if (plan.choices < 0) return RTL_STEP_FAIL;
    s->choices = plan.choices;
    return RTL_STEP_CHOICE;
  }
  tried.push_back(s->alt);
  if (s->alt == 0 && plan.clockAtEnd >= 0) fakeNow = plan.clockAtEnd;
  if (plan.failAll || (s->alt < 32 && (plan.failMask & (1u << s->alt)))) return RTL_STEP_FAIL;
  s->result = plan.resultIsAlt ? (DWORD)s->alt : 1;
  return RTL_STEP_SUCCEED;
}

class Runner : public ::testing::Test {
 protected:
  rtltest::Code code;
  void* entry = nullptr;

  void SetUp() override {
    ASSERT_TRUE(rtlConsoleSetup(W, H, 8, FALSE));
    rtlSetConsoleFlags(0);
    fakeNow = 1000;
    rtlSetClock(&fakeClock);
    queryDone = CreateEventA(NULL, TRUE, FALSE, NULL);
    entered = CreateEventA(NULL, TRUE, FALSE, NULL);
    RegisterQueryDoneCallback(&onQueryDone);
    w32SetMessageBoxHook(&recordBox);
    boxes.clear();
    tried.clear();
    plan = Plan();
    release = false;
    entry = code.nondet(&entryStep, 0, 0);
    // spin: cmp byte [release], 0; je spin; ret
    spinInGeneratedCode = (void (*)())code.here();
    code.b({0x80, 0x3D}).d((DWORD)(ULONG_PTR)&release).b({0x00, 0x74, 0xF7, 0xC3});
  }
  void TearDown() override {
    release = true;
    if (rtlQueryThread()) {
      rtlAbortQuery();
      WaitForSingleObject(queryDone, kWait);
    }
    for (DWORD waited = 0; rtlQueryThread(); waited += 10) {
      if (waited >= kWait) {
        ADD_FAILURE() << "the query did not end";
        return;
      }
      Sleep(10);
    }
    rtlEndHostSession();  // a test that began one ends it here too, should it stop early
    RegisterQueryDoneCallback(NULL);
    w32SetMessageBoxHook(NULL);
    rtlSetClock(NULL);
    CloseHandle(queryDone);
    CloseHandle(entered);
    rtlConsoleRelease();
  }
  void start(DWORD flags) {
    ResetEvent(queryDone);
    EXPECT_EQ(Init(flags, entry), 0u);
  }
  void waitDone() {
    ASSERT_EQ(WaitForSingleObject(queryDone, kWait), WAIT_OBJECT_0);
    while (rtlQueryThread()) Sleep(1);
  }
  void run(DWORD flags) {
    start(flags);
    waitDone();
  }
  void waitEntered() { ASSERT_EQ(WaitForSingleObject(entered, kWait), WAIT_OBJECT_0); }
};

// The banner without time and backtrack stamps.
std::string plainBanner(int n) {
  return "___ Solution: " + std::to_string(n) + " _________________" + "_________________";
}

TEST_F(Runner, FirstSolutionEndsTheSearch) {
  run(0);
  EXPECT_EQ(tried, std::vector<int>({2}));
  EXPECT_EQ(screen(), normalised("\n\nSuccess\nElapsed time: 00:00:00\n"));
  EXPECT_EQ(rtlSolutionCount, 1u);
}

// The query thread's big integers live on the run-time heap; the thread that called Init keeps
// GMP on the process heap.
TEST_F(Runner, QueryThreadPutsGmpOnTheRuntimeHeap) {
  plan.bigs = true;
  queryUsedHeap = -1;
  run(0);
  EXPECT_EQ(queryUsedHeap, 1);
  EXPECT_TRUE(queryLimbsOnHeap);
  EXPECT_EQ(rtlGmpUsesHeap(), 0);
}

TEST_F(Runner, EntryThatFailsAtOncePrintsFailure) {
  plan.choices = -1;
  fakeNow = 1000;
  plan.clockAtEnd = -1;
  run(0);
  EXPECT_TRUE(tried.empty());
  EXPECT_EQ(screen(), normalised("\n\nFailure\nElapsed time: 00:00:00\n"));
}

TEST_F(Runner, AllSolutionsBannersAndSummary) {
  struct Case {
    DWORD consoleFlags;
    std::string banner1;
    std::string banner2;
  } cases[] = {
      {0, plainBanner(1), plainBanner(2)},
      {RTL_CON_STAMP_TIME | RTL_CON_STAMP_BACKTRACKS, "___ Solution: 1 ___ [00:00:00] __ [Backtracks: 0] ____",
       "___ Solution: 2 ___ [100:01:02] __ [Backtracks: 1] ____"},
      {RTL_CON_STAMP_TIME, "___ Solution: 1 ___ [00:00:00] ___________________",
       "___ Solution: 2 ___ [100:01:02] ___________________"},
      {RTL_CON_STAMP_BACKTRACKS, "___ Solution: 1 _________________ [Backtracks: 0] ____",
       "___ Solution: 2 _________________ [Backtracks: 1] ____"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.consoleFlags);
    rtlConsoleClear();
    tried.clear();
    fakeNow = 1000;
    plan.failMask = 1u << 1;  // alternatives 2 and 0 are solutions
    plan.clockAtEnd = 1000 + 100 * 3600 + 62;
    rtlSetConsoleFlags(c.consoleFlags);
    run(RTL_INIT_ALL);
    EXPECT_EQ(tried, std::vector<int>({2, 1, 0}));
    // Three backtracks (into 1, into 0, into the bottom) less two solutions.
    EXPECT_EQ(screen(), normalised(std::string("\n\n") + c.banner1 + "\n\n" + c.banner2 +
                                   "\n\nNumber of solutions: 2   Number of backtracks: 1\n"
                                   "Elapsed time: 100:01:02\n"));
  }
}

TEST_F(Runner, ResultVariantFailsOnZero) {
  plan.resultIsAlt = true;
  run(RTL_INIT_ALL | RTL_INIT_RESULT);
  EXPECT_EQ(tried, std::vector<int>({2, 1, 0}));
  EXPECT_EQ(rtlSolutionCount, 2u);
  EXPECT_NE(screen().find("Number of solutions: 2   Number of backtracks: 1\n"), std::string::npos);
}

TEST_F(Runner, SolutionLimitStopsTheSearchAndBacktracksNeverGoBelowZero) {
  plan.choices = 4;
  plan.limit = 2;
  run(RTL_INIT_ALL);
  EXPECT_EQ(tried, std::vector<int>({4, 3}));
  EXPECT_EQ(screen(), normalised("\n\n" + plainBanner(1) + "\n\n" + plainBanner(2) +
                                 "\n\nNumber of solutions: 2   Number of backtracks: 0\nElapsed time: 00:00:00\n"));
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  EXPECT_EQ(rtlHeapBase(), 0u);
}

TEST_F(Runner, AbortOfARunningQuery) {
  plan.spin = true;
  start(0);
  waitEntered();
  EXPECT_EQ(rtlRunShown(), RTL_SHOWN_RUNNING);
  EXPECT_FALSE(rtlCloseAllowed());
  EXPECT_EQ(rtlAbortQuery(), 1);
  waitDone();
  EXPECT_EQ(screen(), normalised("\n\n\nTask aborted by user request.\nFailure\nElapsed time: 00:00:00\n"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(rtlRunShown(), RTL_SHOWN_STOPPED);
  EXPECT_TRUE(rtlCloseAllowed());
}

// A host that shows the console nowhere runs its queries on the grid and the log alone: no
// window is made, yet what is printed, the summary, the log and an abort are as with windows.
TEST_F(Runner, WindowlessConsoleRunsQueriesWithoutWindows) {
  // A console that an earlier case left open: closing it lets its grid go, after which the
  // windowless console would make the record's grid (132 wide), not this one's.
  if (HWND before = rtlConsoleFrame()) {
    SendMessageA(before, WM_CLOSE, 0, 0);
    ASSERT_TRUE(rtlConsoleSetup(W, H, 8, FALSE));
  }
  ASSERT_EQ(rtlConsoleFrame(), nullptr);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string logPath = std::string(temp) + "rtl_windowless_" + std::to_string(GetCurrentProcessId()) + ".log";
  HANDLE log = CreateFileA(logPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  rtlConsoleSetLogFile(log);
  rtlConsoleSetWindowless(TRUE);
  struct Case {
    const char* what;
    bool abort;
    DWORD flags;
    std::string want;
  } cases[] = {
      {"first solution", false, 0, "\n\nSuccess\nElapsed time: 00:00:00\n"},
      {"all solutions", false, RTL_INIT_ALL,
       "\n\n" + plainBanner(1) + "\n\n" + plainBanner(2) + "\n\n" + plainBanner(3) +
           "\n\nNumber of solutions: 3   Number of backtracks: 0\nElapsed time: 00:00:00\n"},
      {"aborted", true, 0, "\n\n\nTask aborted by user request.\nFailure\nElapsed time: 00:00:00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rtlConsoleClear();
    plan = Plan();
    plan.spin = c.abort;
    release = false;
    start(c.flags);
    if (c.abort) {
      waitEntered();
      EXPECT_EQ(rtlAbortQuery(), 1);
    }
    waitDone();
    EXPECT_EQ(rtlConsoleFrame(), nullptr);
    EXPECT_EQ(rtlConsoleTextWindow(), nullptr);
    EXPECT_EQ(screen(), normalised(c.want));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(rtlRunShown(), RTL_SHOWN_STOPPED);
    EXPECT_TRUE(rtlCloseAllowed());
    EXPECT_EQ(rtlQueryFailed() != 0, c.abort);
  }
  rtlConsoleSetWindowless(FALSE);
  rtlConsoleFlushLog();
  rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
  CloseHandle(log);
  std::string logged;
  if (FILE* f = std::fopen(logPath.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) logged.append(buf, n);
    std::fclose(f);
  }
  DeleteFileA(logPath.c_str());
  size_t at = 0;
  for (const char* line : {"Success\r\n", "Number of solutions: 3   Number of backtracks: 0\r\n",
                           "Task aborted by user request.\r\n"}) {
    at = logged.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in the log:\n" << logged;
    if (at == std::string::npos) break;
  }
  // A console that will be shown opens with its windows again.
  ASSERT_EQ(rtlConsoleOpen(), 1);
  EXPECT_NE(rtlConsoleFrame(), nullptr);
}

TEST_F(Runner, AbortOfAQueryPausedByItself) {
  plan.pause = true;
  start(0);
  waitEntered();
  while (!(rtlRunState() & RTL_RUN_SUSPENDED)) Sleep(1);
  EXPECT_STREQ(rtlPauseButtonText(), "Resume");
  EXPECT_EQ(rtlAbortQuery(), 1);
  waitDone();
  EXPECT_TRUE(tried.empty());
  EXPECT_EQ(screen(), normalised("\n\n\nTask aborted by user request.\nFailure\nElapsed time: 00:00:00\n"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Runner, PauseWaitsForResume) {
  plan.pause = true;
  start(0);
  waitEntered();
  while (!(rtlRunState() & RTL_RUN_SUSPENDED)) Sleep(1);
  char title[64];
  rtlRunTitle(title, sizeof title);
  EXPECT_STREQ(title, "Paused");
  EXPECT_EQ(rtlTogglePause(), 1);
  waitDone();
  EXPECT_EQ(tried, std::vector<int>({2}));
  EXPECT_NE(screen().find("Success"), std::string::npos);
  rtlRunTitle(title, sizeof title);
  EXPECT_STREQ(title, "Stopped");
  EXPECT_EQ(rtlTogglePause(), 0);
}

TEST_F(Runner, StartPausedWaitsForTheUser) {
  rtlSetConsoleFlags(RTL_CON_START_PAUSED);
  start(0);
  EXPECT_EQ(rtlRunState(), (DWORD)RTL_RUN_SUSPENDED);
  EXPECT_EQ(rtlRunShown(), RTL_SHOWN_PAUSED);
  EXPECT_STREQ(rtlPauseButtonText(), "Resume");
  EXPECT_EQ(WaitForSingleObject(entered, 200), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(rtlTogglePause(), 1);
  waitDone();
  EXPECT_EQ(tried, std::vector<int>({2}));
}

TEST_F(Runner, AbortBeforeTheQueryStarted) {
  rtlSetConsoleFlags(RTL_CON_START_PAUSED);
  start(0);
  EXPECT_EQ(rtlAbortQuery(), 1);
  waitDone();
  EXPECT_EQ(WaitForSingleObject(entered, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(screen(), normalised("\n\n\nTask aborted by user request.\nFailure\nElapsed time: 00:00:00\n"));
  EXPECT_EQ(rtlAbortQuery(), 0);
}

TEST_F(Runner, PrioritiesAndTitles) {
  struct Case {
    DWORD flags;
    int priority;
    const char* title;
  } cases[] = {
      {0x100, THREAD_PRIORITY_NORMAL, "Running..."},
      {0x200, THREAD_PRIORITY_BELOW_NORMAL, "Running [priority below normal]..."},
      {0x400, THREAD_PRIORITY_ABOVE_NORMAL, "Running [priority above normal]..."},
      {0x800, THREAD_PRIORITY_IDLE, "Running [priority idle]..."},
  };
  plan.spin = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ResetEvent(entered);
    rtlSetConsoleFlags(c.flags);
    start(0);
    waitEntered();
    EXPECT_EQ(GetThreadPriority(rtlQueryThread()), c.priority);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()),
              c.priority == THREAD_PRIORITY_ABOVE_NORMAL ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_NORMAL);
    char title[64];
    rtlRunTitle(title, sizeof title);
    EXPECT_STREQ(title, c.title);
    rtlAbortQuery();
    waitDone();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  }
}

TEST_F(Runner, RunTimeErrorEndsTheQueryThroughTerminate) {
  plan.raise = RTL_ERR_INTEGER_OVERFLOW;
  run(RTL_INIT_ALL);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Runtime error: Exception 3EAh [1002] at ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("\nInteger Overflow"), std::string::npos);
  EXPECT_EQ(screen(), normalised("\n\nTask aborted.\nNumber of solutions: 0   Number of backtracks: 0\n"
                                 "Elapsed time: 00:00:00\n"));
  EXPECT_EQ(rtlQueryThread(), (HANDLE)NULL);
}

TEST_F(Runner, ErrorInTerminateIsReportedAndTheQueryStillEnds) {
  // A redirection file that cannot be written: Terminate's first new line raises 1015.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zq_runner_redir_" + std::to_string(GetCurrentProcessId()) + ".txt"))
                         .string();
  CloseHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
  plan.redirect = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(plan.redirect, INVALID_HANDLE_VALUE);
  run(0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\nError writing to redirection file"), std::string::npos) << boxes[0];
  EXPECT_EQ(screen(), normalised("\n\nTask aborted.\n"));
  EXPECT_EQ(rtlConsoleGetRedirection(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(rtlQueryThread(), (HANDLE)NULL);
  EXPECT_EQ(rtlHeapBase(), 0u);
  std::filesystem::remove(path);
}

TEST_F(Runner, SecondInitWhileRunningIsRefused) {
  plan.spin = true;
  start(0);
  waitEntered();
  HANDLE first = rtlQueryThread();
  std::string before = screen();
  rtltest::Code other;
  struct Never {
    static int run(RtlStep*, void*) {
      ADD_FAILURE() << "second query ran";
      return RTL_STEP_FAIL;
    }
  };
  EXPECT_EQ(Init(RTL_INIT_ALL, other.nondet(&Never::run, 0, 0)), 0u);
  EXPECT_EQ(rtlQueryThread(), first);
  EXPECT_EQ(InitFlags, 0u);
  EXPECT_EQ(screen(), before);
  rtlAbortQuery();
  waitDone();
}

// A host without a query entry: the run-time state once, with a heap and its thread's big
// integers on it; no query thread.  Ending the session gives the process back as it was.
TEST_F(Runner, ZqRtlInitPreparesTheStateOnce) {
  rtlConsolePrint("x");
  ZqRtlInit();
  EXPECT_NE(rtlHeapBase(), 0u);
  EXPECT_EQ(rtlGmpUsesHeap(), 1);
  EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
  EXPECT_EQ(InitFlags, 0u);
  EXPECT_EQ(rtlQueryThread(), (HANDLE)NULL);
  rtlConsolePrint("y");
  ZqRtlInit();
  EXPECT_EQ(screen(), "x\ny\n");
  rtlEndHostSession();
  EXPECT_EQ(rtlGmpUsesHeap(), 0);
  EXPECT_EQ(rtlHeapBase(), 0u);
}

// A host session's console runs on a thread of its own, as the host takes no messages: it stays
// open for the session (closing is refused), a query of the host prints into it, and ending the
// session closes it.
TEST_F(Runner, ZqRtlInitOpensTheConsoleOnAThreadOfItsOwn) {
  if (HWND before = rtlConsoleFrame()) {  // an earlier query's console, on this thread
    SendMessageA(before, WM_CLOSE, 0, 0);
    ASSERT_EQ(rtlConsoleFrame(), nullptr);
    ASSERT_TRUE(rtlConsoleSetup(W, H, 8, FALSE));
  }
  HWND f = ZqRtlInit();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f, rtlConsoleFrame());
  EXPECT_NE(GetWindowThreadProcessId(f, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(IsWindowVisible(f));
  EXPECT_EQ(ZqRtlInit(), f);
  EXPECT_FALSE(rtlCloseAllowed());
  SendMessageA(f, WM_CLOSE, 0, 0);
  EXPECT_EQ(rtlConsoleFrame(), f) << "the host's console closed";
  run(RTL_INIT_ALL);
  EXPECT_EQ(rtlConsoleFrame(), f);
  EXPECT_NE(screen().find("Number of solutions: 3 "), std::string::npos) << screen();
  rtlEndHostSession();
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
  EXPECT_FALSE(IsWindow(f));
}

// A host session starts from the library's default settings record whatever was there, and a
// record the host hands over from its own thread is applied by the console's thread before
// SetModuleState returns; GetModuleState from the host's thread reads the console back.
TEST_F(Runner, HostSessionRecordsGoThroughTheConsolesThread) {
  if (HWND before = rtlConsoleFrame()) SendMessageA(before, WM_CLOSE, 0, 0);
  ASSERT_EQ(rtlConsoleFrame(), nullptr);
  RtlModuleStateRecord odd;
  rtlModuleStateDefaults(&odd);
  odd.flags = 0x1F;
  odd.width = 80;
  rtlModuleStateSet(&odd, TRUE);
  rtlConsoleRelease();  // the console makes its grid as the record says
  HWND f = ZqRtlInit();
  ASSERT_NE(f, nullptr);
  const DWORD consoleThread = GetWindowThreadProcessId(f, nullptr);
  ASSERT_NE(consoleThread, GetCurrentThreadId());
  RtlModuleStateRecord got;
  got.size = RTL_MODULE_STATE_SIZE;
  ASSERT_EQ(GetModuleState(&got), 1);
  EXPECT_EQ(got.flags, 0x80u) << "the defaults";
  EXPECT_EQ(got.width, 132);
  EXPECT_TRUE(IsWindowVisible(f)) << "the defaults' \"create hidden\" is not the host's";

  RtlModuleStateRecord rec;
  rtlModuleStateDefaults(&rec);
  rec.flags = RTL_CON_STAMP_TIME;
  rec.left = 40, rec.top = 30, rec.right = 540, rec.bottom = 330;
  rec.width = 90, rec.height = 50;
  ASSERT_EQ(SetModuleState(&rec), 1);
  int w = 0, h = 0;
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(rtlConsoleFrame(), f);
  EXPECT_EQ(GetWindowThreadProcessId(f, nullptr), consoleThread);
  RECT r;
  GetWindowRect(f, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.bottom, 330);
  SetWindowPos(f, nullptr, 60, 70, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(GetModuleState(&got), 1);
  EXPECT_EQ(got.left, 60);
  EXPECT_EQ(got.bottom, 370);
  EXPECT_EQ(got.flags, static_cast<DWORD>(RTL_CON_STAMP_TIME));
  rtlEndHostSession();
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
}

std::string decimal(mpz_srcptr z) {
  std::vector<char> buf(mpz_sizeinbase(z, 10) + 2);
  return mpz_get_str(buf.data(), 10, z);
}

// A host (ZqRtlInit) that runs a query: the query works above the host's heap top and gives back
// only its own part, so what the host made before (through the exports, or with GMP on its
// thread) keeps its value, the host's thread stays on the heap, and the host goes on computing.
TEST_F(Runner, QueryInAHostSessionLeavesTheHostsValuesAndHeap) {
  ZqRtlInit();
  ASSERT_NE(rtlHeapBase(), 0u);
  RtlBig* made = BigIntToBig(nullptr, 2147483647);
  made = BigMulBB(nullptr, made, BigMulBB(nullptr, made, made));
  mpz_t own;
  mpz_init_set_str(own, "-123456789012345678901234567890123456789", 10);
  const std::string madeText = decimal((mpz_srcptr)made), ownText = decimal(own);
  const DWORD hostTop = MNEXT;
  plan.bigs = true;  // the query fills the heap with big integers of its own
  run(0);
  EXPECT_TRUE(queryLimbsOnHeap);
  ASSERT_NE(rtlHeapBase(), 0u) << "the query released the host's heap";
  EXPECT_EQ(MNEXT, hostTop);
  EXPECT_EQ(rtlGmpUsesHeap(), 1);
  EXPECT_EQ(decimal((mpz_srcptr)made), madeText);
  EXPECT_EQ(decimal(own), ownText);
  RtlBig* sum = nullptr;
  EXPECT_EQ(rtltest::raisedBy([&] {
              sum = BigAddBB(nullptr, made, made);
              mpz_mul(own, own, own);
            }),
            0u);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(BigCompareBB(sum, BigMulBH(nullptr, made, 2)), 0);
  EXPECT_EQ(decimal(own), "15241578753238836750495351562566681945005334557625361987875019051998750190521");
  mpz_clear(own);  // while its limbs are on the heap, whose blocks GMP never frees
  rtlEndHostSession();
  EXPECT_EQ(rtlHeapBase(), 0u);
}

// However a query ends, what it changed in module data is undone before the next query: the
// first solution stops it, an error or an abort ends it in the middle of the search, or it
// fails.  The second query of each pair runs the same as the first.
TEST_F(Runner, EveryEndOfAQueryLeavesModuleDataAsItWas) {
  struct Case {
    const char* name;
    DWORD flags;
    int raise;
    unsigned failMask;
    std::vector<int> tried;
  } cases[] = {
      {"first solution", 0, 0, 0, {2}},
      {"all solutions", RTL_INIT_ALL, 0, 0, {2, 1, 0}},
      {"run-time error", 0, RTL_ERR_TYPE_CHECK, 0, {}},
      {"failure", 0, 0, 7, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int pass = 0; pass < 2; ++pass) {
      plan = Plan();
      plan.touchModuleData = true;
      plan.raise = c.raise;
      plan.failMask = c.failMask;
      tried.clear();
      boxes.clear();
      run(c.flags);
      EXPECT_EQ(tried, c.tried) << "pass " << pass;
      EXPECT_EQ(moduleWord, 0u) << "pass " << pass;
      EXPECT_EQ(moduleVar, 0u) << "pass " << pass;
      EXPECT_EQ(CP, RTL_NO_CHOICE_POINT);
    }
  }
}

TEST_F(Runner, AbortInTheMiddleOfTheSearchUndoesModuleData) {
  plan.touchModuleData = true;
  plan.spin = true;
  start(0);
  waitEntered();
  EXPECT_EQ(moduleWord, 77u);
  EXPECT_NE(moduleVar, 0u);
  EXPECT_EQ(rtlAbortQuery(), 1);
  waitDone();
  EXPECT_EQ(moduleWord, 0u);
  EXPECT_EQ(moduleVar, 0u);
}

// Pause (n) sleeps n seconds (at least; a loaded machine may take longer) and returns 1.
TEST_F(Runner, PauseWithSecondsSleepsAndReturnsOne) {
  EXPECT_EQ(Pause(0), 1);
  ULONGLONG before = GetTickCount64();
  EXPECT_EQ(Pause(1), 1);
  EXPECT_GE(GetTickCount64() - before, 1000u);
}

// Wherever the query stands when the user aborts it - in a loop of generated code, printing,
// backtracking, waiting for a key, asleep or paused - it ends with the abort message and no
// box, and the next query runs.
TEST_F(Runner, AbortEndsTheQueryWhereverItStands) {
  struct Case {
    const char* name;
    void (*set)(Plan&);
  } cases[] = {
      {"generated code", [](Plan& p) { p.spin = true; }},
      {"printing", [](Plan& p) { p.printLoop = true; }},
      {"backtracking", [](Plan& p) { p.choices = 0x7FFFFFFF, p.failAll = true; }},
      {"waiting for a key", [](Plan& p) { p.waitKey = true; }},
      {"asleep", [](Plan& p) { p.sleepSeconds = 1000; }},
      {"paused by itself", [](Plan& p) { p.pause = true; }},
      {"pausing itself after the abort", [](Plan& p) { p.pauseOnAbort = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plan = Plan();
    c.set(plan);
    rtlKeyFlush();
    ResetEvent(entered);
    start(0);
    waitEntered();
    Sleep(20);
    EXPECT_EQ(rtlAbortQuery(), 1);
    ASSERT_EQ(WaitForSingleObject(queryDone, 20000), WAIT_OBJECT_0);
    while (rtlQueryThread()) Sleep(1);
    std::string text = screen();
    EXPECT_NE(text.find("Task aborted by user request.\nFailure\nElapsed time: 00:00:00\n"), std::string::npos)
        << text;
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(rtlAbortQuery(), 0);
    plan = Plan();
    tried.clear();
    rtlConsoleClear();
    run(0);
    EXPECT_EQ(tried, std::vector<int>({2}));
    EXPECT_EQ(screen(), "Success\nElapsed time: 00:00:00\n");
  }
}

// However a query ends - its first solution, failure, a run-time error, an abort - every line it
// wrote is in its files once it has ended: in a text file it opened, and in its results, which go
// to the redirection file or to the console's log (the log stays open: the console keeps it).
TEST_F(Runner, EveryEndOfAQueryLeavesItsLinesOnDisk) {
  enum End { kSolution, kFailure, kError, kAbort };
  struct Case {
    End end;
    const char* name;
    const char* last;  // what the results end with
  } cases[] = {
      {kSolution, "solution", "Success\n"},
      {kFailure, "failure", "Failure\n"},
      {kError, "run-time error", "Task aborted.\nFailure\n"},
      {kAbort, "abort", "Task aborted by user request.\nFailure\n"},
  };
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("zq_runner_ends_" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  auto read = [](const std::filesystem::path& p) {
    std::string text;
    HANDLE f = CreateFileA(p.string().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    char buf[65536];
    DWORD got = 0;
    while (f != INVALID_HANDLE_VALUE && ReadFile(f, buf, sizeof buf, &got, NULL) && got) text.append(buf, got);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    std::string plain;  // line ends as "\n"
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    return plain;
  };
  const int kLines = 500;  // more than a page of each file, and the rest of one
  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += "line " + std::to_string(i) + "\n";
  for (const Case& c : cases)
    for (bool redirected : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (redirected ? ", redirected" : ", to the log"));
      std::filesystem::path text = dir / "lines.txt", results = dir / (redirected ? "results.txt" : "log.txt");
      std::filesystem::remove(text);
      std::filesystem::remove(results);
      HANDLE log = CreateFileA((dir / "log.txt").string().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
      ASSERT_NE(log, INVALID_HANDLE_VALUE);
      HANDLE before = rtlConsoleSetLogFile(log);
      plan = Plan();
      plan.textFile = text.string();
      plan.lines = kLines;
      if (redirected) plan.redirectTo = results.string();
      if (c.end == kFailure) plan.failAll = true;
      if (c.end == kError) plan.raise = RTL_ERR_INTEGER_OVERFLOW;
      if (c.end == kAbort) plan.waitKey = true;
      boxes.clear();
      ResetEvent(entered);
      start(0);
      if (c.end == kAbort) {
        waitEntered();
        EXPECT_EQ(rtlAbortQuery(), 1);
      }
      waitDone();
      EXPECT_EQ(read(text), expected);
      std::string shown = read(results);
      EXPECT_EQ(shown.find(expected), redirected ? 0u : 1u) << shown;  // the log has Init's new line first
      EXPECT_NE(shown.find(c.last), std::string::npos) << shown;
      EXPECT_EQ(shown.compare(shown.size() - 23, 23, "Elapsed time: 00:00:00\n"), 0) << shown;
      EXPECT_EQ(rtlConsoleSetLogFile(before), log);
      CloseHandle(log);
    }
  std::filesystem::remove_all(dir);
}

// A query that prints into the log file as fast as it can, aborted again and again at whatever
// moment: every abort ends its query with the message in the log, the console's output and the
// log file stay usable from other threads, and the next query runs.
TEST_F(Runner, RepeatedAbortsOfAQueryPrintingToTheLog) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("zq_runner_log_" + std::to_string(GetCurrentProcessId()) + ".txt"))
                         .string();
  HANDLE log = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  HANDLE before = rtlConsoleSetLogFile(log);
  const int kAborts = 24;
  int ended = 0;
  for (int i = 0; i < kAborts; ++i) {
    SCOPED_TRACE(i);
    plan = Plan();
    plan.printLoop = true;
    ResetEvent(entered);
    start(0);
    waitEntered();
    Sleep(i % 4);
    EXPECT_EQ(rtlAbortQuery(), 1);
    if (WaitForSingleObject(queryDone, 10000) != WAIT_OBJECT_0) break;
    while (rtlQueryThread()) Sleep(1);
    ++ended;
    ASSERT_EQ(rtlConsoleGetLogFile(), log);  // the output lock is free and the log still open
    rtlConsolePrint("\n");                    // and can be written from here
  }
  EXPECT_EQ(ended, kAborts);
  plan = Plan();
  tried.clear();
  if (ended == kAborts) {
    run(0);
    EXPECT_EQ(tried, std::vector<int>({2}));
  }
  EXPECT_EQ(rtlConsoleSetLogFile(before), log);
  CloseHandle(log);
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, NULL) && got) text.append(buf, got);
  CloseHandle(f);
  std::filesystem::remove(path);
  int messages = 0;
  for (size_t at = text.find("Task aborted by user request."); at != std::string::npos;
       at = text.find("Task aborted by user request.", at + 1))
    ++messages;
  EXPECT_EQ(messages, kAborts);
  EXPECT_NE(text.rfind("Success\r\nElapsed time: 00:00:00\r\n"), std::string::npos);
}

}  // namespace
