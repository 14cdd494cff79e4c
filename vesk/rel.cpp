// Relations and assignments: orientation, `=` as assignment, test or constraint, the other
// comparisons, `:=` on i/o variables, and the store into a slot (trailed in a pred).
#include <cstring>

#include <rtl_values.h>

#include "analyser.h"
#include "veskint.h"

namespace {

int relationOf(int syntKind) { return syntKind - SYNT_LT; }  // 35..40 -> VeskRelLt..VeskRelEq

BOOL undeclaredVariable(const SyntNode* n) { return n && n->kind == SYNT_VARIABLE && !((const SyntVarNode*)n)->flagA; }

// Whether every value of the I type `inner` is one of the I type `outer`.
BOOL withinRange(const RtlTypeDesc* inner, const RtlTypeDesc* outer) {
  if (!outer || outer == veskTypeI || inner == outer) return TRUE;
  const RtlTypeDescI* a = (const RtlTypeDescI*)(inner ? inner : veskTypeI);
  const RtlTypeDescI* b = (const RtlTypeDescI*)outer;
  return b->low <= a->low && a->high <= b->high;
}

BOOL numericKind(int k) { return k == RtlKindI || k == RtlKindL32 || k == RtlKindL || k == RtlKindR; }

const int kStringOrd[6] = {RtlOrd_sltvv, RtlOrd_sgtvv, RtlOrd_sltevv, RtlOrd_sgtevv, RtlOrd_snevv, RtlOrd_seqvv};
const int kStringLogical[6] = {RtlOrd_sltll, RtlOrd_sgtll, RtlOrd_sltell, RtlOrd_sgtell, RtlOrd_snell, RtlOrd_seqll};

VeskCtree* stringOperand(VeskCtree* t) { return veskStringData(t); }

void relationTest(int relation, VeskTerm l, VeskTerm r, const SyntNode* node) {
  int k = veskKind(l.type);
  if (l.type && (l.type->flags & RtlTypeNoCompare)) {
    veskError(407, node, "illegal operation");
    return;
  }
  if (numericKind(k)) {
    VeskCtree* cmp = veskCompareNode(relation, l, r, node);
    if (cmp) veskBranch(cmp, 0, veskBuild.failLabel);
    return;
  }
  if (k == RtlKindS) {
    if (l.tree && r.tree && l.tree->kind == VeskCtString && r.tree->kind == VeskCtString) {
      int c = rtlStrOrder((const char*)(ULONG_PTR)l.tree->link, (const char*)(ULONG_PTR)r.tree->link);
      veskFixedOutcome(relation, node, c < 0 ? -1 : c > 0);
    }
    VeskCtree* args[2] = {stringOperand(l.tree), stringOperand(r.tree)};
    veskBranch(veskRtlCall(kStringOrd[relation], 2, args), 0, veskBuild.failLabel);
    return;
  }
  static const int kOrd[6] = {RtlOrd_tltvv, RtlOrd_tgtvv, RtlOrd_tltevv, RtlOrd_tgtevv, RtlOrd_teqvv, RtlOrd_teqvv};
  VeskCtree* args[3] = {veskTypeOperand(l.type), l.tree, r.tree};
  veskBranch(veskRtlCall(kOrd[relation], 3, args), relation == VeskRelNe ? 1 : 0, veskBuild.failLabel);
}

void relationLogical(int relation, VeskTerm l, VeskTerm r, const SyntNode* node) {
  int k = veskKind(l.type);
  if (k == RtlKindI) {
    veskConstraintI(relation, l, r, node);
    return;
  }
  if (k == RtlKindS) {
    if (r.mode == VeskModeLogical) {
      VeskCtree* args[2] = {l.tree, r.tree};
      veskPush(veskRtlCall(kStringLogical[relation], 2, args));
    } else if (relation == VeskRelEq) {
      VeskCtree* args[2] = {l.tree, stringOperand(r.tree)};
      veskPush(veskRtlCall(RtlOrd_seqlv, 2, args));
    } else {
      veskError(435, node, "operation not supported");
    }
    return;
  }
  if (k == RtlKindL32 || k == RtlKindL) {
    veskConstraintLinear(relation, l, r, k, node);
    return;
  }
  if (k == RtlKindR) {
    veskConstraintR(relation, l, r, node);
    return;
  }
  if (relation != VeskRelEq && relation != VeskRelNe) {
    veskError(435, node, "operation not supported");
    return;
  }
  int ord = r.mode == VeskModeLogical ? (relation == VeskRelEq ? RtlOrd_teqll : RtlOrd_tnell) : RtlOrd_teqlv;
  if (r.mode != VeskModeLogical && relation != VeskRelEq) {
    veskError(435, node, "operation not supported");
    return;
  }
  VeskCtree* args[3] = {veskTypeOperand(l.type), l.tree, r.tree};
  veskPush(veskRtlCall(ord, 3, args));
}


// The first of the variable's later occurrences that lies in the term, or 0.
const SyntVarNode* occurrenceIn(const SyntVarNode* v, const SyntNode* term) {
  for (const SyntVarNode* o = v->prev; o; o = o->prev)
    for (const SyntNode* a = &o->h; a; a = a->parent)
      if (a == term) return o;
  return nullptr;
}

// `v(i) := e` and `v.f := e`: the element or field of an i/o variable's value is replaced in
// place (trailed in a pred).
void assignPart(const SyntNode* left, const SyntNode* right, const SyntNode* node) {
  const SyntNode* root = left;
  BOOL character = FALSE;
  while (root && (root->kind == SYNT_INDEX || root->kind == SYNT_DOT)) root = SyntNodeField(root, 0);
  if (!root || root->kind != SYNT_VARIABLE || !((const SyntVarNode*)root)->flagA) {
    veskError(434, left, "variable expected");
    return;
  }
  int mode = ((const SyntVarNode*)root)->flagA;
  if (mode == VeskModeIoUnset) {
    veskError(426, left, "input/output variable has not been initialized");
    return;
  }
  if (mode != VeskModeFile) {
    veskError(434, left, "input/output variable expected");
    return;
  }
  veskAssignCheck((const SyntVarNode*)root, VeskModeIoUnset);
  if (left->kind == SYNT_INDEX) {
    const SyntVarNode* base = (const SyntVarNode*)SyntNodeField(left, 0);
    character = base && base->h.kind == SYNT_VARIABLE && veskKind(veskVarType(base)) == RtlKindS;
  }
  VeskTerm part = veskVariableUse(left);
  if (!part.tree) return;
  VeskCtree* load = part.tree;
  BOOL isLoad = load->kind == VeskCtIntLoad || load->kind == VeskCtL32Load || load->kind == VeskCtRealLoad ||
                load->kind == VeskCtDerefKind;
  // (A part read through a copy in a frame slot, as a string's character is, has no place.)
  if (character || part.mode == VeskModeLogical || !isLoad ||
      ((VeskCtree*)(ULONG_PTR)load->link)->kind == VeskCtSlotKind) {
    // A string's character is read through a copy: there is no place to store into.
    veskError(434, left, "input/output variable expected");
    return;
  }
  VeskCtree* address = (VeskCtree*)(ULONG_PTR)load->link;
  VeskTerm r = veskTermAs(part.type, VeskModeIn, nullptr, right);
  if (!r.tree) return;
  veskIoStore(part.type, VeskModeIoDest, address, r, node);
}

}  // namespace

