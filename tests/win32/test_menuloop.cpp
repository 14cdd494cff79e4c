// The menu loop as a menu band on a toolbar drives it: TrackPopupMenuEx with the thread's
// WH_MSGFILTER hook seeing the loop's mouse messages over another window (screen coordinates),
// swallowing a click there, and ending the menu with EndMenu; items made owner-drawn when the
// pop-up opens; WM_MENUCHAR answers for owner-drawn items; keyboard navigation; WM_MENUSELECT
// with 0xFFFF and no menu when it closes.  Also Alt and a letter on a window without a menu,
// key names, and DrawStateA.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> gSeen;
std::function<LRESULT(UINT, WPARAM, LPARAM, bool*)> gHandler;
std::function<void()> gOnIdle;  // once, at the next WM_ENTERIDLE of a menu loop
std::function<BOOL(MSG*)> gFilter;  // the WH_MSGFILTER hook's MSGF_MENU messages
int gToolbarClicks = 0;

LRESULT CALLBACK ownerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_MEASUREITEM:
    case WM_DRAWITEM: gSeen.push_back({m, wp, lp}); break;
    case WM_ENTERIDLE:
      if (wp == MSGF_MENU && gOnIdle) {
        auto f = gOnIdle;
        gOnIdle = nullptr;
        f();
      }
      return 0;
    default: break;
  }
  if (gHandler) {
    bool done = false;
    LRESULT r = gHandler(m, wp, lp, &done);
    if (done) return r;
  }
  if (m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) return 0;
  return DefWindowProcA(h, m, wp, lp);
}

LRESULT CALLBACK toolbarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONDOWN) gToolbarClicks++;
  return DefWindowProcA(h, m, wp, lp);
}

LRESULT CALLBACK filterProc(int code, WPARAM wp, LPARAM lp) {
  if (code == MSGF_MENU && gFilter && gFilter(reinterpret_cast<MSG*>(lp))) return TRUE;
  return CallNextHookEx(nullptr, code, wp, lp);
}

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

BOOL CALLBACK addPopup(HWND w, LPARAM to) {
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (std::strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(to)->push_back(w);
  return TRUE;
}
size_t popupsShown() {
  std::vector<HWND> out;
  EnumWindows(&addPopup, reinterpret_cast<LPARAM>(&out));
  return out.size();
}

constexpr UINT kMenuFlags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_RIGHTBUTTON;

class MenuLoop : public testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gHandler = nullptr;
    gOnIdle = nullptr;
    gFilter = nullptr;
    gToolbarClicks = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ownerProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZqMenuLoopOwner";
    RegisterClassA(&wc);
    wc.lpfnWndProc = toolbarProc;
    wc.lpszClassName = "ZqMenuLoopBand";
    RegisterClassA(&wc);
    h = CreateWindowExA(0, "ZqMenuLoopOwner", "menu loop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 300, nullptr,
                        nullptr, nullptr, nullptr);
    band = CreateWindowExA(0, "ZqMenuLoopBand", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 26, h, nullptr, nullptr, nullptr);
    SetFocus(h);
    hook = SetWindowsHookExA(WH_MSGFILTER, filterProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    w32RunUntilIdle();
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 11, "&New");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 12, "&Save");
    AppendMenuA(menu, MF_STRING, 13, "E&xit");
    gSeen.clear();
  }
  void TearDown() override {
    UnhookWindowsHookEx(hook);
    DestroyMenu(menu);
    DestroyWindow(h);
    w32RunUntilIdle();
    gFilter = nullptr;
    gHandler = nullptr;
  }
  // A point of the band window on the screen.
  POINT onBand(int x = 150, int y = 13) {
    POINT p = {x, y};
    ClientToScreen(band, &p);
    return p;
  }
  // Opens the menu under the band; the pop-up's command, 0 for none.
  UINT track(UINT flags = kMenuFlags | TPM_RETURNCMD) {
    POINT p = onBand(10, 26);
    return static_cast<UINT>(TrackPopupMenuEx(menu, flags, p.x, p.y, h, nullptr));
  }
  HWND h = nullptr, band = nullptr;
  HHOOK hook = nullptr;
  HMENU menu = nullptr;
};

