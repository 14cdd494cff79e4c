// Text conversion and path translation shared by the file, process and environment services.
//
// Text.  Every ANSI string of the API is code page 1252; names on disk, the environment and the
// arguments of programs are UTF-8.  Wide text (WCHAR) is UTF-16, as on Windows.
//
// Paths handed out.  Every path the layer gives back (GetFullPathName, GetCurrentDirectory,
// GetTempPath, GetModuleFileName, ...) is the host's absolute path, with forward slashes, as the
// host has it, in code page 1252: "/work/x/main.zq".  Callers split on both '\\' and '/'.
//
// Paths taken.  Windows forms are accepted: '\\' and '/' both separate, "X:\..." (any drive letter
// stands for the root "/"), "X:rel" (relative to the current directory), "\\?\X:\..." and
// "\\?\UNC\server\share" (as "/server/share"), "\rooted", relative paths against the current
// directory, "." and ".." (resolved lexically, as Windows does).  A last component "NUL" (with any
// extension, in any case) is the null device.  When a name is not found as written, each component
// is looked up again without regard to case (code page 1252 case folding), so "C:\Proj\MAIN.ZQ"
// finds "/proj/main.zq"; components that do not exist at all stay as written, so a new file is
// created in the existing directories under their own names.
#pragma once
#include <windows.h>
#include <string>
#include <string_view>

namespace w32 {

// ---- text (codepage.cpp) -------------------------------------------------------------------

// The Unicode character of a code page 1252 byte.  The five bytes 1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for U+0081 and so on.
char32_t cp1252ToUnicode(unsigned char c);
// The 1252 byte of a character, or -1 when 1252 has none.
int unicodeToCp1252(char32_t c);
// Lower case of the letters 1252 has (ASCII, the accented Latin-1 letters, Š Œ Ž Ÿ); anything
// else unchanged.
char32_t foldCase(char32_t c);

// Decodes one UTF-8 character at s[*i] and advances *i; invalid bytes (and encoded surrogates)
// give U+FFFD and advance by one byte.  *ok is cleared for invalid input.
char32_t decodeUtf8(std::string_view s, size_t* i, bool* ok = nullptr);
void appendUtf8(std::string& out, char32_t c);

std::string ansiToUtf8(std::string_view ansi);
// Characters 1252 cannot represent (and invalid UTF-8) come back as '?'.
std::string utf8ToAnsi(std::string_view utf8);
// UTF-16 (WCHAR text) to UTF-8 and back; n == -1: up to the NUL.  Lone surrogates become U+FFFD.
void appendUtf16(std::u16string& out, char32_t c);
char32_t decodeUtf16(const char16_t* s, size_t n, size_t* i);
std::string utf16ToUtf8(const char16_t* s, size_t n = static_cast<size_t>(-1));
std::u16string utf8ToUtf16(std::string_view s);
// A module's name into a caller's buffer of size characters (size > 0), as GetModuleFileName
// gives it: cut and terminated with ERROR_INSUFFICIENT_BUFFER and the size when it does not fit,
// else its length.
DWORD copyModuleNameW(const std::u16string& name, LPWSTR buf, DWORD size);

// While one of these lives, the calling thread's ANSI text is UTF-8: ansiToUtf8 and utf8ToAnsi
// pass text through unchanged.  The W functions hold one around the A functions they are made of,
// so that names and texts keep every character.
struct Utf8Names {
  Utf8Names();
  ~Utf8Names();
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;
  static bool active();
};

// Compares two UTF-8 names without regard to 1252 case.
bool equalNoCase(std::string_view a, std::string_view b);

// ---- paths (paths.cpp) ---------------------------------------------------------------------

// A Windows-style ANSI path made into a host path.
struct HostPath {
  std::string path;        // absolute, UTF-8, no "." / ".." / repeated separators
  bool trailingSep = false;  // the name ended with a separator ("dir\")
  // After resolve(): how many trailing components do not exist (0: the whole path exists), and
  // whether the parent of the first missing one is not a directory.
  int missing = 0;
  bool badParent = false;
  // The error a caller that needs the path to exist reports: ERROR_FILE_NOT_FOUND when only the
  // last component is missing, ERROR_PATH_NOT_FOUND when a directory on the way is.
  DWORD missingError() const {
    return (missing == 1 && !badParent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  bool exists() const { return missing == 0; }
};

// Lexical translation only (the disk is not consulted).  Fails with ERROR_INVALID_PARAMETER for
// NULL, ERROR_PATH_NOT_FOUND for "", ERROR_FILENAME_EXCED_RANGE for names of MAX_PATH characters
// or more; sets the error with SetLastError and returns false.
bool translatePath(const char* ansi, HostPath* out);
// translatePath, then each component looked up on disk, again without regard to case when the
// exact name is missing.  Fails as translatePath does, and with ERROR_FILENAME_EXCED_RANGE when
// the full path reaches MAX_PATH, ERROR_ACCESS_DENIED when a directory cannot be searched.
bool resolvePath(const char* ansi, HostPath* out);
// The same for a host path (UTF-8, absolute): fills missing/badParent and fixes the case.
void resolveHostPath(HostPath* hp);

// The current directory as a host path (UTF-8); "/" if it cannot be determined.
std::string currentDirectory();
// One argument of a command line quoted so that the command-line rules give it back whole; first:
// the program's name, which those rules read without escapes.
std::string quoteArg(const std::string& a, bool first);

// Copies an ANSI string to a caller's buffer the way the Get...A functions of Windows do: the
// length without the NUL when it fits, else the size needed including the NUL (buffer untouched).
DWORD copyOut(const std::string& ansi, LPSTR buf, DWORD size);

// The last separator ('/' or '\\') in s, or npos.
size_t lastSeparator(std::string_view s);

// ---- file objects (files.cpp) --------------------------------------------------------------

// A new descriptor (close-on-exec, numbered 3 or above) for the file or pipe behind a handle, for
// a child's standard handles; -1 and ERROR_INVALID_HANDLE when h is neither.
int dupDescriptor(HANDLE h);

// Matches a name against a pattern as FindFirstFile does (both code page 1252, without regard to
// case; see files.cpp).
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace w32
