// Keys, typed characters and the mouse in the text window: caret moves, typing, Delete,
// Backspace and Enter, selections by mouse and drag auto-scroll, the wheel; and the typing into a
// running program's input.
#include "edint.h"

#include <cstring>
#include <vector>

namespace {

// A double click was seen since the last button-up; the wheel's accumulated delta.
bool gDblClk = false;
int gWheel = 0;

// Timer ids of the drag auto-scroll and their state bits.
const UINT kTimerDown = 1, kTimerUp = 2, kTimerRight = 3, kTimerLeft = 4;
const DWORD kTimerBits[5] = {0, EDI_STATE_VSCROLL_DOWN, EDI_STATE_VSCROLL_UP, EDI_STATE_HSCROLL_R, EDI_STATE_HSCROLL_L};
const DWORD kAllTimerBits = EDI_STATE_VSCROLL_DOWN | EDI_STATE_VSCROLL_UP | EDI_STATE_HSCROLL_R | EDI_STATE_HSCROLL_L;

bool held(int vk) { return GetKeyState(vk) < 0; }

int lineLength(EdiDoc* doc) { return doc->curNode->length; }

// The byte index of the caret's column and, when the caret lies inside the span of a tab (the
// index is then the byte after it), how many columns of the tab lie before the caret (else 0).
struct CaretByte {
  int index;
  int inTab;
};
CaretByte caretByte(EdiDoc* doc) {
  CaretByte c{ediIndexOfColumn(doc, doc->caretCol, nullptr), 0};
  int n = lineLength(doc);
  if (c.index > 0 && c.index <= n && doc->curNode->text[c.index - 1] == '\t' &&
      ediColumnOfIndex(doc, c.index) > doc->caretCol)
    c.inTab = doc->caretCol - ediColumnOfIndex(doc, c.index - 1);
  return c;
}

int clampCol(int col) { return col < 0 ? 0 : col >= EDI_MAX_LINE ? EDI_MAX_LINE - 1 : col; }

bool isCFamily(EdiDoc* doc) { return ediHas(doc, EDI_STATE_C | EDI_STATE_CPP | EDI_STATE_NSIS); }

// What an insertion or deletion of ch at byte index at of the current line (the bytes around it
// are its neighbours) repaints: the whole
// window after recomputing the colouring states when the edit may open or close a comment or
// string, the whole window when it touches a line continuation, else the current row.
void recolour(EdiDoc* doc, char ch, int at) {
  const char* t = doc->curNode->text;
  int n = lineLength(doc);
  char before = at > 0 && at - 1 < n ? t[at - 1] : 0;
  char at0 = at >= 0 && at < n ? t[at] : 0;
  char after = at >= 0 && at + 1 < n ? t[at + 1] : 0;
  auto in = [](char c, const char* set) { return c && std::strchr(set, c); };
  auto touches = [&](const char* set) { return in(ch, set) || in(before, set) || in(at0, set) || in(after, set); };
  if ((isCFamily(doc) || ediHas(doc, EDI_STATE_ASM)) && touches("*/")) {
    ediComputeStatesFrom(doc, doc->curLine, 1);  // the lines below as far as their states change
    ediRepaintAll(doc);
  } else if (ediHas(doc, EDI_STATE_LANGUAGE) && touches("\"'/{}")) {
    ediComputeStatesFrom(doc, doc->curLine, 1);
    ediRepaintAll(doc);
  } else if (isCFamily(doc) && n > 0 && (t[n - 1] == '\\' || (at > 0 && at - 1 < n && t[at - 1] == '\\') || ch == '\\')) {
    ediRepaintAll(doc);
  } else {
    ediRepaintRow(doc);
  }
}

// After a move key or a caret move by mouse: a selection follows the caret (Brief or Shift) or
// goes away.  A move never starts one.
void selectionAfterMove(EdiDoc* doc) {
  if (!ediHas(doc, EDI_STATE_SELECTION)) return;
  if (ediOption(EDI_OPT_BRIEF) || held(VK_SHIFT))
    ediExtendSelection(doc);
  else
    ediRemoveSelection(doc);
}

// ---- Delete -----------------------------------------------------------------------------------

void deleteKey(EdiDoc* doc, bool record) {
  if (ediHas(doc, EDI_STATE_SELECTION)) {
    EdiClear(doc);
    return;
  }
  if (ediHas(doc, EDI_STATE_BINARY)) {  // the hex view's text is changed only digit by digit
    ediBeep();
    return;
  }
  CaretByte c = caretByte(doc);
  if (c.inTab) {
    ediBeep();
    return;
  }
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  int n = lineLength(doc);
  int line = doc->curLine;
  WORD flags = doc->curNode->flags;
  if (n == 0 && doc->caretCol == 0 && doc->lineCount > 1) {
    if (!ediDeleteLines(doc, 1)) return;  // after the last line the caret moves up
    if (record) ediPushDeleteKey(doc, &snap, '\r', -1, flags);
    ediRepaintFrom(doc, doc->curLine);
    ediSetScrollRange(doc);
  } else if (c.index < n) {
    char byte = doc->curNode->text[c.index];
    char buf[EDI_MAX_LINE];
    std::memcpy(buf, doc->curNode->text, static_cast<size_t>(n));
    std::memmove(buf + c.index, buf + c.index + 1, static_cast<size_t>(n - c.index - 1));
    if (!ediReplaceLine(doc, n - 1, buf)) return;
    if (record) ediPushDeleteKey(doc, &snap, byte, c.index, flags);
    recolour(doc, byte, c.index);
  } else if (line < doc->lineCount - 1) {
    // Join with the next line, right after this line's text; refused when the result would not
    // fit a line (nothing is cut).
    EdiLine* next = doc->curNode->next;
    if (n + next->length > EDI_MAX_LINE) {
      ediBeep();
      return;
    }
    char buf[EDI_MAX_LINE];
    std::memcpy(buf, doc->curNode->text, static_cast<size_t>(n));
    std::memcpy(buf + n, next->text, next->length);
    int total = n + next->length;
    WORD nextJoined = next->flags & EDI_LINE_JOINED;
    if (!ediReplaceLine(doc, total, buf)) return;
    EdiGoDown(doc, 1);
    ediDeleteLines(doc, 1);
    EdiGoLine(doc, line);
    doc->curNode->flags = static_cast<WORD>((doc->curNode->flags & ~EDI_LINE_JOINED) | nextJoined);
    if (record) ediPushDeleteKey(doc, &snap, '\r', n, flags);
    ediComputeStatesFrom(doc, line, 1);
    ediRepaintFrom(doc, line);
    ediSetScrollRange(doc);
  } else {
    return;
  }
  ediMarkModified(doc);
}

// ---- typing -----------------------------------------------------------------------------------

// Inserts count bytes at the caret (fill blanks first when the caret lies past the end; inside a
// tab's span the tab's columns before the caret become blanks and the tab follows the insertion):
// one undo record for all of it.  The byte index of the first inserted byte, or -1 (after a warning
// beep when the line would grow beyond 510 bytes).
int insertAtCaret(EdiDoc* doc, const char* bytes, int count, bool record) {
  CaretByte c = caretByte(doc);
  int n = lineLength(doc);
  const char* t = doc->curNode->text;
  char buf[EDI_MAX_LINE];
  int at, added;
  if (c.inTab) {
    at = c.index - 1;
    added = c.inTab + count;
  } else if (c.index > n) {
    at = n;
    added = c.index - n + count;
  } else {
    at = c.index;
    added = count;
  }
  if (n + added > EDI_MAX_LINE - 2) {
    ediBeep();
    return -1;
  }
  std::memcpy(buf, t, static_cast<size_t>(at));
  int blanks = added - count;
  std::memset(buf + at, ' ', static_cast<size_t>(blanks));
  std::memcpy(buf + at + blanks, bytes, static_cast<size_t>(count));
  std::memcpy(buf + at + added, t + at, static_cast<size_t>(n - at));
  if (record) ediPushTyped(doc, doc->curLine, doc->caretCol, at, added);
  if (!ediReplaceLine(doc, n + added, buf)) {
    if (record) ediDropNewestUndo(doc);
    return -1;
  }
  return at + blanks;
}

void moveRightAfterTyping(EdiDoc* doc, int to) {
  int from = doc->caretCol;
  doc->caretCol = clampCol(to);
  if (doc->caretCol >= doc->lastCol - 1 && doc->caretCol > from) ediScrollRight(doc, doc->caretCol - doc->lastCol + 2);
}

void backspace(EdiDoc* doc, bool record) {
  if (ediHas(doc, EDI_STATE_SELECTION) && !ediOption(EDI_OPT_BRIEF)) {
    EdiClear(doc);
    return;
  }
  if (doc->caretCol == 0) return;  // no join with the line above
  EdiCaretState before;
  ediTakeSnapshot(doc, &before);
  int past = caretByte(doc).index - lineLength(doc);
  if (past > 0) {
    // Past the end the line is first filled with blanks up to the caret, as typing fills it, and
    // the blank left of the caret is the byte deleted: the others stay, one undo step with it.
    int n = lineLength(doc), col = doc->caretCol;
    ediKeyDown(doc, VK_LEFT, false);
    if (past == 1) {
      if (record) ediPushCaret(doc, &before);  // the one fill blank is the one deleted
      return;
    }
    char buf[EDI_MAX_LINE];
    std::memcpy(buf, doc->curNode->text, static_cast<size_t>(n));
    std::memset(buf + n, ' ', static_cast<size_t>(past - 1));
    if (record) ediPushTyped(doc, doc->curLine, col, n, past - 1);
    if (!ediReplaceLine(doc, n + past - 1, buf)) {
      if (record) ediDropNewestUndo(doc);
      return;
    }
    recolour(doc, ' ', n);
    ediMarkModified(doc);
    return;
  }
  ediKeyDown(doc, VK_LEFT, false);
  CaretByte c = caretByte(doc);
  if (c.inTab) {
    doc->caretCol -= c.inTab;
    c.index--;
  }
  int n = lineLength(doc);
  if (c.index >= n) return;
  char byte = doc->curNode->text[c.index];
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  char buf[EDI_MAX_LINE];
  std::memcpy(buf, doc->curNode->text, static_cast<size_t>(n));
  std::memmove(buf + c.index, buf + c.index + 1, static_cast<size_t>(n - c.index - 1));
  if (!ediReplaceLine(doc, n - 1, buf)) return;
  if (record) ediPushBackspace(doc, &snap, byte);
  recolour(doc, byte, c.index);
  ediMarkModified(doc);
}

void enter(EdiDoc* doc, bool record) {
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  int n = lineLength(doc);
  int i = caretByte(doc).index;  // inside a tab: the byte after it
  if (i > n) i = n;              // fill blanks are not kept
  int line = doc->curLine;
  WORD flags = doc->curNode->flags;
  char old[EDI_MAX_LINE];
  std::memcpy(old, doc->curNode->text, static_cast<size_t>(n));
  // The second part goes in first, so that a failure leaves the line as it was.
  if (!ediInsertLine(doc, n - i, old + i)) return;
  doc->curNode->flags = static_cast<WORD>((doc->curNode->flags & ~EDI_LINE_JOINED) | (flags & EDI_LINE_JOINED));
  EdiGoUp(doc, 1);
  if (!ediReplaceLine(doc, i, old)) {
    EdiGoDown(doc, 1);
    ediDeleteLines(doc, 1);
    EdiGoLine(doc, line);
    return;
  }
  doc->curNode->flags &= static_cast<WORD>(~EDI_LINE_JOINED);  // this part now ends with a break
  if (record) ediPushEnter(doc, &snap, line, old, n, flags);
  EdiGoDown(doc, 1);
  doc->caretCol = 0;
  ediComputeStatesFrom(doc, line, 2);
  ediRepaintFrom(doc, line);
  ediSetScrollRange(doc);
  ediMarkModified(doc);
  ediScrollCaretIntoView(doc);
}

void typeChar(EdiDoc* doc, char ch, bool record) {
  int t = EdiGetTabSize();
  if (ch == '\t' && ediOption(EDI_OPT_EXPAND_TABS)) {
    int blanks = t - doc->caretCol % t;
    char buf[EDI_MAX_LINE];
    std::memset(buf, ' ', static_cast<size_t>(blanks));
    int at = insertAtCaret(doc, buf, blanks, record);
    if (at < 0) return;
    moveRightAfterTyping(doc, doc->caretCol + blanks);
    recolour(doc, ' ', at);
  } else {
    int at = insertAtCaret(doc, &ch, 1, record);
    if (at < 0) return;
    moveRightAfterTyping(doc, ch == '\t' ? (doc->caretCol / t + 1) * t : doc->caretCol + 1);
    recolour(doc, ch, at);
  }
  ediMarkModified(doc);
}

// ---- the mouse --------------------------------------------------------------------------------

void stopTimer(EdiDoc* doc, UINT id) {
  if (ediStateClear(doc, kTimerBits[id]) & kTimerBits[id])
    if (doc->hwndText) KillTimer(doc->hwndText, id);
}

void startTimer(EdiDoc* doc, UINT id) {
  if (!doc->hwndText) return;
  if (!(ediStateSet(doc, kTimerBits[id]) & kTimerBits[id])) SetTimer(doc->hwndText, id, 100, nullptr);
}

// Moves the caret to a point of the client area; while dragging, a point outside starts the
// auto-scroll timers and one inside stops them.
void caretToPoint(EdiDoc* doc, int x, int y, bool dragging) {
  int lh = ediLineHeight(), cw = ediCharWidth(), gw = ediGutterWidth(doc);
  if (lh < 1) lh = 1;
  if (cw < 1) cw = 1;
  if (y >= 0) {
    int line = doc->firstLine + y / lh;
    if (line < doc->lineCount) EdiGoLine(doc, line);
  }
  int col = doc->firstCol + ((x < gw ? gw : x) - gw) / cw;
  doc->caretCol = clampCol(col);
  if (dragging && doc->hwndText) {
    if (x >= doc->clientWidth) {
      stopTimer(doc, kTimerLeft);
      startTimer(doc, kTimerRight);
    } else if (x < 0) {
      stopTimer(doc, kTimerRight);
      startTimer(doc, kTimerLeft);
    } else {
      stopTimer(doc, kTimerRight);
      stopTimer(doc, kTimerLeft);
    }
    if (y < 0) {
      stopTimer(doc, kTimerDown);
      doc->scrollStep = ediDragSpeed(-y, lh);
      startTimer(doc, kTimerUp);
    } else if (y >= doc->clientHeight) {
      stopTimer(doc, kTimerUp);
      doc->scrollStep = ediDragSpeed(y - doc->clientHeight, lh);
      startTimer(doc, kTimerDown);
    } else {
      stopTimer(doc, kTimerUp);
      stopTimer(doc, kTimerDown);
    }
  }
  if (doc->curLine == doc->lastLine && doc->lastLine - doc->firstLine > 1) ediScrollDown(doc, 1);
}

void buttonDown(EdiDoc* doc, int x, int y, WPARAM keys) {
  if (doc->hwndText) SetFocus(doc->hwndText);
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  ediPushCaret(doc, &snap);
  caretToPoint(doc, x, y, false);
  if (ediHas(doc, EDI_STATE_SELECTION)) {
    bool extend = ediOption(EDI_OPT_BRIEF) ? !ediInSelection(doc, doc->curLine, doc->caretCol)
                                           : (keys & MK_SHIFT) != 0;
    if (extend)
      ediExtendSelection(doc);
    else
      ediRemoveSelection(doc);
  } else {
    int start = doc->caretCol, end = doc->caretCol;
    CaretByte c = caretByte(doc);
    if (c.inTab && !ediOption(EDI_OPT_EXPAND_TABS)) {
      start = ediColumnOfIndex(doc, c.index - 1);
      end = ediColumnOfIndex(doc, c.index) - 1;
    }
    doc->anchorLine = doc->selStartLine = doc->selEndLine = doc->curLine;
    doc->anchorCol = doc->selStartCol = start;
    doc->selEndCol = end;
    ediStateClear(doc, EDI_STATE_SEL_KINDS);
    if (x < ediGutterWidth(doc)) {
      int n = lineLength(doc);
      doc->selStartCol = doc->anchorCol = 0;
      doc->selEndCol = n > 0 ? ediColumnOfIndex(doc, n) - 1 : 0;
      ediStateSet(doc, EDI_STATE_SEL_LINE | EDI_STATE_DRAG);
      ediExtendSelection(doc);
    } else {
      ediStateSet(doc, (held(VK_MENU) ? EDI_STATE_SEL_COLUMN : EDI_STATE_SEL_STREAM) | EDI_STATE_DRAG);
    }
    if (doc->hwndText) SetCapture(doc->hwndText);
  }
  ediPlaceCaret(doc);
}

void mouseMove(EdiDoc* doc, int x, int y, LPARAM lParam) {
  if (ediHas(doc, EDI_STATE_DRAG)) {
    int line = doc->curLine, col = doc->caretCol;
    caretToPoint(doc, x, y, true);
    if (!ediHas(doc, EDI_STATE_SEL_LINE)) {
      DWORD kind = held(VK_MENU) ? EDI_STATE_SEL_COLUMN : EDI_STATE_SEL_STREAM;
      DWORD other = kind == EDI_STATE_SEL_COLUMN ? EDI_STATE_SEL_STREAM : EDI_STATE_SEL_COLUMN;
      if (!ediHas(doc, kind)) {
        ediStateClear(doc, other);
        ediStateSet(doc, kind);
        ediRepaintAll(doc);
      }
    }
    if (doc->curLine != line || doc->caretCol != col) ediExtendSelection(doc);
    ediPlaceCaret(doc);
  }
  if (doc->onMouseMove) doc->onMouseMove(doc, lParam);
}

void buttonUp(EdiDoc* doc, int x, int y) {
  if (ediHas(doc, EDI_STATE_DRAG)) {
    if (doc->hwndText && GetCapture() == doc->hwndText)
      ReleaseCapture();  // the capture loss ends the drag
    else
      ediCaptureLost(doc);
  }
  if (ediHas(doc, EDI_STATE_SELECTION)) {
    caretToPoint(doc, x, y, false);
    ediPlaceCaret(doc);
  }
  if (gDblClk) {
    gDblClk = false;
    if (doc->onDblClk) doc->onDblClk(doc);
  }
}

// ---- typing into a program's input ------------------------------------------------------------

// A writer for one handle: a bounded queue filled by the window's thread and written by a thread
// of its own, which may block on a full pipe.  The handle is a duplicate taken with the first
// byte, so that the owner may close its own meanwhile; the thread closes it and ends once the
// queue is empty (the reader then sees the end of its input when the owner's handle is closed
// too), and the next byte starts a new writer.
const int kQueueSize = 8192;
struct Sink {
  EdiDoc* doc;
  HANDLE source;  // the owner's handle the bytes were typed for
  HANDLE handle;  // our duplicate
  HANDLE thread;
  CRITICAL_SECTION lock;
  char ring[kQueueSize];
  int head, count;
  bool finished;   // the thread has ended (or is ending): no more bytes are taken
  bool overflow;   // bytes are being dropped (one beep for a run of them)
  bool broken;     // a write failed: the rest is dropped
};
std::vector<Sink*> gSinks;

DWORD WINAPI sinkThread(LPVOID param) {
  Sink* s = static_cast<Sink*>(param);
  char chunk[512];
  for (;;) {
    int n = 0;
    EnterCriticalSection(&s->lock);
    while (n < static_cast<int>(sizeof chunk) && s->count > 0) {
      chunk[n++] = s->ring[s->head];
      s->head = (s->head + 1) % kQueueSize;
      s->count--;
    }
    if (n == 0) {
      s->finished = true;
      CloseHandle(s->handle);
      s->handle = nullptr;
      LeaveCriticalSection(&s->lock);
      return 0;
    }
    bool broken = s->broken;
    LeaveCriticalSection(&s->lock);
    for (int off = 0; off < n && !broken;) {
      DWORD written = 0;
      if (!WriteFile(s->handle, chunk + off, static_cast<DWORD>(n - off), &written, nullptr) || written == 0)
        broken = true;
      off += static_cast<int>(written);
    }
    if (broken) {
      EnterCriticalSection(&s->lock);
      s->broken = true;
      LeaveCriticalSection(&s->lock);
    }
  }
}

void freeSink(Sink* s) {
  WaitForSingleObject(s->thread, INFINITE);  // it has finished: only its return is left
  CloseHandle(s->thread);
  DeleteCriticalSection(&s->lock);
  BasFree(s);
}

// Frees the writers whose threads have ended; the live one of doc for its handle, if any.
Sink* liveSink(EdiDoc* doc) {
  Sink* found = nullptr;
  for (size_t k = 0; k < gSinks.size();) {
    Sink* s = gSinks[k];
    EnterCriticalSection(&s->lock);
    bool finished = s->finished;
    LeaveCriticalSection(&s->lock);
    if (finished) {
      freeSink(s);
      gSinks.erase(gSinks.begin() + static_cast<ptrdiff_t>(k));
      continue;
    }
    if (s->doc == doc && s->source == doc->typeHandle) found = s;
    k++;
  }
  return found;
}

Sink* newSink(EdiDoc* doc) {
  Sink* s = static_cast<Sink*>(BasClearAlloc(sizeof(Sink), TRUE));
  if (!s) return nullptr;
  s->doc = doc;
  s->source = doc->typeHandle;
  if (!DuplicateHandle(GetCurrentProcess(), doc->typeHandle, GetCurrentProcess(), &s->handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    BasFree(s);
    return nullptr;
  }
  InitializeCriticalSection(&s->lock);
  return s;
}

bool startSink(Sink* s) {
  DWORD id = 0;
  s->thread = CreateThread(nullptr, 0, sinkThread, s, 0, &id);
  if (s->thread) return true;
  CloseHandle(s->handle);
  DeleteCriticalSection(&s->lock);
  BasFree(s);
  return false;
}

}  // namespace

// ---- exports of this file -----------------------------------------------------------------------

int ediDragSpeed(int distance, int lineHeight) {
  if (lineHeight < 1) lineHeight = 1;
  switch (distance / lineHeight) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 8;
    default: return 20;
  }
}

