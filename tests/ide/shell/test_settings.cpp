// The settings file: its three kinds of value, keys inside their sections, the file read and
// written whole (the sections of later areas kept as they were), damaged files, the write that
// never leaves a half file, and keeping window rectangles on a monitor.
#include "shelltest.h"

#include <unistd.h>
#include <w32/testhooks.h>

#include <cstring>

using shelltest::readFile;

namespace {

// The hook is a plain function pointer and carries no state of its own, so what it sees goes into
// globals that SetUp resets for each test.
int gBoxes;
std::string gLastBox;
// Stands in for the message box: it counts the call, keeps the text and answers IDOK, so no test
// waits for a click. A null text is stored as an empty string, since a std::string cannot be
// assigned from null.
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes++;
  gLastBox = text ? text : "";
  return IDOK;
}

// The settings live in globals shared by the whole test program, so a test calls load before it
// looks at them. The tests of the ini functions work on texts in memory and need no file.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    w32SetMessageBoxHook(&boxHook);
    gBoxes = 0;
    gLastBox.clear();
    // Must come before any load or save, because the code under test takes the path from this
    // global.
    lstrcpyA(gIdeSettingsPath, (dir / "Zq.ini").c_str());
  }
  void TearDown() override { w32SetMessageBoxHook(nullptr); }
  // Reads the file (or its absence) as start-up does.
  void load(const std::string* text) {
    // A null text writes nothing but also removes nothing. In a fresh folder it means no file,
    // while after settingsSave it reads back what was just saved.
    if (text) dir.write("Zq.ini", *text);
    settingsRead();
    settingsApplyDefaults();
  }
  zqtest::TempFolder dir{"ide_settings"};
};

}  // namespace

TEST_F(Settings, IntegersAreReadInsideTheirSectionWithTheWholeKey) {
  // Line ends are mixed on purpose, and find10 stands before find1 in [EDITOR], so a search that
  // compared only the start of a key would stop at the wrong line.
  const char* text =
      "\r\n[Zq]\r\nw2l=10\r\nshow=7\r\n[RTL]\r\nshow=0\r\n[EDITOR]\r\nfind10=abc\r\nfind1=5\r\n"
      "[Search]\nfind10=9\nneg=-42\nplus=+17\nbad=abc\ntail=12abc\nbig=99999999999\nsmall=-99999999999\n"
      "sp= 8\n[Empty]\n";
  struct Case {
    const char* section;
    const char* key;
    // Where def equals want, the key must count as absent. Elsewhere the two differ, so a default
    // returned by mistake shows up.
    int def;
    int want;
  } cases[] = {
      {"Zq", "w2l", -1, 10},
      {"Zq", "show", -1, 7},         // [RTL] show=0 does not count for [Zq]
      {"RTL", "show", -1, 0},
      {"RTL", "w2l", -1, -1},        // a key of another section
      {"EDITOR", "find1", -1, 5},    // not find10=
      {"Search", "find1", -1, -1},   // only find10 there
      {"Search", "find", -1, -1},
      {"Search", "neg", 0, -42},
      {"Search", "plus", 0, 17},
      {"Search", "bad", 5, 0},       // not a number: 0
      {"Search", "tail", 0, 12},
      {"Search", "big", 0, 2147483647},
      {"Search", "small", 0, (int)0x80000000},
      {"Search", "sp", 0, 8},
      {"Empty", "x", 3, 3},
      {"Missing", "w2l", 4, 4},
      {"zq", "w2l", 6, 6},           // sections and keys keep their case
      {"Zq", "W2L", 6, 6},
  };
  // A key that is present does not fall back to def: bad=abc gives 0, not 5. Numbers too large for
  // an int stop at its ends, so 99999999999 reads as 2147483647 instead of wrapping.
  for (const Case& c : cases)
    EXPECT_EQ(iniReadInt(c.section, c.key, c.def, text), c.want) << "[" << c.section << "] " << c.key;
  // A null text behaves like one without the key and gives the default.
  EXPECT_EQ(iniReadInt("Zq", "w2l", 9, nullptr), 9);
}

