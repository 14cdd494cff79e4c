// Compound terms: structures and lists built from comma lists, union values, array literals,
// indexing of arrays and strings, field selection, type casts, and the structural comparison of
// parse trees that the warnings about repeated parts use.
#include <cstring>
#include <utility>
#include <vector>

#include "analyser.h"
#include "veskint.h"

namespace {

VeskTerm none(void) {
  VeskTerm t = {nullptr, veskTypeI, VeskModeIn};
  return t;
}

VeskTerm term(VeskCtree* tree, const RtlTypeDesc* type, int mode) {
  VeskTerm t = {tree, type, mode};
  return t;
}

const RtlTypeDesc* symbolType(const VeskSymbNode* s) {
  const RtlTypeDesc* t;
  std::memcpy(&t, (const BYTE*)s + 30, sizeof t);
  return t;
}

BOOL valueFlowsIn(int mode) { return mode == VeskModeIn || mode == VeskModeIoUnset || mode == VeskModeIoDest; }

VeskCtree* call2(int ordinal, VeskCtree* a, VeskCtree* b) {
  VeskCtree* args[2] = {a, b};
  return veskRtlCall(ordinal, 2, args);
}

VeskCtree* call3(int ordinal, VeskCtree* a, VeskCtree* b, VeskCtree* c) {
  VeskCtree* args[3] = {a, b, c};
  return veskRtlCall(ordinal, 3, args);
}

// The pointer of a compound value as an I value: a pointer load becomes the load of the word.
VeskCtree* asWord(VeskCtree* value) {
  if (value && value->kind == VeskCtDerefKind) return veskLoadValue((VeskCtree*)(ULONG_PTR)value->link, veskTypeI);
  return value;
}

// A test on the failure label that the I value of a word compares with a constant.
void testWord(int relation, VeskCtree* word, LONG value, const SyntNode* node) {
  VeskTerm l = term(word, veskTypeI, VeskModeIn);
  VeskTerm r = term(veskCtConstI(value), veskTypeI, VeskModeIn);
  VeskCtree* cmp = veskCompareNode(relation, l, r, node);
  if (cmp) veskBranch(cmp, 0, veskBuild.failLabel);
}

// The items of a comma list: all but the last are heads; the last is what remains.
int commaItems(const SyntNode* list, const SyntNode** out, int most) {
  int n = 0;
  while (list && list->kind == SYNT_COMMA && n < most - 1) {
    out[n++] = SyntNodeField(list, 0);
    list = SyntNodeField(list, 1);
  }
  if (list) out[n++] = list;
  return n;
}

// One field of a record at the address `at`, matched with the term: the value flows into the
// field (value modes), out of it (outputs and i/o values), or the two are constrained equal.
void matchField(const RtlTypeDesc* ft, VeskCtree* at, int mode, const SyntNode* element) {
  if (!element) return;
  if (mode == VeskModeLogical) {
    VeskTerm d = term(at, ft, VeskModeLogical);
    veskTermAs(ft, VeskModeLogical, &d, element);
  } else if (valueFlowsIn(mode)) {
    VeskTerm d = term(at, ft, VeskModeOut);
    veskTermAs(ft, VeskModeIn, &d, element);
  } else {
    VeskTerm d = term(veskLoadValue(at, ft), ft, VeskModeIn);
    veskTermAs(ft, VeskModeOut, &d, element);
  }
}

// The fields of a record whose storage starts at `record` + first, from the items of a comma list
// (the last field takes the rest of the list).  Logical records keep 4 bytes per field.
void matchFields(const RtlFieldListHead* fields, VeskCtree* record, LONG first, int mode, const SyntNode* list,
                 const SyntNode* node) {
  const SyntNode* rest = list;
  LONG offset = first;
  BOOL anonymous = list && list->kind == SYNT_ANON;  // `_` for the whole record: `_` for each field
  for (int i = 0; i < fields->count; i++) {
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    const SyntNode* element;
    if (anonymous) {
      element = list;
    } else if (i < fields->count - 1) {
      if (!rest || rest->kind != SYNT_COMMA) {
        veskError(409, rest ? rest : node, "arguments(s) missing");
        return;
      }
      element = SyntNodeField(rest, 0);
      rest = SyntNodeField(rest, 1);
    } else {
      element = rest;
    }
    VeskCtree* at = veskOffset(record, offset);
    offset += mode == VeskModeLogical ? 4 : (LONG)veskSlotBytes(VeskModeIn, ft);
    if (element && element->kind == SYNT_ANON && !valueFlowsIn(mode)) continue;
    matchField(ft, at, mode, element);
  }
}

// The head of a value list cell whose element has several fields, 4 bytes into the cell: a comma
// list gives the fields one by one, `_` leaves them all anonymous; any other term is a tuple of the
// same fields standing for the whole element: its fields are copied into a cell being built, and
// the element of a cell that is read is seen as a tuple of the head's type (its storage).
void headInto(const RtlFieldListHead* fields, VeskCtree* cell, int mode, const SyntNode* head) {
  if (!head || head->kind == SYNT_COMMA || head->kind == SYNT_ANON) {
    matchFields(fields, cell, 4, mode, head, head);
    return;
  }
  if (valueFlowsIn(mode)) {
    VeskTerm t = veskTerm(head);
    if (!t.tree) return;
    if (!veskTupleOfFields(t.type, fields)) {
      veskError(412, head, "incompatible type, structure expected");
      return;
    }
    t = veskTermValue(t, t.type, head);
    if (!t.tree) return;
    LONG offset = 0;
    for (int i = 0; i < fields->count; i++) {
      const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
      veskPush(veskAssignNode(veskOffset(cell, 4 + offset), veskLoadValue(veskOffset(t.tree, offset), ft)));
      offset += (LONG)veskSlotBytes(VeskModeIn, ft);
    }
    return;
  }
  const SyntVarNode* v = head->kind == SYNT_VARIABLE ? (const SyntVarNode*)head : nullptr;
  const RtlTypeDesc* whole = v && v->flagA ? veskVarType(v) : nullptr;
  if (v && !v->flagA) whole = veskTupleType(fields, head);  // an undeclared variable: of the element's fields
  if (!veskTupleOfFields(whole, fields)) {
    veskError(412, head, "incompatible type, structure expected");
    return;
  }
  VeskTerm element = term(veskOffset(cell, 4), whole, VeskModeIn);
  veskTermAs(whole, VeskModeOut, &element, head);
}

// A record of a logical compound variable: the word 5 on of the record the call returns.
VeskCtree* logicalRecord(void) { return veskNewSlot(4); }

// The head of a list cell whose element has several fields, as a tuple of those fields.  A value
// cell's fields are the storage of that tuple (4 bytes into the cell); a logical cell's record holds
// logical fields from byte 20, which a new logical tuple is constrained equal to one by one.
VeskTerm headRecord(const RtlFieldListHead* fields, VeskCtree* record, BOOL logical, const SyntNode* node) {
  const RtlTypeDesc* tuple = veskTupleType(fields, node);
  if (!tuple) return none();
  if (!logical) return term(veskOffset(record, 4), tuple, VeskModeIn);
  VeskTerm whole = veskNewLogicalTemp(tuple);
  if (!whole.tree) return none();
  VeskCtree* own = veskDeref(whole.tree);
  for (int i = 0; i < fields->count; i++) {
    const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, i));
    veskRelate(VeskRelEq, term(veskOffset(own, 20 + 4 * i), ft, VeskModeLogical),
               term(veskOffset(record, 20 + 4 * i), ft, VeskModeLogical), node);
  }
  return whole;
}

