// The file tabs of the IDE in the test's own process: open flags by name, opening and activating,
// new files, saving, closing, outside changes with the modified-file dialog, the jump from a
// message line, the commands and the build driver's lookup from another thread.
#include "shelltest.h"

#include "modtable.h"

#include <w32/testhooks.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using shelltest::paneLines;

namespace {

// Texts of the message boxes raised since the last clear, in order. Tests compare the whole vector
// to prove the wording, or expect it empty to prove that nothing was asked, so a test that checks
// several boxes in turn has to clear it in between.
std::vector<std::string> gBoxes;
// Answers are used up from the front, one per box. Once the queue is empty each further box gets
// IDOK, so an unexpected box does not stall the run but still leaves its text in gBoxes.
std::vector<int> gAnswers;
int answerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  if (gAnswers.empty()) return IDOK;
  int a = gAnswers.front();
  gAnswers.erase(gAnswers.begin());
  return a;
}

std::string dialogText(HWND dialog, int id) {
  char text[MAX_PATH + 32] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// What the modified-file dialog showed and how it was answered.
struct ModifiedAnswer {
  int button;  // IDOK Reload, IDCANCEL Ignore
  bool always;
};

// Gives each test a real main window with its panes, tab control and scratch folder. The tests
// call the IDE's functions directly or send menu commands to that window. Modal dialogs are
// answered by a ModalDriver callback while the call under test is still running, and message boxes
// by answerBox.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window of an earlier test in this process posted its WM_QUIT.
    MSG quit;
    // The message range admits WM_QUIT alone, so other queued messages stay. A WM_QUIT left in the
    // queue would end the first message or dialog loop that the next test enters.
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    gBoxes.clear();
    gAnswers.clear();
    w32SetMessageBoxHook(&answerBox);
    SetCurrentDirectoryA(dir.path().string().c_str());
    // The same folder goes into the Win32 environment and the C runtime's, so a reader of either
    // one finds the configuration below the scratch folder. This has to precede ideInitialize, or
    // settings could be looked up in the user's own folder.
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 640, 480,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(main);
    // Set as soon as the window exists, because TearDown destroys the window through this global.
    // TearDown runs even when one of the following assertions ends SetUp early.
    gIdeMainWindow = main;
    ASSERT_TRUE(HelpInit(main));
    ASSERT_TRUE(EdiInitEditor(main));
    ASSERT_TRUE(IDEMsgInit(main, &ideOnPaneDoubleClick, 0));
    ASSERT_TRUE(ideCreateFilesTab(main));
    moduleSetMainWindow(main);
    ShowWindow(main, SW_SHOW);
    w32RunUntilIdle();
  }
  // The editors are closed while their main window still exists. The queue is drained before the
  // hook is removed, so a message box raised by a late message is still answered by answerBox
  // instead of waiting for a user.
  void TearDown() override {
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }
  std::string build() { return shelltest::joined(paneLines(MSG_PANE_BUILD)); }
  // The newest entry of Recent Files and its flags ("" when the list is empty).
  std::string recentTop() {
    DWORD flags = 0;
    LPCSTR top = recentListEntry(IDE_RECENT_FILES, 0, &flags);
    return top ? std::string(top) + " " + std::to_string(flags) : std::string();
  }
  // Typed at the start of the document, as a user would.
  static void type(EdiDoc* doc, const std::string& s) {
    EdiSetLineCol(doc, 0, 0);
    for (char c : s) w32InjectChar(doc->hwndText, (unsigned char)c);
    w32RunUntilIdle();
  }
  // Walks the line list from the node after head, which itself holds no text of the file. Each
  // line is taken by its length and given a "\n", so the result does not tell whether the last
  // line of the file ended with one.
  static std::string text(EdiDoc* doc) {
    std::string s;
    for (EdiLine* n = doc->head.next; n; n = n->next) s += std::string(n->text, n->length) + "\n";
    return s;
  }
  // The file's last-write time set to a second of its own, so that every change is seen.
  void touch(const std::string& path, int second) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ULARGE_INTEGER t;
    // A FILETIME counts units of 100 ns from 1601. 11644473600 is the number of seconds from there
    // to the Unix epoch, 1700000000 is a fixed Unix time, and the factor turns seconds into units.
    // So touch(a, 10) lies 100,000,000 units after touch(a, 0), however fast the test runs.
    t.QuadPart = (11644473600ULL + 1700000000ULL + (ULONGLONG)second) * 10000000ULL;
    FILETIME ft = {t.LowPart, t.HighPart};
    ASSERT_TRUE(SetFileTime(h, NULL, NULL, &ft));
    CloseHandle(h);
  }
  // Runs call while the modal dialogs it puts up are answered one after the other; the dialogs
  // seen (their path line), in order.
  std::vector<std::string> answering(std::vector<ModifiedAnswer> answers, const std::function<void()>& call) {
    std::vector<std::string> seen;
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND dlg) {
      // Control 1002, the "always" check box, identifies the modified-file dialog. Other windows
      // are passed over until a later tick.
      if (!dlg || !GetDlgItem(dlg, 1002)) return false;
      seen.push_back(dialogText(dlg, 1001));
      // A dialog beyond the answers given is ignored with IDCANCEL, so the call can still return.
      // Its path is already in seen and makes the caller's comparison fail.
      ModifiedAnswer a = next < answers.size() ? answers[next++] : ModifiedAnswer{IDCANCEL, false};
      CheckDlgButton(dlg, 1002, a.always ? BST_CHECKED : BST_UNCHECKED);
      SendMessageA(dlg, WM_COMMAND, a.button, 0);
      // Returning false keeps the driver watching, since one call may put up several dialogs. For
      // that reason the check afterwards is on timedOut and not on done.
      return false;
    });
    call();
    EXPECT_FALSE(driver.timedOut());
    return seen;
  }
  // Runs call while the file dialog it puts up is given the name and OK.
  void savingAs(const std::string& name, const std::function<void()>& call) {
    zqtest::ModalDriver driver([&](HWND dlg) {
      if (!dlg || !GetDlgItem(dlg, 1152)) return false;
      SetDlgItemTextA(dlg, 1152, name.c_str());
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    call();
    EXPECT_TRUE(driver.done());
  }
  int tabCount() { return TabCtrl_GetItemCount(ghwndFilesTab); }
  std::string tabText(int i) {
    char t[MAX_PATH] = "";
    TCITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = TCIF_TEXT;
    item.pszText = t;
    item.cchTextMax = sizeof t;
    TabCtrl_GetItem(ghwndFilesTab, i, &item);
    return t;
  }
  // One image index per tab, from left to right. The active tab carries image 0 and the others -1,
  // so {-1, 0} means two tabs with the second one active.
  std::vector<int> tabImages() {
    std::vector<int> out;
    for (int i = 0; i < tabCount(); i++) {
      TCITEMA item;
      std::memset(&item, 0, sizeof item);
      item.mask = TCIF_IMAGE;
      TabCtrl_GetItem(ghwndFilesTab, i, &item);
      out.push_back(item.iImage);
    }
    return out;
  }
  // As a member it is created before SetUp and destroyed after TearDown, so the files outlive the
  // editors that hold them.
  zqtest::TempFolder dir{"ide_files"};
};

}  // namespace

