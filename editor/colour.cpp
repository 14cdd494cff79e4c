// Syntax colouring: the per-line tokenizers of every coloured file type and the state pass that
// stores each line's starting state.
//
// Language sources nest brace comments; C, C++, assembler and NSIS documents have block comments.
// The pass stores in each line's flags the state at its start (the brace depth, or 1 inside a
// block comment) and whether the line lies wholly inside a comment; the painter starts every row
// from those stored states, so a row never looks at earlier lines, except for the short walk over
// continuation lines (a trailing backslash) at the first painted row of C, C++ and NSIS documents.
#include "edint.h"

#include <cstring>

namespace {

// ---- characters -----------------------------------------------------------------------------
// The expanded text holds blanks and the two tab glyph codes as its white space (never tabs).
inline bool isWhite(unsigned char c) { return c == ' ' || c == 0xB9 || c == 0xBB; }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
inline bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
inline bool isLetter(unsigned char c) { return isLower(c) || isUpper(c); }
inline bool isAlnum(unsigned char c) { return isLetter(c) || isDigit(c); }
inline bool isIdent(unsigned char c) { return isAlnum(c) || c == '_'; }
inline bool isQuote(unsigned char c) { return c == '"' || c == '\''; }
inline unsigned char lower(unsigned char c) { return isUpper(c) ? static_cast<unsigned char>(c + 32) : c; }
inline unsigned char at(const char* t, int i) { return static_cast<unsigned char>(t[i]); }

// ---- keyword tables -------------------------------------------------------------------------
struct Word {
  const char* text;
  int length;
  int state;  // directives: the state that follows
  constexpr Word(const char* t, int s = 0) : text(t), length(0), state(s) {
    while (t[length]) length++;
  }
};

const Word kLanguageWords[] = {
    "pred", "proc", "subr", "case", "if", "of", "else", "elsif", "local", "end", "then", "iff", "false",
    "true", "use", "list", "file", "in", "all", "one", "max", "min", "rel", "mod", "external", "Nil",
    "_stdcall", "_cdecl", "_addressof", "_pred", "_file", "_line", "_AllDifferent", "_AllAscending",
    "_AllDescending", "_Ascending", "_Descending",
};

// The C words, then those C++ adds ("break" is listed twice, as it always was).
const Word kCWords[] = {
    "int", "char", "static", "if", "while", "long", "else", "for", "typedef", "struct", "case", "switch",
    "break", "do", "short", "return", "void", "unsigned", "const", "enum", "volatile", "extern", "break",
    "default", "inline", "continue", "double", "float", "goto", "register", "signed", "sizeof", "union",
    "__stdcall", "__cdecl", "__declspec", "auto",
    // C++
    "asm", "bool", "const_cast", "new", "delete", "friend", "this", "false", "true", "class", "try",
    "catch", "private", "public", "template", "dynamic_cast", "explicit", "mutable", "namespace",
    "operator", "protected", "virtual", "typeid", "typename", "using", "wchar_t", "reinterpret_cast",
    "static_cast",
};
const int kCWordCount = 37;

const Word kDirectives[] = {
    {"define", 1}, {"include", 3}, {"if", 6},      {"pragma", 3}, {"ifdef", 3},  {"endif", 3},
    {"error", 3},  {"elif", 6},    {"ifndef", 3},  {"else", 3},   {"undef", 3},  {"warning", 3},
    {"line", 3},   {"import", 3},  {"ident", 3},   {"assert", 3}, {"unassert", 3}, {"include_next", 3},
};

// Compared without regard to case.
const Word kAsmDirectives[] = {
    ".equ", ".end", ".ent", ".global", ".globl", ".include", ".data", ".code", ".text", ".asciz",
    ".ascii", ".if", ".else", ".endif", ".ifdef", ".ifc", ".ifeq", ".ifeqs", ".elseif", ".ifge",
    ".ifgt", ".ifle", ".iflt", ".ifne", ".ifnc", ".ifnes", ".ifndef", ".ifnotdef", ".extern", ".equiv",
    ".err", ".comm", ".abort", ".align", ".balign", ".irp", ".irpc", ".endr", ".macro", ".endm",
    ".purgem", ".exitm", ".linkonce", ".ln", ".list", ".nolist", ".print", ".func", ".endfunc", ".fill",
    ".file", ".p2align", ".byte", ".long", ".word", ".int", ".quad", ".short", ".float", ".hword",
    ".ident", ".double", ".octa", ".org", ".rept", ".section", ".set", ".size", ".skip", ".space",
    ".string", ".struct", ".title", ".type", ".uleb128", ".sleb128", ".lcomm", ".fail", ".thumb",
};

const Word kNsisWords[] = {
    "!define", "!verbose", "!include", "!macro", "!macroend", "Name", "Var", "!insertmacro",
    "!addplugindir", "!ifdef", "!ifndef", "!if", "!else", "!endif", "Function", "FunctionEnd", "Pop",
    "Push", "StrCpy", "StrCmp", "Return", "MessageBox", "Call", "CRCCheck", "Caption", "Section",
    "SectionEnd", "File", "CopyFiles", "SetOutPath", "SetOverwrite", "SetCompressor", "SetPluginUnload",
    "SendMessage", "SetShellVarContext", "BrandingText", "OutFile", "InstallDir", "InstallDirRegKey",
    "RequestExecutionLevel", "RMDir", "WriteRegStr", "WriteRegDWORD", "WriteUninstaller",
    "CreateShortCut", "CreateDirectory", "Delete", "DeleteRegKey", "Abort",
};

template <int N>
constexpr int countOf(const Word (&)[N]) {
  return N;
}
static_assert(countOf(kLanguageWords) == 37 && countOf(kCWords) == 65 && countOf(kDirectives) == 18 &&
                  countOf(kAsmDirectives) == 79 && countOf(kNsisWords) == 49,
              "keyword tables");

// The table entry equal to text[0, length), or null; a linear scan with the length checked first.
const Word* lookUp(const Word* table, int n, const char* text, int length, bool anyCase = false) {
  for (int i = 0; i < n; i++) {
    const Word& w = table[i];
    if (w.length != length) continue;
    int k = 0;
    if (anyCase) {
      while (k < length && lower(at(text, k)) == lower(static_cast<unsigned char>(w.text[k]))) k++;
    } else {
      while (k < length && text[k] == w.text[k]) k++;
    }
    if (k == length) return &w;
  }
  return nullptr;
}

// ---- file types -----------------------------------------------------------------------------
enum Kind { kPlain, kLanguage, kC, kCpp, kAsm, kNsis, kListing };

// In the order EdiGetFileFlags names a document's type; a hex view is never coloured.
Kind kindOf(EdiDoc* doc) {
  DWORD s = ediState(doc).load();
  if (s & EDI_STATE_BINARY) return kPlain;
  if (s & EDI_STATE_C) return kC;
  if (s & EDI_STATE_CPP) return kCpp;
  if (s & EDI_STATE_LANGUAGE) return kLanguage;
  if (s & EDI_STATE_LISTING) return kListing;
  if (s & EDI_STATE_ASM) return kAsm;
  if (s & EDI_STATE_NSIS) return kNsis;
  return kPlain;
}

// ---- token scanners (each returns the index where its token ends) ---------------------------
int lineEnd(const char* t, int p) {
  while (t[p]) p++;
  return p;
}

// A quoted text from the opening quote at p to its closing quote (a backslash escapes the next
// byte) or the end of the line.
int quoted(const char* t, int p, char quote) {
  int q = p + 1;
  while (t[q] && t[q] != quote) q += (t[q] == '\\' && t[q + 1]) ? 2 : 1;
  return t[q] ? q + 1 : q;
}

// Inside a block comment from p: past its "*/" (*closed set) or to the end of the line.
int blockCommentEnd(const char* t, int p, bool* closed) {
  int q = p;
  while (t[q] && !(t[q] == '*' && t[q + 1] == '/')) q++;
  *closed = t[q] != 0;
  return *closed ? q + 2 : q;
}

// Brace comment text from p with `depth` comments open: past the brace that closes the last of
// them, or to the end of the line; *depth is what stays open.
int braceCommentEnd(const char* t, int p, int* depth) {
  int q = p;
  for (; t[q]; q++) {
    if (t[q] == '{') {
      ++*depth;
    } else if (t[q] == '}' && --*depth == 0) {
      return q + 1;
    }
  }
  return q;
}

int digitValue(unsigned char c) {
  if (isDigit(c)) return c - '0';
  c = lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
}

// A number of the language and of NSIS scripts: 0X, 0B, 0O or 0D (either case) select base 16,
// 2, 8 or 10; otherwise decimal digits, a fraction when a '.' follows that is not the first of
// two (a range 1..5), and an exponent when 'E' or 'e' is followed by '-' or a digit.
int numberEnd(const char* t, int p) {
  int q = p;
  if (t[q] == '0') {
    unsigned char x = lower(at(t, q + 1));
    int base = x == 'x' ? 16 : x == 'b' ? 2 : x == 'o' ? 8 : x == 'd' ? 10 : 0;
    if (base) {
      q += 2;
      while (digitValue(at(t, q)) < base) q++;
      return q;
    }
  }
  while (isDigit(at(t, q))) q++;
  if (t[q] == '.' && t[q + 1] != '.') {
    q++;
    while (isDigit(at(t, q))) q++;
  }
  if ((t[q] == 'e' || t[q] == 'E') && (t[q + 1] == '-' || isDigit(at(t, q + 1)))) {
    q += 2;
    while (isDigit(at(t, q))) q++;
  }
  return q;
}

// Leading white space: its own token in the text colour when white characters are shown (and at
// the end of the line), else it belongs to the token that follows.  Returns where that token
// starts, or -1 after having made the white space the token (*end set).
int skipWhite(const char* t, int p, bool shown, int* end, int* colour) {
  int q = p;
  while (isWhite(at(t, q))) q++;
  if (q > p && (shown || !t[q])) {
    *colour = EDI_COL_TEXT;
    *end = q;
    return -1;
  }
  return q;
}

// ---- tokenizers (state: the low byte of the row state; each returns the token's end) ---------

int languageToken(const char* t, int p, int* state, bool shown, int* colour) {
  int depth = *state;
  if (depth > 0) {  // inside brace comments: only braces count
    *colour = EDI_COL_COMMENT;
    int q = braceCommentEnd(t, p, &depth);
    *state = depth < 255 ? depth : 255;
    return q;
  }
  int q = p;
  p = skipWhite(t, p, shown, &q, colour);
  if (p < 0) return q;
  unsigned char c = at(t, p);
  if (c == '"' || c == '\'') {
    *colour = c == '"' ? EDI_COL_TEXT : EDI_COL_STRING;
    return quoted(t, p, static_cast<char>(c));
  }
  if (c == '/' && t[p + 1] == '/') {
    *colour = EDI_COL_COMMENT;
    return lineEnd(t, p);
  }
  if (c == '{') {
    *colour = EDI_COL_COMMENT;
    depth = 1;
    q = braceCommentEnd(t, p + 1, &depth);
    *state = depth < 255 ? depth : 255;
    return q;
  }
  if (isDigit(c)) {
    *colour = EDI_COL_NUMBER;
    return numberEnd(t, p);
  }
  if (isLetter(c) || c == '_') {
    q = p + 1;
    while (isIdent(at(t, q))) q++;
    *colour = lookUp(kLanguageWords, countOf(kLanguageWords), t + p, q - p) ? EDI_COL_KEYWORD : EDI_COL_TEXT;
    return q;
  }
  *colour = EDI_COL_TEXT;
  q = p + 1;
  while (t[q] && !isWhite(at(t, q)) && t[q] != '_' && !isQuote(at(t, q)) && t[q] != '/' && t[q] != '{' &&
         !isAlnum(at(t, q)))
    q++;
  return q;
}

// Where a word of C starts: a lower-case letter or '_'.
inline bool cWordStart(unsigned char c) { return isLower(c) || c == '_'; }
inline bool commentStart(const char* t, int p) { return t[p] == '/' && (t[p + 1] == '/' || t[p + 1] == '*'); }

int cToken(const char* t, int p, int* state, bool shown, bool cpp, int* colour) {
  int q = p;
  bool closed;
  switch (*state) {
    case 2:
      *colour = EDI_COL_COMMENT;
      q = blockCommentEnd(t, p, &closed);
      if (closed) *state = 1;
      return q;
    case 3:  // rest of a directive
      *state = 1;
      q = p;
      while (t[q] && !commentStart(t, q)) q++;
      if (q > p) {
        *colour = EDI_COL_TEXT;
        return q;
      }
      break;  // a comment right away: as in the normal state
    case 4:
      *colour = EDI_COL_STRING;
      q = p;
      while (t[q] && t[q] != '"') q += (t[q] == '\\' && t[q + 1]) ? 2 : 1;
      if (t[q]) {
        *state = 1;
        q++;
      }
      return q;
    case 6:  // after #if and #elif, to the end of the line
      if (t[p] == '/' && t[p + 1] == '/') {
        *colour = EDI_COL_COMMENT;
        return lineEnd(t, p);
      }
      if (t[p] == '/' && t[p + 1] == '*') {
        *colour = EDI_COL_COMMENT;
        return blockCommentEnd(t, p + 2, &closed);
      }
      q = p + 1;
      if (cWordStart(at(t, p))) {
        while (cWordStart(at(t, q))) q++;
        *colour = q - p == 7 && std::memcmp(t + p, "defined", 7) == 0 ? EDI_COL_KEYWORD : EDI_COL_TEXT;
        return q;
      }
      while (t[q] && !cWordStart(at(t, q)) && t[q] != '/') q++;
      *colour = EDI_COL_TEXT;
      return q;
    default:
      break;
  }
  bool lineStart = *state == 0;
  *state = 1;
  p = skipWhite(t, p, shown, &q, colour);
  if (p < 0) return q;
  unsigned char c = at(t, p);
  if (c == '/' && t[p + 1] == '/') {
    *colour = EDI_COL_COMMENT;
    return lineEnd(t, p);
  }
  if (c == '/' && t[p + 1] == '*') {
    *colour = EDI_COL_COMMENT;
    q = blockCommentEnd(t, p + 2, &closed);
    if (!closed) *state = 2;
    return q;
  }
  if (c == '\'') {  // the quote and the next character (and one more after a backslash)
    *colour = EDI_COL_TEXT;
    q = p + 1;
    if (t[q] == '\\') q++;
    if (t[q]) q++;
    return q;
  }
  if (c == '"') {
    *state = 4;
    return cToken(t, p + 1, state, shown, cpp, colour);
  }
  if (cWordStart(c)) {
    q = p + 1;
    while (cWordStart(at(t, q))) q++;
    bool keyword = !isIdent(at(t, q)) && (lineStart || p == 0 || !(isDigit(at(t, p - 1)) || t[p - 1] == '_')) &&
                   lookUp(kCWords, cpp ? countOf(kCWords) : kCWordCount, t + p, q - p);
    *colour = keyword ? EDI_COL_KEYWORD : EDI_COL_TEXT;
    return q;
  }
  *colour = EDI_COL_TEXT;
  if (c == '#') {  // '#', blanks and a lower-case word go together
    q = p + 1;
    while (isWhite(at(t, q))) q++;
    if (cWordStart(at(t, q))) {
      int w = q;
      while (cWordStart(at(t, q))) q++;
      if (const Word* d = lookUp(kDirectives, countOf(kDirectives), t + w, q - w)) {
        *colour = EDI_COL_KEYWORD;
        *state = d->state;
      }
      return q;
    }
  }
  // Any other run: up to a word start that follows a non-letter, a quote, '/' or the end.
  q = p + 1;
  while (t[q] && !(cWordStart(at(t, q)) && !isLetter(at(t, q - 1))) && !isQuote(at(t, q)) && t[q] != '/') q++;
  return q;
}

int asmToken(const char* t, int p, int* state, bool shown, int* colour) {
  int q = p;
  bool closed;
  if (*state == 2) {
    *colour = EDI_COL_COMMENT;
    q = blockCommentEnd(t, p, &closed);
    if (closed) *state = 1;
    return q;
  }
  *state = 1;
  p = skipWhite(t, p, shown, &q, colour);
  if (p < 0) return q;
  char cc = static_cast<char>(ediAsmCommentChar());
  if (t[p] == cc) {
    *colour = EDI_COL_COMMENT;
    return lineEnd(t, p);
  }
  if (t[p] == '/' && t[p + 1] == '*') {
    *colour = EDI_COL_COMMENT;
    q = blockCommentEnd(t, p + 2, &closed);
    if (!closed) *state = 2;
    return q;
  }
  *colour = EDI_COL_TEXT;
  q = p + 1;
  if (t[p] == '.') {
    while (t[q] && t[q] != '.' && t[q] != '/' && t[q] != cc && !isWhite(at(t, q))) q++;
    if ((!t[q] || isWhite(at(t, q))) && lookUp(kAsmDirectives, countOf(kAsmDirectives), t + p, q - p, true))
      *colour = EDI_COL_KEYWORD;
    return q;
  }
  while (t[q] && t[q] != '.' && t[q] != '/' && t[q] != cc) q++;
  return q;
}

int nsisToken(const char* t, int p, int* state, bool shown, int* colour) {
  int q = p;
  if (*state == 4 || *state == 5) {
    char quote = *state == 4 ? '"' : '\'';
    *colour = EDI_COL_STRING;
    q = p;
    while (t[q] && t[q] != quote) q++;
    if (t[q]) {
      *state = 1;
      return q + 1;
    }
    if (q == 0 || t[q - 1] != '\\') *state = 1;  // continued only by a trailing backslash
    return q;
  }
  *state = 1;
  p = skipWhite(t, p, shown, &q, colour);
  if (p < 0) return q;
  unsigned char c = at(t, p);
  if (c == ';' || c == '#') {
    *colour = EDI_COL_COMMENT;
    return lineEnd(t, p);
  }
  if (c == '"' || c == '\'') {
    *state = c == '"' ? 4 : 5;
    return nsisToken(t, p + 1, state, shown, colour);
  }
  if (isDigit(c)) {
    *colour = EDI_COL_NUMBER;
    return numberEnd(t, p);
  }
  if (isLetter(c) || c == '_' || c == '!') {
    q = p + 1;
    while (isIdent(at(t, q))) q++;
    *colour = lookUp(kNsisWords, countOf(kNsisWords), t + p, q - p) ? EDI_COL_KEYWORD : EDI_COL_TEXT;
    return q;
  }
  *colour = EDI_COL_TEXT;
  q = p + 1;
  while (t[q] && !isWhite(at(t, q)) && t[q] != '_' && !isQuote(at(t, q)) && t[q] != ';' && t[q] != '/' &&
         t[q] != '!' && !isAlnum(at(t, q)))
    q++;
  return q;
}

// ---- the state pass -------------------------------------------------------------------------
// Scanning four bytes at a time: the first index in [i, n) whose byte is one of Cs, else n.  A
// word holds byte c when the word xor four copies of c has a zero byte, which shows in the high
// bit of (x - 0x01010101) & ~x.
template <unsigned char... Cs>
int findAny(const char* t, int i, int n) {
  const DWORD ones = 0x01010101UL;
  for (; i + 4 <= n; i += 4) {
    DWORD w;
    std::memcpy(&w, t + i, 4);
    if ((((((w ^ (ones * Cs)) - ones) & ~(w ^ (ones * Cs))) | ...) & 0x80808080UL) != 0) break;
  }
  while (i < n && ((at(t, i) != Cs) && ...)) i++;
  return i;
}

// One line of a language source: the brace depth carried through it; whether a brace was seen.
// At depth 0 "//" ends the line and a quote skips to its closing quote; inside a brace comment
// only braces count (a "//" there is comment text and hides nothing), as the tokenizer reads it.
bool scanLanguage(const char* t, int n, int* depth) {
  bool brace = false;
  int d = *depth;
  for (int i = 0; i < n; i++) {
    if (d > 0) {
      i = findAny<'{', '}'>(t, i, n);
      if (i == n) break;
      brace = true;
      d += t[i] == '{' ? 1 : -1;
      continue;
    }
    i = findAny<'"', '\'', '/', '{', '}'>(t, i, n);
    if (i == n) break;
    char c = t[i];
    if (c == '/') {
      if (i + 1 < n && t[i + 1] == '/') break;
    } else if (c == '"' || c == '\'') {
      for (i++; i < n && t[i] != c; i++)
        if (t[i] == '\\') i++;
    } else {
      brace = true;
      if (c == '{') d++;  // a '}' at depth 0 closes nothing
    }
  }
  *depth = d;
  return brace;
}

// One line of a block-comment document: whether a comment is open carried through it; whether a
// delimiter was seen.  Strings are not considered.  Outside a comment only a '/' can start
// something, inside only a '*'.
bool scanBlock(const char* t, int n, bool* inside) {
  bool delimiter = false;
  bool in = *inside;
  int last = n - 1;  // where the last pair starts
  for (int i = 0; i < last; i++) {
    i = in ? findAny<'*'>(t, i, last) : findAny<'/'>(t, i, last);
    if (i >= last) break;
    if (in) {
      if (t[i + 1] == '/') {
        in = false;
        delimiter = true;
        i++;
      }
    } else {
      if (t[i + 1] == '/') break;
      if (t[i + 1] == '*') {
        in = true;
        delimiter = true;
        i++;
      }
    }
  }
  *inside = in;
  return delimiter;
}

const WORD kKept = static_cast<WORD>(~(EDI_LINE_COLOR_STATE | EDI_LINE_IN_COMMENT));  // 0xBF00
const WORD kComputed = EDI_LINE_COLOR_STATE | EDI_LINE_IN_COMMENT;

// The pass from node `from`, whose start state is `carry` (a depth, or 1 inside a comment),
// over every line to the end; with `stopAfter` set, it stops at the first line after that node
// whose recomputed state and whole-comment bit equal the stored ones (every later line then keeps
// its states too).  A language depth of 255 and more is stored as 255, which is no stop.
void pass(EdiLine* from, int carry, bool language, const EdiLine* stopAfter) {
  bool checking = false;  // past stopAfter
  if (language) {
    int depth = carry;
    for (EdiLine* l = from; l; l = l->next) {
      int d0 = depth;
      bool brace = scanLanguage(l->text, l->length, &depth);
      WORD f = static_cast<WORD>((d0 < 255 ? d0 : 255) | (d0 > 0 && !brace ? EDI_LINE_IN_COMMENT : 0));
      if (checking && (l->flags & kComputed) == f && d0 < 255) return;
      l->flags = static_cast<WORD>((l->flags & kKept) | f);
      if (l == stopAfter) checking = true;
    }
  } else {
    bool inside = carry != 0;
    for (EdiLine* l = from; l; l = l->next) {
      bool in0 = inside;
      bool delimiter = scanBlock(l->text, l->length, &inside);
      WORD f = static_cast<WORD>(in0 ? (delimiter ? 1 : 1 | EDI_LINE_IN_COMMENT) : 0);
      if (checking && (l->flags & kComputed) == f) return;
      l->flags = static_cast<WORD>((l->flags & kKept) | f);
      if (l == stopAfter) checking = true;
    }
  }
}

bool hasPass(Kind k) { return k == kLanguage || k == kC || k == kCpp || k == kAsm || k == kNsis; }

// ---- row states -----------------------------------------------------------------------------
bool endsWithBackslash(const EdiLine* line) { return line->length > 0 && line->text[line->length - 1] == '\\'; }

// The string state at the start of `line` in a C, C++ or NSIS document: over the group of lines
// before it that end with a backslash, from the group's first line, whether a double-quoted
// (4) or single-quoted (5) text is still open; 0 when none is or the line before is not
// continued.  In C and C++ a backslash inside quotes escapes the next byte, as the tokenizer
// reads strings; NSIS has no such escape.
int continuationState(EdiDoc* doc, const EdiLine* line, bool escapes) {
  const EdiLine* head = ediHead(doc);
  const EdiLine* last = line->prev;
  if (!last || last == head || !endsWithBackslash(last)) return 0;
  const EdiLine* first = last;
  while (first->prev != head && endsWithBackslash(first->prev)) first = first->prev;
  bool dq = false, sq = false;
  for (const EdiLine* l = first;; l = l->next) {
    for (int i = 0; i < l->length; i++) {
      char c = l->text[i];
      if (c == '"' && !sq) {
        dq = !dq;
      } else if (c == '\'' && !dq) {
        sq = !sq;
      } else if (c == '\\' && escapes && (dq || sq)) {
        i++;
      }
    }
    if (l == last) break;
  }
  return sq ? 5 : dq ? 4 : 0;
}

}  // namespace

