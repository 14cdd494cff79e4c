// Tooltips ("tooltips_class32"): a topmost pop-up with a one-pixel border in the info colours that
// shows a tool's text once the mouse has rested on the tool for the initial delay, and hides it
// after the auto-pop delay, when the mouse leaves the tool or presses a button.
//
// A tool is a window (TTF_IDISHWND: uId is the window) or a rectangle of a window's client area.
// The tooltip learns of the mouse from the tool windows' messages: relayed by the program
// (TTM_RELAYEVENT) or, for TTF_SUBCLASS tools, taken from the window's procedure, which the
// tooltip subclasses.  Mouse messages only come while the mouse is over the tool window, so while
// a tool is current a timer also looks where the cursor is.  Moving from a shown tip's tool onto
// another shows the other's after the reshow delay.  Every delay runs on a timer of the tooltip.
//
// Texts: the tool's own, a string resource (hinst and an id as lpszText), or asked from the
// tool's window with TTN_GETDISPINFOA (LPSTR_TEXTCALLBACKA), which keeps the answer with
// TTF_DI_SETITEM.  Without a maximum width (TTM_SETMAXTIPWIDTH) a tip is one line; with one it
// is wrapped to that width and "\n" breaks lines.  Notifications (TTN_*) go to the tool's window.
//
// Tracking tips (TTF_TRACK) ignore the mouse: TTM_TRACKACTIVATE shows and hides them and
// TTM_TRACKPOSITION moves them (TTF_ABSOLUTE: the tip's corner at the point as it is; otherwise
// kept on the screen).  Without TTS_ALWAYSTIP tips show only while the tool's top-level window
// (or the tooltip's owner) is active.
#include <windows.h>
#include <commctrl.h>

#include "controls.h"
#include "user_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using w32::LayerLock;

namespace {

constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2, kLeaveTimer = 3;
constexpr UINT kLeaveCheck = 100;  // ms between looks at where the cursor is
constexpr int kPadX = 2, kPadY = 1;  // between the border and the text (plus the margins)

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  enum Source { Own, Resource, Callback } source = Own;
  std::string text;  // Own
  UINT resId = 0;    // Resource
  LPARAM lParam = 0;
  HWND window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
  bool is(HWND h, UINT_PTR i) const { return hwnd == h && id == i; }
};

struct Tip {
  HWND self = nullptr;
  std::vector<Tool> tools;
  bool active = true;
  // The tool the mouse is on (the tip pending or shown), by its window and id.
  bool hasCurrent = false;
  HWND curHwnd = nullptr;
  UINT_PTR curId = 0;
  bool shown = false;
  bool spent = false;  // shown and popped (timeout, click): not again until the mouse leaves
  bool tracking = false;
  POINT trackPos{};
  int initial = -1, reshow = -1, autopop = -1;  // -1: from the double-click time
  int maxWidth = -1;
  RECT margin{};
  COLORREF bk, fg;
  HFONT font = nullptr;
  std::string shownText;
  Tool* current() {
    if (!hasCurrent) return nullptr;
    for (Tool& t : tools)
      if (t.is(curHwnd, curId)) return &t;
    return nullptr;
  }
};

Tip* tipOf(HWND h) { return reinterpret_cast<Tip*>(GetWindowLongA(h, 0)); }
DWORD styleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

int delayOf(const Tip* t, int which) {
  int dbl = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return t->initial >= 0 ? t->initial : dbl;
    case TTDT_RESHOW: return t->reshow >= 0 ? t->reshow : dbl / 5;
    case TTDT_AUTOPOP: return t->autopop >= 0 ? t->autopop : dbl * 10;
    default: return 0;
  }
}

// ---- subclassed tool windows ------------------------------------------------------------------
// One subclass per window, whichever tooltips want its mouse messages.
struct Subclass {
  WNDPROC old = nullptr;
  std::vector<HWND> tips;
};
std::mutex gSubLock;
std::map<HWND, Subclass>& subclasses() {
  static auto* m = new std::map<HWND, Subclass>;
  return *m;
}

