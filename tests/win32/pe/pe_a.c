// Test DLL: exports by name, by ordinal only and data; absolute addresses in code and data for
// the relocation tests; an entry point that counts its calls and leaves EBX, ESI and EDI zero.
typedef int BOOL;
typedef unsigned long DWORD;

int attachCount = 0;
int* detachCounter = 0;  // set by the test: the entry point counts detaches there
unsigned short entryControlWord = 0;
int table[4] = {10, 20, 30, 40};
int* tablePtrs[4] = {&table[0], &table[1], &table[2], &table[3]};

int __stdcall AddStd(int a, int b) { return a + b; }
int __cdecl SubC(int a, int b) { return a - b; }
int* __cdecl TableEntry(int i) { return tablePtrs[i]; }
int* __cdecl TableDirect(void) { return &table[2]; }
static int (__stdcall* volatile addPtr)(int, int) = AddStd;
int __cdecl CallThroughPointer(int a, int b) { return addPtr(a, b); }
int __cdecl ByOrdinalOnly(void) { return 77; }

BOOL __stdcall DllMain(void* module, DWORD reason, void* reserved) {
  if (reason == 1) {
    ++attachCount;
    __asm__ volatile("fnstcw %0" : "=m"(entryControlWord));
  }
  if (reason == 0 && detachCounter) ++*detachCounter;
  return 1;
}

// The entry point proper clobbers the registers its caller keeps.
__asm__(".globl _EntryPoint@12\n"
        "_EntryPoint@12:\n"
        "  xorl %ebx, %ebx\n"
        "  xorl %esi, %esi\n"
        "  xorl %edi, %edi\n"
        "  jmp _DllMain@12\n");