// The special names win over the extension: Machine_Code.zq is a listing although .zq alone means
// a module. Letter case does not count, so m.C is C and not C++, and both kinds of slash separate
// folders. A name that matches nothing gives 0.
TEST(FilesByName, OpenFlags) {
  struct Case {
    const char* path;
    DWORD flags;
  } cases[] = {
      {"C:\\work\\Memory_Dump_3.txt", EDI_OPEN_LISTING},
      {"/tmp/x/Machine_Code.zq", EDI_OPEN_LISTING},
      {"a.ZqQ", EDI_OPEN_QUERY},
      {"a.zqq", EDI_OPEN_QUERY},
      {"dir\\queens.ZQ", EDI_OPEN_MODULE},
      {"m.c", EDI_OPEN_C},
      {"m.C", EDI_OPEN_C},
      {"m.cpp", EDI_OPEN_CPP},
      {"m.cc", EDI_OPEN_CPP},
      {"m.cxx", EDI_OPEN_CPP},
      {"m.c++", EDI_OPEN_CPP},
      {"m.cp", EDI_OPEN_CPP},
      {"m.h", EDI_OPEN_CPP},
      {"m.HPP", EDI_OPEN_CPP},
      {"start.s", EDI_OPEN_ASM},
      {"setup.NSI", EDI_OPEN_NSIS},
      {"notes.txt", 0},
      {"Makefile", 0},
      {"dir.zq/readme", 0},   // the folder's extension is not the file's
      {"Memory_Dump.txt", 0},  // "Memory_Dump_" with its underscore
  };
  for (const Case& c : cases) EXPECT_EQ(ideGetOpenFlagsByName(c.path), c.flags) << c.path;
}

