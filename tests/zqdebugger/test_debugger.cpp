// The debugger library as the IDE uses it: loaded by name, bound by the decorated names, its
// events taken by a window whose messages the test pumps (never sleeping: it waits for messages
// with a ceiling).  The programs are queries compiled with zqc -g -x: eight queens placed row by
// row by a recursive routine, a search that never ends, and a program that crashes.
#include <windows.h>
#include <zqdebugger.h>

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zqtest.h"

namespace {

constexpr DWORD kCeiling = 60000;  // the longest any event may take under emulation

// The queens: each conjunct on its own line, so that lines have code of their own.  0-based
// lines: 16 "n > 0 &" (the recursion's), 19 the last with code.
const char kQueens[] =
    "{ Eight queens placed row by row: each row's queen is safe from those above it. }\n"
    "Col = [1..8]\n"
    "Cols = list I\n"
    "\n"
    "// The queen in column q is safe from the queens of l, the nearest d rows away.\n"
    "local pred Safe(q:<I, l:<Cols, d:<I) iff\n"
    "  l = Nil |\n"
    "  l = h, t &\n"
    "  q <> h &\n"
    "  q <> h + d &\n"
    "  h <> q + d &\n"
    "  Safe(q, t, d + 1)\n"
    "\n"
    "// The queens of n rows.\n"
    "pred Queens(n:<I, l:>Cols) iff\n"
    "  n = 0 & l = Nil |\n"
    "  n > 0 &\n"
    "  Queens(n - 1, t) &\n"
    "  q :< Col &\n"
    "  Safe(q, t, 1) &\n"
    "  l = q, t\n";
constexpr int kRecursionLine = 16, kLastLine = 19;

// ---- the library, bound as the IDE binds it ---------------------------------------------------
struct Api {
  HMODULE module = NULL;
  ZqDbgInitFn Init;
  ZqDbgDebugStartFn DebugStart;
  ZqDbgVoidFn DebugStop, DebugStepOver, DebugGo, BreakExecution, DebugGoToReturn;
  ZqDbgBreakpointModifyFn BreakpointModify;
  ZqDbgBreakpointByAddressFn BreakpointByAddress;
  ZqDbgBreakpointByFileLineColFn BreakpointByFileLineCol;
  ZqDbgBreakpointByDllOffsetFn BreakpointByDllOffset;
  ZqDbgGetBreakpointsListFn GetBreakpointsList;
  ZqDbgDebugStepInFn DebugStepIn;
  ZqDbgDebugGoToFn DebugGoTo;
  ZqDbgMemoryFn ReadMemory, WriteMemory;
  ZqDbgRegistersFn ReadRegisters, WriteRegisters;
  ZqDbgStackWalkFn StackWalk;
  ZqDbgQueryAddressFn SymbolsQueryAddressByFileLineCol;
  ZqDbgQueryVarFn SymbolsQueryVarByFileLineCol;

  bool bind() {
    module = LoadLibraryA("ZqDebugger");
    if (!module) return false;
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(module, name)));
      if (!fn) {
        ADD_FAILURE() << "missing " << name;
        all = false;
      }
    };
    get(Init, "_ZqDebuggerInit@8");
    get(DebugStart, "_ZqDebuggerDebugStart@12");
    get(DebugStop, "_ZqDebuggerDebugStop@0");
    get(DebugStepOver, "_ZqDebuggerDebugStepOver@0");
    get(DebugGo, "_ZqDebuggerDebugGo@0");
    get(BreakExecution, "_ZqDebuggerBreakExecution@0");
    get(BreakpointModify, "_ZqDebuggerBreakpointModify@8");
    get(BreakpointByAddress, "_ZqDebuggerBreakpointByAddress@8");
    get(BreakpointByFileLineCol, "_ZqDebuggerBreakpointByFileLineCol@16");
    get(BreakpointByDllOffset, "_ZqDebuggerBreakpointByDllOffset@12");
    get(GetBreakpointsList, "_ZqDebuggerGetBreakpointsList@0");
    get(DebugStepIn, "_ZqDebuggerDebugStepIn@4");
    get(DebugGoTo, "_ZqDebuggerDebugGoTo@4");
    get(DebugGoToReturn, "_ZqDebuggerDebugGoToReturn@0");
    get(ReadMemory, "_ZqDebuggerReadMemory@16");
    get(WriteMemory, "_ZqDebuggerWriteMemory@16");
    get(ReadRegisters, "_ZqDebuggerReadRegisters@4");
    get(WriteRegisters, "_ZqDebuggerWriteRegisters@4");
    get(StackWalk, "_ZqDebuggerStackWalk@4");
    get(SymbolsQueryAddressByFileLineCol, "_ZqDebuggerSymbolsQueryAddressByFileLineCol@16");
    get(SymbolsQueryVarByFileLineCol, "_ZqDebuggerSymbolsQueryVarByFileLineCol@24");
    return all;
  }
};

