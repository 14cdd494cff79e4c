// The IDE's two tooltip windows: the general one (delays, width) and the dialog tooltip with one
// tool for every child but the static texts, whose text is asked from the dialog when the mouse
// rests on the child (stamped input, fired timers).
#include "ide.h"

#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<HWND> gAsked;  // the tools whose text the dialog was asked for

LRESULT CALLBACK dialogProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TTN_GETDISPINFOA) {
    auto* di = reinterpret_cast<NMTTDISPINFOA*>(lp);
    gAsked.push_back(reinterpret_cast<HWND>(di->hdr.idFrom));
    lstrcpyA(di->szText, "a tip");
    di->lpszText = di->szText;
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class Tooltips : public testing::Test {
 protected:
  void SetUp() override {
    gIdeInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExA(nullptr, TOOLTIPS_CLASSA, &info)) << "no tooltips in the layer";
    WNDCLASSA wc{};
    wc.lpfnWndProc = dialogProc;
    wc.hInstance = gIdeInstance;
    wc.lpszClassName = "ZqUiTipsOwner";
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "ZqUiTipsOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 400, 200, nullptr,
                            nullptr, gIdeInstance, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    if (owner) DestroyWindow(owner);
    w32RunUntilIdle();
  }
  HWND child(LPCSTR cls, int x, int id) {
    return CreateWindowExA(0, cls, "x", WS_CHILD | WS_VISIBLE, x, 10, 60, 24, owner, (HMENU)(INT_PTR)id, nullptr,
                           nullptr);
  }
  HWND owner = nullptr;
};

TEST_F(Tooltips, TheGeneralTooltipHasTheIdesDelaysAndWidth) {
  HWND tip = ideCreateTooltipWindow(owner);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(GetWindow(tip, GW_OWNER), owner);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP);
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 600);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 200);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 200);
  EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 2000);
}

TEST_F(Tooltips, TheDialogTooltipAsksTheDialogForEveryChildButTheStatics) {
  HWND text = child("STATIC", 0, 1), button = child("BUTTON", 70, 2), edit = child("EDIT", 140, 3),
       combo = child("ComboBox", 210, 4);
  ASSERT_TRUE(text && button && edit && combo);
  HWND tip = ideCreateDialogTooltips(owner);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  ASSERT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
  std::set<HWND> tools;
  for (int i = 0; i < 3; i++) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, i, (LPARAM)&ti));
    EXPECT_EQ(ti.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), (UINT)(TTF_IDISHWND | TTF_SUBCLASS));
    EXPECT_EQ(ti.hwnd, owner);
    EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACKA);
    tools.insert(reinterpret_cast<HWND>(ti.uId));
  }
  EXPECT_EQ(tools, (std::set<HWND>{button, edit, combo}));

  // The mouse rests on the button: when the initial delay is over, the dialog is asked.
  gAsked.clear();
  RECT r;
  GetWindowRect(button, &r);
  DWORD t = GetTickCount();
  w32InjectMouseAt(WM_MOUSEMOVE, r.left + 5, r.top + 5, 0, t);
  w32InjectMouseAt(WM_MOUSEMOVE, r.left + 6, r.top + 5, 0, t + 10);
  w32RunUntilIdle();
  for (int i = 0; i < 3 && gAsked.empty(); i++) {
    w32FireTimers(0);
    w32RunUntilIdle();
  }
  ASSERT_FALSE(gAsked.empty());
  EXPECT_EQ(gAsked[0], button);
  // The tooltip goes with its dialog.
  DestroyWindow(owner);
  owner = nullptr;
  EXPECT_FALSE(IsWindow(tip));
}

}  // namespace
