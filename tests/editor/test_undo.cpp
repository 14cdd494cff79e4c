// The undo list on windowless documents: every record kind pushed as its operation pushes it and
// undone, the line operations of list records, the state bits an undo gives back, records that
// own their text, records that no longer fit the text, and the list around a save.
#include "edint.h"
#include "edtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using edtest::allFlags;
using edtest::allLines;
using edtest::Lines;

struct Doc {
  EdiDoc* doc = EdiOpenWindow("test", NULL, NULL);
  ~Doc() { EdiFileClose(doc); }
  void set(const Lines& lines) { ASSERT_TRUE(edtest::fill(doc, lines)); }
  void caret(int line, int col) {
    ASSERT_TRUE(EdiGoLine(doc, line));
    doc->caretCol = col;
  }
  void replace(int line, const std::string& text) {
    ASSERT_TRUE(EdiGoLine(doc, line));
    ASSERT_TRUE(ediReplaceLine(doc, static_cast<int>(text.size()), text.data()));
  }
  std::string line(int k) {
    EdiGoLine(doc, k);
    int n = 0;
    LPCSTR p = EdiGetLine(doc, &n, nullptr);
    return std::string(p, static_cast<size_t>(n));
  }
  int undoCount() { return edtest::undoCount(doc); }
  EdiCaretState snap() {
    EdiCaretState s;
    ediTakeSnapshot(doc, &s);
    return s;
  }
  const EdiCaretState* snapPtr() {
    held = snap();
    return &held;
  }
  EdiCaretState held{};
};

std::string tempFile(const char* name, const std::string& content) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + name;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  DWORD w = 0;
  WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &w, NULL);
  CloseHandle(h);
  return path;
}

TEST(EdiUndo, TypingAfterOpeningUndoesToTheOpenedState) {
  std::string path = tempFile("zq_undo_open.txt", "first\nsecond\n");
  EdiDoc* doc = EdiReadFileIn(path.c_str(), NULL, 0);
  ASSERT_TRUE(doc);
  Lines opened = allLines(doc);
  EdiGoLine(doc, 1);
  doc->caretCol = 3;
  ediChar(doc, 'x', true);
  ediChar(doc, 'y', true);
  EXPECT_TRUE(ediHas(doc, EDI_STATE_MODIFIED));
  EdiUndo(doc);
  EXPECT_TRUE(ediHas(doc, EDI_STATE_MODIFIED));
  EdiUndo(doc);
  EXPECT_EQ(allLines(doc), opened);
  EXPECT_FALSE(ediHas(doc, EDI_STATE_MODIFIED));
  EXPECT_EQ(doc->curLine, 1);
  EXPECT_EQ(doc->caretCol, 3);
  // After a save there is nothing to undo.
  ediChar(doc, 'z', true);
  ASSERT_TRUE(EdiFileSave(doc));
  Lines saved = allLines(doc);
  EdiUndo(doc);
  EXPECT_EQ(allLines(doc), saved);
  EXPECT_FALSE(ediHas(doc, EDI_STATE_MODIFIED));
  EdiFileClose(doc);
  DeleteFileA(path.c_str());
}

TEST(EdiUndo, EmptyListAndNoEditDocument) {
  Doc d;
  d.set({"abc"});
  d.caret(0, 2);
  DWORD state = d.doc->state;
  EdiUndo(d.doc);  // nothing
  EXPECT_EQ(d.doc->state, state);
  EXPECT_EQ(d.doc->caretCol, 2);
  ediChar(d.doc, 'x', true);
  ediStateSet(d.doc, EDI_STATE_NOEDIT);
  EdiUndo(d.doc);  // refused: the record stays
  EXPECT_EQ(d.line(0), "abxc");
  EXPECT_EQ(d.undoCount(), 1);
  ediStateClear(d.doc, EDI_STATE_NOEDIT);
  EdiUndo(d.doc);
  EXPECT_EQ(d.line(0), "abc");
}

