// Input injected as the display delivers it: keys and the characters they make, Alt and system
// keys, key names, mouse clicks and double clicks, mouse activation, hit tests, capture, the wheel,
// and the clipboard.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <string>
#include <vector>

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  bool shift;
  DWORD time;  // GetMessageTime
};
std::vector<Seen> gSeen;
LRESULT gMouseActivate = 0;  // 0: the default
int gEatPresses = 0;         // presses still to be eaten by MA_NOACTIVATEANDEAT before gMouseActivate
LRESULT gHitTest = 0;

bool interesting(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
         (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONDBLCLK && m != WM_NCMOUSEMOVE) || m == WM_MOUSEACTIVATE ||
         m == WM_CAPTURECHANGED || m == WM_VSCROLL || m == WM_HSCROLL || m == WM_ENTERSIZEMOVE ||
         m == WM_EXITSIZEMOVE || m == WM_SIZING || m == WM_MOVING;
}

LRESULT CALLBACK inputProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (interesting(m) && m != WM_MOUSEMOVE) gSeen.push_back({h, m, wp, lp, (GetKeyState(VK_SHIFT) & 0x8000) != 0, static_cast<DWORD>(GetMessageTime())});
  if (m == WM_MOUSEACTIVATE && gEatPresses > 0) {
    gEatPresses--;
    return MA_NOACTIVATEANDEAT;
  }
  if (m == WM_MOUSEACTIVATE && gMouseActivate) return gMouseActivate;
  if (m == WM_NCHITTEST && gHitTest) return gHitTest;
  if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {150, 120};
  return DefWindowProcA(h, m, wp, lp);
}

std::vector<Seen> take(UINT only = 0) {
  std::vector<Seen> out;
  for (const Seen& s : gSeen)
    if (!only || s.msg == only) out.push_back(s);
  return out;
}

class Input : public testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gMouseActivate = gHitTest = 0;
    gEatPresses = 0;
    for (auto [name, style] : {std::pair<const char*, UINT>{"ZqInput", 0}, {"ZqInputDbl", CS_DBLCLKS}}) {
      WNDCLASSA wc{};
      if (GetClassInfoExA(NULL, name, nullptr)) continue;
      wc.style = style;
      wc.lpfnWndProc = inputProc;
      wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
      wc.lpszClassName = name;
      RegisterClassA(&wc);
    }
  }
  void TearDown() override {
    for (HWND h : made) DestroyWindow(h);
    for (UINT vk : {(UINT)VK_SHIFT, (UINT)VK_CONTROL, (UINT)VK_MENU})
      if (GetKeyState(vk) & 0x8000) w32InjectKey(vk, FALSE);
    w32RunUntilIdle();
  }
  HWND window(const char* cls = "ZqInput", int x = 100, int y = 100) {
    HWND h = CreateWindowExA(0, cls, "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 200, 150, NULL, NULL, NULL, NULL);
    made.push_back(h);
    w32RunUntilIdle();
    gSeen.clear();
    return h;
  }
  void key(UINT vk) {
    w32InjectKey(vk, TRUE);
    w32InjectKey(vk, FALSE);
  }
  std::vector<HWND> made;
};

