// Terms: literals, named constants, variables, function calls and arithmetic, translated without
// context or against an expected type and mode, made values or logical variables, and stored
// into destinations.
#include <cstring>
#include <vector>

#include "analyser.h"
#include "veskint.h"

namespace {

VeskTerm none(void) {
  VeskTerm t = {nullptr, veskTypeI, VeskModeIn};
  return t;
}

VeskTerm value(VeskCtree* tree, const RtlTypeDesc* type) {
  VeskTerm t = {tree, type, VeskModeIn};
  return t;
}

const RtlTypeDesc* payloadType(const VeskSymbNode* s) {
  const RtlTypeDesc* t;
  std::memcpy(&t, (const BYTE*)s + 30, sizeof t);
  return t;
}

// A name called as a function that gives no value (a routine that is not a function, a type, a
// constant): the term is dropped.
VeskTerm notAFunction(const SyntNode* name, const SyntNode* node) {
  veskError(419, node, veskFormat("\"%s\" is not a function", SyntNodeText(name)));
  return none();
}

VeskTerm functionCall(const SyntNode* node, const RtlTypeDesc* expected) {
  const SyntNode* name = SyntNodeField(node, 0);
  const SyntNode* args = SyntNodeField(node, 1);
  VeskSymbNode* s = veskLookup(name);
  if (!s) {
    veskError(415, name, veskFormat("unknown identifier \"%s\"", SyntNodeText(name)));
    return none();
  }
  if (s->flags & VeskSymbPlaceholder) return none();
  if (s->kind == VeskSymbTypedConst) {
    // A(i) of an array constant indexes it in the module data.
    VeskTerm base = veskNamedConstant(s);
    int k = veskKind(base.type);
    if (k == RtlKindArray || k == RtlKindInjArray || k == RtlKindS) return veskIndexTerm(base, name, args, node);
    return notAFunction(name, node);
  }
  if (s->kind == VeskSymbProc && s->module != 0) return notAFunction(name, node);
  if (s->kind == VeskSymbProc) {
    if (!args) {
      veskError(409, node, "argument(s) missing");
      return none();
    }
    return veskBuiltinFunction(s, expected, args, node);
  }
  if (s->kind == VeskSymbFunction) {
    DWORD convention = 0;
    LONG n = 0;
    const VeskSymbParam* params = veskRoutineParams(s, &convention, &n);
    const RtlTypeDesc* type;
    std::memcpy(&type, &params[n - 1].type, sizeof type);
    VeskTerm out = veskNewTemp(VeskModeOut, type);
    veskCall(args, s, &out, node);
    return value(veskLoadValue(out.tree, type), type);
  }
  if (s->kind == VeskSymbTag || s->kind == VeskSymbType) return veskUnionAs(s, expected, VeskModeIn, nullptr, args, node);
  return notAFunction(name, node);
}

VeskTerm named(const SyntNode* node, const RtlTypeDesc* expected, int mode) {
  VeskSymbNode* s = veskLookup(node);
  if (!s) {
    veskError(415, node, veskFormat("unknown identifier \"%s\"", SyntNodeText(node)));
    return none();
  }
  if (s->module == 0 && std::strcmp(SyntNodeText(node), "Nil") == 0) {
    if (!expected) {
      veskError(416, node, "ambiguous variable type");
      return none();
    }
    if (expected->kind == RtlKindList) {
      // The list pointer itself: 0 is Nil.  The caller compares or stores it.
      return value(veskCtConstI(0), expected);
    }
    if (expected == veskTypeU) {
      VeskTerm zero = value(veskCtConstI(0), veskTypeI);
      return veskConvert(zero, veskTypeU, 0, node);
    }
    veskError(416, node, "incorrect use of the identifier \"Nil\"");
    return none();
  }
  switch (s->kind) {
    case VeskSymbIntConst:
    case VeskSymbRealConst:
    case VeskSymbL32Const:
    case VeskSymbTypedConst:
    case VeskSymbNamedConst: return veskNamedConstant(s);
    case VeskSymbTag: return veskUnionAs(s, expected, mode == VeskModeLogical ? mode : VeskModeIn, nullptr, nullptr, node);
    default: break;
  }
  veskError(418, node, veskFormat("incorrect use of the identifier \"%s\"", SyntNodeText(node)));
  return none();
}

// a + b of two strings (sappendv) or two list values (appendv) into a new value slot.
VeskTerm concatenate(VeskTerm l, VeskTerm r, const SyntNode* node) {
  if (!l.tree || !r.tree) return none();
  BOOL text = veskKind(l.type) == RtlKindS;
  if (l.mode == VeskModeFile) l.mode = VeskModeIn;
  if (r.mode == VeskModeFile) r.mode = VeskModeIn;
  if (text) {
    if (l.mode == VeskModeLogical) l = veskLabel(l, node);
    if (r.mode == VeskModeLogical)
      veskFatal(419, SyntNodeField(node, 1),
                "unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = x1 + x2\"");
    if (!l.tree) return none();
    VeskCtree* slot = veskNewSlot(4);
    VeskCtree* a[3] = {l.tree, r.tree, slot};
    for (int i = 0; i < 2; i++)
      a[i] = veskStringData(a[i]);
    veskPush(veskRtlCall(RtlOrd_sappendv, 3, a));
    return value(veskLoadValue(slot, veskTypeS), veskTypeS);
  }
  if (l.mode == VeskModeLogical) {
    veskError(419, node, "unsupported feature, please use syntax \"Append(x1,x2,y)\" instead of \"y = x1 + x2\"");
    return none();
  }
  r = veskTermValue(r, l.type, node);
  if (!r.tree) return none();
  VeskCtree* slot = veskNewSlot(4);
  VeskCtree* a[4] = {veskTypeOperand(l.type), l.tree, r.tree, slot};
  veskPush(veskRtlCall(RtlOrd_appendv, 4, a));
  return value(veskLoadValue(slot, l.type), l.type);
}

// The offset of a pointer in its module's data (0 when it is no data of a module).
DWORD dataOffsetOf(const void* p, DWORD module) {
  DWORD m = 0, ordinal = 0, offset = 0;
  if (!p || !veskResolvePointer(p, &m, &ordinal, &offset, FALSE) || m != module || ordinal != 0) return 0;
  return offset;
}

// _addressof (Name): the address of a routine's entry, or of a type's descriptor, a typed
// constant's value or a relation's data, as an I value.
VeskTerm addressOf(const SyntNode* node) {
  const SyntNode* name = SyntNodeField(node, 0);
  if (!name) return none();
  VeskSymbNode* s = veskLookup(name);
  if (!s) {
    veskError(415, name, veskFormat("undefined symbol \"%s\"", SyntNodeText(name)));
    return none();
  }
  const char* text = SyntNodeText(name);
  if (s->module == 0) {
    veskError(471, name, veskFormat("_addressof: invalid argument \"%s\"", text));
    return none();
  }
  DWORD offset = 0;
  const void* const* payload = (const void* const*)veskPayload(s);
  if (VESK_SYMB_IS_ROUTINE(s->kind) || s->kind == VeskSymbFunction) {
    offset = 0;
  } else if (s->kind == VeskSymbType) {
    offset = dataOffsetOf(payload[0], s->module);
  } else if (s->kind == VeskSymbTypedConst || s->kind == VeskSymbNamedConst) {
    offset = dataOffsetOf(payload[1], s->module);
  } else if (s->kind != VeskSymbRealConst) {
    veskError(471, name, veskFormat("_addressof: invalid argument \"%s\"", text));
    return none();
  }
  return value(veskEntryAddress((int)s->module, (int)s->value, offset), veskTypeI);
}

BOOL isNumericKind(int k, BOOL unary) { return unary ? k <= RtlKindR : (k <= RtlKindS || k == RtlKindList); }

// A term as the operand of an arithmetic operator (a file as its value).
VeskTerm numericOperand(VeskTerm t, const SyntNode* node, BOOL unary) {
  if (t.mode == VeskModeFile) t.mode = VeskModeIn;
  if (!t.tree) return t;
  if (!isNumericKind(veskKind(t.type), unary)) {
    veskError(420, node, "incompatible types (numeric type expected)");
    t.tree = nullptr;
  }
  return t;
}

// One operator of a chain: the left operand l with the right operand r.
VeskTerm operation(const SyntNode* node, VeskTerm l, VeskTerm r) {
  if (node->kind == SYNT_PLUS && veskKind(l.type) == RtlKindS && veskKind(r.type) == RtlKindS) {
    if (l.tree && r.tree && l.tree->kind == VeskCtString && r.tree->kind == VeskCtString) {
      const char* a = (const char*)(ULONG_PTR)l.tree->link;
      const char* b = (const char*)(ULONG_PTR)r.tree->link;
      return value(veskCtConstString(veskJoinStrings(a, b)), veskTypeS);
    }
    return concatenate(l, r, node);
  }
  if (node->kind == SYNT_PLUS && (veskKind(l.type) == RtlKindS || veskKind(l.type) == RtlKindList)) {
    const SyntNode* bad = veskKind(r.type) == veskKind(l.type) ? nullptr : SyntNodeField(node, 1);
    if (bad) {
      veskError(474, bad, veskKind(l.type) == RtlKindS ? "string identifier expected" : "list identifier expected");
      return none();
    }
    return concatenate(l, r, node);
  }
  if (veskKind(l.type) > RtlKindR || veskKind(r.type) > RtlKindR) {
    veskError(420, node, "incompatible types (numeric type expected)");
    return none();
  }
  return veskEnumerationCount(veskArith(node->kind, l, r, node), node);
}

BOOL isOperator(const SyntNode* n) {
  return n && (n->kind == SYNT_PLUS || n->kind == SYNT_MINUS || n->kind == SYNT_SLASH || n->kind == SYNT_STAR ||
               n->kind == SYNT_MOD);
}

// A chain of arithmetic operators, from its innermost left operand up.  The parser builds a sum,
// a difference or a product to the left, one node per operator of the source: the chain is
// walked down once and its operators are translated in a loop (only an operand in parentheses,
// one level of nesting, recurses).
VeskTerm operatorChain(const SyntNode* node) {
  static std::vector<const SyntNode*> chain;  // the operators of the chains being translated
  size_t base = chain.size();
  const SyntNode* n = node;
  for (; isOperator(n); n = SyntNodeField(n, 0)) chain.push_back(n);
  VeskTerm l = veskNumericOperand(n, FALSE);
  for (;;) {
    const SyntNode* op = chain.back();
    chain.pop_back();
    VeskTerm r = veskNumericOperand(SyntNodeField(op, 1), FALSE);
    VeskTerm t = operation(op, l, r);
    if (chain.size() == base) return t;
    l = numericOperand(t, op, FALSE);  // the left operand of the next operator
  }
}

}  // namespace

