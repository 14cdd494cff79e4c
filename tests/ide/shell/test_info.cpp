// The info pane over a project of three built modules (a and b both use dep): the modules tree
// lists a module under each of its users and survives a cycle and a damaged symbol list, the
// exports list shows only exported symbols and sorts by a header click, the context menus' states
// follow the selection, dropped files and a second query file are handled as the user decides,
// and a refresh asked by a thread that holds the module lock does not wait for the UI thread.
#include "shelltest.h"

#include "e2e_ide.h"
#include "modtable.h"

#include <w32/testhooks.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using shelltest::joined;
using shelltest::paneLines;

namespace {

// Texts of the message boxes raised so far, in order. The list grows until it is cleared, so a
// test that counts boxes clears it just before the step it watches.
std::vector<std::string> gBoxes;
// The button the hook reports for a box. It stays set until changed, so one assignment covers the
// following boxes; SetUp and TearDown put it back to IDNO.
int gBoxAnswer = IDNO;
// Takes the place of the real message box: it returns at once, so no modal loop can stall a test
// that has nobody to press a button. A null text is recorded as an empty one, which still counts
// as a box.
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return gBoxAnswer;
}

// The module the other two use. It has an exported and a local type, an exported constant, and an
// exported and a local routine, so both the tree's grouping and the export filter have something
// to tell apart.
const char* kDep =
    "Col = [1..8]\n"
    "local Row = [1..4]\n"
    "Limit :< I = 1000\n"
    "proc One(x:>I) iff x = 1\n"
    "local proc Helper(x:>I) iff x = 2\n";
// Both users call One, so each of them depends on dep, and dep.dll has to show up under each in
// the modules tree.
const char* kA = "use 'dep'\nproc Two(x:>I) iff One(y) & x = y + y\n";
const char* kB = "use 'dep'\nproc Three(x:>I) iff One(y) & x = y + 2\n";

// A copy of one tree item and all that lies below it. Label, kind and image are copied values, but
// the handle is only good while the tree keeps that item, so the tests take a new copy after a
// refresh.
struct Node {
  std::string label;
  // Read from the InfoTreeItem behind the item's lParam. An item without one gets 0xFFFFFFFF,
  // which has every bit set and so would pass a test for a single flag.
  DWORD kind;
  int image;
  HTREEITEM item;
  std::vector<Node> children;
};

