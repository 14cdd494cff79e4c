// Local variables: frame slots, parameters, declarations (explicit and at the first typed
// occurrence), the initialisation and end-of-scope work of logical variables, variable uses with
// the assignment-place rules, and the printing of a query's results.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

// The node's link field holds the frame offset itself as a number, where other nodes such as the
// loads keep a pointer to a child tree there. Code that walks links must test the node kind first.
VeskCtree* slotNode(LONG offset) {
  VeskCtSlot* s = (VeskCtSlot*)veskNewCtree(VeskCtSlotKind, (int)sizeof(VeskCtSlot) - 4);
  s->h.link = (DWORD)offset;
  s->scope = 0;
  return &s->h;
}

// A null name is kept as an empty string, so the copy always ends in a zero byte: n + 1 bytes are
// allocated and copied, terminator included.
const char* keepName(const char* name) {
  DWORD n = (DWORD)std::strlen(name ? name : "");
  char* copy = (char*)veskAllocHeap(n + 1);
  std::memcpy(copy, name ? name : "", n + 1);
  return copy;
}

// Parameters and locals share this list. Records are put at its head, so sm.paramList runs from
// the newest declaration to the oldest. The slot kept here is the frame slot itself, even for a
// parameter whose occurrences go through a dereference of it.
void addParamInfo(SyntVarNode* v, int mode, const RtlTypeDesc* type, VeskCtree* slot) {
  VeskParamInfo* p = (VeskParamInfo*)veskAllocHeap(sizeof(VeskParamInfo));
  p->next = (VeskParamInfo*)sm.paramList;
  p->slot = slot;
  p->mode = (DWORD)mode;
  p->name = keepName(v->name);
  p->type = type;
  sm.paramList = p;
}

// Sets mode, type and address on every occurrence of the variable's group from v on.
void markOccurrences(SyntVarNode* v, int assigning, int other, const RtlTypeDesc* type, VeskCtree* address) {
  // The prev links lead from a declaring occurrence to the later ones, so v->prev being null means
  // the variable is not used again. All occurrences share one address tree.
  for (SyntVarNode* o = v; o; o = o->prev) {
    // A nonzero flagA marks an occurrence as declared. Only v itself may already carry a mode
    // without the error.
    if (o->flagA && o != v) veskError(428, o, veskFormat("multiple definition of variable \"%s\" mode", o->name));
    o->flagA = (BYTE)((o->flagB & SYNT_VAR_TESTED) ? assigning : other);
    o->zero1 = (DWORD)(ULONG_PTR)type;
    o->zero2 = (DWORD)(ULONG_PTR)address;
  }
}

// The scope record that owns a variable: the open scope of its scope node, else the current one.
VeskScope* ownerScope(const SyntVarNode* v) {
  // The search goes outwards from the innermost open scope, so work for a variable first met in a
  // nested scope is still queued on the scope that owns it.
  for (VeskScope* s = veskRoutine.scope; s; s = s->outer)
    if (s->node && s->node == v->scope) return s;
  return veskRoutine.scope;
}

VeskCtree* call1(int ordinal, VeskCtree* a) { return veskRtlCall(ordinal, 1, &a); }
VeskCtree* call2(int ordinal, VeskCtree* a, VeskCtree* b) {
  VeskCtree* args[2] = {a, b};
  return veskRtlCall(ordinal, 2, args);
}

void pushOn(VeskCtree** list, VeskCtree* s) {
  if (!s) return;
  // The node's own link field chains the list, so a statement can be on one list only. Lists are
  // built newest first, and a consumer that needs the order of pushing has to walk them in
  // reverse.
  s->link = (DWORD)(ULONG_PTR)*list;
  *list = s;
}

