// The dialog manager: templates from ui_test.rc laid out in dialog units of their font, keyboard
// navigation through IsDialogMessage from a table of keys, modal dialogs and their owner, pages
// without a frame (DS_CONTROL), WM_CTLCOLORSTATIC colours, and the dialog item helpers.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The ids of the controls the tests look up in template 191. kRed and kGreen are passed to
// CheckRadioButton as the first and last id of a range, so they must stay in this order with no
// other button's id between them.
constexpr int kLabel = 1000, kName = 1001, kGroup = 1002, kRed = 1003, kGreen = 1004, kLoud = 1005, kGrip = 1006;

// Dialogs made with dlgProc share this list, so a command from a page lands here beside those of
// the outer dialog. Clear it just before the input under test, because edits and buttons also
// notify while a dialog is being set up.
std::vector<WPARAM> gCommands;  // WM_COMMAND wParams the dialog procedure got
// A hook a test sets to see messages ahead of dlgProc. A nonzero result is final; zero falls
// through to the default handling.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> gExtra;

// A hook that returns FALSE for WM_INITDIALOG still ends in TRUE here, which lets the dialog
// manager choose the first focus. Commands are recorded and nothing more: OK and Cancel do not
// close the dialog unless a hook calls EndDialog.
INT_PTR CALLBACK dlgProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (gExtra) {
    INT_PTR r = gExtra(h, m, wp, lp);
    // The value goes back unchanged because it may be more than a flag: for WM_CTLCOLORSTATIC it
    // is the brush handle.
    if (r) return r;
  }
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND) {
    gCommands.push_back(wp);
    return TRUE;
  }
  return FALSE;
}

HINSTANCE self() { return GetModuleHandleA(nullptr); }

// Returns once the queue is empty, and after 200 messages at the latest, so a steady source of
// messages cannot hang a test. A message that IsDialogMessageA took has already been processed;
// dispatching it as well would handle it twice.
void pump(HWND dlg) {
  MSG m;
  for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++)
    if (!IsDialogMessageA(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
}

// Modifiers are the caller's job: hold them down around this call. A pump, or a modal dialog's own
// loop, has to run afterwards for the dialog to react.
void press(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}

// Holds the windows a test leaves open, so that TearDown destroys them even when an ASSERT ends
// the test early. The owner is destroyed without an IsWindow check, so a test that destroys it
// itself must also reset the field.
class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    gCommands.clear();
    gExtra = nullptr;
  }
  void TearDown() override {
    if (dlg && IsWindow(dlg)) DestroyWindow(dlg);
    if (owner) DestroyWindow(owner);
    gExtra = nullptr;
    w32RunUntilIdle();
  }
  // Opens the dialog modeless and without an owner, then pumps so that pending focus and paint
  // messages are done before the test acts. The check is an EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value.
  HWND open191() {
    dlg = CreateDialogParamA(self(), MAKEINTRESOURCEA(191), nullptr, dlgProc, 0);
    EXPECT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    pump(dlg);
    return dlg;
  }
  HWND dlg = nullptr, owner = nullptr;
};

// Base units of a font as the dialog manager defines them: the average width of the 52 Latin
// letters, rounded, and the font's height.
SIZE unitsOf(int points, const char* face) {
  HDC dc = GetDC(nullptr);
  // A negative height asks for the character height without internal leading. At 96 dpi, 8 points
  // give MulDiv(8, 96, 72) = 11 pixels.
  HFONT f = CreateFontA(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                        0, 0, 0, 0, face);
  HGDIOBJ old = SelectObject(dc, f);
  SIZE sz;
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(nullptr, dc);
  // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it. A total
  // of 338 gives 13, then 14 / 2 = 7, for an average of 6.5; a total of 325 gives 12, then 13 / 2
  // = 6, for 6.25.
  return SIZE{(sz.cx / 26 + 1) / 2, tm.tmHeight};
}

