// The tree view driven by its messages and by injected clicks and keys, checked by the items it
// gives back, its item rectangles, hit tests, pixels and the notifications its parent gets:
// insertion order, navigation, deletion (every item reported, stale handles refused), the
// selection and expansion the parent may refuse, sorting, callbacks, label editing, info tips,
// scrolling, and a parent that changes or destroys the tree from its notifications.
#include "comctl_fixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using comctl_test::Parent;

HTREEITEM itemOf(const TVITEMA& tv) { return tv.hItem; }

// An image list of 16 by 16 images, one per colour.
HIMAGELIST strip(const std::vector<COLORREF>& colours) {
  int n = static_cast<int>(colours.size());
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24, n, 1);
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 16 * n, 16);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  for (int i = 0; i < n; i++) {
    RECT r = {16 * i, 0, 16 * i + 16, 16};
    HBRUSH br = CreateSolidBrush(colours[static_cast<size_t>(i)]);
    FillRect(mem, &r, br);
    DeleteObject(br);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  ImageList_Add(il, bm, nullptr);
  DeleteObject(bm);
  return il;
}

class TreeView : public comctl_test::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    texts.clear();
    Parent::describe = [this](const NMHDR* nm) { return word(nm); };
  }
  // One word per notification: the code and the item (by its text as inserted) it is about.
  std::string name(HTREEITEM h) {
    auto at = texts.find(h);
    return h ? (at == texts.end() ? "?" : at->second) : "-";
  }
  std::string word(const NMHDR* nm) {
    auto* tv = reinterpret_cast<const NMTREEVIEWA*>(nm);
    switch (nm->code) {
      case TVN_SELCHANGINGA: return "changing " + name(itemOf(tv->itemOld)) + ">" + name(itemOf(tv->itemNew));
      case TVN_SELCHANGEDA: return "changed " + name(itemOf(tv->itemOld)) + ">" + name(itemOf(tv->itemNew));
      case TVN_ITEMEXPANDINGA: return std::string(tv->action == TVE_EXPAND ? "expanding " : "collapsing ") + name(tv->itemNew.hItem);
      case TVN_ITEMEXPANDEDA: return std::string(tv->action == TVE_EXPAND ? "expanded " : "collapsed ") + name(tv->itemNew.hItem);
      case TVN_DELETEITEMA: return "delete " + name(tv->itemOld.hItem) + "/" + std::to_string(tv->itemOld.lParam);
      case NM_CLICK: return "click";
      case NM_DBLCLK: return "dblclk";
      case NM_RCLICK: return "rclick";
      case NM_RETURN: return "return";
      case TVN_KEYDOWN: return "key" + std::to_string(reinterpret_cast<const NMTVKEYDOWN*>(nm)->wVKey);
      case TVN_BEGINLABELEDITA: return "begin " + name(reinterpret_cast<const NMTVDISPINFOA*>(nm)->item.hItem);
      case TVN_ENDLABELEDITA: {
        auto* di = reinterpret_cast<const NMTVDISPINFOA*>(nm);
        return "end " + name(di->item.hItem) + " " + (di->item.pszText ? di->item.pszText : "(null)");
      }
      default: return "";
    }
  }
  HWND tree(DWORD style, RECT r = {10, 10, 310, 310}) {
    HWND t = make(WC_TREEVIEWA, style, r);
    EXPECT_NE(t, nullptr);
    return t;
  }
  HTREEITEM add(HWND t, HTREEITEM parent, const char* text, HTREEITEM after = TVI_LAST, LPARAM param = 0, UINT mask = 0,
                UINT state = 0) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | mask;
    is.item.pszText = const_cast<LPSTR>(text);
    is.item.lParam = param;
    is.item.state = state;
    is.item.stateMask = state;
    HTREEITEM h = TreeView_InsertItem(t, &is);
    EXPECT_NE(h, nullptr) << text;
    if (text != LPSTR_TEXTCALLBACKA) texts[h] = text;
    return h;
  }
  static std::string text(HWND t, HTREEITEM h) {
    char buf[64] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = h;
    tv.pszText = buf;
    tv.cchTextMax = sizeof buf;
    if (!TreeView_GetItem(t, &tv)) return "(none)";
    return buf;
  }
  // The labels of an item's children in order, as "a b c" (NULL: the top-level items).
  std::string children(HWND t, HTREEITEM parent) {
    std::string s;
    for (HTREEITEM c = parent ? TreeView_GetChild(t, parent) : TreeView_GetRoot(t); c; c = TreeView_GetNextSibling(t, c))
      s += (s.empty() ? "" : " ") + text(t, c);
    return s;
  }
  // The labels of the rows shown in the tree, as "a b c".
  std::string shownRows(HWND t) {
    std::string s;
    for (HTREEITEM c = TreeView_GetRoot(t); c; c = TreeView_GetNextVisible(t, c)) s += (s.empty() ? "" : " ") + text(t, c);
    return s;
  }
  static RECT itemRect(HWND t, HTREEITEM h, BOOL label = TRUE) {
    RECT r{};
    EXPECT_TRUE(TreeView_GetItemRect(t, h, &r, label));
    return r;
  }
  void key(UINT vk) {
    w32InjectKey(vk, TRUE);
    w32InjectKey(vk, FALSE);
    w32RunUntilIdle();
  }
  // A small tree: a (a1, a2 (a21)), b, c (c1), top-level lParams 1..3.
  struct Sample {
    HTREEITEM a, a1, a2, a21, b, c, c1;
  };
  Sample sample(HWND t) {
    Sample s{};
    s.a = add(t, TVI_ROOT, "a", TVI_LAST, 1);
    s.a1 = add(t, s.a, "a1", TVI_LAST, 11);
    s.a2 = add(t, s.a, "a2", TVI_LAST, 12);
    s.a21 = add(t, s.a2, "a21", TVI_LAST, 121);
    s.b = add(t, TVI_ROOT, "b", TVI_LAST, 2);
    s.c = add(t, TVI_ROOT, "c", TVI_LAST, 3);
    s.c1 = add(t, s.c, "c1", TVI_LAST, 31);
    w32RunUntilIdle();
    Parent::trace.clear();
    return s;
  }
  std::map<HTREEITEM, std::string> texts;
};

