// The Customize dialog: its six pages (Editor, Keys, Appearance, File Types, Misc., Debugger).
//
// The dialog (185) holds a tab control over the pages, each a child dialog sized to the tab's
// display area.  OK sends WM_IDE_PAGEAPPLY to every page and pushes the editor options into the
// editor library; Cancel sends WM_IDE_PAGECANCEL.  Colours chosen on the Editor page go into the
// settings at once and reach the editor only with OK; either way the editor's colours and tab
// size are then read back into the settings, so Cancel drops the colour edits.  Toolbar bands
// shown or hidden and their buttons take effect at once and are not undone.
#include "ide.h"

#include <commdlg.h>

#include <cstring>

namespace {

enum : int {
  kTabControl = 1300,
  // Editor page
  kTabSize = 1113, kTabSizeSpin = 1116, kInsertSpaces = 1114, kKeepTabs = 1115, kLineNumbers = 1462,
  kFont = 1420,
  // Appearance page
  kBands = 1400, kCustomizeButtons = 1173, kRestoreButtons = 1171, kStandardButtons = 1402,
  kStandardMenu = 1403, kStandardControls = 1404, kSolidHottrack = 1406, kHottrackLabel = 1430,
  kRestoreColours = 1172,
  // File Types page
  kTypeFirst = 1363, kRegister = 1366, kTypeIconFirst = 1367,
  // Misc. page
  kReopen = 1104, kCheckUpdates = 1105, kAskUpdates = 1106, kVerbose = 1194, kNoSyntaxTips = 1193,
  // Debugger page
  kTransparent = 1416,
};

// These limits serve twice: they bound the spin control, and they clamp whatever was typed when
// the page is applied, so a typed 1 is stored as 2 and a typed 100 as 64.
const int kTabMin = 2, kTabMax = 64;
const DWORD kStandardControlsBits = IdeFlagStandardTabs | IdeFlagStandardHeaders;
// What the Appearance page's Cancel puts back: its four options (the standard controls are both
// bits; restoring one of them alone would leave tabs and headers drawn differently).
const DWORD kAppearanceBits = IdeFlagSolidHotTrack | IdeFlagStandardMenu | IdeFlagFlatButtons | kStandardControlsBits;

// ---- colours ------------------------------------------------------------------------------------
// A colour setting with its "..." button and the owner-drawn sample showing it.
struct ColourSlot {
  int button;
  int sample;
  const char* key;  // [Customize]
};
const ColourSlot kEditorColours[] = {
    {1117, 1480, "colortext"},     {1118, 1481, "colorcomment"}, {1126, 1482, "colorbookmark"},
    {1127, 1483, "colormarkline"}, {1129, 1484, "colordisass"},  {1131, 1485, "colorkeyword"},
    {1135, 1486, "colorstring"},   {1440, 1487, "colornumbers"}, {1441, 1488, "colorcnstants"},
};
// The order matters: kPaneColourDefaults and AppearanceState::colours are indexed in step with
// this table, and appearancePageProc treats slot 0, the hot-track colour, differently from the
// other two.
const ColourSlot kPaneColours[] = {
    {1407, 1408, "colorhottrack"}, {1410, 1411, "colortreeview"}, {1412, 1413, "colorlistview"}};
// These are COLORREF values, with blue in the high byte and red in the low one: 0xF1DFA0 is red
// 0xA0, green 0xDF, blue 0xF1.
const int kPaneColourDefaults[] = {0xF1DFA0, 0xF1DFA0, 0xFDF9DF};

// The editor library's setter and getter of each editor colour.
struct EditorColour {
  const char* key;
  void (*set)(COLORREF);
  COLORREF(WINAPI* get)(void);
};
// Entries are tied to kEditorColours by key and not by position. The lambdas take no captures, so
// they convert to plain function pointers, and they drop whatever the setters return.
const EditorColour kEditorLibrary[] = {
    {"colortext", [](COLORREF c) { EdiSetColorText(c); }, EdiGetColorText},
    {"colorcomment", [](COLORREF c) { EdiSetColorComment(c); }, EdiGetColorComment},
    {"colorbookmark", [](COLORREF c) { EdiSetColorBookmark(c); }, EdiGetColorBookmark},
    {"colormarkline", [](COLORREF c) { EdiSetColorMarkLine(c); }, EdiGetColorMarkLine},
    {"colordisass", [](COLORREF c) { EdiSetColorDisassembly(c); }, EdiGetColorDisassembly},
    {"colorkeyword", [](COLORREF c) { EdiSetColorKeyword(c); }, EdiGetColorKeyword},
    {"colorstring", [](COLORREF c) { EdiSetColorString(c); }, EdiGetColorString},
    {"colornumbers", [](COLORREF c) { EdiSetColorNumbers(c); }, EdiGetColorNumbers},
    {"colorcnstants", [](COLORREF c) { EdiSetColorConstants(c); }, EdiGetColorConstants},
};

// The colour dialog's custom colours, kept while the IDE runs.
COLORREF gCustomColours[16];

// The result refers to the stored value itself, so callers both read and assign through it. A key
// the settings do not know yields one shared dummy integer, which spares callers a null check but
// stores nothing in the settings.
int& setting(LPCSTR key) {
  static int none;
  int* v = settingsInt("Customize", key);
  return v ? *v : none;
}

// The colour dialog over the setting (full open, from its present value); 1 when one was chosen.
int chooseColour(HWND owner, int* value) {
  CHOOSECOLORA cc;
  std::memset(&cc, 0, sizeof cc);
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  // CC_RGBINIT makes the dialog start from this value; without that flag rgbResult would be
  // ignored on input.
  cc.rgbResult = (COLORREF)*value;
  cc.lpCustColors = gCustomColours;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  // On Cancel or failure the caller's value stays as it was, so colourButton can pass a reference
  // straight into the settings.
  if (!ChooseColorA(&cc)) return 0;
  *value = (int)(cc.rgbResult & 0xFFFFFF);
  return 1;
}

// A slot can be found by either of its two controls: WM_COMMAND looks it up by button, WM_DRAWITEM
// by sample.
const ColourSlot* slotOf(const ColourSlot* slots, int count, int control, bool sample) {
  for (int i = 0; i < count; i++)
    if ((sample ? slots[i].sample : slots[i].button) == control) return &slots[i];
  return nullptr;
}

// A "..." button of the page: the colour dialog, the setting and its sample changed at once.
const ColourSlot* colourButton(HWND page, const ColourSlot* slots, int count, int control) {
  const ColourSlot* s = slotOf(slots, count, control, false);
  // NULL means either that the control is no colour button of this page or that the user backed
  // out. In both cases nothing changed and the callers report the command as unhandled.
  if (!s || !chooseColour(page, &setting(s->key))) return nullptr;
  InvalidateRect(GetDlgItem(page, s->sample), NULL, TRUE);
  return s;
}

// WM_DRAWITEM of a colour sample; TRUE when it was one of the slots'.
BOOL drawSample(const DRAWITEMSTRUCT* item, const ColourSlot* slots, int count) {
  // The colour is fetched from the settings at every paint, so after a change it is enough to
  // invalidate the sample; no copy of the colour has to be kept in the control.
  const ColourSlot* s = item && item->CtlType == ODT_STATIC ? slotOf(slots, count, (int)item->CtlID, true) : nullptr;
  if (!s) return FALSE;
  HBRUSH brush = CreateSolidBrush((COLORREF)setting(s->key));
  FillRect(item->hDC, &item->rcItem, brush);
  DeleteObject(brush);
  return TRUE;
}

void redrawSamples(HWND page, const ColourSlot* slots, int count) {
  for (int i = 0; i < count; i++) InvalidateRect(GetDlgItem(page, slots[i].sample), NULL, TRUE);
}

// ---- the editor library -------------------------------------------------------------------------
// The options of the settings pushed into the editor library and the message panes.
void pushEditorOptions(void) {
  EdiShowLineNumbers((gIDEFlags & IdeFlagLineNumbers) != 0);
  // Open editors are told about the font only after the library has accepted it. Until a font has
  // been stored in the settings, the library keeps its own.
  if (gIdeEditorFontValid && EdiSetFont(&gIdeEditorFont))
    for (int i = 0; i < ideEditorCount(); i++) EdiNewFont(ideEditorAt(i));
  for (const EditorColour& c : kEditorLibrary) c.set((COLORREF)setting(c.key));
  EdiSetTabSize(setting("tabsize"));
  // The sense is inverted here: the setting says "keep tabs", the library asks whether to expand
  // them, so a set flag passes 0.
  EdiExpandTabs((gIDEFlags & IdeFlagKeepTabs) == 0);
  EdiSetBriefMode((gIDEFlags & IdeFlagBriefKeys) != 0);
  if (EdiDoc* active = ideGetActiveEditor()) EdiRefreshWindow(active);
  IDEMsgSetColorHottrack((COLORREF)setting("colorhottrack"));
  IDEMsgRefreshWindows();
}

// The editor's colours and tab size as the settings: each colour into its own key.
void readEditorOptions(void) {
  // The library has the last word: what it holds replaces what the settings say. After a push this
  // picks up the values actually in force; without a push it overwrites pending edits.
  for (const EditorColour& c : kEditorLibrary) setting(c.key) = (int)c.get();
  setting("tabsize") = EdiGetTabSize();
}

// The mask may hold several bits, as kStandardControlsBits does; they are then set or cleared
// together, and the other flags are left alone.
void setFlag(DWORD bits, bool on) {
  if (on)
    gIDEFlags |= bits;
  else
    gIDEFlags &= ~bits;
}

bool checked(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }

void check(HWND page, int control, bool on) { CheckDlgButton(page, control, on ? BST_CHECKED : BST_UNCHECKED); }

// Called before a change that Cancel could not take back. Nothing here enables the button again
// while the dialog is open, and customizeProc also tests its state before honouring IDCANCEL.
void disableCancel(HWND page) { EnableWindow(GetDlgItem(GetParent(page), IDCANCEL), FALSE); }

// ---- Editor page (187) --------------------------------------------------------------------------
LOGFONTA gFontCopy;  // the font the page's "Font..." edits, stored by Apply

void chooseEditorFont(HWND page) {
  // The dialog works on a local copy, so a cancelled choice cannot leave gFontCopy half changed.
  LOGFONTA font = gFontCopy;
  CHOOSEFONTA cf;
  std::memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = page;
  cf.lpLogFont = &font;
  // CF_INITTOLOGFONTSTRUCT preselects the font being edited, and CF_FORCEFONTEXIST rejects typed
  // names that match no installed font or style.
  cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST | CF_INITTOLOGFONTSTRUCT;
  if (ChooseFontA(&cf)) gFontCopy = font;
}

// Only the colour buttons write to the settings straight away. The tab size, tab mode, line
// numbers and font stay in the controls or in gFontCopy until WM_IDE_PAGEAPPLY.
INT_PTR CALLBACK editorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const int nColours = (int)(sizeof kEditorColours / sizeof kEditorColours[0]);
  switch (message) {
    case WM_INITDIALOG: {
      HWND spin = GetDlgItem(page, kTabSizeSpin);
      SendMessageA(spin, UDM_SETBUDDY, (WPARAM)GetDlgItem(page, kTabSize), 0);
      SendMessageA(spin, UDM_SETRANGE32, kTabMin, kTabMax);
      int size = setting("tabsize");
      // A stored size outside the range is shown clamped, so a setting of 0 appears as 2.
      SendMessageA(spin, UDM_SETPOS32, 0, size < kTabMin ? kTabMin : size > kTabMax ? kTabMax : size);
      // CheckRadioButton clears every button in the id range before checking one, so the two ids
      // must stay adjacent (1114 and 1115) with no unrelated control between them.
      CheckRadioButton(page, kInsertSpaces, kKeepTabs, (gIDEFlags & IdeFlagKeepTabs) ? kKeepTabs : kInsertSpaces);
      check(page, kLineNumbers, (gIDEFlags & IdeFlagLineNumbers) != 0);
      // The copy outlives the dialog, so it is cleared first to drop what an earlier opening left.
      // With no stored font, editing starts from the one the library is using.
      std::memset(&gFontCopy, 0, sizeof gFontCopy);
      if (gIdeEditorFontValid)
        gFontCopy = gIdeEditorFont;
      else
        EdiGetFont(&gFontCopy);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == kFont) {
        chooseEditorFont(page);
        return TRUE;
      }
      return colourButton(page, kEditorColours, nColours, LOWORD(wParam)) != nullptr;
    case WM_DRAWITEM: return drawSample((const DRAWITEMSTRUCT*)lParam, kEditorColours, nColours);
    case WM_IDE_PAGEAPPLY: {
      DWORD size = 0;
      // If the field yields no number the previous tab size is kept. The comparison is unsigned,
      // so 0 becomes 2 and a huge number becomes 64 without ever turning negative.
      if (ideGetDlgItemNumber(page, kTabSize, &size))
        setting("tabsize") = size < (DWORD)kTabMin ? kTabMin : size > (DWORD)kTabMax ? kTabMax : (int)size;
      setFlag(IdeFlagKeepTabs, checked(page, kKeepTabs));
      setFlag(IdeFlagLineNumbers, checked(page, kLineNumbers));
      gIdeEditorFont = gFontCopy;
      // Set even if "Font..." was never pressed: the first OK makes the library's current font the
      // stored one. It must happen before pushEditorOptions, which skips the font while this is 0.
      gIdeEditorFontValid = 1;
      return TRUE;
    }
    // Nothing to undo here: customizeProc calls readEditorOptions after this message, and that
    // restores the colour settings.
    case WM_IDE_PAGECANCEL: return TRUE;
  }
  return FALSE;
}