// Builds the structure (tuple) in dest from a comma list or a single term.  A tuple value is its
// field storage itself: the first field is at the pointer, with no word before it.
void structureInto(const RtlTypeDesc* type, int mode, VeskTerm dest, const SyntNode* node) {
  const RtlFieldListHead* fields = rtlTypeFields(type);
  if (node && node->kind == SYNT_ANON) return;
  if (mode == VeskModeLogical) {
    matchFields(fields, veskDeref(dest.tree), 20, mode, node, node);
    return;
  }
  if (valueFlowsIn(mode)) {
    veskPush(call2(RtlOrd_cinitv, veskTypeOperand(type), dest.tree));
    matchFields(fields, veskDeref(dest.tree), 0, mode, node, node);
    return;
  }
  // The destination holds a tuple value: its fields flow into the items.
  matchFields(fields, dest.tree, 0, mode, node, node);
}

// Builds the list in dest from a comma list h1, ..., t (t being the tail).
void listInto(const RtlTypeDesc* type, int mode, VeskTerm dest, const SyntNode* node) {
  const RtlFieldListHead* fields = rtlTypeFields(type);
  const SyntNode* items[1024];
  int n = commaItems(node, items, 1024);
  VeskCtree* at = dest.tree;  // logical: the cell's slot; value in: the link to fill; else the list
  for (int i = 0; i < n - 1; i++) {
    const SyntNode* head = items[i];
    if (mode == VeskModeLogical) {
      VeskCtree* record = logicalRecord();
      veskPush(call3(RtlOrd_ltestl, veskTypeOperand(type), at, record));
      if (fields->count == 1) {
        matchField(veskFieldType(rtlFieldAt(fields, 0)), veskOffset(veskDeref(record), 20), mode, head);
      } else if (head && head->kind != SYNT_COMMA && head->kind != SYNT_ANON) {
        // One term for the whole element: a structure of the element's fields.
        VeskTerm whole = headRecord(fields, veskDeref(record), TRUE, head);
        if (whole.tree) veskTermAs(whole.type, VeskModeLogical, &whole, head);
      } else {
        matchFields(fields, veskDeref(record), 20, mode, head, head);
      }
      at = veskOffset(veskDeref(record), 20 + 4 * fields->count);
    } else if (valueFlowsIn(mode)) {
      veskPush(call2(RtlOrd_linitv, veskTypeOperand(type), at));
      VeskCtree* cell = veskDeref(at);
      if (fields->count == 1) matchField(veskFieldType(rtlFieldAt(fields, 0)), veskOffset(cell, 4), mode, head);
      else headInto(fields, cell, mode, head);
      at = cell;  // the new cell's first word is its link
    } else {
      testWord(VeskRelNe, asWord(at), 0, head);
      VeskCtree* cell = at;
      if (fields->count == 1) matchField(veskFieldType(rtlFieldAt(fields, 0)), veskOffset(cell, 4), mode, head);
      else headInto(fields, cell, mode, head);
      at = veskLoadValue(cell, type);  // the tail
    }
  }
  const SyntNode* tail = items[n - 1];
  if (!tail) return;
  if (mode == VeskModeLogical) {
    VeskTerm d = term(at, type, VeskModeLogical);
    veskTermAs(type, VeskModeLogical, &d, tail);
  } else if (valueFlowsIn(mode)) {
    VeskTerm d = term(at, type, VeskModeOut);
    veskTermAs(type, VeskModeIn, &d, tail);
  } else {
    VeskTerm d = term(at, type, VeskModeIn);
    veskTermAs(type, VeskModeOut, &d, tail);
  }
}

