// The toolbar driven by its messages and by injected clicks, checked by its button rectangles,
// states and the notifications its parent gets: the table of messages and states, states posted
// from another thread, images with their transparent grey, drop-down buttons, hot tracking,
// Alt+drag to move and to delete a button, the tooltip's text request, painting into a DC the
// caller gives, and the customise dialog driven through the test interface.
#include "comctl_fixture.h"
#include <zqtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using comctl_test::Parent;

std::string toolbarWord(const NMHDR* nm) {
  auto* tb = reinterpret_cast<const NMTOOLBARA*>(nm);
  switch (nm->code) {
    case TBN_BEGINDRAG: return "begindrag " + std::to_string(tb->iItem);
    case TBN_ENDDRAG: return "enddrag " + std::to_string(tb->iItem);
    case TBN_QUERYINSERT: return "queryinsert " + std::to_string(tb->iItem);
    case TBN_QUERYDELETE: return "querydelete " + std::to_string(tb->iItem);
    case TBN_TOOLBARCHANGE: return "change";
    case TBN_DROPDOWN: return "dropdown " + std::to_string(tb->iItem);
    case TBN_BEGINADJUST: return "beginadjust";
    case TBN_ENDADJUST: return "endadjust";
    case TBN_INITCUSTOMIZE: return "init";
    case TBN_RESET: return "reset";
    case TBN_CUSTHELP: return "help";
    case TBN_GETBUTTONINFOA: return "info " + std::to_string(tb->iItem);
    case TBN_HOTITEMCHANGE: {
      auto* h = reinterpret_cast<const NMTBHOTITEM*>(nm);
      return "hot " + std::to_string(h->idOld) + ">" + std::to_string(h->idNew) + " " + std::to_string(h->dwFlags);
    }
    default: return "";
  }
}

TBBUTTON button(int image, int cmd, BYTE state = TBSTATE_ENABLED, BYTE style = BTNS_BUTTON, INT_PTR text = -1) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = cmd;
  b.fsState = state;
  b.fsStyle = style;
  b.iString = text;
  return b;
}

TBBUTTON separator() { return button(0, 0, 0, BTNS_SEP); }

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr DWORD kRedPixel = 0xFF0000, kGreenPixel = 0x00FF00;

// A strip of n 16 x 15 images: each red on the left half and the button-face grey on the right.
HBITMAP strip(int n) {
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 16 * n, 15);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bm);
  HBRUSH red = CreateSolidBrush(kRed), grey = CreateSolidBrush(RGB(192, 192, 192));
  for (int i = 0; i < n; i++) {
    RECT l{16 * i, 0, 16 * i + 8, 15}, r{16 * i + 8, 0, 16 * i + 16, 15};
    FillRect(mem, &l, red);
    FillRect(mem, &r, grey);
  }
  DeleteObject(red);
  DeleteObject(grey);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return bm;
}

