// The Loaded DLLs dialog over modules compiled in the test's own process: the module lines with
// their marks, the export rows of the selected module, sorting by a header click, the listing
// opened by a double click, the layout and the settings kept on closing, and rows that went with
// an unload while the dialog was open.
#include "shelltest.h"

#include "driver.h"
#include "modtable.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

int answerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

class Dlls : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG quit;
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    w32SetMessageBoxHook(&answerBox);
    SetCurrentDirectoryA(dir.path().string().c_str());
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, true));
    HWND main = gIdeMainWindow;
    char temp[MAX_PATH];
    ideGetTempDir(temp);  // where listings are written; the start-up makes it
    ideCreateDirectoryPath(temp);
    ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
    moduleUnloadAll();
    moduleSetMainWindow(main);
    projectSetFolder(dir.path().string().c_str());
    ShowWindow(main, SW_SHOW);
    w32RunUntilIdle();
  }
  void TearDown() override {
    ideCloseAllEditors(0);
    moduleUnloadAll();
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  // Compiles the module in this process; it is then in the module table.
  ModuleTableEntry* build(const std::string& name, const std::string& text) {
    std::string path = dir.write(name + ".zq", text);
    ProjectFileSettings s;
    std::memset(&s, 0, sizeof s);
    s.bldflags = 20;
    projectSetFileSettings(path.c_str(), &s);
    EdiDoc* copy = ideOpenCompileCopy(path.c_str());
    EXPECT_TRUE(copy);
    if (!copy) return nullptr;
    EXPECT_EQ(buildModuleFile(copy), 1) << shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD));
    char dll[MAX_PATH];
    projectModuleDllPath(path.c_str(), dll);
    return moduleFindByPath(dll);
  }
  // Runs the dialog, one step per settled screen; its result.
  INT_PTR run(std::vector<std::function<void(HWND)>> steps) {
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND d) {
      if (!d || !GetDlgItem(d, 1414)) return false;
      if (next < steps.size()) steps[next++](d);
      if (next == steps.size()) {
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      return false;
    });
    INT_PTR r = moduleLoadedDllsDialog(gIdeMainWindow);
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(next, steps.size());
    return r;
  }
  zqtest::TempFolder dir{"ide_dlls"};
};

std::vector<std::string> lines(HWND d) {
  HWND box = GetDlgItem(d, 1006);
  std::vector<std::string> out;
  for (int i = 0; i < (int)SendMessageA(box, LB_GETCOUNT, 0, 0); i++) {
    char text[300] = "";
    SendMessageA(box, LB_GETTEXT, i, (LPARAM)text);
    out.push_back(text);
  }
  return out;
}

void selectLine(HWND d, int index) {
  SendDlgItemMessageA(d, 1006, LB_SETCURSEL, index, 0);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(1006, LBN_SELCHANGE), (LPARAM)GetDlgItem(d, 1006));
}

void notifyList(HWND d, UINT code, int item, int subItem) {
  HWND list = GetDlgItem(d, 1414);
  NMITEMACTIVATE nm;
  std::memset(&nm, 0, sizeof nm);
  nm.hdr.hwndFrom = list;
  nm.hdr.idFrom = 1414;
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = subItem;
  SendMessageA(d, WM_NOTIFY, 1414, (LPARAM)&nm);
}

struct Row {
  std::string address, name, length;
  LPARAM param;
  bool operator==(const Row& o) const {
    return address == o.address && name == o.name && length == o.length && param == o.param;
  }
};

std::vector<Row> rowsOf(HWND d) {
  HWND list = GetDlgItem(d, 1414);
  std::vector<Row> out;
  for (int i = 0; i < ListView_GetItemCount(list); i++) {
    char a[32] = "", n[512] = "", l[32] = "";
    ListView_GetItemText(list, i, 0, a, sizeof a);
    ListView_GetItemText(list, i, 1, n, sizeof n);
    ListView_GetItemText(list, i, 2, l, sizeof l);
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_PARAM;
    item.iItem = i;
    ListView_GetItem(list, &item);
    out.push_back({a, n, l, item.lParam});
  }
  return out;
}

// The rows the module's entry table gives, in table order.
std::vector<Row> rowsOf(const ModuleTableEntry* e) {
  std::vector<Row> out;
  for (LONG i = 0; i < e->entryCount; i++) {
    const VeskEntry& r = e->entries[i];
    char a[32], l[32];
    std::snprintf(a, sizeof a, "%lX", (unsigned long)r.address);
    std::snprintf(l, sizeof l, "%06lx", (unsigned long)r.length);
    out.push_back({a, r.exportName, l, (LPARAM)&r});
  }
  return out;
}