class Info : public ::testing::Test {
 protected:
  // The order matters: the box hook comes before anything that could raise a box, the main window
  // before the pane and the files tab made in it, and the run-time library before a test builds or
  // lists modules.
  void SetUp() override {
    gBoxes.clear();
    gBoxAnswer = IDNO;
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    // A failed ASSERT inside a helper only leaves that helper; this wrapper makes SetUp stop as
    // well instead of going on without a window.
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 800, 600, false));
    HWND main = gIdeMainWindow;
    ASSERT_TRUE(infoCreatePane(main));
    ideCreateFilesTab(main);
    moduleSetMainWindow(main);
    settingsApplyDefaults();
    ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
    // Only the modules refresh is hooked; the other entries stay null. The table is static, so its
    // address remains good after SetUp returns.
    static const IdeBuildHooks hooks = {nullptr, nullptr, &infoRefreshModulesIde, nullptr};
    ideSetBuildHooks(&hooks);
    ShowWindow(main, SW_SHOW);
    // The pane is laid out only once the main window is shown. The drop test finds its target by
    // screen position and needs the trees at their real places.
    ManUserInitInfoPos();
    ManUserResizeAll(1);
    w32RunUntilIdle();
  }
  // Projects, editors and modules are closed while the main window still exists. The box hook goes
  // last, so a box raised during the closing is answered with IDNO instead of waiting for a user.
  void TearDown() override {
    gBoxAnswer = IDNO;
    projectClose();
    ideCloseAllEditors(0);
    moduleUnloadAll();
    ideSetBuildHooks(nullptr);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }

  // The project of dep, a and b (and the query file when asked), opened and built.
  void openBuilt() {
    // Uses ASSERTs, so it may return early with the project half built; the tests call it through
    // ASSERT_NO_FATAL_FAILURE for that reason.
    dir.write("dep.zq", kDep);
    dir.write("a.zq", kA);
    dir.write("b.zq", kB);
    std::string project = e2e::writeProject(
        dir.path().string(), "P",
        {{"dep.zq", INFO_KIND_MODULE, "", "", 10}, {"a.zq", INFO_KIND_MODULE, "", "", 10},
         {"b.zq", INFO_KIND_MODULE, "", "", 10}});
    ASSERT_EQ(projectOpen(project.c_str(), 0), 1) << pane();
    // dep comes first because a and b name it in their use lines. Each build has to succeed before
    // the next starts, and a failure prints the build pane's text.
    for (const char* name : {"dep.zq", "a.zq", "b.zq"}) {
      EdiDoc* copy = ideOpenCompileCopy(full(name).c_str());
      ASSERT_TRUE(copy) << name;
      ASSERT_EQ(buildModuleFile(copy), 1) << name << "\n" << pane();
    }
    // An explicit refresh after the last build, so that the tree and the exports list show all
    // three modules whatever the builds themselves refreshed.
    infoRefreshModulesIde();
  }
  std::string pane() { return joined(paneLines(MSG_PANE_BUILD)); }
  // The absolute path of a name in the test's folder. The file need not exist: GetFullPathNameA
  // works on the text alone, which the tests with missing.zq rely on.
  std::string full(const std::string& name) {
    char out[MAX_PATH];
    GetFullPathNameA((dir / name).c_str(), MAX_PATH, out, NULL);
    return out;
  }

  // Reads one item through tree view messages and then calls itself for each child, so the result
  // is the whole subtree in display order, collapsed branches included.
  Node node(HWND tree, HTREEITEM item) {
    char text[MAX_PATH] = "";
    TVITEMA it;
    std::memset(&it, 0, sizeof it);
    it.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
    Node n{text, it.lParam ? ((InfoTreeItem*)it.lParam)->kind : 0xFFFFFFFFu, it.iImage, item, {}};
    // TVGN_CHILD gives the first child, TVGN_NEXT each following sibling; a null handle ends the
    // row, so a leaf gets no children.
    for (HTREEITEM c = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item); c;
         c = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c))
      n.children.push_back(node(tree, c));
    return n;
  }
  // An empty tree gives a Node with an empty label and no children, so a test comparing the label
  // fails plainly instead of following a null handle.
  Node modulesRoot() {
    HTREEITEM root = (HTREEITEM)SendMessageA(ghwndTreeModules, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    return root ? node(ghwndTreeModules, root) : Node{};
  }
  // Direct children only, in the order shown; comparing the result checks the sorting as well as
  // the content.
  static std::vector<std::string> labels(const Node& n) {
    std::vector<std::string> out;
    for (const Node& c : n.children) out.push_back(c.label);
    return out;
  }
  // Depth first, the starting node included. The pointers lead into the caller's Node, which must
  // outlive them and stay unchanged.
  static void collect(const Node& n, const std::string& label, std::vector<const Node*>& out) {
    if (n.label == label) out.push_back(&n);
    for (const Node& c : n.children) collect(c, label, out);
  }
  // The first direct child with that label, or null. The pointer lies inside n: with a temporary
  // from modulesRoot() it is good only until the end of that statement, long enough to copy the
  // handle out.
  static const Node* child(const Node& n, const std::string& label) {
    for (const Node& c : n.children)
      if (c.label == label) return &c;
    return nullptr;
  }

  // The exports list as shown: one text per row, its columns joined by "|".
  std::vector<std::string> rows() {
    // Reads the rows through messages, in their current order, so a sort by header click is
    // visible here. A row looks like "One()|dep.dll|Proc/Pred|dep.dll".
    std::vector<std::string> out;
    int n = (int)SendMessageA(ghwndList, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
      std::string row;
      for (int c = 0; c < 4; c++) {
        char text[MAX_PATH] = "";
        LVITEMA it;
        std::memset(&it, 0, sizeof it);
        it.iSubItem = c;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(ghwndList, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
        // The last column holds a path; only its base name is kept, so the expected rows don't
        // depend on where the temporary folder lies.
        row += (c ? "|" : "") + std::string(c == 3 ? ideBaseName(text) : text);
      }
      out.push_back(row);
    }
    return out;
  }
  // Finds a row by its whole first column, or gives -1. The "|" is part of the comparison, so
  // "Row" matches "Row|..." but not a longer name such as "Rows|...".
  int rowOf(const std::string& exportText) {
    std::vector<std::string> all = rows();
    for (size_t i = 0; i < all.size(); i++)
      if (all[i].compare(0, exportText.size() + 1, exportText + "|") == 0) return (int)i;
    return -1;
  }
  // Sets selection and focus together, as a click would; stateMask limits the change to these two
  // bits.
  void selectRow(int i) {
    LVITEMA it;
    std::memset(&it, 0, sizeof it);
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(ghwndList, LVM_SETITEMSTATE, (WPARAM)i, (LPARAM)&it);
  }
  // Whether the menu's item is enabled (not grayed).
  static bool enabled(HMENU bar, UINT id) {
    // The commands lie in the first popup of the loaded menu, not in the bar itself. GetMenuState
    // answers 0xFFFFFFFF for an id it can't find, so an absent item counts as not enabled.
    UINT s = GetMenuState(GetSubMenu(bar, 0), id, MF_BYCOMMAND);
    return s != 0xFFFFFFFFu && !(s & (MF_GRAYED | MF_DISABLED));
  }
  // As with enabled, an absent item is told apart from one that has all state bits set, and counts
  // as unchecked.
  static bool checked(HMENU bar, UINT id) {
    UINT s = GetMenuState(GetSubMenu(bar, 0), id, MF_BYCOMMAND);
    return s != 0xFFFFFFFFu && (s & MF_CHECKED);
  }

  // As a member it is made before SetUp and destroyed after TearDown, when the window, the editors
  // and the modules that used its files are gone.
  zqtest::TempFolder dir{"ide_info"};
};


// The exports header's item under the mouse is framed in the IDE's hot-track colour (Customize),
// not the system's.
TEST_F(Info, HotHeaderItemIsFramedInTheHotTrackColour) {
  // A pointer to the live setting: writing through it changes the colour the pane draws with,
  // without going through the Customize dialog.
  int* hotTrack = settingsInt("Customize", "colorhottrack");
  ASSERT_TRUE(hotTrack);
  int saved = *hotTrack;
  *hotTrack = RGB(200, 40, 90);
  DWORD flags = gIDEFlags;
  // Both bits are cleared so that the outcome doesn't depend on flags left by the defaults; the
  // full value is put back at the end.
  gIDEFlags &= ~(DWORD)(IdeFlagSolidHotTrack | 0x400);
  // Tab 2 shows the exports list, whose header is under test.
  infoShowTab(2);
  w32RunUntilIdle();
  HWND header = (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0);
  ASSERT_TRUE(header);
  RECT r;
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 0, (LPARAM)&r));
  // Sent straight to the header with client coordinates, so the item becomes hot without moving
  // the real pointer.
  SendMessageA(header, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  HDC screen = GetDC(NULL);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with it
  // could not show the colour. The size reaches 4 pixels past the item, so the whole frame fits.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right + 4, r.bottom + 4);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // A drawing request filled in by hand and sent to the pane, the header's owner for drawing. The
  // item is thus painted into the bitmap, where its pixels can be read whatever covers the window
  // on screen.
  DRAWITEMSTRUCT di;
  std::memset(&di, 0, sizeof di);
  di.CtlType = ODT_HEADER;
  di.itemID = 0;
  di.itemAction = ODA_DRAWENTIRE;
  di.hwndItem = header;
  di.hDC = dc;
  di.rcItem = r;
  SendMessageA(ghwndInfo, WM_DRAWITEM, 0, (LPARAM)&di);
  // Halfway down and one pixel in from the left edge the point lies on the frame's side, clear of
  // the item's text and of the corners.
  EXPECT_EQ(GetPixel(dc, r.left + 1, (r.top + r.bottom) / 2), RGB(200, 40, 90));
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(NULL, screen);
  // Flags and colour are globals of the process, shared with the tests that run after this one.
  gIDEFlags = flags;
  *hotTrack = saved;
  infoShowTab(0);
}

}  // namespace

