// Test DLL: forwarded exports (see pe_fwd.def) and one of its own.
int __cdecl Own(void) { return 5; }
int __stdcall DllMain(void* module, unsigned long reason, void* reserved) { return 1; }
