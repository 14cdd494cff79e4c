// Menus: a menu template read back, items changed through the API, the menu bar opened by Alt and
// a mnemonic with the owner's WM_INITMENUPOPUP changes in force, keyboard navigation, WM_MENUCHAR,
// TrackPopupMenu returning the command, owner-drawn items, the system menu.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives Win32 menus with injected keys and mouse input and checks what comes back through two
// channels: the API's return values and the messages the owner window receives. ownerProc logs the
// menu messages in gSeen, then offers them to gHandler, so a test can both inspect the traffic and
// answer parts of it. A menu loop blocks its caller, so a test either queues its input beforehand
// or puts the work in gOnIdle, which runs from inside the loop. Tests with a window call window()
// first; it empties the log, so whatever is found there later comes from the test's own actions.
constexpr UINT kOpen = 1001, kSave = 1002, kExit = 1003, kAbout = 1101;

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  UINT state;  // WM_INITMENUPOPUP: the state of kSave then
};
std::vector<Seen> gSeen;
// The result counts only if the handler sets the bool; otherwise it is dropped and DefWindowProcA
// still runs. Handlers capture test locals by reference, so one that uses loop variables must be
// cleared before they go out of scope.
std::function<LRESULT(UINT, WPARAM, LPARAM, bool*)> gHandler;  // answers instead of the default
std::function<void()> gOnIdle;                                 // WM_ENTERIDLE of a menu loop

LRESULT CALLBACK ownerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_COMMAND:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {
      // Read before gHandler runs, so this is the state before the owner changes it for this
      // opening. A menu without kSave yields (UINT)-1.
      UINT st = m == WM_INITMENUPOPUP ? GetMenuState(reinterpret_cast<HMENU>(wp), kSave, MF_BYCOMMAND) : 0;
      gSeen.push_back({m, wp, lp, st});
      break;
    }
    case WM_ENTERIDLE:
      if (wp == MSGF_MENU && gOnIdle) {
        // Each hook fires once. Copying it and clearing the global before the call lets the hook
        // install a successor in gOnIdle, and keeps the running closure alive when it does.
        auto f = gOnIdle;
        gOnIdle = nullptr;
        f();
      }
      return 0;
    default: break;
  }
  // Logged messages come here too: recording one doesn't answer it.
  if (gHandler) {
    bool done = false;
    LRESULT r = gHandler(m, wp, lp, &done);
    if (done) return r;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Returns copies in order of arrival, so front and back are the first and last message of that
// kind.
std::vector<Seen> only(UINT msg) {
  std::vector<Seen> out;
  for (const Seen& s : gSeen)
    if (s.msg == msg) out.push_back(s);
  return out;
}

void key(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}
// The key goes down while Alt is held, which makes it a menu mnemonic. Alt is released before the
// next key, so later keys reach the open menu as plain ones.
void altKey(UINT vk) {
  w32InjectKey(VK_MENU, TRUE);
  key(vk);
  w32InjectKey(VK_MENU, FALSE);
}

class Menus : public testing::Test {
 protected:
  // The globals outlive a test, so each one starts by resetting them. If the class is already
  // registered in this process, RegisterClassA fails and the earlier registration serves.
  void SetUp() override {
    gSeen.clear();
    gHandler = nullptr;
    gOnIdle = nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    // A system colour used as a class brush is passed plus one, because colour index 0 would
    // otherwise look like a null brush.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZqMenuOwner";
    RegisterClassA(&wc);
  }
  // A test that destroys its window must set h to null, or it would be destroyed again here.
  // Running until idle keeps leftover messages from reaching the next test.
  void TearDown() override {
    if (h) DestroyWindow(h);
    w32RunUntilIdle();
  }
  // Injected keys go to the focus window, hence SetFocus. Creation and activation messages are run
  // off before the log is cleared. A menu passed here belongs to the window and is destroyed with
  // it unless detached first.
  HWND window(HMENU menu) {
    h = CreateWindowExA(0, "ZqMenuOwner", "menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr, menu,
                        nullptr, nullptr);
    SetFocus(h);
    w32RunUntilIdle();
    gSeen.clear();
    return h;
  }
  HWND h = nullptr;
};

TEST_F(Menus, TemplateReadBack) {
  HMENU m = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(GetMenuItemCount(m), 2);
  HMENU file = GetSubMenu(m, 0), help = GetSubMenu(m, 1);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(GetMenuItemID(m, 0), (UINT)-1);  // a pop-up has no command
  struct Case {
    HMENU menu;
    int pos;
    UINT id;
    const char* text;
    UINT state;
  } cases[] = {
      {file, 0, kOpen, "&Open\tCtrl+O", MF_ENABLED},
      {file, 1, kSave, "&Save", MF_GRAYED},
      {file, 2, 0, "", MF_SEPARATOR},
      {file, 3, kExit, "E&xit", MF_ENABLED},
      {help, 0, kAbout, "&About", MF_CHECKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GetMenuItemID(c.menu, c.pos), c.id);
    // Prefilled so that the separator's empty text has to be written by the call; an untouched
    // buffer would still read "x".
    char buf[64] = "x";
    GetMenuStringA(c.menu, c.pos, buf, sizeof buf, MF_BYPOSITION);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(GetMenuState(c.menu, c.pos, MF_BYPOSITION), c.state);
  }
  // By command the whole tree is searched; the pop-up reports its item count.
  EXPECT_EQ(GetMenuState(m, kAbout, MF_BYCOMMAND), (UINT)MF_CHECKED);
  // For a pop-up the low byte holds the flags and the next byte the item count: File has four
  // entries, separator included, giving 0x10 | 0x400 = 0x410.
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), (UINT)(MF_POPUP | (4 << 8)));
  // CheckMenuItem and EnableMenuItem return the previous state, so the values expected here are
  // the template's; -1 means no such command.
  EXPECT_EQ(CheckMenuItem(m, kAbout, MF_UNCHECKED), (DWORD)MF_CHECKED);
  EXPECT_EQ(EnableMenuItem(m, kSave, MF_ENABLED), (BOOL)MF_GRAYED);
  EXPECT_EQ(GetMenuState(m, kSave, MF_BYCOMMAND), (UINT)MF_ENABLED);
  EXPECT_EQ(CheckMenuItem(m, 4242, MF_CHECKED), (DWORD)-1);
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(IsMenu(file));  // destroyed with its owner
}

