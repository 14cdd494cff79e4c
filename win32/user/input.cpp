// Input: one state for the whole process, as if every thread were attached to one input queue -
// the active window, focus, capture and the keyboard - with a US keyboard layout and code page
// 1252.  Input the display delivers goes to the queue of the thread that owns the target window
// as raw events; that thread turns a mouse event into the message it becomes (hit test, mouse
// activation, double clicks) when it takes it from its queue.  Also the caret, cursors and the
// clipboard.
#include "user_internal.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace w32::ui {

namespace {

struct InputState {
  HWND active = nullptr, focus = nullptr, capture = nullptr;
  // Another program took the keyboard: none of ours is active, and setting the focus does not
  // activate one (a program in the background does not take the foreground by it).
  bool background = false;
  BYTE keys[256] = {};  // bit 7: down; bit 0: toggled
  POINT cursor = {0, 0};
  HCURSOR cursorShape = nullptr;
  int cursorCount = 0;
  // The last button press, for double clicks.
  UINT lastButton = 0;
  HWND lastWnd = nullptr;
  DWORD lastTime = 0;
  POINT lastPt = {0, 0};
  // The caret.
  HWND caretWnd = nullptr;
  POINT caretPos = {0, 0};
  SIZE caretSize = {0, 0};
  int caretHide = 1;
  bool caretOff = false;   // in the hidden half of its blink
  UINT caretBlink = 530;   // ms; INFINITE: no blinking
  int blinkMode = -1;      // w32SetCaretBlink: 1 on, 0 off, -1 on with the X11 display only
  // The clipboard.
  HWND clipOwner = nullptr;
  DWORD clipThread = 0;
  std::map<UINT, HGLOBAL> clip;
  bool clipChanged = false;  // emptied or set since it was opened
  bool clipTaken = false;    // another program of the display took it while it was open
  HGLOBAL borrowed = nullptr;  // the text of another program of the display, last read
  // Input events are numbered as they come; movedAt is the number of the last one that came
  // before the display last moved the activation (activateAsShown).
  uint64_t inputCount = 0;
  uint64_t movedAt = 0;
  // The program's own activations are numbered as they happen; each window keeps the number of
  // its last (activatedAt).
  uint64_t activations = 0;
};
InputState gIn;

// Sends to a window of this thread; a window of another thread is notified without waiting,
// so that focus changes never wait for another thread's message loop.
LRESULT sendOrNotify(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!h) return 0;
  if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) return SendMessageA(h, msg, wp, lp);
  SendNotifyMessageA(h, msg, wp, lp);
  return 0;
}

struct ScanCode {
  UINT vk, scan;
  bool extended;
  const char* name;
};
// The US layout's keys: virtual key, scan code, extended flag and name.
const ScanCode kScan[] = {
    {VK_ESCAPE, 0x01, false, "Esc"},    {'1', 0x02, false, "1"},         {'2', 0x03, false, "2"},
    {'3', 0x04, false, "3"},            {'4', 0x05, false, "4"},         {'5', 0x06, false, "5"},
    {'6', 0x07, false, "6"},            {'7', 0x08, false, "7"},         {'8', 0x09, false, "8"},
    {'9', 0x0A, false, "9"},            {'0', 0x0B, false, "0"},         {VK_OEM_MINUS, 0x0C, false, "-"},
    {VK_OEM_PLUS, 0x0D, false, "="},    {VK_BACK, 0x0E, false, "Backspace"}, {VK_TAB, 0x0F, false, "Tab"},
    {'Q', 0x10, false, "Q"},            {'W', 0x11, false, "W"},         {'E', 0x12, false, "E"},
    {'R', 0x13, false, "R"},            {'T', 0x14, false, "T"},         {'Y', 0x15, false, "Y"},
    {'U', 0x16, false, "U"},            {'I', 0x17, false, "I"},         {'O', 0x18, false, "O"},
    {'P', 0x19, false, "P"},            {VK_OEM_4, 0x1A, false, "["},    {VK_OEM_6, 0x1B, false, "]"},
    {VK_RETURN, 0x1C, false, "Enter"},  {VK_CONTROL, 0x1D, false, "Ctrl"}, {'A', 0x1E, false, "A"},
    {'S', 0x1F, false, "S"},            {'D', 0x20, false, "D"},         {'F', 0x21, false, "F"},
    {'G', 0x22, false, "G"},            {'H', 0x23, false, "H"},         {'J', 0x24, false, "J"},
    {'K', 0x25, false, "K"},            {'L', 0x26, false, "L"},         {VK_OEM_1, 0x27, false, ";"},
    {VK_OEM_7, 0x28, false, "'"},       {VK_OEM_3, 0x29, false, "`"},    {VK_SHIFT, 0x2A, false, "Shift"},
    {VK_OEM_5, 0x2B, false, "\\"},      {'Z', 0x2C, false, "Z"},         {'X', 0x2D, false, "X"},
    {'C', 0x2E, false, "C"},            {'V', 0x2F, false, "V"},         {'B', 0x30, false, "B"},
    {'N', 0x31, false, "N"},            {'M', 0x32, false, "M"},         {VK_OEM_COMMA, 0x33, false, ","},
    {VK_OEM_PERIOD, 0x34, false, "."},  {VK_OEM_2, 0x35, false, "/"},    {VK_MULTIPLY, 0x37, false, "Num *"},
    {VK_MENU, 0x38, false, "Alt"},      {VK_SPACE, 0x39, false, "Space"}, {VK_CAPITAL, 0x3A, false, "Caps Lock"},
    {VK_F1, 0x3B, false, "F1"},         {VK_F2, 0x3C, false, "F2"},      {VK_F3, 0x3D, false, "F3"},
    {VK_F4, 0x3E, false, "F4"},         {VK_F5, 0x3F, false, "F5"},      {VK_F6, 0x40, false, "F6"},
    {VK_F7, 0x41, false, "F7"},         {VK_F8, 0x42, false, "F8"},      {VK_F9, 0x43, false, "F9"},
    {VK_F10, 0x44, false, "F10"},       {VK_NUMLOCK, 0x45, true, "Num Lock"}, {VK_SCROLL, 0x46, false, "Scroll Lock"},
    {VK_NUMPAD7, 0x47, false, "Num 7"}, {VK_NUMPAD8, 0x48, false, "Num 8"}, {VK_NUMPAD9, 0x49, false, "Num 9"},
    {VK_SUBTRACT, 0x4A, false, "Num -"}, {VK_NUMPAD4, 0x4B, false, "Num 4"}, {VK_NUMPAD5, 0x4C, false, "Num 5"},
    {VK_NUMPAD6, 0x4D, false, "Num 6"}, {VK_ADD, 0x4E, false, "Num +"},  {VK_NUMPAD1, 0x4F, false, "Num 1"},
    {VK_NUMPAD2, 0x50, false, "Num 2"}, {VK_NUMPAD3, 0x51, false, "Num 3"}, {VK_NUMPAD0, 0x52, false, "Num 0"},
    {VK_DECIMAL, 0x53, false, "Num Del"}, {VK_F11, 0x57, false, "F11"},  {VK_F12, 0x58, false, "F12"},
    {VK_HOME, 0x47, true, "Home"},      {VK_UP, 0x48, true, "Up"},       {VK_PRIOR, 0x49, true, "Page Up"},
    {VK_LEFT, 0x4B, true, "Left"},      {VK_RIGHT, 0x4D, true, "Right"}, {VK_END, 0x4F, true, "End"},
    {VK_DOWN, 0x50, true, "Down"},      {VK_NEXT, 0x51, true, "Page Down"}, {VK_INSERT, 0x52, true, "Insert"},
    {VK_DELETE, 0x53, true, "Delete"},  {VK_DIVIDE, 0x35, true, "Num /"}, {VK_APPS, 0x5D, true, "Application"},
    {VK_PAUSE, 0x45, false, "Pause"},
};

