// Structured exceptions: RaiseException, vectored handlers, the unhandled-exception filter, and
// the processor's faults (signals) turned into exceptions with their Windows codes.
//
// No handler ever runs inside a signal handler.  The fault handler (on the thread's alternate
// signal stack) only translates the fault into an EXCEPTION_RECORD and a CONTEXT, writes both
// below the faulting stack pointer - or, when the thread's stack is exhausted, on its emergency
// stack - and makes the signal return into w32_dispatch_entry.  The dispatcher then runs the
// vectored handlers and the unhandled-exception filter as ordinary code and resumes the thread
// with the CONTEXT as they left it (w32_continue).  Nothing is unwound: a handler leaves a
// faulting frame only by writing a new context, so generated code needs no unwind information.
// A fault inside a handler is dispatched the same way, below the handler's stack pointer.
//
// A debugger (debug_agent.cpp) sees every exception before any handler (the first chance) and
// again when no handler took it, before the process ends (the second chance).  A single step
// shows as SIGTRAP with TRAP_TRACE from a kernel but TRAP_BRKPT from qemu-i386: the trap flag in
// the interrupted state tells it from an int3.
//
// The stack guard below a thread's stack stays in place: a stack overflow can be caught any
// number of times on the same thread.
#include "thread_state.h"
#include "debug_internal.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <linux/futex.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <climits>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace w32 {

__thread SehStacks* tStacks __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

__thread int tFaultDepth __attribute__((tls_model("initial-exec"))) = 0;

constexpr size_t kPage = 4096;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr size_t kEmergencyStackSize = 256 * 1024;
constexpr uintptr_t kRedZone = 512;               // left alone below a faulting stack pointer
constexpr uintptr_t kDispatchRoom = 16 * 1024;    // least stack the handlers are started with
constexpr uintptr_t kFrameSize = sizeof(CONTEXT) + sizeof(EXCEPTION_RECORD) + 64;

constexpr DWORD kNoncontinuableDepth = 8;

// ---- small helpers safe in a signal handler ---------------------------------------------

void writeStr(const char* s) {
  ssize_t r = write(2, s, strlen(s));
  (void)r;
}

void hex8(char* out, DWORD v) {
  for (int i = 7; i >= 0; i--, v >>= 4) out[i] = "0123456789ABCDEF"[v & 15];
  out[8] = 0;
}

[[noreturn]] void fatal(const char* what, DWORD code, uintptr_t at) {
  char c[9], a[9];
  hex8(c, code);
  hex8(a, static_cast<DWORD>(at));
  writeStr("Unhandled exception 0x");
  writeStr(c);
  writeStr(" at 0x");
  writeStr(a);
  writeStr(": ");
  writeStr(what);
  writeStr("\n");
  _exit(static_cast<int>(code));
}

uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

uint32_t reg32(const greg_t* g, int r) {
  static const int idx[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_ESP, REG_EBP, REG_ESI, REG_EDI};
  return static_cast<uint32_t>(g[idx[r & 7]]);
}

uint32_t reg8(const greg_t* g, int r) {
  return r < 4 ? reg32(g, r) & 0xFF : (reg32(g, r - 4) >> 8) & 0xFF;
}

bool isPrefix(uint8_t b) {
  return b == 0x66 || b == 0x67 || b == 0xF2 || b == 0xF3 || b == 0x26 || b == 0x2E || b == 0x36 ||
         b == 0x3E || b == 0x64 || b == 0x65 || b == 0xF0;
}

// Is the instruction at ip one only the kernel may execute?
bool isPrivileged(const uint8_t* ip) {
  int n = 0;
  while (n < 4 && isPrefix(ip[n])) n++;
  uint8_t b = ip[n];
  if (b == 0xF4 || b == 0xFA || b == 0xFB) return true;            // hlt, cli, sti
  if ((b >= 0xE4 && b <= 0xE7) || (b >= 0xEC && b <= 0xEF)) return true;  // in, out
  if (b >= 0x6C && b <= 0x6F) return true;                         // ins, outs
  if (b != 0x0F) return false;
  uint8_t c = ip[n + 1];
  if (c == 0x06 || c == 0x08 || c == 0x09 || c == 0x30 || c == 0x32 || c == 0x35) return true;
  if (c >= 0x20 && c <= 0x23) return true;                         // mov to/from cr, dr
  int reg = (ip[n + 2] >> 3) & 7;
  if (c == 0x00) return reg == 2 || reg == 3;                      // lldt, ltr
  if (c == 0x01) return (ip[n + 2] >> 6) != 3 && (reg == 2 || reg == 3 || reg == 6 || reg == 7);
  return false;
}

