// The module table: every compiled module the IDE has mapped into its own process.  Entry 0 is
// the run-time library, up to 63 compiled modules follow, and a separate query slot holds the
// query being compiled and run.  Loading maps a module with everything it uses and decides
// whether it is compatible and current; unloading takes the modules that depend on it first.
#pragma once
#include <windows.h>
#include <vesk_module.h>
#include <syntax.h>

#define MODULE_TABLE_SIZE 64  // entry 0 the run-time library, then 63 compiled modules

// The table itself (contiguous: unloading moves later entries down) and the query slot.
extern ModuleTableEntry moduleTable[MODULE_TABLE_SIZE];
extern ModuleTableEntry moduleQuerySlot;
// Entries in use (entry 0 included).
int moduleTableCount(void);

// The module-table lock (re-entrant).  Taken by every change of the table.
void moduleTableLock(void);
void moduleTableUnlock(void);
// How often the calling thread holds the lock (0: not).
int moduleTableLockDepth(void);

// The thread that owns the IDE's windows and the window that unloads for other threads: an
// unload asked on another thread is sent there as WM_IDE_UNLOADMODULE (lParam the entry), with
// the lock released.  Without a window every thread unloads directly.
// The message's wParam is the sender's copy of the entry's module path: the main thread
// unloads the module of that path (entries move when others are unloaded), or nothing when it
// is no longer loaded.  A thread that holds the lock never sends (the main thread may be waiting
// for the lock): it unloads directly.
#define WM_IDE_UNLOADMODULE   0x8019
void moduleSetMainWindow(HWND window);
// The main window's answer to WM_IDE_UNLOADMODULE: the result of the unload.
LRESULT moduleOnUnloadMessage(WPARAM wParam, LPARAM lParam);

// Points where a build thread and the main thread meet over the table.  A test's hook may hold
// the calling thread there to force an order of the two; without a hook nothing is called.
enum ModuleSyncPoint {
  ModuleSyncLockWanted = 1,  // the calling thread is about to take the lock
  ModuleSyncUnloadSend = 2,  // a thread other than the main one is about to send an unload
};
void moduleSetSyncHook(void (*hook)(int point));

// Loads the run-time library into entry 0 ("ZqRTL.DLL" on the program's path) and binds the
// analyser to it; 0 when it cannot be loaded.  Also fills the writer's services that the table
// provides (linkServices.unmapModule, .readDllExports).
int moduleLoadRuntime(ModuleTableEntry** entry);

// Loads the module file of a source or module path with the modules it uses (under the lock).  A
// file whose checksum does not match is refused, named in the message, before any of it is read
// or mapped; a file without a checksum (an earlier build's) loads.
ModuleTableEntry* moduleLoad(LPCSTR path);
ModuleTableEntry* moduleLoadEntry(LPCSTR path);
// Maps the entry's file and reads it; state 2 on success.
int moduleLoadLibrary(ModuleTableEntry* entry);
// Fills the entry from its mapped file: ranges, symbols, flags, stamp, export rows.
int moduleReadFile(ModuleTableEntry* entry);
// The export rows of an outside DLL (read as a data file: none of its code runs).  One BasAlloc
// block holds the rows and their names; the caller frees it with BasFree.
int moduleReadDllExports(VeskEntry** rows, LONG* count, LPCSTR dll);
// 1 when the entry's hidden constants match the run-time library's.
int moduleIsCompatible(ModuleTableEntry* entry);

// For the module being compiled from `source`: its previous file (only when its checksum matches:
// nothing of a file about to be rebuilt runs unless it is as it was written) and every module of
// the `use` list loaded; *entry is the previous entry when it used the same modules, else a fresh
// one.
int moduleLoadUsed(EdiDoc* source, const SyntUse* uses, ModuleTableEntry** entry);

// Unloads the entry and, first, every entry that uses it; 1.
int moduleUnload(ModuleTableEntry* entry);
// Unloads the entry of that module DLL path, if loaded; 1.
int moduleUnloadFile(LPCSTR dllPath);
// Unloads every entry but the run-time library, and unmaps the query slot.
void moduleUnloadAll(void);
// Releases the mapping of the entry's file; the entry stays.  1, or 0 when FreeLibrary failed.
int moduleUnmap(ModuleTableEntry* entry);

int moduleIsLoaded(LPCSTR dllPath);
int moduleCanLoad(LPCSTR dllPath);
int moduleUsesPath(ModuleTableEntry* entry, LPCSTR dllPath);
ModuleTableEntry* moduleFindByName(LPCSTR path);

// Prepares the query slot for the query file's document: path = its module DLL path, fields
// cleared, flags 8.
void moduleSetQuerySlot(EdiDoc* query);

// The interface stamp of a change of the interface of the module file dll made in the second
// `now` (seconds since 1970).  A module file written in the stamp's second or before is older
// than the change (the loader makes a module that uses it stale), one written later is newer.
// The stamp is the second before this one, so that every module written after the change is
// newer at once; but when a module file that uses dll was written in this second already (before
// the change), it is this second, and *waitForNextSecond is set: nothing may be written after
// the change until the clock has passed it.
LONGLONG moduleInterfaceStamp(LPCSTR dll, LONGLONG now, int* waitForNextSecond);

// The time of a file's last write in 100-nanosecond units since 1601; 0 when it has none.
ULONGLONG moduleFileTime(LPCSTR path);
