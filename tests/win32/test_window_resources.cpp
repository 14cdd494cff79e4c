// Resources: a compiled-in resource tree and a PE module's resource section found by type, name
// and language; string tables, accelerator tables and bitmaps with the 3D colours mapped.
#include <windows.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The modules whose resources come from ui_test.rc: this program, and a resource-only PE DLL
// made from the same script.
std::vector<std::pair<const char*, HMODULE>> modules() {
  std::vector<std::pair<const char*, HMODULE>> out = {{"program", GetModuleHandleA(nullptr)}, {"null", nullptr}};
#ifdef ZQ_PE_FIXTURES
  static HMODULE pe = LoadLibraryExA(ZQ_PE_FIXTURES "/pe_res.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  out.push_back({"pe", pe});
#endif
  return out;
}

TEST(Resources, FoundByTypeAndName) {
  struct Case {
    LPCSTR name, type;
    DWORD size;   // 0: not there
    DWORD error;  // when not there
  } cases[] = {
      {MAKEINTRESOURCEA(101), RT_MENU, 0xFFFFFFFF, 0},
      {"#101", RT_MENU, 0xFFFFFFFF, 0},
      {"NAMED", RT_RCDATA, 5, 0},
      {"named", RT_RCDATA, 5, 0},      // names are compared without regard to case
      {"#10", "NAMED", 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEA(999), RT_MENU, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"OTHER", RT_RCDATA, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(101), RT_BITMAP, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(77), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (auto [label, mod] : modules()) {
    ASSERT_TRUE(mod || !strcmp(label, "null")) << label;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(label) + " " + (IS_INTRESOURCE(c.name) ? std::to_string((uintptr_t)c.name) : c.name));
      SetLastError(0);
      HRSRC r = FindResourceA(mod, c.name, c.type);
      if (!c.size) {
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        continue;
      }
      ASSERT_NE(r, nullptr);
      const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(mod, r)));
      ASSERT_NE(p, nullptr);
      if (c.size != 0xFFFFFFFF) {
        ASSERT_EQ(SizeofResource(mod, r), c.size);
        EXPECT_EQ(0, memcmp(p, "abc\x01\x02", 5));
      }
    }
  }
}

TEST(Resources, LanguageOfFindResourceEx) {
  // windres gives every resource US English (0x409) unless told otherwise.
  EXPECT_NE(FindResourceExA(nullptr, RT_MENU, MAKEINTRESOURCEA(101), 0x409), nullptr);
  EXPECT_NE(FindResourceExA(nullptr, RT_MENU, MAKEINTRESOURCEA(101), 0), nullptr);
  SetLastError(0);
  EXPECT_EQ(FindResourceExA(nullptr, RT_MENU, MAKEINTRESOURCEA(101), 0x407), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_LANG_NOT_FOUND);
}

TEST(Resources, StringTable) {
  struct Case {
    UINT id;
    int room;
    const char* text;
  } cases[] = {
      {1, 64, "one"},          {17, 64, "seventeen"}, {17, 4, "sev"},  // cut to the room, NUL included
      {18, 64, "\x80uro"},     // UTF-16 in the resource, code page 1252 out
      {2, 64, ""},             // an empty slot of a block that exists
      {40, 64, ""},            // a block that does not exist
  };
  for (auto [label, mod] : modules()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(label) + " " + std::to_string(c.id));
      char buf[64];
      memset(buf, 'z', sizeof buf);
      int n = LoadStringA(mod, c.id, buf, c.room);
      EXPECT_EQ(n, (int)strlen(c.text));
      EXPECT_STREQ(buf, c.text);
    }
  }
}

TEST(Resources, AcceleratorTable) {
  for (auto [label, mod] : modules()) {
    SCOPED_TRACE(label);
    HACCEL a = LoadAcceleratorsA(mod, MAKEINTRESOURCEA(102));
    ASSERT_NE(a, nullptr);
    ACCEL keys[8];
    ASSERT_EQ(CopyAcceleratorTableA(a, nullptr, 0), 3);
    ASSERT_EQ(CopyAcceleratorTableA(a, keys, 8), 3);
    struct {
      BYTE virt;
      WORD key, cmd;
    } want[] = {{FVIRTKEY | FCONTROL, 'O', 1001}, {FVIRTKEY, VK_F5, 1002}, {FALT, 'x', 1003}};
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(keys[i].fVirt, want[i].virt) << i;
      EXPECT_EQ(keys[i].key, want[i].key) << i;
      EXPECT_EQ(keys[i].cmd, want[i].cmd) << i;
    }
    EXPECT_TRUE(DestroyAcceleratorTable(a));
    EXPECT_FALSE(DestroyAcceleratorTable(a));
  }
}

