// Built-in routines of the run-time library that take arguments of several types: the
// constraints over several logical variables, printing and pausing, lengths, sorting, reversing,
// joining, duplicating, square roots and parity, as statements and (where they give a value) as
// functions inside terms.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

enum {
  kDupl = 10,
  kLen = 11,
  kSortAscending = 17,
  kSortDescending = 18,
  kReverse = 19,
  kAppend = 135,
  kIsEven = 194,
  kIsOdd = 195,
  kSqrt = 200,
  kDbPut = 92,
  kDbGet = 93,
  kDbDelete = 94,
  kDbRewind = 95,
  kDbEof = 96,
  kDbSkip = 97,
  kDbTruncate = 98,
  kDbAccess = 99,
  kDbEofSet = 100,
  kDbInsert = 101,
  kDbFlush = 104,
  kDbSeek = 120,
  kDbSeekLast = 128,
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
  if (args && args->kind == SYNT_NOARGS) {
    veskError(409, node, veskFormat("missing arguments for \"%s\" ", name));
    return;
  }
  int n = items(args, list, SYNT_MAX_NAMES);
  VeskTerm vars[SYNT_MAX_NAMES] = {};
  BOOL failed = FALSE;
  for (int i = 0; i < n; i++) {
    const SyntNode* a = list[i];
    // A variable, or an element or field of one (a(0), p.x).
    if (!veskIsVariableForm(a)) {
      if (n > 1) veskError(476, a ? a : node, veskFormat("logical variable expected in \"%s\" ", name));
      else veskError(409, node, veskFormat("missing arguments for \"%s\" ", name));
      failed = TRUE;
      continue;
    }
    if (a->kind == SYNT_VARIABLE) {
      SyntVarNode* v = (SyntVarNode*)a;
      if (!v->flagA && i > 0 && vars[0].tree) veskImplicitDeclare(vars[0].type, VeskModeLogical, v);
      if (!v->flagA) {
        veskError(476, a, veskFormat("logical variable expected in \"%s\" ", name));
        failed = TRUE;
        continue;
      }
    }
    vars[i] = veskVariableUse(a);
    if (!vars[i].tree) {
      failed = TRUE;
      continue;
    }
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
      if (veskSameSynt(list[j], a))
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
      VeskCtree* a[2] = {veskTypeOperand(t.type), veskLogicalOperand(t, list[i])};
      veskPush(veskRtlCall(RtlOrd_tprintl, 2, a));
    } else if (veskKind(t.type) == RtlKindR) {
      VeskCtree* a = t.tree;
      veskPush(veskRtlCall(RtlOrd_printrv, 1, &a));
    } else {
      VeskCtree* value = t.tree;
      value = veskStringData(value);
      VeskCtree* a[2] = {veskTypeOperand(t.type), value};
      veskPush(veskRtlCall(RtlOrd_TprintV, 2, a));
    }
  }
}


VeskTerm noTerm(void) {
  VeskTerm t = {nullptr, veskTypeU, VeskModeIn};
  return t;
}

VeskTerm valueTerm(VeskCtree* tree, const RtlTypeDesc* type) {
  VeskTerm t = {tree, type, VeskModeIn};
  return t;
}

// A value as a call operand: a string constant becomes a reference to its pooled text.
VeskCtree* operand(VeskTerm t) { return veskStringData(t.tree); }

// The value of an argument translated without context: an unbound output is generated, a
// logical variable labelled.
VeskTerm valueOf(const SyntNode* node) {
  VeskTerm t = veskTerm(node);
  return veskTermValue(t, nullptr, node);
}

// The result of a built-in in its slot: in the statement form it flows into the last argument
// (as an output of the call); the value is the function form's term.
VeskTerm deliver(const RtlTypeDesc* type, VeskCtree* result, const SyntNode* out) {
  VeskTerm v = valueTerm(result, type);
  if (out) veskTermAs(type, VeskModeOut, &v, out);
  return v;
}

VeskTerm deliverSlot(const RtlTypeDesc* type, VeskCtree* slot, const SyntNode* out) {
  return deliver(type, veskLoadValue(slot, type), out);
}

// The call as a test on the failure label (a built-in that can fail) or as a plain statement.
void emit(VeskCtree* call, BOOL test) {
  if (test) veskBranch(call, 0, veskBuild.failLabel);
  else veskPush(call);
}

