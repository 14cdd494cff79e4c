// Keys, typing and the mouse on windowless documents: a table of edits (start text and caret,
// keys, the text, caret and modified bit after them, and undo back to the start), the refusals at
// the line limit, the joined-line flag through Enter and Delete, caret moves, the mouse arithmetic
// and the typing into a program's input pipe.
#include "edint.h"
#include "edtest.h"

#include <w32/testhooks.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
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
  bool modified() { return ediHas(doc, EDI_STATE_MODIFIED); }
  int undoCount() { return edtest::undoCount(doc); }
};

// Keys of a case: characters, or a virtual key with K().
const int kKey = 0x10000;
constexpr int K(int vk) { return kKey | vk; }

void press(EdiDoc* doc, const std::vector<int>& keys) {
  for (int k : keys) {
    if (k & kKey)
      ediKeyDown(doc, static_cast<UINT>(k & 0xFFFF), true);
    else
      ediChar(doc, static_cast<UINT>(k), true);
  }
}

std::vector<int> chars(const char* s) {
  std::vector<int> out;
  for (; *s; s++) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

struct EditCase {
  const char* what;
  Lines start;
  int line, col;
  std::vector<int> keys;
  Lines text;  // after the keys
  int endLine, endCol;
  bool modified;
  int undos;  // undo steps back to the start (caret included)
  int undoCol = -1;  // the caret's column after them when not the start's
};

void runCase(const EditCase& c) {
  SCOPED_TRACE(c.what);
  Doc d;
  d.set(c.start);
  d.caret(c.line, c.col);
  press(d.doc, c.keys);
  EXPECT_EQ(allLines(d.doc), c.text);
  EXPECT_EQ(d.doc->curLine, c.endLine);
  EXPECT_EQ(d.doc->caretCol, c.endCol);
  EXPECT_EQ(d.modified(), c.modified);
  EXPECT_EQ(d.undoCount(), c.undos);
  for (int k = 0; k < c.undos; k++) EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), c.start);
  EXPECT_EQ(d.doc->curLine, c.line);
  EXPECT_EQ(d.doc->caretCol, c.undoCol < 0 ? c.col : c.undoCol);
  EXPECT_FALSE(d.modified());
  EXPECT_EQ(d.undoCount(), 0);
}

class EdiKeys : public ::testing::Test {
 protected:
  void SetUp() override { EdiSetTabSize(4); }
};

const std::string k510(510, 'x'), k509(509, 'x'), k300(300, 'a'), k256(256, 'b');

