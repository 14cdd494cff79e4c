// Helpers of the debugger front end's tests: a debugger library of the test's own (its entry
// points record their calls and post or send the events as a library would) and the IDE's main
// window with its panes (the Debug pane too) and file tabs.
#pragma once
#include <ide.h>

#include <gtest/gtest.h>
#include <w32/testhooks.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "../../support/zqtest.h"

namespace debugtest {

// ---- the stand-in library ---------------------------------------------------------------------
struct Lib {
  std::vector<std::string> calls;   // "StepIn 1", "GoTo 401003", ...
  int startResult = 1;
  int goToReturnResult = 1;
  int acceptBreakpoints = 1;
  // A read must lie inside a single block: two blocks that touch are still separate, so a range
  // across their border fails.
  std::map<DWORD, std::vector<BYTE>> memory;  // readable blocks: base -> bytes
  int reads = 0;
  std::map<std::string, DWORD> code;          // "file:line:column" -> address
  // A std::list because the IDE is handed pointers to these records; adding or removing others
  // must not move them.
  std::list<Breakpoint> breakpoints;          // the list (linked through next as well)
  // Breakpoint::file points into these strings, so they are kept after a breakpoint is removed and
  // must not move when more are added.
  std::list<std::string> texts;               // the breakpoints' file texts
  std::string varText;                        // SymbolsQueryVarByFileLineCol's answer
  bool toggles = false;                       // BreakpointByFileLineCol(3) inserts and removes
  HWND window = NULL;

