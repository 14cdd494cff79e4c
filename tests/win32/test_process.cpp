// Processes: command lines, exit codes, waiting, standard handles, environment blocks, the qemu
// fallback, exec failures, termination, and what a process knows of itself.
//
// The program is its own child: started with "--child MODE ...", it does what MODE says instead of
// running the tests.
#include <windows.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void put(HANDLE h, const std::string& s) {
  DWORD n;
  WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, NULL);
}

// The lines "d0" .. of the errlines child, by OutputDebugStringA.
DWORD WINAPI debugLines(LPVOID count) {
  char line[32];
  for (int i = 0; i < *static_cast<int*>(count); i++) {
    wsprintfA(line, "d%d\n", i);
    OutputDebugStringA(line);
  }
  return 0;
}

int childMain(int argc, char** argv) {
  std::string mode = argv[2];
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (mode == "echo") {  // every argument, NUL-terminated, as the program got them
    for (int i = 0; i < argc; i++) put(out, std::string(argv[i]) + '\0');
    return 0;
  }
  if (mode == "exit") return std::atoi(argv[3]);
  if (mode == "abort") std::abort();
  if (mode == "cat") {  // standard input to standard output; a word on standard error
    char buf[256];
    DWORD n;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &n, NULL) && n > 0)
      put(out, std::string(buf, n));
    put(GetStdHandle(STD_ERROR_HANDLE), "err");
    return 0;
  }
  if (mode == "env") {
    char buf[256];
    DWORD n = GetEnvironmentVariableA(argv[3], buf, sizeof buf);
    put(out, n ? std::string(buf, n) : std::string("<unset>"));
    return 0;
  }
  if (mode == "cwd") {
    char buf[MAX_PATH];
    put(out, std::string(buf, GetCurrentDirectoryA(sizeof buf, buf)));
    return 0;
  }
  if (mode == "self") {
    char buf[MAX_PATH];
    put(out, std::string(buf, GetModuleFileNameA(NULL, buf, sizeof buf)) + '\0' + GetCommandLineA());
    return 0;
  }
  if (mode == "selfaway") {  // the program's own name after a change of the current folder
    SetCurrentDirectoryA(argv[3]);
    char buf[MAX_PATH];
    put(out, std::string(buf, GetModuleFileNameA(NULL, buf, sizeof buf)));
    return 0;
  }
  if (mode == "lock") {  // tries to lock a range of a file: PATH OFFSET LENGTH
    HANDLE f = CreateFileA(argv[3], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    BOOL ok = LockFile(f, std::atoi(argv[4]), 0, std::atoi(argv[5]), 0);
    put(out, ok ? "locked" : GetLastError() == ERROR_LOCK_VIOLATION ? "violation" : "error");
    CloseHandle(f);
    return 0;
  }
  if (mode == "sleep") Sleep(INFINITE);
  if (mode == "errlines") {  // COUNT lines "w<i>" by WriteFile on standard error while a second
                             // thread writes COUNT lines "d<i>" there by OutputDebugStringA
    static int count;
    count = std::atoi(argv[3]);
    HANDLE t = CreateThread(NULL, 0, debugLines, &count, 0, NULL);
    char line[32];
    for (int i = 0; i < count; i++) {
      wsprintfA(line, "w%d\n", i);
      put(GetStdHandle(STD_ERROR_HANDLE), line);
    }
    WaitForSingleObject(t, INFINITE);
    return 0;
  }
  return 99;
}

std::string self() {
  char buf[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, buf, sizeof buf);
  return std::string(buf, n);
}

std::string readAll(HANDLE r) {
  std::string s;
  char buf[512];
  DWORD n;
  while (ReadFile(r, buf, sizeof buf, &n, NULL) && n > 0) s.append(buf, n);
  return s;
}

struct Outcome {
  bool started = false;
  DWORD error = 0;
  std::string out;
  DWORD exitCode = 0;
};

