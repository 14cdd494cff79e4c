// Type conversions of terms: numeric widening and narrowing, and range checks of I values.
#include <climits>
#include <cmath>
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

VeskTerm as(VeskTerm t, VeskCtree* tree, const RtlTypeDesc* type) {
  t.tree = tree;
  t.type = type;
  t.mode = VeskModeIn;
  return t;
}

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
  if (test) veskBranch(call, 0, veskBuild.failLabel);
  else veskPush(call);
  return as(t, veskLoadValue(slot, type), type);
}

VeskTerm rangeI(VeskTerm t, const RtlTypeDesc* target, const SyntNode* node) {
  const RtlTypeDescI* T = (const RtlTypeDescI*)target;
  const RtlTypeDescI* S = (const RtlTypeDescI*)(t.type && t.type->kind == RtlKindI ? t.type : veskTypeI);
  LONG v;
  if (veskIsConstI(t.tree, &v)) {
    if (v < T->low || v > T->high) veskError(436, node, "Index or value out of range");
    return t;
  }
  if (t.mode == VeskModeLogical) return t;  // the variable's domain is narrowed by its own type
  if (S->high < T->low || S->low > T->high) {
    veskError(436, node, "expression always false (exclusive ranges)");
    return t;
  }
  VeskCtRange* r = (VeskCtRange*)veskNewCtree(VeskCtIntRange, (int)sizeof(VeskCtRange) - 4);
  r->h.link = (DWORD)(ULONG_PTR)t.tree;
  r->h.attr = (WORD)(t.tree->attr ? t.tree->attr : 1);
  r->high = S->high > T->high ? (DWORD)T->high : 0x7FFFFFFFu;
  r->low = S->low < T->low ? (DWORD)T->low : 0x80000000u;
  r->label = veskBuild.failLabel;
  t.tree = &r->h;
  return t;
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
    BOOL c = veskIsConstI(t.tree, &v) || (t.tree && t.tree->kind == VeskCtL32Const && ((v = (LONG)t.tree->link), 1));
    if (target == RtlKindL32 && k == RtlKindI) {
      if (c) return as(t, veskCtConstL32(v), veskTypeL32);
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
        veskError(421, node, "Currently unsupported syntax. (R constants converted to L are not translated yet)");
        return as(t, veskCtConstLFromInt(0), type);
      }
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        veskError(436, node, "numerical value exceeds i32 range");
        return as(t, target == RtlKindI ? veskCtConstI(0) : veskCtConstL32(0), type);
      }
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
    if (t.tree->kind != VeskCtDataKind && t.tree->kind != VeskCtOffsetKind)
      veskWarning(553, node, "operation may result in loss of precision");
    return intoSlot(t, RtlOrd_BigBigToInt, type, FALSE, TRUE);
  }
  if (k == RtlKindL32 && target == RtlKindI) {
    if (t.tree->kind == VeskCtL32Const) return as(t, veskCtConstI((LONG)t.tree->link), veskTypeI);
    return intoSlot(t, RtlOrd_L32toH, veskTypeI, FALSE, TRUE);
  }
  veskError(470, node, "type mismatch");
  return t;
}

VeskTerm veskConvert(VeskTerm t, const RtlTypeDesc* target, DWORD ignore, const SyntNode* node) {
  if (!t.tree || !target) return t;
  DWORD v = veskTypeCompat(target, t.type) & ~ignore;
  if (v & 0x20) {
    t = (v & 0x0F) == 1 ? veskNarrow(t, target->kind, node) : veskWiden(t, target->kind, node);
    v = veskTypeCompat(target, t.type) & ~ignore;
    if (v & 0x20) v &= ~(DWORD)0x2F;
  }
  if (v & 0x10) {
    veskError(421, node, "Currently unsupported syntax. (conversions with U are not translated yet)");
    t.type = target;
    return t;
  }
  if (v & 0x80) {
    veskError(412, node, "incompatible types (type conversion not possible)");
    t.type = target;
    return t;
  }
  if (v & 0x100) {
    // An I constant may take an enumeration's type; other mixes of enumerations are refused.
    LONG c;
    if (!(veskIsConstI(t.tree, &c) && !((const RtlTypeDescI*)t.type)->names)) {
      veskError(412, node, "incompatible types (type conversion not possible)");
      t.type = target;
      return t;
    }
  }
  if ((v & 4) && target->kind == RtlKindI) t = rangeI(t, target, node);
  if ((v & 4) && target->kind != RtlKindI)
    veskError(421, node, "Currently unsupported syntax. (range checks of this kind are not translated yet)");
  if (v & 0x48) veskError(421, node, "Currently unsupported syntax. (array length and injectivity checks are not translated yet)");
  t.type = target;
  return t;
}
