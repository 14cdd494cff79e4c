// Process-wide editor options: the switches, the tab size, the colours and their brushes, the
// shared font and its metrics; and the library's build number.
#include "edint.h"

#include <atomic>
#include <cstring>

namespace {

const char kRevision[] = " $Revision: 49 $";

// Read by build threads (columns of diagnostics) while the main thread may set it.
std::atomic<int> gTabSize{4};
// Read by painting and typing; kept atomic as cheaply as the tab size.
std::atomic<DWORD> gOptions{EDI_OPT_EXPAND_TABS | EDI_OPT_LINE_NUMBERS};
std::atomic<int> gAsmComment{'@'};

std::atomic<COLORREF> gColours[EDI_COL_COUNT] = {
    {0x000000},  // text
    {0x007F00},  // comment
    {0xFF0000},  // keyword
    {0x00007F},  // string
    {0x000000},  // number
    {0x00007F},  // disassembly
    {0x800000},  // constant
    {0xFFFF00},  // bookmark
    {0xFF00FF},  // mark line
    {0x7F7FFF},  // flash (fixed)
};

HBRUSH gBookmarkBrush = nullptr;
HBRUSH gMarkLineBrush = nullptr;

// The font: its description (valid once made or set), the font made of it, and its metrics
// (0 until measured).
LOGFONTA gFontDesc;
bool gHaveDesc = false;
HFONT gFont = nullptr;
int gLineHeight = 0;
int gCharWidth = 0;

// The description an empty face name stands for: 10-point fixed-pitch "Courier New" on the
// screen of the main window.
void defaultFont(LOGFONTA* lf) {
  std::memset(lf, 0, sizeof *lf);
  HWND main = ediMainWindow();
  HDC dc = GetDC(main);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(main, dc);
  if (dpi <= 0) dpi = 96;
  lf->lfHeight = -MulDiv(10, dpi, 72);
  lf->lfCharSet = OEM_CHARSET;
  lf->lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf->lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf->lfQuality = DEFAULT_QUALITY;
  lf->lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynA(lf->lfFaceName, "Courier New", LF_FACESIZE);
}

const LOGFONTA* fontDesc() {
  if (!gHaveDesc) {
    defaultFont(&gFontDesc);
    gHaveDesc = true;
  }
  return &gFontDesc;
}

// Measures the shared font (or, when none can be made, the stock fixed font) on the screen.
void measureOnScreen() {
  HDC dc = GetDC(NULL);
  if (!dc) return;
  HFONT font = ediFont();
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FIXED_FONT));
  ediMeasureFont(dc);
  SelectObject(dc, old);
  ReleaseDC(NULL, dc);
}

HBRUSH replaceBrush(HBRUSH* slot, COLORREF colour) {
  HBRUSH fresh = CreateSolidBrush(colour);
  if (*slot) DeleteObject(*slot);
  *slot = fresh;
  return fresh;
}

COLORREF setColour(int which, COLORREF c) {
  gColours[which].store(c);
  return c;
}

// Sets or clears an option bit; its previous value.
int setOption(DWORD bit, int on) {
  DWORD before = on ? gOptions.fetch_or(bit) : gOptions.fetch_and(~bit);
  return (before & bit) ? 1 : 0;
}

}  // namespace

DWORD ediOptions(void) { return gOptions.load(); }

COLORREF ediColour(int which) {
  if (which < 0 || which >= EDI_COL_COUNT) which = EDI_COL_TEXT;
  return gColours[which].load();
}

HBRUSH ediBookmarkBrush(void) {
  if (!gBookmarkBrush) gBookmarkBrush = CreateSolidBrush(ediColour(EDI_COL_BOOKMARK));
  return gBookmarkBrush;
}

HBRUSH ediMarkLineBrush(void) {
  if (!gMarkLineBrush) gMarkLineBrush = CreateSolidBrush(ediColour(EDI_COL_MARKLINE));
  return gMarkLineBrush;
}

int ediAsmCommentChar(void) { return gAsmComment.load(); }

HFONT ediFont(void) {
  if (!gFont) gFont = CreateFontIndirectA(fontDesc());
  return gFont;
}

int ediLineHeight(void) {
  if (gLineHeight <= 0) measureOnScreen();
  return gLineHeight > 0 ? gLineHeight : 16;
}

int ediCharWidth(void) {
  if (gCharWidth <= 0) measureOnScreen();
  return gCharWidth > 0 ? gCharWidth : 8;
}

