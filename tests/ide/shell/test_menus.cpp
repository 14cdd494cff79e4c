// Owner-drawn menus: accelerator texts, converting a pop-up and giving it back, measuring,
// drawing (images, check marks, the disabled look) and menu characters.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <commctrl.h>

#include <cstring>

using shelltest::paneLines;

namespace {

std::vector<UINT> gSeen;      // the messages the hooked window's own procedure got
std::vector<int> gSelected;   // the items WM_MENUSELECT named
LRESULT CALLBACK ownProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  gSeen.push_back(m);
  if (m == WM_MENUSELECT && lp) gSelected.push_back(LOWORD(wp));
  return DefWindowProcA(w, m, wp, lp);
}

void useTable(std::vector<ACCEL> keys) {
  if (gIdeAccel) DestroyAcceleratorTable(gIdeAccel);
  gIdeAccel = keys.empty() ? NULL : CreateAcceleratorTableA(keys.data(), (int)keys.size());
  InterlockedIncrement(&gIdeAccelSerial);
}

struct Item {
  int pos;
  std::string text;
  UINT type;
  ULONG_PTR data;
};
Item itemAt(HMENU menu, int pos) {
  char text[400] = "";
  MENUITEMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof text;
  EXPECT_TRUE(GetMenuItemInfoA(menu, pos, TRUE, &info));
  return {pos, text, info.fType, info.dwItemData};
}

void CALLBACK endMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

const BYTE kCtrl = FVIRTKEY | FCONTROL;

class Menus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static zqtest::TempFolder config{"menus_cfg"};
    ASSERT_NO_FATAL_FAILURE(shelltest::makeMainWindow(config.path().string(), 640, 480, false));
    WNDCLASSA c;
    std::memset(&c, 0, sizeof c);
    c.lpfnWndProc = &ownProc;
    c.hInstance = GetModuleHandleA(NULL);
    c.lpszClassName = "MenusOwner";
    RegisterClassA(&c);
    ASSERT_EQ(menuLoadImages(134), 1);
  }
  void SetUp() override {
    owner = CreateWindowExA(0, "MenusOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(owner);
    menuHookWindow(owner);
    menuHookWindow(owner);  // once only
    gSeen.clear();
    useTable({{kCtrl, 'O', 40001}, {FVIRTKEY | FSHIFT, VK_F2, 40001}, {kCtrl, VK_PAUSE, 40208}, {kCtrl, 'F', 40102}});
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 40001, "&Open...\tstale");  // image, two keys
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 40500, "Chec&ked");  // no image
    AppendMenuA(menu, MF_SEPARATOR, 0, NULL);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 40102, "&Find...");  // image, grayed
    AppendMenuA(menu, MF_STRING, 40501, "&Format");                // shares F
    AppendMenuA(menu, MF_STRING, 40502, "Fi&&rst &last");
  }
  void TearDown() override {
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    DestroyMenu(menu);
    DestroyWindow(owner);
  }
  void open() { SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)menu, 0); }
  MEASUREITEMSTRUCT measure(int pos) {
    MEASUREITEMSTRUCT m;
    std::memset(&m, 0, sizeof m);
    m.CtlType = ODT_MENU;
    m.itemID = GetMenuItemID(menu, pos);
    m.itemData = itemAt(menu, pos).data;
    EXPECT_TRUE(SendMessageA(owner, WM_MEASUREITEM, 0, (LPARAM)&m));
    return m;
  }
  // The item drawn into a bitmap of its own: the pixels, row by row.
  std::vector<COLORREF> draw(int pos, UINT state, int width, int height) {
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT d;
    std::memset(&d, 0, sizeof d);
    d.CtlType = ODT_MENU;
    d.itemID = GetMenuItemID(menu, pos);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = (HWND)menu;
    d.hDC = dc;
    d.rcItem = {0, 0, width, height};
    d.itemData = itemAt(menu, pos).data;
    EXPECT_TRUE(SendMessageA(owner, WM_DRAWITEM, 0, (LPARAM)&d));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }
  HWND owner = NULL;
  HMENU menu = NULL;
};

