// The rebar with its six toolbar bands (the menu band, File, Edit, Build, View, Debug), their
// settings sections, painting, the menu band's drop-downs and the customisation notifications.
//
// The band table is also the IDE's one store of command states: each row's buttons hold the
// states that ideSetCommandState writes (cmdstate.cpp, under its lock); a toolbar's own buttons
// are a copy that the posted TB_SETSTATE keeps up to date.
#include "ide.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Builds the rebar from static button tables and the settings text, then keeps window, table and
// settings in step. Creation reads each band's order, style and buttons, subclasses each toolbar
// and publishes its window in the band's row; destroying a toolbar clears that row again. Rows are
// read and changed under the command-state lock, while positions and layout are asked of the live
// controls. Saving goes the other way, from the live rebar, or from the settings text when there
// is none. The drop-down code runs a modal menu loop that shares one state record with a message
// hook.
const BYTE kOff = 0, kOn = TBSTATE_ENABLED, kChecked = TBSTATE_ENABLED | TBSTATE_CHECKED;
const int kImageSize = 19, kButtonWidth = 19, kButtonHeight = 22;
const int kBandHeight = 28;      // the bands' minimum child height
const int kGradientHeight = 29;  // the toolbars' and bands' gradient, from the top
// The two ends size the text array and bound every range check. A pop-up's position is its command
// minus 40419, so 40421 is position 2, and the seven ids must stay consecutive.
const int kMenuFirst = 40419, kMenuLast = 40425;  // the menu band: the main menu's pop-ups 0-6

// A band's buttons as they begin: command id, state and style; the image index is the position.
struct Initial {
  int command;
  BYTE state;
  BYTE style;
};
const BYTE kCheck = BTNS_CHECK, kMenuStyle = BTNS_DROPDOWN | BTNS_AUTOSIZE;

const Initial kMenuBand[] = {{40419, kOn, kMenuStyle}, {40420, kOn, kMenuStyle}, {40421, kOn, kMenuStyle},
                             {40422, kOn, kMenuStyle}, {40423, kOn, kMenuStyle}, {40424, kOn, kMenuStyle},
                             {40425, kOn, kMenuStyle}};
// A row's place in these tables is also its image index and the number stored in the settings.
// Inserting a button in the middle would shift the pictures and change what saved lists mean;
// adding at the end keeps old lists valid.
const Initial kFileBand[] = {{40000, kOn, 0}, {40001, kOn, 0}, {40003, kOn, 0}, {40004, kOn, 0}};
const Initial kEditBand[] = {{40108, kOff, 0}, {40109, kOff, 0}, {40110, kOff, 0}, {40104, kOff, 0},
                             {40124, kOn, kCheck}, {40101, kOff, 0}, {40102, kOff, 0}, {40107, kOff, 0},
                             {40115, kOn, 0}, {40120, kOff, 0}, {40121, kOff, 0}, {40122, kOff, 0},
                             {40123, kOff, 0}, {40049, kOff, 0}};
const Initial kBuildBand[] = {{40056, kOff, 0}, {40060, kOff, 0}, {40063, kOff, 0}, {40061, kOff, 0},
                              {40067, kOff, 0}, {40064, kOff, 0}, {40062, kOff, 0}, {40441, kOff, 0}};
const Initial kViewBand[] = {{40047, kChecked, kCheck}, {40048, kChecked, kCheck}, {40030, kOff, 0}};
const Initial kDebugBand[] = {{40206, kOff, 0}, {40207, kOff, 0}, {40201, kOff, 0}, {40202, kOff, 0},
                              {40203, kOff, 0}, {40204, kOff, 0}, {40227, kOn, 0}, {40214, kOn, 0},
                              {40205, kOff, 0}, {40208, kOff, 0}, {40213, kOn, 0}, {40209, kOff, 0},
                              {40210, kOff, 0}, {40211, kOff, 0}, {40212, kOff, 0}, {40447, kOff, 0}};

// The counts here must agree with buttonCount in gBands: toolbarResetStates fills a row by this
// count, while the lookups and copies read it by the other.
struct BandSource {
  const Initial* initial;
  int count;
};
#define SOURCE(b) {b, (int)(sizeof b / sizeof b[0])}
const BandSource kSources[IDE_BAND_COUNT] = {SOURCE(kMenuBand), SOURCE(kFileBand), SOURCE(kEditBand),
                                             SOURCE(kBuildBand), SOURCE(kViewBand), SOURCE(kDebugBand)};
#undef SOURCE

// Sixteen is exactly what the Debug band uses, so a seventeenth button there needs a wider array.
// The unused entries of shorter bands stay zero.
TBBUTTON gButtons[IDE_BAND_COUNT][16];
char gMenuTexts[kMenuLast - kMenuFirst + 1][32];  // the menu band's texts: the pop-ups' captions