// A position needs file, line and column, each followed by a colon, where the colon of a drive
// letter does not count: "C:\work\a.zq:12: two" has one colon too few after the name. The script
// form must read "on line" and has no column, so it gives column 0.
TEST(FilesByName, MessageLines) {
  struct Case {
    const char* text;
    int ok;
    const char* file;
    int line, column;
  } cases[] = {
      {"C:\\work\\a.zq:12:5: error 0042: unknown name", 1, "C:\\work\\a.zq", 12, 5},
      {"/work/a.zq:3:1: warning 0007: unused", 1, "/work/a.zq", 3, 1},
      {"a.zqq:7:2: found", 1, "a.zqq", 7, 2},
      {"Error in script \"C:\\setup\\x.nsi\" on line 31 -- aborting", 1, "C:\\setup\\x.nsi", 31, 0},
      {"a.zq:12: only two colons", 0, "", 0, 0},
      {"C:\\work\\a.zq:12: two colons after the drive", 0, "", 0, 0},
      {"a.zq:x:5: not a line", 0, "", 0, 0},
      {"a.zq:12:5 no colon after the column: x", 0, "", 0, 0},
      {"Compiler errors: 0", 0, "", 0, 0},
      {"Error in script \"x.nsi\" at line 3", 0, "", 0, 0},
      {"", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    char file[MAX_PATH] = "";
    int line = 0, column = 0;
    EXPECT_EQ(ideParseMessageLine(c.text, file, &line, &column), c.ok) << c.text;
    // The three outputs are checked for accepted lines only. What they hold after a refusal is
    // left open, so callers must look at the result first.
    if (!c.ok) continue;
    EXPECT_STREQ(file, c.file) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
  }
  // A name longer than a path may be is no position.
  std::string lng = std::string(MAX_PATH + 10, 'a') + ":1:1: x";
  char file[MAX_PATH];
  int line, column;
  // The name has 270 characters (MAX_PATH is 260, plus 10) while file holds 260, so the parser has
  // to refuse it without copying it out.
  EXPECT_EQ(ideParseMessageLine(lng.c_str(), file, &line, &column), 0);
}

TEST_F(Files, OpeningAFileAlreadyInATabActivatesItWithoutReadingAgain) {
  std::string a = dir.write("a.zq", "one\n"), b = dir.write("b.txt", "two\n");
  EdiDoc* da = ideOpenFile(a.c_str(), 0, 0);
  EdiDoc* db = ideOpenFile(b.c_str(), 1, IDE_OPEN_TEXT);
  ASSERT_TRUE(da && db);
  EXPECT_EQ(ideGetActiveEditor(), db);
  EXPECT_EQ(EdiGetFlags(da), IDE_EDITOR_TAB);
  EXPECT_EQ(EdiGetOpenFlags(da), (DWORD)EDI_OPEN_MODULE);
  EXPECT_EQ(tabText(0), "a.zq");
  EXPECT_EQ(tabText(1), "b.txt");
  EXPECT_EQ(tabImages(), (std::vector<int>{-1, 0}));
  char title[MAX_PATH + 64];
  GetWindowTextA(gIdeMainWindow, title, sizeof title);
  EXPECT_EQ(std::string(title), "Zoquel Compiler - [" + std::string(db->fileName) + "]");
  EXPECT_EQ(recentTop(), std::string(db->fileName) + " 512");
  // Asking for the open file again with other flags neither reads it again nor adds a tab; the
  // document keeps the form it was first opened in. The read counter is taken directly around the
  // call, so equal counts mean that the call itself read nothing.
  for (DWORD flags : std::vector<DWORD>{0, EDI_OPEN_BINARY, IDE_OPEN_TEXT}) {
    W32FileCalls before, after;
    w32GetFileCalls(&before);
    EXPECT_EQ(ideOpenFile(a.c_str(), 1, flags), da);
    w32GetFileCalls(&after);
    EXPECT_EQ(after.reads, before.reads) << flags;
    EXPECT_EQ(ideGetActiveEditor(), da);
    EXPECT_EQ(tabCount(), 2);
    EXPECT_EQ(tabImages(), (std::vector<int>{0, -1}));
  }
  // The same file named another way is the same tab.
  std::string other = (dir / "sub") + "/../A.ZQ";
  // The folder sub is never created in this test, so the ".." has to be resolved in the text of
  // the path. "A.ZQ" also shows that the comparison ignores case.
  EXPECT_EQ(ideOpenFile(other.c_str(), 0, 0), da);
  // A file that cannot be read: one line, no tab.
  EXPECT_EQ(ideOpenFile((dir / "missing.zq").c_str(), 1, 0), nullptr);
  EXPECT_NE(build().find("ERROR: Failed to open the file \"" + (dir / "missing.zq") + "\""), std::string::npos);
  EXPECT_EQ(tabCount(), 2);
  EXPECT_EQ(ideOpenFile(nullptr, 0, 0), nullptr);
}

TEST_F(Files, AMemoryDumpOpensAsAListingAndSaveAsMakesItAnOrdinaryFile) {
  std::string dump = dir.write("Memory_Dump_3.txt", "00401000 55 8B EC\n");
  EdiDoc* doc = ideOpenFile(dump.c_str(), 0, 0);
  ASSERT_TRUE(doc);
  EXPECT_EQ(EdiGetFlags(doc), IDE_EDITOR_TAB | IDE_EDITOR_LISTING);
  EXPECT_EQ(EdiGetFileFlags(doc), (DWORD)EDI_OPEN_LISTING);
  DWORD flags = gIDEFlags;
  // The flag is global and TearDown does not reset it, so the test keeps the old value and puts it
  // back once the message has been looked for.
  gIDEFlags |= IdeFlagVerbose;
  type(doc, "changed");
  ASSERT_TRUE(EdiIsFileChanged(doc));
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40003, 0);  // Save: not for a listing
  EXPECT_NE(build().find("Command not applicable within the current context."), std::string::npos);
  EXPECT_EQ(dir.read("Memory_Dump_3.txt"), "00401000 55 8B EC\n");
  std::string copy = dir / "dump.txt";
  // dump.txt does not exist yet, so Save As has nothing to ask, which the empty gBoxes at the end
  // confirms. Saving under an ordinary name drops the listing flag from both the editor's and the
  // file's flags, and from then on the document can be edited and saved.
  savingAs(copy, [&] { SendMessageA(gIdeMainWindow, WM_COMMAND, 40002, 0); });
  gIDEFlags = flags;
  EXPECT_STREQ(doc->fileName, copy.c_str());
  EXPECT_EQ(EdiGetFlags(doc), IDE_EDITOR_TAB);
  EXPECT_EQ(EdiGetFileFlags(doc), 0u);
  EXPECT_FALSE(EdiIsFileNoedit(doc));
  EXPECT_EQ(tabText(0), "dump.txt");
  EXPECT_EQ(text(doc).find("changed00401000 55 8B EC\n"), 0u);  // read again from its new file
  EXPECT_NE(dir.read("dump.txt").find("changed"), std::string::npos);
  type(doc, "more");
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40003, 0);  // now an ordinary save
  EXPECT_NE(dir.read("dump.txt").find("more"), std::string::npos);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(Files, NewFilesTakeTheLowestFreeNumberAndThe33rdFails) {
  std::vector<EdiDoc*> docs;
  for (int i = 1; i <= 32; i++) {
    EdiDoc* d = ideNewFile();
    ASSERT_TRUE(d) << i;
    EXPECT_STREQ(d->fileName, ("UNTITLED_" + std::to_string(i)).c_str());
    EXPECT_EQ(EdiGetFlags(d), IDE_EDITOR_TAB | IDE_EDITOR_UNTITLED);
    docs.push_back(d);
  }
  // A new file is not empty: it starts with eleven lines, and the caret stands on the first.
  EXPECT_EQ(docs[0]->lineCount, 11);
  EXPECT_EQ(ideGetActiveEditor(), docs.back());
  EXPECT_EQ(docs.back()->curLine, 0);
  EXPECT_EQ(ideNewFile(), nullptr);
  EXPECT_NE(build().find("\nFailed to create file name\n"), std::string::npos);
  EXPECT_EQ(tabCount(), 32);
  // Saving one under a name frees its number.
  std::string named = dir / "named.zq";
  // docs[4] is UNTITLED_5, so 5 is the only free number afterwards and the next new file must take
  // it. That makes 33 tabs: the limit of 32 applies to untitled numbers, not to tabs.
  savingAs(named, [&] { EXPECT_EQ(ideSaveFileAs(docs[4]), 1); });
  EXPECT_EQ(EdiGetFlags(docs[4]), IDE_EDITOR_TAB);
  EXPECT_EQ(tabText(4), "named.zq");
  EdiDoc* five = ideNewFile();
  ASSERT_TRUE(five);
  EXPECT_STREQ(five->fileName, "UNTITLED_5");
  // Closing one unsaved gives its number back too.
  EXPECT_EQ(ideCloseEditor(docs[9], 0), 1);
  EdiDoc* ten = ideNewFile();
  ASSERT_TRUE(ten);
  EXPECT_STREQ(ten->fileName, "UNTITLED_10");
  EXPECT_TRUE(gBoxes.empty());
}

