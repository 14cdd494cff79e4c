// The tab control driven by its messages and by injected clicks and keys, checked by its item
// rectangles, hit tests and the notifications its parent gets: the selection change the parent
// may refuse, the scroll arrows of tabs that do not fit, owner-drawn tabs, rows of tabs, and an
// application that subclasses the control to paint it itself.
#include "comctl_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using comctl_test::Parent;

std::string tabWord(const NMHDR* nm) {
  switch (nm->code) {
    case TCN_SELCHANGING: return "changing";
    case TCN_SELCHANGE: return "change";
    case TCN_KEYDOWN: return "key" + std::to_string(reinterpret_cast<const NMTCKEYDOWN*>(nm)->wVKey);
    case NM_CLICK: return "click";
    case NM_RCLICK: return "rclick";
    default: return "";
  }
}

class TabControl : public comctl_test::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    Parent::describe = tabWord;
  }
  HWND tabs(DWORD style, RECT r, int n, const char* stem = "Tab ") {
    HWND t = make(WC_TABCONTROLA, style, r);
    for (int i = 0; i < n; i++) {
      std::string s = stem + std::to_string(i);
      TCITEMA it{};
      it.mask = TCIF_TEXT | TCIF_PARAM;
      it.pszText = s.data();
      it.lParam = 100 + i;
      EXPECT_EQ(TabCtrl_InsertItem(t, i, &it), i);
    }
    w32RunUntilIdle();
    Parent::trace.clear();
    return t;
  }
  static RECT rect(HWND t, int i) {
    RECT r{};
    EXPECT_TRUE(TabCtrl_GetItemRect(t, i, &r));
    return r;
  }
  static int textWidth(HWND t, const char* s) {
    HDC dc = GetDC(t);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(t, WM_GETFONT, 0, 0)));
    SIZE sz{};
    GetTextExtentPoint32A(dc, s, lstrlenA(s), &sz);
    SelectObject(dc, old);
    ReleaseDC(t, dc);
    return sz.cx;
  }
  static HWND arrows(HWND t) { return FindWindowExA(t, nullptr, UPDOWN_CLASSA, nullptr); }
  // The first tab whose left edge shows.
  static int firstShown(HWND t) {
    for (int i = 0; i < TabCtrl_GetItemCount(t); i++)
      if (rect(t, i).left >= 0) return i;
    return -1;
  }
};

// Tabs sit side by side from the left edge, as wide as their text and padding; the hit test
// finds them and nothing beside them; the display area lies inside the frame below them.
TEST_F(TabControl, ItemRectanglesHitTestAndDisplayArea) {
  HWND t = tabs(0, {10, 10, 410, 210}, 3, "Page ");
  EXPECT_EQ(TabCtrl_GetCurSel(t), 0);  // the first tab is selected when it comes
  EXPECT_EQ(TabCtrl_GetRowCount(t), 1);
  RECT r0 = rect(t, 0);
  EXPECT_EQ(r0.left, 2);
  EXPECT_EQ(r0.top, 2);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    RECT r = rect(t, i);
    std::string s = "Page " + std::to_string(i);
    EXPECT_EQ(r.right - r.left, textWidth(t, s.c_str()) + 12);  // the default padding, 6 a side
    EXPECT_EQ(r.bottom - r.top, r0.bottom - r0.top);
    if (i) {
      EXPECT_EQ(r.left, rect(t, i - 1).right);
    }
  }
  EXPECT_FALSE(TabCtrl_GetItemRect(t, 3, &r0));

  RECT last = rect(t, 2);
  struct Case {
    POINT p;
    int item;
    UINT flags;
  } cases[] = {
      {centre(rect(t, 0)), 0, TCHT_ONITEMLABEL},
      {centre(rect(t, 1)), 1, TCHT_ONITEMLABEL},
      {{last.right - 1, last.top + 1}, 2, TCHT_ONITEMLABEL},
      {{last.right + 5, last.top + 3}, -1, TCHT_NOWHERE},
      {{50, 150}, -1, TCHT_NOWHERE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    TCHITTESTINFO hi = {c.p, 0};
    EXPECT_EQ(TabCtrl_HitTest(t, &hi), c.item);
    EXPECT_EQ(hi.flags, c.flags);
  }

  RECT display = {0, 0, 400, 200};
  TabCtrl_AdjustRect(t, FALSE, &display);
  EXPECT_EQ(display.top, r0.bottom + 4);
  EXPECT_EQ(display.left, 4);
  EXPECT_EQ(display.right, 396);
  EXPECT_EQ(display.bottom, 196);
  TabCtrl_AdjustRect(t, TRUE, &display);
  RECT whole = {0, 0, 400, 200};
  EXPECT_TRUE(EqualRect(&display, &whole));

  // Tabs at the bottom: the row at the bottom edge, the display area above it.
  HWND b = tabs(TCS_BOTTOM, {10, 220, 410, 400}, 2);
  RECT cr, rb = rect(b, 0);
  GetClientRect(b, &cr);
  EXPECT_EQ(rb.bottom, cr.bottom - 2);
  RECT area = cr;
  TabCtrl_AdjustRect(b, FALSE, &area);
  EXPECT_EQ(area.bottom, rb.top - 4);
  EXPECT_EQ(area.top, 4);
}