class Toolbar : public comctl_test::ComctlTest {
 protected:
  void SetUp() override {
    ComctlTest::SetUp();
    Parent::describe = toolbarWord;
    Parent::hook = [this](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
      if (m == WM_COMMAND) commands.push_back((h == parent ? "" : "other ") + std::to_string(LOWORD(wp)));
      if (m == WM_ERASEBKGND && greenBackground) {
        RECT all{-1000, -1000, 3000, 3000};
        HBRUSH g = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(reinterpret_cast<HDC>(wp), &all, g);
        DeleteObject(g);
        *r = 1;
        return true;
      }
      return false;
    };
  }
  void TearDown() override {
    if (bitmap) DeleteObject(bitmap);
    ComctlTest::TearDown();
  }
  // A toolbar of the parent made by CreateToolbarEx with images from strip(4), or with the two
  // of bitmap 501 of the program's resources.
  HWND create(DWORD style, std::vector<TBBUTTON> buttons, DWORD exStyle = 0, bool fromResource = false) {
    bitmap = fromResource ? nullptr : strip(4);
    HINSTANCE module = fromResource ? GetModuleHandleA(nullptr) : nullptr;
    UINT_PTR id = fromResource ? 501 : reinterpret_cast<UINT_PTR>(bitmap);
    HWND tb = CreateToolbarEx(parent, WS_VISIBLE | CCS_NODIVIDER | style, 77, fromResource ? 2 : 4, module, id,
                              buttons.data(), static_cast<int>(buttons.size()), 24, 22, 16, 15, sizeof(TBBUTTON));
    EXPECT_NE(tb, nullptr);
    DeleteObject(bitmap);
    bitmap = nullptr;
    if (!tb) return nullptr;
    SendMessageA(tb, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    if (exStyle) SendMessageA(tb, TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(exStyle));
    SendMessageA(tb, TB_AUTOSIZE, 0, 0);
    w32RunUntilIdle();
    Parent::trace.clear();
    commands.clear();
    return tb;
  }
  static RECT item(HWND tb, int i) {
    RECT r{};
    EXPECT_TRUE(SendMessageA(tb, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) << i;
    return r;
  }
  static std::vector<int> commandsOf(HWND tb) {
    std::vector<int> out;
    int n = static_cast<int>(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
      TBBUTTON b{};
      EXPECT_TRUE(SendMessageA(tb, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)));
      out.push_back((b.fsStyle & BTNS_SEP) ? -1 : b.idCommand);
    }
    return out;
  }
  HBITMAP bitmap = nullptr;
  bool greenBackground = false;
  std::vector<std::string> commands;
};

// The messages a program steers a toolbar with, in order, each with the answer it must give.
TEST_F(Toolbar, MessagesAndStates) {
  HWND tb = create(TBSTYLE_FLAT, {button(0, 1), separator(), button(1, 2, TBSTATE_ENABLED, BTNS_CHECK),
                                  button(2, 3, 0), button(3, 4, TBSTATE_ENABLED | TBSTATE_CHECKED)});
  ASSERT_NE(tb, nullptr);
  struct Step {
    const char* what;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT want;
  } steps[] = {
      {"count", TB_BUTTONCOUNT, 0, 0, 5},
      {"index of 3", TB_COMMANDTOINDEX, 3, 0, 3},
      {"index of an unknown command", TB_COMMANDTOINDEX, 99, 0, -1},
      {"state", TB_GETSTATE, 1, 0, TBSTATE_ENABLED},
      {"state of a checked button", TB_GETSTATE, 4, 0, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"state of an unknown command", TB_GETSTATE, 99, 0, -1},
      {"disabled", TB_ISBUTTONENABLED, 3, 0, 0},
      {"enable", TB_ENABLEBUTTON, 3, TRUE, TRUE},
      {"enabled", TB_ISBUTTONENABLED, 3, 0, 1},
      {"check", TB_CHECKBUTTON, 2, TRUE, TRUE},
      {"checked", TB_ISBUTTONCHECKED, 2, 0, 1},
      {"uncheck", TB_CHECKBUTTON, 2, FALSE, TRUE},
      {"unchecked", TB_ISBUTTONCHECKED, 2, 0, 0},
      {"press", TB_PRESSBUTTON, 1, TRUE, TRUE},
      {"pressed", TB_ISBUTTONPRESSED, 1, 0, 1},
      {"hide", TB_HIDEBUTTON, 4, TRUE, TRUE},
      {"hidden", TB_ISBUTTONHIDDEN, 4, 0, 1},
      {"indeterminate", TB_INDETERMINATE, 1, TRUE, TRUE},
      {"is indeterminate", TB_ISBUTTONINDETERMINATE, 1, 0, 1},
      {"set a state", TB_SETSTATE, 1, TBSTATE_ENABLED | TBSTATE_CHECKED, TRUE},
      {"the state set", TB_GETSTATE, 1, 0, TBSTATE_ENABLED | TBSTATE_CHECKED},
      {"set an unknown command's state", TB_SETSTATE, 99, TBSTATE_ENABLED, FALSE},
      {"enable an unknown command", TB_ENABLEBUTTON, 99, TRUE, FALSE},
      {"button size", TB_GETBUTTONSIZE, 0, 0, MAKELONG(24, 22)},
      {"extended style", TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS, 0},
      {"extended style read", TB_GETEXTENDEDSTYLE, 0, 0, TBSTYLE_EX_DRAWDDARROWS},
      {"no hot button", TB_GETHOTITEM, 0, 0, -1},
      {"delete an unknown index", TB_DELETEBUTTON, 9, 0, FALSE},
      {"move to an unknown index", TB_MOVEBUTTON, 0, 9, FALSE},
      {"delete", TB_DELETEBUTTON, 1, 0, TRUE},
      {"one less", TB_BUTTONCOUNT, 0, 0, 4},
  };
  for (const Step& s : steps) EXPECT_EQ(SendMessageA(tb, s.msg, s.wp, s.lp), s.want) << s.what;
  EXPECT_EQ(SendMessageA(tb, TB_GETSTYLE, 0, 0) & (TBSTYLE_FLAT | CCS_NODIVIDER), TBSTYLE_FLAT | CCS_NODIVIDER);
  EXPECT_TRUE(Parent::trace.empty()) << "no notifications for what the program did: " << Parent::trace[0];
}

// Buttons sit side by side from the left, separators 8 wide (or their iBitmap), hidden buttons
// take no room; the hit test, the rectangles by index and by command, the size of all of them;
// auto-size buttons in the list style are as wide as their text, which the accelerator finds.
TEST_F(Toolbar, LayoutHitTestAndTexts) {
  HWND tb = create(0, {button(0, 1), separator(), button(1, 2), button(2, 3, TBSTATE_ENABLED | TBSTATE_HIDDEN),
                       button(3, 4), button(12, 0, 0, BTNS_SEP)});
  ASSERT_NE(tb, nullptr);
  RECT r0 = item(tb, 0), r1 = item(tb, 1), r2 = item(tb, 2), r4 = item(tb, 4), r5 = item(tb, 5);
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r0.top, 0);
  EXPECT_EQ(r0.right - r0.left, 24);
  EXPECT_EQ(r0.bottom - r0.top, 22);
  EXPECT_EQ(r1.left, 24);
  EXPECT_EQ(r1.right - r1.left, 8);
  EXPECT_EQ(r2.left, 32);
  EXPECT_EQ(r4.left, 56) << "the hidden button takes no room";
  EXPECT_EQ(r5.right - r5.left, 12) << "a separator as wide as its iBitmap";
  RECT hidden{};
  EXPECT_FALSE(SendMessageA(tb, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&hidden)));
  EXPECT_FALSE(SendMessageA(tb, TB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&hidden)));
  RECT byCommand{};
  EXPECT_TRUE(SendMessageA(tb, TB_GETRECT, 4, reinterpret_cast<LPARAM>(&byCommand)));
  EXPECT_TRUE(EqualRect(&byCommand, &r4));
  SIZE all{};
  EXPECT_TRUE(SendMessageA(tb, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(all.cx, r5.right);
  EXPECT_EQ(all.cy, 22);
  POINT onButton = centre(r2), onSep = centre(r1), beyond{r5.right + 50, 5};
  EXPECT_EQ(SendMessageA(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onButton)), 2);
  EXPECT_EQ(SendMessageA(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onSep)), -2);
  EXPECT_LT(SendMessageA(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&beyond)), 0);
  RECT wr, pr;
  GetWindowRect(tb, &wr);
  GetClientRect(parent, &pr);
  EXPECT_EQ(wr.right - wr.left, pr.right) << "TB_AUTOSIZE takes the parent's width";

  // Texts: TB_ADDSTRING's strings by index, or a pointer; list style with auto-size buttons.
  HWND menu = create(TBSTYLE_LIST | TBSTYLE_FLAT, {});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(SendMessageA(menu, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>("&File\0&Edit\0")), 0);
  EXPECT_EQ(SendMessageA(menu, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>("&Help\0")), 2);
  static char project[] = "&Project";
  TBBUTTON texts[] = {button(-2, 10, TBSTATE_ENABLED, BTNS_AUTOSIZE, 0),
                      button(-2, 11, TBSTATE_ENABLED, BTNS_AUTOSIZE, 1),
                      button(-2, 12, TBSTATE_ENABLED, BTNS_AUTOSIZE, reinterpret_cast<INT_PTR>(project)),
                      button(-2, 13, TBSTATE_ENABLED, BTNS_AUTOSIZE, 2)};
  EXPECT_TRUE(SendMessageA(menu, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(texts)));
  char buf[32] = "";
  EXPECT_EQ(SendMessageA(menu, TB_GETBUTTONTEXTA, 12, reinterpret_cast<LPARAM>(buf)), 8);
  EXPECT_STREQ(buf, "&Project");
  RECT e = item(menu, 1), p = item(menu, 2);
  EXPECT_GT(p.right - p.left, e.right - e.left) << "auto-size buttons as wide as their texts";
  EXPECT_LT(e.right - e.left, 40);
  struct Key {
    UINT ch;
    BOOL found;
    UINT id;
  } keys[] = {{'f', TRUE, 10}, {'E', TRUE, 11}, {'p', TRUE, 12}, {'h', TRUE, 13}, {'x', FALSE, 0}, {'i', FALSE, 0}};
  for (const Key& k : keys) {
    UINT id = 0;
    EXPECT_EQ(SendMessageA(menu, TB_MAPACCELERATORA, k.ch, reinterpret_cast<LPARAM>(&id)), k.found) << char(k.ch);
    EXPECT_EQ(id, k.id) << char(k.ch);
  }
}