// ---- items ----------------------------------------------------------------------------------

// TVI_FIRST, TVI_LAST, TVI_SORT and a sibling handle place new items where they say; a handle
// that is no sibling of the parent appends; a parent that is no item is refused.
TEST_F(TreeView, InsertPlacesItemsAndRefusesBadParents) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM m = add(t, TVI_ROOT, "m");
  add(t, TVI_ROOT, "z", TVI_LAST);
  add(t, nullptr, "a", TVI_FIRST);
  HTREEITEM n = add(t, TVI_ROOT, "n", m);
  EXPECT_EQ(children(t, nullptr), "a m n z");
  struct Case {
    const char* text;
    const char* after;  // "first", "last", "sort" or the label of a sibling
    const char* order;
  };
  const Case cases[] = {
      {"k", "sort", "k"},        {"B", "sort", "B k"},     {"x", "sort", "B k x"}, {"c", "first", "c B k x"},
      {"q", "last", "c B k x q"}, {"j", "B", "c B j k x q"}, {"e", "sort", "c B e j k x q"},
  };
  HTREEITEM p = add(t, TVI_ROOT, "p");
  std::map<std::string, HTREEITEM> byText;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string a = c.after;
    HTREEITEM after = a == "first" ? TVI_FIRST : a == "last" ? TVI_LAST : a == "sort" ? TVI_SORT : byText[a];
    byText[c.text] = add(t, p, c.text, after);
    EXPECT_EQ(children(t, p), c.order);
  }
  // A top-level item is no sibling of p's children: the new item goes last.
  add(t, p, "y", n);
  EXPECT_EQ(children(t, p), "c B e j k x q y");
  EXPECT_EQ(TreeView_GetCount(t), 5u + 8u);

  TreeView_DeleteItem(t, m);
  TVINSERTSTRUCTA is{};
  is.hParent = m;  // deleted
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = const_cast<LPSTR>("orphan");
  EXPECT_EQ(TreeView_InsertItem(t, &is), nullptr);
  is.hParent = reinterpret_cast<HTREEITEM>(&is);  // never an item
  EXPECT_EQ(TreeView_InsertItem(t, &is), nullptr);
  EXPECT_EQ(TreeView_GetCount(t), 4u + 8u);
}

// Every TVGN_* code from every kind of item, the tree partly expanded.
TEST_F(TreeView, GetNextItemCodes) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  Sample s = sample(t);
  TreeView_Expand(t, s.a, TVE_EXPAND);  // a2 stays collapsed: a21 is not shown
  TreeView_SelectItem(t, s.a1);
  TreeView_SelectDropTarget(t, s.c);
  struct Case {
    UINT code;
    HTREEITEM from;
    HTREEITEM want;
  };
  const Case cases[] = {
      {TVGN_ROOT, nullptr, s.a},           {TVGN_NEXT, s.a, s.b},
      {TVGN_NEXT, s.c, nullptr},           {TVGN_PREVIOUS, s.b, s.a},
      {TVGN_PREVIOUS, s.a1, nullptr},      {TVGN_PARENT, s.a21, s.a2},
      {TVGN_PARENT, s.a, nullptr},         {TVGN_CHILD, s.a2, s.a21},
      {TVGN_CHILD, nullptr, s.a},          {TVGN_CHILD, TVI_ROOT, s.a},
      {TVGN_CHILD, s.b, nullptr},          {TVGN_FIRSTVISIBLE, nullptr, s.a},
      {TVGN_NEXTVISIBLE, s.a, s.a1},       {TVGN_NEXTVISIBLE, s.a2, s.b},
      {TVGN_NEXTVISIBLE, s.a21, nullptr},  {TVGN_NEXTVISIBLE, s.c, nullptr},
      {TVGN_PREVIOUSVISIBLE, s.b, s.a2},   {TVGN_PREVIOUSVISIBLE, s.a, nullptr},
      {TVGN_LASTVISIBLE, nullptr, s.c},    {TVGN_CARET, nullptr, s.a1},
      {TVGN_DROPHILITE, nullptr, s.c},     {TVGN_NEXTSELECTED, nullptr, s.a1},
      {TVGN_NEXTSELECTED, s.a1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " from " + name(c.from));
    EXPECT_EQ(name(TreeView_GetNextItem(t, c.from, c.code)), name(c.want));
  }
}

