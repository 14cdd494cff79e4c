// The header control: items and their rectangles in display order, the layout it asks for, the
// hit test at titles and dividers, divider drags with their notifications in order (and the
// parent's refusals), titles dragged to a new place, clicks, owner-drawn items and sort arrows.
#include "comctl_fixture.h"

#include <string>
#include <vector>

namespace {

using comctl_test::Parent;

// "<what><item>[:<width>][@<order>]" for every header notification.
std::string headerWord(const NMHDR* nm) {
  const char* what;
  switch (nm->code) {
    case HDN_BEGINTRACKA: what = "begintrack"; break;
    case HDN_TRACKA: what = "track"; break;
    case HDN_ENDTRACKA: what = "endtrack"; break;
    case HDN_ITEMCHANGINGA: what = "changing"; break;
    case HDN_ITEMCHANGEDA: what = "changed"; break;
    case HDN_ITEMCLICKA: what = "click"; break;
    case HDN_ITEMDBLCLICKA: what = "dblclick"; break;
    case HDN_DIVIDERDBLCLICKA: what = "divider"; break;
    case HDN_BEGINDRAG: what = "begindrag"; break;
    case HDN_ENDDRAG: what = "enddrag"; break;
    default: return "";
  }
  auto* h = reinterpret_cast<const NMHEADERA*>(nm);
  std::string w = what + std::to_string(h->iItem);
  if (h->pitem && (h->pitem->mask & HDI_WIDTH)) w += ":" + std::to_string(h->pitem->cxy);
  if (h->pitem && (h->pitem->mask & HDI_ORDER)) w += "@" + std::to_string(h->pitem->iOrder);
  return w;
}

class HeaderControl : public comctl_test::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    Parent::describe = headerWord;
  }
  // A header with titles of widths 80, 120 and 60, placed by its own layout at the parent's top.
  HWND header(DWORD style) {
    HWND h = make(WC_HEADERA, style, {0, 0, 10, 10});
    const char* titles[] = {"Name", "Address", "Size"};
    int widths[] = {80, 120, 60};
    for (int i = 0; i < 3; i++) {
      HDITEMA it{};
      it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
      it.pszText = const_cast<char*>(titles[i]);
      it.cxy = widths[i];
      it.fmt = HDF_STRING | HDF_LEFT;
      it.lParam = 10 + i;
      EXPECT_EQ(Header_InsertItem(h, i, &it), i);
    }
    place(h);
    Parent::trace.clear();
    return h;
  }
  // Places the header where its layout says, at the top of a 400 by 300 area.
  static void place(HWND h) {
    RECT area = {0, 0, 400, 300};
    WINDOWPOS pos{};
    HDLAYOUT layout = {&area, &pos};
    EXPECT_TRUE(Header_Layout(h, &layout));
    SetWindowPos(h, pos.hwndInsertAfter, pos.x, pos.y, pos.cx, pos.cy, pos.flags);
    w32RunUntilIdle();
  }
  static RECT rect(HWND h, int i) {
    RECT r{};
    EXPECT_TRUE(Header_GetItemRect(h, i, &r)) << i;
    return r;
  }
  static int width(HWND h, int i) {
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    EXPECT_TRUE(Header_GetItem(h, i, &it));
    return it.cxy;
  }
  static std::vector<int> order(HWND h) {
    std::vector<int> o(static_cast<size_t>(Header_GetItemCount(h)));
    EXPECT_TRUE(Header_GetOrderArray(h, static_cast<int>(o.size()), o.data()));
    return o;
  }
  static int midY(HWND h) {
    RECT cr;
    GetClientRect(h, &cr);
    return cr.bottom / 2;
  }
};

