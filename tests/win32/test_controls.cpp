// The standard controls driven by their messages, mouse and keys, checked by their state and the
// notifications their parent gets: buttons, statics, edits, list boxes and scroll bars.
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives windowed controls with sent messages and injected mouse and key input, then checks their
// state, their pixels and what they reported to the parent. The fixture creates a fresh parent
// window for each test, whose window procedure appends what it receives to global vectors, and the
// tests read those vectors back, mostly as lists of codes or short words. Injected input takes
// effect when the message queue is run until idle, so a check has to come after such a run. Tests
// often clear a vector just before the action under test, because the order and number of its
// entries are compared exactly.
struct Note {
  UINT msg;
  int id;
  int code;  // WM_COMMAND: the notification; WM_xSCROLL: the scroll code
  int pos;   // WM_xSCROLL: the position
  HWND from;
};
// Global because parentProc is a plain callback with no test object at hand. SetUp empties it, and
// so does make(), so a test sees just what happened after its latest control was created.
std::vector<Note> gNotes;
// Copies taken while the draw message is handled. The plain fields can be read later, but the
// device context inside belongs to a paint that is over by then.
std::vector<DRAWITEMSTRUCT> gDrawn;
// What owner-drawn list and combo boxes ask their parent, one short word an event:
//   M<item>            WM_MEASUREITEM
//   D<item><a>:<state> WM_DRAWITEM, a = e (ODA_DRAWENTIRE), s (ODA_SELECT), f (ODA_FOCUS);
//                      state letters S (selected), F (focus), D (disabled), E (combo box field)
//   X<item>=<data>     WM_DELETEITEM
std::vector<std::string> gOwner;
// Holds each request as it arrived, with the height the control proposed and not the one the
// parent answered.
std::vector<MEASUREITEMSTRUCT> gMeasured;
std::vector<COMPAREITEMSTRUCT> gCompared;
// The height the parent answers to WM_MEASUREITEM (0: the one proposed).
std::function<UINT(const MEASUREITEMSTRUCT&)> gHeight;

// The item number goes through int so that an ID of UINT -1 reads "D-1". State letters are
// appended in the fixed order S, F, D, E, so a state has one spelling and whole words can be
// compared: item 2 getting the focus while selected gives "D2f:SF".
std::string drawWord(const DRAWITEMSTRUCT& d) {
  std::string w = "D" + std::to_string(static_cast<int>(d.itemID));
  w += d.itemAction == ODA_DRAWENTIRE ? "e" : d.itemAction == ODA_SELECT ? "s" : d.itemAction == ODA_FOCUS ? "f" : "?";
  w += ":";
  if (d.itemState & ODS_SELECTED) w += "S";
  if (d.itemState & ODS_FOCUS) w += "F";
  if (d.itemState & ODS_DISABLED) w += "D";
  if (d.itemState & ODS_COMBOBOXEDIT) w += "E";
  return w;
}

// Records first and answers second. Owner-draw requests return TRUE to say they were handled, and
// messages without a case here get the default treatment.
LRESULT CALLBACK parentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // The copy has to be made before itemHeight is overwritten below, or the proposed height
      // would be lost.
      gMeasured.push_back(*mi);
      gOwner.push_back("M" + std::to_string(static_cast<int>(mi->itemID)));
      // An empty std::function throws when called, so it is tested first. The function then runs
      // twice for one request, which means a test's gHeight must give the same answer both times
      // and count nothing.
      if (gHeight && gHeight(*mi)) mi->itemHeight = gHeight(*mi);
      return TRUE;
    }
    case WM_DELETEITEM: {
      auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
      gOwner.push_back("X" + std::to_string(di->itemID) + "=" + std::to_string(di->itemData));
      return TRUE;
    }
    case WM_COMPAREITEM: {
      auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
      gCompared.push_back(*ci);
      // Compares instead of subtracting: the data are unsigned and pointer-sized, so 10 - 20 would
      // wrap to a huge value and could lose its sign when narrowed. Equal data give 0, which lets
      // duplicates stand side by side.
      return ci->itemData1 < ci->itemData2 ? -1 : ci->itemData1 > ci->itemData2 ? 1 : 0;
    }
    case WM_COMMAND: gNotes.push_back({m, LOWORD(wp), HIWORD(wp), 0, reinterpret_cast<HWND>(lp)}); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      // Scroll messages carry the control's handle but no ID, so the ID is looked up from the
      // handle. The position is the high word, read as a signed 16-bit number.
      gNotes.push_back({m, GetDlgCtrlID(reinterpret_cast<HWND>(lp)), LOWORD(wp), static_cast<short>(HIWORD(wp)),
                        reinterpret_cast<HWND>(lp)});
      return 0;
    case WM_DRAWITEM:
      gDrawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      // Owner-drawn buttons stay out of gOwner, whose words are compared as whole sequences for
      // list and combo boxes. Their drawing can still be read from gDrawn.
      if (gDrawn.back().CtlType != ODT_BUTTON) gOwner.push_back(drawWord(gDrawn.back()));
      return TRUE;
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

// Picks out one control's codes in order of arrival. With WM_VSCROLL as the message it yields
// scroll codes, which must not be mixed with command codes since the two sets share numbers.
std::vector<int> codes(int id, UINT msg = WM_COMMAND) {
  std::vector<int> out;
  for (const Note& n : gNotes)
    if (n.id == id && n.msg == msg) out.push_back(n.code);
  return out;
}

// Injects key down and key up but does not run the queue. The caller must call w32RunUntilIdle()
// before it looks at the result, while several presses may be queued in a row first.
void press(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}

class Controls : public testing::Test {
 protected:
  // The vectors are emptied at the start of a test and not at its end, because destroying the
  // previous parent can still add entries, such as the WM_DELETEITEM of a list that held data.
  void SetUp() override {
    gNotes.clear();
    gDrawn.clear();
    gOwner.clear();
    gMeasured.clear();
    gCompared.clear();
    gHeight = nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ZqCtlParent";
    // Runs again for each test under the same class name, so the result is not checked: a class
    // left from an earlier test serves just as well.
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "ZqCtlParent", "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
    // Gives the focus a known starting place. Tests that count focus notifications or focus
    // drawing rely on a new control not having it yet.
    SetFocus(parent);
    w32RunUntilIdle();
  }
  // Destroying the parent takes its child controls with it, so tests need not destroy theirs. The
  // final run lets leftover messages go before the next test starts.
  void TearDown() override {
    DestroyWindow(parent);
    w32RunUntilIdle();
  }
  // Takes a rectangle by its corners and turns it into position and size: the default {10, 10,
  // 110, 40} is a control 100 wide and 30 high. For a child window the menu argument carries the
  // control ID. A failed creation is reported but does not stop the test, and the null handle is
  // returned.
  HWND make(const char* cls, const char* text, DWORD style, int id, RECT r = {10, 10, 110, 40}) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(c, nullptr) << cls;
    w32RunUntilIdle();
    // Drops what the control announced while it was being made. The measure, draw and owner
    // vectors are left alone on purpose, since the owner-draw tests check what was asked during
    // creation.
    gNotes.clear();
    return c;
  }
  // A click at a client point of a control (screen coordinates are injected).
  void click(HWND c, int x, int y, bool releaseInside = true) {
    // Consecutive clicks land a few pixels apart, so that none makes a double click.
    static int n = 0;
    // The counter is static and runs on through all tests, so a given click may land at x or at x
    // + 5, depending on how many came before. Choose targets that are hit at both points.
    POINT p = {x + (n++ % 2) * 5, y};
    ClientToScreen(c, &p);
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    // Lets the control handle the press, and take the mouse if it wants to, before any move or
    // release is injected.
    w32RunUntilIdle();
    if (!releaseInside) {
      RECT r;
      GetWindowRect(c, &r);
      // Lies 20 pixels beyond the bottom right corner in screen coordinates, which is what
      // GetWindowRect returns, so no conversion is needed here.
      p = {r.right + 20, r.bottom + 20};
      w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    }
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    w32RunUntilIdle();
  }
  HWND parent = nullptr;
};

