// Editor windows on the (headless) display: the classes, a new editor and its status bar, the
// frame's layout, vertical and horizontal scrolling, the caret and its callbacks, mouse
// activation, the cursor over the text, and the view of message-pane appends.
#include "edint.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ole2.h>
#include <w32/testhooks.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string itemText(HWND dialog, int id) {
  char buf[64] = {};
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

SCROLLINFO scrollInfo(HWND h, int bar) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_TRUE(GetScrollInfo(h, bar, &si));
  return si;
}

RECT rectIn(HWND h, HWND parent) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What the tests see of a text window: its button presses, and the cursor-move reports.
std::vector<HWND> gPresses;
WNDPROC gTextProc = nullptr;
LRESULT CALLBACK spyProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) gPresses.push_back(h);
  return CallWindowProcA(gTextProc, h, msg, wp, lp);
}

struct Moved {
  EdiDoc* doc;
  int line, column;
};
std::vector<Moved> gMoves;
int WINAPI onMove(EdiDoc* doc, int line, int column) {
  gMoves.push_back({doc, line, column});
  return 7;
}

std::vector<POINT> gCursorAsks;
int gCursorAnswer = 0;
int WINAPI onSetCursor(EdiDoc*, int line, int column) {
  gCursorAsks.push_back({column, line});
  return gCursorAnswer;
}

LRESULT CALLBACK hostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, msg, wp, lp); }

class EdiWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZqEdiHost";
    RegisterClassA(&wc);
    sMain = CreateWindowExA(0, "ZqEdiHost", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                            nullptr, nullptr, nullptr);
    sAtom = EdiInitEditor(sMain);
  }
  void SetUp() override {
    ASSERT_NE(sAtom, 0);
    gPresses.clear();
    gMoves.clear();
    gCursorAsks.clear();
    gCursorAnswer = 0;
  }
  void TearDown() override {
    for (EdiDoc* d : docs) EdiFileClose(d);
    w32RunUntilIdle();
  }
  EdiDoc* open(HWND scrollBar = nullptr, const char* name = "test.zq") {
    EdiDoc* d = EdiOpenWindow(name, sMain, scrollBar);
    EXPECT_NE(d, nullptr);
    if (d) docs.push_back(d);
    w32RunUntilIdle();
    return d;
  }
  int barHeight(EdiDoc* d) {
    if (!d->hwndStatus) return 0;
    RECT r;
    GetWindowRect(d->hwndStatus, &r);
    return r.bottom - r.top;
  }
  // The frame at (x, 0), its text window `rows` lines high.
  void size(EdiDoc* d, int rows, int width = 600, int x = 0) {
    MoveWindow(d->hwndFrame, x, 0, width, rows * ediLineHeight() + barHeight(d), TRUE);
    w32RunUntilIdle();
  }
  void fill(EdiDoc* d, int lines) {
    for (int i = d->lineCount; i < lines; i++) ASSERT_TRUE(ediInsertLine(d, 1, "x"));
    EdiGoLine(d, 0);
  }
  static HWND sMain;
  static ATOM sAtom;
  std::vector<EdiDoc*> docs;
};
HWND EdiWindows::sMain = nullptr;
ATOM EdiWindows::sAtom = 0;

TEST_F(EdiWindows, InitRegistersBothClassesOnceAndStartsOle) {
  EXPECT_EQ(EdiInitEditor(sMain), sAtom) << "once per process";
  EXPECT_EQ(ediMainWindow(), sMain);
  struct Case {
    const char* name;
    UINT style;
    LPCSTR cursor;
  } cases[] = {{"EditorTextClass", CS_OWNDC | CS_DBLCLKS, IDC_IBEAM}, {"EditorClass", 0, IDC_ARROW}};
  for (const Case& c : cases) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(ediModule(), c.name, &wc)) << c.name;
    EXPECT_EQ(wc.style & (CS_OWNDC | CS_DBLCLKS), c.style) << c.name;
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, c.cursor)) << c.name;
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)) << c.name;
  }
  // OLE was started on this thread: another start is a nested one.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
  // The library's own resources.
  EXPECT_NE(FindResourceA(ediModule(), MAKEINTRESOURCEA(191), RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceA(ediModule(), MAKEINTRESOURCEA(170), RT_GROUP_CURSOR), nullptr);
  EXPECT_NE(FindResourceA(ediModule(), MAKEINTRESOURCEA(105), RT_BITMAP), nullptr);
}

