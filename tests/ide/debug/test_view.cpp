// The source and disassembly view: listing lines read as addresses and instruction lengths, the
// memory read cache behind the listing, the glyph painter, the stop shown in its source or in the
// listing, the execution mark erased, positions opened from texts.
#include "debugtest.h"

#include <set>

namespace {

using debugtest::Glyph;
using debugtest::gGlyphs;
using debugtest::on;

class View : public debugtest::Fixture {
 protected:
  // Blocks of the program's memory: nops with a ret at the end of each.
  void block(DWORD base, DWORD size) {
    lib.memory[base] = std::vector<BYTE>(size, 0x90);
    lib.memory[base].back() = 0xC3;
  }
  EdiDoc* lines(const std::vector<std::string>& text) {
    EdiDoc* doc = EdiOpenWindow("listing", NULL, NULL);
    for (size_t i = 0; i < text.size(); i++) {
      if (i) EdiMsgNewLine(doc);
      EdiMsgLine(doc, text[i].c_str());
    }
    docs.push_back(doc);
    return doc;
  }
  void TearDown() override {
    for (EdiDoc* d : docs) EdiFileClose(d);
    debugtest::Fixture::TearDown();
  }
  std::set<DWORD> cachedBases() {
    std::set<DWORD> s;
    for (const DebugCacheEntry& e : gDebug.cache)
      if (e.valid) s.insert(e.base);
    return s;
  }
  std::vector<EdiDoc*> docs;
};

TEST_F(View, ListingLinesGiveAddressAndLength) {
  struct Case {
    const char* line;
    int result;
    DWORD address, length;
  };
  const Case cases[] = {
      {" 00401000h 90", 1, 0x401000, 1},
      {" 00401000h", 0, 0, 0},
      {" 00401000h ", 1, 0x401000, 0},
      {" 00401000h 909", 1, 0x401000, 0},  // an odd digit count
      {" 0040100Ah B801000000            mov    eax,00000001h", 1, 0x40100A, 5},
      {" 00401000h 8184240000000001000000add    [esp+00000000h],00000001h", 1, 0x401000, 11},
      {" 00401000h C784240000000001000000dec", 1, 0x401000, 11},
      {"           ; Query", 0, 0, 0},
      {" 0040100Gh 90", 0, 0, 0},
      {" 00401000: 90", 0, 0, 0},
      {"00401000h 90 ", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EdiDoc* doc = lines({c.line});
    DWORD address = 0xFFFFFFFF, length = 0xFFFFFFFF;
    EXPECT_EQ(debugListingAddress(doc, &address, &length), c.result) << "\"" << c.line << "\"";
    if (c.result) {
      EXPECT_EQ(address, c.address) << c.line;
      EXPECT_EQ(length, c.length) << c.line;
    }
  }
  EdiDoc* doc = lines({"           ; routine", " 00401000h 90                    nop", " 00401001h C3                    retn"});
  EXPECT_EQ(debugListingLine(doc, 0x401000), 1);
  EXPECT_EQ(debugListingLine(doc, 0x401001), 2);
  EXPECT_EQ(debugListingLine(doc, 0x401002), -1);
  EXPECT_EQ(debugListingLine(nullptr, 0x401000), -1);
}

TEST_F(View, CacheServesAndReplacesTheLeastRecentlyUsed) {
  const DWORD a[] = {0x410000, 0x420000, 0x430000, 0x440000, 0x450000, 0x460000};
  for (DWORD base : a) block(base, 0x2000);
  startSession();
  ASSERT_NE(debugShowAddress(a[0]), nullptr);
  EXPECT_EQ(lib.reads, 1);
  EdiDoc* listing = debugListingEditor();
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(debugListingLine(listing, a[0] + 0x10), debugListingLine(listing, a[0]) + 0x10);
  ASSERT_NE(debugShowAddress(a[1]), nullptr);
  EXPECT_EQ(lib.reads, 2);
  // An address of the first entry, no longer in the listing: the entry serves it, no read.
  listing = debugShowAddress(a[0] + 0x20);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(lib.reads, 2);
  DWORD first = 0;
  for (int line = 0; line < listing->lineCount && !first; line++) debugListingLineAddress(listing, line, &first, nullptr);
  EXPECT_EQ(first, a[0] + 0x20) << "the listing begins at the address shown";
  for (int i = 2; i < 5; i++) ASSERT_NE(debugShowAddress(a[i]), nullptr);
  EXPECT_EQ(lib.reads, 5);
  EXPECT_EQ(cachedBases(), (std::set<DWORD>{a[0], a[1], a[2], a[3], a[4]}));
  // The sixth replaces the entry used least recently: the second's (the first was used again).
  ASSERT_NE(debugShowAddress(a[5]), nullptr);
  EXPECT_EQ(lib.reads, 6);
  EXPECT_EQ(cachedBases(), (std::set<DWORD>{a[0], a[2], a[3], a[4], a[5]}));
  // A new session starts with an empty cache.
  end();
  startSession();
  EXPECT_TRUE(cachedBases().empty());
  end();
}

TEST_F(View, CacheReadsNearTheEndOfMemory) {
  block(0x500000, 0x1000);  // one page: no 4096 bytes from inside it
  startSession();
  struct Case {
    DWORD address;
    bool shown;
    DWORD valid;
  };
  const Case cases[] = {{0x500F00, true, 0x100}, {0x500000, true, 0x1000}, {0x600000, false, 0}};
  for (const Case& c : cases) {
    EdiDoc* listing = debugShowAddress(c.address);
    EXPECT_EQ(listing != nullptr, c.shown) << std::hex << c.address;
    if (!c.shown) continue;
    EXPECT_GE(debugListingLine(listing, c.address), 0);
    bool found = false;
    for (const DebugCacheEntry& e : gDebug.cache)
      if (e.valid && e.base == c.address) {
        found = true;
        EXPECT_EQ(e.valid, c.valid);
      }
    EXPECT_TRUE(found);
  }
  // The page read anew covers the short entry, which is emptied.
  EXPECT_EQ(cachedBases(), (std::set<DWORD>{0x500000}));
  end();
}

TEST_F(View, GlyphsOfTheFileAndPaintedLinesOnly) {
  std::string text;
  for (int i = 0; i < 40; i++) text += "line " + std::to_string(i) + "\n";
  EdiDoc* a = openSource("a.zq", text);
  EdiDoc* b = openSource("b.zq", text);
  ASSERT_TRUE(a && b);
  std::string upper = a->fileName;
  for (size_t i = upper.size() - 4; i < upper.size(); i++) upper[i] = (char)toupper(upper[i]);  // "A.ZQ"
  lib.add(upper, 12, 4, 0x401000, ZQDBG_BP_ENABLED);
  lib.add(a->fileName, 20, 0, 0x401010, 0);
  lib.add(a->fileName, 14, 2, 0x401020, ZQDBG_BP_ENABLED | ZQDBG_BP_UNLISTED);  // the library's own
  for (EdiDoc* d : {a, b}) {
    debugHookEditor(d);
    ASSERT_NE(d->onScreenUpdated, nullptr);
  }
  struct Case {
    EdiDoc* doc;
    int first, end;
    std::vector<Glyph> drawn;
  };
  const Case cases[] = {
      {a, 0, 12, {}},
      {a, 12, 13, {{a, 12, 4, 1}}},
      {a, 13, 20, {}},
      {a, 10, 30, {{a, 12, 4, 1}, {a, 20, 0, 2}}},
      {b, 0, 40, {}},
  };
  for (const Case& c : cases) {
    gGlyphs.clear();
    c.doc->onScreenUpdated(c.doc, c.first, c.end);
    EXPECT_EQ(gGlyphs, c.drawn) << (c.doc == a ? "a " : "b ") << c.first << "-" << c.end;
  }
  // The execution position of a stop in the file, after the breakpoints.
  startSession();
  DebugStopInfo s{};
  s.file = a->fileName;
  s.line = 16;
  s.column = 3;
  s.address = 0x401030;
  stop(ZQDBG_STOP_STEP, &s);
  gGlyphs.clear();
  a->onScreenUpdated(a, 10, 30);
  EXPECT_EQ(gGlyphs, (std::vector<Glyph>{{a, 12, 4, 1}, {a, 20, 0, 2}, {a, 16, 3, 4}}));
  gGlyphs.clear();
  b->onScreenUpdated(b, 10, 30);
  EXPECT_TRUE(gGlyphs.empty());
  end();
}

TEST_F(View, StopShownInItsSourceOrInTheListing) {
  block(0x401000, 0x2000);
  EdiDoc* source = openSource("m.zq", "a\nb\nc\nd\n");
  ASSERT_NE(source, nullptr);
  startSession();
  struct Case {
    const char* name;
    const char* file;
    bool fromListing;  // the listing is the active editor at the stop
    bool inListing;
  };
  std::string path = source->fileName;
  std::string missing = dir / "gone.zq";
  const Case cases[] = {
      {"without a file", nullptr, false, true},
      {"with its file", path.c_str(), false, false},
      {"with its file, the listing in front", path.c_str(), true, true},
      {"with a file that cannot be opened", missing.c_str(), false, true},
  };
  for (const Case& c : cases) {
    if (c.fromListing) {
      ASSERT_NE(debugListingEditor(), nullptr);
      ideActivateEditor(debugListingEditor());
    } else {
      ideActivateEditor(source);
    }
    DebugStopInfo s{};
    s.file = (LPSTR)c.file;
    s.line = 2;
    s.column = 1;
    s.address = 0x401003;
    gGlyphs.clear();
    stop(ZQDBG_STOP_BREAKPOINT, &s);
    EdiDoc* active = ideGetActiveEditor();
    if (c.inListing) {
      ASSERT_EQ(active, debugListingEditor()) << c.name;
      int line = debugListingLine(active, 0x401003);
      ASSERT_GE(line, 0) << c.name;
      EXPECT_EQ(active->shownLine, line) << c.name;
      EXPECT_EQ(active->curLine, line) << c.name;
    } else {
      ASSERT_EQ(active, source) << c.name;
      EXPECT_EQ(source->curLine, 2) << c.name;
      EXPECT_EQ(source->shownLine, 2) << c.name << ": the stopped line is shown as the listing's is";
      ASSERT_FALSE(gGlyphs.empty()) << c.name;
      EXPECT_EQ(gGlyphs.front(), (Glyph{source, 2, 1, 4})) << c.name;
    }
  }
  // View Disassembly from the source: the listing of its first code, the stop's line shown.
  lib.code[debugtest::key(source->fileName, 0, 0)] = 0x401000;
  ideActivateEditor(source);
  debugHookEditor(source);
  EXPECT_TRUE(on(IDC_DBG_DISASSEMBLY));
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_DISASSEMBLY, 0);
  EdiDoc* listing = debugListingEditor();
  ASSERT_EQ(ideGetActiveEditor(), listing);
  EXPECT_EQ(listing->shownLine, debugListingLine(listing, 0x401003));
  end();
}

TEST_F(View, ExecutionMarkErasedWhereverTheCaretIs) {
  EdiDoc* a = openSource("a.zq", "a\nb\nc\n");
  EdiDoc* b = openSource("b.zq", "a\nb\nc\n");
  startSession();
  Breakpoint* bp = lib.add(a->fileName, 1, 0, 0x401000, ZQDBG_BP_ENABLED);
  DebugStopInfo s{};
  s.file = a->fileName;
  s.line = 1;
  s.address = 0x401000;
  stop(ZQDBG_STOP_BREAKPOINT, &s);
  bp->flags |= ZQDBG_BP_CURRENT;
  ASSERT_EQ(ideGetActiveEditor(), a);
  // The user looks at another file, then lets the program go on.
  ASSERT_EQ(a->shownLine, 1);
  ideActivateEditor(b);
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_GO, 0);
  EXPECT_FALSE(bp->flags & ZQDBG_BP_CURRENT);
  EXPECT_EQ(a->shownLine, -1) << "the stopped line is shown no more";
  gGlyphs.clear();
  a->onScreenUpdated(a, 0, 3);
  EXPECT_EQ(gGlyphs, (std::vector<Glyph>{{a, 1, 0, 1}})) << "the breakpoint, no execution mark";
  end();
}