// The initialisation and end-of-scope work of a logical variable.
void logicalWork(VeskScope* owner, VeskCtree* cell, const RtlTypeDesc* type, BOOL always) {
  // Fills up to three lists of the owner: init (clear the cell, then attach a type), wake (calls
  // made before the closing work) and end (the force or elim call). With always FALSE, kinds other
  // than union, list, tuple and array get only the init part.
  int k = veskKind(type);
  // Clearing is pushed before the typed initialisation below, which works on the same cell and
  // would be wiped out if the two ran the other way round.
  pushOn(&owner->init, veskAssignNode(cell, veskCtConstI(0)));
  if (k == RtlKindI && type != veskTypeI && type != &T_H.head) {
    pushOn(&owner->init, call2(RtlOrd_hinitl, veskTypeOperand(type), cell));
  } else if ((k == RtlKindL32 && type != veskTypeL32) || (k == RtlKindL && type != veskTypeL) || k == RtlKindTuple ||
             k == RtlKindArray || k == RtlKindInjArray) {
    pushOn(&owner->init, call2(RtlOrd_tinitl, veskTypeOperand(type), cell));
  }
  if (!always && !(k == RtlKindUnion || k == RtlKindList || k == RtlKindTuple || k == RtlKindArray ||
                   k == RtlKindInjArray))
    return;
  // Flag 0x04 selects the force calls in place of the elim ones and drops the wake calls. Flag
  // 0x02 matters only together with it, and only for L32 and L, which have ascending variants.
  BOOL force = (sm.routineFlags & 0x04) != 0;
  BOOL ascending = (sm.routineFlags & 0x02) != 0;
  if (!force && !(type->flags & RtlTypeNoWake)) {
    // Zero stands for no wake call, which is the case for L32, L and S.
    int wake = k == RtlKindI ? RtlOrd_hkwakes : k == RtlKindUnion ? RtlOrd_ukwakes : k == RtlKindList ? RtlOrd_lkwakes
               : k == RtlKindTuple ? RtlOrd_ckwakes : (k == RtlKindArray || k == RtlKindInjArray) ? RtlOrd_akwakes
               : (k == RtlKindL32 || k == RtlKindL || k == RtlKindS) ? 0 : RtlOrd_tkwakes;
    if (wake) {
      BOOL typed = k == RtlKindUnion || k == RtlKindList || k == RtlKindTuple || k > RtlKindInjArray || k == RtlKindR;
      pushOn(&owner->wake, typed ? call2(wake, veskTypeOperand(type), cell) : call1(wake, cell));
    }
  }
  int ord = 0;
  BOOL typed = FALSE;
  switch (k) {
    case RtlKindI: ord = force ? RtlOrd_Zqpred_hforce : RtlOrd_Zqpred_helim; break;
    case RtlKindL32: ord = force ? (ascending ? RtlOrd_Zqpred_l32force_asc : RtlOrd_Zqpred_l32force) : RtlOrd_Zqpred_l32elim; break;
    case RtlKindL: ord = force ? (ascending ? RtlOrd_Zqpred_iforce_asc : RtlOrd_Zqpred_iforce) : RtlOrd_Zqpred_ielim; break;
    case RtlKindS: ord = force ? RtlOrd_sforce : RtlOrd_selim; break;
    case RtlKindUnion: ord = force ? RtlOrd_Zqpred_uforce : RtlOrd_Zqpred_uelim; typed = TRUE; break;
    case RtlKindList: ord = force ? RtlOrd_Zqpred_lforce : RtlOrd_Zqpred_lelim; typed = TRUE; break;
    case RtlKindTuple: ord = force ? RtlOrd_Zqpred_cforce : RtlOrd_Zqpred_celim; typed = TRUE; break;
    case RtlKindArray:
    case RtlKindInjArray: {
      const RtlTypeDesc* e = veskArrayElemType(type);
      BOOL h = e && e->kind == RtlKindI;
      ord = force ? (h ? RtlOrd_Zqpred_aforce_h : RtlOrd_Zqpred_aforce) : (h ? RtlOrd_Zqpred_aelim_h : RtlOrd_Zqpred_aelim);
      break;
    }
    default: ord = force ? RtlOrd_Zqpred_tforce : RtlOrd_Zqpred_telim; typed = TRUE; break;
  }
  pushOn(&owner->end, typed ? call2(ord, veskTypeOperand(type), cell) : call1(ord, cell));
}

BOOL insideDisjunction(const SyntNode* node) {
  // The walk starts at the parent, so a disjunction node does not count as being inside itself.
  for (const SyntNode* p = node ? node->parent : nullptr; p; p = p->parent)
    if (p->kind == SYNT_OR) return TRUE;
  return FALSE;
}

}  // namespace

DWORD veskSlotBytes(int mode, const RtlTypeDesc* type) {
  // A logical variable takes one 4-byte cell whatever its type, so a logical R needs 4 bytes while
  // an R value needs 8.
  if (mode == VeskModeLogical) return 4;
  int k = veskKind(type);
  return k == RtlKindR || k == RtlKindWide ? 8 : 4;
}