TEST_F(Settings, StringsAreUtf8OnDiskAndAnsiInMemory) {
  struct Case {
    const char* name;
    std::string ansi;
  } cases[] = {
      {"ASCII", "Release"},
      {"cp1252 letters and the euro sign", "Caf\xE9 \x80 \xFC\xDF \x9C"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    iniWriteSection(out, "S");
    iniWriteString(out, "k", c.ansi.c_str());
    // The buffer starts as "x" and the default is "default", so the empty case passes only if "k="
    // is read as a present but empty value.
    char back[256] = "x";
    iniReadString("S", "k", "default", back, sizeof back, out.c_str());
    EXPECT_EQ(back, c.ansi) << c.name;
    // This works because the UTF-8 forms used here (C3 A9, E2 82 AC, C3 BC, C3 9F, C5 93) contain
    // none of the single bytes they replace. A new sample needs the same check: byte C3 becomes C3
    // 83 and would fail although it was converted correctly.
    for (char ch : c.ansi)
      if ((unsigned char)ch >= 0x80) EXPECT_EQ(out.find(ch), std::string::npos) << c.name << ": not UTF-8 on disk";
  }
  std::string out;
  iniWriteString(out, "k", "Caf\xE9");
  EXPECT_EQ(out, "k=Caf\xC3\xA9\r\n");
  EXPECT_EQ(gBoxes, 0);
}

TEST_F(Settings, StringsThatAreNotAnsiReadAsEmptyAfterABox) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"not UTF-8", "[S]\nk=ab\xE9\xFF\n"},
      {"a character beyond code page 1252", "[S]\nk=\xE4\xB8\xAD\n"},  // U+4E2D
  };
  for (const Case& c : cases) {
    // With "x" in the buffer and "default" as the fallback, an empty result means the whole value
    // was dropped, including the valid "ab" at its start.
    char back[64] = "x";
    iniReadString("S", "k", "default", back, sizeof back, c.text);
    EXPECT_STREQ(back, "") << c.name;
  }
  char back[64];
  // The default is still used when the key itself is absent, even though the same text holds a
  // value that cannot be converted.
  iniReadString("S", "missing", "default", back, sizeof back, cases[0].text);
  EXPECT_STREQ(back, "default");
}

TEST_F(Settings, LongStringsAreCutNeverOverflow) {
  std::string text = "[S]\r\nk=" + std::string(5000, 'a') + "\r\nnext=1\r\n";
  std::vector<char> back(8000, 'z');
  iniReadString("S", "k", "", back.data(), (int)back.size(), text.c_str());
  // The buffer has room for all 5000 characters, so the cut at 4095 comes from the reader's own
  // limit and not from the size passed in.
  EXPECT_EQ(std::strlen(back.data()), 4095u);
  char small[16];
  std::memset(small, 'z', sizeof small);
  // The array has 16 bytes but only 8 are announced: seven letters and the terminating null fill
  // indexes 0 to 7, and the 'z' at index 8 shows that nothing was written past them.
  iniReadString("S", "k", "", small, 8, text.c_str());
  EXPECT_STREQ(small, "aaaaaaa");
  EXPECT_EQ(small[8], 'z');
  // Cutting a value must not disturb the search for the keys after it.
  EXPECT_EQ(iniReadInt("S", "next", 0, text.c_str()), 1);
  // A cut inside a UTF-8 sequence drops the broken character.
  std::string two = "[S]\nk=" + std::string(4094, 'b') + "\xC3\xA9\n";
  // The 4094 letters leave room for one more byte under the limit of 4095. That byte is C3, the
  // first half of the pair, and it is dropped, which leaves 4094.
  iniReadString("S", "k", "", back.data(), (int)back.size(), two.c_str());
  EXPECT_EQ(std::strlen(back.data()), 4094u);
  EXPECT_EQ(gBoxes, 0);
}

