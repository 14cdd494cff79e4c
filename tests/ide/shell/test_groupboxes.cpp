// The controls inside the group boxes of the IDE's dialogs take their clicks: each dialog whose
// template holds a group box is made from the IDE's own resources (a page inside a window of its
// own, as the IDE lays pages inside its dialogs), and every enabled control that lies inside a
// box and takes the focus is clicked with the mouse.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

LRESULT CALLBACK hostProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

std::string className(HWND h) {
  char c[64] = "";
  GetClassNameA(h, c, sizeof c);
  return c;
}

bool isGroupBox(HWND h) {
  return className(h) == "Button" && (GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The controls a click gives the focus to.
bool takesFocus(HWND h) {
  std::string c = className(h);
  return (c == "Button" && !isGroupBox(h)) || c == "Edit" || c == "ComboBox" || c == "ListBox" ||
         c == "SysListView32";
}

class GroupBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentDirectoryA(dir.path().string().c_str());
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, false));
    WNDCLASSA wc{};
    wc.lpfnWndProc = hostProc;
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "ZqPageHost";
    RegisterClassA(&wc);
  }
  void TearDown() override {
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
  }
  zqtest::TempFolder dir{"ide_groupboxes"};
};

TEST_F(GroupBoxes, EveryControlInsideAGroupBoxTakesItsClick) {
  struct Template {
    int id;
    const char* what;
    bool page;
  } templates[] = {
      {132, "Find", false},
      {206, "Replace", false},
      {194, "Find in Files", false},
      {202, "Project Settings: Query", true},
      {210, "Project Settings: Installer", true},
      {187, "Customize: Editor", true},
      {207, "Customize: Appearance", true},
  };
  for (const Template& t : templates) {
    SCOPED_TRACE(t.what);
    HWND host = NULL, dialog;
    if (t.page) {
      host = CreateWindowExA(0, "ZqPageHost", t.what, WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 700,
                             500, NULL, NULL, NULL, NULL);
      dialog = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(t.id), host, plainProc, 0);
    } else {
      dialog = CreateDialogParamA(gIdeInstance, MAKEINTRESOURCEA(t.id), gIdeMainWindow, plainProc, 0);
    }
    ASSERT_TRUE(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(host ? host : dialog);
    w32RunUntilIdle();
    int boxes = 0, clicked = 0;
    for (HWND box = GetWindow(dialog, GW_CHILD); box; box = GetWindow(box, GW_HWNDNEXT)) {
      if (!isGroupBox(box) || !IsWindowVisible(box)) continue;
      boxes++;
      RECT inside;
      GetWindowRect(box, &inside);
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r, both;
        GetWindowRect(c, &r);
        if (c == box || !IsWindowVisible(c) || !IsWindowEnabled(c) || !takesFocus(c) ||
            !IntersectRect(&both, &r, &inside) || !EqualRect(&both, &r))
          continue;
        SCOPED_TRACE(className(c) + " " + std::to_string(GetDlgCtrlID(c)));
        // The middle of its left part (a combo box's edit, not its arrow).
        POINT p = {r.left + std::min(8, (int)(r.right - r.left) / 2), (r.top + r.bottom) / 2};
        if (c == GetFocus()) SetFocus(NULL);
        w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
        w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
        w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
        w32RunUntilIdle();
        HWND focus = GetFocus();
        EXPECT_TRUE(focus == c || IsChild(c, focus)) << "the click went to " << className(focus);
        // A drop-down list that opened is closed again.
        if (className(c) == "ComboBox") SendMessageA(c, CB_SHOWDROPDOWN, FALSE, 0);
        w32RunUntilIdle();
        clicked++;
      }
    }
    EXPECT_GT(boxes, 0);
    EXPECT_GT(clicked, 0);
    DestroyWindow(dialog);
    if (host) DestroyWindow(host);
    w32RunUntilIdle();
  }
}

}  // namespace
