// The common dialogs, driven as a user would from a timer of the thread while they run: the open
// and save dialogs on a scratch folder (filters, typed names, default extension, the checks that
// keep the dialog open, folders down and up, a buffer too small, Cancel, the overwrite prompt),
// the colour dialog (its start, an edited colour, the custom colours) and the font dialog (the
// faces it lists, the LOGFONT and size chosen).  A picture of each dialog goes to the build folder.
#include <windows.h>
#include <commdlg.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFolderText = 1091, kFileList = 1120, kFileName = 1152, kFileType = 1136;
constexpr int kRed = 706, kGreen = 707, kBlue = 708, kAddCustom = 712, kBasic0 = 0x400;
constexpr int kFaces = 1136, kStyles = 1137, kSizeEdit = 1154, kUnderline = 1041, kColors = 1139;

// Steps run one per tick of a thread timer while a dialog is up; each gets the active dialog.
// After the last step the dialog should end by itself.
template <class F>
BOOL runScripted(std::vector<std::function<void(HWND)>> steps, F call) {
  size_t next = 0;
  zqtest::ModalDriver driver([&](HWND dlg) {
    if (!dlg) return false;
    if (next < steps.size()) steps[next++](dlg);
    return false;  // ticks on until the dialog ends, or the driver gives up and closes it
  });
  BOOL r = call();
  EXPECT_FALSE(driver.timedOut()) << "the dialog stayed open after the last step";
  EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
  return r;
}

// Message boxes the dialogs show: their texts, answered from a queue (IDOK when empty).
std::vector<std::string> gBoxes;
std::vector<int> gAnswers;
int answerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text);
  if (gAnswers.empty()) return IDOK;
  int a = gAnswers.front();
  gAnswers.erase(gAnswers.begin());
  return a;
}

void press(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}

void typeInto(HWND dlg, int id, const std::string& s) {
  HWND e = GetDlgItem(dlg, id);
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 0, -1);
  for (char c : s) w32InjectChar(e, static_cast<unsigned char>(c));
}

// Types a name into the file-name edit and presses Enter.
std::function<void(HWND)> enterName(const std::string& s) {
  return [s](HWND d) {
    typeInto(d, kFileName, s);
    press(VK_RETURN);
  };
}

