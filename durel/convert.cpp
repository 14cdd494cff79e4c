// Conversions between numbers and text, and from UTF-8 to the ANSI code page (1252).
#include <durel.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The characters of code page 1252 at 0x80..0x9F that are not the C1 controls of the same
// number, as (Unicode, byte).
struct Cp1252Extra {
  unsigned short code;
  unsigned char byte;
};
const Cp1252Extra kCp1252Extras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

unsigned char toCp1252(unsigned long cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  // The five positions 1252 leaves unassigned carry the C1 controls of the same number.
  if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D) return static_cast<unsigned char>(cp);
  for (const Cp1252Extra& e : kCp1252Extras)
    if (e.code == cp) return e.byte;
  return '?';
}

}  // namespace

extern "C" {

BOOL WINAPI BasAsciiStringToDouble(LPCSTR text, double* out) {
  if (!text || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* p = text;
  while (isBlank(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* end = p + std::strlen(p);
  while (end > p && isBlank(end[-1])) end--;
  double value = 0;
  // The sign is taken above, so from_chars must find the number itself right away.
  std::from_chars_result r{p, std::errc::invalid_argument};
  if (p < end && *p != '+' && *p != '-') r = std::from_chars(p, end, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *out = negative ? -value : value;
  return TRUE;
}

LPSTR WINAPI BasDoubleToAsciiString(double value) {
  char text[64];
  size_t n;
  if (std::isnan(value)) {
    std::memcpy(text, "nan", 3);  // one text for every NaN, whatever its sign and payload
    n = 3;
  } else {
    // Without a format, to_chars gives the shortest text that reads back exactly, in plain or
    // exponent notation, whichever is shorter (plain on a tie).
    std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value);
    n = static_cast<size_t>(r.ptr - text);
  }
  char* block = static_cast<char*>(BasAlloc(static_cast<DWORD>(n + 1)));
  if (block) {
    std::memcpy(block, text, n);
    block[n] = '\0';
  }
  return block;
}

int WINAPI BasCharsConvertUTF8toAscii(LPCSTR source, int length, LPSTR destination, int size) {
  if (!source || size < 0 || (!destination && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return BAS_UTF8_INVALID;
  }
  const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
  size_t n = length < 0 ? std::strlen(source) : static_cast<size_t>(length);
  size_t i = 0;
  int written = 0;
  while (i < n) {
    unsigned char c = s[i];
    unsigned long cp;
    unsigned long least;  // the smallest value of the sequence's length (no overlong forms)
    size_t len;
    if (c < 0x80) {
      cp = c, least = 0, len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F, least = 0x80, len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F, least = 0x800, len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07, least = 0x10000, len = 4;
    } else {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return BAS_UTF8_INVALID;
    }
    bool ok = n - i >= len;
    for (size_t k = 1; ok && k < len; k++) {
      unsigned char b = s[i + k];
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return BAS_UTF8_INVALID;
    }
    if (written >= size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return BAS_UTF8_TOO_SMALL;
    }
    destination[written++] = static_cast<char>(toCp1252(cp));
    i += len;
  }
  if (written < size) destination[written] = '\0';
  return written;
}

}  // extern "C"
