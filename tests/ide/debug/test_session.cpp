// The debug session over a library of the test's own: the events turned into command states and
// progress texts, a session ended by the program itself, the windows and panes carried over to
// the next session, the step commands, breakpoint events and the workspace sections.
#include "debugtest.h"

#include <algorithm>
#include <cstdio>

namespace {

// A failed read and an empty file both come back as an empty string, so callers notice a missing
// file by the text they then fail to find. The string is built from the size, not up to a zero
// byte, and the block is freed once it is copied.
std::string readPath(const std::string& path) {
  DWORD size = 0;
  LPSTR block = nullptr;
  if (BasReadFileIn(path.c_str(), &size, &block) != 0 || !block) return std::string();
  std::string s(block, size);
  BasFree(block);
  return s;
}

using debugtest::on;
using debugtest::state;

class Session : public debugtest::Fixture {
 protected:
  // Everything not set here is zero, so the stop has no file and is shown in the listing until a
  // test fills in s.file.
  DebugStopInfo stopAt(DWORD address, DWORD flags = 0) {
    DebugStopInfo s{};
    s.exceptionCode = 0x80000003;
    s.address = address;
    s.flags = flags;
    return s;
  }
  // A listing at 0x401000: nop; mov eax,1 (5 bytes); ret.
  void code() {
    // The block runs to 0x402FFF, which leaves room to list other code at 0x402000. With the bytes
    // below, instructions begin at 0x401000, 0x401001 and 0x401006; the addresses expected in the
    // step and breakpoint tests follow from these lengths.
    lib.memory[0x401000] = std::vector<BYTE>(0x2000, 0x90);
    BYTE* p = lib.memory[0x401000].data();
    p[1] = 0xB8;
    p[2] = 1;
    p[3] = p[4] = p[5] = 0;
    p[6] = 0xC3;
  }
};

// Commands that need a stopped program: off while it starts or runs and after it has ended.
const int kSteps[] = {IDC_DBG_STEPINTO, IDC_DBG_STEPOVER, IDC_DBG_STEPOUT, IDC_DBG_RUNTOCURSOR, IDC_DBG_GO};
// Commands that follow the session, not the stop: on from WM_DBG_STARTED until the end, whether
// the program runs or is stopped.
const int kSession[] = {IDC_DBG_STOP, IDC_DBG_REGISTERS, IDC_DBG_MEMORY, IDC_DBG_CALLSTACK, IDC_DBG_VARIABLES};

TEST_F(Session, StartAndStopsSetTheCommandsAndTexts) {
  ASSERT_EQ(debugSessionStart("\"q.exe\"", "Release"), 1);
  EXPECT_EQ(lib.calls.back(), "DebugStart \"q.exe\" Release table");
  EXPECT_STREQ(debugStatusText(), "Starting debug session...");
  for (int id : kSteps) EXPECT_FALSE(on(id)) << id;
  // Break is already on before the library reports the start, unlike the commands in kSession,
  // which are checked after WM_DBG_STARTED.
  EXPECT_TRUE(on(IDC_DBG_BREAK));
  EXPECT_EQ(debugSessionStart("\"q.exe\"", "Release"), 0) << "one session at a time";
  SendMessageA(gIdeMainWindow, WM_DBG_STARTED, 0, 0);
  for (int id : kSession) EXPECT_TRUE(on(id)) << id;
  EXPECT_TRUE(debugIsSessionActive());
  EXPECT_FALSE(debugIsStopped());
  // The placeholder is the tip of a live session with no value to show; after the end debugTipText
  // gives nullptr instead.
  EXPECT_STREQ(debugTipText(), "???");

  struct Case {
    WPARAM reason;
    DWORD flags;
    const char* text;
    // Step Out has its own column because it also needs a caller. A step stop with
    // ZQDBG_STOP_NOCALLER keeps the other four commands on and turns Step Out off, while an
    // exception turns all five off with or without that flag.
    bool steps, stepOut;
  };
  const Case cases[] = {
      {ZQDBG_STOP_BREAKPOINT, 0, "Breakpoint Hit", true, true},
      {ZQDBG_STOP_INT3, 0, "Embedded INT3 Hit", true, true},
      {ZQDBG_STOP_EXCEPTION, 0, "Exception", false, false},
      {ZQDBG_STOP_BREAK, 0, "Break", true, true},
      {ZQDBG_STOP_STEP, ZQDBG_STOP_NOCALLER, "Break", true, false},
      {ZQDBG_STOP_EXCEPTION, ZQDBG_STOP_NOCALLER, "Exception", false, false},
  };
  for (const Case& c : cases) {
    // Back to running before the next stop, so that the states checked below come from this stop
    // and are not left over from the case before.
    SendMessageA(gIdeMainWindow, WM_DBG_RUNNING, 0, 0);
    EXPECT_TRUE(on(IDC_DBG_BREAK)) << "running again";
    EXPECT_STREQ(debugStatusText(), "Running...");
    // A fresh record per case, since handling the stop writes into it: ZQDBG_BP_CURRENT is
    // expected in its flags afterwards.
    DebugStopInfo s = stopAt(0x401000, c.flags);
    stop(c.reason, &s);
    EXPECT_STREQ(debugStatusText(), c.text) << c.reason;
    EXPECT_EQ(on(IDC_DBG_STEPINTO), c.steps) << c.text;
    EXPECT_EQ(on(IDC_DBG_STEPOVER), c.steps) << c.text;
    EXPECT_EQ(on(IDC_DBG_RUNTOCURSOR), c.steps) << c.text;
    EXPECT_EQ(on(IDC_DBG_GO), c.steps) << c.text;
    EXPECT_EQ(on(IDC_DBG_STEPOUT), c.stepOut) << c.text;
    EXPECT_FALSE(on(IDC_DBG_BREAK)) << c.text;
    EXPECT_TRUE(on(IDC_DBG_STOP)) << c.text;
    EXPECT_TRUE(s.flags & ZQDBG_BP_CURRENT) << c.text;
    EXPECT_EQ(gDebug.stopAddress, 0x401000u);
    EXPECT_FALSE(gDebug.stopHasFile);
  }
}

TEST_F(Session, ProgramThatEndsItselfEndsTheSessionCleanly) {
  startSession();
  ideOnQueryStartIde();  // as the build driver marks the query as running
  ASSERT_TRUE(ideIsQueryRunning());
  SendMessageA(gIdeMainWindow, WM_DBG_RUNNING, 0, 0);
  // Cleared here and not again, so the check at the end of the test covers both the end of the
  // session and the late messages: neither may call the library.
  lib.calls.clear();
  end();
  EXPECT_FALSE(ideIsQueryRunning());
  EXPECT_FALSE(debugIsSessionActive());
  for (int id : kSteps) EXPECT_FALSE(on(id)) << id;
  for (int id : kSession) EXPECT_FALSE(on(id)) << id;
  EXPECT_FALSE(on(IDC_DBG_BREAK));
  EXPECT_STREQ(debugStatusText(), "");
  EXPECT_EQ(debugTipText(), nullptr);

  // What the library still had queued acts on nothing.
  DebugStopInfo s = stopAt(0x401000);
  DebugStackFrame frame{};
  ideOnQueryStartIde();  // a query run started meanwhile is not ended by a stray end
  SendMessageA(gIdeMainWindow, WM_DBG_STARTED, 0, 0);
  SendMessageA(gIdeMainWindow, WM_DBG_RUNNING, 0, 0);
  stop(ZQDBG_STOP_BREAKPOINT, &s);
  SendMessageA(gIdeMainWindow, WM_DBG_STACKFRAME, 0, (LPARAM)&frame);
  end();
  EXPECT_TRUE(ideIsQueryRunning());
  ideOnQueryDone();
  // The late stop was dropped before its record was touched; a stop that is handled would have set
  // ZQDBG_BP_CURRENT here.
  EXPECT_EQ(s.flags, 0u);
  EXPECT_FALSE(debugIsSessionActive());
  for (int id : kSteps) EXPECT_FALSE(on(id)) << id;
  for (int id : kSession) EXPECT_FALSE(on(id)) << id;
  EXPECT_STREQ(debugStatusText(), "");
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(lib.calls.empty()) << lib.calls.front();
}

TEST_F(Session, WindowsOpenAtTheEndReopenAtTheNextStart) {
  startSession();
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_REGISTERS, 0);
  ASSERT_NE(regWindow(), nullptr);
  end();
  EXPECT_EQ(regWindow(), nullptr) << "destroyed with the session";
  // viewBits is what outlives the session. It is brought up to date at the end from the windows
  // then open, and the next start reads it; debugFlags tells what is open now.
  EXPECT_EQ(gDebug.viewBits & (DBG_VIEW_REGISTERS | DBG_VIEW_CALLSTACK), (DWORD)DBG_VIEW_REGISTERS);
  startSession();
  EXPECT_NE(regWindow(), nullptr);
  EXPECT_TRUE(gDebug.debugFlags & DBG_FLAG_REGISTERS);
  EXPECT_EQ(stackWindow(), nullptr);