// Every info tab holds its image and its whole text (inset 5, the image 5 before the text), also
// where the font is wider than the one the tabs' 72 pixels were made for.
TEST_F(Info, InfoTabsHoldTheirWholeTexts) {
  ASSERT_TRUE(ghwndInfoTab);
  HDC dc = GetDC(ghwndInfoTab);
  // The texts are measured with the stock font selected here; a new DC would measure with the
  // system font and give other widths.
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  HIMAGELIST images = TabCtrl_GetImageList(ghwndInfoTab);
  int cx = 0, cy = 0;
  // The image width is part of the sum below, so it is taken from the tab control's own image list
  // instead of being assumed.
  ASSERT_TRUE(images && ImageList_GetIconSize(images, &cx, &cy));
  for (int i = 0; i < TabCtrl_GetItemCount(ghwndInfoTab); i++) {
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    TabCtrl_GetItem(ghwndInfoTab, i, &item);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
    RECT r{};
    ASSERT_TRUE(TabCtrl_GetItemRect(ghwndInfoTab, i, &r));
    // With an image 16 wide and a text of 50 the tab needs 5 + 16 + 5 + 50 + 5 = 81 pixels. A text
    // of 30 needs only 61, and then the minimum of 72 checked next decides.
    EXPECT_GE(r.right - r.left, 5 + cx + 5 + extent.cx + 5) << text;
    EXPECT_GE(r.right - r.left, 72) << text;
  }
  SelectObject(dc, old);
  ReleaseDC(ghwndInfoTab, dc);
#ifdef ZQ_SCREENSHOTS
  // RDW_UPDATENOW paints before the call returns, so the captured picture shows the finished tabs.
  RedrawWindow(ghwndInfoTab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(ghwndInfoTab, FALSE, ZQ_SCREENSHOTS "/info_tabs.png"));
#endif
}