TEST_F(Dialogs, TemplateLaidOutInDialogUnitsOfItsFont) {
  open191();
  SIZE u = unitsOf(8, "MS Sans Serif");
  ASSERT_GT(u.cx, 3);
  // With a height of 8 the vertical conversion would be one to one, and the checks below could not
  // tell dialog units from pixels.
  ASSERT_GT(u.cy, 8);
  // A base width is 4 horizontal units and a base height 8 vertical ones, and MulDiv rounds to
  // nearest. With base units of 6 by 13, (200, 100) becomes 300 by 163, the latter from 162.5.
  auto px = [&](int x, int y) { return POINT{MulDiv(x, u.cx, 4), MulDiv(y, u.cy, 8)}; };
  RECT c;
  GetClientRect(dlg, &c);
  EXPECT_EQ(c.right, px(200, 100).x);
  EXPECT_EQ(c.bottom, px(200, 100).y);
  RECT mapped = {10, 20, 200, 100};
  ASSERT_TRUE(MapDialogRect(dlg, &mapped));
  EXPECT_EQ(mapped.left, px(10, 20).x);
  EXPECT_EQ(mapped.bottom, px(200, 100).y);
  char title[32];
  GetWindowTextA(dlg, title, sizeof title);
  EXPECT_STREQ(title, "Layout");

  // Positions and sizes are in dialog units and have to match template 191, as do the texts, with
  // their & marks kept.
  struct Item {
    int id;
    const char* cls;
    int x, y, cx, cy;
    const char* text;
  } items[] = {
      {kLabel, "Static", 7, 9, 30, 8, "&Name:"},    {kName, "Edit", 40, 7, 100, 14, ""},
      {kGroup, "Button", 7, 26, 90, 40, "Kind"},    {kRed, "Button", 14, 36, 40, 10, "&Red"},
      {kGreen, "Button", 14, 48, 40, 10, "&Green"}, {kLoud, "Button", 110, 36, 40, 10, "&Loud"},
      {IDOK, "Button", 143, 7, 50, 14, "OK"},        {IDCANCEL, "Button", 143, 24, 50, 14, "Cancel"},
  };
  for (const Item& it : items) {
    SCOPED_TRACE(it.id);
    HWND c = GetDlgItem(dlg, it.id);
    ASSERT_NE(c, nullptr);
    char cls[32], text[64];
    GetClassNameA(c, cls, sizeof cls);
    GetWindowTextA(c, text, sizeof text);
    // Window class names are case-insensitive, so the spelling's case is not part of the check.
    EXPECT_STRCASEEQ(cls, it.cls);
    EXPECT_STREQ(text, it.text);
    RECT r;
    GetWindowRect(c, &r);
    // The rectangle is passed as two points, which takes both corners from screen to client
    // coordinates in one call.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    // Position and size are converted separately, each with its own rounding. With a base width of
    // 6, x = 143 gives 215 (from 214.5) and cx = 50 gives 75.
    POINT tl = px(it.x, it.y), sz = px(it.cx, it.cy);
    EXPECT_EQ(r.left, tl.x);
    EXPECT_EQ(r.top, tl.y);
    EXPECT_EQ(r.right - r.left, sz.x);
    EXPECT_EQ(r.bottom - r.top, sz.y);
    EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), SendMessageA(dlg, WM_GETFONT, 0, 0));
  }
  // The size box takes the system's size in the bottom-right corner of its template rectangle.
  RECT g;
  GetWindowRect(GetDlgItem(dlg, kGrip), &g);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&g), 2);
  // The corner is the sum of two rounded values, not px(200, 100). With a base height of 13, 90
  // units give 146 and 10 give 16, so the bottom is 162, while 100 units in one step give 163.
  EXPECT_EQ(g.right, px(190, 90).x + px(10, 10).x);
  EXPECT_EQ(g.bottom, px(190, 90).y + px(10, 10).y);
  EXPECT_EQ(g.right - g.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(g.bottom - g.top, GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // The first tab stop has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kName));
}

// Each row: the control with the focus, the keys (Alt and Shift as prefixes), then where the
// focus is, which command the dialog got (0: none) and what is checked.
TEST_F(Dialogs, KeyboardNavigationFromATableOfKeys) {
  // One key press, with the modifiers that are held down around it.
  struct Key {
    UINT vk;
    bool shift, alt;
  };
  struct Case {
    const char* what;
    int from;
    std::vector<Key> keys;
    int focus;
    // Compared with the last click or change notification; 0 demands that there was none.
    WPARAM command;
    int checked;  // a control that must be checked afterwards, 0: none
  } cases[] = {
      {"Tab to the radio group", kName, {{VK_TAB, false, false}}, kRed, 0, 0},
      {"Tab skips the rest of the group", kRed, {{VK_TAB, false, false}}, kLoud, 0, 0},
      {"Tab to the buttons", kLoud, {{VK_TAB, false, false}, {VK_TAB, false, false}}, IDCANCEL, 0, 0},
      {"Tab wraps", IDCANCEL, {{VK_TAB, false, false}}, kName, 0, 0},
      {"Shift+Tab goes back", kName, {{VK_TAB, true, false}}, IDCANCEL, 0, 0},
      {"Down moves in the group and checks", kRed, {{VK_DOWN, false, false}}, kGreen, MAKEWPARAM(kGreen, BN_CLICKED),
       kGreen},
      {"Up wraps in the group", kRed, {{VK_UP, false, false}}, kGreen, MAKEWPARAM(kGreen, BN_CLICKED), kGreen},
      {"Tab into the group lands on the checked one", kName, {{VK_TAB, false, false}}, kGreen, 0, kGreen},
      {"Enter presses the default button", kName, {{VK_RETURN, false, false}}, kName, MAKEWPARAM(IDOK, BN_CLICKED), 0},
      {"Enter on a push button presses it", IDCANCEL, {{VK_RETURN, false, false}}, IDCANCEL,
       MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
      {"Escape cancels", kLoud, {{VK_ESCAPE, false, false}}, kLoud, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
      {"Alt+N: the label gives the focus to the edit", IDOK, {{'N', false, true}}, kName, 0, 0},
      {"Alt+L checks the check box", kName, {{'L', false, true}}, kLoud, MAKEWPARAM(kLoud, BN_CLICKED), kLoud},
      {"Alt+G picks a radio button", kName, {{'G', false, true}}, kGreen, MAKEWPARAM(kGreen, BN_CLICKED), kGreen},
      {"a letter is a mnemonic where no control takes characters", IDOK, {{'R', false, false}}, kRed,
       MAKEWPARAM(kRed, BN_CLICKED), kRed},
      {"a letter in the edit is text", kName, {{'R', false, false}}, kName, MAKEWPARAM(kName, EN_CHANGE), 0},
      {"Space presses the focused button", IDCANCEL, {{VK_SPACE, false, false}}, IDCANCEL,
       MAKEWPARAM(IDCANCEL, BN_CLICKED), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row gets a new dialog, so focus and check marks do not carry over from the row before.
    open191();
    // This setup is tied to the row's description. Rewording that text without changing the search
    // string would leave the group unchecked, and the row would then expect the wrong button.
    if (std::string(c.what).find("lands on the checked") != std::string::npos) CheckRadioButton(dlg, kRed, kGreen, kGreen);
    SetFocus(GetDlgItem(dlg, c.from));
    pump(dlg);
    // Moving the focus can itself send notifications, so the list is emptied after the starting
    // state has settled.
    gCommands.clear();
    for (const Key& k : c.keys) {
      if (k.shift) w32InjectKey(VK_SHIFT, TRUE);
      if (k.alt) w32InjectKey(VK_MENU, TRUE);
      press(k.vk);
      // The modifiers are released before pump runs. Shift+Tab still works because the key state a
      // thread sees follows the messages as it takes them from the queue.
      if (k.alt) w32InjectKey(VK_MENU, FALSE);
      if (k.shift) w32InjectKey(VK_SHIFT, FALSE);
      // Pumping after each key lets the next one start from the focus the last one produced, as
      // the row with two Tabs needs.
      pump(dlg);
    }
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
    std::vector<WPARAM> cmds;
    // Drops other notifications, such as an edit's focus changes. BN_CLICKED is 0, so the commands
    // the dialog manager makes for Enter and Escape pass the filter too.
    for (WPARAM w : gCommands)
      if (HIWORD(w) == BN_CLICKED || HIWORD(w) == EN_CHANGE) cmds.push_back(w);
    if (c.command) {
      ASSERT_FALSE(cmds.empty());
      EXPECT_EQ(cmds.back(), c.command);
    } else {
      // cmds.front() is evaluated only when the check fails, and then the list is not empty.
      EXPECT_TRUE(cmds.empty()) << std::hex << cmds.front();
    }
    // The three are checked in every row, so a row with 0 also proves that nothing became checked.
    for (int id : {kRed, kGreen, kLoud}) {
      UINT want = id == c.checked ? BST_CHECKED : BST_UNCHECKED;
      EXPECT_EQ(IsDlgButtonChecked(dlg, id), want) << id;
    }
    DestroyWindow(dlg);
    dlg = nullptr;
  }
}

TEST_F(Dialogs, FocusOnAPushButtonMakesItTheDefaultLook) {
  open191();
  // The button type is a value in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  auto type = [&](int id) { return GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & BS_TYPEMASK; };
  EXPECT_EQ(type(IDOK), BS_DEFPUSHBUTTON);
  // With TRUE as the last argument, the first is the window to focus. Unlike a bare SetFocus, this
  // message also has the dialog manager update the default button.
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDCANCEL)), TRUE);
  EXPECT_EQ(type(IDCANCEL), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(IDOK), BS_PUSHBUTTON);
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kName)), TRUE);
  // An edit is not a push button, so the default look returns to the dialog's own default, OK.
  EXPECT_EQ(type(IDOK), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(IDCANCEL), BS_PUSHBUTTON);
  // An owner-drawn button given the focus stays owner-drawn (it is drawn by its parent).
  HWND drawn = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 20, 20, dlg,
                               reinterpret_cast<HMENU>(77), self(), nullptr);
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(drawn), TRUE);
  // BS_OWNERDRAW occupies the same bits as BS_DEFPUSHBUTTON, so writing the default type here
  // would replace it and end the owner drawing.
  EXPECT_EQ(type(77), BS_OWNERDRAW);
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kName)), TRUE);
  EXPECT_EQ(type(77), BS_OWNERDRAW);
  EXPECT_EQ(type(IDOK), BS_DEFPUSHBUTTON);
  DestroyWindow(drawn);
  // The edit that gets the focus this way has its text selected.
  SetDlgItemTextA(dlg, kName, "hello");
  // The focus has to leave the edit first, so that coming back is a real change of focus.
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kLoud)), TRUE);
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kName)), TRUE);
  DWORD a = 0, b = 0;
  SendDlgItemMessageA(dlg, kName, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 5u);
  // A disabled default button is not pressed by Enter.
  EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
  // Setting the text and moving the focus above may have recorded notifications. The focus is
  // still in the edit, so Enter is aimed at the default button.
  gCommands.clear();
  press(VK_RETURN);
  pump(dlg);
  EXPECT_TRUE(gCommands.empty());
}