TEST_F(Input, KeysMakeCharactersOnTheUsLayout) {
  HWND h = window();
  ASSERT_EQ(GetFocus(), h);
  struct Case {
    std::vector<UINT> mods;
    UINT vk;
    int ch;  // 0: no WM_CHAR
  };
  const Case cases[] = {
      {{}, 'A', 'a'},           {{VK_SHIFT}, 'A', 'A'},      {{}, '1', '1'},
      {{VK_SHIFT}, '1', '!'},   {{VK_CONTROL}, 'C', 3},      {{}, VK_RETURN, '\r'},
      {{}, VK_OEM_PERIOD, '.'}, {{VK_SHIFT}, VK_OEM_2, '?'}, {{}, VK_F5, 0},
      {{}, VK_LEFT, 0},         {{}, VK_SPACE, ' '},         {{}, VK_BACK, '\b'},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    for (UINT m : c.mods) w32InjectKey(m, TRUE);
    key(c.vk);
    for (UINT m : c.mods) w32InjectKey(m, FALSE);
    w32RunUntilIdle();
    auto downs = take(WM_KEYDOWN);
    bool found = false;
    for (const Seen& s : downs) found |= s.wp == c.vk;
    EXPECT_TRUE(found) << c.vk;
    auto chars = take(WM_CHAR);
    if (c.ch) {
      ASSERT_EQ(chars.size(), 1u) << c.vk;
      EXPECT_EQ((int)chars[0].wp, c.ch) << c.vk;
    } else {
      EXPECT_TRUE(chars.empty()) << c.vk;
    }
  }
  // Shift is down while its key's messages are handled.
  gSeen.clear();
  w32InjectKey(VK_SHIFT, TRUE);
  key('B');
  w32InjectKey(VK_SHIFT, FALSE);
  w32RunUntilIdle();
  for (const Seen& s : take(WM_KEYDOWN))
    if (s.wp == 'B') EXPECT_TRUE(s.shift);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(Input, AltMakesSystemKeysAndMnemonicCharacters) {
  HWND h = window();
  w32InjectKey(VK_MENU, TRUE);
  key('F');
  w32InjectKey(VK_MENU, FALSE);
  w32RunUntilIdle();
  auto sys = take(WM_SYSKEYDOWN);
  ASSERT_GE(sys.size(), 2u);  // Alt itself, then F
  EXPECT_EQ(sys[1].wp, (WPARAM)'F');
  EXPECT_TRUE(HIWORD(sys[1].lp) & KF_ALTDOWN);
  auto sc = take(WM_SYSCHAR);
  ASSERT_EQ(sc.size(), 1u);
  EXPECT_EQ(sc[0].wp, (WPARAM)'f');
  EXPECT_TRUE(take(WM_CHAR).empty());
  EXPECT_TRUE(take(WM_KEYDOWN).empty());
  // Alt+F4 closes the window.
  w32InjectKey(VK_MENU, TRUE);
  key(VK_F4);
  w32InjectKey(VK_MENU, FALSE);
  w32RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(Input, KeyNamesAndScanCodes) {
  struct Case {
    UINT vk;
    bool extended;
    const char* name;
  };
  const Case cases[] = {{'A', false, "A"},          {VK_F5, false, "F5"},        {VK_DELETE, true, "Delete"},
                        {VK_DECIMAL, false, "Num Del"}, {VK_PRIOR, true, "Page Up"}, {VK_NUMPAD9, false, "Num 9"},
                        {VK_RETURN, false, "Enter"},  {VK_SPACE, false, "Space"},  {VK_OEM_COMMA, false, ","}};
  for (const Case& c : cases) {
    UINT scan = MapVirtualKeyA(c.vk, MAPVK_VK_TO_VSC);
    ASSERT_NE(scan, 0u) << c.name;
    char buf[32];
    LONG lp = (LONG)((scan << 16) | (c.extended ? 1u << 24 : 0));
    EXPECT_GT(GetKeyNameTextA(lp, buf, sizeof buf), 0) << c.name;
    EXPECT_STREQ(buf, c.name);
  }
  EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_CHAR), (UINT)'A');
  EXPECT_EQ(VkKeyScanA('?'), (SHORT)(VK_OEM_2 | 0x100));
}

// A second press is a double click for a class with CS_DBLCLKS when it comes within the
// double-click time of the first by the time stamps the input carries, not by when it was taken.
TEST_F(Input, ClicksArriveInClientCoordinatesAndDoubleClicksNeedTheClassStyle) {
  const DWORD limit = GetDoubleClickTime();
  struct Case {
    const char* cls;
    DWORD gap;  // from the first press to the second
    bool dbl;
  } cases[] = {
      {"ZqInput", 10, false}, {"ZqInputDbl", 10, true}, {"ZqInputDbl", limit, true}, {"ZqInputDbl", limit + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.gap));
    HWND h = window(c.cls);
    POINT o = {0, 0};
    ClientToScreen(h, &o);
    const DWORD t0 = GetTickCount();
    for (DWORD at : {t0, t0 + c.gap}) {
      w32InjectMouseAt(WM_LBUTTONDOWN, o.x + 30, o.y + 40, 0, at);
      w32InjectMouseAt(WM_LBUTTONUP, o.x + 30, o.y + 40, 0, at + 1);
    }
    w32RunUntilIdle();
    auto downs = take(WM_LBUTTONDOWN);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(GET_X_LPARAM(downs[0].lp), 30);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].lp), 40);
    EXPECT_TRUE(downs[0].wp & MK_LBUTTON);
    EXPECT_EQ(downs[0].time, t0);
    EXPECT_EQ(downs.size(), c.dbl ? 1u : 2u);
    auto dbls = take(WM_LBUTTONDBLCLK);
    ASSERT_EQ(dbls.size(), c.dbl ? 1u : 0u);
    if (c.dbl) EXPECT_EQ(dbls[0].time, t0 + c.gap);
    EXPECT_EQ(take(WM_LBUTTONUP).size(), 2u);
    DestroyWindow(h);
    made.pop_back();
  }
}