VeskTerm veskNamedConstant(const VeskSymbNode* s) {
  switch (s->kind) {
    case VeskSymbIntConst: {
      const RtlTypeDesc* t = payloadType(s);
      return value(veskCtConstI((LONG)s->value), t ? t : veskTypeI);
    }
    case VeskSymbRealConst: {
      double d;
      std::memcpy(&d, (const BYTE*)s + 30, sizeof d);
      return value(veskCtConstR(d), veskTypeR);
    }
    case VeskSymbL32Const: {
      LONG v;
      std::memcpy(&v, (const BYTE*)s + 30, sizeof v);
      return value(veskCtConstL32(v), veskTypeL32);
    }
    case VeskSymbTypedConst: {
      // The payload holds the type and then the constant's value word (8 bytes for R): the
      // number itself, or the address of the value's record in the module data.
      const RtlTypeDesc* t = payloadType(s);
      const BYTE* word = (const BYTE*)s + 34;
      int k = veskKind(t);
      if (k == RtlKindR) {
        double d;
        std::memcpy(&d, word, sizeof d);
        return value(veskCtConstR(d), t);
      }
      LONG v;
      std::memcpy(&v, word, sizeof v);
      if (k == RtlKindI) return value(veskCtConstI(v), t);
      if (k == RtlKindL32) return value(veskCtConstL32(v), t);
      if (k == RtlKindS) return value(veskCtConstString((const char*)(ULONG_PTR)v), t);
      return value(veskAddressOperand((const void*)(ULONG_PTR)v), t);
    }
    default: break;
  }
  // A relation or file constant: a reference to the variable.
  const RtlTypeDesc* t = payloadType(s);
  return value(veskFileRecord((VeskSymbNode*)s), t);
}

