// The rebar and its six toolbar bands after the IDE's start-up (each test a process of its own):
// bands and buttons as the band table and the settings file give them, the layout written back,
// command states from another thread, the menu band's drop-downs, the customise dialog's
// notifications and the looks of the Customize dialog's Appearance page.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

std::vector<std::string> gBoxes;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

std::vector<int> defaultCommands(const ToolbarBand& band) {
  std::vector<int> out;
  for (int i = 0; i < band.buttonCount; i++) out.push_back(band.buttons[i].idCommand);
  return out;
}

REBARBANDINFOA bandAt(int index) {
  REBARBANDINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_ID | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
  SendMessageA(ghwndRebar, RB_GETBANDINFO, (WPARAM)index, (LPARAM)&info);
  return info;
}

// The band ids in the rebar's order.
std::vector<int> rebarOrder() {
  std::vector<int> out;
  int n = (int)SendMessageA(ghwndRebar, RB_GETBANDCOUNT, 0, 0);
  for (int i = 0; i < n; i++) out.push_back((int)bandAt(i).wID);
  return out;
}

int buttonWidths(HWND toolbar) {
  int sum = 0;
  for (int i = 0; i < (int)SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0); i++) {
    RECT r{};
    SendMessageA(toolbar, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
    sum += r.right - r.left;
  }
  return sum;
}

HWND toolbarOf(int band) { return toolbarFindBand(band)->toolbar; }

class Toolbars : public ::testing::Test {
 protected:
  void SetUp() override {
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  }
  void TearDown() override {
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  // Zq.ini holding the text, where the IDE looks for it.
  void settings(const std::string& text) {
    std::string path = shelltest::settingsPathFor(dir.path().string());
    CreateDirectoryA((dir / "cfg").c_str(), nullptr);
    CreateDirectoryA(path.substr(0, path.find_last_of("/\\")).c_str(), nullptr);
    ASSERT_EQ(iniWriteWholeFile(path.c_str(), text), 0u);
  }
  void start() {
    // The bands as they are without a debugger, whatever lies beside the program: a library named
    // ZqDebugger that lacks an entry point is in the process first, so the IDE refuses it.
    if (!noDebugger) noDebugger = dlopen(ZQ_FAKE_DEBUGGER, RTLD_NOW);
    ASSERT_NE(noDebugger, nullptr) << dlerror();
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    gIDEFlags &= ~(DWORD)IdeFlagCheckUpdates;  // updates checked by hand: no question at start-up
    ASSERT_EQ(ideStartup("", SW_SHOWNORMAL), 1);
    w32RunUntilIdle();
    ASSERT_NE(ghwndRebar, nullptr);
  }
  zqtest::TempFolder dir{"ide_toolbar"};
  void* noDebugger = nullptr;  // kept: the IDE's binding looks for the library by name
};

}  // namespace

