// Type descriptors of user types, written into the module's data image in the run-time library's
// layout: ranges, enumerations, unions, tuples, lists, relations, arrays, files and index files;
// forward references inside a run of type definitions; the compatibility verdict.
#include <climits>
#include <cstring>

#include "analyser.h"
#include "veskint.h"

// Turns the syntax trees of type expressions into descriptors and answers questions about finished
// ones. veskDefineType is the entry for a named type: it sends unions to veskUnionType and the
// rest to veskBuildType, which picks a builder by node kind, and the compound builders come back
// through component for their parts. A part whose type is not built yet leaves a null word and an
// entry in gForwards, which veskDefineType patches once that symbol gets its descriptor.
// veskTypesReset therefore has to clear this state before an unrelated run begins. veskCurrentType
// carries the latest result to callers, and readers must go through veskFieldType and its array
// counterparts because a stored reference may be indirect.
RtlTypeDesc* veskCurrentType;
RtlTypeDesc* veskTypeNil;
RtlTypeDesc* veskTypeU;
RtlTypeDesc* veskTypeR;
RtlTypeDesc* veskTypeS;
RtlTypeDesc* veskTypeL;
// Doubles as the fallback type: a range without a base name starts from its bounds, and
// veskDefineType and veskResultType carry on with it after a type could not be determined.
RtlTypeDesc* veskTypeI;
RtlTypeDesc* veskTypeL32;

