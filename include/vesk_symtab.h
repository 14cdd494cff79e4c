// The analyser's exports for a module's interface: the symbol-table section ".symtab" (writing,
// reading, comparing two builds) and the entry table from which the module's exports are made.
// Plain names, caller-cleans convention.
#pragma once
#include <windows.h>
#include <durel.h>
#include <vesk_api.h>
#include <vesk_module.h>
#include <vesk_symbols.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- ".symtab" ---------------------------------------------------------------------------------
// Writes the header (stamp and flags from the module record in sm, block size from sm) and one
// record per symbol of the list, then the closing 0 byte.  1, or 0 when a pointer had no
// reference (error 459) or a write failed; nothing is written then.
VESK_API int __cdecl VeskSymbWriteSymbols(BasOutFile* out, VeskSymbNode* list);
// Rebuilds the symbol list of module index of the array from the section's size bytes; the index
// and the array become the analyser's current ones.  1, or 0 (obsolete format, a record or name
// that runs past the section's end, a reference outside the data of its module or that the used
// modules do not export, a fault while reading).
VESK_API int __cdecl VeskSymbReadSymbols(const void* section, DWORD size, DWORD index, ModuleTableEntry** modules);
// The number of modules the section's module used (0 with a message when the format is wrong).
VESK_API int __cdecl VeskSymbGetNumberOfUses(LPCSTR path, const void* section);
// Frees the record's symbol block (and the list that lived in it).
VESK_API void __cdecl VeskSymbFreeSymbols(ModuleTableEntry* module);
// 1 when the two records' symbol lists describe the same interface, else 0.
VESK_API int __cdecl VeskSymbCompareSymbols(ModuleTableEntry* module, ModuleTableEntry* previous);

// ---- entry tables --------------------------------------------------------------------------------
// 1 + the number of routine, type ('p') and typed-constant ('q') symbols: the rows to allocate.
VESK_API int __cdecl VeskSymbCalcEntryTableLength(ModuleTableEntry* module);
// Fills the record's rows (row 0 "_ModuleDataStart", one per routine, one per type or constant
// whose data lies in the module) sorted by export name; 1, or 0 (error 459, error limit).
VESK_API int __cdecl VeskSymbCreateEntryTables(ModuleTableEntry* module, DWORD index, ModuleTableEntry** modules);
// The number of rows VeskSymbCreateEntryTables makes for the module as it is declared now (0 when
// it cannot be counted).
VESK_API int __cdecl VeskSymbCountEntryRows(ModuleTableEntry* module, DWORD index, ModuleTableEntry** modules);
// Frees what the rows own (names, forward pairs); the rows stay.
VESK_API void __cdecl VeskSymbDestroyEntryTables(ModuleTableEntry* module);
// Argument bytes of a routine under the standard convention (8 per R input, else 4).
VESK_API int __cdecl VeskSymbCalcParamLength(VeskSymbNode* routine);
// "_name@bytes", or the plain name for a _cdecl routine: a BasAlloc block the caller frees.
VESK_API LPSTR __cdecl VeskSymbCreateDecoratedName(VeskSymbNode* routine, LPCSTR name);
VESK_API LPSTR __cdecl VeskSymbCreateDecoratedNameA(VeskSymbNode* routine, LPCSTR name);

#ifdef __cplusplus
}
#endif
