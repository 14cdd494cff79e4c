// The key table, its schemes and its [Keys] section, the accelerator table built from it, and
// the Customize dialog's Keys page.
#include "ide.h"

IdeKeyBinding gIdeKeys[IDE_KEY_ROWS];
LONG gIdeAccelSerial;

int keysRead(LPCSTR) { return 0; }
void keysWrite(std::string&) {}
int keysBuildAccelerators(void) { return 0; }
void keysApplyScheme(int) {}
int keysMatchesScheme(int) { return 0; }
void keysTakeFromAccelerators(HACCEL) {}
void keysBindingText(DWORD, DWORD, LPSTR out, int size) {
  if (out && size > 0) out[0] = 0;
}
INT_PTR CALLBACK keysPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
