// Processes opened by their ids: waiting for their end, finding them among the machine's
// processes, the program they run, and a child of ours seen through such a handle.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <signal.h>
#include <unistd.h>
#include <stdio.h>

#include <string>
#include <algorithm>
#include <vector>

namespace {

// A process whose parent is gone (a shell started it in the background and ended): not ours.
DWORD startOrphan() {
  FILE* f = popen("sleep 600 >/dev/null 2>&1 & echo $!", "r");
  if (!f) return 0;
  unsigned pid = 0;
  if (fscanf(f, "%u", &pid) != 1) pid = 0;
  pclose(f);
  // The background child is a copy of the shell until it has started the program: wait for that
  // (the program's name in the process's command line), so that what the test reads is sleep's.
  for (int tries = 0; pid && tries < 60000; tries++) {
    char path[64], arg[64] = {0};
    snprintf(path, sizeof path, "/proc/%u/cmdline", pid);
    if (FILE* c = fopen(path, "r")) {
      size_t n = fread(arg, 1, sizeof arg - 1, c);
      fclose(c);
      if (n > 0 && std::string(arg).find("sleep") != std::string::npos) break;
    }
    usleep(1000);
  }
  return pid;
}

// Our event helper, started waiting for a new event of its own (the test's name for it).
bool startWaitingHelper(const std::string& tag, HANDLE* event, PROCESS_INFORMATION* pi) {
  std::string name = tag + std::to_string(GetCurrentProcessId());
  *event = CreateEventA(NULL, FALSE, FALSE, name.c_str());
  std::string cl = std::string("\"") + ZQ_EVENT_HELPER + "\" wait " + name;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  *pi = {};
  return *event && CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, pi);
}

std::string narrowOf(const WCHAR* w) {
  std::string s;
  for (; *w; w++) s += static_cast<char>(*w < 0x80 ? *w : '?');
  return s;
}

TEST(Processes, AnotherProcessIsOpenedAndWaitedFor) {
  DWORD pid = startOrphan();
  ASSERT_NE(pid, 0u);
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_NE(h, (HANDLE)NULL);
  EXPECT_EQ(WaitForSingleObject(h, 0), (DWORD)WAIT_TIMEOUT);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);

  std::vector<DWORD> ids(65536);
  DWORD got = 0;
  ASSERT_TRUE(EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &got));
  ids.resize(got / sizeof(DWORD));
  EXPECT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());

  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameExW(h, NULL, path, MAX_PATH), 0u);
  std::string p = narrowOf(path);
  EXPECT_EQ(p.substr(p.rfind('/') + 1), "sleep") << p;

  kill(static_cast<pid_t>(pid), SIGTERM);
  EXPECT_EQ(WaitForSingleObject(h, 60000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(h);
  // An id no process has.
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFF0), (HANDLE)NULL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// The program of a process is ours even where it runs under the emulator, whose file /proc names.
TEST(Processes, TheProgramOfAProcessIsOursNotTheEmulators) {
  HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, (HANDLE)NULL);
  WCHAR a[MAX_PATH], b[MAX_PATH];
  ASSERT_GT(GetModuleFileNameExW(self, NULL, a, MAX_PATH), 0u);
  ASSERT_GT(GetModuleFileNameW(NULL, b, MAX_PATH), 0u);
  EXPECT_EQ(narrowOf(a), narrowOf(b));
  CloseHandle(self);

  // Another of our programs, seen by its id alone: it waits for an event until we have looked.
  HANDLE e = NULL;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(startWaitingHelper("ZqTestProcName", &e, &pi));
  HANDLE other = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(other, (HANDLE)NULL);
  WCHAR c[MAX_PATH];
  ASSERT_GT(GetModuleFileNameExW(other, NULL, c, MAX_PATH), 0u);
  std::string p = narrowOf(c);
  EXPECT_EQ(p, std::string(ZQ_EVENT_HELPER));
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(other);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(e);
}

// A child of ours opened by its id is the same process object as CreateProcess gave: whichever
// handle sees its end, the other sees it too, with the code it ended with.
TEST(Processes, AChildOpenedByItsIdEndsForEveryHandleAtOnce) {
  HANDLE e = NULL;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(startWaitingHelper("ZqTestProcSame", &e, &pi));
  HANDLE other = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(other, (HANDLE)NULL);
  ASSERT_TRUE(TerminateProcess(other, 7));
  ASSERT_EQ(WaitForSingleObject(other, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
  DWORD a = 0, b = 0;
  ASSERT_TRUE(GetExitCodeProcess(other, &a));
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &b));
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 7u);
  CloseHandle(other);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(e);
}

}  // namespace