TEST_F(Controls, ButtonsChangeTheirStateAndNotifyTheParent) {
  // Each row gives a button type, a number of clicks and the check state they should lead to.
  // Three-state boxes go unchecked, checked, indeterminate and round again, so two clicks end at
  // BST_INDETERMINATE and three at BST_UNCHECKED. A radio button clicked twice stays checked, and
  // the types that are not automatic leave the state to their parent.
  struct Case {
    const char* what;
    DWORD type;
    int clicks;
    UINT after;  // BM_GETCHECK afterwards
    UINT dlgCode;
  } cases[] = {
      {"push", BS_PUSHBUTTON, 1, BST_UNCHECKED, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {"default push", BS_DEFPUSHBUTTON, 1, BST_UNCHECKED, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {"check box (not automatic)", BS_CHECKBOX, 1, BST_UNCHECKED, DLGC_BUTTON},
      {"automatic check box", BS_AUTOCHECKBOX, 1, BST_CHECKED, DLGC_BUTTON},
      {"automatic check box twice", BS_AUTOCHECKBOX, 2, BST_UNCHECKED, DLGC_BUTTON},
      {"automatic three states twice", BS_AUTO3STATE, 2, BST_INDETERMINATE, DLGC_BUTTON},
      {"automatic three states thrice", BS_AUTO3STATE, 3, BST_UNCHECKED, DLGC_BUTTON},
      {"automatic radio twice", BS_AUTORADIOBUTTON, 2, BST_CHECKED, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {"radio (not automatic)", BS_RADIOBUTTON, 1, BST_UNCHECKED, DLGC_BUTTON | DLGC_RADIOBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND b = make("BUTTON", "&Go", c.type, 50);
    EXPECT_EQ(static_cast<UINT>(SendMessageA(b, WM_GETDLGCODE, 0, 0)), c.dlgCode);
    for (int i = 0; i < c.clicks; i++) click(b, 20, 10);
    EXPECT_EQ(static_cast<UINT>(SendMessageA(b, BM_GETCHECK, 0, 0)), c.after);
    // Round parentheses make a vector of c.clicks copies of BN_CLICKED. Braces would make one of
    // two elements, the count and the code.
    EXPECT_EQ(codes(50), std::vector<int>(static_cast<size_t>(c.clicks), BN_CLICKED));
    EXPECT_EQ(GetFocus(), b);
    // Pressed, then let go outside: no click.
    gNotes.clear();
    click(b, 20, 10, false);
    EXPECT_TRUE(codes(50).empty());
    // Letting go outside must also leave the check state as the earlier clicks left it, not just
    // stay silent.
    EXPECT_EQ(static_cast<UINT>(SendMessageA(b, BM_GETCHECK, 0, 0)), c.after);
    // The space bar clicks the focused button; a disabled one ignores BM_CLICK.
    press(VK_SPACE);
    w32RunUntilIdle();
    EXPECT_EQ(codes(50).size(), 1u);
    EnableWindow(b, FALSE);
    SendMessageA(b, BM_CLICK, 0, 0);
    // Still the one notification from the space bar. The list was not cleared in between, so a
    // second entry would mean that the disabled button had answered BM_CLICK.
    EXPECT_EQ(codes(50).size(), 1u);
    DestroyWindow(b);
  }
}

// BCM_SETSHIELD (1 returned) puts the administrator shield beside a push button's text, in the
// shield's colours, and takes it away again.
TEST_F(Controls, PushButtonShowsTheAdministratorShieldOnRequest) {
  HWND b = make("BUTTON", "Run Setup", BS_PUSHBUTTON, 80, {10, 10, 130, 40});
  // Repaints at once before capturing, so the pixels show the state just set and not an earlier
  // paint. The buffer's 120 by 30 has to match the rectangle given to make().
  auto pixels = [&] {
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int cx = 120, cy = 30;
    std::vector<DWORD> p(static_cast<size_t>(cx * cy));
    EXPECT_TRUE(w32CaptureWindow(b, TRUE, p.data(), &cx, &cy));
    return p;
  };
  // Counts pixels that equal this value exactly, with the top byte zero. A changed shade in the
  // drawing would make the count zero even though a shield is visible.
  auto shieldBlue = [](const std::vector<DWORD>& p) { return std::count(p.begin(), p.end(), 0x1F4EB4u); };
  std::vector<DWORD> plain = pixels();
  EXPECT_FALSE(w32ButtonHasShield(b));
  EXPECT_EQ(shieldBlue(plain), 0);
  EXPECT_EQ(SendMessageA(b, BCM_SETSHIELD, 0, TRUE), 1);
  EXPECT_TRUE(w32ButtonHasShield(b));
  std::vector<DWORD> shielded = pixels();
  EXPECT_GT(shieldBlue(shielded), 10);
  EXPECT_EQ(SendMessageA(b, BCM_SETSHIELD, 0, FALSE), 1);
  EXPECT_FALSE(w32ButtonHasShield(b));
  // Compares pixel for pixel, so nothing else that shows in the button, such as focus or a pressed
  // state, may change between the two captures.
  EXPECT_EQ(pixels(), plain);
  EXPECT_FALSE(w32ButtonHasShield(parent));
  DestroyWindow(b);
}

// WS_GROUP starts a group that runs up to the next control with that style: a, b and c form one, d
// another. Clicking a and then c must clear a, while d, checked by message beforehand, keeps its
// mark.
TEST_F(Controls, AutomaticRadioButtonsUncheckTheirGroupOnly) {
  HWND a = make("BUTTON", "a", BS_AUTORADIOBUTTON | WS_GROUP, 1, {10, 10, 80, 30});
  HWND b = make("BUTTON", "b", BS_AUTORADIOBUTTON, 2, {10, 40, 80, 60});
  HWND c = make("BUTTON", "c", BS_AUTORADIOBUTTON, 3, {10, 70, 80, 90});
  HWND d = make("BUTTON", "d", BS_AUTORADIOBUTTON | WS_GROUP, 4, {10, 100, 80, 120});
  SendMessageA(d, BM_SETCHECK, BST_CHECKED, 0);
  click(a, 5, 5);
  click(c, 5, 5);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(d, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
}

// A radio button is round: the corners of its box show the background, its rim runs round, and a
// checked one has a dot in the middle; a check box is a square box with a sunken edge.
TEST_F(Controls, RadioButtonsAreRoundCheckBoxesSquare) {
  // Whether the corners match the background is compared with the round flag itself, so one set of
  // checks covers both shapes: round buttons must match there and square boxes must not.
  struct Case {
    const char* what;
    DWORD style;
    bool checked;
    bool round;
  };
  const Case cases[] = {
      {"radio button", BS_AUTORADIOBUTTON, false, true},
      {"checked radio button", BS_AUTORADIOBUTTON, true, true},
      {"check box", BS_AUTOCHECKBOX, false, false},
  };
  for (const Case& c : cases) {
    HWND b = make("BUTTON", "", c.style, 7, {10, 10, 110, 33});
    SendMessageA(b, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int cx = 100, cy = 23;
    std::vector<DWORD> p(static_cast<size_t>(cx * cy));
    ASSERT_TRUE(w32CaptureWindow(b, TRUE, p.data(), &cx, &cy)) << c.what;
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y * cx + x)]; };
    // With a height of 23 this is (23 - 13) / 2 = 5, so the box covers rows 5 to 17 and columns 0
    // to 12. The rim and middle are then probed at column 6 or row 11.
    const int top = (cy - 13) / 2;  // the 13-pixel box, at the left
    // Sampled far to the right and above the box. The button has an empty text, so nothing else is
    // drawn there.
    DWORD background = at(90, 2), window = 0xFFFFFFu;
    EXPECT_EQ(at(0, top) == background, c.round) << c.what << ": the top left corner";
    EXPECT_EQ(at(12, top + 12) == background, c.round) << c.what << ": the bottom right corner";
    EXPECT_NE(at(6, top), background) << c.what << ": the rim at the top";
    EXPECT_NE(at(0, top + 6), background) << c.what << ": the rim at the left";
    // The centre is pixel (6, 11). It may differ from white just when the button is checked, which
    // tells the dot from an empty inside.
    EXPECT_EQ(at(6, top + 6) != window, c.checked) << c.what << ": the middle";
    EXPECT_EQ(at(4, top + 4), window) << c.what << ": inside, off the dot";
    DestroyWindow(b);
  }
#ifdef ZQ_SCREENSHOTS
  // A group of radio buttons and a check box, for people to look at.
  HWND up = make("BUTTON", "&Up", BS_AUTORADIOBUTTON | WS_GROUP, 1, {10, 10, 80, 30});
  HWND down = make("BUTTON", "&Down", BS_AUTORADIOBUTTON, 2, {10, 35, 80, 55});
  HWND box = make("BUTTON", "Match &case", BS_AUTOCHECKBOX | WS_GROUP, 3, {10, 60, 120, 80});
  SendMessageA(down, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  // The font is a stock object, so it is shared by the three controls and must not be deleted
  // here.
  for (HWND w : {up, down, box}) SendMessageA(w, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), TRUE);
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The result is ignored because the directory may exist already. If it could not be made, the
  // capture below fails and reports it.
  CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
  // The macro must expand to a string literal, since the file name is joined to it as an adjacent
  // literal.
  EXPECT_TRUE(w32CaptureWindowPng(parent, TRUE, ZQ_SCREENSHOTS "/radio_buttons.png"));
  for (HWND w : {up, down, box}) DestroyWindow(w);
#endif
}

TEST_F(Controls, OwnerDrawnButtonIsDrawnByItsParent) {
  HWND b = make("BUTTON", "", BS_OWNERDRAW, 60);
  UpdateWindow(b);
  // Has to stop the test on failure: the checks below call back() on the vector, which is
  // undefined when it is empty.
  ASSERT_FALSE(gDrawn.empty());
  EXPECT_EQ(gDrawn.back().CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(gDrawn.back().CtlID, 60u);
  EXPECT_EQ(gDrawn.back().hwndItem, b);
  EXPECT_FALSE(gDrawn.back().itemState & ODS_SELECTED);
  POINT p = {5, 5};
  ClientToScreen(b, &p);
  // Press and release are injected separately, not through click(), so the drawing can be looked
  // at while the button is held down.
  w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  w32RunUntilIdle();
  EXPECT_TRUE(gDrawn.back().itemState & ODS_SELECTED);
  EXPECT_TRUE(gDrawn.back().itemState & ODS_FOCUS);
  w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
  w32RunUntilIdle();
  EXPECT_FALSE(gDrawn.back().itemState & ODS_SELECTED);
  EXPECT_EQ(codes(60), std::vector<int>{BN_CLICKED});
}

TEST_F(Controls, StaticDrawsItsTextAndNotifiesWhenAsked) {
  HWND s = make("STATIC", "Hello", SS_LEFT | SS_NOTIFY, 70, {10, 10, 110, 30});
  HWND quiet = make("STATIC", "", SS_LEFT, 71, {10, 40, 110, 60});
  UpdateWindow(parent);
  w32RunUntilIdle();
  int cx = 0, cy = 0;
  // The call without a buffer obtains the size in cx and cy, and the second call fills a buffer of
  // that size.
  w32CaptureWindow(s, TRUE, nullptr, &cx, &cy);
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  w32CaptureWindow(s, TRUE, px.data(), &cx, &cy);
  int dark = 0;
  // A pixel counts as dark when each of its three colour bytes is below 0x60. The last test shifts
  // without a mask, so it relies on the top byte being zero.
  for (DWORD p : px) dark += (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p >> 16) < 0x60;
  EXPECT_GT(dark, 10);  // black text on the button face
  click(s, 3, 3);
  // Made without SS_NOTIFY, this static must stay silent under the same click that the first one
  // reports.
  click(quiet, 3, 3);
  EXPECT_EQ(codes(70), std::vector<int>{STN_CLICKED});
  EXPECT_TRUE(codes(71).empty());
  EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  SetWindowTextA(s, "Bye");
  char buf[8];
  GetWindowTextA(s, buf, sizeof buf);
  EXPECT_STREQ(buf, "Bye");
}

// Reads at most 255 characters, and a longer text would come back cut off without an error. Keep
// test texts well below that.
std::string textOf(HWND h) {
  char buf[256];
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

// Types through the keyboard layout and, unlike press(), runs the queue at the end. VkKeyScanA
// gives the key in the low byte and flags Shift as 0x100, so 'X' becomes Shift down, the X key,
// Shift up. The characters need a key on the layout, as the function returns -1 for others.
void type(const char* s) {
  for (; *s; s++) {
    SHORT k = VkKeyScanA(*s);
    if (k & 0x100) w32InjectKey(VK_SHIFT, TRUE);
    press(LOBYTE(k));
    if (k & 0x100) w32InjectKey(VK_SHIFT, FALSE);
  }
  w32RunUntilIdle();
}

// Each row acts on a new, focused edit and states the text and selection expected afterwards. An
// equal start and end is a caret without a selection.
TEST_F(Controls, EditTypingSelectionAndLimits) {
  struct Case {
    const char* what;
    DWORD style;
    std::function<void(HWND)> act;
    const char* text;
    DWORD selStart, selEnd;
  } cases[] = {
      {"typing", 0, [](HWND) { type("abc"); }, "abc", 3, 3},
      {"backspace", 0, [](HWND) { type("abc"); press(VK_BACK); w32RunUntilIdle(); }, "ab", 2, 2},
      {"shift+left selects, typing replaces", 0,
       [](HWND) {
         // After "abcd" the caret is at 4, and two Shift+Left presses select 2 to 4. Shift is
         // released before "X" is typed in place of "cd", which leaves "abX" with the caret at 3.
         // The queued keys are handled in order when type() runs the queue.
         type("abcd");
         w32InjectKey(VK_SHIFT, TRUE);
         press(VK_LEFT);
         press(VK_LEFT);
         w32InjectKey(VK_SHIFT, FALSE);
         type("X");
       },
       "abX", 3, 3},
      {"home and delete", 0, [](HWND) { type("abc"); press(VK_HOME); press(VK_DELETE); w32RunUntilIdle(); }, "bc", 0, 0},
      {"EM_SETSEL and EM_REPLACESEL", 0,
       [](HWND e) {
         SetWindowTextA(e, "hello world");
         // Selects the five characters of "hello". The replacement is two characters long, so the
         // caret ends at 2.
         SendMessageA(e, EM_SETSEL, 0, 5);
         SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("HI"));
       },
       "HI world", 2, 2},
      {"EM_SETSEL -1 end selects to the end", 0,
       [](HWND e) {
         SetWindowTextA(e, "hello");
         // An end of -1 means the end of the text, which is reported back as the real offset, 5.
         SendMessageA(e, EM_SETSEL, 2, -1);
       },
       "hello", 2, 5},
      {"the limit stops typing", 0, [](HWND e) { SendMessageA(e, EM_LIMITTEXT, 3, 0); type("abcdef"); }, "abc", 3, 3},
      {"numbers only", ES_NUMBER, [](HWND) { type("1a2"); }, "12", 2, 2},
      {"upper case", ES_UPPERCASE, [](HWND) { type("aBc"); }, "ABC", 3, 3},
      {"read-only ignores typing", ES_READONLY, [](HWND e) { SetWindowTextA(e, "x"); type("abc"); }, "x", 0, 0},
      {"a single line keeps the first line", 0, [](HWND e) { SetWindowTextA(e, "one\r\ntwo"); }, "one", 0, 0},
  };
  // A fresh edit for each row keeps a limit, a style or a selection from leaking into the next
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = make("EDIT", "", WS_BORDER | ES_AUTOHSCROLL | c.style, 80, {10, 10, 210, 32});
    SetFocus(e);
    w32RunUntilIdle();
    c.act(e);
    EXPECT_EQ(textOf(e), c.text);
    EXPECT_EQ(GetWindowTextLengthA(e), static_cast<int>(strlen(c.text)));
    // Starts from 99, which no row expects, so an EM_GETSEL that writes nothing fails the
    // comparison and does not pass by chance.
    DWORD a = 99, b = 99;
    SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, c.selStart);
    EXPECT_EQ(b, c.selEnd);
    DestroyWindow(e);
  }
}

TEST_F(Controls, EditNotifications) {
  HWND e = make("EDIT", "", WS_BORDER, 81, {10, 10, 210, 32});
  SetFocus(e);
  w32RunUntilIdle();
  EXPECT_EQ(codes(81), std::vector<int>{EN_SETFOCUS});
  gNotes.clear();
  type("ab");
  // Each character brings its own pair, EN_UPDATE before EN_CHANGE, so two characters make four
  // entries.
  EXPECT_EQ(codes(81), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  gNotes.clear();
  // The edit already holds two characters, so the limit is reached and the next key is refused.
  // EN_MAXTEXT then comes alone, since the text did not change.
  SendMessageA(e, EM_LIMITTEXT, 2, 0);
  type("c");
  EXPECT_EQ(codes(81), std::vector<int>{EN_MAXTEXT});
  gNotes.clear();
  SetFocus(parent);
  w32RunUntilIdle();
  EXPECT_EQ(codes(81), std::vector<int>{EN_KILLFOCUS});
}

TEST_F(Controls, EditClipboard) {
  HWND e = make("EDIT", "", WS_BORDER, 82, {10, 10, 210, 32});
  HWND ro = make("EDIT", "", WS_BORDER | ES_MULTILINE | ES_READONLY, 83, {10, 40, 210, 100});
  SetWindowTextA(e, "copy me");
  // Offsets 5 to 7 are "me". Pasted at the start they give "mecopy me", and cutting 0 to 2 brings
  // the first text back, so copy, paste and cut check one another.
  SendMessageA(e, EM_SETSEL, 5, 7);
  SendMessageA(e, WM_COPY, 0, 0);
  SendMessageA(e, EM_SETSEL, 0, 0);
  SendMessageA(e, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(e), "mecopy me");
  SendMessageA(e, EM_SETSEL, 0, 2);
  SendMessageA(e, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(e), "copy me");
  // A read-only edit copies but takes nothing in.
  SetWindowTextA(ro, "line one\r\nline two");
  // The first line is 8 characters and its line break 2, so the second starts at 10 and 10 to 14
  // is "line". The clipboard is read at the end to show that the copy did work, although the paste
  // and the cut changed nothing.
  SendMessageA(ro, EM_SETSEL, 10, 14);
  SendMessageA(ro, WM_COPY, 0, 0);
  SendMessageA(ro, WM_PASTE, 0, 0);
  SendMessageA(ro, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(ro), "line one\r\nline two");
  ASSERT_TRUE(OpenClipboard(parent));
  // The handle stays the clipboard's: it is locked for reading and unlocked again, but never
  // freed. It must not be used after CloseClipboard.
  HANDLE mem = GetClipboardData(CF_TEXT);
  ASSERT_NE(mem, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(mem)), "line");
  GlobalUnlock(mem);
  CloseClipboard();
}

TEST_F(Controls, MultiLineEditLines) {
  HWND e = make("EDIT", "", WS_BORDER | ES_MULTILINE | WS_VSCROLL, 84, {10, 10, 210, 100});
  SetWindowTextA(e, "first\r\nsecond line\r\n\r\nlast");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 4);
  struct Case {
    int line, index, length;
    const char* text;
  } cases[] = {{0, 0, 5, "first"}, {1, 7, 11, "second line"}, {2, 20, 0, ""}, {3, 22, 4, "last"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, c.line, 0), c.index);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, c.index, 0), c.length);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, c.index, 0), c.line);
    // EM_GETLINE reads the buffer's capacity from its first word, which is therefore filled in
    // before the call. It adds no terminating null, so the text is compared by the returned
    // length.
    char buf[32] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf - 1;
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, c.line, reinterpret_cast<LPARAM>(buf)), c.length);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(c.length)), c.text);
  }
  // The four lines are numbered 0 to 3, so 4 is the first index out of range.
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 4, 0), -1);
  // Down keeps the column; Enter breaks the line.
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 3, 3);
  press(VK_DOWN);
  w32RunUntilIdle();
  DWORD a = 0;
  SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
  EXPECT_EQ(a, 10u);
  press(VK_RETURN);
  w32RunUntilIdle();
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_EQ(textOf(e).substr(0, 14), "first\r\nsec\r\non");
}