TEST_F(Menus, BuiltAtRunTime) {
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(m, MF_STRING, 1, "one"));
  ASSERT_TRUE(AppendMenuA(m, MF_STRING, 3, "three"));
  ASSERT_TRUE(InsertMenuA(m, 3, MF_BYCOMMAND | MF_STRING, 2, "two"));  // before the item with command 3
  ASSERT_TRUE(InsertMenuA(m, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  // The fields are filled by position: 4 is the command and 0x55 the item data. The cast is needed
  // because dwTypeData is not const, being an output buffer in GetMenuItemInfoA.
  MENUITEMINFOA mi{sizeof mi, MIIM_ID | MIIM_STRING | MIIM_DATA, 0, 0, 4, nullptr, nullptr, nullptr, 0x55,
                   const_cast<char*>("four"), 0, nullptr};
  // A position past the end appends. The commands go from 1,3 to 1,2,3, then 0,1,2,3 with the
  // separator in front, and now 0,1,2,3,4.
  ASSERT_TRUE(InsertMenuItemA(m, 99, TRUE, &mi));
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(m); i++) ids.push_back(GetMenuItemID(m, i));
  EXPECT_EQ(ids, (std::vector<UINT>{0, 1, 2, 3, 4}));
  ASSERT_TRUE(ModifyMenuA(m, 2, MF_BYCOMMAND | MF_STRING, 20, "twenty"));
  char buf[16];
  GetMenuStringA(m, 20, buf, sizeof buf, MF_BYCOMMAND);
  EXPECT_STREQ(buf, "twenty");
  MENUITEMINFOA got{sizeof got, MIIM_DATA | MIIM_STRING};
  char text[8];
  got.dwTypeData = text;
  // On input cch is the buffer's capacity including the terminator; "four" needs 5 of the 8.
  got.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(m, 4, FALSE, &got));
  EXPECT_EQ(got.dwItemData, 0x55u);
  EXPECT_STREQ(text, "four");
  EXPECT_TRUE(CheckMenuRadioItem(m, 1, 4, 3, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(m, 3, MF_BYCOMMAND), (UINT)(MF_CHECKED | MFT_RADIOCHECK));
  // Five items less the separator leave four; the failed removal of command 77 changes nothing.
  EXPECT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
  EXPECT_FALSE(RemoveMenu(m, 77, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(m), 4);
  DestroyMenu(m);
  EXPECT_EQ(GetMenuItemCount(m), -1);
}

TEST_F(Menus, MenuBarReservesItsRowAndDrawsIt) {
  HMENU m = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
  window(m);
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  RECT want = {0, 0, 300, 200};
  AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, TRUE, 0);
  // AdjustWindowRectEx tells how much height the frame, caption and menu bar add to a 200-pixel
  // client area. The window itself is 200 high, so that amount is taken off: if the extra were 58,
  // the client height would be 142.
  EXPECT_EQ(cr.bottom, 200 - (want.bottom - want.top - 200));
  POINT c = {0, 0};
  ClientToScreen(h, &c);
  // The "File" item lies on the row above the client area: a hit test there says HTMENU.
  RECT item;
  ASSERT_TRUE(GetMenuItemRect(h, m, 0, &item));
  EXPECT_EQ(item.bottom, c.y);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(item.left + 3, item.top + 3)), HTMENU);
  // The bar is drawn in the menu colour with the item's text in the menu text colour.
  std::vector<DWORD> px(300 * 260);
  // Passed by address, so the pixel index below uses cx as the capture leaves it.
  int cx = 300, cy = 260;
  ASSERT_TRUE(w32CaptureWindow(h, FALSE, px.data(), &cx, &cy));
  // (the menu text is black; its glyphs are smoothed, so count dark pixels)
  int inkCount = 0, face = 0;
  DWORD menu = GetSysColor(COLOR_MENU);
  // A COLORREF keeps red in the low byte while the captured pixels have blue there, so the bytes
  // are swapped: 0xC8D0D4 becomes 0xD4D0C8.
  DWORD menuRgb = (GetRValue(menu) << 16) | (GetGValue(menu) << 8) | GetBValue(menu);
  // GetMenuItemRect gives screen coordinates; subtracting the window's origin turns them into
  // positions in the capture.
  for (int y = item.top - wr.top; y < item.bottom - wr.top; y++)
    for (int x = item.left - wr.left; x < item.right - wr.left; x++) {
      DWORD p = px[y * cx + x];
      inkCount += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      face += (p & 0xFFFFFF) == menuRgb;
    }
  EXPECT_GT(inkCount, 10);
  EXPECT_GT(face, (item.right - item.left) * (item.bottom - item.top) / 2);
  // Detaching the bar gives its row back to the client area but does not destroy the menu, so the
  // test has to do that itself.
  SetMenu(h, nullptr);
  RECT cr2;
  GetClientRect(h, &cr2);
  EXPECT_EQ(cr2.bottom - cr.bottom, GetSystemMetrics(SM_CYMENU));
  DestroyMenu(m);
}