// Insert, get, move; TBBUTTONINFO by command and by index; records of an older, shorter size.
TEST_F(Toolbar, ButtonsAndButtonInfo) {
  HWND tb = create(0, {button(0, 1), button(1, 2), button(2, 3)});
  ASSERT_NE(tb, nullptr);
  TBBUTTON b = button(3, 9, TBSTATE_ENABLED, BTNS_CHECK);
  b.dwData = 1234;
  EXPECT_TRUE(SendMessageA(tb, TB_INSERTBUTTONA, 1, reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 9, 2, 3}));
  TBBUTTON got{};
  EXPECT_TRUE(SendMessageA(tb, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.iBitmap, 3);
  EXPECT_EQ(got.fsStyle, BTNS_CHECK);
  EXPECT_EQ(got.dwData, 1234u);
  EXPECT_FALSE(SendMessageA(tb, TB_GETBUTTON, 4, reinterpret_cast<LPARAM>(&got)));
  EXPECT_TRUE(SendMessageA(tb, TB_MOVEBUTTON, 0, 3));
  EXPECT_EQ(commandsOf(tb), (std::vector<int>{9, 2, 3, 1}));
  EXPECT_TRUE(SendMessageA(tb, TB_INSERTBUTTONA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&b)));
  EXPECT_EQ(commandsOf(tb).back(), 9) << "index -1 appends";

  char text[16] = "";
  TBBUTTONINFOA bi{};
  bi.cbSize = sizeof bi;
  bi.dwMask = TBIF_TEXT | TBIF_SIZE | TBIF_IMAGE;
  bi.pszText = const_cast<char*>("Wide text");
  bi.cx = 60;
  bi.iImage = 1;
  EXPECT_TRUE(SendMessageA(tb, TB_SETBUTTONINFOA, 2, reinterpret_cast<LPARAM>(&bi)));
  EXPECT_EQ(item(tb, 1).right - item(tb, 1).left, 60);
  TBBUTTONINFOA rd{};
  rd.cbSize = sizeof rd;
  rd.dwMask = TBIF_TEXT | TBIF_SIZE | TBIF_IMAGE | TBIF_COMMAND | TBIF_STATE | TBIF_STYLE | TBIF_LPARAM;
  rd.pszText = text;
  rd.cchText = 5;
  EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONINFOA, 2, reinterpret_cast<LPARAM>(&rd)), 1) << "the index";
  EXPECT_STREQ(text, "Wide") << "cut to cchText";
  EXPECT_EQ(rd.cx, 60);
  EXPECT_EQ(rd.iImage, 1);
  EXPECT_EQ(rd.idCommand, 2);
  rd.dwMask = TBIF_COMMAND | TBIF_BYINDEX;
  EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONINFOA, 0, reinterpret_cast<LPARAM>(&rd)), 0);
  EXPECT_EQ(rd.idCommand, 9);
  EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONINFOA, 77, reinterpret_cast<LPARAM>(&rd)), -1);
  rd.cbSize = 8;
  EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONINFOA, 9, reinterpret_cast<LPARAM>(&rd)), -1) << "a short record";

  // The buttons of an older record (no dwData, no iString): read with the stride given.
  struct Old {
    int iBitmap, idCommand;
    BYTE fsState, fsStyle, reserved[2];
  } old[2] = {{0, 41, TBSTATE_ENABLED, 0, {0, 0}}, {1, 42, TBSTATE_ENABLED, 0, {0, 0}}};
  HWND tb2 = CreateToolbarEx(parent, WS_VISIBLE, 78, 0, nullptr, 0, reinterpret_cast<LPCTBBUTTON>(old), 2, 0, 0, 0,
                             0, sizeof(Old));
  ASSERT_NE(tb2, nullptr);
  EXPECT_EQ(commandsOf(tb2), (std::vector<int>{41, 42}));
}

