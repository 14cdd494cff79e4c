// Debugging another process: a PE program started through the host with DEBUG_ONLY_THIS_PROCESS,
// its events, breakpoints and single steps, its memory and thread contexts, breaking into it and
// ending the session.  The program is pe/dbg_target.c (its Twice routine's bytes are known); the
// last two tests debug queries compiled into standalone programs.
#include <windows.h>
#include <w32/testhooks.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "zqtest.h"

namespace {

constexpr DWORD kCeiling = 30000;  // the longest any event may take to come
constexpr DWORD kTrapFlag = 0x100;

std::string fixture(const char* name) { return std::string(ZQ_PE_FIXTURES) + "/" + name; }

// A debugged child and its events.
class Debuggee {
 public:
  ~Debuggee() {
    if (!started_) return;
    if (!ended_) {
      TerminateProcess(pi.hProcess, 1);
      for (int i = 0; i < 1000 && !ended_; i++) {
        DEBUG_EVENT e;
        if (!WaitForDebugEvent(&e, kCeiling)) break;
        keep(e);
        ContinueDebugEvent(e.dwProcessId, e.dwThreadId, DBG_CONTINUE);
        if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) ended_ = true;
      }
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  bool start(const std::string& program, const char* mode, const char* folder = nullptr) {
    SetEnvironmentVariableA("DBG_MODE", mode);
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // the host's output goes nowhere
    std::string line = "\"" + program + "\"";
    started_ = CreateProcessA(NULL, &line[0], NULL, NULL, FALSE, DEBUG_ONLY_THIS_PROCESS, NULL, folder, &si, &pi) != 0;
    SetEnvironmentVariableA("DBG_MODE", NULL);
    return started_;
  }

  // The next event (its image files closed); ev.dwDebugEventCode 0 when none came in time.
  DEBUG_EVENT next() {
    DEBUG_EVENT e;
    std::memset(&e, 0, sizeof e);
    if (!WaitForDebugEvent(&e, kCeiling)) {
      ADD_FAILURE() << "no debug event within " << kCeiling << " ms (" << GetLastError() << ")";
      std::memset(&e, 0, sizeof e);
      return e;
    }
    keep(e);
    last_ = e;
    pending_ = true;
    if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) exitCode = e.u.ExitProcess.dwExitCode;
    return e;
  }
  // The session ended without an EXIT_PROCESS event (detached).
  void forget() { ended_ = true; }
  void go(DWORD status = DBG_CONTINUE) {
    pending_ = false;
    ASSERT_TRUE(ContinueDebugEvent(last_.dwProcessId, last_.dwThreadId, status));
    if (last_.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) ended_ = true;
  }
  // Continues the event taken (if not yet) and those that follow until one that `stop` accepts
  // (returned, not continued).  Exceptions passed over go to the program's own handlers.
  DEBUG_EVENT until(const std::function<bool(const DEBUG_EVENT&)>& stop) {
    if (pending_) go();
    for (;;) {
      DEBUG_EVENT e = next();
      if (!e.dwDebugEventCode || stop(e)) return e;
      bool breakpoint = e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
                        e.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT;
      go(e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && !breakpoint ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE);
    }
  }
  DEBUG_EVENT untilCode(DWORD code) {
    return until([&](const DEBUG_EVENT& e) { return e.dwDebugEventCode == code || e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT; });
  }
  DEBUG_EVENT untilException(DWORD code) {
    return until([&](const DEBUG_EVENT& e) {
      return (e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && e.u.Exception.ExceptionRecord.ExceptionCode == code) ||
             e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
    });
  }

