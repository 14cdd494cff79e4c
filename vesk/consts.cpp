// Typed constants: simple ones become symbols that carry their value, the others are written into
// the module's data image in the run-time library's value layout.
#include <cstring>

#include "analyser.h"
#include "veskint.h"

namespace {

// Reads the descriptor pointer from the first payload word. The caller must test the symbol's kind
// first: a VeskSymbRealConst keeps a double in its payload and a VeskSymbL32Const a number, and
// either would be read here as a pointer.
const RtlTypeDesc* typeOf(const VeskSymbNode* s) {
  const RtlTypeDesc* t;
  std::memcpy(&t, veskPayload(const_cast<VeskSymbNode*>(s)), sizeof t);
  return t;
}

// The second payload word, right after the type. veskDefineConstant writes it for typed and named
// constants; for a typed constant built from a record it is the record's address in the data
// image.
const void* valueOf(const VeskSymbNode* s) {
  const void* v;
  std::memcpy(&v, veskPayload(const_cast<VeskSymbNode*>(s)) + 4, sizeof v);
  return v;
}

const char* textOf(const SyntNode* n) { return n ? SyntNodeText(n) : ""; }

// A missing type counts as 4 bytes, so the cursor in veskConstFields still moves on after a field
// whose type could not be found.
DWORD width(const RtlTypeDesc* t) { return t ? rtlValueWidth(t) : 4; }

// An I or L32 constant inside the type's range.
void checkRange(LONG v, LONG low, LONG high, const SyntNode* n) {
  // Both ends belong to the range. This only reports: the callers still store the value and return
  // 1, so an out-of-range constant shows in the error count and not in the result.
  if (v < low || v > high) veskError(436, n, "Index or value out of range");
}

// Accepts a bare tag or a tag applied to arguments. Either way the value becomes a record with the
// alternative's index in its first word and the payload from byte 4 on, and the slot receives the
// record's address.
int unionValue(const RtlTypeDesc* type, const SyntNode* n, void* slot) {
  if (n->kind == SYNT_NAME) {
    VeskSymbNode* s = veskLookup(n);
    if (!s || s->kind != VeskSymbTag || typeOf(s) != type) {
      veskError(430, n, "invalid tag");
      return 0;
    }
    // A payload means the tag takes arguments, so the bare name is not a complete value.
    if (rtlUnionAlternativeAt(type, (int)s->value)->payload) {
      veskError(409, n, "incomplete/incorrect initialization");
      return 0;
    }
    DWORD* record = (DWORD*)veskAllocData(4);
    record[0] = s->value;
    veskStorePointer(slot, record);
    return 1;
  }
  if (n->kind != SYNT_APPLY) {
    veskError(430, n, "invalid tag");
    return 0;
  }
  const SyntNode* tagNode = SyntNodeField(n, 0);
  const SyntNode* args = SyntNodeField(n, 1);
  VeskSymbNode* s = veskLookup(tagNode);
  if (!s) {
    veskError(415, tagNode, "unknown identifier");
    return 0;
  }
  DWORD index;
  const RtlTypeDesc* tagUnion;
  // The alternatives of U are written with the type names S and R rather than with tags. Their
  // indexes, 0 for R and 1 for S, must agree with the tag word that fromU tests in convert.cpp.
  if ((type == veskTypeU || type == &T_U.head) && s->kind == VeskSymbType) {
    const RtlTypeDesc* t = typeOf(s);
    if (t == veskTypeR) {
      index = 0;
    } else if (t == veskTypeS) {
      index = 1;
    } else {
      veskError(430, tagNode, "expected tag \"S\" or \"R\"");
      return 0;
    }
    tagUnion = type;
  } else {
    if (s->kind != VeskSymbTag) {
      veskError(430, tagNode, veskFormat("\"%s\" : not a union tag", textOf(tagNode)));
      return 0;
    }
    index = s->value;
    tagUnion = typeOf(s);
    if (!rtlUnionAlternativeAt(tagUnion, (int)index)->payload) {
      veskError(430, tagNode, "tag argument(s) not expected");
      return 0;
    }
  }
  // Unions are matched by descriptor identity, so a tag from another union is refused even if that
  // union has the same shape.
  if (tagUnion != type) {
    veskError(412, tagNode, "incompatible types");
    return 0;
  }
  // The tag path has already passed this test with the same type and index, so here it matters for
  // the U path.
  const RtlFieldListHead* payload = rtlUnionAlternativeAt(type, (int)index)->payload;
  if (!payload) {
    veskError(430, tagNode, "tag argument(s) not expected");
    return 0;
  }
  DWORD* record = (DWORD*)veskAllocData(4 + payload->size);
  record[0] = index;
  // The slot is linked before the fields are converted, so after a failing field it points to a
  // record that is only partly filled.
  veskStorePointer(slot, record);
  return veskConstFields(payload, args, record + 1);
}

// Builds a chain of cells, the next cell's address in word 0 and the element's fields from word 1.
// link is the place that awaits the next address: for a, b, Nil the slot points to cell a, a's
// first word to cell b, and b's first word is null.
int listValue(const RtlTypeDesc* type, const SyntNode* n, void* slot) {
  const RtlFieldListHead* fields = rtlTypeFields(type);
  void* link = slot;
  while (n && n->kind == SYNT_COMMA) {
    DWORD* cell = (DWORD*)veskAllocData(4 + fields->size);
    veskStorePointer(link, cell);
    // The result is not used, so a bad element does not stop the walk and the elements after it
    // are checked too.
    veskConstFields(fields, SyntNodeField(n, 0), cell + 1);
    link = cell;
    n = SyntNodeField(n, 1);
  }
  // The rest of the list: Nil, or a list constant.
  if (n && n->kind == SYNT_NAME) {
    VeskSymbNode* s = veskLookup(n);
    if (s && s->kind == VeskSymbPlain && std::strcmp(s->name, "Nil") == 0) {
      *(void**)link = nullptr;
      return 1;
    }
    // The tail may be an earlier list constant, but only with a compatibility result of 0, because
    // nothing is converted inside a data image.
    if (s && s->kind == VeskSymbTypedConst && veskTypeCompat(type, typeOf(s)) == 0) {
      veskStoreValue(link, type, (const BYTE*)s + 30 + 4);
      return 1;
    }
  }
  veskError(412, n, "\"Nil\" expected");
  return 0;
}

// Writes an element count in the first word and the elements after it, without gaps. The syntax
// list is gathered into items first, since the count has to be known before the record can be
// allocated.
int arrayValue(const RtlTypeDesc* type, const SyntNode* n, void* slot) {
  if (n->kind != SYNT_LISTVAL) {
    veskError(412, n, "Array constant expected");
    return 0;
  }
  const SyntNode* items[4096];
  int count = 0;
  const SyntNode* c = SyntNodeField(n, 0);
  while (c && c->kind == SYNT_COMMA) {
    // Counting goes on past the capacity while storing stops, so the test after the loop sees the
    // true number.
    if (count < 4096) items[count] = SyntNodeField(c, 0);
    count++;
    c = SyntNodeField(c, 1);
  }
  // The last element is not wrapped in a comma node: a, b, c gives two passes of the loop and c
  // here, a count of 3. A lone SYNT_TRUE stands for no elements and leaves the count at 0.
  if (c && c->kind != SYNT_TRUE) {
    if (count < 4096) items[count] = c;
    count++;
  }
  // The loops below read items[i] for indexes up to count, so control must not pass this line with
  // a count above 4096.
  if (count > 4096) veskFatal(409, n, "incomplete/incorrect initialization");
  const RtlTypeDescArray* a = (const RtlTypeDescArray*)type;
  // A negative length marks an open array, which takes any count. On a mismatch the record still
  // follows the count found, so its first word and its size agree.
  if (a->length >= 0 && a->length != count)
    veskError(412, n, veskFormat("number of elements mismatch, expected %d, found %d", a->length, count));
  const RtlTypeDesc* elem = veskArrayElemType(type);
  DWORD w = width(elem);
  // With three elements of width 8 this is 4 + 8 * 3 = 28 bytes, the elements starting at 4, 12
  // and 20.
  BYTE* record = (BYTE*)veskAllocData(4 + w * (DWORD)count);
  *(int*)record = count;
  veskStorePointer(slot, record);
  for (int i = 0; i < count; i++) veskConstValue(elem, items[i], record + 4 + w * (DWORD)i);
  // The elements must differ pairwise, which can be tested only once they have been written. The
  // error is placed on the later one of a pair. The work grows with the square of the count: 4096
  // elements take 8,386,560 comparisons.
  if (type->kind == RtlKindInjArray) {
    for (int i = 0; i < count; i++)
      for (int k = i + 1; k < count; k++)
        if (veskSameValue(elem, record + 4 + w * (DWORD)i, record + 4 + w * (DWORD)k))
          veskError(412, items[k], veskFormat("Identical array elements: index %d and %d", i, k));
  }
  return 1;
}

}  // namespace

