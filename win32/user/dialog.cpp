// The dialog manager: dialogs made from templates (DIALOG and DIALOGEX, with their own class and
// font), laid out in dialog units of the dialog's font; DefDlgProc; modal dialogs with their own
// message loop; IsDialogMessage's keyboard navigation (Tab, the arrows inside a group, Enter,
// Escape and mnemonics); and the helpers that talk to a dialog's controls by identifier.
//
// What the manager keeps about a dialog beyond its DWL_* words (the font, the base units, the
// default button, the control that had the focus, the end of a modal dialog) is in a table by
// window handle under a lock of its own (a LayerLock, as the user lock), which no procedure is
// ever called under.
#include "user_internal.h"
#include "paths.h"
#include "foreign.h"
#include "controls.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace w32;
using namespace w32::ui;

namespace {

// One entry per dialog made by createFromTemplate. It is added once CreateWindowEx has returned
// and removed by DefDlgProc at WM_NCDESTROY, so messages that arrive during creation find no
// entry.
struct DlgState {
  HFONT font = nullptr;
  bool ownFont = false;
  int unitX = 0, unitY = 0;  // base units: average character width and height of the font
  // 0 means that no default button is known; DM_GETDEFID then answers 0 and Enter falls back to
  // IDOK.
  int defId = 0;
  HWND focus = nullptr;  // the control to give the focus back to
  bool modal = false;
  // Set by EndDialog and polled by runModal at the top of its loop; the window itself still exists
  // at that point.
  bool ended = false;
  bool ownerDisabled = false;  // the modal loop disabled the owner: ending gives it back
  INT_PTR result = 0;
};

std::mutex gDlgLock;
// The map is allocated once and never freed, so it stays usable while other static objects are
// being destroyed at exit.
std::map<HWND, DlgState>& states() {
  static auto* m = new std::map<HWND, DlgState>;
  return *m;
}

// Hands out a copy, so callers can send messages with what they read after the lock is released.
// The copy can be stale by then, which is why they test handles with IsWindow. A null out only
// asks whether the entry exists.
bool stateOf(HWND h, DlgState* out) {
  LayerLock g(gDlgLock);
  auto it = states().find(h);
  if (it == states().end()) return false;
  if (out) *out = it->second;
  return true;
}

// Runs f on the live entry with the lock held, so f may only touch fields: it must not send
// messages or call stateOf or withState again. When the entry is gone, f is not run, so a dialog
// destroyed meanwhile needs no check by the caller.
template <class F>
void withState(HWND h, F f) {
  LayerLock g(gDlgLock);
  auto it = states().find(h);
  if (it != states().end()) f(it->second);
}

// The procedure of a dialog being created, until CreateWindowEx has given it a handle.
thread_local DLGPROC tPendingProc = nullptr;

// Base units of a font: the average width of the Latin letters (rounded) and the height.
void baseUnits(HFONT font, int* ux, int* uy) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The 52 letters are measured together. Dividing by 26 gives twice the average width, and adding
  // 1 before halving rounds it: a width of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
  // Both units are kept at 1 or more.
  SIZE sz{};
  GetTextExtentPoint32A(dc, kLetters, 52, &sz);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The old font goes back in before the DC is released, so the caller's font is not left selected
  // and can be deleted later.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *ux = std::max(1, static_cast<int>((sz.cx / 26 + 1) / 2));
  *uy = std::max(1, static_cast<int>(tm.tmHeight));
}

// ---- templates ----------------------------------------------------------------------------

// Reads a template within its size; every read is checked.
struct Reader {
  const uint8_t* p;
  size_t size, at = 0;
  bool bad = false;
  bool need(size_t n) {
    // align4 can move at beyond size, where size - at would wrap to a huge number; the test of at
    // > size catches that case.
    if (bad || size - at < n || at > size) bad = true;
    return !bad;
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    // Built byte by byte, low byte first, so the template needs no alignment in memory: the bytes
    // 34 12 read as 0x1234.
    uint16_t v = static_cast<uint16_t>(p[at] | p[at + 1] << 8);
    at += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | static_cast<uint32_t>(u16()) << 16;
  }
  uint8_t u8() {
    if (!need(1)) return 0;
    return p[at++];
  }
  // Rounds the offset from the start of the template, not the address, up to a multiple of 4: 21
  // becomes 24 and 24 stays.
  void align4() { at = (at + 3) & ~static_cast<size_t>(3); }
  // A name or an ordinal (0xFFFF and a number); *ord 0 for a name.
  std::string nameOrOrd(uint16_t* ord) {
    *ord = 0;
    uint16_t first = u16();
    if (first == 0xFFFF) {
      *ord = u16();
      return std::string();
    }
    std::vector<uint16_t> units;
    // A string without its terminator ends too: u16 gives 0 at the end of the data, and bad then
    // makes the whole template fail.
    for (uint16_t c = first; c && !bad; c = u16()) units.push_back(c);
    // Read for a W function (Utf8Names): every character is kept.
    if (Utf8Names::active()) return utf16ToUtf8(reinterpret_cast<const char16_t*>(units.data()), units.size());
    return fromUtf16(units.data(), units.size());
  }
};

struct ItemTpl {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::string cls, text;
  uint16_t textOrd = 0;
  // Points into the caller's template and is not a copy, so the template must stay in memory until
  // the controls have been created.
  const uint8_t* extra = nullptr;  // the creation data, its size word first
};

