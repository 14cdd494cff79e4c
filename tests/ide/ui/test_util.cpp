// The IDE's utility routines: file-name checks, folder creation and deletion (never through the
// process's current folder, never into a linked tree), whole files, number fields, histories
// kept in a combo box, the file-exists question.
#include "ide.h"

#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include "../build_pane.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The three tables run through three checks on text alone. Null appears as a name and as an
// extension and must give 0, not a crash. A '|' passes the name check, while '<' and '>' fail it.
TEST(IdeNames, FileNameExtensionAndFolderChecks) {
  // MAX_PATH is 260 with the closing NUL counted, so 259 characters is the longest name that fits
  // and 260 is one too many.
  std::string longest(259, 'a'), tooLong(260, 'a');
  struct Case {
    const char* name;
    int valid;
  } names[] = {
      {"main.zq", 1}, {longest.c_str(), 1}, {tooLong.c_str(), 0}, {"", 0}, {nullptr, 0},
      {"a<b.zq", 0},  {"a>b", 0},           {">", 0},             {"a|b", 1},
  };
  for (const Case& c : names) {
    // A std::string must not be built from a null pointer, hence the test first. The cut to 20
    // characters keeps the two long names from flooding a failure message.
    SCOPED_TRACE(c.name ? std::string(c.name).substr(0, 20) : "(null)");
    EXPECT_EQ(ideIsValidFileName(c.name), c.valid);
  }
  // The extension is matched whole, with its dot and in either case: ".CC" counts, but "cpp" lacks
  // the dot and ".cppx" has a letter too many. Plain ".c" is not C++.
  struct Ext {
    const char* ext;
    int cpp;
  } exts[] = {{".cpp", 1}, {".CC", 1}, {".Cxx", 1}, {".c++", 1}, {".cp", 1},  {".c", 0},
              {".h", 0},   {"cpp", 0}, {".cppx", 0}, {"", 0},    {nullptr, 0}};
  for (const Ext& e : exts) {
    SCOPED_TRACE(e.ext ? e.ext : "(null)");
    EXPECT_EQ(ideIsCppExtension(e.ext), e.cpp);
  }
  // A leading ".\" or "./" adds no folder, so it gives 0. A drive without a separator
  // ("C:main.zq"), a root separator and "..\" do lead elsewhere and give 1.
  struct Dir {
    const char* path;
    int hasDir;
  } dirs[] = {{"main.zq", 0}, {".\\main.zq", 0}, {"./main.zq", 0}, {"src\\main.zq", 1}, {"src/main.zq", 1},
              {"C:main.zq", 1}, {"C:\\p\\main.zq", 1}, {"\\main.zq", 1}, {"..\\main.zq", 1}, {"", 0}};
  for (const Dir& d : dirs) {
    SCOPED_TRACE(d.path);
    EXPECT_EQ(ideHasDirectoryPart(d.path), d.hasDir);
  }
}

TEST(IdeNames, RelativeToTheProjectFolderAndSubstrings) {
  // The folder is stored with its closing backslash. "C:\Work\Proj\" is cut off the front whatever
  // the case, so "c:\work\PROJ\sub\a.zq" becomes "sub\a.zq". "C:\Work\Pro" is shorter than the
  // prefix and comes back whole.
  lstrcpyA(gProjectDir, "C:\\Work\\Proj\\");
  struct Case {
    const char* path;
    const char* relative;
  } cases[] = {
      {"C:\\Work\\Proj\\main.zq", "main.zq"},
      {"c:\\work\\PROJ\\sub\\a.zq", "sub\\a.zq"},
      {"C:\\Work\\Other\\main.zq", "C:\\Work\\Other\\main.zq"},
      {"C:\\Work\\Pro", "C:\\Work\\Pro"},
      {"main.zq", "main.zq"},
  };
  for (const Case& c : cases) {
    char out[MAX_PATH];
    projectMakeRelativePath(c.path, out);
    EXPECT_STREQ(out, c.relative) << c.path;
  }
  // An empty project folder means there is nothing to cut off, so the full path must come back. It
  // also leaves the shared global empty for the tests that follow.
  gProjectDir[0] = 0;
  char out[MAX_PATH];
  projectMakeRelativePath("C:\\a.zq", out);
  EXPECT_STREQ(out, "C:\\a.zq");

  const char* text = "find the needle here";
  // "find the " is 9 characters long, so the match starts at offset 9. The search is case
  // sensitive, an empty needle matches at the start of the text, and a null text gives null.
  EXPECT_EQ(ideStrStr(text, "needle"), text + 9);
  EXPECT_EQ(ideStrStr(text, "Needle"), nullptr);
  EXPECT_EQ(ideStrStr(text, ""), text);
  EXPECT_EQ(ideStrStr(nullptr, "x"), nullptr);
}

