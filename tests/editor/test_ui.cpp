// The editor windows used as a person uses them: real editor frames under a main window, keys
// and characters injected as the display delivers them, the document's text compared after each
// edit and after undoing it, colours and the caret read back from the screen.  Built twice: on
// the headless display and, when Xvfb is installed, on an X server (EDI_UI_X11).
#include <editor.h>
#include <windows.h>
#include <w32/testhooks.h>

#include "edint.h"
#include "edtest.h"
#include "zqtest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef EDI_UI_X11
#include "../win32/xvfb_server.h"
#define UI EdiUiX11
testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new zqtest::XServer(140));
#define NEED_DISPLAY() \
  if (!zqtest::XServer::running) GTEST_SKIP() << "Xvfb is not installed"
#else
#define UI EdiUi
#define NEED_DISPLAY() (void)0
#endif

namespace {

using edtest::allLines;

LRESULT CALLBACK mainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

// 0x00RRGGBB as captured, from a COLORREF.
DWORD rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
int distance(DWORD a, DWORD b) {
  return std::abs(static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255)) +
         std::abs(static_cast<int>((a >> 8) & 255) - static_cast<int>((b >> 8) & 255)) +
         std::abs(static_cast<int>(a & 255) - static_cast<int>(b & 255));
}

class UI : public ::testing::Test {
 protected:
  // One main window for the program: the editor library remembers the first it is given.
  static HWND mainWindow() {
    static HWND main = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = mainProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = "ZqEditorUiMain";
      RegisterClassA(&wc);
      return CreateWindowExA(0, "ZqEditorUiMain", "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 20,
                             20, 720, 520, NULL, NULL, NULL, NULL);
    }();
    return main;
  }
  void SetUp() override {
    NEED_DISPLAY();
    w32SetCaretBlink(0);
    main_ = mainWindow();
    ASSERT_TRUE(main_);
    static ATOM atom = EdiInitEditor(main_);
    ASSERT_NE(atom, 0);
    LOGFONTA lf{};
    ASSERT_EQ(EdiSetFont(&lf), 1);
  }
  void TearDown() override {
    for (EdiDoc* d : docs_) EdiFileClose(d);
    for (UINT vk : {(UINT)VK_SHIFT, (UINT)VK_CONTROL, (UINT)VK_MENU})
      if (GetKeyState(vk) & 0x8000) w32InjectKey(vk, FALSE);
    w32RunUntilIdle();
  }

  // An editor of the file, 640 x 400, with the focus.
  EdiDoc* open(const std::string& path, DWORD flags) {
    EdiDoc* d = EdiReadFileIn(path.c_str(), main_, flags);
    if (!d) return nullptr;
    docs_.push_back(d);
    SetWindowPos(EdiGetWindow(d), NULL, 0, 0, 640, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
    EdiSetFocus(d);
    w32RunUntilIdle();
    return d;
  }
  void close(EdiDoc* d) {
    docs_.erase(std::remove(docs_.begin(), docs_.end(), d), docs_.end());
    EdiFileClose(d);
  }
  void key(UINT vk, int times = 1) {
    for (int i = 0; i < times; i++) {
      w32InjectKey(vk, TRUE);
      w32InjectKey(vk, FALSE);
    }
    w32RunUntilIdle();
  }
  void shifted(UINT vk, int times) {
    w32InjectKey(VK_SHIFT, TRUE);
    key(vk, times);
    w32InjectKey(VK_SHIFT, FALSE);
    w32RunUntilIdle();
  }
  // The screen point at the middle of the cell of (line, display column).
  POINT cell(EdiDoc* d, int line, int col) {
    POINT p{ediGutterWidth(d) + (col - d->firstCol) * ediCharWidth() + ediCharWidth() / 2,
            (line - d->firstLine) * ediLineHeight() + ediLineHeight() / 2};
    ClientToScreen(d->hwndText, &p);
    return p;
  }
  void mouse(UINT msg, POINT p) {
    w32InjectMouseAt(msg, p.x, p.y, 0, clock_ += 1000);  // never a double click
    w32RunUntilIdle();
  }
  // A click at a cell: the first into an editor only activates it, so it is clicked twice.
  void click(EdiDoc* d, int line, int col) {
    for (int i = 0; i < 2; i++) {
      mouse(WM_LBUTTONDOWN, cell(d, line, col));
      mouse(WM_LBUTTONUP, cell(d, line, col));
    }
  }
  // A stream selection made with the mouse: pressed at one cell, dragged to another.
  void drag(EdiDoc* d, int line0, int col0, int line1, int col1) {
    click(d, line0, col0);
    mouse(WM_LBUTTONDOWN, cell(d, line0, col0));
    mouse(WM_MOUSEMOVE, cell(d, line1, col1));
    mouse(WM_LBUTTONUP, cell(d, line1, col1));
  }
  void type(const std::string& s) {
    for (char c : s) {
      if (c == '\n')
        key(VK_RETURN);
      else
        w32InjectChar(NULL, static_cast<BYTE>(c));
    }
    w32RunUntilIdle();
  }
  // Caret to a byte of a line, as a click would put it (a display column).
  void caretAt(EdiDoc* d, int line, int byte) {
    ASSERT_EQ(EdiSetLineCol(d, line, EdiCalculateCursorCol(d, line, byte)), 1);
    w32RunUntilIdle();
  }
  void undoAll(EdiDoc* d) {
    for (int i = 0; i < 1000 && d->undo; i++) EdiUndo(d);
    w32RunUntilIdle();
  }
  std::vector<DWORD> capture(EdiDoc* d, int* w, int* h) {
    w32RunUntilIdle();
    *w = *h = 0;
    EXPECT_TRUE(w32CaptureWindow(d->hwndText, TRUE, NULL, w, h));
    std::vector<DWORD> px(static_cast<size_t>(*w) * *h);
    EXPECT_TRUE(w32CaptureWindow(d->hwndText, TRUE, px.data(), w, h));
    return px;
  }
  // The pixel of the cell (row, column of the view) that differs most from the background.
  DWORD ink(const std::vector<DWORD>& px, int w, EdiDoc* d, int row, int col, DWORD background) {
    int x0 = ediGutterWidth(d) + col * ediCharWidth(), y0 = row * ediLineHeight();
    DWORD best = background;
    for (int y = y0; y < y0 + ediLineHeight(); y++)
      for (int x = x0; x < x0 + ediCharWidth(); x++) {
        DWORD p = px[static_cast<size_t>(y) * w + x];
        if (distance(p, background) > distance(best, background)) best = p;
      }
    return best;
  }

  HWND main_ = nullptr;
  std::vector<EdiDoc*> docs_;
  DWORD clock_ = GetTickCount();
};

