// The open project: the project file and project.ini read and written (round trips, the Part's
// normalisation, damaged files), the lookups, the build's store as threads read it, and the
// project commands.
#include "shelltest.h"

#include "modtable.h"

#include <unistd.h>
#include <w32/testhooks.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

using shelltest::joined;
using shelltest::paneLines;

namespace {

std::vector<std::string> gBoxes;
// The answer that boxHook gives to each message box. SetUp sets it to IDOK, and a test that wants
// a question refused changes it before the step that asks.
int gBoxAnswer = IDOK;
// Stands in for the message box, so no test waits for a click. The text goes into gBoxes, a null
// text as an empty string, and the caller gets gBoxAnswer whatever buttons it asked for.
int boxHook(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return gBoxAnswer;
}

// A text as the project file stores it: its UTF-8 bytes and NUL in hex, then the sum.
std::string blob(const std::string& text) {
  std::string out;
  unsigned sum = 0;
  char two[3];
  // The loop runs one step past the last character so that the ending NUL is encoded too.
  // blob("ab") gives "616200C3": 61, 62, the NUL, then the sum 61 + 62 = C3. An empty text gives
  // "0000", its NUL and a sum of 0.
  for (size_t i = 0; i <= text.size(); i++) {
    // The cast to unsigned char keeps a UTF-8 byte of 80 or above from being sign-extended, which
    // would print eight digits and be cut to "FF".
    unsigned char c = i < text.size() ? (unsigned char)text[i] : 0;
    std::snprintf(two, sizeof two, "%02X", c);
    out += two;
    sum += c;
  }
  // The sum is kept to its low byte because two holds just two digits and a NUL. For "echo pre\n"
  // the sum is 784, hex 310, so "10" is stored; without the mask snprintf would cut "310" to "31".
  std::snprintf(two, sizeof two, "%02X", sum & 0xFF);
  return out + two;
}

// One [fileN] section with the commands given.
std::string fileSection(int n, const std::string& name, const std::string& pre, const std::string& post,
                        int bld, int kind) {
  char head[64];
  std::snprintf(head, sizeof head, "[file%d]\r\n", n);
  // The stored lengths count the text's NUL but not the sum byte, so the nine characters of "echo
  // pre\n" give 10 and an empty text gives 1. The three flag lines after the commands hold 1, 2
  // and 3, so two of them exchanged by a reader or writer would show in a round trip.
  return std::string(head) + "name=" + name + "\r\n0prebuildlen=" + std::to_string(pre.size() + 1) +
         "\r\n0prebuild=" + blob(pre) + "\r\n0postbuildlen=" + std::to_string(post.size() + 1) +
         "\r\n0postbuild=" + blob(post) + "\r\n0codeflags=1\r\n0veskflags=2\r\n0syntflags=3\r\n0bldflags=" +
         std::to_string(bld) + "\r\n0tppt=" + std::to_string(kind) + "\r\n";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the IDE's own project code inside the test process, on a real main window and a temporary
// folder. The tests write files into dir, call the project functions or send menu commands, and
// then look at three places where results appear: the boxes in gBoxes, the Build pane's text and
// the project tree.
class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    gBoxAnswer = IDOK;
    w32SetMessageBoxHook(&boxHook);
    SetCurrentDirectoryA(dir.path().string().c_str());
    // Set before ideInitialize, so that a configuration folder looked up through the environment
    // from there on lies inside the test's own folder.
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    // A failed ASSERT here ends SetUp and skips the test's body, but googletest still calls
    // TearDown, which is why TearDown tests gIdeMainWindow before it destroys it.
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 600, 400,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(main);
    gIdeMainWindow = main;
    ASSERT_TRUE(HelpInit(main));
    ASSERT_TRUE(EdiInitEditor(main));
    ASSERT_TRUE(IDEMsgInitPanes(&ideOnPaneDoubleClick, 0));
    ASSERT_TRUE(infoCreatePane(main));
    ideCreateFilesTab(main);
    moduleSetMainWindow(main);
    settingsApplyDefaults();
    w32RunUntilIdle();
  }
  void TearDown() override {
    // From here a question asked while closing is answered No instead of OK. The hook is removed
    // last, since closing the project, the editors and the window may each still show a box that
    // nobody could answer.
    gBoxAnswer = IDNO;
    projectClose();
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  std::string pane() { return joined(paneLines(MSG_PANE_BUILD)); }
  // Joins the boxes shown since gBoxes was last cleared, each followed by "|". A test that checks
  // one action clears gBoxes just before it; an empty result means that no box appeared.
  std::string boxes() {
    std::string s;
    for (const std::string& b : gBoxes) s += b + "|";
    return s;
  }
  // The labels of the project's files in tree order.
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    // NULL starts the walk at the first file. projectNextItem moves the handle on and returns 0
    // after the last one, so an empty project gives an empty list.
    HTREEITEM it = NULL;
    char label[MAX_PATH];
    while (projectNextItem(&it, label, sizeof label)) out.push_back(label);
    return out;
  }
  // The project tree as shown: the root's label, then each file's label ("*" after a bold one).
  std::vector<std::string> treeLabels() {
    // Reads the labels from the tree control itself, where labels() goes through projectNextItem,
    // so a test can compare what is shown with what the project code reports. Without a tree or a
    // root item the list stays empty, which is what a closed project must give.
    std::vector<std::string> out;
    HWND tree = ghwndProjectTree;
    HTREEITEM root = tree ? (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0) : NULL;
    for (HTREEITEM it = root; it;) {
      char text[MAX_PATH] = "";
      TVITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TVIF_TEXT | TVIF_STATE | TVIF_HANDLE;
      item.hItem = it;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      item.stateMask = TVIS_BOLD;
      SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
      out.push_back(std::string(text) + ((item.state & TVIS_BOLD) ? "*" : ""));
      // From the root the walk goes down to its first child, and from there along the siblings. It
      // never goes deeper, so files in subfolders are expected directly under the root: sub/lib.zq
      // appears there as "lib.zq".
      it = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, it == root ? TVGN_CHILD : TVGN_NEXT, (LPARAM)it);
    }
    return out;
  }
  // Gives the absolute path in the form GetFullPathNameA makes. The file need not exist, so tests
  // also use it to ask about names that are not in the project.
  std::string full(const std::string& name) {
    char out[MAX_PATH];
    GetFullPathNameA((dir / name).c_str(), MAX_PATH, out, NULL);
    return out;
  }
  zqtest::TempFolder dir{"ide_project"};
};

}  // namespace

