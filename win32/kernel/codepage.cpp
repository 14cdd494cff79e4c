// Code pages: 1252 (the ANSI code page) and UTF-8, to and from wide text (UTF-16, as on Windows),
// and the lstr* string functions.
#include "object.h"
#include "paths.h"

#include <cstring>

namespace w32 {

namespace {

// 0x80..0x9F of code page 1252; the undefined bytes stand for the C1 control of the same value.
const char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

// Bytes outside 0x80..0x9F have the same value in Unicode, so only that block goes through the
// table: 0x80 gives 0x20AC, while 0xE9 stays 0xE9.
char32_t cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh1252[c - 0x80];
  return c;
}

// Returns the byte, or -1 when the page has no such character. Values 0x80..0x9F are left to the
// table search, so 0x81 maps back to itself but 0x80 yields -1, its slot being taken by 0x20AC.
int unicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; i++)
    if (kHigh1252[i] == c) return 0x80 + i;
  return -1;
}

// Simple lower-casing for ASCII and the letters of code page 1252; other characters come back
// unchanged, so Greek or Cyrillic names compare case-sensitively.
char32_t foldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower-case form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x0160: return 0x0161;  // Š
    case 0x0152: return 0x0153;  // Œ
    case 0x017D: return 0x017E;  // Ž
    case 0x0178: return 0x00FF;  // Ÿ
    default: return c;
  }
}

// Decodes one character at *i, which must be below s.size(), and moves *i past it. ok may be null;
// it is only ever set to false, so the caller starts it at true and can check once after a whole
// loop.
char32_t decodeUtf8(std::string_view s, size_t* i, bool* ok) {
  // Malformed input consumes just one byte, which guarantees progress and lets decoding resume at
  // the next byte.
  auto bad = [&]() -> char32_t {
    (*i)++;
    if (ok) *ok = false;
    return 0xFFFD;
  };
  unsigned char b0 = static_cast<unsigned char>(s[*i]);
  if (b0 < 0x80) {
    (*i)++;
    return b0;
  }
  int extra;
  char32_t c;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return bad();
  }
  // *i + extra is the index of the last byte needed, so a sequence cut off by the end of the input
  // is rejected before any read past it.
  if (*i + extra >= s.size()) return bad();
  for (int k = 1; k <= extra; k++) {
    unsigned char b = static_cast<unsigned char>(s[*i + k]);
    if ((b & 0xC0) != 0x80) return bad();
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  // min rejects overlong forms, such as C0 80 for zero; surrogates and values above 0x10FFFF are
  // not valid characters either.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return bad();
  *i += extra + 1;
  return c;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ansiToUtf8(std::string_view ansi) {
  // While a Utf8Names object lives on this thread, narrow strings already hold UTF-8 and pass
  // through unconverted.
  if (Utf8Names::active()) return std::string(ansi);
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out += ch;
    else
      appendUtf8(out, cp1252ToUnicode(c));
  }
  return out;
}

std::string utf8ToAnsi(std::string_view utf8) {
  if (Utf8Names::active()) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = decodeUtf8(utf8, &i);
    int b = unicodeToCp1252(c);
    // Characters outside the page become '?', as does each malformed byte, since its 0xFFFD has no
    // place in 1252.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000 && c <= 0x10FFFF) {
    // The 20 bits left after the subtraction are split in halves: 0x1F600 becomes 0xF600, giving
    // the pair 0xD83D 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
  }
}

// Leaves *i on the last unit consumed, not past it, so callers must advance it themselves, as
// their for loops do; decodeUtf8 differs here.
char32_t decodeUtf16(const char16_t* s, size_t n, size_t* i) {
  char32_t c = s[*i];
  if (c >= 0xD800 && c < 0xDC00 && *i + 1 < n && s[*i + 1] >= 0xDC00 && s[*i + 1] < 0xE000) {
    c = 0x10000 + ((c - 0xD800) << 10) + (s[*i + 1] - 0xDC00);
    ++*i;
  } else if (c >= 0xD800 && c < 0xE000) {
    c = 0xFFFD;  // a lone surrogate
  }
  return c;
}

std::string utf16ToUtf8(const char16_t* s, size_t n) {
  std::string out;
  if (!s) return out;
  // A length of -1 means NUL-terminated; the NUL itself is not converted.
  if (n == static_cast<size_t>(-1)) {
    n = 0;
    while (s[n]) n++;
  }
  for (size_t i = 0; i < n; i++) appendUtf8(out, decodeUtf16(s, n, &i));
  return out;
}

// size counts the terminator and must be at least 1. A name that doesn't fit is truncated, still
// terminated, and reported by returning size: "abcde" with size 4 stores "abc" and returns 4. With
// size 6 it returns 5, the length without the NUL.
DWORD copyModuleNameW(const std::u16string& w, LPWSTR buf, DWORD size) {
  if (w.size() >= size) {
    std::memcpy(buf, w.c_str(), (size - 1) * sizeof(WCHAR));
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buf, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(w.size());
}

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) appendUtf16(out, decodeUtf8(s, &i));
  return out;
}

namespace {
// A per-thread depth rather than a flag, so nested Utf8Names objects keep the mode on until the
// outermost one is destroyed.
thread_local int utf8NamesDepth = 0;
}

Utf8Names::Utf8Names() { utf8NamesDepth++; }
Utf8Names::~Utf8Names() { utf8NamesDepth--; }
bool Utf8Names::active() { return utf8NamesDepth > 0; }

