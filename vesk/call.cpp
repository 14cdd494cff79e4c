// Routine calls: the call node, the matching of arguments to parameters by mode with the copies
// that run after the call, the test around deterministic callees, tail self-calls, and the small
// calls that label logical variables and generate values.
#include <cstring>
#include <vector>

#include "analyser.h"
#include "veskint.h"

VeskCtree* veskLogicalOperand(VeskTerm t, const SyntNode* node) {
  if (t.tree && t.mode == VeskModeLogical && t.tree->kind != VeskCtSlotKind && t.tree->kind != VeskCtDerefKind) {
    VeskTerm cell = veskNewLogicalTemp(t.type);
    veskRelate(VeskRelEq, cell, t, node);
    t = cell;
  }
  return t.tree;
}

namespace {

VeskTerm noneTerm(void) {
  VeskTerm t = {nullptr, veskTypeI, VeskModeIn};
  return t;
}

// Whether a plain variable occurs in one of the later arguments (walked with a list of the
// operands still to look at: an argument may be a sum of any length).
BOOL occursIn(const SyntVarNode* v, const SyntNode* n) {
  std::vector<const SyntNode*> later;
  for (;;) {
    if (n && n->kind == SYNT_VARIABLE) {
      const SyntVarNode* w = (const SyntVarNode*)n;
      if (w->name && v->name && std::strcmp(w->name, v->name) == 0 && w->scope == v->scope) return TRUE;
      n = nullptr;
    }
    if (n) {
      switch (n->kind) {
        case SYNT_COMMA:
        case SYNT_PLUS:
        case SYNT_MINUS:
        case SYNT_SLASH:
        case SYNT_STAR:
        case SYNT_MOD:
        case SYNT_INDEX:
        case SYNT_COLON:
          later.push_back(SyntNodeField(n, 1));
          n = SyntNodeField(n, 0);
          continue;
        case SYNT_NEGATE:
        case SYNT_DOT: n = SyntNodeField(n, 0); continue;
        case SYNT_APPLY: n = SyntNodeField(n, 1); continue;
        default: break;
      }
    }
    if (later.empty()) return FALSE;
    n = later.back();
    later.pop_back();
  }
}

// Whether a call of the routine goes to its body behind the outside entry (VeskCallPastEntry): a
// public proc or subr of this module, or of a used module whose public procs and subrs have that
// entry (a module built before them does not say so, and is called at its rows).
BOOL pastOutsideEntry(const VeskSymbNode* s) {
  if (!s || s->module == 0 || (s->flags & VeskSymbExternal) || !(s->flags & VeskSymbPublic)) return FALSE;
  if (s->kind != VeskSymbProc && s->kind != VeskSymbSubr && s->kind != VeskSymbFunction) return FALSE;
  if (s->module == sm.moduleIndex) return TRUE;
  ModuleTableEntry* m = sm.usedModules ? ((ModuleTableEntry**)sm.usedModules)[s->module] : nullptr;
  if (!m) return FALSE;
  int bytes = 0;
  return VeskSymbGetHiddenSymbolConst(m->symbols, VESK_OUTSIDE_ENTRY_SYMBOL, &bytes) && bytes == VESK_OUTSIDE_ENTRY_BYTES;
}

// The value of a logical variable labelled into an unbound output, converted to the output's type.
void storeIntoOutput(VeskTerm output, VeskTerm logical, const SyntNode* node) {
  veskIoStore(output.type, VeskModeIn, output.tree, logical, node);
}

// The same as a statement that runs after the call being built.
void storeIntoOutputAfterCall(VeskTerm output, VeskTerm logical, const SyntNode* node) {
  VeskCtree* saved = veskBuild.statements;
  veskBuild.statements = nullptr;
  storeIntoOutput(output, logical, node);
  veskAfterCallFrom(saved);
}

// An unbound output variable where a logical variable of the type is expected (a `::` parameter,
// a logical field of a record): a new logical variable is passed, and its value goes into the
// output after the call.
VeskTerm logicalForOutput(const RtlTypeDesc* type, const SyntVarNode* v, const SyntNode* arg) {
  VeskTerm cell = veskNewLogicalTemp(type);
  VeskTerm output = {veskVarAddress(v), veskVarType(v), VeskModeOut};
  storeIntoOutputAfterCall(output, cell, arg);
  return cell;
}

const int kMostFields = 40;

int fieldMode(int modeSpec, const RtlTypeDesc* ft) {
  if (modeSpec != VeskModeByKind) return modeSpec;
  return veskKind(ft) < 6 ? VeskModeLogical : VeskModeOut;
}

VeskCtree* logicalOperand(VeskTerm t, const SyntNode* node) { return veskLogicalOperand(t, node); }

// The fields of a record from an unbound output that stands for the whole record: each field goes
// into a new slot (an output field) or a new logical variable (a logical one); after the call a
// new structure of their values is stored into the output.
int fieldsIntoOutput(const RtlFieldListHead* fields, int modeSpec, SyntVarNode* v, VeskCtree** ops, LONG* bytes,
                     const SyntNode* node) {
  const RtlTypeDesc* type = veskVarType(v);
  if (!veskTupleOfFields(type, fields)) {
    veskError(412, &v->h, "incompatible type, structure expected");
    return -1;
  }
  int d = fields->count;
  VeskTerm parts[kMostFields];
  for (int i = 0; i < d; i++) {
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    if (fieldMode(modeSpec, ft) == VeskModeLogical) {
      parts[i] = veskNewLogicalTemp(ft);
      ops[i] = parts[i].tree;
    } else {
      ops[i] = veskNewSlot(veskSlotBytes(VeskModeIn, ft));
      parts[i] = {veskLoadValue(ops[i], ft), ft, VeskModeIn};
    }
    *bytes += 4;
  }
  VeskCtree* saved = veskBuild.statements;
  veskBuild.statements = nullptr;
  const RtlFieldListHead* own = rtlTypeFields(type);
  VeskTerm record = veskNewTemp(VeskModeOut, type);
  VeskCtree* args[2] = {veskTypeOperand(type), record.tree};
  veskPush(veskRtlCall(RtlOrd_cinitv, 2, args));
  LONG offset = 0;
  for (int i = 0; i < d; i++) {
    const RtlTypeDesc* ot = veskFieldType(rtlFieldAt(own, i));
    VeskTerm value = veskTermValue(parts[i], ot, node);
    if (value.tree) veskPush(veskAssignNode(veskOffset(veskDeref(record.tree), offset), value.tree));
    offset += (LONG)veskSlotBytes(VeskModeIn, ot);
  }
  VeskTerm whole = {veskLoadValue(record.tree, type), type, VeskModeIn};
  veskIoStore(type, VeskModeIn, veskVarAddress(v), whole, node);
  veskAfterCallFrom(saved);
  return d;
}

}  // namespace

