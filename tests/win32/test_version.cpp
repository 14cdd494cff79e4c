// The system's version as programs read it: Windows 7 Service Pack 1 on a workstation, in
// either record, and the sizes that are no record refused.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Version, Windows7ServicePack1InEitherRecord) {
  OSVERSIONINFOA v;
  std::memset(&v, 0x55, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwOSVersionInfoSize, sizeof v);
  EXPECT_EQ(v.dwMajorVersion, 6u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwBuildNumber, 7601u);
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  EXPECT_STREQ(v.szCSDVersion, "Service Pack 1");

  // The longer record: the same, and past it nothing is written.
  struct {
    OSVERSIONINFOEXA ex;
    unsigned char after[8];
  } big;
  std::memset(&big, 0x55, sizeof big);
  big.ex.dwOSVersionInfoSize = sizeof big.ex;
  ASSERT_TRUE(GetVersionEx(reinterpret_cast<OSVERSIONINFOA*>(&big.ex)));
  EXPECT_EQ(big.ex.dwMajorVersion, 6u);
  EXPECT_EQ(big.ex.dwMinorVersion, 1u);
  EXPECT_EQ(big.ex.dwBuildNumber, 7601u);
  EXPECT_STREQ(big.ex.szCSDVersion, "Service Pack 1");
  EXPECT_EQ(big.ex.wServicePackMajor, 1);
  EXPECT_EQ(big.ex.wServicePackMinor, 0);
  EXPECT_EQ(big.ex.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(big.ex.wReserved, 0);
  for (unsigned char c : big.after) EXPECT_EQ(c, 0x55);
}

TEST(Version, OtherSizesAreRefused) {
  struct {
    DWORD size;
    DWORD error;
  } cases[] = {
      {0, ERROR_INSUFFICIENT_BUFFER},
      {sizeof(OSVERSIONINFOA) - 1, ERROR_INSUFFICIENT_BUFFER},
      {sizeof(OSVERSIONINFOA) + 4, ERROR_INSUFFICIENT_BUFFER},
      {sizeof(OSVERSIONINFOEXA) + 4, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    OSVERSIONINFOEXA v{};
    v.dwOSVersionInfoSize = c.size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v))) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
    EXPECT_EQ(v.dwMajorVersion, 0u) << c.size;
  }
  EXPECT_FALSE(GetVersionExA(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