// Closing the active third tab activates the first tab and not a neighbour, which is why the test
// starts with four files and closes one in the middle.
TEST_F(Files, ClosingTheSelectedTabActivatesTheFirst) {
  EdiDoc* d[4];
  for (int i = 0; i < 4; i++) {
    std::string name = std::string(1, (char)('a' + i)) + ".zq";
    d[i] = ideOpenFile(dir.write(name, "x\n").c_str(), 0, 0);
    ASSERT_TRUE(d[i]);
  }
  ideActivateEditor(d[2]);
  EXPECT_EQ(ideCloseEditor(d[2], 1), 1);
  EXPECT_EQ(ideGetActiveEditor(), d[0]);
  EXPECT_EQ(tabImages(), (std::vector<int>{0, -1, -1}));
  // A tab that is not selected: the selection stays.
  ideActivateEditor(d[3]);
  EXPECT_EQ(ideCloseEditor(d[1], 1), 1);
  EXPECT_EQ(ideGetActiveEditor(), d[3]);
  // Next tab wraps to the first.
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40100, 0);
  EXPECT_EQ(ideGetActiveEditor(), d[0]);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40100, 0);
  EXPECT_EQ(ideGetActiveEditor(), d[3]);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40404, 0);
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40005, 0);
  EXPECT_EQ(ideEditorCount(), 0);
  EXPECT_EQ(ideGetActiveEditor(), nullptr);
  char title[64];
  GetWindowTextA(gIdeMainWindow, title, sizeof title);
  EXPECT_STREQ(title, "Zoquel Compiler");
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(Files, AskingToSaveOnClose) {
  std::string a = dir.write("a.zq", "one\n");
  EdiDoc* doc = ideOpenFile(a.c_str(), 0, 0);
  ASSERT_TRUE(doc);
  type(doc, "two");
  const std::string box = "The file\n\n \"" + a + "\"\n\nhas been changed.\n\nDo you want to save the changes?\n";
  // The cases run in this order on one document. Cancel leaves it open and changed, so the
  // question comes again for Yes, which saves and closes it. An empty file text means that the
  // content is not compared inside the loop.
  struct Case {
    int answer;
    int result;
    bool open;
    std::string file;
  } cases[] = {
      {IDCANCEL, 0, true, "one\n"},
      {IDYES, 1, false, ""},  // saved: the text as the document holds it
  };
  for (const Case& c : cases) {
    gBoxes.clear();
    gAnswers = {c.answer};
    EXPECT_EQ(ideCloseFile(a.c_str()), c.result) << c.answer;
    EXPECT_EQ(gBoxes, std::vector<std::string>{box}) << c.answer;
    EXPECT_EQ(ideFindEditor(a.c_str()) != nullptr, c.open) << c.answer;
    if (!c.file.empty()) EXPECT_EQ(dir.read("a.zq"), c.file) << c.answer;
  }
  EXPECT_NE(dir.read("a.zq").find("two"), std::string::npos);
  // No: closed, the file as it was.
  doc = ideOpenFile(a.c_str(), 0, 0);
  std::string before = dir.read("a.zq");
  type(doc, "three");
  gBoxes.clear();
  gAnswers = {IDNO};
  EXPECT_EQ(ideCloseAllEditors(1), 1);
  EXPECT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(dir.read("a.zq"), before);
  // A read-only file that cannot be saved: one box, the document kept open and changed.
  doc = ideOpenFile(a.c_str(), 0, 0);
  type(doc, "four");
  // The attribute is set after the file was opened and changed, so only the saving fails. The
  // single answer queued before is used up by now, so the box gets IDOK.
  SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_READONLY);
  gBoxes.clear();
  EXPECT_EQ(ideSaveFile(doc), 0);
  EXPECT_EQ(gBoxes, std::vector<std::string>{"Cannot save the file\n\n \"" + a + ".\"\n\nFile is read only."});
  EXPECT_TRUE(EdiIsFileChanged(doc));
  // One file that cannot be saved makes the whole call return 0. Once the attribute is gone the
  // same call returns 1 and the document no longer counts as changed.
  EXPECT_EQ(ideSaveAllFiles(), 0);
  SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ideSaveAllFiles(), 1);
  EXPECT_FALSE(EdiIsFileChanged(doc));
}

