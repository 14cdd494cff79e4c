// The undo list of a document: snapshots, the records every edit pushes, and undoing them.
//
// Records own what they restore (copies made when they are pushed).  Undoing checks every line
// index and length a record names against the document as it is now; a record that no longer
// fits (it cannot, unless a caller recorded nonsense) is dropped without touching the text.
#include "edint.h"

#include <cstring>

namespace {

// The state bits an undo step gives back: the selection (with its kind and find bit) and the
// modified bit.  Lock, no-edit, binary, timer, drag and file-type bits belong to the present.
const DWORD kRestoredBits = EDI_STATE_SEL_ALL | EDI_STATE_MODIFIED;

// The list record opened last by ediOpenLineList (null when that failed): line operations go only
// into it, and only while it is still the newest record.
EdiUndoRecord* gOpenList = nullptr;

EdiUndoRecord* newRecord(EdiDoc* doc, int kind) {
  EdiUndoRecord* r = static_cast<EdiUndoRecord*>(BasClearAlloc(sizeof(EdiUndoRecord), TRUE));
  if (!r) return nullptr;
  ediTakeSnapshot(doc, &r->snap);
  r->kind = static_cast<BYTE>(kind);
  return r;
}

void push(EdiDoc* doc, EdiUndoRecord* r) {
  r->next = doc->undo;
  doc->undo = r;
}

// A NUL-ended copy of length bytes (at most a line's worth); null when it cannot be had.
LPSTR copyText(LPCSTR text, int length) {
  if (length < 0) length = 0;
  if (length > EDI_MAX_LINE) length = EDI_MAX_LINE;
  LPSTR p = static_cast<LPSTR>(BasAlloc(static_cast<DWORD>(length) + 1));
  if (!p) return nullptr;
  if (length > 0) std::memcpy(p, text, static_cast<size_t>(length));
  p[length] = 0;
  return p;
}

// A record carrying a copy of text (kinds 7, 8, 10, 11, 15); not pushed when either allocation
// fails.
EdiUndoRecord* textRecord(EdiDoc* doc, int kind, LPCSTR text, int length) {
  EdiUndoRecord* r = newRecord(doc, kind);
  if (!r) return nullptr;
  if (length < 0) length = 0;
  if (length > EDI_MAX_LINE) length = EDI_MAX_LINE;
  r->u.edit.text = copyText(text, length);
  if (!r->u.edit.text) {
    BasFree(r);
    return nullptr;
  }
  r->u.edit.length = length;
  return r;
}

bool ownsText(int kind) {
  return kind == EDI_UNDO_DELLINE || kind == EDI_UNDO_ENTER || kind == EDI_UNDO_RESTLINE ||
         kind == EDI_UNDO_REPLACE || kind == EDI_UNDO_STRIPLINE;
}

void freeRecord(EdiUndoRecord* r) {
  if (r == gOpenList) gOpenList = nullptr;
  if (r->kind == EDI_UNDO_LINELIST) {
    while (EdiUndoLineOp* op = r->u.lineOps) {
      r->u.lineOps = op->next;
      BasFree(op->text);
      BasFree(op);
    }
  } else if (ownsText(r->kind)) {
    BasFree(r->u.edit.text);
  }
  BasFree(r);
}

// ---- line edits used by undo (each checks what it is given) ----------------------------------

bool goLine(EdiDoc* doc, int line) { return line >= 0 && line < doc->lineCount && EdiGoLine(doc, line); }

int curLength(EdiDoc* doc) { return doc->curNode->length; }

// Flags a re-inserted line gets back: its marks, flash and highlight bits and the joined bit; the
// colouring state is recomputed.
const WORD kKeptFlags = EDI_LINE_MARKS | EDI_LINE_FLASH | EDI_LINE_HILITE | EDI_LINE_JOINED;

void setJoined(EdiDoc* doc, WORD flags) {
  doc->curNode->flags = static_cast<WORD>((doc->curNode->flags & ~EDI_LINE_JOINED) | (flags & EDI_LINE_JOINED));
}

// Puts text in as a new line at index (0 .. lineCount): after the line above it, or at the top by
// splitting line 0 at column 0 and filling the new empty first line.  The new line is current.
bool insertLineAt(EdiDoc* doc, int index, LPCSTR text, int length, WORD flags) {
  if (index < 0 || index > doc->lineCount || length < 0 || length > EDI_MAX_LINE) return false;
  if (index == 0) {
    EdiGoLine(doc, 0);
    char first[EDI_MAX_LINE];
    int n = curLength(doc);
    WORD old = doc->curNode->flags;
    std::memcpy(first, doc->curNode->text, static_cast<size_t>(n));
    if (!ediInsertLine(doc, n, first)) return false;
    doc->curNode->flags = old;  // the old first line keeps its marks and joined bit
    EdiGoLine(doc, 0);
    if (!ediReplaceLine(doc, length, text)) {
      EdiGoLine(doc, 1);
      ediDeleteLines(doc, 1);
      return false;
    }
  } else {
    EdiGoLine(doc, index - 1);
    if (!ediInsertLine(doc, length, text)) return false;
  }
  doc->curNode->flags = static_cast<WORD>((doc->curNode->flags & ~kKeptFlags) | (flags & kKeptFlags));
  return true;
}

// The text and kept flags of a deleted line back into the empty line 0 of a one-line document.
bool refillOnlyLine(EdiDoc* doc, LPCSTR text, int length, WORD flags) {
  if (!ediReplaceLine(doc, length, text)) return false;
  doc->curNode->flags = static_cast<WORD>((doc->curNode->flags & ~kKeptFlags) | (flags & kKeptFlags));
  return true;
}

// Deletes line index; false when it does not exist.
bool deleteLineAt(EdiDoc* doc, int index) {
  if (!goLine(doc, index)) return false;
  return ediDeleteLines(doc, 1) != 0;
}

// Inserts count bytes at byte index of line `line`.
bool insertBytes(EdiDoc* doc, int line, int index, LPCSTR bytes, int count) {
  if (!goLine(doc, line)) return false;
  int n = curLength(doc);
  if (index < 0 || index > n || count < 0 || n + count > EDI_MAX_LINE) return false;
  char buf[EDI_MAX_LINE];
  std::memcpy(buf, doc->curNode->text, static_cast<size_t>(index));
  std::memcpy(buf + index, bytes, static_cast<size_t>(count));
  std::memcpy(buf + index + count, doc->curNode->text + index, static_cast<size_t>(n - index));
  return ediReplaceLine(doc, n + count, buf) != 0;
}

// Splits line `line` at byte index: the second part becomes the next line and takes the line's
// joined bit; the first part gets the joined bit of firstFlags.
bool splitLine(EdiDoc* doc, int line, int index, WORD firstFlags) {
  if (!goLine(doc, line)) return false;
  int n = curLength(doc);
  if (index < 0 || index > n) return false;
  char buf[EDI_MAX_LINE];
  std::memcpy(buf, doc->curNode->text, static_cast<size_t>(n));
  WORD joined = doc->curNode->flags & EDI_LINE_JOINED;
  if (!ediInsertLine(doc, n - index, buf + index)) return false;
  setJoined(doc, joined);
  EdiGoUp(doc, 1);
  if (!ediReplaceLine(doc, index, buf)) {
    EdiGoDown(doc, 1);
    ediDeleteLines(doc, 1);
    EdiGoLine(doc, line);
    return false;
  }
  setJoined(doc, firstFlags);
  return true;
}

bool appendBytes(EdiDoc* doc, int line, LPCSTR bytes, int count) {
  if (!goLine(doc, line)) return false;
  return insertBytes(doc, line, curLength(doc), bytes, count);
}

// Kind 4: removes count bytes at byte index of line `line`; when the line ends first the removal
// goes on at the start of the following lines, deleting those used up, and what remains of the
// last one joins the line.
bool removeTyped(EdiDoc* doc, int line, int index, int count) {
  if (!goLine(doc, line)) return false;
  int n = curLength(doc);
  if (index < 0 || index > n || count < 0) return false;
  // Check first that the bytes are there, so that nothing is removed from a record that does not
  // fit the text.
  int left = count - (n - index);
  int used = 0;  // following lines used up whole
  int restAt = 0;  // bytes removed from the line after those
  for (EdiLine* p = doc->curNode->next; left > 0; p = p->next) {
    if (!p) return false;
    if (left >= p->length) {
      left -= p->length;
      used++;
      if (left == 0) break;
    } else {
      restAt = left;
      left = 0;
      // the rest of this line joins the recorded line
      if (index + (p->length - restAt) > EDI_MAX_LINE) return false;
      used++;
    }
  }
  char buf[EDI_MAX_LINE];
  std::memcpy(buf, doc->curNode->text, static_cast<size_t>(index));
  int length = index;
  if (count <= n - index) {
    std::memcpy(buf + index, doc->curNode->text + index + count, static_cast<size_t>(n - index - count));
    length = n - count;
  } else if (restAt > 0) {
    EdiLine* last = doc->curNode;
    for (int k = 0; k < used; k++) last = last->next;
    std::memcpy(buf + index, last->text + restAt, static_cast<size_t>(last->length - restAt));
    length = index + last->length - restAt;
  }
  if (used > 0) {
    EdiGoDown(doc, 1);
    ediDeleteLines(doc, used);
    EdiGoLine(doc, line);
  }
  return ediReplaceLine(doc, length, buf) != 0;
}

// Kind 14's line operations, newest first; each frees its text and itself.
void undoLineOps(EdiDoc* doc, EdiUndoRecord* r) {
  while (EdiUndoLineOp* op = r->u.lineOps) {
    r->u.lineOps = op->next;
    switch (op->kind) {
      case EDI_LINEOP_REPLACED:
        if (op->text && goLine(doc, op->line) && ediReplaceLine(doc, op->length, op->text)) setJoined(doc, op->flags);
        break;
      case EDI_LINEOP_INSERTED:
        deleteLineAt(doc, op->line + 1);
        break;
      case EDI_LINEOP_DELETED:
        if (op->text) insertLineAt(doc, op->line, op->text, op->length, op->flags);
        break;
      case EDI_LINEOP_TEMP:
        if (doc->lineCount > 1) deleteLineAt(doc, op->line);
        break;
      default:
        break;
    }
    BasFree(op->text);
    BasFree(op);
  }
}

void setRestoredState(EdiDoc* doc, DWORD saved) {
  std::atomic_ref<DWORD> s = ediState(doc);
  DWORD old = s.load();
  while (!s.compare_exchange_weak(old, (old & ~kRestoredBits) | (saved & kRestoredBits))) {
  }
}

bool hadSelection(DWORD state) { return (state & EDI_STATE_SELECTION) != 0; }

// Restores the snapshot with the caret at (line, col) instead of its own.
void restoreAt(EdiDoc* doc, const EdiCaretState* snap, int line, int col) {
  EdiCaretState s = *snap;
  s.curLine = line;
  s.caretCol = col;
  ediRestoreSnapshot(doc, &s);
}

void undoRecord(EdiDoc* doc, EdiUndoRecord* r);

// Pops and undoes the newest record; false when the list is empty.
bool undoOne(EdiDoc* doc) {
  EdiUndoRecord* r = doc->undo;
  if (!r) return false;
  doc->undo = r->next;
  if (r == gOpenList) gOpenList = nullptr;
  undoRecord(doc, r);
  return true;
}

void undoGroup(EdiDoc* doc, int count) {
  for (int k = 0; k < count && undoOne(doc); k++) {
  }
}

void undoRecord(EdiDoc* doc, EdiUndoRecord* r) {
  const EdiCaretState& snap = r->snap;
  auto& e = r->u.edit;
  switch (r->kind) {
    case EDI_UNDO_CARET: {
      bool before = ediHas(doc, EDI_STATE_SELECTION);
      ediRestoreSnapshot(doc, &snap);
      if (before || hadSelection(snap.state)) ediRepaintAll(doc);
      break;
    }
    case EDI_UNDO_TYPED:
      if (removeTyped(doc, r->u.typed.line, r->u.typed.index, r->u.typed.count)) {
        ediComputeStates(doc);
        restoreAt(doc, &snap, r->u.typed.line, r->u.typed.col);
        ediRepaintFrom(doc, r->u.typed.line);
      }
      break;
    case EDI_UNDO_DELETEKEY: {
      bool done;
      if (e.byte != '\r')
        done = insertBytes(doc, snap.curLine, e.index, &e.byte, 1);
      else if (e.index >= 0)
        done = splitLine(doc, snap.curLine, e.index, e.flags);
      else
        done = insertLineAt(doc, snap.curLine, "", 0, e.flags);
      if (done) {
        ediComputeStates(doc);
        ediRestoreSnapshot(doc, &snap);
        ediRepaintFrom(doc, snap.curLine);
      }
      break;
    }
    case EDI_UNDO_DELLINE:
      // The only line of a document was deleted: the empty line left in its place gets the text
      // back (another line would be one too many).
      if (e.count == 1 && doc->lineCount == 1 && goLine(doc, 0) && curLength(doc) == 0
              ? refillOnlyLine(doc, e.text, e.length, e.flags)
              : insertLineAt(doc, snap.curLine, e.text, e.length, e.flags)) {
        ediRestoreSnapshot(doc, &snap);
        ediComputeStates(doc);
        ediRepaintAll(doc);
      }
      break;
    case EDI_UNDO_ENTER:
      // The line was cut in two: the second part goes and the first gets the old text back.
      if (goLine(doc, e.line + 1) && ediDeleteLines(doc, 1) && goLine(doc, e.line) &&
          ediReplaceLine(doc, e.length, e.text)) {
        setJoined(doc, e.flags);
        ediComputeStates(doc);
        ediRestoreSnapshot(doc, &snap);
        ediRepaintFrom(doc, e.line);
      }
      break;
    case EDI_UNDO_BACKSPACE:
      if (goLine(doc, snap.curLine)) {
        int index = ediIndexOfColumn(doc, snap.caretCol, nullptr);
        if (insertBytes(doc, snap.curLine, index, &e.byte, 1)) {
          ediComputeStates(doc);
          restoreAt(doc, &snap, snap.curLine, ediColumnOfIndex(doc, index + 1));
          ediRepaintFrom(doc, snap.curLine);
        }
      }
      break;
    case EDI_UNDO_RESTLINE:
      if (appendBytes(doc, snap.curLine, e.text, e.length)) {
        ediComputeStates(doc);
        ediRestoreSnapshot(doc, &snap);
        ediRepaintAll(doc);
      }
      break;
    case EDI_UNDO_REPLACE:
      if (goLine(doc, e.line)) {
        int n = curLength(doc);
        if (e.index >= 0 && e.count >= 0 && e.index + e.count <= n && n - e.count + e.length <= EDI_MAX_LINE) {
          char buf[EDI_MAX_LINE];
          std::memcpy(buf, doc->curNode->text, static_cast<size_t>(e.index));
          std::memcpy(buf + e.index, e.text, static_cast<size_t>(e.length));
          std::memcpy(buf + e.index + e.length, doc->curNode->text + e.index + e.count,
                      static_cast<size_t>(n - e.index - e.count));
          if (ediReplaceLine(doc, n - e.count + e.length, buf)) {
            ediRestoreSnapshot(doc, &snap);
            ediComputeStates(doc);
            ediRepaintAll(doc);
          }
        }
      }
      break;
    case EDI_UNDO_REPLGROUP:
      undoGroup(doc, e.count);
      break;
    case EDI_UNDO_HEXDIGIT:
      if (goLine(doc, r->u.hex.line)) {
        int n = curLength(doc);
        int d = r->u.hex.digitCol, c = r->u.hex.charCol;
        if (d >= 0 && d < n) {
          char buf[EDI_MAX_LINE];
          std::memcpy(buf, doc->curNode->text, static_cast<size_t>(n));
          buf[d] = r->u.hex.oldDigit;
          if (c >= 0 && c < n) buf[c] = r->u.hex.oldChar;
          if (ediReplaceLine(doc, n, buf)) {
            ediRestoreSnapshot(doc, &snap);
            ediRepaintAll(doc);
          }
        }
      }
      break;
    case EDI_UNDO_LINELIST:
      undoLineOps(doc, r);
      ediRestoreSnapshot(doc, &snap);
      ediComputeStates(doc);
      ediRepaintAll(doc);
      break;
    case EDI_UNDO_STRIPLINE:
      if (appendBytes(doc, e.line, e.text, e.length)) ediRepaintFrom(doc, e.line);
      break;
    case EDI_UNDO_STRIPGROUP:
      undoGroup(doc, e.count);
      ediRestoreSnapshot(doc, &snap);
      ediRepaintAll(doc);
      break;
    default:
      break;
  }
  if (r->kind != EDI_UNDO_CARET) ediSetScrollRange(doc);
  freeRecord(r);
}

}  // namespace