// The bar opened by Alt+F; the owner greys or enables Save in WM_INITMENUPOPUP; keys then pick an
// item.  Each row: keys after Alt+F and the command that comes (0: none).
TEST_F(Menus, AltMnemonicOpensTheBarAndKeysChoose) {
  // Opening File with Alt+F highlights Open. Two Downs thus go to Save, which is grey but can be
  // highlighted, then over the separator to Exit, and Enter sends 1003. Rows that choose nothing
  // need two Escapes, one for the pop-up and one for the bar, or the loop would not end.
  struct Case {
    const char* what;
    bool enableSave;
    std::vector<UINT> keys;
    UINT command;
  } cases[] = {
      {"enter on the first item", false, {VK_RETURN}, kOpen},
      {"down passes the grey item and skips the separator", false, {VK_DOWN, VK_DOWN, VK_RETURN}, kExit},
      {"enter on a grey item does nothing", false, {VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}, 0},
      {"enabled by the owner", true, {VK_DOWN, VK_RETURN}, kSave},
      {"up wraps to the last", false, {VK_UP, VK_RETURN}, kExit},
      {"a mnemonic chooses", false, {'X'}, kExit},
      {"a grey item's mnemonic does nothing", false, {'S', VK_ESCAPE, VK_ESCAPE}, 0},
      {"right moves to Help", false, {VK_RIGHT, VK_RETURN}, kAbout},
      {"left wraps to Help", false, {VK_LEFT, VK_RETURN}, kAbout},
      {"escape twice leaves", false, {VK_ESCAPE, VK_ESCAPE}, 0},
      {"alt leaves", false, {VK_MENU}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU m = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    window(m);
    // Leaves the bool alone, so default processing still follows. The handle is compared because
    // Left and Right also open Help, which has no Save.
    gHandler = [&](UINT msg, WPARAM wp, LPARAM, bool*) -> LRESULT {
      if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == GetSubMenu(m, 0))
        EnableMenuItem(m, kSave, c.enableSave ? MF_ENABLED : MF_GRAYED);
      return 0;
    };
    altKey('F');
    for (UINT k : c.keys) key(k);
    w32RunUntilIdle();
    auto cmds = only(WM_COMMAND);
    if (c.command) {
      ASSERT_EQ(cmds.size(), 1u);
      // A high word of 0 marks a command from a menu; an accelerator would put 1 there.
      EXPECT_EQ(cmds[0].wp, MAKEWPARAM(c.command, 0));
    } else {
      EXPECT_TRUE(cmds.empty());
    }
    auto init = only(WM_INITMENUPOPUP);
    ASSERT_GE(init.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HMENU>(init[0].wp), GetSubMenu(m, 0));
    EXPECT_EQ(init[0].lp, MAKELPARAM(0, 0));  // position 0 on the bar, not the system menu
    ASSERT_EQ(only(WM_INITMENU).size(), 1u);
    EXPECT_EQ(reinterpret_cast<HMENU>(only(WM_INITMENU)[0].wp), m);
    EXPECT_EQ(only(WM_ENTERMENULOOP).size(), 1u);
    EXPECT_EQ(only(WM_EXITMENULOOP).size(), 1u);
    // The last WM_MENUSELECT says the menu closed.
    auto sel = only(WM_MENUSELECT);
    ASSERT_FALSE(sel.empty());
    EXPECT_EQ(HIWORD(sel.back().wp), 0xFFFF);
    EXPECT_EQ(sel.back().lp, 0);
    // Each row loads its own menu and window. The handler refers to this row's m and c, so it is
    // dropped before the next row.
    DestroyWindow(h);
    h = nullptr;
    gHandler = nullptr;
    gSeen.clear();
  }
}