  // The call stack the same way, its frames asked for again.
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_CALLSTACK, 0);
  EXPECT_EQ(lib.calls.back(), "StackWalk 1");
  end();
  EXPECT_EQ(gDebug.viewBits & (DBG_VIEW_REGISTERS | DBG_VIEW_CALLSTACK), (DWORD)(DBG_VIEW_REGISTERS | DBG_VIEW_CALLSTACK));
  // Without this the search below would find the StackWalk 1 of the first session and pass even if
  // the new one asked for no frames.
  lib.calls.clear();
  startSession();
  EXPECT_NE(stackWindow(), nullptr);
  EXPECT_NE(std::find(lib.calls.begin(), lib.calls.end(), "StackWalk 1"), lib.calls.end());

  // Frames for a Call Stack window that is gone stop the walk.
  regStackDestroy();
  DebugStackFrame frame{};
  SendMessageA(gIdeMainWindow, WM_DBG_STACKFRAME, 0, (LPARAM)&frame);
  EXPECT_EQ(lib.calls.back(), "StackWalk 0");
  EXPECT_FALSE(gDebug.debugFlags & DBG_FLAG_CALLSTACK);
  end();
}

TEST_F(Session, InfoPaneHiddenInOneSessionIsHiddenInTheNext) {
  // In these checks 5 is the state of a pane that is shown and 4 of one that is hidden; sending
  // the command switches between them.
  ASSERT_EQ(state(40047), 5) << "the info pane is shown";
  startSession();
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40047, 0);
  ASSERT_EQ(state(40047), 4);
  end();
  // The choice made during the session is kept in viewBits, while the pane itself goes back to its
  // state from before the session. The two therefore differ until the next start applies the bit
  // again.
  EXPECT_TRUE(gDebug.viewBits & DBG_VIEW_NOINFO);
  EXPECT_FALSE(gDebug.viewBits & DBG_VIEW_NOMESSAGES);
  EXPECT_EQ(state(40047), 5) << "shown again as before the session";
  EXPECT_EQ(state(40048), 5);
  startSession();
  EXPECT_EQ(state(40047), 4) << "hidden at the start";
  EXPECT_EQ(state(40048), 5);
  end();
  EXPECT_EQ(state(40047), 5);
  // The second end must keep the bit although the user did nothing in that session: the pane was
  // hidden by the start, and that counts as the session's state.
  EXPECT_TRUE(gDebug.viewBits & DBG_VIEW_NOINFO);
  // A pane the user hid before the session is not shown by its start.
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40047, 0);
  startSession();
  EXPECT_EQ(state(40047), 4);
  end();
  // The end restores what was there before the session, so a pane hidden beforehand is not forced
  // open.
  EXPECT_EQ(state(40047), 4);
}

