// Painting of the text window: gutter, line numbers, coloured text, selection, line backgrounds;
// the repaint paths and the line flash.
#include "edint.h"

#include <climits>
#include <cstdio>
#include <utility>

namespace {

// Drawing resources shared by every editor, made with the first one.
struct Resources {
  HDC mem = nullptr;          // memory context: margin bitmap and font selected
  HBITMAP margin = nullptr;   // bitmap 105, null when it cannot be loaded
  int marginHeight = 0;
  COLORREF selBack = 0, selText = 0;
  HBRUSH selBrush = nullptr;
  HBRUSH flashBrush = nullptr;
  HPEN grey = nullptr;
};
Resources gRes;

const COLORREF kGrey = 0x808080;
const int kCellWidth = 16;  // of a margin bitmap cell

// The running line flash (one per process).
struct Flash {
  EdiDoc* doc;
  int count;
  UINT_PTR timer;
};
Flash gFlash = {nullptr, 0, 0};

// Marks of tab cells in an expansion.
const char kTabCell = 1;
const char kTabEnd = 2;

// Expands line into out (room for EDI_MAX_LINE + 1 bytes); tabs (room for EDI_MAX_LINE, or null)
// gets kTabCell / kTabEnd for the cells of tabs, 0 elsewhere.
int expand(const EdiLine* line, char* out, char* tabs, bool white) {
  int size = EdiGetTabSize();
  if (size < 1) size = 1;
  int n = 0;
  for (int i = 0; i < line->length && n < EDI_MAX_LINE; i++) {
    char c = line->text[i];
    if (c != '\t') {
      if (tabs) tabs[n] = 0;
      out[n++] = c;
      continue;
    }
    int stop = (n / size + 1) * size;
    if (stop > EDI_MAX_LINE) stop = EDI_MAX_LINE;
    while (n < stop) {
      bool last = n == stop - 1;
      if (tabs) tabs[n] = last ? kTabEnd : kTabCell;
      out[n++] = white ? static_cast<char>(last ? 0xBB : 0xB9) : ' ';
    }
  }
  out[n] = 0;
  return n;
}

// Characters of a gutter with line numbers, by the number of lines.
int numberChars(const EdiDoc* doc) {
  LONG n = doc->lineCount;
  return n < 999 ? 5 : n < 9999 ? 6 : n < 99999 ? 7 : n < 999999 ? 8 : 9;
}

// Columns [*start, *end) of line `line` inside the selection; false when none is.  *column tells
// a column selection.  A selection without a kind bit is a stream selection.
bool selectionSpan(EdiDoc* doc, int line, int* start, int* end, bool* column) {
  DWORD state = ediState(doc).load();
  if (!(state & EDI_STATE_SELECTION)) return false;
  int l0 = doc->selStartLine, l1 = doc->selEndLine, c0 = doc->selStartCol, c1 = doc->selEndCol;
  *column = (state & EDI_STATE_SEL_COLUMN) != 0;
  if (*column) {
    if (l0 > l1) std::swap(l0, l1);
    if (c0 > c1) std::swap(c0, c1);
    if (line < l0 || line > l1) return false;
    *start = c0;
    *end = c1 + 1;
    return true;
  }
  if (l0 > l1 || (l0 == l1 && c0 > c1)) {
    std::swap(l0, l1);
    std::swap(c0, c1);
  }
  if (line < l0 || line > l1) return false;
  *start = line == l0 ? c0 : 0;
  *end = line == l1 ? c1 + 1 : INT_MAX;
  return *start < *end;
}

void blitCell(HDC dc, int cell, int x, int y) {
  if (!gRes.margin) return;
  int h = ediLineHeight();
  if (gRes.marginHeight > 0 && h > gRes.marginHeight) h = gRes.marginHeight;
  BitBlt(dc, x, y, kCellWidth, h, gRes.mem, kCellWidth * cell, 0, SRCAND);
}

// The grey picture of a blank (' ') or a tab cell (kTabCell, kTabEnd) in the cell at x, y.
void drawGlyph(HDC dc, char kind, int x, int y, int cw, int lh) {
  int cx = x + cw / 2, cy = y + lh / 2;
  if (kind == ' ') {
    for (int dy = -1; dy <= 0; dy++)
      for (int dx = -1; dx <= 0; dx++) SetPixel(dc, cx + dx, cy + dy, kGrey);
    return;
  }
  HGDIOBJ old = SelectObject(dc, gRes.grey);
  int end = kind == kTabEnd ? x + cw - 4 : x + cw;
  MoveToEx(dc, x, cy, nullptr);
  LineTo(dc, end, cy);
  if (kind == kTabEnd) {
    MoveToEx(dc, end, cy, nullptr);
    LineTo(dc, end - 4, cy - 4);
    MoveToEx(dc, end, cy, nullptr);
    LineTo(dc, end - 4, cy + 4);
  }
  SelectObject(dc, old);
}

// One row being painted.
struct Row {
  HDC dc;
  int y, lh, cw, gutter, right;
  int firstCol, endCol;  // visible display columns [firstCol, endCol)
  const char* text;      // expanded with blanks
  int length;            // of text
  const char* tabs;      // tab cells of the expansion
  bool white;
  COLORREF back;
  HBRUSH backBrush;
  bool selected;         // a selection span on this line
  int selStart, selEnd;

