// The status bar ("msctls_statusbar32"): a strip along its parent's bottom edge (or top, with
// CCS_TOP) cut into parts.  Each part ends at the right edge its owner gave (SB_SETPARTS; -1
// reaches the bar's right end) and shows a text with an optional icon, or is drawn by the parent
// (SBT_OWNERDRAW: WM_DRAWITEM with the part's index and value).  In simple mode (SB_SIMPLE) one
// text spans the whole bar.  The parent's WM_SIZE, passed on to the bar, makes it take the
// parent's width again at its edge; with SBARS_SIZEGRIP a grip at the right end sizes the
// top-level window.
//
// Texts are kept as ANSI; the wide messages convert (characters ANSI lacks become '?').
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "notify.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kHBorder = 0, kVBorder = 2, kBetween = 2;
// The text messages carry the part's index in the low byte of wParam, so an index past 255 could
// not reach them.
constexpr int kMaxParts = 256;

struct Part {
  std::string text;
  UINT type = 0;  // SBT_* flags
  LPARAM value = 0;  // SBT_OWNERDRAW: the owner's value instead of a text
  HICON icon = nullptr;
  int right = -1;
};

struct Status {
  // One part exists from the start and SB_SETPARTS refuses a count below 1, so parts[0] can be
  // used without a check, as WM_CREATE does.
  std::vector<Part> parts = std::vector<Part>(1);
  // Kept apart from the parts, so switching modes with SB_SIMPLE loses neither set of texts.
  Part simpleText;
  bool simple = false;
  HFONT font = nullptr;
  int minHeight = 0;
  COLORREF bk = CLR_DEFAULT;
  // Set while place() moves the bar: SetWindowPos sends WM_SIZE back to statusProc, which calls
  // place() again, and this flag ends that inner call.
  bool placing = false;
};

DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

int barHeight(const Status* s) {
  // The minimum applies to the inside height, before the borders are added. If fontHeight gives 13
  // and minHeight is 0, the bar is 16 + 4 = 20 high; with minHeight 30 it is 34.
  return std::max(w32::ui::fontHeight(s->font) + 3, s->minHeight) + 2 * kVBorder;
}

// Part i's rectangle in client coordinates (the simple text's with SB_SIMPLEID); false when
// there is no such part.
bool partRect(HWND h, const Status* s, int i, RECT* r) {
  RECT cr;
  GetClientRect(h, &cr);
  *r = {kHBorder, kVBorder, cr.right - kHBorder, cr.bottom};
  // The rectangle set above already spans the bar, which is the answer for simple mode. There
  // index 0 and SB_SIMPLEID both name the one text; outside simple mode SB_SIMPLEID has no
  // rectangle.
  if (s->simple || i == SB_SIMPLEID) return s->simple ? i == 0 || i == SB_SIMPLEID : false;
  if (i < 0 || i >= static_cast<int>(s->parts.size())) return false;
  int left = kHBorder;
  // A part's left edge depends on the right edges before it, so the walk starts at part 0. In a
  // client area 200 wide, rights of 50, 120 and -1 give 0..50, 52..120 and 122..200.
  for (int k = 0; k <= i; k++) {
    int right = s->parts[static_cast<size_t>(k)].right;
    right = right < 0 ? cr.right - kHBorder : std::min<int>(right, cr.right - kHBorder);
    // A right edge lying before the part's own left edge makes the part empty instead of inverted:
    // after a part ending at 100, a right of 60 gives 102..102.
    right = std::max(right, left);
    if (k == i) {
      r->left = left;
      r->right = right;
      return true;
    }
    left = right + kBetween;
  }
  return false;
}

Part* partOf(Status* s, int i) {
  // The simple text can be reached in either mode, so an owner may set it before turning simple
  // mode on. Pointers to the other parts last until SB_SETPARTS resizes the vector.
  if (i == SB_SIMPLEID) return &s->simpleText;
  if (i < 0 || i >= static_cast<int>(s->parts.size())) return nullptr;
  return &s->parts[static_cast<size_t>(i)];
}

