// The rebar: bands inserted, changed and reported as set (for each size of REBARBANDINFOA a
// caller may know), rows across the parent's width with breaks and wrapping, the children placed
// in their bands, hidden bands, the bar's height and its RBN_HEIGHTCHANGE, the children's
// notifications and commands passed on, hit tests, the chevron, gripper drags and custom draw.
#include "comctl_fixture.h"

#include <string>
#include <vector>

namespace {

using comctl_test::ComctlTest;
using comctl_test::Parent;

constexpr UINT kFull = sizeof(REBARBANDINFOA);

std::string word(const NMHDR* nm) {
  switch (nm->code) {
    case RBN_HEIGHTCHANGE: return "height";
    case RBN_BEGINDRAG: return "begin" + std::to_string(reinterpret_cast<const NMREBAR*>(nm)->wID);
    case RBN_ENDDRAG: return "end" + std::to_string(reinterpret_cast<const NMREBAR*>(nm)->wID);
    case RBN_LAYOUTCHANGED: return "layout";
    case RBN_CHEVRONPUSHED: return "chevron" + std::to_string(reinterpret_cast<const NMREBARCHEVRON*>(nm)->wID);
    case RBN_DELETINGBAND: return "deleting" + std::to_string(reinterpret_cast<const NMREBAR*>(nm)->wID);
    case RBN_DELETEDBAND: return "deleted" + std::to_string(reinterpret_cast<const NMREBAR*>(nm)->wID);
    default: return "";
  }
}

class Rebar : public ComctlTest {
 protected:
  HWND bar = nullptr;
  std::vector<HWND> children;