TEST_F(Dialogs, ModalDialogDisablesItsOwnerAndReturnsTheResult) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqDlgOwner";
  RegisterClassA(&wc);
  owner = CreateWindowExA(0, "ZqDlgOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
  SetFocus(owner);
  w32RunUntilIdle();
  struct Case {
    const char* what;
    // DialogBoxParamA does not return until the dialog ends, so the action has to come from inside
    // its message loop; the timer provides that moment.
    std::function<void(HWND)> act;  // run from the dialog's first timer tick
    INT_PTR result;
  } cases[] = {
      {"Escape", [](HWND) { press(VK_ESCAPE); }, IDCANCEL},
      {"Enter", [](HWND) { press(VK_RETURN); }, IDOK},
      {"the close box", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
      {"EndDialog with a value", [](HWND d) { EndDialog(d, 42); }, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ownerDisabled = false, shown = false;
    HWND seenDlg = nullptr;
    POINT origin{};
    gExtra = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
      if (m == WM_INITDIALOG) {
        SetTimer(h, 7, 1, nullptr);
        seenDlg = h;
        return FALSE;
      }
      if (m == WM_TIMER && wp == 7) {
        // Stopped first so that the action runs once: injected keys and posted messages are
        // handled only after this returns, and another tick could come before them.
        KillTimer(h, 7);
        ownerDisabled = !IsWindowEnabled(owner);
        shown = IsWindowVisible(h) && GetForegroundWindow() == h;
        RECT r;
        GetWindowRect(h, &r);
        // Recorded now because the window no longer exists when DialogBoxParamA returns.
        origin = {r.left, r.top};
        c.act(h);
        return TRUE;
      }
      // Escape, Enter and the close box all arrive as one of these two commands, and the id
      // becomes the dialog's result. The row that calls EndDialog itself bypasses this and returns
      // 42.
      if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(h, LOWORD(wp));
        return TRUE;
      }
      return FALSE;
    };
    INT_PTR r = DialogBoxParamA(self(), MAKEINTRESOURCEA(191), owner, dlgProc, 0);
    EXPECT_EQ(r, c.result);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(seenDlg));
    EXPECT_EQ(GetActiveWindow(), owner);
    // Placed relative to the owner's client area.
    POINT o = {0, 0};
    ClientToScreen(owner, &o);
    SIZE u = unitsOf(8, "MS Sans Serif");
    RECT frame = {0, 0, 0, 0};
    // Adjusting an empty rectangle leaves just the frame's offsets, with left and top negative.
    // The styles given here must describe the same frame as the template's.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, 0);
    // The template's origin (10, 20) places the client area, and the frame extends outside it.
    // With a base width of 6 and a frame.left of -3, the window starts 15 - 3 = 12 pixels right of
    // the owner's client edge.
    EXPECT_EQ(origin.x, o.x + MulDiv(10, u.cx, 4) + frame.left);
    EXPECT_EQ(origin.y, o.y + MulDiv(20, u.cy, 8) + frame.top);
  }
  // A template that cannot be found gives -1 instead of a dialog result.
  EXPECT_EQ(DialogBoxParamA(self(), MAKEINTRESOURCEA(999), owner, dlgProc, 0), -1);

  // An owner disabled before the dialog (by a dialog further out, say) stays disabled after it.
  EnableWindow(owner, FALSE);
  gExtra = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      SetTimer(h, 7, 1, nullptr);
      return FALSE;
    }
    if (m == WM_TIMER && wp == 7) {
      KillTimer(h, 7);
      EndDialog(h, 5);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBoxParamA(self(), MAKEINTRESOURCEA(191), owner, dlgProc, 0), 5);
  EXPECT_FALSE(IsWindowEnabled(owner));
  EnableWindow(owner, TRUE);
}

