// The x86 instruction encoder: one small encoder per instruction form.  Each builds the
// instruction's exact bytes, makes room for them, appends them at the write position, keeps the
// push depth and records the relocation of an absolute operand.
//
// Some forms are deliberately not the shortest: the accumulator always takes the short opcode
// with a 32-bit immediate, an absolute operand with a base register always takes a 32-bit
// displacement, and push takes an 8-bit immediate only from -127 to 127.
#include <string.h>
#include "codeint.h"

namespace {

struct Ins {
  BYTE b[16];
  int n = 0;
  int relocAt = -1;  // offset of the 32-bit field that an absolute operand relocates
  CodeOperand relocOp;
  DWORD relocFlags = 0;
  void byte(int v) { b[n++] = (BYTE)v; }
  void word(int v) {
    byte(v & 0xFF);
    byte((v >> 8) & 0xFF);
  }
  void dword(DWORD v) {
    for (int i = 0; i < 4; i++) byte((int)((v >> (8 * i)) & 0xFF));
  }
};

void flush(Ins& in) {
  DWORD site = codeHere();
  codeRoom((DWORD)in.n);
  memcpy(codeAt(c.routineSize - (DWORD)in.n), in.b, (size_t)in.n);
  if (in.relocAt >= 0) codeRelocOperand(in.relocFlags, site + (DWORD)in.relocAt, &in.relocOp);
}

bool fits8(LONG v) { return v >= -128 && v <= 127; }

// ModR/M and SIB fields that stand for no register.
const int kRmSib = 4;      // rm 100: a SIB byte follows
const int kRmDisp32 = 5;   // mod 00, rm 101: a 32-bit displacement alone (also SIB base 101)
const int kSibNoIndex = 4;

// Reg fields of the one-operand groups F7 (group 3) and FF (group 5).
enum { G3Neg = 3, G3Imul = 5, G3Idiv = 7 };
enum { G5Call = 2, G5Jmp = 4, G5Push = 6 };

// Opcodes of the two-operand forms of an arithmetic operation.
int aluRRm(int op) { return (op << 3) | 3; }   // r, r/m
int aluEaxImm(int op) { return (op << 3) | 5; }  // EAX, imm32

const int kTest = 0x85;
const int kMovRRm = 0x8B;
const int kMovRmR = 0x89;
const int kLea = 0x8D;
const int kFwait = 0x9B;
const int kInto = 0xCE;

int scaleBits(int scale) {
  switch (scale) {
    case 0:
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
  }
  codeFail(CodeErrTree);
}

// ModR/M (+ SIB + displacement) of a memory operand with the given reg field.
void mem(Ins& in, int reg, const CodeOperand* m) {
  reg &= 7;
  bool hasIndex = m->index != CodeNoReg && m->scale != 0;
  if (m->absolute) {
    if (m->base == ESP) codeFail(CodeErrTree);
    if (m->base == CodeNoReg) {
      if (hasIndex) {
        in.byte((reg << 3) | kRmSib);
        in.byte((scaleBits(m->scale) << 6) | (m->index << 3) | kRmDisp32);
      } else {
        in.byte((reg << 3) | kRmDisp32);
      }
    } else {
      if (hasIndex) {
        in.byte(0x80 | (reg << 3) | kRmSib);
        in.byte((scaleBits(m->scale) << 6) | (m->index << 3) | m->base);
      } else {
        in.byte(0x80 | (reg << 3) | m->base);
      }
    }
    in.relocAt = in.n;
    in.relocOp = *m;
    in.relocFlags = VeskRelocCodeToData;
    in.dword(m->ordinal == -1 ? (DWORD)m->disp : 0);
    return;
  }
  int mod;
  if (m->disp == 0 && m->base != EBP) mod = 0;
  else if (fits8(m->disp)) mod = 1;
  else mod = 2;
  if (hasIndex || m->base == ESP) {
    in.byte((mod << 6) | (reg << 3) | kRmSib);
    int index = hasIndex ? m->index : kSibNoIndex;
    in.byte((scaleBits(hasIndex ? m->scale : 1) << 6) | (index << 3) | m->base);
  } else {
    in.byte((mod << 6) | (reg << 3) | m->base);
  }
  if (mod == 1) in.byte((int)(m->disp & 0xFF));
  else if (mod == 2) in.dword((DWORD)m->disp);
}

void rr(Ins& in, int opcode, int reg, int rm) {
  in.byte(opcode);
  in.byte(0xC0 | ((reg & 7) << 3) | (rm & 7));
}

}  // namespace

