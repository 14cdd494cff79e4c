// The standard controls driven by their messages, mouse and keys, checked by their state and the
// notifications their parent gets: buttons, statics, edits, list boxes and scroll bars.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Note {
  UINT msg;
  int id;
  int code;  // WM_COMMAND: the notification; WM_xSCROLL: the scroll code
  int pos;   // WM_xSCROLL: the position
  HWND from;
};
std::vector<Note> gNotes;
std::vector<DRAWITEMSTRUCT> gDrawn;

LRESULT CALLBACK parentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND: gNotes.push_back({m, LOWORD(wp), HIWORD(wp), 0, reinterpret_cast<HWND>(lp)}); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      gNotes.push_back({m, GetDlgCtrlID(reinterpret_cast<HWND>(lp)), LOWORD(wp), static_cast<short>(HIWORD(wp)),
                        reinterpret_cast<HWND>(lp)});
      return 0;
    case WM_DRAWITEM: gDrawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); return TRUE;
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

std::vector<int> codes(int id, UINT msg = WM_COMMAND) {
  std::vector<int> out;
  for (const Note& n : gNotes)
    if (n.id == id && n.msg == msg) out.push_back(n.code);
  return out;
}

void press(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}

class Controls : public testing::Test {
 protected:
  void SetUp() override {
    gNotes.clear();
    gDrawn.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ZqCtlParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "ZqCtlParent", "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 500, 400, nullptr,
                             nullptr, nullptr, nullptr);
    SetFocus(parent);
    w32RunUntilIdle();
  }
  void TearDown() override {
    DestroyWindow(parent);
    w32RunUntilIdle();
  }
  HWND make(const char* cls, const char* text, DWORD style, int id, RECT r = {10, 10, 110, 40}) {
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(c, nullptr) << cls;
    w32RunUntilIdle();
    gNotes.clear();
    return c;
  }
  // A click at a client point of a control (screen coordinates are injected).
  void click(HWND c, int x, int y, bool releaseInside = true) {
    // Consecutive clicks land a few pixels apart, so that none makes a double click.
    static int n = 0;
    POINT p = {x + (n++ % 2) * 5, y};
    ClientToScreen(c, &p);
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32RunUntilIdle();
    if (!releaseInside) {
      RECT r;
      GetWindowRect(c, &r);
      p = {r.right + 20, r.bottom + 20};
      w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    }
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    w32RunUntilIdle();
  }
  HWND parent = nullptr;
};

TEST_F(Controls, ButtonsChangeTheirStateAndNotifyTheParent) {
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
    EXPECT_EQ(codes(50), std::vector<int>(static_cast<size_t>(c.clicks), BN_CLICKED));
    EXPECT_EQ(GetFocus(), b);
    // Pressed, then let go outside: no click.
    gNotes.clear();
    click(b, 20, 10, false);
    EXPECT_TRUE(codes(50).empty());
    EXPECT_EQ(static_cast<UINT>(SendMessageA(b, BM_GETCHECK, 0, 0)), c.after);
    // The space bar clicks the focused button; a disabled one ignores BM_CLICK.
    press(VK_SPACE);
    w32RunUntilIdle();
    EXPECT_EQ(codes(50).size(), 1u);
    EnableWindow(b, FALSE);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(codes(50).size(), 1u);
    DestroyWindow(b);
  }
}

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