// Runs the builder into dest, or into a new logical variable or value slot of the type.
VeskTerm build(void (*into)(const RtlTypeDesc*, int, VeskTerm, const SyntNode*), const RtlTypeDesc* type, int mode,
               const VeskTerm* dest, const SyntNode* node) {
  if (dest) {
    if (!dest->tree) return none();
    into(type, mode, *dest, node);
    return *dest;
  }
  if (mode == VeskModeLogical) {
    VeskTerm v = veskNewTemp(VeskModeLogical, type);
    into(type, VeskModeLogical, v, node);
    return v;
  }
  VeskTerm slot = veskNewTemp(VeskModeOut, type);
  into(type, VeskModeIn, slot, node);
  return term(veskLoadValue(slot.tree, type), type, VeskModeIn);
}

// Array literals ---------------------------------------------------------------------------------

void arrayInto(const RtlTypeDesc* type, int mode, VeskTerm dest, const SyntNode* node) {
  const RtlTypeDescArray* a = (const RtlTypeDescArray*)type;
  const RtlTypeDesc* elem = veskArrayElemType(type);
  const SyntNode* items[4096];
  int n = 0;
  for (const SyntNode* c = SyntNodeField(node, 0); c && c->kind == SYNT_COMMA && n < 4096; c = SyntNodeField(c, 1))
    items[n++] = SyntNodeField(c, 0);
  if (mode == VeskModeLogical) {
    if (a->length < 0) veskPush(call2(RtlOrd_flen, dest.tree, veskCtConstI(n)));
    VeskCtree* record = veskDeref(dest.tree);
    for (int i = 0; i < n; i++) matchField(elem, veskOffset(record, 24 + 4 * i), mode, items[i]);
    return;
  }
  LONG s = (LONG)veskSlotBytes(VeskModeIn, elem);
  if (valueFlowsIn(mode)) {
    // A fixed-length array is allocated like an open one of its length.
    veskPush(call3(RtlOrd_ainitv, veskTypeOperand(type), veskCtConstI(n), dest.tree));
    VeskCtree* record = veskDeref(dest.tree);
    for (int i = 0; i < n; i++) matchField(elem, veskOffset(record, 4 + s * i), mode, items[i]);
    if (type->kind == RtlKindInjArray)
      veskBranch(call2(RtlOrd_atestinject, veskTypeOperand(type), veskLoadValue(dest.tree, type)), 0,
                 veskBuild.failLabel);
    return;
  }
  // An array value flows into the elements: its count must be n.
  testWord(VeskRelEq, veskLoadValue(dest.tree, veskTypeI), n, node);
  for (int i = 0; i < n; i++) matchField(elem, veskOffset(dest.tree, 4 + s * i), mode, items[i]);
}

