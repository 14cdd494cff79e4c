// Painting of the text window, probed by pixels at known cells: text and selection colours of the
// three selection kinds, gutter, bookmarks, line numbers, white-character glyphs, shown and
// flashing lines, the fill below the text; the repaint rectangles, the gutter widths and the tab
// expansion; and a screenshot for people to look at.
#include "edint.h"

#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Win32 colours hold red in the low byte (0x00BBGGRR) while captured pixels hold it in the high
// one (0x00RRGGBB), so the two outer bytes change places and green stays. The COLORREF 0x0000FF,
// red, becomes the pixel 0xFF0000. A system or editor colour has to pass through here before it is
// compared with a pixel.
DWORD rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Null whenever no fixture document is ready. textProc paints only while it is set, so SetUp
// assigns it after the size fields are filled and TearDown clears it before it takes the document
// apart.
EdiDoc* gDoc = nullptr;
std::vector<RECT> gPaints;   // the update rectangle of every WM_PAINT
std::vector<int> gHilite;    // line 2's highlight bit at every paint (the flash test)

// Stands in for the text window's own procedure. Erasing is reported as done without drawing
// anything, so what a repaint does not cover keeps its old pixels, which the tests of partial
// repaints depend on.
LRESULT CALLBACK textProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT && gDoc) {
    RECT r;
    // Has to be read before ediPaint: painting validates the window, and the update rectangle
    // would then be empty.
    GetUpdateRect(h, &r, FALSE);
    gPaints.push_back(r);
    if (gDoc->lineCount > 2) {
      EdiLine* n = gDoc->head.next->next->next;
      gHilite.push_back((n->flags & EDI_LINE_HILITE) ? 1 : 0);
    }
    ediPaint(gDoc);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

const int kRows = 10, kCols = 40;

// A document shown in a plain window whose WM_PAINT paints it, sized as WM_SIZE of a text window
// would record it.
class Paint : public testing::Test {
 protected:
  HWND wnd = nullptr;
  EdiDoc* doc = nullptr;
  int lh = 0, cw = 0, width = 0, height = 0;
  // The last capture, row by row from the top, width pixels to a row. The probes below read this
  // copy and not the window, so a change on screen is seen only after another capture().
  std::vector<DWORD> px;

  void SetUp() override {
    WNDCLASSA wc{};
    // The window class outlives a single test, and registering it a second time would fail, hence
    // the lookup first. CS_OWNDC gives the window one device context that keeps its settings
    // between paints.
    if (!GetClassInfoExA(NULL, "ZqPaintText", nullptr)) {
      wc.style = CS_OWNDC;
      wc.lpfnWndProc = textProc;
      wc.lpszClassName = "ZqPaintText";
      RegisterClassA(&wc);
    }
    // These options are global to the editor and not kept per document. Each test starts from the
    // same values, and TearDown puts them back for the tests that switch them.
    EdiShowLineNumbers(1);
    EdiShowWhiteChars(0);
    EdiSetTabSize(4);
    lh = ediLineHeight();
    cw = ediCharWidth();
    width = 9 * cw + kCols * cw;
    height = kRows * lh;
    wnd = CreateWindowExA(0, "ZqPaintText", "paint", WS_POPUP, 0, 0, width, height, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(wnd);
    ediCreateDrawingResources(wnd);
    // The cell size is needed to create the window, and is read again once the drawing resources
    // exist, so that every later position uses the size the painting uses.
    lh = ediLineHeight();
    cw = ediCharWidth();
    doc = EdiOpenWindow("paint", NULL, NULL);
    ASSERT_TRUE(doc);
    doc->hwndText = wnd;
    doc->hwndStatus = wnd;  // painted as an editor with a status bar
    resize();
    gDoc = doc;
    ShowWindow(wnd, SW_SHOWNA);
    // Runs the first paint caused by showing the window. Its rectangle is then dropped from
    // gPaints, so a test counts only the paints it causes itself.
    w32RunUntilIdle();
    gPaints.clear();
  }
  void TearDown() override {
    // Order matters: painting stops first, the paint code then lets go of the document, and the
    // window handles are cleared so that EdiFileClose gets a windowless document. The fixture
    // destroys the window itself. The null checks serve a SetUp that stopped early at an ASSERT.
    gDoc = nullptr;
    if (doc) {
      ediPaintForget(doc);
      doc->hwndText = doc->hwndStatus = nullptr;
      EdiFileClose(doc);
    }
    if (wnd) DestroyWindow(wnd);
    w32RunUntilIdle();
    EdiShowLineNumbers(1);
    EdiShowWhiteChars(0);
    EdiSetTabSize(4);
  }
  // Derives the view's last line and column from the client size, the scroll position and the
  // gutter width, so it must run again after firstLine, firstCol or the gutter changes. With ten
  // rows and firstLine 0, lastLine becomes 10, one past the last whole row.
  void resize() {
    RECT r;
    GetClientRect(wnd, &r);
    doc->clientWidth = r.right;
    doc->clientHeight = r.bottom;
    doc->lastLine = doc->firstLine + r.bottom / lh;
    doc->lastCol = doc->firstCol + (r.right - GetSystemMetrics(SM_CYVSCROLL) - ediGutterWidth(doc)) / cw - 1;
  }
  void lines(std::initializer_list<const char*> text) {
    bool first = true;
    for (const char* t : text) {
      int n = static_cast<int>(std::strlen(t));
      ASSERT_TRUE(first ? ediReplaceLine(doc, n, t) : ediInsertLine(doc, n, t));
      first = false;
    }
    EdiGoLine(doc, 0);
    resize();
  }
  // There is no check for the end of the list, so index must be below the document's line count.
  EdiLine* node(int index) {
    EdiLine* n = doc->head.next;
    while (index-- > 0) n = n->next;
    return n;
  }
  // Writes the selection fields directly and repaints nothing. The old kind bits go first because
  // the kinds exclude each other, and kind 0 leaves a selection without a kind. The ends are
  // stored as given, even when the start lies after the end.
  void select(DWORD kind, int l0, int c0, int l1, int c1) {
    ediStateClear(doc, EDI_STATE_SEL_ALL);
    ediStateSet(doc, kind | EDI_STATE_SELECTION);
    doc->selStartLine = l0;
    doc->selStartCol = c0;
    doc->selEndLine = l1;
    doc->selEndCol = c1;
  }
  void paint() {
    // Invalidates the whole client area, and UpdateWindow then sends WM_PAINT at once without
    // waiting for the message queue. Tests about partial repaints call capture() alone, since this
    // would paint everything.
    InvalidateRect(wnd, nullptr, FALSE);
    UpdateWindow(wnd);
    capture();
  }
  void capture() {
    int cx = width, cy = height;
    px.assign(static_cast<size_t>(cx * cy), 0);
    // The sizes go in as the buffer's and come back as the window's. The width is checked because
    // at() uses it as the length of a row; with another width each probe would read a wrong pixel.
    ASSERT_TRUE(w32CaptureWindow(wnd, TRUE, px.data(), &cx, &cy));
    ASSERT_EQ(cx, width);
  }
  DWORD at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
  // Takes a document column and not a screen cell. With a gutter of 5 cells and firstCol 3, column
  // 5 starts at 5 + 2 = 7 cell widths. The gutter is asked for on each call because it changes
  // with the line count and the options.
  int cellX(int col) const { return ediGutterWidth(doc) + (col - doc->firstCol) * cw; }
  // A pixel of the cell that no glyph covers (the top row lies above every letter).
  DWORD back(int col, int row) const { return at(cellX(col) + cw / 2, row * lh); }
  DWORD gutter(int row) const { return at(1, row * lh + 1); }
  // Whether some pixel of the rectangle has the colour (0x00RRGGBB), give or take what the
  // smoothing of a letter's stem leaves (a few steps a channel).
  bool has(int x0, int y0, int x1, int y1, DWORD colour) const {
    // Compares channel by channel with a tolerance of 8: 0xF70000 still counts as 0xFF0000, a
    // difference of 8, but 0xF60000 does not.
    auto near = [](DWORD a, DWORD b) {
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
      return true;
    };
    // The right and bottom edges are excluded, so neighbouring cells share no pixel.
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (near(at(x, y), colour)) return true;
    return false;
  }
  bool cellHas(int col, int row, DWORD colour) const {
    return has(cellX(col), row * lh, cellX(col) + cw, (row + 1) * lh, colour);
  }
  DWORD window() const { return rgb(GetSysColor(COLOR_WINDOW)); }
  DWORD selBack() const { return rgb(GetSysColor(COLOR_HIGHLIGHT)); }
  DWORD gutterColour() const {
    // Of the two system colours the gutter takes the one with the larger COLORREF value, and the
    // area below the text takes the smaller one. They are compared before rgb() swaps the bytes;
    // swapping first could order them differently.
    COLORREF l = GetSysColor(COLOR_3DLIGHT), s = GetSysColor(COLOR_SCROLLBAR);
    return rgb(l < s ? s : l);
  }
  DWORD belowColour() const {
    COLORREF l = GetSysColor(COLOR_3DLIGHT), s = GetSysColor(COLOR_SCROLLBAR);
    return rgb(l < s ? l : s);
  }
};

}  // namespace

TEST_F(Paint, TextGutterAndTheFillBelowTheText) {
  lines({"HHHH", "", "HH"});
  node(1)->flags |= 0x800;  // bookmark
  paint();
  EXPECT_TRUE(cellHas(0, 0, rgb(EdiGetColorText())));
  EXPECT_EQ(back(5, 0), window());
  EXPECT_EQ(gutter(0), gutterColour());
  EXPECT_EQ(gutter(1), rgb(EdiGetColorBookmark())) << "bookmarked line";
  EXPECT_EQ(gutter(2), gutterColour()) << "the gutter after a bookmark is plain again";
  for (int row = 3; row < kRows; row++) {
    EXPECT_EQ(at(1, row * lh + 1), belowColour()) << row;
    // Together with the pixel near the left edge, the bottom right pixel of the row shows that the
    // fill spans the gutter and the text area alike, out to the window's edge.
    EXPECT_EQ(at(width - 1, row * lh + lh - 1), belowColour()) << row;
  }

  EdiSetColorText(0x0000FF);
  paint();
  EXPECT_TRUE(cellHas(0, 0, 0xFF0000)) << "text in the new text colour";
  // Colours are global and TearDown does not reset them. The message pane probed below expects
  // black text again.
  EdiSetColorText(0x000000);

  // A message pane (no status bar): a gutter of two characters, all in the window colour.
  doc->hwndStatus = nullptr;
  paint();
  EXPECT_EQ(ediGutterWidth(doc), 2 * cw);
  EXPECT_EQ(gutter(0), window());
  EXPECT_EQ(at(1, 5 * lh + 1), window());
  EXPECT_TRUE(cellHas(0, 0, 0x000000));
}

TEST_F(Paint, OnlyTheRowsOfThePaintRectangleArePainted) {
  lines({"a", "b", "c", "d"});
  paint();
  doc->shownLine = 3;  // not repainted yet
  ediRepaintLines(doc, 2, 2);
  capture();
  EXPECT_EQ(back(3, 3), window());
  ediRepaintLines(doc, 3, 3);
  capture();
  EXPECT_EQ(back(3, 3), rgb(EdiGetColorMarkLine()));
}

TEST_F(Paint, ScreenUpdatedNamesTheLinesOnScreen) {
  // The callback is a plain function and cannot capture locals, so its record is static. It is
  // cleared first, since it would otherwise still hold the calls of an earlier run in the same
  // process.
  static std::vector<std::pair<int, int>> seen;
  seen.clear();
  lines({"a", "b", "c", "d", "e", "f"});
  struct Hook {
    static int WINAPI updated(EdiDoc*, int first, int end) {
      seen.push_back({first, end});
      return 0;
    }
  };
  EdiRegisterScreenUpdatedCallback(doc, Hook::updated);
  paint();
  doc->firstLine = 2;
  resize();
  ediRepaintLines(doc, 4, 4);  // row 2
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(0, kRows));
  EXPECT_EQ(seen[1], std::make_pair(4, 5));
  EXPECT_EQ(doc->curLine, 0) << "the current line is kept";
  // A view that starts past the text paints the fill only.
  doc->firstLine = 50;
  resize();
  paint();
  EXPECT_EQ(back(0, 0), belowColour());
  EXPECT_EQ(seen.back(), std::make_pair(50, 50 + kRows));
}

