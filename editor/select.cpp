// The selection and what is done with it: clear, copy, cut, paste, delete line, case change,
// untabify, stripping trailing white space.
#include "edint.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kLastCol = EDI_MAX_LINE - 1;

// The end column of a line or stream selection: the last column reaches the line's end.
int lastOf(int endCol) { return endCol >= kLastCol ? INT_MAX : endCol; }

// The selection as its fields and kind say (a selection without a kind bit, as find makes it, is
// a stream).
struct Sel {
  bool on;
  DWORD kind;
  int startLine, startCol, endLine, endCol;
};

DWORD kindOf(DWORD state) {
  if (state & EDI_STATE_SEL_COLUMN) return EDI_STATE_SEL_COLUMN;
  if (state & EDI_STATE_SEL_LINE) return EDI_STATE_SEL_LINE;
  return EDI_STATE_SEL_STREAM;
}

Sel selOf(EdiDoc* doc) {
  DWORD state = ediState(doc).load();
  return Sel{(state & EDI_STATE_SELECTION) != 0, kindOf(state), doc->selStartLine, doc->selStartCol,
             doc->selEndLine, doc->selEndCol};
}

// The display columns of line `line` that the selection covers, [*c0, *c1] (INT_MAX: to the end).
bool columnsOn(const Sel& s, int line, int* c0, int* c1) {
  if (!s.on || line < s.startLine || line > s.endLine) return false;
  if (s.kind == EDI_STATE_SEL_COLUMN) {
    *c0 = s.startCol;
    *c1 = s.endCol;
  } else if (s.kind == EDI_STATE_SEL_LINE) {
    *c0 = 0;
    *c1 = INT_MAX;
  } else {
    *c0 = line == s.startLine ? s.startCol : 0;
    *c1 = line == s.endLine ? lastOf(s.endCol) : INT_MAX;
  }
  return true;
}

// Repaints the lines whose selected columns differ between two selections, in runs.
void repaintChanges(EdiDoc* doc, const Sel& a, const Sel& b) {
  int first = INT_MAX, last = INT_MIN;
  if (a.on) first = a.startLine, last = a.endLine;
  if (b.on) {
    if (b.startLine < first) first = b.startLine;
    if (b.endLine > last) last = b.endLine;
  }
  int run = -1;
  for (int line = first; line <= last; line++) {
    int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    bool ia = columnsOn(a, line, &a0, &a1), ib = columnsOn(b, line, &b0, &b1);
    bool differ = ia != ib || (ia && (a0 != b0 || a1 != b1));
    if (differ && run < 0) run = line;
    if (!differ && run >= 0) {
      ediRepaintLines(doc, run, line - 1);
      run = -1;
    }
  }
  if (run >= 0) ediRepaintLines(doc, run, last);
}

std::string lineText(EdiDoc* doc) { return std::string(doc->curNode->text, doc->curNode->length); }

// Keeps the current line across a walk over other lines.
struct KeepLine {
  EdiDoc* doc;
  LONG line;
  explicit KeepLine(EdiDoc* d) : doc(d), line(d->curLine) {}
  ~KeepLine() { EdiGoLine(doc, line); }
};

int clampCol(int col) { return col < 0 ? 0 : col > kLastCol ? kLastCol : col; }

// The line operations of one edit, recorded into one undo list record that is opened just before
// the first change (with the caret's line current, as the edit found it).
class LineEdit {
 public:
  explicit LineEdit(EdiDoc* doc) : doc_(doc), line0_(doc->curLine), node0_(doc->curNode) {}
  bool changed() const { return opened_; }