TEST_F(Menus, MenuSelectNamesTheHighlightedItem) {
  HMENU m = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
  window(m);
  // Alt+F accounts for the first two selections, the bar item and then Open; Down adds Save. The
  // first Escape closes the pop-up, the second leaves the bar.
  altKey('F');
  key(VK_DOWN);
  key(VK_ESCAPE);
  key(VK_ESCAPE);
  w32RunUntilIdle();
  std::vector<std::pair<UINT, UINT>> sel;  // (item, flags) of each WM_MENUSELECT
  for (const Seen& s : only(WM_MENUSELECT)) sel.push_back({LOWORD(s.wp), HIWORD(s.wp)});
  // The File pop-up (by position, MF_POPUP), Open, then Save (grey, but the keys reach it), then
  // the File pop-up again when Escape closes it, then the end.
  ASSERT_GE(sel.size(), 4u);
  EXPECT_EQ(sel[0], std::make_pair(0u, (UINT)(MF_POPUP | MF_HILITE)));
  EXPECT_EQ(sel[1], std::make_pair(kOpen, (UINT)MF_HILITE));
  EXPECT_EQ(sel[2], std::make_pair(kSave, (UINT)(MF_GRAYED | MF_HILITE)));
  EXPECT_EQ(sel.back(), std::make_pair(0u, 0xFFFFu));
  DestroyMenu(m);
}

TEST_F(Menus, MenuCharAnswersAnUnknownMnemonic) {
  // The high word of the answer is the action and the low word an item position, used by
  // MNC_EXECUTE: position 3 in File is Exit. No File item has Q as its mnemonic, so the owner is
  // asked.
  struct Case {
    LRESULT answer;
    UINT command;
  } cases[] = {
      {MAKELRESULT(3, MNC_EXECUTE), kExit},
      {MAKELRESULT(0, MNC_CLOSE), 0},
      {MAKELRESULT(0, MNC_IGNORE), 0},  // then Escape twice
  };
  for (const Case& c : cases) {
    HMENU m = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    window(m);
    gHandler = [&](UINT msg, WPARAM wp, LPARAM, bool* done) -> LRESULT {
      if (msg != WM_MENUCHAR) return 0;
      // The message carries the typed character, not the virtual key: without Shift, 'Q' arrives
      // as 'q'.
      EXPECT_EQ(LOWORD(wp), 'q');
      EXPECT_EQ(HIWORD(wp), MF_POPUP);
      *done = true;
      return c.answer;
    };
    altKey('F');
    key('Q');
    // MNC_IGNORE keeps the menu open, so only this row needs keys to end the loop.
    if (HIWORD(c.answer) == MNC_IGNORE) {
      key(VK_ESCAPE);
      key(VK_ESCAPE);
    }
    w32RunUntilIdle();
    EXPECT_EQ(only(WM_MENUCHAR).size(), 1u);
    auto cmds = only(WM_COMMAND);
    if (c.command) {
      ASSERT_EQ(cmds.size(), 1u);
      EXPECT_EQ(LOWORD(cmds[0].wp), c.command);
    } else {
      EXPECT_TRUE(cmds.empty());
    }
    EXPECT_EQ(only(WM_EXITMENULOOP).size(), 1u);
    DestroyWindow(h);
    h = nullptr;
    gHandler = nullptr;
    gSeen.clear();
  }
}

