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

#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) const void* WINAPI w32HostBindByName(const char* name, unsigned hint);
__attribute__((visibility("default"))) const void* WINAPI w32HostBindByOrdinal(unsigned ordinal);
#ifdef __cplusplus
}
#endif