bool equalNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Two ASCII characters (most of a directory's names) without decoding: foldCase maps no
    // other character to an ASCII one.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if ((x | y) < 0x80) {
      if (x != y && foldCase(x) != foldCase(y)) return false;
      i++, j++;
      continue;
    }
    if (foldCase(decodeUtf8(a, &i)) != foldCase(decodeUtf8(b, &j))) return false;
  }
  // Both must be used up; otherwise a mere prefix would count as equal.
  return i == a.size() && j == b.size();
}

}  // namespace w32

using namespace w32;

namespace {

bool isAnsiPage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == 1252; }

// Up to n code units of s, or through the NUL when n is -1 (the NUL included).
size_t inputLength(LPCSTR s, int n) { return n < 0 ? std::strlen(s) + 1 : static_cast<size_t>(n); }
size_t inputLength(LPCWSTR s, int n) {
  if (n >= 0) return static_cast<size_t>(n);
  size_t k = 0;
  while (s[k]) k++;
  return k + 1;
}

}  // namespace

extern "C" {

UINT WINAPI GetACP(void) { return 1252; }

// Converts everything before looking at the buffer, so a failed call writes nothing to dst. The
// result includes a NUL only if the input did: always with a negative cb, otherwise only when cb
// covers it.
int WINAPI MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch) {
  if (!src || cb == 0 || cch < 0 || (cch > 0 && !dst) || (!isAnsiPage(cp) && cp != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = inputLength(src, cb);
  std::u32string chars;
  chars.reserve(len);
  if (cp == CP_UTF8) {
    std::string_view s(src, len);
    size_t i = 0;
    bool ok = true;
    while (i < s.size()) chars += decodeUtf8(s, &i, &ok);
    // Without the flag, malformed bytes are kept as 0xFFFD and the call succeeds.
    if (!ok && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    for (size_t i = 0; i < len; i++) chars += cp1252ToUnicode(static_cast<unsigned char>(src[i]));
  }
  std::u16string out;
  for (char32_t c : chars) appendUtf16(out, c);
  // A zero cch asks for the size needed, in UTF-16 units.
  if (cch == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cch)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < out.size(); i++) dst[i] = static_cast<WCHAR>(out[i]);
  return static_cast<int>(out.size());
}

int WINAPI WideCharToMultiByte(UINT cp, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR defChar,
                               LPBOOL usedDef) {
  // UTF-8 takes no default character, so passing defChar or usedDef with it is an error.
  if (!src || cch == 0 || cb < 0 || (cb > 0 && !dst) || (!isAnsiPage(cp) && cp != CP_UTF8) ||
      (cp == CP_UTF8 && (defChar || usedDef))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t len = inputLength(src, cch);
  std::string out;
  out.reserve(len);
  bool used = false;
  for (size_t i = 0; i < len; i++) {
    char32_t c = decodeUtf16(src, len, &i);
    if (cp == CP_UTF8) {
      appendUtf8(out, c);
    } else {
      int b = unicodeToCp1252(c);
      // A surrogate pair was decoded as one character, so it yields one default character, not
      // two.
      if (b < 0) {
        used = true;
        out += defChar ? *defChar : '?';
      } else {
        out += static_cast<char>(b);
      }
    }
  }
  // Set before the size checks, so a size query or a too-small buffer still reports it.
  if (usedDef) *usedDef = used ? TRUE : FALSE;
  if (cb == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cb)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

// ---- lstr*: NULL pointers are tolerated as on Windows ---------------------------------------

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return NULL;
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

// n includes the terminator: "abcdef" with n = 4 stores "abc". Truncation isn't reported, and n <=
// 0 leaves dst untouched.
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int n) {
  if (!dst || !src) return NULL;
  if (n <= 0) return dst;
  int i = 0;
  for (; i < n - 1 && src[i]; i++) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return NULL;
  // Both lengths are taken before anything moves, and memmove allows overlap, so appending a
  // string to itself works: "ab" becomes "abab".
  std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

// Both compare as the user's locale sorts words, approximated: letters without regard to case
// first (1252 letters, accented ones included), and only between names that are equal so, lower
// case before upper case at the first difference ("a" < "A" < "b").
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  // NULL sorts before any string, and two NULLs are equal.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  for (size_t i = 0;; i++) {
    char32_t x = foldCase(cp1252ToUnicode(static_cast<unsigned char>(a[i])));
    char32_t y = foldCase(cp1252ToUnicode(static_cast<unsigned char>(b[i])));
    if (x != y) return x < y ? -1 : 1;
    // Both strings ended together. A shorter one has already lost above, its NUL being less than
    // any character: "ab" sorts before "abc".
    if (!x) return 0;
  }
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  int r = lstrcmpiA(a, b);
  if (r != 0 || !a || !b) return r;
  // The strings are equal apart from case here, hence of equal length, so testing the end of a
  // alone is enough.
  for (size_t i = 0; a[i]; i++) {
    if (a[i] != b[i]) {
      // The differing bytes are two cases of one letter, so a has the lower one if folding leaves
      // it unchanged: "abC" against "aBc" is decided at 'b' and gives -1.
      bool aLower = foldCase(cp1252ToUnicode(static_cast<unsigned char>(a[i]))) ==
                    cp1252ToUnicode(static_cast<unsigned char>(a[i]));
      return aLower ? -1 : 1;
    }
  }
  return 0;
}

}  // extern "C"
