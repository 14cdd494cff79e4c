// The document record and its line store: the arena of line nodes with growth and compaction,
// the current-line cursor, and the primitive line operations (insert, replace, delete).
#include "edint.h"

#include <cstring>

EdiReallocFn ediArenaRealloc = BasRealloc;

namespace {

// Room at which a full arena grows after compaction: at least a quarter of what is live stays
// free, so that a document whose lines fill the arena (a long message pane) is not compacted again
// for every new node.
DWORD slackWanted(DWORD used, DWORD size) {
  DWORD quarter = used / 4;
  return quarter > size ? quarter : size;
}

// Moves a pointer into the arena by d bytes; the head (inside the record) and null stay.
void shift(EdiDoc* doc, EdiLine*& p, ptrdiff_t d) {
  if (p && p != ediHead(doc)) p = reinterpret_cast<EdiLine*>(reinterpret_cast<LPBYTE>(p) + d);
}

// Reallocates the arena to arenaSize + n bytes and fixes every live pointer into it.
bool arenaResize(EdiDoc* doc, DWORD n, EdiLine** carry) {
  if (n == 0) return true;
  if (n > 0x7FFFFFFFUL - doc->arenaSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  uintptr_t oldBase = reinterpret_cast<uintptr_t>(doc->arena);
  LPBYTE block = static_cast<LPBYTE>(ediArenaRealloc(doc->arena, doc->arenaSize + n));
  if (!block) return false;
  ptrdiff_t d = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(block) - oldBase);
  doc->arena = block;
  if (d != 0) {
    shift(doc, doc->head.next, d);
    shift(doc, doc->curNode, d);
    if (carry) shift(doc, *carry, d);
    for (EdiLine* p = doc->head.next; p; p = p->next) {
      shift(doc, p->next, d);
      shift(doc, p->prev, d);
    }
  }
  doc->arenaSize += n;
  return true;
}

// A node with room for c bytes, placed after the arena's last node; *after (the node the new
// one will follow) stays valid through compaction and growth.  Null when no room can be had.
EdiLine* arenaAlloc(EdiDoc* doc, DWORD c, EdiLine** after) {
  DWORD size = ediNodeSize(c);
  if (doc->arenaUsed + size > doc->arenaSize) {
    ediArenaCompact(doc, after);
    DWORD room = doc->arenaSize - doc->arenaUsed;
    DWORD want = slackWanted(doc->arenaUsed, size);
    if (room < want) {
      DWORD steps = (want - room + kEdiArenaStep - 1) / kEdiArenaStep;
      if (room < size) {
        if (!ediArenaGrow(doc, steps * kEdiArenaStep, after)) return nullptr;
      } else {
        arenaResize(doc, steps * kEdiArenaStep, after);  // only for slack: the node fits anyway
      }
    }
  }
  EdiLine* node = reinterpret_cast<EdiLine*>(doc->arena + doc->arenaUsed);
  doc->arenaUsed += size;
  node->next = nullptr;
  node->prev = *after;
  node->flags = 0;
  node->length = 0;
  node->capacity = static_cast<WORD>(c);
  return node;
}

// A new node holding the text, its flags taken from *after under mask; not linked yet.
EdiLine* newNode(EdiDoc* doc, EdiLine** after, int length, LPCSTR text, WORD mask) {
  if (length < 0) length = 0;
  if (length > EDI_MAX_LINE) length = EDI_MAX_LINE;
  // The text may lie in the arena itself (a line of this document), which may move.
  char copy[EDI_MAX_LINE];
  if (length > 0 && reinterpret_cast<const BYTE*>(text) >= doc->arena &&
      reinterpret_cast<const BYTE*>(text) < doc->arena + doc->arenaSize) {
    std::memcpy(copy, text, static_cast<size_t>(length));
    text = copy;
  }
  EdiLine* node = arenaAlloc(doc, static_cast<DWORD>(length), after);
  if (!node) return nullptr;
  if (length > 0) std::memcpy(node->text, text, static_cast<size_t>(length));
  node->length = static_cast<WORD>(length);
  node->flags = static_cast<WORD>((*after)->flags & mask);
  return node;
}

void linkAfter(EdiLine* p, EdiLine* node) {
  node->prev = p;
  node->next = p->next;
  if (p->next) p->next->prev = node;
  p->next = node;
}

}  // namespace

// ---- arena ----------------------------------------------------------------------------------

int ediArenaGrow(EdiDoc* doc, DWORD n, EdiLine** carry) {
  if (arenaResize(doc, n, carry)) return 1;
  ediBeep();
  return 0;
}

