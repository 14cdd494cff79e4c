// The Find and Replace dialogs, the find-next commands and Go to Line in the test's own process:
// searches and replacements over tables of options, the histories and their settings, the
// dialogs' life and keys, and the line numbers Go to Line takes.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <cstring>
#include <functional>

namespace {

class FindDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    MSG quit;
    while (PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetCurrentDirectoryA(dir.path().string().c_str());
    shelltest::makeMainWindow(dir / "cfg", 640, 480, true);
    ShowWindow(gIdeMainWindow, SW_SHOW);
    ASSERT_TRUE(findReadEditorSettings(""));
    w32RunUntilIdle();
  }
  void TearDown() override {
    if (gIdeFindDialog) DestroyWindow(gIdeFindDialog);
    if (gIdeReplaceDialog) DestroyWindow(gIdeReplaceDialog);
    ideCloseAllEditors(0);
    if (gIdeMainWindow) DestroyWindow(gIdeMainWindow);
    w32RunUntilIdle();
  }
  // A file of its own with the text, open in a tab and holding the caret.
  EdiDoc* open(const std::string& text) {
    static int n = 0;
    EdiDoc* doc = ideOpenFile(dir.write("f" + std::to_string(++n) + ".zq", text).c_str(), 0, 0);
    EXPECT_TRUE(doc);
    if (!doc) return nullptr;
    EdiSetFocus(doc);
    w32RunUntilIdle();
    return doc;
  }
  static std::string text(EdiDoc* doc) {
    std::string s;
    for (EdiLine* n = doc->head.next; n; n = n->next) s += std::string(n->text, n->length) + "\n";
    return s;
  }
  static std::string itemText(HWND dialog, int id) {
    char t[1100] = "";
    GetDlgItemTextA(dialog, id, t, sizeof t);
    return t;
  }
  static std::vector<std::string> comboItems(HWND dialog, int id) {
    HWND combo = GetDlgItem(dialog, id);
    std::vector<std::string> out;
    int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
      char t[1100] = "";
      SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)t);
      out.push_back(t);
    }
    return out;
  }
  static void click(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
  }
  // The options as a user sets them: each check box clicked when it shows otherwise.
  static void setOptions(HWND dialog, DWORD flags) {
    const struct {
      int id;
      DWORD flag;
    } boxes[] = {{IDE_FIND_MATCHCASE, EDI_FIND_MATCHCASE}, {IDE_FIND_WHOLEWORD, EDI_FIND_WORD}, {IDE_FIND_WRAP, EDI_FIND_WRAP}};
    for (const auto& b : boxes)
      if ((IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) != ((flags & b.flag) != 0))
        SendMessageA(GetDlgItem(dialog, b.id), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(dialog, (flags & EDI_FIND_FORWARD) ? IDE_FIND_DOWN : IDE_FIND_UP), BM_CLICK, 0, 0);
  }
  static void search(HWND dialog, const std::string& s) {
    SetDlgItemTextA(dialog, IDE_FIND_TEXT, s.c_str());
    click(dialog, IDE_FIND_NEXT);
  }
  static int state(int command) { return ideGetCommandState(command); }
  zqtest::TempFolder dir{"ide_finddlg"};
};

const DWORD kCase = EDI_FIND_MATCHCASE, kDown = EDI_FIND_FORWARD, kWrap = EDI_FIND_WRAP, kWord = EDI_FIND_WORD;

}  // namespace