TEST_F(EdiWindows, ANewEditorHasItsWindowsAndShowsTheInitialStatus) {
  EdiDoc* d = open(nullptr, "new.zq");
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->hwndFrame && d->hwndText && d->hwndStatus);
  EXPECT_EQ(GetParent(d->hwndFrame), sMain);
  EXPECT_EQ(GetParent(d->hwndText), d->hwndFrame);
  EXPECT_EQ(GetParent(d->hwndStatus), d->hwndFrame);
  EXPECT_EQ(d->hwndScroll, GetDlgItem(d->hwndStatus, 1000));
  EXPECT_EQ(EdiGetWindow(d), d->hwndFrame);
  EXPECT_EQ(EdiIsEditor(d->hwndFrame), d);
  EXPECT_EQ(EdiIsEditor(d->hwndText), nullptr) << "only the frame is an editor";
  EXPECT_EQ(EdiIsEditor(sMain), nullptr);
  EXPECT_EQ(ediDocOfWindow(d->hwndText), d);
  EXPECT_EQ(ediDocOfWindow(d->hwndFrame), d);
  EXPECT_EQ(ediDocOfWindow(d->hwndStatus), nullptr);
  EXPECT_STREQ(d->fileName, "new.zq");
  EXPECT_EQ(d->shownLine, -1);
  EXPECT_TRUE(ediHas(d, EDI_STATE_INSERT));
  // The fields: line and column of the caret, then the texts of the template.
  EXPECT_EQ(itemText(d->hwndStatus, 1135), "Line:    1, Col:    1");
  EXPECT_EQ(itemText(d->hwndStatus, 1138), "UTF-32");
  EXPECT_EQ(itemText(d->hwndStatus, 1137), "MOD");
  SCROLLINFO si = scrollInfo(d->hwndScroll, SB_CTL);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 510);
  EXPECT_EQ(si.nPage, 1u);
  EXPECT_EQ(si.nPos, 0);
  // Fields by number: sent at once, or posted; other numbers are ignored.
  ediShowStatus(d, 1, "RO");
  EXPECT_EQ(itemText(d->hwndStatus, 1136), "RO");
  ediPostStatus(d, 2, "LOCK");
  EXPECT_EQ(itemText(d->hwndStatus, 1137), "MOD");
  w32RunUntilIdle();
  EXPECT_EQ(itemText(d->hwndStatus, 1137), "LOCK");
  ediShowStatus(d, 4, "none");
  for (int id : {1135, 1136, 1137, 1138}) EXPECT_NE(itemText(d->hwndStatus, id), "none");
  // A name longer than a path is cut, and ended.
  std::string longName(400, 'n');
  EdiDoc* l = open(nullptr, longName.c_str());
  EXPECT_EQ(std::string(l->fileName), longName.substr(0, MAX_PATH - 1));
}

TEST_F(EdiWindows, TheStateFieldIsRed) {
  EdiDoc* d = open();
  size(d, 10);
  HWND field = GetDlgItem(d->hwndStatus, 1137);
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(field, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  ASSERT_TRUE(w32CaptureWindow(field, TRUE, px.data(), &cx, &cy));
  int red = 0;
  for (DWORD p : px) red += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
  EXPECT_GT(red, 4) << "\"MOD\" in red";
}

TEST_F(EdiWindows, TheFrameLaysOutTheStatusBarAtTheBottomAndTheTextAboveIt) {
  EdiDoc* d = open();
  RECT scroll0 = rectIn(d->hwndScroll, d->hwndStatus);
  int bar = barHeight(d);
  ASSERT_GT(bar, 0);
  struct Case {
    int cx, cy;
  } cases[] = {{640, 400}, {900, 120}, {100, 60}, {10, 5}, {1, 40}};
  for (const Case& c : cases) {
    MoveWindow(d->hwndFrame, 0, 0, c.cx, c.cy, TRUE);
    w32RunUntilIdle();
    RECT s = rectIn(d->hwndStatus, d->hwndFrame), t = rectIn(d->hwndText, d->hwndFrame);
    RECT sb = rectIn(d->hwndScroll, d->hwndStatus);
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.right, c.cx);
    EXPECT_EQ(s.bottom, c.cy) << c.cx << "x" << c.cy;
    EXPECT_EQ(s.bottom - s.top, bar) << "the bar keeps its height";
    EXPECT_EQ(sb.left, scroll0.left);
    EXPECT_EQ(sb.right, std::max(c.cx, static_cast<int>(scroll0.left))) << "stretched to the bar's right edge, never inside out";
    EXPECT_EQ(sb.bottom - sb.top, bar - 4);
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.right, c.cx);
    EXPECT_EQ(t.bottom, std::max(c.cy - bar, 0));
    EXPECT_GE(d->lastCol, d->firstCol - 1) << "no negative text width";
  }
  // A message pane's editor has no status bar: its text window fills the frame.
  HWND shared = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 600, 300, 16, sMain, nullptr,
                                nullptr, nullptr);
  EdiDoc* p = open(shared);
  EXPECT_EQ(p->hwndStatus, nullptr);
  EXPECT_EQ(p->hwndScroll, shared);
  EXPECT_EQ(scrollInfo(shared, SB_CTL).nMax, 510);
  MoveWindow(p->hwndFrame, 0, 0, 300, 200, TRUE);
  w32RunUntilIdle();
  RECT t = rectIn(p->hwndText, p->hwndFrame);
  EXPECT_EQ(t.right, 300);
  EXPECT_EQ(t.bottom, 200);
  DestroyWindow(shared);
}