// Selection geometry of every kind, and of a selection without a kind bit (a stream selection).
TEST_F(Paint, SelectionKinds) {
  lines({"0123456789AB", "abc", "", "0123456789AB", "0123456789AB"});
  const DWORD S = selBack(), W = window();
  struct Probe {
    int col, row;
    bool selected;
  };
  struct Case {
    const char* what;
    DWORD kind;
    std::vector<Probe> probes;
  } cases[] = {
      {"stream", EDI_STATE_SEL_STREAM,
       {{1, 0, false}, {2, 0, true}, {11, 0, true}, {12, 0, false}, {0, 1, true}, {2, 1, true}, {3, 1, false},
        {0, 2, true}, {1, 2, false}, {0, 3, true}, {4, 3, true}, {5, 3, false}, {0, 4, false}}},
      {"no kind bit", 0,
       {{1, 0, false}, {2, 0, true}, {0, 1, true}, {3, 1, false}, {0, 2, true}, {1, 2, false}, {4, 3, true},
        {5, 3, false}}},
      {"line", EDI_STATE_SEL_LINE,
       {{1, 0, false}, {2, 0, true}, {0, 1, true}, {3, 1, false}, {0, 2, true}, {1, 2, false}, {4, 3, true},
        {5, 3, false}}},
      {"column", EDI_STATE_SEL_COLUMN,
       {{1, 0, false}, {2, 0, true}, {4, 0, true}, {5, 0, false}, {1, 1, false}, {2, 1, true}, {3, 1, true},
        {4, 1, true}, {5, 1, false}, {1, 2, false}, {2, 2, true}, {4, 2, true}, {5, 2, false}, {2, 3, true},
        {5, 3, false}, {2, 4, false}}},
  };
  for (const Case& c : cases) {
    select(c.kind, 0, 2, 3, 4);
    paint();
    for (const Probe& p : c.probes)
      EXPECT_EQ(back(p.col, p.row), p.selected ? S : W) << c.what << " column " << p.col << " row " << p.row;
  }
  // Selected text is drawn in the selection's text colour.
  ASSERT_TRUE(ediReplaceLine(doc, 4, "HHHH"));
  select(EDI_STATE_SEL_STREAM, 0, 0, 0, 2);
  paint();
  EXPECT_TRUE(cellHas(1, 0, rgb(GetSysColor(COLOR_HIGHLIGHTTEXT))));
  EXPECT_TRUE(cellHas(3, 0, rgb(EdiGetColorText())));
  // A selection given end first paints the same.
  select(EDI_STATE_SEL_STREAM, 3, 4, 0, 2);
  paint();
  EXPECT_EQ(back(2, 0), S);
  EXPECT_EQ(back(1, 0), W);
  EXPECT_EQ(back(4, 3), S);
  EXPECT_EQ(back(5, 3), W);
}

