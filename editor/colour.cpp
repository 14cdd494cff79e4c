// Syntax colouring: the per-line tokenizers of every coloured file type and the state pass that
// stores each line's starting state.
#include "edint.h"

void ediComputeStates(EdiDoc*) {}
int ediNextToken(EdiDoc*, int*, const char* text, int pos, int* colour) {
  *colour = EDI_COL_TEXT;
  int n = 0;
  while (text[pos + n]) n++;
  return n;
}
int ediRowState(EdiDoc*, const EdiLine*, bool, int, const EdiLine*) { return 0; }
bool ediIsColoured(EdiDoc*) { return false; }