TEST_F(Info, ModulesTreeListsAModuleUnderEachUserWithTheSameSymbols) {
  ASSERT_NO_FATAL_FAILURE(openBuilt());
  Node root = modulesRoot();
  EXPECT_EQ(root.label, "modules");
  std::vector<std::string> top = labels(root);
  // The run-time library and the three built modules. The size is asserted first because the lines
  // below index into the list.
  ASSERT_EQ(top.size(), 4u) << ::testing::PrintToString(top);
  EXPECT_EQ(top[0], "ZqRTL.dll");  // the run-time library first, then the loaded modules by name
  EXPECT_EQ(std::vector<std::string>(top.begin() + 1, top.end()), (std::vector<std::string>{"a.dll", "b.dll", "dep.dll"}));
  std::vector<const Node*> deps;
  collect(root, "dep.dll", deps);
  ASSERT_EQ(deps.size(), 3u) << "top level and under a and b";
  // Sorted by symbols: types, constants, then routines; exported before local within a group.
  // The compiler's hidden constants ("___QVCONSTR": a non-routine whose name starts with '_')
  // are left out; the run-time library's '_' routines are listed.
  std::vector<std::string> symbols = {"Col", "Row", "Limit", "One()", "Helper()"};
  // All three places must show the same symbols in the same order, so a module listed under a user
  // is as complete as at the top level.
  for (const Node* d : deps) EXPECT_EQ(labels(*d), symbols);
  int underscoreRoutines = 0, underscoreOthers = 0;
  for (const Node& c : child(root, "ZqRTL.dll")->children) {
    if (c.label[0] != '_') continue;
    if (c.kind & INFO_KIND_ROUTINE)
      underscoreRoutines++;
    else
      underscoreOthers++;
  }
  // Makes sure the run-time library does have such routines; without one, the loop would not show
  // that names with '_' are kept for routines.
  EXPECT_GT(underscoreRoutines, 0);
  EXPECT_EQ(underscoreOthers, 0);
  const Node* a = child(root, "a.dll");
  ASSERT_TRUE(a);
  // The used module comes before the module's own routine.
  EXPECT_EQ(labels(*a), (std::vector<std::string>{"dep.dll", "Two()"}));
  // Kinds and images: exported and local symbols differ.
  const Node& d = *deps[0];
  // Gathered by label so that the checks don't depend on the order, which was already compared
  // above.
  std::map<std::string, DWORD> kinds;
  for (const Node& c : d.children) {
    kinds[c.label] = c.kind;
    EXPECT_EQ(c.image, infoImageForKind(c.kind)) << c.label;
  }
  EXPECT_EQ(kinds["Col"], INFO_KIND_TYPE | INFO_KIND_EXPORTED);
  EXPECT_EQ(kinds["Row"], INFO_KIND_TYPE);
  EXPECT_EQ(kinds["Limit"], INFO_KIND_CONSTANT | INFO_KIND_EXPORTED);
  EXPECT_EQ(kinds["One()"], INFO_KIND_ROUTINE | INFO_KIND_EXPORTED);
  EXPECT_EQ(kinds["Helper()"], INFO_KIND_ROUTINE);
  EXPECT_NE(infoImageForKind(INFO_KIND_TYPE), infoImageForKind(INFO_KIND_TYPE | INFO_KIND_EXPORTED));
  // Only the module part of the kind is compared; other bits may be set beside it.
  EXPECT_EQ(d.kind & INFO_KIND_MODULE_MASK, INFO_KIND_LOADED);
  EXPECT_EQ(child(root, "ZqRTL.dll")->kind & INFO_KIND_MODULE_MASK, INFO_KIND_RUNTIME);
}

