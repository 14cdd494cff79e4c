// Selections and the block edits on windowless documents: selection geometry, the toggles, clear,
// copy, cut, paste (with its classification of the clipboard text), delete line and rest of line,
// case change, untabify and stripping trailing white space; the line limit and the joined bit of
// long file lines; and the line operations each edit records for undo.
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

const DWORD kColumn = EDI_STATE_SEL_COLUMN, kLine = EDI_STATE_SEL_LINE, kStream = EDI_STATE_SEL_STREAM;

// A line that does not exist reads as having no flags, so a test that could meet a missing line
// should check the lines as well.
WORD flagsOf(EdiDoc* doc, int line) {
  EdiLine* n = doc->head.next;
  for (int i = 0; i < line && n; i++) n = n->next;
  return n ? n->flags : 0;
}

// Replaces all the flags of the line and does not add to them, without recording an undo step. The
// line must exist, since the node is used unchecked after the walk.
void setFlags(EdiDoc* doc, int line, WORD flags) {
  EdiLine* n = doc->head.next;
  for (int i = 0; i < line && n; i++) n = n->next;
  n->flags = flags;
}

struct Doc {
  EdiDoc* doc = EdiOpenWindow("test", NULL, NULL);
  explicit Doc(const Lines& lines = {""}) {
    // The tab size is global, so each document starts from 4 even when an earlier test left
    // another value. A test that wants a different size has to set it after constructing its Doc.
    EdiSetTabSize(4);
    edtest::fill(doc, lines);
    EdiGoLine(doc, 0);
    // Filling the document counts as an edit. Clearing the bit afterwards makes modified() tell
    // only what the operation under test did.
    ediStateClear(doc, EDI_STATE_MODIFIED);
  }
  ~Doc() { EdiFileClose(doc); }
  // The destructor closes the document, so a copy would close it twice.
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  void caret(int line, int col) {
    EdiGoLine(doc, line);
    // Written after EdiGoLine, so the given column stands as it is, even inside a tab or past the
    // end of the line. Several tests need just such a caret.
    doc->caretCol = col;
  }
  // Sets the state a user's selection would leave: the anchor at the start, the caret at the end.
  // Both ends are included, and an end column of 511, the last of a 512-byte line, means up to the
  // end of the line. Nothing is put in order here.
  void select(DWORD kind, int sl, int sc, int el, int ec) {
    ediStateClear(doc, EDI_STATE_SEL_ALL);
    ediStateSet(doc, EDI_STATE_SELECTION | kind);
    doc->selStartLine = doc->anchorLine = sl;
    doc->selStartCol = doc->anchorCol = sc;
    doc->selEndLine = el;
    doc->selEndCol = ec;
    caret(el, ec);
  }
  bool modified() const { return ediHas(doc, EDI_STATE_MODIFIED); }
  bool selected() const { return ediHas(doc, EDI_STATE_SELECTION); }
};