TEST_F(Controls, ListBoxMessagesAndNotifications) {
  HWND l = make("LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 90, {10, 10, 150, 110});
  for (const char* s : {"pear", "Apple", "fig", "banana", "apple pie"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // Sorting ignores case but keeps the spelling: "Apple" comes before "apple pie" because it is
  // the shorter of two texts with the same beginning.
  const char* sorted[] = {"Apple", "apple pie", "banana", "fig", "pear"};
  ASSERT_EQ(SendMessageA(l, LB_GETCOUNT, 0, 0), 5);
  for (int i = 0; i < 5; i++) {
    // LB_GETTEXT is not told the buffer's size, so the buffer must be large enough for the longest
    // item.
    char buf[32];
    EXPECT_EQ(SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)), static_cast<LRESULT>(strlen(sorted[i])));
    EXPECT_STREQ(buf, sorted[i]);
  }
  // A search begins after the start index and wraps round at the end. From 0, "app" finds item 1.
  // From 1 it passes 2, 3 and 4 and comes back to item 0. A start of -1 searches from the top. The
  // exact search ignores case but needs the whole text, so "app" finds nothing.
  struct Find {
    UINT msg;
    int start;
    const char* s;
    int found;
  } finds[] = {
      {LB_FINDSTRING, -1, "app", 0},  {LB_FINDSTRING, 0, "app", 1},        {LB_FINDSTRING, 1, "app", 0},
      {LB_FINDSTRINGEXACT, -1, "APPLE", 0}, {LB_FINDSTRINGEXACT, -1, "app", LB_ERR}, {LB_FINDSTRING, -1, "kiwi", LB_ERR},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.s);
    EXPECT_EQ(SendMessageA(l, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.s)), f.found);
  }
  // Marks "fig" with 77, so that the item can be recognised after its index has changed.
  SendMessageA(l, LB_SETITEMDATA, 3, 77);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 3, 0), 77);
  // The selection follows deletions before it and goes with its item.
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 3, 0), 3);
  // Removing item 0 moves "fig" from 3 to 2, and both the selection and the data must move with
  // it. Deleting "fig" itself then leaves no selection.
  SendMessageA(l, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 2, 0), 77);
  SendMessageA(l, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 9, 0), LB_ERR);
  EXPECT_TRUE(gNotes.empty());  // nothing the user did
  // Clicks and keys select and tell the parent.
  int ih = static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  // One and a half item heights down is the middle of the second row, index 1. The click also
  // gives the list the focus that the key presses below need.
  click(l, 10, ih + ih / 2);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 1);
  press(VK_DOWN);
  w32RunUntilIdle();
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  press(VK_HOME);
  w32RunUntilIdle();
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 0);
  std::vector<int> got = codes(90);
  std::vector<int> sel;
  // Other notifications may be mixed in, so selection changes are counted on their own: one each
  // for the click, Down and Home.
  for (int c : got)
    if (c == LBN_SELCHANGE) sel.push_back(c);
  EXPECT_EQ(sel.size(), 3u);
  SendMessageA(l, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(Controls, ListBoxScrollsToKeepTheSelectionInView) {
  HWND l = make("LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 91, {10, 10, 150, 70});
  for (int i = 0; i < 30; i++) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  SetFocus(l);
  SendMessageA(l, LB_SETCURSEL, 0, 0);
  press(VK_END);
  w32RunUntilIdle();
  int top = static_cast<int>(SendMessageA(l, LB_GETTOPINDEX, 0, 0));
  RECT r;
  GetClientRect(l, &r);
  // Integer division counts whole rows. With the last of 30 items at the bottom, the top index is
  // 30 - rows, and the scroll position must equal it because the list scrolls by items.
  int rows = r.bottom / static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(top, 30 - rows);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), top);
  SendMessageA(l, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 0);
}