std::string corpusFile(const std::string& name) { return std::string(ZQ_CORPUS) + "/" + name; }

// Every program of the corpus, typed into as a person would: each kind of edit changes the text
// as expected, and undoing everything gives back the file as read, not modified.
TEST_F(UI, CorpusProgramsTypedIntoAndUndone) {
  std::vector<std::string> files;
  for (auto& e : std::filesystem::directory_iterator(ZQ_CORPUS)) {
    std::string ext = e.path().extension().string();
    if (ext == ".zq" || ext == ".zqq") files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 5u);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    EdiDoc* d = open(corpusFile(name), name.size() > 4 && name.substr(name.size() - 4) == ".zqq" ? EDI_OPEN_QUERY
                                                                                                 : EDI_OPEN_MODULE);
    ASSERT_NE(d, nullptr);
    const std::vector<std::string> original = allLines(d);
    if (original.size() < 3) {
      close(d);
      continue;
    }
    // The first line from the second on that has text and a line after it.
    int L = 1;
    while (L + 2 < static_cast<int>(original.size()) && original[L].empty()) L++;
    ASSERT_FALSE(original[L].empty());
    struct Edit {
      const char* what;
      std::function<void()> act;
      std::function<std::vector<std::string>()> expect;
    };
    const std::vector<Edit> edits = {
        {"typing at the start of a line", [&] { caretAt(d, L, 0); type("xyz"); },
         [&] { auto t = original; t[L] = "xyz" + t[L]; return t; }},
        {"Enter in the middle of a line", [&] { caretAt(d, L, std::min<int>(3, original[L].size())); type("\n"); },
         [&] {
           auto t = original;
           size_t k = std::min<size_t>(3, t[L].size());
           t.insert(t.begin() + L + 1, t[L].substr(k));
           t[L] = t[L].substr(0, k);
           return t;
         }},
        {"Backspace", [&] { caretAt(d, L, std::min<int>(2, original[L].size())); key(VK_BACK); },
         [&] {
           auto t = original;
           size_t k = std::min<size_t>(2, t[L].size());
           if (k > 0) t[L].erase(k - 1, 1);
           return t;
         }},
        {"Delete at the end of a line joins the next", [&] { caretAt(d, L, 0); key(VK_END); key(VK_DELETE); },
         [&] {
           auto t = original;
           t[L] += t[L + 1];
           t.erase(t.begin() + L + 1);
           return t;
         }},
        {"a line selected and cleared", [&] { caretAt(d, L, 0); EdiHiliteLine(d); EdiClear(d); w32RunUntilIdle(); },
         [&] {
           auto t = original;
           t.erase(t.begin() + L);
           return t;
         }},
        {"cut and pasted back where it was",
         [&] {
           caretAt(d, L, 0);
           drag(d, L, 0, L, 2);
           EXPECT_TRUE(EdiIsSelection(d));
           EdiCut(d);
           w32RunUntilIdle();
           EdiPaste(d);
           w32RunUntilIdle();
         },
         [&] { return original; }},
        {"a line copied and pasted above itself",
         [&] {
           caretAt(d, L, 0);
           EdiHiliteLine(d);
           EdiCopy(d);
           EdiPaste(d);
           w32RunUntilIdle();
         },
         [&] {
           auto t = original;
           t.insert(t.begin() + L, t[L]);
           return t;
         }},
    };
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.what);
      e.act();
      EXPECT_EQ(allLines(d), e.expect());
      EXPECT_EQ(EdiIsFileChanged(d), allLines(d) != original ? 1 : EdiIsFileChanged(d));
      undoAll(d);
      EXPECT_EQ(allLines(d), original);
      EXPECT_EQ(EdiIsFileChanged(d), 0);
    }
    close(d);
  }
}