// Every field goes in and comes back; texts are cut to the caller's buffer; a deleted item's
// handle is refused by every message that takes one.
TEST_F(TreeView, GetSetItemAndStaleHandles) {
  HWND t = tree(TVS_HASLINES);
  HTREEITEM h = add(t, TVI_ROOT, "original");
  TVITEMA tv{};
  tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  tv.hItem = h;
  tv.pszText = const_cast<LPSTR>("renamed");
  tv.iImage = 3;
  tv.iSelectedImage = 4;
  tv.lParam = 0x1234;
  tv.state = TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2);
  tv.stateMask = TVIS_BOLD | TVIS_STATEIMAGEMASK;
  tv.cChildren = 1;
  ASSERT_TRUE(TreeView_SetItem(t, &tv));
  char buf[5];
  TVITEMA got{};
  got.mask = tv.mask;
  got.hItem = h;
  got.pszText = buf;
  got.cchTextMax = sizeof buf;
  got.stateMask = 0xFFFF;
  ASSERT_TRUE(TreeView_GetItem(t, &got));
  EXPECT_STREQ(buf, "rena");
  EXPECT_EQ(got.iImage, 3);
  EXPECT_EQ(got.iSelectedImage, 4);
  EXPECT_EQ(got.lParam, 0x1234);
  EXPECT_EQ(got.state, static_cast<UINT>(TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2)));
  EXPECT_EQ(got.cChildren, 1);
  EXPECT_EQ(TreeView_GetItemState(t, h, TVIS_BOLD), static_cast<UINT>(TVIS_BOLD));
  TreeView_SetCheckState(t, h, FALSE);
  EXPECT_EQ(TreeView_GetCheckState(t, h), 0u);

  ASSERT_TRUE(TreeView_DeleteItem(t, h));
  RECT r{};
  EXPECT_FALSE(TreeView_GetItem(t, &got));
  EXPECT_FALSE(TreeView_SetItem(t, &tv));
  EXPECT_FALSE(TreeView_DeleteItem(t, h));
  EXPECT_FALSE(TreeView_Expand(t, h, TVE_EXPAND));
  EXPECT_FALSE(TreeView_SelectItem(t, h));
  EXPECT_FALSE(TreeView_EnsureVisible(t, h));
  EXPECT_FALSE(TreeView_GetItemRect(t, h, &r, TRUE));
  EXPECT_EQ(TreeView_GetNextSibling(t, h), nullptr);
  EXPECT_EQ(TreeView_EditLabel(t, h), nullptr);
  EXPECT_EQ(TreeView_GetCount(t), 0u);
}

// A deleted item and everything under it are reported to the parent one by one, children
// first; TVI_ROOT deletes all; destroying the control reports what is left.  A deleted caret
// passes the selection to its next sibling.
TEST_F(TreeView, DeleteReportsEveryItem) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  Sample s = sample(t);
  TreeView_SelectItem(t, s.a);
  Parent::trace.clear();
  ASSERT_TRUE(TreeView_DeleteItem(t, s.a));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"delete a1/11", "delete a21/121", "delete a2/12", "delete a/1",
                                                     "changing ->b", "changed ->b"}));
  EXPECT_EQ(TreeView_GetSelection(t), s.b);
  EXPECT_EQ(TreeView_GetCount(t), 3u);

  Parent::trace.clear();
  ASSERT_TRUE(TreeView_DeleteAllItems(t));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"delete b/2", "delete c1/31", "delete c/3"}));
  EXPECT_EQ(TreeView_GetSelection(t), nullptr);
  EXPECT_EQ(TreeView_GetRoot(t), nullptr);
  EXPECT_EQ(TreeView_GetCount(t), 0u);

  add(t, TVI_ROOT, "x", TVI_LAST, 7);
  add(t, TVI_ROOT, "y", TVI_LAST, 8);
  Parent::trace.clear();
  DestroyWindow(t);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"delete x/7", "delete y/8"}));
}

// ---- selection and expansion ----------------------------------------------------------------

// TVM_SELECTITEM asks the parent (a non-zero answer keeps the selection), expands the collapsed
// ancestors of the item and tells the parent after; selecting the caret again says nothing.
// Collapsing an ancestor of the caret moves the selection to it.
TEST_F(TreeView, SelectionAskedAndToldAndFollowsCollapse) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  Sample s = sample(t);
  bool refuse = true;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT { return nm->code == TVN_SELCHANGINGA && refuse; };
  EXPECT_FALSE(TreeView_SelectItem(t, s.b));
  EXPECT_EQ(TreeView_GetSelection(t), nullptr);
  refuse = false;
  EXPECT_TRUE(TreeView_SelectItem(t, s.a21));
  EXPECT_EQ(TreeView_GetSelection(t), s.a21);
  EXPECT_EQ(TreeView_GetItemState(t, s.a21, TVIS_SELECTED), static_cast<UINT>(TVIS_SELECTED));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing ->b", "changing ->a21", "expanding a", "expanded a",
                                                     "expanding a2", "expanded a2", "changed ->a21"}));
  EXPECT_EQ(shownRows(t), "a a1 a2 a21 b c");
  Parent::trace.clear();
  EXPECT_TRUE(TreeView_SelectItem(t, s.a21));
  EXPECT_TRUE(Parent::trace.empty());

  Parent::trace.clear();
  EXPECT_TRUE(TreeView_Expand(t, s.a, TVE_COLLAPSE));  // expanded once: TVM_EXPAND tells nothing more
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing a21>a", "changed a21>a"}));
  EXPECT_EQ(TreeView_GetSelection(t), s.a);
  EXPECT_EQ(TreeView_GetItemState(t, s.a21, TVIS_SELECTED), 0u);
  EXPECT_EQ(shownRows(t), "a b c");

  // No selection at all.
  Parent::trace.clear();
  EXPECT_TRUE(TreeView_SelectItem(t, nullptr));
  EXPECT_EQ(TreeView_GetSelection(t), nullptr);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"changing a>-", "changed a>-"}));
}