namespace {

// A reference to a type of the current run that is not built yet: the word to patch.
struct Forward {
  Forward* next;
  VeskSymbNode* symbol;
  // Address of the type word inside the descriptor that holds the reference. It must stay where it
  // is until the symbol is defined, because veskDefineType writes through it later.
  void* slot;
};
// Newest first. One symbol may have several entries, one for each slot that mentions it before its
// definition.
Forward* gForwards;
// Set by a name whose type is still pending (the symbol), for the caller that stores it.
VeskSymbNode* gPendingSymbol;

// Flags of a compound under construction.
struct FlagsRecord {
  BYTE flags;
};

// The 0xC4 bits spread upwards from a component that has them, while RtlTypeNoWake survives only
// if no known component lacks it. The caller's starting value therefore matters: it must already
// contain the NoWake bit for that bit to be kept.
void combine(FlagsRecord* f, const RtlTypeDesc* component) {
  if (!component) {
    // The component is unknown, either pending or already reported, so it adds 0x84 and leaves the
    // NoWake bit as it was.
    f->flags |= 0x84;
    return;
  }
  // For example, a file component with flags 0xE0 contributes 0xC0 here.
  f->flags |= component->flags & 0xC4;
  if (!(component->flags & RtlTypeNoWake)) f->flags &= (BYTE)~RtlTypeNoWake;
}

// The symbol's payload holds a descriptor pointer, copied bytewise so no alignment is assumed. A
// null result means the name is declared but its type is not built yet, and callers must test for
// it.
RtlTypeDesc* typeOf(const VeskSymbNode* s) {
  RtlTypeDesc* t;
  std::memcpy(&t, veskPayload(const_cast<VeskSymbNode*>(s)), sizeof t);
  return t;
}

// A missing node gives an empty string, so the result can go straight to strcmp or a message
// format.
const char* textOf(const SyntNode* n) { return n ? SyntNodeText(n) : ""; }

// Stores a component's type reference: a pending forward reference is recorded for patching;
// 1 when the reference is indirect.
int storeRef(void* slot, const RtlTypeDesc* t, VeskSymbNode* pending) {
  // A null type without a pending symbol has already been reported or is simply absent, so the
  // slot just stays null. Only a pending symbol earns an entry in the list.
  if (!t) {
    *(void**)slot = nullptr;
    if (pending) {
      Forward* f = (Forward*)veskAllocHeap(sizeof(Forward));
      f->next = gForwards;
      f->symbol = pending;
      f->slot = slot;
      gForwards = f;
    }
    return 0;
  }
  return veskStoreTypeRef(slot, t);
}

// Builds a component type, noting a pending forward reference.
RtlTypeDesc* component(const SyntNode* n, VeskSymbNode** pending) {
  // Cleared before and after the build so that a pending name deep inside a nested compound, which
  // was already recorded there, is not taken for this component itself.
  gPendingSymbol = nullptr;
  RtlTypeDesc* t = veskBuildType(n, TRUE);
  *pending = t ? nullptr : gPendingSymbol;
  gPendingSymbol = nullptr;
  return t;
}

// An unresolved type counts as 4 bytes, so sizes and offsets can be worked out before a forward
// reference is patched.
DWORD width(const RtlTypeDesc* t) { return t ? rtlValueWidth(t) : 4; }

// The items of a comma chain (or a single item).
int chainItems(const SyntNode* n, const SyntNode** items, int most) {
  // Counting goes on past the capacity, but storing stops. Callers compare the result with their
  // limit before they read the array, since a larger count means that items were left out.
  int count = 0;
  while (n && n->kind == SYNT_COMMA) {
    if (count < most) items[count] = SyntNodeField(n, 0);
    count++;
    n = SyntNodeField(n, 1);
  }
  if (n) {
    if (count < most) items[count] = n;
    count++;
  }
  return count;
}

const int kMostFields = 1024;

// A field list at dest (8 + 12 count bytes, already allocated in the image) from the items of a
// comma chain: field declarations {name, type} or bare types.
void fieldList(const SyntNode** items, int count, RtlFieldListHead* dest, FlagsRecord* flags) {
  // The field records follow the 8-byte head directly, 12 bytes each, so the allocation must
  // already cover count of them.
  RtlField* fields = (RtlField*)(dest + 1);
  DWORD size = 0;
  for (int i = 0; i < count; i++) {
    const SyntNode* item = items[i];
    const SyntNode* typeNode = item;
    const char* name = nullptr;
    if (item && item->kind == SYNT_INDEX) {
      name = textOf(SyntNodeField(item, 0));
      typeNode = SyntNodeField(item, 1);
      // Only earlier fields are compared, so each repeat is reported once, at the later
      // declaration. The field is stored all the same, which keeps count and positions in step
      // with the source.
      for (int k = 0; k < i; k++) {
        if (fields[k].name && std::strcmp(fields[k].name, name) == 0) {
          veskError(403, SyntNodeField(item, 0), veskFormat("multiple definition of the field name \"%s\"", name));
          break;
        }
      }
    }
    VeskSymbNode* pending;
    RtlTypeDesc* t = component(typeNode, &pending);
    // Names go into the string pool, so the descriptor does not depend on the syntax tree's text.
    veskStorePointer(&fields[i].name, name ? veskPoolString(name) : nullptr);
    fields[i].indirect = storeRef(&fields[i].type, t, pending) ? 1 : 0;
    combine(flags, t);
    size += width(t);
  }
  dest->size = size;
  dest->count = count;
}

// The field list of the descriptor of a tuple, list or relation (0 for other kinds).
const RtlFieldListHead* fieldsOf(const RtlTypeDesc* t) {
  if (!t) return nullptr;
  if (t->kind == RtlKindTuple || t->kind == RtlKindList || t->kind == RtlKindRelation || t->kind == RtlKindFile)
    return rtlTypeFields(t);
  return nullptr;
}

// Copies a field list into dest (already allocated), re-storing names and types.
void copyFieldList(const RtlFieldListHead* src, RtlFieldListHead* dest, FlagsRecord* flags) {
  // The destination needs room for src->count fields. Size and count carry over unchanged because
  // the field types, and so their widths, are the same.
  RtlField* d = (RtlField*)(dest + 1);
  dest->size = src->size;
  dest->count = src->count;
  for (int i = 0; i < src->count; i++) {
    const RtlField* f = rtlFieldAt(src, i);
    // The type is resolved first and then stored afresh, because whether a reference is indirect
    // belongs to the slot that holds it. Copying the raw word could lose that.
    const RtlTypeDesc* t = veskFieldType(f);
    veskStorePointer(&d[i].name, f->name ? veskPoolString(f->name) : nullptr);
    d[i].indirect = veskStoreTypeRef(&d[i].type, t) ? 1 : 0;
    combine(flags, t);
  }
}

// The fields an inner type gives a list, relation or file: a field declaration or chain makes
// its fields; a tuple type its fields; any other type one unnamed field.  The descriptor has
// prefix bytes before the field list and suffix bytes after it.
RtlTypeDesc* overFields(BYTE kind, const SyntNode* inner, DWORD prefix, DWORD suffix, FlagsRecord* flags,
                        const RtlFieldListHead** built) {
  const SyntNode* items[kMostFields];
  if (inner && (inner->kind == SYNT_COMMA || inner->kind == SYNT_INDEX)) {
    int count = chainItems(inner, items, kMostFields);
    if (count > kMostFields)
      veskFatal(408, inner, veskFormat("too many fields (more than %d)", kMostFields));
    // The 4-byte descriptor head comes on top of these body bytes. A file with three fields has
    // prefix 4 and suffix 0, so its body takes 4 + 8 + 36 = 48 bytes.
    RtlTypeDesc* d = veskNewTypeDesc(kind, prefix + 8 + 12 * (DWORD)count + suffix);
    RtlFieldListHead* list = (RtlFieldListHead*)((BYTE*)(d + 1) + prefix);
    fieldList(items, count, list, flags);
    *built = list;
    return d;
  }
  VeskSymbNode* pending;
  RtlTypeDesc* t = component(inner, &pending);
  // Only a tuple that is already built is spread into its fields. A tuple name still pending gives
  // a null t and becomes one unnamed field that is patched later, so definition order affects the
  // layout.
  const RtlFieldListHead* src = t && t->kind == RtlKindTuple ? rtlTypeFields(t) : nullptr;
  if (src) {
    RtlTypeDesc* d = veskNewTypeDesc(kind, prefix + 8 + 12 * (DWORD)src->count + suffix);
    RtlFieldListHead* list = (RtlFieldListHead*)((BYTE*)(d + 1) + prefix);
    copyFieldList(src, list, flags);
    *built = list;
    return d;
  }
  RtlTypeDesc* d = veskNewTypeDesc(kind, prefix + 8 + 12 + suffix);
  RtlFieldListHead* list = (RtlFieldListHead*)((BYTE*)(d + 1) + prefix);
  RtlField* f = (RtlField*)(list + 1);
  list->count = 1;
  list->size = width(t);
  // This is the path on which a pending inner type is recorded, so that a list can refer to the
  // type being defined around it.
  f->indirect = storeRef(&f->type, t, pending) ? 1 : 0;
  combine(flags, t);
  *built = list;
  return d;
}

// ---- constant bounds --------------------------------------------------------------------------

RtlTypeDesc* rangeType(const SyntNode* node) {
  const SyntNode* baseName = SyntNodeField(node, 0);
  const SyntNode* lo = SyntNodeField(node, 1);
  const SyntNode* hi = SyntNodeField(node, 2);
  const RtlTypeDesc* base = veskTypeI;
  // Without a base name the range is over I. A name that is not a type, or is a type not built
  // yet, leaves base null and ends at the error below; a range cannot wait for a forward reference
  // because it needs the base's bounds now.
  if (baseName) {
    VeskSymbNode* s = veskTypeLookup(baseName);
    base = s->kind == VeskSymbType ? typeOf(s) : nullptr;
  }
  BYTE kind = base ? base->kind : 0xFF;
  if (kind == RtlKindI) {
    const RtlTypeDescI* b = (const RtlTypeDescI*)base;
    // Bounds start as the base's own, so an omitted end inherits them.
    LONG low = b->low, high = b->high;
    if (lo) veskConstI(lo, &low);
    if (hi) veskConstI(hi, &high);
    if (low > high) {
      // The error is reported and the bounds are exchanged, so later code still sees low <= high.
      // For instance 9..3 is stored as 3..9.
      veskError(402, node, "Invalid range (low > high)");
      LONG t = low;
      low = high;
      high = t;
    }
    RtlTypeDescI* d = (RtlTypeDescI*)veskNewTypeDesc(RtlKindI, 12);
    d->low = low;
    d->high = high;
    // A range over an enumeration points at the same names table instead of copying it.
    if (b->names) veskStorePointer(&d->names, b->names);
    return &d->head;
  }
  if (kind == RtlKindL32) {
    const RtlTypeDescL32* b = (const RtlTypeDescL32*)base;
    LONG low = b->low, high = b->high;
    if (lo) veskConstL32(lo, &low);
    if (hi) veskConstL32(hi, &high);
    if (low > high) {
      veskError(402, node, "Invalid range (low > high)");
      LONG t = low;
      low = high;
      high = t;
    }
    RtlTypeDescL32* d = (RtlTypeDescL32*)veskNewTypeDesc(RtlKindL32, 8);
    d->head.flags = RtlTypeNoWake;
    d->low = low;
    d->high = high;
    return &d->head;
  }
  if (kind == RtlKindL) {
    const RtlTypeDescL* b = (const RtlTypeDescL*)base;
    // A null bound means that side is unlimited, so the order is checked only when both ends
    // exist.
    const void* low = b->low;
    const void* high = b->high;
    if (lo) low = veskConstL(lo);
    if (hi) high = veskConstL(hi);
    if (low && high && veskCompareBigRecords(low, high) > 0) {
      veskError(402, node, "Invalid range (low > high)");
      const void* t = low;
      low = high;
      high = t;
    }
    RtlTypeDescL* d = (RtlTypeDescL*)veskNewTypeDesc(RtlKindL, 8);
    // The flags are set explicitly because combine drops NoWake from a compound as soon as one
    // component lacks it.
    d->head.flags = RtlTypeNoWake | RtlTypeVarSize;
    veskStorePointer(&d->low, low);
    veskStorePointer(&d->high, high);
    return &d->head;
  }
  veskError(402, node, "type does not support range construct");
  return nullptr;
}

RtlTypeDesc* arrayType(const SyntNode* node) {
  BYTE kind = node->kind == SYNT_ARROW2 ? RtlKindInjArray : RtlKindArray;
  VeskSymbNode* indexPending;
  VeskSymbNode* elemPending;
  // Both parts are built before the array's own descriptor is allocated, and each has its own
  // pending symbol since either may be a forward name.
  RtlTypeDesc* index = component(SyntNodeField(node, 0), &indexPending);
  RtlTypeDesc* elem = component(SyntNodeField(node, 1), &elemPending);
  RtlTypeDescArray* d = (RtlTypeDescArray*)veskNewTypeDesc(kind, 12);
  BYTE flags = 0;
  const RtlTypeDescI* ix = (const RtlTypeDescI*)index;
  if (!ix || ix->head.kind != RtlKindI || ix->low != 0) {
    veskError(402, SyntNodeField(node, 0) ? SyntNodeField(node, 0) : node, "Invalid array range");
    d->length = -1;
    flags |= 0x84;
  } else if (ix->high == INT_MAX) {
    d->length = -1;
    flags |= 0x84;
  } else {
    // With index 0..9 the length is 10. The INT_MAX case is taken out above because adding 1 would
    // overflow; it stands for an open array with length -1.
    d->length = ix->high + 1;
  }
  if (storeRef(&d->indexType, index, indexPending)) flags |= RtlTypeIndirectIndex;
  if (storeRef(&d->elemType, elem, elemPending)) flags |= RtlTypeIndirectElem;
  if (elem) {
    // Only the 0xC4 bits come up from the element. NoWake is not tracked for arrays here, unlike
    // in combine.
    flags |= elem->flags & 0xC4;
    if (kind == RtlKindInjArray && (elem->flags & RtlTypeNoCompare))
      veskError(407, node, "comparison not defined for given array element type");
  } else {
    flags |= 0x84;
  }
  d->head.flags = flags;
  return &d->head;
}

// The position of a key's field in the record, counting nested fields depth first (a field,
// then the fields inside it); -1 when the path names no field.
int keyPosition(const RtlFieldListHead* rec, const SyntNode* key, const SyntNode** bad) {
  // The path from its first name on.
  const SyntNode* parts[64];
  // The path nests to the left, so a.b.c yields c, then b, then a. The loop stops at 63 names to
  // leave room for the first one.
  int n = 0;
  const SyntNode* k = key;
  while (k && k->kind == SYNT_DOT && n < 63) {
    parts[n++] = SyntNodeField(k, 1);
    k = SyntNodeField(k, 0);
  }
  parts[n++] = k;
  // parts holds the path from its last name back to its first.
  int base = 0;
  const RtlFieldListHead* list = rec;
  for (int p = n - 1; p >= 0; p--) {
    const char* name = textOf(parts[p]);
    int found = -1;
    // Take fields a: (x, y) and b. Positions are a 0, x 1, y 2, b 3. For b, passing over a adds 1
    // + 2 and gives 3. For a.y, a is found at 0, base becomes 1, passing x gives 2, and y is found
    // there.
    int position = base;
    for (int i = 0; list && i < list->count; i++) {
      const RtlField* f = rtlFieldAt(list, i);
      if (f->name && std::strcmp(f->name, name) == 0) {
        found = i;
        break;
      }
      position += 1 + veskNestedFieldCount(veskFieldType(f));
    }
    if (found < 0) {
      *bad = parts[p];
      return -1;
    }
    const RtlTypeDesc* t = veskFieldType(rtlFieldAt(list, found));
    base = position + 1;
    // Only a tuple can be entered. For another type the list becomes null, so a further name in
    // the path is not found and is reported as the bad one.
    list = t && t->kind == RtlKindTuple ? rtlTypeFields(t) : nullptr;
    if (p == 0) return position;
  }
  return -1;
}

RtlTypeDesc* fileType(const SyntNode* node) {
  const SyntNode* inner = SyntNodeField(node, 0);
  // The record's own flags (a file's are fixed): 0x40 marks a component that cannot be compared.
  FlagsRecord f = {0x20};
  if (inner && inner->kind == SYNT_KEYS) {
    const SyntNode* keys[256];
    int count = chainItems(SyntNodeField(inner, 1), keys, 256);
    if (count > 256) veskFatal(408, inner, "too many index keys (more than 256)");
    VeskSymbNode* pending;
    RtlTypeDesc* rec = component(SyntNodeField(inner, 0), &pending);
    // Looks through lists, relations and files as well as tuples, whereas a file without keys,
    // built by overFields, spreads only a tuple.
    const RtlFieldListHead* src = fieldsOf(rec);
    DWORD fieldCount = src ? (DWORD)src->count : 1;
    // The body is the key count, the field list, then one word per key. Three fields and two keys
    // take 4 + 8 + 36 + 8 = 56 bytes.
    RtlTypeDesc* d = veskNewTypeDesc(RtlKindFile, 4 + 8 + 12 * fieldCount + 4 * (DWORD)count);
    RtlFieldListHead* list = (RtlFieldListHead*)((BYTE*)(d + 1) + 4);
    if (src) {
      copyFieldList(src, list, &f);
    } else {
      RtlField* one = (RtlField*)(list + 1);
      list->count = 1;
      list->size = width(rec);
      one->indirect = storeRef(&one->type, rec, pending) ? 1 : 0;
      combine(&f, rec);
    }
    if (f.flags & RtlTypeNoCompare) veskError(468, inner, "one or more unsupported index file field types");
    int* words = (int*)((BYTE*)(list + 1) + 12 * list->count);
    for (int i = 0; i < count; i++) {
      const SyntNode* key = keys[i];
      // -1 stands for the anonymous key and -2 for a name that was not found. The latter is left
      // out of the duplicate check so one mistake does not cause a second message.
      int position = -1;
      if (key && key->kind != SYNT_ANON) {
        const SyntNode* bad = nullptr;
        position = keyPosition(list, key, &bad);
        if (position < 0) {
          veskError(404, bad ? bad : key, veskFormat("field name \"%s\" does not exist", textOf(bad)));
          position = -2;
        }
      }
      // The words are still in source order at this point, so the message falls on the later of
      // two equal keys. This check must come before the sort.
      bool repeated = false;
      for (int k = 0; k < i; k++)
        if (words[k] == position && position != -2) repeated = true;
      if (repeated) {
        if (position < 0)
          veskError(479, key, "Index \"_\" already specified");
        else
          veskError(479, key, veskFormat("Index \"%s\" already specified", textOf(key->kind == SYNT_DOT ? SyntNodeField(key, 1) : key)));
      }
      words[i] = position;
    }
    // Ascending key words (insertion sort: few keys).
    for (int i = 1; i < count; i++) {
      // Sorting makes the order of declaration irrelevant: keys at positions 3 and -1 are stored
      // as -1, 3 either way, and veskTypeCompat can compare the words pairwise.
      int w = words[i];
      int k = i - 1;
      for (; k >= 0 && words[k] > w; k--) words[k + 1] = words[k];
      words[k + 1] = w;
    }
    ((int*)(d + 1))[0] = count;
    // The fixed flags include the 0x40 bit, so combine passes it on and a file cannot be a field
    // of another file or of a relation.
    d->flags = 0xE0;
    return d;
  }
  const RtlFieldListHead* list;
  RtlTypeDesc* d = overFields(RtlKindFile, inner, 4, 0, &f, &list);
  if (f.flags & RtlTypeNoCompare) veskError(468, inner ? inner : node, "unsupported file type");
  d->flags = 0xE0;
  return d;
}

RtlTypeDesc* listType(const SyntNode* node, BYTE kind) {
  const SyntNode* inner = SyntNodeField(node, 0);
  // A list starts with the 0x84 bits already set, a relation only with 0x20; the relation's other
  // bits are forced on after its fields have been checked.
  FlagsRecord f = {(BYTE)(kind == RtlKindList ? 0xA4 : 0x20)};
  const RtlFieldListHead* list;
  RtlTypeDesc* d = overFields(kind, inner, 0, 0, &f, &list);
  if (kind == RtlKindList) {
    const SyntNode* items[kMostFields];
    // The items are collected again only to place the error at the offending field. When the
    // fields came from a named tuple there are no such nodes, and the inner node is used.
    int n = inner && (inner->kind == SYNT_COMMA || inner->kind == SYNT_INDEX) ? chainItems(inner, items, kMostFields) : 0;
    for (int i = 0; i < list->count; i++) {
      const char* name = rtlFieldAt(list, i)->name;
      if (name && (std::strcmp(name, "h") == 0 || std::strcmp(name, "t") == 0)) {
        const SyntNode* at = i < n && i < kMostFields ? items[i] : inner;
        veskError(406, at ? at : node, "Reserved field name:\"h\" and \"t\" are reserved for list (head and tail).");
        break;
      }
    }
    d->flags = f.flags;
  } else {
    // The fields must be tested before 0xC4 is added below, since that mask contains the bit being
    // tested. It also means that a relation nested as a field of another relation is refused.
    if (f.flags & RtlTypeNoCompare) veskFatal(407, node, "illegal operation");
    d->flags = (BYTE)((f.flags & 0xE4) | 0xC4);
  }
  return d;
}

// The node itself is the field chain or the single declaration, so it is passed whole, not its
// first child as for lists and files.
RtlTypeDesc* tupleType(const SyntNode* node) {
  FlagsRecord f = {0x20};
  const RtlFieldListHead* list;
  RtlTypeDesc* d = overFields(RtlKindTuple, node, 0, 0, &f, &list);
  d->flags = f.flags;
  return d;
}

// The alternatives of a left-nested `|` chain, in source order (the first most of them placed);
// the chain is walked in loops, once to count and once to place from the end.
int alternatives(const SyntNode* n, const SyntNode** out, int most) {
  // The chain a | b | c is (a | b) | c. The count is 3, then the second walk places c at 2, b at 1
  // and a at 0. Entries at or beyond the capacity are counted but not stored.
  int count = 1;
  for (const SyntNode* l = n; l && l->kind == SYNT_OR; l = SyntNodeField(l, 0)) count++;
  int i = count;
  for (const SyntNode* l = n;; l = SyntNodeField(l, 0)) {
    bool more = l && l->kind == SYNT_OR;
    if (--i < most) out[i] = more ? SyntNodeField(l, 1) : l;
    if (!more) break;
  }
  return count;
}

}  // namespace

