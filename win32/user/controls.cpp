// The standard controls: buttons (push, default, check boxes, radio buttons, group boxes,
// owner-drawn), statics (text, frames and rectangles, icons and bitmaps, owner-drawn), edits
// (single-line, and multi-line without word wrap), list boxes, combo boxes (with their edit and
// drop-down list) and scroll bars (with the size box).  Each control keeps its state in an object that its window's first extra word points
// to; only the control's own thread touches it (its procedure runs there).
#include "user_internal.h"
#include "controls.h"

#include <commctrl.h>
#include <w32/testhooks.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace w32;
using namespace w32::ui;

namespace {

// ---- shared -----------------------------------------------------------------------------

DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
int idOf(HWND h) { return GetDlgCtrlID(h); }
// Declared early because parentOf recognises a combo box's list by this procedure.
LRESULT CALLBACK comboListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Where a control's notifications go: its parent; a combo box's drop-down list (a pop-up) tells
// its combo box.
HWND parentOf(HWND h) {
  // The class's procedure is compared, not the window's own, so a list that a program has
  // subclassed is still recognised. The combo box's handle is put into GWL_USERDATA by
  // comboListProc at WM_NCCREATE, before the list can send its first notification.
  if (reinterpret_cast<WNDPROC>(GetClassLongA(h, GCL_WNDPROC)) == comboListProc)
    return reinterpret_cast<HWND>(GetWindowLongA(h, GWL_USERDATA));
  return GetParent(h);
}

// The control's id goes in the low word and the code in the high word. The message is sent, not
// posted, so the parent has dealt with it by the time this returns; state that the parent may ask
// for must therefore be up to date before the call.
void notify(HWND h, WORD code) {
  HWND p = parentOf(h);
  if (p) SendMessageA(p, WM_COMMAND, MAKEWPARAM(idOf(h), code), reinterpret_cast<LPARAM>(h));
}

// The pointer sits at offset 0 of the extra bytes that registerSystemClasses reserves. It is null
// before WM_NCCREATE and again after WM_NCDESTROY, so a caller outside the control's own procedure
// has to check it. T must be the state type that belongs to the window's class, since nothing here
// verifies it.
template <class T>
T* stateOf(HWND h) {
  return reinterpret_cast<T*>(GetWindowLongA(h, 0));
}

// Creates the state at WM_NCCREATE and frees it at WM_NCDESTROY; the state for other messages.
template <class T>
T* lifecycle(HWND h, UINT msg) {
  if (msg == WM_NCCREATE) {
    auto* s = new T;
    SetWindowLongA(h, 0, reinterpret_cast<LONG>(s));
    return s;
  }
  // A message that arrives before WM_NCCREATE finds null here, and the control procedures then
  // hand it to DefWindowProcA.
  T* s = stateOf<T>(h);
  if (msg == WM_NCDESTROY && s) {
    // The slot is emptied before the object goes, so a later stateOf finds null and not a dangling
    // pointer. The procedure gets null as well and lets DefWindowProcA finish WM_NCDESTROY.
    SetWindowLongA(h, 0, 0);
    delete s;
    return nullptr;
  }
  return s;
}

// The brush and colours the parent chooses for a control (WM_CTLCOLOR*), set into dc.
HBRUSH parentBrush(HWND h, HDC dc, UINT msg) {
  HWND p = parentOf(h);
  HBRUSH br = p ? reinterpret_cast<HBRUSH>(SendMessageA(p, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)))
                : nullptr;
  // With no parent, or a parent that answers zero, the default procedure chooses the brush. The
  // callers fill with the result and do not delete it.
  if (!br) br = reinterpret_cast<HBRUSH>(DefWindowProcA(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  return br;
}

// A control's font stays null until WM_SETFONT gives it one; the GUI font stands in for it both
// when drawing and when measuring, so the two agree.
HFONT fontOr(HFONT f) { return f ? f : guiFont(); }

// The item's rectangle is the whole client area, which suits buttons and statics; list boxes and
// combo boxes build their own records with a smaller rectangle.
void drawItem(HWND h, HDC dc, UINT type, UINT action, UINT state, UINT itemId, ULONG_PTR data) {
  RECT r;
  GetClientRect(h, &r);
  w32::ui::sendDrawItem(h, type, action, itemId, state, dc, r, data);
}

// ---- button -------------------------------------------------------------------------------

struct Button {
  UINT check = BST_UNCHECKED;
  // pushed is how the button looks; tracking means that a mouse press is under way and the capture
  // is held. A press by the space bar sets pushed without tracking, and that difference is how the
  // key and focus handling tells the two kinds of press apart.
  bool pushed = false, focus = false, tracking = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;
  bool shield = false;  // BCM_SETSHIELD: the administrator shield beside the text
};

UINT buttonType(HWND h) { return styleOf(h) & BS_TYPEMASK; }
bool isCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool isRadioType(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The other auto radio buttons of a radio button's group lose their check.
void uncheckGroup(HWND h) {
  HWND parent = parentOf(h);
  std::vector<HWND> sib;
  // The siblings are gathered first, in z-order, which is also the order that defines groups.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), h);
  if (it == sib.end()) return;
  // The group reaches back to the nearest sibling with WS_GROUP (or the first one) and forward to
  // just before the next such sibling. With WS_GROUP on siblings 0 and 3 and h at 1, first becomes
  // 0 and last stops at 2.
  size_t at = static_cast<size_t>(it - sib.begin()), first = at, last = at;
  while (first > 0 && !(styleOf(sib[first]) & WS_GROUP)) first--;
  while (last + 1 < sib.size() && !(styleOf(sib[last + 1]) & WS_GROUP)) last++;
  for (size_t i = first; i <= last; i++)
    if (sib[i] != h && controlClassOf(sib[i]) == ControlClass::Button && buttonType(sib[i]) == BS_AUTORADIOBUTTON)
      SendMessageA(sib[i], BM_SETCHECK, BST_UNCHECKED, 0);
}

// The button is clicked: an automatic one changes its state first, then the parent hears it.
void buttonClicked(HWND h, Button* b) {
  // The change goes through BM_SETCHECK, so its range rules and its repaint apply here too. The
  // types without "auto" fall to the default and keep their check: their parent is expected to
  // change it on BN_CLICKED.
  switch (buttonType(h)) {
    case BS_AUTOCHECKBOX: SendMessageA(h, BM_SETCHECK, b->check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    // The three states go round: unchecked (0), checked (1), indeterminate (2), then 0 again.
    case BS_AUTO3STATE: SendMessageA(h, BM_SETCHECK, (b->check + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      // The clicked button gets its check first; uncheckGroup skips it, and when BN_CLICKED goes
      // out the group has its new state.
      SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
      uncheckGroup(h);
      break;
    default: break;
  }
  notify(h, BN_CLICKED);
}

// The administrator shield: a small shield, its quarters blue and yellow (grey when disabled).
const int kShieldWidth = 10, kShieldHeight = 12;
void paintShield(HDC dc, int x, int y, bool enabled) {
  COLORREF blue = enabled ? RGB(0x1F, 0x4E, 0xB4) : GetSysColor(COLOR_GRAYTEXT);
  COLORREF yellow = enabled ? RGB(0xF2, 0xC4, 0x1B) : GetSysColor(COLOR_BTNSHADOW);
  for (int row = 0; row < kShieldHeight; row++) {
    // Straight sides down to two thirds, then narrowing to a point.
    int inset = row < 8 ? 0 : (row - 7);
    for (int half = 0; half < 2; half++) {
      bool top = row < kShieldHeight / 2;
      // Opposite quarters share a colour: upper left and lower right are blue, the other two
      // yellow.
      COLORREF c = (top == (half == 0)) ? blue : yellow;
      RECT r = {x + inset + half * (kShieldWidth / 2), y + row, 0, y + row + 1};
      r.right = half == 0 ? x + kShieldWidth / 2 : x + kShieldWidth - inset;
      if (r.right <= r.left) continue;
      HBRUSH br = CreateSolidBrush(c);
      FillRect(dc, &r, br);
      DeleteObject(br);
    }
  }
}

void paintButton(HWND h, Button* b, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  UINT type = buttonType(h);
  bool enabled = IsWindowEnabled(h);
  char text[512];
  GetWindowTextA(h, text, sizeof text);
  // The DC gets its old font back on each way out of this function, so a new early return has to
  // restore it too.
  HGDIOBJ oldFont = SelectObject(dc, fontOr(b->font));
  if (type == BS_OWNERDRAW) {
    UINT st = (b->pushed ? ODS_SELECTED : 0) | (b->focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    drawItem(h, dc, ODT_BUTTON, ODA_DRAWENTIRE, st, 0, 0);
    SelectObject(dc, oldFont);
    return;
  }
  // BS_PUSHLIKE gives a check box or radio button the face of a push button, so it takes the push
  // path below; its check is then shown by the face staying down.
  bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX ||
              (styleOf(h) & BS_PUSHLIKE);
  HBRUSH br = parentBrush(h, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (type == BS_GROUPBOX) {
    FillRect(dc, &r, br);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    RECT frame = r;
    // The frame starts half a text height lower, so that its top line runs through the middle of
    // the caption: with a height of 16 it begins at 8.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (text[0]) {
      RECT t = {r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
      RECT calc = t;
      DrawTextA(dc, text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
      // The caption's measured width and two pixels on either side are filled with the background,
      // which breaks the frame's line behind the text. An empty caption leaves the line whole.
      RECT back = {calc.left - 2, calc.top, calc.right + 2, calc.bottom};
      FillRect(dc, &back, br);
      SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
    SelectObject(dc, oldFont);
    return;
  }
  if (push) {
    bool def = type == BS_DEFPUSHBUTTON;
    RECT face = r;
    // The default button has a dark frame one pixel wide around it, and its face shrinks by that
    // pixel.
    if (def) {
      FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&face, -1, -1);
    }
    // A push-like check box or radio button stays down for as long as it is checked, not just
    // during the press.
    bool down = b->pushed || ((styleOf(h) & BS_PUSHLIKE) && b->check);
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    RECT t = face;
    if (down) OffsetRect(&t, 1, 1);
    if (b->shield) {
      // The shield and the text are centred together, the shield first.
      RECT calc = t;
      DrawTextA(dc, text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
      // Worked example: in a face 100 pixels wide with text 40 wide, the pair takes 10 + 4 + 40 =
      // 54, so the shield starts at 23 and the text at 37.
      int width = kShieldWidth + 4 + (calc.right - calc.left);
      int left = (t.left + t.right - width) / 2;
      // When the pair is wider than the button, the shield stays two pixels from the left edge and
      // the text loses its end instead.
      if (left < t.left + 2) left = t.left + 2;
      paintShield(dc, left, (t.top + t.bottom - kShieldHeight) / 2, enabled);
      t.left = left + kShieldWidth + 4;
      DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_LEFT | DT_VCENTER);
    } else {
      DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    if (b->focus) {
      RECT f = face;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
    SelectObject(dc, oldFont);
    return;
  }
  // Check boxes and radio buttons: the box, then the text beside it.
  FillRect(dc, &r, br);
  const int box = 13;
  bool left = (styleOf(h) & BS_LEFTTEXT) != 0;
  // The box is centred vertically: in a client area 21 high it starts at 4. BS_LEFTTEXT puts it at
  // the right edge and the text to its left.
  RECT boxR = {left ? r.right - box : r.left, (r.top + r.bottom - box) / 2, 0, 0};
  boxR.right = boxR.left + box;
  boxR.bottom = boxR.top + box;
  UINT st = isRadioType(type) ? DFCS_BUTTONRADIO : (b->check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK);
  if (b->check) st |= DFCS_CHECKED;
  if (b->pushed) st |= DFCS_PUSHED;
  if (!enabled) st |= DFCS_INACTIVE;
  DrawFrameControl(dc, &boxR, DFC_BUTTON, st);
  // Four pixels are kept between box and text on whichever side the text stands.
  RECT t = left ? RECT{r.left, r.top, r.right - box - 4, r.bottom} : RECT{r.left + box + 4, r.top, r.right, r.bottom};
  DrawTextA(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | (left ? DT_RIGHT : DT_LEFT));
  if (b->focus && text[0]) {
    RECT calc = t;
    DrawTextA(dc, text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    // DT_CALCRECT measures from the top of the rectangle, while DT_VCENTER drew the text in the
    // middle, so the measured height is centred again before the focus frame is drawn round it.
    int hgt = calc.bottom - calc.top;
    calc.top = (t.top + t.bottom - hgt) / 2;
    calc.bottom = calc.top + hgt;
    InflateRect(&calc, 1, 1);
    DrawFocusRect(dc, &calc);
  }
  SelectObject(dc, oldFont);
}

// The font, text, enabling and painting of a control that shows its text and is drawn whole by
// paint (buttons and statics).
template <class C>
LRESULT labelMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, C* c, void (*paint)(HWND, C*, HDC)) {
  switch (msg) {
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_SETTEXT: {
      // The default procedure stores the text; the paint functions read it back with
      // GetWindowTextA.
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Reporting the background as erased avoids flicker: the paint function covers what it needs
    // to itself.
    case WM_ERASEBKGND: return 1;
    // Whatever is not listed above is taken for a paint, so the callers must pass on just the
    // messages handled here.
    default: {  // WM_PAINT
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paint(h, c, dc);
      EndPaint(h, &ps);
      return 0;
    }
  }
}

LRESULT CALLBACK buttonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // At WM_NCCREATE this makes the state, and the message then runs through the switch to
  // DefWindowProcA, which stores the window's text. Null means that the window is not set up yet
  // or is being freed.
  Button* b = lifecycle<Button>(h, msg);
  if (!b) return DefWindowProcA(h, msg, wp, lp);
  // The type is read from the style for each message because BM_SETSTYLE may change it while the
  // button lives.
  UINT type = buttonType(h);
  switch (msg) {
    case WM_GETDLGCODE:
      // The dialog manager goes by these codes to find the default button, to move the default
      // frame between push buttons, and to treat radio buttons as a group.
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_USERBUTTON:
        case BS_PUSHBOX:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_ERASEBKGND:
    case WM_PAINT: return labelMessage(h, msg, wp, lp, b, paintButton);
    case WM_NCHITTEST:
      // A group box is a frame drawn around other controls: the mouse goes through it to them.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(h, msg, wp, lp);
    case WM_LBUTTONDBLCLK:
      // For these buttons the second press of a double click is just reported. For the others it
      // counts as a fresh press, so that quick clicking on a check box toggles it at each click.
      if (type == BS_OWNERDRAW || isRadioType(type) || (styleOf(h) & BS_NOTIFY)) {
        notify(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      // The focus moves first, so the notifications that this causes have gone out before the
      // press begins.
      SetFocus(h);
      SetCapture(h);
      b->tracking = true;
      b->pushed = true;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (b->tracking) {
        RECT r;
        GetClientRect(h, &r);
        bool in = PtInRect(&r, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // While the mouse is held, the button looks down just when the pointer is over it, and it
        // is redrawn only when that changes. The final value decides at WM_LBUTTONUP whether this
        // was a click.
        if (in != b->pushed) {
          b->pushed = in;
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (b->tracking) {
        // The outcome is saved and the flags cleared before ReleaseCapture, because that call
        // sends WM_CAPTURECHANGED back here. The parent is told last, when the button is already
        // in its resting state.
        bool click = b->pushed;
        b->tracking = false;
        b->pushed = false;
        ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        if (click) buttonClicked(h, b);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the capture (lp is the one that gains it), so the press is
      // dropped without a click.
      if (b->tracking && reinterpret_cast<HWND>(lp) != h) {
        b->tracking = false;
        b->pushed = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; once the button is down the repeats have no effect.
      if (wp == VK_SPACE && !b->pushed) {
        b->pushed = true;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_KEYUP:
      // The click happens when the space bar is released. While a mouse press is being tracked,
      // the key is ignored, as the mouse button's release will decide.
      if (wp == VK_SPACE && b->pushed && !b->tracking) {
        b->pushed = false;
        InvalidateRect(h, nullptr, TRUE);
        buttonClicked(h, b);
      }
      return 0;
    case WM_SETFOCUS:
      b->focus = true;
      InvalidateRect(h, nullptr, TRUE);
      if (styleOf(h) & BS_NOTIFY) notify(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focus = false;
      // Losing the focus cancels a press by the space bar, whose release would go to another
      // window. A mouse press goes on, because the capture still brings its messages here.
      if (b->pushed && !b->tracking) b->pushed = false;
      InvalidateRect(h, nullptr, TRUE);
      if (styleOf(h) & BS_NOTIFY) notify(h, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK: return isCheckType(type) || isRadioType(type) ? b->check : 0;
    case BM_SETCHECK:
      if (!isCheckType(type) && !isRadioType(type) && !(styleOf(h) & BS_PUSHLIKE)) return 0;
      // A three-state type caps the value at 2, so 5 becomes indeterminate; for the rest, any
      // nonzero value means checked.
      b->check = (type == BS_3STATE || type == BS_AUTO3STATE) ? std::min<UINT>(static_cast<UINT>(wp), 2)
                                                               : (wp ? BST_CHECKED : BST_UNCHECKED);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
      b->pushed = wp != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case BM_SETSTYLE: {
      // An owner-drawn button stays one when the dialog manager makes it the default.
      DWORD kept = type == BS_OWNERDRAW ? BS_OWNERDRAW : static_cast<DWORD>(wp) & BS_TYPEMASK;
      // Only the type bits are replaced; the other style bits, such as WS_GROUP and BS_NOTIFY,
      // stay as they were.
      DWORD s = (styleOf(h) & ~BS_TYPEMASK) | kept;
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(s));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      // This goes straight to the click without drawing the button down, and does nothing for a
      // disabled button or a group box.
      if (IsWindowEnabled(h) && type != BS_GROUPBOX) buttonClicked(h, b);
      return 0;
    case BCM_SETSHIELD:
      b->shield = lp != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 1;
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(b->image);
    case BM_SETIMAGE: {
      // The previous handle goes back to the caller, who stays responsible for it: the button
      // keeps the handle but does not free it.
      HANDLE old = b->image;
      b->image = reinterpret_cast<HANDLE>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- static -------------------------------------------------------------------------------

struct Static {
  HFONT font = nullptr;
  // An icon or a bitmap, according to the style. The control does not own it and does not free it
  // when it goes.
  HANDLE image = nullptr;
};

void paintStatic(HWND h, Static* s, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  DWORD style = styleOf(h);
  UINT type = style & SS_TYPEMASK;
  // BF_ADJUST shrinks r to the inside of the edge, so the fills that follow leave the sunken
  // border intact.
  if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  auto sysFill = [&](int colour, bool frame) {
    HBRUSH b = GetSysColorBrush(colour);
    if (frame) FrameRect(dc, &r, b);
    else FillRect(dc, &r, b);
  };
  // The rectangles, frames, etched lines and owner-drawn statics are finished here, without asking
  // the parent for a brush; the bitmap, icon and text types go on below.
  switch (type) {
    case SS_BLACKRECT: sysFill(COLOR_WINDOWFRAME, false); return;
    case SS_GRAYRECT: sysFill(COLOR_BACKGROUND, false); return;
    case SS_WHITERECT: sysFill(COLOR_WINDOW, false); return;
    case SS_BLACKFRAME: sysFill(COLOR_WINDOWFRAME, true); return;
    case SS_GRAYFRAME: sysFill(COLOR_BACKGROUND, true); return;
    case SS_WHITEFRAME: sysFill(COLOR_WINDOW, true); return;
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    case SS_OWNERDRAW: drawItem(h, dc, ODT_STATIC, ODA_DRAWENTIRE, IsWindowEnabled(h) ? 0 : ODS_DISABLED, 0, 0); return;
    default: break;
  }
  HBRUSH br = parentBrush(h, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &r, br);
  if (type == SS_BITMAP) {
    if (!s->image) return;
    BITMAP bm{};
    GetObjectA(s->image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    // The bitmap has to be selected out again before the memory DC is deleted, as it still belongs
    // to the program.
    HGDIOBJ old = SelectObject(mem, s->image);
    // Centring takes half the spare room: a bitmap 32 wide in a client area of 100 starts at 34. A
    // larger bitmap gets a negative start and loses both sides evenly.
    int x = (style & SS_CENTERIMAGE) ? (r.right - bm.bmWidth) / 2 : 0;
    int y = (style & SS_CENTERIMAGE) ? (r.bottom - bm.bmHeight) / 2 : 0;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
  if (type == SS_ICON) {
    IconPicture pic;
    // Without an icon, or with one whose size cannot be read, the background already filled is all
    // that shows.
    if (!s->image || !iconPicture(static_cast<HICON>(s->image), &pic)) return;
    // This style stretches the icon to the client area; otherwise the zero sizes passed below draw
    // it at its own size.
    if (style & SS_REALSIZECONTROL) {
      DrawIconEx(dc, 0, 0, static_cast<HICON>(s->image), r.right, r.bottom, 0, nullptr, DI_NORMAL);
    } else {
      int x = (style & SS_CENTERIMAGE) ? (r.right - pic.w) / 2 : 0;
      int y = (style & SS_CENTERIMAGE) ? (r.bottom - pic.h) / 2 : 0;
      DrawIconEx(dc, x, y, static_cast<HICON>(s->image), 0, 0, 0, nullptr, DI_NORMAL);
    }
    return;
  }
  char text[1024];
  GetWindowTextA(h, text, sizeof text);
  UINT fmt = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER: fmt |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: fmt |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: fmt |= DT_SINGLELINE; break;
    // This type breaks lines only where the text has line breaks, since neither DT_SINGLELINE nor
    // DT_WORDBREAK is set.
    case SS_LEFTNOWORDWRAP: break;
    default: fmt |= DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  // On a text static this style centres the text vertically. DrawTextA can do that for a single
  // line only, so word wrap is taken out again.
  if (style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  HGDIOBJ oldFont = SelectObject(dc, fontOr(s->font));
  SetBkMode(dc, TRANSPARENT);
  // An enabled static keeps the text colour that its parent put into dc along with the brush; grey
  // replaces it for a disabled one.
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(dc, text, -1, &r, fmt);
  SelectObject(dc, oldFont);
}

// An icon static takes its icon and, unless it centres it or stretches it to its own size, the
// icon's size; the old icon.
HANDLE staticSetIcon(HWND h, Static* s, HANDLE icon) {
  HANDLE old = s->image;
  s->image = icon;
  DWORD style = styleOf(h);
  IconPicture pic;
  // The window is resized just for an icon static with neither of the two size styles and an icon
  // whose size is known. Clearing the icon with null keeps the present size.
  if ((style & SS_TYPEMASK) == SS_ICON && !(style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) && icon &&
      iconPicture(static_cast<HICON>(icon), &pic)) {
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    // The borders are the difference between window and client area, and they are added so that
    // the client area gets the icon's size. A window 24 wide with a client area of 20 becomes 36
    // wide for a 32-pixel icon.
    int extraW = (wr.right - wr.left) - cr.right, extraH = (wr.bottom - wr.top) - cr.bottom;
    SetWindowPos(h, nullptr, 0, 0, pic.w + extraW, pic.h + extraH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

LRESULT CALLBACK staticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Static* s = lifecycle<Static>(h, msg);
  if (!s) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
    case WM_GETFONT:
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_ERASEBKGND:
    case WM_PAINT: return labelMessage(h, msg, wp, lp, s, paintStatic);
    case WM_LBUTTONDOWN:
      // Clicks are reported to the parent only when the static has SS_NOTIFY.
      if (styleOf(h) & SS_NOTIFY) notify(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (styleOf(h) & SS_NOTIFY) notify(h, STN_DBLCLK);
      return 0;
    case WM_CREATE: {
      // An icon static names its icon by its text ("#101" or a name) in the module given.
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      if ((cs->style & SS_TYPEMASK) == SS_ICON && cs->lpszName && cs->lpszName[0] && cs->hInstance) {
        const char* name = cs->lpszName;
        LPCSTR res = name;
        // For "#101" the number after the sign becomes the resource id 101; other text is passed
        // as a resource name.
        if (name[0] == '#') res = MAKEINTRESOURCEA(atoi(name + 1));
        // A shared icon stays in the system's care, so nobody has to destroy it when the static
        // goes. Without SS_REALSIZEIMAGE the system's standard icon size is asked for, not the
        // picture's own.
        UINT how = LR_SHARED | ((cs->style & SS_REALSIZEIMAGE) ? 0 : LR_DEFAULTSIZE);
        if (HANDLE icon = LoadImageA(cs->hInstance, res, IMAGE_ICON, 0, 0, how)) staticSetIcon(h, s, icon);
      }
      return 0;
    }
    case STM_SETICON: return reinterpret_cast<LRESULT>(staticSetIcon(h, s, reinterpret_cast<HANDLE>(wp)));
    case STM_SETIMAGE: {
      UINT type = styleOf(h) & SS_TYPEMASK;
      // An icon for an icon static goes the same way as STM_SETICON, so the window takes its size
      // here too.
      if (wp == IMAGE_ICON && type == SS_ICON) return reinterpret_cast<LRESULT>(staticSetIcon(h, s, reinterpret_cast<HANDLE>(lp)));
      // Kinds other than bitmap and icon are refused with zero, and the present image stays.
      if (wp != IMAGE_BITMAP && wp != IMAGE_ICON) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->image);
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- edit ---------------------------------------------------------------------------------

struct Edit {
  std::string text;  // lines end in CR LF in a multi-line edit
  // Both are byte offsets into text, from 0 to its size. The caret may lie before the anchor, so
  // code that needs a range takes the smaller and the larger of the two.
  int anchor = 0, caret = 0;  // the selection runs between them
  // The greatest number of bytes that editReplace lets the text reach. WM_SETTEXT and the text
  // given at creation are not held to it.
  int limit = 30000;
  int firstLine = 0, scrollX = 0;  // pixels scrolled to the left
  // focus also tells whether the system caret belongs to this window: it is created at WM_SETFOCUS
  // and destroyed at WM_KILLFOCUS.
  bool modified = false, focus = false, tracking = false;
  HFONT font = nullptr;
};

bool multi(HWND h) { return (styleOf(h) & ES_MULTILINE) != 0; }
bool readOnly(HWND h) { return (styleOf(h) & ES_READONLY) != 0; }

// Line starts of the text (offsets); one line for a single-line edit.
std::vector<int> lineStarts(const Edit* e, bool ml) {
  // The first line is always there, so starts[0] exists even for empty text. For "ab\r\ncd" the
  // result is {0, 4}; a CR LF at the very end adds an empty last line.
  std::vector<int> v{0};
  if (!ml) return v;
  for (size_t i = 0; i + 1 < e->text.size(); i++)
    if (e->text[i] == '\r' && e->text[i + 1] == '\n') v.push_back(static_cast<int>(i + 2));
  return v;
}
int lineOf(const std::vector<int>& starts, int pos) {
  int l = 0;
  for (size_t i = 0; i < starts.size(); i++)
    if (starts[i] <= pos) l = static_cast<int>(i);
  return l;
}
int lineEnd(const Edit* e, const std::vector<int>& starts, int line) {
  if (line + 1 < static_cast<int>(starts.size())) return starts[line + 1] - 2;
  return static_cast<int>(e->text.size());
}

struct EditMetrics {
  int lineHeight;
  RECT area;  // the text's rectangle in the client area
};

EditMetrics editMetrics(HWND h, Edit* e, HDC dc) {
  TEXTMETRICA tm{};
  // The font is selected and put back here, so a caller can use this with or without the edit's
  // font in dc.
  HGDIOBJ old = SelectObject(dc, fontOr(e->font));
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  EditMetrics m;
  // The line height is a divisor in editHit and editScrollToCaret, so it must not be zero.
  m.lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
  GetClientRect(h, &m.area);
  InflateRect(&m.area, -1, 0);
  // A single line is centred in a taller box: with a client height of 24 and a line of 16 the
  // text's area runs from 4 to 20. Multi-line text begins at the top.
  if (!multi(h) && m.area.bottom - m.area.top > m.lineHeight) {
    int top = (m.area.bottom - m.area.top - m.lineHeight) / 2;
    m.area.top += top;
    m.area.bottom = m.area.top + m.lineHeight;
  }
  return m;
}

// The width of the bytes from from up to but not including to, in the font selected in dc; callers
// select the edit's font first. An empty or reversed range is zero wide.
int textX(HDC dc, const std::string& s, int from, int to) {
  if (to <= from) return 0;
  SIZE sz{};
  GetTextExtentPoint32A(dc, s.data() + from, to - from, &sz);
  return sz.cx;
}

// The shown text of a line (asterisks for a password).
std::string shown(HWND h, const Edit* e) {
  // One asterisk stands for each byte, so offsets into the real text are valid in the shown text
  // as well.
  if (styleOf(h) & ES_PASSWORD) return std::string(e->text.size(), '*');
  return e->text;
}

void editCaret(HWND h, Edit* e) {
  // The system caret is shared by the windows of a thread, so without the focus SetCaretPos would
  // move some other window's caret.
  if (!e->focus) return;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, fontOr(e->font));
  EditMetrics m = editMetrics(h, e, dc);
  bool ml = multi(h);
  auto starts = lineStarts(e, ml);
  int line = lineOf(starts, e->caret);
  std::string s = shown(h, e);
  // The horizontal place is the width of the line up to the caret, less the pixels scrolled away.
  // Since it depends on scrollX and firstLine, callers that may scroll do so before they call
  // this.
  int x = m.area.left + textX(dc, s, starts[line], e->caret) - e->scrollX;
  int y = m.area.top + (line - e->firstLine) * m.lineHeight;
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  SetCaretPos(x, y);
}

// Scrolls so that the caret can be seen.
void editScrollToCaret(HWND h, Edit* e) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, fontOr(e->font));
  EditMetrics m = editMetrics(h, e, dc);
  bool ml = multi(h);
  auto starts = lineStarts(e, ml);
  int line = lineOf(starts, e->caret);
  int x = textX(dc, shown(h, e), starts[line], e->caret);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int width = std::max(1, static_cast<int>(m.area.right - m.area.left));
  int rows = std::max(1, static_cast<int>((m.area.bottom - m.area.top) / m.lineHeight));
  // The caret is brought in with a quarter of the width to spare, so that typing on does not
  // scroll at each character. With a width of 100 and the caret at 130, scrollX becomes 55 and the
  // caret shows at 75.
  if (x - e->scrollX > width - 1) e->scrollX = x - width + width / 4;
  // The same margin applies to the left, but not beyond the start of the line: with scrollX at 55
  // and the caret at 40, scrollX becomes 15.
  if (x < e->scrollX) e->scrollX = std::max(0, x - width / 4);
  if (line < e->firstLine) e->firstLine = line;
  if (line >= e->firstLine + rows) e->firstLine = line - rows + 1;
}

void editChanged(HWND h, Edit* e, bool user) {
  // A change by the program leaves the modified flag as it is and sends no notification from here;
  // one by the user sets the flag and sends EN_UPDATE, then EN_CHANGE.
  e->modified = e->modified || user;
  editScrollToCaret(h, e);
  InvalidateRect(h, nullptr, TRUE);
  editCaret(h, e);
  if (user) {
    notify(h, EN_UPDATE);
    notify(h, EN_CHANGE);
  }
}

// Replaces the selection by s (the limit allowing); false when nothing could be inserted.
bool editReplace(HWND h, Edit* e, std::string s, bool user) {
  int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
  DWORD style = styleOf(h);
  if (!multi(h)) {
    // A single-line edit takes just the part before the first line break, whether the text is
    // typed, pasted or sent by the program.
    size_t cut = s.find_first_of("\r\n");
    if (cut != std::string::npos) s.resize(cut);
  }
  if (style & ES_UPPERCASE)
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (style & ES_LOWERCASE)
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The selected bytes are about to go, so they count as free. With a limit of 10 and 8 bytes of
  // text, 3 of them selected, there is room for 5.
  int room = e->limit - (static_cast<int>(e->text.size()) - (b - a));
  bool full = static_cast<int>(s.size()) > room;
  // Text that is too long is cut to the room left. The room is negative when the limit was lowered
  // below the present length; then nothing goes in, but the selection is still removed.
  if (full) s.resize(static_cast<size_t>(std::max(room, 0)));
  // Replacing nothing by nothing, such as a deletion with no selection, does not count as a change
  // by the user.
  bool changes = a != b || !s.empty();
  e->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), s);
  // The selection collapses to a caret behind the inserted text.
  e->anchor = e->caret = a + static_cast<int>(s.size());
  editChanged(h, e, user && changes);
  if (full) notify(h, EN_MAXTEXT);
  return !full || !s.empty();
}

void editCopy(HWND h, Edit* e) {
  int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
  // A password cannot be copied out, and an empty selection leaves the clipboard's present content
  // alone.
  if (a == b || (styleOf(h) & ES_PASSWORD)) return;
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(b - a + 1));
  if (mem) {
    char* p = static_cast<char*>(GlobalLock(mem));
    memcpy(p, e->text.data() + a, static_cast<size_t>(b - a));
    p[b - a] = 0;
    GlobalUnlock(mem);
    // Once the clipboard accepts the memory it owns it; the block is freed here only when that
    // fails.
    if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
  }
  CloseClipboard();
}

void editPaste(HWND h, Edit* e) {
  if (readOnly(h) || !OpenClipboard(h)) return;
  std::string s;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) s = p;
    GlobalUnlock(mem);
  }
  // The text has been copied, so the clipboard is closed before editReplace, whose notifications
  // run the parent's code while it might want the clipboard itself.
  CloseClipboard();
  if (!s.empty()) editReplace(h, e, s, true);
}

// The text offset at a client point.
int editHit(HWND h, Edit* e, POINT pt) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, fontOr(e->font));
  EditMetrics m = editMetrics(h, e, dc);
  bool ml = multi(h);
  auto starts = lineStarts(e, ml);
  int line = ml ? e->firstLine + (pt.y - m.area.top) / m.lineHeight : 0;
  // A point above or below the text is brought to the first or last line.
  line = std::max(0, std::min(line, static_cast<int>(starts.size()) - 1));
  std::string s = shown(h, e);
  int from = starts[line], to = lineEnd(e, starts, line);
  int x = pt.x - m.area.left + e->scrollX, best = from;
  for (int i = from; i <= to; i++) {
    int w = textX(dc, s, from, i);
    // A click goes to the nearer side of a character. With characters 8 pixels wide, x = 11 lies
    // left of the second one's middle (12) and gives offset 1, while x = 13 gives 2. Past the last
    // character the loop runs out with the end of the line.
    int next = i < to ? textX(dc, s, from, i + 1) : w;
    best = i;
    if (x < (w + next) / 2) break;
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return best;
}

void paintEdit(HWND h, Edit* e, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  bool disabled = !IsWindowEnabled(h);
  // A read-only or disabled edit asks for its colours as a static does, so the parent can tell it
  // from one that can be typed in.
  HBRUSH br = parentBrush(h, dc, readOnly(h) || disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // This must follow parentBrush, because the parent sets its text colour in dc while it answers.
  COLORREF ink = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  FillRect(dc, &r, br);
  HGDIOBJ oldFont = SelectObject(dc, fontOr(e->font));
  EditMetrics m = editMetrics(h, e, dc);
  bool ml = multi(h);
  auto starts = lineStarts(e, ml);
  std::string s = shown(h, e);
  int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
  // The selection is hidden while the focus is elsewhere, unless ES_NOHIDESEL keeps it visible.
  bool showSel = a != b && (e->focus || (styleOf(h) & ES_NOHIDESEL));
  IntersectClipRect(dc, m.area.left, m.area.top, m.area.right, m.area.bottom);
  SetBkMode(dc, TRANSPARENT);
  for (int line = e->firstLine; line < static_cast<int>(starts.size()); line++) {
    int y = m.area.top + (line - e->firstLine) * m.lineHeight;
    if (y >= m.area.bottom) break;
    int from = starts[line], to = lineEnd(e, starts, line);
    int x0 = m.area.left - e->scrollX;
    SetTextColor(dc, ink);
    TextOutA(dc, x0, y, s.data() + from, to - from);
    // The selection is cut to this line: for a line from 4 to 10 and a selection from 6 to 20, the
    // bytes 6 to 10 are highlighted. The line is first drawn whole in the normal colour and the
    // selected part is drawn over it.
    int sa = std::max(a, from), sb = std::min(b, to);
    if (showSel && sa < sb) {
      int xa = x0 + textX(dc, s, from, sa), xb = x0 + textX(dc, s, from, sb);
      RECT sr = {xa, y, xb, y + m.lineHeight};
      FillRect(dc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      TextOutA(dc, xa, y, s.data() + sa, sb - sa);
    }
  }
  SelectObject(dc, oldFont);
}

// Moves the caret (and with extend the selection's free end) by a key.
void editKey(HWND h, Edit* e, UINT vk) {
  // GetKeyState gives a negative value while the key is down.
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool ml = multi(h);
  auto starts = lineStarts(e, ml);
  int n = static_cast<int>(e->text.size());
  int pos = e->caret, line = lineOf(starts, pos);
  switch (vk) {
    case VK_LEFT:
      // With a selection and no Shift, Left does not step but drops the selection and goes to its
      // start; Right goes to its end. Otherwise both move one byte, or over a whole CR LF, so the
      // caret is not left between the two.
      if (!shift && e->anchor != e->caret) pos = std::min(e->anchor, e->caret);
      else if (pos > 0) pos -= (pos >= 2 && e->text[pos - 1] == '\n' && e->text[pos - 2] == '\r') ? 2 : 1;
      break;
    case VK_RIGHT:
      if (!shift && e->anchor != e->caret) pos = std::max(e->anchor, e->caret);
      else if (pos < n) pos += (pos + 1 < n && e->text[pos] == '\r' && e->text[pos + 1] == '\n') ? 2 : 1;
      break;
    case VK_HOME: pos = ctrl ? 0 : starts[line]; break;
    case VK_END: pos = ctrl ? n : lineEnd(e, starts, line); break;
    case VK_UP:
    case VK_DOWN: {
      if (!ml) return;
      int to = line + (vk == VK_UP ? -1 : 1);
      if (to < 0 || to >= static_cast<int>(starts.size())) return;
      // Up and Down keep the offset within the line, counted in bytes and not in pixels, and stop
      // at the end of a shorter line. With starts {0, 10}, caret 7 and a second line of 3 bytes,
      // Down goes to 13.
      pos = std::min(starts[to] + (pos - starts[line]), lineEnd(e, starts, to));
      break;
    }
    case VK_DELETE:
      if (readOnly(h)) return;
      // Shift+Delete is a cut: the selection is copied before it is removed.
      if (shift) {
        editCopy(h, e);
      } else if (e->anchor == e->caret) {
        if (pos >= n) return;
        // With no selection, the next character (or the whole line break) is selected by moving
        // the anchor, and editReplace then removes it like any other selection.
        e->anchor = pos + ((pos + 1 < n && e->text[pos] == '\r') ? 2 : 1);
      }
      editReplace(h, e, "", true);
      return;
    default: return;
  }
  e->caret = pos;
  // With Shift the anchor stays behind, and the range between it and the new caret is the
  // selection.
  if (!shift) e->anchor = pos;
  editScrollToCaret(h, e);
  InvalidateRect(h, nullptr, TRUE);
  editCaret(h, e);
}

void editChar(HWND h, Edit* e, UINT ch) {
  // The editing shortcuts arrive as control characters. Copy and select-all come before the
  // read-only check, so they work in a read-only edit too.
  switch (ch) {
    case 0x03: editCopy(h, e); return;  // Ctrl+C
    case 0x16: editPaste(h, e); return;  // Ctrl+V
    case 0x18:                          // Ctrl+X
      if (readOnly(h)) return;
      editCopy(h, e);
      editReplace(h, e, "", true);
      return;
    case 0x01:  // Ctrl+A
      e->anchor = 0;
      e->caret = static_cast<int>(e->text.size());
      InvalidateRect(h, nullptr, TRUE);
      editCaret(h, e);
      return;
    default: break;
  }
  if (readOnly(h)) return;
  if (ch == VK_BACK) {
    if (e->anchor == e->caret) {
      if (e->caret == 0) return;
      // Backspace selects the character before the caret, or both bytes of a CR LF, and lets
      // editReplace take it out.
      e->anchor = e->caret - ((e->caret >= 2 && e->text[e->caret - 1] == '\n' && e->text[e->caret - 2] == '\r') ? 2 : 1);
    }
    editReplace(h, e, "", true);
    return;
  }
  if (ch == '\r') {
    // Return starts a new line in a multi-line edit and does nothing in a single-line one.
    if (multi(h)) editReplace(h, e, "\r\n", true);
    return;
  }
  if (ch < ' ' && ch != '\t') return;
  if (ch == '\t' && !multi(h)) return;
  // ES_NUMBER is applied to typed characters here; pasted text goes straight to editReplace and is
  // not filtered.
  if ((styleOf(h) & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
    MessageBeep(0);
    return;
  }
  editReplace(h, e, std::string(1, static_cast<char>(ch)), true);
}

LRESULT CALLBACK editProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The edit keeps its text in its own state, and WM_GETTEXT and WM_GETTEXTLENGTH answer from
  // there, not from the text that the default procedure stores.
  Edit* e = lifecycle<Edit>(h, msg);
  if (!e) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      // A window name may be a resource number in place of a pointer, which must not be read as a
      // string.
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->text = cs->lpszName;
      if (!multi(h)) {
        size_t cut = e->text.find_first_of("\r\n");
        if (cut != std::string::npos) e->text.resize(cut);
      }
      return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (multi(h)) {
        // The dialog manager passes the message that it is asking about in lp; a plain query has
        // null there.
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        bool tabOrEsc = m && m->message == WM_KEYDOWN && (m->wParam == VK_TAB || m->wParam == VK_ESCAPE);
        bool ret = m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN;
        // A multi-line edit takes the keys except those that the dialog needs: Tab, Escape, and
        // also Return when the edit is read-only or lacks ES_WANTRETURN, so that Return can press
        // the default button.
        if (!tabOrEsc && !(ret && (readOnly(h) || !(styleOf(h) & ES_WANTRETURN)))) code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_SETTEXT: {
      e->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if (!multi(h)) {
        size_t cut = e->text.find_first_of("\r\n");
        if (cut != std::string::npos) e->text.resize(cut);
      }
      // The old offsets may lie beyond the new text, so they are reset before editChanged measures
      // and scrolls.
      e->anchor = e->caret = 0;
      e->firstLine = e->scrollX = 0;
      e->modified = false;
      DefWindowProcA(h, msg, wp, lp);
      editChanged(h, e, false);
      // Setting the text does not count as a change by the user, but a single-line edit still
      // tells its parent; a multi-line one stays silent.
      if (!multi(h)) {
        notify(h, EN_UPDATE);
        notify(h, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lp);
      if (!buf || wp == 0) return 0;
      // One byte of the buffer is kept for the terminator: with a size of 5, "abcdef" gives "abcd"
      // and the result 4.
      size_t n = std::min(e->text.size(), static_cast<size_t>(wp) - 1);
      memcpy(buf, e->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.size());
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintEdit(h, e, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFOCUS: {
      // The flag has to be set before editCaret, which does nothing without it, and the caret has
      // to be created before it is placed and shown.
      e->focus = true;
      HDC dc = GetDC(h);
      EditMetrics m = editMetrics(h, e, dc);
      ReleaseDC(h, dc);
      CreateCaret(h, nullptr, 1, m.lineHeight);
      editCaret(h, e);
      ShowCaret(h);
      InvalidateRect(h, nullptr, TRUE);
      notify(h, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      e->focus = false;
      DestroyCaret();
      InvalidateRect(h, nullptr, TRUE);
      notify(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The focus comes first, since WM_SETFOCUS creates the caret that editCaret moves further
      // down.
      if (GetFocus() != h) SetFocus(h);
      int at = editHit(h, e, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      e->caret = at;
      // With Shift the anchor stays, so the click extends the selection; otherwise it starts a new
      // one.
      if (!(wp & MK_SHIFT)) e->anchor = at;
      e->tracking = true;
      SetCapture(h);
      InvalidateRect(h, nullptr, TRUE);
      editCaret(h, e);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->tracking) {
        int at = editHit(h, e, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (at != e->caret) {
          // Dragging moves just the caret end of the selection, and scrolls when the pointer goes
          // past the visible text.
          e->caret = at;
          editScrollToCaret(h, e);
          InvalidateRect(h, nullptr, TRUE);
          editCaret(h, e);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) {
        e->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: e->tracking = false; return 0;
    case WM_KEYDOWN: editKey(h, e, static_cast<UINT>(wp)); return 0;
    case WM_CHAR: editChar(h, e, static_cast<UINT>(wp)); return 0;
    case WM_CUT:
      if (!readOnly(h)) {
        editCopy(h, e);
        editReplace(h, e, "", false);
      }
      return 0;
    case WM_COPY: editCopy(h, e); return 0;
    case WM_PASTE: editPaste(h, e); return 0;
    case WM_CLEAR:
      if (!readOnly(h)) editReplace(h, e, "", false);
      return 0;
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(e->anchor, e->caret)), b = static_cast<DWORD>(std::max(e->anchor, e->caret));
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      // The result has 16 bits for each end, so offsets above 65535 are capped in it; the two
      // pointers receive the full values.
      return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      int n = static_cast<int>(e->text.size());
      int a = static_cast<int>(wp), b = static_cast<int>(lp);
      if (a == -1) {
        e->anchor = e->caret;  // no selection, the caret stays
      } else {
        // A negative value or one beyond the text means the end, so 0 and -1 select everything.
        // The anchor may be the larger of the two, which leaves the caret at the front.
        if (a < 0 || a > n) a = n;
        if (b < 0 || b > n) b = n;
        e->anchor = a;
        e->caret = b;
      }
      editScrollToCaret(h, e);
      InvalidateRect(h, nullptr, TRUE);
      editCaret(h, e);
      return 0;
    }
    case EM_REPLACESEL: editReplace(h, e, lp ? reinterpret_cast<const char*>(lp) : "", false); return 0;
    // Zero asks for the greatest limit. Larger values are capped so that the limit fits in an int.
    case EM_LIMITTEXT: e->limit = wp ? static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return e->limit;
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wp != 0; return 0;
    case EM_SETREADONLY: {
      DWORD s = styleOf(h);
      // The style bit itself is the read-only state; readOnly reads it afresh at each use, so
      // nothing else needs updating.
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(wp ? (s | ES_READONLY) : (s & ~ES_READONLY)));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_CANUNDO: return FALSE;
    case EM_SCROLLCARET:
      editScrollToCaret(h, e);
      InvalidateRect(h, nullptr, TRUE);
      editCaret(h, e);
      return TRUE;
    case EM_GETFIRSTVISIBLELINE: return multi(h) ? e->firstLine : 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(lineStarts(e, multi(h)).size());
    case EM_LINEINDEX: {
      auto starts = lineStarts(e, multi(h));
      // -1 asks for the line with the caret; a line that does not exist gives -1 back.
      int line = static_cast<int>(wp) == -1 ? lineOf(starts, e->caret) : static_cast<int>(wp);
      return line >= 0 && line < static_cast<int>(starts.size()) ? starts[line] : -1;
    }
    case EM_LINEFROMCHAR: {
      auto starts = lineStarts(e, multi(h));
      // -1 asks for the line on which the selection starts.
      int pos = static_cast<int>(wp) == -1 ? std::min(e->anchor, e->caret) : static_cast<int>(wp);
      return lineOf(starts, std::min(pos, static_cast<int>(e->text.size())));
    }
    case EM_LINELENGTH: {
      auto starts = lineStarts(e, multi(h));
      int pos = static_cast<int>(wp);
      // For "abcd\r\nefgh" with the selection from 2 to 8, two bytes remain before it and two
      // after it, so the result is 4.
      if (pos == -1) {
        // The unselected characters of the lines the selection touches.
        int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
        int la = lineOf(starts, a), lb = lineOf(starts, b);
        return (a - starts[la]) + (lineEnd(e, starts, lb) - b);
      }
      // The message names a character offset, not a line number, and gets the length of the line
      // that contains it.
      int line = lineOf(starts, std::min(pos, static_cast<int>(e->text.size())));
      return lineEnd(e, starts, line) - starts[line];
    }
    case EM_GETLINE: {
      auto starts = lineStarts(e, multi(h));
      int line = static_cast<int>(wp);
      char* buf = reinterpret_cast<char*>(lp);
      if (!buf || line < 0 || line >= static_cast<int>(starts.size())) return 0;
      // The caller puts the buffer's size into its first word, so it has to be read before the
      // copy overwrites it.
      WORD room = *reinterpret_cast<WORD*>(buf);
      int n = std::min<int>(room, lineEnd(e, starts, line) - starts[line]);
      memcpy(buf, e->text.data() + starts[line], static_cast<size_t>(n));  // not terminated
      return n;
    }
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- list box -----------------------------------------------------------------------------
// Owner-drawn list boxes ask their parent for item heights (WM_MEASUREITEM: once for a fixed
// height, per item for variable heights) and have it draw each item (WM_DRAWITEM): whole items
// when painting, and at once the items whose selection (ODA_SELECT) or focus (ODA_FOCUS)
// changes.  Without LBS_HASSTRINGS an item is its data: sorted by WM_COMPAREITEM, found by
// equal data.  Items with data are announced to the parent when they go (WM_DELETEITEM).

struct ListBox {
  struct Item {
    std::string text;
    // The owner's value for the item. In an owner-drawn list without strings it is the item
    // itself, and text stays empty.
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0;  // variable heights: the item's own
  };
  std::vector<Item> items;
  int cur = -1;  // the selection (single) or the focused item (multiple)
  // The index of the first item shown. lbSetTop keeps it between 0 and lbMaxTop, and positions on
  // the screen are counted from it.
  int top = 0;
  // The height shared by the items unless heights are variable. Zero means not known yet:
  // lbItemHeight then takes it from the font and keeps it.
  int itemHeight = 0;
  HFONT font = nullptr;
  bool tracking = false;
  bool vscroll = false;  // made with a vertical scroll bar, shown while there is something to scroll
  int extent = 0;        // the width the owner says the items need (kept and told back, not scrolled)
};

bool lbMulti(HWND h) { return (styleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool lbOwnerDraw(HWND h) { return (styleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool lbVariable(HWND h) { return (styleOf(h) & LBS_OWNERDRAWVARIABLE) != 0; }
bool lbOwnerData(HWND h) { return lbOwnerDraw(h) && !(styleOf(h) & LBS_HASSTRINGS); }

// The height of the list's font.
int lbFontHeight(HWND h, ListBox* l) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, fontOr(l->font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max(1, static_cast<int>(tm.tmHeight));
}

int lbItemHeight(HWND h, ListBox* l) {
  // WM_SETFONT resets the kept height to zero for a list that is not owner-drawn, which brings a
  // new font's height in here.
  if (!l->itemHeight) l->itemHeight = lbFontHeight(h, l);
  return l->itemHeight;
}

int lbHeightOf(HWND h, ListBox* l, int i) {
  // An index outside the list falls through to the fixed height, so a question about an empty list
  // still gets an answer.
  if (lbVariable(h) && i >= 0 && i < static_cast<int>(l->items.size())) return l->items[static_cast<size_t>(i)].height;
  return lbItemHeight(h, l);
}

int lbClientHeight(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r.bottom;
}

// The top of item i in client coordinates.
int lbRowTop(HWND h, ListBox* l, int i) {
  int y = 0;
  // With equal heights this is a multiplication: for top 3 and a height of 16, item 5 starts at 32
  // and item 1 at -32.
  if (!lbVariable(h)) return (i - l->top) * lbItemHeight(h, l);
  // With variable heights the items between top and i are added up. One of the two loops runs:
  // this one for items below the top, the next for items scrolled off above it, which get a
  // negative place.
  for (int k = l->top; k < i; k++) y += lbHeightOf(h, l, k);
  for (int k = i; k < l->top; k++) y -= lbHeightOf(h, l, k);
  return y;
}

// How many items from top fit wholly (at least one).
int lbRowsFrom(HWND h, ListBox* l, int top) {
  int ch = lbClientHeight(h);
  // At least one row is reported, so that paging moves and the scroll bar's page is not zero even
  // in a very low window.
  if (!lbVariable(h)) return std::max(1, ch / lbItemHeight(h, l));
  int n = static_cast<int>(l->items.size()), y = 0, rows = 0;
  for (int i = top; i < n && y + lbHeightOf(h, l, i) <= ch; i++, rows++) y += lbHeightOf(h, l, i);
  if (top + rows >= n) {  // past the last item: the rows the last item's height would give
    // The empty space below the items counts as rows too. In a client area 100 high with two items
    // of 30 left, the remaining 40 would hold one more, so the result is 3.
    int rest = ch - y, ih = n ? lbHeightOf(h, l, n - 1) : lbItemHeight(h, l);
    rows += ih > 0 ? rest / ih : 0;
  }
  return std::max(1, rows);
}

int lbRows(HWND h, ListBox* l) { return lbRowsFrom(h, l, l->top); }

// The first top item that shows item last wholly at the bottom (or as much as fits).
int lbTopEndingAt(HWND h, ListBox* l, int last) {
  // The walk goes up from last while whole items still fit. For heights 20, 30, 40 and 50 in a
  // client area of 100, items 3 and 2 take 90 and item 1 does not fit, so the top is 2.
  int ch = lbClientHeight(h), y = 0, t = last;
  while (t >= 0 && y + lbHeightOf(h, l, t) <= ch) y += lbHeightOf(h, l, t--);
  // When item last alone is too high the walk does not move, and the smaller value makes that item
  // the top.
  return std::min(last, t + 1);
}

int lbMaxTop(HWND h, ListBox* l) {
  int n = static_cast<int>(l->items.size());
  if (!n) return 0;
  // Ten items with six rows can scroll to top 4, where the last item stands at the bottom. A list
  // that fits gives 0.
  if (!lbVariable(h)) return std::max(0, n - lbRows(h, l));
  return lbTopEndingAt(h, l, n - 1);
}

// The item at a client y (-1: none).
int lbItemAt(HWND h, ListBox* l, int y) {
  // Points above the list or below its last item hit nothing.
  if (y < 0) return -1;
  int n = static_cast<int>(l->items.size()), at = 0;
  for (int i = l->top; i < n; i++) {
    at += lbHeightOf(h, l, i);
    if (y < at) return i;
  }
  return -1;
}

void lbScrollBar(HWND h, ListBox* l) {
  if (!l->vscroll) return;
  UINT keep = (styleOf(h) & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
  // The range ends at the last index and the page is the number of visible rows, so the greatest
  // thumb position, count less rows, agrees with lbMaxTop for equal heights.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | keep, 0, std::max(0, static_cast<int>(l->items.size()) - 1),
                static_cast<UINT>(lbRows(h, l)), l->top, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Moves the top item.  Scrolling moves the pixels that stay and has only the items uncovered
// drawn again; otherwise (a new size, items gone) everything is.
void lbSetTop(HWND h, ListBox* l, int top, bool scroll = false) {
  int old = l->top;
  // The request is clamped, so callers can pass -1 or the item count and leave the limits to this
  // function.
  l->top = std::max(0, std::min(top, lbMaxTop(h, l)));
  // The bar is brought up to date even if the top stays, because the number of items or rows may
  // have changed.
  lbScrollBar(h, l);
  if (scroll && l->top == old) return;
  if (scroll) {
    // How far the remaining pixels move: going from top 2 to top 5 with items 16 high gives -48,
    // which is upwards.
    int dy = 0;
    for (int k = l->top; k < old; k++) dy += lbHeightOf(h, l, k);
    for (int k = old; k < l->top; k++) dy -= lbHeightOf(h, l, k);
    // If nothing of the old picture stays in view, scrolling gains nothing and the whole list is
    // painted.
    if (std::abs(dy) < lbClientHeight(h)) {
      ScrollWindowEx(h, 0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
      return;
    }
  }
  InvalidateRect(h, nullptr, TRUE);
}

void lbEnsureVisible(HWND h, ListBox* l, int i) {
  if (i < 0 || i >= static_cast<int>(l->items.size())) return;
  // An item above the top becomes the top; one that ends below the client area is brought to the
  // bottom, so the list moves no further than needed.
  if (i < l->top) lbSetTop(h, l, i, true);
  else if (lbRowTop(h, l, i) + lbHeightOf(h, l, i) > lbClientHeight(h)) lbSetTop(h, l, lbTopEndingAt(h, l, i), true);
}

// Everything from item i down is drawn again.
void lbInvalidateFrom(HWND h, ListBox* l, int i) {
  RECT r;
  GetClientRect(h, &r);
  // Items above i keep their pixels. If i is at or above the top, the whole client area is
  // affected.
  if (i > l->top) r.top = std::max(0, lbRowTop(h, l, i));
  if (r.top < r.bottom) InvalidateRect(h, &r, TRUE);
}

int lbCompare(const std::string& a, const std::string& b) {
  // Bytes are compared without regard to case, and when one string begins the other the shorter
  // sorts first: "Ab" comes before "abc".
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// The first item at or after start (wrapping) whose text begins with s (exact: equals s); items
// without strings match by equal data.
int lbFind(HWND h, ListBox* l, int start, LPARAM lp, bool exact) {
  int n = static_cast<int>(l->items.size());
  const char* s = reinterpret_cast<const char*>(lp);
  bool data = lbOwnerData(h);
  if ((!s && !data) || !n) return LB_ERR;
  std::string want = data ? std::string() : std::string(s);
  // The search starts behind start and comes to start itself last: with five items and start 3 the
  // order is 4, 0, 1, 2, 3. That lets a repeated key step through the matches. A start outside the
  // list, such as -1, searches from item 0.
  for (int k = 1; k <= n; k++) {
    int i = (start + k) % n;
    if (start < 0 || start >= n) i = (k - 1) % n;
    const ListBox::Item& it = l->items[static_cast<size_t>(i)];
    bool hit = data ? it.data == static_cast<ULONG_PTR>(lp)
               : exact ? lbCompare(it.text, want) == 0
                       : (it.text.size() >= want.size() && lbCompare(it.text.substr(0, want.size()), want) == 0);
    if (hit) return i;
  }
  return LB_ERR;
}

// Asks the parent how high an item is (variable heights) or all items are (itemId 0, fixed).
int lbMeasure(HWND h, ListBox* l, int itemId, ULONG_PTR data) {
  RECT r;
  GetClientRect(h, &r);
  // The height is filled in with the font's beforehand, so a parent that does not answer gets a
  // sensible row.
  MEASUREITEMSTRUCT mi{ODT_LISTBOX, static_cast<UINT>(idOf(h)), static_cast<UINT>(itemId), static_cast<UINT>(r.right),
                       static_cast<UINT>(lbFontHeight(h, l)), data};
  if (HWND p = parentOf(h)) SendMessageA(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  // The parent's height is held between 1 and 255, the same range that LB_SETITEMHEIGHT accepts.
  return std::max(1, std::min(255, static_cast<int>(mi.itemHeight)));
}

// The parent hears that an item with data goes.
void lbDeleted(HWND h, ListBox* l, int i) {
  // The item must still be in the list at index i when this is called, so callers remove it
  // afterwards. Items whose data is zero go without a message.
  const ListBox::Item& it = l->items[static_cast<size_t>(i)];
  if (!it.data) return;
  DELETEITEMSTRUCT di{ODT_LISTBOX, static_cast<UINT>(idOf(h)), static_cast<UINT>(i), h, it.data};
  if (HWND p = parentOf(h)) SendMessageA(p, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

int lbInsert(HWND h, ListBox* l, int at, LPARAM lp) {
  ListBox::Item it;
  if (lbOwnerData(h)) it.data = static_cast<ULONG_PTR>(lp);
  else it.text = lp ? reinterpret_cast<const char*>(lp) : "";
  int n = static_cast<int>(l->items.size());
  // -1 or an index past the end appends.
  if (at < 0 || at > n) at = n;
  // The parent is asked before the item is in the list, so it gets the future index and the data
  // in the message.
  if (lbVariable(h)) it.height = lbMeasure(h, l, at, it.data);
  l->items.insert(l->items.begin() + at, it);
  // The current item keeps its identity: an insertion at or before it moves its index up by one.
  // With no current item (-1) nothing changes.
  if (l->cur >= at) l->cur++;
  lbScrollBar(h, l);
  lbInvalidateFrom(h, l, at);
  return at;
}

// Where a new item goes in a sorted list: after the items that do not sort after it.
int lbSortedPlace(HWND h, ListBox* l, LPARAM lp) {
  int n = static_cast<int>(l->items.size()), at = 0;
  if (lbOwnerData(h)) {
    HWND p = parentOf(h);
    // The place is in front of the first item that the parent sorts after the new one, so equal
    // items stay in the order they were added. The new item has no index yet and is given as -1;
    // without a parent it goes to the end.
    for (; at < n; at++) {
      COMPAREITEMSTRUCT ci{ODT_LISTBOX, static_cast<UINT>(idOf(h)), h, static_cast<UINT>(at),
                           l->items[static_cast<size_t>(at)].data, static_cast<UINT>(-1), static_cast<ULONG_PTR>(lp), 0};
      LRESULT r = p ? SendMessageA(p, WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci)) : 0;
      if (static_cast<int>(r) > 0) break;
    }
    return at;
  }
  std::string s = lp ? reinterpret_cast<const char*>(lp) : "";
  while (at < n && lbCompare(l->items[static_cast<size_t>(at)].text, s) <= 0) at++;
  return at;
}

// The item that shows the focus: the current one, or the first when none is.
int lbCaret(ListBox* l) { return l->cur >= 0 ? l->cur : (l->items.empty() ? -1 : 0); }

UINT lbState(HWND h, ListBox* l, int i, bool focus) {
  // focus set to false asks for the item's look without its focus mark, which lbSelect and the
  // mouse and key handling use for an item that is about to lose it.
  UINT st = l->items[static_cast<size_t>(i)].selected ? ODS_SELECTED : 0;
  if (focus && GetFocus() == h && i == lbCaret(l)) st |= ODS_FOCUS;
  if (!IsWindowEnabled(h)) st |= ODS_DISABLED;
  return st;
}

// Draws item i into dc: the parent draws an owner-drawn one.
void lbDrawItem(HWND h, ListBox* l, HDC dc, int i, UINT action, bool focus) {
  RECT r;
  GetClientRect(h, &r);
  int y = lbRowTop(h, l, i);
  RECT row = {0, y, r.right, y + lbHeightOf(h, l, i)};
  const ListBox::Item& it = l->items[static_cast<size_t>(i)];
  UINT state = lbState(h, l, i, focus);
  if (lbOwnerDraw(h)) {
    DRAWITEMSTRUCT di{ODT_LISTBOX, static_cast<UINT>(idOf(h)), static_cast<UINT>(i), action, state, h, dc, row, it.data};
    // The parent draws with the list's font already selected, and the DC gets its old one back
    // afterwards.
    HGDIOBJ old = SelectObject(dc, fontOr(l->font));
    if (HWND p = parentOf(h)) SendMessageA(p, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    SelectObject(dc, old);
    return;
  }
  HBRUSH br = parentBrush(h, dc, WM_CTLCOLORLISTBOX);
  // Read after parentBrush, because the parent's text colour comes in dc together with the brush.
  COLORREF given = GetTextColor(dc);
  COLORREF ink = IsWindowEnabled(h) ? given : GetSysColor(COLOR_GRAYTEXT);
  HGDIOBJ old = SelectObject(dc, fontOr(l->font));
  SetBkMode(dc, TRANSPARENT);
  if (it.selected) {
    FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    FillRect(dc, &row, br);
    SetTextColor(dc, ink);
  }
  RECT t = row;
  t.left += 2;
  DrawTextA(dc, it.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                                            ((styleOf(h) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
  if (state & ODS_FOCUS) DrawFocusRect(dc, &row);
  SelectObject(dc, old);
  // The items painted after this one in the same DC get the colour the parent gave, not the
  // selection's.
  SetTextColor(dc, given);
}

// Draws item i again at once (a change of its selection or focus), when it can be seen.
void lbRedraw(HWND h, ListBox* l, int i, UINT action, bool focus = true) {
  // Items scrolled off, indices outside the list (including -1) and hidden windows are skipped;
  // the next paint shows their state anyway.
  if (i < l->top || i >= static_cast<int>(l->items.size()) || !IsWindowVisible(h)) return;
  if (lbRowTop(h, l, i) >= lbClientHeight(h)) return;
  HDC dc = GetDC(h);
  lbDrawItem(h, l, dc, i, action, focus);
  ReleaseDC(h, dc);
}

// The selection (single) or the focused item (multiple) moves to i.
void lbSelect(HWND h, ListBox* l, int i, bool notifyParent) {
  bool single = !lbMulti(h);
  if (i == l->cur && single) return;
  int old = l->cur, oldCaret = lbCaret(l);
  bool focused = GetFocus() == h;
  // The steps run in a fixed order, and an owner sees them as separate draws: the focus leaves the
  // old item, the old item loses its selection, the list scrolls, the new item is selected, and
  // the focus mark appears on it.
  if (focused && oldCaret >= 0) lbRedraw(h, l, oldCaret, ODA_FOCUS, false);
  if (single && old >= 0) {
    l->items[static_cast<size_t>(old)].selected = false;
    lbRedraw(h, l, old, ODA_SELECT, false);
  }
  l->cur = i;
  // Scrolling comes between the two selection changes, so the old item is redrawn at its old place
  // before its pixels move, and the new one at its final place.
  lbEnsureVisible(h, l, i);
  if (single && i >= 0) {
    l->items[static_cast<size_t>(i)].selected = true;
    lbRedraw(h, l, i, ODA_SELECT, false);
  }
  if (focused && lbCaret(l) >= 0) lbRedraw(h, l, lbCaret(l), ODA_FOCUS);
  // The parent hears of changes made by the user; the program's own LB_SETCURSEL and
  // LB_SELECTSTRING pass false.
  if (notifyParent && (styleOf(h) & LBS_NOTIFY)) notify(h, LBN_SELCHANGE);
}

void paintListBox(HWND h, ListBox* l, HDC dc, const RECT& paint) {
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, parentBrush(h, dc, WM_CTLCOLORLISTBOX));
  // Only the items in the part to paint are drawn (and asked of an owner).
  int n = static_cast<int>(l->items.size()), y = 0;
  for (int i = l->top; i < n && y < r.bottom; i++) {
    int ih = lbHeightOf(h, l, i);
    // Items above or below the damaged strip are passed over but still add their height, so that
    // the following rows land in the right place.
    if (y + ih > paint.top && y < paint.bottom) lbDrawItem(h, l, dc, i, ODA_DRAWENTIRE, true);
    y += ih;
  }
}

LRESULT CALLBACK listBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListBox* l = lifecycle<ListBox>(h, msg);
  if (!l) return DefWindowProcA(h, msg, wp, lp);
  // The count as the message arrives. Cases that add or remove items must not rely on it
  // afterwards.
  int n = static_cast<int>(l->items.size());
  // The cast makes a WPARAM of -1 negative, so it is refused like an index past the end.
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
  switch (msg) {
    case WM_CREATE:
      if ((styleOf(h) & LBS_OWNERDRAWFIXED) && !lbVariable(h)) l->itemHeight = lbMeasure(h, l, 0, 0);
      l->vscroll = (styleOf(h) & WS_VSCROLL) != 0;
      lbScrollBar(h, l);
      return 0;
    case WM_DESTROY:
      // The items are announced while the list still has its handle and its state; clearing them
      // afterwards means that nothing is announced twice.
      for (int i = 0; i < n; i++) lbDeleted(h, l, i);
      l->items.clear();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wp);
      if (!lbOwnerDraw(h)) l->itemHeight = 0;  // owner-drawn heights are the parent's
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
    // In a larger window the old top may leave empty space at the bottom, so the top is clamped
    // again and everything is drawn.
    case WM_SIZE: lbSetTop(h, l, l->top); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintListBox(h, l, dc, ps.rcPaint);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Just the item with the focus mark changes its look; lbState asks GetFocus whether the mark
      // is to be drawn. An empty list has no such item and is painted whole.
      if (n) lbRedraw(h, l, lbCaret(l), ODA_FOCUS);
      else InvalidateRect(h, nullptr, TRUE);
      if (styleOf(h) & LBS_NOTIFY) notify(h, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_VSCROLL: {
      int rows = lbRows(h, l);
      switch (LOWORD(wp)) {
        case SB_LINEUP: lbSetTop(h, l, l->top - 1, true); break;
        case SB_LINEDOWN: lbSetTop(h, l, l->top + 1, true); break;
        case SB_PAGEUP: lbSetTop(h, l, l->top - rows, true); break;
        case SB_PAGEDOWN: lbSetTop(h, l, l->top + rows, true); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: lbSetTop(h, l, HIWORD(wp), true); break;
        case SB_TOP: lbSetTop(h, l, 0, true); break;
        case SB_BOTTOM: lbSetTop(h, l, n, true); break;
        default: break;
      }
      return 0;
    }
    // One notch of the wheel (120) moves the list by three items; a positive delta goes up.
    case WM_MOUSEWHEEL: lbSetTop(h, l, l->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA, true); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A combo box's list leaves the focus where it is (in the combo box).
      if (GetFocus() != h && parentOf(h) == GetParent(h)) SetFocus(h);
      int i = lbItemAt(h, l, GET_Y_LPARAM(lp));
      if (i < 0 || i >= n) return 0;
      if (lbMulti(h)) {
        // In a list with multiple selection a click toggles the item and makes it the focused one.
        // Both the old and the new place of the focus mark are drawn again, but only while the
        // list has the focus.
        int oldCaret = lbCaret(l);
        bool focused = GetFocus() == h;
        if (focused && oldCaret != i) lbRedraw(h, l, oldCaret, ODA_FOCUS, false);
        l->items[static_cast<size_t>(i)].selected = !l->items[static_cast<size_t>(i)].selected;
        l->cur = i;
        lbRedraw(h, l, i, ODA_SELECT, oldCaret == i);  // the focus comes after, as it moves
        if (focused && oldCaret != i) lbRedraw(h, l, i, ODA_FOCUS);
        if (styleOf(h) & LBS_NOTIFY) notify(h, LBN_SELCHANGE);
      } else {
        lbSelect(h, l, i, true);
      }
      if (msg == WM_LBUTTONDBLCLK && (styleOf(h) & LBS_NOTIFY)) notify(h, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int rows = lbRows(h, l), to = l->cur;
      switch (wp) {
        case VK_UP: to = std::max(0, l->cur - 1); break;
        case VK_DOWN: to = std::min(n - 1, l->cur + 1); break;
        // Paging moves one row less than is visible, so that an item of the old page remains in
        // view: with six rows, Page Down goes from item 2 to 7.
        case VK_PRIOR: to = std::max(0, l->cur - rows + 1); break;
        case VK_NEXT: to = std::min(n - 1, l->cur + rows - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        default: return 0;
      }
      if (n && to != l->cur) {
        // With multiple selection the keys move just the focus; the selection stays, and the
        // parent is not notified.
        if (lbMulti(h)) {
          if (GetFocus() == h) lbRedraw(h, l, lbCaret(l), ODA_FOCUS, false);
          l->cur = to;
          lbEnsureVisible(h, l, to);
          if (GetFocus() == h) lbRedraw(h, l, to, ODA_FOCUS);
        } else {
          lbSelect(h, l, to, true);
        }
      }
      return 0;
    }
    case WM_CHAR: {
      if (!n || wp < ' ' || lbOwnerData(h)) return 0;
      char s[2] = {static_cast<char>(wp), 0};
      // The search goes on behind the current item, so pressing the same letter again reaches the
      // next item that begins with it.
      int i = lbFind(h, l, l->cur, reinterpret_cast<LPARAM>(s), false);
      if (i != LB_ERR && !lbMulti(h)) lbSelect(h, l, i, true);
      return 0;
    }
    // LBS_SORT decides the place for an added string; LB_INSERTSTRING puts it where it is told,
    // even in a sorted list.
    case LB_ADDSTRING: return lbInsert(h, l, (styleOf(h) & LBS_SORT) ? lbSortedPlace(h, l, lp) : n, lp);
    case LB_INSERTSTRING: return lbInsert(h, l, static_cast<int>(wp), lp);
    case LB_DELETESTRING: {
      if (!valid(wp)) return LB_ERR;
      int i = static_cast<int>(wp);
      // The parent is told first, since lbDeleted reads the item at its old index.
      lbDeleted(h, l, i);
      lbInvalidateFrom(h, l, i);
      l->items.erase(l->items.begin() + i);
      // Deleting the current item leaves none; deleting one before it moves the index down so that
      // it names the same item.
      if (l->cur == i) l->cur = -1;
      else if (l->cur > i) l->cur--;
      // With fewer items the old top may be too far down, so it is clamped again and the scroll
      // bar adjusted.
      lbSetTop(h, l, l->top, true);
      return static_cast<LRESULT>(l->items.size());
    }
    case LB_RESETCONTENT:
      for (int i = 0; i < n; i++) lbDeleted(h, l, i);
      l->items.clear();
      l->cur = -1;
      lbSetTop(h, l, 0);
      return 0;
    case LB_GETCOUNT: return n;
    case LB_SETCURSEL:
      if (lbMulti(h)) return LB_ERR;
      if (!valid(wp)) {
        lbSelect(h, l, -1, false);
        return static_cast<int>(wp) == -1 ? 0 : LB_ERR;
      }
      lbSelect(h, l, static_cast<int>(wp), false);
      return static_cast<LRESULT>(wp);
    case LB_GETCURSEL: return l->cur;
    case LB_SETSEL: {
      if (!lbMulti(h)) return LB_ERR;
      int i = static_cast<int>(lp);
      // The index is in lp and the new state in wp; an index of -1 changes every item at once.
      if (i == -1) {
        for (auto& it : l->items) it.selected = wp != 0;
        InvalidateRect(h, nullptr, TRUE);
      } else if (i >= 0 && i < n) {
        bool was = l->items[static_cast<size_t>(i)].selected;
        l->items[static_cast<size_t>(i)].selected = wp != 0;
        if (was != (wp != 0)) lbRedraw(h, l, i, ODA_SELECT);
      } else {
        return LB_ERR;
      }
      return 0;
    }
    case LB_GETSEL: return valid(wp) ? (l->items[wp].selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
      if (!lbMulti(h)) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const ListBox::Item& it) { return it.selected; });
    }
    case LB_GETTEXT: {
      if (!valid(wp) || !lp) return LB_ERR;
      const auto& it = l->items[wp];
      // A list without strings hands out the item's data value in place of text, and LB_GETTEXTLEN
      // reports the size of that value to match.
      if (lbOwnerData(h)) {
        memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      memcpy(reinterpret_cast<char*>(lp), it.text.c_str(), it.text.size() + 1);
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
      if (!valid(wp)) return LB_ERR;
      return lbOwnerData(h) ? static_cast<LRESULT>(sizeof(ULONG_PTR)) : static_cast<LRESULT>(l->items[wp].text.size());
    case LB_GETITEMDATA: return valid(wp) ? static_cast<LRESULT>(l->items[wp].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(wp)) return LB_ERR;
      l->items[wp].data = static_cast<ULONG_PTR>(lp);
      return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: return lbFind(h, l, static_cast<int>(wp), lp, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = lbFind(h, l, static_cast<int>(wp), lp, false);
      if (i != LB_ERR && !lbMulti(h)) lbSelect(h, l, i, false);
      return i;
    }
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX:
      if (!valid(wp)) return LB_ERR;
      lbSetTop(h, l, static_cast<int>(wp), true);
      return 0;
    case LB_GETITEMRECT: {
      // Item 0 of an empty list is allowed and gives the place where a first item would stand.
      if (!lp || (!valid(wp) && !(n == 0 && wp == 0))) return LB_ERR;
      RECT r;
      GetClientRect(h, &r);
      int i = static_cast<int>(wp), y = lbRowTop(h, l, i);
      *reinterpret_cast<RECT*>(lp) = RECT{0, y, r.right, y + lbHeightOf(h, l, i)};
      return 1;
    }
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      if (lbVariable(h)) {
        if (!valid(wp)) return LB_ERR;
        l->items[wp].height = LOWORD(lp);
      } else {
        l->itemHeight = LOWORD(lp);
      }
      // New heights change how many items fit, so the top and the scroll bar are worked out again
      // and the list is painted whole.
      lbSetTop(h, l, l->top);
      return 0;
    case LB_GETITEMHEIGHT:
      if (lbVariable(h) && n && !valid(wp)) return LB_ERR;
      return lbHeightOf(h, l, static_cast<int>(wp));
    case LB_SETHORIZONTALEXTENT:
      l->extent = static_cast<int>(wp);
      return 0;
    case LB_GETHORIZONTALEXTENT: return l->extent;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- scroll bar ---------------------------------------------------------------------------

struct ScrollBar {
  // pos is clamped whenever it, the page or the range is set. It runs from min to max less page -
  // 1, so that the last page ends at max.
  int min = 0, max = 100, page = 0, pos = 0;
  // The place of the thumb during a drag. pos does not follow it: the owner decides whether to
  // accept the new position and sets it by message.
  int trackPos = 0;
  bool tracking = false;  // dragging the thumb
  int grab = 0;           // where in the thumb it was taken (pixels)
  bool disabled = false;
};

bool sbVertical(HWND h) { return (styleOf(h) & SBS_VERT) != 0; }
bool sbSizeBox(HWND h) { return (styleOf(h) & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }

// Distances in pixels along the bar, whether it is vertical or horizontal. A thumbLen of zero
// means that there is no thumb, and then the track does not react either.
struct SbGeometry {
  int length, arrow, trackStart, trackLen, thumbStart, thumbLen;
};

SbGeometry sbGeometry(HWND h, const ScrollBar* s, int pos) {
  RECT r;
  GetClientRect(h, &r);
  bool v = sbVertical(h);
  SbGeometry g{};
  g.length = v ? r.bottom : r.right;
  int thick = v ? r.right : r.bottom;
  // The arrows are square, but on a bar shorter than two of them they take half the length each.
  g.arrow = std::min(thick, g.length / 2);
  g.trackStart = g.arrow;
  g.trackLen = std::max(0, g.length - 2 * g.arrow);
  int range = s->max - s->min + 1;
  int minThumb = 8;
  // There is no thumb when the bar is disabled or when the page covers the whole range.
  if (range <= 0 || s->disabled || (s->page && s->page >= range)) {
    g.thumbLen = 0;
    g.thumbStart = g.trackStart;
    return g;
  }
  // The thumb's share of the track is the page's share of the range, but not under 8 pixels. On a
  // track of 168 with range 0 to 99 and page 10 it is 17 long. Without a page it is square.
  g.thumbLen = s->page ? std::max(minThumb, MulDiv(g.trackLen, s->page, range)) : std::min(thick, g.trackLen);
  // A track too short for the thumb shows none.
  if (g.thumbLen > g.trackLen) g.thumbLen = 0;
  // The span is the number of steps the position can take and room the pixels for them. In that
  // example, with arrows of 16, the span is 90 and the room 151, so position 90 starts the thumb
  // at 167 and ends it at 184, the end of the track.
  int span = s->max - s->min - std::max(s->page - 1, 0);
  int room = g.trackLen - g.thumbLen;
  g.thumbStart = g.trackStart + (span > 0 ? MulDiv(pos - s->min, room, span) : 0);
  return g;
}

int sbClampPos(const ScrollBar* s, int pos) {
  // With a range of 0 to 99 and a page of 10 the highest position is 90. If that falls below min,
  // min wins.
  int top = s->max - std::max(s->page - 1, 0);
  return std::max(s->min, std::min(pos, std::max(top, s->min)));
}

void sbSend(HWND h, WORD code, int pos) {
  HWND p = parentOf(h);
  if (!p) return;
  UINT msg = sbVertical(h) ? WM_VSCROLL : WM_HSCROLL;
  // The message has 16 bits for the position, so 70000 arrives as 4464; an owner with a larger
  // range can read the full value with SBM_GETSCROLLINFO.
  SendMessageA(p, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(h));
}

void paintScrollBar(HWND h, ScrollBar* s, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  if (sbSizeBox(h)) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    return;
  }
  bool v = sbVertical(h);
  // During a drag the thumb is drawn under the pointer, and not at the position that the owner has
  // set so far.
  SbGeometry g = sbGeometry(h, s, s->tracking ? s->trackPos : s->pos);
  // Turns a stretch along the bar into a rectangle across its full thickness, so the drawing below
  // serves both directions.
  auto part = [&](int from, int len) {
    return v ? RECT{0, from, r.right, from + len} : RECT{from, 0, from + len, r.bottom};
  };
  UINT inactive = (s->disabled || !IsWindowEnabled(h)) ? DFCS_INACTIVE : 0;
  RECT a1 = part(0, g.arrow), a2 = part(g.length - g.arrow, g.arrow);
  DrawFrameControl(dc, &a1, DFC_SCROLL, (v ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &a2, DFC_SCROLL, (v ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  RECT track = part(g.trackStart, g.trackLen);
  HBRUSH br = parentBrush(h, dc, WM_CTLCOLORSCROLLBAR);
  FillRect(dc, &track, br ? br : GetSysColorBrush(COLOR_SCROLLBAR));
  if (g.thumbLen) {
    RECT thumb = part(g.thumbStart, g.thumbLen);
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
}

LRESULT CALLBACK scrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ScrollBar* s = lifecycle<ScrollBar>(h, msg);
  if (!s) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: {
      // A size box given a rectangle takes the system's size in the corner its style names.
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      DWORD st = static_cast<DWORD>(cs->style);
      if (st & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        int w = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
        if (st & SBS_SIZEBOXBOTTOMRIGHTALIGN)
          SetWindowPos(h, nullptr, cs->x + cs->cx - w, cs->y + cs->cy - hh, w, hh, SWP_NOZORDER | SWP_NOACTIVATE);
        else if (st & SBS_SIZEBOXTOPLEFTALIGN)
          SetWindowPos(h, nullptr, cs->x, cs->y, w, hh, SWP_NOZORDER | SWP_NOACTIVATE);
      } else if (st & SBS_VERT) {
        int w = GetSystemMetrics(SM_CXVSCROLL);
        // The bar takes the system's width and lies against one side of the given rectangle: with
        // x = 10, a width of 100 and a bar of 16, right alignment puts it at 94. With neither
        // style it keeps the rectangle it was given.
        if (st & SBS_RIGHTALIGN) SetWindowPos(h, nullptr, cs->x + cs->cx - w, cs->y, w, cs->cy, SWP_NOZORDER | SWP_NOACTIVATE);
        else if (st & SBS_LEFTALIGN) SetWindowPos(h, nullptr, cs->x, cs->y, w, cs->cy, SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        int hh = GetSystemMetrics(SM_CYHSCROLL);
        if (st & SBS_BOTTOMALIGN) SetWindowPos(h, nullptr, cs->x, cs->y + cs->cy - hh, cs->cx, hh, SWP_NOZORDER | SWP_NOACTIVATE);
        else if (st & SBS_TOPALIGN) SetWindowPos(h, nullptr, cs->x, cs->y, cs->cx, hh, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }
    case WM_GETDLGCODE: return sbSizeBox(h) ? DLGC_STATIC : DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintScrollBar(h, s, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (sbSizeBox(h) && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZENWSE));
        return TRUE;
      }
      return DefWindowProcA(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (sbSizeBox(h)) {
        // The size box sizes its top-level window from the bottom-right corner.
        POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(h, &p);
        HWND top = GetAncestor(h, GA_ROOT);
        // A maximised window, or one without a sizing border, is not resized by the grip.
        if (top && !IsZoomed(top) && (styleOf(top) & WS_THICKFRAME))
          SendMessageA(top, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, MAKELPARAM(p.x, p.y));
        return 0;
      }
      if (s->disabled) return 0;
      int at = sbVertical(h) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
      SbGeometry g = sbGeometry(h, s, s->pos);
      WORD code;
      // The tests run from the start of the bar to its end, and the first that fits decides; the
      // press therefore falls on an arrow, the track before or after the thumb, or the thumb
      // itself.
      if (at < g.arrow) code = SB_LINEUP;
      else if (at >= g.length - g.arrow) code = SB_LINEDOWN;
      else if (g.thumbLen && at < g.thumbStart) code = SB_PAGEUP;
      else if (g.thumbLen && at >= g.thumbStart + g.thumbLen) code = SB_PAGEDOWN;
      else if (g.thumbLen) {
        s->tracking = true;
        // Remembering where the thumb was taken keeps it from jumping to the pointer at the first
        // move.
        s->grab = at - g.thumbStart;
        s->trackPos = s->pos;
        SetCapture(h);
        return 0;
      } else return 0;
      sbSend(h, code, 0);
      sbSend(h, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking) {
        int at = sbVertical(h) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
        SbGeometry g = sbGeometry(h, s, s->pos);
        int room = g.trackLen - g.thumbLen;
        int span = s->max - s->min - std::max(s->page - 1, 0);
        // The reverse of the calculation in sbGeometry. With room 151, span 90, the track at 16
        // and the thumb taken at 5, a pointer at 96 is 75 pixels along, which gives position 45.
        int pos = room > 0 ? s->min + MulDiv(at - s->grab - g.trackStart, span, room) : s->min;
        pos = sbClampPos(s, pos);
        // The owner hears of a drag only when the position changes, not at each mouse move.
        if (pos != s->trackPos) {
          s->trackPos = pos;
          InvalidateRect(h, nullptr, TRUE);
          sbSend(h, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        // Tracking ends before the capture is released, so WM_CAPTURECHANGED does not treat the
        // release as a cancelled drag. The final repaint shows pos again: if the owner did not
        // take the new position, the thumb goes back.
        s->tracking = false;
        ReleaseCapture();
        sbSend(h, SB_THUMBPOSITION, s->trackPos);
        sbSend(h, SB_ENDSCROLL, 0);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->tracking && reinterpret_cast<HWND>(lp) != h) {
        s->tracking = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN: {
      WORD code;
      // Both pairs of arrow keys work whichever way the bar runs.
      switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      if (!sbSizeBox(h)) {
        sbSend(h, code, 0);
        sbSend(h, SB_ENDSCROLL, 0);
      }
      return 0;
    }
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (!si) return 0;
      // The order matters: the page is limited by the new range, and the position by the new range
      // and page together. With a range of 0 to 9, a page of 50 becomes 10.
      if (si->fMask & SIF_RANGE) {
        s->min = si->nMin;
        s->max = si->nMax;
      }
      if (si->fMask & SIF_PAGE)
        s->page = static_cast<int>(std::min<UINT>(si->nPage, static_cast<UINT>(std::max(s->max - s->min + 1, 0))));
      if (si->fMask & SIF_POS) s->pos = si->nPos;
      // Clamped even when no position was given, since a new range or page can put the old one out
      // of bounds.
      s->pos = sbClampPos(s, s->pos);
      if (wp) InvalidateRect(h, nullptr, TRUE);
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) {
        si->nMin = s->min;
        si->nMax = s->max;
      }
      if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(s->page);
      if (si->fMask & SIF_POS) si->nPos = s->pos;
      // Outside a drag the track position is simply the current one.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->tracking ? s->trackPos : s->pos;
      return TRUE;
    }
    case SBM_SETPOS: {
      int old = s->pos;
      s->pos = sbClampPos(s, static_cast<int>(wp));
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETPOS: return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s->pos;
      s->min = static_cast<int>(wp);
      s->max = static_cast<int>(lp);
      s->pos = sbClampPos(s, s->pos);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = s->min;
      if (lp) *reinterpret_cast<int*>(lp) = s->max;
      return 0;
    case SBM_ENABLE_ARROWS:
      // Disabling just one of the arrows leaves the bar working.
      s->disabled = wp == ESB_DISABLE_BOTH;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- combo box ----------------------------------------------------------------------------

struct Combo {
  // edit is null in a drop-down list, and much of the code below goes by that to tell the types
  // apart. In the simple type the list is a child of the combo box; in the others it is a pop-up.
  HWND edit = nullptr, list = nullptr;
  WNDPROC editProc = nullptr;  // the edit's own procedure (the combo box subclasses it)
  bool dropped = false, focus = false;
  int dropHeight = 100;  // the whole height the template gave, list included
  int dropWidth = 0;     // the least width of the open list (CB_SETDROPPEDWIDTH); 0: the box's
  HFONT font = nullptr;
  int fieldHeight = 0;   // owner-drawn: the selection field's height (WM_MEASUREITEM for item -1)
};

// The low two bits of the style hold the type: simple, drop-down or drop-down list.
DWORD comboType(HWND h) { return styleOf(h) & 3; }
bool comboOwnerDraw(HWND h) { return (styleOf(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool comboHasStrings(HWND h) { return !comboOwnerDraw(h) || (styleOf(h) & CBS_HASSTRINGS); }

int comboItemHeight(HWND h, Combo* c) {
  // A height from the parent or from CB_SETITEMHEIGHT goes before the font's.
  if (c->fieldHeight) return c->fieldHeight;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, fontOr(c->font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

RECT comboButton(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  int w = GetSystemMetrics(SM_CXVSCROLL);
  // The button stands inside the two-pixel edge: in a client area of 100 by 24 with a scroll bar
  // width of 16, it runs from 82 to 98 and from 2 to 22.
  return RECT{r.right - w - 2, 2, r.right - 2, r.bottom - 2};
}

// The selected item's text goes into the edit (or is shown by a drop-down list).
void comboShowSelection(HWND h, Combo* c) {
  int i = static_cast<int>(SendMessageA(c->list, LB_GETCURSEL, 0, 0));
  std::string text;
  if (i >= 0 && comboHasStrings(h)) {
    // LB_GETTEXT writes the terminator too, so the string is made one byte longer and then cut at
    // it.
    text.resize(static_cast<size_t>(SendMessageA(c->list, LB_GETTEXTLEN, i, 0)) + 1);
    SendMessageA(c->list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(strlen(text.c_str()));
  }
  if (c->edit) {
    // The edit's own procedure is called directly, since comboEditProc has nothing to add to this
    // message. With no selection, or items without strings, the edit is emptied.
    CallWindowProcA(c->editProc, c->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(c->edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(h, nullptr, TRUE);
}

void comboDrop(HWND h, Combo* c, bool drop) {
  if (comboType(h) == CBS_SIMPLE || drop == c->dropped) return;
  if (drop) {
    // The parent is told before the list is measured and shown, so it can still fill the list or
    // change its width in answer.
    notify(h, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(h, &r);
    // The given height includes the box: 120 with a box of 24 leaves 96 for the list, which is at
    // least one item high.
    int hh = std::max(comboItemHeight(h, c) + 2, c->dropHeight - static_cast<int>(r.bottom - r.top));
    int w = std::max(static_cast<int>(r.right - r.left), c->dropWidth);
    // The list is shown without being activated, so the program's window stays active and the
    // focus stays in the combo box.
    SetWindowPos(c->list, HWND_TOPMOST, r.left, r.bottom, w, hh, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    c->dropped = true;
  } else {
    ShowWindow(c->list, SW_HIDE);
    c->dropped = false;
    notify(h, CBN_CLOSEUP);
  }
  InvalidateRect(h, nullptr, TRUE);
}

// The selection moves by a key (closed or open).
void comboMove(HWND h, Combo* c, int delta, bool toEnd = false) {
  int n = static_cast<int>(SendMessageA(c->list, LB_GETCOUNT, 0, 0));
  if (!n) return;
  int i = static_cast<int>(SendMessageA(c->list, LB_GETCURSEL, 0, 0));
  // With nothing selected, a step in either direction goes to the first item. With toEnd just the
  // sign of delta counts.
  int to = toEnd ? (delta < 0 ? 0 : n - 1) : std::max(0, std::min(n - 1, i < 0 ? 0 : i + delta));
  if (to == i) return;
  // LB_SETCURSEL does not notify anybody, so the combo box itself updates the text and tells its
  // parent.
  SendMessageA(c->list, LB_SETCURSEL, to, 0);
  comboShowSelection(h, c);
  notify(h, CBN_SELCHANGE);
}

// Keys of the combo box itself and of its edit; true when used.
bool comboKey(HWND h, Combo* c, UINT msg, WPARAM vk) {
  // Alt with Up or Down opens or closes the list; other system keys are left to the default
  // handling.
  if (msg == WM_SYSKEYDOWN) {
    if (vk != VK_DOWN && vk != VK_UP) return false;
    comboDrop(h, c, !c->dropped);
    return true;
  }
  switch (vk) {
    case VK_F4: comboDrop(h, c, !c->dropped); return true;
    case VK_UP: comboMove(h, c, -1); return true;
    case VK_DOWN: comboMove(h, c, 1); return true;
    case VK_PRIOR: comboMove(h, c, -8); return true;
    case VK_NEXT: comboMove(h, c, 8); return true;
    case VK_HOME:
      // In an edit, Home and End move the caret, so they are taken here just for a drop-down list.
      if (c->edit) return false;
      comboMove(h, c, -1, true);
      return true;
    case VK_END:
      if (c->edit) return false;
      comboMove(h, c, 1, true);
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      // While the list is closed, Return and Escape are not used, so they keep their usual
      // meaning.
      if (!c->dropped) return false;
      notify(h, vk == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
      comboDrop(h, c, false);
      return true;
    default: return false;
  }
}

LRESULT CALLBACK comboEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetParent(e);
  Combo* c = stateOf<Combo>(h);
  if (!c) return DefWindowProcA(e, msg, wp, lp);
  // Keys that the combo box uses do not reach the edit, so Up and Down change the selection and do
  // not move the caret.
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && comboKey(h, c, msg, wp)) return 0;
  // The focus moving to the combo box or its list stays within the control and is not reported as
  // lost.
  if (msg == WM_KILLFOCUS && reinterpret_cast<HWND>(wp) != h && reinterpret_cast<HWND>(wp) != c->list) {
    comboDrop(h, c, false);
    notify(h, CBN_KILLFOCUS);
  }
  if (msg == WM_SETFOCUS) notify(h, CBN_SETFOCUS);
  return CallWindowProcA(c->editProc, e, msg, wp, lp);
}

// The drop-down list: a list box whose click chooses and closes.
LRESULT CALLBACK comboListProc(HWND l, UINT msg, WPARAM wp, LPARAM lp) {
  // A click on the list must not activate it, as that would take the activation from the window
  // with the combo box.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  // Its combo box, known from the start (owner-drawn items are measured while it is made).
  if (msg == WM_NCCREATE)
    SetWindowLongA(l, GWL_USERDATA, reinterpret_cast<LONG>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
  // The list box does its work first: by the time the mouse button comes up, the press has already
  // selected the item and LBN_SELCHANGE has gone to the combo box.
  LRESULT r = listBoxProc(l, msg, wp, lp);
  if (msg == WM_LBUTTONUP) {
    HWND h = reinterpret_cast<HWND>(GetWindowLongA(l, GWL_USERDATA));
    if (Combo* c = stateOf<Combo>(h)) {
      notify(h, CBN_SELENDOK);
      comboDrop(h, c, false);
      // The focus returns to the part that takes the keys: the edit if there is one, otherwise the
      // combo box.
      SetFocus(c->edit ? c->edit : h);
    }
  }
  return r;
}

void paintCombo(HWND h, Combo* c, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  HBRUSH br = parentBrush(h, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &r, br);
  RECT edge = r;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (comboType(h) == CBS_SIMPLE) return;
  RECT b = comboButton(h);
  DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (c->dropped ? DFCS_PUSHED : 0) |
                                           (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE));
  // The edit is a child window and paints its own text.
  if (c->edit) return;
  // A drop-down list shows its selection itself, highlighted while it has the focus; an
  // owner-drawn one has its parent draw it.
  RECT t = {3, 3, b.left - 1, r.bottom - 3};
  char text[256] = "";
  int i = static_cast<int>(SendMessageA(c->list, LB_GETCURSEL, 0, 0));
  if (comboOwnerDraw(h)) {
    UINT state = ODS_COMBOBOXEDIT | (c->focus && !c->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                 (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    ULONG_PTR data = i >= 0 ? static_cast<ULONG_PTR>(SendMessageA(c->list, LB_GETITEMDATA, i, 0)) : 0;
    DRAWITEMSTRUCT di{ODT_COMBOBOX, static_cast<UINT>(idOf(h)), static_cast<UINT>(i), ODA_DRAWENTIRE, state, h, dc, t, data};
    HGDIOBJ old = SelectObject(dc, fontOr(c->font));
    if (HWND p = GetParent(h)) SendMessageA(p, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    SelectObject(dc, old);
    return;
  }
  // The text must fit in the buffer together with its terminator, as LB_GETTEXT has no way to be
  // told a size.
  if (i >= 0 && SendMessageA(c->list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(c->list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
  HGDIOBJ old = SelectObject(dc, fontOr(c->font));
  SetBkMode(dc, TRANSPARENT);
  if (c->focus) {
    FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (!IsWindowEnabled(h)) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  RECT tt = t;
  tt.left += 2;
  DrawTextA(dc, text, -1, &tt, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (c->focus) DrawFocusRect(dc, &t);
  SelectObject(dc, old);
}

// An owner-drawn item message of the combo box's list, sent on to the combo box's parent as the
// combo box's own (item: the record's window field, when it has one).
template <class Item>
LRESULT itemToParent(HWND h, UINT msg, Item* it, HWND Item::*item = nullptr) {
  // The record is changed in place, so what the parent writes into it, such as an item's height,
  // goes back to the list that sent it.
  it->CtlType = ODT_COMBOBOX;
  it->CtlID = static_cast<UINT>(idOf(h));
  if (item) it->*item = h;
  HWND p = GetParent(h);
  return p ? SendMessageA(p, msg, it->CtlID, reinterpret_cast<LPARAM>(it)) : 0;
}

LRESULT CALLBACK comboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Combo* c = lifecycle<Combo>(h, msg);
  if (!c) return DefWindowProcA(h, msg, wp, lp);
  // The list box messages the combo box passes on.
  auto toList = [&](UINT m, WPARAM w, LPARAM l) { return SendMessageA(c->list, m, w, l); };
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      DWORD st = static_cast<DWORD>(cs->style);
      // The height at creation covers the open list as well; it is kept here because the window
      // itself shrinks to one line below.
      c->dropHeight = cs->cy;
      // Scroll bars are the list's, never the combo box's own.
      if (st & (WS_VSCROLL | WS_HSCROLL)) {
        SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(st & ~(WS_VSCROLL | WS_HSCROLL)));
        // The frame has to be worked out again, or the client area would still leave room for the
        // scroll bars just removed.
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      }
      bool owner = (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
      DWORD lbStyle = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | ((st & CBS_SORT) ? LBS_SORT : 0) |
                      ((!owner || (st & CBS_HASSTRINGS)) ? LBS_HASSTRINGS : 0) |
                      ((st & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
                      ((st & CBS_OWNERDRAWVARIABLE) ? LBS_OWNERDRAWVARIABLE : 0);
      if (owner) {
        // The selection field's height first (item -1), then the list's items.
        MEASUREITEMSTRUCT mi{ODT_COMBOBOX, static_cast<UINT>(idOf(h)), static_cast<UINT>(-1),
                             static_cast<UINT>(cs->cx), static_cast<UINT>(comboItemHeight(h, c)), 0};
        if (HWND p = GetParent(h)) SendMessageA(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
        // The parent's answer is kept as the height of the field, which also decides the height of
        // the closed box.
        c->fieldHeight = std::max(1, static_cast<int>(mi.itemHeight));
      }
      bool simple = (st & 3) == CBS_SIMPLE;
      // h goes along as the creation parameter, because the list may already ask for its items'
      // height while it is being made, and comboListProc needs to know the combo box by then.
      c->list = CreateWindowExA(simple ? 0 : WS_EX_TOOLWINDOW, "ComboLBox", "",
                                lbStyle | (simple ? (WS_CHILD | WS_VISIBLE) : WS_POPUP), 0, 0, cs->cx, 10, h,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(simple ? 1000 : 0)), cs->hInstance, h);
      // Returning -1 makes the creation of the combo box fail.
      if (!c->list) return -1;
      SetWindowLongA(c->list, GWL_USERDATA, reinterpret_cast<LONG>(h));
      if ((st & 3) != CBS_DROPDOWNLIST) {
        c->edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, h,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(1001)), cs->hInstance, nullptr);
        if (!c->edit) return -1;
        // The former procedure is kept, as comboEditProc passes on to it whatever the combo box
        // does not use.
        c->editProc = reinterpret_cast<WNDPROC>(SetWindowLongA(c->edit, GWL_WNDPROC, reinterpret_cast<LONG>(comboEditProc)));
      }
      // Closed, the box is one line high; the template's height is the open list's too.
      int closed = comboItemHeight(h, c) + 8;
      if (!simple) SetWindowPos(h, nullptr, 0, 0, cs->cx, closed, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      RECT r;
      GetClientRect(h, &r);
      int closed = comboItemHeight(h, c) + 8;
      RECT b = comboButton(h);
      // The simple type has its edit on top and the list below it in the space left. The drop-down
      // type fits its edit between the border and the button; a drop-down list has nothing to
      // move.
      if (comboType(h) == CBS_SIMPLE) {
        if (c->edit) MoveWindow(c->edit, 3, 3, r.right - 6, closed - 6, TRUE);
        MoveWindow(c->list, 0, closed, r.right, std::max(0, static_cast<int>(r.bottom) - closed), TRUE);
      } else if (c->edit) {
        MoveWindow(c->edit, 3, 3, b.left - 4, r.bottom - 6, TRUE);
      }
      return 0;
    }
    case WM_DESTROY:
      // The drop-down list is a pop-up of the top-level window: it goes with its combo box.
      if (c->list) DestroyWindow(c->list);
      // Cleared after the list is gone, so that the handle is not used again.
      c->list = nullptr;
      return 0;
    // While the list is open the combo box asks for the message itself, so that Return and Escape
    // reach comboKey and do not press a button of the dialog.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS | (c->dropped ? DLGC_WANTMESSAGE : 0);
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wp);
      if (c->edit) SendMessageA(c->edit, WM_SETFONT, wp, lp);
      SendMessageA(c->list, WM_SETFONT, wp, lp);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintCombo(h, c, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, wp != 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      // The focus is passed on to the edit, and comboEditProc then reports CBN_SETFOCUS; so
      // c->focus is set only for a drop-down list.
      if (c->edit) {
        SetFocus(c->edit);
        SendMessageA(c->edit, EM_SETSEL, 0, -1);
        return 0;
      }
      c->focus = true;
      InvalidateRect(h, nullptr, TRUE);
      notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (c->edit) return 0;
      c->focus = false;
      // An open list closes when the focus goes, before the parent hears of the loss.
      comboDrop(h, c, false);
      InvalidateRect(h, nullptr, TRUE);
      notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      RECT b = comboButton(h);
      if (GetFocus() != h && GetFocus() != c->edit) SetFocus(h);
      // With an edit just the button opens the list, since a press elsewhere is for the text; a
      // drop-down list opens wherever it is pressed.
      if (!c->edit || PtInRect(&b, p)) comboDrop(h, c, !c->dropped);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (comboKey(h, c, msg, wp)) return 0;
      return DefWindowProcA(h, msg, wp, lp);
    case WM_CHAR:
      // In a drop-down list a typed character selects the next item that begins with it, with the
      // list open or closed.
      if (!c->edit && wp >= ' ') {
        char s2[2] = {static_cast<char>(wp), 0};
        int cur = static_cast<int>(toList(LB_GETCURSEL, 0, 0));
        int i = static_cast<int>(toList(LB_FINDSTRING, static_cast<WPARAM>(cur), reinterpret_cast<LPARAM>(s2)));
        if (i >= 0 && i != cur) {
          toList(LB_SETCURSEL, static_cast<WPARAM>(i), 0);
          comboShowSelection(h, c);
          notify(h, CBN_SELCHANGE);
        }
      }
      return 0;
    case WM_COMMAND:
      // From the edit and the list.
      if (reinterpret_cast<HWND>(lp) == c->edit) {
        // The edit's notifications are sent on under the combo box's own codes, so the parent sees
        // one control and not its parts.
        if (HIWORD(wp) == EN_CHANGE) notify(h, CBN_EDITCHANGE);
        else if (HIWORD(wp) == EN_UPDATE) notify(h, CBN_EDITUPDATE);
      } else if (reinterpret_cast<HWND>(lp) == c->list) {
        if (HIWORD(wp) == LBN_SELCHANGE) {
          comboShowSelection(h, c);
          notify(h, CBN_SELCHANGE);
        } else if (HIWORD(wp) == LBN_DBLCLK) {
          notify(h, CBN_DBLCLK);
        }
      }
      return 0;
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HWND p = GetParent(h);
      // The edit and the list ask the combo box for their colours, and it passes the question to
      // its own parent; lp still names the part that asks.
      return p ? SendMessageA(p, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
    }
    // The list's owner-drawn items are the combo box's to its parent.
    case WM_MEASUREITEM: return itemToParent(h, msg, reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
    case WM_DRAWITEM: return itemToParent(h, msg, reinterpret_cast<DRAWITEMSTRUCT*>(lp), &DRAWITEMSTRUCT::hwndItem);
    case WM_DELETEITEM:
      return itemToParent(h, msg, reinterpret_cast<DELETEITEMSTRUCT*>(lp), &DELETEITEMSTRUCT::hwndItem);
    case WM_COMPAREITEM:
      return itemToParent(h, msg, reinterpret_cast<COMPAREITEMSTRUCT*>(lp), &COMPAREITEMSTRUCT::hwndItem);
    case CB_SETITEMHEIGHT:
      // An index of -1 means the selection field; any other goes to the list.
      if (static_cast<int>(wp) != -1) return toList(LB_SETITEMHEIGHT, wp, lp);
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
      c->fieldHeight = LOWORD(lp);
      if (comboType(h) != CBS_SIMPLE) {
        RECT wr;
        GetWindowRect(h, &wr);
        // The closed box follows the height of its field with the same margin of 8 as at creation.
        SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, c->fieldHeight + 8, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wp) == -1) return comboItemHeight(h, c);
      return toList(LB_GETITEMHEIGHT, wp, lp);
    case WM_SETTEXT:
      if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
      {
        // A drop-down list has no text of its own, so setting the text selects the item with
        // exactly that text. If there is none, the search gives -1, and that clears the selection.
        int i = static_cast<int>(toList(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp));
        toList(LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        InvalidateRect(h, nullptr, TRUE);
        return i >= 0 ? TRUE : CB_ERR;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
      int i = static_cast<int>(toList(LB_GETCURSEL, 0, 0));
      if (i < 0 || !comboHasStrings(h)) {
        if (msg == WM_GETTEXT && wp) reinterpret_cast<char*>(lp)[0] = 0;
        return 0;
      }
      LRESULT n = toList(LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      if (msg == WM_GETTEXTLENGTH) return n;
      // LB_GETTEXT copies the whole text without knowing the buffer's size, so it goes into a
      // string of full length first, and the caller gets no more than fits.
      std::string t(static_cast<size_t>(n) + 1, 0);
      toList(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&t[0]));
      size_t k = std::min(static_cast<size_t>(n), static_cast<size_t>(wp ? wp - 1 : 0));
      if (wp) {
        memcpy(reinterpret_cast<char*>(lp), t.data(), k);
        reinterpret_cast<char*>(lp)[k] = 0;
      }
      return static_cast<LRESULT>(k);
    }
    case CB_ADDSTRING: return toList(LB_ADDSTRING, wp, lp);
    case CB_INSERTSTRING: return toList(LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING: return toList(LB_DELETESTRING, wp, lp);
    case CB_GETCOUNT: return toList(LB_GETCOUNT, wp, lp);
    case CB_GETCURSEL: return toList(LB_GETCURSEL, wp, lp);
    case CB_GETLBTEXT: return toList(LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN: return toList(LB_GETTEXTLEN, wp, lp);
    case CB_GETITEMDATA: return toList(LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA: return toList(LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING: return toList(LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT: return toList(LB_FINDSTRINGEXACT, wp, lp);
    case CB_RESETCONTENT:
      toList(LB_RESETCONTENT, 0, 0);
      // Nothing is selected any more, so this empties the edit too.
      comboShowSelection(h, c);
      return CB_OKAY;
    case CB_SETCURSEL: {
      LRESULT r = toList(LB_SETCURSEL, wp, lp);
      // The program made this change, so the shown text is updated but no CBN_SELCHANGE is sent.
      comboShowSelection(h, c);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = toList(LB_SELECTSTRING, wp, lp);
      if (r >= 0) comboShowSelection(h, c);
      return r;
    }
    case CB_SHOWDROPDOWN: comboDrop(h, c, wp != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lp) return CB_ERR;
      RECT r;
      GetWindowRect(h, &r);
      // The rectangle covers the box and its open list, so it is reported from the box's top with
      // the full height, whether the list is open or not.
      r.bottom = r.top + c->dropHeight;
      *reinterpret_cast<RECT*>(lp) = r;
      return TRUE;
    }
    case CB_SETDROPPEDWIDTH:
      if (static_cast<int>(wp) < 0) return CB_ERR;
      c->dropWidth = static_cast<int>(wp);
      // The answer is the width that results, which is not less than the box: for a box 100 wide,
      // 150 gives 150 and 50 gives 100.
      [[fallthrough]];
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetWindowRect(h, &r);
      return std::max(static_cast<int>(r.right - r.left), c->dropWidth);
    }
    case CB_LIMITTEXT: return c->edit ? SendMessageA(c->edit, EM_LIMITTEXT, wp, 0) : TRUE;
    case CB_GETEDITSEL: return c->edit ? SendMessageA(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      // The two ends come as 16-bit halves of lp and are widened with their sign, so that 0xFFFF
      // arrives as -1 and means the end of the text.
      SendMessageA(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lp))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(lp))));
      return TRUE;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

// ---- classes ------------------------------------------------------------------------------

struct SystemClass {
  const char* name;
  WNDPROC proc;
  UINT style;
  LPCSTR cursor;
  int background;  // COLOR_* + 1, 0 for none
  ControlClass kind;
};

// The procedures double as the key for controlClassOf, so each class needs a procedure of its own.
// The combo box's list is registered separately for that reason, though it counts as a list box.
const SystemClass kClasses[] = {
    {"Button", buttonProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0, ControlClass::Button},
    {"Static", staticProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0, ControlClass::Static},
    {"Edit", editProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM, 0, ControlClass::Edit},
    {"ListBox", listBoxProc, CS_DBLCLKS, IDC_ARROW, 0, ControlClass::ListBox},
    {"ScrollBar", scrollBarProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0, ControlClass::ScrollBar},
    {"ComboBox", comboProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW, 0, ControlClass::ComboBox},
    {"ComboLBox", comboListProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW, 0, ControlClass::ListBox},
};

std::once_flag gClassesOnce;

}  // namespace

namespace w32::ui {

void sendDrawItem(HWND from, UINT type, UINT action, UINT item, UINT state, HDC dc, const RECT& r, ULONG_PTR data) {
  // Starting from zero keeps fields that are not set below from carrying stray values to the
  // parent.
  DRAWITEMSTRUCT di{};
  di.CtlType = type;
  di.CtlID = static_cast<UINT>(idOf(from));
  di.itemID = item;
  di.itemAction = action;
  di.itemState = state;
  di.hwndItem = from;
  di.hDC = dc;
  di.rcItem = r;
  di.itemData = data;
  if (HWND parent = parentOf(from)) SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

void registerSystemClasses() {
  // Registration runs once per process, however many threads come here; the others wait until it
  // is done.
  std::call_once(gClassesOnce, [] {
    registerDialogClass();
    registerCommonControlClasses();
    registerTooltipClass();
    for (const SystemClass& c : kClasses) {
      WNDCLASSEXA wc{};
      wc.cbSize = sizeof wc;
      wc.style = c.style;
      wc.lpfnWndProc = c.proc;
      // Room for the state pointer that lifecycle stores at offset 0. Without it the control
      // procedures would have nowhere to keep their state.
      wc.cbWndExtra = sizeof(void*);
      wc.hCursor = LoadCursorA(nullptr, c.cursor);
      wc.hbrBackground = c.background ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(c.background)) : nullptr;
      wc.lpszClassName = c.name;
      RegisterClassExA(&wc);
    }
    // The tab control, the status bar, the header control, the list view, the tree view and the
    // toolbar and the rebar (comctl/).
    registerTabControlClass();
    registerStatusBarClass();
    registerHeaderClass();
    registerListViewClass();
    registerTreeViewClass();
    registerToolbarClass();
    registerRebarClass();
  });
}

ControlClass controlClassOf(HWND h) {
  // The procedure is taken from the class, so a control whose window has been subclassed is still
  // recognised. A class that is not in the table gives None.
  auto proc = reinterpret_cast<WNDPROC>(GetClassLongA(h, GCL_WNDPROC));
  for (const SystemClass& c : kClasses)
    if (c.proc == proc) return c.kind;
  return ControlClass::None;
}

}  // namespace w32::ui

extern "C" BOOL w32ButtonHasShield(HWND hWnd) {
  // The class is checked before the extra word is read, because for another kind of window that
  // word would not point to a Button.
  if (!IsWindow(hWnd) || controlClassOf(hWnd) != ControlClass::Button) return FALSE;
  Button* b = stateOf<Button>(hWnd);
  return b && b->shield ? TRUE : FALSE;
}