TEST_F(Project, FileReadsInTreeOrderWithItsSettingsAndWritesBackTheSameText) {
  CreateDirectoryA((dir / "sub").c_str(), NULL);
  dir.write("main.zq", "module\n");
  dir.write("Query.zqq", "query.\n");
  dir.write("sub/lib.zq", "module\n");
  // The sections stand in another order than the tree: main, Query, lib here against lib, main,
  // Query when read. Writing the project back therefore has to renumber them, with lib.zq becoming
  // [file0].
  std::string text = "\r\n" + fileSection(0, "main.zq", "echo pre\n", "cp a b\necho done\n", 266, 8 | (int)INFO_KIND_ACTIVE) +
                     fileSection(1, "Query.zqq", "", "", 266 | 0x80000, 0x10) +
                     fileSection(2, "sub/lib.zq", "", "", 10, 8) + "[EXE]\r\nname=prog.exe\r\n" +
                     "[Installer]\r\nappname=My App\r\nflags=6\r\n";
  dir.write("P.zqp", text);
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1) << pane() << boxes();
  EXPECT_TRUE(contains(pane(), "Loaded project \"P\"")) << pane();
  EXPECT_EQ(projectIsOpen(), 1);
  EXPECT_EQ(boxes(), "");
  EXPECT_EQ(labels(), (std::vector<std::string>{"lib.zq", "main.zq", "Query.zqq"}));
  ASSERT_TRUE(ghwndProjectTree);
  // main.zq is bold because its kind was stored with INFO_KIND_ACTIVE.
  EXPECT_EQ(treeLabels(), (std::vector<std::string>{"P", "lib.zq", "main.zq*", "Query.zqq"}));

  // A bare name and a relative one are files of the project folder.
  EXPECT_EQ(projectContainsFile(full("MAIN.ZQ").c_str()), 1);
  EXPECT_EQ(projectContainsFile(full("sub/lib.zq").c_str()), 1);
  EXPECT_EQ(projectContainsFile(full("other.zq").c_str()), 0);
  ASSERT_NE(projectGetQueryFile(), nullptr);
  EXPECT_STRCASEEQ(projectGetQueryFile(), full("Query.zqq").c_str());
  char active[MAX_PATH];
  ASSERT_EQ(projectGetActiveFilePath(active, sizeof active), 1);
  EXPECT_STRCASEEQ(active, full("main.zq").c_str());
  EXPECT_STREQ(projectGetPreBuildText(full("main.zq").c_str()), "echo pre\n");
  EXPECT_STREQ(projectGetPostBuildText(full("main.zq").c_str()), "cp a b\necho done\n");
  // The flags 266 stored for main.zq read back as an error limit of 10 with warnings as errors on.
  // For a path outside the project the getters must still answer: the limit is 1 and the pre-build
  // text is a null pointer, not an empty string.
  EXPECT_EQ(projectGetErrorLimit(full("main.zq").c_str()), 10);
  EXPECT_EQ(projectGetWarningsAsErrors(full("main.zq").c_str()), 1);
  EXPECT_EQ(projectGetErrorLimit(full("other.zq").c_str()), 1);
  EXPECT_EQ(projectGetPreBuildText(full("other.zq").c_str()), nullptr);
  char exe[MAX_PATH];
  projectGetExePath(exe);
  EXPECT_STRCASEEQ(exe, (std::string(gProjectDir) + "Release/prog.exe").c_str());
  char field[MAX_PATH];
  projectGetInstaller(PROJECT_INSTALLER_APPNAME, field);
  EXPECT_STREQ(field, "My App");
  projectGetInstaller(PROJECT_INSTALLER_APPDIR, field);
  // The file has no appdir line, so the value falls back to the program's name without its ending,
  // "prog" from prog.exe. Writing the project stores this fallback, which is why appdir=prog is
  // expected in the text below.
  EXPECT_STREQ(field, "prog");
  EXPECT_EQ(projectGetInstallerFlags(), 6u);

  // The build's store holds the same files in the same order, readable from another thread while
  // the main thread waits (a read through the tree's window would never return).
  std::vector<std::string> stored;
  ProjectFileSettings mainSettings;
  // The lambda fills stored and mainSettings while the main thread does nothing but wait in
  // join(). After join() returns, the main thread may read both without a lock.
  std::thread reader([&] {
    char path[MAX_PATH];
    for (int i = 0; projectFileAt(i, path, NULL, NULL); i++) stored.push_back(path);
    if (stored.size() > 1) projectGetFileSettings(stored[1].c_str(), &mainSettings);
  });
  reader.join();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_STRCASEEQ(stored[1].c_str(), full("main.zq").c_str());
  EXPECT_STREQ(mainSettings.postBuild, "cp a b\necho done\n");
  EXPECT_EQ(mainSettings.bldflags, 266u);
  EXPECT_STRCASEEQ(projectQueryFile(), full("Query.zqq").c_str());

  // Written back: the files in tree order, relative names, the same texts.
  ASSERT_EQ(projectWriteFile(), 1);
  std::string written = shelltest::readFile(dir / "P.zqp");
  EXPECT_TRUE(contains(written, "[file0]\r\nname=sub/lib.zq\r\n") || contains(written, "[file0]\r\nname=sub\\lib.zq\r\n"))
      << written;
  // Lengths 10 and 18 are the nine and seventeen characters of the two texts plus their NUL. The
  // kind -2147483640 is hex 80000008 printed as a signed number: the module bit 8 together with
  // the active file's top bit.
  EXPECT_TRUE(contains(written, "[file1]\r\nname=main.zq\r\n0prebuildlen=10\r\n0prebuild=" + blob("echo pre\n") +
                                    "\r\n0postbuildlen=18\r\n0postbuild=" + blob("cp a b\necho done\n") +
                                    "\r\n0codeflags=1\r\n0veskflags=2\r\n0syntflags=3\r\n0bldflags=266\r\n0tppt=-2147483640\r\n"))
      << written;
  EXPECT_TRUE(contains(written, "[EXE]\r\nname=prog.exe\r\n")) << written;
  EXPECT_TRUE(contains(written, "[Installer]\r\nappname=My App\r\nappdir=prog\r\n")) << written;
  EXPECT_TRUE(contains(written, "flags=6\r\n")) << written;
  // The new text goes to P.zqp.new first; after a successful write no file of that name may be
  // left behind.
  EXPECT_EQ(GetFileAttributesA((dir / "P.zqp.new").c_str()), INVALID_FILE_ATTRIBUTES);

  // Reading what was written gives the same text again.
  ASSERT_EQ(projectClose(), 1);
  EXPECT_EQ(projectIsOpen(), 0);
  EXPECT_EQ(projectFileCount(), 0);
  // The second round is compared with written and not with the text the test began from, because
  // the first write reorders the sections and adds appdir. From then on reading and writing must
  // change nothing.
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  EXPECT_EQ(labels(), (std::vector<std::string>{"lib.zq", "main.zq", "Query.zqq"}));
  ASSERT_EQ(projectWriteFile(), 1);
  EXPECT_EQ(shelltest::readFile(dir / "P.zqp"), written);
}