// The fields of a record from a structure (a value or a logical variable) of the same fields,
// taken at their offsets in its own type: an input field as a value, a logical field as a logical
// variable, an output field through a new slot compared with the structure's field after the call.
int veskMatchStructure(const RtlFieldListHead* fields, int modeSpec, VeskTerm t, VeskCtree** ops, LONG* bytes,
                       const SyntNode* element) {
  int d = fields->count;
  if (!t.tree) return -1;
  if (t.mode == VeskModeFile) t.mode = VeskModeIn;
  if (!veskTupleOfFields(t.type, fields)) {
    veskError(412, element, "incompatible type, structure expected");
    return -1;
  }
  BOOL logical = t.mode == VeskModeLogical;
  VeskCtree* record = logical ? veskDeref(t.tree) : t.tree;
  const RtlFieldListHead* own = rtlTypeFields(t.type);
  LONG offset = logical ? 20 : 0;
  for (int i = 0; i < d; i++) {
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    const RtlTypeDesc* ot = veskFieldType(rtlFieldAt(own, i));
    VeskTerm f = {veskOffset(record, offset), ot, VeskModeLogical};
    if (!logical) f = {veskLoadValue(f.tree, ot), ot, VeskModeIn};
    offset += logical ? 4 : (LONG)veskSlotBytes(VeskModeIn, ot);
    int m = fieldMode(modeSpec, ft);
    if (m == VeskModeIn) {
      f = veskTermValue(f, ft, element);
      ops[i] = f.tree;
      *bytes += (LONG)veskSlotBytes(VeskModeIn, ft);
    } else if (m == VeskModeLogical) {
      ops[i] = logicalOperand(veskTermLogical(f, ft, element), element);
      *bytes += 4;
    } else {
      ops[i] = veskNewSlot(veskSlotBytes(VeskModeIn, ft));
      VeskTerm got = {veskLoadValue(ops[i], ft), ft, VeskModeIn};
      VeskCtree* saved = veskBuild.statements;
      veskBuild.statements = nullptr;
      veskRelate(VeskRelEq, f, got, element);
      veskAfterCallFrom(saved);
      *bytes += 4;
    }
  }
  return d;
}