// The pixels of the image column (23 wide) that differ from the colour.
int columnPixelsNot(const std::vector<COLORREF>& pixels, int width, COLORREF colour) {
  int n = 0;
  for (size_t i = 0; i < pixels.size(); i++)
    if ((int)(i % width) < 23 && pixels[i] != colour) n++;
  return n;
}

TEST_F(Menus, AcceleratorTexts) {
  struct Case {
    int command;
    const char* before;
    const char* after;
    int has;
  } cases[] = {
      {40001, "&Open...", "&Open...\tShift+F2, Ctrl+O", 1},  // the later entry first
      {40001, "&Open...\tF9", "&Open...\tShift+F2, Ctrl+O", 1},
      {40208, "Break", "Break\tCtrl+Break", 1},
      {40102, "&Find", "&Find\tCtrl+F", 1},
      {40003, "&Save\told", "&Save", 0},
  };
  for (const Case& c : cases) {
    char text[64];
    lstrcpyA(text, c.before);
    EXPECT_EQ(menuAcceleratorText(c.command, text, sizeof text), c.has) << c.before;
    EXPECT_STREQ(text, c.after);
  }
  char small[12] = "&Open...";
  EXPECT_EQ(menuAcceleratorText(40001, small, sizeof small), 1);
  EXPECT_STREQ(small, "&Open...\tSh");
  // Modifiers in the order Alt, Ctrl, Shift; the keyboard's names; a character key as itself.
  useTable({{FVIRTKEY | FALT | FCONTROL | FSHIFT, VK_F5, 40001}, {0, 'x', 40003}});
  char text[64] = "Open";
  menuAcceleratorText(40001, text, sizeof text);
  EXPECT_STREQ(text, "Open\tAlt+Ctrl+Shift+F5");
  lstrcpyA(text, "Save");
  menuAcceleratorText(40003, text, sizeof text);
  EXPECT_STREQ(text, "Save\tx");
  // The key table's own accelerators, rebuilt: the texts follow at once.
  keysRead("");
  lstrcpyA(text, "Cut");
  menuAcceleratorText(40108, text, sizeof text);
  EXPECT_STREQ(text, "Cut\tCtrl+X");
}

// A table of 70 entries: the text map holds the first 63, the rest is refused with a message.
TEST_F(Menus, AcceleratorMapHoldsAtMost63Entries) {
  std::vector<ACCEL> big;
  for (int i = 0; i < 70; i++) big.push_back({kCtrl, (WORD)('A' + i % 26), (WORD)(i < 63 ? 40001 : 40003)});
  useTable(big);
  char text[600] = "Save";
  EXPECT_EQ(menuAcceleratorText(40003, text, sizeof text), 0);
  EXPECT_STREQ(text, "Save");
  lstrcpyA(text, "Open");
  EXPECT_EQ(menuAcceleratorText(40001, text, sizeof text), 1);
  EXPECT_EQ(std::string(text).substr(0, 15), "Open\tCtrl+K, Ct");  // entry 63 ('A' + 62 % 26) first
  std::string pane = shelltest::joined(paneLines(0));
  EXPECT_NE(pane.find("70 entries"), std::string::npos) << pane;
}

