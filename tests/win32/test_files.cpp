// Files: creation dispositions, sharing, 64-bit offsets, locks, times, names, directories,
// replacing files, finding files, attributes, pipes and the standard handles.
#include <windows.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives a test its own temporary folder and helpers that go through the C++ library. A test can
// then make a change with a Win32 call and check it from the host's side, or the other way round.
// gtest builds a new fixture object for each test, so files never carry over from one test to the
// next.
class FileTest : public ::testing::Test {
 protected:
  std::string p(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary that dies at the end of the statement, so the file is flushed and
  // closed before the next line opens it. Existing contents are replaced.
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  // A file that cannot be opened reads as an empty string, so compare with non-empty text to prove
  // that a file exists.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Must stay declared before dir_: members are initialised in declaration order and dir_ takes
  // its path from tmp_.
  zqtest::TempFolder tmp_{"zq-files"};
  fs::path dir_ = tmp_.path();
};

// With the default share of 0 the open is exclusive: while the handle lives, a second open of the
// file for data is refused. The caller closes the handle.
HANDLE openRW(const std::string& path, DWORD disp, DWORD share = 0) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, NULL, disp, FILE_ATTRIBUTE_NORMAL, NULL);
}

}  // namespace

// Runs each disposition against a missing and an existing file. The existing file holds the five
// bytes of "hello", so a size of 5 afterwards means the contents were kept and 0 means they were
// cut or the file is new.
TEST_F(FileTest, CreationDispositions) {
  struct {
    DWORD disp;
    bool existed;
    bool opens;
    DWORD error;       // GetLastError after the call
    uintmax_t size;    // of the file afterwards, when it opens
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 0},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE("disposition " + std::to_string(c.disp) + (c.existed ? " existing" : " missing"));
    // Clears what the previous round left. Removing a file that is not there is no error for
    // fs::remove.
    fs::remove(dir_ / "f");
    if (c.existed) write("f", "hello");
    // A marker value: the rows expecting ERROR_SUCCESS pass only if the open itself resets the
    // last error, not if it merely leaves it alone.
    SetLastError(1234);
    HANDLE h = openRW(p("f"), c.disp);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      EXPECT_EQ(fs::file_size(dir_ / "f"), c.size);
    }
    // A missing directory on the way is another error, whatever the disposition.
    EXPECT_EQ(openRW(p("nodir/f"), c.disp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  }
  // Zero is none of the dispositions, which start at CREATE_NEW = 1, so the argument is refused
  // whatever the state of the file.
  EXPECT_EQ(openRW(p("f"), 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFileA(p("f").c_str(), GENERIC_READ, 0, NULL, TRUNCATE_EXISTING, 0, NULL), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);  // truncating needs write access
}

TEST_F(FileTest, DirectoriesReadOnlyAndDeleteOnClose) {
  fs::create_directories(dir_ / "d");
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, even for reading. The same call
  // with the flag succeeds below and gives a handle good enough for reading times.
  EXPECT_EQ(CreateFileA(p("d").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  HANDLE h = CreateFileA(p("d").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME ft;
  EXPECT_TRUE(GetFileTime(h, NULL, NULL, &ft));
  CloseHandle(h);

  // Created read-only: writable through the creating handle, not afterwards, for anyone.
  h = CreateFileA(p("ro").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_READONLY, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  // Access is settled when the handle is made, so the read-only attribute given in the same call
  // does not stop this write.
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, NULL));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA(p("ro").c_str()) & FILE_ATTRIBUTE_READONLY, (DWORD)FILE_ATTRIBUTE_READONLY);
  // openRW asks for write access, which the attribute forbids under each of these dispositions.
  // The read-only open after the loop shows that reading is still allowed.
  for (DWORD disp : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(openRW(p("ro"), disp), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  h = CreateFileA(p("ro").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_FALSE(DeleteFileA(p("ro").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The attribute blocks deletion as well, so it has to be cleared before DeleteFileA can succeed.
  EXPECT_TRUE(SetFileAttributesA(p("ro").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(p("ro").c_str()));

  h = CreateFileA(p("tmp").c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, NULL, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                  NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE dup;
  // The duplicate refers to the same open file as h. Delete-on-close therefore waits for the last
  // of the two handles, not for the first CloseHandle.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(dir_ / "tmp"));  // a handle is still open
  CloseHandle(dup);
  EXPECT_FALSE(fs::exists(dir_ / "tmp"));
}

// A folder's entries go to the disk through a handle of the folder opened for writing, as a
// file's bytes through the file's; a handle opened only for reading may not force them.
TEST_F(FileTest, AFolderIsForcedThroughAHandleOpenedForWriting) {
  fs::create_directories(dir_ / "d");
  write("d/f", "entry");
  HANDLE h = CreateFileA(p("d").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FlushFileBuffers(h)) << GetLastError();
  DWORD n = 0;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, NULL));  // a folder has no bytes of its own to write
  CloseHandle(h);
  // The same folder and flag as before with only GENERIC_WRITE left out, so the refused flush can
  // be put down to the access right.
  h = CreateFileA(p("d").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FlushFileBuffers(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// Sharing is checked in both directions: the second open's access must be allowed by the first's
// share mode, and the first's access by the second's. For {W, SR, R, SR} the first permits
// reading, but the second does not permit the writing already open, so it fails. Adding SW to the
// second's share mode makes it pass.
TEST_F(FileTest, ShareModes) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // The first open of a row must succeed; second tells whether the other open may join it.
  struct {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {R, SR, R, SR, true},
      {R, 0, R, SR | SW, false},       // the first shares nothing
      {R, SR, W, SR | SW, false},      // the first does not share writing
      {R, SR | SW, W, SR, true},
      {W, SR, R, SR, false},           // the second does not share the first's writing
      {W, SR, R, SR | SW, true},
      {W, SR | SW, W, SR | SW, true},
      {R | W, SR, R, SR | SW, true},
      {0, 0, R | W, 0, true},          // no data access: no conflict
      {R, SR, 0, 0, true},
  };
  write("f", "data");
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
    HANDLE a = CreateFileA(p("f").c_str(), c.access1, c.share1, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFileA(p("f").c_str(), c.access2, c.share2, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second);
    if (b != INVALID_HANDLE_VALUE)
      CloseHandle(b);
    else
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    // Both handles must be closed before the next row, since a leftover one would take part in its
    // sharing check.
    CloseHandle(a);
  }
  // A truncating open that is refused leaves the data alone.
  HANDLE a = CreateFileA(p("f").c_str(), R, SR, NULL, OPEN_EXISTING, 0, NULL);
  // Handle a shares reading only, so a writing open conflicts. The sharing check has to come
  // before CREATE_ALWAYS cuts the file, or "data" would be lost although the call failed.
  EXPECT_EQ(openRW(p("f"), CREATE_ALWAYS, SR | SW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(read("f"), "data");
  // Deleting and renaming need FILE_SHARE_DELETE from every open handle.
  EXPECT_FALSE(DeleteFileA(p("f").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA(p("f").c_str(), p("g").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  // The same open with FILE_SHARE_DELETE added, which is all the rename was lacking. From here on
  // the file is called g.
  a = CreateFileA(p("f").c_str(), R, SR | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
  EXPECT_TRUE(MoveFileA(p("f").c_str(), p("g").c_str()));
  CloseHandle(a);
}

TEST_F(FileTest, OffsetsPastFourGigabytes) {
  HANDLE h = openRW(p("big"), CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The high word goes in and out: it supplies bits 32 to 63 of the distance and receives those of
  // the new position. Here 1 * 4 GB + 0x40000000 (1 GB) gives 5 GB.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 0x40000000, &high, FILE_BEGIN), 0x40000000u);  // 5 GB, sparse
  EXPECT_EQ(high, 1);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "xyz", 3, &n, NULL));
  DWORD sizeHigh = 0;
  // Three bytes written at 0x140000000 end at 0x140000003, reported as low word 0x40000003 and
  // high word 1.
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000003u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size, pos, d;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x140000003LL);
  d.QuadPart = -2;
  // Two bytes back from the end at 0x140000003 is 0x140000001, the position of 'y'. The read of
  // four bytes below therefore gets only the two that are left.
  ASSERT_TRUE(SetFilePointerEx(h, d, &pos, FILE_END));
  EXPECT_EQ(pos.QuadPart, 0x140000001LL);
  char buf[4] = {};
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, NULL));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buf, 2), "yz");
  // Positioned reads, and the pointer moves past them on this synchronous handle.
  OVERLAPPED ov = {};
  // The offset is split in the same way: high word 1 and low word 0x40000000 name the byte 'x' at
  // 0x140000000.
  ov.Offset = 0x40000000;
  ov.OffsetHigh = 1;
  ASSERT_TRUE(ReadFile(h, buf, 1, &n, &ov));
  EXPECT_EQ(buf[0], 'x');
  // Moving by zero from FILE_CURRENT only asks for the position. It is one past the byte just
  // read, not where the earlier read had stopped.
  d.QuadPart = 0;
  SetFilePointerEx(h, d, &pos, FILE_CURRENT);
  EXPECT_EQ(pos.QuadPart, 0x140000001LL);
  // With the high word still 1 this is 0x150000000, beyond the end. A read at an explicit offset
  // there fails with ERROR_HANDLE_EOF, unlike the plain read at the end further down, which
  // succeeds with zero bytes.
  ov.Offset = 0x50000000;
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, &ov));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
  // At the end without an offset: success, nothing read.
  SetFilePointerEx(h, d, NULL, FILE_END);
  EXPECT_TRUE(ReadFile(h, buf, 1, &n, NULL));
  EXPECT_EQ(n, 0u);
  // SetEndOfFile at 4 GB + 16.
  high = 1;
  SetFilePointer(h, 16, &high, FILE_BEGIN);
  // Cuts the file at the current pointer, from 5 GB + 3 down to 4 GB + 16, so the size reads as
  // low word 16 and high word 1.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
  EXPECT_EQ(sizeHigh, 1u);
  // A low word of all ones is a position, not an error.
  high = 0;
  // The marker shows that a successful seek sets NO_ERROR. Callers depend on that, because
  // INVALID_SET_FILE_POINTER is 0xFFFFFFFF, the very low word of the position reached here.
  SetLastError(1234);
  EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  // Without a high word the distance is a signed 32-bit number, so this one is really negative. In
  // the call above, -1 with a high word of 0 meant 4294967295.
  EXPECT_EQ(SetFilePointer(h, -10, NULL, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(GetFileType(h), (DWORD)FILE_TYPE_DISK);
  CloseHandle(h);
}

// Checks that a handle can do only what it was opened for: appending without reading, and reading
// without writing.
TEST_F(FileTest, AppendAndAccess) {
  write("f", "abc");
  HANDLE h = CreateFileA(p("f").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  // The handle has FILE_APPEND_DATA but no general write access, so its writes go to the end
  // wherever the pointer stands. Moving to 0 must not let "de" overwrite "ab"; the result is
  // "abcde".
  SetFilePointer(h, 0, NULL, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(h, "de", 2, &n, NULL));
  char c;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
  EXPECT_EQ(read("f"), "abcde");
  h = CreateFileA(p("f").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// Both handles share reading and writing, so the refusals below come from the locks and not from
// share modes. Locks belong to a handle: a and b are rivals although they are in the same process.
TEST_F(FileTest, ByteRangeLocks) {
  write("f", std::string(100, 'a'));
  HANDLE a = openRW(p("f"), OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE b = openRW(p("f"), OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  // The arguments are offset low, offset high, length low, length high.
  ASSERT_TRUE(LockFile(a, 10, 0, 10, 0));  // [10, 20)
  // Against the held [10, 20), b's [15, 25) overlaps in bytes 15 to 19, [0, 11) in byte 10, and
  // a's own [19, 20) in byte 19. The ranges [0, 10) and [20, 25) only touch it, and b goes on
  // holding them after the loop.
  struct {
    HANDLE h;
    DWORD off, len;
    bool locks;
  } cases[] = {
      {b, 15, 10, false}, {b, 0, 11, false}, {a, 19, 1, false},  // overlaps, also for the holder
      {b, 0, 10, true},   {b, 20, 5, true},                        // touching is fine
  };
  for (auto& c : cases) {
    EXPECT_EQ(LockFile(c.h, c.off, 0, c.len, 0) != FALSE, c.locks) << c.off << "+" << c.len;
    if (!c.locks) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
    }
  }
  // Locks bind the I/O of the other handles.
  char buf[8];
  DWORD n;
  // Each handle has its own file pointer, so both are placed at 12. The four bytes [12, 16) lie
  // wholly inside a's lock: b is refused and a may read.
  SetFilePointer(b, 12, NULL, FILE_BEGIN);
  EXPECT_FALSE(ReadFile(b, buf, 4, &n, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_LOCK_VIOLATION);
  SetFilePointer(a, 12, NULL, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(a, buf, 4, &n, NULL));
  // Only the exact range unlocks.
  EXPECT_FALSE(UnlockFile(a, 10, 0, 5, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  // The range is exact but the lock is a's, so b cannot release it.
  EXPECT_FALSE(UnlockFile(b, 10, 0, 10, 0));
  EXPECT_TRUE(UnlockFile(a, 10, 0, 10, 0));
  // The same read that was refused above now passes, which shows that the lock is really gone.
  SetFilePointer(b, 12, NULL, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(b, buf, 4, &n, NULL));
  // Ranges past 4 GB; closing the handle releases its locks.
  EXPECT_TRUE(LockFile(a, 0, 2, 100, 0));
  // The high offset word of 2 puts a's lock at 8 GB to 8 GB + 100, far beyond the 100-byte file; a
  // lock needs no data under it. Byte 8 GB + 50 is inside it, so b must wait until a is closed.
  EXPECT_FALSE(LockFile(b, 50, 2, 1, 0));
  CloseHandle(a);
  EXPECT_TRUE(LockFile(b, 50, 2, 1, 0));
  CloseHandle(b);
}

// Sets a last write time through a handle, then reads it back through the handle, by path and
// through the host's file library.
TEST_F(FileTest, Times) {
  HANDLE h = openRW(p("f"), CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2001-02-03 04:05:06.5 UTC in 100 ns units since 1601.
  ULARGE_INTEGER t;
  // 981173106 is the instant in seconds since 1970, and 11644473600 the seconds from 1601 to 1970.
  // A second has 10000000 units of 100 ns, so the half second adds 5000000.
  t.QuadPart = (981173106ULL + 11644473600ULL) * 10000000ULL + 5000000ULL;
  FILETIME w = {t.LowPart, t.HighPart};
  // Creation and access times are passed as NULL because only the last write time is to be set.
  ASSERT_TRUE(SetFileTime(h, NULL, NULL, &w));
  FILETIME got, created;
  ASSERT_TRUE(GetFileTime(h, &created, NULL, &got));
  EXPECT_EQ(got.dwLowDateTime, w.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, w.dwHighDateTime);
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExA(p("f").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(d.ftLastWriteTime.dwLowDateTime, w.dwLowDateTime);
  // The same instant through the host's clock.
  auto ft = fs::last_write_time(dir_ / "f");
  // The epoch of file_clock differs between libraries, so the value is first converted to system
  // time. The cast drops the half second, as the integer division does on the other side of the
  // comparison.
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(ft).time_since_epoch()).count();
  EXPECT_EQ(static_cast<ULONGLONG>(secs) + 11644473600ULL, t.QuadPart / 10000000ULL);
}

// Times set by the host (another program's write) keep their fraction of a second, to the
// 100 ns unit, through every call that reports them.
TEST_F(FileTest, HostTimesKeepFractionsOfASecond) {
  write("f", "x");
  // 123456789 ns is 1234567 whole units of 100 ns with 89 ns left over. The expected value below
  // ends in 1234567, so the remainder is dropped, not rounded.
  auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(981173106))) +
              std::chrono::nanoseconds(123456789);
  fs::last_write_time(dir_ / "f", when);
  const ULONGLONG want = (981173106ULL + 11644473600ULL) * 10000000ULL + 1234567ULL;
  // Joins the two 32-bit halves of a FILETIME so that times compare as one number.
  auto value = [](const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; };
  HANDLE h = CreateFileA(p("f").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME got;
  ASSERT_TRUE(GetFileTime(h, NULL, NULL, &got));
  CloseHandle(h);
  EXPECT_EQ(value(got), want);
  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExA(p("f").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(value(d.ftLastWriteTime), want);
  WIN32_FIND_DATAA fd;
  // A name without wildcards finds just that file. The entry is filled in by this call, so the
  // search can be closed before fd is looked at.
  HANDLE f = FindFirstFileA(p("f").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  FindClose(f);
  EXPECT_EQ(value(fd.ftLastWriteTime), want);
}

// The steps build on each other: a becomes b, b becomes B, and B is then the source of the later
// copies. Keep their order when adding cases.
TEST_F(FileTest, DeleteMoveCopy) {
  // Two kinds of "not there": a missing last name gives ERROR_FILE_NOT_FOUND, a missing folder on
  // the way gives ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(DeleteFileA(p("missing").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(p("nodir/missing").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  fs::create_directories(dir_ / "d");
  EXPECT_FALSE(DeleteFileA(p("d").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

  write("a", "AAA");
  write("b", "BBB");
  EXPECT_FALSE(MoveFileExA(p("a").c_str(), p("b").c_str(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA(p("a").c_str(), p("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read("b"), "AAA");
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  // MOVEFILE_REPLACE_EXISTING replaces files only; a folder in the target's place is refused.
  EXPECT_FALSE(MoveFileExA(p("b").c_str(), p("d").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileA(p("missing").c_str(), p("x").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileA(p("b").c_str(), p("nodir/x").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Changing only the case renames, though the new name "exists" without regard to case.
  EXPECT_TRUE(MoveFileA(p("b").c_str(), p("B").c_str()));
  // The host's lookup minds the case, so these two checks show that the stored name itself has
  // changed.
  EXPECT_TRUE(fs::exists(dir_ / "B"));
  EXPECT_FALSE(fs::exists(dir_ / "b"));
  EXPECT_TRUE(MoveFileA(p("d").c_str(), p("d2").c_str()));  // directories move too
  EXPECT_TRUE(fs::is_directory(dir_ / "d2"));

  write("tool", "#!/bin/sh\n");
  // The execute bits are ones a freshly written file would not have, so the copy can match only if
  // the permissions were carried over.
  fs::permissions(dir_ / "tool", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // Two days back, so that a copy stamped with the current time would be noticed.
  auto when = fs::last_write_time(dir_ / "tool") - std::chrono::hours(48);
  fs::last_write_time(dir_ / "tool", when);
  ASSERT_TRUE(CopyFileA(p("tool").c_str(), p("copy").c_str(), TRUE));
  EXPECT_EQ(read("copy"), "#!/bin/sh\n");
  EXPECT_EQ(fs::status(dir_ / "copy").permissions(), fs::status(dir_ / "tool").permissions());
  EXPECT_EQ(fs::last_write_time(dir_ / "copy"), when);
  // The last argument decides about an existing target: TRUE refuses it and FALSE overwrites it.
  // The refused call comes first, while copy still holds the script.
  EXPECT_FALSE(CopyFileA(p("B").c_str(), p("copy").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFileA(p("B").c_str(), p("copy").c_str(), FALSE));
  EXPECT_EQ(read("copy"), "AAA");
  EXPECT_FALSE(CopyFileA(p("missing").c_str(), p("copy2").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(p("B").c_str(), p("B").c_str(), FALSE));  // onto itself: refused, kept
  EXPECT_EQ(read("B"), "AAA");
}

TEST_F(FileTest, ReplaceKeepsTheReplacedFilesAttributes) {
  write("t", "old");
  write("n", "new");
  // The two modes differ, 0740 for t and 0600 for n, so the check afterwards can tell whose
  // permissions the result has.
  fs::permissions(dir_ / "t", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                                  fs::perms::group_read);
  fs::permissions(dir_ / "n", fs::perms::owner_read | fs::perms::owner_write);
  auto before = fs::status(dir_ / "t").permissions();
  // The new contents must arrive under t's name with t's old permissions, and the name n must be
  // gone, since the replacement file is used up.
  ASSERT_TRUE(ReplaceFileA(p("t").c_str(), p("n").c_str(), NULL, 0, NULL, NULL));
  EXPECT_EQ(read("t"), "new");
  EXPECT_EQ(fs::status(dir_ / "t").permissions(), before);
  EXPECT_FALSE(fs::exists(dir_ / "n"));

  // Through a link the linked file is replaced and the link stays.
  fs::create_symlink(dir_ / "t", dir_ / "l");
  // The first replace consumed n, so it has to be written again.
  write("n", "newer");
  ASSERT_TRUE(ReplaceFileA(p("l").c_str(), p("n").c_str(), NULL, REPLACEFILE_WRITE_THROUGH, NULL, NULL));
  EXPECT_TRUE(fs::is_symlink(dir_ / "l"));
  EXPECT_EQ(read("t"), "newer");
  EXPECT_EQ(fs::status(dir_ / "t").permissions(), before);
}

// A refused replace leaves both files as they were.
TEST_F(FileTest, RefusedReplaceKeepsBothFiles) {
  write("ro", "old");
  ASSERT_TRUE(SetFileAttributesA(p("ro").c_str(), FILE_ATTRIBUTE_READONLY));
  write("busy", "old");
  // This handle does not share deletion, which is what makes replacing busy a sharing violation.
  // It stays open until all rows have run.
  HANDLE open = CreateFileA(p("busy").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  write("t", "old");
  // Each row fails for one cause: no target, no replacement, a read-only target, a target in use,
  // or a backup name being given. A NULL backup means that none is asked for.
  struct Case {
    const char* replaced;
    const char* replacement;
    const char* backup;
    DWORD error;
  } cases[] = {
      {"missing", "n", NULL, ERROR_FILE_NOT_FOUND},
      {"t", "missing", NULL, ERROR_FILE_NOT_FOUND},
      {"ro", "n", NULL, ERROR_ACCESS_DENIED},
      {"busy", "n", NULL, ERROR_SHARING_VIOLATION},
      {"t", "n", "bak", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    // Written afresh in each round, so the later check compares with known contents, also in the
    // row whose replacement is "missing".
    write("n", "new");
    // Kept in a named string so that the pointer passed below stays valid during the call. Without
    // a backup name NULL is passed, not an empty string.
    std::string backup = c.backup ? p(c.backup) : "";
    EXPECT_FALSE(ReplaceFileA(p(c.replaced).c_str(), p(c.replacement).c_str(), c.backup ? backup.c_str() : NULL, 0,
                              NULL, NULL));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(read("n"), "new");
    // The row with the missing target has nothing to compare. The next check makes sure that the
    // failed call did not create it.
    if (fs::exists(dir_ / c.replaced)) EXPECT_EQ(read(c.replaced), "old");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
  }
  CloseHandle(open);
}

TEST_F(FileTest, Directories) {
  EXPECT_TRUE(CreateDirectoryA(p("d").c_str(), NULL));
  EXPECT_FALSE(CreateDirectoryA(p("d").c_str(), NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(p("D").c_str(), NULL));  // the same name without regard to case
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Only the last folder of a path is created; x is missing, so the call fails instead of making
  // both.
  EXPECT_FALSE(CreateDirectoryA(p("x/y").c_str(), NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Backslashes and a trailing separator are accepted. The folder made here is what keeps d from
  // being removed in the next step.
  EXPECT_TRUE(CreateDirectoryA(p("d\\e\\").c_str(), NULL));
  EXPECT_FALSE(RemoveDirectoryA(p("d").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  write("file", "x");
  EXPECT_FALSE(RemoveDirectoryA(p("file").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryA(p("missing").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Upper case finds the folder stored as d/e. It must go first, because d can be removed only
  // once it is empty.
  EXPECT_TRUE(RemoveDirectoryA(p("D\\E").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(p("d").c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "d"));
}

TEST_F(FileTest, FindWithWildcards) {
  // Names chosen to part the patterns: an upper-case extension, no dot at all, two dots, a leading
  // dot. Each file is five bytes long, which the size check further down relies on.
  for (const char* n : {"a.txt", "B.TXT", "readme", "x.tar.gz", ".hidden", "ab.c"}) write(n, "12345");
  fs::create_directories(dir_ / "sub");
  // Runs a whole search and returns the names found, or an empty set if nothing matches. It also
  // checks the error that ends the search. A set is used because the order of the entries is not
  // part of the test.
  auto find = [&](const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(p(pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << pattern;
      return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do names.insert(fd.cFileName);
    while (FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using S = std::set<std::string>;
  S all{".", "..", "a.txt", "B.TXT", "readme", "x.tar.gz", ".hidden", "ab.c", "sub"};
  struct {
    const char* pattern;
    S names;
  } cases[] = {
      {"*", all},
      {"*.*", all},  // also the names without a dot
      {"*.txt", {"a.txt", "B.TXT"}},
      {"?.TXT", {"a.txt", "B.TXT"}},
      {"??.?", {"ab.c"}},
      {"*.gz", {"x.tar.gz"}},
      {"x.*", {"x.tar.gz"}},
      {"readme.*", {"readme"}},
      {"*.", {".", "..", "readme", "sub"}},
      {"READ*", {"readme"}},
      {"*e*", {"readme", ".hidden"}},
      {"b.txt", {"B.TXT"}},
      {"*.zq", {}},
      {"sub\\*", {".", ".."}},
  };
  for (auto& c : cases) EXPECT_EQ(find(c.pattern), c.names) << c.pattern;

  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(p("A.TXT").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Asked for as A.TXT, the entry carries the name as stored on disk, not as typed.
  EXPECT_STREQ(fd.cFileName, "a.txt");
  EXPECT_EQ(fd.nFileSizeLow, 5u);
  EXPECT_EQ(fd.nFileSizeHigh, 0u);
  EXPECT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_FALSE(FindNextFileA(h, &fd));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  FindClose(h);
  // A leading dot in the name is what makes the file report as hidden.
  h = FindFirstFileA(p(".h*").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, (DWORD)FILE_ATTRIBUTE_HIDDEN);
  FindClose(h);
  // A missing folder gives ERROR_PATH_NOT_FOUND, whereas an existing folder without a match gives
  // ERROR_FILE_NOT_FOUND, as the search helper above expects.
  EXPECT_EQ(FindFirstFileA(p("nodir\\*").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, Attributes) {
  write("f", "x");
  write(".dot", "x");
  fs::create_directories(dir_ / "d");
  // The whole value is compared, not single bits, so an extra attribute would fail the test.
  EXPECT_EQ(GetFileAttributesA(p("f").c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA(p(".dot").c_str()), (DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesA(p("d").c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(p("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(p("f/sub").c_str()), INVALID_FILE_ATTRIBUTES);  // a file on the way
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Read-only corresponds to the host's write permissions: all three write bits must be off
  // afterwards, not just the owner's.
  ASSERT_TRUE(SetFileAttributesA(p("f").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(fs::status(dir_ / "f").permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                                   fs::perms::others_write),
            fs::perms::none);
  // Archive is still reported although the call that set read-only did not name it.
  EXPECT_EQ(GetFileAttributesA(p("f").c_str()), (DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesA(p("f").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(p("f").c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  WIN32_FILE_ATTRIBUTE_DATA d;
  // GetFileExMaxInfoLevel only marks the end of the enumeration and is not a level that can be
  // asked for.
  EXPECT_FALSE(GetFileAttributesExA(p("f").c_str(), GetFileExMaxInfoLevel, &d));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Pipes, ReadWriteAndBrokenEnds) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, NULL, 0));
  EXPECT_EQ(GetFileType(r), (DWORD)FILE_TYPE_PIPE);
  DWORD n;
  ASSERT_TRUE(WriteFile(w, "ping", 4, &n, NULL));
  EXPECT_EQ(n, 4u);
  char buf[16];
  // Asks for 16 bytes and returns with the 4 that are there; a pipe read does not wait for the
  // buffer to fill.
  ASSERT_TRUE(ReadFile(r, buf, sizeof buf, &n, NULL));
  EXPECT_EQ(std::string(buf, n), "ping");
  CloseHandle(w);
  // The pipe was emptied above, so nothing is left to deliver and the closed writer shows at once.
  // The count must be set to 0 even though the call fails.
  EXPECT_FALSE(ReadFile(r, buf, sizeof buf, &n, NULL));  // writer gone
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BROKEN_PIPE);
  EXPECT_EQ(n, 0u);
  CloseHandle(r);

  ASSERT_TRUE(CreatePipe(&r, &w, NULL, 0));
  CloseHandle(r);
  EXPECT_FALSE(WriteFile(w, "x", 1, &n, NULL));  // reader gone: an error, not a signal
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_DATA);
  CloseHandle(w);
  // The handle was closed just above. FILE_TYPE_UNKNOWN alone does not prove a failure, so the
  // last error is checked too.
  EXPECT_EQ(GetFileType(w), (DWORD)FILE_TYPE_UNKNOWN);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(StdHandles, StableAndUsable) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  // NULL and INVALID_HANDLE_VALUE are different answers, no such handle and a failed call, so both
  // are ruled out.
  ASSERT_NE(out, (HANDLE)NULL);
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), out);
  EXPECT_NE(GetStdHandle(STD_ERROR_HANDLE), out);
  EXPECT_NE(GetFileType(out), (DWORD)FILE_TYPE_UNKNOWN);
  DWORD n;
  // Writing zero bytes tries the handle without putting anything into the test's output.
  EXPECT_TRUE(WriteFile(GetStdHandle(STD_ERROR_HANDLE), "", 0, &n, NULL));
  EXPECT_EQ(GetStdHandle(12345), INVALID_HANDLE_VALUE);
  // Closed by the caller, it comes back as a working handle.
  CloseHandle(GetStdHandle(STD_INPUT_HANDLE));
  // Asked for again after the close, the handle must have a known type, which a dead handle would
  // not. This affects the standard input of the whole test process.
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  EXPECT_NE(GetFileType(in), (DWORD)FILE_TYPE_UNKNOWN);
}

TEST_F(FileTest, MoveAcrossDevices) {
  // The target lies in a folder shared by the whole machine, so the process id keeps test runs at
  // the same time from using the same name.
  fs::path other = fs::path("/dev/shm") / ("zq-move-" + std::to_string(GetCurrentProcessId()));
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system at /dev/shm";
  write("f", "content");
  // This move also serves as a probe. Without MOVEFILE_COPY_ALLOWED it can succeed only within one
  // file system, in which case there is nothing to test and the moved file is cleaned up.
  if (MoveFileExA(p("f").c_str(), other.string().c_str(), 0)) {
    fs::remove(other);
    GTEST_SKIP() << "/dev/shm is on the same device";
  }
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(fs::exists(dir_ / "f"));
  // With copying allowed the move becomes a copy followed by deleting the source, so f must be
  // gone and the contents must be at the target.
  ASSERT_TRUE(MoveFileExA(p("f").c_str(), other.string().c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(fs::exists(dir_ / "f"));
  std::ifstream in(other);
  std::string s;
  std::getline(in, s);
  EXPECT_EQ(s, "content");
  // The target is outside the test's own folder, so it is removed by hand.
  fs::remove(other);
}

// Symbolic links are listed as reparse points, with the attributes of what they name; deleting a
// link leaves what it names.
TEST_F(FileTest, FindReportsLinksAsReparsePoints) {
  fs::create_directories(dir_ / "target");
  write("target/inner", "x");
  write("plain", "y");
  fs::create_directory_symlink(dir_ / "target", dir_ / "dirlink");
  fs::create_symlink(dir_ / "plain", dir_ / "filelink");
  // Names something that does not exist. The link must still be found, so the search cannot depend
  // on reaching the target.
  fs::create_symlink(dir_ / "nowhere", dir_ / "broken");
  // The bits in set must all be present and those in clear all absent. Bits in neither mask, such
  // as archive, are left open.
  struct Case {
    const char* name;
    DWORD set, clear;
  } cases[] = {
      {"target", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT},
      {"plain", 0, FILE_ATTRIBUTE_REPARSE_POINT},
      {"dirlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
      {"filelink", FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_DIRECTORY},
      {"broken", FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(p(c.name).c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(fd.dwFileAttributes & c.set, c.set);
    EXPECT_EQ(fd.dwFileAttributes & c.clear, 0u);
    // dwReserved0 carries the reparse tag only for entries with the reparse point attribute; the
    // others must have 0 there.
    EXPECT_EQ(fd.dwReserved0, (c.set & FILE_ATTRIBUTE_REPARSE_POINT) ? (DWORD)IO_REPARSE_TAG_SYMLINK : 0u);
  }
  EXPECT_TRUE(DeleteFileA(p("filelink").c_str()));
  EXPECT_TRUE(fs::exists(dir_ / "target" / "inner"));
  EXPECT_TRUE(fs::exists(dir_ / "plain"));
}