TEST_F(EdiKeys, TypingPadsSplitsTabsAndRefusesAtTheLimit) {
  const EditCase cases[] = {
      {"letter past the end pads with blanks", {"abc"}, 0, 10, chars("x"), {"abc       x"}, 0, 11, true, 1},
      {"two letters are two steps", {"ab"}, 0, 1, chars("XY"), {"aXYb"}, 0, 3, true, 2},
      {"inside a tab at a tab stop", {"\ta"}, 0, 2, chars("b"), {"  b\ta"}, 0, 3, true, 1},
      {"inside a tab that starts after a letter", {"a\tx"}, 0, 2, chars("y"), {"a y\tx"}, 0, 3, true, 1},
      {"a line of 509 bytes takes one more", {k509}, 0, 509, chars("y"), {k509 + "y"}, 0, 510, true, 1},
      {"a line of 510 bytes refuses", {k510}, 0, 3, chars("y"), {k510}, 0, 3, false, 0},
      {"padding beyond 510 refuses", {"abc"}, 0, 510, chars("y"), {"abc"}, 0, 510, false, 0},
      {"expanded tab to the next stop", {"ab"}, 0, 1, {'\t'}, {"a   b"}, 0, 4, true, 1},
      {"expanded tab past the end", {"ab"}, 0, 5, {'\t'}, {"ab      "}, 0, 8, true, 1},
      {"enter in the middle", {"abcdef"}, 0, 3, {13}, {"abc", "def"}, 1, 0, true, 1},
      {"enter inside a tab cuts after it", {"\tab"}, 0, 2, {13}, {"\t", "ab"}, 1, 0, true, 1},
      {"enter past the end keeps no blanks", {"abc", "z"}, 0, 7, {13}, {"abc", "", "z"}, 1, 0, true, 1},
      {"backspace deletes the byte left", {"abc"}, 0, 2, {8}, {"ac"}, 0, 1, true, 1},
      // (undo puts the caret after the tab it gives back)
      {"backspace inside a tab deletes the tab", {"\tx"}, 0, 2, {8}, {"x"}, 0, 0, true, 1, 4},
      {"backspace at column 0 does nothing", {"ab", "cd"}, 1, 0, {8}, {"ab", "cd"}, 1, 0, false, 0},
      {"backspace past the end fills the line to the caret first", {"abc"}, 0, 6, {8}, {"abc  "}, 0, 5, true, 1},
      {"backspace one past the end deletes its only fill blank", {"abc"}, 0, 4, {8}, {"abc"}, 0, 3, false, 1},
      {"backspace past the end of a line with a tab", {"a\tb"}, 0, 8, {8}, {"a\tb  "}, 0, 7, true, 1},
      {"escape changes nothing", {"abc"}, 0, 1, {27}, {"abc"}, 0, 1, false, 0},
      {"delete a byte", {"abc"}, 0, 1, {K(VK_DELETE)}, {"ac"}, 0, 1, true, 1},
      {"delete at the end joins", {"ab", "cd", "ef"}, 0, 2, {K(VK_DELETE)}, {"abcd", "ef"}, 0, 2, true, 1},
      {"delete past the end joins right after the text", {"ab", "cd"}, 0, 5, {K(VK_DELETE)}, {"abcd"}, 0, 5, true, 1},
      {"join after a tab", {"\tab", "cd"}, 0, 9, {K(VK_DELETE)}, {"\tabcd"}, 0, 9, true, 1},
      {"delete on an empty line removes it", {"a", "", "b"}, 1, 0, {K(VK_DELETE)}, {"a", "b"}, 1, 0, true, 1},
      {"delete on the empty last line", {"a", ""}, 1, 0, {K(VK_DELETE)}, {"a"}, 0, 0, true, 1},
      {"delete at the end of the last line", {"a", "bc"}, 1, 2, {K(VK_DELETE)}, {"a", "bc"}, 1, 2, false, 0},
      {"delete inside a tab refuses", {"\tx"}, 0, 1, {K(VK_DELETE)}, {"\tx"}, 0, 1, false, 0},
      {"a join of more than 512 bytes refuses", {k300, k300}, 0, 300, {K(VK_DELETE)}, {k300, k300}, 0, 300, false, 0},
      {"a join of 512 bytes", {k256, k256}, 0, 256, {K(VK_DELETE)}, {k256 + k256}, 0, 256, true, 1},
      {"typing then enter then backspace", {"ab"}, 0, 2, {'c', 13, 'd', 8}, {"abc", ""}, 1, 0, true, 4},
  };
  for (const EditCase& c : cases) runCase(c);
}

TEST_F(EdiKeys, PaddedLetterIsOneUndoOfAllItsBytes) {
  Doc d;
  d.set({"abc"});
  d.caret(0, 10);
  ediChar(d.doc, 'x', true);
  ASSERT_EQ(d.undoCount(), 1);
  EdiUndoRecord* r = d.doc->undo;
  EXPECT_EQ(r->kind, EDI_UNDO_TYPED);
  EXPECT_EQ(r->u.typed.index, 3);
  EXPECT_EQ(r->u.typed.count, 8);
}

TEST_F(EdiKeys, TypedLetterShowsAtTheCaretColumnInsideATab) {
  for (const char* start : {"\ta", "a\tx", "ab\tx"}) {
    SCOPED_TRACE(start);
    Doc d;
    d.set({start});
    d.caret(0, 2 + (start[0] == 'a' && start[1] == 'b'));
    int col = d.doc->caretCol;
    ediChar(d.doc, 'Q', true);
    int n = 0;
    LPCSTR t = EdiGetLine(d.doc, &n, nullptr);
    const char* q = static_cast<const char*>(std::memchr(t, 'Q', static_cast<size_t>(n)));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(ediColumnOfIndex(d.doc, static_cast<int>(q - t)), col);
    EXPECT_EQ(d.doc->caretCol, col + 1);
  }
}

