// The module definition file and the C header of a compiled module, written next to its DLL so
// that programs in other languages can call it.
#include "services.h"

#include <orbin.h>

int defWriteFile(ModuleTableEntry*) {
  MsgPrintf("\nError: Module definition files cannot be written yet.");
  return 0;
}

int headerWriteFile(ModuleTableEntry*) {
  MsgPrintf("\nError: C headers cannot be written yet.");
  return 0;
}
