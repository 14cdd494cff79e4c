// The list view: items and sub-items with texts kept or asked for, columns through the header
// (their order dragged or set), selection and focus by clicks and keys with their notifications,
// check boxes, activation, sorting, hit tests, the search messages, deleting, owner data, custom
// drawing per item and sub-item, label editing, and the view's size with the scroll bars it needs.
#include "comctl_fixture.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using comctl_test::Parent;

// Packs an item's state bits into a short word, in a fixed order: "S" selected, "F" focused, then
// "C" with the state image's number. That number sits in bits 12 to 15, so 0x2000 gives "C2". No
// bits give an empty word, which is why a trace can read "changed0:>SF" with nothing before the
// ">".
std::string stateWord(UINT st) {
  std::string w;
  if (st & LVIS_SELECTED) w += "S";
  if (st & LVIS_FOCUSED) w += "F";
  if (st & LVIS_STATEIMAGEMASK) w += "C" + std::to_string((st & LVIS_STATEIMAGEMASK) >> 12);
  return w;
}

// One word for each list-view notification the tests follow.
std::string listWord(const NMHDR* nm) {
  // NMHDR is the first member of the larger notification structures, so one pointer can be viewed
  // as either type. The view is valid just for codes sent with that structure, so a new case must
  // read through the pointer that belongs to its code.
  auto* lv = reinterpret_cast<const NMLISTVIEW*>(nm);
  auto* act = reinterpret_cast<const NMITEMACTIVATE*>(nm);
  switch (nm->code) {
    case LVN_ITEMCHANGING: return "changing" + std::to_string(lv->iItem);
    case LVN_ITEMCHANGED:
      return "changed" + std::to_string(lv->iItem) + ":" + stateWord(lv->uOldState) + ">" + stateWord(lv->uNewState);
    case LVN_INSERTITEM: return "insert" + std::to_string(lv->iItem);
    // The index alone would not tell which item went, since indexes shift as items are deleted.
    // The parameter does: "delete1=102" is the row that was added third.
    case LVN_DELETEITEM: return "delete" + std::to_string(lv->iItem) + "=" + std::to_string(lv->lParam);
    case LVN_DELETEALLITEMS: return "deleteall";
    case LVN_COLUMNCLICK: return "column" + std::to_string(lv->iSubItem);
    case NM_CLICK: return "click" + std::to_string(act->iItem) + "." + std::to_string(act->iSubItem);
    case NM_DBLCLK: return "dblclk" + std::to_string(act->iItem);
    case NM_RCLICK: return "rclick" + std::to_string(act->iItem);
    case LVN_ITEMACTIVATE: return "activate" + std::to_string(act->iItem);
    case LVN_BEGINLABELEDITA: return "beginedit" + std::to_string(reinterpret_cast<const NMLVDISPINFOA*>(nm)->item.iItem);
    case LVN_ENDLABELEDITA: {
      auto* di = reinterpret_cast<const NMLVDISPINFOA*>(nm);
      // A cancelled edit arrives with a null text, and building a std::string from a null pointer
      // is undefined, so it is spelled out as "NULL" instead.
      return "endedit" + std::to_string(di->item.iItem) + ":" + (di->item.pszText ? di->item.pszText : "NULL");
    }
    case LVN_ODSTATECHANGED: {
      auto* od = reinterpret_cast<const NMLVODSTATECHANGE*>(nm);
      return "odrange" + std::to_string(od->iFrom) + "-" + std::to_string(od->iTo);
    }
    case LVN_ODFINDITEMA: return "odfind" + std::to_string(reinterpret_cast<const NMLVFINDITEMA*>(nm)->iStart);
    default: return "";
  }
}

class ListView : public comctl_test::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    // Parent::describe is reached through the class, so it is state shared between tests. It is
    // set again for each of them, after the base set-up has run.
    Parent::describe = listWord;
  }
  // A report list of 400 by 200 with columns "Name" 100, "Size" 80, "Kind" 120 and the rows
  // given: each "label|sub1|sub2", its parameter 100 + its index.
  HWND list(DWORD style, DWORD ex, const std::vector<std::string>& rows) {
    HWND lv = make(WC_LISTVIEWA, LVS_REPORT | style, {10, 10, 410, 210});
    ListView_SetExtendedListViewStyle(lv, ex);
    const char* titles[] = {"Name", "Size", "Kind"};
    // The columns therefore span x 0 to 100, 100 to 180 and 180 to 300, and the last 100 pixels of
    // the list stay empty. The order, hit-test and view-size tests use these numbers directly, so
    // a changed width must be carried over there.
    int widths[] = {100, 80, 120};
    for (int k = 0; k < 3; k++) {
      LVCOLUMNA c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      c.pszText = const_cast<char*>(titles[k]);
      c.cx = widths[k];
      c.iSubItem = k;
      EXPECT_EQ(ListView_InsertColumn(lv, k, &c), k);
    }
    for (size_t i = 0; i < rows.size(); i++) add(lv, rows[i]);
    // Pending messages are worked off before the trace is cleared. What filling the list reported
    // is thus gone, and a test's expected trace starts with its own first action.
    w32RunUntilIdle();
    Parent::trace.clear();
    return lv;
  }
  // Appends a row and returns the index the list gave it. In a sorted list that can differ from
  // the index asked for, so the sub-items are set through the returned one. The parameter is 100
  // plus the count before the insertion, and so records the order of adding, not the final place.
  static int add(HWND lv, const std::string& row) {
    std::vector<std::string> parts;
    size_t from = 0;
    // For "alpha|1|file" the start moves from 0 to 6 to 8, giving "alpha" and "1"; the rest after
    // the last bar, "file", is taken below. A row without a bar is one part, and two bars in a row
    // give an empty part.
    for (size_t bar; (bar = row.find('|', from)) != std::string::npos; from = bar + 1) parts.push_back(row.substr(from, bar - from));
    parts.push_back(row.substr(from));
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = ListView_GetItemCount(lv);
    it.pszText = const_cast<char*>(parts[0].c_str());
    it.lParam = 100 + it.iItem;
    int i = ListView_InsertItem(lv, &it);
    for (size_t k = 1; k < parts.size(); k++) ListView_SetItemText(lv, i, static_cast<int>(k), const_cast<char*>(parts[k].c_str()));
    return i;
  }
  static std::string text(HWND lv, int i, int sub) {
    // If the list writes nothing, the "?" comes back, so a failed read can be told from an empty
    // text. Texts over 63 characters would be cut.
    char buf[64] = "?";
    ListView_GetItemText(lv, i, sub, buf, sizeof buf);
    return buf;
  }
  static std::string column(HWND lv, int sub) {
    std::string s;
    // An empty text still gets its comma: ",file,folder" means that the first of three items has
    // none.
    for (int i = 0; i < ListView_GetItemCount(lv); i++) s += (i ? "," : "") + text(lv, i, sub);
    return s;
  }
  static std::string selection(HWND lv) {
    std::string s;
    // The search starts behind the index given, so -1 begins at item 0 and each hit becomes the
    // next start, until -1 ends the loop. The indexes are joined without a separator: 298, 299 and
    // 300 read "298299300".
    for (int i = -1; (i = ListView_GetNextItem(lv, i, LVNI_SELECTED)) >= 0;) s += std::to_string(i);
    return s;
  }
  static RECT cell(HWND lv, int i, int sub, int code = LVIR_BOUNDS) {
    RECT r{};
    // Column 0 is asked for as the item itself. In report view the item's LVIR_BOUNDS is the whole
    // row, so a test that wants just the first column has to pass LVIR_LABEL.
    if (sub == 0) EXPECT_TRUE(ListView_GetItemRect(lv, i, &r, code));
    else EXPECT_TRUE(ListView_GetSubItemRect(lv, i, sub, code, &r));
    return r;
  }
  static POINT labelPoint(HWND lv, int i, int sub = 0) { return centre(cell(lv, i, sub, LVIR_LABEL)); }
  // Presses and releases a key with the list focused, since keys go to the focus window. The
  // modifier encloses the key, as on a real keyboard: with Shift and Down the four events come 10,
  // 20, 30 and 40 after the present clock. The clock must keep growing, because it is shared by
  // the injected events that follow.
  void key(HWND lv, UINT vk, UINT modifier = 0) {
    SetFocus(lv);
    if (modifier) w32InjectKeyAt(modifier, TRUE, clock += 10);
    w32InjectKeyAt(vk, TRUE, clock += 10);
    w32InjectKeyAt(vk, FALSE, clock += 10);
    if (modifier) w32InjectKeyAt(modifier, FALSE, clock += 10);
    w32RunUntilIdle();
  }
  // The modifier goes down before the click and up after it, so the list finds it held while it
  // handles the button.
  void clickWith(HWND lv, POINT p, UINT modifier) {
    w32InjectKeyAt(modifier, TRUE, clock += 10);
    click(lv, p);
    w32InjectKeyAt(modifier, FALSE, clock += 10);
    w32RunUntilIdle();
  }
  void doubleClick(HWND lv, POINT p) {
    // Two calls of click() count as two single clicks, which the activation test relies on. The
    // second press is therefore sent through mouse(), so that it pairs with the first as a double
    // click.
    click(lv, p);
    mouse(WM_LBUTTONDOWN, lv, p);
    mouse(WM_LBUTTONUP, lv, p);
  }
};

