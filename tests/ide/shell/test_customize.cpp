// The Customize dialog driven as a user would, one step per settled screen: colours chosen
// through the colour dialog reach the editor on OK, each under its own key, and are dropped by
// Cancel; each page's options applied by OK and restored by Cancel; the tab size kept in range;
// the font dialog; the Appearance page's look options and colours; the File Types page's
// Register; the tips of the controls and tabs; the saved options pushed into the editor at
// start-up.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <commdlg.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kTab = 1300, kTabSize = 1113, kKeepTabs = 1115, kLineNumbers = 1462, kFont = 1420;
constexpr int kStandardButtons = 1402, kStandardMenu = 1403, kStandardControls = 1404, kSolidHottrack = 1406;
constexpr int kRestoreColours = 1172, kRegister = 1366, kBands = 1400, kCustomizeButtons = 1173, kRestoreButtons = 1171;
constexpr int kRed = 706, kGreen = 707, kBlue = 708;          // the colour dialog's value edits
constexpr int kFaces = 1136, kSizeEdit = 1154;                // the font dialog's face list and size

int answerBox(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

// The nine editor colours: the "..." button, the settings key and the editor's getter.
struct EditorColour {
  int button;
  const char* key;
  COLORREF(WINAPI* get)(void);
};
const EditorColour kColours[] = {
    {1117, "colortext", EdiGetColorText},           {1118, "colorcomment", EdiGetColorComment},
    {1126, "colorbookmark", EdiGetColorBookmark},   {1127, "colormarkline", EdiGetColorMarkLine},
    {1129, "colordisass", EdiGetColorDisassembly},  {1131, "colorkeyword", EdiGetColorKeyword},
    {1135, "colorstring", EdiGetColorString},       {1440, "colornumbers", EdiGetColorNumbers},
    {1441, "colorcnstants", EdiGetColorConstants},
};

int& setting(const char* key) { return *settingsInt("Customize", key); }

// The page of the dialog that holds the control.
HWND pageWith(HWND dialog, int control) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgItem(c, control)) return c;
  return nullptr;
}

// A click on a page's button, posted: the dialog it opens runs after the step has returned.
void postClick(HWND dialog, int control) {
  HWND page = pageWith(dialog, control);
  ASSERT_TRUE(page) << control;
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), (LPARAM)GetDlgItem(page, control));
}

bool isCustomize(HWND d) { return d && GetDlgItem(d, kTab); }

void selectTab(HWND dialog, int index) { shelltest::selectDialogTab(dialog, kTab, index); }

// A button pressed as a user would: on the Customize dialog, its page's tab chosen first.
void press(HWND dialog, int control) {
  HWND page = isCustomize(dialog) && control > IDCANCEL ? pageWith(dialog, control) : nullptr;
  for (int i = 0; page && !IsWindowVisible(page) && i < TabCtrl_GetItemCount(GetDlgItem(dialog, kTab)); i++)
    selectTab(dialog, i);
  EXPECT_TRUE(w32PressDialogButton(dialog, control)) << control;
}

// A step that answers the colour dialog with the colour.
std::function<void(HWND)> answerColour(COLORREF c) {
  return [c](HWND d) {
    ASSERT_FALSE(isCustomize(d));
    SetDlgItemInt(d, kRed, GetRValue(c), FALSE);
    SetDlgItemInt(d, kGreen, GetGValue(c), FALSE);
    SetDlgItemInt(d, kBlue, GetBValue(c), FALSE);
    press(d, IDOK);
  };
}

