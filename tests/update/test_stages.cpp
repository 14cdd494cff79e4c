// The whole update through the program's stages, silent: a stand-in IDE is asked to close, the
// release is installed from the local server, and the IDE is started again with its arguments.
#include <gtest/gtest.h>

#include "update_fixture.h"

#include <psapi.h>

namespace {

std::string hex8(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08x", (unsigned)v);
  return b;
}

TEST(Stages, ASilentUpdateInstallsAndRestartsTheIde) {
  TempDir dir;
  std::string root = dir / "install", site = dir / "site";
  TestCert cert(dir, "server");
  // The installation: the IDE (the stand-in), the installed updater, two files the release
  // changes; the release adds a file in a new sub-folder.
  writeFile(root + "/bin/readme.txt", "");
  std::system(("cp '" ZQ_FAKE_IDE "' '" + root + "/bin/Zoquel' && cp '" ZQ_UPDATE_EXE "' '" + root + "/bin/ZqUpdate.exe'").c_str());
  writeFile(root + "/doc/readme.txt", "old readme");
  writeFile(root + "/lib/data.bin", "old data");
  std::map<std::string, std::string> release = {
      {"doc/readme.txt", "new readme"}, {"lib/data.bin", "new data"}, {"doc/more/added.html", "<p>added</p>"}};
  std::string list = "\xEF\xBB\xBF";
  for (auto& [path, data] : release) {
    writeFile(site + "/upd/" + path, data);
    std::string win = path;
    for (char& c : win)
      if (c == '/') c = '\\';
    list += hex8(updateCrcUpdate(data.data(), data.size(), kUpdCrcStart)) + " " + std::to_string(data.size()) + " 0 \"" + win +
            "\" \r\n";
  }
  writeFile(site + "/upd/update_incr.txt", list);
  TestServer server(site, cert.cert, cert.key);
  setenv("SSL_CERT_FILE", cert.cert.c_str(), 1);
  setenv("ZQUPDATE_SERVER", ("https://127.0.0.1:" + std::to_string(server.port)).c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  std::system(("mkdir -p '" + dir / "data" + "'").c_str());
  std::string log = dir / "ide.log", readyName = "ZqTestStagesReady" + std::to_string(GetCurrentProcessId());
  HANDLE ready = CreateEventA(NULL, FALSE, FALSE, readyName.c_str());
  setenv("ZQ_FAKE_IDE_LOG", log.c_str(), 1);
  setenv("ZQ_FAKE_IDE_READY", readyName.c_str(), 1);

  // The IDE, then the first stage as the IDE starts it.
  std::string ide = root + "/bin/Zoquel";
  std::string cl = "\"" + ide + "\" \"D:\\my proj\\q.zqp\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
  ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
  CallerEvents ev;  // held, so that the first IDE's events outlive it
  ASSERT_TRUE(updateOpenCallerEvents(pi.dwProcessId, &ev));
  std::string first = "\"" + root + "/bin/ZqUpdate.exe\" --_silent   _pid=" + U(updateHex(pi.dwProcessId)) + " _updatedir=\"" +
                      root + "\" _webdir=\"upd\" _restart=\"" + ide + "\" _cmd=\"D:\\my proj\\q.zqp\"";
  PROCESS_INFORMATION up = {};
  ASSERT_TRUE(CreateProcessA(NULL, &first[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &up));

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
  for (HANDLE h : {pi.hProcess, pi.hThread, up.hProcess, up.hThread, ready}) CloseHandle(h);
  unsetenv("ZQUPDATE_SERVER");
  unsetenv("SSL_CERT_FILE");
}

// The generator's window and its saved list: test_windows.cpp.

}  // namespace