TEST_F(Paint, ColumnSelectionPastAShortLine) {
  lines({"0123456789AB", "abc", "0123456789AB"});
  select(EDI_STATE_SEL_COLUMN, 0, 5, 2, 9);
  paint();
  // "abc" ends at column 2 and the block covers 5 to 9, so columns 3 and 4 must stay plain between
  // the text and the block.
  for (int col = 3; col < 12; col++) EXPECT_EQ(back(col, 1), col >= 5 && col <= 9 ? selBack() : window()) << col;
  // Scrolled right by 3: column 5 is cell 2.
  doc->firstCol = 3;
  resize();
  paint();
  EXPECT_EQ(back(4, 1), window());
  EXPECT_EQ(back(5, 1), selBack());
  // The block's left edge is exact: the pixel just before column 5 is plain. The next probe finds
  // the same edge from the gutter alone, two cells in, without the scroll arithmetic of cellX.
  EXPECT_EQ(at(cellX(5) - 1, lh + 1), window());
  EXPECT_EQ(at(ediGutterWidth(doc) + 2 * cw, lh + 1), selBack());
}

TEST_F(Paint, EmptyLineInAStreamSelectionShowsOneCell) {
  lines({"abc", "", "abc"});
  select(EDI_STATE_SEL_STREAM, 0, 1, 2, 1);
  paint();
  EXPECT_EQ(back(0, 1), selBack());
  EXPECT_EQ(back(1, 1), window());
  EXPECT_EQ(back(3, 0), window()) << "past the end of a selected non-empty line";
  // Scrolled right, the empty line shows no selected cell.
  doc->firstCol = 1;
  resize();
  paint();
  EXPECT_EQ(back(1, 1), window());
}

