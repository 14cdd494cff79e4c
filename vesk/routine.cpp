// Routine and query frames: the per-routine reset, the parameters, the prologue with the heap
// mark and the restart labels, the return, and the query as the routine "QueryEntryPoint".
#include <cstring>

#include "analyser.h"
#include "veskint.h"

VeskRoutineState veskRoutine;

namespace {

const char kQueryName[] = "QueryEntryPoint";

VeskCtree* heapTop(void) {
  // The value of the run-time library's heap top (MNEXT, a data export).
  VeskCtree* where = veskDataOperand(0, RtlOrd_MNEXT, 0);
  VeskCtree* load = veskNewCtree(VeskCtIntLoad, 4);
  load->link = (DWORD)(ULONG_PTR)where;
  load->attr = 1;
  return load;
}

// Declares the parameters from the last to the first; returns whether any carries a heap value
// out of a proc or subr.
BOOL declareParameters(const SyntRoutineNode* head, const VeskSymbNode* self) {
  DWORD convention = 0;
  LONG count = 0;
  const VeskSymbParam* params = self ? veskRoutineParams(self, &convention, &count) : nullptr;
  BOOL heapOut = FALSE;
  for (LONG i = head->paramCount - 1; i >= 0; i--) {
    const SyntNode* modeNode = head->params[i];
    if (!modeNode) continue;
    SyntVarNode* var = (SyntVarNode*)SyntNodeField(modeNode, 0);
    int mode = modeNode->kind;
    const RtlTypeDesc* type = nullptr;
    if (params && i < count) {
      std::memcpy(&type, &params[i].type, sizeof type);
    } else {
      type = veskBuildType(SyntNodeField(modeNode, 1), FALSE);
    }
    if (!type) type = veskTypeI;
    if (veskCarriesHeapOut(mode, type)) heapOut = TRUE;
    if (var && var->h.kind == SYNT_VARIABLE) veskDeclareParameter(var, mode, type);
  }
  return heapOut;
}

struct Entry {
  BOOL leaf;
};
Entry gEntry;

int predBody(void) {
  SyntRoutineNode* head = (SyntRoutineNode*)sm.input;
  const VeskSymbNode* self = (const VeskSymbNode*)sm.routineSymbol;
  if (!head || head->h.kind < SYNT_PRED || head->h.kind > SYNT_SUBR) return 0;
  VeskScope outermost, top;
  DWORD kind = head->h.kind;
  // A public proc or subr can be called from outside the compiled modules (a C caller of the
  // module's header): the code generator gives it the register-keeping entry for them.
  BOOL outside = kind != SYNT_PRED && self && (self->flags & VeskSymbPublic) && !(self->flags & VeskSymbExternal);
  veskRoutineBegin(kind, outside ? 0x80 : 0, &outermost);
  veskRoutine.head = &head->h;
  veskRoutine.self = self;
  if (gEntry.leaf) sm.labelCount = 2;
  veskScopeOpen(&top, &head->h);
  veskArmOpen(nullptr);
  BOOL heapOut = declareParameters(head, self);
  sm.paramBytes = veskRoutine.total;
  veskRoutine.total += 8;
  if (kind == SYNT_PRED) {
    sm.callFlags |= 1;
    veskStatement(head->body);
    veskRoutineEnd(nullptr);
    return 1;
  }
  VeskCtree* mark = nullptr;
  if (!gEntry.leaf && (!heapOut || (sm.veskflags & VeskOptHeapRecalc))) mark = veskNewSlot(4);
  // The body into a list of its own; the prologue goes in front of it.
  VeskCtree* before = veskBuild.statements;
  veskBuild.statements = nullptr;
  veskStatement(head->body);
  VeskCtree* body = veskBuild.statements;
  veskBuild.statements = before;
  if (mark) veskPush(veskAssignNode(mark, heapTop()));
  veskLabelStatement(VeskCtStmtLabel, 1);
  if (!gEntry.leaf) {
    if (veskRoutine.mark2) veskPush(veskAssignNode(veskRoutine.mark2, heapTop()));
    veskLabelStatement(VeskCtStmtLabel, 2);
  }
  veskBuild.statements = veskListAppend(body, veskBuild.statements);
  VeskCtree* keep = mark;
  if (sm.veskflags & VeskOptHeapRecalc) {
    if (mark && veskHeapRecalc(mark) > 0) keep = nullptr;
  }
  if (heapOut) keep = nullptr;
  veskRoutineEnd(keep);
  return 1;
}

// The query's destination: a string redirects the results; a name collects them into a
// relation or file constant.
int queryBody(void) {
  SyntCollectorNode* q = (SyntCollectorNode*)sm.input;
  if (!q) return 0;
  sm.routineNumber = -1;
  sm.paramBytes = 0;
  const SyntNode* dest = q->destination;
  DWORD kind = SYNT_SUBR;
  if ((q->h.kind == SYNT_ALL || q->h.kind == SYNT_ONE) && !(dest && dest->kind == SYNT_NAME)) kind = SYNT_PRED;
  VeskScope outermost, top;
  veskRoutineBegin(kind, 0x02 | 0x04, &outermost);
  veskRoutine.head = &q->h;
  // The routine symbol: a public pred of the caller-cleans convention without parameters.
  VeskSymbNode* s = veskDefineHidden(kQueryName, VeskSymbPred, 1, 8);
  s->flags |= VeskSymbPublic;
  s->line = (unsigned)q->h.line;
  s->column = (unsigned)q->h.column;
  DWORD convention = VeskConvCdecl, none = 0;
  std::memcpy(veskPayload(s), &convention, 4);
  std::memcpy(veskPayload(s) + 4, &none, 4);
  sm.routineSymbol = s;
  veskRoutine.self = s;
  veskScopeOpen(&top, &q->h);
  veskArmOpen(nullptr);
  veskRoutine.total += 8;
  if (dest && dest->kind == SYNT_NAME) {
    VeskSymbNode* d = veskLookup(dest);
    if (!d) {
      veskError(415, dest, veskFormat("undefined symbol \"%s\"", SyntNodeText(dest)));
    } else if (d->kind != VeskSymbNamedConst) {
      veskError(411, dest, "file type expected");
    } else {
      // The results are collected into the relation or file that the constant names: it is
      // opened (and emptied) for the query and closed however the collection ends.
      const RtlTypeDesc* fileType = *(const RtlTypeDesc* const*)veskPayload(d);
      int firstOpen = veskRoutine.openFileCount;
      VeskCtree* handle = veskFileArgument(fileType, dest);
      if (handle) veskCollectorIntoFile(&q->h, fileType, handle);
      veskCloseFiles(firstOpen);
    }
    veskRoutineEnd(nullptr);
    return 1;
  }
  if (dest && dest->kind == SYNT_STRING) {
    VeskCtree* file = veskStringOperand(SyntNodeText(dest));
    veskPush(veskRtlCall(RtlOrd_resredir, 1, &file));
  }
  VeskCtree* empty = veskNewCtree(VeskCtStackKind, 4);
  VeskCtree* force = veskRtlCall(RtlOrd_Zqpred_ForceParams, 1, &empty);
  force->link = (DWORD)(ULONG_PTR)top.end;
  top.end = force;
  veskStatement(q->body);
  // The results, printed after the end-of-scope labelling, in the order of the query's list.
  for (LONG i = 0; i < q->count; i++) {
    SyntVarNode* v = (SyntVarNode*)q->vars[i];
    if (v && v->h.kind == SYNT_VARIABLE) veskQueryResult(v);
  }
  veskRoutineEnd(nullptr);
  return 1;
}

int runRoutine(BOOL leaf) {
  if (!veskTablesEnsure() || !sm.module || !sm.input) return 0;
  sm.callFlags = leaf ? 2 : 0;
  gEntry.leaf = leaf;
  LONG errors = sy.errorCount;
  int r = veskRunEntry(predBody, 1);
  return r && sy.errorCount == errors ? 1 : 0;
}

}  // namespace