  const INT* advances;    // cw for every cell
  // The cells queued for one text call: [runA, runB) in one colour and selection state.
  bool queued = false;
  int runA = 0, runB = 0;
  COLORREF runFg = 0;
  bool runSel = false;

  int xOf(int col) const { return gutter + (col - firstCol) * cw; }

  // Draws the queued cells.
  void flush() {
    if (!queued) return;
    queued = false;
    RECT r = {xOf(runA), y, xOf(runB), y + lh};
    if (r.right > right) r.right = right;
    if (r.left >= r.right) return;
    SetTextColor(dc, runSel ? gRes.selText : runFg);
    SetBkColor(dc, runSel ? gRes.selBack : back);
    ExtTextOutA(dc, r.left, y, ETO_OPAQUE | ETO_CLIPPED, &r, text + runA, static_cast<UINT>(runB - runA), advances);
  }

  // Cells [a, b) of text: joined to the queued ones when they follow them in the same colours.
  void cells(int a, int b, COLORREF fg, bool sel) {
    if (queued && a == runB && sel == runSel && (sel || fg == runFg)) {
      runB = b;
      return;
    }
    flush();
    queued = true;
    runA = a;
    runB = b;
    runFg = fg;
    runSel = sel;
  }

  // Columns [a, b) in one selection state: runs of text, and glyph cells when white characters
  // are shown.
  void run(int a, int b, COLORREF fg, bool sel) {
    if (!white) {
      cells(a, b, fg, sel);
      return;
    }
    while (a < b) {
      bool glyph = text[a] == ' ' || tabs[a];
      int e = a + 1;
      if (!glyph) {
        while (e < b && text[e] != ' ' && !tabs[e]) e++;
        cells(a, e, fg, sel);
      } else {
        flush();
        RECT r = {xOf(a), y, xOf(a + 1), y + lh};
        if (r.right > right) r.right = right;
        FillRect(dc, &r, sel ? gRes.selBrush : backBrush);
        drawGlyph(dc, tabs[a] ? tabs[a] : ' ', r.left, y, cw, lh);
      }
      a = e;
    }
  }

  // A piece of one colour at display columns [c, c + n).
  void piece(int c, int n, COLORREF fg) {
    int a = c > firstCol ? c : firstCol;
    int b = c + n < endCol ? c + n : endCol;
    if (b > length) b = length;
    if (a >= b) return;
    if (!selected) {
      run(a, b, fg, false);
      return;
    }
    int s = selStart < a ? a : selStart > b ? b : selStart;
    int e = selEnd < s ? s : selEnd > b ? b : selEnd;
    if (a < s) run(a, s, fg, false);
    if (s < e) run(s, e, fg, true);
    if (e < b) run(e, b, fg, false);
  }
};

// The first line carrying the flash-target bit, with its index.
EdiLine* flashTarget(EdiDoc* doc, int* index) {
  int i = 0;
  for (EdiLine* n = doc->head.next; n; n = n->next, i++)
    if (n->flags & EDI_LINE_FLASH) {
      *index = i;
      return n;
    }
  return nullptr;
}

void stopFlash() {
  if (gFlash.timer) KillTimer(nullptr, gFlash.timer);
  gFlash = {nullptr, 0, 0};
}

void CALLBACK flashTick(HWND, UINT, UINT_PTR, DWORD) {
  EdiDoc* doc = gFlash.doc;
  if (!doc) {
    stopFlash();
    return;
  }
  int index = 0;
  EdiLine* line = flashTarget(doc, &index);
  if (!line || gFlash.count <= 0) {
    stopFlash();
    if (line) {
      line->flags &= static_cast<WORD>(~(EDI_LINE_FLASH | EDI_LINE_HILITE));
      ediRepaintLines(doc, index, index);
    }
    return;
  }
  gFlash.count--;
  line->flags ^= EDI_LINE_HILITE;
  ediRepaintLines(doc, index, index);
}

bool clientRect(EdiDoc* doc, RECT* r) {
  if (!doc || !doc->hwndText) return false;
  return GetClientRect(doc->hwndText, r) != 0;
}

void repaint(EdiDoc* doc, const RECT* r) {
  if (ediViewHeld(doc)) return;  // the whole window is painted when redraw is back on
  InvalidateRect(doc->hwndText, r, FALSE);
  UpdateWindow(doc->hwndText);
}

// The current line's row (whole width); false when the line is out of view.
bool caretRow(EdiDoc* doc, RECT* r) {
  if (!clientRect(doc, r)) return false;
  if (doc->curLine < doc->firstLine || doc->curLine > doc->lastLine) return false;
  int lh = ediLineHeight();
  r->top = (doc->curLine - doc->firstLine) * lh;
  r->bottom = r->top + lh;
  return true;
}

}  // namespace

