// Structured exceptions: processor faults with their Windows codes, addresses and parameters,
// recovered by a vectored handler that rewrites the context; RaiseException and continuation;
// noncontinuable exceptions; handler order and removal; nested exceptions; stack overflows; the
// unhandled-exception path (in a child process).
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- faulting snippets -----------------------------------------------------------------------
// Each is void snippet(DWORD* esp): stores its stack pointer as it is at the faulting
// instruction (label _at), faults, and returns when resumed at label _resume.

extern "C" {
void zqRead(DWORD*), zqWrite(DWORD*), zqDivZero(DWORD*), zqDivOverflow(DWORD*), zqDivMemOverflow(DWORD*),
    zqDivByteZero(DWORD*), zqDivUnsignedOverflow(DWORD*), zqInto(DWORD*), zqHlt(DWORD*), zqCli(DWORD*),
    zqUd2(DWORD*), zqInt3(DWORD*);
extern char zqRead_at[], zqRead_resume[], zqWrite_at[], zqWrite_resume[], zqDivZero_at[], zqDivZero_resume[],
    zqDivOverflow_at[], zqDivOverflow_resume[], zqDivMemOverflow_at[], zqDivMemOverflow_resume[],
    zqDivByteZero_at[], zqDivByteZero_resume[], zqDivUnsignedOverflow_at[], zqDivUnsignedOverflow_resume[],
    zqInto_at[], zqInto_resume[], zqHlt_at[], zqHlt_resume[], zqCli_at[], zqCli_resume[], zqUd2_at[],
    zqUd2_resume[], zqInt3_at[], zqInt3_resume[];
}

// ZQ_SNIPPET(name, stack setup, register setup, faulting instruction, cleanup)
#define ZQ_SNIPPET(name, stack, regs, fault, after)                                                     \
  ".globl " #name ", " #name "_at, " #name "_resume\n.type " #name ", @function\n" #name ":\n"           \
  "movl 4(%esp), %edx\n" stack "movl %esp, (%edx)\n" regs #name "_at:\n" fault "\n" #name "_resume:\n" \
  after "ret\n"

asm(".text\n"
    ZQ_SNIPPET(zqRead, "", "movl $0x0BADF00D, %ecx\n", "movl 0x10, %eax", "")
    ZQ_SNIPPET(zqWrite, "", "movl $0x0BADF00D, %ecx\n", "movl %ecx, 0x24", "")
    ZQ_SNIPPET(zqDivZero, "", "movl $1, %eax\ncltd\nxorl %ecx, %ecx\n", "idivl %ecx", "")
    ZQ_SNIPPET(zqDivOverflow, "", "movl $0x80000000, %eax\ncltd\nmovl $-1, %ecx\n", "idivl %ecx", "")
    ZQ_SNIPPET(zqDivMemOverflow, "pushl $-1\n", "movl $0x80000000, %eax\ncltd\n", "idivl (%esp)", "addl $4, %esp\n")
    ZQ_SNIPPET(zqDivByteZero, "", "movl $100, %eax\nxorl %ecx, %ecx\n", "divb %cl", "")
    ZQ_SNIPPET(zqDivUnsignedOverflow, "", "movl $1, %edx\nxorl %eax, %eax\nmovl $1, %ecx\n", "divl %ecx", "")
    ZQ_SNIPPET(zqInto, "", "movl $0x7FFFFFFF, %eax\naddl $1, %eax\n", "into", "")
    ZQ_SNIPPET(zqHlt, "", "", "hlt", "")
    ZQ_SNIPPET(zqCli, "", "", "cli", "")
    ZQ_SNIPPET(zqUd2, "", "", "ud2", "")
    ZQ_SNIPPET(zqInt3, "", "", "int3", ""));

// ---- a recording handler -----------------------------------------------------------------

struct Seen {
  DWORD code, flags, nparams;
  ULONG_PTR params[EXCEPTION_MAXIMUM_PARAMETERS];
  uintptr_t address;
  CONTEXT ctx;
  DWORD nestedCode;  // the code of ExceptionRecord, if any
};

std::vector<Seen> gSeen;
bool gPassOn;  // the recorder lets the next handler decide
const char* gResumeAt;  // where the recorder resumes a fault; NULL: continue as is (and always
                        // for the codes of RaiseException, 0xExxxxxxx)
bool gRecording;