// Undoing a join splits at the byte where the lines met, wherever the caret stood.
TEST_F(EdiKeys, UndoOfAJoinSplitsWhereTheLinesMet) {
  Doc d;
  d.set({"\tab", "cd", "ef"});
  d.caret(0, 11);
  ediKeyDown(d.doc, VK_DELETE, true);
  ASSERT_EQ(allLines(d.doc), (Lines{"\tabcd", "ef"}));
  d.caret(1, 1);  // the caret moved meanwhile (not recorded)
  EdiUndo(d.doc);
  EXPECT_EQ(allLines(d.doc), (Lines{"\tab", "cd", "ef"}));
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(d.doc->caretCol, 11);
}

TEST_F(EdiKeys, JoinedFlagFollowsEnterAndDelete) {
  // Enter moves the flag to the second part; undo gives it back to the whole line.
  {
    Doc d;
    d.set({"abcdef", "g"});
    EdiGoLine(d.doc, 0);
    d.doc->curNode->flags |= EDI_LINE_JOINED | EDI_MARK_1 << 8;
    d.caret(0, 3);
    ediChar(d.doc, 13, true);
    EXPECT_EQ(allFlags(d.doc, EDI_LINE_JOINED), (std::vector<WORD>{0, EDI_LINE_JOINED, 0}));
    EdiUndo(d.doc);
    EXPECT_EQ(allLines(d.doc), (Lines{"abcdef", "g"}));
    EXPECT_EQ(allFlags(d.doc, EDI_LINE_JOINED), (std::vector<WORD>{EDI_LINE_JOINED, 0}));
  }
  // A join takes the second line's flag; undo puts both back.
  for (WORD first : {WORD(0), WORD(EDI_LINE_JOINED)}) {
    for (WORD second : {WORD(0), WORD(EDI_LINE_JOINED)}) {
      SCOPED_TRACE(testing::Message() << first << " " << second);
      Doc d;
      d.set({"ab", "cd", "ef"});
      EdiGoLine(d.doc, 0);
      d.doc->curNode->flags |= first;
      EdiGoLine(d.doc, 1);
      d.doc->curNode->flags |= second;
      d.caret(0, 2);
      ediKeyDown(d.doc, VK_DELETE, true);
      EXPECT_EQ(allFlags(d.doc, EDI_LINE_JOINED), (std::vector<WORD>{second, 0}));
      EdiUndo(d.doc);
      EXPECT_EQ(allLines(d.doc), (Lines{"ab", "cd", "ef"}));
      EXPECT_EQ(allFlags(d.doc, EDI_LINE_JOINED), (std::vector<WORD>{first, second, 0}));
    }
  }
  // An empty line deleted and put back keeps its flag.
  {
    Doc d;
    d.set({"a", "", "b"});
    EdiGoLine(d.doc, 1);
    d.doc->curNode->flags |= EDI_LINE_JOINED;
    d.caret(1, 0);
    ediKeyDown(d.doc, VK_DELETE, true);
    EdiUndo(d.doc);
    EXPECT_EQ(allFlags(d.doc, EDI_LINE_JOINED), (std::vector<WORD>{0, EDI_LINE_JOINED, 0}));
  }
}

