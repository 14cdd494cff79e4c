// Integer expressions (I and L32) and operand addresses.
//
// An expression evaluated into evaluation register n may use n and above; the registers below n
// hold live values.  Evaluation registers map onto EAX, ECX, EDX, EBX, ESI, EDI, so no
// expression depth ever selects ESP or EBP.  Every addition, subtraction, multiplication and
// negation is followed by into.
#include "codeint.h"

#include <vector>

namespace {

const BYTE kRegs[6] = {EAX, ECX, EDX, EBX, ESI, EDI};

int R(int n) { return codeLogical(n); }

bool isConst(const VeskCtree* t) { return t->kind == VeskCtIntConst || t->kind == VeskCtL32Const; }
bool isLoad(const VeskCtree* t) { return t->kind == VeskCtIntLoad || t->kind == VeskCtL32Load; }

// A chain of kind 1 nodes that ends in a frame slot or in own data: addressed without registers.
bool isSimple(const VeskCtree* t) {
  while (t && t->kind == VeskCtOffsetKind) t = CT(t->link);
  if (!t) return false;
  return t->kind == VeskCtSlotKind || (t->kind == VeskCtDataKind && ((const VeskCtData*)t)->ordinal == -1);
}

bool isCompare(int k) { return veskCtIsIntCompare(k) || veskCtIsL32Compare(k); }

void applyRR(int n, int m, int mode) {
  int r = R(n), s = R(m);
  switch (mode) {
    case ModeAdd: eAluRR(AluAdd, r, s); eInto(); return;
    case ModeSub: eAluRR(AluSub, r, s); eInto(); return;
    case ModeMul: eImulRR(r, s); eInto(); return;
    case ModeCmp: eAluRR(AluCmp, r, s); return;
    case ModeDiv:
    case ModeRem: eDivide(r, s, NULL, mode == ModeRem, n > 2); return;
  }
  codeFail(CodeErrTree);
}

// The value of t into register n + 1, keeping register n.
void valueToNext(const VeskCtree* t, int n) {
  if (t->attr >= 4 || n + 1 >= 4) {
    ePush(R(n));
    codeExpr(t, n, ModeLoad);
    eMovRR(R(n + 1), R(n));
    ePop(R(n));
  } else {
    codeExpr(t, n + 1, ModeLoad);
  }
}

void constant(int n, LONG v, int mode) {
  int r = R(n);
  switch (mode) {
    case ModeLoad: eMovImm(r, v); return;
    case ModeAdd:
      if (v) eGroup1(AluAdd, r, v), eInto();
      return;
    case ModeSub:
      if (v) eGroup1(AluSub, r, v), eInto();
      return;
    case ModeCmp: eCmpImm(r, v); return;
    case ModeMul:
    case ModeDiv:
    case ModeRem:
      eMovImm(R(n + 1), v);
      applyRR(n, n + 1, mode);
      return;
    case ModeReal:
      if (v == 0) {
        eFpu(FpuFldz);
      } else if (v == 1) {
        eFpu(FpuFld1);
      } else {
        codeLoadImport(r, 0, RtlOrd_STW);
        CodeOperand s = codeReg(r, 0);
        eMovMImm(&s, v);
        eFpuMem(FpuFild32, &s);
      }
      return;
    case ModeWords: ePushImm(v); return;
  }
  codeFail(CodeErrTree);
}

void load(const VeskCtree* operand, int n, int mode) {
  CodeOperand o;
  int r = R(n);
  codeAddress(operand, &o, mode == ModeLoad || mode == ModeReal ? n : n + 1);
  switch (mode) {
    case ModeLoad: eMovRM(r, &o); return;
    case ModeAdd: eAluRM(AluAdd, r, &o); eInto(); return;
    case ModeSub: eAluRM(AluSub, r, &o); eInto(); return;
    case ModeMul: eImulRM(r, &o); return;
    case ModeCmp: eAluRM(AluCmp, r, &o); return;
    case ModeDiv:
    case ModeRem: eDivide(r, -1, &o, mode == ModeRem, n > 2); return;
    case ModeReal: eFpuMem(FpuFild32, &o); return;
    case ModeWords: ePushM(&o); return;
  }
  codeFail(CodeErrTree);
}

// Adds, subtracts or compares the right operand to register n.
void applyRight(const VeskCtree* right, int n, int mode) {
  if (c.codeflags & CODE_OPTIMIZE) {
    if (isConst(right)) {
      constant(n, (LONG)right->link, mode);
      return;
    }
    if (isLoad(right) && isSimple(CT(right->link))) {
      load(CT(right->link), n, mode);
      return;
    }
  }
  valueToNext(right, n);
  applyRR(n, n + 1, mode);
}

void addressValue(const VeskCtree* t, int n) {
  CodeOperand o;
  codeAddress(t, &o, n);
  if (o.absolute && o.base == CodeNoReg && (o.scale == 0 || o.index == CodeNoReg)) eMovImmReloc(R(n), &o);
  else if (o.absolute || o.disp != 0 || (o.scale != 0 && o.index != CodeNoReg) || o.base != R(n)) eLea(R(n), &o);
}

void entryAddress(const VeskCtEntry* e, int n) {
  int r = R(n);
  DWORD site = codeHere() + 1;
  eByteLong(0xB8 | r, 0);
  if (e->h.link) {
    codeRelocExportTarget(VeskRelocSiteCode | VeskRelocOwnExport, site, (int)e->module, (int)e->entry, e->target);
  } else {
    codeRelocExport(VeskRelocCodeToCode, site, (int)e->module, (int)e->entry);
    CodeOperand m = codeReg(r, 0);
    eMovRM(r, &m);
  }
}

bool powerOfTwo(DWORD v) { return v && !(v & (v - 1)); }

// The operands of a product in the order they are evaluated: the heavier (or the one that is no
// constant) first.
void productOrder(const VeskCtBinary* b, const VeskCtree** first, const VeskCtree** second) {
  const VeskCtree* l = CT(b->h.link);
  const VeskCtree* r = b->right;
  if (r->attr > l->attr || (isConst(l) && !isConst(r))) {
    const VeskCtree* t = l;
    l = r;
    r = t;
  }
  *first = l;
  *second = r;
}

// A product once its first operand is in register n.
void multiply(const VeskCtBinary* b, int n) {
  const VeskCtree* l;
  const VeskCtree* r;
  productOrder(b, &l, &r);
  if (b->h.kind == VeskCtIntMul && isConst(r)) {
    LONG v = (LONG)r->link;
    if (v == 1) return;
    if (v == 2 || v == 4) {
      // Each doubling traps on its own overflow.
      for (int i = 0; i < (v == 2 ? 1 : 2); i++) {
        eAluRR(AluAdd, R(n), R(n));
        eInto();
      }
      return;
    }
    // A shift by more than one does not set the overflow flag reliably: multiply.
  }
  valueToNext(r, n);
  applyRR(n, n + 1, ModeMul);
}

// A quotient or remainder once the dividend is in register n.
void divide(const VeskCtBinary* b, int n, bool remainder) {
  const VeskCtree* r = b->right;
  // The multiply-high sequence yields the quotient only; a remainder divides.
  if (!remainder && (c.codeflags & CODE_OPTIMIZE) && isConst(r) && codeDivConst(n, (LONG)r->link)) return;
  valueToNext(r, n);
  applyRR(n, n + 1, remainder ? ModeRem : ModeDiv);
}

// A range check once the value is in register n.
void range(const VeskCtRange* t, int n) {
  if (t->high != 0x7FFFFFFF) {
    eCmpImm(R(n), (LONG)t->high);
    codeFailJump(CondG, t->label);
  }
  if (t->low != 0x80000000) {
    eCmpImm(R(n), (LONG)t->low);
    codeFailJump(CondL, t->label);
  }
}

// Operations whose value is built in the register of their first operand: the operand evaluated
// first (nullptr for any other kind of tree).
const VeskCtree* firstOperand(const VeskCtree* t) {
  switch (t->kind) {
    case VeskCtIntAdd:
    case VeskCtL32Add: {
      const VeskCtBinary* b = (const VeskCtBinary*)t;
      const VeskCtree* l = CT(b->h.link);
      const VeskCtree* r = b->right;
      if (!l || !r) codeFail(CodeErrTree);
      return r->attr > l->attr ? r : l;
    }
    case VeskCtIntMul:
    case VeskCtL32Mul: {
      if (!t->link || !((const VeskCtBinary*)t)->right) codeFail(CodeErrTree);
      const VeskCtree* l;
      const VeskCtree* r;
      productOrder((const VeskCtBinary*)t, &l, &r);
      return l;
    }
    case VeskCtIntSub:
    case VeskCtL32Sub:
    case VeskCtIntDiv:
    case VeskCtL32Div:
    case VeskCtIntMod:
    case VeskCtL32Mod:
      if (!t->link || !((const VeskCtBinary*)t)->right) codeFail(CodeErrTree);
      return CT(t->link);
    case VeskCtIntRange:
    case VeskCtL32Range:
    case VeskCtIntNeg:
    case VeskCtL32Neg:
    case VeskCtIntToL32:
      if (!t->link) codeFail(CodeErrTree);
      return CT(t->link);
    default: return nullptr;
  }
}

// The rest of such an operation once its first operand is in register n.
void operationAfterFirst(const VeskCtree* t, int n) {
  switch (t->kind) {
    case VeskCtIntAdd:
    case VeskCtL32Add: {
      const VeskCtBinary* b = (const VeskCtBinary*)t;
      const VeskCtree* r = b->right;
      applyRight(firstOperand(t) == r ? CT(b->h.link) : r, n, ModeAdd);
      return;
    }
    case VeskCtIntSub:
    case VeskCtL32Sub: applyRight(((const VeskCtBinary*)t)->right, n, ModeSub); return;
    case VeskCtIntMul:
    case VeskCtL32Mul: multiply((const VeskCtBinary*)t, n); return;
    case VeskCtIntDiv:
    case VeskCtL32Div:
    case VeskCtIntMod:
    case VeskCtL32Mod:
      divide((const VeskCtBinary*)t, n, t->kind == VeskCtIntMod || t->kind == VeskCtL32Mod);
      return;
    case VeskCtIntRange:
    case VeskCtL32Range: range((const VeskCtRange*)t, n); return;
    case VeskCtIntNeg:
    case VeskCtL32Neg:
      eNeg(R(n));
      eInto();
      return;
    case VeskCtIntToL32:
      if (n + 1 < 6) eMovRR(R(n + 1), R(n));
      return;
  }
  codeFail(CodeErrTree);
}

// Such an operation whose first operand is another one, and so on: a sum or product of any length
// is a chain of them (built to the left from the source, or to the right where the heavier
// operand goes first), generated from its innermost operand out in a loop.  Only an operand
// evaluated into another register recurses, one level per parenthesis of the source.
void operationChain(const VeskCtree* t, int n) {
  static std::vector<const VeskCtree*> chain;  // the operations of the chains being generated
  size_t base = chain.size();
  const VeskCtree* first = t;
  for (const VeskCtree* next; (next = firstOperand(first)) != nullptr; first = next) chain.push_back(first);
  codeExpr(first, n, ModeLoad);
  while (chain.size() > base) {
    const VeskCtree* x = chain.back();
    chain.pop_back();
    operationAfterFirst(x, n);
  }
}

}  // namespace