TEST_F(Session, StepCommands) {
  code();
  EdiDoc* source = openSource("m.zq", "a\nb\nc\n");
  ASSERT_NE(source, nullptr);
  // Lines are counted from 0: the second line, "b", has code and the third, "c", has none. That is
  // the whole difference between the two "to cursor, source" cases.
  lib.code[debugtest::key(source->fileName, 1, 0)] = 0x401001;
  startSession();
  DebugStopInfo s = stopAt(0x401000);
  s.file = source->fileName;
  struct Case {
    const char* name;
    int command;
    bool listing;  // in the listing, else in the source
    // In the source a line number from 0; in the listing a count of lines below the one for
    // 0x401000. So 2 in the listing is past the nop and the mov, at the ret: 0x401006. With -1 the
    // caret stays where the stop put it.
    int caretLine;
    // Step Over in the listing goes to the stop address plus the length of the instruction there,
    // 0x401000 + 1, wherever the caret is. Run to Cursor takes the caret's line instead.
    const char* call;  // nullptr: none, and the states stay
  };
  const Case cases[] = {
      {"into, source", IDC_DBG_STEPINTO, false, 0, "DebugStepIn 0"},
      {"into, listing", IDC_DBG_STEPINTO, true, -1, "DebugStepIn 1"},
      {"over, source", IDC_DBG_STEPOVER, false, 0, "DebugStepOver"},
      {"over, listing at the stop", IDC_DBG_STEPOVER, true, -1, "DebugGoTo 401001"},
      {"over, listing, caret elsewhere", IDC_DBG_STEPOVER, true, 2, "DebugGoTo 401001"},
      {"to cursor, source with code", IDC_DBG_RUNTOCURSOR, false, 1, "DebugGoTo 401001"},
      {"to cursor, source without code", IDC_DBG_RUNTOCURSOR, false, 2, nullptr},
      {"to cursor, listing", IDC_DBG_RUNTOCURSOR, true, 2, "DebugGoTo 401006"},
      {"go", IDC_DBG_GO, false, 0, "DebugGo"},
      {"out", IDC_DBG_STEPOUT, false, 0, "DebugGoToReturn"},
  };
  for (const Case& c : cases) {
    // A stop without a file shows the listing; with one, its source.
    if (c.listing) {
      // There is no listing yet before the first listing case; the stop without a file opens it.
      if (debugListingEditor()) ideActivateEditor(debugListingEditor());
      s.file = nullptr;
    } else {
      ideActivateEditor(source);
      s.file = source->fileName;
    }
    // Also puts the program back into the stopped state, which the command of the case before has
    // left. The caret is placed after it because showing the stop moves the caret.
    stop(ZQDBG_STOP_BREAKPOINT, &s);
    EdiDoc* active = ideGetActiveEditor();
    ASSERT_EQ(active == debugListingEditor(), c.listing) << c.name;
    if (c.caretLine >= 0) {
      int line = c.caretLine;
      if (c.listing) line = debugListingLine(active, 0x401000) + c.caretLine;
      EdiSetLineCol(active, line, 0);
    }
    // After the stop, because showing it may call the library too, and the command must account
    // for exactly one call.
    lib.calls.clear();
    SendMessageA(gIdeMainWindow, WM_COMMAND, c.command, 0);
    if (c.call) {
      ASSERT_EQ(lib.calls.size(), 1u) << c.name;
      EXPECT_EQ(lib.calls[0], c.call) << c.name;
      // The test sends no WM_DBG_RUNNING here: the states must change with the command itself, so
      // that a second step cannot be given before the library answers.
      EXPECT_FALSE(on(IDC_DBG_GO)) << c.name;
      EXPECT_TRUE(on(IDC_DBG_BREAK)) << c.name;
      EXPECT_FALSE(gDebug.stopHasFile) << c.name << ": the execution mark erased";
    } else {
      EXPECT_TRUE(lib.calls.empty()) << c.name;
      EXPECT_TRUE(on(IDC_DBG_GO)) << c.name << ": still stopped";
    }
  }
  // The listing moved to other code meanwhile: the stop's code is listed again and stepped over.
  ASSERT_NE(debugShowAddress(0x402000), nullptr);
  s.file = nullptr;
  stop(ZQDBG_STOP_BREAKPOINT, &s);
  ASSERT_NE(debugShowAddress(0x402000), nullptr);
  // Makes sure the case is a real one: if the stop's line were still listed, the step could read
  // its length there and nothing would have to be listed again.
  ASSERT_LT(debugListingLine(debugListingEditor(), 0x401000), 0);
  lib.calls.clear();
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_STEPOVER, 0);
  ASSERT_EQ(lib.calls.size(), 1u);
  EXPECT_EQ(lib.calls[0], "DebugGoTo 401001");
  // A refused Step Out leaves the program stopped.
  ideActivateEditor(source);
  s.file = source->fileName;
  stop(ZQDBG_STOP_BREAKPOINT, &s);
  lib.goToReturnResult = 0;
  // Called directly for its result, which shows the refusal; the states must then be as they were
  // at the stop.
  EXPECT_EQ(debugCommand(IDC_DBG_STEPOUT), 0);
  for (int id : kSteps) EXPECT_TRUE(on(id)) << id;
  EXPECT_FALSE(on(IDC_DBG_BREAK));
  // Without an active editor Step Into does nothing at all.
  ideCloseAllEditors(0);
  lib.calls.clear();
  EXPECT_EQ(debugCommand(IDC_DBG_STEPINTO), 0);
  EXPECT_TRUE(lib.calls.empty());
  EXPECT_TRUE(on(IDC_DBG_STEPINTO));
  end();
}