// The argument list of a statement (need items) or function (need - 1 items) form; 409 with the
// routine's message when too few, 410 when too many.
int arguments(const SyntNode* args, const SyntNode** list, int need, BOOL function, const char* name,
              const SyntNode* node) {
  int want = function ? need - 1 : need;
  int n = args && args->kind != SYNT_NOARGS ? items(args, list, SYNT_MAX_NAMES) : 0;
  if (n < want) {
    veskError(409, node, veskFormat("missing arguments for \"%s\" ", name));
    return 0;
  }
  if (n > want) {
    veskError(410, list[want], "too many arguments");
    return 0;
  }
  return 1;
}

BOOL isArrayKind(int k) { return k == RtlKindArray || k == RtlKindInjArray; }

// Len (x, n) and n = Len (x).
VeskTerm length(const SyntNode* args, BOOL function, const SyntNode* node) {
  const SyntNode* list[SYNT_MAX_NAMES];
  if (!arguments(args, list, 2, function, "Len", node)) return noTerm();
  const SyntNode* out = function ? nullptr : list[1];
  DWORD flags = sm.routineFlags;
  BOOL inCondition = (flags & 0x20) != 0;
  // A plain logical variable is read even inside a condition: its length is no binding.
  if (veskIsPlainVariable(list[0])) sm.routineFlags &= ~0x20u;
  VeskTerm x = veskTerm(list[0]);
  sm.routineFlags = flags;
  if (!x.tree) return noTerm();
  if (x.mode == VeskModeFile) x.mode = VeskModeIn;
  int k = veskKind(x.type);
  BOOL logical = x.mode == VeskModeLogical;
  if ((k == RtlKindS || k == RtlKindList) && logical && inCondition)
    veskFatal(458, list[0], "logical variables not allowed within \"if\" statement");
  if (k == RtlKindS) {
    if (logical) x = veskLabel(x, list[0]);
    if (!x.tree) return noTerm();
    if (function && x.tree->kind == VeskCtString)
      return valueTerm(veskCtConstI((LONG)std::strlen((const char*)(ULONG_PTR)x.tree->link)), veskTypeI);
    VeskCtree* slot = veskNewSlot(4);
    VeskCtree* a[2] = {operand(x), slot};
    emit(veskRtlCall(RtlOrd_slenv, 2, a), FALSE);
    return deliverSlot(veskTypeI, slot, out);
  }
  if (k == RtlKindList) {
    if (logical && function)
      veskFatal(419, node, "unsupported feature, please use syntax \"Len(x,n)\" instead of \"n = Len(x)\"");
    if (logical) {
      // The length is a logical I variable that the run-time routine constrains: the second
      // argument is matched as a `::` argument before the call, so that what it says of the
      // length bounds the enumeration of lengths.
      VeskCtree* savedAfter = veskRoutine.afterCall;
      veskRoutine.afterCall = nullptr;
      VeskCtree* n = veskLogicalArgument(veskTypeI, out, nullptr);
      if (!n) {
        veskRoutine.afterCall = savedAfter;
        return noTerm();
      }
      VeskCtree* a[3] = {veskTypeOperand(x.type), x.tree, n};
      emit(veskRtlCall(RtlOrd_Zqpred_llenl, 3, a), FALSE);
      veskSpliceAfterCall(savedAfter);
      VeskTerm t = {n, veskTypeI, VeskModeLogical};
      return t;
    }
    VeskCtree* slot = veskNewSlot(4);
    VeskCtree* a[2] = {x.tree, slot};
    emit(veskRtlCall(RtlOrd_llenv, 2, a), FALSE);
    return deliverSlot(veskTypeI, slot, out);
  }
  if (isArrayKind(k)) {
    LONG fixed = ((const RtlTypeDescArray*)x.type)->length;
    if (fixed >= 0) return deliver(veskTypeI, veskCtConstI(fixed), out);
    if (logical && out && !inCondition) {
      // Len (a, n) with n known fixes the length of a logical open array.
      const SyntNode* o = out;
      BOOL unbound = o->kind == SYNT_VARIABLE && (((const SyntVarNode*)o)->flagA == 0 ||
                                                  ((const SyntVarNode*)o)->flagA == VeskModeOut);
      if (!unbound) {
        VeskTerm n = veskTermAs(veskTypeI, VeskModeIn, nullptr, o);
        if (!n.tree) return noTerm();
        VeskCtree* a[2] = {x.tree, n.tree};
        emit(veskRtlCall(RtlOrd_flen, 2, a), FALSE);
        return n;
      }
    }
    return deliver(veskTypeI, veskArrayCount(x), out);
  }
  veskError(412, list[0], "invalid type of \"Len\" argument");
  return noTerm();
}

