// R arithmetic on the x87 stack, mixed R/I/L operations, and L comparisons through the
// run-time library.
//
// depth counts the x87 registers in use; a value loaded at depth 8 would overflow the stack
// (internal error 708).  Integer operands are evaluated into EAX and moved through STW (the
// run-time's 8-byte scratch export), never into a register chosen by the depth.
#include <string.h>
#include <orbin.h>
#include "codeint.h"

namespace {

void need(int depth) {
  if (depth >= 8) codeFail(708);
}

void stw(int r) { codeLoadImport(r, 0, OrdSTW); }

// I operand onto the x87 stack.
void intOnto(const VeskCtree* t, int depth) {
  need(depth);
  if (!t) codeFail(702);
  if (t->kind == VeskCtIntLoad || t->kind == VeskCtL32Load) {
    CodeOperand o;
    codeAddress(CT(t->link), &o, 0);
    eFpuMem(0xDB, 0, &o);
  } else {
    codeExpr(t, 0, ModeReal);
  }
}

int popOp(int kind) {  // the ModR/M byte after DE for * + - /
  switch (kind) {
    case 0: return 0xC9;  // fmulp
    case 1: return 0xC1;  // faddp
    case 2: return 0xE9;  // fsubp
    default: return 0xF9;  // fdivp
  }
}

void callRtl(int ordinal, int argBytes) {
  eCallExport(0, ordinal, 1);
  c.pushDepth -= (DWORD)argBytes;
}

// An L operand as an argument: a leaf's address, otherwise its value.
void pushBig(const VeskCtree* t) {
  if (!t) codeFail(702);
  if (t->kind >= 1 && t->kind <= 5) {
    codePushAddress(t);
  } else {
    codeExpr(t, 0, ModeLoad);
    ePush(EAX);
  }
}

// An I operand as an argument: its value.
void pushInt(const VeskCtree* t) {
  if (!t) codeFail(702);
  if (t->kind == VeskCtIntConst || t->kind == VeskCtL32Const) {
    ePushImm((LONG)t->link);
  } else {
    codeExpr(t, 0, ModeLoad);
    ePush(EAX);
  }
}

void pushRealAt(const VeskCtree* t, int depth) {
  if (!t) codeFail(702);
  if (t->kind == VeskCtRealConst) {
    double v = ((const VeskCtReal*)t)->value;
    DWORD w[2];
    memcpy(w, &v, 8);
    ePushImm((LONG)w[1]);
    ePushImm((LONG)w[0]);
    return;
  }
  if (t->kind == VeskCtRealLoad) {
    CodeOperand o;
    codeAddress(CT(t->link), &o, 0);
    o.disp += 4;
    ePushM(&o);
    if (o.absolute || o.base != ESP) o.disp -= 4;  // an ESP-based address moved with the push
    ePushM(&o);
    return;
  }
  codeReal(t, depth, ModeReal);
  stw(EAX);
  CodeOperand s = codeReg(EAX, 0);
  eFpuMem(0xDD, 3, &s);
  CodeOperand hi = codeReg(EAX, 4);
  ePushM(&hi);
  ePushM(&s);
}

void compareOnStack(void) {
  eFpu2(0xDE, 0xD9);  // fcompp
  eStatusToFlags();
}

}  // namespace