  // Rebuilds every next pointer from the list's order, ending in null. It must run after each
  // change of the list, or walking from first() would miss a new record or run into a removed one.
  void relink() {
    Breakpoint* prev = nullptr;
    for (Breakpoint& b : breakpoints) {
      if (prev) prev->next = &b;
      prev = &b;
      b.next = nullptr;
    }
  }
  Breakpoint* first() { return breakpoints.empty() ? nullptr : &breakpoints.front(); }
  Breakpoint* add(const std::string& file, int line, int column, DWORD address, DWORD flags) {
    texts.push_back(file);
    Breakpoint b{};
    // An empty name becomes a null file, which is how a test makes a breakpoint without a source
    // position.
    b.file = file.empty() ? nullptr : (LPSTR)texts.back().c_str();
    b.line = line;
    b.column = column;
    b.address = address;
    b.flags = flags;
    breakpoints.push_back(b);
    relink();
    return &breakpoints.back();
  }
  // Removes one as the library does: the removal sent, then the record freed (its bytes spoilt,
  // so that a record the IDE kept shows).  listedWhileSent: still in the list during the send.
  void remove(Breakpoint* bp, bool listedWhileSent = false) {
    // Finds the record by its address, not its contents, so two equal breakpoints are told apart.
    auto it = breakpoints.begin();
    while (it != breakpoints.end() && &*it != bp) ++it;
    ASSERT_NE(it, breakpoints.end());
    if (!listedWhileSent) {
      // splice moves the node without copying it, so bp stays valid although the record has left
      // the list.
      spoilt.splice(spoilt.end(), breakpoints, it);
      relink();
    }
    // SendMessageA returns after the window has handled the message, so the handler still reads an
    // intact record; the bytes are spoilt afterwards.
    SendMessageA(window, WM_DBG_BPREMOVED, 0, (LPARAM)bp);
    if (listedWhileSent) {
      spoilt.splice(spoilt.end(), breakpoints, it);
      relink();
    }
    std::memset(bp, 0xDD, sizeof *bp);
  }
  // Keeps the storage of removed records alive as long as the Lib, so a stale pointer reads 0xDD
  // bytes and not freed memory.
  std::list<Breakpoint> spoilt;  // removed records, spoilt
};

// The entry points are plain functions without a context argument, so they reach the current
// test's Lib through this pointer. The fixture sets it first in SetUp and clears it last in
// TearDown; outside that span an entry point would dereference null.
inline Lib* gLib;

inline std::string key(LPCSTR file, int line, int column) {
  return std::string(file ? file : "") + ":" + std::to_string(line) + ":" + std::to_string(column);
}
inline void record(const std::string& call) { gLib->calls.push_back(call); }
inline std::string hexText(DWORD v) {
  char t[16];
  // Upper-case hex without prefix or padding, so 0x401003 is recorded as "401003"; the cast
  // matches %lX whatever the width of DWORD.
  std::snprintf(t, sizeof t, "%lX", (unsigned long)v);
  return t;
}

int WINAPI libInit(HWND window, HINSTANCE) {
  gLib->window = window;
  record("Init");
  return 1;
}
int WINAPI libStart(LPCSTR commandLine, LPCSTR folder, void* nextFree) {
  // A null text is recorded as empty and " table" is added when nextFree is given, so a test can
  // see that the pointer was passed without knowing its value.
  record(std::string("DebugStart ") + (commandLine ? commandLine : "") + " " + (folder ? folder : "") +
         (nextFree ? " table" : ""));
  return gLib->startResult;
}
int WINAPI libStop() { record("DebugStop"); return 1; }
int WINAPI libStepOver() { record("DebugStepOver"); return 1; }
int WINAPI libGo() { record("DebugGo"); return 1; }
int WINAPI libBreak() { record("BreakExecution"); return 1; }
int WINAPI libModify(int op, Breakpoint*) { record("BreakpointModify " + std::to_string(op)); return 1; }
int WINAPI libByAddress(int op, DWORD address) {
  record("BreakpointByAddress " + std::to_string(op) + " " + hexText(address));
  return gLib->acceptBreakpoints;
}
int WINAPI libByFileLineCol(int op, LPCSTR file, int line, int column) {
  record("BreakpointByFileLineCol " + std::to_string(op) + " " + key(file, line, column));
  // Refusal comes after the recording, so a test sees the attempt as well. With toggles off, an
  // accepted call changes no list and sends no event.
  if (!gLib->acceptBreakpoints) return 0;
  if (gLib->toggles && op == ZQDBG_OP_TOGGLE) {
    for (Breakpoint& b : gLib->breakpoints)
      if (b.file && !lstrcmpiA(b.file, file) && b.line == line && b.column == column) {
        // remove() moves this node to the spoilt list, so the loop must be left at once: going on
        // would step through the wrong list.
        gLib->remove(&b);
        return 1;
      }
    // Every breakpoint inserted this way has the same address, so tests must tell them apart by
    // file, line and column.
    Breakpoint* b = gLib->add(file, line, column, 0x401000, ZQDBG_BP_ENABLED);
    SendMessageA(gLib->window, WM_DBG_BPINSERTED, 0, (LPARAM)b);
  }
  return 1;
}
int WINAPI libByDllOffset(DWORD, DWORD, DWORD) { record("BreakpointByDllOffset"); return 0; }
Breakpoint* WINAPI libList() { return gLib->first(); }
int WINAPI libStepIn(int one) { record("DebugStepIn " + std::to_string(one)); return 1; }
int WINAPI libGoTo(DWORD address) { record("DebugGoTo " + hexText(address)); return 1; }
int WINAPI libGoToReturn() { record("DebugGoToReturn"); return gLib->goToReturnResult; }
// Reads are whole or nothing, from one block.
int WINAPI libRead(DWORD address, void* buffer, DWORD size, DWORD* count) {
  // Counts failed reads too, so a test can tell whether a request was answered from the IDE's
  // cache.
  gLib->reads++;
  *count = 0;
  for (auto& [base, bytes] : gLib->memory)
    if (address >= base && address - base <= bytes.size() && size <= bytes.size() - (address - base)) {
      std::memcpy(buffer, bytes.data() + (address - base), size);
      *count = size;
      return 1;
    }
  return 0;
}
int WINAPI libWrite(DWORD, void*, DWORD, DWORD* count) { *count = 0; return 0; }
int WINAPI libRegisters(CONTEXT*) { return 0; }
int WINAPI libStackWalk(int send) { record("StackWalk " + std::to_string(send)); return 1; }
// Leaves no entry in calls, and leaves *address untouched when the position has no code.
int WINAPI libQueryAddress(LPCSTR file, int line, int column, DWORD* address) {
  auto it = gLib->code.find(key(file, line, column));
  if (it == gLib->code.end()) return 0;
  *address = it->second;
  return 1;
}
int WINAPI libQueryVar(LPCSTR word, LPCSTR, int, int, LPSTR text, int size) {
  record(std::string("QueryVar ") + word);
  if (gLib->varText.empty()) return 0;
  // lstrcpynA counts the terminator in size: "value" with size 4 arrives as "val".
  lstrcpynA(text, gLib->varText.c_str(), size);
  return 1;
}

// The braces zero the whole table first, so a pointer not assigned here is null and not garbage. A
// new entry point needs its line here as well.
inline DebugLibrary standInLibrary() {
  DebugLibrary l{};
  l.Init = &libInit;
  l.DebugStart = &libStart;
  l.DebugStop = &libStop;
  l.DebugStepOver = &libStepOver;
  l.DebugGo = &libGo;
  l.BreakExecution = &libBreak;
  l.BreakpointModify = &libModify;
  l.BreakpointByAddress = &libByAddress;
  l.BreakpointByFileLineCol = &libByFileLineCol;
  l.BreakpointByDllOffset = &libByDllOffset;
  l.GetBreakpointsList = &libList;
  l.DebugStepIn = &libStepIn;
  l.DebugGoTo = &libGoTo;
  l.DebugGoToReturn = &libGoToReturn;
  l.ReadMemory = &libRead;
  l.WriteMemory = &libWrite;
  l.ReadRegisters = &libRegisters;
  l.WriteRegisters = &libRegisters;
  l.StackWalk = &libStackWalk;
  l.SymbolsQueryAddressByFileLineCol = &libQueryAddress;
  l.SymbolsQueryVarByFileLineCol = &libQueryVar;
  return l;
}

// ---- glyphs drawn ----------------------------------------------------------------------------
struct Glyph {
  EdiDoc* doc;
  int line, column, type;
  bool operator==(const Glyph& o) const { return doc == o.doc && line == o.line && column == o.column && type == o.type; }
};
// Global, so it outlives a test; SetUp empties it.
inline std::vector<Glyph> gGlyphs;
int WINAPI recordGlyph(EdiDoc* doc, int line, int column, int type) {
  gGlyphs.push_back({doc, line, column, type});
  return 1;
}

inline int state(int command) { return ideGetCommandState(command); }
// The sign is tested first because a negative state can have bit 4 set too: -1 & 4 is 4, yet -1 is
// not on.
inline bool on(int command) { return state(command) > 0 && (state(command) & 4); }

// ---- the fixture -------------------------------------------------------------------------------
inline int WINAPI noDoubleClick(EdiDoc*) { return 0; }

class Fixture : public ::testing::Test {
 protected:
  zqtest::TempFolder dir{"ide_debug"};
  Lib lib;
  void SetUp() override {
    gLib = &lib;
    gGlyphs.clear();
    // Installed before anything that could show a message box, which would otherwise wait for a
    // user.
    w32SetMessageBoxHook(&boxHook);
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    // Set through both calls, so that code reading either the Win32 or the host environment finds
    // the test's own folder and not the user's settings.
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 800, 600,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(main);
    gIdeMainWindow = main;
    ASSERT_TRUE(HelpInit(main));
    ASSERT_TRUE(EdiInitEditor(main));
    ASSERT_TRUE(IDEMsgInit(main, &noDoubleClick, 1));
    ASSERT_TRUE(ideCreateFilesTab(main));
    ShowWindow(main, SW_SHOWNORMAL);
    cmdStateInit();
    char temp[MAX_PATH];
    ideGetTempDir(temp);  // where the listings are written, as start-up makes it
    ideCreateDirectoryPath(temp);
    DebugLibrary l = standInLibrary();
    ASSERT_EQ(debugBindLibrary(&l), 1);
    gIdeDebuggerBound = 1;
    // Glyphs are recorded from here on instead of drawn; TearDown puts the real function back,
    // since the pointer is global.
    gDebugDrawGlyph = &recordGlyph;
    w32RunUntilIdle();
  }
  void TearDown() override {
    ideCloseAllEditors(0);
    debugUnloadLibrary();
    gDebugDrawGlyph = &EdiDrawSrcBreakpoint;
    // googletest runs TearDown even when an ASSERT ended SetUp early, so the window may not exist.
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
    gLib = nullptr;
  }
  static int boxHook(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

  // A session started, the program running (its start reported).
  void startSession() {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(debugSessionStart("\"q.exe\"", "Release"), 1);
    SendMessageA(gIdeMainWindow, WM_DBG_STARTED, 0, 0);
  }
  // info may be a local of the test: the send is synchronous, so it has to last just until this
  // returns.
  void stop(WPARAM reason, DebugStopInfo* info) { SendMessageA(gIdeMainWindow, WM_DBG_STOPPED, reason, (LPARAM)info); }
  void end() { SendMessageA(gIdeMainWindow, WM_DBG_ENDED, 0, 0); }
  EdiDoc* openSource(const std::string& name, const std::string& text) {
    return ideOpenFile(dir.write(name, text).c_str(), 0, 0);
  }
};

}  // namespace debugtest