  HWND makeBar(DWORD style = CCS_NODIVIDER) {
    bar = make(REBARCLASSNAMEA, style, RECT{0, 0, 10, 10}, 200);
    return bar;
  }
  // A child window of the bar standing for a toolbar.
  HWND child() {
    HWND c = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, bar, nullptr, nullptr, nullptr);
    children.push_back(c);
    return c;
  }
  // Inserts a band with a child of minimum size cxMin by 28 and the id; its index.
  bool insert(UINT id, UINT cxMin, UINT style = 0, int at = -1, UINT cx = 0, UINT ideal = 0) {
    REBARBANDINFOA b{};
    b.cbSize = kFull;
    b.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_SIZE | RBBIM_IDEALSIZE;
    b.fStyle = style;
    b.hwndChild = child();
    b.cxMinChild = cxMin;
    b.cyMinChild = 28;
    b.cx = cx;
    b.wID = id;
    b.cxIdeal = ideal;
    return SendMessageA(bar, RB_INSERTBANDA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&b)) != 0;
  }
  RECT bandRect(int i) {
    RECT r{};
    EXPECT_TRUE(SendMessageA(bar, RB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  UINT id(int i) {
    REBARBANDINFOA b{};
    b.cbSize = kFull;
    b.fMask = RBBIM_ID;
    SendMessageA(bar, RB_GETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    return b.wID;
  }
  UINT style(int i) {
    REBARBANDINFOA b{};
    b.cbSize = kFull;
    b.fMask = RBBIM_STYLE;
    SendMessageA(bar, RB_GETBANDINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    return b.fStyle;
  }
  std::vector<UINT> order() {
    std::vector<UINT> ids;
    for (int i = 0; i < count(); i++) ids.push_back(id(i));
    return ids;
  }
  int count() { return static_cast<int>(SendMessageA(bar, RB_GETBANDCOUNT, 0, 0)); }
  int rows() { return static_cast<int>(SendMessageA(bar, RB_GETROWCOUNT, 0, 0)); }
  int height() { return static_cast<int>(SendMessageA(bar, RB_GETBARHEIGHT, 0, 0)); }
  RECT windowRectInParent(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The parent changes size and passes its WM_SIZE on, as a main window does.
  void resizeParent(int cx, int cy) {
    RECT wr, cr;
    GetWindowRect(parent, &wr);
    GetClientRect(parent, &cr);
    SetWindowPos(parent, nullptr, 0, 0, cx + (wr.right - wr.left) - cr.right, cy + (wr.bottom - wr.top) - cr.bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(bar, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
    w32RunUntilIdle();
  }
  void record() { Parent::describe = word; }
};

// Each size of the band record a caller may know: the fields past its size are neither read nor
// written; a size below the oldest one is refused.
TEST_F(Rebar, BandInfoReadAndWrittenUpToTheCallersSize) {
  makeBar();
  struct Case {
    UINT size;
    bool accepted;
    bool v6Fields;
  } cases[] = {
      {REBARBANDINFOA_V3_SIZE - 4, false, false},
      {REBARBANDINFOA_V3_SIZE, true, false},
      {REBARBANDINFOA_V6_SIZE, true, true},
      {kFull, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char text[] = "Band";
    REBARBANDINFOA b{};
    b.cbSize = c.size;
    b.fMask = RBBIM_STYLE | RBBIM_TEXT | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_LPARAM;
    b.fStyle = RBBS_BREAK | RBBS_GRIPPERALWAYS;
    b.lpText = text;
    b.cxMinChild = 40;
    b.cyMinChild = 20;
    b.cx = 120;
    b.wID = 7;
    b.cxIdeal = 150;
    b.lParam = 0x1234;
    ASSERT_EQ(SendMessageA(bar, RB_INSERTBANDA, 0, reinterpret_cast<LPARAM>(&b)) != 0, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(count(), 0);
      continue;
    }
    ASSERT_EQ(count(), 1);
    char got[16] = "xxxxxxxxxxxxxxx";
    REBARBANDINFOA g{};
    g.cbSize = c.size;
    g.fMask = b.fMask;
    g.lpText = got;
    g.cch = sizeof got;
    g.cxIdeal = 99;
    g.lParam = 99;
    ASSERT_TRUE(SendMessageA(bar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&g)));
    EXPECT_EQ(g.fStyle, static_cast<UINT>(RBBS_BREAK | RBBS_GRIPPERALWAYS));
    EXPECT_STREQ(got, "Band");
    EXPECT_EQ(g.cxMinChild, 40u);
    EXPECT_EQ(g.cyMinChild, 20u);
    EXPECT_EQ(g.cx, 120u);
    EXPECT_EQ(g.wID, 7u);
    EXPECT_EQ(g.cxIdeal, c.v6Fields ? 150u : 99u);
    EXPECT_EQ(g.lParam, c.v6Fields ? 0x1234 : 99);
    // The full record now sees what the short one left unset.
    g = REBARBANDINFOA{};
    g.cbSize = kFull;
    g.fMask = RBBIM_IDEALSIZE | RBBIM_LPARAM;
    ASSERT_TRUE(SendMessageA(bar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&g)));
    EXPECT_EQ(g.cxIdeal, c.v6Fields ? 150u : 0u);
    EXPECT_EQ(g.lParam, c.v6Fields ? 0x1234 : 0);
    ASSERT_TRUE(SendMessageA(bar, RB_DELETEBAND, 0, 0));
  }
  REBARBANDINFOA b{};
  b.cbSize = kFull;
  EXPECT_FALSE(SendMessageA(bar, RB_SETBANDINFOA, 0, reinterpret_cast<LPARAM>(&b))) << "no band 0";
  EXPECT_FALSE(SendMessageA(bar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&b)));
  EXPECT_FALSE(SendMessageA(bar, RB_DELETEBAND, 0, 0));
}

// Insertion at an index (-1 and past the end append), ids to indexes, moves and deletes with
// their notifications.
TEST_F(Rebar, BandsInsertedMovedAndDeletedByIndex) {
  makeBar();
  record();
  ASSERT_TRUE(insert(1, 50));
  ASSERT_TRUE(insert(2, 50, 0, 0));
  ASSERT_TRUE(insert(3, 50, 0, -1));
  ASSERT_TRUE(insert(4, 50, 0, 99));
  ASSERT_TRUE(insert(5, 50, 0, 2));
  EXPECT_EQ(order(), (std::vector<UINT>{2, 1, 5, 3, 4}));
  EXPECT_EQ(SendMessageA(bar, RB_IDTOINDEX, 5, 0), 2);
  EXPECT_EQ(SendMessageA(bar, RB_IDTOINDEX, 9, 0), -1);
  EXPECT_TRUE(SendMessageA(bar, RB_MOVEBAND, 0, 4));
  EXPECT_EQ(order(), (std::vector<UINT>{1, 5, 3, 4, 2}));
  EXPECT_TRUE(SendMessageA(bar, RB_MOVEBAND, 3, 0));
  EXPECT_EQ(order(), (std::vector<UINT>{4, 1, 5, 3, 2}));
  EXPECT_FALSE(SendMessageA(bar, RB_MOVEBAND, 0, 5));
  Parent::trace.clear();
  HWND gone = children[4];  // band 5's child
  EXPECT_TRUE(SendMessageA(bar, RB_DELETEBAND, 2, 0));
  EXPECT_EQ(order(), (std::vector<UINT>{4, 1, 3, 2}));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"deleting5", "deleted5"}));
  EXPECT_TRUE(IsWindow(gone)) << "the child is the caller's";
  EXPECT_FALSE(IsWindowVisible(gone));
}

// Rows across the parent's width: the bar takes that width at the parent's top; a band breaks
// onto a new row with RBBS_BREAK or when it does not fit at its minimum width; the last band of
// a row reaches the right edge; children sit in their bands.
TEST_F(Rebar, RowsFollowTheParentsWidthBreaksAndMinimumSizes) {
  makeBar();
  resizeParent(600, 300);
  RECT br = windowRectInParent(bar);
  EXPECT_EQ(br.left, 0);
  EXPECT_EQ(br.top, 0);
  EXPECT_EQ(br.right, 600);
  EXPECT_EQ(height(), 0);
  ASSERT_TRUE(insert(1, 150));
  ASSERT_TRUE(insert(2, 150));
  ASSERT_TRUE(insert(3, 150));
  EXPECT_EQ(rows(), 1);
  int one = height();
  EXPECT_GE(one, 28);
  EXPECT_EQ(windowRectInParent(bar).bottom - windowRectInParent(bar).top, one);
  EXPECT_EQ(bandRect(2).right, 600);
  EXPECT_EQ(SendMessageA(bar, RB_GETROWHEIGHT, 0, 0), one);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    RECT band = bandRect(i), c = windowRectInParent(children[static_cast<size_t>(i)]);
    EXPECT_TRUE(IsWindowVisible(children[static_cast<size_t>(i)]));
    EXPECT_GE(c.left, band.left);
    EXPECT_LE(c.right, band.right);
    EXPECT_GE(c.top, band.top);
    EXPECT_LE(c.bottom, band.bottom);
    EXPECT_GE(c.right - c.left, 150);
    EXPECT_EQ(c.bottom - c.top, 28);
    if (i) {
      EXPECT_GT(band.left, bandRect(i - 1).right - 1);
    }
  }
  // Too narrow for three: the third wraps; for one: each band has its own row.
  resizeParent(400, 300);
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(windowRectInParent(bar).right, 400);
  EXPECT_EQ(bandRect(2).left, 0);
  EXPECT_EQ(bandRect(2).right, 400);
  EXPECT_EQ(height(), 2 * one);
  resizeParent(200, 300);
  EXPECT_EQ(rows(), 3);
  resizeParent(600, 300);
  EXPECT_EQ(rows(), 1);
  // A break starts a row however wide the bar is.
  REBARBANDINFOA b{};
  b.cbSize = REBARBANDINFOA_V3_SIZE;
  b.fMask = RBBIM_STYLE;
  b.fStyle = RBBS_BREAK;
  ASSERT_TRUE(SendMessageA(bar, RB_SETBANDINFOA, 1, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(bandRect(1).left, 0);
  EXPECT_EQ(bandRect(1).top, bandRect(0).bottom);
  EXPECT_EQ(bandRect(0).right, 600) << "alone in its row";
}

// RB_SHOWBAND hides a band and its child and gives its place to the others; each change of the
// bar's height (also by a change of style) tells the parent, and only such a change does.
TEST_F(Rebar, HiddenBandsAndHeightChanges) {
  makeBar();
  resizeParent(600, 300);
  record();
  ASSERT_TRUE(insert(1, 150));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"height"}));
  ASSERT_TRUE(insert(2, 150, RBBS_BREAK));
  ASSERT_TRUE(insert(3, 150));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"height", "height"}));
  int two = height();
  Parent::trace.clear();
  EXPECT_TRUE(SendMessageA(bar, RB_SHOWBAND, 2, FALSE));
  EXPECT_TRUE(style(2) & RBBS_HIDDEN);
  EXPECT_FALSE(IsWindowVisible(children[2]));
  EXPECT_EQ(rows(), 2) << "band 2 keeps the second row";
  EXPECT_EQ(bandRect(1).right, 600);
  EXPECT_TRUE(Parent::trace.empty());
  EXPECT_TRUE(SendMessageA(bar, RB_SHOWBAND, 1, FALSE));
  EXPECT_EQ(rows(), 1);
  EXPECT_LT(height(), two);
  EXPECT_EQ(windowRectInParent(bar).bottom, height());
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"height"}));
  EXPECT_TRUE(SendMessageA(bar, RB_SHOWBAND, 1, TRUE));
  EXPECT_TRUE(SendMessageA(bar, RB_SHOWBAND, 2, TRUE));
  EXPECT_FALSE(style(2) & RBBS_HIDDEN);
  EXPECT_TRUE(IsWindowVisible(children[2]));
  EXPECT_EQ(height(), two);
  EXPECT_EQ(bandRect(2).top, bandRect(1).top);
  // Band borders given later put the rows apart (an etched line between them).
  Parent::trace.clear();
  SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) | RBS_BANDBORDERS);
  EXPECT_GT(height(), two);
  EXPECT_GT(bandRect(1).top, bandRect(0).bottom);
  EXPECT_EQ(windowRectInParent(bar).bottom, height());
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"height"}));
  EXPECT_FALSE(SendMessageA(bar, RB_SHOWBAND, 3, TRUE));
}

