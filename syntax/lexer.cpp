// The lexer: reads the lines of the source document character by character (the document's caret
// is the reading position) and scans them into tokens in sy.
#include "syntint.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Keyword {
  const char* text;
  int code;
};

// Every kind with its keyword spelling or null, in code order.
#define SYNT_KIND_KEYWORD(code, name, keyword, label) {keyword, code},
constexpr Keyword kKinds[] = {SYNT_KINDS(SYNT_KIND_KEYWORD)};
#undef SYNT_KIND_KEYWORD

constexpr int kKeywordCount = [] {
  int n = 0;
  for (const Keyword& k : kKinds) n += k.text != nullptr;
  return n;
}();
static_assert(kKeywordCount == 39, "the keyword table has 39 rows");

struct KeywordTable {
  Keyword row[kKeywordCount];
};

// The keyword table: the kinds that are keywords, in code order.  The comparison is
// case-sensitive.
constexpr KeywordTable kKeywords = [] {
  KeywordTable t{};
  int n = 0;
  for (const Keyword& k : kKinds) {
    if (k.text) t.row[n++] = k;
  }
  return t;
}();

// The keyword rows by first letter: for each letter, the rows that begin with it, in table
// order, with their lengths, so that a lookup compares only texts that could be equal.
struct KeywordIndex {
  unsigned char first[129];  // rows of letter c: order[first[c]] .. order[first[c + 1] - 1]
  unsigned char order[kKeywordCount];
  int length[kKeywordCount];  // of the row order[i]
};
constexpr KeywordIndex kKeywordIndex = [] {
  KeywordIndex t{};
  int n = 0;
  for (int c = 0; c < 128; c++) {
    t.first[c] = static_cast<unsigned char>(n);
    for (int i = 0; i < kKeywordCount; i++) {
      const char* text = kKeywords.row[i].text;
      if (text[0] != c) continue;
      int length = 0;
      while (text[length]) length++;
      t.order[n] = static_cast<unsigned char>(i);
      t.length[n] = length;
      n++;
    }
  }
  t.first[128] = static_cast<unsigned char>(n);
  return t;
}();
static_assert(kKeywordIndex.first[128] == kKeywordCount, "every keyword row is indexed");

// The keyword table searched in order for a text of the given length.
int lookupKeyword(const char* text, int length) {
  unsigned c = static_cast<unsigned char>(text[0]);
  if (c >= 128) return SYNT_VARIABLE;
  for (int i = kKeywordIndex.first[c]; i < kKeywordIndex.first[c + 1]; i++) {
    const Keyword& k = kKeywords.row[kKeywordIndex.order[i]];
    if (kKeywordIndex.length[i] == length && memcmp(k.text, text, length) == 0) return k.code;
  }
  return SYNT_VARIABLE;
}

char gLine[SYNT_LINE_CAPACITY + 3];
char gToken[SYNT_TOKEN_CAPACITY + 3];

// The look-ahead character: the first character after the current token.
int gLook = SYNT_CHAR_EOD;
// A `..` met right after the digits of an integer: the next token, at this position.
bool gPendingDotDot;
LONG gPendingLine, gPendingColumn;
// The furthest token position scanned in this parse.  Text read again (the parsers rescan
// stretches) has had its diagnostics printed already, so they are not printed twice.
LONG gSeenLine, gSeenColumn;
bool gQuiet;

inline EdiDoc* doc() { return sy.document; }

void loadLine() {
  int length = 0;
  EdiGetLine(doc(), &length, gLine);
  if (length < 0) length = 0;
  if (length > EDI_MAX_LINE) length = EDI_MAX_LINE;
  gLine[length] = 0;
  sy.lineLength = length;
}

void tokenClear() {
  sy.tokenLength = 0;
  gToken[0] = 0;
}

void tokenAppend(int c) {
  if (sy.tokenLength < SYNT_TOKEN_CAPACITY - 1) {
    gToken[sy.tokenLength++] = static_cast<char>(c);
    gToken[sy.tokenLength] = 0;
  }
}

void tokenSet(const char* text) {
  tokenClear();
  while (*text) tokenAppend(*text++);
}

