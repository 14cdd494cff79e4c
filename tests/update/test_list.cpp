// The update list, the file CRC and the list generator.
#include <gtest/gtest.h>

#include "update_fixture.h"

TEST(UpdateCrc, IsTheReflectedCrc32) {
  // From the inverted start the routine is the usual CRC-32, whose check value is well known.
  EXPECT_EQ(updateCrcUpdate("123456789", 9, 0xFFFFFFFFu), 0xCBF43926u);
  RecordingUi ui;
  TempDir dir;
  // A file of several read pieces has the CRC of one pass over all of it.
  std::string big;
  for (int i = 0; i < 200000; i++) big += static_cast<char>(i * 7 + (i >> 9));
  writeFile(dir / "big.bin", big);
  writeFile(dir / "empty.txt", "");
  DWORD crc = 0;
  ASSERT_TRUE(updateFileCrc(W(dir / "big.bin"), &crc, ui));
  EXPECT_EQ(crc, updateCrcUpdate(big.data(), big.size(), kUpdCrcStart));
  ASSERT_TRUE(updateFileCrc(W(dir / "empty.txt"), &crc, ui));
  EXPECT_EQ(crc, updateCrcUpdate("", 0, kUpdCrcStart));
}

TEST(UpdateCrc, ProgramsCountTheirSectionsOnly) {
  RecordingUi ui;
  TempDir dir;
  writeFile(dir / "a.dll", makePe("code bytes", "data bytes", 1111));
  writeFile(dir / "b.DLL", makePe("code bytes", "data bytes", 2222));  // re-linked: a new time stamp
  writeFile(dir / "c.dll", makePe("code byteZ", "data bytes", 1111));
  DWORD a, b, c;
  ASSERT_TRUE(updateFileCrc(W(dir / "a.dll"), &a, ui));
  ASSERT_TRUE(updateFileCrc(W(dir / "b.DLL"), &b, ui));
  ASSERT_TRUE(updateFileCrc(W(dir / "c.dll"), &c, ui));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Chained section by section, not the CRC of the sections put together.
  EXPECT_EQ(a, updateCrcUpdate("data bytes", 10, updateCrcUpdate("code bytes", 10, kUpdCrcStart)));

  // Tables and sections that run past the end of the file give no CRC (and no read past it).
  std::string pe = makePe("code bytes", "data bytes", 1);
  struct Case { const char* what; std::string image; } cases[] = {
      {"section past the end", pe.substr(0, pe.size() - 3)},
      {"section table past the end", pe.substr(0, 0x80 + 24 + 224 + 40)},
      {"header offset past the end", [&] { std::string s = pe; s[0x3D] = '\x7F'; return s; }()},
      {"not a PE image", std::string(2000, 'x')},
      {"empty", std::string()},
  };
  for (const Case& k : cases) {
    writeFile(dir / "bad.exe", k.image);
    DWORD crc;
    EXPECT_FALSE(updateFileCrc(W(dir / "bad.exe"), &crc, ui)) << k.what;
  }
}

