// The up-down control from a dialog template (updown_test.rc): the buddy taken from the template
// and the control placed beside it, the range and the position with the buddy's text, steps by
// clicks on the arrows (and repeats while held), by the buddy's Up and Down keys, the parent's
// UDN_DELTAPOS refusing a step, and the position read back from what was typed in the buddy.
#include <windows.h>
#include <commctrl.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kEdit = 1143, kSpin = 1144, kEdit2 = 1145, kSpin2 = 1146, kLone = 1148;

struct Seen {
  std::vector<NMUPDOWN> deltas;
  std::vector<std::pair<int, int>> scrolls;  // (code, position) of WM_VSCROLL
};
Seen gSeen;
std::function<LRESULT(const NMUPDOWN&)> gVeto;  // the answer to UDN_DELTAPOS

INT_PTR CALLBACK dlgProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
    if (nm->hdr.code != UDN_DELTAPOS) return FALSE;
    gSeen.deltas.push_back(*nm);
    SetWindowLongA(h, DWL_MSGRESULT, gVeto ? static_cast<LONG>(gVeto(*nm)) : 0);
    return TRUE;
  }
  if (m == WM_VSCROLL) {
    gSeen.scrolls.push_back({LOWORD(wp), static_cast<short>(HIWORD(wp))});
    return TRUE;
  }
  (void)wp;
  return FALSE;
}

std::string text(HWND h) {
  char buf[64] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

class UpDown : public testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_UPDOWN_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    gSeen = Seen{};
    gVeto = nullptr;
    dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300), nullptr, dlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    w32RunUntilIdle();
    edit = GetDlgItem(dlg, kEdit);
    spin = GetDlgItem(dlg, kSpin);
  }
  void TearDown() override {
    if (IsWindow(dlg)) DestroyWindow(dlg);
    gVeto = nullptr;
    w32RunUntilIdle();
  }
  int pos(HWND s, BOOL* error = nullptr) {
    BOOL e = FALSE;
    int p = static_cast<int>(SendMessageA(s, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&e)));
    if (error) *error = e;
    return p;
  }
  // A point in the up (top) or down (bottom) arrow, in screen coordinates.
  POINT arrow(HWND s, bool up) {
    RECT r;
    GetWindowRect(s, &r);
    int h = r.bottom - r.top;
    return {(r.left + r.right) / 2, up ? r.top + h / 4 : r.bottom - h / 4 - 1};
  }
  void click(HWND s, bool up) {
    POINT p = arrow(s, up);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32RunUntilIdle();
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
    w32RunUntilIdle();
  }
  void key(HWND target, UINT vk) {
    SetFocus(target);
    w32InjectKey(vk, TRUE);
    w32InjectKey(vk, FALSE);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
  }
  HWND dlg = nullptr, edit = nullptr, spin = nullptr;
};