// Button-style tabs: from the corner, 3 pixels apart, no frame around the display area; a
// click selects as on tabs.
TEST_F(TabControl, ButtonsSitApartWithoutAFrame) {
  struct Case {
    const char* what;
    DWORD style;
    int left, top, gap, displayGap;
  } cases[] = {
      {"tabs", 0, 2, 2, 0, 4},
      {"buttons", TCS_BUTTONS, 0, 0, 3, 3},
      {"flat buttons", TCS_BUTTONS | TCS_FLATBUTTONS, 0, 0, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND t = tabs(c.style, {10, 10, 410, 210}, 3);
    RECT r0 = rect(t, 0), r1 = rect(t, 1);
    EXPECT_EQ(r0.left, c.left);
    EXPECT_EQ(r0.top, c.top);
    EXPECT_EQ(r1.left, r0.right + c.gap);
    RECT display = {0, 0, 400, 200};
    TabCtrl_AdjustRect(t, FALSE, &display);
    EXPECT_EQ(display.top, r0.bottom + c.displayGap);
    click(t, centre(rect(t, 2)));
    EXPECT_EQ(TabCtrl_GetCurSel(t), 2);
    EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing", "change", "click"}));
    Parent::trace.clear();
    DestroyWindow(t);
  }
}

// Images from the control's image list: a tab with one is wider by the image and the padding,
// the row as high as the image needs, the hit test tells the image from the label, and the
// image is drawn inside the tab.
TEST_F(TabControl, TabImagesComeFromTheImageList) {
  HIMAGELIST il = comctl_test::solidImages(RGB(255, 0, 0));
  ASSERT_TRUE(il) << "no image lists";
  HWND t = tabs(0, {10, 10, 410, 210}, 3);
  int plain = rect(t, 1).right - rect(t, 1).left;
  EXPECT_EQ(TabCtrl_SetImageList(t, il), nullptr);
  EXPECT_EQ(TabCtrl_GetImageList(t), il);
  TCITEMA it{};
  it.mask = TCIF_IMAGE;
  it.iImage = 0;
  ASSERT_TRUE(TabCtrl_SetItem(t, 1, &it));
  RECT r = rect(t, 1);
  EXPECT_EQ(r.right - r.left, plain + 16 + 6);
  EXPECT_GE(r.bottom - r.top, 16 + 6);
  TCHITTESTINFO icon = {{r.left + 6 + 8, (r.top + r.bottom) / 2}, 0};
  TCHITTESTINFO label = {{r.right - 8, (r.top + r.bottom) / 2}, 0};
  EXPECT_EQ(TabCtrl_HitTest(t, &icon), 1);
  EXPECT_EQ(icon.flags, static_cast<UINT>(TCHT_ONITEMICON));
  EXPECT_EQ(TabCtrl_HitTest(t, &label), 1);
  EXPECT_EQ(label.flags, static_cast<UINT>(TCHT_ONITEMLABEL));

  repaint(t);
  EXPECT_EQ(comctl_test::countColour(t, 0xFF0000u, r), std::make_pair(16 * 16, 0));
  DestroyWindow(t);
  ImageList_Destroy(il);
}

// Items inserted, changed, read back and deleted; the selection follows its tab.
TEST_F(TabControl, ItemsAndTheSelection) {
  HWND t = tabs(0, {10, 10, 410, 210}, 3);
  TabCtrl_SetCurSel(t, 1);
  TCITEMA it{};
  it.mask = TCIF_TEXT;
  char text[] = "New";
  it.pszText = text;
  EXPECT_EQ(TabCtrl_InsertItem(t, 0, &it), 0);
  EXPECT_EQ(TabCtrl_GetCurSel(t), 2);  // still "Tab 1"
  EXPECT_EQ(TabCtrl_InsertItem(t, 99, &it), 4);  // past the end: appended

  char buf[16] = {};
  TCITEMA got{};
  got.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
  got.pszText = buf;
  got.cchTextMax = 4;
  ASSERT_TRUE(TabCtrl_GetItem(t, 2, &got));
  EXPECT_STREQ(buf, "Tab");  // cut to the buffer
  EXPECT_EQ(got.lParam, 101);
  EXPECT_EQ(got.iImage, -1);

  TCITEMA set{};
  set.mask = TCIF_PARAM | TCIF_IMAGE;
  set.lParam = 7;
  set.iImage = 3;
  EXPECT_TRUE(TabCtrl_SetItem(t, 2, &set));
  got.cchTextMax = sizeof buf;
  ASSERT_TRUE(TabCtrl_GetItem(t, 2, &got));
  EXPECT_STREQ(buf, "Tab 1");
  EXPECT_EQ(got.lParam, 7);
  EXPECT_EQ(got.iImage, 3);

  EXPECT_TRUE(TabCtrl_DeleteItem(t, 0));
  EXPECT_EQ(TabCtrl_GetCurSel(t), 1);
  EXPECT_TRUE(TabCtrl_DeleteItem(t, 1));  // the selected one: none is selected
  EXPECT_EQ(TabCtrl_GetCurSel(t), -1);
  EXPECT_FALSE(TabCtrl_DeleteItem(t, 9));
  EXPECT_EQ(TabCtrl_SetCurSel(t, 9), -1);
  EXPECT_EQ(TabCtrl_SetCurSel(t, 0), -1);
  EXPECT_EQ(TabCtrl_SetCurSel(t, 1), 0);
  EXPECT_EQ(TabCtrl_GetItemCount(t), 3);
  EXPECT_TRUE(Parent::trace.empty());  // nothing set by a message is notified
  EXPECT_TRUE(TabCtrl_DeleteAllItems(t));
  EXPECT_EQ(TabCtrl_GetItemCount(t), 0);
  EXPECT_EQ(TabCtrl_GetCurSel(t), -1);
}

// A click on another tab asks the parent; a parent that answers non-zero keeps the selection and
// hears no TCN_SELCHANGE.  The keys move the selection the same way while the control has the
// focus.
TEST_F(TabControl, ParentMayRefuseTheSelectionChange) {
  struct Case {
    const char* what;
    LRESULT answer;
    int target, selAfter;
    std::vector<std::string> trace;
  } cases[] = {
      {"allowed", 0, 2, 2, {"changing", "change", "click"}},
      {"refused", 1, 2, 0, {"changing", "click"}},
      {"the selected tab", 0, 0, 0, {"click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND t = tabs(0, {10, 10, 410, 210}, 3);
    LRESULT answer = c.answer;
    int seenSel = -2;
    Parent::answer = [&](const NMHDR* nm) -> LRESULT {
      if (nm->code == TCN_SELCHANGING) {
        seenSel = TabCtrl_GetCurSel(nm->hwndFrom);  // asked before the change
        return answer;
      }
      return 0;
    };
    click(t, centre(rect(t, c.target)));
    EXPECT_EQ(TabCtrl_GetCurSel(t), c.selAfter);
    EXPECT_EQ(Parent::trace, c.trace);
    if (c.target != 0) {
      EXPECT_EQ(seenSel, 0);
    }
    EXPECT_EQ(GetFocus(), t);

    Parent::trace.clear();
    w32InjectKey(VK_RIGHT, TRUE);
    w32InjectKey(VK_RIGHT, FALSE);
    w32RunUntilIdle();
    int next = c.selAfter + 1 < 3 ? c.selAfter + 1 : c.selAfter;
    EXPECT_EQ(TabCtrl_GetCurSel(t), answer ? c.selAfter : next);
    std::vector<std::string> keyTrace = {"key" + std::to_string(VK_RIGHT)};
    if (next != c.selAfter) keyTrace.push_back("changing");
    if (next != c.selAfter && !answer) keyTrace.push_back("change");
    EXPECT_EQ(Parent::trace, keyTrace);
    Parent::answer = nullptr;
    DestroyWindow(t);
  }

  // TCS_FOCUSNEVER: the click selects but leaves the focus where it was; a right click tells.
  HWND t = tabs(TCS_FOCUSNEVER, {10, 10, 410, 210}, 3);
  SetFocus(parent);
  click(t, centre(rect(t, 1)));
  click(t, centre(rect(t, 2)), WM_RBUTTONDOWN, WM_RBUTTONUP);
  EXPECT_EQ(GetFocus(), parent);
  EXPECT_EQ(TabCtrl_GetCurSel(t), 1);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing", "change", "click", "rclick"}));
}

// Single-line tabs that do not fit get an up-down child at the right end; its arrows scroll the
// first tab shown, the hit test follows, and selecting a hidden tab brings it into view.  When the
// control grows to hold them all, the arrows go.
TEST_F(TabControl, OverflowShowsScrollArrowsThatScrollTheTabs) {
  HWND wide = tabs(0, {10, 10, 610, 110}, 4);
  HWND none = arrows(wide);
  EXPECT_TRUE(none == nullptr || !IsWindowVisible(none));

  HWND t = tabs(0, {10, 120, 210, 220}, 8);
  HWND a = arrows(t);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_EQ(GetParent(a), t);
  EXPECT_TRUE(GetWindowLongA(a, GWL_STYLE) & UDS_HORZ);
  RECT ar, cr;
  GetWindowRect(a, &ar);
  MapWindowPoints(nullptr, t, reinterpret_cast<POINT*>(&ar), 2);
  GetClientRect(t, &cr);
  EXPECT_EQ(ar.right, cr.right);
  EXPECT_LT(ar.top, rect(t, 0).bottom);
  EXPECT_EQ(firstShown(t), 0);
  // Tabs under the arrows are not hit.
  TCHITTESTINFO under = {centre(ar), 0};
  EXPECT_EQ(TabCtrl_HitTest(t, &under), -1);

  POINT right = {ar.left + (ar.right - ar.left) * 3 / 4, (ar.top + ar.bottom) / 2};
  POINT left = {ar.left + (ar.right - ar.left) / 4, right.y};
  click(a, POINT{right.x - ar.left, right.y - ar.top});
  EXPECT_EQ(firstShown(t), 1);
  EXPECT_EQ(rect(t, 1).left, 2);
  EXPECT_LT(rect(t, 0).right, 3);
  TCHITTESTINFO hi = {{10, rect(t, 1).top + 3}, 0};
  EXPECT_EQ(TabCtrl_HitTest(t, &hi), 1);
  click(a, POINT{right.x - ar.left, right.y - ar.top});
  EXPECT_EQ(firstShown(t), 2);
  click(a, POINT{left.x - ar.left, left.y - ar.top});
  EXPECT_EQ(firstShown(t), 1);
  EXPECT_EQ(TabCtrl_GetCurSel(t), 0);  // scrolling does not select
  EXPECT_TRUE(Parent::trace.empty());

  // Selecting the last tab scrolls it into view, whole, left of the arrows.
  TabCtrl_SetCurSel(t, 7);
  EXPECT_LE(rect(t, 7).right, ar.left);
  EXPECT_GE(rect(t, 7).left, 0);
  // Scrolled to the end, the right arrow stops.
  for (int i = 0; i < 10; i++) click(a, POINT{right.x - ar.left, right.y - ar.top});
  EXPECT_LE(rect(t, 7).right, ar.left);
  EXPECT_GT(rect(t, 7).right, ar.left - (rect(t, 6).right - rect(t, 6).left));

  SetWindowPos(t, nullptr, 0, 0, 620, 100, SWP_NOMOVE | SWP_NOZORDER);
  w32RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_EQ(rect(t, 0).left, 2);
}

// Owner-drawn tabs: the parent gets one WM_DRAWITEM for every tab that shows, with the tab's
// index, value and state, and a rectangle inside the tab.
TEST_F(TabControl, OwnerDrawAsksTheParentForEveryVisibleTab) {
  HWND t = tabs(TCS_OWNERDRAWFIXED, {10, 10, 250, 110}, 9);
  TabCtrl_SetCurSel(t, 2);
  HWND a = arrows(t);
  ASSERT_NE(a, nullptr);
  RECT ar;
  GetWindowRect(a, &ar);
  MapWindowPoints(nullptr, t, reinterpret_cast<POINT*>(&ar), 2);
  std::vector<int> shown;
  for (int i = 0; i < 9; i++)
    if (rect(t, i).right > 0 && rect(t, i).left < ar.left) shown.push_back(i);
  ASSERT_LT(shown.size(), 9u);
  Parent::drawn.clear();
  repaint(t);
  std::vector<int> drawn;
  for (const DRAWITEMSTRUCT& d : Parent::drawn) {
    SCOPED_TRACE(d.itemID);
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_TAB));
    EXPECT_EQ(d.CtlID, 100u);
    EXPECT_EQ(d.hwndItem, t);
    EXPECT_NE(d.hDC, nullptr);
    EXPECT_EQ(d.itemState, d.itemID == 2 ? static_cast<UINT>(ODS_SELECTED) : 0u);
    EXPECT_EQ(d.itemData, 100u + d.itemID);
    RECT r = rect(t, static_cast<int>(d.itemID)), in;
    InflateRect(&r, 2, 2);  // the selected tab is drawn larger
    EXPECT_TRUE(IntersectRect(&in, &r, &d.rcItem) && EqualRect(&in, &d.rcItem));
    drawn.push_back(static_cast<int>(d.itemID));
  }
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, shown);
}

