// Arithmetic and constant folding: the value operations of I, L and R with their register
// needs, the folding of constants (never computing what the generated code would trap on), the
// zero rules, big-integer calls, linear I terms of logical variables and the I constraints.
#include <climits>
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

VeskCtree* unary(int kind, VeskCtree* operand) {
  VeskCtree* u = veskNewCtree(kind, 4);
  u->link = (DWORD)(ULONG_PTR)operand;
  u->attr = (WORD)(veskWeight(operand) ? veskWeight(operand) : 1);
  return u;
}

// The operator's index in the families * + - / and the I kinds.
int intKind(int op) {
  switch (op) {
    case SYNT_PLUS: return VeskCtIntAdd;
    case SYNT_MINUS: return VeskCtIntSub;
    case SYNT_STAR: return VeskCtIntMul;
    case SYNT_SLASH: return VeskCtIntDiv;
    default: return VeskCtIntMod;
  }
}
// Gives the place of an operator in the mixed node families, which run multiply, add, subtract,
// divide. SYNT_MOD would also land on 3, so realOp has to turn it away before this is called.
int mixedIndex(int op) { return op == SYNT_STAR ? 0 : op == SYNT_PLUS ? 1 : op == SYNT_MINUS ? 2 : 3; }

// For a sum the heavier side can go first, so only equal needs cost one more; the other operators
// keep their order, and a right side at least as heavy as the left adds one. With l = 1 and r = 2
// a sum needs 2 and a difference 3.
int intWeight(int op, int l, int r) {
  if (op == SYNT_STAR || op == SYNT_SLASH || op == SYNT_MOD) return 4;
  if (op == SYNT_PLUS) return l == r ? veskCap4(r + 1) : (l > r ? l : r);
  return l > r ? l : veskCap4(r + 1);
}

// Leaves v untouched when it returns FALSE, so callers that read v afterwards must have set it
// themselves, as realOp does.
BOOL isConstR(const VeskCtree* t, double* v) {
  if (!t || t->kind != VeskCtRealConst) return FALSE;
  *v = ((const VeskCtReal*)t)->value;
  return TRUE;
}

BOOL foldI(int op, LONG a, LONG b, LONG* out, const SyntNode* node) {
  return veskFold32(op, a, b, out, node, "numerical value exceeds I (32 bit) range");
}

// The names table of an enumeration type (or of a range of one); 0 for any other type.
const void* enumerationNames(const RtlTypeDesc* t) {
  if (!t || t->kind != RtlKindI) return nullptr;
  return ((const RtlTypeDescI*)t)->names;
}

VeskTerm intOp(int op, VeskTerm l, VeskTerm r, const SyntNode* node) {
  LONG a = 0, b = 0;
  BOOL ca = veskIsConstI(l.tree, &a), cb = veskIsConstI(r.tree, &b);
  // An enumeration counted on with a number keeps its type, on either side.
  const RtlTypeDesc* type = enumerationNames(l.type) ? l.type : enumerationNames(r.type) ? r.type : veskTypeI;
  if (ca && cb) {
    LONG v;
    if (!foldI(op, a, b, &v, node)) return veskNoTerm();
    return veskValueTerm(veskCtConstI(v), veskTypeI);
  }
  // The right side is no constant from here on, since two constants were folded above. 0 + r is r
  // itself and 0 - r a negation, while a mod with 0 on the left goes on to the ordinary node.
  if (ca && a == 0) {
    if (op == SYNT_PLUS) return r;
    if (op == SYNT_MINUS) return veskValueTerm(unary(VeskCtIntNeg, r.tree), r.type);
    if (op != SYNT_MOD) return veskValueTerm(veskCtConstI(0), veskTypeI);
  }
  if (cb && b == 0) {
    if (op == SYNT_PLUS || op == SYNT_MINUS) return l;
    if (op == SYNT_SLASH || op == SYNT_MOD) {
      veskError(455, node, "divide by zero");
      return veskNoTerm();
    }
    return veskValueTerm(veskCtConstI(0), veskTypeI);
  }
  return veskValueTerm(veskBinaryNode(intKind(op), l.tree, r.tree, intWeight(op, veskWeight(l.tree), veskWeight(r.tree))), type);
}