// A window's scroll bar is there while there is something to scroll: a range and page that leave
// nothing removes it (or, asked to, disables it), a range beyond the page brings it back.  List
// boxes follow their items so; a combo box's scroll bar is its list's.
TEST_F(Controls, ScrollBarsComeAndGoWithWhatThereIsToScroll) {
  HWND w = make("STATIC", "", 0, 90, {10, 10, 150, 110});
  // A range holds max - min + 1 positions, and there is something to scroll when these exceed the
  // page: 0..9 with page 10 leaves nothing, 0..10 leaves one step. A page of 0 acts like 1, so
  // 5..5 has no bar and 0..1 has one. The steps share one window, so each also tests the change
  // from the step before.
  struct Step {
    int min, max;
    UINT page, extra;
    bool shown;
  } steps[] = {
      {0, 99, 10, 0, true}, {0, 9, 10, 0, false}, {0, 10, 10, 0, true},
      {5, 5, 0, 0, false},  {0, 1, 0, 0, true},   {0, 9, 10, SIF_DISABLENOSCROLL, true},
      {0, 9, 10, 0, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.min) + ".." + std::to_string(st.max) + " page " + std::to_string(st.page));
    // The position and track fields are zero and ignored, since the mask does not name SIF_POS.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | st.extra, st.min, st.max, st.page, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_EQ((GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL) != 0, st.shown);
    RECT c, wr;
    GetClientRect(w, &c);
    GetWindowRect(w, &wr);
    // The static has no border, so its client width equals its window width unless a bar takes
    // some of it.
    EXPECT_EQ(c.right < wr.right - wr.left, st.shown) << "the client area gives way to the bar";
  }

  struct ListCase {
    const char* what;
    DWORD style;
    int items;
    bool shown;
  } lists[] = {
      {"a few items", 0, 2, false},
      {"more items than rows", 0, 30, true},
      {"a few items, kept disabled", LBS_DISABLENOSCROLL, 2, true},
  };
  for (const ListCase& c : lists) {
    SCOPED_TRACE(c.what);
    HWND l = make("LISTBOX", "", WS_BORDER | WS_VSCROLL | c.style, 91, {10, 10, 150, 110});
    // In this table just the row with LBS_DISABLENOSCROLL has a nonzero style, so that test tells
    // whether an empty list keeps its bar.
    EXPECT_EQ((GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL) != 0, c.style != 0) << "empty";
    for (int i = 0; i < c.items; i++) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
    EXPECT_EQ((GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL) != 0, c.shown);
    SendMessageA(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ((GetWindowLongA(l, GWL_STYLE) & WS_VSCROLL) != 0, c.style != 0) << "emptied";
    DestroyWindow(l);
  }

  HWND combo = make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 92, {10, 10, 150, 200});
  // WS_VSCROLL given to a combo box is meant for its list, so the box's own style must not keep
  // it.
  EXPECT_EQ(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL, 0);
  RECT c, wr;
  GetClientRect(combo, &c);
  GetWindowRect(combo, &wr);
  EXPECT_EQ(c.right, wr.right - wr.left) << "no bar beside the combo box";
}