// The divisor of the div or idiv at ip.  False when the instruction is not understood.
bool divisorOf(const uint8_t* ip, const greg_t* g, uint32_t* value) {
  bool op16 = false;
  int i = 0;
  for (; i < 4 && isPrefix(ip[i]); i++) {
    if (ip[i] == 0x66) op16 = true;
    if (ip[i] == 0x64 || ip[i] == 0x65 || ip[i] == 0x67) return false;  // fs/gs based, 16-bit addresses
  }
  uint8_t op = ip[i++];
  if (op != 0xF6 && op != 0xF7) return false;
  uint8_t modrm = ip[i++];
  int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (reg != 6 && reg != 7) return false;
  int width = op == 0xF6 ? 8 : op16 ? 16 : 32;
  if (mod == 3) {
    *value = width == 8 ? reg8(g, rm) : width == 16 ? reg32(g, rm) & 0xFFFF : reg32(g, rm);
    return true;
  }
  uint32_t addr = 0;
  if (rm == 4) {
    uint8_t sib = ip[i++];
    int scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
    if (index != 4) addr += reg32(g, index) << scale;
    if (base == 5 && mod == 0) {
      addr += rd32(ip + i);
      i += 4;
    } else {
      addr += reg32(g, base);
    }
  } else if (rm == 5 && mod == 0) {
    addr = rd32(ip + i);
    i += 4;
  } else {
    addr = reg32(g, rm);
  }
  if (mod == 1) addr += static_cast<uint32_t>(static_cast<int8_t>(ip[i]));
  if (mod == 2) addr += rd32(ip + i);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(addr));
  *value = width == 8 ? p[0] : width == 16 ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : rd32(p);
  return true;
}

// ---- the ucontext's x87/SSE state ---------------------------------------------------------
// fpregs points to the fsave image (108 bytes, then status and magic); when the magic at 110 is
// 0 an fxsave image follows at 112.  Of that image only the x87 and XMM registers are touched.

constexpr size_t kFsaveSize = 108;
constexpr size_t kFxsaveOffset = 112;
constexpr size_t kFxsaveUsed = 288;  // control words, ST0-7 and XMM0-7

bool hasFxsave(const uint8_t* fp) {
  uint16_t magic;
  memcpy(&magic, fp + 110, 2);
  return magic == 0;
}

void fsaveToFxsave(const FLOATING_SAVE_AREA* f, uint8_t* fx) {
  uint16_t cw = static_cast<uint16_t>(f->ControlWord), sw = static_cast<uint16_t>(f->StatusWord);
  memcpy(fx + 0, &cw, 2);
  memcpy(fx + 2, &sw, 2);
  uint8_t tags = 0;
  for (int i = 0; i < 8; i++)
    if (((f->TagWord >> (2 * i)) & 3) != 3) tags |= static_cast<uint8_t>(1 << i);
  fx[4] = tags;
  uint16_t fop = static_cast<uint16_t>((f->ErrorSelector >> 16) & 0x7FF);
  memcpy(fx + 6, &fop, 2);
  uint32_t fip = f->ErrorOffset, fcs = f->ErrorSelector & 0xFFFF, fdp = f->DataOffset, fds = f->DataSelector & 0xFFFF;
  memcpy(fx + 8, &fip, 4);
  memcpy(fx + 12, &fcs, 4);
  memcpy(fx + 16, &fdp, 4);
  memcpy(fx + 20, &fds, 4);
  for (int i = 0; i < 8; i++) {
    memcpy(fx + 32 + 16 * i, f->RegisterArea + 10 * i, 10);
    memset(fx + 32 + 16 * i + 10, 0, 6);
  }
}

bool hasGroup(DWORD groups, DWORD group) { return (groups & group & 0xFFFF) != 0; }

}  // namespace

