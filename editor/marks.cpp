// Line marks (bookmarks, found lines, breakpoints of listings) and the debugger's breakpoint
// glyphs drawn over source lines.
#include "edint.h"

WORD ediMarkFlags(DWORD marks) {
  return static_cast<WORD>(((marks & 1) ? 0x100 : 0) | ((marks & 2) ? 0x200 : 0) | ((marks & 8) ? 0x400 : 0) |
                           ((marks & 16) ? 0x800 : 0));
}
DWORD ediMarkBits(WORD flags) {
  return ((flags & 0x100) ? 1 : 0) | ((flags & 0x200) ? 2 : 0) | ((flags & 0x400) ? 8 : 0) | ((flags & 0x800) ? 16 : 0);
}

extern "C" {
int WINAPI EdiMarkCurrentLine(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiMarkClearCurrentLine(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiMarkToggleCurrentLine(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiMarkLine(EdiDoc*, int, DWORD) { return 0; }
int WINAPI EdiClearLine(EdiDoc*, int, DWORD) { return 0; }
int WINAPI EdiMarkClearAllLines(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiMarkCount(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiMarkFindNext(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiMarkFindPrev(EdiDoc*, DWORD) { return 0; }
int WINAPI EdiGetMarksCurrentLine(EdiDoc*, DWORD*) { return 0; }
int WINAPI EdiDrawSrcBreakpoint(EdiDoc*, int, int, int) { return 0; }
int WINAPI EdiEraseSrcBreakpoint(EdiDoc*, int, int) { return 0; }
}
