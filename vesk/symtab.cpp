// The module symbol-table section ".symtab": writing a module's symbol list, reading it back into
// the module record of a loaded module, and comparing two builds' lists (the interface check).
//
// Layout (little-endian, packed): the 14-byte header, then one record per symbol {kind, flags,
// value (2 bytes), length, [line, column], payload, name}, then a kind byte 0.  A pointer is a
// 10-byte reference {module index, ordinal, offset}; a null pointer is the 2-byte 0xFFFF alone.
//
// A value field wider than 16 bits (an I constant such as 70000 or -1, a large routine number)
// sets flag bit 0x08 of its record and carries its high 16 bits in 2 more bytes right behind the
// low ones.  Records whose value fits 16 bits keep the original layout byte for byte, so every
// older section still reads, and a section without wide values reads with older readers too.
#include <string.h>
#include <orbin.h>
#include <zqguard.h>

#include <vesk_symtab.h>

#include "analyser.h"
#include "veskint.h"

namespace {

const BYTE kStoredFlags = VeskSymbPublic | VeskSymbHasPosition | VeskSymbExternal;
const BYTE kWideValue = 0x08;  // the record carries the value's high 16 bits
const WORD kNullRef = 0xFFFF;

DWORD align4(DWORD n) { return (n + 3) & ~3u; }

// Reader's node payload bytes by kind (n: parameter count of a routine).
DWORD payloadBytes(BYTE kind, DWORD n) {
  if (VESK_SYMB_IS_ROUTINE(kind)) return 8 + 8 * n;
  switch (kind) {
    case VeskSymbL32Const:
      return 4;
    case VeskSymbRealConst:
      return 8;
    case VeskSymbPlain:
      return 0;
    case VeskSymbTypedConst:
    case VeskSymbNamedConst:
      return 8;
    default:
      return 4;
  }
}

DWORD routineCount(VeskSymbNode* s) { return *(const DWORD*)(veskPayload(s) + 4); }
const VeskSymbParam* routineParams(VeskSymbNode* s) { return (const VeskSymbParam*)(veskPayload(s) + 8); }
const void* payloadPointer(VeskSymbNode* s, int i) { return ((const void* const*)veskPayload(s))[i]; }

// Every pointer a symbol's record carries, in record order.
int symbolPointers(VeskSymbNode* s, const void** out) {
  int n = 0;
  if (VESK_SYMB_IS_ROUTINE(s->kind)) {
    DWORD count = routineCount(s);
    for (DWORD i = 0; i < count && n < 256; i++) out[n++] = routineParams(s)[i].type;
    return n;
  }
  switch (s->kind) {
    case VeskSymbL32Const:
    case VeskSymbRealConst:
    case VeskSymbPlain:
      return 0;
    case VeskSymbTypedConst:
    case VeskSymbNamedConst:
      out[n++] = payloadPointer(s, 0);
      out[n++] = payloadPointer(s, 1);
      return n;
    default:
      out[n++] = payloadPointer(s, 0);
      return n;
  }
}

// ---- writing ------------------------------------------------------------------------------------
struct Writer {
  BasOutFile* out;
  VeskSymbNode* list;
  DWORD failed;  // a Windows error number of the output file
};

void putRef(Writer* w, const void* p) {
  if (!p) {
    w->failed |= BasPutShort(w->out, kNullRef);
    return;
  }
  DWORD module, ordinal, offset;
  veskResolvePointer(p, &module, &ordinal, &offset, FALSE);
  w->failed |= BasPutShort(w->out, module);
  w->failed |= BasPutLong(w->out, ordinal);
  w->failed |= BasPutLong(w->out, offset);
}

void putRecord(Writer* w, VeskSymbNode* s) {
  BYTE flags = s->flags & kStoredFlags;
  if (s->value > 0xFFFF) flags |= kWideValue;
  w->failed |= BasPutByte(w->out, s->kind);
  w->failed |= BasPutByte(w->out, flags);
  w->failed |= BasPutShort(w->out, s->value & 0xFFFF);
  if (flags & kWideValue) w->failed |= BasPutShort(w->out, s->value >> 16);
  w->failed |= BasPutLong(w->out, s->length);
  if (flags & VeskSymbHasPosition) {
    w->failed |= BasPutLong(w->out, s->line);
    w->failed |= BasPutLong(w->out, s->column);
  }
  const BYTE* payload = veskPayload(s);
  if (VESK_SYMB_IS_ROUTINE(s->kind)) {
    DWORD count = routineCount(s);
    w->failed |= BasPutByte(w->out, count);
    w->failed |= BasPutLong(w->out, *(const DWORD*)payload);
    for (DWORD i = 0; i < count; i++) {
      w->failed |= BasPutByte(w->out, routineParams(s)[i].mode);
      putRef(w, routineParams(s)[i].type);
    }
  } else {
    switch (s->kind) {
      case VeskSymbL32Const:
        w->failed |= BasPutBytes(w->out, payload, 4);
        break;
      case VeskSymbRealConst:
        w->failed |= BasPutBytes(w->out, payload, 8);
        break;
      case VeskSymbPlain:
        break;
      case VeskSymbTypedConst:
      case VeskSymbNamedConst:
        putRef(w, payloadPointer(s, 0));
        putRef(w, payloadPointer(s, 1));
        break;
      default:
        putRef(w, payloadPointer(s, 0));
        break;
    }
  }
  w->failed |= BasPutAsciiString(w->out, s->name ? s->name : "");
}

int writeBody(void* arg) {
  Writer* w = (Writer*)arg;
  // Every pointer must have a reference before anything is written: an unreachable one is
  // reported (459) and fails the module, so no file ever holds a reference that reads back
  // as the wrong address.
  BOOL resolved = TRUE;
  DWORD block = 0;
  for (VeskSymbNode* s = w->list; s; s = s->next) {
    const void* refs[256];
    int n = symbolPointers(s, refs);
    for (int i = 0; i < n; i++) {
      DWORD module, ordinal, offset;
      if (refs[i] && !veskResolvePointer(refs[i], &module, &ordinal, &offset, TRUE)) resolved = FALSE;
    }
    DWORD count = VESK_SYMB_IS_ROUTINE(s->kind) ? routineCount(s) : 0;
    block += align4(30 + payloadBytes(s->kind, count) + (DWORD)strlen(s->name ? s->name : "") + 1);
  }
  if (!resolved) return 0;
  ModuleTableEntry* m = veskOwnModule();
  w->failed |= BasPutShort(w->out, VESK_SYMTAB_FORMAT);
  w->failed |= BasPutLong(w->out, m ? m->stampLow : 0);
  w->failed |= BasPutLong(w->out, m ? m->flags : 0);
  w->failed |= BasPutLong(w->out, sm.symbolUsed > block ? sm.symbolUsed : block);
  for (VeskSymbNode* s = w->list; s; s = s->next) putRecord(w, s);
  w->failed |= BasPutByte(w->out, 0);
  return w->failed ? 0 : 1;
}

// ---- reading ------------------------------------------------------------------------------------
// Every read stays inside the section: one that would pass its end reads zeros and fails the
// reading, so a damaged section is refused, never read beyond.
struct Reader {
  const BYTE* p;
  const BYTE* end;
  DWORD index;
  ModuleTableEntry** modules;
  BYTE* block;   // 0 while sizing
  DWORD used;    // bytes of nodes
  BOOL failed;
};

// True when n more bytes lie in the section; else the reading fails.
BOOL have(Reader* r, DWORD n) {
  if (!r->failed && (DWORD)(r->end - r->p) >= n) return TRUE;
  r->failed = TRUE;
  return FALSE;
}
BYTE getByte(Reader* r) { return have(r, 1) ? *r->p++ : 0; }
WORD getShort(Reader* r) {
  WORD v = 0;
  if (!have(r, 2)) return 0;
  memcpy(&v, r->p, 2);
  r->p += 2;
  return v;
}
DWORD getLong(Reader* r) {
  DWORD v = 0;
  if (!have(r, 4)) return 0;
  memcpy(&v, r->p, 4);
  r->p += 4;
  return v;
}
void getBytes(Reader* r, BYTE* out, DWORD n) {
  if (!have(r, n)) return;
  memcpy(out, r->p, n);
  r->p += n;
}

// The address a used module exports under an ordinal (0: the start of its data).
const BYTE* exportAddress(ModuleTableEntry* m, DWORD module, DWORD ordinal) {
  if (!ordinal) return m ? m->dataStart : NULL;
  if (m && m->entries)
    for (LONG i = 0; i < m->entryCount; i++)
      if (m->entries[i].ordinal == ordinal) return (const BYTE*)(ULONG_PTR)m->entries[i].address;
  if (module == 0) return (const BYTE*)ZqRtlLookupExport(ordinal);
  return NULL;
}

const void* getRef(Reader* r) {
  WORD module = getShort(r);
  if (module == kNullRef) return NULL;
  DWORD ordinal = getLong(r);
  DWORD offset = getLong(r);
  if (!r->block || r->failed) return NULL;
  if (module > r->index) {
    r->failed = TRUE;
    return NULL;
  }
  // A place in a module's data lies inside that data; an exported row is the row itself (the
  // writer gives it offset 0).
  ModuleTableEntry* m = r->modules[module];
  const BYTE* p = NULL;
  if (module == r->index || ordinal == 0) {
    if (m && m->dataStart && offset < (DWORD)(m->dataEnd - m->dataStart)) p = m->dataStart + offset;
  } else if (offset == 0) {
    p = exportAddress(m, module, ordinal);
  }
  if (!p) r->failed = TRUE;
  return p;
}

// Reads the records; with no block only counts the bytes the nodes need.
VeskSymbNode* readRecords(Reader* r) {
  VeskSymbNode* first = NULL;
  VeskSymbNode** link = &first;
  for (;;) {
    BYTE kind = getByte(r);
    if (!kind || r->failed) break;
    BYTE flags = getByte(r);
    DWORD value = getShort(r);
    if (flags & kWideValue) value |= (DWORD)getShort(r) << 16;
    DWORD length = getLong(r);
    DWORD line = 0, column = 0;
    if (flags & VeskSymbHasPosition) {
      line = getLong(r);
      column = getLong(r);
    }
    BYTE payload[8] = {0};
    VeskSymbParam params[256];
    DWORD count = 0, convention = 0;
    if (VESK_SYMB_IS_ROUTINE(kind)) {
      count = getByte(r);
      convention = getLong(r);
      for (DWORD i = 0; i < count; i++) {
        params[i].mode = getByte(r);
        params[i].type = getRef(r);
      }
    } else {
      const void* refs[2] = {NULL, NULL};
      switch (kind) {
        case VeskSymbL32Const:
          getBytes(r, payload, 4);
          break;
        case VeskSymbRealConst:
          getBytes(r, payload, 8);
          break;
        case VeskSymbPlain:
          break;
        case VeskSymbTypedConst:
        case VeskSymbNamedConst:
          refs[0] = getRef(r);
          refs[1] = getRef(r);
          memcpy(payload, refs, 8);
          break;
        default:
          refs[0] = getRef(r);
          memcpy(payload, refs, 4);
          break;
      }
    }
    const BYTE* nul = r->failed ? NULL : (const BYTE*)memchr(r->p, 0, (size_t)(r->end - r->p));
    if (!nul) {
      r->failed = TRUE;
      break;
    }
    const char* name = (const char*)r->p;
    DWORD nameBytes = (DWORD)(nul - r->p) + 1;
    r->p += nameBytes;
    DWORD payloadSize = payloadBytes(kind, count);
    DWORD nodeBytes = align4(30 + payloadSize + nameBytes);
    if (r->block) {
      VeskSymbNode* s = (VeskSymbNode*)(r->block + r->used);
      memset(s, 0, nodeBytes);
      s->kind = kind;
      s->flags = flags & kStoredFlags;
      s->value = value;
      s->length = length;
      s->line = line;
      s->column = column;
      BYTE* body = veskPayload(s);
      if (VESK_SYMB_IS_ROUTINE(kind)) {
        memcpy(body, &convention, 4);
        memcpy(body + 4, &count, 4);
        memcpy(body + 8, params, 8 * count);
      } else {
        memcpy(body, payload, payloadSize);
      }
      char* copy = (char*)body + payloadSize;
      memcpy(copy, name, nameBytes);
      s->name = copy;
      s->module = r->index;
      *link = s;
      link = &s->next;
    }
    r->used += nodeBytes;
  }
  return first;
}

struct ReadJob {
  const BYTE* section;
  DWORD size;
  DWORD index;
  ModuleTableEntry** modules;
};

// The most bytes a section's block may ask for: far more than any module's symbols need.
const DWORD kMaxBlock = 64u << 20;

int readBody(void* arg) {
  ReadJob* job = (ReadJob*)arg;
  ModuleTableEntry* m = job->modules[job->index];
  VeskSymbFreeSymbols(m);
  const VeskSymtabHeader* h = (const VeskSymtabHeader*)job->section;
  if (job->size < sizeof(VeskSymtabHeader) || h->format != VESK_SYMTAB_FORMAT) {
    MsgPrintf("\nERROR: Corrupted or obsolete symbol table. Module must be recompiled.");
    return 0;
  }
  const BYTE* records = job->section + sizeof(VeskSymtabHeader);
  const BYTE* end = job->section + job->size;
  Reader sizing = {records, end, job->index, job->modules, NULL, 0, FALSE};
  readRecords(&sizing);
  if (sizing.failed || h->blockSize > kMaxBlock) {
    MsgPrintf("\nERROR: Corrupted or obsolete symbol table. Module must be recompiled.");
    return 0;
  }
  m->stampLow = h->stamp;
  m->stampHigh = 0;
  m->flags = h->flags;
  DWORD bytes = h->blockSize > sizing.used ? h->blockSize : sizing.used;
  BYTE* block = (BYTE*)BasAlloc(bytes ? bytes : 4);
  if (!block) return 0;
  m->symbolBlock = block;
  Reader r = {records, end, job->index, job->modules, block, 0, FALSE};
  VeskSymbNode* list = readRecords(&r);
  if (r.failed) {
    VeskSymbFreeSymbols(m);
    return 0;
  }
  m->symbols = list;
  return 1;
}

// ---- comparing --------------------------------------------------------------------------------
BOOL sameSymbol(VeskSymbNode* a, VeskSymbNode* b) {
  if (a->kind != b->kind || (a->flags & kStoredFlags) != (b->flags & kStoredFlags)) return FALSE;
  const RtlTypeDesc* ta = (const RtlTypeDesc*)payloadPointer(a, 0);
  const RtlTypeDesc* tb = (const RtlTypeDesc*)payloadPointer(b, 0);
  if (VESK_SYMB_IS_ROUTINE(a->kind)) {
    DWORD n = routineCount(a);
    if (n != routineCount(b)) return FALSE;
    for (DWORD i = 0; i < n; i++) {
      if (routineParams(a)[i].mode != routineParams(b)[i].mode) return FALSE;
      if (!veskSameType((const RtlTypeDesc*)routineParams(a)[i].type, (const RtlTypeDesc*)routineParams(b)[i].type,
                        FALSE))
        return FALSE;
    }
  } else {
    switch (a->kind) {
      case VeskSymbIntConst:
        if (a->value != b->value || !veskSameType(ta, tb, FALSE)) return FALSE;
        break;
      case VeskSymbL32Const:
        if (memcmp(veskPayload(a), veskPayload(b), 4) != 0) return FALSE;
        break;
      case VeskSymbRealConst:
        if (*(const double*)veskPayload(a) != *(const double*)veskPayload(b)) return FALSE;
        break;
      case VeskSymbPlain:
        break;
      case VeskSymbType:
        if (!veskSameType(ta, tb, TRUE)) return FALSE;
        break;
      case VeskSymbTypedConst:
        // The payload word holds the constant's value slot content.
        if (!veskSameType(ta, tb, FALSE) || !veskSameValue(ta, veskPayload(a) + 4, veskPayload(b) + 4)) return FALSE;
        break;
      case VeskSymbNamedConst: {
        const char* sa = (const char*)payloadPointer(a, 1);
        const char* sb = (const char*)payloadPointer(b, 1);
        if (!veskSameType(ta, tb, FALSE)) return FALSE;
        if (sa != sb && (!sa || !sb || strcmp(sa, sb) != 0)) return FALSE;
        break;
      }
      default:
        if (!veskSameType(ta, tb, FALSE)) return FALSE;
        break;
    }
  }
  const char* na = a->name ? a->name : "";
  const char* nb = b->name ? b->name : "";
  return strcmp(na, nb) == 0;
}

struct CompareJob {
  VeskSymbNode* a;
  VeskSymbNode* b;
};

int compareBody(void* arg) {
  CompareJob* job = (CompareJob*)arg;
  VeskSymbNode* a = job->a;
  VeskSymbNode* b = job->b;
  for (; a && b; a = a->next, b = b->next)
    if (!sameSymbol(a, b)) return 0;
  return !a && !b;
}

LONG accessViolationsOnly(EXCEPTION_POINTERS* ep, void*) {
  return ep->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? EXCEPTION_EXECUTE_HANDLER
                                                                          : EXCEPTION_CONTINUE_SEARCH;
}

struct ArmedJob {
  int (*body)(void*);
  void* arg;
};

DWORD runArmedBody(void* arg) {
  ArmedJob* job = (ArmedJob*)arg;
  if (setjmp(veskJumpBuf)) return 0;
  veskJumpArmed = 1;
  return (DWORD)job->body(job->arg);
}

}  // namespace