TEST_F(UpDown, TemplateControlTakesItsBuddyAndSitsAtItsRightEdge) {
  char cls[32];
  GetClassNameA(spin, cls, sizeof cls);
  EXPECT_STREQ(cls, UPDOWN_CLASSA);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
  EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageA(dlg, kSpin2, UDM_GETBUDDY, 0, 0)), GetDlgItem(dlg, kEdit2));
  EXPECT_EQ(SendDlgItemMessageA(dlg, kLone, UDM_GETBUDDY, 0, 0), 0);
  // The edit gave up the control's width; the control has the edit's height at its right edge.
  RECT e, s, unitsEdit = {10, 10, 70, 22}, unitsSpin = {0, 0, 11, 14};
  MapDialogRect(dlg, &unitsEdit);
  MapDialogRect(dlg, &unitsSpin);
  GetWindowRect(edit, &e);
  GetWindowRect(spin, &s);
  int spinWidth = unitsSpin.right;
  EXPECT_EQ(e.right - e.left, unitsEdit.right - unitsEdit.left - spinWidth);
  EXPECT_EQ(s.left, e.right);
  EXPECT_EQ(s.right - s.left, spinWidth);
  EXPECT_EQ(s.top, e.top);
  EXPECT_EQ(s.bottom, e.bottom);
  // Windows' starting range: 100 down to 0.
  int lo = -1, hi = -1;
  SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(SendMessageA(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
}

// Positions set are kept within the range and written into the buddy, with or without
// thousands separators; the old position comes back.
TEST_F(UpDown, PositionsAreClampedAndShownInTheBuddy) {
  struct Case {
    int spinId, editId, lo, hi, set, pos;
    const char* text;
  } cases[] = {
      {kSpin, kEdit, 20, 1024, 500, 500, "500"},       {kSpin, kEdit, 20, 1024, 5000, 1024, "1,024"},
      {kSpin, kEdit, 20, 1024, 3, 20, "20"},           {kSpin, kEdit, 4, 32767, 32767, 32767, "32,767"},
      {kSpin, kEdit, -5000, 5, -1234, -1234, "-1,234"}, {kSpin, kEdit, 100, 0, 150, 100, "100"},
      {kSpin, kEdit, 1, 1000000, 1000000, 1000000, "1,000,000"},
      {kSpin2, kEdit2, 4, 32767, 12345, 12345, "12345"}, {kSpin2, kEdit2, 1, 32, 0, 1, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " set " + std::to_string(c.set));
    HWND s = GetDlgItem(dlg, c.spinId);
    SendMessageA(s, UDM_SETRANGE32, static_cast<WPARAM>(c.lo), c.hi);
    SendMessageA(s, UDM_SETPOS32, 0, c.lo);
    EXPECT_EQ(SendMessageA(s, UDM_SETPOS32, 0, c.set), c.lo);
    BOOL error = TRUE;
    EXPECT_EQ(pos(s, &error), c.pos);
    EXPECT_FALSE(error);
    EXPECT_EQ(text(GetDlgItem(dlg, c.editId)), c.text);
  }
  // The 16-bit forms.
  SendMessageA(spin, UDM_SETRANGE, 0, MAKELONG(50, 10));
  int lo, hi;
  SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 50);
  SendMessageA(spin, UDM_SETPOS, 0, MAKELONG(30, 0));
  EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), MAKELONG(30, 0));
}