// Widths: as asked (never below the minimum), the ideal width by RB_MAXIMIZEBAND(TRUE), the whole
// row but the others' minimums by RB_MAXIMIZEBAND(FALSE), the minimum by RB_MINIMIZEBAND.
TEST_F(Rebar, BandWidthsSetMaximizedAndMinimized) {
  makeBar();
  resizeParent(600, 300);
  ASSERT_TRUE(insert(1, 100, 0, -1, 0, 180));
  ASSERT_TRUE(insert(2, 100));
  RECT borders{};
  SendMessageA(bar, RB_GETBANDBORDERS, 0, reinterpret_cast<LPARAM>(&borders));
  EXPECT_GT(borders.left, 0) << "the gripper";
  int extra = borders.left + borders.right;
  EXPECT_EQ(bandRect(0).right - bandRect(0).left, 100 + extra) << "the minimum";
  SendMessageA(bar, RB_MAXIMIZEBAND, 0, TRUE);
  EXPECT_EQ(bandRect(0).right - bandRect(0).left, 180 + extra);
  EXPECT_TRUE(SendMessageA(bar, RB_SETBANDWIDTH, 0, 250));
  EXPECT_EQ(bandRect(0).right - bandRect(0).left, 250);
  EXPECT_TRUE(SendMessageA(bar, RB_SETBANDWIDTH, 0, 10));
  EXPECT_EQ(bandRect(0).right - bandRect(0).left, 100 + extra) << "never below the minimum";
  SendMessageA(bar, RB_MAXIMIZEBAND, 0, FALSE);
  EXPECT_EQ(bandRect(1).right - bandRect(1).left, 100 + extra);
  EXPECT_EQ(bandRect(1).right, 600);
  SendMessageA(bar, RB_MINIMIZEBAND, 0, 0);
  EXPECT_EQ(bandRect(0).right - bandRect(0).left, 100 + extra);
  // A row too narrow for what its bands ask shrinks them from the right.
  SendMessageA(bar, RB_SETBANDWIDTH, 0, 400);
  SendMessageA(bar, RB_SETBANDWIDTH, 1, 400);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(bandRect(0).right - bandRect(0).left, 400);
  EXPECT_EQ(bandRect(1).right, 600);
}

