// The console screen buffer: grid, cursor, wrap, tabs, scrolling, the log file, the redirection
// file and the keyboard ring.
#include <gtest/gtest.h>
#include <zqtest.h>
#include <windows.h>
#include <w32/testhooks.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "console.h"
#include "rtl_errors.h"
#include "zqguard.h"

namespace fs = std::filesystem;

namespace {

const int W = 10, H = 4;

std::string row(int r) {
  char buf[1100];
  EXPECT_TRUE(rtlConsoleReadRow(r, buf, sizeof buf));
  return buf;
}

// The row with its trailing blanks removed.
std::string text(int r) {
  std::string s = row(r);
  return s.erase(s.find_last_not_of(' ') + 1);
}

std::pair<int, int> cursor() {
  int c, r;
  rtlConsoleGetCursor(&c, &r);
  return {c, r};
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

HANDLE openFile(const fs::path& p, DWORD access, DWORD disposition) {
  return CreateFileA(p.string().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs a print under a guard; the run-time error it raised, or 0.
DWORD raisedBy(void (*print)()) {
  EXCEPTION_RECORD rec{};
  int left = ZqGuardedCall([](void* p) -> DWORD { ((void (*)())p)(); return 0; }, (void*)print, nullptr, nullptr,
                           nullptr, &rec);
  return left ? rec.ExceptionCode : 0;
}

class Console : public ::testing::Test {
 protected:
  zqtest::TempFolder tmp{"zq_console"};
  fs::path dir = tmp.path();
  void SetUp() override { ASSERT_TRUE(rtlConsoleSetup(W, H, 8, FALSE)); }
  void TearDown() override {
    HANDLE log = rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
    if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
    rtlConsoleCloseRedirection();
    rtlConsoleSetNoWrap(FALSE);
    rtlConsoleSetMinimised(FALSE);
    rtlConsoleRelease();
    rtlKeyFlush();
  }
};

TEST_F(Console, StartsBlankOnTheLastRow) {
  for (int r = 0; r < H; ++r) EXPECT_EQ(row(r), std::string(W, ' '));
  EXPECT_EQ(cursor(), std::make_pair(0, H - 1));
  rtlConsolePrint("abc");
  rtlConsoleClear();
  EXPECT_EQ(row(H - 1), std::string(W, ' '));
  EXPECT_EQ(cursor(), std::make_pair(0, H - 1));
}

TEST_F(Console, WrapAndNoWrap) {
  // W - 1 letters and one more: the cursor wraps to the next row; a further letter goes there.
  // Without wrap the cursor stays on the last column and the further letter overwrites it.
  struct Case {
    BOOL noWrap;
    const char* above;
    const char* last;
    std::pair<int, int> cur;
  } cases[] = {
      {FALSE, "ABCDEFGHIJ", "K", {1, H - 1}},
      {TRUE, "", "ABCDEFGHIK", {W - 1, H - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noWrap);
    rtlConsoleSetNoWrap(c.noWrap);
    rtlConsoleClear();
    rtlConsolePrint("ABCDEFGHIJ");
    EXPECT_EQ(cursor(), c.noWrap ? std::make_pair(W - 1, H - 1) : std::make_pair(0, H - 1));
    rtlConsolePrint("K");
    EXPECT_EQ(text(H - 2), c.above);
    EXPECT_EQ(text(H - 1), c.last);
    EXPECT_EQ(cursor(), c.cur);
  }
}

TEST_F(Console, Tabs) {
  struct Case {
    const char* before;
    BOOL noWrap;
    int column;  // after the TAB
  } cases[] = {
      {"abcdef", FALSE, 8},  // column 6, T = 8: two blanks
      {"", FALSE, 8},
      {"abcdefgh", FALSE, 9},  // stops at the last column, no new row
      {"abcdefgh", TRUE, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    rtlConsoleSetNoWrap(c.noWrap);
    rtlConsoleClear();
    rtlConsolePrint("xxxxxxxxx\n");
    rtlConsoleClear();
    rtlConsolePrint(c.before);
    rtlConsolePrint("\t");
    EXPECT_EQ(cursor(), std::make_pair(c.column, H - 1));
    EXPECT_EQ(text(H - 2), "");
  }
  rtlConsoleSetNoWrap(FALSE);
  rtlConsoleClear();
  rtlConsolePrint("ab\tc");
  EXPECT_EQ(text(H - 1), "ab      c");
}

TEST_F(Console, LineFeedsScrollTheFirstLineOut) {
  rtlConsolePrint("1\n2\n3\n4\n5");
  EXPECT_EQ(text(0), "2");
  EXPECT_EQ(text(1), "3");
  EXPECT_EQ(text(2), "4");
  EXPECT_EQ(text(3), "5");
  EXPECT_EQ(cursor(), std::make_pair(1, H - 1));
}

// Scrolling any number of times keeps the rows in order for every reader (a row, a run of rows,
// a backspace into the row above), and a clear starts the screen over.
TEST_F(Console, RowsStayInOrderThroughManyScrolls) {
  auto padded = [](const std::string& t) { return t + std::string(W - t.size(), ' '); };
  for (int n = 1; n <= 3 * H + 1; n++) {
    rtlConsolePrint(("\n" + std::to_string(n)).c_str());
    std::string want;
    for (int r = 0; r < H; r++) {
      int line = n - (H - 1) + r;
      std::string t = line >= 1 ? std::to_string(line) : "";
      EXPECT_EQ(text(r), t) << "after " << n << " lines, row " << r;
      want += padded(t);
    }
    char rows[W * H];
    RtlConsoleRows info{};
    ASSERT_TRUE(rtlConsoleReadRows(0, H, rows, sizeof rows, &info));
    EXPECT_EQ(std::string(rows, sizeof rows), want) << "after " << n << " lines";
    ASSERT_TRUE(rtlConsoleReadRows(1, 2, rows, sizeof rows, &info));
    EXPECT_EQ(std::string(rows, 2 * W), want.substr(W, 2 * W)) << "after " << n << " lines";
  }
  rtlConsolePrint("\nxxxxxxxxxZ\b");  // wraps at the last cell; the backspace blanks it in the row above
  EXPECT_EQ(text(H - 2), "xxxxxxxxx");
  EXPECT_EQ(cursor(), std::make_pair(W - 1, H - 2));
  rtlConsoleClear();
  for (int r = 0; r < H; r++) EXPECT_EQ(text(r), "") << r;
  rtlConsolePrint("a\nb");
  EXPECT_EQ(text(H - 2), "a");
  EXPECT_EQ(text(H - 1), "b");
}

TEST_F(Console, ScrollMovesTheSelectionUpAndDropsItAtTheTop) {
  RtlConsoleSelection sel = {TRUE, 0, 2, 1, 5};
  rtlConsoleSetSelection(&sel);
  rtlConsolePrint("\n");
  rtlConsoleGetSelection(&sel);
  EXPECT_TRUE(sel.active);
  EXPECT_EQ(sel.startRow, 0);
  EXPECT_EQ(sel.endRow, 0);
  EXPECT_EQ(sel.endColumn, 5);
  rtlConsolePrint("\n");
  rtlConsoleGetSelection(&sel);
  EXPECT_FALSE(sel.active);
}

TEST_F(Console, Backspace) {
  rtlConsolePrint("AB\b");
  EXPECT_EQ(text(H - 1), "A");
  EXPECT_EQ(cursor(), std::make_pair(1, H - 1));
  rtlConsolePrint("\nxxxxxxxxxZ\b");  // a full row wraps; BS at column 0 blanks the row's last cell
  EXPECT_EQ(text(H - 2), "xxxxxxxxx");
  EXPECT_EQ(cursor(), std::make_pair(W - 1, H - 2));
}

TEST_F(Console, CarriageReturnOverwritesTheLineOnScreenAndInTheLog) {
  fs::path p = dir / "log.txt";
  HANDLE log = openFile(p, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  rtlConsoleSetLogFile(log);
  rtlConsolePrint("ab\nabc\rd");
  EXPECT_EQ(text(H - 1), "dbc");
  // LF logs CR LF; the CR went back to the start of the line, which is overwritten in place.
  rtlConsoleFlushLog();
  EXPECT_EQ(readFile(p), "ab\r\ndbc");
  // The log goes on from the cursor; TAB logs its blanks; BEL is not logged.
  rtlConsolePrint("\n\tz\a");
  EXPECT_EQ(text(H - 1), "        z");
  CloseHandle(rtlConsoleSetLogFile(INVALID_HANDLE_VALUE));
  EXPECT_EQ(readFile(p), "ab\r\nd\r\n        z");
}

// The log and the redirection file are written a page at a time: a thousand short prints are a
// few writes and no moves of the file pointer; a full page is in the file as soon as the next one
// begins, the rest once the file is let go (or the log flushed).
TEST_F(Console, LogAndRedirectionAreWrittenAPageAtATime) {
  const int kLines = 1000;
  std::string line = "line 0123\n", logged = "line 0123\r\n";
  struct Case {
    bool log;
    const char* name;
  } cases[] = {{true, "log.txt"}, {false, "redir.txt"}};
  rtlConsoleSetNoWrap(TRUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir / c.name;
    HANDLE h = openFile(p, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    if (c.log)
      rtlConsoleSetLogFile(h);
    else
      rtlConsoleSetRedirection(h);
    W32FileCalls before, after;
    w32GetFileCalls(&before);
    for (int i = 0; i < kLines; ++i) rtlConsolePrint(line.c_str());
    w32GetFileCalls(&after);
    std::string all;
    for (int i = 0; i < kLines; ++i) all += c.log ? logged : line;
    size_t pages = all.size() / 4096;
    EXPECT_EQ(after.writes - before.writes, pages);
    EXPECT_EQ(after.seeks - before.seeks, 0u);
    EXPECT_EQ(readFile(p), all.substr(0, pages * 4096));
    if (c.log) {
      rtlConsoleFlushLog();
      EXPECT_EQ(readFile(p), all);
      CloseHandle(rtlConsoleSetLogFile(INVALID_HANDLE_VALUE));
    } else {
      EXPECT_TRUE(rtlConsoleCloseRedirection());
    }
    EXPECT_EQ(readFile(p), all);
  }
}

// A carriage return goes back to the start of the line in the log, also when that lies in a page
// written before, and what follows overwrites the line in place; a log taken over at its end goes
// on there, and is handed back with its file pointer where the log went on.
TEST_F(Console, CarriageReturnRewritesTheLineAcrossPages) {
  rtlConsoleSetNoWrap(TRUE);
  fs::path p = dir / "log.txt";
  std::ofstream(p, std::ios::binary) << "old";
  HANDLE log = openFile(p, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  SetFilePointer(log, 0, nullptr, FILE_END);
  rtlConsoleSetLogFile(log);
  std::string longLine(5000, 'b');
  rtlConsolePrint(("x\n" + longLine + "\rc").c_str());
  rtlConsolePrint("\nz");
  HANDLE back = rtlConsoleSetLogFile(INVALID_HANDLE_VALUE);
  EXPECT_EQ(back, log);
  EXPECT_EQ(readFile(p), "oldx\r\nc\r\nz" + longLine.substr(4));
  LARGE_INTEGER zero = {}, at = {};
  ASSERT_TRUE(SetFilePointerEx(back, zero, &at, FILE_CURRENT));
  EXPECT_EQ(at.QuadPart, 10);
  CloseHandle(back);
}

// The log is written a page at a time, and a failed write closes it wherever it is met: the print
// that needs its page written raises 1017 (its failing character not shown); at the end of a query
// the write of what was held back is answered; a flush for a reader of the log keeps its failure
// for that answer.  The console keeps working.
TEST_F(Console, LogWriteFailureClosesTheLogAndRaises1017) {
  enum How { kPageFull, kQueryEnd, kReaderFlush };
  rtlConsoleSetNoWrap(TRUE);
  fs::path p = dir / "log.txt";
  CloseHandle(openFile(p, GENERIC_WRITE, CREATE_ALWAYS));
  for (How how : {kPageFull, kQueryEnd, kReaderFlush}) {
    SCOPED_TRACE(how);
    rtlConsoleClear();
    rtlConsoleSetLogFile(openFile(p, GENERIC_READ, OPEN_EXISTING));  // writes fail
    if (how == kPageFull) {
      EXPECT_EQ(raisedBy([] { rtlConsolePrint(std::string(4096, 'a').c_str()); }), 0u);
      EXPECT_EQ(raisedBy([] { rtlConsolePrint("xy"); }), RTL_EXCEPTION_BASE | RTL_ERR_LOG_WRITE);
      EXPECT_EQ(text(H - 1), std::string(W, 'a'));  // the failing character was not shown
    } else {
      EXPECT_EQ(raisedBy([] { rtlConsolePrint("xy"); }), 0u);
      if (how == kReaderFlush) {
        rtlConsoleFlushLog();
        EXPECT_EQ(rtlConsoleGetLogFile(), INVALID_HANDLE_VALUE);
      }
      EXPECT_FALSE(rtlConsoleLogWritten());
    }
    EXPECT_EQ(rtlConsoleGetLogFile(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(rtlConsoleLogWritten());  // answered once
    rtlConsoleClear();
    EXPECT_EQ(raisedBy([] { rtlConsolePrint("ok"); }), 0u);
    EXPECT_EQ(text(H - 1), "ok");
  }
}

TEST_F(Console, RedirectionGetsTheBytesAndCrlfOnlyThroughPrintCrlf) {
  struct Case {
    void(WINAPI* print)(LPCSTR);
    const char* expected;
  } cases[] = {
      {rtlConsolePrint, "a\nb\n"},
      {rtlConsolePrintCrlf, "a\nb\r\n"},
  };
  for (const Case& c : cases) {
    fs::path p = dir / "redir.txt";
    rtlConsoleSetRedirection(openFile(p, GENERIC_WRITE, CREATE_ALWAYS));
    c.print("a\nb");
    c.print("\n");
    rtlConsoleCloseRedirection();
    EXPECT_EQ(readFile(p), c.expected);
  }
  EXPECT_EQ(text(H - 1), "");  // nothing reached the grid
}

// A redirection file that cannot be written is closed when the write is met: the print that needs
// its page written raises 1015, or closing it answers the failure; prints go to the screen again.
TEST_F(Console, RedirectionWriteFailureClosesTheFileAndRaises1015) {
  fs::path p = dir / "redir.txt";
  CloseHandle(openFile(p, GENERIC_WRITE, CREATE_ALWAYS));
  for (bool pageFull : {true, false}) {
    SCOPED_TRACE(pageFull);
    rtlConsoleClear();
    rtlConsoleSetRedirection(openFile(p, GENERIC_READ, OPEN_EXISTING));
    EXPECT_EQ(raisedBy([] { rtlConsolePrint(std::string(4096, 'a').c_str()); }), 0u);
    if (pageFull)
      EXPECT_EQ(raisedBy([] { rtlConsolePrint("x"); }), RTL_EXCEPTION_BASE | RTL_ERR_REDIRECTION_WRITE);
    else
      EXPECT_FALSE(rtlConsoleCloseRedirection());
    EXPECT_EQ(rtlConsoleGetRedirection(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(text(H - 1), "");
    rtlConsolePrint("x");  // to the screen again
    EXPECT_EQ(text(H - 1), "x");
  }
}

TEST_F(Console, SingleCharactersAndEcho) {
  rtlConsolePutSingle('a');
  rtlConsoleEcho('b');
  rtlConsolePutChar(nullptr, 'c');
  rtlConsoleNewLine();
  EXPECT_EQ(text(H - 2), "abc");
  EXPECT_EQ(cursor(), std::make_pair(0, H - 1));
}

TEST_F(Console, InvalidatesEachCellAndTheWholeWindowOnScroll) {
  static std::vector<RECT> rects;
  static int whole;
  rects.clear();
  whole = 0;
  RtlConsoleView v = {};
  v.cellWidth = 8;
  v.lineHeight = 16;
  v.overhang = 1;
  v.scrollX = 4;
  v.invalidate = [](void*, const RECT* r) {
    if (r) rects.push_back(*r);
    else ++whole;
  };
  rtlConsoleSetView(&v);
  rtlConsolePrint("ab\n");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1].left, 8 - 4);
  EXPECT_EQ(rects[1].right, 8 - 4 + 9);
  EXPECT_EQ(rects[1].top, (H - 1) * 16);
  EXPECT_EQ(rects[1].bottom, H * 16);
  EXPECT_EQ(whole, 1);
  rtlConsoleSetMinimised(TRUE);  // minimised: no invalidation at all
  rtlConsolePrint("cd\n");
  EXPECT_EQ(rects.size(), 2u);
  EXPECT_EQ(whole, 1);
  rtlConsoleSetView(nullptr);
}

TEST_F(Console, KeyRingHolds255Keys) {
  EXPECT_TRUE(rtlKeyRingEmpty());
  for (int i = 0; i < 255; ++i) ASSERT_EQ(rtlKeyPut(i + 1), 1) << i;
  EXPECT_EQ(rtlKeyPut('x'), 0);  // the 256th unread key is refused
  for (int i = 0; i < 255; ++i) ASSERT_EQ(rtlKeyGet(), (i + 1) & 0xFF) << i;
  EXPECT_TRUE(rtlKeyRingEmpty());
  rtlKeyPut('a');
  rtlKeyFlush();
  EXPECT_TRUE(rtlKeyRingEmpty());
}

TEST_F(Console, KeyGetWaitsForTheNextKey) {
  std::thread producer([] {
    Sleep(50);
    rtlKeyPut('q');
  });
  EXPECT_EQ(rtlKeyGet(), 'q');
  producer.join();
}

TEST_F(Console, ResizingWhilePrintingIsSafe) {
  // The console window may reallocate the grid while the query thread prints.
  std::atomic<bool> stop{false};
  std::thread printer([&] {
    while (!stop) rtlConsolePrint("0123456789abcdefghij\tk\n");
  });
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(rtlConsoleSetup(5 + i % 40, 2 + i % 7, 8, i % 2));
    if (i % 50 == 0) rtlConsoleRelease();
  }
  stop = true;
  printer.join();
  int w, h;
  rtlConsoleGetSize(&w, &h);
  EXPECT_EQ(w, 5 + 199 % 40);
}

// The output lock: prints from two threads at once, while a third holds the lock as the window
// does to paint (taking it again inside, to read a row), lose none of their characters and keep
// each print whole in the redirection file.
TEST_F(Console, PrintsFromSeveralThreadsKeepEveryCharacter) {
  const int kPrints = 3000;
  fs::path p = dir / "threads.txt";
  HANDLE h = openFile(p, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  rtlConsoleSetRedirection(h);
  std::atomic<int> running{2};
  auto printer = [&](const char* text) {
    for (int i = 0; i < kPrints; ++i) rtlConsolePrint(text);
    --running;
  };
  std::thread a(printer, "aaaa\n"), b(printer, "bbbbbbb\n");
  char buf[W + 1];
  while (running > 0) {
    rtlConsoleLockOutput();
    EXPECT_TRUE(rtlConsoleReadRow(0, buf, sizeof buf));
    rtlConsoleUnlockOutput();
  }
  a.join();
  b.join();
  EXPECT_TRUE(rtlConsoleCloseRedirection());
  std::istringstream in(readFile(p));
  int as = 0, bs = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "aaaa")
      ++as;
    else if (line == "bbbbbbb")
      ++bs;
    else
      ADD_FAILURE() << "a mixed line: " << line;
  }
  EXPECT_EQ(as, kPrints);
  EXPECT_EQ(bs, kPrints);
}

}  // namespace
