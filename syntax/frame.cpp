// The frame of the syntax library: the exported record, the node arena, diagnostics with the
// error limit and the fatal exits, and the parse driver behind the exported entry points.
#include "syntint.h"

#include <durel.h>
#include <zqguard.h>

#include <stdio.h>
#include <string.h>

SyntShared sy;

DWORD syntArenaChunkSize = 0x800000;

namespace {

// The arena: a chain of blocks that never move.  A parse bumps through them in order; the
// blocks are kept from parse to parse and freed by SyntTerminate.  (A growing block that moved
// would leave every node pointer of the parse stale; new blocks leave them alone.)
struct Chunk {
  Chunk* next;
  DWORD size;  // usable bytes of data
  DWORD used;
  DWORD pad;
  // data follows (16-byte header: data starts 8-aligned when the block is)
};

Chunk* gFirst;
Chunk* gCurrent;

inline BYTE* chunkData(Chunk* c) { return reinterpret_cast<BYTE*>(c + 1); }

Chunk* newChunk(DWORD size) {
  Chunk* c = static_cast<Chunk*>(BasAlloc(sizeof(Chunk) + size));
  if (!c) return nullptr;
  c->next = nullptr;
  c->size = size;
  c->used = 0;
  c->pad = 0;
  return c;
}

void arenaReset() {
  for (Chunk* c = gFirst; c; c = c->next) c->used = 0;
  if (!gFirst) {
    gFirst = newChunk(syntArenaChunkSize);
    if (!gFirst) syntFatal(313, "not enough memory for the parse tree");
  }
  gCurrent = gFirst;
}

jmp_buf gTopBuf;
bool gInParse;

const char* messageFileName() {
  EdiDoc* user = reinterpret_cast<EdiDoc*>(static_cast<ULONG_PTR>(EdiGetParam(sy.document)));
  LPCSTR name = user ? EdiGetFileName(user) : nullptr;
  if (!name) name = EdiGetFileName(sy.document);
  return name ? name : "";
}

// The token's position as messages show it, 1-based: the line of the file (a long line held as
// joined pieces counts once) and the display column with tabs expanded.
struct Shown {
  int line, column;
};
Shown shownPosition() {
  int line = sy.line, column = sy.column;
  if (sy.document && !EdiCalculateFilePosition(sy.document, sy.line, sy.column, &line, &column))
    column = EdiCalculateCursorCol(sy.document, sy.line, sy.column);
  return {line + 1, column + 1};
}

struct ParseJob {
  int line, column;
  SyntNode* (*routine)(int*);
  int* argument;
  SyntNode* result;
  int finished;
  int leaveCode;
};

DWORD parseRun(void* p) {
  ParseJob* job = static_cast<ParseJob*>(p);
  int code = setjmp(gTopBuf);
  if (code != 0) {
    job->leaveCode = code;
    return 0;
  }
  arenaReset();
  syntLexReset();
  // The line and token buffers (the lexer's) and the name table stay valid between calls.
  sy.names = syntNameTable;
  sy.nameCount = 0;
  sy.useList = nullptr;
  syntSetPosition(job->line, job->column);
  job->result = job->routine(job->argument);
  job->finished = 1;
  return 0;
}

LONG guardFilter(EXCEPTION_POINTERS* ep, void*) {
  DWORD code = ep->ExceptionRecord->ExceptionCode;
  return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_STACK_OVERFLOW ? EXCEPTION_EXECUTE_HANDLER
                                                                                : EXCEPTION_CONTINUE_SEARCH;
}

SyntNode* runDeclarations(int*) { return syntParseDeclarations(); }
SyntNode* runQuery(int*) { return syntParseQuery(); }

}  // namespace

// The parse driver behind every export: runs routine(argument) from line, column inside the
// top-level jump buffer and the fault guard.
int syntParse(int line, int column, SyntNode* (*routine)(int*), int* argument) {
  ParseJob job = {line, column, routine, argument, nullptr, 0, 0};
  LONG noted = sy.errorCount;
  gInParse = true;
  syntNestDepth = 0;
  EXCEPTION_RECORD fault;
  int faulted = ZqGuardedCall(parseRun, &job, guardFilter, nullptr, nullptr, &fault);
  gInParse = false;
  // Whatever way the parse ended, nothing of it is pending for the next one.
  syntLexRelease();
  if (faulted) {
    // A stack overflow is nesting deeper than the thread's stack holds: the token where the
    // parse stopped is a fatal diagnostic, with the fault's code.  (After an access violation
    // the document itself may be what faulted, so nothing of it is read.)
    if (fault.ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
      Shown at = shownPosition();
      MsgPrintf("\n%s:%d:%d: error %04X: nesting too deep", messageFileName(), at.line, at.column, fault.ExceptionCode);
    }
    MsgPrintf("\n\nFatal syntax error, compilation aborted.\n");
    sy.errorCount++;
    sy.result = nullptr;
    return 0;
  }
  if (job.leaveCode == SYNT_LEAVE_ABORT) {
    // Outside the guard: the build driver's buffer lies beyond it.
    longjmp(CompileRestartBuf, CompileAborted);
  }
  if (!job.finished) return 0;
  sy.result = job.result;
  return sy.errorCount == noted ? 1 : 0;
}

