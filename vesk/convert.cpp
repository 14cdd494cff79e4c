// Type conversions of terms: numeric widening and narrowing, and range checks of I values.
#include <climits>
#include <cmath>
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

// The result is a plain input value whatever the mode was before, so a caller must deal with
// VeskModeLogical before it gets here.
VeskTerm as(VeskTerm t, VeskCtree* tree, const RtlTypeDesc* type) {
  t.tree = tree;
  t.type = type;
  t.mode = VeskModeIn;
  return t;
}

// Builds a one-operand node with the operand in link. w becomes the weight in attr, which the
// structural comparison in ctree.cpp also looks at.
VeskCtree* unary(int kind, VeskCtree* operand, int w) {
  VeskCtree* u = veskNewCtree(kind, 4);
  u->link = (DWORD)(ULONG_PTR)operand;
  u->attr = (WORD)w;
  return u;
}

// A call (value, new slot) of a conversion export; the slot's value is the term.
VeskTerm intoSlot(VeskTerm t, int ordinal, const RtlTypeDesc* type, BOOL slotFirst, BOOL test) {
  VeskCtree* slot = veskNewSlot(veskSlotBytes(VeskModeIn, type));
  VeskCtree* args[2] = {slotFirst ? slot : t.tree, slotFirst ? t.tree : slot};
  VeskCtree* call = veskRtlCall(ordinal, 2, args);
  // With test set, a result of 0 means that the conversion failed and control goes to the current
  // fail label. Without it the call is pushed as a plain statement.
  if (test) veskBranch(call, 0, veskBuild.failLabel);
  else veskPush(call);
  return as(t, veskLoadValue(slot, type), type);
}

// Tries the cheapest answer first: a constant is checked now, a source range inside the target
// needs nothing, disjoint ranges are an error, and only a partial overlap costs a constraint or a
// run-time test. The term's type is left for veskConvert to change.
VeskTerm rangeI(VeskTerm t, const RtlTypeDesc* target, const SyntNode* node) {
  const RtlTypeDescI* T = (const RtlTypeDescI*)target;
  // A term of unknown type or of another kind is taken to have the full range of veskTypeI.
  const RtlTypeDescI* S = (const RtlTypeDescI*)(t.type && t.type->kind == RtlKindI ? t.type : veskTypeI);
  LONG v;
  if (veskIsConstI(t.tree, &v)) {
    if (v < T->low || v > T->high) veskError(436, node, "Index or value out of range");
    return t;
  }
  // A source of 1..5 going to 0..10 ends here. A source of 0..5 going to 10..20 fails the next
  // test, since no value could pass.
  if (S->low >= T->low && S->high <= T->high) return t;
  if (S->high < T->low || S->low > T->high) {
    veskError(436, node, "expression always false (exclusive ranges)");
    return t;
  }
  if (t.mode == VeskModeLogical) {
    // A logical variable is constrained to the target's range instead.
    if (T->high < S->high) veskConstraintI(VeskRelLe, t, as(t, veskCtConstI(T->high), veskTypeI), node);
    // A constraint is posted just for the side on which the source reaches beyond the target.
    if (T->low > S->low) veskConstraintI(VeskRelGe, t, as(t, veskCtConstI(T->low), veskTypeI), node);
    return t;
  }
  VeskCtRange* r = (VeskCtRange*)veskNewCtree(VeskCtIntRange, (int)sizeof(VeskCtRange) - 4);
  r->h.link = (DWORD)(ULONG_PTR)t.tree;
  r->h.attr = (WORD)(t.tree->attr ? t.tree->attr : 1);
  // A side that needs no test gets the extreme of the 32-bit range, which any value satisfies.
  // From 0..100 to 10..200 the node holds high 0x7FFFFFFF and low 10.
  r->high = S->high > T->high ? (DWORD)T->high : 0x7FFFFFFFu;
  r->low = S->low < T->low ? (DWORD)T->low : 0x80000000u;
  // The label is copied into the node now, so a later change of veskBuild.failLabel does not
  // redirect this test.
  r->label = veskBuild.failLabel;
  t.tree = &r->h;
  return t;
}


