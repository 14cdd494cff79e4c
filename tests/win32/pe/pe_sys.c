// Test DLL: imports from the system's own DLLs, under the names Windows gives them (see
// sys_kernel32.def, sys_user32.def).
typedef long (__stdcall* WndProc)(void*, unsigned, unsigned, long);
__declspec(dllimport) void __stdcall Sleep(unsigned long ms);
__declspec(dllimport) unsigned long __stdcall GetTickCount(void);
__declspec(dllimport) long __stdcall CallWindowProcA(WndProc proc, void* h, unsigned msg, unsigned wp, long lp);

// The ticks a sleep of ms milliseconds took.
unsigned long __cdecl SleepFor(unsigned long ms) {
  unsigned long t0 = GetTickCount();
  Sleep(ms);
  return GetTickCount() - t0;
}
// What the window procedure answers, called by the window layer.
long __cdecl CallProc(WndProc proc, long lp) { return CallWindowProcA(proc, 0, 0x400, 0, lp); }
int __stdcall DllMain(void* module, unsigned long reason, void* reserved) { return 1; }
