// Reading and writing files: line-break styles, empty files, byte-order marks and encodings,
// binary files in the hex view (checked against od), long lines, the save and lock state, saves
// that run out of room, and outside changes.
#include "edint.h"

#include <gtest/gtest.h>
#include <zqtest.h>
#include <w32/testhooks.h>

#include <sys/mount.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string gBoxText;
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxText = text ? text : "";
  return IDOK;
}

std::vector<std::string> allLines(EdiDoc* doc) {
  std::vector<std::string> out;
  for (EdiLine* n = doc->head.next; n; n = n->next) out.emplace_back(n->text, n->length);
  return out;
}

// Makes the document modified as an edit would: the current line gets new text.
void edit(EdiDoc* doc, const std::string& text) {
  ASSERT_TRUE(ediReplaceLine(doc, static_cast<int>(text.size()), text.c_str()));
  ediMarkModified(doc);
}

class EdiFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    w32SetMessageBoxHook(boxHook);
    gBoxText.clear();
  }
  void TearDown() override {
    for (EdiDoc* d : docs) EdiFileClose(d);
    w32SetMessageBoxHook(nullptr);
  }
  std::string path(const std::string& name) { return (dir / name).string(); }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EdiDoc* open(const std::string& name, DWORD flags) {
    EdiDoc* d = EdiReadFileIn(path(name).c_str(), NULL, flags);
    if (d) docs.push_back(d);
    return d;
  }
  // Writes the document to another file (it takes that name) and returns the bytes written.
  std::string saveAs(EdiDoc* d, const std::string& name) {
    EXPECT_EQ(EdiFileSaveAs(d, path(name).c_str(), 1), 1);
    return read(name);
  }

  std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }

  zqtest::TempFolder tmp{"edi_files"};
  fs::path dir = tmp.path();
  std::vector<EdiDoc*> docs;
};

// A file system of 1 MB of its own in the test's folder, for saves that run out of room.  Only
// the test code mounts it (that takes root); the editor sees an ordinary folder.
class EdiFullDisk : public EdiFiles {
 protected:
  void SetUp() override {
    EdiFiles::SetUp();
    disk = dir / "disk";
    fs::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "cannot mount a 1 MB tmpfs (needs root): " << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    for (EdiDoc* d : docs) EdiFileClose(d);
    docs.clear();
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
    EdiFiles::TearDown();
  }
  // Takes every byte the file system has left.
  void fill() {
    std::ofstream out(disk / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }

  fs::path disk;
  bool mounted = false;
};

}  // namespace

// Every line-break style is kept on save; mixed or missing styles become CR LF.  Language sources
// (no detection) and C sources (detected as single-byte text) read the same.
TEST_F(EdiFiles, LineBreakStylesRoundTrip) {
  struct Case {
    const char* name;
    std::string in;
    std::vector<std::string> lines;
    DWORD ends;
    std::string out;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n\r\nc\r\n", {"a", "b", "", "c"}, EDI_EOL_CRLF, "a\r\nb\r\n\r\nc\r\n"},
      {"LF", "a\n\nb\n", {"a", "", "b"}, EDI_EOL_LF, "a\n\nb\n"},
      {"LF CR", "a\n\r\n\rb\n\r", {"a", "", "b"}, EDI_EOL_LFCR, "a\n\r\n\rb\n\r"},
      {"CR CR", "a\r\r\r\rb\r\r", {"a", "", "b"}, EDI_EOL_CRCR, "a\r\r\r\rb\r\r"},
      {"LF, no break at the end", "a\nb", {"a", "b"}, EDI_EOL_LF, "a\nb\n"},
      {"mixed LF and CR LF", "a\nb\r\nc\n", {"a", "b", "c"}, EDI_EOL_CRLF, "a\r\nb\r\nc\r\n"},
      {"lone CR", "a\rb\r", {"a", "b"}, EDI_EOL_CRLF, "a\r\nb\r\n"},
      {"no break at all", "a", {"a"}, EDI_EOL_CRLF, "a\r\n"},
      {"only CR LF", "\r\n", {""}, EDI_EOL_CRLF, "\r\n"},
      {"empty file", "", {""}, EDI_EOL_CRLF, "\r\n"},
      {"high bytes and tabs", "\xFF\tx\xE9\n", {"\xFF\tx\xE9"}, EDI_EOL_LF, "\xFF\tx\xE9\n"},
  };
  for (DWORD flags : {DWORD(EDI_OPEN_MODULE), DWORD(EDI_OPEN_C)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flags == EDI_OPEN_MODULE ? " (module)" : " (C)"));
      write("in.txt", c.in);
      EdiDoc* d = open("in.txt", flags);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(allLines(d), c.lines);
      EXPECT_EQ(d->lineCount, static_cast<LONG>(c.lines.size()));
      EXPECT_EQ(d->lineEnds, c.ends);
      EXPECT_EQ(d->curLine, 0);
      EXPECT_EQ(d->encoding, EDI_ENC_ASCII);
      EXPECT_EQ(EdiIsFileBinary(d), 0);
      EXPECT_EQ(EdiIsFileChanged(d), 0);
      EXPECT_EQ(saveAs(d, "out.txt"), c.out);
    }
  }
}

