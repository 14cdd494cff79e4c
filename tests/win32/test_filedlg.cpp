// The explorer-style open and save dialogs (OFN_EXPLORER), driven as a user would from a timer of
// the thread while they run: the file view and its list, the hook's child dialog and the
// caller's template below the standard controls, the notifications the hook hears as the user
// goes from folder to folder, selects, changes the filter and confirms, what the hook may ask
// (CDM_), a hook that removes items of the list as it walks them, several files at once and a
// dialog that may be resized.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <w32/testhooks.h>
#include <gtest/gtest.h>
#include <zqtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Step = std::function<void(const W32FileDialog&)>;

// Runs call while the steps run one per tick, each once the file dialog is the active window.
template <class F>
BOOL withDialog(std::vector<Step> steps, F call) {
  size_t next = 0;
  zqtest::ModalDriver driver([&](HWND active) {
    W32FileDialog fd{};
    if (!active || !w32GetFileDialog(GetCurrentThreadId(), &fd) || fd.hDlg != active) return false;
    if (next < steps.size()) steps[next++](fd);
    return false;
  });
  BOOL r = call();
  EXPECT_FALSE(driver.timedOut()) << "the dialog stayed open after the last step";
  EXPECT_EQ(next, steps.size()) << "the dialog ended before every step ran";
  return r;
}

std::vector<std::string> gBoxes;
int answerBox(HWND, LPCSTR text, LPCSTR, UINT) {
  gBoxes.push_back(text);
  return IDOK;
}

void press(UINT vk) {
  w32InjectKey(vk, TRUE);
  w32InjectKey(vk, FALSE);
}

std::string className(HWND h) {
  char buf[64] = "";
  GetClassNameA(h, buf, sizeof buf);
  return buf;
}

std::string text(HWND dlg, int id) {
  char buf[1024] = "";
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  return buf;
}

std::vector<std::string> items(HWND list) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; i++) {
    char buf[MAX_PATH] = "";
    LVITEMA it{};
    it.iSubItem = 0;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    out.push_back(buf);
  }
  return out;
}

int indexOf(HWND list, const std::string& name) {
  std::vector<std::string> all = items(list);
  for (size_t i = 0; i < all.size(); i++)
    if (all[i] == name) return static_cast<int>(i);
  return -1;
}

void select(HWND list, const std::vector<std::string>& names) {
  LVITEMA none{};
  none.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  for (const std::string& n : names) {
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(indexOf(list, n)), reinterpret_cast<LPARAM>(&it));
  }
}

// Two presses of the mouse on a list item, 20 ms apart however long the injection takes.
void doubleClick(HWND list, const std::string& name) {
  RECT r{};
  r.left = LVIR_LABEL;
  SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(indexOf(list, name)), reinterpret_cast<LPARAM>(&r));
  POINT p = {r.left + 3, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  const DWORD t = GetTickCount();
  for (DWORD at : {t, t + 20}) {
    w32InjectMouseAt(WM_LBUTTONDOWN, p.x, p.y, 0, at);
    w32InjectMouseAt(WM_LBUTTONUP, p.x, p.y, 0, at + 10);
  }
}

void chooseFilter(HWND dlg, int index) {
  SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb1)));
}

void typeName(HWND dlg, const std::string& s) { SetDlgItemTextA(dlg, edt1, s.c_str()); }

