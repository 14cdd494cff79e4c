// Buffered output files: byte order of the Put forms, positions across buffer windows, patching
// with BasWriteAt, seeking, and the reporting of failures.
#include <durel.h>
#include <gtest/gtest.h>
#include <zqtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

const DWORD kSize = BAS_OUTBUF_SIZE;

// The position as the module writer computes it from the record's words.
DWORD wordsPosition(const BasOutFile& r) {
  const DWORD* w = reinterpret_cast<const DWORD*>(&r);
  return w[3] * w[2] + w[5];
}

class DurelOutFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (dir / "out.bin").string();
    buffer.assign(kSize, 0xEE);
  }
  void open() { ASSERT_EQ(BasOpenf(&rec, path.c_str(), buffer.data(), BAS_OPEN_WRITE), 0u); }
  void close() { ASSERT_EQ(BasClosef(&rec), 0u); }
  Bytes file() {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The position agrees in the words, in BasGetFilePosition and with the expected value.
  void expectPosition(DWORD expected) {
    EXPECT_EQ(BasGetFilePosition(&rec), expected);
    EXPECT_EQ(wordsPosition(rec), expected);
  }

  zqtest::TempFolder tmp{"durel_out"};
  fs::path dir = tmp.path();
  std::string path;
  Bytes buffer;
  BasOutFile rec{};
};

}  // namespace

TEST_F(DurelOutFile, PutFormsAreLittleEndian) {
  open();
  EXPECT_EQ(BasPutByte(&rec, 0x1AB), 0u);          // only the low byte
  EXPECT_EQ(BasPutShort(&rec, 0xFFFF1234), 0u);    // only the low two bytes
  EXPECT_EQ(BasPutLong(&rec, 0x89ABCDEF), 0u);
  EXPECT_EQ(BasPutAsciiString(&rec, "hi"), 0u);    // with its zero byte
  EXPECT_EQ(BasPutAsciiString(&rec, ""), 0u);
  const unsigned char raw[] = {1, 0, 2};
  EXPECT_EQ(BasPutBytes(&rec, raw, sizeof raw), 0u);
  expectPosition(14);
  close();
  EXPECT_EQ(file(), (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 'h', 'i', 0, 0, 1, 0, 2}));
}

TEST_F(DurelOutFile, PositionAcrossWindowsAndLargeFiles) {
  open();
  expectPosition(0);
  for (DWORD i = 0; i < kSize - 1; i++) ASSERT_EQ(BasPutByte(&rec, i), 0u);
  expectPosition(kSize - 1);
  EXPECT_EQ(rec.bufferSize, kSize);
  ASSERT_EQ(BasPutLong(&rec, 0x04030201), 0u);  // straddles the first window's end
  expectPosition(kSize + 3);
  EXPECT_EQ(rec.blocks, 1u);
  EXPECT_EQ(rec.count, 3u);
  // Several more windows, in pieces that do not divide the window size.
  DWORD n = kSize + 3;
  while (n < 5 * kSize + 100) {
    ASSERT_EQ(BasPutShort(&rec, n), 0u);
    n += 2;
    expectPosition(n);
  }
  close();
  Bytes f = file();
  ASSERT_EQ(f.size(), n);
  for (DWORD i = 0; i < kSize - 1; i++) ASSERT_EQ(f[i], static_cast<unsigned char>(i)) << i;
  EXPECT_EQ(f[kSize - 1], 1);
  EXPECT_EQ(f[kSize + 2], 4);
  for (DWORD i = kSize + 3; i < n; i += 2) {
    ASSERT_EQ(f[i], static_cast<unsigned char>(i)) << i;
    ASSERT_EQ(f[i + 1], static_cast<unsigned char>(i >> 8)) << i;
  }
}