// The images of a module's bitmap resource, and TB_ADDBITMAP's of an HBITMAP after them; the
// bitmap's light grey is transparent: a flat toolbar shows its parent's background there.  A
// missing resource fails, and CreateToolbarEx with it.  TB_SETIMAGELIST hands the list back.
TEST_F(Toolbar, ImagesAndTheirTransparentGrey) {
  greenBackground = true;
  HWND tb = create(TBSTYLE_FLAT, {button(0, 1), button(1, 2, 0)}, 0, true);
  ASSERT_NE(tb, nullptr);
  auto il = reinterpret_cast<HIMAGELIST>(SendMessageA(tb, TB_GETIMAGELIST, 0, 0));
  ASSERT_NE(il, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  HBITMAP more = strip(2);
  TBADDBITMAP ab{nullptr, reinterpret_cast<UINT_PTR>(more)};
  EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&ab)), 2);
  EXPECT_EQ(ImageList_GetImageCount(il), 4);
  DeleteObject(more);
  TBADDBITMAP missing{GetModuleHandleA(nullptr), 4711};
  EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&missing)), -1);

  repaint(tb);
  RECT enabled = item(tb, 0), disabled = item(tb, 1);
  auto red = comctl_test::countColour(tb, kRedPixel, enabled);
  EXPECT_EQ(red.first, 8 * 15) << "the red half of the image";
  EXPECT_EQ(red.second, 0) << "a disabled image is not drawn in its colours";
  EXPECT_GE(comctl_test::countColour(tb, kGreenPixel, enabled).first, 8 * 15) << "the grey half shows the parent";
  DWORD shadow = GetSysColor(COLOR_BTNSHADOW);
  DWORD shadowPixel = (GetRValue(shadow) << 16) | (GetGValue(shadow) << 8) | GetBValue(shadow);
  EXPECT_GE(comctl_test::countColour(tb, shadowPixel, disabled).first, 8 * 14) << "the disabled image embossed";

  HIMAGELIST mine = comctl_test::solidImages(RGB(0, 0, 255));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(mine))), il);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(tb, TB_GETIMAGELIST, 0, 0)), mine);
  DestroyWindow(tb);
  ImageList_Destroy(il);  // the caller's now
  EXPECT_EQ(CreateToolbarEx(parent, WS_VISIBLE, 79, 1, missing.hInst, missing.nID, nullptr, 0, 0, 0, 16, 15,
                            sizeof(TBBUTTON)),
            nullptr);
  EXPECT_EQ(FindWindowExA(parent, nullptr, TOOLBARCLASSNAMEA, nullptr), nullptr) << "no toolbar left behind";
  ImageList_Destroy(mine);
}