// A constraint relates two numbers of one kind: the side of the narrower kind is widened to the
// other's (I and L32 mix as they are).  A logical side cannot be converted; L32 meets R nowhere.
static BOOL unifiedKinds(VeskTerm* l, VeskTerm* r, const SyntNode* node) {
  int lk = veskKind(l->type), rk = veskKind(r->type);
  if (!numericKind(lk) || lk == rk) return TRUE;
  auto order = [](int k) { return k == RtlKindI ? 0 : k == RtlKindL32 ? 1 : k == RtlKindL ? 2 : 3; };
  if (order(lk) + order(rk) == 1) return TRUE;
  if ((lk == RtlKindL32 && rk == RtlKindR) || (lk == RtlKindR && rk == RtlKindL32)) {
    veskError(421, node, "unsupported type for arithmetic operations");
    return FALSE;
  }
  VeskTerm* narrow = order(lk) < order(rk) ? l : r;
  int wide = order(lk) < order(rk) ? rk : lk;
  if (narrow->mode == VeskModeLogical) {
    veskError(432, node, "type conversion of logical variables not allowed");
    return FALSE;
  }
  *narrow = veskWiden(*narrow, wide, node);
  return narrow->tree != nullptr;
}

int veskMirrorRelation(int r) {
  switch (r) {
    case VeskRelLt: return VeskRelGt;
    case VeskRelGt: return VeskRelLt;
    case VeskRelLe: return VeskRelGe;
    case VeskRelGe: return VeskRelLe;
    default: return r;
  }
}