const ScanCode* byVk(UINT vk) {
  for (const ScanCode& s : kScan)
    if (s.vk == vk) return &s;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) return byVk(VK_SHIFT);
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) return byVk(VK_CONTROL);
  if (vk == VK_LMENU || vk == VK_RMENU) return byVk(VK_MENU);
  return nullptr;
}

// The character a key makes on the US layout, 0 for none.
int charOf(UINT vk, bool shift, bool ctrl, bool caps) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<int>(vk - 'A' + 1);
    return (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  }
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 0x1B;
      case VK_OEM_5: return 0x1C;
      case VK_OEM_6: return 0x1D;
      case VK_RETURN: return 0x0A;
      case VK_BACK: return 0x7F;
      default: return 0;
    }
  }
  static const char digitsShifted[] = ")!@#$%^&*(";
  if (vk >= '0' && vk <= '9') return shift ? digitsShifted[vk - '0'] : static_cast<int>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_7: return shift ? '"' : '\'';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: return 0;
  }
}

bool down(UINT vk) { return (gIn.keys[vk] & 0x80) != 0; }

// A window takes the focus, activation and the mouse only while it and every window it lies in
// are enabled: the children of a disabled window are disabled with it.  Under the lock.
bool takesInput(const Wnd* w) {
  for (; w; w = w->parent)
    if (w->style & WS_DISABLED) return false;
  return true;
}

WPARAM mouseKeys() {
  WPARAM k = 0;
  if (down(VK_LBUTTON)) k |= MK_LBUTTON;
  if (down(VK_RBUTTON)) k |= MK_RBUTTON;
  if (down(VK_MBUTTON)) k |= MK_MBUTTON;
  if (down(VK_SHIFT)) k |= MK_SHIFT;
  if (down(VK_CONTROL)) k |= MK_CONTROL;
  return k;
}

}  // namespace

void forgetWindow(Wnd* w) {
  if (gIn.active == w->h) gIn.active = nullptr;
  if (gIn.focus == w->h) gIn.focus = nullptr;
  if (gIn.capture == w->h) gIn.capture = nullptr;
  if (gIn.lastWnd == w->h) gIn.lastWnd = nullptr;
  if (gIn.caretWnd == w->h) gIn.caretWnd = nullptr;
  if (gIn.clipOwner == w->h) gIn.clipOwner = nullptr;
}

void paintHidesCaret(HWND h, bool hide) {
  LayerLock g(userLock());
  if (!gIn.caretWnd || gIn.caretWnd != h) return;
  if (hide) gIn.caretHide++;
  else if (gIn.caretHide > 0) gIn.caretHide--;
}