// Union values ---------------------------------------------------------------------------------

struct Tag {
  const RtlTypeDesc* type;  // the tag's union
  int index;
  const RtlFieldListHead* payload;
};

void unionInto(const Tag& tag, int mode, VeskTerm dest, const SyntNode* args, const SyntNode* node) {
  const RtlTypeDesc* type = tag.type;
  if (mode == VeskModeLogical) {
    VeskCtree* record = tag.payload ? logicalRecord() : nullptr;
    VeskCtree* c = veskCallNode(0, RtlOrd_utestl, 4);
    VeskCtCall* k = (VeskCtCall*)c;
    k->args[0] = veskTypeOperand(type);
    k->args[1] = veskCtConstI(tag.index);
    k->args[2] = dest.tree;
    k->args[3] = record ? record : veskCtConstI(0);
    veskPush(c);
    if (tag.payload && args) matchFields(tag.payload, veskDeref(record), 20, mode, args, node);
    return;
  }
  if (valueFlowsIn(mode)) {
    veskPush(call3(RtlOrd_uinitv, veskTypeOperand(type), veskCtConstI(tag.index), dest.tree));
    if (tag.payload && args) matchFields(tag.payload, veskDeref(dest.tree), 4, mode, args, node);
    return;
  }
  // A union value flows into the pattern: it must hold the tag.
  testWord(VeskRelEq, veskLoadValue(dest.tree, veskTypeI), tag.index, node);
  if (tag.payload && args) matchFields(tag.payload, dest.tree, 4, mode, args, node);
}

// The tag of a name (a union tag, or R or S as tags of U); 0 after an error.
BOOL findTag(const VeskSymbNode* s, const RtlTypeDesc* expected, const SyntNode* name, BOOL withArgs, Tag* out) {
  if (s->kind == VeskSymbType) {
    const RtlTypeDesc* t = symbolType(s);
    if (t != veskTypeR && t != veskTypeS) {
      veskError(430, name, "invalid union tag (expected R or S)");
      return FALSE;
    }
    out->type = veskTypeU;
    out->index = t == veskTypeR ? 0 : 1;
    out->payload = rtlUnionAlternativeAt(veskTypeU, out->index)->payload;
    return TRUE;
  }
  out->type = symbolType(s);
  out->index = (int)s->value;
  out->payload = rtlUnionAlternativeAt(out->type, out->index)->payload;
  if (!withArgs && out->payload) {
    veskError(409, name, "incomplete union tag");
    return FALSE;
  }
  if (withArgs && !out->payload) veskFatal(430, name, "tag argument(s) not expected");
  (void)expected;
  return TRUE;
}

}  // namespace

const RtlTypeDesc* veskTupleType(const RtlFieldListHead* fields, const SyntNode* node) {
  const char* names[SYNT_MAX_NAMES];
  const RtlTypeDesc* types[SYNT_MAX_NAMES];
  const SyntNode* nodes[SYNT_MAX_NAMES];
  int n = fields->count < SYNT_MAX_NAMES ? fields->count : SYNT_MAX_NAMES;
  for (int i = 0; i < n; i++) {
    names[i] = rtlFieldAt(fields, i)->name;
    types[i] = veskFieldType(rtlFieldAt(fields, i));
    nodes[i] = node;
  }
  return veskResultType(RtlKindTuple, n, names, types, nodes);
}

BOOL veskTupleOfFields(const RtlTypeDesc* t, const RtlFieldListHead* fields) {
  if (!t || t->kind != RtlKindTuple) return FALSE;
  const RtlFieldListHead* own = rtlTypeFields(t);
  if (own->count != fields->count) return FALSE;
  for (int i = 0; i < own->count; i++)
    if (veskTypeCompat(veskFieldType(rtlFieldAt(fields, i)), veskFieldType(rtlFieldAt(own, i))) & 0x80u) return FALSE;
  return TRUE;
}

