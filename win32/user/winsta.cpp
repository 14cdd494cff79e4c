// The process's window station.  There is one: its windows are seen when the display is a real
// screen (X11) and by nobody on the headless display, which WSF_VISIBLE tells a program that
// would otherwise draw windows for no one.
#include "user_internal.h"

#include <w32/testhooks.h>

#include <cstring>

namespace {

HWINSTA const kStation = reinterpret_cast<HWINSTA>(static_cast<ULONG_PTR>(0x5354A000));

}  // namespace

extern "C" {

HWINSTA WINAPI GetProcessWindowStation(void) { return kStation; }

BOOL WINAPI GetUserObjectInformationA(HANDLE hObj, int nIndex, PVOID pvInfo, DWORD nLength,
                                      LPDWORD lpnLengthNeeded) {
  if (hObj != reinterpret_cast<HANDLE>(kStation)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (nIndex != UOI_FLAGS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpnLengthNeeded) *lpnLengthNeeded = sizeof(USEROBJECTFLAGS);
  if (!pvInfo || nLength < sizeof(USEROBJECTFLAGS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  USEROBJECTFLAGS f = {};
  // Asking starts the display when DISPLAY names a server (without one nothing is loaded).
  f.dwFlags = std::strcmp(w32DisplayKind(), "x11") == 0 ? WSF_VISIBLE : 0;
  std::memcpy(pvInfo, &f, sizeof f);
  return TRUE;
}

}  // extern "C"
