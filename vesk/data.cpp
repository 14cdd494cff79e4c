// The module's data image: where a pointer lies (own data, an export of the run-time library or
// of a used module), storing pointers and type references with their relocations, copies of
// foreign descriptors and values, and the pools of strings and big integers.
#include <string.h>

#include "analyser.h"
#include "veskint.h"

namespace {

// One node type serves two lists, headed by sm.pooledStrings and sm.pooledBigs. The list a node
// hangs on tells how data must be cast.
struct PoolLink {
  PoolLink* next;
  void* data;  // the pooled text or big-integer record in the data image
};

// The run-time library's exported descriptors and their ordinals.
struct RtlExportedType {
  const void* desc;
  DWORD ordinal;
};
// No ordinal here is 0, and callers rely on it: these descriptors resolve to module 0, and a
// nonzero ordinal is what sends a type reference through an import.
const RtlExportedType kRtlTypes[] = {
    {&T_H, 1},          {&T_L, 2},          {&T_S, 3},           {&T_R, 4},          {&T_U, 5},       {&T_STARR, 9},
    {&T_FILEBIN, 15},   {&T_FILEASCII, 16}, {&T_HBIN, 30},       {&T_FILEUTF8, 38},  {&T_L32, 330},
};

ModuleTableEntry* usedModule(DWORD i) { return sm.usedModules ? veskModule(i) : NULL; }

bool inOwnData(const void* p) {
  const BYTE* b = (const BYTE*)p;
  return sm.dataBase && b >= sm.dataBase && b < sm.dataBase + sm.dataSize;
}

bool inModuleData(const ModuleTableEntry* m, const void* p) {
  const BYTE* b = (const BYTE*)p;
  return m && m->dataStart && b >= m->dataStart && b < m->dataEnd;
}

// The entry row of a module whose address is p, or 0.
const VeskEntry* rowAt(const ModuleTableEntry* m, const void* p) {
  if (!m->entries) return NULL;
  for (LONG i = 0; i < m->entryCount; i++)
    if ((const void*)(ULONG_PTR)m->entries[i].address == p) return &m->entries[i];
  return NULL;
}

// The file name of a module without its folder.
const char* moduleName(const ModuleTableEntry* m) {
  const char* path = m && m->path ? m->path : "";
  const char* name = path;
  for (const char* s = path; *s; s++)
    if (*s == '\\' || *s == '/' || *s == ':') name = s + 1;
  return name;
}

// Reports the 459 for a pointer into module m that the compiled module cannot reach directly.
void reportIndirect(const ModuleTableEntry* m, const void* p) {
  const VeskEntry* row = rowAt(m, p);
  if (row && row->exportName)
    veskError(459, NULL,
              veskFormat("module uses an indirect reference to the symbol \"%s\" defined in the module \"%s\"",
                         row->exportName, moduleName(m)));
  else
    veskError(459, NULL, veskFormat("module uses an indirect reference to a symbol defined in the module \"%s\"",
                                    moduleName(m)));
}

// Depth-first search of the modules used by module m (not m itself) for one whose data holds p.
const ModuleTableEntry* findIndirect(const ModuleTableEntry* m, const void* p, int depth) {
  // The depth limit ends the search when modules use each other in a circle, since no record of
  // visited modules is kept.
  if (!m || !m->modules || depth > 64) return NULL;
  for (LONG i = 0; i < m->moduleCount; i++) {
    const ModuleTableEntry* u = m->modules[i];
    if (!u || u == m) continue;
    if (inModuleData(u, p)) return u;
    const ModuleTableEntry* deeper = findIndirect(u, p, depth + 1);
    if (deeper) return deeper;
  }
  return NULL;
}

// Whether p is the descriptor of a type symbol of module m, or one of the run-time library's
// exported descriptors: a word may then reach it through the import slot (type references carry
// their indirect marks).
bool isExportedType(const ModuleTableEntry* m, const void* p) {
  for (const RtlExportedType& t : kRtlTypes)
    if (t.desc == p) return true;
  for (VeskSymbNode* s = m ? m->symbols : NULL; s; s = s->next)
    if (s->kind == VeskSymbType && *(const void* const*)veskPayload(s) == p) return true;
  return false;
}

DWORD dataOffset(const void* p) { return (DWORD)((const BYTE*)p - sm.dataBase); }

// A new, cleared block of the data image.
void* newData(DWORD bytes) {
  void* p = veskAllocData(bytes);
  if (p) memset(p, 0, bytes);
  return p;
}

// The big-integer record {limb count, signed size, limb pointer, limbs} at dest (limbs behind).
void fillBig(DWORD* dest, LONG signedSize, const DWORD* limbs) {
  // The sign of signedSize is the sign of the number and its magnitude the limb count: -2 gives
  // the words 2, -2 and the address of dest + 3, then two limbs. Zero still claims one cleared
  // limb, so dest needs room for at least four words.
  DWORD used = (DWORD)(signedSize < 0 ? -signedSize : signedSize);
  dest[0] = used ? used : 1;
  dest[1] = (DWORD)signedSize;
  dest[2] = (DWORD)(ULONG_PTR)(dest + 3);
  dest[3] = 0;
  if (used) memcpy(dest + 3, limbs, used * 4);
}

bool sameBig(const DWORD* record, LONG signedSize, const DWORD* limbs) {
  // Comparing the signed sizes first separates 5 from -5 and ensures that memcmp reads equally
  // many limbs on both sides.
  if ((LONG)record[1] != signedSize) return false;
  DWORD used = (DWORD)(signedSize < 0 ? -signedSize : signedSize);
  const DWORD* have = (const DWORD*)(ULONG_PTR)record[2];
  return used == 0 || memcmp(have, limbs, used * 4) == 0;
}

// A copy of a field list (head and entries) at dest, every field type stored again as a type
// reference of the own image.
void copyFields(RtlFieldListHead* dest, const RtlFieldListHead* src) {
  dest->size = src->size;
  dest->count = src->count;
  for (int i = 0; i < src->count; i++) {
    const RtlField* f = rtlFieldAt(src, i);
    RtlField* d = (RtlField*)rtlFieldAt(dest, i);
    // The pool returns a plain address; storing it again through veskStorePointer records the
    // relocation. This works only if dest already lies in the data image.
    d->name = f->name ? veskPoolString(f->name) : NULL;
    if (d->name) veskStorePointer(&d->name, d->name);
    d->indirect = (unsigned)veskStoreTypeRef(&d->type, rtlFieldType(f));
  }
}

// The head takes 8 bytes and an entry 12, so three fields need 44; veskCopyTypeDesc adds 4 for the
// descriptor head in front.
DWORD fieldListBytes(const RtlFieldListHead* list) { return 8 + 12 * (DWORD)list->count; }

}  // namespace

