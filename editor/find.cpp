// Find and replace in one document, mark-all, and the word at the caret or under the mouse.
#include "edint.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace {

// What is looked for, and how.
struct Pattern {
  // Points into the caller's string without copying it, so that string must stay alive and
  // unchanged for the whole search.
  const char* text;
  int length;
  bool matchCase, word;
};

bool sameByte(char a, char b, bool matchCase) {
  if (matchCase) return a == b;
  // The casts keep bytes from 0x80 up from becoming negative where char is signed, for which
  // toupper is undefined.
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Whether the pattern occurs at byte i of the line.
bool matchAt(const EdiLine* l, int i, const Pattern& p) {
  if (i < 0 || i + p.length > l->length) return false;
  for (int k = 0; k < p.length; k++)
    if (!sameByte(l->text[i + k], p.text[k], p.matchCase)) return false;
  // Only the bytes next to the match are tested, and the line's start or end counts as a boundary:
  // "cat" matches in "a cat" but not in "cats".
  if (p.word) {
    if (i > 0 && ediIsWordByte(l->text[i - 1])) return false;
    if (i + p.length < l->length && ediIsWordByte(l->text[i + p.length])) return false;
  }
  return true;
}

// The first occurrence in the current line starting at or after byte from and ending before
// byte to, else -1.
int findInLine(const EdiLine* l, int from, int to, const Pattern& p) {
  if (to > l->length) to = l->length;
  // The whole match has to lie before to: with 3 pattern bytes and to = 10 the last start tried is
  // 7. A from beyond the end gives -1.
  for (int i = from < 0 ? 0 : from; i + p.length <= to; i++)
    if (matchAt(l, i, p)) return i;
  return -1;
}

bool makePattern(LPCSTR text, DWORD flags, Pattern* p) {
  if (!text || !*text) return false;  // an empty text would match everywhere
  size_t n = std::strlen(text);
  // A text longer than a line cannot match, and the limit also keeps the length within int for the
  // cast below.
  if (n > EDI_MAX_LINE) return false;
  *p = Pattern{text, static_cast<int>(n), (flags & EDI_FIND_MATCHCASE) != 0, (flags & EDI_FIND_WORD) != 0};
  return true;
}

bool hasLineBreak(LPCSTR text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Replaces length bytes at byte index of the current line by repl and records it (undo kind 11,
// with the snapshot); false after a warning beep when the line would grow past EDI_MAX_LINE.
bool replaceBytes(EdiDoc* doc, int index, int length, LPCSTR repl, const EdiCaretState* snap, bool beep) {
  const EdiLine* l = doc->curNode;
  int rl = static_cast<int>(std::strlen(repl));
  if (l->length - length + rl > EDI_MAX_LINE) {
    if (beep) ediBeep();
    return false;
  }
  // The old bytes are copied before ediReplaceLine changes the line, because the undo record needs
  // them afterwards. The record is pushed only once the line has been replaced, so a failure
  // leaves none.
  std::string old(l->text + index, static_cast<size_t>(length));
  std::string t(l->text, l->length);
  t.replace(static_cast<size_t>(index), static_cast<size_t>(length), repl);
  if (!ediReplaceLine(doc, static_cast<int>(t.size()), t.data())) return false;
  ediPushReplace(doc, snap, doc->curLine, index, rl, old.data(), length);
  ediMarkModified(doc);
  return true;
}

// The identifier around byte i of the current line: [*start, *end).
void wordAround(const EdiLine* l, int i, int* start, int* end) {
  // When byte i is not a word byte, the end stays at i while the start may still run left, so the
  // callers test that byte first.
  int s = i, e = i;
  while (s > 0 && ediIsWordByte(l->text[s - 1])) s--;
  while (e < l->length && ediIsWordByte(l->text[e])) e++;
  *start = s;
  *end = e;
}

// Copies what fits and ends it with a zero byte: 6 bytes into a size of 5 leave the first 4. The
// size has to be at least 1, which the calling functions check.
void copyOut(LPSTR out, int size, const char* text, int length) {
  if (length > size - 1) length = size - 1;
  if (length > 0) std::memcpy(out, text, static_cast<size_t>(length));
  out[length > 0 ? length : 0] = 0;
}

}  // namespace

// Searches by moving the document's current line along, then selects the match, or puts the
// caret's line and column back and returns 0. Once the text is accepted, an earlier selection is
// dropped in both cases. Without record there is no undo record for the caret and no scrolling to
// the match.
int ediFindText(EdiDoc* doc, LPCSTR text, DWORD flags, bool record) {
  Pattern p;
  if (!doc || !makePattern(text, flags, &p)) return 0;
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  // Noted before the selection is removed, since it decides where the search starts.
  bool had = ediHas(doc, EDI_STATE_SELECTION);
  ediRemoveSelection(doc);
  bool forward = (flags & EDI_FIND_FORWARD) != 0, wrap = (flags & EDI_FIND_WRAP) != 0;
  int line = doc->curLine;
  int pos = ediIndexOfColumn(doc, had ? doc->selStartCol : doc->caretCol, nullptr);
  // Steps off the selected match so that a repeated search moves on. Forward, pos is the lowest
  // start allowed: after "aa" at byte 0 of "aaa" the next match is at 1. Backward, pos is the
  // highest last byte allowed, so a match has to end before the selection begins.
  if (had) pos += forward ? 1 : -1;
  bool wrapped = false;
  if (pos < 0) {  // back from a line's first character: the end of the line before
    if (line == 0) {  // before the text's start: only a wrapping search goes on, from its end
      if (!wrap) {
        doc->caretCol = snap.caretCol;
        return 0;
      }
      // Going to the last line from here uses up the one wrap allowed.
      wrapped = true;
    }
    line = line > 0 ? line - 1 : doc->lineCount - 1;
    pos = INT_MAX;
  }
  int found = -1;
  EdiGoLine(doc, line);
  for (;;) {
    const EdiLine* l = doc->curNode;
    if (forward) {
      found = findInLine(l, pos, l->length, p);
    } else {
      // e is the candidate's last byte, cut to the line's end, which is how INT_MAX means the
      // whole line. With 10 bytes and a 3-byte pattern, e runs from 9 (start 7) down to 2 (start
      // 0).
      for (int e = pos < l->length - 1 ? pos : l->length - 1; e >= p.length - 1; e--)
        if (matchAt(l, e - p.length + 1, p)) {
          found = e - p.length + 1;
          break;
        }
    }
    if (found >= 0) break;
    int end = forward ? doc->lineCount - 1 : 0;
    if (doc->curLine == end) {
      // Reaching the end a second time stops the loop. After the wrap the starting line is
      // searched again in full, so a match in the part skipped at first is still found.
      if (!wrap || wrapped) break;
      wrapped = true;
      EdiGoLine(doc, forward ? 0 : doc->lineCount - 1);
    } else {
      EdiGoLine(doc, doc->curLine + (forward ? 1 : -1));
    }
    pos = forward ? 0 : INT_MAX;
  }
  if (found < 0) {
    EdiGoLine(doc, snap.curLine);
    doc->caretCol = snap.caretCol;
    return 0;
  }
  // The selection covers the match's bytes: from its first byte's column to its last byte's.
  int first = ediColumnOfIndex(doc, found), last = ediColumnOfIndex(doc, found + p.length - 1);
  // The caret sits on the match's first byte, not behind it.
  doc->caretCol = doc->anchorCol = doc->selStartCol = first;
  doc->selEndCol = last;
  doc->anchorLine = doc->selStartLine = doc->selEndLine = doc->curLine;
  // EdiReplace demands both of these bits, so it acts on a found match and not on a selection made
  // another way.
  ediStateSet(doc, EDI_STATE_SELECTION | EDI_STATE_SEL_FIND);
  if (record) {
    ediPushCaret(doc, &snap);
    ediScrollCaretIntoView(doc);
  }
  ediRepaintLines(doc, doc->curLine, doc->curLine);
  return 1;
}

extern "C" {

int WINAPI EdiFind(EdiDoc* doc, LPCSTR text, DWORD flags) { return ediFindText(doc, text, flags, true); }

// Replaces the selected match and leaves finding the next one to the caller. A null text counts as
// empty and so deletes the match.
int WINAPI EdiReplace(EdiDoc* doc, LPCSTR text) {
  if (!doc || ediEditRefused(doc)) return 0;
  if ((ediState(doc).load() & (EDI_STATE_SELECTION | EDI_STATE_SEL_FIND)) != (EDI_STATE_SELECTION | EDI_STATE_SEL_FIND))
    return 0;
  if (!text) text = "";
  if (hasLineBreak(text)) {  // a line holds no line breaks
    ediBeep();
    return 0;
  }
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  if (!EdiGoLine(doc, doc->selStartLine)) return 0;
  int from, to;
  ediColumnBytes(doc, doc->selStartCol, doc->selEndCol, &from, &to);
  if (!replaceBytes(doc, from, to - from, text, &snap, true)) return 0;
  // The caret goes right behind the replacement: 3 bytes put in at byte 4 give the column of byte
  // 7. With the selection gone, the next forward search starts there and does not look into the
  // new text.
  int col = ediColumnOfIndex(doc, from + static_cast<int>(std::strlen(text)));
  doc->caretCol = col < EDI_MAX_LINE ? col : EDI_MAX_LINE - 1;
  ediRemoveSelection(doc);
  ediComputeStates(doc);
  ediRepaintFrom(doc, doc->curLine);
  ediPlaceCaret(doc);
  return 1;
}

// Each occurrence is replaced once: the search goes on after the replacement (after the
// occurrence's first byte when it was skipped because the line would grow too long).
int WINAPI EdiReplaceAll(EdiDoc* doc, LPCSTR text, LPCSTR replacement, DWORD flags) {
  if (!doc || ediEditRefused(doc)) return 0;
  Pattern p;
  if (!makePattern(text, flags, &p)) return 0;
  if (!replacement) replacement = "";
  if (hasLineBreak(replacement)) {
    ediBeep();
    return 0;
  }
  bool inside = (flags & EDI_FIND_INSEL) != 0;
  if (inside && !ediHas(doc, EDI_STATE_SELECTION)) return 0;
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  int rl = static_cast<int>(std::strlen(replacement));
  int firstLine = 0, lastLine = doc->lineCount - 1;
  // The selection's kind is read once here; each record below also shares the one snapshot taken
  // before the first change.
  DWORD state = ediState(doc).load();
  bool column = (state & EDI_STATE_SEL_COLUMN) != 0, lines = (state & EDI_STATE_SEL_LINE) != 0;
  if (inside) {
    firstLine = doc->selStartLine;
    if (doc->selEndLine < lastLine) lastLine = doc->selEndLine;
  }
  int count = 0, records = 0;
  bool skipped = false;
  for (int line = firstLine; line <= lastLine; line++) {
    EdiGoLine(doc, line);
    int from = 0, to = doc->curNode->length, ignore;
    // A column selection limits every line to the same columns, turned into bytes line by line.
    // Otherwise only the first and last selected lines are cut, and a line selection takes whole
    // lines.
    if (inside && column) {
      ediColumnBytes(doc, doc->selStartCol, doc->selEndCol, &from, &to);
    } else if (inside && !lines) {
      if (line == doc->selStartLine) ediColumnBytes(doc, doc->selStartCol, INT_MAX, &from, &ignore);
      // An end column of EDI_MAX_LINE - 1 stands for the line's end, so to keeps the full length.
      if (line == doc->selEndLine && doc->selEndCol < EDI_MAX_LINE - 1)
        ediColumnBytes(doc, 0, doc->selEndCol, &ignore, &to);
    }
    for (int i; (i = findInLine(doc->curNode, from, to, p)) >= 0;) {
      EdiUndoRecord* top = doc->undo;
      if (replaceBytes(doc, i, p.length, replacement, &snap, false)) {
        count++;
        if (doc->undo != top) records++;  // the group counts only the records there are
        from = i + rl;
        // The limit moves with the text: replacing 2 bytes at 4 by 5 turns to = 10 into 13 and
        // from into 9. As the search resumes behind the new bytes, replacing "a" by "aa" ends.
        to += rl - p.length;
      } else {
        skipped = true;
        from = i + 1;
      }
    }
  }
  // One beep for the whole run, as replaceBytes was told to stay silent.
  if (skipped) ediBeep();
  ediRemoveSelection(doc);
  EdiGoLine(doc, snap.curLine);
  doc->caretCol = snap.caretCol;
  if (count > 0) {
    ediComputeStates(doc);
    ediRepaintAll(doc);
  }
  ediScrollCaretIntoView(doc);
  ediPlaceCaret(doc);
  // Pushed after the single records it counts.
  if (records > 0) ediPushGroup(doc, EDI_UNDO_REPLGROUP, records);
  return count;
}

// Returns the number of lines marked, not of occurrences: a line with three matches counts once.
// The selection is dropped, and the current line is put back at the end.
int WINAPI EdiFindAndMarkAll(EdiDoc* doc, LPCSTR text, DWORD flags, DWORD marks) {
  Pattern p;
  if (!doc || !makePattern(text, flags, &p)) return 0;
  ediRemoveSelection(doc);
  LONG cur = doc->curLine;
  int count = 0;
  for (int line = 0; line < doc->lineCount; line++) {
    EdiGoLine(doc, line);
    if (findInLine(doc->curNode, 0, doc->curNode->length, p) < 0) continue;
    EdiMarkLine(doc, line, marks);
    count++;
  }
  EdiGoLine(doc, cur);
  return count;
}

int WINAPI EdiGetCurrentWord(EdiDoc* doc, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  // Emptied first, so that the returns of 0 below leave an empty string.
  text[0] = 0;
  if (!doc) return 0;
  if (ediHas(doc, EDI_STATE_SELECTION) && doc->selStartLine == doc->selEndLine) {
    LONG cur = doc->curLine;
    if (EdiGoLine(doc, doc->selStartLine)) {
      int from, to;
      DWORD state = ediState(doc).load();
      int last = doc->selEndCol;
      // Outside a column selection the last column means up to the line's end, however long the
      // line is.
      if (!(state & EDI_STATE_SEL_COLUMN) && last >= EDI_MAX_LINE - 1) last = INT_MAX;
      ediColumnBytes(doc, (state & EDI_STATE_SEL_LINE) ? 0 : doc->selStartCol,
                     (state & EDI_STATE_SEL_LINE) ? INT_MAX : last, &from, &to);
      copyOut(text, size, doc->curNode->text + from, to - from);
    }
    EdiGoLine(doc, cur);
    return 1;
  }
  const EdiLine* l = doc->curNode;
  int i = ediIndexOfColumn(doc, doc->caretCol, nullptr);
  if (i >= l->length) return 0;
  int start = i, end = i;
  // On a byte that belongs to no word, start and end stay equal, and the result is an empty string
  // with return value 1.
  if (ediIsWordByte(l->text[i])) wordAround(l, i, &start, &end);
  copyOut(text, size, l->text + start, end - start);
  return 1;
}

int WINAPI EdiGetWordAtPoint(EdiDoc* doc, int x, int y, LPSTR text, int size, LPRECT rect) {
  if (!doc || !text || size <= 0 || !rect) return 0;
  if (x < 0 || y < 0 || x >= doc->clientWidth || y >= doc->clientHeight) return 0;
  int lh = ediLineHeight(), cw = ediCharWidth(), gutter = ediGutterWidth(doc);
  int line = doc->firstLine + y / lh;
  if (x < gutter || line >= doc->lineCount) return 0;
  int col = doc->firstCol + (x - gutter) / cw;
  LONG cur = doc->curLine;
  // The column and byte helpers work on the current line, so the line under the mouse becomes
  // current for a while and the caret's line is restored before returning.
  if (!EdiGoLine(doc, line)) return 0;
  int rem = 0;
  int i = ediIndexOfColumn(doc, col, &rem);
  const EdiLine* l = doc->curNode;
  int result = 0;
  if (rem == 0 && i < l->length && ediIsWordByte(l->text[i])) {
    int start, end;
    wordAround(l, i, &start, &end);
    copyOut(text, size, l->text + start, end - start);
    // Pixels from the view's left edge: with a gutter of 20, first column 5 and cells 10 wide, a
    // word at column 8 starts at 50.
    int left = gutter + (ediColumnOfIndex(doc, start) - doc->firstCol) * cw;
    if (left < 0) left = 0;
    int top = (line - doc->firstLine) * lh;
    rect->left = left;
    rect->right = left + (end - start) * cw;
    rect->top = top + lh;  // the first point is the word's lower-left corner
    rect->bottom = top;
    result = 1;
  }
  EdiGoLine(doc, cur);
  return result;
}

// Pure arithmetic that leaves the caret alone. The line is not limited to lineCount, so a point
// below the text gives a line past the last one; a point in the gutter gives the first visible
// column. Either output pointer may be null.
int WINAPI EdiGetLineColAtPoint(EdiDoc* doc, int x, int y, int* line, int* column) {
  if (!doc || x < 0 || y < 0 || x >= doc->clientWidth || y >= doc->clientHeight) return 0;
  int gutter = ediGutterWidth(doc);
  if (line) *line = doc->firstLine + y / ediLineHeight();
  if (column) *column = doc->firstCol + (x > gutter ? (x - gutter) / ediCharWidth() : 0);
  return 1;
}

}  // extern "C"
