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

// The reason a fatal diagnostic prints when its caller names none.
static const char* fatalReason(DWORD code) {
  switch (code) {
    case 400: return "invalid type identifier or unsupported forward reference";
    case 401: return "type identifier expected";
    case 405: return "too many case alternatives";
    case 407: return "illegal operation";
    case 408: return "invalid type";
    case 409: return "argument(s) missing";
    case 411: return "file type input/output argument expected";
    case 416: return "ambiguous variable type";
    case 417: return "a term expression expected";
    case 419: return "invalid function call";
    case 421: return "operation not supported";
    case 429: return "invalid type";
    case 430: return "tag argument(s) not expected";
    case 432: return "type conversion of logical variables not allowed";
    case 434: return "input/output variable expected";
    case 440: return "undefined variable or illegal use of backtracking variables (allowed in \"pred\" only)";
    case 444: return "too many record fields";
    case 451: return "file type input/output argument allowed in \"subr\" only";
    case 454: return "unexpected argument";
    case 458: return "illegal use of logical variables (allowed in \"pred\" only)";
    default: return "Fatal error.";
  }
}

void veskFatal(DWORD code, const void* node, const char* text) {
  sy.errorCount++;
  if (!text) text = fatalReason(code);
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
