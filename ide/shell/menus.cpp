// Owner-drawn pop-up menus: each item with its command's button image, its text and the keys the
// accelerator table binds to the command.  Items are converted when their pop-up opens and given
// back as plain strings when the menu closes, so the menu resources stay plain.
#include "ide.h"

#include <commctrl.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window property that holds the procedure a hooked window had before. It is also the mark of
// a hooked window: menuHookWindow leaves a window alone that has it, and menuWindowProc reads it
// anew for each message, so one procedure can serve several windows.
const char kProp[] = "PROP_WNDPROC";
const DWORD kTag = 0x3064696D;  // "mid0"
const int kTextSize = 341;      // 340 characters and the NUL
const WORD kToolbarResource = 241;

// One converted item's data.
struct ItemRecord {
  DWORD tag;
  // At first the item's text, cut to 340 characters. For a command menuAcceleratorText then puts a
  // tab and the key names behind it, so this is also what restoreMenus gives back to the menu.
  char text[kTextSize];
  UINT type;  // before the conversion
  int image;  // -1 without one
};

// One button of the toolbar resource. When a command is listed twice, imageOf takes the first
// pair.
struct CommandImage {
  int command;
  int image;
};

HIMAGELIST gImages;
// menuFreeImages leaves these as they are, so a later bitmap of another size is refused and rows
// already measured stay right.
int gImageWidth, gImageHeight;  // fixed by the first bitmap loaded
// The resource id of the last bitmap that loaded, 0 before that. It outlives menuFreeImages, which
// is how a change of the system colours can load the same bitmap again.
int gLastBitmap;
std::vector<CommandImage> gCommandImages;
HFONT gMenuFont;
// Owns the records. The menu items carry bare pointers to them in dwItemData, so each record is
// allocated by itself: its address holds while the vector grows.
std::vector<std::unique_ptr<ItemRecord>> gRecords;
std::vector<HMENU> gConverted;

// The accelerator text map: a copy of the table as it was when the serial was last seen.
ACCEL gMap[IDE_KEY_ROWS];
int gMapCount;
LONG gMapSerial = -1;
// Serial and table handle together tell whether gMap is still current; rebuildMap copies the table
// again when either differs.
HACCEL gMapTable;

// The item the menu loop last said it highlighted (WM_MENUSELECT): a position for a pop-up's
// item, else a command.
HMENU gSelectedMenu;
UINT gSelectedItem, gSelectedFlags;

// -1 can come from a missing command or from the pair itself, when the bitmap held fewer pictures
// than the resource has commands.
int imageOf(int command) {
  for (const CommandImage& c : gCommandImages)
    if (c.command == command) return c.image;
  return -1;
}

// The picture and two pixels on either side: 20 for pictures 16 wide, 4 before any bitmap was
// loaded.
int columnWidth(void) { return gImageWidth + 4; }

// The value is compared with the records owned here before anything is read through it. Item data
// of another owner may be any number, and following it as a pointer could crash.
ItemRecord* recordOf(ULONG_PTR data) {
  if (!data) return nullptr;
  for (const auto& r : gRecords)
    if ((ULONG_PTR)r.get() == data) return r->tag == kTag ? r.get() : nullptr;
  return nullptr;
}

