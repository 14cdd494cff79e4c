// The context menus of the main window: which menu a right click on a pane, a file editor (with
// and without the debugger) or anything else opens, and which of its items are grayed.  The menu
// is read back while it is open (the owner's WM_ENTERIDLE) and closed with Escape.
#include "ide.h"

#include <services.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What one right click left behind. mainProc fills it while the menu is open and rightClick clears
// it before each click, so a test reads it after the menu has closed.
struct Shown {
  HMENU menu = nullptr;
  std::string items;  // "id" per item, "*" after a grayed one, "-" for a separator
  RECT first{};       // the first item's rectangle on the screen
  // Counts how often a menu was read back, so a test can tell exactly one reading from none.
  int count = 0;
};
Shown gShown;

// Items are joined by single spaces in menu order: enabled 40044, a separator and grayed 40045
// give "40044 - 40045*". An empty menu gives "".
std::string dumpMenu(HMENU menu) {
  std::string out;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; i++) {
    UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    if (!out.empty()) out += ' ';
    if (state & MF_SEPARATOR) {
      out += '-';
      continue;
    }
    out += std::to_string(GetMenuItemID(menu, i));
    if (state & MF_GRAYED) out += '*';
  }
  return out;
}

// The owner's side of the menu's modal loop. WM_INITMENUPOPUP supplies the handle before the loop
// goes idle, and the first idle message then reads the items and closes the menu.
LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITMENUPOPUP:
      gShown.menu = reinterpret_cast<HMENU>(wp);
      break;
    case WM_ENTERIDLE:
      // WM_ENTERIDLE is also sent for dialog boxes and can repeat while a menu waits. The empty
      // items string lets the first menu idle through and stops later ones from injecting further
      // Escapes.
      if (wp == MSGF_MENU && gShown.menu && gShown.items.empty()) {
        gShown.count++;
        gShown.items = dumpMenu(gShown.menu);
        // An item has a screen rectangle only while its menu is displayed, so it is taken before
        // the Escape.
        GetMenuItemRect(h, gShown.menu, 0, &gShown.first);
        // ideContextMenu doesn't return until the menu closes. Without this key the test would
        // hang in the menu's loop.
        w32InjectKey(VK_ESCAPE, TRUE);
        w32InjectKey(VK_ESCAPE, FALSE);
      }
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class ContextMenus : public testing::Test {
 protected:
  // The window and the editor are set up once and shared by the tests, so whatever a test changes
  // has to be undone by SetUp or by the test itself.
  static void SetUpTestSuite() {
    gIdeInstance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = mainProc;
    wc.hInstance = gIdeInstance;
    wc.lpszClassName = "ZqUiTestMain";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, "ZqUiTestMain", IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 600, 400,
                           nullptr, nullptr, gIdeInstance, nullptr);
    ASSERT_NE(main, nullptr);
    gIdeMainWindow = main;
    ASSERT_NE(EdiInitEditor(main), 0);
    SetFocus(main);
    w32RunUntilIdle();
  }
  static void TearDownTestSuite() {
    DestroyWindow(main);
    gIdeMainWindow = nullptr;
    w32RunUntilIdle();
  }
  // Also called by hand for each row of the table test, so it must stay safe to repeat within one
  // test.
  void SetUp() override {
    gShown = Shown();
    gIdeDebuggerBound = 0;
    for (int c : {40207, 40056, 40062, 40227, 40214}) ideSetCommandState(c, 0);
  }
  // Right click: the menu shown for the window, read back; "" when none was.
  std::string rightClick(HWND window, int* result = nullptr) {
    // Clearing the record also rearms mainProc, which ignores a menu while items still holds text.
    gShown = Shown();
    SetCursorPos(200, 150);
    int r = ideContextMenu(window, main);
    if (result) *result = r;
    w32RunUntilIdle();
    if (gShown.menu) {
      // The handle value outlives the menu, so it can still be asked whether it names one.
      EXPECT_FALSE(IsMenu(gShown.menu)) << "the menu is destroyed after use";
    }
    return gShown.items;
  }
  static HWND main;
};
HWND ContextMenus::main;

// The leading space lets a row append this directly to its first group: "40062*" becomes "40062* -
// 40005 ...".
const char kEditorItems[] = " - 40005 40003 40002 40004 - 40108 40109 40110 - 40120 - 40049 40030";