void ediArenaCompact(EdiDoc* doc, EdiLine** carry) {
  LPBYTE base = doc->arena;
  DWORD used = doc->arenaUsed;
  EdiLine* head = ediHead(doc);

  // 1. Forwarding addresses of the live nodes into their prev fields.
  DWORD live = 0;
  for (DWORD pos = 0; pos < used;) {
    EdiLine* n = reinterpret_cast<EdiLine*>(base + pos);
    DWORD size = ediNodeSize(n->capacity);
    if (n->prev) {
      n->prev = reinterpret_cast<EdiLine*>(base + live);
      live += size;
    }
    pos += size;
  }
  // 2. The carried insertion point and the current node.
  if (carry && *carry != head) *carry = (*carry)->prev;
  EdiLine* cur = doc->curNode ? doc->curNode->prev : nullptr;
  // 3. Each next to the forwarding address of its successor (the list is walked at the old
  // addresses, which still hold the nodes).
  for (EdiLine* n = head; n;) {
    EdiLine* succ = n->next;
    n->next = succ ? succ->prev : nullptr;
    n = succ;
  }
  // 4. Slide the live nodes down, in arena order.
  for (DWORD pos = 0; pos < used;) {
    EdiLine* n = reinterpret_cast<EdiLine*>(base + pos);
    DWORD size = ediNodeSize(n->capacity);
    if (n->prev && n->prev != n) std::memmove(n->prev, n, size);
    pos += size;
  }
  // 5. Rebuild every prev from the list.
  EdiLine* prev = head;
  for (EdiLine* n = head->next; n; n = n->next) {
    n->prev = prev;
    prev = n;
  }
  doc->curNode = cur;
  doc->arenaUsed = live;
}

// ---- documents ------------------------------------------------------------------------------

EdiDoc* ediNewDocument(void) {
  EdiDocBlock* block = static_cast<EdiDocBlock*>(BasClearAlloc(sizeof(EdiDocBlock), TRUE));
  if (!block) return nullptr;
  EdiDoc* doc = &block->doc;  // first in the block: freed through the same address
  doc->arena = static_cast<LPBYTE>(BasAlloc(kEdiArenaStep));
  if (!doc->arena) {
    BasFree(doc);
    return nullptr;
  }
  doc->arenaSize = kEdiArenaStep - 1;
  doc->head.next = nullptr;
  if (!ediResetText(doc)) {
    BasFree(doc->arena);
    BasFree(doc);
    return nullptr;
  }
  return doc;
}

void ediFreeDocument(EdiDoc* doc) {
  if (!doc) return;
  ediFreeUndo(doc);
  BasFree(doc->arena);
  BasFree(doc);
}

int ediResetText(EdiDoc* doc) {
  EdiLine* after = ediHead(doc);
  EdiLine* node = arenaAlloc(doc, 0, &after);
  if (!node) return 0;
  doc->head.next = nullptr;
  linkAfter(ediHead(doc), node);
  node->flags = 0;
  doc->curNode = node;
  doc->curLine = 0;
  doc->lineCount = 1;
  return 1;
}

// ---- line operations ------------------------------------------------------------------------

int ediInsertLine(EdiDoc* doc, int length, LPCSTR text) {
  EdiLine* after = doc->curNode;
  EdiLine* node = newNode(doc, &after, length, text, EDI_LINE_COLOR_STATE | EDI_LINE_IN_COMMENT);
  if (!node) return 0;
  linkAfter(after, node);
  doc->curNode = node;
  doc->curLine++;
  doc->lineCount++;
  return 1;
}

int ediReplaceLine(EdiDoc* doc, int length, LPCSTR text) {
  if (length < 0) length = 0;
  if (length > EDI_MAX_LINE) length = EDI_MAX_LINE;
  EdiLine* cur = doc->curNode;
  if (length == cur->capacity) {
    if (length > 0) std::memmove(cur->text, text, static_cast<size_t>(length));
    cur->length = static_cast<WORD>(length);
    return 1;
  }
  EdiLine* after = cur;
  EdiLine* node = newNode(doc, &after, length, text,
                          EDI_LINE_COLOR_STATE | EDI_LINE_IN_COMMENT | EDI_LINE_MARKS | EDI_LINE_FLASH |
                              EDI_LINE_HILITE | EDI_LINE_JOINED);
  if (!node) return 0;
  cur = after;  // the current node, wherever compaction or growth put it
  node->prev = cur->prev;
  node->next = cur->next;
  cur->prev->next = node;
  if (cur->next) cur->next->prev = node;
  cur->prev = nullptr;
  doc->curNode = node;
  return 1;
}

