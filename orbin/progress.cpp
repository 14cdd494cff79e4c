// The progress indicator below the panes.
#include "orbint.h"

extern "C" {

HANDLE WINAPI IDEMsgBarberPoleStart(LPCSTR) { return nullptr; }
void WINAPI IDEMsgBarberPoleStop(HANDLE, LPCSTR) {}

}  // extern "C"