bool gripShown(HWND h) {
  if (!(styleOf(h) & SBARS_SIZEGRIP)) return false;
  HWND top = GetAncestor(h, GA_ROOT);
  // A maximized window cannot be sized by its corner, so the grip disappears while the top-level
  // window is zoomed.
  return top && !IsZoomed(top);
}

RECT gripRect(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  return {cr.right - GetSystemMetrics(SM_CXVSCROLL), cr.bottom - GetSystemMetrics(SM_CYHSCROLL), cr.right, cr.bottom};
}

// The bar takes its place in the parent as its CCS_* styles say.
void place(HWND h, Status* s) {
  DWORD st = styleOf(h);
  HWND parent = GetParent(h);
  if ((st & CCS_NORESIZE) || !parent || s->placing) return;
  // From here until the flag is cleared, the WM_SIZE caused by SetWindowPos below must not place
  // the bar a second time.
  s->placing = true;
  RECT pr, me;
  GetClientRect(parent, &pr);
  GetWindowRect(h, &me);
  // SetWindowPos takes a child's position in the parent's client coordinates, so the screen
  // rectangle is converted before the branches below reuse its position.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&me), 2);
  int height = barHeight(s);
  int x = pr.left, y, w = pr.right - pr.left;
  if (st & CCS_NOPARENTALIGN) {
    x = me.left;
    y = me.top;
    w = me.right - me.left;
  } else if ((st & CCS_BOTTOM) == CCS_TOP) {
    // CCS_BOTTOM (3) is made of the bits of CCS_TOP (1) and CCS_NOMOVEY (2), so the masked value
    // is compared whole; testing a single bit would take a bottom bar for a top one.
    y = pr.top;
  } else if ((st & CCS_BOTTOM) == CCS_NOMOVEY) {
    y = me.top;
  } else {
    // Reached with CCS_BOTTOM and also with none of these bits set, which makes the bottom edge
    // the default.
    y = pr.bottom - height;
  }
  SetWindowPos(h, nullptr, x, y, w, height, SWP_NOZORDER | SWP_NOACTIVATE);
  s->placing = false;
}