struct DlgTpl {
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string menu, cls, title, face;
  uint16_t menuOrd = 0, clsOrd = 0;
  int pointSize = 0, weight = FW_NORMAL, charset = DEFAULT_CHARSET;
  bool italic = false;
  std::vector<ItemTpl> items;
};

// Maps the class ordinals a template may use for the system controls. Any other ordinal gives
// null, which makes parseTemplate reject the template.
const char* predefinedClass(uint16_t ord) {
  switch (ord) {
    case 0x80: return "Button";
    case 0x81: return "Edit";
    case 0x82: return "Static";
    case 0x83: return "ListBox";
    case 0x84: return "ScrollBar";
    case 0x85: return "ComboBox";
    default: return nullptr;
  }
}

// Reads the header and then the items in the order they are stored. It returns false on a
// truncated template or an unknown class ordinal, and t may then be partly filled, so it must not
// be used.
bool parseTemplate(const uint8_t* p, size_t size, DlgTpl* t) {
  Reader r{p, size};
  // DIALOGEX starts with the word 1 and then 0xFFFF. In a plain DIALOG the same four bytes are the
  // style, so the layout has to be settled before anything else is read.
  bool ex = size >= 4 && r.p[0] == 1 && r.p[1] == 0 && r.p[2] == 0xFF && r.p[3] == 0xFF;
  WORD count;
  if (ex) {
    r.at = 4;
    r.u32();  // help id
    // The extended form stores the extended style before the style; the plain form stores them the
    // other way round. The items below differ in the same way.
    t->exStyle = r.u32();
    t->style = r.u32();
  } else {
    t->style = r.u32();
    t->exStyle = r.u32();
  }
  count = r.u16();
  t->x = static_cast<short>(r.u16());
  t->y = static_cast<short>(r.u16());
  t->cx = static_cast<short>(r.u16());
  t->cy = static_cast<short>(r.u16());
  t->menu = r.nameOrOrd(&t->menuOrd);
  t->cls = r.nameOrOrd(&t->clsOrd);
  uint16_t ord;
  t->title = r.nameOrOrd(&ord);
  // The font fields are present only with DS_SETFONT. Reading them without it would take bytes of
  // the first item and shift everything after.
  if (t->style & DS_SETFONT) {
    t->pointSize = r.u16();
    if (ex) {
      t->weight = r.u16();
      t->italic = r.u8() != 0;
      t->charset = r.u8();
    }
    t->face = r.nameOrOrd(&ord);
  }
  for (WORD i = 0; i < count && !r.bad; i++) {
    // Each item starts on a 4-byte boundary, while the strings and creation data before it can end
    // anywhere.
    r.align4();
    ItemTpl it;
    if (ex) {
      r.u32();  // help id
      it.exStyle = r.u32();
      it.style = r.u32();
    } else {
      it.style = r.u32();
      it.exStyle = r.u32();
    }
    it.x = static_cast<short>(r.u16());
    it.y = static_cast<short>(r.u16());
    it.cx = static_cast<short>(r.u16());
    it.cy = static_cast<short>(r.u16());
    // The identifier is 32 bits in DIALOGEX and 16 bits in DIALOG; the wrong width would shift the
    // class and text that follow.
    it.id = ex ? r.u32() : r.u16();
    uint16_t clsOrd;
    it.cls = r.nameOrOrd(&clsOrd);
    if (clsOrd) {
      const char* name = predefinedClass(clsOrd);
      if (!name) return false;
      it.cls = name;
    }
    it.text = r.nameOrOrd(&it.textOrd);
    uint16_t extra = r.u16();
    if (extra) {
      if (!r.need(extra)) return false;
      // The size word has been read already, so stepping back 2 makes the pointer start at it,
      // while at moves on by the data alone.
      it.extra = r.p + r.at - 2;
      r.at += extra;
    }
    t->items.push_back(it);
  }
  return !r.bad;
}

// ---- navigation ---------------------------------------------------------------------------

LONG styleOf(HWND h) { return GetWindowLongA(h, GWL_STYLE); }
// IsWindowEnabled looks at the control itself, so a control stays usable here while only its
// dialog is disabled.
bool usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// The controls of a dialog in tab order, looking into children that hold controls of their own
// (WS_EX_CONTROLPARENT: DS_CONTROL pages).
void controlsOf(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && usable(c)) controlsOf(c, out);
    else out.push_back(c);
  }
}

// Where a window stands in a dialog's list of controls: its own place, or that of the control it
// is part of (the edit of a combo box); -1 when it is in none.
int placeOf(const std::vector<HWND>& all, HWND w) {
  for (HWND x = w; x; x = GetParent(x)) {
    for (size_t i = 0; i < all.size(); i++)
      if (all[i] == x) return static_cast<int>(i);
    // Stops at the first window that is not a child, because GetParent of a popup gives its owner,
    // which would lead into another dialog.
    if (!(GetWindowLongA(x, GWL_STYLE) & WS_CHILD)) break;
  }
  return -1;
}

// Asks a control what kind it is and which input it wants. With a message, the control can answer
// for that very key; with null, it answers in general.
UINT dlgCode(HWND h, const MSG* m) {
  return static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m)));
}

