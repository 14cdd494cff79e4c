// The program's entry point.
#include "ide.h"

int main() { return ideMain(GetModuleHandleA(NULL), GetCommandLineA(), SW_SHOWDEFAULT); }