std::string folderOf(HWND dlg) {
  char buf[MAX_PATH * 2] = "";
  SendMessageA(dlg, CDM_GETFOLDERPATH, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

// A control's rectangle in the dialog's client coordinates.
RECT placeOf(HWND dlg, HWND c) {
  RECT r;
  GetWindowRect(c, &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What the hook heard and did.
struct HookLog {
  HWND hook = nullptr, parentAtInit = nullptr;
  LPARAM initParam = 0;
  std::vector<UINT> codes;
  std::vector<std::string> folders;      // at each CDN_FOLDERCHANGE
  std::vector<DWORD> typeIndexes;        // nFilterIndex at each CDN_TYPECHANGE
  std::vector<std::string> fileAtOk;     // the record's file at each CDN_FILEOK
  int checkId = 1211;                    // a check box of the template
  std::vector<UINT> checkedAtOk;         // its state at each CDN_FILEOK
  int refuse = 0;                        // how many CDN_FILEOK to refuse
  bool strangeSender = false;
  std::function<void(HWND hook, UINT code)> also;
};
HookLog* gLog = nullptr;

UINT_PTR CALLBACK hookProc(HWND h, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    gLog->hook = h;
    gLog->parentAtInit = GetParent(h);
    gLog->initParam = lp;
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* n = reinterpret_cast<OFNOTIFYA*>(lp);
  if (n->hdr.hwndFrom != GetParent(h) || n->hdr.idFrom != 0 || !n->lpOFN) gLog->strangeSender = true;
  gLog->codes.push_back(n->hdr.code);
  if (n->hdr.code == CDN_FOLDERCHANGE) gLog->folders.push_back(folderOf(GetParent(h)));
  if (n->hdr.code == CDN_TYPECHANGE) gLog->typeIndexes.push_back(n->lpOFN->nFilterIndex);
  if (gLog->also) gLog->also(h, n->hdr.code);
  if (n->hdr.code == CDN_FILEOK) {
    gLog->fileAtOk.push_back(n->lpOFN->lpstrFile);
    gLog->checkedAtOk.push_back(IsDlgButtonChecked(h, gLog->checkId));
    if (gLog->refuse > 0) {
      gLog->refuse--;
      SetWindowLongA(h, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return FALSE;
}

const char kFilters[] = "Log files (*.log)\0*.log\0Text and logs\0*.txt;*.log\0All files (*.*)\0*.*\0";

class ExplorerDialogs : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"a.txt", "b.log", "c.LOG", "d.dat", ".hidden.log"}) dir.write(f, "x");
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    dir.write("sub/inner.log", "i");
    CreateDirectoryA((dir / "zfolder").c_str(), nullptr);
    gBoxes.clear();
    w32SetMessageBoxHook(answerBox);
    gLog = &log;
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilters;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  }
  void TearDown() override {
    w32SetMessageBoxHook(nullptr);
    gLog = nullptr;
  }
  void hooked(LPCSTR templ = nullptr) {
    ofn.Flags |= OFN_ENABLEHOOK | (templ ? OFN_ENABLETEMPLATE : 0);
    ofn.lpfnHook = hookProc;
    ofn.hInstance = GetModuleHandleA(nullptr);
    ofn.lpTemplateName = templ;
  }
  zqtest::TempFolder dir{"zq-filedlg"};
  std::string folder = dir.path().string();
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  HookLog log;
};

using V = std::vector<std::string>;

// The file view is a "SHELLDLL_DefView" child of the dialog holding the list view; its items are
// the subfolders, then the files the filter lets through; the standard controls are there.
TEST_F(ExplorerDialogs, FileViewListsFoldersAndFilteredFiles) {
  std::vector<V> seen;
  bool controls = false, readOnlyHidden = false;
  auto look = [&](const W32FileDialog& fd) { seen.push_back(items(fd.hList)); };
  BOOL r = withDialog({[&](const W32FileDialog& fd) {
                         controls = true;
                         for (int id : {IDOK, IDCANCEL, edt1, cmb1, cmb2, stc2, stc3, stc4, chx1, ctl1})
                           controls = controls && GetDlgItem(fd.hDlg, id) != nullptr;
                         readOnlyHidden = !IsWindowVisible(GetDlgItem(fd.hDlg, chx1));
                         EXPECT_EQ(className(fd.hView), "SHELLDLL_DefView");
                         EXPECT_EQ(GetParent(fd.hView), fd.hDlg);
                         EXPECT_EQ(GetDlgCtrlID(fd.hView), lst2);
                         EXPECT_EQ(className(fd.hList), "SysListView32");
                         EXPECT_EQ(GetParent(fd.hList), fd.hView);
                         EXPECT_EQ(fd.hHook, nullptr);
                         look(fd);
                       },
                       [](const W32FileDialog& fd) { chooseFilter(fd.hDlg, 1); }, look,
                       [](const W32FileDialog& fd) { chooseFilter(fd.hDlg, 2); }, look,
                       [](const W32FileDialog& fd) {
#ifdef ZQ_SCREENSHOTS
                         CreateDirectoryA(ZQ_SCREENSHOTS, nullptr);
                         EXPECT_TRUE(w32CaptureWindowPng(fd.hDlg, FALSE, ZQ_SCREENSHOTS "/open_dialog_explorer.png"));
#endif
                         EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDCANCEL));
                       }},
                      [&] { return GetOpenFileNameA(&ofn); });
  EXPECT_FALSE(r);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_FALSE(w32GetFileDialog(0, nullptr)) << "the dialog is gone";
  EXPECT_TRUE(controls);
  EXPECT_TRUE(readOnlyHidden);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (V{"sub", "zfolder", "b.log", "c.LOG"}));
  EXPECT_EQ(seen[1], (V{"sub", "zfolder", "a.txt", "b.log", "c.LOG"}));
  EXPECT_EQ(seen[2], (V{"sub", "zfolder", "a.txt", "b.log", "c.LOG", "d.dat"}));
}