void contextFromUcontext(const ucontext_t* uc, CONTEXT* c) {
  const greg_t* g = uc->uc_mcontext.gregs;
  c->ContextFlags = CONTEXT_FULL;
  c->Dr0 = c->Dr1 = c->Dr2 = c->Dr3 = c->Dr6 = c->Dr7 = 0;
  c->SegGs = g[REG_GS] & 0xFFFF;
  c->SegFs = g[REG_FS] & 0xFFFF;
  c->SegEs = g[REG_ES] & 0xFFFF;
  c->SegDs = g[REG_DS] & 0xFFFF;
  c->Edi = g[REG_EDI];
  c->Esi = g[REG_ESI];
  c->Ebx = g[REG_EBX];
  c->Edx = g[REG_EDX];
  c->Ecx = g[REG_ECX];
  c->Eax = g[REG_EAX];
  c->Ebp = g[REG_EBP];
  c->Eip = g[REG_EIP];
  c->SegCs = g[REG_CS] & 0xFFFF;
  c->EFlags = g[REG_EFL];
  c->Esp = g[REG_ESP];
  c->SegSs = g[REG_SS] & 0xFFFF;
  const uint8_t* fp = reinterpret_cast<const uint8_t*>(uc->uc_mcontext.fpregs);
  if (!fp) return;
  memcpy(&c->FloatSave, fp, kFsaveSize);
  c->FloatSave.Cr0NpxState = 0;
  c->ContextFlags |= CONTEXT_FLOATING_POINT;
  if (hasFxsave(fp)) {
    memcpy(c->ExtendedRegisters, fp + kFxsaveOffset, kFxsaveUsed);
    memset(c->ExtendedRegisters + kFxsaveUsed, 0, sizeof c->ExtendedRegisters - kFxsaveUsed);
    c->ContextFlags |= CONTEXT_EXTENDED_REGISTERS;
  }
}

void contextToUcontext(const CONTEXT* c, DWORD groups, ucontext_t* uc) {
  greg_t* g = uc->uc_mcontext.gregs;
  if (hasGroup(groups, CONTEXT_INTEGER)) {
    g[REG_EDI] = c->Edi;
    g[REG_ESI] = c->Esi;
    g[REG_EBX] = c->Ebx;
    g[REG_EDX] = c->Edx;
    g[REG_ECX] = c->Ecx;
    g[REG_EAX] = c->Eax;
  }
  if (hasGroup(groups, CONTEXT_CONTROL)) {
    g[REG_EBP] = c->Ebp;
    g[REG_EIP] = c->Eip;
    g[REG_EFL] = c->EFlags;
    g[REG_ESP] = g[REG_UESP] = c->Esp;
  }
  uint8_t* fp = reinterpret_cast<uint8_t*>(uc->uc_mcontext.fpregs);
  if (!fp) return;
  bool fx = hasFxsave(fp);
  if (fx && hasGroup(groups, CONTEXT_EXTENDED_REGISTERS)) memcpy(fp + kFxsaveOffset, c->ExtendedRegisters, kFxsaveUsed);
  if (hasGroup(groups, CONTEXT_FLOATING_POINT)) {
    // The kernel takes the x87 state from the fsave image, qemu from the fxsave one: set both.
    memcpy(fp, &c->FloatSave, kFsaveSize);
    if (fx) fsaveToFxsave(&c->FloatSave, fp + kFxsaveOffset);
  }
}