  // Replaces the current line (at most EDI_MAX_LINE bytes); its joined bit becomes `joined`.
  void replace(const std::string& text, WORD joined) {
    open();
    EdiLine* n = doc_->curNode;
    ediRecordLine(doc_, EDI_LINEOP_REPLACED, doc_->curLine, n->text, n->length, n->flags);
    if (!ediReplaceLine(doc_, static_cast<int>(text.size()), text.data())) return;
    doc_->curNode->flags = static_cast<WORD>((doc_->curNode->flags & ~EDI_LINE_JOINED) | joined);
  }
  // A new line after the current one, which becomes current.
  bool insertAfter(const std::string& text, WORD joined) {
    open();
    int at = doc_->curLine;
    if (!ediInsertLine(doc_, static_cast<int>(text.size()), text.data())) return false;
    ediRecordLine(doc_, EDI_LINEOP_INSERTED, at, nullptr, 0, 0);
    doc_->curNode->flags = static_cast<WORD>(doc_->curNode->flags | joined);
    return true;
  }
  // A temporary empty line above line 0, which becomes current.
  bool insertTemporary() {
    open();
    doc_->curNode = ediHead(doc_);  // the head stands for the line before line 0
    doc_->curLine = -1;
    if (!ediInsertLine(doc_, 0, "")) {
      doc_->curNode = doc_->head.next;
      doc_->curLine = 0;
      return false;
    }
    ediRecordLine(doc_, EDI_LINEOP_TEMP, 0, nullptr, 0, 0);
    return true;
  }
  // Deletes the current line; the only line of the text is emptied instead, so that undoing the
  // edit gives back the text without an extra empty line.
  void remove() {
    open();
    if (doc_->lineCount == 1) {
      replace(std::string(), static_cast<WORD>(doc_->curNode->flags & EDI_LINE_JOINED));
      return;
    }
    EdiLine* n = doc_->curNode;
    ediRecordLine(doc_, EDI_LINEOP_DELETED, doc_->curLine, n->text, n->length, n->flags);
    ediDeleteLines(doc_, 1);
  }
  // The text as the current line (replaced) or as new lines after it, in pieces of EDI_MAX_LINE
  // bytes: all but the last flagged joined, the last flagged `joined`.  The last piece is
  // current; returns the index of the first.
  int put(const std::string& text, bool replaceCurrent, WORD joined) {
    size_t pieces = text.empty() ? 1 : (text.size() + EDI_MAX_LINE - 1) / EDI_MAX_LINE;
    int first = replaceCurrent ? doc_->curLine : doc_->curLine + 1;
    for (size_t i = 0; i < pieces; i++) {
      std::string piece = text.substr(i * EDI_MAX_LINE, EDI_MAX_LINE);
      WORD bit = i + 1 < pieces ? static_cast<WORD>(EDI_LINE_JOINED) : joined;
      if (i == 0 && replaceCurrent)
        replace(piece, bit);
      else if (!insertAfter(piece, bit))
        break;
    }
    return first;
  }

 private:
  void open() {
    if (opened_) return;
    opened_ = true;
    EdiLine* n = doc_->curNode;
    LONG l = doc_->curLine;
    doc_->curNode = node0_;  // nothing was allocated yet, so the node is where it was
    doc_->curLine = line0_;
    ediOpenLineList(doc_);
    doc_->curNode = n;
    doc_->curLine = l;
  }
  EdiDoc* doc_;
  LONG line0_;
  EdiLine* node0_;
  bool opened_ = false;
};

// Caret on byte pos of text that put() laid out from line `first`.
void caretInPieces(EdiDoc* doc, int first, size_t size, size_t pos) {
  size_t pieces = size == 0 ? 1 : (size + EDI_MAX_LINE - 1) / EDI_MAX_LINE;
  size_t piece = pos / EDI_MAX_LINE;
  if (piece >= pieces) piece = pieces - 1;
  EdiGoLine(doc, first + static_cast<int>(piece));
  doc->caretCol = clampCol(ediColumnOfIndex(doc, static_cast<int>(pos - piece * EDI_MAX_LINE)));
}

// The text of the current line padded with blanks to `length` bytes.
std::string padded(EdiDoc* doc, int length) {
  std::string t = lineText(doc);
  if (static_cast<int>(t.size()) < length) t.append(static_cast<size_t>(length) - t.size(), ' ');
  return t;
}

// After an edit of the text: colouring states, repaint from `line`, scroll range, caret.
void afterEdit(EdiDoc* doc, int line) {
  ediComputeStates(doc);
  ediRepaintFrom(doc, line);
  ediSetScrollRange(doc);
}

// ---- clear ----------------------------------------------------------------------------------

void clearColumns(EdiDoc* doc, LineEdit& edit, const Sel& s) {
  int last = s.kind == EDI_STATE_SEL_COLUMN ? s.endCol : lastOf(s.endCol);
  for (int line = s.startLine; line <= s.endLine; line++) {
    if (!EdiGoLine(doc, line)) break;
    int from, to;
    ediColumnBytes(doc, s.startCol, last, &from, &to);
    if (from >= to) continue;
    std::string t = lineText(doc);
    t.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    edit.replace(t, static_cast<WORD>(doc->curNode->flags & EDI_LINE_JOINED));
  }
}