// TVM_EXPAND asks and tells until the item was expanded once; a refusal keeps it collapsed; an
// item with cChildren 1 and no child items gets them from the parent while expanding; an item
// without children does not expand; TVE_COLLAPSERESET deletes the children.
TEST_F(TreeView, ExpandNotifiesRefusesAndFillsLazily) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  Sample s = sample(t);
  bool refuse = true;
  HTREEITEM lazy = add(t, TVI_ROOT, "lazy", TVI_LAST, 9, TVIF_CHILDREN);
  TVITEMA tv{};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = lazy;
  tv.cChildren = 1;
  TreeView_SetItem(t, &tv);
  Parent::trace.clear();
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    auto* n = reinterpret_cast<const NMTREEVIEWA*>(nm);
    if (nm->code == TVN_ITEMEXPANDINGA && n->itemNew.hItem == lazy && n->action == TVE_EXPAND &&
        !TreeView_GetChild(nm->hwndFrom, lazy)) {
      add(nm->hwndFrom, lazy, "l1");
      add(nm->hwndFrom, lazy, "l2");
    }
    return nm->code == TVN_ITEMEXPANDINGA && refuse;
  };
  EXPECT_FALSE(TreeView_Expand(t, s.c, TVE_EXPAND));
  EXPECT_EQ(TreeView_GetItemState(t, s.c, TVIS_EXPANDED), 0u);
  refuse = false;
  EXPECT_TRUE(TreeView_Expand(t, s.c, TVE_TOGGLE));
  EXPECT_TRUE(TreeView_Expand(t, s.c, TVE_COLLAPSE));  // expanded once: nothing told
  EXPECT_TRUE(TreeView_Expand(t, lazy, TVE_EXPAND));
  EXPECT_FALSE(TreeView_Expand(t, s.b, TVE_EXPAND));  // no children
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"expanding c", "expanding c", "expanded c", "expanding lazy",
                                                     "expanded lazy"}));
  EXPECT_EQ(shownRows(t), "a b c lazy l1 l2");
  EXPECT_EQ(TreeView_GetItemState(t, lazy, TVIS_EXPANDEDONCE), static_cast<UINT>(TVIS_EXPANDEDONCE));

  Parent::trace.clear();
  EXPECT_TRUE(TreeView_Expand(t, lazy, TVE_COLLAPSE | TVE_COLLAPSERESET));
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"delete l1/0", "delete l2/0"}));
  EXPECT_EQ(TreeView_GetChild(t, lazy), nullptr);
  EXPECT_EQ(TreeView_GetItemState(t, lazy, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
  Parent::trace.clear();
  EXPECT_TRUE(TreeView_Expand(t, lazy, TVE_EXPAND));  // reset: asked again, filled again
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"expanding lazy", "expanded lazy"}));
  EXPECT_EQ(children(t, lazy), "l1 l2");
}

// ---- sorting --------------------------------------------------------------------------------

int CALLBACK byParamDescending(LPARAM a, LPARAM b, LPARAM sign) {
  return static_cast<int>(sign) * (a < b ? -1 : a > b ? 1 : 0);
}

// TVM_SORTCHILDREN sorts by label, ignoring case, one level or all below; TVM_SORTCHILDRENCB
// by the parent's comparison of the items' values, one level; equal items keep their order.
TEST_F(TreeView, SortByTextAndByCallback) {
  HWND t = tree(TVS_HASLINES);
  HTREEITEM p = add(t, TVI_ROOT, "p");
  const char* names[] = {"delta", "Alpha", "charlie", "bravo", "alpha"};
  std::vector<HTREEITEM> kids;
  for (int i = 0; i < 5; i++) kids.push_back(add(t, p, names[i], TVI_LAST, 10 * (i % 3)));
  add(t, kids[0], "z");
  add(t, kids[0], "y");
  add(t, TVI_ROOT, "o");

  EXPECT_TRUE(TreeView_SortChildren(t, p, FALSE));
  EXPECT_EQ(children(t, p), "Alpha alpha bravo charlie delta");
  EXPECT_EQ(children(t, kids[0]), "z y");
  EXPECT_TRUE(TreeView_SortChildren(t, TVI_ROOT, TRUE));
  EXPECT_EQ(children(t, nullptr), "o p");
  EXPECT_EQ(children(t, kids[0]), "y z");

  // Values: delta 0, Alpha 10, charlie 20, bravo 0, alpha 10.
  TVSORTCB sc{p, byParamDescending, -1};
  EXPECT_TRUE(TreeView_SortChildrenCB(t, &sc, 0));
  EXPECT_EQ(children(t, p), "charlie Alpha alpha bravo delta");
  sc.lParam = 1;
  EXPECT_TRUE(TreeView_SortChildrenCB(t, &sc, 0));
  EXPECT_EQ(children(t, p), "bravo delta Alpha alpha charlie");
  sc.hParent = reinterpret_cast<HTREEITEM>(&sc);
  EXPECT_FALSE(TreeView_SortChildrenCB(t, &sc, 0));
}

// ---- callbacks ------------------------------------------------------------------------------

// Texts, images and child counts kept as callbacks are asked from the parent when needed; an
// answer with TVIF_DI_SETITEM is kept and not asked again.
TEST_F(TreeView, CallbackFieldsAskedFromParent) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  int asked = 0;
  bool keep = false;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code != TVN_GETDISPINFOA) return 0;
    auto* di = const_cast<NMTVDISPINFOA*>(reinterpret_cast<const NMTVDISPINFOA*>(nm));
    asked++;
    if (di->item.mask & TVIF_TEXT) lstrcpynA(di->item.pszText, ("item " + std::to_string(di->item.lParam)).c_str(), di->item.cchTextMax);
    if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = 1;
    if (keep) di->item.mask |= TVIF_DI_SETITEM;
    return 0;
  };
  TVINSERTSTRUCTA is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  is.item.pszText = LPSTR_TEXTCALLBACKA;
  is.item.lParam = 42;
  is.item.cChildren = I_CHILDRENCALLBACK;
  HTREEITEM h = TreeView_InsertItem(t, &is);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(text(t, h), "item 42");
  RECT r = itemRect(t, h, FALSE);
  UINT flags = 0;
  TVHITTESTINFO hi{{r.left + 19 / 2, (r.top + r.bottom) / 2}, 0, nullptr};
  EXPECT_EQ(TreeView_HitTest(t, &hi), h);
  flags = hi.flags;
  EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMBUTTON));  // the parent said it has children
  EXPECT_GE(asked, 2);
  keep = true;
  text(t, h);
  asked = 0;
  EXPECT_EQ(text(t, h), "item 42");
  EXPECT_EQ(asked, 0);
}

// ---- geometry -------------------------------------------------------------------------------