// With TCS_MULTILINE the tabs wrap into rows instead of scrolling; the selected tab's row moves
// next to the display area.
TEST_F(TabControl, MultilineTabsWrapIntoRows) {
  HWND t = tabs(TCS_MULTILINE, {10, 10, 200, 210}, 8);
  EXPECT_EQ(arrows(t), nullptr);
  int rows = TabCtrl_GetRowCount(t);
  EXPECT_GT(rows, 1);
  RECT cr;
  GetClientRect(t, &cr);
  int bottom = 0, h = rect(t, 0).bottom - rect(t, 0).top;
  for (int i = 0; i < 8; i++) {
    RECT r = rect(t, i);
    EXPECT_LE(r.right, cr.right - 2) << i;
    bottom = std::max<int>(bottom, r.bottom);
  }
  EXPECT_EQ(bottom, 2 + rows * h);
  EXPECT_EQ(rect(t, 0).bottom, bottom);  // the selected row is the lowest
  click(t, centre(rect(t, 7)));
  EXPECT_EQ(TabCtrl_GetCurSel(t), 7);
  EXPECT_EQ(rect(t, 7).bottom, bottom);
  EXPECT_LT(rect(t, 0).bottom, bottom);
  RECT display = cr;
  TabCtrl_AdjustRect(t, FALSE, &display);
  EXPECT_EQ(display.top, bottom + 4);
}