TEST_F(Paint, LineNumbers) {
  lines({"a", "b"});
  paint();
  const DWORD ink = rgb(GetSysColor(COLOR_BTNSHADOW));
  // " %3d ": line 1 has its digit in the fourth character cell of the gutter.
  auto gutterCellHas = [&](int cell, int row) { return has(cell * cw, row * lh, (cell + 1) * cw, (row + 1) * lh, ink); };
  EXPECT_EQ(ediGutterWidth(doc), 5 * cw);
  EXPECT_TRUE(gutterCellHas(3, 0));
  for (int cell : {0, 1, 2, 4}) EXPECT_FALSE(gutterCellHas(cell, 0)) << cell;
  node(1)->flags |= 0x800;
  paint();
  EXPECT_TRUE(gutterCellHas(3, 1));
  EXPECT_EQ(at(1, lh + 1), rgb(EdiGetColorBookmark())) << "the number's background is the bookmark colour";

  // The setter returns the previous value, here the 1 from SetUp. Without numbers the gutter is 16
  // pixels wide whatever the cell width, so the view has to be measured again.
  EXPECT_EQ(EdiShowLineNumbers(0), 1);
  resize();
  paint();
  EXPECT_EQ(ediGutterWidth(doc), 16);
  EXPECT_FALSE(has(0, 0, 16, lh, ink));

  // 1000 lines: six characters, " %4d ".
  EdiShowLineNumbers(1);
  EdiGoLine(doc, 1);
  // Two lines exist and the loop adds 998, which makes 1000.
  for (int i = 2; i < 1000; i++) ASSERT_TRUE(ediInsertLine(doc, 1, "x"));
  ASSERT_EQ(doc->lineCount, 1000);
  // Line index 999, shown as 1000, lands in row 3, and its digits fill gutter cells 1 to 4. Row 2
  // shows 999 right-aligned in the same field, so its cell 1 is blank and its digits start in cell
  // 2.
  doc->firstLine = 996;
  resize();
  paint();
  EXPECT_EQ(ediGutterWidth(doc), 6 * cw);
  for (int cell = 0; cell < 6; cell++) EXPECT_EQ(gutterCellHas(cell, 3), cell >= 1 && cell <= 4) << "1000, cell " << cell;
  EXPECT_EQ(gutterCellHas(1, 2), false) << " 999 ";
  EXPECT_TRUE(gutterCellHas(2, 2));
}

