// Built-in routines of the run-time library that take arguments of several types: the
// constraints over several logical variables, printing and pausing.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

enum {
  kAllDifferent = 156,
  kAllAscending = 159,
  kAllDescending = 162,
  kAscending = 165,
  kDescending = 168,
  kPrint = 13,
  kPause = 14
};

// Exports by routine (rows) and element kind (columns I, L, L32, R, S, other, array); 0: none.
const int kConstraint[5][7] = {
    {RtlOrd_halldifferent, RtlOrd_ialldifferent, RtlOrd_l32alldifferent, RtlOrd_ralldifferent,
     RtlOrd_salldifferent, RtlOrd_talldifferent, RtlOrd_aalldifferent},
    {RtlOrd_hallascending, RtlOrd_iallascending, RtlOrd_l32allascending, RtlOrd_rallascending,
     RtlOrd_sallascending, 0, RtlOrd_aallascending},
    {RtlOrd_halldescending, RtlOrd_ialldescending, RtlOrd_l32alldescending, RtlOrd_ralldescending,
     RtlOrd_salldescending, 0, RtlOrd_aalldescending},
    {RtlOrd_hascending, RtlOrd_iascending, RtlOrd_l32ascending, RtlOrd_rascending, RtlOrd_sascending, 0,
     RtlOrd_aascending},
    {RtlOrd_hdescending, RtlOrd_idescending, RtlOrd_l32descending, RtlOrd_rdescending, RtlOrd_sdescending, 0,
     RtlOrd_adescending},
};

int column(int kind) {
  switch (kind) {
    case RtlKindI: return 0;
    case RtlKindL: return 1;
    case RtlKindL32: return 2;
    case RtlKindR: return 3;
    case RtlKindS: return 4;
    case RtlKindWide: return -1;
    default: return 5;
  }
}

int items(const SyntNode* args, const SyntNode** out, int most) {
  int n = 0;
  while (args && args->kind == SYNT_COMMA && n < most - 1) {
    out[n++] = SyntNodeField(args, 0);
    args = SyntNodeField(args, 1);
  }
  if (args) out[n++] = args;
  return n;
}

void constraint(int row, const VeskSymbNode* s, const SyntNode* args, const SyntNode* node) {
  const char* name = s->name;
  const SyntNode* list[SYNT_MAX_NAMES];
  int n = items(args, list, SYNT_MAX_NAMES);
  VeskTerm vars[SYNT_MAX_NAMES];
  BOOL failed = FALSE;
  for (int i = 0; i < n; i++) {
    const SyntNode* a = list[i];
    if (!a || a->kind != SYNT_VARIABLE) {
      if (n > 1) veskError(476, a ? a : node, veskFormat("logical variable expected in \"%s\" ", name));
      failed = TRUE;
      continue;
    }
    SyntVarNode* v = (SyntVarNode*)a;
    if (!v->flagA && i > 0 && vars[0].tree) veskImplicitDeclare(vars[0].type, VeskModeLogical, v);
    if (!v->flagA) {
      veskError(476, a, veskFormat("logical variable expected in \"%s\" ", name));
      failed = TRUE;
      continue;
    }
    vars[i] = veskVariableUse(a);
    if (vars[i].mode != VeskModeLogical) {
      veskError(476, a, veskFormat("logical variable expected in \"%s\" ", name));
      failed = TRUE;
      vars[i].tree = nullptr;
      continue;
    }
    if (i > 0 && vars[0].tree && veskKind(vars[i].type) != veskKind(vars[0].type)) {
      veskError(477, a, veskFormat("variables of different types in \"%s\" ", name));
      failed = TRUE;
    }
    for (int j = 0; j < i; j++)
      if (list[j] && list[j]->kind == SYNT_VARIABLE &&
          std::strcmp(((const SyntVarNode*)list[j])->name, v->name) == 0 &&
          ((const SyntVarNode*)list[j])->scope == v->scope)
        veskWarning(562, a, veskFormat("identical elements detected in \"%s\" (arguments %d, %d)", name, j + 1, i + 1));
  }
  if (failed) return;
  if (n == 1) {
    int k = veskKind(vars[0].type);
    if (k != RtlKindArray && k != RtlKindInjArray) {
      veskError(409, node, veskFormat("missing arguments for \"%s\" ", name));
      return;
    }
    VeskCtree* a = vars[0].tree;
    veskPush(veskRtlCall(kConstraint[row][6], 1, &a));
    return;
  }
  int col = column(veskKind(vars[0].type));
  int ord = col < 0 ? 0 : kConstraint[row][col];
  if (!ord) {
    veskError(478, node, veskFormat("unsupported variable type in \"%s\" ", name));
    return;
  }
  BOOL typed = col == 5;
  int count = n + 2 + (typed ? 1 : 0);
  VeskCtree* args2[SYNT_MAX_NAMES + 3];
  int at = 0;
  if (typed) args2[at++] = veskTypeOperand(vars[0].type);
  args2[at++] = veskCtConstI(n);
  args2[at++] = veskNewCtree(VeskCtStackKind, 4);
  for (int i = 0; i < n; i++) args2[at++] = vars[i].tree;
  VeskCtCall* call = (VeskCtCall*)veskRtlCall(ord, count, args2);
  // The export removes its own arguments; the cells behind the empty operand are the caller's.
  call->adjust = 4 * n;
  veskPush(&call->h);
}

