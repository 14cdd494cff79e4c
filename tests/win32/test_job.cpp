// Job objects, suspended children, inheritance beyond the standard handles, pipes looked into
// without reading, and the command processor named when the environment has none.
//
// Children are /bin/sh lines.  Nothing here waits for time to pass: a child's progress is seen
// on a pipe, and the end of every process holding a pipe end is seen as the broken pipe.
#include <windows.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Pipe {
  HANDLE read = NULL, write = NULL;
  // Both ends inheritable as asked; the reading end never.
  explicit Pipe(bool inheritWrite = true) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    EXPECT_TRUE(CreatePipe(&read, &write, &sa, 0));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    if (!inheritWrite) SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  }
  ~Pipe() {
    closeWrite();
    if (read) CloseHandle(read);
  }
  void closeWrite() {
    if (write) CloseHandle(write);
    write = NULL;
  }
  // Reads until the text has arrived (or the pipe broke); what was read.
  std::string readUntil(const std::string& want) {
    std::string got;
    char buf[256];
    DWORD n;
    while (got.find(want) == std::string::npos && ReadFile(read, buf, sizeof buf, &n, NULL) && n > 0)
      got.append(buf, n);
    return got;
  }
  // Reads to the end: once every holder of a write end has closed it (or has ended).
  std::string readAll() {
    std::string got;
    char buf[256];
    DWORD n;
    while (ReadFile(read, buf, sizeof buf, &n, NULL) && n > 0) got.append(buf, n);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
    return got;
  }
};

struct Child {
  PROCESS_INFORMATION pi{};
  bool started = false;
  Child(const std::string& script, DWORD flags, HANDLE in, HANDLE out, BOOL inherit = TRUE) {
    std::string cl = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    started = CreateProcessA(NULL, &cl[0], NULL, NULL, inherit, flags, NULL, NULL, &si, &pi) != FALSE;
    EXPECT_TRUE(started) << GetLastError();
  }
  ~Child() {
    if (!started) return;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
  }
  DWORD exitCode() {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    return code;
  }
  DWORD wait() {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    return exitCode();
  }
};