TEST(PaintGutter, WidthByLineCount) {
  EdiDoc* doc = EdiOpenWindow("gutter", NULL, NULL);
  const int cw = ediCharWidth();
  EXPECT_EQ(ediGutterWidth(doc), 2 * cw) << "no status bar";
  // The handle only has to be non-null to make this an editor and not a message pane. It is no
  // real window, so it is cleared again before the document is closed.
  doc->hwndStatus = reinterpret_cast<HWND>(1);
  // The expected widths are the digits of the line count plus one, at least three, with a blank on
  // each side. 998 lines give 3 + 2 = 5 characters, while 999 already give 4 + 2 = 6.
  struct {
    LONG lines;
    int chars;
  } cases[] = {{1, 5}, {998, 5}, {999, 6}, {1000, 6}, {9998, 6}, {9999, 7}, {99999, 8}, {999999, 9}, {5000000, 9}};
  LONG real = doc->lineCount;
  for (auto c : cases) {
    // Only the counter is changed, not the list of lines. The real count goes back before
    // EdiFileClose sees the document.
    doc->lineCount = c.lines;
    EXPECT_EQ(ediGutterWidth(doc), c.chars * cw) << c.lines;
  }
  EdiShowLineNumbers(0);
  EXPECT_EQ(ediGutterWidth(doc), 16);
  EdiShowLineNumbers(1);
  doc->lineCount = real;
  doc->hwndStatus = nullptr;
  EdiFileClose(doc);
}

TEST(PaintExpand, Tabs) {
  EdiDoc* doc = EdiOpenWindow("expand", NULL, NULL);
  // A tab fills up to the next multiple of the tab size: after "ab" with size 4 it takes two
  // cells. With white characters on, its last cell is 0xBB and the cells before it are 0xB9. The
  // result stops at 512 bytes: 510 letters leave a tab two cells, and the "zz" after it is
  // dropped.
  struct {
    std::string text;
    int tab;
    bool white;
    // Some literals are split after the escape because a following c or d would be read as another
    // hex digit. An x is none, so that case needs no split.
    std::string shown;
  } cases[] = {
      {"ab\tc", 4, false, "ab  c"},
      {"ab\tc", 4, true, "ab\xB9\xBB" "c"},
      {"abc\td", 4, true, "abc\xBB" "d"},
      {"\tx", 4, false, "    x"},
      {"\tx", 8, true, "\xB9\xB9\xB9\xB9\xB9\xB9\xB9\xBBx"},
      {"a b", 4, true, "a b"},
      {"", 4, true, ""},
      {std::string(510, 'a') + "\tzz", 4, false, std::string(510, 'a') + "  "},
      {std::string(512, 'a'), 4, true, std::string(512, 'a')},
      {std::string(200, '\t'), 4, false, std::string(512, ' ')},
  };
  for (auto& c : cases) {
    EdiSetTabSize(c.tab);
    ASSERT_TRUE(ediReplaceLine(doc, static_cast<int>(c.text.size()), c.text.data()));
    char out[EDI_MAX_LINE + 1];
    int n = ediExpandLine(doc->curNode, out, c.white);
    EXPECT_EQ(n, static_cast<int>(c.shown.size())) << c.text.size();
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.shown);
    EXPECT_EQ(out[n], 0);
  }
  EdiSetTabSize(4);
  EdiFileClose(doc);
}

