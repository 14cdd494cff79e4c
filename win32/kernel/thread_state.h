// What threads and structured exceptions share: the per-thread stacks the fault handler works
// with, the conversion between a signal's ucontext and a CONTEXT, and the machine-level routines
// of seh_x86.S.
#pragma once
#include <windows.h>
#include <signal.h>
#include <ucontext.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace w32 {

// The stacks of a thread as its fault handler sees them.  Written by the thread itself before it
// can fault, read by the thread only (also inside its signal handlers).
struct SehStacks {
  uintptr_t stackLow = 0, stackHigh = 0;  // the thread's own stack, [low, high); 0: unknown
  uintptr_t guardLow = 0;                 // the guard area below it, [guardLow, stackLow)
  uintptr_t emergencyLow = 0, emergencyHigh = 0;  // where a stack overflow is dispatched
  void* map = nullptr;                    // alternate signal stack and emergency stack
  size_t mapSize = 0;
  bool ownAltStack = false;               // the alternate signal stack is ours
};

// The calling thread's stacks, NULL until it is set up.
extern __thread SehStacks* tStacks __attribute__((tls_model("initial-exec")));

// Installs the fault signal handlers (once; the thread services do it when the library loads).
void sehInstallHandlers();
// Finds the calling thread's stack, gives it an alternate signal stack and an emergency stack,
// and makes it the calling thread's tStacks.  guard: the size of the guard area below the stack
// when the caller knows it (0: as the C library says).
void sehSetupThread(SehStacks* s, size_t guard = 0);
// The initial thread's stack, [*low, *high), as the C library tells it but without its reading
// of the process's whole memory map: the mapping ends at the page end above the program's file
// name, which the kernel writes at the very top of that stack, and the stack reaches the limit
// below that end.  False on
// any other thread, or where the C library would clip the limit by the mapping below the stack
// (no limit or a large one), or the name is unknown.
bool initialThreadStack(uintptr_t* low, uintptr_t* high);
// Undoes sehSetupThread; called by the thread itself when it ends.
void sehTeardownThread(SehStacks* s);

// Register state of a signal's ucontext as a CONTEXT (every group it has), and back.  Only the
// groups in `groups` are written back; segment registers never are.
void contextFromUcontext(const ucontext_t* uc, CONTEXT* c);
void contextToUcontext(const CONTEXT* c, DWORD groups, ucontext_t* uc);
// Leaves a signal handler for the state in uc, as the return from the signal would, except that
// the segment registers are left as they are.  qemu-i386 reloads %gs on that return from the one
// descriptor table all threads share, and so would give the thread the TLS of whichever thread
// started last: every signal handler of the layer leaves through here instead.
// When done is given, doneValue is stored there (and its futex waiters woken) after the signal
// mask is back, but while the thread still runs here on the handler's stack: a signal that the
// store lets someone send is taken nested in this handler's frame.  Whatever is signalled again
// and again at once must not report through done (repeated nesting exhausts the alternate
// stack); the suspend signal's handler reports from the interrupted thread's own stack instead.
[[noreturn]] void leaveSignal(ucontext_t* uc, std::atomic<int>* done = nullptr, int doneValue = 0);

// Copies the register groups in `groups` from src to dst.
void copyContextGroups(CONTEXT* dst, const CONTEXT* src, DWORD groups);

// Gives the calling thread its thread record (and so its signal and emergency stacks) if the
// layer did not start it and it has none yet.
void ensureThreadRecord();

// Called on an ending thread before it counts as finished (the user half ends the thread's
// message queue and windows there); does nothing when that half is not linked in.
void threadEnding();

// The signal that stops a thread for SuspendThread.
int suspendSignal();

// While a thread is inside one of these scopes a suspension of it is put off until it leaves the
// outermost one: layer code that holds a lock others need to resume the thread (the handle
// table, the handler list) opens one around the lock.
struct NoSuspendScope {
  NoSuspendScope();
  ~NoSuspendScope();
  NoSuspendScope(const NoSuspendScope&) = delete;
  NoSuspendScope& operator=(const NoSuspendScope&) = delete;
};

// Where ExitThread leaves a thread started by CreateThread: w32_call_start's frame.
struct Landing {
  DWORD esp, ebp, ebx, esi, edi, eip;
};

}  // namespace w32

extern "C" {
// Resumes execution with the registers of c: the integer registers, EFLAGS, ESP and EIP, and the
// x87 and SSE state when c has CONTEXT_FLOATING_POINT / CONTEXT_EXTENDED_REGISTERS.
__attribute__((visibility("hidden"), noreturn)) void w32_continue(const CONTEXT* c);
// Stores the caller's registers as they are when it returns (Eip: the return address).
__attribute__((visibility("hidden"), returns_twice)) void w32_capture_context(CONTEXT* c);
// Calls fn(arg) (stdcall) and returns its result; l receives the point where a CONTEXT built from
// it, with the result in Eax, makes this call return.
__attribute__((visibility("hidden"))) DWORD w32_call_start(LPTHREAD_START_ROUTINE fn, void* arg, w32::Landing* l);
// Where a fault signal returns to: the dispatcher, with [esp] the record and [esp+4] the context.
__attribute__((visibility("hidden"))) void w32_dispatch_entry(void);
}