int headerImage(HWND d, int column) {
  HDITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = HDI_IMAGE | HDI_FORMAT;
  if (!Header_GetItem(ListView_GetHeader(GetDlgItem(d, 1414)), column, &item)) return -2;
  return (item.fmt & (HDF_STRING | HDF_IMAGE)) == (HDF_STRING | HDF_IMAGE) ? item.iImage : -3;
}

RECT inDialog(HWND d, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(d, id), &r);
  MapWindowPoints(NULL, d, (POINT*)&r, 2);
  return r;
}

const char kThree[] =
    "proc Alpha(x:>I) iff x = 1\n"
    "pred Beta(x:>I) iff x = 2 | x = 3 | x = 4\n"
    "proc Gamma(a:<I, b:>I) iff b = a * a + a * 3 + 7\n";

}  // namespace

// The module lines (a mark for an entry without its library, the query slot last), the first one
// selected, the exports of a loaded module, and a module without its library keeping the rows.
TEST_F(Dlls, ModuleLinesMarksAndExportRows) {
  ModuleTableEntry* gone = build("gone", "proc Gone(x:>I) iff x = 9\n");
  ModuleTableEntry* three = build("three", kThree);
  ASSERT_TRUE(gone && three);
  ASSERT_GE(three->entryCount, 3);
  // The first module's library went away (its entry stays), and a query file is prepared.
  ASSERT_EQ(moduleUnmap(gone), 1);
  ASSERT_EQ(gone->handle, nullptr);
  EdiDoc* query = ideOpenCompileCopy(dir.write("ask.zqq", "Alpha(x)\n").c_str());
  ASSERT_TRUE(query);
  moduleSetQuerySlot(query);
  ideReleaseCompileCopy(query);
  std::string goneLine = std::string("* ") + gone->path, threeLine = std::string("  ") + three->path;
  std::string queryLine = std::string("* ") + moduleQuerySlot.path;
  std::vector<Row> expected = rowsOf(three);
  EXPECT_EQ(moduleFindByPath(moduleQuerySlot.path), &moduleQuerySlot);
  std::string upper = three->path;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(moduleFindByPath(upper.c_str()), three);
  EXPECT_EQ(moduleFindByPath("nothing.dll"), nullptr);

  int* colour = settingsInt("Customize", "colorlistview");
  ASSERT_TRUE(colour);
  INT_PTR result = run({
      [&](HWND d) {
        EXPECT_EQ(lines(d), (std::vector<std::string>{goneLine, threeLine, queryLine}));
        EXPECT_EQ(SendDlgItemMessageA(d, 1006, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, 1006, LB_GETHORIZONTALEXTENT, 0, 0), 2048);
        EXPECT_TRUE(rowsOf(d).empty()) << "the first module has no library: no exports";
        HWND list = GetDlgItem(d, 1414);
        const char* titles[] = {"Address", "Name", "Length"};
        const int widths[] = {120, 320, 90};
        for (int c = 0; c < 3; c++) {
          char title[32] = "";
          LVCOLUMNA col;
          std::memset(&col, 0, sizeof col);
          col.mask = LVCF_TEXT;
          col.pszText = title;
          col.cchTextMax = sizeof title;
          ListView_GetColumn(list, c, &col);
          EXPECT_STREQ(title, titles[c]);
          EXPECT_EQ(ListView_GetColumnWidth(list, c), widths[c]);
          EXPECT_EQ(headerImage(d, c), 0);
        }
        DWORD ex = LVS_EX_LABELTIP | LVS_EX_UNDERLINEHOT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_FULLROWSELECT |
                   LVS_EX_HEADERDRAGDROP | LVS_EX_TRACKSELECT;
        EXPECT_EQ(ListView_GetExtendedListViewStyle(list) & ex, ex);
        EXPECT_EQ(ListView_GetHoverTime(list), 20u);
        EXPECT_EQ(ListView_GetBkColor(list), (COLORREF)*colour);
        HDC dc = GetDC(d);
        HBRUSH brush = (HBRUSH)SendMessageA(d, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)GetDlgItem(d, 1006));
        LOGBRUSH fill;
        std::memset(&fill, 0, sizeof fill);
        EXPECT_TRUE(brush && GetObjectA(brush, sizeof fill, &fill)) << "the module list's background";
        EXPECT_EQ(fill.lbColor, (COLORREF)*colour);
        ReleaseDC(d, dc);
        EXPECT_EQ((HGDIOBJ)SendMessageA(list, WM_GETFONT, 0, 0), GetStockObject(ANSI_FIXED_FONT));
        char label[64] = "";
        GetDlgItemTextA(d, 1415, label, sizeof label);
        EXPECT_STREQ(label, "Exports (double-click to disassemble):");
      },
      [&](HWND d) {
        selectLine(d, 1);
        EXPECT_EQ(rowsOf(d), expected);
        // Neither an entry without its library nor the query slot before its run changes them.
        selectLine(d, 0);
        EXPECT_EQ(rowsOf(d), expected);
        selectLine(d, 2);
        EXPECT_EQ(rowsOf(d), expected);
      },
  });
  EXPECT_EQ(result, IDOK);
}

