// Modules and file mapping: LoadLibrary, GetProcAddress, FreeLibrary and file views, declared as on
// 32-bit Windows (ANSI entry points).
//
// The loader maps 32-bit PE images (DLLs and EXEs for i386) itself: see kernel/loader.cpp.  The
// host's own shared libraries (the run-time library among them) answer to their Windows names as
// well: "ZqRTL.dll" is libZqRTL.so.  KERNEL32, USER32 and GDI32 are this layer: each is a small
// image in memory whose exports reach the layer's functions of those names (kernel/sysdlls.cpp).
#pragma once
#include "types.h"

// ---- modules ------------------------------------------------------------------------------
#define LOAD_LIBRARY_AS_DATAFILE            0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH       0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE      0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE  0x00000040

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH  2
#define DLL_THREAD_DETACH  3

W32_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
W32_API HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
// lpProcName is a name, or an ordinal in its low word (high word 0).  A module mapped as a data
// file answers too, with addresses in its read-only image (see kernel/loader.cpp).
W32_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
W32_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA

// ---- file mapping -------------------------------------------------------------------------
#define FILE_MAP_COPY       0x0001
#define FILE_MAP_WRITE      0x0002
#define FILE_MAP_READ       0x0004
#define FILE_MAP_EXECUTE    0x0020
#define FILE_MAP_ALL_ACCESS 0x000F001F

W32_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                         DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
W32_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
W32_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);
W32_API HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                         DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
#define CreateFileMapping CreateFileMappingA
