// Clocks and FILETIME/SYSTEMTIME conversions.
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

ULONGLONG u64(const FILETIME& ft) { return (ULONGLONG)ft.dwHighDateTime << 32 | ft.dwLowDateTime; }

FILETIME ftOf(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)v;
  ft.dwHighDateTime = (DWORD)(v >> 32);
  return ft;
}

SYSTEMTIME st(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME t = {};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  t.wMilliseconds = ms;
  return t;
}

// Milliseconds between two SYSTEMTIMEs (through FILETIME).
long long msBetween(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  FILETIME fa, fb;
  EXPECT_TRUE(SystemTimeToFileTime(&a, &fa));
  EXPECT_TRUE(SystemTimeToFileTime(&b, &fb));
  return ((long long)u64(fb) - (long long)u64(fa)) / 10000;
}

}  // namespace

TEST(TimeConversion, KnownDates) {
  struct Case {
    SYSTEMTIME t;
    ULONGLONG ft;
    WORD dayOfWeek;
  };
  const Case cases[] = {
      {st(1601, 1, 1), 0ull, 1},
      {st(1601, 3, 1), 50976000000000ull, 4},
      {st(1700, 3, 1), 31292352000000000ull, 1},                     // 1700 is not a leap year
      {st(1900, 2, 28, 23, 59, 59, 999), 94405823999990000ull, 3},
      {st(1900, 3, 1), 94405824000000000ull, 4},
      {st(1970, 1, 1), 116444736000000000ull, 4},
      {st(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},  // 2000 is
      {st(2000, 12, 31), 126226944000000000ull, 0},
      {st(2024, 2, 29), 133536384000000000ull, 4},
      {st(2038, 1, 19, 3, 14, 8), 137919572480000000ull, 2},         // past 32-bit time_t
      {st(2100, 3, 1), 157520160000000000ull, 1},
      {st(2400, 2, 29), 252190368000000000ull, 2},
      {st(30827, 12, 31, 23, 59, 59, 999), 9223149887999990000ull, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t.wYear << "-" << c.t.wMonth << "-" << c.t.wDay);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.t, &ft));
    EXPECT_EQ(u64(ft), c.ft);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, c.t.wYear);
    EXPECT_EQ(back.wMonth, c.t.wMonth);
    EXPECT_EQ(back.wDay, c.t.wDay);
    EXPECT_EQ(back.wHour, c.t.wHour);
    EXPECT_EQ(back.wMinute, c.t.wMinute);
    EXPECT_EQ(back.wSecond, c.t.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.t.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
}

TEST(TimeConversion, DayOfWeekIsIgnoredOnInput) {
  SYSTEMTIME t = st(1970, 1, 1);
  t.wDayOfWeek = 6;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&t, &ft));
  EXPECT_EQ(u64(ft), 116444736000000000ull);
}

TEST(TimeConversion, InvalidFieldsAreRejected) {
  const SYSTEMTIME bad[] = {
      st(1600, 12, 31), st(30828, 1, 1), st(2023, 0, 1), st(2023, 13, 1), st(2023, 1, 0), st(2023, 4, 31),
      st(2023, 2, 29), st(1900, 2, 29), st(2024, 2, 30), st(2023, 1, 1, 24), st(2023, 1, 1, 0, 60),
      st(2023, 1, 1, 0, 0, 60), st(2023, 1, 1, 0, 0, 0, 1000),
  };
  for (const SYSTEMTIME& t : bad) {
    FILETIME ft = ftOf(12345);
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour
                                                << ":" << t.wMinute << ":" << t.wSecond << "." << t.wMilliseconds;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  FILETIME huge = ftOf(0x8000000000000000ull);
  SYSTEMTIME out;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &out));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(TimeConversion, CompareFileTime) {
  struct Case {
    ULONGLONG a, b;
    LONG expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 2, -1},
      {2, 1, 1},
      {0x100000000ull, 0xFFFFFFFFull, 1},   // the high part decides
      {0x180000000ull, 0x17FFFFFFFull, 1},  // the low parts compare unsigned
      {0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, -1},
  };
  for (const Case& c : cases) {
    FILETIME a = ftOf(c.a), b = ftOf(c.b);
    EXPECT_EQ(CompareFileTime(&a, &b), c.expected) << std::hex << c.a << " vs " << c.b;
  }
}

TEST(Clocks, TicksAreMonotonicAndAgree) {
  ULONGLONG prev = GetTickCount64();
  for (int i = 0; i < 1000; i++) {
    ULONGLONG now = GetTickCount64();
    ASSERT_GE(now, prev);
    prev = now;
  }
  DWORD t32 = GetTickCount();
  ULONGLONG t64 = GetTickCount64();
  EXPECT_LE((DWORD)t64 - t32, 1000u) << "GetTickCount is the low 32 bits of GetTickCount64";

  LARGE_INTEGER freq, c0, c1;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  EXPECT_GE(freq.QuadPart, 1000000);
  ASSERT_TRUE(QueryPerformanceCounter(&c0));
  ULONGLONG k0 = GetTickCount64();
  Sleep(50);
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  ULONGLONG k1 = GetTickCount64();
  EXPECT_GE(k1 - k0, 45u);
  EXPECT_GE((c1.QuadPart - c0.QuadPart) * 1000 / freq.QuadPart, 45);
}

TEST(Clocks, SystemTimeIsUtcNow) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  auto unixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  long long ftMs = (long long)((u64(ft) - 116444736000000000ull) / 10000);
  EXPECT_LT(std::llabs(ftMs - unixMs), 2000);

  SYSTEMTIME a, b;
  GetSystemTime(&a);
  FileTimeToSystemTime(&ft, &b);
  EXPECT_LT(std::llabs(msBetween(b, a)), 2000);
  EXPECT_GE(a.wYear, 2024);
}

TEST(Clocks, LocalTimeMatchesTheLocalFileTime) {
  FILETIME utc, local, back;
  GetSystemTimeAsFileTime(&utc);
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(u64(back), u64(utc));
  long long offsetMs = ((long long)u64(local) - (long long)u64(utc)) / 10000;
  EXPECT_LE(std::llabs(offsetMs), 14LL * 3600 * 1000) << "within the world's time zones";

  SYSTEMTIME fromLocal, now;
  FileTimeToSystemTime(&local, &fromLocal);
  GetLocalTime(&now);
  EXPECT_LT(std::llabs(msBetween(fromLocal, now)), 2000);
  FILETIME check;
  EXPECT_TRUE(SystemTimeToFileTime(&now, &check)) << "GetLocalTime fills valid fields";
}
