// Process-wide editor options used by the line store, and the library's build number.
#include "edint.h"

#include <atomic>
#include <cstring>

namespace {

const char kRevision[] = " $Revision: 49 $";

// Read by build threads (columns of diagnostics) while the main thread may set it.
std::atomic<int> gTabSize{4};

}  // namespace

DWORD ediOptions(void) { return EDI_OPT_EXPAND_TABS | EDI_OPT_LINE_NUMBERS; }
COLORREF ediColour(int) { return 0; }
HBRUSH ediBookmarkBrush(void) { return nullptr; }
HBRUSH ediMarkLineBrush(void) { return nullptr; }
int ediAsmCommentChar(void) { return '@'; }
HFONT ediFont(void) { return nullptr; }
int ediLineHeight(void) { return 16; }
int ediCharWidth(void) { return 8; }
void ediMeasureFont(HDC) {}

extern "C" {

int WINAPI EdiExpandTabs(int) { return 1; }
int WINAPI EdiShowWhiteChars(int) { return 0; }
int WINAPI EdiShowLineNumbers(int) { return 1; }
void WINAPI EdiSetBriefMode(int) {}
int WINAPI EdiSetAsmCommentChar(int ch) { return ch; }
COLORREF WINAPI EdiSetColorText(COLORREF c) { return c; }
COLORREF WINAPI EdiSetColorComment(COLORREF c) { return c; }
COLORREF WINAPI EdiSetColorKeyword(COLORREF c) { return c; }
COLORREF WINAPI EdiSetColorString(COLORREF c) { return c; }
COLORREF WINAPI EdiSetColorNumbers(COLORREF c) { return c; }
COLORREF WINAPI EdiSetColorDisassembly(COLORREF c) { return c; }
COLORREF WINAPI EdiSetColorConstants(COLORREF c) { return c; }
HBRUSH WINAPI EdiSetColorBookmark(COLORREF) { return nullptr; }
HBRUSH WINAPI EdiSetColorMarkLine(COLORREF) { return nullptr; }
COLORREF WINAPI EdiGetColorText(void) { return 0; }
COLORREF WINAPI EdiGetColorComment(void) { return 0; }
COLORREF WINAPI EdiGetColorKeyword(void) { return 0; }
COLORREF WINAPI EdiGetColorString(void) { return 0; }
COLORREF WINAPI EdiGetColorNumbers(void) { return 0; }
COLORREF WINAPI EdiGetColorDisassembly(void) { return 0; }
COLORREF WINAPI EdiGetColorConstants(void) { return 0; }
COLORREF WINAPI EdiGetColorBookmark(void) { return 0; }
COLORREF WINAPI EdiGetColorMarkLine(void) { return 0; }
int WINAPI EdiSetFont(const LOGFONTA*) { return 0; }
int WINAPI EdiGetFont(LOGFONTA*) { return 0; }

int WINAPI EdiSetTabSize(int size) {
  if (size < 1) size = 1;  // columns are counted in steps of the tab size
  gTabSize.store(size);
  return size;
}

int WINAPI EdiGetTabSize(void) { return gTabSize.load(); }

int WINAPI EdiGetBuildNumber(void) { return static_cast<int>(BasRevisionNumber(kRevision)); }

}  // extern "C"
