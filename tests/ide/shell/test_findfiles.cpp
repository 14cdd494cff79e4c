// Find in files in the test's own process: the lines one file gives (a table of texts and
// options), skipped files, folder trees with a link loop, the open files as saved, the worker
// stopped by Abort and by a second search, the [Search] section, and the dialog.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using shelltest::paneLines;

namespace {

std::vector<std::string> gBoxes;
int countBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  return IDOK;
}

class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG quit;
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    gBoxes.clear();
    w32SetMessageBoxHook(&countBox);
    SetCurrentDirectoryA(dir.path().string().c_str());
    shelltest::makeMainWindow((dir / "cfg"), 640, 480, true);
    ShowWindow(gIdeMainWindow, SW_SHOW);
    w32RunUntilIdle();
    findReadSettings("");
    for (int pane = MSG_PANE_FIND1; pane <= MSG_PANE_FIND3; pane++) IDEMsgClearWindow(pane);
  }
  void TearDown() override {
    findStop();
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  // The pane's lines without the empty ones.
  static std::vector<std::string> lines(int pane = MSG_PANE_FIND1) {
    std::vector<std::string> out;
    for (const std::string& l : paneLines(pane))
      if (!l.empty()) out.push_back(l);
    return out;
  }
  // Handles messages until the pane's last line is "Done" (a generous limit against a hang).
  static bool waitDone(int pane = MSG_PANE_FIND1) {
    DWORD start = GetTickCount();
    for (;;) {
      w32RunUntilIdle();
      std::vector<std::string> l = lines(pane);
      if (!l.empty() && l.back() == "Done") return true;
      if (GetTickCount() - start > 120000) return false;
      MsgWaitForMultipleObjects(0, NULL, FALSE, 200, QS_ALLINPUT);
    }
  }
  // Waits until the worker's first text waits in the queue (not handled: the worker's later
  // texts then wait for room, so the worker is still running).
  static bool waitFirstPost() {
    DWORD start = GetTickCount();
    MSG m;
    while (!PeekMessageA(&m, NULL, WM_IDE_PRINTPANE, WM_IDE_PRINTPANE, PM_NOREMOVE)) {
      if (GetTickCount() - start > 120000) return false;
      MsgWaitForMultipleObjects(0, NULL, FALSE, 200, QS_POSTMESSAGE);
    }
    return true;
  }
  std::string folder() const { return dir.path().string() + "/"; }
  // A tree for the folder searches: matches in the folder, in a subfolder and in files of three
  // types; a link back to the folder inside the subfolder; a binary file.
  void makeTree() {
    std::filesystem::create_directories(dir.path() / "src" / "deep");
    dir.write("a.zq", "needle one\n");
    dir.write("b.txt", "no match\nneedle two\n");
    dir.write("c.h", "needle three\n");
    dir.write("d.log", "needle, but not of a chosen type\n");
    dir.write("bin.zq", std::string("needle\0binary", 13));
    dir.write("src/e.zq", "x\nneedle four\n");
    dir.write("src/deep/f.txt", "needle five\n");
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "src" / "loop");
  }
  zqtest::TempFolder dir{"ide_findfiles"};
};