TEST_F(ListView, ItemsAndSubItemsKeepTheirTextsBoundedToTheCallersBuffer) {
  HWND lv = list(0, 0, {"alpha|1|file", "beta|22|folder"});
  EXPECT_EQ(ListView_GetItemCount(lv), 2);
  EXPECT_EQ(column(lv, 0), "alpha,beta");
  EXPECT_EQ(column(lv, 1), "1,22");
  EXPECT_EQ(column(lv, 2), "file,folder");
  // An item inserted before the others moves them down; its sub-items are empty.
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  it.iItem = 0;
  it.pszText = const_cast<char*>("first");
  it.lParam = 7;
  it.iImage = 3;
  EXPECT_EQ(ListView_InsertItem(lv, &it), 0);
  EXPECT_EQ(column(lv, 0), "first,alpha,beta");
  EXPECT_EQ(column(lv, 2), ",file,folder");
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"insert0"}));
  LVITEMA got{};
  got.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_TEXT;
  got.iItem = 2;
  got.iSubItem = 1;
  // Room for two characters and the terminator: "22" just fits, while "beta" and "file" have to be
  // cut.
  char small[3];
  got.pszText = small;
  got.cchTextMax = sizeof small;
  ASSERT_TRUE(ListView_GetItem(lv, &got));
  EXPECT_STREQ(small, "22");
  got.iSubItem = 0;
  ASSERT_TRUE(ListView_GetItem(lv, &got));
  EXPECT_STREQ(small, "be");  // cut to the buffer, terminated
  // "beta" was added second and so has parameter 101. It kept it when the insertion at the front
  // moved it from index 1 to 2.
  EXPECT_EQ(got.lParam, 101);
  LVITEMA sub{};
  sub.iSubItem = 2;
  sub.pszText = small;
  sub.cchTextMax = sizeof small;
  // The message returns the number of characters copied, not the length of the stored text: "file"
  // has four, but 2 is reported.
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub)), 2);
  EXPECT_STREQ(small, "fi");
  // Out of range: nothing, no crash.
  got.iItem = 9;
  EXPECT_FALSE(ListView_GetItem(lv, &got));
  EXPECT_FALSE(ListView_DeleteItem(lv, -1));
  DestroyWindow(lv);
}

TEST_F(ListView, TextsAndImagesOnCallbackComeFromTheParentAndDiSetItemKeepsThem) {
  HWND lv = list(0, 0, {});
  int asked = 0;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code != LVN_GETDISPINFOA) return 0;
    // The notification is handed over as const, yet the parent answers by writing into the same
    // structure, so the const has to be cast away.
    auto* di = const_cast<NMLVDISPINFOA*>(reinterpret_cast<const NMLVDISPINFOA*>(nm));
    asked++;
    if (di->item.mask & LVIF_TEXT) {
      std::string t = "cb" + std::to_string(di->item.iItem) + "." + std::to_string(di->item.iSubItem);
      lstrcpynA(di->item.pszText, t.c_str(), di->item.cchTextMax);
    }
    if (di->item.mask & LVIF_IMAGE) di->item.iImage = 5;
    // The flag tells the list to store the answer and stop asking. It is set for sub-item 2 alone,
    // so items 0.0 and 0.1 stay on callback and serve as the contrast.
    if (di->item.iSubItem == 2) di->item.mask |= LVIF_DI_SETITEM;
    return 0;
  };
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.pszText = LPSTR_TEXTCALLBACKA;
  it.iImage = I_IMAGECALLBACK;
  ASSERT_EQ(ListView_InsertItem(lv, &it), 0);
  ListView_SetItemText(lv, 0, 1, LPSTR_TEXTCALLBACKA);
  ListView_SetItemText(lv, 0, 2, LPSTR_TEXTCALLBACKA);
  EXPECT_EQ(text(lv, 0, 0), "cb0.0");
  EXPECT_EQ(text(lv, 0, 1), "cb0.1");
  LVITEMA got{};
  got.mask = LVIF_IMAGE;
  ASSERT_TRUE(ListView_GetItem(lv, &got));
  EXPECT_EQ(got.iImage, 5);
  EXPECT_EQ(text(lv, 0, 2), "cb0.2");
  // The count is taken after the first read of sub-item 2, which had to ask. An unchanged count
  // after the second read shows that the text came from the list, which the equal text alone would
  // not.
  int before = asked;
  EXPECT_EQ(text(lv, 0, 2), "cb0.2");  // kept: not asked again
  EXPECT_EQ(asked, before);
  DestroyWindow(lv);
}