// The same decisions as rangeI, but a constant is recognised by its node kind, with the number
// itself in link, and logical variables go through the linear constraints.
VeskTerm rangeL32(VeskTerm t, const RtlTypeDesc* target, const SyntNode* node) {
  const RtlTypeDescL32* T = (const RtlTypeDescL32*)target;
  const RtlTypeDescL32* S = (const RtlTypeDescL32*)(t.type && t.type->kind == RtlKindL32 ? t.type : veskTypeL32);
  if (t.tree->kind == VeskCtL32Const) {
    LONG v = (LONG)t.tree->link;
    if (v < T->low || v > T->high) veskError(436, node, "Index or value out of range");
    return t;
  }
  if (S->low >= T->low && S->high <= T->high) return t;
  if (S->high < T->low || S->low > T->high) {
    veskError(436, node, "expression always false (exclusive ranges)");
    return t;
  }
  if (t.mode == VeskModeLogical) {
    if (T->high < S->high) veskConstraintLinear(VeskRelLe, t, as(t, veskCtConstL32(T->high), veskTypeL32), RtlKindL32, node);
    if (T->low > S->low) veskConstraintLinear(VeskRelGe, t, as(t, veskCtConstL32(T->low), veskTypeL32), RtlKindL32, node);
    return t;
  }
  VeskCtRange* r = (VeskCtRange*)veskNewCtree(VeskCtL32Range, (int)sizeof(VeskCtRange) - 4);
  r->h.link = (DWORD)(ULONG_PTR)t.tree;
  r->h.attr = (WORD)(t.tree->attr ? t.tree->attr : 1);
  r->high = S->high > T->high ? (DWORD)T->high : 0x7FFFFFFFu;
  r->low = S->low < T->low ? (DWORD)T->low : 0x80000000u;
  r->label = veskBuild.failLabel;
  t.tree = &r->h;
  return t;
}

// A bound of an L range type pooled in the own module's data (0: unbounded).
void* bigBound(const void* record) {
  if (!record) return nullptr;
  const DWORD* r = (const DWORD*)record;
  // Word 1 is the signed size, and the limbs are read directly after the three header words.
  return veskPoolBig((LONG)r[1], r + 3);
}

// The sign of a - b for two bounds, a missing one being -infinity (lower) or +infinity (upper).
int boundOrder(const void* a, BOOL aUpper, const void* b, BOOL bUpper) {
  // A present bound counts as 0 against an infinity of 1 or -1. A missing upper bound against a
  // present one gives 1 against 0, so the result is 1; two missing upper bounds are equal.
  if (!a || !b) {
    int ia = a ? 0 : aUpper ? 1 : -1, ib = b ? 0 : bUpper ? 1 : -1;
    return ia < ib ? -1 : ia > ib ? 1 : 0;
  }
  return veskCompareBigRecords(a, b);
}

// The counterpart of rangeI for L, where either bound may be missing. Bounds are compared as
// records through boundOrder, and a missing one has no operand at all.
VeskTerm rangeL(VeskTerm t, const RtlTypeDesc* target, const SyntNode* node) {
  const RtlTypeDescL* T = (const RtlTypeDescL*)target;
  const RtlTypeDescL* S = (const RtlTypeDescL*)(t.type && t.type->kind == RtlKindL ? t.type : veskTypeL);
  void* highRecord = bigBound(T->high);
  void* lowRecord = bigBound(T->low);
  VeskCtree* high = highRecord ? veskAddressOperand(highRecord) : nullptr;
  VeskCtree* low = lowRecord ? veskAddressOperand(lowRecord) : nullptr;
  int sign = 0;
  // Comparing the tree with itself serves to ask whether it is a constant; the sign from this call
  // is not used.
  if (veskCompareBigConstants(t.tree, t.tree, &sign)) {
    int below = 0, above = 0;
    if (low && veskCompareBigConstants(t.tree, low, &sign)) below = sign < 0;
    if (high && veskCompareBigConstants(t.tree, high, &sign)) above = sign > 0;
    if (below || above) veskError(436, node, "Index or value out of range");
    return t;
  }
  // If the target has no upper bound this cannot be true, because nothing orders above +infinity.
  // So whenever needHigh is set the target has a record to test against, and likewise for needLow.
  BOOL needHigh = boundOrder(S->high, TRUE, T->high, TRUE) > 0;
  BOOL needLow = boundOrder(S->low, FALSE, T->low, FALSE) < 0;
  if (!needHigh && !needLow) return t;
  if (boundOrder(S->high, TRUE, T->low, FALSE) < 0 || boundOrder(S->low, FALSE, T->high, TRUE) > 0) {
    veskError(436, node, "expression always false (exclusive ranges)");
    return t;
  }
  if (t.mode == VeskModeLogical) {
    if (needHigh) veskConstraintLinear(VeskRelLe, t, as(t, high, veskTypeL), RtlKindL, node);
    if (needLow) veskConstraintLinear(VeskRelGe, t, as(t, low, veskTypeL), RtlKindL, node);
    return t;
  }
  VeskCtRange* r = (VeskCtRange*)veskNewCtree(VeskCtBigRange, (int)sizeof(VeskCtRange) - 4);
  r->h.link = (DWORD)(ULONG_PTR)t.tree;
  r->h.attr = (WORD)(t.tree->attr > 2 ? t.tree->attr : 2);
  // L has no largest or smallest value to stand for an open side, so 0 marks it here, where rangeI
  // uses the 32-bit extremes.
  r->high = needHigh ? (DWORD)(ULONG_PTR)highRecord : 0;
  r->low = needLow ? (DWORD)(ULONG_PTR)lowRecord : 0;
  r->label = veskBuild.failLabel;
  t.tree = &r->h;
  return t;
}