class Customize : public ::testing::Test {
 protected:
  void SetUp() override {
    w32SetMessageBoxHook(&answerBox);
    SetCurrentDirectoryA(dir.path().string().c_str());
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(dir / "cfg", 640, 480, true));
    settingsApplyDefaults();
    ASSERT_TRUE(toolbarCreateRebar(gIdeMainWindow));
    customizeApplySettings();
    ShowWindow(gIdeMainWindow, SW_SHOW);
    w32RunUntilIdle();
  }
  void TearDown() override {
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  // Runs the dialog, one step per settled screen (each step gets the active dialog); its result.
  INT_PTR run(std::vector<std::function<void(HWND)>> steps) {
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND d) {
      if (!d) return false;
      if (next < steps.size()) steps[next++](d);
      return false;
    });
    INT_PTR r = customizeDialog(gIdeMainWindow);
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
    return r;
  }
  zqtest::TempFolder dir{"ide_customize"};
};

// Every colour chosen through its own "..." button: after OK the editor has each one and the
// settings keep each under its own key (Numbers and Constants included).
TEST_F(Customize, EachColourReachesTheEditorUnderItsOwnKey) {
  std::vector<std::function<void(HWND)>> steps;
  for (size_t i = 0; i < sizeof kColours / sizeof kColours[0]; i++) {
    COLORREF c = RGB(10 + i, 20 + 2 * i, 30 + 3 * i);
    steps.push_back([i](HWND d) { postClick(d, kColours[i].button); });
    steps.push_back(answerColour(c));
  }
  steps.push_back([](HWND d) { press(d, IDOK); });
  ASSERT_EQ(run(steps), IDOK);
  for (size_t i = 0; i < sizeof kColours / sizeof kColours[0]; i++) {
    COLORREF c = RGB(10 + i, 20 + 2 * i, 30 + 3 * i);
    EXPECT_EQ(kColours[i].get(), c) << kColours[i].key;
    EXPECT_EQ((COLORREF)setting(kColours[i].key), c) << kColours[i].key;
  }
}

// Cancel: the colours chosen go, the settings read the editor's colours again; the options the
// pages show stay as they were.
TEST_F(Customize, CancelDropsTheColoursAndTheOptions) {
  COLORREF numbers = EdiGetColorNumbers();
  setting("colorcnstants") = 0x123456;  // not yet in the editor: Cancel reads the editor's back
  COLORREF constants = EdiGetColorConstants();
  DWORD flags = gIDEFlags;
  int tab = setting("tabsize");
  ASSERT_EQ(run({[](HWND d) { postClick(d, 1440); }, answerColour(RGB(1, 2, 3)),
                 [](HWND d) {
                   press(d, kLineNumbers);
                   press(d, kKeepTabs);
                   SetDlgItemTextA(pageWith(d, kTabSize), kTabSize, "17");
                   press(d, 1105);
                   press(d, IDCANCEL);
                 }}),
            IDCANCEL);
  EXPECT_EQ((COLORREF)setting("colornumbers"), numbers);
  EXPECT_EQ(EdiGetColorNumbers(), numbers);
  EXPECT_EQ((COLORREF)setting("colorcnstants"), constants);
  EXPECT_EQ(gIDEFlags, flags);
  EXPECT_EQ(setting("tabsize"), tab);
  EXPECT_EQ(EdiGetTabSize(), tab);
}

