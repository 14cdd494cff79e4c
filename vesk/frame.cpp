// The analyser's frame: the record sm, the three compile-time tables (symbols, data image, work
// heap) with their growth and restart protocol, and the guarded run of every entry point.
//
// Each table is one reservation of address space made when the table is first allocated; growing
// commits more of it in place, so nothing that points into a table (the module's symbol list,
// pointers the code generator keeps into the data image, code trees) ever moves.  A full symbol or
// heap table still restarts the unit (414, 453) so that it is compiled again with the larger
// capacity; the data table grows in place and restarts (431) only when its reservation is used up.
#include <durel.h>
#include <orbin.h>
#include <zqguard.h>

#include <cstring>

#include "analyser.h"
#include "veskint.h"

VeskShared sm;
jmp_buf veskJumpBuf;
int veskJumpArmed;

namespace {

const DWORD kSymbolFirst = 0x20000;  // 128 KB
const DWORD kDataFirst = 0x1400000;  // 20 MB
const DWORD kHeapFirst = 0x2800000;  // 40 MB
// Address space reserved per table (the capacity may grow up to it).
const DWORD kSymbolReserve = 0x2000000;   // 32 MB
const DWORD kDataReserve = 0x10000000;    // 256 MB
const DWORD kHeapReserve = 0x18000000;    // 384 MB
const DWORD kPage = 4096;
// Room kept free in the symbol table while an entry point runs, for the hidden constants that
// the build driver adds afterwards (VeskSymbAddHiddenSymbolConst runs outside every entry point).
const DWORD kSymbolReserveForHidden = 256;

struct Table {
  BYTE* base;
  DWORD used;
  DWORD capacity;   // the table's size: requests beyond it are "full"
  DWORD reserved;   // address space held
  DWORD committed;  // bytes committed from base
};
Table gSymbol, gData, gHeap;
DWORD gSymbolSize = kSymbolFirst, gDataSize = kDataFirst, gHeapSize = kHeapFirst;
DWORD gSymbolReserveLimit = kSymbolReserve, gDataReserveLimit = kDataReserve, gHeapReserveLimit = kHeapReserve;
// While an entry point runs, symbol allocations leave kSymbolReserveForHidden bytes free.
DWORD gSymbolKeep;

DWORD roundUp(DWORD v, DWORD a) { return (v + a - 1) & ~(a - 1); }

void verbose(LPCSTR text) {
  if (gIDEFlags & IdeFlagVerbose) MsgPrintf(text);
}

// Commits the table up to bytes (within its reservation).
bool tableCommit(Table& t, DWORD bytes) {
  DWORD want = roundUp(bytes, kPage);
  if (want > t.reserved) return false;
  if (want > t.committed) {
    if (!VirtualAlloc(t.base + t.committed, want - t.committed, MEM_COMMIT, PAGE_READWRITE)) return false;
    t.committed = want;
  }
  return true;
}

void tableFree(Table& t) {
  if (t.base) VirtualFree(t.base, 0, MEM_RELEASE);
  t = Table();
}

// Reserves the table's address space and commits its first capacity.
bool tableCreate(Table& t, DWORD capacity, DWORD reserveLimit) {
  tableFree(t);
  DWORD reserve = roundUp(capacity > reserveLimit ? capacity : reserveLimit, 0x10000);
  // A crowded address space: take less, but never less than the capacity itself.
  while (!(t.base = (BYTE*)VirtualAlloc(NULL, reserve, MEM_RESERVE, PAGE_READWRITE))) {
    DWORD least = roundUp(capacity, 0x10000);
    if (reserve <= least) return false;
    reserve = reserve / 2 > least ? reserve / 2 : least;
  }
  t.reserved = reserve;
  t.committed = 0;
  t.used = 0;
  t.capacity = capacity;
  if (!tableCommit(t, capacity)) {
    tableFree(t);
    return false;
  }
  return true;
}

// Grows the capacity by half in place; false when the reservation does not hold it.
bool tableGrow(Table& t) {
  DWORD want = t.capacity + t.capacity / 2;
  if (want < t.capacity + 16) want = t.capacity + 16;
  if (!tableCommit(t, want)) return false;
  t.capacity = want;
  return true;
}

void syncShared() {
  sm.symbolBase = gSymbol.base;
  sm.symbolUsed = gSymbol.used;
  sm.dataBase = gData.base;
  sm.dataSize = gData.used;
}

// The abort word leaves through the analyser's buffer (201), and the entry passes it on to the
// build driver once its guard is left; outside an entry point it goes to the driver directly.
void checkAbort() {
  if (!sm.abortWord) return;
  if (veskJumpArmed) longjmp(veskJumpBuf, CompileAborted);
  longjmp(CompileRestartBuf, CompileAborted);
}

// Room in the data table; grows it in place when full.  False when the reservation is used up.
bool dataRoom(DWORD bytes) {
  if (!gData.base && !veskTablesEnsure()) return false;
  gData.used = sm.dataSize;
  while (bytes > gData.capacity - gData.used) {
    if (!tableGrow(gData)) {
      verbose("\nERROR: Maximum module data size exceeded.");
      return false;
    }
  }
  return true;
}

struct EntryJob {
  int (*body)(void);
  int result;
  int leaveCode;
  int finished;
};

DWORD entryRun(void* p) {
  EntryJob* job = static_cast<EntryJob*>(p);
  int code = setjmp(veskJumpBuf);
  if (code != 0) {
    veskJumpArmed = 0;
    job->leaveCode = code;
    return 0;
  }
  veskJumpArmed = 1;
  job->result = job->body();
  veskJumpArmed = 0;
  job->finished = 1;
  return 0;
}

LONG entryFilter(EXCEPTION_POINTERS* ep, void*) {
  DWORD code = ep->ExceptionRecord->ExceptionCode;
  return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_STACK_OVERFLOW ? EXCEPTION_EXECUTE_HANDLER
                                                                                : EXCEPTION_CONTINUE_SEARCH;
}

// Enlarges the table that overflowed (code 414, 431 or 453); false when that failed (reported).
bool growForRestart(int code) {
  Table* t;
  LPCSTR name;
  switch (code) {
    case SymbolTableGrown: t = &gSymbol; name = "symbol"; break;
    case DataTableGrown: t = &gData; name = "data"; break;
    default: t = &gHeap; name = "heap"; break;
  }
  if (!tableGrow(*t)) {
    MsgPrintf("\nERROR: Failed to increase the internal %s table.", name);
    return false;
  }
  if (code == SymbolTableGrown) gSymbolSize = t->capacity;
  if (code == DataTableGrown) gDataSize = t->capacity;
  if (code == HeapTableGrown) gHeapSize = t->capacity;
  if (gIDEFlags & IdeFlagVerbose) MsgPrintf("\nInternal %s table increased to %dkB.", name, (int)(t->capacity / 1024));
  return true;
}

}  // namespace