// The hook sees the loop's mouse moves over the band, at screen coordinates in both the point
// and lParam; EndMenu called from it closes the menu, TrackPopupMenuEx returns without a command,
// and the owner hears WM_MENUSELECT with 0xFFFF and no menu last.
TEST_F(MenuLoop, FilterSeesMovesOverAnotherWindowAndEndMenuCloses) {
  POINT target = onBand();
  std::vector<POINT> seenAt, lparamAt;
  gFilter = [&](MSG* m) {
    if (m->message != WM_MOUSEMOVE) return FALSE;
    seenAt.push_back(m->pt);
    lparamAt.push_back(POINT{static_cast<short>(LOWORD(m->lParam)), static_cast<short>(HIWORD(m->lParam))});
    if (WindowFromPoint(m->pt) == band) {
      EXPECT_TRUE(EndMenu());
    }
    return FALSE;
  };
  gOnIdle = [&] { w32InjectMouse(WM_MOUSEMOVE, target.x, target.y, 0); };
  BOOL r = TrackPopupMenuEx(menu, kMenuFlags, target.x - 140, target.y + 20, h, nullptr);
  EXPECT_TRUE(r);
  w32RunUntilIdle();
  ASSERT_EQ(seenAt.size(), 1u);
  EXPECT_EQ(seenAt[0].x, target.x);
  EXPECT_EQ(seenAt[0].y, target.y);
  EXPECT_EQ(lparamAt[0].x, target.x);
  EXPECT_EQ(lparamAt[0].y, target.y);
  EXPECT_EQ(popupsShown(), 0u);
  EXPECT_TRUE(only(WM_COMMAND).empty());
  ASSERT_FALSE(only(WM_MENUSELECT).empty());
  Seen last = only(WM_MENUSELECT).back();
  EXPECT_EQ(HIWORD(last.wp), 0xFFFF);
  EXPECT_EQ(last.lp, 0);
  EXPECT_FALSE(EndMenu()) << "no menu any more";
}

// A click over the band: swallowed by the hook it neither closes the menu nor reaches the band;
// passed on it closes the menu (a click outside) without reaching the band either.
TEST_F(MenuLoop, FilterCanSwallowAClick) {
  for (bool swallow : {true, false}) {
    SCOPED_TRACE(swallow);
    gToolbarClicks = 0;
    POINT target = onBand();
    size_t openAfterClick = 99;
    gFilter = [&](MSG* m) { return swallow && m->message == WM_LBUTTONDOWN && WindowFromPoint(m->pt) == band; };
    gOnIdle = [&] {
      w32InjectMouse(WM_MOUSEMOVE, target.x, target.y, 0);
      w32InjectMouse(WM_LBUTTONDOWN, target.x, target.y, 0);
      w32InjectMouse(WM_LBUTTONUP, target.x, target.y, 0);
      gOnIdle = [&] {
        openAfterClick = popupsShown();
        key(VK_ESCAPE);
      };
    };
    EXPECT_EQ(track(), 0u);
    w32RunUntilIdle();
    // Not swallowed, the loop had ended before it was idle again.
    EXPECT_EQ(openAfterClick, swallow ? 1u : 99u);
    EXPECT_EQ(gToolbarClicks, 0);
    gOnIdle = nullptr;
  }
}