TEST_F(DurelOutFile, WriteAtPatchesFlushedAndBufferedBytes) {
  open();
  const DWORD length = 2 * kSize + 200;  // two windows in the file, 200 bytes still buffered
  for (DWORD i = 0; i < length; i++) ASSERT_EQ(BasPutByte(&rec, 'a'), 0u);
  const char patch[] = "0123456789";
  struct Case {
    const char* what;
    DWORD offset;
  } cases[] = {
      {"start of the file (written)", 0},
      {"across the first window's end (written)", kSize - 4},
      {"across the written and the buffered part", 2 * kSize - 5},
      {"inside the buffered part", 2 * kSize + 50},
      {"end of the buffered part", length - 10},
  };
  Bytes model(length, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(BasWriteAt(&rec, c.offset, patch, 10), 0u);
    std::memcpy(&model[c.offset], patch, 10);
    expectPosition(length);  // patching never moves the position
  }
  ASSERT_EQ(BasPutByte(&rec, 'z'), 0u);
  model.push_back('z');
  close();
  EXPECT_EQ(file(), model);
}

TEST_F(DurelOutFile, SetFilePositionOverwritesAndExtends) {
  open();
  for (int i = 0; i < 3000; i++) ASSERT_EQ(BasPutByte(&rec, 'a'), 0u);
  ASSERT_EQ(BasSetFilePosition(&rec, 10), 0u);
  expectPosition(10);
  ASSERT_EQ(BasPutLong(&rec, 0x64636261), 0u);  // "abcd"
  expectPosition(14);
  // Beyond the end: the gap reads as zero bytes; the position lands in a later window.
  const DWORD far = 3 * kSize + 7;
  ASSERT_EQ(BasSetFilePosition(&rec, far), 0u);
  expectPosition(far);
  EXPECT_EQ(rec.blocks, 3u);
  ASSERT_EQ(BasPutShort(&rec, 0x7978), 0u);  // "xy"
  expectPosition(far + 2);
  // Patching bytes before the window that is buffered after a seek.
  ASSERT_EQ(BasWriteAt(&rec, far - 1, "QRS", 3), 0u);
  expectPosition(far + 2);
  close();
  Bytes model(3000, 'a');
  std::memcpy(&model[10], "abcd", 4);
  model.resize(far, 0);
  model.push_back('x');
  model.push_back('y');
  std::memcpy(&model[far - 1], "QRS", 3);
  EXPECT_EQ(file(), model);
}

// Random mixes of every operation, against a model of the file.
TEST_F(DurelOutFile, RandomOperationsMatchModel) {
  std::mt19937 rng(20240601);
  for (int round = 0; round < 4; round++) {
    SCOPED_TRACE(round);
    open();
    Bytes model;
    DWORD pos = 0;
    auto put = [&](const void* p, size_t n) {
      const unsigned char* b = static_cast<const unsigned char*>(p);
      if (model.size() < pos + n) model.resize(pos + n, 0);
      std::memcpy(&model[pos], b, n);
      pos += static_cast<DWORD>(n);
    };
    for (int op = 0; op < 3000; op++) {
      DWORD v = rng();
      switch (rng() % 10) {
        case 0: case 1: case 2: {
          ASSERT_EQ(BasPutLong(&rec, v), 0u);
          unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
          put(b, 4);
          break;
        }
        case 3: {
          ASSERT_EQ(BasPutShort(&rec, v), 0u);
          unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
          put(b, 2);
          break;
        }
        case 4: {
          ASSERT_EQ(BasPutByte(&rec, v), 0u);
          unsigned char b = (unsigned char)v;
          put(&b, 1);
          break;
        }
        case 5: {
          std::string s(v % 40, static_cast<char>('A' + v % 26));
          ASSERT_EQ(BasPutAsciiString(&rec, s.c_str()), 0u);
          put(s.c_str(), s.size() + 1);
          break;
        }
        case 6: {
          Bytes big(v % (2 * kSize), static_cast<unsigned char>(v >> 8));
          ASSERT_EQ(BasPutBytes(&rec, big.data(), static_cast<DWORD>(big.size())), 0u);
          put(big.data(), big.size());
          break;
        }
        case 7: case 8: {
          DWORD at = model.empty() ? 0 : rng() % (model.size() + 100);
          Bytes patch(1 + v % 300, static_cast<unsigned char>(v >> 16));
          ASSERT_EQ(BasWriteAt(&rec, at, patch.data(), static_cast<DWORD>(patch.size())), 0u);
          if (model.size() < at + patch.size()) model.resize(at + patch.size(), 0);
          std::memcpy(&model[at], patch.data(), patch.size());
          break;
        }
        case 9: {
          if (v % 3 == 0) {
            ASSERT_EQ(BasFlushf(&rec), 0u);
          } else {
            pos = model.empty() ? 0 : rng() % (model.size() + 1);
            ASSERT_EQ(BasSetFilePosition(&rec, pos), 0u);
          }
          break;
        }
      }
      ASSERT_EQ(wordsPosition(rec), pos) << "operation " << op;
      ASSERT_EQ(BasGetFilePosition(&rec), pos) << "operation " << op;
    }
    close();
    ASSERT_EQ(file(), model);
  }
}