TEST_F(Session, BreakpointEvents) {
  code();
  EdiDoc* source = openSource("m.zq", "one\ntwo\nthree\nfour\n");
  ASSERT_NE(source, nullptr);
  UpdateWindow(source->hwndText);
  Breakpoint* a = lib.add(source->fileName, 2, 4, 0x401000, ZQDBG_BP_ENABLED);
  Breakpoint* b = lib.add(source->fileName, 2, 0, 0x401001, 0);
  ASSERT_NE(debugShowAddress(0x401000), nullptr);
  EdiDoc* listing = debugListingEditor();
  ASSERT_NE(listing, nullptr);
  int lineA = debugListingLine(listing, 0x401000), lineB = debugListingLine(listing, 0x401001);
  // The marks are read from the current line, so this moves the listing's caret. Of the low two
  // bits, 1 is an enabled breakpoint and 2 a disabled one.
  auto marks = [&](int line) {
    EdiGoLine(listing, line);
    DWORD m = 0;
    EdiGetMarksCurrentLine(listing, &m);
    return m & 3u;
  };
  EXPECT_EQ(marks(lineA), 1u);
  EXPECT_EQ(marks(lineB), 2u);

  // Enabled and disabled again: the listing's marks follow.
  b->flags = ZQDBG_BP_ENABLED;
  SendMessageA(gIdeMainWindow, WM_DBG_BPINSERTED2, 0, (LPARAM)b);
  EXPECT_EQ(marks(lineB), 1u);
  b->flags = 0;
  SendMessageA(gIdeMainWindow, WM_DBG_BPDISABLED2, 0, (LPARAM)b);
  EXPECT_EQ(marks(lineB), 2u);

  // Removed while the library still lists it during the send: the repaint of its line draws the
  // other breakpoint there, never the removed one; afterwards no paint reads the freed record.
  ideActivateEditor(source);
  debugtest::gGlyphs.clear();
  // From here on a must not be used. Glyphs are told apart by column below: 4 would be the removed
  // breakpoint, 0 is the one that stays.
  lib.remove(a, true);
  EXPECT_EQ(marks(lineA), 0u);
  for (const debugtest::Glyph& g : debugtest::gGlyphs) EXPECT_FALSE(g.line == 2 && g.column == 4) << "the removed one";
  debugtest::gGlyphs.clear();
  InvalidateRect(source->hwndText, NULL, TRUE);
  UpdateWindow(source->hwndText);
  ASSERT_FALSE(debugtest::gGlyphs.empty()) << "painted";
  for (const debugtest::Glyph& g : debugtest::gGlyphs) EXPECT_EQ(g.column, 0);
  // The last 2 is the glyph of a disabled breakpoint; b's flags were set back to 0 above.
  EXPECT_EQ(debugtest::gGlyphs.back(), (debugtest::Glyph{source, 2, 0, 2}));

  // Moved: the message names the old and new positions, 1-based.
  DebugSourcePos old{source->fileName, 2, 0};
  b->line = 3;
  b->column = 1;
  IDEMsgClearWindow(MSG_PANE_DEBUG);
  SendMessageA(gIdeMainWindow, WM_DBG_BPADJUSTED, (WPARAM)&old, (LPARAM)b);
  std::string expected = std::string("\t File \"") + source->fileName +
                         "\":  Adjusted breakpoint from line:3, column: 1 to line:4, column: 2";
  bool found = false;
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_DEBUG);
  for (EdiLine* n = pane ? pane->head.next : nullptr; n; n = n->next)
    if (std::string(n->text, n->length) == expected) found = true;
  EXPECT_TRUE(found) << expected;
}