void print(const SyntNode* args) {
  const SyntNode* list[SYNT_MAX_NAMES];
  int n = items(args, list, SYNT_MAX_NAMES);
  for (int i = 0; i < n; i++) {
    VeskTerm t = veskTerm(list[i]);
    if (!t.tree) continue;
    if (t.mode == VeskModeLogical) {
      VeskCtree* a[2] = {veskTypeOperand(t.type), t.tree};
      veskPush(veskRtlCall(RtlOrd_tprintl, 2, a));
    } else if (veskKind(t.type) == RtlKindR) {
      VeskCtree* a = t.tree;
      veskPush(veskRtlCall(RtlOrd_printrv, 1, &a));
    } else {
      VeskCtree* value = t.tree;
      if (value->kind == VeskCtString) value = veskStringOperand((const char*)(ULONG_PTR)value->link);
      VeskCtree* a[2] = {veskTypeOperand(t.type), value};
      veskPush(veskRtlCall(RtlOrd_TprintV, 2, a));
    }
  }
}

}  // namespace

void veskBuiltinStatement(const VeskSymbNode* s, const SyntNode* args, const SyntNode* node) {
  switch (s->value) {
    case kAllDifferent: constraint(0, s, args, node); return;
    case kAllAscending: constraint(1, s, args, node); return;
    case kAllDescending: constraint(2, s, args, node); return;
    case kAscending: constraint(3, s, args, node); return;
    case kDescending: constraint(4, s, args, node); return;
    case kPrint: print(args); return;
    case kPause: {
      VeskTerm t = veskTermAs(veskTypeI, VeskModeIn, nullptr, args);
      if (t.tree) veskPush(veskRtlCall(RtlOrd_Pause, 1, &t.tree));
      return;
    }
    default:
      veskError(421, node, veskFormat("Currently unsupported syntax. (\"%s\" is not translated yet)", s->name));
      return;
  }
}

VeskTerm veskBuiltinFunction(const VeskSymbNode* s, const RtlTypeDesc* type, const SyntNode* args, const SyntNode* node) {
  (void)type;
  (void)args;
  VeskTerm t = {nullptr, veskTypeU, VeskModeIn};
  switch (s->value) {
    case 10:
    case 11:
    case 17:
    case 18:
    case 19:
    case 135:
    case 200:
      veskError(421, node, veskFormat("Currently unsupported syntax. (\"%s\" is not translated yet)", s->name));
      return t;
    default: veskFatal(419, node);
  }
}
