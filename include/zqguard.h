// Running a function under an exception filter.
//
// For subsystem code that must survive faults in what it runs: the run-time library's query
// thread (generated machine code) and the compiler's entry points (a fault becomes "Internal
// compiler error").  Header only, built on the Win32 API (a vectored exception handler that
// rewrites the faulting context) and GNU inline assembly for 32-bit x86, so that it behaves the
// same on 32-bit Windows (MinGW g++) and on the system's own Windows layer.
//
//   int ZqGuardedCall(fn, arg, filter, filterCtx, result, record);
//
// runs fn(arg) and returns 0 when fn returned (its result in *result if result is not NULL), or
// 1 when an exception was raised inside fn and the filter chose EXCEPTION_EXECUTE_HANDLER; the
// exception's record is then in *record (if not NULL; its ExceptionRecord link is NULL).  The
// filter, called as filter(ep, filterCtx) in ordinary thread context (it may show a message box),
// answers
//   EXCEPTION_EXECUTE_HANDLER     leave fn: ZqGuardedCall returns 1;
//   EXCEPTION_CONTINUE_EXECUTION  resume where the exception was raised, with the context as the
//                                 filter left it;
//   EXCEPTION_CONTINUE_SEARCH     let the next outer guard of the thread decide, and after the
//                                 outermost the process's other handlers.
// A NULL filter executes the handler for every exception.
//
// Guards nest per thread: an inner guard sees an exception first.  An exception raised inside a
// filter goes to the guards outside the one whose filter runs (and to guards entered by the
// filter itself).  Exceptions of informational severity (debugger output, thread names: codes
// 0x4xxxxxxx) pass by every guard.
//
// Leaving fn does not unwind it: the handler rewrites the context's Eip, Esp, Ebp and callee-saved
// registers to the landing point recorded when the guard was entered and continues execution
// there (on Windows also restoring the SEH chain head and, after a stack overflow, the stack
// guard page).  fn may therefore be machine code without unwind information; C++ objects alive
// in the frames left behind are not destroyed.  A noncontinuable exception is left the same way:
// leaving is not continuing.
#pragma once
#include <windows.h>
#include <stddef.h>
#ifdef _WIN32
#include <malloc.h>  // _resetstkoflw
#endif

typedef LONG (*ZqGuardFilter)(EXCEPTION_POINTERS* ep, void* ctx);