// ---- folders ---------------------------------------------------------------------------------

std::string currentFolder() {
  char buf[MAX_PATH];
  GetCurrentDirectoryA(sizeof buf, buf);
  return buf;
}

// Filled by recordBox with the text of each message box. It is shared by the whole process, so a
// test has to clear it before relying on its content.
std::vector<std::string> removeDirectoryErrors;

// Installed as the message box hook: it notes the text and answers IDOK, so a test can tell
// afterwards whether a box came up.
int recordBox(HWND, LPCSTR text, LPCSTR, UINT) {
  removeDirectoryErrors.push_back(text);
  return IDOK;
}

TEST(IdeFolders, CreationMakesEveryMissingFolderAndKeepsTheCurrentFolder) {
  zqtest::TempFolder t("ideui");
  // The current folder belongs to the process, so a routine that changed it on its way down would
  // disturb other code. It is compared again after the successes and after the failure.
  std::string before = currentFolder();
  std::string deep = t / "a\\b\\c";
  ASSERT_EQ(ideCreateDirectoryPath(deep.c_str()), 1);
  EXPECT_TRUE(fs::is_directory(t.path() / "a" / "b" / "c"));
  EXPECT_EQ(currentFolder(), before);
  // Existing folders, a trailing separator, repeated separators.
  EXPECT_EQ(ideCreateDirectoryPath((t / "a\\b\\\\d\\").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(t.path() / "a" / "b" / "d"));
  EXPECT_EQ(ideCreateDirectoryPath(deep.c_str()), 1);
  // 270 characters exceed MAX_PATH by themselves, so this fails however short the temporary
  // folder's own path is.
  std::string tooLong = t / std::string(270, 'x');
  EXPECT_EQ(ideCreateDirectoryPath(tooLong.c_str()), 0);
  EXPECT_EQ(currentFolder(), before);
}

// Lists files and folders at all depths, relative to the given folder. The order in which a
// directory is walked is unspecified, so the names are sorted to make them comparable with a fixed
// list.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(folder)) out.push_back(fs::relative(e.path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IdeFolders, CreationFailingInTheMiddleRemovesWhatItMade) {
  using V = std::vector<std::string>;
  zqtest::TempFolder t("ideui");
  // A file cannot hold folders, so any path that goes through "plain" has to fail at that point,
  // after the folders before it have been made.
  t.write("plain", "a file, not a folder");
  fs::create_directories(t.path() / "keep");
  w32SetMessageBoxHook(recordBox);
  removeDirectoryErrors.clear();
  std::string before = currentFolder();
  // The first row makes k1 and k1\k2, climbs back with two "..", and stops at plain\k3. The
  // rollback must then take away k2 and k1. In the second row only n1 is new, so "keep" has to
  // survive.
  struct Case {
    const char* path;  // under the test's folder
    V after;
  } cases[] = {
      {"k1\\k2\\..\\..\\plain\\k3", {"keep", "plain"}},  // k1 and k2 made, then removed again
      {"keep\\n1\\..\\..\\plain\\x", {"keep", "plain"}},  // n1 removed, keep was there before
      {"plain\\x", {"keep", "plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ideCreateDirectoryPath((t / c.path).c_str()), 0);
    EXPECT_EQ(entries(t.path()), c.after);
  }
  // The rollback must do its work silently: a box here would mean that removing a folder was
  // reported as an error.
  EXPECT_TRUE(removeDirectoryErrors.empty());
  EXPECT_EQ(currentFolder(), before);
  // The hook is shared by the process. Left in place, it would go on catching the boxes of later
  // tests.
  w32SetMessageBoxHook(nullptr);
}

// Both deletion routines are run over a tree holding symbolic links to a sibling folder "outside".
// The links must go with the tree, while the files behind them keep their content.
TEST(IdeFolders, DeletionRemovesALinkButNotWhatItPointsTo) {
  zqtest::TempFolder t("ideui");
  fs::create_directories(t.path() / "outside" / "keep");
  t.write("outside/keep/precious.txt", "do not delete");
  t.write("outside/top.txt", "nor this");
  fs::create_directories(t.path() / "tree" / "sub" / "deeper");
  t.write("tree/a.txt", "a");
  t.write("tree/sub/b.txt", "b");
  t.write("tree/sub/deeper/c.txt", "c");
  // The link sits one level down, so it is met during the recursion and not just at the top.
  // Walking into it as if it were a real folder would delete outside/keep/precious.txt.
  fs::create_directory_symlink(t.path() / "outside", t.path() / "tree" / "sub" / "link");
  fs::create_symlink(t.path() / "outside" / "top.txt", t.path() / "tree" / "filelink");
  std::string before = currentFolder();

  // Emptying removes the content and keeps the folder itself, which is why "tree" can be filled
  // again below. ideDeleteFolderTree takes the folder away as well.
  ASSERT_EQ(ideEmptyFolder((t / "tree").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(t.path() / "tree"));
  EXPECT_TRUE(fs::is_empty(t.path() / "tree"));
  EXPECT_EQ(t.read("outside/keep/precious.txt"), "do not delete");
  EXPECT_EQ(t.read("outside/top.txt"), "nor this");

  fs::create_directories(t.path() / "tree" / "x");
  fs::create_directory_symlink(t.path() / "outside", t.path() / "tree" / "x" / "link");
  t.write("tree/x/y.txt", "y");
  EXPECT_EQ(ideDeleteFolderTree((t / "tree").c_str()), 1);
  EXPECT_FALSE(fs::exists(t.path() / "tree"));
  EXPECT_EQ(t.read("outside/keep/precious.txt"), "do not delete");
  EXPECT_EQ(currentFolder(), before);

  // A folder that does not exist counts as a failure for both routines, not as a deletion already
  // done.
  EXPECT_EQ(ideEmptyFolder((t / "missing").c_str()), 0);
  EXPECT_EQ(ideDeleteFolderTree((t / "missing").c_str()), 0);
}

TEST(IdeFolders, VerboseDeletionNamesEachFile) {
  zqtest::TempFolder t("ideui");
  HelpInit(nullptr);  // this thread prints at once
  ASSERT_TRUE(IDEMsgInitPanes(zqtest::ignoreDoubleClick, 0));
  zqtest::takePane();
  fs::create_directories(t.path() / "tree");
  t.write("tree/one.txt", "1");
  // The flags are global, so they are saved here and put back right after the call. Otherwise the
  // verbose bit would stay on for later tests.
  DWORD flags = gIDEFlags;
  gIDEFlags |= IdeFlagVerbose;
  EXPECT_EQ(ideEmptyFolder((t / "tree").c_str()), 1);
  gIDEFlags = flags;
  std::string all = zqtest::takePane();
  // The path between the quotes depends on the temporary folder, so the fixed start of the line
  // and its end, the file name with the closing quote, are looked for separately.
  EXPECT_NE(all.find("Deleting file: \""), std::string::npos) << all;
  EXPECT_NE(all.find("one.txt\""), std::string::npos) << all;
}

// ---- files -----------------------------------------------------------------------------------

std::vector<std::string> gBoxes;
// What answerBox replies. The value outlives a test, so a test that depends on the reply sets it
// before the call.
int gAnswer = IDYES;
int answerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text);
  return gAnswer;
}

TEST(IdeFiles, WholeFilesOfAnySize) {
  zqtest::TempFolder t("ideui");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "line 1\r\nline 2\n"},
      {"bytes with NULs", std::string("a\0b\0\xff", 5)},
      {"larger than one read of the layer", std::string(3 * 1024 * 1024 + 17, 'q')},
  };
  // All rows reuse one file name. The row with NULs gives its length of 5 explicitly, since a
  // string built from the bare literal would end at the first NUL. The largest row is 3,145,745
  // bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = t.write("f.bin", c.bytes);
    // A start value that matches no row, so the size of 0 for the empty file proves that the
    // routine wrote it.
    DWORD size = 12345;
    LPSTR data = ideReadWholeFile(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(std::string(data, size), c.bytes);
    // The buffer has one byte more than the file, holding a NUL that the size leaves out. Text can
    // thus be used as a C string, and even an empty file gives a non-null buffer. The caller frees
    // it with BasFree.
    EXPECT_EQ(data[size], '\0');
    BasFree(data);
  }
  w32SetMessageBoxHook(answerBox);
  gBoxes.clear();
  // The size pointer may be null. A failed open gives null after exactly one box, which names the
  // full path.
  EXPECT_EQ(ideReadWholeFile((t / "missing.txt").c_str(), nullptr), nullptr);
  w32SetMessageBoxHook(nullptr);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "ERROR: open failed on input file " + (t / "missing.txt"));
}