TEST_F(EdiKeys, CaretMovesStayInTheLineAndUndoWalksBack) {
  Doc d;
  d.set({"ab", "\tcdef", "g"});
  struct Step {
    int vk, line, col;
  };
  const Step steps[] = {
      {VK_LEFT, 0, 0},  {VK_RIGHT, 0, 1}, {VK_DOWN, 1, 1}, {VK_END, 1, 8},   {VK_DOWN, 2, 8},
      {VK_DOWN, 2, 8},  {VK_HOME, 2, 0},  {VK_LEFT, 2, 0}, {VK_UP, 1, 0},    {VK_UP, 0, 0},
      {VK_UP, 0, 0},    {VK_F5, 0, 0},
  };
  d.caret(0, 0);
  std::vector<std::pair<int, int>> seen{{0, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.vk);
    ediKeyDown(d.doc, static_cast<UINT>(s.vk), true);
    EXPECT_EQ(d.doc->curLine, s.line);
    EXPECT_EQ(d.doc->caretCol, s.col);
    if (seen.back() != std::make_pair(s.line, s.col)) seen.push_back({s.line, s.col});
  }
  EXPECT_FALSE(d.modified());
  // One record for each move that moved, and undo walks back through them.
  EXPECT_EQ(d.undoCount(), static_cast<int>(seen.size()) - 1);
  for (size_t k = seen.size() - 1; k > 0; k--) {
    EdiUndo(d.doc);
    EXPECT_EQ(std::make_pair(static_cast<int>(d.doc->curLine), static_cast<int>(d.doc->caretCol)), seen[k - 1]);
  }
  EXPECT_EQ(allLines(d.doc), (Lines{"ab", "\tcdef", "g"}));
  // The right edge: 511 is the last column.
  d.caret(0, 510);
  ediKeyDown(d.doc, VK_RIGHT, true);
  EXPECT_EQ(d.doc->caretCol, 511);
  ediKeyDown(d.doc, VK_RIGHT, true);
  EXPECT_EQ(d.doc->caretCol, 511);
  // Moves made without recording leave no record.
  int before = d.undoCount();
  ediKeyDown(d.doc, VK_LEFT, false);
  EXPECT_EQ(d.undoCount(), before);
}

TEST_F(EdiKeys, PageKeysMoveByTheView) {
  Doc d;
  Lines many(30, "x");
  d.set(many);
  d.doc->firstLine = 10;
  d.doc->lastLine = 20;
  struct Case {
    int vk, from, to;
  };
  const Case cases[] = {{VK_PRIOR, 15, 5}, {VK_PRIOR, 4, 0}, {VK_NEXT, 15, 25}, {VK_NEXT, 25, 29}, {VK_NEXT, 29, 29}};
  for (const Case& c : cases) {
    d.caret(c.from, 0);
    d.doc->firstLine = 10;
    d.doc->lastLine = 20;
    ediKeyDown(d.doc, static_cast<UINT>(c.vk), true);
    EXPECT_EQ(d.doc->curLine, c.to) << c.vk << " from " << c.from;
  }
}

TEST_F(EdiKeys, NoEditDocumentRefusesEveryChange) {
  Doc d;
  d.set({"ab", "cd"});
  ediStateSet(d.doc, EDI_STATE_NOEDIT);
  d.caret(0, 1);
  for (int k : std::vector<int>{'x', 8, 13, 9, K(VK_DELETE)}) press(d.doc, {k});
  EXPECT_EQ(allLines(d.doc), (Lines{"ab", "cd"}));
  EXPECT_FALSE(d.modified());
  EXPECT_EQ(d.undoCount(), 0);
}

// The selection and a move: removed without Shift, kept (extended) with Shift held.
TEST_F(EdiKeys, MoveWithASelectionRemovesItUnlessShiftIsHeld) {
  ASSERT_FALSE(ediOption(EDI_OPT_BRIEF)) << "Brief keys on";
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZqKeysFocus";
  RegisterClassA(&wc);
  HWND focus = CreateWindowExA(0, "ZqKeysFocus", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, NULL, NULL,
                               NULL, NULL);
  ASSERT_TRUE(focus);
  SetFocus(focus);
  w32RunUntilIdle();
  Doc d;
  d.set({"abcdef"});
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    if (shift) w32InjectKey(VK_SHIFT, TRUE);
    w32RunUntilIdle();
    ASSERT_EQ(GetKeyState(VK_SHIFT) < 0, shift);
    d.caret(0, 2);
    ediStateSet(d.doc, EDI_STATE_SELECTION | EDI_STATE_SEL_STREAM);
    ediKeyDown(d.doc, VK_RIGHT, true);
    EXPECT_EQ(d.doc->caretCol, 3);
    EXPECT_EQ(ediHas(d.doc, EDI_STATE_SELECTION), shift);
    ediStateClear(d.doc, EDI_STATE_SEL_ALL);
    // A move never starts a selection.
    ediKeyDown(d.doc, VK_LEFT, true);
    EXPECT_FALSE(ediHas(d.doc, EDI_STATE_SELECTION));
  }
  w32InjectKey(VK_SHIFT, FALSE);
  w32RunUntilIdle();
  DestroyWindow(focus);
  w32RunUntilIdle();
}

