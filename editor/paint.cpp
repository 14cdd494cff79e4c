// Painting of the text window: gutter, line numbers, coloured text, selection, line backgrounds;
// the repaint paths and the line flash.
#include "edint.h"

int ediGutterWidth(EdiDoc*) { return 0; }
int ediExpandLine(const EdiLine* line, char* out, bool) {
  int n = 0;
  for (int i = 0; i < line->length && n < EDI_MAX_LINE; i++) out[n++] = line->text[i];
  out[n] = 0;
  return n;
}
void ediPaint(EdiDoc*) {}
void ediCreateDrawingResources(HWND) {}
void ediRepaintLines(EdiDoc*, int, int) {}
void ediRepaintFrom(EdiDoc*, int) {}
void ediRepaintCaretLine(EdiDoc*, int) {}
void ediRepaintColumns(EdiDoc*, int, int) {}
void ediRepaintRow(EdiDoc*) {}
void ediRepaintAll(EdiDoc*) {}
void ediDrawMarginCell(EdiDoc*, int, int, int) {}

extern "C" {
int WINAPI EdiShowLine(EdiDoc*, int) { return 0; }
int WINAPI EdiUnShowLine(EdiDoc*) { return 0; }
void WINAPI EdiFlashCurrentLine(EdiDoc*, int) {}
}
