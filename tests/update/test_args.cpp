// The stages' command lines: what each one reads, and the lines one stage starts the next with.
#include <gtest/gtest.h>

#include "update_fixture.h"

namespace {

// The line holds traps for the parser: doubled spaces, a folder ending in "..", and after _cmd= a
// second --_update and _pid=99. Reading must stop at _cmd=, or the text behind it would turn on
// elevated and replace the process id.
const char* kFirst =
    "\"C:\\Zq\\bin\\ZqUpdate.exe\" --_silent  --_debug _pid=1a2b _updatedir=\"C:\\Zq\\bin\\..\" "
    "_webdir=\"update2014A\" _restart=\"C:\\Zq\\bin\\Zoquel.exe\" _cmd=\"D:\\my proj\\q.zqp\" --_update _pid=99";

TEST(UpdateArgs, TheFirstStageReadsTheIdesLine) {
  UpdateArgs a = updateParseArgs(W(kFirst));
  EXPECT_TRUE(a.silent);
  EXPECT_FALSE(a.local);
  EXPECT_TRUE(a.debug);
  // _pid= is read as hexadecimal: 1a2b is 6699.
  EXPECT_EQ(a.pid, 0x1a2bu);
  EXPECT_EQ(U(a.updateDir), "C:\\Zq\\bin\\..");
  EXPECT_EQ(U(a.webDir), "update2014A");
  EXPECT_EQ(U(a.restart), "C:\\Zq\\bin\\Zoquel.exe");
  // The IDE's own arguments are data, whatever they hold.
  EXPECT_EQ(U(a.cmd), "\"D:\\my proj\\q.zqp\" --_update _pid=99");
  EXPECT_FALSE(a.elevated);
  EXPECT_TRUE(updateArgsComplete(a));
  EXPECT_EQ(U(updateRestartLine(a)), "\"C:\\Zq\\bin\\Zoquel.exe\" \"D:\\my proj\\q.zqp\" --_update _pid=99");
}

TEST(UpdateArgs, EachStageHandsOnWhatTheNextNeeds) {
  WString user = updateUserCopyLine(W("C:\\Users\\u\\AppData\\Local\\ZqUpdate1234.exe"), W(kFirst));
  UpdateArgs u = updateParseArgs(user);
  EXPECT_TRUE(u.userCopy);
  EXPECT_FALSE(u.elevated);
  EXPECT_EQ(u.pid, 0x1a2bu);
  EXPECT_TRUE(updateArgsComplete(u));
  // What this stage adds has to stand before _cmd=, since everything behind that counts as the
  // IDE's arguments; the unchanged cmd below shows that it does. The numbers travel as text and
  // must come back equal, here 0x4d2 as process id 1234.
  WString up = updateElevatedLine(user, 100, 200, 0x150, 0x90, 0x4d2);
  UpdateArgs e = updateParseArgs(up);
  EXPECT_TRUE(e.elevated);
  EXPECT_TRUE(e.userCopy);
  EXPECT_EQ(e.ux, 100);
  EXPECT_EQ(e.uy, 200);
  EXPECT_EQ(e.uw, 0x150);
  EXPECT_EQ(e.uh, 0x90);
  EXPECT_EQ(e.updatePid, 0x4d2u);
  EXPECT_EQ(U(e.cmd), "\"D:\\my proj\\q.zqp\" --_update _pid=99");
  EXPECT_TRUE(updateArgsComplete(e));
  EXPECT_EQ(U(updateRemoveLine(W("C:\\Zq\\bin"), W("C:\\Users\\u\\ZqUpdate1234.exe"))),
            "\"C:\\Zq\\bin\\ZqUpdate.exe\" --_remove=\"C:\\Users\\u\\ZqUpdate1234.exe\"");
}

TEST(UpdateArgs, MissingOrMalformedParametersEndTheStage) {
  // An empty _cmd= is enough, but leaving it out is not. --_update also demands _updatepid=, while
  // --_generate needs nothing else. A --_remove line never counts as complete, so its outcome
  // shows in removeError alone: -1 for an unclosed quote, -2 for 260 characters, 0 for 259.
  struct Case { std::string line; bool complete; int removeError; } cases[] = {
      {"ZqUpdate.exe _updatedir=\"r\" _webdir=\"w\" _restart=\"p\" _cmd=", false, 0},           // no _pid=
      {"ZqUpdate.exe _pid=1 _webdir=\"w\" _restart=\"p\" _cmd=", false, 0},                      // no _updatedir=
      {"ZqUpdate.exe _pid=1 _updatedir=\"r\" _webdir=\"w\" _restart=\"p\"", false, 0},           // no _cmd=
      {"ZqUpdate.exe _pid=1 _updatedir=\"r\" _webdir=\"w\" _restart=\"p\" _cmd=", true, 0},
      {"ZqUpdate.exe --_update _pid=1 _updatedir=\"r\" _webdir=\"w\" _restart=\"p\"", false, 0},  // no _updatepid=
      {"ZqUpdate.exe _pid=1 _updatedir=\"r _webdir=\"w\" _restart=\"p\" _cmd=", false, 0},       // quote runs on
      {"ZqUpdate.exe _pid=1 _updatedir=\"" + std::string(260, 'r') + "\" _webdir=\"w\" _restart=\"p\" _cmd=", false, 0},
      {"ZqUpdate.exe --_generate", true, 0},
      {"ZqUpdate.exe --_remove=\"C:\\x.exe", false, -1},
      {"ZqUpdate.exe --_remove=\"" + std::string(260, 'x') + "\"", false, -2},
      {"ZqUpdate.exe --_remove=\"" + std::string(259, 'x') + "\"", false, 0},
  };
  for (const Case& c : cases) {
    UpdateArgs a = updateParseArgs(W(c.line));
    EXPECT_EQ(updateArgsComplete(a), c.complete) << c.line;
    EXPECT_EQ(a.removeError, c.removeError) << c.line;
  }
}

int waits;
DWORD waited;
// Passed to updateRemoveFile as its wait function, it adds up the requested milliseconds without
// sleeping, so the test does not spend the 10.5 seconds of the busy case. The totals are globals,
// so they are reset before each call.
void countWait(DWORD ms) {
  waits++;
  waited += ms;
}

TEST(UpdateRemove, DeletesTheFileOrGivesUpAfterItsTries) {
  TempDir dir;
  writeFile(dir / "copy.exe", "a copy");
  chmod((dir / "copy.exe").c_str(), 0444);  // read-only: cleared first
  waits = 0;
  waited = 0;
  EXPECT_EQ(updateRemoveFile(W(dir / "copy.exe"), countWait), 0);
  EXPECT_EQ(access((dir / "copy.exe").c_str(), F_OK), -1);
  EXPECT_EQ(waited, 1000u);
  // A file another handle keeps from deletion: 20 tries half a second apart after the first
  // second, then -3.
  writeFile(dir / "busy.exe", "busy");
  // Share mode 0 denies deletion to others for as long as h is open, so it is closed only after
  // the call.
  HANDLE h = CreateFileW(W(dir / "busy.exe").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  waits = 0;
  waited = 0;
  EXPECT_EQ(updateRemoveFile(W(dir / "busy.exe"), countWait), -3);
  EXPECT_EQ(waits, 20);
  // The 20 waits are one of 1000 ms before the first try and 19 of 500 ms between tries, 10500 ms
  // in all; none follows the last try.
  EXPECT_EQ(waited, 1000u + 19 * 500u);
  CloseHandle(h);
  EXPECT_EQ(access((dir / "busy.exe").c_str(), F_OK), 0);
}

}  // namespace
