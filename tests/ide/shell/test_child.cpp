// The program Zoquel started as a process of its own, told to close once started
// (ZQIDE_CLOSE_AT_IDLE=1): it starts without a settings file, writes one on closing, a second
// start reads back what the first wrote, and a damaged file starts with the defaults.
#include "shelltest.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace {

const int kCeilingMs = 70000;   // a start and a close under emulation on a loaded machine

// Runs Zoquel in the folder with XDG_CONFIG_HOME=<folder>/cfg; its exit code, -1 when it did not
// end within the ceiling (it is then killed).
int runZoquel(const zqtest::TempFolder& dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++)
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "ZQIDE_CLOSE_AT_IDLE=", 20) != 0)
      env.push_back(*e);
  env.push_back("XDG_CONFIG_HOME=" + (dir / "cfg"));
  env.push_back("ZQIDE_CLOSE_AT_IDLE=1");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::string cmd = "cd '" + dir.path().string() + "' && exec '" ZQ_ZOQUEL "' >stdout.txt 2>stderr.txt";
  char* argv[] = {(char*)"sh", (char*)"-c", &cmd[0], nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) return -2;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCeilingMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    poll(nullptr, 0, 20);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

class Child : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    CreateDirectoryA((dir / "cfg").c_str(), NULL);
    settings = shelltest::settingsPathFor(dir.path().string());
    std::string folder = settings.substr(0, settings.find_last_of("/\\"));
    CreateDirectoryA(folder.c_str(), NULL);
  }
  zqtest::TempFolder dir{"ide_child"};
  std::string settings;
};

}  // namespace

TEST_F(Child, StartsWithoutSettingsAndWritesThemOnClose) {
  ASSERT_EQ(runZoquel(dir), 0) << dir.read("stderr.txt");
  std::string written = shelltest::readFile(settings);
  // The recent lists, the find options, the key table (the first scheme) and then the table.
  EXPECT_EQ(written.rfind("\r\n[Recent Projects]\r\n[Recent Files]\r\n[EDITOR]\r\nflags=0\r\n", 0), 0u) << written.substr(0, 100);
  EXPECT_NE(written.find("\r\n[Keys]\r\nFile: Open File=852039\r\n"), std::string::npos) << written.substr(0, 300);
  EXPECT_NE(written.find("\r\n[Default]\r\nbuildname=Release\r\nbldflags=266\r\n"), std::string::npos);
  EXPECT_NE(written.find("[Customize]\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nEditorFont="), std::string::npos);
}

TEST_F(Child, ASecondStartReadsBackWhatTheFirstWrote) {
  LOGFONTA font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = -15;
  font.lfCharSet = 0;
  lstrcpyA(font.lfFaceName, "Courier \xC9");
  std::string text = "\r\n[Recent Files]\r\nfile0=C:\\x\\caf\xC3\xA9.zq\r\nflags0=512\r\n[Keys]\r\nSave=196691\r\n";
  iniWriteSection(text, "Default");
  iniWriteString(text, "buildname", "Caf\xE9 \x80uro");
  struct IntCase {
    const char* section;
    const char* key;
    int value;
  } ints[] = {{"Default", "bldflags", -17}, {"Zq", "w2l", 10},    {"Zq", "w2t", 20},        {"Zq", "w2r", 610},
              {"Zq", "w2b", 420},          {"Zq", "show", 1},     {"RTL", "bg", -5},        {"Memory", "bcol3", -1},
              {"Stack", "col2", 2147483647}, {"IDE", "flags", 0x190000 | 0x8}, {"Customize", "colortext", 12345}};
  std::string section = "Default";
  for (const IntCase& c : ints) {
    if (section != c.section) {
      section = c.section;
      iniWriteSection(text, c.section);
    }
    iniWriteInt(text, c.key, c.value);
  }
  iniWriteHex(text, "EditorFont", (const BYTE*)&font, sizeof font);
  dir.write("seed.ini", text);
  ASSERT_TRUE(CopyFileA((dir / "seed.ini").c_str(), settings.c_str(), FALSE));

  ASSERT_EQ(runZoquel(dir), 0) << dir.read("stderr.txt");
  std::string first = shelltest::readFile(settings);
  for (const IntCase& c : ints) EXPECT_EQ(iniReadInt(c.section, c.key, 999, first.c_str()), c.value) << c.key;
  char name[64];
  iniReadString("Default", "buildname", "", name, sizeof name, first.c_str());
  EXPECT_STREQ(name, "Caf\xE9 \x80uro");
  LOGFONTA back;
  ASSERT_EQ(iniReadHex("Customize", "EditorFont", (BYTE*)&back, sizeof back, first.c_str()), 1) << first;
  EXPECT_EQ(zqtest::hex((const BYTE*)&back, sizeof back), zqtest::hex((const BYTE*)&font, sizeof font));
  EXPECT_NE(first.find("[Recent Files]\r\nfile0=C:\\x\\caf\xC3\xA9.zq\r\nflags0=512\r\n"), std::string::npos);
  // [Keys] is written by its owner: no action was there, so the first scheme's keys.
  EXPECT_NE(first.find("[Keys]\r\nFile: Open File=852039\r\n"), std::string::npos);

  ASSERT_EQ(runZoquel(dir), 0) << dir.read("stderr.txt");
  EXPECT_EQ(shelltest::readFile(settings), first);
}

TEST_F(Child, ADamagedFileStartsWithTheDefaults) {
  std::string garbage = std::string("[Zq]\r\nw2l=", 10) + std::string(6000, '9') + "\r\n[Customize]\r\nEditorFont=00FF" +
                        std::string("\xFF\xFE\x00\x01", 4) + std::string(2000, '\x9C');
  dir.write("seed.ini", garbage);
  ASSERT_TRUE(CopyFileA((dir / "seed.ini").c_str(), settings.c_str(), FALSE));
  ASSERT_EQ(runZoquel(dir), 0) << dir.read("stderr.txt");
  std::string written = shelltest::readFile(settings);
  // (The panes' rectangle follows the main window's size, so only its left edge is the default's.)
  EXPECT_NE(written.find("[MSG]\r\nw2l=-4\r\n"), std::string::npos);
  EXPECT_NE(written.find("[RTL]\r\nflags=0\r\nwl=100\r\nwt=100\r\nwr=560\r\nwb=400\r\n"), std::string::npos);
  EXPECT_NE(written.find("[IDE]\r\nflags=1638400\r\n"), std::string::npos);
}
