// Find, replace, replace-all and mark-all on windowless documents, and the word at the caret or
// under a point of the text window.
#include "edint.h"
#include "edtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using edtest::allFlags;
using edtest::allLines;
using edtest::Lines;

// A search without kFwd goes backward, so in the tables below a flags value of 0 means a backward,
// case-folding search that stops at the document's edge.
const DWORD kFwd = EDI_FIND_FORWARD, kCase = EDI_FIND_MATCHCASE, kWrap = EDI_FIND_WRAP, kWord = EDI_FIND_WORD;

// Owns one document for the length of a test. The tab size is set first because expected columns
// count a tab as running to the next multiple of 4, and EDI_STATE_MODIFIED is cleared last so that
// modified() answers for the call under test and not for the filling.
struct Doc {
  EdiDoc* doc = EdiOpenWindow("test", NULL, NULL);
  explicit Doc(const Lines& lines) {
    EdiSetTabSize(4);
    edtest::fill(doc, lines);
    EdiGoLine(doc, 0);
    ediStateClear(doc, EDI_STATE_MODIFIED);
  }
  ~Doc() { EdiFileClose(doc); }
  // The destructor closes the document, so a copy would close the same pointer a second time.
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  // The column is stored as given and may lie past the line's end; the cases that use column 9 on
  // short lines depend on that.
  void caret(int line, int col) {
    EdiGoLine(doc, line);
    doc->caretCol = col;
  }
  bool modified() const { return ediHas(doc, EDI_STATE_MODIFIED); }
  // Both bits are taken from one load, so they belong to the same moment. The selection bit alone
  // is not enough, since a selection made by hand also sets it.
  bool found() const {
    return (ediState(doc).load() & (EDI_STATE_SELECTION | EDI_STATE_SEL_FIND)) == (EDI_STATE_SELECTION | EDI_STATE_SEL_FIND);
  }
};

std::string rep(char c, size_t n) { return std::string(n, c); }

}  // namespace

// ---- find ---------------------------------------------------------------------------------------

struct FindCase {
  const char* name;
  Lines lines;
  int line, col;
  const char* text;
  DWORD flags;
  int result;
  int foundLine, startCol, endCol;  // or the caret when not found
};

TEST(EdiFind, OneSearch) {
  const Lines text = {"alpha beta", "gamma Beta", "print int_x", "x int y"};
  const FindCase cases[] = {
      {"forward on the caret's line", text, 0, 0, "beta", kFwd, 1, 0, 6, 9},
      {"forward to a later line", text, 0, 7, "beta", kFwd, 1, 1, 6, 9},
      {"match case", text, 0, 7, "beta", kFwd | kCase, 0, 0, 7, 0},
      {"only before the caret, no wrap: fails and the caret stays", text, 2, 3, "alpha", kFwd, 0, 2, 3, 0},
      {"only before the caret, wrap: found", text, 2, 3, "alpha", kFwd | kWrap, 1, 0, 0, 4},
      {"whole word skips print and int_x", text, 0, 0, "int", kFwd | kWord, 1, 3, 2, 4},
      {"without whole word inside print", text, 0, 0, "int", kFwd, 1, 2, 2, 4},
      {"backward from the caret's byte", text, 1, 9, "Beta", EDI_FIND_MATCHCASE, 1, 1, 6, 9},
      {"backward to an earlier line", text, 1, 5, "beta", 0, 1, 0, 6, 9},
      {"backward at line 0 without wrap fails", text, 0, 3, "gamma", 0, 0, 0, 3, 0},
      {"backward with wrap goes round from the last line", text, 0, 3, "gamma", kWrap, 1, 1, 0, 4},
      {"backward from the first character sees the whole line before", {"abc xy", "def"}, 1, 0, "xy", 0, 1, 0, 4, 5},
      {"columns after a tab", {"\tab"}, 0, 0, "ab", kFwd, 1, 0, 4, 5},
      {"past the line's end", {"abc", "abc"}, 0, 9, "abc", kFwd, 1, 1, 0, 2},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.lines);
    d.caret(c.line, c.col);
    EXPECT_EQ(EdiFind(d.doc, c.text, c.flags), c.result);
    if (c.result) {
      EXPECT_TRUE(d.found());
      // found() does not look at the kind bits, so they are checked on their own.
      EXPECT_FALSE(ediHas(d.doc, EDI_STATE_SEL_KINDS));
      EXPECT_EQ(d.doc->curLine, c.foundLine);
      EXPECT_EQ(d.doc->selStartLine, c.foundLine);
      EXPECT_EQ(d.doc->selEndLine, c.foundLine);
      EXPECT_EQ(d.doc->selStartCol, c.startCol);
      EXPECT_EQ(d.doc->selEndCol, c.endCol);
      // The caret goes to the first column of the match, not behind it, so a repeated search has
      // to step on from there by itself.
      EXPECT_EQ(d.doc->caretCol, c.startCol);
    } else {
      EXPECT_FALSE(EdiIsSelection(d.doc));
      EXPECT_EQ(d.doc->curLine, c.foundLine);
      EXPECT_EQ(d.doc->caretCol, c.startCol);
    }
  }
}

