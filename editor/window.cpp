// Editor windows: the frame, the text window and the status bar; scrolling, the caret and the
// callbacks through which the owner follows an editor.
#include "edint.h"

HWND ediMainWindow(void) { return nullptr; }
HMODULE ediModule(void) { return nullptr; }
EdiDoc* ediDocOfWindow(HWND) { return nullptr; }
void ediShowStatus(EdiDoc*, int, LPCSTR) {}
void ediPostStatus(EdiDoc*, int, LPCSTR) {}
int ediPlaceCaret(EdiDoc*) { return 0; }
void ediScrollV(HWND, int, int) {}
void ediScrollH(HWND, int, int) {}
void ediScrollLeft(EdiDoc*, int) {}
void ediScrollRight(EdiDoc*, int) {}
void ediScrollUp(EdiDoc*, int) {}
void ediScrollDown(EdiDoc*, int) {}
void ediSetScrollRange(EdiDoc*) {}
int ediVisibleLines(EdiDoc*) { return 0; }
void ediScrollCaretIntoView(EdiDoc* doc) { EdiSetLineCol(doc, doc->curLine, doc->caretCol); }

extern "C" {

ATOM WINAPI EdiInitEditor(HWND) { return 0; }

EdiDoc* WINAPI EdiOpenWindow(LPCSTR name, HWND, HWND scrollBar) {
  EdiDoc* doc = ediNewDocument();
  if (!doc) return nullptr;
  ediStateSet(doc, EDI_STATE_INSERT);
  doc->shownLine = -1;
  doc->hwndScroll = scrollBar;
  lstrcpynA(doc->fileName, name ? name : "", MAX_PATH);
  ediPlaceCaret(doc);
  return doc;
}

int WINAPI EdiFileClose(EdiDoc* doc) {
  ediFreeDocument(doc);
  return 1;
}

EdiDoc* WINAPI EdiIsEditor(HWND) { return nullptr; }
HWND WINAPI EdiGetWindow(EdiDoc* doc) { return doc ? doc->hwndFrame : nullptr; }
EdiDoc* WINAPI EdiGetLastEditorWithCaret(void) { return nullptr; }
int WINAPI EdiSetFocus(EdiDoc*) { return 0; }
int WINAPI EdiSetLineCol(EdiDoc* doc, int line, int column) {
  if (!doc || line < 0 || column < 0) return 0;
  EdiGoLine(doc, line);
  doc->caretCol = column;
  return 0;
}
int WINAPI EdiHscroll(HWND, int, int) { return 1; }
void WINAPI EdiCmdScrollWindowUp(EdiDoc*, int) {}
void WINAPI EdiCmdScrollWindowDown(EdiDoc*, int) {}
void WINAPI EdiRefreshWindow(EdiDoc*) {}
int WINAPI EdiNewFont(EdiDoc* doc) { return doc ? 1 : 0; }

int WINAPI EdiRegisterDbclkCallback(EdiDoc* doc, EdiDblClkCallback callback) {
  if (!doc) return 0;
  doc->onDblClk = callback;
  return 1;
}
int WINAPI EdiRegisterCursorMoveCallback(EdiDoc* doc, EdiCursorMoveCallback callback) {
  if (!doc) return 0;
  doc->onCursorMove = callback;
  return 1;
}
int WINAPI EdiRegisterMouseMoveCallback(EdiDoc* doc, EdiMouseMoveCallback callback) {
  if (!doc) return 0;
  doc->onMouseMove = callback;
  return 1;
}
int WINAPI EdiRegisterScreenUpdatedCallback(EdiDoc* doc, EdiScreenUpdatedCallback callback) {
  if (!doc) return 0;
  doc->onScreenUpdated = callback;
  return 1;
}
int WINAPI EdiRegisterSetCursorCallback(EdiDoc* doc, EdiSetCursorCallback callback) {
  if (!doc) return 0;
  doc->onSetCursor = callback;
  return 1;
}

}  // extern "C"
