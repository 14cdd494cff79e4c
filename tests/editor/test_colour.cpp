// Syntax colouring: the tokenizers of every coloured file type (tables of lines and the tokens
// they give), the keyword tables, the state passes and what they keep, the state a painted row
// starts with (continuation lines), and recolouring after edits, with the incremental pass checked
// against the whole pass over a long random run.
#include "edint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const DWORD kLang = EDI_STATE_LANGUAGE, kC = EDI_STATE_C, kCpp = EDI_STATE_CPP, kAsm = EDI_STATE_ASM,
            kNsis = EDI_STATE_NSIS, kListing = EDI_STATE_LISTING;
const int kWhole = EDI_TOKEN_WHOLE_COMMENT, kWhite = EDI_TOKEN_WHITE;
const WORD kIn = EDI_LINE_IN_COMMENT;

struct Doc {
  EdiDoc* doc = EdiOpenWindow("colour", NULL, NULL);
  explicit Doc(DWORD type, std::initializer_list<const char*> lines = {}) {
    ediStateSet(doc, type);
    bool first = true;
    for (const char* l : lines) {
      int n = static_cast<int>(std::strlen(l));
      if (first)
        EXPECT_TRUE(ediReplaceLine(doc, n, l));
      else
        EXPECT_TRUE(ediInsertLine(doc, n, l));
      first = false;
    }
  }
  ~Doc() { EdiFileClose(doc); }
  EdiLine* node(int i) const {
    EdiLine* n = doc->head.next;
    while (i-- > 0) n = n->next;
    return n;
  }
  // State byte and whole-comment bit of every line.
  std::vector<int> states() const {
    std::vector<int> out;
    for (EdiLine* n = doc->head.next; n; n = n->next) out.push_back(n->flags & (EDI_LINE_COLOR_STATE | kIn));
    return out;
  }
  void replace(int line, const char* text) {
    ASSERT_TRUE(EdiGoLine(doc, line));
    ASSERT_TRUE(ediReplaceLine(doc, static_cast<int>(std::strlen(text)), text));
  }
};

const char kColourLetters[] = "TCKSND";

// The tokens of one expanded line as "[text]colour...", colours by letter: T text, C comment,
// K keyword, S string, N number, D disassembly.  *state goes in and comes out.
std::string tokens(EdiDoc* doc, const char* text, int* state) {
  std::string out;
  int colour = -1;
  int pos = 0;
  for (int n; (n = ediNextToken(doc, state, text, pos, &colour)) > 0; pos += n) {
    out += "[" + std::string(text + pos, static_cast<size_t>(n)) + "]";
    out += colour >= 0 && colour < 6 ? kColourLetters[colour] : '?';
    if (pos + n > static_cast<int>(std::strlen(text))) return out + "<past the end>";
  }
  return out;
}

struct TokenCase {
  DWORD type;
  int state;  // the row's start state
  const char* text;
  const char* expected;
  int endState;  // -1: not checked
};

void checkTokens(const std::vector<TokenCase>& cases) {
  for (const TokenCase& c : cases) {
    Doc d(c.type);
    int state = c.state;
    EXPECT_EQ(tokens(d.doc, c.text, &state), c.expected) << c.text;
    if (c.endState >= 0) {
      EXPECT_EQ(state, c.endState) << c.text;
    }
  }
}

}  // namespace

// ---- tokenizers -------------------------------------------------------------------------------

TEST(EdiColourTokens, LanguageSources) {
  checkTokens({
      // keywords and identifiers (case-sensitive, by whole identifier)
      {kLang, 0, "pred Foo(x) iff", "[pred]K[ Foo]T[(]T[x]T[)]T[ iff]K", 0},
      {kLang, 0, "Nil nil _AllDifferent predx", "[Nil]K[ nil]T[ _AllDifferent]K[ predx]T", 0},
      // a single-quoted text is a string, a double-quoted one text; escapes in both
      {kLang, 0, "'ab' \"cd\"", "['ab']S[ \"cd\"]T", 0},
      {kLang, 0, "'it\\'s' x", "['it\\'s']S[ x]T", 0},
      {kLang, 0, "\"a\\\"b\" c", "[\"a\\\"b\"]T[ c]T", 0},
      // an unclosed quote runs to the end of the line (and the line after starts afresh)
      {kLang, 0, "x 'abc {", "[x]T[ 'abc {]S", 0},
      {kLang, 0, "x \"abc", "[x]T[ \"abc]T", 0},
      // numbers
      {kLang, 0, "0x1F", "[0x1F]N", 0},
      {kLang, 0, "1.5e-3", "[1.5e-3]N", 0},
      {kLang, 0, "1..5", "[1]N[..]T[5]N", 0},
      {kLang, 0, "0b101 0O17 0d99 0XaBg", "[0b101]N[ 0O17]N[ 0d99]N[ 0XaB]N[g]T", 0},
      {kLang, 0, "12. 1e5 1e+5 2E-", "[12.]N[ 1e5]N[ 1]N[e]T[+]T[5]N[ 2E-]N", 0},
      // comments: line, brace (nested, to the matching brace or the end), carried depth
      {kLang, 0, "a // b { c", "[a]T[ // b { c]C", 0},
      {kLang, 0, "a { b { c } d } e", "[a]T[ { b { c } d }]C[ e]T", 0},
      {kLang, 0, "a { b", "[a]T[ { b]C", 1},
      {kLang, 1, "b } c", "[b }]C[ c]T", 0},
      {kLang, 2, "b { } } c } d", "[b { } } c }]C[ d]T", 0},
      {kLang, 1, "no brace", "[no brace]C", 1},
      // inside a brace comment "//" is comment text: it hides no closing brace
      {kLang, 0, "{ see http://x } y", "[{ see http://x }]C[ y]T", 0},
      {kLang, 1, "http://x } y", "[http://x }]C[ y]T", 0},
      // other characters: runs up to white space, '_', a quote, '/', '{', a letter or digit
      {kLang, 0, "x:-y,z.", "[x]T[:-]T[y]T[,]T[z]T[.]T", 0},
      {kLang, 0, "a/b", "[a]T[/]T[b]T", 0},
      {kLang, 0, "+-_x", "[+-]T[_x]T", 0},
      // leading white space: with the next token, its own token when white characters are shown
      {kLang, 0, "  pred", "[  pred]K", 0},
      {kLang, kWhite, "  pred", "[  ]T[pred]K", kWhite},
      {kLang, 0, "x  ", "[x]T[  ]T", 0},
      {kLang, kWhite, "\xB9\xBBx", "[\xB9\xBB]T[x]T", kWhite},
      {kLang, 0, "", "", 0},
  });
}