TEST(IdeFiles, AMissingFileIsCreatedOnRequest) {
  zqtest::TempFolder t("ideui");
  std::string present = t.write("here.zq", "x");
  std::string missing = t / "new.zq";
  w32SetMessageBoxHook(answerBox);
  gBoxes.clear();
  EXPECT_EQ(ideEnsureFileExists(present.c_str()), 1);
  EXPECT_TRUE(gBoxes.empty());
  // Refusing the question gives 0 and must leave nothing on disk. The same path is then tried
  // again with IDYES, which makes two questions in gBoxes by the count below.
  gAnswer = IDNO;
  EXPECT_EQ(ideEnsureFileExists(missing.c_str()), 0);
  EXPECT_FALSE(fs::exists(missing));
  gAnswer = IDYES;
  EXPECT_EQ(ideEnsureFileExists(missing.c_str()), 1);
  // A new file is not empty: it starts with ten CR LF pairs, 20 bytes in all.
  std::string tenLineEnds;
  for (int i = 0; i < 10; i++) tenLineEnds += "\r\n";
  EXPECT_EQ(t.read("new.zq"), tenLineEnds);
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[0], "The file \"" + missing + "\" does not exist.\nDo you want to create it?");
  gBoxes.clear();
  // The folder is missing, so creation fails although the answer is still IDYES. Box 0 is the
  // question and box 1 the error.
  std::string inMissingFolder = t / "nofolder\\x.zq";
  EXPECT_EQ(ideEnsureFileExists(inMissingFolder.c_str()), 0);
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[1], "Error creating file: \n\"" + inMissingFolder + "\"");
  w32SetMessageBoxHook(nullptr);
}