// Each row's id equals its index, because toolbarFindBand indexes with it. The same number serves
// as the toolbar's control id and the rebar's band id, which lets a notification or a window lead
// straight back to its row.
ToolbarBand gBands[IDE_BAND_COUNT] = {
    {0, 140, "Menu", "Menu", 7, gButtons[0], NULL, IDE_BAND_MENU},
    {1, 138, "File", "File", 4, gButtons[1], NULL, 0},
    {2, 135, "Edit", "Edit", 14, gButtons[2], NULL, 0},
    {3, 136, "Build", "Build", 8, gButtons[3], NULL, 0},
    {4, 139, "View", "View", 3, gButtons[4], NULL, 0},
    {5, 137, "Debug", "Debug", 16, gButtons[5], NULL, IDE_BAND_DEBUGGER},
};

// Holds the command-state lock for a scope, so that early returns such as the one in buttonByImage
// release it too. Copying is barred because a copy would unlock a second time.
struct StateLock {
  StateLock() { cmdStateLock(); }
  ~StateLock() { cmdStateUnlock(); }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
};

bool isMenuBand(const ToolbarBand* band) { return (band->flags & IDE_BAND_MENU) != 0; }

// The band's buttons in default order with their present states.
std::vector<TBBUTTON> defaultButtons(const ToolbarBand* band) {
  // The returned vector is built before the lock is released, so callers get one consistent
  // snapshot and can send messages afterwards without holding the lock.
  StateLock lock;
  return std::vector<TBBUTTON>(band->buttons, band->buttons + band->buttonCount);
}

// The band's button with the image index, with its present state; false when it has none.
bool buttonByImage(const ToolbarBand* band, int image, TBBUTTON* out) {
  StateLock lock;
  for (int i = 0; i < band->buttonCount; i++)
    if (band->buttons[i].iBitmap == image) {
      *out = band->buttons[i];
      return true;
    }
  return false;
}

TBBUTTON separator() {
  TBBUTTON b;
  std::memset(&b, 0, sizeof b);
  b.iBitmap = 0;
  b.fsStyle = BTNS_SEP;
  return b;
}

// ---- the settings file ------------------------------------------------------------------------------
// The button list of a band's section: the image indexes and -1 for separators as saved; empty
// when the section has none, or the band's defaults when one names an image the band lacks.
std::vector<TBBUTTON> savedButtons(const ToolbarBand* band, LPCSTR text) {
  // Reads button0, button1 and so on up to the first missing key, so the numbering must have no
  // gaps. In the File band 2, -1, 0 gives 40003, a separator and 40000. A single unknown index,
  // such as 9, discards the whole list for the defaults.
  std::vector<TBBUTTON> out;
  for (int n = 0;; n++) {
    char key[16];
    std::snprintf(key, sizeof key, "button%d", n);
    int v = iniReadInt(band->section, key, -2, text);
    // -2 doubles as the default for a missing key and as the value written for menu band buttons.
    // The menu band therefore stops at its first entry and takes its default buttons.
    if (v == -2) break;
    if (v == -1) {
      out.push_back(separator());
      continue;
    }
    TBBUTTON b;
    if (!buttonByImage(band, v, &b)) return defaultButtons(band);
    out.push_back(b);
  }
  return out.empty() ? defaultButtons(band) : out;
}

// Band k goes to the position its section's "ord" names when every band names a different one
// from 0 to 5; else the table order.
void bandOrder(LPCSTR text, int order[IDE_BAND_COUNT]) {
  // Inverts the settings: they give a position for each band, the result gives a band for each
  // position. If Edit has ord 1 and File has ord 2, order[1] becomes 2 and order[2] becomes 1. A
  // missing, out-of-range or repeated ord drops the whole arrangement, and the loop below
  // overwrites whatever was already filled in.
  bool taken[IDE_BAND_COUNT] = {};
  bool good = true;
  for (int k = 0; k < IDE_BAND_COUNT; k++) {
    int ord = iniReadInt(gBands[k].section, "ord", -1, text);
    if (ord < 0 || ord >= IDE_BAND_COUNT || taken[ord]) {
      good = false;
      break;
    }
    taken[ord] = true;
    order[ord] = k;
  }
  if (!good)
    for (int k = 0; k < IDE_BAND_COUNT; k++) order[k] = k;
}

// The key names and the numbering from 0 must match what bandOrder and savedButtons read back.
void writeSection(std::string& out, const ToolbarBand* band, int ord, int tflags, const std::vector<int>& images) {
  char line[32];
  std::snprintf(line, sizeof line, "[%s]", band->section);
  out += line;
  out += "\r\n";
  iniWriteInt(out, "ord", ord);
  iniWriteInt(out, "tflags", tflags);
  for (size_t i = 0; i < images.size(); i++) {
    char key[16];
    std::snprintf(key, sizeof key, "button%d", (int)i);
    iniWriteInt(out, key, images[i]);
  }
}