// A header click sorts by that column in the shared direction, then turns it round and shows the
// other arrow on the clicked header item: Address twice gives descending, a third click ascending
// again.  Names go byte by byte, lengths as unsigned numbers.
TEST_F(Dlls, HeaderClicksSortAndTurnTheDirection) {
  ModuleTableEntry* three = build("three", kThree);
  ASSERT_TRUE(three);
  auto addressOf = [](const Row& r) { return std::stoul(r.address, nullptr, 16); };
  auto lengthOf = [](const Row& r) { return std::stoul(r.length, nullptr, 16); };
  struct Click {
    int column;
    bool ascending;
    int arrowAfter;  // the clicked header item's image
  };
  const Click clicks[] = {{0, true, 1}, {0, false, 0}, {0, true, 1}, {1, false, 1}, {1, true, 0}, {2, false, 1}, {2, true, 0}};
  std::vector<std::vector<Row>> seen;
  run({[&](HWND d) {
    for (const Click& c : clicks) {
      notifyList(d, LVN_COLUMNCLICK, -1, c.column);
      std::vector<Row> rows = rowsOf(d);
      seen.push_back(rows);
      ASSERT_EQ(rows.size(), (size_t)three->entryCount);
      for (size_t i = 1; i < rows.size(); i++) {
        const Row &a = c.ascending ? rows[i - 1] : rows[i], &b = c.ascending ? rows[i] : rows[i - 1];
        if (c.column == 0) EXPECT_LT(addressOf(a), addressOf(b)) << c.column << " at " << i;
        if (c.column == 1) EXPECT_LT(std::strcmp(a.name.c_str(), b.name.c_str()), 0) << i;
        if (c.column == 2) EXPECT_LE(lengthOf(a), lengthOf(b)) << i;
      }
      EXPECT_EQ(headerImage(d, c.column), c.arrowAfter) << c.column;
    }
  }});
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[2], seen[0]) << "the ascending order is back";
  std::vector<Row> reversed(seen[0].rbegin(), seen[0].rend());
  EXPECT_EQ(seen[1], reversed);
}

// A double click opens the row's listing while the selected module's library is loaded; with a
// module selected that has no library, the rows it kept open nothing.
TEST_F(Dlls, DoubleClickOpensTheListingOfTheRow) {
  ModuleTableEntry* gone = build("gone", "proc Gone(x:>I) iff x = 9\n");
  ModuleTableEntry* three = build("three", kThree);
  ASSERT_TRUE(gone && three);
  ASSERT_EQ(moduleUnmap(gone), 1);
  std::string name;
  run({[&](HWND d) {
    selectLine(d, 1);
    ASSERT_GT(rowsOf(d).size(), 0u);
    name = rowsOf(d)[0].name;
    selectLine(d, 0);
    notifyList(d, NM_DBLCLK, 0, 0);
    EXPECT_EQ(ideEditorCount(), 0) << "the selected module has no library";
    notifyList(d, NM_DBLCLK, -1, 0);
    EXPECT_EQ(ideEditorCount(), 0);
    selectLine(d, 1);
    notifyList(d, NM_DBLCLK, 0, 0);
  }});
  ASSERT_EQ(ideEditorCount(), 1) << shelltest::joined(shelltest::paneLines(MSG_PANE_BUILD));
  LPCSTR file = EdiGetFileName(ideEditorAt(0));
  ASSERT_TRUE(file);
  EXPECT_NE(std::string(file).find("Machine_Code_"), std::string::npos) << file << " for " << name;
}