TEST_F(Session, ToggleInTheListing) {
  code();
  ASSERT_NE(debugShowAddress(0x401000), nullptr);
  EdiDoc* listing = debugListingEditor();
  // The caret's line decides the address in the calls below: 401001, the mov.
  EdiSetLineCol(listing, debugListingLine(listing, 0x401001), 0);
  struct Case {
    int accept;
    int command;
    const char* call;
  };
  const Case cases[] = {
      {1, IDC_DBG_BPTOGGLE, "BreakpointByAddress 3 401001"},
      {0, IDC_DBG_BPTOGGLE, "BreakpointByAddress 3 401001"},
      {1, IDC_DBG_BPENABLE, "BreakpointByAddress 4 401001"},
  };
  for (const Case& c : cases) {
    lib.acceptBreakpoints = c.accept;
    lib.calls.clear();
    // The command returns the library's answer, so a refused toggle gives 0 although the call was
    // made.
    EXPECT_EQ(debugCommand(c.command), c.accept) << c.call;
    ASSERT_EQ(lib.calls.size(), 1u);
    EXPECT_EQ(lib.calls[0], c.call);
  }
  // A line without a mark has nothing to enable or disable.
  EXPECT_FALSE(on(IDC_DBG_BPENABLE));
  // The library of the test records the toggles above without marking the line, so the mark is set
  // by hand and the command's state is then refreshed.
  EdiMarkLine(listing, debugListingLine(listing, 0x401001), 1);
  debugUpdateEnableCommand(listing, debugListingLine(listing, 0x401001), 0);
  EXPECT_TRUE(on(IDC_DBG_BPENABLE));
}