TEST_F(EdiWindows, TheViewScrollsNoFurtherThanTwoLinesPastTheLastFullPage) {
  struct Case {
    int lines, top;
  } cases[] = {{10, 0}, {100, 82}, {21, 3}};
  for (const Case& c : cases) {
    EdiDoc* d = open();
    fill(d, c.lines);
    size(d, 20);
    EXPECT_EQ(ediVisibleLines(d), 20);
    EXPECT_EQ(scrollInfo(d->hwndText, SB_VERT).nMax, c.top) << c.lines;
    for (int code : {(int)SB_LINEDOWN, (int)SB_PAGEDOWN}) {
      ediScrollV(d->hwndText, code, 0);
      EXPECT_LE(d->firstLine, c.top);
    }
    ediScrollV(d->hwndText, EDI_SB_LINES, 1000);
    EXPECT_EQ(d->firstLine, c.top) << c.lines;
    EXPECT_EQ(d->lastLine, c.top + 20);
    EXPECT_EQ(scrollInfo(d->hwndText, SB_VERT).nPos, c.top);
    ediScrollV(d->hwndText, SB_THUMBPOSITION, 0);
    EXPECT_EQ(d->firstLine, c.top) << "the thumb's final position does nothing";
    ediScrollV(d->hwndText, EDI_SB_LINES, -1000);
    EXPECT_EQ(d->firstLine, 0);
  }
  // Codes and their amounts, from line 40 of 100.
  EdiDoc* d = open();
  fill(d, 100);
  size(d, 20);
  struct Step {
    int code, amount, first;
  } steps[] = {{SB_THUMBTRACK, 40, 40}, {SB_LINEUP, 0, 39},  {SB_LINEDOWN, 0, 40},   {SB_PAGEUP, 0, 20},
               {SB_PAGEDOWN, 0, 40},    {EDI_SB_LINES, -3, 37}, {SB_ENDSCROLL, 0, 37}, {SB_THUMBTRACK, 500, 82}};
  for (const Step& s : steps) {
    SendMessageA(d->hwndText, WM_VSCROLL, MAKEWPARAM(s.code, s.code == SB_THUMBTRACK ? s.amount : 0), 0);
    if (s.code == EDI_SB_LINES) ediScrollV(d->hwndText, s.code, s.amount);
    EXPECT_EQ(d->firstLine, s.first) << s.code;
  }
}

// The thumb dragged to the end of a document of more lines than 16 bits count: the view follows
// the bar's own track position, not the message's cut-off one.
TEST_F(EdiWindows, DraggingTheThumbReachesLinesBeyond65535) {
  EdiDoc* d = open();
  fill(d, 70000);
  size(d, 20);
  ASSERT_TRUE(GetWindowLongA(d->hwndText, GWL_STYLE) & WS_VSCROLL);
  RECT w;
  GetWindowRect(d->hwndText, &w);
  // A first click into the text activates the editor (it takes no other click before).
  w32InjectMouse(WM_LBUTTONDOWN, w.left + 50, w.top + 5, 0);
  w32InjectMouse(WM_LBUTTONUP, w.left + 50, w.top + 5, 0);
  w32RunUntilIdle();
  int bx = w.right - GetSystemMetrics(SM_CXVSCROLL) / 2, arrow = GetSystemMetrics(SM_CXVSCROLL);
  w32InjectMouse(WM_MOUSEMOVE, bx, w.top + arrow + 3, 0);
  w32InjectMouse(WM_LBUTTONDOWN, bx, w.top + arrow + 3, 0);
  // The hand moves once the bar has the mouse (the bar's loop runs inside the press).
  std::thread hand([&] {
    for (DWORD t0 = GetTickCount(); GetCapture() != d->hwndText && GetTickCount() - t0 < 100000;) Sleep(1);
    w32InjectMouse(WM_MOUSEMOVE, bx, w.bottom - arrow - 2, 0);
    w32InjectMouse(WM_LBUTTONUP, bx, w.bottom - arrow - 2, 0);
  });
  w32RunUntilIdle();
  hand.join();
  w32RunUntilIdle();
  EXPECT_GT(d->firstLine, 65535) << "first line " << d->firstLine;
  EXPECT_LE(d->firstLine, 70000 - 20 + 2);
  EXPECT_EQ(d->lastLine, d->firstLine + 20);
}