void ediMeasureFont(HDC dc) {
  TEXTMETRICA tm;
  if (!dc || !GetTextMetricsA(dc, &tm)) return;
  int height = tm.tmHeight + tm.tmExternalLeading;
  gLineHeight = height > 0 ? height : 1;
  gCharWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
}

extern "C" {

int WINAPI EdiExpandTabs(int on) { return setOption(EDI_OPT_EXPAND_TABS, on); }
int WINAPI EdiShowWhiteChars(int on) { return setOption(EDI_OPT_WHITE_CHARS, on); }
int WINAPI EdiShowLineNumbers(int on) { return setOption(EDI_OPT_LINE_NUMBERS, on); }
void WINAPI EdiSetBriefMode(int on) { setOption(EDI_OPT_BRIEF, on); }

int WINAPI EdiSetAsmCommentChar(int ch) {
  gAsmComment.store(ch);
  return ch;
}

COLORREF WINAPI EdiSetColorText(COLORREF c) { return setColour(EDI_COL_TEXT, c); }
COLORREF WINAPI EdiSetColorComment(COLORREF c) { return setColour(EDI_COL_COMMENT, c); }
COLORREF WINAPI EdiSetColorKeyword(COLORREF c) { return setColour(EDI_COL_KEYWORD, c); }
COLORREF WINAPI EdiSetColorString(COLORREF c) { return setColour(EDI_COL_STRING, c); }
COLORREF WINAPI EdiSetColorNumbers(COLORREF c) { return setColour(EDI_COL_NUMBER, c); }
COLORREF WINAPI EdiSetColorDisassembly(COLORREF c) { return setColour(EDI_COL_DISASM, c); }
COLORREF WINAPI EdiSetColorConstants(COLORREF c) { return setColour(EDI_COL_CONSTANT, c); }

HBRUSH WINAPI EdiSetColorBookmark(COLORREF c) {
  setColour(EDI_COL_BOOKMARK, c);
  return replaceBrush(&gBookmarkBrush, c);
}

HBRUSH WINAPI EdiSetColorMarkLine(COLORREF c) {
  setColour(EDI_COL_MARKLINE, c);
  return replaceBrush(&gMarkLineBrush, c);
}

COLORREF WINAPI EdiGetColorText(void) { return ediColour(EDI_COL_TEXT); }
COLORREF WINAPI EdiGetColorComment(void) { return ediColour(EDI_COL_COMMENT); }
COLORREF WINAPI EdiGetColorKeyword(void) { return ediColour(EDI_COL_KEYWORD); }
COLORREF WINAPI EdiGetColorString(void) { return ediColour(EDI_COL_STRING); }
COLORREF WINAPI EdiGetColorNumbers(void) { return ediColour(EDI_COL_NUMBER); }
COLORREF WINAPI EdiGetColorDisassembly(void) { return ediColour(EDI_COL_DISASM); }
COLORREF WINAPI EdiGetColorConstants(void) { return ediColour(EDI_COL_CONSTANT); }
COLORREF WINAPI EdiGetColorBookmark(void) { return ediColour(EDI_COL_BOOKMARK); }
COLORREF WINAPI EdiGetColorMarkLine(void) { return ediColour(EDI_COL_MARKLINE); }

int WINAPI EdiSetFont(const LOGFONTA* font) {
  if (!font) return 0;
  LOGFONTA desc = *font;
  if (!desc.lfFaceName[0]) defaultFont(&desc);
  HFONT made = CreateFontIndirectA(&desc);
  if (!made) return 0;  // the font in use stays, with its description
  gFontDesc = desc;
  gHaveDesc = true;
  HFONT old = gFont;
  gFont = made;
  HDC mem = ediMemoryDC();
  if (mem) {
    SelectObject(mem, made);
    ediMeasureFont(mem);
  } else {
    gLineHeight = gCharWidth = 0;  // measured again on next use
  }
  if (old) DeleteObject(old);
  return 1;
}

int WINAPI EdiGetFont(LOGFONTA* font) {
  if (!font) return 0;
  *font = *fontDesc();
  return 1;
}

int WINAPI EdiSetTabSize(int size) {
  if (size < 1) size = 1;  // columns are counted in steps of the tab size
  gTabSize.store(size);
  return size;
}

int WINAPI EdiGetTabSize(void) { return gTabSize.load(); }

int WINAPI EdiGetBuildNumber(void) { return static_cast<int>(BasRevisionNumber(kRevision)); }

}  // extern "C"