TEST_F(Menus, PopupConvertedOnOpeningAndGivenBackOnClosing) {
  open();
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(gSeen[0], (UINT)WM_INITMENUPOPUP);  // the window's own procedure saw it first
  for (int pos = 0; pos < 6; pos++) {
    Item it = itemAt(menu, pos);
    EXPECT_TRUE(it.type & MFT_OWNERDRAW) << pos;
    ASSERT_NE(it.data, 0u) << pos;
    EXPECT_EQ(std::memcmp((const void*)it.data, "mid0", 4), 0) << pos;
  }
  // A second opening adds no second key text.
  open();
  EXPECT_STREQ((const char*)itemAt(menu, 0).data + 4, "&Open...\tShift+F2, Ctrl+O");
  SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  struct Back {
    const char* text;
    UINT type;
  } back[] = {{"&Open...\tShift+F2, Ctrl+O", MFT_STRING}, {"Chec&ked", MFT_STRING}, {"", MFT_SEPARATOR},
              {"&Find...\tCtrl+F", MFT_STRING},           {"&Format", MFT_STRING},  {"Fi&&rst &last", MFT_STRING}};
  for (int pos = 0; pos < 6; pos++) {
    Item it = itemAt(menu, pos);
    EXPECT_EQ(it.type, back[pos].type) << pos;
    EXPECT_EQ(it.data, 0u) << pos;
    if (back[pos].type == MFT_STRING) {
      EXPECT_EQ(it.text, back[pos].text) << pos;
    }
  }
  // An accelerator's command gives the items back too.
  open();
  SendMessageA(owner, WM_COMMAND, MAKEWPARAM(40001, 1), 0);
  EXPECT_FALSE(itemAt(menu, 0).type & MFT_OWNERDRAW);
}

TEST_F(Menus, ItemsOfOthersAndOfTheSystemMenuAreLeftAlone) {
  HMENU other = CreatePopupMenu();
  AppendMenuA(other, MF_STRING, 0xF060, "&Close");
  AppendMenuA(other, MF_STRING, 40001, "&Open");
  MENUITEMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  info.dwItemData = 1234;
  SetMenuItemInfoA(other, 1, TRUE, &info);
  SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)other, 0);
  EXPECT_FALSE(itemAt(other, 0).type & MFT_OWNERDRAW);
  EXPECT_FALSE(itemAt(other, 1).type & MFT_OWNERDRAW);
  EXPECT_EQ(itemAt(other, 1).data, 1234u);
  SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(0, TRUE));  // the system menu
  EXPECT_FALSE(itemAt(menu, 0).type & MFT_OWNERDRAW);
  DestroyMenu(other);
  // A menu that cannot be read.
  SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)other, 0);
  std::string pane = shelltest::joined(paneLines(0));
  EXPECT_NE(pane.find("Error processing menu information!"), std::string::npos) << pane;
}

TEST_F(Menus, Measuring) {
  open();
  int menuHeight = GetSystemMetrics(SM_CYMENU);
  MEASUREITEMSTRUCT separator = measure(2);
  EXPECT_EQ((int)separator.itemHeight, menuHeight / 2);
  EXPECT_EQ(separator.itemWidth, 0u);
  MEASUREITEMSTRUCT image = measure(0), plain = measure(1);
  EXPECT_EQ((int)image.itemHeight, std::max(23, menuHeight));
  EXPECT_GE((int)plain.itemHeight, menuHeight);
  // Two image columns, the text and 6, less the check mark's width.
  EXPECT_GT((int)image.itemWidth, 2 * 23 - GetSystemMetrics(SM_CXMENUCHECK) + 6 + 40);
  EXPECT_GT(image.itemWidth, plain.itemWidth);  // the longer text with its keys
}