int ediWheelStep(int* accumulated, int delta, int wheelLines, int visible) {
  *accumulated -= delta;
  if (*accumulated < 120 && *accumulated > -120) return 0;
  int notches = *accumulated / 120;
  *accumulated %= 120;
  if (wheelLines <= 0) return 0;
  int step = wheelLines < visible - 1 ? wheelLines : visible - 1;
  if (step < 1) step = 1;
  return notches * step;
}

void ediKeyDown(EdiDoc* doc, UINT vk, bool record) {
  if (!doc) return;
  if (vk == VK_DELETE) {
    if (ediHas(doc, EDI_STATE_NOEDIT)) {
      ediBeep();
      return;
    }
    deleteKey(doc, record);
    doc->homeCount = doc->endCount = 0;
    ediPlaceCaret(doc);
    return;
  }
  EdiCaretState snap;
  ediTakeSnapshot(doc, &snap);
  bool brief = ediOption(EDI_OPT_BRIEF);
  bool jump = false;  // the caret may land outside the view: scroll it in
  int view = doc->lastLine - doc->firstLine;
  switch (vk) {
    case VK_PRIOR: {
      int n = doc->curLine < view ? doc->curLine : view;
      if (n > 0 && EdiGoUp(doc, n)) ediScrollUp(doc, n);
      break;
    }
    case VK_NEXT: {
      int below = doc->lineCount - doc->curLine - 1;
      int n = view < below ? view : below;
      if (n > 0 && EdiGoDown(doc, n)) ediScrollDown(doc, n);
      break;
    }
    case VK_HOME:
      doc->caretCol = 0;
      doc->endCount = 0;
      if (brief) {
        if (doc->homeCount == 1)
          EdiGoLine(doc, doc->firstLine);
        else if (doc->homeCount >= 2)
          EdiGoLine(doc, 0);
        if (doc->homeCount == 0 && doc->firstCol > 0) ediScrollLeft(doc, doc->firstCol);
        doc->homeCount++;
      }
      jump = true;
      break;
    case VK_END:
      doc->homeCount = 0;
      if (brief && doc->endCount == 1) {
        int line = doc->lastLine - 1;
        EdiGoLine(doc, line < 0 ? 0 : line >= doc->lineCount ? doc->lineCount - 1 : line);
        doc->caretCol = 0;
      } else if (brief && doc->endCount >= 2) {
        EdiGoLine(doc, doc->lineCount - 1);
        doc->caretCol = 0;
      } else {
        doc->caretCol = clampCol(ediColumnOfIndex(doc, lineLength(doc)));
      }
      if (brief) doc->endCount++;
      jump = true;
      break;
    case VK_LEFT:
      if (doc->caretCol > 0) {
        doc->caretCol--;
        if (doc->caretCol < doc->firstCol) ediScrollLeft(doc, 1);
      }
      break;
    case VK_RIGHT:
      if (doc->caretCol <= EDI_MAX_LINE - 2) {
        doc->caretCol++;
        if (doc->caretCol >= doc->lastCol) ediScrollRight(doc, 1);
      }
      break;
    case VK_UP:
      if (EdiGoUp(doc, 1) && doc->curLine < doc->firstLine) ediScrollUp(doc, 1);
      break;
    case VK_DOWN:
      if (EdiGoDown(doc, 1) && doc->curLine >= doc->lastLine) ediScrollDown(doc, 1);
      break;
    default:
      doc->homeCount = doc->endCount = 0;
      return;
  }
  selectionAfterMove(doc);
  if (vk != VK_HOME) doc->homeCount = 0;
  if (vk != VK_END) doc->endCount = 0;
  if (record && (doc->curLine != snap.curLine || doc->caretCol != snap.caretCol)) ediPushCaret(doc, &snap);
  if (jump)
    ediScrollCaretIntoView(doc);
  else
    ediPlaceCaret(doc);
}