HDC ediMemoryDC(void) { return gRes.mem; }

int ediGutterWidth(EdiDoc* doc) {
  int cw = ediCharWidth();
  if (!doc || !doc->hwndStatus) return 2 * cw;
  if (!ediOption(EDI_OPT_LINE_NUMBERS)) return 16;
  return numberChars(doc) * cw;
}

int ediExpandLine(const EdiLine* line, char* out, bool white) { return expand(line, out, nullptr, white); }

void ediCreateDrawingResources(HWND text) {
  if (gRes.mem) return;
  HDC window = text ? GetDC(text) : nullptr;
  gRes.mem = CreateCompatibleDC(window);
  if (window) ReleaseDC(text, window);
  if (!gRes.mem) return;
  gRes.selBack = GetSysColor(COLOR_HIGHLIGHT);
  gRes.selText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  gRes.selBrush = CreateSolidBrush(gRes.selBack);
  gRes.flashBrush = CreateSolidBrush(ediColour(EDI_COL_FLASH));
  gRes.grey = CreatePen(PS_SOLID, 1, kGrey);
  ediBookmarkBrush();
  ediMarkLineBrush();
  if (HMODULE module = ediModule()) {
    gRes.margin = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(105), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
    if (gRes.margin) {
      BITMAP bm;
      if (GetObjectA(gRes.margin, sizeof bm, &bm)) gRes.marginHeight = bm.bmHeight;
      SelectObject(gRes.mem, gRes.margin);
    }
  }
  if (HFONT font = ediFont()) SelectObject(gRes.mem, font);
  ediMeasureFont(gRes.mem);
}