TEST_F(Info, SortAlphabeticallyAndBySymbolsToggleTheOrderAndTheCheckMarks) {
  ASSERT_NO_FATAL_FAILURE(openBuilt());
  // Starts from the order by symbols, so the first command has a known state to toggle.
  gIDEFlags &= ~IdeFlagSortModules;
  HTREEITEM depItem = child(modulesRoot(), "dep.dll")->item;
  SendMessageA(ghwndTreeModules, TVM_SELECTITEM, TVGN_CARET, (LPARAM)depItem);
  // The cases run on from each other: off at the start, the first command turns alphabetical order
  // on, the second turns it off, and the third, the same command again, turns it back on.
  struct Case {
    int command;
    bool alphabetical;
    std::vector<std::string> order;
  } cases[] = {
      {40453, true, {"Col", "Helper()", "Limit", "One()", "Row"}},
      {40454, false, {"Col", "Row", "Limit", "One()", "Helper()"}},
      {40454, true, {"Col", "Helper()", "Limit", "One()", "Row"}},  // either item toggles
  };
  for (const Case& c : cases) {
    SendMessageA(ghwndInfo, WM_COMMAND, c.command, 0);
    EXPECT_EQ((gIDEFlags & IdeFlagSortModules) != 0, c.alphabetical) << c.command;
    // The tree is read anew for each case, since the earlier copy would still hold the old order.
    EXPECT_EQ(labels(*child(modulesRoot(), "dep.dll")), c.order) << c.command;
    // Made after the command, so its check marks come from the new flag. The caller owns the menu
    // and destroys it.
    HMENU menu = infoContextMenu(127);
    EXPECT_EQ(checked(menu, 40453), c.alphabetical);
    EXPECT_EQ(checked(menu, 40454), !c.alphabetical);
    DestroyMenu(menu);
  }
}

TEST_F(Info, ExportsListShowsExportedSymbolsAndAHeaderClickSortsThenReverses) {
  ASSERT_NO_FATAL_FAILURE(openBuilt());
  std::vector<std::string> all = rows();
  std::vector<std::string> ours;
  for (const std::string& r : all)
    if (r.find("|ZqRTL.dll|") == std::string::npos) ours.push_back(r);
  // Only exported symbols with an export row (a plain constant has none), routines with "()".
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, (std::vector<std::string>{"Col|dep.dll|Type|dep.dll", "One()|dep.dll|Proc/Pred|dep.dll",
                                            "Three()|b.dll|Proc/Pred|b.dll", "Two()|a.dll|Proc/Pred|a.dll"}))
      << ::testing::PrintToString(all);
  EXPECT_EQ(rowOf("Helper()"), -1);
  EXPECT_EQ(rowOf("Row"), -1);
  EXPECT_EQ(rowOf("Limit"), -1);
  HWND header = (HWND)SendMessageA(ghwndList, LVM_GETHEADER, 0, 0);
  ASSERT_TRUE(header);
  // The Module column: ascending without case, ties by the export name; the second click reverses.
  auto moduleColumn = [&]() {
    // Cuts out the text between the first two bars. In "One()|dep.dll|Proc/Pred|dep.dll" they
    // stand at 5 and 13, so 7 characters from position 6 are taken: "dep.dll".
    std::vector<std::string> out;
    for (const std::string& r : rows()) out.push_back(r.substr(r.find('|') + 1, r.find('|', r.find('|') + 1) - r.find('|') - 1));
    return out;
  };
  // The number of the arrow image on a header item, or -1 when its format shows none; iImage alone
  // could hold a stale number.
  auto headerImage = [&](int i) {
    HDITEMA hi;
    std::memset(&hi, 0, sizeof hi);
    hi.mask = HDI_IMAGE | HDI_FORMAT;
    SendMessageA(header, HDM_GETITEMA, (WPARAM)i, (LPARAM)&hi);
    return (hi.fmt & HDF_IMAGE) ? hi.iImage : -1;
  };
  // The notification a list view sends its parent on a header click, sent here by hand. iSubItem 1
  // is the Module column; iItem is -1 because no row is meant.
  NMLISTVIEW click;
  std::memset(&click, 0, sizeof click);
  click.hdr.hwndFrom = ghwndList;
  click.hdr.idFrom = GetDlgCtrlID(ghwndList);
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = 1;
  SendMessageA(ghwndInfo, WM_NOTIFY, click.hdr.idFrom, (LPARAM)&click);
  std::vector<std::string> up = moduleColumn();
  std::vector<std::string> sorted = up;
  // Sorted with lstrcmpiA, which ignores case; a plain string comparison would put all capitals
  // before the small letters.
  std::sort(sorted.begin(), sorted.end(), [](const std::string& x, const std::string& y) { return lstrcmpiA(x.c_str(), y.c_str()) < 0; });
  EXPECT_EQ(up, sorted);
  EXPECT_LT(rowOf("Col"), rowOf("One()"));  // equal modules: by export name
  EXPECT_EQ(headerImage(1), 0);
  // The same notification again: a second click on the column already sorted by turns the order
  // round.
  SendMessageA(ghwndInfo, WM_NOTIFY, click.hdr.idFrom, (LPARAM)&click);
  std::vector<std::string> down = moduleColumn();
  // Only the module names are compared, so this holds whichever way rows of the same module are
  // ordered among themselves.
  std::vector<std::string> reversed(up.rbegin(), up.rend());
  EXPECT_EQ(down, reversed);
  EXPECT_EQ(headerImage(1), 1);
  // The arrow belongs to the sorted column alone.
  EXPECT_EQ(headerImage(0), -1);
}