std::vector<WPARAM> gCommands;
LRESULT CALLBACK commandProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) gCommands.push_back(wp);
  return DefWindowProcA(h, m, wp, lp);
}

TEST(Resources, TranslateAcceleratorMatchesKeysAndModifiers) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = commandProc;
  wc.lpszClassName = "ZqAccel";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "ZqAccel", "a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  // Built at run time, as the programs that use accelerators do.
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'O', 11}, {FVIRTKEY, VK_F5, 12}, {FVIRTKEY | FSHIFT, VK_F5, 13}, {0, 'q', 14}};
  HACCEL a = CreateAcceleratorTableA(table, 4);
  ASSERT_NE(a, nullptr);
  struct Case {
    UINT ctrl, shift;  // modifier keys held
    UINT msg;
    WPARAM wp;
    WPARAM command;  // 0: not an accelerator
  } cases[] = {
      {1, 0, WM_KEYDOWN, 'O', MAKEWPARAM(11, 1)}, {0, 0, WM_KEYDOWN, 'O', 0},
      {0, 0, WM_KEYDOWN, VK_F5, MAKEWPARAM(12, 1)}, {0, 1, WM_KEYDOWN, VK_F5, MAKEWPARAM(13, 1)},
      {1, 0, WM_KEYDOWN, VK_F5, 0},  // a modifier the entry does not name
      {0, 0, WM_CHAR, 'q', MAKEWPARAM(14, 1)}, {0, 0, WM_CHAR, 'Q', 0}, {0, 0, WM_KEYUP, VK_F5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.msg) + " " + std::to_string(c.wp));
    if (c.ctrl) w32InjectKey(VK_CONTROL, TRUE);
    if (c.shift) w32InjectKey(VK_SHIFT, TRUE);
    w32RunUntilIdle();
    gCommands.clear();
    MSG m{h, c.msg, c.wp, 0, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorA(h, a, &m), c.command ? 1 : 0);
    if (c.command) {
      ASSERT_EQ(gCommands.size(), 1u);
      EXPECT_EQ(gCommands[0], c.command);
    } else {
      EXPECT_TRUE(gCommands.empty());
    }
    if (c.ctrl) w32InjectKey(VK_CONTROL, FALSE);
    if (c.shift) w32InjectKey(VK_SHIFT, FALSE);
    w32RunUntilIdle();
  }
  DestroyAcceleratorTable(a);
  DestroyWindow(h);
}

TEST(Resources, BitmapWithThe3DColoursMapped) {
  // ui_test.bmp, top row: 3D face grey, shadow grey, light grey, red; bottom row: blue, green,
  // (10,20,30), face grey.
  struct Case {
    UINT flags;
    COLORREF top[4], bottom[4];
  } cases[] = {
      {0, {RGB(192, 192, 192), RGB(128, 128, 128), RGB(223, 223, 223), RGB(255, 0, 0)},
       {RGB(0, 0, 255), RGB(0, 255, 0), RGB(10, 20, 30), RGB(192, 192, 192)}},
      {LR_LOADMAP3DCOLORS,
       {GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DLIGHT), RGB(255, 0, 0)},
       {RGB(0, 0, 255), RGB(0, 255, 0), RGB(10, 20, 30), GetSysColor(COLOR_3DFACE)}},
      // The top left pixel's colour becomes the window colour wherever it is.
      {LR_LOADTRANSPARENT,
       {GetSysColor(COLOR_WINDOW), RGB(128, 128, 128), RGB(223, 223, 223), RGB(255, 0, 0)},
       {RGB(0, 0, 255), RGB(0, 255, 0), RGB(10, 20, 30), GetSysColor(COLOR_WINDOW)}},
  };
  ASSERT_NE(GetSysColor(COLOR_3DFACE), RGB(192, 192, 192)) << "the mapping would not show";
  for (auto [label, mod] : modules()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(label) + " flags " + std::to_string(c.flags));
      HBITMAP b = static_cast<HBITMAP>(LoadImageA(mod, MAKEINTRESOURCEA(105), IMAGE_BITMAP, 0, 0, c.flags));
      ASSERT_NE(b, nullptr);
      BITMAP info{};
      ASSERT_TRUE(GetObjectA(b, sizeof info, &info));
      EXPECT_EQ(info.bmWidth, 4);
      EXPECT_EQ(info.bmHeight, 2);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, b);
      for (int x = 0; x < 4; x++) {
        EXPECT_EQ(GetPixel(dc, x, 0), c.top[x]) << x;
        EXPECT_EQ(GetPixel(dc, x, 1), c.bottom[x]) << x;
      }
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(b);
    }
    EXPECT_NE(LoadBitmapA(mod, MAKEINTRESOURCEA(105)), nullptr);
    EXPECT_EQ(LoadBitmapA(mod, MAKEINTRESOURCEA(106)), nullptr);
  }
}

}  // namespace
