// The IDE's enhanced tab controls: hot tracking and the close glyph driven by mouse input with
// time stamps and fired timers (never by waiting), the context menu of the file tabs, and a
// picture of a painted tab strip.
#include "ide.h"

#include <services.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<UINT> gCommands;    // WM_COMMAND ids the main window received
std::vector<UINT> gNotified;    // WM_NOTIFY codes from the tab control
HMENU gMenu;
std::string gMenuItems;

LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      gCommands.push_back(LOWORD(wp));
      return 0;
    case WM_DRAWITEM:
      ideDrawTab(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_NOTIFY:
      gNotified.push_back(reinterpret_cast<NMHDR*>(lp)->code);
      return 0;
    case WM_INITMENUPOPUP:
      gMenu = reinterpret_cast<HMENU>(wp);
      break;
    case WM_ENTERIDLE:
      if (wp == MSGF_MENU && gMenu && gMenuItems.empty()) {
        int n = GetMenuItemCount(gMenu);
        for (int i = 0; i < n; i++) {
          UINT state = GetMenuState(gMenu, i, MF_BYPOSITION);
          if (!gMenuItems.empty()) gMenuItems += ' ';
          if (state & MF_SEPARATOR) {
            gMenuItems += '-';
            continue;
          }
          gMenuItems += std::to_string(GetMenuItemID(gMenu, i)) + ((state & MF_GRAYED) ? "*" : "");
        }
        w32InjectKey(VK_ESCAPE, TRUE);
        w32InjectKey(VK_ESCAPE, FALSE);
      }
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class EnhancedTabs : public testing::Test {
 protected:
  void SetUp() override {
    gIdeInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExA(nullptr, WC_TABCONTROLA, &info)) << "no tab control in the layer";
    WNDCLASSA wc{};
    wc.lpfnWndProc = mainProc;
    wc.hInstance = gIdeInstance;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ZqUiTabsMain";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, "ZqUiTabsMain", IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 460, 140,
                           nullptr, nullptr, gIdeInstance, nullptr);
    ASSERT_NE(main, nullptr);
    gIdeMainWindow = main;
    tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | TCS_BOTTOM | TCS_HOTTRACK, 10, 10, 420, 80,
                          main, (HMENU)101, gIdeInstance, nullptr);
    ASSERT_NE(tab, nullptr);
    SendMessageA(tab, WM_SETFONT, (WPARAM)GetStockObject(ANSI_VAR_FONT), 0);
    images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
    if (images) {
      ImageList_AddIcon(images, LoadIconA(gIdeInstance, MAKEINTRESOURCEA(184)));
      ImageList_AddIcon(images, LoadIconA(gIdeInstance, MAKEINTRESOURCEA(185)));
      (void)TabCtrl_SetImageList(tab, images);
    }
    const char* names[] = {"alpha.zq", "beta.zq", "gamma.zqq"};
    for (int i = 0; i < 3; i++) {
      docs[i] = EdiOpenWindow(names[i], nullptr, nullptr);
      EdiSetFlags(docs[i], IDE_EDITOR_MODULE);
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
      item.pszText = const_cast<LPSTR>(names[i]);
      item.iImage = i == 0 ? 0 : -1;
      item.lParam = (LPARAM)docs[i];
      TabCtrl_InsertItem(tab, i, &item);
    }
    TabCtrl_SetCurSel(tab, 0);
    tabEnhance(tab, 1);
    rec = tabSetCloseCommand(tab, 40404);
    ASSERT_NE(rec, nullptr);
    w32RunUntilIdle();
    gCommands.clear();
    gNotified.clear();
    time = GetTickCount();
  }
  void TearDown() override {
    if (main) DestroyWindow(main);
    for (EdiDoc* d : docs)
      if (d) EdiFileClose(d);
    if (images) ImageList_Destroy(images);
    ghwndFilesTab = nullptr;
    gIdeMainWindow = nullptr;
    w32RunUntilIdle();
  }
  RECT itemRect(int i) {
    RECT r{};
    TabCtrl_GetItemRect(tab, i, &r);
    return r;
  }
  POINT screen(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
  // The mouse at a point of the tab control (client coordinates), stamped 10 ms after the last.
  void moveTo(int x, int y, HWND w = nullptr) {
    POINT p = screen(w ? w : tab, x, y);
    w32InjectMouseAt(WM_MOUSEMOVE, p.x, p.y, 0, time += 10);
    w32RunUntilIdle();
  }
  void click(int x, int y) {
    moveTo(x, y);
    POINT p = screen(tab, x, y);
    w32InjectMouseAt(WM_LBUTTONDOWN, p.x, p.y, 0, time += 10);
    w32InjectMouseAt(WM_LBUTTONUP, p.x, p.y, 0, time += 10);
    w32RunUntilIdle();
  }
  void fireTimers() {
    w32FireTimers(0);
    w32RunUntilIdle();
  }
  std::vector<int> itemImages() {
    std::vector<int> out;
    for (int i = 0; i < TabCtrl_GetItemCount(tab); i++) {
      TCITEMA item{};
      item.mask = TCIF_IMAGE;
      TabCtrl_GetItem(tab, i, &item);
      out.push_back(item.iImage);
    }
    return out;
  }
  void setImageOf(int i, int image) {
    TCITEMA item{};
    item.mask = TCIF_IMAGE;
    item.iImage = image;
    TabCtrl_SetItem(tab, i, &item);
  }
  POINT centre(int i) {
    RECT r = itemRect(i);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A point inside the selected tab's glyph square (left + 2 to + 18, bottom - 18 to - 2).
  POINT inGlyph(int i) {
    RECT r = itemRect(i);
    return {r.left + 9, r.bottom - 6};
  }

  HWND main = nullptr, tab = nullptr;
  HIMAGELIST images = nullptr;
  EdiDoc* docs[3] = {};
  IdeTabRecord* rec = nullptr;
  DWORD time = 0;
};

TEST_F(EnhancedTabs, HotTrackingFollowsTheMouseAndEndsOnATimerTick) {
  EXPECT_EQ(rec->hotItem, -1);
  POINT c1 = centre(1), c2 = centre(2);
  moveTo(c1.x, c1.y);
  EXPECT_EQ(rec->hotItem, 1);
  RECT r1 = itemRect(1);
  EXPECT_TRUE(EqualRect(&rec->hotRect, &r1));
  fireTimers();  // still over it: stays hot
  EXPECT_EQ(rec->hotItem, 1);
  moveTo(c2.x, c2.y);
  EXPECT_EQ(rec->hotItem, 2);
  // Off the control: the tab hears nothing until its timer ticks.
  moveTo(5, 120, main);
  EXPECT_EQ(rec->hotItem, 2);
  fireTimers();
  EXPECT_EQ(rec->hotItem, -1);
  // With the system's painting there is no hot tab.
  tabEnhance(tab, 0);
  moveTo(c1.x, c1.y);
  EXPECT_EQ(rec->hotItem, -1);
}

TEST_F(EnhancedTabs, TheCloseGlyphLightsUpAndAClickOnItClosesTheTab) {
  using V = std::vector<int>;
  for (int custom : {1, 0}) {
    SCOPED_TRACE(custom ? "custom painting" : "system painting");
    tabEnhance(tab, custom);
    TabCtrl_SetCurSel(tab, 0);
    RECT r0 = itemRect(0);
    POINT g = inGlyph(0);
    moveTo(r0.right - 4, g.y);  // on the selected tab, beside the glyph
    EXPECT_EQ(itemImages(), (V{0, -1, -1}));
    moveTo(g.x, g.y);
    EXPECT_EQ(itemImages(), (V{1, -1, -1}));
    RECT square;
    SetRect(&square, r0.left + 2, r0.bottom - 18, r0.left + 18, r0.bottom - 2);
    EXPECT_TRUE(EqualRect(&rec->glyphSquare, &square));
    moveTo(5, 120, main);  // gone without a move over the tab: the timer puts the plain glyph back
    EXPECT_EQ(itemImages(), (V{1, -1, -1}));
    fireTimers();
    EXPECT_EQ(itemImages(), (V{0, -1, -1}));

    gCommands.clear();
    click(r0.right - 4, g.y);  // elsewhere on the selected tab: only selects
    EXPECT_EQ(gCommands, std::vector<UINT>{});
    click(g.x, g.y);
    EXPECT_EQ(gCommands, std::vector<UINT>{40404});
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);

    // A click on a tab without an image selects it and gives it the glyph.
    gCommands.clear();
    POINT g2 = inGlyph(2);
    click(g2.x, g2.y);
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 2);
    EXPECT_EQ(itemImages()[2], 0);
    EXPECT_EQ(gCommands, std::vector<UINT>{});
    setImageOf(0, -1);
  }
  // Without a close command: no glyph.
  tabSetCloseCommand(tab, 0);
  TabCtrl_SetCurSel(tab, 1);
  setImageOf(2, -1);
  POINT g1 = inGlyph(1);
  click(g1.x, g1.y);
  EXPECT_EQ(itemImages(), (V{-1, -1, -1}));
  EXPECT_EQ(gCommands, std::vector<UINT>{});
}