  std::vector<uint8_t> read(uintptr_t at, size_t n) {
    std::vector<uint8_t> b(n);
    SIZE_T got = 0;
    EXPECT_TRUE(ReadProcessMemory(pi.hProcess, (LPCVOID)at, b.data(), n, &got)) << GetLastError();
    b.resize(got);
    return b;
  }
  DWORD u32(uintptr_t at) {
    std::vector<uint8_t> b = read(at, 4);
    DWORD v = 0;
    if (b.size() == 4) std::memcpy(&v, b.data(), 4);
    return v;
  }
  std::string string(uintptr_t at, size_t max = 4096) {
    std::string s;
    for (; s.size() < max; at++) {
      char c = 0;
      if (!ReadProcessMemory(pi.hProcess, (LPCVOID)at, &c, 1, NULL) || !c) break;
      s += c;
    }
    return s;
  }
  // lpImageName: the debuggee's pointer to the name.
  std::string imageName(LPVOID name) { return name ? string(u32((uintptr_t)name)) : std::string(); }
  // An export of the image at base, read from the debuggee's memory; 0 when it has none of that name.
  uintptr_t exportOf(uintptr_t base, const std::string& name) {
    DWORD pe = u32(base + 0x3C);
    DWORD dir = u32(base + pe + 24 + 96), count = u32(base + dir + 24);
    DWORD functions = u32(base + dir + 28), names = u32(base + dir + 32), ordinals = u32(base + dir + 36);
    for (DWORD i = 0; i < count; i++) {
      if (string(base + u32(base + names + 4 * i)) != name) continue;
      std::vector<uint8_t> o = read(base + ordinals + 2 * i, 2);
      WORD index = (WORD)(o[0] | o[1] << 8);
      return base + u32(base + functions + 4 * index);
    }
    return 0;
  }
  CONTEXT context(DWORD tid, DWORD flags = CONTEXT_FULL) {
    CONTEXT c;
    std::memset(&c, 0, sizeof c);
    c.ContextFlags = flags;
    HANDLE t = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, tid);
    EXPECT_TRUE(t != NULL) << GetLastError();
    EXPECT_TRUE(GetThreadContext(t, &c)) << GetLastError();
    CloseHandle(t);
    return c;
  }
  void setContext(DWORD tid, const CONTEXT& c) {
    HANDLE t = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, tid);
    EXPECT_TRUE(SetThreadContext(t, &c)) << GetLastError();
    CloseHandle(t);
  }

  PROCESS_INFORMATION pi{};
  uintptr_t base = 0;          // the program's image
  std::vector<std::string> dlls;  // names of the LOAD_DLL events, in order
  std::vector<DWORD> codes;    // every event's code, in order
  DWORD exitCode = 0xFFFFFFFF;

 private:
  void keep(const DEBUG_EVENT& e) {
    codes.push_back(e.dwDebugEventCode);
    if (e.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      base = (uintptr_t)e.u.CreateProcessInfo.lpBaseOfImage;
      if (e.u.CreateProcessInfo.hFile) CloseHandle(e.u.CreateProcessInfo.hFile);
    } else if (e.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
      dlls.push_back(imageName(e.u.LoadDll.lpImageName));
      if (e.u.LoadDll.hFile) CloseHandle(e.u.LoadDll.hFile);
    } else if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
      exitCode = e.u.ExitProcess.dwExitCode;
    }
  }
  bool started_ = false, ended_ = false, pending_ = false;
  DEBUG_EVENT last_{};
};

std::string fileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

bool isBreakpoint(const DEBUG_EVENT& e) {
  return e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && e.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT;
}

// The process is gone for good: reaped, no zombie left.
void expectGone(const Debuggee& d) {
  EXPECT_EQ(WaitForSingleObject(d.pi.hProcess, kCeiling), WAIT_OBJECT_0);
  EXPECT_EQ(kill((pid_t)d.pi.dwProcessId, 0), -1);
}