// The negation of an L value, computed into a new slot.
VeskTerm negateBig(VeskCtree* value) {
  VeskCtree* neg = veskNewSlot(4);
  // The statements must run in this order: clear the slot, call, then read. The returned term is
  // only a load of the slot, so it holds the negated value only after these statements.
  veskPush(veskAssignNode(neg, veskCtConstI(0)));
  VeskCtree* nargs[2] = {neg, value};
  veskPush(veskRtlCall(RtlOrd_BigNegB, 2, nargs));
  return veskValueTerm(veskLoadValue(neg, veskTypeL), veskTypeL);
}

// An operand of an R operation as a constant double: 1 when it is a constant of its kind (R, I,
// or L when a double holds it exactly), 0 when it is none, -1 after error 472.
int constantR(VeskTerm t, int kind, double* v, const SyntNode* node) {
  if (kind == RtlKindR) return isConstR(t.tree, v);
  if (kind == RtlKindI) {
    LONG i;
    if (!veskIsConstI(t.tree, &i)) return 0;
    *v = (double)i;
    return 1;
  }
  // The answer 2 means that the constant is known but no double holds it exactly, as with
  // 9007199254740993 (2 to the 53rd, plus 1). It is kept apart from 0, which just means that the
  // operand is not constant.
  int got = veskBigConstantToDouble(t.tree, v);
  if (got == 2) {
    veskError(472, node, "Precision loss converting to R");
    return -1;
  }
  return got;
}

// Expects at least one operand of kind R and none of kind L32; veskArith sees to both. The last
// branch of the kind selection relies on this when it takes the remaining pair to be R with L.
VeskTerm realOp(int op, VeskTerm l, VeskTerm r, int lk, int rk, const SyntNode* node) {
  if (op == SYNT_MOD) {
    veskError(421, node, (lk == RtlKindL || rk == RtlKindL) ? "unsupported operation" : "\"mod\" operation not supported");
    return veskNoTerm();
  }
  double a = 0, b = 0;
  // Both operands are converted before either result is tested, so a precision error on each side
  // is reported in one pass.
  int ca = constantR(l, lk, &a, node), cb = constantR(r, rk, &b, node);
  if (ca < 0 || cb < 0) return veskNoTerm();
  if (ca && cb) {
    if (op == SYNT_SLASH && b == 0.0) {
      veskError(455, node, "divide by zero");
      return veskNoTerm();
    }
    double v = op == SYNT_PLUS ? a + b : op == SYNT_MINUS ? a - b : op == SYNT_STAR ? a * b : a / b;
    return veskValueTerm(veskCtConstR(v), veskTypeR);
  }
  // The zero of the result: a pair with an I operand gives the I constant 0.
  auto zero = [&] {
    if (lk == RtlKindI || rk == RtlKindI) return veskValueTerm(veskCtConstI(0), veskTypeI);
    return veskValueTerm(veskCtConstR(0.0), veskTypeR);
  };
  if (ca && a == 0.0) {
    if (op == SYNT_PLUS) return r;
    if (op == SYNT_MINUS) {
      if (rk == RtlKindL) return negateBig(r.tree);
      return veskValueTerm(unary(rk == RtlKindI ? VeskCtIntNeg : VeskCtRealNeg, r.tree), r.type);
    }
    return zero();
  }
  if (cb && b == 0.0) {
    if (op == SYNT_PLUS || op == SYNT_MINUS) return l;
    if (op == SYNT_SLASH) {
      veskError(455, node, "divide by zero");
      return veskNoTerm();
    }
    return zero();
  }
  int kind, w;
  int wl = veskWeight(l.tree), wr = veskWeight(r.tree);
  if (lk == RtlKindR && rk == RtlKindR) {
    // The order of the table must follow mixedIndex: multiply, add, subtract, divide.
    static const int k[4] = {VeskCtRealMul, VeskCtRealAdd, VeskCtRealSub, VeskCtRealDiv};
    kind = k[mixedIndex(op)];
    w = op == SYNT_MINUS ? (wr >= wl ? 1 : wl) : (wl == wr ? 1 : (wl > wr ? wl : wr));
  } else if (lk == RtlKindR && rk == RtlKindI) {
    // The four kinds of each mixed family must be consecutive and in the order of mixedIndex. R -
    // I, for example, is VeskCtRealIntMul + 2.
    kind = VeskCtRealIntMul + mixedIndex(op);
    w = 1;
  } else if (lk == RtlKindI && rk == RtlKindR) {
    kind = VeskCtIntRealMul + mixedIndex(op);
    w = 4;
  } else if (lk == RtlKindL && rk == RtlKindR) {
    kind = VeskCtBigRealMul + mixedIndex(op);
    w = 4;
  } else {
    kind = VeskCtRealBigMul + mixedIndex(op);
    w = 4;
  }
  if (w < 1) w = 1;
  return veskValueTerm(veskBinaryNode(kind, l.tree, r.tree, w), veskTypeR);
}