void leaveSignal(ucontext_t* uc, std::atomic<int>* done, int doneValue) {
  CONTEXT c;
  contextFromUcontext(uc, &c);
  c.ContextFlags &= CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT | CONTEXT_EXTENDED_REGISTERS;
  pthread_sigmask(SIG_SETMASK, &uc->uc_sigmask, nullptr);
  if (done) {
    done->store(doneValue);
    syscall(SYS_futex, reinterpret_cast<int*>(done), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
  w32_continue(&c);
}

void copyContextGroups(CONTEXT* d, const CONTEXT* s, DWORD groups) {
  if (hasGroup(groups, CONTEXT_CONTROL)) {
    d->Ebp = s->Ebp;
    d->Eip = s->Eip;
    d->SegCs = s->SegCs;
    d->EFlags = s->EFlags;
    d->Esp = s->Esp;
    d->SegSs = s->SegSs;
  }
  if (hasGroup(groups, CONTEXT_INTEGER)) {
    d->Edi = s->Edi;
    d->Esi = s->Esi;
    d->Ebx = s->Ebx;
    d->Edx = s->Edx;
    d->Ecx = s->Ecx;
    d->Eax = s->Eax;
  }
  if (hasGroup(groups, CONTEXT_SEGMENTS)) {
    d->SegGs = s->SegGs;
    d->SegFs = s->SegFs;
    d->SegEs = s->SegEs;
    d->SegDs = s->SegDs;
  }
  if (hasGroup(groups, CONTEXT_FLOATING_POINT)) d->FloatSave = s->FloatSave;
  if (hasGroup(groups, CONTEXT_DEBUG_REGISTERS)) {
    d->Dr0 = s->Dr0;
    d->Dr1 = s->Dr1;
    d->Dr2 = s->Dr2;
    d->Dr3 = s->Dr3;
    d->Dr6 = s->Dr6;
    d->Dr7 = s->Dr7;
  }
  if (hasGroup(groups, CONTEXT_EXTENDED_REGISTERS)) memcpy(d->ExtendedRegisters, s->ExtendedRegisters, sizeof d->ExtendedRegisters);
}

namespace {

// ---- faults -------------------------------------------------------------------------------

struct Fault {
  DWORD code = 0;
  DWORD nparams = 0;
  ULONG_PTR params[3] = {0, 0, 0};
  uintptr_t address = 0;  // ExceptionAddress, and the Eip of the context
};

DWORD floatCode(const siginfo_t* si, const uint8_t* fp) {
  if (fp) {
    // The x87 status word tells which unmasked exception it is.
    uint32_t cw, sw;
    memcpy(&cw, fp, 4);
    memcpy(&sw, fp + 4, 4);
    uint32_t pending = sw & ~cw & 0x3F;
    if (pending & 0x01) return (sw & 0x40) ? EXCEPTION_FLT_STACK_CHECK : EXCEPTION_FLT_INVALID_OPERATION;
    if (pending & 0x02) return EXCEPTION_FLT_DENORMAL_OPERAND;
    if (pending & 0x04) return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    if (pending & 0x08) return EXCEPTION_FLT_OVERFLOW;
    if (pending & 0x10) return EXCEPTION_FLT_UNDERFLOW;
    if (pending & 0x20) return EXCEPTION_FLT_INEXACT_RESULT;
  }
  switch (si->si_code) {
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
    default: return EXCEPTION_FLT_INVALID_OPERATION;
  }
}

void accessViolation(Fault* f, DWORD code, uintptr_t addr, ULONG_PTR kind) {
  f->code = code;
  f->nparams = 2;
  f->params[0] = kind;
  f->params[1] = addr;
}

Fault translate(int sig, const siginfo_t* si, const ucontext_t* uc) {
  const greg_t* g = uc->uc_mcontext.gregs;
  const uint8_t* ip = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(g[REG_EIP]));
  uintptr_t eip = static_cast<uintptr_t>(g[REG_EIP]);
  uintptr_t addr = reinterpret_cast<uintptr_t>(si->si_addr);
  Fault f;
  f.address = eip;
  switch (sig) {
    case SIGSEGV:
      if (si->si_code == SI_KERNEL) {
        // A general protection fault or a trap without an address.  The trap number is not
        // always given (qemu leaves it -1), so the instruction tells.
        int trap = static_cast<int>(g[REG_TRAPNO]);
        bool afterInto = (eip & (kPage - 1)) != 0 && ip[-1] == 0xCE;
        if (trap == 4 || (trap != 13 && afterInto && !isPrivileged(ip))) {
          f.code = EXCEPTION_INT_OVERFLOW;  // a trap: Eip is past the into
        } else if (isPrivileged(ip)) {
          f.code = EXCEPTION_PRIV_INSTRUCTION;
        } else if (ip[0] == 0xCD && ip[1] == 0x03) {
          f.code = EXCEPTION_BREAKPOINT;
          f.nparams = 1;
        } else {
          accessViolation(&f, EXCEPTION_ACCESS_VIOLATION, 0xFFFFFFFF, 0);
        }
        break;
      }
      {
        unsigned long err = static_cast<unsigned long>(g[REG_ERR]);
        ULONG_PTR kind = (err & 0x10) || addr == eip ? 8 : (err & 2) ? 1 : 0;
        accessViolation(&f, EXCEPTION_ACCESS_VIOLATION, addr, kind);
      }
      break;
    case SIGBUS:
      if (si->si_code == BUS_ADRALN) {
        f.code = EXCEPTION_DATATYPE_MISALIGNMENT;
      } else {
        accessViolation(&f, EXCEPTION_IN_PAGE_ERROR, addr, (g[REG_ERR] & 2) ? 1 : 0);
        f.nparams = 3;
        f.params[2] = 0xC000009C;  // STATUS_DEVICE_DATA_ERROR
      }
      break;
    case SIGILL:
      f.code = si->si_code == ILL_PRVOPC || si->si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                         : EXCEPTION_ILLEGAL_INSTRUCTION;
      break;
    case SIGFPE:
      if (si->si_code == FPE_INTDIV) {
        // The processor raises the same fault for a zero divisor and for a quotient too large
        // (INT_MIN / -1); Windows tells them apart by the divisor.
        uint32_t d;
        f.code = divisorOf(ip, g, &d) && d != 0 ? EXCEPTION_INT_OVERFLOW : EXCEPTION_INT_DIVIDE_BY_ZERO;
      } else if (si->si_code == FPE_INTOVF) {
        f.code = EXCEPTION_INT_OVERFLOW;
      } else {
        f.code = floatCode(si, reinterpret_cast<const uint8_t*>(uc->uc_mcontext.fpregs));
      }
      break;
    case SIGTRAP:
      // A kernel reports a single step as TRAP_TRACE and an int3 as SI_KERNEL; qemu-i386 reports
      // the single step as TRAP_BRKPT: the trap flag, still set in the state, tells.
      if (si->si_code == TRAP_TRACE || (si->si_code != SI_KERNEL && (g[REG_EFL] & 0x100))) {
        f.code = EXCEPTION_SINGLE_STEP;
      } else {
        // int3 traps with Eip past it; Windows reports (and resumes at) the int3 itself.
        f.code = EXCEPTION_BREAKPOINT;
        f.nparams = 1;
        if ((eip & (kPage - 1)) != 0 && ip[-1] == 0xCC) f.address = eip - 1;
      }
      break;
    default:
      f.code = EXCEPTION_ACCESS_VIOLATION;
      break;
  }
  return f;
}

bool inRange(uintptr_t v, uintptr_t lo, uintptr_t hi) { return v >= lo && v < hi; }

void onFault(int sig, siginfo_t* si, void* ucv) {
  int savedErrno = errno;
  ucontext_t* uc = static_cast<ucontext_t*>(ucv);
  greg_t* g = uc->uc_mcontext.gregs;
  if (tFaultDepth++ > 0) fatal("fault while handling a fault", EXCEPTION_ACCESS_VIOLATION, g[REG_EIP]);

  Fault f = translate(sig, si, uc);
  const SehStacks* s = tStacks;
  uintptr_t esp = static_cast<uintptr_t>(g[REG_ESP]);
  uintptr_t addr = reinterpret_cast<uintptr_t>(si->si_addr);
  bool segv = sig == SIGSEGV && si->si_code != SI_KERNEL;

  // Where the dispatcher runs: below the faulting stack pointer when there is room, else on the
  // emergency stack.
  uintptr_t top = esp - kRedZone;
  if (s && s->emergencyHigh) {
    bool onEmergency = esp > s->emergencyLow && esp <= s->emergencyHigh;
    if (segv && inRange(addr, s->emergencyLow - kPage, s->emergencyLow))
      fatal("stack overflow while handling an exception", EXCEPTION_STACK_OVERFLOW, f.address);
    if (onEmergency) {
      if (top < s->emergencyLow + kFrameSize + kDispatchRoom)
        fatal("stack overflow while handling an exception", EXCEPTION_STACK_OVERFLOW, f.address);
    } else if (s->stackLow) {
      if (segv && (inRange(addr, s->guardLow, s->stackLow) || inRange(esp, s->guardLow, s->stackLow + 1))) {
        f.code = EXCEPTION_STACK_OVERFLOW;
        top = s->emergencyHigh;
      } else if (!inRange(esp, s->stackLow, s->stackHigh + 1) || top < s->stackLow + kFrameSize + kDispatchRoom) {
        top = s->emergencyHigh;  // not the thread's stack (perhaps a wild stack pointer), or full
      }
    }
  }

  uintptr_t p = ((top - sizeof(CONTEXT)) & ~uintptr_t(15)) - 12;  // fxsave area 16-byte aligned
  CONTEXT* ctx = reinterpret_cast<CONTEXT*>(p);
  EXCEPTION_RECORD* rec = reinterpret_cast<EXCEPTION_RECORD*>(p - sizeof(EXCEPTION_RECORD));
  uintptr_t* args = reinterpret_cast<uintptr_t*>(p - sizeof(EXCEPTION_RECORD) - 8);

  contextFromUcontext(uc, ctx);
  ctx->ContextFlags |= CONTEXT_EXTENDED_REGISTERS;  // w32_dispatch_entry saves it
  ctx->Eip = static_cast<DWORD>(f.address);
  memset(rec, 0, sizeof *rec);
  rec->ExceptionCode = f.code;
  rec->ExceptionAddress = reinterpret_cast<PVOID>(f.address);
  rec->NumberParameters = f.nparams;
  for (DWORD i = 0; i < f.nparams; i++) rec->ExceptionInformation[i] = f.params[i];
  args[0] = reinterpret_cast<uintptr_t>(rec);
  args[1] = reinterpret_cast<uintptr_t>(ctx);

  // A pending x87 (or SSE) exception would strike again in the dispatcher: clear it there; the
  // CONTEXT keeps it.
  uint8_t* fp = reinterpret_cast<uint8_t*>(uc->uc_mcontext.fpregs);
  if (fp && sig == SIGFPE && si->si_code != FPE_INTDIV && si->si_code != FPE_INTOVF) {
    uint32_t sw;
    memcpy(&sw, fp + 4, 4);
    sw &= ~0x80FFu;
    memcpy(fp + 4, &sw, 4);
    if (hasFxsave(fp)) {
      uint16_t fsw;
      uint32_t mxcsr;
      memcpy(&fsw, fp + kFxsaveOffset + 2, 2);
      fsw &= static_cast<uint16_t>(~0x80FFu);
      memcpy(fp + kFxsaveOffset + 2, &fsw, 2);
      memcpy(&mxcsr, fp + kFxsaveOffset + 24, 4);
      mxcsr &= ~0x3Fu;
      memcpy(fp + kFxsaveOffset + 24, &mxcsr, 4);
    }
  }

  g[REG_EIP] = reinterpret_cast<greg_t>(&w32_dispatch_entry);
  g[REG_ESP] = g[REG_UESP] = static_cast<greg_t>(reinterpret_cast<uintptr_t>(args));
  g[REG_EBP] = 0;
  g[REG_EFL] &= ~static_cast<greg_t>(0x40500);  // TF, DF, AC
  tFaultDepth--;
  errno = savedErrno;
  leaveSignal(uc);
}

// ---- handlers -----------------------------------------------------------------------------

struct VectoredHandler {
  PVECTORED_EXCEPTION_HANDLER fn;
};
using HandlerList = std::vector<std::shared_ptr<VectoredHandler>>;

std::mutex gHandlerLock;
std::shared_ptr<const HandlerList> gHandlers;  // replaced, never changed in place
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> gTopFilter{nullptr};

std::shared_ptr<const HandlerList> handlers() {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gHandlerLock);
  return gHandlers;
}

[[noreturn]] void endProcess(DWORD code) { _exit(static_cast<int>(code)); }

// Runs the handlers for rec.  Returns when one of them continues execution (ctx as it left it);
// ends the process when none does.
void dispatchException(EXCEPTION_RECORD* rec, CONTEXT* ctx, DWORD depth) {
  EXCEPTION_POINTERS ep = {rec, ctx};
  bool continued = false;
  if (auto list = handlers()) {
    for (const auto& h : *list) {
      if (h->fn(&ep) == EXCEPTION_CONTINUE_EXECUTION) {
        continued = true;
        break;
      }
    }
  }
  if (!continued) {
    LPTOP_LEVEL_EXCEPTION_FILTER top = gTopFilter.load();
    LONG r = top ? top(&ep) : EXCEPTION_CONTINUE_SEARCH;
    // A debugger has the last word before the process ends (the second chance).
    if (r == EXCEPTION_CONTINUE_SEARCH && depth == 0 && debuggee() &&
        debugException(rec, ctx, false, false) == DBG_CONTINUE)
      return;
    if (r == EXCEPTION_CONTINUE_SEARCH) r = UnhandledExceptionFilter(&ep);
    if (r != EXCEPTION_CONTINUE_EXECUTION) endProcess(rec->ExceptionCode);
  }
  // The flag is looked at now: a handler that leaves the faulting code for good (a guard's
  // landing point) clears it.
  if (rec->ExceptionFlags & EXCEPTION_NONCONTINUABLE) {
    if (depth >= kNoncontinuableDepth)
      fatal("noncontinuable exception continued", EXCEPTION_NONCONTINUABLE_EXCEPTION, ctx->Eip);
    EXCEPTION_RECORD nested;
    memset(&nested, 0, sizeof nested);
    nested.ExceptionCode = EXCEPTION_NONCONTINUABLE_EXCEPTION;
    nested.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    nested.ExceptionRecord = rec;
    nested.ExceptionAddress = rec->ExceptionAddress;
    dispatchException(&nested, ctx, depth + 1);
  }
}

}  // namespace

void sehInstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, suspendSignal());
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) sigaction(sig, &sa, nullptr);
  });
}

}  // namespace w32
extern "C" void* __libc_stack_end;  // the C library's: where the initial thread's frames start
namespace w32 {

bool initialThreadStack(uintptr_t* low, uintptr_t* high) {
  // Below this limit the C library finds no mapping to clip by: the kernel keeps the mappings
  // of a process at least that far below its stack.
  constexpr rlim_t kLargestLimit = 64u << 20;
  if (syscall(SYS_gettid) != getpid()) return false;
  const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  struct rlimit limit;
  if (!name || getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kLargestLimit)
    return false;
  // The C library's figures: the low end is the limit below the mapping's end; the high end
  // is the page above the start of the program's stack frames.
  uintptr_t end = (reinterpret_cast<uintptr_t>(name) + std::strlen(name) + 1 + kPage - 1) & ~(kPage - 1);
  uintptr_t size = static_cast<uintptr_t>(limit.rlim_cur) & ~(kPage - 1);
  uintptr_t frames = (reinterpret_cast<uintptr_t>(__libc_stack_end) & ~(kPage - 1)) + kPage;
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (size > end || frames > end || end - size >= frames || here <= end - size || here >= frames) return false;
  *low = end - size;
  *high = frames;
  return true;
}

void sehSetupThread(SehStacks* s, size_t knownGuard) {
  pthread_attr_t a;
  uintptr_t low, high;
  if (!knownGuard && initialThreadStack(&low, &high)) {
    s->stackLow = low;
    s->stackHigh = high;
    s->guardLow = low - kPage;  // the C library reports no guard for it
  } else if (pthread_getattr_np(pthread_self(), &a) == 0) {
    void* base = nullptr;
    size_t size = 0, guard = 0;
    pthread_attr_getstack(&a, &base, &size);
    pthread_attr_getguardsize(&a, &guard);
    pthread_attr_destroy(&a);
    if (knownGuard) guard = knownGuard;
    s->stackLow = reinterpret_cast<uintptr_t>(base);
    s->stackHigh = s->stackLow + size;
    s->guardLow = s->stackLow - std::max(guard, kPage);
  }
  // One mapping: guard page, alternate signal stack, guard page, emergency stack.
  size_t total = kPage + kAltStackSize + kPage + kEmergencyStackSize;
  void* m = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m != MAP_FAILED) {
    uint8_t* b = static_cast<uint8_t*>(m);
    mprotect(b, kPage, PROT_NONE);
    mprotect(b + kPage + kAltStackSize, kPage, PROT_NONE);
    s->map = m;
    s->mapSize = total;
    s->emergencyLow = reinterpret_cast<uintptr_t>(b + 2 * kPage + kAltStackSize);
    s->emergencyHigh = s->emergencyLow + kEmergencyStackSize;
    stack_t old;
    if (sigaltstack(nullptr, &old) == 0 && (old.ss_flags & SS_DISABLE)) {
      stack_t ss;
      ss.ss_sp = b + kPage;
      ss.ss_size = kAltStackSize;
      ss.ss_flags = 0;
      s->ownAltStack = sigaltstack(&ss, nullptr) == 0;
    }
  }
  tStacks = s;
}

