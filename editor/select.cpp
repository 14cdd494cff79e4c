// The selection and what is done with it: clear, copy, cut, paste, delete line, case change,
// untabify, stripping trailing white space.
#include "edint.h"

void ediExtendSelection(EdiDoc*) {}
void ediRemoveSelection(EdiDoc* doc) { ediStateClear(doc, EDI_STATE_SEL_ALL); }
bool ediInSelection(EdiDoc*, int, int) { return false; }

extern "C" {
int WINAPI EdiIsSelection(EdiDoc* doc) { return doc && ediHas(doc, EDI_STATE_SELECTION) ? 1 : 0; }
void WINAPI EdiSelectionOff(EdiDoc*) {}
void WINAPI EdiSelectAll(EdiDoc*) {}
void WINAPI EdiHiliteColumn(EdiDoc*) {}
void WINAPI EdiHiliteLine(EdiDoc*) {}
int WINAPI EdiHiliteCurrentWord(EdiDoc*) { return 0; }
int WINAPI EdiClear(EdiDoc*) { return 0; }
int WINAPI EdiCopy(EdiDoc*) { return 0; }
int WINAPI EdiCut(EdiDoc*) { return 0; }
int WINAPI EdiPaste(EdiDoc*) { return 0; }
int WINAPI EdiDeleteBlock(EdiDoc*) { return 0; }
int WINAPI EdiDeleteRestOfCurrentLine(EdiDoc*) { return 0; }
int WINAPI EdiSelectionToLower(EdiDoc*) { return 0; }
int WINAPI EdiSelectionToUpper(EdiDoc*) { return 0; }
int WINAPI EdiSelectionUntabify(EdiDoc*) { return 0; }
int WINAPI EdiStripTrailingWhiteChars(EdiDoc*) { return 0; }
}