void trackKeys(Queue* q, const MSG& m) {
  auto set = [&](UINT vk, bool isDown) {
    BYTE& k = q->keys[vk & 0xFF];
    if (isDown && !(k & 0x80)) k ^= 1;
    k = isDown ? (k | 0x80) : (k & ~0x80);
  };
  auto generic = [](UINT vk) -> UINT {
    return vk == VK_LSHIFT || vk == VK_RSHIFT ? VK_SHIFT : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
         : vk == VK_LMENU || vk == VK_RMENU ? VK_MENU : 0;
  };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool isDown = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      set(static_cast<UINT>(m.wParam), isDown);
      if (UINT g = generic(static_cast<UINT>(m.wParam))) set(g, isDown);
      break;
    }
    case WM_LBUTTONDOWN: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
  // A raw mouse event carries the Shift and Ctrl keys as they were (MK_SHIFT, MK_CONTROL): a key
  // the thread still holds down but the event says is up was let go where the thread did not
  // hear it.
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
    static const struct {
      WPARAM bit;
      UINT vks[3];
    } mods[] = {{MK_SHIFT, {VK_SHIFT, VK_LSHIFT, VK_RSHIFT}}, {MK_CONTROL, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}}};
    for (const auto& mod : mods)
      if (!(static_cast<WPARAM>(m.lParam) & mod.bit))
        for (UINT vk : mod.vks) q->keys[vk] &= ~0x80;
  }
}

// The display says which modifier keys are down at an input event: one the layer holds down
// that is up was released while another program had the keyboard (its release went there), and
// is up again.  Keys the layer holds up stay up: their presses went elsewhere.
void serverModifiers(bool shift, bool control, bool alt) {
  static const struct {
    UINT vks[3];
  } mods[] = {{{VK_SHIFT, VK_LSHIFT, VK_RSHIFT}}, {{VK_CONTROL, VK_LCONTROL, VK_RCONTROL}}, {{VK_MENU, VK_LMENU, VK_RMENU}}};
  const bool isDown[] = {shift, control, alt};
  LayerLock g(userLock());
  for (int i = 0; i < 3; i++)
    if (!isDown[i])
      for (UINT vk : mods[i].vks) gIn.keys[vk] &= ~0x80;
}

void deliverKey(bool isDown, UINT vk, DWORD time) {
  HWND target;
  UINT msg;
  LPARAM lp;
  {
    LayerLock g(userLock());
    bool was = down(vk);
    if (isDown) {
      if (!was) gIn.keys[vk] ^= 1;
      gIn.keys[vk] |= 0x80;
    } else {
      gIn.keys[vk] &= ~0x80;
    }
    UINT generic = vk == VK_LSHIFT || vk == VK_RSHIFT ? VK_SHIFT : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                 : vk == VK_LMENU || vk == VK_RMENU ? VK_MENU : 0;
    if (generic) gIn.keys[generic] = gIn.keys[vk];
    // Keys go to the focus when it lies in the active window; a focus left in another window
    // (one of another thread, or a window that lost activation) takes none: they go to the
    // active window itself.
    target = gIn.focus;
    if (target && gIn.active) {
      Wnd* f = find(target);
      if (!f || topLevelOf(f)->h != gIn.active) target = nullptr;
    }
    bool alt = down(VK_MENU);
    bool sys = (alt && !down(VK_CONTROL)) || vk == VK_F10 || vk == VK_MENU || !target;
    if (!target) target = gIn.active;
    if (!target) return;
    msg = isDown ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    const ScanCode* sc = byVk(vk);
    DWORD l = 1 | ((sc ? sc->scan : 0) << 16);
    if (sc && sc->extended) l |= 1u << 24;
    if (alt) l |= 1u << 29;
    if (was) l |= 1u << 30;
    if (!isDown) l |= 1u << 31 | 1u << 30;
    lp = static_cast<LPARAM>(l);
    Wnd* w = find(target);
    if (!w || !w->q) return;
    w->q->input.push_back(Queue::Input{MSG{target, msg, vk, lp, time, gIn.cursor}, ++gIn.inputCount});
    w->q->refresh();
  }
  wake();
}

void deliverMouse(UINT msg, POINT pt, short wheel, DWORD time) {
  HWND target;
  {
    LayerLock g(userLock());
    gIn.cursor = pt;
    switch (msg) {
      case WM_LBUTTONDOWN: gIn.keys[VK_LBUTTON] |= 0x80; break;
      case WM_LBUTTONUP: gIn.keys[VK_LBUTTON] &= ~0x80; break;
      case WM_RBUTTONDOWN: gIn.keys[VK_RBUTTON] |= 0x80; break;
      case WM_RBUTTONUP: gIn.keys[VK_RBUTTON] &= ~0x80; break;
      case WM_MBUTTONDOWN: gIn.keys[VK_MBUTTON] |= 0x80; break;
      case WM_MBUTTONUP: gIn.keys[VK_MBUTTON] &= ~0x80; break;
      default: break;
    }
    target = gIn.capture;
  }
  // The wheel too goes to the window under the pointer; with none there, to the focus.
  if (!target) target = windowUnder(pt, {});
  if (!target && msg == WM_MOUSEWHEEL) {
    LayerLock g(userLock());
    target = gIn.focus ? gIn.focus : gIn.active;
  }
  if (!target) return;
  {
    LayerLock g(userLock());
    Wnd* w = find(target);
    if (!w || !w->q) return;
    // The raw event: screen position, and the wheel delta; the thread cooks it.
    w->q->input.push_back(Queue::Input{MSG{target, msg, static_cast<WPARAM>(static_cast<WORD>(wheel)),
                                           static_cast<LPARAM>(mouseKeys()), time, pt},
                                       ++gIn.inputCount});
    w->q->refresh();
  }
  wake();
}

}  // namespace w32::ui

