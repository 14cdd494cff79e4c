// Message boxes without a window system: the box is printed to standard error and answered
// with its default button, unless a test hook answers it.
#include "object.h"

#include <w32/testhooks.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace w32 {
namespace {

std::atomic<W32MessageBoxHook> gHook{nullptr};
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
  box += "  -> ";
  box += buttons[def].label;
  box += "\n";
  {
    std::lock_guard<std::mutex> g(gPrintLock);
    writeAll(box);
  }
  return buttons[def].id;
}

BOOL WINAPI MessageBeep(UINT uType) { return TRUE; }

}  // extern "C"