TEST(EdiColourTokens, CAndCpp) {
  checkTokens({
      // keywords: whole words of lower-case letters and '_', not followed by a letter, digit or
      // '_', not preceded by a digit or '_'
      {kC, 0, "int x", "[int]K[ x]T", 1},
      {kC, 0, "x_int", "[x_int]T", 1},
      {kC, 0, "9int", "[9]T[int]T", 1},
      {kC, 0, "int9", "[int]T[9]T", 1},
      {kC, 0, "intX A_int", "[int]T[X A_]T[int]T", 1},
      {kC, 0, "(__stdcall *f)", "[(]T[__stdcall]K[ *]T[f]T[)]T", 1},
      {kC, 0, "Xint", "[Xint]T", 1},
      {kC, 0, "return(x);", "[return]K[(]T[x]T[);]T", 1},
      // C++ words only in C++ documents
      {kC, 0, "class x", "[class]T[ x]T", 1},
      {kCpp, 0, "class x", "[class]K[ x]T", 1},
      {kCpp, 0, "static_cast<int>", "[static_cast]K[<]T[int]K[>]T", 1},
      // directives: '#', blanks and the word together, and the state that follows
      {kC, 0, "#  define X 1", "[#  define]K[ X 1]T", 1},
      {kC, 0, "#include <x> // c", "[#include]K[ <x> ]T[// c]C", 1},
      {kC, 0, "#include <x> /* c */ d", "[#include]K[ <x> ]T[/* c */]C[ d]T", 1},
      {kC, 0, "#include// c", "[#include]K[// c]C", 1},
      {kC, 0, "#if defined(X) && y // z", "[#if]K[ ]T[defined]K[(X) && ]T[y]T[ ]T[// z]C", 6},
      {kC, 0, "#elif /* a */ defined", "[#elif]K[ ]T[/* a */]C[ ]T[defined]K", 6},
      {kC, 0, "#ifdef X", "[#ifdef]K[ X]T", 1},
      {kC, 0, "#foo x", "[#foo]T[ x]T", 1},
      {kC, 0, "# 1", "[# 1]T", 1},
      // strings and characters
      {kC, 0, "s = \"a/*b\"; /* c */ d", "[s]T[ = ]T[\"a/*b\"]S[; ]T[/* c */]C[ d]T", 1},
      {kC, 0, "\"a\\\"b\" c", "[\"a\\\"b\"]S[ c]T", 1},
      {kC, 0, "x = \"abc", "[x]T[ = ]T[\"abc]S", 4},
      {kC, 0, "c = '\\''; int", "[c]T[ = ]T['\\']T[';]T[ int]K", 1},
      {kC, 0, "'a'", "['a]T[']T", 1},
      {kC, 0, "'", "[']T", 1},
      {kC, 0, "'\\", "['\\]T", 1},
      // comments
      {kC, 0, "x /* open", "[x]T[ /* open]C", 2},
      {kC, 0, "a // b /* c", "[a]T[ // b /* c]C", 1},
      // carried states: inside a comment, a string, (from the continuation walk) single quotes
      {kC, 2, "x */ int", "[x */]C[ int]K", 1},
      {kC, 2, "no end", "[no end]C", 2},
      {kC, 4, "abc\\\" d\" e", "[abc\\\" d\"]S[ e]T", 1},
      {kC, 4, "abc", "[abc]S", 4},
      {kC, 5, "int", "[int]K", 1},
      {kC, 3, " rest /* c", "[ rest ]T[/* c]C", 2},
      {kC, 6, "a || defined", "[a]T[ || ]T[defined]K", 6},
      // white space
      {kC, kWhite, "  int", "[  ]T[int]K", kWhite | 1},
      {kC, 0, "  int", "[  int]K", 1},
  });
}

