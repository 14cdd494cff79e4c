// The build commands: which file is compiled, the worker threads that compile and build, the
// dependency walk over the modules' use lists, Build All, Rebuild All, Clean All and Abort.
#include "ide.h"

int buildCompileEditorFile(void) { return 0; }
int buildCompileEditorFileAndRun(void) { return 0; }
int buildCompileActiveFileAndRun(void) { return 0; }
int buildAbort(void) { return 0; }
int buildCompileActiveFile(void) { return 0; }
int buildStartBuildAll(void) { return 0; }
int buildStartRebuildAll(void) { return 0; }
int buildCleanAll(void) { return 0; }
int buildActiveFile(int) { return 0; }
int buildCompileFile(LPCSTR, int) { return 0; }
int buildStartCompileThread(LPCSTR) { return 0; }
int buildStartModuleBuild(LPCSTR, int) { return 0; }
int buildModuleIfStale(LPCSTR, int) { return 0; }