TEST_F(Project, BuildFlagsAreNormalisedAsRead) {
  const DWORD normal = 0x40000, high = 0x80000;
  // One stored flag value and what must be left of it after reading. A query ends up with exactly
  // one priority: none, or two at once such as high with 0x200000, become Normal, while a single
  // one stays. A module keeps no priority bit, and 0x600 and the top four bits are dropped as
  // well.
  struct Case {
    const char* name;
    const char* file;
    int kind;
    DWORD bld, expected;
  } cases[] = {
      {"query without a priority gets Normal", "q.zqq", 0x10, 266, 266 | normal},
      {"query with one priority keeps it", "q.zqq", 0x10, 266 | high, 266 | high},
      {"query with two priorities gets Normal alone", "q.zqq", 0x10, 266 | high | 0x200000, 266 | normal},
      {"module loses its priority bits", "m.zq", 8, 266 | high | normal, 266},
      {"dialog and transient bits are cleared", "m.zq", 8, 266 | 0x600 | 0xF0000000u, 266},
      {"kind 0 is a module", "m.zq", 0, 0x2000 | 7, 0x2000 | 7},
  };
  // Each case a project of its own: opening another project saves the open one first.
  int n = 0;
  for (const Case& c : cases) {
    dir.write(c.file, "x\n");
    std::string project = dir / ("N" + std::to_string(n++) + ".zqp");
    // The substr takes the folder and its separator off the path, since dir.write wants a name
    // inside the folder. The flags are written as a signed number, so the case with the top bits
    // set stands in the file as -268433654 and must be read back as the same 32 bits.
    dir.write(project.substr(dir.path().string().size() + 1), "\r\n" + fileSection(0, c.file, "", "", (int)c.bld, c.kind));
    ASSERT_EQ(projectOpen(project.c_str(), 0), 1) << c.name;
    ProjectFileSettings s;
    ASSERT_EQ(projectGetFileSettings(full(c.file).c_str(), &s), 1) << c.name;
    EXPECT_EQ(s.bldflags, c.expected) << c.name;
    InfoTreeItem* r = projectFindFile(full(c.file).c_str());
    ASSERT_NE(r, nullptr) << c.name;
    // The mask leaves the two bits that tell a module from a query. A file stored with kind 0 has
    // neither and must come back with the module bit 8 set.
    EXPECT_EQ(r->kind & 0x18, c.kind == 0x10 ? 0x10u : 0x8u) << c.name;
  }
}

TEST_F(Project, DamagedFileGivesAMessageAndADamagedSectionCostsOnlyItself) {
  dir.write("a.zq", "x\n");
  dir.write("b.zq", "x\n");
  std::string good = fileSection(0, "a.zq", "echo a\n", "echo b\n", 266, 8);
  std::string second = fileSection(1, "b.zq", "", "", 266, 8);
  // One character more than MAX_PATH - 1 = 259 would be enough; the 300 used here are the number
  // that the message must report.
  std::string longName(300, 'n');
  // Each blob case breaks one rule. Length 20 needs 21 bytes with the sum, but "6563686F" holds
  // four. "61620000" ends in sum 00 where 61 + 62 make C3. "6162C3" has the right sum but no NUL,
  // and "FF00FF" has both, but FF cannot occur in UTF-8.
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because one case has NUL bytes in the middle of its
    // text, which would end a C string there.
    std::string text;
    const char* message;  // in a box or the Build pane
    std::vector<std::string> files;
    const char* pre;  // a.zq's pre-build text
  } cases[] = {
      {"pre-build blob cut short",
       "\r\n[file0]\r\nname=a.zq\r\n0prebuildlen=20\r\n0prebuild=6563686F\r\n" + second,
       "Failed to restore prebuild commands for file\n \"a.zq\"", {"a.zq", "b.zq"}, ""},
      {"post-build sum wrong",
       "\r\n[file0]\r\nname=a.zq\r\n0postbuildlen=3\r\n0postbuild=61620000\r\n" + second,
       "Failed to restore postbuild commands for file\n \"a.zq\"", {"a.zq", "b.zq"}, ""},
      {"length out of range", "\r\n[file0]\r\nname=a.zq\r\n0prebuildlen=5000\r\n0prebuild=00\r\n" + second,
       "Failed to restore prebuild commands", {"a.zq", "b.zq"}, ""},
      {"negative length", "\r\n[file0]\r\nname=a.zq\r\n0prebuildlen=-1\r\n0prebuild=00\r\n" + second,
       "Failed to restore prebuild commands", {"a.zq", "b.zq"}, ""},
      {"blob without its NUL", "\r\n[file0]\r\nname=a.zq\r\n0prebuildlen=2\r\n0prebuild=6162C3\r\n" + second,
       "Failed to restore prebuild commands", {"a.zq", "b.zq"}, ""},
      {"blob not UTF-8", "\r\n[file0]\r\nname=a.zq\r\n0prebuildlen=2\r\n0prebuild=FF00FF\r\n" + second,
       "Failed to restore prebuild commands", {"a.zq", "b.zq"}, ""},
      {"a name too long costs its section", "\r\n" + good + fileSection(1, longName, "", "", 0, 8) + fileSection(2, "b.zq", "", "", 0, 8),
       "\"name\" is too long (300 characters, at most 259)", {"a.zq", "b.zq"}, "echo a\n"},
      {"a line of binary data costs only itself", "\r\n" + good + std::string("\0\0\0\r\n", 5) + second,
       "line 13: binary data in the line", {"a.zq", "b.zq"}, "echo a\n"},
      {"a file twice costs its second section", "\r\n" + good + fileSection(1, "a.zq", "", "", 0, 8) + fileSection(2, "b.zq", "", "", 0, 8),
       "is already part of the project", {"a.zq", "b.zq"}, "echo a\n"},
      {"a gap in the numbers is no damage", "\r\n" + good + fileSection(2, "b.zq", "", "", 0, 8), "",
       {"a.zq", "b.zq"}, "echo a\n"},
      {"no sections at all", "garbage\r\n=\r\n[\r\n", "lines 1 to 2: a line outside any section", {}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case a project of its own: opening another project saves the open one first.
    std::string name = "D" + std::to_string(n++) + ".zqp";
    dir.write(name, c.text);
    gBoxes.clear();
    // Opening succeeds in every case, even for a file without a single section. Damage is reported
    // and costs the part concerned, but it does not refuse the project.
    ASSERT_EQ(projectOpen((dir / name).c_str(), 0), 1) << c.name;
    std::string said = boxes() + pane();
    // An empty message marks a file that must be read without complaint, so neither a box nor the
    // word ERROR in the Build pane is allowed then.
    if (*c.message) {
      EXPECT_TRUE(contains(said, c.message)) << c.name << ": " << said;
    } else {
      EXPECT_EQ(boxes(), "") << c.name;
      EXPECT_FALSE(contains(pane(), "ERROR")) << c.name << ": " << pane();
    }
    EXPECT_EQ(labels(), c.files) << c.name;
    if (c.pre) {
      // When its blob cannot be restored, a.zq stays in the project with an empty text. The getter
      // therefore returns "" here and not the null pointer it gives for a file outside the
      // project.
      EXPECT_STREQ(projectGetPreBuildText(full("a.zq").c_str()), c.pre) << c.name;
    }
  }
}

