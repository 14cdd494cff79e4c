// R arithmetic on the x87 stack, mixed R/I/L operations, and L comparisons through the
// run-time library.
//
// depth counts the x87 registers in use; a value loaded at depth 8 would overflow the stack
// (internal error 708).  Integer operands are evaluated into EAX and moved through STW (the
// run-time's 8-byte scratch export), never into a register chosen by the depth.
#include <string.h>
#include <orbin.h>
#include "codeint.h"

#include <vector>

namespace {

void need(int depth) {
  if (depth >= 8) codeFail(CodeErrX87Depth);
}

void stw(int r) { codeLoadImport(r, 0, RtlOrd_STW); }

// I operand onto the x87 stack.
void intOnto(const VeskCtree* t, int depth) {
  need(depth);
  if (!t) codeFail(CodeErrTree);
  if (t->kind == VeskCtIntLoad || t->kind == VeskCtL32Load) {
    CodeOperand o;
    codeAddress(CT(t->link), &o, 0);
    eFpuMem(FpuFild32, &o);
  } else {
    codeExpr(t, 0, ModeReal);
  }
}

// The popping operation of a mixed family (in the order *, +, -, /) by its place.
int popOp(int place) {
  static const int ops[] = {FpuFmulp, FpuFaddp, FpuFsubp, FpuFdivp};
  return ops[place];
}

// A call of a run-time export, which removes its argument bytes.
void callRtl(int ordinal) {
  eCallExport(0, ordinal, 1);
  c.pushDepth -= (DWORD)codeRtlArgBytes(ordinal);
}

// An L operand as an argument: a leaf's address, otherwise its value.
void pushBig(const VeskCtree* t) {
  if (!t) codeFail(CodeErrTree);
  if (veskCtIsLeaf(t->kind)) {
    codePushAddress(t);
  } else {
    codeExpr(t, 0, ModeLoad);
    ePush(EAX);
  }
}

// An I operand as an argument: its value.
void pushInt(const VeskCtree* t) {
  if (!t) codeFail(CodeErrTree);
  if (t->kind == VeskCtIntConst || t->kind == VeskCtL32Const) {
    ePushImm((LONG)t->link);
  } else {
    codeExpr(t, 0, ModeLoad);
    ePush(EAX);
  }
}

void pushRealAt(const VeskCtree* t, int depth) {
  if (!t) codeFail(CodeErrTree);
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
  eFpuMem(FpuFstp64, &s);
  CodeOperand hi = codeReg(EAX, 4);
  ePushM(&hi);
  ePushM(&s);
}

void compareOnStack(void) {
  eFpu(FpuFcompp);  // fcompp
  eStatusToFlags();
}

// Operations whose value is built in the x87 register of their left operand, which is evaluated
// first at the same depth: that operand (nullptr for any other kind of tree).
const VeskCtree* realFirstOperand(const VeskCtree* t) {
  switch (t->kind) {
    case VeskCtRealAdd:
    case VeskCtRealMul:
    case VeskCtRealSub:
    case VeskCtRealDiv:
    case VeskCtRealIntMul:
    case VeskCtRealIntAdd:
    case VeskCtRealIntSub:
    case VeskCtRealIntDiv:
    case VeskCtRealNeg:
      if (!t->link) codeFail(CodeErrTree);
      return CT(t->link);
    default: return nullptr;
  }
}

// The rest of such an operation once its left operand is on the x87 stack at depth.
void realAfterFirst(const VeskCtree* t, int depth) {
  int k = t->kind;
  const VeskCtree* r = ((const VeskCtBinary*)t)->right;
  switch (k) {
    case VeskCtRealAdd:
    case VeskCtRealMul:
    case VeskCtRealSub:
    case VeskCtRealDiv:
      codeReal(r, depth + 1, ModeReal);
      eFpu(k == VeskCtRealMul ? FpuFmulp : k == VeskCtRealAdd ? FpuFaddp : k == VeskCtRealSub ? FpuFsubp : FpuFdivp);
      return;
    case VeskCtRealIntMul:
    case VeskCtRealIntAdd:
    case VeskCtRealIntSub:
    case VeskCtRealIntDiv:
      intOnto(r, depth + 1);
      eFpu(popOp(k - VeskCtRealIntMul));
      return;
    case VeskCtRealNeg: eFpu(FpuFchs); return;
  }
  codeFail(CodeErrRealKind);
}

// A chain of such operations (an R sum or product of any length, built to the left from the
// source), generated from its innermost operand out in a loop: only a right operand recurses,
// one level per parenthesis of the source.
void realChain(const VeskCtree* t, int depth) {
  static std::vector<const VeskCtree*> chain;  // the operations of the chains being generated
  size_t base = chain.size();
  const VeskCtree* first = t;
  for (const VeskCtree* next; (next = realFirstOperand(first)) != nullptr; first = next) chain.push_back(first);
  codeReal(first, depth, ModeReal);
  while (chain.size() > base) {
    const VeskCtree* x = chain.back();
    chain.pop_back();
    realAfterFirst(x, depth);
  }
}

}  // namespace

