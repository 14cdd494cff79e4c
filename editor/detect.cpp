// Encoding detection of a file image, and the quick binary test of a file.
//
// The reader's contract is the answer of the platform's text-encoding detector, mapped to an
// `EdiEncoding`: UTF-8 gives 1, UTF-16 little-endian ("unicode") 2, plain 7-bit text ("us-ascii")
// 0, no answer at all 6 (binary), and any other single-byte code page falls to the byte-order-mark
// table, which without a mark gives 0.  This detector gives those answers from the bytes
// themselves:
//   - a byte-order mark decides by the table (UTF-32 LE, UTF-32 BE, UTF-8, UTF-16 BE, UTF-16 LE);
//   - zero bytes mean UTF-16 when they fill one half of nearly every character, else binary;
//   - other control bytes than tab, the line breaks, vertical tab, form feed, ^Z and escape mean
//     binary;
//   - bytes above 0x7F that form valid UTF-8 throughout mean UTF-8, otherwise a single-byte code
//     page;
//   - an empty file is single-byte text.
#include "edint.h"

#include <cstring>

namespace {

const DWORD kSampleMax = 1048576;  // the detector looks at the first MB

struct Mark {
  BYTE bytes[4];
  DWORD length;
  int encoding;
};

// In the order in which they are tried (the four-byte UTF-32 LE mark begins like UTF-16 LE's).
const Mark kMarks[] = {
    {{0xFF, 0xFE, 0x00, 0x00}, 4, EDI_ENC_UTF32LE}, {{0x00, 0x00, 0xFE, 0xFF}, 4, EDI_ENC_UTF32BE},
    {{0xEF, 0xBB, 0xBF, 0x00}, 3, EDI_ENC_UTF8},    {{0xFE, 0xFF, 0x00, 0x00}, 2, EDI_ENC_UTF16BE},
    {{0xFF, 0xFE, 0x00, 0x00}, 2, EDI_ENC_UTF16LE},
};

bool textControl(BYTE b) { return (b >= 0x09 && b <= 0x0D) || b == 0x1A || b == 0x1B; }
bool textByte(BYTE b) { return (b >= 0x20 && b != 0x7F) || textControl(b); }

// UTF-16 without a mark: whole characters (an even length, unless the sample was cut), the zero
// bytes fill the high half (little-endian) or the low half (big-endian) of at least nine
// characters in ten, the other half holds text, and no character is zero.
int utf16WithoutMark(const BYTE* p, DWORD n, bool cut) {
  DWORD pairs = n / 2;
  if (pairs < 2 || (n % 2 != 0 && !cut)) return EDI_ENC_BINARY;
  DWORD le = 0, be = 0;
  for (DWORD i = 0; i < pairs; i++) {
    BYTE lo = p[2 * i], hi = p[2 * i + 1];
    if (lo == 0 && hi == 0) return EDI_ENC_BINARY;
    if (hi == 0 && textByte(lo)) le++;
    if (lo == 0 && textByte(hi)) be++;
  }
  if (le * 10 >= pairs * 9) return EDI_ENC_UTF16LE;
  if (be * 10 >= pairs * 9) return EDI_ENC_UTF16BE;
  return EDI_ENC_BINARY;
}

// Every byte above 0x7F belongs to a well-formed UTF-8 sequence (one cut by the end of a
// sample that stops inside the file is taken as well-formed).
bool validUtf8(const BYTE* p, DWORD n, bool cut) {
  DWORD i = 0;
  while (i < n) {
    BYTE b = p[i];
    if (b < 0x80) {
      i++;
      continue;
    }
    DWORD len;
    BYTE lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (DWORD k = 1; k < len; k++) {
      if (i + k >= n) return cut;
      BYTE c = p[i + k];
      if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

int ediDetectEncoding(const BYTE* data, DWORD size) {
  if (size == 0) return EDI_ENC_ASCII;
  for (const Mark& m : kMarks) {
    if (size >= m.length && std::memcmp(data, m.bytes, m.length) == 0) return m.encoding;
  }
  DWORD n = size < kSampleMax ? size : kSampleMax;
  bool zero = false, control = false, high = false;
  for (DWORD i = 0; i < n; i++) {
    BYTE b = data[i];
    if (b == 0)
      zero = true;
    else if (b >= 0x80)
      high = true;
    else if (!textByte(b))
      control = true;
  }
  if (zero) return utf16WithoutMark(data, n, n < size);
  if (control) return EDI_ENC_BINARY;
  if (high && validUtf8(data, n, n < size)) return EDI_ENC_UTF8;
  return EDI_ENC_ASCII;
}

extern "C" int WINAPI EdiDetectIsFileBinary(LPCSTR path) {
  if (!path) return 0;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BYTE buf[512];
  DWORD got = 0, have = 0;
  while (have < sizeof buf && ReadFile(h, buf + have, sizeof buf - have, &got, NULL) && got > 0) have += got;
  CloseHandle(h);
  for (DWORD i = 0; i < have; i++) {
    if (buf[i] == 0 || (buf[i] >= 0x80 && buf[i] != 0xA9)) return 1;
  }
  return 0;
}