// Runs a command line with standard output captured, and waits for it.
Outcome run(const std::string& cmdLine, LPVOID env = NULL, LPCSTR dir = NULL, LPCSTR app = NULL) {
  Outcome r;
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE rd, wr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return r;
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = NULL;
  si.hStdOutput = wr;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::vector<char> cl(cmdLine.begin(), cmdLine.end());
  cl.push_back(0);
  r.started = CreateProcessA(app, cl.data(), NULL, NULL, TRUE, 0, env, dir, &si, &pi) != FALSE;
  r.error = GetLastError();
  CloseHandle(wr);
  if (r.started) {
    r.out = readAll(rd);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &r.exitCode));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(rd);
  return r;
}

std::vector<std::string> split0(const std::string& s) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find('\0', i);
    if (j == std::string::npos) j = s.size();
    v.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return v;
}

class ProcessDir : public ::testing::Test {
 protected:
  zqtest::TempFolder tmp_{"zq-proc"};
  fs::path dir_ = tmp_.path();
};

}  // namespace

TEST(Process, ArgumentsAsTheCRuntimeParsesThem) {
  struct {
    const char* tail;
    std::vector<std::string> args;
  } cases[] = {
      {R"("a b c" d e)", {"a b c", "d", "e"}},
      {R"("ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
      {R"(a\\\b d"e f"g h)", {"a\\\\\\b", "de fg", "h"}},
      {R"(a\\\"b c d)", {"a\\\"b", "c", "d"}},
      {R"(a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
      {R"("" x)", {"", "x"}},
      {"\ttab\t \"un ended", {"tab", "un ended"}},
      {"caf\xE9", {"caf\xC3\xA9"}},  // 1252 in, UTF-8 on the host
  };
  for (auto& c : cases) {
    Outcome r = run("\"" + self() + "\" --child echo " + c.tail);
    ASSERT_TRUE(r.started) << r.error;
    std::vector<std::string> want{self(), "--child", "echo"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(split0(r.out), want) << c.tail;
  }
  // The program named apart from the command line.  (argv[0] is the command line's, but a
  // binfmt_misc entry without the P flag puts the program's path there instead.)
  Outcome r = run("name-in-argv0 --child echo", NULL, NULL, self().c_str());
  ASSERT_TRUE(r.started);
  auto got = split0(r.out);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0] == "name-in-argv0" || got[0] == self()) << got[0];
  EXPECT_EQ(got[2], "echo");
}

TEST(Process, ExitCodesAndWaiting) {
  Outcome r = run(self() + " --child exit 42");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 42u);
  r = run(self() + " --child abort");
  EXPECT_EQ(r.exitCode, 3u);  // as abort() ends a Windows program

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::string cl = self() + " --child sleep";
  ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
  EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
  EXPECT_NE(pi.dwProcessId, GetCurrentProcessId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 77u);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already gone
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// Standard error as a file that two threads write at once, one through its handle, the other
// through what the layer writes there itself (debug output without a debugger; a message box
// without a display is written the same way): every line of both is in the file.
TEST_F(ProcessDir, StandardErrorFileKeepsTheLinesOfTwoWriters) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  std::string path = (dir_ / "err.txt").string();
  HANDLE err = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL);
  ASSERT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdError = err;
  PROCESS_INFORMATION pi;
  const int count = 20000;
  std::string cl = self() + " --child errlines " + std::to_string(count);
  SetEnvironmentVariableA("ZQ_QUIET_DEBUG_OUTPUT", NULL);
  ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi));
  CloseHandle(err);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::ifstream in(path);
  std::set<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.insert(s);
  int missing = 0;
  std::string first;
  for (char who : {'w', 'd'})
    for (int i = 0; i < count; i++)
      if (!lines.count(who + std::to_string(i)) && !missing++) first = who + std::to_string(i);
  EXPECT_EQ(missing, 0) << "the first missing line: " << first;
  EXPECT_EQ(lines.size(), 2u * count);
}