// One file searched on the main thread: the result lines for a table of texts and options.
TEST_F(FindFiles, LinesOfOneFile) {
  struct Case {
    const char* bytes;
    const char* text;
    DWORD flags;
    std::vector<std::string> found;  // "line:column: text" behind the path
  };
  const Case cases[] = {
      // several matches on a line: one result, at the first
      {"x abc abc\nabc\n", "abc", 0, {"1:3: x abc abc", "2:1: abc"}},
      // case
      {"ABC\nabc\n", "abc", 0, {"1:1: ABC", "2:1: abc"}},
      {"ABC\nabc\n", "abc", IDE_SEARCH_MATCHCASE, {"2:1: abc"}},
      {"aBc\n", "AbC", 0, {"1:1: aBc"}},
      // whole words: not inside xabc or abc_d, but inside parentheses and at both ends
      {"xabc abc_d\n(abc)\nabc\n", "abc", IDE_SEARCH_WHOLEWORD, {"2:2: (abc)", "3:1: abc"}},
      {"abc9 abc\n", "abc", IDE_SEARCH_WHOLEWORD, {"1:6: abc9 abc"}},
      // a start inside a match that did not count is tried too
      {"xa a a\n", "a a", IDE_SEARCH_WHOLEWORD, {"1:4: xa a a"}},
      {"xa)a)\n", "a)", IDE_SEARCH_WHOLEWORD, {"1:4: xa)a)"}},
      // empty lines are skipped but counted; a CR stays in the line; no line end at the end
      {"\n\nabc\r\nend abc", "abc", 0, {"3:1: abc ", "4:5: end abc"}},
      {"c\r\n", "c\r", IDE_SEARCH_MATCHCASE, {"1:1: c "}},
      // a last Ctrl-Z is not searched
      {"abc\x1A", "c\x1A", 0, {}},
      {"abc\x1A", "abc", 0, {"1:1: abc"}},
      // the empty text: column 1 of every line that is not empty, and the file ends
      {"one\n\ntwo\n", "", 0, {"1:1: one", "3:1: two"}},
      // longer than the line
      {"ab\n", "abc", 0, {}},
  };
  std::string path = dir / "one.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + " / " + c.text);
    dir.write("one.txt", c.bytes);
    IDEMsgClearWindow(MSG_PANE_FIND1);
    gIdeSearchFlags = c.flags;
    findSearchFile(path.c_str(), c.text);
    std::vector<std::string> want;
    for (const std::string& f : c.found) want.push_back(path + ":" + f);
    EXPECT_EQ(lines(), want);
  }
  // The output pane follows the flags.
  for (DWORD f : {IDE_SEARCH_PANE2, IDE_SEARCH_PANE3}) {
    int pane = f == IDE_SEARCH_PANE2 ? MSG_PANE_FIND2 : MSG_PANE_FIND3;
    gIdeSearchFlags = f;
    findSearchFile(path.c_str(), "ab");
    EXPECT_EQ(lines(pane), std::vector<std::string>{path + ":1:1: ab"});
  }
  EXPECT_TRUE(gBoxes.empty());
}

// Binary files are skipped without a word, files over 64 MB with a line; an unreadable file
// found on the main thread gets its box.
TEST_F(FindFiles, SkippedFiles) {
  std::string binary = dir.write("bin.dat", std::string("abc\0abc\n", 8));
  std::string filler;
  for (int i = 0; i < 1000; i++) filler += "yyyyyyyy\n";
  std::string late = dir.write("late.dat", filler + std::string("abc\0def\n", 8));
  std::string big = dir / "big.txt";
  {
    HANDLE h = CreateFileA(big.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD w = 0;
    WriteFile(h, "abc\n", 4, &w, NULL);
    ASSERT_NE(SetFilePointer(h, (64 << 20) + 1, NULL, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
  }
  gIdeSearchFlags = 0;
  findSearchFile(binary.c_str(), "abc");
  EXPECT_TRUE(lines().empty());
  // a NUL past the first 8 KB does not make a file binary; it is printed as a blank
  findSearchFile(late.c_str(), "abc");
  findSearchFile(late.c_str(), "def");
  EXPECT_EQ(lines(), (std::vector<std::string>{late + ":1001:1: abc def", late + ":1001:5: abc def"}));
  IDEMsgClearWindow(MSG_PANE_FIND1);
  findSearchFile(big.c_str(), "abc");
  EXPECT_EQ(lines(), std::vector<std::string>{"Skipped (larger than 64 MB): " + big});
  EXPECT_TRUE(gBoxes.empty());
  findSearchFile((dir / "missing.txt").c_str(), "abc");
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].find("missing.txt"), std::string::npos);
}

// Folder searches in the worker: three patterns with three separators, the subfolders, a link
// back up the tree that is not followed, a binary file skipped, an unreadable file reported by a
// line (no box: the worker never shows one).
TEST_F(FindFiles, FolderTree) {
  makeTree();
  std::filesystem::create_symlink(dir.path() / "gone.zq", dir.path() / "dangling.zq");
  gIdeSearchFlags = IDE_SEARCH_SUBFOLDERS;
  findStartFolderSearch("needle", dir.path().string().c_str(), "*.zq;*.txt,*.h");
  ASSERT_TRUE(waitDone());
  std::string f = folder();
  std::vector<std::string> want = {"Searching \"needle\" in folder \"" + f + "\"...(recursively)"};
  want.push_back(f + "a.zq:1:1: needle one");
  want.push_back("ERROR: open failed on input file " + f + "dangling.zq");
  want.push_back(f + "b.txt:2:1: needle two");
  want.push_back(f + "c.h:1:1: needle three");
  want.push_back(f + "src/e.zq:2:1: needle four");
  want.push_back(f + "src/deep/f.txt:1:1: needle five");
  want.push_back("Done");
  EXPECT_EQ(lines(), want);
  EXPECT_TRUE(gBoxes.empty());

  // Without subfolders, one pattern, the options in the header.
  IDEMsgClearWindow(MSG_PANE_FIND1);
  gIdeSearchFlags = IDE_SEARCH_WHOLEWORD | IDE_SEARCH_MATCHCASE;
  findStartFolderSearch("needle", f.c_str(), "*.h");
  ASSERT_TRUE(waitDone());
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "Searching \"needle\" (whole word) (case sensitive) in folder \"" + f + "\"...",
                         f + "c.h:1:1: needle three", "Done"}));
  // An empty folder text searches nothing.
  IDEMsgClearWindow(MSG_PANE_FIND1);
  findStartFolderSearch("needle", "", "*.*");
  w32RunUntilIdle();
  EXPECT_TRUE(lines().empty());
}

