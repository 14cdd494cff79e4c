// Run-time errors: raised as structured exceptions 0xE0000000 | n, never returned.
#pragma once
#include <windows.h>
#include "rtl_exports.h"

// The run-time errors, one entry each: X(name, number, message, argument).  The message follows
// the first line of the report; it may hold one %d, filled with the argument.  An error without
// a message of its own (NULL) is reported as "Unspecified runtime error", as is every number
// from 1000 to 2999 that is not listed.
#define RTL_ERRORS(X)                                                                                    \
  X(TOO_MANY_BACKTRACKS, 1000, "\nToo many backtracks", 0)                                               \
  X(TYPE_CHECK, 1001, "\nType Check Error", 0)                                                           \
  X(INTEGER_OVERFLOW, 1002, "\nInteger Overflow", 0)                                                     \
  X(AGE_ORDER_DEPTH, 1003, NULL, 0)                                                                      \
  X(NO_HEAP_MEMORY, 1004, "\nNo Heap Memory", 0)                                                         \
  X(PROCESS_HEAP, 1005, NULL, 0)                                                                         \
  X(EMPTY_ARRAY, 1006, "\nAttempt to access elements of an array of zero length", 0)                     \
  X(UNIMPLEMENTED, 1007, "\nAttempt to execute an unimplemented feature", 0)                             \
  X(TOO_MANY_L_VARIABLES, 1008, "\nNumber of L constrained variables exceeded maximum limit of %d", 200) \
  X(USER_ABORT, 1009, NULL, 0) /* reported as "Task aborted by user request." */                         \
  X(CHOICE_POINT, 1010, NULL, 0) /* Fail without a choice point, SetCP with one not on the chain */      \
  X(PRECISION_LOSS, 1013, "\nPrecision loss due to conversion of floating point to integer type", 0)     \
  X(REDIRECTION_CREATE, 1014, "\nFailed to create results redirection file", 0)                          \
  X(REDIRECTION_WRITE, 1015, "\nError writing to redirection file", 0)                                   \
  X(UNCONSTRAINED, 1016, "\nUnconstrained variable", 0)                                                  \
  X(LOG_WRITE, 1017, "\nError writing to log file", 0)                                                   \
  X(FILE_UNIMPLEMENTED, 2001, "\nAttempt to execute an unimplemented feature", 0)                        \
  X(FILE_ALIAS, 2004, "\nFile alias error. File already open.", 0)                                       \
  X(FILE_OPEN, 2005, "\nFile open error", 0)                                                             \
  X(INVALID_DATABASE, 2006, "\nInvalid database file", 0)                                                \
  X(CORRUPTED_INDEX, 2007, "\nCorrupted index file", 0)                                                  \
  X(TABLE_MEMORY, 2009, "\nFailed to allocate memory.", 0)                                               \
  X(FILE_TYPE_MISMATCH, 2015, "\nFile type mismatch", 0)                                                 \
  X(POOL_BLOCK, 2016, "\nInternal error: Failed to allocate pool block", 0)                              \
  X(STRING_TOO_LONG, 2017, "\nASCII string longer than %d characters", 4096)

enum RtlErrorCode {
#define RTL_ERROR_ENUM(name, number, message, arg) RTL_ERR_##name = number,
  RTL_ERRORS(RTL_ERROR_ENUM)
#undef RTL_ERROR_ENUM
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
// and opens it with the shell verb "open" (an error box, and nothing opened, when it cannot be
// written).  FALSE when the file could not be written.
ZQRTL_API BOOL WINAPI rtlReportCrashByMail(HWND owner, LPCSTR crashText);
// A message box "Support Debug Message" with the formatted text.
ZQRTL_API void WINAPIV rtlShowSupportMessage(LPCSTR format, ...);
#ifdef __cplusplus
}
#endif