TEST_F(Files, ALockedDocumentIsNotClosed) {
  std::string a = dir.write("a.zq", "one\n");
  EdiDoc* doc = ideOpenFile(a.c_str(), 0, 0);
  ASSERT_TRUE(doc);
  // The lock has to stop each way of closing: the menu command, closing the one editor and closing
  // all. After the unlock the same ideCloseAllEditors(1) succeeds, so it was the lock alone that
  // held the tab.
  EdiLockFile(doc, 1);
  DWORD flags = gIDEFlags;
  gIDEFlags |= IdeFlagVerbose;
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40005, 0);
  gIDEFlags = flags;
  EXPECT_EQ(ideEditorCount(), 1);
  EXPECT_NE(build().find("Command not applicable within the current context."), std::string::npos);
  EXPECT_EQ(ideCloseEditor(doc, 1), 0);
  EXPECT_EQ(ideCloseAllEditors(1), 0);
  EXPECT_EQ(ideEditorCount(), 1);
  EdiLockFile(doc, 0);
  EXPECT_EQ(ideCloseAllEditors(1), 1);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(Files, TheBuildDriverFindsTheTabDocumentsFromItsThread) {
  std::string a = dir.write("a.zq", "one\n");
  auto findOnThread = [](const std::string& path) {
    // The value 1 is neither null nor a document, so a lookup that never stored its result cannot
    // pass for "not found".
    EdiDoc* found = reinterpret_cast<EdiDoc*>(1);
    std::thread t([&] { found = ideFindOpenDocument(path.c_str()); });
    // While this thread waits here it handles no messages. The lookup must therefore work without
    // sending any to the windows of this thread, or both threads would wait for each other.
    t.join();
    return found;
  };
  EXPECT_EQ(findOnThread(a), nullptr);
  EdiDoc* doc = ideOpenFile(a.c_str(), 0, 0);
  ASSERT_TRUE(doc);
  EXPECT_EQ(findOnThread(a), doc);
  EXPECT_EQ(findOnThread((dir / "A.ZQ")), doc);
  EXPECT_EQ(findOnThread((dir / "b.zq")), nullptr);
  // A hidden compile copy has no tab and no window.
  EdiDoc* copy = ideOpenHiddenEditor(a.c_str(), IDE_EDITOR_MODULE);
  ASSERT_TRUE(copy);
  EXPECT_EQ(EdiGetFlags(copy), IDE_EDITOR_HIDDEN | IDE_EDITOR_MODULE);
  EXPECT_EQ(copy->hwndFrame, nullptr);
  // The copy has the same path as the tab's document but is not counted as an editor, so the count
  // stays at 1.
  EXPECT_EQ(ideEditorCount(), 1);
  ideCloseHiddenEditor(doc);  // not hidden: left alone
  EXPECT_EQ(ideEditorCount(), 1);
  ideCloseHiddenEditor(copy);
  EXPECT_EQ(ideCloseEditor(doc, 1), 1);
  EXPECT_EQ(findOnThread(a), nullptr);
}