// The value's address: a slot holding it.
VeskCtree* addressOf(VeskTerm t) {
  // The conversion export takes an address, and a computed value has none until it is stored. The
  // assignment is pushed here, so this has to run before the call that reads the slot is pushed.
  VeskCtree* slot = veskNewSlot(veskSlotBytes(VeskModeIn, t.type));
  VeskCtree* value = t.tree;
  value = veskStringData(value);
  veskPush(veskAssignNode(slot, value));
  return slot;
}

// cnvtype (source type, address of the value, target type, new slot) as a test.
VeskTerm convertCall(VeskTerm t, const RtlTypeDesc* target) {
  // addressOf comes first because it pushes a statement that must precede the call. The result
  // slot has the size of the target, and a call result of 0 goes to the fail label.
  VeskCtree* from = addressOf(t);
  VeskCtree* slot = veskNewSlot(veskSlotBytes(VeskModeIn, target));
  VeskCtree* args[4] = {veskTypeOperand(t.type), from, veskTypeOperand(target), slot};
  veskBranch(veskRtlCall(RtlOrd_cnvtype, 4, args), 0, veskBuild.failLabel);
  return as(t, veskLoadValue(slot, target), target);
}

VeskTerm toU(VeskTerm t, const SyntNode* node) {
  if (t.mode == VeskModeLogical) {
    veskError(432, node, "type conversion of logical variables not allowed");
    // Gives the term the wanted type despite the error, so its users see the type they asked for.
    t.type = veskTypeU;
    return t;
  }
  return convertCall(t, veskTypeU);
}

// A U value read as R or S: its tag word (0 for R, 1 for S) is tested, the value taken 4 bytes in.
VeskTerm fromU(VeskTerm t, const RtlTypeDesc* target, const SyntNode* node) {
  if (t.mode == VeskModeLogical) veskFatal(432, node, "type conversion of logical variables not allowed");
  int k = veskKind(target);
  if (k == RtlKindR || k == RtlKindS) {
    // The term's tree is the address of the record, so loading through it without an offset yields
    // the tag word.
    VeskTerm tag = as(t, veskLoadValue(t.tree, veskTypeI), veskTypeI);
    VeskTerm want = as(t, veskCtConstI(k == RtlKindR ? 0 : 1), veskTypeI);
    VeskCtree* test = veskCompareNode(VeskRelEq, tag, want, node);
    // The comparison may come back as null, and then there is nothing to branch on.
    if (test) veskBranch(test, 0, veskBuild.failLabel);
    return as(t, veskLoadValue(veskOffset(t.tree, 4), k == RtlKindR ? veskTypeR : veskTypeS), target);
  }
  return convertCall(t, target);
}

}  // namespace

VeskTerm veskWiden(VeskTerm t, int target, const SyntNode* node) {
  if (t.mode == VeskModeLogical) {
    veskError(432, node, "type conversion of logical variables not allowed");
    return t;
  }
  int k = veskKind(t.type);
  LONG v;
  if (k == RtlKindI || k == RtlKindL32) {
    if (k == RtlKindI && t.type && ((const RtlTypeDescI*)t.type)->names)
      veskError(420, node, "cannot convert enumerated type");
    // If c is true, v holds the number, whichever node kind it came from. The comma expression
    // assigns v and then yields 1, so a constant of 0 counts as well.
    BOOL c = veskIsConstI(t.tree, &v) || (t.tree && t.tree->kind == VeskCtL32Const && ((v = (LONG)t.tree->link), 1));
    if (target == RtlKindL32 && k == RtlKindI) {
      if (c) return as(t, veskCtConstL32(v), veskTypeL32);
      // Rescales the weight by halving it and rounding up, with 1 as the least: 3 becomes 2, and 0
      // or 1 gives 1.
      int w = t.tree->attr < 2 ? 1 : (t.tree->attr + 1) / 2;
      return as(t, unary(VeskCtIntToL32, t.tree, w), veskTypeL32);
    }
    if (target == RtlKindR && k == RtlKindI) {
      if (c) return as(t, veskCtConstR((double)v), veskTypeR);
      return as(t, unary(VeskCtIntToReal, t.tree, 1), veskTypeR);
    }
    if (target == RtlKindL) {
      if (c) return as(t, veskCtConstLFromInt(v), veskTypeL);
      VeskCtree* slot = veskNewSlot(4);
      VeskCtree* args[2] = {slot, t.tree};
      veskPush(veskRtlCall(RtlOrd_BigIntToBig, 2, args));
      return as(t, veskLoadValue(slot, veskTypeL), veskTypeL);
    }
  }
  if (k == RtlKindL && target == RtlKindR) return as(t, unary(VeskCtBigToReal, t.tree, 1), veskTypeR);
  veskError(470, node, "type mismatch");
  return t;
}

