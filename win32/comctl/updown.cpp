// The up-down control ("msctls_updown32"): two arrow buttons that step a position within a range,
// usually shown in a buddy window (an edit beside it).
//
// A step asks the parent first (WM_NOTIFY with UDN_DELTAPOS; a non-zero answer refuses it), then
// moves the position (clamped to the range, or wrapped with UDS_WRAP), writes it into the buddy
// (UDS_SETBUDDYINT) and tells the parent with WM_VSCROLL (WM_HSCROLL with UDS_HORZ),
// SB_THUMBPOSITION and the new position.  The up arrow moves towards the range's upper end, which
// may be the smaller number.  A held arrow repeats, faster as the accelerators say; with
// UDS_ARROWKEYS the buddy's Up and Down keys step too.  With UDS_SETBUDDYINT the position is read
// back from the buddy's text before every step and every UDM_GETPOS(32).
#include <windows.h>
#include <commctrl.h>

#include "controls.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// Milliseconds. The longer first delay lets a single click make one step before the repeat begins.
constexpr UINT kFirstDelay = 400, kRepeatDelay = 80;
// Two window properties on the buddy: this one keeps the window procedure that buddyProc replaced,
// the next one the up-down control that receives its arrow keys. They are removed separately,
// because our procedure can outlive the ownership.
const char kBuddyProp[] = "zq.updown.proc";
const char kBuddyOwner[] = "zq.updown.owner";

enum Part { None = 0, Up = 1, Down = 2 };

// State of one control, allocated in WM_NCCREATE, kept in the window's extra bytes and deleted in
// WM_NCDESTROY.
struct UpDown {
  int lower = 100, upper = 0;  // the range as Windows starts it: the up arrow decreases
  int pos = 0;
  int base = 10;
  // Not owned. The buddy may be destroyed first, so users of this handle check IsWindow before
  // reading or writing its text.
  HWND buddy = nullptr;
  // Pairs of seconds held and step size, in ascending order of seconds, since currentIncrement
  // keeps the last entry that applies.
  std::vector<UDACCEL> accel = {{0, 1}, {2, 5}, {5, 20}};
  Part pressed = None;  // the arrow held with the mouse
  bool inside = false;  // the mouse is over the held arrow
  DWORD pressedAt = 0;
};

// Null before WM_NCCREATE has run and again after WM_NCDESTROY. The pointer passes through a LONG,
// so this relies on 32-bit pointers.
UpDown* data(HWND h) { return reinterpret_cast<UpDown*>(GetWindowLongA(h, 0)); }
DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

