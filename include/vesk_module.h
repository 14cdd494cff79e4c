// The records that describe a compiled module to the analyser, the module file writer and the
// loader: the module-table entry, the rows of its entry table (its exports), and the byte layout
// of the symbol-table section ".symtab".
#pragma once
#include <windows.h>
#include <vesk_symbols.h>

#ifdef __cplusplus
extern "C" {
#endif

// An outside DLL's routine that a module's export forwards to: both texts are ASCII copies owned
// by the pair.
typedef struct VeskEntryForward {
  char* dll;      // file name without folder and extension, in capitals ("WINMM")
  char* routine;  // the routine's name in the DLL
} VeskEntryForward;

// One export of a module (seven words).
typedef struct VeskEntry {
  DWORD address;             // code offset of a routine, data offset of a data row
  char* exportName;          // the text exported for the row
  char* name;                // the decorated routine name, or the symbol's own name for data
  DWORD flags;               // VeskEntryFlags
  DWORD ordinal;
  DWORD length;              // code or data bytes
  VeskEntryForward* forward; // or 0
} VeskEntry;

enum VeskEntryFlags {
  VeskEntryData = 0x01,
  VeskEntryExternal = 0x02,    // the export forwards to an outside DLL
  VeskEntryPublic = 0x04,
  VeskEntryOwnsName = 0x08,
  VeskEntryOwnsExportName = 0x10
};

// One module the IDE has mapped (or the one being compiled).
typedef struct ModuleTableEntry {
  LONG referenced;              // set by the analyser when a compile references the module
  DWORD flags;                  // ModuleFlags; high 16 bits: size of its module array when written
  DWORD stampLow;               // interface stamp: seconds since 1970 of the last interface change
  LONG stampHigh;
  VeskSymbNode* symbols;        // the module's symbol list
  void* symbolBlock;            // the block holding the nodes read from ".symtab"
  VeskEntry* entries;           // one row per export
  LONG entryCount;
  BYTE* dataStart;              // the mapped data section
  BYTE* dataEnd;
  BYTE* codeStart;              // the mapped code section
  BYTE* codeEnd;
  HMODULE handle;               // NULL when not mapped
  LONG state;                   // ModuleState
  LONG moduleCount;             // modules in the array, the entry itself not counted
  struct ModuleTableEntry** modules;  // moduleCount + 1: 0 the run-time library, ..., last itself
  char* path;                   // full path of the module file
  DWORD sourceFlags;            // bit 0: the file embeds its source
} ModuleTableEntry;

enum ModuleFlags {
  ModuleCompiling = 0x01,  // a fresh entry for the module being compiled
  ModuleRuntime = 0x02,    // the run-time library
  ModuleExternal = 0x04,   // the module has routines in outside DLLs
  ModuleQuerySlot = 0x08
};

enum ModuleState { ModuleNotUsable = 0, ModuleLoaded = 2, ModuleUsedStale = 4 };

// ---- the ".symtab" section (little-endian, packed) -------------------------------------------
#define VESK_SYMTAB_FORMAT 2004

#pragma pack(push, 1)
typedef struct VeskSymtabHeader {
  WORD format;       // VESK_SYMTAB_FORMAT
  DWORD stamp;       // the module's interface stamp
  DWORD flags;       // the module's flags word; high 16 bits: number of used modules
  DWORD blockSize;   // bytes of symbol nodes the reader allocates
} VeskSymtabHeader;

// A pointer written as a reference: module index in the writing module's used-module array,
// export ordinal (0: none) and byte offset.
typedef struct VeskSymRef {
  WORD module;
  DWORD ordinal;
  DWORD offset;
} VeskSymRef;
#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#if defined(__i386__) || defined(_M_IX86)
#ifdef __cplusplus
static_assert(sizeof(VeskEntry) == 28 && sizeof(VeskEntryForward) == 8, "entry rows");
static_assert(sizeof(ModuleTableEntry) == 72 && __builtin_offsetof(ModuleTableEntry, symbols) == 16 &&
                  __builtin_offsetof(ModuleTableEntry, dataStart) == 32 &&
                  __builtin_offsetof(ModuleTableEntry, handle) == 48 &&
                  __builtin_offsetof(ModuleTableEntry, modules) == 60 &&
                  __builtin_offsetof(ModuleTableEntry, sourceFlags) == 68,
              "module-table entry");
static_assert(sizeof(VeskSymtabHeader) == 14 && sizeof(VeskSymRef) == 10, ".symtab records");
#endif
#endif