// Made at the first use and kept. If the metrics cannot be read the stock font serves for this
// call, and the next call tries again because gMenuFont is still null.
HFONT menuFont(void) {
  if (!gMenuFont) {
    NONCLIENTMETRICSA metrics;
    std::memset(&metrics, 0, sizeof metrics);
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      gMenuFont = CreateFontIndirectA(&metrics.lfMenuFont);
  }
  return gMenuFont ? gMenuFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

void rebuildMap(void) {
  if (gMapSerial == gIdeAccelSerial && gMapTable == gIdeAccel) return;
  gMapCount = keysCopyAccelerators(gIdeAccel, gMap);
  gMapSerial = gIdeAccelSerial;
  gMapTable = gIdeAccel;
}

// The modifiers come in a fixed order, so FCONTROL and FSHIFT with the virtual key 'S' give
// "Ctrl+Shift+S". An entry without FVIRTKEY holds a character, which is added as it stands.
void appendKeyName(std::string& out, const ACCEL& a) {
  if (a.fVirt & FALT) out += "Alt+";
  if (a.fVirt & FCONTROL) out += "Ctrl+";
  if (a.fVirt & FSHIFT) out += "Shift+";
  if (!(a.fVirt & FVIRTKEY)) {
    out += (char)a.key;
  } else if (a.key == VK_PAUSE) {
    out += "Break";
  } else {
    char name[64] = "";
    // GetKeyNameTextA wants the scan code where a key message has it, from bit 16 up: scan code
    // 0x1F is passed as 0x1F0000. A key without a name adds nothing, since the buffer starts
    // empty.
    GetKeyNameTextA((LONG)(MapVirtualKeyA(a.key, 0) << 16), name, sizeof name);
    out += name;
  }
}

// ---- converting and restoring -------------------------------------------------------------------
void remember(HMENU menu) {
  for (HMENU m : gConverted)
    if (m == menu) return;
  gConverted.push_back(menu);
}

// Runs at each opening of a pop-up. Items converted earlier keep their record and just get their
// key names again, so a changed accelerator table shows at the next opening even if the menu has
// not closed in between.
void convertPopup(HMENU menu) {
  rebuildMap();
  int count = GetMenuItemCount(menu);
  if (count < 0) {
    MsgPrintf("Error processing menu information!\n");
    return;
  }
  for (int pos = 0; pos < count; pos++) {
    char text[kTextSize] = "";
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    // Set afresh for each item, because GetMenuItemInfoA writes the length of the text it found
    // back into cch.
    info.cch = sizeof text;
    if (!GetMenuItemInfoA(menu, pos, TRUE, &info)) {
      GetMenuStringA(menu, pos, text, sizeof text, MF_BYPOSITION);
      MsgPrintf("GetMenuItemInfo %d [%s]\n", pos, text);
      continue;
    }
    // 0xF000 is SC_SIZE, the lowest of the predefined system commands. An item with a submenu is
    // let through, as its ID is not a command.
    if (info.wID >= 0xF000 && !info.hSubMenu) continue;  // the system menu's commands
    ItemRecord* record = recordOf(info.dwItemData);
    if (info.dwItemData && !record) continue;  // another owner's item
    if (!record) {
      // Owner-drawn without data: somebody else draws this item, and there is no text here to take
      // over.
      if (info.fType & MFT_OWNERDRAW) continue;
      auto made = std::make_unique<ItemRecord>();
      made->tag = kTag;
      lstrcpynA(made->text, text, kTextSize);
      made->type = info.fType;
      made->image = info.hSubMenu ? -1 : imageOf((int)info.wID);
      record = made.get();
      gRecords.push_back(std::move(made));
      MENUITEMINFOA set;
      std::memset(&set, 0, sizeof set);
      set.cbSize = sizeof set;
      set.fMask = MIIM_FTYPE | MIIM_DATA;
      // The old type bits stay, so a separator or a column break keeps its meaning. MFT_OWNERDRAW
      // makes the system send WM_MEASUREITEM and WM_DRAWITEM with the record's address.
      set.fType = info.fType | MFT_OWNERDRAW;
      set.dwItemData = (ULONG_PTR)record;
      SetMenuItemInfoA(menu, pos, TRUE, &set);
      remember(menu);
    }
    // Done for new and old records alike. The old keys are cut off before the new ones are added,
    // so they do not pile up over several openings.
    if (!(record->type & MFT_SEPARATOR) && !info.hSubMenu)
      menuAcceleratorText((int)info.wID, record->text, kTextSize);
  }
}

void restoreMenus(void) {
  for (HMENU menu : gConverted) {
    // A menu may have been destroyed since it was converted; the count of -1 then skips its loop.
    int count = IsMenu(menu) ? GetMenuItemCount(menu) : -1;
    for (int pos = 0; pos < count; pos++) {
      MENUITEMINFOA info;
      std::memset(&info, 0, sizeof info);
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA;
      if (!GetMenuItemInfoA(menu, pos, TRUE, &info)) continue;
      ItemRecord* record = recordOf(info.dwItemData);
      if (!record) continue;
      MENUITEMINFOA set;
      std::memset(&set, 0, sizeof set);
      set.cbSize = sizeof set;
      // dwItemData is still zero from the memset, so with MIIM_DATA the item also loses its
      // pointer to the record.
      set.fMask = MIIM_FTYPE | MIIM_DATA;
      set.fType = record->type;
      if (!(record->type & MFT_SEPARATOR)) {
        set.fMask |= MIIM_STRING;
        set.dwTypeData = record->text;
      }
      SetMenuItemInfoA(menu, pos, TRUE, &set);
    }
  }
  gConverted.clear();
  // Last, because the items point into the records and their text is read from there until the
  // loops above are done.
  gRecords.clear();
}

// ---- measuring and drawing ----------------------------------------------------------------------
void measureItem(HWND window, MEASUREITEMSTRUCT* m, const ItemRecord* record) {
  int menuHeight = GetSystemMetrics(SM_CYMENU);
  if (record->type & MFT_SEPARATOR) {
    m->itemHeight = menuHeight / 2;
    m->itemWidth = 0;
    return;
  }
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, menuFont());
  RECT r = {0, 0, 0, 0};
  DrawTextA(dc, record->text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  // An item with a picture gets two pixels above and below it, so 20 for a picture 16 high, but no
  // row is lower than the system's menu height.
  int height = record->image < 0 ? r.bottom - r.top : gImageHeight + 4;
  if (height < menuHeight) height = menuHeight;
  // Windows adds the width of a check mark to an owner-drawn item by itself, so it is taken off
  // here. With a column of 20, a text of 80 and a check mark of 15 this gives 40 + 80 - 15 + 6 =
  // 111. The second column is the margin drawItem leaves on the right.
  int width = 2 * columnWidth() + (r.right - r.left) - GetSystemMetrics(SM_CXMENUCHECK) + 6;
  m->itemHeight = (UINT)height;
  m->itemWidth = (UINT)(width > 0 ? width : 0);
}

// A gradient needs both the caller's wish and a clear lowest bit in gIDEDrawFlags; otherwise the
// colour is laid on flat.
void fill(HDC dc, const RECT& r, COLORREF colour, bool gradient) {
  if (gradient && !(gIDEDrawFlags & 1))
    ManAuxFillGradientRect(dc, &r, colour);
  else
    ManAuxFillRect(dc, &r, colour);
}

// The image in the system's disabled look: its shape embossed in the highlight and shadow colours.
void drawDisabledImage(HDC dc, int image, int x, int y) {
  HDC maskDc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(gImageWidth, gImageHeight, 1, 1, NULL);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  RECT all = {0, 0, gImageWidth, gImageHeight};
  ManAuxFillRect(maskDc, &all, RGB(255, 255, 255));
  // In an image list's mask the opaque pixels are black and the transparent ones white, so the
  // picture's shape is what the raster operation below paints.
  ImageList_Draw(gImages, image, maskDc, 0, 0, ILD_MASK);
  const DWORD kPaintWhereBlack = 0x00B8074A;  // the brush where the source is black, else the target
  COLORREF colours[2] = {GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW)};
  // When a monochrome bitmap is copied to a colour device its 0 bits take the text colour and its
  // 1 bits the background colour. Black and white keep the mask as it is; other colours would
  // spoil the raster operation.
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  // First the highlight one pixel down and to the right, then the shadow over it at the picture's
  // own place. The other order would let the highlight cover the shadow.
  for (int i = 0; i < 2; i++) {
    HBRUSH brush = CreateSolidBrush(colours[i]);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    BitBlt(dc, x + 1 - i, y + 1 - i, gImageWidth, gImageHeight, maskDc, 0, 0, kPaintWhereBlack);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  SelectObject(maskDc, oldMask);
  DeleteObject(mask);
  DeleteDC(maskDc);
}

void drawCheckMark(HDC dc, const DRAWITEMSTRUCT* d, const RECT& column, bool selected) {
  int cx = GetSystemMetrics(SM_CXMENUCHECK), cy = GetSystemMetrics(SM_CYMENUCHECK);
  RECT box;
  // Centres a box with two pixels around the mark: in a column from 0 to 20 with a mark 15 wide,
  // (20 - 15 - 4) / 2 is 0 and the box runs from 0 to 19.
  box.left = column.left + (column.right - column.left - cx - 4) / 2;
  box.top = column.top + (column.bottom - column.top - cy - 4) / 2;
  box.right = box.left + cx + 4;
  box.bottom = box.top + cy + 4;
  ManAuxFillRect(dc, &box, GetSysColor(selected ? COLOR_MENU : COLOR_3DLIGHT));
  DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
  RECT mark = {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  MENUITEMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIIM_CHECKMARKS;
  BITMAP bm;
  if (GetMenuItemInfoA((HMENU)d->hwndItem, d->itemID, FALSE, &info) && info.hbmpChecked &&
      GetObjectA(info.hbmpChecked, sizeof bm, &bm)) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, info.hbmpChecked);
    // SRCAND lets the white of the monochrome check mark leave the box as it is and draws just its
    // black pixels.
    BitBlt(dc, box.left + (box.right - box.left - bm.bmWidth) / 2, box.top + (box.bottom - box.top - bm.bmHeight) / 2,
           bm.bmWidth, bm.bmHeight, src, 0, 0, SRCAND);
    SelectObject(src, old);
    DeleteDC(src);
  } else {
    DrawFrameControl(dc, &mark, DFC_MENU, DFCS_MENUCHECK);
  }
}