// The clipboard, opened without an owner window.
void setClipboard(const std::string& text) {
  ASSERT_TRUE(OpenClipboard(NULL));
  EmptyClipboard();
  // One byte more than the text, for the NUL that CF_TEXT ends with.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  // From here on the clipboard owns the block, so it is not freed.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

std::string clipboard() {
  if (!OpenClipboard(NULL)) return "<not open>";
  // The bracketed texts keep a clipboard without text, or one that did not open, apart from one
  // that holds an empty string; a failed comparison then shows which it was.
  std::string out = "<none>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    // Reads up to the NUL but never past the block, so a block without a terminator is handled
    // too.
    out.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

std::string rep(char c, size_t n) { return std::string(n, c); }

}  // namespace

// ---- selection geometry -------------------------------------------------------------------------

struct ExtendCase {
  const char* name;
  DWORD kind;
  int anchorLine, anchorCol, caretLine, caretCol;
  // The expected result is ordered whichever way the caret moved. A column block orders lines and
  // columns separately, so anchor (2, 5) and caret (0, 1) give (0, 1) to (2, 5).
  int startLine, startCol, endLine, endCol;
};

TEST(EdiSelection, ExtendToTheCaretByKind) {
  // Line 0: "a\tcd": the tab spans columns 1-3, c at 4.
  const ExtendCase cases[] = {
      {"column block normalised", kColumn, 2, 5, 0, 1, 0, 1, 2, 5},
      {"line kind whole lines", kLine, 2, 3, 1, 0, 1, 0, 2, 511},
      {"stream on one line", kStream, 1, 4, 1, 1, 1, 1, 1, 4},
      {"stream forward over lines", kStream, 0, 3, 2, 1, 0, 3, 2, 1},
      {"stream backward over lines", kStream, 2, 1, 0, 3, 0, 3, 2, 1},
      {"caret inside a tab to the right: its whole span", kStream, 0, 0, 0, 2, 0, 0, 0, 3},
      {"caret inside a tab to the left: from its start", kStream, 0, 5, 0, 2, 0, 1, 0, 5},
      {"caret on a tab's first column", kStream, 0, 5, 0, 1, 0, 1, 0, 5},
      {"caret past the end of a line ending in a tab", kStream, 3, 0, 3, 6, 3, 0, 3, 6},
      {"find selection behaves as a stream", 0, 0, 1, 1, 2, 0, 1, 1, 2},
  };
  for (const ExtendCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d({"a\tcd", "0123456", "xyz", "b\t"});
    ediStateClear(d.doc, EDI_STATE_SEL_ALL);
    // Only the kind is set. The selection bit itself has to come from ediExtendSelection, which is
    // checked first below.
    ediStateSet(d.doc, c.kind);
    d.doc->anchorLine = c.anchorLine;
    d.doc->anchorCol = c.anchorCol;
    d.caret(c.caretLine, c.caretCol);
    // A caret inside a tab takes in the whole tab. With the tab on columns 1 to 3 and the caret at
    // 2, an anchor at 0 moves the end to 3, and an anchor at 5 moves the start to 1.
    ediExtendSelection(d.doc);
    EXPECT_TRUE(d.selected());
    EXPECT_EQ(d.doc->selStartLine, c.startLine);
    EXPECT_EQ(d.doc->selStartCol, c.startCol);
    EXPECT_EQ(d.doc->selEndLine, c.endLine);
    EXPECT_EQ(d.doc->selEndCol, c.endCol);
  }
}

TEST(EdiSelection, InSelectionFollowsThePaintedGeometry) {
  struct Probe {
    DWORD kind;
    int line, col;
    bool in;
  };
  // Selection from line 1 column 3 to line 3 column 2.
  const Probe probes[] = {
      {kStream, 1, 2, false}, {kStream, 1, 3, true},  {kStream, 1, 400, true}, {kStream, 2, 0, true},
      {kStream, 3, 2, true},  {kStream, 3, 3, false}, {kStream, 0, 5, false},  {kStream, 4, 0, false},
      {kColumn, 2, 2, true},  {kColumn, 2, 3, true},  {kColumn, 2, 1, false},  {kColumn, 1, 2, true},
      {kColumn, 3, 3, true},  {kLine, 1, 0, true},    {kLine, 3, 100, true},   {kLine, 4, 0, false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "kind " << p.kind << " line " << p.line << " col " << p.col);
    Doc d({"a", "b", "c", "d", "e"});
    // A column block needs its left column first, so the corners are given as columns 2 to 3. The
    // stream and line kinds run from (1, 3) to (3, 2), where the end column may be the smaller
    // one.
    if (p.kind == kColumn)
      d.select(p.kind, 1, 2, 3, 3);
    else
      d.select(p.kind, 1, 3, 3, 2);
    EXPECT_EQ(ediInSelection(d.doc, p.line, p.col), p.in);
  }
  Doc d({"abc"});
  // Without the selection bit no position is inside, not even the very first.
  EXPECT_FALSE(ediInSelection(d.doc, 0, 0));
}

TEST(EdiSelection, TogglesAndSelectAll) {
  Doc d({"one", "two", "three"});
  d.caret(1, 2);
  EdiHiliteColumn(d.doc);
  EXPECT_TRUE(EdiIsSelection(d.doc));
  EXPECT_TRUE(ediHas(d.doc, kColumn));
  // A new column selection is one column wide, at the caret: its start, end and anchor are all
  // column 2.
  EXPECT_EQ(d.doc->selStartCol, 2);
  EXPECT_EQ(d.doc->selEndCol, 2);
  EXPECT_EQ(d.doc->anchorCol, 2);
  EXPECT_EQ(d.doc->selStartLine, 1);
  EdiHiliteLine(d.doc);  // a selection exists: it is removed, nothing else
  EXPECT_FALSE(EdiIsSelection(d.doc));
  EdiHiliteLine(d.doc);
  EXPECT_TRUE(ediHas(d.doc, kLine));
  EXPECT_EQ(d.doc->selStartCol, 0);
  EXPECT_EQ(d.doc->selEndCol, 511);
  EdiSelectionOff(d.doc);
  EXPECT_FALSE(EdiIsSelection(d.doc));
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_SEL_ALL));

  EdiSelectAll(d.doc);
  EXPECT_TRUE(ediHas(d.doc, kStream | EDI_STATE_SELECTION));
  EXPECT_EQ(d.doc->selStartLine, 0);
  EXPECT_EQ(d.doc->selStartCol, 0);
  EXPECT_EQ(d.doc->selEndLine, 2);
  EXPECT_EQ(d.doc->selEndCol, 511);
  // The end column 511 lies past every text, so the last line counts as whole and gets a line
  // break too.
  EdiCopy(d.doc);
  EXPECT_EQ(clipboard(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(EdiIsSelection(nullptr), 0);
}

TEST(EdiSelection, CurrentWord) {
  struct Case {
    const char* text;
    int caretCol;
    // Kept apart from selected because the call returns 1 also when the caret is on a blank with
    // no word right after it, and then nothing is selected. Only a caret past the end of the text
    // gives 0.
    int result;
    bool selected;
    int startCol, endCol;
  };
  const Case cases[] = {
      {"foo bar_1 baz", 5, 1, true, 4, 8},   // inside a word: the whole word
      {"foo bar_1 baz", 4, 1, true, 4, 8},   // on its first byte
      {"foo bar_1 baz", 3, 1, true, 4, 8},   // on a blank: the word right after it
      {"foo  bar", 3, 1, false, 0, 0},       // no word right after: no selection
      {"foo", 3, 0, false, 0, 0},            // past the end
      {"\tab", 5, 1, true, 4, 5},            // columns after a tab
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " @" << c.caretCol);
    Doc d({c.text});
    // An older line selection is in place first, so the cases without a word also show that the
    // call removes it.
    d.select(kLine, 0, 0, 0, 511);
    d.caret(0, c.caretCol);
    EXPECT_EQ(EdiHiliteCurrentWord(d.doc), c.result);
    EXPECT_EQ(d.selected(), c.selected);
    if (c.selected) {
      EXPECT_TRUE(ediHas(d.doc, kColumn));
      EXPECT_EQ(d.doc->selStartCol, c.startCol);
      EXPECT_EQ(d.doc->selEndCol, c.endCol);
    }
  }
}

// ---- copy -------------------------------------------------------------------------------------

struct CopyCase {
  const char* name;
  Lines lines;
  DWORD kind;
  // A stream that reaches the last byte of its last line takes that line's break along: "world" up
  // to column 4 ends in CR LF. One that stops earlier, as columns 1 to 3 of "abcdef", has no final
  // break.
  int sl, sc, el, ec;
  const char* clip;
};

