// The analyser's diagnostics in the Build pane's format.  Positions come from the node a
// diagnostic is reported at: its 0-based line and byte column, shown 1-based with tabs expanded.
#include <editor.h>
#include <orbin.h>

#include <cstdarg>
#include <cstdio>

#include "analyser.h"
#include "veskint.h"

namespace {

// Codes raised with bit 31 (0x8000019D) are shown without it.
const DWORD kCodeMask = 0x7FFFFFFF;
// A position at or beyond this byte column is not shown.
const LONG kMaxColumn = 512;

const char* messageFileName() {
  if (!sy.document) return "";
  EdiDoc* user = reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(EdiGetParam(sy.document)));
  LPCSTR name = user ? EdiGetFileName(user) : nullptr;
  if (!name) name = EdiGetFileName(sy.document);
  return name ? name : "";
}

// Prints one diagnostic; word is "error" or "warning".
void printDiagnostic(const char* word, DWORD code, const void* node, const char* text) {
  const SyntNode* n = static_cast<const SyntNode*>(node);
  code &= kCodeMask;
  if (n && sy.document && n->column >= 0 && n->column < kMaxColumn && n->line >= 0 &&
      n->line < sy.document->lineCount) {
    int column = EdiCalculateCursorCol(sy.document, static_cast<int>(n->line), static_cast<int>(n->column));
    MsgPrintf("\n%s:%d:%d: %s %04X: %s", messageFileName(), static_cast<int>(n->line) + 1, column + 1, word,
              code, text);
  } else {
    MsgPrintf("\n%s: %s %04X: %s", messageFileName(), word, code, text);
  }
}

__attribute__((noreturn)) void leave(DWORD code) { longjmp(veskJumpBuf, static_cast<int>(code)); }

}  // namespace

void veskError(DWORD code, const void* node, const char* text) {
  sy.errorCount++;
  printDiagnostic("error", code, node, text);
  if (sy.errorCount >= sy.errorLimit) leave(code);
  if (code & 0x80000000UL) {
    MsgPrintf("\n\nFatal error, compilation aborted.\n");
    leave(code);
  }
}

void veskWarning(DWORD code, const void* node, const char* text) {
  sy.warningCount++;
  printDiagnostic("warning", code, node, text);
}

void veskFatal(DWORD code, const void* node) {
  sy.errorCount++;
  printDiagnostic("error", code, node, "Fatal error.");
  MsgPrintf("\n\nFatal error, compilation aborted.\n");
  if (node) sm.input = const_cast<void*>(node);
  leave(code);
}

const char* veskFormat(const char* format, ...) {
  static char buffer[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  return buffer;
}