// Keywords, strings and comments in their colours; a selection in the selection colours; the
// caret where the cell of its line and column is.
TEST_F(UI, ColoursSelectionAndCaretOnTheScreen) {
  zqtest::TempFolder dir("edi_ui");
  std::string path = dir.write("c.zq", "pred P(x) iff x = 'ab' // c\r\n{ a comment }\r\nplain\r\n");
  EdiSetColorKeyword(RGB(255, 0, 0));
  EdiSetColorString(RGB(0, 160, 0));
  EdiSetColorComment(RGB(0, 0, 255));
  EdiSetColorText(RGB(0, 0, 0));
  EdiDoc* d = open(path, EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EdiRefreshWindow(d);
  int w, h;
  std::vector<DWORD> px = capture(d, &w, &h);
  DWORD bg = rgb(GetSysColor(COLOR_WINDOW));
  struct Probe {
    int row, col;
    COLORREF colour;
  } probes[] = {{0, 1, RGB(255, 0, 0)}, {0, 19, RGB(0, 160, 0)}, {0, 26, RGB(0, 0, 255)},
                {1, 2, RGB(0, 0, 255)}, {2, 1, RGB(0, 0, 0)},     {0, 5, RGB(0, 0, 0)}};
  const COLORREF palette[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
  for (const Probe& p : probes) {
    DWORD got = ink(px, w, d, p.row, p.col, bg);
    COLORREF nearest = palette[0];
    for (COLORREF c : palette)
      if (distance(got, rgb(c)) < distance(got, rgb(nearest))) nearest = c;
    EXPECT_EQ(nearest, p.colour) << "row " << p.row << " col " << p.col << " ink " << std::hex << got;
  }

  // Dragged from column 0 to column 2 of line 2: those cells on the selection background, the
  // next one not.  Shift+Right then takes the selection one column further.
  drag(d, 2, 0, 2, 2);
  ASSERT_TRUE(EdiIsSelection(d));
  EXPECT_EQ(d->selEndCol, 2);
  shifted(VK_RIGHT, 1);
  EXPECT_EQ(d->selEndCol, 3);
  px = capture(d, &w, &h);
  int x = ediGutterWidth(d) + 1, y = 2 * ediLineHeight() + 1;
  EXPECT_EQ(px[static_cast<size_t>(y) * w + x], rgb(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(px[static_cast<size_t>(y) * w + x + 4 * ediCharWidth()], bg);

  // The caret at line 1, column 4.
  EdiSelectionOff(d);
  ASSERT_EQ(EdiSetLineCol(d, 1, 4), 1);
  w32RunUntilIdle();
  HWND ch;
  RECT rc;
  BOOL shown;
  ASSERT_TRUE(w32GetCaret(&ch, &rc, &shown));
  EXPECT_EQ(ch, d->hwndText);
  EXPECT_TRUE(shown);
  EXPECT_EQ(rc.left, ediGutterWidth(d) + 4 * ediCharWidth());
  EXPECT_EQ(rc.top, ediLineHeight());
  EXPECT_EQ(rc.bottom - rc.top, ediLineHeight());
  EdiSetColorKeyword(RGB(0, 0, 255));
  EdiSetColorString(RGB(0, 0, 0x7F));
  EdiSetColorComment(RGB(0, 0x7F, 0));
}

// Copy puts CR LF between the lines of a stream selection; pasting it elsewhere puts the same
// lines back.
TEST_F(UI, ClipboardRoundTripWithCrLf) {
  zqtest::TempFolder dir("edi_ui");
  std::string path = dir.write("a.zq", "first line\nsecond line\nthird\n");
  EdiDoc* d = open(path, EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  drag(d, 0, 6, 1, 6);  // from (0, 6) to (1, 6): "line\r\nsecond " with the end column
  ASSERT_TRUE(EdiIsSelection(d));
  ASSERT_EQ(EdiCopy(d), 1);
  ASSERT_TRUE(OpenClipboard(NULL));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(data);
  std::string clip(static_cast<const char*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(clip, "line\r\nsecond ");
  caretAt(d, 2, 5);
  EdiPaste(d);
  w32RunUntilIdle();
  EXPECT_EQ(allLines(d), (std::vector<std::string>{"first line", "second line", "thirdline", "second "}));
}

// A file with a 600-byte line: an edit elsewhere and a save keep every byte of it.
TEST_F(UI, LongLineSurvivesAnEditElsewhere) {
  zqtest::TempFolder dir("edi_ui");
  std::string longLine;
  for (int i = 0; i < 600; i++) longLine += static_cast<char>('a' + i % 26);
  std::string path = dir.write("long.zq", "top\n" + longLine + "\nend\n");
  EdiDoc* d = open(path, EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  caretAt(d, 0, 3);
  type("!");
  caretAt(d, d->lineCount - 1, 0);
  type("x");
  ASSERT_EQ(EdiFileSave(d), 1);
  EXPECT_EQ(dir.read("long.zq"), "top!\n" + longLine + "\nxend\n");
}

// A brace typed at the top opens a comment to the end of the text; taking it back recolours the
// lines below back; closing it again further down ends the comment there.
TEST_F(UI, ACommentOpenedByTypingRecoloursTheLinesBelow) {
  zqtest::TempFolder dir("edi_ui");
  std::string path = dir.write("c.zq", "pred A iff true\r\npred B iff true\r\n\r\npred C iff true\r\nlast\r\n");
  EdiDoc* d = open(path, EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  auto inComment = [&] {
    std::string s;
    for (EdiLine* n = d->head.next; n; n = n->next) s += (n->flags & EDI_LINE_IN_COMMENT) ? 'c' : '.';
    return s;
  };
  EXPECT_EQ(inComment(), ".....");
  caretAt(d, 0, 0);
  type("{");
  EXPECT_EQ(inComment(), ".cccc");
  caretAt(d, 2, 0);
  type("}");
  EXPECT_EQ(inComment(), ".c...");
  key(VK_BACK);
  EXPECT_EQ(inComment(), ".cccc");
  caretAt(d, 0, 1);
  key(VK_BACK);
  EXPECT_EQ(inComment(), ".....");
}

// Closing an editor while its current line flashes stops the flash: the timer's next tick finds
// nothing of the freed document.
TEST_F(UI, ClosingAFlashingEditorStopsTheFlash) {
  EdiDoc* d = open(corpusFile("nqueens.zq"), EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  caretAt(d, 2, 0);
  EdiFlashCurrentLine(d, 3);
  w32FireTimers(0);
  w32RunUntilIdle();
  close(d);
  for (int i = 0; i < 8; i++) {
    w32FireTimers(0);
    w32RunUntilIdle();
  }
  EdiDoc* again = open(corpusFile("nqueens.zq"), EDI_OPEN_MODULE);  // a new flash may start
  ASSERT_NE(again, nullptr);
  caretAt(again, 1, 0);
  EdiFlashCurrentLine(again, 1);
  for (int i = 0; i < 4; i++) {
    w32FireTimers(0);
    w32RunUntilIdle();
  }
  EdiGoLine(again, 1);
  EXPECT_EQ(again->curNode->flags & (EDI_LINE_FLASH | EDI_LINE_HILITE), 0);
}

// An editor with coloured source, a selection and a bookmark, for people to look at.
TEST_F(UI, Screenshot) {
  std::string dir = std::string(ZQ_SCREENSHOTS);
  CreateDirectoryA(dir.c_str(), NULL);
  EdiDoc* d = open(corpusFile("nqueens.zq"), EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EdiMarkLine(d, 3, EDI_MARK_BOOKMARK);
  drag(d, 6, 2, 8, 7);
  w32RunUntilIdle();
#ifdef EDI_UI_X11
  std::string file = dir + "/editor_x11.png";
#else
  std::string file = dir + "/editor.png";
#endif
  EXPECT_TRUE(w32CaptureWindowPng(EdiGetWindow(d), FALSE, file.c_str()));
  // What the picture shows: the dragged selection (line 6, column 2 to line 8, column 7) on the
  // selection background, the line above it on the window's.
  int w = 0, h = 0;
  std::vector<DWORD> px = capture(d, &w, &h);
  auto cell = [&](int line, int col) {
    int x = ediGutterWidth(d) + (col - d->firstCol) * ediCharWidth() + 1, y = (line - d->firstLine) * ediLineHeight() + 1;
    return px[static_cast<size_t>(y) * w + x];
  };
  EXPECT_EQ(cell(7, 0), rgb(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(cell(5, 0), rgb(GetSysColor(COLOR_WINDOW)));
}

}  // namespace