TEST(Process, StandardHandlesRedirected) {
  HANDLE inR, inW, outR, outW, errR, errW;
  ASSERT_TRUE(CreatePipe(&inR, &inW, NULL, 0));
  ASSERT_TRUE(CreatePipe(&outR, &outW, NULL, 0));
  ASSERT_TRUE(CreatePipe(&errR, &errW, NULL, 0));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  si.hStdOutput = outW;
  si.hStdError = errW;
  PROCESS_INFORMATION pi;
  std::string cl = self() + " --child cat";
  ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi));
  CloseHandle(inR);
  CloseHandle(outW);
  CloseHandle(errW);
  put(inW, "hello through a pipe");
  CloseHandle(inW);
  EXPECT_EQ(readAll(outR), "hello through a pipe");
  EXPECT_EQ(readAll(errR), "err");
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  CloseHandle(outR);
  CloseHandle(errR);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST_F(ProcessDir, EnvironmentAndDirectory) {
  static const char block[] = "ZQ_A=1\0ZQ_B=caf\xE9\0\0";
  EXPECT_EQ(run(self() + " --child env ZQ_B", (LPVOID)block).out, "caf\xE9");
  EXPECT_EQ(run(self() + " --child env PATH", (LPVOID)block).out, "<unset>");  // the block is all
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_INHERITED", "yes"));
  EXPECT_EQ(run(self() + " --child env ZQ_INHERITED").out, "yes");
  SetEnvironmentVariableA("ZQ_INHERITED", NULL);
  EXPECT_EQ(run(self() + " --child env ZQ_INHERITED").out, "<unset>");

  EXPECT_EQ(run(self() + " --child cwd", NULL, dir_.string().c_str()).out, dir_.string());
  Outcome r = run(self() + " --child cwd", NULL, (dir_ / "missing").string().c_str());
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, (DWORD)ERROR_DIRECTORY);
}

TEST_F(ProcessDir, FindingProgramsAndExecFailures) {
  std::ofstream(dir_ / "text") << "no interpreter line\n";
  fs::permissions(dir_ / "text", fs::perms::owner_all);
  std::ofstream(dir_ / "noexec") << "#!/bin/sh\n";
  fs::permissions(dir_ / "noexec", fs::perms::owner_read | fs::perms::owner_write);
  struct {
    std::string cmd;
    DWORD error;
  } cases[] = {
      {"zq-no-such-program-anywhere", ERROR_FILE_NOT_FOUND},
      {(dir_ / "missing").string(), ERROR_FILE_NOT_FOUND},
      {(dir_ / "nodir" / "prog").string(), ERROR_PATH_NOT_FOUND},
      {(dir_ / "text").string(), ERROR_BAD_EXE_FORMAT},
      {(dir_ / "noexec").string(), ERROR_ACCESS_DENIED},
      {dir_.string(), ERROR_ACCESS_DENIED},
  };
  for (auto& c : cases) {
    Outcome r = run(c.cmd);
    EXPECT_FALSE(r.started) << c.cmd;
    EXPECT_EQ(r.error, c.error) << c.cmd;
  }
  // A ".exe" the host's programs do not have; a bare name found on PATH.
  Outcome r = run(self() + ".exe --child exit 5");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 5u);
  r = run("sh -c \"exit 7\"");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 7u);
}

TEST_F(ProcessDir, LocksHoldAgainstOtherProcesses) {
  std::string file = (dir_ / "locked").string();
  std::ofstream(file) << std::string(64, 'x');
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(h, 0, 0, 10, 0));
  EXPECT_EQ(run(self() + " --child lock " + file + " 5 10").out, "violation");
  EXPECT_EQ(run(self() + " --child lock " + file + " 20 5").out, "locked");
  ASSERT_TRUE(UnlockFile(h, 0, 0, 10, 0));
  EXPECT_EQ(run(self() + " --child lock " + file + " 5 10").out, "locked");
  CloseHandle(h);
}

