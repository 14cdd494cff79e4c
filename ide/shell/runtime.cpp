// The run-time library's binding, the query callbacks and the IDE's folders.
#include "ide.h"

int ideBindRuntime(void) { return 0; }
void ideOnQueryDone(void) {}
int ideIsQueryRunning(void) { return 0; }
void ideGetExeDir(LPSTR buffer, DWORD size) { if (size) *buffer = 0; }
void ideGetInstallDir(LPSTR buffer, DWORD size) { if (size) *buffer = 0; }
void ideGetUserDir(LPSTR buffer) { *buffer = 0; }
void ideGetTempDir(LPSTR buffer) { *buffer = 0; }
void ideNotApplicable(void) {}