// A double click on a caption maximises the window and the next restores it, whatever the class
// style: the frame's double clicks are every window's (CS_DBLCLKS is about the client area).
TEST_F(Input, ADoubleClickOnTheCaptionMaximisesAndRestores) {
  // A point of the caption, as the window is placed now.
  auto captionPoint = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    for (int y = r.top; y < r.bottom; y++)
      if (SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(r.left + 50, y)) == HTCAPTION) return POINT{r.left + 50, y + 3};
    return POINT{-1, -1};
  };
  for (const char* cls : {"ZqInput", "ZqInputDbl"}) {
    SCOPED_TRACE(cls);
    HWND h = window(cls);
    for (bool maximised : {true, false}) {
      SCOPED_TRACE(maximised ? "maximised" : "restored");
      POINT caption = captionPoint(h);
      ASSERT_GE(caption.y, 0);
      gSeen.clear();
      const DWORD t0 = GetTickCount();
      for (DWORD at : {t0, t0 + 20}) {
        w32InjectMouseAt(WM_LBUTTONDOWN, caption.x, caption.y, 0, at);
        w32InjectMouseAt(WM_LBUTTONUP, caption.x, caption.y, 0, at + 5);
      }
      w32RunUntilIdle();
      auto dbls = take(WM_NCLBUTTONDBLCLK);
      ASSERT_EQ(dbls.size(), 1u);
      EXPECT_EQ(dbls[0].wp, (WPARAM)HTCAPTION);
      EXPECT_EQ(IsZoomed(h) != FALSE, maximised);
    }
    DestroyWindow(h);
    made.pop_back();
  }
}

// A timer that is due as the click is taken from the queue comes too; neither takes the other's
// place (the menus and dialogs of the programs run timers of 10 ms while they are clicked).
int gTicks = 0;
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) { gTicks++; }

TEST_F(Input, AClickIsNotLostToATimerThatIsDue) {
  HWND h = window();
  POINT o = {0, 0};
  ClientToScreen(h, &o);
  gTicks = 0;
  UINT_PTR timer = SetTimer(NULL, 0, 10, &countTick);
  ASSERT_NE(timer, 0u);
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    gSeen.clear();
    int ticks = gTicks;
    ASSERT_EQ(MsgWaitForMultipleObjects(0, NULL, FALSE, 10000, QS_TIMER), WAIT_OBJECT_0);  // due now
    w32InjectMouse(WM_LBUTTONDOWN, o.x + 20, o.y + 20, 0);
    w32InjectMouse(WM_LBUTTONUP, o.x + 20, o.y + 20, 0);
    w32RunUntilIdle();
    EXPECT_EQ(take(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(take(WM_LBUTTONUP).size(), 1u);
    EXPECT_GT(gTicks, ticks);
  }
  KillTimer(NULL, timer);
}

TEST_F(Input, MouseActivationCanEatTheClickThatActivates) {
  HWND a = window("ZqInput", 50, 50);
  HWND b = window("ZqInput", 400, 50);
  ASSERT_EQ(GetActiveWindow(), b);
  gMouseActivate = MA_ACTIVATEANDEAT;
  POINT o = {10, 10};
  ClientToScreen(a, &o);
  w32InjectMouse(WM_LBUTTONDOWN, o.x, o.y, 0);
  w32InjectMouse(WM_LBUTTONUP, o.x, o.y, 0);
  w32RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), a);
  auto ma = take(WM_MOUSEACTIVATE);
  ASSERT_EQ(ma.size(), 1u);
  EXPECT_EQ(LOWORD(ma[0].lp), HTCLIENT);
  EXPECT_EQ(HIWORD(ma[0].lp), WM_LBUTTONDOWN);
  EXPECT_TRUE(take(WM_LBUTTONDOWN).empty());  // eaten
  EXPECT_EQ(take(WM_LBUTTONUP).size(), 1u);
  // Now active: the next click arrives.
  w32InjectMouse(WM_LBUTTONDOWN, o.x, o.y, 0);
  w32RunUntilIdle();
  EXPECT_EQ(take(WM_LBUTTONDOWN).size(), 1u);
  w32InjectMouse(WM_LBUTTONUP, o.x, o.y, 0);
  w32RunUntilIdle();
}