TEST_F(Settings, BlobsCarryTheirSum) {
  const BYTE bytes[] = {0x00, 0x7F, 0x80, 0xFF, 0x12};
  std::string out;
  iniWriteSection(out, "B");
  iniWriteHex(out, "blob", bytes, 5);
  EXPECT_EQ(out, "[B]\r\nblob=007F80FF1210\r\n");  // sum 0x210 & 0xFF
  struct Case {
    const char* name;
    std::string text;
    int ok;
    // A failed read does not restore the buffer: bytes decoded before the fault stay in it. For
    // 007G the first byte is stored and the second is not, so decoded is 1. Callers have to go by
    // the return value, not by the contents.
    int decoded;  // bytes decoded as they were
  } cases[] = {
      {"as written", out, 1, 5},
      {"lower-case digits", "[B]\nblob=007f80ff1210\n", 1, 5},
      {"wrong sum", "[B]\nblob=007F80FF1212\n", 0, 5},
      {"sum missing", "[B]\nblob=007F80FF12\n", 0, 5},
      {"truncated", "[B]\nblob=007F80\n", 0, 3},
      {"bad digit", "[B]\nblob=007G80FF1210\n", 0, 1},
      {"missing key", "[B]\nblobs=007F80FF1210\n", 0, 0},
  };
  for (const Case& c : cases) {
    // 0xAA does not occur in the sample bytes, so each byte the reader left alone can be told from
    // one it wrote.
    BYTE back[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(iniReadHex("B", "blob", back, 5, c.text.c_str()), c.ok) << c.name;
    for (int i = 0; i < 5; i++) EXPECT_EQ(back[i], i < c.decoded ? bytes[i] : 0xAA) << c.name << " byte " << i;
  }
}

TEST_F(Settings, NoFileGivesTheDefaults) {
  load(nullptr);
  EXPECT_EQ(*settingsInt("Default", "bldflags"), 266);
  EXPECT_EQ(*settingsInt("MSG", "w2l"), -4);
  EXPECT_EQ(*settingsInt("IDE", "flags"), 1638400);
  EXPECT_EQ(*settingsInt("Customize", "colorlistview"), 16644575);
  EXPECT_EQ(*settingsInt("Memory", "wcol5"), 145);
  // 0x190000 is 1638400, the value found above under [IDE] flags: the global and the table entry
  // have to agree.
  EXPECT_EQ(gIDEFlags, 0x190000u);
  EXPECT_EQ(gRectMsg.top, 371);
  EXPECT_EQ(gRectInfo.right, 256);
  EXPECT_STREQ(gIdeBuildName, "Release");
  EXPECT_FALSE(gIdeEditorFontValid);
  // An unknown key gives a null pointer, so only keys known to the table may be dereferenced
  // directly as the other checks do.
  EXPECT_EQ(settingsInt("Zq", "nothing"), nullptr);
}

TEST_F(Settings, OneKeySetLeavesEveryOtherDefault) {
  std::string text = "[Zq]\r\nw2l=10\r\n";
  load(&text);
  EXPECT_EQ(*settingsInt("Zq", "w2l"), 10);
  EXPECT_EQ(*settingsInt("Zq", "w2t"), 60);
  EXPECT_EQ(*settingsInt("Zq", "show"), 3);
  EXPECT_EQ(*settingsInt("RTL", "tab"), 8);
}

TEST_F(Settings, CorrectionsAfterReading) {
  std::string text =
      "[Dlls]\nLCW0=0\nLCW1=-5\nLCW2=7\n[IDE]\nLCW0=-1\nLCW3=0\nLCW1=33\n"
      "[Regs]\nw2l=-30000\nw2t=-30000\nw2r=-29800\nw2b=-29700\n";
  load(&text);
  // Zero and negative LCW values are replaced by the default of that very key, which is why LCW0
  // becomes 120 and LCW1 becomes 320. Positive values such as 7 stay.
  EXPECT_EQ(*settingsInt("Dlls", "LCW0"), 120);
  EXPECT_EQ(*settingsInt("Dlls", "LCW1"), 320);
  EXPECT_EQ(*settingsInt("Dlls", "LCW2"), 7);
  EXPECT_EQ(*settingsInt("IDE", "LCW0"), 120);
  EXPECT_EQ(*settingsInt("IDE", "LCW1"), 33);
  EXPECT_EQ(*settingsInt("IDE", "LCW3"), 160);
  // A window left on a monitor that is gone comes back onto the screen, its size kept.
  RECT regs = {*settingsInt("Regs", "w2l"), *settingsInt("Regs", "w2t"), *settingsInt("Regs", "w2r"),
               *settingsInt("Regs", "w2b")};
  MONITORINFO mi;
  // GetMonitorInfoA fails unless cbSize is set before the call.
  mi.cbSize = sizeof mi;
  POINT origin = {0, 0};
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &mi));
  EXPECT_EQ(regs.left, mi.rcWork.left);
  EXPECT_EQ(regs.top, mi.rcWork.top);
  // The size comes from the file: -29800 less -30000 is 200, and -29700 less -30000 is 300.
  EXPECT_EQ(regs.right - regs.left, 200);
  EXPECT_EQ(regs.bottom - regs.top, 300);
}