TEST(EdiColourTokens, Assembler) {
  checkTokens({
      {kAsm, 0, ".GLOBL main", "[.GLOBL]K[ main]T", 1},
      {kAsm, 0, ".globl main", "[.globl]K[ main]T", 1},
      {kAsm, 0, ".globlx main", "[.globlx]T[ main]T", 1},
      {kAsm, 0, ".text", "[.text]K", 1},
      {kAsm, 0, ".text/", "[.text]T[/]T", 1},
      {kAsm, 0, ".L1: mov r0, r1", "[.L1:]T[ mov r0, r1]T", 1},
      {kAsm, 0, "x.data", "[x]T[.data]K", 1},
      {kAsm, 0, "mov r0, r1 @ c /* x", "[mov r0, r1 ]T[@ c /* x]C", 1},
      {kAsm, 0, ".byte 1 /* a */ b", "[.byte]K[ 1 ]T[/* a */]C[ b]T", 1},
      {kAsm, 0, "a /* open", "[a ]T[/* open]C", 2},
      {kAsm, 0, "a/b", "[a]T[/b]T", 1},
      {kAsm, 2, "a */ .word 1", "[a */]C[ .word]K[ 1]T", 1},
      {kAsm, 0, "  .int 1", "[  .int]K[ 1]T", 1},
      {kAsm, kWhite, "  .int 1", "[  ]T[.int]K[ ]T[1]T", kWhite | 1},
  });
}

TEST(EdiColourTokens, Nsis) {
  checkTokens({
      {kNsis, 0, "!define X \"a b\" ; c", "[!define]K[ X]T[ \"a b\"]S[ ; c]C", 1},
      {kNsis, 0, "StrCpy $0 'it\"s'", "[StrCpy]K[ $]T[0]N[ 'it\"s']S", 1},
      {kNsis, 0, "Name name # c", "[Name]K[ name]T[ # c]C", 1},
      {kNsis, 0, "!insertmacro X_Y 0x1F", "[!insertmacro]K[ X_Y]T[ 0x1F]N", 1},
      {kNsis, 0, "${x}/!y", "[${]T[x]T[}]T[/]T[!y]T", 1},
      // strings: a quote of the other kind does not end them; continued only by a backslash
      {kNsis, 0, "Section \"a 'b\\", "[Section]K[ \"a 'b\\]S", 4},
      {kNsis, 0, "Section \"a 'b", "[Section]K[ \"a 'b]S", 1},
      {kNsis, 0, "x 'a\\", "[x]T[ 'a\\]S", 5},
      {kNsis, 4, "b' c\" Pop", "[b' c\"]S[ Pop]K", 1},
      {kNsis, 5, "b\" c' Pop", "[b\" c']S[ Pop]K", 1},
      {kNsis, 4, "more \\", "[more \\]S", 4},
      {kNsis, 4, "end", "[end]S", 1},
  });
}

TEST(EdiColourTokens, ListingsPlainDocumentsAndWholeCommentRows) {
  checkTokens({
      {kListing, 0, " 00401000h  mov eax, 1 ; x", "[ 00401000h  mov eax, 1 ; x]D", 0},
      {0, 0, "int x /* y", "[int x /* y]T", 0},
      {EDI_STATE_BINARY | kC, 0, "int x", "[int x]T", 0},
      {kC, 2 | kWhole, "x */ int", "[x */ int]C", 2},
      {kLang, 1 | kWhole, "a 'b' c", "[a 'b' c]C", 1},
      {kNsis, kWhole, "Pop \"x", "[Pop \"x]C", 0},
      {kAsm, 2 | kWhole, ".text", "[.text]C", 2},
  });
}

