// OLE32: starting and ending COM and OLE on a thread.  There are no component objects to serve,
// so a start only counts: the first on a thread is S_OK, a nested one S_FALSE, and each end
// takes one start back.
#include <ole2.h>

#include <cstdlib>

namespace {

thread_local unsigned tStarts = 0;

HRESULT start() { return tStarts++ == 0 ? S_OK : S_FALSE; }

void end() {
  if (tStarts > 0) tStarts--;
}

}  // namespace

extern "C" {

HRESULT WINAPI CoInitialize(LPVOID) { return start(); }
HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return start(); }
void WINAPI CoUninitialize(void) { end(); }
HRESULT WINAPI OleInitialize(LPVOID) { return start(); }
void WINAPI OleUninitialize(void) { end(); }

// The task allocator is the C heap.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }

}  // extern "C"
