// The undo list of a document: snapshots, the hex-digit record of the hex view, and freeing.
#include "edint.h"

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

void ediRestoreSnapshot(EdiDoc*, const EdiCaretState*) {}
void ediPushCaret(EdiDoc*, const EdiCaretState*) {}
void ediPushTyped(EdiDoc*, int, int, int, int) {}
void ediPushDeleteKey(EdiDoc*, const EdiCaretState*, char, int) {}
void ediPushDeletedLine(EdiDoc*, const EdiCaretState*, LPCSTR, int, WORD) {}
void ediPushEnter(EdiDoc*, const EdiCaretState*, int, LPCSTR, int, WORD) {}
void ediPushBackspace(EdiDoc*, const EdiCaretState*, char) {}
void ediPushRestOfLine(EdiDoc*, const EdiCaretState*, LPCSTR, int) {}
void ediPushReplace(EdiDoc*, const EdiCaretState*, int, int, int, LPCSTR, int) {}
void ediPushGroup(EdiDoc*, int, int) {}
void ediOpenLineList(EdiDoc*) {}
void ediRecordLine(EdiDoc*, int, int, LPCSTR, int, WORD) {}
void ediPushStripped(EdiDoc*, int, LPCSTR, int) {}

extern "C" void WINAPI EdiUndo(EdiDoc*) {}

void ediPushHexDigit(EdiDoc* doc, int line, int digitCol, char oldDigit, int charCol, char oldChar) {
  EdiUndoRecord* r = static_cast<EdiUndoRecord*>(BasClearAlloc(sizeof(EdiUndoRecord), TRUE));
  if (!r) return;
  ediTakeSnapshot(doc, &r->snap);
  r->kind = EDI_UNDO_HEXDIGIT;
  r->u.hex.line = line;
  r->u.hex.digitCol = digitCol;
  r->u.hex.oldDigit = oldDigit;
  r->u.hex.charCol = charCol;
  r->u.hex.oldChar = oldChar;
  r->next = doc->undo;
  doc->undo = r;
}

void ediFreeUndo(EdiDoc* doc) {
  while (EdiUndoRecord* r = doc->undo) {
    doc->undo = r->next;
    if (r->kind == EDI_UNDO_LINELIST) {
      while (EdiUndoLineOp* op = r->u.lineOps) {
        r->u.lineOps = op->next;
        BasFree(op->text);
        BasFree(op);
      }
    }
    BasFree(r);
  }
}
