// The dialogs of the file tabs: a file changed outside the editor (213) and the Windows dialog
// (121) that lists the open files.
#include "ide.h"

#include <cstring>

namespace {

const int kModifiedIcon = 1000, kModifiedPath = 1001, kModifiedAlways = 1002;

struct ModifiedAsk {
  LPCSTR path;
  int always;
  HFONT bold;
};

ModifiedAsk* gAsk;  // the dialog is modal: one at a time

INT_PTR CALLBACK modifiedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ModifiedAsk* ask = gAsk;
  switch (message) {
    case WM_INITDIALOG: {
      ask = gAsk = (ModifiedAsk*)lParam;
      SendDlgItemMessageA(dialog, kModifiedIcon, STM_SETICON, (WPARAM)LoadIconA(NULL, IDI_QUESTION), 0);
      HWND path = GetDlgItem(dialog, kModifiedPath);
      LOGFONTA lf;
      HFONT font = (HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0);
      if (path && font && GetObjectA(font, sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        ask->bold = CreateFontIndirectA(&lf);
        if (ask->bold) SendMessageA(path, WM_SETFONT, (WPARAM)ask->bold, 0);
      }
      SetWindowTextA(path, ask->path);
      HelpCenterWindow(dialog, GetParent(dialog));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (ask) ask->always = IsDlgButtonChecked(dialog, kModifiedAlways) == BST_CHECKED;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (ask && ask->bold) {
        DeleteObject(ask->bold);
        ask->bold = NULL;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int filesAskModified(LPCSTR path, int* always) {
  ModifiedAsk ask = {path, 0, NULL};
  ModifiedAsk* outer = gAsk;
  INT_PTR r = DialogBoxParamA(gIdeInstance, MAKEINTRESOURCEA(213), gIdeMainWindow, modifiedProc, (LPARAM)&ask);
  gAsk = outer;
  if (always) *always = ask.always;
  return r == IDOK ? IDOK : IDCANCEL;
}

int ideWindowsDialog(void) { return 0; }