// The opposite of veskWiden, for R, L and L32 sources. Constants are converted now and checked
// exactly; for other terms a run-time call is generated, and from R or L a warning says that
// precision may be lost.
VeskTerm veskNarrow(VeskTerm t, int target, const SyntNode* node) {
  if (t.mode == VeskModeLogical) {
    veskError(432, node, "type conversion of logical variables not allowed");
    return t;
  }
  int k = veskKind(t.type);
  const RtlTypeDesc* type = target == RtlKindI ? veskTypeI : target == RtlKindL32 ? veskTypeL32 : veskTypeL;
  if (k == RtlKindR) {
    if (t.tree->kind == VeskCtRealConst) {
      double d = ((const VeskCtReal*)t.tree)->value;
      if (target == RtlKindL) {
        // A fraction is refused as for I and L32 (the big integer would drop it silently).
        VeskCtree* c = std::trunc(d) == d ? veskCtConstLFromReal(d) : nullptr;
        if (!c) {
          veskError(432, node, "conversion R->L not possible");
          c = veskCtConstLFromInt(0);
        }
        return as(t, c, type);
      }
      // Written as a negated test so that a NaN, for which both comparisons are false, is refused
      // too. The limits apply before truncation, so 2147483647.5 is out of range.
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        veskError(436, node, "numerical value exceeds i32 range");
        return as(t, target == RtlKindI ? veskCtConstI(0) : veskCtConstL32(0), type);
      }
      // 2.5 gives whole = 2, which differs from d and is reported. The term still becomes the
      // constant 2, so analysis can go on.
      double whole = std::trunc(d);
      if (whole != d)
        veskError(432, node, target == RtlKindI ? "conversion R->I not possible" : "conversion R->L32 not possible");
      LONG v = (LONG)whole;
      return as(t, target == RtlKindI ? veskCtConstI(v) : veskCtConstL32(v), type);
    }
    veskWarning(553, node, "operation may result in loss of precision");
    if (target == RtlKindL) return intoSlot(t, RtlOrd_RtoBig, type, FALSE, FALSE);
    return intoSlot(t, RtlOrd_RtoH, type, FALSE, TRUE);
  }
  if (k == RtlKindL) {
    LONG c = 0;
    int constant = veskBigConstantToInt(t.tree, &c);
    if (constant) {
      // 0 means not a constant and is handled below, 2 means too large for 32 bits; otherwise c
      // holds the number.
      if (constant == 2) {
        veskError(436, node, target == RtlKindI ? "numerical value exceeds I (32 bit) range" : "numerical value exceeds L32 range");
        c = 0;
      }
      return as(t, target == RtlKindI ? veskCtConstI(c) : veskCtConstL32(c), type);
    }
    veskWarning(553, node, "operation may result in loss of precision");
    // The export raises the overflow itself and returns the value, which may well be 0: no test.
    return intoSlot(t, RtlOrd_BigBigToInt, type, FALSE, FALSE);
  }
  if (k == RtlKindL32 && target == RtlKindI) {
    if (t.tree->kind == VeskCtL32Const) return as(t, veskCtConstI((LONG)t.tree->link), veskTypeI);
    return intoSlot(t, RtlOrd_L32toH, veskTypeI, FALSE, TRUE);
  }
  veskError(470, node, "type mismatch");
  return t;
}

VeskTerm veskConvertCall(VeskTerm t, const RtlTypeDesc* target) { return convertCall(t, target); }