// Items made owner-drawn while the pop-up opens (WM_INITMENUPOPUP) are measured and drawn by the
// owner with their item data; the selected one is drawn selected.
TEST_F(MenuLoop, ItemsMadeOwnerDrawnWhenThePopupOpens) {
  gHandler = [&](UINT m, WPARAM wp, LPARAM lp, bool* done) -> LRESULT {
    if (m == WM_INITMENUPOPUP) {
      HMENU p = reinterpret_cast<HMENU>(wp);
      for (int i = 0; i < GetMenuItemCount(p); i++) {
        MENUITEMINFOA mi{};
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_FTYPE | MIIM_DATA;
        GetMenuItemInfoA(p, static_cast<UINT>(i), TRUE, &mi);
        if (mi.fType & MFT_SEPARATOR) continue;
        mi.fType |= MFT_OWNERDRAW;
        mi.dwItemData = 0x500 + static_cast<ULONG_PTR>(i);
        SetMenuItemInfoA(p, static_cast<UINT>(i), TRUE, &mi);
      }
      return 0;
    }
    if (m == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      mi->itemWidth = 120;
      mi->itemHeight = 23;
      *done = true;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      *done = true;
      return TRUE;
    }
    return 0;
  };
  std::vector<DRAWITEMSTRUCT> drawn;
  gHandler = [&, inner = gHandler](UINT m, WPARAM wp, LPARAM lp, bool* done) -> LRESULT {
    if (m == WM_DRAWITEM) drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
    return inner(m, wp, lp, done);
  };
  RECT item{};
  gOnIdle = [&] {
    key(VK_DOWN);
    gOnIdle = [&] {
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) UpdateWindow(w);
      GetMenuItemRect(h, menu, 0, &item);
      key(VK_RETURN);
    };
  };
  EXPECT_EQ(track(), 11u);
  EXPECT_EQ(item.bottom - item.top, 23);
  EXPECT_EQ(only(WM_MEASUREITEM).size(), 3u) << "the three items, not the separator";
  ASSERT_FALSE(drawn.empty());
  bool selectedDrawn = false;
  for (const DRAWITEMSTRUCT& d : drawn) {
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_MENU));
    EXPECT_EQ(d.itemData, 0x500u + (d.itemID == 11 ? 0 : d.itemID == 12 ? 2 : 3)) << d.itemID;
    if (d.itemID == 11 && (d.itemState & ODS_SELECTED)) selectedDrawn = true;
    if (d.itemID == 12) {
      EXPECT_TRUE(d.itemState & ODS_GRAYED);
    }
  }
  EXPECT_TRUE(selectedDrawn);
}

// WM_MENUCHAR for a key no item has (owner-drawn items have no mnemonic of their own): execute
// an item, select it (Enter then chooses it), ignore the key (the menu stays), close the menu.
TEST_F(MenuLoop, MenuCharAnswersForOwnerDrawnItems) {
  for (int i : {0, 2, 3}) ModifyMenuA(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_OWNERDRAW | GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION),
                                      GetMenuItemID(menu, i), reinterpret_cast<LPCSTR>(static_cast<INT_PTR>(i + 1)));
  struct Case {
    const char* what;
    LRESULT answer;
    bool thenEnter;
    UINT result;
  } cases[] = {
      {"execute", MAKELRESULT(3, MNC_EXECUTE), false, 13},
      {"select", MAKELRESULT(3, MNC_SELECT), true, 13},
      {"select a disabled item", MAKELRESULT(2, MNC_SELECT), true, 0},
      {"ignore", MAKELRESULT(0, MNC_IGNORE), false, 0},
      {"close", MAKELRESULT(0, MNC_CLOSE), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSeen.clear();
    size_t open = 99;
    gHandler = [&](UINT m, WPARAM wp, LPARAM lp, bool* done) -> LRESULT {
      if (m == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        mi->itemWidth = 80;
        mi->itemHeight = 18;
        *done = true;
        return TRUE;
      }
      if (m != WM_MENUCHAR) return 0;
      EXPECT_EQ(LOWORD(wp), 'x');
      EXPECT_TRUE(HIWORD(wp) & MF_POPUP);
      EXPECT_EQ(reinterpret_cast<HMENU>(lp), menu);
      *done = true;
      return c.answer;
    };
    gOnIdle = [&] {
      w32InjectChar(GetCapture(), 'x');
      gOnIdle = [&] {
        open = popupsShown();
        key(c.thenEnter ? VK_RETURN : VK_ESCAPE);
        gOnIdle = [&] { key(VK_ESCAPE); };
      };
    };
    EXPECT_EQ(track(), c.result);
    EXPECT_EQ(only(WM_MENUCHAR).size(), 1u);
    bool stays = HIWORD(c.answer) == MNC_SELECT || HIWORD(c.answer) == MNC_IGNORE;
    EXPECT_EQ(open, stays ? 1u : 99u);
    gOnIdle = nullptr;
  }
}