// Without settings: six bands in table order, each toolbar with its band's default buttons,
// images and states; the menu band stands for the menu bar, the debugger band is hidden.
TEST_F(Toolbars, BandsAndButtonsAfterStartUp) {
  start();
  EXPECT_EQ(rebarOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  int count = 0;
  ToolbarBand* bands = toolbarGetBands(&count);
  ASSERT_EQ(count, 6);
  const int sizes[] = {7, 4, 14, 8, 3, 16}, bitmaps[] = {140, 138, 135, 136, 139, 137};
  for (int b = 0; b < count; b++) {
    const ToolbarBand& band = bands[b];
    EXPECT_EQ(band.buttonCount, sizes[b]);
    EXPECT_EQ(band.bitmapId, bitmaps[b]);
    ASSERT_NE(band.toolbar, nullptr) << band.caption;
    EXPECT_EQ(GetDlgCtrlID(band.toolbar), b);
    REBARBANDINFOA info = bandAt(b);
    EXPECT_EQ(info.hwndChild, band.toolbar);
    EXPECT_EQ(info.cyMinChild, 28u);
    EXPECT_EQ((int)info.cxMinChild, buttonWidths(band.toolbar)) << band.caption;
    EXPECT_EQ(info.fStyle & (RBBS_NOVERT | RBBS_GRIPPERALWAYS), (UINT)(RBBS_NOVERT | RBBS_GRIPPERALWAYS));
    EXPECT_EQ(toolbarIsBandVisible(b), b == 5 ? 0 : 1) << band.caption;
    EXPECT_EQ(shelltest::toolbarCommands(band.toolbar), defaultCommands(band)) << band.caption;
    for (int i = 0; i < band.buttonCount; i++) {
      TBBUTTON t;
      SendMessageA(band.toolbar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&t);
      EXPECT_EQ(t.iBitmap, b == 0 ? I_IMAGENONE : i) << band.caption << " " << i;
      int cmd = band.buttons[i].idCommand;
      EXPECT_EQ((int)SendMessageA(band.toolbar, TB_GETSTATE, (WPARAM)cmd, 0), ideGetCommandState(cmd)) << cmd;
    }
  }
  // The table's initial states as the toolbars show them; without a debugger its commands and
  // the menu band's Debug are off.
  const std::pair<int, int> states[] = {{40000, 4}, {40108, 0}, {40124, 4}, {40115, 4}, {40056, 0}, {40047, 5},
                                        {40048, 5}, {40030, 0}, {40227, 0}, {40213, 0}, {40425, 4}, {40424, 0}};
  for (auto& s : states) EXPECT_EQ(ideGetCommandState(s.first), s.second) << s.first;
  EXPECT_TRUE(SendMessageA(toolbarOf(4), TB_ISBUTTONCHECKED, 40047, 0));
  // The menu band's texts are the main menu's pop-up captions, with their mnemonics.
  const char* captions[] = {"&File", "&Edit", "&Project", "&Customize", "&Window", "&Debug", "&Help"};
  for (int i = 0; i < 7; i++) {
    char text[32] = "";
    SendMessageA(toolbarOf(0), TB_GETBUTTONTEXTA, (WPARAM)(40419 + i), (LPARAM)text);
    EXPECT_STREQ(text, captions[i]);
  }
  UINT command = 0;
  EXPECT_TRUE(SendMessageA(toolbarOf(0), TB_MAPACCELERATORA, 'p', (LPARAM)&command));
  EXPECT_EQ(command, 40421u);
  EXPECT_EQ(GetMenu(gIdeMainWindow), nullptr);
  EXPECT_TRUE(gBoxes.empty());
}

// ---- the settings file ------------------------------------------------------------------------------
struct LayoutCase {
  const char* name;
  std::string ini;
  std::vector<int> order;                          // band ids by position
  std::vector<std::pair<int, std::vector<int>>> buttons;  // bands with other than default buttons
  std::vector<int> hidden;                         // bands hidden besides none
};

const LayoutCase kLayouts[] = {
    {"SavedOrderAndButtons",
     "[Menu]\r\nord=5\r\n[File]\r\nord=4\r\n[Edit]\r\nord=3\r\nbutton0=2\r\nbutton1=-1\r\nbutton2=0\r\n"
     "[Build]\r\nord=2\r\n[View]\r\nord=1\r\nbutton0=2\r\n[Debug]\r\nord=0\r\n",
     {5, 4, 3, 2, 1, 0},
     {{2, {40110, -1, 40108}}, {4, {40030}}},
     {5}},
    {"TwoBandsWithOneOrdGiveTheTableOrder",
     "[Menu]\r\nord=5\r\n[File]\r\nord=4\r\n[Edit]\r\nord=3\r\n[Build]\r\nord=2\r\n[View]\r\nord=2\r\n"
     "[Debug]\r\nord=0\r\n",
     {0, 1, 2, 3, 4, 5},
     {},
     {5}},
    {"AnOrdOutOfRangeGivesTheTableOrder",
     "[Menu]\r\nord=6\r\n[File]\r\nord=4\r\n[Edit]\r\nord=3\r\n[Build]\r\nord=2\r\n[View]\r\nord=1\r\n"
     "[Debug]\r\nord=0\r\n",
     {0, 1, 2, 3, 4, 5},
     {},
     {5}},
    {"AnUnknownImageGivesThatBandItsDefaults",
     "[Edit]\r\nbutton0=1\r\nbutton1=99\r\n[File]\r\nbutton0=3\r\nbutton1=0\r\n",
     {0, 1, 2, 3, 4, 5},
     {{1, {40004, 40000}}},
     {5}},
    {"TheListEndsAtTheFirstMissingKey", "[Build]\r\nbutton0=6\r\nbutton10=1\r\nbutton2=0\r\n", {0, 1, 2, 3, 4, 5},
     {{3, {40062}}}, {5}},
    {"TheMenuBandsSavedButtonsReadBackAsItsDefaults",
     "[Menu]\r\nbutton0=-2\r\nbutton1=-2\r\nbutton2=-2\r\nbutton3=-2\r\nbutton4=-2\r\nbutton5=-2\r\nbutton6=-2\r\n",
     {0, 1, 2, 3, 4, 5},
     {},
     {5}},
    {"HiddenBandsButNeverTheMenuBand", "[Build]\r\ntflags=8\r\n[Menu]\r\ntflags=8\r\n", {0, 1, 2, 3, 4, 5}, {}, {3, 5}},
};

class Layouts : public Toolbars, public ::testing::WithParamInterface<LayoutCase> {};

// The layout read from the settings file, and written back so that it reads the same.
TEST_P(Layouts, ReadAndWrittenBack) {
  const LayoutCase& c = GetParam();
  settings(c.ini);
  start();
  EXPECT_EQ(rebarOrder(), c.order);
  for (int b = 0; b < 6; b++) {
    std::vector<int> want = defaultCommands(*toolbarFindBand(b));
    for (auto& p : c.buttons)
      if (p.first == b) want = p.second;
    EXPECT_EQ(shelltest::toolbarCommands(toolbarOf(b)), want) << "band " << b;
    bool hidden = std::find(c.hidden.begin(), c.hidden.end(), b) != c.hidden.end();
    EXPECT_EQ(toolbarIsBandVisible(b), hidden ? 0 : 1) << "band " << b;
  }
  // Written in the rebar's order: the position, the style bits, the buttons' images.
  std::string out;
  toolbarWriteSettings(out);
  std::string text = settingsText();
  EXPECT_NE(text.find(out), std::string::npos) << "one writer writes all six sections";
  for (int position = 0; position < 6; position++) {
    const ToolbarBand* band = toolbarFindBand(c.order[position]);
    std::string header = std::string("[") + band->section + "]\r\nord=" + std::to_string(position) + "\r\n";
    EXPECT_NE(out.find(header), std::string::npos) << header << out;
    int tflags = iniReadInt(band->section, "tflags", -1, out.c_str());
    EXPECT_EQ(tflags & (RBBS_NOVERT | RBBS_GRIPPERALWAYS), RBBS_NOVERT | RBBS_GRIPPERALWAYS) << band->section;
    EXPECT_EQ((tflags & RBBS_HIDDEN) != 0, !toolbarIsBandVisible(band->bandId)) << band->section;
    std::vector<int> images;
    for (int n = 0;; n++) {
      int v = iniReadInt(band->section, ("button" + std::to_string(n)).c_str(), -3, out.c_str());
      if (v == -3) break;
      images.push_back(v);
    }
    std::vector<int> want;
    for (int cmd : shelltest::toolbarCommands(band->toolbar)) {
      int image = -1;
      for (int i = 0; i < band->buttonCount; i++)
        if (band->buttons[i].idCommand == cmd) image = band->flags & IDE_BAND_MENU ? -2 : i;
      want.push_back(image);
    }
    EXPECT_EQ(images, want) << band->section;
  }
  EXPECT_LT(out.find("[" + std::string(toolbarFindBand(c.order[0])->section) + "]"),
            out.find("[" + std::string(toolbarFindBand(c.order[5])->section) + "]"));
}

INSTANTIATE_TEST_SUITE_P(Settings, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// ---- command states --------------------------------------------------------------------------------
// A thread that sets states while the main thread takes no messages: the toolbars show them once
// the main thread runs its queue.
TEST_F(Toolbars, AStateSetFromAnotherThreadReachesTheToolbar) {
  start();
  struct Work {
    static DWORD WINAPI run(void*) {
      ideSetCommandState(40064, 4);
      ideSetCommandState(40047, 4);
      return 0;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, &Work::run, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 120000), WAIT_OBJECT_0) << "the thread waits for the main thread";
  CloseHandle(thread);
  EXPECT_EQ(ideGetCommandState(40064), 4);
  w32RunUntilIdle();
  EXPECT_EQ(SendMessageA(toolbarOf(3), TB_GETSTATE, 40064, 0), 4);
  EXPECT_EQ(SendMessageA(toolbarOf(4), TB_GETSTATE, 40047, 0), 4);
  EXPECT_FALSE(SendMessageA(toolbarOf(4), TB_ISBUTTONCHECKED, 40047, 0));
}

// ---- the menu band ----------------------------------------------------------------------------------
namespace {
// The main window watched: the pop-ups it is told of, and a step run when the menu loop idles.
std::vector<HMENU> gOpened;
std::function<void()> gOnIdle;
WNDPROC gOldMainProc;
LRESULT CALLBACK watchMenus(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITMENUPOPUP) gOpened.push_back((HMENU)w);
  LRESULT r = CallWindowProcA(gOldMainProc, h, m, w, l);
  if (m == WM_ENTERIDLE && w == MSGF_MENU && gOnIdle) {
    std::function<void()> step = gOnIdle;
    gOnIdle = nullptr;
    step();
  }
  return r;
}
}  // namespace

// Alt+F drops the File pop-up down under its button; moving to the enabled Edit button opens
// Edit instead; the disabled Debug button keeps Edit open; a click on Edit closes the menu and is
// swallowed (it opens nothing again).
TEST_F(Toolbars, TheMenuBandDropsThePopupsDown) {
  start();
  HWND main = gIdeMainWindow, band = toolbarOf(0);
  gOldMainProc = (WNDPROC)SetWindowLongPtrA(main, GWLP_WNDPROC, (LONG_PTR)&watchMenus);
  auto centre = [&](int command) {
    RECT r{};
    SendMessageA(band, TB_GETITEMRECT, SendMessageA(band, TB_COMMANDTOINDEX, (WPARAM)command, 0), (LPARAM)&r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(band, &p);
    return p;
  };
  HMENU file = GetSubMenu(gIdeMenu, 0), edit = GetSubMenu(gIdeMenu, 1);
  std::vector<HMENU>& opened = gOpened;
  std::function<void()>& onIdle = gOnIdle;
  std::vector<std::vector<HMENU>> seen;
  std::vector<int> hot;
  POINT editAt = centre(40420), debugAt = centre(40424);
  ASSERT_EQ(ideGetCommandState(40424), 0);
  onIdle = [&] {
    seen.push_back(opened);
    w32InjectMouse(WM_MOUSEMOVE, editAt.x, editAt.y, 0);
    onIdle = [&] {
      seen.push_back(opened);
      w32InjectMouse(WM_MOUSEMOVE, debugAt.x, debugAt.y, 0);
      onIdle = [&] {
        seen.push_back(opened);
        hot.push_back((int)SendMessageA(band, TB_GETHOTITEM, 0, 0));
        w32InjectMouse(WM_LBUTTONDOWN, editAt.x, editAt.y, 0);
        w32InjectMouse(WM_LBUTTONUP, editAt.x, editAt.y, 0);
      };
    };
  };
  SendMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  w32RunUntilIdle();
  SetWindowLongPtrA(main, GWLP_WNDPROC, (LONG_PTR)gOldMainProc);
  ASSERT_EQ(seen.size(), 3u) << "the menu closed early or not at all";
  EXPECT_EQ(seen[0], (std::vector<HMENU>{file}));
  ASSERT_GE(seen[1].size(), 2u);
  EXPECT_EQ(seen[1].back(), edit) << "the Edit button opens its pop-up";
  EXPECT_EQ(seen[2], seen[1]) << "the disabled Debug button keeps Edit open";
  EXPECT_EQ(hot, (std::vector<int>{1})) << "the open pop-up's button stays hot";
  EXPECT_EQ(opened, seen[1]) << "the click on Edit closed the menu and opened nothing again";
  EXPECT_EQ(SendMessageA(band, TB_GETHOTITEM, 0, 0), -1);
  onIdle = nullptr;
}

// ---- customising -----------------------------------------------------------------------------------
// The customise dialog offers the band's buttons with their tips, Remove refits the band, Reset
// brings back the buttons the toolbar had when the dialog opened.
TEST_F(Toolbars, TheCustomiseDialogOffersTheBandsButtonsAndResetRestores) {
  start();
  HWND file = toolbarOf(1);
  SendMessageA(file, TB_DELETEBUTTON, 3, 0);  // Save All goes before the dialog opens
  std::vector<std::function<void(const W32ToolbarCustomize&)>> steps = {
      [&](const W32ToolbarCustomize& d) {
        EXPECT_EQ(d.hToolbar, file);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.hDlg, W32_TBCUSTOMIZE_HELP)));
        char text[64] = "";
        SendMessageA(d.hAvailable, LB_GETTEXT, 1, (LPARAM)text);
        EXPECT_STREQ(text, "Save all") << "the one button of the band the toolbar lacks";
        EXPECT_EQ(SendMessageA(d.hAvailable, LB_GETCOUNT, 0, 0), 2) << "a separator and Save All";
        SendMessageA(d.hCurrent, LB_GETTEXT, 0, (LPARAM)text);
        EXPECT_STREQ(text, "New");
        SendMessageA(d.hCurrent, LB_SETCURSEL, 0, 0);
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_REMOVE));
        EXPECT_EQ(shelltest::toolbarCommands(file), (std::vector<int>{40001, 40003}));
        EXPECT_EQ((int)bandAt(1).cxMinChild, buttonWidths(file)) << "the band fits the toolbar";
      },
      [&](const W32ToolbarCustomize& d) {
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_RESET));
        EXPECT_EQ(shelltest::toolbarCommands(file), (std::vector<int>{40000, 40001, 40003}));
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, IDCANCEL));
      }};
  size_t next = 0;
  {
    zqtest::ModalDriver driver([&](HWND active) {
      W32ToolbarCustomize d{};
      if (!active || !w32GetToolbarCustomize(GetCurrentThreadId(), &d) || d.hDlg != active) return false;
      if (next < steps.size()) steps[next++](d);
      return next == steps.size();
    });
    SendMessageA(file, TB_CUSTOMIZE, 0, 0);
    EXPECT_FALSE(driver.timedOut());
  }
  EXPECT_EQ(next, steps.size());
  EXPECT_EQ((int)bandAt(1).cxMinChild, buttonWidths(file));
  // Reset to the band's defaults (the Appearance page's button).
  toolbarResetButtons(toolbarFindBand(1));
  EXPECT_EQ(shelltest::toolbarCommands(file), (std::vector<int>{40000, 40001, 40003, 40004}));
  EXPECT_EQ((int)bandAt(1).cxMinChild, buttonWidths(file));
}