TEST_F(FindDialogs, FindNextOverATableOfOptions) {
  EdiDoc* doc = open("alpha Beta alpha\nbeta_x beta\n");
  ASSERT_TRUE(doc);
  HWND d = findOpenDialog(0);
  ASSERT_TRUE(d);
  const struct {
    const char* text;
    DWORD flags;
    int line, col;          // the caret before
    int foundLine, foundCol;  // -1: "Find failed."
  } cases[] = {
      {"beta", kDown, 0, 0, 0, 6},                  // any case
      {"beta", kDown | kCase, 0, 0, 1, 0},          // inside beta_x
      {"beta", kDown | kCase | kWord, 0, 0, 1, 7},  // only the word
      {"alpha", 0, 1, 0, 0, 11},                    // up
      {"alpha", kDown, 1, 3, -1, -1},               // only before the caret
      {"alpha", kDown | kWrap, 1, 3, 0, 0},         // found after the wrap
      {"alpha", kWrap, 0, 2, 0, 11},                // up, wrapped to the end
      {"gamma", kDown | kWrap, 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
    EdiSelectionOff(doc);
    EdiSetLineCol(doc, c.line, c.col);
    setOptions(d, c.flags);
    EXPECT_EQ(gIdeFindFlags, c.flags);  // the boxes change the flags at once
    search(d, c.text);
    bool found = c.foundLine >= 0;
    EXPECT_EQ(itemText(d, IDE_FIND_STATUS), found ? "" : "Find failed.");
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDE_FIND_REPLACE)) != 0, found);
    EXPECT_EQ(EdiIsSelection(doc) != 0, found);
    if (found) {
      EXPECT_EQ(doc->selStartLine, c.foundLine);
      EXPECT_EQ(doc->selStartCol, c.foundCol);
      EXPECT_EQ(doc->selEndCol, c.foundCol + (int)std::strlen(c.text) - 1);
    } else {
      EXPECT_EQ(doc->curLine, c.line);  // the caret stays
    }
  }
  // Replace replaces the found text and then waits for the next find.
  EdiSelectionOff(doc);
  EdiSetLineCol(doc, 0, 0);
  setOptions(d, kDown | kCase);
  SetDlgItemTextA(d, IDE_FIND_REPLACETEXT, "BETA");
  search(d, "Beta");
  click(d, IDE_FIND_REPLACE);
  EXPECT_EQ(text(doc), "alpha BETA alpha\nbeta_x beta\n");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDE_FIND_REPLACE)));
  EXPECT_EQ(comboItems(d, IDE_FIND_REPLACETEXT), (std::vector<std::string>{"BETA"}));
}

TEST_F(FindDialogs, ReplaceAllAndBookmarkAllOverATableOfOptions) {
  const std::string before = "cat Cat cat\ncatalog cat\n";
  const struct {
    bool replaceDialog;
    DWORD flags;
    bool selectLine1;     // a selection of the second line when the dialog opens
    bool chooseSelection;  // "Selection" clicked in the Replace dialog
    const char* after;
    const char* status;
  } cases[] = {
      {false, kDown, false, false, "dog dog dog\ndogalog dog\n", "Replaced 5 occurences"},
      {false, kDown | kCase, false, false, "dog Cat dog\ndogalog dog\n", "Replaced 4 occurences"},
      {false, kDown | kWord, false, false, "dog dog dog\ncatalog dog\n", "Replaced 4 occurences"},
      // The Find dialog replaces in the whole file, also with a selection and flag 0x10 set.
      {false, kDown | EDI_FIND_INSEL, true, false, "dog dog dog\ndogalog dog\n", "Replaced 5 occurences"},
      {true, kDown, false, false, "dog dog dog\ndogalog dog\n", "Replaced 5 occurences"},
      {true, kDown, true, false, "cat Cat cat\ndogalog dog\n", "Replaced 2 occurences"},
      {true, kDown, false, true, "cat Cat cat\ncatalog cat\n", "No selection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.after) + c.status);
    ideCloseAllEditors(0);
    EdiDoc* doc = open(before);
    ASSERT_TRUE(doc);
    if (c.selectLine1) {
      EdiSetLineCol(doc, 1, 0);
      EdiHiliteLine(doc);
      ASSERT_TRUE(EdiIsSelection(doc));
    }
    gIdeFindFlags = c.flags;
    HWND d = findOpenDialog(c.replaceDialog);
    ASSERT_TRUE(d);
    if (c.replaceDialog) {
      // Preset by the selection; Selection leaves only Replace All.
      EXPECT_EQ(IsDlgButtonChecked(d, IDE_FIND_INSELECTION) == BST_CHECKED, c.selectLine1);
      EXPECT_EQ(IsDlgButtonChecked(d, IDE_FIND_WHOLEFILE) == BST_CHECKED, !c.selectLine1);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDE_FIND_NEXT)) != 0, !c.selectLine1);
      EXPECT_EQ(GetDlgItem(d, IDE_FIND_BOOKMARKALL), (HWND)NULL);
      if (c.chooseSelection) SendMessageA(GetDlgItem(d, IDE_FIND_INSELECTION), BM_CLICK, 0, 0);
      EXPECT_EQ((gIdeFindFlags & EDI_FIND_INSEL) != 0, c.selectLine1 || c.chooseSelection);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, IDE_FIND_NEXT)) != 0, !(c.selectLine1 || c.chooseSelection));
    }
    SetDlgItemTextA(d, IDE_FIND_TEXT, "cat");
    SetDlgItemTextA(d, IDE_FIND_REPLACETEXT, "dog");
    click(d, IDE_FIND_REPLACEALL);
    EXPECT_EQ(text(doc), c.after);
    EXPECT_EQ(itemText(d, IDE_FIND_STATUS), c.status);
    click(d, IDCANCEL);
  }
  // Bookmark All counts the lines and enables the bookmark commands.
  ideCloseAllEditors(0);
  EdiDoc* doc = open("cat\ndog\ncat cat\n");
  ASSERT_TRUE(doc);
  ideUpdateBookmarkCommands(doc);
  EXPECT_EQ(state(40121), 0);
  gIdeFindFlags = kDown | kWord;
  HWND d = findOpenDialog(0);
  ASSERT_TRUE(d);
  SetDlgItemTextA(d, IDE_FIND_TEXT, "cat");
  click(d, IDE_FIND_BOOKMARKALL);
  EXPECT_EQ(itemText(d, IDE_FIND_STATUS), "Found 2 occurences");
  EXPECT_EQ(state(40121), 4);
}