TEST_F(Info, ContextMenuStatesFollowTheSelection) {
  ASSERT_NO_FATAL_FAILURE(openBuilt());
  // rt, dep and the routine found below all point into this copy, so it has to live through the
  // whole table of cases.
  Node root = modulesRoot();
  const Node* rt = child(root, "ZqRTL.dll");
  const Node* dep = child(root, "dep.dll");
  ASSERT_TRUE(rt && dep && !rt->children.empty());
  const Node* rtRoutine = nullptr;
  // There is no break, so the last routine is taken; any routine of the library would serve.
  for (const Node& c : rt->children)
    if (c.kind & INFO_KIND_ROUTINE) rtRoutine = &c;
  ASSERT_TRUE(rtRoutine);
  // Each case lists only the commands it cares about, with the state expected for them. The
  // handles stay usable because nothing refreshes the tree while the cases run.
  struct Case {
    const char* what;
    HTREEITEM item;
    std::vector<std::pair<UINT, bool>> states;
  } cases[] = {
      {"module with a source", dep->item,
       {{40300, false}, {40301, false}, {40455, false}, {40319, true}, {40320, true}, {40436, true}, {40318, true},
        {40311, false}}},
      {"routine of a module", child(*dep, "One()")->item,
       {{40300, true}, {40301, true}, {40455, false}, {40319, false}, {40318, false}}},
      {"type of a module", child(*dep, "Col")->item, {{40300, true}, {40301, false}, {40319, false}}},
      {"run-time library", rt->item, {{40300, false}, {40455, false}, {40319, false}, {40318, false}}},
      {"run-time routine", rtRoutine->item, {{40300, false}, {40301, false}, {40455, true}, {40319, false}}},
  };
  // The menu is made after the selection moves, because its states are set for the item selected
  // at that moment.
  for (const Case& c : cases) {
    SendMessageA(ghwndTreeModules, TVM_SELECTITEM, TVGN_CARET, (LPARAM)c.item);
    HMENU menu = infoContextMenu(127);
    ASSERT_TRUE(menu);
    for (auto& s : c.states) EXPECT_EQ(enabled(menu, s.first), s.second) << c.what << " " << s.first;
    DestroyMenu(menu);
  }
  // A module whose source is gone: its compile items are gray.
  DeleteFileA(full("b.zq").c_str());
  // No refresh is asked for between the deletion and the menu, so the menu has to notice the
  // missing source itself.
  SendMessageA(ghwndTreeModules, TVM_SELECTITEM, TVGN_CARET, (LPARAM)child(modulesRoot(), "b.dll")->item);
  HMENU menu = infoContextMenu(127);
  EXPECT_FALSE(enabled(menu, 40319));
  EXPECT_FALSE(enabled(menu, 40318));
  DestroyMenu(menu);
  // Exports: a routine of ours, a data export of ours, a run-time export.
  struct Row {
    std::string text;
    bool edit, disassemble;
  } exportsCases[] = {{"One()", true, true}, {"Col", true, false}};
  for (const Row& r : exportsCases) {
    int i = rowOf(r.text);
    ASSERT_GE(i, 0) << r.text;
    selectRow(i);
    HMENU m = infoContextMenu(124);
    EXPECT_EQ(enabled(m, 40040), r.edit) << r.text;
    EXPECT_EQ(enabled(m, 40041), r.disassemble) << r.text;
    DestroyMenu(m);
  }
  std::vector<std::string> all = rows();
  // One row of the run-time library is enough; the loop stops after the first.
  for (size_t i = 0; i < all.size(); i++) {
    if (all[i].find("|ZqRTL.dll|") == std::string::npos) continue;
    selectRow((int)i);
    HMENU m = infoContextMenu(124);
    EXPECT_FALSE(enabled(m, 40040));
    EXPECT_FALSE(enabled(m, 40041));
    DestroyMenu(m);
    break;
  }
}