extern "C" {

CodeOperand codeReg(int base, LONG disp) {
  CodeOperand o;
  o.base = base;
  o.index = CodeNoReg;
  o.scale = 0;
  o.disp = disp;
  o.absolute = 0;
  o.module = 0;
  o.ordinal = -1;
  return o;
}

CodeOperand codeAbsolute(int module, LONG ordinal, LONG disp) {
  CodeOperand o = codeReg(CodeNoReg, disp);
  o.absolute = 1;
  o.module = (WORD)module;
  o.ordinal = ordinal;
  return o;
}

void eMem(int reg, const CodeOperand* m) {
  Ins in;
  mem(in, reg, m);
  flush(in);
}

void eByte(int b) {
  Ins in;
  in.byte(b);
  flush(in);
}
void eBytes2(int a, int b) {
  Ins in;
  in.byte(a);
  in.byte(b);
  flush(in);
}
void eBytes3(int a, int b, int d) {
  Ins in;
  in.byte(a);
  in.byte(b);
  in.byte(d);
  flush(in);
}
void eWord(int w) {
  Ins in;
  in.word(w);
  flush(in);
}
void eLong(DWORD v) {
  Ins in;
  in.dword(v);
  flush(in);
}
void eLong2(DWORD a, DWORD b) {
  Ins in;
  in.dword(a);
  in.dword(b);
  flush(in);
}
void eByteWord(int b, int w) {
  Ins in;
  in.byte(b);
  in.word(w);
  flush(in);
}
void eByteLong(int b, DWORD v) {
  Ins in;
  in.byte(b);
  in.dword(v);
  flush(in);
}
void ePatchLong(BYTE* at, DWORD v) { memcpy(at, &v, 4); }
void ePatchByte(BYTE* at, int v) { *at = (BYTE)v; }

int codeCondByte(int cond) {
  static const BYTE cc[] = {0, 0x3, 0x7, 0x6, 0x2, 0xD, 0xF, 0xE, 0xC, 0x4, 0x5};
  if (cond < 1 || cond > 10) codeFail(CodeErrTree);
  return cc[cond];
}

int codeInvertCond(int cond) {
  static const BYTE inv[] = {0, CondB, CondBE, CondA, CondAE, CondL, CondLE, CondG, CondGE, CondNE, CondE};
  if (cond < 1 || cond > 10) codeFail(CodeErrTree);
  return inv[cond];
}

void eJmpShort(int cond, int rel8) {
  if (cond == CondAlways) eBytes2(0xEB, rel8 & 0xFF);
  else eBytes2(0x70 | codeCondByte(cond), rel8 & 0xFF);
}

void eJmpNear(int cond, LONG rel32) {
  Ins in;
  if (cond == CondAlways) {
    in.byte(0xE9);
  } else {
    in.byte(0x0F);
    in.byte(0x80 | codeCondByte(cond));
  }
  in.dword((DWORD)rel32);
  flush(in);
}

void eCallExport(int module, int ordinal, int viaSlot) {
  DWORD site = codeHere();
  if (!viaSlot && (DWORD)module == c.moduleIndex) {
    eByteLong(0xE8, 0);
    codeRelocExport(VeskRelocCodeToCode, site + 1, module, ordinal);
  } else {
    Ins in;
    in.byte(0xFF);
    in.byte((G5Call << 3) | kRmDisp32);
    in.dword(0);
    flush(in);
    codeRelocExport(VeskRelocCodeToCode, site + 2, module, ordinal);
  }
}

void eCallPastEntry(int module, int ordinal) {
  DWORD site = codeHere();
  if ((DWORD)module == c.moduleIndex) {
    // call rel32 to the routine's row, plus the entry.
    eByteLong(0xE8, 0);
    codeRelocExportTarget(VeskRelocCodeToCode, site + 1, module, ordinal, VESK_OUTSIDE_ENTRY_BYTES);
    return;
  }
  // mov eax, [import slot]; add eax, entry; call eax (EAX is free once the arguments are pushed).
  eByteLong(0xA1, 0);
  codeRelocExport(VeskRelocCodeToCode, site + 1, module, ordinal);
  eBytes3(0x83, 0xC0, VESK_OUTSIDE_ENTRY_BYTES);
  eBytes2(0xFF, 0xD0);
}

void eJumpExport(int cond, int module, int ordinal) {
  if ((DWORD)module == c.moduleIndex) {
    DWORD site = codeHere();
    eJmpNear(cond, 0);
    codeRelocExport(VeskRelocCodeToCode, site + (cond == CondAlways ? 1 : 2), module, ordinal);
    return;
  }
  // The import slot holds an absolute address, which only an indirect jump can use: a condition
  // becomes the inverted short jump over it (for the unsigned conditions too).
  if (cond != CondAlways) eJmpShort(codeInvertCond(cond), 6);
  DWORD site = codeHere();
  Ins in;
  in.byte(0xFF);
  in.byte((G5Jmp << 3) | kRmDisp32);
  in.dword(0);
  flush(in);
  codeRelocExport(VeskRelocCodeToCode, site + 2, module, ordinal);
}

void eGroup1(int op, int r, LONG imm) {
  Ins in;
  if (r == EAX) {
    in.byte(aluEaxImm(op));
    in.dword((DWORD)imm);
  } else if (fits8(imm)) {
    in.byte(0x83);
    in.byte(0xC0 | (op << 3) | r);
    in.byte((int)(imm & 0xFF));
  } else {
    in.byte(0x81);
    in.byte(0xC0 | (op << 3) | r);
    in.dword((DWORD)imm);
  }
  flush(in);
}

void eCmpImm(int r, LONG imm) {
  Ins in;
  if (imm == 0) {
    rr(in, kTest, r, r);
  } else if (fits8(imm)) {
    in.byte(0x83);
    in.byte(0xC0 | (AluCmp << 3) | r);
    in.byte((int)(imm & 0xFF));
  } else if (r == EAX) {
    in.byte(aluEaxImm(AluCmp));
    in.dword((DWORD)imm);
  } else {
    in.byte(0x81);
    in.byte(0xC0 | (AluCmp << 3) | r);
    in.dword((DWORD)imm);
  }
  flush(in);
}

void eMovImm(int r, LONG imm) {
  Ins in;
  if (imm == 0) {
    rr(in, aluRRm(AluXor), r, r);
  } else {
    in.byte(0xB8 | r);
    in.dword((DWORD)imm);
  }
  flush(in);
}

void eMovImmReloc(int r, const CodeOperand* a) {
  Ins in;
  in.byte(0xB8 | r);
  in.relocAt = in.n;
  in.relocOp = *a;
  in.relocFlags = VeskRelocCodeToData;
  in.dword(a->ordinal == -1 ? (DWORD)a->disp : 0);
  flush(in);
}

void eMovRR(int r, int r2) {
  if (r == r2) return;
  Ins in;
  rr(in, kMovRRm, r, r2);
  flush(in);
}

void eMovRM(int r, const CodeOperand* m) {
  Ins in;
  in.byte(kMovRRm);
  mem(in, r, m);
  flush(in);
}

void eMovMR(const CodeOperand* m, int r) {
  Ins in;
  in.byte(kMovRmR);
  mem(in, r, m);
  flush(in);
}

void eLea(int r, const CodeOperand* m) {
  Ins in;
  in.byte(kLea);
  mem(in, r, m);
  flush(in);
}

void eAluRM(int op, int r, const CodeOperand* m) {
  Ins in;
  in.byte(aluRRm(op));
  mem(in, r, m);
  flush(in);
}

void eAluRR(int op, int r, int r2) {
  Ins in;
  rr(in, aluRRm(op), r, r2);
  flush(in);
}

void eImulRR(int r, int r2) {
  Ins in;
  in.byte(0x0F);
  rr(in, 0xAF, r, r2);
  flush(in);
}

void eImulRM(int r, const CodeOperand* m) {
  Ins in;
  in.byte(0x0F);
  in.byte(0xAF);
  mem(in, r, m);
  in.byte(kInto);
  flush(in);
}

void eImul1(int r) { eBytes2(0xF7, 0xC0 | (G3Imul << 3) | r); }
void eNeg(int r) { eBytes2(0xF7, 0xC0 | (G3Neg << 3) | r); }
void eTest(int r, int r2) {
  Ins in;
  rr(in, kTest, r, r2);
  flush(in);
}
void eXor(int r, int r2) { eAluRR(AluXor, r, r2); }

void eShift(int op, int r, int count) {
  if (op == ShiftSar && count == 1) eBytes2(0xD1, 0xC0 | (op << 3) | r);
  else eBytes3(0xC1, 0xC0 | (op << 3) | r, count & 0xFF);
}

void eCdq(void) { eByte(0x99); }
void eInto(void) { eByte(kInto); }

void eMovMImm(const CodeOperand* m, LONG imm) {
  Ins in;
  in.byte(0xC7);
  mem(in, 0, m);
  in.dword((DWORD)imm);
  flush(in);
}

void ePush(int r) {
  eByte(0x50 | r);
  c.pushDepth += 4;
}

void ePop(int r) {
  eByte(0x58 | r);
  c.pushDepth -= 4;
}

void ePushImm(LONG imm) {
  if (imm >= -127 && imm <= 127) eBytes2(0x6A, (int)(imm & 0xFF));
  else eByteLong(0x68, (DWORD)imm);
  c.pushDepth += 4;
}

void ePushImmReloc(const CodeOperand* a) {
  Ins in;
  in.byte(0x68);
  in.relocAt = in.n;
  in.relocOp = *a;
  in.relocFlags = VeskRelocCodeToData;
  in.dword(a->ordinal == -1 ? (DWORD)a->disp : 0);
  flush(in);
  c.pushDepth += 4;
}

void ePushM(const CodeOperand* m) {
  Ins in;
  in.byte(0xFF);
  mem(in, G5Push, m);
  flush(in);
  c.pushDepth += 4;
}

void eJmpM(const CodeOperand* m) {
  Ins in;
  in.byte(0xFF);
  mem(in, G5Jmp, m);
  flush(in);
}

void eRet(int n) {
  if (n == 0) eByte(0xC3);
  else eByteWord(0xC2, n);
}

static bool usesReg(const CodeOperand* m, int r) {
  if (m->absolute) return m->base == r;
  return m->base == r || (m->scale != 0 && m->index == r);
}

void eDivide(int r, int divisorReg, const CodeOperand* divisorMem, int remainder, int keepEdx) {
  // The divisor must survive cdq (EDX) and the move of the dividend into EAX: a register divisor
  // in EAX or EDX, or a memory divisor addressed through them (or through ESP, whose offsets the
  // pushes below would shift), is taken from a copy on the stack.
  bool copy = divisorReg < 0 && (usesReg(divisorMem, EAX) || usesReg(divisorMem, EDX) || usesReg(divisorMem, ESP));
  if (copy) ePushM(divisorMem);
  bool saveEax = r != EAX;
  bool saveEdx = r != EDX && (keepEdx || divisorReg == EDX);
  if (saveEax) ePush(EAX);
  if (saveEdx) ePush(EDX);
  CodeOperand d;
  bool inMemory = true;
  if (copy) {
    d = codeReg(ESP, 4 * ((saveEax ? 1 : 0) + (saveEdx ? 1 : 0)));
  } else if (divisorReg == EAX) {
    d = codeReg(ESP, saveEdx ? 4 : 0);
  } else if (divisorReg == EDX) {
    d = codeReg(ESP, 0);
  } else if (divisorReg >= 0) {
    inMemory = false;
  } else {
    d = *divisorMem;
  }
  eMovRR(EAX, r);
  eCdq();
  Ins in;
  in.byte(0xF7);
  if (inMemory) mem(in, G3Idiv, &d);
  else in.byte(0xC0 | (G3Idiv << 3) | divisorReg);
  flush(in);
  eMovRR(r, remainder ? EDX : EAX);
  if (saveEdx) ePop(EDX);
  if (saveEax) ePop(EAX);
  if (copy) {
    eGroup1(AluAdd, ESP, 4);
    c.pushDepth -= 4;
  }
}

void eFpuMem(int op, const CodeOperand* m) {
  Ins in;
  in.byte(op >> 8);
  mem(in, op & 7, m);
  in.byte(kFwait);
  flush(in);
}

void eFpu(int op) { eBytes3(op >> 8, op & 0xFF, kFwait); }

void eStatusToFlags(void) { eBytes3(0xDF, 0xE0, 0x9E); }

}  // extern "C"