int syntArenaChunksUsed(void) {
  int n = 0;
  for (Chunk* c = gFirst; c; c = c->next) {
    if (c->used) n++;
  }
  return n;
}

void* syntArenaAlloc(DWORD bytes) {
  bytes = (bytes + 7) & ~7UL;
  if (!gCurrent) arenaReset();
  while (gCurrent->used + bytes > gCurrent->size) {
    Chunk* next = gCurrent->next;
    if (!next || next->size < bytes) {
      DWORD size = syntArenaChunkSize > bytes ? syntArenaChunkSize : bytes;
      Chunk* fresh = newChunk(size);
      if (!fresh) syntFatal(313, "not enough memory for the parse tree");
      fresh->next = gCurrent->next;
      gCurrent->next = fresh;
      next = fresh;
    }
    gCurrent = next;
    gCurrent->used = 0;
  }
  void* p = chunkData(gCurrent) + gCurrent->used;
  gCurrent->used += bytes;
  return p;
}

SyntNode* syntNewNode(int kind, DWORD bytes) {
  SyntNode* n = static_cast<SyntNode*>(syntArenaAlloc(sizeof(SyntNode) + bytes));
  memset(n, 0, sizeof(SyntNode) + bytes);
  n->kind = static_cast<BYTE>(kind);
  n->column = sy.column;
  n->line = sy.line;
  return n;
}

SyntNode* syntNewText(int kind) {
  DWORD length = static_cast<DWORD>(sy.tokenLength);
  SyntNode* n = syntNewNode(kind, length + 1);
  memcpy(reinterpret_cast<BYTE*>(n) + sizeof(SyntNode), sy.tokenBuffer, length);
  return n;
}

void syntLeave(int code) { longjmp(gTopBuf, code); }

void syntError(DWORD code, const char* text) {
  sy.errorCount++;
  Shown at = shownPosition();
  MsgPrintf("\n%s:%d:%d: error %04X: %s", messageFileName(), at.line, at.column, code, text);
  if (sy.errorCount >= sy.errorLimit) {
    MsgPrintf("\n\nError count reached or exceeded %d, compilation aborted.\n", sy.errorLimit);
    syntLeave(static_cast<int>(code));
  }
  if (code & SYNT_FATAL_BIT) {
    MsgPrintf("\n\nFatal error, compilation aborted.\n");
    syntLeave(static_cast<int>(code));
  }
}

int syntNestDepth = 0;

void syntNestIn(void) {
  if (++syntNestDepth <= SYNT_NESTING_DEPTH) return;
  char text[64];
  snprintf(text, sizeof text, "nesting too deep (more than %d levels)", SYNT_NESTING_DEPTH);
  syntError(SYNT_F345, text);
}

void syntWarning(DWORD code, const char* text) {
  sy.warningCount++;
  Shown at = shownPosition();
  MsgPrintf("\n%s:%d:%d: warning %04X: %s", messageFileName(), at.line, at.column, code, text);
}

void syntFatal(DWORD code, const char* text) {
  if (code != static_cast<DWORD>(-1)) {
    sy.errorCount++;
    Shown at = shownPosition();
    MsgPrintf("\n%s:%d:%d: error %04X: %s", messageFileName(), at.line, at.column, code, text);
  }
  syntLeave(static_cast<int>(code));
}

extern "C" {

int __cdecl SyntDecl(void) { return syntParse(0, 0, runDeclarations, nullptr); }

int __cdecl SyntPred(int* external) {
  int dummy = 0;
  if (!external) external = &dummy;
  *external = 0;
  return syntParse(sy.line, sy.column, syntParseRoutine, external);
}

int __cdecl SyntQuery(void) { return syntParse(0, 0, runQuery, nullptr); }

void __cdecl SyntTerminate(void) {
  if (gInParse) return;
  while (gFirst) {
    Chunk* next = gFirst->next;
    BasFree(gFirst);
    gFirst = next;
  }
  gCurrent = nullptr;
}

int __cdecl SyntaxGetBuildNumber(void) {
  return static_cast<int>(BasRevisionNumber(" $Revision: 40 $"));
}

}  // extern "C"