LONG WINAPI record(EXCEPTION_POINTERS* ep) {
  if (!gRecording) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* r = ep->ExceptionRecord;
  Seen s;
  s.code = r->ExceptionCode;
  s.flags = r->ExceptionFlags;
  s.nparams = r->NumberParameters;
  memcpy(s.params, r->ExceptionInformation, sizeof s.params);
  s.address = (uintptr_t)r->ExceptionAddress;
  s.ctx = *ep->ContextRecord;
  s.nestedCode = r->ExceptionRecord ? r->ExceptionRecord->ExceptionCode : 0;
  gSeen.push_back(s);
  bool software = (r->ExceptionCode & 0xF0000000) == 0xE0000000;
  if (gPassOn) return EXCEPTION_CONTINUE_SEARCH;
  if (gResumeAt && !software) ep->ContextRecord->Eip = (DWORD)(uintptr_t)gResumeAt;
  return EXCEPTION_CONTINUE_EXECUTION;
}

struct Recorder {
  PVOID h;
  explicit Recorder(bool first = true, bool passOn = false) {
    gSeen.clear();
    gResumeAt = NULL;
    gPassOn = passOn;
    gRecording = true;
    h = AddVectoredExceptionHandler(first, record);
  }
  ~Recorder() {
    gRecording = false;
    RemoveVectoredExceptionHandler(h);
  }
};

struct FaultCase {
  const char* name;
  void (*fn)(DWORD*);
  const char* at;
  const char* resume;
  bool trap;
  DWORD code;
  DWORD nparams;
  ULONG_PTR p0, p1;
};

const FaultCase kFaults[] = {
    {"read", zqRead, zqRead_at, zqRead_resume, false, EXCEPTION_ACCESS_VIOLATION, 2, 0, 0x10},
    {"write", zqWrite, zqWrite_at, zqWrite_resume, false, EXCEPTION_ACCESS_VIOLATION, 2, 1, 0x24},
    {"idiv by zero", zqDivZero, zqDivZero_at, zqDivZero_resume, false, EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, 0},
    {"INT_MIN / -1", zqDivOverflow, zqDivOverflow_at, zqDivOverflow_resume, false, EXCEPTION_INT_OVERFLOW, 0, 0, 0},
    {"INT_MIN / -1 from memory", zqDivMemOverflow, zqDivMemOverflow_at, zqDivMemOverflow_resume, false,
     EXCEPTION_INT_OVERFLOW, 0, 0, 0},
    {"8-bit div by zero", zqDivByteZero, zqDivByteZero_at, zqDivByteZero_resume, false, EXCEPTION_INT_DIVIDE_BY_ZERO,
     0, 0, 0},
    {"unsigned quotient too large", zqDivUnsignedOverflow, zqDivUnsignedOverflow_at, zqDivUnsignedOverflow_resume,
     false, EXCEPTION_INT_OVERFLOW, 0, 0, 0},
    {"into", zqInto, zqInto_at, zqInto_resume, true, EXCEPTION_INT_OVERFLOW, 0, 0, 0},
    {"hlt", zqHlt, zqHlt_at, zqHlt_resume, false, EXCEPTION_PRIV_INSTRUCTION, 0, 0, 0},
    {"cli", zqCli, zqCli_at, zqCli_resume, false, EXCEPTION_PRIV_INSTRUCTION, 0, 0, 0},
    {"ud2", zqUd2, zqUd2_at, zqUd2_resume, false, EXCEPTION_ILLEGAL_INSTRUCTION, 0, 0, 0},
    {"int3", zqInt3, zqInt3_at, zqInt3_resume, false, EXCEPTION_BREAKPOINT, 1, 0, 0},
};