void ediChar(EdiDoc* doc, UINT ch, bool record) {
  if (!doc) return;
  if (doc->typeHandle) {
    ediTypeToHandle(doc, static_cast<char>(ch));
    return;
  }
  // A control character typed with Ctrl held is a command key no accelerator took (Ctrl+A,
  // Ctrl+Z, ...): it never goes into the text.
  if ((ch < 0x20 || ch == 0x7F) && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) return;
  if (ediHas(doc, EDI_STATE_NOEDIT)) {
    ediBeep();
    return;
  }
  if (ediHas(doc, EDI_STATE_BINARY)) {
    ediHexTypeChar(doc, static_cast<char>(ch));
    return;
  }
  switch (ch) {
    case 8:
      backspace(doc, record);
      break;
    case 13:
      enter(doc, record);
      break;
    case 27:
      ediRemoveSelection(doc);
      return;
    case 0:
    case 10:  // a line holds no line breaks
      return;
    default:
      if (ch > 0xFF) return;
      typeChar(doc, static_cast<char>(ch), record);
      break;
  }
  ediPlaceCaret(doc);
}

bool ediMouse(EdiDoc* doc, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!doc) return false;
  int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  switch (msg) {
    case WM_LBUTTONDOWN:
      buttonDown(doc, x, y, wParam);
      return true;
    case WM_MOUSEMOVE:
      mouseMove(doc, x, y, lParam);
      return true;
    case WM_LBUTTONUP:
      buttonUp(doc, x, y);
      return true;
    case WM_LBUTTONDBLCLK:
      gDblClk = true;
      return true;
    case WM_RBUTTONDOWN: {
      if (doc->hwndText) SetFocus(doc->hwndText);
      EdiCaretState snap;
      ediTakeSnapshot(doc, &snap);
      ediPushCaret(doc, &snap);
      caretToPoint(doc, x, y, false);
      ediPlaceCaret(doc);
      return false;  // the owner shows its menu
    }
    case WM_MOUSEWHEEL: {
      if (LOWORD(wParam) & (MK_SHIFT | MK_CONTROL)) return false;
      UINT lines = 3;
      if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
      int n = ediWheelStep(&gWheel, static_cast<short>(HIWORD(wParam)), static_cast<int>(lines),
                           ediVisibleLines(doc));
      if (n && doc->hwndText) ediScrollV(doc->hwndText, EDI_SB_LINES, n);
      return true;
    }
    default:
      return false;
  }
}

