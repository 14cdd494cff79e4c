// The IDE's open and save dialogs, answered as a user would from a timer of the thread while they
// run: the remembered filter index and folder (also after several files), the proposed name, the
// capitals, the overwrite question, the centring on the owner, the options of template 156 and
// the "Add" variant that hides the project's files.
#include "shelltest.h"

#include <w32/testhooks.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFileName = 1152, kNameCombo = 1148, kFileType = 1136;

std::vector<std::string> gBoxes;
std::vector<int> gAnswers;
int answerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text ? text : "");
  if (gAnswers.empty()) return IDOK;
  int a = gAnswers.front();
  gAnswers.erase(gAnswers.begin());
  return a;
}

using Step = std::function<void(HWND)>;

// The window of the file name: the edit, or the combo box that holds it.
HWND nameBox(HWND dlg) {
  HWND e = GetDlgItem(dlg, kFileName);
  return e ? e : GetDlgItem(dlg, kNameCombo);
}

std::string nameText(HWND dlg) {
  char text[MAX_PATH] = "";
  GetWindowTextA(nameBox(dlg), text, sizeof text);
  return text;
}

// The name typed and OK pressed.
Step choose(const std::string& name) {
  return [name](HWND d) {
    SetWindowTextA(nameBox(d), name.c_str());
    EXPECT_TRUE(w32PressDialogButton(d, IDOK));
  };
}
Step cancel() {
  return [](HWND d) { EXPECT_TRUE(w32PressDialogButton(d, IDCANCEL)); };
}
// The filter at a 1-based index chosen in the combo box.
Step pickFilter(int index) {
  return [index](HWND d) {
    HWND combo = GetDlgItem(d, kFileType);
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)(index - 1), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(kFileType, CBN_SELCHANGE), (LPARAM)combo);
  };
}
// The 1-based index of the filter shown.
int shownFilter(HWND d) { return (int)SendDlgItemMessageA(d, kFileType, CB_GETCURSEL, 0, 0) + 1; }

// The dialog that is up on this thread: its file view's list and its hook's child dialog.
W32FileDialog shown() {
  W32FileDialog d;
  std::memset(&d, 0, sizeof d);
  w32GetFileDialog(GetCurrentThreadId(), &d);
  return d;
}

// The names the dialog's file view lists, in its order.
std::vector<std::string> listed() {
  std::vector<std::string> out;
  HWND list = shown().hList;
  if (!list) return {"<no list>"};
  int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    char text[MAX_PATH] = "";
    LVITEMA item;
    std::memset(&item, 0, sizeof item);
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&item);
    out.push_back(text);
  }
  return out;
}

std::string windowText(HWND h) {
  char text[MAX_PATH] = "";
  GetWindowTextA(h, text, sizeof text);
  return text;
}

