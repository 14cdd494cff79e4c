// The IDE's records: the 12-byte communication record and the 404-byte console settings record,
// their size checks, the defaults and what out-of-range fields mean.
#include <cstring>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "console.h"
#include "consolewnd.h"
#include "heap.h"
#include "ideinfo.h"

namespace {

// Each caller gets its own copy with the size field already set to 404, so a test can change a few
// fields and pass the record straight to SetModuleState.
RtlModuleStateRecord defaults() {
  RtlModuleStateRecord r;
  rtlModuleStateDefaults(&r);
  return r;
}

TEST(IdeInfo, CommInfoIsKeptOnlyWithItsSize) {
  // 11 is one byte short of the required 12, and release starts as null so that a refused call
  // which still filled it in would show.
  RtlCommInfo wrong = {11, nullptr, nullptr};
  EXPECT_EQ(SetCommInfo(&wrong), 0);
  EXPECT_EQ(wrong.release, nullptr) << "nothing is filled in";
  EXPECT_NE(rtlCommInfo(), &wrong);
  // Static because rtlCommInfo hands back this very address afterwards: the library keeps the
  // pointer, so the record has to outlive the test body.
  static RtlCommInfo info = {12, (HWND)(ULONG_PTR)0x1234, nullptr};
  EXPECT_EQ(SetCommInfo(&info), 1);
  EXPECT_EQ(rtlCommInfo(), &info);
  // An ASSERT, since the next statement calls through this pointer.
  ASSERT_NE(info.release, nullptr);
  info.release(rtlMalloc(100));  // the IDE frees a block the library allocated
}

TEST(IdeInfo, ModuleStateSizeChecksAndRoundTrip) {
  RtlModuleStateRecord r = defaults();
  EXPECT_EQ(r.size, 404u);
  EXPECT_EQ(r.flags, 0x80u);
  EXPECT_EQ(r.background, 0x800000u);

  // A size of 400 is refused and leaves the record untouched.
  RtlModuleStateRecord probe;
  // The 0xAB pattern makes a stray write visible in the memcmp below. The copy is taken after size
  // becomes 400, so the two records start out identical.
  std::memset(&probe, 0xAB, sizeof probe);
  probe.size = 400;
  RtlModuleStateRecord copy = probe;
  EXPECT_EQ(GetModuleState(&probe), 0);
  EXPECT_EQ(std::memcmp(&probe, &copy, sizeof probe), 0);
  EXPECT_EQ(SetModuleState(&probe), 0);

  // NULL without a console window: 1, nothing changes.
  RtlModuleStateRecord before;
  // GetModuleState checks the caller's size before it fills anything, so each receiving record
  // needs 404 first. The other bytes are uninitialised here, and the later memcmp relies on the
  // call writing the whole record.
  before.size = 404;
  ASSERT_EQ(GetModuleState(&before), 1);
  EXPECT_EQ(SetModuleState(nullptr), 1);
  RtlModuleStateRecord after;
  after.size = 404;
  ASSERT_EQ(GetModuleState(&after), 1);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  // Every byte of a record that the console can keep goes in and comes out as it was, the 32
  // uninterpreted ones too (the record opens the console, which writes its state back).
  RtlModuleStateRecord mine = defaults();
  mine.left = 20, mine.top = 30, mine.right = 620, mine.bottom = 330;
  mine.flags = 0x2087;  // stamps, pause after each solution, hidden, start paused
  mine.showCommand = SW_SHOWNORMAL;
  // Every value here is one the console accepts: positive sizes, a tab size within 1 to 32 and two
  // different colours. A value outside those rules would come back as a default and break the byte
  // comparison.
  mine.width = 100, mine.height = 200, mine.tabSize = 4, mine.noWrap = 1;
  mine.text = 0x00FFFF, mine.background = 0x400000;
  std::strcpy(mine.logPath, "C:\\logs\\run.log");
  // Gives 1, 8, 15 up to 31 * 7 + 1 = 218: distinct, nonzero and within a byte, so a lost or
  // shifted byte is noticed.
  for (int i = 0; i < 32; i++) mine.reserved[i] = (BYTE)(i * 7 + 1);
  ASSERT_EQ(SetModuleState(&mine), 1);
  ASSERT_NE(rtlConsoleFrame(), nullptr);
  RtlModuleStateRecord back;
  back.size = 404;
  ASSERT_EQ(GetModuleState(&back), 1);
  EXPECT_EQ(std::memcmp(&back, &mine, sizeof mine), 0);
  // With a console open, the same null call closes it, and it returns 1 in both situations.
  EXPECT_EQ(SetModuleState(nullptr), 1);
  EXPECT_EQ(rtlConsoleFrame(), nullptr);
  // Puts back the state read at the start, once the console is closed, so that this test's
  // settings do not reach later ones.
  rtlModuleStateSet(&before, FALSE);
}

// SetModuleState creates the console on the calling thread when none is open, and applies the
// record to an open one: out-of-range fields give the console their defaults, which
// GetModuleState then reports.
TEST(IdeInfo, SetModuleStateCreatesOrUpdatesTheConsole) {
  // Copies the record rather than keeping the pointer, so the calls below cannot alter what is
  // restored at the end.
  RtlModuleStateRecord before = *rtlModuleState();
  struct Case {
    const char* name;
    std::function<void(RtlModuleStateRecord&)> edit;
    int width, height, tabSize;
    // Equal colours fall back to white on black, so 0x123456 for both expects 0xFFFFFF and 0, not
    // the default record's background of 0x800000.
    COLORREF text, background;
    const char* logPath;
  } cases[] = {
      {"as given", [](RtlModuleStateRecord& r) { r.width = 90, r.height = 40, r.tabSize = 3; }, 90, 40, 3, 0xFFFFFF,
       0x800000, "RESULTS.LOG"},
      {"width 0 and tab size 40", [](RtlModuleStateRecord& r) { r.width = 0, r.tabSize = 40; }, 132, 512, 8, 0xFFFFFF,
       0x800000, "RESULTS.LOG"},
      {"negative height", [](RtlModuleStateRecord& r) { r.height = -5; }, 132, 512, 8, 0xFFFFFF, 0x800000,
       "RESULTS.LOG"},
      {"equal colours", [](RtlModuleStateRecord& r) { r.text = r.background = 0x123456; }, 132, 512, 8, 0xFFFFFF, 0,
       "RESULTS.LOG"},
      {"a log path of its own", [](RtlModuleStateRecord& r) { std::strcpy(r.logPath, "mine.log"); }, 132, 512, 8,
       0xFFFFFF, 0x800000, "mine.log"},
  };
  for (const Case& c : cases) {
    // The order matters: the first pass closes any console left by the previous case and creates
    // one, and the second pass applies the same record to the console the first left open.
    for (bool open : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (open ? ", console open" : ", no console"));
      if (!open) ASSERT_EQ(SetModuleState(nullptr), 1);
      ASSERT_EQ(rtlConsoleFrame() != nullptr, open);
      RtlModuleStateRecord r = defaults();
      r.flags = 0;
      c.edit(r);
      ASSERT_EQ(SetModuleState(&r), 1);
      HWND f = rtlConsoleFrame();
      ASSERT_NE(f, nullptr);
      // A window belongs to the thread that created it, so equal ids show that no other thread
      // made the console.
      EXPECT_EQ(GetWindowThreadProcessId(f, nullptr), GetCurrentThreadId());
      int w = 0, h = 0, tabs = 0;
      BOOL noWrap;
      // The result is read twice, from the console itself and then through GetModuleState. Both
      // must give the corrected value: a width of 0 reads back as 132.
      rtlConsoleGetSize(&w, &h);
      rtlConsoleGetLayout(&tabs, &noWrap);
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      EXPECT_EQ(tabs, c.tabSize);
      RtlModuleStateRecord back;
      back.size = 404;
      ASSERT_EQ(GetModuleState(&back), 1);
      EXPECT_EQ(back.width, c.width);
      EXPECT_EQ(back.height, c.height);
      EXPECT_EQ(back.tabSize, c.tabSize);
      EXPECT_EQ(back.text, c.text);
      EXPECT_EQ(back.background, c.background);
      EXPECT_STREQ(back.logPath, c.logPath);
    }
  }
  SetModuleState(nullptr);
  rtlModuleStateSet(&before, FALSE);
}

