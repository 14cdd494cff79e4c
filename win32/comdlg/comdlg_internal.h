// What the common dialogs share: the calling thread's last error, the dialog templates they
// build in memory, and the checks of the records they are handed.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace w32::cdlg {

// The error CommDlgExtendedError gives on this thread (0: none, or cancelled).
void setError(DWORD code);

// A DIALOGEX template laid out in dialog units, in "MS Shell Dlg" 8 pt, modal frame, caption
// and system menu.  Items are added in tab order.
class Template {
 public:
  Template(const char* title, int cx, int cy);
  void add(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy, DWORD exStyle = 0);
  // The dialog's own style (the constructor's: a modal frame, caption and system menu).
  DWORD style() const { return MAKELONG(words_[6], words_[7]); }
  void setStyle(DWORD style) {
    words_[6] = LOWORD(style);
    words_[7] = HIWORD(style);
  }
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

 private:
  void text(const char* s);
  void align();
  std::vector<WORD> words_;
  size_t countAt_;
};

// Runs a dialog made from t with proc, the record as its parameter.
INT_PTR runDialog(const Template& t, HWND owner, DLGPROC proc, void* param);

// The text of a control.
std::string itemText(HWND dlg, int id);

}  // namespace w32::cdlg
