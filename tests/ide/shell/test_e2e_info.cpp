// The info pane, the declarations and the listings end to end, used as a person uses them: a
// project of two modules (one uses the other) opened and built, the "Modules" and "Exports" tabs
// clicked, a column header clicked, the mouse held over a call in the source, an export's context
// menu, the Project DLLs dialog, and the .def and .h files a build writes when the file's settings
// ask for them.  Built twice: headless, and on an X server of its own (ZQ_E2E_X11; those cases skip
// themselves where Xvfb is not installed).
#include "shelltest.h"

#include "e2e_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>

#ifdef ZQ_E2E_X11
#include "../../win32/xvfb_server.h"
#endif

namespace {

#ifdef ZQ_E2E_X11
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(440));
#endif

namespace fs = std::filesystem;
using e2e::boxHook;
using e2e::gBoxes;
using e2e::selfPath;

// Every wait of a case: far above what a loaded, emulated machine needs, far below the limit.
const int kCeilingMs = 120000;

const char* kEndOfBuildAll[] = {"Building of all modules finished successfully.", "Building of all modules aborted."};

// The used module: a range type, a tuple type, a constant, a proc, a pred and a local proc.
const char* kShapes =
    "{ Shapes: sizes, boxes and their areas. }\n"
    "\n"
    "Size = [0..1000]\n"
    "Box = (w:Size, h:Size)\n"
    "Unit :< I = 1\n"
    "\n"
    "local proc Half(x:<I, y:>I) iff y = x / 2\n"
    "proc Area(b:<Box, a:>I) iff Half(2 * b.w * b.h, a)\n"
    "pred Fits(b::Box) iff b.w <= 10 & b.h <= 10\n";
// The user: calls the used module's routine on the line kCallLine.
const char* kDraw =
    "use 'shapes'\n"
    "\n"
    "proc Double(b:<Box, a:>I) iff\n"
    "  Area(b, x) & a = x + x\n";
const int kCallLine = 3;  // "  Area(b, x) ..." (from 0)



std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

bool holds(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) s += "[" + t + "] ";
  return s;
}

// The text of the active file tab.
std::string activeTabText() {
  if (!ghwndFilesTab) return "";
  int tab = (int)SendMessageA(ghwndFilesTab, TCM_GETCURSEL, 0, 0);
  char buf[MAX_PATH] = "";
  TCITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  if (tab < 0 || !SendMessageA(ghwndFilesTab, TCM_GETITEMA, (WPARAM)tab, (LPARAM)&item)) return "";
  return buf;
}

std::vector<std::string> docLines(EdiDoc* doc) {
  std::vector<std::string> out;
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

// The tooltip's text for the tool of the window (empty when it has none).
std::string tipText(HWND tip, HWND tool) {
  int n = (int)SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    TOOLINFOA ti;
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = sizeof ti;
    if (!SendMessageA(tip, TTM_ENUMTOOLSA, (WPARAM)i, (LPARAM)&ti)) continue;
    if (!((ti.uFlags & TTF_IDISHWND) && (HWND)ti.uId == tool) && ti.hwnd != tool) continue;
    char buf[1024] = "";
    ti.lpszText = buf;
    SendMessageA(tip, TTM_GETTEXTA, (WPARAM)sizeof buf, (LPARAM)&ti);
    return buf;
  }
  return "";
}

