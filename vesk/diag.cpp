// The analyser's diagnostics in the Build pane's format.  Positions come from the node a
// diagnostic is reported at: its 0-based line and byte column, shown 1-based with tabs expanded.
#include <editor.h>
#include <orbin.h>

#include <cstdarg>
#include <cstdio>

#include "analyser.h"
#include "veskint.h"

namespace {

// A position at or beyond this byte column is not shown.
const LONG kMaxColumn = 512;

const char* messageFileName() {
  if (!sy.document) return "";
  EdiDoc* user = reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(EdiGetParam(sy.document)));
  LPCSTR name = user ? EdiGetFileName(user) : nullptr;
  if (!name) name = EdiGetFileName(sy.document);
  return name ? name : "";
}

bool hasPosition(const SyntNode* n) {
  return n && sy.document && n->column >= 0 && n->column < kMaxColumn && n->line >= 0 &&
         n->line < sy.document->lineCount;
}

// Prints one diagnostic; word is "error" or "warning".  A code with bit 31 (the fatal 413,
// 0x8000019D) prints with all its digits.  positionless is the text for the form without a
// position.
void printDiagnostic(const char* word, DWORD code, const void* node, const char* text, const char* positionless) {
  const SyntNode* n = static_cast<const SyntNode*>(node);
  if (hasPosition(n)) {
    // The line of the file (a long line held as joined pieces counts once), tabs expanded.
    int line = static_cast<int>(n->line), column = 0;
    EdiCalculateFilePosition(sy.document, line, static_cast<int>(n->column), &line, &column);
    MsgPrintf("\n%s:%d:%d: %s %04X: %s", messageFileName(), line + 1, column + 1, word, code, text);
  } else {
    MsgPrintf("\n%s: %s %04X: %s", messageFileName(), word, code, positionless);
  }
}

// Leaves through the analyser's buffer; outside an entry point (nobody armed it) the caller
// goes on instead.
void leave(DWORD code) {
  if (veskJumpArmed) longjmp(veskJumpBuf, static_cast<int>(code));
}

}  // namespace

void veskError(DWORD code, const void* node, const char* text) {
  sy.errorCount++;
  printDiagnostic("error", code, node, text, text);
  if (sy.errorCount >= sy.errorLimit) {
    leave(code);
    return;
  }
  if (code & 0x80000000UL) {
    MsgPrintf("\n\nFatal error, compilation aborted.\n");
    leave(code);
  }
}

void veskWarning(DWORD code, const void* node, const char* text) {
  sy.warningCount++;
  printDiagnostic("warning", code, node, text, text);
}

void veskFatal(DWORD code, const void* node, const char* text) {
  sy.errorCount++;
  printDiagnostic("error", code, node, text, text);
  MsgPrintf("\n\nFatal error, compilation aborted.\n");
  if (node) sm.input = const_cast<void*>(node);
  leave(code);
  // Outside an entry point there is nowhere to go: the process cannot go on with the unit.
  longjmp(CompileRestartBuf, CompileAborted);
}

const char* veskFormat(const char* format, ...) {
  static char buffer[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  return buffer;
}
