// The colour dialog: 48 basic colours and the 16 custom ones as swatch buttons (a group each:
// the arrows move between swatches, Space or a click picks one, Enter is OK), the red, green and blue values
// in edits, a swatch of the colour chosen so far, and "Add to Custom Colors", which puts that
// colour into the custom swatch last picked (the first one to begin with).  OK gives the colour
// in rgbResult and writes the 16 custom colours back; Cancel changes nothing.  CC_RGBINIT starts
// at rgbResult.  The values are always shown (as CC_FULLOPEN asks); CC_PREVENTFULLOPEN disables
// them.
#include "comdlg_internal.h"

#include <cstdio>

namespace w32::cdlg {
namespace {

// Runs the modal colour picker from record check to write-back. ChooseColorA copies the caller's
// colours into a ColorDlg on its own stack, builds the template in memory and passes both to
// colorProc, which finds the ColorDlg again through DWL_USER. A swatch click sets the colour and
// showValues pushes it into the edits; typing goes the other way through readValues. The updating
// flag keeps the first path from setting off the second. The caller's record is written only after
// OK has set ok.
constexpr int kBasic = 0x400, kCustom = 0x440, kRed = 706, kGreen = 707, kBlue = 708, kSwatch = 709,
              kAdd = 712, kBasicLabel = 0x460, kCustomLabel = 0x461, kRedLabel = 0x462, kGreenLabel = 0x463,
              kBlueLabel = 0x464;
// Each swatch id is a base plus an index, so the ranges must not meet: the basic ones end below
// 0x430, the custom ones run from 0x440 to 0x44F, and the labels start at 0x460.
constexpr int kBasicCount = 48, kCustomCount = 16;

// Eight hues across, from light to dark down, the last row greys.
const COLORREF kBasicColors[kBasicCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255),
};

// One run's state. The custom colours are a working copy, which is how Cancel leaves the caller's
// array alone.
struct ColorDlg {
  CHOOSECOLORA* cc;
  COLORREF current = 0;
  COLORREF custom[kCustomCount] = {};
  int customSlot = 0;   // where "Add to Custom Colors" puts the colour
  bool updating = false;  // the edits are being set from the colour
  bool ok = false;
};

// Null until WM_INITDIALOG has stored the pointer; a dialog gets some messages before that.
ColorDlg* dataOf(HWND dlg) { return reinterpret_cast<ColorDlg*>(GetWindowLongA(dlg, DWL_USER)); }

// The swatches are buttons that never become the default one: Enter on a swatch is OK, Space
// picks it.
WNDPROC gButtonProc = nullptr;
LRESULT CALLBACK swatchProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The dialog manager uses this answer to decide whether the focused control takes over as
  // default button. Bare DLGC_BUTTON has neither DLGC_DEFPUSHBUTTON nor DLGC_UNDEFPUSHBUTTON, so
  // OK keeps that role.
  if (msg == WM_GETDLGCODE) return DLGC_BUTTON;
  return CallWindowProcA(gButtonProc, h, msg, wp, lp);
}

// Turns a control id into its colour: 0x443 is custom[3]. An id outside both ranges, as kSwatch
// is, gives the current colour.
COLORREF swatchColor(ColorDlg* d, int id) {
  if (id >= kBasic && id < kBasic + kBasicCount) return kBasicColors[id - kBasic];
  if (id >= kCustom && id < kCustom + kCustomCount) return d->custom[id - kCustom];
  return d->current;
}

void showValues(HWND dlg, ColorDlg* d) {
  // Setting an edit sends EN_CHANGE at once, and colorProc answers with readValues. Without the
  // flag, going from RGB(255, 0, 0) to RGB(0, 128, 192) would read back RGB(0, 0, 0) after the red
  // edit was set, and green and blue would then be written as 0.
  d->updating = true;
  SetDlgItemInt(dlg, kRed, GetRValue(d->current), FALSE);
  SetDlgItemInt(dlg, kGreen, GetGValue(d->current), FALSE);
  SetDlgItemInt(dlg, kBlue, GetBValue(d->current), FALSE);
  d->updating = false;
  InvalidateRect(GetDlgItem(dlg, kSwatch), nullptr, FALSE);
}