// TCM_SETITEMSIZE, TCM_SETPADDING and TCM_SETMINTABWIDTH size the tabs.
TEST_F(TabControl, ItemSizePaddingAndMinimumWidth) {
  HWND t = tabs(TCS_FIXEDWIDTH, {10, 10, 610, 110}, 3);
  TabCtrl_SetItemSize(t, 72, 20);
  EXPECT_EQ(rect(t, 1).right - rect(t, 1).left, 72);
  EXPECT_EQ(rect(t, 1).bottom - rect(t, 1).top, 20);
  EXPECT_EQ(rect(t, 1).bottom, 22);
  EXPECT_EQ(LOWORD(TabCtrl_SetItemSize(t, 50, 0)), 72);

  HWND v = tabs(0, {10, 120, 610, 220}, 2);
  int w = rect(v, 0).right - rect(v, 0).left, hgt = rect(v, 0).bottom - rect(v, 0).top;
  TabCtrl_SetPadding(v, 10, 5);
  EXPECT_EQ(rect(v, 0).right - rect(v, 0).left, w + 8);
  EXPECT_EQ(rect(v, 0).bottom - rect(v, 0).top, hgt + 4);
  TabCtrl_SetMinTabWidth(v, 150);
  EXPECT_EQ(rect(v, 0).right - rect(v, 0).left, 150);
  EXPECT_EQ(TabCtrl_SetMinTabWidth(v, -1), 150);
  EXPECT_EQ(rect(v, 0).right - rect(v, 0).left, w + 8);
}