TEST_F(EnhancedTabs, FileTabsMenuActivatesTheTabUnderTheCursor) {
  ghwndFilesTab = tab;
  struct Case {
    int tab;
    DWORD flags;
    std::string menu;
  } cases[] = {
      {1, IDE_EDITOR_MODULE, "40404 40405 40407 - 40030 40049 - 40406"},
      {2, IDE_EDITOR_MODULE | IDE_EDITOR_LISTING, "40404 40405 40407 - 40030 40049 - 40406*"},
      {2, IDE_EDITOR_MODULE, "40404 40405 40407 - 40030 40049 - 40406"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    EdiSetFlags(docs[c.tab], c.flags);
    bool change = TabCtrl_GetCurSel(tab) != c.tab;
    gNotified.clear();
    gMenu = nullptr;
    gMenuItems.clear();
    POINT p = centre(c.tab);
    ClientToScreen(tab, &p);
    SetCursorPos(p.x, p.y);
    EXPECT_EQ(ideContextMenu(tab, main), 1);
    w32RunUntilIdle();
    EXPECT_EQ(TabCtrl_GetCurSel(tab), c.tab);
    if (change) {
      EXPECT_EQ(gNotified, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    } else {
      EXPECT_EQ(gNotified, std::vector<UINT>{});
    }
    EXPECT_EQ(gMenuItems, c.menu);
  }
  // Beside the tabs: nothing.
  POINT p = screen(tab, 410, 5);
  SetCursorPos(p.x, p.y);
  gMenu = nullptr;
  EXPECT_EQ(ideContextMenu(tab, main), 0);
  EXPECT_EQ(gMenu, nullptr);
}

TEST_F(EnhancedTabs, PictureOfAStripWithAHotTabAndTheGlyph) {
  // The hot tab's frame is in the IDE's hot-track colour (Customize), not the system's.
  int* hotTrack = settingsInt("Customize", "colorhottrack");
  ASSERT_TRUE(hotTrack);
  int savedHot = *hotTrack;
  *hotTrack = RGB(200, 40, 90);
  TabCtrl_SetCurSel(tab, 0);
  POINT g = inGlyph(0);
  moveTo(g.x, g.y);
  POINT c = centre(2);
  moveTo(c.x, c.y);
  EXPECT_EQ(rec->hotItem, 2);
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  w32RunUntilIdle();
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(tab, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px(cx * cy);
  ASSERT_TRUE(w32CaptureWindow(tab, TRUE, px.data(), &cx, &cy));
  auto rgb = [](COLORREF c) { return (DWORD)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
  auto at = [&](int x, int y) { return px[y * cx + x] & 0xFFFFFF; };
  EXPECT_EQ(at(cx - 10, 5), rgb(GetSysColor(COLOR_BTNFACE))) << "the display area erased with the button face";
  EXPECT_EQ(at(0, 0), rgb(GetSysColor(COLOR_BTNHIGHLIGHT))) << "the frame's highlight line";
  RECT r2 = itemRect(2);
  EXPECT_EQ(at(r2.left + 1, (r2.top + r2.bottom) / 2), rgb(RGB(200, 40, 90))) << "the hot tab's frame";
  *hotTrack = savedHot;
#ifdef ZQ_SCREENSHOTS
  CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(tab, FALSE, ZQ_SCREENSHOTS "/ide_tabs.png"));
#endif
}

// With solid hot tracking the hot tab is filled with the hot-track colour and its name shows on
// it in the highlight text colour; a plain hot tab keeps its name in the hot-track colour.
TEST_F(EnhancedTabs, AHotTabShowsItsName) {
  DWORD saved = gIDEFlags;
  struct Case {
    const char* what;
    bool solid;
    int text;  // the system colour of the name's pixels
  };
  const Case cases[] = {{"solid hot tracking", true, COLOR_HIGHLIGHTTEXT}, {"framed hot tab", false, COLOR_HOTLIGHT}};
  auto rgb = [](COLORREF c) { return (DWORD)(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
  // Within a small distance of the colour in every channel (the text is smoothed at its edges).
  auto near = [](DWORD a, DWORD b) {
    for (int shift : {0, 8, 16})
      if (std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 40) return false;
    return true;
  };
  for (const Case& c : cases) {
    gIDEFlags = c.solid ? (saved | IdeFlagSolidHotTrack) : (saved & ~(DWORD)IdeFlagSolidHotTrack);
    POINT p = centre(1);
    moveTo(p.x, p.y);
    ASSERT_EQ(rec->hotItem, 1) << c.what;
    RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    int cx = 0, cy = 0;
    ASSERT_TRUE(w32CaptureWindow(tab, TRUE, nullptr, &cx, &cy));
    std::vector<DWORD> px(cx * cy);
    ASSERT_TRUE(w32CaptureWindow(tab, TRUE, px.data(), &cx, &cy));
    RECT r = itemRect(1);
    int named = 0;
    for (int y = r.top + 3; y < r.bottom - 3; y++)
      for (int x = r.left + 5; x < r.right - 5; x++)
        if (near(px[y * cx + x], rgb(GetSysColor(c.text)))) named++;
    EXPECT_GT(named, 10) << c.what << ": the name's pixels";
#ifdef ZQ_SCREENSHOTS
    CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
    EXPECT_TRUE(w32CaptureWindowPng(tab, FALSE, c.solid ? ZQ_SCREENSHOTS "/ide_tabs_hot_solid.png"
                                                        : ZQ_SCREENSHOTS "/ide_tabs_hot_framed.png"));
#endif
    moveTo(r.right + 200, r.bottom + 200, main);
    fireTimers();
  }
  gIDEFlags = saved;
}

TEST_F(EnhancedTabs, TheTitleNamesTheActiveFile) {
  ghwndFilesTab = tab;
  TabCtrl_SetCurSel(tab, 1);
  ideUpdateMainTitle();
  char title[MAX_PATH + 64];
  GetWindowTextA(main, title, sizeof title);
  EXPECT_EQ(std::string(title), std::string(IDE_CAPTION " - [") + EdiGetFileName(docs[1]) + "]");
  ghwndFilesTab = nullptr;
  ideUpdateMainTitle();
  GetWindowTextA(main, title, sizeof title);
  EXPECT_STREQ(title, IDE_CAPTION);
}

// Owner-drawn file tabs: the query file's tab text is red.
TEST_F(EnhancedTabs, OwnerDrawnTabsShowTheQueryFileInRed) {
  ghwndFilesTab = tab;
  tabEnhance(tab, 0);
  SetWindowLongA(tab, GWL_STYLE, GetWindowLongA(tab, GWL_STYLE) | TCS_OWNERDRAWFIXED);
  EdiSetFlags(docs[2], IDE_EDITOR_QUERY);
  RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  w32RunUntilIdle();
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(tab, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px(cx * cy);
  ASSERT_TRUE(w32CaptureWindow(tab, TRUE, px.data(), &cx, &cy));
  auto redIn = [&](int i) {
    RECT r = itemRect(i);
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, cy); y++)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, cx); x++)
        if (((px[y * cx + x] >> 16) & 0xFF) > 160 && ((px[y * cx + x] >> 8) & 0xFF) < 90 && (px[y * cx + x] & 0xFF) < 90)
          n++;  // red, or red smoothed into the background at the glyphs' edges
    return n;
  };
  EXPECT_GT(redIn(2), 5);
  EXPECT_EQ(redIn(0), 0);
  EXPECT_EQ(redIn(1), 0);
  ghwndFilesTab = nullptr;
}

}  // namespace