namespace {

// The fields of a record from one term for the whole record: a new variable, an unbound output or
// an i/o variable not yet assigned receives the record (when no field is an input); any other term
// is a structure of the same fields.
int fieldsOfStructure(const RtlFieldListHead* fields, int modeSpec, const SyntNode* element, VeskCtree** ops,
                      LONG* bytes, const SyntNode* node) {
  int d = fields->count;
  BOOL inputs = FALSE;
  for (int i = 0; i < d; i++) inputs |= fieldMode(modeSpec, veskFieldType(rtlFieldAt(fields, i))) == VeskModeIn;
  if (element->kind == SYNT_VARIABLE && !inputs) {
    SyntVarNode* v = (SyntVarNode*)element;
    if (!v->flagA) veskImplicitDeclare(veskTupleType(fields, element), VeskModeOut, v);
    if (v->flagA == VeskModeOut || v->flagA == VeskModeIoUnset) {
      veskAssignCheck(v, v->flagA);
      return fieldsIntoOutput(fields, modeSpec, v, ops, bytes, node);
    }
  }
  return veskMatchStructure(fields, modeSpec, veskTerm(element), ops, bytes, element);
}

}  // namespace

DWORD veskMatchArgument(int mode, const RtlTypeDesc* type, const SyntNode* arg, const SyntNode* later,
                        BOOL calleeDeterministic, VeskCtree** operand) {
  *operand = nullptr;
  DWORD bytes = 4;
  switch (mode) {
    case VeskModeIn: {
      VeskTerm t = veskTermAs(type, VeskModeIn, nullptr, arg);
      // A string constant is passed as the address of its pooled text.
      t.tree = veskStringData(t.tree);
      *operand = t.tree;
      int k = veskKind(type);
      if (k == RtlKindR || k == RtlKindWide) bytes = 8;
      return bytes;
    }
    case VeskModeOut: {
      if (arg && arg->kind == SYNT_VARIABLE) {
        SyntVarNode* v = (SyntVarNode*)arg;
        if (!v->flagA) veskDeclareLocal(v, VeskModeOut, type);
        if (occursIn(v, later)) veskError(457, arg, "aliasing, currently not supported");
        if (v->flagA == VeskModeOut && !(veskTypeCompat(veskVarType(v), type) & ~0x100u)) {
          veskAssignCheck(v, VeskModeOut);
          *operand = veskVarAddress(v);
          return bytes;
        }
      }
      VeskTerm slot = veskNewTemp(VeskModeOut, type);
      *operand = slot.tree;
      // After the call the slot's value is matched with the argument.
      VeskCtree* saved = veskBuild.statements;
      veskBuild.statements = nullptr;
      VeskTerm v = {veskLoadValue(slot.tree, type), type, VeskModeIn};
      veskTermAs(type, VeskModeOut, &v, arg);
      veskAfterCallFrom(saved);
      return bytes;
    }
    case VeskModeLogical: *operand = veskLogicalArgument(type, arg, later); return bytes;
    default: {
      if (!calleeDeterministic) {
      } else if (!veskDeterministic()) {
        veskError(433, arg, "operation not supported (\"proc\" with i/o arguments called from \"pred\" )");
        return bytes;
      }
      if (veskKind(type) == RtlKindFile) {
        *operand = veskFileArgument(type, arg);
        return bytes;
      }
      if (!veskIsVariableForm(arg)) {
        veskError(421, arg, "operation not supported");
        return bytes;
      }
      VeskTerm t = veskVariableUse(arg, TRUE);
      if (t.mode == VeskModeIoUnset) {
        veskError(421, arg, "uninitialized i/o variable");
      } else if (t.mode != VeskModeFile) {
        veskError(421, arg, "i/o variable, operation not supported");
      } else if (t.type != type) {
        veskError(412, arg, "incompatible type");
      } else if (arg->kind == SYNT_VARIABLE) {
        // The callee may assign it: an i/o value passed on counts as one being assigned.
        veskAssignCheck((const SyntVarNode*)arg, VeskModeIoUnset);
      }
      const SyntVarNode* v = (const SyntVarNode*)arg;
      *operand = arg->kind == SYNT_VARIABLE ? veskVarAddress(v) : nullptr;
      return bytes;
    }
  }
}