// The tooltip of TCS_TOOLTIPS: made when the tooltip class exists, with a tool for every tab,
// whose text the parent gives.
TEST_F(TabControl, TooltipsStyleMakesATooltipWhenItCan) {
  HWND t = tabs(TCS_TOOLTIPS, {10, 10, 410, 110}, 3);
  HWND tip = TabCtrl_GetToolTips(t);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExA(nullptr, TOOLTIPS_CLASSA, &wc)) {
    EXPECT_EQ(tip, nullptr);
  } else {
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
  }
  if (tip) {
    // The mouse resting on a tab: the tooltip asks, and the question reaches the parent with the
    // tab's index.
    std::vector<UINT_PTR> asked;
    Parent::answer = [&](const NMHDR* nm) -> LRESULT {
      if (nm->code == TTN_GETDISPINFOA) {
        asked.push_back(nm->idFrom);
        auto* di = reinterpret_cast<NMTTDISPINFOA*>(const_cast<NMHDR*>(nm));
        lstrcpyA(di->szText, "tip");
        di->lpszText = di->szText;
      }
      return 0;
    };
    POINT p = centre(rect(t, 1));
    mouse(WM_MOUSEMOVE, t, p);
    mouse(WM_MOUSEMOVE, t, POINT{p.x + 1, p.y});
    for (int i = 0; i < 3 && asked.empty(); i++) {
      w32FireTimers(GetCurrentThreadId());
      w32RunUntilIdle();
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], 1u);
    Parent::answer = nullptr;
  }
  TabCtrl_SetToolTips(t, nullptr);
  EXPECT_EQ(TabCtrl_GetToolTips(t), nullptr);
  DestroyWindow(t);
  if (tip) {
    EXPECT_FALSE(IsWindow(tip));
  }
}

