// Helpers of the updater's tests: folders of files, snapshots of them, a user interface that
// records what the updater tells the user, and the local test server.
#pragma once
#include "update.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline WString W(const std::string& s) { return updateFromUtf8(s.data(), s.size()); }
inline std::string U(const WString& s) { return updateToUtf8(s); }

// Owns the folder: the destructor deletes it with its contents, so pass a TempDir by reference; a
// copy would delete the same folder when it dies.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char t[] = "/tmp/zqupdXXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

inline void writeFile(const std::string& path, const std::string& data) {
  // path needs a slash: for "/tmp/a/b.txt" the folder "/tmp/a" is made first, with its parents.
  std::string dir = path.substr(0, path.rfind('/'));
  std::system(("mkdir -p '" + dir + "'").c_str());
  std::ofstream(path, std::ios::binary) << data;
}

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every file and folder under dir: relative path -> content ("<dir>" for folders) and mode.
inline void snapshotInto(const std::string& dir, const std::string& rel, std::map<std::string, std::string>* out) {
  DIR* d = opendir((rel.empty() ? dir : dir + "/" + rel).c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
    stat((dir + "/" + r).c_str(), &st);
    // A file holding "hi" with mode 0644 is stored as "hi|mode 420", the mode in decimal; a
    // folder's own mode is not recorded.
    if (S_ISDIR(st.st_mode)) {
      (*out)[r] = "<dir>";
      snapshotInto(dir, r, out);
    } else {
      (*out)[r] = readFile(dir + "/" + r) + "|mode " + std::to_string(st.st_mode & 0777);
    }
  }
  closedir(d);
}
// The map is sorted by path, so two snapshots compare equal whatever order readdir returns.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> m;
  snapshotInto(dir, "", &m);
  return m;
}

struct RecordingUi : UpdateUi {
  std::vector<std::string> boxes;
  std::vector<std::pair<UINT, int>> lines;  // text id, last mark
  std::map<size_t, std::string> rows;
  int answer = IDOK;
  int box(const WString& text, UINT type) override {
    boxes.push_back(U(text));
    return answer;
  }
  // A negative row appends a line and returns its index; passing that index back later changes
  // only the mark and ignores textId. The index is not checked.
  int line(UINT textId, int mark, int row) override {
    if (row < 0) {
      lines.push_back({textId, mark});
      return static_cast<int>(lines.size()) - 1;
    }
    lines[row].second = mark;
    return row;
  }
  void rowStatus(size_t row, const WString& text) override { rows[row] = U(text); }
};

// The test server (server.py) on 127.0.0.1 at a free port, stopped by its process id.
struct TestServer {
  pid_t pid = -1;
  int port = 0;
  TestServer(const std::string& folder, const std::string& cert = "", const std::string& key = "") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      // The server's standard output becomes the pipe, through which the parent learns the port.
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::string script = ZQ_TEST_SERVER;
      if (cert.empty())
        execlp("python3", "python3", script.c_str(), folder.c_str(), (char*)nullptr);
      else
        execlp("python3", "python3", script.c_str(), folder.c_str(), cert.c_str(), key.c_str(), (char*)nullptr);
      // Reached only when execlp fails; _exit keeps the child from running the parent's exit
      // handlers.
      _exit(127);
    }
    // While the parent held this end open, the read loop would never see the end of the pipe if
    // the child died without printing. As it is, the line stays empty and port becomes 0.
    close(fds[1]);
    // The server prints its port once it listens: no waiting by the clock.
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    port = std::atoi(line.c_str());
  }
  void stop() {
    // The guard matters: kill with -1 would signal every process the user may signal. Resetting
    // pid makes the destructor's second call harmless.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  ~TestServer() { stop(); }
};

// Waits until no process runs the program at path.
inline void waitForProgram(const std::string& path) {
  // Each round lists the processes afresh and waits for the first match, so several instances are
  // waited for in turn.
  for (;;) {
    std::vector<DWORD> ids(65536);
    DWORD got = 0;
    ASSERT_TRUE(EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &got));
    HANDLE found = NULL;
    for (DWORD i = 0; i < got / sizeof(DWORD) && !found; i++) {
      HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, ids[i]);
      if (!h) continue;
      WCHAR buf[MAX_PATH];
      DWORD n = GetModuleFileNameExW(h, NULL, buf, MAX_PATH);
      // An exited process can still be listed; a zero wait that times out shows this one is still
      // running.
      if (n > 0 && U(WString(buf, n)) == path && WaitForSingleObject(h, 0) == WAIT_TIMEOUT) found = h;
      else CloseHandle(h);
    }
    if (!found) return;
    ASSERT_EQ(WaitForSingleObject(found, 60000), WAIT_OBJECT_0) << path;
    CloseHandle(found);
  }
}

// A self-signed certificate for 127.0.0.1, made at test time.
struct TestCert {
  std::string cert, key;
  TestCert(const TempDir& dir, const std::string& stem) {
    cert = dir / (stem + ".crt");
    key = dir / (stem + ".key");
    // -nodes leaves the key without a passphrase, and the subjectAltName entry is what clients
    // match an IP address against.
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 "
                      "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "' >/dev/null 2>&1";
    std::system(cmd.c_str());
  }
};

// A small PE image: the headers and two sections of the given contents; stamp is the file
// header's time stamp.
inline std::string makePe(const std::string& text, const std::string& data, unsigned stamp) {
  std::string img(0x400, '\0');
  img[0] = 'M';
  img[1] = 'Z';
  // Little-endian, lowest byte first: 0x00004550 is written as 'P', 'E', 0, 0.
  auto put32 = [&](size_t off, unsigned v) {
    for (int i = 0; i < 4; i++) img[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](size_t off, unsigned v) {
    img[off] = static_cast<char>(v & 0xFF);
    img[off + 1] = static_cast<char>(v >> 8);
  };
  put32(0x3C, 0x80);
  put32(0x80, 0x00004550);
  put16(0x84, 0x14C);
  put16(0x86, 2);
  put32(0x88, stamp);
  put16(0x94, 224);
  // Signature and file header take 24 bytes and the optional header 224, so the section table
  // starts at 0x178; its two 40-byte entries end well before 0x400.
  size_t table = 0x80 + 24 + 224;
  unsigned off = 0x400;
  const std::string* sec[2] = {&text, &data};
  for (int i = 0; i < 2; i++) {
    put32(table + 40 * i + 16, static_cast<unsigned>(sec[i]->size()));
    // Raw data offsets follow the order of the final concatenation: text at 0x400, data at 0x400
    // plus text's size, without alignment padding.
    put32(table + 40 * i + 20, off);
    off += static_cast<unsigned>(sec[i]->size());
  }
  return img + text + data;
}