// The program's events in order; an int3 written at Twice stops it there, the restored byte and
// the trap flag give one single step, and a register set then changes what the program computes.
TEST(Debug, EventsBreakpointAndStep) {
  Debuggee d;
  ASSERT_TRUE(d.start(fixture("dbg_target.exe"), "run"));
  DEBUG_EVENT e = d.next();
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)CREATE_PROCESS_DEBUG_EVENT);
  EXPECT_EQ(e.dwProcessId, d.pi.dwProcessId);
  EXPECT_EQ(e.dwThreadId, d.pi.dwThreadId);
  EXPECT_EQ(fileName(d.imageName(e.u.CreateProcessInfo.lpImageName)), "dbg_target.exe");
  std::vector<uint8_t> mz = d.read(d.base, 2);
  ASSERT_EQ(mz.size(), 2u);
  EXPECT_EQ(mz[0], 'M');
  EXPECT_EQ(mz[1], 'Z');
  EXPECT_GT((uintptr_t)e.u.CreateProcessInfo.lpStartAddress, d.base);
  d.go();

  // The loader's breakpoint comes once the imports are bound, before the program runs.
  e = d.until(isBreakpoint);
  ASSERT_TRUE(isBreakpoint(e));
  EXPECT_EQ(e.dwThreadId, d.pi.dwThreadId);
  std::vector<std::string> dllNames;
  for (const std::string& n : d.dlls) dllNames.push_back(fileName(n));
  EXPECT_NE(std::find(dllNames.begin(), dllNames.end(), "kernel32.dll"), dllNames.end());
  EXPECT_NE(std::find(dllNames.begin(), dllNames.end(), "pe_a.dll"), dllNames.end());

  uintptr_t twice = d.exportOf(d.base, "Twice");
  ASSERT_NE(twice, 0u);
  EXPECT_EQ(d.read(twice, 4), (std::vector<uint8_t>{0x8B, 0x44, 0x24, 0x04}));
  const uint8_t int3 = 0xCC, original = 0x8B;
  SIZE_T put = 0;
  ASSERT_TRUE(WriteProcessMemory(d.pi.hProcess, (LPVOID)twice, &int3, 1, &put)) << GetLastError();
  EXPECT_EQ(put, 1u);
  EXPECT_TRUE(FlushInstructionCache(d.pi.hProcess, (LPCVOID)twice, 1));
  EXPECT_EQ(d.read(twice, 2), (std::vector<uint8_t>{0xCC, 0x44}));
  d.go();

  // A thread that ends, a debug string, then the breakpoint.
  e = d.untilCode(CREATE_THREAD_DEBUG_EVENT);
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)CREATE_THREAD_DEBUG_EVENT);
  DWORD worker = e.dwThreadId;
  EXPECT_NE(worker, d.pi.dwThreadId);
  HANDLE workerHandle = e.u.CreateThread.hThread;
  d.go();
  e = d.untilCode(EXIT_THREAD_DEBUG_EVENT);
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)EXIT_THREAD_DEBUG_EVENT);
  EXPECT_EQ(e.dwThreadId, worker);
  EXPECT_EQ(e.u.ExitThread.dwExitCode, 7u);
  EXPECT_EQ(WaitForSingleObject(workerHandle, 0), WAIT_OBJECT_0) << "the handle the event gave is signaled";
  d.go();
  e = d.untilCode(OUTPUT_DEBUG_STRING_EVENT);
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)OUTPUT_DEBUG_STRING_EVENT);
  EXPECT_EQ(d.string((uintptr_t)e.u.DebugString.lpDebugStringData), "dbg_target: ready");
  EXPECT_EQ(e.u.DebugString.nDebugStringLength, sizeof "dbg_target: ready");
  d.go();

  e = d.next();
  ASSERT_TRUE(isBreakpoint(e)) << e.dwDebugEventCode;
  EXPECT_EQ((uintptr_t)e.u.Exception.ExceptionRecord.ExceptionAddress, twice);
  EXPECT_EQ(e.u.Exception.dwFirstChance, 1u);
  EXPECT_EQ(e.dwThreadId, d.pi.dwThreadId);
  CONTEXT c = d.context(e.dwThreadId);
  EXPECT_EQ(c.Eip, twice + 1) << "Eip stands after the int3";
  CONTEXT primary;
  std::memset(&primary, 0, sizeof primary);
  primary.ContextFlags = CONTEXT_CONTROL;
  ASSERT_TRUE(GetThreadContext(d.pi.hThread, &primary)) << GetLastError();
  EXPECT_EQ(primary.Eip, c.Eip);

  // Back over the breakpoint by one instruction.
  ASSERT_TRUE(WriteProcessMemory(d.pi.hProcess, (LPVOID)twice, &original, 1, NULL));
  EXPECT_EQ(d.read(twice, 1), std::vector<uint8_t>{original});
  c.Eip = (DWORD)twice;
  c.EFlags |= kTrapFlag;
  d.setContext(e.dwThreadId, c);
  d.go();
  e = d.next();
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)EXCEPTION_DEBUG_EVENT);
  EXPECT_EQ(e.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP)
      << std::hex << e.u.Exception.ExceptionRecord.ExceptionAddress << " " << twice;
  c = d.context(e.dwThreadId);
  EXPECT_EQ(c.Eip, twice + 4) << "one instruction: mov eax, [esp+4]";
  EXPECT_EQ(c.Eax, 20u);
  EXPECT_EQ(c.EFlags & kTrapFlag, 0u);
  c.Eax = 7;
  d.setContext(e.dwThreadId, c);
  d.go();

  e = d.untilCode(EXIT_PROCESS_DEBUG_EVENT);
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)EXIT_PROCESS_DEBUG_EVENT);
  EXPECT_EQ(e.u.ExitProcess.dwExitCode, 15u) << "Twice(7) with the register set";
  d.go();
  expectGone(d);
  // Nothing comes after the end.
  DEBUG_EVENT none;
  EXPECT_FALSE(WaitForDebugEvent(&none, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SEM_TIMEOUT);
  EXPECT_FALSE(ContinueDebugEvent(d.pi.dwProcessId, d.pi.dwThreadId, DBG_CONTINUE));
}