// An application that subclasses the control and paints it itself, passing everything else on
// (keeping its own record in the user data): the control still works, and the scroll arrows are
// a child the application finds and keeps visible.
WNDPROC gTabProc = nullptr;
int gOwnPaints = 0;
LRESULT CALLBACK selfPaintingTab(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT cr;
    GetClientRect(h, &cr);
    HBRUSH br = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc, &cr, br);
    DeleteObject(br);
    EndPaint(h, &ps);
    gOwnPaints++;
    // The arrows stay visible over the painting.
    if (HWND a = FindWindowExA(h, nullptr, UPDOWN_CLASSA, nullptr)) InvalidateRect(a, nullptr, TRUE);
    return 0;
  }
  return CallWindowProcA(gTabProc, h, m, wp, lp);
}

BOOL CALLBACK findArrows(HWND c, LPARAM lp) {
  char cls[32] = {};
  GetClassNameA(c, cls, sizeof cls);
  if (lstrcmpiA(cls, UPDOWN_CLASSA) == 0) {
    *reinterpret_cast<HWND*>(lp) = c;
    return FALSE;
  }
  return TRUE;
}

TEST_F(TabControl, SubclassThatPaintsItselfSeesTheScrollArrows) {
  HWND t = tabs(0, {10, 10, 410, 110}, 2);
  gTabProc = reinterpret_cast<WNDPROC>(SetWindowLongA(t, GWL_WNDPROC, reinterpret_cast<LONG>(selfPaintingTab)));
  SetWindowLongA(t, GWL_USERDATA, 0x5151);
  SendMessageA(t, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT)), TRUE);
  HWND found = nullptr;
  EnumChildWindows(t, findArrows, reinterpret_cast<LPARAM>(&found));
  EXPECT_EQ(found, nullptr);
  for (int i = 2; i < 12; i++) {
    std::string s = "File " + std::to_string(i) + ".zq";
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    it.pszText = s.data();
    TabCtrl_InsertItem(t, i, &it);
  }
  EnumChildWindows(t, findArrows, reinterpret_cast<LPARAM>(&found));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, FindWindowExA(t, nullptr, UPDOWN_CLASSA, nullptr));
  EXPECT_TRUE(IsWindowVisible(found));

  gOwnPaints = 0;
  repaint(t);
  EXPECT_GT(gOwnPaints, 0);
  // The application's green shows left of the arrows, the arrows' own face over them.
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(t, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  ASSERT_TRUE(w32CaptureWindow(t, TRUE, px.data(), &cx, &cy));
  RECT ar;
  GetWindowRect(found, &ar);
  MapWindowPoints(nullptr, t, reinterpret_cast<POINT*>(&ar), 2);
  EXPECT_EQ(px[static_cast<size_t>(cy / 2) * cx + 5], 0x008000u);
  EXPECT_NE(px[static_cast<size_t>((ar.top + ar.bottom) / 2) * cx + (ar.left + ar.right) / 2], 0x008000u);

  RECT ar2 = ar;
  click(found, POINT{(ar2.right - ar2.left) * 3 / 4, (ar2.bottom - ar2.top) / 2});
  EXPECT_EQ(firstShown(t), 1);
  EXPECT_EQ(GetWindowLongA(t, GWL_USERDATA), 0x5151);
  click(t, POINT{10, rect(t, 1).top + 4});
  EXPECT_EQ(TabCtrl_GetCurSel(t), 1);
}

}  // namespace