void clearLines(EdiDoc* doc, LineEdit& edit, const Sel& s) {
  int last = s.endLine < doc->lineCount ? s.endLine : doc->lineCount - 1;
  for (int line = s.startLine; line <= last; line++) {
    if (!EdiGoLine(doc, s.startLine)) break;
    edit.remove();
  }
}

// A stream over several lines.  The line that receives the rest of the last line takes the last
// line's joined bit: what followed the last line in the file now follows it.
void clearStream(EdiDoc* doc, LineEdit& edit, const Sel& s) {
  int endLine = s.endLine < doc->lineCount ? s.endLine : doc->lineCount - 1;
  if (endLine <= s.startLine) return;
  EdiGoLine(doc, s.startLine);
  int from, to;
  ediColumnBytes(doc, s.startCol, INT_MAX, &from, &to);
  bool keepFirst = s.startCol != 0;
  std::string prefix = lineText(doc).substr(0, static_cast<size_t>(from));
  EdiGoLine(doc, endLine);
  ediColumnBytes(doc, 0, lastOf(s.endCol), &from, &to);
  bool lastWhole = to >= doc->curNode->length;
  std::string rest = lastWhole ? std::string() : lineText(doc).substr(static_cast<size_t>(to));
  WORD lastJoined = static_cast<WORD>(doc->curNode->flags & EDI_LINE_JOINED);
  for (int line = s.startLine + 1; line < endLine; line++) {
    EdiGoLine(doc, s.startLine + 1);
    edit.remove();
  }
  if (keepFirst) {
    EdiGoLine(doc, s.startLine + 1);
    edit.remove();
    EdiGoLine(doc, s.startLine);
    edit.put(prefix + rest, true, lastJoined);
  } else {
    EdiGoLine(doc, s.startLine);
    edit.remove();
    EdiGoLine(doc, s.startLine);
    if (lastWhole)
      edit.remove();
    else
      edit.replace(rest, lastJoined);
  }
}

// ---- copy -----------------------------------------------------------------------------------

// Display columns first..last of the current line as text, blanks where the line has none (also
// for the part of a tab that the first column cuts).
std::string columnText(EdiDoc* doc, int first, int last) {
  const EdiLine* l = doc->curNode;
  int rem = 0;
  int i = ediIndexOfColumn(doc, first, &rem);
  std::string out;
  int col = first;
  if (rem != 0 && i <= l->length) {
    int tabEnd = ediColumnOfIndex(doc, i);
    for (; col < tabEnd && col <= last; col++) out += ' ';
  }
  int t = EdiGetTabSize();
  for (; i < l->length && col <= last; i++) {
    out += l->text[i];
    col = l->text[i] == '\t' ? (col / t + 1) * t : col + 1;
  }
  for (; col <= last; col++) out += ' ';
  return out;
}

// The clipboard text of the selection (empty: nothing to copy).
std::string selectionText(EdiDoc* doc, const Sel& s) {
  KeepLine keep(doc);
  std::string out;
  int endLine = s.endLine < doc->lineCount ? s.endLine : doc->lineCount - 1;
  if (s.kind == EDI_STATE_SEL_COLUMN) {
    for (int line = s.startLine; line <= endLine; line++) {
      EdiGoLine(doc, line);
      if (line > s.startLine) out += "\r\n";
      out += columnText(doc, s.startCol, s.endCol);
    }
    return out;
  }
  int firstCol = s.kind == EDI_STATE_SEL_LINE ? 0 : s.startCol;
  int lastCol = s.kind == EDI_STATE_SEL_LINE ? INT_MAX : lastOf(s.endCol);
  int from, to;
  if (s.startLine == endLine) {
    EdiGoLine(doc, s.startLine);
    ediColumnBytes(doc, firstCol, lastCol, &from, &to);
    if (from >= doc->curNode->length) return out;
    out.assign(doc->curNode->text + from, static_cast<size_t>(to - from));
    if (from == 0 && to >= doc->curNode->length) out += "\r\n";
    return out;
  }
  for (int line = s.startLine; line <= endLine; line++) {
    EdiGoLine(doc, line);
    ediColumnBytes(doc, line == s.startLine ? firstCol : 0, line == endLine ? lastCol : INT_MAX, &from, &to);
    out.append(doc->curNode->text + from, static_cast<size_t>(to - from));
    if (line < endLine || to >= doc->curNode->length) out += "\r\n";
  }
  return out;
}

