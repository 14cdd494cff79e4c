// The tree view ("SysTreeView32"): a hierarchy of labelled items with images, states and item
// data, expanded and collapsed by the user.
#pragma once
#include "types.h"
#include "user.h"
#include "comctl_imagelist.h"

// Describes how a program builds, walks and changes a tree view purely through messages. Items are
// named by opaque HTREEITEM handles, which TreeView_InsertItem returns and the other macros take
// back. Data goes in and out through TVITEMA, where mask chooses the fields and stateMask the
// state bits. Several macros are thin layers over one message: the walking ones over
// TVM_GETNEXTITEM, the selecting ones over TVM_SELECTITEM. The parent follows events, and can
// supply item data on demand, through TVN_ notifications.
#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW  WC_TREEVIEWA

// Left incomplete on purpose of the handle type: a program can store and compare an HTREEITEM but
// not look inside it, and the compiler rejects other handle types in its place.
struct _TREEITEM;
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS      0x0001
#define TVS_HASLINES        0x0002
// Extends the lines and buttons of TVS_HASLINES and TVS_HASBUTTONS to the top-level items, which
// otherwise have none.
#define TVS_LINESATROOT     0x0004
#define TVS_EDITLABELS      0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS   0x0020
#define TVS_RTLREADING      0x0040
#define TVS_NOTOOLTIPS      0x0080
// Shows the boxes as state images, 1 for unchecked and 2 for checked. Set it with SetWindowLong
// after creation and before adding items if some are to start checked.
#define TVS_CHECKBOXES      0x0100
#define TVS_TRACKSELECT     0x0200
#define TVS_SINGLEEXPAND    0x0400
#define TVS_INFOTIP         0x0800
#define TVS_FULLROWSELECT   0x1000
#define TVS_NOSCROLL        0x2000
#define TVS_NONEVENHEIGHT   0x4000
#define TVS_NOHSCROLL       0x8000

#define TVIF_TEXT          0x0001
#define TVIF_IMAGE         0x0002
#define TVIF_PARAM         0x0004
#define TVIF_STATE         0x0008
#define TVIF_HANDLE        0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN      0x0040
#define TVIF_INTEGRAL      0x0080
// Set by the parent in its answer to TVN_GETDISPINFO, so that the control keeps the data and does
// not ask again.
#define TVIF_DI_SETITEM    0x1000

#define TVIS_SELECTED       0x0002
#define TVIS_CUT            0x0004
#define TVIS_DROPHILITED    0x0008
#define TVIS_BOLD           0x0010
#define TVIS_EXPANDED       0x0020
// Stays set after the first expansion; while it is set, TVM_EXPAND sends no TVN_ITEMEXPANDING or
// TVN_ITEMEXPANDED. Collapsing with TVE_COLLAPSERESET clears it.
#define TVIS_EXPANDEDONCE   0x0040
#define TVIS_EXPANDPARTIAL  0x0080
// Bits 8 to 11 hold a number, not flags: the overlay image's index, where 0 means no overlay.
#define TVIS_OVERLAYMASK    0x0F00
// Bits 12 to 15 hold the state image's index, 0 for none, which leaves 1 to 15 for images.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK       0xF000

#ifndef I_IMAGECALLBACK
// Put in iImage or iSelectedImage, it makes the control ask the parent with TVN_GETDISPINFO when
// it needs the index.
#define I_IMAGECALLBACK (-1)
#endif
#ifndef I_IMAGENONE
#define I_IMAGENONE (-2)
#endif
// The same arrangement for cChildren: the parent is asked whether the item has children.
#define I_CHILDRENCALLBACK (-1)
#ifndef INDEXTOSTATEIMAGEMASK
// Moves an index into the bits of TVIS_STATEIMAGEMASK: 2 becomes 0x2000. An index above 15 would
// spill out of the mask.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)
#endif
#ifndef INDEXTOOVERLAYMASK
// Moves an index into the bits of TVIS_OVERLAYMASK: 1 becomes 0x0100.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)
#endif

