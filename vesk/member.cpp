// Membership `e in k`: tests of a value container (strings, arrays, lists, relations, files),
// enumeration of a list's records with choice points, and the constraints of a logical
// container; also Name(args) and ~Name(args) for a relation or file constant.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

const int kMostFields = 40;

VeskCtree* stringOperand(VeskCtree* t) { return veskStringData(t); }

// Whether the element is an unbound output variable (a new one is declared as an output of the
// type).
BOOL unboundOutput(const SyntNode* element, const RtlTypeDesc* type) {
  if (!element || element->kind != SYNT_VARIABLE) return FALSE;
  SyntVarNode* v = (SyntVarNode*)element;
  if (!v->flagA) veskDeclareLocal(v, VeskModeOut, type);
  return v->flagA == VeskModeOut;
}

void test(VeskCtree* call, BOOL positive) { veskBranch(call, positive ? 0 : 1, veskBuild.failLabel); }

VeskCtree* call(int ordinal, int n, VeskCtree* const* args) { return veskRtlCall(ordinal, n, args); }

// The record operands of the list, relation and file forms (bytes: the values pushed); the
// statements that must follow the call wait on the after-call list.
int fieldOperands(const RtlFieldListHead* fields, int modeSpec, const SyntNode* element, VeskCtree** ops, LONG* bytes,
                  const SyntNode* node) {
  veskRoutine.matching++;
  int d = veskMatchFields(fields, modeSpec, element, ops, bytes, node);
  veskRoutine.matching--;
  return d;
}

// A call over (type or nothing, container, empty operand, fields) with the given byte count.
VeskCtCall* recordCall(int ordinal, const RtlTypeDesc* type, VeskCtree* container, int d, VeskCtree* const* fields,
                       LONG adjust) {
  VeskCtree* args[3 + kMostFields];
  int n = 0;
  if (type) args[n++] = veskTypeOperand(type);
  args[n++] = container;
  args[n++] = nullptr;
  for (int i = 0; i < d; i++) args[n++] = fields[i];
  VeskCtCall* c = (VeskCtCall*)call(ordinal, n, args);
  c->adjust = adjust;
  return c;
}

// Every index of the value array k in turn (a choice point over them): its element there.
VeskTerm eachElement(VeskTerm k, const RtlTypeDesc* et) {
  VeskCtree* index = veskNewSlot(4);
  VeskCtree* args[2] = {k.tree, index};
  veskPush(call(RtlOrd_Zqpred_aixvtov, 2, args));
  int s = (int)veskSlotBytes(VeskModeIn, et);
  VeskCtree* at = veskIndex(veskOffset(k.tree, 4), veskLoadValue(index, veskTypeI), s, 0);
  VeskTerm v = {veskLoadValue(at, et), et, VeskModeIn};
  return v;
}

void valueContainer(VeskTerm k, const SyntNode* element, BOOL positive, const SyntNode* node) {
  int kind = veskKind(k.type);
  switch (kind) {
    case RtlKindS: {
      VeskTerm e = veskTermAs(veskTypeS, VeskModeIn, nullptr, element);
      if (!e.tree) return;
      VeskCtree* args[2] = {stringOperand(k.tree), stringOperand(e.tree)};
      test(call(RtlOrd_scontv, 2, args), positive);
      return;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlTypeDesc* et = veskArrayElemType(k.type);
      if (positive && !veskDeterministic() && unboundOutput(element, et)) {
        // Every index in turn; the output takes the array's element there.
        VeskTerm out = veskVariableUse(element);
        veskTermStore(eachElement(k, et), VeskModeIn, &out, element);
        return;
      }
      VeskTerm e = veskTerm(element);
      if (!e.tree) return;
      if (e.mode == VeskModeLogical) {
        if (positive) {
          // Every index in turn; the element is then the array's element there.
          veskRelate(VeskRelEq, e, eachElement(k, et), node);
        } else {
          VeskCtree* args[3] = {veskTypeOperand(k.type), k.tree, veskLogicalOperand(e, element)};
          veskPush(call(RtlOrd_lnotinav, 3, args));
        }
        return;
      }
      e = veskTermValue(e, et, element);
      if (!e.tree) return;
      int ek = veskKind(et);
      if (ek == RtlKindR) {
        VeskCtree* args[2] = {k.tree, e.tree};
        test(call(RtlOrd_acontvr, 2, args), positive);
      } else if (ek == RtlKindI) {
        VeskCtree* args[2] = {k.tree, e.tree};
        test(call(RtlOrd_acontvh, 2, args), positive);
      } else {
        VeskCtree* args[3] = {veskTypeOperand(k.type), k.tree, stringOperand(e.tree)};
        test(call(RtlOrd_acontv, 3, args), positive);
      }
      return;
    }
    case RtlKindList:
    case RtlKindRelation:
    case RtlKindFile: {
      const RtlFieldListHead* fields = rtlTypeFields(k.type);
      BOOL file = kind == RtlKindFile;
      BOOL enumerate = positive && !veskDeterministic();
      if (enumerate && file && veskInCondition()) veskFatal(440, node, "logical variables not allowed");
      VeskCtree* saved = veskRoutine.afterCall;
      veskRoutine.afterCall = nullptr;
      VeskCtree* ops[kMostFields];
      LONG bytes = 0;
      int mode = !enumerate ? (int)VeskModeIn : file ? (int)VeskModeByKind : (int)VeskModeOut;
      int d = fieldOperands(fields, mode, element, ops, &bytes, node);
      if (d < 0) {
        veskRoutine.afterCall = saved;
        return;
      }
      const RtlTypeDesc* type = file ? nullptr : k.type;
      if (enumerate) {
        VeskCtCall* c = recordCall(file ? RtlOrd_Zqpred_filelo : RtlOrd_Zqpred_membvo, type, k.tree, d, ops, -4 * d);
        veskPush(&c->h);
      } else {
        VeskCtCall* c = recordCall(file ? RtlOrd_filevi : RtlOrd_membvi, type, k.tree, d, ops, bytes);
        test(&c->h, positive);
      }
      veskSpliceAfterCall(saved);
      return;
    }
    default: veskError(412, node, "incompatible type"); return;
  }
}