// WM_PAINT with a DC paints into that DC, after NM_CUSTOMDRAW's CDDS_PREPAINT with it; the
// answer CDRF_SKIPDEFAULT leaves the DC alone, CDRF_NOTIFYPOSTPAINT asks once more after.
TEST_F(Toolbar, PaintsIntoTheCallersDcAfterCustomDraw) {
  HWND tb = create(TBSTYLE_FLAT, {button(0, 1)});
  ASSERT_NE(tb, nullptr);
  struct Case {
    LRESULT answer;
    int redPixels;
    std::vector<DWORD> stages;
  } cases[] = {{CDRF_DODEFAULT, 8 * 15, {CDDS_PREPAINT}},
               {CDRF_SKIPDEFAULT, 0, {CDDS_PREPAINT}},
               {CDRF_NOTIFYPOSTPAINT, 8 * 15, {CDDS_PREPAINT, CDDS_POSTPAINT}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<DWORD> stages;
    HDC seen = nullptr;
    Parent::answer = [&](const NMHDR* nm) -> LRESULT {
      if (nm->code != NM_CUSTOMDRAW || nm->hwndFrom != tb) return 0;
      auto* cd = reinterpret_cast<const NMTBCUSTOMDRAW*>(nm);
      stages.push_back(cd->nmcd.dwDrawStage);
      seen = cd->nmcd.hdc;
      return c.answer;
    };
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof bi.bmiHeader, 100, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    std::memset(bits, 0, 100 * 30 * 4);
    CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongA(tb, GWL_WNDPROC)), tb, WM_PAINT,
                    reinterpret_cast<WPARAM>(mem), 0);
    int red = 0;
    for (int k = 0; k < 100 * 30; k++) red += (static_cast<DWORD*>(bits)[k] & 0xFFFFFF) == kRedPixel;
    EXPECT_EQ(red, c.redPixels);
    EXPECT_EQ(stages, c.stages);
    EXPECT_EQ(seen, mem);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
  }
}

// TB_SETSTATE posted from another thread, many times: the toolbar ends with the last state.
TEST_F(Toolbar, StatesPostedFromAnotherThread) {
  HWND tb = create(0, {button(0, 1), button(1, 2)});
  ASSERT_NE(tb, nullptr);
  std::thread worker([tb] {
    for (int i = 0; i < 200; i++) {
      PostMessageA(tb, TB_SETSTATE, 1, (i & 1) ? TBSTATE_ENABLED : TBSTATE_CHECKED | TBSTATE_ENABLED);
      PostMessageA(tb, TB_SETSTATE, 2, (i & 1) ? 0 : TBSTATE_ENABLED);
    }
  });
  worker.join();
  w32RunUntilIdle();
  EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 1, 0), TBSTATE_ENABLED);
  EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 2, 0), 0);
}

// Clicks: WM_COMMAND to the notify window (TB_SETPARENT moves it), check buttons toggle, a
// group keeps one checked, disabled buttons and a release off the button do nothing.
TEST_F(Toolbar, ClicksCommandsAndCheckButtons) {
  HWND tb = create(0, {button(0, 1), button(1, 2, TBSTATE_ENABLED, BTNS_CHECK), button(2, 3, 0),
                       button(3, 4, TBSTATE_ENABLED, BTNS_CHECKGROUP),
                       button(0, 5, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECKGROUP)});
  ASSERT_NE(tb, nullptr);
  click(tb, centre(item(tb, 0)));
  click(tb, centre(item(tb, 1)));
  EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONCHECKED, 2, 0), 1);
  click(tb, centre(item(tb, 1)));
  EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONCHECKED, 2, 0), 0);
  click(tb, centre(item(tb, 2)));  // disabled
  click(tb, centre(item(tb, 3)));
  EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 4, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
  EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 5, 0), TBSTATE_ENABLED) << "the rest of the group unchecked";
  drag(tb, centre(item(tb, 0)), POINT{centre(item(tb, 0)).x, 200});  // let go elsewhere
  EXPECT_EQ(commands, (std::vector<std::string>{"1", "2", "2", "4"}));

  HWND other = CreateWindowExA(0, "ZqComctlParent", "other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tb, TB_SETPARENT, reinterpret_cast<WPARAM>(other), 0)), parent);
  commands.clear();
  click(tb, centre(item(tb, 0)));
  EXPECT_EQ(commands, (std::vector<std::string>{"other 1"}));
  DestroyWindow(other);
}