// Writes the value of n into slot, which must have the width of the type. I, L32 and R are stored
// in place, the other kinds as an address. It calls itself through veskConstFields, listValue and
// arrayValue for nested values.
int veskConstValue(const RtlTypeDesc* type, const SyntNode* n, void* slot) {
  if (!type) {
    veskError(415, n, "unknown type");
    return 0;
  }
  if (!n) return 0;
  // The kinds in this switch finish here even when n is a name, so the lookup of typed constants
  // below concerns the remaining kinds.
  switch (type->kind) {
    case RtlKindI: {
      LONG v;
      if (!veskConstI(n, &v)) return 0;
      const RtlTypeDescI* t = (const RtlTypeDescI*)type;
      checkRange(v, t->low, t->high, n);
      std::memcpy(slot, &v, 4);
      return 1;
    }
    case RtlKindL32: {
      LONG v;
      if (!veskConstL32(n, &v)) return 0;
      const RtlTypeDescL32* t = (const RtlTypeDescL32*)type;
      checkRange(v, t->low, t->high, n);
      std::memcpy(slot, &v, 4);
      return 1;
    }
    case RtlKindR: {
      double v;
      if (!veskConstR(n, &v)) return 0;
      std::memcpy(slot, &v, 8);
      return 1;
    }
    case RtlKindL: veskStorePointer(slot, veskConstL(n)); return 1;
    case RtlKindS: veskStorePointer(slot, veskConstString(n)); return 1;
    default: break;
  }
  if (n->kind == SYNT_NAME) {
    VeskSymbNode* s = veskLookup(n);
    if (!s) {
      veskError(415, n, veskFormat("undefined symbol \"%s\"", textOf(n)));
      return 0;
    }
    // A name of another kind falls through to the second switch on purpose: a bare union tag is
    // also a SYNT_NAME and is handled by unionValue.
    if (s->kind == VeskSymbTypedConst) {
      if (veskTypeCompat(type, typeOf(s)) != 0) {
        veskError(412, n, "incompatible type");
        return 0;
      }
      // The constant's own slot content: the value's address.
      veskStoreValue(slot, type, veskPayload(s) + 4);
      return 1;
    }
  }
  switch (type->kind) {
    case RtlKindUnion: return unionValue(type, n, slot);
    case RtlKindList:
    case RtlKindRelation: return listValue(type, n, slot);
    case RtlKindTuple: {
      const RtlFieldListHead* fields = rtlTypeFields(type);
      void* record = veskAllocData(fields->size);
      veskStorePointer(slot, record);
      return veskConstFields(fields, n, record);
    }
    case RtlKindArray:
    case RtlKindInjArray: return arrayValue(type, n, slot);
    default: veskFatal(429, n, "constant term expression expected");
  }
}

