// Helpers of the editor's tests: a document's lines and line flags read back, its undo records
// counted, and its text set from a list of lines.
#pragma once
#include "edint.h"

#include <string>
#include <vector>

namespace edtest {

using Lines = std::vector<std::string>;

inline Lines allLines(EdiDoc* doc) {
  Lines out;
  for (EdiLine* n = doc->head.next; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

inline std::vector<WORD> allFlags(EdiDoc* doc, WORD mask) {
  std::vector<WORD> out;
  for (EdiLine* n = doc->head.next; n; n = n->next) out.push_back(n->flags & mask);
  return out;
}

inline int undoCount(EdiDoc* doc) {
  int n = 0;
  for (EdiUndoRecord* r = doc->undo; r; r = r->next) n++;
  return n;
}

// The text becomes the lines (line 0 replaced, the others inserted after it); the last line is
// then current.  False when a line operation failed.
inline bool fill(EdiDoc* doc, const Lines& lines) {
  EdiGoLine(doc, 0);
  if (!ediReplaceLine(doc, static_cast<int>(lines[0].size()), lines[0].data())) return false;
  for (size_t k = 1; k < lines.size(); k++)
    if (!ediInsertLine(doc, static_cast<int>(lines[k].size()), lines[k].data())) return false;
  return true;
}

}  // namespace edtest