// OK stores each page's option boxes into their bits (each one flipped from where it was).
TEST_F(Customize, OkStoresEveryOptionBox) {
  gIdeDebuggerBound = 1;  // the Debugger page is there
  FARPROC layered = gIdeSetLayeredWindowAttributes;
  gIdeSetLayeredWindowAttributes = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&answerBox));  // the system offers transparency
  static const struct {
    int control;
    DWORD bit;
  } boxes[] = {{kLineNumbers, IdeFlagLineNumbers}, {1104, IdeFlagReopenProject},
               {1105, IdeFlagCheckUpdates},         {1106, IdeFlagAskBeforeUpdate},
               {1194, IdeFlagVerbose},              {1193, IdeFlagNoSyntaxTips},
               {1416, IdeFlagTransparentDebug}};
  gIDEFlags |= IdeFlagCheckUpdates;  // the ask box is enabled only with the update check
  DWORD before = gIDEFlags;
  ASSERT_EQ(run({[](HWND d) {
                   // The ask box first, while the update check still enables it.
                   press(d, 1106);
                   for (const auto& b : boxes)
                     if (b.control != 1106) press(d, b.control);
                   press(d, kKeepTabs);
                   press(d, IDOK);
                 }}),
            IDOK);
  for (const auto& b : boxes) EXPECT_EQ(gIDEFlags & b.bit, ~before & b.bit) << b.control;
  EXPECT_TRUE(gIDEFlags & IdeFlagKeepTabs);
  // Tab expansion is off exactly while tabs are kept; line numbers follow their bit.
  EXPECT_EQ(EdiExpandTabs(0), 0);
  EXPECT_EQ(EdiShowLineNumbers(0), (gIDEFlags & IdeFlagLineNumbers) ? 1 : 0);
  gIdeSetLayeredWindowAttributes = layered;
  gIdeDebuggerBound = 0;
}