TEST_F(Controls, OwnerDrawnButtonIsDrawnByItsParent) {
  HWND b = make("BUTTON", "", BS_OWNERDRAW, 60);
  UpdateWindow(b);
  ASSERT_FALSE(gDrawn.empty());
  EXPECT_EQ(gDrawn.back().CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(gDrawn.back().CtlID, 60u);
  EXPECT_EQ(gDrawn.back().hwndItem, b);
  EXPECT_FALSE(gDrawn.back().itemState & ODS_SELECTED);
  POINT p = {5, 5};
  ClientToScreen(b, &p);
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
  w32CaptureWindow(s, TRUE, nullptr, &cx, &cy);
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  w32CaptureWindow(s, TRUE, px.data(), &cx, &cy);
  int dark = 0;
  for (DWORD p : px) dark += (p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p >> 16) < 0x60;
  EXPECT_GT(dark, 10);  // black text on the button face
  click(s, 3, 3);
  click(quiet, 3, 3);
  EXPECT_EQ(codes(70), std::vector<int>{STN_CLICKED});
  EXPECT_TRUE(codes(71).empty());
  EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  SetWindowTextA(s, "Bye");
  char buf[8];
  GetWindowTextA(s, buf, sizeof buf);
  EXPECT_STREQ(buf, "Bye");
}

std::string textOf(HWND h) {
  char buf[256];
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

void type(const char* s) {
  for (; *s; s++) {
    SHORT k = VkKeyScanA(*s);
    if (k & 0x100) w32InjectKey(VK_SHIFT, TRUE);
    press(LOBYTE(k));
    if (k & 0x100) w32InjectKey(VK_SHIFT, FALSE);
  }
  w32RunUntilIdle();
}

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
         SendMessageA(e, EM_SETSEL, 0, 5);
         SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("HI"));
       },
       "HI world", 2, 2},
      {"EM_SETSEL -1 end selects to the end", 0,
       [](HWND e) {
         SetWindowTextA(e, "hello");
         SendMessageA(e, EM_SETSEL, 2, -1);
       },
       "hello", 2, 5},
      {"the limit stops typing", 0, [](HWND e) { SendMessageA(e, EM_LIMITTEXT, 3, 0); type("abcdef"); }, "abc", 3, 3},
      {"numbers only", ES_NUMBER, [](HWND) { type("1a2"); }, "12", 2, 2},
      {"upper case", ES_UPPERCASE, [](HWND) { type("aBc"); }, "ABC", 3, 3},
      {"read-only ignores typing", ES_READONLY, [](HWND e) { SetWindowTextA(e, "x"); type("abc"); }, "x", 0, 0},
      {"a single line keeps the first line", 0, [](HWND e) { SetWindowTextA(e, "one\r\ntwo"); }, "one", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = make("EDIT", "", WS_BORDER | ES_AUTOHSCROLL | c.style, 80, {10, 10, 210, 32});
    SetFocus(e);
    w32RunUntilIdle();
    c.act(e);
    EXPECT_EQ(textOf(e), c.text);
    EXPECT_EQ(GetWindowTextLengthA(e), static_cast<int>(strlen(c.text)));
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
  EXPECT_EQ(codes(81), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  gNotes.clear();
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
  SendMessageA(ro, EM_SETSEL, 10, 14);
  SendMessageA(ro, WM_COPY, 0, 0);
  SendMessageA(ro, WM_PASTE, 0, 0);
  SendMessageA(ro, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(ro), "line one\r\nline two");
  ASSERT_TRUE(OpenClipboard(parent));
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
    char buf[32] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf - 1;
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, c.line, reinterpret_cast<LPARAM>(buf)), c.length);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(c.length)), c.text);
  }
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
  const char* sorted[] = {"Apple", "apple pie", "banana", "fig", "pear"};
  ASSERT_EQ(SendMessageA(l, LB_GETCOUNT, 0, 0), 5);
  for (int i = 0; i < 5; i++) {
    char buf[32];
    EXPECT_EQ(SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)), static_cast<LRESULT>(strlen(sorted[i])));
    EXPECT_STREQ(buf, sorted[i]);
  }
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
  SendMessageA(l, LB_SETITEMDATA, 3, 77);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 3, 0), 77);
  // The selection follows deletions before it and goes with its item.
  EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 3, 0), 3);
  SendMessageA(l, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(l, LB_GETITEMDATA, 2, 0), 77);
  SendMessageA(l, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 9, 0), LB_ERR);
  EXPECT_TRUE(gNotes.empty());  // nothing the user did
  // Clicks and keys select and tell the parent.
  int ih = static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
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
  int rows = r.bottom / static_cast<int>(SendMessageA(l, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(top, 30 - rows);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), top);
  SendMessageA(l, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessageA(l, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(Controls, ScrollBarClicksAndTheThumb) {
  HWND s = make("SCROLLBAR", "", SBS_VERT, 95, {10, 10, 27, 210});
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(s, SB_CTL, &si, TRUE), 90);  // clamped to max - page + 1
  EXPECT_EQ(GetScrollPos(s, SB_CTL), 90);
  SetScrollPos(s, SB_CTL, 40, TRUE);
  RECT r;
  GetClientRect(s, &r);
  int arrow = r.right;
  struct Case {
    int y;
    int code;
  } cases[] = {{arrow / 2, SB_LINEUP}, {r.bottom - arrow / 2, SB_LINEDOWN}, {arrow + 2, SB_PAGEUP}, {r.bottom - arrow - 2, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    gNotes.clear();
    click(s, 5, c.y);
    EXPECT_EQ(codes(95, WM_VSCROLL), (std::vector<int>{c.code, SB_ENDSCROLL}));
    EXPECT_EQ(gNotes.front().from, s);
  }
  // Dragging the thumb to the end tracks, then sets the position once.
  gNotes.clear();
  int track = r.bottom - 2 * arrow;
  int thumbLen = std::max(8, MulDiv(track, 10, 100));
  int thumbTop = arrow + MulDiv(40, track - thumbLen, 90);
  POINT p = {5, thumbTop + 2};
  ClientToScreen(s, &p);
  w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  w32RunUntilIdle();  // the thumb has the mouse captured from here on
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
    for (int i = 0; i < 2000 && GetCapture() != top; i++) Sleep(1);
    w32InjectMouse(WM_MOUSEMOVE, p.x + 40, p.y + 30, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x + 40, p.y + 30, 0);
  });
  w32RunUntilIdle();
  mover.join();
  RECT after;
  GetWindowRect(parent, &after);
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
  EXPECT_EQ(dropped.bottom - dropped.top, 140);
  SendMessageA(cb, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(textOf(cb), "fig");
  EXPECT_TRUE(gNotes.empty());  // the program's own choice is not announced
  // Keys move the selection and tell the parent.
  SetFocus(cb);
  w32RunUntilIdle();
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
  POINT below = {r.left + 10, r.bottom + 5};
  list = WindowFromPoint(below);
  ASSERT_NE(list, nullptr);
  char cls[16];
  GetClassNameA(list, cls, sizeof cls);
  EXPECT_STREQ(cls, "ComboLBox");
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
  SetFocus(cb);  // the focus goes on to the edit, its text selected
  w32RunUntilIdle();
  EXPECT_EQ(GetFocus(), edit);
  gNotes.clear();
  type("x");
  EXPECT_EQ(textOf(cb), "x");
  std::vector<int> got = codes(98);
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
  SendMessageA(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(textOf(cb), "");
}

}  // namespace
