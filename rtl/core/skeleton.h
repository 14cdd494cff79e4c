// The skeleton of nondeterministic run-time routines, and the search driver.
//
// Generated code keeps only EBP across calls, and after Fail resumes a routine only EBP is valid:
// ESP, EBX (the GOT pointer of position-independent code), ESI, EDI and every ESP-relative slot
// are garbage.  So a run-time routine that pushes choice points and resumes later must not be
// compiled C++.  Every such routine is instead this one assembly skeleton plus a deterministic
// C++ step function that returns normally each time it is called.
//
// Defining a routine (in a .S file of the library, after #include "skeleton.h"):
//
//     RTL_NONDET Zqpred_example, exampleStep, 8, 12
//
// defines the stdcall routine Zqpred_example with 8 bytes of arguments (two words) and 12 bytes
// of state, whose every step is   extern "C" int exampleStep(RtlStep* s, void* state);
// (cdecl, hidden visibility is fine).  The routine's frame, addressed through EBP:
//
//     EBP+8 ...   the arguments, first argument first   (rtlStepArgs(s)[i])
//     EBP+4       return address
//     EBP+0       caller's EBP
//     EBP-4       descriptor                            (s->desc)
//     EBP-8       alternative word                      (s->alt)
//     EBP-12      result                                (s->result, 1 on entry)
//     EBP-16      choices                               (s->choices)   <- s points here
//     below       the state, zeroed on entry            (state)
//
// The skeleton calls step(s, state) first with s->alt = -1, and acts on its answer:
//     RTL_STEP_FAIL     jump to Fail (backtrack);
//     RTL_STEP_SUCCEED  leave the routine with s->result in EAX: when the routine pushed no
//                       choice point that is still alive, an ordinary return that pops the
//                       arguments; otherwise the jump-out of rtlLeaveRoutine, which leaves the
//                       frame and its choice points on the stack for later resumption;
//     RTL_STEP_CHOICE   Setchoice(s->choices, &s->alt) and call step again.  The step thus sees
//                       s->alt = choices now, and each time Fail resumes this choice point the
//                       next lower number, down to 0 (when the choice point is gone again).
//     RTL_STEP_CALL     call another routine that may leave choice points (an RtlStepCall that
//                       the step stored with rtlStepSetCall, normally in its state): its
//                       arguments are pushed as generated code pushes them and the routine is
//                       called.  Every time it returns, on the first pass or after Fail resumed
//                       one of its choice points, the step is called again with s->alt =
//                       RTL_STEP_RETURNED and s->result = the routine's result (EAX).  The record
//                       is read only at the call, so it may be reused for the next one.
// A step may itself call Fail (or any constraint operation that fails): its C++ frame is simply
// abandoned, so it must hold no object with a destructor at that moment.
//
// State and backtracking: the frame is not restored by Fail.  A state word that must read its
// old value again after backtracking is changed with htrailio (s->alt is the skeleton's own);
// words changed without trailing keep their newest value across backtracking, which is what a
// counter of tried values wants.  Values on the run-time heap allocated after a choice point are
// given back when Fail resumes it.  A routine may push several choice points, one after the
// other; each resumption calls the step with the frame as it is then and the alternative
// number of the choice point resumed.
//
// Registers: the routine follows generated code's convention (only EBP is kept), so C++ that
// calls such a routine directly saves EBX, ESI and EDI around the call (rtlRunSearch does).
// The skeleton aligns the stack to 16 bytes before every call into C++.
#pragma once

#define RTL_STEP_FAIL 0
#define RTL_STEP_SUCCEED 1
#define RTL_STEP_CHOICE 2
#define RTL_STEP_CALL 3
// s->alt after the routine of an RTL_STEP_CALL returned.
#define RTL_STEP_RETURNED (-2)
// The longest argument list of an RTL_STEP_CALL.
#define RTL_STEP_CALL_ARGS 6

#ifdef __ASSEMBLER__

// The routine's body is a call of the shared entry followed by its descriptor, whose first word
// is the step function's address relative to the descriptor.
.macro RTL_NONDET name, step, argbytes, statebytes
  .text
  .globl \name
  .type \name, @function
  .p2align 4
\name:
  call rtlNondetEnterLocal
  .long \step - .
  .long \argbytes
  .long \statebytes
  .size \name, . - \name
.endm

#else

#include <windows.h>
#include "heap.h"

#ifdef __cplusplus
extern "C" {
#endif

// The descriptor that follows the call in a routine built by RTL_NONDET.
typedef struct RtlNondetDesc {
  LONG stepOffset;  // step function address - address of this descriptor
  DWORD argBytes;
  DWORD stateBytes;
} RtlNondetDesc;

typedef struct RtlStep {
  int choices;                 // EBP-16: for RTL_STEP_CHOICE, alternatives after the first
  DWORD result;                // EBP-12: for RTL_STEP_SUCCEED, the routine's result
  int alt;                     // EBP-8:  -1 at the first call, then the alternative number
  const RtlNondetDesc* desc;   // EBP-4
  DWORD savedFrame;            // EBP+0
  DWORD returnAddress;         // EBP+4
} RtlStep;

typedef int (*RtlStepFn)(RtlStep* s, void* state);

static inline DWORD* rtlStepArgs(RtlStep* s) { return (DWORD*)(s + 1); }

// The call of an RTL_STEP_CALL: a stdcall routine with argc words, first argument first.
typedef struct RtlStepCall {
  const void* routine;
  int argc;
  DWORD args[RTL_STEP_CALL_ARGS];
} RtlStepCall;

static inline int rtlStepSetCall(RtlStep* s, RtlStepCall* call) {
  s->choices = (int)(DWORD)(ULONG_PTR)call;
  return RTL_STEP_CALL;
}

// The shared entry of every routine built with RTL_NONDET (assembly; not called directly).  A
// routine made at run time (a test) is the 5-byte E8 call of this address followed by an
// RtlNondetDesc.
ZQRTL_API void rtlNondetEnter(void);

// Runs a nondeterministic call the way generated code does: pushes its own bottom choice point
// (Setchoice(1)), calls routine (stdcall, argc words from argv, first argument first), and at
// every solution calls onSolution(ctx, result).  When failOnZero is set, a result of 0 fails
// instead of counting as a solution.  onSolution returns nonzero to ask for the next solution
// (Fail), 0 to stop: everything the search did is then undone (a cut to the bottom choice point
// followed by Fail).  Returns 1 when onSolution stopped the search, 0 when it was exhausted; in
// both cases CP is back at its value before the call.  EBX, ESI and EDI are preserved.
typedef int (*RtlSolutionFn)(void* ctx, DWORD result);
typedef struct RtlSearch {
  const void* routine;
  int argc;
  const DWORD* argv;
  int failOnZero;
  RtlSolutionFn onSolution;
  void* ctx;
} RtlSearch;
ZQRTL_API int rtlRunSearch(const RtlSearch* search);

#ifdef __cplusplus
}
#endif

#endif