// Memory the debuggee has no access to: the call fails as Windows fails it, the agent goes on
// serving and the program runs to its end unharmed.
TEST(Debug, MemoryOutsideTheMapping) {
  Debuggee d;
  ASSERT_TRUE(d.start(fixture("dbg_target.exe"), "run"));
  ASSERT_TRUE(isBreakpoint(d.until(isBreakpoint)));
  uintptr_t twice = d.exportOf(d.base, "Twice");
  struct Case {
    const char* what;
    bool write;
    uintptr_t at;
    SIZE_T size;
    BOOL ok;
    DWORD error;
    SIZE_T moved;
  } cases[] = {
      {"read of the page at 0x1000", false, 0x1000, 4, FALSE, ERROR_PARTIAL_COPY, 0},
      {"write to the page at 0x1000", true, 0x1000, 4, FALSE, ERROR_NOACCESS, 0},
      {"read at the top of the address space", false, 0xFFFFF000, 16, FALSE, ERROR_PARTIAL_COPY, 0},
      {"read of the headers", false, d.base, 64, TRUE, 0, 64},
      {"read across pages of the image", false, d.base + 0xFF0, 0x20, TRUE, 0, 0x20},
      {"write to code, read-only elsewhere", true, twice + 4, 2, TRUE, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b(c.size, 0);
    if (c.write && c.ok) b = {0x01, 0xC0};  // the bytes that are there: the program stays as it is
    SIZE_T moved = 12345;
    SetLastError(0);
    BOOL ok = c.write ? WriteProcessMemory(d.pi.hProcess, (LPVOID)c.at, b.data(), c.size, &moved)
                      : ReadProcessMemory(d.pi.hProcess, (LPCVOID)c.at, b.data(), c.size, &moved);
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(moved, c.moved);
  }
  d.until([](const DEBUG_EVENT& e) { return e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT; });
  EXPECT_EQ(d.exitCode, 41u);
  d.go();
  expectGone(d);
}

// A break stops a program that runs without end, every thread of it: its counters stand still
// while it is stopped and move again after it goes on.
TEST(Debug, BreakStopsEveryThread) {
  Debuggee d;
  ASSERT_TRUE(d.start(fixture("dbg_target.exe"), "spin"));
  ASSERT_TRUE(isBreakpoint(d.until(isBreakpoint)));
  uintptr_t counters = d.exportOf(d.base, "counters");
  ASSERT_NE(counters, 0u);
  // The second thread and the debug string, in either order: then both threads count.
  bool thread = false, string = false;
  DEBUG_EVENT e = d.until([&](const DEBUG_EVENT& e) {
    thread |= e.dwDebugEventCode == CREATE_THREAD_DEBUG_EVENT;
    string |= e.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT;
    return (thread && string) || e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
  });
  ASSERT_TRUE(thread && string) << e.dwDebugEventCode;
  d.go();
  // Both threads count.
  for (int i = 0; i < 2; i++) {
    DWORD first = d.u32(counters + 4 * i), now = first;
    for (int k = 0; k < 100000 && now == first; k++) now = d.u32(counters + 4 * i);
    EXPECT_NE(now, first) << "counter " << i << " runs";
  }

  ASSERT_TRUE(DebugBreakProcess(d.pi.hProcess)) << GetLastError();
  e = d.next();
  ASSERT_TRUE(isBreakpoint(e)) << e.dwDebugEventCode;
  CONTEXT c = d.context(e.dwThreadId);
  EXPECT_EQ(c.Eip, (DWORD)(uintptr_t)e.u.Exception.ExceptionRecord.ExceptionAddress);
  DWORD size = d.u32(d.base + d.u32(d.base + 0x3C) + 24 + 56);
  EXPECT_TRUE(c.Eip >= d.base && c.Eip < d.base + size) << std::hex << c.Eip << " is the program's loop";
  DWORD before[2] = {d.u32(counters), d.u32(counters + 4)};
  for (int k = 0; k < 50; k++) d.u32(counters);  // round trips while the threads would count on
  EXPECT_EQ(d.u32(counters), before[0]);
  EXPECT_EQ(d.u32(counters + 4), before[1]);

  // The thread the break names was stopped where it ran: one step takes it one instruction on.
  c.EFlags |= kTrapFlag;
  d.setContext(e.dwThreadId, c);
  d.go();
  DEBUG_EVENT step = d.next();
  ASSERT_EQ(step.dwDebugEventCode, (DWORD)EXCEPTION_DEBUG_EVENT);
  EXPECT_EQ(step.u.Exception.ExceptionRecord.ExceptionCode, EXCEPTION_SINGLE_STEP);
  EXPECT_EQ(step.dwThreadId, e.dwThreadId);
  CONTEXT after = d.context(step.dwThreadId);
  EXPECT_NE(after.Eip, c.Eip);
  EXPECT_TRUE(after.Eip >= d.base && after.Eip < d.base + size) << std::hex << after.Eip;
  d.go();
  DWORD now = before[1];
  for (int k = 0; k < 100000 && now == before[1]; k++) now = d.u32(counters + 4);
  EXPECT_NE(now, before[1]) << "the second thread counts again";
}

// Breaks asked for all through the start-up - during the process's and each DLL's event, right
// after an event is continued, and again at the breaks themselves, and as a thread ends - stop
// the program each time and leave it to load its DLLs and run to its end.  A break that takes the loading thread
// inside a wait must let the wait go on once continued.
TEST(Debug, BreaksDuringStartUp) {
  constexpr int kRounds = 24, kMaxBreaksPerRound = 40;
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    Debuggee d;
    ASSERT_TRUE(d.start(fixture("dbg_target.exe"), "run"));
    int breaks = 0, asked = 0;
    bool ended = false, gone = false;
    for (int n = 0; n < 4000 && !ended; n++) {
      DEBUG_EVENT e = d.next();
      ASSERT_NE(e.dwDebugEventCode, 0u) << "stuck after " << d.codes.size() << " events, " << breaks << " breaks";
      ended = e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
      bool breakpoint = isBreakpoint(e);
      if (breakpoint) breaks++;
      bool threadEnds = e.dwDebugEventCode == EXIT_THREAD_DEBUG_EVENT;
      // A break refused because the program had run to its end: nothing but its end follows.
      if (gone) {
        ASSERT_TRUE(threadEnds || ended || e.dwDebugEventCode == UNLOAD_DLL_DEBUG_EVENT) << e.dwDebugEventCode;
      }
      bool startUp = !gone && (e.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT || e.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT ||
                               e.dwDebugEventCode == CREATE_THREAD_DEBUG_EVENT || threadEnds ||
                               (breakpoint && breaks < kMaxBreaksPerRound));
      // A thread that ends is broken into right as it goes on: on its way out.
      bool before = startUp && !threadEnds && asked++ % 2 == 0;
      if (before) {
        ASSERT_TRUE(DebugBreakProcess(d.pi.hProcess)) << GetLastError();
      }
      d.go(e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT && !breakpoint ? DBG_EXCEPTION_NOT_HANDLED : DBG_CONTINUE);
      // Asked right after the event goes on, a break may find the program already on its way out
      // (the last break let it run to its end): then the ask fails and its end is all that follows.
      if (startUp && !before && !DebugBreakProcess(d.pi.hProcess)) {
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
        EXPECT_TRUE(threadEnds || breakpoint) << "a break asked during the start-up is refused after event "
                                              << e.dwDebugEventCode;
        gone = true;
      }
    }
    ASSERT_TRUE(ended);
    EXPECT_GT(breaks, 1);
    EXPECT_EQ(d.exitCode, 41u);
  }
}