// A drop-down button tells TBN_DROPDOWN (the command, the button's rectangle) when pressed: on
// its arrow with DRAWDDARROWS (its face is then an ordinary button), anywhere without; the
// answer TBDDRET_TREATPRESSED makes the press a click.
TEST_F(Toolbar, DropDownButtons) {
  struct Case {
    DWORD exStyle;
    bool onArrow;
    LRESULT answer;
    std::vector<std::string> trace, commands;
  } cases[] = {
      {TBSTYLE_EX_DRAWDDARROWS, true, TBDDRET_DEFAULT, {"dropdown 7"}, {}},
      {TBSTYLE_EX_DRAWDDARROWS, false, TBDDRET_DEFAULT, {}, {"7"}},
      {0, false, TBDDRET_DEFAULT, {"dropdown 7"}, {}},
      {0, false, TBDDRET_NODEFAULT, {"dropdown 7"}, {}},
      {0, false, TBDDRET_TREATPRESSED, {"dropdown 7"}, {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.exStyle) + (c.onArrow ? " arrow " : " face ") + std::to_string(c.answer));
    HWND tb = create(0, {button(0, 6), button(1, 7, TBSTATE_ENABLED, BTNS_DROPDOWN)}, c.exStyle);
    ASSERT_NE(tb, nullptr);
    RECT r = item(tb, 1), told{};
    if (c.exStyle) EXPECT_GT(r.right - r.left, 24) << "room for the arrow";
    Parent::answer = [&](const NMHDR* nm) -> LRESULT {
      if (nm->code != TBN_DROPDOWN) return 0;
      told = reinterpret_cast<const NMTOOLBARA*>(nm)->rcButton;
      EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONPRESSED, 7, 0), 1) << "shown pressed while it drops down";
      return c.answer;
    };
    click(tb, c.onArrow ? POINT{r.right - 3, r.top + 5} : POINT{r.left + 4, r.top + 5});
    EXPECT_EQ(Parent::trace, c.trace);
    EXPECT_EQ(commands, c.commands);
    if (!c.trace.empty()) EXPECT_TRUE(EqualRect(&told, &r));
    EXPECT_EQ(SendMessageA(tb, TB_ISBUTTONPRESSED, 7, 0), 0);
    Parent::answer = nullptr;
    DestroyWindow(tb);
  }
}

// A flat toolbar makes the enabled button under the mouse hot, after asking its parent.
TEST_F(Toolbar, HotTracking) {
  HWND tb = create(TBSTYLE_FLAT, {button(0, 1), button(1, 2), button(2, 3, 0)});
  ASSERT_NE(tb, nullptr);
  mouse(WM_MOUSEMOVE, tb, centre(item(tb, 0)));
  EXPECT_EQ(SendMessageA(tb, TB_GETHOTITEM, 0, 0), 0);
  mouse(WM_MOUSEMOVE, tb, centre(item(tb, 1)));
  EXPECT_EQ(SendMessageA(tb, TB_GETHOTITEM, 0, 0), 1);
  mouse(WM_MOUSEMOVE, tb, centre(item(tb, 2)));  // disabled: none hot
  EXPECT_EQ(SendMessageA(tb, TB_GETHOTITEM, 0, 0), -1);
  Parent::answer = [](const NMHDR* nm) -> LRESULT { return nm->code == TBN_HOTITEMCHANGE; };
  mouse(WM_MOUSEMOVE, tb, centre(item(tb, 0)));
  EXPECT_EQ(SendMessageA(tb, TB_GETHOTITEM, 0, 0), -1) << "the parent refused";
  Parent::answer = nullptr;
  EXPECT_EQ(SendMessageA(tb, TB_SETHOTITEM, 1, 0), -1);
  EXPECT_EQ(SendMessageA(tb, TB_SETHOTITEM, static_cast<WPARAM>(-1), 0), 1);
  const std::string mouseIn = std::to_string(HICF_MOUSE | HICF_ENTERING), mouseOut = std::to_string(HICF_MOUSE | HICF_LEAVING);
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"hot 0>1 " + mouseIn, "hot 1>2 " + std::to_string(HICF_MOUSE),
                                                     "hot 2>0 " + mouseOut, "hot 0>1 " + mouseIn,
                                                     "hot 0>2 " + std::to_string(HICF_ENTERING),
                                                     "hot 2>0 " + std::to_string(HICF_LEAVING)}));
}

// Alt+drag on an adjustable toolbar moves a button onto another's place, or off the toolbar
// deletes it, each when the parent agrees; without Alt a drag is a press.
TEST_F(Toolbar, AltDragMovesAndDeletes) {
  struct Case {
    bool alt, off;
    LRESULT agree;
    std::vector<int> after;
    std::vector<std::string> trace;
  } cases[] = {
      {true, false, TRUE, {2, 3, 1, 4}, {"begindrag 1", "queryinsert 2", "enddrag 1", "change"}},
      {true, false, FALSE, {1, 2, 3, 4}, {"begindrag 1", "queryinsert 2", "enddrag 1"}},
      {true, true, TRUE, {2, 3, 4}, {"begindrag 1", "querydelete 0", "enddrag 1", "change"}},
      {true, true, FALSE, {1, 2, 3, 4}, {"begindrag 1", "querydelete 0", "enddrag 1"}},
      {false, false, TRUE, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alt ? "alt " : "") + (c.off ? "off " : "onto ") + (c.agree ? "agreed" : "refused"));
    HWND tb = create(TBSTYLE_ALTDRAG | CCS_ADJUSTABLE, {button(0, 1), button(1, 2), button(2, 3), button(3, 4)});
    ASSERT_NE(tb, nullptr);
    Parent::answer = [&](const NMHDR* nm) -> LRESULT {
      return nm->code == TBN_QUERYINSERT || nm->code == TBN_QUERYDELETE ? c.agree : 0;
    };
    if (c.alt) w32InjectKey(VK_MENU, TRUE);
    w32RunUntilIdle();
    RECT from = item(tb, 0), onto = item(tb, 2);
    drag(tb, centre(from), c.off ? POINT{centre(from).x, 250} : centre(onto));
    if (c.alt) w32InjectKey(VK_MENU, FALSE);
    w32RunUntilIdle();
    EXPECT_EQ(commandsOf(tb), c.after);
    EXPECT_EQ(Parent::trace, c.trace);
    Parent::answer = nullptr;
    DestroyWindow(tb);
  }
}

