// The collectors all, one, min and max: the collection slot and the collector's two scopes, the
// body translated as a pred whose logical variables are labelled at the end of their scopes, the
// storing call for every solution, and the copy of the found record into the collected variables.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

VeskCtree* call(int ordinal, int n, VeskCtree* const* args) { return veskRtlCall(ordinal, n, args); }

int storingCall(int kind) {
  switch (kind) {
    case SYNT_ALL: return RtlOrd_dball;
    case SYNT_ONE: return RtlOrd_onesol;
    case SYNT_MIN: return RtlOrd_dbmin;
    default: return RtlOrd_dbmax;
  }
}

// The term of a collected variable after the body: its first occurrence in the body carries the
// mode, type and address the body gave it.
VeskTerm collected(const SyntVarNode* v) {
  VeskTerm t = {nullptr, veskVarType(v), v->flagA};
  if (!v->flagA) return t;
  VeskCtree* address = veskVarAddress(v);
  switch (v->flagA) {
    case VeskModeLogical: t.tree = address; break;
    case VeskModeOut:
    case VeskModeIn: t.tree = veskLoadValue(address, t.type); t.mode = VeskModeIn; break;
    default: t.tree = veskLoadValue(address, t.type); t.mode = VeskModeFile; break;
  }
  return t;
}

// The destination of `all ... in d`: a list, relation or file variable of the enclosing scope.
struct Destination {
  SyntVarNode* var = nullptr;
  const RtlTypeDesc* type = nullptr;
  BOOL file = FALSE;
  VeskCtree* handle = nullptr;  // a file opened for the collection: the slot of its handle
};

// The slot that holds the handle of a file destination.
VeskCtree* fileHandleSlot(const Destination& d) { return d.handle ? d.handle : veskVarAddress(d.var); }

Destination allDestination(const SyntNode* d) {
  Destination r;
  if (!d || d->kind != SYNT_VARIABLE) return r;
  r.var = (SyntVarNode*)d;
  // The collection assigns it.
  veskAssignCheck(r.var, r.var->flagA == VeskModeFile ? (int)VeskModeIoUnset : (int)r.var->flagA);
  if (!r.var->flagA) return r;  // declared from the built list type after the body
  const RtlTypeDesc* t = veskVarType(r.var);
  int mode = r.var->flagA;
  int k = veskKind(t);
  if (k == RtlKindFile) {
    if (mode != VeskModeFile && mode != VeskModeIoUnset && mode != VeskModeIoDest)
      veskFatal(411, d, "file type input/output argument expected");
    r.file = TRUE;
    r.type = t;
    return r;
  }
  if (k == RtlKindList || k == RtlKindRelation) {
    if (k == RtlKindRelation) veskError(421, d, "feature not implemented: redirection of results of type \"rel\"");
    if (mode == VeskModeIn || mode == VeskModeFile)
      veskError(439, d, veskFormat("multiple definition of the variable \"%s\"", r.var->name));
    r.type = t;
    return r;
  }
  veskError(412, d, "incompatible type, expected \"list\", \"rel\" or file ID");
  r.var = nullptr;
  return r;
}

// The occurrences of the enclosing scope that receive the found record of one, min and max
// (the collector's variable list, read again in the enclosing scope).
int outerOccurrences(const SyntNode* list, SyntVarNode** out, int most) {
  int n = 0;
  while (list && n < most) {
    const SyntNode* item = list->kind == SYNT_COMMA ? SyntNodeField(list, 0) : list;
    list = list->kind == SYNT_COMMA ? SyntNodeField(list, 1) : nullptr;
    out[n++] = item && item->kind == SYNT_VARIABLE ? (SyntVarNode*)item : nullptr;
  }
  return n;
}

}  // namespace