// Every word of each table is a keyword (the lists as the tables are given, "break" twice among
// the C words), the C++ words are not keywords in C, and near misses are not.
TEST(EdiColourTokens, KeywordTables) {
  const std::vector<const char*> language = {
      "pred", "proc", "subr", "case", "if", "of", "else", "elsif", "local", "end", "then", "iff", "false",
      "true", "use", "list", "file", "in", "all", "one", "max", "min", "rel", "mod", "external", "Nil",
      "_stdcall", "_cdecl", "_addressof", "_pred", "_file", "_line", "_AllDifferent", "_AllAscending",
      "_AllDescending", "_Ascending", "_Descending"};
  const std::vector<const char*> c = {
      "int", "char", "static", "if", "while", "long", "else", "for", "typedef", "struct", "case",
      "switch", "break", "do", "short", "return", "void", "unsigned", "const", "enum", "volatile",
      "extern", "break", "default", "inline", "continue", "double", "float", "goto", "register",
      "signed", "sizeof", "union", "__stdcall", "__cdecl", "__declspec", "auto"};
  const std::vector<const char*> cpp = {
      "asm", "bool", "const_cast", "new", "delete", "friend", "this", "false", "true", "class", "try",
      "catch", "private", "public", "template", "dynamic_cast", "explicit", "mutable", "namespace",
      "operator", "protected", "virtual", "typeid", "typename", "using", "wchar_t", "reinterpret_cast",
      "static_cast"};
  const std::vector<std::pair<const char*, int>> directives = {
      {"define", 1}, {"include", 3}, {"if", 6},    {"pragma", 3}, {"ifdef", 3},    {"endif", 3},
      {"error", 3},  {"elif", 6},    {"ifndef", 3}, {"else", 3},  {"undef", 3},    {"warning", 3},
      {"line", 3},   {"import", 3},  {"ident", 3},  {"assert", 3}, {"unassert", 3}, {"include_next", 3}};
  const std::vector<const char*> assembler = {
      ".equ", ".end", ".ent", ".global", ".globl", ".include", ".data", ".code", ".text", ".asciz",
      ".ascii", ".if", ".else", ".endif", ".ifdef", ".ifc", ".ifeq", ".ifeqs", ".elseif", ".ifge",
      ".ifgt", ".ifle", ".iflt", ".ifne", ".ifnc", ".ifnes", ".ifndef", ".ifnotdef", ".extern",
      ".equiv", ".err", ".comm", ".abort", ".align", ".balign", ".irp", ".irpc", ".endr", ".macro",
      ".endm", ".purgem", ".exitm", ".linkonce", ".ln", ".list", ".nolist", ".print", ".func",
      ".endfunc", ".fill", ".file", ".p2align", ".byte", ".long", ".word", ".int", ".quad", ".short",
      ".float", ".hword", ".ident", ".double", ".octa", ".org", ".rept", ".section", ".set", ".size",
      ".skip", ".space", ".string", ".struct", ".title", ".type", ".uleb128", ".sleb128", ".lcomm",
      ".fail", ".thumb"};
  const std::vector<const char*> nsis = {
      "!define", "!verbose", "!include", "!macro", "!macroend", "Name", "Var", "!insertmacro",
      "!addplugindir", "!ifdef", "!ifndef", "!if", "!else", "!endif", "Function", "FunctionEnd", "Pop",
      "Push", "StrCpy", "StrCmp", "Return", "MessageBox", "Call", "CRCCheck", "Caption", "Section",
      "SectionEnd", "File", "CopyFiles", "SetOutPath", "SetOverwrite", "SetCompressor",
      "SetPluginUnload", "SendMessage", "SetShellVarContext", "BrandingText", "OutFile", "InstallDir",
      "InstallDirRegKey", "RequestExecutionLevel", "RMDir", "WriteRegStr", "WriteRegDWORD",
      "WriteUninstaller", "CreateShortCut", "CreateDirectory", "Delete", "DeleteRegKey", "Abort"};
  EXPECT_EQ(language.size(), 37u);
  EXPECT_EQ(c.size() + cpp.size(), 65u);
  EXPECT_EQ(directives.size(), 18u);
  EXPECT_EQ(assembler.size(), 79u);
  EXPECT_EQ(nsis.size(), 49u);

  auto colourOf = [](DWORD type, const std::string& text, int* state = nullptr) {
    Doc d(type);
    int s = 0, colour = -1;
    int n = ediNextToken(d.doc, &s, text.c_str(), 0, &colour);
    if (state) *state = s;
    return n == static_cast<int>(text.size()) ? colour : -1;
  };
  for (const char* w : language) EXPECT_EQ(colourOf(kLang, w), EDI_COL_KEYWORD) << w;
  for (const char* w : c) {
    EXPECT_EQ(colourOf(kC, w), EDI_COL_KEYWORD) << w;
    EXPECT_EQ(colourOf(kCpp, w), EDI_COL_KEYWORD) << w;
  }
  for (const char* w : cpp) {
    EXPECT_EQ(colourOf(kCpp, w), EDI_COL_KEYWORD) << w;
    EXPECT_EQ(colourOf(kC, w), EDI_COL_TEXT) << w;
  }
  for (auto& w : directives) {
    int state = -1;
    EXPECT_EQ(colourOf(kC, std::string("#") + w.first, &state), EDI_COL_KEYWORD) << w.first;
    EXPECT_EQ(state, w.second) << w.first;
  }
  for (const char* w : assembler) {
    EXPECT_EQ(colourOf(kAsm, w), EDI_COL_KEYWORD) << w;
    std::string upper(w);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(colourOf(kAsm, upper), EDI_COL_KEYWORD) << upper;
  }
  for (const char* w : nsis) EXPECT_EQ(colourOf(kNsis, w), EDI_COL_KEYWORD) << w;

  // Near misses: other case where case counts, a prefix, a longer word.
  for (const char* w : {"Pred", "pre", "preds", "nil", "_AllDifferen"}) EXPECT_EQ(colourOf(kLang, w), EDI_COL_TEXT) << w;
  for (const char* w : {"in", "integer", "Int", "__stdcal"}) EXPECT_EQ(colourOf(kCpp, w), EDI_COL_TEXT) << w;
  for (const char* w : {".globa", ".globl2", ".", ".tex"}) EXPECT_EQ(colourOf(kAsm, w), EDI_COL_TEXT) << w;
  for (const char* w : {"pop", "!Define", "Sectio", "!"}) EXPECT_EQ(colourOf(kNsis, w), EDI_COL_TEXT) << w;
  int state = -1;
  EXPECT_EQ(colourOf(kC, "#defined", &state), EDI_COL_TEXT);
  EXPECT_EQ(state, 1);
}

// ---- the state pass ---------------------------------------------------------------------------