// Undo gives back the selection bits and the modified bit of the record's state word, and nothing
// else: a lock, no-edit, drag, timer, binary or file-type bit of the present stays as it is.
TEST(EdiUndo, RestoresOnlySelectionAndModifiedBits) {
  const DWORD present = EDI_STATE_LOCKED | EDI_STATE_WAS_NOEDIT | EDI_STATE_DRAG | EDI_STATE_VSCROLL_UP |
                        EDI_STATE_HSCROLL_L | EDI_STATE_C | EDI_STATE_READONLY;
  struct Case {
    DWORD then, now;
  };
  const Case cases[] = {
      {EDI_STATE_SELECTION | EDI_STATE_SEL_LINE | EDI_STATE_MODIFIED, present},
      {0, present | EDI_STATE_SELECTION | EDI_STATE_SEL_FIND | EDI_STATE_SEL_STREAM | EDI_STATE_MODIFIED},
      {present | EDI_STATE_SEL_COLUMN | EDI_STATE_SELECTION, EDI_STATE_MODIFIED},
  };
  for (const Case& c : cases) {
    Doc d;
    d.set({"abc", "def"});
    const DWORD kept = EDI_STATE_INSERT;
    d.doc->state = c.then | kept;
    d.caret(1, 2);
    ediKeyDown(d.doc, VK_LEFT, true);
    d.doc->state = c.now | kept;
    EdiUndo(d.doc);
    const DWORD mine = EDI_STATE_SEL_ALL | EDI_STATE_MODIFIED;
    EXPECT_EQ(d.doc->state, kept | (c.then & mine) | (c.now & ~mine)) << std::hex << c.then << " " << c.now;
    EXPECT_EQ(d.doc->caretCol, 2);
  }
}

// The records keep copies: what the caller's buffer or the line holds afterwards does not matter.
TEST(EdiUndo, RecordsOwnTheirText) {
  Doc d;
  d.set({"keep", "gone", "tail"});
  // Delete-line (kind 7): the caller's buffer is reused after the push.
  d.caret(1, 0);
  char buf[16];
  std::strcpy(buf, "gone");
  ediPushDeletedLine(d.doc, d.snapPtr(), buf, 4, 0);
  ASSERT_TRUE(ediDeleteLines(d.doc, 1));
  std::strcpy(buf, "XXXX");
  // A replaced line of a list record (kind 14): the text is taken from the line itself, which is
  // then overwritten in place (same length).
  d.caret(0, 0);
  ediOpenLineList(d.doc);
  ediRecordLine(d.doc, EDI_LINEOP_REPLACED, 0, d.doc->curNode->text, d.doc->curNode->length, d.doc->curNode->flags);
  d.replace(0, "KEEP");
  // Enter (kind 8) and replace (kind 11) from a line's own text.
  d.caret(1, 2);
  ediPushEnter(d.doc, d.snapPtr(), 1, d.doc->curNode->text, 4, 0);
  EdiGoLine(d.doc, 1);
  ASSERT_TRUE(ediInsertLine(d.doc, 2, "il"));
  d.replace(1, "ta");
  EXPECT_EQ(allLines(d.doc), (Lines{"KEEP", "ta", "il"}));
  EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), (Lines{"KEEP", "tail"}));
  EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), (Lines{"keep", "tail"}));
  EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), (Lines{"keep", "gone", "tail"}));
  EXPECT_EQ(d.doc->curLine, 1);
}