namespace {

void collect(const SyntNode* node, const Destination* into) {
  const SyntCollectorNode* c = (const SyntCollectorNode*)node;
  int kind = node->kind;
  if (!veskDeterministic())
    veskError(442, node, "\"min\", \"max\", \"all\", \"one\" constructs cannot be used in \"pred\"");
  // The outer scope holds the collection slot and the label where the collection continues;
  // the collector scope inside it holds the body.
  VeskScope outer;
  veskScopeOpen(&outer, nullptr);
  VeskCtree* table = veskNewSlot(4);
  Destination dest;
  if (into) dest = *into;
  else if (kind == SYNT_ALL) dest = allDestination(c->destination);

  DWORD flags = sm.routineFlags;
  LONG fail = veskBuild.failLabel;
  int collectorDepth = veskRoutine.collectorDepth;
  sm.routineFlags = (flags & ~0x31u) | 0x44u;
  veskBuild.failLabel = -1;
  VeskScope inner;
  veskScopeOpen(&inner, node);
  veskRoutine.collectorDepth = inner.depth + 1;
  LONG done = veskNewLabel();
  // Its operands are known once the body has given the collected variables their types.
  VeskCtCall* open = (VeskCtCall*)veskCallNode(0, RtlOrd_Zqpred_allsols, 5);
  veskBranch(&open->h, 0, done);
  veskArmOpen(veskBuild.statements);
  VeskCtree* zero = veskCtConstI(0);
  VeskCtree* force = call(RtlOrd_Zqpred_ForceParams, 1, &zero);
  force->link = (DWORD)(ULONG_PTR)inner.end;
  inner.end = force;
  veskStatement(c->body);
  // The body's end-of-scope work (labelling, then ForceParams) runs before the solution is
  // stored: the storing call and the jump back follow the closed arm.
  veskBuild.statements = veskArmClose(1);

  int n = c->count;
  const int kMost = SYNT_MAX_NAMES;
  const char* names[kMost];
  const RtlTypeDesc* types[kMost];
  const SyntNode* nodes[kMost];
  if (n > kMost) n = kMost;
  for (int i = 0; i < n; i++) {
    const SyntVarNode* v = (const SyntVarNode*)c->vars[i];
    names[i] = v ? v->name : nullptr;
    types[i] = v && v->flagA ? veskVarType(v) : nullptr;
    nodes[i] = v ? &v->h : node;
  }
  if (n == 0) veskFatal(409, node, "list of results/results type mismatch (collecting too few variables)");
  const RtlTypeDesc* type = dest.type;
  if (!type) type = veskResultType(kind == SYNT_ALL ? (BYTE)RtlKindList : (BYTE)RtlKindTuple, n, names, types, nodes);
  if (kind == SYNT_ALL && dest.var && !dest.var->flagA) veskImplicitDeclare(type, VeskModeOut, dest.var);

  // The storing call: the handle, then the record on the stack behind an empty operand.
  const RtlFieldListHead* fields = rtlTypeFields(type);
  VeskCtree* args[2 + kMost];
  // A file collection stores into the file: the handle is the file's, not a table's.
  args[0] = veskLoadValue(dest.file ? fileHandleSlot(dest) : table, veskTypeI);
  args[1] = nullptr;
  LONG bytes = 0;
  int operands = 0;
  if (n == fields->count) {
    for (int i = 0; i < n; i++) {
      const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
      VeskTerm t = collected((const SyntVarNode*)c->vars[i]);
      t = veskTermValue(t, ft, nodes[i]);
      args[2 + i] = t.tree;
    }
    operands = n;
    bytes = (LONG)fields->size;
  } else if (n > fields->count) {
    veskError(412, node, "list of results/results type mismatch (collecting too many variables)");
  } else if (n == 1) {
    // One variable of a tuple type holds the whole record: its fields are stored.
    VeskTerm t = collected((const SyntVarNode*)c->vars[0]);
    if (!veskTupleOfFields(t.type, fields)) {
      veskError(412, nodes[0], "incompatible type");
    } else if (t.tree) {
      LONG values = 0;
      int d = veskMatchStructure(fields, VeskModeIn, t, args + 2, &values, nodes[0]);
      if (d > 0) operands = d, bytes = (LONG)fields->size;
    }
  } else {
    veskError(409, node, "list of results/results type mismatch (collecting too few variables)");
  }
  VeskCtCall* store = (VeskCtCall*)call(storingCall(kind), 2 + operands, args);
  store->adjust = bytes;
  veskPush(&store->h);
  veskLabelStatement(VeskCtStmtJump, -1);

  // The collection's operands.
  VeskCtree* destination = nullptr;
  if (kind == SYNT_ALL) {
    if (dest.var && !dest.file) destination = veskVarAddress(dest.var);
  } else {
    destination = veskNewSlot(4);
  }
  VeskCtree* objective = nullptr;
  if ((kind == SYNT_MIN || kind == SYNT_MAX) && n == 1) {
    const SyntVarNode* v = (const SyntVarNode*)c->vars[0];
    int k = veskKind(types[0]);
    if (v && v->flagA == VeskModeLogical && (k == RtlKindI || k == RtlKindL32 || k == RtlKindL))
      objective = veskVarAddress(v);
  }
  open->args[0] = dest.file ? veskCtConstI(0) : veskTypeOperand(type);
  open->args[1] = dest.file ? fileHandleSlot(dest) : table;
  open->args[2] = objective ? objective : veskCtConstI(0);
  open->args[3] = destination ? destination : veskCtConstI(0);
  open->args[4] = veskCtConstI(kind == SYNT_MAX ? 1 : 0);

  sm.routineFlags = flags;
  veskBuild.failLabel = fail;
  veskRoutine.collectorDepth = collectorDepth;
  veskScopeClose(veskBuild.statements);
  veskLabelStatement(VeskCtStmtLabel, done);
  veskScopeClose(veskBuild.statements);
  if (kind == SYNT_ALL) return;

  // one, min, max: no solution fails; the record's fields go to the enclosing occurrences.
  VeskTerm cell = {veskLoadValue(destination, veskTypeI), veskTypeI, VeskModeIn};
  VeskTerm nil = {veskCtConstI(0), veskTypeI, VeskModeIn};
  VeskCtree* test = veskCompareNode(VeskRelNe, cell, nil, node);
  if (test) veskBranch(test, 0, veskBuild.failLabel);
  SyntVarNode* outs[kMost];
  int m = outerOccurrences(c->destination, outs, kMost);
  if (n == 1 && fields->count != 1) {
    // The one variable holds the whole record.
    if (m > 0 && outs[0]) {
      // A list cell keeps its record 4 bytes in, behind its link: that storage is the value.
      VeskTerm copy = {veskOffset(veskLoadValue(destination, type), 4), type, VeskModeIn};
      veskTermAs(type, VeskModeOut, &copy, &outs[0]->h);
    }
    return;
  }
  LONG offset = 4;
  for (int i = 0; i < fields->count && i < m; i++) {
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    VeskCtree* at = veskOffset(veskDeref(destination), offset);
    offset += (LONG)veskSlotBytes(VeskModeIn, ft);
    if (!outs[i]) continue;
    VeskTerm v = {veskLoadValue(at, ft), ft, VeskModeIn};
    veskTermAs(ft, VeskModeOut, &v, &outs[i]->h);
  }
}

}  // namespace

void veskCollector(const SyntNode* node) { collect(node, nullptr); }

void veskCollectorIntoFile(const SyntNode* node, const RtlTypeDesc* fileType, VeskCtree* handle) {
  Destination d;
  d.type = fileType;
  d.file = TRUE;
  d.handle = handle;
  collect(node, &d);
}