void drawItem(const DRAWITEMSTRUCT* d, const ItemRecord* record) {
  HDC dc = d->hDC;
  RECT r = d->rcItem;
  if (record->type & MFT_SEPARATOR) {
    ManAuxFillRect(dc, &r, GetSysColor(COLOR_MENU));
    RECT line = r;
    // A line two pixels high in the middle: a row from 0 to 10 gets it from 4 to 6.
    line.top = (r.top + r.bottom) / 2 - 1;
    line.bottom = line.top + 2;
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  bool selected = (d->itemState & ODS_SELECTED) != 0;
  bool grayed = (d->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  bool checked = (d->itemState & ODS_CHECKED) != 0;
  int col = columnWidth();
  RECT column = {r.left, r.top, r.left + col, r.bottom};
  // A record keeps its image number when the image list is freed, so the list is tested too.
  if (record->image < 0 || !gImages) {
    ManAuxFillRect(dc, &column, GetSysColor(COLOR_MENU));
    if (checked) drawCheckMark(dc, d, column, selected);
  } else {
    fill(dc, column, GetSysColor(checked && !selected ? COLOR_3DLIGHT : COLOR_MENU), true);
    int x = column.left + (col - gImageWidth) / 2;
    int y = column.top + (column.bottom - column.top - gImageHeight) / 2;
    if (grayed) {
      drawDisabledImage(dc, record->image, x, y);
    } else {
      if (selected || checked) DrawEdge(dc, &column, checked ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      ImageList_Draw(gImages, record->image, dc, x, y, ILD_TRANSPARENT);
    }
  }
  RECT area = {r.left + col, r.top, r.right, r.bottom};
  COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  fill(dc, area, back, selected && d->itemAction != ODA_SELECT);

  HGDIOBJ oldFont = SelectObject(dc, menuFont());
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColour = GetTextColor(dc);
  const char* tab = std::strchr(record->text, '\t');
  int before = tab ? (int)(tab - record->text) : lstrlenA(record->text);
  // The same rectangle serves both texts: the name at its left edge, the keys at its right. The
  // free column on the right was counted in by measureItem.
  RECT text = {r.left + col + 3, r.top, r.right - col, r.bottom};
  UINT format = DT_SINGLELINE | DT_VCENTER;
  // A grayed item that is not highlighted is drawn twice, first in the light colour one pixel down
  // and right, then in gray on top. Other items start with pass 1.
  for (int pass = grayed && !selected ? 0 : 1; pass < 2; pass++) {
    RECT t = text;
    if (pass == 0) {
      OffsetRect(&t, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    } else {
      SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    }
    DrawTextA(dc, record->text, before, &t, format | DT_LEFT);
    if (tab) DrawTextA(dc, tab + 1, -1, &t, format | DT_RIGHT);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// ---- menu characters ----------------------------------------------------------------------------
bool hasMnemonic(const char* text, int character) {
  for (const char* p = text; *p && *p != '\t'; p++)
    if (*p == '&') {
      if (p[1] == '&') {
        p++;
        continue;
      }
      return p[1] && std::toupper((unsigned char)p[1]) == std::toupper(character & 0xFF);
    }
  return false;
}

// The answer to WM_MENUCHAR; -1 for the default handling.
LRESULT menuChar(HMENU menu, int character) {
  int count = GetMenuItemCount(menu);
  int first = -1, afterHighlight = -1, matches = 0, highlighted = -1;
  for (int pos = 0; pos < count; pos++) {
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_STATE;
    if (!GetMenuItemInfoA(menu, pos, TRUE, &info)) continue;
    if (info.fState & MFS_HILITE) highlighted = pos;
    ItemRecord* record = recordOf(info.dwItemData);
    if (!record || !hasMnemonic(record->text, character)) continue;
    matches++;
    if (first < 0) first = pos;
  }
  // When no item reports MFS_HILITE, the last WM_MENUSELECT for this same menu tells where the
  // highlight is.
  if (highlighted < 0 && menu == gSelectedMenu)
    for (int pos = 0; pos < count && highlighted < 0; pos++)
      if ((gSelectedFlags & MF_POPUP) ? (UINT)pos == gSelectedItem : GetMenuItemID(menu, pos) == gSelectedItem)
        highlighted = pos;
  if (highlighted >= 0)
    for (int pos = highlighted + 1; pos < count && afterHighlight < 0; pos++) {
      MENUITEMINFOA info;
      std::memset(&info, 0, sizeof info);
      info.cbSize = sizeof info;
      info.fMask = MIIM_DATA;
      ItemRecord* record = GetMenuItemInfoA(menu, pos, TRUE, &info) ? recordOf(info.dwItemData) : nullptr;
      if (record && hasMnemonic(record->text, character)) afterHighlight = pos;
    }
  if (matches == 0) return -1;
  if (matches == 1) return MAKELRESULT(first, MNC_EXECUTE);
  return MAKELRESULT(afterHighlight >= 0 ? afterHighlight : first, MNC_SELECT);
}

LRESULT CALLBACK menuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = (WNDPROC)GetPropA(window, kProp);
  auto pass = [&]() { return old ? CallWindowProcA(old, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam); };
  switch (message) {
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
      // The pictures were loaded with the system's button colours mapped in, so they must be made
      // again when those change.
      if (gLastBitmap) {
        int bitmap = gLastBitmap;
        menuFreeImages();
        menuLoadImages(bitmap);
      }
      break;
    case WM_MEASUREITEM: {
      MEASUREITEMSTRUCT* m = (MEASUREITEMSTRUCT*)lParam;
      ItemRecord* record = m && m->CtlType == ODT_MENU ? recordOf(m->itemData) : nullptr;
      if (!record) break;
      measureItem(window, m, record);
      return TRUE;
    }
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT* d = (DRAWITEMSTRUCT*)lParam;
      ItemRecord* record = d && d->CtlType == ODT_MENU ? recordOf(d->itemData) : nullptr;
      if (!record) break;
      drawItem(d, record);
      return TRUE;
    }
    case WM_INITMENUPOPUP: {
      // The window's own procedure goes first: it may add, rename or remove items, and the
      // conversion must see the menu as it will be shown. A nonzero high word marks the system
      // menu, which is left alone.
      LRESULT r = pass();
      if (!HIWORD(lParam)) convertPopup((HMENU)wParam);
      return r;
    }
    case WM_MENUSELECT:
      // The high word 0xFFFF with no menu handle is how Windows says that the menu has closed.
      if (HIWORD(wParam) == 0xFFFF && lParam == 0) {
        restoreMenus();
        gSelectedMenu = NULL;
      } else {
        gSelectedMenu = (HMENU)lParam;
        gSelectedItem = LOWORD(wParam);
        gSelectedFlags = HIWORD(wParam);
      }
      break;
    case WM_COMMAND:
      // The 1 marks a command from an accelerator. Windows sends WM_INITMENUPOPUP for such a key
      // too when its command is in a menu, but no menu opens, so no closing WM_MENUSELECT would
      // restore the items.
      if (HIWORD(wParam) == 1 && lParam == 0) restoreMenus();
      break;
    case WM_MENUCHAR: {
      LRESULT r = menuChar((HMENU)lParam, LOWORD(wParam));
      if (r != -1) return r;
      break;
    }
    case WM_NCDESTROY:
      // The last message of the window: the property goes, the old procedure is put back, and the
      // message still reaches it through the local copy.
      RemovePropA(window, kProp);
      if (old) SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)old);
      return old ? CallWindowProcA(old, window, message, wParam, lParam) : 0;
  }
  return pass();
}

}  // namespace

void menuHookWindow(HWND window) {
  // A second hook would store menuWindowProc as its own predecessor, and passing a message on
  // would then recurse without end.
  if (!window || GetPropA(window, kProp)) return;
  LONG_PTR old = GetWindowLongPtrA(window, GWLP_WNDPROC);
  if (!old) return;
  // Before the procedure is exchanged, so that the first message to arrive already finds its
  // predecessor.
  SetPropA(window, kProp, (HANDLE)old);
  SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)&menuWindowProc);
}