TEST_F(Paint, WhiteCharacterGlyphs) {
  lines({" \t\tH"});  // blank at 0, tab cells 1-3, tab 4-7
  const DWORD grey = 0x808080;
  paint();
  EXPECT_FALSE(has(cellX(0), 0, cellX(8), lh, grey)) << "no glyphs while the option is off";

  EXPECT_EQ(EdiShowWhiteChars(1), 0);
  select(EDI_STATE_SEL_STREAM, 0, 4, 0, 4);
  paint();
  const int cy = lh / 2;
  // The blank: exactly four grey pixels in the cell's centre.
  int count = 0;
  // Compares exactly and not through has(), whose tolerance could count smoothed pixels too. The
  // four allowed pixels form a square of two by two around the centre of the cell.
  for (int y = 0; y < lh; y++)
    for (int x = cellX(0); x < cellX(1); x++)
      if (at(x, y) == grey) {
        count++;
        EXPECT_TRUE(x >= cellX(0) + cw / 2 - 1 && x <= cellX(0) + cw / 2 && y >= cy - 1 && y <= cy) << x << "," << y;
      }
  EXPECT_EQ(count, 4);
  // A middle cell of a tab: a grey line across the middle; no other grey pixel.
  for (int x = cellX(1); x < cellX(2); x++) EXPECT_EQ(at(x, cy), grey) << x;
  EXPECT_FALSE(has(cellX(1), 0, cellX(2), cy, grey));
  EXPECT_EQ(back(1, 0), window());
  // The last cell: the line stops 4 pixels before the edge in an arrow head.
  int end = cellX(4) - 4;
  EXPECT_EQ(at(cellX(3), cy), grey);
  // The free pixels before the right edge separate one tab from the next; a middle cell has the
  // line up to its edge.
  EXPECT_NE(at(cellX(4) - 1, cy), grey);
  EXPECT_EQ(at(end - 2, cy - 2), grey);
  EXPECT_EQ(at(end - 2, cy + 2), grey);
  // A selected tab cell has the selection background under its glyph.
  EXPECT_EQ(back(4, 0), selBack());
  EXPECT_EQ(at(cellX(4) + 1, cy), grey);
  EXPECT_EQ(back(5, 0), window());
  EXPECT_TRUE(cellHas(8, 0, rgb(EdiGetColorText())));

  // Message panes never show glyphs.
  doc->hwndStatus = nullptr;
  paint();
  EXPECT_FALSE(has(cellX(0), 0, cellX(8), lh, grey));
}

TEST_F(Paint, ShownLine) {
  lines({"0", "1", "2", "3", "4", "5", "6", "7", "8"});
  paint();
  EXPECT_EQ(EdiShowLine(nullptr, 3), 0);
  EXPECT_EQ(EdiShowLine(doc, -1), 0);
  EXPECT_EQ(EdiUnShowLine(doc), 0) << "none shown";
  const DWORD mark = rgb(EdiGetColorMarkLine());
  EdiShowLine(doc, 3);
  EXPECT_EQ(doc->shownLine, 3);
  EXPECT_EQ(doc->curLine, 3);
  EXPECT_EQ(doc->caretCol, 0);
  capture();
  EXPECT_EQ(back(5, 3), mark);
  EXPECT_EQ(at(width - 1, 3 * lh + lh - 1), mark);
  EdiShowLine(doc, 7);
  capture();  // the repaints went out at once
  EXPECT_EQ(back(5, 3), window());
  EXPECT_EQ(back(5, 7), mark);
  // Column 1 is probed because each line's only character stands in column 0. Just one row may
  // carry the mark, so moving it must have cleared the old row.
  for (int row = 0; row < 9; row++) EXPECT_EQ(back(1, row), row == 7 ? mark : window()) << row;
  EXPECT_EQ(EdiUnShowLine(doc), 1);
  EXPECT_EQ(doc->shownLine, -1);
  capture();
  EXPECT_EQ(back(5, 7), window());
  EXPECT_EQ(EdiUnShowLine(doc), 0);

  // A new mark-line colour is painted after a repaint.
  EdiShowLine(doc, 2);
  HBRUSH brush = EdiSetColorMarkLine(0x00FF00);
  EXPECT_TRUE(brush);
  paint();
  EXPECT_EQ(back(5, 2), 0x00FF00u);
  // The mark colour outlives the test and TearDown leaves it alone, so the test sets it again
  // itself.
  EdiSetColorMarkLine(0xFF00FF);
}

TEST_F(Paint, FlashTogglesFourTimesAndEndsPlain) {
  lines({"a", "b", "flash", "d", "e", "f"});
  EdiGoLine(doc, 2);
  gHilite.clear();
  EdiFlashCurrentLine(doc, 2);
  EdiGoLine(doc, 4);
  EdiFlashCurrentLine(doc, 1);  // ignored while the flash runs
  EXPECT_FALSE(node(4)->flags & EDI_LINE_FLASH);
  std::vector<DWORD> colours;
  // Timers are fired by hand, so nothing waits for real time. The limit of 20 ticks makes a flash
  // that never ends fail the checks below and not hang the test.
  for (int tick = 0; tick < 20 && (node(2)->flags & EDI_LINE_FLASH); tick++) {
    w32FireTimers(GetCurrentThreadId());
    w32RunUntilIdle();
    capture();
    colours.push_back(back(3, 2));
  }
  EXPECT_FALSE(node(2)->flags & (EDI_LINE_FLASH | EDI_LINE_HILITE));
  EXPECT_EQ(gHilite, (std::vector<int>{1, 0, 1, 0, 0})) << "one paint a toggle and one at the end";
  ASSERT_FALSE(colours.empty());
  EXPECT_EQ(colours.back(), window());
  EXPECT_NE(std::find(colours.begin(), colours.end(), rgb(0x7F7FFF)), colours.end()) << "painted in the flash colour";
  EXPECT_EQ(doc->curLine, 4) << "the current line is kept";
  // The timer is gone: another flash can start, and a tick after it ended changes nothing.
  gHilite.clear();
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  EXPECT_TRUE(gHilite.empty());
  EdiFlashCurrentLine(doc, 1);
  // The test ends with this flash still running, so TearDown also exercises ediPaintForget on a
  // document in the middle of a flash.
  EXPECT_TRUE(node(4)->flags & EDI_LINE_FLASH);
}

