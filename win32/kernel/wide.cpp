// The wide-character (W) functions of the kernel: UTF-16 text made into UTF-8 and handed to the A
// functions under Utf8Names, so that the A functions' rules (paths, sharing, errors) hold for both
// and no character is lost on the way.  Results come back the same way.
#include "object.h"
#include "paths.h"

#include <sys/statvfs.h>

#include <cstring>
#include <string>

using namespace w32;

namespace {

// Sets the error itself, so a caller only has to return its own failure value. It serves for
// output records as well as names.
bool nullName(const void* p) {
  if (p) return false;
  SetLastError(ERROR_INVALID_PARAMETER);
  return true;
}

// Copies UTF-8 text as UTF-16 into buf of size units, as the Get... functions do: the length
// without the NUL when it fits, else the size needed with the NUL.
DWORD putWide(const std::string& utf8, LPWSTR buf, DWORD size) {
  // Converted before measuring, because size and result count UTF-16 units and not UTF-8 bytes.
  std::u16string w = utf8ToUtf16(utf8);
  // Text of 4 units needs size 5; with size 4 the result is 5 and buf stays untouched. A result
  // below size therefore means that the text was written.
  if (!buf || w.size() + 1 > size) return static_cast<DWORD>(w.size() + 1);
  std::memcpy(buf, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(w.size());
}

void wideFindData(const WIN32_FIND_DATAA& a, LPWIN32_FIND_DATAW w) {
  w->dwFileAttributes = a.dwFileAttributes;
  w->ftCreationTime = a.ftCreationTime;
  w->ftLastAccessTime = a.ftLastAccessTime;
  w->ftLastWriteTime = a.ftLastWriteTime;
  w->nFileSizeHigh = a.nFileSizeHigh;
  w->nFileSizeLow = a.nFileSizeLow;
  w->dwReserved0 = a.dwReserved0;
  w->dwReserved1 = a.dwReserved1;
  std::u16string n = utf8ToUtf16(a.cFileName);
  // cFileName holds MAX_PATH units with the NUL, so a longer name is cut to leave room for it.
  if (n.size() >= MAX_PATH) n.resize(MAX_PATH - 1);
  std::memcpy(w->cFileName, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
  std::u16string alt = utf8ToUtf16(a.cAlternateFileName);
  // The short name's field has 14 units: 13 and the NUL.
  if (alt.size() >= 14) alt.resize(13);
  std::memcpy(w->cAlternateFileName, alt.c_str(), (alt.size() + 1) * sizeof(WCHAR));
}

char32_t wideFold(char32_t c) {
  // ASCII is settled here, 'A' (0x41) becoming 0x61; other characters go to foldCase.
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return foldCase(c);
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disp, DWORD flags,
                          HANDLE tmpl) {
  if (nullName(name)) return INVALID_HANDLE_VALUE;
  // n has to outlive the call, since CreateFileA gets a pointer into it. The other functions that
  // take a name follow this pattern: check, convert, open the Utf8Names scope, call.
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return CreateFileA(n.c_str(), access, share, sa, disp, flags, tmpl);
}

BOOL WINAPI DeleteFileW(LPCWSTR name) {
  if (nullName(name)) return FALSE;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return DeleteFileA(n.c_str());
}

BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  if (nullName(from) || nullName(to)) return FALSE;
  std::string f = utf16ToUtf8(from), t = utf16ToUtf8(to);
  Utf8Names u;
  return CopyFileA(f.c_str(), t.c_str(), failIfExists);
}

BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (nullName(from)) return FALSE;
  // A null target is allowed and has to arrive as null, not as an empty name: MoveFileEx reads it
  // as a request to delete the file at the next start.
  std::string f = utf16ToUtf8(from), t = to ? utf16ToUtf8(to) : std::string();
  Utf8Names u;
  return MoveFileExA(f.c_str(), to ? t.c_str() : nullptr, flags);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa) {
  if (nullName(name)) return FALSE;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return CreateDirectoryA(n.c_str(), sa);
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR name) {
  if (nullName(name)) return FALSE;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return RemoveDirectoryA(n.c_str());
}

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  // Zero would read as a set of attributes, so failure has its own value.
  if (nullName(name)) return INVALID_FILE_ATTRIBUTES;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return GetFileAttributesA(n.c_str());
}

BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attrs) {
  if (nullName(name)) return FALSE;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return SetFileAttributesA(n.c_str(), attrs);
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (nullName(pattern) || nullName(data)) return INVALID_HANDLE_VALUE;
  std::string p = utf16ToUtf8(pattern);
  Utf8Names u;
  WIN32_FIND_DATAA a;
  HANDLE h = FindFirstFileA(p.c_str(), &a);
  // The caller's record is filled only when something was found; on failure it keeps its contents.
  if (h != INVALID_HANDLE_VALUE) wideFindData(a, data);
  return h;
}

BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
  if (nullName(data)) return FALSE;
  WIN32_FIND_DATAA a;
  if (!FindNextFileA(h, &a)) return FALSE;
  wideFindData(a, data);
  return TRUE;
}

DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buf, LPWSTR* filePart) {
  if (nullName(name)) return 0;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so a path of MAX_PATH units fits with room to
  // spare.
  char full[4 * MAX_PATH];
  // No file part is asked for, because it would point into this local buffer; it is found again in
  // the wide text below.
  DWORD r = GetFullPathNameA(n.c_str(), sizeof full, full, nullptr);
  if (r == 0 || r >= sizeof full) return 0;
  DWORD w = putWide(full, buf, size);
  // Only when w is below size does buf hold the path; otherwise w is the size needed and there is
  // nothing to search.
  if (buf && w < size && filePart) {
    // Ends up behind the last separator: at x in C:\dir\x, but at the NUL in C:\dir\, where the
    // file part becomes null.
    LPWSTR last = buf;
    for (LPWSTR p = buf; *p; p++)
      if (*p == '/' || *p == '\\') last = p + 1;
    *filePart = *last ? last : nullptr;
  }
  return w;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buf) {
  Utf8Names u;
  char cur[4 * MAX_PATH];
  DWORD r = GetCurrentDirectoryA(sizeof cur, cur);
  if (r == 0 || r >= sizeof cur) return 0;
  return putWide(cur, buf, size);
}

// The bytes the calling user may still write, the size and the free bytes of the file system
// that holds the folder.
BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR dir, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER freeAll) {
  HostPath hp;
  if (!resolvePath(dir ? dir : ".", &hp)) return FALSE;
  // Tested before statvfs so that a missing folder gets the error missingError chooses.
  if (!hp.exists()) {
    SetLastError(hp.missingError());
    return FALSE;
  }
  struct statvfs sv;
  if (statvfs(hp.path.c_str(), &sv) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // The block counts are in units of f_frsize; f_bsize stands in where that is zero.
  ULONGLONG unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  // The product is taken in 64 bits, as disk sizes exceed 32: 4096 times 1000 blocks gives 4096000
  // bytes. Each output is optional.
  if (freeToCaller) freeToCaller->QuadPart = unit * static_cast<ULONGLONG>(sv.f_bavail);
  if (total) total->QuadPart = unit * static_cast<ULONGLONG>(sv.f_blocks);
  if (freeAll) freeAll->QuadPart = unit * static_cast<ULONGLONG>(sv.f_bfree);
  return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR dir, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total, PULARGE_INTEGER freeAll) {
  // Null means the current folder, as in the A function.
  std::string d = dir ? utf16ToUtf8(dir) : std::string(".");
  Utf8Names u;
  return GetDiskFreeSpaceExA(d.c_str(), freeToCaller, total, freeAll);
}

DWORD WINAPI GetModuleFileNameW(HMODULE h, LPWSTR buf, DWORD size) {
  char path[4 * MAX_PATH];
  DWORD r;
  {
    Utf8Names u;
    r = GetModuleFileNameA(h, path, sizeof path);
  }
  if (r == 0) return 0;
  // A length of 1039 or more in the 1040 bytes counts as a cut path, and the call fails rather
  // than hand on part of a name.
  if (r >= sizeof path - 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  std::u16string w = utf8ToUtf16(path);
  // This function has no way to report the size needed, so a missing buffer is an error here,
  // unlike in putWide.
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return copyModuleNameW(w, buf, size);
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD size) {
  if (nullName(name)) return 0;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  // Asks for the size first, in UTF-8 bytes with the NUL; the second call returns the length
  // without it, and resize drops the spare byte.
  DWORD need = GetEnvironmentVariableA(n.c_str(), nullptr, 0);
  if (need == 0) return 0;
  std::string v(need, '\0');
  DWORD got = GetEnvironmentVariableA(n.c_str(), &v[0], need);
  v.resize(got);
  return putWide(v, buf, size);
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manual, BOOL initial, LPCWSTR name) {
  std::string n = name ? utf16ToUtf8(name) : std::string();
  Utf8Names u;
  // A null name makes an unnamed event, so it is passed as null and not as the empty string n then
  // holds.
  return CreateEventA(sa, manual, initial, name ? n.c_str() : nullptr);
}

HANDLE WINAPI OpenEventW(DWORD access, BOOL inherit, LPCWSTR name) {
  if (nullName(name)) return nullptr;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return OpenEventA(access, inherit, n.c_str());
}

HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                                 LPCWSTR name) {
  std::string n = name ? utf16ToUtf8(name) : std::string();
  Utf8Names u;
  // As with events, null has to stay null for an unnamed mapping.
  return CreateFileMappingA(file, sa, protect, sizeHigh, sizeLow, name ? n.c_str() : nullptr);
}

BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR cmdLine, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta, BOOL inherit,
                           DWORD flags, LPVOID env, LPCWSTR dir, LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi) {
  // si is read below and so is required; the program may be named by app or by the command line
  // alone.
  if (!si || (!app && !cmdLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string a = app ? utf16ToUtf8(app) : std::string(), c = cmdLine ? utf16ToUtf8(cmdLine) : std::string(),
              d = dir ? utf16ToUtf8(dir) : std::string();
  std::string desktop = si->lpDesktop ? utf16ToUtf8(si->lpDesktop) : std::string();
  std::string title = si->lpTitle ? utf16ToUtf8(si->lpTitle) : std::string();
  STARTUPINFOA sa;
  // The copied text pointers still lead to UTF-16, so each is replaced before the call.
  std::memcpy(&sa, si, sizeof sa);  // the same layout but for the text pointers
  sa.cb = sizeof sa;
  sa.lpReserved = nullptr;
  // Points into the local string, which must live until CreateProcessA returns.
  sa.lpDesktop = si->lpDesktop ? &desktop[0] : nullptr;
  sa.lpTitle = si->lpTitle ? &title[0] : nullptr;
  Utf8Names u;
  // The command line goes in as a writable copy, so changes made to it there do not reach the
  // caller's text.
  return CreateProcessA(app ? a.c_str() : nullptr, cmdLine ? &c[0] : nullptr, pa, ta, inherit, flags, env,
                        dir ? d.c_str() : nullptr, &sa, pi);
}

// ---- lstr*W: NULL pointers are tolerated as on Windows ----------------------------------------

int WINAPI lstrlenW(LPCWSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) n++;
  // Counts units, not characters: a surrogate pair counts as 2.
  return n;
}

LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return NULL;
  // The NUL is copied too, and memmove allows the two texts to overlap.
  std::memmove(dst, src, (lstrlenW(src) + 1) * sizeof(WCHAR));
  return dst;
}

LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  if (!dst || !src) return NULL;
  // Without room for even a NUL nothing is written.
  if (n <= 0) return dst;
  int i = 0;
  // One unit is kept for the NUL: n = 4 turns "hello" into "hel".
  for (; i + 1 < n && src[i]; i++) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return NULL;
  // Copying starts on dst's NUL; the caller must provide room for both texts.
  lstrcpyW(dst + lstrlenW(dst), src);
  return dst;
}

// Case is folded for ASCII and the letters code page 1252 has, as lstrcmpiA does.
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  // Null sorts before any string, even an empty one, and two nulls are equal.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  size_t na = lstrlenW(a), nb = lstrlenW(b);
  size_t i = 0, j = 0;
  for (;;) {
    // Whole characters are compared, so one beyond U+FFFF sorts above U+E000, which its surrogate
    // units would not. An ended string yields 0, so "ab" comes before "abc".
    char32_t x = i < na ? wideFold(decodeUtf16(a, na, &i)) : 0;
    char32_t y = j < nb ? wideFold(decodeUtf16(b, nb, &j)) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
    i++;
    j++;
  }
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  for (size_t i = 0;; i++) {
    // Plain unit values decide, without folding: "a" (0x61) comes after "B" (0x42), while
    // lstrcmpiW puts it before.
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // The units are equal here, so one test finds the end of both.
    if (!a[i]) return 0;
  }
}

}  // extern "C"

// ---- FormatMessageW --------------------------------------------------------------------------

extern "C" DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD lang, LPWSTR buffer, DWORD size,
                                       va_list* args) {
  // Required in both modes: with FORMAT_MESSAGE_ALLOCATE_BUFFER it is where the new text's address
  // is stored.
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string src;
  // Only with this flag is source text; otherwise it is passed on unchanged.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // src is declared outside this block because source points into it until FormatMessageA is
    // done.
    src = utf16ToUtf8(static_cast<const char16_t*>(source));
    source = src.c_str();
  }
  LPSTR text = nullptr;
  DWORD n;
  {
    Utf8Names u;
    // FormatMessageA allocates whatever the caller asked for, since the length is not known
    // beforehand; text is ours to free.
    n = FormatMessageA(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, source, id, lang, reinterpret_cast<LPSTR>(&text), 0, args);
  }
  if (n == 0) return 0;
  std::u16string w = utf8ToUtf16(std::string_view(text, n));
  LocalFree(text);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // In this mode size is a minimum: 20 units of text with size 100 get 100 units, with size 10
    // they get 21.
    size_t units = w.size() + 1 > size ? w.size() + 1 : size;
    // The caller owns this block and releases it with LocalFree.
    LPWSTR out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR*>(buffer) = out;
    return static_cast<DWORD>(w.size());
  }
  // Too small a buffer fails with 0 and stays untouched; the size needed is not returned, unlike
  // in putWide.
  if (w.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(w.size());
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  // Null asks for the program's own module, so it is no error and there is no text to convert.
  if (!name) return GetModuleHandleA(nullptr);
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return GetModuleHandleA(n.c_str());
}

extern "C" BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name) {
  if (nullName(name)) return FALSE;
  std::string n = utf16ToUtf8(name);
  Utf8Names u;
  return SetCurrentDirectoryA(n.c_str());
}