// The next character as syntReadChar gives it, without the call for a plain character inside
// the line (the abort word is still read for every character).
inline int advance() {
  EdiDoc* d = sy.document;
  if (d && sy.abortWord != 1) {
    LONG column = d->caretCol;
    if (column >= 0 && column < sy.lineLength) {
      int c = static_cast<unsigned char>(gLine[column]);
      if (c != '\\') {
        d->caretCol = column + 1;
        return gLook = c;
      }
    }
  }
  return gLook = syntReadChar();
}

// Diagnostics of the lexer, at the token's position.
void lexError(DWORD code, const char* text) {
  if (!gQuiet || (code & SYNT_FATAL_BIT)) syntError(code, text);
}
void lexWarning(DWORD code, const char* text) {
  if (!gQuiet) syntWarning(code, text);
}

inline bool isLower(int c) { return c >= 'a' && c <= 'z'; }
inline bool isUpper(int c) { return c >= 'A' && c <= 'Z'; }
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isIdentChar(int c) { return isLower(c) || isUpper(c) || isDigit(c) || c == '_' || c == '\\'; }

// Reads an identifier starting with the look-ahead into the token buffer.
void scanIdentifier() {
  tokenClear();
  int total = 0;
  int length = 0;
  while (gLook != SYNT_CHAR_EOD && isIdentChar(gLook)) {
    if (total < SYNT_TOKEN_MAX) gToken[length++] = static_cast<char>(gLook);
    total++;
    advance();
  }
  gToken[length] = 0;
  sy.tokenLength = length;
  if (total > SYNT_TOKEN_MAX) {
    char text[80];
    snprintf(text, sizeof text, "syntax token too long, max. allowable length is %d", SYNT_TOKEN_MAX + 1);
    lexError(337, text);
  }
}

// Significant decimal digits and power of ten of a decimal number's text (digits, an optional
// fraction, an optional exponent), so that two texts can be compared by value.
void decimalNormal(const char* text, char* digits, int size, long* exponent) {
  int n = 0;
  long exp10 = 0;
  bool fraction = false, leading = true;
  const char* p = text;
  if (*p == '-' || *p == '+') p++;
  for (; *p && *p != 'e' && *p != 'E'; p++) {
    if (*p == '.') {
      fraction = true;
      continue;
    }
    if (!isDigit(*p)) continue;
    if (leading && *p == '0') {
      if (fraction) exp10--;
      continue;
    }
    leading = false;
    if (n < size - 1) digits[n++] = *p;
    if (fraction) exp10--;
  }
  if (*p == 'e' || *p == 'E') {
    long e = strtol(p + 1, nullptr, 10);
    exp10 += e;
  }
  while (n > 0 && digits[n - 1] == '0') {
    n--;
    exp10++;
  }
  digits[n] = 0;
  *exponent = n ? exp10 : 0;
}

// The double of text loses digits of the text: the shortest text that reads back as the same
// double has another value than the source text.
bool losesPrecision(const char* text, double value) {
  LPSTR back = BasDoubleToAsciiString(value);
  if (!back) return false;
  char a[64], b[64];
  long ea, eb;
  // Only the first 60 significant digits count: a double never needs more than 17.
  static char big[SYNT_TOKEN_CAPACITY + 8];
  decimalNormal(text, big, sizeof big, &ea);
  bool longer = strlen(big) > 40;
  strncpy(a, big, sizeof a - 1);
  a[sizeof a - 1] = 0;
  decimalNormal(back, b, sizeof b, &eb);
  BasFree(back);
  return longer || strcmp(a, b) != 0 || ea != eb;
}