TEST_F(Paint, HexViewAndListingColours) {
  BYTE data[16];
  // The probed cells hold an E or an H, whose straight stems leave pixels near the full text
  // colour. The offset's E is in column 6, the first byte's digits start in column 10, and the
  // character part ends in H.
  for (int i = 0; i < 16; i++) data[i] = i ? 'H' : 0xEE;
  char hex[80];
  int n = ediHexLine(hex, 0xE0, data, 16);  // "000000E0: EE 48 ... .HHH"
  ASSERT_GE(n, 76);
  hex[n] = 0;
  lines({hex});
  ediStateSet(doc, EDI_STATE_BINARY);
  paint();
  EXPECT_TRUE(cellHas(6, 0, rgb(0x7F0000))) << "offset";
  EXPECT_TRUE(cellHas(10, 0, rgb(EdiGetColorText()))) << "digits";
  // Five gutter cells leave room for 44 text columns, so column 75 is out of view until the
  // document is scrolled.
  doc->firstCol = 50;
  resize();
  paint();
  EXPECT_TRUE(cellHas(75, 0, rgb(0x007F00))) << "characters";
  doc->firstCol = 0;
  resize();
  ediStateClear(doc, EDI_STATE_BINARY);

  lines({"HHHH"});
  ediStateSet(doc, EDI_STATE_LISTING);
  EdiSetColorDisassembly(0x0000FF);
  paint();
  EXPECT_TRUE(cellHas(0, 0, 0xFF0000));
  EdiSetColorDisassembly(0x00007F);
  ediStateClear(doc, EDI_STATE_LISTING);
}

// Colours of the document's colouring.
TEST_F(Paint, KeywordStringAndCommentColours) {
  lines({"int HH = \"HH\"; // HH", "/*", "int HH", "*/"});
  ediStateSet(doc, EDI_STATE_C);
  ediComputeStates(doc);
  ASSERT_TRUE(ediIsColoured(doc)) << "a C document is not coloured";
  EdiSetColorKeyword(0x0000FF);
  EdiRefreshWindow(doc);
  UpdateWindow(wnd);
  paint();
  EXPECT_TRUE(cellHas(0, 0, 0xFF0000)) << "keyword red";
  EXPECT_TRUE(cellHas(4, 0, rgb(EdiGetColorText())));
  EXPECT_TRUE(cellHas(10, 0, rgb(EdiGetColorString())));
  EXPECT_TRUE(cellHas(18, 0, rgb(EdiGetColorComment())));
  EXPECT_TRUE(cellHas(0, 2, rgb(EdiGetColorComment()))) << "a line inside a comment";
  EXPECT_FALSE(cellHas(0, 2, 0xFF0000));
  EdiSetColorKeyword(0xFF0000);
}

TEST_F(Paint, MarginMarksWithoutTheBitmapPaintTheGutter) {
  lines({"a", "b"});
  node(0)->flags |= 0x100;
  node(1)->flags |= 0x200;
  paint();
  // The plain gutter is expected only when there is no module to take the bitmap from; with one, a
  // mark could cover the probed pixel.
  if (!ediModule()) {
    EXPECT_EQ(gutter(0), gutterColour());
  }
  ediDrawMarginCell(doc, 4, 0, 0);  // outside WM_PAINT; no bitmap: nothing
  EdiDoc* windowless = EdiOpenWindow("none", NULL, NULL);
  ediDrawMarginCell(windowless, 0, 0, 0);
  EdiFileClose(windowless);
}

