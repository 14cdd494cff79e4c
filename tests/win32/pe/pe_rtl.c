// Test DLL: imports from the run-time library by name, hint = ordinal.
__declspec(dllimport) int __stdcall ZqRTLGetBuildNumber(void);
__declspec(dllimport) extern int T_H;

int __cdecl RtlBuildNumber(void) { return ZqRTLGetBuildNumber(); }
void* __cdecl RtlDataAddress(void) { return &T_H; }
int __stdcall DllMain(void* module, unsigned long reason, void* reserved) { return 1; }