TEST_F(Project, IniKeepsTheConsoleTheOpenTabsAndTheDebuggerSections) {
  dir.write("a.zq", "line0\nline1\nline2 is longer\n");
  // The comma in this name is also the separator in the fileN lines of project.ini, so such a line
  // has to be taken apart without mistaking the name's comma for the end of the path. The file is
  // not part of the project, and so it is stored with its full path.
  dir.write("b,c.zq", "one\ntwo\nthree\nfour\n");
  dir.write("Q.zqq", "query.\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "a.zq", "", "", 266, 8) + fileSection(1, "Q.zqq", "", "", 266, 0x10));
  CreateDirectoryA((dir / "Release").c_str(), NULL);
  dir.write("Release/project.ini",
            "\r\n[RTL]\r\nLogFileName=out.log\r\nflags=5\r\nwl=1\r\nwt=2\r\nwr=300\r\nwb=200\r\nTTYcolumns=80\r\n"
            "[BreakPoints]\r\nbp0=a.zq,3\r\n[View]\r\nx=1\r\n");
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  // Each field comes from a line of [RTL]: right from wr=300, width from TTYcolumns=80. No line
  // gives the height or the text colour, so 512 and 16777215 are defaults.
  RtlModuleStateRecord* m = projectModuleState();
  EXPECT_EQ(m->flags, 5u);
  EXPECT_EQ(m->right, 300);
  EXPECT_EQ(m->width, 80);
  EXPECT_EQ(m->height, 512);  // missing: the default
  EXPECT_EQ(m->text, 16777215u);
  EXPECT_STREQ(m->logPath, "out.log");

  EdiDoc* a = ideOpenFile(full("a.zq").c_str(), 0, 0);
  EdiDoc* b = ideOpenFile(full("b,c.zq").c_str(), 0, 0);
  EdiDoc* q = ideOpenQueryFile(full("Q.zqq").c_str());
  ASSERT_TRUE(a && b && q);
  EdiSetLineCol(a, 2, 4);
  EdiSetLineCol(b, 3, 1);
  ideActivateEditor(b);
  ASSERT_EQ(projectSave(), 1);
  std::string ini = shelltest::readFile(dir / "Release/project.ini");
  EXPECT_TRUE(contains(ini, "[Files]\r\nfile0=a.zq,2,4,")) << ini;
  EXPECT_TRUE(contains(ini, "file1=" + full("b,c.zq") + ",3,1,")) << ini;  // not a project file
  EXPECT_TRUE(contains(ini, "file2=Q.zqq,0,0,1,")) << ini;
  // The index of the tab that was active on saving, counted from 0: b was activated and is the
  // second tab. On reopening it decides which editor becomes active.
  EXPECT_TRUE(contains(ini, "top=1\r\n")) << ini;
  // Saving rewrites project.ini, yet sections it has nothing new for must come through unchanged.
  // The save after reopening checks the same for a project that was read back from the rewritten
  // file.
  EXPECT_TRUE(contains(ini, "[BreakPoints]\r\nbp0=a.zq,3\r\n")) << ini;
  EXPECT_TRUE(contains(ini, "[View]\r\nx=1\r\n")) << ini;
  EXPECT_TRUE(contains(ini, "\r\n[TTY]\r\nFont=")) << ini;
  EXPECT_EQ(GetFileAttributesA((dir / "Release/project.ini.new").c_str()), INVALID_FILE_ATTRIBUTES);

  // Reopened: the tabs in their order with their carets, the saved tab selected, the query tagged.
  ASSERT_EQ(projectClose(), 1);
  EXPECT_EQ(ideEditorCount(), 0);
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  ASSERT_EQ(ideEditorCount(), 3);
  EXPECT_STRCASEEQ(ideEditorAt(0)->fileName, full("a.zq").c_str());
  EXPECT_STRCASEEQ(ideEditorAt(1)->fileName, full("b,c.zq").c_str());
  int line = -1, column = -1;
  EdiGetLineCol(ideEditorAt(0), &line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 4);
  EdiGetLineCol(ideEditorAt(1), &line, &column);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(ideGetActiveEditor(), ideEditorAt(1));
  EXPECT_EQ(EdiGetFlags(ideEditorAt(2)) & IDE_EDITOR_QUERY_FILE, IDE_EDITOR_QUERY_FILE);
  EXPECT_EQ(projectModuleState()->flags, 5u);
  ASSERT_EQ(projectSave(), 1);
  EXPECT_TRUE(contains(shelltest::readFile(dir / "Release/project.ini"), "[BreakPoints]\r\nbp0=a.zq,3\r\n"));
}

TEST_F(Project, DamagedIniLineCostsOnlyItself) {
  dir.write("a.zq", "x\n");
  dir.write("b.zq", "x\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "a.zq", "", "", 266, 8));
  CreateDirectoryA((dir / "Release").c_str(), NULL);
  std::string longPath(5000, 'p');
  // A sound line is a path followed by four numbers. A line that breaks this opens no tab and is
  // reported, while the other line still opens its own, whichever comes first. A missing number in
  // the fileN sequence is accepted, and so is top=7 with just two tabs.
  struct Case {
    const char* name;
    std::string files;
    int tabs;
    bool message;
  } cases[] = {
      {"a line without its numbers", "file0=a.zq,0,0,2,0\r\nfile1=b.zq,1,2\r\n", 1, true},
      {"numbers that are not numbers", "file0=a.zq,0,0,2,0\r\nfile1=b.zq,x,0,2,0\r\n", 1, true},
      {"a path longer than any", "file0=a.zq,0,0,2,0\r\nfile1=" + longPath + ",0,0,2,0\r\n", 1, true},
      {"a number too large", "file0=a.zq,0,0,2,0\r\nfile1=b.zq,0,99999999999999,2,0\r\n", 1, true},
      {"a damaged line before a sound one", "file0=b.zq,1,x,2,0\r\nfile1=a.zq,0,0,2,0\r\n", 1, true},
      {"a gap is no damage", "file0=a.zq,0,0,2,0\r\nfile2=b.zq,0,0,2,0\r\n", 2, false},
      {"two good lines", "file0=a.zq,0,0,2,0\r\nfile1=b.zq,0,0,2,0\r\ntop=7\r\n", 2, false},
  };
  for (const Case& c : cases) {
    dir.write("Release/project.ini", "\r\n[Files]\r\n" + c.files + "[Modules]\r\n");
    ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1) << c.name;
    EXPECT_EQ(ideEditorCount(), c.tabs) << c.name;
    // Compared both ways: the message must appear for a damaged line and must be absent for a
    // sound file.
    EXPECT_EQ(contains(pane(), "is damaged"), c.message) << c.name << ": " << pane();
    // Questions on closing get No, so that the next case can start from a closed project, and the
    // answer goes back to OK before the next open.
    gBoxAnswer = IDNO;
    ASSERT_EQ(projectClose(), 1) << c.name;
    gBoxAnswer = IDOK;
  }
}

TEST_F(Project, WritingThroughATemporaryFileLeavesTheOldFileWhenItFails) {
  dir.write("a.zq", "x\n");
  std::string text = "\r\n" + fileSection(0, "a.zq", "", "", 266, 8);
  dir.write("P.zqp", text);
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  // The temporary file cannot be made: the project file stays as it was.
  ASSERT_TRUE(CreateDirectoryA((dir / "P.zqp.new").c_str(), NULL));
  gBoxes.clear();
  EXPECT_EQ(projectWriteFile(), 0);
  EXPECT_TRUE(contains(boxes(), "Failed to open file \"" + full("P.zqp") + ".new\"\n(")) << boxes();
  EXPECT_EQ(shelltest::readFile(dir / "P.zqp"), text);
  // The folder has to go before the next step, since symlink fails when the name already exists.
  RemoveDirectoryA((dir / "P.zqp.new").c_str());
  // A full disk: the file being written and the reason are named.
  ASSERT_EQ(symlink("/dev/full", (dir / "P.zqp.new").c_str()), 0);
  gBoxes.clear();
  EXPECT_EQ(projectWriteFile(), 0);
  EXPECT_TRUE(contains(boxes(), "Failed to write file \"" + full("P.zqp") + ".new\"\n(There is not enough space on the disk.)"))
      << boxes();
  EXPECT_EQ(shelltest::readFile(dir / "P.zqp"), text);
  // A file where the Release folder should be: a box, and no project.ini.
  dir.write("Release", "not a folder");
  gBoxes.clear();
  EXPECT_EQ(projectWriteIni(), 0);
  EXPECT_TRUE(contains(boxes(), "Cannot create directory \n\"")) << boxes();
  DeleteFileA((dir / "Release").c_str());
}

TEST_F(Project, LookupsAndNames) {
  dir.write("a.zq", "x\n");
  dir.write("q.zqq", "x\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "a.zq", "", "", 266, 8) + fileSection(1, "q.zqq", "", "", 266, 0x10));
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  // Only the last ending counts, in any case. "dir.zq/x.ZQ" is a module through its own ending,
  // "x.zq.txt" is nothing because it ends in .txt, and "zq" has no dot and so no ending at all.
  struct Name {
    const char* path;
    int project, query, module;
  } names[] = {{"x.zqp", 1, 0, 0}, {"X.ZQP", 1, 0, 0}, {"x.zqq", 0, 1, 0}, {"dir.zq/x.ZQ", 0, 0, 1},
               {"x.zqx", 0, 0, 0}, {"zq", 0, 0, 0},    {"x.zq.txt", 0, 0, 0}};
  for (const Name& n : names) {
    EXPECT_EQ(projectIsProjectFileName(n.path), n.project) << n.path;
    EXPECT_EQ(projectIsQueryFileName(n.path), n.query) << n.path;
    EXPECT_EQ(projectIsModuleFileName(n.path), n.module) << n.path;
  }
  EXPECT_EQ(projectIsCompilableFile(full("a.zq").c_str()), 1);
  EXPECT_EQ(projectIsCompilableFile(full("P.zqp").c_str()), 0);
  char dll[MAX_PATH], source[MAX_PATH];
  ASSERT_EQ(projectModuleDllPath(full("a.zq").c_str(), dll), 1);
  EXPECT_STRCASEEQ(dll, (std::string(gProjectDir) + "Release/a.dll").c_str());
  char found[MAX_PATH];
  // Takes a bare DLL name in any case and gives back the full path of the DLL, not of the source:
  // found must equal dll. The way from the DLL to the source and its build flags is
  // projectFindSourceOfDll below.
  EXPECT_EQ(projectFindFileOfDllName("A.DLL", found), 1);
  EXPECT_STRCASEEQ(found, dll);
  EXPECT_EQ(projectFindFileOfDllName("b.dll", found), 0);
  DWORD bld = 0;
  EXPECT_EQ(projectFindSourceOfDll(dll, source, &bld), 1);
  EXPECT_STRCASEEQ(source, full("a.zq").c_str());
  EXPECT_EQ(bld, 266u);
  char exe[MAX_PATH];
  projectGetExePath(exe);
  // This project has no [EXE] section, so the program takes the query file's name: q.zqq gives
  // q.exe.
  EXPECT_STRCASEEQ(exe, (std::string(gProjectDir) + "Release/q.exe").c_str());
  // Only a module becomes the active file.
  projectSetActiveFile(full("q.zqq").c_str());
  // No file was stored as active, and the call with the query file must not change that, so there
  // is still no active path to return.
  EXPECT_EQ(projectGetActiveFilePath(found, sizeof found), 0);
  projectSetActiveFile(full("a.zq").c_str());
  EXPECT_EQ(projectGetActiveFilePath(found, sizeof found), 1);
  EXPECT_EQ(treeLabels(), (std::vector<std::string>{"P", "a.zq*", "q.zqq"}));
  DWORD kind = 0;
  ASSERT_EQ(projectFileAt(0, found, &kind, NULL), 1);
  EXPECT_EQ(kind, INFO_KIND_MODULE | INFO_KIND_ACTIVE);
  // The info tab's tips.
  EXPECT_STREQ(infoTabTip(0), "View workspace, projects and individual files.");
  EXPECT_STREQ(infoTabTip(1), "View loaded modules.");
  EXPECT_STREQ(infoTabTip(2), "View exported symbols.");
  EXPECT_STREQ(infoTabTip(3), "???");
  // The tab's tooltip asks the pane for them by the tab's index.
  HWND tips = (HWND)SendMessageA(ghwndInfoTab, TCM_GETTOOLTIPS, 0, 0);
  ASSERT_TRUE(tips);
  // Sends the request that the tooltip control would send when it needs a text, with the tab's
  // index in idFrom. The pane must answer by setting lpszText, and the pointer is checked first
  // because the string comparison reads through it.
  for (int i = 0; i < 3; i++) {
    NMTTDISPINFOA info;
    std::memset(&info, 0, sizeof info);
    info.hdr.hwndFrom = tips;
    info.hdr.idFrom = (UINT_PTR)i;
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(ghwndInfo, WM_NOTIFY, (WPARAM)i, (LPARAM)&info);
    ASSERT_TRUE(info.lpszText) << i;
    EXPECT_STREQ(info.lpszText, infoTabTip(i)) << i;
  }
}

TEST_F(Project, CommandsOpenQueryAndClose) {
  // A missing project says so.
  EXPECT_EQ(projectOpen((dir / "none.zqp").c_str(), 1), 0);
  EXPECT_TRUE(contains(pane(), "Project file \"" + (dir / "none.zqp") + "\" not found.")) << pane();
  dir.write("a.zq", "x\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "a.zq", "", "", 266, 8));
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  // The query command is enabled while a project is open even if it has no query file; using it
  // then gives the box checked below. After the project is closed the command must no longer be
  // enabled.
  EXPECT_EQ(ideGetCommandState(40049), IDE_STATE_ENABLED);
  // Query without a query file.
  gBoxes.clear();
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40049, 0);
  EXPECT_TRUE(contains(boxes(), "Error opening query file.\nPlease use \"Add Files to Project...\"")) << boxes();
  // A query file added later opens as the query.
  dir.write("q.zqq", "query.\n");
  // The file is passed as a module, yet the command below must open it with the query flag, so the
  // kind given here does not settle what a .zqq file becomes.
  ASSERT_TRUE(projectAddFileItem(full("q.zqq").c_str(), INFO_KIND_MODULE, NULL));
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40049, 0);
  ASSERT_EQ(ideEditorCount(), 1);
  EXPECT_EQ(EdiGetFlags(ideEditorAt(0)) & IDE_EDITOR_QUERY_FILE, IDE_EDITOR_QUERY_FILE);
  // Save Project writes the file, Close Project empties the project.
  DeleteFileA((dir / "P.zqp").c_str());
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40008, 0);
  EXPECT_TRUE(contains(shelltest::readFile(dir / "P.zqp"), "name=q.zqq"));
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40009, 0);
  EXPECT_EQ(projectIsOpen(), 0);
  EXPECT_EQ(treeLabels(), std::vector<std::string>{});
  EXPECT_EQ(projectFileCount(), 0);
  EXPECT_EQ(ideEditorCount(), 0);
  EXPECT_NE(ideGetCommandState(40049), IDE_STATE_ENABLED);
  // Close Project with none open does not apply.
  DWORD flags = gIDEFlags;
  gIDEFlags |= IdeFlagVerbose;
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40009, 0);
  gIDEFlags = flags;
  EXPECT_TRUE(contains(pane(), "Command not applicable within the current context.")) << pane();
}