// ---- the events, as the window received them ---------------------------------------------------
struct Frame {
  DWORD address, frame;
  std::string routine, module, file;
  int line;
};

struct Event {
  UINT msg = 0;
  WPARAM w = 0;
  LPARAM l = 0;
  DebugStopInfo stop{};
  std::string file;  // of the stop, the breakpoint or the old position
  Breakpoint bp{};
  DebugSourcePos old{};
  std::vector<Frame> frames;
};

std::vector<Event> gEvents;
std::function<void(Breakpoint*)> gOnRemoved;  // called inside the WM_DBG_BPREMOVED handler

std::string text(LPCSTR s) { return s ? s : ""; }

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

LRESULT CALLBACK windowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg < WM_DBG_STARTED || msg > WM_DBG_RUNNING) return DefWindowProcA(h, msg, w, l);
  Event e;
  e.msg = msg;
  e.w = w;
  e.l = l;
  if (msg == WM_DBG_STOPPED && l) {
    e.stop = *reinterpret_cast<DebugStopInfo*>(l);
    e.file = text(e.stop.file);
  } else if (msg >= WM_DBG_BPINSERTED && msg <= WM_DBG_BPADJUSTED && l) {
    e.bp = *reinterpret_cast<Breakpoint*>(l);
    e.file = text(e.bp.file);
    if (msg == WM_DBG_BPADJUSTED && w) e.old = *reinterpret_cast<DebugSourcePos*>(w);
    if (msg == WM_DBG_BPREMOVED && gOnRemoved) gOnRemoved(reinterpret_cast<Breakpoint*>(l));
  } else if (msg == WM_DBG_STACKFRAME) {
    for (DebugStackFrame* f = reinterpret_cast<DebugStackFrame*>(l); f && e.frames.size() < 1000; f = f->next)
      e.frames.push_back({f->address, f->frame, text(f->routine), text(f->module), text(f->file), f->line});
  }
  gEvents.push_back(e);
  return 0;
}

// The children of this process (zombies included, until they are waited for): each thread's
// list of the processes it started.  Only this process's own records are read; a thread that
// ends meanwhile takes its list with it, and what it started is then no child of ours.
std::vector<int> children() {
  std::vector<int> kids;
  DIR* d = opendir("/proc/self/task");
  if (!d) return kids;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // (read plainly: a read of an ended thread's list fails, where a stream would throw)
    FILE* in = fopen((std::string("/proc/self/task/") + e->d_name + "/children").c_str(), "r");
    if (!in) continue;
    for (int pid; fscanf(in, "%d", &pid) == 1;)
      if (pid > 0) kids.push_back(pid);
    fclose(in);
  }
  closedir(d);
  return kids;
}

// Compiles a module and a query into a standalone program with the debugger's records.
std::string compile(const std::filesystem::path& dir, const std::string& module, const std::string& query) {
  std::string cmd = "cd '" + dir.string() + "' && '" ZQ_ZQC "' -g -x -t 1 " + module + " " + query + " >zqc.txt 2>&1";
  int status = std::system(cmd.c_str());
  (void)status;
  return (dir / "Release" / (query.substr(0, query.rfind('.')) + ".exe")).string();
}