// ---- building ---------------------------------------------------------------------------------

RtlTypeDesc* veskNewTypeDesc(BYTE kind, DWORD bodyBytes) {
  // bodyBytes excludes the 4-byte head that is added here. Callers address the body as d + 1.
  RtlTypeDesc* d = (RtlTypeDesc*)veskAllocData(4 + bodyBytes);
  d->kind = kind;
  return d;
}

// With listForward TRUE the caller promises to record gPendingSymbol when the result is null, as
// component does. With FALSE an unbuilt name is an error, so a definition cannot be a bare alias
// of a type that comes later in the run.
RtlTypeDesc* veskBuildType(const SyntNode* node, BOOL listForward) {
  RtlTypeDesc* t = nullptr;
  if (!node) {
    veskCurrentType = nullptr;
    return nullptr;
  }
  switch (node->kind) {
    case SYNT_NAME: {
      VeskSymbNode* s = veskTypeLookup(node);
      if (s->kind == VeskSymbType) {
        t = typeOf(s);
        if (!t) {
          // A type of the current run not built yet: a component of a compound is patched
          // when it is defined; anywhere else it cannot be used yet.
          if (!listForward) veskError(400, node, "invalid type identifier or unsupported forward reference");
          else gPendingSymbol = s;
        }
      }
      break;
    }
    case SYNT_FILE: t = fileType(node); break;
    case SYNT_REL: t = listType(node, RtlKindRelation); break;
    case SYNT_LIST: t = listType(node, RtlKindList); break;
    case SYNT_COMMA:
    case SYNT_INDEX: t = tupleType(node); break;
    case SYNT_DOTDOT: t = rangeType(node); break;
    case SYNT_ARROW:
    case SYNT_ARROW2: t = arrayType(node); break;
    default: veskFatal(408, node, "invalid type");
  }
  // Nested builds set this too, so it is assigned last and the outermost type wins.
  veskCurrentType = t;
  return t;
}