void sehTeardownThread(SehStacks* s) {
  if (tStacks == s) tStacks = nullptr;
  if (!s->map) return;
  if (s->ownAltStack) {
    stack_t ss;
    ss.ss_sp = nullptr;
    ss.ss_size = 0;
    ss.ss_flags = SS_DISABLE;
    if (sigaltstack(&ss, nullptr) != 0) return;  // running on it
  }
  // Not while running on the emergency stack (a handler that ends the thread from there).
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t lo = reinterpret_cast<uintptr_t>(s->map);
  if (here >= lo && here < lo + s->mapSize) return;
  munmap(s->map, s->mapSize);
  s->map = nullptr;
  s->emergencyLow = s->emergencyHigh = 0;
}

}  // namespace w32

using namespace w32;

// Called by w32_dispatch_entry after a fault.
extern "C" __attribute__((visibility("hidden"), noreturn, used)) void w32_dispatch(EXCEPTION_RECORD* rec, CONTEXT* ctx) {
  // A debugger sees the exception first (the first chance), before any handler.
  if (debuggee() && debugException(rec, ctx, true, true) == DBG_CONTINUE) w32_continue(ctx);
  dispatchException(rec, ctx, 0);
  w32_continue(ctx);
}

// Called by RaiseException with its caller's context.
extern "C" __attribute__((visibility("hidden"), noreturn, used)) void w32_raise(CONTEXT* ctx, DWORD code, DWORD flags,
                                                                               DWORD n, const ULONG_PTR* args) {
  ctx->Dr0 = ctx->Dr1 = ctx->Dr2 = ctx->Dr3 = ctx->Dr6 = ctx->Dr7 = 0;
  EXCEPTION_RECORD rec;
  memset(&rec, 0, sizeof rec);
  rec.ExceptionCode = code;
  rec.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
  rec.ExceptionAddress = reinterpret_cast<PVOID>(static_cast<uintptr_t>(ctx->Eip));
  if (!args) n = 0;
  rec.NumberParameters = std::min<DWORD>(n, EXCEPTION_MAXIMUM_PARAMETERS);
  for (DWORD i = 0; i < rec.NumberParameters; i++) rec.ExceptionInformation[i] = args[i];
  if (debuggee() && debugException(&rec, ctx, true, false) == DBG_CONTINUE) w32_continue(ctx);
  dispatchException(&rec, ctx, 0);
  w32_continue(ctx);
}