// ---- fields of a window ----------------------------------------------------------------------

class IdeFields : public testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExA(0, "STATIC", "fields", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys its child controls too, so the tests do not clean up the
    // controls they make.
    DestroyWindow(parent);
    w32RunUntilIdle();
  }
  // For a child window the menu argument carries the control id. That id is how
  // ideGetDlgItemNumber finds the field from its parent.
  HWND child(LPCSTR cls, DWORD style, int id) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 120, parent, (HMENU)(INT_PTR)id,
                           nullptr, nullptr);
  }
  HWND parent = nullptr;
};

TEST_F(IdeFields, NumbersAreParsedCheckedAndRewritten) {
  HWND edit = child("EDIT", ES_AUTOHSCROLL, 7);
  ASSERT_NE(edit, nullptr);
  // A good number is written back in standard form: " 0x1f" gives 31 and the field then reads
  // "0x1F", "007" becomes "7". A rejected text stays as typed. 4294967295 is the largest DWORD;
  // 4294967296 must fail and not wrap to 0.
  struct Case {
    std::string text;
    int ok;
    DWORD value;
    std::string after;
  } cases[] = {
      {" 0x1f", 1, 31, "0x1F"},
      {"42", 1, 42, "42"},
      {"\t 007 ", 1, 7, "7"},
      {"0XABCDEF01", 1, 0xABCDEF01, "0xABCDEF01"},
      {"4294967295", 1, 4294967295u, "4294967295"},
      {"0xffffffff", 1, 0xFFFFFFFF, "0xFFFFFFFF"},
      {"abc", 0, 0, "abc"},
      {"", 0, 0, ""},
      {"0x", 0, 0, "0x"},
      {"12a", 0, 0, "12a"},
      {"-1", 0, 0, "-1"},
      {"4294967296", 0, 0, "4294967296"},
      {"0x100000000", 0, 0, "0x100000000"},
      {"99999999999999999999", 0, 0, "99999999999999999999"},
      {"0x00000000000000000000000000000000000000001", 0, 0, "0x00000000000000000000000000000000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetWindowTextA(edit, c.text.c_str());
    // A value no row expects, so an accepted number that was never stored is noticed. After a
    // rejection the content is left unchecked.
    DWORD value = 0xDEAD;
    EXPECT_EQ(ideGetDlgItemNumber(parent, 7, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
    char buf[64];
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.after);
  }
}

std::vector<std::string> comboItems(HWND combo) {
  std::vector<std::string> out;
  int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    // CB_GETLBTEXT is given no buffer size, so the items used in these tests must stay below 256
    // characters.
    char buf[256];
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)buf);
    out.push_back(buf);
  }
  return out;
}

