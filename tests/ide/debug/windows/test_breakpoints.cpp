// The Breakpoints window over a stand-in library: the rows and their texts, colours and check
// boxes, sorting by a header, the context menu's states and operations (records freed by a
// removal are never touched again), the Delete key, and the breakpoints kept in the workspace.
#include "fakedbg.h"

#include <algorithm>

namespace {

using fakedbg::Colours;
using fakedbg::columnTexts;
using fakedbg::text;

class Breakpoints : public fakedbg::Windows {
 protected:
  HWND list() { return bpWindow() ? GetDlgItem(bpWindow(), 100) : NULL; }
  HWND open() {
    EXPECT_EQ(debugShowBreakpoints(), 1);
    w32RunUntilIdle();
    return list();
  }
  int rowOf(Breakpoint* bp) {
    for (int r = 0; r < ListView_GetItemCount(list()); r++)
      if (fakedbg::param(list(), r) == (LPARAM)bp) return r;
    return -1;
  }
  void command(int id) { SendMessageA(bpWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Three breakpoints, in the list's order: a source one (enabled), one without a file
  // (disabled) and the current stop (enabled); and one of the library's own, not listed.
  void threeBreakpoints() {
    a = lib.add("C:\\src\\main.zq", 11, 3, 0x401020, ZQDBG_BP_ENABLED, 2, "main+20", "main.dll");
    b = lib.add(nullptr, 0, 0, 0x402000, 0, 7);
    c = lib.add("C:\\src\\Aux.zq", 4, 0, 0x400100, ZQDBG_BP_ENABLED | ZQDBG_BP_CURRENT, 0, "aux+0", "aux.dll");
    lib.add("C:\\src\\main.zq", 12, 0, 0x401030, ZQDBG_BP_UNLISTED, 0);
  }
  Breakpoint *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Breakpoints, RowsShowTheListedRecordsWithTheirTextsColoursAndCheckBoxes) {
  threeBreakpoints();
  HWND l = open();
  ASSERT_TRUE(l);
  char caption[64] = "";
  GetWindowTextA(bpWindow(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Breakpoints");
  char name[64] = "";
  GetWindowTextA(l, name, sizeof name);
  EXPECT_STREQ(name, "Breakpoints");
  ASSERT_EQ(ListView_GetItemCount(l), 3);  // the library's own breakpoint is not listed
  struct Row {
    Breakpoint* bp;
    const char* texts[5];
    bool checked;
    COLORREF colour;
  } rows[] = {
      {a, {"00401020", "2", "C:\\src\\main.zq:12:4", "main+20", "main.dll"}, true, 0x000000},
      {b, {"00402000", "7", "???", "???", "???"}, false, 0x000000},
      {c, {"00400100", "0", "C:\\src\\Aux.zq:5:1", "aux+0", "aux.dll"}, true, 0x0000FF},
  };
  for (const Row& r : rows) {
    int row = rowOf(r.bp);
    ASSERT_GE(row, 0);
    for (int col = 0; col < 5; col++) EXPECT_EQ(text(l, row, col), r.texts[col]) << r.texts[0] << " column " << col;
    EXPECT_EQ(ListView_GetCheckState(l, row) != 0, r.checked) << r.texts[0];
    Colours colours = fakedbg::cellColours(bpWindow(), l, row, 2);
    EXPECT_EQ(colours.text, r.colour) << r.texts[0];
    EXPECT_EQ(colours.back, row % 2 == 0 ? 0xFFFFFFu : 0xEFEFEFu) << r.texts[0];
  }
  fakedbg::capture(bpWindow(), "breakpoints.png");
}

// Breakpoints set in a source before the session has loaded its code have no address yet: their
// address, location and DLL are empty (not 00000000 and "???"), and the file column is widened
// to show the whole path; once the code is known the row shows it.
TEST_F(Breakpoints, ABreakpointWithoutCodeYetShowsEmptyCodeColumnsAndItsWholeFile) {
  const std::string longPath = "C:\\Users\\someone\\Documents\\Zoquel projects\\eight queens\\nqueens.zq";
  Breakpoint* early = lib.add(longPath.c_str(), 6, 1, 0, ZQDBG_BP_ENABLED, 0);
  HWND l = open();
  ASSERT_EQ(ListView_GetItemCount(l), 1);
  const std::string file = longPath + ":7:2";
  const char* texts[5] = {"", "0", file.c_str(), "", ""};
  for (int col = 0; col < 5; col++) EXPECT_EQ(text(l, 0, col), texts[col]) << "column " << col;
  EXPECT_GE(ListView_GetColumnWidth(l, 2), ListView_GetStringWidth(l, file.c_str()) + 6) << "the path is cut";
  early->address = 0x401020;
  early->location = lib.dup("Safe+25");
  early->dll = lib.dup("nqueens.dll");
  bpWindowUpdate(early);
  const char* bound[5] = {"00401020", "0", file.c_str(), "Safe+25", "nqueens.dll"};
  for (int col = 0; col < 5; col++) EXPECT_EQ(text(l, 0, col), bound[col]) << "column " << col;
}

TEST_F(Breakpoints, HeaderClicksSortAscendingThenDescending) {
  threeBreakpoints();
  HWND l = open();
  // The records' hit counts 2, 7, 0; addresses 0x401020, 0x402000, 0x400100; files main, none, Aux.
  struct Case {
    int column;
    std::vector<std::string> ascending;
  } cases[] = {
      {1, {"0", "2", "7"}},
      {0, {"00400100", "00401020", "00402000"}},
      {2, {"???", "C:\\src\\Aux.zq:5:1", "C:\\src\\main.zq:12:4"}},
  };
  for (const Case& k : cases) {
    if (bpWindow()) DestroyWindow(bpWindow());
    l = open();  // a new window sorts ascending first
    NMLISTVIEW nm;
    std::memset(&nm, 0, sizeof nm);
    nm.hdr.hwndFrom = l;
    nm.hdr.idFrom = 100;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iItem = -1;
    nm.iSubItem = k.column;
    SendMessageA(bpWindow(), WM_NOTIFY, 100, (LPARAM)&nm);
    EXPECT_EQ(columnTexts(l, k.column), k.ascending) << "column " << k.column;
    SendMessageA(bpWindow(), WM_NOTIFY, 100, (LPARAM)&nm);
    std::vector<std::string> descending(k.ascending.rbegin(), k.ascending.rend());
    EXPECT_EQ(columnTexts(l, k.column), descending) << "column " << k.column;
  }
  // Rows keep their records: the check boxes still follow their own breakpoints.
  EXPECT_TRUE(ListView_GetCheckState(l, rowOf(a)));
  EXPECT_FALSE(ListView_GetCheckState(l, rowOf(b)));
}

TEST_F(Breakpoints, ContextMenuOffersWhatTheSelectionAndTheListAllow) {
  const int selectedItems[] = {40219, 40218, 40220}, allItems[] = {40215, 40216, 40217};
  struct Case {
    bool breakpoints, selection;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const Case& k : cases) {
    lib.clear();
    if (k.breakpoints) threeBreakpoints();
    HWND l = open();
    ListView_SetItemState(l, -1, 0, LVIS_SELECTED);
    if (k.selection) ListView_SetItemState(l, 0, LVIS_SELECTED, LVIS_SELECTED);
    HMENU menu = bpContextMenu();
    ASSERT_TRUE(menu);
    for (int id : selectedItems)
      EXPECT_EQ((GetMenuState(menu, (UINT)id, MF_BYCOMMAND) & MF_GRAYED) != 0, !k.selection) << id;
    for (int id : allItems)
      EXPECT_EQ((GetMenuState(menu, (UINT)id, MF_BYCOMMAND) & MF_GRAYED) != 0, !k.breakpoints) << id;
    char removeAll[64] = "";
    GetMenuStringA(menu, 40217, removeAll, sizeof removeAll, MF_BYCOMMAND);
    EXPECT_STREQ(removeAll, "Remove All");
    DestroyMenu(menu);
  }
}

TEST_F(Breakpoints, CheckBoxClickTogglesTheBreakpointOrFlipsBackWhenRefused) {
  for (bool refuse : {false, true}) {
    lib.clear();
    lib.modified.clear();
    threeBreakpoints();
    HWND l = open();
    lib.refuseModify = refuse;
    int row = rowOf(a);
    POINT box;
    ASSERT_TRUE(fakedbg::stateImagePoint(l, row, &box));
    fakedbg::click(l, box);
    w32RunUntilIdle();
    ASSERT_EQ(lib.modified.size(), 1u) << refuse;
    EXPECT_EQ(lib.modified[0].first, ZQDBG_MOD_TOGGLE);
    EXPECT_EQ(lib.modified[0].second, a);
    row = rowOf(a);
    EXPECT_EQ(ListView_GetCheckState(l, row) != 0, refuse) << "refused " << refuse;
    EXPECT_EQ((a->flags & ZQDBG_BP_ENABLED) != 0, refuse);
  }
}

TEST_F(Breakpoints, SelectedAndAllOperationsTouchOnlyRecordsStillListed) {
  struct Case {
    const char* what;
    int key;      // VK_DELETE, or 0 for the menu command
    int command;
    bool selectFirstAndLast;
    bool refuse;
    size_t calls;
    int rowsLeft;
  } cases[] = {
      {"Delete key", VK_DELETE, 0, true, false, 2, 1},
      {"Delete key refused", VK_DELETE, 0, true, true, 1, 3},
      {"RemoveSelected", 0, 40220, true, false, 2, 1},
      {"Disable All", 0, 40216, false, false, 3, 3},
      {"Remove All", 0, 40217, false, false, 3, 0},  // last: what it leaves is looked at below
  };
  for (const Case& k : cases) {
    lib.clear();
    lib.modified.clear();
    threeBreakpoints();
    HWND l = open();
    lib.refuseModify = k.refuse;
    ListView_SetItemState(l, -1, 0, LVIS_SELECTED);
    if (k.selectFirstAndLast) {
      ListView_SetItemState(l, 0, LVIS_SELECTED, LVIS_SELECTED);
      ListView_SetItemState(l, 2, LVIS_SELECTED, LVIS_SELECTED);
    }
    if (k.key) {
      SetFocus(l);
      SendMessageA(l, WM_KEYDOWN, (WPARAM)k.key, 0);
    } else {
      command(k.command);
    }
    w32RunUntilIdle();
    EXPECT_EQ(lib.modified.size(), k.calls) << k.what;
    EXPECT_EQ(ListView_GetItemCount(l), k.rowsLeft) << k.what;
    // Every row left holds a record the library still has.
    for (int r = 0; r < ListView_GetItemCount(l); r++) {
      Breakpoint* bp = (Breakpoint*)fakedbg::param(l, r);
      EXPECT_NE(std::find(lib.bps.begin(), lib.bps.end(), bp), lib.bps.end()) << k.what;
    }
    if (k.command == 40216)
      for (int r = 0; r < 3; r++) EXPECT_FALSE(ListView_GetCheckState(l, r)) << k.what;
    EXPECT_EQ(bpWindowRefresh(), 1);
  }
  // The library's own breakpoint stays as it is, and alone it offers nothing to the "All" items.
  EXPECT_EQ(lib.bps.size(), 1u);
  HMENU menu = bpContextMenu();
  EXPECT_TRUE(GetMenuState(menu, 40217, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

TEST_F(Breakpoints, EventsUpdateAndDropRows) {
  threeBreakpoints();
  HWND l = open();
  a->hits = 9;
  bpWindowUpdate(a);
  EXPECT_EQ(text(l, rowOf(a), 1), "9");
  Breakpoint* d = lib.add("C:\\src\\new.zq", 0, 0, 0x405000, ZQDBG_BP_ENABLED, 0);
  bpWindowUpdate(d);
  EXPECT_EQ(ListView_GetItemCount(l), 4);
  // The library removes one on its own: the row goes while the record still exists.
  lib.bps.erase(std::find(lib.bps.begin(), lib.bps.end(), b));
  lib.relink();
  bpWindowRemove(b);
  fakedbg::Library::release(b);
  EXPECT_EQ(ListView_GetItemCount(l), 3);
  EXPECT_EQ(rowOf(b), -1);
  // At a stop every row is read again.
  c->hits = 5;
  EXPECT_EQ(bpWindowRefresh(), 1);
  EXPECT_EQ(text(l, rowOf(c), 1), "5");
  DestroyWindow(bpWindow());
  EXPECT_EQ(bpWindowRefresh(), 0);
  EXPECT_FALSE(gDebug.debugFlags & DBG_FLAG_BREAKPOINTS);
}

TEST_F(Breakpoints, WorkspaceKeepsSourceBreakpointsOnly) {
  threeBreakpoints();
  lib.add("C:\\my files\\a,b.zq", 6, 2, 0x401100, 0x10, 0);
  lib.add("C:\\caf\xE9.zq", 1, 0, 0x401200, 0x1, 0);  // written in UTF-8
  EXPECT_EQ(fakedbg::written(&bpSaveWorkspace),
            "[BreakPoints]\r\n"
            "bp0=C:\\src\\main.zq,1,11,3\r\n"
            "bp1=C:\\src\\Aux.zq,8001,4,0\r\n"
            "bp2=C:\\my files\\a,b.zq,10,6,2\r\n"
            "bp3=C:\\caf\xC3\xA9.zq,1,1,0\r\n");
}

TEST_F(Breakpoints, WorkspaceRestoresEachSavedLine) {
  std::string ini =
      "[View]\nwindows=8\n"
      "[BreakPoints]\n"
      "bp0=C:\\src\\main.zq,11,12,4\n"
      "bp1=C:\\src\\main.zq,10,13,0\n"
      "bp2=no commas here\n"
      "bp3=C:\\my files\\a,b.zq,1,6,2\n"
      "bp4=C:\\x.zq,zz,1,2\n"
      "bp5=C:\\y.zq,1,2\n"
      "bp6=C:\\caf\xC3\xA9.zq,1,3,1\n"
      "bp8=C:\\after the gap.zq,1,0,0\n"
      "[Addresses]\naddress0=1000\n";
  EXPECT_EQ(bpLoadWorkspace(ini.c_str()), 1);
  struct Expected {
    int operation;
    const char* file;
    int line, column;
  } expected[] = {
      {ZQDBG_OP_RESTORE_ENABLED, "C:\\src\\main.zq", 12, 4},   // 0x11 enabled
      {ZQDBG_OP_RESTORE_DISABLED, "C:\\src\\main.zq", 13, 0},  // 0x10 disabled
      {ZQDBG_OP_RESTORE_ENABLED, "C:\\my files\\a,b.zq", 6, 2},  // the file keeps its comma
      {ZQDBG_OP_RESTORE_ENABLED, "C:\\caf\xE9.zq", 3, 1},          // read back from UTF-8
  };
  ASSERT_EQ(lib.byFile.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < lib.byFile.size(); i++) {
    EXPECT_EQ(lib.byFile[i].operation, expected[i].operation) << i;
    EXPECT_EQ(lib.byFile[i].file, expected[i].file) << i;
    EXPECT_EQ(lib.byFile[i].line, expected[i].line) << i;
    EXPECT_EQ(lib.byFile[i].column, expected[i].column) << i;
  }
  // Without the library nothing is restored.
  gDebug.debugFlags = 0;
  lib.byFile.clear();
  EXPECT_EQ(bpLoadWorkspace(ini.c_str()), 0);
  EXPECT_TRUE(lib.byFile.empty());
}

TEST_F(Breakpoints, DoubleClickOpensTheSourcePositionOfTheRow) {
  std::string file = dir.write("prog.zq", "line one\nline two\n  line three\nline four\n");
  Breakpoint* bp = lib.add(file.c_str(), 2, 2, 0x401000, ZQDBG_BP_ENABLED, 0);
  lib.add(nullptr, 0, 0, 0x402000, ZQDBG_BP_ENABLED, 0);
  HWND l = open();
  int row = rowOf(bp);
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, row, 1));
  w32RunUntilIdle();
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_TRUE(doc);
  EXPECT_EQ(ideSamePath(EdiGetFileName(doc), file.c_str()), 1);
  int line = -1, column = -1;
  EdiGetLineCol(doc, &line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 2);
  // A row without a file opens nothing.
  ideCloseAllEditors(0);
  fakedbg::doubleClick(l, fakedbg::cellPoint(l, rowOf(lib.bps[1]), 1));
  w32RunUntilIdle();
  EXPECT_FALSE(ideGetActiveEditor());
}

TEST_F(Breakpoints, WindowIsNoWiderThanARow) {
  threeBreakpoints();
  open();
  MINMAXINFO m;
  std::memset(&m, 0, sizeof m);
  m.ptMaxTrackSize = {5000, 5000};
  SendMessageA(bpWindow(), WM_GETMINMAXINFO, 0, (LPARAM)&m);
  RECT w, c;
  GetWindowRect(bpWindow(), &w);
  GetClientRect(bpWindow(), &c);
  EXPECT_EQ(m.ptMaxTrackSize.x, 90 + 58 + 280 + 80 + 200 + (w.right - w.left) - c.right + 5);
  EXPECT_EQ(m.ptMaxTrackSize.y, 5000);
}

// Opened without a place of its own, the window shows every column whole and is no wider than it
// lets itself be made: a window manager would make it narrower as it shows it.
TEST_F(Breakpoints, TheFirstSizeShowsEveryColumnWithinTheWindowsLargestSize) {
  threeBreakpoints();
  open();
  MINMAXINFO m;
  std::memset(&m, 0, sizeof m);
  m.ptMaxTrackSize = {5000, 5000};
  SendMessageA(bpWindow(), WM_GETMINMAXINFO, 0, (LPARAM)&m);
  RECT w, c;
  GetWindowRect(bpWindow(), &w);
  EXPECT_LE(w.right - w.left, m.ptMaxTrackSize.x);
  int row = 0;
  for (int col = 0; col < Header_GetItemCount(ListView_GetHeader(list())); col++)
    row += ListView_GetColumnWidth(list(), col);
  GetClientRect(list(), &c);
  EXPECT_LE(row, c.right);
}

TEST_F(Breakpoints, WindowNeedsTheLibraryAndKeepsItsRectangle) {
  gDebug.debugFlags = 0;
  EXPECT_EQ(debugShowBreakpoints(), 0);
  EXPECT_FALSE(bpWindow());
  gDebug.debugFlags = DBG_FLAG_BOUND;
  ASSERT_EQ(debugShowBreakpoints(), 1);
  EXPECT_TRUE(gDebug.debugFlags & DBG_FLAG_BREAKPOINTS);
  SetWindowPos(bpWindow(), NULL, 40, 50, 500, 300, SWP_NOZORDER);
  DestroyWindow(bpWindow());
  EXPECT_EQ(*settingsInt("Breakpoints", "w2l"), 40);
  EXPECT_EQ(*settingsInt("Breakpoints", "w2t"), 50);
  EXPECT_EQ(*settingsInt("Breakpoints", "w2r"), 540);
  EXPECT_EQ(*settingsInt("Breakpoints", "w2b"), 350);
  ASSERT_EQ(debugShowBreakpoints(), 1);
  RECT r;
  GetWindowRect(bpWindow(), &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right - r.left, 500);
}

}  // namespace
