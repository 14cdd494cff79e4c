// Debug-information records, written into the module's debug stream when one is open: the
// source file (kind 4), one line record per source position (kind 3) and one routine record per
// routine (kind 1).  Little-endian, packed, each starting with its kind and total length.
#include <string.h>
#include "codeint.h"

namespace {

bool open() { return c.debug.file != NULL; }

}  // namespace

extern "C" {

void codeDebugSource(const char* path) {
  if (!open()) return;
  if (!path) path = "";
  DWORD n = (DWORD)strlen(path);
  BasPutShort(&c.debug, 4);
  BasPutShort(&c.debug, n + 13);
  BasPutShort(&c.debug, 0);
  BasPutShort(&c.debug, 0);
  BasPutLong(&c.debug, 0);
  BasPutAsciiString(&c.debug, path);
}

void codeDebugLine(const VeskCtree* s) {
  if (!open()) return;
  const VeskCtPosition* p = (const VeskCtPosition*)s;
  BasPutShort(&c.debug, 3);
  BasPutShort(&c.debug, 16);
  BasPutShort(&c.debug, p->line & 0xFFFF);
  BasPutShort(&c.debug, p->column & 0xFFFF);
  BasPutLong(&c.debug, c.routineOffset + c.routineSize);
  BasPutLong(&c.debug, p->syntKind);
}

void codeDebugRoutine(DWORD start, DWORD size) {
  if (!open()) return;
  // The query's routine is recorded under its entry point's name.
  const char* name = (c.routineFlags & CODE_ROUTINE_QUERY) ? "QueryEntryPoint" : c.routineName;
  if (!name) name = "";
  DWORD n = (DWORD)strlen(name);
  BasPutShort(&c.debug, 1);
  BasPutShort(&c.debug, n + 25);
  BasPutShort(&c.debug, c.routineLine & 0xFFFF);
  BasPutShort(&c.debug, c.routineColumn & 0xFFFF);
  BasPutLong(&c.debug, start);
  BasPutLong(&c.debug, 0);
  BasPutLong(&c.debug, size);
  BasPutShort(&c.debug, c.paramBytes & 0xFFFF);
  BasPutShort(&c.debug, c.frameBytes & 0xFFFF);
  BasPutAsciiString(&c.debug, name);
}

}  // extern "C"
