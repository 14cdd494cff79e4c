// The system's version.
#include <windows.h>

extern "C" {

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  (void)info;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // extern "C"