using namespace w32;
using namespace w32::ui;

namespace {

// The raw event goes on to a window of another thread, which cooks it when it takes it: it keeps
// its number.
void passOn(HWND to, MSG raw) {
  uint64_t serial = currentQueue()->handling;
  {
    LayerLock g(userLock());
    Wnd* w = find(to);
    if (!w || !w->q) return;
    raw.hwnd = to;
    w->q->input.push_back(Queue::Input{raw, serial});
    w->q->refresh();
  }
  wake();
}

}  // namespace

// Turns a raw mouse event taken from the queue into the message the window gets; false when the
// event is eaten (mouse activation, a disabled window) or passed on.  Runs on the window's
// thread, without the lock.
bool w32::ui::cookMouse(MSG* m) {
  if (!(m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST)) return true;
  HWND h = m->hwnd;
  POINT pt = m->pt;
  short wheel = static_cast<short>(m->wParam);
  HWND capture;
  WPARAM keys = static_cast<WPARAM>(m->lParam);  // as the buttons and keys were at the event
  {
    LayerLock g(userLock());
    capture = gIn.capture;
  }
  UINT msg = m->message;
  // The window the event is for: one that answers HTTRANSPARENT (a group box) leaves it to the
  // window beneath (a window of another thread takes it from its own queue), and a disabled one
  // takes no mouse input: it is only asked for the cursor, which says the click was refused.
  LRESULT hit = HTCLIENT;
  if (h != capture) {
    std::vector<HWND> skip;
    for (;;) {
      bool enabled;
      {
        LayerLock g(userLock());
        Wnd* w = find(h);
        enabled = w && takesInput(w);
      }
      if (!enabled) {
        if (msg != WM_MOUSEWHEEL) SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTERROR, msg));
        return false;
      }
      hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
      if (hit != HTTRANSPARENT || skip.size() >= 16) break;
      skip.push_back(h);
      HWND below = windowUnder(pt, skip);
      if (!below) return false;
      if (GetWindowThreadProcessId(below, nullptr) != GetCurrentThreadId()) {
        passOn(below, *m);
        return false;
      }
      h = below;
    }
    m->hwnd = h;
  }
  if (msg == WM_MOUSEWHEEL) {
    m->wParam = MAKEWPARAM(keys, wheel);
    m->lParam = MAKELPARAM(pt.x, pt.y);
    return true;
  }
  bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  // Double clicks: a second press of the same button on the same window within the double-click
  // time and inside the double-click rectangle around the first, for classes that want them in
  // the client area, for every window in its frame (a double click on a caption maximises).
  // Told apart before mouse activation, which is asked with the message made: a press eaten by
  // activation still counts as the first of a double click.
  if (press) {
    bool dbl = false;
    int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    UINT interval = GetDoubleClickTime();
    {
      LayerLock g(userLock());
      Wnd* w = find(h);
      DWORD t = m->time;
      dbl = w && (hit != HTCLIENT || (w->cls->style & CS_DBLCLKS)) && gIn.lastButton == msg && gIn.lastWnd == h &&
            t - gIn.lastTime <= interval && std::abs(pt.x - gIn.lastPt.x) <= dx && std::abs(pt.y - gIn.lastPt.y) <= dy;
      if (dbl) {
        gIn.lastButton = 0;
      } else {
        gIn.lastButton = msg;
        gIn.lastWnd = h;
        gIn.lastTime = t;
        gIn.lastPt = pt;
      }
    }
    if (dbl) msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
  }
  // Every press on a window that is not the active one asks it (a child window too, whose
  // top-level window is active already: it may take the click only to activate itself); 0 is
  // taken as MA_ACTIVATE.
  if (press && h != capture) {
    HWND top = GetAncestor(h, GA_ROOT);
    HWND active = GetActiveWindow();
    if (top && h != active) {
      LRESULT ma = SendMessageA(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, msg));
      if ((ma == 0 || ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && top != GetActiveWindow()) activate(top, true);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
    }
  }
  SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, msg));
  if (hit == HTCLIENT || h == capture) {
    POINT c = pt;
    ScreenToClient(h, &c);
    m->message = msg;
    m->wParam = keys;
    m->lParam = MAKELPARAM(c.x, c.y);
  } else {
    m->message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m->wParam = static_cast<WPARAM>(hit);
    m->lParam = MAKELPARAM(pt.x, pt.y);
  }
  return true;
}