TEST(EdiSelection, CopyTexts) {
  // A column copy has the same width in every row and no final break. Columns 2 to 4 of "g" give
  // three blanks and of "hijk" give "jk" and one blank. In "a\tbc" columns 2 and 3 belong to the
  // tab and are copied as blanks before the b.
  const CopyCase cases[] = {
      {"column over short lines, blanks for missing bytes", {"abcdef", "g", "hijk"}, kColumn, 0, 2, 2, 4,
       "cde\r\n   \r\njk "},
      {"column starting inside a tab", {"a\tbc", "xxxxxxx"}, kColumn, 0, 2, 1, 4, "  b\r\nxxx"},
      {"stream from the middle of a line to the end of the next", {"hello", "world", "x"}, kStream, 0, 2, 1, 4,
       "llo\r\nworld\r\n"},
      {"stream over three lines", {"abc", "def", "ghi"}, kStream, 0, 1, 2, 0, "bc\r\ndef\r\ng"},
      {"stream from a line's end keeps its break", {"abc", "def"}, kStream, 0, 3, 1, 1, "\r\nde"},
      {"one line part", {"abcdef"}, kStream, 0, 1, 0, 3, "bcd"},
      {"one whole line ends with its break", {"abc", "d"}, kStream, 0, 0, 0, 2, "abc\r\n"},
      {"line kind", {"abc", "", "de"}, kLine, 0, 0, 1, 511, "abc\r\n\r\n"},
      {"find selection", {"xx find yy"}, EDI_STATE_SEL_FIND, 0, 3, 0, 6, "find"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.lines);
    d.select(c.kind, c.sl, c.sc, c.el, c.ec);
    // A known text tells a copy that wrote nothing from one that wrote the wrong thing.
    setClipboard("sentinel");
    EXPECT_EQ(EdiCopy(d.doc), 1);
    EXPECT_EQ(clipboard(), c.clip);
    EXPECT_FALSE(d.selected());
    EXPECT_EQ(allLines(d.doc), c.lines);
    EXPECT_FALSE(d.modified());
  }
}

TEST(EdiSelection, CopyOfNothingLeavesTheClipboardAlone) {
  Doc d({"abc", "def"});
  setClipboard("sentinel");
  EXPECT_EQ(EdiCopy(d.doc), 0);  // no selection
  // The selection lies wholly past the three bytes of the line. The call still succeeds and ends
  // the selection, but the clipboard keeps its content and is not emptied.
  d.select(kStream, 0, 5, 0, 8);  // one line, past its end: no text
  EXPECT_EQ(EdiCopy(d.doc), 1);
  EXPECT_FALSE(d.selected());
  EXPECT_EQ(clipboard(), "sentinel");
}

// ---- clear --------------------------------------------------------------------------------------

struct ClearCase {
  const char* name;
  Lines lines;
  DWORD kind;
  int sl, sc, el, ec;
  Lines after;
  int caretLine, caretCol;
};

TEST(EdiSelection, ClearByKind) {
  // A stream keeps the first line up to the start column and appends what follows the end column
  // of the last line: "abc" from "abcdef" and "z" from "xyz" give "abcz". A column block removes
  // only characters that start inside it, so a tab begun before the block stays. Clearing every
  // line leaves one empty line, as a document is never without one.
  const ClearCase cases[] = {
      {"stream line 2 col 3 to line 4 col 1", {"l0", "l1", "abcdef", "middle", "xyz", "l5"}, kStream, 2, 3, 4, 1,
       {"l0", "l1", "abcz", "l5"}, 2, 3},
      {"three lines: column 1 of the second to column 0 of the last", {"first", "second", "third"}, kStream, 1, 1,
       2, 0, {"first", "shird"}, 1, 1},
      {"stream from column 0 keeps only the rest of the last line", {"abc", "def", "ghi"}, kStream, 0, 0, 1, 1,
       {"f", "ghi"}, 0, 0},
      {"stream to the last byte deletes the last line", {"abc", "def", "ghi"}, kStream, 0, 1, 1, 2, {"a", "ghi"}, 0,
       1},
      {"stream within one line is a column", {"abcdef", "x"}, kStream, 0, 1, 0, 3, {"aef", "x"}, 0, 1},
      {"column block; short lines stay", {"abcdef", "a", "abcdef"}, kColumn, 0, 2, 2, 3, {"abef", "a", "abef"}, 0, 2},
      {"column starting inside a tab keeps the tab", {"a\tbcd"}, kColumn, 0, 2, 0, 4, {"a\tcd"}, 0, 2},
      {"line kind", {"a", "b", "c", "d"}, kLine, 1, 0, 2, 511, {"a", "d"}, 1, 0},
      {"line kind at the end", {"a", "b", "c"}, kLine, 1, 0, 2, 511, {"a"}, 0, 0},
      {"every line", {"a", "b", "c"}, kLine, 0, 0, 2, 511, {""}, 0, 0},
      {"select-all", {"a", "b\tc", "d"}, kStream, 0, 0, 2, 511, {""}, 0, 0},
  };
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.lines);
    d.select(c.kind, c.sl, c.sc, c.el, c.ec);
    EXPECT_EQ(EdiClear(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), c.after);
    // The caret goes to the start of the removed part. When the last lines of the document are
    // deleted, it goes to the line that is now last.
    EXPECT_EQ(d.doc->curLine, c.caretLine);
    EXPECT_EQ(d.doc->caretCol, c.caretCol);
    EXPECT_FALSE(d.selected());
    EXPECT_TRUE(d.modified());
    // The counter is kept apart from the list, so it is compared with the lines actually found.
    EXPECT_EQ(d.doc->lineCount, static_cast<LONG>(c.after.size()));
  }
  Doc d({"abc"});
  EXPECT_EQ(EdiClear(d.doc), 0);  // no selection
  EXPECT_FALSE(d.modified());
}

