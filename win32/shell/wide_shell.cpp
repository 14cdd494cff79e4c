// The wide-character form of the shell's folder lookup.
#include "paths.h"

#include <shlobj.h>

#include <cstring>

using namespace w32;

// The folder comes from the ANSI form, called while a Utf8Names object lives, and its answer is
// then read as UTF-8 and widened.
extern "C" HRESULT WINAPI SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  // A UTF-16 unit takes at most three bytes in UTF-8, so a path of 259 units (777 bytes and the
  // terminator) fits in these 1040.
  char utf8[4 * MAX_PATH];
  HRESULT hr;
  {
    Utf8Names u;
    hr = SHGetFolderPathA(hwnd, csidl, token, flags, utf8);
  }
  // S_FALSE also leaves here, with path untouched.
  if (hr != S_OK) return hr;
  std::u16string w = utf8ToUtf16(utf8);
  // The terminator needs a place, so 259 units is the longest path accepted.
  if (w.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

namespace {

// Null and empty both give an empty string, so callers test the original pointer again to pass
// null on.
std::string u8(LPCWSTR s) { return s ? utf16ToUtf8(reinterpret_cast<const char16_t*>(s)) : std::string(); }

}  // namespace

extern "C" BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string verb = u8(info->lpVerb), file = u8(info->lpFile), params = u8(info->lpParameters), dir = u8(info->lpDirectory),
              cls = u8(info->lpClass);
  SHELLEXECUTEINFOA a;
  // Both forms of the structure differ only in the character type of their string pointers, so one
  // copy carries the rest.
  std::memcpy(&a, info, sizeof a);
  a.cbSize = sizeof a;
  a.lpVerb = info->lpVerb ? verb.c_str() : nullptr;
  a.lpFile = info->lpFile ? file.c_str() : nullptr;
  a.lpParameters = info->lpParameters ? params.c_str() : nullptr;
  a.lpDirectory = info->lpDirectory ? dir.c_str() : nullptr;
  a.lpClass = info->lpClass ? cls.c_str() : nullptr;
  BOOL ok;
  {
    Utf8Names u;
    ok = ShellExecuteExA(&a);
  }
  info->hInstApp = a.hInstApp;
  info->hProcess = a.hProcess;
  return ok;
}

extern "C" PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW bi) {
  if (!bi) return nullptr;
  std::string title = u8(bi->lpszTitle);
  char name[4 * MAX_PATH] = {0};
  BROWSEINFOA a;
  a.hwndOwner = bi->hwndOwner;
  a.pidlRoot = bi->pidlRoot;
  a.pszDisplayName = name;
  a.lpszTitle = bi->lpszTitle ? title.c_str() : nullptr;
  a.ulFlags = bi->ulFlags;
  a.lpfn = bi->lpfn;
  a.lParam = bi->lParam;
  a.iImage = 0;
  PIDLIST_ABSOLUTE r;
  {
    Utf8Names u;
    r = SHBrowseForFolderA(&a);
  }
  bi->iImage = a.iImage;
  if (r && bi->pszDisplayName) {
    std::u16string w = utf8ToUtf16(name);
    // A display name too long for the caller's MAX_PATH buffer is cut to 259 units, where the path
    // functions fail instead.
    if (w.size() >= MAX_PATH) w.resize(MAX_PATH - 1);
    std::memcpy(bi->pszDisplayName, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  }
  return r;
}

extern "C" BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
  if (!path) return FALSE;
  char utf8[4 * MAX_PATH] = {0};
  BOOL ok;
  {
    Utf8Names u;
    ok = SHGetPathFromIDListA(pidl, utf8);
  }
  // A failure from here on leaves an empty string behind.
  path[0] = 0;
  if (!ok) return FALSE;
  std::u16string w = utf8ToUtf16(utf8);
  if (w.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return TRUE;
}