RtlTypeDesc* veskUnionType(const SyntNode* node, BOOL isPublic) {
  const SyntNode* alts[256];
  int count = alternatives(node, alts, 256);
  // The limit is one below the array size, so alts[255] is always filled when the limit is passed
  // and can carry the error position.
  if (count > 255) veskFatal(405, alts[255], "too many case alternatives");
  bool allNames = true;
  for (int i = 0; i < count; i++) {
    const SyntNode* a = alts[i];
    if (!a || (a->kind != SYNT_NAME && a->kind != SYNT_APPLY)) veskFatal(401, a ? a : node, "valid union tag expected");
    if (a->kind != SYNT_NAME) allNames = false;
  }
  if (allNames) {
    // An enumeration: I over 0 .. count-1 with a names table.
    RtlTypeDescI* d = (RtlTypeDescI*)veskNewTypeDesc(RtlKindI, 12);
    d->low = 0;
    d->high = count - 1;
    const char** names = (const char**)veskAllocData(4 * (DWORD)count);
    veskStorePointer(&d->names, names);
    for (int i = 0; i < count; i++) {
      veskStorePointer(&names[i], veskPoolString(SyntNodeText(alts[i])));
      // Each name becomes an integer constant whose value is its place in the source, and its
      // payload points back to the enumeration. For red | green | blue the values are 0, 1, 2 and
      // the range is 0..2.
      VeskSymbNode* c = veskDefine(alts[i], VeskSymbIntConst, (DWORD)i, isPublic, sizeof(void*));
      std::memcpy(veskPayload(c), &d, sizeof d);
    }
    return &d->head;
  }
  // The body is the count word and then a name and a payload pointer for each alternative: three
  // alternatives take 4 + 24 = 28 bytes.
  RtlTypeDesc* d = veskNewTypeDesc(RtlKindUnion, 4 + 8 * (DWORD)count);
  ((int*)(d + 1))[0] = count;
  RtlUnionAlternative* entries = (RtlUnionAlternative*)((BYTE*)d + 8);
  FlagsRecord f = {0x24};
  for (int i = 0; i < count; i++) {
    const SyntNode* a = alts[i];
    const SyntNode* nameNode = a->kind == SYNT_APPLY ? SyntNodeField(a, 0) : a;
    veskStorePointer(&entries[i].name, veskPoolString(textOf(nameNode)));
    // The tag is defined with its index and the union's descriptor before the flags are final.
    // That works because the payload holds a pointer, not a copy.
    VeskSymbNode* tag = veskDefine(nameNode, VeskSymbTag, (DWORD)i, isPublic, sizeof(void*));
    std::memcpy(veskPayload(tag), &d, sizeof d);
    // A bare name has no field list, which is why the duplicate check below tests other for null.
    if (a->kind != SYNT_APPLY) continue;
    const SyntNode* args = SyntNodeField(a, 1);
    const RtlFieldListHead* payload = nullptr;
    if (args && args->kind == SYNT_NAME) {
      // Name(T) with T a tuple type: the tuple's own field list.
      VeskSymbNode* s = veskLookup(args);
      // The tuple must be built already. If it is still pending, the code below makes one unnamed
      // field of it with a forward reference.
      if (s && s->kind == VeskSymbType && typeOf(s) && typeOf(s)->kind == RtlKindTuple) {
        payload = rtlTypeFields(typeOf(s));
        const RtlTypeDesc* t = typeOf(s);
        combine(&f, t);
        veskStorePointer(&entries[i].payload, payload);
      }
    }
    if (!payload) {
      const SyntNode* items[kMostFields];
      int n = chainItems(args, items, kMostFields);
      if (n > kMostFields)
        veskFatal(408, args, veskFormat("too many fields (more than %d)", kMostFields));
      RtlFieldListHead* list = (RtlFieldListHead*)veskAllocData(8 + 12 * (DWORD)n);
      // The payload collects its flags separately and they are then merged by the same rule as in
      // combine: 0xC4 bits are added, and NoWake is lost if the payload lost it.
      FlagsRecord pf = {0x20};
      fieldList(items, n, list, &pf);
      f.flags |= pf.flags & 0xC4;
      if (!(pf.flags & RtlTypeNoWake)) f.flags &= (BYTE)~RtlTypeNoWake;
      veskStorePointer(&entries[i].payload, list);
      payload = list;
    }
    // A field name used by two alternatives.
    for (int k = 0; k < payload->count; k++) {
      const char* name = rtlFieldAt(payload, k)->name;
      if (!name) continue;
      for (int j = 0; j < i; j++) {
        const RtlFieldListHead* other = rtlUnionAlternativeAt(d, j)->payload;
        for (int m = 0; other && m < other->count; m++) {
          const char* o = rtlFieldAt(other, m)->name;
          if (o && std::strcmp(o, name) == 0)
            veskError(403, a, veskFormat("multiple definition of the field name \"%s\"", name));
        }
      }
    }
  }
  d->flags = f.flags;
  return d;
}