void ediTakeSnapshot(EdiDoc* doc, EdiCaretState* snap) {
  snap->caretCol = doc->caretCol;
  snap->curLine = doc->curLine;
  snap->anchorCol = doc->anchorCol;
  snap->anchorLine = doc->anchorLine;
  snap->selStartCol = doc->selStartCol;
  snap->selStartLine = doc->selStartLine;
  snap->selEndCol = doc->selEndCol;
  snap->selEndLine = doc->selEndLine;
  snap->state = ediState(doc).load();
  snap->homeCount = doc->homeCount;
  snap->endCount = doc->endCount;
}

void ediRestoreSnapshot(EdiDoc* doc, const EdiCaretState* snap) {
  int line = snap->curLine;
  if (line >= doc->lineCount) line = doc->lineCount - 1;
  if (line < 0) line = 0;
  EdiGoLine(doc, line);
  int col = snap->caretCol;
  doc->caretCol = col < 0 ? 0 : col >= EDI_MAX_LINE ? EDI_MAX_LINE - 1 : col;
  doc->anchorCol = snap->anchorCol;
  doc->anchorLine = snap->anchorLine;
  doc->selStartCol = snap->selStartCol;
  doc->selStartLine = snap->selStartLine;
  doc->selEndCol = snap->selEndCol;
  doc->selEndLine = snap->selEndLine;
  setRestoredState(doc, snap->state);
  doc->homeCount = snap->homeCount;
  doc->endCount = snap->endCount;
  ediScrollCaretIntoView(doc);
  ediPlaceCaret(doc);
}