// Append (x1, x2, y) and y = Append (x1, x2): lists and strings.
// The first argument of a function form: a term that is no variable goes against the expected
// type when the caller gives one of the kinds the built-in takes (so that Nil or a comma list
// has a type); anything else without context (a variable keeps its own type and mode).
VeskTerm firstArgument(const SyntNode* arg, const RtlTypeDesc* expected, BOOL array) {
  int k = expected && !veskIsVariableForm(arg) ? veskKind(expected) : -1;
  if (k == RtlKindS || k == RtlKindList || (array && isArrayKind(k))) return veskTermAs(expected, VeskModeIn, nullptr, arg);
  return veskTerm(arg);
}

VeskTerm append(const SyntNode* args, BOOL function, const SyntNode* node, const RtlTypeDesc* expected) {
  const SyntNode* list[SYNT_MAX_NAMES];
  if (!arguments(args, list, 3, function, "Append", node)) return noTerm();
  VeskTerm x1 = function ? firstArgument(list[0], expected, FALSE) : veskTerm(list[0]);
  if (!x1.tree) return noTerm();
  if (x1.mode == VeskModeOut) x1 = veskGenerate(x1, list[0]);
  if (x1.mode == VeskModeFile) x1.mode = VeskModeIn;
  int k = veskKind(x1.type);
  if (k != RtlKindList && k != RtlKindS) {
    veskError(412, list[0], "incorrect argument type for \"Append\"");
    return noTerm();
  }
  BOOL logical = x1.mode == VeskModeLogical;
  if (logical && function) {
    veskError(419, node, "unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = Append(x1,x2)\"");
    return noTerm();
  }
  if (logical && k == RtlKindS) {
    x1 = veskLabel(x1, list[0]);
    logical = FALSE;
  }
  const RtlTypeDesc* type = x1.type;
  if (!x1.tree) return noTerm();
  const SyntNode* out = function ? nullptr : list[2];
  if (logical) {
    // The three lists are logical cells of the run-time routine, each matched as a `::` argument
    // before the call: what is known of the result bounds the enumeration of the splits.
    VeskCtree* savedAfter = veskRoutine.afterCall;
    veskRoutine.afterCall = nullptr;
    VeskCtree* x2 = veskLogicalArgument(type, list[1], out);
    VeskCtree* y = x2 ? veskLogicalArgument(type, out, nullptr) : nullptr;
    if (!y) {
      veskRoutine.afterCall = savedAfter;
      return noTerm();
    }
    VeskCtree* a[4] = {veskTypeOperand(type), x1.tree, x2, y};
    emit(veskRtlCall(RtlOrd_Zqpred_appendl, 4, a), FALSE);
    veskSpliceAfterCall(savedAfter);
    VeskTerm t = {y, type, VeskModeLogical};
    return t;
  }
  VeskTerm x2 = veskTermAs(type, VeskModeIn, nullptr, list[1]);
  if (!x2.tree) return noTerm();
  VeskCtree* slot = veskNewSlot(4);
  if (k == RtlKindS) {
    VeskCtree* a[3] = {operand(x1), operand(x2), slot};
    emit(veskRtlCall(RtlOrd_sappendv, 3, a), FALSE);
  } else {
    VeskCtree* a[4] = {veskTypeOperand(type), x1.tree, x2.tree, slot};
    emit(veskRtlCall(RtlOrd_appendv, 4, a), FALSE);
  }
  return deliverSlot(type, slot, out);
}

// RtlSortAscending, RtlSortDescending and RtlReverse of a string, list or array value.
VeskTerm reorder(int which, const SyntNode* args, BOOL function, const SyntNode* node, const RtlTypeDesc* expected) {
  const SyntNode* list[SYNT_MAX_NAMES];
  const char* name = which == kReverse ? "RtlReverse" : "SortAscending/SortDescending";
  if (!arguments(args, list, 2, function, name, node)) return noTerm();
  VeskTerm x = function ? firstArgument(list[0], expected, TRUE) : veskTerm(list[0]);
  x = veskTermValue(x, nullptr, list[0]);
  if (!x.tree) return noTerm();
  int k = veskKind(x.type);
  if (k != RtlKindS && k != RtlKindList && !isArrayKind(k)) {
    veskError(412, list[0], which == kReverse ? "incorrect argument type for \"RtlReverse\"" : "incorrect argument type for \"Sort\"");
    return noTerm();
  }
  int ordinal = which == kReverse ? RtlOrd_RTLReverseT : which == kSortAscending ? RtlOrd_SortAscending : RtlOrd_SortDescending;
  VeskCtree* slot = veskNewSlot(4);
  VeskCtree* a[3] = {veskTypeOperand(x.type), operand(x), slot};
  emit(veskRtlCall(ordinal, 3, a), FALSE);
  return deliverSlot(x.type, slot, function ? nullptr : list[1]);
}