void veskDefineType(VeskSymbNode* typeSymbol, const SyntNode* typeNode) {
  RtlTypeDesc* t;
  bool isPublic = (typeSymbol->flags & VeskSymbPublic) != 0;
  // A single Name(...) is a union with one alternative. A single bare name is not an enumeration
  // but a reference to an existing type.
  if (typeNode && (typeNode->kind == SYNT_OR || typeNode->kind == SYNT_APPLY)) {
    t = veskUnionType(typeNode, isPublic);
  } else {
    t = veskBuildType(typeNode, FALSE);
  }
  if (!t) t = veskTypeI;  // reported; the definition goes on as I
  // Stored only after the build, so while the body is being built the symbol's payload still shows
  // an unbuilt type and a self-reference goes through the forward list.
  std::memcpy(veskPayload(typeSymbol), &t, sizeof t);
  bool pending = false;
  for (Forward* f = gForwards; f; f = f->next)
    if (f->symbol == typeSymbol) pending = true;
  // The list is scanned first because the flag and the kind check apply only to a type that
  // something referred to before its definition.
  if (pending) {
    if (t->kind <= RtlKindS)
      veskFatal(400, typeNode, "invalid type identifier or unsupported forward reference");
    // Set for a forward reference from another type of the run as well as for a self-reference.
    // veskNestedFieldCount relies on it to stop descending.
    t->flags |= RtlTypeRecursive;
    Forward** link = &gForwards;
    while (*link) {
      Forward* f = *link;
      if (f->symbol == typeSymbol) {
        // Fills the waiting word and unlinks the entry. The link pointer moves on only when an
        // entry stays, so neighbouring matches are not skipped.
        veskStoreTypeRef(f->slot, t);
        *link = f->next;
      } else {
        link = &f->next;
      }
    }
  }
  veskCurrentType = t;
}