TEST_F(Session, WorkspaceSections) {
  struct Case {
    DWORD bits;
  };
  const Case cases[] = {{0}, {DBG_VIEW_REGISTERS | DBG_VIEW_CALLSTACK | DBG_VIEW_NOINFO}, {0x7E}};
  for (const Case& c : cases) {
    gDebug.viewBits = c.bits;
    // tmpfile opens in binary mode, so the \r\n pairs searched for below are read back exactly as
    // written.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(debugSaveWorkspace(f), 1);
    std::rewind(f);
    std::string text;
    char piece[256];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) text.append(piece, n);
    std::fclose(f);
    EXPECT_NE(text.find("[View]\r\nwindows=" + std::to_string(c.bits) + "\r\n"), std::string::npos) << text;
    // A missing section gives npos, the largest value, so these two checks also fail when
    // [BreakPoints] or [Addresses] is absent.
    EXPECT_LT(text.find("[BreakPoints]"), text.find("[Addresses]"));
    EXPECT_LT(text.find("[Addresses]"), text.find("[View]"));
    // A value that none of the cases use, so that the load has to replace it to pass.
    gDebug.viewBits = 0x1234;
    ASSERT_EQ(debugLoadWorkspace(text.c_str()), 1);
    EXPECT_EQ(gDebug.viewBits, c.bits);
  }
  // Bits left from an earlier workspace must not survive a text without [View]: the load still
  // succeeds and resets them to 0.
  gDebug.viewBits = 2;
  ASSERT_EQ(debugLoadWorkspace("[Files]\r\nfile0=a.zq,0,0,0,0\r\n"), 1);
  EXPECT_EQ(gDebug.viewBits, 0u) << "no [View]";
}