std::vector<std::string> listTexts(IdeHistory* list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.push_back(list->text);
  return out;
}

void freeList(IdeHistory** list) {
  while (*list) {
    // The link is read before its node is freed, as it is gone afterwards. The loop ends with the
    // caller's pointer null.
    IdeHistory* next = (*list)->next;
    BasFree(*list);
    *list = next;
  }
}

TEST_F(IdeFields, HistoriesAndTheirComboBox) {
  using V = std::vector<std::string>;
  HWND combo = child("ComboBox", CBS_DROPDOWN, 8);
  ASSERT_NE(combo, nullptr);
  IdeHistory* list = nullptr;
  // The address of the head is passed because the first append has to change it from null. Later
  // ones go to the end, so the order of the calls is kept.
  for (const char* s : {"alpha", "Beta", "gamma"}) ideHistoryAppend(&list, s);
  EXPECT_EQ(listTexts(list), (V{"alpha", "Beta", "gamma"}));

  // The text is found in the list at index 1 and selected there, with no second entry. The box is
  // emptied before the next fill, so each result shows one call alone.
  ideHistoryFillCombo(combo, list, "Beta");
  EXPECT_EQ(comboItems(combo), (V{"alpha", "Beta", "gamma"}));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  ideHistoryFillCombo(combo, list, "beta");  // case counts: not in the list, put first
  EXPECT_EQ(comboItems(combo), (V{"beta", "alpha", "Beta", "gamma"}));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // An empty text adds no blank item; the first entry of the list is selected instead.
  ideHistoryFillCombo(combo, list, "");
  EXPECT_EQ(comboItems(combo), (V{"alpha", "Beta", "gamma"}));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);

  // The steps build on one another. "gamma" moves from last to first, "beta" differs from "Beta"
  // by case and so is added as a fourth entry, and then "Beta" moves up from the end. List and box
  // must agree after each step.
  struct Step {
    const char* push;
    V list, combo;
  } steps[] = {
      {"alpha", {"alpha", "Beta", "gamma"}, {"alpha", "Beta", "gamma"}},  // already first: nothing
      {"gamma", {"gamma", "alpha", "Beta"}, {"gamma", "alpha", "Beta"}},
      {"beta", {"beta", "gamma", "alpha", "Beta"}, {"beta", "gamma", "alpha", "Beta"}},
      {"Beta", {"Beta", "beta", "gamma", "alpha"}, {"Beta", "beta", "gamma", "alpha"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.push);
    EXPECT_EQ(ideHistoryPushFront(combo, &list, s.push), 1);
    EXPECT_EQ(listTexts(list), s.list);
    EXPECT_EQ(comboItems(combo), s.combo);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  }
  // A text the box shows on top without the list holding it (the word at the caret) is listed
  // once when it is pushed.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  ideHistoryFillCombo(combo, list, "delta");
  EXPECT_EQ(ideHistoryPushFront(combo, &list, "delta"), 1);
  EXPECT_EQ(listTexts(list), (V{"delta", "Beta", "beta", "gamma", "alpha"}));
  EXPECT_EQ(comboItems(combo), (V{"delta", "Beta", "beta", "gamma", "alpha"}));
  freeList(&list);
}