namespace {

// Makes a top-level window the active one: the old one learns first.  Returns the old one.
// shown: the display moves the activation as the desktop did.
HWND activateWindow(HWND h, bool mouse, bool shown) {
  HWND old;
  {
    LayerLock g(userLock());
    old = gIn.active;
    if (old == h) return old;
    // A disabled window (the owner of a modal dialog) is not activated: the dialog stays active.
    if (h && !takesInput(find(h))) return old;
    if (shown) {
      gIn.movedAt = gIn.inputCount;
    } else if (h) {
      // The thread handles input that came before the display moved the activation: a click
      // or a key the user gave before going on to another window (the thread took it late).
      // What it would activate is over before it happens; the later activation stands, unless
      // its window is going away.
      Queue* q = queueOfThread(GetCurrentThreadId());
      Wnd* a = old ? find(old) : nullptr;
      if (q && q->handling && q->handling <= gIn.movedAt && (!a || (a->style & WS_VISIBLE))) return old;
    }
  }
  CBTACTIVATESTRUCT cas{mouse, old};
  bool hooked;
  if (h && callHook(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cas), &hooked) &&
      hooked)
    return nullptr;
  if (old && IsWindow(old)) {
    sendOrNotify(old, WM_NCACTIVATE, FALSE, 0);
    sendOrNotify(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(h));
  }
  DWORD oldTid = old ? GetWindowThreadProcessId(old, nullptr) : 0;
  DWORD newTid = h ? GetWindowThreadProcessId(h, nullptr) : 0;
  if (oldTid != newTid) {
    if (old) sendOrNotify(old, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(newTid));
    if (h) sendOrNotify(h, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(oldTid));
  }
  HWND lostFocus = nullptr;
  {
    LayerLock g(userLock());
    gIn.active = h && find(h) ? h : nullptr;
    if (gIn.active) gIn.background = false;
    if (Wnd* w = gIn.active ? find(gIn.active) : nullptr) {
      w->attention = false;  // it has it now
      if (!shown) w->activatedAt = ++gIn.activations;
    }
    // The focus leaves with the activation: it stays only inside the window now active, which
    // takes it when it hears of its activation (WM_ACTIVATE).
    Wnd* f = gIn.focus ? find(gIn.focus) : nullptr;
    if (gIn.focus && (!gIn.active || !f || topLevelOf(f)->h != gIn.active)) {
      lostFocus = f ? gIn.focus : nullptr;
      gIn.focus = nullptr;
    }
  }
  if (lostFocus) sendOrNotify(lostFocus, WM_KILLFOCUS, 0, 0);
  if (h) {
    // A window of another thread is raised by its own thread (activation never waits for a
    // thread that is not taking messages).
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS | kSwpActivationRaise);
    sendOrNotify(h, WM_NCACTIVATE, TRUE, 0);
    sendOrNotify(h, WM_ACTIVATE, mouse ? WA_CLICKACTIVE : WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  }
  return old;
}

}  // namespace

HWND w32::ui::activate(HWND h, bool mouse) { return activateWindow(h, mouse, false); }

HWND w32::ui::activateAsShown(HWND h) { return activateWindow(h, false, true); }