// The line that receives the rest of the last line ends as the last line did: with its joined
// bit (the file line went on in the next line) or without it.
TEST(EdiSelection, StreamClearKeepsTheLastLinesJoinedBit) {
  struct Case {
    const char* name;
    WORD firstFlags, lastFlags;
    int sc, ec;
    WORD expected;
  };
  // With start column 2 and end column 1 the result is "ab" plus "ijkl". End column 5 takes all of
  // "ghijkl", yet its joined bit has to survive, because "next" now continues the line that is
  // left. With start column 0 the last line's own node stays.
  const Case cases[] = {
      {"last joined, rest appended", 0, EDI_LINE_JOINED, 2, 1, EDI_LINE_JOINED},
      {"last joined, deleted whole", 0, EDI_LINE_JOINED, 2, 5, EDI_LINE_JOINED},
      {"first joined, last not", EDI_LINE_JOINED, 0, 2, 1, 0},
      {"from column 0 the last line stays itself", 0, EDI_LINE_JOINED, 0, 1, EDI_LINE_JOINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d({"abcdef", "mid", "ghijkl", "next"});
    // The extra flag bit makes sure the check looks at the joined bit alone and does not need the
    // flags as a whole to match.
    setFlags(d.doc, 0, c.firstFlags | 0x0100);
    setFlags(d.doc, 2, c.lastFlags);
    d.select(kStream, 0, c.sc, 2, c.ec);
    ASSERT_EQ(EdiClear(d.doc), 1);
    EXPECT_EQ(flagsOf(d.doc, 0) & EDI_LINE_JOINED, c.expected);
    EXPECT_EQ(allLines(d.doc).back(), "next");
  }
}

// Joining the first line's start with the last line's rest can exceed a line: the text is kept
// whole, as pieces of a line flagged joined.
TEST(EdiSelection, StreamClearLongerThanALineKeepsEveryByte) {
  std::string a = rep('a', 400) + "XX", b = "YY" + rep('b', 300);
  Doc d({a, b, "end"});
  // Removes XX and YY. The 400 and 300 bytes left make 700, so the first piece holds 512, flagged
  // joined, and the second the remaining 188, which ends the file line and is not flagged.
  d.select(kStream, 0, 400, 1, 1);
  ASSERT_EQ(EdiClear(d.doc), 1);
  Lines l = allLines(d.doc);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0] + l[1], rep('a', 400) + rep('b', 300));
  EXPECT_EQ(l[0].size(), 512u);
  EXPECT_EQ(flagsOf(d.doc, 0) & EDI_LINE_JOINED, EDI_LINE_JOINED);
  EXPECT_EQ(flagsOf(d.doc, 1) & EDI_LINE_JOINED, 0);
  EXPECT_EQ(l[2], "end");
}

// ---- cut ----------------------------------------------------------------------------------------

TEST(EdiSelection, CutCopiesThenClears) {
  Doc d({"hello", "world"});
  // Takes "ello" from the first line and "wor" from the second, and leaves "h" and "ld" to be
  // joined. The second line's last byte is not selected, so the clipboard text has no final break.
  d.select(kStream, 0, 1, 1, 2);
  setClipboard("sentinel");
  EXPECT_EQ(EdiCut(d.doc), 1);
  EXPECT_EQ(clipboard(), "ello\r\nwor");
  EXPECT_EQ(allLines(d.doc), Lines{"hld"});
  EXPECT_FALSE(d.selected());
  EXPECT_TRUE(d.modified());
}

// ---- paste --------------------------------------------------------------------------------------

struct PasteCase {
  const char* name;
  Lines lines;
  int line, col;
  std::string clip;
  Lines after;
  int caretLine, caretCol;
};

TEST(EdiSelection, PasteByClassification) {
  // The kind of paste follows from the text. In these cases a non-empty first line and a final
  // break mean whole lines, put above the current one; lines of equal length without a final break
  // mean a column; the rest, including text that starts with an empty line, is a stream.
  const PasteCase cases[] = {
      {"whole lines above the current one", {"a", "b", "c"}, 1, 1, "x\r\ny\r\n", {"a", "x", "y", "b", "c"}, 3, 1},
      {"whole lines at line 0: no extra empty line", {"a", "b"}, 0, 0, "x\r\ny\r\n", {"x", "y", "a", "b"}, 2, 0},
      {"LF breaks", {"a"}, 0, 0, "x\ny\n", {"x", "y", "a"}, 2, 0},
      {"CR breaks", {"a"}, 0, 0, "x\ry\r", {"x", "y", "a"}, 2, 0},
      {"LF CR breaks", {"a"}, 0, 0, "x\n\ry\n\r", {"x", "y", "a"}, 2, 0},
      {"CR CR is two breaks", {"a"}, 0, 0, "x\r\ry\r", {"x", "", "y", "a"}, 3, 0},
      {"three equal lines without a final break: a column", {"abcd", "efgh", "ijkl", "mnop"}, 0, 2,
       "12\r\n34\r\n56", {"ab12cd", "ef34gh", "ij56kl", "mnop"}, 3, 2},
      {"column over short lines pads them", {"abcd", "e", ""}, 0, 3, "1\r\n2\r\n3", {"abc1d", "e  2", "   3", " "}, 3,
       3},
      {"one word into the last line adds a line of one blank", {"first", "last"}, 1, 2, "XY",
       {"first", "laXYst", " "}, 2, 2},
      {"stream of two lines", {"abcd", "z"}, 0, 2, "12\r\n345", {"ab12", "345cd", "z"}, 1, 3},
      {"stream with an empty first line", {"abcd"}, 0, 2, "\r\nxy", {"ab", "xycd"}, 1, 2},
      {"stream ending with a break", {"abcd"}, 0, 2, "\r\nxy\r\n", {"ab", "xy", "cd"}, 2, 2},
      {"stream past the line's end pads it", {"ab"}, 0, 4, "1\r\n22", {"ab  1", "22"}, 1, 2},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(c.lines);
    d.caret(c.line, c.col);
    setClipboard(c.clip);
    EXPECT_EQ(EdiPaste(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), c.after);
    EXPECT_EQ(d.doc->curLine, c.caretLine);
    EXPECT_EQ(d.doc->caretCol, c.caretCol);
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.doc->lineCount, static_cast<LONG>(c.after.size()));
  }
}