VeskCtree* veskNewSlot(DWORD bytes) {
  // The frame total grows first and the offset names the last dword of the new slot: with 8 bytes
  // in use, an 8-byte slot raises the total to 16 and gets offset 12.
  veskRoutine.total += bytes;
  return slotNode((LONG)veskRoutine.total - 4);
}

VeskCtree* veskLoadValue(VeskCtree* address, const RtlTypeDesc* type) {
  // A null address, left by an earlier error, is passed on as a null tree.
  if (!address) return nullptr;
  int k = veskKind(type);
  int kind = k == RtlKindI ? VeskCtIntLoad : k == RtlKindL32 ? VeskCtL32Load : k == RtlKindR ? VeskCtRealLoad : VeskCtDerefKind;
  if (k == RtlKindWide) veskFatal(421, nullptr, "operation not supported");
  VeskCtree* t = veskNewCtree(kind, 4);
  t->link = (DWORD)(ULONG_PTR)address;
  t->attr = 1;
  return t;
}

VeskTerm veskNewTemp(int mode, const RtlTypeDesc* type) {
  VeskTerm t;
  t.type = type;
  if (mode == VeskModeLogical) {
    VeskCtree* cell = veskNewSlot(4);
    // The work goes to the current scope, so the temporary must be created while the scope that
    // uses it is open.
    logicalWork(veskRoutine.scope, cell, type, FALSE);
    t.tree = cell;
    t.mode = VeskModeLogical;
  } else {
    t.tree = veskNewSlot(veskSlotBytes(mode, type));
    // The tree is the slot's address and the mode is Out whichever value mode was asked for: the
    // caller has to store into it before loading from it.
    t.mode = VeskModeOut;
  }
  return t;
}

VeskTerm veskNewLogicalTemp(const RtlTypeDesc* type) {
  VeskCtree* cell = veskNewSlot(4);
  logicalWork(veskRoutine.scope, cell, type, TRUE);
  VeskTerm t = {cell, type, VeskModeLogical};
  return t;
}

void veskDeclareParameter(SyntVarNode* v, int mode, const RtlTypeDesc* type) {
  if (mode != VeskModeOut && !v->prev) veskWarning(557, v, veskFormat("unused argument \"%s\"", v->name));
  // An In parameter lies in the frame by value, 8 bytes for an R. Other modes pass an address in 4
  // bytes, hence the dereference below. Slots are handed out in call order, so parameters must be
  // declared in their frame order.
  VeskCtree* slot = veskNewSlot(mode == VeskModeIn ? veskSlotBytes(mode, type) : 4);
  VeskCtree* address = slot;
  if (mode != VeskModeIn) address = veskDeref(slot);
  if (mode == VeskModeOut && ((v->flagB & SYNT_VAR_UNASSIGNED) || !v->prev))
    veskError(423, v, veskFormat("no assignement for output variable \"%s\"", v->name));
  // The parameter's own occurrence is no use; the body's occurrences take the modes.
  int assigning = mode == VeskModeLogical ? 50 : mode == VeskModeIn ? 51 : mode == VeskModeOut ? 52 : 53;
  // For an Out parameter the assigning occurrences get 52 and the rest 51, so they read the stored
  // value. In the other modes both numbers agree.
  int other = mode == VeskModeLogical ? 50 : mode == VeskModeIn ? 51 : mode == VeskModeOut ? 51 : 53;
  markOccurrences(v, assigning, other, type, address);
  // markOccurrences may have given the parameter's own node the reading mode 51; an Out parameter
  // gets 52 back here.
  v->flagA = (BYTE)(mode == VeskModeOut ? 52 : assigning);
  addParamInfo(v, mode, type, slot);
}

void veskDeclareLocal(SyntVarNode* v, int mode, const RtlTypeDesc* type) {
  if (!type) type = veskTypeI;
  if (mode == VeskModeLogical) {
    VeskCtree* cell = veskNewSlot(4);
    // The work is queued on the variable's own scope, which may lie outside the current one.
    logicalWork(ownerScope(v), cell, type, TRUE);
    markOccurrences(v, 50, 50, type, cell);
    addParamInfo(v, mode, type, cell);
    return;
  }
  VeskCtree* slot = veskNewSlot(veskSlotBytes(mode, type));
  if (v->flagB & SYNT_VAR_UNASSIGNED) veskError(423, v, veskFormat("variable \"%s\" has not been initialized", v->name));
  // The first value of an i/o variable must come from the occurrence marked IoUnset;
  // veskVariableUse rejects a read there. The others count as already holding a value.
  if (mode == VeskModeFile) markOccurrences(v, VeskModeIoUnset, VeskModeFile, type, slot);
  else markOccurrences(v, VeskModeOut, VeskModeIn, type, slot);
  addParamInfo(v, mode, type, slot);
}