// The parts of a row from the left: the level's indent columns, the button, the state image,
// the image, the label, and the empty rest; points outside the client area name no item.
TEST_F(TreeView, HitTestFlagsAndItemRects) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, {10, 10, 310, 210});
  HIMAGELIST il = strip({RGB(0, 0, 255)});
  HIMAGELIST sl = strip({RGB(255, 0, 0), RGB(255, 0, 0)});
  ASSERT_EQ(ImageList_GetImageCount(sl), 2);
  (void)TreeView_SetImageList(t, il, TVSIL_NORMAL);
  (void)TreeView_SetImageList(t, sl, TVSIL_STATE);
  EXPECT_EQ(TreeView_GetImageList(t, TVSIL_NORMAL), il);
  EXPECT_EQ(TreeView_GetImageList(t, TVSIL_STATE), sl);
  Sample s = sample(t);
  TreeView_Expand(t, s.a, TVE_EXPAND);
  int ind = static_cast<int>(TreeView_GetIndent(t));
  int ih = TreeView_GetItemHeight(t);
  EXPECT_GE(ih, 17);
  RECT la = itemRect(t, s.a), la1 = itemRect(t, s.a1), full = itemRect(t, s.a1, FALSE);
  EXPECT_EQ(la.top, 0);
  EXPECT_EQ(la1.top, ih);
  EXPECT_EQ(la1.left - la.left, ind);  // one level deeper: one indent further
  EXPECT_EQ(la.left, ind + 16 + 16 + 3);  // the root column, the state image, the image, a gap
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.right, 300);
  EXPECT_EQ(full.top, ih);
  RECT none{};
  EXPECT_FALSE(TreeView_GetItemRect(t, s.a21, &none, TRUE));  // under a collapsed item

  int y = ih / 2;          // row a
  int y1 = ih + ih / 2;    // row a1
  struct Case {
    POINT pt;
    UINT flags;
    HTREEITEM item;
  };
  const Case cases[] = {
      {{ind / 2, y}, TVHT_ONITEMBUTTON, s.a},
      {{ind / 2, y1}, TVHT_ONITEMINDENT, s.a1},
      {{ind + ind / 2, y1}, TVHT_ONITEMINDENT, s.a1},  // a1 has no children: no button
      {{ind + ind / 2, 2 * ih + ih / 2}, TVHT_ONITEMBUTTON, s.a2},
      {{ind + 4, y}, TVHT_ONITEMSTATEICON, s.a},
      {{ind + 16 + 4, y}, TVHT_ONITEMICON, s.a},
      {{la.left + 1, y}, TVHT_ONITEMLABEL, s.a},
      {{la.right + 5, y}, TVHT_ONITEMRIGHT, s.a},
      {{5, 10 * ih}, TVHT_NOWHERE, nullptr},
      {{5, -3}, TVHT_ABOVE, nullptr},
      {{5, 250}, TVHT_BELOW, nullptr},
      {{-2, 5}, TVHT_TOLEFT, nullptr},
      {{400, -1}, TVHT_TORIGHT | TVHT_ABOVE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pt.x) + "," + std::to_string(c.pt.y));
    TVHITTESTINFO hi{c.pt, 0, nullptr};
    EXPECT_EQ(name(TreeView_HitTest(t, &hi)), name(c.item));
    EXPECT_EQ(hi.flags, c.flags);
  }
  DestroyWindow(t);
  ImageList_Destroy(il);
  ImageList_Destroy(sl);
}

// A bold label is wider than the same text plain; without TVS_LINESATROOT the top-level items
// have no column of their own and no button.
TEST_F(TreeView, BoldLabelsAndRootColumn) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS);
  HTREEITEM plain = add(t, TVI_ROOT, "Some label text");
  HTREEITEM bold = add(t, TVI_ROOT, "Some label text", TVI_LAST, 0, TVIF_STATE, TVIS_BOLD);
  add(t, bold, "child");
  RECT rp = itemRect(t, plain), rb = itemRect(t, bold);
  EXPECT_EQ(rp.left, 0);
  EXPECT_GT(rb.right - rb.left, rp.right - rp.left);
  TVHITTESTINFO hi{{2, (rb.top + rb.bottom) / 2}, 0, nullptr};
  EXPECT_EQ(TreeView_HitTest(t, &hi), bold);
  EXPECT_EQ(hi.flags, static_cast<UINT>(TVHT_ONITEMLABEL));
}

// ---- scrolling ------------------------------------------------------------------------------