std::vector<std::string> listItems(HWND dlg, int id) {
  std::vector<std::string> out;
  HWND l = GetDlgItem(dlg, id);
  LRESULT n = SendMessageA(l, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; i++) {
    char buf[300] = {};
    SendMessageA(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

std::string itemText(HWND dlg, int id) {
  char buf[512] = {};
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

void screenshot(HWND dlg, const char* name) {
#ifdef ZQ_SCREENSHOTS
  UpdateWindow(dlg);
  CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
  EXPECT_TRUE(w32CaptureWindowPng(dlg, FALSE, (std::string(ZQ_SCREENSHOTS) + "/" + name).c_str()));
#else
  (void)dlg;
  (void)name;
#endif
}

const char kFilters[] = "Log files (*.log)\0*.log\0Text and logs\0*.txt;*.log\0All files (*.*)\0*.*\0";

class FileDialogs : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("a.txt", "a");
    dir.write("b.log", "b");
    dir.write("c.LOG", "c");
    dir.write("d.dat", "d");
    dir.write(".hidden.log", "h");
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    dir.write("sub/inner.log", "i");
    CreateDirectoryA((dir / "zfolder").c_str(), nullptr);
    GetCurrentDirectoryA(sizeof cwd, cwd);
    gBoxes.clear();
    gAnswers.clear();
    w32SetMessageBoxHook(answerBox);
    std::memset(file, 0, sizeof file);
    ofn = OPENFILENAMEA{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  }
  void TearDown() override {
    w32SetMessageBoxHook(nullptr);
    SetCurrentDirectoryA(cwd);
  }
  zqtest::TempFolder dir{"zq-comdlg"};
  std::string folder = dir.path().string();
  char cwd[MAX_PATH] = {};
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
};

// Each filter of the combo lets its patterns through (without regard to case); folders come first
// with ".." and hidden files never show.
TEST_F(FileDialogs, FilterNarrowsTheList) {
  std::vector<std::vector<std::string>> seen;
  std::string shownFolder;
  auto look = [&](HWND d) { seen.push_back(listItems(d, kFileList)); };
  auto choose = [](int index) {
    return [index](HWND d) {
      SendDlgItemMessageA(d, kFileType, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(kFileType, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(GetDlgItem(d, kFileType)));
    };
  };
  BOOL r = runScripted({[&](HWND d) {
                          shownFolder = itemText(d, kFolderText);
                          screenshot(d, "open_dialog.png");
                          look(d);
                        },
                        choose(1), look, choose(2), look, enterName("*.dat"), look,
                        [](HWND) { press(VK_ESCAPE); }},
                       [&] { return GetOpenFileNameA(&ofn); });
  EXPECT_FALSE(r);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(shownFolder, folder);
  using V = std::vector<std::string>;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (V{"[..]", "[sub]", "[zfolder]", "b.log", "c.LOG"}));
  EXPECT_EQ(seen[1], (V{"[..]", "[sub]", "[zfolder]", "a.txt", "b.log", "c.LOG"}));
  EXPECT_EQ(seen[2], (V{"[..]", "[sub]", "[zfolder]", "a.txt", "b.log", "c.LOG", "d.dat"}));
  EXPECT_EQ(seen[3], (V{"[..]", "[sub]", "[zfolder]", "d.dat"}));
}

// A typed name comes back as a full name with its offsets, the default extension added when it
// has none; the filter chosen comes back; the current folder follows unless OFN_NOCHANGEDIR.
TEST_F(FileDialogs, TypedNameComesBackInFull) {
  struct Case {
    const char* typed;
    const char* defExt;
    DWORD flags;
    const char* expect;  // under the folder
    bool extensionDifferent;
  } cases[] = {
      {"new", "log", 0, "new.log", false},
      {"new.txt", "log", 0, "new.txt", true},
      {"a.txt", nullptr, OFN_FILEMUSTEXIST, "a.txt", false},
      {"sub\\inner.log", "log", OFN_FILEMUSTEXIST, "sub/inner.log", false},
      {"noext", nullptr, 0, "noext", false},
      {"  spaced.log  ", "log", 0, "spaced.log", false},
      {"dotted.", "log", 0, "dotted.", true},
      {"\"quoted name.log\"", "log", 0, "quoted name.log", false},
  };
  for (const Case& c : cases) {
    for (bool keepDir : {true, false}) {
      SCOPED_TRACE(std::string(c.typed) + (keepDir ? " keeping the current folder" : ""));
      SetCurrentDirectoryA(cwd);
      std::memset(file, 0, sizeof file);
      ofn.lpstrDefExt = c.defExt;
      ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | c.flags | (keepDir ? OFN_NOCHANGEDIR : 0);
      ofn.nFilterIndex = 2;
      char title[64] = {};
      ofn.lpstrFileTitle = title;
      ofn.nMaxFileTitle = sizeof title;
      BOOL r = runScripted({enterName(c.typed)}, [&] { return GetOpenFileNameA(&ofn); });
      ASSERT_TRUE(r);
      std::string full = folder + "/" + c.expect;
      EXPECT_EQ(std::string(file), full);
      size_t slash = full.find_last_of('/');
      EXPECT_EQ(ofn.nFileOffset, slash + 1);
      size_t dot = full.find('.', slash);
      size_t ext = dot == std::string::npos ? full.size() : dot + 1 == full.size() ? 0 : dot + 1;
      EXPECT_EQ(ofn.nFileExtension, ext);
      EXPECT_STREQ(title, full.substr(slash + 1).c_str());
      EXPECT_EQ(ofn.nFilterIndex, 2u);
      EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent);
      char now[MAX_PATH];
      GetCurrentDirectoryA(sizeof now, now);
      EXPECT_EQ(std::string(now), keepDir ? std::string(cwd) : full.substr(0, slash));
      EXPECT_TRUE(gBoxes.empty());
    }
  }
}

// What the flags forbid keeps the dialog open with a message; the next name is taken.
TEST_F(FileDialogs, ChecksKeepTheDialogOpen) {
  struct Case {
    DWORD flags;
    const char* refused;
    const char* says;
  } cases[] = {
      {OFN_FILEMUSTEXIST, "missing.txt", "File not found"},
      {OFN_PATHMUSTEXIST, "nowhere\\x.txt", "folder does not exist"},
      {OFN_FILEMUSTEXIST, "nowhere\\x.txt", "folder does not exist"},
      {0, "bad|name.txt", "not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    gBoxes.clear();
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | c.flags;
    bool stillOpen = false;
    BOOL r = runScripted({enterName(c.refused), [&](HWND d) { stillOpen = IsWindowVisible(d) != FALSE; },
                          enterName("b.log")},
                         [&] { return GetOpenFileNameA(&ofn); });
    EXPECT_TRUE(r);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_NE(gBoxes[0].find(c.says), std::string::npos) << gBoxes[0];
    EXPECT_EQ(std::string(file), folder + "/b.log");
  }
  // Without the checks a missing file of an existing folder is a fine answer.
  gBoxes.clear();
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  EXPECT_TRUE(runScripted({enterName("missing.txt")}, [&] { return GetOpenFileNameA(&ofn); }));
  EXPECT_TRUE(gBoxes.empty());
}

// Into a folder by typing its name, by the list and Enter, by a double click; up by "..".
TEST_F(FileDialogs, IntoFoldersAndUp) {
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> lists;
  auto look = [&](HWND d) {
    shown.push_back(itemText(d, kFolderText));
    lists.push_back(listItems(d, kFileList));
  };
  auto listEnter = [](const char* item) {
    return [item](HWND d) {
      HWND l = GetDlgItem(d, kFileList);
      SetFocus(l);
      SendMessageA(l, LB_SETCURSEL,
                   static_cast<WPARAM>(SendMessageA(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                    reinterpret_cast<LPARAM>(item))),
                   0);
      press(VK_RETURN);
    };
  };
  auto doubleClick = [](const char* item) {
    return [item](HWND d) {
      HWND l = GetDlgItem(d, kFileList);
      LRESULT i = SendMessageA(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
      RECT r;
      SendMessageA(l, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      POINT p = {r.left + 5, (r.top + r.bottom) / 2};
      ClientToScreen(l, &p);
      const DWORD t = GetTickCount();  // two clicks 20 ms apart, however long the injection takes
      for (DWORD at : {t, t + 20}) {
        w32InjectMouseAt(WM_LBUTTONDOWN, p.x, p.y, 0, at);
        w32InjectMouseAt(WM_LBUTTONUP, p.x, p.y, 0, at + 10);
      }
    };
  };
  ofn.nFilterIndex = 3;
  BOOL r = runScripted({enterName("sub"), look, enterName(".."), look, listEnter("[sub]"), look, listEnter("[..]"),
                        look, doubleClick("[zfolder]"), look, enterName(".."), look, listEnter("[sub]"),
                        [](HWND d) {
                          HWND l = GetDlgItem(d, kFileList);
                          SetFocus(l);
                          press(VK_END);  // the last item, the file: its name goes into the edit
                        },
                        [&](HWND d) { shown.push_back(itemText(d, kFileName)); }, [](HWND) { press(VK_RETURN); }},
                       [&] { return GetOpenFileNameA(&ofn); });
  EXPECT_TRUE(r);
  using V = std::vector<std::string>;
  ASSERT_EQ(shown.size(), 7u);
  std::string sub = folder + "/sub", z = folder + "/zfolder";
  EXPECT_EQ(shown, (V{sub, folder, sub, folder, z, folder, "inner.log"}));
  EXPECT_EQ(lists[0], (V{"[..]", "inner.log"}));
  EXPECT_EQ(lists[4], (V{"[..]"}));
  EXPECT_EQ(std::string(file), sub + "/inner.log");
}

// The dialog starts in the initial folder, else in the folder of the name the record holds, else
// in the current folder; the name's last part is in the edit.
TEST_F(FileDialogs, StartsWhereTheRecordSays) {
  std::string sub = folder + "/sub";
  SetCurrentDirectoryA(sub.c_str());
  struct Case {
    const char* initialDir;
    std::string file;
    std::string folder, name;
  } cases[] = {
      {folder.c_str(), "x.log", folder, "x.log"},
      {nullptr, folder + "/zfolder/y.log", folder + "/zfolder", "y.log"},
      {nullptr, "z.log", sub, "z.log"},
      {nullptr, "", sub, ""},
      {(folder + "/missing").c_str(), "", sub, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::strcpy(file, c.file.c_str());
    ofn.lpstrInitialDir = c.initialDir;
    std::string shown, name;
    EXPECT_FALSE(runScripted({[&](HWND d) {
                                shown = itemText(d, kFolderText);
                                name = itemText(d, kFileName);
                                press(VK_ESCAPE);
                              }},
                             [&] { return GetOpenFileNameA(&ofn); }));
    EXPECT_EQ(shown, c.folder);
    EXPECT_EQ(name, c.name);
  }
}

// A buffer too small for the name: FALSE, FNERR_BUFFERTOOSMALL and the size needed in its first
// two bytes.  Cancel: FALSE, no error, the buffer as it was.  Hooks, templates and wrong sizes are
// refused before any dialog shows.
TEST_F(FileDialogs, ErrorsAndCancel) {
  char small[8] = "x";
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  EXPECT_FALSE(runScripted({enterName("b.log")}, [&] { return GetOpenFileNameA(&ofn); }));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  std::memcpy(&need, small, sizeof need);
  EXPECT_EQ(need, (folder + "/b.log").size() + 1);

  std::strcpy(file, "start.log");
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  std::string startName;
  for (UINT how : {static_cast<UINT>(VK_ESCAPE), 0u}) {
    SCOPED_TRACE(how ? "Escape" : "the Cancel button");
    BOOL r = runScripted({[&](HWND d) {
                            startName = itemText(d, kFileName);
                            if (how) press(how);
                            else SendMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
                          }},
                         [&] { return GetOpenFileNameA(&ofn); });
    EXPECT_FALSE(r);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "start.log");
    EXPECT_EQ(startName, "start.log");
  }

  struct Refusal {
    DWORD size, flags;
    char* buffer;
    DWORD error;
  } refusals[] = {
      {sizeof(OPENFILENAMEA) - 4, 0, file, CDERR_STRUCTSIZE},
      {0, 0, file, CDERR_STRUCTSIZE},
      {sizeof(OPENFILENAMEA), OFN_ENABLEHOOK, file, CDERR_NOHOOK},
      {sizeof(OPENFILENAMEA), OFN_ENABLETEMPLATE, file, CDERR_NOTEMPLATE},
      {OPENFILENAME_SIZE_VERSION_400A, OFN_ENABLETEMPLATEHANDLE, file, CDERR_NOTEMPLATE},
      {sizeof(OPENFILENAMEA), 0, nullptr, CDERR_INITIALIZATION},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.error);
    OPENFILENAMEA o = ofn;
    o.lStructSize = c.size;
    o.Flags |= c.flags;
    o.lpstrFile = c.buffer;
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_FALSE(GetSaveFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  // The record of older programs (without the last three fields) is taken.
  OPENFILENAMEA o = ofn;
  o.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  EXPECT_TRUE(runScripted({enterName("b.log")}, [&] { return GetOpenFileNameA(&o); }));
  EXPECT_EQ(std::string(file), folder + "/b.log");
}

// Saving over a file asks first; No keeps the dialog open, Yes takes the name.  A new name asks
// nothing.  The title and the button are the save dialog's.
TEST_F(FileDialogs, SaveAsksBeforeReplacing) {
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  ofn.lpstrDefExt = "log";
  ofn.lpstrTitle = "New Log File";
  gAnswers = {IDNO, IDYES};
  std::string caption, button;
  BOOL r = runScripted({[&](HWND d) {
                          char buf[64];
                          GetWindowTextA(d, buf, sizeof buf);
                          caption = buf;
                          button = itemText(d, IDOK);
                          screenshot(d, "save_dialog.png");
                        },
                        enterName("b"), enterName("b")},
                       [&] { return GetSaveFileNameA(&ofn); });
  EXPECT_TRUE(r);
  EXPECT_EQ(caption, "New Log File");
  EXPECT_EQ(button, "&Save");
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_NE(gBoxes[0].find(folder + "/b.log already exists"), std::string::npos) << gBoxes[0];
  EXPECT_EQ(std::string(file), folder + "/b.log");

  gBoxes.clear();
  EXPECT_TRUE(runScripted({enterName("fresh")}, [&] { return GetSaveFileNameA(&ofn); }));
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(std::string(file), folder + "/fresh.log");
  // Without the flag an existing file is taken at once.
  ofn.Flags &= ~OFN_OVERWRITEPROMPT;
  EXPECT_TRUE(runScripted({enterName("a.txt")}, [&] { return GetSaveFileNameA(&ofn); }));
  EXPECT_TRUE(gBoxes.empty());
}

// With nobody to answer (no display, no timer of the thread), every dialog is cancelled after
// it is printed, as a message box is: FALSE and no error, instead of waiting for ever.
TEST_F(FileDialogs, UnattendedDialogsAreCancelled) {
  if (std::strcmp(w32DisplayKind(), "headless") != 0) GTEST_SKIP() << "a display could answer";
  COLORREF custom[16] = {};
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  LOGFONTA lf{};
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  std::strcpy(file, "kept.log");
  struct Case {
    const char* what;
    std::function<BOOL()> call;
  } cases[] = {
      {"open", [&] { return GetOpenFileNameA(&ofn); }},
      {"save", [&] { return GetSaveFileNameA(&ofn); }},
      {"colour", [&] { return ChooseColorA(&cc); }},
      {"font", [&] { return ChooseFontA(&cf); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(CommDlgExtendedError(), 0u);
  }
  EXPECT_STREQ(file, "kept.log");
}

// ---- colour -------------------------------------------------------------------------------

// The dialog starts at rgbResult; a colour typed into the values, added to the custom colours,
// comes back with them; a basic swatch picked by the keyboard; Cancel writes nothing back.
TEST(ColorDialog, StartsAtTheColourAndReturnsTheEditedOne) {
  COLORREF custom[16];
  for (int i = 0; i < 16; i++) custom[i] = RGB(i, i, i);
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(10, 20, 30);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  std::string start[3];
  DWORD focusedStyle = 0, focusedCentre = 0;
  BOOL r = runScripted({[&](HWND d) {
                          // The focused swatch (the dialog manager makes a focused button the
                          // default) stays owner-drawn, in its own colour.
                          HWND sw = GetDlgItem(d, kBasic0);
                          SetFocus(sw);
                          UpdateWindow(d);
                          focusedStyle = static_cast<DWORD>(GetWindowLongA(sw, GWL_STYLE)) & BS_TYPEMASK;
                          int cx = 0, cy = 0;
                          w32CaptureWindow(sw, FALSE, nullptr, &cx, &cy);
                          std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
                          if (w32CaptureWindow(sw, FALSE, px.data(), &cx, &cy)) focusedCentre = px[(cy / 2) * cx + cx / 2];
                          start[0] = itemText(d, kRed);
                          start[1] = itemText(d, kGreen);
                          start[2] = itemText(d, kBlue);
                          screenshot(d, "color_dialog.png");
                        },
                        [](HWND d) {
                          typeInto(d, kRed, "200");
                          typeInto(d, kGreen, "100");
                          typeInto(d, kBlue, "50");
                        },
                        [](HWND d) {
                          SetFocus(GetDlgItem(d, kAddCustom));
                          press(VK_SPACE);
                        },
                        [](HWND d) {
                          SetFocus(GetDlgItem(d, kBlue));
                          press(VK_RETURN);
                        }},
                       [&] { return ChooseColorA(&cc); });
  EXPECT_TRUE(r);
  EXPECT_EQ(focusedStyle, static_cast<DWORD>(BS_OWNERDRAW));
  EXPECT_EQ(focusedCentre, 0xFF8080u);  // the first basic colour, 0x00RRGGBB
  EXPECT_EQ(start[0], "10");
  EXPECT_EQ(start[1], "20");
  EXPECT_EQ(start[2], "30");
  EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
  EXPECT_EQ(custom[0], RGB(200, 100, 50));
  for (int i = 1; i < 16; i++) EXPECT_EQ(custom[i], RGB(i, i, i)) << i;

  // The first basic swatch, then one to the right, picked with Space; Enter there ends the dialog.
  COLORREF picked[2] = {};
  r = runScripted({[](HWND d) {
                     SetFocus(GetDlgItem(d, kBasic0));
                     press(VK_RIGHT);
                     press(VK_SPACE);
                   },
                   [&](HWND d) {
                     BOOL ok;
                     picked[0] = RGB(GetDlgItemInt(d, kRed, &ok, FALSE), GetDlgItemInt(d, kGreen, &ok, FALSE),
                                     GetDlgItemInt(d, kBlue, &ok, FALSE));
                     press(VK_RETURN);  // Enter on the swatch is OK
                   }},
                  [&] { return ChooseColorA(&cc); });
  EXPECT_TRUE(r);
  EXPECT_EQ(cc.rgbResult, picked[0]);
  EXPECT_NE(cc.rgbResult, RGB(200, 100, 50));

  // Cancel: neither the colour nor the custom colours change.
  COLORREF before = cc.rgbResult;
  r = runScripted({[](HWND d) { typeInto(d, kRed, "1"); },
                   [](HWND d) {
                     SetFocus(GetDlgItem(d, kAddCustom));
                     press(VK_SPACE);
                     press(VK_ESCAPE);
                   }},
                  [&] { return ChooseColorA(&cc); });
  EXPECT_FALSE(r);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(cc.rgbResult, before);
  EXPECT_EQ(custom[0], RGB(200, 100, 50));
  EXPECT_EQ(custom[1], RGB(1, 1, 1));

  struct Refusal {
    DWORD size, flags;
    COLORREF* custom;
    DWORD error;
  } refusals[] = {
      {sizeof cc + 4, 0, custom, CDERR_STRUCTSIZE},
      {sizeof cc, CC_ENABLEHOOK, custom, CDERR_NOHOOK},
      {sizeof cc, CC_ENABLETEMPLATE, custom, CDERR_NOTEMPLATE},
      {sizeof cc, 0, nullptr, CDERR_INITIALIZATION},
  };
  for (const Refusal& c : refusals) {
    CHOOSECOLORA x = cc;
    x.lStructSize = c.size;
    x.Flags |= c.flags;
    x.lpCustColors = c.custom;
    EXPECT_FALSE(ChooseColorA(&x));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
}

// ---- font ---------------------------------------------------------------------------------

// How the layer draws a face asked for with the default pitch: the family's name, fixed pitch.
std::pair<std::string, bool> drawnAs(const std::string& face) {
  LOGFONTA lf{};
  lf.lfHeight = -13;
  std::strcpy(lf.lfFaceName, face.c_str());
  HFONT f = CreateFontIndirectA(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  char name[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof name, name);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  return {name, !(tm.tmPitchAndFamily & TMPF_FIXED_PITCH)};
}

// With CF_FIXEDPITCHONLY only fixed-pitch faces are listed, the record's own face among them and
// chosen; the proportional ones come without the flag.  Each is drawn as the face it names.
TEST(FontDialog, ListsOnlyFixedPitchFacesWhenAsked) {
  for (bool fixedOnly : {true, false}) {
    SCOPED_TRACE(fixedOnly ? "fixed pitch only" : "all faces");
    LOGFONTA lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Courier New");
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | (fixedOnly ? CF_FIXEDPITCHONLY : 0);
    std::vector<std::string> faces;
    std::string chosen, size;
    BOOL r = runScripted({[&](HWND d) {
                            faces = listItems(d, kFaces);
                            LRESULT i = SendDlgItemMessageA(d, kFaces, LB_GETCURSEL, 0, 0);
                            chosen = i >= 0 ? faces[static_cast<size_t>(i)] : "";
                            size = itemText(d, kSizeEdit);
                            press(VK_ESCAPE);
                          }},
                         [&] { return ChooseFontA(&cf); });
    EXPECT_FALSE(r);
    EXPECT_EQ(chosen, "Courier New");
    EXPECT_EQ(size, "10");
    ASSERT_FALSE(faces.empty());
    bool hasMono = false, hasSans = false;
    for (const std::string& f : faces) {
      // Every face listed is drawn as itself (the record's own face by the family standing in
      // for it), so what the dialog offers is what the program gets.
      auto [drawn, fixed] = drawnAs(f);
      if (f != "Courier New") {
        EXPECT_EQ(drawn, f);
      }
      if (fixedOnly) {
        EXPECT_TRUE(fixed) << f;
      }
      hasMono |= f == "Liberation Mono";
      hasSans |= f == "Liberation Sans";
    }
    EXPECT_TRUE(hasMono);
    EXPECT_EQ(hasSans, !fixedOnly);
  }
}

// The face, style, size, underline and colour chosen come back in the LOGFONT (height for the
// screen, the record's character set kept), iPointSize, nFontType and rgbColors.
TEST(FontDialog, ReturnsTheChosenFont) {
  LOGFONTA lf{};
  lf.lfHeight = -13;
  lf.lfCharSet = OEM_CHARSET;
  std::strcpy(lf.lfFaceName, "Courier New");
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.rgbColors = RGB(0, 0, 128);
  cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  std::string startColor;
  BOOL r = runScripted(
      {[&](HWND d) {
         LRESULT i = SendDlgItemMessageA(d, kColors, CB_GETCURSEL, 0, 0);
         char buf[32] = {};
         SendDlgItemMessageA(d, kColors, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
         startColor = buf;
         screenshot(d, "font_dialog.png");
       },
       [](HWND d) {
         // The face by the keyboard: the list has the focus; Home, then down to "Liberation Mono".
         HWND l = GetDlgItem(d, kFaces);
         SetFocus(l);
         LRESULT target = SendMessageA(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>("Liberation Mono"));
         press(VK_HOME);
         for (LRESULT k = 0; k < target; k++) press(VK_DOWN);
       },
       [](HWND d) {
         HWND s = GetDlgItem(d, kStyles);
         SetFocus(s);
         press(VK_END);  // "Bold Italic"
         press(VK_UP);   // "Bold"
         typeInto(d, kSizeEdit, "14");
         SetFocus(GetDlgItem(d, kUnderline));
         press(VK_SPACE);
         HWND c = GetDlgItem(d, kColors);
         SendMessageA(c, CB_SETCURSEL,
                      static_cast<WPARAM>(SendMessageA(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>("Red"))),
                      0);
         SendMessageA(d, WM_COMMAND, MAKEWPARAM(kColors, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
       },
       [](HWND d) {
         SetFocus(GetDlgItem(d, kSizeEdit));
         press(VK_RETURN);
       }},
      [&] { return ChooseFontA(&cf); });
  ASSERT_TRUE(r);
  EXPECT_EQ(startColor, "Navy");
  EXPECT_STREQ(lf.lfFaceName, "Liberation Mono");
  EXPECT_EQ(lf.lfHeight, -MulDiv(14, 96, 72));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_FALSE(lf.lfItalic);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_FALSE(lf.lfStrikeOut);
  EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
  EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
  EXPECT_EQ(cf.iPointSize, 140);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE);
  EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
  // The font made from the record is the face chosen, at the size chosen.
  HFONT f = CreateFontIndirectA(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  EXPECT_STREQ(face, "Liberation Mono");
}

// Sizes outside CF_LIMITSIZE's range are refused with a message; the dialog stays open.  Wrong
// records are refused before it shows.
TEST(FontDialog, SizeLimitsAndRefusals) {
  gBoxes.clear();
  gAnswers.clear();
  w32SetMessageBoxHook(answerBox);
  LOGFONTA lf{};
  std::strcpy(lf.lfFaceName, "Liberation Mono");
  lf.lfHeight = -16;
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
  cf.nSizeMin = 8;
  cf.nSizeMax = 20;
  BOOL r = runScripted({[](HWND d) {
                          typeInto(d, kSizeEdit, "36");
                          press(VK_RETURN);
                        },
                        [](HWND d) {
                          typeInto(d, kSizeEdit, "20");
                          press(VK_RETURN);
                        }},
                       [&] { return ChooseFontA(&cf); });
  EXPECT_TRUE(r);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].find("between 8 and 20"), std::string::npos) << gBoxes[0];
  EXPECT_EQ(cf.iPointSize, 200);
  w32SetMessageBoxHook(nullptr);

  struct Refusal {
    DWORD size, flags;
    LOGFONTA* lf;
    int min, max;
    DWORD error;
  } refusals[] = {
      {sizeof cf - 4, 0, &lf, 0, 0, CDERR_STRUCTSIZE},
      {sizeof cf, CF_ENABLEHOOK, &lf, 0, 0, CDERR_NOHOOK},
      {sizeof cf, CF_ENABLETEMPLATE, &lf, 0, 0, CDERR_NOTEMPLATE},
      {sizeof cf, 0, nullptr, 0, 0, CDERR_INITIALIZATION},
      {sizeof cf, CF_LIMITSIZE, &lf, 20, 8, CFERR_MAXLESSTHANMIN},
  };
  for (const Refusal& c : refusals) {
    CHOOSEFONTA x = cf;
    x.lStructSize = c.size;
    x.Flags = c.flags;
    x.lpLogFont = c.lf;
    x.nSizeMin = c.min;
    x.nSizeMax = c.max;
    EXPECT_FALSE(ChooseFontA(&x));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
}

}  // namespace
