// File associations: the IDE as the program that opens source, project and query files.
#include "ide.h"

int assocRegisterApplication(int, int) { return 0; }
int assocRegisterType(LPCSTR, int, int, int) { return 0; }
void assocRefreshShell(int) {}
void assocRegister(int, int, int) {}