TEST_F(ListView, SortedStylesPlaceNewItemsByTheirTextWithoutRegardToCase) {
  // "Banana" is the telling item. By character codes 'B' (66) sorts before 'a' (97) and would come
  // first in ascending order; without regard to case it belongs between "apple" and "cherry".
  // Style 0 keeps the order of adding.
  struct Case {
    DWORD style;
    const char* order;
  } cases[] = {{LVS_SORTASCENDING, "apple,Banana,cherry"}, {LVS_SORTDESCENDING, "cherry,Banana,apple"}, {0, "Banana,apple,cherry"}};
  for (const Case& c : cases) {
    HWND lv = list(c.style, 0, {"Banana", "apple", "cherry"});
    EXPECT_EQ(column(lv, 0), c.order) << c.style;
    DestroyWindow(lv);
  }
}

TEST_F(ListView, SmallIconsAreDrawnAndTheListDestroysItsImageListsUnlessShared) {
  for (DWORD style : {DWORD{0}, DWORD{LVS_SHAREIMAGELISTS}}) {
    HWND lv = list(style, 0, {});
    HIMAGELIST il = comctl_test::solidImages(RGB(255, 0, 0));
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(ListView_SetImageList(lv, il, LVSIL_SMALL), nullptr);
    EXPECT_EQ(ListView_GetImageList(lv, LVSIL_SMALL), il);
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.pszText = const_cast<char*>("icon");
    it.iImage = 0;
    ASSERT_EQ(ListView_InsertItem(lv, &it), 0);
    repaint(lv);
    RECT icon = cell(lv, 0, 0, LVIR_ICON);
    EXPECT_EQ(icon.right - icon.left, 16);
    EXPECT_GE(icon.bottom - icon.top, 16);  // the row is as tall as the image
    // The image is one solid colour, so all its 16 * 16 = 256 pixels must be found in the icon's
    // rectangle. The number is that of the image, since the rectangle may be taller.
    EXPECT_EQ(comctl_test::countColour(lv, 0xFF0000, icon), std::make_pair(16 * 16, 0));
    DestroyWindow(lv);
    // The image list is asked after the window has gone: with the share style it still holds its
    // one image, without it the handle is dead and the count is 0.
    EXPECT_EQ(ImageList_GetImageCount(il), style ? 1 : 0) << style;
    // A shared image list stays with its creator, so the test has to release it here. In the other
    // case the list view has already done so.
    if (style) ImageList_Destroy(il);
  }
}

TEST_F(ListView, ColumnsFollowTheirOrderAndTheHeaderDragsThemOnlyWithHeaderDragDrop) {
  for (bool dragDrop : {false, true}) {
    HWND lv = list(0, dragDrop ? LVS_EX_HEADERDRAGDROP : 0, {"a|b|c"});
    EXPECT_EQ(ListView_GetColumnWidth(lv, 1), 80);
    RECT r = cell(lv, 0, 1);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 180);
    // The array names columns from left to right. {2, 0, 1} puts "Kind" at 0 to 120, "Name" at 120
    // to 220 and "Size" at 220 to 300, which gives the edges checked below.
    int order[3] = {2, 0, 1};
    ASSERT_TRUE(ListView_SetColumnOrderArray(lv, 3, order));
    EXPECT_EQ(cell(lv, 0, 2).left, 0);
    EXPECT_EQ(cell(lv, 0, 0, LVIR_LABEL).right, 220);
    EXPECT_EQ(cell(lv, 0, 1).left, 220);
    int back[3] = {0, 1, 2};
    ASSERT_TRUE(ListView_SetColumnOrderArray(lv, 3, back));
    // Drag the title "Kind" to the front.
    HWND header = ListView_GetHeader(lv);
    RECT kind;
    ASSERT_TRUE(Header_GetItemRect(header, 2, &kind));
    // The drop point is 5 pixels into the first title, in its left half, so "Kind" lands before
    // "Name". The same drag is made in both rounds, and without the style it must change nothing.
    drag(header, centre(kind), POINT{5, centre(kind).y}, 6);
    int now[3] = {};
    ASSERT_TRUE(ListView_GetColumnOrderArray(lv, 3, now));
    std::vector<int> expected = dragDrop ? std::vector<int>{2, 0, 1} : std::vector<int>{0, 1, 2};
    EXPECT_EQ(std::vector<int>(now, now + 3), expected) << dragDrop;
    EXPECT_EQ(cell(lv, 0, 2).left, dragDrop ? 0 : 180);
    LVCOLUMNA c{};
    char title[16] = {};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_ORDER | LVCF_SUBITEM;
    c.pszText = title;
    c.cchTextMax = sizeof title;
    // Columns are addressed by index, not by place: index 2 is still "Kind" after the drag, and
    // just its iOrder tells that it now stands first.
    ASSERT_TRUE(ListView_GetColumn(lv, 2, &c));
    EXPECT_STREQ(title, "Kind");
    EXPECT_EQ(c.cx, 120);
    EXPECT_EQ(c.iOrder, dragDrop ? 0 : 2);
    EXPECT_EQ(c.iSubItem, 2);
    DestroyWindow(lv);
  }
}

