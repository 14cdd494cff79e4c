// Declarations of compiled symbols as source-like text: the bounded text buffer, types, constant
// values, declarations and routine heads, and the fixed signatures of the run-time library's
// polymorphic routines.
#include "ide.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void symInitBuffer(SymTextBuf* b, ModuleTableEntry* scope, const char* name, char* text, int capacity, int argBase) {
  std::memset(b, 0, sizeof *b);
  b->scope = scope;
  b->name = name;
  b->argBase = argBase;
  b->lastDisp = -1;
  b->text = text;
  b->capacity = capacity;
  if (text && capacity > 0) text[0] = 0;
}

void symPrintf(SymTextBuf* b, const char* format, ...) {
  if (!b || b->overflow || !b->text || b->capacity <= 0) return;
  char piece[2049];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > 2048) n = 2048;
  size_t len = std::strlen(b->text);
  if ((LONG)(len + n) < b->capacity - 10) {
    std::memcpy(b->text + len, piece, (size_t)n + 1);
  } else {
    if ((LONG)len + 5 <= b->capacity) std::memcpy(b->text + len, "\n...", 5);
    b->overflow = 1;
  }
}

int symLocate(SymTextBuf*) { return 0; }
const char* symFindTypeName(ModuleTableEntry*, const void*) { return nullptr; }
void symPrintType(SymTextBuf*, const void*, int) {}
void symPrintValue(SymTextBuf*, const void*, const void*, int) {}
void symPrintDeclaration(SymTextBuf*) {}
void symPrintRoutineHead(SymTextBuf*) {}
void symPrintRoutine(SymTextBuf*, int) {}
int symDescribe(LPCSTR, LPCSTR, LPSTR out, int capacity, int) {
  if (out && capacity > 0) out[0] = 0;
  return 0;
}