// Line operations of a list record, newest first; each case edits as the block operations do and
// one undo gives the start back.
TEST(EdiUndo, LineListsUndoTheirOperations) {
  struct Op {
    int kind, line;
  };
  // Paste of three lines at line 0: a temporary empty first line, filled, two lines after it.
  {
    Doc d;
    d.set({"x", "y"});
    d.caret(0, 0);
    ediOpenLineList(d.doc);
    EdiGoLine(d.doc, 0);
    ASSERT_TRUE(ediInsertLine(d.doc, 1, "x"));  // line 0 split at column 0: an empty line 0
    d.replace(0, "");
    ediRecordLine(d.doc, EDI_LINEOP_TEMP, 0, nullptr, 0, 0);
    EdiGoLine(d.doc, 0);
    ediRecordLine(d.doc, EDI_LINEOP_REPLACED, 0, nullptr, 0, 0);
    d.replace(0, "p1");
    ASSERT_TRUE(ediInsertLine(d.doc, 2, "p2"));
    ediRecordLine(d.doc, EDI_LINEOP_INSERTED, 0, nullptr, 0, 0);
    ASSERT_TRUE(ediInsertLine(d.doc, 2, "p3"));
    ediRecordLine(d.doc, EDI_LINEOP_INSERTED, 1, nullptr, 0, 0);
    ASSERT_EQ(allLines(d.doc), (Lines{"p1", "p2", "p3", "x", "y"}));
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"x", "y"}));
    EXPECT_EQ(d.undoCount(), 0);
  }
  // Deleted lines: all of one deletion carry the same index; at the end, in the middle, at 0.
  struct DelCase {
    Lines start;
    int first, count;
  };
  const DelCase dels[] = {
      {{"a", "b", "c"}, 1, 2}, {{"a", "b", "c", "d"}, 1, 2}, {{"a", "b", "c"}, 0, 2}, {{"a", "b"}, 1, 1}};
  for (const DelCase& c : dels) {
    SCOPED_TRACE(c.first);
    Doc d;
    d.set(c.start);
    d.caret(c.first, 0);
    ediOpenLineList(d.doc);
    for (int k = 0; k < c.count; k++) {
      EdiGoLine(d.doc, c.first + k);
      ediRecordLine(d.doc, EDI_LINEOP_DELETED, c.first, nullptr, 0, 0);
    }
    EdiGoLine(d.doc, c.first);
    ASSERT_TRUE(ediDeleteLines(d.doc, c.count));
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), c.start);
    EXPECT_EQ(d.doc->curLine, c.first);
  }
  // A replaced line gets its joined flag back with its text; a deleted one its marks too.
  {
    Doc d;
    d.set({"aaa", "bbb", "ccc"});
    EdiGoLine(d.doc, 0);
    d.doc->curNode->flags |= EDI_LINE_JOINED;
    EdiGoLine(d.doc, 1);
    d.doc->curNode->flags |= EDI_LINE_JOINED | 0x0100;
    d.caret(0, 0);
    ediOpenLineList(d.doc);
    EdiGoLine(d.doc, 0);
    ediRecordLine(d.doc, EDI_LINEOP_REPLACED, 0, nullptr, 0, 0);
    d.replace(0, "A");
    d.doc->curNode->flags &= static_cast<WORD>(~EDI_LINE_JOINED);
    EdiGoLine(d.doc, 1);
    ediRecordLine(d.doc, EDI_LINEOP_DELETED, 1, nullptr, 0, 0);
    ediDeleteLines(d.doc, 1);
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"aaa", "bbb", "ccc"}));
    EXPECT_EQ(allFlags(d.doc, EDI_LINE_JOINED | EDI_LINE_MARKS),
              (std::vector<WORD>{EDI_LINE_JOINED, EDI_LINE_JOINED | 0x0100, 0}));
  }
  // Line operations go only into the list record their operation opened.
  {
    Doc d;
    d.set({"a", "b"});
    d.caret(0, 1);
    ediKeyDown(d.doc, VK_LEFT, true);  // newest is a caret record
    EdiGoLine(d.doc, 1);
    ediRecordLine(d.doc, EDI_LINEOP_DELETED, 1, nullptr, 0, 0);
    ASSERT_EQ(d.undoCount(), 1);
    EXPECT_EQ(d.doc->undo->kind, EDI_UNDO_CARET);
    ediOpenLineList(d.doc);
    EdiUndo(d.doc);  // the empty list record
    ediRecordLine(d.doc, EDI_LINEOP_DELETED, 1, nullptr, 0, 0);
    ASSERT_EQ(d.undoCount(), 1);
    EXPECT_EQ(d.doc->undo->kind, EDI_UNDO_CARET);
  }
}