TEST(EdiColourPass, LanguageBraceComments) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::vector<int> states;
  };
  const std::vector<Case> cases = {
      // A '{' on line 3 closed on line 5: line 4 lies inside, line 5 starts at depth 1.
      {"open on 3, close on 5", {"a.", "b.", "x { c", "d", "e } f", "g"}, {0, 0, 0, 1 | kIn, 1, 0}},
      {"two and two on one line", {"{ { } }", "x", "{ } { }", "y"}, {0, 0, 0, 0}},
      {"nesting", {"{ {", "", "}", "", "}", "x"}, {0, 2 | kIn, 2, 1 | kIn, 1, 0}},
      {"stray closing brace", {"} }", "x"}, {0, 0}},
      // "//" at depth 0 ends the line; inside a brace comment it is comment text
      {"line comment hides a brace", {"x // {", "y"}, {0, 0}},
      {"// inside braces on one line", {"{ see http://x }", "y"}, {0, 0}},
      {"// inside braces on two lines", {"{ a // b", "c } d", "e"}, {0, 1, 0}},
      {"// inside braces does not hide the closing one", {"{", "a // }", "b"}, {0, 1, 0}},
      // quotes at depth 0 hide braces (escapes, unclosed quotes end at the line's end)
      {"quoted braces", {"'{' \"{\"", "x"}, {0, 0}},
      {"escaped quote", {"'\\'{' \"\\\"{\"", "x"}, {0, 0}},
      {"unclosed quote", {"x '{", "y"}, {0, 0}},
      {"quotes inside a brace comment count for nothing", {"{ it's", "don't }", "x"}, {0, 1, 0}},
      {"empty lines inside", {"{", "", "", "}"}, {0, 1 | kIn, 1 | kIn, 1}},
  };
  for (const Case& c : cases) {
    Doc d(kLang);
    for (size_t i = 0; i < c.lines.size(); i++) {
      int n = static_cast<int>(std::strlen(c.lines[i]));
      i == 0 ? ediReplaceLine(d.doc, n, c.lines[i]) : ediInsertLine(d.doc, n, c.lines[i]);
    }
    ediComputeStates(d.doc);
    EXPECT_EQ(d.states(), c.states) << c.name;
  }
}

TEST(EdiColourPass, BlockComments) {
  struct Case {
    DWORD type;
    std::vector<const char*> lines;
    std::vector<int> states;
  };
  const std::vector<Case> cases = {
      {kC, {"a /* b", "c", "d */ e", "f"}, {0, 1 | kIn, 1, 0}},
      {kC, {"/* a */ b", "c"}, {0, 0}},
      // a block comment opened inside a string literal still opens for the pass
      {kC, {"s = \"/*\";", "x", "*/"}, {0, 1 | kIn, 1}},
      {kC, {"x // /*", "y"}, {0, 0}},
      {kC, {"/*/", "x", "*/ /*", "y */"}, {0, 1 | kIn, 1, 1}},
      {kC, {"/*", "// */ x", "y"}, {0, 1, 0}},
      {kC, {"/*", "", "*/"}, {0, 1 | kIn, 1}},
      {kCpp, {"/*", "x"}, {0, 1 | kIn}},
      {kAsm, {".text /*", ".byte 1", "*/"}, {0, 1 | kIn, 1}},
      {kNsis, {"/* a", "Pop $0", "*/"}, {0, 1 | kIn, 1}},
  };
  for (const Case& c : cases) {
    Doc d(c.type);
    for (size_t i = 0; i < c.lines.size(); i++) {
      int n = static_cast<int>(std::strlen(c.lines[i]));
      i == 0 ? ediReplaceLine(d.doc, n, c.lines[i]) : ediInsertLine(d.doc, n, c.lines[i]);
    }
    ediComputeStates(d.doc);
    EXPECT_EQ(d.states(), c.states) << c.lines[0];
  }
}

// The pass sets only the state byte and the whole-comment bit: marks, flash, highlight and the
// joined bit stay; stale states of an earlier pass go.  Documents of other types are left alone.
TEST(EdiColourPass, KeepsEveryOtherFlag) {
  for (DWORD type : {kLang, kC, kAsm, kNsis}) {
    Doc d(type, {"x", "y", "z"});
    const WORD others[] = {EDI_LINE_MARKS | EDI_LINE_JOINED, EDI_LINE_FLASH | EDI_LINE_HILITE | 0x0100,
                           EDI_LINE_JOINED | EDI_LINE_HILITE};
    for (int i = 0; i < 3; i++) d.node(i)->flags = static_cast<WORD>(others[i] | kIn | 0x37);
    ediComputeStates(d.doc);
    for (int i = 0; i < 3; i++) EXPECT_EQ(d.node(i)->flags, others[i]) << type << " line " << i;
  }
  for (DWORD type : {kListing, DWORD(0), EDI_STATE_BINARY | kC}) {
    Doc d(type, {"/* x", "y"});
    d.node(1)->flags = 0x8F05;
    ediComputeStates(d.doc);
    EXPECT_EQ(d.node(1)->flags, 0x8F05) << type;
  }
}

// Depths beyond a byte are stored as 255; the depth itself is carried exactly.
TEST(EdiColourPass, DeepNesting) {
  std::string open(300, '{'), close(300, '}');
  Doc d(kLang, {open.c_str(), "x", close.c_str(), "y"});
  ediComputeStates(d.doc);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 255 | kIn, 255, 0}));
}

// ---- row states -------------------------------------------------------------------------------

