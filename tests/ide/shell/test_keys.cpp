// The key table: [Keys] read and written, the three schemes, binding texts, the accelerator table
// (at most 63 entries taken from any table) and the Keys page with its key dialog.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <commctrl.h>

#include <cstring>

using shelltest::paneLines;

namespace {

std::vector<std::string> gBoxes;
int answerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

IdeKeyBinding& rowOf(int command) {
  for (IdeKeyBinding& r : gIdeKeys)
    if (r.command == command) return r;
  static IdeKeyBinding none;
  ADD_FAILURE() << "no row for " << command;
  return none;
}

int boundRows(void) {
  int n = 0;
  for (const IdeKeyBinding& r : gIdeKeys) n += r.key != 0;
  return n;
}

// The commands a window was sent, with their notification codes.
std::vector<std::pair<int, int>> gCommands;
LRESULT CALLBACK commandSink(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) gCommands.emplace_back(LOWORD(wp), HIWORD(wp));
  return DefWindowProcA(w, m, wp, lp);
}

// The command a key (with no modifier held) gives through the IDE's accelerator table; 0 for none.
int commandOfKey(HWND target, UINT vk) {
  gCommands.clear();
  MSG m;
  std::memset(&m, 0, sizeof m);
  m.hwnd = target;
  m.message = WM_KEYDOWN;
  m.wParam = vk;
  if (!gIdeAccel || !TranslateAcceleratorA(target, gIdeAccel, &m)) return 0;
  return gCommands.size() == 1 && gCommands[0].second == 1 ? gCommands[0].first : -1;
}

class Keys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (made) return;
    made = true;
    static zqtest::TempFolder config{"keys_cfg"};
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(config.path().string(), 640, 480, false));
    WNDCLASSA c;
    std::memset(&c, 0, sizeof c);
    c.lpfnWndProc = &commandSink;
    c.hInstance = GetModuleHandleA(NULL);
    c.lpszClassName = "KeysSink";
    RegisterClassA(&c);
  }
  void SetUp() override {
    gBoxes.clear();
    w32SetMessageBoxHook(&answerBox);
    gIDEFlags &= ~(DWORD)IdeFlagBriefKeys;
    sink = CreateWindowExA(0, "KeysSink", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(sink);
  }
  void TearDown() override {
    DestroyWindow(sink);
    w32SetMessageBoxHook(nullptr);
  }
  HWND sink = NULL;
};

TEST_F(Keys, SectionReadsAsTheScheme) {
  struct Case {
    const char* text;
    int bound;
    bool vs6;
  } cases[] = {
      {"", 43, true},                                          // no file: the first scheme
      {"[Zq]\r\nw2l=1\r\n", 43, true},                         // no [Keys]
      {"[Keys]\r\nEditor: Cut=589912\r\n", 1, false},          // one line: the rest unbound
      {"[Keys]\r\nEditor: Cut=-1\r\n", 0, false},              // present, unbound
      {"[Keys]\r\nNot an action=589912\r\n", 43, true},        // no row present
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(keysRead(c.text) || c.bound == 0);
    EXPECT_EQ(boundRows(), c.bound);
    EXPECT_EQ(keysMatchesScheme(IDE_SCHEME_VS6), c.vs6 ? 1 : 0);
  }
  keysRead("[Keys]\r\nEditor: Cut=589912\r\n");
  EXPECT_EQ(rowOf(40108).key, (DWORD)'X');
  EXPECT_EQ(rowOf(40108).flags, 9u);
  EXPECT_EQ(commandOfKey(sink, VK_F3), 0);  // the table was rebuilt from the one row
  keysRead("");
  EXPECT_EQ(commandOfKey(sink, VK_F3), 40113);
}