void veskMatchRecord(const RtlFieldListHead* fields, VeskCtree* record, LONG first, int mode, const SyntNode* items,
                     const SyntNode* node) {
  matchFields(fields, record, first, mode, items, node);
}

namespace {

// Whether two nodes are alike apart from their operands: -1 when they differ, else the number of
// their operands still to compare (fields 0 and 1).
int sameNode(const SyntNode* a, const SyntNode* b) {
  if (a == b) return 0;
  if (!a || !b || a->kind != b->kind) return -1;
  switch (a->kind) {
    case SYNT_VARIABLE: {
      const SyntVarNode* x = (const SyntVarNode*)a;
      const SyntVarNode* y = (const SyntVarNode*)b;
      return x->name && y->name && std::strcmp(x->name, y->name) == 0 && x->scope == y->scope ? 0 : -1;
    }
    case SYNT_NAME:
    case SYNT_STRING: return std::strcmp(SyntNodeText(a), SyntNodeText(b)) == 0 ? 0 : -1;
    case SYNT_INTEGER: return SyntNodeWord(a, 0) == SyntNodeWord(b, 0) ? 0 : -1;
    case SYNT_REAL: return SyntNodeReal(a) == SyntNodeReal(b) ? 0 : -1;
    case SYNT_BIGINT: {
      const SyntBigNode* x = (const SyntBigNode*)a;
      const SyntBigNode* y = (const SyntBigNode*)b;
      if (x->signedSize != y->signedSize) return -1;
      LONG n = x->signedSize < 0 ? -x->signedSize : x->signedSize;
      for (LONG i = 0; i < n; i++)
        if (x->limb[i] != y->limb[i]) return -1;
      return 0;
    }
    case SYNT_TRUE:
    case SYNT_FALSE:
    case SYNT_ANON:
    case SYNT_NOARGS:
    case SYNT_LINECONST:
    case SYNT_FILECONST:
    case SYNT_PREDCONST: return 0;
    case SYNT_NEGATE:
    case SYNT_NOT:
    case SYNT_LISTVAL:
    case SYNT_ADDRESSOF: return 1;
    case SYNT_IF:
    case SYNT_OR:
    case SYNT_AND:
    case SYNT_IN:
    case SYNT_LT:
    case SYNT_GT:
    case SYNT_LE:
    case SYNT_GE:
    case SYNT_NE:
    case SYNT_EQ:
    case SYNT_ASSIGN:
    case SYNT_MODE_LOGICAL:
    case SYNT_MODE_IN:
    case SYNT_MODE_OUT:
    case SYNT_MODE_IO:
    case SYNT_COLON:
    case SYNT_APPLY:
    case SYNT_COMMA:
    case SYNT_PLUS:
    case SYNT_MINUS:
    case SYNT_SLASH:
    case SYNT_STAR:
    case SYNT_MOD:
    case SYNT_INDEX:
    case SYNT_DOT: return 2;
    default: return -1;  // collectors and case statements are never taken as equal
  }
}

}  // namespace

// The two trees are walked side by side with a list of the operand pairs still to compare, so
// that chains of any length (sums, conjunctions, comma lists) take no stack.
BOOL veskSameSynt(const SyntNode* a, const SyntNode* b) {
  std::vector<std::pair<const SyntNode*, const SyntNode*>> later;
  for (;;) {
    int operands = sameNode(a, b);
    if (operands < 0) return FALSE;
    if (operands == 2) later.emplace_back(SyntNodeField(a, 1), SyntNodeField(b, 1));
    if (operands > 0) {
      a = SyntNodeField(a, 0);
      b = SyntNodeField(b, 0);
      continue;
    }
    if (later.empty()) return TRUE;
    a = later.back().first;
    b = later.back().second;
    later.pop_back();
  }
}