TEST_F(Project, ABuildThreadSeesTheWholeProjectWhileTheTreeChanges) {
  for (const char* f : {"a.zq", "b.zq", "c.zq"}) dir.write(f, "x\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "a.zq", "", "", 266, 8) + fileSection(1, "b.zq", "", "echo b\n", 266, 8) +
                         fileSection(2, "c.zq", "", "", 266, 8));
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1);
  const std::string a = full("a.zq"), b = full("b.zq"), c = full("c.zq");
  HANDLE started = CreateEventA(NULL, TRUE, FALSE, NULL);
  std::atomic<bool> done{false};
  // Plain integers are enough: the reader thread alone changes them, and the main thread reads
  // them after join(). partial counts the reads that found the project incomplete.
  int partial = 0, reads = 0;
  std::thread reader([&] {
    SetEvent(started);
    ProjectFileSettings s;
    while (!done) {
      if (projectFileCount() != 3) partial++;
      // strcmp runs only when the settings were found, since otherwise s may hold no text. b.zq is
      // never made active here, so neither its place in the project nor its post-build text may
      // ever seem to change.
      if (!projectGetFileSettings(b.c_str(), &s) || std::strcmp(s.postBuild, "echo b\n") != 0) partial++;
      reads++;
    }
  });
  // Waits until the reader is running; otherwise all 300 changes could be over before its first
  // read and the test would prove nothing.
  ASSERT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);
  // Every change of the active file writes the project's files into the store again.
  for (int i = 0; i < 300; i++) projectSetActiveFile((i % 2 ? a : c).c_str());
  done = true;
  reader.join();
  CloseHandle(started);
  EXPECT_EQ(partial, 0) << "of " << reads << " reads";
}