void ediComputeStates(EdiDoc* doc) {
  Kind k = kindOf(doc);
  if (hasPass(k)) pass(doc->head.next, 0, k == kLanguage, nullptr);
}

void ediComputeStatesFrom(EdiDoc* doc, int line, int count) {
  Kind k = kindOf(doc);
  if (!hasPass(k)) return;
  if (line < 0) line = 0;
  if (count < 1) count = 1;
  if (line >= doc->lineCount) line = doc->lineCount - 1;
  // The line before the edited ones kept its text and its start state: the pass starts there.
  int start = line > 0 ? line - 1 : 0;
  EdiLine* node = doc->curNode;
  for (int i = doc->curLine; i > start; i--) node = node->prev;
  for (int i = doc->curLine; i < start; i++) node = node->next;
  int carry = line > 0 ? node->flags & EDI_LINE_COLOR_STATE : 0;
  if (k == kLanguage && carry == 255) {  // the depth is not known exactly: from the top
    pass(doc->head.next, 0, true, nullptr);
    return;
  }
  const EdiLine* last = node;
  for (int i = start; i < line + count - 1 && last->next; i++) last = last->next;
  pass(node, carry, k == kLanguage, last);
}

int ediNextToken(EdiDoc* doc, int* state, const char* text, int pos, int* colour) {
  *colour = EDI_COL_TEXT;
  if (!text[pos]) return 0;
  Kind k = kindOf(doc);
  int s = *state;
  int flags = s & (EDI_TOKEN_WHOLE_COMMENT | EDI_TOKEN_WHITE);
  int base = s & 0xFF;
  bool shown = (s & EDI_TOKEN_WHITE) != 0;
  int end;
  if (s & EDI_TOKEN_WHOLE_COMMENT) {
    *colour = EDI_COL_COMMENT;
    end = lineEnd(text, pos);
    flags &= ~EDI_TOKEN_WHOLE_COMMENT;
  } else {
    switch (k) {
      case kLanguage:
        end = languageToken(text, pos, &base, shown, colour);
        break;
      case kC:
      case kCpp:
        end = cToken(text, pos, &base, shown, k == kCpp, colour);
        break;
      case kAsm:
        end = asmToken(text, pos, &base, shown, colour);
        break;
      case kNsis:
        end = nsisToken(text, pos, &base, shown, colour);
        break;
      case kListing:
        *colour = EDI_COL_DISASM;
        end = lineEnd(text, pos);
        break;
      default:
        end = lineEnd(text, pos);
        break;
    }
  }
  *state = flags | base;
  return end - pos;
}

int ediRowState(EdiDoc* doc, const EdiLine* line, bool first, int carried, const EdiLine* previous) {
  if (!line) return 0;
  Kind k = kindOf(doc);
  if (k == kPlain || k == kListing) return 0;
  int flags = ediOption(EDI_OPT_WHITE_CHARS) && doc->hwndStatus ? EDI_TOKEN_WHITE : 0;
  int stored = line->flags & EDI_LINE_COLOR_STATE;
  if (line->flags & EDI_LINE_IN_COMMENT) flags |= EDI_TOKEN_WHOLE_COMMENT;
  switch (k) {
    case kLanguage:
      return flags | stored;
    case kAsm:
      return flags | (stored ? 2 : 0);
    case kC:
    case kCpp:
      if (stored) return flags | 2;
      break;
    default:  // NSIS: strings only; a whole-comment line carries none
      if (flags & EDI_TOKEN_WHOLE_COMMENT) return flags;
      break;
  }
  if (first) return flags | continuationState(doc, line, k != kNsis);
  if (previous && endsWithBackslash(previous)) return flags | (carried & 0xFF);
  return flags;
}

bool ediIsColoured(EdiDoc* doc) { return kindOf(doc) != kPlain; }