VeskTerm veskCompoundAs(const RtlTypeDesc* type, int mode, const VeskTerm* dest, const SyntNode* node) {
  int k = veskKind(type);
  if (node->kind == SYNT_LISTVAL) {
    if (k != RtlKindArray && k != RtlKindInjArray) {
      veskError(416, node, "array/non-array type mismatch");
      return none();
    }
    const RtlTypeDescArray* a = (const RtlTypeDescArray*)type;
    const SyntNode* items[4096];
    int n = 0;
    for (const SyntNode* c = SyntNodeField(node, 0); c && c->kind == SYNT_COMMA && n < 4096; c = SyntNodeField(c, 1))
      items[n++] = SyntNodeField(c, 0);
    if (a->length >= 0 && a->length != n) {
      veskError(412, node, veskFormat("incorrect number of array elements, (expected %d)", (int)a->length));
      return none();
    }
    if (k == RtlKindInjArray)
      for (int i = 0; i < n; i++)
        for (int j = 0; j < i; j++)
          if (items[i]->kind != SYNT_ANON && veskSameSynt(items[j], items[i])) {
            veskWarning(562, items[i], veskFormat("identical elements detected in injection (indeces %d, %d)", j, i));
            break;
          }
    // A new logical array of an open-length type is specialised to its n elements.
    if (!dest && mode == VeskModeLogical && a->length < 0)
      type = veskOpenArrayType((BYTE)k, n, veskArrayElemType(type));
    return build(arrayInto, type, mode, dest, node);
  }
  if (k == RtlKindTuple) return build(structureInto, type, mode, dest, node);
  if (k == RtlKindList && node->kind == SYNT_COMMA) return build(listInto, type, mode, dest, node);
  if (type == veskTypeU && node->kind == SYNT_COMMA) {
    // A comma list as U: the pair P(h, t) of its first item and, as U, the rest, so that h1, h2, t
    // is P(h1, P(h2, t)), the form a tuple or list takes when it is converted to U.
    Tag tag = {veskTypeU, 2, rtlUnionAlternativeAt(veskTypeU, 2)->payload};
    VeskTerm r = dest ? *dest : veskNewTemp(mode == VeskModeLogical ? VeskModeLogical : VeskModeOut, veskTypeU);
    unionInto(tag, dest ? mode : (mode == VeskModeLogical ? mode : VeskModeIn), r, node, node);
    if (dest || mode == VeskModeLogical) return r;
    return term(veskLoadValue(r.tree, veskTypeU), veskTypeU, VeskModeIn);
  }
  veskError(412, node, "type (or number of arguments) mismatch");
  return none();
}

VeskTerm veskUnionAs(const VeskSymbNode* s, const RtlTypeDesc* expected, int mode, const VeskTerm* dest,
                     const SyntNode* args, const SyntNode* node) {
  const SyntNode* name = node->kind == SYNT_APPLY ? SyntNodeField(node, 0) : node;
  Tag tag;
  if (!findTag(s, expected, name, args != nullptr, &tag)) return none();
  if (args && args->kind == SYNT_NOARGS) args = nullptr;
  if (expected != tag.type || !dest) {
    // Built on its own as a value (or a logical variable); the caller converts it.
    int m = mode == VeskModeLogical ? VeskModeLogical : VeskModeIn;
    VeskTerm r = veskNewTemp(m == VeskModeLogical ? VeskModeLogical : VeskModeOut, tag.type);
    unionInto(tag, m, r, args, node);
    if (m == VeskModeLogical) return r;
    return term(veskLoadValue(r.tree, tag.type), tag.type, VeskModeIn);
  }
  if (!dest->tree) return none();
  unionInto(tag, mode, *dest, args, node);
  return *dest;
}

void veskNilTest(VeskCtree* list, int sense, const SyntNode* node) {
  testWord(sense ? VeskRelNe : VeskRelEq, asWord(list), 0, node);
}

VeskTerm veskIndexUse(const SyntNode* node) {
  const SyntNode* baseNode = SyntNodeField(node, 0);
  return veskIndexTerm(veskTerm(baseNode), baseNode, SyntNodeField(node, 1), node);
}