// _Sqrt (x, y) and y = _Sqrt (x): fails for a negative x.
VeskTerm squareRoot(const SyntNode* args, BOOL function, const SyntNode* node) {
  const SyntNode* list[SYNT_MAX_NAMES];
  if (!arguments(args, list, 2, function, "_Sqrt", node)) return noTerm();
  VeskTerm x = veskTerm(list[0]);
  if (!x.tree) return noTerm();
  if (x.mode == VeskModeLogical && function) {
    veskError(419, node, "unsupported feature, please use syntax \"_Sqrt(x,y)\" instead of \"y = _Sqrt(x)\"");
    return noTerm();
  }
  x = veskTermValue(x, nullptr, list[0]);
  if (!x.tree) return noTerm();
  int k = veskKind(x.type);
  int ordinal;
  const RtlTypeDesc* type;
  switch (k) {
    case RtlKindI: ordinal = RtlOrd_isqrt; type = veskTypeI; break;
    case RtlKindL32: ordinal = RtlOrd_isqrt; type = veskTypeL32; break;
    case RtlKindL: ordinal = RtlOrd_bigsqrt; type = veskTypeL; break;
    case RtlKindR: ordinal = RtlOrd_rsqrt; type = veskTypeR; break;
    default: veskError(412, list[0], "numeric argument expected for \"_Sqrt\""); return noTerm();
  }
  VeskCtree* slot = veskNewSlot(veskSlotBytes(VeskModeIn, type));
  VeskCtree* a[2] = {operand(x), slot};
  emit(veskRtlCall(ordinal, 2, a), TRUE);
  return deliverSlot(type, slot, function ? nullptr : list[1]);
}

// _IsEven (x), _IsOdd (x): a test of an I, L32 or L value.
void parity(BOOL even, const SyntNode* args, const SyntNode* node) {
  const char* name = even ? "_Even" : "_Odd";
  if (args && args->kind == SYNT_COMMA) {
    veskError(410, node, "too many arguments");
    return;
  }
  if (!args || args->kind == SYNT_NOARGS) {
    veskError(409, node, veskFormat("missing arguments for \"%s\" ", name));
    return;
  }
  VeskTerm x = valueOf(args);
  if (!x.tree) return;
  int k = veskKind(x.type);
  int ordinal;
  if (k == RtlKindI || k == RtlKindL32) ordinal = even ? RtlOrd_heven : RtlOrd_hodd;
  else if (k == RtlKindL) ordinal = even ? RtlOrd_bigeven : RtlOrd_bigodd;
  else {
    veskError(478, args, veskFormat("unsupported variable type in \"%s\" ", name));
    return;
  }
  VeskCtree* a = operand(x);
  emit(veskRtlCall(ordinal, 1, &a), TRUE);
}

// Dupl (n, x, y) and y = Dupl (n, x): an open array of n copies of x.
VeskTerm duplicate(const SyntNode* args, BOOL function, const SyntNode* node) {
  const SyntNode* list[SYNT_MAX_NAMES];
  if (!arguments(args, list, 3, function, "Dupl", node)) return noTerm();
  VeskTerm n = veskTermAs(veskTypeI, VeskModeIn, nullptr, list[0]);
  VeskTerm x = valueOf(list[1]);
  if (!n.tree || !x.tree) return noTerm();
  const RtlTypeDesc* elem = x.type ? x.type : veskTypeI;
  const RtlTypeDesc* type = veskOpenArrayType(RtlKindArray, -1, elem);
  // The run-time routine reads the element through its address: the value is stored first.
  VeskCtree* element = veskNewSlot(veskSlotBytes(VeskModeIn, elem));
  veskPush(veskAssignNode(element, operand(x)));
  VeskCtree* slot = veskNewSlot(4);
  VeskCtree* a[4] = {veskTypeOperand(type), n.tree, slot, element};
  emit(veskRtlCall(RtlOrd_dupl, 4, a), TRUE);
  return deliverSlot(type, slot, function ? nullptr : list[2]);
}


// ---- files ------------------------------------------------------------------------------------

