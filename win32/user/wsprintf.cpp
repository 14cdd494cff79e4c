// wsprintf: formatted text into a caller's buffer of at most 1024 bytes, over the conversion
// engine the kernel half shares with FormatMessage; and the letter case of strings.
#include "format.h"
#include "object.h"

#include <cstdarg>
#include <string>

using namespace w32;

namespace {
template <char (*change)(char)>
LPSTR changeCase(LPSTR s) {
  if ((reinterpret_cast<ULONG_PTR>(s) >> 16) == 0)
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<BYTE>(change(static_cast<char>(reinterpret_cast<ULONG_PTR>(s))))));
  for (char* p = s; *p; p++) *p = change(*p);
  return s;
}
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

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


LPSTR WINAPI CharUpperA(LPSTR lpsz) { return changeCase<&upper>(lpsz); }
LPSTR WINAPI CharLowerA(LPSTR lpsz) { return changeCase<&lower>(lpsz); }

}  // extern "C"