void ediPushCaret(EdiDoc* doc, const EdiCaretState* snap) {
  EdiUndoRecord* r = newRecord(doc, EDI_UNDO_CARET);
  if (!r) return;
  r->snap = *snap;
  push(doc, r);
}

void ediPushTyped(EdiDoc* doc, int line, int col, int index, int count) {
  EdiUndoRecord* r = newRecord(doc, EDI_UNDO_TYPED);
  if (!r) return;
  r->u.typed.line = line;
  r->u.typed.col = col;
  r->u.typed.index = index;
  r->u.typed.count = count;
  r->u.typed.extra = 0;
  push(doc, r);
}

void ediPushDeleteKey(EdiDoc* doc, const EdiCaretState* snap, char byte, int index, WORD flags) {
  EdiUndoRecord* r = newRecord(doc, EDI_UNDO_DELETEKEY);
  if (!r) return;
  r->snap = *snap;
  r->u.edit.byte = byte;
  r->u.edit.index = index;
  r->u.edit.flags = flags;
  push(doc, r);
}

void ediPushDeletedLine(EdiDoc* doc, const EdiCaretState* snap, LPCSTR text, int length, WORD flags) {
  EdiUndoRecord* r = textRecord(doc, EDI_UNDO_DELLINE, text, length);
  if (!r) return;
  r->snap = *snap;
  r->u.edit.flags = flags;
  r->u.edit.count = doc->lineCount == 1 ? 1 : 0;  // the document's only line
  push(doc, r);
}