bool isPushButton(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Searches the controlsOf list, so unlike GetDlgItem it also finds controls inside nested pages.
// With a repeated identifier the first one in tab order wins.
HWND dlgItemOf(HWND dlg, int id) {
  std::vector<HWND> all;
  controlsOf(dlg, all);
  for (HWND c : all)
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

// The focus moves to ctl: a push button that gets it shows as the default one; otherwise the
// dialog's default button shows as such again.
void showDefault(HWND dlg, HWND ctl) {
  DlgState st;
  if (!stateOf(dlg, &st)) return;
  HWND def = st.defId ? dlgItemOf(dlg, st.defId) : nullptr;
  UINT code = ctl ? dlgCode(ctl, nullptr) : 0;
  // Only one button should look like the default: the push button about to get the focus or, for
  // any other control, the one with defId.
  HWND want = isPushButton(code) ? ctl : def;
  std::vector<HWND> all;
  controlsOf(dlg, all);
  // Only buttons whose look is wrong get a BM_SETSTYLE, so moving between two edits normally
  // redraws nothing.
  for (HWND c : all) {
    UINT cc = dlgCode(c, nullptr);
    if (!isPushButton(cc)) continue;
    bool isDef = (cc & DLGC_DEFPUSHBUTTON) != 0;
    if (c == want && !isDef) SendMessageA(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if (c != want && isDef) SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

// The common way to move the focus inside a dialog. Messages go out at each step and may run the
// dialog's own code, so the handle is stored last through withState, which does nothing if the
// dialog has gone.
void focusControl(HWND dlg, HWND ctl) {
  if (!ctl) return;
  // A control that reports DLGC_HASSETSEL, such as an edit, gets all its text selected, so that
  // typing replaces it.
  if (dlgCode(ctl, nullptr) & DLGC_HASSETSEL) SendMessageA(ctl, EM_SETSEL, 0, -1);
  showDefault(dlg, ctl);
  SetFocus(ctl);
  withState(dlg, [&](DlgState& s) { s.focus = ctl; });
}

// A control whose text has the mnemonic ch; searched from the one after the focus on.
HWND mnemonicControl(HWND dlg, char ch) {
  std::vector<HWND> all;
  controlsOf(dlg, all);
  if (all.empty()) return nullptr;
  int focusAt = placeOf(all, GetFocus());
  // Starting one past the focus lets repeated presses cycle through controls that share a
  // mnemonic. With 5 controls and the focus at 3, the order is 4, 0, 1, 2, 3; without a focus it
  // starts at 0.
  size_t start = focusAt < 0 ? 0 : static_cast<size_t>(focusAt) + 1;
  char want = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (size_t k = 0; k < all.size(); k++) {
    HWND c = all[(start + k) % all.size()];
    if (!usable(c)) continue;
    UINT code = dlgCode(c, nullptr);
    // SS_NOPREFIX is a style bit of static controls and means something else for other classes, so
    // it is tested only when the control says it is static and not a button.
    if ((code & DLGC_STATIC) && (styleOf(c) & SS_NOPREFIX) && !(code & DLGC_BUTTON)) continue;
    char text[256];
    GetWindowTextA(c, text, sizeof text);
    for (const char* s = text; *s; s++) {
      if (*s != '&') continue;
      // A doubled ampersand shows as a plain one, so both are skipped: in "A && &B" the mnemonic
      // is B.
      if (s[1] == '&') {
        s++;
        continue;
      }
      if (std::tolower(static_cast<unsigned char>(s[1])) == want) return c;
      // Only the first single ampersand counts; later ones in the same text are not looked at.
      break;
    }
  }
  return nullptr;
}

// The control with the mnemonic is used: a label gives the focus to the control after it, a push
// button is pressed, a check box or radio button gets the focus and is pressed.
bool doMnemonic(HWND dlg, char ch) {
  HWND c = mnemonicControl(dlg, ch);
  if (!c) return false;
  UINT code = dlgCode(c, nullptr);
  // A static control cannot take the focus, so the next usable control that is not static gets it.
  // The mnemonic counts as used even when no such control follows.
  if (code & DLGC_STATIC) {
    std::vector<HWND> all;
    controlsOf(dlg, all);
    auto it = std::find(all.begin(), all.end(), c);
    for (++it; it != all.end(); ++it)
      if (usable(*it) && !(dlgCode(*it, nullptr) & DLGC_STATIC)) {
        focusControl(dlg, *it);
        break;
      }
    return true;
  }
  if (isPushButton(code)) {
    // A push button is clicked without the focus being moved to it first.
    SendMessageA(c, BM_CLICK, 0, 0);
    return true;
  }
  focusControl(dlg, c);
  if (code & DLGC_BUTTON) SendMessageA(c, BM_CLICK, 0, 0);
  return true;
}

// Presses the button with identifier id for the dialog (Enter, Escape): a WM_COMMAND as if it was
// clicked; nothing when that button exists and is disabled.
void pressButton(HWND dlg, int id) {
  // The command is sent even when the dialog has no such button, with a null control handle, so
  // Escape works in a dialog without a Cancel button.
  HWND b = dlgItemOf(dlg, id);
  if (b && !IsWindowEnabled(b)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

// Tabbing into a group of radio buttons lands on the one that is checked.
HWND checkedRadioOf(HWND dlg, HWND ctl) {
  // Controls that are not radio buttons, and a radio button that is already checked, come back
  // unchanged. So does ctl when no other radio button found in its group is checked.
  if (!(dlgCode(ctl, nullptr) & DLGC_RADIOBUTTON) || SendMessageA(ctl, BM_GETCHECK, 0, 0) == BST_CHECKED) return ctl;
  for (HWND c = GetNextDlgGroupItem(dlg, ctl, FALSE); c && c != ctl; c = GetNextDlgGroupItem(dlg, c, FALSE))
    if ((dlgCode(c, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return c;
  return ctl;
}

// ---- creation -----------------------------------------------------------------------------

LRESULT CALLBACK dialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcA(h, msg, wp, lp); }

std::once_flag gDialogClassOnce;

}  // namespace

void w32::ui::registerDialogClass() {
  std::call_once(gDialogClassOnce, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = dialogClassProc;
    // Makes room for the DWL_* words, where DefDlgProc keeps the dialog procedure and the message
    // result.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32770";
    RegisterClassExA(&wc);
  });
}

namespace {

// Parses the template, makes the font, sizes and creates the window, then its controls, and sends
// WM_INITDIALOG last. Returns null when the template is bad, a window cannot be created, or the
// procedure destroyed the dialog meanwhile.
HWND createFromTemplate(HINSTANCE inst, const uint8_t* p, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal) {
  registerSystemClasses();
  DlgTpl t;
  if (!p || !parseTemplate(p, size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HFONT font = nullptr;
  bool ownFont = false;
  if (t.style & DS_SETFONT) {
    HDC dc = GetDC(nullptr);
    int logY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // The point size becomes pixels: 8 points at 96 dots per inch give 8 * 96 / 72, rounded to 11.
    // The minus sign asks for a character height rather than a cell height.
    font = CreateFontA(-MulDiv(t.pointSize, logY, 72), 0, 0, 0, t.weight, t.italic, FALSE, FALSE,
                       static_cast<DWORD>(t.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, t.face.c_str());
    ownFont = font != nullptr;
  }
  int ux, uy;
  baseUnits(font, &ux, &uy);
  // A horizontal dialog unit is a quarter of the average character width and a vertical one an
  // eighth of the height. With units of 6 and 13, a width of 50 gives 75 pixels and a height of 14
  // gives 22.75, rounded to 23.
  auto mapX = [&](int v) { return MulDiv(v, ux, 4); };
  auto mapY = [&](int v) { return MulDiv(v, uy, 8); };

  // The window is created hidden whatever the template says, so that its controls are made and
  // WM_INITDIALOG is handled before it is seen.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  // A DS_CONTROL dialog is a page inside another one: it loses its caption, and
  // WS_EX_CONTROLPARENT lets controlsOf look into it.
  if (t.style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  bool child = (style & (WS_CHILD | WS_POPUP)) == WS_CHILD;
  HWND owner = parent;
  // A popup is owned by the top-level window, so a control passed as parent is replaced by the
  // window it sits in.
  if (!child && owner) owner = GetAncestor(owner, GA_ROOT);
  HMENU menu = nullptr;
  if (!child && (t.menuOrd || !t.menu.empty()))
    menu = LoadMenuA(inst, t.menuOrd ? MAKEINTRESOURCEA(t.menuOrd) : t.menu.c_str());

  // The template's size is that of the client area; borders, caption and menu are added around it.
  RECT r = {0, 0, mapX(t.cx), mapY(t.cy)};
  AdjustWindowRectEx(&r, style, menu != nullptr, exStyle);
  int w = r.right - r.left, hgt = r.bottom - r.top;
  POINT at = {mapX(t.x), mapY(t.y)};
  if (!child) {
    // The template's position counts from the owner's client area, unless DS_ABSALIGN makes it a
    // screen position.
    if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
    // AdjustWindowRectEx leaves left and top at zero or below, so adding them moves the frame out
    // and keeps the client area where the template put it.
    at.x += r.left;
    at.y += r.top;
    if (t.style & DS_CENTER) {
      RECT area;
      if (owner) GetWindowRect(owner, &area);
      else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
      // Centring replaces the position worked out above. With an owner from 100 to 500 and a width
      // of 200, x is 100 + (400 - 200) / 2 = 200.
      at.x = area.left + (area.right - area.left - w) / 2;
      at.y = area.top + (area.bottom - area.top - hgt) / 2;
    }
  }
  const char* cls = t.clsOrd ? MAKEINTRESOURCEA(t.clsOrd) : t.cls.empty() ? "#32770" : t.cls.c_str();
  // Saved and put back because handlers that run during creation may create another dialog on this
  // thread.
  DLGPROC savedProc = tPendingProc;
  tPendingProc = proc;
  HWND dlg = CreateWindowExA(exStyle, cls, t.title.c_str(), style, at.x, at.y, w, hgt, child ? parent : owner, menu,
                             inst, reinterpret_cast<LPVOID>(param));
  tPendingProc = savedProc;
  if (!dlg) {
    // No window has taken over the font and the menu, so they are released here.
    if (ownFont) DeleteObject(font);
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  // DefDlgProc normally stores the procedure at its first message. This covers a template class
  // whose own window procedure did not call it during creation. The pointer is kept in a LONG,
  // which needs 32-bit pointers.
  if (GetWindowLongA(dlg, DWL_DLGPROC) == 0) SetWindowLongA(dlg, DWL_DLGPROC, reinterpret_cast<LONG>(proc));
  {
    LayerLock g(gDlgLock);
    DlgState& s = states()[dlg];
    s.font = font;
    s.ownFont = ownFont;
    s.unitX = ux;
    s.unitY = uy;
    s.modal = modal;
  }
  if (font) SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  int defId = 0;
  for (const ItemTpl& it : t.items) {
    // Each item is made a child of the dialog even if its style lacks WS_CHILD or asks for
    // WS_POPUP.
    DWORD cs = (it.style | WS_CHILD) & ~WS_POPUP;
    HWND c = CreateWindowExA(it.exStyle | WS_EX_NOPARENTNOTIFY, it.cls.c_str(), it.text.c_str(), cs, mapX(it.x),
                             mapY(it.y), mapX(it.cx), mapY(it.cy), dlg, reinterpret_cast<HMENU>(it.id & 0xFFFF), inst,
                             const_cast<uint8_t*>(it.extra));
    if (!c) {
      // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise the whole dialog
      // is given up.
      if (t.style & DS_NOFAILCREATE) continue;
      DestroyWindow(dlg);
      return nullptr;
    }
    if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // An icon control names its picture by number, so its text is empty and the image is loaded
    // here. LR_SHARED leaves the icon with the system, so nobody has to destroy it.
    if (it.textOrd && (it.style & SS_TYPEMASK) == SS_ICON && controlClassOf(c) == ControlClass::Static)
      SendMessageA(c, STM_SETICON,
                   reinterpret_cast<WPARAM>(LoadImageA(inst, MAKEINTRESOURCEA(it.textOrd), IMAGE_ICON, 0, 0,
                                                       LR_SHARED | ((it.style & SS_REALSIZEIMAGE) ? 0 : LR_DEFAULTSIZE))),
                   0);
    // The first control that reports itself as a default push button supplies defId; later ones do
    // not change it.
    if (!defId && (dlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON)) defId = static_cast<int>(it.id & 0xFFFF);
  }
  withState(dlg, [&](DlgState& s) { s.defId = defId; });

  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  withState(dlg, [&](DlgState& s) { s.focus = first; });
  // TRUE from the procedure lets the manager set the focus to first. The procedure may have
  // destroyed that control or the whole dialog, so both handles are tested again before they are
  // used.
  if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first)) {
    withState(dlg, [&](DlgState& s) { s.focus = first; });
  } else if (IsWindow(dlg)) {
    // The procedure set the focus itself (or wants none given).
    HWND f = GetFocus();
    withState(dlg, [&](DlgState& s) { s.focus = f && IsChild(dlg, f) ? f : nullptr; });
  }
  if (!IsWindow(dlg)) return nullptr;
  // A modal dialog is shown by runModal instead, after its owner has been disabled.
  if ((t.style & WS_VISIBLE) && !modal) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    DlgState st;
    // A child page takes the focus only if nobody has it or it is already within the page's
    // parent, so a new page does not pull it from another window.
    if (stateOf(dlg, &st) && st.focus && (!child || GetFocus() == nullptr || IsChild(GetParent(dlg), GetFocus())))
      focusControl(dlg, st.focus);
  }
  return dlg;
}

const uint8_t* templateOf(HINSTANCE inst, LPCSTR name, DWORD* size) { return resourceBytes(inst, name, RT_DIALOG, size); }

// Without a display nobody can answer a modal dialog: when the thread has nothing queued and no
// timer that could drive it (as tests do), waiting would never end.
bool nobodyToAnswer() {
  if (std::strcmp(w32DisplayKind(), "headless") != 0) return false;
  // The timers are read under the user lock. Clock::time_point::max() stands for no timer due on
  // this thread.
  LayerLock g(userLock());
  return nextTimer(GetCurrentThreadId()) == Clock::time_point::max();
}

// As a message box does without a display: the dialog is printed to standard error (its caption
// and its texts) and answered as Escape answers it, with Cancel; a procedure that keeps the
// dialog open even then has it ended with IDCANCEL.
void answerForNobody(HWND dlg) {
  char buf[1024];
  std::string out = "---- ";
  GetWindowTextA(dlg, buf, sizeof buf);
  out += buf;
  out += " ----\n";
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(c, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0 && lstrcmpiA(cls, "Edit") != 0) continue;
    if (GetWindowTextA(c, buf, sizeof buf) <= 0) continue;
    out += buf;
    out += "\n";
  }
  out += "  -> Cancel\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  // Sent, not posted, so when this returns the procedure has had its chance to end the dialog and
  // the check below sees the outcome.
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
  DlgState st;
  if (IsWindow(dlg) && stateOf(dlg, &st) && !st.ended) EndDialog(dlg, IDCANCEL);
}

INT_PTR runModal(HWND dlg) {
  HWND owner = GetWindow(dlg, GW_OWNER);
  // An owner that was already disabled is left alone here and is not enabled at the end either.
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) {
    withState(dlg, [](DlgState& s) { s.ownerDisabled = true; });
    EnableWindow(owner, FALSE);
  }
  ShowWindow(dlg, SW_SHOWNORMAL);
  DlgState st;
  if (stateOf(dlg, &st) && st.focus && IsWindow(st.focus)) focusControl(dlg, st.focus);
  bool idleSent = false;
  MSG m;
  for (;;) {
    // Tested before each message, since any handler may have called EndDialog or destroyed the
    // window. This also covers a dialog ended during WM_INITDIALOG: no message is taken from the
    // queue for it.
    if (!stateOf(dlg, &st) || st.ended || !IsWindow(dlg)) break;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The owner hears WM_ENTERIDLE once each time the queue runs empty; taking a message arms it
      // again.
      if (!idleSent) {
        if (owner && !(GetWindowLongA(dlg, GWL_STYLE) & DS_NOIDLEMSG))
          SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
        idleSent = true;
        continue;  // the owner may have posted something meanwhile
      }
      if (nobodyToAnswer()) {
        answerForNobody(dlg);
        continue;
      }
      WaitMessage();
      continue;
    }
    idleSent = false;
    if (m.message == WM_QUIT) {
      // The quit message is posted again so that the outer message loop sees it and ends too.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    bool hooked;
    if (callHook(WH_MSGFILTER, MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&m), &hooked) && hooked) continue;
    if (!IsDialogMessageA(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // Read before DestroyWindow, because WM_NCDESTROY erases the entry. If the dialog was destroyed
  // without its entry surviving, the answer is -1.
  INT_PTR result = stateOf(dlg, &st) ? st.result : -1;
  // The owner is enabled before the dialog is destroyed, since a disabled window could not take
  // the activation back. EndDialog may have done it already; this also covers leaving through
  // WM_QUIT.
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner) && GetActiveWindow() == dlg) SetActiveWindow(owner);
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

// Messages whose answer is the dialog procedure's return value itself, not DWL_MSGRESULT.
bool answersDirectly(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

}  // namespace

namespace w32::ui {

bool isDialogWindow(HWND h) { return stateOf(h, nullptr); }

}  // namespace w32::ui

extern "C" {

// Offers each message to the dialog procedure first and handles it here only if that returns 0.
// WM_INITDIALOG is the exception: its answer goes back even when it is 0.
LRESULT WINAPI DefDlgProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The first message during creation comes before CreateWindowEx returns, so the procedure is
  // taken from tPendingProc and the dialog sees its early messages.
  if (tPendingProc && GetWindowLongA(h, DWL_DLGPROC) == 0)
    SetWindowLongA(h, DWL_DLGPROC, reinterpret_cast<LONG>(tPendingProc));
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongA(h, DWL_DLGPROC));
  if (proc) {
    INT_PTR r = callForeign(proc, h, msg, wp, lp);
    if (answersDirectly(msg) && (r || msg == WM_INITDIALOG)) return r;
    // A nonzero return only means that the message was handled; the real answer is what the
    // procedure stored in DWL_MSGRESULT.
    if (r) return GetWindowLongA(h, DWL_MSGRESULT);
  }
  switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // The dialog asks itself for its brush, so its procedure can colour the background by
      // answering WM_CTLCOLORDLG. A null answer gives the button face colour.
      auto br = reinterpret_cast<HBRUSH>(SendMessageA(h, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(h)));
      RECT c;
      GetClientRect(h, &c);
      FillRect(dc, &c, br ? br : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_SETFONT:
      withState(h, [&](DlgState& s) { s.font = reinterpret_cast<HFONT>(wp); });
      return 0;
    case WM_GETFONT: {
      DlgState st;
      return stateOf(h, &st) ? reinterpret_cast<LRESULT>(st.font) : 0;
    }
    case WM_ACTIVATE:
      // The focus is noted while the dialog loses activation, so the same control gets it back
      // later. Being activated falls through to the WM_SETFOCUS handling.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(h, f)) withState(h, [&](DlgState& s) { s.focus = f; });
        return 0;
      }
      [[fallthrough]];
    case WM_SETFOCUS: {
      DlgState st;
      if (!stateOf(h, &st)) return DefWindowProcA(h, msg, wp, lp);
      // The remembered control counts only while it still exists inside this dialog; otherwise the
      // first tab stop is taken.
      HWND f = st.focus && IsWindow(st.focus) && IsChild(h, st.focus) ? st.focus : GetNextDlgTabItem(h, nullptr, FALSE);
      if (f && GetFocus() != f) focusControl(h, f);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (!wp) {
        HWND f = GetFocus();
        if (f && IsChild(h, f)) withState(h, [&](DlgState& s) { s.focus = f; });
      }
      return DefWindowProcA(h, msg, wp, lp);
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(h, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      // Closing does not destroy the window: it is turned into a Cancel command, and the dialog
      // procedure decides. It is posted, so it is handled after this message has returned.
      PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND to;
      // A nonzero low word of lp says that wp is the control's handle; otherwise wp gives the
      // direction, nonzero for the previous tab stop.
      if (LOWORD(lp)) to = reinterpret_cast<HWND>(wp);
      else to = GetNextDlgTabItem(h, GetFocus(), wp != 0);
      if (to && IsWindow(to)) focusControl(h, to);
      return 0;
    }
    case DM_GETDEFID: {
      DlgState st;
      if (!stateOf(h, &st) || !st.defId) return 0;
      // The identifier is in the low word and DC_HASDEFID in the high word, which lets the Enter
      // handling tell an answer from a plain 0.
      return MAKELONG(st.defId, DC_HASDEFID);
    }
    case DM_SETDEFID: {
      withState(h, [&](DlgState& s) { s.defId = static_cast<int>(wp); });
      HWND f = GetFocus();
      // The look of the buttons is brought in line at once: a focused push button keeps the
      // default look, otherwise the new default button gets it.
      showDefault(h, f && IsChild(h, f) ? f : nullptr);
      return TRUE;
    }
    case WM_NCDESTROY: {
      DlgState st;
      bool had;
      {
        // The entry is copied and erased under the lock, and the calls that follow run after it is
        // released.
        LayerLock g(gDlgLock);
        auto it = states().find(h);
        had = it != states().end();
        if (had) {
          st = it->second;
          states().erase(it);
        }
      }
      if (had && st.ownFont) DeleteObject(st.font);
      return DefWindowProcA(h, msg, wp, lp);
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  // Without a size the template is read as far as its items go (at most 64 KB).
  return createFromTemplate(inst, reinterpret_cast<const uint8_t*>(tmpl), 0x10000, parent, proc, param, false);
}

HWND WINAPI CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  DWORD size = 0;
  const uint8_t* p = templateOf(inst, name, &size);
  if (!p) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return createFromTemplate(inst, p, size, parent, proc, param, false);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  HWND dlg = createFromTemplate(inst, reinterpret_cast<const uint8_t*>(tmpl), 0x10000, parent, proc, param, true);
  return dlg ? runModal(dlg) : -1;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  DWORD size = 0;
  const uint8_t* p = templateOf(inst, name, &size);
  if (!p) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  HWND dlg = createFromTemplate(inst, p, size, parent, proc, param, true);
  return dlg ? runModal(dlg) : -1;
}

// The W dialogs: the template is read with its texts in UTF-8 (Utf8Names), so that none is cut
// to code page 1252; the modal loop runs as the A one does.
HWND WINAPI CreateDialogParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  // A numeric resource identifier is passed on as it is, since it is not a pointer to text. A real
  // name is converted, and n must outlive the call because an points into it.
  std::string n = IS_INTRESOURCE(name) ? std::string() : utf16ToUtf8(reinterpret_cast<const char16_t*>(name));
  LPCSTR an = IS_INTRESOURCE(name) ? reinterpret_cast<LPCSTR>(name) : n.c_str();
  Utf8Names u;
  return CreateDialogParamA(inst, an, parent, proc, param);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE inst, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  std::string n = IS_INTRESOURCE(name) ? std::string() : utf16ToUtf8(reinterpret_cast<const char16_t*>(name));
  LPCSTR an = IS_INTRESOURCE(name) ? reinterpret_cast<LPCSTR>(name) : n.c_str();
  HWND dlg;
  {
    // The scope ends before runModal, so the UTF-8 reading covers the lookup and the creation but
    // not the message loop.
    Utf8Names u;
    DWORD size = 0;
    const uint8_t* p = templateOf(inst, an, &size);
    if (!p) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return -1;
    }
    dlg = createFromTemplate(inst, p, size, parent, proc, param, true);
  }
  return dlg ? runModal(dlg) : -1;
}

// Only records the result, gives the owner back and hides the window. A modal dialog is destroyed
// by runModal when its loop sees ended; a modeless one stays, hidden, until its program destroys
// it.
BOOL WINAPI EndDialog(HWND dlg, INT_PTR result) {
  bool modal = false, known = false, ownerDisabled = false;
  {
    LayerLock g(gDlgLock);
    auto it = states().find(dlg);
    if (it != states().end()) {
      known = true;
      modal = it->second.modal;
      ownerDisabled = it->second.ownerDisabled;
      it->second.ended = true;
      it->second.result = result;
    }
  }
  if (!known) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (modal) {
    // The owner comes back before the dialog goes, so that activation can return to it; an owner
    // that was disabled before the dialog stays so.
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (owner && ownerDisabled) EnableWindow(owner, TRUE);
    // The empty message wakes a loop sleeping in WaitMessage, so that it goes round and finds
    // ended set.
    PostMessageA(dlg, WM_NULL, 0, 0);
  }
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}

// Returns TRUE for every message that belongs to the dialog or its descendants, because it
// dispatches those it does not use itself. The caller must not dispatch such a message again.
BOOL WINAPI IsDialogMessageA(HWND dlg, LPMSG m) {
  if (!m || !dlg || !IsWindow(dlg)) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  bool hooked;
  if (callHook(WH_MSGFILTER, MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(m), &hooked) && hooked) return TRUE;
  HWND focus = GetFocus();
  if (focus && focus != dlg && !IsChild(dlg, focus)) focus = nullptr;
  switch (m->message) {
    case WM_KEYDOWN: {
      UINT code = m->hwnd ? dlgCode(m->hwnd, m) : 0;
      // The control wants this key itself, so the message goes on to the dispatch at the end. The
      // breaks for Tab and the arrows below lead there too.
      if (code & DLGC_WANTMESSAGE) break;
      switch (m->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          HWND next = GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0);
          if (next) focusControl(dlg, checkedRadioOf(dlg, next));
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          if (!focus) return TRUE;
          HWND next = GetNextDlgGroupItem(dlg, focus, m->wParam == VK_LEFT || m->wParam == VK_UP);
          if (next && next != focus) {
            focusControl(dlg, next);
            // Arrowing to a radio button also clicks it, so the choice follows the focus within
            // the group.
            if (dlgCode(next, nullptr) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_RETURN: {
          UINT fc = focus ? dlgCode(focus, nullptr) : 0;
          int id;
          // Enter presses the push button that has the focus; from any other control it presses
          // the default button, or IDOK when there is none.
          if (focus && isPushButton(fc)) {
            id = GetDlgCtrlID(focus);
          } else {
            LRESULT d = SendMessageA(dlg, DM_GETDEFID, 0, 0);
            id = HIWORD(d) == DC_HASDEFID ? LOWORD(d) : IDOK;
          }
          pressButton(dlg, id);
          return TRUE;
        }
        case VK_ESCAPE: pressButton(dlg, IDCANCEL); return TRUE;
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = m->hwnd ? dlgCode(m->hwnd, m) : 0;
      // A control that takes characters, such as an edit, gets its letters; elsewhere a plain
      // letter works as a mnemonic without Alt.
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (m->wParam >= ' ' && doMnemonic(dlg, static_cast<char>(m->wParam))) return TRUE;
      if (m->wParam == VK_TAB || m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      // With Alt held the mnemonic is tried without asking the focused control, so it works from
      // inside an edit too.
      if (doMnemonic(dlg, static_cast<char>(m->wParam))) return TRUE;
      break;
    default: break;
  }
  TranslateMessage(m);
  DispatchMessageA(m);
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL prev) {
  std::vector<HWND> all;
  controlsOf(dlg, all);
  int n = static_cast<int>(all.size());
  if (!n) return nullptr;
  int at = ctl ? placeOf(all, ctl) : -1;
  int step = prev ? -1 : 1;
  // Without a starting control the search begins just outside the list, so the first step lands on
  // the first control going forward and on the last going back.
  if (at < 0) at = prev ? 0 : n - 1;
  for (int k = 1; k <= n; k++) {
    // Adding n before the second remainder keeps the index from going negative: from 0 backwards
    // with 5 controls, -1 becomes 4. The last round comes back to the start, so a lone tab stop
    // finds itself.
    HWND c = all[((at + step * k) % n + n) % n];
    if ((styleOf(c) & WS_TABSTOP) && usable(c)) return c;
  }
  return ctl;
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL prev) {
  std::vector<HWND> all;
  controlsOf(dlg, all);
  int n = static_cast<int>(all.size());
  int at = ctl ? placeOf(all, ctl) : -1;
  // Without a known starting control the first control of the dialog is returned, whether usable
  // or not; an empty dialog gives null.
  if (at < 0) return n ? all[0] : nullptr;
  // A window inside a control, such as the edit of a combo box, is replaced by the control that is
  // in the list.
  ctl = all[static_cast<size_t>(at)];
  // The group: from the nearest control with WS_GROUP at or before ctl up to the next one.
  int first = at;
  while (first > 0 && !(styleOf(all[first]) & WS_GROUP)) first--;
  int last = at;
  while (last + 1 < n && !(styleOf(all[last + 1]) & WS_GROUP)) last++;
  int size = last - first + 1;
  for (int k = 1; k < size; k++) {
    // Wraps inside the group: with a group at 2 to 5, the step forward from 5 gives 2 and the step
    // back from 2 gives 5. A group of one skips the loop and returns ctl.
    int i = first + (((at - first) + (prev ? -k : k)) % size + size) % size;
    if (usable(all[i])) return all[i];
  }
  return ctl;
}

BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
  DlgState st;
  if (!r || !stateOf(dlg, &st)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The same scaling as at creation, using the units stored for this dialog, so the result fits
  // its controls. The rectangle is changed in place.
  r->left = MulDiv(r->left, st.unitX, 4);
  r->right = MulDiv(r->right, st.unitX, 4);
  r->top = MulDiv(r->top, st.unitY, 8);
  r->bottom = MulDiv(r->bottom, st.unitY, 8);
  return TRUE;
}

// These are the units of the system font, with the width in the low word and the height in the
// high word; a dialog with its own font needs MapDialogRect.
LONG WINAPI GetDialogBaseUnits(void) {
  int ux, uy;
  baseUnits(nullptr, &ux, &uy);
  return MAKELONG(ux, uy);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dlg, int id, LPCSTR s) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, s) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int n) {
  // Emptied first, so the caller has a valid empty string even if the control does not exist.
  if (buf && n > 0) buf[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(GetWindowTextA(c, buf, n)) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT v, BOOL sign) {
  // The same bits are read either way: 0xFFFFFFFF gives "-1" when signed and "4294967295" when
  // not.
  std::string s = sign ? std::to_string(static_cast<int>(v)) : std::to_string(v);
  return SetDlgItemTextA(dlg, id, s.c_str());
}

// Accepts spaces, an optional sign when sign is set, digits and spaces again; anything else fails.
// Failure returns 0 with *ok FALSE, so only ok tells it from a real 0.
UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL sign) {
  if (ok) *ok = FALSE;
  char buf[64];
  if (!GetDlgItemTextA(dlg, id, buf, sizeof buf)) return 0;
  const char* s = buf;
  while (*s == ' ') s++;
  bool neg = false;
  if (sign && (*s == '-' || *s == '+')) neg = *s++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*s))) return 0;
  unsigned long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*s)); s++) {
    v = v * 10 + static_cast<unsigned>(*s - '0');
    // Tested after each digit, so v stays far below the limit of its 64-bit type however long the
    // text is.
    if (v > 0xFFFFFFFFull) return 0;  // too large: not translated
  }
  while (*s == ' ') s++;
  if (*s) return 0;
  if (sign) {
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (ok) *ok = TRUE;
    // Negated in 64 bits, where even the lowest value fits, and then cut to 32: "-42" returns
    // 0xFFFFFFD6.
    return static_cast<UINT>(neg ? -static_cast<long long>(v) : static_cast<long long>(v));
  }
  if (ok) *ok = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  bool any = false;
  // Identifiers without a control are skipped, and the result is FALSE only if none in the range
  // exists. A check outside the range clears every button in it.
  for (int id = first; id <= last; id++) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) continue;
    any = true;
    SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return any;
}

}  // extern "C"