// Handles pairs whose wider kind is L. Constants are folded first, then the zero rules are tried,
// and what remains becomes a call that writes into a new slot.
VeskTerm bigOp(int op, VeskTerm l, VeskTerm r, int lk, int rk, const SyntNode* node) {
  VeskTerm folded;
  if (veskFoldBig(op, l, r, &folded, node)) return folded;
  int zeroSign;
  // Only an L zero with an L on the right takes this way, because negateBig hands the tree to a
  // routine for big values.
  if (op == SYNT_MINUS && lk == RtlKindL && rk == RtlKindL && veskCompareBigConstants(l.tree, veskCtConstI(0), &zeroSign) && zeroSign == 0)
    return negateBig(r.tree);
  LONG b;
  if (rk == RtlKindI && veskIsConstI(r.tree, &b) && b == 0) {
    if (op == SYNT_SLASH || op == SYNT_MOD) {
      veskError(455, node, "divide by zero");
      return veskNoTerm();
    }
    if (op == SYNT_PLUS || op == SYNT_MINUS) return l;
    return veskValueTerm(veskCtConstI(0), veskTypeI);
  }
  LONG a;
  if (lk == RtlKindI && veskIsConstI(l.tree, &a) && a == 0) {
    if (op == SYNT_PLUS) return r;
    if (op == SYNT_STAR || op == SYNT_SLASH) return veskValueTerm(veskCtConstI(0), veskTypeI);
  }
  static const int kBB[5] = {RtlOrd_BigAddBB, RtlOrd_BigSubBB, RtlOrd_BigDivBB, RtlOrd_BigMulBB, RtlOrd_BigModBB};
  static const int kBH[5] = {RtlOrd_BigAddBH, RtlOrd_BigSubBH, RtlOrd_BigDivBH, RtlOrd_BigMulBH, RtlOrd_BigModBH};
  static const int kHB[5] = {RtlOrd_BigAddHB, RtlOrd_BigSubHB, RtlOrd_BigDivHB, RtlOrd_BigMulHB, RtlOrd_BigModHB};
  int i = op - SYNT_PLUS;  // + - / * mod
  int ord = lk == RtlKindL && rk == RtlKindL ? kBB[i] : lk == RtlKindL ? kBH[i] : kHB[i];
  VeskCtree* slot = veskNewSlot(4);
  veskPush(veskAssignNode(slot, veskCtConstI(0)));
  VeskCtree* args[3] = {slot, l.tree, r.tree};
  veskPush(veskRtlCall(ord, 3, args));
  return veskValueTerm(veskLoadValue(slot, veskTypeL), veskTypeL);
}

// The parts of an I side of a constraint: the logical variable (or 0) and the value part.
void splitI(VeskTerm t, VeskCtree** cell, VeskTerm* part) {
  *cell = nullptr;
  *part = veskValueTerm(veskCtConstI(0), veskTypeI);
  if (t.mode == VeskModeLogical) {
    if (t.tree->kind == VeskCtIntAdd) {
      *cell = (VeskCtree*)(ULONG_PTR)t.tree->link;
      *part = veskValueTerm(((VeskCtBinary*)t.tree)->right, veskTypeI);
    } else {
      *cell = t.tree;
    }
  } else {
    *part = t;
  }
}

VeskTerm linear(VeskCtree* cell, VeskTerm k, const RtlTypeDesc* type, const SyntNode* node) {
  (void)node;
  LONG c;
  // A zero offset is dropped so that the term returns to the bare cell: x + 3 - 3 is x again,
  // without an add node.
  if (veskIsConstI(k.tree, &c) && c == 0) {
    VeskTerm t = {cell, type, VeskModeLogical};
    return t;
  }
  VeskTerm t = {veskBinaryNode(VeskCtIntAdd, cell, k.tree, 4), type, VeskModeLogical};
  return t;
}