TEST(Faults, CodesAddressesAndParameters) {
  Recorder rec;
  for (const FaultCase& c : kFaults) {
    gSeen.clear();
    gResumeAt = c.resume;
    DWORD esp = 0;
    c.fn(&esp);  // returns only if the handler sent it on
    ASSERT_EQ(gSeen.size(), 1u) << c.name;
    const Seen& s = gSeen[0];
    // Where Windows reports it: at the faulting instruction, or past it for a trap (into).
    uintptr_t where = (uintptr_t)(c.trap ? c.resume : c.at);
    EXPECT_EQ(s.code, c.code) << c.name;
    EXPECT_EQ(s.address, where) << c.name;
    EXPECT_EQ(s.ctx.Eip, (DWORD)where) << c.name;
    EXPECT_EQ(s.ctx.Esp, esp) << c.name;
    EXPECT_EQ(s.flags, 0u) << c.name;
    EXPECT_EQ(s.nparams, c.nparams) << c.name;
    if (c.nparams == 2) {
      EXPECT_EQ(s.params[0], c.p0) << c.name;
      EXPECT_EQ(s.params[1], c.p1) << c.name;
      EXPECT_EQ(s.ctx.Ecx, 0x0BADF00Du) << c.name;  // the registers are those of the fault
    }
    EXPECT_EQ(s.ctx.ContextFlags & CONTEXT_FULL, (DWORD)CONTEXT_FULL) << c.name;
  }
}

// A fault is dispatched in the faulting thread, and on threads CreateThread started too.
TEST(Faults, OnAnotherThread) {
  Recorder rec;
  gResumeAt = zqRead_resume;
  HANDLE h = CreateThread(NULL, 0, [](void*) WINAPI -> DWORD {
    DWORD esp;
    zqRead(&esp);
    return GetCurrentThreadId();
  }, NULL, 0, NULL);
  ASSERT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(h, &code);
  EXPECT_EQ(code, GetThreadId(h));
  CloseHandle(h);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].code, EXCEPTION_ACCESS_VIOLATION);
}

// The x87 and SSE state of the faulting code is that of the resumed code too, whatever the
// dispatcher and the handler did with the registers.
extern "C" void zqFpAcrossFault(DWORD* out);  // out: xmm1 lane 0, MXCSR, x87 control word, st(0) as float
extern "C" char zqFpFault_at[], zqFpFault_resume[];
asm(R"(
        .text
        .globl  zqFpAcrossFault, zqFpFault_at, zqFpFault_resume
        .type   zqFpAcrossFault, @function
zqFpAcrossFault:
        movl    4(%esp), %edx
        movl    $0x12345678, %eax
        movd    %eax, %xmm1
        pushl   $0x3F80              # MXCSR: round toward zero
        ldmxcsr (%esp)
        movw    $0x027F, (%esp)      # x87: 53-bit precision
        fldcw   (%esp)
        addl    $4, %esp
        fldpi
zqFpFault_at:
        movl    0x10, %eax
zqFpFault_resume:
        movd    %xmm1, 0(%edx)
        stmxcsr 4(%edx)
        fnstcw  8(%edx)
        fstps   12(%edx)
        pushl   $0x1F80
        ldmxcsr (%esp)
        movw    $0x037F, (%esp)
        fldcw   (%esp)
        addl    $4, %esp
        ret
)");

TEST(Faults, FloatingPointStateSurvives) {
  gSeen.clear();
  PVOID h = AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* ep) WINAPI -> LONG {
    if (ep->ContextRecord->Eip != (DWORD)(uintptr_t)zqFpFault_at) return EXCEPTION_CONTINUE_SEARCH;
    // Change the handler's own registers; the resumed code must not see it.
    unsigned mx = 0x1F80;
    asm volatile("xorps %%xmm1, %%xmm1\n\tldmxcsr %0\n\tfninit" : : "m"(mx) : "xmm1");
    ep->ContextRecord->Eip = (DWORD)(uintptr_t)zqFpFault_resume;
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  DWORD out[4] = {0, 0, 0, 0};
  zqFpAcrossFault(out);
  RemoveVectoredExceptionHandler(h);
  EXPECT_EQ(out[0], 0x12345678u);
  EXPECT_EQ(out[1] & 0xFFC0, 0x3F80u);
  EXPECT_EQ(out[2] & 0xFFFF, 0x027Fu);
  float pi;
  memcpy(&pi, &out[3], 4);
  EXPECT_NEAR(pi, 3.14159f, 1e-4);
}

// ---- RaiseException ----------------------------------------------------------------------