TEST_F(ContextMenus, PanesAndFileEditorsGrayWhatDoesNotApply) {
  EdiDoc* doc = EdiOpenWindow("main.zq", main, nullptr);
  ASSERT_NE(doc, nullptr);
  EdiMsgLine(doc, "some text to select");
  using States = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    DWORD flags;
    bool selection, locked, debugger;
    States states;
    std::string menu;
  } cases[] = {
      {"pane without a selection", 0, false, false, false, {}, "40044 - 40045* 40046* 40434"},
      {"pane with a selection", 0, true, false, false, {}, "40044 - 40045 40046 40434"},
      {"editor, nothing enabled", IDE_EDITOR_MODULE, false, false, false, {},
       std::string("40056* 40060* 40062*") + kEditorItems},
      {"editor, a state never set is not enabled", IDE_EDITOR_MODULE, false, false, false,
       {{40056, -1}, {40062, -1}}, std::string("40056* 40060* 40062*") + kEditorItems},
      {"query file, compile and abort enabled", IDE_EDITOR_QUERY, false, false, false,
       {{40056, IDE_STATE_ENABLED}, {40062, IDE_STATE_ENABLED}}, std::string("40056 40060 40062") + kEditorItems},
      {"listing locked for compiling", IDE_EDITOR_MODULE | IDE_EDITOR_LISTING, false, true, false,
       {{40056, IDE_STATE_ENABLED}},
       "40056 40060 40062* - 40005* 40003* 40002 40004 - 40108 40109 40110 - 40120 - 40049 40030"},
      {"debugger bound, no debug run", IDE_EDITOR_MODULE, false, false, true, {{40227, IDE_STATE_ENABLED}},
       std::string("40056* 40060* 40062*") + kEditorItems + " - 40227 40214*"},
      {"debug run", IDE_EDITOR_MODULE, false, false, true,
       {{40207, IDE_STATE_ENABLED}, {40214, IDE_STATE_ENABLED}}, std::string("40227* 40214 40204") + kEditorItems},
      {"debug run in a listing", IDE_EDITOR_MODULE | IDE_EDITOR_LISTING, false, true, true,
       {{40207, IDE_STATE_ENABLED}, {40227, IDE_STATE_ENABLED}},
       "40227 40214* 40204 - 40005 40003* 40002 40004 - 40108 40109 40110 - 40120 - 40049 40030"},
      {"stop debug enabled without the debugger", IDE_EDITOR_MODULE, false, false, false,
       {{40207, IDE_STATE_ENABLED}}, std::string("40056* 40060* 40062*") + kEditorItems},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one test, so command states would leak from one to the next: the query row
    // enables 40062, and the listing row after it expects "40062*".
    SetUp();
    EdiSetFlags(doc, c.flags);
    if (c.selection)
      EdiSelectAll(doc);
    else
      EdiSelectionOff(doc);
    EdiLockFile(doc, c.locked ? 1 : 0);
    gIdeDebuggerBound = c.debugger ? 1 : 0;
    for (auto& s : c.states) ideSetCommandState(s.first, s.second);
    int result = -1;
    // The click lands in the text window, a child of the editor's frame.
    EXPECT_EQ(rightClick(doc->hwndText, &result), c.menu);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(gShown.count, 1);
    // The lock belongs to the document, which the next row reuses.
    EdiLockFile(doc, 0);
  }
  // Tracked at the cursor.
  rightClick(doc->hwndFrame);
  // rightClick puts the cursor at 200, 150. The 8 pixels allow for the menu's border around its
  // first item, so a left edge from 192 to 208 passes.
  EXPECT_NEAR(gShown.first.left, 200, 8);
  EXPECT_NEAR(gShown.first.top, 150, 8);
  EdiFileClose(doc);
}

TEST_F(ContextMenus, AnythingElseHasNoMenu) {
  HWND plain = CreateWindowExA(0, "STATIC", "x", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, main, nullptr, nullptr, nullptr);
  // The cast gives the list a single element type; a bare nullptr would keep it from being
  // deduced.
  for (HWND w : {plain, main, (HWND) nullptr}) {
    int result = -1;
    EXPECT_EQ(rightClick(w, &result), "");
    EXPECT_EQ(result, 0);
    // An empty string alone could also come from a menu without items; a null handle shows that no
    // menu was opened at all.
    EXPECT_EQ(gShown.menu, nullptr);
  }
  DestroyWindow(plain);
}

}  // namespace