// Rows of a module unloaded while the dialog is open are not read again: a header click or a
// double click drops them instead.
TEST_F(Dlls, RowsOfAnUnloadedModuleAreDropped) {
  ModuleTableEntry* three = build("three", kThree);
  ASSERT_TRUE(three);
  std::string path = three->path;
  run({[&](HWND d) {
         ASSERT_GT(rowsOf(d).size(), 0u);
         ASSERT_EQ(moduleUnloadFile(path.c_str()), 1);
         ASSERT_EQ(moduleFindByPath(path.c_str()), nullptr);
         notifyList(d, LVN_COLUMNCLICK, -1, 0);
         EXPECT_TRUE(rowsOf(d).empty());
       },
       [&](HWND d) {
         // Loaded again: new rows, the old ones not used for a listing.
         ModuleTableEntry* again = moduleLoad(path.c_str());
         ASSERT_TRUE(again);
         selectLine(d, 0);
         ASSERT_EQ(rowsOf(d), rowsOf(again));
         ASSERT_EQ(moduleUnloadFile(path.c_str()), 1);
         notifyList(d, NM_DBLCLK, 0, 0);
         EXPECT_EQ(ideEditorCount(), 0);
         EXPECT_TRUE(rowsOf(d).empty());
       }});
}

// Resizing: the module list follows the width only, the exports list both, Cancel the corner.
// Closing keeps the rectangle, the column widths and their order for the next time.
TEST_F(Dlls, LayoutAndTheSettingsKeptOnClosing) {
  ASSERT_TRUE(build("three", kThree));
  RECT placed = {0, 0, 0, 0};
  run({[&](HWND d) {
    RECT frame, m0 = inDialog(d, 1006), x0 = inDialog(d, 1414), b0 = inDialog(d, IDCANCEL);
    GetWindowRect(d, &frame);
    SetWindowPos(d, NULL, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 40, SWP_NOMOVE | SWP_NOZORDER);
    RECT m1 = inDialog(d, 1006), x1 = inDialog(d, 1414), b1 = inDialog(d, IDCANCEL);
    EXPECT_EQ(m1.right - m1.left, m0.right - m0.left + 100);
    EXPECT_EQ(m1.bottom - m1.top, m0.bottom - m0.top);
    EXPECT_EQ(x1.right - x1.left, x0.right - x0.left + 100);
    EXPECT_EQ(x1.bottom - x1.top, x0.bottom - x0.top + 40);
    EXPECT_EQ(b1.left, b0.left + 100);
    EXPECT_EQ(b1.top, b0.top + 40);
    HWND list = GetDlgItem(d, 1414);
    ListView_SetColumnWidth(list, 1, 200);
    int order[3] = {2, 0, 1};
    ListView_SetColumnOrderArray(list, 3, order);
    GetWindowRect(d, &placed);
  }});
  const char* keys[] = {"LCW0", "LCW1", "LCW2", "LCP0", "LCP1", "LCP2", "w2l", "w2t", "w2r", "w2b"};
  const int values[] = {120, 200, 90, 2, 0, 1, placed.left, placed.top, placed.right, placed.bottom};
  for (int i = 0; i < 10; i++) {
    int* v = settingsInt("Dlls", keys[i]);
    ASSERT_TRUE(v) << keys[i];
    EXPECT_EQ(*v, values[i]) << keys[i];
  }
  std::string text = settingsText();
  EXPECT_NE(text.find("[Dlls]\r\nw2l=" + std::to_string(placed.left) + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LCW1=200\r\n"), std::string::npos);
  // Opened again where it was, with the columns as they were left.
  run({[&](HWND d) {
    RECT now;
    GetWindowRect(d, &now);
    EXPECT_EQ(now.left, placed.left);
    EXPECT_EQ(now.top, placed.top);
    EXPECT_EQ(now.right - now.left, placed.right - placed.left);
    HWND list = GetDlgItem(d, 1414);
    EXPECT_EQ(ListView_GetColumnWidth(list, 1), 200);
    int order[3] = {0, 0, 0};
    ASSERT_TRUE(ListView_GetColumnOrderArray(list, 3, order));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{2, 0, 1}));
  }});
}

// Command 40068 of the main window opens the dialog.
TEST_F(Dlls, ProjectDllsCommandOpensTheDialog) {
  bool seen = false;
  zqtest::ModalDriver driver([&](HWND d) {
    if (!d || !GetDlgItem(d, 1414)) return false;
    char caption[64] = "";
    GetWindowTextA(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Loaded DLLs");
    seen = true;
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40068, 0);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(driver.timedOut());
}