VeskTerm veskTerm(const SyntNode* node) {
  if (!node) return none();
  switch (node->kind) {
    case SYNT_VARIABLE:
    case SYNT_INDEX:
    case SYNT_DOT: {
      VeskTerm t = veskVariableUse(node);
      if (t.mode == VeskModeOut) t = veskGenerate(t, node);
      return t;
    }
    case SYNT_NAME: return named(node, nullptr, VeskModeIn);
    case SYNT_APPLY: return functionCall(node, nullptr);
    case SYNT_INTEGER: return value(veskCtConstI(SyntNodeWord(node, 0)), veskTypeI);
    case SYNT_BIGINT: {
      const SyntBigNode* b = (const SyntBigNode*)node;
      return value(veskBigOperand(b->signedSize, b->limb), veskTypeL);
    }
    case SYNT_STRING: return value(veskCtConstString(SyntNodeText(node)), veskTypeS);
    case SYNT_REAL: return value(veskCtConstR(SyntNodeReal(node)), veskTypeR);
    case SYNT_LINECONST: {
      // The line of the file, where a long line held as joined pieces counts once.
      int line = static_cast<int>(node->line), column = 0;
      if (sy.document) EdiCalculateFilePosition(sy.document, line, static_cast<int>(node->column), &line, &column);
      return value(veskCtConstI(line + 1), veskTypeI);
    }
    case SYNT_FILECONST: return value(veskCtConstString(sm.sourceName ? sm.sourceName : ""), veskTypeS);
    case SYNT_PREDCONST: {
      const VeskSymbNode* self = veskRoutine.self;
      const char* name = (sm.routineFlags & 0x02) ? "Query" : self && self->name ? self->name : "";
      return value(veskCtConstString(name), veskTypeS);
    }
    case SYNT_PLUS:
    case SYNT_MINUS:
    case SYNT_SLASH:
    case SYNT_STAR:
    case SYNT_MOD: return operatorChain(node);
    case SYNT_NEGATE: {
      VeskTerm r = veskNumericOperand(SyntNodeField(node, 0), TRUE);
      int k = veskKind(r.type);
      VeskTerm zero = value(k == RtlKindR ? veskCtConstR(0.0) : k == RtlKindL ? veskCtConstLFromInt(0)
                            : k == RtlKindL32 ? veskCtConstL32(0) : veskCtConstI(0),
                            k == RtlKindR ? veskTypeR : k == RtlKindL ? veskTypeL : k == RtlKindL32 ? veskTypeL32 : veskTypeI);
      return veskArith(SYNT_MINUS, zero, r, node);
    }
    case SYNT_COMMA:
      veskWarning(556, node, "ambiguous type, assuming U");
      return veskCompoundAs(veskTypeU, VeskModeIn, nullptr, node);
    case SYNT_COLON: return veskCast(node);
    case SYNT_ADDRESSOF: return addressOf(node);
    case SYNT_ANON:
    case SYNT_LISTVAL:
      veskError(416, node, "unresolved statement due to lack of context (ambiguous variable type?)");
      return none();
    default: veskFatal(417, node, "a term expression expected");
  }
}

