// What the command-line programs share: writing to a standard handle and passing what the
// results console shows on to standard output while a query runs.
#pragma once
#include <windows.h>

#include <string>

namespace zqcli {

// All of s to the standard handle which (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE).
inline void writeTo(DWORD which, const std::string& s) {
  HANDLE h = GetStdHandle(which);
  DWORD done = 0;
  for (size_t at = 0; at < s.size(); at += done)
    if (!WriteFile(h, s.data() + at, (DWORD)(s.size() - at), &done, NULL) || done == 0) return;
}

// The results console's log in a temporary file, passed on to standard output as it grows, lines
// ending in "\n".  A line is passed once its line feed is in the log: the console rewrites only
// the line it is writing (a carriage return goes back to its start).  pass may be called from any
// thread.
class ConsoleLog {
 public:
  ConsoleLog() { InitializeCriticalSection(&lock_); }
  ~ConsoleLog() {
    close();
    DeleteCriticalSection(&lock_);
  }
  ConsoleLog(const ConsoleLog&) = delete;
  ConsoleLog& operator=(const ConsoleLog&) = delete;

  // Creates the file; the handle the console writes it through (INVALID_HANDLE_VALUE on failure).
  HANDLE open(LPCSTR prefix) {
    char dir[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, dir) || !GetTempFileNameA(dir, prefix, 0, path_)) return INVALID_HANDLE_VALUE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // GetTempFileName made the file, empty: opened as it is (truncating it would make some file
    // systems write it out as it is closed).
    writer_ = CreateFileA(path_, GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, NULL);
    if (writer_ != INVALID_HANDLE_VALUE)
      reader_ = CreateFileA(path_, GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, NULL);
    if (reader_ == INVALID_HANDLE_VALUE && writer_ != INVALID_HANDLE_VALUE) {
      CloseHandle(writer_);
      writer_ = INVALID_HANDLE_VALUE;
    }
    return writer_;
  }

  // The lines completed since the last call to standard output; with all, the rest of the log too
  // (the console writes no more).
  void pass(bool all) {
    if (reader_ == INVALID_HANDLE_VALUE) return;
    EnterCriticalSection(&lock_);
    std::string bytes;
    LONG high = (LONG)(passed_ >> 32);
    SetFilePointer(reader_, (LONG)(DWORD)passed_, &high, FILE_BEGIN);
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(reader_, buf, sizeof buf, &n, NULL) && n > 0) bytes.append(buf, n);
    size_t end = all ? bytes.size() : bytes.rfind('\n');
    if (end != std::string::npos && end != bytes.size()) ++end;  // through the line feed
    if (end != std::string::npos && end > 0) {
      std::string text;
      text.reserve(end);
      for (size_t i = 0; i < end; i++)
        if (!(bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n')) text += bytes[i];
      writeTo(STD_OUTPUT_HANDLE, text);
      passed_ += end;
    }
    LeaveCriticalSection(&lock_);
  }

  // Closes and deletes the file (the console no longer writes it); pass then does nothing.
  void close() {
    EnterCriticalSection(&lock_);
    if (reader_ != INVALID_HANDLE_VALUE) CloseHandle(reader_);
    if (writer_ != INVALID_HANDLE_VALUE) CloseHandle(writer_);
    reader_ = writer_ = INVALID_HANDLE_VALUE;
    if (path_[0]) DeleteFileA(path_);
    path_[0] = 0;
    LeaveCriticalSection(&lock_);
  }

 private:
  CRITICAL_SECTION lock_;
  char path_[MAX_PATH] = "";
  HANDLE writer_ = INVALID_HANDLE_VALUE, reader_ = INVALID_HANDLE_VALUE;
  unsigned long long passed_ = 0;  // bytes of the log passed on
};

}  // namespace zqcli