class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    gAnswers.clear();
    w32SetMessageBoxHook(&answerBox);
    SetEnvironmentVariableA("XDG_CONFIG_HOME", (dir / "cfg").c_str());
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    dir.write("a.txt", "a");
    dir.write("b.log", "b");
    CreateDirectoryA((dir / "sub").c_str(), NULL);
    dir.write("sub/c.txt", "c");
    CreateDirectoryA((dir / "p").c_str(), NULL);
    CreateDirectoryA((dir / "p/sub").c_str(), NULL);
    owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 640, 480, NULL, NULL,
                            GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(owner);
    w32RunUntilIdle();
  }
  void TearDown() override {
    if (gIdeMainWindow) {
      projectClose();
      DestroyWindow(gIdeMainWindow);
      gIdeMainWindow = NULL;
    }
    DestroyWindow(owner);
    w32RunUntilIdle();
    w32SetMessageBoxHook(nullptr);
  }

  // Runs the dialog of one call, one step per tick while it is up; its result.
  struct Result {
    int chosen;
    std::string file;
    DWORD options;
  };
  Result run(std::vector<Step> steps, int filterIndex, DWORD flags, const char* initialDir = nullptr,
             const std::string& proposed = "", int size = MAX_PATH) {
    std::vector<char> buffer(size, 'x');
    lstrcpynA(buffer.data(), proposed.c_str(), size);
    DWORD options = 0xDEAD;
    size_t next = 0;
    zqtest::ModalDriver driver([&](HWND d) {
      if (!d || d == owner || !GetDlgItem(d, kFileType)) return false;
      if (next < steps.size()) steps[next++](d);
      return false;
    });
    int r = ideFileDialog(owner, buffer.data(), size, filterIndex, "Title", NULL, NULL, flags, initialDir, &options);
    EXPECT_FALSE(driver.timedOut()) << "the dialog stayed open after its last step";
    EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
    // The chosen names; several ones (with 0x20) joined by '|' up to the empty one.
    std::string file = buffer.data();
    if (flags & IDE_FD_MULTIPLE)
      for (size_t i = file.size(); i + 1 < buffer.size() && buffer[i + 1]; i += std::strlen(&buffer[i + 1]) + 1)
        file += "|" + std::string(&buffer[i + 1]);
    return {r, file, options};
  }
  // Opens the project p/P.zqp with the files named (below p, created).
  void openProject(const std::vector<std::string>& files) {
    ASSERT_TRUE(ideInitialize(GetModuleHandleA(NULL)));
    HWND main = CreateWindowExA(0, IDE_CLASS, IDE_CAPTION, WS_OVERLAPPEDWINDOW, 10, 10, 600, 400, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(main);
    gIdeMainWindow = main;
    ASSERT_TRUE(IDEMsgInitPanes(&ideOnPaneDoubleClick, 0));
    ASSERT_TRUE(infoCreatePane(main));
    settingsApplyDefaults();
    dir.write("p/P.zqp", "\r\n");
    ASSERT_EQ(projectOpen(full("p/P.zqp").c_str(), 0), 1);
    for (const std::string& f : files) {
      dir.write("p/" + f, "x\n");
      ASSERT_TRUE(projectAddFileItem(full("p/" + f).c_str(), 0, NULL)) << f;
    }
    ASSERT_EQ(projectContainsFile(full("p/a.zq").c_str()), 1);
  }
  // A path of the scratch folder in the form the dialog gives back.
  std::string full(const std::string& name) {
    char out[MAX_PATH];
    GetFullPathNameA((dir / name).c_str(), MAX_PATH, out, NULL);
    return out;
  }

  zqtest::TempFolder dir{"ide_filedialog"};
  HWND owner = NULL;
};

// A call with filter index 0 opens on the index the previous such call left; a call with an index
// of its own neither uses nor changes it, and a cancelled dialog changes nothing.
TEST_F(FileDialog, ACallWithIndexZeroOpensOnTheRememberedFilter) {
  struct Case {
    int argument, pick;
    bool ok;
    int opensOn;
  };
  const Case cases[] = {
      {0, 4, true, 1},   // at first the first filter
      {0, 2, false, 4},  // cancelled: 4 stays
      {6, 2, true, 6},   // an index of its own
      {0, 5, true, 4},
      {3, 1, true, 3},
      {0, 0, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "argument " << c.argument << " pick " << c.pick);
    int opened = 0;
    std::vector<Step> steps = {[&](HWND d) { opened = shownFilter(d); }};
    if (c.pick) steps.push_back(pickFilter(c.pick));
    steps.push_back(c.ok ? choose(full("a.txt")) : cancel());
    Result r = run(steps, c.argument, IDE_FD_OPEN, dir.path().string().c_str());
    EXPECT_EQ(opened, c.opensOn);
    EXPECT_EQ(r.chosen, c.ok ? 1 : 0);
  }
}