// The hook's child dialog: a child of the file dialog, WM_INITDIALOG with the record; a template's
// controls below the standard ones, inside the dialog grown to hold them; a press of the
// template's check box is seen by the hook at CDN_FILEOK.
TEST_F(ExplorerDialogs, HookChildAndTemplateBelowTheStandardControls) {
  struct Case {
    LPCSTR templ;
    int control;  // one of the template's controls (0: none)
  } cases[] = {{nullptr, 0}, {MAKEINTRESOURCEA(400), 1211}, {MAKEINTRESOURCEA(401), 1211}, {MAKEINTRESOURCEA(402), 1212}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    log = HookLog{};
    log.checkId = c.control;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    hooked(c.templ);
    W32FileDialog parts{};
    RECT client{}, cancel{}, child{}, control{};
    bool childStyle = false;
    BOOL r = withDialog({[&](const W32FileDialog& fd) {
                           parts = fd;
                           GetClientRect(fd.hDlg, &client);
                           cancel = placeOf(fd.hDlg, GetDlgItem(fd.hDlg, IDCANCEL));
                           child = placeOf(fd.hDlg, fd.hHook);
                           LONG st = GetWindowLongA(fd.hHook, GWL_STYLE);
                           childStyle = (st & WS_CHILD) && !(st & WS_CAPTION);
                           if (c.control) {
                             control = placeOf(fd.hDlg, GetDlgItem(fd.hHook, c.control));
                             EXPECT_TRUE(w32PressDialogButton(fd.hDlg, c.control));
                           }
                           typeName(fd.hDlg, "b.log");
                           EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK));
                         }},
                        [&] { return GetOpenFileNameA(&ofn); });
    EXPECT_TRUE(r);
    EXPECT_EQ(std::string(file), folder + "/b.log");
    EXPECT_EQ(parts.hHook, log.hook);
    EXPECT_EQ(log.parentAtInit, parts.hDlg);
    EXPECT_EQ(log.initParam, reinterpret_cast<LPARAM>(&ofn));
    EXPECT_TRUE(childStyle);
    EXPECT_FALSE(log.strangeSender);
    EXPECT_EQ(log.codes, (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_FILEOK}));
    EXPECT_EQ(log.folders, V{folder});
    EXPECT_EQ(log.fileAtOk, V{folder + "/b.log"});
    EXPECT_GE(child.top, cancel.bottom);
    EXPECT_LE(child.bottom, client.bottom);
    EXPECT_LE(child.right, client.right);
    if (!c.control) {
      EXPECT_EQ(child.bottom - child.top, 0);
      continue;
    }
    EXPECT_EQ(log.checkedAtOk, std::vector<UINT>{BST_CHECKED});
    EXPECT_GT(control.top, cancel.bottom);
    EXPECT_GT(control.bottom - control.top, 0);
    EXPECT_LE(control.bottom, client.bottom);
    EXPECT_LE(control.right, client.right);
  }
}