TEST_F(Info, AModuleCycleIsListedOnceMoreWithoutRecursingAndADamagedListSaysSo) {
  ASSERT_NO_FATAL_FAILURE(openBuilt());
  // dep made to use a, which uses dep.
  ModuleTableEntry* dep = moduleFindByFileName("dep.dll");
  ModuleTableEntry* a = moduleFindByFileName("a.dll");
  ASSERT_TRUE(dep && a);
  // The module's real list is kept aside, since the entry is about to point at an array on this
  // function's stack.
  ModuleTableEntry** saved = dep->modules;
  LONG savedCount = dep->moduleCount;
  ModuleTableEntry* cycle[3] = {&moduleTable[0], a, dep};
  dep->modules = cycle;
  dep->moduleCount = 2;
  infoRefreshModulesIde();
  // The path followed below is a, dep, a: the second a is expected as a leaf, which shows where
  // the descent ends.
  Node root = modulesRoot();
  const Node* top = child(root, "a.dll");
  ASSERT_TRUE(top);
  const Node* inner = child(*top, "dep.dll");
  ASSERT_TRUE(inner);
  const Node* again = child(*inner, "a.dll");
  ASSERT_TRUE(again) << "the cycle's module is listed once more";
  EXPECT_EQ(labels(*again), std::vector<std::string>{}) << "and not opened again";
  // Put back before the second half, which needs a sound module list, and before the array goes
  // out of scope.
  dep->modules = saved;
  dep->moduleCount = savedCount;

  // A symbol list that points at memory that is not there: the module is listed without it.
  void* gone = VirtualAlloc(NULL, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_TRUE(gone);
  VirtualFree(gone, 0, MEM_RELEASE);
  VeskSymbNode* symbols = dep->symbols;
  dep->symbols = (VeskSymbNode*)gone;
  // Emptied so that the word "damaged" looked for below can only come from this refresh.
  IDEMsgClearWindow(MSG_PANE_BUILD);
  infoRefreshModulesIde();
  // Restored at once, before any ASSERT can leave the function with the bad pointer still in the
  // table.
  dep->symbols = symbols;
  root = modulesRoot();
  ASSERT_TRUE(child(root, "dep.dll"));
  EXPECT_TRUE(child(*child(root, "dep.dll"), "One()") == nullptr);
  EXPECT_NE(pane().find("damaged"), std::string::npos) << pane();
  // Fills the tree again from the restored list, so the window isn't left showing the damaged
  // state.
  infoRefreshModulesIde();
}

TEST_F(Info, ARefreshFromAThreadThatHoldsTheLockDoesNotWaitForTheUiThread) {
  ASSERT_NO_FATAL_FAILURE(openBuilt());
  // The tree is emptied first; finding its root again at the end then proves that a refresh really
  // took place.
  SendMessageA(ghwndTreeModules, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  HANDLE done = CreateEventA(NULL, TRUE, FALSE, NULL);
  // The worker asks for the refresh while it holds the lock. If that call waited for the UI
  // thread, the event would never be set, since the UI thread is itself waiting below.
  std::thread worker([&] {
    moduleTableLock();
    infoRefreshModulesIde();
    moduleTableUnlock();
    SetEvent(done);
  });
  // The UI thread waits without taking messages: a sent refresh would never be answered.
  DWORD r = WaitForSingleObject(done, 60000);
  worker.join();
  CloseHandle(done);
  ASSERT_EQ(r, WAIT_OBJECT_0);
  // Only now does the UI thread take messages, and with them the refresh the worker asked for.
  w32RunUntilIdle();
  EXPECT_EQ(modulesRoot().label, "modules") << "the refresh ran on the UI thread";
}

TEST_F(Info, DroppedFilesOpenAProjectOrJoinTheOpenOne) {
  dir.write("x.zq", "proc X(x:>I) iff x = 3\n");
  dir.write("y.zq", "proc Y(x:>I) iff x = 4\n");
  // P starts with x.zq and Q is empty; Q only serves as a second project file to drop while P is
  // open.
  std::string project = e2e::writeProject(dir.path().string(), "P", {{"x.zq", INFO_KIND_MODULE, "", ""}});
  std::string other = e2e::writeProject(dir.path().string(), "Q", {});
  RECT r;
  GetWindowRect(ghwndProjectTree, &r);
  int x = r.left + 8, y = r.top + 8;  // clear of the message panes along the bottom
  ASSERT_LT(r.left, r.right) << "the project tree is shown";
  // The drop goes to whatever window lies at this screen point, so the test first makes sure that
  // nothing covers the tree.
  ASSERT_EQ(WindowFromPoint(POINT{x, y}), ghwndProjectTree) << x << "," << y;
  // Drops the files at the fixed point and handles all messages that follow. The paths are taken
  // by value, so the char pointers handed on stay good until the drop has been dealt with.
  auto drop = [&](std::vector<std::string> paths) {
    std::vector<const char*> p;
    for (std::string& s : paths) p.push_back(s.c_str());
    IDEMsgClearWindow(MSG_PANE_BUILD);
    HWND at = WindowFromPoint(POINT{x, y});
    char cls[64] = "";
    GetClassNameA(at, cls, sizeof cls);
    EXPECT_TRUE(w32InjectDropFiles(x, y, p.data(), (int)p.size())) << cls << " " << (at == ghwndProjectTree);
    w32RunUntilIdle();
  };
  // One project file, no project open: it is opened.
  drop({project});
  ASSERT_TRUE(projectIsOpen());
  // Compared without case, as file names are on Windows.
  EXPECT_EQ(lstrcmpiA(projectGetFilePath(), full("P.zqp").c_str()), 0);
  // A project file among others: reported and ignored, the others added.
  drop({other, full("y.zq")});
  EXPECT_NE(pane().find("Unexpected dropped project file: \n\n \"" + other + "\"\n\nFile ignored."), std::string::npos)
      << pane();
  EXPECT_TRUE(projectContainsFile(full("y.zq").c_str()));
  EXPECT_EQ(lstrcmpiA(projectGetFilePath(), full("P.zqp").c_str()), 0);
  // A missing file is referenced only when the user says so.
  gBoxes.clear();
  gBoxAnswer = IDNO;
  drop({full("missing.zq")});
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].find("does not exist"), std::string::npos);
  EXPECT_FALSE(projectContainsFile(full("missing.zq").c_str()));
  gBoxAnswer = IDYES;
  drop({full("missing.zq")});
  EXPECT_TRUE(projectContainsFile(full("missing.zq").c_str()));
  // A folder of that name is refused.
  CreateDirectoryA(full("sub.zq").c_str(), NULL);
  // The answer is still IDYES from the step before, so the folder is kept out by the IDE's own
  // check and not by a refusal.
  gBoxes.clear();
  drop({full("sub.zq")});
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].find("Directory of the same name exists!"), std::string::npos);
  EXPECT_FALSE(projectContainsFile(full("sub.zq").c_str()));
  // Dropped on the modules tree (the project tree hidden) a file opens in a tab instead.
  dir.write("z.zq", "proc Z(x:>I) iff x = 5\n");
  // The modules tree now lies at the same point, so the same drop reaches another window and is
  // treated differently.
  infoShowTab(1);
  w32RunUntilIdle();
  ASSERT_FALSE(IsWindowVisible(ghwndProjectTree));
  // Counted before the drop: the new tab must come last, at the index equal to the old count.
  int tabs = ideEditorCount();
  drop({full("z.zq")});
  EXPECT_FALSE(projectContainsFile(full("z.zq").c_str()));
  ASSERT_EQ(ideEditorCount(), tabs + 1);
  EXPECT_TRUE(ideSamePath(ideEditorAt(tabs)->fileName, full("z.zq").c_str())) << ideEditorAt(tabs)->fileName;
  infoShowTab(0);
}