// A stop without a source is the shown line of the listing; it goes when the program goes on
// and when the session ends, so no line stays marked in a listing of a program that has ended.
TEST_F(View, ExecutionMarkInTheListingErased) {
  block(0x401000, 0x2000);
  struct Case {
    const char* name;
    bool endSession;  // else the program goes on
  };
  const Case cases[] = {{"the program goes on", false}, {"the session ends", true}};
  for (const Case& c : cases) {
    startSession();
    DebugStopInfo s{};
    s.address = 0x401003;
    stop(ZQDBG_STOP_BREAKPOINT, &s);
    EdiDoc* listing = debugListingEditor();
    ASSERT_NE(listing, nullptr) << c.name;
    ASSERT_GE(listing->shownLine, 0) << c.name;
    if (c.endSession)
      end();
    else
      SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_GO, 0);
    EXPECT_EQ(listing->shownLine, -1) << c.name;
    if (!c.endSession) end();
  }
}

TEST_F(View, CursorOverCode) {
  EdiDoc* source = openSource("m.zq", "a\nb\n");
  ASSERT_NE(source, nullptr);
  lib.code[debugtest::key(source->fileName, 1, 2)] = 0x401000;
  EXPECT_EQ(source->onSetCursor, nullptr) << "outside a session the editor's own cursor";
  ASSERT_EQ(debugSessionStart("\"q.exe\"", "Release"), 1);
  ASSERT_NE(source->onSetCursor, nullptr);
  EXPECT_EQ(source->onSetCursor(source, 0, 0), 1) << "the wait cursor while the session starts";
  EXPECT_EQ(GetCursor(), LoadCursorA(NULL, IDC_WAIT));
  SendMessageA(gIdeMainWindow, WM_DBG_STARTED, 0, 0);
  ASSERT_NE(source->onSetCursor, nullptr);
  EXPECT_EQ(source->onSetCursor(source, 0, 0), 0) << "no code there";
  EXPECT_EQ(source->onSetCursor(source, 1, 2), 1);
  HCURSOR code = LoadCursorA(gIdeInstance, MAKEINTRESOURCEA(106));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(GetCursor(), code);
  end();
  EXPECT_EQ(source->onSetCursor, nullptr);
}