// Calls raise(code, flags, n, args) with markers in ebx and esi; zqRaiseReturn is where the
// call returns.
extern "C" void zqRaiseVia(void* raise, DWORD code, DWORD flags, DWORD n, const ULONG_PTR* args);
extern "C" char zqRaiseReturn[];
asm(R"(
        .text
        .globl  zqRaiseVia, zqRaiseReturn
        .type   zqRaiseVia, @function
zqRaiseVia:
        pushl   %ebx
        pushl   %esi
        movl    $0x5EB0BEEF, %ebx
        movl    $0x51515151, %esi
        pushl   28(%esp)
        pushl   28(%esp)
        pushl   28(%esp)
        pushl   28(%esp)
        movl    28(%esp), %eax
        call    *%eax
zqRaiseReturn:
        cmpl    $0x5EB0BEEF, %ebx
        jne     1f
        cmpl    $0x51515151, %esi
        jne     1f
        popl    %esi
        popl    %ebx
        ret
1:      ud2
)");

TEST(Raise, RecordAndContinuation) {
  Recorder rec;
  ULONG_PTR args[20];
  for (int i = 0; i < 20; i++) args[i] = 0x100 + i;
  struct Case {
    DWORD flags, n;
    const ULONG_PTR* args;
    DWORD wantFlags, wantN;
  } cases[] = {
      {0, 3, args, 0, 3},
      {0, 20, args, 0, EXCEPTION_MAXIMUM_PARAMETERS},  // capped
      {0, 5, NULL, 0, 0},
      {0xFFFFFFFE, 0, NULL, 0, 0},  // only the noncontinuable flag is kept
  };
  for (const Case& c : cases) {
    gSeen.clear();
    zqRaiseVia((void*)&RaiseException, 0xE0001234, c.flags, c.n, c.args);  // continued: returns
    ASSERT_EQ(gSeen.size(), 1u);
    const Seen& s = gSeen[0];
    EXPECT_EQ(s.code, 0xE0001234u);
    EXPECT_EQ(s.flags, c.wantFlags);
    EXPECT_EQ(s.nparams, c.wantN);
    for (DWORD i = 0; i < c.wantN; i++) EXPECT_EQ(s.params[i], 0x100u + i);
    EXPECT_EQ(s.address, (uintptr_t)zqRaiseReturn);
    EXPECT_EQ(s.ctx.Eip, (DWORD)(uintptr_t)zqRaiseReturn);
    EXPECT_EQ(s.ctx.Ebx, 0x5EB0BEEFu);
    EXPECT_EQ(s.ctx.Esi, 0x51515151u);
  }
}

// A handler may change the registers RaiseException returns with.
TEST(Raise, HandlerRedirectsTheThread) {
  Recorder rec;
  static volatile int reached;
  reached = 0;
  PVOID h = AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* ep) WINAPI -> LONG {
    if (ep->ExceptionRecord->ExceptionCode != 0xE0005678) return EXCEPTION_CONTINUE_SEARCH;
    reached = 1;
    // Return from RaiseException with eax set, as a function would.
    ep->ContextRecord->Eax = 77;
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  DWORD eax;
  asm volatile("pushl $0\n\tpushl $0\n\tpushl $0\n\tpushl $0xE0005678\n\tcall *%1"
               : "=a"(eax)
               : "r"(&RaiseException)
               : "ecx", "edx", "memory", "cc");
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(eax, 77u);
  RemoveVectoredExceptionHandler(h);
}

TEST(Raise, NoncontinuableRaisesAnotherException) {
  Recorder rec(true, true);
  // The next handler continues everything.  The nested exception says the first one may not be;
  // leaving that one (clearing its flag, as a guard does) lets RaiseException return.
  PVOID h = AddVectoredExceptionHandler(0, [](EXCEPTION_POINTERS* ep) WINAPI -> LONG {
    if (ep->ExceptionRecord->ExceptionCode == EXCEPTION_NONCONTINUABLE_EXCEPTION)
      ep->ExceptionRecord->ExceptionFlags = 0;
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  zqRaiseVia((void*)&RaiseException, 0xE000ABCD, EXCEPTION_NONCONTINUABLE, 0, NULL);
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].code, 0xE000ABCDu);
  EXPECT_EQ(gSeen[0].flags, (DWORD)EXCEPTION_NONCONTINUABLE);
  EXPECT_EQ(gSeen[1].code, EXCEPTION_NONCONTINUABLE_EXCEPTION);
  EXPECT_EQ(gSeen[1].flags, (DWORD)EXCEPTION_NONCONTINUABLE);
  EXPECT_EQ(gSeen[1].nestedCode, 0xE000ABCDu);
  RemoveVectoredExceptionHandler(h);
}

// ---- handler order, removal, the unhandled-exception filter ------------------------------