bool putOnClipboard(EdiDoc* doc, const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) {
    BasShowLastError();
    return false;
  }
  if (LPVOID p = GlobalLock(block)) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  }
  if (!OpenClipboard(doc->hwndText)) {
    BasShowLastError();
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  bool ok = SetClipboardData(CF_TEXT, block) != nullptr;
  if (!ok) {
    BasShowLastError();
    GlobalFree(block);
  }
  CloseClipboard();
  return ok;
}

// The clipboard's text, read only within its block (the text need not be NUL-ended there).
bool clipboardText(EdiDoc* doc, std::string* text) {
  if (!OpenClipboard(doc->hwndText)) return false;
  bool ok = false;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    SIZE_T size = GlobalSize(block);
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      const void* nul = size ? std::memchr(p, 0, size) : nullptr;
      text->assign(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : size);
      GlobalUnlock(block);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

// ---- paste ----------------------------------------------------------------------------------

struct ClipLine {
  std::string text;
  bool brk;  // followed by a line break
};

// Lines end at CR, LF, CR LF or LF CR.
std::vector<ClipLine> splitLines(const std::string& t) {
  std::vector<ClipLine> lines;
  size_t i = 0, n = t.size();
  while (i < n) {
    size_t j = i;
    while (j < n && t[j] != '\r' && t[j] != '\n') j++;
    if (j == n) {
      lines.push_back({t.substr(i), false});
      break;
    }
    lines.push_back({t.substr(i, j - i), true});
    char c = t[j++];
    if (j < n && (t[j] == '\r' || t[j] == '\n') && t[j] != c) j++;
    i = j;
  }
  return lines;
}

enum PasteKind { kWholeLines, kColumn, kStream };

PasteKind classify(const std::vector<ClipLine>& lines) {
  if (lines[0].text.empty()) return kStream;
  if (lines.back().brk) return kWholeLines;
  for (const ClipLine& l : lines)
    if (l.text.size() != lines[0].text.size()) return kStream;
  return kColumn;
}

void pasteWholeLines(EdiDoc* doc, LineEdit& edit, const std::vector<ClipLine>& lines) {
  int at = doc->curLine;
  bool top = at == 0;
  if (top) {
    if (!edit.insertTemporary()) return;
  } else {
    EdiGoLine(doc, at - 1);
  }
  int added = 0;
  for (const ClipLine& l : lines) {
    int before = doc->lineCount;
    edit.put(l.text, false, 0);
    added += doc->lineCount - before;
  }
  if (top) {
    EdiGoLine(doc, 0);
    edit.remove();
  }
  EdiGoLine(doc, at + added);
}

// Every line the block reaches, with the caret's column, stays within a line: else false.
bool columnFits(EdiDoc* doc, const std::vector<ClipLine>& lines) {
  KeepLine keep(doc);
  int line = doc->curLine;
  for (const ClipLine& l : lines) {
    int length;
    if (line < doc->lineCount) {
      EdiGoLine(doc, line);
      int index = ediIndexOfColumn(doc, doc->caretCol, nullptr);
      length = (index > doc->curNode->length ? index : doc->curNode->length) + static_cast<int>(l.text.size());
    } else {
      length = (doc->caretCol > 1 ? doc->caretCol : 1) + static_cast<int>(l.text.size());
    }
    if (length > EDI_MAX_LINE) return false;
    line++;
  }
  return true;
}

void pasteColumn(EdiDoc* doc, LineEdit& edit, const std::vector<ClipLine>& lines) {
  for (const ClipLine& l : lines) {
    int index = ediIndexOfColumn(doc, doc->caretCol, nullptr);
    std::string t = padded(doc, index);
    t.insert(static_cast<size_t>(index), l.text);
    edit.replace(t, static_cast<WORD>(doc->curNode->flags & EDI_LINE_JOINED));
    if (doc->curLine == doc->lineCount - 1) {
      if (!edit.insertAfter(" ", 0)) return;
    } else {
      EdiGoDown(doc, 1);
    }
  }
}

// The current line is split at the caret; the pasted lines go between its parts, each split into
// pieces of a line; the rest keeps the line's own break (its joined bit).
void pasteStream(EdiDoc* doc, LineEdit& edit, const std::vector<ClipLine>& lines) {
  int index = ediIndexOfColumn(doc, doc->caretCol, nullptr);
  std::string t = padded(doc, index);
  std::string first = t.substr(0, static_cast<size_t>(index)), rest = t.substr(static_cast<size_t>(index));
  WORD joined = static_cast<WORD>(doc->curNode->flags & EDI_LINE_JOINED);
  size_t n = lines.size();
  if (!lines.back().brk) {
    if (n == 1) {
      std::string all = first + lines[0].text + rest;
      int at = edit.put(all, true, joined);
      caretInPieces(doc, at, all.size(), first.size() + lines[0].text.size());
      return;
    }
    edit.put(first + lines[0].text, true, 0);
    for (size_t i = 1; i + 1 < n; i++) edit.put(lines[i].text, false, 0);
    std::string last = lines[n - 1].text + rest;
    int at = edit.put(last, false, joined);
    caretInPieces(doc, at, last.size(), lines[n - 1].text.size());
    return;
  }
  edit.put(first + lines[0].text, true, 0);
  for (size_t i = 1; i < n; i++) edit.put(lines[i].text, false, 0);
  int at = edit.put(rest, false, joined);
  caretInPieces(doc, at, rest.size(), rest.size());
}

// ---- case change and untabify -----------------------------------------------------------------

// Applies change to the selected bytes of every line of the selection, as one undo step; the
// selection and the current line stay.  A changed line longer than a line refuses the whole edit.
template <typename Change>
int changeSelection(EdiDoc* doc, Change change) {
  if (!ediHas(doc, EDI_STATE_SELECTION)) return 0;
  if (ediEditRefused(doc)) return 0;
  Sel s = selOf(doc);
  std::vector<std::pair<int, std::string>> lines;
  {
    KeepLine keep(doc);
    int endLine = s.endLine < doc->lineCount ? s.endLine : doc->lineCount - 1;
    for (int line = s.startLine; line <= endLine; line++) {
      EdiGoLine(doc, line);
      int c0, c1;
      if (!columnsOn(s, line, &c0, &c1)) continue;
      int from, to;
      ediColumnBytes(doc, c0, c1, &from, &to);
      if (from >= to) continue;
      std::string t = lineText(doc);
      std::string piece = change(doc, t.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
                                 ediColumnOfIndex(doc, from));
      if (piece == t.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))) continue;
      t.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), piece);
      if (t.size() > EDI_MAX_LINE) {
        ediBeep();
        return 0;
      }
      lines.emplace_back(line, t);
    }
  }
  if (!lines.empty()) {
    KeepLine keep(doc);
    LineEdit edit(doc);
    for (auto& [line, text] : lines) {
      EdiGoLine(doc, line);
      edit.replace(text, static_cast<WORD>(doc->curNode->flags & EDI_LINE_JOINED));
    }
    ediMarkModified(doc);
    ediComputeStates(doc);
  }
  ediRepaintLines(doc, s.startLine, s.endLine);
  ediShowModified(doc);
  return 1;
}