void veskImplicitDeclare(const RtlTypeDesc* type, int mode, SyntVarNode* v) {
  if (!type) type = veskTypeI;
  if (type->kind == RtlKindI && type != veskTypeI && !((const RtlTypeDescI*)type)->names && insideDisjunction(&v->h)) {
    type = veskTypeI;
    veskWarning(561, v, veskFormat("implicit declaration of a variable \"%s\", range ignored", v->name));
  }
  if (mode == VeskModeLogical) {
    if (sm.routineFlags & 0x01) veskFatal(458, v, "illegal use of logical variables (allowed in \"pred\" only)");
    if (sm.routineFlags & 0x20) veskFatal(458, v, "logical variables not allowed within \"if\" statement");
    if (sm.veskflags & VeskOptWarnImplicitLogical)
      veskWarning(561, v, veskFormat("implicit declaration of a logical variable \"%s\"", v->name));
  } else {
    // Any other mode becomes Out: the assigning occurrence stores the value and the remaining ones
    // read it.
    mode = VeskModeOut;
  }
  veskDeclareLocal(v, mode, type);
}

BOOL veskIsPlainVariable(const SyntNode* node) { return node && node->kind == SYNT_VARIABLE; }

BOOL veskIsVariableForm(const SyntNode* node) {
  return node && (node->kind == SYNT_VARIABLE || node->kind == SYNT_INDEX || node->kind == SYNT_DOT);
}

// Mode File means reading an i/o value, so it passes unchecked; veskAssign passes IoUnset even for
// a repeated assignment to have it checked. With collectorDepth 3, a variable of a depth 1 scope
// is refused and one of depth 2 accepted. With conditionDepth 3, depth 2 is refused and depth 3
// accepted.
void veskAssignCheck(const SyntVarNode* v, int mode) {
  DWORD flags = sm.routineFlags;
  if (!(flags & 0x60) || mode == VeskModeIn || mode == VeskModeFile) return;
  // The open scope the variable belongs to.
  const VeskScope* owner = nullptr;
  // There is no fallback to the current scope as in ownerScope: if no open scope matches, owner
  // stays null and the depth tests are skipped.
  for (const VeskScope* s = veskRoutine.scope; s; s = s->outer)
    if (s->node && s->node == v->scope) {
      owner = s;
      break;
    }
  // Inside a collector body only the body's own variables may be assigned.
  if ((flags & 0x40) && veskRoutine.collectorDepth > 0 && owner && owner->depth < veskRoutine.collectorDepth - 1)
    veskError(424, v, "assignment outside of \"all\" statement");
  if (!(flags & 0x20)) return;
  // A condition leaves no binding behind.
  if (mode == VeskModeLogical) {
    // A case subject is labelled right after it is read: it leaves no binding behind.
    if (!veskRoutine.caseSubject) veskError(458, v, "logical variables not allowed within \"if\" statement");
  } else if (owner && veskRoutine.conditionDepth >= 0 && owner->depth < veskRoutine.conditionDepth) {
    if (veskKind(veskVarType(v)) == RtlKindFile)
      veskError(469, v, "potential side-effect: file variable not allowed within \"if\" statement.");
    else
      veskError(425, v, "assignment to a non-local variable.");
  }
}

// Failure is reported as a term with a null tree, which callers must test. The receives argument
// tells that the caller is about to give the variable a value, as veskRelation does for the left
// side of an equality.
VeskTerm veskVariableUse(const SyntNode* node, BOOL receives) {
  VeskTerm t = {nullptr, veskTypeI, VeskModeIn};
  if (!node) return t;
  if (node->kind == SYNT_INDEX) return veskIndexUse(node);
  if (node->kind == SYNT_DOT) return veskFieldUse(node);
  if (node->kind != SYNT_VARIABLE) {
    veskError(404, node, "invalid field selection");
    return t;
  }
  SyntVarNode* v = (SyntVarNode*)node;
  if (!v->flagA) {
    veskError(416, v, veskFormat("unresolved statement due to lack of context (undefined variable \"%s\"?)", v->name));
    // Declaring the variable after the error gives its later occurrences a mode as well, so the
    // same message is not repeated for them.
    veskDeclareLocal(v, VeskModeOut, veskTypeI);
  }
  // The mode is read only now because the declaration above sets flagA.
  int mode = v->flagA;
  t.type = veskVarType(v);
  VeskCtree* address = veskVarAddress(v);
  // The occurrence that must give an i/o variable its first value, where it is read.
  if (mode == VeskModeIoUnset && !receives) {
    veskError(426, v, "input/output variable has not been initialized");
    return t;
  }
  veskAssignCheck(v, mode);
  t.mode = mode;
  // Logical, Out and IoUnset terms carry the address, to be constrained or stored into; In and
  // File terms carry a load of the value.
  switch (mode) {
    case VeskModeLogical:
    case VeskModeOut:
    case VeskModeIoUnset: t.tree = address; break;
    default: t.tree = veskLoadValue(address, t.type); break;
  }
  return t;
}

