// The x86 disassembler: a table-driven decoder of 32-bit instructions (with the x87 set), the
// operand texts that name module exports and routine arguments, and the listing files.
#include "ide.h"

LPCSTR disasmNameOf(DWORD) { return nullptr; }
EdiDoc* disasmWriteListing(SymTextBuf*, LPCSTR, const BYTE*, DWORD, int, LONG) { return nullptr; }
EdiDoc* disasmOpenExport(ModuleTableEntry*, VeskEntry*) { return nullptr; }