TEST_F(Menus, DrawingImagesAndCheckMarks) {
  open();
  const int w = 160, h = 24;
  COLORREF menuColour = GetSysColor(COLOR_MENU);
  // Without an image a check mark shows in the image column, only when checked.
  EXPECT_GT(columnPixelsNot(draw(1, ODS_CHECKED, w, h), w, menuColour), 20);
  EXPECT_EQ(columnPixelsNot(draw(1, 0, w, h), w, menuColour), 0);
  // The command's image; grayed it is drawn otherwise.
  std::vector<COLORREF> enabled = draw(0, 0, w, h), grayed = draw(0, ODS_GRAYED, w, h);
  EXPECT_GT(columnPixelsNot(enabled, w, menuColour), 20);
  EXPECT_GT(columnPixelsNot(grayed, w, menuColour), 20);
  EXPECT_NE(enabled, grayed);
  // Selected: the text area takes (a gradient of) the highlight colour.
  std::vector<COLORREF> selected = draw(4, ODS_SELECTED, w, h);
  EXPECT_NE(selected[h / 2 * w + w - 30], menuColour);
  EXPECT_EQ(draw(4, 0, w, h)[h / 2 * w + w - 30], menuColour);
  // A refused bitmap leaves the images as they were.
  EXPECT_EQ(menuLoadImages(9999), 0);
  EXPECT_EQ(draw(0, 0, w, h), enabled);
}

TEST_F(Menus, MenuCharacters) {
  open();
  auto answer = [&](char c) { return (DWORD)SendMessageA(owner, WM_MENUCHAR, MAKEWPARAM(c, MF_POPUP), (LPARAM)menu); };
  auto highlight = [&](int pos) {
    for (int i = 0; i < 6; i++) {
      MENUITEMINFOA info;
      std::memset(&info, 0, sizeof info);
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE;
      GetMenuItemInfoA(menu, i, TRUE, &info);
      info.fState = i == pos ? (info.fState | MFS_HILITE) : (info.fState & ~(UINT)MFS_HILITE);
      SetMenuItemInfoA(menu, i, TRUE, &info);
    }
  };
  EXPECT_EQ(answer('k'), (DWORD)MAKELRESULT(1, MNC_EXECUTE));  // one item: chosen
  EXPECT_EQ(answer('O'), (DWORD)MAKELRESULT(0, MNC_EXECUTE));  // without regard to case
  EXPECT_EQ(answer('l'), (DWORD)MAKELRESULT(5, MNC_EXECUTE));  // "&&" is no mnemonic
  EXPECT_EQ(answer('f'), (DWORD)MAKELRESULT(3, MNC_SELECT));   // two items: the first
  highlight(3);
  EXPECT_EQ(answer('F'), (DWORD)MAKELRESULT(4, MNC_SELECT));  // the next after the highlight
  highlight(4);
  EXPECT_EQ(answer('f'), (DWORD)MAKELRESULT(3, MNC_SELECT));  // none after it: the first
  EXPECT_EQ(HIWORD(answer('z')), MNC_IGNORE);                 // none: the default answer
  // The loop's own word on the highlighted item counts too.
  highlight(-1);
  SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(40102, MF_GRAYED), (LPARAM)menu);
  EXPECT_EQ(answer('f'), (DWORD)MAKELRESULT(4, MNC_SELECT));
}

// In the menu loop: the shared letter moves the highlight between its items and runs neither;
// the items are plain strings again after it.
TEST_F(Menus, SharedMnemonicMovesTheHighlightInTheMenuLoop) {
  ShowWindow(owner, SW_SHOW);
  SetFocus(owner);
  w32RunUntilIdle();
  // A menu loop that does not end by the keys is closed after a minute.
  UINT_PTR ceiling = SetTimer(NULL, 0, 60000, &endMenu);
  for (UINT k : {(UINT)'F', (UINT)'F', (UINT)'F', (UINT)VK_ESCAPE}) {
    w32InjectKey(k, TRUE);
    w32InjectKey(k, FALSE);
  }
  gSelected.clear();
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 100, 100, owner, NULL), 0);
  KillTimer(NULL, ceiling);
  w32RunUntilIdle();
  EXPECT_EQ(gSelected, (std::vector<int>{40102, 40501, 40102}));
  for (UINT m : gSeen) EXPECT_NE(m, (UINT)WM_COMMAND);
  EXPECT_FALSE(itemAt(menu, 0).type & MFT_OWNERDRAW);
  EXPECT_EQ(itemAt(menu, 0).text, "&Open...\tShift+F2, Ctrl+O");
}

}  // namespace