TEST_F(EdiWindows, SetLineColScrollsTheCaretIntoViewWithALineOfContextAbove) {
  EdiDoc* d = open();
  fill(d, 200);
  size(d, 20);
  ASSERT_GT(d->lastCol, 30);
  struct Case {
    int first, line, wantFirst;
  } cases[] = {{50, 30, 29}, {50, 0, 0}, {50, 49, 48}, {0, 60, 41}, {50, 55, 50}, {0, 199, 180}};
  for (const Case& c : cases) {
    ediScrollV(d->hwndText, SB_THUMBTRACK, c.first);
    ASSERT_EQ(d->firstLine, c.first);
    EXPECT_EQ(EdiSetLineCol(d, c.line, 0), 1);
    EXPECT_EQ(d->curLine, c.line);
    EXPECT_EQ(d->firstLine, c.wantFirst) << c.first << " -> " << c.line;
  }
  // Columns: left of the view it follows the caret; right of it the caret stays inside.
  ediScrollH(d->hwndText, SB_THUMBTRACK, 20);
  ASSERT_EQ(d->firstCol, 20);
  EXPECT_EQ(EdiSetLineCol(d, 3, 15), 1);
  EXPECT_EQ(d->firstCol, 15);
  EXPECT_EQ(d->caretCol, 15);
  int right = d->lastCol + 5;
  EXPECT_EQ(EdiSetLineCol(d, 3, right), 1);
  EXPECT_LT(d->caretCol, d->lastCol);
  EXPECT_EQ(d->lastCol, right + 1);
  EXPECT_EQ(EdiSetLineCol(d, 3, 1), 1);
  EXPECT_EQ(d->firstCol, 1);
  // Refused, and moved but not scrolled.
  EXPECT_EQ(EdiSetLineCol(nullptr, 0, 0), 0);
  EXPECT_EQ(EdiSetLineCol(d, -1, 0), 0);
  EXPECT_EQ(EdiSetLineCol(d, 0, -1), 0);
  EdiDoc* unsized = open();
  fill(unsized, 50);
  EXPECT_EQ(EdiSetLineCol(unsized, 40, 7), 0) << "a window without size";
  EXPECT_EQ(unsized->curLine, 40);
  EXPECT_EQ(unsized->caretCol, 7);
  EXPECT_EQ(unsized->firstLine, 0);
}

TEST_F(EdiWindows, TheCaretFollowsTheFocusAndTheView) {
  EdiDoc* d = open();
  fill(d, 100);
  size(d, 20);
  EdiRegisterCursorMoveCallback(d, onMove);
  EXPECT_EQ(EdiSetFocus(d), 1);
  EXPECT_EQ(GetFocus(), d->hwndText);
  EXPECT_EQ(EdiGetLastEditorWithCaret(), d);
  int lh = ediLineHeight(), cw = ediCharWidth(), gutter = ediGutterWidth(d);
  struct Case {
    int line, col;
  } cases[] = {{0, 0}, {5, 3}, {19, 10}, {60, 2}};
  for (const Case& c : cases) {
    gMoves.clear();
    ASSERT_EQ(EdiSetLineCol(d, c.line, c.col), 1);
    HWND owner = nullptr;
    RECT r{};
    BOOL shown = FALSE;
    ASSERT_TRUE(w32GetCaret(&owner, &r, &shown));
    EXPECT_EQ(owner, d->hwndText);
    EXPECT_TRUE(shown);
    EXPECT_EQ(r.left, gutter + (c.col - d->firstCol) * cw) << c.line;
    EXPECT_EQ(r.top, (c.line - d->firstLine) * lh) << c.line;
    EXPECT_EQ(r.bottom - r.top, lh);
    ASSERT_FALSE(gMoves.empty());
    EXPECT_EQ(gMoves.back().doc, d);
    EXPECT_EQ(gMoves.back().line, c.line);
    EXPECT_EQ(gMoves.back().column, c.col);
    char want[32];
    wsprintfA(want, "Line: %4d, Col: %4d", c.line + 1, c.col + 1);
    EXPECT_EQ(itemText(d->hwndStatus, 1135), want);
  }
  EXPECT_EQ(ediPlaceCaret(d), 7) << "the callback's result";
  // Scrolled away from the caret: off the window, and neither status nor callback.
  gMoves.clear();
  std::string before = itemText(d->hwndStatus, 1135);
  ediScrollV(d->hwndText, SB_THUMBTRACK, 0);
  HWND owner;
  RECT r;
  BOOL shown;
  ASSERT_TRUE(w32GetCaret(&owner, &r, &shown));
  EXPECT_EQ(r.left, -100);
  EXPECT_EQ(r.top, -100);
  EXPECT_TRUE(gMoves.empty());
  EXPECT_EQ(itemText(d->hwndStatus, 1135), before);
  // Another editor takes the focus and the caret; a closed one is forgotten.
  EdiDoc* e = open();
  size(e, 10, 300, 600);
  EdiSetFocus(e);
  EXPECT_EQ(EdiGetLastEditorWithCaret(), e);
  ASSERT_TRUE(w32GetCaret(&owner, &r, &shown));
  EXPECT_EQ(owner, e->hwndText);
  HWND frame = e->hwndFrame;
  EdiFileClose(e);
  docs.pop_back();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(EdiGetLastEditorWithCaret(), nullptr);
}