void veskTypesReset(void) {
  // Entries still in the list are dropped without patching, so check veskForwardsPending first if
  // unresolved names matter.
  gForwards = nullptr;
  gPendingSymbol = nullptr;
  veskCurrentType = nullptr;
}

// Nonzero at the end of a run means that some referenced type was never defined.
int veskForwardsPending(void) { return gForwards != nullptr; }

// ---- reading ----------------------------------------------------------------------------------

BOOL veskKnownDescriptor(const void* p) {
  if (!p) return FALSE;
  const BYTE* b = (const BYTE*)p;
  // The range is half open: an address equal to dataBase + dataSize is already outside the image.
  if (sm.dataBase && b >= sm.dataBase && b < sm.dataBase + sm.dataSize) return TRUE;
  const void* exported[] = {&T_H, &T_L, &T_S, &T_R, &T_U, &T_STARR, &T_FILEBIN, &T_FILEASCII, &T_HBIN, &T_FILEUTF8,
                            &T_L32, &rtlTypeRadix, &rtlTypeIndex, &rtlTypePositive};
  for (const void* e : exported)
    if (e == p) return TRUE;
  // The descriptor may also lie in the data of a used module; each module's range is half open as
  // well.
  if (sm.usedModules) {
    for (DWORD i = 0; i < sm.moduleIndex; i++) {
      ModuleTableEntry* m = veskModule(i);
      if (m && m->dataStart && b >= m->dataStart && b < m->dataEnd) return TRUE;
    }
  }
  return FALSE;
}