TEST_F(Controls, ScrollBarClicksAndTheThumb) {
  HWND s = make("SCROLLBAR", "", SBS_VERT, 95, {10, 10, 27, 210});
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(s, SB_CTL, &si, TRUE), 90);  // clamped to max - page + 1
  EXPECT_EQ(GetScrollPos(s, SB_CTL), 90);
  SetScrollPos(s, SB_CTL, 40, TRUE);
  RECT r;
  GetClientRect(s, &r);
  // The bar is 17 wide and its arrows are square, so the width also serves as the arrow's length.
  // On a height of 200 the cases hit y = 8, 192, 19 and 181: the two arrows, then the track just
  // inside each of them.
  int arrow = r.right;
  struct Case {
    int y;
    int code;
  } cases[] = {{arrow / 2, SB_LINEUP}, {r.bottom - arrow / 2, SB_LINEDOWN}, {arrow + 2, SB_PAGEUP}, {r.bottom - arrow - 2, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gNotes.clear();
    click(s, 5, c.y);
    // One click gives two messages, the action on the press and SB_ENDSCROLL on the release. The
    // parent here does not move the bar, so the position is 40 for each case and the paging points
    // stay clear of the thumb.
    EXPECT_EQ(codes(95, WM_VSCROLL), (std::vector<int>{c.code, SB_ENDSCROLL}));
    EXPECT_EQ(gNotes.front().from, s);
  }
  // Dragging the thumb to the end tracks, then sets the position once.
  gNotes.clear();
  int track = r.bottom - 2 * arrow;
  // Must follow the control's own layout. The track is 200 - 34 = 166, the thumb 10 parts in 100
  // of it, rounded to 17, and its top 17 + 40 * 149 / 90, rounded to 83. The drag therefore starts
  // at y = 85, two pixels inside the thumb.
  int thumbLen = std::max(8, MulDiv(track, 10, 100));
  int thumbTop = arrow + MulDiv(40, track - thumbLen, 90);
  POINT p = {5, thumbTop + 2};
  ClientToScreen(s, &p);
  w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  w32RunUntilIdle();  // the thumb has the mouse captured from here on
  // Moves by the whole track length, well past the end, so the position reported must be held at
  // the highest one, 90.
  w32InjectMouse(WM_MOUSEMOVE, p.x, p.y + track, 0);
  w32InjectMouse(WM_LBUTTONUP, p.x, p.y + track, 0);
  w32RunUntilIdle();
  std::vector<int> got = codes(95, WM_VSCROLL);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], SB_THUMBTRACK);
  EXPECT_EQ(gNotes[0].pos, 90);
  EXPECT_EQ(got[1], SB_THUMBPOSITION);
  EXPECT_EQ(gNotes[1].pos, 90);
  EXPECT_EQ(got[2], SB_ENDSCROLL);
  // The control does not move itself: the parent sets the position.
  EXPECT_EQ(GetScrollPos(s, SB_CTL), 40);
}

TEST_F(Controls, SizeBoxSizesItsTopLevelWindow) {
  SetWindowPos(parent, nullptr, 30, 30, 300, 200, SWP_NOZORDER);
  RECT c;
  GetClientRect(parent, &c);
  // The whole client area is handed over as the rectangle. With the alignment style the box takes
  // its size from the system metrics and places itself in the bottom right corner.
  HWND g = make("SCROLLBAR", "", SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, 96, c);
  RECT r;
  GetWindowRect(g, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYHSCROLL));
  POINT corner = {c.right, c.bottom};
  ClientToScreen(parent, &corner);
  EXPECT_EQ(r.right, corner.x);
  EXPECT_EQ(r.bottom, corner.y);
  RECT before;
  GetWindowRect(parent, &before);
  POINT p = {r.left + 3, r.top + 3};
  w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  // The sizing loop captures the mouse; from then on another thread moves it and lets go.
  HWND top = parent;
  std::thread mover([&] {
    // Gives up after 2000 tries of about a millisecond and injects the release anyway, so that a
    // sizing loop which never takes the capture shows up as a failed check and not as an endless
    // wait.
    for (int i = 0; i < 2000 && GetCapture() != top; i++) Sleep(1);
    w32InjectMouse(WM_MOUSEMOVE, p.x + 40, p.y + 30, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x + 40, p.y + 30, 0);
  });
  w32RunUntilIdle();
  // The thread uses p and top by reference, so it must have ended before they go out of scope. The
  // run above comes back once the release has ended the sizing.
  mover.join();
  RECT after;
  GetWindowRect(parent, &after);
  // Dragging the bottom right corner leaves the left edge where it was, while right and bottom
  // move by the mouse's own 40 and 30 pixels.
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - before.right, 40);
  EXPECT_EQ(after.bottom - before.bottom, 30);
}

}  // namespace