// An I value as the offset of a linear term: a constant or a load stays as it is, anything
// else is computed once into a slot (the term may be read more than once, and later).
VeskTerm offsetI(VeskTerm v) {
  LONG c;
  if (veskIsConstI(v.tree, &c) || v.tree->kind == VeskCtIntLoad) return v;
  VeskCtree* slot = veskNewSlot(4);
  veskPush(veskAssignNode(slot, v.tree));
  return veskValueTerm(veskLoadValue(slot, veskTypeI), veskTypeI);
}

// A logical operand plus or minus a value stays a linear term (x + d with d a parameter is
// posted as a difference, not enumerated); any other operation labels the logical operands.
VeskTerm logicalI(int op, VeskTerm l, VeskTerm r, const SyntNode* node) {
  // Only the value parts are computed and the cell is carried over: (x + 3) - d splits into x and
  // 3, k becomes 3 - d, and the result is x + k. The inner veskArith gets two plain values, so the
  // recursion ends there.
  if (l.mode == VeskModeLogical && r.mode != VeskModeLogical && (op == SYNT_PLUS || op == SYNT_MINUS)) {
    VeskCtree* cell;
    VeskTerm part;
    splitI(l, &cell, &part);
    VeskTerm k = veskArith(op, part, r, node);
    if (!k.tree) return veskNoTerm();
    return linear(cell, offsetI(k), veskTypeI, node);
  }
  // Only a sum qualifies here. In d - x the variable would be negated, which a cell plus an offset
  // cannot express, so that case falls through to the labelling below.
  if (r.mode == VeskModeLogical && l.mode != VeskModeLogical && op == SYNT_PLUS) {
    VeskCtree* cell;
    VeskTerm part;
    splitI(r, &cell, &part);
    VeskTerm k = veskArith(op, l, part, node);
    if (!k.tree) return veskNoTerm();
    return linear(cell, offsetI(k), veskTypeI, node);
  }
  // Labelling turns a logical operand into a value. If it yields no tree, the test at the top of
  // veskArith ends the operation.
  if (l.mode == VeskModeLogical) l = veskLabel(l, node);
  if (r.mode == VeskModeLogical) r = veskLabel(r, node);
  return veskArith(op, l, r, node);
}

// The rank decides the common kind, the higher one winning; -1 marks a type that arithmetic does
// not accept.
int numericOrder(int k) { return k == RtlKindI ? 0 : k == RtlKindL32 ? 1 : k == RtlKindL ? 2 : k == RtlKindR ? 3 : -1; }

}  // namespace

VeskCtree* veskCtConstI(LONG value) {
  VeskCtree* t = veskNewCtree(VeskCtIntConst, 4);
  // The bits are stored unsigned and cast back by veskIsConstI, so negative values survive: -1 is
  // held as 0xFFFFFFFF.
  t->link = (DWORD)value;
  return t;
}

VeskCtree* veskCtConstL32(LONG value) {
  VeskCtree* t = veskNewCtree(VeskCtL32Const, 4);
  t->link = (DWORD)value;
  return t;
}

VeskCtree* veskCtConstR(double value) {
  VeskCtReal* t = (VeskCtReal*)veskNewCtree(VeskCtRealConst, 8);
  t->value = value;
  return (VeskCtree*)t;
}

VeskCtree* veskCtConstLFromInt(LONG value) {
  // The magnitude is formed in 64 bits because -2147483648 has no positive counterpart in LONG;
  // its limb is 2147483648. The sign travels separately as -1, 0 or 1.
  DWORD limb = value < 0 ? (DWORD)(-(long long)value) : (DWORD)value;
  return veskBigOperand(value < 0 ? -1 : value > 0 ? 1 : 0, &limb);
}

VeskCtree* veskCtConstString(const char* text) {
  VeskCtree* t = veskNewCtree(VeskCtString, 4);
  // A null text is pooled as the empty string. The address is kept in a DWORD, so the pooled text
  // must lie within 32-bit addresses.
  t->link = (DWORD)(ULONG_PTR)veskPoolString(text ? text : "");
  return t;
}

BOOL veskIsConstI(const VeskCtree* t, LONG* value) {
  if (!t || t->kind != VeskCtIntConst) return FALSE;
  *value = (LONG)t->link;
  return TRUE;
}