namespace {

DWORD matchArguments(const SyntNode* args, const VeskSymbParam* params, LONG n, BOOL calleeDeterministic,
                     VeskCtree** operands, const SyntNode* node) {
  if (n == 0) {
    if (args && args->kind != SYNT_NOARGS) veskError(410, args, "too many arguments");
    return 0;
  }
  DWORD total = 0;
  const SyntNode* rest = args && args->kind == SYNT_NOARGS ? nullptr : args;
  for (LONG i = 0; i < n; i++) {
    const SyntNode* arg;
    if (i < n - 1) {
      if (!rest || rest->kind != SYNT_COMMA) {
        veskError(409, rest ? rest : node, "arguments missing");
        return total;
      }
      arg = SyntNodeField(rest, 0);
      rest = SyntNodeField(rest, 1);
    } else {
      arg = rest;
      rest = nullptr;
      if (!arg) {
        veskError(409, node, "arguments missing");
        return total;
      }
    }
    const RtlTypeDesc* type;
    std::memcpy(&type, &params[i].type, sizeof type);
    total += veskMatchArgument((int)params[i].mode, type, arg, rest, calleeDeterministic, &operands[i]);
  }
  return total;
}

}  // namespace

int veskMatchFields(const RtlFieldListHead* fields, int modeSpec, const SyntNode* element, VeskCtree** ops,
                    LONG* bytes, const SyntNode* node) {
  int d = fields->count;
  if (d > kMostFields) veskFatal(444, node, veskFormat("too many fields (more than %d)", kMostFields));
  *bytes = 0;
  // One term for a record of several fields is a structure of those fields.
  if (d >= 2 && element && element->kind != SYNT_COMMA && element->kind != SYNT_ANON)
    return fieldsOfStructure(fields, modeSpec, element, ops, bytes, node);
  const SyntNode* rest = element;
  for (int i = 0; i < d; i++) {
    const SyntNode* item;
    if (element && element->kind == SYNT_ANON) {
      item = element;  // `_` for the whole record: `_` for each field
    } else if (i < d - 1) {
      if (!rest || rest->kind != SYNT_COMMA) {
        veskError(409, rest ? rest : node, "argument(s) missing");
        return -1;
      }
      item = SyntNodeField(rest, 0);
      rest = SyntNodeField(rest, 1);
    } else {
      item = rest;
      rest = nullptr;
    }
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    int m = fieldMode(modeSpec, ft);
    // An output read again by a later field is compared after the call: fields do not alias.
    *bytes += (LONG)veskMatchArgument(m, ft, item, m == VeskModeLogical ? rest : nullptr, FALSE, &ops[i]);
  }
  return d;
}

void veskOutputTakes(VeskTerm output, VeskTerm logical, const SyntNode* node) {
  if (veskRoutine.matching > 0) storeIntoOutputAfterCall(output, logical, node);
  else storeIntoOutput(output, logical, node);
}

const VeskSymbParam* veskRoutineParams(const VeskSymbNode* s, DWORD* convention, LONG* count) {
  const BYTE* p = (const BYTE*)s + 30;
  std::memcpy(convention, p, 4);
  std::memcpy(count, p + 4, 4);
  if (*count < 0) *count = 0;
  return (const VeskSymbParam*)(p + 8);
}

VeskCtree* veskLogicalArgument(const RtlTypeDesc* type, const SyntNode* arg, const SyntNode* later) {
  if (arg && arg->kind == SYNT_VARIABLE) {
    SyntVarNode* v = (SyntVarNode*)arg;
    if (!v->flagA) veskImplicitDeclare(type, VeskModeLogical, v);
    if (v->flagA == VeskModeOut && !occursIn(v, later)) {
      // An unbound output: a new logical variable, whose value is stored into it after the call.
      veskAssignCheck(v, VeskModeOut);
      return logicalForOutput(type, v, arg).tree;
    }
  }
  return logicalOperand(veskTermAs(type, VeskModeLogical, nullptr, arg), arg);
}