// What a button writes: its image index, -1 for a separator, -2 for the menu band's.
int savedImage(const ToolbarBand* band, const TBBUTTON& b) {
  // The separator test comes first because a separator's iBitmap is 0 and would otherwise be saved
  // as the band's first button.
  if (b.fsStyle & BTNS_SEP) return -1;
  return isMenuBand(band) ? -2 : b.iBitmap;
}

// The Menu section's writer: all six sections.  The other five are written by it.
void writeBands(std::string& out) { toolbarWriteSettings(out); }
void writeNothing(std::string&) {}

// ---- toolbars ----------------------------------------------------------------------------------------
int buttonWidths(HWND toolbar) {
  // Separators count towards the sum as well. A button whose rectangle the control does not give,
  // such as a hidden one, adds nothing.
  int count = (int)SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0), sum = 0;
  for (int i = 0; i < count; i++) {
    RECT r = {0, 0, 0, 0};
    if (SendMessageA(toolbar, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r)) sum += r.right - r.left;
  }
  return sum;
}

void setButtons(HWND toolbar, const std::vector<TBBUTTON>& buttons) {
  // Deletes at index 0 until nothing is left, since the rest move down each time. The break keeps
  // a refused deletion from looping for ever.
  while (SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0) > 0)
    if (!SendMessageA(toolbar, TB_DELETEBUTTON, 0, 0)) break;
  if (!buttons.empty()) SendMessageA(toolbar, TB_ADDBUTTONS, (WPARAM)buttons.size(), (LPARAM)buttons.data());
}

// Positions change when the user drags bands, so they are looked up by id at each use and not
// kept. The result is -1 without a rebar or when the id is not found.
int bandIndex(int bandId) {
  return ghwndRebar ? (int)SendMessageA(ghwndRebar, RB_IDTOINDEX, (WPARAM)bandId, 0) : -1;
}

bool bandInfo(int index, UINT mask, REBARBANDINFOA* info) {
  std::memset(info, 0, sizeof *info);
  info->cbSize = sizeof *info;
  info->fMask = mask;
  return index >= 0 && SendMessageA(ghwndRebar, RB_GETBANDINFO, (WPARAM)index, (LPARAM)info) != 0;
}

bool plainDrawing() { return (gIDEDrawFlags & 1) != 0; }

int screenBits() {
  HDC screen = GetDC(NULL);
  // Without a screen DC the depth counts as 0, which setPlainDrawing treats as below 16 bits and
  // so chooses plain drawing.
  int bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
  if (screen) ReleaseDC(NULL, screen);
  return bits;
}

void setPlainDrawing() {
  if ((gIDEFlags & IdeFlagFlatButtons) || screenBits() < 16)
    gIDEDrawFlags |= 1;
  else
    gIDEDrawFlags &= ~1u;
}

// The gradient the toolbars and the bands share, over 29 pixels from the rectangle's top.
void fillBackground(HDC dc, const RECT& r) {
  // A rectangle from 0 to 40 gets the gradient down to 29 and the plain face colour from 29 to 40;
  // one 22 high gets only the gradient, fitted to its height.
  RECT top = r;
  if (top.bottom > top.top + kGradientHeight) top.bottom = top.top + kGradientHeight;
  ManAuxFillGradientRect(dc, &top, GetSysColor(COLOR_BTNFACE));
  if (r.bottom > top.bottom) {
    RECT rest = {r.left, top.bottom, r.right, r.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
  }
}

// The toolbars paint through an off-screen bitmap: the background first, then the control paints
// its buttons into the same bitmap, which then goes to the screen at once.
const char kOldProc[] = "PROP_WNDPROC";

// Takes over the BeginPaint and EndPaint pair, so the control must be given a DC for its own
// painting. If the bitmap cannot be made, the same steps run directly on the window's DC, with
// possible flicker as the only loss.
void paintToolbar(HWND toolbar, WNDPROC old) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(toolbar, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(toolbar, &client);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, client.right, client.bottom) : NULL;
  HGDIOBJ was = bitmap ? SelectObject(mem, bitmap) : NULL;
  HDC into = bitmap ? mem : dc;  // without the bitmap, straight onto the screen
  if (GetDeviceCaps(dc, BITSPIXEL) >= 16)
    fillBackground(into, client);
  else
    CallWindowProcA(old, toolbar, WM_ERASEBKGND, (WPARAM)into, 0);
  // The DC in wParam makes the control draw there instead of starting a paint cycle of its own on
  // the window.
  CallWindowProcA(old, toolbar, WM_PAINT, (WPARAM)into, 0);
  if (bitmap) {
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the earlier one goes back
    // first.
    SelectObject(mem, was);
    DeleteObject(bitmap);
  }
  if (mem) DeleteDC(mem);
  EndPaint(toolbar, &ps);
}