// ---- looks -------------------------------------------------------------------------------------------
TEST_F(Toolbars, TheAppearanceOptionsSwitchMenuBarBandBordersAndBands) {
  start();
  HWND main = gIdeMainWindow;
  gIDEFlags |= IdeFlagStandardMenu;
  toolbarApplyLook();
  EXPECT_EQ(GetMenu(main), gIdeMenu);
  EXPECT_EQ(toolbarIsBandVisible(0), 0);
  EXPECT_EQ(toolbarMenuKey('f'), 0) << "no menu band to drop down from";
  gIDEFlags &= ~(DWORD)IdeFlagStandardMenu;
  gIDEFlags |= IdeFlagFlatButtons;
  toolbarApplyLook();
  EXPECT_EQ(GetMenu(main), nullptr);
  EXPECT_EQ(toolbarIsBandVisible(0), 1);
  EXPECT_TRUE(gIDEDrawFlags & 1) << "plain drawing";
  EXPECT_TRUE(GetWindowLongA(ghwndRebar, GWL_STYLE) & RBS_BANDBORDERS);
  gIDEFlags &= ~(DWORD)IdeFlagFlatButtons;
  toolbarApplyLook();
  EXPECT_FALSE(GetWindowLongA(ghwndRebar, GWL_STYLE) & RBS_BANDBORDERS);
  toolbarShowBand(3, 0);
  EXPECT_EQ(toolbarIsBandVisible(3), 0);
  toolbarShowBand(5, 1);
  EXPECT_EQ(toolbarIsBandVisible(5), 1);
  EXPECT_EQ(toolbarIsBandVisible(9), 0);
}

// The toolbars paint on the gradient through their off-screen bitmap, buttons included.
TEST_F(Toolbars, AToolbarPaintsItsButtonsOnTheGradient) {
  start();
  HWND file = toolbarOf(1);
  RedrawWindow(file, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  int cx = 0, cy = 0;
  ASSERT_TRUE(w32CaptureWindow(file, TRUE, nullptr, &cx, &cy));
  std::vector<DWORD> px((size_t)cx * cy);
  ASSERT_TRUE(w32CaptureWindow(file, TRUE, px.data(), &cx, &cy));
  auto at = [&](int x, int y) { return px[(size_t)y * cx + x] & 0xFFFFFF; };
  RECT first{};
  SendMessageA(file, TB_GETITEMRECT, 0, (LPARAM)&first);
  ASSERT_GT(cy, 24);
  EXPECT_NE(at(first.left + 1, 0), at(first.left + 1, cy - 1)) << "a gradient, not one colour";
  // The New button's page: white inside its image.
  int white = 0;
  for (int y = first.top; y < first.bottom; y++)
    for (int x = first.left; x < first.right; x++) white += at(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 40) << "the button's image is painted";
}