TEST_F(EdiKeys, EscapeRemovesTheSelection) {
  Doc d;
  d.set({"abc"});
  d.caret(0, 1);
  ediStateSet(d.doc, EDI_STATE_SELECTION | EDI_STATE_SEL_STREAM);
  ediChar(d.doc, 27, true);
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_SELECTION | EDI_STATE_SEL_STREAM));
  EXPECT_EQ(allLines(d.doc), (Lines{"abc"}));
}

// Brief keys: Home and End by the count of presses in a row.
TEST_F(EdiKeys, BriefHomeAndEndByPresses) {
  EdiSetBriefMode(1);
  ASSERT_TRUE(ediOption(EDI_OPT_BRIEF)) << "the Brief option is not set";
  Doc d;
  Lines many(40, "some text");
  d.set(many);
  d.doc->firstLine = 10;
  d.doc->lastLine = 25;
  d.caret(18, 5);
  ediKeyDown(d.doc, VK_HOME, true);
  EXPECT_EQ(d.doc->curLine, 18);
  EXPECT_EQ(d.doc->caretCol, 0);
  ediKeyDown(d.doc, VK_HOME, true);
  EXPECT_EQ(d.doc->curLine, d.doc->firstLine);
  ediKeyDown(d.doc, VK_HOME, true);
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(d.doc->caretCol, 0);
  d.doc->firstLine = 10;
  d.doc->lastLine = 25;
  d.caret(12, 0);
  ediKeyDown(d.doc, VK_END, true);
  EXPECT_EQ(d.doc->caretCol, 9);
  ediKeyDown(d.doc, VK_END, true);
  EXPECT_EQ(d.doc->curLine, d.doc->lastLine - 1);
  EXPECT_EQ(d.doc->caretCol, 0);
  ediKeyDown(d.doc, VK_END, true);
  EXPECT_EQ(d.doc->curLine, 39);
  EdiSetBriefMode(0);
}

// Without the expand-tabs option a tab is typed as a byte.
TEST_F(EdiKeys, TabByteWithoutExpandTabs) {
  int was = EdiExpandTabs(0);
  EXPECT_FALSE(ediOption(EDI_OPT_EXPAND_TABS)) << "the expand-tabs option is not switched off";
  runCase({"tab byte", {"ab"}, 0, 1, {'\t'}, {"a\tb"}, 0, 4, true, 1});
  EdiExpandTabs(was);
}

TEST_F(EdiKeys, HexViewDigitsAndTheirUndo) {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string file = std::string(path) + "zq_keys_hex.bin";
  const unsigned char bytes[] = {0x00, 0x41, 0xFF, 0x10};
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD w = 0;
  WriteFile(h, bytes, sizeof bytes, &w, NULL);
  CloseHandle(h);
  EdiDoc* doc = EdiReadFileIn(file.c_str(), NULL, EDI_OPEN_BINARY);
  ASSERT_TRUE(doc);
  Lines before = allLines(doc);
  EdiGoLine(doc, 0);
  doc->caretCol = ediHexDigitCol(1);
  ediChar(doc, '6', true);
  ediChar(doc, '2', true);
  Lines after = allLines(doc);
  EXPECT_EQ(after[0].substr(ediHexDigitCol(1), 2), "62");
  EXPECT_EQ(after[0][61], 'b');
  // Delete and Enter would break the view's layout: refused.
  doc->caretCol = ediHexDigitCol(2);
  ediKeyDown(doc, VK_DELETE, true);
  EXPECT_EQ(allLines(doc), after);
  EdiUndo(doc);
  EdiUndo(doc);
  EXPECT_EQ(allLines(doc), before);
  EXPECT_EQ(doc->caretCol, ediHexDigitCol(1));
  EXPECT_FALSE(ediHas(doc, EDI_STATE_MODIFIED));
  EdiFileClose(doc);
  DeleteFileA(file.c_str());
}