std::string toCase(const std::string& piece, bool upper) {
  std::string out = piece;
  for (char& c : out) {
    int b = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(b) : std::tolower(b));
  }
  return out;
}

}  // namespace

// ---- internal ---------------------------------------------------------------------------------

bool ediEditRefused(EdiDoc* doc) {
  if (!ediHas(doc, EDI_STATE_NOEDIT | EDI_STATE_BINARY)) return false;
  ediBeep();
  return true;
}

void ediColumnBytes(EdiDoc* doc, int first, int last, int* from, int* to) {
  int length = doc->curNode->length;
  int rem = 0;
  int a = ediIndexOfColumn(doc, first < 0 ? 0 : first, nullptr);
  int b = length;
  if (last != INT_MAX) {
    b = ediIndexOfColumn(doc, last, &rem);
    if (rem == 0) b++;
  }
  *from = a < length ? a : length;
  *to = b < length ? b : length;
  if (*to < *from) *to = *from;
}

void ediExtendSelection(EdiDoc* doc) {
  Sel old = selOf(doc);
  DWORD kind = kindOf(ediState(doc).load());
  int al = doc->anchorLine, ac = doc->anchorCol, cl = doc->curLine, cc = doc->caretCol;
  Sel s{true, kind, 0, 0, 0, 0};
  if (kind == EDI_STATE_SEL_COLUMN) {
    s.startCol = ac < cc ? ac : cc;
    s.endCol = ac < cc ? cc : ac;
    s.startLine = al < cl ? al : cl;
    s.endLine = al < cl ? cl : al;
  } else if (kind == EDI_STATE_SEL_LINE) {
    s.startCol = 0;
    s.endCol = kLastCol;
    s.startLine = al < cl ? al : cl;
    s.endLine = al < cl ? cl : al;
  } else if (al == cl) {
    s.startLine = s.endLine = cl;
    s.startCol = ac < cc ? ac : cc;
    s.endCol = ac < cc ? cc : ac;
    int rem = 0;
    int after = ediIndexOfColumn(doc, cc, &rem);
    if (rem != 0 && cc != ac) {  // the caret inside a tab's span: the tab's whole span
      if (cc > ac)
        s.endCol = ediColumnOfIndex(doc, after) - 1;
      else
        s.startCol = ediColumnOfIndex(doc, after - 1);
    }
  } else if (al < cl || (al == cl && ac <= cc)) {
    s.startLine = al, s.startCol = ac, s.endLine = cl, s.endCol = cc;
  } else {
    s.startLine = cl, s.startCol = cc, s.endLine = al, s.endCol = ac;
  }
  doc->selStartLine = s.startLine;
  doc->selStartCol = s.startCol;
  doc->selEndLine = s.endLine;
  doc->selEndCol = s.endCol;
  ediStateSet(doc, EDI_STATE_SELECTION);
  repaintChanges(doc, old, s);
}