// Takes the sign of left against right: -1, 0 or 1. For 3 < 5 the sign is -1 and the warning says
// always true. It only warns; the caller still builds its comparison.
void veskFixedOutcome(int relation, const SyntNode* node, int sign) {
  BOOL truth;
  switch (relation) {
    case VeskRelLt: truth = sign < 0; break;
    case VeskRelGt: truth = sign > 0; break;
    case VeskRelLe: truth = sign <= 0; break;
    case VeskRelGe: truth = sign >= 0; break;
    case VeskRelNe: truth = sign != 0; break;
    default: truth = sign == 0; break;
  }
  if (truth) veskWarning(558, node, "expression is always true");
  else veskWarning(560, node, "expression is always false");
}

VeskTerm veskArith(int op, VeskTerm l, VeskTerm r, const SyntNode* node) {
  if (!l.tree || !r.tree) return veskNoTerm();
  // Terms are passed by value, so changing the mode here does not reach the caller's copy.
  if (l.mode == VeskModeFile) l.mode = VeskModeIn;
  if (r.mode == VeskModeFile) r.mode = VeskModeIn;
  int lk = veskKind(l.type), rk = veskKind(r.type);
  int lo = numericOrder(lk), ro = numericOrder(rk);
  // R and L32 do not mix, even though both have a rank. Without this test such a pair would unify
  // to R and reach realOp, which has no node for it.
  if (lo < 0 || ro < 0 || (lk == RtlKindL32 && rk == RtlKindR) || (lk == RtlKindR && rk == RtlKindL32)) {
    veskError(421, node, "unsupported type for arithmetic operations");
    return veskNoTerm();
  }
  if (!veskEnumerationsAgree(op, l.type, r.type, node)) return veskNoTerm();
  BOOL logical = l.mode == VeskModeLogical || r.mode == VeskModeLogical;
  // On equal ranks both kinds are the same, so either will do. I (0) with L (2) unifies to L, and
  // bigOp still gets the original kinds so that it can pick the routine for that pair.
  int unified = lo > ro ? lk : rk;
  if (unified == RtlKindI) return logical ? logicalI(op, l, r, node) : intOp(op, l, r, node);
  if (unified == RtlKindL32) return logical ? veskLinearArith(op, l, r, RtlKindL32, node) : veskArithL32(op, l, r, node);
  // Logical operands must be sent off before the two calls below, since bigOp and realOp treat the
  // trees they get as plain values.
  if (logical) return unified == RtlKindL ? veskLinearArith(op, l, r, RtlKindL, node) : veskLinearArithR(op, l, r, node);
  if (unified == RtlKindL) return bigOp(op, l, r, lk, rk, node);
  return realOp(op, l, r, lk, rk, node);
}

VeskTerm veskEnumerationCount(VeskTerm t, const SyntNode* node) {
  // Terms without a tree, logical terms and terms that are no enumeration come back unchanged.
  if (!t.tree || t.mode == VeskModeLogical || !enumerationNames(t.type)) return t;
  const RtlTypeDesc* type = t.type;
  t.type = veskTypeI;
  t = veskConvert(t, type, 0x100, node);
  t.type = type;
  return t;
}

// Two enumerations may only be compared, and only when they share a names table; adding two values
// of the same enumeration is an error too. With a number on one side, sums, differences and
// comparisons pass. Types that are no enumeration, null included, raise no objection here.
BOOL veskEnumerationsAgree(int op, const RtlTypeDesc* left, const RtlTypeDesc* right, const SyntNode* node) {
  const void* a = enumerationNames(left);
  const void* b = enumerationNames(right);
  if (!a && !b) return TRUE;
  // Relies on the comparison tokens being consecutive from SYNT_LT to SYNT_EQ.
  BOOL comparison = op >= SYNT_LT && op <= SYNT_EQ;
  if (a && b) {
    // Two enumerations (or ranges of one) share their names table.
    if (a == b && comparison) return TRUE;
    veskError(420, node, "enumerated type: type mismatch");
    return FALSE;
  }
  // An enumeration against a number: counting on (+, -) and comparing are allowed.
  if (comparison || op == SYNT_PLUS || op == SYNT_MINUS) return TRUE;
  veskError(420, node, "enumerated type: unsupported arithmetic operation");
  return FALSE;
}

