// Helpers shared by the test programs: bytes as text, a fresh folder per test, and a driver of
// modal loops.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace zqtest {

// "0F 85 12 00": the bytes in upper-case hex, one space between them.
inline std::string hex(const BYTE* p, size_t n) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < n; i++) {
    std::snprintf(t, sizeof t, "%02X ", p[i]);
    s += t;
  }
  if (!s.empty()) s.pop_back();
  return s;
}
inline std::string hex(const std::vector<BYTE>& b) { return hex(b.data(), b.size()); }

// A folder of its own for the running test, "PREFIX_PID_TEST" under the host's temporary folder,
// emptied when made and removed with everything in it (read-only entries included) at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            (prefix + "_" + std::to_string(GetCurrentProcessId()) + (t ? std::string("_") + t->name() : ""));
    remove();
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of an entry of the folder.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Writes a file of the folder byte for byte; returns its full name.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return (path_ / name).string();
  }
  // The bytes of a file of the folder ("" when it cannot be read).
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  void remove() {
    std::error_code ec;
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

// Drives a modal loop (a dialog, a menu) from a thread timer as a user would, one step a tick
// while it lives: each tick calls step with the active window, until step returns true (done).
// A step that takes messages itself (a nested modal loop, w32RunUntilIdle) is never entered again
// meanwhile, so no step runs twice or inside another; nor does a step run while messages or
// input wait for the thread (what the last step did is taken first).  The driver gives up after a generous time
// (not a count of ticks, which come slowly under load): it cancels the active dialog rather than
// hang, and timedOut() tells.  One driver a thread at a time.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<bool(HWND)> step, DWORD ceilingMs = 60000)
      : step_(std::move(step)), ceiling_(ceilingMs), start_(GetTickCount()) {
    current() = this;
    timer_ = SetTimer(nullptr, 0, 5, &ModalDriver::tick);
  }
  ~ModalDriver() {
    stop();
    current() = nullptr;
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  bool done() const { return done_; }
  bool timedOut() const { return timedOut_; }

 private:
  static ModalDriver*& current() {
    static thread_local ModalDriver* d = nullptr;
    return d;
  }
  void stop() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalDriver* d = current();
    if (!d || !d->timer_ || d->inStep_) return;
    HWND active = GetActiveWindow();
    if (GetTickCount() - d->start_ > d->ceiling_) {
      d->timedOut_ = true;
      d->stop();
      if (active) EndDialog(active, IDCANCEL);
      return;
    }
    // Like a user who waits for the screen to settle: no step while messages and input wait.
    if (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE))) return;
    d->inStep_ = true;
    bool finished = d->step_(active);
    d->inStep_ = false;
    if (finished) {
      d->done_ = true;
      d->stop();
    }
  }
  std::function<bool(HWND)> step_;
  DWORD ceiling_, start_;
  UINT_PTR timer_ = 0;
  bool inStep_ = false, done_ = false, timedOut_ = false;
};

}  // namespace zqtest