// ---- Appearance page (207) ----------------------------------------------------------------------
struct AppearanceState {
  DWORD flags;      // gIDEFlags as the page opened
  DWORD drawFlags;  // gIDEDrawFlags as the page opened
  // Filled and restored by index along kPaneColours, so another pane colour needs a larger array
  // here as well as another default.
  int colours[3];   // the three pane colours as the page opened
  bool filling;     // the band list is being filled: its check changes are not the user's
} gAppearance;

ToolbarBand* bandById(int bandId) {
  int count = 0;
  // The array is fetched anew at each lookup, and the list rows hold only band ids, so no band
  // pointer is kept between messages.
  ToolbarBand* bands = toolbarGetBands(&count);
  for (int i = 0; bands && i < count; i++)
    if (bands[i].bandId == bandId) return &bands[i];
  return nullptr;
}

// The band of a row of the band list (the row's parameter is the band id); NULL for none.
ToolbarBand* bandOfRow(HWND list, int row) {
  // The row is -1 when nothing is selected or when a double click lands outside the rows.
  if (row < 0) return nullptr;
  LVITEMA item;
  std::memset(&item, 0, sizeof item);
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item)) return nullptr;
  return bandById((int)item.lParam);
}

ToolbarBand* selectedBand(HWND page) {
  HWND list = GetDlgItem(page, kBands);
  // Starting at -1 makes the search include row 0; the answer is -1 if no row is selected.
  return bandOfRow(list, (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));
}

