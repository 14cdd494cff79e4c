// Run-time errors: raised as structured exceptions 0xE0000000 | n, never returned.
#pragma once
#include <windows.h>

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
__attribute__((noreturn)) void rtlRaise(int n);
#ifdef __cplusplus
}
#endif
