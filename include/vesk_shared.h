// The analyser's exported record sm and the services of its frame that the code generator and
// the build driver use: the heap table (code trees, relocation records) and the data table (the
// module's data image).
#pragma once
#include <windows.h>
#include <vesk_api.h>
#include <vesk_ctree.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeskShared {
  LONG routineNumber;       // 1-based; -1 during VeskDecl and VeskQuery
  void* input;              // SyntNode*: the node to analyse
  void* module;             // ModuleTableEntry* of the module being compiled
  void* routineSymbol;      // VeskSymbNode*
  DWORD moduleIndex;        // own index in the used-module array
  void** usedModules;       // ModuleTableEntry**
  DWORD routineFlags;       // 0x01 proc/subr, 0x02 query routine, 0x04, 0x10 subr, 0x20, 0x40,
                            // 0x80 public proc/subr: begins with the outside entry
  VeskCtree* statements;    // result: first to last
  DWORD paramBytes;
  DWORD frameBytes;
  DWORD labelCount;
  DWORD scopeCount;
  BYTE* dataBase;           // the data image
  DWORD dataSize;
  BYTE* symbolBase;
  DWORD symbolUsed;
  VeskReloc* dataRelocs;    // newest first
  DWORD veskflags;
  void* pooledBigs;
  void* pooledStrings;
  DWORD routineCount;
  DWORD callFlags;          // bit 0 the routine makes calls, bit 1 leaf pass
  const char* sourceName;
  volatile DWORD abortWord;
  void* paramList;          // VeskParamInfo*
} VeskShared;

VESK_API extern VeskShared sm;

// The bits of sm.veskflags (the file's analyser options, set by the build driver).
enum VeskOptionFlags {
  VeskOptLeafPass = 0x01,         // run the leaf pass (the driver's decision)
  VeskOptPoolBigs = 0x02,         // pool equal big-integer constants
  VeskOptPoolStrings = 0x04,      // pool equal string constants
  VeskOptHeapRecalc = 0x08,       // garbage collection: compact the output values of proc and subr
  VeskOptHeapRecalcMax = 0x10,    // the thorough form of it (only together with 0x08)
  VeskOptWarnImplicitLogical = 0x20  // warn when a logical variable is declared implicitly
};

// The analyser's exports take the caller-cleans convention under their plain names.

// Binds the analyser to module index of the module array, allocates the tables anew and takes
// the run-time library's built-in symbols as that module's list; 1, or 0 (no memory, a basic
// type missing).
VESK_API int __cdecl VeskInit(int index, void* modules);
// Defines the declarations of the module (sm.input: the declaration list); 1, or 0.
VESK_API int __cdecl VeskDecl(void);
VESK_API int __cdecl VeskGetBuildNumber(void);

// Data image allocation for the code generator: a pointer into the image or 0 (no room, or the
// image had to move when it grew: pointers handed out before would dangle).
VESK_API void* __cdecl VeskAllocDataHeapExt(DWORD bytes);
// A data relocation record, pushed on sm's list, not cleared; 0 when the heap table is full.
VESK_API VeskReloc* __cdecl VeskNewReloc(void);
// Frees the tables; empties the relocation list and the pools.
VESK_API void __cdecl VeskTerminateHeap(void);

// ---- frame services for the analyser's own parts ----------------------------------------------
// Allocates the three tables when missing (1, or 0 when memory runs out).
VESK_API int veskTablesEnsure(void);
// Empties the tables (used sizes 0, relocation list and pools emptied).
VESK_API void veskTablesEmpty(void);
// Heap-table allocation; the abort word returns through CompileRestartBuf with 201; a full table
// returns through the analyser's jump buffer with 453 when one is armed, otherwise 0.
VESK_API void* veskAllocHeap(DWORD bytes);
VESK_API DWORD veskHeapMark(void);
VESK_API void veskHeapRelease(DWORD mark);
// Data-table allocation (no rounding; the caller rounds).
VESK_API void* veskAllocData(DWORD bytes);
// Capacities, for the growth protocol and tests.
VESK_API DWORD veskHeapCapacity(void);
VESK_API DWORD veskDataCapacity(void);
VESK_API DWORD veskSymbolCapacity(void);
// Test and driver hook: replace the first capacities (takes effect at the next allocation of a
// table; 0 restores the standard size).
VESK_API void veskSetTableSizes(DWORD heapBytes, DWORD dataBytes);
VESK_API void veskSetSymbolTableSize(DWORD bytes);
// Driver hook: room for at least `bytes` of symbols before a unit starts, so that a large module
// is not compiled again and again while its symbol table grows by halves.  An existing table
// grows in place (nothing moves); never shrinks; false when the reservation does not hold it.
VESK_API BOOL veskEnsureSymbolCapacity(DWORD bytes);
// Test hook: the address space reserved per table (0 restores the standard reservation).
VESK_API void veskSetTableReserves(DWORD symbolBytes, DWORD dataBytes, DWORD heapBytes);


// ---- routines -----------------------------------------------------------------------------------
// The routine's variables, newest first, handed to the build driver through sm.paramList: the
// slot operand, the mode (50 to 53), an own copy of the name and the type descriptor.
typedef struct VeskParamInfo {
  struct VeskParamInfo* next;
  VeskCtree* slot;
  DWORD mode;
  const char* name;
  const void* type;
} VeskParamInfo;

// Translates the routine whose head is sm.input (a SyntPred result) and whose symbol is
// sm.routineSymbol: sm.statements, paramBytes, frameBytes, labelCount, scopeCount, routineFlags,
// callFlags and paramList describe it afterwards.  1, or 0 after an error.
VESK_API int __cdecl VeskPred(void);
// The same routine again for the leaf pass (call flags bit 1; its restarts are of the plain form).
VESK_API int __cdecl VeskPredLeaf(void);
// Translates the query (sm.input: the SyntQuery result) into the routine "QueryEntryPoint".
VESK_API int __cdecl VeskQuery(void);

#ifdef __cplusplus
}
#endif

#if defined(__i386__) || defined(_M_IX86)
#ifdef __cplusplus
static_assert(sizeof(VeskShared) == 25 * 4, "sm is 25 words");
static_assert(__builtin_offsetof(VeskShared, statements) == 28 && __builtin_offsetof(VeskShared, dataBase) == 48 &&
                  __builtin_offsetof(VeskShared, dataRelocs) == 64 && __builtin_offsetof(VeskShared, callFlags) == 84 &&
                  __builtin_offsetof(VeskShared, paramList) == 96,
              "sm layout");
#endif
#endif
