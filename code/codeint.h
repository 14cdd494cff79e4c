// Internal interfaces of the code generator: the frame (code image, work arena, labels,
// relocations, internal errors), the instruction encoder, and the translators.
#pragma once
#include <windows.h>
#include <setjmp.h>
#include <code.h>
#include <vesk_shared.h>
#include <rtl_exports.h>

#ifdef __cplusplus
extern "C" {
#endif

// Machine registers, numbered as the x86 encodes them, and the operand field that names none.
enum CodeReg { CodeNoReg = -1, EAX = 0, ECX = 1, EDX = 2, EBX = 3, ESP = 4, EBP = 5, ESI = 6, EDI = 7 };

// A memory operand.
typedef struct CodeOperand {
  int base;   // CodeNoReg: none (an absolute operand only)
  int index;  // CodeNoReg: none
  int scale;  // 1, 2, 4 or 8; 0 without an index
  LONG disp;
  int absolute;  // a constant address of data: own data (ordinal -1) or another module's export
  WORD module;
  LONG ordinal;
} CodeOperand;

// Condition numbers of codeJump.
enum CodeCond {
  CondAE = 1, CondA = 2, CondBE = 3, CondB = 4, CondGE = 5, CondG = 6, CondLE = 7, CondL = 8, CondE = 9,
  CondNE = 10, CondAlways = 11
};

// The arithmetic group: the operation field of 80-83 /op, and of the two-register forms
// (op << 3 | 1: r/m, r; op << 3 | 3: r, r/m).
enum CodeAluOp { AluAdd = 0, AluOr = 1, AluAdc = 2, AluSbb = 3, AluAnd = 4, AluSub = 5, AluXor = 6, AluCmp = 7 };
// The shift group: the operation field of C1 /op and D1 /op.
enum CodeShiftOp { ShiftRol = 0, ShiftRor = 1, ShiftShl = 4, ShiftShr = 5, ShiftSar = 7 };
// The x87 operations, as opcode << 8 | ModR/M byte (register forms) or reg field (memory forms).
enum CodeFpuOp {
  FpuFild32 = 0xDB00,  // fild dword [m]
  FpuFld64 = 0xDD00,   // fld qword [m]
  FpuFstp64 = 0xDD03,  // fstp qword [m]
  FpuFldz = 0xD9EE,
  FpuFld1 = 0xD9E8,
  FpuFchs = 0xD9E0,
  FpuFaddp = 0xDEC1,
  FpuFmulp = 0xDEC9,
  FpuFsubp = 0xDEE9,
  FpuFdivp = 0xDEF9,
  FpuFcompp = 0xDED9
};

// Run-time exports are called by the ordinals that rtl_exports.h names from its export list
// (RtlOrd_Fail, RtlOrd_BigCompareBB, ...): an ordinal cannot be mistyped.
// The argument bytes the export removes (0 for data and register exports).
int codeRtlArgBytes(int ordinal);

// ---- frame ------------------------------------------------------------------------------------
extern jmp_buf codeJump_;     // the generator's jump buffer (internal errors)
extern int codeLastError;     // the code of the last internal error (0 none)
extern BYTE* codeArenaBase;   // the work arena

__attribute__((noreturn)) void codeFail(int code);
void codeRoom(DWORD bytes);       // room for the next instruction; counts it into the routine size
void* codeAlloc(DWORD bytes);     // work-arena allocation (4-byte granules)
VeskReloc* codeReloc(void);       // a new code relocation, pushed on c.relocs, not cleared
DWORD codeHere(void);             // the module-relative offset of the write position
BYTE* codeAt(DWORD routineOffset);  // the byte at a routine-relative offset
void codeRelocExport(DWORD flags, DWORD site, int module, int ordinal);
void codeRelocExportTarget(DWORD flags, DWORD site, int module, int ordinal, DWORD target);
void codeRelocOperand(DWORD flags, DWORD site, const CodeOperand* o);
void codeDataReloc(DWORD flags, DWORD slot, DWORD target);
void codeDefineLabel(int label);
int codeLabelUsed(int label);     // a jump to the label was emitted or it is defined
int codeLabelDefined(int label);
// Per-routine tables, reused across routines.
void codeBeginTables(void);
DWORD codeScopeCapacity(void);  // entries of the scope table
// Reserves the code image and the work arena; 0 when a reservation fails.
int codeReserve(void);
// Hook for tests: the image size (default 1 MB) before the first reservation.
void codeSetImageLimit(DWORD bytes);

// ---- encoder ----------------------------------------------------------------------------------
void eByte(int b);
void eBytes2(int a, int b);
void eBytes3(int a, int b, int d);
void eWord(int w);
void eLong(DWORD v);
void eLong2(DWORD a, DWORD b);
void eByteWord(int b, int w);
void eByteLong(int b, DWORD v);
void ePatchLong(BYTE* at, DWORD v);
void ePatchByte(BYTE* at, int v);

int codeCondByte(int cond);      // the low nibble of a jcc for a condition 1 to 10
int codeInvertCond(int cond);
void eJmpShort(int cond, int rel8);         // cond 11: EB
void eJmpNear(int cond, LONG rel32);        // cond 11: E9
void eCallExport(int module, int ordinal, int viaSlot);
// A call of a compiled proc or subr at the body behind its outside entry.
void eCallPastEntry(int module, int ordinal);
void eJumpExport(int cond, int module, int ordinal);
void eGroup1(int op, int r, LONG imm);       // CodeAluOp, register and immediate
void eCmpImm(int r, LONG imm);
void eMovImm(int r, LONG imm);
void eMovImmReloc(int r, const CodeOperand* absolute);
void eMovRR(int r, int r2);
void eMovRM(int r, const CodeOperand* m);
void eMovMR(const CodeOperand* m, int r);
void eLea(int r, const CodeOperand* m);
void eAluRM(int op, int r, const CodeOperand* m);  // CodeAluOp: r op= [m]
void eAluRR(int op, int r, int r2);                 // CodeAluOp: r op= r2
void eImulRR(int r, int r2);
void eImulRM(int r, const CodeOperand* m);  // followed by into
void eImul1(int r);
void eNeg(int r);
void eTest(int r, int r2);
void eXor(int r, int r2);
void eShift(int op, int r, int count);       // CodeShiftOp
void eCdq(void);
void eInto(void);
void eMovMImm(const CodeOperand* m, LONG imm);
void ePush(int r);
void ePop(int r);
void ePushImm(LONG imm);
void ePushImmReloc(const CodeOperand* absolute);
void ePushM(const CodeOperand* m);
void eJmpM(const CodeOperand* m);
void eRet(int n);
// Signed division of r by a register (divisorReg >= 0) or memory into r; keepEdx preserves EDX.
void eDivide(int r, int divisorReg, const CodeOperand* divisorMem, int remainder, int keepEdx);
void eFpuMem(int op, const CodeOperand* m);  // a memory CodeFpuOp, then fwait
void eFpu(int op);                           // a register CodeFpuOp, then fwait
void eStatusToFlags(void);                               // fnstsw ax; sahf
void eMem(int reg, const CodeOperand* m);                // the ModR/M, SIB and displacement

CodeOperand codeReg(int base, LONG disp);
CodeOperand codeAbsolute(int module, LONG ordinal, LONG disp);

// ---- translation ------------------------------------------------------------------------------
int codeUsesFramePointer(void);
void codeDecideFrame(void);  // once per routine, before the prologue
void codeStatements(const VeskCtree* list);
void codePrologue(void);
void codeEpilogue(void);
void codeQueryEntry(void);
void codeOutsideEntry(void);
void codeJump(int cond, int label);
// A jump to a failure label that first drops the bytes pushed so far (a failure with arguments
// half pushed leaves the stack balanced).
void codeFailJump(int cond, int label);

int codeLogical(int n);  // the machine register of evaluation register n
void codeExpr(const VeskCtree* t, int n, int mode);
void codeAddress(const VeskCtree* t, CodeOperand* o, int n);
void codeReal(const VeskCtree* t, int depth, int mode);
void codeRealCondition(const VeskCtree* t);
void codeBigCompare(const VeskCtree* t, int n);
int codeDivConst(int n, LONG divisor);
int codeIsRealKind(int kind);
void codeLoadImport(int r, int module, int ordinal);  // r := the address in an import slot
void codePushAddress(const VeskCtree* t);
void codePushReal(const VeskCtree* t);

// ---- debug records ------------------------------------------------------------------------------
void codeDebugSource(const char* path);
void codeDebugLine(const VeskCtree* position);
void codeDebugRoutine(DWORD start, DWORD size);

// Evaluation modes of codeExpr.
enum { ModeLoad = 1, ModeAdd, ModeSub, ModeMul, ModeDiv, ModeCmp, ModeRem, ModeReal, ModeWords };

#define CT(x) ((const VeskCtree*)(ULONG_PTR)(x))

#ifdef __cplusplus
}
#endif