// The size the items need (LVM_APPROXIMATEVIEWRECT: the columns side by side, the header over
// the rows), and the scroll bars of a list sized to it or about it: a bar only for what does not
// fit beside the other, whatever bars the list had before (a list that grows from a size that
// needed both loses both when everything fits).
TEST_F(ListView, TheViewRectAndTheScrollBarsFollowWhatFits) {
  std::vector<std::string> rows(10, "a|b|c");
  HWND lv = list(0, 0, rows);
  HWND header = ListView_GetHeader(lv);
  RECT hr, row;
  GetWindowRect(header, &hr);
  ASSERT_TRUE(ListView_GetItemRect(lv, 0, &row, LVIR_BOUNDS));
  const int headerHeight = hr.bottom - hr.top, rowHeight = row.bottom - row.top;
  // A count of -1 means the items the list has, and -1 for a size means its present one. The
  // answer packs the width in the low word (100 + 80 + 120 = 300) and the height in the high word.
  DWORD need = ListView_ApproximateViewRect(lv, -1, -1, -1);
  EXPECT_EQ(LOWORD(need), 300);
  EXPECT_EQ(HIWORD(need), headerHeight + 10 * rowHeight);
  EXPECT_EQ(HIWORD(ListView_ApproximateViewRect(lv, -1, -1, 4)), headerHeight + 4 * rowHeight);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  // One bar can call for the other. A list 300 wide and a row short needs the vertical bar, which
  // takes cx from the width, so the columns no longer fit and the horizontal bar comes too; at 300
  // + cx it does not. At 299 wide the same happens the other way round, with cy taken from the
  // height.
  struct Case {
    const char* what;
    int width, height;
    bool horizontal, vertical;
  } cases[] = {
      {"everything fits", 300, headerHeight + 10 * rowHeight, false, false},
      {"a row short", 300, headerHeight + 9 * rowHeight, true, true},
      {"a row short, room for the bar", 300 + cx, headerHeight + 9 * rowHeight, false, true},
      {"a pixel narrow", 299, headerHeight + 10 * rowHeight, true, true},
      {"a pixel narrow, room for the bar", 299, headerHeight + 10 * rowHeight + cy, true, false},
      {"everything fits, more room", 400, headerHeight + 12 * rowHeight, false, false},
  };
  for (const Case& c : cases) {
    // From a size that needs both bars.
    MoveWindow(lv, 10, 10, 100, headerHeight + 2 * rowHeight, TRUE);
    w32RunUntilIdle();
    // Both bars must be there first. Otherwise a bar missing after the second move would not show
    // that the list takes away one it had.
    ASSERT_TRUE(GetWindowLongA(lv, GWL_STYLE) & WS_HSCROLL) << c.what;
    ASSERT_TRUE(GetWindowLongA(lv, GWL_STYLE) & WS_VSCROLL) << c.what;
    MoveWindow(lv, 10, 10, c.width, c.height, TRUE);
    w32RunUntilIdle();
    DWORD style = static_cast<DWORD>(GetWindowLongA(lv, GWL_STYLE));
    EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal) << c.what;
    EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical) << c.what;
    // A missing bar is not enough: the ten rows must also fit in the page, or some would be out of
    // reach.
    if (!c.vertical) EXPECT_GE(ListView_GetCountPerPage(lv), 10) << c.what;
  }
  DestroyWindow(lv);
}

TEST_F(ListView, AClickOnATitleIsAColumnClickUnlessTheHeaderDoesNotSort) {
  for (DWORD style : {DWORD{0}, DWORD{LVS_NOSORTHEADER}}) {
    HWND lv = list(style, 0, {"a|b|c"});
    RECT size;
    ASSERT_TRUE(Header_GetItemRect(ListView_GetHeader(lv), 1, &size));
    click(ListView_GetHeader(lv), centre(size));
    std::vector<std::string> expected;
    if (!style) expected.push_back("column1");
    EXPECT_EQ(Parent::trace, expected) << style;
    DestroyWindow(lv);
    Parent::trace.clear();
  }
}

TEST_F(ListView, ClicksSelectAsTheModifiersSay) {
  struct Step {
    int item;  // -1: below the items
    UINT modifier;
    const char* selection;
    int focus;
  };
  // In the first list Shift extends from item 1, the last plain click, to give "123". Control then
  // toggles one item, adding 0 and removing 2, and moves the focus even to the item it deselects.
  // A click below the items clears the selection but leaves the focus. With LVS_SINGLESEL the
  // modifiers make no difference.
  struct Case {
    DWORD style;
    std::vector<Step> steps;
  } cases[] = {
      {0, {{1, 0, "1", 1}, {3, VK_SHIFT, "123", 3}, {0, VK_CONTROL, "0123", 0}, {2, VK_CONTROL, "013", 2}, {4, 0, "4", 4}, {-1, 0, "", 4}}},
      {LVS_SINGLESEL, {{1, 0, "1", 1}, {3, VK_SHIFT, "3", 3}, {0, VK_CONTROL, "0", 0}, {-1, 0, "", 0}}},
  };
  for (const Case& c : cases) {
    HWND lv = list(c.style, 0, {"a", "b", "c", "d", "e"});
    for (const Step& s : c.steps) {
      POINT p = s.item >= 0 ? labelPoint(lv, s.item) : POINT{30, 190};
      if (s.modifier) clickWith(lv, p, s.modifier);
      else click(lv, p);
      EXPECT_EQ(selection(lv), s.selection) << c.style << " item " << s.item;
      EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), s.focus);
      // The length of the string equals the number of selected items just because the five indexes
      // have one digit each.
      EXPECT_EQ(static_cast<int>(ListView_GetSelectedCount(lv)), static_cast<int>(std::strlen(s.selection)));
    }
    DestroyWindow(lv);
  }
}