TEST_F(IdeFields, WindowPlacementAndSizeGrip) {
  ShowWindow(parent, SW_SHOWNORMAL);
  // MoveWindow takes a width and a height, while the rectangle read back holds edges: 20 + 300 =
  // 320 and 30 + 200 = 230.
  MoveWindow(parent, 20, 30, 300, 200, FALSE);
  RECT r;
  EXPECT_EQ(ideGetWindowPlacement(parent, &r), SW_SHOWNORMAL);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 230);
  HWND grip = ideCreateSizeGrip(parent);
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(GetDlgCtrlID(grip), 1);
  RECT client, g;
  GetClientRect(parent, &client);
  GetWindowRect(grip, &g);
  // GetWindowRect answers in screen coordinates. A RECT is laid out as two POINTs, so both corners
  // are turned into the parent's client coordinates in one call, and the grip can be checked
  // against the lower right corner.
  MapWindowPoints(nullptr, parent, (POINT*)&g, 2);
  EXPECT_EQ(g.right, client.right);
  EXPECT_EQ(g.bottom, client.bottom);
  EXPECT_EQ(g.right - g.left, 16);
  EXPECT_EQ(g.bottom - g.top, 16);
}

}  // namespace

namespace {

LRESULT CALLBACK dropProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DROPFILES) {
    ideDropFiles(reinterpret_cast<HDROP>(wp));
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Files dropped beside the project tree open in tabs as text; dropped on the visible tree they go
// to the project (with none open, a file that is no project file is then left alone).
TEST(IdeShell, DroppedFilesOpenAsTextUnlessDroppedOnTheProjectTree) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = dropProc;
  wc.lpszClassName = "ZqUiDropMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "ZqUiDropMain", "drop", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  DragAcceptFiles(main, TRUE);
  // A stand-in for the project tree along the left edge (it takes no drops itself).
  ghwndTreeProject = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 300, main, nullptr, nullptr,
                                     nullptr);
  // The expected results hold only without an open project: a file dropped on the tree is then
  // ignored.
  ASSERT_FALSE(projectIsOpen());
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string a = std::string(dir) + "zq_drop_a.zq", b = std::string(dir) + "zq_drop_b c.txt";
  for (const std::string& f : {a, b}) {
    HANDLE h = CreateFileA(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, "text\r\n", 6, &n, nullptr);
    CloseHandle(h);
  }
  std::string tooLong = std::string(dir) + std::string(300, 'x') + ".zq";
  // The unusable path stands between two good ones, so the second good file opens only if the loop
  // carries on past it. That file also has a space in its name.
  const char* paths[] = {a.c_str(), tooLong.c_str(), b.c_str()};
  // Positions are in client coordinates. The tree covers x from 0 to 99, so 40 lies on it and 250
  // beside it. The last row uses the same point with the tree hidden, which must then count as
  // beside it.
  struct Case {
    const char* what;
    int x, y;
    bool treeShown;
    std::vector<std::string> opened;
  } cases[] = {
      {"beside the tree", 250, 100, true, {"zq_drop_a.zq", "zq_drop_b c.txt"}},
      {"on the tree", 40, 100, true, {}},
      {"where the tree is hidden", 40, 100, false, {"zq_drop_a.zq", "zq_drop_b c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(ghwndTreeProject, c.treeShown ? SW_SHOW : SW_HIDE);
    POINT at{c.x, c.y};
    // The drop is injected at a screen position, so the client point has to be converted first.
    ClientToScreen(main, &at);
    ASSERT_TRUE(w32InjectDropFiles(at.x, at.y, paths, 3));
    w32RunUntilIdle();
    // The name too long for a path is left out, not opened cut short.
    std::vector<std::string> opened;
    // Full paths depend on the temporary folder, so just the file names are compared, in the order
    // the editors were opened.
    for (int i = 0; i < ideEditorCount(); i++) opened.push_back(ManAuxStripPath(ideEditorAt(i)->fileName));
    EXPECT_EQ(opened, c.opened);
    EXPECT_FALSE(projectIsOpen());
    // Closes the row's editors, so the next row counts from none.
    EXPECT_EQ(ideCloseAllEditors(0), 1);
  }
  DeleteFileA(a.c_str());
  DeleteFileA(b.c_str());
  DestroyWindow(ghwndTreeProject);
  // The window is gone, and code that tests this global must not find a dead handle in it.
  ghwndTreeProject = nullptr;
  DestroyWindow(main);
  w32RunUntilIdle();
}

TEST(IdeShell, AdministratorCheckAsksTheToken) {
  // Both answers are tried one after the other, so a result remembered from the first call would
  // fail the second.
  for (int mode : {1, 0}) {
    w32SetAdministrator(mode);
    EXPECT_EQ(ideIsUserAdmin(), mode);
  }
  w32SetAdministrator(-1);
}

TEST(IdeShell, TransparencyNeedsLayeredWindows) {
  HMODULE user = GetModuleHandleA("USER32");
  // The function is looked up at run time because a system may lack it. The dialog is expected
  // exactly when it is found.
  bool layered = user && GetProcAddress(user, "SetLayeredWindowAttributes");
  HWND w = CreateWindowExA(0, "STATIC", "t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND dialog = ideShowTransparencyDialog(w);
  EXPECT_EQ(dialog != nullptr, layered);
  if (dialog) DestroyWindow(dialog);
  DestroyWindow(w);
}

// Attaching replaces the window procedure and keeps the old one, with the underlined font, as
// properties of the window. Detaching has to put the procedure back and remove both properties.
TEST(IdeShell, HyperlinksUnderlineAndShowTheHand) {
  // The hand cursor is loaded from this module's resources, so the instance must be set first.
  gIdeInstance = GetModuleHandleA(nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  HWND link = CreateWindowExA(0, "STATIC", "www", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr,
                              nullptr);
  LONG_PTR proc = GetWindowLongPtrA(link, GWLP_WNDPROC);
  ideHyperlinkAttach(link);
  EXPECT_NE(GetWindowLongPtrA(link, GWLP_WNDPROC), proc);
  EXPECT_EQ((LONG_PTR)GetPropA(link, "PROP_WNDPROC"), proc);
  EXPECT_TRUE(GetWindowLongA(link, GWL_STYLE) & SS_NOTIFY);
  HFONT font = (HFONT)GetPropA(link, "PROP_HFONT");
  LOGFONTA lf{};
  ASSERT_TRUE(font && GetObjectA(font, sizeof lf, &lf));
  EXPECT_TRUE(lf.lfUnderline);
  // Loading the same cursor resource again gives the same shared handle, so comparing handles
  // below is enough.
  HCURSOR hand = LoadCursorA(gIdeInstance, MAKEINTRESOURCEA(169));
  ASSERT_NE(hand, nullptr);
  // The message is sent directly, with no real mouse movement. Its low word says the pointer is in
  // the client area, and the high word names the mouse message behind it.
  SendMessageA(link, WM_SETCURSOR, (WPARAM)link, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), hand);
  ideHyperlinkDetach(link);
  EXPECT_EQ(GetWindowLongPtrA(link, GWLP_WNDPROC), proc);
  EXPECT_EQ(GetPropA(link, "PROP_WNDPROC"), nullptr);
  EXPECT_EQ(GetPropA(link, "PROP_HFONT"), nullptr);
  DestroyWindow(parent);
}

}  // namespace