extern "C" {

int codeIsRealKind(int kind) { return kind >= 60 && kind <= 116; }

void codePushReal(const VeskCtree* t) { pushRealAt(t, 0); }

void codeReal(const VeskCtree* t, int depth, int mode) {
  if (!t) codeFail(702);
  if (mode == ModeWords) {
    pushRealAt(t, depth);
    return;
  }
  int k = t->kind;
  const VeskCtree* l = CT(t->link);
  const VeskCtree* r = ((const VeskCtBinary*)t)->right;
  switch (k) {
    case VeskCtRealConst: {
      need(depth);
      double v = ((const VeskCtReal*)t)->value;
      static const double zero = 0.0, one = 1.0;
      if (memcmp(&v, &zero, 8) == 0) {
        eFpu2(0xD9, 0xEE);
      } else if (memcmp(&v, &one, 8) == 0) {
        eFpu2(0xD9, 0xE8);
      } else {
        DWORD w[2];
        memcpy(w, &v, 8);
        stw(EAX);
        CodeOperand s = codeReg(EAX, 0), s4 = codeReg(EAX, 4);
        eMovMImm(&s, (LONG)w[0]);
        eMovMImm(&s4, (LONG)w[1]);
        eFpuMem(0xDD, 0, &s);
      }
      return;
    }
    case VeskCtRealLoad: {
      need(depth);
      CodeOperand o;
      codeAddress(l, &o, 0);
      eFpuMem(0xDD, 0, &o);
      return;
    }
    case 67: case 68: case 69: case 70:
      codeReal(l, depth, ModeReal);
      codeReal(r, depth + 1, ModeReal);
      eFpu2(0xDE, popOp(k == 68 ? 0 : k == 67 ? 1 : k == 69 ? 2 : 3));
      return;
    case 71:
      codeReal(l, depth, ModeReal);
      eFpu2(0xD9, 0xE0);
      return;
    case 72:
      intOnto(l, depth);
      return;
    case 73:
      need(depth);
      pushBig(l);
      callRtl(OrdBigToR, 4);
      return;
    case 74: case 75: case 76: case 77:
      intOnto(l, depth);
      codeReal(r, depth + 1, ModeReal);
      eFpu2(0xDE, popOp(k - 74));
      return;
    case 84: case 85: case 86: case 87:
      codeReal(l, depth, ModeReal);
      intOnto(r, depth + 1);
      eFpu2(0xDE, popOp(k - 84));
      return;
    case 94: case 95: case 96: case 97: {
      static const short ord[] = {442, 440, 441, 443};
      need(depth);
      pushRealAt(r, depth);
      pushBig(l);
      callRtl(ord[k - 94], 12);
      return;
    }
    case 105: case 106: case 107: case 108: {
      static const short ord[] = {452, 450, 451, 453};
      need(depth);
      pushBig(r);
      pushRealAt(l, depth);
      callRtl(ord[k - 105], 12);
      return;
    }
  }
  MsgPrintf("real op %x ???", k);
  codeFail(703);
}

void codeRealCondition(const VeskCtree* t) {
  int k = t->kind;
  const VeskCtree* l = CT(t->link);
  const VeskCtree* r = ((const VeskCtBinary*)t)->right;
  if (k >= 60 && k <= 65) {
    codeReal(r, 0, ModeReal);
    codeReal(l, 1, ModeReal);
    compareOnStack();
  } else if (k >= 78 && k <= 83) {
    codeReal(r, 0, ModeReal);
    intOnto(l, 1);
    compareOnStack();
  } else if (k >= 88 && k <= 93) {
    intOnto(r, 0);
    codeReal(l, 1, ModeReal);
    compareOnStack();
  } else if (k >= 98 && k <= 103) {
    pushRealAt(r, 0);
    pushBig(l);
    callRtl(445, 12);
    eTest(EAX, EAX);
  } else if (k >= 109 && k <= 114) {
    pushBig(r);
    pushRealAt(l, 0);
    callRtl(455, 12);
    eTest(EAX, EAX);
  } else {
    codeFail(703);
  }
}

void codeBigCompare(const VeskCtree* t, int n) {
  int k = t->kind;
  const VeskCtree* l = CT(t->link);
  if (k >= 10 && k <= 27) {
    const VeskCtree* r = ((const VeskCtBinary*)t)->right;
    if (k <= 15) {
      pushBig(r);
      pushBig(l);
      callRtl(OrdBigCompareBB, 8);
    } else if (k <= 21) {
      pushInt(r);
      pushBig(l);
      callRtl(OrdBigCompareBH, 8);
    } else {
      pushBig(r);
      pushInt(l);
      callRtl(OrdBigCompareHB, 8);
    }
    eTest(EAX, EAX);
    return;
  }
  if (k != VeskCtBigRange) codeFail(702);
  const VeskCtRange* g = (const VeskCtRange*)t;
  int reg = codeLogical(n);
  if (!l) codeFail(702);
  if (l->kind >= 1 && l->kind <= 5) {
    CodeOperand o;
    codeAddress(l, &o, n);
    if (o.absolute && o.base == EBP && (o.scale == 0 || o.index == ESP)) eMovImmReloc(reg, &o);
    else eLea(reg, &o);
  } else {
    codeExpr(l, n, ModeLoad);
  }
  for (int bound = 0; bound < 2; bound++) {
    DWORD p = bound == 0 ? g->high : g->low;
    if (!p) continue;
    DWORD offset = p - (DWORD)(ULONG_PTR)sm.dataBase;
    if (!sm.dataBase || offset >= sm.dataSize) codeFail(702);
    ePush(reg);
    CodeOperand a = codeAbsolute((int)c.moduleIndex, -1, (LONG)offset);
    ePushImmReloc(&a);
    ePush(reg);
    callRtl(OrdBigCompareBB, 8);
    eTest(EAX, EAX);
    ePop(reg);
    codeFailJump(bound == 0 ? CondG : CondL, g->label);
  }
}

}  // extern "C"
