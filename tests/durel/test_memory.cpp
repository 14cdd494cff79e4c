// Blocks of the process heap, whole-file reading, and the small services of the library.
#include <durel.h>
#include <gtest/gtest.h>
#include <zqtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(DurelMemory, BlocksAndCopies) {
  unsigned char* z = static_cast<unsigned char*>(BasClearAlloc(1000, TRUE));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 1000; i++) ASSERT_EQ(z[i], 0) << i;
  std::memset(z, 0x5A, 1000);
  // Growing keeps the contents; a NULL block makes a new one.
  z = static_cast<unsigned char*>(BasRealloc(z, 100000));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 1000; i++) ASSERT_EQ(z[i], 0x5A) << i;
  void* fresh = BasRealloc(NULL, 16);
  EXPECT_NE(fresh, nullptr);
  BasFree(fresh);
  BasFree(NULL);

  char* copy = BasAllocAsciiString("text to copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text to copy");
  char* empty = BasAllocAsciiString("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(BasAllocAsciiString(NULL), nullptr);

  // BasFreePointer takes the address of any pointer variable and clears it.
  BasFreePointer(&z);
  EXPECT_EQ(z, nullptr);
  BasFreePointer(&z);  // already NULL: nothing happens
  BasFreePointer(&copy);
  EXPECT_EQ(copy, nullptr);
  BasFreePointer(&empty);
}

class DurelReadFileIn : public ::testing::Test {
 protected:
  std::string write(const char* name, const std::string& bytes) { return tmp.write(name, bytes); }
  zqtest::TempFolder tmp{"durel_read"};
  fs::path dir = tmp.path();
};

TEST_F(DurelReadFileIn, WholeFileFollowedByZero) {
  std::string binary;
  for (int i = 0; i < 256; i++) binary += static_cast<char>(i);
  binary += std::string("\0\0\xff", 3);
  std::string large;
  for (int i = 0; i < 300000; i++) large += static_cast<char>('a' + i % 23);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty", ""}, {"text", "line one\r\nline two\n"}, {"binary", binary}, {"large", large}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write(c.name, c.bytes);
    DWORD size = 12345;
    char* block = NULL;
    ASSERT_EQ(BasReadFileIn(path.c_str(), &size, &block), 0u);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(size, c.bytes.size());
    EXPECT_TRUE(std::memcmp(block, c.bytes.data(), size) == 0);
    EXPECT_EQ(block[size], '\0');
    BasFree(block);
  }
}

TEST_F(DurelReadFileIn, FailureLeavesOutputsUnset) {
  std::string missingFile = (dir / "absent.txt").string();
  std::string missingDir = (dir / "no" / "such" / "file.txt").string();
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {{missingFile, ERROR_FILE_NOT_FOUND}, {missingDir, ERROR_PATH_NOT_FOUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DWORD size = 777;
    char sentinel = 0;
    char* block = &sentinel;
    DWORD r = BasReadFileIn(c.path.c_str(), &size, &block);
    EXPECT_EQ(r, c.error);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(size, 777u);
    EXPECT_EQ(block, &sentinel);
  }
}

TEST(DurelLibrary, RevisionNumbers) {
  struct {
    const char* text;
    DWORD number;
  } cases[] = {
      {" $Revision: 92 $", 92}, {"$Revision:7$", 7}, {" $Revision:   1234 $", 1234},
      {" $Revision$", 0},       {" $Revision: $", 0}, {"", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(BasRevisionNumber(c.text), c.number) << (c.text ? c.text : "NULL");
}

TEST(DurelLibrary, BuildNumberAndErrorBox) {
  EXPECT_GE(BasGetBuildNumber(), 1u);
  // The box (headless here) shows the error's text and leaves the error for the caller.
  SetLastError(ERROR_FILE_NOT_FOUND);
  BasShowLastError();
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}