void scanNumber() {
  int radix = 10;
  tokenClear();
  int total = 0;
  if (gLook == '0') {
    advance();
    switch (gLook) {
      case 'x': case 'X': radix = 16; advance(); break;
      case 'b': case 'B': radix = 2; advance(); break;
      case 'o': case 'O': radix = 8; advance(); break;
      case 'd': case 'D': radix = 10; advance(); break;
      default:
        tokenAppend('0');
        total = 1;
        break;
    }
  }
  for (;;) {
    int c = gLook;
    int digit;
    if (isDigit(c))
      digit = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10, c -= 32;
    else if (radix == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    if (digit >= radix) break;
    if (total < SYNT_TOKEN_MAX) tokenAppend(c);
    total++;
    advance();
  }
  bool tooLong = total > SYNT_TOKEN_MAX;
  bool real = false;
  if (radix == 10 && gLook == '.' && sy.tokenLength > 0) {
    LONG dotLine = doc() ? doc()->curLine : 0;
    LONG dotColumn = doc() ? doc()->caretCol - 1 : 0;
    advance();
    if (gLook == '.') {
      // An integer followed by `..`.
      advance();
      gPendingDotDot = true;
      gPendingLine = dotLine;
      gPendingColumn = dotColumn;
    } else {
      real = true;
      tokenAppend('.');
      int fraction = 0;
      while (gLook != SYNT_CHAR_EOD && isDigit(gLook)) {
        if (total < SYNT_TOKEN_MAX) tokenAppend(gLook);
        total++;
        fraction++;
        advance();
      }
      if (!fraction) tokenAppend('0');
      tooLong = total > SYNT_TOKEN_MAX;
    }
  }
  if (tooLong) {
    char text[80];
    snprintf(text, sizeof text, "number too long, max. allowable length is %d", SYNT_TOKEN_MAX + 1);
    lexError(339, text);
  }
  if (radix == 10 && !gPendingDotDot && sy.tokenLength > 0 && (gLook == 'e' || gLook == 'E')) {
    real = true;
    int mantissa = sy.tokenLength;
    tokenAppend('e');
    advance();
    bool ok = false;
    if (gLook == '-' || isDigit(gLook)) {
      if (gLook == '-') {
        tokenAppend('-');
        advance();
      }
      while (gLook != SYNT_CHAR_EOD && isDigit(gLook)) {
        ok = true;
        tokenAppend(gLook);
        advance();
      }
    }
    if (!ok) {
      lexError(342, "incorrect R number exponent syntax");
      sy.tokenLength = mantissa;
      gToken[mantissa] = 0;
    }
  }
  if (real) {
    double value = 0;
    if (!BasAsciiStringToDouble(gToken, &value)) {
      // Beyond the range of a double: the nearest representable value.
      const char* e = strpbrk(gToken, "eE");
      bool tiny = e && e[1] == '-';
      value = tiny ? 0.0 : HUGE_VAL;
    }
    if (losesPrecision(gToken, value)) {
      char text[96];
      snprintf(text, sizeof text, "loss of precision detected (%g)", value);
      lexWarning(340, text);
    }
    sy.token = SYNT_REAL;
    sy.value.real = value;
    return;
  }
  // A digit run too short to leave 30 bits converts here to the value the big-integer
  // conversion would give.
  int shortRun = radix == 16 ? 7 : radix == 10 ? 9 : radix == 8 ? 10 : 30;
  if (sy.tokenLength > 0 && sy.tokenLength <= shortRun) {
    LONG value = 0;
    for (int i = 0; i < sy.tokenLength; i++) {
      int c = gToken[i];
      value = value * radix + (isDigit(c) ? c - '0' : c - 'A' + 10);
    }
    sy.token = SYNT_INTEGER;
    sy.value.integer = value;
    return;
  }
  BasBignum big = NULL;
  if (!BasAsciiStringToBignum(gToken, radix, &big)) {
    char text[64];
    snprintf(text, sizeof text, "invalid digits for radix %d", radix);
    lexError(342, text);
    sy.token = SYNT_INTEGER;
    sy.value.integer = 0;
    return;
  }
  LONG small = 0;
  if (BasBignumToInt(big, &small)) {
    BasBignumFree(big);
    sy.token = SYNT_INTEGER;
    sy.value.integer = small;
  } else {
    sy.token = SYNT_BIGINT;
    sy.value.big = big;
  }
}

int escapeValue(int c) {
  switch (c) {
    case 'a': return 7;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case '\'': return '\'';
    case '\\': return '\\';
    default: return -1;
  }
}

void unexpectedCharacter(int c) {
  char text[64];
  // A NUL byte would end the message text: it shows as a blank.
  snprintf(text, sizeof text, "unexpected character '%c' (0x%x)", c ? c : ' ', c);
  lexError(307, text);
}

void scanString() {
  tokenClear();
  int length = 0;
  advance();  // the opening quote
  for (;;) {
    int c = gLook;
    if (c == SYNT_CHAR_EOD) lexError(SYNT_F306, "string not terminated");
    advance();
    if (c == '\'') {
      if (gLook != '\'') break;
      advance();
    } else if (c == '\\') {
      int e = gLook;
      if (e == SYNT_CHAR_EOD) lexError(SYNT_F306, "string not terminated");
      advance();
      c = escapeValue(e);
      if (c < 0) {
        lexError(332, "invalid escape sequence");
        c = e;
      }
    } else if (c == 0) {
      // A NUL byte of the line cannot stand in the NUL-terminated text.
      unexpectedCharacter(0);
      continue;
    }
    if (++length > SYNT_STRING_MAX) lexError(SYNT_F306, "string not terminated");
    tokenAppend(c);
  }
  sy.token = SYNT_STRING;
}

void scanCharacter() {
  tokenClear();
  advance();  // the opening double quote
  int c = gLook;
  sy.token = SYNT_INTEGER;
  sy.value.integer = 0;
  if (c == SYNT_CHAR_EOD) {
    lexError(333, "\" (double quote) expected");
    return;
  }
  advance();
  if (c == '\\') {
    int e = gLook;
    advance();
    c = e == '"' ? '"' : escapeValue(e);
    if (c < 0) {
      lexError(332, "invalid escape sequence");
      c = e < 0 ? 0 : e;
    }
  }
  tokenAppend(c);
  sy.value.integer = static_cast<signed char>(c);
  if (gLook == '"')
    advance();
  else
    lexError(333, "\" (double quote) expected");
}

// Skips a comment whose `{` is the look-ahead.
void skipComment() {
  int depth = 0;
  int c = gLook;
  for (;;) {
    if (c == SYNT_CHAR_EOD) {
      if (doc()) syntSetPos(doc()->curLine, doc()->caretCol);
      syntError(SYNT_F304, "comment not terminated");
    }
    if (c == '{') {
      depth++;
    } else if (c == '}') {
      if (--depth == 0) {
        advance();
        return;
      }
    } else if (c == '/') {
      c = syntReadChar();
      if (c == '/') {
        syntSkipToLineEnd();
        c = syntReadChar();
      }
      continue;
    }
    c = syntReadChar();
  }
}

// Punctuation by longest match.  Returns false when the look-ahead starts none.
bool scanPunctuation() {
  int c = gLook;
  int code;
  switch (c) {
    case '&': code = SYNT_AND; break;
    case '(': code = SYNT_LPAREN; break;
    case ')': code = SYNT_RPAREN; break;
    case '*': code = SYNT_STAR; break;
    case '+': code = SYNT_PLUS; break;
    case ',': code = SYNT_COMMA; break;
    case ';': code = SYNT_SEMICOLON; break;
    case '[': code = SYNT_LBRACKET; break;
    case ']': code = SYNT_RBRACKET; break;
    case '|': code = SYNT_OR; break;
    case '~': code = SYNT_NOT; break;
    case '-':
      advance();
      if (gLook == '>') {
        advance();
        if (gLook == '>') {
          advance();
          sy.token = SYNT_ARROW2;
          tokenSet("->>");
        } else {
          sy.token = SYNT_ARROW;
          tokenSet("->");
        }
      } else {
        sy.token = SYNT_MINUS;
        tokenSet("-");
      }
      return true;
    case '.':
      advance();
      if (gLook == '.') {
        advance();
        sy.token = SYNT_DOTDOT;
        tokenSet("..");
      } else {
        sy.token = SYNT_DOT;
        tokenSet(".");
      }
      return true;
    case ':': {
      advance();
      static const struct { char c; int code; const char* text; } two[] = {
          {'.', SYNT_MODE_IO, ":."}, {':', SYNT_MODE_LOGICAL, "::"}, {'<', SYNT_MODE_IN, ":<"},
          {'=', SYNT_ASSIGN, ":="}, {'>', SYNT_MODE_OUT, ":>"}};
      for (const auto& t : two) {
        if (gLook == t.c) {
          advance();
          sy.token = t.code;
          tokenSet(t.text);
          return true;
        }
      }
      sy.token = SYNT_COLON;
      tokenSet(":");
      return true;
    }
    case '<':
      advance();
      if (gLook == '=') {
        advance();
        sy.token = SYNT_LE;
        tokenSet("<=");
      } else if (gLook == '>') {
        advance();
        sy.token = SYNT_NE;
        tokenSet("<>");
      } else {
        sy.token = SYNT_LT;
        tokenSet("<");
      }
      return true;
    case '=':
      advance();
      if (gLook == '>') {
        advance();
        sy.token = SYNT_IMPLIES;
        tokenSet("=>");
      } else {
        sy.token = SYNT_EQ;
        tokenSet("=");
      }
      return true;
    case '>':
      advance();
      if (gLook == '=') {
        advance();
        sy.token = SYNT_GE;
        tokenSet(">=");
      } else {
        sy.token = SYNT_GT;
        tokenSet(">");
      }
      return true;
    default:
      return false;
  }
  char text[2] = {static_cast<char>(c), 0};
  tokenSet(text);
  sy.token = code;
  advance();
  return true;
}

}  // namespace

