// The settings file "Zq.ini".
#include "ide.h"

std::string gIdeSettingsText;

int iniReadInt(LPCSTR, LPCSTR, int def, LPCSTR) { return def; }
void iniReadString(LPCSTR, LPCSTR, LPCSTR, LPSTR out, int outSize, LPCSTR) { if (outSize) *out = 0; }
int iniReadHex(LPCSTR, LPCSTR, BYTE*, int, LPCSTR) { return 0; }
int iniWriteInt(std::string&, LPCSTR, int) { return 1; }
int iniWriteString(std::string&, LPCSTR, LPCSTR) { return 1; }
int iniWriteHex(std::string&, LPCSTR, const BYTE*, int) { return 1; }
int iniWriteSection(std::string&, LPCSTR) { return 1; }
void settingsRead(void) {}
void settingsApplyDefaults(void) {}
void settingsSave(void) {}
void settingsClipRect(RECT*, int) {}
int* settingsInt(LPCSTR, LPCSTR) { return nullptr; }