TEST_F(EdiFiles, NewFileIsSavedWithLineFeeds) {
  EdiDoc* d = EdiFileNew(NULL, path("new.zq").c_str());
  ASSERT_NE(d, nullptr);
  docs.push_back(d);
  EXPECT_EQ(EdiFileSave(d), 0);  // a new file must be saved under a name
  edit(d, "x");
  ASSERT_TRUE(ediInsertLine(d, 1, "y"));
  EXPECT_EQ(saveAs(d, "new.zq"), "x\ny\n");
  EXPECT_EQ(d->state & (EDI_STATE_NEWFILE | EDI_STATE_MODIFIED), 0u);
}

// Byte-order marks: a language source is read as single-byte text, mark and all; any other
// file with a mark of UTF-8, UTF-16 or UTF-32 does not open.
TEST_F(EdiFiles, ByteOrderMarks) {
  struct Case {
    const char* name;
    std::string bytes;
    int encoding;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" "abc\r\n", EDI_ENC_UTF8},
      {"UTF-16 LE", std::string("\xFF\xFE" "a\0b\0", 6), EDI_ENC_UTF16LE},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0b", 6), EDI_ENC_UTF16BE},
      {"UTF-32 LE", std::string("\xFF\xFE\0\0a\0\0\0", 8), EDI_ENC_UTF32LE},
      {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0a", 8), EDI_ENC_UTF32BE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ediDetectEncoding(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size())),
              c.encoding);
    write("bom.h", c.bytes);
    EXPECT_EQ(open("bom.h", EDI_OPEN_C), nullptr);
    EdiDoc* d = open("bom.h", EDI_OPEN_MODULE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->encoding, EDI_ENC_ASCII);
    EXPECT_EQ(saveAs(d, "bom_out.zq"), c.bytes + (c.bytes.back() == '\n' ? "" : "\r\n"));
    EdiDoc* hex = open("bom.h", EDI_OPEN_BINARY);  // asked for, the hex view shows any file
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->encoding, c.encoding);
    EXPECT_EQ(saveAs(hex, "bom_out.bin"), c.bytes);
  }
  write("bom.zq", "\xEF\xBB\xBF" "abc\r\n");
  EdiDoc* d = open("bom.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(allLines(d), std::vector<std::string>{"\xEF\xBB\xBF" "abc"});
}

// The detector's answers, as the reader maps them: only single-byte text (0) and binary (6) open.
TEST_F(EdiFiles, EncodingDetection) {
  struct Case {
    const char* name;
    std::string bytes;
    int encoding;
  } cases[] = {
      {"empty", "", EDI_ENC_ASCII},
      {"7-bit text", "int main(void)\r\n{\treturn 0;\f}\x1A", EDI_ENC_ASCII},
      {"code page 1252", "caf\xE9 cr\xE8me \xA9", EDI_ENC_ASCII},
      {"UTF-8 without mark", "caf\xC3\xA9 \xE2\x82\xAC", EDI_ENC_UTF8},
      {"broken UTF-8", "caf\xC3(", EDI_ENC_ASCII},
      {"UTF-16 LE without mark", std::string("h\0e\0l\0l\0o\0\r\0\n\0", 14), EDI_ENC_UTF16LE},
      {"UTF-16 BE without mark", std::string("\0h\0e\0l\0l\0o", 10), EDI_ENC_UTF16BE},
      {"zero bytes", std::string("MZ\x90\0\x03\0\0\0\x04\0", 10), EDI_ENC_BINARY},
      {"control bytes", "abc\x01\x02" "def", EDI_ENC_BINARY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ediDetectEncoding(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size())),
              c.encoding)
        << c.name;
    write("f.txt", c.bytes);
    EdiDoc* d = open("f.txt", 0);
    bool opens = c.encoding == EDI_ENC_ASCII || c.encoding == EDI_ENC_BINARY;
    ASSERT_EQ(d != nullptr, opens) << c.name;
    if (!d) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
      continue;
    }
    EXPECT_EQ(d->encoding, c.encoding) << c.name;
    EXPECT_EQ(EdiIsFileBinary(d), c.encoding == EDI_ENC_BINARY ? 1 : 0) << c.name;
  }
}

