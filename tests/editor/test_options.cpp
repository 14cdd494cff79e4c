// The process-wide editor options: their defaults as the library loads, the switches, the
// colours and their brushes, the tab size, and the shared font with its metrics.
#include "edint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Ties one setter and getter pair to its slot in `ediColour`, so a test can check that the exports
// and the internal table agree. `initial` serves both as the expected default and as the value to
// restore.
struct ColourExport {
  const char* name;
  int index;
  COLORREF initial;
  COLORREF(WINAPI* set)(COLORREF);
  COLORREF(WINAPI* get)(void);
};

// COLORREF holds its bytes as 0x00BBGGRR, so 0xFF0000 is blue and 0x00007F a dark red. Some
// defaults coincide, so equal initial values cannot tell two slots apart.
const ColourExport kColours[] = {
    {"text", EDI_COL_TEXT, 0x000000, EdiSetColorText, EdiGetColorText},
    {"comment", EDI_COL_COMMENT, 0x007F00, EdiSetColorComment, EdiGetColorComment},
    {"keyword", EDI_COL_KEYWORD, 0xFF0000, EdiSetColorKeyword, EdiGetColorKeyword},
    {"string", EDI_COL_STRING, 0x00007F, EdiSetColorString, EdiGetColorString},
    {"numbers", EDI_COL_NUMBER, 0x000000, EdiSetColorNumbers, EdiGetColorNumbers},
    {"disassembly", EDI_COL_DISASM, 0x00007F, EdiSetColorDisassembly, EdiGetColorDisassembly},
    {"constants", EDI_COL_CONSTANT, 0x800000, EdiSetColorConstants, EdiGetColorConstants},
};

// Reads the colour back from the GDI object itself. The LOGBRUSH starts zeroed, so a failed
// GetObjectA yields black, which no caller here expects.
COLORREF brushColour(HBRUSH brush) {
  LOGBRUSH lb{};
  GetObjectA(brush, sizeof lb, &lb);
  return lb.lbColor;
}

// The DC has to be released with the same window it was obtained for.
int logPixelsY() {
  HDC dc = GetDC(ediMainWindow());
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(ediMainWindow(), dc);
  return dpi;
}

}  // namespace

// Runs first: the state the library starts in.
TEST(EdiOptions, DefaultsAsLoaded) {
  EXPECT_GT(ediLineHeight(), 0) << "sound metrics before any font was set";
  EXPECT_GT(ediCharWidth(), 0);
  EXPECT_EQ(ediOptions(), static_cast<DWORD>(EDI_OPT_EXPAND_TABS | EDI_OPT_LINE_NUMBERS));
  EXPECT_EQ(EdiGetTabSize(), 4);
  EXPECT_EQ(ediAsmCommentChar(), '@');
  for (const ColourExport& c : kColours) {
    EXPECT_EQ(c.get(), c.initial) << c.name;
    EXPECT_EQ(ediColour(c.index), c.initial) << c.name;
  }
  EXPECT_EQ(EdiGetColorBookmark(), 0xFFFF00u);
  EXPECT_EQ(EdiGetColorMarkLine(), 0xFF00FFu);
  EXPECT_EQ(ediColour(EDI_COL_FLASH), 0x7F7FFFu);
  EXPECT_EQ(brushColour(ediBookmarkBrush()), 0xFFFF00u);
  EXPECT_EQ(brushColour(ediMarkLineBrush()), 0xFF00FFu);
  LOGFONTA lf;
  ASSERT_EQ(EdiGetFont(&lf), 1);
  EXPECT_STREQ(lf.lfFaceName, "Courier New") << "the default description before any was set";
  EXPECT_EQ(EdiGetBuildNumber(), 49);
}