void fillBandList(HWND page) {
  HWND list = GetDlgItem(page, kBands);
  // Adding a row and setting its check mark both send LVN_ITEMCHANGED while this function runs.
  // The flag makes bandListNotify ignore them; otherwise opening the page would call
  // toolbarShowBand for the listed bands.
  gAppearance.filling = true;
  // The first argument is the mask of styles to change, so other extended styles survive. The
  // check boxes must exist before ListView_SetCheckState is used below.
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  RECT rc;
  GetClientRect(list, &rc);
  LVCOLUMNA column;
  std::memset(&column, 0, sizeof column);
  column.mask = LVCF_WIDTH;
  column.cx = rc.right - rc.left;
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&column);
  int count = 0;
  ToolbarBand* bands = toolbarGetBands(&count);
  int row = 0;
  for (int i = 0; bands && i < count; i++) {
    // The menu band is never offered, and debugger bands only when the debugger is bound. Because
    // of such gaps a row number is not a band index, which is why each row carries its band id.
    if ((bands[i].flags & IDE_BAND_MENU) || ((bands[i].flags & IDE_BAND_DEBUGGER) && !gIdeDebuggerBound)) continue;
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<LPSTR>(bands[i].caption);
    item.lParam = bands[i].bandId;
    // The list returns the index it really used, and the check mark must go to that row. A
    // negative result means the insertion failed and ends the filling.
    row = (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    if (row < 0) break;
    ListView_SetCheckState(list, row, toolbarIsBandVisible(bands[i].bandId) ? TRUE : FALSE);
    row++;
  }
  // With the first row selected, the page's toolbar buttons have a band to act on from the start.
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  gAppearance.filling = false;
}

