// Where the windows of a document take part in the line store and the file operations: status
// bar fields, repainting and the caret.  A document without windows (every document until the
// editor windows are built, and always the hidden compile copies) has no status bar, nothing to
// repaint and no caret to show, so these only keep the places.
#include "edint.h"

void ediShowStatus(EdiDoc* doc, int field, LPCSTR text) {
  if (!doc || !doc->hwndStatus) return;
}

void ediRepaintLines(EdiDoc* doc, int from, int to) {
  if (!doc || !doc->hwndText) return;
}

void ediPlaceCaret(EdiDoc* doc) {
  if (!doc || !doc->hwndText) return;
}
