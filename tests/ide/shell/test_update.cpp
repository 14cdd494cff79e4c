// The update check in the test's own process: the updater's outcomes as a stand-in updater
// (tests/ide/shell/fake_updater.cpp, copied as ZqUpdate.exe into the folder the test makes the
// IDE's) signals them, the updater's command line, a second check while one waits, a missing
// updater, the start-up question and its choices, and the events' access list.  The update
// thread's wait is the test's: it hands the thread what the stand-in signalled and, once the
// stand-in has said everything its script holds, the time-out; no case waits ten seconds.
#include "shelltest.h"
#include "acltest.h"

#include <w32/testhooks.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

std::string selfPath() {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, MAX_PATH);
  return std::string(self, n);
}

std::string hex(DWORD v) {
  char t[16];
  wsprintfA(t, "%x", (unsigned)v);
  return t;
}

// ---- what the update thread did -----------------------------------------------------------------
struct Box {
  HWND owner;
  std::string text;
  UINT type;
};
std::mutex gLock;
std::vector<Box> gBoxes;
std::vector<DWORD> gAskedMs;   // the time-out of every wait the thread asked for
std::vector<DWORD> gResults;   // what each wait gave the thread
HANDLE gBoxShown, gAck, gGo, gEnd, gWaiting;
const DWORD kCeiling = 60000;  // only reached when something is broken

int boxHook(HWND owner, LPCSTR text, LPCSTR, UINT type) {
  {
    std::lock_guard<std::mutex> g(gLock);
    gBoxes.push_back({owner, text ? text : "", type});
  }
  SetEvent(gBoxShown);
  return IDOK;
}

// The thread's wait: the stand-in's signals as they come; its end (nothing more will come) as
// the wait's time-out.
DWORD WINAPI scriptedWait(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
  {
    std::lock_guard<std::mutex> g(gLock);
    gAskedMs.push_back(ms);
  }
  SetEvent(gWaiting);
  std::vector<HANDLE> hs(handles, handles + count);
  hs.push_back(gEnd);
  DWORD r = WaitForMultipleObjects((DWORD)hs.size(), hs.data(), all, kCeiling);
  if (r == WAIT_OBJECT_0 + count) r = WAIT_TIMEOUT;
  {
    std::lock_guard<std::mutex> g(gLock);
    gResults.push_back(r);
  }
  if (r < WAIT_OBJECT_0 + count) SetEvent(gAck);
  return r;
}