BOOL isRtlExport(const void* p, int ordinal) {
  DWORD module = 0, at = 0, offset = 0;
  return p && veskResolvePointer(p, &module, &at, &offset, FALSE) && module == 0 && (int)at == ordinal;
}

// The address of a file argument's handle, or 0 after an error.  A file variable of mode :.
// is its own; a named file (in a subr only) is opened into a new slot for the call and closed
// after it (an after-call statement).  expected: the parameter's file type, or 0.
VeskCtree* fileArgument(const SyntNode* arg, const RtlTypeDesc* expected, const RtlTypeDesc** type) {
  *type = nullptr;
  if (veskRoutine.kind == SYNT_PRED) {
    veskError(433, arg, "i/o file arguments not allowed in predicates");
    return nullptr;
  }
  if (veskIsVariableForm(arg)) {
    VeskTerm t = veskVariableUse(arg);
    if (!t.tree) return nullptr;
    if (t.mode != VeskModeFile || veskKind(t.type) != RtlKindFile || arg->kind != SYNT_VARIABLE) {
      veskError(411, arg, "file type input/output argument expected");
      return nullptr;
    }
    *type = t.type;
    return veskVarAddress((const SyntVarNode*)arg);
  }
  if (veskRoutine.kind != SYNT_SUBR) {
    veskError(450, arg, "file type input/output argument allowed in \"subr\" only");
    return nullptr;
  }
  if (veskInCondition()) veskFatal(451, arg, "file type input/output argument allowed in \"subr\" only");
  // The file's descriptor and name.
  const RtlTypeDesc* desc = nullptr;
  VeskCtree* name = nullptr;
  VeskCtree* record = nullptr;
  const SyntNode* nameNode = arg;
  if (arg->kind == SYNT_COLON) {
    nameNode = SyntNodeField(arg, 0);
    desc = veskBuildType(SyntNodeField(arg, 1), FALSE);
    if (veskKind(desc) != RtlKindFile || !desc) {
      veskError(411, arg, "file type expected");
      return nullptr;
    }
  }
  if (nameNode && nameNode->kind == SYNT_STRING) {
    name = veskStringOperand(SyntNodeText(nameNode));
  } else if (nameNode && nameNode->kind == SYNT_NAME) {
    VeskSymbNode* sym = veskLookup(nameNode);
    if (!sym) {
      veskError(415, nameNode, veskFormat("unknown identifier \"%s\"", SyntNodeText(nameNode)));
      return nullptr;
    }
    if (sym->kind == VeskSymbNamedConst && !desc) {
      VeskTerm f = veskNamedConstant(sym);
      record = f.tree;
      desc = f.type;
    } else if (sym->kind == VeskSymbTypedConst) {
      VeskTerm f = veskNamedConstant(sym);
      if (veskKind(f.type) != RtlKindS || !f.tree) {
        veskError(412, nameNode, "invalid file i/o argument");
        return nullptr;
      }
      name = veskStringData(f.tree);
    } else {
      veskError(412, nameNode, "invalid file i/o argument");
      return nullptr;
    }
  } else {
    veskError(454, arg, "unexpected argument");
    return nullptr;
  }
  if (!desc) desc = expected;
  if (!record) {
    if (!desc) {
      veskError(411, arg, "file type expected");
      return nullptr;
    }
    // The two-word file record {descriptor, name}, filled before the call.
    record = veskNewSlot(8);
    veskPush(veskAssignNode(record, veskTypeOperand(desc)));
    veskPush(veskAssignNode(veskOffset(record, 4), name));
  }
  *type = desc;
  int mode = isRtlExport(desc, RtlOrd_T_FILEASCII) ? 1 : isRtlExport(desc, RtlOrd_T_FILEBIN) ? 2 : 0;
  VeskCtree* handle = veskNewSlot(4);
  VeskCtree* a[4] = {record, veskCtConstI(mode), veskCtConstI(0), handle};
  int k = veskRoutine.openFileCount;
  if (k == (int)(sizeof veskRoutine.openFiles / sizeof veskRoutine.openFiles[0])) {
    veskError(405, arg, "too many named files in one statement");
    return nullptr;
  }
  // From here on a failure closes the file before it leaves (veskCloseFiles places the label).
  veskBranch(veskRtlCall(RtlOrd_dbopen, 4, a), 0, veskBuild.failLabel);
  veskRoutine.openFiles[k] = handle;
  veskRoutine.openFailLabel[k] = veskBuild.failLabel;
  veskRoutine.openCloseLabel[k] = veskNewLabel();
  veskBuild.failLabel = veskRoutine.openCloseLabel[k];
  veskRoutine.openFileCount = k + 1;
  return handle;
}