namespace {

TEST_F(Controls, ComboBoxDropDownList) {
  HWND cb = make("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 97, {10, 10, 160, 150});
  for (const char* s : {"pear", "apple", "fig"}) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 3);
  char buf[32];
  SendMessageA(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "apple");
  EXPECT_EQ(GetWindowTextLengthA(cb), 0);  // nothing chosen yet
  // Closed it is one line high; open, the list takes the rest of the template's height.
  RECT r;
  GetWindowRect(cb, &r);
  EXPECT_LT(r.bottom - r.top, 40);
  RECT dropped;
  SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The rectangle given to make() runs from 10 to 150, so box and open list together are 140 high
  // even though the closed window is much lower.
  EXPECT_EQ(dropped.bottom - dropped.top, 140);
  // The open list is as wide as the box unless a wider list was asked for.
  EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDWIDTH, 0, 0), 150);
  // Returns the width in force, not the one asked for: 100 is less than the box's 150, so 150
  // comes back, while 320 is taken as it is.
  EXPECT_EQ(SendMessageA(cb, CB_SETDROPPEDWIDTH, 100, 0), 150);
  EXPECT_EQ(SendMessageA(cb, CB_SETDROPPEDWIDTH, 320, 0), 320);
  EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDWIDTH, 0, 0), 320);
  SendMessageA(cb, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(textOf(cb), "fig");
  EXPECT_TRUE(gNotes.empty());  // the program's own choice is not announced
  // Keys move the selection and tell the parent.
  SetFocus(cb);
  w32RunUntilIdle();
  // Drops the focus notifications, so that the key press is seen to cause exactly one entry.
  gNotes.clear();
  press(VK_DOWN);
  w32RunUntilIdle();
  EXPECT_EQ(textOf(cb), "pear");
  EXPECT_EQ(codes(97), std::vector<int>{CBN_SELCHANGE});
  // F4 opens the list; a click on an item chooses it and closes the list.
  gNotes.clear();
  press(VK_F4);
  w32RunUntilIdle();
  ASSERT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = nullptr;
  GetWindowRect(cb, &r);
  // Five pixels under the closed box, where the open list must be. The list's handle is found by
  // what is on the screen at that point.
  POINT below = {r.left + 10, r.bottom + 5};
  list = WindowFromPoint(below);
  ASSERT_NE(list, nullptr);
  char cls[16];
  GetClassNameA(list, cls, sizeof cls);
  EXPECT_STREQ(cls, "ComboLBox");
  RECT listRect;
  GetWindowRect(list, &listRect);
  EXPECT_EQ(listRect.right - listRect.left, 320);
  int ih = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  POINT item = {10, ih / 2};  // apple
  ClientToScreen(list, &item);
  w32InjectMouse(WM_MOUSEMOVE, item.x, item.y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, item.x, item.y, 0);
  w32InjectMouse(WM_LBUTTONUP, item.x, item.y, 0);
  w32RunUntilIdle();
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(textOf(cb), "apple");
  // The order is part of the check: the list opens, the item is selected, the choice is confirmed,
  // and then the list closes.
  EXPECT_EQ(codes(97), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  DestroyWindow(cb);
  EXPECT_FALSE(IsWindow(list));  // the list goes with its combo box
}

TEST_F(Controls, ComboBoxWithItsEdit) {
  HWND cb = make("COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL, 98, {10, 10, 160, 150});
  HWND edit = GetWindow(cb, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  char cls[16];
  GetClassNameA(edit, cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");
  for (const char* s : {"one", "two"}) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(cb, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(textOf(edit), "two");
  EXPECT_EQ(textOf(cb), "two");
  // The selected text matters below: typing "x" replaces "two" entirely, so the combo box reads
  // "x" and not "twox".
  SetFocus(cb);  // the focus goes on to the edit, its text selected
  w32RunUntilIdle();
  EXPECT_EQ(GetFocus(), edit);
  gNotes.clear();
  type("x");
  EXPECT_EQ(textOf(cb), "x");
  std::vector<int> got = codes(98);
  // Searched for anywhere in the list, since editing brings other notifications as well.
  EXPECT_NE(std::find(got.begin(), got.end(), CBN_EDITCHANGE), got.end());
  // Keys typed in the edit work the list: Up chooses the item before the selection, F4 opens.
  gNotes.clear();
  press(VK_UP);
  w32RunUntilIdle();
  EXPECT_EQ(textOf(cb), "one");
  press(VK_F4);
  w32RunUntilIdle();
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  press(VK_ESCAPE);
  w32RunUntilIdle();
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  // Emptying the list also has to clear the text in the edit, which still reads "one" at this
  // point.
  SendMessageA(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(textOf(cb), "");
}

}  // namespace

namespace {

// ---- owner-drawn list and combo boxes ------------------------------------------------------

std::string joined(const std::vector<std::string>& words) {
  // Puts one space between words and none at the ends. No events give an empty string, which is
  // how the tables below say that nothing was asked.
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

TEST_F(Controls, OwnerDrawnListAsksItsParent) {
  // Items 20 pixels high, three rows in view; the items are their data (no strings).
  gHeight = [](const MEASUREITEMSTRUCT&) { return 20u; };
  // gHeight is set before this line because a fixed-height list asks for its item height while it
  // is being created.
  HWND lb = make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 70, {10, 10, 110, 70});
  ASSERT_EQ(gMeasured.size(), 1u);  // once, when made
  EXPECT_EQ(gMeasured[0].CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(gMeasured[0].CtlID, 70u);
  EXPECT_EQ(gMeasured[0].itemID, 0u);
  EXPECT_EQ(gMeasured[0].itemWidth, 100u);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 20);
  // Builds an action for the table that sends one message later. The inner lambda copies its
  // arguments, so it does not depend on the builder's parameters after they are gone.
  auto send = [lb](UINT m, WPARAM wp, LPARAM lp) { return [=] { SendMessageA(lb, m, wp, lp); }; };
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* owner;  // what the parent is asked, after the list is painted
  } steps[] = {
      {"five items: the three in view are drawn",
       [lb] {
         // Without LBS_HASSTRINGS the number passed as the text is the item itself. It comes back
         // as the item's data, never read as a pointer.
         for (int i = 0; i < 5; i++) SendMessageA(lb, LB_ADDSTRING, 0, 100 + i);
       },
       "D0e: D1e: D2e:"},
      {"an item selected", send(LB_SETCURSEL, 1, 0), "D1s:S"},
      {"the selection moves", send(LB_SETCURSEL, 2, 0), "D1s: D2s:S"},
      {"the same again: nothing", send(LB_SETCURSEL, 2, 0), ""},
      {"the focus comes", [lb] { SetFocus(lb); }, "D2f:SF"},
      {"Down: off the old, on the new, which scrolls into view", [] { press(VK_DOWN); },
       "D2f:S D2s: D3s:S D3f:SF D3e:SF"},
      {"the focus goes", [this] { SetFocus(parent); }, "D3f:S"},
      {"scrolled back to the top: the row uncovered", send(LB_SETTOPINDEX, 0, 0), "D0e:"},
      {"an item inserted above: it and those below", send(LB_INSERTSTRING, 1, 99), "D1e: D2e:"},
      {"an item out of view deleted", send(LB_DELETESTRING, 5, 0), "X5=104"},
      {"one in view deleted", send(LB_DELETESTRING, 0, 0), "X0=100 D0e: D1e: D2e:"},
      {"emptied: every item with data", send(LB_RESETCONTENT, 0, 0), "X0=99 X1=101 X2=102 X3=103"},
  };
  // Steps build on one another. Items 100 to 104 get 99 inserted at index 1, so 104 moves to index
  // 5 and is deleted from there, then 100 from index 0, and emptying reports 99, 101, 102 and 103.
  // Each step paints what is pending before it clears the log, so earlier drawing is not counted.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    UpdateWindow(lb);
    w32RunUntilIdle();
    gOwner.clear();
    s.act();
    w32RunUntilIdle();
    UpdateWindow(lb);
    w32RunUntilIdle();
    EXPECT_EQ(joined(gOwner), s.owner);
  }
  // What the parent was handed with the last items drawn.
  SendMessageA(lb, LB_ADDSTRING, 0, 7);
  gDrawn.clear();
  UpdateWindow(lb);
  ASSERT_FALSE(gDrawn.empty());
  // A reference into the vector: another draw message may move its storage, so it must not be used
  // after the next paint.
  const DRAWITEMSTRUCT& d = gDrawn.back();
  EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(d.CtlID, 70u);
  EXPECT_EQ(d.hwndItem, lb);
  EXPECT_EQ(d.itemData, 7u);
  EXPECT_EQ(d.rcItem.top, 0);
  EXPECT_EQ(d.rcItem.bottom, 20);
  EXPECT_EQ(d.rcItem.right, 100);
  // A click on the second row of a disabled list does nothing; enabled, it selects.
  SendMessageA(lb, LB_ADDSTRING, 0, 8);
  UpdateWindow(lb);
  click(lb, 10, 25);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
  EnableWindow(lb, FALSE);
  gOwner.clear();
  UpdateWindow(lb);
  EXPECT_EQ(joined(gOwner), "D0e:D D1e:SD");
  // The items are their data: text, search and height.
  ULONG_PTR data = 0;
  // For items without strings LB_GETTEXT writes the item's data and returns its size, so the
  // target must be pointer-sized and not a character buffer.
  EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(&data)), static_cast<LRESULT>(sizeof data));
  EXPECT_EQ(data, 8u);
  // The search compares data values in the same way: 8 is the second item, and 9 is held by none.
  EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 8), 1);
  EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 9), LB_ERR);
  EXPECT_EQ(SendMessageA(lb, LB_SETITEMHEIGHT, 0, 30), 0);
  RECT r;
  SendMessageA(lb, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 30);
  // Heights go up to 255, so 256 is refused and the 30 set before stays in force.
  EXPECT_EQ(SendMessageA(lb, LB_SETITEMHEIGHT, 0, 256), LB_ERR);
  // WM_SETFONT keeps the owner's height; destroying the list announces what it held.
  SendMessageA(lb, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), FALSE);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 30);
  gOwner.clear();
  DestroyWindow(lb);
  EXPECT_EQ(joined(gOwner), "X0=7 X1=8");
}