void ediDragTimer(EdiDoc* doc, UINT id) {
  if (!doc || id < kTimerDown || id > kTimerLeft) return;
  switch (id) {
    case kTimerDown:
      ediScrollDown(doc, doc->scrollStep > 0 ? doc->scrollStep : 1);
      EdiGoLine(doc, doc->lastLine + 1 < doc->lineCount ? doc->lastLine + 1 : doc->lineCount - 1);
      break;
    case kTimerUp:
      ediScrollUp(doc, doc->scrollStep > 0 ? doc->scrollStep : 1);
      EdiGoLine(doc, doc->firstLine);
      break;
    case kTimerRight:
      ediScrollRight(doc, 1);
      doc->caretCol = clampCol(doc->lastCol);
      break;
    case kTimerLeft:
      ediScrollLeft(doc, 1);
      doc->caretCol = clampCol(doc->firstCol);
      break;
  }
  ediExtendSelection(doc);
  ediPlaceCaret(doc);
}

void ediCaptureLost(EdiDoc* doc) {
  if (!doc) return;
  for (UINT id = kTimerDown; id <= kTimerLeft; id++) stopTimer(doc, id);
  ediStateClear(doc, EDI_STATE_DRAG | kAllTimerBits);
}

void ediTypeToHandle(EdiDoc* doc, char ch) {
  if (!doc || !doc->typeHandle) return;
  // A writer that ends between the look-up and the byte takes no more: a new one is started.
  for (int attempt = 0; attempt < 2; attempt++) {
    Sink* s = liveSink(doc);
    bool fresh = false;
    if (!s) {
      s = newSink(doc);
      if (!s) {
        ediBeep();
        return;
      }
      fresh = true;
    }
    EnterCriticalSection(&s->lock);
    bool finished = s->finished;
    bool taken = !finished && !s->broken && s->count < kQueueSize;
    if (taken) {
      s->ring[(s->head + s->count) % kQueueSize] = ch;
      s->count++;
      s->overflow = false;
    }
    bool beep = !finished && !taken && !s->overflow;
    if (!finished && !taken) s->overflow = true;
    LeaveCriticalSection(&s->lock);
    if (fresh) {
      if (!startSink(s)) {
        ediBeep();
        return;
      }
      gSinks.push_back(s);
    }
    if (finished) continue;
    if (beep) ediBeep();
    return;
  }
}