// Own data yields the own index and an offset, a run-time library descriptor module 0 and its
// ordinal. A used module yields the ordinal of the entry starting exactly at p or, with ordinal 0,
// the distance from its dataStart. On failure all three results stay 0.
BOOL veskResolvePointer(const void* p, DWORD* module, DWORD* ordinal, DWORD* offset, BOOL report) {
  *module = *ordinal = *offset = 0;
  if (inOwnData(p)) {
    *module = sm.moduleIndex;
    *offset = dataOffset(p);
    return TRUE;
  }
  for (const RtlExportedType& t : kRtlTypes)
    if (t.desc == p) {
      *ordinal = t.ordinal;
      return TRUE;
    }
  // Only modules with a lower index than the own one are searched. The index is signed so that the
  // loop can end below 0.
  for (LONG i = (LONG)sm.moduleIndex - 1; i >= 0; i--) {
    ModuleTableEntry* m = usedModule((DWORD)i);
    if (!inModuleData(m, p)) continue;
    m->referenced = 1;
    *module = (DWORD)i;
    const VeskEntry* row = rowAt(m, p);
    if (row)
      *ordinal = row->ordinal;
    else
      *offset = (DWORD)((const BYTE*)p - m->dataStart);
    return TRUE;
  }
  if (report) {
    // This wider search only finds a name for the message; the pointer stays unresolved and the
    // result is still FALSE.
    const ModuleTableEntry* found = NULL;
    for (LONG i = (LONG)sm.moduleIndex - 1; i >= 0 && !found; i--) found = findIndirect(usedModule((DWORD)i), p, 0);
    if (found)
      reportIndirect(found, p);
    else
      veskError(459, NULL, "indirect reference to a module not used");
  }
  return FALSE;
}

