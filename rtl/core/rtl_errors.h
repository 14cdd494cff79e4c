// Run-time errors: raised as structured exceptions 0xE0000000 | n, never returned.
#pragma once
#include <windows.h>
#include "rtl_exports.h"

enum RtlErrorCode {
  RTL_ERR_TOO_MANY_BACKTRACKS = 1000,
  RTL_ERR_TYPE_CHECK = 1001,
  RTL_ERR_INTEGER_OVERFLOW = 1002,
  RTL_ERR_AGE_ORDER_DEPTH = 1003,
  RTL_ERR_NO_HEAP_MEMORY = 1004,
  RTL_ERR_PROCESS_HEAP = 1005,
  RTL_ERR_EMPTY_ARRAY = 1006,
  RTL_ERR_UNIMPLEMENTED = 1007,
  RTL_ERR_TOO_MANY_L_VARIABLES = 1008,
  RTL_ERR_USER_ABORT = 1009,
  RTL_ERR_CHOICE_POINT = 1010,  // Fail without a choice point, SetCP with one not on the chain
  RTL_ERR_PRECISION_LOSS = 1013,
  RTL_ERR_REDIRECTION_CREATE = 1014,
  RTL_ERR_REDIRECTION_WRITE = 1015,
  RTL_ERR_UNCONSTRAINED = 1016,
  RTL_ERR_LOG_WRITE = 1017,
};

#define RTL_EXCEPTION_BASE 0xE0000000UL

#ifdef __cplusplus
extern "C" {
#endif
// Raises run-time error n with the return address of this call as its parameter; never returns.
ZQRTL_API __attribute__((noreturn)) void rtlRaise(int n);
// Raises run-time error 1007 for a type whose constraint family is not part of the library yet;
// the report names the family ("string", "L32", ...) on a line of its own.  Never returns.
ZQRTL_API __attribute__((noreturn)) void rtlRaiseMissingFamily(const char* family);
// The body of the query thread's exception filter: reports run-time errors and the processor
// exceptions of generated code; 1 when the query is to end, 0 when the exception is not ours.
ZQRTL_API int WINAPI rtlReportException(DWORD code, EXCEPTION_POINTERS* pointers);
// The report text of the last error ("Exception %Xh [%d] at %xh" and the message).
ZQRTL_API LPCSTR WINAPI rtlErrorReportText(void);
// The crash text of an access violation or privileged instruction; its length.
ZQRTL_API int WINAPI rtlCrashText(const EXCEPTION_POINTERS* pointers, LPSTR buf, int size);
// The crash report's mail form: writes the form with the crash text to path; FALSE on failure.
ZQRTL_API BOOL WINAPI rtlWriteMailForm(LPCSTR path, LPCSTR crashText);
// The crash dialog's "Report error by e-mail": writes "zqGPFbugform.html" in the current folder
// (an error box when it cannot); opening it with the shell verb "open" waits for the layer's
// shell services.  FALSE when the file could not be written.
ZQRTL_API BOOL WINAPI rtlReportCrashByMail(HWND owner, LPCSTR crashText);
// A message box "Support Debug Message" with the formatted text.
ZQRTL_API void WINAPIV rtlShowSupportMessage(LPCSTR format, ...);
#ifdef __cplusplus
}
#endif