// Paints rows first..end-1 of the document as the painter does: the first from ediRowState's
// first-row form, each later one from the state the row above ended with.
std::vector<std::string> paint(const Doc& d, int first, int end) {
  std::vector<std::string> out;
  int carried = 0;
  const EdiLine* previous = nullptr;
  for (int i = first; i < end; i++) {
    const EdiLine* line = d.node(i);
    std::string text(line->text, line->length);  // no tabs in these lines
    int state = ediRowState(d.doc, line, i == first, carried, previous);
    out.push_back(tokens(d.doc, text.c_str(), &state));
    carried = state;
    previous = line;
  }
  return out;
}

TEST(EdiColourRows, StartStates) {
  struct Case {
    DWORD type;
    std::vector<const char*> lines;
    int line;
    int first;  // its state as the first painted row
    int later;  // as a later row, carried from the row above
  };
  const std::vector<Case> cases = {
      // C: a string continued by backslashes; the walk goes up to the first line of the group
      {kC, {"x = \"abc \\", "def \\", "ghi\" y"}, 1, 4, 4},
      {kC, {"x = \"abc \\", "def \\", "ghi\" y"}, 2, 4, 4},
      {kC, {"a \\", "x = \"abc \\", "def\" \\", "ghi"}, 3, 0, 1},
      // an escaped quote does not end a C string, as the tokenizer reads it
      {kC, {"s = \"a\\\"b \\", "c\""}, 1, 4, 4},
      {kC, {"s = \"a\\\"b\" \\", "c"}, 1, 0, 1},
      {kC, {"c = '\"' \\", "d"}, 1, 0, 1},
      // no backslash: the row starts afresh
      {kC, {"x = \"abc", "def"}, 1, 0, 0},
      // stored comment states: 2 (whole-comment lines marked), also against a carried string
      {kC, {"/* a", "b", "c */"}, 1, 2 | kWhole, 2 | kWhole},
      {kC, {"/* a", "b", "c */"}, 2, 2, 2},
      {kC, {"\"/* \\", "x"}, 1, 2 | kWhole, 2 | kWhole},
      {kCpp, {"x = \"abc \\", "def"}, 1, 4, 4},
      // NSIS: double and single quotes; a backslash is no escape there
      {kNsis, {"StrCpy $0 \"a \\", "b\""}, 1, 4, 4},
      {kNsis, {"StrCpy $0 'a \\", "b'"}, 1, 5, 5},
      {kNsis, {"StrCpy $0 \"a\\\" \\", "b"}, 1, 0, 1},
      {kNsis, {"/*", "x", "*/"}, 1, kWhole, kWhole},
      // language sources and assembler: from the stored state alone
      {kLang, {"{ a \\", "b", "} c"}, 1, 1 | kWhole, 1 | kWhole},
      {kLang, {"{ a \\", "b", "} c"}, 2, 1, 1},
      {kLang, {"\"a \\", "b\""}, 1, 0, 0},
      {kAsm, {"/* a", "b", "*/ c"}, 2, 2, 2},
      {kAsm, {"\"a \\", "b"}, 1, 0, 0},
      {kListing, {"a", "b"}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Doc d(c.type);
    for (size_t i = 0; i < c.lines.size(); i++) {
      int n = static_cast<int>(std::strlen(c.lines[i]));
      i == 0 ? ediReplaceLine(d.doc, n, c.lines[i]) : ediInsertLine(d.doc, n, c.lines[i]);
    }
    ediComputeStates(d.doc);
    ASSERT_TRUE(EdiGoLine(d.doc, c.line));
    EXPECT_EQ(ediRowState(d.doc, d.doc->curNode, true, 77, nullptr), c.first) << c.lines[c.line];
    // The later-row form, carried from painting the rows above from the top.
    int carried = 0;
    const EdiLine* previous = nullptr;
    for (int i = 0; i <= c.line; i++) {
      const EdiLine* line = d.node(i);
      std::string text(line->text, line->length);
      int state = ediRowState(d.doc, line, i == 0, carried, previous);
      if (i == c.line) {
        EXPECT_EQ(state, c.later) << c.lines[c.line];
        break;
      }
      tokens(d.doc, text.c_str(), &state);
      carried = state;
      previous = line;
    }
  }
}

// Scrolling does not change colours: whichever row painting starts at, each row comes out as it
// does when the painting starts at the top.
TEST(EdiColourRows, ThePaintedTextDoesNotDependOnTheFirstRow) {
  struct Case {
    DWORD type;
    std::vector<const char*> lines;
  };
  const std::vector<Case> cases = {
      {kC,
       {"#define S \"one \\", "two \\", "three\" int", "int x; /* a", "b", "c */ char y;", "s = \"a\\\"b \\",
        "c\" int", "t = 'q' \\", "u int", "v"}},
      {kNsis,
       {"StrCpy $0 \"a \\", "b\" Pop", "StrCpy $1 'c \\", "d' Push", "StrCpy $2 \"e\\\" \\", "f Pop", "/*",
        "x", "*/", "Name"}},
      {kLang, {"pred p { a", "b", "c } x", "'s' {", "}"}},
      {kAsm, {".text /* a", "b", "*/ .byte 1"}},
  };
  for (const Case& c : cases) {
    Doc d(c.type);
    for (size_t i = 0; i < c.lines.size(); i++) {
      int n = static_cast<int>(std::strlen(c.lines[i]));
      i == 0 ? ediReplaceLine(d.doc, n, c.lines[i]) : ediInsertLine(d.doc, n, c.lines[i]);
    }
    ediComputeStates(d.doc);
    int n = static_cast<int>(c.lines.size());
    std::vector<std::string> fromTop = paint(d, 0, n);
    for (int first = 1; first < n; first++) {
      std::vector<std::string> rows = paint(d, first, n);
      for (int i = first; i < n; i++) EXPECT_EQ(rows[i - first], fromTop[i]) << "first row " << first << ", " << c.lines[i];
    }
  }
}

TEST(EdiColourRows, WhatIsColoured) {
  const std::pair<DWORD, bool> cases[] = {
      {kLang, true}, {kC, true}, {kCpp, true}, {kAsm, true}, {kNsis, true}, {kListing, true},
      {0, false},    {EDI_STATE_BINARY | kLang, false}, {EDI_STATE_BINARY, false},
  };
  for (auto& c : cases) {
    Doc d(c.first);
    EXPECT_EQ(ediIsColoured(d.doc), c.second) << c.first;
  }
}

// ---- recolouring after edits ------------------------------------------------------------------

// A comment opened on one line recolours the lines below; closing it recolours them back.
TEST(EdiColourEdits, OpeningAndClosingACommentRecoloursTheLinesBelow) {
  struct Case {
    DWORD type;
    const char* open;
    const char* close;
  };
  const Case cases[] = {{kLang, "x { c", "x { c }"}, {kC, "x /* c", "x /* c */"}, {kAsm, "/*", "/**/"},
                        {kNsis, "/* x", "/* x */"}};
  for (const Case& c : cases) {
    for (bool incremental : {false, true}) {
      Doc d(c.type, {"a", "b", "c", "d", "e"});
      ediComputeStates(d.doc);
      const std::vector<int> plain = {0, 0, 0, 0, 0};
      EXPECT_EQ(d.states(), plain);
      d.replace(1, c.open);
      incremental ? ediComputeStatesFrom(d.doc, 1, 1) : ediComputeStates(d.doc);
      EXPECT_EQ(d.states(), (std::vector<int>{0, 0, 1 | kIn, 1 | kIn, 1 | kIn})) << c.open << incremental;
      // The painter shows the lines below as comment.
      int state = ediRowState(d.doc, d.node(3), true, 0, nullptr);
      EXPECT_EQ(tokens(d.doc, "d", &state), "[d]C");
      d.replace(1, c.close);
      incremental ? ediComputeStatesFrom(d.doc, 1, 1) : ediComputeStates(d.doc);
      EXPECT_EQ(d.states(), plain) << c.close << incremental;
      state = ediRowState(d.doc, d.node(3), true, 0, nullptr);
      EXPECT_EQ(tokens(d.doc, "d", &state), "[d]T");
    }
  }
}

TEST(EdiColourEdits, LinesAddedAndRemoved) {
  Doc d(kC, {"a /* x", "b", "c */", "d"});
  ediComputeStates(d.doc);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 1 | kIn, 1, 0}));
  // Enter in line 0 before "/*": the comment now opens on line 1.
  d.replace(0, "a ");
  ASSERT_TRUE(ediInsertLine(d.doc, 4, "/* x"));
  ediComputeStatesFrom(d.doc, 0, 2);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 0, 1 | kIn, 1, 0}));
  // A join of lines 0 and 1, and the line with the closing "*/" deleted.
  d.replace(0, "a /* x");
  ASSERT_TRUE(EdiGoLine(d.doc, 1));
  ASSERT_TRUE(ediDeleteLines(d.doc, 1));
  ediComputeStatesFrom(d.doc, 0, 1);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 1 | kIn, 1, 0}));
  ASSERT_TRUE(EdiGoLine(d.doc, 2));
  ASSERT_TRUE(ediDeleteLines(d.doc, 1));
  ediComputeStatesFrom(d.doc, 2, 1);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 1 | kIn, 1 | kIn}));
}