TEST_F(Files, AMessageLineJumpsToTheFileAndPosition) {
  std::string lines;
  for (int i = 1; i <= 20; i++) lines += "line " + std::to_string(i) + " of the module\n";
  std::string a = dir.write("a.zq", lines);
  EdiDoc* pane = IDEMsgGetEditor(MSG_PANE_BUILD);
  ASSERT_TRUE(pane);
  struct Case {
    std::string text;
    int jumped;
    int line, column;  // of the caret, from 0
  } cases[] = {
      {"C:" + a + ":12:5: error 0042: unknown name", 1, 11, 4},
      {a + ":3:1: warning 0007: unused", 1, 2, 0},
      {"Error in script \"" + a + "\" on line 7", 1, 7, 0},
      {a + ":12: only two colons", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ideCloseAllEditors(0);
    IDEMsgClearWindow(MSG_PANE_BUILD);
    MsgPrintf("\n%s\n", c.text.c_str());
    EdiSetLineCol(pane, 1, 3);
    EXPECT_EQ(ideJumpToMessageLine(pane), c.jumped) << c.text;
    if (!c.jumped) {
      EXPECT_EQ(ideEditorCount(), 0) << c.text;
      continue;
    }
    EdiDoc* doc = ideGetActiveEditor();
    ASSERT_TRUE(doc) << c.text;
    EXPECT_TRUE(ideSamePath(doc->fileName, a.c_str())) << c.text;
    EXPECT_EQ(doc->curLine, c.line) << c.text;
    EXPECT_EQ(doc->caretCol, c.column) << c.text;
    EXPECT_EQ(recentTop(), std::string(doc->fileName) + " 0") << c.text;
  }
  // The pane's double click: a position jumps; any other line highlights its word.
  ideCloseAllEditors(0);
  IDEMsgClearWindow(MSG_PANE_BUILD);
  MsgPrintf("\n%s:2:3: error\nCompiler errors: 1\n", a.c_str());
  EdiSetLineCol(pane, 2, 2);
  EXPECT_EQ(ideOnPaneDoubleClick(pane), 0);
  EXPECT_EQ(ideEditorCount(), 0);
  EdiSetLineCol(pane, 1, 2);
  EXPECT_EQ(ideOnPaneDoubleClick(pane), 1);
  ASSERT_TRUE(ideGetActiveEditor());
  EXPECT_EQ(ideGetActiveEditor()->curLine, 1);
}

TEST_F(Files, AnIgnoredOutsideChangeIsNotReportedUntilTheFileChangesAgain) {
  std::string a = dir.write("a.zq", "one\n");
  // The time is fixed before the file is opened, so the document starts from a known value and
  // each later touch differs from it.
  touch(a, 0);
  EdiDoc* doc = ideOpenFile(a.c_str(), 0, 0);
  ASSERT_TRUE(doc);
  EdiSetLineCol(doc, 0, 2);
  using V = std::vector<std::string>;
  // In step: no question.
  EXPECT_EQ(answering({}, [] { ideReloadChangedFiles(); }), V{});
  // Changed outside: asked; Ignore keeps the text and the question away.
  dir.write("a.zq", "one\ntwo\n");
  touch(a, 10);
  EXPECT_EQ(answering({{IDCANCEL, false}}, [] { ideReloadChangedFiles(); }), V{a});
  EXPECT_EQ(text(doc), "one\n");
  // Ignoring the change also settles it for this state of the file: neither the direct call nor
  // the window message asks again, although text and file still differ.
  EXPECT_EQ(answering({}, [] { ideReloadChangedFiles(); }), V{});
  EXPECT_EQ(answering({}, [] { SendMessageA(gIdeMainWindow, WM_IDE_CHECKFILES, 0, 0); }), V{});
  // Changed again: asked again; Reload reads it and keeps the caret.
  dir.write("a.zq", "one\ntwo\nthree\n");
  touch(a, 20);
  EXPECT_EQ(answering({{IDOK, false}}, [] { SendMessageA(gIdeMainWindow, WM_IDE_CHECKFILES, 0, 0); }), V{a});
  EXPECT_EQ(text(doc), "one\ntwo\nthree\n");
  EXPECT_EQ(doc->curLine, 0);
  EXPECT_EQ(doc->caretCol, 2);
  EXPECT_EQ(EdiGetFlags(doc) & IDE_EDITOR_ALWAYS_RELOAD, 0u);
  // Reload with "Always reload": from then on without asking.
  dir.write("a.zq", "1\n");
  touch(a, 30);
  EXPECT_EQ(answering({{IDOK, true}}, [] { ideReloadChangedFiles(); }), V{a});
  EXPECT_EQ(EdiGetFlags(doc) & IDE_EDITOR_ALWAYS_RELOAD, IDE_EDITOR_ALWAYS_RELOAD);
  dir.write("a.zq", "1\n2\n");
  touch(a, 40);
  DWORD flags = gIDEFlags;
  gIDEFlags |= IdeFlagVerbose;
  // No answers are given, so a dialog would show up as a path in the result. The reload shows only
  // in the text and in the line written to the build pane.
  EXPECT_EQ(answering({}, [] { ideReloadChangedFiles(); }), V{});
  gIDEFlags = flags;
  EXPECT_EQ(text(doc), "1\n2\n");
  EXPECT_NE(build().find("Reloaded file \"" + a + "\""), std::string::npos);
  // A deleted file counts as in step.
  DeleteFileA(a.c_str());
  EXPECT_EQ(answering({}, [] { ideReloadChangedFiles(); }), V{});
  EXPECT_EQ(ideEditorCount(), 1);
}

namespace {

// What a user sees of one row in the Windows dialog. The icon is 0 for a plain file, 1 for one
// with unsaved changes and 2 for one locked by a compile.
struct Row {
  std::string file, path;
  int icon;
  bool selected;
  bool operator==(const Row& o) const {
    return file == o.file && path == o.path && icon == o.icon && selected == o.selected;
  }
};
// Google Test prints the rows with this when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.file << ", " << r.path << ", " << r.icon << (r.selected ? ", selected}" : "}");
}

// Reads the rows in the order the list shows them, so that one comparison covers sorting, icons
// and selection.
std::vector<Row> rowsOf(HWND list) {
  std::vector<Row> out;
  for (int i = 0; i < ListView_GetItemCount(list); i++) {
    char file[MAX_PATH] = "", path[MAX_PATH] = "";
    ListView_GetItemText(list, i, 0, file, sizeof file);
    ListView_GetItemText(list, i, 1, path, sizeof path);
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    ListView_GetItem(list, &item);
    out.push_back({file, path, item.iImage, (ListView_GetItemState(list, i, LVIS_SELECTED) & LVIS_SELECTED) != 0});
  }
  return out;
}

// Sends the dialog the notification its list would send after a click. A column click passes item
// -1 and the column as subItem. For a double click the control uses another structure, but header,
// iItem and iSubItem lie at the same place in both.
void notifyList(HWND dialog, HWND list, UINT code, int item, int subItem) {
  NMLISTVIEW nm;
  std::memset(&nm, 0, sizeof nm);
  nm.hdr.hwndFrom = list;
  nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = subItem;
  SendMessageA(dialog, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

void selectOnly(HWND list, int row) {
  // Item -1 addresses all rows. Without clearing them first, a row selected earlier would stay
  // selected and the next command would act on it too.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace

TEST_F(Files, TheWindowsDialogListsSortsSavesAndClosesTheOpenFiles) {
  CreateDirectoryA((dir / "sub").c_str(), NULL);
  std::string top = dir.path().string() + "/", sub = top + "sub/";
  EdiDoc* b = ideOpenFile(dir.write("b.zq", "b\n").c_str(), 0, 0);
  EdiDoc* a = ideOpenFile(dir.write("sub/a.zq", "a\n").c_str(), 0, 0);
  EdiDoc* c = ideOpenFile(dir.write("c.txt", "c\n").c_str(), 0, 0);
  ASSERT_TRUE(a && b && c);
  type(b, "x");
  ideActivateEditor(a);
  using V = std::vector<Row>;
  std::vector<V> seen;
  std::vector<std::function<void(HWND, HWND)>> steps = {
      [&](HWND d, HWND list) {
        seen.push_back(rowsOf(list));  // in tab order, the active file selected
        // Resized: the buttons keep their distance to the right edge, the list fills the rest.
        auto inDialog = [d](HWND w) {
          RECT r;
          GetWindowRect(w, &r);
          // Converted from screen to dialog coordinates, so that the rectangles before and after
          // the resize can be compared directly.
          MapWindowPoints(NULL, d, (POINT*)&r, 2);
          return r;
        };
        RECT frame, list0 = inDialog(list), ok0 = inDialog(GetDlgItem(d, IDOK)), save0 = inDialog(GetDlgItem(d, 1102));
        GetWindowRect(d, &frame);
        SetWindowPos(d, NULL, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 40, SWP_NOMOVE | SWP_NOZORDER);
        RECT list1 = inDialog(list), ok1 = inDialog(GetDlgItem(d, IDOK)), save1 = inDialog(GetDlgItem(d, 1102));
        EXPECT_EQ(list1.right - list1.left, list0.right - list0.left + 100);
        EXPECT_EQ(list1.bottom - list1.top, list0.bottom - list0.top + 40);
        EXPECT_EQ(save1.left, save0.left + 100);
        EXPECT_EQ(save1.top, save0.top);
        EXPECT_EQ(ok1.left, ok0.left + 100);
        EXPECT_EQ(ok1.top, ok0.top + 40);
        EXPECT_EQ(ListView_GetColumnWidth(list, 0), 180);
        EXPECT_EQ(ListView_GetColumnWidth(list, 1), 340);
        EXPECT_EQ(ListView_GetExtendedListViewStyle(list) &
                      (LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_HEADERDRAGDROP),
                  (DWORD)(LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_HEADERDRAGDROP));
      },
      [&](HWND d, HWND list) {
        notifyList(d, list, LVN_COLUMNCLICK, -1, 0);  // by file, ascending
        seen.push_back(rowsOf(list));
        notifyList(d, list, LVN_COLUMNCLICK, -1, 0);  // descending
        seen.push_back(rowsOf(list));
        // Each column click flips the direction, even when the column changes: ascending by file,
        // descending by file, then ascending by path. The next steps pick rows by index and rely
        // on this last order: b.zq, c.txt, sub/a.zq.
        notifyList(d, list, LVN_COLUMNCLICK, -1, 1);  // by path: the direction flips again
        seen.push_back(rowsOf(list));
      },
      [&](HWND d, HWND list) {
        // Save the changed one: its icon goes back to the plain file.
        selectOnly(list, 0);
        SendMessageA(d, WM_COMMAND, 1102, 0);
        seen.push_back(rowsOf(list));
        // A compile locks and unlocks a file: the driver's copy tells the dialog.
        auto deliver = [d] {
          // The step runs inside a callback of the dialog's own thread, so posted messages would
          // wait until it returns. They are dispatched by hand here, limited to this dialog and
          // the two lock messages, so that the next snapshot already shows the new icon.
          MSG m;
          while (PeekMessageA(&m, d, WM_IDE_FILELOCKED, WM_IDE_FILEUNLOCKED, PM_REMOVE)) DispatchMessageA(&m);
        };
        EdiDoc* copy = ideOpenCompileCopy(c->fileName);
        ASSERT_TRUE(copy);
        deliver();
        seen.push_back(rowsOf(list));
        ideReleaseCompileCopy(copy);
        deliver();
      },
      [&](HWND d, HWND list) {
        // Row 2 is sub/a.zq in the order by path. Closing it leaves no row selected, so button
        // 1101 is disabled until row 0 is selected again.
        selectOnly(list, 2);
        SendMessageA(d, WM_COMMAND, 1103, 0);  // Close
        seen.push_back(rowsOf(list));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1101)));
        selectOnly(list, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1101)));
        // A double click activates the row's file and ends the dialog.
        notifyList(d, list, NM_DBLCLK, 0, 0);
      },
  };
  size_t next = 0;
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, 1100)) return false;
    // One step per tick lets the dialog handle its messages between the steps. After the last step
    // the callback returns true, as the double click has then ended the dialog.
    if (next < steps.size()) steps[next++](dlg, GetDlgItem(dlg, 1100));
    return next == steps.size();
  });
  EXPECT_EQ(ideWindowsDialog(), 1);
  EXPECT_FALSE(driver.timedOut());
  // The steps take 1, 3, 2 and 1 snapshots. The count is asserted because the comparisons below
  // index the vector up to 6.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], (V{{"b.zq", top, 1, false}, {"a.zq", sub, 0, true}, {"c.txt", top, 0, false}}));
  EXPECT_EQ(seen[1], (V{{"a.zq", sub, 0, true}, {"b.zq", top, 1, false}, {"c.txt", top, 0, false}}));
  EXPECT_EQ(seen[2], (V{{"c.txt", top, 0, false}, {"b.zq", top, 1, false}, {"a.zq", sub, 0, true}}));
  // Equal paths: the file names ascending.
  EXPECT_EQ(seen[3], (V{{"b.zq", top, 1, false}, {"c.txt", top, 0, false}, {"a.zq", sub, 0, true}}));
  EXPECT_EQ(seen[4], (V{{"b.zq", top, 0, true}, {"c.txt", top, 0, false}, {"a.zq", sub, 0, false}}));
  EXPECT_EQ(seen[5], (V{{"b.zq", top, 0, true}, {"c.txt", top, 2, false}, {"a.zq", sub, 0, false}}));
  EXPECT_EQ(seen[6], (V{{"b.zq", top, 0, false}, {"c.txt", top, 0, false}}));
  EXPECT_EQ(dir.read("b.zq"), "xb\n");
  EXPECT_EQ(ideEditorCount(), 2);
  EXPECT_EQ(ideFindEditor(a->fileName), nullptr);
  EXPECT_EQ(ideGetActiveEditor(), b);
  // The rectangle is kept for the next time.
  int* l = settingsInt("More", "w2l");
  int* r = settingsInt("More", "w2r");
  ASSERT_TRUE(l && r);
  EXPECT_GT(*r, *l);
}