// Each search continues from the hit of the one before. In "aaaa" the first search for "aaa"
// accepts a match at the caret, column 0; the second starts with the caret still at column 0 but
// with a find selection present, and must answer column 1. Stepping by one byte and not by the
// match length is what finds overlapping occurrences.
TEST(EdiFind, RepeatedSearchesWalkThroughOccurrences) {
  struct Case {
    const char* name;
    Lines lines;
    const char* text;
    DWORD flags;
    std::vector<std::pair<int, int>> hits;  // line, start column, in order; then it fails
  };
  const Case cases[] = {
      {"forward, overlapping by all but one", {"aaaa", "xaa"}, "aaa", kFwd, {{0, 0}, {0, 1}}},
      {"forward over lines", {"ab ab", "", "ab"}, "ab", kFwd, {{0, 0}, {0, 3}, {2, 0}}},
      {"backward", {"ab ab", "ab"}, "ab", 0, {{1, 0}, {0, 3}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.lines);
    // Backward walks start on the last line at column 9, past the end of its text, so that a match
    // at the very end of the line is still ahead of the search.
    if (c.flags & kFwd)
      d.caret(0, 0);
    else
      d.caret(static_cast<int>(c.lines.size()) - 1, 9);
    for (auto [line, col] : c.hits) {
      ASSERT_EQ(EdiFind(d.doc, c.text, c.flags), 1);
      EXPECT_EQ(d.doc->curLine, line);
      EXPECT_EQ(d.doc->selStartCol, col);
    }
    // Without wrap the walk ends after the last hit instead of starting over.
    EXPECT_EQ(EdiFind(d.doc, c.text, c.flags), 0);
  }
  // With wrap the search goes round once and finds the first again.
  Doc d({"ab", "ab"});
  ASSERT_EQ(EdiFind(d.doc, "ab", kFwd), 1);
  ASSERT_EQ(EdiFind(d.doc, "ab", kFwd), 1);
  ASSERT_EQ(EdiFind(d.doc, "ab", kFwd | kWrap), 1);
  EXPECT_EQ(d.doc->curLine, 0);
}

// An empty text would match everywhere: it is refused and nothing changes.
TEST(EdiFind, EmptyTextIsRefused) {
  Doc d({"abc", "abc"});
  // The caret is placed away from the origin so that a search that moved it would show.
  d.caret(1, 1);
  EXPECT_EQ(EdiFind(d.doc, "", kFwd | kWrap), 0);
  EXPECT_EQ(EdiFind(d.doc, nullptr, kFwd), 0);
  EXPECT_EQ(d.doc->curLine, 1);
  EXPECT_EQ(d.doc->caretCol, 1);
  EXPECT_EQ(EdiReplaceAll(d.doc, "", "x", kFwd), 0);
  EXPECT_EQ(allLines(d.doc), (Lines{"abc", "abc"}));
  EXPECT_FALSE(d.modified());
  EXPECT_EQ(EdiFindAndMarkAll(d.doc, "", 0, EDI_MARK_FOUND), 0);
}

// ---- replace ------------------------------------------------------------------------------------

TEST(EdiFind, ReplaceTheFoundSelection) {
  Doc d({"one two one"});
  EXPECT_EQ(EdiReplace(d.doc, "x"), 0);  // nothing found yet
  ASSERT_EQ(EdiFind(d.doc, "two", kFwd), 1);
  EXPECT_EQ(EdiReplace(d.doc, "three"), 1);
  EXPECT_EQ(allLines(d.doc), Lines{"one three one"});
  // "two" began at column 4 and "three" has 5 characters, so the caret stands at 4 + 5 = 9, just
  // behind the inserted text.
  EXPECT_EQ(d.doc->caretCol, 9);
  EXPECT_FALSE(EdiIsSelection(d.doc));
  EXPECT_TRUE(d.modified());
  EXPECT_EQ(EdiReplace(d.doc, "x"), 0);  // the selection went with the replace

  // A selection not made by find is not replaced.
  Doc e({"abc"});
  ediStateSet(e.doc, EDI_STATE_SELECTION | EDI_STATE_SEL_STREAM);
  e.doc->selStartCol = 0;
  e.doc->selEndCol = 1;
  EXPECT_EQ(EdiReplace(e.doc, "x"), 0);
  EXPECT_EQ(allLines(e.doc), Lines{"abc"});

  // A match whose bytes include a tab is replaced as the bytes it is.
  Doc t({"x\t\tyz", "q"});
  // With tabs of 4 the match covers display columns 1 to 8 but only bytes 1 to 3. The replace has
  // to turn columns back into bytes; taking the column distance as a length would eat the "z" as
  // well.
  ASSERT_EQ(EdiFind(t.doc, "\t\ty", kFwd), 1);
  EXPECT_EQ(EdiReplace(t.doc, "-"), 1);
  EXPECT_EQ(allLines(t.doc), (Lines{"x-z", "q"}));
}

// A line holds at most 512 bytes. The text is 510 + 2 = 512 bytes long, so three bytes in place of
// "xy" would make 513 and are refused, while two keep it at 512.
TEST(EdiFind, ReplaceThatWouldOverflowALineIsRefused) {
  Doc d({rep('a', 510) + "xy"});
  ASSERT_EQ(EdiFind(d.doc, "xy", kFwd), 1);
  EXPECT_EQ(EdiReplace(d.doc, "123"), 0);
  EXPECT_TRUE(d.found());  // the selection stays
  EXPECT_EQ(d.doc->selStartCol, 510);
  EXPECT_EQ(allLines(d.doc), Lines{rep('a', 510) + "xy"});
  EXPECT_FALSE(d.modified());
  EXPECT_EQ(EdiReplace(d.doc, "12"), 1);  // 512 fits
  EXPECT_EQ(allLines(d.doc), Lines{rep('a', 510) + "12"});
  // A replacement holding a line break is refused.
  ASSERT_EQ(EdiFind(d.doc, "a", kFwd | kWrap), 1);
  EXPECT_EQ(EdiReplace(d.doc, "1\r\n2"), 0);
  EXPECT_EQ(allLines(d.doc), Lines{rep('a', 510) + "12"});
}

TEST(EdiFind, NoEditAndHexViewRefuseReplace) {
  for (DWORD bit : {EDI_STATE_NOEDIT, EDI_STATE_BINARY}) {
    Doc d({"abc abc"});
    ASSERT_EQ(EdiFind(d.doc, "abc", kFwd), 1);
    // The bit is set only after the find, so a valid find selection exists and the refusal comes
    // from the bit alone.
    ediStateSet(d.doc, bit);
    EXPECT_EQ(EdiReplace(d.doc, "x"), 0);
    EXPECT_EQ(EdiReplaceAll(d.doc, "abc", "x", 0), 0);
    EXPECT_EQ(allLines(d.doc), Lines{"abc abc"});
    EXPECT_EQ(EdiFind(d.doc, "abc", kFwd), 1);  // finding stays possible
  }
}

// ---- replace-all --------------------------------------------------------------------------------

struct ReplaceAllCase {
  const char* name;
  Lines lines;
  const char* text;
  const char* repl;
  DWORD flags;
  int count;
  Lines after;
};

TEST(EdiFind, ReplaceAll) {
  const ReplaceAllCase cases[] = {
      {"one letter by two doubles each once", {"banana", "a"}, "a", "aa", 0, 4, {"baanaanaa", "aa"}},
      {"by nothing", {"a-b-c"}, "-", "", 0, 2, {"abc"}},
      {"case folded", {"Foo foo FOO"}, "foo", "x", 0, 3, {"x x x"}},
      {"match case", {"Foo foo FOO"}, "foo", "x", kCase, 1, {"Foo x FOO"}},
      {"whole words", {"int print int_x int"}, "int", "long", kWord, 2, {"long print int_x long"}},
      {"wrap and backward flags are ignored", {"ab", "ab"}, "ab", "c", kWrap, 2, {"c", "c"}},
      {"no occurrence", {"abc"}, "z", "y", 0, 0, {"abc"}},
  };
  for (const ReplaceAllCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.lines);
    // The caret starts on the last line, which shows that occurrences before it are replaced too
    // and that its position is restored afterwards.
    d.caret(static_cast<int>(c.lines.size()) - 1, 1);
    EXPECT_EQ(EdiReplaceAll(d.doc, c.text, c.repl, c.flags), c.count);
    EXPECT_EQ(allLines(d.doc), c.after);
    EXPECT_EQ(d.modified(), c.count > 0);
    EXPECT_EQ(d.doc->curLine, static_cast<LONG>(c.lines.size()) - 1);  // the caret is put back
    EXPECT_EQ(d.doc->caretCol, 1);
    EXPECT_FALSE(EdiIsSelection(d.doc));
  }
}