BOOL veskCarriesHeapOut(int mode, const RtlTypeDesc* type) {
  if (!type) return FALSE;
  int k = type->kind;
  if (mode == VeskModeOut) return k == RtlKindL || (k >= RtlKindS && k <= RtlKindRelation);
  if (mode == VeskModeFile) return (type->flags & RtlTypeVarSize) != 0;
  return FALSE;
}

void veskRoutineBegin(DWORD kind, DWORD flags, VeskScope* outermost) {
  std::memset(&veskRoutine, 0, sizeof veskRoutine);
  veskBuild.statements = nullptr;
  veskBuild.term = nullptr;
  veskBuild.failLabel = kind == SYNT_PRED ? -1 : 0;
  sm.labelCount = kind == SYNT_PRED ? 0 : 3;
  sm.routineFlags = (kind == SYNT_PROC ? 0x01 : kind == SYNT_SUBR ? 0x11 : 0) | flags;
  sm.frameBytes = 0;
  sm.scopeCount = 0;
  sm.paramBytes = 0;
  sm.paramList = nullptr;
  sm.statements = nullptr;
  veskRoutine.kind = kind;
  veskRoutine.conditionDepth = -1;
  std::memset(outermost, 0, sizeof *outermost);
  outermost->depth = -1;
  veskRoutine.scope = outermost;
}