class Debugger : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new zqtest::TempFolder("zqdbg");
    auto put = [](const std::string& sub, const std::string& name, const std::string& text) {
      std::filesystem::create_directories(folder_->path() / sub);
      std::ofstream(folder_->path() / sub / name, std::ios::binary) << text;
    };
    put("queens", "rq.zq", kQueens);
    put("queens", "run.zqq", "all l in 'out.txt' Queens(8, l)\n");
    queensExe_ = compile(folder_->path() / "queens", "rq.zq", "run.zqq");
    put("never", "slow.zq",
        "pred Count(x:>I) iff x = 1 | Count(y) & x = y + 1\n"
        "pred Never(x:>I) iff Count(x) & x < 0\n");
    put("never", "never.zqq", "all x Never(x)\n");
    neverExe_ = compile(folder_->path() / "never", "slow.zq", "never.zqq");
    // A module routine whose outside routine writes through a null-page pointer.
    put("crash", "crash.zq",
        "local subr Copy(d:<I, s:<S) iff external 'kernel32.dll':'lstrcpyA'\n"
        "subr Crash(x:>I) iff Copy(16, 'boom') & x = 1\n");
    put("crash", "go.zqq", "Crash(x)\n");
    crashExe_ = compile(folder_->path() / "crash", "crash.zq", "go.zqq");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(api_.bind());
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = "ZqDebuggerTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "ZqDebuggerTestWindow", "debugger test", 0, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(api_.Init(window_, GetModuleHandleA(NULL)), 0);
    gEvents.clear();
    cursor_ = 0;
    queensSource_ = (folder_->path() / "queens" / "rq.zq").string();
  }

  void TearDown() override {
    // No breakpoint stays for the next case; the library stays loaded, as in the IDE.
    gOnRemoved = nullptr;
    if (api_.DebugStop()) next(WM_DBG_ENDED);  // a case that failed half-way
    while (Breakpoint* b = api_.GetBreakpointsList()) api_.BreakpointModify(ZQDBG_MOD_REMOVE, b);
    pump(0);
    DestroyWindow(window_);
  }

  // Takes the messages there are, waiting at most ms for one to come.
  void pump(DWORD ms) {
    MSG m;
    bool any = false;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&m);
      any = true;
    }
    if (!any && ms && MsgWaitForMultipleObjects(0, NULL, FALSE, ms, QS_ALLINPUT) == WAIT_OBJECT_0)
      while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }

  // The next event of that kind after the last one taken (events between them are passed over);
  // NULL when none came in time.
  const Event* next(UINT msg, DWORD ceiling = kCeiling) {
    DWORD start = GetTickCount();
    for (;;) {
      for (size_t i = cursor_; i < gEvents.size(); i++)
        if (gEvents[i].msg == msg) {
          cursor_ = i + 1;
          return &gEvents[i];
        }
      DWORD spent = GetTickCount() - start;
      if (spent >= ceiling) return nullptr;
      pump(ceiling - spent);
    }
  }

  // The stop after the run that was asked for.
  const Event* stop() {
    const Event* e = next(WM_DBG_STOPPED);
    EXPECT_NE(e, nullptr) << "no stop";
    return e;
  }

  bool start(const std::string& exe) {
    std::string line = "\"" + exe + "\"";
    std::string dir = std::filesystem::path(exe).parent_path().string();
    return api_.DebugStart(line.c_str(), dir.c_str(), &moduleNextFree_) != 0;
  }

  // Ends the session; the program is gone, no child left.
  void stopSession() {
    EXPECT_NE(api_.DebugStop(), 0);
    EXPECT_NE(next(WM_DBG_ENDED), nullptr);
    EXPECT_TRUE(children().empty());
  }

  // Frame bytes of a routine, from the module's records (the routine record's word at 22).
  DWORD frameBytes(const std::string& records, const std::string& routine) {
    std::ifstream in(records, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at + 4 <= b.size();) {
      unsigned kind = (unsigned char)b[at] | (unsigned char)b[at + 1] << 8;
      unsigned length = (unsigned char)b[at + 2] | (unsigned char)b[at + 3] << 8;
      if (length < 4) break;
      if (kind == 1 && b.compare(at + 24, routine.size() + 1, routine.c_str(), routine.size() + 1) == 0)
        return (unsigned char)b[at + 22] | (unsigned char)b[at + 23] << 8;
      at += length;
    }
    return 0;
  }

  static zqtest::TempFolder* folder_;
  static std::string queensExe_, neverExe_, crashExe_;
  Api api_;
  HWND window_ = NULL;
  size_t cursor_ = 0;
  std::string queensSource_;
  void* moduleNextFree_ = nullptr;
};