LRESULT CALLBACK subclassProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC old;
  std::vector<HWND> tips;
  {
    LayerLock g(gSubLock);
    auto it = subclasses().find(h);
    if (it == subclasses().end()) return DefWindowProcA(h, m, wp, lp);
    old = it->second.old;
    tips = it->second.tips;
    if (m == WM_NCDESTROY) subclasses().erase(it);
  }
  if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) && m != WM_MOUSEWHEEL) {
    MSG msg{h, m, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
    DWORD pos = GetMessagePos();
    msg.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    for (HWND t : tips)
      if (IsWindow(t)) SendMessageA(t, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
  }
  if (m == WM_NCDESTROY) SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG>(old));
  return CallWindowProcA(old, h, m, wp, lp);
}

void subclass(HWND tip, HWND w) {
  if (!IsWindow(w)) return;
  LayerLock g(gSubLock);
  auto it = subclasses().find(w);
  if (it != subclasses().end()) {
    auto& v = it->second.tips;
    if (std::find(v.begin(), v.end(), tip) == v.end()) v.push_back(tip);
    return;
  }
  Subclass s;
  s.tips.push_back(tip);
  s.old = reinterpret_cast<WNDPROC>(GetWindowLongA(w, GWL_WNDPROC));
  subclasses()[w] = s;
  SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG>(subclassProc));
}

// The tooltip no longer wants w's messages; the window gets its procedure back when no other
// tooltip does and nobody subclassed it after us.
void unsubclass(HWND tip, HWND w) {
  LayerLock g(gSubLock);
  auto it = subclasses().find(w);
  if (it == subclasses().end()) return;
  auto& v = it->second.tips;
  v.erase(std::remove(v.begin(), v.end(), tip), v.end());
  if (!v.empty()) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongA(w, GWL_WNDPROC)) == subclassProc) {
    SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG>(it->second.old));
    subclasses().erase(it);
  }
}

bool stillWanted(const Tip* t, HWND w) {
  for (const Tool& x : t->tools)
    if ((x.flags & TTF_SUBCLASS) && x.window() == w) return true;
  return false;
}

// ---- tools ------------------------------------------------------------------------------------

// The record a TOOLINFOA gives, by its version (cbSize): lParam from V2 on.
bool readTool(const TTTOOLINFOA* ti, Tool* out) {
  if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return false;
  out->flags = ti->uFlags;
  out->hwnd = ti->hwnd;
  out->id = ti->uId;
  out->rect = ti->rect;
  out->hinst = ti->hinst;
  out->lParam = ti->cbSize >= TTTOOLINFOA_V2_SIZE ? ti->lParam : 0;
  out->text.clear();
  out->resId = 0;
  if (ti->lpszText == LPSTR_TEXTCALLBACKA) {
    out->source = Tool::Callback;
  } else if (ti->lpszText && IS_INTRESOURCE(ti->lpszText)) {
    out->source = Tool::Resource;
    out->resId = LOWORD(reinterpret_cast<UINT_PTR>(ti->lpszText));
  } else {
    out->source = Tool::Own;
    if (ti->lpszText) out->text = ti->lpszText;
  }
  return true;
}

// Fills a TOOLINFOA as far as its version goes; the text is copied into lpszText when the caller
// gave a buffer (80 characters, as Windows assumes).
void writeTool(const Tool& t, TTTOOLINFOA* ti) {
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.hinst;
  if (t.source == Tool::Callback) {
    ti->lpszText = LPSTR_TEXTCALLBACKA;
  } else if (t.source == Tool::Resource) {
    ti->lpszText = MAKEINTRESOURCEA(t.resId);
  } else if (ti->lpszText && !IS_INTRESOURCE(ti->lpszText) && ti->lpszText != LPSTR_TEXTCALLBACKA) {
    lstrcpynA(ti->lpszText, t.text.c_str(), 80);
  }
  if (ti->cbSize >= TTTOOLINFOA_V2_SIZE) ti->lParam = t.lParam;
}

Tool* findTool(Tip* t, const TTTOOLINFOA* ti) {
  if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return nullptr;
  for (Tool& x : t->tools)
    if (x.is(ti->hwnd, ti->uId)) return &x;
  return nullptr;
}