// The first click into an editor other than the one last activated only activates it.
TEST_F(EdiWindows, TheFirstClickIntoAnotherEditorOnlyActivatesIt) {
  EdiDoc* a = open();
  EdiDoc* b = open();
  size(a, 10, 300, 0);
  size(b, 10, 300, 400);
  gTextProc = reinterpret_cast<WNDPROC>(GetWindowLongA(a->hwndText, GWL_WNDPROC));
  for (EdiDoc* d : {a, b}) SetWindowLongA(d->hwndText, GWL_WNDPROC, reinterpret_cast<LONG>(spyProc));
  auto click = [](EdiDoc* d) {
    POINT p = {100, 20};
    ClientToScreen(d->hwndText, &p);
    gPresses.clear();
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    w32RunUntilIdle();
    return gPresses.size();
  };
  click(a);  // whichever was activated before
  EXPECT_EQ(click(a), 1u) << "the active editor gets its clicks";
  struct Case {
    EdiDoc* doc;
    size_t presses;
  } cases[] = {{b, 0}, {b, 1}, {b, 1}, {a, 0}, {a, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(click(c.doc), c.presses) << (c.doc == a ? "a" : "b");
    EXPECT_EQ(GetFocus(), c.doc->hwndText);
    EXPECT_EQ(EdiGetLastEditorWithCaret(), c.doc);
  }
  // The focus given by the program (a tab chosen, a dialog closed over the editor) activates the
  // editor too: its first click is taken, the other's still only activates.
  SetFocus(b->hwndText);
  w32RunUntilIdle();
  EXPECT_EQ(click(b), 1u) << "the focused editor's first click";
  EXPECT_EQ(click(a), 0u);
  EXPECT_EQ(click(a), 1u);
  for (EdiDoc* d : {a, b}) SetWindowLongA(d->hwndText, GWL_WNDPROC, reinterpret_cast<LONG>(gTextProc));
}

TEST_F(EdiWindows, TheOwnerMaySetTheCursorOverTheText) {
  EdiDoc* d = open();
  fill(d, 50);
  size(d, 20);
  ediScrollV(d->hwndText, SB_THUMBTRACK, 10);
  EdiRegisterSetCursorCallback(d, onSetCursor);
  int lh = ediLineHeight(), cw = ediCharWidth(), gutter = ediGutterWidth(d);
  POINT p = {gutter + 3 * cw + 1, 2 * lh + 1};
  ClientToScreen(d->hwndText, &p);
  HCURSOR mine = LoadCursorA(nullptr, IDC_WAIT), beam = LoadCursorA(nullptr, IDC_IBEAM);
  for (int answer : {1, 0}) {
    gCursorAnswer = answer;
    gCursorAsks.clear();
    SetCursor(mine);
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y + answer, 0);
    w32RunUntilIdle();
    ASSERT_FALSE(gCursorAsks.empty());
    EXPECT_EQ(gCursorAsks.back().y, 12) << "the line under the mouse";
    EXPECT_EQ(gCursorAsks.back().x, 3) << "the column under the mouse";
    EXPECT_EQ(GetCursor(), answer ? mine : beam) << answer;
  }
}

TEST_F(EdiWindows, TheGutterShowsTheLibrarysCursor) {
  EdiDoc* d = open();
  size(d, 20);
  EdiRegisterSetCursorCallback(d, onSetCursor);
  int gutter = ediGutterWidth(d);
  ASSERT_GT(gutter, 0) << "the painter gives this editor no gutter";
  POINT g = {gutter / 2, ediLineHeight()};
  ClientToScreen(d->hwndText, &g);
  gCursorAsks.clear();
  w32InjectMouse(WM_MOUSEMOVE, g.x, g.y, 0);
  w32RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursorA(ediModule(), MAKEINTRESOURCEA(170)));
  EXPECT_TRUE(gCursorAsks.empty());
}

TEST_F(EdiWindows, HorizontalScrollingKeepsTheBarInStep) {
  EdiDoc* d = open();
  size(d, 10);
  int room = std::max(514 - static_cast<int>(d->clientWidth) / ediCharWidth(), 0);
  struct Step {
    int code, pos, first;
  } steps[] = {{SB_LINELEFT, 0, 0},  {SB_PAGERIGHT, 0, 8}, {SB_LINERIGHT, 0, 9}, {SB_PAGELEFT, 0, 1},
               {SB_THUMBTRACK, 600, room}, {SB_THUMBPOSITION, 3, room}, {SB_THUMBTRACK, 30, 30}};
  for (const Step& s : steps) {
    int lastCol = d->lastCol, firstCol = d->firstCol;
    EXPECT_EQ(EdiHscroll(s.code == SB_PAGELEFT ? d->hwndText : d->hwndFrame, s.code, s.pos), 1);
    EXPECT_EQ(d->firstCol, s.first) << s.code;
    EXPECT_EQ(d->lastCol - lastCol, d->firstCol - firstCol);
    SCROLLINFO si = scrollInfo(d->hwndScroll, SB_CTL);
    EXPECT_EQ(si.nMax, room);
    EXPECT_EQ(si.nPos, d->firstCol);
  }
  // The status bar's scroll bar speaks to the text window.
  SendMessageA(d->hwndStatus, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(d->hwndScroll));
  EXPECT_EQ(d->firstCol, 31);
  ediScrollLeft(d, 100);
  EXPECT_EQ(d->firstCol, 0);
  ediScrollRight(d, 1);
  EXPECT_EQ(d->firstCol, 1);
  ediScrollRight(d, 100000);
  EXPECT_EQ(d->firstCol, room);
  EXPECT_LE(d->lastCol, 512) << "no further right than the longest line";
  ediScrollRight(d, 5);
  EXPECT_EQ(d->firstCol, room);
}