int ediDeleteLines(EdiDoc* doc, int n) {
  if (n == 0) return 1;
  if (n < 0 || n > doc->lineCount - doc->curLine) return 0;
  EdiLine* pred = doc->curNode->prev;
  EdiLine* p = doc->curNode;
  for (int i = 0; i < n; i++) {
    EdiLine* next = p->next;
    p->prev = nullptr;
    p = next;
  }
  pred->next = p;
  if (p) {
    p->prev = pred;
    doc->curNode = p;
    doc->lineCount -= n;
  } else if (doc->curLine > 0) {
    doc->curNode = pred;
    doc->curLine--;
    doc->lineCount -= n;
  } else {
    doc->lineCount = 0;
    ediResetText(doc);  // the arena now holds nothing live, so the node always fits
  }
  return 1;
}

// ---- columns --------------------------------------------------------------------------------

int ediColumnOfIndex(EdiDoc* doc, int index) {
  int t = EdiGetTabSize();
  const EdiLine* line = doc->curNode;
  int n = index < line->length ? index : line->length;
  int col = 0;
  for (int i = 0; i < n; i++) col = line->text[i] == '\t' ? (col / t + 1) * t : col + 1;
  if (index > line->length) col += index - line->length;
  return col;
}

int ediIndexOfColumn(EdiDoc* doc, int column, int* remainder) {
  int t = EdiGetTabSize();
  const EdiLine* line = doc->curNode;
  int col = 0, i = 0;
  bool tab = false;
  while (col < column && i < line->length) {
    tab = line->text[i] == '\t';
    col = tab ? (col / t + 1) * t : col + 1;
    i++;
  }
  if (remainder) *remainder = tab ? column % t : 0;
  return col < column ? i + (column - col) : i;
}

// ---- state word -----------------------------------------------------------------------------

DWORD ediStateSet(EdiDoc* doc, DWORD bits) { return ediState(doc).fetch_or(bits); }
DWORD ediStateClear(EdiDoc* doc, DWORD bits) { return ediState(doc).fetch_and(~bits); }

void ediBeep(void) { MessageBeep(MB_ICONWARNING); }

// ---- exports --------------------------------------------------------------------------------