TEST(UpdateList, ParsesLines) {
  struct Case { const char* line; int result; DWORD crc; ULONGLONG size; DWORD flags; const char* path; const char* comment; } cases[] = {
      {"0000abcd        12 0 \"bin\\a.dll\" ", 1, 0xabcd, 12, 0, "bin\\a.dll", ""},
      {"  \t0x1F 5000000000 1 \"r.html\" \"the manual\" tail", 1, 0x1f, 5000000000ull, 1, "r.html", "the manual"},
      {"ffffffff 1 2001 \"x\"\r", 1, 0xffffffff, 1, 0x2001, "x", ""},
      {"; a comment", 0, 0, 0, 0, "", ""},
      {" \t\r", 0, 0, 0, 0, "", ""},
      {"", 0, 0, 0, 0, "", ""},
      {"12 34 \"x\"", -1, 0, 0, 0, "", ""},                 // two numbers
      {"zz 1 0 \"x\"", -1, 0, 0, 0, "", ""},                // not a number
      {"1 1 0 x", -1, 0, 0, 0, "", ""},                     // no path
      {"1 1 0 \"x", -1, 0, 0, 0, "", ""},                   // path not closed
      {"1 1 0 \"x\" \"comment", -1, 0, 0, 0, "", ""},       // comment not closed
  };
  for (const Case& c : cases) {
    UpdateLine l;
    ASSERT_EQ(updateParseLine(W(c.line), &l), c.result) << c.line;
    if (c.result != 1) continue;
    EXPECT_EQ(l.crc, c.crc) << c.line;
    EXPECT_EQ(l.size, c.size) << c.line;
    EXPECT_EQ(l.flags, c.flags) << c.line;
    EXPECT_EQ(U(l.path), c.path) << c.line;
    EXPECT_EQ(U(l.comment), c.comment) << c.line;
  }
  UpdateLine l;
  EXPECT_EQ(updateParseLine(W("1 1 0 \"" + std::string(258, 'p') + "\""), &l), 1);
  EXPECT_EQ(updateParseLine(W("1 1 0 \"" + std::string(259, 'p') + "\""), &l), -1);
  EXPECT_EQ(updateParseLine(W("1 1 0 \"x\" \"" + std::string(1022, 'c') + "\""), &l), 1);
  EXPECT_EQ(updateParseLine(W("1 1 0 \"x\" \"" + std::string(1023, 'c') + "\""), &l), -1);
}

TEST(UpdateList, RefusesPathsOutsideTheInstallation) {
  WString root = W("/tmp/root");
  const char* refused[] = {"..\\x.dll", "bin\\..\\..\\x.dll", "bin/../../x", "\\abs.dll", "/etc/passwd",
                           "C:\\Windows\\x.dll", "c:x.dll", "\\\\server\\share\\x", "bin\\\\x", "bin\\",
                           "a\\.\\b", "...\\x", ".. \\x", "x.dll:stream", "a*b", "a\tb",
                           // the update's own backup folder
                           "__$$tmpZqupdateBackup\\doc\\readme.txt", "__$$TMPZQUPDATEBACKUP/x"};
  for (const char* p : refused) EXPECT_FALSE(updatePathAcceptable(root, W(p))) << p;
  const char* taken[] = {"x.dll", "bin\\a.dll", "doc\\sub\\read me.html", ".hidden", "a..b",
                         "bin\\__$$tmpZqupdateBackup\\x", "__$$tmpZqupdateBackupX"};
  for (const char* p : taken) EXPECT_TRUE(updatePathAcceptable(root, W(p))) << p;
  // The full local path must stay below MAX_PATH.
  EXPECT_TRUE(updatePathAcceptable(root, W(std::string(249, 'n'))));   // 9 + 1 + 249 = 259
  EXPECT_FALSE(updatePathAcceptable(root, W(std::string(250, 'n'))));
}

TEST(UpdateList, FindsTheFilesThatDiffer) {
  RecordingUi ui;
  TempDir dir;
  writeFile(dir / "same.txt", "same");
  writeFile(dir / "old.txt", "old");
  DWORD same = updateCrcUpdate("same", 4, kUpdCrcStart), fresh = updateCrcUpdate("new", 3, kUpdCrcStart);
  auto hex = [](DWORD v) { char b[16]; std::snprintf(b, sizeof b, "%08x", (unsigned)v); return std::string(b); };
  std::string text = "\xEF\xBB\xBF; the release\r\n" + hex(same) + " 4 0 \"same.txt\" \r\n" + hex(fresh) +
                     " 3 0 \"old.txt\" \"changed\"\r\n" + hex(fresh) + " 3 1 \"sub\\added.txt\" \n" + hex(fresh) +
                     " 3 0 \"old.txt\"\n" + hex(fresh) + " 3 0 \"after the last LF.txt\"";
  std::vector<UpdateEntry> needed;
  ASSERT_TRUE(updateReadList(text, W(dir.path), &needed, ui));
  ASSERT_EQ(needed.size(), 3u);  // in reverse file order; the same path twice gives two entries
  EXPECT_EQ(U(needed[0].path), "old.txt");
  EXPECT_EQ(needed[0].state, (DWORD)kUpdNewVersion);
  EXPECT_EQ(U(needed[1].path), "sub\\added.txt");
  EXPECT_EQ(needed[1].state, (DWORD)(kUpdAdditional | kUpdOptional));
  EXPECT_EQ(U(needed[2].path), "old.txt");
  EXPECT_EQ(U(needed[2].comment), "changed");
  EXPECT_EQ(needed[2].size, 3u);
  EXPECT_TRUE(ui.boxes.empty());

  // A single line without its LF: nothing to update.
  ASSERT_TRUE(updateReadList(hex(fresh) + " 3 0 \"old.txt\"", W(dir.path), &needed, ui));
  EXPECT_TRUE(needed.empty());
}