std::string formatPos(int v, int base, bool thousands) {
  char buf[32];
  if (base == 16) {
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%d", v);
  if (!thousands) return buf;
  // The sign is split off so that it doesn't count as a digit; otherwise -123456 would come out as
  // "-,123,456".
  std::string digits = buf, sign;
  if (!digits.empty() && digits[0] == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    // A comma goes in wherever the number of digits left is a multiple of three: 1234567 has 7
    // digits, so commas precede indexes 1 and 4, giving 1,234,567.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return sign + out;
}

// The number in a buddy's text (thousands separators allowed); false when there is none.
bool parsePos(const char* s, int base, int* out) {
  while (*s == ' ') s++;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  long long v = 0;
  int n = 0;
  for (; *s; s++) {
    int d;
    if (*s >= '0' && *s <= '9') d = *s - '0';
    else if (base == 16 && *s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (base == 16 && *s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else if (*s == ',' && base == 10 && n) continue;
    else break;
    v = v * base + d;
    // Checked per digit so that long input can't overflow v. The limit is one above the largest
    // int to let -2147483648 through; the same value without a minus is refused by the range check
    // after the loop.
    if (v > 0x7FFFFFFFLL + 1) return false;
    n++;
  }
  while (*s == ' ') s++;
  // Fails on empty text, on a bare sign or "0x", and on anything but spaces after the number. out
  // is left untouched on failure.
  if (!n || *s) return false;
  v = neg ? -v : v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// The range may run either way, so code that compares or clamps goes through these helpers instead
// of using lower and upper directly.
int lowOf(const UpDown* u) { return u->lower < u->upper ? u->lower : u->upper; }
int highOf(const UpDown* u) { return u->lower < u->upper ? u->upper : u->lower; }
int clampPos(const UpDown* u, int v) { return v < lowOf(u) ? lowOf(u) : v > highOf(u) ? highOf(u) : v; }

bool isEditBuddy(HWND b) {
  char cls[16] = {};
  GetClassNameA(b, cls, sizeof cls);
  return lstrcmpiA(cls, "Edit") == 0;
}

void writeBuddy(HWND h, UpDown* u) {
  if (!u->buddy || !IsWindow(u->buddy) || !(styleOf(h) & UDS_SETBUDDYINT)) return;
  SetWindowTextA(u->buddy, formatPos(u->pos, u->base, !(styleOf(h) & UDS_NOTHOUSANDS)).c_str());
}

// Takes the position from the buddy's text; false when the text is not a number in the range.
bool readBuddy(HWND h, UpDown* u) {
  // No buddy to read from counts as success: the stored position is then the authority.
  if (!u->buddy || !IsWindow(u->buddy) || !(styleOf(h) & UDS_SETBUDDYINT)) return true;
  char buf[64];
  GetWindowTextA(u->buddy, buf, sizeof buf);
  int v;
  // Text outside the range is refused, not clamped, and the last good position stays. With a range
  // of 0 to 100, "250" returns false and leaves pos alone.
  if (!parsePos(buf, u->base, &v) || v != clampPos(u, v)) return false;
  u->pos = v;
  return true;
}

void notifyScroll(HWND h, UpDown* u, WORD code) {
  HWND parent = GetParent(h);
  if (!parent) return;
  UINT msg = (styleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  // The message has only 16 bits for the position, so 70000 arrives as 4464. UDM_GETPOS32 gives
  // the full value.
  SendMessageA(parent, msg, MAKEWPARAM(code, static_cast<WORD>(u->pos)), reinterpret_cast<LPARAM>(h));
}

// One step of the arrow (Up or Down) by the size the accelerators give for how long it is held.
void step(HWND h, UpDown* u, Part part, UINT increment) {
  // The result is ignored on purpose of the flow: if the text is unusable, the step starts from
  // the last good position.
  readBuddy(h, u);
  int towardsUpper = u->upper >= u->lower ? 1 : -1;
  // With the initial range (lower 100, upper 0) towardsUpper is -1, so Up with an increment of 5
  // gives a delta of -5 and Down gives +5.
  int delta = static_cast<int>(increment) * (part == Up ? towardsUpper : -towardsUpper);
  NMUPDOWN nm{};
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = u->pos;
  nm.iDelta = delta;
  HWND parent = GetParent(h);
  if (parent && SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
  // The parent's handler may have destroyed the control, and u is deleted with it, so nothing of u
  // may be touched before this check.
  if (!IsWindow(h)) return;
  // iDelta is read back because the parent may have changed it, and pos and the range are read
  // afresh because it may have set those too. The sum is 64-bit so that it can't overflow near the
  // ends of int.
  long long next = static_cast<long long>(u->pos) + nm.iDelta;
  int lo = lowOf(u), hi = highOf(u);
  if (next < lo || next > hi) {
    // Wrapping lands exactly on the opposite end and drops the excess: in 0 to 100, 98 plus 5
    // becomes 0, not 2.
    if (styleOf(h) & UDS_WRAP) next = next < lo ? hi : lo;
    else next = next < lo ? lo : hi;
  }
  if (static_cast<int>(next) != u->pos) {
    u->pos = static_cast<int>(next);
    writeBuddy(h, u);
  }
  // Sent even when the position did not change, for instance when an arrow is held at the end of
  // the range.
  notifyScroll(h, u, SB_THUMBPOSITION);
}

UINT currentIncrement(const UpDown* u) {
  UINT inc = 1;
  // Unsigned subtraction stays right when the tick count wraps around. Whole seconds count: after
  // 2999 ms held is 2, which selects the increment 5 from the initial table.
  DWORD held = (GetTickCount() - u->pressedAt) / 1000;
  for (const UDACCEL& a : u->accel)
    if (held >= a.nSec) inc = a.nInc;
  // An accelerator with increment 0 still steps by 1, so a held arrow can't stall.
  return inc ? inc : 1;
}

void arrowRects(HWND h, RECT* up, RECT* down) {
  RECT r;
  GetClientRect(h, &r);
  *up = *down = r;
  if (styleOf(h) & UDS_HORZ) {
    int mid = (r.left + r.right) / 2;
    down->right = mid;  // left: towards the lower end
    up->left = mid;
  } else {
    // The halves meet at mid without overlapping, since PtInRect excludes the bottom and right
    // edges. A height of 21 gives Up rows 0 to 9 and Down rows 10 to 20.
    int mid = (r.top + r.bottom) / 2;
    up->bottom = mid;
    down->top = mid;
  }
}

Part partAt(HWND h, int x, int y) {
  RECT up, down;
  arrowRects(h, &up, &down);
  POINT p = {x, y};
  if (PtInRect(&up, p)) return Up;
  if (PtInRect(&down, p)) return Down;
  return None;
}

void paint(HWND h, UpDown* u) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT up, down;
  arrowRects(h, &up, &down);
  bool horz = (styleOf(h) & UDS_HORZ) != 0;
  UINT off = IsWindowEnabled(h) ? 0 : DFCS_INACTIVE;
  UINT upHeld = u->pressed == Up && u->inside ? DFCS_PUSHED : 0;
  UINT downHeld = u->pressed == Down && u->inside ? DFCS_PUSHED : 0;
  DrawFrameControl(dc, &up, DFC_SCROLL, (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLUP) | off | upHeld);
  DrawFrameControl(dc, &down, DFC_SCROLL, (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLDOWN) | off | downHeld);
  EndPaint(h, &ps);
}

// ---- the buddy ----------------------------------------------------------------------------

LRESULT CALLBACK buddyProc(HWND b, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(b, kBuddyProp));
  HWND owner = reinterpret_cast<HWND>(GetPropA(b, kBuddyOwner));
  if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && owner && IsWindow(owner) && IsWindowEnabled(owner)) {
    if (UpDown* u = data(owner)) {
      step(owner, u, wp == VK_UP ? Up : Down, 1);
      // The parent may have destroyed the buddy during the step, hence the check. Selecting all
      // the text lets the next typed digit replace the number.
      if (IsWindow(b) && isEditBuddy(b)) SendMessageA(b, EM_SETSEL, 0, -1);
      return 0;
    }
  }
  if (msg == WM_KEYUP && (wp == VK_UP || wp == VK_DOWN) && owner && IsWindow(owner)) {
    // Letting go of the key ends the run of steps with the same SB_ENDSCROLL that releasing the
    // mouse sends.
    if (UpDown* u = data(owner)) notifyScroll(owner, u, SB_ENDSCROLL);
    return 0;
  }
  LRESULT r = old ? CallWindowProcA(old, b, msg, wp, lp) : DefWindowProcA(b, msg, wp, lp);
  // The properties go only after the old procedure has handled this last message.
  if (msg == WM_NCDESTROY) {
    RemovePropA(b, kBuddyProp);
    RemovePropA(b, kBuddyOwner);
  }
  return r;
}

void releaseBuddy(HWND h, UpDown* u) {
  HWND b = u->buddy;
  u->buddy = nullptr;
  // The owner property is compared with h so that a control which never hooked this buddy, or
  // whose buddy serves another control, leaves it alone.
  if (!b || !IsWindow(b) || reinterpret_cast<HWND>(GetPropA(b, kBuddyOwner)) != h) return;
  RemovePropA(b, kBuddyOwner);
  // Unhooked only when nobody subclassed the buddy after us; otherwise our procedure stays in the
  // chain, passing everything on.
  auto old = reinterpret_cast<WNDPROC>(GetPropA(b, kBuddyProp));
  if (old && reinterpret_cast<WNDPROC>(GetWindowLongA(b, GWL_WNDPROC)) == buddyProc) {
    SetWindowLongA(b, GWL_WNDPROC, reinterpret_cast<LONG>(old));
    RemovePropA(b, kBuddyProp);
  }
}

// Places the control beside its buddy (UDS_ALIGNRIGHT / UDS_ALIGNLEFT), taking its width from
// the buddy's.
void alignToBuddy(HWND h, UpDown* u) {
  DWORD st = styleOf(h);
  if (!u->buddy || !(st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
  HWND parent = GetParent(h);
  if (GetParent(u->buddy) != parent) return;
  RECT b, me;
  GetWindowRect(u->buddy, &b);
  GetWindowRect(h, &me);
  // SetWindowPos takes a child's position in the parent's client coordinates, while GetWindowRect
  // gives screen ones.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
  int w = me.right - me.left;
  // The buddy must stay wider than zero after giving up w; otherwise neither window is moved.
  if (w <= 0 || w >= b.right - b.left) return;
  int x;
  if (st & UDS_ALIGNRIGHT) {
    // The buddy keeps its left edge and gives up w on the right: 100 wide beside a control of 16
    // leaves 84, with the control starting at offset 84.
    b.right -= w;
    x = b.right;
  } else {
    x = b.left;
    b.left += w;
  }
  SetWindowPos(u->buddy, nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(h, nullptr, x, b.top, w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND setBuddy(HWND h, UpDown* u, HWND b) {
  HWND old = u->buddy;
  // The old buddy is let go first, even when the new one is null, so passing null simply detaches
  // it.
  releaseBuddy(h, u);
  if (!b || !IsWindow(b)) return old;
  u->buddy = b;
  // A buddy that already sends its keys to another control keeps doing so; this control still uses
  // it for text and alignment.
  if ((styleOf(h) & UDS_ARROWKEYS) && !GetPropA(b, kBuddyOwner)) {
    SetPropA(b, kBuddyOwner, reinterpret_cast<HANDLE>(h));
    // If the property is still there from an earlier release, buddyProc is already in the chain.
    // Hooking again would store it as its own predecessor and make it call itself forever.
    if (!GetPropA(b, kBuddyProp)) {
      LONG prev = SetWindowLongA(b, GWL_WNDPROC, reinterpret_cast<LONG>(buddyProc));
      SetPropA(b, kBuddyProp, reinterpret_cast<HANDLE>(prev));
    }
  }
  alignToBuddy(h, u);
  return old;
}

// ---- the control --------------------------------------------------------------------------

void press(HWND h, UpDown* u, Part part) {
  u->pressed = part;
  u->inside = true;
  u->pressedAt = GetTickCount();
  // Capture brings the button-up and the moves here even when the mouse leaves the control.
  SetCapture(h);
  InvalidateRect(h, nullptr, FALSE);
  step(h, u, part, currentIncrement(u));
  // The step sends messages to the parent, which may destroy the control or take the capture away,
  // clearing pressed. The timer starts only if the arrow is still held.
  if (IsWindow(h) && u->pressed != None) SetTimer(h, kRepeatTimer, kFirstDelay, nullptr);
}

void release(HWND h, UpDown* u) {
  if (u->pressed == None) return;
  // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds nothing pressed and does
  // nothing.
  u->pressed = None;
  KillTimer(h, kRepeatTimer);
  if (GetCapture() == h) ReleaseCapture();
  InvalidateRect(h, nullptr, FALSE);
  notifyScroll(h, u, SB_ENDSCROLL);
}

LRESULT CALLBACK upDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  UpDown* u = data(h);
  if (!u && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongA(h, 0, reinterpret_cast<LONG>(new UpDown));
      return DefWindowProcA(h, msg, wp, lp);
    case WM_CREATE:
      if (styleOf(h) & UDS_AUTOBUDDY) setBuddy(h, u, GetWindow(h, GW_HWNDPREV));
      return 0;
    case WM_NCDESTROY:
      // Must precede the delete, so that the buddy's procedure can no longer reach this state
      // through its owner property.
      releaseBuddy(h, u);
      SetWindowLongA(h, 0, 0);
      delete u;
      return DefWindowProcA(h, msg, wp, lp);
    case WM_PAINT: paint(h, u); return 0;
    // Painting covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE:
      if (!wp) release(h, u);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick clicks arrives as a double click and
    // must step as well.
    case WM_LBUTTONDBLCLK: {
      Part p = partAt(h, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      if (p != None && IsWindowEnabled(h)) press(h, u, p);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (u->pressed != None) {
        // With the mouse captured the coordinates can be negative, hence the signed 16-bit casts.
        bool in = partAt(h, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))) == u->pressed;
        if (in != u->inside) {
          u->inside = in;
          InvalidateRect(h, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP: release(h, u); return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != h && u->pressed != None) {
        u->pressed = None;
        KillTimer(h, kRepeatTimer);
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case WM_TIMER:
      if (wp == kRepeatTimer && u->pressed != None) {
        // The same timer id replaces the first delay with the shorter one. Set before the step,
        // because the step may end the press and kill the timer, or destroy the control.
        SetTimer(h, kRepeatTimer, kRepeatDelay, nullptr);
        // While the mouse is off the arrow the timer keeps running but no step is made; sliding
        // back resumes, with the time away counted as held.
        if (u->inside) step(h, u, u->pressed, currentIncrement(u));
        return 0;
      }
      return DefWindowProcA(h, msg, wp, lp);
    case WM_KEYDOWN:
      if ((styleOf(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN)) {
        step(h, u, wp == VK_UP ? Up : Down, 1);
        return 0;
      }
      return DefWindowProcA(h, msg, wp, lp);
    case WM_GETDLGCODE: return (styleOf(h) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;

    case UDM_SETRANGE:
      // The low word is the upper end and the high word the lower, both signed 16-bit. The current
      // position isn't adjusted here.
      u->upper = static_cast<short>(LOWORD(lp));
      u->lower = static_cast<short>(HIWORD(lp));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wp);
      u->upper = static_cast<int>(lp);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = u->lower;
      if (lp) *reinterpret_cast<int*>(lp) = u->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = u->pos;
      int v = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp);
      u->pos = clampPos(u, v);
      writeBuddy(h, u);
      // The old position fills only the low word, so -1 is returned as 65535.
      return msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<WORD>(old)) : old;
    }
    case UDM_GETPOS: {
      bool ok = readBuddy(h, u);
      // A high word of 1 reports that the buddy's text was unusable; the low word then holds the
      // last good position.
      return MAKELONG(static_cast<WORD>(u->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = readBuddy(h, u);
      if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
      return u->pos;
    }
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(setBuddy(h, u, reinterpret_cast<HWND>(wp)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case UDM_SETACCEL: {
      if (!wp || !lp) return FALSE;
      const UDACCEL* a = reinterpret_cast<const UDACCEL*>(lp);
      // The table is copied, so the caller may free its array.
      u->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      UINT n = static_cast<UINT>(u->accel.size());
      if (lp && wp)
        for (UINT i = 0; i < n && i < wp; i++) reinterpret_cast<UDACCEL*>(lp)[i] = u->accel[i];
      // Returns the full count even if fewer entries were copied, so a caller can pass null to
      // learn the size.
      return n;
    }
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      int old = u->base;
      u->base = static_cast<int>(wp);
      // Rewrites the text at once, so that it is later parsed in the base it was written in.
      writeBuddy(h, u);
      return old;
    }
    case UDM_GETBASE: return u->base;
    default: return DefWindowProcA(h, msg, wp, lp);
  }
}

}  // namespace

namespace w32::ui {

void registerCommonControlClasses() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = upDownProc;
  // Room for the UpDown pointer at offset 0, which data reads.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = UPDOWN_CLASSA;
  RegisterClassExA(&wc);
}

}  // namespace w32::ui