// A child of the active window is asked at every press (it may take a click only to activate
// itself, as an editor among several does); 0 counts as MA_ACTIVATE.
TEST_F(Input, ChildWindowsAreAskedAtEveryPress) {
  HWND top = window();
  HWND child = CreateWindowExA(0, "ZqInput", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, top, NULL, NULL, NULL);
  ASSERT_EQ(GetActiveWindow(), top);
  POINT p = {20, 20};
  ClientToScreen(child, &p);
  struct Case {
    LRESULT answer;
    bool delivered;
  } cases[] = {{MA_NOACTIVATEANDEAT, false}, {MA_ACTIVATEANDEAT, false}, {0, true}, {MA_NOACTIVATE, true}};
  for (const Case& c : cases) {
    gSeen.clear();
    gMouseActivate = c.answer;
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    w32RunUntilIdle();
    auto ma = take(WM_MOUSEACTIVATE);
    ASSERT_FALSE(ma.empty()) << c.answer;
    EXPECT_EQ(ma[0].hwnd, child);
    EXPECT_EQ(reinterpret_cast<HWND>(ma[0].wp), top);
    EXPECT_EQ(take(WM_LBUTTONDOWN).size(), c.delivered ? 1u : 0u) << c.answer;
    EXPECT_EQ(GetActiveWindow(), top);
  }
  // The active window itself is not asked.
  gSeen.clear();
  POINT q = {150, 100};
  ClientToScreen(top, &q);
  w32InjectMouse(WM_LBUTTONDOWN, q.x, q.y, 0);
  w32InjectMouse(WM_LBUTTONUP, q.x, q.y, 0);
  w32RunUntilIdle();
  EXPECT_TRUE(take(WM_MOUSEACTIVATE).empty());
  EXPECT_EQ(take(WM_LBUTTONDOWN).size(), 1u);
}

// A child that takes its first click only to activate itself (an editor among several) still
// gets the double click that click began: the press is told apart before activation is asked.
TEST_F(Input, APressEatenByActivationStillBeginsADoubleClick) {
  HWND top = window();
  HWND child = CreateWindowExA(0, "ZqInputDbl", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, top, NULL, NULL, NULL);
  POINT p = {20, 20};
  ClientToScreen(child, &p);
  gEatPresses = 1;
  const DWORD t0 = GetTickCount();
  for (DWORD at : {t0, t0 + 10}) {
    w32InjectMouseAt(WM_LBUTTONDOWN, p.x, p.y, 0, at);
    w32InjectMouseAt(WM_LBUTTONUP, p.x, p.y, 0, at + 1);
  }
  w32RunUntilIdle();
  std::vector<Seen> ma;
  for (const Seen& s : take(WM_MOUSEACTIVATE))
    if (s.hwnd == child) ma.push_back(s);  // the parent is asked too, through DefWindowProc
  ASSERT_EQ(ma.size(), 2u);
  EXPECT_EQ(HIWORD(ma[0].lp), WM_LBUTTONDOWN);
  EXPECT_EQ(HIWORD(ma[1].lp), WM_LBUTTONDBLCLK);  // asked with the message made
  EXPECT_TRUE(take(WM_LBUTTONDOWN).empty());       // the first press was eaten
  auto dbls = take(WM_LBUTTONDBLCLK);
  ASSERT_EQ(dbls.size(), 1u);
  EXPECT_EQ(dbls[0].hwnd, child);
}