// ---- mouse ------------------------------------------------------------------------------------

LPARAM at(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

int gDblClks = 0;
int WINAPI countDblClk(EdiDoc*) { return ++gDblClks; }
LPARAM gMoved = 0;
int WINAPI noteMove(EdiDoc*, LPARAM p) {
  gMoved = p;
  return 0;
}

TEST(EdiMouse, PointToCaretDragAndUndo) {
  Doc d;
  Lines many(30, "0123456789");
  d.set(many);
  d.doc->firstLine = 5;
  d.doc->lastLine = 25;
  d.doc->firstCol = 4;
  d.doc->lastCol = 60;
  d.caret(0, 0);
  int lh = ediLineHeight(), cw = ediCharWidth(), gw = ediGutterWidth(d.doc);
  EdiRegisterMouseMoveCallback(d.doc, noteMove);
  EXPECT_TRUE(ediMouse(d.doc, WM_LBUTTONDOWN, 0, at(gw + 3 * cw + cw / 2, 2 * lh + 1)));
  EXPECT_EQ(d.doc->curLine, 7);
  EXPECT_EQ(d.doc->caretCol, 7);
  EXPECT_TRUE(ediHas(d.doc, EDI_STATE_DRAG));
  EXPECT_TRUE(ediHas(d.doc, EDI_STATE_SEL_STREAM));
  EXPECT_EQ(d.doc->anchorLine, 7);
  EXPECT_EQ(d.doc->anchorCol, 7);
  EXPECT_EQ(d.doc->selStartCol, 7);
  EXPECT_EQ(d.doc->selEndCol, 7);
  // The drag: the caret follows.
  EXPECT_TRUE(ediMouse(d.doc, WM_MOUSEMOVE, MK_LBUTTON, at(gw + 9 * cw, 4 * lh)));
  EXPECT_EQ(d.doc->curLine, 9);
  EXPECT_EQ(d.doc->caretCol, 13);
  EXPECT_EQ(gMoved, at(gw + 9 * cw, 4 * lh));
  EXPECT_TRUE(ediMouse(d.doc, WM_LBUTTONUP, 0, at(gw + 9 * cw, 4 * lh)));
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_DRAG));
  // Without a drag the caret stays on a move.
  ediMouse(d.doc, WM_MOUSEMOVE, 0, at(gw, 0));
  EXPECT_EQ(d.doc->curLine, 9);
  // A point left of the text is column firstCol; one below the text keeps the line.
  ediMouse(d.doc, WM_LBUTTONDOWN, 0, at(0, 100 * lh));
  EXPECT_EQ(d.doc->curLine, 9);
  EXPECT_EQ(d.doc->caretCol, 4);
  ediMouse(d.doc, WM_LBUTTONUP, 0, at(0, 100 * lh));
  // The right button moves the caret and leaves the message to the default processing.
  EXPECT_FALSE(ediMouse(d.doc, WM_RBUTTONDOWN, 0, at(gw + cw, lh)));
  EXPECT_EQ(d.doc->curLine, 6);
  EXPECT_EQ(d.doc->caretCol, 5);
  // Every press pushed a caret record: undo walks back to the start.
  EXPECT_EQ(d.undoCount(), 3);
  EdiUndo(d.doc);
  EXPECT_EQ(d.doc->curLine, 9);
  EXPECT_EQ(d.doc->caretCol, 4);
  EdiUndo(d.doc);
  EdiUndo(d.doc);
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(d.doc->caretCol, 0);
}

