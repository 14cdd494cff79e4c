// The progress indicator below the panes: eight activity slots, the status text of the newest
// activity, the striped picture while any runs (203 for an odd count, 204 for an even one) and
// the plain sunken bar while none does; starts and stops from several threads at once.
#include "orbtest.h"

#include <atomic>
#include <set>
#include <thread>

using namespace orbtest;

namespace {

LONGLONG gClock;
LONGLONG fakeNow(void) { return gClock; }

// The two colours of each picture (busy_odd.bmp, busy_even.bmp).
const std::set<DWORD> kOddPicture = {0x0054E3, 0xAAC8FF};
const std::set<DWORD> kEvenPicture = {0x008C3C, 0xAFE6B9};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(setUpPanes());
    f_ = orbFrame;
    orbNow = fakeNow;
    gClock = 1000;
  }
  void TearDown() override {
    for (PaneActivity& s : f_->slots)
      if (s.busy) IDEMsgBarberPoleStop(reinterpret_cast<HANDLE>(&s), "");
    w32RunUntilIdle();
  }
  std::string status() {
    char text[256] = "";
    GetWindowTextA(f_->hwndStatus, text, sizeof text);
    return text;
  }
  HANDLE start(const std::string& text, LONGLONG at) {
    gClock = at;
    return IDEMsgBarberPoleStart(text.c_str());
  }
  // The colours inside the bar's edge, as painted now on the main thread.
  std::set<DWORD> inside() {
    InvalidateRect(f_->hwndProgress, NULL, FALSE);
    UpdateWindow(f_->hwndProgress);
    Pixels px = capture(f_->hwndProgress);
    std::set<DWORD> colours;
    for (int y = 1; y + 1 < px.cy; y++)
      for (int x = 1; x + 1 < px.cx; x++) colours.insert(px.at(x, y));
    return colours;
  }
  PaneFrame* f_ = nullptr;
};

TEST_F(Progress, TheNinthActivityIsRefused) {
  std::set<HANDLE> handles;
  for (int i = 0; i < 8; i++) {
    HANDLE h = start("job " + std::to_string(i), 1000 + i);
    ASSERT_NE(h, nullptr) << i;
    handles.insert(h);
    EXPECT_EQ(status(), "job " + std::to_string(i));
  }
  EXPECT_EQ(handles.size(), 8u);
  long frames = f_->frames;
  EXPECT_EQ(start("ninth", 2000), nullptr);
  EXPECT_EQ(status(), "ninth");
  EXPECT_EQ(f_->running, 8);
  EXPECT_EQ(f_->barState, 1);
  // The animation runs while activities do.
  EXPECT_TRUE(pumpUntil([&] { return f_->frames > frames + 2; }));
}

// Stops in various orders: the status text afterwards, the count and the state of the bar.
TEST_F(Progress, StopShowsTheNewestRemainingActivity) {
  struct Start {
    const char* text;
    LONGLONG at;
  };
  struct Stop {
    int which;  // index of the start; -1 a handle that is no slot
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Start> starts;
    std::vector<Stop> stops;
    std::string status;
    int running, barState;
  } cases[] = {
      {"the only activity stopped with a text", {{"a", 100}}, {{0, "done"}}, "done", 0, 2},
      {"slots 0, 1, 2, the last two in the same second", {{"zero", 100}, {"one", 105}, {"two", 105}}, {{0, "x"}},
       "one", 2, 1},
      {"the newest by its time, not by its slot", {{"a", 100}, {"b", 300}, {"c", 200}}, {{0, "x"}}, "b", 2, 1},
      {"the newest stopped", {{"a", 100}, {"b", 300}, {"c", 200}}, {{1, "x"}}, "c", 2, 1},
      {"a handle that is no slot only sets the text", {{"a", 100}}, {{-1, "other"}}, "other", 1, 1},
      {"an activity stopped twice: the second stop only sets the text",
       {{"a", 100}, {"b", 100}},
       {{0, "x"}, {0, "again"}},
       "again",
       1,
       1},
      {"all stopped, the last with no text", {{"a", 100}, {"b", 200}}, {{1, "x"}, {0, ""}}, "", 0, 2},
  };
  int notASlot = 0;
  for (const Case& c : cases) {
    std::vector<HANDLE> h;
    for (const Start& s : c.starts) h.push_back(start(s.text, s.at));
    for (const Stop& s : c.stops) IDEMsgBarberPoleStop(s.which < 0 ? reinterpret_cast<HANDLE>(&notASlot) : h[s.which], s.text);
    EXPECT_EQ(status(), c.status) << c.what;
    EXPECT_EQ(f_->running, c.running) << c.what;
    EXPECT_EQ(f_->barState, c.barState) << c.what;
    TearDown();
  }
}

// A freed slot is taken again first.
TEST_F(Progress, AFreedSlotIsTakenFirst) {
  HANDLE a = start("a", 1), b = start("b", 2);
  IDEMsgBarberPoleStop(a, "");
  EXPECT_EQ(start("c", 3), a);
  EXPECT_NE(start("d", 4), b);
}

// The picture while an odd and an even number of activities runs; the idle bar after the last
// stop, with the animation thread waiting, not suspended.
TEST_F(Progress, PicturesAndTheIdleBar) {
  const DWORD face = rgb(GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(inside(), std::set<DWORD>{face});
  HANDLE a = start("a", 1);
  std::set<DWORD> odd = inside();
  EXPECT_EQ(odd, kOddPicture);
  HANDLE b = start("b", 2);
  EXPECT_EQ(inside(), kEvenPicture);
  IDEMsgBarberPoleStop(b, "");
  EXPECT_EQ(inside(), kOddPicture);
  long frames = f_->frames;
  EXPECT_TRUE(pumpUntil([&] { return f_->frames > frames + 2; }));
  IDEMsgBarberPoleStop(a, "finished");
  // Painted idle by the stop itself, and never painted over by the animation afterwards.
  Pixels px = capture(f_->hwndProgress);
  ASSERT_FALSE(px.p.empty());
  EXPECT_EQ(px.at(px.cx / 2, px.cy / 2), face);
  EXPECT_EQ(status(), "finished");
  EXPECT_EQ(f_->barState, 2);
  EXPECT_EQ(ResumeThread(f_->thread), 0u);  // it was not suspended
  EXPECT_EQ(inside(), std::set<DWORD>{face});
}

// A build thread starts and stops activities while the main thread does too and paints the
// bar: the status text (a send to the main thread) is never set under the lock the main thread
// waits for, so neither waits for the other for ever.
TEST_F(Progress, StartsAndStopsFromTwoThreads) {
  orbNow = [] { return LONGLONG(5); };
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 150; i++) {
      HANDLE h = IDEMsgBarberPoleStart("worker");
      IDEMsgBarberPoleStop(h, "worker done");
    }
    done = true;
  });
  int rounds = 0;
  while (!done) {
    HANDLE h = IDEMsgBarberPoleStart("main");
    InvalidateRect(f_->hwndProgress, NULL, FALSE);
    w32RunUntilIdle();
    IDEMsgBarberPoleStop(h, "main done");
    w32RunUntilIdle();
    rounds++;
  }
  worker.join();
  w32RunUntilIdle();
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(f_->running, 0);
  EXPECT_EQ(f_->barState, 2);
  std::string s = status();
  EXPECT_TRUE(s == "worker done" || s == "main done") << s;
}

}  // namespace