// A suspended child does not run before ResumeThread: what it reads is what the parent wrote
// after creating it.
TEST(Suspended, RunsOnlyOnceResumed) {
  zqtest::TempFolder dir("w32job");
  std::string file = dir.write("later.txt", "");
  Pipe out;
  Child c("cat '" + file + "'", CREATE_SUSPENDED, NULL, out.write);
  ASSERT_TRUE(c.started);
  out.closeWrite();
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(c.pi.hProcess, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  DWORD waiting = 1;
  EXPECT_TRUE(PeekNamedPipe(out.read, NULL, 0, NULL, &waiting, NULL));
  EXPECT_EQ(waiting, 0u);
  std::ofstream(file) << "written after creation";
  EXPECT_EQ(ResumeThread(c.pi.hThread), 1u);
  EXPECT_EQ(out.readAll(), "written after creation");
  EXPECT_EQ(c.wait(), 0u);
  EXPECT_EQ(ResumeThread(c.pi.hThread), 0u);  // running: nothing to resume
}

TEST(Suspended, ChildNotSuspendedHasNothingToResume) {
  Pipe out;
  Child c("echo hi", 0, NULL, out.write);
  ASSERT_TRUE(c.started);
  out.closeWrite();
  EXPECT_EQ(ResumeThread(c.pi.hThread), 0u);
  EXPECT_EQ(out.readAll(), "hi\n");
}

// Nothing can resume a child whose primary thread's last handle is closed: it ends without having
// run its program.
TEST(Suspended, ClosingTheThreadHandleEndsIt) {
  Pipe out;
  Child c("echo ran", CREATE_SUSPENDED, NULL, out.write);
  ASSERT_TRUE(c.started);
  out.closeWrite();
  CloseHandle(c.pi.hThread);
  c.pi.hThread = NULL;
  EXPECT_EQ(c.wait(), 127u);
  EXPECT_EQ(out.readAll(), "");
}

// Terminating a job ends its processes and all they started, at once: the sleep in the background
// holds the output pipe, so the pipe breaks only when it has gone too.
struct JobCase {
  const char* name;
  DWORD flags;
  bool assignBeforeResume;
};

class JobTree : public ::testing::TestWithParam<JobCase> {};

TEST_P(JobTree, TerminateEndsTheWholeTree) {
  const JobCase& jc = GetParam();
  HANDLE job = CreateJobObjectA(NULL, NULL);
  ASSERT_TRUE(job != NULL);
  Pipe out;
  Child c("sleep 300 & echo started; wait", jc.flags, NULL, out.write);
  ASSERT_TRUE(c.started);
  out.closeWrite();
  if (jc.assignBeforeResume) {
    EXPECT_TRUE(AssignProcessToJobObject(job, c.pi.hProcess)) << GetLastError();
  }
  if (jc.flags & CREATE_SUSPENDED) {
    EXPECT_EQ(ResumeThread(c.pi.hThread), 1u);
  }
  if (!jc.assignBeforeResume) {
    EXPECT_TRUE(AssignProcessToJobObject(job, c.pi.hProcess)) << GetLastError();
  }
  EXPECT_EQ(out.readUntil("started\n"), "started\n");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(TerminateJobObject(job, 0xBEDEAD));
  EXPECT_EQ(out.readAll(), "");
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(s, 20.0) << "the background sleep outlived the job";
  std::printf("[ %s ] tree gone %.3f s after TerminateJobObject\n", jc.name, s);
  EXPECT_EQ(c.wait(), 0xBEDEADu);
  EXPECT_TRUE(TerminateJobObject(job, 1));  // all gone: nothing to do, no error
  EXPECT_TRUE(CloseHandle(job));
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobTree,
                         ::testing::Values(JobCase{"suspended", CREATE_SUSPENDED, true},
                                           JobCase{"new group", CREATE_NEW_PROCESS_GROUP, false},
                                           JobCase{"both, breakaway", CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP |
                                                                          CREATE_BREAKAWAY_FROM_JOB, true}),
                         [](const ::testing::TestParamInfo<JobCase>& i) {
                           std::string n;
                           for (const char* p = i.param.name; *p; p++)
                             if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

// A child running in its creator's group is ended alone (with the code given).
TEST(Job, ChildInTheParentsGroupEndsAlone) {
  HANDLE job = CreateJobObjectA(NULL, NULL);
  Pipe in(false);
  Child c("read x", 0, in.read, NULL);
  ASSERT_TRUE(c.started);
  EXPECT_TRUE(AssignProcessToJobObject(job, c.pi.hProcess));
  EXPECT_TRUE(AssignProcessToJobObject(job, c.pi.hProcess));  // once is enough
  EXPECT_TRUE(TerminateJobObject(job, 42));
  EXPECT_EQ(c.wait(), 42u);
  CloseHandle(job);
}

TEST(Job, RefusesWhatItCannotHold) {
  HANDLE job = CreateJobObjectA(NULL, NULL);
  ASSERT_TRUE(job != NULL);
  EXPECT_FALSE(AssignProcessToJobObject(job, GetCurrentProcess()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
  EXPECT_FALSE(AssignProcessToJobObject(job, event));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(TerminateJobObject(event, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  Pipe out;
  Child c("exit 3", 0, NULL, out.write);
  ASSERT_TRUE(c.started);
  EXPECT_EQ(c.wait(), 3u);
  EXPECT_FALSE(AssignProcessToJobObject(job, c.pi.hProcess));  // ended already
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateJobObjectA(NULL, "named"), (HANDLE)NULL);
  CloseHandle(event);
  CloseHandle(job);
}

// A handle that is no standard handle of the child stays open in it only when it is inheritable
// and the child inherits handles: the child waiting on its input keeps such a pipe unbroken.
struct InheritCase {
  const char* name;
  bool inheritable;
  BOOL inheritHandles;
  bool keptOpen;
};

class Inheritance : public ::testing::TestWithParam<InheritCase> {};

TEST_P(Inheritance, OtherHandlesStayOpenOnlyWhenInherited) {
  const InheritCase& ic = GetParam();
  Pipe in(false), other(ic.inheritable);
  Child c("read x", 0, in.read, NULL, ic.inheritHandles);
  ASSERT_TRUE(c.started);
  other.closeWrite();
  DWORD waiting = 7;
  BOOL peeked = PeekNamedPipe(other.read, NULL, 0, NULL, &waiting, NULL);
  if (ic.keptOpen) {
    EXPECT_TRUE(peeked) << "the child does not hold the inherited end";
    EXPECT_EQ(waiting, 0u);
  } else {
    EXPECT_FALSE(peeked);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
  }
  DWORD n;
  EXPECT_TRUE(WriteFile(in.write, "\n", 1, &n, NULL));
  EXPECT_EQ(c.wait(), 0u);
  EXPECT_EQ(other.readAll(), "");  // the child's end went with it
}

INSTANTIATE_TEST_SUITE_P(Handles, Inheritance,
                         ::testing::Values(InheritCase{"Inherited", true, TRUE, true},
                                           InheritCase{"ChildInheritsNothing", true, FALSE, false},
                                           InheritCase{"NotInheritable", false, TRUE, false}),
                         [](const ::testing::TestParamInfo<InheritCase>& i) { return std::string(i.param.name); });

TEST(PeekNamedPipe, ShowsWithoutTaking) {
  Pipe p;
  DWORD n, got = 9, waiting = 9, left = 9;
  EXPECT_TRUE(PeekNamedPipe(p.read, NULL, 0, &got, &waiting, &left));
  EXPECT_EQ(waiting, 0u);
  ASSERT_TRUE(WriteFile(p.write, "hello world", 11, &n, NULL));
  char buf[16] = {};
  EXPECT_TRUE(PeekNamedPipe(p.read, buf, 5, &got, &waiting, &left));
  EXPECT_EQ(std::string(buf, got), "hello");
  EXPECT_EQ(waiting, 11u);
  EXPECT_EQ(left, 0u);
  p.closeWrite();
  EXPECT_TRUE(PeekNamedPipe(p.read, buf, sizeof buf, &got, &waiting, NULL));  // still there
  EXPECT_EQ(std::string(buf, got), "hello world");
  EXPECT_EQ(p.readAll(), "hello world");
  EXPECT_FALSE(PeekNamedPipe(p.read, NULL, 0, NULL, &waiting, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
  Pipe q;
  EXPECT_FALSE(PeekNamedPipe(q.write, NULL, 0, NULL, &waiting, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// Without COMSPEC in the environment the command processor is zqcmd beside the layer, which runs
// the line with /bin/sh and knows the processor's built-ins that /bin/sh lacks.
TEST(CommandProcessor, NamedWhenTheEnvironmentHasNone) {
  char saved[MAX_PATH];
  DWORD had = GetEnvironmentVariableA("COMSPEC", saved, sizeof saved);
  SetEnvironmentVariableA("COMSPEC", NULL);
  char path[MAX_PATH] = "";
  DWORD n = GetEnvironmentVariableA("ComSpec", path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(fs::path(path).filename(), "zqcmd");
  EXPECT_TRUE(fs::exists(path));
  // It gets the line as written: the quotes and the pipe are /bin/sh's.
  Pipe out;
  std::string cl = std::string(path) + " /c echo 'a   b' \"it's\" | tr a A";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out.write;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(NULL, &cl[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
  out.closeWrite();
  EXPECT_EQ(out.readAll(), "A   b it's\n");
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  SetEnvironmentVariableA("COMSPEC", "/bin/other");
  EXPECT_EQ(GetEnvironmentVariableA("COMSPEC", path, sizeof path), 10u);
  EXPECT_STREQ(path, "/bin/other");
  SetEnvironmentVariableA("COMSPEC", had && had < sizeof saved ? saved : NULL);
}

}  // namespace