// More rows than fit: TVM_ENSUREVISIBLE scrolls the item into view (expanding its ancestors),
// the scroll bar follows, and the rows move by the bar and the wheel.
TEST_F(TreeView, EnsureVisibleAndScrolling) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, {10, 10, 210, 110});
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 40; i++) items.push_back(add(t, TVI_ROOT, ("row " + std::to_string(i)).c_str()));
  HTREEITEM deep = add(t, items[30], "deep");
  int ih = TreeView_GetItemHeight(t);
  RECT cr;
  GetClientRect(t, &cr);
  int page = cr.bottom / ih;
  EXPECT_EQ(static_cast<int>(TreeView_GetVisibleCount(t)), page);
  EXPECT_EQ(TreeView_GetFirstVisible(t), items[0]);
  EXPECT_TRUE(GetWindowLongA(t, GWL_STYLE) & WS_VSCROLL);

  TreeView_EnsureVisible(t, deep);
  EXPECT_EQ(TreeView_GetItemState(t, items[30], TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
  RECT r = itemRect(t, deep);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, cr.bottom);
  EXPECT_EQ(TreeView_GetFirstVisible(t), items[31 - page + 1]);  // deep is row 31, now the last whole row
  EXPECT_EQ(GetScrollPos(t, SB_VERT), 31 - page + 1);

  SendMessageA(t, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(t), items[0]);
  SendMessageA(t, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(t), items[1]);
  SendMessageA(t, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(TreeView_GetFirstVisible(t), items[4]);
  SendMessageA(t, WM_VSCROLL, SB_BOTTOM, 0);
  // 41 rows, deep among them: the last page shows whole.
  EXPECT_EQ(text(t, TreeView_GetFirstVisible(t)), "row " + std::to_string(40 - page));
  EXPECT_TRUE(TreeView_SelectSetFirstVisible(t, items[10]));
  EXPECT_EQ(TreeView_GetFirstVisible(t), items[10]);
  // Fewer rows than fit: back to the top, the bar goes.
  TreeView_DeleteAllItems(t);
  add(t, TVI_ROOT, "only");
  EXPECT_EQ(name(TreeView_GetFirstVisible(t)), "only");
  EXPECT_FALSE(GetWindowLongA(t, GWL_STYLE) & WS_VSCROLL);
}

// ---- mouse and keys -------------------------------------------------------------------------

// A click selects on release, after NM_CLICK (a non-zero answer keeps the selection); a click on
// a button toggles the item; a double click on an item toggles it; a right click tells NM_RCLICK.
TEST_F(TreeView, MouseSelectsTogglesAndTells) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  Sample s = sample(t);
  bool eatClick = false;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT { return nm->code == NM_CLICK && eatClick; };
  RECT rb = itemRect(t, s.b);
  click(t, centre(rb));
  EXPECT_EQ(TreeView_GetSelection(t), s.b);
  EXPECT_EQ(GetFocus(), t);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"click", "changing ->b", "changed ->b"}));

  Parent::trace.clear();
  eatClick = true;
  click(t, centre(itemRect(t, s.c)));
  EXPECT_EQ(TreeView_GetSelection(t), s.b);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"click"}));
  eatClick = false;

  Parent::trace.clear();
  int ind = static_cast<int>(TreeView_GetIndent(t));
  RECT ra = itemRect(t, s.a);
  click(t, POINT{ind / 2, (ra.top + ra.bottom) / 2});
  EXPECT_EQ(shownRows(t), "a a1 a2 b c");
  EXPECT_EQ(TreeView_GetSelection(t), s.b);  // the button does not select
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"expanding a", "expanded a", "click"}));

  Parent::trace.clear();
  RECT rc = itemRect(t, s.c);
  clock += 1000;
  mouse(WM_LBUTTONDOWN, t, centre(rc));
  mouse(WM_LBUTTONUP, t, centre(rc));
  mouse(WM_LBUTTONDOWN, t, centre(rc));
  mouse(WM_LBUTTONUP, t, centre(rc));
  EXPECT_EQ(shownRows(t), "a a1 a2 b c c1");
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"click", "changing b>c", "changed b>c", "dblclk", "expanding c",
                                                     "expanded c"}));

  Parent::trace.clear();
  click(t, centre(itemRect(t, s.a1)), WM_RBUTTONDOWN, WM_RBUTTONUP);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"rclick"}));
}

// Arrows, Home/End, Page keys, Left/Right and the keypad's + - * move the selection and expand
// or collapse as the table says; every key is told first (TVN_KEYDOWN); Enter tells NM_RETURN.
TEST_F(TreeView, KeyboardTable) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, {10, 10, 210, 70});
  sample(t);
  SetFocus(t);
  w32RunUntilIdle();
  struct Case {
    UINT vk;
    const char* caret;
    const char* rows;
  };
  const Case cases[] = {
      {VK_DOWN, "a", "a b c"},            // no selection: the first row
      {VK_RIGHT, "a", "a a1 a2 b c"},     // expands
      {VK_RIGHT, "a1", "a a1 a2 b c"},    // to the first child
      {VK_DOWN, "a2", "a a1 a2 b c"},     {VK_ADD, "a2", "a a1 a2 a21 b c"},
      {VK_END, "c", "a a1 a2 a21 b c"},   {VK_HOME, "a", "a a1 a2 a21 b c"},
      {VK_NEXT, "?", "a a1 a2 a21 b c"},  // a page further: checked below
      {VK_UP, "?", "a a1 a2 a21 b c"},    {VK_LEFT, "?", "a a1 a2 a21 b c"},
      {VK_SUBTRACT, "a", "a b c"},        {VK_MULTIPLY, "a", "a a1 a2 a21 b c"},
      {VK_LEFT, "a", "a b c"},            // collapses
      {VK_LEFT, "a", "a b c"},            // top level: stays
      {VK_UP, "a", "a b c"},
  };
  int page = static_cast<int>(TreeView_GetVisibleCount(t));
  ASSERT_GE(page, 2);
  const char* order[] = {"a", "a1", "a2", "a21", "b", "c"};
  std::string afterPage = order[std::min(5, page - 1)];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    Parent::trace.clear();
    key(c.vk);
    ASSERT_FALSE(Parent::trace.empty());
    EXPECT_EQ(Parent::trace[0], "key" + std::to_string(c.vk));
    std::string want = c.caret;
    if (c.vk == VK_NEXT) want = afterPage;
    if (want != "?") {
      EXPECT_EQ(name(TreeView_GetSelection(t)), want);
    }
    EXPECT_EQ(shownRows(t), c.rows);
    RECT cr, r;
    GetClientRect(t, &cr);
    r = itemRect(t, TreeView_GetSelection(t));
    EXPECT_GE(r.top, 0);  // the caret's row stays in view
    EXPECT_LE(r.bottom, cr.bottom);
  }
  Parent::trace.clear();
  key(VK_RETURN);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"key13", "return"}));
}

// ---- label editing --------------------------------------------------------------------------

