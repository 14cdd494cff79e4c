// Tooltips: a tool over a child window shows its tip once the initial delay's timer fires, with
// the text its window gives (TTN_GETDISPINFO), hides at the auto-pop timer and when the mouse
// leaves; TTF_DI_SETITEM keeps the answer; rectangle tools fed by TTM_RELAYEVENT, with a text
// from a string resource (tooltip_test.rc); tracking tips follow TTM_TRACKPOSITION; a maximum
// width wraps; the delays come from the double-click time; the tool messages follow the
// TOOLINFO version.  Time is never waited for: timers are fired, mouse moves injected.
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT kResourceString = 7;  // "From the string table" in tooltip_test.rc

struct Seen {
  std::vector<UINT> codes;  // TTN_* in order
  int asked = 0;            // TTN_GETDISPINFO
  std::string answer = "Asked text";
  UINT answerFlags = 0;
  LRESULT onShow = 0;
};
Seen gSeen;

LRESULT CALLBACK parentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lp);
    if (nm->code == TTN_GETDISPINFOA) {
      auto* di = reinterpret_cast<NMTTDISPINFOA*>(lp);
      gSeen.asked++;
      lstrcpynA(di->szText, gSeen.answer.c_str(), sizeof di->szText);
      di->lpszText = di->szText;
      di->uFlags |= gSeen.answerFlags;
      return 0;
    }
    if (nm->code == TTN_SHOW || nm->code == TTN_POP) {
      gSeen.codes.push_back(nm->code);
      return nm->code == TTN_SHOW ? gSeen.onShow : 0;
    }
  }
  return DefWindowProcA(h, m, wp, lp);
}

LRESULT CALLBACK childProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