typedef struct tagTVITEMA {
  UINT mask;
  // Names the item to read or change, so it must be set for TVM_GETITEM and TVM_SETITEM; an
  // insertion returns the new handle instead.
  HTREEITEM hItem;
  UINT state;
  // Only the bits set here are taken from state; with TVIS_BOLD alone, selection and expansion
  // stay untouched.
  UINT stateMask;
  // When reading text, the caller's buffer, with its size in cchTextMax. When setting,
  // LPSTR_TEXTCALLBACK makes the parent supply the text later.
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  // With 1 the item gets an expand button even before it has children, so a program can add them
  // when TVN_ITEMEXPANDING arrives.
  int cChildren;
  LPARAM lParam;
} TVITEMA, *LPTVITEMA;
typedef TVITEMA TVITEM;
typedef LPTVITEMA LPTVITEM;
typedef TVITEMA TV_ITEMA;
typedef TVITEMA TV_ITEM;

// The extended item: the same fields and then some (iIntegral is kept but not used: every item
// is one line high).
typedef struct tagTVITEMEXA {
  // The fields up to lParam repeat TVITEMA in the same order, so both layouts agree there and the
  // two can share the union in TVINSERTSTRUCTA. Keep them in step.
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
} TVITEMEXA, *LPTVITEMEXA;
typedef TVITEMEXA TVITEMEX;
typedef LPTVITEMEXA LPTVITEMEX;

// A reserved value, not a real item: on 32-bit Windows it is 0xFFFF0000, and the three after it
// are 0xFFFF0001 to 0xFFFF0003. It stands for the invisible parent of the top-level items.
#define TVI_ROOT  ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST  ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
// Places the new item by its text among its siblings; like TVI_FIRST and TVI_LAST it belongs in
// hInsertAfter.
#define TVI_SORT  ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

typedef struct tagTVINSERTSTRUCTA {
  // TVI_ROOT or NULL makes a top-level item.
  HTREEITEM hParent;
  // An existing child of hParent to follow, or one of TVI_FIRST, TVI_LAST and TVI_SORT.
  HTREEITEM hInsertAfter;
  // Either member may be filled, as their common fields overlap; the fields after lParam exist
  // only in itemex and count only if mask asks for them.
  union {
    TVITEMEXA itemex;
    TVITEMA item;
  };
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef LPTVINSERTSTRUCTA LPTVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCTA;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;

#define TVE_COLLAPSE      0x0001
#define TVE_EXPAND        0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so compare the low two bits as a number: an AND with
// TVE_EXPAND is also nonzero for a toggle.
#define TVE_TOGGLE        0x0003
#define TVE_EXPANDPARTIAL 0x4000
// Removes the child items as well; it must be joined with TVE_COLLAPSE, giving 0x8001.
#define TVE_COLLAPSERESET 0x8000

#define TVSIL_NORMAL 0
// The list of state images; its image 0 is never drawn, because index 0 in an item's state means
// no state image.
#define TVSIL_STATE  2

// The TVGN_ codes choose the relation for TVM_GETNEXTITEM. TVGN_CARET, TVGN_DROPHILITE and
// TVGN_FIRSTVISIBLE also serve TVM_SELECTITEM, where they choose what to set.
#define TVGN_ROOT            0x0000
#define TVGN_NEXT            0x0001
#define TVGN_PREVIOUS        0x0002
#define TVGN_PARENT          0x0003
#define TVGN_CHILD           0x0004
#define TVGN_FIRSTVISIBLE    0x0005
#define TVGN_NEXTVISIBLE     0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE      0x0008
#define TVGN_CARET           0x0009
// The last item whose ancestors are expanded, which may lie below the window's visible part.
#define TVGN_LASTVISIBLE     0x000A
#define TVGN_NEXTSELECTED    0x000B
// Joined with TVGN_CARET, it selects an item without the expansion that TVS_SINGLEEXPAND would
// cause.
#define TVSI_NOSINGLEEXPAND  0x8000

#define TVHT_NOWHERE         0x0001
#define TVHT_ONITEMICON      0x0002
#define TVHT_ONITEMLABEL     0x0004
#define TVHT_ONITEMINDENT    0x0008
#define TVHT_ONITEMBUTTON    0x0010
#define TVHT_ONITEMRIGHT     0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Comes to 0x0046 and leaves out the indent, the button and the space to the right; test it with a
// nonzero AND.
#define TVHT_ONITEM          (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE           0x0100
#define TVHT_BELOW           0x0200
#define TVHT_TORIGHT         0x0400
#define TVHT_TOLEFT          0x0800

// The caller sets pt in client coordinates; the control fills flags and hItem, with hItem NULL
// when no item is there.
typedef struct tagTVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;
typedef TVHITTESTINFO TV_HITTESTINFO;

// Returns a negative, zero or positive number as the first item goes before, with or after the
// second. The first two arguments are the items' lParam values, not handles, so items must carry
// data that can be compared.
typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

typedef struct tagTVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  // Handed unchanged to each comparison as lParamSort, for instance to choose the column or
  // direction.
  LPARAM lParam;
} TVSORTCB, *LPTVSORTCB;
typedef TVSORTCB TV_SORTCB;