// Open File (40001) offers the two open options; what they choose reaches the editor and the
// recent list: "Open as Binary" with "Disable Editing" opens a hex view that cannot be edited.
TEST_F(Files, OpenFileOpensAsTheTwoOptionsChoose) {
  std::string path = dir.write("data.txt", "abc\n");
  zqtest::ModalDriver driver([&](HWND d) {
    W32FileDialog fd;
    // While the child dialog with the two boxes does not exist yet, false makes the driver try
    // again on a later tick.
    if (!d || !w32GetFileDialog(GetCurrentThreadId(), &fd) || !fd.hHook) return false;
    EXPECT_TRUE(w32PressDialogButton(fd.hHook, 1210));
    EXPECT_TRUE(w32PressDialogButton(fd.hHook, 1211));
    SetDlgItemTextA(d, 1152, path.c_str());
    EXPECT_TRUE(w32PressDialogButton(d, IDOK));
    return true;
  });
  SendMessageA(gIdeMainWindow, WM_COMMAND, 40001, 0);
  EXPECT_TRUE(driver.done());
  EdiDoc* doc = ideGetActiveEditor();
  ASSERT_TRUE(doc);
  EXPECT_STREQ(doc->fileName, path.c_str());
  // The mask 0x700 keeps just the bits of the open options. Both boxes pressed give 0x500, which
  // the recent list shows as 1280 in decimal.
  EXPECT_EQ(doc->openFlags & 0x700u, 0x500u);
  EXPECT_TRUE(EdiIsFileNoedit(doc));
  EXPECT_EQ(recentTop(), path + " 1280");
}