void closeFile(VeskCtree* handle) {
  VeskCtree* h = veskLoadValue(handle, veskTypeI);
  veskPush(veskRtlCall(RtlOrd_dbclose, 1, &h));
}

// The record's fields of a file routine, matched from its arguments (a comma list, or one
// structure for the whole record) with the mode; -1 after an error.  A surplus argument is an
// error of its own.
int recordFields(const RtlFieldListHead* fields, int mode, const SyntNode* fieldArgs, VeskCtree** out,
                 const SyntNode* node) {
  const SyntNode* list[SYNT_MAX_NAMES];
  int n = fieldArgs ? items(fieldArgs, list, SYNT_MAX_NAMES) : 0;
  if (n == 0) {
    veskError(409, node, "argument(s) missing");
    return -1;
  }
  if (n > fields->count) {
    veskError(410, list[fields->count], "too many arguments");
    return -1;
  }
  LONG bytes = 0;
  return veskMatchFields(fields, mode, fieldArgs, out, &bytes, node);
}

// DbPut, DbInsert: the fields as inputs behind an empty operand; returns the operand count and
// the bytes they take.
int recordInputs(const RtlFieldListHead* fields, const SyntNode* fieldArgs, VeskCtree** out, LONG* bytes,
                 const SyntNode* node) {
  *bytes = (LONG)fields->size;
  return recordFields(fields, VeskModeIn, fieldArgs, out, node);
}

// DbGet, DbAccess: the record is read into a buffer; its fields then go into the arguments,
// matched as outputs (each into its own output, or into a slot whose value the statements after
// the read give to the argument).
void recordOutputs(int ordinal, VeskCtree* handle, const RtlFieldListHead* fields, const SyntNode* fieldArgs,
                   const SyntNode* node) {
  VeskCtree* saved = veskRoutine.afterCall;
  veskRoutine.afterCall = nullptr;
  VeskCtree* out[SYNT_MAX_NAMES];
  int d = recordFields(fields, VeskModeOut, fieldArgs, out, node);
  if (d < 0) {
    veskRoutine.afterCall = saved;
    return;
  }
  VeskCtree* buffer = veskNewSlot(fields->size < 4 ? 4 : fields->size);
  VeskCtree* a[2] = {handle, buffer};
  veskBranch(veskRtlCall(ordinal, 2, a), 0, veskBuild.failLabel);
  LONG offset = 0;
  for (int i = 0; i < d; i++) {
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    if (out[i]) veskPush(veskAssignNode(out[i], veskLoadValue(veskOffset(buffer, offset), ft)));
    offset += (LONG)veskSlotBytes(VeskModeIn, ft);
  }
  veskSpliceAfterCall(saved);
}

// The key word of DbSeek's first argument: f (the first index) or f.name (the index on that
// field); -2 after an error.
int seekIndex(const SyntNode* arg, const SyntNode** fileNode) {
  *fileNode = arg;
  const char* name = nullptr;
  if (arg && arg->kind == SYNT_DOT) {
    *fileNode = SyntNodeField(arg, 0);
    const SyntNode* n = SyntNodeField(arg, 1);
    name = n ? SyntNodeText(n) : nullptr;
    if (!*fileNode || (*fileNode)->kind != SYNT_VARIABLE || !name) {
      veskError(448, arg, "invalid argument");
      return -2;
    }
  } else if (!arg || arg->kind != SYNT_VARIABLE) {
    veskError(448, arg ? arg : *fileNode, "invalid argument");
    return -2;
  }
  return name ? 0 : -1;  // resolved against the type by the caller
}

VeskCtree* keyBlock(const RtlTypeDesc* fileType, int key, const SyntNode* fieldArgs, VeskCtree** out, int* count,
                    LONG* bytes, const SyntNode* node) {
  const RtlFieldListHead* fields = rtlTypeFields(fileType);
  *count = 0;
  *bytes = 0;
  if (key < 0 || key >= fields->count) return nullptr;
  const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, key));
  const SyntNode* list[SYNT_MAX_NAMES];
  int n = fieldArgs ? items(fieldArgs, list, SYNT_MAX_NAMES) : 0;
  if (n == 0) {
    veskError(409, node, "arguments missing");
    return nullptr;
  }
  if (n > 1) {
    veskError(410, list[1], "too many arguments");
    return nullptr;
  }
  VeskTerm t = veskTermAs(ft, VeskModeIn, nullptr, list[0]);
  if (!t.tree) return nullptr;
  out[0] = operand(t);
  *count = 1;
  *bytes = (LONG)veskSlotBytes(VeskModeIn, ft);
  return out[0];
}