// Scrolled sideways, the text shows what a full repaint at the same column shows, pixel for
// pixel: glyphs that ink a pixel beside their cells (the text is antialiased) are drawn with
// their neighbours also where the uncovered strip meets the pixels that moved.
TEST_F(EdiWindows, AScrolledViewShowsWhatAFullRepaintShows) {
  EdiDoc* d = open();
  for (int i = 0; i < 12; i++) {
    std::string line = "// line " + std::to_string(i);
    for (int j = 0; j < 40; j++) line += " word0" + std::to_string(10 + j) + "_" + std::to_string(i) + "Wm(x)";
    ASSERT_TRUE(ediInsertLine(d, 1, line.c_str()));
  }
  EdiGoLine(d, 0);
  auto capture = [&] {
    int cx = 0, cy = 0;
    w32CaptureWindow(d->hwndText, TRUE, nullptr, &cx, &cy);
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
    w32CaptureWindow(d->hwndText, TRUE, px.data(), &cx, &cy);
    return px;
  };
  struct Step {
    int code, pos;
  } steps[] = {{SB_LINERIGHT, 0}, {SB_LINERIGHT, 0}, {SB_LINERIGHT, 0}, {SB_PAGERIGHT, 0}, {SB_THUMBTRACK, 37},
               {SB_LINELEFT, 0},  {SB_LINELEFT, 0},  {SB_PAGELEFT, 0},  {SB_THUMBTRACK, 3}, {SB_LINELEFT, 0}};
  // Every place of the view's right edge inside a column.
  for (int extra = 0; extra < ediCharWidth(); extra++) {
    size(d, 12, 600 + extra);
    EdiHscroll(d->hwndText, SB_THUMBTRACK, 0);
    InvalidateRect(d->hwndText, nullptr, TRUE);
    w32RunUntilIdle();
    for (const Step& s : steps) {
      EdiHscroll(d->hwndText, s.code, s.pos);
      w32RunUntilIdle();
      std::vector<DWORD> scrolled = capture();
      InvalidateRect(d->hwndText, nullptr, TRUE);
      w32RunUntilIdle();
      std::vector<DWORD> repainted = capture();
      ASSERT_EQ(scrolled.size(), repainted.size());
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < scrolled.size(); i++)
        if (scrolled[i] != repainted[i] && !differ++) first = i;
      EXPECT_EQ(differ, 0u) << "width " << d->clientWidth << ", code " << s.code << " to column " << d->firstCol
                            << ": first at x " << first % d->clientWidth << ", y " << first / d->clientWidth;
    }
  }
}

TEST_F(EdiWindows, ScrollCommandsDragTheCaretIntoTheView) {
  EdiDoc* d = open();
  fill(d, 100);
  size(d, 20);
  EdiSetFocus(d);
  struct Step {
    bool up;
    int n, first, caret;
  } steps[] = {{true, 5, 5, 5},   {true, 0, 5, 5},    {false, 3, 2, 5},  {false, -4, 2, 5},
               {true, 200, 80, 80}, {false, 1, 79, 80}, {false, 70, 9, 28}};
  for (const Step& s : steps) {
    if (s.up) EdiCmdScrollWindowUp(d, s.n);
    else EdiCmdScrollWindowDown(d, s.n);
    EXPECT_EQ(d->firstLine, s.first) << s.up << " " << s.n;
    EXPECT_EQ(d->curLine, s.caret) << s.up << " " << s.n;
  }
  EdiCmdScrollWindowUp(nullptr, 1);
  EdiCmdScrollWindowDown(nullptr, 1);
}

TEST_F(EdiWindows, ANewFontLaysTheEditorOutAgain) {
  EXPECT_EQ(EdiNewFont(nullptr), 0);
  EdiDoc* d = open();
  fill(d, 100);
  size(d, 20);
  EdiSetLineCol(d, 50, 4);
  d->lastLine = d->lastCol = 0;
  EXPECT_EQ(EdiNewFont(d), 1);
  EXPECT_EQ(d->lastLine, d->firstLine + 20);
  EXPECT_GT(d->lastCol, 4);
  EXPECT_EQ(d->curLine, 50);
  EXPECT_EQ(d->caretCol, 4);
  EdiDoc* hidden = EdiOpenWindow("x", nullptr, nullptr);
  EXPECT_EQ(EdiNewFont(hidden), 1);
  EdiFileClose(hidden);
}

