// What the common controls tell their parents: WM_NOTIFY records and owner-draw requests.
#pragma once
#include <windows.h>
#include <commctrl.h>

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
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(from));
  dis.itemID = item;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = from;
  dis.hDC = dc;
  dis.rcItem = r;
  dis.itemData = data;
  HWND parent = GetParent(from);
  if (parent) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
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

}  // namespace w32::ui