// ---- entry points ---------------------------------------------------------------------------

int veskRunEntry(int (*body)(void), int restart) {
  EntryJob job = {body, 0, 0, 0};
  gSymbolKeep = kSymbolReserveForHidden;
  int faulted = ZqGuardedCall(entryRun, &job, entryFilter, nullptr, nullptr, nullptr);
  veskJumpArmed = 0;
  gSymbolKeep = 0;
  syncShared();
  if (faulted) {
    MsgPrintf("\n\nInternal compiler error, compilation aborted.\n");
    sy.errorCount++;
    return 0;
  }
  if (job.finished) return job.result;
  int code = job.leaveCode;
  // Outside the guard: the build driver's buffer lies beyond it.
  if (code == CompileAborted) longjmp(CompileRestartBuf, CompileAborted);
  if (restart && (code == SymbolTableGrown || code == DataTableGrown || code == HeapTableGrown)) {
    if (growForRestart(code)) longjmp(CompileRestartBuf, code);
  }
  return 0;
}

namespace {

int gInitIndex;
ModuleTableEntry** gInitModules;

// The run-time library's symbol of a name (module 0 only, every symbol).
VeskSymbNode* runtimeSymbol(const char* name) {
  for (VeskSymbNode* s = ZqRTLSymbols.first; s; s = s->next)
    if (s->name && std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

int initBody(void) {
  static const char* const kNames[] = {"Nil", "U", "R", "S", "L", "I", "L32"};
  RtlTypeDesc** slots[] = {&veskTypeNil, &veskTypeU, &veskTypeR, &veskTypeS, &veskTypeL, &veskTypeI, &veskTypeL32};
  for (int i = 0; i < 7; i++) {
    VeskSymbNode* s = runtimeSymbol(kNames[i]);
    if (!s) return 0;
    RtlTypeDesc* d = nullptr;
    if (s->kind == VeskSymbType) std::memcpy(&d, veskPayload(s), sizeof d);
    *slots[i] = d;
  }
  return 1;
}

}  // namespace

int __cdecl VeskInit(int index, void* modules) {
  gInitIndex = index;
  gInitModules = (ModuleTableEntry**)modules;
  sm.moduleIndex = (DWORD)index;
  sm.usedModules = (void**)modules;
  sm.module = gInitModules ? gInitModules[index] : nullptr;
  sm.routineFlags = 0;
  VeskTerminateHeap();
  if (!veskTablesEnsure()) return 0;
  if (sm.module) veskOwnModule()->symbols = ZqRTLSymbols.first;
  veskSymbolIndexReset();
  return veskRunEntry(initBody, 0);
}

int __cdecl VeskGetBuildNumber(void) { return (int)BasRevisionNumber(" $Revision: 84 $"); }

// ---- tables ---------------------------------------------------------------------------------

int veskTablesEnsure(void) {
  if (!gSymbol.base && !tableCreate(gSymbol, gSymbolSize, gSymbolReserveLimit)) return 0;
  if (!gData.base && !tableCreate(gData, gDataSize, gDataReserveLimit)) return 0;
  if (!gHeap.base && !tableCreate(gHeap, gHeapSize, gHeapReserveLimit)) return 0;
  syncShared();
  return 1;
}

void veskTablesEmpty(void) {
  gHeap.used = 0;
  gData.used = 0;
  gSymbol.used = 0;
  syncShared();
  sm.dataRelocs = NULL;
  sm.pooledBigs = NULL;
  sm.pooledStrings = NULL;
}

void __cdecl VeskTerminateHeap(void) {
  tableFree(gSymbol);
  tableFree(gData);
  tableFree(gHeap);
  syncShared();
  sm.dataRelocs = NULL;
  sm.pooledBigs = NULL;
  sm.pooledStrings = NULL;
}

void veskSetTableSizes(DWORD heapBytes, DWORD dataBytes) {
  gHeapSize = heapBytes ? heapBytes : kHeapFirst;
  gDataSize = dataBytes ? dataBytes : kDataFirst;
}

void veskSetSymbolTableSize(DWORD bytes) { gSymbolSize = bytes ? bytes : kSymbolFirst; }

BOOL veskEnsureSymbolCapacity(DWORD bytes) {
  if (bytes > gSymbolReserveLimit) bytes = gSymbolReserveLimit;
  if (bytes <= gSymbolSize && (!gSymbol.base || bytes <= gSymbol.capacity)) return TRUE;
  if (gSymbol.base) {
    if (bytes > gSymbol.capacity) {
      if (!tableCommit(gSymbol, bytes)) return FALSE;
      gSymbol.capacity = bytes;
    }
    syncShared();
  }
  if (bytes > gSymbolSize) gSymbolSize = bytes;
  return TRUE;
}

void veskSetTableReserves(DWORD symbolBytes, DWORD dataBytes, DWORD heapBytes) {
  gSymbolReserveLimit = symbolBytes ? symbolBytes : kSymbolReserve;
  gDataReserveLimit = dataBytes ? dataBytes : kDataReserve;
  gHeapReserveLimit = heapBytes ? heapBytes : kHeapReserve;
}

DWORD veskHeapCapacity(void) { return gHeap.capacity; }
DWORD veskDataCapacity(void) { return gData.capacity; }
DWORD veskSymbolCapacity(void) { return gSymbol.capacity; }

// ---- symbol table ---------------------------------------------------------------------------

void* veskAllocSymbol(DWORD bytes) {
  // Outside an entry point only the hidden constants are added, after the compilation: no abort
  // test there (the driver's buffer may no longer be armed).
  if (veskJumpArmed) checkAbort();
  if (!gSymbol.base && !veskTablesEnsure()) return NULL;
  bytes = roundUp(bytes, 4);
  gSymbol.used = sm.symbolUsed;
  // The used size must stay strictly below the capacity (less the room kept for later).
  DWORD limit = gSymbol.capacity > gSymbolKeep ? gSymbol.capacity - gSymbolKeep : 0;
  if (bytes >= limit || gSymbol.used >= limit - bytes) {
    if (veskJumpArmed) {
      verbose("\nERROR: Internal symbol table exhausted.");
      longjmp(veskJumpBuf, SymbolTableGrown);
    }
    return NULL;
  }
  BYTE* p = gSymbol.base + gSymbol.used;
  gSymbol.used += bytes;
  sm.symbolUsed = gSymbol.used;
  std::memset(p, 0, bytes);
  return p;
}

// ---- heap table -----------------------------------------------------------------------------

// Room in the heap table, or 0 when it is full or missing.
static void* heapTake(DWORD bytes) {
  if (!gHeap.base && !veskTablesEnsure()) return NULL;
  if (bytes > gHeap.capacity - gHeap.used) return NULL;
  void* p = gHeap.base + gHeap.used;
  gHeap.used += bytes;
  return p;
}

void* veskAllocHeap(DWORD bytes) {
  checkAbort();
  void* p = heapTake(bytes);
  if (!p && veskJumpArmed) {
    verbose("\nERROR: Internal heap table exhausted.");
    longjmp(veskJumpBuf, HeapTableGrown);
  }
  return p;
}

DWORD veskHeapMark(void) { return gHeap.used; }
void veskHeapRelease(DWORD mark) {
  if (mark <= gHeap.used) gHeap.used = mark;
}

// ---- data table -----------------------------------------------------------------------------

void* veskAllocData(DWORD bytes) {
  checkAbort();
  if (!dataRoom(bytes)) {
    if (veskJumpArmed) longjmp(veskJumpBuf, DataTableGrown);
    return NULL;
  }
  void* p = gData.base + gData.used;
  gData.used += bytes;
  sm.dataSize = gData.used;
  std::memset(p, 0, bytes);
  return p;
}

void* __cdecl VeskAllocDataHeapExt(DWORD bytes) {
  if (!dataRoom(bytes)) return NULL;
  void* p = gData.base + gData.used;
  gData.used += bytes;
  sm.dataSize = gData.used;
  std::memset(p, 0, bytes);
  return p;
}

VeskReloc* __cdecl VeskNewReloc(void) {
  // Called by the code generator, outside the analyser's entry points: never jumps.
  VeskReloc* r = (VeskReloc*)heapTake(sizeof(VeskReloc));
  if (!r) return NULL;
  r->next = sm.dataRelocs;
  sm.dataRelocs = r;
  return r;
}