// Over a child the child's class cursor shows, though its parent (asked first) has one too.
TEST_F(Input, TheCursorOfTheWindowUnderTheMouseShows) {
  for (auto [name, cursor] : {std::pair<const char*, LPCSTR>{"ZqInputArrow", IDC_ARROW}, {"ZqInputBeam", IDC_IBEAM}}) {
    if (GetClassInfoExA(NULL, name, nullptr)) continue;
    WNDCLASSA wc{};
    wc.lpfnWndProc = inputProc;
    wc.hCursor = LoadCursorA(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }
  HWND top = window("ZqInputArrow");
  HWND child = CreateWindowExA(0, "ZqInputBeam", "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, top, NULL, NULL, NULL);
  struct Case {
    HWND over;
    LPCSTR cursor;
  } cases[] = {{child, IDC_IBEAM}, {top, IDC_ARROW}, {child, IDC_IBEAM}};
  int n = 0;
  for (const Case& c : cases) {
    POINT p = {5 + n, c.over == top ? 100 : 5};
    n++;
    ClientToScreen(c.over, &p);
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32RunUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << n;
  }
}

TEST_F(Input, TheHitTestDecidesBetweenClientAndFrameMessages) {
  HWND h = window();
  RECT wr;
  GetWindowRect(h, &wr);
  struct Case {
    int x, y;  // window coordinates
    LRESULT hit;
  };
  const Case cases[] = {{60, 10, HTCAPTION}, {1, 60, HTLEFT},          {199, 149, HTBOTTOMRIGHT},
                        {60, 1, HTTOP},      {190, 10, HTCLOSE},       {60, 60, HTCLIENT}};
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(wr.left + c.x, wr.top + c.y)), c.hit) << c.x << "," << c.y;
  // A window that says its client area is caption gets frame messages there.
  gHitTest = HTCAPTION;
  w32InjectMouse(WM_LBUTTONDOWN, wr.left + 60, wr.top + 60, 0);
  w32InjectMouse(WM_LBUTTONUP, wr.left + 60, wr.top + 60, 0);
  w32RunUntilIdle();
  auto nc = take(WM_NCLBUTTONDOWN);
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].wp, (WPARAM)HTCAPTION);
  EXPECT_EQ(GET_X_LPARAM(nc[0].lp), wr.left + 60);
  EXPECT_TRUE(take(WM_LBUTTONDOWN).empty());
}

