// The program's entry point.
#include "update.h"

int main() { return updateMain(GetCommandLineW()); }