int syntLookupKeyword(const char* text) { return lookupKeyword(text, static_cast<int>(strlen(text))); }

namespace {

// The document's current line is a piece of a longer line of the file, which goes on in the
// next line of the document.
bool joinedOn(const EdiDoc* d) { return d->curNode && (d->curNode->flags & EDI_LINE_JOINED) && d->curNode->next; }

// Every byte of the file's line after byte `column` of the current piece is a blank.
bool blanksToLineEnd(const EdiDoc* d, LONG column) {
  for (LONG i = column + 1; i < sy.lineLength; i++)
    if (gLine[i] != ' ') return false;
  if (!joinedOn(d)) return true;
  for (const EdiLine* n = d->curNode->next; n; n = n->next) {
    for (int i = 0; i < n->length; i++)
      if (n->text[i] != ' ') return false;
    if (!(n->flags & EDI_LINE_JOINED)) break;
  }
  return true;
}

// The document line of the last piece of the file's current line.
LONG lastPieceLine(const EdiDoc* d) {
  LONG line = d->curLine;
  for (const EdiLine* n = d->curNode; n && (n->flags & EDI_LINE_JOINED) && n->next; n = n->next) line++;
  return line;
}

// Makes the last piece of the file's current line the current line.
void toLastPiece(EdiDoc* d) {
  bool moved = false;
  while (joinedOn(d) && EdiGoDown(d, 1)) moved = true;
  if (moved) loadLine();
}

}  // namespace