VeskTerm veskIndexTerm(VeskTerm base, const SyntNode* baseNode, const SyntNode* indexNode, const SyntNode* node) {
  if (!base.tree) return none();
  if (base.mode == VeskModeFile) base.mode = VeskModeIn;
  int k = veskKind(base.type);
  if (k == RtlKindS) {
    base = veskTermValue(base, nullptr, baseNode);
    VeskTerm i = veskTermAs(veskTypeI, VeskModeIn, nullptr, indexNode);
    if (!i.tree || !base.tree) return none();
    VeskCtree* slot = veskNewSlot(4);
    veskBranch(call3(RtlOrd_sindexv, veskStringData(base.tree), i.tree, slot), 0, veskBuild.failLabel);
    return term(veskLoadValue(slot, veskTypeI), veskTypeI, VeskModeIn);
  }
  if (k != RtlKindArray && k != RtlKindInjArray) {
    veskError(427, node, "array or string type expected");
    return none();
  }
  const RtlTypeDescArray* a = (const RtlTypeDescArray*)base.type;
  const RtlTypeDesc* elem = veskArrayElemType(base.type);
  const RtlTypeDescI* itype = (const RtlTypeDescI*)veskArrayIndexType(base.type);
  BOOL open = a->length < 0;
  LONG low = itype ? itype->low : 0;
  VeskTerm i;
  if (base.mode != VeskModeLogical && !veskDeterministic() && open &&
      (indexNode->kind == SYNT_ANON ||
       (indexNode->kind == SYNT_VARIABLE && !((const SyntVarNode*)indexNode)->flagA))) {
    // Every index of the array in turn, with choice points.
    VeskCtree* slot = veskNewSlot(4);
    veskPush(call2(RtlOrd_Zqpred_aixvtov, base.tree, slot));
    if (indexNode->kind == SYNT_VARIABLE) {
      SyntVarNode* v = (SyntVarNode*)indexNode;
      veskDeclareLocal(v, VeskModeOut, (const RtlTypeDesc*)itype);
      VeskTerm d = term(veskVarAddress(v), (const RtlTypeDesc*)itype, VeskModeOut);
      VeskTerm src = term(veskLoadValue(slot, veskTypeI), veskTypeI, VeskModeIn);
      veskIoStore((const RtlTypeDesc*)itype, VeskModeIn, d.tree, src, indexNode);
    }
    i = term(veskLoadValue(slot, veskTypeI), veskTypeI, VeskModeIn);
    low = 0;
  } else {
    if (base.mode == VeskModeLogical && (indexNode->kind == SYNT_ANON ||
                                         (indexNode->kind == SYNT_VARIABLE &&
                                          (!((const SyntVarNode*)indexNode)->flagA ||
                                           ((const SyntVarNode*)indexNode)->flagA == VeskModeLogical)))) {
      // A new index record of the array: its index cell (20 bytes in) is made equal to the
      // index variable, its element cell (24 bytes in) is the element at that index.
      VeskCtree* record = veskNewSlot(4);
      veskPush(call2(RtlOrd_newindex, base.tree, record));
      if (indexNode->kind == SYNT_VARIABLE) {
        SyntVarNode* v = (SyntVarNode*)indexNode;
        if (!v->flagA) veskImplicitDeclare((const RtlTypeDesc*)itype, VeskModeLogical, v);
        VeskTerm index = term(veskOffset(veskDeref(record), 20), veskTypeI, VeskModeLogical);
        VeskTerm given = veskVariableUse(indexNode);
        if (given.tree) veskRelate(VeskRelEq, index, given, indexNode);
      }
      return term(veskOffset(veskDeref(record), 24), elem, VeskModeLogical);
    }
    // A fixed-length array checks the index against its index type; an open one against its count.
    i = veskTermAs(open ? veskTypeI : (const RtlTypeDesc*)itype, VeskModeIn, nullptr, indexNode);
    if (!i.tree) return none();
  }
  if (low != 0) {
    VeskTerm lo = term(veskCtConstI(low), veskTypeI, VeskModeIn);
    i.type = veskTypeI;
    i = veskArith(SYNT_MINUS, i, lo, node);
    if (!i.tree) return none();
  }
  if (base.mode == VeskModeLogical) {
    VeskCtree* at = veskIndex(veskOffset(veskDeref(base.tree), 24), i.tree, 4, open ? 1 : 0);
    return term(at, elem, VeskModeLogical);
  }
  int s = (int)veskSlotBytes(VeskModeIn, elem);
  VeskCtree* at = veskIndex(veskOffset(base.tree, 4), i.tree, s, open ? 1 : 0);
  return term(veskLoadValue(at, elem), elem, VeskModeIn);
}