extern "C" {

int WINAPI EdiGoUp(EdiDoc* doc, int n) {
  if (!doc || n < 0 || n > doc->curLine) return 0;
  for (int i = 0; i < n; i++) doc->curNode = doc->curNode->prev;
  doc->curLine -= n;
  return 1;
}

int WINAPI EdiGoDown(EdiDoc* doc, int n) {
  if (!doc || n < 0 || n >= doc->lineCount - doc->curLine) return 0;
  for (int i = 0; i < n; i++) doc->curNode = doc->curNode->next;
  doc->curLine += n;
  return 1;
}

int WINAPI EdiGoLine(EdiDoc* doc, int line) {
  if (!doc || line < 0 || line >= doc->lineCount) return 0;
  return line < doc->curLine ? EdiGoUp(doc, doc->curLine - line) : EdiGoDown(doc, line - doc->curLine);
}

LPCSTR WINAPI EdiGetLine(EdiDoc* doc, int* length, LPSTR buffer) {
  if (!doc) return nullptr;
  const EdiLine* line = doc->curNode;
  if (length) *length = line->length;
  if (buffer && line->length) std::memcpy(buffer, line->text, line->length);
  return line->text;
}

int WINAPI EdiCalculateCursorCol(EdiDoc* doc, int line, int index) {
  if (!doc) return 0;
  EdiLine* node = doc->curNode;
  LONG cur = doc->curLine;
  EdiGoLine(doc, line);
  int col = ediColumnOfIndex(doc, index);
  doc->curNode = node;
  doc->curLine = cur;
  return col;
}

int WINAPI EdiCalculateFilePosition(EdiDoc* doc, int line, int index, int* fileLine, int* fileColumn) {
  if (fileLine) *fileLine = line;
  if (fileColumn) *fileColumn = index;
  if (!doc || line < 0 || line >= doc->lineCount) return 0;
  // Pieces of one line of the file: every piece but the last is marked as joined to the next.
  int row = 0;
  const EdiLine* first = doc->head.next;
  const EdiLine* n = first;
  for (int i = 0; n && i < line; i++, n = n->next) {
    if (!(n->flags & EDI_LINE_JOINED)) {
      row++;
      first = n->next;
    }
  }
  if (!n) return 0;
  int t = EdiGetTabSize();
  int col = 0;
  for (const EdiLine* p = first; p; p = p->next) {
    int end = p == n ? (index < p->length ? index : p->length) : p->length;
    for (int i = 0; i < end; i++) col = p->text[i] == '\t' ? (col / t + 1) * t : col + 1;
    if (p == n) break;
  }
  if (index > n->length) col += index - n->length;
  if (fileLine) *fileLine = row;
  if (fileColumn) *fileColumn = col;
  return 1;
}

int WINAPI EdiFindFilePosition(EdiDoc* doc, int fileLine, int fileColumn, int* line, int* column) {
  if (line) *line = fileLine;
  if (column) *column = fileColumn;
  if (!doc || fileLine < 0) return 0;
  int row = 0, index = 0;
  const EdiLine* n = doc->head.next;
  for (; n && row < fileLine; n = n->next, index++)
    if (!(n->flags & EDI_LINE_JOINED)) row++;
  if (!n) return 0;
  // Along the pieces of the file's line to the piece that holds the column.
  int t = EdiGetTabSize();
  int col = 0;
  for (;;) {
    int pieceCol = 0, i = 0;
    for (; i < n->length && col < fileColumn; i++) {
      bool tab = n->text[i] == '\t';
      col = tab ? (col / t + 1) * t : col + 1;
      pieceCol = tab ? (pieceCol / t + 1) * t : pieceCol + 1;
    }
    bool more = (n->flags & EDI_LINE_JOINED) && n->next;
    if (i < n->length || !more) {
      if (line) *line = index;
      if (column) *column = pieceCol + (col < fileColumn ? fileColumn - col : 0);
      return 1;
    }
    n = n->next;
    index++;
  }
}

int WINAPI EdiGetLineCol(EdiDoc* doc, int* line, int* column) {
  if (!doc) return 0;
  if (line) *line = doc->curLine;
  if (column) *column = doc->caretCol;
  return 1;
}

LPSTR WINAPI EdiGetFileName(EdiDoc* doc) { return doc ? doc->fileName : nullptr; }

EdiDoc* WINAPI EdiSetFlags(EdiDoc* doc, DWORD flags) {
  if (doc) doc->ideFlags = flags;
  return doc;
}

DWORD WINAPI EdiGetFlags(EdiDoc* doc) { return doc ? doc->ideFlags : 0; }

EdiDoc* WINAPI EdiSetParam(EdiDoc* doc, DWORD param) {
  if (doc) doc->param = param;
  return doc;
}

DWORD WINAPI EdiGetParam(EdiDoc* doc) { return doc ? doc->param : 0; }

void WINAPI EdiDeleteAll(EdiDoc* doc) {
  if (!doc) return;
  ediStateClear(doc, EDI_STATE_SEL_COLUMN | EDI_STATE_SEL_LINE | EDI_STATE_SEL_STREAM | EDI_STATE_SEL_FIND |
                         EDI_STATE_SELECTION);
  doc->curNode = doc->head.next;
  doc->curLine = 0;
  ediDeleteLines(doc, doc->lineCount);
  doc->caretCol = 0;
  ediFreeUndo(doc);
  ediRepaintAll(doc);
  ediPlaceCaret(doc);
}

void WINAPI EdiMsgLine(EdiDoc* doc, LPCSTR text) {
  if (!doc || !text) return;
  ediScrollDown(doc, doc->lineCount);  // the view to the end of the text
  EdiGoLine(doc, doc->lineCount - 1);
  int have = doc->curNode->length;
  size_t add = std::strlen(text);
  if (add > static_cast<size_t>(EDI_MAX_LINE - have)) add = static_cast<size_t>(EDI_MAX_LINE - have);
  char line[EDI_MAX_LINE];
  std::memcpy(line, doc->curNode->text, static_cast<size_t>(have));
  std::memcpy(line + have, text, add);
  int length = have + static_cast<int>(add);
  if (!ediReplaceLine(doc, length, line)) return;
  int col = ediColumnOfIndex(doc, length);
  doc->caretCol = col < EDI_MAX_LINE ? col : EDI_MAX_LINE - 1;
  ediRepaintCaretLine(doc, ediColumnOfIndex(doc, have));
  ediPlaceCaret(doc);
}

void WINAPI EdiMsgNewLine(EdiDoc* doc) {
  if (!doc) return;
  ediScrollDown(doc, doc->lineCount);  // the view to the end of the text
  EdiGoLine(doc, doc->lineCount - 1);
  if (!ediInsertLine(doc, 0, "")) return;
  ediSetScrollRange(doc);
  doc->caretCol = 0;
  if (ediHas(doc, EDI_STATE_SELECTION) && ediHas(doc, EDI_STATE_SEL_COLUMN | EDI_STATE_SEL_LINE))
    doc->selEndLine = doc->curLine;
  if (doc->curLine >= doc->lastLine) ediScrollDown(doc, 1);  // the new line is below the view
  ediRepaintFrom(doc, doc->curLine);
  ediPlaceCaret(doc);
}

}  // extern "C"
