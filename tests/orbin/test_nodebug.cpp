// Panes made without the debug pane, and texts printed before the main thread is known.
#include <orbin.h>

#include <gtest/gtest.h>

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

}  // namespace

// Until HelpInit names the main thread every thread's text waits in the queue; the main thread
// prints it once it is known.  Without the debug pane, pane 4 does not exist.
TEST(OrbinNoDebugPane, EarlyTextsAndFourPanes) {
  ASSERT_EQ(IDEMsgInitPanes(nullptr, 0), 1);
  EXPECT_NE(IDEMsgGetEditor(MSG_PANE_FIND3), nullptr);
  EXPECT_EQ(IDEMsgGetEditor(MSG_PANE_DEBUG), nullptr);

  MsgPrintf("early\n");
  std::thread([] { MsgPrintfPane(MSG_PANE_FIND1, "from %s\n", "a thread"); }).join();
  EXPECT_EQ(MsgPrintQueued(), 0);  // no main thread yet
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), std::vector<std::string>{""});

  ASSERT_EQ(HelpInit(NULL), 1);
  EXPECT_EQ(MsgPrintQueued(), 2);
  EXPECT_EQ(paneLines(MSG_PANE_BUILD), (std::vector<std::string>{"early", ""}));
  EXPECT_EQ(paneLines(MSG_PANE_FIND1), (std::vector<std::string>{"from a thread", ""}));

  MsgPrintfPane(MSG_PANE_DEBUG, "nowhere\n");
  std::thread([] { MsgPrintfPane(MSG_PANE_DEBUG, "nowhere\n"); }).join();
  EXPECT_EQ(MsgPrintQueued(), 1);  // taken from the queue and dropped: there is no such pane
  for (int p = 0; p < 4; p++) EXPECT_EQ(paneLines(p).size(), p == 0 || p == 1 ? 2u : 1u) << p;
}