int syntReadChar(void) {
  if (sy.abortWord == 1) syntLeave(SYNT_LEAVE_ABORT);
  EdiDoc* d = doc();
  if (!d) return SYNT_CHAR_EOD;
  for (;;) {
    LONG column = d->caretCol;
    if (column >= sy.lineLength) {
      // A piece of a long line runs on into the next piece without a line end between them.
      bool joined = joinedOn(d);
      if (!EdiGoDown(d, 1)) return SYNT_CHAR_EOD;
      loadLine();
      d->caretCol = 0;
      if (joined) continue;
      return ' ';
    }
    int c = static_cast<unsigned char>(gLine[column]);
    if (c == '\\' && lastPieceLine(d) < d->lineCount - 1 && blanksToLineEnd(d, column)) {
      // The line continues: the backslash and the line end vanish.
      toLastPiece(d);
      EdiGoDown(d, 1);
      loadLine();
      d->caretCol = 0;
      continue;
    }
    d->caretCol = column + 1;
    return c;
  }
}

void syntSkipToLineEnd(void) {
  EdiDoc* d = doc();
  if (!d) return;
  toLastPiece(d);
  d->caretCol = sy.lineLength;
}

void syntLexRelease(void) {
  if (sy.token == SYNT_BIGINT && sy.value.big) {
    BasBignumFree(sy.value.big);
  }
  if (sy.token == SYNT_BIGINT) sy.value.big = NULL;
}