TEST_F(ListView, StateChangesAreAskedForAndToldAndAParentMayRefuse) {
  HWND lv = list(0, 0, {"a", "b"});
  click(lv, labelPoint(lv, 0));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing0", "changed0:>SF", "click0.0"}));
  Parent::trace.clear();
  // The order matters here. Item 0 first loses its selection but keeps the focus ("SF>F"), then
  // item 1 is asked for, and after that the focus is taken from item 0 and given to item 1
  // together with the selection. The click is told last.
  click(lv, labelPoint(lv, 1));
  EXPECT_EQ(Parent::trace,
            (std::vector<std::string>{"changing0", "changed0:SF>F", "changing1", "changing0", "changed0:F>", "changed1:>SF", "click1.0"}));
  // Item 0 may not become selected.
  Parent::answer = [](const NMHDR* nm) -> LRESULT {
    auto* lvn = reinterpret_cast<const NMLISTVIEW*>(nm);
    // A nonzero answer to LVN_ITEMCHANGING forbids the change. Item 0 is refused only what would
    // select it, so it can still lose states.
    return nm->code == LVN_ITEMCHANGING && lvn->iItem == 0 && (lvn->uNewState & LVIS_SELECTED);
  };
  click(lv, labelPoint(lv, 0));
  // The refused click has still deselected item 1, so nothing is selected. Setting the state by
  // message below is put to the parent in the same way and refused too.
  EXPECT_EQ(selection(lv), "");
  ListView_SetItemState(lv, 0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(selection(lv), "");
  Parent::answer = nullptr;
  // -1: every item.
  ListView_SetItemState(lv, -1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(selection(lv), "01");
  ListView_SetItemState(lv, -1, 0, LVIS_SELECTED);
  EXPECT_EQ(selection(lv), "");
  DestroyWindow(lv);
}

TEST_F(ListView, KeysMoveTheFocusAndSelectionAndScrollToIt) {
  std::vector<std::string> rows;
  for (int i = 0; i < 40; i++) rows.push_back("row" + std::to_string(i));
  HWND lv = list(0, 0, rows);
  // The page depends on the row height and is therefore measured. The bounds below make sure that
  // paging moves the focus and that the 40 rows do not fit, without which the scrolling checks
  // would prove nothing.
  int page = ListView_GetCountPerPage(lv);
  ASSERT_GT(page, 2);
  ASSERT_LT(page, 40);
  // The steps build on one another, so their order cannot be changed. After Control and Down the
  // focus is on 3 with "12" still selected; Control and Space then adds 3, and a plain Up drops
  // all but its target. Page Down from the top goes to the last row of the page, page - 1.
  struct Step {
    UINT vk, modifier;
    int focus;
    std::string selection;
  } steps[] = {
      {VK_DOWN, 0, 0, "0"},  // nothing focused: the first
      {VK_DOWN, 0, 1, "1"},
      {VK_DOWN, VK_SHIFT, 2, "12"},
      {VK_DOWN, VK_CONTROL, 3, "12"},  // the focus alone
      {VK_SPACE, VK_CONTROL, 3, "123"},
      {VK_UP, 0, 2, "2"},
      {VK_END, 0, 39, "39"},
      {VK_HOME, 0, 0, "0"},
      {VK_NEXT, 0, page - 1, std::to_string(page - 1)},
      {VK_PRIOR, 0, 0, "0"},
      {VK_UP, 0, 0, "0"},
  };
  for (const Step& s : steps) {
    key(lv, s.vk, s.modifier);
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), s.focus) << s.vk;
    EXPECT_EQ(selection(lv), s.selection) << s.vk;
    int top = ListView_GetTopIndex(lv);
    EXPECT_TRUE(s.focus >= top && s.focus < top + page) << s.vk << " top " << top;
  }
  ASSERT_TRUE(ListView_EnsureVisible(lv, 30, FALSE));
  // The list scrolls no further than needed. Coming from above, item 30 becomes the last full row,
  // so with a page of 10 the top would be 21. Going back up, item 5 becomes the top row itself.
  EXPECT_EQ(ListView_GetTopIndex(lv), 30 - page + 1);
  ASSERT_TRUE(ListView_EnsureVisible(lv, 5, FALSE));
  EXPECT_EQ(ListView_GetTopIndex(lv), 5);
  SendMessageA(lv, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(ListView_GetTopIndex(lv), 40 - page);
  DestroyWindow(lv);
}

TEST_F(ListView, CheckBoxesToggleByAClickOnTheBoxAndBySpace) {
  HWND lv = list(0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT, {"a", "b", "c"});
  ASSERT_NE(ListView_GetImageList(lv, LVSIL_STATE), nullptr);
  // The check state is the state image's number less one: image 1 is the empty box and image 2 the
  // ticked one. The trace of the click below therefore reads "C1>C2".
  for (int i = 0; i < 3; i++) EXPECT_EQ(ListView_GetCheckState(lv, i), 0u) << i;
  LVHITTESTINFO hi{};
  hi.pt = centre(cell(lv, 1, 0, LVIR_BOUNDS));
  hi.pt.x = 2 + 8;  // the state image, at the row's start
  EXPECT_EQ(ListView_HitTest(lv, &hi), 1);
  EXPECT_EQ(hi.flags, static_cast<UINT>(LVHT_ONITEMSTATEICON));
  click(lv, hi.pt);
  EXPECT_EQ(ListView_GetCheckState(lv, 1), 1u);
  EXPECT_EQ(selection(lv), "");  // the box alone
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing1", "changed1:C1>C2", "click1.0"}));
  click(lv, hi.pt);
  EXPECT_EQ(ListView_GetCheckState(lv, 1), 0u);
  // Space: the focused item's box, and the selected ones follow it.
  click(lv, labelPoint(lv, 0));
  // Items 0 and 2 are now selected, with the focus on 2 and the boxes empty. Space ticks the
  // focused box and gives item 0 the same state, while item 1, which is not selected, stays as it
  // is.
  clickWith(lv, labelPoint(lv, 2), VK_CONTROL);
  key(lv, VK_SPACE);
  EXPECT_EQ(ListView_GetCheckState(lv, 0), 1u);
  EXPECT_EQ(ListView_GetCheckState(lv, 1), 0u);
  EXPECT_EQ(ListView_GetCheckState(lv, 2), 1u);
  ListView_SetCheckState(lv, 1, TRUE);
  EXPECT_EQ(ListView_GetCheckState(lv, 1), 1u);
  DestroyWindow(lv);
}

TEST_F(ListView, ClicksDoubleClicksAndActivationAreTold) {
  // The expected notices for a first click on row 1, a second click on it, and a double click. By
  // default the double click activates. With one-click activation both presses of a double click
  // do, hence two "activate1". With two-click activation a single click does so once the item is
  // already selected.
  struct Case {
    DWORD ex;
    std::vector<std::string> first, second, dbl;
  } cases[] = {
      {0, {"click1.2"}, {"click1.2"}, {"click1.0", "dblclk1", "activate1"}},
      {LVS_EX_ONECLICKACTIVATE, {"click1.2", "activate1"}, {"click1.2", "activate1"}, {"click1.0", "activate1", "dblclk1", "activate1"}},
      {LVS_EX_TWOCLICKACTIVATE, {"click1.2"}, {"click1.2", "activate1"}, {"click1.0", "dblclk1", "activate1"}},
  };
  for (const Case& c : cases) {
    HWND lv = list(0, c.ex | LVS_EX_FULLROWSELECT, {"a|1|x", "b|2|y"});
    // Returns what was told since the last call, without the "changing" and "changed" words, and
    // empties the trace, so each check below sees one action alone.
    auto notices = [] {
      std::vector<std::string> t;
      for (const std::string& w : Parent::trace)
        if (w.rfind("chang", 0) != 0) t.push_back(w);
      Parent::trace.clear();
      return t;
    };
    click(lv, labelPoint(lv, 1, 2));
    EXPECT_EQ(notices(), c.first) << c.ex;
    click(lv, labelPoint(lv, 1, 2));
    EXPECT_EQ(notices(), c.second) << c.ex;
    // Moves the selection off row 1, so that the double click starts on an unselected item.
    // Otherwise its first press would already activate under LVS_EX_TWOCLICKACTIVATE. The notices
    // of this click are thrown away.
    click(lv, labelPoint(lv, 0));
    notices();
    doubleClick(lv, labelPoint(lv, 1));
    EXPECT_EQ(notices(), c.dbl) << c.ex;
    click(lv, labelPoint(lv, 0), WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_EQ(notices(), (std::vector<std::string>{"rclick0"})) << c.ex;
    EXPECT_EQ(selection(lv), "0");
    SetFocus(lv);
    key(lv, VK_RETURN);
    EXPECT_EQ(notices(), (std::vector<std::string>{"activate0"})) << c.ex;
    DestroyWindow(lv);
  }
}

TEST_F(ListView, HitTestsFindItemsSubItemsAndParts) {
  HWND lv = list(0, 0, {"a|1|x", "b|2|y"});
  RECT row1 = cell(lv, 1, 0, LVIR_BOUNDS);
  int y = centre(row1).y;
  // "item" is the answer of the plain hit test and "itemSub" that of the sub-item test, with "sub"
  // as its column. x 150 lies in column 1, 250 in column 2 and 350 past the last edge at 300.
  struct Case {
    DWORD ex;
    POINT pt;
    int item, itemSub, sub;
    UINT flags;
  } cases[] = {
      {0, {50, y}, 1, 1, 0, LVHT_ONITEMLABEL},
      {0, {150, y}, -1, 1, 1, LVHT_NOWHERE},  // a sub-item: only the sub-item test finds it
      {LVS_EX_FULLROWSELECT, {150, y}, 1, 1, 1, LVHT_ONITEMLABEL},
      {0, {250, y}, -1, 1, 2, LVHT_NOWHERE},
      {0, {350, y}, -1, -1, 0, LVHT_NOWHERE},  // right of the columns
      {0, {50, 190}, -1, -1, 0, LVHT_NOWHERE},  // below the items
      {0, {50, -5}, -1, -1, 0, LVHT_ABOVE},
      {0, {-5, y}, -1, -1, 0, LVHT_TOLEFT},
  };
  for (const Case& c : cases) {
    // One list serves all cases, and this call replaces the extended style as a whole, so full-row
    // selection does not carry over into the next case.
    ListView_SetExtendedListViewStyle(lv, c.ex);
    LVHITTESTINFO hi{};
    hi.pt = c.pt;
    EXPECT_EQ(ListView_HitTest(lv, &hi), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hi.flags, c.item >= 0 || c.itemSub < 0 ? c.flags : static_cast<UINT>(LVHT_NOWHERE)) << c.pt.x;
    LVHITTESTINFO si{};
    si.pt = c.pt;
    EXPECT_EQ(ListView_SubItemHitTest(lv, &si), c.itemSub) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(si.iSubItem, c.itemSub >= 0 ? c.sub : 0) << c.pt.x;
    // The two tests disagree over a sub-item without full-row selection: at x 150 the plain one
    // says LVHT_NOWHERE, this one LVHT_ONITEMLABEL. Where both miss, the flags agree and iSubItem
    // is 0.
    EXPECT_EQ(si.flags, c.itemSub >= 0 && c.flags == LVHT_NOWHERE ? static_cast<UINT>(LVHT_ONITEMLABEL) : c.flags) << c.pt.x;
  }
  DestroyWindow(lv);
}

TEST_F(ListView, NextAndFindWalkTheItems) {
  HWND lv = list(0, 0, {"Apple", "apricot", "banana", "Cherry", "apple"});
  ListView_SetItemState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(lv, 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The start item is left out of the search: 2 finds 3, and 4, the last, finds nothing.
  // LVNI_ABOVE walks upwards, so 3 finds 2. In a report nothing lies to the right of an item,
  // which gives -1.
  struct Next {
    int start;
    UINT flags;
    int found;
  } nexts[] = {{-1, LVNI_ALL, 0}, {2, LVNI_ALL, 3}, {4, LVNI_ALL, -1}, {-1, LVNI_SELECTED, 1}, {1, LVNI_SELECTED, 3},
               {3, LVNI_SELECTED, -1}, {-1, LVNI_FOCUSED, 3}, {4, LVNI_SELECTED | LVNI_ABOVE, 3}, {3, LVNI_ABOVE, 2},
               {0, LVNI_ABOVE, -1}, {2, LVNI_BELOW, 3}, {0, LVNI_TORIGHT, -1}};
  for (const Next& n : nexts) EXPECT_EQ(ListView_GetNextItem(lv, n.start, n.flags), n.found) << n.start << " " << n.flags;
  // Here too the search begins behind the start, and without regard to case: "apple" from -1 finds
  // "Apple" at 0, from 0 the one at 4. Wrapping comes round to the start item itself, so parameter
  // 103 from 3 finds 3. Without LVFI_PARTIAL the whole text must match, and "ap" finds nothing.
  struct Find {
    int start;
    UINT flags;
    const char* text;
    LPARAM param;
    int found;
  } finds[] = {{-1, LVFI_STRING, "apple", 0, 0},          {0, LVFI_STRING, "apple", 0, 4},
               {4, LVFI_STRING, "apple", 0, -1},          {4, LVFI_STRING | LVFI_WRAP, "apple", 0, 0},
               {0, LVFI_PARTIAL | LVFI_STRING, "ap", 0, 1}, {-1, LVFI_STRING, "ap", 0, -1},
               {-1, LVFI_PARAM, nullptr, 103, 3},          {3, LVFI_PARAM | LVFI_WRAP, nullptr, 103, 3}};
  for (const Find& f : finds) {
    LVFINDINFOA fi{};
    fi.flags = f.flags;
    fi.psz = f.text;
    fi.lParam = f.param;
    EXPECT_EQ(ListView_FindItem(lv, f.start, &fi), f.found) << f.start << " " << f.flags << " " << (f.text ? f.text : "");
  }
  DestroyWindow(lv);
}

// Puts the larger parameter first. The rows b, c, a, d have 100 to 103, so the sorted list reads
// d, a, c, b.
int CALLBACK byParamDown(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }

// ListView_SortItemsEx hands its callback item indexes instead of parameters, and the one extra
// value is used for the column. The list itself therefore has to be passed here, and must be set
// before sorting.
HWND gSorted = nullptr;
int CALLBACK byTextOfColumn(LPARAM a, LPARAM b, LPARAM sub) {
  char x[32], y[32];
  ListView_GetItemText(gSorted, static_cast<int>(a), static_cast<int>(sub), x, sizeof x);
  ListView_GetItemText(gSorted, static_cast<int>(b), static_cast<int>(sub), y, sizeof y);
  // The texts are compared as characters, not numbers, which agrees for the single digits used
  // here; "10" would come before "2".
  return std::strcmp(x, y);
}

TEST_F(ListView, SortingMovesTheItemsTheirStatesWithThem) {
  HWND lv = list(0, 0, {"b|2", "c|3", "a|1|z", "d|0"});
  ListView_SetItemState(lv, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_TRUE(ListView_SortItems(lv, byParamDown, 0));
  EXPECT_EQ(column(lv, 0), "d,a,c,b");
  EXPECT_EQ(column(lv, 2), ",z,,");
  EXPECT_EQ(selection(lv), "1");
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 1);
  gSorted = lv;
  ASSERT_TRUE(ListView_SortItemsEx(lv, byTextOfColumn, 1));
  EXPECT_EQ(column(lv, 1), "0,1,2,3");
  // The selected item "a" has the text "1" in this column and so ends at index 1 again, this time
  // by the ascending order.
  EXPECT_EQ(selection(lv), "1");
  EXPECT_FALSE(ListView_SortItems(lv, nullptr, 0));
  DestroyWindow(lv);
}

TEST_F(ListView, DeletingTellsTheParentOfEachItemUnlessItAsksNotTo) {
  for (bool quiet : {false, true}) {
    HWND lv = list(0, 0, {"a", "b", "c", "d"});
    ListView_SetItemState(lv, 3, LVIS_FOCUSED, LVIS_FOCUSED);
    Parent::trace.clear();
    ASSERT_TRUE(ListView_DeleteItem(lv, 1));
    EXPECT_EQ(column(lv, 0), "a,c,d");
    EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 2);  // the focus stays with its item
    Parent::answer = [quiet](const NMHDR* nm) -> LRESULT { return quiet && nm->code == LVN_DELETEALLITEMS; };
    ASSERT_TRUE(ListView_DeleteAllItems(lv));
    EXPECT_EQ(ListView_GetItemCount(lv), 0);
    // The first word comes from the single deletion. On deleting all, the list is told of first,
    // and then the items with the indexes they had before: c is at 1 with parameter 102, because b
    // has gone.
    std::vector<std::string> expected = {"delete1=101", "deleteall"};
    if (!quiet) expected.insert(expected.end(), {"delete0=100", "delete1=102", "delete2=103"});
    EXPECT_EQ(Parent::trace, expected) << quiet;
    // The refusal must be lifted before the window is destroyed, since destroying it asks about
    // the deletion in the same way and the item's own notice is expected in both rounds.
    Parent::answer = nullptr;
    add(lv, "e");
    Parent::trace.clear();
    DestroyWindow(lv);
    EXPECT_EQ(Parent::trace, (std::vector<std::string>{"deleteall", "delete0=100"}));
  }
}

TEST_F(ListView, OwnerDataAsksTheParentForWhatItShowsAndKeepsTheSelection) {
  HWND lv = make(WC_LISTVIEWA, LVS_REPORT | LVS_OWNERDATA, {10, 10, 410, 210});
  LVCOLUMNA c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.pszText = const_cast<char*>("Address");
  c.cx = 150;
  ListView_InsertColumn(lv, 0, &c);
  c.pszText = const_cast<char*>("Bytes");
  ListView_InsertColumn(lv, 1, &c);
  std::vector<int> asked;
  std::pair<int, int> hint{-1, -1};
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code == LVN_GETDISPINFOA) {
      auto* di = const_cast<NMLVDISPINFOA*>(reinterpret_cast<const NMLVDISPINFOA*>(nm));
      if (di->item.mask & LVIF_TEXT) {
        asked.push_back(di->item.iItem);
        std::string t = (di->item.iSubItem ? "b" : "a") + std::to_string(di->item.iItem);
        lstrcpynA(di->item.pszText, t.c_str(), di->item.cchTextMax);
      }
    } else if (nm->code == LVN_ODCACHEHINT) {
      auto* ch = reinterpret_cast<const NMLVCACHEHINT*>(nm);
      hint = {ch->iFrom, ch->iTo};
    } else if (nm->code == LVN_ODFINDITEMA) {
      return 77;
    }
    return 0;
  };
  LVITEMA none{};
  EXPECT_EQ(ListView_InsertItem(lv, &none), -1);  // the parent keeps the items
  ASSERT_TRUE(ListView_SetItemCount(lv, 512));
  EXPECT_EQ(ListView_GetItemCount(lv), 512);
  // A count beyond what a list can hold is refused, and the old count stays in force.
  EXPECT_FALSE(ListView_SetItemCount(lv, 2000000000));
  EXPECT_EQ(ListView_GetItemCount(lv), 512);
  repaint(lv);
  int page = ListView_GetCountPerPage(lv);
  ASSERT_FALSE(asked.empty());
  // One row past the page is allowed for, as the last row may be visible in part. Asking for far
  // more would mean that the list fetches texts it does not show.
  EXPECT_LE(*std::max_element(asked.begin(), asked.end()), page + 1);  // only the rows on the screen
  EXPECT_EQ(hint.first, 0);
  EXPECT_LE(hint.second, page + 1);
  EXPECT_EQ(text(lv, 300, 1), "b300");
  ListView_EnsureVisible(lv, 300, FALSE);
  asked.clear();
  repaint(lv);
  EXPECT_GE(*std::min_element(asked.begin(), asked.end()), 300 - page);
  // Selection and focus are the list's; a Shift range is told at once.
  click(lv, labelPoint(lv, 300));
  Parent::trace.clear();
  clickWith(lv, labelPoint(lv, 298), VK_SHIFT);
  EXPECT_EQ(selection(lv), "298299300");
  EXPECT_NE(std::find(Parent::trace.begin(), Parent::trace.end(), "odrange298-300"), Parent::trace.end());
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 298);
  LVFINDINFOA fi{};
  fi.flags = LVFI_STRING;
  fi.psz = "a77";
  Parent::trace.clear();
  EXPECT_EQ(ListView_FindItem(lv, 5, &fi), 77);
  // The parent is given the first index to look at, one past the start of 5, and its answer of 77
  // is returned as the result.
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"odfind6"}));
  // Fewer items: the states beyond go.
  ASSERT_TRUE(ListView_SetItemCount(lv, 299));
  EXPECT_EQ(selection(lv), "298");
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_FOCUSED), 298);
  DestroyWindow(lv);
}

