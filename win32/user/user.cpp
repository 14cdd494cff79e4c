// Message boxes.  On a real display a box is a modal dialog: the text, the buttons of its type
// with its default one, Enter, Escape and the buttons' mnemonics.  Without one (headless) the box
// is printed to standard error and answered with its default button, so that nothing waits for a
// user who is not there.  A test hook answers before either.  And MessageBeep.
#include "object.h"
#include "user_internal.h"

#include <w32/testhooks.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <atomic>
#include <mutex>
#include <string>

namespace w32 {
namespace {

std::atomic<W32MessageBoxHook> gHook{nullptr};
std::atomic<DWORD> gBeeps{0};
std::mutex gPrintLock;

struct Button {
  int id;
  const char* label;
};

// The buttons of each box type (MB_OK .. MB_CANCELTRYCONTINUE), in order; 0 ends a list.
const Button kButtons[7][4] = {
    {{IDOK, "OK"}, {0, nullptr}},
    {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {0, nullptr}},
    {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}, {0, nullptr}},
    {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}, {0, nullptr}},
    {{IDYES, "Yes"}, {IDNO, "No"}, {0, nullptr}},
    {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}, {0, nullptr}},
    {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}, {0, nullptr}},
};

void writeAll(const std::string& s) {
  const char* p = s.data();
  size_t n = s.size();
  while (n > 0) {
    ssize_t w = write(2, p, n);
    if (w <= 0) break;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// ---- the dialog ---------------------------------------------------------------------------

struct BoxArgs {
  const char* text;
  const Button* buttons;
  int count, def;
  WORD icon;  // IDI_* of the box's icon, 0 for none
};

// The system icon a box type shows (MB_ICON*), 0 for none.
WORD boxIcon(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return 32513;         // IDI_HAND
    case MB_ICONQUESTION: return 32514;     // IDI_QUESTION
    case MB_ICONEXCLAMATION: return 32515;  // IDI_EXCLAMATION
    case MB_ICONASTERISK: return 32516;     // IDI_ASTERISK
    default: return 0;
  }
}

INT_PTR CALLBACK boxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_INITDIALOG: {
      auto* a = reinterpret_cast<BoxArgs*>(lp);
      SetWindowLongA(h, DWL_USER, static_cast<LONG>(lp));
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0));
      HDC dc = GetDC(h);
      HGDIOBJ old = SelectObject(dc, font);
      RECT tr = {0, 0, 400, 0};
      DrawTextA(dc, a->text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      const int margin = 12, bw = 75, bh = 23, gap = 6;
      int buttonsW = a->count * bw + (a->count - 1) * gap;
      // The icon on the left, the text beside it, centred on the icon when shorter.
      const int iconSize = 32;
      int textX = margin, textY = margin, bodyH = tr.bottom;
      if (a->icon) {
        HWND icon = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin, iconSize, iconSize, h,
                                    reinterpret_cast<HMENU>(0x14), nullptr, nullptr);
        SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, MAKEINTRESOURCEA(a->icon))), 0);
        textX += iconSize + margin;
        if (tr.bottom < iconSize) textY += (iconSize - tr.bottom) / 2;
        bodyH = std::max(bodyH, iconSize);
      }
      int cw = std::max(textX + static_cast<int>(tr.right) + margin, buttonsW + 2 * margin);
      int ch = margin + bodyH + margin + bh + margin;
      HWND text = CreateWindowExA(0, "Static", a->text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textX, textY,
                                  tr.right, tr.bottom, h, reinterpret_cast<HMENU>(0xFFFF), nullptr, nullptr);
      SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      int x = (cw - buttonsW) / 2, y = ch - margin - bh;
      HWND first = nullptr;
      for (int i = 0; i < a->count; i++) {
        DWORD st = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == a->def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i ? 0 : WS_GROUP);
        HWND b = CreateWindowExA(0, "Button", a->buttons[i].label, st, x + i * (bw + gap), y, bw, bh, h,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(a->buttons[i].id)), nullptr, nullptr);
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (i == a->def) first = b;
      }
      SendMessageA(h, DM_SETDEFID, static_cast<WPARAM>(a->buttons[a->def].id), 0);
      // Sized to its contents and centred on its owner, or on the screen's work area.
      RECT wr = {0, 0, cw, ch};
      AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongA(h, GWL_EXSTYLE)));
      RECT area;
      HWND owner = GetWindow(h, GW_OWNER);
      if (owner) GetWindowRect(owner, &area);
      else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
      int w = wr.right - wr.left, hh = wr.bottom - wr.top;
      SetWindowPos(h, HWND_TOP, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - hh) / 2,
                   w, hh, SWP_NOACTIVATE);
      SendMessageA(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
      return FALSE;
    }
    case WM_COMMAND: {
      auto* a = reinterpret_cast<BoxArgs*>(GetWindowLongA(h, DWL_USER));
      int id = LOWORD(wp);
      if (id == IDCANCEL && !GetDlgItem(h, IDCANCEL)) {
        // Escape or the close box: a box with OK alone answers OK, one without Cancel nothing.
        if (a->count == 1 && a->buttons[0].id == IDOK) EndDialog(h, IDOK);
        return TRUE;
      }
      for (int i = 0; i < a->count; i++)
        if (a->buttons[i].id == id) EndDialog(h, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

int dialogBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, const Button* buttons, int count, int def) {
  // An empty template: the dialog's procedure makes the controls in pixels of its font.
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  DWORD style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dword(style);
  dword((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  t.insert(t.end(), {0, 0, 0, 100, 40, 0, 0});  // no items, rectangle, no menu, the dialog class
  for (const char* c = caption ? caption : "Error"; *c; c++) t.push_back(static_cast<unsigned char>(*c));
  t.push_back(0);
  t.push_back(8);
  for (const char* c = "MS Sans Serif"; *c; c++) t.push_back(static_cast<unsigned char>(*c));
  t.push_back(0);
  BoxArgs a{text ? text : "", buttons, count, def, boxIcon(type)};
  INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), owner, boxProc,
                                      reinterpret_cast<LPARAM>(&a));
  return static_cast<int>(r);
}

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

W32MessageBoxHook w32SetMessageBoxHook(W32MessageBoxHook hook) { return gHook.exchange(hook); }

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  UINT type = uType & MB_TYPEMASK;
  if (type > MB_CANCELTRYCONTINUE) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  if (W32MessageBoxHook hook = gHook.load()) return hook(hWnd, lpText, lpCaption, uType);

  const Button* buttons = kButtons[type];
  int count = 0;
  while (count < 4 && buttons[count].id) count++;
  int def = static_cast<int>((uType & MB_DEFMASK) >> 8);
  if (def >= count) def = 0;  // a default beyond the buttons falls back to the first

  std::string box = "---- ";
  box += lpCaption ? lpCaption : "Error";
  box += " ----\n";
  box += lpText ? lpText : "";
  box += "\n";
  for (int i = 0; i < count; i++) {
    if (i) box += ' ';
    box += i == def ? "[" : " ";
    box += buttons[i].label;
    box += i == def ? "]" : " ";
  }
  if (std::strcmp(w32DisplayKind(), "x11") == 0) return dialogBox(hWnd, lpText, lpCaption, uType, buttons, count, def);
  box += "  -> ";
  box += buttons[def].label;
  box += "\n";
  {
    std::lock_guard<std::mutex> g(gPrintLock);
    writeAll(box);
  }
  return buttons[def].id;
}

// Every beep is counted (tests read the count without a display); on the X11 display it rings
// the bell.
BOOL WINAPI MessageBeep(UINT) {
  gBeeps++;
  ui::displayBell();
  return TRUE;
}

DWORD w32GetBeepCount(void) { return gBeeps.load(); }

}  // extern "C"
