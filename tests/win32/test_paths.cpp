// Code pages, the lstr* functions, path translation, names found without regard to case, the
// current and temporary directories and environment variables.
#include <windows.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, made the current directory for the test's duration.
class PathTest : public ::testing::Test {
 protected:
  // The old directory is saved before the switch so TearDown can go back. The path is made
  // canonical because the tests compare strings with it, and a symbolic link in the temporary path
  // would otherwise make equal directories look different.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::canonical(tmp_.path());
    fs::current_path(dir_);
  }
  // Steps out of the test directory while tmp_ still exists; the fixture's members are destroyed
  // only after TearDown.
  void TearDown() override {
    fs::current_path(old_);
  }
  // Two results are failures here: 0 for an error, and a value of at least the buffer size for a
  // path that did not fit. Both are non-fatal expectations, so a table of cases runs on after a
  // bad one.
  std::string full(const char* name) {
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(name, sizeof buf, buf, NULL);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, sizeof buf);
    return buf;
  }
  // The temporary stream closes at the end of the statement, so the one-byte file is complete when
  // this returns.
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  // Turns a host path in UTF-8 into the 1252 text the A functions return, going through UTF-16.
  // The -1 makes n count the NUL, so the second conversion copies the terminator too.
  static std::string toAnsi(const std::string& utf8) {
    WCHAR w[MAX_PATH];
    char a[MAX_PATH];
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w, MAX_PATH);
    WideCharToMultiByte(1252, 0, w, n, a, MAX_PATH, NULL, NULL);
    return a;
  }
  zqtest::TempFolder tmp_{"zq-paths"};
  fs::path old_, dir_;
};

}  // namespace

// ---- code pages ----------------------------------------------------------------------------

TEST(CodePage, Every1252ByteRoundTrips) {
  char bytes[256];
  for (int i = 0; i < 256; i++) bytes[i] = static_cast<char>(i);
  WCHAR wide[256];
  // Starts at byte 1 to leave out NUL, so byte b lands in wide[b - 1]. With an explicit length no
  // terminator is counted or written, hence 255 in and 255 out.
  ASSERT_EQ(MultiByteToWideChar(1252, 0, bytes + 1, 255, wide, 255), 255);
  EXPECT_EQ(wide[0x80 - 1], (WCHAR)0x20AC);  // euro sign
  EXPECT_EQ(wide[0x81 - 1], (WCHAR)0x0081);  // undefined: stands for itself
  EXPECT_EQ(wide[0x8A - 1], (WCHAR)0x0160);
  EXPECT_EQ(wide[0x9D - 1], (WCHAR)0x009D);
  EXPECT_EQ(wide[0x9F - 1], (WCHAR)0x0178);
  EXPECT_EQ(wide[0xE9 - 1], (WCHAR)0x00E9);
  char back[256];
  // Starts as TRUE so that the check below shows the call cleared it.
  BOOL used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 255, back, 255, NULL, &used), 255);
  EXPECT_FALSE(used);
  // The result has no terminator, so the comparison goes by length.
  EXPECT_EQ(std::string(back, 255), std::string(bytes + 1, 255));
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePage, Utf8WideIsUtf16) {
  const char* s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  WCHAR w[8];
  // One unit each for the first three characters, two for the emoji, one for the NUL: 6.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, s, -1, w, 8), 6);  // the NUL counts with -1
  EXPECT_EQ(w[1], (WCHAR)0xE9);
  EXPECT_EQ(w[2], (WCHAR)0x20AC);
  EXPECT_EQ(w[3], (WCHAR)0xD83D);  // a surrogate pair, as on Windows
  EXPECT_EQ(w[4], (WCHAR)0xDE00);
  char back[16];
  // 1 + 2 + 3 + 4 bytes for the four characters and 1 for the NUL give 11.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, w, -1, back, sizeof back, NULL, NULL), 11);
  EXPECT_STREQ(back, s);
  // Not in 1252: the default character, and the caller is told.
  char ansi[8];
  BOOL used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, w, -1, ansi, sizeof ansi, "#", &used), 5);  // one '#' for the pair
  EXPECT_STREQ(ansi, "a\xE9\x80#");
  EXPECT_TRUE(used);
}