zqtest::TempFolder* Debugger::folder_;
std::string Debugger::queensExe_, Debugger::neverExe_, Debugger::crashExe_;

// A breakpoint set before the session on the recursion's line stops there, at the address the
// symbols give, with the program's own byte read there; it keeps stopping after a write under
// it; the stack shows the recursion; Step Over goes to the next line of the same frame and Step
// Out to the caller; Stop ends the program.
TEST_F(Debugger, BreakpointStepsAndStack) {
  ASSERT_NE(api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE, queensSource_.c_str(), kRecursionLine, 0), 0);
  const Event* set = next(WM_DBG_BPINSERTED);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->bp.address, 0u) << "no module holds it yet";
  Breakpoint* bp = api_.GetBreakpointsList();
  ASSERT_NE(bp, nullptr);

  ASSERT_TRUE(start(queensExe_));
  EXPECT_FALSE(start(queensExe_)) << "one session at a time";
  ASSERT_NE(next(WM_DBG_STARTED), nullptr);
  const Event* moved = next(WM_DBG_BPADJUSTED);
  ASSERT_NE(moved, nullptr) << "column 0 has no code: the breakpoint moves to the line's record";
  EXPECT_EQ(moved->old.line, kRecursionLine);
  EXPECT_EQ(moved->old.column, 0);
  EXPECT_EQ(moved->bp.line, kRecursionLine);

  const Event* e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_BREAKPOINT);
  EXPECT_TRUE(sameFile(e->file, queensSource_)) << e->file;
  EXPECT_EQ(e->stop.line, kRecursionLine);
  EXPECT_EQ(e->stop.flags & ZQDBG_STOP_NOCALLER, 0u);
  DWORD at = 0;
  ASSERT_EQ(api_.SymbolsQueryAddressByFileLineCol(queensSource_.c_str(), kRecursionLine, 0, &at), 1);
  EXPECT_EQ(e->stop.address, at);
  EXPECT_EQ(bp->address, at);
  EXPECT_EQ(bp->hits, 1u);
  CONTEXT c;
  std::memset(&c, 0, sizeof c);
  c.ContextFlags = ZQDBG_CONTEXT_FLAGS;
  ASSERT_NE(api_.ReadRegisters(&c), 0);
  EXPECT_EQ(c.Eip, at) << "the thread stands on the breakpoint";

  // The program's byte under the int3; a write there is the program's and the int3 stays.
  BYTE original = 0, b = 0;
  DWORD count = 0;
  ASSERT_NE(api_.ReadMemory(at, &original, 1, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_NE(original, 0xCC);
  BYTE nop = 0x90;
  ASSERT_NE(api_.WriteMemory(at, &nop, 1, &count), 0);
  ASSERT_NE(api_.ReadMemory(at, &b, 1, &count), 0);
  EXPECT_EQ(b, nop);
  ASSERT_NE(api_.WriteMemory(at, &original, 1, &count), 0);
  ASSERT_NE(api_.ReadMemory(at, &b, 1, &count), 0);
  EXPECT_EQ(b, original);
  BYTE around[8];
  ASSERT_NE(api_.ReadMemory(at - 4, around, sizeof around, &count), 0);
  EXPECT_EQ(around[4], original);
  EXPECT_EQ(api_.ReadMemory(0x1000, around, sizeof around, &count), 0) << "whole or nothing";
  EXPECT_EQ(count, 0u);

  // Twice more into the recursion: the stack has three frames of Queens above the query's.
  for (DWORD hits = 2; hits <= 3; hits++) {
    ASSERT_NE(api_.DebugGo(), 0);
    ASSERT_NE(next(WM_DBG_RUNNING), nullptr);
    e = stop();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_BREAKPOINT);
    EXPECT_EQ(e->stop.address, at);
    EXPECT_EQ(bp->hits, hits);
    EXPECT_NE(bp->flags & ZQDBG_BP_CURRENT, 0u);
  }
  ASSERT_NE(api_.StackWalk(1), 0);
  const Event* walk = next(WM_DBG_STACKFRAME);
  ASSERT_NE(walk, nullptr);
  ASSERT_GE(walk->frames.size(), 4u);
  EXPECT_EQ(walk->frames[0].address, at);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(walk->frames[i].routine, "Queens") << i;
    EXPECT_EQ(walk->frames[i].module, "rq.dll") << i;
    EXPECT_TRUE(sameFile(walk->frames[i].file, queensSource_)) << i;
    if (i) {
      EXPECT_GT(walk->frames[i].frame, walk->frames[i - 1].frame) << "each caller above";
    }
  }
  EXPECT_EQ(walk->frames[3].routine, "QueryEntryPoint");
  std::vector<Frame> frames = walk->frames;

  // Without the breakpoint, Step Over runs over the recursive call to the next line of this frame.
  ASSERT_NE(api_.BreakpointModify(ZQDBG_MOD_REMOVE, bp), 0);
  EXPECT_NE(next(WM_DBG_BPREMOVED), nullptr);
  ASSERT_NE(api_.DebugStepOver(), 0);
  e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_STEP);
  EXPECT_EQ(e->stop.line, kLastLine);
  walk = next(WM_DBG_STACKFRAME);
  ASSERT_NE(walk, nullptr) << "a walk at every stop once asked for";
  ASSERT_FALSE(walk->frames.empty());
  EXPECT_EQ(walk->frames[0].frame, frames[0].frame) << "the same frame";

  // Step Out: at the return address in the caller's frame.
  ASSERT_NE(api_.DebugGoToReturn(), 0);
  e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_STEP);
  EXPECT_EQ(e->stop.address, frames[1].address);
  ASSERT_NE(api_.StackWalk(0), 0);

  stopSession();
  EXPECT_EQ(api_.DebugGo(), 0) << "no session";
}