// The hot-track options mean something only while the IDE draws its own tabs and headers.
void enableHottrack(HWND page) {
  // One of the two bits is enough to disable the hot-track controls, whereas the check box shows
  // as ticked only when both are set.
  BOOL on = !(gIDEFlags & kStandardControlsBits);
  // 1408 and 1407 are the sample and the button of the hot-track colour, slot 0 of kPaneColours.
  static const int controls[] = {kSolidHottrack, kHottrackLabel, 1408, 1407};
  for (int id : controls) EnableWindow(GetDlgItem(page, id), on);
}

void customizeBandButtons(HWND page, ToolbarBand* band) {
  // Covers an empty selection as well as a band without a toolbar window, and leaves Cancel
  // enabled since nothing was changed.
  if (!band || !band->toolbar) return;
  disableCancel(page);
  // The toolbar runs its own modal dialog inside this call and changes its buttons directly, so
  // the lines below run only once that dialog has closed.
  SendMessageA(band->toolbar, TB_CUSTOMIZE, 0, 0);
  // The toolbar's dialog is owned by the main window, which it enables and activates as it
  // closes: the main window stays disabled while this dialog is up, and this one active.
  HWND dialog = GetParent(page);
  if (gIdeMainWindow && IsWindowEnabled(gIdeMainWindow)) EnableWindow(gIdeMainWindow, FALSE);
  SetActiveWindow(dialog);
}

LRESULT bandListNotify(HWND page, NMHDR* header) {
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const NMLISTVIEW* nm = (const NMLISTVIEW*)header;
      // Selection and focus changes arrive through the same notification, so only a change of the
      // state image counts. Ticking a box goes from 0x1000 to 0x2000: the XOR is 0x3000 and
      // passes, while a mere selection leaves these bits equal.
      if (gAppearance.filling || !(nm->uChanged & LVIF_STATE) ||
          !((nm->uNewState ^ nm->uOldState) & LVIS_STATEIMAGEMASK))
        return 0;
      if (ToolbarBand* band = bandOfRow(header->hwndFrom, nm->iItem))
        toolbarShowBand(band->bandId, ((nm->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2);
      return 0;
    }
    case NM_DBLCLK: customizeBandButtons(page, bandOfRow(header->hwndFrom, ((const NMITEMACTIVATE*)header)->iItem)); return 0;
    // Unlike a double click, this notification names no row, so the selected one is used.
    case NM_RETURN: customizeBandButtons(page, selectedBand(page)); return 0;
  }
  return 0;
}

