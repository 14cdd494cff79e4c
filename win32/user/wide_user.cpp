// The wide-character message box: the text in UTF-16, shown (and handed to the test hook) as the
// layer's own UTF-8 text.
#include "paths.h"

#include <windows.h>

using namespace w32;

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::string t = text ? utf16ToUtf8(text) : std::string(), c = caption ? utf16ToUtf8(caption) : std::string();
  Utf8Names u;
  return MessageBoxA(hWnd, text ? t.c_str() : nullptr, caption ? c.c_str() : nullptr, type);
}