TEST_F(Dialogs, PageWithoutFrameJoinsItsParentsNavigation) {
  open191();
  HWND page = CreateDialogParamA(self(), MAKEINTRESOURCEA(192), dlg, dlgProc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetParent(page), dlg);
  EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
  // border alone is not a caption.
  EXPECT_FALSE((GetWindowLongA(page, GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
  ShowWindow(page, SW_SHOW);
  // Its buttons are tab stops of the outer dialog, after the outer dialog's own.
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  press(VK_TAB);
  // The outer dialog is the one passed to IsDialogMessageA, so it has to find the page's controls
  // through the page window.
  pump(dlg);
  // The ids 1 and 2 also belong to the outer dialog's OK and Cancel, so the buttons are looked up
  // in the page.
  EXPECT_EQ(GetFocus(), GetDlgItem(page, 1));
  press(VK_TAB);
  pump(dlg);
  EXPECT_EQ(GetFocus(), GetDlgItem(page, 2));
  // Alt+A presses the page's Abort button: the page's procedure hears it.
  gCommands.clear();
  w32InjectKey(VK_MENU, TRUE);
  press('A');
  w32InjectKey(VK_MENU, FALSE);
  pump(dlg);
  ASSERT_FALSE(gCommands.empty());
  EXPECT_EQ(gCommands.back(), MAKEWPARAM(2, BN_CLICKED));
}

TEST_F(Dialogs, CtlColorStaticColoursTheLabel) {
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // Set before the dialog opens so that the first painting already goes through it. It picks the
  // label by id, leaving the group box with its usual colours as the counterexample.
  gExtra = [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
    if (m == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == kLabel) {
      SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 0, 0));
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(face);
    }
    return 0;
  };
  open191();
  UpdateWindow(dlg);
  w32RunUntilIdle();
  auto count = [](HWND c, COLORREF want) {
    int cx = 0, cy = 0;
    // The first call has no buffer and just obtains the size for the second.
    w32CaptureWindow(c, TRUE, nullptr, &cx, &cy);
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
    w32CaptureWindow(c, TRUE, px.data(), &cx, &cy);
    // A COLORREF keeps red in the low byte, while the captured pixels keep it in bits 16 to 23.
    // RGB(255, 0, 0) is 0x0000FF and is searched for as 0xFF0000. Only exact matches count, so
    // blended edge pixels are left out.
    DWORD rgb = (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
    int n = 0;
    for (DWORD p : px) n += p == rgb;
    return n;
  };
  EXPECT_GT(count(GetDlgItem(dlg, kLabel), RGB(255, 0, 0)), 10);
  EXPECT_EQ(count(GetDlgItem(dlg, kGroup), RGB(255, 0, 0)), 0);
  EXPECT_GT(count(GetDlgItem(dlg, kGroup), GetSysColor(COLOR_WINDOWTEXT)), 10);
}

TEST_F(Dialogs, ItemHelpers) {
  open191();
  // The rows sit on both sides of the limits: 4294967295 is the largest unsigned value and one
  // more fails; 2147483648 is one too many for a signed value, while -2147483648 still fits and
  // comes back as 0x80000000.
  struct Case {
    const char* text;
    BOOL sign;
    UINT value;
    BOOL ok;
  } cases[] = {
      {"12", FALSE, 12, TRUE},          {" 7 ", FALSE, 7, TRUE},        {"-5", TRUE, static_cast<UINT>(-5), TRUE},
      {"-5", FALSE, 0, FALSE},          {"abc", TRUE, 0, FALSE},        {"", FALSE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE}, {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE}, {"12x", FALSE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetDlgItemTextA(dlg, kName, c.text);
    // Neither TRUE nor FALSE, so a call that fails to set the flag is noticed.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemInt(dlg, kName, &ok, c.sign), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  SetDlgItemInt(dlg, kName, static_cast<UINT>(-17), TRUE);
  char buf[16];
  EXPECT_EQ(GetDlgItemTextA(dlg, kName, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "-17");
  CheckRadioButton(dlg, kRed, kGreen, kRed);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRed), BST_CHECKED);
  CheckRadioButton(dlg, kRed, kGreen, kGreen);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRed), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kGreen), BST_CHECKED);
  CheckDlgButton(dlg, kLoud, BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageA(dlg, kLoud, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The buffer still holds "-17" here, so the empty string below shows that the call for a missing
  // control cleared it.
  EXPECT_EQ(GetDlgItemTextA(dlg, 4242, buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
}

TEST_F(Dialogs, TemplateWithAnUnknownPredefinedClassIsRefused) {
  // The header takes 11 words, and the twelfth is padding because an item must start on a DWORD
  // boundary. Each 32-bit style is stored low word first, so 0x0000, 0x8000 is 0x80000000.
  std::vector<WORD> bad = {0x0000, 0x8000, 0, 0, 1, 0, 0, 50, 20, 0, 0, 0,  // WS_POPUP, one item, no font
                           0,      0x5000, 0, 0, 0, 0, 10, 10, 7,           // item: style, ex style, rect, id
                           0xFFFF, 0x0099, 0, 0};                           // class ordinal 0x99, title, extra
  // One item that cannot be made fails the whole dialog; it is not created with the item left out.
  EXPECT_EQ(CreateDialogIndirectParamA(self(), reinterpret_cast<LPCDLGTEMPLATEA>(bad.data()), nullptr, dlgProc, 0),
            nullptr);
  // Index 22 is the class ordinal: 12 header words, 9 item words and the 0xFFFF marker come before
  // it. Adding or removing a word above moves it.
  bad[22] = 0x0080;  // a button: made
  HWND h = CreateDialogIndirectParamA(self(), reinterpret_cast<LPCDLGTEMPLATEA>(bad.data()), nullptr, dlgProc, 0);
  ASSERT_NE(h, nullptr);
  char cls[16];
  GetClassNameA(GetDlgItem(h, 7), cls, sizeof cls);
  EXPECT_STREQ(cls, "Button");
  DestroyWindow(h);
}

}  // namespace

namespace {

// The focus inside a control made of windows (a combo box's edit) counts as that control's.
TEST_F(Dialogs, TabFromInsideAComboBox) {
  open191();
  // Created after the template's controls, the combo box comes last in the tab order: Cancel is
  // before it, and the next Tab wraps round to the name edit.
  HWND cb = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 10, 120, 100, 80, dlg,
                            reinterpret_cast<HMENU>(1500), nullptr, nullptr);
  ASSERT_NE(cb, nullptr);
  SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cb), TRUE);
  pump(dlg);
  HWND edit = GetWindow(cb, GW_CHILD);
  // The combo box passes the focus it is given on to its inner edit.
  EXPECT_EQ(GetFocus(), edit);
  w32InjectKey(VK_SHIFT, TRUE);
  press(VK_TAB);
  w32InjectKey(VK_SHIFT, FALSE);
  pump(dlg);
  // Going back from the inner edit must leave the combo box altogether, not stop at the combo box
  // window that contains it.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
  press(VK_TAB);
  pump(dlg);
  EXPECT_EQ(GetFocus(), edit);
  press(VK_TAB);
  pump(dlg);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);
}

}  // namespace
