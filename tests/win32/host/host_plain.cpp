// A host library whose exports carry no decoration, as every ELF library's: the loader's test
// asks for them by their stdcall-decorated names too.
extern "C" __attribute__((visibility("default"), stdcall)) int HostAdd(int a, int b) { return a + b; }
extern "C" __attribute__((visibility("default"))) int HostSeven(void) { return 7; }