VeskTerm veskNumericOperand(const SyntNode* node, BOOL unary) { return numericOperand(veskTerm(node), node, unary); }

VeskTerm veskTermAs(const RtlTypeDesc* type, int mode, const VeskTerm* dest, const SyntNode* node) {
  if (!node) return none();
  VeskTerm t;
  switch (node->kind) {
    case SYNT_APPLY: {
      // A union value goes straight into a destination of its union.
      const VeskSymbNode* s = veskLookup(SyntNodeField(node, 0));
      if (s && (s->kind == VeskSymbTag || (s->kind == VeskSymbType && type == veskTypeU)))
        return veskUnionAs(s, type, mode, dest, SyntNodeField(node, 1), node);
      t = functionCall(node, type);
      break;
    }
    case SYNT_ANON:
      if (dest) {
        if (mode == VeskModeLogical || mode == VeskModeOut || mode == VeskModeFile) return none();
        return *dest;
      }
      if (mode == VeskModeLogical) return veskNewTemp(VeskModeLogical, type);
      return veskGenerate(veskNewTemp(VeskModeOut, type), node);
    case SYNT_NAME: {
      const VeskSymbNode* s = veskLookup(node);
      if (s && s->kind == VeskSymbTag && dest) return veskUnionAs(s, type, mode, dest, nullptr, node);
      if (s && s->module == 0 && std::strcmp(SyntNodeText(node), "Nil") == 0 && veskKind(type) == RtlKindList && dest &&
          (mode == VeskModeOut || mode == VeskModeFile)) {
        if (dest->tree) veskNilTest(dest->tree, 0, node);
        return *dest;
      }
      t = named(node, type, mode);
      break;
    }
    case SYNT_VARIABLE: {
      SyntVarNode* v = (SyntVarNode*)node;
      if (!v->flagA) veskImplicitDeclare(type, mode, v);
      // With mode 52 the destination's value flows into the variable (also an i/o destination's,
      // 53); with 50 a logical destination's value does.
      t = veskVariableUse(node, dest && (mode == VeskModeOut || mode == VeskModeFile || mode == VeskModeLogical));
      break;
    }
    case SYNT_INDEX:
    case SYNT_DOT: t = veskVariableUse(node); break;
    case SYNT_LISTVAL:
    case SYNT_COMMA: return veskCompoundAs(type, mode, dest, node);
    case SYNT_NOARGS: veskError(409, node, "argument(s) expected"); return none();
    default:
      if (node->kind > SYNT_NEGATE && node->kind != SYNT_INTEGER && node->kind != SYNT_BIGINT &&
          node->kind != SYNT_STRING && node->kind != SYNT_REAL && node->kind != SYNT_LINECONST &&
          node->kind != SYNT_FILECONST && node->kind != SYNT_PREDCONST && node->kind != SYNT_ADDRESSOF) {
        veskError(417, node, "a term expression expected");
        return none();
      }
      if (veskKind(type) == RtlKindTuple && type && node->kind >= SYNT_INTEGER && node->kind <= SYNT_REAL)
        return veskCompoundAs(type, mode, dest, node);
      t = veskTerm(node);
      break;
  }
  if (!t.tree) return t;
  if (!dest) return mode == VeskModeLogical ? veskTermLogical(t, type, node) : veskTermValue(t, type, node);
  veskTermStore(t, mode, dest, node);
  return t;
}