TEST_F(Controls, OwnerDrawnMultipleSelection) {
  gHeight = [](const MEASUREITEMSTRUCT&) { return 20u; };
  HWND lb = make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_MULTIPLESEL | LBS_NOTIFY, 75, {10, 10, 110, 70});
  for (int i = 0; i < 3; i++) SendMessageA(lb, LB_ADDSTRING, 0, 200 + i);
  SetFocus(lb);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* owner;
  } steps[] = {
      {"a click: the focus leaves the first, the item is chosen and focused", [&] { click(lb, 10, 25); },
       "D0f: D1s:S D1f:SF"},
      {"again: unchosen, the focus stays", [&] { click(lb, 10, 25); }, "D1s:F"},
      {"chosen by message", [lb] { SendMessageA(lb, LB_SETSEL, TRUE, 2); }, "D2s:S"},
      {"chosen again: nothing", [lb] { SendMessageA(lb, LB_SETSEL, TRUE, 2); }, ""},
      {"Down moves the focus alone", [] { press(VK_DOWN); }, "D1f: D2f:SF"},
  };
  // The steps share one selection and one focus, which are separate here. A click toggles item 1
  // and moves the focus to it, a second click just toggles it back, and Down moves the focus to
  // item 2 without choosing anything.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    UpdateWindow(lb);
    w32RunUntilIdle();
    gOwner.clear();
    s.act();
    w32RunUntilIdle();
    UpdateWindow(lb);
    EXPECT_EQ(joined(gOwner), s.owner);
  }
  // Item 1 was chosen and unchosen again, so only item 2, chosen by message, is left.
  EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 1);
}

TEST_F(Controls, OwnerDrawnVariableHeights) {
  // Heights 10, 15, 20, 25, 30 by the index asked about; 60 pixels in view.
  gHeight = [](const MEASUREITEMSTRUCT& m) { return 10 + 5 * m.itemID; };
  HWND lb = make("LISTBOX", "", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY, 71, {10, 10, 110, 70});
  EXPECT_TRUE(gMeasured.empty());  // nothing is asked before there are items
  for (const char* s : {"a", "b", "c", "d", "e"}) SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ASSERT_EQ(gMeasured.size(), 5u);
  for (UINT i = 0; i < 5; i++) {
    EXPECT_EQ(gMeasured[i].itemID, i);
    EXPECT_EQ(gMeasured[i].itemData, 0u);  // strings: no data yet
  }
  struct Row {
    int item, top, bottom;
  };
  // The ASSERT inside leaves just this lambda, not the test, so a missing item ends the list of
  // rows but the checks after the call still run.
  auto rects = [lb](std::vector<Row> want) {
    for (const Row& w : want) {
      RECT r;
      ASSERT_EQ(SendMessageA(lb, LB_GETITEMRECT, w.item, reinterpret_cast<LPARAM>(&r)), 1);
      EXPECT_EQ(r.top, w.top) << w.item;
      EXPECT_EQ(r.bottom, w.bottom) << w.item;
    }
  };
  rects({{0, 0, 10}, {1, 10, 25}, {2, 25, 45}, {3, 45, 70}, {4, 70, 100}});
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 2, 0), 20);
  gOwner.clear();
  UpdateWindow(lb);
  EXPECT_EQ(joined(gOwner), "D0e: D1e: D2e: D3e:");  // the fourth shows in part
  // Selecting the last scrolls until it shows wholly: items 3 and 4 (25 + 30 pixels).
  SendMessageA(lb, LB_SETCURSEL, 4, 0);
  // The last item takes 30 pixels and the one before it 25, together 55 of the 60 in view. Adding
  // item 2 would make 75, so the top index is 3 and item 2 lies above the view, at -20 to 0.
  EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 3);
  rects({{3, 0, 25}, {4, 25, 55}, {2, -20, 0}});
  gDrawn.clear();
  InvalidateRect(lb, nullptr, TRUE);
  UpdateWindow(lb);
  ASSERT_EQ(gDrawn.size(), 2u);
  EXPECT_EQ(gDrawn[1].rcItem.top, 25);
  EXPECT_EQ(gDrawn[1].rcItem.bottom, 55);
  // Clicks find items by their heights.
  click(lb, 10, 20);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
  click(lb, 10, 50);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 4);
  // One item's height changes alone; a new item is measured where it goes.
  EXPECT_EQ(SendMessageA(lb, LB_SETITEMHEIGHT, 1, 40), 0);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 1, 0), 40);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 10);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 9, 0), LB_ERR);
  SendMessageA(lb, LB_SETTOPINDEX, 0, 0);
  rects({{0, 0, 10}, {1, 10, 50}, {2, 50, 70}});
  gMeasured.clear();
  // The new item is measured once, as index 1, and is 15 high. The old item 1 keeps its changed
  // height of 40 and moves to 25..65 without being asked about again.
  SendMessageA(lb, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("new"));
  ASSERT_EQ(gMeasured.size(), 1u);
  EXPECT_EQ(gMeasured[0].itemID, 1u);
  rects({{1, 10, 25}, {2, 25, 65}});
  char text[8] = "";
  SendMessageA(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "new");
}

TEST_F(Controls, SortedOwnerDrawnListComparesThroughItsParent) {
  HWND lb = make("LISTBOX", "", LBS_OWNERDRAWFIXED | LBS_SORT, 72, {10, 10, 110, 100});
  // Added out of order and with 20 twice, so the parent's answers decide the places and an answer
  // of "equal" occurs too.
  for (ULONG_PTR d : {30u, 10u, 20u, 20u, 40u}) SendMessageA(lb, LB_ADDSTRING, 0, static_cast<LPARAM>(d));
  std::vector<ULONG_PTR> order;
  for (int i = 0; i < 5; i++) order.push_back(static_cast<ULONG_PTR>(SendMessageA(lb, LB_GETITEMDATA, i, 0)));
  EXPECT_EQ(order, (std::vector<ULONG_PTR>{10, 20, 20, 30, 40}));
  ASSERT_FALSE(gCompared.empty());
  for (const COMPAREITEMSTRUCT& c : gCompared) {
    EXPECT_EQ(c.CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(c.CtlID, 72u);
    EXPECT_EQ(c.hwndItem, lb);
    EXPECT_EQ(c.itemID2, static_cast<UINT>(-1));  // the new item
  }
  // The second data value is the item being placed, so the final comparison belongs to 40, the
  // last one added.
  EXPECT_EQ(gCompared.back().itemData2, 40u);
  // Inserting at a place asks nothing.
  gCompared.clear();
  // LB_INSERTSTRING goes to the index given even in a sorted list, which is why 99 may stand
  // before 10.
  SendMessageA(lb, LB_INSERTSTRING, 0, 99);
  EXPECT_TRUE(gCompared.empty());
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 0, 0), 99);
}

