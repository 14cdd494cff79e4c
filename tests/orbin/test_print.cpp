// Printing to the message panes (made with the debug pane): line handling on the main thread, the
// hand-over from other threads (complete and in per-thread order), the number printers, and the
// exported jump buffer.
#include <orbin.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> paneLines(int pane) {
  std::vector<std::string> out;
  EdiDoc* doc = IDEMsgGetEditor(pane);
  for (EdiLine* n = doc ? doc->head.next : nullptr; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

int WINAPI onDblClk(EdiDoc*) { return 0; }

class OrbinPrint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HelpInit(NULL);
    ASSERT_EQ(IDEMsgInitPanes(onDblClk, 1), 1);
  }
  void SetUp() override {
    MsgPrintQueued();
    for (int p = 0; p < MSG_PANE_MAX; p++) IDEMsgClearWindow(p);
  }
  // The main thread's message loop: prints what other threads queued until done() holds.
  void pumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (MsgPrintQueued() == 0) Sleep(1);
    }
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(OrbinPrint, MainThreadPrintsAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    Lines lines;
  } cases[] = {
      {"letter, line feed, letter", {"a\nb"}, {"a", "b"}},
      {"leading line feed", {"\nrest"}, {"", "rest"}},
      {"CR LF", {"x\r\n"}, {"x ", ""}},
      {"CR alone", {"a\rb"}, {"a b"}},
      {"no line break continues the line", {"ab", "cd\n", "e"}, {"abcd", "e"}},
      {"two line feeds", {"\n\n"}, {"", "", ""}},
      {"a line holds 512 bytes", {std::string(510, 'x'), "12345\nz"}, {std::string(510, 'x') + "12", "z"}},
  };
  for (const Case& c : cases) {
    IDEMsgClearWindow(MSG_PANE_BUILD);
    for (const std::string& t : c.texts) EXPECT_EQ(MsgPrintString(MSG_PANE_BUILD, t.c_str()), 1);
    EXPECT_EQ(paneLines(MSG_PANE_BUILD), c.lines) << c.name;
  }
  MsgPrintfPane(MSG_PANE_FIND2, "%s:%d:%d: %s\n", "a.zq", 12, 5, "found");
  EXPECT_EQ(paneLines(MSG_PANE_FIND2), (Lines{"a.zq:12:5: found", ""}));
  EXPECT_EQ(paneLines(MSG_PANE_BUILD).size(), 2u);  // other panes untouched
}

TEST_F(OrbinPrint, BuildThreadHandsTextToMainThread) {
  std::thread([] {
    MsgPrintf("a\nb");
    EXPECT_EQ(MsgPrintQueued(), 0);  // only the main thread prints
  }).join();
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), Lines{""});  // nothing before the main thread prints it
  EXPECT_EQ(MsgPrintQueued(), 1);
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), (Lines{"a", "b"}));
  EXPECT_EQ(MsgPrintQueued(), 0);
}

// Eight build threads print at once while the main thread prints what arrives: every text
// arrives, and each thread's texts in the order it printed them.
TEST_F(OrbinPrint, EightThreadsArriveCompleteAndInOrder) {
  const int kThreads = 8, kTexts = 400;
  std::vector<std::thread> threads;
  std::atomic<int> finished{0};
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t, &finished] {
      for (int i = 0; i < kTexts; i++) {
        if (i % 3 == 0)
          MsgPrintf("T%d %d\n", t, i);
        else
          MsgPrintfPane(t % 2 ? MSG_PANE_DEBUG : MSG_PANE_BUILD, "T%d %d\n", t, i);
      }
      finished++;
    });
  }
  pumpUntil([&] { return finished == kThreads; });
  for (std::thread& th : threads) th.join();
  MsgPrintQueued();

  int next[kThreads] = {};
  int total = 0;
  for (int pane : {MSG_PANE_BUILD, MSG_PANE_DEBUG}) {
    Lines lines = paneLines(pane);
    ASSERT_EQ(lines.back(), "");
    for (size_t k = 0; k + 1 < lines.size(); k++) {
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(lines[k].c_str(), "T%d %d", &t, &i), 2) << lines[k];
      ASSERT_TRUE(t >= 0 && t < kThreads) << lines[k];
      // Texts of one thread to one pane keep their order (the thread alternates panes only for
      // odd t, so per pane the sequence numbers rise).
      ASSERT_GE(i, next[t]) << "pane " << pane << ": " << lines[k];
      next[t] = i + 1;
      total++;
    }
    for (int& n : next) n = 0;  // the next pane starts each thread's sequence anew
  }
  EXPECT_EQ(total, kThreads * kTexts);
  for (int t = 0; t < kThreads; t += 2) {  // even threads printed everything to the Build pane
    Lines lines = paneLines(MSG_PANE_BUILD);
    int seen = 0;
    for (const std::string& l : lines) {
      int tt, i;
      if (std::sscanf(l.c_str(), "T%d %d", &tt, &i) == 2 && tt == t) {
        EXPECT_EQ(i, seen++);
      }
    }
    EXPECT_EQ(seen, kTexts) << "thread " << t;
  }
}