DWORD WINAPI failingWait(DWORD, const HANDLE*, BOOL, DWORD ms) {
  {
    std::lock_guard<std::mutex> g(gLock);
    gAskedMs.push_back(ms);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

std::vector<UINT> gMainMessages;
LRESULT CALLBACK recordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    gMainMessages.push_back(message);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

const char* kNames[] = {"ZqTestUpdAck", "ZqTestUpdGo", "ZqTestUpdEnd", "ZqTestUpdWaiting"};

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    gIdeInstance = GetModuleHandleA(nullptr);
    gIdeMainThreadId = GetCurrentThreadId();
    w32SetMessageBoxHook(&boxHook);
    WNDCLASSA wc{};
    wc.lpfnWndProc = recordProc;
    wc.hInstance = gIdeInstance;
    wc.lpszClassName = "ZqUpdateTest";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, "ZqUpdateTest", IDE_CAPTION, WS_OVERLAPPEDWINDOW, 10, 10, 600, 400, nullptr, nullptr,
                           gIdeInstance, nullptr);
    ASSERT_NE(main, nullptr);
    gIdeMainWindow = main;
    gIdeMenu = LoadMenuA(gIdeInstance, MAKEINTRESOURCEA(101));
    // Names of the test's own (its process id and a number of its own: a stand-in of an earlier
    // test may still be ending), handed to the stand-in.
    static int serial;
    std::string suffix = hex(GetCurrentProcessId()) + "_" + std::to_string(++serial);
    HANDLE* slots[] = {&gAck, &gGo, &gEnd, &gWaiting};
    const char* vars[] = {"ZQ_FAKE_UPDATER_ACK", "ZQ_FAKE_UPDATER_GO", "ZQ_FAKE_UPDATER_END", nullptr};
    for (int i = 0; i < 4; i++) {
      std::string name = kNames[i] + suffix;
      *slots[i] = CreateEventA(nullptr, i == 2 ? TRUE : FALSE, FALSE, name.c_str());
      ASSERT_NE(*slots[i], nullptr);
      if (vars[i]) SetEnvironmentVariableA(vars[i], name.c_str());
    }
    gBoxShown = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    SetEnvironmentVariableA("ZQ_FAKE_UPDATER_LOG", (dir / "log.txt").c_str());
    CreateDirectoryA((dir / "bin").c_str(), nullptr);
    lstrcpynA(gUpdateProgramFolder, (dir / "bin").c_str(), MAX_PATH);
    gUpdateWait = scriptedWait;
    ulDebugFlags = 0;
    reset();
  }
  void TearDown() override {
    // A check still waiting is let go: its stand-in ends, and the thread's wait with it.
    SetEvent(gGo);
    SetEvent(gEnd);
    waitIdle();
    gUpdateWait = WaitForMultipleObjects;
    gUpdateWaitMs = 10000;
    gUpdateProgramFolder[0] = 0;
    SetEnvironmentVariableA("ZQ_FAKE_UPDATER_EXIT", NULL);
    w32SetMessageBoxHook(nullptr);
    if (gIdeMenu) DestroyMenu(gIdeMenu);
    gIdeMenu = nullptr;
    DestroyWindow(main);
    gIdeMainWindow = nullptr;
    for (HANDLE h : {gAck, gGo, gEnd, gWaiting, gBoxShown}) CloseHandle(h);
  }
  void reset() {
    std::lock_guard<std::mutex> g(gLock);
    gBoxes.clear();
    gAskedMs.clear();
    gResults.clear();
    gMainMessages.clear();
    ResetEvent(gEnd);
    ResetEvent(gBoxShown);
    DeleteFileA((dir / "log.txt").c_str());
  }
  // The stand-in as the IDE's updater, playing the script.
  void installUpdater(const std::string& script) {
    std::error_code ec;
    // Copied once: a stand-in of an earlier case may still be on its way out.
    std::filesystem::copy_file(ZQ_FAKE_UPDATER, dir / "bin/ZqUpdate.exe",
                               std::filesystem::copy_options::skip_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    SetEnvironmentVariableA("ZQ_FAKE_UPDATER_SCRIPT", script.c_str());
  }
  // Until no update thread runs (the ceiling only when it hangs).
  bool waitIdle() {
    DWORD start = GetTickCount();
    while (updateIsRunning()) {
      if (GetTickCount() - start > kCeiling) return false;
      WaitForSingleObject(gBoxShown, 20);
    }
    return true;
  }
  std::vector<Box> boxes() {
    std::lock_guard<std::mutex> g(gLock);
    return gBoxes;
  }
  std::vector<std::string> boxTexts() {
    std::vector<std::string> out;
    for (const Box& b : boxes()) out.push_back(b.text);
    return out;
  }
  // The command line the IDE builds for these switches, with the test's folder as the IDE's.
  std::string expectedLine(const char* silent, const char* local, const char* debug) {
    std::string folder = dir / "bin";
    return "\"" + folder + "\\ZqUpdate.exe\" " + silent + " " + local + " " + debug + " _pid=" +
           hex(GetCurrentProcessId()) + " _updatedir=\"" + folder + "\\..\" _webdir=\"update2014A\" _restart=\"" +
           selfPath() + "\" _cmd=" + updateIdeArguments(GetCommandLineA());
  }
  bool helpItemGrayed() {
    menuUpdateMainMenu();
    HMENU help = GetSubMenu(gIdeMenu, 6);
    return (GetMenuState(help, 40429, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  HWND main = nullptr;
  zqtest::TempFolder dir{"ide_update"};
};

}  // namespace

// Each outcome of the updater, as the stand-in signals it: the box (error icon, owned by the main
// window, also after a silent check), a close request for the main window, and the waits: every
// one for the full ten seconds again.
TEST_F(UpdateCheck, OutcomesOfTheUpdater) {
  const DWORD kTerminate = WAIT_OBJECT_0, kFailed = WAIT_OBJECT_0 + 1, kBusy = WAIT_OBJECT_0 + 2,
              kNone = WAIT_OBJECT_0 + 3;
  struct Case {
    const char* script;
    const char* exitCode;      // the updater's: 1 when the update failed, 0 when it was cancelled
    std::vector<DWORD> waits;  // what the waits gave the thread
    const char* box;
    size_t closes;             // WM_CLOSE posted to the main window
  } cases[] = {
      {"None", "0", {kNone}, "No new updates available\n", 0},
      {"Failed", "0", {kFailed}, "Update cancelled.\n", 0},
      {"Failed", "1", {kFailed}, "Update failed.\n", 0},
      {"Busy,Busy,Busy", "0", {kBusy, kBusy, kBusy, WAIT_TIMEOUT}, "Timed-out waiting for update to finish\n", 0},
      {"AppTerminate,Failed", "0", {kTerminate, kFailed}, "Update cancelled.\n", 1},
      {"Busy,AppTerminate,Busy,None", "0", {kBusy, kTerminate, kBusy, kNone}, "No new updates available\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " exit " + c.exitCode);
    reset();
    installUpdater(c.script);
    SetEnvironmentVariableA("ZQ_FAKE_UPDATER_EXIT", c.exitCode);
    // The thread's routine run here: its result says whether the IDE was asked to close.
    DWORD result = updateThread((LPVOID)1);
    EXPECT_EQ(result, c.closes ? 1u : 0u);
    ASSERT_EQ(WaitForSingleObject(gEnd, kCeiling), WAIT_OBJECT_0) << "the stand-in played its script";
    w32RunUntilIdle();
    EXPECT_EQ(gMainMessages.size(), c.closes);
    std::vector<Box> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, c.box);
    EXPECT_EQ(shown[0].owner, main);
    EXPECT_EQ(shown[0].type & MB_ICONMASK, (UINT)MB_ICONERROR);
    EXPECT_EQ(gResults, c.waits);
    EXPECT_EQ(gAskedMs, std::vector<DWORD>(c.waits.size(), 10000));
    EXPECT_EQ(updateIsRunning(), 0);
  }
}

// A real wait: an updater that says nothing for the wait's time ends the check with the box.
TEST_F(UpdateCheck, SilenceForTheWholeWaitTimesOut) {
  gUpdateWait = WaitForMultipleObjects;
  gUpdateWaitMs = 1;
  installUpdater("Wait");  // says nothing until the test lets it end
  EXPECT_EQ(updateThread(nullptr), 0u);
  SetEvent(gGo);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Timed-out waiting for update to finish\n"});
}

// A wait that fails would fail again at once: the check ends instead of spinning.
TEST_F(UpdateCheck, AFailingWaitEndsTheCheck) {
  gUpdateWait = failingWait;
  installUpdater("Wait");
  EXPECT_EQ(updateThread(nullptr), 0u);
  SetEvent(gGo);
  EXPECT_EQ(gAskedMs.size(), 1u);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Timed-out waiting for update to finish\n"});
}

// The updater's command line as the updater receives it: the switches in their places (empty
// texts for those not given), the process id in lower-case hexadecimal, the quoted paths, and the
// IDE's own arguments unchanged at the end.
TEST_F(UpdateCheck, TheUpdaterGetsItsCommandLine) {
  struct Case {
    int silent;
    DWORD debugFlags;
    const char *s, *l, *d;
  } cases[] = {
      {1, 0, "--_silent", "", ""},
      {0, 0, "", "", ""},
      {0, IDE_DEBUG_UPDATE_DEBUG, "", "", "--_debug"},
      {1, IDE_DEBUG_UPDATE_LOCALHOST, "--_silent", "--_localhost", ""},
      {0, IDE_DEBUG_UPDATE_DEBUG | IDE_DEBUG_UPDATE_LOCALHOST | 0x1, "", "--_localhost", "--_debug"},
  };
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(expected = expectedLine(c.s, c.l, c.d));
    reset();
    installUpdater("None");
    ulDebugFlags = c.debugFlags;
    updateThread(c.silent ? (LPVOID)1 : nullptr);
    ASSERT_EQ(WaitForSingleObject(gEnd, kCeiling), WAIT_OBJECT_0);
    EXPECT_EQ(dir.read("log.txt"), expected + "\n");
  }
}

TEST(UpdateArguments, WhatFollowsTheProgram) {
  struct Case {
    const char* line;
    const char* arguments;
  } cases[] = {
      {"\"C:\\Zq\\Zoquel.exe\" \"D:\\my files\\p.zqp\"", "\"D:\\my files\\p.zqp\""},
      {"\"C:\\Zq\\Zoquel.exe\"", ""},
      {"\"C:\\Zq\\Zoquel.exe\"x.zq", "x.zq"},
      {"C:\\Zq\\Zoquel.exe \t a.zq  \"b  c\" ", "a.zq  \"b  c\" "},
      {"\"C:\\Program Files\\Zq\\Zoquel.exe\" a\"b\" \"\"", "a\"b\" \"\""},
      {"\"C:\\never closed a.zq", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(updateIdeArguments(c.line), c.arguments) << c.line;
}

// While a check waits, Update Check... is gray and a second check is refused with the box; once
// the outcome came, the item is enabled again and a check can start.
TEST_F(UpdateCheck, ASecondCheckWhileOneWaitsIsRefused) {
  EXPECT_FALSE(helpItemGrayed());
  installUpdater("Wait,None");
  ASSERT_EQ(ideDispatchCommand(main, 40429, 0, nullptr), 1);
  ASSERT_EQ(WaitForSingleObject(gWaiting, kCeiling), WAIT_OBJECT_0);
  EXPECT_EQ(updateIsRunning(), 1);
  EXPECT_TRUE(helpItemGrayed());
  EXPECT_EQ(updateCheck(0), 0);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Update already in progress..."});
  SetEvent(gGo);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Update already in progress...", "No new updates available\n"}));
  EXPECT_FALSE(helpItemGrayed());
  ASSERT_EQ(WaitForSingleObject(gEnd, kCeiling), WAIT_OBJECT_0);
  // The command's check is never silent.
  EXPECT_EQ(dir.read("log.txt"), expectedLine("", "", "") + "\n");
}

// No updater beside the IDE: the failure is named with the system error and the command line,
// and the check is over at once (a next one starts, and fails the same way).
TEST_F(UpdateCheck, AMissingUpdaterIsReported) {
  for (int round = 0; round < 2; round++) {
    reset();
    EXPECT_EQ(updateStartThread(1), 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"updateLaunchUpdate(): CreateProcess failed (2) (" +
                                                   expectedLine("--_silent", "", "") + ")"});
    EXPECT_TRUE(gAskedMs.empty());
  }
}

// The start-up question: the radio button preset from the options, and what each way of ending
// the dialog stores and whether the check then runs, silent or not (a missing updater shows the
// command line the check would have started).
TEST_F(UpdateCheck, TheStartUpQuestionAndItsChoices) {
  const DWORD kCheck = IdeFlagCheckUpdates, kAsk = IdeFlagAskBeforeUpdate, kOther = IdeFlagVerbose;
  struct Case {
    const char* name;
    DWORD flags;
    int preset;     // the radio button checked when the dialog opens (0: no dialog)
    int choose;     // the radio button the user clicks (0: none)
    int button;     // the button pressed
    DWORD after;    // the options afterwards
    const char* check;  // the check's switch ("--_silent" or ""), or nullptr for no check
  } cases[] = {
      {"check without asking", kCheck | kOther, 0, 0, 0, kCheck | kOther, "--_silent"},
      {"check now as before", kCheck | kAsk, IDE_UPDATE_SHOWDIALOG, 0, IDOK, kCheck | kAsk, ""},
      {"check now, then by hand", kCheck | kAsk | kOther, IDE_UPDATE_SHOWDIALOG, IDE_UPDATE_MANUAL, IDOK, kOther, ""},
      {"dismissed, automatic from now", kCheck | kAsk, IDE_UPDATE_SHOWDIALOG, IDE_UPDATE_AUTOMATIC,
       IDE_UPDATE_DISMISS, kCheck, nullptr},
      {"dismissed, asking again", kCheck | kAsk, IDE_UPDATE_SHOWDIALOG, 0, IDE_UPDATE_DISMISS, kCheck | kAsk, nullptr},
      {"cancelled: nothing stored", kCheck | kAsk, IDE_UPDATE_SHOWDIALOG, IDE_UPDATE_MANUAL, IDCANCEL, kCheck | kAsk,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    gIDEFlags = c.flags;
    int preset = 0;
    std::string text;
    zqtest::ModalDriver driver([&](HWND active) {
      if (!active || active == main) return false;
      for (int id : {IDE_UPDATE_SHOWDIALOG, IDE_UPDATE_AUTOMATIC, IDE_UPDATE_MANUAL})
        if (IsDlgButtonChecked(active, id) == BST_CHECKED) preset = id;
      char buffer[512] = "";
      GetDlgItemTextA(active, IDE_UPDATE_TEXT, buffer, sizeof buffer);
      text = buffer;
      if (c.choose) EXPECT_TRUE(w32PressDialogButton(active, c.choose));
      EXPECT_TRUE(w32PressDialogButton(active, c.button));
      return true;
    });
    EXPECT_EQ(updateCheck(1), 1);
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(preset, c.preset);
    if (c.preset) {
      EXPECT_EQ(text, "\nIt is recommended that you occasionally check for the latest updates of the Zoquel Compiler.\n\n"
                      "By default, Zoquel will not access the internet without an explicit permission.\n\n"
                      "You can check for updates manually, or automatically each time you start the program.");
    }
    EXPECT_EQ(gIDEFlags, c.after);
    ASSERT_TRUE(waitIdle());
    if (c.check) {
      EXPECT_EQ(boxTexts(), std::vector<std::string>{"updateLaunchUpdate(): CreateProcess failed (2) (" +
                                                     expectedLine(c.check, "", "") + ")"});
    } else {
      EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    }
  }
}

// The preset for every combination of the two options; the question is centred on the main window.
TEST_F(UpdateCheck, TheQuestionShowsTheChoiceOfTheOptions) {
  const DWORD kCheck = IdeFlagCheckUpdates, kAsk = IdeFlagAskBeforeUpdate;
  struct Case {
    DWORD flags;
    int preset;
  } cases[] = {{0, IDE_UPDATE_MANUAL}, {kAsk, IDE_UPDATE_SHOWDIALOG}, {kCheck | kAsk, IDE_UPDATE_SHOWDIALOG},
               {kCheck, IDE_UPDATE_AUTOMATIC}};
  for (const Case& c : cases) {
    gIDEFlags = c.flags;
    int preset = 0;
    zqtest::ModalDriver driver([&](HWND active) {
      if (!active || active == main) return false;
      for (int id : {IDE_UPDATE_SHOWDIALOG, IDE_UPDATE_AUTOMATIC, IDE_UPDATE_MANUAL})
        if (IsDlgButtonChecked(active, id) == BST_CHECKED) preset = preset ? -1 : id;
      // Centred on the main window.
      RECT d, m;
      GetWindowRect(active, &d);
      GetWindowRect(main, &m);
      EXPECT_LE(std::abs((d.left + d.right) - (m.left + m.right)), 1);
      EXPECT_LE(std::abs((d.top + d.bottom) - (m.top + m.bottom)), 1);
      EXPECT_TRUE(w32PressDialogButton(active, IDCANCEL));
      return true;
    });
    EXPECT_EQ(updateAskDialog(main), 0);
    EXPECT_EQ(preset, c.preset) << c.flags;
    EXPECT_EQ(gIDEFlags, c.flags);
  }
}

// A standard user's events are opened to every user: one entry granting full event access to
// the well-known group of all users.
TEST_F(UpdateCheck, TheEventsAccessList) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  ASSERT_EQ(updateMakeEventSecurity(&sa), 1);
  ASSERT_NO_FATAL_FAILURE(zqtest::expectEventAccessForEveryone(sa.lpSecurityDescriptor));
  EXPECT_TRUE(boxTexts().empty());
  updateFreeEventSecurity(&sa);
  EXPECT_EQ(sa.lpSecurityDescriptor, nullptr);
  // The check of an administrator and of a standard user alike reaches the updater.
  for (int admin : {0, 1}) {
    reset();
    w32SetAdministrator(admin);
    installUpdater("None");
    EXPECT_EQ(updateThread(nullptr), 0u) << admin;
    ASSERT_EQ(WaitForSingleObject(gEnd, kCeiling), WAIT_OBJECT_0);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"No new updates available\n"}) << admin;
  }
  w32SetAdministrator(-1);
}