// Options on this page take effect as they are clicked, so Apply has nothing left to do and the
// work lies in Cancel, which goes back to the snapshot taken in WM_INITDIALOG.
INT_PTR CALLBACK appearancePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  const int nColours = (int)(sizeof kPaneColours / sizeof kPaneColours[0]);
  switch (message) {
    case WM_INITDIALOG:
      // The snapshot has to be taken before the user can click anything, since the handlers below
      // overwrite these same globals.
      gAppearance.flags = gIDEFlags;
      gAppearance.drawFlags = gIDEDrawFlags;
      for (int i = 0; i < nColours; i++) gAppearance.colours[i] = setting(kPaneColours[i].key);
      fillBandList(page);
      check(page, kStandardButtons, (gIDEFlags & IdeFlagFlatButtons) != 0);
      check(page, kStandardMenu, (gIDEFlags & IdeFlagStandardMenu) != 0);
      check(page, kStandardControls, (gIDEFlags & kStandardControlsBits) == kStandardControlsBits);
      check(page, kSolidHottrack, (gIDEFlags & IdeFlagSolidHotTrack) != 0);
      enableHottrack(page);
      return TRUE;
    case WM_NOTIFY:
      if (((NMHDR*)lParam)->idFrom != (UINT_PTR)kBands) return FALSE;
      // A dialog procedure cannot return a notification result directly: it goes into
      // DWLP_MSGRESULT, and TRUE tells the dialog manager to use it.
      SetWindowLongPtrA(page, DWLP_MSGRESULT, bandListNotify(page, (NMHDR*)lParam));
      return TRUE;
    case WM_COMMAND: {
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      int id = LOWORD(wParam);
      switch (id) {
        case kCustomizeButtons: customizeBandButtons(page, selectedBand(page)); return TRUE;
        case kRestoreButtons:
          if (ToolbarBand* band = selectedBand(page)) {
            // The default buttons replace the present ones at once and the old arrangement is not
            // saved, so Cancel is ruled out first.
            disableCancel(page);
            toolbarResetButtons(band);
          }
          return TRUE;
        case kStandardButtons: {
          setFlag(IdeFlagFlatButtons, checked(page, id));
          toolbarApplyLook();  // the plain-drawing flag follows
          return TRUE;
        }
        case kStandardMenu:
          setFlag(IdeFlagStandardMenu, checked(page, id));
          toolbarApplyLook();
          return TRUE;
        case kStandardControls:
          setFlag(kStandardControlsBits, checked(page, id));
          toolbarApplyLook();
          enableHottrack(page);
          return TRUE;
        case kSolidHottrack: setFlag(IdeFlagSolidHotTrack, checked(page, id)); return TRUE;
        case kRestoreColours:
          for (int i = 0; i < nColours; i++) setting(kPaneColours[i].key) = kPaneColourDefaults[i];
          redrawSamples(page, kPaneColours, nColours);
          infoApplyColours();
          return TRUE;
      }
      const ColourSlot* s = colourButton(page, kPaneColours, nColours, id);
      // Slot 0 is left out: the hot-track colour is handed to the message panes by
      // pushEditorOptions, on OK.
      if (s && s != &kPaneColours[0]) infoApplyColours();  // the tree and list colours at once
      return s != nullptr;
    }
    case WM_DRAWITEM: return drawSample((const DRAWITEMSTRUCT*)lParam, kPaneColours, nColours);
    case WM_IDE_PAGEAPPLY: return TRUE;
    case WM_IDE_PAGECANCEL:
      // Only this page's bits come from the snapshot; all other flags keep their present values.
      // If the page opened with the menu bit set and the user cleared it, the first half drops the
      // bit and the second puts it back.
      gIDEFlags = (gIDEFlags & ~kAppearanceBits) | (gAppearance.flags & kAppearanceBits);
      // Bit 0 alone is restored, so other drawing flags are not disturbed.
      gIDEDrawFlags = (gIDEDrawFlags & ~1u) | (gAppearance.drawFlags & 1u);
      for (int i = 0; i < nColours; i++) setting(kPaneColours[i].key) = gAppearance.colours[i];
      // Runs last so that it works from the restored flags.
      toolbarApplyLook();
      return TRUE;
  }
  return FALSE;
}

// ---- File Types page (215) ----------------------------------------------------------------------
INT_PTR CALLBACK fileTypesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  // Registration happens when its button is pressed and does not wait for OK, so Apply and Cancel
  // have nothing to do on this page.
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < 3; i++) {
        // The boxes start ticked whatever is registered now; they say what the button will do and
        // do not show the current state.
        check(page, kTypeFirst + i, true);
        // Loaded without LR_SHARED, so the icon belongs to the page and must be destroyed by it.
        // Resources 170 to 172 go to controls 1367 to 1369.
        HANDLE icon = LoadImageA(gIdeInstance, MAKEINTRESOURCEA(170 + i), IMAGE_ICON, 16, 16, 0);
        if (icon) SendDlgItemMessageA(page, kTypeIconFirst + i, STM_SETIMAGE, IMAGE_ICON, (LPARAM)icon);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != kRegister || HIWORD(wParam) != BN_CLICKED) return FALSE;
      assocRegister(checked(page, kTypeFirst), checked(page, kTypeFirst + 1), checked(page, kTypeFirst + 2));
      return TRUE;
    case WM_DESTROY:
      for (int i = 0; i < 3; i++) {
        // Setting a null image hands back the one the control was showing, so the icons need no
        // variables of their own. It is detached before being destroyed.
        HANDLE icon = (HANDLE)SendDlgItemMessageA(page, kTypeIconFirst + i, STM_SETIMAGE, IMAGE_ICON, 0);
        if (icon) DestroyIcon((HICON)icon);
      }
      return FALSE;
    case WM_IDE_PAGEAPPLY:
    case WM_IDE_PAGECANCEL: return TRUE;
  }
  return FALSE;
}