TEST_F(ListView, CustomDrawAsksForItemsAndSubItemsAndTheirColoursArePainted) {
  HWND lv = list(0, LVS_EX_FULLROWSELECT, {"a|1|x", "b|2|y", "c|3|z"});
  std::vector<std::string> stages;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    // Custom drawing of another control, such as one inside the list, could report here too and
    // would upset the stages, so only the list's own is followed.
    if (nm->code != NM_CUSTOMDRAW || nm->hwndFrom != lv) return 0;
    auto* cd = const_cast<NMLVCUSTOMDRAW*>(reinterpret_cast<const NMLVCUSTOMDRAW*>(nm));
    DWORD stage = cd->nmcd.dwDrawStage;
    int item = static_cast<int>(cd->nmcd.dwItemSpec);
    if (stage == CDDS_PREPAINT) {
      stages.push_back("pre");
      // Each answer decides which stages follow. Without the item flag no item would be asked
      // about, and without the other no "post" would come. Item 1 asks for its sub-items, and item
      // 2 skips the default drawing, so it has no further stage.
      return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    }
    if (stage == CDDS_ITEMPREPAINT) {
      stages.push_back("item" + std::to_string(item));
      if (item == 1) return CDRF_NOTIFYSUBITEMDRAW;
      if (item == 2) return CDRF_SKIPDEFAULT;
      cd->clrTextBk = RGB(0, 0, 200);  // the whole row
      return CDRF_DODEFAULT;
    }
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
      stages.push_back("sub" + std::to_string(item) + "." + std::to_string(cd->iSubItem));
      if (cd->iSubItem == 1) cd->clrTextBk = RGB(200, 0, 0);
      if (cd->iSubItem == 2) cd->clrTextBk = RGB(0, 200, 0);
      return CDRF_DODEFAULT;
    }
    if (stage == CDDS_POSTPAINT) stages.push_back("post");
    return 0;
  };
  repaint(lv);
  EXPECT_EQ(stages, (std::vector<std::string>{"pre", "item0", "item1", "sub1.0", "sub1.1", "sub1.2", "item2", "post"}));
  struct Cell {
    int item, sub;
    // The byte order is the reverse of a COLORREF: RGB(0, 0, 200) is the number 0xC80000, but as a
    // pixel it is looked for as 0x0000C8.
    DWORD colour;  // 0x00RRGGBB
    bool painted;
  } cells[] = {{0, 0, 0x0000C8, true}, {0, 2, 0x0000C8, true}, {1, 1, 0xC80000, true},
               {1, 2, 0x00C800, true},  {1, 0, 0xC80000, false}, {2, 1, 0xC80000, false}};
  for (const Cell& c : cells) {
    RECT r = cell(lv, c.item, c.sub, c.sub ? LVIR_BOUNDS : LVIR_LABEL);
    int inside = comctl_test::countColour(lv, c.colour, r).first;
    int area = (r.right - r.left) * (r.bottom - r.top);
    // The text covers part of the background, so more than half the cell is asked for and not all
    // of it. The cells marked as unpainted show that a sub-item's colour does not spill into its
    // neighbour or into the skipped row.
    if (c.painted) EXPECT_GT(inside, area / 2) << c.item << "." << c.sub;
    else EXPECT_EQ(inside, 0) << c.item << "." << c.sub;
  }
  DestroyWindow(lv);
}