TEST_F(Session, WorkspaceThroughProjectIni) {
  std::string folder = dir / "proj";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  ASSERT_EQ(projectCreate("P", (folder + "/").c_str(), 0), 1);
  ASSERT_EQ(projectMakeReleaseDir(), 1);
  std::string ini = folder + "/Release/project.ini";
  gDebug.viewBits = DBG_VIEW_REGISTERS | DBG_VIEW_CALLSTACK;
  ASSERT_EQ(projectWriteIni(), 1);
  std::string text = readPath(ini);
  EXPECT_NE(text.find("[View]\r\nwindows=18\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[BreakPoints]"), std::string::npos);
  EXPECT_NE(text.find("[Addresses]"), std::string::npos);
  gDebug.viewBits = 0;
  ASSERT_EQ(projectReadIni(), 1);
  EXPECT_EQ(gDebug.viewBits, 18u);
  // Without the library the sections are written back as they were read.
  debugUnloadLibrary();
  // Different from the 18 in the file on purpose: if the sections were made from the current
  // state, windows=0 would be written.
  gDebug.viewBits = 0;
  ASSERT_EQ(projectWriteIni(), 1);
  EXPECT_NE(readPath(ini).find("[View]\r\nwindows=18\r\n"), std::string::npos);
  projectClose();
}

TEST_F(Session, StartDebugBuildsTheQueryAndStartsTheSession) {
  ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
  std::string folder = dir / "proj";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  ASSERT_EQ(projectCreate("P", (folder + "/").c_str(), 1), 1);
  EdiDoc* copy = ideOpenCompileCopy((folder + "/P.zq").c_str());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(buildModuleFile(copy), 1) << "the query's module built first";
  ideUpdateBuildCommandsIde(1);
  ASSERT_TRUE(on(IDC_DBG_START));
  // Emptied first so that the pane holds just this build's messages, which are printed if the
  // session never starts.
  IDEMsgClearWindow(MSG_PANE_BUILD);
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_START, 0);
  std::string pane;
  EdiDoc* build = IDEMsgGetEditor(MSG_PANE_BUILD);
  for (EdiLine* n = build ? build->head.next : nullptr; n; n = n->next) pane += std::string(n->text, n->length) + "\n";
  std::string start;
  // Other library calls may come before or after the start, so it is picked out by its prefix.
  for (const std::string& c : lib.calls)
    if (c.rfind("DebugStart ", 0) == 0) start = c;
  ASSERT_FALSE(start.empty()) << pane;
  // The standalone program in quotes, the project's Release folder, the module table.
  EXPECT_NE(start.find(".exe\" "), std::string::npos) << start;
  EXPECT_NE(start.find("Release table"), std::string::npos) << start;
  // A debug session counts as a running query too, which is why Start is off until the program
  // ends.
  EXPECT_TRUE(ideIsQueryRunning());
  EXPECT_STREQ(debugStatusText(), "Starting debug session...");
  EXPECT_FALSE(on(IDC_DBG_START));
  SendMessageA(gIdeMainWindow, WM_DBG_STARTED, 0, 0);
  EXPECT_TRUE(on(IDC_DBG_BREAK)) << "the program runs";
  EXPECT_TRUE(on(IDC_DBG_STOP));
  // The program's own end gives the build commands back.
  end();
  EXPECT_FALSE(ideIsQueryRunning());
  EXPECT_TRUE(on(IDC_DBG_START));
  EXPECT_FALSE(on(IDC_DBG_BREAK));
  projectClose();
  moduleUnloadAll();
}

