// Clocks and calendar conversions.  A FILETIME counts 100-nanosecond intervals since
// 1601-01-01 00:00 UTC; the Gregorian calendar is used for every year.
#include "object.h"

#include <time.h>

namespace w32 {
namespace {

// QueryPerformanceFrequency reports this value too, so the counter must keep to 100 ns units.
constexpr uint64_t kTicksPerSecond = 10000000;          // FILETIME units
constexpr uint64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr int64_t kDaysFrom1601To1970 = 134774;
// 134774 days of 864000000000 units make 116444736000000000, the FILETIME of 1970-01-01 00:00 UTC.
constexpr uint64_t kUnixEpoch = kDaysFrom1601To1970 * kTicksPerDay;

uint64_t toU64(const FILETIME* ft) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
}

void fromU64(uint64_t v, FILETIME* ft) {
  ft->dwLowDateTime = static_cast<DWORD>(v);
  ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

// Days since 1970-01-01 of a date, and back (proleptic Gregorian; eras of 400 years).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  // Division truncates towards zero; taking 399 off a negative year makes it round down, which
  // keeps yoe in 0..399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 31 for
  // April, 61 for May. For 1970-01-01 the month is 10 and doy 306.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so that date gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days passed so far are taken out before dividing by 365. On the last day of an era,
  // 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: day 306 gives 1532 / 153 = 10, which becomes January below.
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; SystemTimeToFileTime tests the month before it calls
// this.
unsigned daysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

uint64_t nowFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpoch + static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

uint64_t monotonicNs() {
  timespec ts;
  // This clock does not follow changes of the wall time, so its readings suit intervals and cannot
  // be compared with FILETIMEs.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// The offset of local time from UTC now, in FILETIME units.  Like Windows, the conversions of
// FILETIMEs use the offset in effect now, not the one at the converted moment.
int64_t localBias() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // Positive east of Greenwich: two hours ahead of UTC gives 72000000000.
  return static_cast<int64_t>(local.tm_gmtoff) * static_cast<int64_t>(kTicksPerSecond);
}

bool shiftFileTime(const FILETIME* in, FILETIME* out, int64_t by) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int64_t v = static_cast<int64_t>(toU64(in));
  // Tested before adding, so the sum can neither overflow nor go below zero: time 0 shifted by a
  // negative offset fails, and out is left as it was.
  if (v < 0 || (by < 0 && v < -by) || (by > 0 && v > INT64_MAX - by)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  fromU64(static_cast<uint64_t>(v + by), out);
  return true;
}

}  // namespace
}  // namespace w32

using namespace w32;

extern "C" {

ULONGLONG WINAPI GetTickCount64(void) { return monotonicNs() / 1000000; }

// Wraps to 0 after 2^32 ms, about 49.7 days; the unsigned difference of two readings stays right
// across one wrap.
DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpFrequency->QuadPart = static_cast<LONGLONG>(kTicksPerSecond);
  return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(monotonicNs() / 100);
  return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) fromU64(nowFileTime(), lpSystemTimeAsFileTime);
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  FILETIME ft;
  fromU64(nowFileTime(), &ft);
  FileTimeToSystemTime(&ft, lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  timespec ts;
  // One reading supplies both the seconds and the milliseconds, so they belong to the same moment.
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
  lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
  lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
  lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
  lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second can show as 60, which SystemTimeToFileTime would refuse.
  lpSystemTime->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  lpSystemTime->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t v = toU64(lpFileTime);
  int64_t days = static_cast<int64_t>(v / kTicksPerDay);
  uint64_t rest = v % kTicksPerDay;
  int64_t y;
  unsigned m, d;
  civilFromDays(days - kDaysFrom1601To1970, &y, &m, &d);
  lpSystemTime->wYear = static_cast<WORD>(y);
  lpSystemTime->wMonth = static_cast<WORD>(m);
  // Sunday is 0, so day 0 must give 1; 1970-01-01 gives 134775 % 7 = 4, a Thursday.
  lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  lpSystemTime->wDay = static_cast<WORD>(d);
  uint64_t ms = rest / 10000;
  lpSystemTime->wHour = static_cast<WORD>(ms / 3600000);
  lpSystemTime->wMinute = static_cast<WORD>(ms / 60000 % 60);
  lpSystemTime->wSecond = static_cast<WORD>(ms / 1000 % 60);
  lpSystemTime->wMilliseconds = static_cast<WORD>(ms % 1000);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
  // The month is tested before daysInMonth uses it. Years to 30827 end below 2^63 units, so
  // FileTimeToSystemTime accepts every result. wDayOfWeek is not looked at.
  if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > daysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t days = static_cast<uint64_t>(daysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysFrom1601To1970);
  uint64_t ms = ((st->wHour * 60ull + st->wMinute) * 60 + st->wSecond) * 1000 + st->wMilliseconds;
  fromU64(days * kTicksPerDay + ms * 10000, lpFileTime);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  return shiftFileTime(lpFileTime, lpLocalFileTime, localBias());
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  // The same offset with its sign turned, so a round trip restores the time unless the zone's
  // offset changes in between.
  return shiftFileTime(lpLocalFileTime, lpFileTime, -localBias());
}

LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  uint64_t a = toU64(lpFileTime1), b = toU64(lpFileTime2);
  // Compared rather than subtracted, because a 64-bit difference need not fit a LONG.
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // extern "C"