// A clipboard line longer than a line becomes pieces of a line, flagged joined but the last, so
// that it is saved as the one line it was.
TEST(EdiSelection, PasteSplitsLongLinesIntoJoinedPieces) {
  // 512 + 512 + 2 bytes make three pieces.
  std::string longLine = rep('x', 512) + rep('y', 512) + "zz";
  {
    SCOPED_TRACE("whole lines");
    Doc d({"a", "b"});
    d.caret(1, 0);
    setClipboard(longLine + "\r\n");
    ASSERT_EQ(EdiPaste(d.doc), 1);
    Lines l = allLines(d.doc);
    EXPECT_EQ(l, (Lines{"a", rep('x', 512), rep('y', 512), "zz", "b"}));
    EXPECT_EQ(flagsOf(d.doc, 1) & EDI_LINE_JOINED, EDI_LINE_JOINED);
    EXPECT_EQ(flagsOf(d.doc, 2) & EDI_LINE_JOINED, EDI_LINE_JOINED);
    EXPECT_EQ(flagsOf(d.doc, 3) & EDI_LINE_JOINED, 0);
    EXPECT_EQ(d.doc->curLine, 4);
  }
  {
    SCOPED_TRACE("stream: the rest of the split line keeps its joined bit");
    Doc d({"ab", "next"});
    setFlags(d.doc, 0, EDI_LINE_JOINED);
    d.caret(0, 1);
    setClipboard("12\r\n" + longLine);
    ASSERT_EQ(EdiPaste(d.doc), 1);
    Lines l = allLines(d.doc);
    EXPECT_EQ(l, (Lines{"a12", rep('x', 512), rep('y', 512), "zzb", "next"}));
    // "a12" ends at a break from the clipboard, so it loses the joined bit that "ab" had. The bit
    // moves on with the "b" to the last piece, because that is the text continued by "next".
    EXPECT_EQ(flagsOf(d.doc, 0) & EDI_LINE_JOINED, 0);
    EXPECT_EQ(flagsOf(d.doc, 1) & EDI_LINE_JOINED, EDI_LINE_JOINED);
    EXPECT_EQ(flagsOf(d.doc, 2) & EDI_LINE_JOINED, EDI_LINE_JOINED);
    EXPECT_EQ(flagsOf(d.doc, 3) & EDI_LINE_JOINED, EDI_LINE_JOINED);
    EXPECT_EQ(d.doc->curLine, 3);
    EXPECT_EQ(d.doc->caretCol, 2);
  }
  {
    SCOPED_TRACE("stream of one line into a long line");
    Doc d({rep('a', 500)});
    d.caret(0, 250);
    setClipboard("\r\n" + rep('b', 20));  // a stream: its first line is empty
    ASSERT_EQ(EdiPaste(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), (Lines{rep('a', 250), rep('b', 20) + rep('a', 250)}));
  }
  {
    SCOPED_TRACE("stream whose first line overflows the line");
    Doc d({rep('a', 500)});
    d.caret(0, 250);
    setClipboard(rep('b', 300) + "\r\n" + rep('c', 10));  // lengths differ: a stream
    ASSERT_EQ(EdiPaste(d.doc), 1);
    // The 250 bytes before the caret leave room for 262 of the 300 pasted ones, so 38 go to a
    // second piece. The clipboard's break ends that piece, so only the first is flagged joined.
    // The old rest of the line follows the ten c's.
    EXPECT_EQ(allLines(d.doc), (Lines{rep('a', 250) + rep('b', 262), rep('b', 38), rep('c', 10) + rep('a', 250)}));
    EXPECT_EQ(flagsOf(d.doc, 0) & EDI_LINE_JOINED, EDI_LINE_JOINED);
    EXPECT_EQ(flagsOf(d.doc, 1) & EDI_LINE_JOINED, 0);
    EXPECT_EQ(d.doc->curLine, 2);
    EXPECT_EQ(d.doc->caretCol, 10);
  }
}

TEST(EdiSelection, ColumnPasteThatWouldOverflowALineIsRefusedWhole) {
  Lines lines = {"abc", rep('x', 505), "def"};
  Doc d(lines);
  d.caret(0, 1);
  setClipboard("12345678\r\n12345678\r\n12345678");  // the second line would hold 513 bytes
  // The first row would fit by itself. Finding it unchanged shows that the lengths of all rows
  // count before any line is touched.
  EXPECT_EQ(EdiPaste(d.doc), 0);
  EXPECT_EQ(allLines(d.doc), lines);
  EXPECT_FALSE(d.modified());
  // A single line without a break is a column too: longer than a line, it is refused.
  setClipboard(rep('q', 600));
  EXPECT_EQ(EdiPaste(d.doc), 0);
  EXPECT_EQ(allLines(d.doc), lines);
  // Fits exactly: 505 + 7 = 512.
  setClipboard("1234567\r\n1234567\r\n1234567");
  EXPECT_EQ(EdiPaste(d.doc), 1);
  EXPECT_EQ(allLines(d.doc)[1].size(), 512u);
}