// The tab size typed is kept within 2 to 64; a text that is no number leaves it as it was.
TEST_F(Customize, TheTabSizeStaysInRange) {
  static const struct {
    const char* typed;
    int stored;
  } cases[] = {{"9", 9}, {"1", 2}, {"100", 64}, {"x", 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(run({[&](HWND d) {
                SetDlgItemTextA(pageWith(d, kTabSize), kTabSize, c.typed);
                press(d, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(setting("tabsize"), c.stored);
    EXPECT_EQ(EdiGetTabSize(), c.stored);
  }
}

// "Font..." starts the font dialog at the editor's font; the face chosen there is the editor's
// after OK and the one the settings keep.
TEST_F(Customize, TheFontChosenBecomesTheEditorFont) {
  LOGFONTA current;
  std::memset(&current, 0, sizeof current);
  EdiGetFont(&current);
  std::string shown, chosen;
  ASSERT_EQ(run({[](HWND d) { postClick(d, kFont); },
                 [&](HWND d) {
                   HWND faces = GetDlgItem(d, kFaces);
                   ASSERT_TRUE(faces);
                   char text[LF_FACESIZE] = "";
                   int sel = (int)SendMessageA(faces, LB_GETCURSEL, 0, 0);
                   if (sel >= 0) SendMessageA(faces, LB_GETTEXT, sel, (LPARAM)text);
                   shown = text;
                   int n = (int)SendMessageA(faces, LB_GETCOUNT, 0, 0);
                   for (int i = 0; i < n && chosen.empty(); i++) {
                     SendMessageA(faces, LB_GETTEXT, i, (LPARAM)text);
                     if (shown != text) {
                       chosen = text;
                       SendMessageA(faces, LB_SETCURSEL, i, 0);
                       SendMessageA(d, WM_COMMAND, MAKEWPARAM(kFaces, LBN_SELCHANGE), (LPARAM)faces);
                     }
                   }
                   SetDlgItemTextA(d, kSizeEdit, "12");
                   press(d, IDOK);
                 },
                 [](HWND d) { press(d, IDOK); }}),
            IDOK);
  EXPECT_EQ(shown, current.lfFaceName);
  ASSERT_FALSE(chosen.empty()) << "the font dialog offers one fixed-pitch face only";
  LOGFONTA now;
  std::memset(&now, 0, sizeof now);
  EdiGetFont(&now);
  EXPECT_EQ(std::string(now.lfFaceName), chosen);
  EXPECT_EQ(std::string(gIdeEditorFont.lfFaceName), chosen);
  EXPECT_EQ(gIdeEditorFontValid, 1);
}

// The Appearance page's options take effect at once; Cancel puts them back, the standard
// controls' two bits together, and the plain-drawing flag and the pane colours with them.
TEST_F(Customize, AppearanceOptionsAreUndoneByCancel) {
  gIDEFlags &= ~(IdeFlagFlatButtons | IdeFlagStandardMenu | IdeFlagStandardTabs | IdeFlagStandardHeaders |
                 IdeFlagSolidHotTrack);
  gIDEDrawFlags &= ~1u;
  DWORD flags = gIDEFlags;
  int list = setting("colorlistview") = 0x010203;
  int tree = setting("colortreeview") = 0x040506;
  int hot = setting("colorhottrack") = 0x070809;
  DWORD during = 0, drawDuring = 0;
  int colours[3] = {};
  bool hotEnabled = true;
  ASSERT_EQ(run({[&](HWND d) {
                   for (int id : {kStandardButtons, kStandardMenu, kSolidHottrack, kStandardControls, kRestoreColours})
                     press(d, id);
                   during = gIDEFlags;
                   drawDuring = gIDEDrawFlags;
                   colours[0] = setting("colorlistview");
                   colours[1] = setting("colortreeview");
                   colours[2] = setting("colorhottrack");
                   hotEnabled = IsWindowEnabled(GetDlgItem(pageWith(d, kSolidHottrack), kSolidHottrack)) != 0;
                   press(d, IDCANCEL);
                 }}),
            IDCANCEL);
  EXPECT_EQ(during & (IdeFlagFlatButtons | IdeFlagStandardMenu | IdeFlagSolidHotTrack),
            (DWORD)(IdeFlagFlatButtons | IdeFlagStandardMenu | IdeFlagSolidHotTrack));
  EXPECT_EQ(during & (IdeFlagStandardTabs | IdeFlagStandardHeaders), (DWORD)(IdeFlagStandardTabs | IdeFlagStandardHeaders));
  EXPECT_EQ(drawDuring & 1u, 1u);
  EXPECT_FALSE(hotEnabled) << "the hot-track options stay enabled with the standard controls";
  EXPECT_EQ(colours[0], 0xFDF9DF);
  EXPECT_EQ(colours[1], 0xF1DFA0);
  EXPECT_EQ(colours[2], 0xF1DFA0);
  EXPECT_EQ(gIDEFlags, flags);
  EXPECT_EQ(gIDEDrawFlags & 1u, 0u);
  EXPECT_EQ(setting("colorlistview"), list);
  EXPECT_EQ(setting("colortreeview"), tree);
  EXPECT_EQ(setting("colorhottrack"), hot);
}

// The band list: every band but the menu band and, without a debugger library, the debugger
// band, checked while shown.  A band hidden there is hidden at once and stays hidden after
// Cancel.
TEST_F(Customize, ABandHiddenStaysHiddenAfterCancel) {
  std::vector<std::string> rows;
  std::vector<int> checks;
  int editShownDuring = -1;
  ASSERT_EQ(run({[&](HWND d) {
                   HWND list = GetDlgItem(pageWith(d, kBands), kBands);
                   for (int i = 0; i < ListView_GetItemCount(list); i++) {
                     char text[64] = "";
                     ListView_GetItemText(list, i, 0, text, sizeof text);
                     rows.push_back(text);
                     checks.push_back(ListView_GetCheckState(list, i) ? 1 : 0);
                   }
                   ListView_SetCheckState(list, 1, FALSE);  // Edit
                   editShownDuring = toolbarIsBandVisible(2);
                   press(d, IDCANCEL);
                 }}),
            IDCANCEL);
  EXPECT_EQ(rows, (std::vector<std::string>{"File", "Edit", "Build", "View"}));
  EXPECT_EQ(checks, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(editShownDuring, 0);
  EXPECT_EQ(toolbarIsBandVisible(2), 0);
  EXPECT_EQ(toolbarIsBandVisible(1), 1);
}

// "Customize Buttons..." and a double click on a band open that band's own customise dialog;
// "Restore Defaults " gives it its default buttons.  Each disables Cancel: neither the button
// nor Escape cancels then, OK still closes.
TEST_F(Customize, ToolbarChangesDisableCancel) {
  ToolbarBand* file = toolbarFindBand(1);
  ToolbarBand* build = toolbarFindBand(3);
  ASSERT_TRUE(file && file->toolbar && build && build->toolbar);
  SendMessageA(file->toolbar, TB_DELETEBUTTON, 0, 0);
  int fewer = (int)SendMessageA(file->toolbar, TB_BUTTONCOUNT, 0, 0);
  static NMITEMACTIVATE doubleClick;
  std::vector<HWND> customised;
  bool cancelEnabled = true, mainEnabled = true;
  auto closeCustomize = [&](HWND) {
    W32ToolbarCustomize c;
    ASSERT_TRUE(w32GetToolbarCustomize(0, &c));
    customised.push_back(c.hToolbar);
    press(c.hDlg, IDCANCEL);
  };
  ASSERT_EQ(run({[](HWND d) { postClick(d, kCustomizeButtons); },  // the first row is selected
                 closeCustomize,
                 [&](HWND d) {
                   ASSERT_TRUE(isCustomize(d)) << "the Customize dialog is no longer the active one";
                   mainEnabled = IsWindowEnabled(gIdeMainWindow) != 0;
                   HWND page = pageWith(d, kBands);
                   std::memset(&doubleClick, 0, sizeof doubleClick);
                   doubleClick.hdr.hwndFrom = GetDlgItem(page, kBands);
                   doubleClick.hdr.idFrom = kBands;
                   doubleClick.hdr.code = NM_DBLCLK;
                   doubleClick.iItem = 2;  // Build
                   PostMessageA(page, WM_NOTIFY, kBands, (LPARAM)&doubleClick);
                 },
                 closeCustomize,
                 [&](HWND d) {
                   press(d, kRestoreButtons);
                   cancelEnabled = IsWindowEnabled(GetDlgItem(d, IDCANCEL)) != 0;
                   SendMessageA(d, WM_COMMAND, IDCANCEL, 0);  // Escape
                 },
                 [](HWND d) {
                   ASSERT_TRUE(isCustomize(d)) << "Escape closed the dialog";
                   press(d, IDOK);
                 }}),
            IDOK);
  EXPECT_EQ(customised, (std::vector<HWND>{file->toolbar, build->toolbar}));
  EXPECT_FALSE(cancelEnabled);
  EXPECT_FALSE(mainEnabled) << "the main window came back while the Customize dialog was up";
  EXPECT_EQ((int)SendMessageA(file->toolbar, TB_BUTTONCOUNT, 0, 0), fewer + 1);
}

// The hot-track colour is chosen through its own button on the Appearance page.
TEST_F(Customize, TheHottrackColourIsChosenOnTheAppearancePage) {
  ASSERT_EQ(run({[](HWND d) { postClick(d, 1407); }, answerColour(RGB(90, 80, 70)),
                 [](HWND d) { press(d, IDOK); }}),
            IDOK);
  EXPECT_EQ((COLORREF)setting("colorhottrack"), RGB(90, 80, 70));
}

// Register with ".ZqP" unticked: the source type is registered, the project type is not.
TEST_F(Customize, RegisterAppliesTheTickedTypes) {
  ASSERT_EQ(run({[](HWND d) {
                   press(d, 1364);
                   press(d, kRegister);
                   press(d, IDOK);
                 }}),
            IDOK);
  char prefix[40];
  lstrcpyA(prefix, ideIsVistaOrLater() ? "Software\\Classes\\" : "");
  HKEY root = ideIsVistaOrLater() ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
  static const struct {
    const char* ext;
    bool there;
  } cases[] = {{".Zq", true}, {".ZqP", false}, {".ZqQ", true}};
  for (const auto& c : cases) {
    HKEY key = NULL;
    LONG r = RegOpenKeyExA(root, (std::string(prefix) + c.ext).c_str(), 0, KEY_READ, &key);
    if (key) RegCloseKey(key);
    EXPECT_EQ(r == ERROR_SUCCESS, c.there) << c.ext;
  }
}

// The tips: of the dialog's own controls and the pages' (by control id), and of the tabs (the
// pages' tips; no Debugger tab without a debugger library).
TEST_F(Customize, ControlsAndTabsHaveTheirTips) {
  static const struct {
    int control;
    const char* tip;
  } cases[] = {{IDOK, "Apply Changes"},
               {IDCANCEL, "Ignore Any Changes"},
               {kTabSize, "Select TAB columns width."},
               {1116, "Select TAB columns width."},
               {1135, "Display \"Choose Color\" dialog."},
               {1412, "Display \"Choose Color\" dialog."},
               {kFont, "Display \"Choose Font\" dialog."},
               {kLineNumbers, "Display line numbers"},
               {1400, "Select a toolbar to modify."},
               {kRegister, "Associate selected file types with the Zoquel IDE\nRemove association for unselected file types"},
               {1104, "Automatically open last workspces at IDE startup"},
               {1193, "Disable editor syntax tooltips for Zq files"}};
  std::vector<std::string> tips, tabTips;
  int tabs = 0;
  ASSERT_EQ(run({[&](HWND d) {
              HWND tip = shelltest::ownedTooltip(d);
              ASSERT_TRUE(tip);
              for (const auto& c : cases) {
                HWND page = pageWith(d, c.control);
                HWND control = GetDlgItem(page && c.control > 2 ? page : d, c.control);
                tips.push_back(shelltest::toolText(tip, d, (UINT_PTR)control));
              }
              HWND tab = GetDlgItem(d, kTab);
              tabs = TabCtrl_GetItemCount(tab);
              for (int i = 0; i < tabs; i++) tabTips.push_back(shelltest::toolText(TabCtrl_GetToolTips(tab), tab, (UINT_PTR)i));
              press(d, IDCANCEL);
            }}),
            IDCANCEL);
  ASSERT_EQ(tips.size(), sizeof cases / sizeof cases[0]);
  for (size_t i = 0; i < tips.size(); i++) EXPECT_EQ(tips[i], cases[i].tip) << cases[i].control;
  EXPECT_EQ(tabTips, (std::vector<std::string>{"Customize Editor", "Customize Command Keys", "Customize IDE Appearance",
                                               "Register File Types", "Miscellaneous Settings"}));
}

// At start-up the saved options reach the editor: every colour from its own key, the tab size,
// line numbers, tab expansion and Brief mode.
TEST_F(Customize, StartUpPushesTheSavedOptions) {
  for (size_t i = 0; i < sizeof kColours / sizeof kColours[0]; i++) setting(kColours[i].key) = (int)(0x100 * (i + 1) + i);
  setting("tabsize") = 7;
  gIDEFlags |= IdeFlagLineNumbers | IdeFlagKeepTabs;
  customizeApplySettings();
  for (size_t i = 0; i < sizeof kColours / sizeof kColours[0]; i++)
    EXPECT_EQ(kColours[i].get(), (COLORREF)(0x100 * (i + 1) + i)) << kColours[i].key;
  EXPECT_EQ(EdiGetTabSize(), 7);
  EXPECT_EQ(EdiShowLineNumbers(1), 1);
  EXPECT_EQ(EdiExpandTabs(0), 0);
}

}  // namespace

// The controls of a page show on the screen: every visible control of the page that draws
// something of its own (a text, an edge, a box, a list) has pixels other than the dialog's face
// colour in its rectangle.  The controls that show nothing (a static without text or picture)
// are left out.  The names of those that show nothing.
std::vector<std::string> blankControls(HWND dialog, HWND page) {
  int w = 0, h = 0;
  std::vector<std::string> blank;
  if (!w32CaptureWindow(dialog, FALSE, NULL, &w, &h)) return {"no capture"};
  std::vector<DWORD> px((size_t)w * h);
  w32CaptureWindow(dialog, FALSE, px.data(), &w, &h);
  RECT dr;
  GetWindowRect(dialog, &dr);
  DWORD face = GetSysColor(COLOR_BTNFACE);
  face = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    char cls[64] = "", text[128] = "";
    GetClassNameA(c, cls, sizeof cls);
    GetWindowTextA(c, text, sizeof text);
    if (!lstrcmpiA(cls, "Static") && !text[0] && !SendMessageA(c, STM_GETIMAGE, IMAGE_ICON, 0) &&
        !(GetWindowLongA(c, GWL_STYLE) & (SS_SUNKEN | WS_BORDER)) && !(GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
      continue;
    RECT r;
    GetWindowRect(c, &r);
    OffsetRect(&r, -dr.left, -dr.top);
    bool drawn = false;
    for (int y = std::max(0, (int)r.top); y < std::min(h, (int)r.bottom) && !drawn; y++)
      for (int x = std::max(0, (int)r.left); x < std::min(w, (int)r.right) && !drawn; x++)
        drawn = px[(size_t)y * w + x] != face;
    if (!drawn) blank.push_back(std::string(cls) + " " + std::to_string(GetDlgCtrlID(c)) + " \"" + text + "\"");
  }
  return blank;
}

// Every page shows its controls once its tab is clicked, and again after another tab was
// clicked and then its own (the first page too); a screenshot of each page goes to
// build/screenshots/.
TEST_F(Customize, EveryPageShowsItsControlsAfterItsTabIsClicked) {
  std::vector<std::function<void(HWND)>> steps;
  int pages = 0;
  auto click = [](HWND d, int i) {
    HWND tab = GetDlgItem(d, kTab);
    RECT r;
    ASSERT_TRUE(TabCtrl_GetItemRect(tab, i, &r));
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &p);
    w32InjectMouse(WM_MOUSEMOVE, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0);
    w32InjectMouse(WM_LBUTTONUP, p.x, p.y, 0);
  };
  auto check = [&](HWND d, int i, const char* when) {
    HWND tab = GetDlgItem(d, kTab);
    ASSERT_EQ(TabCtrl_GetCurSel(tab), i) << when;
    HWND shown = nullptr;
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (!lstrcmpA(cls, "#32770") && IsWindowVisible(c)) {
        EXPECT_EQ(shown, nullptr) << "two pages shown";
        shown = c;
      }
    }
    ASSERT_TRUE(shown) << when;
    std::vector<std::string> blank = blankControls(d, shown);
    std::string names;
    for (const std::string& b : blank) names += b + "; ";
    EXPECT_TRUE(blank.empty()) << "page " << i << " " << when << ": " << names;
  };
  steps.push_back([&](HWND d) { pages = TabCtrl_GetItemCount(GetDlgItem(d, kTab)); });
  for (int i = 0; i < 6; i++) {
    steps.push_back([&, i](HWND d) {
      if (i < pages) click(d, i);
    });
    steps.push_back([&, i](HWND d) {
      if (i >= pages) return;
      check(d, i, "first time");
      char path[MAX_PATH];
      std::snprintf(path, sizeof path, "%s/customize-page%d.png", ZQ_SCREENSHOTS, i);
      CreateDirectoryA(ZQ_SCREENSHOTS, NULL);
      EXPECT_TRUE(w32CaptureWindowPng(d, FALSE, path));
    });
    // Away to the next page (the last: to the first) and back.
    steps.push_back([&, i](HWND d) {
      if (i < pages) click(d, (i + 1) % pages);
    });
    steps.push_back([&, i](HWND d) {
      if (i < pages) click(d, i);
    });
    steps.push_back([&, i](HWND d) {
      if (i < pages) check(d, i, "after switching back");
    });
  }
  steps.push_back([](HWND d) { press(d, IDCANCEL); });
  run(steps);
  EXPECT_GE(pages, 5);
}