// Gives 1 when the new pictures are in use. All that can fail happens before the old ones are
// freed, so a failure leaves them working.
int menuLoadImages(int bitmap) {
  HRSRC found = FindResourceA(gIdeInstance, MAKEINTRESOURCEA(bitmap), MAKEINTRESOURCEA(kToolbarResource));
  HGLOBAL loaded = found ? LoadResource(gIdeInstance, found) : NULL;
  const BYTE* bytes = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
  DWORD size = found ? SizeofResource(gIdeInstance, found) : 0;
  // The resource compiler's layout: words (version 1, image width, height, count, the count
  // command ids) or double words (width, height, count, ids) as windres writes them.
  std::vector<int> commands;
  int width = 0, height = 0;
  auto word = [&](DWORD at) { return (int)(bytes[at] | bytes[at + 1] << 8); };
  auto dword = [&](DWORD at) { return (int)(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (DWORD)bytes[at + 3] << 24); };
  // The size must match exactly, which also keeps the reads inside the resource. Three commands
  // take 8 + 2 * 3 = 14 bytes as words, or 12 + 4 * 3 = 24 as double words.
  if (bytes && size >= 8 && word(0) == 1 && size == 8u + 2u * (DWORD)word(6)) {
    width = word(2);
    height = word(4);
    for (int i = 0; i < word(6); i++) commands.push_back(word(8 + 2 * i));
  } else if (bytes && size >= 12 && dword(8) >= 0 && size == 12u + 4u * (DWORD)dword(8)) {
    width = dword(0);
    height = dword(4);
    for (int i = 0; i < dword(8); i++) commands.push_back(dword(12 + 4 * i));
  } else {
    return 0;
  }
  int count = (int)commands.size();
  if (width <= 0 || height <= 0) return 0;
  if (gImageWidth && (width != gImageWidth || height != gImageHeight)) return 0;
  HBITMAP picture = (HBITMAP)LoadImageA(gIdeInstance, MAKEINTRESOURCEA(bitmap), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
  if (!picture) return 0;
  HIMAGELIST images = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, count, 4);
  // Pixels in the button face colour become transparent; LR_LOADMAP3DCOLORS has just turned the
  // bitmap's light gray into that colour.
  if (!images || ImageList_AddMasked(images, picture, GetSysColor(COLOR_BTNFACE)) < 0) {
    if (images) ImageList_Destroy(images);
    DeleteObject(picture);
    return 0;
  }
  DeleteObject(picture);
  menuFreeImages();
  gImages = images;
  gImageWidth = width;
  gImageHeight = height;
  gLastBitmap = bitmap;
  int available = ImageList_GetImageCount(images);
  for (int i = 0, image = 0; i < count; i++) {
    int command = commands[i];
    // An id of 0 has no picture and does not advance the image number: the ids 10, 0, 11 get the
    // images 0, none and 1.
    if (!command) continue;
    gCommandImages.push_back({command, image < available ? image : -1});
    image++;
  }
  return 1;
}

void menuFreeImages(void) {
  if (gImages) ImageList_Destroy(gImages);
  gImages = NULL;
  gCommandImages.clear();
}

// Changes the text in place and gives 1 when the command has a key. Whatever followed a tab is
// dropped first, also when no key is found.
int menuAcceleratorText(int command, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  if (char* tab = std::strchr(text, '\t')) *tab = 0;
  rebuildMap();
  std::string keys;
  // From the last entry to the first: if Ctrl+S stands before F2 in the table, "Save" becomes
  // "Save\tF2, Ctrl+S". A result longer than size is cut by lstrcpynA.
  for (int i = gMapCount - 1; i >= 0; i--) {
    if (gMap[i].cmd != command) continue;
    if (!keys.empty()) keys += ", ";
    appendKeyName(keys, gMap[i]);
  }
  if (keys.empty()) return 0;
  std::string all = std::string(text) + "\t" + keys;
  lstrcpynA(text, all.c_str(), size);
  return 1;
}