// The tree view's own range, apart from the tab control's 0x1300: TVM_GETLINECOLOR is 0x1100 + 41,
// or 0x1129.
#define TV_FIRST              0x1100
#define TVM_INSERTITEMA       (TV_FIRST + 0)
#define TVM_DELETEITEM        (TV_FIRST + 1)
#define TVM_EXPAND            (TV_FIRST + 2)
#define TVM_GETITEMRECT       (TV_FIRST + 4)
#define TVM_GETCOUNT          (TV_FIRST + 5)
#define TVM_GETINDENT         (TV_FIRST + 6)
#define TVM_SETINDENT         (TV_FIRST + 7)
#define TVM_GETIMAGELIST      (TV_FIRST + 8)
#define TVM_SETIMAGELIST      (TV_FIRST + 9)
#define TVM_GETNEXTITEM       (TV_FIRST + 10)
#define TVM_SELECTITEM        (TV_FIRST + 11)
#define TVM_GETITEMA          (TV_FIRST + 12)
#define TVM_SETITEMA          (TV_FIRST + 13)
#define TVM_EDITLABELA        (TV_FIRST + 14)
#define TVM_GETEDITCONTROL    (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT   (TV_FIRST + 16)
#define TVM_HITTEST           (TV_FIRST + 17)
#define TVM_SORTCHILDREN      (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE     (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB    (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW   (TV_FIRST + 22)
#define TVM_SETTOOLTIPS       (TV_FIRST + 24)
#define TVM_GETTOOLTIPS       (TV_FIRST + 25)
#define TVM_SETITEMHEIGHT     (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT     (TV_FIRST + 28)
#define TVM_SETBKCOLOR        (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR      (TV_FIRST + 30)
#define TVM_GETBKCOLOR        (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR      (TV_FIRST + 32)
#define TVM_GETITEMSTATE      (TV_FIRST + 39)
#define TVM_SETLINECOLOR      (TV_FIRST + 40)
#define TVM_GETLINECOLOR      (TV_FIRST + 41)
#define TVM_SETUNICODEFORMAT  CCM_SETUNICODEFORMAT
#define TVM_GETUNICODEFORMAT  CCM_GETUNICODEFORMAT
#define TVM_INSERTITEM        TVM_INSERTITEMA
#define TVM_GETITEM           TVM_GETITEMA
#define TVM_SETITEM           TVM_SETITEMA
#define TVM_EDITLABEL         TVM_EDITLABELA