TEST_F(DurelOutFile, OpenTruncatesAndFlushShowsBytes) {
  { std::ofstream(path, std::ios::binary) << "old contents that are longer"; }
  open();
  ASSERT_EQ(BasPutAsciiString(&rec, "new"), 0u);
  ASSERT_EQ(BasFlushf(&rec), 0u);
  EXPECT_EQ(file(), (Bytes{'n', 'e', 'w', 0}));  // visible before the close
  close();
  EXPECT_NE(BasClosef(&rec), 0u);                // closing twice is reported
  EXPECT_EQ(file(), (Bytes{'n', 'e', 'w', 0}));
}

TEST_F(DurelOutFile, OpenFailures) {
  std::string missingDir = (dir / "none" / "out.bin").string();
  EXPECT_EQ(BasOpenf(&rec, missingDir.c_str(), buffer.data(), BAS_OPEN_WRITE), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_NE(BasPutByte(&rec, 1), 0u);  // a record that failed to open takes nothing
  EXPECT_NE(BasClosef(&rec), 0u);
  EXPECT_EQ(BasOpenf(&rec, path.c_str(), buffer.data(), 0), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(BasOpenf(&rec, path.c_str(), NULL, BAS_OPEN_WRITE), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(path));
}

// A device that refuses every write: the failure sticks to the record until it is closed.
TEST_F(DurelOutFile, WriteFailureIsReportedUntilClose) {
  if (BasOpenf(&rec, "/dev/full", buffer.data(), BAS_OPEN_WRITE) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(BasPutLong(&rec, 1), 0u);  // only buffered so far
  DWORD e = BasFlushf(&rec);
  EXPECT_TRUE(e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) << e;
  EXPECT_EQ(BasPutByte(&rec, 2), e);
  EXPECT_EQ(BasSetFilePosition(&rec, 0), e);
  EXPECT_EQ(BasWriteAt(&rec, 0, "x", 1), e);
  EXPECT_EQ(BasFlushf(&rec), e);
  EXPECT_EQ(BasClosef(&rec), e);
  EXPECT_EQ(GetLastError(), e);
}

TEST_F(DurelOutFile, FullWindowFailsOnThePutThatFillsIt) {
  if (BasOpenf(&rec, "/dev/full", buffer.data(), BAS_OPEN_WRITE) != 0) GTEST_SKIP() << "no /dev/full";
  DWORD e = 0;
  DWORD puts = 0;
  while (!e && puts < kSize) {
    e = BasPutLong(&rec, puts);
    puts++;
  }
  EXPECT_TRUE(e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) << e;
  EXPECT_EQ(puts, kSize / 4);          // the put that completed the window
  EXPECT_NE(BasClosef(&rec), 0u);
}