VeskCtree* veskAddressOperand(const void* p) {
  if (!p) return veskNewCtree(VeskCtStackKind, 4);
  DWORD module, ordinal, offset;
  if (!veskResolvePointer(p, &module, &ordinal, &offset, TRUE)) return veskNewCtree(VeskCtStackKind, 4);
  // The module number alone does not prove own data: run-time library descriptors resolve to
  // module 0, which may also be the own index. Ordinal -1 keeps own data apart from foreign data
  // without an entry, which passes 0.
  if (module == sm.moduleIndex && inOwnData(p)) return veskDataOperand((int)module, -1, (LONG)offset);
  return veskDataOperand((int)module, (int)ordinal, (LONG)offset);
}

// The slot must lie in the data image, because site is its offset from dataBase. New records go to
// the front of the list.
VeskReloc* veskDataReloc(DWORD target, void* slot, DWORD flags) {
  VeskReloc* r = (VeskReloc*)veskAllocHeap(sizeof(VeskReloc));
  if (!r) return NULL;
  r->flags = flags;
  r->site = dataOffset(slot);
  r->module = 0;
  r->ordinal = 0;
  r->target = target;
  r->next = sm.dataRelocs;
  sm.dataRelocs = r;
  return r;
}

VeskReloc* veskExportReloc(void* slot, DWORD flags, DWORD module, DWORD ordinal) {
  VeskReloc* r = veskDataReloc(0, slot, flags);
  if (!r) return NULL;
  r->module = (WORD)module;
  r->ordinal = (WORD)ordinal;
  return r;
}

// Returns 1 when the slot is tied to an import, otherwise 0. After a reported 459 the slot is
// null, so no unrelocated foreign address stays in the image. A slot outside the image just keeps
// the bare pointer.
int veskStorePointer(void* slot, const void* target) {
  *(const void**)slot = target;
  if (!target || !inOwnData(slot)) return 0;
  DWORD module, ordinal, offset;
  if (!veskResolvePointer(target, &module, &ordinal, &offset, TRUE)) {
    *(const void**)slot = NULL;
    return 0;
  }
  if (inOwnData(target)) {
    veskDataReloc(offset, slot, VeskRelocDataToData);
    return 0;
  }
  // A value in another module's data: the word would hold the address of an import slot, which
  // neither generated code nor the run-time library follows for values.  Values are copied into
  // the own image by veskStoreValue; a bare pointer cannot be.
  if (ordinal && isExportedType(usedModule(module), target)) {
    veskExportReloc(slot, VeskRelocDataToExport, module, ordinal);
    return 1;
  }
  reportIndirect(usedModule(module), target);
  *(const void**)slot = NULL;
  return 0;
}

// Unlike veskStorePointer, this accepts a target with any ordinal and copies a foreign descriptor
// that has none. The caller must keep the result in the indirect mark that belongs to the slot.
int veskStoreTypeRef(void* slot, const void* desc) {
  *(const void**)slot = desc;
  if (!desc || !inOwnData(slot)) return 0;
  DWORD module, ordinal, offset;
  if (!veskResolvePointer(desc, &module, &ordinal, &offset, TRUE)) {
    *(const void**)slot = NULL;
    return 0;
  }
  if (inOwnData(desc)) {
    veskDataReloc(offset, slot, VeskRelocDataToData);
    return 0;
  }
  if (ordinal) {
    veskExportReloc(slot, VeskRelocDataToExport, module, ordinal);
    return 1;
  }
  // The copy's own type references come back through this function, so nested descriptors are in
  // turn linked, imported or copied. Null means a kind that veskCopyTypeDesc does not handle.
  const void* copy = veskCopyTypeDesc((const RtlTypeDesc*)desc);
  if (!copy) {
    reportIndirect(usedModule(module), desc);
    *(const void**)slot = NULL;
    return 0;
  }
  *(const void**)slot = copy;
  veskDataReloc(dataOffset(copy), slot, VeskRelocDataToData);
  return 0;
}

