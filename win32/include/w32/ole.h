// OLE and COM: only what a program does to start them on a thread and end them again.  The
// layer has no component objects; the calls succeed so that programs written for Windows run.
// Declared as on 32-bit Windows.
#pragma once
#include "types.h"

#ifndef S_OK
#define S_OK    ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr)    (((HRESULT)(hr)) < 0)
#endif

// CoInitializeEx: the concurrency model of the thread.
#define COINIT_MULTITHREADED     0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE   0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// Each returns S_OK for the first start on the calling thread and S_FALSE for every further one;
// each start is ended by one call of the matching uninitialise function.
W32_API HRESULT WINAPI CoInitialize(LPVOID pvReserved);
W32_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
W32_API void WINAPI CoUninitialize(void);
W32_API HRESULT WINAPI OleInitialize(LPVOID pvReserved);
W32_API void WINAPI OleUninitialize(void);
// Frees a block the shell or COM handed out (an item id list, for one).
W32_API void WINAPI CoTaskMemFree(LPVOID pv);
W32_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