// A window disabled while a window it owns is up (a modal dialog's owner) takes no focus, no
// activation and no clicks, nor do the windows inside it: a click there beeps and brings up the
// window it owns.  Enabled again, it takes all three.
TEST_F(Input, ADisabledOwnerAndItsChildrenTakeNoFocusActivationOrClicks) {
  HWND owner = window("ZqInput", 100, 100);
  HWND child = CreateWindowExA(0, "ZqInput", "c", WS_CHILD | WS_VISIBLE, 10, 10, 80, 60, owner, NULL, NULL, NULL);
  HWND popup = CreateWindowExA(0, "ZqInput", "p", WS_POPUP | WS_VISIBLE | WS_CAPTION, 400, 300, 150, 100, owner, NULL,
                               NULL, NULL);
  made.push_back(popup);
  POINT at = {20, 20};
  ClientToScreen(child, &at);
  EnableWindow(owner, FALSE);
  SetActiveWindow(popup);
  SetFocus(popup);
  w32RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), popup);
  EXPECT_EQ(SetFocus(child), nullptr);
  EXPECT_EQ(SetActiveWindow(owner), popup);
  EXPECT_EQ(GetFocus(), popup);
  EXPECT_EQ(GetActiveWindow(), popup);
  EXPECT_EQ(WindowFromPoint(at), owner) << "the owner keeps the point from its children";
  SetActiveWindow(owner);
  w32RunUntilIdle();
  gSeen.clear();
  DWORD beeps = w32GetBeepCount();
  w32InjectMouse(WM_MOUSEMOVE, at.x, at.y, 0);
  w32InjectMouse(WM_LBUTTONDOWN, at.x, at.y, 0);
  w32InjectMouse(WM_LBUTTONUP, at.x, at.y, 0);
  key('X');
  w32RunUntilIdle();
  for (const Seen& e : gSeen) EXPECT_EQ(e.hwnd, popup) << std::hex << e.msg;
  EXPECT_EQ(w32GetBeepCount() - beeps, 1u);
  EXPECT_EQ(GetActiveWindow(), popup);
  EXPECT_EQ(GetFocus(), popup);
  // Enabled again (the dialog ends).
  EnableWindow(owner, TRUE);
  gSeen.clear();
  w32InjectMouse(WM_LBUTTONDOWN, at.x, at.y, 0);
  w32InjectMouse(WM_LBUTTONUP, at.x, at.y, 0);
  w32RunUntilIdle();
  EXPECT_EQ(take(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(SetFocus(child), owner);
  EXPECT_EQ(GetFocus(), child);
}

// A group box is transparent to the mouse: the controls inside it, below it in the z-order as
// a dialog template lays them out, take their clicks, and a point of the box that holds no
// control belongs to the box's parent.
TEST_F(Input, AGroupBoxLeavesItsClicksToTheControlsInsideIt) {
  HWND h = CreateWindowExA(0, "ZqInput", "g", WS_POPUP | WS_VISIBLE, 100, 100, 300, 220, NULL, NULL, NULL, NULL);
  made.push_back(h);
  HWND group = CreateWindowExA(0, "BUTTON", "Direction", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 280, 200, h,
                               (HMENU)10, NULL, NULL);
  struct Control {
    const char* cls;
    DWORD style;
    int y;
  } controls[] = {{"BUTTON", BS_AUTOCHECKBOX, 30}, {"BUTTON", BS_AUTORADIOBUTTON, 70}, {"EDIT", WS_BORDER, 110},
                  {"BUTTON", BS_PUSHBUTTON, 150}};
  std::vector<HWND> made;
  for (const Control& c : controls)
    made.push_back(CreateWindowExA(0, c.cls, "x", WS_CHILD | WS_VISIBLE | WS_TABSTOP | c.style, 30, c.y, 120, 24, h,
                                   (HMENU)(INT_PTR)(20 + made.size()), NULL, NULL));
  ASSERT_EQ(GetWindow(h, GW_CHILD), group) << "the box lies above its controls";
  SetActiveWindow(h);
  w32RunUntilIdle();
  for (size_t i = 0; i < made.size(); i++) {
    SCOPED_TRACE(controls[i].cls + std::to_string(controls[i].style));
    POINT p = {40, controls[i].y + 12};
    ClientToScreen(h, &p);
    EXPECT_EQ(WindowFromPoint(p), made[i]);
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    w32RunUntilIdle();
    EXPECT_EQ(GetFocus(), made[i]);
    if (controls[i].style == BS_AUTOCHECKBOX || controls[i].style == BS_AUTORADIOBUTTON)
      EXPECT_EQ(SendMessageA(made[i], BM_GETCHECK, 0, 0), BST_CHECKED);
  }
  POINT empty = {250, 100};
  ClientToScreen(h, &empty);
  EXPECT_EQ(WindowFromPoint(empty), h);
}

TEST_F(Input, CaptureTakesTheMouseEverywhereAndTheWheelGoesToTheFocus) {
  HWND h = window();
  SetCapture(h);
  POINT o = {0, 0};
  ClientToScreen(h, &o);
  w32InjectMouse(WM_LBUTTONDOWN, o.x - 20, o.y - 30, 0);
  w32RunUntilIdle();
  auto d = take(WM_LBUTTONDOWN);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(d[0].lp), -20);
  EXPECT_EQ(GET_Y_LPARAM(d[0].lp), -30);
  ReleaseCapture();
  EXPECT_EQ(take(WM_CAPTURECHANGED).size(), 1u);
  w32InjectMouse(WM_LBUTTONUP, o.x - 20, o.y - 30, 0);
  w32InjectMouse(WM_MOUSEWHEEL, 900, 700, -WHEEL_DELTA);
  w32RunUntilIdle();
  auto w = take(WM_MOUSEWHEEL);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].hwnd, h);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w[0].wp), -WHEEL_DELTA);
}