RtlTypeDesc* veskCopyTypeDesc(const RtlTypeDesc* desc) {
  switch (desc->kind) {
    case RtlKindI: {
      RtlTypeDescI* d = (RtlTypeDescI*)newData(sizeof(RtlTypeDescI));
      const RtlTypeDescI* s = (const RtlTypeDescI*)desc;
      d->head.kind = RtlKindI;
      d->low = s->low;
      d->high = s->high;
      return &d->head;
    }
    case RtlKindL32: {
      RtlTypeDescL32* d = (RtlTypeDescL32*)newData(sizeof(RtlTypeDescL32));
      const RtlTypeDescL32* s = (const RtlTypeDescL32*)desc;
      d->head.kind = RtlKindL32;
      d->head.flags = s->head.flags & RtlTypeNoWake;
      d->low = s->low;
      d->high = s->high;
      return &d->head;
    }
    case RtlKindL: {
      RtlTypeDescL* d = (RtlTypeDescL*)newData(sizeof(RtlTypeDescL));
      const RtlTypeDescL* s = (const RtlTypeDescL*)desc;
      d->head.kind = RtlKindL;
      d->head.flags = s->head.flags;
      const void* bounds[2] = {s->low, s->high};
      const void** slots[2] = {&d->low, &d->high};
      for (int i = 0; i < 2; i++) {
        // An absent bound stays null from the clearing in newData. A present one is a big-integer
        // record, with the signed size in word 1 and the limb address in word 2.
        if (!bounds[i]) continue;
        const DWORD* b = (const DWORD*)bounds[i];
        veskStorePointer(slots[i], veskPoolBig((LONG)b[1], (const DWORD*)(ULONG_PTR)b[2]));
      }
      return &d->head;
    }
    case RtlKindList:
    case RtlKindTuple:
    case RtlKindRelation: {
      const RtlFieldListHead* src = rtlTypeFields(desc);
      RtlTypeDesc* d = (RtlTypeDesc*)newData(4 + fieldListBytes(src));
      d->kind = desc->kind;
      d->flags = desc->flags;
      copyFields((RtlFieldListHead*)(d + 1), src);
      return d;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      RtlTypeDescArray* d = (RtlTypeDescArray*)newData(sizeof(RtlTypeDescArray));
      const RtlTypeDescArray* s = (const RtlTypeDescArray*)desc;
      d->head.kind = s->head.kind;
      // The indirect bits describe how the source's slots are reached, which can differ in the
      // copy. They are cleared here and set again from the results of the two stores below.
      d->head.flags = s->head.flags & (BYTE) ~(RtlTypeIndirectIndex | RtlTypeIndirectElem);
      d->length = s->length;
      if (veskStoreTypeRef(&d->indexType, rtlArrayIndexType(s))) d->head.flags |= RtlTypeIndirectIndex;
      if (veskStoreTypeRef(&d->elemType, rtlArrayElemType(s))) d->head.flags |= RtlTypeIndirectElem;
      return &d->head;
    }
    default:
      return NULL;
  }
}

