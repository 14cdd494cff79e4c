// The font dialog: the faces fontconfig has (only the fixed-pitch ones with CF_FIXEDPITCHONLY),
// the four styles, sizes (a list and an edit for any size), with CF_EFFECTS strikeout, underline
// and a colour, and a sample drawn in the font chosen so far.  A face the record starts with that
// the layer maps to an installed family ("Courier New") is listed too, so the starting choice is
// kept.  OK fills the LOGFONT (height for the screen's pixels per inch, weight, italic, effects,
// face, pitch; the character set is kept from the record with CF_INITTOLOGFONTSTRUCT), iPointSize
// in tenths, nFontType and, with CF_EFFECTS, rgbColors.
//
// Not offered: hooks and custom templates (CDERR_NOHOOK, CDERR_NOTEMPLATE), CF_USESTYLE,
// CF_APPLY, scripts and printer fonts (every face is a scalable screen font here).
#include "comdlg_internal.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace w32::cdlg {
namespace {

// Runs one font choice from the caller's record to the answer written back into it. ChooseFontA
// checks the record, sets up a FontDlg with starting values and hands its address to the dialog,
// where WM_INITDIALOG stores it in the window for later messages. The controls' notifications then
// update that FontDlg, and the sample is repainted from it. makeFont turns the same state into a
// LOGFONT for the sample and for the result, so both agree. The record is written after OK; Cancel
// leaves it as it was.
constexpr int kFaceLabel = 1088, kStyleLabel = 1089, kSizeLabel = 1090, kFaces = 1136, kStyles = 1137,
              kSizes = 1138, kSizeEdit = 1154, kColorLabel = 1091, kColors = 1139, kStrike = 1040, kUnder = 1041,
              kEffects = 1072, kSampleBox = 1073, kSample = 1092;

const int kSizeList[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The order is a code that makeFont and ChooseFontA take apart: bit 0 is italic and an index of 2
// or more is bold, so 3 is "Bold Italic". Reordering the names breaks both.
const char* const kStyleNames[] = {"Regular", "Italic", "Bold", "Bold Italic"};
struct NamedColor {
  const char* name;
  COLORREF rgb;
};
// A starting colour missing from this table leaves the combo without a selection, but
// FontDlg::color still holds it and it is returned unless another is chosen.
const NamedColor kColorList[] = {
    {"Black", RGB(0, 0, 0)},         {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},     {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},      {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},         {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},        {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

struct FontDlg {
  CHOOSEFONTA* cf = nullptr;
  std::vector<std::string> faces;
  std::string face;
  int style = 0;      // index into kStyleNames
  // The last size accepted, which the sample uses; the edit may meanwhile show something else.
  int points = 10;
  COLORREF color = 0;
  bool underline = false, strike = false;
  bool ok = false;
};

// The fallback of 96 keeps the divisor in ChooseFontA's height conversion above zero.
int logPixelsY() {
  HDC dc = GetDC(nullptr);
  int y = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return y > 0 ? y : 96;
}

// Works byte by byte; the cast to unsigned char matters because tolower is undefined for negative
// values other than EOF.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The families fontconfig has, in order of name.
std::vector<std::string> installedFaces(bool fixedOnly) {
  // The set both sorts the names and drops duplicates, as one family usually has several fonts
  // (regular, bold and so on).
  std::set<std::string> names;
  FcPattern* pat = FcPatternCreate();
  // An empty pattern matches every font; adding the spacing narrows the list to monospaced ones.
  if (fixedOnly) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(nullptr, pat, os);
  for (int i = 0; set && i < set->nfont; i++) {
    FcChar8* fam = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
    std::string n = reinterpret_cast<const char*>(fam);
    // A name must fit lfFaceName with its terminating zero, so 31 characters is the longest
    // listed. The text belongs to the font set and is copied before the set is destroyed.
    if (n.size() < LF_FACESIZE && !n.empty()) names.insert(n);
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return std::vector<std::string>(names.begin(), names.end());
}

// A face the layer draws with an installed family (and, when asked, one of fixed pitch).
bool faceUsable(const char* face, bool fixedOnly) {
  LOGFONTA lf{};
  lf.lfHeight = -13;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return false;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICA tm{};
  // TMPF_FIXED_PITCH means the reverse of its name: the bit is set for a variable-pitch font, so a
  // clear bit is what passes here.
  bool ok = GetTextMetricsA(dc, &tm) && (!fixedOnly || !(tm.tmPitchAndFamily & TMPF_FIXED_PITCH));
  // The font has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  return ok;
}

// Builds the font from the current state; the caller owns the handle and must delete it. With
// CF_INITTOLOGFONTSTRUCT the record's LOGFONT is the base, so fields not set below, such as the
// character set and escapement, carry over.
HFONT makeFont(const FontDlg* d, LOGFONTA* out) {
  LOGFONTA lf{};
  if (d->cf->Flags & CF_INITTOLOGFONTSTRUCT) lf = *d->cf->lpLogFont;
  else lf.lfCharSet = DEFAULT_CHARSET;
  // A negative height asks for the character height without internal leading: 12 points at 96
  // pixels per inch give -16.
  lf.lfHeight = -MulDiv(d->points, logPixelsY(), 72);
  // Zero lets the font mapper pick the natural width; a width kept from the record would distort
  // the face at another size.
  lf.lfWidth = 0;
  // Only two weights come out: a record with weight 600 starts as bold and returns as 700.
  lf.lfWeight = d->style >= 2 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (d->style & 1) ? TRUE : FALSE;
  bool effects = (d->cf->Flags & CF_EFFECTS) != 0;
  // Without CF_EFFECTS both effects are cleared, even if the record's LOGFONT had them set.
  lf.lfUnderline = effects && d->underline;
  lf.lfStrikeOut = effects && d->strike;
  lstrcpynA(lf.lfFaceName, d->face.c_str(), LF_FACESIZE);
  // Filled before the font is created, so the caller has the LOGFONT even when creation fails.
  if (out) *out = lf;
  return CreateFontIndirectA(&lf);
}

// Null until WM_INITDIALOG has stored the pointer; a dialog gets some messages before that.
FontDlg* dataOf(HWND dlg) { return reinterpret_cast<FontDlg*>(GetWindowLongA(dlg, DWL_USER)); }

void drawSample(FontDlg* d, const DRAWITEMSTRUCT* di) {
  RECT r = di->rcItem;
  HDC dc = di->hDC;
  // The text is drawn with a transparent background, so the previous sample has to be painted over
  // first.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HFONT f = makeFont(d, nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (d->cf->Flags & CF_EFFECTS) ? d->color : GetSysColor(COLOR_WINDOWTEXT));
  DrawTextA(dc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(f);
}

// Only marks the sample for repainting; drawSample reads the FontDlg when the paint comes, so
// changes made before then are included.
void refreshSample(HWND dlg) { InvalidateRect(GetDlgItem(dlg, kSample), nullptr, TRUE); }

// The search covers the whole list and ignores case. Without a match the selection is cleared: a
// typed size of 13 leaves no size selected.
void selectListText(HWND dlg, int id, const std::string& text) {
  LRESULT i = SendDlgItemMessageA(dlg, id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(text.c_str()));
  SendDlgItemMessageA(dlg, id, LB_SETCURSEL, i >= 0 ? static_cast<WPARAM>(i) : static_cast<WPARAM>(-1), 0);
}

std::string listText(HWND dlg, int id) {
  LRESULT i = SendDlgItemMessageA(dlg, id, LB_GETCURSEL, 0, 0);
  if (i < 0) return std::string();
  LRESULT n = SendDlgItemMessageA(dlg, id, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  // One extra character for the zero that LB_GETTEXT writes, cut off again below.
  std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  SendDlgItemMessageA(dlg, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

// Accepts 1 to 1638 points; CF_LIMITSIZE narrows that to nSizeMin through nSizeMax, both ends
// included.
bool sizeAllowed(const FontDlg* d, int pt) {
  if (pt <= 0 || pt > 1638) return false;
  if (d->cf->Flags & CF_LIMITSIZE) return pt >= d->cf->nSizeMin && pt <= d->cf->nSizeMax;
  return true;
}

void onOk(HWND dlg, FontDlg* d) {
  BOOL ok = FALSE;
  // Reads the edit again instead of trusting d->points, which keeps the last accepted size: after
  // 12 is replaced by 0 it still says 12, yet OK has to refuse.
  int pt = static_cast<int>(GetDlgItemInt(dlg, kSizeEdit, &ok, FALSE));
  if (!ok || !sizeAllowed(d, pt)) {
    std::string text = "The size must be a number";
    if (d->cf->Flags & CF_LIMITSIZE)
      text += " between " + std::to_string(d->cf->nSizeMin) + " and " + std::to_string(d->cf->nSizeMax);
    MessageBoxA(dlg, (text + ".").c_str(), "Font", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dlg, kSizeEdit));
    // Selects the whole entry so that typing replaces it.
    SendDlgItemMessageA(dlg, kSizeEdit, EM_SETSEL, 0, -1);
    return;
  }
  if (d->face.empty()) {
    MessageBoxA(dlg, "Choose a font from the list.", "Font", MB_OK | MB_ICONWARNING);
    return;
  }
  d->points = pt;
  // ChooseFontA tells OK from Cancel by this flag, not by the dialog's result.
  d->ok = true;
  EndDialog(dlg, IDOK);
}

INT_PTR CALLBACK fontProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FontDlg* d = dataOf(dlg);
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<FontDlg*>(lp);
      // Must come before the controls are filled: setting the size edit below sends EN_CHANGE
      // straight back into this procedure, which then needs the pointer.
      SetWindowLongA(dlg, DWL_USER, static_cast<LONG>(lp));
      for (const std::string& f : d->faces)
        SendDlgItemMessageA(dlg, kFaces, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
      for (const char* s : kStyleNames) SendDlgItemMessageA(dlg, kStyles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (int s : kSizeList)
        if (sizeAllowed(d, s))
          SendDlgItemMessageA(dlg, kSizes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(s).c_str()));
      bool effects = (d->cf->Flags & CF_EFFECTS) != 0;
      for (const NamedColor& c : kColorList) {
        LRESULT i = SendDlgItemMessageA(dlg, kColors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
        // The colour travels as the item's data, so the choice can be read back without looking up
        // its name.
        SendDlgItemMessageA(dlg, kColors, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(c.rgb));
        if (c.rgb == d->color) SendDlgItemMessageA(dlg, kColors, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      }
      for (int id : {kEffects, kStrike, kUnder, kColorLabel, kColors}) ShowWindow(GetDlgItem(dlg, id), effects ? SW_SHOW : SW_HIDE);
      CheckDlgButton(dlg, kStrike, d->strike ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, kUnder, d->underline ? BST_CHECKED : BST_UNCHECKED);
      selectListText(dlg, kFaces, d->face);
      SendDlgItemMessageA(dlg, kStyles, LB_SETCURSEL, static_cast<WPARAM>(d->style), 0);
      SetDlgItemInt(dlg, kSizeEdit, static_cast<UINT>(d->points), FALSE);
      // Selecting by message sends no LBN_SELCHANGE, so the list does not write back into the
      // edit.
      selectListText(dlg, kSizes, std::to_string(d->points));
      SetFocus(GetDlgItem(dlg, kFaces));
      // FALSE because the focus was set here; TRUE would let the dialog manager move it to its
      // default control.
      return FALSE;
    }
    case WM_DRAWITEM:
      if (d && wp == static_cast<WPARAM>(kSample)) drawSample(d, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case IDOK: onOk(dlg, d); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case kFaces:
          if (code == LBN_SELCHANGE) {
            d->face = listText(dlg, kFaces);
            refreshSample(dlg);
          } else if (code == LBN_DBLCLK) {
            onOk(dlg, d);
          }
          return TRUE;
        case kStyles:
          if (code == LBN_SELCHANGE) {
            LRESULT i = SendDlgItemMessageA(dlg, kStyles, LB_GETCURSEL, 0, 0);
            if (i >= 0 && i < 4) d->style = static_cast<int>(i);
            refreshSample(dlg);
          }
          return TRUE;
        case kSizes:
          // Changing the edit raises EN_CHANGE, and that case stores the size and refreshes the
          // sample, so list and edit share one path.
          if (code == LBN_SELCHANGE) SetDlgItemTextA(dlg, kSizeEdit, listText(dlg, kSizes).c_str());
          return TRUE;
        case kSizeEdit:
          if (code == EN_CHANGE) {
            BOOL ok = FALSE;
            int pt = static_cast<int>(GetDlgItemInt(dlg, kSizeEdit, &ok, FALSE));
            // An empty or refused entry is ignored while typing, so the sample keeps the last good
            // size; onOk is where the user is told.
            if (ok && sizeAllowed(d, pt)) {
              d->points = pt;
              selectListText(dlg, kSizes, std::to_string(pt));
              refreshSample(dlg);
            }
          }
          return TRUE;
        case kStrike:
        case kUnder:
          if (code == BN_CLICKED) {
            // Both boxes are read whichever was clicked.
            d->strike = IsDlgButtonChecked(dlg, kStrike) == BST_CHECKED;
            d->underline = IsDlgButtonChecked(dlg, kUnder) == BST_CHECKED;
            refreshSample(dlg);
          }
          return TRUE;
        case kColors:
          if (code == CBN_SELCHANGE) {
            LRESULT i = SendDlgItemMessageA(dlg, kColors, CB_GETCURSEL, 0, 0);
            if (i >= 0) d->color = static_cast<COLORREF>(SendDlgItemMessageA(dlg, kColors, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            refreshSample(dlg);
          }
          return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace
}  // namespace w32::cdlg

extern "C" BOOL WINAPI ChooseFontA(LPCHOOSEFONTA cf) {
  using namespace w32::cdlg;
  // Cleared first, so that a FALSE return with error 0 means the user cancelled.
  setError(0);
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA)) {
    setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (cf->Flags & CF_ENABLEHOOK) {
    setError(CDERR_NOHOOK);
    return FALSE;
  }
  if (cf->Flags & (CF_ENABLETEMPLATE | CF_ENABLETEMPLATEHANDLE)) {
    setError(CDERR_NOTEMPLATE);
    return FALSE;
  }
  // Required even without CF_INITTOLOGFONTSTRUCT, because the answer is written there.
  if (!cf->lpLogFont) {
    setError(CDERR_INITIALIZATION);
    return FALSE;
  }
  // The clamp of the starting size further down relies on the limits being in order.
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    setError(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  bool fixedOnly = (cf->Flags & CF_FIXEDPITCHONLY) != 0;
  FontDlg d;
  d.cf = cf;
  d.faces = installedFaces(fixedOnly);
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
    const LOGFONTA& lf = *cf->lpLogFont;
    // The length is bounded because a face name filling the whole array may have no terminating
    // zero.
    std::string start(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    auto known = std::find_if(d.faces.begin(), d.faces.end(),
                              [&](const std::string& f) { return lower(f) == lower(start); });
    if (known != d.faces.end()) {
      // Takes the installed spelling, so "courier new" in the record becomes the name as listed.
      d.face = *known;
    } else if (!start.empty() && faceUsable(start.c_str(), fixedOnly)) {
      d.faces.push_back(start);
      // The installed names came in byte order, capitals first; adding one re-sorts the whole list
      // without regard to case.
      std::sort(d.faces.begin(), d.faces.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
      d.face = start;
    }
    int h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // The sign is dropped, so cell and character heights convert alike: 16 or -16 at 96 pixels per
    // inch gives 12 points. A height of 0 keeps the default of 10.
    if (h) d.points = MulDiv(h, 72, logPixelsY());
    // Semibold (600) and heavier count as bold, so weight 700 with italic gives 2 + 1 = 3.
    d.style = (lf.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (lf.lfItalic ? 1 : 0);
    d.underline = lf.lfUnderline != 0;
    d.strike = lf.lfStrikeOut != 0;
  } else if (cf->iPointSize > 0) {
    // Tenths of a point rounded to whole points: 104 gives 10 and 105 gives 11.
    d.points = (cf->iPointSize + 5) / 10;
  }
  // Tested after the record's own face may have been added, so that face alone is enough to open
  // the dialog.
  if (d.faces.empty()) {
    setError(CFERR_NOFONTS);
    return FALSE;
  }
  if (d.face.empty()) d.face = d.faces.front();
  if ((cf->Flags & CF_LIMITSIZE) && (d.points < cf->nSizeMin || d.points > cf->nSizeMax))
    d.points = d.points < cf->nSizeMin ? cf->nSizeMin : cf->nSizeMax;
  // Keeps the three colour bytes, so the value can equal an RGB entry of kColorList.
  d.color = cf->rgbColors & 0xFFFFFF;

  Template t("Font", 270, 180);
  // A label's mnemonic moves the focus to the control that follows it, so each label stands
  // directly before its control.
  t.add("Static", "&Font:", kFaceLabel, SS_LEFT, 7, 7, 98, 9);
  t.add("ListBox", "", kFaces, LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 7, 17,
        110, 76, WS_EX_CLIENTEDGE);
  t.add("Static", "Font st&yle:", kStyleLabel, SS_LEFT, 123, 7, 60, 9);
  t.add("ListBox", "", kStyles, LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_TABSTOP, 123,
        17, 62, 76, WS_EX_CLIENTEDGE);
  t.add("Static", "&Size:", kSizeLabel, SS_LEFT, 191, 7, 30, 9);
  // ES_NUMBER stops letters from being typed but not from being pasted, so the entry is still
  // checked.
  t.add("Edit", "", kSizeEdit, ES_NUMBER | WS_TABSTOP, 191, 17, 32, 12, WS_EX_CLIENTEDGE);
  t.add("ListBox", "", kSizes, LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 191,
        31, 32, 62, WS_EX_CLIENTEDGE);
  t.add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 229, 17, 36, 14);
  t.add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 229, 35, 36, 14);
  t.add("Button", "Effects", kEffects, BS_GROUPBOX, 7, 98, 98, 74);
  t.add("Button", "Stri&keout", kStrike, BS_AUTOCHECKBOX | WS_TABSTOP, 13, 110, 80, 10);
  t.add("Button", "&Underline", kUnder, BS_AUTOCHECKBOX | WS_TABSTOP, 13, 124, 80, 10);
  t.add("Static", "&Color:", kColorLabel, SS_LEFT, 13, 140, 80, 9);
  t.add("ComboBox", "", kColors, CBS_DROPDOWNLIST | WS_TABSTOP, 13, 150, 86, 100);
  t.add("Button", "Sample", kSampleBox, BS_GROUPBOX, 111, 98, 154, 74);
  // SS_OWNERDRAW makes this control send the WM_DRAWITEM that fontProc answers with drawSample.
  t.add("Static", "", kSample, SS_OWNERDRAW | SS_NOPREFIX, 117, 110, 142, 56);
  INT_PTR r = runDialog(t, cf->hwndOwner, fontProc, &d);
  if (r == -1) {
    setError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (!d.ok) return FALSE;
  LOGFONTA lf;
  HFONT f = makeFont(&d, &lf);
  // If no font could be created, lf is still returned, with the pitch it had in makeFont.
  if (f) {
    // The pitch and family as the font drawn has them.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
      bool fixed = !(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
      // The high four bits are the family and are kept; the low ones are rebuilt as a LOGFONT
      // pitch. Metrics of 0x36 have bit 0 clear, hence fixed pitch, and give 0x31.
      lf.lfPitchAndFamily = static_cast<BYTE>((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (tm.tmPitchAndFamily & 0xF0));
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(f);
  }
  *cf->lpLogFont = lf;
  // In tenths of a point: 12 becomes 120.
  cf->iPointSize = d.points * 10;
  cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (d.style >= 2 ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                    ((d.style & 1) ? ITALIC_FONTTYPE : 0));
  if (cf->Flags & CF_EFFECTS) cf->rgbColors = d.color;
  return TRUE;
}