TEST_F(EdiWindows, MessagePaneAppendsKeepTheEndInView) {
  HWND shared = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 600, 300, 16, sMain, nullptr,
                                nullptr, nullptr);
  EdiDoc* d = open(shared);
  size(d, 10);
  for (int i = 0; i < 30; i++) {
    EdiMsgLine(d, "line");
    EdiMsgNewLine(d);
    EXPECT_EQ(d->curLine, d->lineCount - 1);
    EXPECT_LT(d->curLine, d->lastLine) << i;
    EXPECT_GE(d->curLine, d->firstLine) << i;
  }
  EXPECT_EQ(d->firstLine, d->lineCount - 10);
  EXPECT_EQ(scrollInfo(d->hwndText, SB_VERT).nMax, d->lineCount - 10 + 2);
  // Scrolled back to read: the next message brings the end back.
  ediScrollV(d->hwndText, SB_THUMBTRACK, 0);
  EdiMsgLine(d, "more");
  EXPECT_EQ(d->lastLine, d->lineCount);
  DestroyWindow(shared);
}

// A printing turn turns the text window's redraw off: the lines go in as numbers only, and the
// scroll bar, the caret and the pixels are brought up to date once redraw is back on.
TEST_F(EdiWindows, MessagesWithRedrawOffUpdateTheViewOnceRedrawIsBack) {
  EdiDoc* d = open();
  size(d, 10);
  EdiRegisterCursorMoveCallback(d, onMove);
  UpdateWindow(d->hwndText);
  int before = scrollInfo(d->hwndText, SB_VERT).nMax;
  gMoves.clear();
  SendMessageA(d->hwndText, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 30; i++) {
    EdiMsgLine(d, "line");
    EdiMsgNewLine(d);
  }
  EXPECT_EQ(d->firstLine, d->lineCount - 10);  // the numbers follow the end
  EXPECT_EQ(scrollInfo(d->hwndText, SB_VERT).nMax, before);
  EXPECT_TRUE(gMoves.empty());
  SendMessageA(d->hwndText, WM_SETREDRAW, TRUE, 0);
  SCROLLINFO si = scrollInfo(d->hwndText, SB_VERT);
  EXPECT_EQ(si.nMax, d->lineCount - 10 + 2);
  EXPECT_EQ(si.nPos, d->firstLine);
  ASSERT_EQ(gMoves.size(), 1u);
  EXPECT_EQ(gMoves[0].line, d->lineCount - 1);
  EXPECT_TRUE(GetUpdateRect(d->hwndText, nullptr, FALSE));  // painted in full at the next turn
  // Back to normal: the next line scrolls and places the caret at once.
  EdiMsgNewLine(d);
  EXPECT_GT(gMoves.size(), 1u);
  EXPECT_EQ(scrollInfo(d->hwndText, SB_VERT).nMax, d->lineCount - 10 + 2);
  // A window destroyed with redraw off leaves nothing held behind.
  SendMessageA(d->hwndText, WM_SETREDRAW, FALSE, 0);
  EXPECT_EQ(EdiFileClose(d), 1);
  docs.erase(std::find(docs.begin(), docs.end(), d));
  EdiDoc* again = open();
  size(again, 10);
  for (int i = 0; i < 20; i++) EdiMsgNewLine(again);
  EXPECT_EQ(scrollInfo(again->hwndText, SB_VERT).nMax, again->lineCount - 10 + 2);
}

