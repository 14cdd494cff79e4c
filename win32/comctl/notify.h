// What the tab control, status bar and header control share: the records they tell their parents
// (WM_NOTIFY, owner-draw requests), their fonts, painting and class registration.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "controls.h"

namespace w32::ui {

// Fills the record's header (the control, its id, code) and sends it to the control's parent as
// WM_NOTIFY; the parent's answer comes back (0 when there is no parent).
inline LRESULT notifyParent(HWND from, UINT code, NMHDR* nm) {
  nm->hwndFrom = from;
  nm->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
  nm->code = code;
  HWND parent = GetParent(from);
  return parent ? SendMessageA(parent, WM_NOTIFY, nm->idFrom, reinterpret_cast<LPARAM>(nm)) : 0;
}

inline LRESULT notifyParent(HWND from, UINT code) {
  NMHDR nm{};
  return notifyParent(from, code, &nm);
}

// Asks the parent to draw one item (WM_DRAWITEM, ODA_DRAWENTIRE).
inline void drawItemByParent(HWND from, UINT type, UINT item, UINT state, HDC dc, const RECT& r, ULONG_PTR data) {
  sendDrawItem(from, type, ODA_DRAWENTIRE, item, state, dc, r, data);
}

// The font a control draws with: the one it was given (WM_SETFONT), else the stock GUI font.
inline HFONT fontOrDefault(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The height of a font's characters (tmHeight).
inline int fontHeight(HFONT f) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fontOrDefault(f));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

// WM_PAINT and WM_PRINTCLIENT: paint(dc) into the DC the message gives, else between BeginPaint
// and EndPaint.
template <class Paint>
LRESULT paintMessage(HWND h, WPARAM wp, Paint paint) {
  if (wp) {
    paint(reinterpret_cast<HDC>(wp));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  paint(dc);
  EndPaint(h, &ps);
  return 0;
}

// A control's record of type T, behind a pointer in the window's extra bytes: made at WM_NCCREATE,
// freed at WM_NCDESTROY (NULL from then on, and before).
template <class T>
T* controlData(HWND h, UINT msg) {
  if (msg == WM_NCCREATE) {
    T* d = new T;
    SetWindowLongA(h, 0, reinterpret_cast<LONG>(d));
    return d;
  }
  T* d = reinterpret_cast<T*>(GetWindowLongA(h, 0));
  if (msg == WM_NCDESTROY && d) {
    SetWindowLongA(h, 0, 0);
    delete d;
    return nullptr;
  }
  return d;
}

// A control's class: its record behind a pointer in the window's extra bytes.
inline void registerControlClass(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style | CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassExA(&wc);
}

// Hands a mouse message of a control to its tooltip (TTM_RELAYEVENT), when it has a live one.
inline void relayToTooltip(HWND tips, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!tips || !IsWindow(tips)) return;
  MSG m{};
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = static_cast<DWORD>(GetMessageTime());
  SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

}  // namespace w32::ui
