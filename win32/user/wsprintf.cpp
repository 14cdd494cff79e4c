// wsprintf: formatted text into a caller's buffer of at most 1024 bytes, over the conversion
// engine the kernel half shares with FormatMessage.
#include "format.h"
#include "object.h"

#include <cstdarg>
#include <string>

using namespace w32;

extern "C" {

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
  if (!lpOut || !lpFmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  va_list ap;
  va_copy(ap, arglist);
  std::string s = wsprintfFormat(lpFmt, ap);
  va_end(ap);
  return storeWsprintf(lpOut, s);
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  va_list ap;
  va_start(ap, lpFmt);
  int n = wvsprintfA(lpOut, lpFmt, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