// A binary file is shown as hex lines whose offsets and bytes are those od prints, and is written
// back byte for byte.
TEST_F(EdiFiles, BinaryFileInHexView) {
  struct Case {
    const char* name;
    std::string bytes;
    DWORD flags;
  } cases[] = {
      {"20 bytes", std::string("\x00\x01\x02\x41\x42 \x7F\x80\xFF\x0A\x0D\x09zZ~!\x10\x20\x30\xA9", 20), 0},
      {"every byte value", [] {
         std::string s;
         for (int i = 0; i < 256; i++) s += static_cast<char>(i);
         return s;
       }(), EDI_OPEN_BINARY},
      {"text opened as binary", "hello\r\nworld\n", EDI_OPEN_BINARY},
      {"one byte", std::string(1, '\0'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("bin.dat", c.bytes);
    EdiDoc* d = open("bin.dat", c.flags | EDI_OPEN_C);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(EdiIsFileBinary(d), 1);
    // With the binary flag the file type is ignored; detection alone keeps it.
    EXPECT_EQ(d->state & EDI_STATE_C, c.flags ? 0u : EDI_STATE_C);
    EXPECT_EQ(d->encoding, c.flags ? ediDetectEncoding(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                                       static_cast<DWORD>(c.bytes.size()))
                                   : EDI_ENC_BINARY);
    std::vector<std::string> lines = allLines(d);
    ASSERT_EQ(lines.size(), (c.bytes.size() + 15) / 16);

    std::string odOut = path("od.txt");
    std::string cmd = "od -An -v -tx1 -w16 '" + path("bin.dat") + "' > '" + odOut + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream od(odOut);
    std::string odLine;
    for (size_t i = 0; i < lines.size(); i++) {
      const std::string& l = lines[i];
      ASSERT_EQ(l.size(), 76u) << i;
      char offset[16];
      std::snprintf(offset, sizeof offset, "%08X: ", static_cast<unsigned>(i * 16));
      EXPECT_EQ(l.substr(0, 10), offset);
      ASSERT_TRUE(std::getline(od, odLine)) << i;
      std::istringstream pairs(odLine);
      std::string pair;
      size_t k = 0;
      for (; pairs >> pair; k++) {
        int col = ediHexDigitCol(static_cast<int>(k));
        std::string shown = l.substr(static_cast<size_t>(col), 2);
        for (char& ch : shown) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(shown, pair) << "line " << i << " byte " << k;
        BYTE b = static_cast<BYTE>(c.bytes[i * 16 + k]);
        EXPECT_EQ(l[60 + k], (b > 0x20 && b < 0x7F) ? static_cast<char>(b) : '.');
      }
      for (; k < 16; k++) {  // missing bytes of the last line are blanks
        int col = ediHexDigitCol(static_cast<int>(k));
        EXPECT_EQ(l.substr(static_cast<size_t>(col), 2), "  ");
        EXPECT_EQ(l[60 + k], ' ');
      }
    }
    EXPECT_FALSE(std::getline(od, odLine));
    EXPECT_EQ(saveAs(d, "bin_out.dat"), c.bytes);
  }
}

TEST_F(EdiFiles, EmptyFileInHexView) {
  write("empty.bin", "");
  EdiDoc* d = open("empty.bin", EDI_OPEN_BINARY);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(allLines(d), std::vector<std::string>{""});
  EXPECT_EQ(saveAs(d, "empty_out.bin"), "");
}

TEST_F(EdiFiles, TypingDigitsInHexView) {
  write("ab.bin", std::string("\x41\x00\x42", 3));
  EdiDoc* d = open("ab.bin", EDI_OPEN_BINARY);
  ASSERT_NE(d, nullptr);
  d->caretCol = 10;
  EXPECT_EQ(ediHexTypeChar(d, 'a'), 1);
  std::string l = allLines(d)[0];
  EXPECT_EQ(l.substr(10, 2), "A1");
  EXPECT_EQ(l[60], '.');  // 0xA1 is shown as loading shows it
  EXPECT_EQ(d->caretCol, 11);
  EXPECT_EQ(EdiIsFileChanged(d), 1);
  ASSERT_NE(d->undo, nullptr);
  EXPECT_EQ(d->undo->kind, EDI_UNDO_HEXDIGIT);
  EXPECT_EQ(d->undo->u.hex.oldDigit, '4');
  EXPECT_EQ(d->undo->u.hex.oldChar, 'A');
  EXPECT_EQ(ediHexTypeChar(d, 'F'), 1);  // second digit, then on to the next pair
  EXPECT_EQ(d->caretCol, 13);
  EXPECT_EQ(ediHexTypeChar(d, '7'), 1);
  EXPECT_EQ(ediHexTypeChar(d, 'e'), 1);
  EXPECT_EQ(allLines(d)[0].substr(60, 2), ".~");  // 0x7E is visible

  const struct {
    int col;
    char ch;
  } refused[] = {{13, 'g'}, {12, '1'}, {19, '1'}, {5, '1'}, {62, '1'}};
  for (auto r : refused) {
    d->caretCol = r.col;
    EXPECT_EQ(ediHexTypeChar(d, r.ch), 0) << r.col << r.ch;  // not a digit, between pairs, no byte there
  }
  EXPECT_EQ(allLines(d)[0].substr(10, 11), "AF 7E 42   ");
  EXPECT_EQ(EdiFileSave(d), 1);
  EXPECT_EQ(read("ab.bin"), std::string("\xAF\x7E\x42", 3));
  EXPECT_EQ(d->undo, nullptr);
}

// A line longer than the line store holds is read as pieces and saved whole: edits elsewhere in
// the file and a save keep every byte of it, whatever its line breaks.
TEST_F(EdiFiles, LongLinesAreKeptWhole) {
  const std::string six(600, 'y'), exact(512, 'x'), two(1024, 'z'), three(1100, 'w');
  struct {
    const char* name;
    std::string text;
    std::vector<int> pieces;  // lengths of the lines read
    std::string saved;        // after the first line became "new"
  } cases[] = {
      {"a.zq", "a\nb\n" + six + "\nc\n", {1, 1, 512, 88, 1}, "new\nb\n" + six + "\nc\n"},
      {"b.zq", exact + "\r\n" + three + "\r\n", {512, 512, 512, 76}, "new\r\n" + three + "\r\n"},
      {"c.zq", two, {512, 512}, "new" + two.substr(512) + "\r\n"},  // no break at all: CR LF
      {"d.zq", "q\n" + six, {1, 512, 88}, "new\n" + six + "\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, c.text);
    EdiDoc* d = open(c.name, EDI_OPEN_MODULE);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> lines = allLines(d);
    ASSERT_EQ(lines.size(), c.pieces.size());
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(static_cast<int>(lines[i].size()), c.pieces[i]) << i;
    EXPECT_EQ(gBoxText, "");
    EdiGoLine(d, 0);
    edit(d, "new");
    EXPECT_EQ(EdiFileSave(d), 1);
    EXPECT_EQ(read(c.name), c.saved);
  }
}

// Positions in the file and in the document, both ways: a line held as pieces is one line of
// the file, whose display columns run on across its pieces (a tab in a later piece expands by
// the file's column).
TEST_F(EdiFiles, FilePositionsAcrossThePiecesOfALongLine) {
  write("p.zq", "a\n" + std::string(600, 'y') + "\tz\nc\n");
  EdiDoc* d = open("p.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->lineCount, 4);
  int t = EdiGetTabSize();
  int tabEnd = (600 / t + 1) * t;  // the column after the tab
  struct {
    int line, index;          // in the document
    int fileLine, fileColumn;  // in the file, 0-based
  } cases[] = {
      {0, 0, 0, 0}, {1, 5, 1, 5}, {2, 0, 1, 512}, {2, 88, 1, 600}, {2, 89, 1, tabEnd}, {3, 1, 2, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.line * 1000 + c.index);
    int line = -1, column = -1;
    EXPECT_EQ(EdiCalculateFilePosition(d, c.line, c.index, &line, &column), 1);
    EXPECT_EQ(line, c.fileLine);
    EXPECT_EQ(column, c.fileColumn);
    EXPECT_EQ(EdiFindFilePosition(d, c.fileLine, c.fileColumn, &line, &column), 1);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(column, EdiCalculateCursorCol(d, c.line, c.index));
  }
  int line = -1, column = -1;
  EXPECT_EQ(EdiCalculateFilePosition(d, 4, 0, &line, &column), 0);
  EXPECT_EQ(EdiFindFilePosition(d, 3, 0, &line, &column), 0);
}

TEST_F(EdiFiles, SaveState) {
  write("a.zq", "one\n");
  EdiDoc* d = open("a.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(EdiFileSave(d), 1);  // unchanged: nothing written
  edit(d, "two");
  ediPushHexDigit(d, 0, 10, '0', 60, '.');  // some undo record

  // A copy without rename: the document keeps its file, its changes and its undo list.
  EXPECT_EQ(EdiFileSaveAs(d, path("copy.zq").c_str(), 0), 1);
  EXPECT_EQ(read("copy.zq"), "two\n");
  EXPECT_EQ(EdiIsFileChanged(d), 1);
  EXPECT_NE(d->undo, nullptr);
  EXPECT_EQ(std::string(EdiGetFileName(d)), path("a.zq"));

  // A locked document writes a copy even when asked to rename.
  EdiLockFile(d, 1);
  EXPECT_EQ(EdiFileSaveAs(d, path("copy2.zq").c_str(), 1), 1);
  EXPECT_EQ(std::string(EdiGetFileName(d)), path("a.zq"));
  EXPECT_EQ(EdiIsFileChanged(d), 1);
  EXPECT_EQ(EdiFileSave(d), 1);  // no-edit while locked: nothing written
  EXPECT_EQ(read("a.zq"), "one\n");
  EdiLockFile(d, 0);

  // Saving its own file clears the change and the undo list.
  EXPECT_EQ(EdiFileSave(d), 1);
  EXPECT_EQ(read("a.zq"), "two\n");
  EXPECT_EQ(EdiIsFileChanged(d), 0);
  EXPECT_EQ(d->undo, nullptr);
  EXPECT_EQ(EdiIsFileInSync(d), 1);

  // Save as with rename takes the new name; a failed save keeps the document as it was.
  edit(d, "three");
  EXPECT_EQ(EdiFileSaveAs(d, path("nodir/b.zq").c_str(), 1), 0);
  EXPECT_EQ(std::string(EdiGetFileName(d)), path("a.zq"));
  EXPECT_EQ(EdiIsFileChanged(d), 1);
  EXPECT_EQ(EdiFileSaveAs(d, path("b.zq").c_str(), 1), 1);
  EXPECT_EQ(std::string(EdiGetFileName(d)), path("b.zq"));
  EXPECT_EQ(EdiIsFileChanged(d), 0);

  // A file that became read-only is not written.
  edit(d, "four");
  ASSERT_TRUE(SetFileAttributesA(path("b.zq").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EdiFileSave(d), 0);
  EXPECT_EQ(EdiIsFileChanged(d), 1);
  EXPECT_EQ(read("b.zq"), "three\n");
}

// A save puts the whole new text in place at once: the file keeps its permission bits and its
// hidden name, and nothing else is left in the folder.
TEST_F(EdiFiles, SaveKeepsTheFilesAttributes) {
  write(".hidden.zq", "one\n");
  fs::permissions(path(".hidden.zq"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                                          fs::perms::group_read);
  auto perms = fs::status(path(".hidden.zq")).permissions();
  EdiDoc* d = open(".hidden.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  edit(d, "two");
  ASSERT_EQ(EdiFileSave(d), 1);
  EXPECT_EQ(read(".hidden.zq"), "two\n");
  EXPECT_EQ(fs::status(path(".hidden.zq")).permissions(), perms);
  EXPECT_TRUE(GetFileAttributesA(path(".hidden.zq").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(names(dir), std::set<std::string>{".hidden.zq"});
  EXPECT_EQ(EdiIsFileInSync(d), 1);
}

// Where no name beside the file is left (a path close to MAX_PATH), the file is written in place.
TEST_F(EdiFiles, SaveWithoutRoomForATemporaryName) {
  fs::path folder = dir;
  while (folder.string().size() < MAX_PATH - 12) folder /= std::string(std::min<size_t>(40, MAX_PATH - 12 - folder.string().size()), 'd');
  fs::create_directories(folder);
  std::string file = (folder / "a.zq").string();
  ASSERT_LT(file.size(), static_cast<size_t>(MAX_PATH));
  std::ofstream(file, std::ios::binary) << "one\n";
  EdiDoc* d = EdiReadFileIn(file.c_str(), NULL, EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  docs.push_back(d);
  edit(d, "two");
  ASSERT_EQ(EdiFileSave(d), 1);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{}), "two\n");
  EXPECT_EQ(names(folder), std::set<std::string>{"a.zq"});
}

// A save that runs out of room leaves the old file as it was and no other file behind; the
// document stays modified and the error is the full disk.
TEST_F(EdiFullDisk, FailedSaveKeepsTheOldFile) {
  std::string old;
  for (int i = 0; i < 800; i++) old += "line " + std::to_string(i) + " of the module as it was read\n";
  std::string target = (disk / "m.zq").string();
  std::ofstream(target, std::ios::binary) << old;
  EdiDoc* d = EdiReadFileIn(target.c_str(), NULL, EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  docs.push_back(d);
  EdiGoLine(d, d->lineCount - 1);
  const std::string more = "a line that makes the module grow";
  for (int i = 0; i < 800; i++) ASSERT_TRUE(ediInsertLine(d, static_cast<int>(more.size()), more.c_str()));
  ediMarkModified(d);
  fill();
  auto before = names(disk);

  SetLastError(0);
  EXPECT_EQ(EdiFileSave(d), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(EdiIsFileChanged(d), 1);
  std::ifstream in(target, std::ios::binary);
  std::string now(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  EXPECT_TRUE(now == old) << "the file holds " << now.size() << " bytes instead of its " << old.size();
  EXPECT_EQ(names(disk), before);

  // Save as of a new file: no file at all.
  EdiDoc* n = EdiFileNew(NULL, "UNTITLED_1");
  ASSERT_NE(n, nullptr);
  docs.push_back(n);
  const std::string text = "the text of a file that was never saved";
  for (int i = 0; i < 200; i++) ASSERT_TRUE(ediInsertLine(n, static_cast<int>(text.size()), text.c_str()));
  ediMarkModified(n);
  std::string fresh = (disk / "new.zq").string();
  SetLastError(0);
  EXPECT_EQ(EdiFileSaveAs(n, fresh.c_str(), 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(std::string(EdiGetFileName(n)), "UNTITLED_1");
  EXPECT_EQ(EdiIsFileChanged(n), 1);
  EXPECT_EQ(names(disk), before);
}

TEST_F(EdiFiles, ReadOnlyAndNoEditFiles) {
  write("ro.zq", "x\n");
  ASSERT_TRUE(SetFileAttributesA(path("ro.zq").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EdiIsFileReadOnly(path("ro.zq").c_str()), 1);
  EXPECT_EQ(EdiIsFileReadOnly(path("missing.zq").c_str()), 0);
  EdiDoc* d = open("ro.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->state & EDI_STATE_READONLY);
  EXPECT_EQ(EdiFileSave(d), 0);  // still read-only: the write fails
  ASSERT_TRUE(SetFileAttributesA(path("ro.zq").c_str(), FILE_ATTRIBUTE_NORMAL));
  edit(d, "y");
  EXPECT_EQ(EdiFileSave(d), 1);  // writable again
  EXPECT_EQ(read("ro.zq"), "y\n");

  write("ne.zq", "x\n");
  EdiDoc* ne = open("ne.zq", EDI_OPEN_MODULE | EDI_OPEN_NOEDIT);
  ASSERT_NE(ne, nullptr);
  EXPECT_EQ(EdiIsFileNoedit(ne), 1);
  edit(ne, "y");
  EXPECT_EQ(EdiFileSave(ne), 1);  // no-edit documents are never written
  EXPECT_EQ(read("ne.zq"), "x\n");
}

TEST_F(EdiFiles, OpenFlagsGiveStateAndFileType) {
  const struct {
    DWORD flags, state, type;
  } cases[] = {
      {EDI_OPEN_C, EDI_STATE_C, EDI_OPEN_C},
      {EDI_OPEN_CPP, EDI_STATE_CPP, EDI_OPEN_CPP},
      {EDI_OPEN_LISTING | EDI_OPEN_NOEDIT, EDI_STATE_LISTING | EDI_STATE_NOEDIT, EDI_OPEN_LISTING},
      {EDI_OPEN_ASM, EDI_STATE_ASM, EDI_OPEN_ASM},
      {EDI_OPEN_MODULE, EDI_STATE_LANGUAGE, EDI_OPEN_MODULE},
      {EDI_OPEN_QUERY, EDI_STATE_LANGUAGE, EDI_OPEN_MODULE},
      {EDI_OPEN_NSIS, EDI_STATE_NSIS, EDI_OPEN_NSIS},
      {0, 0, 0},
      {EDI_OPEN_BINARY | EDI_OPEN_NSIS, EDI_STATE_BINARY, 0},
  };
  write("t.txt", "text\n");
  const DWORD typeBits = 0xFC000000UL | EDI_STATE_BINARY | EDI_STATE_NOEDIT;
  for (auto c : cases) {
    EdiDoc* d = open("t.txt", c.flags);
    ASSERT_NE(d, nullptr) << c.flags;
    EXPECT_EQ(d->state & typeBits, c.state) << c.flags;
    EXPECT_EQ(EdiGetFileFlags(d), c.type) << c.flags;
    EXPECT_EQ(EdiGetOpenFlags(d), c.flags);
  }
  EXPECT_EQ(open("missing.txt", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(EdiFiles, LockKeepsNoEditThatWasThere) {
  write("l.zq", "x\n");
  for (DWORD flags : {DWORD(EDI_OPEN_MODULE), DWORD(EDI_OPEN_MODULE | EDI_OPEN_NOEDIT)}) {
    EdiDoc* d = open("l.zq", flags);
    ASSERT_NE(d, nullptr);
    bool noedit = flags & EDI_OPEN_NOEDIT;
    EdiLockFile(d, 1);
    EdiLockFile(d, 1);  // already locked: nothing
    EXPECT_EQ(EdiIsFileLocked(d), 1);
    EXPECT_EQ(EdiIsFileNoedit(d), 1);
    EdiLockFile(d, 0);
    EXPECT_EQ(EdiIsFileLocked(d), 0);
    EXPECT_EQ(EdiIsFileNoedit(d), noedit ? 1 : 0);
    EXPECT_EQ(d->state & EDI_STATE_WAS_NOEDIT, 0u);
    EdiLockFile(d, 0);  // not locked: nothing
    EXPECT_EQ(EdiIsFileNoedit(d), noedit ? 1 : 0);
  }
}

// The build thread locks and unlocks the user's document while the main thread edits it: no
// change of either is lost.
TEST_F(EdiFiles, LockFromAnotherThreadLosesNoStateBits) {
  write("race.zq", "x\n");
  EdiDoc* d = open("race.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  const int kRounds = 20000;
  std::thread builder([&] {
    for (int i = 0; i < kRounds; i++) {
      EdiLockFile(d, 1);
      EdiLockFile(d, 0);
    }
  });
  int lost = 0;
  for (int i = 0; i < kRounds; i++) {
    ediMarkModified(d);
    if (!(d->state & EDI_STATE_MODIFIED)) lost++;
    ediStateClear(d, EDI_STATE_MODIFIED);
    if (d->state & EDI_STATE_MODIFIED) lost++;
  }
  builder.join();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(d->state & (EDI_STATE_LOCKED | EDI_STATE_NOEDIT | EDI_STATE_WAS_NOEDIT), 0u);
}

TEST_F(EdiFiles, OutsideChanges) {
  write("s.zq", "x\n");
  EdiDoc* d = open("s.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(EdiIsFileInSync(d), 1);
  auto since1970 = [](const fs::file_time_type& t) {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::file_clock::to_sys(t).time_since_epoch())
        .count();
  };
  EXPECT_EQ(d->fileTime, since1970(fs::last_write_time(path("s.zq"))));

  // A changed permission word answers 0 once, then it is recorded.
  ASSERT_TRUE(SetFileAttributesA(path("s.zq").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(EdiIsFileInSync(d), 0);
  EXPECT_EQ(EdiIsFileInSync(d), 1);
  ASSERT_TRUE(SetFileAttributesA(path("s.zq").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(EdiIsFileInSync(d), 0);
  EXPECT_EQ(EdiIsFileInSync(d), 1);

  // A new time stays out of step until the owner records it.
  fs::last_write_time(path("s.zq"), fs::last_write_time(path("s.zq")) + std::chrono::seconds(10));
  EXPECT_EQ(EdiIsFileInSync(d), 0);
  EXPECT_EQ(EdiIsFileInSync(d), 0);
  d->fileTime = EdiGetFileMtime(d);
  EXPECT_EQ(EdiIsFileInSync(d), 1);

  fs::remove(path("s.zq"));
  EXPECT_EQ(EdiIsFileInSync(d), -1);
  EXPECT_EQ(EdiGetFileMode(d), 0u);
}

// A change within the second of the time recorded is noticed by the full file time or by the
// size, and answers 0 once (the change is then recorded, as a changed permission word is).
TEST_F(EdiFiles, OutsideChangesWithinOneSecond) {
  using namespace std::chrono;
  auto at = [](milliseconds ms) { return file_clock::from_sys(sys_seconds(seconds(1700000000))) + ms; };
  write("s.zq", "x\n");
  fs::last_write_time(path("s.zq"), at(milliseconds(100)));
  EdiDoc* d = open("s.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fileTime, 1700000000);
  struct Case {
    const char* name;
    std::string text;
    milliseconds when;
  } cases[] = {
      {"same size, later in the same second", "y\n", milliseconds(600)},
      {"other size, same time", "yy\n", milliseconds(600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("s.zq", c.text);
    fs::last_write_time(path("s.zq"), at(c.when));
    EXPECT_EQ(EdiIsFileInSync(d), 0);
    EXPECT_EQ(EdiIsFileInSync(d), 1);
    EXPECT_EQ(d->fileTime, 1700000000);
  }

  // A reading records the full time: a save or reload is in step at once.
  ASSERT_EQ(EdiReloadFile(d), 1);
  EXPECT_EQ(EdiIsFileInSync(d), 1);
  write("s.zq", "zz\n");
  fs::last_write_time(path("s.zq"), at(milliseconds(900)));
  EXPECT_EQ(EdiIsFileInSync(d), 0);
}

TEST_F(EdiFiles, ReloadReadsTheFileAfresh) {
  write("r.txt", "a\r\nb\r\n");
  EdiDoc* d = open("r.txt", EDI_OPEN_C);
  ASSERT_NE(d, nullptr);
  edit(d, "changed");
  write("r.txt", "c\nd\ne\n");  // other text, another line-break style
  EXPECT_EQ(EdiReloadFile(d), 1);
  EXPECT_EQ(allLines(d), (std::vector<std::string>{"c", "d", "e"}));
  EXPECT_EQ(d->lineEnds, EDI_EOL_LF);
  EXPECT_EQ(EdiIsFileChanged(d), 0);
  EXPECT_EQ(EdiIsFileBinary(d), 0);

  write("r.txt", std::string("\0\1\2", 3));  // now binary by detection, then text again
  EXPECT_EQ(EdiReloadFile(d), 1);
  EXPECT_EQ(EdiIsFileBinary(d), 1);
  write("r.txt", "f\n");
  EXPECT_EQ(EdiReloadFile(d), 1);
  EXPECT_EQ(EdiIsFileBinary(d), 0);
  EXPECT_EQ(allLines(d), std::vector<std::string>{"f"});

  fs::remove(path("r.txt"));
  EXPECT_EQ(EdiReloadFile(d), 0);
  EXPECT_EQ(allLines(d), std::vector<std::string>{""});
}

TEST_F(EdiFiles, QuickBinaryTest) {
  const struct {
    std::string bytes;
    int binary;
  } cases[] = {
      {"plain text\r\n", 0},
      {"copyright \xA9 2024", 0},
      {"caf\xE9", 1},
      {std::string("a\0b", 3), 1},
      {std::string(512, 'a') + "\xE9", 0},  // only the first 512 bytes are looked at
  };
  for (const auto& c : cases) {
    write("q.bin", c.bytes);
    EXPECT_EQ(EdiDetectIsFileBinary(path("q.bin").c_str()), c.binary) << c.bytes;
  }
  EXPECT_EQ(EdiDetectIsFileBinary(path("missing.bin").c_str()), 0);
}

TEST_F(EdiFiles, LargeFileReadsWithOneGrowth) {
  std::string text;
  for (int i = 0; i < 40000; i++) text += std::to_string(i) + (i % 7 ? "\n" : "\n\n");
  write("big.zq", text);
  EdiDoc* d = open("big.zq", EDI_OPEN_MODULE);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(saveAs(d, "big_out.zq"), text);
  // Many short lines need more room than the file size and a half; the reader made it at once.
  EXPECT_LE(d->arenaSize - d->arenaUsed, 2 * kEdiArenaStep);
}