void ediPushEnter(EdiDoc* doc, const EdiCaretState* snap, int line, LPCSTR text, int length, WORD flags) {
  EdiUndoRecord* r = textRecord(doc, EDI_UNDO_ENTER, text, length);
  if (!r) return;
  r->snap = *snap;
  r->u.edit.line = line;
  r->u.edit.flags = flags;
  push(doc, r);
}

void ediPushBackspace(EdiDoc* doc, const EdiCaretState* snap, char byte) {
  EdiUndoRecord* r = newRecord(doc, EDI_UNDO_BACKSPACE);
  if (!r) return;
  r->snap = *snap;
  r->u.edit.byte = byte;
  push(doc, r);
}

void ediPushRestOfLine(EdiDoc* doc, const EdiCaretState* snap, LPCSTR text, int length) {
  EdiUndoRecord* r = textRecord(doc, EDI_UNDO_RESTLINE, text, length);
  if (!r) return;
  r->snap = *snap;
  push(doc, r);
}

void ediPushReplace(EdiDoc* doc, const EdiCaretState* snap, int line, int index, int replLength, LPCSTR old,
                    int oldLength) {
  EdiUndoRecord* r = textRecord(doc, EDI_UNDO_REPLACE, old, oldLength);
  if (!r) return;
  r->snap = *snap;
  r->u.edit.line = line;
  r->u.edit.index = index;
  r->u.edit.count = replLength;
  push(doc, r);
}