std::string gOrder;
template <char C>
LONG WINAPI logAndSearch(EXCEPTION_POINTERS* ep) {
  if (ep->ExceptionRecord->ExceptionCode == 0xE0000777) gOrder += C;
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI continueFromFilter(EXCEPTION_POINTERS* ep) {
  gOrder += 'F';
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(Handlers, OrderRemovalAndTheUnhandledFilter) {
  PVOID a = AddVectoredExceptionHandler(0, logAndSearch<'a'>);
  PVOID b = AddVectoredExceptionHandler(0, logAndSearch<'b'>);
  PVOID c = AddVectoredExceptionHandler(1, logAndSearch<'c'>);
  ASSERT_TRUE(a && b && c);
  LPTOP_LEVEL_EXCEPTION_FILTER old = SetUnhandledExceptionFilter(continueFromFilter);
  gOrder.clear();
  RaiseException(0xE0000777, 0, 0, NULL);
  EXPECT_EQ(gOrder, "cabF");
  EXPECT_EQ(RemoveVectoredExceptionHandler(b), 1u);
  EXPECT_EQ(RemoveVectoredExceptionHandler(b), 0u);  // no longer there
  gOrder.clear();
  RaiseException(0xE0000777, 0, 0, NULL);
  EXPECT_EQ(gOrder, "caF");
  EXPECT_EQ(RemoveVectoredExceptionHandler(a), 1u);
  EXPECT_EQ(RemoveVectoredExceptionHandler(c), 1u);
  EXPECT_EQ(SetUnhandledExceptionFilter(old), &continueFromFilter);
  EXPECT_EQ(AddVectoredExceptionHandler(0, NULL), (PVOID)NULL);
}

TEST(Handlers, UnhandledExceptionFilterExecutesTheHandler) {
  EXCEPTION_RECORD r;
  memset(&r, 0, sizeof r);
  r.ExceptionCode = 0xE0000999;
  CONTEXT c;
  memset(&c, 0, sizeof c);
  EXCEPTION_POINTERS ep = {&r, &c};
  EXPECT_EQ(UnhandledExceptionFilter(&ep), EXCEPTION_EXECUTE_HANDLER);
}

// A fault inside a handler is dispatched below it, and both are resumed in turn.
TEST(Handlers, NestedExceptions) {
  Recorder rec(false);        // after the handler below
  gResumeAt = zqRead_resume;  // for the fault inside the handler
  PVOID h = AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* ep) WINAPI -> LONG {
    if (ep->ExceptionRecord->ExceptionCode != 0xE0000042) return EXCEPTION_CONTINUE_SEARCH;
    DWORD esp;
    zqRead(&esp);  // faults, recorded and resumed
    RaiseException(0xE0000043, 0, 0, NULL);  // recorded and continued
    gOrder = "outer done";
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  gOrder.clear();
  RaiseException(0xE0000042, 0, 0, NULL);
  EXPECT_EQ(gOrder, "outer done");
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].code, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(gSeen[1].code, 0xE0000043u);
  RemoveVectoredExceptionHandler(h);
}

// ---- stack overflow ------------------------------------------------------------------------

// Recurses in 1 KB frames until the stack runs out.
int gDepth;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurse(int n) {
  volatile char frame[1000];
  frame[0] = (char)n;
  gDepth = n;
  int r = recurse(n + 1);
  asm volatile("" ::: "memory");
  return r + frame[0];
}
#pragma GCC diagnostic pop

// The thread's stack once more after an overflow: recurse again, then end the thread.
struct Overflow {
  DWORD top;  // a stack pointer near the top of the thread's stack
  int count;
  ULONG_PTR address[2];
};
Overflow gOverflow;

void WINAPI afterOverflow() {
  if (gOverflow.count < 2) recurse(0);
  ExitThread(0x5AFE);
}

TEST(StackOverflow, CaughtTwiceOnTheSameThread) {
  gOverflow = Overflow{};
  PVOID h = AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* ep) WINAPI -> LONG {
    if (ep->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
    EXPECT_EQ(ep->ExceptionRecord->NumberParameters, 2u);
    gOverflow.address[gOverflow.count++] = ep->ExceptionRecord->ExceptionInformation[1];
    // Start over near the top of the stack, in afterOverflow.
    ep->ContextRecord->Esp = gOverflow.top;
    ep->ContextRecord->Ebp = 0;
    ep->ContextRecord->Eip = (DWORD)(uintptr_t)&afterOverflow;
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  HANDLE t = CreateThread(NULL, 256 * 1024, [](void*) WINAPI -> DWORD {
    volatile char here = 0;
    gOverflow.top = (((DWORD)(uintptr_t)&here - 4096) & ~15u) - 4;
    return recurse(here);
  }, NULL, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
  ASSERT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 0x5AFEu);
  EXPECT_EQ(gOverflow.count, 2);
  EXPECT_GT(gDepth, 150);  // a 256 KB stack holds some 250 frames of 1 KB
  EXPECT_LT(gDepth, 300);
  // The same guard, still in place: both within a frame of each other.
  EXPECT_LT(gOverflow.address[0] > gOverflow.address[1] ? gOverflow.address[0] - gOverflow.address[1]
                                                         : gOverflow.address[1] - gOverflow.address[0],
            1100u);
  CloseHandle(t);
  RemoveVectoredExceptionHandler(h);
}

// ---- unhandled exceptions: in a child process ----------------------------------------------
// The test program started with ZQ_SEH_CHILD set does what the variable says before any test
// runs, and should not come back.

const char* const kChildVar = "ZQ_SEH_CHILD";

int runChildMode() {
  char mode[32] = "";
  if (!GetEnvironmentVariableA(kChildVar, mode, sizeof mode)) return 0;
  if (strcmp(mode, "fault") == 0) {
    DWORD esp;
    zqRead(&esp);
  } else if (strcmp(mode, "raise") == 0) {
    RaiseException(0xE0000042, 0, 0, NULL);
  } else if (strcmp(mode, "filter") == 0) {
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) WINAPI -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    RaiseException(0xE0000077, 0, 0, NULL);
  } else if (strcmp(mode, "overflow") == 0) {
    recurse(0);
  } else if (strcmp(mode, "overflow in handler") == 0) {
    // The handler of the stack overflow overflows the emergency stack in turn.
    AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS*) WINAPI -> LONG { return recurse(0); });
    recurse(0);
  }
  ExitProcess(99);  // not reached
}
const int gChildMode = runChildMode();

