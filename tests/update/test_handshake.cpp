// The updater and the IDE: the IDE's events, asking it to close and waiting for it, and starting
// it again with its own arguments (against a stand-in IDE program).
#include <gtest/gtest.h>

#include "update_fixture.h"
#include "acltest.h"
#include <w32/testhooks.h>

namespace {

struct Handshake : ::testing::Test {
  TempDir dir;
  std::string log = dir / "ide.log";
  std::string readyName = "ZqTestIdeReady" + std::to_string(GetCurrentProcessId());
  // The stand-in IDE's own copy: tests that run at the same time must not see each other's IDE.
  std::string idePath = dir / "Zoquel";
  HANDLE ready = NULL;
  RecordingUi ui;

  void SetUp() override {
    std::system(("cp '" ZQ_FAKE_IDE "' '" + idePath + "'").c_str());
    ready = CreateEventA(NULL, FALSE, FALSE, readyName.c_str());
    setenv("ZQ_FAKE_IDE_LOG", log.c_str(), 1);
    setenv("ZQ_FAKE_IDE_READY", readyName.c_str(), 1);
  }
  void TearDown() override {
    CloseHandle(ready);
    unsetenv("ZQ_FAKE_IDE_STUBBORN");
  }

  // Starts the stand-in IDE and waits until its events exist; its process id.
  DWORD startIde(const std::string& args, HANDLE* process) {
    std::string cl = "\"" + idePath + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 0;
    CloseHandle(pi.hThread);
    *process = pi.hProcess;
    return WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0 ? pi.dwProcessId : 0;
  }

  std::vector<std::string> logLines() {
    std::vector<std::string> out;
    std::stringstream s(readFile(log));
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
  }
};

TEST_F(Handshake, TheIdeIsClosedAndStartedAgainWithItsArguments) {
  HANDLE ide = NULL;
  DWORD pid = startIde("first.zqp", &ide);
  ASSERT_NE(pid, 0u);
  UpdateArgs a = updateParseArgs(W("\"ZqUpdate.exe\" --_userupdate _pid=" + U(updateHex(pid)) + " _updatedir=\"" + dir.path +
                                   "\" _webdir=\"update2014A\" _restart=\"" + idePath +
                                   "\" _cmd=\"D:\\my proj\\q.zqp\" --_update"));
  ASSERT_TRUE(updateArgsComplete(a));
  CallerEvents ev;
  ASSERT_TRUE(updateOpenCallerEvents(a.pid, &ev));
  EXPECT_TRUE(updateProgramRunning(a.restart));
  ASSERT_TRUE(updateWaitForCaller(a, ev.appTerminate, ui));
  EXPECT_EQ(WaitForSingleObject(ide, 0), WAIT_OBJECT_0);  // it ended on the request
  DWORD code = 9;
  GetExitCodeProcess(ide, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(ide);
  updateCloseEvents(&ev);
  EXPECT_FALSE(updateProgramRunning(a.restart));

  StageEvents own;
  ASSERT_TRUE(updateCreateStageEvents(GetCurrentProcessId(), &own));
  ASSERT_TRUE(updateRestartCaller(a, own.restartOk, ui));
  EXPECT_EQ(WaitForSingleObject(own.restartOk, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 2u);
  // The restarted IDE got its arguments as they were.
  std::string second = lines[1];
  size_t bar = second.find('|');
  EXPECT_EQ(second.substr(bar), "|D:\\my proj\\q.zqp|--_update");
  // End it through its own event.
  DWORD again = static_cast<DWORD>(std::stoul(second.substr(0, bar)));
  CallerEvents ev2;
  ASSERT_TRUE(updateOpenCallerEvents(again, &ev2));
  HANDLE p2 = OpenProcess(SYNCHRONIZE, FALSE, again);
  SetEvent(ev2.appTerminate);
  EXPECT_EQ(WaitForSingleObject(p2, 60000), WAIT_OBJECT_0);
  CloseHandle(p2);
  updateCloseEvents(&ev2);
  updateCloseEvents(&own);
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_EQ(ui.lines.size(), 2u);
  EXPECT_EQ(ui.lines[0].first, 148u);
  EXPECT_EQ(ui.lines[1].first, 143u);
  for (auto& l : ui.lines) EXPECT_EQ(l.second, kMarkDone);
}

TEST_F(Handshake, AnIdeThatStaysIsLeftWhenTheUserCancels) {
  setenv("ZQ_FAKE_IDE_STUBBORN", "1", 1);
  HANDLE ide = NULL;
  DWORD pid = startIde("first.zqp", &ide);
  ASSERT_NE(pid, 0u);
  UpdateArgs a;
  a.pid = pid;
  a.restart = W(idePath);
  CallerEvents ev;
  ASSERT_TRUE(updateOpenCallerEvents(pid, &ev));
  ui.answer = IDCANCEL;
  bool cancelled = false;
  EXPECT_FALSE(updateWaitForCaller(a, ev.appTerminate, ui, &cancelled));
  EXPECT_TRUE(cancelled);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].compare(0, 41, "The calling application is still active!\n"), 0) << ui.boxes[0];
  EXPECT_EQ(ui.lines.back().second, kMarkFailed);
  TerminateProcess(ide, 0);
  WaitForSingleObject(ide, 60000);
  CloseHandle(ide);
  updateCloseEvents(&ev);
  // No IDE, no events: the stages cannot talk to it.
  EXPECT_FALSE(updateOpenCallerEvents(pid, &ev));
  // An IDE that cannot be waited for is no cancel: the wait failed.
  cancelled = true;
  EXPECT_FALSE(updateWaitForCaller(a, NULL, ui, &cancelled));
  EXPECT_FALSE(cancelled);
}


// The stage's events are created with inheritable handles; a process that is not an
// administrator gives them an access list of one entry, full event access for the group of all
// users (so that the elevated stage can open them); an administrator's have default security.
TEST(EventSecurity, InheritableAndOpenToEveryUserUnlessAdministrator) {
  for (bool administrator : {false, true}) {
    SCOPED_TRACE(administrator ? "administrator" : "standard user");
    SECURITY_ATTRIBUTES sa;
    ASSERT_TRUE(updateMakeEventSecurity(administrator, &sa));
    EXPECT_EQ(sa.nLength, sizeof sa);
    EXPECT_TRUE(sa.bInheritHandle);
    if (administrator) {
      EXPECT_EQ(sa.lpSecurityDescriptor, nullptr);
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(zqtest::expectEventAccessForEveryone(sa.lpSecurityDescriptor));
    updateFreeEventSecurity(&sa);
    EXPECT_EQ(sa.lpSecurityDescriptor, nullptr);
  }
  // Made as either, the five events are there to be opened by name.
  for (int admin : {0, 1}) {
    w32SetAdministrator(admin);
    StageEvents own;
    ASSERT_TRUE(updateCreateStageEvents(0x7A00 + admin, &own));
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, updateEventName(TEXT("RestartOk"), 0x7A00 + admin).c_str());
    EXPECT_NE(opened, nullptr);
    if (opened) CloseHandle(opened);
    updateCloseEvents(&own);
  }
  w32SetAdministrator(-1);
}

}  // namespace