TEST_F(Project, OpenProjectCommandOffersProjectFilesAndOpensTheChosenOne) {
  dir.write("a.zq", "x\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "a.zq", "", "", 266, 8));
  // The ids that the common file dialog gives its name field and its list of file types.
  const int kFileName = 1152, kFileType = 1136;
  std::string filter, title;
  int step = 0;
  {
    // The driver is called again and again while the dialog runs. The first call reads the title
    // and filter and types the path, the second presses Enter, and later calls do nothing. Keeping
    // typing and Enter in separate calls lets the dialog handle the characters first.
    zqtest::ModalDriver driver([&](HWND d) {
      if (!d || d == gIdeMainWindow) return false;
      if (step == 0) {
        char text[128] = "";
        LRESULT shown = SendDlgItemMessageA(d, kFileType, CB_GETCURSEL, 0, 0);
        SendDlgItemMessageA(d, kFileType, CB_GETLBTEXT, (WPARAM)shown, (LPARAM)text);
        filter = text;
        GetWindowTextA(d, text, sizeof text);
        title = text;
        HWND e = GetDlgItem(d, kFileName);
        SetFocus(e);
        // Selects whatever the name field already holds, so that the first typed character
        // replaces it.
        SendMessageA(e, EM_SETSEL, 0, -1);
        for (char c : full("P.zqp")) w32InjectChar(e, (unsigned char)c);
      } else if (step == 1) {
        w32InjectKey(VK_RETURN, TRUE);
        w32InjectKey(VK_RETURN, FALSE);
      }
      step++;
      return false;
    });
    SendMessageA(gIdeMainWindow, WM_COMMAND, 40007, 0);
    EXPECT_FALSE(driver.timedOut());
  }
  EXPECT_EQ(filter, "Zoquel Project Files (*.zqp)");
  EXPECT_EQ(title, "Open Project");
  EXPECT_EQ(projectIsOpen(), 1);
  EXPECT_STRCASEEQ(projectGetFilePath(), full("P.zqp").c_str());
  EXPECT_EQ(labels(), std::vector<std::string>{"a.zq"});
}

// ---- damaged files lose only what is damaged ----------------------------------------------------
namespace {

// A file as lines with their places: each section from its header to the next (the lines before
// the first header are a section without a name).
struct FileSection {
  std::string header;               // "[name]", "" before the first
  std::vector<std::string> body;    // its other lines, without line ends
  size_t from, to;                  // bytes of the file
};

// Blank lines are skipped but still counted in the byte ranges, and a section's end is filled in
// when the next header or the end of the text is reached. "\r\n[a]\r\nx=1\r\n" gives a nameless
// section over bytes 0 to 2 and "[a]" with the body "x=1" over bytes 2 to 12.
std::vector<FileSection> sectionsOf(const std::string& text) {
  std::vector<FileSection> out{{"", {}, 0, 0}};
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line end runs to the end of the text, which a truncated file needs.
    size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, (end == std::string::npos ? text.size() : end) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      out.back().to = at;
      out.push_back({line, {}, at, 0});
    } else if (!line.empty()) {
      out.back().body.push_back(line);
    }
    at = next;
  }
  out.back().to = text.size();
  return out;
}

// rfind with position 0 tests the beginning only. The match minds case, so the "[Files]" section
// of project.ini does not count as a file header.
bool isFileHeader(const std::string& h) { return h.rfind("[file", 0) == 0; }

// The sections of the file as it was that the damage in [from, to) left whole, each still in the
// file as it is now (a [fileN] section of the project file may have a new number); "" when so,
// else what is missing.
std::string missingSections(const std::string& before, size_t from, size_t to, const std::string& after, bool numbered,
                            const std::function<std::string(const std::string&)>& same) {
  std::vector<FileSection> now = sectionsOf(after);
  // Both sides go through same before they are compared, so a line written in another but equal
  // form does not count as missing.
  for (FileSection& s : now)
    for (std::string& l : s.body) l = same(l);
  std::string missing;
  for (const FileSection& s : sectionsOf(before)) {
    if (s.header.empty()) continue;
    // Both ranges leave out their end. For a section over bytes 10 to 20, damage from 15 to 16
    // touches it and damage from 20 to 25 does not. An empty range touches nothing, so every
    // section is then demanded back.
    if (from < to && from < s.to && s.from < to) continue;  // touched
    std::vector<std::string> body = s.body;
    for (std::string& l : body) l = same(l);
    bool found = false;
    // A section counts as found when its whole body is equal, line by line and in order. With
    // numbered set, any [fileN] header will do for another, because the files are renumbered when
    // an earlier section is lost.
    for (const FileSection& n : now)
      found = found || ((n.header == s.header || (numbered && isFileHeader(n.header) && isFileHeader(s.header))) &&
                        n.body == body);
    if (!found) missing += s.header + " ";
  }
  return missing;
}