struct ChildResult {
  DWORD exitCode;
  std::string errors;
};

ChildResult runChild(const char* mode) {
  ChildResult res{0xFFFFFFFF, ""};
  char self[MAX_PATH];
  EXPECT_GT(GetModuleFileNameA(NULL, self, sizeof self), 0u);
  std::string cmd = std::string("\"") + self + "\"";
  SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
  HANDLE rd, wr;
  EXPECT_TRUE(CreatePipe(&rd, &wr, &sa, 0));
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdError = wr;
  PROCESS_INFORMATION pi;
  SetEnvironmentVariableA(kChildVar, mode);
  BOOL ok = CreateProcessA(NULL, &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
  SetEnvironmentVariableA(kChildVar, NULL);
  CloseHandle(wr);
  EXPECT_TRUE(ok) << GetLastError();
  if (!ok) {
    CloseHandle(rd);
    return res;
  }
  char buf[256];
  DWORD got;
  while (ReadFile(rd, buf, sizeof buf, &got, NULL) && got > 0) res.errors.append(buf, got);
  CloseHandle(rd);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(pi.hProcess, &res.exitCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return res;
}

TEST(Unhandled, EndsTheProcessWithTheCode) {
  // The host keeps 8 bits of an exit status.
  struct Case {
    const char* mode;
    DWORD code;
    bool message;
  } cases[] = {
      {"fault", EXCEPTION_ACCESS_VIOLATION, true},
      {"raise", 0xE0000042, true},
      {"filter", 0xE0000077, false},  // the filter chose to end it: silently
      {"overflow", EXCEPTION_STACK_OVERFLOW, true},
      {"overflow in handler", EXCEPTION_STACK_OVERFLOW, true},  // ends, does not loop
  };
  for (const Case& c : cases) {
    ChildResult r = runChild(c.mode);
    EXPECT_EQ(r.exitCode, c.code & 0xFF) << c.mode;
    char line[40];
    snprintf(line, sizeof line, "Unhandled exception 0x%08lX at 0x", c.code);
    EXPECT_EQ(r.errors.find(line) != std::string::npos, c.message) << c.mode << ": " << r.errors;
  }
}

}  // namespace