// The children's notifications and commands reach the bar's parent (or the notify parent
// RB_SETPARENT names) with the child's own identity.
TEST_F(Rebar, ChildrensNotificationsAndCommandsReachTheParent) {
  makeBar();
  ASSERT_TRUE(insert(1, 100));
  std::vector<std::pair<UINT, WPARAM>> got;
  Parent::hook = [&](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* res) {
    if (h != parent || (m != WM_NOTIFY && m != WM_COMMAND)) return false;
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->hwndFrom != children[0]) return false;
    got.emplace_back(m, wp);
    *res = 77;
    return true;
  };
  NMHDR nm = {children[0], 5, NM_CLICK};
  EXPECT_EQ(SendMessageA(bar, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&nm)), 77);
  EXPECT_EQ(SendMessageA(bar, WM_COMMAND, MAKEWPARAM(40000, BN_CLICKED), reinterpret_cast<LPARAM>(children[0])), 77);
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_NOTIFY, 5}, {WM_COMMAND, MAKEWPARAM(40000, BN_CLICKED)}}));
  // A button in a band: its click arrives as the parent's command.
  HWND button = CreateWindowExA(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE, 0, 0, 60, 24, bar,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(41)), nullptr, nullptr);
  REBARBANDINFOA b{};
  b.cbSize = kFull;
  b.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID;
  b.hwndChild = button;
  b.cxMinChild = 60;
  b.cyMinChild = 24;
  b.wID = 2;
  ASSERT_TRUE(SendMessageA(bar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&b)));
  got.clear();
  RECT r;
  GetClientRect(button, &r);
  click(button, centre(r));
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, MAKEWPARAM(41, BN_CLICKED)}}));
  // Another notify parent gets the bar's own notifications and the forwarded ones.
  HWND other = CreateWindowExA(0, "ZqComctlParent", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(bar, RB_SETPARENT, reinterpret_cast<WPARAM>(other), 0)), parent);
  got.clear();
  Parent::hook = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_COMMAND) got.emplace_back(h == other ? 1u : 0u, wp);
    return false;
  };
  SendMessageA(bar, WM_COMMAND, 9, 0);
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{1u, 9}}));
  DestroyWindow(other);
}

