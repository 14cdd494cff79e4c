// Sequential files: text lines and bytes read and written through dbopen's handles, the cursor
// operations, the open-file table's limits and alias checks, and reading the content as outside
// input (NUL, Ctrl-Z, over-long lines).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio.h"
#include "rtl_test_code.h"

using namespace rtltest;
namespace fs = std::filesystem;

namespace {

class SeqFileTest : public RtlTest {
 protected:
  void SetUp() override {
    RtlTest::SetUp();
    dir_ = fs::temp_directory_path() / ("zq_seq_" + std::to_string(GetCurrentProcessId()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    rtlCloseAllFiles();
    fs::remove_all(dir_);
    RtlTest::TearDown();
  }
  std::string path(const std::string& n) { return (dir_ / n).string(); }
  void write(const std::string& n, const std::string& bytes) {
    std::ofstream(path(n), std::ios::binary) << bytes;
  }
  std::string read(const std::string& n) {
    std::ifstream in(path(n), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A file value {descriptor, name}, as generated code builds it; kept until the process ends.
  const DWORD* value(const void* type, const std::string& name) {
    return new DWORD[2]{(DWORD)(ULONG_PTR)type, (DWORD)(ULONG_PTR)strdup(name.c_str())};
  }
  RtlFileHandle* open(const void* type, const std::string& name, int mode, int access = 0) {
    RtlFileHandle* h = nullptr;
    EXPECT_EQ(dbopen(value(type, name), mode, access, &h), 1);
    return h;
  }
  std::vector<std::string> lines(RtlFileHandle* h) {
    std::vector<std::string> out;
    char* s = nullptr;
    while (dbget(h, &s)) out.push_back(s);
    return out;
  }
  fs::path dir_;
};

TEST_F(SeqFileTest, TextLinesReadBackAsWrittenAndTheLastUnterminatedLineIsNotReturned) {
  struct Case {
    const char* content;
    std::vector<std::string> lines;
    int eofAfter;  // dbeof after reading everything
  } cases[] = {
      {"", {}, 1},
      {"a\r\nbc\r\n", {"a", "bc"}, 1},
      {"a\nb\n", {"a", "b"}, 1},
      {"one\r\ntwo", {"one"}, 0},   // "two" lacks its line end
      {"x\r\n\x1a", {"x"}, 1},      // a trailing Ctrl-Z is the end
      {"\r\n\r\n", {"", ""}, 1},
  };
  int n = 0;
  for (auto& c : cases) {
    std::string name = "t" + std::to_string(n++) + ".txt";
    write(name, c.content);
    RtlFileHandle* h = open(&T_FILEASCII, path(name), 1);
    EXPECT_EQ(dbeof(h), c.lines.empty() && c.eofAfter ? 1 : 0) << c.content;
    EXPECT_EQ(lines(h), c.lines) << c.content;
    EXPECT_EQ(dbeof(h), c.eofAfter) << c.content;
    dbclose(h);
  }
  EXPECT_EQ(rtlOpenHandleCount(), 0);
}

TEST_F(SeqFileTest, WritingOnlyAtTheEndAndCtrlZIsOverwritten) {
  write("w.txt", "a\r\n\x1a");
  RtlFileHandle* h = open(&T_FILEASCII, path("w.txt"), 1);
  const char* line = "b";
  EXPECT_EQ(dbput(h, &line), 0);  // the cursor is at the start
  EXPECT_EQ(dbeofset(h), 1);
  EXPECT_EQ(dbput(h, &line), 1);
  line = "c";
  EXPECT_EQ(dbput(h, &line), 1);
  dbclose(h);
  EXPECT_EQ(read("w.txt"), "a\r\nb\r\nc\r\n");
}

TEST_F(SeqFileTest, SkipResetAndAccess) {
  write("s.txt", "l1\r\nl2\r\nl3\r\nl4\r\n");
  RtlFileHandle* h = open(&T_FILEASCII, path("s.txt"), 1);
  char* s = nullptr;
  EXPECT_EQ(dbskip(h, 0), 1);
  EXPECT_EQ(dbskip(h, -1), 0);
  ASSERT_EQ(dbaccess(h, &s), 1);
  EXPECT_STREQ(s, "l1");
  ASSERT_EQ(dbget(h, &s), 1);  // dbaccess left the cursor
  EXPECT_STREQ(s, "l1");
  ASSERT_EQ(dbaccess(h, &s), 1);
  EXPECT_STREQ(s, "l2");
  EXPECT_EQ(dbskip(h, 2), 1);  // the pending record counts as the first
  ASSERT_EQ(dbget(h, &s), 1);
  EXPECT_STREQ(s, "l4");
  EXPECT_EQ(dbskip(h, 5), 1);
  EXPECT_EQ(dbeof(h), 1);
  dbrewind(h);
  dbskip(h, 2);
  EXPECT_EQ(dbreset(h), 1);
  dbclose(h);
  EXPECT_EQ(read("s.txt"), "l1\r\nl2\r\n");
}

TEST_F(SeqFileTest, BinaryFilesReadBytesAndOverwriteInside) {
  std::string bytes;
  for (int i = 0; i < 5000; i++) bytes += (char)(i * 7);
  write("b.bin", bytes);
  RtlFileHandle* h = open(&T_FILEBIN, path("b.bin"), 2);
  int b = -1, count = 0;
  bool same = true;
  while (dbget(h, &b)) {
    same = same && b == (unsigned char)bytes[count];
    EXPECT_TRUE(b >= 0 && b <= 255);
    count++;
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(count, 5000);
  dbrewind(h);
  EXPECT_EQ(dbskip(h, 4095), 1);
  int v = 0x41;
  dbput(h, &v);
  dbput(h, &v);  // across the page end
  EXPECT_EQ(dbskip(h, 10000), 1);  // stops at the end
  EXPECT_EQ(dbeof(h), 1);
  dbput(h, &v);  // appends
  dbclose(h);
  std::string want = bytes;
  want[4095] = want[4096] = 0x41;
  want += (char)0x41;
  EXPECT_EQ(read("b.bin"), want);
}

TEST_F(SeqFileTest, DamagedTextIsRefusedWithItsError) {
  struct Case {
    std::string content;
    int error;
  } cases[] = {
      {std::string("ab\0c\r\n", 6), 2002},
      {"ab\x1a" "c\r\n", 2002},
      {"\x1a" "abc\r\n", 2002},
      {std::string(4097, 'x') + "\r\n", 2017},
  };
  int n = 0;
  for (auto& c : cases) {
    std::string name = "d" + std::to_string(n++) + ".txt";
    write(name, c.content);
    RtlFileHandle* h = open(&T_FILEASCII, path(name), 1);
    char* s = nullptr;
    EXPECT_EQ(raisedBy([&] { dbget(h, &s); }), errorCode(c.error)) << n;
    dbclose(h);
  }
}

TEST_F(SeqFileTest, A4096CharacterLineFitsItsBuffer) {
  std::string longLine(4096, 'q');
  write("long.txt", longLine + "\r\nnext\r\n");
  RtlFileHandle* h = open(&T_FILEASCII, path("long.txt"), 1);
  DWORD guard = rtlHeapAlloc(4);
  std::vector<std::string> got = lines(h);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], longLine);
  EXPECT_EQ(got[1], "next");
  EXPECT_GT(rtlHeapGetTop(), guard);
  dbclose(h);
}

TEST_F(SeqFileTest, AliasesAndTheTableLimit) {
  write("a.txt", "");
  RtlFileHandle* h = open(&T_FILEASCII, path("a.txt"), 1);
  std::string upper = path("A.TXT");
  const DWORD* again = value(&T_FILEASCII, path("a.txt"));
  const DWORD* cased = value(&T_FILEASCII, upper);
  RtlFileHandle* h2 = nullptr;
  EXPECT_EQ(raisedBy([&] { dbopen(again, 1, 0, &h2); }), errorCode(2004));
  EXPECT_EQ(raisedBy([&] { dbopen(cased, 1, 0, &h2); }), errorCode(2004));
  dbclose(h);
  std::vector<RtlFileHandle*> open24;
  for (int i = 0; i < 24; i++) open24.push_back(open(&T_FILEBIN, path("f" + std::to_string(i)), 2));
  const DWORD* extra = value(&T_FILEBIN, path("f24"));
  EXPECT_EQ(raisedBy([&] { dbopen(extra, 2, 0, &h2); }), errorCode(2003));
  for (auto* x : open24) dbclose(x);
  EXPECT_EQ(rtlOpenHandleCount(), 0);
}

TEST_F(SeqFileTest, HandlesStayInPlaceWhenOthersClose) {
  RtlFileHandle* a = open(&T_FILEASCII, path("x1"), 1);
  RtlFileHandle* b = open(&T_FILEASCII, path("x2"), 1);
  RtlFileHandle* c = open(&T_FILEASCII, path("x3"), 1);
  const char* line = "kept";
  dbclose(a);  // b and c must still be the files they were
  EXPECT_EQ(dbput(c, &line), 1);
  dbclose(c);
  dbclose(b);
  EXPECT_EQ(read("x3"), "kept\r\n");
  EXPECT_EQ(read("x2"), "");
}

}  // namespace