// TVM_EDITLABEL asks the parent (non-zero: no edit), shows an edit over the label with its
// text; Enter ends it with the new text, which the parent keeps by a non-zero answer; Escape
// cancels (NULL text); a click on the selected item's label starts editing once no double click
// can come.
TEST_F(TreeView, LabelEditing) {
  HWND t = tree(TVS_HASLINES | TVS_EDITLABELS);
  Sample s = sample(t);
  bool refuseBegin = true, keep = true;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code == TVN_BEGINLABELEDITA) {
      // The edit is there to be set up while the parent is asked.
      HWND e = TreeView_GetEditControl(nm->hwndFrom);
      EXPECT_NE(e, nullptr);
      if (e) SendMessageA(e, EM_LIMITTEXT, 8, 0);
      return refuseBegin;
    }
    if (nm->code == TVN_ENDLABELEDITA) return keep;
    return 0;
  };
  EXPECT_EQ(TreeView_EditLabel(t, s.b), nullptr);
  EXPECT_EQ(TreeView_GetEditControl(t), nullptr);
  EXPECT_EQ(FindWindowExA(t, nullptr, "Edit", nullptr), nullptr);
  refuseBegin = false;
  HWND e = TreeView_EditLabel(t, s.b);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(TreeView_GetEditControl(t), e);
  EXPECT_EQ(GetFocus(), e);
  char buf[32] = "";
  GetWindowTextA(e, buf, sizeof buf);
  EXPECT_STREQ(buf, "b");
  SetWindowTextA(e, "bee");
  key(VK_RETURN);
  EXPECT_FALSE(IsWindow(e));
  EXPECT_EQ(TreeView_GetEditControl(t), nullptr);
  EXPECT_EQ(text(t, s.b), "bee");
  texts[s.b] = "bee";
  EXPECT_EQ(GetFocus(), t);

  keep = false;
  e = TreeView_EditLabel(t, s.c);
  ASSERT_NE(e, nullptr);
  SetWindowTextA(e, "sea");
  key(VK_RETURN);
  EXPECT_EQ(text(t, s.c), "c");  // the parent did not keep it
  keep = true;
  e = TreeView_EditLabel(t, s.c);
  ASSERT_NE(e, nullptr);
  SetWindowTextA(e, "sea");
  key(VK_ESCAPE);
  EXPECT_EQ(text(t, s.c), "c");
  e = TreeView_EditLabel(t, s.c);
  ASSERT_NE(e, nullptr);
  SetWindowTextA(e, "cee");
  EXPECT_TRUE(TreeView_EndEditLabelNow(t, FALSE));
  EXPECT_EQ(text(t, s.c), "cee");
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"begin b", "begin b", "end b bee", "begin c", "end c sea", "begin c",
                                                     "end c (null)", "begin c", "end c cee"}));
  texts[s.c] = "cee";

  // By the mouse: the first click selects, a second one on the label edits after the timer.
  Parent::trace.clear();
  click(t, centre(itemRect(t, s.a)));
  EXPECT_EQ(TreeView_GetEditControl(t), nullptr);
  click(t, centre(itemRect(t, s.a)));
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  e = TreeView_GetEditControl(t);
  ASSERT_NE(e, nullptr);
  key(VK_ESCAPE);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"click", "changing ->a", "changed ->a", "click", "begin a",
                                                     "end a (null)"}));
}

// ---- info tips ------------------------------------------------------------------------------

// With TVS_INFOTIP the mouse resting on an item shows the tip the parent gives for it
// (TVN_GETINFOTIP); the control's tooltip is reachable for the parent's settings.
TEST_F(TreeView, InfoTipFromParent) {
  HWND t = tree(TVS_HASLINES | TVS_INFOTIP);
  Sample s = sample(t);
  HWND tip = TreeView_GetToolTips(t);
  ASSERT_NE(tip, nullptr);
  SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, -1);
  std::vector<HTREEITEM> asked;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code == TVN_GETINFOTIPA) {
      auto* it = const_cast<NMTVGETINFOTIPA*>(reinterpret_cast<const NMTVGETINFOTIPA*>(nm));
      asked.push_back(it->hItem);
      lstrcpynA(it->pszText, ("tip for " + std::to_string(it->lParam)).c_str(), it->cchTextMax);
    }
    return 0;
  };
  RECT rb = itemRect(t, s.b);
  mouse(WM_MOUSEMOVE, t, centre(rb));
  mouse(WM_MOUSEMOVE, t, POINT{centre(rb).x + 1, centre(rb).y});
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  EXPECT_TRUE(IsWindowVisible(tip));
  char buf[64] = "";
  GetWindowTextA(tip, buf, sizeof buf);
  EXPECT_STREQ(buf, "tip for 2");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), s.b);

  // Onto another item: the tip goes and comes back with that item's text.
  RECT rc = itemRect(t, s.c);
  mouse(WM_MOUSEMOVE, t, centre(rc));
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  GetWindowTextA(tip, buf, sizeof buf);
  EXPECT_STREQ(buf, "tip for 3");
  EXPECT_EQ(asked.back(), s.c);
  DestroyWindow(t);
  EXPECT_FALSE(IsWindow(tip));
}