// Where the host cannot execute i386 programs, the layer starts them through qemu-i386; forced
// here, through a wrapper that notes how it was called.
TEST_F(ProcessDir, QemuFallback) {
  fs::path wrapper = dir_ / "qemu-wrapper";
  fs::path marker = dir_ / "called";
  std::ofstream(wrapper) << "#!/bin/sh\necho \"$@\" > '" << marker.string() << "'\nexec qemu-i386 \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_QEMU_I386", wrapper.string().c_str()));
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_FORCE_QEMU", "1"));
  Outcome r = run("argv0 --child echo \"x y\"", NULL, NULL, self().c_str());
  SetEnvironmentVariableA("ZQ_FORCE_QEMU", NULL);
  SetEnvironmentVariableA("ZQ_QEMU_I386", NULL);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(split0(r.out), (std::vector<std::string>{"argv0", "--child", "echo", "x y"}));  // argv[0] kept
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "-0 argv0 " + self() + " --child echo x y");
  // Without the wrapper the fallback fails as the program would have.
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_QEMU_I386", (dir_ / "no-qemu").string().c_str()));
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_FORCE_QEMU", "1"));
  r = run(self() + " --child exit 0");
  SetEnvironmentVariableA("ZQ_FORCE_QEMU", NULL);
  SetEnvironmentVariableA("ZQ_QEMU_I386", NULL);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, (DWORD)ERROR_FILE_NOT_FOUND);
}

// A program started by a relative name knows its own absolute path, also once it has changed
// its current folder.  Under qemu-i386 (how CI may run the programs) /proc/self/exe is that name
// made absolute against the folder current when it is read.
TEST_F(ProcessDir, OwnNameAbsoluteAfterAChangeOfFolderUnderQemu) {
  std::string qemu;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; qemu.empty() && std::getline(dirs, d, ':');)
    if (!d.empty() && fs::exists(fs::path(d) / "qemu-i386")) qemu = (fs::path(d) / "qemu-i386").string();
  if (qemu.empty()) GTEST_SKIP() << "no qemu-i386";
  fs::path me = self();
  std::string line = qemu + " ./" + me.filename().string() + " --child selfaway " + dir_.string();
  Outcome r = run(line, NULL, me.parent_path().string().c_str());
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.out, me.string());
}

TEST(Process, WhatAProcessKnowsOfItself) {
  std::string me = self();
  EXPECT_EQ(me, fs::canonical("/proc/self/exe").string());
  char small[8];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(NULL, small, sizeof small), (DWORD)sizeof small);  // cut short
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), me.substr(0, 7));

  Outcome r = run(me + " --child self \"a b\" c\\\"d");
  ASSERT_TRUE(r.started);
  auto parts = split0(r.out);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], me);
  EXPECT_EQ(parts[1], me + " --child self \"a b\" c\\\"d");  // the line as the parent wrote it

  HMODULE exe = GetModuleHandleA(NULL);
  EXPECT_NE(exe, (HMODULE)NULL);
  char buf[MAX_PATH];
  EXPECT_EQ(std::string(buf, GetModuleFileNameA(exe, buf, sizeof buf)), me);
  HMODULE lib = GetModuleHandleA("zqw32.dll");
  ASSERT_NE(lib, (HMODULE)NULL);
  EXPECT_EQ(GetModuleHandleA("libzqw32.so"), lib);
  std::string libPath(buf, GetModuleFileNameA(lib, buf, sizeof buf));
  EXPECT_EQ(fs::path(libPath).filename(), "libzqw32.so");
  EXPECT_EQ(GetModuleHandleA("no-such-module.dll"), (HMODULE)NULL);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);

  HANDLE cur = GetCurrentProcess();
  EXPECT_EQ(GetProcessId(cur), GetCurrentProcessId());
  DWORD code;
  EXPECT_TRUE(GetExitCodeProcess(cur, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(cur, 0), WAIT_TIMEOUT);
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child") return childMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