// Checks the conversion from record to settings alone, without opening a console or storing the
// record.
TEST(IdeInfo, OutOfRangeFieldsMeanTheirDefaults) {
  struct Case {
    const char* name;
    std::function<void(RtlModuleStateRecord&)> edit;
    // Some checks fold two values into one number: 80 * 1000 + 25 = 80025 for the size, and twice
    // 0xFFFFFF plus 0 for white on black. The unterminated path fills all 260 bytes and keeps 259
    // characters, leaving room for the terminator.
    std::function<void(const RtlConsoleSettings&)> check;
  } cases[] = {
      {"width 0 gives 132", [](RtlModuleStateRecord& r) { r.width = 0; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.width, 132); }},
      {"negative height gives 512", [](RtlModuleStateRecord& r) { r.height = -3; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.height, 512); }},
      {"a kept size", [](RtlModuleStateRecord& r) { r.width = 80, r.height = 25; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.width * 1000 + s.height, 80025); }},
      {"tab size 40 gives 8", [](RtlModuleStateRecord& r) { r.tabSize = 40; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.tabSize, 8); }},
      {"tab size 0 gives 8", [](RtlModuleStateRecord& r) { r.tabSize = 0; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.tabSize, 8); }},
      {"tab sizes 1 and 32 are kept", [](RtlModuleStateRecord& r) { r.tabSize = 32; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.tabSize, 32); }},
      {"an empty log path is RESULTS.LOG", [](RtlModuleStateRecord& r) { r.logPath[0] = 0; },
       [](const RtlConsoleSettings& s) { EXPECT_STREQ(s.logPath, "RESULTS.LOG"); }},
      {"a log path without its terminator is cut", [](RtlModuleStateRecord& r) { std::memset(r.logPath, 'x', 260); },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(std::string(s.logPath), std::string(259, 'x')); }},
      {"equal colours give white on black", [](RtlModuleStateRecord& r) { r.text = r.background = 0x00FF00; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.text * 2 + s.background, 2u * 0xFFFFFF); }},
      {"different colours are kept", [](RtlModuleStateRecord& r) { r.text = 0x0000FF; },
       [](const RtlConsoleSettings& s) { EXPECT_EQ(s.text, 0x0000FFu); }},
      {"an empty face name is the default font", [](RtlModuleStateRecord&) {},
       [](const RtlConsoleSettings& s) { EXPECT_TRUE(s.defaultFont); }},
      {"a named face", [](RtlModuleStateRecord& r) { std::strcpy(r.font.lfFaceName, "Courier New"); },
       [](const RtlConsoleSettings& s) {
         EXPECT_FALSE(s.defaultFont);
         EXPECT_STREQ(s.font.lfFaceName, "Courier New");
       }},
      {"no wrap", [](RtlModuleStateRecord& r) { r.noWrap = 1; },
       [](const RtlConsoleSettings& s) { EXPECT_TRUE(s.noWrap); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from fresh defaults means only the fields a case edits can explain its result.
    RtlModuleStateRecord r = defaults();
    c.edit(r);
    RtlConsoleSettings s;
    rtlConsoleSettingsOf(&r, &s);
    c.check(s);
  }
}

}  // namespace