std::string resourceString(HINSTANCE inst, UINT id) {
  char buf[1024];
  int n = LoadStringA(inst, id, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

// The text to show for the tool (asked from its window for a callback tool).  The tool may be
// gone when the window's answer comes back: it is looked up again by its window and id.
std::string textOf(Tip* t, HWND hwnd, UINT_PTR id) {
  Tool* tool = nullptr;
  for (Tool& x : t->tools)
    if (x.is(hwnd, id)) tool = &x;
  if (!tool) return {};
  if (tool->source == Tool::Own) return tool->text;
  if (tool->source == Tool::Resource) return resourceString(tool->hinst, tool->resId);
  NMTTDISPINFOA nm{};
  nm.hdr.hwndFrom = t->self;
  nm.hdr.idFrom = id;
  nm.hdr.code = TTN_GETDISPINFOA;
  nm.lpszText = nm.szText;
  nm.uFlags = tool->flags;
  nm.lParam = tool->lParam;
  SendMessageA(hwnd, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm));
  std::string s;
  if (nm.hinst && nm.lpszText && IS_INTRESOURCE(nm.lpszText)) s = resourceString(nm.hinst, LOWORD(reinterpret_cast<UINT_PTR>(nm.lpszText)));
  else if (nm.lpszText == nm.szText) s.assign(nm.szText, strnlen(nm.szText, sizeof nm.szText));
  else if (nm.lpszText && nm.lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(nm.lpszText)) s = nm.lpszText;
  if (nm.uFlags & TTF_DI_SETITEM) {
    for (Tool& x : t->tools)
      if (x.is(hwnd, id)) {
        x.source = Tool::Own;
        x.text = s;
      }
  }
  return s;
}

// The tool at a point of window w (client coordinates); tracking tools are never hit.
Tool* hitTool(Tip* t, HWND w, POINT client) {
  for (Tool& x : t->tools) {
    if (x.flags & TTF_TRACK) continue;
    if (x.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(x.id) == w) return &x;
    } else if (x.hwnd == w && PtInRect(&x.rect, client)) {
      return &x;
    }
  }
  return nullptr;
}

// ---- showing ----------------------------------------------------------------------------------