// Returns null when an operand has no tree or the kinds cannot be compared. Constant operands
// bring a warning, but the node is built all the same. Each kind is the first of its family plus
// the relation, so the families must follow the order of the VeskRel values, starting with
// less-than.
VeskCtree* veskCompareNode(int relation, VeskTerm l, VeskTerm r, const SyntNode* node) {
  if (!l.tree || !r.tree) return nullptr;
  int lk = veskKind(l.type), rk = veskKind(r.type);
  if (lk == RtlKindL32 || rk == RtlKindL32) {
    if (lk == RtlKindR || rk == RtlKindR) {
      veskError(421, node, "unsupported type for arithmetic operations");
      return nullptr;
    }
    if (lk == RtlKindL || rk == RtlKindL) {
      if (lk == RtlKindL32) l = veskWiden(l, RtlKindL, node);
      if (rk == RtlKindL32) r = veskWiden(r, RtlKindL, node);
      // Both sides are L after the widening, and the kinds must say so, or the selection further
      // down would miss the pair.
      lk = rk = RtlKindL;
    } else {
      if (lk == RtlKindI) l = veskWiden(l, RtlKindL32, node);
      if (rk == RtlKindI) r = veskWiden(r, RtlKindL32, node);
      LONG a, b;
      if (l.tree && r.tree && l.tree->kind == VeskCtL32Const && r.tree->kind == VeskCtL32Const) {
        a = (LONG)l.tree->link;
        b = (LONG)r.tree->link;
        veskFixedOutcome(relation, node, a < b ? -1 : a > b);
      }
      int wl = veskWeight(l.tree), wr = veskWeight(r.tree);
      int w = wl == wr ? veskCap4(wr + 1) : (wl > wr ? wl : wr);
      return veskBinaryNode(VeskCtL32CmpLt + relation, l.tree, r.tree, w < 1 ? 1 : w);
    }
  }
  LONG a = 0, b = 0;
  double x, y;
  int bigSign;
  if ((lk == RtlKindL || rk == RtlKindL) && veskCompareBigConstants(l.tree, r.tree, &bigSign))
    veskFixedOutcome(relation, node, bigSign);
  // The last argument yields -1, 0 or 1: for 7 against 5 the test a < b fails and a > b gives 1.
  if (veskIsConstI(l.tree, &a) && veskIsConstI(r.tree, &b)) veskFixedOutcome(relation, node, a < b ? -1 : a > b);
  if (isConstR(l.tree, &x) && isConstR(r.tree, &y)) veskFixedOutcome(relation, node, x < y ? -1 : x > y);
  int wl = veskWeight(l.tree), wr = veskWeight(r.tree);
  int kind, w;
  if (lk == RtlKindI && rk == RtlKindI) {
    kind = VeskCtIntCmpLt + relation;
    // Equality is symmetric and is weighed like a sum, an ordering like a difference. With wl = 1
    // and wr = 2 the need is 2 for equality and 3 for less-than.
    w = (relation == VeskRelNe || relation == VeskRelEq) ? (wl == wr ? veskCap4(wr + 1) : (wl > wr ? wl : wr))
                                                          : (wl > wr ? wl : veskCap4(wr + 1));
  } else if (lk == RtlKindL && rk == RtlKindL) {
    kind = VeskCtBigCmpLt + relation;
    w = 4;
  } else if (lk == RtlKindL && rk == RtlKindI) {
    kind = VeskCtBigIntCmpLt + relation;
    w = 4;
  } else if (lk == RtlKindI && rk == RtlKindL) {
    kind = VeskCtIntBigCmpLt + relation;
    w = 4;
  } else if (lk == RtlKindR && rk == RtlKindR) {
    kind = VeskCtRealCmpLt + relation;
    w = wl == wr ? 1 : (wl > wr ? wl : wr);
  } else if (lk == RtlKindR && rk == RtlKindI) {
    kind = VeskCtRealIntCmpLt + relation;
    w = 1;
  } else if (lk == RtlKindI && rk == RtlKindR) {
    kind = VeskCtIntRealCmpLt + relation;
    w = 4;
  } else if (lk == RtlKindL && rk == RtlKindR) {
    kind = VeskCtBigRealCmpLt + relation;
    w = 4;
  } else if (lk == RtlKindR && rk == RtlKindL) {
    kind = VeskCtRealBigCmpLt + relation;
    w = 4;
  } else {
    veskError(421, node, "unsupported type for arithmetic operations");
    return nullptr;
  }
  if (w < 1) w = 1;
  return veskBinaryNode(kind, l.tree, r.tree, w);
}