VeskCtree* veskTypeOperand(const RtlTypeDesc* type) { return veskAddressOperand(type ? type : veskTypeI); }

VeskCtree* veskRtlCall(int ordinal, int n, VeskCtree* const* args) {
  VeskCtCall* c = (VeskCtCall*)veskCallNode(0, ordinal, n);
  for (int i = 0; i < n; i++) c->args[i] = args[i] ? args[i] : veskNewCtree(VeskCtStackKind, 4);
  c->h.attr = (WORD)n;
  return &c->h;
}

void veskCall(const SyntNode* args, const VeskSymbNode* s, const VeskTerm* dest, const SyntNode* node) {
  VeskCtree* savedAfter = veskRoutine.afterCall;
  veskRoutine.afterCall = nullptr;
  int firstOpen = veskRoutine.openFileCount;
  DWORD convention = 0;
  LONG n = 0;
  const VeskSymbParam* params = veskRoutineParams(s, &convention, &n);
  int kind = s->kind == VeskSymbFunction ? (int)VeskSymbProc : (int)s->kind;
  BOOL deterministic = kind != VeskSymbPred;
  DWORD savedCallFlags = sm.callFlags;
  BOOL tail = deterministic && !dest && veskTailCandidate(s, node);
  VeskCtCall* call = (VeskCtCall*)veskCallNode((int)s->module, (int)s->value, (int)n);
  // A tail self-call does not count as a call of the routine.
  if (tail) sm.callFlags = savedCallFlags;
  LONG matched = n;
  if (dest && n > 0) {
    call->args[n - 1] = dest->tree;
    matched = n - 1;
  }
  VeskCtree* operands[SYNT_MAX_PARAMS + 1] = {};
  veskRoutine.matching++;
  DWORD total = matchArguments(args, params, matched, deterministic, operands, node);
  veskRoutine.matching--;
  for (LONG i = 0; i < matched; i++) call->args[i] = operands[i] ? operands[i] : veskNewCtree(VeskCtStackKind, 4);
  if (s->flags & VeskSymbExternal) call->form = VeskCallImport;
  else if (pastOutsideEntry(s)) call->form = VeskCallPastEntry;
  if (convention & VeskConvCdecl) call->adjust = (LONG)(total + (dest ? 4 : 0));
  if (tail && !veskRoutine.afterCall && veskRoutine.openFileCount == firstOpen) {
    veskTailRestart(args, call, matched);
    veskRoutine.afterCall = savedAfter;
    return;
  }
  if (tail) sm.callFlags |= 1;
  if (!deterministic) {
    veskPush(&call->h);
  } else {
    veskBranch(&call->h, 0, veskBuild.failLabel);
  }
  // The copies into the arguments, in the order they were made.
  veskSpliceAfterCall(savedAfter);
  // Named files opened for the arguments are closed on every way out of the call.
  veskCloseFiles(firstOpen);
}

void veskCallStatement(const SyntNode* node) {
  const SyntNode* name = SyntNodeField(node, 0);
  const SyntNode* args = SyntNodeField(node, 1);
  VeskSymbNode* s = veskLookup(name);
  if (!s) {
    veskError(415, name, veskFormat("unknown identifier \"%s\"", SyntNodeText(name)));
    VeskSymbNode* p = veskDefine(name, VeskSymbProc, 0, FALSE, 8);
    std::memset(veskPayload(p), 0, 8);
    p->flags |= VeskSymbPlaceholder;
    return;
  }
  // Later calls of that name, with or without arguments, report nothing more.
  if (s->flags & VeskSymbPlaceholder) return;
  if (s->kind == VeskSymbNamedConst) {
    veskRelationMember(node, TRUE);
    return;
  }
  DWORD convention = 0;
  LONG n = 0;
  if (VESK_SYMB_IS_ROUTINE(s->kind) || s->kind == VeskSymbFunction) veskRoutineParams(s, &convention, &n);
  if (!VESK_SYMB_IS_ROUTINE(s->kind) && s->kind != VeskSymbFunction) {
    veskError(438, name, veskFormat("unknown predicate \"%s\"", SyntNodeText(name)));
    return;
  }
  if (n > 0 && !args) {
    veskError(409, node, "arguments missing");
    return;
  }
  if (s->kind == VeskSymbPred) {
    if (veskDeterministic()) {
      veskError(440, node, "a \"pred\" can only be called from a \"pred\"");
    } else if (veskInCondition()) {
      veskError(475, node, "logical operation not allowed");
      return;
    }
  }
  if (s->kind == VeskSymbSubr && veskRoutine.kind != VeskSymbSubr)
    veskError(441, node, "a \"subr\" can only be called from a \"subr\"");
  if (s->module == 0 && (s->value < 350 || s->value > 399)) {
    // An empty list `()` is the built-in's to report (with its own message).
    if (!args) {
      veskError(409, node, "argument(s) missing");
      return;
    }
    veskBuiltinStatement(s, args, node);
    return;
  }
  veskCall(args, s, nullptr, node);
}