// The incremental pass stops at the first line below the edit whose state is unchanged: a line
// further down whose stored state was tampered with keeps it (the whole pass puts it right).
TEST(EdiColourEdits, TheIncrementalPassStopsWhereStatesAgree) {
  Doc d(kC, {"a", "b", "c", "d", "e", "f"});
  ediComputeStates(d.doc);
  d.node(4)->flags = 1 | kIn;
  d.replace(1, "b2");
  ediComputeStatesFrom(d.doc, 1, 1);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 0, 0, 0, 1 | kIn, 0}));
  ediComputeStates(d.doc);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  // An edit that does change states goes on until they agree again.
  d.node(5)->flags = 1;
  d.replace(1, "/*");
  d.replace(3, "*/");
  ediComputeStatesFrom(d.doc, 1, 3);
  EXPECT_EQ(d.states(), (std::vector<int>{0, 0, 1 | kIn, 1, 0, 1}));
}

// A long run of random edits of every kind the keys make (typing, Enter, joins), each followed
// by the incremental pass, agrees after every step with the whole pass over the same text.
TEST(EdiColourEdits, IncrementalPassAgreesWithTheWholePass) {
  const char alphabet[] = "ab /*{}'\"\\";
  std::mt19937 rng(2106);
  auto randomText = [&](size_t maxLength) {
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& ch : s) ch = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
  };
  for (DWORD type : {kLang, kC, kNsis}) {
    Doc d(type);
    for (int i = 0; i < 40; i++) {
      std::string t = randomText(8);
      i == 0 ? ediReplaceLine(d.doc, static_cast<int>(t.size()), t.data())
             : ediInsertLine(d.doc, static_cast<int>(t.size()), t.data());
    }
    ediComputeStates(d.doc);
    for (int step = 0; step < 3000; step++) {
      int line = static_cast<int>(rng() % d.doc->lineCount);
      ASSERT_TRUE(EdiGoLine(d.doc, line));
      std::string text(d.doc->curNode->text, d.doc->curNode->length);
      int kind = static_cast<int>(rng() % 4);
      size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
      int count = 1;
      if (kind == 0 && !text.empty()) {  // a byte deleted
        text.erase(at < text.size() ? at : text.size() - 1, 1);
        ediReplaceLine(d.doc, static_cast<int>(text.size()), text.data());
      } else if (kind == 1 && line + 1 < d.doc->lineCount) {  // joined with the next line
        std::string next(d.doc->curNode->next->text, d.doc->curNode->next->length);
        text += next;
        if (text.size() > 60) text.resize(60);
        ediReplaceLine(d.doc, static_cast<int>(text.size()), text.data());
        ASSERT_TRUE(EdiGoDown(d.doc, 1));
        ASSERT_TRUE(ediDeleteLines(d.doc, 1));
      } else if (kind == 2) {  // Enter
        std::string rest = text.substr(at);
        text.resize(at);
        ediReplaceLine(d.doc, static_cast<int>(text.size()), text.data());
        ediInsertLine(d.doc, static_cast<int>(rest.size()), rest.data());
        count = 2;
      } else {  // a byte typed
        text.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
        if (text.size() > 60) text.resize(60);
        ediReplaceLine(d.doc, static_cast<int>(text.size()), text.data());
      }
      ediComputeStatesFrom(d.doc, line, count);
      std::vector<int> incremental = d.states();
      ediComputeStates(d.doc);
      ASSERT_EQ(incremental, d.states()) << "type " << type << " step " << step;
    }
  }
}