void ediPaint(EdiDoc* doc) {
  if (!doc || !doc->hwndText) return;
  HWND window = doc->hwndText;
  if (!gRes.mem) ediCreateDrawingResources(window);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(window, &client);
  const int lh = ediLineHeight(), cw = ediCharWidth();
  const bool status = doc->hwndStatus != nullptr;

  // The gutter takes the darker of the two system colours, the area below the text the other.
  int gutterIndex = COLOR_WINDOW, belowIndex = COLOR_WINDOW;
  if (status) {
    bool lightSmaller = GetSysColor(COLOR_3DLIGHT) < GetSysColor(COLOR_SCROLLBAR);
    gutterIndex = lightSmaller ? COLOR_SCROLLBAR : COLOR_3DLIGHT;
    belowIndex = lightSmaller ? COLOR_3DLIGHT : COLOR_SCROLLBAR;
  }
  const COLORREF gutterColour = GetSysColor(gutterIndex);
  HBRUSH gutterBrush = GetSysColorBrush(gutterIndex), belowBrush = GetSysColorBrush(belowIndex);

  const int firstRow = ps.rcPaint.top / lh;
  const int endRow = (ps.rcPaint.bottom + lh - 1) / lh;
  const LONG saved = doc->curLine;
  const LONG first = doc->firstLine + firstRow;

  if (first < 0 || first >= doc->lineCount) {
    FillRect(dc, &ps.rcPaint, belowBrush);
  } else {
    EdiGoLine(doc, first);
    const DWORD state = ediState(doc).load();
    const bool hex = (state & EDI_STATE_BINARY) != 0;
    const bool listing = (state & EDI_STATE_LISTING) != 0;
    const bool coloured = !hex && !listing && ediIsColoured(doc);
    const bool numbers = status && ediOption(EDI_OPT_LINE_NUMBERS);
    const int gutter = ediGutterWidth(doc);
    SetBkMode(dc, OPAQUE);
    HGDIOBJ oldFont = nullptr;
    if (HFONT font = ediFont()) oldFont = SelectObject(dc, font);

    char text[EDI_MAX_LINE + 1], tabs[EDI_MAX_LINE];
    INT advances[EDI_MAX_LINE];
    for (INT& a : advances) a = cw;
    Row row;
    row.advances = advances;
    row.dc = dc;
    row.lh = lh;
    row.cw = cw;
    row.gutter = gutter;
    row.right = client.right;
    row.firstCol = doc->firstCol;
    row.endCol = doc->firstCol + (client.right - gutter + cw - 1) / cw;
    row.text = text;
    row.tabs = tabs;
    row.white = status && !hex && ediOption(EDI_OPT_WHITE_CHARS);

    int carried = 0;
    const EdiLine* previous = nullptr;
    EdiLine* line = doc->curNode;
    for (int r = firstRow; r < endRow; r++) {
      const LONG index = doc->firstLine + r;
      const int y = r * lh;
      const WORD flags = line->flags;
      const int length = expand(line, text, tabs, false);
      row.length = length;
      const bool bookmark = (flags & 0x800) != 0;

      RECT g = {0, y, gutter, y + lh};
      // The number's opaque rectangle is the gutter cell, in the colour of its brush.
      if (!numbers) FillRect(dc, &g, bookmark ? ediBookmarkBrush() : gutterBrush);
      if (numbers) {
        char number[32];
        int n = std::snprintf(number, sizeof number, " %*ld ", numberChars(doc) - 2, static_cast<long>(index + 1));
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        SetBkColor(dc, bookmark ? ediColour(EDI_COL_BOOKMARK) : gutterColour);
        ExtTextOutA(dc, 0, y, ETO_CLIPPED | ETO_OPAQUE, &g, number, static_cast<UINT>(n), nullptr);
      }
      if (flags & 0x100) blitCell(dc, 0, 0, y);
      if (flags & 0x200) blitCell(dc, 1, 0, y);

      if (flags & EDI_LINE_HILITE) {
        row.back = ediColour(EDI_COL_FLASH);
        row.backBrush = gRes.flashBrush;
      } else if (index == doc->shownLine) {
        row.back = ediColour(EDI_COL_MARKLINE);
        row.backBrush = ediMarkLineBrush();
      } else {
        row.back = GetSysColor(COLOR_WINDOW);
        row.backBrush = GetSysColorBrush(COLOR_WINDOW);
      }
      row.y = y;
      bool column = false;
      row.selected = selectionSpan(doc, index, &row.selStart, &row.selEnd, &column);

      // The text in pieces of one colour.
      if (hex) {
        if (row.firstCol < length) {
          row.piece(0, 10, 0x7F0000);
          row.piece(10, 50, ediColour(EDI_COL_TEXT));
          row.piece(60, 16, 0x007F00);
          row.piece(76, length - 76, ediColour(EDI_COL_TEXT));
        }
      } else if (listing) {
        if (row.firstCol < length) row.piece(0, length, ediColour(EDI_COL_DISASM));
      } else if (coloured) {
        int tokenState = ediRowState(doc, line, r == firstRow, carried, previous);
        bool comment = (flags & EDI_LINE_IN_COMMENT) != 0;
        for (int pos = 0, n, colour; pos < length; pos += n) {
          n = ediNextToken(doc, &tokenState, text, pos, &colour);
          if (n <= 0) break;
          if (n > length - pos) n = length - pos;
          if (row.firstCol < length) row.piece(pos, n, ediColour(comment ? EDI_COL_COMMENT : colour));
        }
        carried = tokenState;
      } else if (row.firstCol < length) {
        row.piece(0, length, ediColour(EDI_COL_TEXT));
      }

      row.flush();

      // Right of the text.
      int end = length > row.firstCol ? length : row.firstCol;
      RECT rest = {row.xOf(end), y, client.right, y + lh};
      if (rest.left < rest.right) FillRect(dc, &rest, row.backBrush);
      if (row.selected && column) {
        int a = row.selStart > end ? row.selStart : end;
        int b = row.selEnd < row.endCol ? row.selEnd : row.endCol;
        if (a < b) {
          RECT s = {row.xOf(a), y, row.xOf(b), y + lh};
          if (s.right > client.right) s.right = client.right;
          FillRect(dc, &s, gRes.selBrush);
        }
      } else if (row.selected && length == 0 && row.firstCol == 0 && row.selStart <= 0) {
        RECT s = {gutter, y, gutter + cw, y + lh};
        FillRect(dc, &s, gRes.selBrush);
      }

      previous = line;
      line = line->next;
      if (!line) {
        RECT below = {0, y + lh, client.right, ps.rcPaint.bottom};
        if (below.top < below.bottom) FillRect(dc, &below, belowBrush);
        break;
      }
    }
    if (oldFont) SelectObject(dc, oldFont);
    EdiGoLine(doc, saved);
  }
  EndPaint(window, &ps);
  if (doc->onScreenUpdated) doc->onScreenUpdated(doc, doc->firstLine + firstRow, doc->firstLine + endRow);
}