// ---- Misc. (199) and Debugger (208) pages: option bits --------------------------------------------
struct OptionBox {
  int control;
  DWORD bit;
};
// Each row ties a check box to its flag, and the same table drives both showing and storing, so a
// plain option needs only a new row here and a control in the template.
const OptionBox kMiscOptions[] = {{kReopen, IdeFlagReopenProject},
                                  {kCheckUpdates, IdeFlagCheckUpdates},
                                  {kAskUpdates, IdeFlagAskBeforeUpdate},
                                  {kVerbose, IdeFlagVerbose},
                                  {kNoSyntaxTips, IdeFlagNoSyntaxTips}};
const OptionBox kDebuggerOptions[] = {{kTransparent, IdeFlagTransparentDebug}};

template <int N>
void showOptions(HWND page, const OptionBox (&boxes)[N]) {
  for (const OptionBox& b : boxes) check(page, b.control, (gIDEFlags & b.bit) != 0);
}

template <int N>
void storeOptions(HWND page, const OptionBox (&boxes)[N]) {
  // A disabled box still reports its tick, so its flag is stored too: turning off the update check
  // does not lose the choice about asking first.
  for (const OptionBox& b : boxes) setFlag(b.bit, checked(page, b.control));
}

INT_PTR CALLBACK miscPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      showOptions(page, kMiscOptions);
      // Asking for permission matters only if updates are checked for at all, so this box follows
      // the other one, here and after each click on it.
      EnableWindow(GetDlgItem(page, kAskUpdates), checked(page, kCheckUpdates));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != kCheckUpdates || HIWORD(wParam) != BN_CLICKED) return FALSE;
      EnableWindow(GetDlgItem(page, kAskUpdates), checked(page, kCheckUpdates));
      return TRUE;
    case WM_IDE_PAGEAPPLY:
      // The flags must be stored before the editor is activated again below, because that is where
      // the new option is picked up.
      storeOptions(page, kMiscOptions);
      // Activated again, the editor's syntax tooltips follow the option.
      if (EdiDoc* active = ideGetActiveEditor()) ideActivateEditor(active);
      return TRUE;
    case WM_IDE_PAGECANCEL: return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK debuggerPageProc(HWND page, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      showOptions(page, kDebuggerOptions);
      // Without the layered-window function transparency cannot be offered. The box still shows
      // the stored flag, and OK writes the same value back.
      EnableWindow(GetDlgItem(page, kTransparent), gIdeSetLayeredWindowAttributes != NULL);
      return TRUE;
    case WM_IDE_PAGEAPPLY: storeOptions(page, kDebuggerOptions); return TRUE;
    case WM_IDE_PAGECANCEL: return TRUE;
  }
  return FALSE;
}

// ---- the dialog (185) ---------------------------------------------------------------------------
struct PageInfo {
  const char* text;
  int dialog;
  const char* tip;
  DLGPROC proc;
};
const PageInfo kPages[] = {
    {"Editor", 187, "Customize Editor", editorPageProc},
    {"Keys", 188, "Customize Command Keys", keysPageProc},
    {"Appearance", 207, "Customize IDE Appearance", appearancePageProc},
    {"File Types", 215, "Register File Types", fileTypesPageProc},
    {"Misc.", 199, "Miscellaneous Settings", miscPageProc},
    {"Debugger", 208, "Debugger Settings", debuggerPageProc},
};
const int kPageCount = (int)(sizeof kPages / sizeof kPages[0]);
// Must remain the index of the "Debugger" entry in kPages. Both openDialog and dialogNotify use it
// to skip that page when the debugger is not bound.
const int kDebuggerPage = 5;