void ediPushGroup(EdiDoc* doc, int kind, int count) {
  if (kind != EDI_UNDO_REPLGROUP && kind != EDI_UNDO_STRIPGROUP) return;
  EdiUndoRecord* r = newRecord(doc, kind);
  if (!r) return;
  r->u.edit.count = count;
  push(doc, r);
}

void ediPushHexDigit(EdiDoc* doc, int line, int digitCol, char oldDigit, int charCol, char oldChar) {
  EdiUndoRecord* r = newRecord(doc, EDI_UNDO_HEXDIGIT);
  if (!r) return;
  r->u.hex.line = line;
  r->u.hex.digitCol = digitCol;
  r->u.hex.oldDigit = oldDigit;
  r->u.hex.charCol = charCol;
  r->u.hex.oldChar = oldChar;
  push(doc, r);
}

void ediOpenLineList(EdiDoc* doc) {
  EdiUndoRecord* r = newRecord(doc, EDI_UNDO_LINELIST);
  gOpenList = r;
  if (r) push(doc, r);
}

void ediRecordLine(EdiDoc* doc, int kind, int line, LPCSTR text, int length, WORD flags) {
  EdiUndoRecord* r = doc->undo;
  if (!r || r != gOpenList || r->kind != EDI_UNDO_LINELIST) return;
  if (kind < EDI_LINEOP_REPLACED || kind > EDI_LINEOP_TEMP) return;
  EdiUndoLineOp* op = static_cast<EdiUndoLineOp*>(BasClearAlloc(sizeof(EdiUndoLineOp), TRUE));
  if (!op) return;
  op->kind = kind;
  op->line = line;
  if (kind == EDI_LINEOP_REPLACED || kind == EDI_LINEOP_DELETED) {
    if (!text) {  // the current line
      text = doc->curNode->text;
      length = doc->curNode->length;
      flags = doc->curNode->flags;
    }
    if (length < 0) length = 0;
    if (length > EDI_MAX_LINE) length = EDI_MAX_LINE;
    op->text = copyText(text, length);
    if (!op->text) {
      BasFree(op);
      return;
    }
    op->length = length;
    op->flags = flags;
  }
  op->next = r->u.lineOps;
  r->u.lineOps = op;
}

void ediPushStripped(EdiDoc* doc, int line, LPCSTR chars, int count) {
  EdiUndoRecord* r = textRecord(doc, EDI_UNDO_STRIPLINE, chars, count);
  if (!r) return;
  r->u.edit.line = line;
  push(doc, r);
}

void ediDropNewestUndo(EdiDoc* doc) {
  if (EdiUndoRecord* r = doc->undo) {
    doc->undo = r->next;
    freeRecord(r);
  }
}

void ediFreeUndo(EdiDoc* doc) {
  while (EdiUndoRecord* r = doc->undo) {
    doc->undo = r->next;
    freeRecord(r);
  }
}

extern "C" void WINAPI EdiUndo(EdiDoc* doc) {
  if (!doc) return;
  if (ediHas(doc, EDI_STATE_NOEDIT)) {
    ediBeep();
    return;
  }
  if (!undoOne(doc)) return;
  ediShowModified(doc);
}