TEST(EdiUndo, DeleteLineRestOfLineReplaceAndStrip) {
  // Delete-line (kind 7) of the last line and of line 0.
  for (int line : {1, 0}) {
    Doc d;
    d.set({"a", "b"});
    d.caret(line, 0);
    EdiGoLine(d.doc, line);
    ediPushDeletedLine(d.doc, d.snapPtr(), d.doc->curNode->text, d.doc->curNode->length, 0);
    ediDeleteLines(d.doc, 1);
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"a", "b"}));
    EXPECT_EQ(d.doc->curLine, line);
  }
  // Rest of line (kind 10).
  {
    Doc d;
    d.set({"abcdef"});
    d.caret(0, 2);
    ediPushRestOfLine(d.doc, d.snapPtr(), "cdef", 4);
    d.replace(0, "ab");
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"abcdef"}));
    EXPECT_EQ(d.doc->caretCol, 2);
  }
  // Replace-all of 4 occurrences (kinds 11 and 12), after a typed letter.
  {
    Doc d;
    d.set({"foo x foo", "foo", "y foo"});
    d.caret(1, 3);
    ediChar(d.doc, '!', true);
    Lines before = allLines(d.doc);
    struct Hit {
      int line, index;
    };
    for (Hit h : {Hit{0, 0}, Hit{0, 7}, Hit{1, 0}, Hit{2, 2}}) {
      d.caret(h.line, h.index);
      std::string t = d.line(h.line);
      ediPushReplace(d.doc, d.snapPtr(), h.line, h.index, 4, "foo", 3);
      d.replace(h.line, t.substr(0, static_cast<size_t>(h.index)) + "quux" + t.substr(static_cast<size_t>(h.index) + 3));
    }
    ediPushGroup(d.doc, EDI_UNDO_REPLGROUP, 4);
    EXPECT_EQ(allLines(d.doc), (Lines{"quux x quux", "quux!", "y quux"}));
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), before);
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"foo x foo", "foo", "y foo"}));
    EXPECT_EQ(d.undoCount(), 0);
  }
  // Strip trailing white space (kinds 15 and 16).
  {
    Doc d;
    d.set({"a  ", "b", "c\t "});
    d.caret(2, 1);
    ediPushStripped(d.doc, 0, "  ", 2);
    d.replace(0, "a");
    ediPushStripped(d.doc, 2, "\t ", 2);
    d.replace(2, "c");
    ediPushGroup(d.doc, EDI_UNDO_STRIPGROUP, 2);
    d.caret(0, 0);
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"a  ", "b", "c\t "}));
    EXPECT_EQ(d.doc->curLine, 2);
    EXPECT_EQ(d.doc->caretCol, 1);
  }
}

// A record that no longer fits the text (a line beyond the end, bytes that are not there) is
// dropped without touching the text.
TEST(EdiUndo, RecordsThatDoNotFitTheTextAreDropped) {
  Doc d;
  d.set({"abc", "de"});
  d.caret(1, 1);
  ediPushTyped(d.doc, 7, 0, 0, 1);                      // no line 7
  ediPushTyped(d.doc, 1, 0, 1, 50);                     // more bytes than the text holds
  ediPushReplace(d.doc, d.snapPtr(), 0, 2, 9, "x", 1);  // replacement beyond the line
  ediPushHexDigit(d.doc, 0, 40, '1', 70, 'x');          // columns beyond the line
  ediPushStripped(d.doc, 9, "  ", 2);
  EdiCaretState far = d.snap();
  far.curLine = 40;
  ediPushBackspace(d.doc, &far, 'x');
  ediPushDeleteKey(d.doc, &far, '\r', 1);
  EdiCaretState split = d.snap();
  ediPushDeleteKey(d.doc, &split, '\r', 9);             // a join point beyond the line
  ediPushEnter(d.doc, &far, 40, "zz", 2, 0);
  ediPushEnter(d.doc, &split, 1, "zz", 2, 0);           // no line after line 1
  ediOpenLineList(d.doc);
  ediRecordLine(d.doc, EDI_LINEOP_DELETED, 30, "zz", 2, 0);
  ediRecordLine(d.doc, EDI_LINEOP_REPLACED, 30, "zz", 2, 0);
  ediRecordLine(d.doc, EDI_LINEOP_INSERTED, 30, nullptr, 0, 0);
  std::string full(EDI_MAX_LINE, 'q');
  ediPushRestOfLine(d.doc, &split, full.data(), EDI_MAX_LINE);  // would not fit the line
  while (d.undoCount() > 0) EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), (Lines{"abc", "de"}));
}

TEST(EdiUndo, EnterAndJoinKeepTheCaret) {
  Doc d;
  d.set({"abcdef"});
  d.caret(0, 3);
  ediChar(d.doc, 13, true);
  ASSERT_EQ(allLines(d.doc), (Lines{"abc", "def"}));
  EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), (Lines{"abcdef"}));
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(d.doc->caretCol, 3);
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_MODIFIED));
}

