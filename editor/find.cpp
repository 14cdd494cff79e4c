// Find and replace in one document, mark-all, and the word at the caret or under the mouse.
#include "edint.h"

int ediFindText(EdiDoc*, LPCSTR, DWORD, bool) { return 0; }

extern "C" {
int WINAPI EdiFind(EdiDoc*, LPCSTR, DWORD) { return 0; }
int WINAPI EdiReplace(EdiDoc*, LPCSTR) { return 0; }
int WINAPI EdiReplaceAll(EdiDoc*, LPCSTR, LPCSTR, DWORD) { return 0; }
int WINAPI EdiFindAndMarkAll(EdiDoc*, LPCSTR, DWORD, DWORD) { return 0; }
int WINAPI EdiGetCurrentWord(EdiDoc*, LPSTR, int) { return 0; }
int WINAPI EdiGetWordAtPoint(EdiDoc*, int, int, LPSTR, int, LPRECT) { return 0; }
int WINAPI EdiGetLineColAtPoint(EdiDoc*, int, int, int*, int*) { return 0; }
}
