// The small routines every deliverable shares: strings, numbers read from dialog controls, the
// gradient fill and the hot-track line (pixels of a memory DC), centring a window, the product's
// message box with its centring hook, and the error dialog 101.
#include <orbin.h>
#include <windows.h>
#include <w32/testhooks.h>

#include "zqtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string str(const RECT& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}

POINT centre(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND popup(int x, int y, int cx, int cy, DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE) {
  return CreateWindowExA(0, "STATIC", "", style, x, y, cx, cy, NULL, NULL, NULL, NULL);
}

TEST(OrbinHelpers, Strings) {
  struct Skip {
    const char* text;
    int skipped;
  } skips[] = {{"", 0}, {"abc", 0}, {" \t\r x", 4}, {" \n x", 1}, {"\t\t", 2}};
  for (const Skip& s : skips) {
    std::string t = s.text;
    EXPECT_EQ(ManAuxSkipWhiteSpaces(&t[0]), &t[0] + s.skipped) << s.text;
  }
  EXPECT_EQ(ManAuxSkipWhiteSpaces(nullptr), nullptr);

  struct Strip {
    const char* path;
    const char* name;
  } strips[] = {{"c:\\dir/sub\\name.zq", "name.zq"}, {"c:\\dir\\sub/name.zq", "name.zq"}, {"name.zq", "name.zq"},
                {"dir/", ""}, {"", ""}};
  for (const Strip& s : strips) {
    std::string t = s.path;
    LPSTR name = ManAuxStripPath(&t[0]);
    EXPECT_STREQ(name, s.name) << s.path;
  }
  std::string plain = "name.zq";
  EXPECT_EQ(ManAuxStripPath(&plain[0]), &plain[0]);  // at its start
  EXPECT_EQ(ManAuxStripPath(nullptr), nullptr);

  struct Cmp {
    const char *a, *b;
    int sign;
  } cmps[] = {{nullptr, "", 0},  {"", nullptr, 0},     {nullptr, nullptr, 0}, {"ABC", "abc", 0},
              {"abc", "abd", -1}, {"abd", "ABC", 1},   {"ab", "abc", -1},     {nullptr, "a", -1},
              {"Zq", "zQ", 0},    {"\xE9", "\xE9", 0}};
  for (const Cmp& c : cmps) {
    int r = ManAuxStrcmpi(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "(null)") << " " << (c.b ? c.b : "(null)");
  }

  std::string mixed = "Mixed Case 12_x";
  EXPECT_EQ(ManAuxToUpperStr(&mixed[0]), 0);
  EXPECT_EQ(mixed, "MIXED CASE 12_X");
  EXPECT_EQ(ManAuxToLowerStr(&mixed[0]), 0);
  EXPECT_EQ(mixed, "mixed case 12_x");
  EXPECT_EQ(ManAuxToUpperStr(nullptr), 0);
}

// Numbers typed into a dialog's edit control.
TEST(OrbinHelpers, NumbersFromControls) {
  HWND dialog = popup(0, 0, 200, 100, WS_POPUP);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 20, dialog, (HMENU)100, NULL, NULL);
  ASSERT_TRUE(edit);
  struct Case {
    const char* text;
    int hexOk;
    DWORD hex;
    int decOk;
    int dec;
  } cases[] = {
      {" 0x1F", 1, 31, 0, 0},
      {" 0X1F", 0, 0, 0, 0},  // only a lower-case x
      {"", 1, 0, 1, 0},       // an empty control is 0
      {"ff", 1, 255, 0, 0},
      {"\t0xDeadBeef", 1, 0xDEADBEEF, 0, 0},
      {"123456789", 1, 0x23456789u, 1, 123456789},  // modulo 2^32
      {" -12", 0, 0, 1, -12},
      {"12 abc", 0, 0, 1, 12},  // decimal digits end at a blank
      {"1a", 1, 0x1A, 0, 0},    // a digit and a letter: not decimal
      {"12 ", 0, 0, 1, 12},
      {"-", 0, 0, 1, 0},
      {"0x", 1, 0, 0, 0},
      {"4294967297", 1, 0x94967297u, 1, 1},
      {"1 2", 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SetWindowTextA(edit, c.text);
    DWORD hex = 0xAAAA;
    int dec = 0x5555;
    EXPECT_EQ(ManAuxGetHexNumber(dialog, 100, &hex), c.hexOk) << "'" << c.text << "'";
    EXPECT_EQ(hex, c.hexOk ? c.hex : 0xAAAAu) << "'" << c.text << "' (unchanged on failure)";
    EXPECT_EQ(ManAuxGetDecNumber(dialog, 100, &dec), c.decOk) << "'" << c.text << "'";
    EXPECT_EQ(dec, c.decOk ? c.dec : 0x5555) << "'" << c.text << "' (unchanged on failure)";
  }
  // A control that does not exist: the system reports an error.
  DWORD hex = 7;
  int dec = 7;
  EXPECT_EQ(ManAuxGetHexNumber(dialog, 555, &hex), 0);
  EXPECT_EQ(ManAuxGetDecNumber(dialog, 555, &dec), 0);
  // At most 40 characters are read.
  SetWindowTextA(edit, (std::string(39, '0') + "12").c_str());
  EXPECT_EQ(ManAuxGetDecNumber(dialog, 100, &dec), 1);
  EXPECT_EQ(dec, 1);
  DestroyWindow(dialog);
}

// A memory DC of w x h pixels, white.
struct Canvas {
  HDC dc;
  HBITMAP bmp, old;
  Canvas(int w, int h) {
    HDC screen = GetDC(NULL);
    dc = CreateCompatibleDC(screen);
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(NULL, screen);
    old = static_cast<HBITMAP>(SelectObject(dc, bmp));
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

// Each row of the gradient, from a lighter shade at the top toward a darker one.
TEST(OrbinHelpers, GradientRows) {
  struct Case {
    COLORREF colour;
    int height;
    std::vector<COLORREF> rows;
  } cases[] = {
      {RGB(200, 100, 0), 4, {RGB(255, 150, 0), RGB(228, 131, 0), RGB(202, 112, 0), RGB(176, 93, 0)}},
      {RGB(100, 170, 171), 2, {RGB(150, 254, 255), RGB(112, 190, 191)}},
      {RGB(0, 0, 0), 3, {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)}},
      {RGB(255, 255, 255), 1, {RGB(255, 255, 255)}},
  };
  for (const Case& c : cases) {
    Canvas canvas(10, 8);
    ASSERT_GT(GetDeviceCaps(canvas.dc, BITSPIXEL), 15);
    RECT r = {2, 1, 8, 1 + c.height};
    ManAuxFillGradientRect(canvas.dc, &r, c.colour);
    for (int i = 0; i < c.height; i++)
      for (int x : {2, 7}) EXPECT_EQ(GetPixel(canvas.dc, x, 1 + i), c.rows[i]) << "row " << i << " x " << x;
    for (POINT p : {POINT{1, 1}, POINT{8, 1}, POINT{4, 0}, POINT{4, 1 + c.height}})
      EXPECT_EQ(GetPixel(canvas.dc, p.x, p.y), RGB(255, 255, 255)) << p.x << "," << p.y;  // outside
  }
  Canvas canvas(4, 4);
  RECT r = {0, 0, 4, 4};
  ManAuxFillRect(canvas.dc, &r, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(1, 2, 3));
}

// The hot-track line runs along the top from right - 1 toward left + 1, with the selected pen.
TEST(OrbinHelpers, HottrackLine) {
  Canvas canvas(12, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(canvas.dc, pen);
  RECT r = {1, 1, 10, 3};
  ManAuxDrawHottrack(canvas.dc, &r);
  std::string row;
  for (int x = 0; x < 12; x++) row += GetPixel(canvas.dc, x, 1) == RGB(255, 0, 0) ? 'x' : '.';
  EXPECT_EQ(row, "...xxxxxxx..");
  for (int x = 0; x < 12; x++) EXPECT_EQ(GetPixel(canvas.dc, x, 2), RGB(255, 255, 255)) << x;
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(OrbinHelpers, CentreAWindowOnAnother) {
  HWND ref = popup(100, 50, 400, 300);
  HWND w = popup(0, 0, 100, 60);
  ASSERT_TRUE(HelpCenterWindow(w, ref));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(str(r), str(RECT{250, 170, 350, 230}));
  // A child window is placed in its parent's client area.
  HWND c = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, ref, NULL, NULL, NULL);
  ASSERT_TRUE(HelpCenterWindow(c, ref));
  POINT a = centre(c), b = centre(ref);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_FALSE(HelpCenterWindow(w, NULL));
  DestroyWindow(w);
  DestroyWindow(ref);
}

// The message box, answered by the test hook; inside it a window is activated as the box would
// be: the centring hook (when it is there) puts it on the owner's centre.
struct BoxSeen {
  std::string text, caption;
  UINT type = 0;
  HWND owner = nullptr;
  POINT probeCentre{};
};
BoxSeen gBox;
int boxHook(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  gBox.owner = owner;
  gBox.text = text;
  gBox.caption = caption ? caption : "";
  gBox.type = type;
  HWND probe = popup(0, 0, 120, 40, WS_POPUP | WS_CAPTION);
  ShowWindow(probe, SW_SHOW);
  SetActiveWindow(probe);
  gBox.probeCentre = centre(probe);
  DestroyWindow(probe);
  return IDNO;
}

TEST(OrbinHelpers, MessageBoxCentresOnItsOwner) {
  w32SetMessageBoxHook(boxHook);
  HWND owner = popup(200, 100, 400, 300);
  struct Case {
    const char* what;
    bool minimised;
    bool centred;
  } cases[] = {{"a normal owner", false, true}, {"a minimised owner", true, false}, {"again normal", false, true}};
  for (const Case& c : cases) {
    ShowWindow(owner, c.minimised ? SW_MINIMIZE : SW_RESTORE);
    POINT expect = centre(owner);
    gBox = BoxSeen{};
    EXPECT_EQ(ManAuxMsgBox(owner, MB_YESNO | MB_ICONQUESTION, "Save %s (%d bytes)?", "a.zq", 12), IDNO) << c.what;
    EXPECT_EQ(gBox.text, "Save a.zq (12 bytes)?");
    EXPECT_EQ(gBox.caption, "Zoquel");
    EXPECT_EQ(gBox.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(gBox.owner, owner);
    if (c.centred) {
      EXPECT_EQ(gBox.probeCentre.x, expect.x) << c.what;
      EXPECT_EQ(gBox.probeCentre.y, expect.y) << c.what;
    } else {
      EXPECT_EQ(gBox.probeCentre.x, 60) << c.what;  // where it was made
      EXPECT_EQ(gBox.probeCentre.y, 20) << c.what;
    }
  }
  // The hook is gone once the box has closed.
  HWND later = popup(0, 0, 120, 40, WS_POPUP | WS_CAPTION);
  ShowWindow(later, SW_SHOW);
  SetActiveWindow(later);
  EXPECT_EQ(centre(later).x, 60);
  DestroyWindow(later);
  // Without an owner.
  gBox = BoxSeen{};
  EXPECT_EQ(ManAuxMsgBox(NULL, MB_OK, "%s", "plain"), IDNO);
  EXPECT_EQ(gBox.probeCentre.x, 60);
  w32SetMessageBoxHook(NULL);
  DestroyWindow(owner);
}

// Boxes of two threads that overlap (the first closes while the second is up): each thread's
// centring ends with its own box, and nothing is left to centre a later window.
HANDLE gFirstUp, gSecondUp, gFirstClosed;
int overlapHook(HWND, LPCSTR text, LPCSTR, UINT) {
  if (std::string(text) == "first") {
    SetEvent(gFirstUp);
    WaitForSingleObject(gSecondUp, 60000);
  } else {
    SetEvent(gSecondUp);
    WaitForSingleObject(gFirstClosed, 60000);
  }
  return IDOK;
}

TEST(OrbinHelpers, MessageBoxesOfTwoThreadsKeepTheirOwnCentring) {
  gFirstUp = CreateEventA(NULL, FALSE, FALSE, NULL);
  gSecondUp = CreateEventA(NULL, FALSE, FALSE, NULL);
  gFirstClosed = CreateEventA(NULL, FALSE, FALSE, NULL);
  w32SetMessageBoxHook(overlapHook);
  HWND owner = popup(200, 100, 400, 300);
  std::thread other([owner] {
    WaitForSingleObject(gFirstUp, 60000);
    ManAuxMsgBox(owner, MB_OK, "%s", "second");
    // A window of this thread after its box: where it was made.
    HWND probe = popup(0, 0, 120, 40, WS_POPUP | WS_CAPTION);
    ShowWindow(probe, SW_SHOW);
    SetActiveWindow(probe);
    EXPECT_EQ(centre(probe).x, 60);
    DestroyWindow(probe);
  });
  EXPECT_EQ(ManAuxMsgBox(owner, MB_OK, "%s", "first"), IDOK);
  SetEvent(gFirstClosed);
  other.join();
  HWND later = popup(0, 0, 120, 40, WS_POPUP | WS_CAPTION);
  ShowWindow(later, SW_SHOW);
  SetActiveWindow(later);
  EXPECT_EQ(centre(later).x, 60);
  DestroyWindow(later);
  w32SetMessageBoxHook(NULL);
  DestroyWindow(owner);
  for (HANDLE h : {gFirstUp, gSecondUp, gFirstClosed}) CloseHandle(h);
}

// The error dialog: its text, centred on the main window, closed by OK or Cancel, the focus
// given back.
TEST(OrbinHelpers, ErrorDialog) {
  HWND main = popup(100, 80, 600, 400);
  HelpInit(main);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, main, NULL, NULL, NULL);
  SetActiveWindow(main);
  SetFocus(edit);
  ASSERT_EQ(GetFocus(), edit);
  struct Case {
    const char* what;
    std::function<void()> show;
    const char* text;
    int button;
  } cases[] = {
      {"HelpShowError, OK", [] { HelpShowError(-414); }, "-414", IDOK},
      {"HelpDbgShowError, Cancel", [] { HelpDbgShowError("vesk.cpp", 12, "bad node", 345); },
       "vesk.cpp [12] bad node line:345", IDCANCEL},
  };
  for (const Case& c : cases) {
    std::string seen, caption;
    POINT dialogCentre{};
    RECT button{}, text{}, mapped{};
    int buttonId = 0;
    zqtest::ModalDriver driver([&](HWND dialog) {
      if (!dialog || dialog == main) return false;
      char buf[256] = "";
      GetDlgItemTextA(dialog, 40000, buf, sizeof buf);
      seen = buf;
      GetWindowTextA(dialog, buf, sizeof buf);
      caption = buf;
      dialogCentre = centre(dialog);
      HWND ok = GetDlgItem(dialog, IDOK);
      buttonId = ok ? GetDlgCtrlID(ok) : 0;
      GetWindowRect(ok, &button);
      MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&button), 2);
      GetWindowRect(GetDlgItem(dialog, 40000), &text);
      MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&text), 2);
      mapped = {15, 85, 15 + 50, 85 + 14};
      MapDialogRect(dialog, &mapped);
      PostMessageA(dialog, WM_COMMAND, c.button, 0);
      return true;
    });
    c.show();
    EXPECT_TRUE(driver.done()) << c.what;
    EXPECT_FALSE(driver.timedOut()) << c.what;
    EXPECT_EQ(seen, c.text) << c.what;
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(buttonId, IDOK);
    EXPECT_EQ(str(button), str(mapped));
    EXPECT_LT(text.left, text.right);
    POINT m = centre(main);
    EXPECT_LE(std::abs(dialogCentre.x - m.x), 1) << c.what;
    EXPECT_LE(std::abs(dialogCentre.y - m.y), 1) << c.what;
    EXPECT_EQ(GetFocus(), edit) << c.what;
  }
  HelpInit(NULL);
  DestroyWindow(main);
}

TEST(OrbinHelpers, BuildNumber) { EXPECT_EQ(OrbinGetBuildNumber(), 30); }

}  // namespace
