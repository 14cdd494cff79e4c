// The debugger end to end through the IDE, used as a person uses it: the eight queens project
// opened, a breakpoint set with F9 on a line of the queens routine, Start Debug chosen from the
// menu (the query built as a standalone program and started under the debugger library found by
// name beside the layer), the stop shown in the editor, the Breakpoints, Registers and Memory
// windows, a step, a byte written through the Memory window's dialog, and Go to the program's end.
// Built twice: headless, and on an X server of its own (ZQ_E2E_X11; those cases skip themselves
// where Xvfb is not installed).
#include "shelltest.h"

#include "e2e_fixture.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#ifdef ZQ_E2E_X11
#include "../../win32/xvfb_server.h"
#endif

namespace {

#ifdef ZQ_E2E_X11
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(420));
#endif

namespace fs = std::filesystem;
using e2e::gBoxes;
using e2e::selfPath;

// Every wait of a case: far above what a loaded, emulated machine needs, far below the limit.
const int kCeilingMs = 150000;

// The query writes every placement and the count to queens.txt.
const char kQueensQuery[] = "all l in 'queens.txt' Queens(8, l)\n";
using e2e::kBreakColumn;
using e2e::kBreakLine;
using e2e::kQueensModule;

// Every glyph the debugger drew into a source editor, in order, then drawn as the IDE draws it.
struct Glyph {
  std::string file;
  int line, column, type;
};
std::vector<Glyph> gGlyphs;
int WINAPI recordGlyph(EdiDoc* editor, int line, int column, int type) {
  gGlyphs.push_back({editor && EdiGetFileName(editor) ? EdiGetFileName(editor) : "", line, column, type});
  return EdiDrawSrcBreakpoint(editor, line, column, type);
}
bool drew(const std::string& file, int line, int type) {
  for (const Glyph& g : gGlyphs)
    if (g.line == line && g.type == type && ideSamePath(g.file.c_str(), file.c_str())) return true;
  return false;
}

// Whether a line flash of the document still runs (a stop flashes its line once).
bool flashing(EdiDoc* doc) {
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next)
    if (n->flags & (EDI_LINE_FLASH | EDI_LINE_HILITE)) return true;
  return false;
}

// The pixels of a line's band in the text window (the gutter and the first columns), once no
// line flash runs.
std::vector<COLORREF> linePixels(EdiDoc* doc, int line) {
  std::vector<COLORREF> out;
  e2e::runUntil([&] { return !flashing(doc); }, kCeilingMs);
  if (flashing(doc)) return out;
  POINT p;
  if (!e2e::pointOfLine(doc, line, &p)) return out;
  ScreenToClient(doc->hwndText, &p);
  HideCaret(doc->hwndText);
  w32RunUntilIdle();
  HDC dc = GetDC(doc->hwndText);
  RECT client;
  GetClientRect(doc->hwndText, &client);
  for (int y = p.y - 3; y <= p.y + 3; y++)
    for (int x = 0; x < client.right && x < 800; x++) out.push_back(GetPixel(dc, x, y));
  ReleaseDC(doc->hwndText, dc);
  ShowCaret(doc->hwndText);
  return out;
}

// The processes that run the program (its path on their command line), this one left out.
std::set<int> processesOf(const std::string& program) {
  std::set<int> out;
  DIR* d = opendir("/proc");
  if (!d) return out;
  int self = (int)getpid();
  while (dirent* e = readdir(d)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0 || pid == self) continue;
    // Read plainly: a process that ends meanwhile fails the read (a stream would throw).
    std::string line;
    int fd = open(("/proc/" + std::string(e->d_name) + "/cmdline").c_str(), O_RDONLY);
    if (fd < 0) continue;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) line.append(buf, (size_t)n);
    close(fd);
    for (char& c : line)
      if (c == 0 || c == '\\') c = c == 0 ? ' ' : '/';
    if (line.find(program) != std::string::npos) out.insert(pid);
  }
  closedir(d);
  return out;
}

HWND listOf(HWND window) { return window ? FindWindowExA(window, NULL, "SysListView32", NULL) : NULL; }