TEST(EdiOptions, SwitchesReturnTheirPreviousValue) {
  struct {
    const char* name;
    int (WINAPI* set)(int);
    DWORD bit;
    int initial;
  } cases[] = {
      {"line numbers", EdiShowLineNumbers, EDI_OPT_LINE_NUMBERS, 1},
      {"expand tabs", EdiExpandTabs, EDI_OPT_EXPAND_TABS, 1},
      {"white chars", EdiShowWhiteChars, EDI_OPT_WHITE_CHARS, 0},
  };
  // Each setter reports the state before the call, so each step checks the one before it: the
  // second `set(0)` proves the switch went off, and `set(1)` after `set(7)` returns 1, not 7,
  // because the state is reported as 0 or 1.
  for (auto& c : cases) {
    DWORD others = ediOptions() & ~c.bit;
    EXPECT_EQ(c.set(0), c.initial) << c.name;
    EXPECT_FALSE(ediOption(c.bit)) << c.name;
    EXPECT_EQ(c.set(0), 0) << c.name;
    EXPECT_EQ(c.set(7), 0) << c.name << ": any non-zero flag turns it on";
    EXPECT_TRUE(ediOption(c.bit)) << c.name;
    EXPECT_EQ(c.set(1), 1) << c.name;
    EXPECT_EQ(ediOptions() & ~c.bit, others) << c.name << ": the other switches stay";
    c.set(c.initial);
  }
  EdiSetBriefMode(1);
  EXPECT_TRUE(ediOption(EDI_OPT_BRIEF));
  EdiSetBriefMode(0);
  EXPECT_FALSE(ediOption(EDI_OPT_BRIEF));
}

TEST(EdiOptions, ColoursRoundTrip) {
  for (const ColourExport& c : kColours) {
    // Unlike the switches, a colour setter returns the new colour, not the previous one.
    EXPECT_EQ(c.set(0x123456), 0x123456u) << c.name;
    EXPECT_EQ(c.get(), 0x123456u) << c.name;
    EXPECT_EQ(ediColour(c.index), 0x123456u) << c.name;
    // The probe differs from every default, so finding it under another name means two exports
    // share a slot.
    for (const ColourExport& other : kColours) {
      if (other.index == c.index) continue;
      EXPECT_NE(other.get(), 0x123456u) << c.name << " moved " << other.name;
    }
    // Without this reset the next round would find the probe still in this colour and fail.
    c.set(c.initial);
  }
  EXPECT_EQ(ediColour(-1), ediColour(EDI_COL_TEXT));
  EXPECT_EQ(ediColour(EDI_COL_COUNT), ediColour(EDI_COL_TEXT));
}

TEST(EdiOptions, BookmarkAndMarkLineBrushesFollowTheirColours) {
  struct {
    HBRUSH(WINAPI* set)(COLORREF);
    COLORREF(WINAPI* get)(void);
    HBRUSH (*brush)(void);
    COLORREF initial;
  } cases[] = {{EdiSetColorBookmark, EdiGetColorBookmark, ediBookmarkBrush, 0xFFFF00},
               {EdiSetColorMarkLine, EdiGetColorMarkLine, ediMarkLineBrush, 0xFF00FF}};
  for (auto& c : cases) {
    // The setter hands back the same brush the internal getter then returns. After the second
    // `set` only the new handle is used.
    HBRUSH made = c.set(0x00AA55);
    ASSERT_TRUE(made);
    EXPECT_EQ(c.brush(), made);
    EXPECT_EQ(brushColour(made), 0x00AA55u);
    EXPECT_EQ(c.get(), 0x00AA55u);
    HBRUSH again = c.set(c.initial);
    EXPECT_EQ(c.brush(), again);
    EXPECT_EQ(brushColour(c.brush()), c.initial);
  }
}

TEST(EdiOptions, TabSizeAndAsmCommentChar) {
  EXPECT_EQ(EdiSetTabSize(8), 8);
  EXPECT_EQ(EdiGetTabSize(), 8);
  EXPECT_EQ(EdiSetTabSize(0), 1) << "a tab size below 1 is taken as 1";
  EXPECT_EQ(EdiSetTabSize(-3), 1);
  EXPECT_EQ(EdiGetTabSize(), 1);
  // The reader accepts only 4 and 8, so the 1 left by the checks above must be gone before the
  // thread starts.
  EdiSetTabSize(4);
  // A build thread reads the tab size while the main thread sets it.
  int seen = 0;
  std::thread reader([&seen] {
    for (int i = 0; i < 20000; i++) {
      int t = EdiGetTabSize();
      if (t != 4 && t != 8) seen = t;
    }
  });
  // Even rounds set 4 and odd ones 8, so the last round, 19999, leaves 8 and the size is set back
  // to 4 below. `seen` is read only after the join, so it needs no lock.
  for (int i = 0; i < 20000; i++) EdiSetTabSize(i & 1 ? 8 : 4);
  reader.join();
  EXPECT_EQ(seen, 0);
  EdiSetTabSize(4);

  EXPECT_EQ(EdiSetAsmCommentChar(';'), ';');
  EXPECT_EQ(ediAsmCommentChar(), ';');
  EdiSetAsmCommentChar('@');
}