LRESULT CALLBACK toolbarProc(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam) {
  // The original procedure travels with the window as a property. It is read into a local here, so
  // the last call below still works after WM_NCDESTROY has removed the property.
  WNDPROC old = (WNDPROC)GetPropA(toolbar, kOldProc);
  if (!old) return DefWindowProcA(toolbar, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // painting erases
    case WM_PAINT:
      if (wParam) break;  // into a given DC: the control itself
      paintToolbar(toolbar, old);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrA(toolbar, GWLP_WNDPROC, (LONG_PTR)old);
      RemovePropA(toolbar, kOldProc);
      if (ToolbarBand* band = toolbarFindBand(GetDlgCtrlID(toolbar))) {
        StateLock lock;
        // The row is cleared only if it still names this window, so a toolbar that goes late
        // cannot wipe out the entry of a newer one.
        if (band->toolbar == toolbar) band->toolbar = NULL;
      }
      break;
  }
  return CallWindowProcA(old, toolbar, message, wParam, lParam);
}

// The menu band's texts: the main menu's pop-up captions with their mnemonics.
void takeMenuTexts(HWND mainWindow) {
  // gIdeMenu comes first because toolbarApplyLook may have detached the menu from the window,
  // after which GetMenu finds nothing.
  HMENU menu = gIdeMenu ? gIdeMenu : GetMenu(mainWindow);
  StateLock lock;
  for (int i = 0; i <= kMenuLast - kMenuFirst; i++) {
    char* text = gMenuTexts[i];
    if (!menu || GetMenuStringA(menu, (UINT)i, text, sizeof gMenuTexts[i], MF_BYPOSITION) <= 0) text[0] = 0;
    // Buttons carry the address of the text and not the text itself, so the buffers must outlive
    // the toolbars. This has to run before the rows are copied into the menu toolbar. A caption is
    // cut at 31 characters.
    gButtons[0][i].iString = (INT_PTR)text;
  }
}

HWND createToolbar(ToolbarBand* band) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT | TBSTYLE_ALTDRAG |
                CCS_ADJUSTABLE | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;
  if (isMenuBand(band)) style |= TBSTYLE_LIST;
  int images = isMenuBand(band) ? 1 : band->buttonCount;
  // The toolbar is created empty, with the band id as its control id; setButtons fills it later.
  // The menu band asks for one image only, as its buttons show text.
  HWND toolbar = CreateToolbarEx(ghwndRebar, style, (UINT)band->bandId, images, gIdeInstance, (UINT_PTR)band->bitmapId,
                                 NULL, 0, kButtonWidth, kButtonHeight, kImageSize, kImageSize, sizeof(TBBUTTON));
  return toolbar;
}

// A band for the toolbar: its width the sum of the buttons' widths, at least 28 high.
void fillBandSize(HWND toolbar, REBARBANDINFOA* info) {
  UINT width = (UINT)buttonWidths(toolbar);
  // The size bits are added to the caller's mask, so creation can combine them with style, child
  // and id, while toolbarFitBand sends the sizes alone. The buttons must already be in place, or
  // the width would be 0.
  info->fMask |= RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
  info->cxMinChild = width;
  info->cx = width;
  info->cxIdeal = width;
  info->cyMinChild = kBandHeight;
}

void destroyRebar() {
  if (ghwndRebar) DestroyWindow(ghwndRebar);  // its toolbars leave the state table as they go
  ghwndRebar = NULL;
}

// ---- the menu band's drop-downs ------------------------------------------------------------------------
struct DropDown {
  HWND toolbar;
  int current;  // the position of the pop-up that is open
  int next;     // the position to open after it, -1 for none
};
DropDown gDrop = {NULL, 0, -1};

// The menu band's position under a mouse message of the menu loop (its point is on the screen);
// -1 elsewhere.
int positionUnder(const MSG* m, int* index) {
  // The casts to short keep the sign of coordinates on a monitor left of or above the primary one:
  // 0xFFF6 is -10 and not 65526.
  POINT pt = {(short)LOWORD(m->lParam), (short)HIWORD(m->lParam)};
  ScreenToClient(gDrop.toolbar, &pt);
  RECT client;
  GetClientRect(gDrop.toolbar, &client);
  if (!PtInRect(&client, pt)) return -1;
  int i = (int)SendMessageA(gDrop.toolbar, TB_HITTEST, 0, (LPARAM)&pt);
  TBBUTTON b;
  if (i < 0 || !SendMessageA(gDrop.toolbar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b)) return -1;
  if (b.idCommand < kMenuFirst || b.idCommand > kMenuLast) return -1;
  *index = i;
  // The position comes from the command and not from the button's index, so it stays right when
  // the user has rearranged the band.
  return b.idCommand - kMenuFirst;
}