TEST_F(Keys, SchemesApplyMatchAndSetTheBriefBit) {
  struct Case {
    int scheme;
    int bound;  // rows: Brief names one command twice
    bool brief;
    int command;  // one binding of the scheme
    DWORD key, flags;
  } cases[] = {
      {IDE_SCHEME_VS6, 43, false, 40001, 'G', 0x0D},
      {IDE_SCHEME_BRIEF, 29, true, 40056, VK_F10, 0x11},
      {IDE_SCHEME_VS2005, 47, false, 40001, 'O', 0x09},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    keysApplyScheme(c.scheme);
    EXPECT_EQ(boundRows(), c.bound);
    EXPECT_EQ((gIDEFlags & IdeFlagBriefKeys) != 0, c.brief);
    EXPECT_EQ(rowOf(c.command).key, c.key);
    EXPECT_EQ(rowOf(c.command).flags, c.flags);
    for (int s = 0; s < 3; s++) EXPECT_EQ(keysMatchesScheme(s), s == c.scheme ? 1 : 0) << s;
    rowOf(40062).key = VK_F12;  // Abort is in no scheme
    rowOf(40062).flags = 1;
    for (int s = 0; s < 3; s++) EXPECT_EQ(keysMatchesScheme(s), 0) << s;
  }
  keysApplyScheme(IDE_SCHEME_VS2005);
  EXPECT_EQ(rowOf(40100).key, 0u);  // View Next File is not in VS2005
  EXPECT_EQ(rowOf(40104).key, (DWORD)'L');
}