// Hit tests by part of a band; a band cut below its ideal width shows a chevron whose click
// tells the parent with the chevron's rectangle.
TEST_F(Rebar, HitTestsAndTheChevron) {
  makeBar();
  resizeParent(400, 300);
  ASSERT_TRUE(insert(1, 100, RBBS_USECHEVRON, -1, 0, 300));
  ASSERT_TRUE(insert(2, 220));
  RECT b0 = bandRect(0);
  REBARBANDINFOA info{};
  info.cbSize = kFull;
  info.fMask = RBBIM_CHEVRONLOCATION;
  ASSERT_TRUE(SendMessageA(bar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&info)));
  RECT chev = info.rcChevronLocation;
  ASSERT_FALSE(IsRectEmpty(&chev)) << "band 1 is narrower than its ideal width";
  EXPECT_LE(chev.right, b0.right);
  EXPECT_LE(windowRectInParent(children[0]).right, chev.left) << "the child stops before the chevron";
  struct Case {
    POINT pt;
    UINT flags;
    int band;
  } cases[] = {
      {{b0.left + 2, b0.top + 5}, RBHT_GRABBER, 0},
      {{chev.left + 2, chev.top + 5}, RBHT_CHEVRON, 0},
      {{chev.left - 5, b0.top + 5}, RBHT_CLIENT, 0},
      {{bandRect(1).right - 5, b0.top + 5}, RBHT_CLIENT, 1},
      {{5, height() + 5}, RBHT_NOWHERE, -1},
  };
  for (const Case& c : cases) {
    RBHITTESTINFO hit{};
    hit.pt = c.pt;
    EXPECT_EQ(SendMessageA(bar, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.band) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hit.iBand, c.band);
  }
  RECT pushed{};
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code == RBN_CHEVRONPUSHED) pushed = reinterpret_cast<const NMREBARCHEVRON*>(nm)->rc;
    return 0;
  };
  record();
  click(bar, centre(chev));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"chevron1"}));
  EXPECT_TRUE(EqualRect(&pushed, &chev));
  // At its ideal width the band has none.
  resizeParent(800, 300);
  SendMessageA(bar, RB_MAXIMIZEBAND, 0, TRUE);
  SendMessageA(bar, RB_SETBANDWIDTH, 1, 0);
  ASSERT_TRUE(SendMessageA(bar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_TRUE(IsRectEmpty(&info.rcChevronLocation));
}

// Dragging a gripper: to another row (before the band under the mouse), below the last row (a
// row of its own), back up; along its row past a neighbour.  Each drag tells the parent begin,
// end and (when something moved) layout changed; a parent that refuses the begin stops it.
TEST_F(Rebar, GripperDragsMoveBandsBetweenAndWithinRows) {
  makeBar();
  resizeParent(600, 300);
  ASSERT_TRUE(insert(1, 100));
  ASSERT_TRUE(insert(2, 100));
  ASSERT_TRUE(insert(3, 100, RBBS_BREAK));
  ASSERT_EQ(rows(), 2);
  record();
  auto grip = [&](int i) { return POINT{bandRect(i).left + 3, (bandRect(i).top + bandRect(i).bottom) / 2}; };
  // Band 1 down before band 3.
  drag(bar, grip(0), POINT{bandRect(2).left + 10, (bandRect(2).top + bandRect(2).bottom) / 2});
  EXPECT_EQ(order(), (std::vector<UINT>{2, 1, 3}));
  EXPECT_EQ(rows(), 2);
  EXPECT_FALSE(style(0) & RBBS_BREAK);
  EXPECT_TRUE(style(1) & RBBS_BREAK) << "band 1 starts the second row";
  EXPECT_FALSE(style(2) & RBBS_BREAK);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"begin1", "end1", "layout"}));
  // Band 3 below everything: a third row.
  Parent::trace.clear();
  drag(bar, grip(2), POINT{grip(2).x, height() + 8});
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(order(), (std::vector<UINT>{2, 1, 3}));
  EXPECT_TRUE(style(2) & RBBS_BREAK);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"begin3", "height", "end3", "layout"}));
  // Band 3 back up into the first row, after band 2.
  drag(bar, grip(2), POINT{550, grip(0).y});
  EXPECT_EQ(order(), (std::vector<UINT>{2, 3, 1}));
  EXPECT_EQ(rows(), 2);
  // Band 3 along its row past band 2: their places swap.
  drag(bar, grip(1), POINT{2, grip(0).y});
  EXPECT_EQ(order(), (std::vector<UINT>{3, 2, 1}));
  EXPECT_EQ(rows(), 2);
  EXPECT_FALSE(style(1) & RBBS_BREAK);
  // Moving a band's gripper a little along its row narrows the band before it.
  int before = bandRect(0).right;
  drag(bar, grip(1), POINT{grip(1).x - 40, grip(1).y});
  EXPECT_EQ(order(), (std::vector<UINT>{3, 2, 1}));
  EXPECT_EQ(bandRect(0).right, before - 40);
  // Refused: nothing moves, nothing more is told.
  Parent::trace.clear();
  Parent::answer = [](const NMHDR* nm) -> LRESULT { return nm->code == RBN_BEGINDRAG; };
  drag(bar, grip(0), POINT{grip(0).x, height() + 8});
  EXPECT_EQ(order(), (std::vector<UINT>{3, 2, 1}));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"begin3"}));
}