static const RtlTypeDesc* readRef(const void* ref, bool indirect) {
  // An indirect reference is the address of a word that holds the descriptor's address. If the
  // stored word already points at a known descriptor it is returned as it is, since reading
  // through it would take the descriptor's own bytes for a pointer.
  if (!indirect || !ref || veskKnownDescriptor(ref)) return (const RtlTypeDesc*)ref;
  return *(const RtlTypeDesc* const*)ref;
}

const RtlTypeDesc* veskFieldType(const RtlField* f) { return readRef(f->type, f->indirect != 0); }
const RtlTypeDesc* veskArrayElemType(const RtlTypeDesc* a) {
  return readRef(((const RtlTypeDescArray*)a)->elemType, (a->flags & RtlTypeIndirectElem) != 0);
}
const RtlTypeDesc* veskArrayIndexType(const RtlTypeDesc* a) {
  return readRef(((const RtlTypeDescArray*)a)->indexType, (a->flags & RtlTypeIndirectIndex) != 0);
}

int veskNestedFieldCount(const RtlTypeDesc* t) {
  // The recursive test must stay: a tuple that contains itself would otherwise never finish
  // counting.
  if (!t || t->kind != RtlKindTuple || (t->flags & RtlTypeRecursive)) return 0;
  const RtlFieldListHead* list = rtlTypeFields(t);
  int n = 0;
  // For a: (x, y), b the result is 1 + 2 + 1 = 4, which is the step keyPosition needs to pass over
  // a tuple.
  for (int i = 0; i < list->count; i++) n += 1 + veskNestedFieldCount(veskFieldType(rtlFieldAt(list, i)));
  return n;
}

// Adds the widths of the fields before the match. On success veskCurrentType becomes the field's
// type; when the result is -1 it is left unchanged. The count must not exceed the list's own.
LONG veskFieldOffset(const RtlFieldListHead* list, int count, const char* name) {
  DWORD off = 0;
  for (int i = 0; i < count; i++) {
    const RtlField* f = rtlFieldAt(list, i);
    const RtlTypeDesc* t = veskFieldType(f);
    if (f->name && name && std::strcmp(f->name, name) == 0) {
      veskCurrentType = const_cast<RtlTypeDesc*>(t);
      return (LONG)off;
    }
    off += width(t);
  }
  return -1;
}

RtlTypeDesc* veskOpenArrayType(BYTE kind, LONG length, const RtlTypeDesc* elem) {
  RtlTypeDescI* index = (RtlTypeDescI*)veskNewTypeDesc(RtlKindI, 12);
  // A length of 5 gives index 0..4. A negative length gives index 0..INT_MAX with stored length -1
  // and flags 0x84, the same form arrayType uses for an open array.
  index->low = 0;
  index->high = length < 0 ? INT_MAX : length - 1;
  RtlTypeDescArray* d = (RtlTypeDescArray*)veskNewTypeDesc(kind, 12);
  d->length = length < 0 ? -1 : length;
  BYTE flags = length < 0 ? 0x84 : 0;
  veskStoreTypeRef(&d->indexType, &index->head);
  if (veskStoreTypeRef(&d->elemType, elem)) flags |= RtlTypeIndirectElem;
  if (elem) flags |= elem->flags & 0xC4;
  d->head.flags = flags;
  veskCurrentType = &d->head;
  return &d->head;
}

RtlTypeDesc* veskResultType(BYTE kind, int count, const char* const* names, const RtlTypeDesc* const* types,
                            const SyntNode* const* nodes) {
  // A single tuple is not wrapped in another level, and names[0] is ignored. For a tuple result
  // the given descriptor itself is returned, so changing it would change the original type.
  if (count == 1 && types[0] && types[0]->kind == RtlKindTuple) {
    if (kind == RtlKindTuple) {
      veskCurrentType = const_cast<RtlTypeDesc*>(types[0]);
      return veskCurrentType;
    }
    // A list (or relation) over the tuple's fields.
    const RtlFieldListHead* src = rtlTypeFields(types[0]);
    RtlTypeDesc* d = veskNewTypeDesc(kind, 8 + 12 * (DWORD)src->count);
    FlagsRecord f = {(BYTE)(kind == RtlKindList ? 0xA4 : 0x20)};
    copyFieldList(src, (RtlFieldListHead*)(d + 1), &f);
    // Same flag rule as in listType: a relation keeps the 0x20 bit only if its fields did and has
    // 0xC4 forced on.
    d->flags = kind == RtlKindRelation ? (BYTE)((f.flags & 0xE4) | 0xC4) : f.flags;
    veskCurrentType = d;
    return d;
  }
  RtlTypeDesc* d = veskNewTypeDesc(kind, 8 + 12 * (DWORD)count);
  RtlFieldListHead* list = (RtlFieldListHead*)(d + 1);
  RtlField* fields = (RtlField*)(list + 1);
  FlagsRecord f = {(BYTE)(kind == RtlKindList ? 0xA4 : 0x20)};
  DWORD size = 0;
  for (int i = 0; i < count; i++) {
    const RtlTypeDesc* t = types[i];
    if (!t) {
      // After the report the column goes on as I, so the descriptor still has a type for each
      // field. The nodes array may be null, the names array may not.
      veskError(416, nodes ? nodes[i] : nullptr, veskFormat("failed to determine type of \"%s\"", names[i] ? names[i] : ""));
      t = veskTypeI;
    }
    veskStorePointer(&fields[i].name, names[i] ? veskPoolString(names[i]) : nullptr);
    fields[i].indirect = veskStoreTypeRef(&fields[i].type, t) ? 1 : 0;
    combine(&f, t);
    size += width(t);
  }
  list->size = size;
  list->count = count;
  d->flags = kind == RtlKindRelation ? (BYTE)((f.flags & 0xE4) | 0xC4) : f.flags;
  veskCurrentType = d;
  return d;
}