TEST_F(Keys, SectionRoundTrip) {
  keysApplyScheme(IDE_SCHEME_BRIEF);
  rowOf(40062).key = 'z';  // a character key
  rowOf(40062).flags = 0;
  std::string text;
  keysWrite(text);
  EXPECT_EQ(text.compare(0, 8, "[Keys]\r\n"), 0);
  EXPECT_NE(text.find("\r\nFile: Close File=" + std::to_string(9 * 65536 + VK_SUBTRACT) + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nFile: New File=0\r\n"), std::string::npos);
  std::vector<IdeKeyBinding> before(gIdeKeys, gIdeKeys + IDE_KEY_ROWS);
  keysApplyScheme(IDE_SCHEME_VS6);
  keysRead(text.c_str());
  for (int i = 0; i < IDE_KEY_ROWS; i++) {
    EXPECT_EQ(gIdeKeys[i].key, before[i].key) << gIdeKeys[i].action;
    EXPECT_EQ(gIdeKeys[i].flags, before[i].flags) << gIdeKeys[i].action;
  }
  // The settings file's writer of [Keys] is this one.
  EXPECT_NE(settingsText().find(text), std::string::npos);
}

TEST_F(Keys, BindingTexts) {
  struct Case {
    DWORD key, flags;
    const char* text;
  } cases[] = {
      {0, 0x1F, ""},
      {'A', 0x1F, "CTRL+ALT+SHIFT+A"},
      {'7', 0x09, "CTRL+7"},
      {VK_F5, 0x01, "F5"},
      {VK_PAUSE, 0x09, "CTRL+Pause/Break"},
      {VK_NUMPAD3, 0x05, "SHIFT+Numeric keypad 3"},
      {VK_DOWN, 0x19, "CTRL+ALT+Down Arrow"},
      {VK_SUBTRACT, 0x01, "Subtract key"},
      {'x', 0x00, "x"},       // a character
      {0x5B, 0x01, "(virt)["},  // a virtual key without a name
  };
  for (const Case& c : cases) {
    char text[64] = "junk";
    keysBindingText(c.key, c.flags, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  char small[5] = "junk";
  keysBindingText('A', 0x1F, small, sizeof small);
  EXPECT_STREQ(small, "CTRL");
}

// Any table may hold more entries than the key table has rows: the first 63 count, the rest is
// refused with a message.
TEST_F(Keys, TakesAtMost63EntriesFromATable) {
  ACCEL big[70];
  for (int i = 0; i < 70; i++) {
    big[i].fVirt = FVIRTKEY | FCONTROL;
    big[i].key = (WORD)(i < 63 ? 'A' + i % 26 : VK_F1 + (i - 63));
    big[i].cmd = (WORD)(i < 63 ? 40001 : 40003);
  }
  HACCEL table = CreateAcceleratorTableA(big, 70);
  ASSERT_TRUE(table);
  ACCEL copy[IDE_KEY_ROWS + 1];
  copy[IDE_KEY_ROWS].cmd = 12345;
  EXPECT_EQ(keysCopyAccelerators(table, copy), 63);
  EXPECT_EQ(copy[IDE_KEY_ROWS].cmd, 12345);  // nothing past the end
  keysTakeFromAccelerators(table);
  EXPECT_EQ(rowOf(40001).key, (DWORD)('A' + 62 % 26));  // the last of the first 63
  EXPECT_EQ(rowOf(40003).key, 0u);                     // entries 64-70 are not taken
  EXPECT_EQ(boundRows(), 1);
  std::string pane = shelltest::joined(paneLines(0));
  EXPECT_NE(pane.find("70 entries"), std::string::npos) << pane;
  DestroyAcceleratorTable(table);
}

// ---- the Keys page ------------------------------------------------------------------------------
class KeysPage : public Keys {
 protected:
  void SetUp() override {
    Keys::SetUp();
    keysRead("");  // Visual Studio 6
    dialog = CreateWindowExA(0, "KeysSink", "Customize", WS_POPUP, 0, 0, 500, 400, NULL, NULL, NULL, NULL);
    cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, dialog, (HMENU)IDCANCEL,
                             NULL, NULL);
    page = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(188), dialog, &keysPageProc, 0);
    ASSERT_TRUE(page);
    list = GetDlgItem(page, 1136);
    schemes = GetDlgItem(page, 1405);
  }
  void TearDown() override {
    DestroyWindow(dialog);
    Keys::TearDown();
  }
  std::string cell(int item, int column) {
    char text[128] = "";
    ListView_GetItemText(list, item, column, text, sizeof text);
    return text;
  }
  int itemOf(const char* action) {
    for (int i = 0; i < ListView_GetItemCount(list); i++)
      if (cell(i, 0) == action) return i;
    return -1;
  }
  std::string schemeText() {
    char text[64] = "";
    int at = (int)SendMessageA(schemes, CB_GETCURSEL, 0, 0);
    SendMessageA(schemes, CB_GETLBTEXT, at, (LPARAM)text);
    return text;
  }
  void chooseScheme(int index) {
    SendMessageA(schemes, CB_SETCURSEL, index, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1405, CBN_SELCHANGE), (LPARAM)schemes);
  }
  void notify(UINT code, int item, int column) {
    NMLISTVIEW n;
    std::memset(&n, 0, sizeof n);
    n.hdr.hwndFrom = list;
    n.hdr.idFrom = 1136;
    n.hdr.code = code;
    n.iItem = item;
    n.iSubItem = column;
    SendMessageA(page, WM_NOTIFY, 1136, (LPARAM)&n);
  }
  // One step of a person at the key dialog: the boxes set, then the button pressed; when
  // expectOpen the dialog must still be up after it.
  struct Step {
    bool ctrl, alt, shift;
    const char* key;  // as the key box shows it; null leaves it
    int button;
  };
  // Double clicks the action's row and answers the key dialog with the steps; the caption seen.
  std::string bindThroughDialog(const char* action, std::vector<Step> steps) {
    std::string caption;
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND d) {
      if (!d || !GetDlgItem(d, 1453)) return false;
      char text[128] = "";
      GetWindowTextA(d, text, sizeof text);
      caption = text;
      const Step& s = steps[next++];
      CheckDlgButton(d, 1450, s.ctrl ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(d, 1451, s.alt ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(d, 1452, s.shift ? BST_CHECKED : BST_UNCHECKED);
      if (s.key) SendDlgItemMessageA(d, 1453, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)s.key);
      EXPECT_TRUE(w32PressDialogButton(d, s.button));
      return next == steps.size();
    });
    notify(NM_DBLCLK, itemOf(action), 0);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(next, steps.size());
    return caption;
  }
  HWND dialog = NULL, cancel = NULL, page = NULL, list = NULL, schemes = NULL;
};

// The page's list has the list-view colour of the settings as its background.
TEST_F(KeysPage, ListBackgroundIsTheListViewColour) {
  int* colour = settingsInt("Customize", "colorlistview");
  ASSERT_TRUE(colour);
  int saved = *colour;
  *colour = 0x123456;
  HWND other = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(188), dialog, &keysPageProc, 0);
  ASSERT_TRUE(other);
  EXPECT_EQ(ListView_GetBkColor(GetDlgItem(other, 1136)), (COLORREF)0x123456);
  DestroyWindow(other);
  *colour = saved;
}

