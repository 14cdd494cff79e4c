// The analyser's frame: the record sm and the compile-time heap and data tables.
#include <durel.h>
#include <orbin.h>
#include "veskint.h"

VeskShared sm;
jmp_buf veskJumpBuf;
int veskJumpArmed;

namespace {

const DWORD kHeapFirst = 0x2800000;  // 40 MB
const DWORD kDataFirst = 0x1400000;  // 20 MB

struct Table {
  BYTE* base;
  DWORD used;
  DWORD capacity;
};
Table gHeap;
DWORD gDataCapacity;
DWORD gHeapSize = kHeapFirst, gDataSize = kDataFirst;

void checkAbort() {
  if (sm.abortWord) longjmp(CompileRestartBuf, CompileAborted);
}

void verbose(LPCSTR text) {
  if (gIDEFlags & IdeFlagVerbose) MsgPrintf(text);
}

}  // namespace

int veskTablesEnsure(void) {
  if (!gHeap.base) {
    gHeap.base = (BYTE*)BasAlloc(gHeapSize);
    if (!gHeap.base) return 0;
    gHeap.capacity = gHeapSize;
    gHeap.used = 0;
  }
  if (!sm.dataBase) {
    sm.dataBase = (BYTE*)BasAlloc(gDataSize);
    if (!sm.dataBase) return 0;
    gDataCapacity = gDataSize;
    sm.dataSize = 0;
  }
  return 1;
}

void veskTablesEmpty(void) {
  gHeap.used = 0;
  sm.dataSize = 0;
  sm.dataRelocs = NULL;
  sm.pooledBigs = NULL;
  sm.pooledStrings = NULL;
}

void __cdecl VeskTerminateHeap(void) {
  BasFreePointer(&gHeap.base);
  gHeap.used = gHeap.capacity = 0;
  BasFreePointer(&sm.dataBase);
  sm.dataSize = 0;
  gDataCapacity = 0;
  sm.dataRelocs = NULL;
  sm.pooledBigs = NULL;
  sm.pooledStrings = NULL;
}

void veskSetTableSizes(DWORD heapBytes, DWORD dataBytes) {
  gHeapSize = heapBytes ? heapBytes : kHeapFirst;
  gDataSize = dataBytes ? dataBytes : kDataFirst;
}

DWORD veskHeapCapacity(void) { return gHeap.capacity; }
DWORD veskDataCapacity(void) { return gDataCapacity; }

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

// Grows the data table by half in place; 1 when there is room for bytes more, 0 when the block
// could not grow or moved (sm.dataBase then names the moved block).
static int dataRoom(DWORD bytes) {
  if (!sm.dataBase && !veskTablesEnsure()) return 0;
  if (bytes <= gDataCapacity - sm.dataSize) return 1;
  DWORD want = gDataCapacity + gDataCapacity / 2;
  while (want - sm.dataSize < bytes) {
    if (want > 0x7FFFFFFF) return 0;
    want += want / 2;
  }
  BYTE* moved = (BYTE*)BasRealloc(sm.dataBase, want);
  if (!moved) return 0;
  gDataCapacity = want;
  if (moved != sm.dataBase) {
    sm.dataBase = moved;
    verbose("\nERROR: Maximum module data size exceeded.");
    return 0;
  }
  return 1;
}

void* veskAllocData(DWORD bytes) {
  checkAbort();
  if (!dataRoom(bytes)) {
    if (veskJumpArmed) longjmp(veskJumpBuf, DataTableGrown);
    return NULL;
  }
  void* p = sm.dataBase + sm.dataSize;
  sm.dataSize += bytes;
  return p;
}

void* __cdecl VeskAllocDataHeapExt(DWORD bytes) {
  if (!dataRoom(bytes)) return NULL;
  void* p = sm.dataBase + sm.dataSize;
  sm.dataSize += bytes;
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