class E2eInfo : public e2e::Fixture {
 protected:
  E2eInfo() : e2e::Fixture("ide_e2e_info") {}
  // The project of the two modules (shapesFlags: the bldflags of shapes.zq); its file.
  std::string shapesProject(DWORD shapesFlags = 266) {
    dir.write("shapes.zq", kShapes);
    dir.write("draw.zq", kDraw);
    std::vector<e2e::ProjectFile> files = {{"shapes.zq", INFO_KIND_MODULE, "", ""},
                                           {"draw.zq", INFO_KIND_MODULE | INFO_KIND_ACTIVE, "", ""}};
    files[0].bldflags = shapesFlags;
    return e2e::writeProject(dir.path().string(), "shapes", files);
  }
  // The IDE started with the project, Build All chosen and its end waited for.
  void startAndBuild(DWORD shapesFlags = 266) {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    std::string line = "\"" + selfPath() + "\" \"" + shapesProject(shapesFlags) + "\"";
    ASSERT_EQ(ideStartup(line.c_str(), SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_TRUE(IsWindow(gIdeMainWindow));
    ASSERT_TRUE(projectIsOpen()) << e2e::paneText() << joined(gBoxes);
    if (!e2e::pressAccelerator(40064)) ASSERT_EQ(e2e::chooseMenu(40064), "");
    bool ended = e2e::runUntil(
        [] {
          std::string pane = e2e::paneText();
          return !buildIsRunning() && (pane.find(kEndOfBuildAll[0]) != std::string::npos ||
                                       pane.find(kEndOfBuildAll[1]) != std::string::npos);
        },
        kCeilingMs);
    ASSERT_TRUE(ended) << "the build did not end:\n" << e2e::paneText();
    ASSERT_NE(e2e::paneText().find(kEndOfBuildAll[0]), std::string::npos) << e2e::paneText();
  }
  // A click on a tab of the info pane.
  void clickInfoTab(int tab) {
    ASSERT_TRUE(ghwndInfoTab);
    RECT r;
    ASSERT_TRUE(SendMessageA(ghwndInfoTab, TCM_GETITEMRECT, (WPARAM)tab, (LPARAM)&r));
    POINT p = e2e::toScreen(ghwndInfoTab, e2e::centre(r));
    e2e::click(p.x, p.y);
    w32RunUntilIdle();
    ASSERT_EQ(SendMessageA(ghwndInfoTab, TCM_GETCURSEL, 0, 0), tab);
  }
  std::string dll(const std::string& module) { return dir / ("Release/" + module + ".dll"); }
  ModuleTableEntry* module(const std::string& name) { return moduleFindByName(dll(name).c_str()); }
};

// ---- the modules tree ------------------------------------------------------------------------------

TEST_F(E2eInfo, TheModulesTabShowsBothModulesWithTheirSymbols) {
  startAndBuild();
  clickInfoTab(1);
  HWND tree = ghwndTreeModules;
  ASSERT_TRUE(tree) << "no modules tree";
  EXPECT_TRUE(IsWindowVisible(tree));
  EXPECT_FALSE(ghwndTreeProject && IsWindowVisible(ghwndTreeProject)) << "the project tree still shows";
  EXPECT_FALSE(ghwndList && IsWindowVisible(ghwndList)) << "the exports list shows";
  std::vector<HTREEITEM> roots = e2e::treeChildren(tree, NULL);
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(e2e::treeText(tree, roots[0]), "modules");
  // Each module by its file name; the used module again under its user.
  std::map<std::string, HTREEITEM> top;
  for (HTREEITEM m : e2e::treeChildren(tree, roots[0])) top[lower(e2e::treeText(tree, m))] = m;
  ASSERT_TRUE(top.count("shapes.dll")) << joined(e2e::treeChildTexts(tree, roots[0]));
  ASSERT_TRUE(top.count("draw.dll")) << joined(e2e::treeChildTexts(tree, roots[0]));
  std::vector<std::string> shapes = e2e::treeChildTexts(tree, top["shapes.dll"]);
  // Routines with "()", local ones too; types and constants by name.
  for (const char* s : {"Area()", "Fits()", "Half()", "Box", "Size", "Unit"})
    EXPECT_TRUE(holds(shapes, s)) << s << " is not under shapes.dll: " << joined(shapes);
  std::vector<std::string> draw = e2e::treeChildTexts(tree, top["draw.dll"]);
  EXPECT_TRUE(holds(draw, "Double()")) << joined(draw);
  HTREEITEM under = NULL;
  for (HTREEITEM c : e2e::treeChildren(tree, top["draw.dll"]))
    if (lower(e2e::treeText(tree, c)) == "shapes.dll") under = c;
  ASSERT_TRUE(under) << "the used module is not listed under its user: " << joined(draw);
  EXPECT_EQ(e2e::treeChildTexts(tree, under), shapes) << "the used module under its user lists other symbols";
  // Back to the files: the project tree again.
  clickInfoTab(0);
  EXPECT_TRUE(IsWindowVisible(ghwndTreeProject));
  EXPECT_FALSE(IsWindowVisible(tree));
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// Clean All and Close Project unload the project's modules: the modules tree and the exports
// list let them go at once (the run-time library stays loaded).
TEST_F(E2eInfo, CleanAllAndCloseProjectTakeTheModulesOutOfTheViews) {
  startAndBuild();
  auto listed = [&] {
    std::vector<std::string> out;
    std::vector<HTREEITEM> roots = e2e::treeChildren(ghwndTreeModules, NULL);
    for (HTREEITEM r : roots)
      for (const std::string& t : e2e::treeChildTexts(ghwndTreeModules, r)) out.push_back(lower(t));
    for (const std::string& t : e2e::listColumn(ghwndList, 1)) out.push_back("export of " + lower(t));
    return out;
  };
  ASSERT_TRUE(holds(listed(), "shapes.dll")) << joined(listed());
  ASSERT_TRUE(holds(listed(), "export of draw.dll")) << joined(listed());
  struct Step {
    const char* what;
    int command;
  } steps[] = {{"Clean All", 40066}, {"Close Project", 40009}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.command == 40009) {  // built again first
      if (!e2e::pressAccelerator(40064)) ASSERT_EQ(e2e::chooseMenu(40064), "");
      ASSERT_TRUE(e2e::runUntil(
          [] { return !buildIsRunning() && e2e::paneText().rfind(kEndOfBuildAll[0]) != std::string::npos; },
          kCeilingMs));
      ASSERT_TRUE(holds(listed(), "draw.dll")) << joined(listed());
    }
    SendMessageA(gIdeMainWindow, WM_COMMAND, step.command, 0);
    w32RunUntilIdle();
    EXPECT_FALSE(module("shapes"));
    for (const char* gone : {"shapes.dll", "draw.dll", "export of shapes.dll", "export of draw.dll"})
      EXPECT_FALSE(holds(listed(), gone)) << gone << ": " << joined(listed());
  }
  EXPECT_FALSE(projectIsOpen());
}

// ---- the exports list ------------------------------------------------------------------------------

// Column 1 (the module) ascending without case, or descending; equal modules by the export's text
// byte by byte, ascending.  "" when so, else the first pair out of order.
std::string moduleOrderProblem(HWND list, int direction) {
  std::vector<std::string> names = e2e::listColumn(list, 0), modules = e2e::listColumn(list, 1);
  for (size_t r = 1; r < names.size(); r++) {
    int c = direction * lstrcmpiA(modules[r - 1].c_str(), modules[r].c_str());
    if (c > 0 || (c == 0 && std::strcmp(names[r - 1].c_str(), names[r].c_str()) > 0))
      return "row " + std::to_string(r - 1) + " " + modules[r - 1] + " " + names[r - 1] + " before " + modules[r] + " " +
             names[r];
  }
  return "";
}

int headerImage(HWND list, int column) {
  HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
  HDITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = HDI_IMAGE | HDI_FORMAT;
  if (!SendMessageA(header, HDM_GETITEMA, (WPARAM)column, (LPARAM)&item) || !(item.fmt & HDF_IMAGE)) return -1;
  return item.iImage;
}

TEST_F(E2eInfo, TheExportsTabListsTheExportsAndAHeaderClickSortsThenReverses) {
  startAndBuild();
  clickInfoTab(2);
  HWND list = ghwndList;
  ASSERT_TRUE(list) << "no exports list";
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_FALSE(ghwndTreeModules && IsWindowVisible(ghwndTreeModules));
  // The columns.
  HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
  ASSERT_TRUE(header);
  std::vector<std::string> columns;
  for (int i = 0; i < (int)SendMessageA(header, HDM_GETITEMCOUNT, 0, 0); i++) {
    char buf[64] = "";
    HDITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = HDI_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessageA(header, HDM_GETITEMA, (WPARAM)i, (LPARAM)&item);
    columns.push_back(buf);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"Export", "Module", "Type", "Path"}));
  // The exported symbols of both modules, nothing local.
  struct Row {
    const char* name;
    const char* module;
    const char* type;
  } rows[] = {{"Area()", "shapes", "Proc/Pred"}, {"Fits()", "shapes", "Proc/Pred"}, {"Box", "shapes", "Type"},
              {"Size", "shapes", "Type"}, {"Double()", "draw", "Proc/Pred"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int at = e2e::listFind(list, r.name);
    ASSERT_GE(at, 0) << joined(e2e::listColumn(list, 0));
    EXPECT_EQ(lower(e2e::listText(list, at, 1)), std::string(r.module) + ".dll");
    EXPECT_EQ(e2e::listText(list, at, 2), r.type);
    EXPECT_TRUE(ideSamePath(e2e::listText(list, at, 3).c_str(), dll(r.module).c_str())) << e2e::listText(list, at, 3);
  }
  EXPECT_LT(e2e::listFind(list, "Half()"), 0) << "a local routine is listed";
  // The mouse resting on a row shows the export's declaration in its module.
  {
    char expected[512] = "";
    ASSERT_TRUE(symDescribe(dll("shapes").c_str(), "Area", expected, sizeof expected, 1));
    EXPECT_NE(std::string(expected).find("proc Area"), std::string::npos) << expected;
    HWND tips = (HWND)SendMessageA(list, LVM_GETTOOLTIPS, 0, 0);
    ASSERT_TRUE(tips) << "the exports list has no info tips";
    int at = e2e::listFind(list, "Area()");
    RECT r;
    r.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, (WPARAM)at, (LPARAM)&r));
    POINT p = e2e::toScreen(list, e2e::centre(r));
    w32InjectMouseAt(WM_MOUSEMOVE, p.x, p.y, 0, GetTickCount());
    w32InjectMouseAt(WM_MOUSEMOVE, p.x + 1, p.y, 0, GetTickCount());
    std::string tip;
    bool shown = e2e::runUntil(
        [&] {
          char buf[512] = "";
          GetWindowTextA(tips, buf, sizeof buf);
          tip = buf;
          return IsWindowVisible(tips) && !tip.empty();
        },
        kCeilingMs);
    EXPECT_TRUE(shown) << "no tip over the row of Area()";
    EXPECT_EQ(tip, expected);
    w32InjectMouseAt(WM_MOUSEMOVE, 1, 1, 0, GetTickCount());
    w32RunUntilIdle();
  }
  // A click on "Module" sorts by it; a second click reverses the order, and the arrow turns.
  int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  POINT p = e2e::headerPoint(list, 1);
  e2e::click(p.x, p.y);
  w32RunUntilIdle();
  EXPECT_EQ(moduleOrderProblem(list, +1), "");
  int firstArrow = headerImage(list, 1);
  e2e::click(p.x, p.y, GetTickCount() + 1000);  // not a double click
  w32RunUntilIdle();
  EXPECT_EQ(moduleOrderProblem(list, -1), "");
  EXPECT_NE(headerImage(list, 1), firstArrow) << "the sort arrow did not turn";
  EXPECT_EQ((int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), count);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// ---- hover tips ------------------------------------------------------------------------------------