class Tooltip : public testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    gSeen = Seen{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = parentProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZqTipParent";
    RegisterClassA(&wc);
    wc.lpfnWndProc = childProc;
    wc.lpszClassName = "ZqTipChild";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "ZqTipParent", "Tools", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    child = CreateWindowExA(0, "ZqTipChild", "", WS_CHILD | WS_VISIBLE, 20, 20, 100, 40, parent, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(child, nullptr);
    SetActiveWindow(parent);
    tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    w32RunUntilIdle();
  }
  void TearDown() override {
    if (IsWindow(tip)) DestroyWindow(tip);
    if (IsWindow(parent)) DestroyWindow(parent);
    w32RunUntilIdle();
  }
  TTTOOLINFOA info(UINT flags, HWND hwnd, UINT_PTR id, LPSTR text, RECT r = {0, 0, 0, 0}) {
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = flags;
    ti.hwnd = hwnd;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = text;
    return ti;
  }
  // The child as a subclassed window tool asking its text from the parent.
  void addChildTool() {
    TTTOOLINFOA ti = info(TTF_IDISHWND | TTF_SUBCLASS, parent, reinterpret_cast<UINT_PTR>(child), LPSTR_TEXTCALLBACKA);
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  // Moves the mouse to a point of the parent's client area, stamped with the time given.
  void moveTo(int x, int y) {
    clock += 50;
    w32InjectMouseAt(WM_MOUSEMOVE, 100 + x, 100 + y, 0, clock);
    w32RunUntilIdle();
  }
  void fire() {
    w32FireTimers(GetCurrentThreadId());
    w32RunUntilIdle();
  }
  bool shown() { return IsWindowVisible(tip) != 0; }
  std::string text() {
    char b[256] = {};
    GetWindowTextA(tip, b, sizeof b);
    return b;
  }
  RECT rect() {
    RECT r;
    GetWindowRect(tip, &r);
    return r;
  }
  // Relays a mouse message of window w at its client point (x, y).
  void relay(HWND w, UINT msg, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(w, &p);
    SetCursorPos(p.x, p.y);  // where the tooltip's own looks find the mouse
    MSG m{w, msg, 0, MAKELPARAM(x, y), clock += 50, p};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  HWND parent = nullptr, child = nullptr, tip = nullptr;
  DWORD clock = 1000;
};

TEST_F(Tooltip, WindowToolShowsAfterTheInitialDelayWithTheAnswerOfItsWindow) {
  addChildTool();
  moveTo(50, 30);  // inside the child
  EXPECT_FALSE(shown());
  EXPECT_EQ(gSeen.asked, 0);
  fire();
  ASSERT_TRUE(shown());
  EXPECT_EQ(text(), "Asked text");
  EXPECT_EQ(gSeen.asked, 1);
  EXPECT_EQ(gSeen.codes, std::vector<UINT>{TTN_SHOW});
  // A topmost pop-up below the cursor that did not take the activation.
  EXPECT_EQ(GetActiveWindow(), parent);
  DWORD st = static_cast<DWORD>(GetWindowLongA(tip, GWL_STYLE));
  EXPECT_TRUE(st & WS_POPUP);
  EXPECT_TRUE(st & WS_BORDER);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT r = rect();
  EXPECT_EQ(r.left, 150);
  EXPECT_GT(r.top, 130);
  EXPECT_LT(r.top, 160);
  // The border and the info colour.
  int w = 0, h = 0;
  ASSERT_TRUE(w32CaptureWindow(tip, FALSE, nullptr, &w, &h));
  std::vector<DWORD> px(static_cast<size_t>(w) * h);
  ASSERT_TRUE(w32CaptureWindow(tip, FALSE, px.data(), &w, &h));
  auto rgb = [](COLORREF c) { return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  EXPECT_EQ(px[0], rgb(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(px[static_cast<size_t>(h - 1) * w + w - 1], rgb(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(px[static_cast<size_t>(1) * w + 1], rgb(GetSysColor(COLOR_INFOBK)));
  TTTOOLINFOA cur = info(0, nullptr, 0, nullptr);
  EXPECT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&cur)));
  EXPECT_EQ(cur.uId, reinterpret_cast<UINT_PTR>(child));

  // The auto-pop delay ends it; resting on the tool does not bring it back.
  fire();
  EXPECT_FALSE(shown());
  EXPECT_EQ(gSeen.codes, (std::vector<UINT>{TTN_SHOW, TTN_POP}));
  moveTo(52, 30);
  fire();
  EXPECT_FALSE(shown());
  // Leaving the tool (onto the parent, which the tooltip hears nothing from) and coming back does.
  moveTo(300, 200);
  fire();
  moveTo(50, 30);
  fire();
  EXPECT_TRUE(shown());
  EXPECT_EQ(gSeen.asked, 2);  // asked again: the answer was not to be kept
  // Leaving while it shows hides it at the next look.
  moveTo(300, 200);
  EXPECT_TRUE(shown());
  fire();
  EXPECT_FALSE(shown());
  // A click on the tool ends a tip as well.
  moveTo(50, 30);
  fire();
  ASSERT_TRUE(shown());
  w32InjectMouseAt(WM_LBUTTONDOWN, 150, 130, 0, clock += 50);
  w32RunUntilIdle();
  EXPECT_FALSE(shown());
}

TEST_F(Tooltip, DiSetItemKeepsTheAnswer) {
  addChildTool();
  gSeen.answer = "Kept";
  gSeen.answerFlags = TTF_DI_SETITEM;
  moveTo(50, 30);
  fire();
  ASSERT_TRUE(shown());
  EXPECT_EQ(text(), "Kept");
  char buf[80] = {};
  TTTOOLINFOA ti = info(0, parent, reinterpret_cast<UINT_PTR>(child), buf);
  ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_NE(ti.lpszText, LPSTR_TEXTCALLBACKA);
  EXPECT_STREQ(buf, "Kept");
  gSeen.answer = "Changed";
  moveTo(300, 200);
  fire();
  moveTo(50, 30);
  fire();
  ASSERT_TRUE(shown());
  EXPECT_EQ(text(), "Kept");
  EXPECT_EQ(gSeen.asked, 1);
}

TEST_F(Tooltip, DelaysFollowTheDoubleClickTime) {
  const int dbl = static_cast<int>(GetDoubleClickTime());
  struct Case {
    WPARAM which;
    int value;
    int initial, reshow, autopop;
  } cases[] = {
      {TTDT_AUTOMATIC, -1, dbl, dbl / 5, dbl * 10},  {TTDT_AUTOMATIC, 200, 200, 40, 2000},
      {TTDT_INITIAL, 300, 300, 40, 2000},            {TTDT_RESHOW, 70, 300, 70, 2000},
      {TTDT_AUTOPOP, 5000, 300, 70, 5000},           {TTDT_INITIAL, -1, dbl, 70, 5000},
  };
  auto get = [&](WPARAM w) { return static_cast<int>(SendMessageA(tip, TTM_GETDELAYTIME, w, 0)); };
  EXPECT_EQ(get(TTDT_INITIAL), dbl);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.which << " " << c.value);
    SendMessageA(tip, TTM_SETDELAYTIME, c.which, MAKELPARAM(static_cast<WORD>(c.value), 0));
    EXPECT_EQ(get(TTDT_INITIAL), c.initial);
    EXPECT_EQ(get(TTDT_RESHOW), c.reshow);
    EXPECT_EQ(get(TTDT_AUTOPOP), c.autopop);
  }
}

// Two rectangles of the parent fed by TTM_RELAYEVENT: from a shown tip onto the other tool, and
// off both; the texts of a tool and of a string resource.
TEST_F(Tooltip, RectangleToolsOfRelayedEvents) {
  TTTOOLINFOA a = info(0, parent, 1, const_cast<LPSTR>("Left"), RECT{150, 100, 200, 150});
  TTTOOLINFOA b = info(0, parent, 2, MAKEINTRESOURCEA(kResourceString), RECT{250, 100, 300, 150});
  b.hinst = GetModuleHandleA(nullptr);
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&a)));
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  relay(parent, WM_MOUSEMOVE, 160, 120);
  fire();
  ASSERT_TRUE(shown());
  EXPECT_EQ(text(), "Left");
  relay(parent, WM_MOUSEMOVE, 260, 120);  // onto the other: the first goes at once
  EXPECT_FALSE(shown());
  EXPECT_EQ(gSeen.codes, (std::vector<UINT>{TTN_SHOW, TTN_POP}));
  fire();
  ASSERT_TRUE(shown());
  EXPECT_EQ(text(), "From the string table");
  relay(parent, WM_MOUSEMOVE, 220, 120);  // between them
  EXPECT_FALSE(shown());
  TTHITTESTINFOA hit{};
  hit.hwnd = parent;
  hit.pt = {270, 140};
  hit.ti.cbSize = sizeof hit.ti;
  EXPECT_TRUE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit)));
  EXPECT_EQ(hit.ti.uId, 2u);
  hit.pt = {10, 10};
  EXPECT_FALSE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit)));
  // A new rectangle moves the tool.
  a.rect = RECT{0, 0, 20, 20};
  SendMessageA(tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&a));
  relay(parent, WM_MOUSEMOVE, 160, 120);
  fire();
  EXPECT_FALSE(shown());
  relay(parent, WM_MOUSEMOVE, 5, 5);
  fire();
  EXPECT_TRUE(shown());
  // Deactivated, nothing shows.
  SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(shown());
  relay(parent, WM_MOUSEMOVE, 260, 120);
  fire();
  EXPECT_FALSE(shown());
}