TEST(CodePage, SizesAndErrors) {
  WCHAR w[4];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, NULL, 0), 7);  // size query
  // Seven units are needed and four are there: the call fails with 0 instead of returning the
  // size, unlike the query with size 0 above.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, w, 4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, w, 4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
  // Without the strict flag the same bad byte is no error but becomes U+FFFD. The explicit length
  // of 2 adds no NUL.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, w, 4), 2);
  EXPECT_EQ(w[1], (WCHAR)0xFFFD);
  // A length of 0 is refused as a bad parameter, not treated as empty text.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 0, w, 4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(437, 0, "a", 1, w, 4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  const WCHAR x[] = {L'x', 0};
  BOOL used;
  // Asking whether a default character was used is itself the error: the pointer alone makes the
  // call fail, though this is only a size query.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, x, -1, NULL, 0, NULL, &used), 0);  // not for UTF-8
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Lstr, CompareAndCopy) {
  // cmpi and cmp hold only the expected sign, without regard to case and with it. NULL compares as
  // less than any text here and equal to NULL.
  struct {
    const char* a;
    const char* b;
    int cmpi;
    int cmp;
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "ABC", 0, -1},                                  // lower case sorts first
      {"ABC", "abd", -1, -1},                                 // case only breaks ties
      {"\xDC" "ber", "\xFC" "BER", 0, 1},                     // Über / üBER
      {"\x8A", "\x9A", 0, 1},                                 // Š / š
      {"a", "ab", -1, -1},
      {NULL, "a", -1, -1},
      {NULL, NULL, 0, 0},
  };
  for (auto& c : cases) {
    int i = lstrcmpiA(c.a, c.b), s = lstrcmpA(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since only its sign matters.
    EXPECT_EQ((i > 0) - (i < 0), c.cmpi) << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
    EXPECT_EQ((s > 0) - (s < 0), c.cmp) << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
    // Swapping the arguments must flip the sign, so each row also checks the opposite order.
    int ri = lstrcmpiA(c.b, c.a);
    EXPECT_EQ((ri > 0) - (ri < 0), -c.cmpi);
  }
  char buf[8];
  // The count includes the NUL: 5 leaves room for four characters. The append below then brings
  // the buffer to 7 of its 8 bytes.
  EXPECT_EQ(lstrcpynA(buf, "abcdefghij", 5), buf);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_STREQ(lstrcatA(buf, "xy"), "abcdxy");
  EXPECT_EQ(lstrlenA(buf), 6);
  EXPECT_EQ(lstrlenA(NULL), 0);
  EXPECT_EQ(lstrcpyA(NULL, "a"), (LPSTR)NULL);
}

// ---- paths ---------------------------------------------------------------------------------

