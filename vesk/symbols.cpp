// Symbols: definition in the module's own list, lookup through the used modules, and the small
// exported queries on symbol lists.
//
// Lookup goes through a name index per module list (open addressing over the names), built once
// per list and extended as the own module's list grows, so a lookup costs the same whatever the
// size of the used modules' interfaces.
#include <orbin.h>
#include <zqguard.h>

#include <cstring>
#include <vector>

#include "analyser.h"
#include "veskint.h"

namespace {

// ---- the name index -----------------------------------------------------------------------

struct Slot {
  const char* name;
  DWORD hash;
  VeskSymbNode* any;  // the newest symbol of the name
  VeskSymbNode* pub;  // the newest public symbol of the name
};

struct ListIndex {
  const void* owner;   // the module record
  VeskSymbNode* head;  // the list head the index describes
  // What identifies the list besides its head: a module read anew from its file may get its
  // block (and so its head) at the same address, but then its stamp tells.
  const void* block;
  DWORD stampLow;
  LONG stampHigh;
  std::vector<Slot> slots;
  DWORD count;
};

std::vector<ListIndex> gIndexes;

DWORD nameHash(const char* s) {
  DWORD h = 2166136261u;
  for (; *s; s++) h = (h ^ (BYTE)*s) * 16777619u;
  return h;
}

void indexInsert(ListIndex& x, VeskSymbNode* s);

void indexGrow(ListIndex& x) {
  std::vector<Slot> old;
  old.swap(x.slots);
  x.slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0, nullptr, nullptr});
  x.count = 0;
  for (const Slot& o : old) {
    if (!o.name) continue;
    DWORD mask = (DWORD)x.slots.size() - 1;
    DWORD i = o.hash & mask;
    while (x.slots[i].name) i = (i + 1) & mask;
    x.slots[i] = o;
    x.count++;
  }
}

// Adds a symbol that is newer than every symbol indexed so far.
void indexInsert(ListIndex& x, VeskSymbNode* s) {
  if (!s->name) return;
  if ((x.count + 1) * 2 > x.slots.size()) indexGrow(x);
  DWORD h = nameHash(s->name);
  DWORD mask = (DWORD)x.slots.size() - 1;
  DWORD i = h & mask;
  while (x.slots[i].name) {
    Slot& t = x.slots[i];
    if (t.hash == h && std::strcmp(t.name, s->name) == 0) {
      t.any = s;
      if (s->flags & VeskSymbPublic) t.pub = s;
      return;
    }
    i = (i + 1) & mask;
  }
  x.slots[i] = Slot{s->name, h, s, (s->flags & VeskSymbPublic) ? s : nullptr};
  x.count++;
}

// Indexes the nodes from head up to (not including) stop, oldest first.
void indexAdd(ListIndex& x, VeskSymbNode* head, VeskSymbNode* stop) {
  static std::vector<VeskSymbNode*> pending;
  pending.clear();
  for (VeskSymbNode* s = head; s && s != stop; s = s->next) pending.push_back(s);
  for (size_t i = pending.size(); i-- > 0;) indexInsert(x, pending[i]);
}

ListIndex& indexFor(const ModuleTableEntry* owner, VeskSymbNode* head) {
  ListIndex* x = nullptr;
  for (ListIndex& e : gIndexes)
    if (e.owner == owner) x = &e;
  if (!x) {
    gIndexes.push_back(ListIndex{owner, nullptr, nullptr, 0, 0, {}, 0});
    x = &gIndexes.back();
  }
  if (x->block != owner->symbolBlock || x->stampLow != owner->stampLow || x->stampHigh != owner->stampHigh) {
    x->head = nullptr;
    x->block = owner->symbolBlock;
    x->stampLow = owner->stampLow;
    x->stampHigh = owner->stampHigh;
  }
  if (x->head != head) {
    // Symbols pushed in front of the indexed head extend the index; any other change rebuilds it.
    bool extends = false;
    if (x->head) {
      for (VeskSymbNode* s = head; s; s = s->next)
        if (s == x->head) {
          extends = true;
          break;
        }
    }
    if (extends) {
      indexAdd(*x, head, x->head);
    } else {
      x->slots.clear();
      x->count = 0;
      indexAdd(*x, head, nullptr);
    }
    x->head = head;
  }
  return *x;
}

VeskSymbNode* indexFind(const ModuleTableEntry* owner, VeskSymbNode* head, const char* name, bool publicOnly) {
  if (!head) {
    veskSymbolIndexForget(owner);
    return nullptr;
  }
  ListIndex& x = indexFor(owner, head);
  if (x.slots.empty()) return nullptr;
  DWORD h = nameHash(name);
  DWORD mask = (DWORD)x.slots.size() - 1;
  for (DWORD i = h & mask; x.slots[i].name; i = (i + 1) & mask) {
    const Slot& t = x.slots[i];
    if (t.hash == h && std::strcmp(t.name, name) == 0) return publicOnly ? t.pub : t.any;
  }
  return nullptr;
}