TEST_F(Tooltip, TrackingTipsGoWhereTheyAreToldAndIgnoreTheMouse) {
  struct Case {
    UINT flags;
    POINT to;
    POINT at;  // where its top left corner lands (x: -1 = kept inside the screen's right edge)
  } cases[] = {
      {TTF_TRACK | TTF_ABSOLUTE, {300, 250}, {300, 250}},
      {TTF_TRACK | TTF_ABSOLUTE, {400, 260}, {400, 260}},
      {TTF_TRACK, {500, 200}, {500, 200}},
      {TTF_TRACK, {1020, 200}, {-1, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
    TTTOOLINFOA ti = info(c.flags, parent, 9, const_cast<LPSTR>("Tracking"));
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(c.to.x, c.to.y));
    SendMessageA(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    ASSERT_TRUE(shown());  // at once, no delay
    RECT r = rect();
    if (c.at.x >= 0) {
      EXPECT_EQ(r.left, c.at.x);
    } else {
      EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    }
    EXPECT_EQ(r.top, c.at.y);
    // Moves, and stays through mouse moves and timers (no auto-pop).
    SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(c.to.x - 100, c.to.y + 10));
    EXPECT_EQ(rect().left, std::min<LONG>(c.to.x - 100, GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)));
    EXPECT_EQ(rect().top, c.to.y + 10);
    relay(parent, WM_MOUSEMOVE, 5, 5);
    fire();
    EXPECT_TRUE(shown());
    SendMessageA(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(shown());
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// Without a maximum width a tip is one line, "\n" or not; with one it wraps at the width and
// breaks at "\n".
TEST_F(Tooltip, MaximumWidthWrapsTheText) {
  struct Case {
    const char* text;
    int maxWidth;
    int lines;  // 0: three or more
  } cases[] = {
      {"one two three four five six seven eight", -1, 1},
      {"one two three four five six seven eight", 80, 0},  // 0: three lines or more
      {"first\nsecond", -1, 1},
      {"first\nsecond", 300, 2},
      {"short", 300, 1},
  };
  TTTOOLINFOA probe = info(TTF_TRACK | TTF_ABSOLUTE, parent, 5, const_cast<LPSTR>("x"));
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&probe));
  SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(10, 10));
  SendMessageA(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&probe));
  int oneLine = rect().bottom - rect().top;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, c.maxWidth);
    EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), c.maxWidth);
    TTTOOLINFOA ti = info(0, parent, 5, const_cast<LPSTR>(c.text));
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));  // shown again at once
    ASSERT_TRUE(shown());
    EXPECT_EQ(text(), c.text);
    RECT r = rect();
    HDC dc = GetDC(tip);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(tip, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    if (c.lines > 0) {
      EXPECT_EQ(r.bottom - r.top, oneLine + (c.lines - 1) * tm.tmHeight);
    } else {
      EXPECT_GE(r.bottom - r.top, oneLine + 2 * tm.tmHeight);
    }
    if (c.maxWidth > 0) {
      EXPECT_LE(r.right - r.left, c.maxWidth + 10);
    }
  }
}