// As the user goes into a folder (double click), selects a file, changes the filter, goes up
// (Backspace, the button up a level), types a folder and confirms twice (the hook refusing the
// first time), the hook hears each step; the filter chosen comes back.
TEST_F(ExplorerDialogs, HookHearsWhatTheUserDoes) {
  hooked();
  std::vector<V> lists;
  std::string nameAfterSelect;
  std::string parent = folder.substr(0, folder.find_last_of('/'));
  if (parent.empty()) parent = "/";
  auto look = [&](const W32FileDialog& fd) { lists.push_back(items(fd.hList)); };
  log.refuse = 1;
  BOOL r = withDialog({[](const W32FileDialog& fd) { doubleClick(fd.hList, "sub"); }, look,
                       [](const W32FileDialog& fd) { select(fd.hList, {"inner.log"}); },
                       [&](const W32FileDialog& fd) { nameAfterSelect = text(fd.hDlg, edt1); },
                       [](const W32FileDialog& fd) { chooseFilter(fd.hDlg, 2); },
                       [](const W32FileDialog& fd) {
                         SetFocus(fd.hList);
                         press(VK_BACK);
                       },
                       look, [](const W32FileDialog& fd) { EXPECT_TRUE(w32PressDialogButton(fd.hDlg, ctl1)); },
                       [&](const W32FileDialog& fd) {
                         typeName(fd.hDlg, folder);
                         EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK));
                       },
                       [](const W32FileDialog& fd) {
                         typeName(fd.hDlg, "d.dat");
                         EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK));
                       },
                       [](const W32FileDialog& fd) { EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK)); }},
                      [&] { return GetOpenFileNameA(&ofn); });
  EXPECT_TRUE(r);
  EXPECT_EQ(std::string(file), folder + "/d.dat");
  EXPECT_EQ(ofn.nFilterIndex, 3u);
  EXPECT_EQ(nameAfterSelect, "inner.log");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0], V{"inner.log"});
  EXPECT_EQ(lists[1], (V{"sub", "zfolder", "a.txt", "b.log", "c.LOG", "d.dat"}));
  // The first click of the double click selects the folder.
  std::vector<UINT> want = {CDN_INITDONE,     CDN_FOLDERCHANGE, CDN_SELCHANGE,    CDN_FOLDERCHANGE,
                            CDN_SELCHANGE,    CDN_TYPECHANGE,   CDN_FOLDERCHANGE, CDN_FOLDERCHANGE,
                            CDN_FOLDERCHANGE, CDN_FILEOK,       CDN_FILEOK};
  EXPECT_EQ(log.codes, want);
  EXPECT_EQ(log.folders, (V{folder, folder + "/sub", folder, parent, folder}));
  EXPECT_EQ(log.typeIndexes, std::vector<DWORD>{3});
  EXPECT_EQ(log.fileAtOk, (V{folder + "/d.dat", folder + "/d.dat"}));
}

// What a hook may ask of the dialog, and what it may change.
TEST_F(ExplorerDialogs, HookAsksTheDialog) {
  hooked();
  struct Got {
    LRESULT n;
    std::string s;
  };
  auto ask = [](HWND dlg, UINT msg, size_t size) {
    std::vector<char> buf(size + 1, '#');
    LRESULT n = SendMessageA(dlg, msg, size, reinterpret_cast<LPARAM>(buf.data()));
    return Got{n, size ? std::string(buf.data()) : std::string()};
  };
  std::vector<Got> got;
  bool hidden = false;
  std::string okText, nameText;
  BOOL r = withDialog({[&](const W32FileDialog& fd) {
                         typeName(fd.hDlg, "x.log");
                         got.push_back(ask(fd.hDlg, CDM_GETFOLDERPATH, MAX_PATH));
                         got.push_back(ask(fd.hDlg, CDM_GETSPEC, MAX_PATH));
                         got.push_back(ask(fd.hDlg, CDM_GETFILEPATH, MAX_PATH));
                         got.push_back(ask(fd.hDlg, CDM_GETSPEC, 4));  // too small: what fits
                         got.push_back(ask(fd.hDlg, CDM_GETSPEC, 0));  // only the size
                         got.push_back(ask(fd.hDlg, CDM_GETFOLDERIDLIST, MAX_PATH));
                         SendMessageA(fd.hDlg, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Add"));
                         SendMessageA(fd.hDlg, CDM_HIDECONTROL, stc2, 0);
                         okText = text(fd.hDlg, IDOK);
                         hidden = !IsWindowVisible(GetDlgItem(fd.hDlg, stc2));
                         SendMessageA(fd.hDlg, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>("new"));
                         nameText = text(fd.hDlg, edt1);
                         SendMessageA(fd.hDlg, CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>("txt"));
                         EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK));
                       }},
                      [&] { return GetSaveFileNameA(&ofn); });
  EXPECT_TRUE(r);
  EXPECT_EQ(std::string(file), folder + "/new.txt");
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].s, folder);
  EXPECT_EQ(got[0].n, static_cast<LRESULT>(folder.size() + 1));
  EXPECT_EQ(got[1].s, "x.log");
  EXPECT_EQ(got[1].n, 6);
  EXPECT_EQ(got[2].s, folder + "/x.log");
  EXPECT_EQ(got[3].s, "x.l");
  EXPECT_EQ(got[3].n, 6);
  EXPECT_EQ(got[4].n, 6);
  EXPECT_LT(got[5].n, 0);
  EXPECT_EQ(okText, "Add");
  EXPECT_TRUE(hidden);
  EXPECT_EQ(nameText, "new");
}