TEST_F(E2eInfo, TheMouseOverARoutineCallShowsItsDeclaration) {
  startAndBuild();
  // The user's source opened from the project tree.
  HWND tree = ghwndTreeProject;
  ASSERT_TRUE(tree);
  std::vector<HTREEITEM> roots = e2e::treeChildren(tree, NULL);
  ASSERT_FALSE(roots.empty());
  HTREEITEM item = NULL;
  for (HTREEITEM c : e2e::treeChildren(tree, roots[0]))
    if (e2e::treeText(tree, c) == "draw.zq") item = c;
  ASSERT_TRUE(item) << joined(e2e::treeChildTexts(tree, roots[0]));
  RECT r;
  *(HTREEITEM*)&r = item;
  ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r));
  POINT at = e2e::toScreen(tree, e2e::centre(r));
  e2e::doubleClick(at.x, at.y);
  w32RunUntilIdle();
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_TRUE(doc) << "no file was opened";
  ASSERT_TRUE(ideSamePath(EdiGetFileName(doc), (dir / "draw.zq").c_str())) << EdiGetFileName(doc);
  ASSERT_TRUE(gIdeTooltip);

  // What the tip should say: the routine's text as the declaration printer gives it.
  ModuleTableEntry* draw = module("draw");
  ASSERT_TRUE(draw) << "draw is not loaded";
  char expected[512] = "";
  SymTextBuf b;
  symInitBuffer(&b, draw, "Area", expected, sizeof expected, 8);
  ASSERT_TRUE(symLocate(&b)) << "Area is not found from draw";
  symPrintRoutine(&b, 0);
  EXPECT_NE(std::string(expected).find("proc Area (arg1:<Box, arg2:>I)"), std::string::npos) << expected;

  // The mouse rests on "Area" of the call.
  std::string call = docLines(doc).at(kCallLine);
  int column = (int)call.find("Area") + 1;
  POINT p;
  ASSERT_TRUE(e2e::pointOfColumn(doc, kCallLine, column, &p));
  w32InjectMouseAt(WM_MOUSEMOVE, p.x, p.y, 0, GetTickCount());
  w32InjectMouseAt(WM_MOUSEMOVE, p.x + 1, p.y, 0, GetTickCount());
  std::string tip;
  bool shown = e2e::runUntil(
      [&] {
        tip = tipText(gIdeTooltip, doc->hwndText);
        return IsWindowVisible(gIdeTooltip) && !tip.empty();
      },
      kCeilingMs);
  EXPECT_TRUE(shown) << "no tip over \"Area\"";
  EXPECT_EQ(tip, expected);

  // A lower-case word has none: the tip goes.
  int iff = (int)docLines(doc).at(kCallLine - 1).find("iff");
  ASSERT_TRUE(e2e::pointOfColumn(doc, kCallLine - 1, iff + 1, &p));
  w32InjectMouseAt(WM_MOUSEMOVE, p.x, p.y, 0, GetTickCount());
  EXPECT_TRUE(e2e::runUntil([&] { return !IsWindowVisible(gIdeTooltip); }, kCeilingMs))
      << "the tip stays over \"iff\": " << tipText(gIdeTooltip, doc->hwndText);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// ---- context menus ---------------------------------------------------------------------------------