// The clipboard's block need not hold a NUL: only its own bytes are read.
TEST(EdiSelection, PasteReadsTheClipboardOnlyWithinItsBlock) {
  ASSERT_TRUE(OpenClipboard(NULL));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  char* p = static_cast<char*>(GlobalLock(h));
  std::memset(p, 'x', 63);
  p[63] = 0;
  GlobalUnlock(h);
  // After the shrink the block ends right behind "abc", with no terminator inside it. A read that
  // looked for a NUL would run on into the old x's and paste them as well.
  h = GlobalReAlloc(h, 3, GMEM_MOVEABLE);  // shrinks in place: the x's still follow
  p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, "abc", 3);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  Doc d({"12"});
  d.caret(0, 1);
  ASSERT_EQ(EdiPaste(d.doc), 1);
  // Text of one row without a break is pasted as a column, so a line of one blank follows for the
  // caret.
  EXPECT_EQ(allLines(d.doc), (Lines{"1abc2", " "}));
}

TEST(EdiSelection, PasteOfNothing) {
  Doc d({"ab"});
  // Two kinds of nothing are tried: a text block that holds just its NUL, and below, a clipboard
  // with no data at all.
  setClipboard("");
  EXPECT_EQ(EdiPaste(d.doc), 0);
  ASSERT_TRUE(OpenClipboard(NULL));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(EdiPaste(d.doc), 0);
  EXPECT_EQ(allLines(d.doc), Lines{"ab"});
  EXPECT_FALSE(d.modified());
}

// What a copy of a stream over lines puts on the clipboard pastes back as the same text.
TEST(EdiSelection, CopyAndPasteRoundTrip) {
  Doc d({"alpha", "beta", "gamma"});
  d.select(kStream, 0, 2, 2, 1);
  ASSERT_EQ(EdiCopy(d.doc), 1);
  EXPECT_EQ(clipboard(), "pha\r\nbeta\r\nga");
  // The copied lines are 3, 4 and 2 bytes long and have no final break, so they are pasted as a
  // stream and not as a column. The brackets show that the text before and after the caret ends up
  // on the first and the last line.
  Doc e({"[]"});
  e.caret(0, 1);
  ASSERT_EQ(EdiPaste(e.doc), 1);
  EXPECT_EQ(allLines(e.doc), (Lines{"[pha", "beta", "ga]"}));
  EXPECT_EQ(e.doc->curLine, 2);
  EXPECT_EQ(e.doc->caretCol, 2);
}

// ---- refusals -----------------------------------------------------------------------------------

TEST(EdiSelection, NoEditAndHexViewRefuseEveryChange) {
  struct Op {
    const char* name;
    int(WINAPI* run)(EdiDoc*);
  };
  const Op ops[] = {
      {"clear", EdiClear},
      {"cut", EdiCut},
      {"paste", EdiPaste},
      {"delete block", EdiDeleteBlock},
      {"delete rest", EdiDeleteRestOfCurrentLine},
      {"lower", EdiSelectionToLower},
      {"upper", EdiSelectionToUpper},
      {"untabify", EdiSelectionUntabify},
      {"strip", EdiStripTrailingWhiteChars},
  };
  for (DWORD bit : {EDI_STATE_NOEDIT, EDI_STATE_BINARY}) {
    for (const Op& op : ops) {
      SCOPED_TRACE(testing::Message() << op.name << " state " << bit);
      // The text gives each operation something to do: small and capital letters, a tab, blanks at
      // the line ends. An unchanged document therefore means a refusal and not an edit without
      // effect.
      Lines lines = {"ab\tc  ", "De f "};
      Doc d(lines);
      ediStateSet(d.doc, bit);
      d.select(kStream, 0, 1, 1, 2);
      // Selecting left the caret at the end of the selection. At column 0 the whole line lies
      // behind it, so deleting the rest of the line would show.
      d.caret(0, 0);
      setClipboard("x\r\n");
      EXPECT_EQ(op.run(d.doc), 0);
      EXPECT_EQ(allLines(d.doc), lines);
      EXPECT_FALSE(d.modified());
    }
    Doc d({"abc"});
    ediStateSet(d.doc, bit);
    d.select(kStream, 0, 0, 0, 1);
    EXPECT_EQ(EdiCopy(d.doc), 1);  // copying stays possible
    EXPECT_EQ(clipboard(), "ab");
  }
}

// ---- delete line and rest of line ---------------------------------------------------------------

TEST(EdiSelection, DeleteBlockAndRestOfLine) {
  {
    Doc d({"a", "b", "c"});
    d.caret(1, 0);
    // Without a selection the current line goes and the next one takes its place, so the line
    // index stays 1. In the block below the last line is deleted, and the line before it becomes
    // current.
    EXPECT_EQ(EdiDeleteBlock(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), (Lines{"a", "c"}));
    EXPECT_EQ(d.doc->curLine, 1);
    EXPECT_TRUE(d.modified());
  }
  {
    Doc d({"a", "b", "c"});
    d.caret(2, 0);
    EXPECT_EQ(EdiDeleteBlock(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), (Lines{"a", "b"}));
    EXPECT_EQ(d.doc->curLine, 1);
  }
  {
    Doc d({"abc", "def"});
    d.select(kColumn, 0, 1, 1, 1);
    EXPECT_EQ(EdiDeleteBlock(d.doc), 1);  // with a selection: clear
    EXPECT_EQ(allLines(d.doc), (Lines{"ac", "df"}));
  }
  struct Rest {
    const char* text;
    int col;
    int result;
    const char* after;
  };
  // A caret at or past the end of the text has nothing to delete: the result is 0 and the document
  // stays unmodified. In "a\tbc" column 2 is inside the tab, which is kept because it starts
  // before the caret.
  const Rest rests[] = {{"abcdef", 2, 1, "ab"}, {"abc", 3, 0, "abc"}, {"abc", 7, 0, "abc"}, {"a\tbc", 2, 1, "a\t"}};
  for (const Rest& r : rests) {
    SCOPED_TRACE(testing::Message() << r.text << " @" << r.col);
    Doc d({r.text});
    d.caret(0, r.col);
    EXPECT_EQ(EdiDeleteRestOfCurrentLine(d.doc), r.result);
    EXPECT_EQ(allLines(d.doc), Lines{r.after});
    EXPECT_EQ(d.modified(), r.result == 1);
  }
}

