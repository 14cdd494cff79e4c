// Test DLL: imports from pe_a by name (functions and data) and a forwarded import through pe_fwd.
__declspec(dllimport) int __stdcall AddStd(int, int);
__declspec(dllimport) int __cdecl SubC(int, int);
__declspec(dllimport) int __stdcall FwdAdd(int, int);
__declspec(dllimport) extern int attachCount;

int __cdecl UseA(int a, int b) { return AddStd(a, b) * 100 + SubC(a, b); }
int __cdecl UseForwarded(int a, int b) { return FwdAdd(a, b); }
int* __cdecl AttachCountOfA(void) { return &attachCount; }
int __stdcall DllMain(void* module, unsigned long reason, void* reserved) { return 1; }