// The notifications: the record of most of them (action: TVC_* or TVE_*).
typedef struct tagNMTREEVIEWA {
  NMHDR hdr;
  UINT action;
  // Which of the two items is filled depends on the code: a selection change uses both,
  // TVN_DELETEITEM this one, and expansion and drag itemNew. The mask shows which fields are
  // valid.
  TVITEMA itemOld;
  TVITEMA itemNew;
  // In client coordinates; used when a drag begins.
  POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef LPNMTREEVIEWA LPNMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;
typedef LPNMTREEVIEWA LPNM_TREEVIEW;

#define TVC_UNKNOWN    0x0000
#define TVC_BYMOUSE    0x0001
#define TVC_BYKEYBOARD 0x0002

// TVN_GETDISPINFO (the parent fills in the fields asked for), TVN_SETDISPINFO, and the label
// edit's TVN_BEGINLABELEDIT / TVN_ENDLABELEDIT (pszText NULL: the edit was cancelled).
typedef struct tagTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA;
typedef NMTVDISPINFOA NMTVDISPINFO;
typedef LPNMTVDISPINFOA LPNMTVDISPINFO;
typedef NMTVDISPINFOA TV_DISPINFOA;
typedef NMTVDISPINFOA TV_DISPINFO;

// TVN_KEYDOWN: packed on Windows, the flags follow the key code directly.
#pragma pack(push, 1)
typedef struct tagTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  // At offset 14 on 32-bit Windows, after a 12-byte NMHDR and the 2-byte key, and thus not on a
  // 4-byte boundary.
  UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;
#pragma pack(pop)
typedef NMTVKEYDOWN TV_KEYDOWN;

// TVN_GETINFOTIP: the parent writes the tip of the item under the mouse into pszText.
typedef struct tagNMTVGETINFOTIPA {
  NMHDR hdr;
  LPSTR pszText;
  // Size of the buffer at pszText, which the parent must not exceed, terminating zero included.
  int cchTextMax;
  HTREEITEM hItem;
  LPARAM lParam;
} NMTVGETINFOTIPA, *LPNMTVGETINFOTIPA;
typedef NMTVGETINFOTIPA NMTVGETINFOTIP;
typedef LPNMTVGETINFOTIPA LPNMTVGETINFOTIP;

// The codes are unsigned and run downwards: TVN_SELCHANGED is 0U - 402U. A range test therefore
// has TVN_FIRST as its upper bound.
#define TVN_FIRST           (0U - 400U)
#define TVN_LAST            (0U - 499U)
// Comes before the change, and TRUE from the parent refuses it; TVN_ITEMEXPANDING works the same
// way.
#define TVN_SELCHANGINGA    (TVN_FIRST - 1)
#define TVN_SELCHANGEDA     (TVN_FIRST - 2)
#define TVN_GETDISPINFOA    (TVN_FIRST - 3)
#define TVN_SETDISPINFOA    (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA  (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA   (TVN_FIRST - 6)
#define TVN_BEGINDRAGA      (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA     (TVN_FIRST - 8)
// The last chance to release what an item's lParam refers to; it is also sent for items that go
// because their parent is deleted.
#define TVN_DELETEITEMA     (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
// The parent returns TRUE to have the new text stored, FALSE to put the old label back.
#define TVN_ENDLABELEDITA   (TVN_FIRST - 11)
#define TVN_KEYDOWN         (TVN_FIRST - 12)
#define TVN_GETINFOTIPA     (TVN_FIRST - 13)
#define TVN_SELCHANGING     TVN_SELCHANGINGA
#define TVN_SELCHANGED      TVN_SELCHANGEDA
#define TVN_GETDISPINFO     TVN_GETDISPINFOA
#define TVN_SETDISPINFO     TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING   TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED    TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG       TVN_BEGINDRAGA
#define TVN_BEGINRDRAG      TVN_BEGINRDRAGA
#define TVN_DELETEITEM      TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT  TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT    TVN_ENDLABELEDITA
#define TVN_GETINFOTIP      TVN_GETINFOTIPA

// The handle returned is needed as hParent when adding children; NULL means the insertion failed.
#define TreeView_InsertItem(hwnd, lpis) (HTREEITEM)SendMessageA((hwnd), TVM_INSERTITEM, 0, (LPARAM)(LPTVINSERTSTRUCTA)(lpis))
// Takes the item's whole subtree with it, so handles to its descendants become invalid too.
#define TreeView_DeleteItem(hwnd, hitem) (BOOL)SendMessageA((hwnd), TVM_DELETEITEM, 0, (LPARAM)(HTREEITEM)(hitem))
// Deletes from TVI_ROOT, that is, the same message applied to the parent of all top-level items.
#define TreeView_DeleteAllItems(hwnd) (BOOL)SendMessageA((hwnd), TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT)
#define TreeView_Expand(hwnd, hitem, code) (BOOL)SendMessageA((hwnd), TVM_EXPAND, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
// The item goes in the rectangle's first field (a handle is 32 bits wide, as LONG is).
#define TreeView_GetItemRect(hwnd, hitem, prc, code)        \
  ((prc)->left = (LONG)(ULONG_PTR)(hitem),                   \
   (BOOL)SendMessageA((hwnd), TVM_GETITEMRECT, (WPARAM)(code), (LPARAM)(RECT*)(prc)))
#define TreeView_GetCount(hwnd) (UINT)SendMessageA((hwnd), TVM_GETCOUNT, 0, 0)
#define TreeView_GetIndent(hwnd) (UINT)SendMessageA((hwnd), TVM_GETINDENT, 0, 0)
#define TreeView_SetIndent(hwnd, indent) (BOOL)SendMessageA((hwnd), TVM_SETINDENT, (WPARAM)(indent), 0)
#define TreeView_GetImageList(hwnd, iImage) (HIMAGELIST)SendMessageA((hwnd), TVM_GETIMAGELIST, (WPARAM)(iImage), 0)
// The previous list comes back and the control does not destroy its lists, so the caller remains
// responsible for both.
#define TreeView_SetImageList(hwnd, himl, iImage) \
  (HIMAGELIST)SendMessageA((hwnd), TVM_SETIMAGELIST, (WPARAM)(iImage), (LPARAM)(HIMAGELIST)(himl))
// The basis of the walking macros that follow; NULL means there is no such item. To visit a
// subtree, take TreeView_GetChild and then repeat TreeView_GetNextSibling until NULL.
#define TreeView_GetNextItem(hwnd, hitem, code) \
  (HTREEITEM)SendMessageA((hwnd), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetChild(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXT)
#define TreeView_GetPrevSibling(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUS)
#define TreeView_GetParent(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PARENT)
#define TreeView_GetFirstVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetNextVisible(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXTVISIBLE)
#define TreeView_GetPrevVisible(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_PREVIOUSVISIBLE)
// Asks for a property of the whole control, so there is no starting item and NULL is passed, as
// for the root, the first visible item and the drop target.
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetDropHilight(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_DROPHILITE)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
#define TreeView_GetLastVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_LASTVISIBLE)
#define TreeView_GetNextSelected(hwnd, hitem) TreeView_GetNextItem(hwnd, hitem, TVGN_NEXTSELECTED)
#define TreeView_Select(hwnd, hitem, code) (BOOL)SendMessageA((hwnd), TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(hitem))
// Unlike TabCtrl_SetCurSel it does notify the parent, with TVN_SELCHANGING and TVN_SELCHANGED, so
// a handler that calls it can be entered again. NULL clears the selection.
#define TreeView_SelectItem(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_CARET)
// Only highlights the item as a drop target and leaves the selection alone; pass NULL to remove
// the highlight when the drag ends.
#define TreeView_SelectDropTarget(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_DROPHILITE)
#define TreeView_SelectSetFirstVisible(hwnd, hitem) TreeView_Select(hwnd, hitem, TVGN_FIRSTVISIBLE)
// Set pitem's hItem and mask first, and the text buffer if TVIF_TEXT is asked for.
#define TreeView_GetItem(hwnd, pitem) (BOOL)SendMessageA((hwnd), TVM_GETITEM, 0, (LPARAM)(TV_ITEM*)(pitem))
#define TreeView_SetItem(hwnd, pitem) (BOOL)SendMessageA((hwnd), TVM_SETITEM, 0, (LPARAM)(const TV_ITEM*)(pitem))
// Needs TVS_EDITLABELS, and the control must have the focus first. The edit window returned lives
// only until the editing ends.
#define TreeView_EditLabel(hwnd, hitem) (HWND)SendMessageA((hwnd), TVM_EDITLABEL, 0, (LPARAM)(HTREEITEM)(hitem))
#define TreeView_GetEditControl(hwnd) (HWND)SendMessageA((hwnd), TVM_GETEDITCONTROL, 0, 0)
#define TreeView_GetVisibleCount(hwnd) (UINT)SendMessageA((hwnd), TVM_GETVISIBLECOUNT, 0, 0)
// Gives the same handle that it writes to the record's hItem; look at flags too, since a hit in
// the indent or to the right of the label also names an item.
#define TreeView_HitTest(hwnd, lpht) (HTREEITEM)SendMessageA((hwnd), TVM_HITTEST, 0, (LPARAM)(LPTVHITTESTINFO)(lpht))
#define TreeView_SortChildren(hwnd, hitem, recurse) \
  (BOOL)SendMessageA((hwnd), TVM_SORTCHILDREN, (WPARAM)(recurse), (LPARAM)(HTREEITEM)(hitem))
#define TreeView_EnsureVisible(hwnd, hitem) (BOOL)SendMessageA((hwnd), TVM_ENSUREVISIBLE, 0, (LPARAM)(HTREEITEM)(hitem))
// The parent item is not a macro argument but psort's hParent, whose children are ordered with
// lpfnCompare.
#define TreeView_SortChildrenCB(hwnd, psort, recurse) \
  (BOOL)SendMessageA((hwnd), TVM_SORTCHILDRENCB, (WPARAM)(recurse), (LPARAM)(LPTVSORTCB)(psort))
// TRUE drops the typed text, FALSE keeps it; the parent gets TVN_ENDLABELEDIT either way.
#define TreeView_EndEditLabelNow(hwnd, fCancel) (BOOL)SendMessageA((hwnd), TVM_ENDEDITLABELNOW, (WPARAM)(fCancel), 0)
#define TreeView_SetToolTips(hwnd, hwndTT) (HWND)SendMessageA((hwnd), TVM_SETTOOLTIPS, (WPARAM)(hwndTT), 0)
#define TreeView_GetToolTips(hwnd) (HWND)SendMessageA((hwnd), TVM_GETTOOLTIPS, 0, 0)
// Gives the previous height in pixels; -1 returns to the default height.
#define TreeView_SetItemHeight(hwnd, iHeight) (int)SendMessageA((hwnd), TVM_SETITEMHEIGHT, (WPARAM)(iHeight), 0)
#define TreeView_GetItemHeight(hwnd) (int)SendMessageA((hwnd), TVM_GETITEMHEIGHT, 0, 0)
// Gives the previous colour; -1 as the new one goes back to the system colour.
#define TreeView_SetBkColor(hwnd, clr) (COLORREF)SendMessageA((hwnd), TVM_SETBKCOLOR, 0, (LPARAM)(clr))
#define TreeView_SetTextColor(hwnd, clr) (COLORREF)SendMessageA((hwnd), TVM_SETTEXTCOLOR, 0, (LPARAM)(clr))
#define TreeView_GetBkColor(hwnd) (COLORREF)SendMessageA((hwnd), TVM_GETBKCOLOR, 0, 0)
#define TreeView_GetTextColor(hwnd) (COLORREF)SendMessageA((hwnd), TVM_GETTEXTCOLOR, 0, 0)
// Here the handle travels in WPARAM and the mask in LPARAM, the other way round from messages such
// as TVM_EXPAND, which take the item in LPARAM.
#define TreeView_GetItemState(hwnd, hti, mask) (UINT)SendMessageA((hwnd), TVM_GETITEMSTATE, (WPARAM)(hti), (LPARAM)(mask))
#define TreeView_SetLineColor(hwnd, clr) (COLORREF)SendMessageA((hwnd), TVM_SETLINECOLOR, 0, (LPARAM)(clr))
#define TreeView_GetLineColor(hwnd) (COLORREF)SendMessageA((hwnd), TVM_GETLINECOLOR, 0, 0)
// Fills only the fields that TVIF_STATE makes the control read, so the rest of the local record
// may stay unset. It expands to a braced block and not an expression, so it yields no value. With
// data TVIS_BOLD and mask TVIS_BOLD an item turns bold; data 0 with the same mask turns it back.
#define TreeView_SetItemState(hwnd, hti, data, _mask)                                                         \
  {                                                                                                           \
    TVITEMA _ms_TVi;                                                                                          \
    _ms_TVi.mask = TVIF_STATE;                                                                                \
    _ms_TVi.hItem = (hti);                                                                                    \
    _ms_TVi.stateMask = (_mask);                                                                              \
    _ms_TVi.state = (data);                                                                                   \
    SendMessageA((hwnd), TVM_SETITEM, 0, (LPARAM)(TV_ITEM*)&_ms_TVi);                                         \
  }
// State image 2 means checked: 0x2000 >> 12 is 2, less 1 gives 1; unchecked, 0x1000, gives 0. An
// item without a state image gives 0 - 1 in unsigned arithmetic, 0xFFFFFFFF, so compare with 1
// where items may lack a box.
#define TreeView_GetCheckState(hwnd, hti) ((((UINT)(SendMessageA((hwnd), TVM_GETITEMSTATE, (WPARAM)(hti), TVIS_STATEIMAGEMASK))) >> 12) - 1)
// Writes 0x2000 for checked or 0x1000 for unchecked, the inverse of TreeView_GetCheckState; the
// mask keeps bold, selection and the other low bits unchanged.
#define TreeView_SetCheckState(hwnd, hti, fCheck) TreeView_SetItemState(hwnd, hti, INDEXTOSTATEIMAGEMASK((fCheck) ? 2 : 1), TVIS_STATEIMAGEMASK)