// The text colour the window's custom draw gives a cell (the row's for column -1).
COLORREF drawnColour(HWND window, HWND list, int row, int column) {
  NMLVCUSTOMDRAW cd;
  std::memset(&cd, 0, sizeof cd);
  cd.nmcd.hdr.hwndFrom = list;
  cd.nmcd.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  cd.nmcd.dwDrawStage = column < 0 ? CDDS_ITEMPREPAINT : (CDDS_ITEMPREPAINT | CDDS_SUBITEM);
  cd.nmcd.dwItemSpec = (DWORD_PTR)row;
  cd.nmcd.lItemlParam = e2e::listParam(list, row);
  cd.iSubItem = column < 0 ? 0 : column;
  cd.clrText = 0x123456;
  HDC dc = GetDC(list);
  cd.nmcd.hdc = dc;
  SendMessageA(window, WM_NOTIFY, cd.nmcd.hdr.idFrom, (LPARAM)&cd);
  ReleaseDC(list, dc);
  return cd.clrText;
}

class DebugE2e : public e2e::Fixture {
 protected:
  DebugE2e() : e2e::Fixture("ide_e2e_debug") {}
  void TearDown() override {
    gDebugDrawGlyph = &EdiDrawSrcBreakpoint;
    e2e::Fixture::TearDown();
  }
  void start(const std::string& file) {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    std::string line = "\"" + selfPath() + "\" \"" + file + "\"";
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
  }
  std::string queensProject() {
    dir.write("nqueens.zq", kQueensModule);
    dir.write("queens.zqq", kQueensQuery);
    return e2e::writeProject(dir.path().string(), "queens",
                             {{"nqueens.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""},
                              {"queens.zqq", INFO_KIND_QUERY, "", ""}});
  }
  void choose(int command) { ASSERT_EQ(e2e::chooseMenu(command), "") << "choosing " << command << " from the menu"; }
  // A command by its key; from the menu when no key is bound to it.
  void command(int id) {
    if (!e2e::pressAccelerator(id)) choose(id);
  }
  bool state(int id) {
    int s = ideGetCommandState(id);
    return s > 0 && (s & IDE_STATE_ENABLED);
  }
  // Waits for the next stop of the session (or its end); whether it stopped.  A session is active
  // once the library told that the program runs: before that it is still starting.
  bool waitStopped() {
    e2e::runUntil(
        [] {
          return debugIsStopped() ||
                 (!debugIsSessionActive() && std::strcmp(debugStatusText(), "Starting debug session...") != 0);
        },
        kCeilingMs);
    return debugIsStopped() != 0;
  }
};

// Start-up with a library named ZqDebugger that lacks one entry point (_ZqDebuggerStackWalk@4):
// the IDE runs without a debugger, the Debug pop-up gray and every debug command disabled.  The
// stand-in is already in the process when the IDE asks for the name, so the loader takes it.
// (Each case runs in a process of its own, as ctest runs them: the IDE starts once a process.)
TEST_F(DebugE2e, ALibraryMissingAnEntryPointLeavesTheDebugMenuGray) {
  void* stand = dlopen(ZQ_FAKE_DEBUGGER, RTLD_NOW);
  ASSERT_NE(stand, nullptr) << dlerror();
  start(queensProject());
  EXPECT_EQ(gIdeDebuggerBound, 0);
  EXPECT_EQ(debugIsAvailable(), 0);
  int debugPos = -1;
  for (int i = 0; i < GetMenuItemCount(gIdeMenu); i++)
    if (e2e::menuHolds(GetSubMenu(gIdeMenu, i), 40206)) debugPos = i;
  ASSERT_GE(debugPos, 0);
  EXPECT_NE(GetMenuState(gIdeMenu, debugPos, MF_BYPOSITION) & MF_GRAYED, 0u);
  for (int c : {40206, 40207, 40208, 40201, 40202, 40203, 40204, 40205, 40227, 40214, 40213, 40209, 40210, 40211,
                40212, 40447})
    EXPECT_FALSE(state(c)) << c;
  // F9 does nothing in a source file of the project.
  EdiDoc* doc = ideOpenFile((dir / "nqueens.zq").c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  EdiSetLineCol(doc, kBreakLine, kBreakColumn);
  gGlyphs.clear();
  gDebugDrawGlyph = &recordGlyph;
  e2e::pressAccelerator(40227);
  EXPECT_TRUE(gGlyphs.empty());
  DestroyWindow(gIdeMainWindow);
  w32RunUntilIdle();
  e2e::takeQuit();
  dlclose(stand);
}

// A new project's procedure is made of Print calls, which have no line records: F9 on its Print
// line, Start Debug, and the program stops at the procedure's head, the breakpoint moved there and
// the move told in the Debug pane (before, the program ran to its end without a word); one on the
// query's line (a call) stops there first, where the query's code begins.
TEST_F(DebugE2e, ABreakpointInTheNewProjectsProcedureStopsAtItsHead) {
  start(queensProject());
  ASSERT_EQ(gIdeDebuggerBound, 1) << "ZqDebugger was not bound";
  std::string parent = dir / "projects";
  fs::create_directories(parent);
  bool shown = e2e::inModalDialog(
      "Create New Project", [this] { choose(40010); },
      [&](HWND dialog) {
        SetDlgItemTextA(dialog, 1101, parent.c_str());
        SetDlgItemTextA(dialog, 1111, "Hello");
        CheckDlgButton(dialog, 1464, BST_CHECKED);
        HWND ok = GetDlgItem(dialog, IDOK);
        RECT r;
        GetWindowRect(ok, &r);
        POINT c = e2e::centre(r);
        e2e::click(c.x, c.y);
      });
  ASSERT_TRUE(shown) << "the dialog did not open";
  command(40064);
  ASSERT_TRUE(e2e::runUntil(
      [] { return !buildIsRunning() && e2e::paneText().find("Building of all modules") != std::string::npos; },
      kCeilingMs))
      << e2e::paneText();
  std::string source = parent + "/Hello/Hello.zq";
  EdiDoc* doc = ideOpenFile(source.c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  const int printLine = 3, headLine = 2;
  EdiSetLineCol(doc, printLine, 1);
  command(40227);
  w32RunUntilIdle();
  ASSERT_NE(gDebug.lib.GetBreakpointsList(), nullptr) << "no breakpoint was set";
  // And on the query's one line, a call too: the query's code begins there.
  std::string query = parent + "/Hello/HelloQuery.zqq";
  EdiDoc* queryDoc = ideOpenFile(query.c_str(), 0, 0);
  ASSERT_NE(queryDoc, nullptr);
  EdiSetLineCol(queryDoc, 2, 0);
  command(40227);
  w32RunUntilIdle();
  choose(40206);
  ASSERT_TRUE(waitStopped()) << e2e::paneText() << "\n---\n" << e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_STREQ(debugStatusText(), "Breakpoint Hit");
  EXPECT_TRUE(ideSamePath(gDebug.stopFile, query.c_str())) << gDebug.stopFile;
  EXPECT_EQ(gDebug.stopLine, 2) << "the query's line";
  // From the menu: under X without a window manager the program's console keeps the keys once it
  // has taken them, a click on the IDE does not bring them back (the layer's, left).
  choose(40205);
  ASSERT_TRUE(waitStopped()) << e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_STREQ(debugStatusText(), "Breakpoint Hit");
  EXPECT_TRUE(gDebug.stopHasFile);
  EXPECT_TRUE(ideSamePath(gDebug.stopFile, source.c_str())) << gDebug.stopFile;
  EXPECT_EQ(gDebug.stopLine, headLine);
  std::string said = e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_NE(said.find("Adjusted breakpoint from line:4, column: 2 to line:3, column: 1"), std::string::npos) << said;
  EXPECT_EQ(said.find("HelloQuery.zqq\":  Adjusted"), std::string::npos) << "the query's line has its code" << said;
  choose(40207);
  ASSERT_TRUE(e2e::runUntil([] { return !debugIsSessionActive(); }, kCeilingMs));
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

TEST_F(DebugE2e, BreakpointStopStepMemoryAndGoToTheEnd) {
  start(queensProject());
  ASSERT_TRUE(projectIsOpen()) << e2e::paneText();
  // The library was found by name beside the layer and bound at start-up.
  ASSERT_EQ(gIdeDebuggerBound, 1) << "ZqDebugger was not bound";
  EXPECT_FALSE(state(40207));
  gDebugDrawGlyph = &recordGlyph;

  // The modules built (their information files with them).
  command(40064);
  ASSERT_TRUE(e2e::runUntil(
      [] { return !buildIsRunning() && e2e::paneText().find("Building of all modules") != std::string::npos; },
      kCeilingMs))
      << e2e::paneText();
  ASSERT_NE(e2e::paneText().find("Building of all modules finished successfully."), std::string::npos)
      << e2e::paneText();
  std::string source = dir / "nqueens.zq";
  EXPECT_TRUE(fs::exists(dir / "Release/nqueens.dll.zqdbg"));

  // F9 on the line: the breakpoint glyph, in the list of the library and in the Breakpoints window.
  EdiDoc* doc = ideOpenFile(source.c_str(), 0, 0);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(ideGetActiveEditor(), doc);
  std::vector<COLORREF> before = linePixels(doc, kBreakLine);
  ASSERT_FALSE(before.empty());
  EdiSetLineCol(doc, kBreakLine, kBreakColumn);
  gGlyphs.clear();
  command(40227);
  w32RunUntilIdle();
  Breakpoint* bp = gDebug.lib.GetBreakpointsList();
  ASSERT_NE(bp, nullptr) << "no breakpoint was set";
  EXPECT_EQ(bp->next, nullptr);
  ASSERT_NE(bp->file, nullptr);
  EXPECT_TRUE(ideSamePath(bp->file, source.c_str())) << bp->file;
  EXPECT_EQ(bp->line, kBreakLine);
  EXPECT_TRUE(bp->flags & ZQDBG_BP_ENABLED);
  EXPECT_TRUE(drew(source, kBreakLine, 1)) << "no breakpoint glyph";
  int line = -1, column = -1;
  EdiGetLineCol(doc, &line, &column);
  EXPECT_EQ(line, kBreakLine);
  EXPECT_EQ(column, kBreakColumn);
  std::vector<COLORREF> withBreakpoint = linePixels(doc, kBreakLine);
  EXPECT_NE(withBreakpoint, before) << "the glyph does not show";

  choose(40213);
  HWND bpWin = bpWindow();
  ASSERT_NE(bpWin, nullptr);
  HWND bpList = listOf(bpWin);
  ASSERT_NE(bpList, nullptr);
  ASSERT_EQ(SendMessageA(bpList, LVM_GETITEMCOUNT, 0, 0), 1);
  std::string fileColumn = e2e::listText(bpList, 0, 2);
  EXPECT_NE(fileColumn.find("nqueens.zq:" + std::to_string(kBreakLine + 1) + ":"), std::string::npos) << fileColumn;
  EXPECT_EQ(drawnColour(bpWin, bpList, 0, -1), (COLORREF)0x000000) << "not the current stop yet";

  // Start Debug: the query built as a program of its own and stopped at the breakpoint.
  choose(40206);
  ASSERT_TRUE(waitStopped()) << e2e::paneText() << "\n---\n" << e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_TRUE(fs::exists(dir / "Release/queens.exe")) << e2e::paneText();
  EXPECT_STREQ(debugStatusText(), "Breakpoint Hit");
  std::set<int> program = processesOf("Release/queens.exe");
  EXPECT_FALSE(program.empty()) << "no process of the program";
  EXPECT_TRUE(gDebug.stopHasFile);
  EXPECT_TRUE(ideSamePath(gDebug.stopFile, source.c_str())) << gDebug.stopFile;
  EXPECT_EQ(gDebug.stopLine, kBreakLine);
  DWORD stop = gDebug.stopAddress;
  DWORD lineAddress = 0;
  ASSERT_EQ(gDebug.lib.SymbolsQueryAddressByFileLineCol(source.c_str(), bp->line, bp->column, &lineAddress), 1);
  EXPECT_EQ(stop, lineAddress);
  EXPECT_EQ(bp->address, lineAddress);
  EXPECT_TRUE(drew(source, kBreakLine, 4)) << "no execution glyph";
  EXPECT_EQ(ideGetActiveEditor(), doc);
  EXPECT_NE(linePixels(doc, kBreakLine), withBreakpoint) << "the execution glyph does not show";
  EXPECT_TRUE(state(40202) && state(40205) && state(40207));
  EXPECT_FALSE(state(40208));
  EXPECT_EQ(bp->hits, 1u);
  EXPECT_EQ(drawnColour(bpWin, bpList, 0, -1), (COLORREF)0x0000FF) << "the row of the stop is not red";
  EXPECT_EQ(e2e::listText(bpList, 0, 1), "1");

  // The Registers window: EIP is the line's address.
  choose(40209);
  HWND regList = listOf(regWindow());
  ASSERT_NE(regList, nullptr);
  char eip[16];
  std::snprintf(eip, sizeof eip, "0x%08x", (unsigned)lineAddress);
  EXPECT_EQ(e2e::listText(regList, 6, 0), "EIP");
  EXPECT_EQ(e2e::listText(regList, 6, 1), eip);

  // The Memory window at the stop address.
  choose(40210);
  HWND memWin = memWindow();
  HWND memList = listOf(memWin);
  ASSERT_NE(memList, nullptr);
  char address[16];
  std::snprintf(address, sizeof address, "0x%X", (unsigned)stop);
  SetWindowTextA(GetDlgItem(memWin, 1203), address);
  SendMessageA(memWin, WM_COMMAND, IDOK, 0);  // Enter in the address box
  w32RunUntilIdle();
  // Bytes: one value per byte, eight to a row.
  ASSERT_EQ(e2e::choosePopup(
                [&] {
                  POINT p = e2e::listRowPoint(memList, 0);
                  e2e::rightClick(p.x, p.y);
                },
                40224),
            "");
  const DWORD base = stop & ~2047u;
  char firstRow[16];
  std::snprintf(firstRow, sizeof firstRow, "0x%08X", (unsigned)base);
  EXPECT_EQ(e2e::listText(memList, 0, 0), firstRow);
  BYTE code = 0;
  DWORD got = 0;
  ASSERT_TRUE(gDebug.lib.ReadMemory(stop, &code, 1, &got) && got == 1);
  DWORD at = stop - base;
  char codeText[4];
  std::snprintf(codeText, sizeof codeText, "%02X", code);
  EXPECT_EQ(e2e::listText(memList, (int)(at / 8), 1 + (int)(at % 8)), codeText);

  // Two bytes of the view that no instruction holds: the padding after the code section's end.
  DWORD image = 0;
  for (DWORD page = stop & ~0xFFFu; page && stop - page < 0x100000 && !image; page -= 0x1000) {
    char mz[2] = {0, 0};
    if (gDebug.lib.ReadMemory(page, mz, 2, &got) && got == 2 && mz[0] == 'M' && mz[1] == 'Z') image = page;
  }
  ASSERT_NE(image, 0u);
  BYTE headers[1024];
  ASSERT_TRUE(gDebug.lib.ReadMemory(image, headers, sizeof headers, &got) && got == sizeof headers);
  DWORD pe = *(DWORD*)(headers + 0x3C);
  ASSERT_LT(pe, 600u);
  WORD sections = *(WORD*)(headers + pe + 6), optional = *(WORD*)(headers + pe + 20);
  DWORD codeEnd = 0;
  for (WORD s = 0; s < sections; s++) {
    const BYTE* h = headers + pe + 24 + optional + 40 * s;
    ASSERT_LE(h + 40, headers + sizeof headers);
    DWORD va = image + *(DWORD*)(h + 12), size = *(DWORD*)(h + 8);
    if (stop >= va && stop < va + size) codeEnd = va + size;
  }
  ASSERT_NE(codeEnd, 0u);
  DWORD pageEnd = (codeEnd + 0xFFF) & ~0xFFFu;
  ASSERT_LT(codeEnd + 2, pageEnd) << "no padding after the code";
  ASSERT_LT(codeEnd + 2, base + 4096) << "the padding lies outside the view";
  DWORD viaDialog = codeEnd + 1, viaLibrary = codeEnd + 2;
  int dialogRow = (int)((viaDialog - base) / 8), dialogColumn = 1 + (int)((viaDialog - base) % 8);
  int libraryRow = (int)((viaLibrary - base) / 8), libraryColumn = 1 + (int)((viaLibrary - base) % 8);

  // The byte written through the window's modify dialog: red at once, as read back.
  std::string title;
  bool shown = e2e::inModalDialog(
      "Modify value at address",
      [&] {
        SendMessageA(memList, LVM_ENSUREVISIBLE, (WPARAM)dialogRow, FALSE);
        w32RunUntilIdle();
        RECT cell;
        std::memset(&cell, 0, sizeof cell);
        cell.top = dialogColumn;
        cell.left = LVIR_BOUNDS;
        SendMessageA(memList, LVM_GETSUBITEMRECT, (WPARAM)dialogRow, (LPARAM)&cell);
        POINT p = e2e::toScreen(memList, e2e::centre(cell));
        e2e::doubleClick(p.x, p.y);
      },
      [&](HWND dialog) {
        char text[128] = "";
        GetWindowTextA(dialog, text, sizeof text);
        title = text;
        SetDlgItemTextA(dialog, 1250, "0x5A");
        HWND ok = GetDlgItem(dialog, IDOK);
        RECT r;
        GetWindowRect(ok, &r);
        POINT c = e2e::centre(r);
        e2e::click(c.x, c.y);
      });
  ASSERT_TRUE(shown) << "the modify dialog did not open";
  char expectTitle[64];
  std::snprintf(expectTitle, sizeof expectTitle, "Modify value at address 0x%08x", (unsigned)viaDialog);
  EXPECT_EQ(title, expectTitle);
  BYTE value = 0;
  ASSERT_TRUE(gDebug.lib.ReadMemory(viaDialog, &value, 1, &got) && got == 1);
  EXPECT_EQ(value, 0x5A);
  EXPECT_EQ(e2e::listText(memList, dialogRow, dialogColumn), "5A");
  EXPECT_EQ(drawnColour(memWin, memList, dialogRow, dialogColumn), (COLORREF)0x0000FF);

  // A byte written meanwhile by the library, then Step Over: the execution mark one line on,
  // that byte red, the one of the dialog black again.
  BYTE poke = 0xA5;
  ASSERT_TRUE(gDebug.lib.WriteMemory(viaLibrary, &poke, 1, &got) && got == 1);
  // F10 with the Memory window active, its list clicked: the step, as from the source (the
  // window's dialog handling takes its keys before the accelerators).
  gGlyphs.clear();
  POINT row = e2e::listRowPoint(memList, 0);
  e2e::click(row.x, row.y);
  w32RunUntilIdle();
  ASSERT_EQ(GetFocus(), memList);
  ASSERT_TRUE(e2e::pressAccelerator(40202, memList));
  ASSERT_TRUE(waitStopped()) << e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_STREQ(debugStatusText(), "Break");
  EXPECT_EQ(gDebug.stopLine, kBreakLine + 1);
  EXPECT_TRUE(drew(source, kBreakLine + 1, 4)) << "no execution glyph on the next line";
  EXPECT_NE(gDebug.stopAddress, stop);
  std::snprintf(eip, sizeof eip, "0x%08x", (unsigned)gDebug.stopAddress);
  EXPECT_EQ(e2e::listText(regList, 6, 1), eip);
  EXPECT_EQ(drawnColour(regWindow(), regList, 6, -1), (COLORREF)0x0000FF) << "EIP changed";
  EXPECT_EQ(drawnColour(regWindow(), regList, 10, -1), (COLORREF)0x000000) << "CS is as it was";
  EXPECT_EQ(e2e::listText(memList, libraryRow, libraryColumn), "A5");
  EXPECT_EQ(drawnColour(memWin, memList, libraryRow, libraryColumn), (COLORREF)0x0000FF);
  EXPECT_EQ(drawnColour(memWin, memList, dialogRow, dialogColumn), (COLORREF)0x000000);
  EXPECT_EQ(drawnColour(bpWin, bpList, 0, -1), (COLORREF)0x000000) << "a step's stop is no breakpoint's";

  // F9 on the line again takes the breakpoint away: its glyph and its row go.
  EdiSetLineCol(doc, kBreakLine, kBreakColumn);
  std::vector<COLORREF> stepped = linePixels(doc, kBreakLine);

  EdiSetLineCol(doc, kBreakLine, kBreakColumn);
  command(40227);
  w32RunUntilIdle();
  EXPECT_EQ(gDebug.lib.GetBreakpointsList(), nullptr);
  EXPECT_EQ(SendMessageA(bpList, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(linePixels(doc, kBreakLine), before) << "the glyph stays";
  EXPECT_NE(stepped, before) << "the breakpoint's glyph went when the stop moved on";

  // Go: the program runs to its end, the session with it.  On a display the program's console
  // shows the end until the user closes it (Alt+F4 in it); then the program ends.
  gDebug.viewBits = 0;
  command(40205);
#ifdef ZQ_E2E_X11
  ASSERT_TRUE(e2e::runUntil(
      [&] { return shelltest::readFile(dir / "Release/queens.txt").find("Number of solutions") != std::string::npos; },
      kCeilingMs));
  std::string console;
  ASSERT_TRUE(e2e::runUntil(
      [&] {
        for (int pid : program) {
          console = zqtest::XServer::tool("xdotool search --onlyvisible --pid " + std::to_string(pid));
          if (!console.empty()) return true;
        }
        return false;
      },
      kCeilingMs));
  console = console.substr(0, console.find('\n'));
  zqtest::XServer::tool("xdotool windowfocus " + console);
  ASSERT_TRUE(e2e::runUntil([&] { return std::to_string(w32X11InputFocus()) == console; }, kCeilingMs));
  w32X11FakeKey(VK_MENU, TRUE);
  w32X11FakeKey(VK_F4, TRUE);
  w32X11FakeKey(VK_F4, FALSE);
  w32X11FakeKey(VK_MENU, FALSE);
#endif
  EXPECT_FALSE(waitStopped()) << "stopped at " << gDebug.stopLine << ": " << debugStatusText();
  ASSERT_FALSE(debugIsSessionActive()) << e2e::paneText(MSG_PANE_DEBUG);
  EXPECT_STREQ(debugStatusText(), "");
  for (int c : {40201, 40202, 40203, 40204, 40205, 40207, 40208, 40209, 40210})
    EXPECT_FALSE(state(c)) << c;
  EXPECT_TRUE(state(40206));
  EXPECT_TRUE(state(40227));
  EXPECT_FALSE(ideIsQueryRunning());
  EXPECT_EQ(regWindow(), nullptr);
  EXPECT_EQ(memWindow(), nullptr);
  EXPECT_EQ(bpWindow(), bpWin) << "the Breakpoints window outlives the session";
  EXPECT_TRUE(gDebug.viewBits & DBG_VIEW_REGISTERS);
  EXPECT_TRUE(gDebug.viewBits & DBG_VIEW_MEMORY);
  for (int pid : program) EXPECT_TRUE(e2e::waitProcessGone(pid, kCeilingMs)) << "the program " << pid << " still runs";
  std::string results = shelltest::readFile(dir / "Release/queens.txt");
  EXPECT_NE(results.find("Number of solutions: 92"), std::string::npos) << results;
  EXPECT_EQ(e2e::paneText().find(": error"), std::string::npos) << e2e::paneText();
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

}  // namespace