void ediRepaintLines(EdiDoc* doc, int first, int last) {
  RECT r;
  if (!clientRect(doc, &r)) return;
  if (last < 0 || last > doc->lastLine) last = doc->lastLine;
  if (first < doc->firstLine) first = doc->firstLine;
  if (first > last) return;
  int lh = ediLineHeight();
  r.top = (first - doc->firstLine) * lh;
  if (last < doc->lastLine) r.bottom = (last - doc->firstLine + 1) * lh;
  repaint(doc, &r);
}

void ediRepaintFrom(EdiDoc* doc, int line) {
  // A change above the view moves every visible line.
  if (doc && line < doc->firstLine) line = doc->firstLine;
  ediRepaintLines(doc, line, -1);
}

void ediRepaintCaretLine(EdiDoc* doc, int column) {
  RECT r;
  if (!caretRow(doc, &r)) return;
  if (doc->curNode->length > 0) {
    int gutter = ediGutterWidth(doc);
    int x = gutter + (column - doc->firstCol) * ediCharWidth();
    r.left = x > gutter ? x : gutter;
  }
  if (r.left < r.right) repaint(doc, &r);
}

void ediRepaintColumns(EdiDoc* doc, int first, int last) {
  RECT r;
  if (!caretRow(doc, &r)) return;
  if (first > last) std::swap(first, last);
  int gutter = ediGutterWidth(doc), cw = ediCharWidth();
  int left = gutter + (first - doc->firstCol) * cw - 1;
  int right = gutter + (last - doc->firstCol + 1) * cw + 1;
  if (left > r.left) r.left = left;
  if (right < r.right) r.right = right;
  if (r.left < r.right) repaint(doc, &r);
}

void ediRepaintRow(EdiDoc* doc) {
  RECT r;
  if (caretRow(doc, &r)) repaint(doc, &r);
}

void ediRepaintAll(EdiDoc* doc) {
  if (doc && doc->hwndText) repaint(doc, nullptr);
}

void ediDrawMarginCell(EdiDoc* doc, int cell, int x, int y) {
  if (!doc || !doc->hwndText || !gRes.margin) return;
  HDC dc = GetDC(doc->hwndText);
  if (!dc) return;
  blitCell(dc, cell, x, y);
  ReleaseDC(doc->hwndText, dc);
}

void ediPaintForget(EdiDoc* doc) {
  if (doc && gFlash.doc == doc) stopFlash();
}

extern "C" {

int WINAPI EdiShowLine(EdiDoc* doc, int line) {
  if (!doc || line < 0) return 0;
  int placed = EdiSetLineCol(doc, line, 0);
  LONG old = doc->shownLine;
  doc->shownLine = line;
  if (old >= 0 && old != line) ediRepaintLines(doc, old, old);
  ediRepaintLines(doc, line, line);
  return placed ? 1 : 0;
}

int WINAPI EdiUnShowLine(EdiDoc* doc) {
  if (!doc || doc->shownLine < 0) return 0;
  LONG old = doc->shownLine;
  doc->shownLine = -1;
  ediRepaintLines(doc, old, old);
  return 1;
}

void WINAPI EdiFlashCurrentLine(EdiDoc* doc, int n) {
  if (!doc || gFlash.doc) return;
  doc->curNode->flags |= EDI_LINE_FLASH;
  gFlash.doc = doc;
  gFlash.count = n <= 0 ? 0 : n < (1 << 20) ? 2 * n : 1 << 21;
  gFlash.timer = SetTimer(nullptr, 0, 300, flashTick);
  if (!gFlash.timer) {
    doc->curNode->flags &= static_cast<WORD>(~EDI_LINE_FLASH);
    gFlash = {nullptr, 0, 0};
  }
}

}  // extern "C"