TEST(EdiUndo, FreeingTheListFreesEveryKind) {
  Doc d;
  d.set({"abc", "def"});
  d.caret(0, 1);
  EdiCaretState s = d.snap();
  ediPushCaret(d.doc, &s);
  ediPushTyped(d.doc, 0, 1, 1, 1);
  ediPushDeleteKey(d.doc, &s, 'x', 1);
  ediPushDeletedLine(d.doc, &s, "abc", 3, 0);
  ediPushEnter(d.doc, &s, 0, "abc", 3, 0);
  ediPushBackspace(d.doc, &s, 'x');
  ediPushRestOfLine(d.doc, &s, "bc", 2);
  ediPushReplace(d.doc, &s, 0, 0, 1, "a", 1);
  ediPushGroup(d.doc, EDI_UNDO_REPLGROUP, 1);
  ediPushHexDigit(d.doc, 0, 1, 'b', 2, 'c');
  ediOpenLineList(d.doc);
  ediRecordLine(d.doc, EDI_LINEOP_REPLACED, 0, nullptr, 0, 0);
  ediPushStripped(d.doc, 0, " ", 1);
  ediPushGroup(d.doc, EDI_UNDO_STRIPGROUP, 1);
  EXPECT_EQ(d.undoCount(), 13);
  ediFreeUndo(d.doc);
  EXPECT_EQ(d.undoCount(), 0);
  EXPECT_EQ(d.doc->undo, nullptr);
}


// Undo puts back the text that the colouring states were computed from: the states follow it,
// whatever kind the record is (a typed brace, a brace deleted with Delete or Backspace, the rest
// of a line).
TEST(EdiUndo, ColouringStatesFollowTheUndoneText) {
  auto states = [](EdiDoc* doc) {
    std::vector<int> out;
    for (EdiLine* n = doc->head.next; n; n = n->next) out.push_back(n->flags & (EDI_LINE_COLOR_STATE | EDI_LINE_IN_COMMENT));
    return out;
  };
  struct Case {
    const char* name;
    Lines lines;
    int line, col;
    std::function<void(EdiDoc*)> edit;
  } cases[] = {
      {"a typed brace", {"a", "b", "c"}, 0, 0, [](EdiDoc* d) { ediChar(d, '{', true); }},
      {"a brace deleted with Delete", {"{ a }", "b", "c"}, 0, 4, [](EdiDoc* d) { ediKeyDown(d, VK_DELETE, true); }},
      {"a brace deleted with Backspace", {"{ a }", "b", "c"}, 0, 5, [](EdiDoc* d) { ediChar(d, 8, true); }},
      {"the rest of a line", {"a { b }", "c", "d"}, 0, 4, [](EdiDoc* d) { EdiDeleteRestOfCurrentLine(d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d;
    ediStateSet(d.doc, EDI_STATE_LANGUAGE);
    d.set(c.lines);
    ediComputeStates(d.doc);
    std::vector<int> before = states(d.doc);
    d.caret(c.line, c.col);
    c.edit(d.doc);
    ASSERT_NE(states(d.doc), before) << "the edit changes the states";
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), c.lines);
    EXPECT_EQ(states(d.doc), before);
  }
}

// Deleting the only line of a document leaves it one empty line; the undo puts the text back
// into it, and the document is as it was, unmodified.
TEST(EdiUndo, DeletedOnlyLineComesBackAsTheOnlyLine) {
  std::string path = tempFile("zq_undo_oneline.txt", "only\n");
  EdiDoc* doc = EdiReadFileIn(path.c_str(), NULL, 0);
  ASSERT_TRUE(doc);
  Lines opened = allLines(doc);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(EdiDeleteBlock(doc), 1);
  EXPECT_EQ(allLines(doc), (Lines{""}));
  EXPECT_TRUE(ediHas(doc, EDI_STATE_MODIFIED));
  EdiUndo(doc);
  EXPECT_EQ(allLines(doc), opened);
  EXPECT_FALSE(ediHas(doc, EDI_STATE_MODIFIED));
  EdiFileClose(doc);
  DeleteFileA(path.c_str());
}

}  // namespace