// Ending a session: TerminateProcess reports the end and leaves no process; after
// DebugActiveProcessStop the program runs on undebugged to its own end, also when a thread the
// detach let run reports its next event before the debuggee has let go (its first thread starts
// another right after the loader's breakpoint), or the detach comes while the program runs.
TEST(Debug, SessionEnds) {
  struct Case {
    const char* what;
    bool detach;
    bool hold;     // the debuggee holds on after the detach until a thread reported again
    bool running;  // the breakpoint continued first
    DWORD exitCode;
  } cases[] = {
      {"terminated while stopped", false, false, false, 3},
      {"detached at the loader's breakpoint", true, false, false, 41},
      {"detached at the loader's breakpoint, a thread reporting at once", true, true, false, 41},
      {"detached while it runs, a thread reporting at once", true, true, true, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Debuggee d;
    ASSERT_TRUE(d.start(fixture("dbg_target.exe"), "run"));
    ASSERT_TRUE(isBreakpoint(d.until(isBreakpoint)));
    if (c.detach) {
      if (c.running) d.go();
      w32HoldDebugDetach(c.hold);
      ASSERT_TRUE(DebugActiveProcessStop(d.pi.dwProcessId)) << GetLastError();
      w32HoldDebugDetach(FALSE);
      d.forget();
      bool ended = WaitForSingleObject(d.pi.hProcess, kCeiling) == WAIT_OBJECT_0;
      EXPECT_TRUE(ended) << "the program did not run on";
      if (!ended) TerminateProcess(d.pi.hProcess, 1);
      DEBUG_EVENT none;
      EXPECT_FALSE(WaitForDebugEvent(&none, 0));
      EXPECT_FALSE(DebugActiveProcessStop(d.pi.dwProcessId));
      DWORD code = 0;
      GetExitCodeProcess(d.pi.hProcess, &code);
      EXPECT_EQ(code, c.exitCode);
    } else {
      ASSERT_TRUE(TerminateProcess(d.pi.hProcess, c.exitCode));
      DEBUG_EVENT e = d.next();
      ASSERT_EQ(e.dwDebugEventCode, (DWORD)EXIT_PROCESS_DEBUG_EVENT);
      EXPECT_EQ(e.u.ExitProcess.dwExitCode, c.exitCode);
      d.go();
      // Its memory is gone with it.
      BYTE b;
      EXPECT_FALSE(ReadProcessMemory(d.pi.hProcess, (LPCVOID)d.base, &b, 1, NULL));
    }
    expectGone(d);
  }
}

// Compiles a query into a standalone program in dir (the compiler runs it too, for at most a
// second when it never ends: exit code 3): the program's path.
std::string compileQuery(const zqtest::TempFolder& dir, const std::string& args, bool endless = false) {
  std::string cmd = "cd '" + dir.path().string() + "' && '" ZQ_ZQC "' -x " + (endless ? "-t 1 " : "") + args +
                    " >zqc.txt 2>&1";
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, endless ? 3 : 0) << dir.read("zqc.txt");
  return dir / ("Release/" + args.substr(args.rfind(' ') + 1, args.rfind('.') - args.rfind(' ') - 1) + ".exe");
}