int veskRunArmed(int (*body)(void*), void* arg) {
  jmp_buf saved;
  memcpy(saved, veskJumpBuf, sizeof saved);
  int wasArmed = veskJumpArmed;
  ArmedJob job = {body, arg};
  DWORD result = 0;
  if (ZqGuardedCall(&runArmedBody, &job, &accessViolationsOnly, NULL, &result, NULL)) result = 0;
  memcpy(veskJumpBuf, saved, sizeof saved);
  veskJumpArmed = wasArmed;
  return (int)result;
}

int __cdecl VeskSymbWriteSymbols(BasOutFile* out, VeskSymbNode* list) {
  Writer w = {out, list, 0};
  return veskRunArmed(&writeBody, &w);
}

int __cdecl VeskSymbReadSymbols(const void* section, DWORD size, DWORD index, ModuleTableEntry** modules) {
  if (!section || !modules || !modules[index]) return 0;
  sm.moduleIndex = index;
  sm.usedModules = (void**)modules;
  ReadJob job = {(const BYTE*)section, size, index, modules};
  return veskRunArmed(&readBody, &job);
}

int __cdecl VeskSymbGetNumberOfUses(LPCSTR path, const void* section) {
  const VeskSymtabHeader* h = (const VeskSymtabHeader*)section;
  if (!h || h->format != VESK_SYMTAB_FORMAT) {
    MsgPrintf("\n\"%s\":\n    ERROR: Corrupted or obsolete symbol table. Module must be recompiled.\n", path ? path : "");
    return 0;
  }
  return (int)(h->flags >> 16);
}

void __cdecl VeskSymbFreeSymbols(ModuleTableEntry* module) {
  if (!module || !module->symbolBlock) return;
  // The list read from the section lives in the block; lookup's index of it goes too (a block read
  // later may lie at the same address).
  veskSymbolIndexForget(module);
  module->symbols = NULL;
  BasFree(module->symbolBlock);
  module->symbolBlock = NULL;
}

int __cdecl VeskSymbCompareSymbols(ModuleTableEntry* module, ModuleTableEntry* previous) {
  if (!module || !previous) return 0;
  CompareJob job = {module->symbols, previous->symbols};
  return veskRunArmed(&compareBody, &job);
}