BasBignum syntTakeBig(void) {
  BasBignum big = sy.token == SYNT_BIGINT ? sy.value.big : NULL;
  sy.value.big = NULL;
  return big;
}

void syntLexReset(void) {
  sy.lineBuffer = gLine;
  sy.lineCapacity = SYNT_LINE_CAPACITY;
  sy.lineLength = 0;
  sy.tokenBuffer = gToken;
  sy.tokenCapacity = SYNT_TOKEN_CAPACITY;
  tokenClear();
  sy.token = SYNT_EOD;
  memset(&sy.value, 0, sizeof sy.value);
  gLook = SYNT_CHAR_EOD;
  gPendingDotDot = false;
  gSeenLine = -1;
  gSeenColumn = -1;
  gQuiet = false;
}

void syntNextToken(void) {
  syntLexRelease();
  memset(&sy.value, 0, sizeof sy.value);
  EdiDoc* d = doc();
  if (gPendingDotDot) {
    gPendingDotDot = false;
    syntSetPos(gPendingLine, gPendingColumn);
    sy.token = SYNT_DOTDOT;
    tokenSet("..");
    sy.lookAhead = gLook;
    return;
  }
  for (;;) {
    while (gLook == ' ' || gLook == '\t') advance();
    // The token's position: the look-ahead's line and column.
    if (gLook == SYNT_CHAR_EOD)
      syntSetPos(d ? d->curLine : 0, d ? d->caretCol : 0);
    else
      syntSetPos(d->curLine, d->caretCol - 1);
    gQuiet = sy.line < gSeenLine || (sy.line == gSeenLine && sy.column <= gSeenColumn);
    if (!gQuiet) {
      gSeenLine = sy.line;
      gSeenColumn = sy.column;
    }
    int c = gLook;
    if (c == '{') {
      skipComment();
      continue;
    }
    if (c == '/') {
      advance();
      if (gLook == '/') {
        syntSkipToLineEnd();
        advance();
        continue;
      }
      sy.token = SYNT_SLASH;
      tokenSet("/");
      break;
    }
    if (c == SYNT_CHAR_EOD) {
      sy.token = SYNT_EOD;
      tokenClear();
      break;
    }
    if (c == '"') {
      scanCharacter();
      break;
    }
    if (c == '\'') {
      scanString();
      break;
    }
    if (scanPunctuation()) break;
    if (isDigit(c)) {
      scanNumber();
      break;
    }
    // Identifiers (one call of the scanner, which the compiler can then inline).
    if (c == '_' || isLower(c) || isUpper(c) || c == '\\') {
      scanIdentifier();
      if (isUpper(c) || c == '\\') {
        // A name: never looked up.
        sy.token = SYNT_NAME;
        break;
      }
      if (c == '_' && sy.tokenLength == 1) {
        sy.token = SYNT_ANON;
        break;
      }
      int code = lookupKeyword(gToken, sy.tokenLength);
      if (c == '_') {
        if (code == SYNT_VARIABLE) {
          lexError(341, "leading underscore reserved for system.");
        } else if (code >= SYNT_ALLDIFFERENT && code <= SYNT_SQRT) {
          code = SYNT_NAME;
        }
      }
      sy.token = code;
      break;
    }
    unexpectedCharacter(c);
    advance();
  }
  sy.lookAhead = gLook;
}

void syntSetPosition(int line, int column) {
  syntLexRelease();
  gPendingDotDot = false;
  EdiDoc* d = doc();
  if (d) {
    if (line < 0) line = 0;
    if (column < 0) column = 0;
    if (EdiGoLine(d, line)) {
      loadLine();
      d->caretCol = column;
    } else {
      // Past the last line: the reader stands at the end of the document.
      EdiGoLine(d, d->lineCount - 1);
      loadLine();
      d->caretCol = sy.lineLength;
    }
  }
  advance();
  syntNextToken();
}