// For kinds other than the scalars the slot is one pointer word, and a target in foreign data is
// rebuilt in the own image, recursing through fields and array elements.
void veskStoreValue(void* slot, const RtlTypeDesc* type, const void* value) {
  // Scalars live in the slot itself.
  if (!type) return;
  switch (type->kind) {
    case RtlKindI:
    case RtlKindL32:
      *(DWORD*)slot = *(const DWORD*)value;
      return;
    case RtlKindR:
    case RtlKindWide:
      memcpy(slot, value, 8);
      return;
    default:
      break;
  }
  const void* target = *(const void* const*)value;
  // Nothing is copied when the target is null or already own data, or when the slot lies outside
  // the image.
  if (!target || inOwnData(target) || !inOwnData(slot)) {
    veskStorePointer(slot, target);
    return;
  }
  DWORD module, ordinal, offset;
  if (!veskResolvePointer(target, &module, &ordinal, &offset, TRUE)) {
    *(const void**)slot = NULL;
    return;
  }
  const void* copy = NULL;
  switch (type->kind) {
    case RtlKindL: {
      const DWORD* b = (const DWORD*)target;
      copy = veskPoolBig((LONG)b[1], (const DWORD*)(ULONG_PTR)b[2]);
      break;
    }
    case RtlKindS:
      copy = veskPoolString((const char*)target);
      break;
    case RtlKindUnion: {
      // The record is the index word followed by the alternative's fields: a payload of 8 bytes
      // makes 12, and an alternative without one just 4.
      DWORD index = *(const DWORD*)target;
      const RtlFieldListHead* payload =
          (LONG)index < rtlUnionCount(type) ? rtlUnionAlternativeAt(type, (int)index)->payload : NULL;
      BYTE* rec = (BYTE*)newData(4 + (payload ? payload->size : 0));
      *(DWORD*)rec = index;
      if (payload) veskStoreFields(rec + 4, payload, (const BYTE*)target + 4);
      copy = rec;
      break;
    }
    case RtlKindTuple: {
      const RtlFieldListHead* fields = rtlTypeFields(type);
      BYTE* rec = (BYTE*)newData(fields->size ? fields->size : 4);
      veskStoreFields(rec, fields, target);
      copy = rec;
      break;
    }
    case RtlKindList:
    case RtlKindRelation: {
      const RtlFieldListHead* fields = rtlTypeFields(type);
      void** link = (void**)slot;
      BYTE* first = NULL;
      // A cell is a next pointer followed by its fields. For cells A, B and C, the copy of A
      // becomes first, B is linked into A's first word and C into B's, while C's link stays null
      // from newData. The slot receives A only after the switch.
      for (const BYTE* cell = (const BYTE*)target; cell; cell = *(const BYTE* const*)cell) {
        BYTE* c = (BYTE*)newData(4 + fields->size);
        veskStoreFields(c + 4, fields, cell + 4);
        if (!first)
          first = c;
        else
          veskStorePointer(link, c);
        link = (void**)c;
      }
      copy = first;
      break;
    }
    case RtlKindArray:
    case RtlKindInjArray: {
      const void* elem = rtlArrayElemType(type);
      DWORD width = rtlValueWidth(elem);
      // The count word precedes the elements: 3 elements of width 4 take 16 bytes, with the last
      // at offset 12.
      DWORD count = *(const DWORD*)target;
      BYTE* rec = (BYTE*)newData(4 + count * width);
      *(DWORD*)rec = count;
      for (DWORD i = 0; i < count; i++)
        veskStoreValue(rec + 4 + i * width, (const RtlTypeDesc*)elem, (const BYTE*)target + 4 + i * width);
      copy = rec;
      break;
    }
    default:
      reportIndirect(usedModule(module), target);
      *(const void**)slot = NULL;
      return;
  }
  // The copy is own data, so this store also records the relocation for the slot.
  veskStorePointer(slot, copy);
  return;
}

void veskStoreFields(void* dest, const RtlFieldListHead* fields, const void* src) {
  // Offsets are the running sum of the widths, without padding, and are the same on both sides:
  // widths 4, 8 and 4 put the fields at 0, 4 and 12. A field without a type is not stored but
  // still takes 4 bytes, which keeps later fields in place.
  DWORD at = 0;
  for (int i = 0; i < fields->count; i++) {
    const RtlTypeDesc* t = (const RtlTypeDesc*)rtlFieldType(rtlFieldAt(fields, i));
    veskStoreValue((BYTE*)dest + at, t, (const BYTE*)src + at);
    at += t ? rtlValueWidth(t) : 4;
  }
}