// Abort while the worker runs stops it; a second search while one runs aborts the first before
// its own header.
TEST_F(FindFiles, AbortAndSecondSearch) {
  std::filesystem::create_directories(dir.path() / "big");
  std::string many;
  for (int i = 0; i < 50; i++) many += "needle " + std::to_string(i) + "\n";
  for (int i = 0; i < 40; i++) dir.write("big/f" + std::to_string(100 + i) + ".txt", many);
  dir.write("small.txt", "needle small\n");
  std::string big = dir / "big";
  gIdeSearchFlags = 0;
  // A first search to its end: the panes count the posted texts from then on.
  findStartFolderSearch("needle", dir.path().string().c_str(), "small.txt");
  ASSERT_TRUE(waitDone());

  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second search" : "abort");
    IDEMsgClearWindow(MSG_PANE_FIND1);
    findStartFolderSearch("needle", big.c_str(), "*.*");
    ASSERT_TRUE(waitFirstPost());
    if (second) {
      findStartFolderSearch("needle", dir.path().string().c_str(), "small.txt");
      ASSERT_TRUE(waitDone());
    } else {
      findStop();
    }
    w32RunUntilIdle();
    std::vector<std::string> l = lines();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l.front(), "Searching \"needle\" in folder \"" + big + "/\"...");
    size_t aborted = std::find(l.begin(), l.end(), "Search Aborted") - l.begin();
    ASSERT_LT(aborted, l.size());
    EXPECT_LT(aborted, 1 + 40 * 50u);  // not every file was searched
    EXPECT_EQ(std::count(l.begin(), l.end(), "Done"), second ? 1 : 0);
    if (second) {
      std::vector<std::string> rest(l.begin() + aborted + 1, l.end());
      EXPECT_EQ(rest, (std::vector<std::string>{"Searching \"needle\" in folder \"" + folder() + "\"...",
                                                folder() + "small.txt:1:1: needle small", "Done"}));
    } else {
      EXPECT_EQ(aborted, l.size() - 1);  // nothing of the worker after it
    }
  }
  // Stopping with no search running prints nothing.
  IDEMsgClearWindow(MSG_PANE_FIND1);
  findStop();
  EXPECT_TRUE(lines().empty());
}

