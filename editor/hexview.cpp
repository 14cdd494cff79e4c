// The hex view of a binary document: its lines and the typing of hexadecimal digits into them.
//
// A hex-view line shows 16 bytes of the file: "%08X: " with the offset, the bytes as pairs of
// upper-case digits at columns 10 + 3i (i < 8) and 11 + 3i (i >= 8), and at column 60 + i the
// byte itself when it is a visible character, else '.'.  Missing bytes of the last line leave
// blanks.  The file writer reads the digit columns back.
#include "edint.h"

#include <cstring>

namespace {

const char kHex[] = "0123456789ABCDEF";

}  // namespace

int ediHexLine(char* out, DWORD offset, const BYTE* data, int count) {
  std::memset(out, ' ', 76);
  for (int k = 0; k < 8; k++) out[k] = kHex[(offset >> (28 - 4 * k)) & 0xF];
  out[8] = ':';
  for (int i = 0; i < count && i < 16; i++) {
    int col = ediHexDigitCol(i);
    out[col] = kHex[data[i] >> 4];
    out[col + 1] = kHex[data[i] & 0xF];
    out[60 + i] = ediHexChar(data[i]);
  }
  return 76;
}

int ediHexTypeChar(EdiDoc* doc, char ch) {
  if (!doc || !ediHas(doc, EDI_STATE_BINARY)) return 0;
  if (ediHas(doc, EDI_STATE_NOEDIT) || ediHexValue(ch) < 0) {
    ediBeep();
    return 0;
  }
  int length = 0;
  char line[EDI_MAX_LINE];
  EdiGetLine(doc, &length, line);
  int col = doc->caretCol;
  int byte = -1;
  for (int i = 0; i < 16; i++) {
    int d = ediHexDigitCol(i);
    if (col == d || col == d + 1) byte = i;
  }
  if (byte < 0 || col >= length || line[col] == ' ') {
    ediBeep();
    return 0;
  }
  int first = ediHexDigitCol(byte);
  int charCol = 60 + byte;
  ediPushHexDigit(doc, doc->curLine, col, line[col], charCol, charCol < length ? line[charCol] : ' ');
  line[col] = ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 'a' + 'A') : ch;
  // The character column follows the rule of loading, so that it never holds a line break or
  // any other byte that a line may not hold.
  int value = ediHexValue(line[first]) * 16 + ediHexValue(line[first + 1]);
  if (charCol < length) line[charCol] = ediHexChar(static_cast<BYTE>(value < 0 ? 0 : value));
  if (!ediReplaceLine(doc, length, line)) return 0;
  ediRepaintRow(doc);
  ediMarkModified(doc);
  // The caret moves on to the next digit; after the last digit of a line to the next line.
  if (col == first)
    doc->caretCol = first + 1;
  else if (byte < 15)
    doc->caretCol = ediHexDigitCol(byte + 1);
  else if (EdiGoDown(doc, 1))
    doc->caretCol = 10;
  ediPlaceCaret(doc);
  return 1;
}