void logicalContainer(VeskTerm k, const SyntNode* element, BOOL positive, const SyntNode* node) {
  if (veskDeterministic()) veskFatal(440, node, "logical variables not allowed");
  int kind = veskKind(k.type);
  switch (kind) {
    case RtlKindS: {
      VeskTerm e = veskTermAs(veskTypeS, VeskModeIn, nullptr, element);
      if (!e.tree) return;
      VeskCtree* args[2] = {k.tree, stringOperand(e.tree)};
      veskPush(call(positive ? RtlOrd_sconttl : RtlOrd_scontfl, 2, args));
      return;
    }
    case RtlKindList: {
      const RtlFieldListHead* fields = rtlTypeFields(k.type);
      VeskCtree* saved = veskRoutine.afterCall;
      veskRoutine.afterCall = nullptr;
      VeskCtree* ops[kMostFields];
      LONG bytes = 0;
      int d = fieldOperands(fields, VeskModeLogical, element, ops, &bytes, node);
      if (d >= 0) {
        VeskCtCall* c = recordCall(positive ? RtlOrd_Zqpred_memberl : RtlOrd_Zqpred_nmemberl, k.type, k.tree, d, ops, -4 * d);
        veskPush(&c->h);
      }
      veskSpliceAfterCall(saved);
      return;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      if (positive) {
        veskError(421, node, "Currently unsupported syntax. (Use \"x = array(_)\" instead of \"x in array\")");
        return;
      }
      const RtlTypeDesc* et = veskArrayElemType(k.type);
      VeskTerm e = veskTerm(element);
      if (!e.tree) return;
      if (e.mode == VeskModeLogical) {
        VeskCtree* args[2] = {k.tree, veskLogicalOperand(e, element)};
        veskPush(call(RtlOrd_ancontll, 2, args));
        return;
      }
      e = veskTermValue(e, et, element);
      if (!e.tree) return;
      VeskCtree* args[2] = {k.tree, stringOperand(e.tree)};
      veskPush(call(veskKind(et) == RtlKindR ? RtlOrd_ancontlvr : RtlOrd_ancontlv, 2, args));
      return;
    }
    case RtlKindRelation: {
      // A new element record of the relation (in or not in it); its field cells, 20 bytes into
      // the record, are then made equal to the element's fields.
      const RtlFieldListHead* fields = rtlTypeFields(k.type);
      VeskCtree* record = veskNewSlot(4);
      VeskCtree* args[3] = {veskTypeOperand(k.type), k.tree, record};
      veskPush(call(positive ? RtlOrd_newrelt : RtlOrd_newrelf, 3, args));
      VeskCtree* saved = veskRoutine.afterCall;
      veskRoutine.afterCall = nullptr;
      VeskCtree* ops[kMostFields];
      LONG bytes = 0;
      int d = fieldOperands(fields, VeskModeLogical, element, ops, &bytes, node);
      for (int i = 0; i < d; i++) {
        const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
        VeskTerm cell = {veskOffset(veskDeref(record), 20 + 4 * i), ft, VeskModeLogical};
        VeskTerm given = {ops[i], ft, VeskModeLogical};
        veskRelate(VeskRelEq, cell, given, node);
      }
      veskSpliceAfterCall(saved);
      return;
    }
    default: veskError(443, node, "type mismatch, failed to generate membership test"); return;
  }
}

}  // namespace

void veskMembership(const SyntNode* element, VeskTerm container, BOOL positive, const SyntNode* node) {
  if (!container.tree) return;
  if (container.mode == VeskModeLogical) logicalContainer(container, element, positive, node);
  else valueContainer(container, element, positive, node);
}

void veskIn(const SyntNode* node, BOOL positive) {
  VeskTerm k = veskTerm(SyntNodeField(node, 1));
  veskMembership(SyntNodeField(node, 0), k, positive, node);
}

BOOL veskRelationMember(const SyntNode* callNode, BOOL positive) {
  const SyntNode* name = SyntNodeField(callNode, 0);
  VeskSymbNode* s = veskLookup(name);
  if (!s || s->kind != VeskSymbNamedConst) return FALSE;
  VeskTerm k = veskNamedConstant(s);
  veskMembership(SyntNodeField(callNode, 1), k, positive, callNode);
  return TRUE;
}
