// The build driver: runs the compiler's libraries (syntax, vesk, code) over one source file,
// hands results from one library's record to the next (sy, sm, c), has the module file written
// and loads it into the module table.  A query compiles into the table's query slot and runs on
// its query thread.
#pragma once
#include <windows.h>
#include <editor.h>

// Build state words.
extern volatile LONG buildCompiling;  // 1 while a compile procedure runs
extern volatile LONG buildBuilding;   // 1 while a build thread runs
extern volatile LONG buildRunAfter;   // run the project's query after the build
int buildIsRunning(void);

// A compile copy of the source file (a hidden document whose parameter names a document of the
// user's file); NULL when the file is missing or cannot be read.
EdiDoc* ideOpenCompileCopy(LPCSTR path);
void ideReleaseCompileCopy(EdiDoc* copy);

// Compiles a module source: written, loaded, 1; else 0 and no module file is left.
int buildCompileModule(EdiDoc* copy);
// The module with its build commands, its dependants unloaded and loaded again; releases the
// copy.  1 on success.
int buildModuleFile(EdiDoc* copy);
// Compiles the query file into the query slot (or a standalone program) and, when buildRunAfter
// is set, starts it: the query then runs on its own thread.  1 on success.
int buildCompileQuery(LPCSTR path, int debug);

// Prints "\nCompilation time: hh:mm:ss" since the start (GetTickCount64 milliseconds).
void buildPrintElapsed(ULONGLONG start);

// 1 when the module of that source has a file newer than the source (full file times) whose
// checksum matches and that loads as current: it need not be compiled.  A damaged file, or one
// without a checksum (an earlier build's), is not current and is not mapped.
int buildIsModuleCurrent(LPCSTR sourcePath);

// The query started by buildCompileQuery: registers the run-time library's query-done callback
// (once), and waits for the query's end (0 when it did not end in timeoutMs).  While it waits it
// takes this thread's messages (the results console's windows are this thread's) and calls tick,
// when given, at least every tenth of a second.  After the end the query slot's module is
// unmapped.
void buildRegisterQueryDone(void);
int buildWaitQuery(DWORD timeoutMs, void (*tick)(void*) = nullptr, void* context = nullptr);