void veskRoutineEnd(VeskCtree* mark) {
  VeskCtree* list = veskArmClose(1);
  veskScopeClose(list);
  if (veskRoutine.kind == SYNT_PRED) {
    veskPush(veskNewCtree(VeskCtStmtPredReturn, 4));
  } else {
    VeskCtReturn* r = (VeskCtReturn*)veskNewCtree(VeskCtStmtReturn, (int)sizeof(VeskCtReturn) - 4);
    r->heapMark = mark;
    r->label = 0;
    veskPush(&r->h);
  }
  sm.statements = veskReverseStatements(veskBuild.statements);
  veskBuild.statements = nullptr;
  sm.frameBytes = veskRoutine.total - sm.paramBytes - 8;
  // The code generator takes the relocation records of the routine's tables from the heap, where
  // it cannot restart the unit: they are made sure of here, where a full heap still restarts it.
  DWORD heap = veskHeapMark();
  veskAllocHeap(veskRoutine.tableRelocs * (DWORD)sizeof(VeskReloc));
  veskHeapRelease(heap);
}

int veskHeapRecalc(VeskCtree* mark) {
  const SyntRoutineNode* head = (const SyntRoutineNode*)veskRoutine.head;
  const VeskSymbNode* self = veskRoutine.self;
  if (!head || !self) return 0;
  DWORD convention = 0;
  LONG count = 0;
  const VeskSymbParam* params = veskRoutineParams(self, &convention, &count);
  VeskCtree* triples[3 * (SYNT_MAX_PARAMS + 1)];
  int n = 0;
  BOOL simple = TRUE;
  for (LONG i = count - 1; i >= 0 && i < head->paramCount; i--) {
    const RtlTypeDesc* type;
    std::memcpy(&type, &params[i].type, sizeof type);
    int mode = (int)params[i].mode;
    if (!veskCarriesHeapOut(mode, type)) continue;
    const SyntVarNode* v = (const SyntVarNode*)SyntNodeField(head->params[i], 0);
    VeskCtree* slot = v ? veskVarAddress(v) : nullptr;
    if (slot && slot->kind == VeskCtDerefKind) slot = (VeskCtree*)(ULONG_PTR)slot->link;
    triples[3 * n] = veskTypeOperand(type);
    triples[3 * n + 1] = slot;
    triples[3 * n + 2] = veskCtConstI(mode);
    if (type->kind != RtlKindS && type->kind != RtlKindL) simple = FALSE;
    n++;
  }
  if (n == 0) return 0;
  int ordinal;
  if (simple) ordinal = RtlOrd_HeapRecalcSimple;
  else if (sm.veskflags & VeskOptHeapRecalcMax) ordinal = RtlOrd_HeapRecalc;
  else return 0;
  VeskCtree* args[2 + 3 * (SYNT_MAX_PARAMS + 1)];
  args[0] = veskLoadValue(mark, veskTypeI);
  args[1] = veskCtConstI(n);
  // In parameter order: the triples were collected from the last parameter.
  for (int j = 0; j < n; j++)
    for (int k = 0; k < 3; k++) args[2 + 3 * j + k] = triples[3 * (n - 1 - j) + k];
  VeskCtCall* call = (VeskCtCall*)veskRtlCall(ordinal, 2 + 3 * n, args);
  call->adjust = 12 * n + 8;
  veskPush(&call->h);
  return n;
}

VeskCtree* veskListAppend(VeskCtree* list, VeskCtree* tail) {
  if (!list) return tail;
  VeskCtree* last = list;
  while (last->link) last = (VeskCtree*)(ULONG_PTR)last->link;
  last->link = (DWORD)(ULONG_PTR)tail;
  return list;
}

VeskCtree* veskListReverse(VeskCtree* list, VeskCtree* tail) {
  while (list) {
    VeskCtree* next = (VeskCtree*)(ULONG_PTR)list->link;
    list->link = (DWORD)(ULONG_PTR)tail;
    tail = list;
    list = next;
  }
  return tail;
}

int __cdecl VeskPred(void) { return runRoutine(FALSE); }

int __cdecl VeskPredLeaf(void) { return runRoutine(TRUE); }

int __cdecl VeskQuery(void) {
  if (!veskTablesEnsure() || !sm.module || !sm.input) return 0;
  veskTablesEmpty();
  veskOwnModule()->symbols = nullptr;
  veskSymbolIndexForget(sm.module);
  sm.callFlags = 0;
  LONG errors = sy.errorCount;
  int r = veskRunEntry(queryBody, 1);
  return r && sy.errorCount == errors ? 1 : 0;
}