void veskRelate(int relation, VeskTerm l, VeskTerm r, const SyntNode* node) {
  if (!l.tree || !r.tree) return;
  if (numericKind(veskKind(l.type)) != numericKind(veskKind(r.type))) {
    // A number related to a string, list or structure (a logical side is never converted).
    veskError(420, node, "incompatible types (numeric type expected)");
    return;
  }
  if (l.mode == VeskModeFile) l.mode = VeskModeIn;
  if (r.mode == VeskModeFile) r.mode = VeskModeIn;
  if ((l.mode == VeskModeLogical || r.mode == VeskModeLogical) && !unifiedKinds(&l, &r, node)) return;
  if (l.mode == VeskModeLogical) {
    relationLogical(relation, l, r, node);
  } else if (r.mode == VeskModeLogical) {
    relationLogical(veskMirrorRelation(relation), r, l, node);
  } else {
    relationTest(relation, l, r, node);
  }
}

void veskRelation(const SyntNode* node) {
  const SyntNode* left = SyntNodeField(node, 0);
  const SyntNode* right = SyntNodeField(node, 1);
  int relation = relationOf(node->kind);
  BOOL swap = undeclaredVariable(left) ||
              (!veskIsVariableForm(left) && veskIsVariableForm(right) && !undeclaredVariable(right)) ||
              (!veskIsVariableForm(left) && !veskIsVariableForm(right) && left &&
               (left->kind == SYNT_COMMA || left->kind == SYNT_LISTVAL));
  if (swap) {
    const SyntNode* t = left;
    left = right;
    right = t;
    relation = veskMirrorRelation(relation);
  }
  if (relation == VeskRelEq) {
    VeskTerm l;
    if (veskIsVariableForm(left)) {
      if (undeclaredVariable(left)) {
        // Both sides undeclared: nothing gives a type.
        veskError(416, left, veskFormat("unresolved statement due to lack of context (undefined variable \"%s\"?)",
                                        ((const SyntVarNode*)left)->name));
        return;
      }
      l = veskVariableUse(left, TRUE);
    } else {
      l = veskTerm(left);
    }
    if (!l.tree) return;
    veskTermAs(l.type, veskMirror(l.mode), &l, right);
    return;
  }
  VeskTerm l = veskTerm(left);
  if (!l.tree) return;
  int k = veskKind(l.type);
  if (!numericKind(k)) {
    if (l.type && (l.type->flags & RtlTypeNoCompare)) {
      veskError(407, node, "illegal operation");
      return;
    }
    int mode = l.mode == VeskModeFile ? VeskModeIn : l.mode;
    VeskTerm r = veskTermAs(l.type, mode == VeskModeLogical ? VeskModeLogical : VeskModeIn, nullptr, right);
    veskRelate(relation, l, r, node);
    return;
  }
  VeskTerm r = veskNumericOperand(right, FALSE);
  if (!r.tree) return;
  if (!numericKind(veskKind(r.type))) {
    // A string or list cannot be compared with a number.
    veskError(420, right, "incompatible types (numeric type expected)");
    return;
  }
  if (!veskEnumerationsAgree(SYNT_LT + relation, l.type, r.type, node)) return;
  veskRelate(relation, l, r, node);
}