// One instruction, a source step into the recursive call (its first line, a frame deeper) and a
// run to an address.
TEST_F(Debugger, StepIntoAndRunToAnAddress) {
  ASSERT_NE(api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE, queensSource_.c_str(), kRecursionLine, 0), 0);
  ASSERT_TRUE(start(queensExe_));
  ASSERT_NE(api_.StackWalk(1), 0);
  const Event* e = stop();
  ASSERT_NE(e, nullptr);
  DWORD at = e->stop.address;
  const Event* walk = next(WM_DBG_STACKFRAME);
  ASSERT_NE(walk, nullptr);
  DWORD frame = walk->frames.at(0).frame;
  ASSERT_NE(api_.BreakpointModify(ZQDBG_MOD_DISABLE, api_.GetBreakpointsList()), 0);

  ASSERT_NE(api_.DebugStepIn(1), 0);
  e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_STEP);
  EXPECT_GT(e->stop.address, at);
  EXPECT_LT(e->stop.address, at + 16) << "one instruction on";
  EXPECT_EQ(e->stop.line, kRecursionLine);

  ASSERT_NE(api_.DebugStepIn(0), 0);
  e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_STEP);
  EXPECT_EQ(e->stop.line, kRecursionLine - 1) << "the first line of the routine called";
  walk = next(WM_DBG_STACKFRAME);
  ASSERT_NE(walk, nullptr);
  ASSERT_GE(walk->frames.size(), 3u);
  EXPECT_EQ(walk->frames[0].routine, "Queens");
  EXPECT_LT(walk->frames[0].frame, frame) << "a frame deeper";
  EXPECT_EQ(walk->frames[1].frame, frame);

  DWORD last = 0;
  ASSERT_EQ(api_.SymbolsQueryAddressByFileLineCol(queensSource_.c_str(), kLastLine, 0, &last), 1);
  EXPECT_EQ(api_.SymbolsQueryAddressByFileLineCol(queensSource_.c_str(), kLastLine - 1, 0, &at), 0)
      << "no code on that line";
  ASSERT_NE(api_.DebugGoTo(last), 0);
  e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_STEP);
  EXPECT_EQ(e->stop.address, last);
  EXPECT_EQ(e->stop.line, kLastLine);
  api_.StackWalk(0);
  stopSession();
}

