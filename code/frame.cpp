// The code generator's frame: the record c, the code image and the work arena with their page
// commits, labels and their fix-up chains, code relocations, internal errors, and the two entry
// points.
#include <string.h>
#include <durel.h>
#include <orbin.h>
#include <zqguard.h>
#include "codeint.h"

CodeShared c;
jmp_buf codeJump_;
int codeLastError;
BYTE* codeArenaBase;

namespace {

const DWORD kPage = 4096;
const DWORD kSlack = 20;
DWORD gImageLimit = 0x100000;  // 1 MB of address space for each
DWORD gImageReserved;
DWORD gArenaUsed, gArenaCommitted;
// What was full when room ran out: 0 a commit the system refused, else the table.
enum { kNotFull, kImageFull, kArenaFull } gFull;

// Per-routine tables, reused while they are large enough (the arena itself is emptied only by
// CodeInit, because the relocation records must live until the module is written).
LONG* gLabelSpace;
DWORD gLabelCapacity;  // words
BYTE* gLabelState;     // 1 per defined label
LONG* gScopeSpace;
DWORD gScopeCapacity;

int commit(BYTE* base, DWORD* committed, DWORD need) {
  while (*committed < need) {
    if (*committed + kPage > gImageLimit) return 0;
    if (!VirtualAlloc(base + *committed, kPage, MEM_COMMIT, PAGE_EXECUTE_READWRITE)) return 0;
    *committed += kPage;
  }
  return 1;
}

}  // namespace