// A hook that removes items of the list at each folder change, walking from the last item to
// the first: the items left keep their names and kinds (a folder still opens, a file still
// fills the name), and a folder whose items all go shows an empty list.
TEST_F(ExplorerDialogs, HookRemovesItemsAsItWalksThem) {
  hooked();
  ofn.nFilterIndex = 3;
  log.also = [](HWND hook, UINT code) {
    if (code != CDN_FOLDERCHANGE) return;
    HWND view = FindWindowExA(GetParent(hook), nullptr, "SHELLDLL_DefView", nullptr);
    HWND list = FindWindowExA(view, nullptr, "SysListView32", nullptr);
    for (int i = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) - 1; i >= 0; i--) {
      char buf[MAX_PATH] = "";
      LVITEMA it{};
      it.pszText = buf;
      it.cchTextMax = sizeof buf;
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
      std::string n = buf;
      if (n.size() > 4 && lstrcmpiA(n.c_str() + n.size() - 4, ".log") == 0) SendMessageA(list, LVM_DELETEITEM, i, 0);
    }
  };
  std::vector<V> lists;
  std::string picked;
  auto look = [&](const W32FileDialog& fd) { lists.push_back(items(fd.hList)); };
  BOOL r = withDialog({look, [](const W32FileDialog& fd) { select(fd.hList, {"d.dat"}); },
                       [&](const W32FileDialog& fd) {
                         picked = text(fd.hDlg, edt1);
                         select(fd.hList, {"sub"});
                         SetFocus(fd.hList);
                         press(VK_RETURN);
                       },
                       look, [](const W32FileDialog&) { press(VK_BACK); }, look,
                       [](const W32FileDialog& fd) {
                         select(fd.hList, {"a.txt"});
                         EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK));
                       }},
                      [&] { return GetOpenFileNameA(&ofn); });
  EXPECT_TRUE(r);
  EXPECT_EQ(std::string(file), folder + "/a.txt");
  EXPECT_EQ(picked, "d.dat");
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0], (V{"sub", "zfolder", "a.txt", "d.dat"}));
  EXPECT_EQ(lists[1], V{});
  EXPECT_EQ(lists[2], lists[0]);
}

// Several files chosen: the folder and the names, each closed by a zero and the last by two,
// nFileOffset the first name's; one file: its full name.  A buffer too small fails with the size
// needed; names of other folders and several names without OFN_ALLOWMULTISELECT are refused.
TEST_F(ExplorerDialogs, SeveralFilesAtOnce) {
  struct Case {
    DWORD multi;
    V selected;
    const char* typed;  // instead of a selection
    DWORD size;
    std::string answer;  // empty: refused with a message, then cancelled
    DWORD error;
  } cases[] = {
      {OFN_ALLOWMULTISELECT, {"b.log", "c.LOG"}, nullptr, MAX_PATH, folder + '\0' + "b.log" + '\0' + "c.LOG" + '\0' + '\0', 0},
      {OFN_ALLOWMULTISELECT, {"b.log"}, nullptr, MAX_PATH, folder + "/b.log" + '\0', 0},
      {OFN_ALLOWMULTISELECT, {"b.log", "c.LOG"}, nullptr, static_cast<DWORD>(folder.size() + 8), "", FNERR_BUFFERTOOSMALL},
      {OFN_ALLOWMULTISELECT, {}, "\"b.log\" \"sub/inner.log\"", MAX_PATH, "", 0},
      {0, {}, "\"b.log\" \"c.LOG\"", MAX_PATH, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.size());
    std::memset(file, 0, sizeof file);
    gBoxes.clear();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | c.multi;
    ofn.nMaxFile = c.size;
    std::string shown;
    bool refused = c.answer.empty() && !c.error;
    std::vector<Step> steps = {[&](const W32FileDialog& fd) {
      if (c.typed) typeName(fd.hDlg, c.typed);
      else select(fd.hList, c.selected);
      shown = text(fd.hDlg, edt1);
      EXPECT_TRUE(w32PressDialogButton(fd.hDlg, IDOK));
    }};
    if (refused) steps.push_back([](const W32FileDialog& fd) { w32PressDialogButton(fd.hDlg, IDCANCEL); });
    BOOL r = withDialog(steps, [&] { return GetOpenFileNameA(&ofn); });
    EXPECT_EQ(r != FALSE, !c.answer.empty());
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_EQ(gBoxes.size(), refused ? 1u : 0u);
    if (c.selected.size() == 2) {
      EXPECT_EQ(shown, "\"b.log\" \"c.LOG\"");
    }
    if (c.error) {
      WORD need;
      std::memcpy(&need, file, sizeof need);
      EXPECT_EQ(need, folder.size() + 1 + 6 + 6 + 1);
    }
    if (c.answer.empty()) continue;
    EXPECT_EQ(std::string(file, c.answer.size()), c.answer);
    EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
  }
  // Without OFN_ALLOWMULTISELECT the list lets one item be selected.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  ofn.nMaxFile = sizeof file;
  LONG style = 0;
  withDialog({[&](const W32FileDialog& fd) {
               style = GetWindowLongA(fd.hList, GWL_STYLE);
               w32PressDialogButton(fd.hDlg, IDCANCEL);
             }},
             [&] { return GetOpenFileNameA(&ofn); });
  EXPECT_TRUE(style & LVS_SINGLESEL);
}