// Tools by the version of TOOLINFOA: lParam only from V2 on; a size below V1 is refused.  The
// tool messages, and the subclassed window's procedure given back when its tool goes.
TEST_F(Tooltip, ToolMessagesFollowTheRecordsVersion) {
  TTTOOLINFOA ti = info(0, parent, 3, const_cast<LPSTR>("Three"), RECT{0, 0, 10, 10});
  ti.lParam = 77;
  ti.cbSize = TTTOOLINFOA_V1_SIZE - 4;
  EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  ti.uId = 4;
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  char buf[80];
  for (UINT_PTR id : {3u, 4u}) {
    TTTOOLINFOA q = info(0, parent, id, buf);
    q.lParam = -1;
    ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&q)));
    EXPECT_EQ(q.lParam, id == 3 ? 0 : 77);
    EXPECT_STREQ(buf, "Three");
    EXPECT_EQ(q.rect.right, 10);
  }
  TTTOOLINFOA missing = info(0, parent, 99, buf);
  EXPECT_FALSE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&missing)));
  // The text set and read back, enumerated.
  TTTOOLINFOA upd = info(0, parent, 4, const_cast<LPSTR>("Four"));
  SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&upd));
  TTTOOLINFOA q = info(0, parent, 4, buf);
  SendMessageA(tip, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&q));
  EXPECT_STREQ(buf, "Four");
  TTTOOLINFOA e = info(0, nullptr, 0, nullptr);
  EXPECT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, 1, reinterpret_cast<LPARAM>(&e)));
  EXPECT_EQ(e.uId, 4u);
  EXPECT_FALSE(SendMessageA(tip, TTM_ENUMTOOLSA, 2, reinterpret_cast<LPARAM>(&e)));
  // Colours and margins are kept.
  SendMessageA(tip, TTM_SETTIPBKCOLOR, RGB(1, 2, 3), 0);
  SendMessageA(tip, TTM_SETTIPTEXTCOLOR, RGB(4, 5, 6), 0);
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(tip, TTM_GETTIPBKCOLOR, 0, 0)), RGB(1, 2, 3));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageA(tip, TTM_GETTIPTEXTCOLOR, 0, 0)), RGB(4, 5, 6));
  RECT m = {1, 2, 3, 4}, back{};
  SendMessageA(tip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&m));
  SendMessageA(tip, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_TRUE(EqualRect(&m, &back));
  // Subclassing and its end.
  LONG before = GetWindowLongA(child, GWL_WNDPROC);
  addChildTool();
  EXPECT_NE(GetWindowLongA(child, GWL_WNDPROC), before);
  TTTOOLINFOA c = info(0, parent, reinterpret_cast<UINT_PTR>(child), nullptr);
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&c));
  EXPECT_EQ(GetWindowLongA(child, GWL_WNDPROC), before);
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
}

// Without TTS_ALWAYSTIP a tip waits for its owner to be active.
TEST_F(Tooltip, WithoutAlwaysTipAnInactiveOwnerGetsNoTip) {
  DestroyWindow(tip);
  tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  addChildTool();
  HWND other = CreateWindowExA(0, "ZqTipParent", "Other", WS_POPUP | WS_VISIBLE, 600, 500, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  SetActiveWindow(other);
  moveTo(50, 30);
  fire();
  EXPECT_FALSE(shown());
  moveTo(300, 200);
  fire();
  SetActiveWindow(parent);
  moveTo(50, 30);
  fire();
  EXPECT_TRUE(shown());
  DestroyWindow(other);
}

}  // namespace