// A right click on a row of each view of the info pane opens its context menu once: closed with
// Escape, the menu is gone (a second one at the same place looked like the first left behind).
TEST_F(E2eInfo, ARightClickOpensOneContextMenuThatEscapeCloses) {
  startAndBuild();
  auto treeRow = [](HWND tree, HTREEITEM item) {
    RECT r;
    *(HTREEITEM*)&r = item;
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
    return e2e::toScreen(tree, e2e::centre(r));
  };
  struct Case {
    const char* what;
    int tab;
    std::function<POINT()> row;
  } cases[] = {
      {"the project tree", 0,
       [&] {
         std::vector<HTREEITEM> roots = e2e::treeChildren(ghwndTreeProject, NULL);
         return treeRow(ghwndTreeProject, e2e::treeChildren(ghwndTreeProject, roots.at(0)).at(0));
       }},
      {"the modules tree", 1, [&] { return treeRow(ghwndTreeModules, e2e::treeChildren(ghwndTreeModules, NULL).at(0)); }},
      {"the exports list", 2,
       [&] { return e2e::listRowPoint(ghwndList, std::max(0, e2e::listFind(ghwndList, "Area()"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clickInfoTab(c.tab);
    POINT at = c.row();
    std::vector<HWND> seen;
    e2e::InLoop loop([&] {
      std::vector<HWND> popups = e2e::topWindowsOfClass("#32768");
      for (HWND m : popups)
        if (IsWindowVisible(m) && std::find(seen.begin(), seen.end(), m) == seen.end()) {
          seen.push_back(m);
          e2e::MenuChoice::escape(1);
        }
      return false;
    });
    e2e::rightClick(at.x, at.y);
    ASSERT_TRUE(e2e::runUntil([&] { return !seen.empty(); }, kCeilingMs)) << "no context menu opened";
    w32RunUntilIdle();
    EXPECT_EQ(seen.size(), 1u) << "context menus opened by one right click";
    EXPECT_TRUE(e2e::topWindowsOfClass("#32768").empty()) << "a menu is still up after Escape";
  }
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// ---- disassembly -----------------------------------------------------------------------------------

TEST_F(E2eInfo, DisassembleFromAnExportsContextMenuOpensTheListingAtTheExportsAddress) {
  startAndBuild();
  clickInfoTab(2);
  HWND list = ghwndList;
  ASSERT_TRUE(list);
  int row = e2e::listFind(list, "Area()");
  ASSERT_GE(row, 0) << joined(e2e::listColumn(list, 0));
  VeskEntry* entry = (VeskEntry*)e2e::listParam(list, row);
  ASSERT_TRUE(entry);
  DWORD address = entry->address, length = entry->length;
  POINT p = e2e::listRowPoint(list, row);
  std::vector<std::pair<int, UINT>> states;
  // A click on an exports row opens its context menu.
  ASSERT_EQ(e2e::choosePopup([&] { e2e::click(p.x, p.y); }, 40041, &states), "");
  bool opened = e2e::runUntil([] { return activeTabText() == "Machine_Code_Area"; }, kCeilingMs);
  ASSERT_TRUE(opened) << "the active tab is \"" << activeTabText() << "\"\n" << e2e::paneText();
  EdiDoc* listing = ideGetActiveEditor();
  ASSERT_TRUE(listing);
  std::vector<std::string> lines = docLines(listing);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // The header names the routine; every instruction line starts with its address, the first at
  // the export's and all within its length.
  EXPECT_NE(all.find("\n           ;proc Area (arg1:<Box, arg2:>I)\n"), std::string::npos) << all;
  std::regex form("^ ([0-9A-F]{8})h ");
  std::vector<DWORD> addresses;
  for (const std::string& l : lines) {
    std::smatch m;
    if (std::regex_search(l, m, form)) addresses.push_back((DWORD)std::stoul(m[1], nullptr, 16));
  }
  ASSERT_FALSE(addresses.empty()) << all;
  EXPECT_EQ(addresses.front(), address) << all;
  for (DWORD a : addresses) EXPECT_TRUE(a >= address && a < address + length) << std::hex << a << "\n" << all;
  EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end())) << all;
  EXPECT_EQ(e2e::paneText().find("Invalid instruction"), std::string::npos) << e2e::paneText();
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// ---- the Project DLLs dialog -----------------------------------------------------------------------

TEST_F(E2eInfo, TheProjectDllsDialogListsTheModulesAndTheExportsOfTheFirst) {
  startAndBuild();
  std::vector<std::string> modules;
  int exports = -1;
  bool shown = e2e::inModalDialog(
      "Loaded DLLs", [] { ASSERT_EQ(e2e::chooseMenu(40068), ""); },
      [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, 1006);
        for (int i = 0; box && i < (int)SendMessageA(box, LB_GETCOUNT, 0, 0); i++) {
          char buf[600] = "";
          if ((int)SendMessageA(box, LB_GETTEXTLEN, (WPARAM)i, 0) < (int)sizeof buf)
            SendMessageA(box, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
          modules.push_back(buf);
        }
        HWND rows = GetDlgItem(dialog, 1414);
        if (rows) exports = (int)SendMessageA(rows, LVM_GETITEMCOUNT, 0, 0);
        HWND cancel = e2e::buttonByText(dialog, "Cancel");
        if (!cancel) cancel = GetDlgItem(dialog, IDCANCEL);
        RECT r;
        GetWindowRect(cancel, &r);
        POINT c = e2e::centre(r);
        e2e::click(c.x, c.y);
      });
  ASSERT_TRUE(shown) << "the dialog did not open";
  EXPECT_FALSE(e2e::windowByCaption("Loaded DLLs")) << "Cancel did not close the dialog";
  // Both modules as loaded ("  " and the full path), the run-time library not.
  int found = 0;
  for (const std::string& m : modules) {
    EXPECT_NE(lower(m).find("zqrtl"), 0u);
    for (const char* name : {"shapes", "draw"})
      if (m.size() > 2 && ideSamePath(m.c_str() + 2, dll(name).c_str())) {
        EXPECT_EQ(m.substr(0, 2), "  ") << m;
        found++;
      }
  }
  EXPECT_EQ(found, 2) << joined(modules);
  EXPECT_GT(exports, 0) << "the first module shows no exports";
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

// ---- the module definition file and the C header ---------------------------------------------------

TEST_F(E2eInfo, ABuildWritesTheDefAndHeaderOfTheFileWhoseSettingsAsk) {
  startAndBuild(266 | 0x4000000 | 0x8000000);
  std::string def = dir / "Release/shapes.def", h = dir / "Release/shapes.h";
  std::string pane = e2e::paneText();
  ASSERT_TRUE(fs::exists(def)) << pane;
  ASSERT_TRUE(fs::exists(h)) << pane;
  EXPECT_FALSE(fs::exists(dir / "Release/draw.def")) << "draw's settings do not ask for a .def";
  EXPECT_FALSE(fs::exists(dir / "Release/draw.h")) << "draw's settings do not ask for a .h";
  EXPECT_EQ(pane.find("ERROR"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Created "), std::string::npos) << pane;

  // The .def: the proc exported by its decorated name at its ordinal, the pred commented out.
  ModuleTableEntry* shapes = module("shapes");
  ASSERT_TRUE(shapes);
  std::map<std::string, DWORD> ordinals;
  for (LONG i = 0; i < shapes->entryCount; i++)
    for (const char* n : {shapes->entries[i].name, shapes->entries[i].exportName})
      if (n) ordinals[n] = shapes->entries[i].ordinal;
  std::string text = dir.read("Release/shapes.def");
  EXPECT_EQ(text.rfind("LIBRARY \"shapes\"\n\nEXPORTS\n", 0), 0u) << text;
  // Each line: the name with its argument bytes, the decorated name as exported, the ordinal.
  for (const char* line : {" Area@8", ";Fits@4"}) {
    std::string known, decorated;
    for (const auto& o : ordinals) {
      known += o.first + " ";
      if (o.first.size() >= std::strlen(line + 1) &&
          o.first.compare(o.first.size() - std::strlen(line + 1), std::string::npos, line + 1) == 0)
        decorated = o.first;
    }
    ASSERT_FALSE(decorated.empty()) << line + 1 << " among " << known;
    std::string want = std::string(line) + " = " + decorated;
    want.resize(60, ' ');
    want += " @" + std::to_string(ordinals[decorated]) + "\n";
    EXPECT_NE(text.find("\n" + want), std::string::npos) << want << "---\n" << text;
  }
  EXPECT_EQ(text.find("Half"), std::string::npos) << text;

  // The header: its guard, the tuple type, the proc and not the pred.
  text = dir.read("Release/shapes.h");
  EXPECT_NE(text.find("#ifndef __SHAPES_H\n#define __SHAPES_H\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    } ZQC_Box;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("extern int __stdcall Area(const ZQC_Box*, int*);\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Fits"), std::string::npos) << text;
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}

}  // namespace

// Project DLLs, a double click on an export: the listing opens behind the dialog, which stays up
// and active (a click on the main window beneath is refused with a beep); Cancel closes it; back
// in the source's tab, Ctrl+A, Ctrl+Z, Ctrl+G and Ctrl+F reach the accelerators (select all,
// undo, the Go to Line dialog, the Find dialog) and type nothing: the source stays unmodified.
// Run in the IDE's own message loop, each step once the screen has settled.
TEST_F(E2eInfo, AfterADoubleClickInTheDllsDialogCtrlKeysReachTheAccelerators) {
  startAndBuild();
  EdiDoc* source = ideOpenFile((dir / "draw.zq").c_str(), 0, 0);
  ASSERT_TRUE(source);
  w32RunUntilIdle();
  std::vector<std::string> before = docLines(source);
  e2e::DialogAnswer goTo("Go to Line", "Cancel");
  HWND dialog = NULL;
  bool dialogStayedActive = false;
  std::string listing;
  DWORD beeps = 0;
  size_t step = 0;
  long long end = e2e::nowMs() + kCeilingMs;
  auto keys = [](UINT key) {
    w32InjectKey(VK_CONTROL, TRUE);
    w32InjectKey(key, TRUE);
    w32InjectKey(key, FALSE);
    w32InjectKey(VK_CONTROL, FALSE);
  };
  auto clickAt = [](HWND w, POINT client) {
    POINT p = e2e::toScreen(w, client);
    e2e::click(p.x, p.y);
  };
  std::vector<std::function<bool()>> steps = {
      [&] {  // the dialog is up: a double click on the first export
        dialog = e2e::windowByCaption("Loaded DLLs");
        if (!dialog) return false;
        POINT p = e2e::listRowPoint(GetDlgItem(dialog, 1414), 0);
        e2e::doubleClick(p.x, p.y);
        return true;
      },
      [&] {  // the listing opened; the dialog is still the active window
        listing = activeTabText();
        dialogStayedActive = IsWindow(dialog) && GetActiveWindow() == dialog;
        beeps = w32GetBeepCount();
        RECT r;
        GetWindowRect(gIdeMainWindow, &r);
        e2e::click(r.left + 5, r.bottom - 40);  // the main window, away from the dialog
        return true;
      },
      [&] {  // Cancel, where it shows
        if (IsWindow(dialog) && GetActiveWindow() != dialog) dialogStayedActive = false;
        HWND cancel = IsWindow(dialog) ? GetDlgItem(dialog, IDCANCEL) : NULL;
        if (cancel) {
          RECT r;
          GetWindowRect(cancel, &r);
          POINT c = e2e::centre(r);
          e2e::click(c.x, c.y);
        }
        return true;
      },
      [&] {  // the source's tab
        int n = (int)SendMessageA(ghwndFilesTab, TCM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
          TCITEMA item;
          std::memset(&item, 0, sizeof item);
          item.mask = TCIF_PARAM;
          SendMessageA(ghwndFilesTab, TCM_GETITEMA, (WPARAM)i, (LPARAM)&item);
          if ((EdiDoc*)item.lParam != source) continue;
          RECT r;
          SendMessageA(ghwndFilesTab, TCM_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
          clickAt(ghwndFilesTab, e2e::centre(r));
        }
        return true;
      },
      [&] { keys('A'); return true; },
      [&] { keys('Z'); return true; },
      [&] { keys('G'); return true; },
      [&] { return goTo.seen > 0 && !e2e::windowByCaption("Go to Line"); },
      [&] { keys('F'); return true; },
      [&] { return gIdeFindDialog != NULL; },
  };
  e2e::InLoop loop([&] {
    if (e2e::nowMs() > end || step == steps.size()) {
      // Whatever loop runs (a dialog left open included) ends, and then the IDE's.
      if (IsWindow(dialog)) EndDialog(dialog, IDCANCEL);
      PostQuitMessage(0);
      return true;
    }
    if (HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE))) return false;
    if (steps[step]()) step++;
    return false;
  });
  PostMessageA(gIdeMainWindow, WM_COMMAND, 40068, 0);  // Project > Project DLLs...
  ideMessageLoop();
  e2e::takeQuit();
  EXPECT_EQ(step, steps.size()) << "stopped at step " << step;
  EXPECT_EQ(listing.rfind("Machine_Code_", 0) == 0 || listing.rfind("Memory_Dump_", 0) == 0, true) << listing;
  EXPECT_TRUE(dialogStayedActive) << "the main window took the activation from the modal dialog";
  EXPECT_EQ(w32GetBeepCount() - beeps, 1u) << "the click on the disabled main window";
  EXPECT_FALSE(e2e::windowByCaption("Loaded DLLs"));
  EXPECT_EQ(ideGetActiveEditor(), source);
  EXPECT_EQ(docLines(source), before);
  EXPECT_FALSE(source->state & EDI_STATE_MODIFIED) << "a Ctrl key typed into the source";
  EXPECT_EQ(goTo.seen, 1);
  EXPECT_TRUE(gIdeFindDialog && IsWindowVisible(gIdeFindDialog));
  if (gIdeFindDialog) DestroyWindow(gIdeFindDialog);
  EXPECT_TRUE(gBoxes.empty()) << gBoxes.front();
}