// Splits a comma chain over the fields and writes them one after another at dest. With no fields
// it returns 1 without looking at n.
int veskConstFields(const RtlFieldListHead* fields, const SyntNode* n, void* dest) {
  int count = fields->count;
  // A single name can supply several fields if it denotes a constant tuple. With one field the
  // name is that field's own value and takes the loop below.
  if (n && n->kind == SYNT_NAME && count > 1) {
    VeskSymbNode* s = veskLookup(n);
    if (!s) {
      veskError(415, n, veskFormat("undefined symbol \"%s\"", textOf(n)));
      return 0;
    }
    if (s->kind != VeskSymbTypedConst) {
      veskError(429, n, veskFormat("\"%s\" : not a constant identifier", textOf(n)));
      return 0;
    }
    const RtlTypeDesc* t = typeOf(s);
    const RtlFieldListHead* src = t && t->kind == RtlKindTuple ? rtlTypeFields(t) : nullptr;
    bool ok = src && src->count == count;
    for (int i = 0; ok && i < count; i++)
      if (veskTypeCompat(veskFieldType(rtlFieldAt(fields, i)), veskFieldType(rtlFieldAt(src, i))) != 0) ok = false;
    if (!ok) {
      veskError(412, n, "incompatible type");
      return 0;
    }
    // valueOf gives the address of the tuple's record, whose fields correspond one to one with the
    // destination's after the checks above.
    veskStoreFields(dest, fields, valueOf(s));
    return 1;
  }
  BYTE* at = (BYTE*)dest;
  int result = 1;
  for (int i = 0; i < count; i++) {
    const RtlTypeDesc* t = veskFieldType(rtlFieldAt(fields, i));
    const SyntNode* item = n;
    // All fields but the last take the left side of a comma, and the last takes whatever remains.
    // For a, b, c the items are a, then b, then c, with n moving from the whole chain to b, c and
    // then to c.
    if (i < count - 1) {
      if (!n || n->kind != SYNT_COMMA) {
        veskError(409, n, "missing structure initializers");
        return 0;
      }
      item = SyntNodeField(n, 0);
      n = SyntNodeField(n, 1);
    }
    // A failed field is remembered but the loop goes on, so one pass reports the errors of the
    // later fields as well.
    if (!veskConstValue(t, item, at)) result = 0;
    at += width(t);
  }
  return result;
}

