// How a host library binds its own exports for the loader (kernel/loader.cpp).  Not part of the
// Windows API.
//
// A PE module may import from a shared library of the host that answers to a Windows name
// ("ZqRTL.dll" is libZqRTL.so).  Such a library may number and name its exports itself, as a DLL
// does: it then defines the two functions below (plain C names, the standard calling
// convention), and the loader binds the module's imports from it through them instead of through
// the dynamic linker's symbols.
#pragma once
#include "types.h"

#define W32_HOST_BIND_BY_NAME "w32HostBindByName"
#define W32_HOST_BIND_BY_ORDINAL "w32HostBindByOrdinal"

// The address of the export of that name, or NULL when the library has none.  hint is the
// import's hint, the export's ordinal as the module was built against (a fast path: the export
// of that ordinal is taken when its name is the one asked for); 0xFFFFFFFF when there is none.
typedef const void*(WINAPI* W32HostBindByNameFn)(const char* name, unsigned hint);
// The address of the export of that ordinal, or NULL.
typedef const void*(WINAPI* W32HostBindByOrdinalFn)(unsigned ordinal);

// Such a library also names itself to the loader as it is loaded (its static initialisation):
// its Windows name ("ZqRTL.dll"), an address within it (which tells the loader whose it is: the
// library's own, or the program's when the program carries the library linked into it) and its
// two binding functions; as it is unloaded it calls again with NULL functions.  The loader then
// takes that library for the name before any other and binds through the functions given.  The
// first library to name itself keeps the name.
W32_API void WINAPI w32HostLibraryBinds(const char* dllName, const void* within, W32HostBindByNameFn byName,
                                        W32HostBindByOrdinalFn byOrdinal);

#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) const void* WINAPI w32HostBindByName(const char* name, unsigned hint);
__attribute__((visibility("default"))) const void* WINAPI w32HostBindByOrdinal(unsigned ordinal);
#ifdef __cplusplus
}
#endif