// Opening one dialog closes the other; the command is disabled while its dialog is open; the
// rectangle is kept for the next time; the flags and the word at the caret show at the start.
TEST_F(FindDialogs, TheDialogsLife) {
  EXPECT_EQ(findOpenDialog(0), (HWND)NULL);  // no file tab
  EdiDoc* doc = open("alpha Beta\n");
  ASSERT_TRUE(doc);
  EdiSetLineCol(doc, 0, 7);
  gIdeFindFlags = kCase | kWrap;  // up
  HWND f = findOpenDialog(0);
  ASSERT_TRUE(f);
  EXPECT_EQ(gIdeFindDialog, f);
  char caption[32] = "";
  GetWindowTextA(f, caption, sizeof caption);
  EXPECT_STREQ(caption, " Find");
  EXPECT_EQ(IsDlgButtonChecked(f, IDE_FIND_MATCHCASE), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(f, IDE_FIND_WHOLEWORD), (UINT)BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(f, IDE_FIND_WRAP), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(f, IDE_FIND_UP), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(f, IDE_FIND_DOWN), (UINT)BST_UNCHECKED);
  EXPECT_EQ(itemText(f, IDE_FIND_TEXT), "Beta");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f, IDE_FIND_REPLACE)));
  EXPECT_EQ(state(40102), 0);
  EXPECT_EQ(findOpenDialog(0), f);  // activated, not made again

  HWND r = findOpenDialog(1);
  ASSERT_TRUE(r);
  EXPECT_FALSE(IsWindow(f));
  EXPECT_EQ(gIdeFindDialog, (HWND)NULL);
  EXPECT_EQ(gIdeReplaceDialog, r);
  EXPECT_EQ(state(40102), 4);
  EXPECT_EQ(state(40107), 0);
  GetWindowTextA(r, caption, sizeof caption);
  EXPECT_STREQ(caption, " Replace");
  SetWindowPos(r, NULL, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT moved;
  GetWindowRect(r, &moved);
  click(r, IDCANCEL);
  EXPECT_FALSE(IsWindow(r));
  EXPECT_EQ(gIdeReplaceDialog, (HWND)NULL);
  EXPECT_EQ(state(40107), 4);
  EXPECT_EQ(*settingsInt("FindReplace", "w2l"), moved.left);
  EXPECT_EQ(*settingsInt("FindReplace", "w2b"), moved.bottom);

  f = findOpenDialog(0);
  ASSERT_TRUE(f);
  RECT placed;
  GetWindowRect(f, &placed);
  EXPECT_EQ(placed.left, moved.left);
  EXPECT_EQ(placed.top, moved.top);
  // Closed without a tab open, the command stays disabled.
  ideCloseAllEditors(0);
  SendMessageA(f, WM_CLOSE, 0, 0);
  EXPECT_EQ(gIdeFindDialog, (HWND)NULL);
  EXPECT_EQ(state(40102), 0);
}

