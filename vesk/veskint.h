// Internal declarations shared by the analyser's parts.
#pragma once
#include <windows.h>
#include <setjmp.h>
#include <vesk_shared.h>

// The analyser's own jump buffer for fatal diagnostics, the error limit, table growth and the
// abort request; armed by veskRunEntry (veskJumpArmed != 0 while a body runs).
extern jmp_buf veskJumpBuf;
extern int veskJumpArmed;

// Runs an entry point's body inside the fault guard with the jump buffer armed, as every compile
// entry does: a fault prints "Internal compiler error" and gives 0; an abort request leaves
// through CompileRestartBuf (201) once the guard is left; with restart set, a full table is
// enlarged and the unit restarts through CompileRestartBuf (414, 431, 453); any other return
// through the jump buffer gives 0.  Otherwise the body's result.
int veskRunEntry(int (*body)(void), int restart);

// The symbol index of the module lists (symbols.cpp): forgotten when the tables are renewed.
void veskSymbolIndexReset(void);
// Forgets the index of one module's list (its list was emptied or replaced).
void veskSymbolIndexForget(const void* module);