// Custom draw: the parent is asked before painting, for each shown band (its rectangle, its
// index) when it asks for items, and after each band when it asks for that.
TEST_F(Rebar, CustomDrawAsksForTheBarAndEachBand) {
  makeBar(RBS_BANDBORDERS);
  resizeParent(600, 300);
  ASSERT_TRUE(insert(1, 100));
  ASSERT_TRUE(insert(2, 100, RBBS_HIDDEN));
  ASSERT_TRUE(insert(3, 100, RBBS_BREAK));
  struct Stage {
    DWORD stage;
    DWORD_PTR item;
    RECT rc;
    bool operator==(const Stage& o) const { return stage == o.stage && item == o.item && EqualRect(&rc, &o.rc); }
  };
  for (LRESULT reply : {LRESULT{CDRF_DODEFAULT}, LRESULT{CDRF_NOTIFYITEMDRAW}}) {
    std::vector<Stage> seen;
    Parent::answer = [&](const NMHDR* nm) -> LRESULT {
      if (nm->code != NM_CUSTOMDRAW || nm->hwndFrom != bar) return 0;
      auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(nm);
      EXPECT_NE(cd->hdc, nullptr);
      seen.push_back({cd->dwDrawStage, cd->dwItemSpec, cd->rc});
      return cd->dwDrawStage == CDDS_PREPAINT ? reply : cd->dwDrawStage == CDDS_ITEMPREPAINT ? CDRF_NOTIFYPOSTPAINT : 0;
    };
    repaint(bar);
    RECT cr;
    GetClientRect(bar, &cr);
    std::vector<Stage> want = {{CDDS_PREPAINT, 0, cr}};
    if (reply == CDRF_NOTIFYITEMDRAW)
      for (int i : {0, 2}) {
        want.push_back({CDDS_ITEMPREPAINT, static_cast<DWORD_PTR>(i), bandRect(i)});
        want.push_back({CDDS_ITEMPOSTPAINT, static_cast<DWORD_PTR>(i), bandRect(i)});
      }
    EXPECT_TRUE(seen == want) << "reply " << reply << ": " << seen.size() << " stages";
  }
}