void w32::ui::visibilityChanged(HWND h, bool shown, bool act) {
  bool top = GetAncestor(h, GA_ROOT) == h && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
  if (shown) {
    if (top && act && !(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) activate(h, false);
    return;
  }
  HWND focus = GetFocus();
  if (focus && (focus == h || IsChild(h, focus))) SetFocus(top ? nullptr : GetParent(h));
  {
    LayerLock g(userLock());
    if (gIn.capture == h) gIn.capture = nullptr;
  }
  if (top && GetActiveWindow() == h) {
    // Activation goes to the owner, else to the next visible top-level window.
    HWND next = GetWindow(h, GW_OWNER);
    if (!next || !IsWindowVisible(next) || !IsWindowEnabled(next)) {
      next = nullptr;
      LayerLock g(userLock());
      for (Wnd* t : topLevels())
        if (t->h != h && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
          next = t->h;
          break;
        }
    }
    activate(next, false);
  }
}

HWND w32::ui::activeWindowUnlocked() { return gIn.active; }

bool w32::ui::activationGonePast(HWND h) {
  LayerLock g(userLock());
  Wnd* w = h ? find(h) : nullptr;
  Wnd* a = gIn.active ? find(gIn.active) : nullptr;
  return w && a && a != w && w->activatedAt && a->activatedAt > w->activatedAt;
}

void w32::ui::otherProgramActive() {
  activateAsShown(nullptr);
  LayerLock g(userLock());
  if (!gIn.active) gIn.background = true;
}

extern "C" {

HWND WINAPI SetActiveWindow(HWND h) {
  if (h && !IsWindow(h)) return nullptr;
  if (h) h = GetAncestor(h, GA_ROOT);
  HWND old = GetActiveWindow();
  activate(h, false);
  return old;
}

HWND WINAPI GetActiveWindow(void) {
  LayerLock g(userLock());
  return gIn.active;
}

BOOL WINAPI SetForegroundWindow(HWND h) {
  if (!IsWindow(h)) return FALSE;
  SetActiveWindow(h);
  return TRUE;
}

HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }

BOOL WINAPI FlashWindowEx(PFLASHWINFO fi) {
  if (!fi || fi->cbSize != sizeof *fi) return FALSE;
  LayerLock g(userLock());
  Wnd* w = find(fi->hwnd);
  if (!w) return FALSE;
  while (w->parent) w = w->parent;
  bool active = gIn.active == w->h;
  // The active window has the user's attention already: nothing to ask for.
  w->attention = !active && (fi->dwFlags & FLASHW_ALL) != 0;
  return active;
}

BOOL WINAPI FlashWindow(HWND h, BOOL invert) {
  FLASHWINFO fi = {sizeof fi, h, invert ? static_cast<DWORD>(FLASHW_ALL) : static_cast<DWORD>(FLASHW_STOP), 1, 0};
  return FlashWindowEx(&fi);
}

HWND WINAPI SetFocus(HWND h) {
  HWND old;
  {
    LayerLock g(userLock());
    old = gIn.focus;
    if (h && !find(h)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (h == old) return old;
    if (h && !takesInput(find(h))) return nullptr;
  }
  bool hooked;
  if (callHook(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(old), &hooked) && hooked)
    return nullptr;
  if (h) {
    HWND top = GetAncestor(h, GA_ROOT);
    if (top != GetActiveWindow()) {
      // Only the thread of the active window (or, with none active, the program in front)
      // activates another window by setting the focus.  A thread in the background, as one that
      // takes a late WM_ACTIVATE after the user went to another window (of another thread, or
      // of another program), does not take the activation back: its focus waits for the user.
      Queue* mine = currentQueue();
      {
        LayerLock g(userLock());
        Wnd* a = gIn.active ? find(gIn.active) : nullptr;
        if (a ? a->q != mine : gIn.background) return nullptr;
      }
      activate(top, false);
    }
    {
      LayerLock g(userLock());
      if (gIn.focus == h) return old;  // the activation gave it the focus
      if (gIn.active != top) return nullptr;  // its window could not be activated
    }
  }
  {
    LayerLock g(userLock());
    old = gIn.focus;
    gIn.focus = h;
  }
  if (old && IsWindow(old)) sendOrNotify(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  if (h && GetFocus() == h) sendOrNotify(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus(void) {
  LayerLock g(userLock());
  return gIn.focus;
}

HWND WINAPI SetCapture(HWND h) {
  HWND old;
  {
    LayerLock g(userLock());
    old = gIn.capture;
    gIn.capture = h;
  }
  if (old && old != h) sendOrNotify(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old;
  {
    LayerLock g(userLock());
    old = gIn.capture;
    gIn.capture = nullptr;
  }
  if (old) sendOrNotify(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) {
  LayerLock g(userLock());
  return gIn.capture;
}

SHORT WINAPI GetKeyState(int vk) {
  Queue* q = currentQueue();
  LayerLock g(userLock());
  BYTE k = q->keys[vk & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  LayerLock g(userLock());
  return static_cast<SHORT>((gIn.keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

namespace {
std::atomic<UINT> gDoubleClickTime{500};
}

UINT WINAPI GetDoubleClickTime(void) { return gDoubleClickTime.load(std::memory_order_relaxed); }

BOOL WINAPI SetDoubleClickTime(UINT ms) {
  gDoubleClickTime.store(ms ? ms : 500, std::memory_order_relaxed);  // 0: the default
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  int ch;
  Queue* q = currentQueue();
  {
    LayerLock g(userLock());
    auto held = [&](UINT vk) { return (q->keys[vk] & 0x80) != 0; };
    bool alt = held(VK_MENU);
    ch = charOf(static_cast<UINT>(m->wParam), held(VK_SHIFT), held(VK_CONTROL) && !alt, (q->keys[VK_CAPITAL] & 1) != 0);
    if (!ch) return FALSE;
    Wnd* w = find(m->hwnd);
    if (!w || !w->q) return FALSE;
    UINT cm = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    w->q->posted.push_front(MSG{m->hwnd, cm, static_cast<WPARAM>(ch), m->lParam, m->time, m->pt});
    w->q->refresh();
  }
  wake();
  return TRUE;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC: {
      const ScanCode* s = byVk(code);
      return s ? s->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      for (const ScanCode& s : kScan)
        if (s.scan == code && !s.extended) return s.vk;
      return 0;
    case MAPVK_VK_TO_CHAR: {
      if (code >= 'A' && code <= 'Z') return code;
      return static_cast<UINT>(charOf(code, false, false, false));
    }
    default: return 0;
  }
}

int WINAPI GetKeyNameTextA(LONG lp, LPSTR buf, int n) {
  if (!buf || n <= 0) return 0;
  UINT scan = (static_cast<DWORD>(lp) >> 16) & 0xFF;
  bool ext = (lp >> 24) & 1;
  const char* name = nullptr;
  for (const ScanCode& s : kScan)
    if (s.scan == scan && s.extended == ext) {
      name = s.name;
      break;
    }
  if (!name)
    for (const ScanCode& s : kScan)
      if (s.scan == scan) {
        name = s.name;
        break;
      }
  if (!name) {
    buf[0] = 0;
    return 0;
  }
  int k = std::min(static_cast<int>(strlen(name)), n - 1);
  memcpy(buf, name, k);
  buf[k] = 0;
  return k;
}

SHORT WINAPI VkKeyScanA(CHAR c) {
  unsigned char ch = static_cast<unsigned char>(c);
  for (int shift = 0; shift < 2; shift++)
    for (const ScanCode& s : kScan)
      if (charOf(s.vk, shift, false, false) == ch) return static_cast<SHORT>(s.vk | (shift ? 0x100 : 0));
  return -1;
}

// ---- caret --------------------------------------------------------------------------------
// A shown caret blinks: a timer of its window (with a procedure of its own, so the window never
// sees it) turns it off and on every GetCaretBlinkTime() ms.  Showing or moving the caret shows
// it at once and starts the blink again; a hidden caret's timer stops.  Blinking only happens
// when the thread takes its messages, and by default only on the X11 display, so that headless
// captures do not depend on timing.

namespace {

constexpr UINT_PTR kCaretTimer = 0xFFF1;

void CALLBACK caretBlinkTimer(HWND h, UINT, UINT_PTR, DWORD) {
  bool stop = false;
  {
    LayerLock g(userLock());
    if (gIn.caretWnd != h || gIn.caretHide > 0 || gIn.caretBlink == INFINITE || gIn.blinkMode == 0) {
      gIn.caretOff = false;
      stop = true;
    } else {
      gIn.caretOff = !gIn.caretOff;
    }
  }
  if (stop) KillTimer(h, kCaretTimer);
}

// The caret of h shows now, and blinks from now on if it should.
void caretRestart(HWND h) {
  bool x11 = std::strcmp(w32DisplayKind(), "x11") == 0;
  bool blink;
  UINT ms;
  {
    LayerLock g(userLock());
    if (!h || gIn.caretWnd != h) return;
    gIn.caretOff = false;
    ms = gIn.caretBlink;
    blink = gIn.caretHide == 0 && ms != INFINITE && (gIn.blinkMode > 0 || (gIn.blinkMode < 0 && x11));
  }
  if (blink) SetTimer(h, kCaretTimer, ms, caretBlinkTimer);
  else KillTimer(h, kCaretTimer);
}

}  // namespace

BOOL WINAPI CreateCaret(HWND h, HBITMAP, int w, int ht) {
  LayerLock g(userLock());
  if (!find(h)) return FALSE;
  gIn.caretWnd = h;
  gIn.caretSize = {w ? w : 1, ht ? ht : 16};
  gIn.caretHide = 1;
  gIn.caretOff = false;
  gIn.caretPos = {0, 0};
  return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
  LayerLock g(userLock());
  gIn.caretWnd = nullptr;
  return TRUE;
}

BOOL WINAPI ShowCaret(HWND h) {
  HWND c;
  {
    LayerLock g(userLock());
    if (!gIn.caretWnd || (h && h != gIn.caretWnd)) return FALSE;
    if (gIn.caretHide > 0) gIn.caretHide--;
    if (gIn.caretHide > 0) return TRUE;
    c = gIn.caretWnd;
  }
  caretRestart(c);
  return TRUE;
}

BOOL WINAPI HideCaret(HWND h) {
  LayerLock g(userLock());
  if (!gIn.caretWnd || (h && h != gIn.caretWnd)) return FALSE;
  gIn.caretHide++;
  return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
  HWND c;
  {
    LayerLock g(userLock());
    if (!gIn.caretWnd) return FALSE;
    gIn.caretPos = {x, y};
    c = gIn.caretWnd;
  }
  caretRestart(c);
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT p) {
  LayerLock g(userLock());
  if (!p) return FALSE;
  *p = gIn.caretPos;
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) {
  LayerLock g(userLock());
  return gIn.caretBlink;
}

BOOL WINAPI SetCaretBlinkTime(UINT ms) {
  if (!ms) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND c;
  {
    LayerLock g(userLock());
    gIn.caretBlink = ms;
    c = gIn.caretWnd;
  }
  caretRestart(c);
  return TRUE;
}

// ---- cursors ------------------------------------------------------------------------------
// The system cursors are handles that name their resource identifiers (icons: resources.cpp).

HCURSOR WINAPI LoadCursorA(HINSTANCE inst, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x20000 | LOWORD(reinterpret_cast<uintptr_t>(name))));
}

HCURSOR WINAPI SetCursor(HCURSOR c) {
  LayerLock g(userLock());
  HCURSOR old = gIn.cursorShape;
  gIn.cursorShape = c;
  return old;
}

HCURSOR WINAPI GetCursor(void) {
  LayerLock g(userLock());
  return gIn.cursorShape;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  LayerLock g(userLock());
  *p = gIn.cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  LayerLock g(userLock());
  gIn.cursor = {x, y};
  return TRUE;
}

int WINAPI ShowCursor(BOOL show) {
  LayerLock g(userLock());
  return show ? ++gIn.cursorCount : --gIn.cursorCount;
}

// ---- clipboard ----------------------------------------------------------------------------
// The layer's own clipboard, shared with the other programs of the display: what the layer
// puts there as CF_TEXT is offered to them when the clipboard closes, and text they offer is
// CF_TEXT here while the layer has none of its own.

}  // extern "C"

namespace {

// The CF_TEXT bytes of a clipboard handle (through the first NUL).
std::string textOf(HGLOBAL mem) {
  std::string out;
  SIZE_T n = mem ? GlobalSize(mem) : 0;
  if (const char* p = n ? static_cast<const char*>(GlobalLock(mem)) : nullptr) {
    out.assign(p, strnlen(p, n));
    GlobalUnlock(mem);
  }
  return out;
}

// A clipboard handle made from text the display gave.
HGLOBAL handleOf(const std::string& text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (char* p = mem ? static_cast<char*>(GlobalLock(mem)) : nullptr) {
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
  }
  return mem;
}

// Text from the display when the layer has no CF_TEXT of its own (NULL: none).
HGLOBAL borrowText() {
  std::string text;
  if (!displayClipboardText(&text)) return nullptr;
  HGLOBAL mem = handleOf(text), old = nullptr;
  {
    LayerLock g(userLock());
    old = gIn.borrowed;
    gIn.borrowed = mem;
  }
  if (old) GlobalFree(old);
  return mem;
}

}  // namespace

void w32::ui::clipboardTakenAway() {
  std::map<UINT, HGLOBAL> old;
  {
    LayerLock g(userLock());
    if (gIn.clipThread) {
      gIn.clipTaken = true;  // the opener's changes decide when it closes
      return;
    }
    old.swap(gIn.clip);
  }
  for (auto& [f, m] : old) GlobalFree(m);
}

extern "C" {

BOOL WINAPI OpenClipboard(HWND owner) {
  LayerLock g(userLock());
  DWORD tid = GetCurrentThreadId();
  if (gIn.clipThread && gIn.clipThread != tid) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (gIn.clipThread != tid) gIn.clipChanged = gIn.clipTaken = false;
  gIn.clipThread = tid;
  gIn.clipOwner = owner;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  bool changed, hasText = false;
  std::string text;
  std::map<UINT, HGLOBAL> old;
  {
    LayerLock g(userLock());
    if (gIn.clipThread != GetCurrentThreadId()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    gIn.clipThread = 0;
    changed = gIn.clipChanged;
    if (changed) {
      auto it = gIn.clip.find(CF_TEXT);
      if ((hasText = it != gIn.clip.end() && it->second)) text = textOf(it->second);
    } else if (gIn.clipTaken) {
      old.swap(gIn.clip);  // what was read stays valid until now
    }
    gIn.clipChanged = gIn.clipTaken = false;
  }
  for (auto& [f, m] : old) GlobalFree(m);
  if (changed) displayClipboardChanged(hasText ? &text : nullptr);
  return TRUE;
}

BOOL WINAPI EmptyClipboard(void) {
  std::map<UINT, HGLOBAL> old;
  HGLOBAL borrowed;
  {
    LayerLock g(userLock());
    if (gIn.clipThread != GetCurrentThreadId()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    old.swap(gIn.clip);
    borrowed = gIn.borrowed;
    gIn.borrowed = nullptr;
    gIn.clipChanged = true;
  }
  for (auto& [f, m] : old) GlobalFree(m);
  if (borrowed) GlobalFree(borrowed);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE mem) {
  HGLOBAL old = nullptr;
  {
    LayerLock g(userLock());
    if (gIn.clipThread != GetCurrentThreadId()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    if (format == CF_OEMTEXT) format = CF_TEXT;
    auto it = gIn.clip.find(format);
    if (it != gIn.clip.end()) old = it->second;
    gIn.clip[format] = mem;
    gIn.clipChanged = true;
  }
  if (old && old != mem) GlobalFree(old);
  return mem;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  if (format == CF_OEMTEXT) format = CF_TEXT;
  {
    LayerLock g(userLock());
    if (gIn.clipThread != GetCurrentThreadId()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    auto it = gIn.clip.find(format);
    if (it != gIn.clip.end()) return it->second;
    if (format != CF_TEXT || gIn.clipChanged) return nullptr;
  }
  return borrowText();
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  if (format == CF_OEMTEXT) format = CF_TEXT;
  {
    LayerLock g(userLock());
    if (gIn.clip.count(format)) return TRUE;
    if (format != CF_TEXT) return FALSE;
  }
  std::string text;
  return displayClipboardText(&text);
}

// ---- test hooks ---------------------------------------------------------------------------

void w32InjectKey(UINT vk, BOOL isDown) { deliverKey(isDown != FALSE, vk, GetTickCount()); }

void w32InjectKeyAt(UINT vk, BOOL isDown, DWORD time) { deliverKey(isDown != FALSE, vk, time); }

void w32InjectChar(HWND h, UINT ch) {
  HWND target = h ? h : GetFocus();
  if (target) PostMessageA(target, WM_CHAR, ch, 1);
}

void w32InjectMouse(UINT msg, int x, int y, int wheel) {
  deliverMouse(msg, POINT{x, y}, static_cast<short>(wheel), GetTickCount());
}

void w32InjectMouseAt(UINT msg, int x, int y, int wheel, DWORD time) {
  deliverMouse(msg, POINT{x, y}, static_cast<short>(wheel), time);
}

BOOL w32GetCaret(HWND* h, LPRECT r, BOOL* shown) {
  LayerLock g(userLock());
  if (h) *h = gIn.caretWnd;
  if (r) *r = {gIn.caretPos.x, gIn.caretPos.y, gIn.caretPos.x + gIn.caretSize.cx, gIn.caretPos.y + gIn.caretSize.cy};
  if (shown) *shown = gIn.caretWnd && gIn.caretHide == 0 && !gIn.caretOff;
  return gIn.caretWnd != nullptr;
}

void w32SetCaretBlink(int mode) {
  HWND c;
  {
    LayerLock g(userLock());
    gIn.blinkMode = mode > 0 ? 1 : mode == 0 ? 0 : -1;
    c = gIn.caretWnd;
  }
  caretRestart(c);
}

}  // extern "C"