// Posts l REL r by bringing it to x REL y + k, where k is the right value part minus the left one.
// For x + 3 < y + 5, k is 2, then 1 after the strict bound, and x <= y + 1 is posted. At least one
// side must hold a logical variable.
void veskConstraintI(int relation, VeskTerm l, VeskTerm r, const SyntNode* node) {
  if (r.mode == VeskModeLogical && veskKind(r.type) != RtlKindI) {
    veskError(421, node, "unsupported type for arithmetic operations");
    return;
  }
  VeskCtree *x, *y;
  VeskTerm lp, rp;
  splitI(l, &x, &lp);
  splitI(r, &y, &rp);
  // After the exchange x is set whenever there is a variable at all. The relation is mirrored with
  // the sides: 5 < y becomes y > 5.
  if (!x && y) {
    // Only the right side has a variable: the sides change places.
    VeskCtree* t = x;
    x = y;
    y = t;
    VeskTerm tp = lp;
    lp = rp;
    rp = tp;
    relation = veskMirrorRelation(relation);
  }
  VeskTerm k = veskArith(SYNT_MINUS, rp, lp, node);  // x REL y + k
  if (!k.tree) return;
  VeskTerm one = veskValueTerm(veskCtConstI(1), veskTypeI);
  VeskTerm zero = veskValueTerm(veskCtConstI(0), veskTypeI);
  VeskCtree* a = x;
  VeskCtree* b = y;
  int ord;
  switch (relation) {
    case VeskRelEq: ord = RtlOrd_heql; break;
    case VeskRelNe: ord = RtlOrd_hnel; break;
    case VeskRelLe: ord = RtlOrd_hltel; break;
    case VeskRelLt:  // x <= y + k - 1
      ord = RtlOrd_hltel;
      // Integers allow a strict bound to be written as a closed one, so one less-or-equal routine
      // serves all four orderings.
      k = veskArith(SYNT_MINUS, k, one, node);
      break;
    case VeskRelGt:  // y <= x - k - 1
      ord = RtlOrd_hltel;
      k = veskArith(SYNT_MINUS, veskArith(SYNT_MINUS, zero, k, node), one, node);
      a = y;
      b = x;
      break;
    default:  // >=: y <= x - k
      ord = RtlOrd_hltel;
      k = veskArith(SYNT_MINUS, zero, k, node);
      a = y;
      b = x;
      break;
  }
  if (!k.tree) return;
  // There is only one variable and it stands on the left, so the two-argument routine compares it
  // with k directly.
  if (!b) {
    int abs = ord == RtlOrd_heql ? RtlOrd_heqlabs : ord == RtlOrd_hnel ? RtlOrd_hnelabs : RtlOrd_hltelabs;
    VeskCtree* args[2] = {a, k.tree};
    veskPush(veskRtlCall(abs, 2, args));
    return;
  }
  // The left cell is missing only when the two orderings above changed places and the right side
  // had no variable; the constant 0 then stands in for it.
  VeskCtree* args[3] = {a ? a : veskCtConstI(0), b, k.tree};
  veskPush(veskRtlCall(ord, 3, args));
}

// Folds one 32-bit operation and writes out only on success. The caller supplies the text of the
// range error, so other 32-bit types can share the routine.
BOOL veskFold32(int op, LONG a, LONG b, LONG* out, const SyntNode* node, const char* range) {
  // In 64 bits no sum, difference or product of two 32-bit values can overflow, so the range is
  // tested once, on the exact result.
  long long x = a, y = b, v;
  if ((op == SYNT_SLASH || op == SYNT_MOD) && y == 0) {
    veskError(455, node, "divide by zero");
    return FALSE;
  }
  switch (op) {
    case SYNT_PLUS: v = x + y; break;
    case SYNT_MINUS: v = x - y; break;
    case SYNT_STAR: v = x * y; break;
    case SYNT_SLASH: v = x / y; break;
    default:
      // The machine's division traps on INT_MIN mod -1 as on INT_MIN / -1.
      if (x == INT_MIN && y == -1) v = (long long)INT_MAX + 1;
      else v = x % y;
      break;
  }
  // 2000000000 + 2000000000 gives 4000000000 and is refused here, as is INT_MIN / -1. The mod case
  // with -1 is set just above INT_MAX so that it fails too; its plain 64-bit remainder would be 0
  // and pass.
  if (v < INT_MIN || v > INT_MAX) {
    veskError(436, node, range);
    return FALSE;
  }
  *out = (LONG)v;
  return TRUE;
}