// What is typed into the buddy is the position, when it is a number within the range.
TEST_F(UpDown, PositionIsReadBackFromTheBuddy) {
  SendMessageA(spin, UDM_SETRANGE32, 0, 2000);
  SendMessageA(spin, UDM_SETPOS32, 0, 7);
  struct Case {
    const char* typed;
    int pos;
    bool error;
  } cases[] = {
      {"42", 42, false}, {" 1,500 ", 1500, false}, {"0", 0, false}, {"abc", 0, true},
      {"2001", 0, true},  {"-1", 0, true},          {"", 0, true},   {"12x", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SendMessageA(spin, UDM_SETPOS32, 0, 0);
    SetWindowTextA(edit, c.typed);
    BOOL error = FALSE;
    EXPECT_EQ(pos(spin, &error), c.pos);
    EXPECT_EQ(error != FALSE, c.error);
    LRESULT p16 = SendMessageA(spin, UDM_GETPOS, 0, 0);
    EXPECT_EQ(HIWORD(p16) != 0, c.error);
  }
  // A step starts from the typed value.
  SetWindowTextA(edit, "99");
  click(spin, true);
  EXPECT_EQ(pos(spin), 100);
  EXPECT_EQ(text(edit), "100");
}

// Clicks on the arrows step towards the range's upper or lower end, notify the parent and stop
// at the ends (or wrap with UDS_WRAP); the up arrow of a range given high-to-low goes down.
TEST_F(UpDown, ArrowClicksStepWithinTheRange) {
  struct Case {
    int spinId, lo, hi, start;
    bool up;
    int after, delta;
  } cases[] = {
      {kSpin, 0, 10, 5, true, 6, 1},     {kSpin, 0, 10, 5, false, 4, -1},  {kSpin, 0, 10, 10, true, 10, 1},
      {kSpin, 0, 10, 0, false, 0, -1},   {kSpin, 10, 0, 5, true, 4, -1},   {kSpin, 10, 0, 5, false, 6, 1},
      {kSpin2, 1, 32, 32, true, 1, 1},   {kSpin2, 1, 32, 1, false, 32, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " from " + std::to_string(c.start) +
                 (c.up ? " up" : " down"));
    HWND s = GetDlgItem(dlg, c.spinId);
    SendMessageA(s, UDM_SETRANGE32, static_cast<WPARAM>(c.lo), c.hi);
    SendMessageA(s, UDM_SETPOS32, 0, c.start);
    gSeen = Seen{};
    click(s, c.up);
    EXPECT_EQ(pos(s), c.after);
    ASSERT_EQ(gSeen.deltas.size(), 1u);
    EXPECT_EQ(gSeen.deltas[0].iPos, c.start);
    EXPECT_EQ(gSeen.deltas[0].iDelta, c.delta);
    EXPECT_EQ(gSeen.deltas[0].hdr.hwndFrom, s);
    EXPECT_EQ(gSeen.deltas[0].hdr.idFrom, static_cast<UINT_PTR>(c.spinId));
    ASSERT_EQ(gSeen.scrolls.size(), 2u);
    EXPECT_EQ(gSeen.scrolls[0], std::make_pair(static_cast<int>(SB_THUMBPOSITION), c.after));
    EXPECT_EQ(gSeen.scrolls[1].first, SB_ENDSCROLL);
  }
}

// A held arrow repeats on its timer until the button comes up, and only while the mouse is over
// it.
TEST_F(UpDown, HeldArrowRepeats) {
  SendMessageA(spin, UDM_SETRANGE32, 0, 1000);
  SendMessageA(spin, UDM_SETPOS32, 0, 0);
  POINT p = arrow(spin, true);
  w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  w32RunUntilIdle();
  EXPECT_EQ(pos(spin), 1);
  for (int i = 0; i < 4; i++) {
    w32FireTimers(GetCurrentThreadId());
    w32RunUntilIdle();
  }
  EXPECT_EQ(pos(spin), 5);
  // Off the arrow the repeat pauses.
  RECT r;
  GetWindowRect(spin, &r);
  w32InjectMouse(WM_MOUSEMOVE, r.right + 30, r.bottom + 30, 0);
  w32RunUntilIdle();
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  EXPECT_EQ(pos(spin), 5);
  w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
  w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
  w32RunUntilIdle();
  w32FireTimers(GetCurrentThreadId());
  w32RunUntilIdle();
  EXPECT_EQ(pos(spin), 5);
  EXPECT_EQ(text(edit), "5");
  EXPECT_EQ(GetCapture(), nullptr);
}

// With UDS_ARROWKEYS the buddy's Up and Down keys step; the edit keeps the focus.
TEST_F(UpDown, BuddyArrowKeysStep) {
  SendMessageA(spin, UDM_SETRANGE32, 20, 1024);
  SendMessageA(spin, UDM_SETPOS32, 0, 1023);
  key(edit, VK_UP);
  EXPECT_EQ(pos(spin), 1024);
  EXPECT_EQ(text(edit), "1,024");
  key(edit, VK_UP);
  EXPECT_EQ(pos(spin), 1024);
  key(edit, VK_DOWN);
  key(edit, VK_DOWN);
  EXPECT_EQ(pos(spin), 1022);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(gSeen.deltas.size(), 4u);
}

// A non-zero answer to UDN_DELTAPOS refuses the step: no move, no WM_VSCROLL position, the buddy
// unchanged; the parent may also change the step.
TEST_F(UpDown, DeltaPosAnswerRefusesOrChangesTheStep) {
  SendMessageA(spin, UDM_SETRANGE32, 0, 100);
  SendMessageA(spin, UDM_SETPOS32, 0, 50);
  gVeto = [](const NMUPDOWN& nm) -> LRESULT { return nm.iDelta > 0; };  // only downwards
  click(spin, true);
  EXPECT_EQ(pos(spin), 50);
  EXPECT_EQ(text(edit), "50");
  ASSERT_EQ(gSeen.scrolls.size(), 1u);
  EXPECT_EQ(gSeen.scrolls[0].first, SB_ENDSCROLL);
  key(edit, VK_UP);
  EXPECT_EQ(pos(spin), 50);
  click(spin, false);
  EXPECT_EQ(pos(spin), 49);
  gVeto = [](const NMUPDOWN& nm) -> LRESULT {
    const_cast<NMUPDOWN&>(nm).iDelta *= 10;
    return 0;
  };
  click(spin, false);
  EXPECT_EQ(pos(spin), 39);
}

// UDM_SETBUDDY hands the keys over: the old buddy no longer steps the control, the new one does.
TEST_F(UpDown, SetBuddyMovesTheKeys) {
  HWND other = GetDlgItem(dlg, kEdit2);
  HWND lone = GetDlgItem(dlg, kLone);
  SetWindowLongA(lone, GWL_STYLE, GetWindowLongA(lone, GWL_STYLE) | UDS_SETBUDDYINT | UDS_ARROWKEYS);
  // kEdit2 is kSpin2's buddy: taking it for lone leaves kSpin2's keys in place.
  HWND fresh = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 60, 40, 14, dlg, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageA(lone, UDM_SETBUDDY, reinterpret_cast<WPARAM>(fresh), 0), 0);
  SendMessageA(lone, UDM_SETRANGE32, 0, 9);
  SendMessageA(lone, UDM_SETPOS32, 0, 3);
  EXPECT_EQ(text(fresh), "3");
  key(fresh, VK_UP);
  EXPECT_EQ(pos(lone), 4);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(lone, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0)), fresh);
  key(fresh, VK_UP);
  EXPECT_EQ(pos(lone), 4);
  EXPECT_EQ(text(fresh), "4");
  (void)other;
  DestroyWindow(fresh);
}

