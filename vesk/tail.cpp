// Tail self-calls of a proc or subr: the call in tail position becomes assignments of the
// arguments to the parameters and a jump back to a restart label, with the heap top reset when
// no argument can hold a value built since the routine was entered.
#include <cstring>
#include <vector>

#include "analyser.h"
#include "veskint.h"

namespace {

enum Form { FormOPERAND, FormCONSTANT, FormUNARY, FormBINARY, FormRANGE, FormSTMT, FormUnknown };

Form formOf(int kind) {
  switch (kind) {
#define VESK_TAIL_FORM_(name, kind, form) \
  case kind: return Form##form;
    VESK_CT_KINDS(VESK_TAIL_FORM_)
#undef VESK_TAIL_FORM_
    default: return FormUnknown;
  }
}

VeskCtree* linkOf(const VeskCtree* t) { return (VeskCtree*)(ULONG_PTR)t->link; }

// Whether a tree reads the frame slot at offset (a parameter's own slot); walked with a list of
// the operands still to look at, for an argument of any length.
BOOL readsSlot(const VeskCtree* t, DWORD offset) {
  std::vector<const VeskCtree*> later;
  for (;;) {
    const VeskCtree* next = nullptr;
    if (t) {
      switch (t->kind) {
        case VeskCtSlotKind:
          if (t->link == offset) return TRUE;
          break;
        case VeskCtDataKind:
        case VeskCtStackKind: break;
        case VeskCtIndexKind:
          later.push_back(((const VeskCtIndex*)t)->index);
          next = linkOf(t);
          break;
        case VeskCtOffsetKind:
        case VeskCtDerefKind: next = linkOf(t); break;
        default:
          switch (formOf(t->kind)) {
            case FormUNARY:
            case FormRANGE: next = linkOf(t); break;
            case FormBINARY:
              later.push_back(((const VeskCtBinary*)t)->right);
              next = linkOf(t);
              break;
            default: break;
          }
          break;
      }
    }
    if (next) {
      t = next;
      continue;
    }
    if (later.empty()) return FALSE;
    t = later.back();
    later.pop_back();
  }
}

// Whether the call node is in tail position: every `&` on the way up is entered from its right
// operand, a `case` from an arm, and `if`, `~` and `|` are crossed, up to the routine's head.
BOOL inTailPosition(const SyntNode* node) {
  const SyntNode* child = node;
  for (const SyntNode* p = node ? node->parent : nullptr; p; child = p, p = p->parent) {
    if (p == veskRoutine.head) return TRUE;
    switch (p->kind) {
      case SYNT_AND:
        if (SyntNodeField(p, 1) != child) return FALSE;
        break;
      case SYNT_CASE:
        if (SyntNodeField(p, 0) == child) return FALSE;
        break;
      case SYNT_IF:
      case SYNT_NOT:
      case SYNT_OR: break;
      default: return FALSE;
    }
  }
  return FALSE;
}

BOOL heapKind(int k) {
  return k == RtlKindL || k == RtlKindS || k == RtlKindUnion || k == RtlKindList || k == RtlKindTuple ||
         k == RtlKindArray || k == RtlKindInjArray;
}

// The parameter an occurrence belongs to (-1: none); its base for an index or field form.
LONG parameterOf(const SyntNode* arg, const SyntRoutineNode* head, BOOL* part) {
  *part = FALSE;
  while (arg && (arg->kind == SYNT_INDEX || arg->kind == SYNT_DOT)) {
    *part = TRUE;
    arg = SyntNodeField(arg, 0);
  }
  if (!arg || arg->kind != SYNT_VARIABLE) return -1;
  for (LONG i = 0; i < head->paramCount; i++) {
    const SyntNode* modeNode = head->params[i];
    const SyntVarNode* v = modeNode ? (const SyntVarNode*)SyntNodeField(modeNode, 0) : nullptr;
    for (const SyntVarNode* o = v; o; o = o->prev)
      if (&o->h == arg) return i;
  }
  return -1;
}

// Whether the argument for parameter i cannot hold a heap value built in this run of the body.
BOOL keepsHeap(const SyntNode* arg, LONG i, const SyntRoutineNode* head, const VeskSymbParam* params) {
  if (!arg) return TRUE;
  if (arg->kind == SYNT_STRING) return TRUE;
  if (arg->kind == SYNT_NAME) {
    const VeskSymbNode* s = veskLookup(arg);
    return s && (s->kind == VeskSymbIntConst || s->kind == VeskSymbRealConst || s->kind == VeskSymbL32Const ||
                 s->kind == VeskSymbTypedConst);
  }
  BOOL part;
  LONG j = parameterOf(arg, head, &part);
  if (j < 0) return FALSE;
  int mode = (int)params[j].mode;
  const RtlTypeDesc* type;
  std::memcpy(&type, &params[j].type, sizeof type);
  if (mode == VeskModeOut) return j == i && !part;
  if (mode == VeskModeFile && (type->flags & RtlTypeVarSize)) return FALSE;
  return TRUE;
}

}  // namespace