// ---- case change, untabify, trailing white space ------------------------------------------------

TEST(EdiSelection, CaseChangeAndUntabify) {
  struct Case {
    const char* name;
    int(WINAPI* run)(EdiDoc*);
    DWORD kind;
    int sl, sc, el, ec;
    Lines after;
    bool modified;
  };
  const Lines start = {"abc def", "ghi\tjk", "lmn"};
  // The kinds cover different bytes: the stream from (0, 4) to (1, 1) changes "def" and "gh", the
  // column block changes columns 1 and 2 of each line. The tab after "ghi" stands in column 3, so
  // one blank reaches the next stop.
  const Case cases[] = {
      {"upper stream", EdiSelectionToUpper, kStream, 0, 4, 1, 1, {"abc DEF", "GHi\tjk", "lmn"}, true},
      {"upper column", EdiSelectionToUpper, kColumn, 0, 1, 2, 2, {"aBC def", "gHI\tjk", "lMN"}, true},
      {"upper line", EdiSelectionToUpper, kLine, 2, 0, 2, 511, {"abc def", "ghi\tjk", "LMN"}, true},
      {"lower of lower text changes nothing", EdiSelectionToLower, kStream, 0, 0, 2, 511, start, false},
      {"untabify to the tab stop", EdiSelectionUntabify, kStream, 1, 0, 1, 511, {"abc def", "ghi jk", "lmn"}, true},
      {"untabify without tabs", EdiSelectionUntabify, kStream, 0, 0, 0, 6, start, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(start);
    d.select(c.kind, c.sl, c.sc, c.el, c.ec);
    // The caret is moved off the selection's end, so the check of the current line below shows
    // that the operation puts it back.
    d.caret(1, 2);
    // The result is 1 even when no byte changed; whether the text really changed is told by the
    // modified bit.
    EXPECT_EQ(c.run(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), c.after);
    EXPECT_EQ(d.modified(), c.modified);
    EXPECT_TRUE(d.selected());  // the selection stays
    EXPECT_EQ(d.doc->curLine, 1);
  }
  Doc d(start);
  EXPECT_EQ(EdiSelectionToUpper(d.doc), 0);
  EXPECT_EQ(EdiSelectionUntabify(d.doc), 0);

  Doc t({"\tab\tc", "\t\t"});
  // Has to come after the constructor, which sets 4. With size 8 the first tab gives eight blanks,
  // "ab" fills columns 8 and 9, and the second tab gives six blanks up to column 16.
  EdiSetTabSize(8);
  t.select(kStream, 0, 0, 1, 511);
  EXPECT_EQ(EdiSelectionUntabify(t.doc), 1);
  EdiSetTabSize(4);
  EXPECT_EQ(allLines(t.doc), (Lines{rep(' ', 8) + "ab      c", rep(' ', 16)}));
}

TEST(EdiSelection, UntabifyThatWouldOverflowALineIsRefusedWhole) {
  // Since 500 is a multiple of four, each tab here widens to a full four blanks, so the limit is
  // reached exactly and then passed by one more tab.
  Lines lines = {"a\tb", rep('x', 500) + "\t\t\t"};  // the tabs become 12 blanks: 512 fits
  {
    Doc d(lines);
    d.select(kStream, 0, 0, 1, 511);
    EXPECT_EQ(EdiSelectionUntabify(d.doc), 1);
    EXPECT_EQ(allLines(d.doc)[1], rep('x', 500) + rep(' ', 12));
  }
  lines[1] = rep('x', 500) + "\t\t\t\t";  // 16 blanks: 516
  Doc d(lines);
  d.select(kStream, 0, 0, 1, 511);
  EXPECT_EQ(EdiSelectionUntabify(d.doc), 0);
  // The tab in the first line would have fitted, so its survival shows that nothing is replaced
  // when a later line is too long.
  EXPECT_EQ(allLines(d.doc), lines);
  EXPECT_FALSE(d.modified());
}

TEST(EdiSelection, StripTrailingWhiteChars) {
  {
    Doc d({"ab  ", "cd", "\t \t", "ef\t"});
    d.caret(1, 1);
    EXPECT_EQ(EdiStripTrailingWhiteChars(d.doc), 1);
    // A line of white space alone becomes empty but stays in the document, so the line count and
    // the caret's line are not affected.
    EXPECT_EQ(allLines(d.doc), (Lines{"ab", "cd", "", "ef"}));
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.doc->curLine, 1);
    EXPECT_EQ(d.doc->caretCol, 1);
  }
  {
    Doc d({"ab", "cd"});
    // Filling the document may have left records of its own, so the list's head is compared with
    // its earlier value and not with null.
    EdiUndoRecord* before = d.doc->undo;
    EXPECT_EQ(EdiStripTrailingWhiteChars(d.doc), 0);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.doc->undo, before);  // no undo record
  }
  {
    // A joined piece continues in the next line: its blanks are inside the file line.
    Doc d({"piece  ", "rest  "});
    setFlags(d.doc, 0, EDI_LINE_JOINED);
    EXPECT_EQ(EdiStripTrailingWhiteChars(d.doc), 1);
    EXPECT_EQ(allLines(d.doc), (Lines{"piece  ", "rest"}));
  }
}

// ---- the line operations recorded for undo ------------------------------------------------------