extern "C" {

PVOID WINAPI AddVectoredExceptionHandler(ULONG first, PVECTORED_EXCEPTION_HANDLER fn) {
  if (!fn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  ensureThreadRecord();  // a thread that may handle faults now needs its signal stack
  auto h = std::make_shared<VectoredHandler>();
  h->fn = fn;
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gHandlerLock);
  auto list = gHandlers ? std::make_shared<HandlerList>(*gHandlers) : std::make_shared<HandlerList>();
  if (first)
    list->insert(list->begin(), h);
  else
    list->push_back(h);
  gHandlers = list;
  return h.get();
}

ULONG WINAPI RemoveVectoredExceptionHandler(PVOID handle) {
  NoSuspendScope ns;
  std::lock_guard<std::mutex> g(gHandlerLock);
  if (!gHandlers) return 0;
  auto list = std::make_shared<HandlerList>(*gHandlers);
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& h) { return h.get() == handle; });
  if (it == list->end()) return 0;
  list->erase(it);
  gHandlers = list;
  return 1;
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  return gTopFilter.exchange(filter);
}

// What Windows does with an exception nobody handles, headless: say so on standard error; the
// caller then ends the process with the exception code.
LONG WINAPI UnhandledExceptionFilter(PEXCEPTION_POINTERS ep) {
  char line[80];
  int n = snprintf(line, sizeof line, "Unhandled exception 0x%08lX at 0x%08lX\n", ep->ExceptionRecord->ExceptionCode,
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ep->ExceptionRecord->ExceptionAddress)));
  if (n > 0) {
    ssize_t r = write(2, line, static_cast<size_t>(n));
    (void)r;
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // extern "C"