// Keys pressed into a focused editor as a person presses them, through the thread's loop
// (no accelerator table): a control character typed with Ctrl held never goes into the text, a
// plain letter does, and typing into a read-only document beeps and changes nothing.
TEST_F(EdiWindows, CtrlKeysTypeNothingAndARefusedEditBeeps) {
  struct Case {
    const char* what;
    std::vector<UINT> held;  // keys held around the key
    UINT key;
    bool readOnly;
    const char* text;  // the line after the key
    DWORD beeps;
  } cases[] = {
      {"a letter", {}, 'Q', false, "qab", 0},
      {"Ctrl+A", {VK_CONTROL}, 'A', false, "ab", 0},
      {"Ctrl+Z", {VK_CONTROL}, 'Z', false, "ab", 0},
      {"Ctrl+F", {VK_CONTROL}, 'F', false, "ab", 0},
      {"Ctrl+G", {VK_CONTROL}, 'G', false, "ab", 0},
      {"Ctrl+[", {VK_CONTROL}, VK_OEM_4, false, "ab", 0},
      {"Ctrl+Shift+B", {VK_CONTROL, VK_SHIFT}, 'B', false, "ab", 0},
      {"Ctrl+Backspace", {VK_CONTROL}, VK_BACK, false, "ab", 0},
      {"a letter into a read-only document", {}, 'Q', true, "ab", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EdiDoc* d = open();
    size(d, 10);
    EdiGoLine(d, 0);
    ASSERT_TRUE(ediReplaceLine(d, 2, "ab"));
    ediStateClear(d, EDI_STATE_MODIFIED);
    if (c.readOnly) ediStateSet(d, EDI_STATE_NOEDIT);
    EdiSetFocus(d);
    w32RunUntilIdle();
    ASSERT_EQ(GetFocus(), d->hwndText);
    DWORD beeps = w32GetBeepCount();
    for (UINT k : c.held) w32InjectKey(k, TRUE);
    w32InjectKey(c.key, TRUE);
    w32InjectKey(c.key, FALSE);
    for (size_t i = c.held.size(); i-- > 0;) w32InjectKey(c.held[i], FALSE);
    w32RunUntilIdle();
    ASSERT_GE(d->lineCount, 1);
    EXPECT_EQ(std::string(d->head.next->text, d->head.next->length), c.text);
    EXPECT_EQ(ediHas(d, EDI_STATE_MODIFIED), std::string(c.text) != "ab");
    EXPECT_EQ(w32GetBeepCount() - beeps, c.beeps);
  }
}

// The wheel scrolls the editor under the pointer, whichever has the focus; with the pointer over
// no window it scrolls the focused one.
TEST_F(EdiWindows, TheWheelScrollsTheEditorUnderThePointer) {
  EdiDoc* a = open();
  EdiDoc* b = open();
  for (EdiDoc* d : {a, b}) fill(d, 100);
  size(a, 10, 300, 0);
  size(b, 10, 300, 400);
  struct Case {
    EdiDoc* focus;
    EdiDoc* under;  // NULL: the pointer over no window
    EdiDoc* scrolled;
  } cases[] = {{a, b, b}, {b, a, a}, {a, a, a}, {b, nullptr, b}};
  for (const Case& c : cases) {
    for (EdiDoc* d : {a, b}) ediScrollV(d->hwndText, EDI_SB_LINES, -1000);
    EdiSetFocus(c.focus);
    w32RunUntilIdle();
    POINT p = {100, 20};
    if (c.under) ClientToScreen(c.under->hwndText, &p);
    else p = {2000, 2000};
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32InjectMouse(WM_MOUSEWHEEL, p.x, p.y, -WHEEL_DELTA);
    w32RunUntilIdle();
    for (EdiDoc* d : {a, b}) EXPECT_EQ(d->firstLine, d == c.scrolled ? 3 : 0) << (d == a ? "a" : "b");
  }
}

// A window that grows keeps its view inside the scroll range: scrolled to the end of 100 lines
// in 20, then grown, the first line comes down to the new largest one, the bar's position with
// it, and the lines above the view stay reachable.
TEST_F(EdiWindows, AWindowThatGrowsKeepsTheViewInsideTheScrollRange) {
  struct Case {
    int rows, first;
  } cases[] = {{20, 82}, {50, 52}, {90, 12}, {120, 0}, {30, 0}};
  EdiDoc* d = open();
  fill(d, 100);
  size(d, 20);
  ediScrollV(d->hwndText, EDI_SB_LINES, 1000);
  ASSERT_EQ(d->firstLine, 82);
  for (const Case& c : cases) {
    size(d, c.rows);
    EXPECT_EQ(d->firstLine, c.first) << c.rows;
    EXPECT_EQ(d->lastLine, c.first + c.rows) << c.rows;
    SCROLLINFO si = scrollInfo(d->hwndText, SB_VERT);
    EXPECT_EQ(si.nMax, std::max(100 - c.rows + 2, 0)) << c.rows;
    EXPECT_EQ(si.nPos, c.first) << c.rows;
  }
}

TEST_F(EdiWindows, WindowlessDocumentsIgnoreEveryViewCall) {
  EdiDoc* d = EdiOpenWindow("hidden", nullptr, nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->hwndFrame, nullptr);
  EXPECT_EQ(d->hwndText, nullptr);
  EXPECT_EQ(d->hwndScroll, nullptr);
  EdiRegisterCursorMoveCallback(d, onMove);
  for (int i = 0; i < 5; i++) EdiMsgNewLine(d);
  EXPECT_EQ(EdiSetFocus(d), 0);
  EXPECT_EQ(EdiSetLineCol(d, 3, 2), 0);
  EXPECT_EQ(d->curLine, 3);
  EdiCmdScrollWindowUp(d, 2);
  EdiHscroll(nullptr, SB_LINERIGHT, 0);
  ediScrollDown(d, 3);
  ediScrollRight(d, 3);
  EXPECT_EQ(d->firstLine, 0);
  EXPECT_EQ(d->firstCol, 0);
  EXPECT_EQ(ediPlaceCaret(d), 0);
  EXPECT_TRUE(gMoves.empty());
  EXPECT_EQ(EdiIsEditor(nullptr), nullptr);
  EXPECT_EQ(EdiFileClose(d), 1);
  EXPECT_EQ(EdiFileClose(nullptr), 1);
}

}  // namespace