// The open files are searched as saved on disk, in tab order; untitled tabs and listings (whose
// file went from the disk when they opened) are left out.
TEST_F(FindFiles, OpenFilesAsSaved) {
  std::string a = dir.write("a.zq", "saved needle\n"), b = dir.write("b.zq", "nothing\n");
  EdiDoc* da = ideOpenFile(a.c_str(), 0, 0);
  EdiDoc* db = ideOpenFile(b.c_str(), 0, 0);
  ASSERT_TRUE(da && db);
  std::string listing = dir.write("Machine_Code_Area", "needle in a listing\n");
  EdiDoc* dl = ideOpenFile(listing.c_str(), 0, 0);
  ASSERT_TRUE(dl);
  EdiSetFlags(dl, EdiGetFlags(dl) | IDE_EDITOR_LISTING);
  DeleteFileA(listing.c_str());
  ASSERT_TRUE(ideNewFile());
  EdiSetLineCol(db, 0, 0);
  for (char c : std::string("needle typed ")) w32InjectChar(db->hwndText, (unsigned char)c);
  w32RunUntilIdle();
  ASSERT_TRUE(findReadSettings("[Search]\r\nflags=4\r\n"));
  // Through the dialog: the open files preset by the flags, Find.
  bool checked = false, folderOff = false;
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, 1004)) return false;
    checked = IsDlgButtonChecked(dlg, 1004) == BST_CHECKED;
    folderOff = !IsWindowEnabled(GetDlgItem(dlg, 1007));
    SetDlgItemTextA(dlg, 1000, "needle");
    w32PressDialogButton(dlg, IDOK);
    return true;
  });
  EXPECT_EQ(findInFilesDialog(gIdeMainWindow), IDOK);
  EXPECT_FALSE(driver.timedOut());
  EXPECT_TRUE(checked);
  EXPECT_TRUE(folderOff);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Searching \"needle\" in all files open for Editing...",
                                               a + ":1:7: saved needle", "Done"}));
  EXPECT_EQ(gIdeSearchFlags, IDE_SEARCH_OPENFILES);
  // A search that finds nothing says how many files it looked through.
  IDEMsgClearWindow(MSG_PANE_FIND1);
  zqtest::ModalDriver again([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, 1004)) return false;
    SetDlgItemTextA(dlg, 1000, "haystack");
    w32PressDialogButton(dlg, IDOK);
    return true;
  });
  EXPECT_EQ(findInFilesDialog(gIdeMainWindow), IDOK);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Searching \"haystack\" in all files open for Editing...",
                                               "Not found (2 files searched)", "Done"}));
}

// [Search]: read and written back the same (UTF-8 texts), lists stopping at their first missing
// or empty key, at most 15 entries each.
TEST_F(FindFiles, SettingsRoundTrip) {
  std::string section = "[Search]\r\nflags=88\r\nfind0=gr\xC3\xBC\xC3\x9F" "e\r\nfind1=two words\r\n";
  for (int i = 0; i < 15; i++) section += "folder" + std::to_string(i) + "=/tmp/f" + std::to_string(i) + "\r\n";
  std::string extra = "find3=after a gap\r\nfolder15=sixteenth\r\n";
  ASSERT_TRUE(findReadSettings(("[Other]\r\nfind0=no\r\n" + section + extra).c_str()));
  EXPECT_EQ(gIdeSearchFlags, 88u);
  std::string out;
  findWriteSettings(out);
  EXPECT_EQ(out, section);
  // The section's writer is registered: the whole settings text holds it.
  EXPECT_NE(settingsText().find(section), std::string::npos);
  // An empty key ends its list; reading empties the lists first.
  ASSERT_TRUE(findReadSettings("[Search]\r\nfind0=one\r\nfind1=\r\nfind2=three\r\n"));
  out.clear();
  findWriteSettings(out);
  EXPECT_EQ(out, "[Search]\r\nflags=0\r\nfind0=one\r\n");
}