TEST_F(Session, DataTipsOnlyWhileStopped) {
  EdiDoc* source = openSource("m.zq", "Xvalue = 1\n");
  ASSERT_NE(source, nullptr);
  lib.varText = "Xvalue = 42";
  char text[512];
  // A point over the word.
  int x = 0, y = 4;
  char word[64] = "";
  RECT rect;
  // Character widths depend on the font, so the word's place is searched for in steps of 2 pixels.
  // If it is not found, the check after the loop stops the test.
  for (x = 0; x < 400; x += 2)
    if (EdiGetWordAtPoint(source, x, y, word, sizeof word, &rect) && !std::strcmp(word, "Xvalue")) break;
  ASSERT_STREQ(word, "Xvalue");
  EXPECT_EQ(debugGetDataTip(source, x, y, text, sizeof text), 0) << "no session";
  startSession();
  EXPECT_EQ(debugGetDataTip(source, x, y, text, sizeof text), 0) << "running";
  DebugStopInfo s{};
  s.file = source->fileName;
  stop(ZQDBG_STOP_BREAKPOINT, &s);
  ASSERT_EQ(debugGetDataTip(source, x, y, text, sizeof text), 1);
  EXPECT_STREQ(text, "Xvalue = 42");
  EXPECT_EQ(lib.calls.back(), "QueryVar Xvalue");
  // With no text from the library the result is 0, and the buffer must be emptied as well, or the
  // previous "Xvalue = 42" would stay in it.
  lib.varText.clear();
  EXPECT_EQ(debugGetDataTip(source, x, y, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  end();
}

// The hover tip over a word shows the program's value while it is stopped.
TEST_F(Session, HoverTipShowsTheDataTipFirst) {
  gIdeTooltip = ideCreateTooltipWindow(gIdeMainWindow);
  ASSERT_NE(gIdeTooltip, nullptr);
  EdiDoc* source = openSource("m.zq", "Xvalue = 1\n");
  ASSERT_NE(source, nullptr);
  int x = 0, y = 4;
  char word[64] = "";
  RECT rect;
  for (x = 0; x < 400; x += 2)
    if (EdiGetWordAtPoint(source, x, y, word, sizeof word, &rect) && !std::strcmp(word, "Xvalue")) break;
  ASSERT_STREQ(word, "Xvalue");
  // Sends the hover message and then reads back the text the tooltip holds for this editor. The
  // tool is identified by the main window together with the text window's handle as its id; if
  // either is wrong, the text stays empty.
  auto tip = [&]() {
    SendMessageA(gIdeMainWindow, WM_IDE_EDITORHOVER, (WPARAM)source, MAKELPARAM(x, y));
    char text[600] = "";
    TTTOOLINFOA ti;
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = sizeof ti;
    ti.hwnd = gIdeMainWindow;
    ti.uId = (UINT_PTR)source->hwndText;
    ti.lpszText = text;
    SendMessageA(gIdeTooltip, TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
    return std::string(text);
  };
  lib.varText = "Xvalue = 42";
  startSession();
  DebugStopInfo s{};
  s.file = source->fileName;
  stop(ZQDBG_STOP_BREAKPOINT, &s);
  // Tips as on a file of the project (this one is not, so its activation left them off).
  ASSERT_EQ(ideHoverTipsHook(source, 1), 1);
  EXPECT_EQ(tip(), "Xvalue = 42");
  EXPECT_EQ(lib.calls.back(), "QueryVar Xvalue");
  end();
  // The hook is taken off before the tooltip is destroyed, and the global is cleared so that later
  // tests do not use a dead window.
  ideHoverTipsHook(nullptr, 0);
  DestroyWindow(gIdeTooltip);
  gIdeTooltip = NULL;
}

}  // namespace
