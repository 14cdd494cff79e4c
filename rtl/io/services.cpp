// System services for compiled programs: running a command, the command line, the console's keys,
// line input and title, text conversions of big integers, the library's build number, the
// floating-point functions and the two comparison routines with a register interface that case
// statements call.  Results: 1 success, 0 a logical failure; strings are new blocks on the
// run-time heap.
#include <windows.h>

#include <gmp.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bigint.h"
#include "console.h"
#include "consolewnd.h"
#include "heap.h"
#include "rtl_errors.h"
#include "rtl_values.h"
#include "sysservices.h"

namespace {

char* heapString(const char* text, size_t n) {
  char* s = (char*)(ULONG_PTR)rtlHeapAlloc((DWORD)n + 1);
  memcpy(s, text, n);
  s[n] = 0;
  return s;
}

// The fixed console title (process memory), NULL when none.
char* fixedTitle = nullptr;

bool haveConsole() {
  int w = 0, h = 0;
  rtlConsoleGetSize(&w, &h);
  return w > 0 && h > 0;
}

mpz_srcptr Z(const RtlBig* b) { return (mpz_srcptr)b; }

// A new big integer on the run-time heap set from text in radix; false when GMP refuses it.
bool bigFromText(const char* text, int radix, RtlBig** out) {
  if (!text) return false;
  // GMP's reading: white space before the number and between its digits is skipped.
  mpz_t z;
  mpz_init(z);
  int bad = mpz_set_str(z, text, radix);
  if (bad) {
    mpz_clear(z);
    return false;
  }
  int limbs = (int)mpz_size(z);
  RtlBig* b = rtlBigNewSized(limbs);
  memcpy(b->limbs, mpz_limbs_read(z), 4u * (unsigned)limbs);
  b->size = mpz_sgn(z) < 0 ? -limbs : limbs;
  mpz_clear(z);
  *out = b;
  return true;
}

char* bigToText(const RtlBig* b, int radix) {
  size_t n = mpz_sizeinbase(Z(b), radix) + 2;
  char* s = (char*)(ULONG_PTR)rtlHeapAlloc((DWORD)n);
  mpz_get_str(s, radix, Z(b));
  return s;
}

// The command processor's line for a command: "%s /c %s" with COMSPEC; a host without COMSPEC
// runs the command through its shell.
std::string commandLine(const char* command) {
  char shell[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("COMSPEC", shell, sizeof shell);
  if (n > 0 && n < sizeof shell) return std::string(shell) + " /c " + command;
  std::string quoted = "\"";
  for (const char* p = command; *p; p++) {
    if (*p == '"' || *p == '\\') quoted += '\\';
    quoted += *p;
  }
  return "sh -c " + quoted + "\"";
}

}  // namespace

extern "C" {

ZQRTL_API const char* WINAPI rtlFixedTitle(void) { return fixedTitle; }
ZQRTL_API void WINAPI rtlFreeFixedTitle(void) {
  rtlConsoleLock();
  char* old = fixedTitle;
  fixedTitle = nullptr;
  rtlConsoleUnlock();
  if (old) HeapFree(GetProcessHeap(), 0, old);
}

ZQRTL_API int WINAPI System(const char* command) {
  if (!command) return 0;
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE outRead, outWrite, inRead, inWrite;
  if (!CreatePipe(&outRead, &outWrite, &sa, 0)) return 0;
  if (!CreatePipe(&inRead, &inWrite, &sa, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return 0;
  }
  // The parent's ends stay in the parent: a child holding the write end of its own input would
  // never see that input end.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  std::string line = commandLine(command);
  char* cl = (char*)rtlMalloc((DWORD)line.size() + 1);
  memcpy(cl, line.c_str(), line.size() + 1);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = outWrite;
  PROCESS_INFORMATION pi;
  int result = 0;
  if (CreateProcessA(NULL, cl, NULL, NULL, TRUE, 0, NULL, ".", &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(outWrite);
    CloseHandle(inWrite);
    outWrite = inWrite = NULL;
    char chunk[256];
    DWORD got = 0;
    while (ReadFile(outRead, chunk, 255, &got, NULL) && got > 0) {
      chunk[got] = 0;
      rtlConsolePrint(chunk);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    if (GetExitCodeProcess(pi.hProcess, &code) && code == 0) result = 1;
    CloseHandle(pi.hProcess);
  }
  HANDLE rest[] = {outRead, outWrite, inRead, inWrite};
  for (HANDLE h : rest)
    if (h) CloseHandle(h);
  rtlFree(cl);
  return result;
}

ZQRTL_API int WINAPI GetCmdLine(char** out) {
  const char* cl = GetCommandLineA();
  if (!cl) cl = "";
  *out = heapString(cl, strlen(cl));
  return 1;
}

ZQRTL_API int WINAPI GetCmdArgs(RtlArrayValue** out) {
  const char* cl = GetCommandLineA();
  if (!cl) cl = "";
  std::string copy(cl);
  int count = 0;
  // First pass: count the tokens; second: make them, after the array's words.
  auto scan = [&](auto&& onToken) {
    const char* q = copy.c_str();
    while (*q) {
      while (*q == ' ' || *q == '\t') q++;
      if (!*q) break;
      const char* start = q;
      if (*q == '"') {
        q++;
        while (*q && *q != '"') q++;
        if (*q) q++;
      } else {
        while (*q && *q != ' ' && *q != '\t') q++;
      }
      onToken(start, (size_t)(q - start));
    }
  };
  scan([&](const char*, size_t) { count++; });
  RtlArrayValue* a = (RtlArrayValue*)(ULONG_PTR)rtlHeapAlloc(4u + 4u * (DWORD)count);
  a->count = count;
  char** slots = (char**)(a + 1);
  int i = 0;
  scan([&](const char* s, size_t n) { slots[i++] = heapString(s, n); });
  *out = a;
  return 1;
}

ZQRTL_API int WINAPI KeyGet(int* out) {
  *out = (int)(signed char)rtlKeyGet();
  return 1;
}
ZQRTL_API int WINAPI KeyWait(void) {
  rtlKeyGet();
  return 1;
}
ZQRTL_API int WINAPI KeyHit(void) { return rtlKeyRingEmpty() ? 0 : 1; }
ZQRTL_API int WINAPI KeysFlush(void) {
  rtlKeyFlush();
  return 1;
}

ZQRTL_API int WINAPI GetString(char** out) {
  if (!haveConsole()) return 0;
  DWORD top = rtlHeapGetTop();
  // The line is typed into the console: it comes to the front with its text area active, also
  // from the taskbar or the notification area.
  rtlConsoleShow(RTL_CONSOLE_INPUT);
  char* buf = (char*)(ULONG_PTR)rtlHeapAlloc(1024);
  int n = 0;
  for (;;) {
    int c = rtlKeyGet() & 0xFF;
    if (c == '\r') break;
    if (c == '\b') {
      if (n > 0) {
        n--;
        rtlConsoleEcho(c);
      }
      continue;
    }
    rtlConsoleEcho(c);
    buf[n] = (char)c;
    if (n < 1022) n++;  // beyond 1022 the next key (or the NUL) takes the last place
  }
  buf[n] = 0;
  rtlHeapSetTop(top + (((DWORD)n + 1 + 3) & ~3u));
  *out = buf;
  return 1;
}

ZQRTL_API int WINAPI SetTitleBarText(const char* text) {
  if (!haveConsole() || !text) return 0;
  size_t n = strlen(text);
  char* copy = (char*)HeapAlloc(GetProcessHeap(), 0, n + 1);
  if (!copy) return 0;
  memcpy(copy, text, n + 1);
  // The frame's thread reads the title under the console lock.
  rtlConsoleLock();
  char* old = fixedTitle;
  fixedTitle = copy;
  rtlConsoleUnlock();
  if (old) HeapFree(GetProcessHeap(), 0, old);
  rtlConsoleTitleChanged();
  return 1;
}
ZQRTL_API int WINAPI TTYHide(void) {
  rtlConsoleShow(RTL_CONSOLE_HIDE);
  return 1;
}
ZQRTL_API int WINAPI TTYShow(void) {
  rtlConsoleShow(RTL_CONSOLE_SHOW);
  return 1;
}

ZQRTL_API int WINAPI RtlGetRtlBuildNumber(int* out) {
  static const char revision[] = " $Revision: 92 $";
  const char* colon = strchr(revision, ':');
  *out = colon ? atoi(colon + 1) : 0;
  return 1;
}
ZQRTL_API int WINAPI RtlIsRtlUnicode(void) { return 0; }

ZQRTL_API int WINAPI LtoS(const RtlBig* b, char** out) {
  *out = bigToText(b, 10);
  return 1;
}
ZQRTL_API int WINAPI LtoSx(const RtlBig* b, int radix, char** out) {
  if (radix < 2 || radix > 36) return 0;
  *out = bigToText(b, radix);
  return 1;
}
ZQRTL_API int WINAPI StoL(const char* text, RtlBig** out) { return bigFromText(text, 10, out) ? 1 : 0; }
ZQRTL_API int WINAPI StoLx(const char* text, int radix, RtlBig** out) {
  if (radix < 2 || radix > 36) return 0;
  return bigFromText(text, radix, out) ? 1 : 0;
}
ZQRTL_API int WINAPI StoUpper(const char* text, char** out) {
  size_t n = strlen(text);
  char* s = heapString(text, n);
  for (size_t i = 0; i < n; i++)
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = (char)(s[i] - 'a' + 'A');
  *out = s;
  return 1;
}
ZQRTL_API int WINAPI StoLower(const char* text, char** out) {
  size_t n = strlen(text);
  char* s = heapString(text, n);
  for (size_t i = 0; i < n; i++)
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = (char)(s[i] - 'A' + 'a');
  *out = s;
  return 1;
}
ZQRTL_API int WINAPI IsPowerOf2(const RtlBig* b) { return mpz_perfect_square_p(Z(b)) ? 1 : 0; }
ZQRTL_API int WINAPI GetPerfectSquareRoot(const RtlBig* b, RtlBig** out) {
  if (!mpz_perfect_square_p(Z(b))) return 0;
  int limbs = (int)mpz_size(Z(b)) / 2 + 1;
  RtlBig* r = rtlBigNewSized(limbs);
  mpz_sqrt((mpz_ptr)r, Z(b));  // fits: the root has at most half the limbs plus one
  *out = r;
  return 1;
}

// ---- math (stdcall; exported with decorated names) -------------------------------------------
#define RTL_MATH1(name, expr)                          \
  ZQRTL_API int WINAPI name(double x, double* out) { \
    *out = (expr);                                     \
    return 1;                                          \
  }
RTL_MATH1(Sin, sin(x))
RTL_MATH1(Cos, cos(x))
RTL_MATH1(Tan, tan(x))
RTL_MATH1(Sinh, sinh(x))
RTL_MATH1(Cosh, cosh(x))
RTL_MATH1(Tanh, tanh(x))
RTL_MATH1(Asin, asin(x))
RTL_MATH1(Acos, acos(x))
RTL_MATH1(Atan, atan(x))
RTL_MATH1(Floor, floor(x))
RTL_MATH1(Ceil, ceil(x))
RTL_MATH1(Abs, fabs(x))
RTL_MATH1(Exp, exp(x))
#undef RTL_MATH1
ZQRTL_API int WINAPI Atan2(double a, double b, double* out) {
  *out = atan2(a, b);
  return 1;
}
ZQRTL_API int WINAPI Mod(double a, double b, double* out) {
  *out = fmod(a, b);
  return 1;
}
ZQRTL_API int WINAPI Pow(double a, double b, double* out) {
  *out = pow(a, b);
  return 1;
}
ZQRTL_API int WINAPI Sqrt(double x, double* out) {
  if (x < 0) return 0;
  *out = sqrt(x);
  return 1;
}
ZQRTL_API int WINAPI Log(double x, double* out) {
  if (x == 0) return 0;
  *out = log(x);
  return 1;
}
ZQRTL_API int WINAPI Log10(double x, double* out) {
  if (x == 0) return 0;
  *out = log10(x);
  return 1;
}
// NaN and the infinities have no integer: 0, nothing stored (they never reach GMP).
ZQRTL_API int WINAPI Round(double x, RtlBig** out) {
  if (!isfinite(x)) return 0;
  return rtlBigFromDouble(out, floor(x + 0.5));
}
ZQRTL_API int WINAPI Trunc(double x, RtlBig** out) {
  if (!isfinite(x)) return 0;
  return rtlBigFromDouble(out, trunc(x));
}

// The comparisons behind casestrcompare and casebigcompare (called from the register stubs).
__attribute__((visibility("hidden"))) int rtlCaseStrCompare(const char* label, const char* selector) {
  return lstrcmpA(label, selector);
}
__attribute__((visibility("hidden"))) int rtlCaseBigCompare(const RtlBig* label, const RtlBig* selector) {
  return mpz_cmp(Z(label), Z(selector));
}

}  // extern "C"

// casestrcompare (302) and casebigcompare (303): EBX holds the address of the word with the
// case row's value, EAX the selector; the result is left in the flags (compared with zero), and
// every register but the flags is kept.
#define RTL_CASE_STUB(name, helper)                        \
  __asm__(".text\n"                                        \
          ".globl " #name "\n"                             \
          ".type " #name ", @function\n"                   \
          ".p2align 4\n" #name ":\n"                       \
          "  pushl %ecx\n"                                 \
          "  pushl %edx\n"                                 \
          "  pushl %eax\n"                                 \
          "  pushl %eax\n"                                 \
          "  pushl (%ebx)\n"                               \
          "  call " #helper "\n"                           \
          "  addl $8, %esp\n"                              \
          "  testl %eax, %eax\n"                           \
          "  popl %eax\n"                                  \
          "  popl %edx\n"                                  \
          "  popl %ecx\n"                                  \
          "  ret\n"                                        \
          ".size " #name ", . - " #name "\n");
#if defined(__ELF__)
RTL_CASE_STUB(casestrcompare, rtlCaseStrCompare)
RTL_CASE_STUB(casebigcompare, rtlCaseBigCompare)
#endif