// One part: its border, its icon, its text (tabs split it into left, centred and right pieces).
void drawPart(HDC dc, RECT r, const char* text, UINT type, HICON icon) {
  UINT edge = (type & SBT_NOBORDERS) ? 0 : (type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER;
  // BF_ADJUST shrinks r to the inside of the edge, so the icon and text offsets below count from
  // there.
  if (edge) DrawEdge(dc, &r, edge, BF_RECT | BF_ADJUST);
  r.left += 2;
  if (icon) {
    int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    DrawIconEx(dc, r.left, r.top + (r.bottom - r.top - cy) / 2, icon, cx, cy, 0, nullptr, DI_NORMAL);
    r.left += cx + 2;
  }
  if (!text || !*text) return;
  std::string t = text, pieces[3];
  int k = 0;
  for (char c : t) {
    // k stops at 2, which keeps it inside pieces and leaves further tabs in the right piece.
    // "a\tb\tc" gives a left, b centred and c right; "\tb" leaves the left piece empty and just
    // centres b.
    if (c == '\t' && !(type & SBT_NOTABPARSING) && k < 2) k++;
    else pieces[k] += c;
  }
  static const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < 3; i++)
    if (!pieces[i].empty())
      DrawTextA(dc, pieces[i].c_str(), static_cast<int>(pieces[i].size()), &r,
                align[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void paintPart(HWND h, Status* s, HDC dc, int i) {
  RECT r;
  if (!partRect(h, s, i, &r)) return;
  // In simple mode paint() passes index 0, but the text comes from simpleText and not from part 0.
  const Part& p = *partOf(s, s->simple ? SB_SIMPLEID : i);
  if (p.type & SBT_OWNERDRAW) {
    drawPart(dc, r, nullptr, p.type, nullptr);
    // drawPart worked on its own copy of r, so the edge it drew still has to be taken off before
    // the parent gets the rectangle.
    InflateRect(&r, -1, -1);
    w32::ui::drawItemByParent(h, 0, static_cast<UINT>(i), 0, dc, r, static_cast<ULONG_PTR>(p.value));
    return;
  }
  // Parts stop 2 pixels inside the grip so that text does not run under it. With the grip's left
  // at 184, a part reaching 200 ends at 186; one starting beyond that becomes empty.
  if (gripShown(h)) r.right = std::max(r.left, std::min(r.right, gripRect(h).left + 2));
  drawPart(dc, r, p.text.c_str(), p.type, p.icon);
}

void paint(HWND h, Status* s, HDC dc) {
  int saved = SaveDC(dc);
  SelectObject(dc, w32::ui::fontOrDefault(s->font));
  int n = s->simple ? 1 : static_cast<int>(s->parts.size());
  for (int i = 0; i < n; i++) paintPart(h, s, dc, i);
  // The grip is drawn after the parts so that it lies on top of the last one.
  if (gripShown(h)) {
    RECT g = gripRect(h);
    DrawFrameControl(dc, &g, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
  RestoreDC(dc, saved);
}

int partAt(HWND h, Status* s, POINT p) {
  if (s->simple) return SB_SIMPLEID;
  for (int i = 0; i < static_cast<int>(s->parts.size()); i++) {
    RECT r;
    // Only x is compared, and the 2 pixels between parts belong to none: with a first part 0..50,
    // x = 51 gives -1.
    if (partRect(h, s, i, &r) && p.x >= r.left && p.x < r.right) return i;
  }
  return -1;
}

void notifyMouse(HWND h, Status* s, UINT code, LPARAM lp) {
  NMMOUSE nm{};
  nm.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  nm.dwItemSpec = static_cast<DWORD_PTR>(partAt(h, s, nm.pt));
  w32::ui::notifyParent(h, code, &nm.hdr);
}

LRESULT setText(HWND h, Status* s, WPARAM wp, const char* text, LPARAM value) {
  Part* p = partOf(s, LOBYTE(wp));
  if (!p) return FALSE;
  // Bits 8 to 15 of wParam are the SBT_* flags beside the index in the low byte: 0x0202 is part 2
  // with SBT_POPOUT. Each new text replaces the flags as well.
  p->type = static_cast<UINT>(wp) & 0xFF00;
  if (p->type & SBT_OWNERDRAW) {
    p->value = value;
    p->text.clear();
  } else {
    p->text = text ? text : "";
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// SB_GETTEXT(LENGTH)'s answer: the length and the kind of text, or an owner-drawn part's value.
LRESULT textResult(const Part* p) {
  if (p->type & SBT_OWNERDRAW) return p->value;
  // "Ready" with SBT_POPOUT gives 5 in the low word and 0x0200 in the high word.
  return MAKELONG(static_cast<WORD>(p->text.size()), static_cast<WORD>(p->type));
}

std::string fromWide(const WCHAR* w) {
  if (!w) return {};
  // With a length of -1 the count includes the terminating null, so the string is cut back to its
  // real length below. If the conversion fails, the one zero byte leaves an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

std::basic_string<WCHAR> toWide(const std::string& a) {
  int n = MultiByteToWideChar(CP_ACP, 0, a.c_str(), -1, nullptr, 0);
  std::basic_string<WCHAR> w(n > 0 ? static_cast<size_t>(n) : 1, WCHAR());
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, a.c_str(), -1, w.data(), n);
  w.resize(std::char_traits<WCHAR>::length(w.c_str()));
  return w;
}

LRESULT CALLBACK statusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Status* s = w32::ui::controlData<Status>(h, msg);
  if (!s) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      // The creation name may be null or a resource ordinal packed into the pointer; neither can
      // be read as a string.
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->parts[0].text = cs->lpszName;
      place(h, s);
      return 0;
    }
    case WM_SIZE:
      // The message's own size is not used: place() reads the parent's client area itself, so the
      // parent can pass its WM_SIZE on unchanged.
      place(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETTEXT:
      // Both indexes have no flag bits, so this also resets the part's type to a plain sunken
      // text. DefWindowProcA then stores the window text too.
      setText(h, s, s->simple ? SB_SIMPLEID : 0, reinterpret_cast<const char*>(lp), 0);
      return DefWindowProcA(h, msg, wp, lp);
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_ERASEBKGND: {
      RECT cr;
      GetClientRect(h, &cr);
      HBRUSH br = s->bk == CLR_DEFAULT ? nullptr : CreateSolidBrush(s->bk);
      FillRect(reinterpret_cast<HDC>(wp), &cr, br ? br : GetSysColorBrush(COLOR_BTNFACE));
      // Only the brush made here is deleted; the system colour brush is shared and stays.
      if (br) DeleteObject(br);
      return 1;
    }
    case WM_PRINTCLIENT:
    case WM_PAINT: return w32::ui::paintMessage(h, wp, [&](HDC dc) { paint(h, s, dc); });
    case WM_SETCURSOR:
      if (gripShown(h) && LOWORD(lp) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(h, &p);
        RECT g = gripRect(h);
        if (PtInRect(&g, p)) {
          SetCursor(LoadCursorA(nullptr, IDC_SIZENWSE));
          return TRUE;
        }
      }
      return DefWindowProcA(h, msg, wp, lp);
    case WM_LBUTTONDOWN: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT g = gripRect(h);
      HWND top = GetAncestor(h, GA_ROOT);
      if (gripShown(h) && PtInRect(&g, p) && (GetWindowLongA(top, GWL_STYLE) & WS_THICKFRAME)) {
        // The grip sizes the top-level window from its bottom-right corner.
        ClientToScreen(h, &p);
        // The low bits of SC_SIZE name the edge being dragged, and WM_SYSCOMMAND expects the mouse
        // in screen coordinates, hence the conversion above.
        SendMessageA(top, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, MAKELPARAM(p.x, p.y));
      }
      return 0;
    }
    case WM_LBUTTONUP: notifyMouse(h, s, NM_CLICK, lp); return 0;
    case WM_LBUTTONDBLCLK: notifyMouse(h, s, NM_DBLCLK, lp); return 0;
    case WM_RBUTTONUP: notifyMouse(h, s, NM_RCLICK, lp); return 0;
    case WM_RBUTTONDBLCLK: notifyMouse(h, s, NM_RDBLCLK, lp); return 0;

    case SB_SETTEXTA: return setText(h, s, wp, reinterpret_cast<const char*>(lp), lp);
    case SB_SETTEXTW: {
      // For an owner-drawn part lParam is the owner's value and may not be a pointer at all, so it
      // must not be converted as a string.
      std::string a = (static_cast<UINT>(wp) & SBT_OWNERDRAW) ? std::string() : fromWide(reinterpret_cast<const WCHAR*>(lp));
      return setText(h, s, wp, a.c_str(), lp);
    }
    case SB_GETTEXTA:
    case SB_GETTEXTW: {
      const Part* p = partOf(s, LOBYTE(wp));
      if (!p) return 0;
      // The message carries no buffer size: the caller needs room for the length from
      // SB_GETTEXTLENGTH plus the terminating null.
      if (lp && !(p->type & SBT_OWNERDRAW)) {
        if (msg == SB_GETTEXTA) {
          p->text.copy(reinterpret_cast<char*>(lp), p->text.size());
          reinterpret_cast<char*>(lp)[p->text.size()] = 0;
        } else {
          std::basic_string<WCHAR> w = toWide(p->text);
          w.copy(reinterpret_cast<WCHAR*>(lp), w.size());
          reinterpret_cast<WCHAR*>(lp)[w.size()] = 0;
        }
      }
      return textResult(p);
    }
    case SB_GETTEXTLENGTHA:
    case SB_GETTEXTLENGTHW: {
      const Part* p = partOf(s, LOBYTE(wp));
      if (!p) return 0;
      if (p->type & SBT_OWNERDRAW) return textResult(p);
      // The wide length is counted after conversion, because a character of two ANSI bytes can be
      // one WCHAR.
      size_t n = msg == SB_GETTEXTLENGTHA ? p->text.size() : toWide(p->text).size();
      return MAKELONG(static_cast<WORD>(n), static_cast<WORD>(p->type));
    }
    case SB_SETPARTS: {
      int n = static_cast<int>(wp);
      auto* rights = reinterpret_cast<const int*>(lp);
      if (n < 1 || n > kMaxParts || !rights) return FALSE;
      // Parts that remain keep their text, flags and icon; those past the new count are dropped,
      // and added ones start empty.
      s->parts.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; i++) s->parts[static_cast<size_t>(i)].right = rights[i];
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      int n = static_cast<int>(s->parts.size());
      // The count is returned even without a buffer, so a caller can ask for it first and then
      // size its array.
      if (auto* out = reinterpret_cast<int*>(lp))
        for (int i = 0; i < n && i < static_cast<int>(wp); i++) out[i] = s->parts[static_cast<size_t>(i)].right;
      return n;
    }
    case SB_GETBORDERS: {
      auto* b = reinterpret_cast<int*>(lp);
      if (!b) return FALSE;
      b[0] = kHBorder;
      b[1] = kVBorder;
      b[2] = kBetween;
      return TRUE;
    }
    case SB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      return r && partRect(h, s, static_cast<int>(wp), r);
    }
    case SB_SIMPLE: {
      bool simple = wp != 0;
      if (simple != s->simple) {
        s->simple = simple;
        InvalidateRect(h, nullptr, TRUE);
        w32::ui::notifyParent(h, SBN_SIMPLEMODECHANGE);
      }
      return 0;
    }
    case SB_ISSIMPLE: return s->simple;
    // Stored here and used the next time place() runs, as on the next WM_SIZE.
    case SB_SETMINHEIGHT: s->minHeight = static_cast<int>(wp); return 0;
    case SB_SETICON: {
      Part* p = partOf(s, static_cast<int>(wp) == -1 ? SB_SIMPLEID : static_cast<int>(wp));
      if (!p) return FALSE;
      p->icon = reinterpret_cast<HICON>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETICON: {
      const Part* p = partOf(s, static_cast<int>(wp) == -1 ? SB_SIMPLEID : static_cast<int>(wp));
      return p ? reinterpret_cast<LRESULT>(p->icon) : 0;
    }
    case SB_SETBKCOLOR: {
      COLORREF old = s->bk;
      s->bk = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case SB_SETUNICODEFORMAT:
    case SB_GETUNICODEFORMAT: return FALSE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

}  // namespace

extern "C" {

HWND WINAPI CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id) {
  // The position and size are placeholders that place() replaces during WM_CREATE, unless
  // CCS_NORESIZE or CCS_NOPARENTALIGN keeps them. The style must include WS_CHILD for the menu
  // argument to count as an id.
  return CreateWindowExA(0, STATUSCLASSNAMEA, text, static_cast<DWORD>(style), -100, -100, 10, 10, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

void WINAPI DrawStatusTextA(HDC dc, LPCRECT r, LPCSTR text, UINT flags) {
  // drawPart gets a copy of the rectangle, so the caller's stays as it was. The text uses the font
  // already in the DC, and the DC's text colour and background mode stay changed afterwards.
  if (dc && r) drawPart(dc, *r, text, flags, nullptr);
}

}  // extern "C"

namespace w32::ui {

void registerStatusBarClass() {
  registerControlClass(STATUSCLASSNAMEA, statusProc, CS_HREDRAW | CS_VREDRAW);
}

}  // namespace w32::ui
