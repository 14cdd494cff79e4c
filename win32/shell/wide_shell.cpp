// The wide-character form of the shell's folder lookup.
#include "paths.h"

#include <shlobj.h>

#include <cstring>

using namespace w32;

extern "C" HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  char utf8[4 * MAX_PATH];
  HRESULT hr;
  {
    Utf8Names u;
    hr = SHGetFolderPathA(hwnd, csidl, token, flags, utf8);
  }
  if (hr != S_OK) return hr;
  std::u16string w = utf8ToUtf16(utf8);
  if (w.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return S_OK;
}