VeskTerm veskTermValue(VeskTerm t, const RtlTypeDesc* type, const SyntNode* node) {
  if (!t.tree) return t;
  if (t.mode == VeskModeOut) t = veskGenerate(t, node);
  if (t.mode == VeskModeLogical) {
    t = veskLabel(veskNarrowBeforeLabel(t, type, node), node);
  } else if (t.mode == VeskModeFile) {
    t.mode = VeskModeIn;
  }
  if (type) t = veskConvert(t, type, 0, node);
  return t;
}

VeskTerm veskTermLogical(VeskTerm t, const RtlTypeDesc* type, const SyntNode* node) {
  if (!t.tree) return t;
  if (t.mode == VeskModeOut) t = veskGenerate(t, node);
  if (t.mode == VeskModeLogical) {
    if (type) t = veskConvert(t, type, 0, node);
    return t;
  }
  if (type) t = veskConvert(t, type, 4, node);
  // A value becomes a new logical variable constrained equal to it.
  VeskTerm v = veskNewLogicalTemp(type ? type : t.type);
  veskRelate(VeskRelEq, v, t, node);
  return v;
}

void veskTermStore(VeskTerm t, int mode, const VeskTerm* dest, const SyntNode* node) {
  if (!t.tree || !dest || !dest->tree) return;
  VeskTerm d = *dest;
  if (t.mode == VeskModeOut) {
    if (mode == VeskModeIn || mode == VeskModeIoUnset || mode == VeskModeIoDest) {
      t = veskGenerate(t, node);
    } else {
      // The output takes what the destination holds (a value, an i/o value or a logical
      // variable's value): the two change places.
      VeskTerm swap = t;
      t = d;
      d = swap;
      mode = VeskModeIn;
      if (t.mode == VeskModeLogical) {
        veskOutputTakes(d, t, node);
        return;
      }
      if (t.mode == VeskModeFile) t.mode = VeskModeIn;
    }
  }
  const RtlTypeDesc* type = d.type ? d.type : t.type;
  switch (mode) {
    case VeskModeIn:
    case VeskModeIoUnset:
    case VeskModeIoDest:
      if (t.mode == VeskModeLogical) {
        veskIoStore(type, mode, d.tree, t, node);
        return;
      }
      t = veskConvert(t, type, 0, node);
      veskIoStore(type, mode, d.tree, t, node);
      return;
    case VeskModeOut:
    case VeskModeFile:
      // The destination's value (an output's or an i/o variable's) flows into an i/o variable not
      // yet assigned: its first value.
      if (t.mode == VeskModeIoUnset) {
        veskIoStore(t.type, VeskModeIoUnset, t.tree, veskTermValue(d, t.type, node), node);
        return;
      }
      // The destination's value flows into a term that already has one: compared.
      veskRelate(VeskRelEq, d, t, node);
      return;
    case VeskModeLogical:
      if (t.mode == VeskModeIoUnset) {
        veskIoStore(t.type, VeskModeIoUnset, t.tree, d, node);
        return;
      }
      // A value is converted to the variable's type first (a U variable takes a number as U).
      if (t.mode != VeskModeLogical && d.type) t = veskConvert(t, d.type, 4, node);
      veskRelate(VeskRelEq, d, t, node);
      return;
    default:
      veskError(421, node, "operation not supported");
      return;
  }
}