// A text from another thread is printed as it was given: not formatted again, so not cut at the
// formatter's 1024 characters.
TEST_F(OrbinPrint, LongTextFromThreadArrivesWhole) {
  std::string text;
  Lines expect;
  for (int i = 0; i < 40; i++) {
    std::string l(99, static_cast<char>('A' + i % 26));
    l += "%s%d";  // printed literally
    text += l + "\n";
    expect.push_back(l);
  }
  expect.push_back("");
  std::thread([&] { EXPECT_EQ(MsgPrintString(MSG_PANE_FIND1, text.c_str()), 1); }).join();
  EXPECT_EQ(MsgPrintQueued(), 1);
  EXPECT_EQ(paneLines(MSG_PANE_FIND1), expect);
}

TEST_F(OrbinPrint, PaneIndexOutsideTheRangeIsIgnored) {
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_MAX), nullptr);
  EXPECT_EQ(IDEMsgGetEditor(-1), nullptr);
  ASSERT_NE(IDEMsgGetEditor(MSG_PANE_DEBUG), nullptr);
  for (int pane : {-1, 5, 7}) {
    MsgPrintfPane(pane, "lost\n");
    std::thread([pane] { MsgPrintfPane(pane, "lost\n"); }).join();
    IDEMsgClearWindow(pane);
    IDEMsgSetHandle(pane, INVALID_HANDLE_VALUE);
  }
  MsgPrintQueued();
  for (int p = 0; p < MSG_PANE_MAX; p++) EXPECT_EQ(paneLines(p), Lines{""}) << p;
}

TEST_F(OrbinPrint, NumberPrinters) {
  BasBignum big = nullptr;
  ASSERT_TRUE(BasAsciiStringToBignum("-123456789012345678901234567890", 10, &big));
  MsgNum(-12);
  MsgHexNum(0xBEEF);
  MsgRNum(0.5);
  MsgRNum(1e300);
  MsgBignum(big);
  MsgBignum(nullptr);
  MsgNewLine();
  MsgLine("next");
  BasBignumFree(big);
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), (Lines{"-12beef 0.51e+300-123456789012345678901234567890ERROR", "next"}));
}

TEST_F(OrbinPrint, PaneOperations) {
  EdiDoc* build = IDEMsgGetEditor(MSG_PANE_BUILD);
  EXPECT_EQ(IDEMsgInitPanes(onDblClk, 0), 1);  // once per process: the panes stay
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_BUILD), build);
  EXPECT_NE(IDEMsgGetEditor(MSG_PANE_DEBUG), nullptr);
  EXPECT_EQ(build->onDblClk, onDblClk);
  EXPECT_STREQ(EdiGetFileName(build), "MSGS");

  HANDLE pipe = reinterpret_cast<HANDLE>(0x1234);
  IDEMsgSetHandle(MSG_PANE_DEBUG, pipe);
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_DEBUG)->typeHandle, pipe);
  IDEMsgSetHandle(MSG_PANE_DEBUG, NULL);

  MsgPrintf("one\ntwo\n");
  IDEMsgClearWindow(MSG_PANE_BUILD);
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), Lines{""});
}

namespace {
[[noreturn]] void growTable() { longjmp(CompileRestartBuf, SymbolTableGrown); }
}  // namespace

TEST_F(OrbinPrint, CompileRestartBufReturnsTheJumpCode) {
  static volatile int passes;
  passes = 0;
  int code = setjmp(CompileRestartBuf);
  passes = passes + 1;
  if (code == 0) growTable();
  EXPECT_EQ(code, 414);
  EXPECT_EQ(passes, 2);
}

// Without the pane windows (a program without a main window) the progress indicator and the
// pane layout do nothing.
TEST_F(OrbinPrint, NoPaneWindows) {
  EXPECT_EQ(IDEMsgBarberPoleStart("busy"), nullptr);
  IDEMsgBarberPoleStop(nullptr, "done");
  RECT r = {0, 0, 100, 100};
  IDEMsgSizeWindows(&r);
  ManUserResizeAll(1);
  EXPECT_EQ(IDEMsgGetSelectedEditor(), nullptr);
  EXPECT_EQ(IDEMsgShowWindow(MSG_PANE_FIND1), MSG_PANE_FIND1);
  EXPECT_EQ(IDEMsgShowWindow(MSG_PANE_MAX), -1);
}
