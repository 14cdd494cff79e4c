// Line marks (bookmarks, found lines, breakpoints of listings) and the debugger's breakpoint
// glyphs drawn in the gutter of source lines.
#include "edint.h"

namespace {

// The node of line `line`, walked to from the current line without moving it; null when the
// line does not exist.
EdiLine* nodeOf(EdiDoc* doc, int line) {
  if (line < 0 || line >= doc->lineCount) return nullptr;
  EdiLine* n = doc->curNode;
  for (int i = doc->curLine; i < line; i++) n = n->next;
  for (int i = doc->curLine; i > line; i--) n = n->prev;
  return n;
}

EdiLine* lastNode(EdiDoc* doc) {
  EdiLine* n = doc->curNode;
  while (n->next) n = n->next;
  return n;
}

// Changes the marks of one line and repaints its row: set, clear or toggle.
enum class Change { Set, Clear, Toggle };
void change(EdiDoc* doc, EdiLine* node, int line, WORD flags, Change how) {
  switch (how) {
    case Change::Set: node->flags |= flags; break;
    case Change::Clear: node->flags &= static_cast<WORD>(~flags); break;
    case Change::Toggle: node->flags ^= flags; break;
  }
  ediRepaintLines(doc, line, line);
}

// The current line becomes `line` for a while and is put back afterwards.
class KeepCurrent {
 public:
  explicit KeepCurrent(EdiDoc* doc) : doc_(doc), node_(doc->curNode), line_(doc->curLine) {}
  ~KeepCurrent() {
    doc_->curNode = node_;
    doc_->curLine = line_;
  }
  KeepCurrent(const KeepCurrent&) = delete;
  KeepCurrent& operator=(const KeepCurrent&) = delete;

 private:
  EdiDoc* doc_;
  EdiLine* node_;
  LONG line_;
};

// The step of a search: to the next line (after the last to line 0) or to the previous one
// (before line 0 to the last).
int findMarked(EdiDoc* doc, DWORD marks, bool forward) {
  WORD flags = ediMarkFlags(marks);
  if (!doc || !flags || doc->lineCount < 2) return 0;
  EdiLine* n = doc->curNode;
  int line = doc->curLine;
  for (int steps = 1; steps < doc->lineCount; steps++) {
    if (forward) {
      n = n->next;
      line++;
      if (!n) {
        n = doc->head.next;
        line = 0;
      }
    } else if (line == 0) {
      n = lastNode(doc);
      line = doc->lineCount - 1;
    } else {
      n = n->prev;
      line--;
    }
    if (n->flags & flags) {
      EdiSetLineCol(doc, line, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace

WORD ediMarkFlags(DWORD marks) {
  return static_cast<WORD>(((marks & 1) ? 0x100 : 0) | ((marks & 2) ? 0x200 : 0) | ((marks & 8) ? 0x400 : 0) |
                           ((marks & 16) ? 0x800 : 0));
}
DWORD ediMarkBits(WORD flags) {
  return ((flags & 0x100) ? 1 : 0) | ((flags & 0x200) ? 2 : 0) | ((flags & 0x400) ? 8 : 0) | ((flags & 0x800) ? 16 : 0);
}

extern "C" {

int WINAPI EdiMarkCurrentLine(EdiDoc* doc, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  if (!doc || !flags) return 0;
  change(doc, doc->curNode, doc->curLine, flags, Change::Set);
  return 1;
}

int WINAPI EdiMarkClearCurrentLine(EdiDoc* doc, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  if (!doc || !flags) return 0;
  change(doc, doc->curNode, doc->curLine, flags, Change::Clear);
  return 1;
}

int WINAPI EdiMarkToggleCurrentLine(EdiDoc* doc, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  if (!doc || !flags) return 0;
  change(doc, doc->curNode, doc->curLine, flags, Change::Toggle);
  return (doc->curNode->flags & flags) ? 1 : 0;
}

int WINAPI EdiMarkLine(EdiDoc* doc, int line, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  EdiLine* node = doc && flags ? nodeOf(doc, line) : nullptr;
  if (!node) return 0;
  change(doc, node, line, flags, Change::Set);
  return 1;
}

int WINAPI EdiClearLine(EdiDoc* doc, int line, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  EdiLine* node = doc && flags ? nodeOf(doc, line) : nullptr;
  if (!node) return 0;
  change(doc, node, line, flags, Change::Clear);
  return 1;
}

int WINAPI EdiMarkClearAllLines(EdiDoc* doc, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  if (!doc || !flags) return 0;
  int line = 0;
  for (EdiLine* n = doc->head.next; n; n = n->next, line++)
    if (n->flags & flags) change(doc, n, line, flags, Change::Clear);
  return 1;
}

int WINAPI EdiMarkCount(EdiDoc* doc, DWORD marks) {
  WORD flags = ediMarkFlags(marks);
  if (!doc || !flags) return 0;
  int count = 0;
  for (EdiLine* n = doc->head.next; n; n = n->next)
    if (n->flags & flags) count++;
  return count;
}

int WINAPI EdiMarkFindNext(EdiDoc* doc, DWORD marks) { return findMarked(doc, marks, true); }
int WINAPI EdiMarkFindPrev(EdiDoc* doc, DWORD marks) { return findMarked(doc, marks, false); }

int WINAPI EdiGetMarksCurrentLine(EdiDoc* doc, DWORD* marks) {
  if (!doc) return 0;
  if (marks) *marks = ediMarkBits(doc->curNode->flags);
  return 1;
}

int WINAPI EdiDrawSrcBreakpoint(EdiDoc* doc, int line, int column, int type) {
  int cell = type == 1 ? 0 : type == 2 ? 1 : type == 4 ? 4 : -1;
  if (!doc || cell < 0 || line < 0 || line >= doc->lineCount) return 0;
  (void)column;  // the glyph tells the line; the caret and the debugger tell the column
  {
    KeepCurrent keep(doc);
    // The owner redraws its glyphs when told that lines were painted: not for this drawing.  What
    // waits to be painted is painted first, with the owner told, so that a paint after the glyph
    // does not take it away.
    HWND text = doc->hwndText;
    if (text) UpdateWindow(text);
    EdiScreenUpdatedCallback owner = doc->onScreenUpdated;
    doc->onScreenUpdated = nullptr;
    if (text) HideCaret(text);
    // In the gutter beside the line, where no text is: glyphs of one line (a breakpoint and the
    // execution position) are drawn over one another (the cells are drawn with AND, so each shows
    // through the other), and the erase repaints the gutter under all of them.
    if (text && line >= doc->firstLine && line <= doc->lastLine)
      ediDrawMarginCell(doc, cell, 0, (line - doc->firstLine) * ediLineHeight());
    doc->onScreenUpdated = owner;
    if (text) ShowCaret(text);
  }
  return 1;
}

int WINAPI EdiEraseSrcBreakpoint(EdiDoc* doc, int line, int column) {
  if (!doc || line < 0 || line >= doc->lineCount) return 0;
  (void)column;
  KeepCurrent keep(doc);
  // The line's row, gutter included: the owner, told of the paint, draws the glyphs that remain.
  EdiGoLine(doc, line);
  ediRepaintRow(doc);
  return 1;
}

}  // extern "C"