// A frame cell written at a stop changes what the program computes: n of the first Queens call
// from 8 to 5 gives solutions of five queens.
TEST_F(Debugger, WritingAFrameCellChangesTheResult) {
  std::filesystem::remove(folder_->path() / "queens" / "Release" / "out.txt");
  ASSERT_NE(api_.BreakpointByFileLineCol(ZQDBG_OP_RESTORE_ENABLED, queensSource_.c_str(), kRecursionLine, 0), 0);
  ASSERT_TRUE(start(queensExe_));
  const Event* e = stop();
  ASSERT_NE(e, nullptr);
  CONTEXT c;
  std::memset(&c, 0, sizeof c);
  c.ContextFlags = ZQDBG_CONTEXT_FLAGS;
  ASSERT_NE(api_.ReadRegisters(&c), 0);
  // Arguments lie above the frame record {caller's EBP, return address} over the locals: n, pushed
  // last, first.
  DWORD frame = frameBytes((folder_->path() / "queens" / "Release" / "rq.dll.zqdbg").string(), "Queens");
  ASSERT_NE(frame, 0u);
  DWORD cell = c.Ebp + frame + 8, n = 0, count = 0;
  ASSERT_NE(api_.ReadMemory(cell, &n, 4, &count), 0);
  ASSERT_EQ(n, 8u);
  n = 5;
  ASSERT_NE(api_.WriteMemory(cell, &n, 4, &count), 0);
  EXPECT_EQ(count, 4u);
  ASSERT_NE(api_.BreakpointModify(ZQDBG_MOD_DISABLE, api_.GetBreakpointsList()), 0);
  ASSERT_NE(api_.DebugGo(), 0);
  ASSERT_NE(next(WM_DBG_ENDED), nullptr);
  std::string out = folder_->read("queens/Release/out.txt");
  size_t first = out.find("l = ");
  ASSERT_NE(first, std::string::npos) << out;
  std::string solution = out.substr(first + 4, out.find('\n', first) - first - 4);
  EXPECT_EQ(std::count(solution.begin(), solution.end(), ','), 5) << solution << ": five queens and Nil";
}

// The program's own end: WM_DBG_ENDED, and nothing after it; the output is whole.
TEST_F(Debugger, TheProgramsEndIsTheLastEvent) {
  std::filesystem::remove(folder_->path() / "queens" / "Release" / "out.txt");
  ASSERT_TRUE(start(queensExe_));
  ASSERT_NE(next(WM_DBG_STARTED), nullptr);
  ASSERT_NE(next(WM_DBG_ENDED), nullptr);
  EXPECT_EQ(cursor_, gEvents.size()) << "ENDED is the last event";
  pump(300);
  EXPECT_EQ(cursor_, gEvents.size()) << "nothing after ENDED";
  EXPECT_NE(folder_->read("queens/Release/out.txt").find("Number of solutions: 92"), std::string::npos);
  EXPECT_TRUE(children().empty());
  EXPECT_EQ(api_.DebugStop(), 0);
  EXPECT_EQ(api_.BreakExecution(), 0);
}