// OFN_ENABLESIZING: a sizing frame; the list grows with the dialog, the controls below it and
// the template's child move with the bottom edge, the buttons with the right one.
TEST_F(ExplorerDialogs, ResizingMovesTheControls) {
  for (bool sizing : {false, true}) {
    SCOPED_TRACE(sizing);
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (sizing ? OFN_ENABLESIZING : 0);
    hooked(MAKEINTRESOURCEA(400));
    LONG style = 0;
    RECT before[4], after[4];
    withDialog({[&](const W32FileDialog& fd) {
                  style = GetWindowLongA(fd.hDlg, GWL_STYLE);
                  HWND parts[4] = {fd.hView, GetDlgItem(fd.hDlg, IDOK), GetDlgItem(fd.hDlg, edt1), fd.hHook};
                  for (int i = 0; i < 4; i++) before[i] = placeOf(fd.hDlg, parts[i]);
                  RECT w;
                  GetWindowRect(fd.hDlg, &w);
                  SetWindowPos(fd.hDlg, nullptr, 0, 0, w.right - w.left + 100, w.bottom - w.top + 60,
                               SWP_NOMOVE | SWP_NOZORDER);
                  for (int i = 0; i < 4; i++) after[i] = placeOf(fd.hDlg, parts[i]);
                  RECT lr;
                  GetClientRect(fd.hList, &lr);
                  RECT vr;
                  GetClientRect(fd.hView, &vr);
                  EXPECT_LE(lr.right, vr.right);
                  EXPECT_GE(lr.right, vr.right - 8);  // the list fills the view, less its edge
                  w32PressDialogButton(fd.hDlg, IDCANCEL);
                }},
               [&] { return GetOpenFileNameA(&ofn); });
    EXPECT_EQ((style & WS_THICKFRAME) != 0, sizing);
    if (!sizing) continue;
    EXPECT_EQ(after[0].right - before[0].right, 100);  // the view
    EXPECT_EQ(after[0].bottom - before[0].bottom, 60);
    EXPECT_EQ(after[0].top, before[0].top);
    EXPECT_EQ(after[1].left - before[1].left, 100);  // OK
    EXPECT_EQ(after[1].top - before[1].top, 60);
    EXPECT_EQ(after[2].left, before[2].left);  // the name
    EXPECT_EQ(after[2].right - before[2].right, 100);
    EXPECT_EQ(after[2].top - before[2].top, 60);
    EXPECT_EQ(after[3].top - before[3].top, 60);  // the template's child
    EXPECT_EQ(after[3].left, before[3].left);
  }
}

// What the record asks for that cannot be had fails before any dialog shows.
TEST_F(ExplorerDialogs, HooksAndTemplatesThatCannotBeHad) {
  struct Case {
    DWORD flags;
    LPOFNHOOKPROC hook;
    HINSTANCE inst;
    LPCSTR templ;
    DWORD error;
  } cases[] = {
      {OFN_ENABLEHOOK, nullptr, nullptr, nullptr, CDERR_NOHOOK},
      {OFN_ENABLETEMPLATE, nullptr, GetModuleHandleA(nullptr), MAKEINTRESOURCEA(999), CDERR_FINDRESFAILURE},
      {OFN_ENABLETEMPLATE, nullptr, GetModuleHandleA(nullptr), nullptr, CDERR_NOTEMPLATE},
      {OFN_ENABLETEMPLATEHANDLE, nullptr, nullptr, nullptr, CDERR_NOHINSTANCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    OPENFILENAMEA o = ofn;
    o.Flags |= c.flags;
    o.lpfnHook = c.hook;
    o.hInstance = c.inst;
    o.lpTemplateName = c.templ;
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
}

}  // namespace
