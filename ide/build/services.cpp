// What the build driver calls of the IDE's other parts (see services.h).
#include "services.h"

#include <orbin.h>

#include <cstdio>
#include <cstring>

EdiDoc* ideFindOpenDocument(LPCSTR) { return nullptr; }

EdiDoc* ideOpenHiddenEditor(LPCSTR path, DWORD ideFlags) {
  size_t n = std::strlen(path);
  bool query = n > 4 && lstrcmpiA(path + n - 4, ".zqq") == 0;
  EdiDoc* doc = EdiReadFileIn(path, NULL, query ? EDI_OPEN_QUERY : EDI_OPEN_MODULE);
  if (doc) EdiSetFlags(doc, ideFlags | IDE_EDITOR_HIDDEN);
  return doc;
}

void ideCloseHiddenEditor(EdiDoc* doc) {
  if (doc) EdiFileClose(doc);
}

int debugOpenInfoFile(ModuleTableEntry*) { return 0; }
int debugCloseInfoFile(void) { return 0; }
int debugStartSession(LPCSTR, LPCSTR) {
  MsgPrintf("\nERROR: No debugger is available.");
  return 0;
}

int defWriteFile(ModuleTableEntry*) {
  MsgPrintf("\nError: Module definition files cannot be written yet.");
  return 0;
}

int headerWriteFile(ModuleTableEntry*) {
  MsgPrintf("\nError: C headers cannot be written yet.");
  return 0;
}

namespace {
IdeBuildHooks gHooks;
}

void ideSetBuildHooks(const IdeBuildHooks* hooks) { gHooks = hooks ? *hooks : IdeBuildHooks{}; }

void ideUpdateBuildCommands(int enable) {
  if (gHooks.updateBuildCommands) gHooks.updateBuildCommands(enable);
}

void ideOnQueryStart(void) {
  if (gHooks.onQueryStart) gHooks.onQueryStart();
}

void infoRefreshModules(void) {
  if (gHooks.refreshModules) gHooks.refreshModules();
}

LPCSTR ideErrorText(DWORD error) {
  static thread_local char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, NULL);
  if (n >= sizeof text) n = sizeof text - 1;
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) n--;
  if (n == 0)
    std::snprintf(text, sizeof text, "System error %lu.", (unsigned long)error);
  else
    text[n] = 0;
  return text;
}