// Break stops a search that never ends, again after it went on; Stop then ends it.  The breaks
// come once the search runs (a breakpoint in it was reached and taken away): a break while the
// program is still being loaded can leave its first thread waiting for good (the debugging
// layer's limit, not the library's).
TEST_F(Debugger, BreakStopsASearchThatNeverEnds) {
  std::string slow = (folder_->path() / "never" / "slow.zq").string();
  ASSERT_NE(api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE, slow.c_str(), 0, 0), 0);
  ASSERT_TRUE(start(neverExe_));
  ASSERT_NE(next(WM_DBG_STARTED), nullptr);
  const Event* searching = stop();
  ASSERT_NE(searching, nullptr);
  EXPECT_EQ(searching->w, (WPARAM)ZQDBG_STOP_BREAKPOINT);
  ASSERT_NE(api_.BreakpointModify(ZQDBG_MOD_REMOVE, api_.GetBreakpointsList()), 0);
  ASSERT_NE(api_.DebugGo(), 0);
  EXPECT_EQ(api_.DebugGo(), 0) << "running already";
  EXPECT_EQ(api_.DebugStepOver(), 0);
  ASSERT_NE(next(WM_DBG_RUNNING), nullptr);
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    ASSERT_NE(api_.BreakExecution(), 0);
    const Event* e = stop();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_BREAK);
    EXPECT_EQ(api_.BreakExecution(), 0) << "stopped already";
    CONTEXT c;
    std::memset(&c, 0, sizeof c);
    c.ContextFlags = ZQDBG_CONTEXT_FLAGS;
    EXPECT_NE(api_.ReadRegisters(&c), 0);
    EXPECT_EQ(c.Eip, e->stop.address);
    EXPECT_NE(e->stop.flags & ZQDBG_STOP_NOCALLER, 0u) << "stopped outside the program's routines";
    EXPECT_EQ(api_.DebugGoToReturn(), 0);
    if (round == 0) {
      ASSERT_NE(api_.DebugGo(), 0);
      ASSERT_NE(next(WM_DBG_RUNNING), nullptr);
    }
  }
  // From outside the program's routines a step runs to the next line any thread reaches.
  ASSERT_NE(api_.DebugStepOver(), 0);
  const Event* e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_STEP);
  EXPECT_TRUE(sameFile(e->file, (folder_->path() / "never" / "slow.zq").string())) << e->file;
  stopSession();
}

// A program that crashes stops at the fault with reason 3 and the exception's code.
TEST_F(Debugger, ACrashStopsAtTheException) {
  ASSERT_TRUE(start(crashExe_));
  const Event* e = stop();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->w, (WPARAM)ZQDBG_STOP_EXCEPTION);
  EXPECT_EQ(e->stop.exceptionCode, (DWORD)EXCEPTION_ACCESS_VIOLATION);
  // Going on passes the exception to the program: its run-time library reports it and ends.
  ASSERT_NE(api_.DebugGo(), 0);
  EXPECT_NE(next(WM_DBG_ENDED), nullptr);
  EXPECT_TRUE(children().empty());
}