TEST_F(Input, WindowScrollBarsKeepTheirPositionInRangeAndAnswerClicks) {
  HWND h = CreateWindowExA(0, "ZqInput", "s", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 100, 200, 216, NULL, NULL, NULL, NULL);
  made.push_back(h);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 500, 0};
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 80);  // the last page starts at 80
  EXPECT_EQ(SetScrollPos(h, SB_VERT, -5, TRUE), 80);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 0);
  SetScrollPos(h, SB_VERT, 40, TRUE);
  int lo, hi;
  EXPECT_TRUE(GetScrollRange(h, SB_VERT, &lo, &hi));
  EXPECT_EQ(hi, 99);
  w32RunUntilIdle();
  // The bar is 216 high: arrows of 16, a track of 184, a thumb of 184 * 20 / 100 = 36 at
  // 16 + 40 * (184 - 36) / 80 = 90.
  RECT wr;
  GetWindowRect(h, &wr);
  int barX = 200 - 8;
  std::vector<DWORD> px(200 * 216);
  int w = 200, ht = 216;
  ASSERT_TRUE(w32CaptureWindow(h, FALSE, px.data(), &w, &ht));
  auto at = [&](int y) { DWORD p = px[y * w + barX]; return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
  EXPECT_EQ(at(100), GetSysColor(COLOR_BTNFACE));  // the thumb
  EXPECT_NE(at(60), GetSysColor(COLOR_BTNFACE));   // the track above it
  EXPECT_NE(at(150), GetSysColor(COLOR_BTNFACE));  // and below
  struct Case {
    int y;
    std::vector<WORD> codes;  // before SB_ENDSCROLL
  };
  const Case cases[] = {{5, {SB_LINEUP}},     {210, {SB_LINEDOWN}},
                        {60, {SB_PAGEUP}},    {150, {SB_PAGEDOWN}},
                        {100, {SB_THUMBTRACK, SB_THUMBPOSITION}}};  // the thumb stays where it was
  for (const Case& c : cases) {
    gSeen.clear();
    w32InjectMouse(WM_LBUTTONDOWN, wr.left + barX, wr.top + c.y, 0);
    w32InjectMouse(WM_LBUTTONUP, wr.left + barX, wr.top + c.y, 0);
    w32RunUntilIdle();
    auto v = take(WM_VSCROLL);
    ASSERT_EQ(v.size(), c.codes.size() + 1) << c.y;
    for (size_t i = 0; i < c.codes.size(); i++) EXPECT_EQ(LOWORD(v[i].wp), c.codes[i]) << c.y;
    if (c.codes.back() == SB_THUMBPOSITION) {
      EXPECT_EQ(HIWORD(v[1].wp), 40);
    }
    EXPECT_EQ(LOWORD(v.back().wp), SB_ENDSCROLL);
  }
}

// While the thumb is dragged the window hears SB_THUMBTRACK at each new position, which
// GetScrollInfo's nTrackPos also gives; SB_THUMBPOSITION where the button comes up.  Positions stay within the range, however far the pointer goes.
struct Tracked {
  WORD code, pos;
  int trackPos, scrollPos;
};
std::vector<Tracked> gTracked;
int gRepeatsBeforeRelease = 0;  // a press on an arrow is let go after this many codes
POINT gReleaseAt;

