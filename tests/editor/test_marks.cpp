// Line marks on documents without windows: the export bits and the line flags they set, marks
// that are ignored, counting and searching with wrap-around; breakpoint glyphs by type, and on a
// real editor the glyph's repaint that does not call the owner back, and its place in the gutter.
#include "edint.h"

#include <gtest/gtest.h>
#include <w32/testhooks.h>

#include <functional>
#include <string>
#include <vector>
#include <utility>

namespace {

EdiDoc* document(int lines) {
  EdiDoc* d = EdiOpenWindow("marks", nullptr, nullptr);
  for (int i = 1; i < lines; i++) ediInsertLine(d, 4, "line");
  EdiGoLine(d, 0);
  return d;
}

WORD flagsOf(EdiDoc* d, int line) {
  EdiLine* n = d->head.next;
  for (int i = 0; i < line; i++) n = n->next;
  return n->flags;
}

class EdiMarks : public ::testing::Test {
 protected:
  void TearDown() override { EdiFileClose(d); }
  EdiDoc* d = document(10);
};

TEST_F(EdiMarks, ExportBitsSetTheirLineFlags) {
  struct Case {
    DWORD marks;
    WORD flags;
  } cases[] = {{1, 0x100}, {2, 0x200}, {8, 0x400}, {16, 0x800}, {1 | 16, 0x900}, {0xFF, 0xF00}, {4 | 2, 0x200}};
  for (const Case& c : cases) {
    EXPECT_EQ(ediMarkFlags(c.marks), c.flags) << c.marks;
    EXPECT_EQ(ediMarkBits(c.flags), c.marks & 27u) << c.marks;
  }
  // Bits 1 and 16 on line 3: glyph cell 0 and the bookmark colour; read back as 17.
  EXPECT_EQ(EdiMarkLine(d, 3, 1 | 16), 1);
  EXPECT_EQ(flagsOf(d, 3) & EDI_LINE_MARKS, 0x900);
  EXPECT_EQ(d->curLine, 0) << "the current line is kept";
  DWORD got = 0;
  EXPECT_EQ(EdiGetMarksCurrentLine(d, &got), 1);
  EXPECT_EQ(got, 0u);
  EdiGoLine(d, 3);
  EXPECT_EQ(EdiGetMarksCurrentLine(d, &got), 1);
  EXPECT_EQ(got, 17u);
  EXPECT_EQ(EdiClearLine(d, 3, 16), 1);
  EXPECT_EQ(flagsOf(d, 3) & EDI_LINE_MARKS, 0x100);
  EXPECT_EQ(EdiMarkLine(d, 10, 1), 0) << "no such line";
  EXPECT_EQ(EdiMarkLine(d, -1, 1), 0);
  EXPECT_EQ(EdiClearLine(d, 10, 1), 0);
  // Marks keep the line's other flags.
  d->curNode->flags |= EDI_LINE_JOINED | 0x05;
  EdiMarkCurrentLine(d, 8);
  EdiMarkClearCurrentLine(d, 1 | 8);
  EXPECT_EQ(d->curNode->flags, EDI_LINE_JOINED | 0x05);
}

TEST_F(EdiMarks, AMarkArgumentWithoutAnyOfTheFourMarksGivesZeroEverywhere) {
  EdiMarkLine(d, 0, 1);
  EdiMarkLine(d, 5, 1);
  const std::vector<std::pair<const char*, std::function<int(EdiDoc*, DWORD)>>> exports = {
      {"MarkCurrentLine", EdiMarkCurrentLine},
      {"MarkClearCurrentLine", EdiMarkClearCurrentLine},
      {"MarkToggleCurrentLine", EdiMarkToggleCurrentLine},
      {"MarkLine", [](EdiDoc* doc, DWORD m) { return EdiMarkLine(doc, 2, m); }},
      {"ClearLine", [](EdiDoc* doc, DWORD m) { return EdiClearLine(doc, 0, m); }},
      {"MarkClearAllLines", EdiMarkClearAllLines},
      {"MarkCount", EdiMarkCount},
      {"MarkFindNext", EdiMarkFindNext},
      {"MarkFindPrev", EdiMarkFindPrev},
  };
  for (const auto& [name, call] : exports) {
    for (DWORD marks : {0u, 4u, 0x20u, 0xFFFFFFE4u}) EXPECT_EQ(call(d, marks), 0) << name << " " << marks;
    EXPECT_EQ(call(nullptr, 1), 0) << name << " of no document";
  }
  EXPECT_EQ(EdiMarkCount(d, 1), 2) << "nothing changed";
  EXPECT_EQ(d->curLine, 0);
  EXPECT_EQ(EdiGetMarksCurrentLine(nullptr, nullptr), 0);
  EXPECT_EQ(EdiDrawSrcBreakpoint(nullptr, 0, 0, 1), 0);
  EXPECT_EQ(EdiEraseSrcBreakpoint(nullptr, 0, 0), 0);
}

TEST_F(EdiMarks, ToggleCountAndClearAll) {
  EXPECT_EQ(EdiMarkToggleCurrentLine(d, 2), 1);
  EXPECT_EQ(EdiMarkToggleCurrentLine(d, 2 | 8), 1) << "8 is now set";
  EXPECT_EQ(flagsOf(d, 0) & EDI_LINE_MARKS, 0x400);
  EXPECT_EQ(EdiMarkToggleCurrentLine(d, 8), 0);
  for (int line : {1, 4, 9}) EdiMarkLine(d, line, 16);
  EdiMarkLine(d, 4, 1);
  EXPECT_EQ(EdiMarkCount(d, 16), 3);
  EXPECT_EQ(EdiMarkCount(d, 1 | 16), 3);
  EXPECT_EQ(EdiMarkCount(d, 2), 0);
  EXPECT_EQ(EdiMarkClearAllLines(d, 16), 1);
  EXPECT_EQ(EdiMarkCount(d, 16), 0);
  EXPECT_EQ(EdiMarkCount(d, 1), 1) << "other marks stay";
}

TEST_F(EdiMarks, FindingStepsAroundTheTextAndSkipsTheStartingLine) {
  struct Case {
    std::vector<int> marked;
    int from;
    bool next;
    int found;  // -1: none, the current line stays
  } cases[] = {
      {{3}, 3, true, -1},       {{3}, 3, false, -1},     {{9}, 0, false, 9},     {{0}, 9, true, 0},
      {{2, 6}, 2, true, 6},     {{2, 6}, 6, true, 2},    {{2, 6}, 2, false, 6},  {{2, 6}, 4, false, 2},
      {{}, 5, true, -1},        {{1, 8}, 0, true, 1},
  };
  for (const Case& c : cases) {
    EdiMarkClearAllLines(d, 1);
    for (int line : c.marked) EdiMarkLine(d, line, 1);
    EdiSetLineCol(d, c.from, 7);
    int r = c.next ? EdiMarkFindNext(d, 1 | 2) : EdiMarkFindPrev(d, 1 | 2);
    EXPECT_EQ(r, c.found >= 0 ? 1 : 0) << c.from << (c.next ? " next" : " prev");
    EXPECT_EQ(d->curLine, c.found >= 0 ? c.found : c.from);
    EXPECT_EQ(d->caretCol, c.found >= 0 ? 0 : 7);
  }
  EdiDoc* one = document(1);
  EdiMarkCurrentLine(one, 1);
  EXPECT_EQ(EdiMarkFindNext(one, 1), 0) << "fewer than two lines";
  EXPECT_EQ(EdiMarkFindPrev(one, 1), 0);
  EdiFileClose(one);
}

TEST_F(EdiMarks, BreakpointGlyphsByTypeOnExistingLines) {
  EdiGoLine(d, 6);
  EdiLine* six = d->curNode;
  struct Case {
    int line, column, type, result;
  } cases[] = {{2, 4, 1, 1}, {2, 4, 2, 1}, {2, 4, 4, 1}, {2, 4, 3, 0}, {2, 4, 0, 0},
               {2, 4, 8, 0}, {10, 4, 1, 0}, {-1, 4, 1, 0}, {9, 0, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(EdiDrawSrcBreakpoint(d, c.line, c.column, c.type), c.result) << c.line << " " << c.type;
    EXPECT_EQ(d->curLine, 6);
  }
  EXPECT_EQ(EdiEraseSrcBreakpoint(d, 2, 4), 1);
  EXPECT_EQ(EdiEraseSrcBreakpoint(d, 10, 4), 0);
  EXPECT_EQ(EdiEraseSrcBreakpoint(d, 0, 0), 1);
  EXPECT_EQ(d->curLine, 6);
  EXPECT_EQ(d->curNode, six);
}

// On an editor with windows: the repaint under a glyph does not tell the owner, whose callback is
// back afterwards, and the caret shows again.  What waited to be painted before is painted first,
// with the owner told (it redraws the glyphs of those lines).
int gUpdates = 0, gFirst = -1, gEnd = -1;
int WINAPI onUpdated(EdiDoc*, int first, int end) {
  gFirst = first;
  gEnd = end;
  return ++gUpdates;
}

TEST(EdiMarksWindow, DrawingAGlyphDoesNotCallTheScreenUpdatedCallback) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqMarksHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "ZqMarksHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(EdiInitEditor(host), 0);
  EdiDoc* d = EdiOpenWindow("glyphs", host, nullptr);
  ASSERT_TRUE(d);
  for (int i = 0; i < 30; i++) ediInsertLine(d, 8, "abcdefgh");
  MoveWindow(d->hwndFrame, 0, 0, 500, 300, TRUE);
  w32RunUntilIdle();
  EdiSetFocus(d);
  EdiRegisterScreenUpdatedCallback(d, onUpdated);
  EdiSetLineCol(d, 4, 2);
  ediScrollH(d->hwndText, SB_THUMBTRACK, 3);
  w32RunUntilIdle();
  gUpdates = 0;
  struct Case {
    int line, column;
  } cases[] = {{5, 6}, {5, 1}, {0, 3}, {25, 4}};  // visible, left of the view, at the first column, below
  for (const Case& c : cases) {
    EXPECT_EQ(EdiDrawSrcBreakpoint(d, c.line, c.column, 1), 1) << c.line << "," << c.column;
    EXPECT_EQ(gUpdates, 0);
    EXPECT_EQ(d->onScreenUpdated, onUpdated);
    EXPECT_EQ(d->curLine, 4);
    HWND owner;
    RECT r;
    BOOL shown = FALSE;
    ASSERT_TRUE(w32GetCaret(&owner, &r, &shown));
    EXPECT_TRUE(shown);
  }
  // A paint of the whole window waiting: the owner hears of it once, for every line it shows.
  InvalidateRect(d->hwndText, NULL, FALSE);
  EXPECT_EQ(EdiDrawSrcBreakpoint(d, 5, 6, 1), 1);
  EXPECT_EQ(gUpdates, 1);
  EXPECT_EQ(gFirst, d->firstLine);
  EXPECT_GT(gEnd, 5);
  EXPECT_EQ(d->onScreenUpdated, onUpdated);
  EdiFileClose(d);
  DestroyWindow(host);
}


// A glyph is drawn in the gutter beside its line, whatever its column and however far the text is
// scrolled sideways, and leaves the text as it was; its erase gives the row back as it was.
TEST(EdiMarksWindow, AGlyphIsDrawnInTheGutterBesideItsLineAndItsEraseGivesTheRowBack) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqMarksGutterHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, "ZqMarksGutterHost", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(EdiInitEditor(host), 0);
  EdiDoc* d = EdiOpenWindow("gutter", host, nullptr);
  ASSERT_TRUE(d);
  for (int i = 0; i < 30; i++) ediInsertLine(d, 16, "abcdefgh = i, j &");
  MoveWindow(d->hwndFrame, 0, 0, 500, 300, TRUE);
  EdiSetLineCol(d, 0, 0);
  w32RunUntilIdle();
  auto capture = [&] {
    w32RunUntilIdle();
    int w = 0, h = 0;
    EXPECT_TRUE(w32CaptureWindow(d->hwndText, TRUE, nullptr, &w, &h));
    std::vector<DWORD> px(static_cast<size_t>(w) * h);
    EXPECT_TRUE(w32CaptureWindow(d->hwndText, TRUE, px.data(), &w, &h));
    return std::make_pair(w, px);
  };
  // Pixels of a view row that differ between two captures, in the gutter and right of it.
  auto changed = [&](const std::vector<DWORD>& a, const std::vector<DWORD>& b, int w, int row, int* gutter,
                     int* text) {
    *gutter = *text = 0;
    for (int y = row * ediLineHeight(); y < (row + 1) * ediLineHeight(); y++)
      for (int x = 0; x < w; x++)
        if (a[static_cast<size_t>(y) * w + x] != b[static_cast<size_t>(y) * w + x])
          ++*(x < ediGutterWidth(d) ? gutter : text);
  };
  struct Case {
    int scrolled, line, column, type;
  } cases[] = {{0, 5, 6, 4}, {0, 5, 1, 1}, {3, 6, 6, 4}, {3, 7, 1, 2}, {0, 0, 0, 4}};
  for (const Case& c : cases) {
    ediScrollH(d->hwndText, SB_THUMBTRACK, c.scrolled);
    auto [w, before] = capture();
    int row = c.line - d->firstLine;
    EXPECT_EQ(EdiDrawSrcBreakpoint(d, c.line, c.column, c.type), 1);
    auto [w2, drawn] = capture();
    int gutter = 0, text = 0;
    changed(before, drawn, w, row, &gutter, &text);
    EXPECT_GT(gutter, 10) << "line " << c.line << " column " << c.column << " scrolled " << c.scrolled;
    EXPECT_EQ(text, 0) << "line " << c.line << " column " << c.column << " scrolled " << c.scrolled;
    EXPECT_EQ(EdiEraseSrcBreakpoint(d, c.line, c.column), 1);
    auto [w3, erased] = capture();
    changed(before, erased, w, row, &gutter, &text);
    EXPECT_EQ(gutter + text, 0) << "line " << c.line;
  }
  EdiFileClose(d);
  DestroyWindow(host);
}

}  // namespace