// A click in the gutter selects the line and drags lines; a click inside a tab's span without
// expanded tabs selects the whole span.
TEST(EdiMouse, GutterClickSelectsTheLineAndTabSpanIsWidened) {
  Doc d;
  d.set({"zero", "one", "a\tb", "three"});
  int lh = ediLineHeight(), cw = ediCharWidth(), gw = ediGutterWidth(d.doc);
  EdiSetTabSize(4);
  int was = EdiExpandTabs(0);
  if (!ediOption(EDI_OPT_EXPAND_TABS)) {
    ediMouse(d.doc, WM_LBUTTONDOWN, 0, at(gw + 2 * cw, 2 * lh));
    EXPECT_EQ(d.doc->selStartCol, 1);
    EXPECT_EQ(d.doc->selEndCol, 3);
    ediMouse(d.doc, WM_LBUTTONUP, 0, at(gw + 2 * cw, 2 * lh));
    ediStateClear(d.doc, EDI_STATE_SEL_ALL);
  }
  EdiExpandTabs(was);
  ASSERT_GT(gw, 0) << "no gutter";
  ediMouse(d.doc, WM_LBUTTONDOWN, 0, at(gw / 2, 3 * lh));
  EXPECT_EQ(d.doc->curLine, 3);
  EXPECT_TRUE(ediHas(d.doc, EDI_STATE_SEL_LINE));
  EXPECT_TRUE(ediHas(d.doc, EDI_STATE_DRAG));
  EXPECT_EQ(d.doc->selStartLine, 3);
  EXPECT_EQ(d.doc->selStartCol, 0);
  EXPECT_EQ(d.doc->selEndCol, 511);  // a line selection, extended at once, spans every column
  ediMouse(d.doc, WM_MOUSEMOVE, MK_LBUTTON, at(gw + 3 * cw, lh));
  EXPECT_TRUE(ediHas(d.doc, EDI_STATE_SEL_LINE));
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_SEL_STREAM | EDI_STATE_SEL_COLUMN));
  ediMouse(d.doc, WM_LBUTTONUP, 0, at(gw + 3 * cw, lh));
}

TEST(EdiMouse, DoubleClickReportsOnButtonUpOnce) {
  Doc d;
  d.set({"abc"});
  gDblClks = 0;
  EdiRegisterDbclkCallback(d.doc, countDblClk);
  ediMouse(d.doc, WM_LBUTTONDOWN, 0, at(0, 0));
  ediMouse(d.doc, WM_LBUTTONUP, 0, at(0, 0));
  EXPECT_EQ(gDblClks, 0);
  EXPECT_TRUE(ediMouse(d.doc, WM_LBUTTONDBLCLK, 0, at(0, 0)));
  EXPECT_EQ(gDblClks, 0);
  ediMouse(d.doc, WM_LBUTTONUP, 0, at(0, 0));
  EXPECT_EQ(gDblClks, 1);
  ediMouse(d.doc, WM_LBUTTONUP, 0, at(0, 0));
  EXPECT_EQ(gDblClks, 1);
}

TEST(EdiMouse, DragTimersPutTheCaretAtTheEdgeAndCaptureLossEndsTheDrag) {
  Doc d;
  Lines many(60, "0123456789");
  d.set(many);
  d.doc->firstLine = 10;
  d.doc->lastLine = 30;
  d.doc->firstCol = 2;
  d.doc->lastCol = 40;
  d.doc->scrollStep = 2;
  d.caret(15, 5);
  ediStateSet(d.doc, EDI_STATE_DRAG | EDI_STATE_SEL_STREAM | EDI_STATE_VSCROLL_UP | EDI_STATE_HSCROLL_R);
  ediDragTimer(d.doc, 2);
  EXPECT_EQ(d.doc->curLine, d.doc->firstLine);
  ediDragTimer(d.doc, 1);
  EXPECT_EQ(d.doc->curLine, d.doc->lastLine + 1);
  ediDragTimer(d.doc, 3);
  EXPECT_EQ(d.doc->caretCol, d.doc->lastCol);
  ediDragTimer(d.doc, 4);
  EXPECT_EQ(d.doc->caretCol, d.doc->firstCol);
  d.doc->lastLine = 59;
  ediDragTimer(d.doc, 1);  // never beyond the last line
  EXPECT_EQ(d.doc->curLine, 59);
  ediCaptureLost(d.doc);
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_DRAG | EDI_STATE_VSCROLL_UP | EDI_STATE_VSCROLL_DOWN | EDI_STATE_HSCROLL_R |
                                 EDI_STATE_HSCROLL_L));
  EXPECT_TRUE(ediHas(d.doc, EDI_STATE_SEL_STREAM));
}