TEST_F(Settings, ClipRectKeepsTheSizeOrCentres) {
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  POINT origin = {0, 0};
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &mi));
  const RECT w = mi.rcWork, m = mi.rcMonitor;
  struct Case {
    const char* name;
    RECT in;
    // As the cases show, 2 pushes the rectangle into the work area, 3 centres it there, and 0
    // pushes it into the whole monitor, taskbar space included. For a work area 1920 wide starting
    // at 0, centring a width of 100 gives left 910 and right 1010.
    int mode;
    RECT want;
  } cases[] = {
      {"inside stays", {w.left + 10, w.top + 20, w.left + 110, w.top + 70}, 2,
       {w.left + 10, w.top + 20, w.left + 110, w.top + 70}},
      {"past the right and bottom", {w.right + 500, w.bottom + 500, w.right + 600, w.bottom + 550}, 2,
       {w.right - 100, w.bottom - 50, w.right, w.bottom}},
      {"past the left and top", {w.left - 900, w.top - 900, w.left - 800, w.top - 850}, 2,
       {w.left, w.top, w.left + 100, w.top + 50}},
      {"centred", {0, 0, 100, 50}, 3,
       {w.left + (w.right - w.left - 100) / 2, w.top + (w.bottom - w.top - 50) / 2,
        w.left + (w.right - w.left - 100) / 2 + 100, w.top + (w.bottom - w.top - 50) / 2 + 50}},
      {"whole monitor", {m.right + 10, m.bottom + 10, m.right + 110, m.bottom + 60}, 0,
       {m.right - 100, m.bottom - 50, m.right, m.bottom}},
  };
  for (const Case& c : cases) {
    // The function changes the rectangle in place, so each case works on a copy.
    RECT r = c.in;
    settingsClipRect(&r, c.mode);
    EXPECT_EQ(r.left, c.want.left) << c.name;
    EXPECT_EQ(r.top, c.want.top) << c.name;
    EXPECT_EQ(r.right, c.want.right) << c.name;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.name;
  }
}

TEST_F(Settings, DamagedFilesGiveTheDefaults) {
  LOGFONTA font;
  // The blob holds every byte of the structure, so the fields not set below must have known values
  // too.
  std::memset(&font, 0, sizeof font);
  font.lfHeight = -13;
  lstrcpyA(font.lfFaceName, "Courier New");
  std::string good;
  iniWriteSection(good, "Customize");
  iniWriteHex(good, "EditorFont", (const BYTE*)&font, sizeof font);
  // The 12 characters removed are the CR LF, the two digits of the sum and eight digits of data,
  // so the blob ends four bytes early and has no sum of its own.
  std::string truncated = good.substr(0, good.size() - 12) + "\r\n";
  std::string wrongSum = good;
  // Counting back over CR LF, the third character from the end is the last digit of the sum. The
  // swap always yields a different digit.
  wrongSum[wrongSum.size() - 3] = wrongSum[wrongSum.size() - 3] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    // Texts with null bytes are built with an explicit length. As a plain literal, the first one
    // would end after four characters instead of 16.
    std::string text;
    bool font;
    // The last case expects 0 because "flags=" is present without digits, which reads as 0 and not
    // as the default.
    DWORD flags;
  } cases[] = {
      {"garbage", std::string("\x01\xFF[\x80\x00[Zq]\nw2l=1\n", 16) + std::string(3000, '\xFE'), false, 0x190000},
      {"only binary", std::string(4096, '\0'), false, 0x190000},
      {"a truncated blob", truncated, false, 0x190000},
      {"a wrong sum", wrongSum, false, 0x190000},
      {"the good font", good, true, 0x190000},
      {"a section header without its end, a value without digits", "[Zq\nw2l=1\n[IDE]\nflags=", false, 0},
  };
  for (const Case& c : cases) {
    load(&c.text);
    // 55 is the default. Neither the w2l=1 behind a null byte nor the one under the unclosed "[Zq"
    // may count.
    EXPECT_EQ(*settingsInt("Zq", "w2l"), 55) << c.name;
    EXPECT_EQ(gIDEFlags, c.flags) << c.name;
    // The case after the good font expects no font, so a load must also clear the flag left by the
    // load before it.
    EXPECT_EQ(gIdeEditorFontValid != 0, c.font) << c.name;
    if (c.font) {
      EXPECT_EQ(gIdeEditorFont.lfHeight, -13);
      EXPECT_STREQ(gIdeEditorFont.lfFaceName, "Courier New");
    }
  }
}