// Start-up with the option to check and to ask: the question comes up, and "Check for Updates
// Now" starts a check that is not silent.
TEST(UpdateAtStartUp, TheQuestionComesFirst) {
  zqtest::TempFolder dir("ide_update_startup");
  SetCurrentDirectoryA(dir.path().string().c_str());
  SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  std::string settings = shelltest::settingsPathFor(dir.path().string());
  CreateDirectoryA((dir / "cfg").c_str(), nullptr);
  CreateDirectoryA(settings.substr(0, settings.find_last_of("/\\")).c_str(), nullptr);
  ASSERT_EQ(iniWriteWholeFile(settings.c_str(), "[IDE]\r\nflags=1572864\r\n"), 0u);  // 0x180000
  CreateDirectoryA((dir / "bin").c_str(), nullptr);
  lstrcpynA(gUpdateProgramFolder, (dir / "bin").c_str(), MAX_PATH);
  gBoxShown = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  gBoxes.clear();
  w32SetMessageBoxHook(&boxHook);
  ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
  ASSERT_EQ(gIDEFlags & 0x180000u, 0x180000u);
  bool asked = false;
  zqtest::ModalDriver driver([&](HWND active) {
    if (!active || !GetDlgItem(active, IDE_UPDATE_DISMISS)) return false;
    asked = true;
    EXPECT_EQ(GetWindow(active, GW_OWNER), gIdeMainWindow);
    EXPECT_TRUE(w32PressDialogButton(active, IDOK));
    return true;
  });
  std::string line = "\"" + selfPath() + "\"";
  ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
  EXPECT_TRUE(asked);
  DWORD start = GetTickCount();
  while (updateIsRunning() && GetTickCount() - start < kCeiling) WaitForSingleObject(gBoxShown, 20);
  std::vector<std::string> texts;
  for (const Box& b : gBoxes) texts.push_back(b.text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].find("updateLaunchUpdate(): CreateProcess failed (2) (\"" + (dir / "bin") + "\\ZqUpdate.exe\"    _pid="),
            0u)
      << texts[0];
  DestroyWindow(gIdeMainWindow);
  w32RunUntilIdle();
  w32SetMessageBoxHook(nullptr);
  gUpdateProgramFolder[0] = 0;
}