TEST(EdiMouse, DragSpeedTable) {
  const int lh = 16;
  const struct {
    int d, lines;
  } cases[] = {{0, 1}, {15, 1}, {16, 2}, {31, 2}, {32, 8}, {47, 8}, {48, 20}, {1000, 20}};
  for (auto c : cases) EXPECT_EQ(ediDragSpeed(c.d, lh), c.lines) << c.d;
}

TEST(EdiMouse, WheelAccumulatesNotches) {
  struct Case {
    std::vector<int> deltas;
    int wheelLines, visible;
    std::vector<int> scrolled;
    int left;
  };
  const Case cases[] = {
      {{120}, 3, 20, {-3}, 0},
      {{60, 60}, 3, 20, {0, -3}, 0},
      {{-120}, 3, 20, {3}, 0},
      {{250}, 3, 20, {-6}, -10},
      {{119}, 3, 20, {0}, -119},
      {{120}, 10, 5, {-4}, 0},
      {{120}, 3, 1, {-1}, 0},
      {{120}, 0, 20, {0}, 0},
      {{40, 40, 40, -120}, 3, 20, {0, 0, -3, 3}, 0},
  };
  for (const Case& c : cases) {
    int acc = 0;
    std::vector<int> got;
    for (int delta : c.deltas) got.push_back(ediWheelStep(&acc, delta, c.wheelLines, c.visible));
    EXPECT_EQ(got, c.scrolled);
    EXPECT_EQ(acc, c.left);
  }
  // With Shift or Ctrl the wheel is the default procedure's.
  Doc d;
  EXPECT_FALSE(ediMouse(d.doc, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 120), 0));
  EXPECT_FALSE(ediMouse(d.doc, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0));
  EXPECT_TRUE(ediMouse(d.doc, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0));
}

// ---- typing into a program's input ----------------------------------------------------------

struct Pipe {
  HANDLE r = nullptr, w = nullptr;
  Pipe() { EXPECT_TRUE(CreatePipe(&r, &w, NULL, 0)); }
  ~Pipe() {
    if (r) CloseHandle(r);
    if (w) CloseHandle(w);
  }
  std::string readAll() {  // until the end of the input
    std::string got;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(r, buf, sizeof buf, &n, NULL) && n > 0) got.append(buf, n);
    return got;
  }
};

TEST(EdiTypeToHandle, PipeNobodyReadsNeverBlocksTheTyping) {
  Doc d;
  d.set({"text"});
  Pipe p;
  d.doc->typeHandle = p.w;
  for (int k = 0; k < 100000; k++) ediChar(d.doc, 'a' + k % 26, true);
  // Nothing reached the text.
  EXPECT_EQ(allLines(d.doc), (Lines{"text"}));
  EXPECT_FALSE(ediHas(d.doc, EDI_STATE_MODIFIED));
  d.doc->typeHandle = nullptr;
  // What was taken arrives in order once the reader reads: what filled the pipe and the queue
  // first, whole, then what was taken between drops.
  CloseHandle(p.w);
  p.w = nullptr;
  std::string got = p.readAll();
  // At least the queue's worth (all of it when the writer first ran after the typing ended).
  ASSERT_GE(got.size(), 8192u);
  EXPECT_LT(got.size(), 100000u);
  for (size_t k = 0; k < 8192; k++)
    if (got[k] != 'a' + static_cast<int>(k % 26)) FAIL() << "out of order at " << k;
}

TEST(EdiTypeToHandle, BytesArriveInOrderAndSurviveTheOwnerClosingItsHandle) {
  Doc d;
  Pipe p;
  d.doc->typeHandle = p.w;
  std::string sent;
  std::string got;
  std::thread reader([&] { got = p.readAll(); });
  // No more than the writer's queue holds: nothing may be dropped whatever the reader's pace.
  for (int k = 0; k < 6000; k++) {
    char c = static_cast<char>('0' + k % 75);
    sent.push_back(c);
    ediChar(d.doc, static_cast<UINT>(static_cast<unsigned char>(c)), true);
  }
  // The owner closes its handle at once; the typed bytes still arrive, then the end of input.
  CloseHandle(p.w);
  p.w = nullptr;
  reader.join();
  EXPECT_EQ(got, sent);
  d.doc->typeHandle = nullptr;
}

}  // namespace