// A damage: the file changed, and the bytes of the file as it was that it touched.
struct Damaged {
  std::string text;
  size_t from, to;  // to == from: nothing was lost (an insertion at from)
  bool loses;       // a line or a section cannot be read: the file is kept
};

// The line of the section named that holds "key=", or its first key line: [start, end) without
// the line end.
void lineIn(const std::string& t, const FileSection& s, size_t* start, size_t* end, bool number) {
  // With number false the first line after the header is taken. With number true it is the first
  // line whose value consists of digits and minus signs: of "LogFileName=out.log" and "flags=5"
  // the second. If there is none, the first line is used after all. The section's lines must each
  // end in a line feed, as the search for the end relies on it.
  size_t at = t.find('\n', s.from) + 1;
  size_t firstLine = at;
  while (at < s.to) {
    size_t e = t.find('\n', at);
    size_t stop = e > 0 && t[e - 1] == '\r' ? e - 1 : e;
    std::string line = t.substr(at, stop - at);
    size_t eq = line.find('=');
    // The size test rules out a line such as "key=", which has nothing after the sign and would
    // otherwise pass as a number.
    bool digits = eq != std::string::npos && eq + 1 < line.size() &&
                  line.find_first_not_of("-0123456789", eq + 1) == std::string::npos;
    if (!number || digits) {
      *start = at;
      *end = stop;
      return;
    }
    at = e + 1;
  }
  *start = firstLine;
  *end = t.find('\n', firstLine);
  if (*end > 0 && t[*end - 1] == '\r') --*end;
}

}  // namespace