// The dialog: its preset controls, and a folder search started by Find that fills the histories.
TEST_F(FindFiles, Dialog) {
  makeTree();
  ASSERT_TRUE(findReadSettings("[Search]\r\nflags=74\r\nfind0=older\r\n"));  // project, subfolders, pane 2
  struct Seen {
    bool projectOff, openOff, folderChecked, subfolders, pane2;
    int types;
    std::string firstType, findText;
    LRESULT folderDropWidth;
  } seen{};
  std::string f = dir.path().string();
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, 1010)) return false;
    seen.projectOff = !IsWindowEnabled(GetDlgItem(dlg, 1003));
    seen.openOff = !IsWindowEnabled(GetDlgItem(dlg, 1004));
    seen.folderChecked = IsDlgButtonChecked(dlg, 1005) == BST_CHECKED;
    seen.subfolders = IsDlgButtonChecked(dlg, 1006) == BST_CHECKED;
    seen.pane2 = IsDlgButtonChecked(dlg, 1012) == BST_CHECKED;
    seen.types = (int)SendDlgItemMessageA(dlg, 1010, CB_GETCOUNT, 0, 0);
    char t[64] = "";
    GetDlgItemTextA(dlg, 1010, t, sizeof t);
    seen.firstType = t;
    GetDlgItemTextA(dlg, 1000, t, sizeof t);
    seen.findText = t;
    seen.folderDropWidth = SendDlgItemMessageA(dlg, 1007, CB_GETDROPPEDWIDTH, 0, 0);
    SetDlgItemTextA(dlg, 1000, "needle");
    SetDlgItemTextA(dlg, 1007, f.c_str());
    SetDlgItemTextA(dlg, 1010, "*.h");
    w32PressDialogButton(dlg, IDOK);
    return true;
  });
  EXPECT_EQ(findInFilesDialog(gIdeMainWindow), IDOK);
  EXPECT_FALSE(driver.timedOut());
  EXPECT_TRUE(seen.projectOff);  // no project
  EXPECT_TRUE(seen.openOff);     // no tab
  EXPECT_TRUE(seen.folderChecked);
  EXPECT_TRUE(seen.subfolders);
  EXPECT_TRUE(seen.pane2);
  EXPECT_EQ(seen.types, 9);
  EXPECT_EQ(seen.firstType, "*.*");
  EXPECT_EQ(seen.findText, "older");
  EXPECT_EQ(seen.folderDropWidth, 320);
  ASSERT_TRUE(waitDone(MSG_PANE_FIND2));
  EXPECT_EQ(lines(MSG_PANE_FIND2),
            (std::vector<std::string>{"Searching \"needle\" in folder \"" + folder() + "\"...(recursively)",
                                      folder() + "c.h:1:1: needle three", "Done"}));
  std::string out;
  findWriteSettings(out);
  EXPECT_EQ(out, "[Search]\r\nflags=72\r\nfind0=needle\r\nfind1=older\r\nfolder0=" + f + "\r\n");
}

}  // namespace

namespace {

// "..." opens the folder picker at the current folder, its status line showing the highlighted
// folder; the folder chosen there lands in the folder box, selected.
TEST_F(FindFiles, FolderPicker) {
  makeTree();
  std::string src = (dir.path() / "src").string();
  int state = 0;
  std::string status, chosen;
  zqtest::ModalDriver driver([&](HWND dlg) {
    W32FolderBrowser b;
    char t[MAX_PATH] = "";
    if (state == 0 && dlg && GetDlgItem(dlg, 1008)) {
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 1008));
      state = 1;
    } else if (state == 1 && w32GetFolderBrowser(0, &b)) {
      if (b.hStatus) GetWindowTextA(b.hStatus, t, sizeof t);
      status = t;
      SendMessageA(b.hDlg, BFFM_SETSELECTIONA, TRUE, (LPARAM)src.c_str());
      w32PressDialogButton(b.hDlg, IDOK);
      state = 2;
    } else if (state == 2 && dlg && GetDlgItem(dlg, 1008)) {
      GetDlgItemTextA(dlg, 1007, t, sizeof t);
      chosen = t;
      w32PressDialogButton(dlg, IDCANCEL);
      return true;
    }
    return false;
  });
  EXPECT_EQ(findInFilesDialog(gIdeMainWindow), IDCANCEL);
  EXPECT_FALSE(driver.timedOut());
  EXPECT_EQ(status, dir.path().string());
  EXPECT_EQ(chosen, src);
}

}  // namespace