// Occurrences whose replacement would make their line too long are skipped; the others count.
TEST(EdiFind, ReplaceAllSkipsWhatWouldOverflowALine) {
  // The first line is already 512 bytes long, so "123" for "ab" would make 513; it stays as it is
  // and is left out of the count of 2.
  Doc d({rep('x', 510) + "ab", "ab", "zab"});
  EXPECT_EQ(EdiReplaceAll(d.doc, "ab", "123", 0), 2);
  EXPECT_EQ(allLines(d.doc), (Lines{rep('x', 510) + "ab", "123", "z123"}));
  // Growth that fits on a long line still happens until the line is full.
  Doc e({rep('x', 508) + "aaa"});
  // 508 + 3 = 511 bytes: the first replacement fills the line to 512, and the two remaining
  // letters are skipped.
  EXPECT_EQ(EdiReplaceAll(e.doc, "a", "aa", 0), 1);
  EXPECT_EQ(allLines(e.doc), Lines{rep('x', 508) + "aaaa"});
}

TEST(EdiFind, ReplaceAllInsideTheSelection) {
  struct Case {
    const char* name;
    DWORD kind;
    // Start line, start column, end line and end column, with both ends inclusive.
    int sl, sc, el, ec;
    int count;
    Lines after;
  };
  const Lines start = {"a a a a", "a a a a", "a a a a", "a a a a"};
  const Case cases[] = {
      {"stream", EDI_STATE_SEL_STREAM, 0, 3, 2, 2, 2 + 4 + 2, {"a a bb bb", "bb bb bb bb", "bb bb a a", "a a a a"}},
      {"column", EDI_STATE_SEL_COLUMN, 1, 2, 2, 4, 4, {"a a a a", "a bb bb a", "a bb bb a", "a a a a"}},
      {"line", EDI_STATE_SEL_LINE, 3, 0, 3, 511, 4, {"a a a a", "a a a a", "a a a a", "bb bb bb bb"}},
      {"find selection", EDI_STATE_SEL_FIND, 0, 2, 0, 2, 1, {"a bb a a", "a a a a", "a a a a", "a a a a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(start);
    ediStateSet(d.doc, EDI_STATE_SELECTION | c.kind);
    d.doc->selStartLine = c.sl;
    d.doc->selStartCol = c.sc;
    d.doc->selEndLine = c.el;
    d.doc->selEndCol = c.ec;
    EXPECT_EQ(EdiReplaceAll(d.doc, "a", "bb", EDI_FIND_INSEL), c.count);
    EXPECT_EQ(allLines(d.doc), c.after);
  }
  Doc d(start);
  // Without a selection the flag means nothing to replace, not the whole document.
  EXPECT_EQ(EdiReplaceAll(d.doc, "a", "b", EDI_FIND_INSEL), 0);  // no selection
  EXPECT_EQ(allLines(d.doc), start);
}

// ---- mark-all -----------------------------------------------------------------------------------

// The count of lines holding an occurrence (each line once); the marks themselves are set by
// EdiMarkLine.
TEST(EdiFind, MarkAllCountsLines) {
  // Matching with folded case takes every line but "bar"; match case drops "Foo", and whole word
  // also drops "xfoo" and "food". The second call still counts 3 lines the first one had matched,
  // so the result is the lines matched by that call, not the lines newly marked.
  Doc d({"foo foo", "bar", "xfoo", "Foo", "food"});
  d.caret(1, 2);
  EXPECT_EQ(EdiFindAndMarkAll(d.doc, "foo", 0, EDI_MARK_FOUND), 4);
  EXPECT_EQ(EdiFindAndMarkAll(d.doc, "foo", kCase, EDI_MARK_FOUND), 3);
  EXPECT_EQ(EdiFindAndMarkAll(d.doc, "foo", kCase | kWord, EDI_MARK_FOUND), 1);
  EXPECT_EQ(EdiFindAndMarkAll(d.doc, "zzz", 0, EDI_MARK_FOUND), 0);
  EXPECT_EQ(d.doc->curLine, 1);
  EXPECT_EQ(d.doc->caretCol, 2);
}

// ---- words --------------------------------------------------------------------------------------

TEST(EdiFind, CurrentWord) {
  // The result and the text are separate answers: a blank under the caret gives 1 with an empty
  // word, a caret past the line's end gives 0, and the buffer is a terminated string either way.
  // The size includes the terminator, so 4 leaves room for "abc".
  struct Case {
    const char* name;
    const char* text;
    int col;
    DWORD kind;  // a one-line selection of this kind from column 2 to 5, or none
    int size;
    int result;
    const char* word;
  };
  const Case cases[] = {
      {"identifier around the caret", "x = foo_bar1;", 6, 0, 64, 1, "foo_bar1"},
      {"from the caret on its first byte", "foo bar", 4, 0, 64, 1, "bar"},
      {"on a blank: empty", "foo bar", 3, 0, 64, 1, ""},
      {"past the end", "foo", 5, 0, 64, 0, ""},
      {"cut to the size", "abcdefgh", 0, 0, 4, 1, "abc"},
      {"a one-line selection", "0123456789", 0, EDI_STATE_SEL_STREAM, 64, 1, "2345"},
      {"a selection past the end", "01", 0, EDI_STATE_SEL_COLUMN, 64, 1, ""},
      {"a line selection", "whole line", 0, EDI_STATE_SEL_LINE, 64, 1, "whole line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d({"other", c.text});
    d.caret(1, c.col);
    if (c.kind) {
      ediStateSet(d.doc, EDI_STATE_SELECTION | c.kind);
      d.doc->selStartLine = d.doc->selEndLine = 1;
      d.doc->selStartCol = c.kind == EDI_STATE_SEL_LINE ? 0 : 2;
      d.doc->selEndCol = c.kind == EDI_STATE_SEL_LINE ? 511 : 5;
      // The caret moves to the line "other", so the expected word can only come from the
      // selection.
      d.caret(0, 0);
    }
    LONG cur = d.doc->curLine;
    char out[64];
    // The filler makes a buffer left unwritten or without its terminator fail the comparison.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(EdiGetCurrentWord(d.doc, out, c.size), c.result);
    EXPECT_STREQ(out, c.word);
    EXPECT_EQ(d.doc->curLine, cur);
  }
  char out[4] = "xx";
  EXPECT_EQ(EdiGetCurrentWord(nullptr, out, 4), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(EdiGetCurrentWord(nullptr, out, 0), 0);
}

// Points of the text window: the geometry comes from the gutter, the line height and the
// character width.
TEST(EdiFind, WordAndLineColumnAtPoint) {
  Doc d({"first line", "  foo_1 + bar", "\tz"});
  // The view's size and scroll position are set by hand because the point functions calculate from
  // these fields.
  d.doc->clientWidth = 800;
  d.doc->clientHeight = 400;
  d.doc->firstLine = 0;
  d.doc->firstCol = 0;
  const int g = ediGutterWidth(d.doc), lh = ediLineHeight(), cw = ediCharWidth();
  int line = -1, col = -1;
  // The point lies one pixel inside the cell of column 3 and two pixels below the top of row 1.
  EXPECT_EQ(EdiGetLineColAtPoint(d.doc, g + 3 * cw + 1, lh + 2, &line, &col), 1);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(col, 3);
  EXPECT_EQ(EdiGetLineColAtPoint(d.doc, 900, 10, &line, &col), 0);
  EXPECT_EQ(EdiGetLineColAtPoint(d.doc, 10, -1, &line, &col), 0);

  struct Case {
    int col, row;
    int result;
    const char* word;
    int firstCol;  // of the word
  };
  // In row 1 "foo_1" covers columns 2 to 6 and "bar" starts at 10; in row 2 the tab fills columns
  // 0 to 3 and "z" is at 4. Unlike EdiGetCurrentWord, a blank, a "+", a tab or a point beyond the
  // text gives 0 here.
  const Case cases[] = {
      {4, 1, 1, "foo_1", 2}, {2, 1, 1, "foo_1", 2}, {6, 1, 1, "foo_1", 2}, {7, 1, 0, "", 0},
      {8, 1, 0, "", 0},      {10, 1, 1, "bar", 10}, {4, 2, 1, "z", 4},    {1, 2, 0, "", 0},
      {0, 5, 0, "", 0},      {20, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "col " << c.col << " row " << c.row);
    char out[32] = "unchanged";
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(EdiGetWordAtPoint(d.doc, g + c.col * cw + 1, c.row * lh + 1, out, sizeof out, &r), c.result);
    if (!c.result) continue;
    EXPECT_STREQ(out, c.word);
    EXPECT_EQ(r.left, g + c.firstCol * cw);
    EXPECT_EQ(r.right, r.left + static_cast<LONG>(std::strlen(c.word)) * cw);
    EXPECT_EQ(r.top, c.row * lh + lh);  // the word's lower-left corner first
    EXPECT_EQ(r.bottom, c.row * lh);
    // Looking up a word in another row must not move the current line.
    EXPECT_EQ(d.doc->curLine, 0);
  }
  char out[8];
  RECT r;
  // This point lies on the word "first", so the 0 is due to the missing rectangle, and in the next
  // call to the missing document.
  EXPECT_EQ(EdiGetWordAtPoint(d.doc, g + 1, 1, out, sizeof out, nullptr), 0);
  EXPECT_EQ(EdiGetWordAtPoint(nullptr, g + 1, 1, out, sizeof out, &r), 0);
  // A view scrolled right: the rectangle starts left of the text, not below 0.
  d.doc->firstCol = 4;
  // With firstCol 4 the point falls on column 4, inside "foo_1", which begins at column 2. Its
  // left edge would be g + (2 - 4) * cw, which is limited to 0 when the gutter is narrower than
  // two characters.
  EXPECT_EQ(EdiGetWordAtPoint(d.doc, g + 1, lh + 1, out, sizeof out, &r), 1);
  EXPECT_STREQ(out, "foo_1");
  EXPECT_EQ(r.left, g - 2 * cw > 0 ? g - 2 * cw : 0);
}