// The symbol of a name in module i of the compile's array (own module: every symbol).
VeskSymbNode* findIn(DWORD i, const char* name, DWORD* where) {
  ModuleTableEntry* m = veskModule(i);
  if (!m) return nullptr;
  VeskSymbNode* s = indexFind(m, m->symbols, name, i != sm.moduleIndex);
  if (s && where) *where = i;
  return s;
}

// The search of veskLookup without any mark: the newest match from the own module down.
VeskSymbNode* searchQuietly(const char* name, DWORD* where) {
  if (!sm.usedModules) return nullptr;
  for (LONG i = (LONG)sm.moduleIndex; i >= 0; i--) {
    VeskSymbNode* s = findIn((DWORD)i, name, where);
    if (s) return s;
  }
  return nullptr;
}

const char* nodeName(const SyntNode* n) { return n ? SyntNodeText(n) : ""; }

// A new node of the own module's list: kind, value, name copy behind the payload.
VeskSymbNode* newSymbol(const char* name, LONG line, LONG column, BYTE flags, BYTE kind, DWORD value,
                        DWORD payloadBytes) {
  DWORD len = (DWORD)std::strlen(name);
  VeskSymbNode* s = (VeskSymbNode*)veskAllocSymbol(len + payloadBytes + 31);
  if (!s) return nullptr;
  char* copy = (char*)veskPayload(s) + payloadBytes;
  std::memcpy(copy, name, len + 1);
  s->name = copy;
  s->module = sm.moduleIndex;
  s->value = value;
  s->length = 0;
  s->line = (unsigned)line;
  s->column = (unsigned)column;
  s->flags = flags;
  s->kind = kind;
  ModuleTableEntry* own = veskOwnModule();
  s->next = own->symbols;
  own->symbols = s;
  return s;
}

}  // namespace

void veskSymbolIndexReset(void) { gIndexes.clear(); }

void veskSymbolIndexForget(const void* module) {
  for (ListIndex& e : gIndexes)
    if (e.owner == module) {
      e.head = nullptr;
      e.slots.clear();
      e.count = 0;
    }
}

// ---- definition and lookup ------------------------------------------------------------------

VeskSymbNode* veskDefine(const SyntNode* nameNode, BYTE kind, DWORD value, BOOL isPublic, DWORD payloadBytes) {
  const char* name = nodeName(nameNode);
  // A definition looks for a clash without marking anything: a local definition that hides a
  // used module's symbol must not make that module look used.
  DWORD where = 0;
  VeskSymbNode* old = searchQuietly(name, &where);
  if (old) {
    if (where == 0 && sm.moduleIndex != 0) {
      // The run-time library's names: types are basic types; other names are reserved unless
      // they are plain run-time routines (350 to 399), which a local definition may hide.
      if (old->kind == VeskSymbType)
        veskError(0x8000019D, nameNode, veskFormat("Identifier \"%s\" reserved for basic type", name));
      if (old->value < 350 || old->value > 399)
        veskError(0x8000019D, nameNode,
                  veskFormat("Identifier \"%s\" reserved for built-in polymorphic routine", name));
      if (isPublic) veskError(0x8000019D, nameNode, veskFormat("Identifier \"%s\" already defined", name));
    } else if (isPublic || where == sm.moduleIndex) {
      veskError(0x8000019D, nameNode, veskFormat("Identifier \"%s\" already defined", name));
    }
  }
  BYTE flags = VeskSymbHasPosition | (isPublic ? VeskSymbPublic : 0);
  return newSymbol(name, nameNode ? nameNode->line : 0, nameNode ? nameNode->column : 0, flags, kind, value,
                   payloadBytes);
}

VeskSymbNode* veskLookup(const SyntNode* nameNode) {
  const char* name = nodeName(nameNode);
  if (!sm.usedModules) return nullptr;
  bool query = (sm.routineFlags & 0x02) != 0;
  VeskSymbNode* found = nullptr;
  for (LONG i = (LONG)sm.moduleIndex; i >= 0; i--) {
    DWORD where;
    VeskSymbNode* s = findIn((DWORD)i, name, &where);
    if (!s) continue;
    s->module = where;
    veskModule(where)->referenced = 1;
    if (!query) {
      found = s;
      break;
    }
    if (found) {
      veskError(460, nameNode, veskFormat("multiple definition of the identifier \"%s\"", name));
      break;
    }
    found = s;
  }
  if (!found) return nullptr;
  if (!query && VESK_SYMB_IS_ROUTINE(found->kind) && sm.routineSymbol) {
    const VeskSymbNode* self = (const VeskSymbNode*)sm.routineSymbol;
    if (self->name && std::strcmp(self->name, found->name) == 0) return found;
  }
  found->flags |= VeskSymbReferenced;
  return found;
}

