// Resources: finding the resources of a module (a mapped PE image, or a host library or program
// with a resource tree compiled in), declared as on 32-bit Windows.
#pragma once
#include "types.h"

typedef struct HRSRC__* HRSRC;

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define RT_CURSOR       MAKEINTRESOURCEA(1)
#define RT_BITMAP       MAKEINTRESOURCEA(2)
#define RT_ICON         MAKEINTRESOURCEA(3)
#define RT_MENU         MAKEINTRESOURCEA(4)
#define RT_DIALOG       MAKEINTRESOURCEA(5)
#define RT_STRING       MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR  MAKEINTRESOURCEA(9)
#define RT_RCDATA       MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON   MAKEINTRESOURCEA(14)
#define RT_VERSION      MAKEINTRESOURCEA(16)
#define RT_MANIFEST     MAKEINTRESOURCEA(24)


#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815

W32_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
W32_API HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
W32_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
W32_API LPVOID WINAPI LockResource(HGLOBAL hResData);
W32_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
W32_API BOOL WINAPI FreeResource(HGLOBAL hResData);
// The module a name or (with the FROM_ADDRESS flag) an address inside it stands for; host
// libraries and programs only.  No reference is counted either way.
#define GET_MODULE_HANDLE_EX_FLAG_PIN                0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS       0x00000004
W32_API BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
#define GetModuleHandleEx GetModuleHandleExA
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA

// Not Windows: a resource tree compiled into a host library or program (the .rsrc section of
// windres's object, its data entries relative to the tree's start), made the resources of the
// module that holds it.  The build's embedding step calls it when the module is loaded.
W32_API void w32AddResourceTree(const void* tree, DWORD size);