TEST_F(Controls, OwnerDrawnComboBox) {
  // The selection field 24 pixels high (item -1), the list's items 18.
  gHeight = [](const MEASUREITEMSTRUCT& m) { return m.itemID == static_cast<UINT>(-1) ? 24u : 18u; };
  HWND cb = make("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL, 73, {10, 10, 160, 150});
  ASSERT_EQ(gMeasured.size(), 2u);
  EXPECT_EQ(gMeasured[0].itemID, static_cast<UINT>(-1));
  EXPECT_EQ(gMeasured[1].itemID, 0u);
  for (const MEASUREITEMSTRUCT& m : gMeasured) {
    EXPECT_EQ(m.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(m.CtlID, 73u);
  }
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0), 18);
  RECT r;
  GetWindowRect(cb, &r);
  // The closed box is the field's height plus 8 pixels around it, which is why setting the field
  // to 30 further down gives 38.
  EXPECT_EQ(r.bottom - r.top, 24 + 8);
  SendMessageA(cb, CB_ADDSTRING, 0, 7);
  SendMessageA(cb, CB_ADDSTRING, 0, 8);
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* owner;
  } steps[] = {
      {"no selection: the field with item -1", [cb] { InvalidateRect(cb, nullptr, TRUE); }, "D-1e:E"},
      {"a selection", [cb] { SendMessageA(cb, CB_SETCURSEL, 1, 0); }, "D1e:E"},
      {"with the focus", [cb] { SetFocus(cb); }, "D1e:SFE"},
      {"dropped: the list's items", [cb] { SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0); }, "D1e:E D0e: D1e:S"},
      // (the layer may still paint the hidden list once: only the field is looked at)
      {"closed", [cb] { SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0); }, "D1e:SFE"},
      {"disabled", [cb] { EnableWindow(cb, FALSE); }, "D1e:DE"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    w32RunUntilIdle();
    gOwner.clear();
    s.act();
    w32RunUntilIdle();
    UpdateWindow(cb);
    w32RunUntilIdle();
    // Works on a copy, so that words can be removed without touching the log.
    std::vector<std::string> words = gOwner;
    // While the list is closed, words not ending in 'E' are dropped. drawWord puts that letter
    // last for the combo box field, so the test of the final character keeps just the field's
    // drawing. With the list open nothing is removed, and the list's items are compared as well.
    if (!SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0))
      words.erase(std::remove_if(words.begin(), words.end(), [](const std::string& w) { return w.back() != 'E'; }),
                  words.end());
    EXPECT_EQ(joined(words), s.owner);
  }
  EnableWindow(cb, TRUE);
  // Items drawn in the list and the field alike name the combo box and hand over their data.
  gDrawn.clear();
  InvalidateRect(cb, nullptr, TRUE);
  UpdateWindow(cb);
  ASSERT_FALSE(gDrawn.empty());
  EXPECT_EQ(gDrawn.back().CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(gDrawn.back().CtlID, 73u);
  EXPECT_EQ(gDrawn.back().hwndItem, cb);
  // Index 1 is still selected from the steps above, and its data is 8.
  EXPECT_EQ(gDrawn.back().itemData, 8u);
  // The field's height changes the closed box; the items go with it.
  EXPECT_EQ(SendMessageA(cb, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 30), 0);
  GetWindowRect(cb, &r);
  EXPECT_EQ(r.bottom - r.top, 30 + 8);
  gOwner.clear();
  DestroyWindow(cb);
  EXPECT_EQ(joined(gOwner), "X0=7 X1=8");
}

// ---- the caret's blink ----------------------------------------------------------------------

TEST_F(Controls, CaretBlinksOnItsTimer) {
  // Whatever happens here, the tests after it get the default blink back.
  struct Restore {
    // A destructor does this so that it also happens when an ASSERT leaves the test early. Both
    // settings outlast this window, so the fixture's clean-up would not undo them.
    ~Restore() {
      SetCaretBlinkTime(530);
      w32SetCaretBlink(-1);
    }
  } restore;
  HWND e = make("EDIT", "text", ES_AUTOHSCROLL, 74, {10, 10, 160, 34});
  SetFocus(e);
  w32RunUntilIdle();
  auto shown = [] {
    BOOL s = FALSE;
    w32GetCaret(nullptr, nullptr, &s);
    return s != FALSE;
  };
  // Fires this thread's timers by hand and handles the messages that result. Blinks are thus
  // counted exactly, without sleeping or depending on the clock.
  auto tick = [] {
    w32FireTimers(GetCurrentThreadId());
    w32RunUntilIdle();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
  } steps[] = {
      {"headless by default: no blinking", tick, true},
      {"blinking on", [] { w32SetCaretBlink(1); }, true},
      {"a timer: off", tick, false},
      {"another: on", tick, true},
      {"off again", tick, false},
      {"moved: shown at once", [e] { SendMessageA(e, EM_SETSEL, 1, 1); }, true},
      {"off", tick, false},
      {"a key moves it: shown",
       [] {
         press(VK_END);
         w32RunUntilIdle();
       },
       true},
      {"hidden", [e] { HideCaret(e); }, false},
      {"hidden stays hidden", tick, false},
      {"shown again at once", [e] { ShowCaret(e); }, true},
      {"off", tick, false},
      {"INFINITE: on, and stays", [] { SetCaretBlinkTime(INFINITE); }, true},
      {"no blink", tick, true},
      {"a blink time again", [] { SetCaretBlinkTime(200); }, true},
      {"blinks", tick, false},
      {"the hook turns it off: shown", [] { w32SetCaretBlink(0); }, true},
      {"no blink", tick, true},
  };
  // The caret's state carries over from row to row, so order matters. A tick turns it over while
  // blinking is on, whereas moving it or showing it again lights it at once. That is why many rows
  // tick it off first: otherwise "shown" would prove nothing.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(shown(), s.shown);
  }
  // The 200 set in the table is still in force, as neither the hook nor INFINITE before it changed
  // it afterwards. The zero below is refused.
  EXPECT_EQ(GetCaretBlinkTime(), 200u);
  EXPECT_FALSE(SetCaretBlinkTime(0));
  // The capture shows the caret only while it is on.
  w32SetCaretBlink(1);
  // The caret was lit at the end of the table, so one tick turns it off for the first capture and
  // the next lights it for the second.
  tick();
  HWND cw;
  RECT cr;
  BOOL on;
  w32GetCaret(&cw, &cr, &on);
  EXPECT_FALSE(on);
  int cx = 0, cy = 0;
  w32CaptureWindow(e, TRUE, nullptr, &cx, &cy);
  // Declared in this order because the size of lit is read from off.
  std::vector<DWORD> off(static_cast<size_t>(cx) * cy), lit(off.size());
  w32CaptureWindow(e, TRUE, off.data(), &cx, &cy);
  tick();
  w32CaptureWindow(e, TRUE, lit.data(), &cx, &cy);
  w32SetCaretBlink(-1);
  // Row times width plus column, one row below the caret's top in its leftmost column. The edit
  // has no border, so client coordinates can index the captured window directly.
  size_t k = static_cast<size_t>(cr.top + 1) * cx + cr.left;
  EXPECT_NE(off[k], lit[k]);
  // An inverted pixel differs in each of its 24 colour bits, so the XOR is 0xFFFFFF whatever the
  // background colour is.
  EXPECT_EQ(off[k] ^ lit[k], 0xFFFFFFu);  // inverted while on
}

}  // namespace
