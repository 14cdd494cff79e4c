// Helpers shared by the test programs: bytes as text, and a fresh folder per test.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

}  // namespace zqtest