void veskAssign(const SyntNode* node) {
  const SyntNode* left = SyntNodeField(node, 0);
  const SyntNode* right = SyntNodeField(node, 1);
  if (!veskIsVariableForm(left)) {
    veskError(434, left ? left : node, "variable expected");
    return;
  }
  if (left->kind != SYNT_VARIABLE) {
    assignPart(left, right, node);
    return;
  }
  SyntVarNode* v = (SyntVarNode*)left;
  int mode = v->flagA;
  if (mode && mode != VeskModeFile && mode != VeskModeIoUnset) {
    veskError(434, left, "input/output variable expected");
    return;
  }
  // The first value cannot come from the variable itself.
  if (const SyntVarNode* self = mode != VeskModeFile ? occurrenceIn(v, right) : nullptr) {
    veskError(426, self, "attempt to initialize a variable with an uninitialized variable");
    return;
  }
  // Where it may be assigned: an i/o value assigned again counts as one being assigned.
  veskAssignCheck(v, VeskModeIoUnset);
  if (!mode) {
    // Declared by the assignment, with the right side's type.
    VeskTerm r = veskTerm(right);
    if (!r.tree) return;
    if (r.mode == VeskModeLogical) r = veskLabel(r, right);
    veskDeclareLocal(v, VeskModeFile, r.type);
    veskIoStore(r.type, VeskModeIoUnset, veskVarAddress(v), r, node);
    return;
  }
  const RtlTypeDesc* type = veskVarType(v);
  VeskTerm r = veskTermAs(type, VeskModeIn, nullptr, right);
  if (!r.tree) return;
  veskIoStore(type, mode == VeskModeIoUnset ? VeskModeIoUnset : VeskModeIoDest, veskVarAddress(v), r, node);
}

void veskIoStore(const RtlTypeDesc* type, int destMode, VeskCtree* dest, VeskTerm source, const SyntNode* node) {
  if (!dest || !source.tree) return;
  int k = veskKind(type);
  if (source.mode == VeskModeLogical) {
    source = veskNarrowBeforeLabel(source, type, node);
    // Labelled straight into the destination when every value of the variable fits its type.
    if (destMode != VeskModeIoDest && k == RtlKindI && veskKind(source.type) == RtlKindI &&
        source.tree->kind != VeskCtIntAdd && withinRange(source.type, type)) {
      VeskCtree* args[2] = {source.tree, dest};
      veskPush(veskRtlCall(RtlOrd_Zqpred_hltov, 2, args));
      return;
    }
    source = veskLabel(source, node);
    // The labelled value takes the destination's type (an L value into an I, say).
    if (type) source = veskConvert(source, type, 0, node);
  }
  VeskCtree* value = source.tree;
  value = veskStringData(value);
  if (veskDeterministic()) {
    veskPush(veskAssignNode(dest, value));
    return;
  }
  // In a pred the old value comes back on backtracking.
  if (k == RtlKindI || k == RtlKindL32 || k == RtlKindS) {
    VeskCtree* args[2] = {dest, value};
    veskPush(veskRtlCall(RtlOrd_htrailio, 2, args));
  } else if (k == RtlKindR) {
    VeskCtree* args[2] = {dest, value};
    veskPush(veskRtlCall(RtlOrd_rtrailio, 2, args));
  } else {
    VeskCtree* args[3] = {veskTypeOperand(type), dest, veskNewCtree(VeskCtStackKind, 4)};
    // ptrailio takes the address of the value: the value is put into a slot first.
    VeskCtree* slot = veskNewSlot(4);
    veskPush(veskAssignNode(slot, value));
    args[2] = slot;
    veskPush(veskRtlCall(RtlOrd_ptrailio, 3, args));
  }
}