TEST_F(PathTest, FullPathsAreHostPaths) {
  std::string cwd = dir_.string();
  // Drive letters are dropped, so C: and D: share the host's root, while "C:rel.zq" without a
  // slash is taken from the current directory. ".." stops at the root, a trailing separator is
  // kept, and NUL names the null device in any folder and with an extension.
  struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"main.zq", cwd + "/main.zq"},
      {".\\sub\\..\\main.zq", cwd + "/main.zq"},
      {"C:\\x\\y\\..\\z.zq", "/x/z.zq"},
      {"d:/x//y/./z", "/x/y/z"},
      {"\\\\?\\C:\\a\\b", "/a/b"},
      {"\\rooted\\f", "/rooted/f"},
      {"C:rel.zq", cwd + "/rel.zq"},
      {"C:\\", "/"},
      {"C:\\..\\..", "/"},
      {"sub\\", cwd + "/sub/"},
      {"nul", "/dev/null"},
      {"C:\\any\\NUL.txt", "/dev/null"},
  };
  for (auto& c : cases) EXPECT_EQ(full(c.in), c.out) << c.in;

  char buf[MAX_PATH];
  LPSTR part = NULL;
  DWORD n = GetFullPathNameA("dir\\file.zq", sizeof buf, buf, &part);
  // "/dir/file.zq" adds 12 characters to the current directory; the NUL is not counted on success.
  ASSERT_EQ(n, cwd.size() + 12);
  ASSERT_NE(part, (LPSTR)NULL);
  EXPECT_STREQ(part, "file.zq");
  // A path ending in a separator has no file part, so the pointer set by the previous call must be
  // reset to NULL.
  GetFullPathNameA("dir\\", sizeof buf, buf, &part);
  EXPECT_EQ(part, (LPSTR)NULL);
  // Too small: the size needed with the NUL, buffer untouched.
  buf[0] = 'q';
  EXPECT_EQ(GetFullPathNameA("C:\\abc", 4, buf, NULL), 5u);
  EXPECT_EQ(buf[0], 'q');
  // "/abc" takes 5 bytes with its NUL, so 5 is just enough and the result drops to the length 4. A
  // caller tells success by a result smaller than the size passed.
  EXPECT_EQ(GetFullPathNameA("C:\\abc", 5, buf, NULL), 4u);
  EXPECT_STREQ(buf, "/abc");
  // A name of MAX_PATH characters leaves no room for a NUL. It is reported as an error with 0, not
  // as a size to retry with, and opening it fails the same way.
  std::string longName(MAX_PATH, 'a');
  EXPECT_EQ(GetFullPathNameA(longName.c_str(), sizeof buf, buf, NULL), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
  HANDLE h = CreateFileA(longName.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(PathTest, NamesAreFoundWithoutRegardToCase) {
  fs::create_directories(dir_ / "Proj" / "Src");
  touch(dir_ / "Proj" / "Src" / "Main.zq");
  std::string want = (dir_ / "Proj" / "Src" / "Main.zq").string();
  EXPECT_EQ(full("PROJ\\src\\MAIN.ZQ"), want);
  // Each part is matched on its own: the existing folders get their disk spelling even when the
  // last part does not exist.
  EXPECT_EQ(full("proj/SRC/new.zq"), (dir_ / "Proj" / "Src" / "new.zq").string());  // missing part as given

  // Drive-relative, so the search starts in the current directory.
  HANDLE h = CreateFileA("C:PROJ\\SRC\\main.ZQ", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_NE(GetFileAttributesA("proj\\src\\main.zq"), INVALID_FILE_ATTRIBUTES);
  // A new file goes into the existing directories under their own names.
  h = CreateFileA("PROJ\\SRC\\Other.zq", GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(dir_ / "Proj" / "Src" / "Other.zq"));
  EXPECT_FALSE(fs::exists(dir_ / "PROJ"));
  // Opening under another case finds the existing file instead of making a second one.
  h = CreateFileA("proj\\src\\OTHER.ZQ", GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
  // CREATE_NEW fails only if the name was matched to Other.zq.
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  // Accented letters fold too.
  fs::create_directories(dir_ / u8"\u00C9t\u00E9");
  // Both sides are 1252: full returns it, and the UTF-8 disk name is converted for the comparison.
  EXPECT_EQ(full("\xE9T\xC9"), toAnsi((dir_ / u8"\u00C9t\u00E9").string()));
}

TEST_F(PathTest, AnsiNamesAreUtf8OnDisk) {
  const char* ansi = "\xDC" "berpr\xFC" "fung \xE9.zq";  // "Überprüfung é.zq" in 1252
  HANDLE h = CreateFileA(ansi, GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(dir_ / u8"\u00DCberpr\u00FCfung \u00E9.zq"));
  WIN32_FIND_DATAA fd;
  // The name travels both ways: 1252 in, UTF-8 on disk, and 1252 again from the search.
  HANDLE f = FindFirstFileA("*.zq", &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(fd.cFileName, ansi);
  FindClose(f);
  // What 1252 cannot show comes back as '?'.
  touch(dir_ / u8"\u03A9mega.txt");
  f = FindFirstFileA("*mega.txt", &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(fd.cFileName, "?mega.txt");
  FindClose(f);
  EXPECT_EQ(full(ansi), toAnsi((dir_ / u8"\u00DCberpr\u00FCfung \u00E9.zq").string()));
}

TEST_F(PathTest, CurrentDirectory) {
  fs::create_directories(dir_ / "Sub");
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf), dir_.string());
  EXPECT_EQ(n, dir_.string().size());
  // Too small a buffer yields the size with the NUL, one more than the length returned on success.
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), n + 1);
  EXPECT_TRUE(SetCurrentDirectoryA("SUB"));
  // The directory is entered under its disk name, not the caller's spelling.
  EXPECT_EQ(fs::current_path(), dir_ / "Sub");
  EXPECT_TRUE(SetCurrentDirectoryA(".."));
  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A missing last part and a missing parent give different errors, and an existing plain file a
  // third.
  EXPECT_FALSE(SetCurrentDirectoryA("missing\\deeper"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  touch(dir_ / "file");
  EXPECT_FALSE(SetCurrentDirectoryA("file"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(PathTest, TempPathAndTempFileNames) {
  // The process's own TMP and TEMP are saved because the test overwrites and deletes both.
  char saveTmp[MAX_PATH] = "", saveTemp[MAX_PATH] = "";
  bool hadTmp = GetEnvironmentVariableA("TMP", saveTmp, MAX_PATH) > 0;
  bool hadTemp = GetEnvironmentVariableA("TEMP", saveTemp, MAX_PATH) > 0;
  char buf[MAX_PATH];
  SetEnvironmentVariableA("TMP", "tmpdir");
  SetEnvironmentVariableA("TEMP", "/elsewhere");
  DWORD n = GetTempPathA(sizeof buf, buf);
  // TMP wins over TEMP, a relative value is made absolute and a slash is added. The folder
  // "tmpdir" is never created, so it need not exist.
  EXPECT_EQ(std::string(buf), dir_.string() + "/tmpdir/");
  EXPECT_EQ(n, dir_.string().size() + 8);
  EXPECT_EQ(GetTempPathA(4, buf), n + 1);
  SetEnvironmentVariableA("TMP", NULL);
  GetTempPathA(sizeof buf, buf);
  EXPECT_STREQ(buf, "/elsewhere/");
  SetEnvironmentVariableA("TEMP", NULL);
  GetTempPathA(sizeof buf, buf);
  EXPECT_STREQ(buf, "/tmp/");
  if (hadTmp) SetEnvironmentVariableA("TMP", saveTmp);
  if (hadTemp) SetEnvironmentVariableA("TEMP", saveTemp);

  std::string d = dir_.string();
  UINT u = GetTempFileNameA(d.c_str(), "zqtest", 0, buf);
  ASSERT_NE(u, 0u);
  char hex[8];
  snprintf(hex, sizeof hex, "%X", u);
  // Only the first three letters of the prefix are used, followed by the number in upper-case hex.
  EXPECT_EQ(std::string(buf), d + "/zqt" + hex + ".tmp");
  EXPECT_TRUE(fs::exists(buf));  // created
  // The first file still exists, so the next call has to pick another number.
  UINT u2 = GetTempFileNameA(d.c_str(), "zqtest", 0, buf);
  EXPECT_NE(u2, u);
  EXPECT_EQ(GetTempFileNameA(d.c_str(), "ab", 0x1A2B, buf), 0x1A2Bu);
  EXPECT_EQ(std::string(buf), d + "/ab1A2B.tmp");
  EXPECT_FALSE(fs::exists(buf));  // a given number only makes the name
  // The folder is found without regard to case; the file is made in it.
  fs::create_directory(dir_ / "Sub");
  UINT u3 = GetTempFileNameA((d + "/SUB").c_str(), "zqtest", 0, buf);
  ASSERT_NE(u3, 0u);
  snprintf(hex, sizeof hex, "%X", u3);
  // The returned name keeps the caller's "SUB", while the file itself lies in "Sub".
  EXPECT_EQ(std::string(buf), d + "/SUB/zqt" + hex + ".tmp");
  EXPECT_TRUE(fs::exists(dir_ / "Sub" / ("zqt" + std::string(hex) + ".tmp")));
  EXPECT_EQ(GetTempFileNameA((d + "/missing").c_str(), "ab", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST(Environment, ReturnValues) {
  char buf[16];
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_TEST_VAR", "value"));
  SetLastError(1234);
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", buf, sizeof buf), 5u);  // length without NUL
  EXPECT_STREQ(buf, "value");
  // Five letters fit without the NUL but not with it, so the answer is the size 6.
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", buf, 5), 6u);  // too small: size with NUL
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", NULL, 0), 6u);
  EXPECT_EQ(GetEnvironmentVariableA("zq_test_var", buf, sizeof buf), 5u);  // case as a fallback
  ASSERT_TRUE(SetEnvironmentVariableA("Zq_Test_Var", "other"));          // updates the existing
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "other");
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_TEST_VAR", ""));
  // Plants a stale error. A return of 0 means either empty or not set, and only the last error
  // tells them apart, so the call has to reset it itself.
  SetLastError(1234);
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);  // set, but empty
  // NULL deletes the variable, whereas the empty string above kept it set.
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_TEST_VAR", NULL));
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
  EXPECT_TRUE(SetEnvironmentVariableA("ZQ_TEST_VAR", NULL));  // deleting what is not there
  // "=" separates name from value, so it cannot be part of this name.
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Values are 1252 text; the host holds them as UTF-8.
  ASSERT_TRUE(SetEnvironmentVariableA("ZQ_TEST_VAR", "caf\xE9"));
  EXPECT_EQ(std::string(std::getenv("ZQ_TEST_VAR")), "caf\xC3\xA9");
  // Counted in 1252 characters: 4, though the host holds five bytes.
  EXPECT_EQ(GetEnvironmentVariableA("ZQ_TEST_VAR", buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "caf\xE9");
  SetEnvironmentVariableA("ZQ_TEST_VAR", NULL);
}