extern "C" {

int codeLogical(int n) {
  if (n < 0 || n >= 6) codeFail(CodeErrTree);
  return kRegs[n];
}

void codeLoadImport(int r, int module, int ordinal) {
  CodeOperand slot = codeAbsolute(module, ordinal, 0);
  eMovRM(r, &slot);
}

void codeAddress(const VeskCtree* t, CodeOperand* o, int n) {
  if (!t) codeFail(CodeErrTree);
  switch (t->kind) {
    case VeskCtSlotKind: {
      DWORD depth = ((const VeskCtSlot*)t)->scope;
      if (depth > c.scopeCount) codeFail(CodeErrTree);
      LONG v = c.scopes[depth] - (LONG)t->link;
      if (codeUsesFramePointer()) {
        *o = codeReg(EBP, v);
      } else {
        if (v > (LONG)c.frameBytes) v -= 4;  // no saved EBP
        *o = codeReg(ESP, v + (LONG)c.pushDepth);
      }
      return;
    }
    case VeskCtDataKind: {
      const VeskCtData* d = (const VeskCtData*)t;
      if (d->ordinal == -1) {
        *o = codeAbsolute((int)t->link, -1, 0);
      } else {
        codeLoadImport(R(n), (int)t->link, (int)d->ordinal);
        *o = codeReg(R(n), 0);
      }
      return;
    }
    case VeskCtOffsetKind:
      codeAddress(CT(t->link), o, n);
      o->disp += ((const VeskCtOffset*)t)->displacement;
      return;
    case VeskCtDerefKind: {
      CodeOperand in;
      codeAddress(CT(t->link), &in, n);
      eMovRM(R(n), &in);
      *o = codeReg(R(n), 0);
      return;
    }
    case VeskCtIndexKind: {
      const VeskCtIndex* x = (const VeskCtIndex*)t;
      int size = x->size;
      if (size != 1 && size != 2 && size != 4 && size != 8) codeFail(CodeErrTree);
      const VeskCtree* base = CT(x->h.link);
      if (!base || !x->index) codeFail(CodeErrTree);
      if (isConst(x->index) && !x->check) {
        codeAddress(base, o, n);
        if (o->scale != 0 && o->index != CodeNoReg) {
          eLea(R(n), o);
          *o = codeReg(R(n), 0);
        }
        o->disp += (LONG)x->index->link * size;
        return;
      }
      codeExpr(x->index, n, ModeLoad);
      CodeOperand b;
      LONG extra = 0;
      if (x->check) {
        if (base->kind != VeskCtOffsetKind) codeFail(CodeErrTree);
        LONG disp = ((const VeskCtOffset*)base)->displacement;
        codeAddress(CT(base->link), &b, n + 1);
        // The element count: before the elements, or at offset 4 of the array record.
        CodeOperand count = b;
        count.disp += disp == 4 ? 0 : 4;
        eAluRM(AluCmp, R(n), &count);
        codeFailJump(CondAE, x->label);  // unsigned: a negative index fails too
        extra = disp;
      } else {
        codeAddress(base, &b, n + 1);
      }
      if (b.absolute || (b.scale != 0 && b.index != CodeNoReg)) {  // an absolute base is loaded with lea
        eLea(R(n + 1), &b);
        b = codeReg(R(n + 1), 0);
      }
      *o = b;
      o->disp += extra;
      o->index = R(n);
      o->scale = size;
      return;
    }
  }
  codeFail(CodeErrTree);
}

void codePushAddress(const VeskCtree* t) {
  CodeOperand o;
  codeAddress(t, &o, 0);
  bool indexed = o.scale != 0 && o.index != CodeNoReg;
  if (o.absolute && o.base == CodeNoReg && !indexed) {
    ePushImmReloc(&o);
  } else if (!o.absolute && o.disp == 0 && !indexed) {
    ePush(o.base);
  } else {
    eLea(EAX, &o);
    ePush(EAX);
  }
}

void codeExpr(const VeskCtree* t, int n, int mode) {
  if (!t) codeFail(CodeErrTree);
  int k = t->kind;
  if (codeIsRealKind(k)) {
    codeReal(t, 0, mode == ModeWords ? ModeWords : ModeReal);
    return;
  }
  if (veskCtIsBigCompare(k) || k == VeskCtBigRange) {
    codeBigCompare(t, n);
    return;
  }
  switch (k) {
    case VeskCtIntConst:
    case VeskCtL32Const: constant(n, (LONG)t->link, mode); return;
    case VeskCtIntLoad:
    case VeskCtL32Load:
      if (mode == ModeLoad || mode == ModeReal || isSimple(CT(t->link))) {
        load(CT(t->link), n, mode);
        return;
      }
      break;
  }
  if (mode == ModeReal) {
    codeExpr(t, n, ModeLoad);
    codeLoadImport(EDI, 0, RtlOrd_STW);
    CodeOperand s = codeReg(EDI, 0);
    eMovMR(&s, R(n));
    eFpuMem(FpuFild32, &s);
    return;
  }
  if (mode == ModeWords) {
    codeExpr(t, n, ModeLoad);
    ePush(R(n));
    return;
  }
  if (isCompare(k)) {
    const VeskCtBinary* b = (const VeskCtBinary*)t;
    const VeskCtree* l = CT(b->h.link);
    const VeskCtree* r = b->right;
    if (!l || !r) codeFail(CodeErrTree);
    bool symmetric = k == VeskCtIntCmpNe || k == VeskCtIntCmpEq || k == VeskCtL32CmpNe || k == VeskCtL32CmpEq;
    if (symmetric && r->attr > l->attr) {
      const VeskCtree* s = l;
      l = r;
      r = s;
    }
    codeExpr(l, n, ModeLoad);
    applyRight(r, n, ModeCmp);
    return;
  }
  if (mode != ModeLoad) {
    valueToNext(t, n);
    applyRR(n, n + 1, mode);
    return;
  }
  switch (k) {
    case VeskCtOffsetKind:
    case VeskCtDerefKind:
    case VeskCtIndexKind:
    case VeskCtSlotKind:
    case VeskCtDataKind: addressValue(t, n); return;
    case VeskCtEntryKind: entryAddress((const VeskCtEntry*)t, n); return;
  }
  if (!firstOperand(t)) codeFail(CodeErrTree);
  operationChain(t, n);
}

int codeDivConst(int n, LONG b) {
  int r = R(n);
  if (b == -1) {
    eNeg(r);
    eInto();  // INT_MIN / -1 overflows
    return 1;
  }
  if (b == 0 || b == (LONG)0x80000000) return 0;
  bool negative = b < 0;
  DWORD d = (DWORD)(negative ? -b : b);
  if (d == 2) {
    eCmpImm(r, (LONG)0x80000000);
    eGroup1(AluSbb, r, -1);
    eShift(ShiftSar, r, 1);
    if (negative) eNeg(r);
    return 1;
  }
  if (r != EAX) return 0;
  int k = 0;
  while ((DWORD)1 << (k + 1) <= d && k < 31) k++;
  if (powerOfTwo(d)) {
    eCdq();
    eGroup1(AluAnd, EDX, (LONG)(d - 1));
    eAluRR(AluAdd, EAX, EDX);
    if (k) eShift(ShiftSar, EAX, k);
    if (negative) eNeg(EAX);
    return 1;
  }
  unsigned long long L = 1ull << (k + 32);
  unsigned long long low = L / d;
  unsigned long long rem = (1ull << 31) % d;
  unsigned long long high = (L + L / ((1ull << 31) - rem)) / d;
  while (k > 0 && low / 2 < high / 2) {
    low /= 2;
    high /= 2;
    k--;
  }
  eMovRR(ECX, EAX);
  eMovImm(EAX, (LONG)(DWORD)high);
  eImul1(ECX);
  eMovRR(EAX, ECX);
  if (high >= (1ull << 31)) eAluRR(AluAdd, EDX, EAX);
  if (k) eShift(ShiftSar, EDX, k);
  eShift(ShiftShr, EAX, 31);
  eAluRR(AluAdd, EDX, EAX);
  if (negative) eNeg(EDX);
  eMovRR(EAX, EDX);
  return 1;
}

}  // extern "C"