// Without TVS_INFOTIP the tip shows a label that the control cuts off, and nothing for a label
// that shows whole.
TEST_F(TreeView, LabelTipOnlyForCutLabels) {
  HWND t = tree(TVS_HASLINES, {10, 10, 130, 110});
  HTREEITEM shortOne = add(t, TVI_ROOT, "short");
  HTREEITEM longOne = add(t, TVI_ROOT, "a label far too long for this narrow tree");
  HWND tip = TreeView_GetToolTips(t);
  ASSERT_NE(tip, nullptr);
  struct Case {
    HTREEITEM item;
    bool shown;
    const char* text;
  };
  const Case cases[] = {{shortOne, false, ""}, {longOne, true, "a label far too long for this narrow tree"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RECT r = itemRect(t, c.item);
    POINT p = {r.left + 10, (r.top + r.bottom) / 2};
    mouse(WM_MOUSEMOVE, t, p);
    mouse(WM_MOUSEMOVE, t, POINT{p.x + 1, p.y});
    w32FireTimers(GetCurrentThreadId());
    w32RunUntilIdle();
    EXPECT_EQ(IsWindowVisible(tip) != 0, c.shown);
    if (c.shown) {
      char buf[64] = "";
      GetWindowTextA(tip, buf, sizeof buf);
      EXPECT_STREQ(buf, c.text);
    }
  }
}

// ---- painting -------------------------------------------------------------------------------

// The pixels: the background colour, the image and state image at their places, the selected
// label in the highlight colour while focused (and in button face without the focus, with
// TVS_SHOWSELALWAYS; not at all without), dotted lines and buttons in the indent columns.
TEST_F(TreeView, PaintsImagesSelectionLinesAndButtons) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  const COLORREF bk = RGB(0xF1, 0xDF, 0xA0);
  TreeView_SetBkColor(t, bk);
  EXPECT_EQ(TreeView_GetBkColor(t), bk);
  HIMAGELIST il = strip({RGB(0, 0, 255)});
  // Image 1 of the state list is the one INDEXTOSTATEIMAGEMASK(1) shows; image 0 is never shown.
  HIMAGELIST sl = strip({RGB(255, 0, 0), RGB(0, 255, 0)});
  ASSERT_EQ(ImageList_GetImageCount(sl), 2);
  (void)TreeView_SetImageList(t, il, TVSIL_NORMAL);
  (void)TreeView_SetImageList(t, sl, TVSIL_STATE);
  Sample s = sample(t);
  TVITEMA tv{};
  tv.mask = TVIF_STATE;
  tv.hItem = s.b;
  tv.state = INDEXTOSTATEIMAGEMASK(1);
  tv.stateMask = TVIS_STATEIMAGEMASK;
  TreeView_SetItem(t, &tv);
  TreeView_Expand(t, s.a, TVE_EXPAND);
  TreeView_SelectItem(t, s.b);
  SetFocus(t);
  repaint(t);

  auto rgb = [](COLORREF c) { return static_cast<DWORD>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  RECT lb = itemRect(t, s.b), fb = itemRect(t, s.b, FALSE);
  int ind = static_cast<int>(TreeView_GetIndent(t));
  RECT img = {lb.left - 3 - 16, fb.top, lb.left - 3, fb.bottom};
  RECT stateImg = {img.left - 16, fb.top, img.left, fb.bottom};
  auto blue = comctl_test::countColour(t, 0x0000FF, img);
  EXPECT_EQ(blue.first, 16 * 16);
  EXPECT_EQ(blue.second, 16 * 16 * 4);  // the other four rows' images
  auto green = comctl_test::countColour(t, 0x00FF00, stateImg);
  EXPECT_EQ(green.first, 16 * 16);
  EXPECT_EQ(green.second, 0);
  auto hl = comctl_test::countColour(t, rgb(GetSysColor(COLOR_HIGHLIGHT)), lb);
  EXPECT_GT(hl.first, (lb.right - lb.left) * (lb.bottom - lb.top) / 2);
  EXPECT_EQ(hl.second, 0);
  RECT bkArea = {lb.right + 2, fb.top, fb.right, fb.bottom};
  auto back = comctl_test::countColour(t, rgb(bk), bkArea);
  EXPECT_EQ(back.first, (bkArea.right - bkArea.left) * (bkArea.bottom - bkArea.top));
  // The indent columns of row a1: lines; of row a: a button's frame.
  RECT ra1 = itemRect(t, s.a1, FALSE), ra = itemRect(t, s.a, FALSE);
  RECT lines = {0, ra1.top, 2 * ind, ra1.bottom};
  EXPECT_GT(comctl_test::countColour(t, rgb(GetSysColor(COLOR_GRAYTEXT)), lines).first, 4);
  RECT button = {0, ra.top, ind, ra.bottom};
  EXPECT_GT(comctl_test::countColour(t, rgb(GetSysColor(COLOR_BTNSHADOW)), button).first, 16);

  // Without the focus: button face with TVS_SHOWSELALWAYS, no highlight without it.
  SetFocus(parent);
  repaint(t);
  EXPECT_EQ(comctl_test::countColour(t, rgb(GetSysColor(COLOR_HIGHLIGHT)), lb).first, 0);
  EXPECT_GT(comctl_test::countColour(t, rgb(GetSysColor(COLOR_BTNFACE)), lb).first, 0);
  SetWindowLongA(t, GWL_STYLE, GetWindowLongA(t, GWL_STYLE) & ~TVS_SHOWSELALWAYS);
  repaint(t);
  EXPECT_EQ(comctl_test::countColour(t, rgb(GetSysColor(COLOR_BTNFACE)), lb).first, 0);
  DestroyWindow(t);
  ImageList_Destroy(il);
  ImageList_Destroy(sl);
}

// ---- a parent that changes the tree from its notifications ----------------------------------

// The parent deletes the newly selected item while told of it, deletes a sibling while told of a
// deletion, and destroys the control while told of a key: the control carries on with what is
// left, or stops.
TEST_F(TreeView, ParentChangesTreeFromNotifications) {
  HWND t = tree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  Sample s = sample(t);
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    auto* n = reinterpret_cast<const NMTREEVIEWA*>(nm);
    if (nm->code == TVN_SELCHANGEDA && n->itemNew.hItem == s.b) TreeView_DeleteItem(nm->hwndFrom, s.b);
    if (nm->code == TVN_DELETEITEMA && n->itemOld.hItem == s.a) TreeView_DeleteItem(nm->hwndFrom, s.c);
    if (nm->code == TVN_KEYDOWN) DestroyWindow(nm->hwndFrom);
    return 0;
  };
  EXPECT_TRUE(TreeView_SelectItem(t, s.b));
  EXPECT_EQ(children(t, nullptr), "a c");
  EXPECT_TRUE(TreeView_SelectItem(t, s.a1));
  ASSERT_TRUE(TreeView_DeleteItem(t, s.a));
  EXPECT_EQ(children(t, nullptr), "");
  EXPECT_EQ(TreeView_GetCount(t), 0u);
  EXPECT_EQ(TreeView_GetSelection(t), nullptr);
  s = sample(t);
  SetFocus(t);
  key(VK_DOWN);
  EXPECT_FALSE(IsWindow(t));
}

}  // namespace