UINT textFormat(const Tip* t) {
  UINT f = (styleOf(t->self) & TTS_NOPREFIX) ? DT_NOPREFIX : DT_HIDEPREFIX;
  return f | (t->maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

// The tip's window size for a text (the border included).
SIZE tipSize(Tip* t, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, t->font ? t->font : w32::ui::guiFont());
  RECT r = {0, 0, t->maxWidth >= 0 ? std::max(t->maxWidth, 1) : 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, textFormat(t) | DT_CALCRECT);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  int w = std::max<int>(r.right - r.left, 0), h = std::max<int>(r.bottom - r.top, tm.tmHeight);
  RECT in = w32::ui::frameInsets(WS_POPUP | WS_BORDER, 0, false);
  return SIZE{w + 2 * kPadX + t->margin.left + t->margin.right + in.left + in.right,
              h + 2 * kPadY + t->margin.top + t->margin.bottom + in.top + in.bottom};
}

// The work area of the monitor at a point.
RECT workAreaAt(POINT p) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoA(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void keepOnScreen(POINT* at, SIZE sz, int flipAbove) {
  RECT work = workAreaAt(*at);
  if (at->x + sz.cx > work.right) at->x = work.right - sz.cx;
  if (at->x < work.left) at->x = work.left;
  if (at->y + sz.cy > work.bottom) at->y = flipAbove >= 0 ? flipAbove - sz.cy : work.bottom - sz.cy;
  if (at->y < work.top) at->y = work.top;
}

void notify(Tip* t, HWND hwnd, UINT_PTR id, UINT code, LRESULT* result = nullptr) {
  NMHDR nm{t->self, id, code};
  LRESULT r = IsWindow(hwnd) ? SendMessageA(hwnd, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm)) : 0;
  if (result) *result = r;
}

void hideTip(Tip* t) {
  KillTimer(t->self, kPopTimer);
  if (!t->shown) return;
  t->shown = false;
  SetWindowPos(t->self, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
  Tool* cur = t->current();
  if (cur) notify(t, cur->hwnd, cur->id, TTN_POP);
}

// The mouse is on no tool any more.
void leaveTool(Tip* t) {
  KillTimer(t->self, kShowTimer);
  KillTimer(t->self, kLeaveTimer);
  hideTip(t);
  t->hasCurrent = false;
  t->spent = false;
}

bool mayShow(Tip* t, const Tool& tool) {
  if (!t->active) return false;
  if (styleOf(t->self) & TTS_ALWAYSTIP) return true;
  HWND act = GetActiveWindow();
  if (!act) return false;
  HWND owner = GetWindow(t->self, GW_OWNER);
  return act == GetAncestor(tool.window(), GA_ROOT) || act == owner || act == GetAncestor(tool.hwnd, GA_ROOT);
}

// Shows the current tool's tip (at the track position for a tracking tip).
void showTip(Tip* t) {
  Tool* tool = t->current();
  if (!tool) return;
  HWND hwnd = tool->hwnd;
  UINT_PTR id = tool->id;
  std::string text = textOf(t, hwnd, id);
  tool = t->current();  // the window's answer may have changed the tools
  if (!tool || text.empty()) {
    hideTip(t);
    return;
  }
  t->shownText = text;
  SetWindowTextA(t->self, text.c_str());
  SIZE sz = tipSize(t, text);
  POINT at;
  int flip = -1;
  if (t->tracking) {
    at = t->trackPos;
    if (!(tool->flags & TTF_ABSOLUTE)) keepOnScreen(&at, sz, -1);
  } else {
    POINT cursor;
    GetCursorPos(&cursor);
    if (tool->flags & TTF_CENTERTIP) {
      // Centred below the tool.
      RECT r = tool->rect;
      if (tool->flags & TTF_IDISHWND) GetClientRect(tool->window(), &r);
      POINT a = {r.left, r.top}, b = {r.right, r.bottom};
      ClientToScreen(tool->window(), &a);
      ClientToScreen(tool->window(), &b);
      at = {(a.x + b.x - sz.cx) / 2, b.y + 2};
      flip = a.y - 2;
    } else {
      at = {cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR) * 2 / 3};
      flip = cursor.y;
    }
    keepOnScreen(&at, sz, flip);
  }
  bool wasShown = t->shown;
  t->shown = true;
  SetWindowPos(t->self, HWND_TOPMOST, at.x, at.y, sz.cx, sz.cy, SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  InvalidateRect(t->self, nullptr, TRUE);
  if (!wasShown) {
    // A non-zero answer: the tool's window placed the tip itself.
    LRESULT placed = 0;
    notify(t, hwnd, id, TTN_SHOW, &placed);
    if (!t->shown) return;
    SetWindowPos(t->self, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
  }
  if (!t->tracking) SetTimer(t->self, kPopTimer, delayOf(t, TTDT_AUTOPOP), nullptr);
}

// The mouse is at screen point pt over window w (client point given), or it pressed a button.
void mouseAt(Tip* t, HWND w, POINT client, UINT msg) {
  if (t->tracking || !t->active) return;
  Tool* hit = w ? hitTool(t, w, client) : nullptr;
  Tool* cur = t->current();
  bool press = msg != WM_MOUSEMOVE;
  if (!hit) {
    if (cur) leaveTool(t);
    return;
  }
  if (hit == cur) {
    if (press) {
      // A click ends the tip until the mouse has left the tool.
      KillTimer(t->self, kShowTimer);
      hideTip(t);
      t->spent = true;
    } else if (!t->shown && !t->spent) {
      SetTimer(t->self, kShowTimer, delayOf(t, TTDT_INITIAL), nullptr);  // rest to show
    }
    return;
  }
  // Onto another tool: after the reshow delay when a tip was up, else the initial delay.
  bool wasShown = t->shown;
  hideTip(t);
  t->hasCurrent = true;
  t->curHwnd = hit->hwnd;
  t->curId = hit->id;
  t->spent = press;
  if (!mayShow(t, *hit)) {
    t->spent = true;
  } else if (!press) {
    SetTimer(t->self, kShowTimer, delayOf(t, wasShown ? TTDT_RESHOW : TTDT_INITIAL), nullptr);
  }
  SetTimer(t->self, kLeaveTimer, kLeaveCheck, nullptr);
}

// Where the cursor is now, as mouseAt takes it.
void lookAtCursor(Tip* t) {
  POINT p;
  GetCursorPos(&p);
  HWND w = WindowFromPoint(p);
  if (w == t->self) return;  // over the tip itself
  POINT c = p;
  if (w) ScreenToClient(w, &c);
  Tool* cur = t->current();
  Tool* hit = w ? hitTool(t, w, c) : nullptr;
  if (hit != cur) mouseAt(t, w, c, WM_MOUSEMOVE);
}

void removeTool(Tip* t, Tool* tool) {
  if (t->hasCurrent && tool->is(t->curHwnd, t->curId)) {
    if (t->tracking) {
      hideTip(t);
      t->tracking = false;
      t->hasCurrent = false;
    } else {
      leaveTool(t);
    }
  }
  HWND w = tool->window();
  bool sub = (tool->flags & TTF_SUBCLASS) != 0;
  t->tools.erase(t->tools.begin() + (tool - t->tools.data()));
  if (sub && !stillWanted(t, w)) unsubclass(t->self, w);
}

void paintTip(HWND h, Tip* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(t->bk);
  FillRect(dc, &r, b);
  DeleteObject(b);
  HGDIOBJ old = SelectObject(dc, t->font ? t->font : w32::ui::guiFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, t->fg);
  r.left += kPadX + t->margin.left;
  r.top += kPadY + t->margin.top;
  r.right -= kPadX + t->margin.right;
  r.bottom -= kPadY + t->margin.bottom;
  DrawTextA(dc, t->shownText.c_str(), static_cast<int>(t->shownText.size()), &r, textFormat(t));
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

LRESULT CALLBACK tooltipProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  Tip* t = tipOf(h);
  switch (m) {
    case WM_NCCREATE: {
      t = new Tip;
      t->self = h;
      t->bk = GetSysColor(COLOR_INFOBK);
      t->fg = GetSysColor(COLOR_INFOTEXT);
      SetWindowLongA(h, 0, reinterpret_cast<LONG>(t));
      // Always a topmost pop-up with a thin border, whatever the creator asked for.
      DWORD st = styleOf(h);
      st &= ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_DLGFRAME | WS_VISIBLE);
      SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(st | WS_POPUP | WS_BORDER));
      SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
      return DefWindowProcA(h, m, wp, lp);
    }
    case WM_NCDESTROY:
      if (t) {
        for (const Tool& x : t->tools)
          if (x.flags & TTF_SUBCLASS) unsubclass(h, x.window());
        SetWindowLongA(h, 0, 0);
        delete t;
      }
      return DefWindowProcA(h, m, wp, lp);
    default: break;
  }
  if (!t) return DefWindowProcA(h, m, wp, lp);
  switch (m) {
    case WM_PAINT: paintTip(h, t); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wp);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_TIMER:
      if (wp == kShowTimer) {
        KillTimer(h, kShowTimer);
        if (t->hasCurrent && !t->shown && !t->spent) showTip(t);
      } else if (wp == kPopTimer) {
        KillTimer(h, kPopTimer);
        hideTip(t);
        t->spent = true;
      } else if (wp == kLeaveTimer) {
        if (!t->hasCurrent || t->tracking) KillTimer(h, kLeaveTimer);
        else lookAtCursor(t);
      }
      return 0;

    case TTM_ACTIVATE:
      t->active = wp != 0;
      if (!t->active && !t->tracking) leaveTool(t);
      return 0;
    case TTM_SETDELAYTIME: {
      int v = static_cast<short>(LOWORD(lp));
      switch (wp) {
        case TTDT_AUTOMATIC:
          if (v < 0) t->initial = t->reshow = t->autopop = -1;
          else t->initial = v, t->reshow = v / 5, t->autopop = v * 10;
          break;
        case TTDT_INITIAL: t->initial = v < 0 ? -1 : v; break;
        case TTDT_RESHOW: t->reshow = v < 0 ? -1 : v; break;
        case TTDT_AUTOPOP: t->autopop = v < 0 ? -1 : v; break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return delayOf(t, static_cast<int>(wp));
    case TTM_ADDTOOLA: {
      Tool tool;
      if (!readTool(reinterpret_cast<const TTTOOLINFOA*>(lp), &tool)) return FALSE;
      t->tools.push_back(tool);
      if (tool.flags & TTF_SUBCLASS) subclass(h, tool.window());
      return TRUE;
    }
    case TTM_DELTOOLA:
      if (Tool* tool = findTool(t, reinterpret_cast<const TTTOOLINFOA*>(lp))) removeTool(t, tool);
      return 0;
    case TTM_NEWTOOLRECTA:
      if (Tool* tool = findTool(t, reinterpret_cast<const TTTOOLINFOA*>(lp)))
        tool->rect = reinterpret_cast<const TTTOOLINFOA*>(lp)->rect;
      return 0;
    case TTM_GETTOOLINFOA: {
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      Tool* tool = findTool(t, ti);
      if (!tool) return FALSE;
      writeTool(*tool, ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOA: {
      auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
      Tool* tool = findTool(t, ti);
      Tool next;
      if (!tool || !readTool(ti, &next)) return 0;
      HWND oldWindow = tool->window();
      bool oldSub = (tool->flags & TTF_SUBCLASS) != 0;
      *tool = next;
      if (oldSub && !stillWanted(t, oldWindow)) unsubclass(h, oldWindow);
      if (next.flags & TTF_SUBCLASS) subclass(h, next.window());
      if (t->shown && t->current() == tool) showTip(t);
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lp);
      Tool* tool = findTool(t, ti);
      Tool next;
      if (!tool || !readTool(ti, &next)) return 0;
      tool->source = next.source;
      tool->text = next.text;
      tool->resId = next.resId;
      if (next.source == Tool::Resource) tool->hinst = next.hinst;
      if (t->shown && t->current() == tool) showTip(t);
      return 0;
    }
    case TTM_GETTEXTA: {
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      Tool* tool = findTool(t, ti);
      if (!ti || !ti->lpszText) return 0;
      if (!tool) {
        ti->lpszText[0] = 0;
        return 0;
      }
      std::string s = textOf(t, tool->hwnd, tool->id);
      int room = wp ? static_cast<int>(wp) : 80;
      lstrcpynA(ti->lpszText, s.c_str(), room);
      return static_cast<LRESULT>(std::min<size_t>(s.size(), room - 1));
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_ENUMTOOLSA: {
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      if (wp >= t->tools.size() || !ti || ti->cbSize < TTTOOLINFOA_V1_SIZE) return FALSE;
      writeTool(t->tools[wp], ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      Tool* tool = t->shown ? t->current() : nullptr;
      auto* ti = reinterpret_cast<TTTOOLINFOA*>(lp);
      if (tool && ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE) writeTool(*tool, ti);
      return tool != nullptr;
    }
    case TTM_HITTESTA: {
      auto* hi = reinterpret_cast<TTHITTESTINFOA*>(lp);
      if (!hi) return FALSE;
      Tool* tool = hitTool(t, hi->hwnd, hi->pt);
      if (!tool) return FALSE;
      if (hi->ti.cbSize >= TTTOOLINFOA_V1_SIZE) writeTool(*tool, &hi->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: return lp ? reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<POINT*>(lp))) : 0;
    case TTM_RELAYEVENT: {
      auto* msg = reinterpret_cast<const MSG*>(lp);
      if (!msg) return 0;
      switch (msg->message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: {
          POINT c = {static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
          mouseAt(t, msg->hwnd, c, msg->message);
          break;
        }
        default: break;
      }
      return 0;
    }
    case TTM_TRACKACTIVATE: {
      Tool* tool = findTool(t, reinterpret_cast<const TTTOOLINFOA*>(lp));
      if (wp) {
        if (!tool) return 0;
        KillTimer(h, kShowTimer);
        KillTimer(h, kLeaveTimer);
        if (t->hasCurrent && !tool->is(t->curHwnd, t->curId)) hideTip(t);
        t->tracking = true;
        t->hasCurrent = true;
        t->curHwnd = tool->hwnd;
        t->curId = tool->id;
        if (t->active) showTip(t);
      } else if (t->tracking && (!tool || tool->is(t->curHwnd, t->curId))) {
        hideTip(t);
        t->tracking = false;
        t->hasCurrent = false;
      }
      return 0;
    }
    case TTM_TRACKPOSITION:
      t->trackPos = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (t->tracking && t->shown) showTip(t);
      return 0;
    case TTM_SETTIPBKCOLOR:
      t->bk = static_cast<COLORREF>(wp);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      t->fg = static_cast<COLORREF>(wp);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR: return t->bk;
    case TTM_GETTIPTEXTCOLOR: return t->fg;
    case TTM_SETMAXTIPWIDTH: {
      int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lp) < 0 ? -1 : static_cast<int>(lp);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return t->maxWidth;
    case TTM_SETMARGIN:
      if (lp) t->margin = *reinterpret_cast<const RECT*>(lp);
      return 0;
    case TTM_GETMARGIN:
      if (lp) *reinterpret_cast<RECT*>(lp) = t->margin;
      return 0;
    case TTM_POP:
      if (t->tracking) {
        hideTip(t);
      } else if (t->shown) {
        hideTip(t);
        t->spent = true;
      }
      return 0;
    case TTM_UPDATE:
      if (t->shown) showTip(t);
      return 0;
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

}  // namespace

namespace w32::ui {

void registerTooltipClass() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = tooltipProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = TOOLTIPS_CLASSA;
  RegisterClassExA(&wc);
}

}  // namespace w32::ui
