// The common dialogs' shared parts.
#include "comdlg_internal.h"

#include <w32/testhooks.h>

#include <cstring>

namespace {
// Keeps the last error per thread and builds, runs and reads the dialogs. A Template grows as a
// vector of WORDs in DIALOGEX order: the constructor writes the header, each add appends an item,
// and runDialog hands the finished memory to Windows. Adding may move the vector, so a pointer
// from get holds only until the next add.
thread_local DWORD tLastError = 0;
}

namespace w32::cdlg {

void setError(DWORD code) { tLastError = code; }

Template::Template(const char* title, int cx, int cy) {
  DWORD style = DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  // The style must stay in words 6 and 7, where style() and setStyle look for it.
  words_ = {1, 0xFFFF, 0, 0, 0, 0, LOWORD(style), HIWORD(style)};  // version, signature, help id, ex style
  countAt_ = words_.size();
  words_.push_back(0);                                   // items
  words_.insert(words_.end(), {0, 0, static_cast<WORD>(cx), static_cast<WORD>(cy)});
  words_.push_back(0);  // no menu
  words_.push_back(0);  // the dialog class
  text(title);
  words_.push_back(8);                  // points
  words_.push_back(FW_NORMAL);          // weight
  words_.push_back(DEFAULT_CHARSET << 8);  // italic (low byte), charset (high byte)
  text("MS Shell Dlg");
}

// Widens each byte to a WORD without converting from a code page, which is right for ASCII.
void Template::text(const char* s) {
  for (; *s; s++) words_.push_back(static_cast<unsigned char>(*s));
  words_.push_back(0);
}

// Items must start on a DWORD boundary, so an odd count of WORDs gets one of padding.
void Template::align() {
  if (words_.size() & 1) words_.push_back(0);
}

void Template::add(const char* cls, const char* label, int id, DWORD style, int x, int y, int cx, int cy,
                   DWORD exStyle) {
  align();
  words_.insert(words_.end(), {0, 0, LOWORD(exStyle), HIWORD(exStyle), LOWORD(style | WS_CHILD | WS_VISIBLE),
                               HIWORD(style | WS_CHILD | WS_VISIBLE)});
  words_.insert(words_.end(), {static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx),
                               static_cast<WORD>(cy), LOWORD(static_cast<DWORD>(id)), HIWORD(static_cast<DWORD>(id))});
  text(cls);
  text(label);
  words_.push_back(0);  // no creation data
  // Keeps the header's item count in step.
  words_[countAt_]++;
}

// Returns only once the dialog has closed, so t and param can be the caller's locals; -1 means it
// could not be made.
INT_PTR runDialog(const Template& t, HWND owner, DLGPROC proc, void* param) {
  return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.get(), owner, proc, reinterpret_cast<LPARAM>(param));
}

std::string itemText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  int n = c ? GetWindowTextLengthA(c) : 0;
  // One extra character for the closing zero, cut off again below. A missing control gives an
  // empty string.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  if (c) GetWindowTextA(c, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

}  // namespace w32::cdlg

extern "C" DWORD WINAPI CommDlgExtendedError(void) { return tLastError; }

extern "C" BOOL w32PressDialogButton(HWND hDlg, int id) {
  HWND b = hDlg ? GetDlgItem(hDlg, id) : nullptr;
  // Falls back to direct children that are dialogs themselves ("#32770" is the dialog class), one
  // level down.
  for (HWND c = hDlg ? GetWindow(hDlg, GW_CHILD) : nullptr; !b && c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) b = GetDlgItem(c, id);
  }
  if (!b || !IsWindowVisible(b) || !IsWindowEnabled(b)) return FALSE;
  SendMessageA(b, BM_CLICK, 0, 0);
  return TRUE;
}