TEST_F(ListView, LabelEditingAsksBeforeAndAfterAndTheParentDecides) {
  struct Case {
    UINT endKey;
    bool accept;
    const char* label;
    const char* told;
  } cases[] = {{VK_RETURN, true, "newname", "endedit1:newname"},
               {VK_RETURN, false, "b", "endedit1:newname"},
               {VK_ESCAPE, true, "b", "endedit1:NULL"}};
  for (const Case& c : cases) {
    HWND lv = list(LVS_EDITLABELS, 0, {"a", "b"});
    bool accept = c.accept;
    // A nonzero answer makes the list take the new text. With Escape the answer is the same, but
    // there is no text to take, so the label stays "b".
    Parent::answer = [accept](const NMHDR* nm) -> LRESULT { return nm->code == LVN_ENDLABELEDITA && accept; };
    HWND edit = ListView_EditLabel(lv, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ListView_GetEditControl(lv), edit);
    EXPECT_EQ(GetFocus(), edit);
    SetWindowTextA(edit, "newname");
    // The keys are injected directly because key() would first move the focus to the list, and the
    // editor would not receive them.
    w32InjectKeyAt(c.endKey, TRUE, clock += 10);
    w32InjectKeyAt(c.endKey, FALSE, clock += 10);
    w32RunUntilIdle();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(ListView_GetEditControl(lv), nullptr);
    EXPECT_EQ(text(lv, 1, 0), c.label);
    EXPECT_EQ(Parent::trace, (std::vector<std::string>{"beginedit1", c.told}));
    DestroyWindow(lv);
    Parent::trace.clear();
  }
  // A parent that refuses: no editor.
  HWND lv = list(LVS_EDITLABELS, 0, {"a"});
  // For the beginning of an edit a nonzero answer means the opposite: it forbids the editor.
  Parent::answer = [](const NMHDR* nm) -> LRESULT { return nm->code == LVN_BEGINLABELEDITA; };
  EXPECT_EQ(ListView_EditLabel(lv, 0), nullptr);
  EXPECT_EQ(ListView_GetEditControl(lv), nullptr);
  DestroyWindow(lv);
}