// The best time of a few whole passes (the machine is shared), in microseconds.
long long bestPass(EdiDoc* doc) {
  long long best = -1;
  for (int run = 0; run < 5; run++) {
    auto t0 = std::chrono::steady_clock::now();
    ediComputeStates(doc);
    auto t1 = std::chrono::steady_clock::now();
    long long us = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count();
    if (best < 0 || us < best) best = us;
  }
  return best;
}

// The pass walks the node list once, with no allocation: its time grows with the text alone.
// Measured under qemu-i386 on the build machine at a load of about 40 on 8 cores (the figures are
// printed, nothing here is timed), best of five passes, lines of 36-40 bytes, half of them inside
// comments:
//   C:         25 000 lines 0.8 ms, 50 000 lines 1.6 ms, 100 000 lines 3.1 ms
//   language:  25 000 lines 1.8 ms, 50 000 lines 3.5 ms, 100 000 lines 7.0 ms
//   incremental pass for one byte typed in the middle of 100 000 lines: about 0.1 ms
// A keystroke runs the incremental pass, which touches only the lines whose states change.
TEST(EdiColourPass, HundredThousandLines) {
  const char* body[] = {"  int x = y + 1; // count the lines ok", "  s = \"a string with '/' in\"; // c  ",
                        "  while (p != q && r[i] > 0) p = p->n;", "  return f(a, b, c) * g(d) / h(e, f);"};
  for (DWORD type : {kC, kLang}) {
    Doc d(type);
    // A comment opens on every thousandth line and closes 500 lines further down.
    const char* open = type == kC ? "/* from here" : "{ from here";
    const char* close = type == kC ? "to here */" : "to here }";
    ASSERT_TRUE(ediReplaceLine(d.doc, static_cast<int>(std::strlen(open)), open));
    int lines = 1;
    for (int size : {25000, 50000, 100000}) {
      for (; lines < size; lines++) {
        const char* l = lines % 1000 == 0 ? open : lines % 1000 == 500 ? close : body[lines % 4];
        ASSERT_TRUE(ediInsertLine(d.doc, static_cast<int>(std::strlen(l)), l));
      }
      std::printf("%s pass over %d lines: %lld us\n", type == kC ? "C" : "language", size, bestPass(d.doc));
    }
    std::vector<int> s = d.states();
    for (int i : {0, 1000, 70501, 99999}) EXPECT_EQ(s[i], 0) << i;
    for (int i : {1, 499, 70499, 99499}) EXPECT_EQ(s[i], 1 | kIn) << i;
    for (int i : {500, 70500}) EXPECT_EQ(s[i], 1) << i;

    // One byte typed on a line in the middle.
    ASSERT_TRUE(EdiGoLine(d.doc, 70200));
    std::string text(d.doc->curNode->text, d.doc->curNode->length);
    text += ";";
    ediReplaceLine(d.doc, static_cast<int>(text.size()), text.data());
    auto t0 = std::chrono::steady_clock::now();
    ediComputeStatesFrom(d.doc, 70200, 1);
    auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(d.states(), s);
    std::printf("%s incremental pass for one typed byte: %lld us\n", type == kC ? "C" : "language",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
  }
}
