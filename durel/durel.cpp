// The library's build number and the report of system errors.
#include <durel.h>
#include <cstdio>
#include <cstring>

namespace {

// BasGetBuildNumber parses this text on each call; the digits after the colon make the build
// number, here 1.
const char kRevision[] = " $Revision: 1 $";

}  // namespace

extern "C" {

// Null text, no colon or no digit after the blanks gives 0; digits beyond 32 bits wrap.
DWORD WINAPI BasRevisionNumber(LPCSTR revision) {
  const char* p = revision ? std::strchr(revision, ':') : nullptr;
  DWORD n = 0;
  if (!p) return 0;
  for (p++; *p == ' '; p++) {
  }
  for (; *p >= '0' && *p <= '9'; p++) n = n * 10 + static_cast<DWORD>(*p - '0');
  return n;
}

DWORD WINAPI BasGetBuildNumber(void) { return BasRevisionNumber(kRevision); }

void WINAPI BasShowLastError(void) {
  // Taken first, since the calls below may overwrite it.
  DWORD error = GetLastError();
  char text[512];
  // Inserts stay unexpanded because no arguments are passed for them.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, NULL);
  if (n >= sizeof text) n = sizeof text - 1;
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) n--;
  // Also reached when trimming leaves nothing.
  if (n == 0)
    std::snprintf(text, sizeof text, "System error %lu.", static_cast<unsigned long>(error));
  else
    text[n] = '\0';
  MessageBoxA(NULL, text, "Error", MB_OK | MB_ICONERROR);
  // Callers can still read the error after the message box.
  SetLastError(error);
}

}  // extern "C"
