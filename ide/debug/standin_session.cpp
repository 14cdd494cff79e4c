// What the debug windows need of the session and the source view while those are not built:
// the session record and the two ways a window shows a position.
#include "debug.h"
#include "ide.h"

#include <cstdio>
#include <cstring>
#include <string>

DebugSession gDebug;

int debugOpenPosition(LPCSTR text) {
  if (!text || std::strlen(text) <= 2) return 0;
  LPCSTR colon = std::strchr(text + 2, ':');
  if (!colon) return 0;
  int line = 0, column = 0;
  if (std::sscanf(colon + 1, "%d:%d", &line, &column) != 2 || line < 1 || column < 1) return 0;
  std::string file(text, (size_t)(colon - text));
  EdiDoc* doc = ideOpenFile(file.c_str(), 0, 0);
  if (!doc) return 0;
  EdiSetLineCol(doc, line - 1, column - 1);
  EdiFlashCurrentLine(doc, 1);
  return 1;
}

EdiDoc* debugShowAddress(DWORD) { return nullptr; }
