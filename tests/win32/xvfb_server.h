// One Xvfb server for a whole test program, started before its first test and ended after its
// last, for the tests of the X11 display.  Tests skip themselves when it is not running (Xvfb is
// not installed).  A screen size other than 1024 x 768 and a window manager (openbox) can be
// asked for; the window manager runs once it names itself on the root window.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zqtest {

class XServer : public testing::Environment {
 public:
  // Display numbers are tried from first on, so that programs running side by side keep apart.
  explicit XServer(int first, const char* screen = "1024x768x24", bool windowManager = false)
      : first_(first), screen_(screen), wantWm_(windowManager) {}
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
      std::string cmd = std::string(xvfb) + " :" + num + " -screen 0 " + screen_ + " -nolisten tcp";
      STARTUPINFOA si = quietStartup();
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
    if (running && wantWm_) startWindowManager();
  }
  // The server and the window manager write to no output of the test's: a test program that is
  // killed (its time is up) leaves them behind, and an output they held would keep the test runner
  // waiting for its end.
  static STARTUPINFOA quietStartup() {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // no handles: the null device
    return si;
  }
  // Starts openbox on the server and waits (with a generous bound) until it names itself on the
  // root window; whether it runs.
  bool startWindowManager() {
    const char* openbox = "/usr/bin/openbox";
    if (GetFileAttributesA(openbox) == INVALID_FILE_ATTRIBUTES) return false;
    // On a loaded machine the server may not answer yet when openbox first tries it (openbox then
    // ends at once): it is started again.
    for (int attempt = 0; attempt < 10; attempt++) {
      std::string cmd = std::string(openbox) + " --sm-disable";
      STARTUPINFOA si = quietStartup();
      if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &wm_)) return false;
      bool ended = false;
      for (int i = 0; i < 1200 && !ended; i++) {
        // The check window comes first, its name once the window manager has started.
        if (tool("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id #") != std::string::npos &&
            tool("wmctrl -m").find("Name: ") != std::string::npos) {
          windowManager = true;
          return true;
        }
        ended = WaitForSingleObject(wm_.hProcess, 50) != WAIT_TIMEOUT;
      }
      stopWindowManager();
      if (!ended) return false;
      Sleep(200);
    }
    return false;
  }
  void stopWindowManager() {
    if (!wm_.hProcess) return;
    TerminateProcess(wm_.hProcess, 0);
    WaitForSingleObject(wm_.hProcess, 10000);
    CloseHandle(wm_.hProcess);
    CloseHandle(wm_.hThread);
    wm_ = PROCESS_INFORMATION{};
    windowManager = false;
  }
  // Runs an X11 tool of the host (its arguments after the program's name, in /usr/bin) against
  // the server, ended after 60 s; what it wrote to its standard output.
  static std::string tool(const std::string& line) {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    std::string out = std::string(path) + "zq_xtool_" + std::to_string(GetCurrentProcessId()) + ".txt";
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    HANDLE h = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return "";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = h;
    si.hStdError = h;
    PROCESS_INFORMATION pi{};
    std::string cmd = "/usr/bin/timeout 60 /usr/bin/" + line;
    BOOL ok = CreateProcessA("/usr/bin/timeout", &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
    CloseHandle(h);
    if (!ok) return "";
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    std::string text;
    HANDLE r = CreateFileA(out.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (r != INVALID_HANDLE_VALUE) {
      char buf[4096];
      DWORD got = 0;
      while (ReadFile(r, buf, sizeof buf, &got, NULL) && got) text.append(buf, got);
      CloseHandle(r);
    }
    DeleteFileA(out.c_str());
    return text;
  }
  void TearDown() override {
    stopWindowManager();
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
  static inline bool windowManager = false;  // openbox runs on it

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
  std::string screen_;
  bool wantWm_;
  std::string display_;
  PROCESS_INFORMATION pi{};
  PROCESS_INFORMATION wm_{};
};

}  // namespace zqtest