// In the search box Enter presses Find Next, Tab goes to "Replace with:" and Escape closes.
TEST_F(FindDialogs, KeysInTheSearchBox) {
  EdiDoc* doc = open("one two\n");
  ASSERT_TRUE(doc);
  gIdeFindFlags = kDown;
  HWND d = findOpenDialog(0);
  ASSERT_TRUE(d);
  SetDlgItemTextA(d, IDE_FIND_TEXT, "two");
  HWND edit = GetWindow(GetDlgItem(d, IDE_FIND_TEXT), GW_CHILD);
  ASSERT_TRUE(edit);
  SetFocus(edit);
  auto key = [](UINT vk) {
    w32InjectKey(vk, TRUE);
    w32InjectKey(vk, FALSE);
    w32RunUntilIdle();
  };
  key(VK_RETURN);
  EXPECT_TRUE(EdiIsSelection(doc));
  EXPECT_EQ(doc->selStartCol, 4);
  // The word at the caret, put on top when the dialog opened, stays below the text searched.
  EXPECT_EQ(comboItems(d, IDE_FIND_TEXT), (std::vector<std::string>{"two", "one"}));
  SetFocus(edit);
  key(VK_TAB);
  HWND focus = GetFocus();
  HWND replaceBox = GetDlgItem(d, IDE_FIND_REPLACETEXT);
  EXPECT_TRUE(focus == replaceBox || GetParent(focus) == replaceBox);
  SetFocus(edit);
  key(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_EQ(gIdeFindDialog, (HWND)NULL);
  EXPECT_EQ(state(40102), 4);
}

// A text searched again moves to the top, its old entry gone; the histories survive a restart
// newest first, 15 of each, in UTF-8, and are read up to the first gap.
TEST_F(FindDialogs, HistoriesAndTheirSettings) {
  EdiDoc* doc = open("a b c\n   \n");
  ASSERT_TRUE(doc);
  HWND d = findOpenDialog(0);
  ASSERT_TRUE(d);
  for (const char* s : {"a", "b", "c"}) search(d, s);
  EXPECT_EQ(comboItems(d, IDE_FIND_TEXT), (std::vector<std::string>{"c", "b", "a"}));
  search(d, "b");  // second: to the top
  EXPECT_EQ(comboItems(d, IDE_FIND_TEXT), (std::vector<std::string>{"b", "c", "a"}));
  search(d, "b");  // at the head: nothing changes
  EXPECT_EQ(comboItems(d, IDE_FIND_TEXT), (std::vector<std::string>{"b", "c", "a"}));
  SetDlgItemTextA(d, IDE_FIND_REPLACETEXT, "caf\xE9");
  click(d, IDE_FIND_REPLACEALL);
  setOptions(d, kDown | kWord);
  click(d, IDCANCEL);

  std::string out;
  ASSERT_TRUE(findWriteEditorSettings(out));
  EXPECT_EQ(out, "[EDITOR]\r\nflags=10\r\nfind0=b\r\nfind1=c\r\nfind2=a\r\nreplace0=caf\xC3\xA9\r\n");

  // Read back by the next run, newest first again.
  ASSERT_TRUE(findReadEditorSettings(""));
  EXPECT_EQ(gIdeFindFlags, 0u);
  ASSERT_TRUE(findReadEditorSettings(out.c_str()));
  EXPECT_EQ(gIdeFindFlags, kDown | kWord);
  EdiSelectionOff(doc);
  EdiSetLineCol(doc, 1, 1);  // no word at the caret
  d = findOpenDialog(0);
  ASSERT_TRUE(d);
  EXPECT_EQ(comboItems(d, IDE_FIND_TEXT), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(comboItems(d, IDE_FIND_REPLACETEXT), (std::vector<std::string>{"caf\xE9"}));
  EXPECT_EQ(itemText(d, IDE_FIND_TEXT), "b");
  click(d, IDCANCEL);
  // The settings file gets the section through the registered writer.
  EXPECT_NE(settingsText().find(out), std::string::npos);

  // Twenty texts: the newest 15 are written.
  std::string many = "[EDITOR]\r\nflags=2\r\n";
  for (int i = 0; i < 15; i++) many += "find" + std::to_string(i) + "=t" + std::to_string(i) + "\r\n";
  many += "find15=t15\r\nreplace0=r0\r\nreplace2=r2\r\n";  // find15 is not read; replace1 is missing
  ASSERT_TRUE(findReadEditorSettings(many.c_str()));
  d = findOpenDialog(0);
  ASSERT_TRUE(d);
  std::vector<std::string> items = comboItems(d, IDE_FIND_TEXT);
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items.front(), "t0");
  EXPECT_EQ(items.back(), "t14");
  EXPECT_EQ(comboItems(d, IDE_FIND_REPLACETEXT), (std::vector<std::string>{"r0"}));
  for (int i = 15; i < 20; i++) search(d, "u" + std::to_string(i));
  click(d, IDCANCEL);
  out.clear();
  ASSERT_TRUE(findWriteEditorSettings(out));
  EXPECT_NE(out.find("find0=u19\r\n"), std::string::npos);
  EXPECT_NE(out.find("find14=t9\r\n"), std::string::npos);
  EXPECT_EQ(out.find("find15="), std::string::npos);
}

// Find Next and Previous repeat the newest text with the saved options but their own direction.
TEST_F(FindDialogs, FindNextAndPreviousCommands) {
  EdiDoc* doc = open("ab ab AB\n");
  ASSERT_TRUE(doc);
  EXPECT_EQ(ideFindNext(doc), 0);  // nothing searched yet
  ASSERT_TRUE(findReadEditorSettings("[EDITOR]\r\nflags=1\r\nfind0=ab\r\nfind1=zz\r\n"));  // case, up
  EdiSetLineCol(doc, 0, 0);
  std::vector<int> columns;
  for (int step : {1, 1, 1, -1, -1}) {
    int found = step > 0 ? ideFindNext(doc) : ideFindPrevious(doc);
    columns.push_back(found ? (int)doc->selStartCol : -1);
  }
  EXPECT_EQ(columns, (std::vector<int>{0, 3, -1, 0, -1}));  // AB differs in case; no wrap
  EXPECT_EQ(gIdeFindFlags, kCase);                           // the saved direction stays
}

TEST_F(FindDialogs, GoToLineTakesDecimalAndHexadecimalNumbers) {
  std::string lines;
  for (int i = 0; i < 20; i++) lines += "line " + std::to_string(i + 1) + "\n";
  EdiDoc* doc = open(lines);
  ASSERT_TRUE(doc);
  const struct {
    const char* typed;
    INT_PTR result;
    int line;           // the caret's line after; the start line (4) when refused
    const char* shown;  // the box as rewritten by OK
  } cases[] = {
      {"3", 1, 2, "3"},        {"0x10", 1, 15, "0x10"}, {"0X0a", 1, 9, "0xA"}, {" 007", 1, 6, "7"},
      {"20", 1, 19, "20"},     {"0", 0, 4, "0"},        {"21", 0, 4, "21"},   {"0x", 0, 4, "0x"},
      {"12a", 0, 4, "12a"},    {"", 0, 4, ""},          {"99999999999", 0, 4, "99999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    EdiSetLineCol(doc, 4, 3);
    std::string shown;
    bool focused = false;
    zqtest::ModalDriver driver([&](HWND dlg) {
      if (!dlg || !GetDlgItem(dlg, IDE_FIND_LINENUMBER)) return false;
      focused = GetFocus() == GetDlgItem(dlg, IDE_FIND_LINENUMBER);
      SetDlgItemTextA(dlg, IDE_FIND_LINENUMBER, c.typed);
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      shown = itemText(dlg, IDE_FIND_LINENUMBER);
      return true;
    });
    EXPECT_EQ(findGoToLineDialog(gIdeMainWindow), c.result);
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(focused);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(doc->curLine, c.line);
    if (c.result) EXPECT_EQ(doc->caretCol, 0);
    EXPECT_EQ(EdiGetLastEditorWithCaret(), doc);
  }
  // Cancel moves nothing.
  EdiSetLineCol(doc, 4, 3);
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg || !GetDlgItem(dlg, IDE_FIND_LINENUMBER)) return false;
    SetDlgItemTextA(dlg, IDE_FIND_LINENUMBER, "2");
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(findGoToLineDialog(gIdeMainWindow), 0);
  EXPECT_EQ(doc->curLine, 4);
  // Without a file tab there is nothing to move.
  ideCloseAllEditors(0);
  EXPECT_EQ(findGoToLineDialog(gIdeMainWindow), 0);
}
