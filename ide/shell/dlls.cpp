// The Loaded DLLs dialog: the modules of the module table and the export rows of the selected one.
#include "ide.h"

INT_PTR moduleLoadedDllsDialog(HWND) { return 0; }
ModuleTableEntry* moduleFindByPath(LPCSTR) { return nullptr; }