namespace zq_guard_detail {

struct Frame {
  DWORD ip, sp, bp, bx, si, di;  // the landing point (written by the assembly below)
  DWORD seh;                     // the head of the thread's SEH chain (Windows)
  DWORD (*fn)(void*);
  void* arg;
  DWORD result;
  ZqGuardFilter filter;
  void* filterCtx;
  Frame* outer;
  // While a filter runs, the frame that was innermost then skips a nested exception on to
  // skipTo (the outer frame of the guard whose filter runs).
  bool skipping;
  Frame* skipTo;
  EXCEPTION_RECORD record;
};

// The innermost guard of the calling thread.
inline Frame*& innermost() {
  static thread_local Frame* head = NULL;
  return head;
}

inline void land(Frame* f, EXCEPTION_POINTERS* ep) {
  EXCEPTION_RECORD* rec = ep->ExceptionRecord;
  CONTEXT* c = ep->ContextRecord;
  f->record = *rec;
  f->record.ExceptionRecord = NULL;
  rec->ExceptionFlags &= ~(DWORD)EXCEPTION_NONCONTINUABLE;
  c->Eip = f->ip;
  c->Esp = f->sp;
  c->Ebp = f->bp;
  c->Ebx = f->bx;
  c->Esi = f->si;
  c->Edi = f->di;
  c->Eax = (DWORD)(ULONG_PTR)f;
  c->EFlags &= ~(DWORD)0x500;  // TF, DF
  // The x87 stack is empty and no exception pending at the landing point.
  if ((c->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) {
    c->FloatSave.StatusWord = 0;
    c->FloatSave.TagWord = 0xFFFF;
  }
  if ((c->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
    BYTE* fx = c->ExtendedRegisters;
    fx[2] = fx[3] = 0;  // status word
    fx[4] = 0;          // tags: all empty
    fx[24] &= 0xC0;     // MXCSR exception flags
  }
}

inline LONG WINAPI vectoredHandler(EXCEPTION_POINTERS* ep) {
  if ((ep->ExceptionRecord->ExceptionCode >> 30) == 1) return EXCEPTION_CONTINUE_SEARCH;
  Frame* head = innermost();
  for (Frame* f = head; f;) {
    if (f->skipping) {
      f = f->skipTo;
      continue;
    }
    bool wasSkipping = head->skipping;
    Frame* wasSkipTo = head->skipTo;
    head->skipping = true;
    head->skipTo = f->outer;
    LONG r = f->filter ? f->filter(ep, f->filterCtx) : EXCEPTION_EXECUTE_HANDLER;
    head->skipping = wasSkipping;
    head->skipTo = wasSkipTo;
    if (r == EXCEPTION_CONTINUE_EXECUTION) return r;
    if (r == EXCEPTION_EXECUTE_HANDLER) {
      land(f, ep);
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    f = f->outer;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// One vectored handler serves every guard of the process (of this module).
inline void install() {
  static PVOID handler = AddVectoredExceptionHandler(1, &vectoredHandler);
  (void)handler;
}

}  // namespace zq_guard_detail

#ifdef _WIN32
#define ZQ_GUARD_SAVE_SEH "movl %%fs:0, %%ecx\n\tmovl %%ecx, %c[oseh](%%eax)\n\t"
#define ZQ_GUARD_RESTORE_SEH "movl %c[oseh](%%eax), %%ecx\n\tmovl %%ecx, %%fs:0\n\t"
#else
#define ZQ_GUARD_SAVE_SEH
#define ZQ_GUARD_RESTORE_SEH
#endif
#ifdef __SSE__
#define ZQ_GUARD_SSE_CLOBBERS , "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#else
#define ZQ_GUARD_SSE_CLOBBERS
#endif
#ifdef __MMX__
#define ZQ_GUARD_MMX_CLOBBERS , "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7"
#else
#define ZQ_GUARD_MMX_CLOBBERS
#endif

inline int ZqGuardedCall(DWORD (*fn)(void*), void* arg, ZqGuardFilter filter, void* filterCtx, DWORD* result,
                         EXCEPTION_RECORD* record) {
  using zq_guard_detail::Frame;
  zq_guard_detail::install();
  Frame fr;
  fr.fn = fn;
  fr.arg = arg;
  fr.result = 0;
  fr.filter = filter;
  fr.filterCtx = filterCtx;
  fr.skipping = false;
  fr.skipTo = NULL;
  fr.outer = zq_guard_detail::innermost();
  zq_guard_detail::innermost() = &fr;
  // Records the landing point (label 2, reached with eax = &fr) and calls fn(arg) with a 16-byte
  // aligned stack.  eax comes out 0 when fn returned, 1 when the guard was left.
  ULONG_PTR io = (ULONG_PTR)&fr;
  __asm__ __volatile__(
      "movl %%ebp, %c[obp](%%eax)\n\t"
      "movl %%ebx, %c[obx](%%eax)\n\t"
      "movl %%esi, %c[osi](%%eax)\n\t"
      "movl %%edi, %c[odi](%%eax)\n\t"
      "movl %%esp, %c[osp](%%eax)\n\t"
      ZQ_GUARD_SAVE_SEH
      "movl %%eax, %%esi\n\t"
      "call 1f\n"
      "1:\n\t"
      "popl %%ecx\n\t"
      "addl $(2f-1b), %%ecx\n\t"
      "movl %%ecx, %c[oip](%%esi)\n\t"
      "movl %%esp, %%edi\n\t"
      "andl $-16, %%esp\n\t"
      "subl $12, %%esp\n\t"
      "pushl %c[oarg](%%esi)\n\t"
      "call *%c[ofn](%%esi)\n\t"
      "movl %%edi, %%esp\n\t"
      "movl %%eax, %c[ores](%%esi)\n\t"
      "xorl %%eax, %%eax\n\t"
      "jmp 3f\n"
      "2:\n\t"
      ZQ_GUARD_RESTORE_SEH
      "movl $1, %%eax\n"
      "3:"
      : "+a"(io)
      : [oip] "i"(offsetof(Frame, ip)), [osp] "i"(offsetof(Frame, sp)), [obp] "i"(offsetof(Frame, bp)),
        [obx] "i"(offsetof(Frame, bx)), [osi] "i"(offsetof(Frame, si)), [odi] "i"(offsetof(Frame, di)),
        [oseh] "i"(offsetof(Frame, seh)), [ofn] "i"(offsetof(Frame, fn)), [oarg] "i"(offsetof(Frame, arg)),
        [ores] "i"(offsetof(Frame, result))
      : "ecx", "edx", "esi", "edi", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
        "st(7)" ZQ_GUARD_SSE_CLOBBERS ZQ_GUARD_MMX_CLOBBERS);
  zq_guard_detail::innermost() = fr.outer;
  if (io) {
    if (record) *record = fr.record;
#ifdef _WIN32
    if (fr.record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
#endif
    return 1;
  }
  if (result) *result = fr.result;
  return 0;
}

#undef ZQ_GUARD_SAVE_SEH
#undef ZQ_GUARD_RESTORE_SEH
#undef ZQ_GUARD_SSE_CLOBBERS
#undef ZQ_GUARD_MMX_CLOBBERS