// ---- compatibility ----------------------------------------------------------------------------

namespace {

bool isNumeric(BYTE k) { return k == RtlKindI || k == RtlKindL32 || k == RtlKindL || k == RtlKindR; }
// Meaningful only after isNumeric has accepted the kind, because everything not listed falls to 3,
// the rank of R.
int rank(BYTE k) { return k == RtlKindI ? 0 : k == RtlKindL32 ? 1 : k == RtlKindL ? 2 : 3; }

// Fields must match exactly: a component verdict that would be tolerable alone, such as 4 for a
// wider range, makes the whole list 0x80. Field names are not compared.
DWORD fieldsCompat(const RtlFieldListHead* a, const RtlFieldListHead* b) {
  if (a->count != b->count) return 0x80;
  for (int i = 0; i < a->count; i++)
    if (veskTypeCompat(veskFieldType(rtlFieldAt(a, i)), veskFieldType(rtlFieldAt(b, i))) != 0) return 0x80;
  return 0;
}

// -1, 0, 1: a big-integer bound against another (0 = missing).
bool bigInside(const void* tlo, const void* thi, const void* slo, const void* shi) {
  // True when the source range lies within the target's. A null target bound accepts anything on
  // that side, while a null source bound against a real target bound counts as outside.
  if (tlo && (!slo || veskCompareBigRecords(slo, tlo) < 0)) return false;
  if (thi && (!shi || veskCompareBigRecords(shi, thi) > 0)) return false;
  return true;
}

}  // namespace

DWORD veskTypeCompat(const RtlTypeDesc* target, const RtlTypeDesc* source) {
  // Identity comes first, and it is the only way a union is compatible, since the switch below has
  // no case for unions.
  if (target == source) return 0;
  if (!target || !source) return 0x80;
  // The target is tested before the source, so two distinct descriptors of U give 18, not 17.
  if (target == veskTypeU || target == &T_U.head) return 18;
  if (source == veskTypeU || source == &T_U.head) return 17;
  BYTE tk = target->kind, sk = source->kind;
  if (isNumeric(tk)) {
    if (!isNumeric(sk)) return 0x80;
    if (rank(sk) > rank(tk)) return 0x21;
    if (rank(sk) < rank(tk)) return 0x22;
    if (tk == RtlKindI) {
      const RtlTypeDescI* t = (const RtlTypeDescI*)target;
      const RtlTypeDescI* s = (const RtlTypeDescI*)source;
      // Target 0..9 with source 0..12 gives 4, with source 2..5 gives 0. Names on either side add
      // 0x100, so two separate enumerations of three names give 0x100 although their ranges agree.
      DWORD v = (s->low < t->low || s->high > t->high) ? 4 : 0;
      if (t->names || s->names) v |= 0x100;
      return v;
    }
    if (tk == RtlKindL32) {
      const RtlTypeDescL32* t = (const RtlTypeDescL32*)target;
      const RtlTypeDescL32* s = (const RtlTypeDescL32*)source;
      return (s->low < t->low || s->high > t->high) ? 4 : 0;
    }
    if (tk == RtlKindL) {
      const RtlTypeDescL* t = (const RtlTypeDescL*)target;
      const RtlTypeDescL* s = (const RtlTypeDescL*)source;
      return bigInside(t->low, t->high, s->low, s->high) ? 0 : 4;
    }
    return 0;  // R
  }
  switch (tk) {
    case RtlKindS: return sk == RtlKindS ? 0 : 0x80;
    case RtlKindList:
    case RtlKindTuple:
    case RtlKindRelation:
      if (sk != tk) return 0x80;
      return fieldsCompat(rtlTypeFields(target), rtlTypeFields(source));
    case RtlKindArray:
    case RtlKindInjArray: {
      if (sk != RtlKindArray && sk != RtlKindInjArray) return 0x80;
      DWORD v = 0;
      if (tk == RtlKindInjArray && sk == RtlKindArray) v |= 0x40;
      DWORD e = veskTypeCompat(veskArrayElemType(target), veskArrayElemType(source)) & ~(DWORD)0x0C;
      if (e) v |= e | 0x80;
      LONG tl = ((const RtlTypeDescArray*)target)->length, sl = ((const RtlTypeDescArray*)source)->length;
      // An open target takes any length. A target of length 10 with an open source adds 8, and
      // with a source of length 5 the verdict is plain 0x80, whatever was collected before.
      if (tl == sl || tl < 0) return v;
      if (sl < 0) return v | 8;
      return 0x80;
    }
    case RtlKindFile: {
      if (sk != RtlKindFile) return 0x80;
      // The key count is read first, since the key words can be compared one by one only when both
      // files have equally many.
      int tkeys = ((const int*)(target + 1))[0], skeys = ((const int*)(source + 1))[0];
      if (tkeys != skeys) return 0x80;
      const int* a = rtlFileKeys(target);
      const int* b = rtlFileKeys(source);
      for (int i = 0; i < tkeys; i++)
        if (a[i] != b[i]) return 0x80;
      return fieldsCompat(rtlTypeFields(target), rtlTypeFields(source));
    }
    default: return 0x80;
  }
}