// The bar's image list; a record of another size is refused.
TEST_F(Rebar, BarInfo) {
  makeBar();
  HIMAGELIST il = comctl_test::solidImages(RGB(255, 0, 0));
  ASSERT_NE(il, nullptr);
  REBARINFO ri = {sizeof ri, RBIM_IMAGELIST, il};
  EXPECT_TRUE(SendMessageA(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&ri)));
  REBARINFO got = {sizeof got, RBIM_IMAGELIST, nullptr};
  EXPECT_TRUE(SendMessageA(bar, RB_GETBARINFO, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.himl, il);
  got.cbSize = sizeof got + 4;
  EXPECT_FALSE(SendMessageA(bar, RB_GETBARINFO, 0, reinterpret_cast<LPARAM>(&got)));
  ri = {sizeof ri, RBIM_IMAGELIST, nullptr};
  SendMessageA(bar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&ri));
  ImageList_Destroy(il);
}

// Grippers: a lone band has none unless RBBS_GRIPPERALWAYS, RBBS_NOGRIPPER and RBBS_FIXEDSIZE
// have none beside others; the divider line along the top without CCS_NODIVIDER; CCS_BOTTOM puts
// the bar along the parent's bottom; RB_SIZETORECT lays the bar out in the rectangle's width.
TEST_F(Rebar, GrippersDividerAndPlacement) {
  struct Case {
    UINT style;
    bool withOther;
    bool gripper;
  } cases[] = {
      {0, false, false}, {RBBS_GRIPPERALWAYS, false, true}, {0, true, true},
      {RBBS_NOGRIPPER, true, false}, {RBBS_FIXEDSIZE, true, false}, {RBBS_NOGRIPPER | RBBS_GRIPPERALWAYS, true, true},
  };
  makeBar();
  resizeParent(600, 300);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << (c.withOther ? " with another band" : " alone"));
    ASSERT_TRUE(insert(1, 100, c.style));
    if (c.withOther) {
      ASSERT_TRUE(insert(2, 100));
    }
    RBHITTESTINFO hit{};
    hit.pt = {2, bandRect(0).top + 5};
    EXPECT_EQ(SendMessageA(bar, RB_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags == RBHT_GRABBER, c.gripper) << hit.flags;
    while (count()) SendMessageA(bar, RB_DELETEBAND, 0, 0);
  }
  ASSERT_TRUE(insert(1, 100));
  int plain = height();
  SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) & ~CCS_NODIVIDER);
  EXPECT_EQ(height(), plain + 2);
  EXPECT_EQ(bandRect(0).top, 2);
  SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) | CCS_BOTTOM);
  resizeParent(500, 300);
  RECT wr = windowRectInParent(bar);
  EXPECT_EQ(wr.bottom, 300);
  EXPECT_EQ(wr.top, 300 - height());
  EXPECT_EQ(wr.right, 500);
  ASSERT_TRUE(insert(2, 300));
  RECT to = {0, 0, 300, 50};
  SendMessageA(bar, RB_SIZETORECT, 0, reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(windowRectInParent(bar).right - windowRectInParent(bar).left, 300);
  EXPECT_EQ(rows(), 2) << "the second band no longer fits beside the first";
}

}  // namespace