// With LVS_EX_INFOTIP the mouse resting on an item shows the tip the parent gives for it
// (LVN_GETINFOTIP, with the item and its parameter); onto another item the tip follows it.
TEST_F(ListView, InfoTipFromParent) {
  HWND lv = list(0, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP, {"alpha|1|a", "beta|2|b", "gamma|3|c"});
  HWND tip = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tip, nullptr);
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, -1);
  std::vector<int> asked;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code == LVN_GETINFOTIPA) {
      auto* it = const_cast<NMLVGETINFOTIPA*>(reinterpret_cast<const NMLVGETINFOTIPA*>(nm));
      asked.push_back(it->iItem);
      EXPECT_EQ(it->iSubItem, 0);
      EXPECT_GT(it->cchTextMax, 0);
      lstrcpynA(it->pszText, ("tip for " + std::to_string(it->lParam)).c_str(), it->cchTextMax);
    }
    return 0;
  };
  char buf[64] = "";
  for (int item : {1, 2}) {
    SCOPED_TRACE(item);
    POINT p = labelPoint(lv, item);
    mouse(WM_MOUSEMOVE, lv, p);
    mouse(WM_MOUSEMOVE, lv, POINT{p.x + 1, p.y});
    // The tip appears after a delay, and firing the timers here replaces the wait for it.
    w32FireTimers(GetCurrentThreadId());
    w32RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(tip));
    GetWindowTextA(tip, buf, sizeof buf);
    // The text is made from the parameter, so items 1 and 2 show "tip for 101" and "tip for 102".
    // This proves that the notification carries it along with the index.
    EXPECT_EQ(std::string(buf), "tip for " + std::to_string(100 + item));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), item);
  }
  Parent::answer = nullptr;
  // Without the style the list has no tips.
  ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT);
  // Taking the style away destroys the tip window, so the handle fetched at the start no longer
  // names a window.
  EXPECT_FALSE(IsWindow(tip));
  EXPECT_EQ(SendMessageA(lv, LVM_GETTOOLTIPS, 0, 0), 0);
  DestroyWindow(lv);
}

}  // namespace