VeskTerm veskLabel(VeskTerm t, const SyntNode* node) {
  if (t.mode != VeskModeLogical || !t.tree) return t;
  if (veskIsLinearTerm(t)) return veskLinearLabel(t, node);
  const RtlTypeDesc* type = t.type ? t.type : veskTypeI;
  VeskCtree* cell = t.tree;
  VeskCtree* offset = nullptr;  // x + offset: the offset is a constant or a value
  if (cell->kind == VeskCtIntAdd) {
    offset = ((VeskCtBinary*)cell)->right;
    cell = (VeskCtree*)(ULONG_PTR)cell->link;
  }
  VeskCtree* slot = veskNewSlot(veskSlotBytes(VeskModeIn, type));
  if (type->kind == RtlKindI) {
    VeskCtree* args[2] = {cell, slot};
    veskPush(veskRtlCall(RtlOrd_Zqpred_hltov, 2, args));
  } else {
    VeskCtree* args[3] = {veskTypeOperand(type), cell, slot};
    veskPush(veskRtlCall(RtlOrd_Zqpred_tltov, 3, args));
  }
  VeskTerm v = {veskLoadValue(slot, type), type, VeskModeIn};
  if (offset) {
    VeskTerm c = {offset, veskTypeI, VeskModeIn};
    v = veskArith(SYNT_PLUS, v, c, node);
  }
  return v;
}

VeskTerm veskGenerate(VeskTerm t, const SyntNode* node) {
  if (t.mode != VeskModeOut || !t.tree) return t;
  const RtlTypeDesc* type = t.type ? t.type : veskTypeI;
  if (veskDeterministic()) {
    veskError(440, node, "undefined variable or illegal use of backtracking variables (allowed in \"pred\" only)");
    return noneTerm();
  }
  if (type->flags & RtlTypeNotEnumerable) {
    veskError(452, node, "variable type does not allow backtracking");
    return noneTerm();
  }
  if (type->kind == RtlKindI) {
    VeskCtree* args[2] = {veskTypeOperand(type), t.tree};
    veskPush(veskRtlCall(RtlOrd_Zqpred_hvtov, 2, args));
  } else {
    VeskCtree* args[2] = {veskTypeOperand(type), t.tree};
    veskPush(veskRtlCall(RtlOrd_Zqpred_tvtov, 2, args));
  }
  VeskTerm v = {veskLoadValue(t.tree, type), type, VeskModeIn};
  return v;
}

void veskSpliceAfterCall(VeskCtree* saved) {
  VeskCtree* after = veskRoutine.afterCall;
  veskRoutine.afterCall = saved;
  VeskCtree* ordered = veskListReverse(after, nullptr);
  while (ordered) {
    VeskCtree* next = (VeskCtree*)(ULONG_PTR)ordered->link;
    veskPush(ordered);
    ordered = next;
  }
}

void veskAfterCallFrom(VeskCtree* saved) {
  // Newest first on the list: reversed, the oldest is pushed first, so that a conversion still
  // runs before the store that takes its result.
  VeskCtree* after = veskListReverse(veskBuild.statements, nullptr);
  veskBuild.statements = saved;
  while (after) {
    VeskCtree* next = (VeskCtree*)(ULONG_PTR)after->link;
    after->link = 0;
    veskPushAfterCall(after);
    after = next;
  }
}