// DbSeek and its variants: dbindex (file, key word, routine value, the key for DbSeek).
void seekRoutine(int value, const SyntNode* first, const SyntNode* rest, const SyntNode* node) {
  const SyntNode* fileNode;
  int which = seekIndex(first, &fileNode);
  if (which == -2) return;
  const RtlTypeDesc* type;
  VeskCtree* at = fileArgument(fileNode, nullptr, &type);
  if (!at) return;
  VeskCtree* handle = veskLoadValue(at, veskTypeI);
  const int* words = (const int*)((const BYTE*)(type + 1) + 4 + 8 + 12 * rtlTypeFields(type)->count);
  int keys = ((const int*)(type + 1))[0];
  int key = -3;
  if (which == -1) {
    if (keys > 0) key = words[0];
  } else {
    const char* name = SyntNodeText(SyntNodeField(first, 1));
    const RtlFieldListHead* fields = rtlTypeFields(type);
    for (int i = 0; i < fields->count; i++) {
      const char* fn = rtlFieldAt(fields, i)->name;
      if (fn && std::strcmp(fn, name) == 0)
        for (int k = 0; k < keys; k++)
          if (words[k] == i) key = i;
    }
  }
  if (key == -3) {
    veskError(449, first, "invalid index");
    return;
  }
  VeskCtree* a[4 + SYNT_MAX_NAMES] = {handle, veskCtConstI(key), veskCtConstI(value)};
  if (value != kDbSeek) {
    if (rest) {
      veskError(410, rest, "too many arguments");
      return;
    }
    a[3] = veskCtConstI(0);
    emit(veskRtlCall(RtlOrd_dbindex, 4, a), TRUE);
    return;
  }
  int count;
  LONG bytes;
  if (!keyBlock(type, key, rest, a + 4, &count, &bytes, node)) return;
  a[3] = veskNewCtree(VeskCtStackKind, 4);
  VeskCtCall* call = (VeskCtCall*)veskRtlCall(RtlOrd_dbindex, 4 + count, a);
  call->adjust = bytes;
  emit(&call->h, TRUE);
}

void fileRoutine(const VeskSymbNode* s, const SyntNode* args, const SyntNode* node) {
  int value = (int)s->value;
  int firstOpen = veskRoutine.openFileCount;
  const SyntNode* first = args && args->kind == SYNT_COMMA ? SyntNodeField(args, 0) : args;
  const SyntNode* rest = args && args->kind == SYNT_COMMA ? SyntNodeField(args, 1) : nullptr;
  if (!first || first->kind == SYNT_NOARGS) {
    veskError(409, node, veskFormat("missing arguments for \"%s\" ", s->name));
    return;
  }
  if (value >= kDbSeek && value <= kDbSeekLast) {
    VeskCtree* savedAfter = veskRoutine.afterCall;
    seekRoutine(value, first, rest, node);
    // A file opened for it is closed however the statement was left (an error included).
    veskCloseFiles(firstOpen);
    veskRoutine.afterCall = savedAfter;
    return;
  }
  const RtlTypeDesc* type;
  VeskCtree* savedAfter = veskRoutine.afterCall;
  veskRoutine.afterCall = nullptr;
  VeskCtree* at = fileArgument(first, nullptr, &type);
  VeskCtree* handle = at ? veskLoadValue(at, veskTypeI) : nullptr;
  if (handle) {
    const RtlFieldListHead* fields = rtlTypeFields(type);
    switch (value) {
      case kDbPut:
      case kDbInsert: {
        VeskCtree* a[2 + SYNT_MAX_NAMES] = {handle, veskNewCtree(VeskCtStackKind, 4)};
        LONG bytes = 0;
        int n = recordInputs(fields, rest, a + 2, &bytes, node);
        if (n < 0) break;
        VeskCtCall* call = (VeskCtCall*)veskRtlCall(value, 2 + n, a);
        call->adjust = bytes;
        emit(&call->h, TRUE);
        break;
      }
      case kDbGet:
      case kDbAccess: recordOutputs(value, handle, fields, rest, node); break;
      case kDbSkip: {
        VeskTerm n = veskTermAs(veskTypeI, VeskModeIn, nullptr, rest);
        if (!rest) veskError(409, node, veskFormat("missing arguments for \"%s\" ", s->name));
        if (!n.tree) break;
        VeskCtree* a[2] = {handle, n.tree};
        emit(veskRtlCall(value, 2, a), TRUE);
        break;
      }
      case kDbFlush: {
        // DbFlush has no export of its own: it is dbindex's operation 104 (the index unused).
        if (rest) {
          veskError(410, rest, "too many arguments");
          break;
        }
        VeskCtree* a[4] = {handle, veskCtConstI(0), veskCtConstI(kDbFlush), veskCtConstI(0)};
        emit(veskRtlCall(RtlOrd_dbindex, 4, a), TRUE);
        break;
      }
      default:
        if (rest) {
          veskError(410, rest, "too many arguments");
          break;
        }
        emit(veskRtlCall(value, 1, &handle), TRUE);
        break;
    }
  }
  veskCloseFiles(firstOpen);
  veskRoutine.afterCall = savedAfter;
}

}  // namespace

