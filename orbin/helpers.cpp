// The error dialog, the product's message box and small string, number and drawing routines.
#include "orbint.h"

#include <cctype>
#include <cstring>

// Gathers small routines over the Win32 API: error and message boxes, window centring, string and
// number parsing, and simple fills. HelpShowError and HelpDbgShowError format a line and hand it
// to showError, which passes it as the dialog parameter to errorProc. ManAuxMsgBox instead centres
// its box through a thread hook, sharing gBoxOwner and gBoxHook with centreBoxHook. The number
// readers fetch a control's text with controlText and then parse it by hand.
BOOL(WINAPI* orbPost)(HWND, UINT, WPARAM, LPARAM) = PostMessageA;

namespace {

const int kErrorDialog = 101;
const int kErrorText = 40000;

// The error dialog: its text given as the parameter.
INT_PTR CALLBACK errorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      HelpCenterWindow(dialog, orbMainWindow.load());
      // The text is a local buffer of the exported caller; it stays valid because DialogBoxParamA
      // returns only after the dialog has closed.
      SetDlgItemTextA(dialog, kErrorText, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

void showError(LPCSTR text) {
  if (!orbMainWindow.load()) return;  // a program without windows: its printed text reports
  HWND focus = GetFocus();
  DialogBoxParamA(orbModule(), MAKEINTRESOURCEA(kErrorDialog), NULL, errorProc, reinterpret_cast<LPARAM>(text));
  // The window that had the focus may have been destroyed while the dialog ran its message loop,
  // hence the IsWindow test.
  if (focus && IsWindow(focus)) SetFocus(focus);
}

// The message box being shown and the hook that centres it on its owner, per thread: a box of
// another thread (the update check's) comes and goes in its own order.
thread_local HWND gBoxOwner;
thread_local HHOOK gBoxHook;

LRESULT CALLBACK centreBoxHook(int code, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallNextHookEx(gBoxHook, code, wParam, lParam);
  // Here wParam is the window about to be activated. With an owner from 100 to 500 and a box 200
  // wide, x is 100 + (400 - 200) / 2 = 200.
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    RECT r, owner;
    if (GetWindowRect(box, &r) && GetWindowRect(gBoxOwner, &owner)) {
      int x = owner.left + ((owner.right - owner.left) - (r.right - r.left)) / 2;
      int y = owner.top + ((owner.bottom - owner.top) - (r.bottom - r.top)) / 2;
      SetWindowPos(box, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return result;
}

// Reads at most 40 characters of the control's text: false when the system reports an error,
// else true with the text (empty when the control has none).
bool controlText(HWND dialog, int control, char (&text)[41]) {
  // A return of 0 means either an empty text or a failure, so the last error is cleared first and
  // then tells the two apart.
  SetLastError(0);
  if (GetDlgItemTextA(dialog, control, text, sizeof text) == 0) {
    text[0] = 0;
    return GetLastError() == 0;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// floor(a / b) for b > 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

extern "C" {

void WINAPI HelpShowError(int code) {
  char text[16];
  wsprintfA(text, "%d", code);
  showError(text);
}

void WINAPI HelpDbgShowError(LPCSTR file, int number, LPCSTR text, int line) {
  char message[1100];
  wsprintfA(message, "%s [%d] %s line:%d", file ? file : "", number, text ? text : "", line);
  showError(message);
}

BOOL WINAPI HelpCenterWindow(HWND window, HWND reference) {
  RECT r, ref;
  if (!GetWindowRect(window, &r) || !GetWindowRect(reference, &ref)) return FALSE;
  POINT at = {ref.left + ((ref.right - ref.left) - (r.right - r.left)) / 2,
              ref.top + ((ref.bottom - ref.top) - (r.bottom - r.top)) / 2};
  // SetWindowPos takes a child's position relative to its parent's client area, while
  // GetWindowRect gives screen coordinates.
  if ((GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && GetParent(window)) ScreenToClient(GetParent(window), &at);
  return SetWindowPos(window, NULL, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int WINAPIV ManAuxMsgBox(HWND owner, UINT type, LPCSTR format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  wvsprintfA(text, format ? format : "", args);
  va_end(args);
  // A box shown while another is up (from a message its loop dispatched) keeps the outer one's
  // owner and hook for when it closes.
  HWND outerOwner = gBoxOwner;
  HHOOK outerHook = gBoxHook;
  gBoxOwner = owner;
  // Cleared so that, when no hook is set below, the test after the box does not remove the outer
  // box's hook.
  gBoxHook = NULL;
  // The rectangle of a minimised owner is no place to centre on; without the hook the box appears
  // where the system puts it.
  if (owner && !IsIconic(owner)) gBoxHook = SetWindowsHookExA(WH_CBT, centreBoxHook, NULL, GetCurrentThreadId());
  int result = MessageBoxA(owner, text, "Zoquel", type);
  if (gBoxHook) UnhookWindowsHookEx(gBoxHook);
  gBoxOwner = outerOwner;
  gBoxHook = outerHook;
  return result;
}

BOOL WINAPI ManAuxPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A full message queue passes, a destroyed window does not: the post is repeated every 10 ms
  // while the window exists, and the caller is held up for as long as that takes.
  for (;;) {
    if (orbPost(window, message, wParam, lParam)) return TRUE;
    if (!IsWindow(window)) return FALSE;
    Sleep(10);
  }
}

LPSTR WINAPI ManAuxSkipWhiteSpaces(LPSTR text) {
  if (!text) return NULL;
  while (*text == ' ' || *text == '\t' || *text == '\r') text++;
  return text;
}

int WINAPI ManAuxToUpperStr(LPSTR text) {
  // The cast matters: toupper takes values of 0 to 255 or EOF, and a plain char above 127 may be
  // negative.
  for (char* p = text; p && *p; p++) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return 0;
}

int WINAPI ManAuxToLowerStr(LPSTR text) {
  for (char* p = text; p && *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return 0;
}

int WINAPI ManAuxStrcmpi(LPCSTR a, LPCSTR b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
  for (;; p++, q++) {
    int d = std::tolower(*p) - std::tolower(*q);
    // No difference with *p at zero means both strings ended together. "abc" against "ABD" gives
    // 'c' - 'd' = -1; a null string compares as an empty one.
    if (d || !*p) return d;
  }
}

LPSTR WINAPI ManAuxStripPath(LPSTR path) {
  if (!path) return NULL;
  // The result points into the caller's string: all of it when there is no separator, the empty
  // end when the path closes with one.
  LPSTR name = path;
  for (LPSTR p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

int WINAPI ManAuxGetHexNumber(HWND dialog, int control, DWORD* value) {
  char text[41];
  if (!controlText(dialog, control, text)) return 0;
  const char* p = ManAuxSkipWhiteSpaces(text);
  // Only a lower-case x is taken as a prefix. "0x1F" gives 1 * 16 + 15 = 31, an empty text gives 0
  // with success, and beyond eight significant digits only the low 32 bits remain.
  if (p[0] == '0' && p[1] == 'x') p += 2;
  DWORD v = 0;
  for (; *p; p++) {
    int d = hexDigit(*p);
    if (d < 0) return 0;
    v = v * 16 + static_cast<DWORD>(d);
  }
  if (value) *value = v;
  return 1;
}

int WINAPI ManAuxGetDecNumber(HWND dialog, int control, int* value) {
  char text[41];
  if (!controlText(dialog, control, text)) return 0;
  const char* p = ManAuxSkipWhiteSpaces(text);
  bool negative = *p == '-';
  if (negative) p++;
  DWORD v = 0;
  // Parsing ends at the first space, so "-12 ms" gives -12. The sum is unsigned, so a number too
  // long wraps round and is not refused.
  for (; *p && *p != ' '; p++) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + static_cast<DWORD>(*p - '0');
  }
  if (negative) v = 0 - v;
  if (value) *value = static_cast<int>(v);
  return 1;
}

void WINAPI ManAuxFillRect(HDC dc, const RECT* rect, COLORREF colour) {
  if (!rect) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

void WINAPI ManAuxFillGradientRect(HDC dc, const RECT* rect, COLORREF colour) {
  if (!rect) return;
  if (GetDeviceCaps(dc, BITSPIXEL) <= 15) {
    ManAuxFillRect(dc, rect, colour);
    return;
  }
  int top[3], bottom[3];
  const int channel[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  for (int k = 0; k < 3; k++) {
    bottom[k] = 3 * channel[k] / 4;
    // 170 is the last value whose doubled bottom fits a byte: 3 * 170 / 4 = 127 and twice that is
    // 254, while 171 gives 128 and 256.
    top[k] = channel[k] > 170 ? 255 : 2 * bottom[k];
  }
  int height = rect->bottom - rect->top;
  for (int i = 0; i < height; i++) {
    int c[3];
    // From 150 down to 75 over 10 rows, row 1 is 150 + floorDiv(-75, 10) = 150 - 8 = 142; plain
    // division would cut towards zero and give 143.
    for (int k = 0; k < 3; k++) c[k] = top[k] + floorDiv(i * (bottom[k] - top[k]), height);
    RECT row = {rect->left, rect->top + i, rect->right, rect->top + i + 1};
    ManAuxFillRect(dc, &row, RGB(c[0], c[1], c[2]));
  }
}

void WINAPI ManAuxDrawHottrack(HDC dc, const RECT* rect) {
  if (!rect) return;
  // LineTo leaves out its end point, so the last pixel drawn is at left + 2.
  MoveToEx(dc, rect->right - 1, rect->top, NULL);
  LineTo(dc, rect->left + 1, rect->top);
}

}  // extern "C"