// Breakpoints without a session: the operations' events and results; a removed record stays valid
// in its WM_DBG_BPREMOVED handler, and a record made there is another one.
TEST_F(Debugger, BreakpointOperations) {
  const char* file = queensSource_.c_str();
  struct Case {
    const char* what;
    std::function<int()> op;
    int result;
    UINT event;  // 0: none
    DWORD enabled;
  } cases[] = {
      {"restore disabled", [&] { return api_.BreakpointByFileLineCol(ZQDBG_OP_RESTORE_DISABLED, file, 8, 2); }, 1,
       WM_DBG_BPDISABLED, 0},
      {"restore enabled over it", [&] { return api_.BreakpointByFileLineCol(ZQDBG_OP_RESTORE_ENABLED, file, 8, 2); }, 1,
       WM_DBG_BPINSERTED2, 1},
      {"toggle enabled", [&] { return api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE_ENABLED, file, 8, 0); }, 1,
       WM_DBG_BPDISABLED2, 0},
      {"modify: enable", [&] { return api_.BreakpointModify(ZQDBG_MOD_ENABLE, api_.GetBreakpointsList()); }, 1,
       WM_DBG_BPINSERTED2, 1},
      {"modify: toggle", [&] { return api_.BreakpointModify(ZQDBG_MOD_TOGGLE, api_.GetBreakpointsList()); }, 1,
       WM_DBG_BPDISABLED2, 0},
      {"modify: disable when disabled", [&] { return api_.BreakpointModify(ZQDBG_MOD_DISABLE, api_.GetBreakpointsList()); },
       1, 0, 0},
      {"toggle enabled where none is", [&] { return api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE_ENABLED, file, 3, 0); },
       0, 0, 0},
      {"an unknown record", [&] {
         Breakpoint fake{};
         return api_.BreakpointModify(ZQDBG_MOD_REMOVE, &fake);
       }, 0, 0, 0},
      {"address 0", [&] { return api_.BreakpointByAddress(ZQDBG_OP_TOGGLE, 0); }, 0, 0, 0},
      {"by address", [&] { return api_.BreakpointByAddress(ZQDBG_OP_TOGGLE, 0x68001234); }, 1, WM_DBG_BPINSERTED, 1},
      {"by dll offset", [&] { return api_.BreakpointByDllOffset(1, 2, 3); }, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = gEvents.size();
    EXPECT_EQ(c.op(), c.result);
    pump(0);
    if (c.event) {
      ASSERT_EQ(gEvents.size(), before + 1);
      EXPECT_EQ(gEvents.back().msg, c.event);
      EXPECT_EQ(gEvents.back().bp.flags & ZQDBG_BP_ENABLED, c.enabled);
    } else {
      EXPECT_EQ(gEvents.size(), before);
    }
  }
  cursor_ = gEvents.size();
  Breakpoint* first = api_.GetBreakpointsList();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->address, 0x68001234u);
  EXPECT_EQ(first->next->file, nullptr);
  EXPECT_EQ(first->next->next, nullptr);

  // Toggling the file breakpoint away: the handler runs inside the call, with the record whole.
  Breakpoint* seen = nullptr;
  Breakpoint* made = nullptr;
  std::string seenFile;
  int seenLine = -1;
  gOnRemoved = [&](Breakpoint* b) {
    seen = b;
    seenFile = text(b->file);
    seenLine = b->line;
    gOnRemoved = nullptr;
    EXPECT_EQ(api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE, file, 9, 0), 1);
    made = api_.GetBreakpointsList()->next;
  };
  EXPECT_EQ(api_.BreakpointByFileLineCol(ZQDBG_OP_TOGGLE, file, 8, 5), 1);
  EXPECT_EQ(seen, first) << "sent, not posted";
  EXPECT_EQ(seenFile, queensSource_);
  EXPECT_EQ(seenLine, 8);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, first) << "a record made while the removed one is held is another";
  EXPECT_EQ(made->line, 9);
  pump(0);
}

// The library unloaded and loaded again in one process (a host that starts over, as the IDE does
// when it starts a second time): the unload takes the library's own window and its class with it,
// and the library loaded again passes its events on and releases its records as before.
TEST(DebuggerLibrary, UnloadedAndLoadedAgainItWorksAsBefore) {
  if (GetModuleHandleA("ZqDebugger")) GTEST_SKIP() << "an earlier case of this process holds the library";
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = windowProc;
  wc.lpszClassName = "ZqDebuggerReloadWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
  ASSERT_NE(window, nullptr);
  auto pump = [] {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  };
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round ? "loaded again" : "loaded first");
    Api api;
    ASSERT_TRUE(api.bind());
    ASSERT_NE(api.Init(window, GetModuleHandleA(NULL)), 0);
    gEvents.clear();
    // A breakpoint set and toggled away: its events, then its record released through the
    // library's own window.
    EXPECT_EQ(api.BreakpointByAddress(ZQDBG_OP_TOGGLE, 0x68001234), 1);
    pump();
    EXPECT_EQ(api.BreakpointByAddress(ZQDBG_OP_TOGGLE, 0x68001234), 1);  // the removal is sent
    pump();
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].msg, (UINT)WM_DBG_BPINSERTED);
    EXPECT_EQ(gEvents[1].msg, (UINT)WM_DBG_BPREMOVED);
    EXPECT_EQ(api.GetBreakpointsList(), nullptr);
    ASSERT_TRUE(FreeLibrary(api.module));
    ASSERT_EQ(GetModuleHandleA("ZqDebugger"), nullptr) << "the library stayed loaded";
    WNDCLASSEXA left;
    std::memset(&left, 0, sizeof left);
    left.cbSize = sizeof left;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(NULL), "ZqDebuggerRecords", &left))
        << "the class of the library's window outlives the library";
    pump();
  }
  DestroyWindow(window);
}

}  // namespace