TEST(UpdateList, AnInvalidListIsRefusedWhole) {
  TempDir dir;
  writeFile(dir / "a.txt", "a");
  std::string good = "00000001 1 0 \"a.txt\"\n";
  const char* bad[] = {"00000001 1 0 \"..\\outside.txt\"\n", "00000001 1 0 \"/tmp/abs.txt\"\n", "00000001 1 \"x\"\n",
                       "00000001 1 0 \"a\\..\\..\\b\"\n"};
  for (const char* b : bad) {
    RecordingUi ui;
    std::vector<UpdateEntry> needed;
    EXPECT_FALSE(updateReadList(good + b, W(dir.path), &needed, ui)) << b;
    EXPECT_TRUE(needed.empty()) << b;
    ASSERT_EQ(ui.boxes.size(), 1u) << b;
    EXPECT_EQ(ui.boxes[0], "Invalid update information.\n");
  }
  // A line longer than 511 characters.
  RecordingUi ui;
  std::vector<UpdateEntry> needed;
  EXPECT_FALSE(updateReadList(good + "00000001 1 0 \"x\" \"" + std::string(500, 'c') + "\"\n", W(dir.path), &needed, ui));
}

TEST(UpdateGenerator, WritesAListTheUpdaterReadsBack) {
  RecordingUi ui;
  TempDir dir;
  std::string root = dir / "install";
  writeFile(root + "/bin/a.dll", makePe("code", "data", 7));
  writeFile(root + "/readme.html", "<p>read me</p>");
  writeFile(root + "/readme.txt", "read me");
  writeFile(root + "/skip.txt", "not in the release");
  // An update that did not finish left its backup: no part of the release.
  writeFile(root + "/__$$tmpZqupdateBackup/readme.txt", "the backup's copy");
  std::vector<GeneratorRow> rows;
  updateGenerateScan(W(root), &rows, ui);
  ASSERT_EQ(rows.size(), 4u);
  for (GeneratorRow& r : rows)
    if (U(r.component) == "skip.txt") r.checked = false;
  ASSERT_TRUE(updateGenerateSave(W(dir / "update_incr.txt"), W(root), rows, ui));
  std::string text = readFile(dir / "update_incr.txt");
  ASSERT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
  DWORD dll;
  ASSERT_TRUE(updateFileCrc(W(root + "/bin/a.dll"), &dll, ui));
  char line[128];
  std::snprintf(line, sizeof line, "%08x %8u 0 \"bin\\a.dll\" \r\n", (unsigned)dll, (unsigned)readFile(root + "/bin/a.dll").size());
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find(" 1 \"readme.html\" \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0 \"readme.txt\" \r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("skip.txt"), std::string::npos) << text;

  // Read back against the same installation: nothing to do; against one that lacks a file and
  // has another changed: those two.
  std::vector<UpdateEntry> needed;
  ASSERT_TRUE(updateReadList(text, W(root), &needed, ui));
  EXPECT_TRUE(needed.empty());
  writeFile(root + "/readme.txt", "changed");
  std::remove((root + "/bin/a.dll").c_str());
  ASSERT_TRUE(updateReadList(text, W(root), &needed, ui));
  ASSERT_EQ(needed.size(), 2u);
  EXPECT_TRUE(ui.boxes.empty());
}