namespace {

struct ModelLine {
  std::string text;
  WORD flags;
};

// A copy of the text that the recorded steps can be applied to without the editor's own undo code.
// Other flag bits are masked out, since the records answer only for the joined bit and the marks.
std::vector<ModelLine> model(EdiDoc* doc) {
  std::vector<ModelLine> out;
  for (EdiLine* n = doc->head.next; n; n = n->next)
    out.push_back({std::string(n->text, n->length), static_cast<WORD>(n->flags & (EDI_LINE_JOINED | EDI_LINE_MARKS))});
  return out;
}

// Applies the newest list record's line operations, newest first, to the model of the text.
bool replay(EdiDoc* doc, std::vector<ModelLine>* m) {
  const EdiUndoRecord* r = doc->undo;
  if (!r || r->kind != EDI_UNDO_LINELIST) return false;
  for (const EdiUndoLineOp* op = r->u.lineOps; op; op = op->next) {
    size_t at = static_cast<size_t>(op->line);
    // The saved text carries its own length and may be absent, in which case the line counts as
    // empty.
    ModelLine saved{op->text ? std::string(op->text, static_cast<size_t>(op->length)) : std::string(),
                    static_cast<WORD>(op->flags & (EDI_LINE_JOINED | EDI_LINE_MARKS))};
    switch (op->kind) {
      case EDI_LINEOP_REPLACED:
        EXPECT_LT(at, m->size());
        if (at < m->size()) (*m)[at] = saved;
        break;
      // The recorded line is the one the new line was inserted after, so the line to remove is the
      // next one.
      case EDI_LINEOP_INSERTED:
        EXPECT_LT(at + 1, m->size());
        if (at + 1 < m->size()) m->erase(m->begin() + static_cast<long>(at) + 1);
        break;
      // The recorded line is where the deleted line stood. It may equal the size of the model,
      // when the last line was deleted and has to be appended again.
      case EDI_LINEOP_DELETED:
        EXPECT_LE(at, m->size());
        if (at <= m->size()) m->insert(m->begin() + static_cast<long>(at), saved);
        break;
      // Here the recorded index is the line to remove itself, unlike an inserted line, which lies
      // one further on.
      case EDI_LINEOP_TEMP:
        EXPECT_LT(at, m->size());
        if (at < m->size()) m->erase(m->begin() + static_cast<long>(at));
        break;
    }
  }
  return true;
}

// Needed by the comparisons of whole vectors below. It stands in the same namespace as ModelLine,
// so that the library's templates can find it.
bool operator==(const ModelLine& a, const ModelLine& b) { return a.text == b.text && a.flags == b.flags; }

}  // namespace

// Each edit's list record, applied backwards to the text after the edit, gives the text before it
// (line texts, joined bits and marks).
TEST(EdiSelection, EveryListEditRecordsItsReversal) {
  struct Case {
    const char* name;
    int(WINAPI* run)(EdiDoc*);
    DWORD kind;  // selection, 0 for none
    int sl, sc, el, ec;
    int line, col;  // caret
    std::string clip;
  };
  // Longer than a line, so each paste that uses it also records the insertion of a second piece:
  // 512 bytes and 88.
  const std::string longLine = rep('x', 600);
  const Case cases[] = {
      {"clear stream keeping the first line", EdiClear, kStream, 1, 2, 3, 1, 0, 0, ""},
      {"clear stream from column 0", EdiClear, kStream, 1, 0, 3, 1, 0, 0, ""},
      {"clear stream to a last byte", EdiClear, kStream, 1, 2, 2, 9, 0, 0, ""},
      {"clear stream joining past a line", EdiClear, kStream, 4, 300, 5, 2, 0, 0, ""},
      {"clear column", EdiClear, kColumn, 0, 1, 3, 2, 0, 0, ""},
      {"clear lines", EdiClear, kLine, 1, 0, 2, 511, 0, 0, ""},
      {"clear everything", EdiClear, kStream, 0, 0, 5, 511, 0, 0, ""},
      {"paste lines at line 0", EdiPaste, 0, 0, 0, 0, 0, 0, 2, "p\r\nq\r\n"},
      {"paste lines inside", EdiPaste, 0, 0, 0, 0, 0, 2, 0, "p\r\n" + longLine + "\r\n"},
      {"paste column past the end", EdiPaste, 0, 0, 0, 0, 0, 4, 3, "12\r\n34\r\n56"},
      {"paste stream", EdiPaste, 0, 0, 0, 0, 0, 1, 2, "ab\r\n" + longLine + "\r\ncd"},
      {"paste stream ending with a break", EdiPaste, 0, 0, 0, 0, 0, 2, 1, "\r\nz\r\n"},
      {"upper", EdiSelectionToUpper, kStream, 0, 1, 2, 3, 0, 0, ""},
      {"untabify", EdiSelectionUntabify, kLine, 0, 0, 5, 511, 0, 0, ""},
  };
  const Lines start = {"line zero", "li\tne one", "line two", "three", rep('a', 400), rep('b', 400)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(start);
    // Flags on lines that the cases replace, delete or split show that a reversal restores them
    // together with the text.
    setFlags(d.doc, 1, 0x0100);
    setFlags(d.doc, 3, EDI_LINE_JOINED);
    setFlags(d.doc, 0, 0x0200);
    if (c.kind) d.select(c.kind, c.sl, c.sc, c.el, c.ec);
    // The case's caret applies only without a selection; select() has already put it at the
    // selection's end.
    if (!c.kind) d.caret(c.line, c.col);
    if (!c.clip.empty()) setClipboard(c.clip);
    std::vector<ModelLine> before = model(d.doc);
    ASSERT_EQ(c.run(d.doc), 1);
    std::vector<ModelLine> after = model(d.doc);
    // Guards the comparison at the end: an edit that changed nothing would pass it with any record
    // that does nothing.
    ASSERT_NE(after, before);
    ASSERT_TRUE(replay(d.doc, &after)) << "the undo list keeps no records";
    EXPECT_EQ(after, before);
  }
}