void veskDeclarationStatement(const SyntNode* node) {
  // The statement's node kind is used directly as the mode, so the two sets of numbers have to
  // stay in step.
  int mode = node->kind;
  const SyntNode* items = SyntNodeField(node, 0);
  const RtlTypeDesc* type = veskBuildType(SyntNodeField(node, 1), FALSE);
  if (!type) type = veskTypeI;
  const SyntNode* cell = items;
  while (cell) {
    const SyntNode* item = cell->kind == SYNT_COMMA ? SyntNodeField(cell, 0) : cell;
    // The cell moves on before the item is checked, so the continue statements below cannot loop
    // on one item. A cell that is not a comma is the last one.
    cell = cell->kind == SYNT_COMMA ? SyntNodeField(cell, 1) : nullptr;
    if (!item || item->kind != SYNT_VARIABLE) {
      veskError(422, item ? item : node, "variable expected");
      continue;
    }
    SyntVarNode* v = (SyntVarNode*)item;
    if (v->flagA) {
      veskError(403, v, veskFormat("variable \"%s\" already exists", v->name));
      continue;
    }
    if (mode == VeskModeIn) {
      // The variable is declared as Out first, so that veskGenerate has a slot to store its value
      // into.
      veskDeclareLocal(v, VeskModeOut, type);
      VeskTerm out = {veskVarAddress(v), type, VeskModeOut};
      VeskTerm value = veskGenerate(out, item);
      (void)value;
      // Every later occurrence reads the generated value.
      for (SyntVarNode* o = v; o; o = o->prev) o->flagA = VeskModeIn;
      continue;
    }
    if ((mode == VeskModeOut || mode == VeskModeFile) && !v->prev)
      veskError(423, v, "no initial value specified for input/output variable");
    veskDeclareLocal(v, mode, type);
  }
}

void veskQueryResult(SyntVarNode* v) {
  int mode = v->flagA;
  const RtlTypeDesc* type = veskVarType(v);
  VeskCtree* address = veskVarAddress(v);
  VeskCtree* name = veskStringOperand(v->name);
  VeskCtree* call;
  // A logical variable is printed from its cell, not from a loaded value, since it may hold no
  // plain value.
  if (mode == VeskModeLogical) {
    VeskCtree* args[3] = {veskTypeOperand(type), name, address};
    call = veskRtlCall(RtlOrd_TpriresL, 3, args);
  } else if (mode == VeskModeIn || mode == VeskModeOut || mode == VeskModeFile || mode == VeskModeIoUnset) {
    // An i/o variable is printed with the value its assignments left.
    VeskCtree* value = veskLoadValue(address, type);
    // The R routine takes only name and value; the general one needs the type descriptor in front.
    if (veskKind(type) == RtlKindR) {
      VeskCtree* args[2] = {name, value};
      call = veskRtlCall(RtlOrd_priresrv, 2, args);
    } else {
      VeskCtree* args[3] = {veskTypeOperand(type), name, value};
      call = veskRtlCall(RtlOrd_TpriresV, 3, args);
    }
  } else {
    veskError(423, v, veskFormat("variable \"%s\" is not initialized", v->name));
    return;
  }
  // The routine scope's last list runs after the end-of-scope labelling, oldest first.
  VeskScope* s = veskRoutine.scope;
  while (s->outer && s->outer->depth >= 0) s = s->outer;
  // Calls are put at the head, so for results x and then y the list holds y before x, and running
  // it oldest first prints x first.
  call->link = (DWORD)(ULONG_PTR)s->wake;
  s->wake = call;
}
