// Test program for the debugging tests, started through the host as a standalone program is.
// DBG_MODE=run: a thread that ends with 7, the debug string "dbg_target: ready", then the exit
// code Twice(20) (41).  DBG_MODE=spin: the debug string "spinning", then this thread and a second
// one count in counters[0] and counters[1] for ever.
typedef unsigned long DWORD;
typedef DWORD(__stdcall* ThreadProc)(void*);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);
__declspec(dllimport) void* __stdcall CreateThread(void* sa, DWORD stack, ThreadProc start, void* arg, DWORD flags,
                                                   DWORD* id);
__declspec(dllimport) DWORD __stdcall WaitForSingleObject(void* h, DWORD ms);
__declspec(dllimport) int __stdcall CloseHandle(void* h);
__declspec(dllimport) DWORD __stdcall GetEnvironmentVariableA(const char* name, char* buf, DWORD size);
__declspec(dllimport) int __stdcall AddStd(int a, int b);  // pe_a.dll: a PE module the loader maps

volatile DWORD counters[2];

// Twice(x) = 2x + 1, with code the tests know byte for byte:
//   +0 8B 44 24 04   mov eax, [esp+4]
//   +4 01 C0         add eax, eax
//   +6 40            inc eax
//   +7 C2 04 00      ret 4
int __stdcall Twice(int x);
__asm__(".text\n.globl _Twice@4\n_Twice@4:\n.byte 0x8B, 0x44, 0x24, 0x04, 0x01, 0xC0, 0x40, 0xC2, 0x04, 0x00\n");

static DWORD __stdcall ends(void* arg) { return 7; }

static DWORD __stdcall spins(void* arg) {
  for (;;) counters[1]++;
}

void __cdecl start(void) {
  char mode[16];
  DWORD n = GetEnvironmentVariableA("DBG_MODE", mode, sizeof mode);
  if (n == 4 && mode[0] == 's') {
    CloseHandle(CreateThread(0, 0, spins, 0, 0, 0));
    OutputDebugStringA("spinning");
    for (;;) counters[0]++;
  }
  void* t = CreateThread(0, 0, ends, 0, 0, 0);
  WaitForSingleObject(t, 0xFFFFFFFF);
  CloseHandle(t);
  OutputDebugStringA("dbg_target: ready");
  ExitProcess(Twice(20) + AddStd(0, 0));
}