// The real target: a query compiled into a standalone program.  Its run-time library is the one
// its host carries, an int3 at the exported routine stops the program's thread there, and once
// the byte is back the program finds its 92 solutions.  The routine is the query's entry, the
// program's.
TEST(Debug, CompiledQuery) {
  zqtest::TempFolder dir("dbg");
  for (const char* f : {"nqueens.zq", "queens.zqq"}) {
    std::ifstream in(std::string(ZQ_CORPUS_DIR) + "/" + f, std::ios::binary);
    dir.write(f, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  std::string program = compileQuery(dir, "nqueens.zq queens.zqq");
  std::filesystem::remove(dir / "queens.txt");

  Debuggee d;
  ASSERT_TRUE(d.start(program, "", dir.path().string().c_str()));
  DEBUG_EVENT created = d.next();
  ASSERT_EQ(created.dwDebugEventCode, (DWORD)CREATE_PROCESS_DEBUG_EVENT);
  ASSERT_TRUE(isBreakpoint(d.until(isBreakpoint)));
  // The host carries the run-time library: no second copy is loaded for the program's imports.
  for (const std::string& n : d.dlls) EXPECT_EQ(fileName(n).find("ZqRTL"), std::string::npos) << n;
  uintptr_t queens = d.exportOf(d.base, "QueryEntryPoint");
  ASSERT_NE(queens, 0u);
  EXPECT_EQ((uintptr_t)created.u.CreateProcessInfo.lpStartAddress, queens) << "the program's entry";
  std::vector<uint8_t> original = d.read(queens, 1);
  ASSERT_EQ(original.size(), 1u);
  const uint8_t int3 = 0xCC;
  ASSERT_TRUE(WriteProcessMemory(d.pi.hProcess, (LPVOID)queens, &int3, 1, NULL));

  DEBUG_EVENT e = d.until(isBreakpoint);
  ASSERT_TRUE(isBreakpoint(e));
  EXPECT_EQ((uintptr_t)e.u.Exception.ExceptionRecord.ExceptionAddress, queens);
  CONTEXT c = d.context(e.dwThreadId);
  EXPECT_EQ(c.Eip, queens + 1);
  EXPECT_EQ(d.read(queens, 1), std::vector<uint8_t>{int3});
  ASSERT_TRUE(WriteProcessMemory(d.pi.hProcess, (LPVOID)queens, original.data(), 1, NULL));
  c.Eip = (DWORD)queens;
  d.setContext(e.dwThreadId, c);

  d.until([](const DEBUG_EVENT& e) { return e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT; });
  EXPECT_EQ(d.exitCode, 0u);
  d.go();
  expectGone(d);
  EXPECT_NE(dir.read("queens.txt").find("Number of solutions: 92"), std::string::npos) << dir.read("queens.txt");
}

// A break stops a compiled search that never ends, again and again: every thread of it stopped
// with its registers readable, the query's among them.
TEST(Debug, BreakIntoACompiledSearch) {
  zqtest::TempFolder dir("dbg");
  dir.write("slow.zq",
            "pred Count(x:>I) iff x = 1 | Count(y) & x = y + 1\n"
            "pred Never(x:>I) iff Count(x) & x < 0\n");
  dir.write("never.zqq", "all x Never(x)\n");
  std::string program = compileQuery(dir, "slow.zq never.zqq", true);
  Debuggee d;
  ASSERT_TRUE(d.start(program, "", dir.path().string().c_str()));
  std::vector<DWORD> threads{d.pi.dwThreadId};
  // The search runs once the query's thread has started and the program has gone on.
  DEBUG_EVENT e = d.untilCode(CREATE_THREAD_DEBUG_EVENT);
  ASSERT_EQ(e.dwDebugEventCode, (DWORD)CREATE_THREAD_DEBUG_EVENT);
  threads.push_back(e.dwThreadId);
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    d.go();
    ASSERT_TRUE(DebugBreakProcess(d.pi.hProcess));
    // Events of threads starting meanwhile come first.
    e = d.until([&](const DEBUG_EVENT& e) {
      if (e.dwDebugEventCode == CREATE_THREAD_DEBUG_EVENT) threads.push_back(e.dwThreadId);
      if (e.dwDebugEventCode == EXIT_THREAD_DEBUG_EVENT)
        threads.erase(std::remove(threads.begin(), threads.end(), e.dwThreadId), threads.end());
      return isBreakpoint(e) || e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
    });
    ASSERT_TRUE(isBreakpoint(e));
    EXPECT_GE(threads.size(), 2u) << "the program's and the query's";
    for (DWORD tid : threads) {
      CONTEXT c = d.context(tid, CONTEXT_CONTROL | CONTEXT_INTEGER);
      EXPECT_NE(c.Eip, 0u) << tid;
      EXPECT_NE(c.Esp, 0u) << tid;
    }
  }
  ASSERT_TRUE(TerminateProcess(d.pi.hProcess, 9));
  ASSERT_EQ(d.untilCode(EXIT_PROCESS_DEBUG_EVENT).dwDebugEventCode, (DWORD)EXIT_PROCESS_DEBUG_EVENT);
  EXPECT_EQ(d.exitCode, 9u);
  d.go();
  expectGone(d);
}

}  // namespace