void ediRemoveSelection(EdiDoc* doc) {
  DWORD before = ediStateClear(doc, EDI_STATE_SEL_ALL);
  if (before & EDI_STATE_SELECTION) ediRepaintLines(doc, doc->selStartLine, doc->selEndLine);
}

bool ediInSelection(EdiDoc* doc, int line, int col) {
  int c0, c1;
  return columnsOn(selOf(doc), line, &c0, &c1) && col >= c0 && col <= c1;
}

// ---- exports ----------------------------------------------------------------------------------

extern "C" {

int WINAPI EdiIsSelection(EdiDoc* doc) { return doc && ediHas(doc, EDI_STATE_SELECTION) ? 1 : 0; }

void WINAPI EdiSelectionOff(EdiDoc* doc) {
  if (doc) ediRemoveSelection(doc);
}

void WINAPI EdiSelectAll(EdiDoc* doc) {
  if (!doc) return;
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  ediPushCaret(doc, &snap);
  ediStateClear(doc, EDI_STATE_SEL_ALL);
  doc->anchorLine = doc->selStartLine = 0;
  doc->anchorCol = doc->selStartCol = 0;
  doc->selEndLine = doc->lineCount - 1;
  doc->selEndCol = kLastCol;
  ediStateSet(doc, EDI_STATE_SELECTION | EDI_STATE_SEL_STREAM);
  ediRepaintAll(doc);
}

static void toggleSelection(EdiDoc* doc, DWORD kind) {
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  ediPushCaret(doc, &snap);
  if (ediHas(doc, EDI_STATE_SELECTION)) {
    ediRemoveSelection(doc);
    return;
  }
  bool column = kind == EDI_STATE_SEL_COLUMN;
  doc->anchorLine = doc->selStartLine = doc->selEndLine = doc->curLine;
  doc->anchorCol = doc->selStartCol = column ? doc->caretCol : 0;
  doc->selEndCol = column ? doc->caretCol : kLastCol;
  ediStateClear(doc, EDI_STATE_SEL_ALL);
  ediStateSet(doc, EDI_STATE_SELECTION | kind);
  ediRepaintLines(doc, doc->curLine, doc->curLine);
}

void WINAPI EdiHiliteColumn(EdiDoc* doc) {
  if (doc) toggleSelection(doc, EDI_STATE_SEL_COLUMN);
}

void WINAPI EdiHiliteLine(EdiDoc* doc) {
  if (doc) toggleSelection(doc, EDI_STATE_SEL_LINE);
}

// The identifier at the caret (or the one right after it) as a column selection.  Without one no
// selection is made.
int WINAPI EdiHiliteCurrentWord(EdiDoc* doc) {
  if (!doc) return 0;
  ediRemoveSelection(doc);
  const EdiLine* l = doc->curNode;
  int i = ediIndexOfColumn(doc, doc->caretCol, nullptr);
  if (i >= l->length) return 0;
  int start = i;
  if (ediIsWordByte(l->text[i])) {
    while (start > 0 && ediIsWordByte(l->text[start - 1])) start--;
  } else {
    start = i + 1;
  }
  int end = start;
  while (end < l->length && ediIsWordByte(l->text[end])) end++;
  if (end == start) return 1;
  doc->anchorLine = doc->selStartLine = doc->selEndLine = doc->curLine;
  doc->anchorCol = doc->selStartCol = ediColumnOfIndex(doc, start);
  doc->selEndCol = ediColumnOfIndex(doc, end - 1);
  ediStateSet(doc, EDI_STATE_SELECTION | EDI_STATE_SEL_COLUMN);
  ediRepaintLines(doc, doc->curLine, doc->curLine);
  return 1;
}

int WINAPI EdiClear(EdiDoc* doc) {
  if (!doc || !ediHas(doc, EDI_STATE_SELECTION)) return 0;
  if (ediEditRefused(doc)) return 0;
  Sel s = selOf(doc);
  if (s.startLine >= doc->lineCount) {
    ediRemoveSelection(doc);
    return 0;
  }
  LineEdit edit(doc);
  if (s.kind == EDI_STATE_SEL_COLUMN || (s.kind == EDI_STATE_SEL_STREAM && s.startLine == s.endLine))
    clearColumns(doc, edit, s);
  else if (s.kind == EDI_STATE_SEL_LINE)
    clearLines(doc, edit, s);
  else
    clearStream(doc, edit, s);
  if (edit.changed()) ediMarkModified(doc);
  int line = s.startLine < doc->lineCount ? s.startLine : doc->lineCount - 1;
  EdiGoLine(doc, line);
  doc->caretCol = s.kind == EDI_STATE_SEL_LINE ? 0 : s.startCol;
  ediRemoveSelection(doc);
  afterEdit(doc, line);
  ediPlaceCaret(doc);
  return 1;
}

// 1 when the selection's text is on the clipboard (or it holds none), 0 without a selection or
// when the clipboard could not be set.
int WINAPI EdiCopy(EdiDoc* doc) {
  if (!doc || !ediHas(doc, EDI_STATE_SELECTION)) return 0;
  std::string text = selectionText(doc, selOf(doc));
  bool ok = text.empty() || putOnClipboard(doc, text);
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  ediPushCaret(doc, &snap);
  ediRemoveSelection(doc);
  return ok ? 1 : 0;
}

// Text that could not be put on the clipboard is not cleared.
int WINAPI EdiCut(EdiDoc* doc) {
  if (!doc || !ediHas(doc, EDI_STATE_SELECTION)) return 0;
  if (ediEditRefused(doc)) return 0;
  LONG f[6] = {doc->anchorCol, doc->anchorLine, doc->selStartCol, doc->selStartLine, doc->selEndCol, doc->selEndLine};
  DWORD bits = ediState(doc).load() & EDI_STATE_SEL_ALL;
  if (!EdiCopy(doc)) return 0;
  doc->anchorCol = f[0], doc->anchorLine = f[1], doc->selStartCol = f[2];
  doc->selStartLine = f[3], doc->selEndCol = f[4], doc->selEndLine = f[5];
  ediStateSet(doc, bits);
  return EdiClear(doc);
}

int WINAPI EdiPaste(EdiDoc* doc) {
  if (!doc || ediEditRefused(doc)) return 0;
  std::string text;
  if (!clipboardText(doc, &text) || text.empty()) return 0;
  std::vector<ClipLine> lines = splitLines(text);
  PasteKind kind = classify(lines);
  if (kind == kColumn && !columnFits(doc, lines)) {
    ediBeep();
    return 0;
  }
  int oldLine = doc->curLine, oldFirst = doc->firstLine;
  LineEdit edit(doc);
  if (kind == kWholeLines)
    pasteWholeLines(doc, edit, lines);
  else if (kind == kColumn)
    pasteColumn(doc, edit, lines);
  else
    pasteStream(doc, edit, lines);
  ediComputeStates(doc);
  doc->homeCount = doc->endCount = 0;
  ediSetScrollRange(doc);
  ediMarkModified(doc);
  ediScrollCaretIntoView(doc);
  ediRepaintFrom(doc, doc->firstLine != oldFirst ? doc->firstLine : oldLine);
  ediPlaceCaret(doc);
  return 1;
}

int WINAPI EdiDeleteBlock(EdiDoc* doc) {
  if (!doc) return 0;
  if (ediHas(doc, EDI_STATE_SELECTION)) return EdiClear(doc);
  if (ediEditRefused(doc)) return 0;
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  const EdiLine* l = doc->curNode;
  ediPushDeletedLine(doc, &snap, l->text, l->length, l->flags);
  int line = doc->curLine;
  ediDeleteLines(doc, 1);
  ediMarkModified(doc);
  afterEdit(doc, line < doc->lineCount ? line : doc->lineCount - 1);
  ediPlaceCaret(doc);
  return 1;
}

int WINAPI EdiDeleteRestOfCurrentLine(EdiDoc* doc) {
  if (!doc || ediEditRefused(doc)) return 0;
  const EdiLine* l = doc->curNode;
  int i = ediIndexOfColumn(doc, doc->caretCol, nullptr);
  if (i >= l->length) return 0;
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  ediPushRestOfLine(doc, &snap, l->text + i, l->length - i);
  std::string keep(l->text, static_cast<size_t>(i));
  ediReplaceLine(doc, i, keep.data());
  ediMarkModified(doc);
  ediComputeStates(doc);
  ediRepaintFrom(doc, doc->curLine);
  ediPlaceCaret(doc);
  return 1;
}

int WINAPI EdiSelectionToLower(EdiDoc* doc) {
  if (!doc) return 0;
  return changeSelection(doc, [](EdiDoc*, const std::string& p, int) { return toCase(p, false); });
}

int WINAPI EdiSelectionToUpper(EdiDoc* doc) {
  if (!doc) return 0;
  return changeSelection(doc, [](EdiDoc*, const std::string& p, int) { return toCase(p, true); });
}

// Tabs become blanks up to their tab stop (the piece starts at display column col).
int WINAPI EdiSelectionUntabify(EdiDoc* doc) {
  if (!doc) return 0;
  return changeSelection(doc, [](EdiDoc*, const std::string& p, int col) {
    int t = EdiGetTabSize();
    std::string out;
    for (char c : p) {
      if (c == '\t') {
        int next = (col / t + 1) * t;
        out.append(static_cast<size_t>(next - col), ' ');
        col = next;
      } else {
        out += c;
        col++;
      }
    }
    return out;
  });
}

// A line flagged joined continues in the next line, so blanks at its end are not trailing.
int WINAPI EdiStripTrailingWhiteChars(EdiDoc* doc) {
  if (!doc || ediEditRefused(doc)) return 0;
  int changed = 0, records = 0;
  {
    KeepLine keep(doc);
    for (int line = 0; line < doc->lineCount; line++) {
      EdiGoLine(doc, line);
      const EdiLine* l = doc->curNode;
      if (l->flags & EDI_LINE_JOINED) continue;
      int n = l->length;
      while (n > 0 && (l->text[n - 1] == ' ' || l->text[n - 1] == '\t')) n--;
      if (n == l->length) continue;
      std::string cut(l->text + n, static_cast<size_t>(l->length - n));
      std::string kept(l->text, static_cast<size_t>(n));
      if (!ediReplaceLine(doc, n, kept.data())) continue;
      changed++;
      EdiUndoRecord* top = doc->undo;
      ediPushStripped(doc, line, cut.data(), static_cast<int>(cut.size()));
      if (doc->undo != top) records++;  // the group counts only the records there are
    }
  }
  if (changed == 0) return 0;
  if (records > 0) ediPushGroup(doc, EDI_UNDO_STRIPGROUP, records);
  ediMarkModified(doc);
  ediComputeStates(doc);
  ediRepaintAll(doc);
  ediPlaceCaret(doc);
  return 1;
}

}  // extern "C"
