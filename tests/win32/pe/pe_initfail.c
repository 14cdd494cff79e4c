// Test DLL: the entry point refuses to attach.
int __stdcall DllMain(void* module, unsigned long reason, void* reserved) { return reason != 1; }
int __cdecl Never(void) { return 0; }