// Save As onto an existing file asks first; No keeps the dialog, and Cancel then leaves both
// files as they were.
TEST_F(Files, SaveAsAsksBeforeReplacingAnExistingFile) {
  std::string other = dir.write("other.txt", "keep me\n");
  EdiDoc* doc = ideOpenFile(dir.write("mine.txt", "mine\n").c_str(), 0, 0);
  ASSERT_TRUE(doc);
  std::string mine = doc->fileName;
  gAnswers = {IDNO};
  int step = 0;
  zqtest::ModalDriver driver([&](HWND d) {
    if (!d || !GetDlgItem(d, 1152)) return false;
    // The first tick enters the existing name, and the queued No keeps the dialog up. Only a
    // second tick can press Cancel and return true, so done() fails if the dialog had closed after
    // the No.
    if (step++ == 0) {
      SetDlgItemTextA(d, 1152, other.c_str());
      EXPECT_TRUE(w32PressDialogButton(d, IDOK));
      return false;
    }
    EXPECT_TRUE(w32PressDialogButton(d, IDCANCEL));
    return true;
  });
  EXPECT_EQ(ideSaveFileAs(doc), 0);
  EXPECT_TRUE(driver.done());
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(dir.read("other.txt"), "keep me\n");
  EXPECT_EQ(doc->fileName, mine);
}