// An up-down made at run time (UDS_AUTOBUDDY takes the window made before it), then destroyed:
// its buddy is an ordinary edit again, whether or not someone subclassed it meanwhile.
WNDPROC gEditProc = nullptr;
int gSubclassCalls = 0;
LRESULT CALLBACK countingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  gSubclassCalls++;
  return CallWindowProcA(gEditProc, h, m, wp, lp);
}

TEST_F(UpDown, DestroyedControlLeavesItsBuddyWorking) {
  for (bool subclassAfter : {false, true}) {
    SCOPED_TRACE(subclassAfter ? "subclassed after the up-down" : "not subclassed");
    HWND e = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 60, 60, 16, dlg, nullptr, nullptr, nullptr);
    auto plain = reinterpret_cast<WNDPROC>(GetWindowLongA(e, GWL_WNDPROC));
    HWND s = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT |
                             UDS_ARROWKEYS | UDS_ALIGNLEFT, 0, 0, 12, 16, dlg, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(s, UDM_GETBUDDY, 0, 0)), e);
    RECT er, sr;
    GetWindowRect(e, &er);
    GetWindowRect(s, &sr);
    EXPECT_EQ(sr.right, er.left);  // on the left, the edit narrower by the control's width
    EXPECT_EQ(er.right - er.left, 48);
    SendMessageA(s, UDM_SETRANGE32, 0, 10);
    SendMessageA(s, UDM_SETPOS32, 0, 2);
    key(e, VK_UP);
    EXPECT_EQ(pos(s), 3);
    if (subclassAfter) {
      gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG>(countingProc)));
      gSubclassCalls = 0;
    }
    DestroyWindow(s);
    if (!subclassAfter) {
      EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(e, GWL_WNDPROC)), plain);
    }
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 0, -1);
    w32InjectChar(e, '7');
    key(e, VK_UP);
    EXPECT_EQ(text(e), "7");
    if (subclassAfter) {
      EXPECT_GT(gSubclassCalls, 0);
    }
    DestroyWindow(e);
  }
}

// A held arrow is drawn pushed: the half under the mouse changes, the other does not.
TEST_F(UpDown, HeldArrowIsDrawnPushed) {
  SendMessageA(spin, UDM_SETRANGE32, 4, 32767);
  SendMessageA(spin, UDM_SETPOS32, 0, 1234);
  SendDlgItemMessageA(dlg, kSpin2, UDM_SETRANGE32, 1, 32);
  SendDlgItemMessageA(dlg, kSpin2, UDM_SETPOS32, 0, 8);
  auto capture = [&] {
    UpdateWindow(dlg);
    int cx = 0, cy = 0;
    EXPECT_TRUE(w32CaptureWindow(spin, FALSE, nullptr, &cx, &cy));
    std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
    EXPECT_TRUE(w32CaptureWindow(spin, FALSE, px.data(), &cx, &cy));
    return std::make_pair(cy, px);
  };
  auto [cy, before] = capture();
  POINT p = arrow(spin, true);
  w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
  w32RunUntilIdle();
  auto [cy2, held] = capture();
  ASSERT_EQ(before.size(), held.size());
  size_t half = before.size() / 2;
  EXPECT_FALSE(std::equal(before.begin(), before.begin() + half, held.begin()));
  EXPECT_TRUE(std::equal(before.begin() + half + before.size() / cy, before.end(), held.begin() + half + before.size() / cy));
#ifdef ZQ_SCREENSHOTS
  CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(dlg, FALSE, ZQ_SCREENSHOTS "/updown.png"));
#endif
  w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
  w32RunUntilIdle();
  (void)cy2;
}

}  // namespace