const char* veskPoolString(const char* text) {
  if (!text) return NULL;
  for (PoolLink* l = (PoolLink*)sm.pooledStrings; l; l = l->next)
    if (strcmp((const char*)l->data, text) == 0) return (const char*)l->data;
  DWORD length = (DWORD)strlen(text);
  // Rounds the length with its terminator up to a multiple of 4: 3 characters take 4 bytes, 4
  // characters take 8.
  char* copy = (char*)newData((length + 4) & ~3u);
  memcpy(copy, text, length + 1);
  // Without this flag the copy is not entered in the list, so a later equal text gets a copy of
  // its own.
  if (sm.veskflags & 0x04) {
    PoolLink* l = (PoolLink*)veskAllocHeap(sizeof(PoolLink));
    l->data = copy;
    l->next = (PoolLink*)sm.pooledStrings;
    sm.pooledStrings = l;
  }
  return copy;
}

VeskCtree* veskStringOperand(const char* text) { return veskAddressOperand(veskPoolString(text)); }

VeskCtree* veskStringData(VeskCtree* tree) {
  // In a string node, link holds the address of the text, not of another node.
  if (tree && tree->kind == VeskCtString) return veskStringOperand((const char*)(ULONG_PTR)tree->link);
  return tree;
}

void* veskPoolBig(LONG signedSize, const DWORD* limbs) {
  for (PoolLink* l = (PoolLink*)sm.pooledBigs; l; l = l->next)
    if (sameBig((const DWORD*)l->data, signedSize, limbs)) return l->data;
  DWORD used = (DWORD)(signedSize < 0 ? -signedSize : signedSize);
  DWORD* rec = (DWORD*)newData(12 + 4 * (used ? used : 1));
  fillBig(rec, signedSize, limbs);
  // fillBig wrote the same address as a plain word; storing it again adds the relocation.
  veskStorePointer(rec + 2, rec + 3);
  if (sm.veskflags & 0x02) {
    PoolLink* l = (PoolLink*)veskAllocHeap(sizeof(PoolLink));
    l->data = rec;
    l->next = (PoolLink*)sm.pooledBigs;
    sm.pooledBigs = l;
  }
  return rec;
}

VeskCtree* veskBigOperand(LONG signedSize, const DWORD* limbs) {
  return veskAddressOperand(veskPoolBig(signedSize, limbs));
}

// Builds the record of veskPoolBig on the heap instead, without looking for an equal one and
// without a relocation.
void* veskHeapBig(LONG signedSize, const DWORD* limbs) {
  DWORD used = (DWORD)(signedSize < 0 ? -signedSize : signedSize);
  DWORD* rec = (DWORD*)veskAllocHeap(12 + 4 * (used ? used : 1));
  if (!rec) return NULL;
  fillBig(rec, signedSize, limbs);
  return rec;
}

VeskCtree* veskFileRecord(VeskSymbNode* symbol) {
  const void* const* payload = (const void* const*)veskPayload(symbol);
  void* record = newData(8);
  // Filled by the routine at run time: the descriptor may be another module's export.
  VeskCtree* a = veskAssignNode(veskAddressOperand(record), veskAddressOperand(payload[0]));
  if (a) {
    // Statements are pushed at the front, so the assignment to the second word ends up ahead of
    // this one in the list.
    a->link = (DWORD)(ULONG_PTR)veskBuild.statements;
    veskBuild.statements = a;
  }
  VeskCtree* b = veskAssignNode(veskOffset(veskAddressOperand(record), 4), veskAddressOperand(payload[1]));
  if (b) {
    b->link = (DWORD)(ULONG_PTR)veskBuild.statements;
    veskBuild.statements = b;
  }
  return veskAddressOperand(record);
}