extern "C" {

int codeIsRealKind(int kind) { return veskCtIsRealKind(kind); }

void codePushReal(const VeskCtree* t) { pushRealAt(t, 0); }

void codeReal(const VeskCtree* t, int depth, int mode) {
  if (!t) codeFail(CodeErrTree);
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
        eFpu(FpuFldz);
      } else if (memcmp(&v, &one, 8) == 0) {
        eFpu(FpuFld1);
      } else {
        DWORD w[2];
        memcpy(w, &v, 8);
        stw(EAX);
        CodeOperand s = codeReg(EAX, 0), s4 = codeReg(EAX, 4);
        eMovMImm(&s, (LONG)w[0]);
        eMovMImm(&s4, (LONG)w[1]);
        eFpuMem(FpuFld64, &s);
      }
      return;
    }
    case VeskCtRealLoad: {
      need(depth);
      CodeOperand o;
      codeAddress(l, &o, 0);
      eFpuMem(FpuFld64, &o);
      return;
    }
    case VeskCtRealAdd:
    case VeskCtRealMul:
    case VeskCtRealSub:
    case VeskCtRealDiv:
    case VeskCtRealNeg:
    case VeskCtRealIntMul:
    case VeskCtRealIntAdd:
    case VeskCtRealIntSub:
    case VeskCtRealIntDiv: realChain(t, depth); return;
    case VeskCtIntToReal:
      intOnto(l, depth);
      return;
    case VeskCtBigToReal:
      need(depth);
      pushBig(l);
      callRtl(RtlOrd_BigToR);
      return;
    case VeskCtIntRealMul:
    case VeskCtIntRealAdd:
    case VeskCtIntRealSub:
    case VeskCtIntRealDiv:
      intOnto(l, depth);
      codeReal(r, depth + 1, ModeReal);
      eFpu(popOp(k - VeskCtIntRealMul));
      return;
    case VeskCtBigRealMul:
    case VeskCtBigRealAdd:
    case VeskCtBigRealSub:
    case VeskCtBigRealDiv: {
      static const short ord[] = {RtlOrd_BigMulBR, RtlOrd_BigAddBR, RtlOrd_BigSubBR, RtlOrd_BigDivBR};
      need(depth);
      pushRealAt(r, depth);
      pushBig(l);
      callRtl(ord[k - VeskCtBigRealMul]);
      return;
    }
    case VeskCtRealBigMul:
    case VeskCtRealBigAdd:
    case VeskCtRealBigSub:
    case VeskCtRealBigDiv: {
      static const short ord[] = {RtlOrd_BigMulRB, RtlOrd_BigAddRB, RtlOrd_BigSubRB, RtlOrd_BigDivRB};
      need(depth);
      pushBig(r);
      pushRealAt(l, depth);
      callRtl(ord[k - VeskCtRealBigMul]);
      return;
    }
  }
  MsgPrintf("real op %x ???", k);
  codeFail(CodeErrRealKind);
}

void codeRealCondition(const VeskCtree* t) {
  int k = t->kind;
  const VeskCtree* l = CT(t->link);
  const VeskCtree* r = ((const VeskCtBinary*)t)->right;
  if (veskCtIsRealCompare(k)) {
    codeReal(r, 0, ModeReal);
    codeReal(l, 1, ModeReal);
    compareOnStack();
  } else if (veskCtIsIntRealCompare(k)) {
    codeReal(r, 0, ModeReal);
    intOnto(l, 1);
    compareOnStack();
  } else if (veskCtIsRealIntCompare(k)) {
    intOnto(r, 0);
    codeReal(l, 1, ModeReal);
    compareOnStack();
  } else if (veskCtIsBigRealCompare(k)) {
    pushRealAt(r, 0);
    pushBig(l);
    callRtl(RtlOrd_BigCompareBR);
    eTest(EAX, EAX);
  } else if (veskCtIsRealBigCompare(k)) {
    pushBig(r);
    pushRealAt(l, 0);
    callRtl(RtlOrd_BigCompareRB);
    eTest(EAX, EAX);
  } else {
    codeFail(CodeErrRealKind);
  }
}

void codeBigCompare(const VeskCtree* t, int n) {
  int k = t->kind;
  const VeskCtree* l = CT(t->link);
  if (veskCtIsBigCompare(k)) {
    const VeskCtree* r = ((const VeskCtBinary*)t)->right;
    if (k <= VeskCtBigCmpEq) {
      pushBig(r);
      pushBig(l);
      callRtl(RtlOrd_BigCompareBB);
    } else if (k <= VeskCtBigIntCmpEq) {
      pushInt(r);
      pushBig(l);
      callRtl(RtlOrd_BigCompareBH);
    } else {
      pushBig(r);
      pushInt(l);
      callRtl(RtlOrd_BigCompareHB);
    }
    eTest(EAX, EAX);
    return;
  }
  if (k != VeskCtBigRange) codeFail(CodeErrTree);
  const VeskCtRange* g = (const VeskCtRange*)t;
  int reg = codeLogical(n);
  if (!l) codeFail(CodeErrTree);
  if (veskCtIsLeaf(l->kind)) {
    CodeOperand o;
    codeAddress(l, &o, n);
    if (o.absolute && o.base == CodeNoReg && (o.scale == 0 || o.index == CodeNoReg)) eMovImmReloc(reg, &o);
    else eLea(reg, &o);
  } else {
    codeExpr(l, n, ModeLoad);
  }
  for (int bound = 0; bound < 2; bound++) {
    DWORD p = bound == 0 ? g->high : g->low;
    if (!p) continue;
    DWORD offset = p - (DWORD)(ULONG_PTR)sm.dataBase;
    if (!sm.dataBase || offset >= sm.dataSize) codeFail(CodeErrTree);
    ePush(reg);
    CodeOperand a = codeAbsolute((int)c.moduleIndex, -1, (LONG)offset);
    ePushImmReloc(&a);
    ePush(reg);
    callRtl(RtlOrd_BigCompareBB);
    eTest(EAX, EAX);
    ePop(reg);
    codeFailJump(bound == 0 ? CondG : CondL, g->label);
  }
}

}  // extern "C"