TEST_F(Project, DamagedFilesLoseOnlyWhatIsDamagedAndAreKept) {
  // A project of two modules and a query, with pre- and post-build commands, [EXE] and
  // [Installer]; both modules built and loaded, two tabs open and two breakpoints kept.
  static const IdeBuildHooks hooks = {nullptr, nullptr, &infoRefreshModulesIde, nullptr};
  ideSetBuildHooks(&hooks);
  ASSERT_EQ(moduleLoadRuntime(nullptr), 1);
  dir.write("lib1.zq", "proc One(x:>I) iff x = 1\n");
  dir.write("lib2.zq", "proc Two(x:>I) iff x = 2\n");
  dir.write("Q.zqq", "One(x)\n");
  dir.write("P.zqp", "\r\n" + fileSection(0, "lib1.zq", "echo pre\n", "echo post\n", 266, 8) +
                         fileSection(1, "lib2.zq", "", "echo two\n", 266, 8) +
                         fileSection(2, "Q.zqq", "echo query\n", "", 266 | 0x40000, 0x10) +
                         "[EXE]\r\nname=prog.exe\r\n[Installer]\r\nappname=App\r\nappdir=AppDir\r\nflags=6\r\n");
  CreateDirectoryA((dir / "Release").c_str(), NULL);
  dir.write("Release/project.ini", "\r\n[RTL]\r\nLogFileName=out.log\r\nflags=5\r\nwl=1\r\n"
                                   "[BreakPoints]\r\nbp0=lib1.zq,1,0,0\r\nbp1=lib2.zq,1,0,0\r\n[View]\r\nwindows=3\r\n");
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1) << pane();
  for (const char* name : {"lib1.zq", "lib2.zq"}) {
    // Both modules are really built, so that closing the project has modules to store. The check
    // for "module1=" below makes sure that the [Modules] section, which the damage is aimed at,
    // has more than one line.
    EdiDoc* copy = ideOpenCompileCopy(full(name).c_str());
    ASSERT_TRUE(copy) << name;
    ASSERT_EQ(buildModuleFile(copy), 1) << name << "\n" << pane();
  }
  ASSERT_TRUE(ideOpenFile(full("lib1.zq").c_str(), 0, 0));
  ASSERT_TRUE(ideOpenQueryFile(full("Q.zqq").c_str()));
  ASSERT_EQ(projectClose(), 1);
  // Opened and closed once more, the three files are as the IDE keeps them.
  ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1) << pane();
  ASSERT_EQ(projectClose(), 1);
  // The order project file, project.ini, settings file is the index f used throughout: sound,
  // targets, kinds and each case's own target follow it, so they must be changed together.
  const std::string paths[3] = {dir / "P.zqp", dir / "Release/project.ini", gIdeSettingsPath};
  std::string sound[3];
  for (int f = 0; f < 3; f++) sound[f] = shelltest::readFile(paths[f]);
  // These checks guard the test itself: if one of the files lacked such a line, a later comparison
  // could pass without having tested anything.
  ASSERT_NE(sound[0].find("name=Q.zqq"), std::string::npos) << sound[0];
  ASSERT_NE(sound[1].find("module1="), std::string::npos) << sound[1];
  ASSERT_NE(sound[1].find("file1=Q.zqq"), std::string::npos) << sound[1];
  ASSERT_NE(sound[1].find("bp1=lib2.zq"), std::string::npos) << sound[1];
  ASSERT_NE(sound[2].find("[RTL]"), std::string::npos) << sound[2];
  // The section each damage is done to, in the middle of its file.
  const char* const targets[3] = {"[file1]", "[Modules]", "[Tree]"};

  typedef std::function<Damaged(const std::string&, const FileSection&)> Damage;
  std::string junk;
  // A fixed seed gives the same 64 bytes on every run. Line ends and "[" are then replaced by NUL,
  // so the junk stays one line and cannot look like a header.
  unsigned seed = 12345;
  for (int i = 0; i < 64; i++) junk += (char)((seed = seed * 1103515245u + 12345u) >> 16);
  for (char& c : junk)
    if (c == '\n' || c == '\r' || c == '[') c = 0;
  struct Case {
    const char* name;
    Damage damage;
    // A null entry means the section in targets. The case with the large number names [RTL] for
    // project.ini instead of [Modules].
    const char* target[3];  // another section than the usual one
  } cases[] = {
      {"a bad key", [](const std::string& t, const FileSection& s) {
         size_t a, e;
         lineIn(t, s, &a, &e, false);
         size_t eq = t.find('=', a);
         std::string d = t;
         // Changes the last letter of the key and picks another letter if it is already "o", so
         // the key always differs: "name=" becomes "namo=".
         d[eq - 1] = d[eq - 1] == 'o' ? 'x' : 'o';
         return Damaged{d, a, e, true};
       }, {}},
      {"a damaged header", [](const std::string& t, const FileSection& s) {
         // The header alone is changed, but the damage covers the whole section, because its lines
         // now stand under a name that nobody reads.
         return Damaged{t.substr(0, s.from) + "[x]" + t.substr(s.from + s.header.size()), s.from, s.to, true};
       }, {}},
      {"a header with a number past any", [](const std::string& t, const FileSection& s) {
         return Damaged{t.substr(0, s.from) + "[file99999999999999999999]" + t.substr(s.from + s.header.size()), s.from,
                        s.to, true};
       }, {}},
      {"a deleted header line", [](const std::string& t, const FileSection& s) {
         size_t e = t.find('\n', s.from) + 1;
         // The lines left without a header now follow the section before. That section lies
         // outside the damaged range, so it must still be found unchanged: a second "name=" must
         // not overwrite the first one.
         return Damaged{t.substr(0, s.from) + t.substr(e), s.from, s.to, true};
       }, {}},
      {"a NUL byte", [](const std::string& t, const FileSection& s) {
         size_t a, e;
         lineIn(t, s, &a, &e, false);
         return Damaged{t.substr(0, a + 2) + std::string(1, '\0') + t.substr(a + 2), a, e, true};
       }, {}},
      {"a duplicated header line", [](const std::string& t, const FileSection& s) {
         // The first copy of the header becomes an empty section and the second keeps the lines.
         // Nothing is lost, so every section must survive and no copy of the file may be made.
         return Damaged{t.substr(0, s.from) + s.header + "\r\n" + t.substr(s.from), s.from, s.from, false};
       }, {}},
      {"truncation", [](const std::string& t, const FileSection& s) {
         size_t a, e;
         lineIn(t, s, &a, &e, false);
         // Cuts the file three characters into the first line of the section. Everything from the
         // start of that line to the end counts as damaged, and the sections before it must
         // survive.
         return Damaged{t.substr(0, a + 3), a, t.size(), true};
       }, {}},
      {"binary junk", [&junk](const std::string& t, const FileSection& s) {
         size_t a, e;
         lineIn(t, s, &a, &e, false);
         return Damaged{t.substr(0, a) + junk + t.substr(e), a, e, true};
       }, {}},
      {"a line of 1 MB", [](const std::string& t, const FileSection& s) {
         size_t e = t.find('\n', s.from) + 1;
         // A line of 1,048,576 characters is inserted right after the header. The range is empty
         // because no old line is touched, so all sections must come back, yet the line itself
         // cannot be read and the case still counts as a loss.
         return Damaged{t.substr(0, e) + std::string(1 << 20, 'x') + "\r\n" + t.substr(e), e, e, true};
       }, {}},
      {"a number past 32 bits", [](const std::string& t, const FileSection& s) {
         size_t a, e;
         lineIn(t, s, &a, &e, true);
         size_t eq = t.find('=', a);
         return Damaged{t.substr(0, eq + 1) + "99999999999999" + t.substr(e), a, e, true};
       }, {nullptr, "[RTL]", nullptr}},
      {"bad UTF-8", [](const std::string& t, const FileSection& s) {
         size_t a, e;
         lineIn(t, s, &a, &e, false);
         // C3 opens a two-byte sequence, but 28 cannot continue it, and FF occurs nowhere in
         // UTF-8.
         return Damaged{t.substr(0, e) + "\xC3\x28\xFF" + t.substr(e), a, e, true};
       }, {}},
  };
  const char* const kinds[3] = {"The project file", "The project settings file", "The settings file"};
  auto slashes = [](std::string t) {
    std::replace(t.begin(), t.end(), '\\', '/');
    return t;
  };
  // An open file of project.ini is named relative to the project folder while it is a project
  // file: a damaged project file that lost it names it in full.
  std::string folder = slashes(dir.path().string()) + "/";
  // Turns "file1=Q.zqq,0" into "file1=", the project folder and "Q.zqq,0", and leaves a path that
  // already begins with "/" as it is.
  auto samePath = [&](const std::string& line) {
    std::string l = slashes(line);
    if (l.rfind("file", 0) == 0 && l.find('=') != std::string::npos && l[l.find('=') + 1] != '/')
      l.insert(l.find('=') + 1, folder);
    return l;
  };
  // The settings file is read by the Part's lenient rules: these damages it reads as damage and
  // keeps (a bad key, an unknown header, a number out of range or a string that is not UTF-8 cost
  // their line or section as before, and a long line is no damage there).
  const std::vector<std::string> keptSettings = {"a deleted header line", "a NUL byte", "binary junk"};
  for (int f = 0; f < 3; f++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + paths[f]);
      const char* wanted = c.target[f] ? c.target[f] : targets[f];
      FileSection target;
      for (const FileSection& s : sectionsOf(sound[f]))
        if (s.header == wanted) target = s;
      ASSERT_FALSE(target.header.empty()) << wanted << " in\n" << sound[f];
      for (int g = 0; g < 3; g++) {
        // Every case starts from three sound files and without copies. A copy left by an earlier
        // case could otherwise be taken for the one this case must make.
        ASSERT_EQ(iniWriteWholeFile(paths[g].c_str(), sound[g]), 0u) << paths[g];
        for (const char* tail : {".damaged", ".damaged2"}) DeleteFileA((paths[g] + tail).c_str());
      }
      Damaged d = c.damage(sound[f], target);
      bool loses = d.loses && (f != 2 || std::find(keptSettings.begin(), keptSettings.end(), c.name) != keptSettings.end());
      ASSERT_EQ(iniWriteWholeFile(paths[f].c_str(), d.text), 0u) << paths[f];
      gBoxes.clear();
      std::string said;
      // The settings file is not read by opening a project, so it is read here by hand. What was
      // said is saved before projectOpen runs, and gBoxes is cleared so that the same boxes are
      // not added a second time.
      if (f == 2) {
        IDEMsgClearWindow(MSG_PANE_BUILD);
        settingsRead();
        settingsApplyDefaults();
        w32RunUntilIdle();
        said = boxes() + pane();
        gBoxes.clear();
      }
      ASSERT_EQ(projectOpen((dir / "P.zqp").c_str(), 0), 1) << pane();
      said = slashes(said + boxes() + pane());
      // Closing writes the files again from what was read, and the comparison below looks at these
      // new files, not at the damaged ones.
      ASSERT_EQ(projectClose(), 1);
      // The copy of the damaged file is there before the file is written again, and the message
      // names the file and the copy.
      std::string copy = paths[f] + ".damaged";
      if (loses) {
        // The copy must hold the damaged file byte for byte, so that whatever the reader dropped
        // can still be recovered by hand.
        EXPECT_EQ(shelltest::readFile(copy), d.text) << said;
        EXPECT_TRUE(contains(said, std::string(kinds[f]) + " \"" + slashes(paths[f]) + "\" is damaged")) << said;
        EXPECT_TRUE(contains(said, "kept as \"" + slashes(copy) + "\"")) << said;
      } else if (f != 2) {
        EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << said;
        EXPECT_FALSE(contains(said, "is damaged")) << said;
      }
      for (int g = 0; g < 3; g++) {
        std::string now = shelltest::readFile(paths[g]);
        // For the damaged file the sections it touched are excused; for the other two the range 0
        // to 0 excuses nothing. The printed text is cut at 4000 characters because a file may hold
        // the line of 1 MB.
        EXPECT_EQ(missingSections(sound[g], g == f ? d.from : 0, g == f ? d.to : 0, now, g == 0, samePath), "")
            << paths[g] << " after " << said << "\nnow:\n" << now.substr(0, 4000);
        if (g != f) {
          // Damage to one file must not make the IDE report or copy another one.
          EXPECT_EQ(GetFileAttributesA((paths[g] + ".damaged").c_str()), INVALID_FILE_ATTRIBUTES) << paths[g];
        }
      }
    }
  }
  ideSetBuildHooks(nullptr);
}