// The editor's own glyph drawing: Insert/Remove Breakpoint (F9) in a file of the project draws the
// glyph onto the text window and takes it away again.
TEST_F(View, ToggleDrawsAndErasesTheGlyph) {
  gDebugDrawGlyph = &EdiDrawSrcBreakpoint;
  lib.toggles = true;
  std::string folder = dir / "proj";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  ASSERT_EQ(projectCreate("P", (folder + "/").c_str(), 1), 1);
  EdiDoc* source = ideGetActiveEditor();
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(projectContainsFile(source->fileName));
  EdiSetLineCol(source, 1, 2);
  w32RunUntilIdle();
  auto pixels = [&]() {
    HideCaret(source->hwndText);
    RECT r;
    GetClientRect(source->hwndText, &r);
    HDC dc = GetDC(source->hwndText);
    std::vector<COLORREF> out;
    for (int y = 0; y < r.bottom && y < 120; y++)
      for (int x = 0; x < r.right && x < 200; x++) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(source->hwndText, dc);
    ShowCaret(source->hwndText);
    return out;
  };
  std::vector<COLORREF> plain = pixels();
  ASSERT_FALSE(plain.empty());
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_BPTOGGLE, 0);
  ASSERT_EQ(lib.breakpoints.size(), 1u);
  EXPECT_EQ(lib.breakpoints.front().line, 1);
  EXPECT_EQ(lib.breakpoints.front().column, 2);
  w32RunUntilIdle();
  std::vector<COLORREF> marked = pixels();
  EXPECT_NE(marked, plain) << "the glyph is drawn";
  EXPECT_TRUE(on(IDC_DBG_BPENABLE)) << "the caret is at the breakpoint";
  // Painted again (another window over it, say): the painter draws it again.
  InvalidateRect(source->hwndText, NULL, TRUE);
  UpdateWindow(source->hwndText);
  EXPECT_EQ(pixels(), marked);
  SendMessageA(gIdeMainWindow, WM_COMMAND, IDC_DBG_BPTOGGLE, 0);
  EXPECT_TRUE(lib.breakpoints.empty());
  w32RunUntilIdle();
  EXPECT_EQ(pixels(), plain) << "the glyph is gone";
  EXPECT_FALSE(on(IDC_DBG_BPENABLE));

  projectClose();
}

TEST_F(View, PositionsOpenedFromTexts) {
  std::string path = dir.write("p.zq", "one\ntwo\nthree\nfour five\n");
  struct Case {
    std::string text;
    int result, line, column;
  };
  const Case cases[] = {
      {path + ":4:6", 1, 3, 5},
      {path + ":1:1", 1, 0, 0},
      {path + ":4", 0, 0, 0},
      {"ab", 0, 0, 0},
      {dir / "none.zq" + ":1:1", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(debugOpenPosition(c.text.c_str()), c.result) << c.text;
    if (!c.result) continue;
    EdiDoc* doc = ideGetActiveEditor();
    ASSERT_NE(doc, nullptr);
    int line = -1, column = -1;
    EdiGetLineCol(doc, &line, &column);
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
  }
}

}  // namespace
