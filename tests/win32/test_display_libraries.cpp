// The display libraries (X11, cairo, fontconfig, FreeType): a program maps them only once it
// first draws, measures text or opens the display, so that one that never shows a window does
// without them.  And the window station, which tells a program whether anyone sees its windows.
// The program runs headless (DISPLAY is cleared before the layer looks at it).
#include <gtest/gtest.h>
#include <windows.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kDisplayLibraries[] = {"libcairo.so.2", "libfontconfig.so.1", "libfreetype.so.6"};

bool mapped(const char* soname) {
  void* h = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

class Headless : public testing::Environment {
 public:
  void SetUp() override { unsetenv("DISPLAY"); }
};
testing::Environment* const kHeadless = testing::AddGlobalTestEnvironment(new Headless);

// Runs first (the tests run in the order written): nothing before it has drawn.
TEST(DisplayLibraries, AreLoadedByTheFirstDrawingOfAnyThread) {
  // Work that shows nothing: files, threads, events, the window station's flags.
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  HANDLE e = CreateEventA(NULL, TRUE, FALSE, NULL);
  ASSERT_TRUE(e);
  USEROBJECTFLAGS f;
  DWORD need = 0;
  ASSERT_TRUE(GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &f, sizeof f, &need));
  for (const char* lib : kDisplayLibraries) EXPECT_FALSE(mapped(lib)) << lib << " before anything was drawn";

  // The first drawing happens on several threads at once: each gets the library's function.
  const int kThreads = 6;
  std::vector<SIZE> sizes(kThreads, SIZE{0, 0});
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; i++)
    threads.emplace_back([&, i] {
      WaitForSingleObject(e, INFINITE);
      HDC dc = CreateCompatibleDC(NULL);
      HBITMAP bm = CreateCompatibleBitmap(dc, 64, 16);
      HGDIOBJ old = SelectObject(dc, bm);
      GetTextExtentPoint32A(dc, "Zoquel", 6, &sizes[i]);
      SelectObject(dc, old);
      DeleteObject(bm);
      DeleteDC(dc);
    });
  SetEvent(e);
  for (std::thread& t : threads) t.join();
  CloseHandle(e);
  for (int i = 0; i < kThreads; i++) {
    EXPECT_GT(sizes[i].cx, 0) << "thread " << i;
    EXPECT_EQ(sizes[i].cx, sizes[0].cx) << "thread " << i;
    EXPECT_EQ(sizes[i].cy, sizes[0].cy) << "thread " << i;
  }
  for (const char* lib : kDisplayLibraries) EXPECT_TRUE(mapped(lib)) << lib << " after text was measured";
}

TEST(WindowStation, HeadlessItsWindowsAreSeenByNobody) {
  USEROBJECTFLAGS f = {TRUE, TRUE, 0xFFFFFFFF};
  DWORD need = 0;
  ASSERT_TRUE(GetUserObjectInformationA(GetProcessWindowStation(), UOI_FLAGS, &f, sizeof f, &need));
  EXPECT_EQ(need, sizeof f);
  EXPECT_EQ(f.dwFlags & WSF_VISIBLE, 0u);
  EXPECT_FALSE(f.fInherit);
}

TEST(WindowStation, WrongRequestsAreRefused) {
  struct Case {
    const char* what;
    HANDLE object;
    int index;
    DWORD length;
    DWORD error;
  };
  HANDLE station = (HANDLE)GetProcessWindowStation();
  const Case cases[] = {
      {"another handle", GetCurrentProcess(), UOI_FLAGS, sizeof(USEROBJECTFLAGS), ERROR_INVALID_HANDLE},
      {"no handle", NULL, UOI_FLAGS, sizeof(USEROBJECTFLAGS), ERROR_INVALID_HANDLE},
      {"an index other than the flags", station, 2, 64, ERROR_INVALID_PARAMETER},
      {"a buffer too short", station, UOI_FLAGS, sizeof(USEROBJECTFLAGS) - 1, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    unsigned char buf[64] = {};
    DWORD need = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserObjectInformationA(c.object, c.index, buf, c.length, &need)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    if (c.error == ERROR_INSUFFICIENT_BUFFER) {
      EXPECT_EQ(need, sizeof(USEROBJECTFLAGS)) << c.what;
      EXPECT_EQ(buf[0], 0) << c.what << ": written to";
    }
  }
}

}  // namespace