// The filter list of the IDE, in its order, when the caller gives none.
TEST_F(FileDialog, TheIdeFilterListWhenTheCallerGivesNone) {
  std::vector<std::string> texts;
  run({[&](HWND d) {
         int n = (int)SendDlgItemMessageA(d, kFileType, CB_GETCOUNT, 0, 0);
         for (int i = 0; i < n; i++) {
           char t[128] = "";
           SendDlgItemMessageA(d, kFileType, CB_GETLBTEXT, (WPARAM)i, (LPARAM)t);
           texts.push_back(t);
         }
       },
       cancel()},
      1, IDE_FD_OPEN);
  EXPECT_EQ(texts, (std::vector<std::string>{"All Files (*.*)", "Zoquel Source Files (*.zq,*.zqq)",
                                             "Zoquel Project Files (*.zqp)", "Log Files (*.log)", "DLL Files (*.dll)",
                                             "Installer Scripts (*.nsi)"}));
}

// The next dialog without a folder of its own opens in the folder of the last choice (a bare name
// typed there lands in it); one with a folder opens there; a cancelled dialog leaves the folder;
// a file at the root leaves the root.
TEST_F(FileDialog, TheNextDialogOpensInTheFolderOfTheLastChoice) {
  std::string sub = full("sub"), top = dir.path().string();
  struct Case {
    const char* initial;
    Step step;
    std::string result;  // "" cancelled
  };
  const std::vector<Case> cases = {
      {top.c_str(), choose(full("sub/c.txt")), full("sub/c.txt")},
      {nullptr, choose("new.txt"), full("sub/new.txt")},
      {top.c_str(), cancel(), ""},
      {nullptr, choose("other.txt"), full("sub/other.txt")},
      {top.c_str(), choose("x.txt"), full("x.txt")},
      {nullptr, choose("y.txt"), full("y.txt")},
      {nullptr, choose("/zq-filedialog-root.txt"), "/zq-filedialog-root.txt"},
      {nullptr, choose("z.txt"), "/z.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Result r = run({c.step}, 1, 0, c.initial);
    EXPECT_EQ(r.chosen, c.result.empty() ? 0 : 1);
    if (!c.result.empty()) EXPECT_EQ(r.file, c.result);
  }
}

// Flag 0x4 keeps the buffer's text as the proposed name; without it the name box starts empty.
// Flag 0x10 gives the path in capitals.
TEST_F(FileDialog, ProposedNameAndCapitals) {
  std::string shown;
  Result kept = run({[&](HWND d) { shown = nameText(d); }, cancel()}, 1, IDE_FD_KEEPNAME, nullptr, "proposed.txt");
  EXPECT_EQ(shown, "proposed.txt");
  EXPECT_EQ(kept.chosen, 0);
  run({[&](HWND d) { shown = nameText(d); }, cancel()}, 1, 0, nullptr, "proposed.txt");
  EXPECT_EQ(shown, "");

  std::string upper = full("a.txt");
  for (char& c : upper) c = (char)std::toupper((unsigned char)c);
  Result r = run({choose(full("a.txt"))}, 3, IDE_FD_OPEN | IDE_FD_CAPITALS, dir.path().string().c_str());
  EXPECT_EQ(r.chosen, 1);
  EXPECT_EQ(r.file, upper);
}

// With 0x8 a Save As dialog asks about an existing file, and No keeps it open; without it, or in
// an Open dialog, no one asks.
TEST_F(FileDialog, OverwriteQuestionOnlyWhenAsked) {
  std::string folder = dir.path().string();
  const char* top = folder.c_str();
  struct Case {
    DWORD flags;
    bool asks;
  };
  for (const Case& c : {Case{IDE_FD_OVERWRITE, true}, Case{0, false}, Case{IDE_FD_OPEN, false},
                        Case{IDE_FD_KEEPNAME | 0x2, false}}) {
    SCOPED_TRACE(c.flags);
    gBoxes.clear();
    gAnswers = {IDNO, IDYES};
    std::vector<Step> steps = {choose(full("a.txt"))};
    if (c.asks) steps.push_back(choose(full("a.txt")));
    Result r = run(steps, 1, c.flags, top);
    EXPECT_EQ(r.chosen, 1);
    EXPECT_EQ(r.file, full("a.txt"));
    EXPECT_EQ(gBoxes.size(), c.asks ? 2u : 0u);
  }
}

// The dialog is centred on its owner.
TEST_F(FileDialog, TheDialogIsCentredOnItsOwner) {
  RECT o, d = {};
  GetWindowRect(owner, &o);
  run({[&](HWND dlg) { GetWindowRect(dlg, &d); }, cancel()}, 1, IDE_FD_OPEN);
  EXPECT_NEAR((d.left + d.right) / 2, (o.left + o.right) / 2, 1);
  EXPECT_NEAR((d.top + d.bottom) / 2, (o.top + o.bottom) / 2, 1);
}

// "Open File" (0x301) with template 156: the options word its two boxes give, and a cancelled
// dialog leaves the caller's word alone.
TEST_F(FileDialog, TheOpenOptionsOfTheTemplate) {
  struct Case {
    bool disable, binary, ok;
    DWORD options;
  };
  const Case cases[] = {{false, false, true, 0x200}, {true, true, true, 0x500}, {false, true, true, 0x100},
                        {true, false, true, 0x600}, {true, true, false, 0xDEAD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disable " << c.disable << " binary " << c.binary << " ok " << c.ok);
    std::string labels;
    auto tick = [&](HWND d) {
      HWND hook = shown().hHook;
      ASSERT_TRUE(hook);
      EXPECT_EQ(GetParent(hook), d);
      labels = windowText(GetDlgItem(hook, 1210)) + "|" + windowText(GetDlgItem(hook, 1211));
      if (c.disable) EXPECT_TRUE(w32PressDialogButton(hook, 1210));
      if (c.binary) EXPECT_TRUE(w32PressDialogButton(hook, 1211));
    };
    Result r = run({tick, c.ok ? choose(full("a.txt")) : cancel()}, 0, 0x301, dir.path().string().c_str());
    EXPECT_EQ(labels, "Disable Editing|Open as Binary");
    EXPECT_EQ(r.chosen, c.ok ? 1 : 0);
    EXPECT_EQ(r.options, c.options);
  }
}

// The "Add" variant (0x421) reads "Add" on its OK button and never lists a file of the open
// project, in the first folder nor in one the user goes to; a folder of nothing but project files
// lists nothing.  Two project files side by side both go.
TEST_F(FileDialog, TheAddVariantHidesTheProjectsFiles) {
  openProject({"a.zq", "b.zq", "d.zq", "sub/e.zq", "sub/f.zq"});
  dir.write("p/c.txt", "c");
  dir.write("p/g.txt", "g");
  std::string okText;
  std::vector<std::string> first, inSub;
  Result r = run({[&](HWND d) {
                    okText = windowText(GetDlgItem(d, IDOK));
                    first = listed();
                  },
                  choose("sub"), [&](HWND d) { inSub = listed(); }, cancel()},
                 1, 0x421, full("p").c_str());
  EXPECT_EQ(r.chosen, 0);
  EXPECT_EQ(okText, "Add");
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"P.zqp", "c.txt", "g.txt", "sub"}));
  EXPECT_TRUE(inSub.empty()) << inSub.size() << " " << (inSub.empty() ? "" : inSub[0]);
}

// Several files chosen: the buffer holds the folder and the names, and the next dialog opens in
// that folder, not in its parent.
TEST_F(FileDialog, SeveralFilesChosenRememberTheirFolder) {
  dir.write("p/c.txt", "c");
  dir.write("p/g.txt", "g");
  Result several = run({choose("\"c.txt\" \"g.txt\"")}, 1, 0x421, full("p").c_str(), "", 2600);
  EXPECT_EQ(several.chosen, 1);
  EXPECT_EQ(several.file, full("p") + "|c.txt|g.txt");
  Result next = run({choose("new.txt")}, 1, 0);
  EXPECT_EQ(next.file, full("p/new.txt"));
}

}  // namespace
