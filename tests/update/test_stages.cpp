// The whole update through the program's stages, silent: a stand-in IDE is asked to close, the
// release is installed from the local server, and the IDE is started again with its arguments.
#include <gtest/gtest.h>

#include "update_fixture.h"

#include <psapi.h>

#include <memory>

namespace {

std::string hex8(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", (unsigned)v);
  return b;
}

// An installation and its release on the local server: the IDE (the stand-in), the installed
// updater, two files the release changes; the release adds a file in a new sub-folder.
struct Release {
  TempDir dir;
  std::string root = dir / "install", site = dir / "site";
  std::map<std::string, std::string> files = {
      {"doc/readme.txt", "new readme"}, {"lib/data.bin", "new data"}, {"doc/more/added.html", "<p>added</p>"}};
  std::string ide = root + "/bin/Zoquel";
  std::string log = dir / "ide.log", readyName = "ZqTestStagesReady" + std::to_string(GetCurrentProcessId());
  HANDLE ready = NULL;
  TestCert cert{dir, "server"};
  std::unique_ptr<TestServer> server;

  Release() {
    writeFile(root + "/bin/readme.txt", "");
    std::system(("cp '" ZQ_FAKE_IDE "' '" + ide + "' && cp '" ZQ_UPDATE_EXE "' '" + root + "/bin/ZqUpdate.exe'").c_str());
    writeFile(root + "/doc/readme.txt", "old readme");
    writeFile(root + "/lib/data.bin", "old data");
    std::string list = "\xEF\xBB\xBF";
    for (auto& [path, data] : files) {
      writeFile(site + "/upd/" + path, data);
      std::string win = path;
      for (char& c : win)
        if (c == '/') c = '\\';
      list += hex8(updateCrcUpdate(data.data(), data.size(), kUpdCrcStart)) + " " + std::to_string(data.size()) + " 0 \"" +
              win + "\" \r\n";
    }
    writeFile(site + "/upd/update_incr.txt", list);
    server = std::make_unique<TestServer>(site, cert.cert, cert.key);
    setenv("SSL_CERT_FILE", cert.cert.c_str(), 1);
    setenv("ZQUPDATE_SERVER", ("https://127.0.0.1:" + std::to_string(server->port)).c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    std::system(("mkdir -p '" + dir / "data" + "'").c_str());
    ready = CreateEventA(NULL, FALSE, FALSE, readyName.c_str());
    setenv("ZQ_FAKE_IDE_LOG", log.c_str(), 1);
    setenv("ZQ_FAKE_IDE_READY", readyName.c_str(), 1);
  }
  ~Release() {
    CloseHandle(ready);
    unsetenv("ZQUPDATE_SERVER");
    unsetenv("SSL_CERT_FILE");
  }
  // The IDE started with its arguments, once it has its events.
  bool startIde(PROCESS_INFORMATION* pi) {
    std::string cl = "\"" + ide + "\" \"D:\\my proj\\q.zqp\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, pi) &&
           WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;
  }
  // The first stage as the IDE of that process id starts it, silent.
  bool startFirstStage(DWORD idePid, PROCESS_INFORMATION* up) {
    std::string first = "\"" + root + "/bin/ZqUpdate.exe\" --_silent   _pid=" + U(updateHex(idePid)) + " _updatedir=\"" +
                        root + "\" _webdir=\"upd\" _restart=\"" + ide + "\" _cmd=\"D:\\my proj\\q.zqp\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcessA(NULL, &first[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, up);
  }
};

TEST(Stages, ASilentUpdateInstallsAndRestartsTheIde) {
  Release r;
  const std::string &root = r.root, &log = r.log;
  const std::map<std::string, std::string>& release = r.files;
  TempDir& dir = r.dir;
  HANDLE ready = r.ready;
  // The IDE, then the first stage as the IDE starts it.
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(r.startIde(&pi));
  CallerEvents ev;  // held, so that the first IDE's events outlive it
  ASSERT_TRUE(updateOpenCallerEvents(pi.dwProcessId, &ev));
  PROCESS_INFORMATION up = {};
  ASSERT_TRUE(r.startFirstStage(pi.dwProcessId, &up));

  // The first IDE is asked to close and ends; the restarted one reports.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  // The stages end: the first stage, the user copy and the elevated stage (both run the copy),
  // and the removal process (the installed updater).
  EXPECT_EQ(WaitForSingleObject(up.hProcess, 60000), WAIT_OBJECT_0);
  std::string copy = dir / ("data/ZqUpdate" + std::to_string(up.dwProcessId) + ".exe");
  waitForProgram(copy);
  waitForProgram(root + "/bin/ZqUpdate.exe");
  for (auto& [path, data] : release) EXPECT_EQ(readFile(root + "/" + path), data) << path;
  EXPECT_EQ(access((root + "/__$$tmpZqupdateBackup").c_str(), F_OK), -1);
  EXPECT_EQ(access(copy.c_str(), F_OK), -1);  // the user copy removed itself
  // The restarted IDE got the arguments the first one had.
  std::stringstream s(readFile(log));
  std::vector<std::string> lines;
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(lines[1].find('|')), "|D:\\my proj\\q.zqp");
  // End it.
  DWORD again = static_cast<DWORD>(std::stoul(lines[1]));
  CallerEvents ev2;
  ASSERT_TRUE(updateOpenCallerEvents(again, &ev2));
  HANDLE p2 = OpenProcess(SYNCHRONIZE, FALSE, again);
  SetEvent(ev2.appTerminate);
  EXPECT_EQ(WaitForSingleObject(p2, 60000), WAIT_OBJECT_0);
  CloseHandle(p2);
  updateCloseEvents(&ev2);
  // Nothing was reported as failed to the first IDE.
  EXPECT_EQ(WaitForSingleObject(ev.failed, 0), (DWORD)WAIT_TIMEOUT);
  updateCloseEvents(&ev);
  for (HANDLE h : {pi.hProcess, pi.hThread, up.hProcess, up.hThread}) CloseHandle(h);
}

// The IDE waits for the outcome on the first stage, the process it started, which hands the
// update over to the user copy.  A copy that fails while the IDE is still there (here it cannot
// wait for the IDE, whose process is gone while its events stay) sets the IDE's Failed, and the
// first stage ends with the failure's exit code, as when it fails itself: the IDE says "Update
// failed.", not "Update cancelled.".  Nothing is installed.
TEST(Stages, AFailureOfTheUserCopyIsTheFirstStagesFailure) {
  Release r;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(r.startIde(&pi));
  CallerEvents ev;  // held: the IDE's events outlive its process
  ASSERT_TRUE(updateOpenCallerEvents(pi.dwProcessId, &ev));
  SetEvent(ev.appTerminate);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  PROCESS_INFORMATION up = {};
  ASSERT_TRUE(r.startFirstStage(pi.dwProcessId, &up));
  EXPECT_EQ(WaitForSingleObject(ev.failed, 60000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(up.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 9;
  GetExitCodeProcess(up.hProcess, &code);
  EXPECT_EQ(code, (DWORD)kUpdExitFailed);
  waitForProgram(r.dir / ("data/ZqUpdate" + std::to_string(up.dwProcessId) + ".exe"));
  EXPECT_EQ(readFile(r.root + "/doc/readme.txt"), "old readme");
  EXPECT_EQ(readFile(r.root + "/lib/data.bin"), "old data");
  updateCloseEvents(&ev);
  CloseHandle(up.hProcess);
  CloseHandle(up.hThread);
}

// The generator's window and its saved list: test_windows.cpp.

}  // namespace