// The repaint helpers invalidate the smallest rectangle and paint at once.
TEST_F(Paint, RepaintRectangles) {
  lines({"0123456789", "", "abc", "d", "e", "f", "g"});
  paint();
  const int gw = ediGutterWidth(doc);
  RECT client;
  GetClientRect(wnd, &client);
  struct {
    const char* what;
    int line;  // current line
    void (*call)(EdiDoc*);
    // Top and bottom count rows; the other negative values are codes resolved in the loop. Right
    // -1 and bottom -2 are the client edges, left -3 is column 4, and -4 and -5 are columns 3 to 5
    // widened by one pixel on each side.
    RECT expect;  // {-1} for no paint
  } cases[] = {
      {"lines 2-3", 0, [](EdiDoc* d) { ediRepaintLines(d, 2, 3); }, {0, 2, -1, 4}},
      {"lines to the end", 0, [](EdiDoc* d) { ediRepaintLines(d, 5, -1); }, {0, 5, -1, -2}},
      {"lines out of view", 0, [](EdiDoc* d) { ediRepaintLines(d, 40, 50); }, {-1, 0, 0, 0}},
      {"from 4", 0, [](EdiDoc* d) { ediRepaintFrom(d, 4); }, {0, 4, -1, -2}},
      {"row", 2, [](EdiDoc* d) { ediRepaintRow(d); }, {0, 2, -1, 3}},
      {"caret line", 0, [](EdiDoc* d) { ediRepaintCaretLine(d, 4); }, {-3, 0, -1, 1}},
      {"caret line, empty", 1, [](EdiDoc* d) { ediRepaintCaretLine(d, 4); }, {0, 1, -1, 2}},
      {"columns 3-5", 2, [](EdiDoc* d) { ediRepaintColumns(d, 3, 5); }, {-4, 2, -5, 3}},
  };
  for (auto& c : cases) {
    // Moving to the line may paint too, so gPaints is cleared after it and holds only the helper's
    // own rectangle.
    EdiGoLine(doc, c.line);
    gPaints.clear();
    c.call(doc);
    if (c.expect.left == -1 && c.expect.right == 0) {
      EXPECT_TRUE(gPaints.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(gPaints.size(), 1u) << c.what;
    RECT want = {c.expect.left, c.expect.top * lh, c.expect.right, c.expect.bottom * lh};
    if (c.expect.left == -3) want.left = gw + 4 * cw;
    if (c.expect.left == -4) want.left = gw + 3 * cw - 1;
    if (c.expect.right == -5) want.right = gw + 6 * cw + 1;
    if (c.expect.right == -1) want.right = client.right;
    if (c.expect.bottom == -2) want.bottom = client.bottom;
    EXPECT_EQ(gPaints[0].left, want.left) << c.what;
    EXPECT_EQ(gPaints[0].top, want.top) << c.what;
    EXPECT_EQ(gPaints[0].right, want.right) << c.what;
    EXPECT_EQ(gPaints[0].bottom, want.bottom) << c.what;
  }
  // A change above the view repaints from the top; the whole window.
  doc->firstLine = 2;
  resize();
  gPaints.clear();
  ediRepaintFrom(doc, 0);
  ediRepaintAll(doc);
  ASSERT_EQ(gPaints.size(), 2u);
  EXPECT_EQ(gPaints[0].top, 0);
  EXPECT_EQ(gPaints[1].bottom, client.bottom);
  // A document without windows: nothing.
  EdiDoc* none = EdiOpenWindow("none", NULL, NULL);
  ediRepaintLines(none, 0, -1);
  ediRepaintFrom(none, 0);
  ediRepaintCaretLine(none, 0);
  ediRepaintColumns(none, 0, 1);
  ediRepaintRow(none);
  ediRepaintAll(none);
  EdiShowLine(none, 0);
  EdiUnShowLine(none);
  EdiFlashCurrentLine(none, 1);
  ediPaintForget(none);
  EdiFileClose(none);
  // Still the two paints from above: the calls on the windowless document neither failed nor
  // reached this window.
  EXPECT_EQ(gPaints.size(), 2u);
}

TEST_F(Paint, Screenshot) {
  lines({"// a painted document", "int main(void) {", "\treturn 0;\t// tab", "}", "", "the end"});
  node(1)->flags |= 0x800;
  doc->shownLine = 5;
  EdiShowWhiteChars(1);
  select(EDI_STATE_SEL_STREAM, 1, 4, 4, 0);
  paint();
  // For people to look at: $ZQ_SCREENSHOTS, else screenshots/ beside bin/ (build/screenshots).
  std::string dir;
  if (const char* env = std::getenv("ZQ_SCREENSHOTS")) {
    dir = env;
  } else {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    // Two path parts are cut off: /build/bin/tests gives /build/bin, then /build, and the result
    // is /build/screenshots.
    dir = exe;
    dir = dir.substr(0, dir.rfind('/'));
    dir = dir.substr(0, dir.rfind('/')) + "/screenshots";
  }
  // The result is ignored because the directory may exist from an earlier run. If it could not be
  // made, writing the picture fails and the next check reports it.
  CreateDirectoryA(dir.c_str(), nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(wnd, TRUE, (dir + "/editor-paint.png").c_str()));
  // What the picture shows: the selection from line 1, column 4 on its background, the line
  // before it on the window's.
  EXPECT_EQ(back(6, 1), selBack());
  EXPECT_EQ(back(6, 0), window());
  EXPECT_EQ(back(2, 1), window());
}