TEST(EdiOptions, FontWithAnEmptyFaceIsTenPointCourierNew) {
  EXPECT_EQ(EdiSetFont(nullptr), 0);
  EXPECT_EQ(EdiGetFont(nullptr), 0);
  LOGFONTA want{};
  want.lfWeight = 700;  // the empty face replaces every field
  want.lfItalic = 1;
  want.lfCharSet = ANSI_CHARSET;
  ASSERT_EQ(EdiSetFont(&want), 1);
  LOGFONTA got;
  // The filler makes a field that EdiGetFont leaves unwritten show up as 0x55 instead of passing
  // as zero.
  std::memset(&got, 0x55, sizeof got);
  ASSERT_EQ(EdiGetFont(&got), 1);
  EXPECT_STREQ(got.lfFaceName, "Courier New");
  // A negative height asks for character height without internal leading. At 96 pixels per inch,
  // 10 points give 960 / 72, rounded to 13, so -13.
  EXPECT_EQ(got.lfHeight, -MulDiv(10, logPixelsY(), 72));
  EXPECT_EQ(got.lfWidth, 0);
  EXPECT_EQ(got.lfEscapement, 0);
  EXPECT_EQ(got.lfOrientation, 0);
  EXPECT_EQ(got.lfWeight, 0);
  EXPECT_EQ(got.lfItalic, 0);
  EXPECT_EQ(got.lfUnderline, 0);
  EXPECT_EQ(got.lfStrikeOut, 0);
  EXPECT_EQ(got.lfCharSet, OEM_CHARSET);
  EXPECT_EQ(got.lfOutPrecision, OUT_DEFAULT_PRECIS);
  EXPECT_EQ(got.lfClipPrecision, CLIP_DEFAULT_PRECIS);
  EXPECT_EQ(got.lfQuality, DEFAULT_QUALITY);
  EXPECT_EQ(got.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
  HFONT font = ediFont();
  ASSERT_TRUE(font);
  LOGFONTA made;
  ASSERT_TRUE(GetObjectA(font, sizeof made, &made));
  EXPECT_STREQ(made.lfFaceName, "Courier New");
}

// The metrics follow the font, before and after the shared memory context exists.
TEST(EdiOptions, MetricsFollowTheFont) {
  LOGFONTA small{}, large{};
  std::strcpy(small.lfFaceName, "Courier New");
  small.lfHeight = -12;
  large = small;
  large.lfHeight = -30;
  // The pass without a memory context must come first, since nothing here removes the context once
  // it is created.
  for (bool memory : {false, true}) {
    if (memory) ediCreateDrawingResources(nullptr);
    ASSERT_EQ(ediMemoryDC() != nullptr, memory);
    ASSERT_EQ(EdiSetFont(&small), 1);
    int h = ediLineHeight(), w = ediCharWidth();
    ASSERT_EQ(EdiSetFont(&large), 1);
    // The requested heights differ by 18, so a margin of 10 leaves room for font rounding.
    EXPECT_GT(ediLineHeight(), h + 10) << memory;
    EXPECT_GT(ediCharWidth(), w) << memory;
    LOGFONTA got;
    EdiGetFont(&got);
    EXPECT_EQ(got.lfHeight, -30);
    if (memory) {
      TEXTMETRICA tm;
      ASSERT_TRUE(GetTextMetricsA(ediMemoryDC(), &tm));
      EXPECT_EQ(ediLineHeight(), tm.tmHeight + tm.tmExternalLeading) << "the font is selected in the context";
      EXPECT_EQ(ediCharWidth(), tm.tmAveCharWidth);
    }
  }
  LOGFONTA empty{};
  // An empty face brings back ten-point Courier New, so later tests do not inherit the large font.
  EdiSetFont(&empty);
}