VeskSymbNode* veskTypeLookup(const SyntNode* nameNode) {
  VeskSymbNode* s = veskLookup(nameNode);
  if (!s) {
    veskError(415, nameNode, veskFormat("undefined type \"%s\", assuming \"I\"", nodeName(nameNode)));
    s = veskDefine(nameNode, VeskSymbType, 0, FALSE, sizeof(void*));
    const RtlTypeDesc* t = veskTypeI;
    std::memcpy(veskPayload(s), &t, sizeof t);
    s->flags |= VeskSymbReferenced;
    return s;
  }
  if (s->kind != VeskSymbType)
    veskError(401, nameNode, veskFormat("\"%s\" is not a type identifier", nodeName(nameNode)));
  return s;
}

VeskSymbNode* veskDefineHidden(const char* name, BYTE kind, DWORD value, DWORD payloadBytes) {
  return newSymbol(name, 0, 0, VeskSymbHasPosition, kind, value, payloadBytes);
}

// ---- exports --------------------------------------------------------------------------------

namespace {

struct LocateJob {
  const char* name;
  ModuleTableEntry** modules;
  int index;
  VeskSymbNode* result;
};

// Walks the lists themselves: the IDE calls this on its own thread, beside a compilation that
// owns the name index.
DWORD locateRun(void* p) {
  LocateJob* job = (LocateJob*)p;
  for (int i = job->index; i >= 0; i--) {
    ModuleTableEntry* m = job->modules[i];
    if (!m) continue;
    for (VeskSymbNode* s = m->symbols; s; s = s->next) {
      if (i != job->index && !(s->flags & VeskSymbPublic)) continue;
      if (s->name && std::strcmp(s->name, job->name) == 0) {
        job->result = s;
        return 0;
      }
    }
  }
  return 0;
}

bool sameName(const VeskSymbNode* s, const char* name) { return s->name && name && std::strcmp(s->name, name) == 0; }

bool hasLength(BYTE kind) {
  return VESK_SYMB_IS_ROUTINE(kind) || kind == VeskSymbType || kind == VeskSymbTypedConst || kind == VeskSymbNamedConst;
}

}  // namespace

VeskSymbNode* __cdecl VeskSymbLocateSymbol(const char* name, void* moduleArray, int index) {
  if (!name || !moduleArray || index < 0) return nullptr;
  LocateJob job = {name, (ModuleTableEntry**)moduleArray, index, nullptr};
  if (ZqGuardedCall(locateRun, &job, nullptr, nullptr, nullptr, nullptr)) return nullptr;
  return job.result;
}

int __cdecl VeskSymbGetHiddenSymbolConst(VeskSymbNode* list, const char* name, int* value) {
  for (VeskSymbNode* s = list; s; s = s->next) {
    if (s->kind == VeskSymbIntConst && sameName(s, name)) {
      if (value) *value = (int)s->value;
      return 1;
    }
  }
  if (value) *value = 0;
  return 0;
}

int __cdecl VeskSymbAddHiddenSymbolConst(VeskSymbNode* list, const char* name, int value) {
  (void)list;
  // Runs after the compilation, outside every entry point: VeskDecl keeps room for these nodes,
  // and the allocation never jumps here (no buffer is armed).
  if (!sm.module || !name) return 0;
  VeskSymbNode* s = veskDefineHidden(name, VeskSymbIntConst, (DWORD)value, sizeof(void*));
  if (!s) return 0;
  const RtlTypeDesc* t = veskTypeI;
  std::memcpy(veskPayload(s), &t, sizeof t);
  return 1;
}

unsigned int __cdecl VeskSymbGetLength(VeskSymbNode* list, const char* name, int* isPublic) {
  for (VeskSymbNode* s = list; s; s = s->next) {
    if (hasLength(s->kind) && sameName(s, name)) {
      if (isPublic) *isPublic = s->flags & VeskSymbPublic;
      return s->length;
    }
  }
  return 0;
}

int __cdecl VeskSymbSetPredLength(VeskSymbNode* list, const char* name, unsigned int length) {
  for (VeskSymbNode* s = list; s; s = s->next) {
    if (VESK_SYMB_IS_ROUTINE(s->kind) && sameName(s, name)) {
      s->length = length;
      return 1;
    }
  }
  return 0;
}

void __cdecl VeskSymbCheckUsedSymbols(VeskSymbNode* list) {
  for (VeskSymbNode* s = list; s; s = s->next) {
    if (s->flags & (VeskSymbPublic | VeskSymbReferenced)) continue;
    if (s->kind == VeskSymbIntConst) {
      const RtlTypeDescI* t;
      std::memcpy(&t, veskPayload(s), sizeof t);
      if (t && t->head.kind == RtlKindI && t->names) continue;  // an enumeration's name
    }
    SyntNode at = {};
    at.line = (LONG)s->line;
    at.column = (LONG)s->column;
    veskWarning(555, (s->flags & VeskSymbHasPosition) ? &at : nullptr,
                veskFormat("unused local symbol \"%s\"", s->name));
  }
}

VeskSymbNode* __cdecl VeskSymbReverseSymbols(VeskSymbNode* list) {
  VeskSymbNode* done = nullptr;
  while (list) {
    VeskSymbNode* next = list->next;
    list->next = done;
    done = list;
    list = next;
  }
  return done;
}