TEST_F(Menus, TrackPopupMenuReturnsTheCommand) {
  window(nullptr);
  HMENU p = CreatePopupMenu();
  AppendMenuA(p, MF_STRING, 7, "&Copy");
  AppendMenuA(p, MF_STRING | MF_GRAYED, 8, "&Paste");
  AppendMenuA(p, MF_STRING, 9, "Select &all");
  // With TPM_RETURNCMD the result is the chosen command, or 0 on cancel, and no WM_COMMAND
  // arrives. Without it the result is just TRUE, hence 1, and command 7 comes as a message.
  // Nothing is highlighted at first, so a single Down lands on Copy.
  struct Case {
    const char* what;
    std::vector<UINT> keys;
    bool click;  // click the third item instead
    UINT flags;
    UINT result;
    size_t commands;
  } cases[] = {
      {"down and enter", {VK_DOWN, VK_RETURN}, false, TPM_RETURNCMD, 7, 0},
      {"mnemonic", {'A'}, false, TPM_RETURNCMD, 9, 0},
      {"escape", {VK_ESCAPE}, false, TPM_RETURNCMD, 0, 0},
      {"click", {}, true, TPM_RETURNCMD, 9, 0},
      {"posted command without RETURNCMD", {VK_DOWN, VK_RETURN}, false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSeen.clear();
    // Queued before the call, since TrackPopupMenu does not return until the menu is closed.
    for (UINT k : c.keys) key(k);
    if (c.click) {
      // The item has a place on the screen only once the pop-up is shown, so the click is worked
      // out from inside the loop.
      gOnIdle = [&] {
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(h, p, 2, &r));
        w32InjectMouse(WM_MOUSEMOVE, r.left + 5, r.top + 3, 0);
        w32InjectMouse(WM_LBUTTONDOWN, r.left + 5, r.top + 3, 0);
        w32InjectMouse(WM_LBUTTONUP, r.left + 5, r.top + 3, 0);
      };
    }
    BOOL got = TrackPopupMenu(p, c.flags, 120, 120, 0, h, nullptr);
    EXPECT_EQ((UINT)got, c.result);
    // Without TPM_RETURNCMD the command is posted, so the queue must run before the log is
    // counted.
    w32RunUntilIdle();
    auto cmds = only(WM_COMMAND);
    ASSERT_EQ(cmds.size(), c.commands);
    if (c.commands) EXPECT_EQ(LOWORD(cmds[0].wp), 7);
    EXPECT_EQ(only(WM_INITMENUPOPUP).size(), 1u);
    EXPECT_EQ(only(WM_ENTERMENULOOP).at(0).wp, (WPARAM)TRUE);  // TRUE: a TrackPopupMenu loop
  }
  DestroyMenu(p);
}

// The pop-up menu windows on the screen.
BOOL CALLBACK addPopup(HWND w, LPARAM to) {
  // "#32768" is the system's window class for menus. The enumeration passes the result vector
  // through the LPARAM and goes on as long as TRUE is returned.
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) ((std::vector<HWND>*)to)->push_back(w);
  return TRUE;
}
std::vector<HWND> popups() {
  std::vector<HWND> out;
  EnumWindows(&addPopup, (LPARAM)&out);
  return out;
}