TEST_F(Info, AddingASecondQueryFileAsksBeforeReplacingTheFirst) {
  dir.write("q1.zqq", "query.\n");
  dir.write("q2.zqq", "query.\n");
  std::string project = e2e::writeProject(dir.path().string(), "P", {{"q1.zqq", INFO_KIND_QUERY, "", ""}});
  ASSERT_EQ(projectOpen(project.c_str(), 0), 1);
  // Cleared after the project is opened, so the count of one below covers only the question about
  // the query file.
  gBoxes.clear();
  gBoxAnswer = IDNO;
  // The kind passed is that of a module, yet the .zqq file is treated as a query file. With the
  // answer No the call gives 0 and the project keeps q1.
  EXPECT_EQ(projectAddFile(INFO_KIND_MODULE, full("q2.zqq").c_str()), 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].find("replace the existing query file"), std::string::npos);
  EXPECT_EQ(lstrcmpiA(projectGetQueryFile(), full("q1.zqq").c_str()), 0);
  EXPECT_FALSE(projectContainsFile(full("q2.zqq").c_str()));
  // With Yes the new file takes the place of the old one: q1 leaves the project, which still has a
  // single query file.
  gBoxAnswer = IDYES;
  EXPECT_EQ(projectAddFile(INFO_KIND_MODULE, full("q2.zqq").c_str()), 1);
  EXPECT_EQ(lstrcmpiA(projectGetQueryFile(), full("q2.zqq").c_str()), 0);
  EXPECT_FALSE(projectContainsFile(full("q1.zqq").c_str()));
}