// Applies the target's range to a logical variable of the same numeric kind, which makes
// veskConvert post constraints. Other terms come back unchanged, so no kind conversion can start
// from here.
VeskTerm veskNarrowBeforeLabel(VeskTerm t, const RtlTypeDesc* target, const SyntNode* node) {
  if (!t.tree || t.mode != VeskModeLogical || !target) return t;
  int k = veskKind(target);
  if (k != veskKind(t.type) || (k != RtlKindI && k != RtlKindL32 && k != RtlKindL)) return t;
  return veskConvert(t, target, 0, node);
}

VeskCtree* veskArrayCount(VeskTerm t) {
  // A value's first word; a logical array's record holds the array type in force 20 bytes in,
  // whose length is the count.
  if (t.mode != VeskModeLogical) return veskLoadValue(t.tree, veskTypeI);
  // The first dereference reaches the array's record, the second the array type stored in it.
  VeskCtree* inForce = veskDeref(veskOffset(veskDeref(t.tree), 20));
  return veskLoadValue(veskOffset(inForce, (LONG)offsetof(RtlTypeDescArray, length)), veskTypeI);
}

// Works through the bits of veskTypeCompat in a fixed order: numeric kind, U, refusal,
// enumerations, range, array length, injectivity. ignore masks out bits that the caller does not
// want handled. A term without a tree, or a null target, is returned as it came.
VeskTerm veskConvert(VeskTerm t, const RtlTypeDesc* target, DWORD ignore, const SyntNode* node) {
  if (!t.tree || !target) return t;
  DWORD v = veskTypeCompat(target, t.type) & ~ignore;
  if (v & 0x20) {
    t = (v & 0x0F) == 1 ? veskNarrow(t, target->kind, node) : veskWiden(t, target->kind, node);
    v = veskTypeCompat(target, t.type) & ~ignore;
    // If the numeric bit is still set the step was refused and has been reported. Clearing it
    // together with the low four bits keeps the range and length steps from acting on an
    // unconverted term.
    if (v & 0x20) v &= ~(DWORD)0x2F;
  }
  if (v & 0x10) {
    if ((v & 0x13) == 0x12) return toU(t, node);  // the target is U
    int k = target->kind;
    if (k == RtlKindI || k == RtlKindL32 || k == RtlKindL) {
      // Numbers travel in U as R: read as R, then narrowed with the target's range check.
      t = fromU(t, veskTypeR, node);
      // The term is now R, so this second pass takes the numeric branch and does not return to the
      // U branch.
      return veskConvert(t, target, 0, node);
    }
    if (k == RtlKindR || k == RtlKindS || k == RtlKindUnion) {
      t = fromU(t, target, node);
      t.type = target;
      return t;
    }
    return convertCall(t, target);
  }
  if (v & 0x80) {
    veskError(412, node, "incompatible types (type conversion not possible)");
    t.type = target;
    return t;
  }
  if (v & 0x100) {
    // An I constant may take an enumeration's type; other mixes of enumerations are refused.
    LONG c;
    // Passing this test does not end the conversion: a constant accepted for an enumeration can
    // still get the range check below.
    if (!(veskIsConstI(t.tree, &c) && !((const RtlTypeDescI*)t.type)->names)) {
      veskError(412, node, "incompatible types (type conversion not possible)");
      t.type = target;
      return t;
    }
  }
  if (v & 4) {
    if (target->kind == RtlKindI) t = rangeI(t, target, node);
    else if (target->kind == RtlKindL32) t = rangeL32(t, target, node);
    else if (target->kind == RtlKindL) t = rangeL(t, target, node);
  }
  if (v & 8) {
    // An open array where a fixed length is expected: its element count is tested.
    VeskTerm count = as(t, veskArrayCount(t), veskTypeI);
    VeskTerm want = as(t, veskCtConstI(((const RtlTypeDescArray*)target)->length), veskTypeI);
    VeskCtree* test = veskCompareNode(VeskRelEq, count, want, node);
    if (test) veskBranch(test, 0, veskBuild.failLabel);
  }
  if (v & 0x40) {
    if (t.mode == VeskModeLogical) {
      veskError(432, node, "Injection/non-injection of logical arrays mismatch.Type conversion not possible.");
    } else {
      VeskCtree* args[2] = {veskTypeOperand(target), t.tree};
      // A result of 0 sends control to the fail label, as with the other run-time tests here.
      veskBranch(veskRtlCall(RtlOrd_atestinject, 2, args), 0, veskBuild.failLabel);
    }
  }
  // Set last, because the range functions read the old t.type as the source range.
  t.type = target;
  return t;
}