LRESULT CALLBACK scrollProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_VSCROLL) {
    SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(h, SB_VERT, &si);
    gTracked.push_back({LOWORD(wp), HIWORD(wp), si.nTrackPos, si.nPos});
    if (LOWORD(wp) == SB_THUMBPOSITION) SetScrollPos(h, SB_VERT, HIWORD(wp), TRUE);
    if (gRepeatsBeforeRelease && static_cast<int>(gTracked.size()) == gRepeatsBeforeRelease)
      w32InjectMouse(WM_LBUTTONUP, gReleaseAt.x, gReleaseAt.y, 0);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

TEST_F(Input, DraggingTheThumbTracksAndHoldingAnArrowRepeats) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = scrollProc;
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszClassName = "ZqScrollTrack";
  RegisterClassA(&wc);
  // The bar as above: a thumb of 36 in a track of 184 from 16, so 148 pixels for positions 0..80.
  HWND h = CreateWindowExA(0, "ZqScrollTrack", "s", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 100, 200, 216, NULL, NULL,
                           NULL, NULL);
  made.push_back(h);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  w32RunUntilIdle();
  const int x = 100 + 192, top = 100;
  gTracked.clear();
  w32InjectMouse(WM_LBUTTONDOWN, x, top + 30, 0);  // on the thumb (16..52)
  struct Move {
    int dy;       // from the press
    int wantPos;  // -1: no new position
  };
  const Move moves[] = {{0, -1}, {37, 20}, {37, -1}, {74, 40}, {148, 80}, {400, -1}, {-50, 0}, {60, 32}};
  std::vector<int> want = {0};
  for (const Move& m : moves)
    if (m.wantPos >= 0) want.push_back(m.wantPos);
  // The hand moves once the bar has the mouse, beside the bar and beyond the window.
  std::thread hand([&] {
    for (int i = 0; i < 5000 && GetCapture() != h; i++) Sleep(1);
    for (const Move& m : moves) w32InjectMouse(WM_MOUSEMOVE, x + 30, top + 30 + m.dy, 0);
    w32InjectMouse(WM_LBUTTONUP, x + 30, top + 30 + 60, 0);
  });
  w32RunUntilIdle();
  hand.join();
  ASSERT_EQ(gTracked.size(), want.size() + 2);
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(gTracked[i].code, SB_THUMBTRACK) << i;
    EXPECT_EQ(gTracked[i].pos, want[i]) << i;
    EXPECT_EQ(gTracked[i].trackPos, want[i]) << i;
    EXPECT_EQ(gTracked[i].scrollPos, 0) << i;  // the window has not moved it
  }
  EXPECT_EQ(gTracked[want.size()].code, SB_THUMBPOSITION);
  EXPECT_EQ(gTracked[want.size()].pos, 32);
  EXPECT_EQ(gTracked.back().code, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 32);
  EXPECT_EQ(GetCapture(), (HWND)NULL);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, 32);  // no drag now: the position

  // Held on the lower arrow: the code comes again and again until the button comes up.
  gTracked.clear();
  gRepeatsBeforeRelease = 4;
  gReleaseAt = {x, top + 210};
  w32InjectMouse(WM_LBUTTONDOWN, x, top + 210, 0);
  w32RunUntilIdle();
  gRepeatsBeforeRelease = 0;
  ASSERT_EQ(gTracked.size(), 5u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(gTracked[i].code, SB_LINEDOWN) << i;
  EXPECT_EQ(gTracked[4].code, SB_ENDSCROLL);
}

TEST_F(Input, DraggingTheCaptionMovesAndDraggingAnEdgeSizesWithinTheTrackSize) {
  struct Case {
    POINT grab;  // window coordinates
    int dx, dy;
    RECT expect;  // screen
    UINT loopMsg;
  };
  const Case cases[] = {
      {{60, 10}, 100, 40, {200, 140, 400, 290}, WM_MOVING},
      {{199, 75}, -100, 0, {100, 100, 250, 250}, WM_SIZING},   // no narrower than 150
      {{199, 149}, 50, 30, {100, 100, 350, 280}, WM_SIZING},
      {{0, 75}, 30, 0, {130, 100, 300, 250}, WM_SIZING},
  };
  for (const Case& c : cases) {
    HWND h = window();
    gSeen.clear();
    POINT p = {100 + c.grab.x, 100 + c.grab.y};
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    std::thread mover([&] {
      Sleep(50);
      w32InjectMouse(WM_MOUSEMOVE, p.x + c.dx / 2, p.y + c.dy / 2, 0);
      w32InjectMouse(WM_MOUSEMOVE, p.x + c.dx, p.y + c.dy, 0);
      w32InjectMouse(WM_LBUTTONUP, p.x + c.dx, p.y + c.dy, 0);
    });
    w32RunUntilIdle();
    mover.join();
    w32RunUntilIdle();
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_TRUE(EqualRect(&r, &c.expect)) << c.grab.x << "," << c.grab.y << ": " << r.left << "," << r.top << "-"
                                          << r.right << "," << r.bottom;
    EXPECT_EQ(take(WM_ENTERSIZEMOVE).size(), 1u);
    EXPECT_EQ(take(WM_EXITSIZEMOVE).size(), 1u);
    EXPECT_FALSE(take(c.loopMsg).empty());
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    DestroyWindow(h);
    made.clear();
  }
}

TEST_F(Input, TheClipboardKeepsTextUntilEmptied) {
  HWND h = window();
  ASSERT_TRUE(OpenClipboard(h));
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 6);
  strcpy((char*)GlobalLock(mem), "hello");
  GlobalUnlock(mem);
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), mem);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(GetClipboardData(CF_TEXT));  // not open
  ASSERT_TRUE(OpenClipboard(NULL));
  HANDLE got = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(got);
  EXPECT_STREQ((const char*)GlobalLock(got), "hello");
  GlobalUnlock(got);
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
}

}  // namespace