// A pop-up's window answers MN_GETHMENU with its menu (how a driver of the program finds the items
// of a context menu it did not make); the menus beneath it and other windows answer 0.
TEST_F(Menus, APopupWindowNamesItsMenu) {
  window(nullptr);
  HMENU p = CreatePopupMenu(), sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 11, "Inner");
  AppendMenuA(p, MF_STRING, 7, "&Copy");
  AppendMenuA(p, MF_POPUP, (UINT_PTR)sub, "&More");
  HWND outer = nullptr, inner = nullptr;
  // ownerMenu starts at -1 so that the 0 expected later must have come from the window's answer.
  LRESULT outerMenu = 0, innerMenu = 0, ownerMenu = -1;
  gOnIdle = [&] {
    std::vector<HWND> shown = popups();
    if (shown.size() == 1) outer = shown[0];
    outerMenu = outer ? SendMessageA(outer, MN_GETHMENU, 0, 0) : 0;
    ownerMenu = SendMessageA(h, MN_GETHMENU, 0, 0);
    // The second stage runs at a later idle, after the keys below have moved to More and opened
    // its submenu. It takes the pop-up that is not outer as the inner one, then closes both with
    // two Escapes.
    gOnIdle = [&] {
      for (HWND w : popups())
        if (w != outer) inner = w;
      innerMenu = inner ? SendMessageA(inner, MN_GETHMENU, 0, 0) : 0;
      key(VK_ESCAPE);
      key(VK_ESCAPE);
    };
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RIGHT);
  };
  TrackPopupMenu(p, TPM_RETURNCMD, 120, 120, 0, h, nullptr);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ((HMENU)outerMenu, p);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ((HMENU)innerMenu, sub);
  EXPECT_EQ(ownerMenu, 0);
  // Destroys sub as well, since it is attached to p.
  DestroyMenu(p);
}

TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  window(nullptr);
  HMENU p = CreatePopupMenu();
  // For an owner-drawn item the text argument is an opaque value that comes back as itemData, so
  // it need not point to anything.
  AppendMenuA(p, MF_OWNERDRAW, 31, reinterpret_cast<LPCSTR>(0x1234));
  AppendMenuA(p, MF_STRING, 32, "plain");
  gHandler = [&](UINT msg, WPARAM, LPARAM lp, bool* done) -> LRESULT {
    if (msg == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      EXPECT_EQ(mi->CtlType, (UINT)ODT_MENU);
      EXPECT_EQ(mi->itemID, 31u);
      EXPECT_EQ(mi->itemData, 0x1234u);
      // The owner's height sets the row: the 30 given here is expected again in the drawing
      // rectangle and from GetMenuItemRect.
      mi->itemWidth = 80;
      mi->itemHeight = 30;
      *done = true;
      return TRUE;
    }
    if (msg == WM_DRAWITEM) {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      EXPECT_EQ(di->itemData, 0x1234u);
      EXPECT_EQ(di->rcItem.bottom - di->rcItem.top, 30);
      FillRect(di->hDC, &di->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH));
      *done = true;
      return TRUE;
    }
    return 0;
  };
  key(VK_DOWN);
  gOnIdle = [&] {
    // UpdateWindow paints at once instead of waiting for the queue, so WM_DRAWITEM is sent before
    // Enter closes the menu.
    UpdateWindow(GetCapture());
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(h, p, 0, &r));
    EXPECT_EQ(r.bottom - r.top, 30);
    key(VK_RETURN);
  };
  // Drawing happens when the pop-up paints: let the loop dispatch its paint before Enter.
  EXPECT_EQ(TrackPopupMenu(p, TPM_RETURNCMD, 100, 100, 0, h, nullptr), 31);
  // Only item 31 is measured, and once; drawing may repeat, for instance when the highlight
  // changes.
  EXPECT_EQ(only(WM_MEASUREITEM).size(), 1u);
  EXPECT_GE(only(WM_DRAWITEM).size(), 1u);
  DestroyMenu(p);
}

TEST_F(Menus, SystemMenuAndNoClose) {
  window(nullptr);
  HMENU s = GetSystemMenu(h, FALSE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetSystemMenu(h, FALSE), s);
  EXPECT_NE(GetMenuState(s, SC_CLOSE, MF_BYCOMMAND), (UINT)-1);
  // CS_NOCLOSE switched on at run time: SC_CLOSE is ignored.
  SetClassLongA(h, GCL_STYLE, GetClassLongA(h, GCL_STYLE) | CS_NOCLOSE);
  SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(IsWindow(h));
  // The style belongs to the class, which outlives this window, so it is cleared again. The same
  // SC_CLOSE now takes the default path and destroys the window before SendMessageA returns.
  SetClassLongA(h, GCL_STYLE, GetClassLongA(h, GCL_STYLE) & ~CS_NOCLOSE);
  SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(h));
  h = nullptr;
}

}  // namespace