// HDM_LAYOUT gives the strip at the top of the area and takes it off the area; items lie side by
// side; the hit test tells titles from dividers (a hidden item's divider opens it).
TEST_F(HeaderControl, LayoutRectanglesAndHitTest) {
  HWND h = make(WC_HEADERA, 0, {0, 0, 10, 10});
  RECT area = {5, 10, 405, 300};
  WINDOWPOS pos{};
  HDLAYOUT layout = {&area, &pos};
  ASSERT_TRUE(Header_Layout(h, &layout));
  EXPECT_EQ(pos.hwnd, h);
  EXPECT_EQ(pos.x, 5);
  EXPECT_EQ(pos.y, 10);
  EXPECT_EQ(pos.cx, 400);
  EXPECT_GT(pos.cy, 13);
  EXPECT_EQ(area.top, 10 + pos.cy);
  DestroyWindow(h);

  h = header(0);
  RECT cr;
  GetClientRect(h, &cr);
  int cy = cr.bottom;
  struct RectCase {
    int item, left, right;
  } rects[] = {{0, 0, 80}, {1, 80, 200}, {2, 200, 260}};
  for (const RectCase& c : rects) {
    RECT r = rect(h, c.item);
    EXPECT_EQ(r.left, c.left) << c.item;
    EXPECT_EQ(r.right, c.right) << c.item;
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, cy);
  }
  RECT none;
  EXPECT_FALSE(Header_GetItemRect(h, 3, &none));

  struct HitCase {
    POINT p;
    int item;
    UINT flags;
  } hits[] = {
      {{40, 5}, 0, HHT_ONHEADER},   {{140, 5}, 1, HHT_ONHEADER}, {{78, 5}, 0, HHT_ONDIVIDER},
      {{82, 5}, 0, HHT_ONDIVIDER},  {{199, 5}, 1, HHT_ONDIVIDER}, {{300, 5}, -1, HHT_NOWHERE},
      {{40, -3}, -1, HHT_ABOVE},    {{-2, 5}, -1, HHT_TOLEFT},    {{40, cy + 2}, -1, HHT_BELOW},
  };
  for (const HitCase& c : hits) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    HDHITTESTINFO hi = {c.p, 0, 0};
    EXPECT_EQ(SendMessageA(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)), c.item);
    EXPECT_EQ(hi.iItem, c.item);
    EXPECT_EQ(hi.flags, c.flags);
  }
  // A hidden (zero-width) item: left of the divider the item before it, right of it the hidden
  // one, to be opened.
  HDITEMA zero{};
  zero.mask = HDI_WIDTH;
  ASSERT_TRUE(Header_SetItem(h, 1, &zero));
  HDHITTESTINFO left = {{78, 5}, 0, 0}, right = {{82, 5}, 0, 0};
  SendMessageA(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&left));
  SendMessageA(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&right));
  EXPECT_EQ(left.iItem, 0);
  EXPECT_EQ(left.flags, static_cast<UINT>(HHT_ONDIVIDER));
  EXPECT_EQ(right.iItem, 1);
  EXPECT_EQ(right.flags, static_cast<UINT>(HHT_ONDIVOPEN));
}

