// One Xvfb server for a whole test program, started before its first test and ended after its
// last, for the tests of the X11 display.  Tests skip themselves when it is not running (Xvfb is
// not installed).
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zqtest {

class XServer : public testing::Environment {
 public:
  // Display numbers are tried from first on, so that programs running side by side keep apart.
  explicit XServer(int first) : first_(first) {}
  void SetUp() override {
    const char* xvfb = "/usr/bin/Xvfb";
    if (GetFileAttributesA(xvfb) == INVALID_FILE_ATTRIBUTES) return;
    // A display nobody uses: programs run side by side, each with its own server.  A number
    // another server took meanwhile makes ours end at once; then the next one is tried.
    for (int attempt = 0; attempt < 20 && !running; attempt++) {
      int n = first_ + static_cast<int>((GetCurrentProcessId() + attempt * 37) % 300);
      std::string num = std::to_string(n), sock = "/tmp/.X11-unix/X" + num;
      if (GetFileAttributesA(("/tmp/.X" + num + "-lock").c_str()) != INVALID_FILE_ATTRIBUTES ||
          GetFileAttributesA(sock.c_str()) != INVALID_FILE_ATTRIBUTES)
        continue;
      std::string cmd = std::string(xvfb) + " :" + num + " -screen 0 1024x768x24 -nolisten tcp";
      STARTUPINFOA si{};
      si.cb = sizeof si;
      if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return;
      for (int i = 0; i < 500 && GetFileAttributesA(sock.c_str()) == INVALID_FILE_ATTRIBUTES &&
                      WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;
           i++)
        Sleep(20);
      Sleep(500);  // the socket comes a little before the server answers
      // Two programs may have started a server for the same number at once: the one that lost
      // can be slow to notice and end, so the lock file, which names the server that owns the
      // display, decides.  A server that does not own it is ended and the next number tried.
      if (!ownsDisplay(num)) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        continue;
      }
      SetEnvironmentVariableA("DISPLAY", (":" + num).c_str());
      running = true;
      display_ = num;
    }
  }
  void TearDown() override {
    if (!running) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // A server ended so leaves its lock and socket behind: without them gone, the numbers would
    // all look taken after enough runs.
    std::string lock = "/tmp/.X" + display_ + "-lock";  // read-only as the server leaves it
    SetFileAttributesA(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(lock.c_str());
    DeleteFileA(("/tmp/.X11-unix/X" + display_).c_str());
  }
  // The server ended before the program ends, as a display server can go away under a program.
  void end() {
    TearDown();
    running = false;
  }
  static inline bool running = false;

 private:
  // 1 when our server still runs and the display's lock file holds its process id.
  bool ownsDisplay(const std::string& num) {
    std::string lock = "/tmp/.X" + num + "-lock";
    for (int i = 0; i < 500; i++) {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT) return false;
      HANDLE f = CreateFileA(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
      if (f != INVALID_HANDLE_VALUE) {
        char text[32] = {};
        DWORD got = 0;
        BOOL ok = ReadFile(f, text, sizeof text - 1, &got, NULL);
        CloseHandle(f);
        if (ok && got >= 11) return std::strtoul(text, nullptr, 10) == pi.dwProcessId;
      }
      Sleep(20);  // the lock is written as the server starts: waiting for another process
    }
    return false;
  }
  int first_;
  std::string display_;
  PROCESS_INFORMATION pi{};
};

}  // namespace zqtest