// The toolbar's own tooltip asks its notify window for a button's text: TTN_GETDISPINFOA with
// idFrom the command id, answered by a text or a string of a module.
TEST_F(Toolbar, TooltipTextRequest) {
  HWND tb = create(TBSTYLE_TOOLTIPS | TBSTYLE_FLAT, {button(0, 31), separator(), button(1, 32)});
  ASSERT_NE(tb, nullptr);
  HWND tips = reinterpret_cast<HWND>(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 2) << "one tool a button, none for the separator";
  std::vector<UINT_PTR> asked;
  Parent::answer = [&](const NMHDR* nm) -> LRESULT {
    if (nm->code != TTN_GETDISPINFOA) return 0;
    auto* info = const_cast<NMTTDISPINFOA*>(reinterpret_cast<const NMTTDISPINFOA*>(nm));
    asked.push_back(nm->idFrom);
    EXPECT_EQ(nm->hwndFrom, tips);
    std::string s = "Command " + std::to_string(nm->idFrom);
    std::strcpy(info->szText, s.c_str());
    info->lpszText = info->szText;
    return 0;
  };
  for (int cmd : {31, 32}) {
    char buf[80] = "";
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = tb;
    ti.uId = static_cast<UINT_PTR>(cmd);
    ti.lpszText = buf;
    SendMessageA(tips, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(std::string(buf), "Command " + std::to_string(cmd));
  }
  EXPECT_EQ(asked, (std::vector<UINT_PTR>{31, 32}));
  DestroyWindow(tb);
  EXPECT_FALSE(IsWindow(tips)) << "the toolbar's own tooltip goes with it";
}

// ---- the customise dialog -------------------------------------------------------------------

std::vector<std::string> lines(HWND list) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; i++) {
    char buf[128] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

class Customize : public Toolbar {
 protected:
  using Step = std::function<void(const W32ToolbarCustomize&)>;
  // The parent offers commands 1 to 4 ("One" ... "Four"), resets to 1 and 2, agrees to every
  // insert and delete unless refuse says otherwise, and hides Help when hideHelp.
  void SetUp() override {
    Toolbar::SetUp();
    Parent::answer = [this](const NMHDR* nm) -> LRESULT {
      auto* tb = const_cast<NMTOOLBARA*>(reinterpret_cast<const NMTOOLBARA*>(nm));
      static const char* const names[] = {"One", "Two", "Three", "Four"};
      switch (nm->code) {
        case TBN_GETBUTTONINFOA:
          if (tb->iItem < 0 || tb->iItem >= 4) return FALSE;
          tb->tbButton = button(tb->iItem, tb->iItem + 1);
          std::strncpy(tb->pszText, names[tb->iItem], static_cast<size_t>(tb->cchText));
          return TRUE;
        case TBN_INITCUSTOMIZE: return hideHelp ? TBNRF_HIDEHELP : 0;
        case TBN_QUERYINSERT:
        case TBN_QUERYDELETE: return !refuse;
        case TBN_RESET: {
          while (SendMessageA(nm->hwndFrom, TB_DELETEBUTTON, 0, 0)) {
          }
          TBBUTTON b[] = {button(0, 1), button(1, 2)};
          SendMessageA(nm->hwndFrom, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(b));
          return 0;
        }
        default: return 0;
      }
    };
  }
  // Sends TB_CUSTOMIZE (or runs open) while the steps run one a tick with the dialog up.
  void run(std::vector<Step> steps, const std::function<void()>& open) {
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND active) {
      W32ToolbarCustomize d{};
      if (!active || !w32GetToolbarCustomize(GetCurrentThreadId(), &d) || d.hDlg != active) return false;
      if (next < steps.size()) steps[next++](d);
      return next == steps.size();
    });
    open();
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
    EXPECT_FALSE(w32GetToolbarCustomize(0, nullptr)) << "the dialog is gone";
  }
  static void select(HWND list, int i) { SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0); }
  bool hideHelp = true, refuse = false;
};