// Keys in a pop-up: Down and Up move over every item but separators (wrapping), Right opens a
// sub-menu on its first item, Left closes it, Enter on a disabled item chooses nothing, Escape
// closes the pop-up.
TEST_F(MenuLoop, KeyboardNavigation) {
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 21, "&Inner");
  AppendMenuA(sub, MF_STRING, 22, "In&ner two");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
  struct Case {
    const char* what;
    std::vector<UINT> keys;
    UINT result;
  } cases[] = {
      {"first", {VK_DOWN, VK_RETURN}, 11},
      {"over the separator to the disabled item", {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
      {"third", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 13},
      {"up wraps to the last", {VK_DOWN, VK_UP, VK_UP, VK_RETURN}, 13},
      {"down wraps to the first", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 11},
      {"into the sub-menu", {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 22},
      {"into it and back", {VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 13},
      {"escape", {VK_DOWN, VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gOnIdle = [&] {
      for (UINT k : c.keys) key(k);
      gOnIdle = [&] { key(VK_ESCAPE); };
    };
    EXPECT_EQ(track(), c.result);
    gOnIdle = nullptr;
  }
}

// An item with a sub-menu shows the system's arrow, also when its owner draws it, and the mouse
// resting on it opens the sub-menu (on the menu show delay's timer).
TEST_F(MenuLoop, ASubMenuShowsItsArrowAndOpensWhenTheMouseRestsOnIt) {
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 21, "&Inner");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
  const UINT kMore = 4;
  for (bool ownerDrawn : {false, true}) {
    SCOPED_TRACE(ownerDrawn ? "owner-drawn" : "plain");
    gHandler = [&](UINT m, WPARAM wp, LPARAM lp, bool* done) -> LRESULT {
      if (!ownerDrawn) return 0;
      if (m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == menu) {
        MENUITEMINFOA mi{};
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_FTYPE;
        GetMenuItemInfoA(menu, kMore, TRUE, &mi);
        mi.fType |= MFT_OWNERDRAW;
        SetMenuItemInfoA(menu, kMore, TRUE, &mi);
      } else if (m == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        mi->itemWidth = 120;
        mi->itemHeight = 20;
        *done = true;
        return TRUE;
      } else if (m == WM_DRAWITEM) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        FillRect(di->hDC, &di->rcItem, GetSysColorBrush(COLOR_MENU));  // the owner's text left out
        *done = true;
        return TRUE;
      }
      return 0;
    };
    size_t before = 0, after = 0;
    int arrowInk = 0;
    gOnIdle = [&] {
      RECT r;
      ASSERT_TRUE(GetMenuItemRect(h, menu, kMore, &r));
      w32InjectMouse(WM_MOUSEMOVE, r.left + 5, (r.top + r.bottom) / 2, 0);
      gOnIdle = [&] {
        std::vector<HWND> popups;
        EnumWindows(&addPopup, reinterpret_cast<LPARAM>(&popups));
        before = popups.size();
        ASSERT_EQ(popups.size(), 1u);
        UpdateWindow(popups[0]);
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(h, menu, kMore, &item));
        MapWindowPoints(nullptr, popups[0], reinterpret_cast<POINT*>(&item), 2);
        int cx = 0, cy = 0;
        ASSERT_TRUE(w32CaptureWindow(popups[0], TRUE, nullptr, &cx, &cy));
        std::vector<DWORD> px(static_cast<size_t>(cx * cy));
        ASSERT_TRUE(w32CaptureWindow(popups[0], TRUE, px.data(), &cx, &cy));
        for (int y = item.top; y < item.bottom && y < cy; y++)
          for (int x = std::max<int>(0, item.right - 16); x < item.right && x < cx; x++)
            if ((px[static_cast<size_t>(y * cx + x)] & 0xFFFFFF) == 0) arrowInk++;
        w32FireTimers(0);
        gOnIdle = [&] {
          after = popupsShown();
#ifdef ZQ_SCREENSHOTS
          if (ownerDrawn) {
            CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
            EXPECT_TRUE(w32CaptureScreenPng(ZQ_SCREENSHOTS "/menu_submenu_open.png"));
          }
#endif
          key(VK_ESCAPE);
          key(VK_ESCAPE);
        };
      };
    };
    EXPECT_EQ(track(), 0u);
    EXPECT_GT(arrowInk, 4) << "the arrow";
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(after, 2u) << "the sub-menu opened";
    gOnIdle = nullptr;
    gHandler = nullptr;
  }
}

// A right click on an item chooses it with TPM_RIGHTBUTTON only; without, the menu stays open.
TEST_F(MenuLoop, RightButtonChoosesWithTpmRightButtonOnly) {
  for (UINT flags : {UINT{TPM_RIGHTBUTTON}, UINT{0}}) {
    SCOPED_TRACE(flags);
    size_t open = 99;
    gOnIdle = [&] {
      RECT r;
      ASSERT_TRUE(GetMenuItemRect(h, menu, 3, &r));
      w32InjectMouse(WM_MOUSEMOVE, r.left + 5, r.top + 3, 0);
      w32InjectMouse(WM_RBUTTONDOWN, r.left + 5, r.top + 3, 0);
      w32InjectMouse(WM_RBUTTONUP, r.left + 5, r.top + 3, 0);
      gOnIdle = [&] {
        open = popupsShown();
        key(VK_ESCAPE);
      };
    };
    EXPECT_EQ(track(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | flags), flags ? 13u : 0u);
    EXPECT_EQ(open, flags ? 99u : 1u);
    gOnIdle = nullptr;
  }
}

// Alt and a letter on a window without a menu bar still asks the top-level window for the
// keyboard menu with the letter (as a menu band answers it), from the window or a child with the
// focus; with a menu bar the bar opens instead of reaching the window's procedure untouched.
TEST_F(MenuLoop, AltLetterWithoutAMenuReachesSysCommand) {
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20, h, nullptr, nullptr, nullptr);
  for (HWND focus : {h, edit}) {
    SCOPED_TRACE(focus == h ? "window" : "child");
    SetFocus(focus);
    w32RunUntilIdle();
    gSeen.clear();
    w32InjectKey(VK_MENU, TRUE);
    key('F');
    w32InjectKey(VK_MENU, FALSE);
    w32RunUntilIdle();
    auto sys = only(WM_SYSCOMMAND);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(sys[0].wp & 0xFFF0, static_cast<WPARAM>(SC_KEYMENU));
    EXPECT_EQ(sys[0].lp, 'f');
  }
}

// Key names as the menus show accelerators: GetKeyNameText of the virtual key's scan code.
TEST(KeyNames, NamesOfMappedScanCodes) {
  struct Case {
    UINT vk;
    const char* name;
  } cases[] = {
      {VK_CONTROL, "Ctrl"}, {VK_SHIFT, "Shift"}, {VK_MENU, "Alt"},   {VK_F5, "F5"},        {VK_F12, "F12"},
      {VK_SUBTRACT, "Num -"}, {VK_ADD, "Num +"}, {VK_MULTIPLY, "Num *"}, {'A', "A"},       {'7', "7"},
      {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"}, {VK_TAB, "Tab"},     {VK_BACK, "Backspace"},
      {VK_PAUSE, "Pause"},  {VK_OEM_COMMA, ","},
  };
  for (const Case& c : cases) {
    char buf[32] = "?";
    LONG lp = static_cast<LONG>(MapVirtualKeyA(c.vk, 0) << 16);
    int n = GetKeyNameTextA(lp, buf, sizeof buf);
    EXPECT_STREQ(buf, c.name) << c.vk;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.name)));
  }
  char small[3];
  EXPECT_EQ(GetKeyNameTextA(static_cast<LONG>(MapVirtualKeyA(VK_CONTROL, 0) << 16), small, sizeof small), 2);
  EXPECT_STREQ(small, "Ct");
}