TEST_F(KeysPage, ShowsTheRowsAndTheScheme) {
  EXPECT_EQ(ListView_GetItemCount(list), IDE_KEY_ROWS);
  char header[32] = "";
  LVCOLUMNA col;
  std::memset(&col, 0, sizeof col);
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = header;
  col.cchTextMax = sizeof header;
  ASSERT_TRUE(ListView_GetColumn(list, 1, &col));
  EXPECT_STREQ(header, "Key Assignemnt");
  EXPECT_EQ(col.cx, 120);
  EXPECT_EQ(cell(itemOf("Editor: Cut"), 1), "CTRL+X");
  EXPECT_EQ(schemeText(), "Visual Studio 6");
  EXPECT_EQ(SendMessageA(schemes, CB_GETCOUNT, 0, 0), 3);
  chooseScheme(IDE_SCHEME_BRIEF);
  EXPECT_EQ(cell(itemOf("Editor: Cut"), 1), "Subtract key");
  EXPECT_EQ(schemeText(), "Brief");
  EXPECT_TRUE(gIDEFlags & IdeFlagBriefKeys);
  // A row changed by hand: the box adds a custom entry of the Brief kind and selects it.
  bindThroughDialog("Build: Abort", {{false, false, false, "F12", IDOK}});
  EXPECT_EQ(schemeText(), "Custom (Brief)");
  EXPECT_EQ(SendMessageA(schemes, CB_GETCOUNT, 0, 0), 4);
  // Cancel gives the Brief bit back and the rows the accelerator table's keys.
  SendMessageA(page, WM_IDE_PAGECANCEL, 0, 0);
  EXPECT_FALSE(gIDEFlags & IdeFlagBriefKeys);
  EXPECT_TRUE(keysMatchesScheme(IDE_SCHEME_VS6));
  EXPECT_TRUE(IsWindowEnabled(cancel));
}

TEST_F(KeysPage, KeyDialogBindsRefusesConflictsAndUnbinds) {
  // Copy on Ctrl+X, which the scheme gave Cut (flags without no-invert): not a conflict.
  EXPECT_EQ(bindThroughDialog("Editor: Copy", {{true, false, false, "X", IDOK}}), "Editor: Copy");
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(rowOf(40109).flags, 0x0Bu);
  // Paste on the same keys as Copy now: refused, the dialog stays; then F7 alone.
  bindThroughDialog("Editor: Paste", {{true, false, false, "X", IDOK}, {false, false, false, "F7", IDOK}});
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "Conflict with: Editor: Copy");
  EXPECT_EQ(cell(itemOf("Editor: Paste"), 1), "F7");
  EXPECT_EQ(schemeText(), "Custom");
  // Apply: the table is rebuilt at once and the dialog cannot be cancelled any more.
  EXPECT_EQ(commandOfKey(sink, VK_F7), 0);
  SendMessageA(page, WM_IDE_PAGEAPPLY, 0, 0);
  EXPECT_EQ(commandOfKey(sink, VK_F7), 40110);
  EXPECT_FALSE(IsWindowEnabled(cancel));
  // No Binding removes the key from the table on the next Apply.
  bindThroughDialog("Editor: Find Next", {{false, false, false, nullptr, 1454}});
  EXPECT_EQ(cell(itemOf("Editor: Find Next"), 1), "");
  EXPECT_EQ(commandOfKey(sink, VK_F3), 40113);
  SendMessageA(page, WM_IDE_PAGEAPPLY, 0, 0);
  EXPECT_EQ(commandOfKey(sink, VK_F3), 0);
}

TEST_F(KeysPage, ColumnClicksSortAndFlip) {
  notify(LVN_COLUMNCLICK, -1, 0);
  EXPECT_EQ(cell(0, 0), "Build: Abort");
  notify(LVN_COLUMNCLICK, -1, 0);
  EXPECT_EQ(cell(0, 0), "IDE: View Next File");
  notify(LVN_COLUMNCLICK, -1, 1);  // ascending again: unbound rows first, by action
  EXPECT_EQ(cell(0, 0), "Build: Abort");
  EXPECT_EQ(cell(0, 1), "");
  std::string previous;
  for (int i = 0; i < IDE_KEY_ROWS; i++) {
    std::string key = cell(i, 1);
    EXPECT_LE(lstrcmpiA(previous.c_str(), key.c_str()), 0) << i;
    previous = key;
  }
  // The key texts stay with their rows after a refill.
  chooseScheme(IDE_SCHEME_VS2005);
  EXPECT_EQ(cell(itemOf("File: Open File"), 1), "CTRL+O");
}

}  // namespace