// Repaints all 64, since the chosen mark is worked out from the current colour while drawing and
// any swatch may gain or lose it. No erase is asked for because drawSwatch fills the whole
// rectangle.
void repaintSwatches(HWND dlg) {
  for (int i = 0; i < kBasicCount; i++) InvalidateRect(GetDlgItem(dlg, kBasic + i), nullptr, FALSE);
  for (int i = 0; i < kCustomCount; i++) InvalidateRect(GetDlgItem(dlg, kCustom + i), nullptr, FALSE);
}

void drawSwatch(ColorDlg* d, const DRAWITEMSTRUCT* di) {
  RECT r = di->rcItem;
  HDC dc = di->hDC;
  COLORREF c = swatchColor(d, static_cast<int>(di->CtlID));
  // Compares colours, not ids, so a basic and a custom swatch of the same colour are both marked.
  bool chosen = di->CtlID != kSwatch && c == d->current;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (di->CtlID == kSwatch) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else {
    // Leaves a margin of button face for the focus rectangle. BF_ADJUST then shrinks r to the
    // inside of the edge, so the colour fill below doesn't cover the border.
    InflateRect(&r, -2, -2);
    DrawEdge(dc, &r, chosen ? EDGE_RAISED : EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
  if (di->CtlID != kSwatch && (di->itemState & ODS_FOCUS)) {
    // Starts again from rcItem because r has been shrunk by now.
    RECT f = di->rcItem;
    DrawFocusRect(dc, &f);
  }
}

void readValues(HWND dlg, ColorDlg* d) {
  if (d->updating) return;
  auto value = [&](int id) {
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(dlg, id, &ok, FALSE);
    // An empty edit counts as 0, and 300 becomes 255; a bare cast to BYTE would make it 44. The
    // edit itself keeps the text as typed.
    return static_cast<BYTE>(ok ? (v > 255 ? 255 : v) : 0);
  };
  d->current = RGB(value(kRed), value(kGreen), value(kBlue));
  InvalidateRect(GetDlgItem(dlg, kSwatch), nullptr, FALSE);
  repaintSwatches(dlg);
}

INT_PTR CALLBACK colorProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  ColorDlg* d = dataOf(dlg);
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<ColorDlg*>(lp);
      // Must come before showValues below, whose EN_CHANGE messages re-enter this procedure and
      // need the pointer.
      SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
      for (int id : {kRed, kGreen, kBlue}) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 3, 0);
      for (int i = 0; i < kBasicCount + kCustomCount; i++) {
        // One index runs over both ranges: i = 50 is kCustom + 2.
        HWND sw = GetDlgItem(dlg, i < kBasicCount ? kBasic + i : kCustom + i - kBasicCount);
        LONG old = SetWindowLongA(sw, GWL_WNDPROC, reinterpret_cast<LONG>(swatchProc));
        // The swatches share one window class, so the first one's procedure serves them all, in
        // later dialogs too.
        if (!gButtonProc) gButtonProc = reinterpret_cast<WNDPROC>(old);
      }
      if (d->cc->Flags & CC_PREVENTFULLOPEN)
        for (int id : {kRed, kGreen, kBlue, kAdd}) EnableWindow(GetDlgItem(dlg, id), FALSE);
      showValues(dlg, d);
      // kBasic also stands for "no match yet". Without CC_RGBINIT the colour is 0, which the loop
      // finds as black at index 40.
      int focus = kBasic;
      for (int i = 0; i < kBasicCount; i++)
        if (kBasicColors[i] == d->current) focus = kBasic + i;
      if (focus == kBasic)
        for (int i = 0; i < kCustomCount; i++)
          if (d->custom[i] == d->current && (d->cc->Flags & CC_RGBINIT)) {
            focus = kCustom + i;
            // The match counts as picked, so adding a colour replaces it.
            d->customSlot = i;
            break;
          }
      SetFocus(GetDlgItem(dlg, focus));
      // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
      return FALSE;
    }
    case WM_DRAWITEM:
      if (d) drawSwatch(d, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDOK) {
        readValues(dlg, d);
        // ChooseColorA goes by this flag, not by the code given to EndDialog.
        d->ok = true;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if ((id == kRed || id == kGreen || id == kBlue) && code == EN_CHANGE) {
        readValues(dlg, d);
        return TRUE;
      }
      if (id == kAdd && code == BN_CLICKED) {
        readValues(dlg, d);
        d->custom[d->customSlot] = d->current;
        // Moves on after each add, so repeated adds fill successive swatches; after slot 15 comes
        // slot 0.
        d->customSlot = (d->customSlot + 1) % kCustomCount;
        repaintSwatches(dlg);
        return TRUE;
      }
      bool basic = id >= kBasic && id < kBasic + kBasicCount, custom = id >= kCustom && id < kCustom + kCustomCount;
      if ((basic || custom) && (code == BN_CLICKED || code == BN_DOUBLECLICKED)) {
        d->current = swatchColor(d, id);
        if (custom) d->customSlot = id - kCustom;
        // Has to precede the double-click's IDOK below: that branch reads the edits again and
        // would replace the pick with the old values.
        showValues(dlg, d);
        repaintSwatches(dlg);
        if (code == BN_DOUBLECLICKED) SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace
}  // namespace w32::cdlg

extern "C" BOOL WINAPI ChooseColorA(LPCHOOSECOLORA cc) {
  using namespace w32::cdlg;
  // Cleared first, so that FALSE with error 0 means the user cancelled.
  setError(0);
  if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
    setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (cc->Flags & CC_ENABLEHOOK) {
    setError(CDERR_NOHOOK);
    return FALSE;
  }
  if (cc->Flags & (CC_ENABLETEMPLATE | CC_ENABLETEMPLATEHANDLE)) {
    setError(CDERR_NOTEMPLATE);
    return FALSE;
  }
  // The array must hold 16 colours: all are read here and all are written after OK.
  if (!cc->lpCustColors) {
    setError(CDERR_INITIALIZATION);
    return FALSE;
  }
  ColorDlg d;
  d.cc = cc;
  // Drops the high byte so that colours compare equal to the table's: 0x02FF0000 becomes
  // 0x00FF0000, which is RGB(0, 0, 255).
  d.current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
  for (int i = 0; i < kCustomCount; i++) d.custom[i] = cc->lpCustColors[i] & 0xFFFFFF;

  Template t("Color", 312, 172);
  t.add("Static", "&Basic colors:", kBasicLabel, SS_LEFT, 6, 5, 140, 8);
  // Eight to a row: i = 10 is column 2 of row 1, at x = 6 + 36 = 42 and y = 15 + 14 = 29. Only the
  // first is a tab stop and opens the group.
  for (int i = 0; i < kBasicCount; i++)
    t.add("Button", "", kBasic + i, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 6 + (i % 8) * 18,
          15 + (i / 8) * 14, 18, 14);
  // WS_GROUP here ends the basic swatches' group, so the arrows stay inside it; kSwatch below ends
  // the custom group likewise.
  t.add("Static", "&Custom colors:", kCustomLabel, SS_LEFT | WS_GROUP, 6, 103, 140, 8);
  for (int i = 0; i < kCustomCount; i++)
    t.add("Button", "", kCustom + i, BS_OWNERDRAW | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), 6 + (i % 8) * 18,
          113 + (i / 8) * 14, 18, 14);
  t.add("Static", "", kSwatch, SS_OWNERDRAW | WS_GROUP, 160, 15, 146, 60);
  t.add("Static", "&Red:", kRedLabel, SS_RIGHT, 160, 84, 40, 8);
  t.add("Edit", "", kRed, ES_NUMBER | WS_TABSTOP, 204, 82, 30, 12, WS_EX_CLIENTEDGE);
  t.add("Static", "&Green:", kGreenLabel, SS_RIGHT, 160, 100, 40, 8);
  t.add("Edit", "", kGreen, ES_NUMBER | WS_TABSTOP, 204, 98, 30, 12, WS_EX_CLIENTEDGE);
  t.add("Static", "Bl&ue:", kBlueLabel, SS_RIGHT, 160, 116, 40, 8);
  t.add("Edit", "", kBlue, ES_NUMBER | WS_TABSTOP, 204, 114, 30, 12, WS_EX_CLIENTEDGE);
  t.add("Button", "&Add to Custom Colors", kAdd, BS_PUSHBUTTON | WS_TABSTOP, 160, 132, 146, 14);
  t.add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 152, 60, 14);
  t.add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 72, 152, 60, 14);
  INT_PTR r = runDialog(t, cc->hwndOwner, colorProc, &d);
  if (r == -1) {
    setError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (!d.ok) return FALSE;
  cc->rgbResult = d.current;
  for (int i = 0; i < kCustomCount; i++) cc->lpCustColors[i] = d.custom[i];
  return TRUE;
}