void veskCloseFiles(int firstOpen) {
  int n = veskRoutine.openFileCount;
  if (n <= firstOpen) return;
  LONG end = veskNewLabel();
  for (int k = n - 1; k >= firstOpen; k--) closeFile(veskRoutine.openFiles[k]);
  veskLabelStatement(VeskCtStmtJump, end);
  // A failure after file k was opened closes it and every file opened before it.
  for (int k = n - 1; k >= firstOpen; k--) {
    veskLabelStatement(VeskCtStmtLabel, veskRoutine.openCloseLabel[k]);
    closeFile(veskRoutine.openFiles[k]);
  }
  veskBuild.failLabel = veskRoutine.openFailLabel[firstOpen];
  veskLabelStatement(VeskCtStmtJump, veskBuild.failLabel);
  veskLabelStatement(VeskCtStmtLabel, end);
  veskRoutine.openFileCount = firstOpen;
}

VeskCtree* veskFileArgument(const RtlTypeDesc* type, const SyntNode* node) {
  const RtlTypeDesc* got = nullptr;
  VeskCtree* at = fileArgument(node, type, &got);
  if (at && got && type && got != type && (veskTypeCompat(type, got) & 0x80u)) veskError(412, node, "incompatible type");
  return at;
}

void veskBuiltinStatement(const VeskSymbNode* s, const SyntNode* args, const SyntNode* node) {
  switch (s->value) {
    case kAllDifferent: constraint(0, s, args, node); return;
    case kAllAscending: constraint(1, s, args, node); return;
    case kAllDescending: constraint(2, s, args, node); return;
    case kAscending: constraint(3, s, args, node); return;
    case kDescending: constraint(4, s, args, node); return;
    case kPrint:
    case kPause:
      if (args && args->kind == SYNT_NOARGS) {
        veskError(409, node, veskFormat("missing arguments for \"%s\" ", s->name));
        return;
      }
      if (s->value == kPrint) {
        print(args);
        return;
      }
      break;
    case kLen: length(args, FALSE, node); return;
    case kAppend: append(args, FALSE, node, nullptr); return;
    case kSortAscending:
    case kSortDescending:
    case kReverse: reorder((int)s->value, args, FALSE, node, nullptr); return;
    case kSqrt: squareRoot(args, FALSE, node); return;
    case kIsEven:
    case kIsOdd: parity(s->value == kIsEven, args, node); return;
    case kDupl: duplicate(args, FALSE, node); return;
    default:
      if ((s->value >= kDbPut && s->value <= kDbInsert) || s->value == kDbFlush ||
          (s->value >= kDbSeek && s->value <= kDbSeekLast)) {
        fileRoutine(s, args, node);
        return;
      }
      veskError(421, node, veskFormat("Currently unsupported syntax. (\"%s\" is not translated yet)", s->name));
      return;
  }
  // Pause (n).
  VeskTerm t = veskTermAs(veskTypeI, VeskModeIn, nullptr, args);
  if (t.tree) veskPush(veskRtlCall(RtlOrd_Pause, 1, &t.tree));
}

VeskTerm veskBuiltinFunction(const VeskSymbNode* s, const RtlTypeDesc* type, const SyntNode* args, const SyntNode* node) {
  switch (s->value) {
    case kLen: return length(args, TRUE, node);
    case kAppend: return append(args, TRUE, node, type);
    case kSortAscending:
    case kSortDescending:
    case kReverse: return reorder((int)s->value, args, TRUE, node, type);
    case kSqrt: return squareRoot(args, TRUE, node);
    case kDupl: return duplicate(args, TRUE, node);
    default: veskError(419, node, "invalid function call"); return noTerm();
  }
}