struct Tip {
  int control;
  const char* text;
};
// Searched by control id across the dialog and its pages, so an id needs to be unique among them.
// A control without an entry shows no tip.
const Tip kTips[] = {
    {IDOK, "Apply Changes"},
    {IDCANCEL, "Ignore Any Changes"},
    {kReopen, "Automatically open last workspces at IDE startup"},
    {kCheckUpdates, "Automatically check for updates at each IDE startup"},
    {kAskUpdates, "Ask for permission to access internet in order to check for updates"},
    {kTabSize, "Select TAB columns width."},
    {kTabSizeSpin, "Select TAB columns width."},
    {kInsertSpaces, "Replace TAB characters with a series of SPACES"},
    {kKeepTabs, "Do not replace TAB characters with a series of SPACES"},
    {1117, "Display \"Choose Color\" dialog."},
    {1118, "Display \"Choose Color\" dialog."},
    {1126, "Display \"Choose Color\" dialog."},
    {1127, "Display \"Choose Color\" dialog."},
    {1129, "Display \"Choose Color\" dialog."},
    {1131, "Display \"Choose Color\" dialog."},
    {1135, "Display \"Choose Color\" dialog."},
    {1407, "Display \"Choose Color\" dialog."},
    {1410, "Display \"Choose Color\" dialog."},
    {1412, "Display \"Choose Color\" dialog."},
    {1136, "Double click to modify the selection"},
    {kRestoreButtons, "Restore selected toolbar default buttons."},
    {kRestoreColours, "Set all colors to their default values"},
    {kCustomizeButtons, "Add, remove or reorder selected toolbar buttons."},
    {kNoSyntaxTips, "Disable editor syntax tooltips for Zq files"},
    {kVerbose, "Display various additional progress messages"},
    {1363, "Associate Zoquel source code files with the Zoquel IDE"},
    {1364, "Associate Zoquel project files with the Zoquel IDE"},
    {1365, "Associate Zoquel query files with the Zoquel IDE"},
    {kRegister, "Associate selected file types with the Zoquel IDE\nRemove association for unselected file types"},
    {kBands, "Select a toolbar to modify."},
    {kStandardButtons, "Select standard or enhanced toolbar buttons appearance."},
    {kStandardMenu, "Select standard menu or a menu within a toolbar."},
    {1405, "Select keyboard mapping scheme."},
    {kTransparent, "Allow various debugger windows to be displayed transparently."},
    {kFont, "Display \"Choose Font\" dialog."},
    {kLineNumbers, "Display line numbers"},
};

// The open dialog: its tab control, the pages by tab index, the tooltip of its controls.
struct CustomizeState {
  HWND tab;
  HWND tooltip;
  // Indexed by tab and not by position in kPages. An entry is NULL if its page could not be
  // created, so users of the array check for that.
  HWND pages[kPageCount];
  int count;
} gCustomize;

LPCSTR tipOf(int control) {
  for (const Tip& t : kTips)
    if (t.control == control) return t.text;
  return nullptr;
}

HWND selectedPage(void) {
  int i = gCustomize.tab ? TabCtrl_GetCurSel(gCustomize.tab) : -1;
  // The bounds check covers a tab control with no selection, which reports -1.
  return i >= 0 && i < gCustomize.count ? gCustomize.pages[i] : nullptr;
}

// Non-zero when the page wants to stay.
bool pageRefuses(HWND page) {
  if (!page) return false;
  // The page answers through its own DWLP_MSGRESULT. Clearing it first means that a page which
  // does not handle the message counts as agreeing, not as repeating an old answer.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
  SendMessageA(page, WM_IDE_PAGEVALIDATE, 0, 0);
  return GetWindowLongPtrA(page, DWLP_MSGRESULT) != 0;
}

void sendToPages(UINT message) {
  // All pages are created when the dialog opens, so even those the user never visited receive the
  // message and store or restore their state.
  for (int i = 0; i < gCustomize.count; i++)
    if (gCustomize.pages[i]) SendMessageA(gCustomize.pages[i], message, 0, 0);
}

void openDialog(HWND dialog) {
  std::memset(&gCustomize, 0, sizeof gCustomize);
  HelpCenterWindow(dialog, gIdeMainWindow);
  HWND tab = GetDlgItem(dialog, kTabControl);
  gCustomize.tab = tab;
  RECT area;
  GetWindowRect(tab, &area);
  // The pages are children of the dialog and siblings of the tab control, so the rectangle is
  // converted from screen to dialog coordinates before being narrowed to the display area.
  MapWindowPoints(NULL, dialog, (POINT*)&area, 2);
  TabCtrl_AdjustRect(tab, FALSE, &area);
  for (int i = 0; i < kPageCount; i++) {
    if (i == kDebuggerPage && !gIdeDebuggerBound) continue;
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(kPages[i].text);
    // The next free tab index is also the page's slot in gCustomize.pages. The count grows only
    // after the tab has been inserted, so the two stay equal even when a page is skipped or the
    // loop breaks off.
    int at = gCustomize.count;
    if (TabCtrl_InsertItem(tab, at, &item) < 0) break;
    // A page whose template is missing leaves its tab empty.
    HWND page = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(kPages[i].dialog), dialog, kPages[i].proc, 0);
    // HWND_TOP puts the page above its sibling, the tab control, which would otherwise cover it.
    // Every page stays hidden until its tab is selected.
    if (page)
      SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE);
    gCustomize.pages[at] = page;
    gCustomize.count++;
  }
  // Created after the pages, because their controls must exist before they can be registered as
  // tools.
  gCustomize.tooltip = ideCreateDialogTooltips(dialog);
  for (int i = 0; gCustomize.tooltip && i < gCustomize.count; i++)
    if (gCustomize.pages[i]) ideAddDialogTools(gCustomize.tooltip, dialog, gCustomize.pages[i]);
  // Selecting a tab by message sends no TCN_SELCHANGE, so the first page has to be shown
  // explicitly.
  TabCtrl_SetCurSel(tab, 0);
  if (HWND first = selectedPage()) ShowWindow(first, SW_SHOW);
}