// DrawStateA on a memory DC: a bitmap as it is, disabled (its dark shape in the shadow colour
// with the highlight colour one pixel down and right; its light pixels leave the background),
// in one colour; an icon disabled; the image's own size for 0.
TEST(DrawState, BitmapsAndIconsInTheirStates) {
  constexpr int kW = 8;
  auto pixels = [](HDC dc, int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; };
  HDC screen = GetDC(nullptr);
  HDC src = CreateCompatibleDC(screen);
  HBITMAP image = CreateCompatibleBitmap(screen, kW, kW);
  HGDIOBJ oldSrc = SelectObject(src, image);
  RECT all = {0, 0, kW, kW}, dark = {0, 0, 4, 4};
  FillRect(src, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(128, 0, 0));
  FillRect(src, &dark, red);
  SelectObject(src, oldSrc);
  DeleteDC(src);

  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 40, 40);
  HGDIOBJ oldDc = SelectObject(dc, target);
  const COLORREF bg = RGB(0, 0, 255);
  const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  struct Case {
    const char* what;
    UINT flags;
    HBRUSH brush;
    COLORREF atDark, atLight, belowRightOfDark;
  } cases[] = {
      {"normal", DST_BITMAP | DSS_NORMAL, nullptr, RGB(128, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
      {"disabled", DST_BITMAP | DSS_DISABLED, nullptr, shadow, bg, light},
      {"mono", DST_BITMAP | DSS_MONO, green, RGB(0, 200, 0), bg, bg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT t = {0, 0, 40, 40};
    HBRUSH b = CreateSolidBrush(bg);
    FillRect(dc, &t, b);
    DeleteObject(b);
    ASSERT_TRUE(DrawStateA(dc, c.brush, nullptr, reinterpret_cast<LPARAM>(image), 0, 10, 10, 0, 0, c.flags));
    EXPECT_EQ(pixels(dc, 11, 11), c.atDark & 0xFFFFFF);
    EXPECT_EQ(pixels(dc, 16, 16), c.atLight & 0xFFFFFF);
    EXPECT_EQ(pixels(dc, 14, 12), c.belowRightOfDark & 0xFFFFFF) << "the column right of the dark square";
    EXPECT_EQ(pixels(dc, 9, 9), bg & 0xFFFFFF) << "nothing outside";
    EXPECT_EQ(pixels(dc, 10 + kW + 1, 10), bg & 0xFFFFFF);
  }
  // An icon: its opaque pixels are its shape.
  BYTE andBits[8 * 2];  // rows of two bytes (16-bit aligned)
  std::memset(andBits, 0xFF, sizeof andBits);
  for (int y = 0; y < 4; y++) andBits[2 * y] = 0x0F;  // the left half of the top four rows opaque
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, andBits);
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 8);  // black
  ICONINFO ii = {TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  DeleteObject(colour);
  ASSERT_NE(icon, nullptr);
  RECT t = {0, 0, 40, 40};
  HBRUSH b = CreateSolidBrush(bg);
  FillRect(dc, &t, b);
  DeleteObject(b);
  ASSERT_TRUE(DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 10, 10, 0, 0, DST_ICON | DSS_DISABLED));
  EXPECT_EQ(pixels(dc, 11, 11), shadow & 0xFFFFFF);
  EXPECT_EQ(pixels(dc, 14, 12), light & 0xFFFFFF);
  EXPECT_EQ(pixels(dc, 16, 16), bg & 0xFFFFFF);
  DestroyIcon(icon);
  EXPECT_FALSE(DrawStateA(nullptr, nullptr, nullptr, reinterpret_cast<LPARAM>(image), 0, 0, 0, 0, 0, DST_BITMAP));

  SelectObject(dc, oldDc);
  DeleteObject(target);
  DeleteDC(dc);
  DeleteObject(image);
  DeleteObject(red);
  DeleteObject(green);
  ReleaseDC(nullptr, screen);
}

}  // namespace