// Items read back, changed (the parent told, and able to refuse) and deleted.
TEST_F(HeaderControl, ItemsAreChangedAsTheParentAllows) {
  HWND h = header(0);
  char buf[16] = {};
  HDITEMA it{};
  it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | HDI_ORDER;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  ASSERT_TRUE(Header_GetItem(h, 1, &it));
  EXPECT_STREQ(buf, "Address");
  EXPECT_EQ(it.cxy, 120);
  EXPECT_EQ(it.fmt, HDF_STRING | HDF_LEFT);
  EXPECT_EQ(it.lParam, 11);
  EXPECT_EQ(it.iOrder, 1);

  for (LRESULT refuse : {1, 0}) {
    SCOPED_TRACE(refuse);
    Parent::trace.clear();
    Parent::answer = [refuse](const NMHDR* nm) { return nm->code == HDN_ITEMCHANGINGA ? refuse : 0; };
    HDITEMA w{};
    w.mask = HDI_WIDTH;
    w.cxy = 150;
    EXPECT_EQ(Header_SetItem(h, 1, &w), refuse ? FALSE : TRUE);
    EXPECT_EQ(width(h, 1), refuse ? 120 : 150);
    std::vector<std::string> expected = {"changing1:150"};
    if (!refuse) expected.push_back("changed1:150");
    EXPECT_EQ(Parent::trace, expected);
  }
  EXPECT_EQ(rect(h, 2).left, 230);

  // An item inserted at a display position of its own; deleting renumbers the order.
  HDITEMA first{};
  first.mask = HDI_WIDTH | HDI_ORDER;
  first.cxy = 30;
  first.iOrder = 0;
  EXPECT_EQ(Header_InsertItem(h, 3, &first), 3);
  EXPECT_EQ(order(h), (std::vector<int>{3, 0, 1, 2}));
  EXPECT_EQ(rect(h, 0).left, 30);
  EXPECT_TRUE(Header_DeleteItem(h, 0));
  EXPECT_EQ(order(h), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(Header_OrderToIndex(h, 0), 2);
  EXPECT_EQ(Header_GetItemCount(h), 3);
}

// A divider dragged: the parent may refuse to begin, hears every move and the end, and may refuse
// the new width; with HDS_FULLDRAG the width follows the mouse on the way.
TEST_F(HeaderControl, DividerDragChangesTheWidthWithNotificationsInOrder) {
  struct Case {
    const char* what;
    DWORD style;
    UINT refuse;  // the notification the parent answers non-zero, or 0
    int widthAfter;
    std::vector<std::string> trace;
  } cases[] = {
      {"plain", 0, 0, 110,
       {"begintrack0:80", "track0:87", "track0:95", "track0:102", "track0:110", "endtrack0:110", "changing0:110",
        "changed0:110"}},
      {"full drag", HDS_FULLDRAG, 0, 110,
       {"begintrack0:80", "track0:87", "changing0:87", "changed0:87", "track0:95", "changing0:95", "changed0:95",
        "track0:102", "changing0:102", "changed0:102", "track0:110", "changing0:110", "changed0:110",
        "endtrack0:110"}},
      {"refused at the start", 0, HDN_BEGINTRACKA, 80, {"begintrack0:80"}},
      {"width refused", 0, HDN_ITEMCHANGINGA, 80,
       {"begintrack0:80", "track0:87", "track0:95", "track0:102", "track0:110", "endtrack0:110", "changing0:110"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = header(c.style);
    UINT refuse = c.refuse;
    Parent::answer = [refuse](const NMHDR* nm) -> LRESULT { return refuse && nm->code == refuse; };
    drag(h, POINT{80, midY(h)}, POINT{110, midY(h)});
    EXPECT_EQ(width(h, 0), c.widthAfter);
    EXPECT_EQ(rect(h, 1).left, c.widthAfter);
    EXPECT_EQ(Parent::trace, c.trace);
    EXPECT_EQ(GetCapture(), nullptr);
    Parent::answer = nullptr;
    DestroyWindow(h);
  }
}

// HDS_DRAGDROP: a title dragged to a new place changes the order array, unless the parent refuses
// at the start or at the end; a click on a button title is a click.
TEST_F(HeaderControl, TitlesDraggedToANewPlace) {
  struct Case {
    const char* what;
    UINT refuse;
    std::vector<int> order;
    std::vector<std::string> trace;
  } cases[] = {
      {"moved", 0, {1, 2, 0}, {"begindrag0", "enddrag0@2"}},
      {"refused at the end", HDN_ENDDRAG, {0, 1, 2}, {"begindrag0", "enddrag0@2"}},
      {"refused at the start", HDN_BEGINDRAG, {0, 1, 2}, {"begindrag0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND h = header(HDS_DRAGDROP | HDS_BUTTONS);
    UINT refuse = c.refuse;
    Parent::answer = [refuse](const NMHDR* nm) -> LRESULT { return refuse && nm->code == refuse; };
    drag(h, POINT{40, midY(h)}, POINT{235, midY(h)});
    EXPECT_EQ(order(h), c.order);
    EXPECT_EQ(Parent::trace, c.trace);
    Parent::answer = nullptr;
    if (c.order[0] == 1) {
      EXPECT_EQ(rect(h, 1).left, 0);
      EXPECT_EQ(rect(h, 2).left, 120);
      EXPECT_EQ(rect(h, 0).left, 180);
      HDITEMA it{};
      it.mask = HDI_ORDER;
      Header_GetItem(h, 0, &it);
      EXPECT_EQ(it.iOrder, 2);
    }
    DestroyWindow(h);
  }

  HWND h = header(HDS_DRAGDROP | HDS_BUTTONS);
  click(h, POINT{140, midY(h)});
  EXPECT_EQ(Parent::trace, std::vector<std::string>{"click1"});
  int bad[] = {0, 0, 1}, good[] = {2, 1, 0};
  EXPECT_FALSE(Header_SetOrderArray(h, 3, bad));
  EXPECT_FALSE(Header_SetOrderArray(h, 2, good));
  EXPECT_TRUE(Header_SetOrderArray(h, 3, good));
  EXPECT_EQ(order(h), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(rect(h, 2).left, 0);

  // A double click on a divider, and on a title.
  Parent::trace.clear();
  clock += 1000;
  POINT divider = {rect(h, 1).right, midY(h)};
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}) mouse(m, h, divider);
  std::vector<std::string> dbl;
  for (const std::string& w : Parent::trace)
    if (w.rfind("divider", 0) == 0) dbl.push_back(w);
  EXPECT_EQ(dbl, std::vector<std::string>{"divider1"});
}

// HDF_OWNERDRAW: the parent draws the item, told its index, value and rectangle.
TEST_F(HeaderControl, OwnerDrawnItemsAreDrawnByTheParent) {
  HWND h = header(0);
  HDITEMA it{};
  it.mask = HDI_FORMAT | HDI_LPARAM;
  it.fmt = HDF_OWNERDRAW;
  it.lParam = 77;
  ASSERT_TRUE(Header_SetItem(h, 1, &it));
  Parent::drawn.clear();
  repaint(h);
  ASSERT_EQ(Parent::drawn.size(), 1u);
  const DRAWITEMSTRUCT& d = Parent::drawn[0];
  EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_HEADER));
  EXPECT_EQ(d.CtlID, 100u);
  EXPECT_EQ(d.itemID, 1u);
  EXPECT_EQ(d.itemData, 77u);
  EXPECT_EQ(d.hwndItem, h);
  RECT r = rect(h, 1);
  EXPECT_TRUE(EqualRect(&d.rcItem, &r));
}

// The sort arrows show: up, down and none draw three different titles.
TEST_F(HeaderControl, SortArrowsAreDrawn) {
  HWND h = header(0);
  auto capture = [&](int fmt) {
    HDITEMA it{};
    it.mask = HDI_FORMAT;
    it.fmt = fmt;
    Header_SetItem(h, 1, &it);
    repaint(h);
    int cx = 0, cy = 0;
    EXPECT_TRUE(w32CaptureWindow(h, TRUE, nullptr, &cx, &cy));
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
    EXPECT_TRUE(w32CaptureWindow(h, TRUE, px.data(), &cx, &cy));
    return px;
  };
  auto plain = capture(HDF_STRING), up = capture(HDF_STRING | HDF_SORTUP), down = capture(HDF_STRING | HDF_SORTDOWN);
  EXPECT_NE(plain, up);
  EXPECT_NE(plain, down);
  EXPECT_NE(up, down);
}

// HDF_IMAGE: the item's image from the control's image list, drawn inside the item.
TEST_F(HeaderControl, ItemImagesComeFromTheImageList) {
  HIMAGELIST il = comctl_test::solidImages(RGB(0, 0, 255));
  ASSERT_TRUE(il) << "no image lists";
  HWND h = header(0);
  EXPECT_EQ(Header_SetImageList(h, il), nullptr);
  EXPECT_EQ(Header_GetImageList(h), il);
  place(h);  // as high as the images need
  HDITEMA it{};
  it.mask = HDI_FORMAT | HDI_IMAGE;
  it.fmt = HDF_STRING | HDF_IMAGE;
  it.iImage = 0;
  ASSERT_TRUE(Header_SetItem(h, 2, &it));
  repaint(h);
  EXPECT_EQ(comctl_test::countColour(h, 0x0000FFu, rect(h, 2)), std::make_pair(16 * 16, 0));
  DestroyWindow(h);
  ImageList_Destroy(il);
}

}  // namespace