// Defines the symbol even if its value was refused, so later uses of the name still find it. I,
// L32 and R constants are carried by the symbol itself; files and the other kinds get a payload of
// type and address.
void veskDefineConstant(const SyntNode* nameNode, BOOL isPublic, const SyntNode* typeNode, const SyntNode* valueNode) {
  // Noted before the type is built, so that the general message below appears only if
  // veskBuildType has reported nothing itself.
  LONG noted = sy.errorCount;
  const RtlTypeDesc* type = veskBuildType(typeNode, FALSE);
  // Taken after the type is built, so data that building the type may add does not count towards
  // the constant's length.
  DWORD before = sm.dataSize;
  if (!type) {
    if (sy.errorCount == noted) veskError(415, valueNode, "unknown type");
    return;
  }
  switch (type->kind) {
    case RtlKindI: {
      LONG v = 0;
      veskConstValue(type, valueNode, &v);
      // The number goes into the symbol's value and the payload holds the type, which keeps a
      // subrange or enumeration known at later uses.
      VeskSymbNode* s = veskDefine(nameNode, VeskSymbIntConst, (DWORD)v, isPublic, 4);
      std::memcpy(veskPayload(s), &type, 4);
      return;
    }
    case RtlKindL32: {
      LONG v = 0;
      veskConstValue(type, valueNode, &v);
      VeskSymbNode* s = veskDefine(nameNode, VeskSymbL32Const, 0, isPublic, 4);
      std::memcpy(veskPayload(s), &v, 4);
      return;
    }
    case RtlKindR: {
      double v = 0;
      veskConstValue(type, valueNode, &v);
      VeskSymbNode* s = veskDefine(nameNode, VeskSymbRealConst, 0, isPublic, 8);
      std::memcpy(veskPayload(s), &v, 8);
      return;
    }
    case RtlKindFile: {
      const char* text = nullptr;
      if (!valueNode || valueNode->kind != SYNT_COLON) {
        veskError(461, valueNode, "colon \":\" expected");
      } else {
        const SyntNode* term = SyntNodeField(valueNode, 0);
        const SyntNode* tname = SyntNodeField(valueNode, 1);
        VeskSymbNode* ts = tname && tname->kind == SYNT_NAME ? veskLookup(tname) : nullptr;
        if (!ts) {
          veskError(415, tname ? tname : valueNode,
                    tname && tname->kind == SYNT_NAME ? veskFormat("unknown identifier \"%s\"", textOf(tname))
                                                      : "unknown identifier");
        } else if (ts->kind != VeskSymbType || !typeOf(ts) || typeOf(ts)->kind != RtlKindFile) {
          veskError(462, tname, "incompatible type");
        } else if (typeOf(ts) != type) {
          // The type after the colon must be the very descriptor declared for the constant;
          // another file type is not enough.
          const char* declared = typeNode && typeNode->kind == SYNT_NAME ? textOf(typeNode) : "file";
          veskError(412, tname, veskFormat("types \"%s\" and \"%s\" are different", textOf(tname), declared));
        } else if (!term || term->kind != SYNT_STRING) {
          veskError(463, term ? term : valueNode, "string identifier expected");
        } else {
          text = veskPoolString(SyntNodeText(term));
        }
      }
      // text is still null if one of the checks failed. The payload has the same layout as a typed
      // constant's: type first, pointer 4 bytes in.
      VeskSymbNode* s = veskDefine(nameNode, VeskSymbNamedConst, 0, isPublic, 8);
      std::memcpy(veskPayload(s), &type, 4);
      std::memcpy(veskPayload(s) + 4, &text, 4);
      s->length = sm.dataSize - before;
      return;
    }
    default: {
      void* value = nullptr;
      veskConstValue(type, valueNode, &value);
      VeskSymbNode* s = veskDefine(nameNode, VeskSymbTypedConst, 0, isPublic, 8);
      std::memcpy(veskPayload(s), &type, 4);
      std::memcpy(veskPayload(s) + 4, &value, 4);
      // The growth of the data image since before: from 100 to 116 bytes gives a length of 16.
      s->length = sm.dataSize - before;
      return;
    }
  }
}
