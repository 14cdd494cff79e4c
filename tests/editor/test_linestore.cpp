// The line store: the cursor moves, the line operations and their flag rules, tab columns, the
// message-pane appends, and a long random run against a simple model with an arena allocator that
// always moves the block.
#include "edint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string lineText(EdiDoc* doc) {
  int n = 0;
  LPCSTR p = EdiGetLine(doc, &n, nullptr);
  return std::string(p, static_cast<size_t>(n));
}

std::vector<std::string> allLines(EdiDoc* doc) {
  std::vector<std::string> out;
  for (EdiLine* n = doc->head.next; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

struct Doc {
  EdiDoc* doc = EdiOpenWindow("test", NULL, NULL);
  ~Doc() { EdiFileClose(doc); }
  void add(std::initializer_list<const char*> lines) {  // after the current line
    for (const char* l : lines) ASSERT_TRUE(ediInsertLine(doc, static_cast<int>(std::strlen(l)), l));
  }
};

// Reallocates by always taking a new block: the old one is filled with garbage and freed, so a
// pointer that was not moved reads nonsense.
int gMoves = 0;
LPVOID WINAPI movingRealloc(LPVOID block, DWORD size) {
  LPVOID fresh = BasAlloc(size);
  if (!fresh) return nullptr;
  SIZE_T old = HeapSize(GetProcessHeap(), 0, block);
  std::memcpy(fresh, block, std::min<SIZE_T>(old, size));
  std::memset(block, 0xDD, old);
  BasFree(block);
  gMoves++;
  return fresh;
}

struct MovingArena {
  MovingArena() {
    ediArenaRealloc = movingRealloc;
    gMoves = 0;
  }
  ~MovingArena() { ediArenaRealloc = BasRealloc; }
};

}  // namespace

TEST(EdiLineStore, NewDocumentHasOneEmptyLine) {
  Doc d;
  EXPECT_EQ(d.doc->lineCount, 1);
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(lineText(d.doc), "");
  EXPECT_EQ(d.doc->head.next, d.doc->curNode);
  EXPECT_EQ(d.doc->curNode->prev, ediHead(d.doc));
  EXPECT_EQ(d.doc->arenaSize, 131071u);
  EXPECT_TRUE(d.doc->state & EDI_STATE_INSERT);
  EXPECT_EQ(d.doc->shownLine, -1);
}

TEST(EdiLineStore, CursorMovesStayInsideTheText) {
  Doc d;
  d.add({"1", "2", "3", "4"});  // lines "", 1, 2, 3, 4; line 4 current
  struct Case {
    int from;
    const char* op;
    int n;
    int result;
    int to;
  } cases[] = {
      {2, "down", 0, 1, 2}, {2, "down", 2, 1, 4}, {2, "down", 3, 0, 2}, {2, "down", -1, 0, 2},
      {2, "up", 2, 1, 0},   {2, "up", 3, 0, 2},   {2, "up", -1, 0, 2},  {2, "line", 4, 1, 4},
      {2, "line", 5, 0, 2}, {2, "line", -1, 0, 2}, {4, "line", 0, 1, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(EdiGoLine(d.doc, c.from));
    std::string op = c.op;
    int r = op == "down" ? EdiGoDown(d.doc, c.n) : op == "up" ? EdiGoUp(d.doc, c.n) : EdiGoLine(d.doc, c.n);
    EXPECT_EQ(r, c.result) << c.op << " " << c.n << " from " << c.from;
    EXPECT_EQ(d.doc->curLine, c.to) << c.op << " " << c.n << " from " << c.from;
    EXPECT_EQ(lineText(d.doc), c.to == 0 ? "" : std::to_string(c.to));
  }
}

TEST(EdiLineStore, InsertTakesTheColouringStateOfTheLineBefore) {
  Doc d;
  d.doc->curNode->flags = 0xCF2A;  // joined, in-comment, all four marks, colouring state 0x2A
  d.add({"x"});
  EXPECT_EQ(d.doc->curNode->flags, 0x402A);
  EXPECT_EQ(d.doc->curLine, 1);
  EXPECT_EQ(d.doc->lineCount, 2);
}

TEST(EdiLineStore, ReplaceKeepsMarksAndColouringState) {
  Doc d;
  d.add({"abc"});
  EdiLine* node = d.doc->curNode;
  node->flags = 0xFF33;  // a piece of a longer line too: it stays one

  // Same length as the node's room: overwritten in place, flags untouched.
  ASSERT_TRUE(ediReplaceLine(d.doc, 3, "xyz"));
  EXPECT_EQ(d.doc->curNode, node);
  EXPECT_EQ(d.doc->curNode->flags, 0xFF33);
  EXPECT_EQ(lineText(d.doc), "xyz");

  // Another length: a new node in its place with the marks, flash, highlight and colour state.
  ASSERT_TRUE(ediReplaceLine(d.doc, 5, "hello"));
  EXPECT_NE(d.doc->curNode, node);
  EXPECT_EQ(node->prev, nullptr);  // the old node is dead
  EXPECT_EQ(d.doc->curNode->flags, 0xFF33);
  EXPECT_EQ(lineText(d.doc), "hello");
  EXPECT_EQ(d.doc->curLine, 1);
  EXPECT_EQ(d.doc->lineCount, 2);
  EXPECT_EQ(allLines(d.doc), (std::vector<std::string>{"", "hello"}));
}

TEST(EdiLineStore, LongTextIsCutTo512Bytes) {
  Doc d;
  std::string text(600, 'q');
  text[511] = 'E';
  ASSERT_TRUE(ediInsertLine(d.doc, 600, text.c_str()));
  EXPECT_EQ(lineText(d.doc), text.substr(0, 512));
  ASSERT_TRUE(ediReplaceLine(d.doc, 600, text.c_str()));
  EXPECT_EQ(lineText(d.doc), text.substr(0, 512));
}

TEST(EdiLineStore, DeletingLines) {
  struct Case {
    int from, n, result;
    std::vector<std::string> left;
    int cur;
  } cases[] = {
      {1, 0, 1, {"", "a", "b", "c"}, 1},  // nothing
      {1, 2, 1, {"", "c"}, 1},            // the line after the block becomes current
      {2, 2, 1, {"", "a"}, 1},            // the block reached the end: the line before it
      {0, 4, 1, {""}, 0},                 // everything: one empty line
      {2, 3, 0, {"", "a", "b", "c"}, 2},  // more than remain: nothing changes
      {1, -1, 0, {"", "a", "b", "c"}, 1},
  };
  for (const Case& c : cases) {
    Doc d;
    d.add({"a", "b", "c"});
    ASSERT_TRUE(EdiGoLine(d.doc, c.from));
    EXPECT_EQ(ediDeleteLines(d.doc, c.n), c.result) << c.from << "+" << c.n;
    EXPECT_EQ(allLines(d.doc), c.left) << c.from << "+" << c.n;
    EXPECT_EQ(d.doc->lineCount, static_cast<LONG>(c.left.size()));
    EXPECT_EQ(d.doc->curLine, c.cur) << c.from << "+" << c.n;
    EXPECT_EQ(lineText(d.doc), c.left[static_cast<size_t>(c.cur)]);
  }
}

TEST(EdiLineStore, DeleteAllLeavesOneEmptyLineWithoutSelection) {
  Doc d;
  d.add({"a", "b"});
  d.doc->caretCol = 7;
  d.doc->state |= EDI_STATE_SELECTION | EDI_STATE_SEL_LINE | EDI_STATE_SEL_FIND;
  ediPushHexDigit(d.doc, 0, 10, '4', 60, 'A');
  EdiDeleteAll(d.doc);
  EXPECT_EQ(allLines(d.doc), std::vector<std::string>{""});
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(d.doc->caretCol, 0);
  EXPECT_EQ(d.doc->state & (EDI_STATE_SELECTION | EDI_STATE_SEL_LINE | EDI_STATE_SEL_FIND), 0u);
  EXPECT_TRUE(d.doc->state & EDI_STATE_INSERT);
  EXPECT_EQ(d.doc->undo, nullptr);
}

TEST(EdiLineStore, DisplayColumnsWithTabs) {
  EdiSetTabSize(4);
  Doc d;
  d.add({"a\tb", "\tx"});
  ASSERT_TRUE(EdiGoLine(d.doc, 0));
  // Byte index -> column of line 1 ("a\tb"), measured from another current line, which stays.
  const int columns[][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 6}};
  for (auto [index, col] : columns) EXPECT_EQ(EdiCalculateCursorCol(d.doc, 1, index), col) << index;
  EXPECT_EQ(d.doc->curLine, 0);
  EXPECT_EQ(EdiCalculateCursorCol(d.doc, 9, 3), 3);  // no line 9: the current line ("") is measured

  // Column -> byte index of "\tx": inside the tab's span the index is the byte after the tab.
  ASSERT_TRUE(EdiGoLine(d.doc, 2));
  const int indexes[][3] = {{0, 0, 0}, {2, 1, 2}, {4, 1, 0}, {5, 2, 0}, {8, 5, 0}};
  for (auto [col, index, rem] : indexes) {
    int r = -1;
    EXPECT_EQ(ediIndexOfColumn(d.doc, col, &r), index) << col;
    EXPECT_EQ(r, rem) << col;
  }
  EXPECT_EQ(EdiSetTabSize(0), 1);  // a tab size below 1 would divide by zero
  EXPECT_EQ(EdiCalculateCursorCol(d.doc, 2, 2), 2);
  EdiSetTabSize(4);
}

TEST(EdiLineStore, MessagePaneAppends) {
  Doc d;
  d.doc->state |= EDI_STATE_SELECTION | EDI_STATE_SEL_LINE;
  EdiMsgLine(d.doc, "abc");
  EXPECT_EQ(lineText(d.doc), "abc");
  EXPECT_EQ(d.doc->caretCol, 3);
  EdiMsgNewLine(d.doc);
  EXPECT_EQ(d.doc->lineCount, 2);
  EXPECT_EQ(d.doc->curLine, 1);
  EXPECT_EQ(d.doc->caretCol, 0);
  EXPECT_EQ(d.doc->selEndLine, 1);  // a line selection is extended to the new line

  // The append goes to the last line even when another one is current, and stops at 512 bytes.
  std::string long510(510, 'x');
  EdiMsgLine(d.doc, long510.c_str());
  ASSERT_TRUE(EdiGoLine(d.doc, 0));
  EdiMsgLine(d.doc, "12345");
  EXPECT_EQ(d.doc->curLine, 1);
  EXPECT_EQ(lineText(d.doc), long510 + "12");
  EXPECT_EQ(allLines(d.doc)[0], "abc");
  EXPECT_EQ(EdiIsFileChanged(d.doc), 0);  // panes are never modified
}

// A message pane is never modified, yet its arena must not grow without bound: every append
// replaces the last line and leaves the old node behind.
TEST(EdiLineStore, PaneArenaIsCompactedWhenFull) {
  Doc d;
  for (int round = 0; round < 20; round++) {
    for (int i = 0; i < 400; i++) {
      for (int k = 0; k < 10; k++) EdiMsgLine(d.doc, "0123456789");
      EdiMsgNewLine(d.doc);
    }
    if (round % 5 == 4 && round < 19) EdiDeleteAll(d.doc);
  }
  // About 6 MB of nodes were made; at most 2000 lines of 100 bytes are ever live.
  EXPECT_LE(d.doc->arenaSize, 4 * kEdiArenaStep);
  std::vector<std::string> lines = allLines(d.doc);
  ASSERT_EQ(lines.size(), 2001u);
  std::string full;
  for (int k = 0; k < 10; k++) full += "0123456789";
  for (size_t i = 0; i < 2000; i++) ASSERT_EQ(lines[i], full) << i;
  EXPECT_EQ(lines[2000], "");
}

// A long random run of inserts, replaces, deletes, moves and flag changes against a plain model;
// every growth of the arena moves it, and compaction runs whenever the arena is full.
TEST(EdiLineStore, RandomRunAgainstModel) {
  MovingArena moving;
  Doc d;
  EdiDoc* doc = d.doc;
  std::mt19937 rng(12345);
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::string> lines{""};
  std::vector<WORD> flags{0};
  int cur = 0;
  size_t peakLive = 0;

  auto randomText = [&]() {
    int len = rnd(10) == 0 ? 400 + rnd(200) : rnd(160);  // some beyond 512 bytes
    std::string s(static_cast<size_t>(len), ' ');
    for (char& c : s) c = static_cast<char>('a' + rnd(26));
    return s;
  };

  auto check = [&](int step, bool full) {
    ASSERT_EQ(doc->lineCount, static_cast<LONG>(lines.size())) << "step " << step;
    ASSERT_EQ(doc->curLine, cur) << "step " << step;
    ASSERT_EQ(lineText(doc), lines[static_cast<size_t>(cur)]) << "step " << step;
    ASSERT_EQ(doc->curNode->flags, flags[static_cast<size_t>(cur)]) << "step " << step;
    if (!full) return;
    ASSERT_LE(doc->arenaUsed, doc->arenaSize);
    EdiLine* prev = ediHead(doc);
    size_t i = 0, live = 0;
    for (EdiLine* n = doc->head.next; n; prev = n, n = n->next, i++) {
      ASSERT_LT(i, lines.size()) << "step " << step;
      ASSERT_EQ(n->prev, prev) << "step " << step << " line " << i;
      ASSERT_GE(reinterpret_cast<LPBYTE>(n), doc->arena);
      ASSERT_LT(reinterpret_cast<LPBYTE>(n), doc->arena + doc->arenaUsed);
      ASSERT_EQ(std::string(n->text, n->length), lines[i]) << "step " << step << " line " << i;
      ASSERT_EQ(n->flags, flags[i]) << "step " << step << " line " << i;
      ASSERT_EQ(n == doc->curNode, i == static_cast<size_t>(cur));
      live += ediNodeSize(n->capacity);
    }
    ASSERT_EQ(i, lines.size());
    peakLive = std::max(peakLive, live);
  };

  // The text grows for two thirds of the run (the arena must grow several times), then shrinks.
  const int kSteps = 30000;
  for (int step = 0; step < kSteps; step++) {
    int op = rnd(100);
    bool growing = step < kSteps * 2 / 3;
    if (op >= 55 && op < 70 && growing && rnd(3) != 0) op = 0;  // fewer deletes
    if (op < 30 && !growing && rnd(2) == 0) op = 55;            // fewer inserts
    if (op < 30) {  // insert after the current line
      std::string t = randomText();
      ASSERT_TRUE(ediInsertLine(doc, static_cast<int>(t.size()), t.c_str()));
      t.resize(std::min<size_t>(t.size(), EDI_MAX_LINE));
      lines.insert(lines.begin() + cur + 1, t);
      flags.insert(flags.begin() + cur + 1, static_cast<WORD>(flags[static_cast<size_t>(cur)] & 0x40FF));
      cur++;
    } else if (op < 55) {  // replace, now and then with a line of this document
      std::string t = rnd(5) == 0 ? lines[static_cast<size_t>(rnd(static_cast<int>(lines.size())))] : randomText();
      LPCSTR src = t.c_str();
      if (rnd(3) == 0) src = EdiGetLine(doc, nullptr, nullptr);  // the text of the current line itself
      std::string expect = src == t.c_str() ? t : lines[static_cast<size_t>(cur)];
      int len = src == t.c_str() ? static_cast<int>(t.size()) : static_cast<int>(expect.size());
      ASSERT_TRUE(ediReplaceLine(doc, len, src));
      expect.resize(std::min<size_t>(expect.size(), EDI_MAX_LINE));
      lines[static_cast<size_t>(cur)] = expect;
    } else if (op < 70) {  // delete 0..3 lines, sometimes more than remain
      int n = rnd(4);
      int remain = static_cast<int>(lines.size()) - cur;
      int r = ediDeleteLines(doc, n);
      ASSERT_EQ(r, n <= remain ? 1 : 0) << "step " << step;
      if (r && n > 0) {
        lines.erase(lines.begin() + cur, lines.begin() + cur + n);
        flags.erase(flags.begin() + cur, flags.begin() + cur + n);
        if (lines.empty()) {
          lines = {""};
          flags = {0};
          cur = 0;
        } else if (cur >= static_cast<int>(lines.size())) {
          cur--;
        }
      }
    } else if (op < 90) {  // moves, some of them out of the text
      int target = rnd(static_cast<int>(lines.size()) + 4) - 2;
      int r = rnd(3) == 0   ? EdiGoLine(doc, target)
              : target >= cur ? EdiGoDown(doc, target - cur)
                              : EdiGoUp(doc, cur - target);
      bool inside = target >= 0 && target < static_cast<int>(lines.size());
      ASSERT_EQ(r, inside ? 1 : 0) << "step " << step;
      if (inside) cur = target;
    } else if (op < 98) {  // marks and colouring state of the current line
      WORD f = static_cast<WORD>(rng() & 0x7FFF);
      doc->curNode->flags = f;
      flags[static_cast<size_t>(cur)] = f;
    } else if (op < 99 && !growing && rnd(20) == 0) {
      EdiDeleteAll(doc);
      lines = {""};
      flags = {0};
      cur = 0;
    }
    check(step, step % 50 == 0 || step == kSteps - 1);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(gMoves, 3) << "peak live " << peakLive;  // the arena did grow, and moved each time
  // Compaction kept the arena near what is live although far more was allocated.
  EXPECT_LE(doc->arenaSize, 2 * peakLive + 2 * kEdiArenaStep);
}