VeskTerm veskFieldUse(const SyntNode* node) {
  const SyntNode* baseNode = SyntNodeField(node, 0);
  const SyntNode* nameNode = SyntNodeField(node, 1);
  const char* name = nameNode ? SyntNodeText(nameNode) : "";
  VeskTerm base = veskTerm(baseNode);
  if (!base.tree) return none();
  if (base.mode == VeskModeFile) base.mode = VeskModeIn;
  BOOL logical = base.mode == VeskModeLogical;
  int k = veskKind(base.type);
  const RtlFieldListHead* fields = nullptr;
  VeskCtree* record = nullptr;  // the address the field offsets count from
  LONG first = 4;
  switch (k) {
    case RtlKindUnion: {
      int n = rtlUnionCount(base.type);
      int found = -1;
      for (int a = 0; a < n && found < 0; a++) {
        const RtlFieldListHead* p = rtlUnionAlternativeAt(base.type, a)->payload;
        if (p && veskFieldOffset(p, p->count, name) >= 0) {
          found = a;
          fields = p;
        }
      }
      if (found < 0) {
        veskError(404, nameNode, veskFormat("field name \"%s\" does not exist", name));
        return none();
      }
      Tag tag = {base.type, found, fields};
      if (logical) {
        record = logicalRecord();
        VeskCtCall* c = (VeskCtCall*)veskCallNode(0, RtlOrd_utestl, 4);
        c->args[0] = veskTypeOperand(base.type);
        c->args[1] = veskCtConstI(found);
        c->args[2] = base.tree;
        c->args[3] = record;
        veskPush(&c->h);
        record = veskDeref(record);
        first = 20;
      } else {
        testWord(VeskRelEq, veskLoadValue(base.tree, veskTypeI), tag.index, node);
        record = base.tree;
      }
      break;
    }
    case RtlKindList: {
      fields = rtlTypeFields(base.type);
      BOOL head = std::strcmp(name, "h") == 0, tail = std::strcmp(name, "t") == 0;
      if (logical) {
        VeskCtree* r = logicalRecord();
        veskPush(call3(RtlOrd_ltestl, veskTypeOperand(base.type), base.tree, r));
        record = veskDeref(r);
        first = 20;
        if (tail) return term(veskOffset(record, 20 + 4 * fields->count), base.type, VeskModeLogical);
      } else {
        testWord(VeskRelNe, asWord(base.tree), 0, node);
        record = base.tree;
        if (tail) return term(veskLoadValue(record, base.type), base.type, VeskModeIn);
      }
      if (head) {
        if (fields->count != 1) return headRecord(fields, record, logical, node);
        const RtlTypeDesc* ft = veskFieldType(rtlFieldAt(fields, 0));
        VeskCtree* at = veskOffset(record, first);
        return logical ? term(at, ft, VeskModeLogical) : term(veskLoadValue(at, ft), ft, VeskModeIn);
      }
      break;
    }
    case RtlKindTuple:
      fields = rtlTypeFields(base.type);
      if (logical) {
        record = veskDeref(base.tree);
        first = 20;
      } else {
        record = base.tree;
        first = 0;
      }
      break;
    case RtlKindFile: veskError(404, nameNode, "unsupported use of index file"); return none();
    default: veskError(404, nameNode, "invalid field selection"); return none();
  }
  // The named field.
  for (int i = 0; i < fields->count; i++) {
    const RtlField* f = rtlFieldAt(fields, i);
    if (!f->name || std::strcmp(f->name, name) != 0) continue;
    const RtlTypeDesc* ft = veskFieldType(f);
    if (logical) return term(veskOffset(record, first + 4 * i), ft, VeskModeLogical);
    LONG off = veskFieldOffset(fields, fields->count, name);
    return term(veskLoadValue(veskOffset(record, first + off), ft), ft, VeskModeIn);
  }
  veskError(404, nameNode, veskFormat("field name \"%s\" does not exist", name));
  return none();
}

VeskTerm veskCast(const SyntNode* node) {
  const SyntNode* inner = SyntNodeField(node, 0);
  const RtlTypeDesc* type = veskBuildType(SyntNodeField(node, 1), FALSE);
  if (!type || !inner) return none();
  int k = veskKind(type);
  if (inner->kind == SYNT_NAME ||
      (inner->kind == SYNT_COMMA && (k == RtlKindTuple || k == RtlKindList)) ||
      (inner->kind == SYNT_LISTVAL && (k == RtlKindArray || k == RtlKindInjArray)))
    return veskTermAs(type, VeskModeIn, nullptr, inner);
  VeskTerm t = veskTerm(inner);
  if (!t.tree) return t;
  if (t.mode == VeskModeLogical) {
    veskError(432, node, "type conversion of logical variables not allowed");
    return none();
  }
  if (t.mode == VeskModeFile) t.mode = VeskModeIn;
  DWORD verdict = veskTypeCompat(type, t.type);
  if (verdict & 0x80) {
    if (k == RtlKindFile) {
      veskError(464, node, "conversion to file type not possible");
      return none();
    }
    // The run-time conversion between structured types, as a test.
    return veskConvertCall(t, type);
  }
  return veskConvert(t, type, 0x100, node);
}