BOOL veskTailCandidate(const VeskSymbNode* s, const SyntNode* node) {
  if (!s || s != veskRoutine.self || veskRoutine.kind == VeskSymbPred) return FALSE;
  if (!veskDeterministic() || !veskRoutine.head) return FALSE;
  return inTailPosition(node);
}

void veskTailRestart(const SyntNode* args, VeskCtCall* call, LONG n) {
  const SyntRoutineNode* head = (const SyntRoutineNode*)veskRoutine.head;
  DWORD convention = 0;
  LONG count = 0;
  const VeskSymbParam* params = veskRoutineParams(veskRoutine.self, &convention, &count);
  if (count < n) n = count;
  if (head->paramCount < n) n = head->paramCount;
  VeskCtree* slots[SYNT_MAX_PARAMS + 1] = {};
  VeskCtree* copies[SYNT_MAX_PARAMS + 1] = {};
  for (LONG i = 0; i < n; i++) {
    const SyntNode* modeNode = head->params[i];
    const SyntVarNode* v = modeNode ? (const SyntVarNode*)SyntNodeField(modeNode, 0) : nullptr;
    VeskCtree* address = v ? veskVarAddress(v) : nullptr;
    if (address && address->kind == VeskCtDerefKind) address = linkOf(address);
    slots[i] = address && address->kind == VeskCtSlotKind ? address : nullptr;
  }
  // In order; a parameter that a later argument still reads receives its new value through a
  // copy, assigned back after all the others.
  for (LONG i = 0; i < n; i++) {
    VeskCtree* operand = call->args[i];
    if (!slots[i] || !operand) continue;
    if ((operand->kind == VeskCtDerefKind || operand->kind == VeskCtIntLoad || operand->kind == VeskCtL32Load ||
         operand->kind == VeskCtRealLoad) &&
        linkOf(operand) && linkOf(operand)->kind == VeskCtSlotKind && linkOf(operand)->link == slots[i]->link)
      continue;
    BOOL readLater = FALSE;
    for (LONG j = i + 1; j < n && !readLater; j++) readLater = readsSlot(call->args[j], slots[i]->link);
    if (readLater) {
      const RtlTypeDesc* type;
      std::memcpy(&type, &params[i].type, sizeof type);
      BOOL wide = params[i].mode == VeskModeIn && (veskKind(type) == RtlKindR || veskKind(type) == RtlKindWide);
      copies[i] = veskNewSlot(wide ? 8 : 4);
      veskPush(veskAssignNode(copies[i], operand));
    } else {
      veskPush(veskAssignNode(slots[i], operand));
    }
  }
  for (LONG i = n - 1; i >= 0; i--) {
    if (!copies[i]) continue;
    const RtlTypeDesc* type;
    std::memcpy(&type, &params[i].type, sizeof type);
    VeskCtree* value = params[i].mode == VeskModeIn ? veskLoadValue(copies[i], type) : veskDeref(copies[i]);
    veskPush(veskAssignNode(slots[i], value));
  }
  if (sm.callFlags & 2) {  // the leaf pass
    veskLabelStatement(VeskCtStmtJumpBack, 1);
    return;
  }
  BOOL keep = TRUE;
  const SyntNode* rest = args && args->kind == SYNT_NOARGS ? nullptr : args;
  for (LONG i = 0; i < n; i++) {
    const SyntNode* arg = rest;
    if (i < n - 1 && rest && rest->kind == SYNT_COMMA) {
      arg = SyntNodeField(rest, 0);
      rest = SyntNodeField(rest, 1);
    }
    const RtlTypeDesc* type;
    std::memcpy(&type, &params[i].type, sizeof type);
    if (heapKind(veskKind(type)) && !keepsHeap(arg, i, head, params)) keep = FALSE;
  }
  if (!veskRoutine.mark2 && (keep || (sm.veskflags & VeskOptHeapRecalc))) veskRoutine.mark2 = veskNewSlot(4);
  if (keep) {
    VeskCtree* top = veskDataOperand(0, RtlOrd_MNEXT, 0);
    veskPush(veskAssignNode(top, veskLoadValue(veskRoutine.mark2, veskTypeI)));
    veskLabelStatement(VeskCtStmtJumpBack, 2);
  } else if (sm.veskflags & VeskOptHeapRecalc) {
    veskHeapRecalc(veskRoutine.mark2);
    veskLabelStatement(VeskCtStmtJumpBack, 2);
  } else {
    veskLabelStatement(VeskCtStmtJumpBack, 1);
  }
}