void closeDialog(HWND dialog, INT_PTR result) {
  if (gCustomize.tooltip) DestroyWindow(gCustomize.tooltip);
  // Cleared so that WM_DESTROY, which follows EndDialog, does not destroy the tooltip a second
  // time.
  gCustomize.tooltip = nullptr;
  EndDialog(dialog, result);
}

BOOL dialogNotify(HWND dialog, NMHDR* header) {
  if (header->code == TTN_GETDISPINFOA) {
    NMTTDISPINFOA* info = (NMTTDISPINFOA*)header;
    LPCSTR text = nullptr;
    if (gCustomize.tab && header->hwndFrom == TabCtrl_GetToolTips(gCustomize.tab)) {
      // The tab control's own tips: the page's tip by tab index.
      int at = 0;
      // Counts the tabs the way openDialog made them, because idFrom is a tab index: index 4 gives
      // the "Misc." tip, and index 5 the "Debugger" tip only if that page is offered.
      for (int i = 0; i < kPageCount; i++) {
        if (i == kDebuggerPage && !gIdeDebuggerBound) continue;
        if (at++ == (int)header->idFrom) text = kPages[i].tip;
      }
    } else if (header->hwndFrom == gCustomize.tooltip && (info->uFlags & TTF_IDISHWND)) {
      // With TTF_IDISHWND set, idFrom holds the control's window handle and not its id.
      text = tipOf(GetDlgCtrlID((HWND)header->idFrom));
    }
    if (!text) return FALSE;
    // The texts are string literals, so the pointer stays valid after this returns; hinst is NULL
    // because the text is not a string resource.
    info->lpszText = const_cast<LPSTR>(text);
    info->hinst = NULL;
    return TRUE;
  }
  if (header->hwndFrom != gCustomize.tab) return FALSE;
  if (header->code == TCN_SELCHANGING) {
    // This notification arrives before the selection moves, so selectedPage still gives the page
    // being left. In TCN_SELCHANGE the same call gives the new one.
    HWND page = selectedPage();
    bool refuses = pageRefuses(page);
    if (!refuses && page) ShowWindow(page, SW_HIDE);
    // TRUE in the result keeps the current tab. Its page was not hidden in that case, so tab and
    // page still match.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, refuses ? TRUE : FALSE);
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE) {
    if (HWND page = selectedPage()) {
      ShowWindow(page, SW_SHOW);
      InvalidateRect(page, NULL, TRUE);
      UpdateWindow(page);
    }
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK customizeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: openDialog(dialog); return TRUE;
    case WM_NOTIFY: return dialogNotify(dialog, (NMHDR*)lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Asking the visible page is enough: the others were asked in TCN_SELCHANGING when the
        // user left them. A refusal keeps the dialog open with nothing applied.
        if (pageRefuses(selectedPage())) return TRUE;
        // The order is fixed: pages first write their controls into the settings, then the
        // settings go to the editor library, and then its values are read back. Reading back
        // earlier would overwrite the new colours and tab size.
        sendToPages(WM_IDE_PAGEAPPLY);
        pushEditorOptions();
        readEditorOptions();
        closeDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // A page that changed what cannot be undone disabled Cancel: Escape and the close box
        // do not cancel either.
        if (!IsWindowEnabled(GetDlgItem(dialog, IDCANCEL))) return TRUE;
        sendToPages(WM_IDE_PAGECANCEL);
        readEditorOptions();
        closeDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      // Still set only when the window goes away without passing through closeDialog.
      if (gCustomize.tooltip) DestroyWindow(gCustomize.tooltip);
      std::memset(&gCustomize, 0, sizeof gCustomize);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

INT_PTR customizeDialog(HWND owner) {
  // Modal, so this returns once closeDialog has run, with IDOK or IDCANCEL; if the dialog cannot
  // be created the result is that of DialogBoxParamA. The active editor gets the focus back in
  // every case.
  INT_PTR result = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(185), owner, customizeProc, 0);
  if (EdiDoc* active = ideGetActiveEditor()) EdiSetFocus(active);
  return result;
}

// Does for stored settings what OK does after the pages have been applied, without needing the
// dialog to be open.
void customizeApplySettings(void) {
  pushEditorOptions();
  readEditorOptions();
}
