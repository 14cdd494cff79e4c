// The module file writer: the IDE's own linker, which turns one compiled unit (code and code
// relocations of `c`, data image and data relocations of `sm`, the module's table entry with its
// symbol list) into a 32-bit i386 PE image at image base 0x68000000: a DLL for every module and
// for a query run inside the IDE, an EXE for a standalone program.  Also the readers of written
// files that the loader and the dependency build use.
#pragma once
#include <windows.h>
#include <vesk_ctree.h>
#include <vesk_module.h>

#define LINK_IMAGE_BASE 0x68000000u
#define LINK_MAX_ENTRIES 256  // rows of an entry table, row 0 "_ModuleDataStart" included
#define LINK_MAX_DLLS 32      // outside DLLs named by `external` routines
#define LINK_MAX_DLL_NAMES 256
#define LINK_MAP_ROWS 96      // import map rows: 64 module positions, then the outside DLLs
#define LINK_MAP_SLOTS 256
#define LINK_BLD_EMBED_SOURCE 0x1000  // bldflags: embed the source text as section ".zqsrc"

// What the writer asks of the project and of the module table.  Each member may be NULL: no
// source embedding, the output folder made beside the file, nothing to unmap, no outside DLL can
// be read.
typedef struct LinkServices {
  // The project source file of the module and its bldflags; 0 when the module has none.
  int (*findSource)(ModuleTableEntry* entry, char* sourcePath /* MAX_PATH */, DWORD* bldflags);
  // Makes sure the folder of the output file exists; 0 when it cannot be made.
  int (*ensureReleaseDir)(LPCSTR outputPath);
  // The EXE path of the project, for a standalone program.
  LPCSTR (*exePath)(void);
  // Unmaps the query slot's file and the module's own file (0 when either fails).
  int (*unmapModule)(ModuleTableEntry* entry);
  // The rows of an outside DLL's export directory (a BasAlloc block that the writer frees with
  // BasFree; the names stay the reader's) and their count.
  int (*readDllExports)(VeskEntry** rows, LONG* count, LPCSTR dll);
} LinkServices;

extern LinkServices linkServices;

// Writes the module file (the entry's path, or the project's EXE path when exe is set); 1 on
// success.  Any failure after the file was created deletes it.
int linkModule(ModuleTableEntry* entry, const BYTE* code, DWORD codeSize, VeskReloc* codeRelocs, const BYTE* data,
               DWORD dataSize, VeskReloc* dataRelocs, int exe);

// The time of writing in whole seconds since 1970: a module file's time stamps and the interface
// stamp of a change are read from this one clock.  A test may set its own clock (NULL: the
// system's).
LONGLONG linkSecondsNow(void);
void linkSetClock(LONGLONG (*clock)(void));

// A name with '@' loses one leading '_' and everything from '@' on; the number after '@' goes
// to *argBytes and the result is 1.  Any other name is copied unchanged, 0 bytes, result 0.
int linkSplitDecoratedName(LPCSTR name, LPSTR out, DWORD outSize, DWORD* argBytes);

// The names of all import descriptors of a mapped image as one block of NUL-separated texts
// (BasAlloc, freed by the caller) and their number; NULL when the image has no imports.
LPSTR linkReadImportNames(const BYTE* image, DWORD* count);
// The same of a PE file on disk: 1 with *names the block (NULL and *count 0 when the file has
// no imports); 0 when the file cannot be read or holds no PE headers.
int linkReadFileImportNames(LPCSTR path, LPSTR* names, DWORD* count);
// From a module file: the number of modules of its module array (the .symtab header), the names
// of all its import descriptors (BasAlloc block as above, NULL when count is NULL) and the COFF
// time stamp.  0 when the file has no .symtab or it counts no module.
int linkReadModuleUses(LPCSTR path, LPSTR* names, DWORD* nameCount, ULONGLONG* timeStamp);
// A PE file's COFF time stamp and the names of all its import descriptors (as
// linkReadFileImportNames), without a word to the Build pane; 0 when it cannot be read as one.
int linkReadStampAndImports(LPCSTR path, DWORD* timeStamp, LPSTR* names, DWORD* count);
// 1 when the file is a PE file with a ".symtab" section, as every module file of this system
// has (damaged or not); 0 for any other file, and when it cannot be read.
int linkIsModuleFile(LPCSTR path);
// 1 when the file holds PE headers that can be read.
int linkIsPeFile(LPCSTR path);
// A BasAlloc copy of the file's ".zqsrc" section and its size; NULL when there is none.
BYTE* linkReadSourceSection(LPCSTR path, DWORD* size);

// The file offset of the optional header's CheckSum field in every module file: the writer fills
// it with the PE image checksum of the finished file.
#define LINK_CHECKSUM_OFFSET 0xD8u
// What the checksum of a module file says.
typedef enum LinkFileCheck {
  LinkFileMissing = -1,   // no file, or it cannot be read
  LinkFileDamaged = 0,    // the sum does not match, or the file holds no PE headers
  LinkFileIntact = 1,     // the sum matches: the file is as it was written
  LinkFileUnchecked = 2,  // the field is 0: written before module files had a checksum
} LinkFileCheck;
LinkFileCheck linkCheckModuleFile(LPCSTR path);