LRESULT CALLBACK menuFilter(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* m = (const MSG*)lParam;
  if (code == MSGF_MENU && m && gDrop.toolbar) {
    int index = -1;
    if (m->message == WM_MOUSEMOVE) {
      int at = positionUnder(m, &index);
      if (at >= 0 && at != gDrop.current &&
          SendMessageA(gDrop.toolbar, TB_ISBUTTONENABLED, (WPARAM)(kMenuFirst + at), 0)) {
        // The next position is noted before the open menu is ended: when TrackPopupMenuEx returns,
        // the loop in toolbarMenuDropDown finds it and opens that pop-up. With 0 open and the
        // mouse over an enabled 2, pop-up 0 closes and 2 follows.
        gDrop.next = at;
        EndMenu();
      } else {
        int hot = (int)SendMessageA(gDrop.toolbar, TB_COMMANDTOINDEX, (WPARAM)(kMenuFirst + gDrop.current), 0);
        SendMessageA(gDrop.toolbar, TB_SETHOTITEM, (WPARAM)hot, 0);
      }
    } else if (m->message == WM_LBUTTONDOWN && positionUnder(m, &index) == gDrop.current) {
      EndMenu();
      return TRUE;  // the click only closes the menu
    }
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

ToolbarBand* menuBand() {
  for (ToolbarBand& b : gBands)
    if (isMenuBand(&b)) return &b;
  return nullptr;
}

// ---- customisation -------------------------------------------------------------------------------------
std::map<HWND, std::vector<TBBUTTON>> gAdjusting;  // the buttons a toolbar had when its customising began

std::vector<TBBUTTON> presentButtons(HWND toolbar) {
  std::vector<TBBUTTON> out;
  int count = (int)SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
  for (int i = 0; i < count; i++) {
    TBBUTTON b;
    if (SendMessageA(toolbar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b)) out.push_back(b);
  }
  return out;
}

// The rebar's custom drawing: each band on the gradient, with a raised outer edge.
LRESULT rebarCustomDraw(NMCUSTOMDRAW* cd) {
  // The return values drive the stages: the answer to the first asks for one call per band, and
  // the answer to that asks for another after the band is painted, so the edge lies on top. Plain
  // drawing leaves it all to the control, whose band borders are then switched on.
  if (plainDrawing()) return CDRF_DODEFAULT;
  switch (cd->dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      fillBackground(cd->hdc, cd->rc);
      return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT: {
      RECT r = cd->rc;
      DrawEdge(cd->hdc, &r, BDR_RAISEDOUTER, BF_RECT);
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

void repaintAll() {
  if (ghwndRebar) RedrawWindow(ghwndRebar, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

}  // namespace

// ---- the band table ---------------------------------------------------------------------------------------
ToolbarBand* toolbarGetBands(int* count) {
  if (count) *count = IDE_BAND_COUNT;
  // The first call fills the rows, once. toolbarResetStates must use gBands directly, since
  // calling back into this function would re-enter the initialisation of the static.
  static bool made = [] {
    toolbarResetStates();
    return true;
  }();
  (void)made;
  return gBands;
}

ToolbarBand* toolbarFindBand(int toolbarId) {
  if (toolbarId < 0 || toolbarId >= IDE_BAND_COUNT) return nullptr;
  return &toolbarGetBands(nullptr)[toolbarId];
}

void toolbarResetStates(void) {
  for (int b = 0; b < IDE_BAND_COUNT; b++) {
    const BandSource& s = kSources[b];
    for (int i = 0; i < s.count; i++) {
      TBBUTTON& t = gButtons[b][i];
      // The caption pointer is saved across the memset, so a reset keeps the menu band's texts.
      // The other bands get -1 for no text.
      INT_PTR text = t.iString;
      std::memset(&t, 0, sizeof t);
      t.iBitmap = (gBands[b].flags & IDE_BAND_MENU) ? I_IMAGENONE : i;
      t.idCommand = s.initial[i].command;
      t.fsState = s.initial[i].state;
      t.fsStyle = s.initial[i].style;
      t.iString = (gBands[b].flags & IDE_BAND_MENU) ? text : -1;
    }
  }
}

// ---- the rebar ----------------------------------------------------------------------------------------------
HWND toolbarCreateRebar(HWND mainWindow) {
  LPCSTR text = gIdeSettingsText.c_str();
  // Comes before the style is chosen, since plain drawing decides whether the rebar has band
  // borders.
  setPlainDrawing();
  destroyRebar();
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CCS_NODIVIDER;
  if (plainDrawing()) style |= RBS_BANDBORDERS;
  ghwndRebar = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, NULL, style, 0, 0, 0, 0, mainWindow,
                               NULL, gIdeInstance, NULL);
  if (!ghwndRebar) return NULL;
  REBARINFO bar;
  std::memset(&bar, 0, sizeof bar);
  bar.cbSize = sizeof bar;
  if (!SendMessageA(ghwndRebar, RB_SETBARINFO, 0, (LPARAM)&bar)) {
    destroyRebar();
    return NULL;
  }
  takeMenuTexts(mainWindow);
  int order[IDE_BAND_COUNT];
  bandOrder(text, order);
  for (int position = 0; position < IDE_BAND_COUNT; position++) {
    ToolbarBand* band = toolbarFindBand(order[position]);
    HWND toolbar = createToolbar(band);
    if (!toolbar) {
      MessageBoxA(mainWindow, "Toolbar not created!", IDE_CAPTION, MB_OK);
      destroyRebar();
      return NULL;
    }
    // Buttons go in before the subclassing and before the row learns of the window, so the toolbar
    // is complete when it is published; fillBandSize further down measures them.
    setButtons(toolbar, savedButtons(band, text));
    // The property must be set before the procedure is replaced: toolbarProc finds the original
    // only through it and would otherwise pass messages to DefWindowProcA.
    SetPropA(toolbar, kOldProc, (HANDLE)GetWindowLongPtrA(toolbar, GWLP_WNDPROC));
    SetWindowLongPtrA(toolbar, GWLP_WNDPROC, (LONG_PTR)&toolbarProc);
    cmdStateSetToolbar(band->bandId, toolbar);

    REBARBANDINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_ID;
    // tflags is the band's whole saved style, so hidden bands stay hidden. Afterwards the Debug
    // band is hidden when no debugger is bound, and the menu band is shown whatever was saved;
    // toolbarApplyLook can hide it later.
    info.fStyle = (UINT)iniReadInt(band->section, "tflags", 0, text) | RBBS_NOVERT | RBBS_GRIPPERALWAYS;
    if ((band->flags & IDE_BAND_DEBUGGER) && !gIdeDebuggerBound) info.fStyle |= RBBS_HIDDEN;
    if (isMenuBand(band)) info.fStyle &= ~(UINT)RBBS_HIDDEN;
    info.hwndChild = toolbar;
    info.wID = (UINT)band->bandId;
    fillBandSize(toolbar, &info);
    bool hidden = (info.fStyle & RBBS_HIDDEN) != 0;
    SendMessageA(ghwndRebar, RB_INSERTBAND, (WPARAM)-1, (LPARAM)&info);
    int index = bandIndex(band->bandId);
    if (hidden)
      SendMessageA(ghwndRebar, RB_SHOWBAND, (WPARAM)index, FALSE);
    else
      SendMessageA(ghwndRebar, RB_MAXIMIZEBAND, (WPARAM)index, TRUE);
  }
  if (!gIdeDebuggerBound) ideSetCommandState(40424, kOff);
  // 40047 and 40048 begin checked in the table; kOn leaves them enabled but unchecked when the
  // part they stand for starts hidden.
  if (gIDEFlags & IdeFlagPanesHidden) ideSetCommandState(40048, kOn);
  if (gIDEFlags & IdeFlagInfoHidden) ideSetCommandState(40047, kOn);
  if (gIDEFlags & IdeFlagShowWhiteSpace) {
    ideSetCommandState(40124, kChecked);
    EdiShowWhiteChars(1);
  }
  settingsRegisterWriter("Menu", &writeBands);
  for (const ToolbarBand& b : gBands)
    if (!isMenuBand(&b)) settingsRegisterWriter(b.section, &writeNothing);
  return ghwndRebar;
}

void toolbarResetButtons(ToolbarBand* band) {
  if (!band || !band->toolbar) return;
  setButtons(band->toolbar, defaultButtons(band));
  toolbarFitBand(band->toolbar);
}

void toolbarFitBand(HWND toolbar) {
  int index = toolbar ? bandIndex(GetDlgCtrlID(toolbar)) : -1;
  if (index < 0) return;
  REBARBANDINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  // The mask starts at zero, so only the sizes change, and the band keeps its style, child and id.
  fillBandSize(toolbar, &info);
  SendMessageA(ghwndRebar, RB_SETBANDINFO, (WPARAM)index, (LPARAM)&info);
  SendMessageA(ghwndRebar, RB_MINIMIZEBAND, (WPARAM)index, 0);
}

void toolbarWriteSettings(std::string& out) {
  int count = ghwndRebar && IsWindow(ghwndRebar) ? (int)SendMessageA(ghwndRebar, RB_GETBANDCOUNT, 0, 0) : 0;
  if (count <= 0) {
    // No rebar (any more): the sections as they were read.
    LPCSTR text = gIdeSettingsText.c_str();
    int order[IDE_BAND_COUNT];
    bandOrder(text, order);
    for (int position = 0; position < IDE_BAND_COUNT; position++) {
      const ToolbarBand* band = &gBands[order[position]];
      // With one ord missing, bandOrder has already fallen back to the table order, so the bands
      // that do have one are written with their table positions.
      if (iniReadInt(band->section, "ord", -1, text) < 0) continue;  // never written
      std::vector<int> images;
      for (const TBBUTTON& b : savedButtons(band, text)) images.push_back(savedImage(band, b));
      writeSection(out, band, position, iniReadInt(band->section, "tflags", 0, text), images);
    }
    return;
  }
  for (int position = 0; position < count; position++) {
    REBARBANDINFOA info;
    if (!bandInfo(position, RBBIM_CHILD | RBBIM_STYLE, &info)) continue;
    // The band is recognised by its child window. Its present place in the rebar becomes ord and
    // its style becomes tflags, which carries order and visibility to the next start.
    const ToolbarBand* band = nullptr;
    for (const ToolbarBand& b : gBands)
      if (b.toolbar && b.toolbar == info.hwndChild) band = &b;
    if (!band) continue;
    std::vector<int> images;
    for (const TBBUTTON& b : presentButtons(band->toolbar)) images.push_back(savedImage(band, b));
    writeSection(out, band, position, (int)info.fStyle, images);
  }
}

// ---- the menu band ------------------------------------------------------------------------------------------
void toolbarMenuDropDown(HWND toolbar, int command, int byKey) {
  menuUpdateMainMenu();
  HMENU menu = gIdeMenu ? gIdeMenu : GetMenu(gIdeMainWindow);
  // The menu loop below still dispatches messages, so a second request can arrive while a pop-up
  // is open; the set toolbar turns it away.
  if (!toolbar || !menu || gDrop.toolbar) return;
  int position = command >= kMenuFirst && command <= kMenuLast ? command - kMenuFirst : 0;
  gDrop.toolbar = toolbar;
  while (position >= 0) {
    // A pop-up menu closes on a click elsewhere only if its owner is the foreground window. The
    // WM_NULL posted after tracking belongs to the same known practice.
    SetForegroundWindow(gIdeMainWindow);
    gDrop.current = position;
    gDrop.next = -1;
    // The hook sees the mouse messages that the menu's modal loop would otherwise keep to itself.
    // It is set and removed for each pop-up, so none stays behind between turns.
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, &menuFilter, NULL, GetCurrentThreadId());
    int index = (int)SendMessageA(toolbar, TB_COMMANDTOINDEX, (WPARAM)(kMenuFirst + position), 0);
    RECT r = {0, 0, 0, 0};
    SendMessageA(toolbar, TB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
    MapWindowPoints(toolbar, NULL, (POINT*)&r, 2);
    SendMessageA(toolbar, TB_SETHOTITEM, (WPARAM)index, 0);
    TPMPARAMS params;
    params.cbSize = sizeof params;
    // The button's screen rectangle is kept free, so a pop-up without room below opens above the
    // button instead of covering it.
    params.rcExclude = r;
    HMENU popup = GetSubMenu(menu, position);
    // Dropped by its key, a pop-up starts on its first item, as a menu bar's does: the menu loop
    // takes the Down key posted before it as its first key.
    if (popup && byKey) PostMessageA(gIdeMainWindow, WM_KEYDOWN, VK_DOWN, 0);
    // Only the first pop-up of a run gets the Down key; those reached by moving the mouse open
    // with no item chosen.
    byKey = 0;
    if (popup)
      TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_RIGHTBUTTON, r.left, r.bottom,
                       gIdeMainWindow, &params);
    if (hook) UnhookWindowsHookEx(hook);
    SendMessageA(toolbar, TB_SETHOTITEM, (WPARAM)-1, 0);
    PostMessageA(gIdeMainWindow, WM_NULL, 0, 0);
    position = gDrop.next;
  }
  gDrop.toolbar = NULL;
}

// Returns 1 once the key has dropped a menu, and only after that menu has closed again. 0 means
// that the band is hidden, has no such mnemonic or has the button disabled, and the caller keeps
// the key.
int toolbarMenuKey(int character) {
  ToolbarBand* band = menuBand();
  if (!band || !band->toolbar || !toolbarIsBandVisible(band->bandId)) return 0;
  UINT command = 0;
  if (!SendMessageA(band->toolbar, TB_MAPACCELERATOR, (WPARAM)character, (LPARAM)&command)) return 0;
  if (!SendMessageA(band->toolbar, TB_ISBUTTONENABLED, (WPARAM)command, 0)) return 0;
  toolbarMenuDropDown(band->toolbar, (int)command, 1);
  return 1;
}

// ---- notifications -----------------------------------------------------------------------------------------
LRESULT toolbarNotify(NMHDR* header) {
  if (!header) return 0;
  if (header->code == (UINT)NM_CUSTOMDRAW) {
    if (ghwndRebar && header->hwndFrom == ghwndRebar) return rebarCustomDraw((NMCUSTOMDRAW*)header);
    return CDRF_DODEFAULT;
  }
  NMTOOLBARA* nm = (NMTOOLBARA*)header;
  HWND toolbar = header->hwndFrom;
  ToolbarBand* band = toolbarFindBand((int)header->idFrom);
  switch (header->code) {
    case TBN_GETBUTTONINFOA: {
      // The customise dialog asks for items 0, 1, 2 and so on until it gets FALSE, so this bound
      // ends its list.
      if (!band || nm->iItem < 0 || nm->iItem >= band->buttonCount) return FALSE;
      TBBUTTON b;
      {
        StateLock lock;
        b = band->buttons[nm->iItem];
      }
      nm->tbButton = b;
      if (nm->pszText && nm->cchText > 0) {
        nm->pszText[0] = 0;
        // A value above 0xFFFF is a pointer to a caption; smaller ones would be string indexes.
        // The -1 of the other bands fails the test, and their text comes from the string resource
        // numbered like the command.
        if (isMenuBand(band) && b.iString > 0xFFFF)
          lstrcpynA(nm->pszText, (LPCSTR)b.iString, nm->cchText);
        else
          LoadStringA(gIdeInstance, (UINT)b.idCommand, nm->pszText, nm->cchText);
      }
      return TRUE;
    }
    case TBN_BEGINADJUST:
      gAdjusting[toolbar] = presentButtons(toolbar);
      return 0;
    case TBN_ENDADJUST:
      gAdjusting.erase(toolbar);
      return 0;
    case TBN_RESET: {
      auto saved = gAdjusting.find(toolbar);
      if (saved == gAdjusting.end()) return 0;
      std::vector<TBBUTTON> buttons = saved->second;
      for (TBBUTTON& b : buttons)  // with the states they have now
        if (!(b.fsStyle & BTNS_SEP)) {
          // Commands may have been enabled or disabled since customising began, so the old layout
          // returns with current states. A negative answer leaves the saved state alone.
          int state = ideGetCommandState(b.idCommand);
          if (state >= 0) b.fsState = (BYTE)state;
        }
      setButtons(toolbar, buttons);
      return 0;
    }
    case TBN_TOOLBARCHANGE:
      SendMessageA(toolbar, TB_AUTOSIZE, 0, 0);
      toolbarFitBand(toolbar);
      return 0;
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
      return TRUE;
  }
  return 0;
}

// ---- looks -------------------------------------------------------------------------------------------------
void toolbarApplyLook(void) {
  if (ToolbarBand* band = menuBand()) {
    bool inBand = !(gIDEFlags & IdeFlagStandardMenu);
    toolbarShowBand(band->bandId, inBand ? 1 : 0);
    if (gIdeMainWindow) {
      // The menu handle must be kept before SetMenu detaches it, as GetMenu could not return it
      // afterwards. SetMenu does not destroy the detached menu, so the drop-downs go on using it.
      if (!gIdeMenu) gIdeMenu = GetMenu(gIdeMainWindow);
      SetMenu(gIdeMainWindow, inBand ? NULL : gIdeMenu);
    }
  }
  setPlainDrawing();
  if (ghwndRebar) {
    LONG_PTR style = GetWindowLongPtrA(ghwndRebar, GWL_STYLE);
    style = plainDrawing() ? style | RBS_BANDBORDERS : style & ~(LONG_PTR)RBS_BANDBORDERS;
    SetWindowLongPtrA(ghwndRebar, GWL_STYLE, style);
  }
  repaintAll();
  int custom = !(gIDEFlags & IdeFlagStandardTabs);
  for (HWND tab : {ghwndFilesTab, ghwndInfoTab})
    if (tab) {
      tabEnhance(tab, custom);
      InvalidateRect(tab, NULL, TRUE);
    }
  infoApplyColours();
}

void toolbarShowBand(int bandId, int show) {
  int index = bandIndex(bandId);
  if (index >= 0) SendMessageA(ghwndRebar, RB_SHOWBAND, (WPARAM)index, show ? TRUE : FALSE);
}

int toolbarIsBandVisible(int bandId) {
  REBARBANDINFOA info;
  // A missing rebar or an unknown band counts as not visible, which makes toolbarMenuKey decline
  // the key.
  if (!bandInfo(bandIndex(bandId), RBBIM_STYLE, &info)) return 0;
  return (info.fStyle & RBBS_HIDDEN) ? 0 : 1;
}