// Add, Move Down, Remove, Reset and Close, with the lists and the notifications they make.
TEST_F(Customize, AddMoveRemoveResetClose) {
  HWND tb = create(CCS_ADJUSTABLE, {button(0, 1), button(1, 2)});
  ASSERT_NE(tb, nullptr);
  run({[&](const W32ToolbarCustomize& d) {
         EXPECT_EQ(d.hToolbar, tb);
         EXPECT_EQ(lines(d.hAvailable), (std::vector<std::string>{"Separator", "Three", "Four"}));
         EXPECT_EQ(lines(d.hCurrent), (std::vector<std::string>{"One", "Two", ""}));
         EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.hDlg, W32_TBCUSTOMIZE_HELP))) << "TBNRF_HIDEHELP";
         EXPECT_FALSE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_HELP));
         Parent::trace.push_back("--");
         select(d.hAvailable, 1);
         select(d.hCurrent, 1);
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_ADD));
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 3, 2}));
         EXPECT_EQ(lines(d.hAvailable), (std::vector<std::string>{"Separator", "Four"}));
         EXPECT_EQ(lines(d.hCurrent), (std::vector<std::string>{"One", "Three", "Two", ""}));
         select(d.hAvailable, 0);
         select(d.hCurrent, 3);
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_ADD));
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 3, 2, -1})) << "a separator at the end";
       },
       [&](const W32ToolbarCustomize& d) {
         select(d.hCurrent, 0);
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_MOVEDOWN));
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{3, 1, 2, -1}));
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_MOVEUP));  // the selection moved along
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 3, 2, -1}));
         select(d.hCurrent, 2);
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_REMOVE));
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 3, -1}));
         EXPECT_EQ(lines(d.hAvailable), (std::vector<std::string>{"Separator", "Two", "Four"}));
         select(d.hCurrent, 3);  // the empty last line: nothing to remove
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_REMOVE));
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 3, -1}));
       },
       [&](const W32ToolbarCustomize& d) {
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_RESET));
         EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 2}));
         EXPECT_EQ(lines(d.hCurrent), (std::vector<std::string>{"One", "Two", ""}));
         Parent::trace.push_back("--");
         EXPECT_TRUE(w32PressDialogButton(d.hDlg, IDCANCEL));
       }},
      [&] { EXPECT_TRUE(SendMessageA(tb, TB_CUSTOMIZE, 0, 0)); });
  EXPECT_EQ(Parent::trace, (std::vector<std::string>{"beginadjust", "init", "info 0", "info 1", "info 2", "info 3",
                                                     "info 4", "--", "queryinsert 1", "change", "queryinsert 3",
                                                     "change", "change", "change", "querydelete 2", "change", "reset",
                                                     "change", "--", "endadjust"}));
}

// Each line shows its button's image from the toolbar's image list beside its text, a line high
// enough for it; the separator and the empty last line show none.
TEST_F(Customize, LinesShowTheButtonsImages) {
  HWND tb = create(CCS_ADJUSTABLE, {button(0, 1), button(1, 2)});
  ASSERT_NE(tb, nullptr);
  run({[&](const W32ToolbarCustomize& d) {
        struct Case {
          HWND list;
          int line;
          bool image;
        } cases[] = {{d.hAvailable, 0, false}, {d.hAvailable, 1, true}, {d.hCurrent, 0, true},
                     {d.hCurrent, 1, true},    {d.hCurrent, 2, false}};
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.list == d.hAvailable ? "available " : "current ") + std::to_string(c.line));
          UpdateWindow(c.list);
          RECT r{};
          ASSERT_NE(SendMessageA(c.list, LB_GETITEMRECT, static_cast<WPARAM>(c.line), reinterpret_cast<LPARAM>(&r)), LB_ERR);
          EXPECT_GE(r.bottom - r.top, 15);
          HDC dc = GetDC(c.list);
          COLORREF px = GetPixel(dc, r.left + 6, (r.top + r.bottom) / 2);
          ReleaseDC(c.list, dc);
          EXPECT_EQ(px == kRed, c.image) << std::hex << px;
        }
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, IDCANCEL));
      }},
      [&] { EXPECT_TRUE(SendMessageA(tb, TB_CUSTOMIZE, 0, 0)); });
}

// A refused insert or delete changes nothing; Help shows unless hidden and tells TBN_CUSTHELP;
// a double click off the buttons of an adjustable toolbar opens the dialog too.
TEST_F(Customize, RefusedChangesHelpAndDoubleClick) {
  hideHelp = false;
  refuse = true;
  HWND tb = create(CCS_ADJUSTABLE, {button(0, 1), button(1, 2)});
  ASSERT_NE(tb, nullptr);
  RECT last = item(tb, 1);
  POINT off{last.right + 30, 5};
  run({[&](const W32ToolbarCustomize& d) {
        Parent::trace.clear();
        select(d.hAvailable, 1);
        select(d.hCurrent, 0);
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_ADD));
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_REMOVE));
        EXPECT_EQ(commandsOf(tb), (std::vector<int>{1, 2}));
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, W32_TBCUSTOMIZE_HELP));
        EXPECT_EQ(Parent::trace, (std::vector<std::string>{"queryinsert 0", "querydelete 0", "help"}));
        EXPECT_TRUE(w32PressDialogButton(d.hDlg, IDCANCEL));
      }},
      [&] {
        mouse(WM_LBUTTONDOWN, tb, off);
        mouse(WM_LBUTTONUP, tb, off);
        mouse(WM_LBUTTONDOWN, tb, off);  // soon after the first: a double click
        mouse(WM_LBUTTONUP, tb, off);
      });
}

}  // namespace