TEST_F(Settings, SaveWritesTheOrderAndKeepsLaterAreasSections) {
  // The sections stand in a different order from the one expected after saving, and with mixed
  // line ends, so copying the input through unchanged would fail.
  std::string text =
      "\n[Keys]\nSave=196691\nFind=-1\n[Recent Files]\r\nfile0=C:\\a b\\x.zq\r\nflags0=512\r\n"
      "[Zq]\nw2l=10\n[Recent Projects]\nfile0=p.zqp\n\n[Menu]\nord=1\n[Debug]\nbutton0=40206\n"
      "[Unknown]\nz=1\n[EDITOR]\nfind0=x\n";
  load(&text);
  settingsSave();
  std::string saved = readFile(dir / "Zq.ini");
  ASSERT_FALSE(saved.empty());
  // Every line ends in CR LF.
  for (size_t i = 0; i < saved.size(); i++)
    if (saved[i] == '\n') ASSERT_TRUE(i > 0 && saved[i - 1] == '\r') << "at " << i;
  const char* order[] = {"[Recent Projects]\r\nfile0=p.zqp\r\n\r\n",
                         "[Recent Files]\r\nfile0=C:\\a b\\x.zq\r\nflags0=512\r\n",
                         "[EDITOR]\r\nfind0=x\r\n",
                         "[Keys]\r\nSave=196691\r\nFind=-1\r\n",
                         "[Menu]\r\nord=1\r\n",
                         "[Debug]\r\nbutton0=40206\r\n",
                         "[Default]\r\nbuildname=Release\r\nbldflags=266\r\n",
                         "[Zq]\r\nw2l=10\r\n",
                         "[Customize]\r\ncolorbookmark=16776960\r\n",
                         "tabsize=4\r\nEditorFont="};
  EXPECT_EQ(saved.substr(0, 2), "\r\n");
  size_t at = 0;
  for (const char* part : order) {
    // Each search starts where the previous part was found, which checks the order as well as the
    // presence. After a miss the position stays, so the later parts are still checked.
    size_t found = saved.find(part, at);
    EXPECT_NE(found, std::string::npos) << part;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(saved.find("[Unknown]"), std::string::npos);
  EXPECT_EQ(saved.find("[Search]"), std::string::npos);  // not in the file read
  // Read back: the same values and, written again, the same text.
  load(nullptr);
  EXPECT_EQ(*settingsInt("Zq", "w2l"), 10);
  // Saving must be stable: reading a saved file and building the text again gives the same bytes.
  EXPECT_EQ(settingsText(), saved);
}

TEST_F(Settings, EveryKindOfValueReadsBackAsWritten) {
  load(nullptr);
  struct IntCase {
    const char* section;
    const char* key;
    int value;
  } ints[] = {{"Default", "bldflags", -17},     {"RTL", "bg", -5},          {"Memory", "bcol3", -1},
              {"Customize", "colortext", 12345}, {"Stack", "col2", 2147483647}, {"Dlls", "LCP2", (int)0x80000000}};
  // settingsInt returns a pointer into the live settings, so writing through it changes what
  // settingsSave puts into the file.
  for (const IntCase& c : ints) *settingsInt(c.section, c.key) = c.value;
  lstrcpyA(gIdeBuildName, "Caf\xE9 \x80uro");
  std::memset(&gIdeEditorFont, 0, sizeof gIdeEditorFont);
  gIdeEditorFont.lfHeight = -16;
  gIdeEditorFont.lfWeight = 700;
  lstrcpyA(gIdeEditorFont.lfFaceName, "Lucida \xC9");
  // The flag goes with the font structure, so filling in the font by hand means setting it by
  // hand.
  gIdeEditorFontValid = 1;
  settingsSave();
  // Wiped so that the font checked below can only have come from the file.
  std::memset(&gIdeEditorFont, 0, sizeof gIdeEditorFont);
  load(nullptr);
  for (const IntCase& c : ints) EXPECT_EQ(*settingsInt(c.section, c.key), c.value) << c.key;
  EXPECT_STREQ(gIdeBuildName, "Caf\xE9 \x80uro");
  ASSERT_TRUE(gIdeEditorFontValid);
  EXPECT_EQ(gIdeEditorFont.lfHeight, -16);
  EXPECT_EQ(gIdeEditorFont.lfWeight, 700);
  EXPECT_STREQ(gIdeEditorFont.lfFaceName, "Lucida \xC9");
  EXPECT_EQ(gBoxes, 0);
}

TEST_F(Settings, AFailedWriteLeavesTheOldFile) {
  const std::string old = "[Zq]\r\nw2l=10\r\n";
  load(&old);
  *settingsInt("Zq", "w2l") = 20;
  // The new file cannot be made beside the old one (its name is taken by a folder).
  ASSERT_TRUE(CreateDirectoryA((dir / "Zq.ini.new").c_str(), NULL));
  // A folder that is not empty cannot be removed by RemoveDirectoryA, so the name stays taken
  // during the save.
  ASSERT_TRUE(CreateDirectoryA((dir / "Zq.ini.new/inside").c_str(), NULL));
  settingsSave();
  EXPECT_EQ(readFile(dir / "Zq.ini"), old);
  EXPECT_EQ(gBoxes, 1);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this phrase.
  EXPECT_EQ(gLastBox.rfind("Failed to write .ini file, error = ", 0), 0u) << gLastBox;
  EXPECT_NE(gLastBox.find("Failed to open file \"" + dir / "Zq.ini.new" + "\"\n("), std::string::npos) << gLastBox;
  // The inner folder has to go first, since the outer one can be removed only when empty.
  RemoveDirectoryA((dir / "Zq.ini.new/inside").c_str());
  RemoveDirectoryA((dir / "Zq.ini.new").c_str());
  // A full disk: the file being written and the reason are named.
  ASSERT_EQ(symlink("/dev/full", (dir / "Zq.ini.new").c_str()), 0);
  // /dev/full can be opened but refuses writes for lack of space, so this failure comes after the
  // opening and the box speaks of writing.
  settingsSave();
  EXPECT_EQ(readFile(dir / "Zq.ini"), old);
  EXPECT_EQ(gBoxes, 2);
  EXPECT_NE(gLastBox.find("Failed to write file \"" + dir / "Zq.ini.new" + "\"\n(There is not enough space on the disk.)"),
            std::string::npos)
      << gLastBox;
  // Creating the folder succeeds only if the name is free, so this also proves that the failed
  // save removed the link it had been writing to.
  ASSERT_TRUE(CreateDirectoryA((dir / "Zq.ini.new").c_str(), NULL));
  ASSERT_TRUE(CreateDirectoryA((dir / "Zq.ini.new/inside").c_str(), NULL));
  // Once it can, the file is replaced and nothing is left beside it.
  RemoveDirectoryA((dir / "Zq.ini.new/inside").c_str());
  RemoveDirectoryA((dir / "Zq.ini.new").c_str());
  // The 20 set before the first attempt is still in memory: a failed save does not undo the
  // change, and a later one can write it.
  settingsSave();
  EXPECT_NE(readFile(dir / "Zq.ini").find("[Zq]\r\nw2l=20\r\n"), std::string::npos);
  EXPECT_EQ(GetFileAttributesA((dir / "Zq.ini.new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Settings, ConsoleRecordFromTheRtlSection) {
  std::string text = "[RTL]\nflags=33\nwl=1\nwt=2\nwr=300\nwb=400\nshow=2\nTTYcolumns=80\nTTYlines=25\nTTYflags=1\n"
                     "bg=255\nfg=65280\ntab=4\n";
  load(&text);
  // The record is left uninitialised, so the values checked below have to be filled in by
  // settingsModuleState.
  RtlModuleStateRecord r;
  settingsModuleState(&r);
  EXPECT_EQ(r.size, 404u);
  EXPECT_EQ(r.flags, 33u);
  // Only the width is compared, 300 - 1 = 299, which holds even if the rectangle is shifted as a
  // whole.
  EXPECT_EQ(r.right - r.left, 299);
  EXPECT_EQ(r.showCommand, 2u);
  EXPECT_EQ(r.width, 80);
  EXPECT_EQ(r.height, 25);
  EXPECT_EQ(r.noWrap, 1u);
  EXPECT_EQ(r.background, 255u);
  EXPECT_EQ(r.text, 65280u);
  EXPECT_EQ(r.tabSize, 4);
  // Nothing in the section names a log path, so the field must be an empty string and not leftover
  // stack contents.
  EXPECT_EQ(r.logPath[0], 0);
}