extern "C" {

void codeSetImageLimit(DWORD bytes) {
  if (!c.codeBase) gImageLimit = bytes;
}

int codeReserve(void) {
  if (!c.codeBase) {
    c.codeBase = (BYTE*)VirtualAlloc(NULL, gImageLimit, MEM_RESERVE, PAGE_NOACCESS);
    if (!c.codeBase) return 0;
    gImageReserved = gImageLimit;
    c.committed = 0;
  }
  if (!codeArenaBase) {
    codeArenaBase = (BYTE*)VirtualAlloc(NULL, gImageLimit, MEM_RESERVE, PAGE_NOACCESS);
    if (!codeArenaBase) return 0;
    gArenaCommitted = 0;
  }
  return 1;
}

__attribute__((noreturn)) void codeFail(int code) {
  codeLastError = code;
  longjmp(codeJump_, code);
}

void codeRoom(DWORD bytes) {
  DWORD end = c.routineOffset + c.routineSize + bytes;
  if (end + kSlack > gImageReserved || !commit(c.codeBase, &c.committed, end + kSlack)) {
    if (end > gImageReserved) {
      gFull = kImageFull;
      codeFail(CodeErrNoRoom);
    }
    if (!commit(c.codeBase, &c.committed, end)) codeFail(CodeErrNoRoom);
  }
  c.routineSize += bytes;
}

DWORD codeHere(void) { return c.routineOffset + c.routineSize; }

BYTE* codeAt(DWORD routineOffset) { return c.codeBase + c.routineOffset + routineOffset; }

void* codeAlloc(DWORD bytes) {
  bytes = (bytes + 3) & ~3u;
  if (bytes > gImageLimit - gArenaUsed) {
    gFull = kArenaFull;
    codeFail(CodeErrNoRoom);
  }
  DWORD need = (gArenaUsed + bytes + kPage - 1) & ~(kPage - 1);
  if (!commit(codeArenaBase, &gArenaCommitted, need)) codeFail(CodeErrNoRoom);
  void* p = codeArenaBase + gArenaUsed;
  gArenaUsed += bytes;
  return p;
}

VeskReloc* codeReloc(void) {
  VeskReloc* r = (VeskReloc*)codeAlloc(sizeof(VeskReloc));
  r->next = c.relocs;
  c.relocs = r;
  return r;
}

void codeRelocExport(DWORD flags, DWORD site, int module, int ordinal) {
  VeskReloc* r = codeReloc();
  r->flags = flags | VeskRelocExport;
  r->site = site;
  r->module = (WORD)module;
  r->ordinal = (WORD)ordinal;
  r->target = 0;
}

void codeRelocExportTarget(DWORD flags, DWORD site, int module, int ordinal, DWORD target) {
  VeskReloc* r = codeReloc();
  r->flags = flags | VeskRelocExport;
  r->site = site;
  r->module = (WORD)module;
  r->ordinal = (WORD)ordinal;
  r->target = target;
}

void codeRelocOperand(DWORD flags, DWORD site, const CodeOperand* o) {
  if (o->ordinal == -1) {
    VeskReloc* r = codeReloc();
    r->flags = flags;
    r->site = site;
    r->module = 0;
    r->ordinal = 0;
    r->target = (DWORD)o->disp;
  } else {
    codeRelocExport(flags, site, o->module, (int)o->ordinal);
  }
}

void codeDataReloc(DWORD flags, DWORD slot, DWORD target) {
  VeskReloc* r = VeskNewReloc();
  if (!r) codeFail(CodeErrDataImage);
  r->flags = flags | VeskRelocSiteData;
  r->site = slot;
  r->module = 0;
  r->ordinal = 0;
  r->target = target;
}

void codeBeginTables(void) {
  DWORD n = c.labelCount;
  if (n > gLabelCapacity) {
    gLabelSpace = (LONG*)codeAlloc(n * 4);
    gLabelState = (BYTE*)codeAlloc(n);
    gLabelCapacity = n;
  }
  for (DWORD i = 0; i < n; i++) gLabelSpace[i] = -1;
  if (n) memset(gLabelState, 0, n);
  c.labels = gLabelSpace;
  // Depths 0 to the deepest nesting, and one spare entry.
  DWORD s = c.scopeCount + 2;
  if (s > gScopeCapacity) {
    gScopeSpace = (LONG*)codeAlloc(s * 4);
    gScopeCapacity = s;
  }
  memset(gScopeSpace, 0, s * 4);
  c.scopes = gScopeSpace;
  c.scopes[0] = (LONG)(c.frameBytes + c.paramBytes + 4);
  c.scopeCount = 0;  // from here on the current depth
}

DWORD codeScopeCapacity(void) { return gScopeCapacity; }

// The bytes of its arguments that an export removes: the callee's for the standard and the
// decorated math exports, none for the others.
#define CODE_RTL_POPS_DATA(bytes) 0
#define CODE_RTL_POPS_STD(bytes) bytes
#define CODE_RTL_POPS_CDECL(bytes) 0
#define CODE_RTL_POPS_REG(bytes) 0
#define CODE_RTL_POPS_MATH(bytes) bytes
#define CODE_RTL_ARG_BYTES_(ordinal, name, convention, bytes, built) \
  case ordinal:                                                       \
    return CODE_RTL_POPS_##convention(bytes);

int codeRtlArgBytes(int ordinal) {
  switch (ordinal) { ZQRTL_EXPORTS(CODE_RTL_ARG_BYTES_) }
  codeFail(CodeErrTree);
}

static void checkLabel(int label) {
  if (label < 0 || (DWORD)label >= c.labelCount) codeFail(CodeErrTree);
}

int codeLabelUsed(int label) {
  checkLabel(label);
  return c.labels[label] != -1 || gLabelState[label];
}

int codeLabelDefined(int label) {
  checkLabel(label);
  return gLabelState[label];
}

void codeDefineLabel(int label) {
  checkLabel(label);
  LONG here = (LONG)c.routineSize;
  if (!gLabelState[label]) {
    LONG site = c.labels[label];
    while (site != -1) {
      BYTE* p = codeAt((DWORD)site);
      LONG next;
      memcpy(&next, p, 4);
      ePatchLong(p, (DWORD)(here - (site + 4)));
      site = next;
    }
  }
  c.labels[label] = here;
  gLabelState[label] = 1;
}

void codeJump(int cond, int label) {
  if (label == -1) {
    eJumpExport(cond, 0, RtlOrd_Fail);
    return;
  }
  checkLabel(label);
  if (gLabelState[label]) {
    LONG target = c.labels[label];
    LONG rel = target - (LONG)(c.routineSize + 2);
    if (rel >= -128 && rel <= 127) {
      eJmpShort(cond, (int)rel);
    } else {
      int len = cond == CondAlways ? 5 : 6;
      eJmpNear(cond, target - (LONG)(c.routineSize + (DWORD)len));
    }
    return;
  }
  // Forward: the field holds the previous pending site, the label word this field's offset.
  eJmpNear(cond, c.labels[label]);
  c.labels[label] = (LONG)(c.routineSize - 4);
}

void codeFailJump(int cond, int label) {
  DWORD d = c.pushDepth;
  if (d == 0 || label == -1) {  // Fail puts the stack pointer back itself
    codeJump(cond, label);
    return;
  }
  // In range: jump over the failure block that drops the pushed bytes.
  eJmpShort(codeInvertCond(cond), 0);
  DWORD patch = c.routineSize - 1;
  DWORD start = c.routineSize;
  eGroup1(AluAdd, ESP, (LONG)d);
  codeJump(CondAlways, label);
  ePatchByte(codeAt(patch), (int)(c.routineSize - start));
}

// ---- entry points ------------------------------------------------------------------------------

int __cdecl CodeGetBuildNumber(void) {
  return static_cast<int>(BasRevisionNumber(" $Revision: 39 $"));
}

int __cdecl CodeInit(int noStub, const char* sourcePath) {
  if (!codeReserve()) {
    MsgPrintf("\n\nERROR: Failed to allocate memory for the code generator.\n");
    return 0;
  }
  c.routineSize = 0;
  c.routineOffset = 0;
  c.relocs = NULL;
  gArenaUsed = 0;
  gLabelCapacity = 0;
  gScopeCapacity = 0;
  c.labels = NULL;
  c.scopes = NULL;
  codeLastError = 0;
  codeDebugSource(sourcePath);
  if (noStub) return 1;
  if (setjmp(codeJump_)) return 0;  // no room for the stub
  static const BYTE stub[16] = {0x55, 0x8B, 0xEC, 0xB8, 0x01, 0x00, 0x00, 0x00,
                                0x5D, 0xC2, 0x0C, 0x00, 0x90, 0x90, 0x90, 0x90};
  DWORD n = (c.codeflags & CODE_OPTIMIZE) ? 32 : 16;
  codeRoom(n);
  memcpy(c.codeBase, stub, 16);
  memset(c.codeBase + 16, 0x90, n - 16);
  return 1;
}

namespace {

// A full code image or work arena is a limit of the module, not a fault of the generator.
bool moduleLimit(int code) { return code == CodeErrNoRoom && gFull != kNotFull; }

void showInternalError(int code) {
  if (moduleLimit(code)) {
    // A limit of the module, not a fault: said at the routine that passes it.
    const char* file = sm.sourceName ? sm.sourceName : "";
    for (const char* p = file; *p; p++)
      if (*p == '\\' || *p == '/') file = p + 1;
    MsgPrintf("\n%s:%u:%u: error %04X: %s, whose size is fixed at %u KB. Split the module.", file,
              (unsigned)c.routineLine + 1, (unsigned)c.routineColumn + 1, (unsigned)code,
              gFull == kImageFull ? "the module's code is larger than the code image"
                                  : "the module's labels and code relocations are more than the code generator's work arena holds",
              (unsigned)(gImageLimit / 1024));
    return;
  }
  MsgPrintf("\n\nInternal compiler error %d, compilation aborted.\n", code);
}

DWORD generate(void*) {
  int code = setjmp(codeJump_);
  if (code) {
    showInternalError(code);
    return 0;
  }
  c.routineSize = 0;
  c.pushDepth = 0;
  codeBeginTables();
  codeDecideFrame();
  if (c.routineFlags & CODE_ROUTINE_QUERY) codeQueryEntry();
  else if (c.routineFlags & CODE_ROUTINE_OUTSIDE_ENTRY) codeOutsideEntry();
  DWORD body = c.routineSize;
  codePrologue();
  codeStatements(c.statements);
  DWORD size = c.routineSize;
  // The debugger's routine is the body from its prologue on (the outside entry is not its code).
  DWORD entry = (c.routineFlags & CODE_ROUTINE_OUTSIDE_ENTRY) && !(c.routineFlags & CODE_ROUTINE_QUERY) ? body : 0;
  codeDebugRoutine(c.routineOffset + entry, size - entry);
  DWORD align = (c.codeflags & CODE_OPTIMIZE) ? 32 : 16;
  DWORD pad = (align - size % align) % align;
  if (pad) {
    codeRoom(pad);
    memset(codeAt(size), 0x90, pad);
  }
  return 1;
}

LONG accessViolationsOnly(EXCEPTION_POINTERS* ep, void*) {
  return ep->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? EXCEPTION_EXECUTE_HANDLER
                                                                          : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int __cdecl CodeGenerate(void) {
  if (!c.codeBase && !codeReserve()) return 0;
  codeLastError = 0;
  gFull = kNotFull;
  DWORD result = 0;
  if (ZqGuardedCall(&generate, NULL, &accessViolationsOnly, NULL, &result, NULL)) {
    MsgPrintf("\n\nInternal compiler error, compilation aborted.\n");
    return 0;
  }
  // An internal error, printed above, is also shown in the error dialog (once the generator's
  // guard is left).
  if (!result && codeLastError && !moduleLimit(codeLastError)) HelpShowError(codeLastError);
  return (int)result;
}

}  // extern "C"
